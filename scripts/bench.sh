#!/usr/bin/env bash
# What Fernshade costs: measures the program under Wine beside a reference
# program that does the least a tray program could (bench/README.md).
# Run from the top of the tree after the build:
#
#   bash scripts/bench.sh [--seconds N]
#
# Options: --seconds N  measuring time per state (default 60)
#          --dist DIR   the program folder (default dist/win32)
#          --bin DIR    where bench_reference.exe and bench_probe.exe are (default build/win32/bench)
#          --state DIR  its X session, Wine prefix and world files (default build/bench)
#          --detail     also list where each program's private memory goes
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

detail=() seconds=60 dist="$root/dist/win32" bin="$root/build/win32/bench" state="$root/build/bench"
while [ $# -gt 0 ]; do
    case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --dist) dist=$2; shift 2 ;;
    --bin) bin=$2; shift 2 ;;
    --state) state=$2; shift 2 ;;
    --detail) detail=(--detail); shift ;;
    *) sed -n '2,14p' "$0"; exit 2 ;;
    esac
done
mkdir -p "$state"
state=$(cd "$state" && pwd)

# A display and a 32-bit Wine prefix of its own, whatever session called it.
source "$root/scripts/xsession.sh"
export WINEPREFIX="$state/wineprefix"
[ -f "$WINEPREFIX/system.reg" ] || export WINEARCH=win32
start_x_session "$state" || exit 1
trap stop_x_session EXIT

python3 "$root/bench/bench.py" --seconds "$seconds" --dist "$dist" --bin "$bin" --state "$state" "${detail[@]}"
