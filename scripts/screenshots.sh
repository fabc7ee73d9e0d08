#!/usr/bin/env bash
# Pictures of every window of the program and every page of its settings, as
# they show under Wine, one PNG each, at 96 dpi (100 %) and at 144 dpi (150 %):
#
#   scripts/screenshots.sh            into build/screenshots/
#   scripts/screenshots.sh 120 192    at other resolutions as well
#
# The windows are opened by the checks that every word fits (the dialog and
# phone search tests), which save each window while it is on the screen.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/screenshots"
dpis=("96" "144" "$@")

FERNSHADE_TARGETS=win32 bash "$root/scripts/build.sh" >/dev/null
rm -rf "$out"
mkdir -p "$out/bmp"

source "$root/scripts/xsession.sh"
start_x_session "$root/build/screenshot-session"
trap stop_x_session EXIT
export FERNSHADE_SCREENSHOTS
FERNSHADE_SCREENSHOTS=$(timeout 60 winepath -w "$out/bmp" 2>/dev/null)

status=0
for dpi in "${dpis[@]}"; do
    for program in tests/win32/dialogs/dialogs_tests.exe tests/win32/phones/phones_tests.exe; do
        if [ "$dpi" = 96 ]; then
            "$root/scripts/wine-run" "$root/build/win32/$program" --gtest_filter='*EveryWordFits*' >/dev/null || status=1
        else
            bash "$root/tests/win32/at_dpi.sh" "$dpi" "$root/build/win32/$program" --gtest_filter='*EveryWordFits*' \
                >/dev/null || status=1
        fi
    done
done
for picture in "$out"/bmp/*.bmp; do
    convert "$picture" "$out/$(basename "${picture%.bmp}").png"
done
rm -rf "$out/bmp"
ls "$out"
[ $status = 0 ] || echo "screenshots: a window did not fit its text; see the tests' output" >&2
exit $status
