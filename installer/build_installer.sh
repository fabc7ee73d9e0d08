#!/usr/bin/env bash
# Builds dist/fernshade-setup-<version>.exe from the two program folders
# dist/win32 and dist/win64 (scripts/build.sh lays them out first).
#   build_installer.sh [output folder, default dist/]
# Only what a user runs goes in: fernshade.exe, dll\keyblock.dll, the two
# pictures and the help file, from stripped copies; never fernshade-sim.exe.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out_dir=${1:-"$root/dist"}

version=$(sed -nE 's/^project\(Fernshade VERSION ([0-9]+\.[0-9]+\.[0-9]+).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "installer: no project VERSION in CMakeLists.txt" >&2; exit 1; }
# The installer asks a running copy to close through the tray menu's Exit.
exit_command=$(sed -nE 's/.*enum class MenuCommand[^{]*\{ *Exit *= *([0-9]+).*/\1/p' "$root/engine/win32/tray_menu.h")
[ -n "$exit_command" ] || { echo "installer: the Exit command id was not found in engine/win32/tray_menu.h" >&2; exit 1; }

stage="$root/build/installer/stage"
rm -rf "$stage"
for arch in win32 win64; do
    case $arch in
    win32) strip=i686-w64-mingw32-strip ;;
    win64) strip=x86_64-w64-mingw32-strip ;;
    esac
    from="$root/dist/$arch"
    for file in fernshade.exe dll/keyblock.dll fernshade.jpg fernshade_square.jpg doc/Help_Fernshade.chm; do
        [ -f "$from/$file" ] || { echo "installer: $from/$file is missing; build $arch first" >&2; exit 1; }
        mkdir -p "$stage/$arch/$(dirname "$file")"
        cp "$from/$file" "$stage/$arch/$file"
    done
    "$strip" --strip-unneeded "$stage/$arch/fernshade.exe" "$stage/$arch/dll/keyblock.dll"
done

# The copyright's year: the build's, or SOURCE_DATE_EPOCH's for a build made again.
year=$(date -u -d "@${SOURCE_DATE_EPOCH:-$(date +%s)}" +%Y)

# uninstall.exe, the launcher that waits for the uninstaller proper (32-bit, for both).
i686-w64-mingw32-windres -I "$root/resources" "$root/installer/uninstall_launcher.rc" \
    -O coff -o "$stage/uninstall_launcher.res"
i686-w64-mingw32-g++ -std=c++20 -O2 -s -municode -mwindows -static \
    -o "$stage/uninstall.exe" "$root/installer/uninstall_launcher.cpp" "$stage/uninstall_launcher.res"

mkdir -p "$out_dir"
output="$out_dir/fernshade-setup-$version.exe"
makensis -V2 -INPUTCHARSET UTF8 \
    "-DVERSION=$version" "-DYEAR=$year" "-DSTAGE=$stage" "-DRESOURCES=$root/resources" \
    "-DOUTFILE=$output" "-DEXIT_COMMAND=$exit_command" "-DLAUNCHER=$stage/uninstall.exe" \
    "$root/installer/fernshade.nsi"
echo "installer: $output ($(du -k "$output" | cut -f1) KB)"
