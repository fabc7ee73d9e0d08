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
#   scripts/demo.sh policy      an administrator's Group Policy, then the settings window
#   scripts/demo.sh policy clear  the policy removed again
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

# What an administrator's Group Policy sets, as "value data" lines.
demo_policy=("HKLM LockTimePhone 2" "HKLM LockInactivityPhone 10" "HKLM LogonSecurity 1"
             "HKCU LogonAttempts 5" "HKLM NoExit 1" "HKCU NoInactivate 1")

policy() {  # set | clear
    export WINEPREFIX="$state/wineprefix" WINEDEBUG=-all DISPLAY
    DISPLAY=$(cat "$state/display" 2>/dev/null) || { echo "The demo is not running: start it with scripts/demo.sh" >&2; exit 1; }
    local driver="$root/build/win32/tests/e2e/bin/e2e_driver.exe" entry hive name value
    if [ "$1" = clear ]; then
        for hive in HKLM HKCU; do timeout 60 wine reg delete "$hive\\SOFTWARE\\Policies\\Fernshade" /f >/dev/null 2>&1 || true; done
        echo "The policy is removed: the user's own settings are in use again."
    else
        for entry in "${demo_policy[@]}"; do
            read -r hive name value <<<"$entry"
            timeout 60 wine reg add "$hive\\SOFTWARE\\Policies\\Fernshade" /v "$name" /t REG_DWORD /d "$value" /f >/dev/null
            echo "  $hive\\SOFTWARE\\Policies\\Fernshade\\$name = $value"
        done
    fi
    # What Windows does after a Group Policy refresh; the program reads the policy again.
    timeout 60 wine "$driver" setting-change --text Policy >/dev/null
    if [ "$1" = set ]; then
        # Settings... of the tray menu (MenuCommand::Settings), then its Phone Settings page.
        timeout 60 wine "$driver" post --class Fernshade.frmMain --msg 273 --wparam 1002 >/dev/null
        timeout 60 wine "$driver" wait --class "#32770" --title "Bluetooth PC Fernshade!" --visible --timeout 10000 >/dev/null
        # A click on the second tab, about 115 pixels from the tab control's left edge at 96 dpi.
        local at
        at=$(timeout 60 wine "$driver" children --class "#32770" --title "Bluetooth PC Fernshade!" --visible |
            python3 -c 'import json, sys
for line in sys.stdin:
    c = json.loads(line) if line.startswith("{") else {}
    if c.get("class") == "SysTabControl32":
        print(c["rect"][0] + 115, c["rect"][1] + 10)
        break')
        [ -n "$at" ] && timeout 60 wine "$driver" mouse click $at >/dev/null
        echo "The settings window shows the managed controls greyed (Phone Settings, Security Settings);"
        echo "the tray menu greys Exit and Inactivate. A settings window that was open already takes the"
        echo "policy when it is closed. See it with: scripts/demo.sh screenshot"
    fi
}

case "${1:-run}" in
policy) policy "$([ "${2:-}" = clear ] && echo clear || echo set)"; exit 0 ;;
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
*) sed -n '2,14p' "$0"; exit 2 ;;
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
