#!/usr/bin/env bash
# Instructions that one edit and its diagnostics cost on bootstrap 5 (by a
# document's re-checker, and afresh), beside those of one check of the same
# sheet, counted by valgrind's callgrind: figures that, unlike time, do not
# move with the load of the machine. Each benchmark runs one iteration; the
# count of an edit is taken of OneEdit alone, that of a check of ValidateCss.
# With --profile it also prints the functions that cost the most.
#
#   bash bench/live/instructions.sh [BENCH_LIVE] [--profile]
#
# BENCH_LIVE defaults to build/bin/bench_live (a Release build with -g and
# -DSTYLORA_BENCH=ON).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
die() { echo "instructions: $*" >&2; exit 2; }

bench=${1:-$root/build/bin/bench_live}
profile=${2:-}
[ -x "$bench" ] || die "not an executable file: $bench"
command -v valgrind >/dev/null || die "needs valgrind on PATH"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() {  # name filter toggle
  valgrind --tool=callgrind --callgrind-out-file="$work/$1.out" --toggle-collect="$3" \
    "$bench" --benchmark_filter="$2" --benchmark_min_time=0.01 > "$work/$1.log" 2>&1 ||
    die "$1 failed: $(tail -n 3 "$work/$1.log")"
}
run recheck 'EditThenDiagnose/' '*OneEdit*'
run afresh 'EditThenDiagnoseAfresh/' '*OneEdit*'
run check 'CheckOnce/' 'stylora::ValidateCss(*'
for name in recheck afresh check; do
  total=$(callgrind_annotate "$work/$name.out" 2>/dev/null | grep 'PROGRAM TOTALS' | awk '{print $1}')
  case $name in
    recheck) what="edit + re-check" ;;
    afresh) what="edit + check afresh" ;;
    check) what="one check" ;;
  esac
  printf '%-20s %s instructions\n' "$what" "$total"
  if [ "$profile" = "--profile" ]; then
    callgrind_annotate "$work/$name.out" 2>/dev/null | sed -n '/^Ir/,$p' | sed -n '3,22p' | cut -c1-150
  fi
done
