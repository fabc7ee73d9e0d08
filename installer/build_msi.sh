#!/usr/bin/env bash
# Builds the per-machine packages dist/fernshade-<version>-x86.msi and
# dist/fernshade-<version>-x64.msi with wixl, from the stripped program files
# that build_installer.sh staged in build/installer/stage.
#   build_msi.sh [output folder, default dist/]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out_dir=${1:-"$root/dist"}

version=$(sed -nE 's/^project\(Fernshade VERSION ([0-9]+\.[0-9]+\.[0-9]+).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "msi: no project VERSION in CMakeLists.txt" >&2; exit 1; }
stage="$root/build/installer/stage"
mkdir -p "$out_dir"
for arch in x86 x64; do
    case $arch in x86) folder=win32 ;; x64) folder=win64 ;; esac
    [ -f "$stage/$folder/fernshade.exe" ] || { echo "msi: nothing staged in $stage/$folder; run build_installer.sh" >&2; exit 1; }
    output="$out_dir/fernshade-$version-$arch.msi"
    # wixl takes every source path relative to the .wxs file's folder.
    wixl -a "$arch" -D "Arch=$arch" -D "Version=$version" -D "Stage=../build/installer/stage/$folder" \
        -D "Resources=../resources" -D "Policy=../policy" \
        -o "$output" "$root/installer/fernshade.wxs"
    echo "msi: $output ($(du -k "$output" | cut -f1) KB)"
done
