#!/usr/bin/env bash
# Builds everything and runs every test: the core's unit tests natively under
# sanitizers, then the Windows tests (adapters, hook library, whole program)
# under Wine on a private Xvfb display, for 32 and 64 bits.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

bash "$root/scripts/setup.sh" || exit 1
bash "$root/scripts/build.sh" || exit 1

# A private display and Wine prefix for the Windows-side tests.
source "$root/scripts/xsession.sh"
start_x_session "$root/build/test-session" || exit 1
trap stop_x_session EXIT

passed=0
failed=0
summary=()
run_suite() {  # name, build dir, extra ctest arguments...
    local name=$1 dir=$2; shift 2
    local log="$root/build/$name.ctest.log"
    echo "== $name"
    ctest --test-dir "$dir" --output-on-failure --timeout 600 "$@" 2>&1 | tee "$log"
    local p f
    read -r p f < <(python3 - "$log" <<'PY'
import re, sys
text = open(sys.argv[1], errors="replace").read()
m = re.findall(r"(\d+)% tests passed, (\d+) tests? failed out of (\d+)", text)
if m:
    _, failed, total = map(int, m[-1])
    print(total - failed, failed)
elif "No tests were found" in text:
    print(0, 0)
else:
    print(0, 1)
PY
)
    passed=$((passed + p))
    failed=$((failed + f))
    summary+=("$name: $p passed, $f failed")
}

run_suite native "$root/build/native" -j2
run_suite win32 "$root/build/win32"
run_suite win64 "$root/build/win64" -LE e2e

echo
printf '%s\n' "${summary[@]}"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
