#!/usr/bin/env bash
# Builds the program and starts it under Wine in a simulated world: one
# Microsoft radio and one chosen phone on the desk.
#
#   scripts/demo.sh             build, then run the program (Ctrl+C ends it)
#   scripts/demo.sh away        the phone leaves the desk
#   scripts/demo.sh back        the phone comes back
#   scripts/demo.sh status      opens the phone status window, as its tray menu item does
#   scripts/demo.sh screenshot  a picture of the screen the program runs on
#   scripts/demo.sh log         the program's security log
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
state="$root/build/demo"
world="$state/world.txt"
phone="device 00:1A:7D:DA:71:13 0x5A020C Demo phone"

write_world() {  # phone present? yes/no
    local tmp="$world.tmp"
    { echo "# one Microsoft radio; passes every 300 ms"
      echo "radio 1"
      echo "pass 300"
      [ "$1" = yes ] && echo "$phone"
      true; } >"$tmp"
    mv "$tmp" "$world"  # never a half-written world
}

data_folder() {
    local appdata
    appdata=$(WINEPREFIX="$state/wineprefix" WINEDEBUG=-all timeout 60 wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')
    echo "$(WINEPREFIX="$state/wineprefix" WINEDEBUG=-all winepath -u "$appdata" 2>/dev/null)/Bluetooth PC Fernshade"
}

case "${1:-run}" in
away) write_world no; echo "The phone has left. The cover comes up after the lock delay."; exit 0 ;;
back) write_world yes; echo "The phone is back. The cover goes away."; exit 0 ;;
status)
    # Chosen in the tray menu with the end-to-end tests' driver, as a person would.
    DISPLAY=$(cat "$state/display") WINEPREFIX="$state/wineprefix" WINEDEBUG=-all \
        timeout 60 wine "$root/build/win32/tests/e2e/bin/e2e_driver.exe" tray menu --pick "&Phone status..." >/dev/null \
        && echo "The phone status window is open; see it with: scripts/demo.sh screenshot"
    exit 0 ;;
screenshot)
    DISPLAY=$(cat "$state/display") import -window root "$state/screen.png"
    echo "$state/screen.png"; exit 0 ;;
log) cat "$(cat "$state/datafolder")/doc/log.txt"; exit 0 ;;
run) ;;
*) sed -n '2,12p' "$0"; exit 2 ;;
esac

bash "$root/scripts/setup.sh"
FERNSHADE_TARGETS=win32 bash "$root/scripts/build.sh"
mkdir -p "$state"

source "$root/scripts/xsession.sh"
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    export WINEPREFIX="$state/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    [ -f "$WINEPREFIX/system.reg" ] || timeout 300 wineboot -i >/dev/null 2>&1
    program_windows_unmanaged
    own_display=no
else
    unset DISPLAY
    export WINEPREFIX="$state/wineprefix"
    start_x_session "$state"
    trap stop_x_session EXIT
    own_display=yes
fi
echo "$DISPLAY" >"$state/display"

# The installer's part: the data folder and the chosen phone.
folder=$(data_folder)
mkdir -p "$folder/doc"
echo "$folder" >"$state/datafolder"
printf '\r\n%s\r\n' "00:1A:7D:DA:71:13,PHONE,Demo phone" >"$folder/doc/Favorites.log"
# Settings as the first run leaves them, with the fastest lock (5 s) for the demo.
[ -f "$folder/doc/settings.txt" ] || python3 - "$folder/doc/settings.txt" <<'PY'
import struct, sys
#        mode lock unlock inactPh inact bt sl su slh slm suh sum opt sec att dlo acc act bg inq
longs = [0,   0,   0,     5,      5,    1, 0, 0, 12, 30, 17, 0,  0,  0,  3,  0,  0,  1,  0, 0]
record = struct.pack("<20i", *longs) + struct.pack("<h", 0) + struct.pack("<2i", 0, 0)
open(sys.argv[1], "wb").write(record)
PY
write_world yes

cat <<MSG

Fernshade runs in a simulated world ($world).
  Its security log:            scripts/demo.sh log
  Move the phone away / back:  scripts/demo.sh away   |   scripts/demo.sh back
  The cover comes up 5 s after the phone has left; it goes when the phone is back, or when
  you type the password on it (none has been set in this demo, so it is "tulip") and Enter.
MSG
if [ "$own_display" = yes ]; then
    echo "  It runs on a hidden screen ($DISPLAY); look at it with: scripts/demo.sh screenshot"
fi
echo "  Ctrl+C ends it (or Exit in its tray menu)."
echo

export FERNSHADE_SIMWORLD="$world" FERNSHADE_SIMTRACE="$state/session-trace.txt"
wine "$root/dist/win32/fernshade-sim.exe"
