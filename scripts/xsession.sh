# Sourced by the scripts that run Windows programs: a private X display with a
# window manager, and a Wine prefix of our own with its server kept running.

start_x_session() {  # state folder
    local state=$1
    mkdir -p "$state"
    local display=
    for n in $(seq 90 130); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
    done
    [ -n "$display" ] || { echo "no free X display" >&2; return 1; }
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$state/xvfb.log" 2>&1 &
    X_SESSION_XVFB=$!
    export DISPLAY=":$display"
    for _ in $(seq 100); do
        [ -e "/tmp/.X11-unix/X$display" ] && break
        sleep 0.1
    done
    openbox >"$state/openbox.log" 2>&1 &
    X_SESSION_WM=$!

    export WINEPREFIX=${WINEPREFIX:-"$state/wineprefix"}
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        timeout 300 wineboot -i >"$state/wineboot.log" 2>&1
        # No sound card here: keep Wine from looking for one.
        timeout 60 wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d "" /f >/dev/null 2>&1
    fi
    # One server for the whole session. Started while another still serves the
    # prefix (wineboot's), it would give up at once; then every test starts a
    # server of its own, and a test can reach one that is just shutting down.
    # With none running, -k answers 1: no reason to end a `set -e` caller.
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    wineserver -p >/dev/null 2>&1 &
    wait_for_wineserver || echo "xsession: no persistent wine server; going on without one" >&2
    program_windows_unmanaged
    return 0
}

# True once a server of this prefix runs (it works in a folder named by the
# prefix's device and inode); false after 10 s.
wait_for_wineserver() {
    local folder cwd exe
    folder=$(printf 'server-%x-%x' $(stat -c '%d %i' "$WINEPREFIX"))
    for _ in $(seq 100); do
        for cwd in /proc/[0-9]*/cwd; do
            [ "$(basename "$(readlink "$cwd" 2>/dev/null)")" = "$folder" ] || continue
            exe=$(readlink "${cwd%/cwd}/exe" 2>/dev/null)
            case "$exe" in *wineserver*) return 0 ;; esac
        done
        sleep 0.1
    done
    return 1
}

# Wine 8 asks the window manager for nothing when a program activates one of
# its windows: the cover would be Wine's foreground window while the X focus,
# and with it the real keyboard, stays with the window behind. Windows the
# window manager leaves alone get the X focus from Wine itself.
program_windows_unmanaged() {
    local exe
    for exe in fernshade.exe fernshade-sim.exe; do
        timeout 60 wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$exe\\X11 Driver" /v Managed /d N /f \
            >/dev/null 2>&1
    done
}

stop_x_session() {
    wineserver -k >/dev/null 2>&1 || true
    [ -n "${X_SESSION_WM:-}" ] && kill "$X_SESSION_WM" 2>/dev/null
    [ -n "${X_SESSION_XVFB:-}" ] && kill "$X_SESSION_XVFB" 2>/dev/null
    return 0
}
