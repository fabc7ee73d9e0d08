"""Runs scripts/bench.sh for a second per state and checks that it works and prints every
line of its report: the table, the targets and one `name value reference ratio` line per
figure. The figures themselves are not judged: a busy machine must not fail the tests.

    python3 check_short_run.py BENCH_SH DIST BIN STATE
"""

import os
import re
import subprocess
import sys
import tempfile

FIGURES = [
    "active_cpu_program_pct", "active_cpu_wineserver_pct", "active_cpu_total_pct",
    "active_private_mb", "active_resident_mb",
    "locked_cpu_program_pct", "locked_cpu_wineserver_pct", "locked_cpu_total_pct",
    "locked_private_mb", "locked_resident_mb",
    "start_to_tray_s", "away_to_cover_s", "away_to_cover_picture_s", "away_to_cover_hanging_command_s",
    "away_to_cover_picture_and_command_s", "back_to_cover_gone_s",
]
# Figures that have no reference program value.
WITHOUT_REFERENCE = {"away_to_cover_s", "away_to_cover_picture_s", "away_to_cover_hanging_command_s",
                     "away_to_cover_picture_and_command_s", "back_to_cover_gone_s"}
TARGETS = ["ACTIVE CPU", "LOCKED CPU", "ACTIVE private", "LOCKED private", "start to tray"]
NUMBER = r"\d+\.\d{3}"


def main(bench_sh, dist, bin_dir, state):
    # Output through a file: the X server and Wine started by the script must not hold
    # CTest's pipe.
    with tempfile.TemporaryFile() as out:
        status = subprocess.call(["bash", bench_sh, "--seconds", "1", "--dist", dist, "--bin", bin_dir,
                                  "--state", state], stdout=out, stderr=subprocess.STDOUT,
                                 stdin=subprocess.DEVNULL, timeout=540)
        out.seek(0)
        text = out.read().decode(errors="replace")
    print(text)
    problems = []
    if status != 0:
        problems.append("bench.sh ended with status %d" % status)
    lines = text.splitlines()
    if not any(re.match(r"^figure\s+program\s+reference\s+ratio$", l) for l in lines):
        problems.append("no table header")
    for target in TARGETS:
        if not any(re.match(r"^\s+%s.*\s(met|MISSED)$" % re.escape(target), l) for l in lines):
            problems.append("no target line for %s" % target)
    tail = lines[-len(FIGURES):]
    if [l.split(" ")[0] for l in tail] != FIGURES:
        problems.append("the report does not end with one line per figure, in order")
    for line in tail:
        fields = line.split(" ")
        name = fields[0]
        if name in WITHOUT_REFERENCE:
            pattern = r"^%s %s - -$" % (name, NUMBER)
        else:
            pattern = r"^%s %s %s (%s|-)$" % (name, NUMBER, NUMBER, NUMBER)
        if not re.match(pattern, line):
            problems.append("malformed figure line: %r" % line)
    for problem in problems:
        print("FAIL: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
