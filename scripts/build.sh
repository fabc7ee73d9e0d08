#!/usr/bin/env bash
# Builds the native core with its unit tests (under sanitizers) and the Windows
# program for 32 and 64 bits, laid out in dist/win32 and dist/win64: optimised
# for release and stripped, their debug information in build/win*/symbols/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${FERNSHADE_JOBS:-$(nproc)}

configure() {  # build-dir, build type, extra cmake arguments...
    local dir=$1 type=$2; shift 2
    # A tree made earlier with another build type is configured again.
    if [ ! -f "$dir/build.ninja" ] || ! grep -qx "CMAKE_BUILD_TYPE:STRING=$type" "$dir/CMakeCache.txt"; then
        cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >"$dir.configure.log" 2>&1 \
            || { cat "$dir.configure.log"; exit 1; }
    fi
}

mkdir -p "$root/build"
targets=${FERNSHADE_TARGETS:-"native win32 win64"}
for target in $targets; do
    case $target in
    native) configure "$root/build/native" RelWithDebInfo -DFERNSHADE_SANITIZE=ON -DFERNSHADE_FUZZ=ON ;;
    win32) configure "$root/build/win32" Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
               -DFERNSHADE_DIST_DIR="$root/dist/win32" ;;
    win64) configure "$root/build/win64" Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake" \
               -DFERNSHADE_DIST_DIR="$root/dist/win64" ;;
    *) echo "unknown target $target" >&2; exit 2 ;;
    esac
    echo "build: $target"
    cmake --build "$root/build/$target" -j "$jobs"
done

# The installer carries both programs, so it is built once both folders are.
if [[ " $targets " == *" win32 "* && " $targets " == *" win64 "* ]]; then
    echo "build: installer"
    bash "$root/installer/build_installer.sh"
    bash "$root/installer/build_msi.sh"
fi
