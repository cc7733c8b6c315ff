#!/usr/bin/env bash
# Instructions that `stylora-cli compress` executes on the whole corpus laid
# end to end, per target, counted by valgrind's callgrind: a figure that,
# unlike time, does not move with the load of the machine. With --profile
# it also prints the functions that cost the most.
#
#   bash bench/compress/instructions.sh CLI [--profile]
#
# STYLORA_CORPUS names another corpus folder (default ../shared/corpus).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
die() { echo "instructions: $*" >&2; exit 2; }

[ $# -ge 1 ] || die "usage: $0 CLI [--profile]"
cli=$1
profile=${2:-}
[ -x "$cli" ] || die "not an executable file: $cli"
command -v valgrind >/dev/null || die "needs valgrind on PATH"
corpus=${STYLORA_CORPUS:-$root/../shared/corpus}
[ -d "$corpus" ] || die "no corpus folder: $corpus"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
find "$corpus" -maxdepth 1 -type f -name '*.css' -print0 | LC_ALL=C sort -z | xargs -0 cat > "$work/joined.css"
echo "joined corpus: $(wc -c < "$work/joined.css") bytes"
for target in all widely; do
  valgrind --tool=callgrind --callgrind-out-file="$work/$target.out" \
    "$cli" compress --target "$target" "$work/joined.css" -o /dev/null 2> "$work/$target.log" ||
    die "compress --target $target failed: $(tail -n 3 "$work/$target.log")"
  total=$(grep -o 'Collected : [0-9]*' "$work/$target.log" | grep -o '[0-9]*$')
  printf 'target %-7s %s instructions\n' "$target" "$total"
  if [ "$profile" = "--profile" ]; then
    callgrind_annotate "$work/$target.out" 2>/dev/null | sed -n '/^Ir/,$p' | sed -n '3,22p' | cut -c1-150
  fi
done
