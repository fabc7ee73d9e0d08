#!/usr/bin/env bash
# Runs a Windows test program on a screen of another resolution: a Wine prefix
# of its own (a copy of the session's, made once) whose LogPixels says the DPI.
# Usage: at_dpi.sh DPI PROGRAM [ARGUMENTS...]
set -u
dpi=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
base=${WINEPREFIX:-$HOME/.wine}
prefix="$base-dpi$dpi"
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
if [ ! -f "$prefix/system.reg" ]; then
    rm -rf "$prefix.new"
    cp -a "$base" "$prefix.new" && mv "$prefix.new" "$prefix" || exit 1
fi
export WINEPREFIX=$prefix FERNSHADE_TEST_DPI=$dpi
# Wine takes the resolution from the user's desktop settings, older Wines from
# the current configuration's fonts; both say the same.
timeout 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
timeout 60 wine reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
"$here/../../scripts/wine-run" "$@"
status=$?
# This prefix's server only; the session's own keeps running.
wineserver -k >/dev/null 2>&1 || true
exit $status
