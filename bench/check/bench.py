#!/usr/bin/env python3
"""Whole-process time, page faults and peak memory of stylora-cli check.

    python3 bench/check/bench.py CLI [--size 1.2] [--runs 15] [--spec "CSS Level 2.1"]

The input is the top-level rules of the corpus's sheets (no at-rules, no
nested blocks: the classic levels stop at the first nested block), repeated
until it holds --size MB. Three runs are timed: the check of that input
with the JSON report, the check of /dev/null (start-up: libraries and
definition files) and --version. For each the table gives the median of
--runs runs of wall time, user and system time, minor page faults and peak
resident memory.

Goals: the input checked at 20 MB/s or more (1.2 MB in 60 ms) and the
start-up check under 5 ms of cpu. On a machine shared with other work the
wall times move; user + system time and the fault count much less. Times and faults are
the kernel's accounting of the child (wait4); the peak comes from a second
run under /usr/bin/time.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

MB = 1 << 20
RATE_GOAL = 20.0  # MB per second, whole process
STARTUP_GOAL = 0.005  # seconds of cpu


def plain_rules(folder):
    """The rules of the corpus outside any at-rule, comments left out."""
    rules = []
    for path in sorted(Path(folder).glob("*.css")):
        text = re.sub(r"/\*.*?\*/", "", path.read_text(encoding="utf-8", errors="replace"), flags=re.S)
        depth, start = 0, 0
        for i, c in enumerate(text):
            if c == "{":
                depth += 1
            elif c == "}" and depth > 0:
                depth -= 1
                if depth == 0:
                    rule = text[start:i + 1].strip()
                    if not rule.startswith("@") and rule.count("{") == 1:
                        rules.append(rule)
                    start = i + 1
            elif c == ";" and depth == 0:
                start = i + 1
    if not rules:
        sys.exit(f"bench-check: no plain rules in the .css files of {folder}")
    return rules


def make_input(path, size, rules):
    out, n = [], 0
    while n < size:
        for rule in rules:
            out.append(rule)
            n += len(rule.encode()) + 1
            if n >= size:
                break
    data = ("\n".join(out) + "\n").encode()
    path.write_bytes(data)
    return len(data)


def run_once(argv, tmp):
    """Wall, user and system seconds, minor faults and peak RSS in bytes of one run.

    Times and faults come from the kernel's accounting of the child (wait4,
    in microseconds); the peak from a second run under /usr/bin/time, since
    a child started from this interpreter would count the interpreter's
    pages until its exec.
    """
    with open(os.devnull, "wb") as null:
        start = time.monotonic()
        proc = subprocess.Popen(argv, stdout=null, stderr=subprocess.DEVNULL, close_fds=False)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.monotonic() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode not in (0, 1):
        sys.exit(f"bench-check: {' '.join(argv)} exited {proc.returncode}")
    report = Path(tmp, "time.txt")
    with open(os.devnull, "wb") as null:
        subprocess.run(["/usr/bin/time", "-o", str(report), "-f", "%M", *argv], stdout=null,
                       stderr=subprocess.DEVNULL)
    peak_kb = report.read_text().split()[-1]
    return wall, usage.ru_utime, usage.ru_stime, usage.ru_minflt, int(peak_kb) * 1024


def median_run(argv, runs, tmp):
    results = [run_once(argv, tmp) for _ in range(runs)]
    return tuple(statistics.median(r[k] for r in results) for k in range(5))


def main():
    root = Path(__file__).resolve().parents[2]
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("cli")
    ap.add_argument("--size", type=float, default=1.2, help="input size in MB")
    ap.add_argument("--runs", type=int, default=15)
    ap.add_argument("--spec", default="CSS Level 2.1")
    ap.add_argument("--corpus", default=os.environ.get("STYLORA_CORPUS", root.parent / "shared" / "corpus"))
    args = ap.parse_args()

    cli = str(Path(args.cli).resolve())
    if not os.access(cli, os.X_OK):
        sys.exit(f"bench-check: not an executable: {args.cli}")
    if not os.access("/usr/bin/time", os.X_OK):
        sys.exit("bench-check: needs /usr/bin/time (Debian package time)")

    with tempfile.TemporaryDirectory(prefix="stylora-bench-check-") as tmp:
        sheet = Path(tmp, "plain.css")
        n = make_input(sheet, int(args.size * MB), plain_rules(args.corpus))
        cases = [
            (f"check {n / MB:.2f} MB, json", [cli, "check", "--spec", args.spec, "--format", "json", str(sheet)]),
            ("check /dev/null", [cli, "check", "--spec", args.spec, "/dev/null"]),
            ("--version", [cli, "--version"]),
        ]
        rows = [(name, median_run(argv, args.runs, tmp)) for name, argv in cases]

    print(f"median of {args.runs} runs, level \"{args.spec}\"\n")
    print("| run | wall ms | user ms | system ms | minor faults | peak RSS MB |")
    print("| --- | ---: | ---: | ---: | ---: | ---: |")
    for name, (wall, user, system, faults, peak) in rows:
        print(f"| {name} | {wall * 1000:.0f} | {user * 1000:.0f} | {system * 1000:.0f} | {faults} | {peak / MB:.1f} |")
    wall = rows[0][1][0]
    startup_cpu = rows[1][1][1] + rows[1][1][2]
    rate = n / MB / wall if wall > 0 else float("inf")
    print(f"\nrate {rate:.1f} MB/s whole process (goal {RATE_GOAL:g}); start-up {startup_cpu * 1000:.0f} ms cpu "
          f"(goal under {STARTUP_GOAL * 1000:g})")
    failed = []
    if rate < RATE_GOAL:
        failed.append(f"{rate:.1f} MB/s")
    if startup_cpu >= STARTUP_GOAL:
        failed.append(f"start-up {startup_cpu * 1000:.0f} ms cpu")
    if failed:
        print("goals missed: " + "; ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
