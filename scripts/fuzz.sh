#!/usr/bin/env bash
# Long fuzzing of every reader of outside bytes: each fuzzer of tests/fuzz/ is
# built with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# and run for RUNS inputs, one fuzzer after the other, niced.
#
#   bash scripts/fuzz.sh [RUNS] [FUZZER...]      RUNS defaults to 1000000
#
# The corpus lives in the tree (tests/fuzz/corpus/<fuzzer>/): a run starts from
# it, and the inputs that reached new code are merged back into it, so the
# next run, and CI (which runs the corpus once), start from there. A crash,
# leak, timeout or broken promise is kept in build/fuzz/findings/<fuzzer>/;
# copy it into the corpus once it is mended. Ends with one line per fuzzer:
#   NAME: runs N, coverage C edges (F features), corpus K inputs, findings M
# and fails when any fuzzer found something.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-1000000}
shift || true
build="$root/build/fuzz"
corpus_root="$root/tests/fuzz/corpus"

if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz.sh: clang++ is needed (apt-get install clang)" >&2
    exit 2
fi
case $runs in
    '' | *[!0-9]*) echo "fuzz.sh: RUNS must be a number, not '$runs'" >&2; exit 2 ;;
esac

if [ $# -gt 0 ]; then
    fuzzers=("$@")
else
    mapfile -t fuzzers < <(cd "$root/tests/fuzz" && ls ./*_fuzzer.cpp | sed 's|^\./||; s|\.cpp$||' | sort)
fi

mkdir -p "$build"
if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DFERNSHADE_FUZZ=ON >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
fi
nice -n 10 cmake --build "$build" --target "${fuzzers[@]}" || exit 1

summary=()
total_findings=0
# The file fuzzers write real files for every input: in memory they run ten
# times faster than on disk.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
for name in "${fuzzers[@]}"; do
    binary="$build/tests/fuzz/$name"
    corpus="$corpus_root/$name"
    work="$build/work/$name"
    findings="$build/findings/$name"
    log="$build/$name.log"
    mkdir -p "$corpus" "$work" "$findings"
    echo "== $name: $runs runs"
    # New inputs go to the work folder; the corpus in the tree only gets what merging keeps.
    nice -n 10 "$binary" -runs="$runs" -max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$findings/" "$work" "$corpus" >"$log" 2>&1
    status=$?
    nice -n 10 "$binary" -merge=1 "$corpus" "$work" >>"$log" 2>&1
    done_runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
    coverage=$(grep -oE '(cov|DONE +cov): *[0-9]+' "$log" | tail -1 | grep -oE '[0-9]+$')
    features=$(grep -oE 'ft: *[0-9]+' "$log" | tail -1 | grep -oE '[0-9]+$')
    found=$(find "$findings" -type f | wc -l)
    if [ "$status" -ne 0 ] && [ "$found" -eq 0 ]; then found=1; fi  # stopped without an artifact
    total_findings=$((total_findings + found))
    inputs=$(find "$corpus" -type f | wc -l)
    summary+=("$name: runs ${done_runs:-0}, coverage ${coverage:-0} edges (${features:-0} features), corpus $inputs inputs, findings $found")
    if [ "$found" -ne 0 ]; then
        echo "   findings in $findings/, log $log"
    fi
done

echo
printf '%s\n' "${summary[@]}"
[ "$total_findings" -eq 0 ]
