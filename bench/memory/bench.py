#!/usr/bin/env python3
"""Peak memory and wall time of stylora-cli format and compress by input size.

    python3 bench/memory/bench.py CLI [--sizes 1,4,16,64,100] [--runs 3]

Each input is the corpus's sheets laid end to end, again and again, until
the next sheet would pass the size (whole sheets only, so every input
parses). The output goes to /dev/null. Peak memory is the kernel's
accounting of the finished process (ru_maxrss, as /usr/bin/time -v shows
it); wall time is a monotonic clock around the whole process, cpu time the
process's user and system time. Every figure is the median of the runs.

Goals: peak RSS at most 6 times the input, and wall time linear within
20 %: the time per MB at no size more than 20 % above that of the smallest.
The run of an empty sheet (the program's start-up: libraries, definition
files) is taken off both before the goals are judged; the table shows the
whole figures too.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

MB = 1 << 20
RSS_GOAL = 6.0
LINEAR_GOAL = 1.20
COMMANDS = ("format", "compress")


def corpus_sheets(folder):
    sheets = [p.read_bytes() for p in sorted(Path(folder).glob("*.css"))]
    if not sheets:
        sys.exit(f"bench-memory: no .css files in {folder}")
    return sheets


def make_input(path, size, sheets):
    """Writes whole sheets in turn up to `size` bytes; returns the bytes written."""
    written = 0
    smallest = min(len(s) for s in sheets)
    with open(path, "wb") as out:
        while written + smallest <= size:
            added = False
            for sheet in sheets:
                if written + len(sheet) <= size:
                    out.write(sheet)
                    out.write(b"\n")
                    written += len(sheet) + 1
                    added = True
            if not added:
                break
    return written


def run_once(argv, tmp):
    """Wall seconds, cpu seconds and peak RSS in bytes of one run; exits on failure.

    /usr/bin/time does the accounting: a child forked from this interpreter
    would count the interpreter's own pages until the exec.
    """
    report = Path(tmp, "time.txt")
    with open(os.devnull, "wb") as null:
        start = time.monotonic()
        proc = subprocess.run(["/usr/bin/time", "-o", str(report), "-f", "%U %S %M", *argv],
                              stdout=null, stderr=subprocess.PIPE)
        wall = time.monotonic() - start
    if proc.returncode != 0:
        sys.exit(f"bench-memory: {' '.join(argv)} exited {proc.returncode}: {proc.stderr.decode(errors='replace')}")
    user, system, peak_kb = report.read_text().split()[-3:]
    return wall, float(user) + float(system), int(peak_kb) * 1024


def runs_at(size_mb, runs):
    """More runs where a run is short, so that noise of a few milliseconds
    does not decide the time per MB of the small sizes."""
    return max(runs, int(16 / size_mb))


def median_run(argv, runs, tmp):
    results = [run_once(argv, tmp) for _ in range(runs)]
    return tuple(statistics.median(r[k] for r in results) for k in range(3))


def main():
    root = Path(__file__).resolve().parents[2]
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("cli")
    ap.add_argument("--sizes", default="1,4,16,64,100", help="input sizes in MB, comma-separated")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--corpus", default=os.environ.get("STYLORA_CORPUS", root.parent / "shared" / "corpus"))
    ap.add_argument("--tmp", default=None, help="folder for the inputs (default: the system's temporary folder)")
    args = ap.parse_args()

    cli = str(Path(args.cli).resolve())
    if not os.access(cli, os.X_OK):
        sys.exit(f"bench-memory: not an executable: {args.cli}")
    if not os.access("/usr/bin/time", os.X_OK):
        sys.exit("bench-memory: needs /usr/bin/time (Debian package time)")
    sizes = [float(s) for s in args.sizes.split(",") if s.strip()]
    sheets = corpus_sheets(args.corpus)

    rows = []
    with tempfile.TemporaryDirectory(prefix="stylora-bench-memory-", dir=args.tmp) as tmp:
        empty = Path(tmp, "empty.css")
        empty.write_bytes(b"")
        startup = {c: median_run([cli, c, str(empty)], max(args.runs, 15), tmp) for c in COMMANDS}
        for size in sizes:
            path = Path(tmp, f"input-{size:g}MB.css")
            n = make_input(path, int(size * MB), sheets)
            for command in COMMANDS:
                wall, cpu, peak = median_run([cli, command, str(path)], runs_at(size, args.runs), tmp)
                rows.append((command, n, wall, cpu, peak))
                print(f"  {command} {n / MB:.1f} MB: {wall:.3f} s, {peak / MB:.0f} MB", file=sys.stderr, flush=True)
            path.unlink()

    print(f"median of {args.runs} runs (more below 16 MB: 16 / size); an empty sheet (start-up, 15 runs): "
          + ", ".join(f"{c} {startup[c][0] * 1000:.0f} ms wall, {startup[c][2] / MB:.1f} MB" for c in COMMANDS)
          + "\n")
    print("| command | input MB | wall s | cpu s | wall per MB vs smallest | peak RSS MB | RSS / input "
          "| (RSS - start-up) / input |")
    print("| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |")
    failed = []
    for command in COMMANDS:
        wall0, _, peak0 = startup[command]
        mine = [r for r in rows if r[0] == command]
        base = (mine[0][2] - wall0) / mine[0][1]
        for _, n, wall, cpu, peak in mine:
            linear = (wall - wall0) / n / base
            net = (peak - peak0) / n
            print(f"| {command} | {n / MB:.1f} | {wall:.3f} | {cpu:.3f} | {linear:.2f} | {peak / MB:.0f} "
                  f"| {peak / n:.1f} | {net:.1f} |")
            if net > RSS_GOAL:
                failed.append(f"{command} at {n / MB:.1f} MB: peak RSS {net:.1f} times the input")
            if linear > LINEAR_GOAL:
                failed.append(f"{command} at {n / MB:.1f} MB: {linear:.2f} times the time per MB")
    print()
    print("goals met" if not failed else "goals missed:\n" + "\n".join("  " + f for f in failed))


if __name__ == "__main__":
    main()
