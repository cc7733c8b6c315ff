#!/usr/bin/env bash
# Checks that an engine change leaves every output as it was: runs compress
# (targets all and widely, and a preset with the optimisations off) and format
# (default options, and the compress options) on every corpus sheet, on the
# corpus laid end to end, and on any extra *.css under the folders given, and
# writes one checksum per run.
#
#   bash bench/compress/same_output.sh CLI OUT.txt [FOLDER ...]
#   diff BEFORE.txt AFTER.txt     # no output: nothing changed
#
# STYLORA_CORPUS names another corpus folder (default ../shared/corpus).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
die() { echo "same_output: $*" >&2; exit 2; }

[ $# -ge 2 ] || die "usage: $0 CLI OUT.txt [FOLDER ...]"
cli=$1 out=$2
shift 2
[ -x "$cli" ] || die "not an executable file: $cli"
corpus=${STYLORA_CORPUS:-$root/../shared/corpus}
[ -d "$corpus" ] || die "no corpus folder: $corpus"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
find "$corpus" -maxdepth 1 -type f -name '*.css' -print0 | LC_ALL=C sort -z > "$work/list"
xargs -0 cat < "$work/list" > "$work/joined.css"
printf '%s\0' "$work/joined.css" >> "$work/list"
for folder in "$@"; do
  find "$folder" -type f -name '*.css' -print0 | LC_ALL=C sort -z >> "$work/list"
done

# The compress options with every optimisation turned off.
sed -e 's/^\(RemDupProperty\|CombineRules\|MinimizeShort\|Short[A-Za-z]*\)=1$/\1=0/' \
  "$root/data/cssdefs/csscompress.ini" > "$work/plain.ini"

runs=(
  "compress --no-config --target all"
  "compress --no-config --target widely"
  "compress --no-config --target all --preset $work/plain.ini"
  "compress --no-config --target widely --preset $work/plain.ini"
  "format --no-config --target all"
  "format --no-config --target widely"
  "format --no-config --target all --options $root/data/cssdefs/csscompress.ini"
  "format --no-config --target widely --options $root/data/cssdefs/csscompress.ini"
)
: > "$out"
while IFS= read -r -d '' sheet; do
  name=${sheet#"$work/"}
  for i in "${!runs[@]}"; do
    # shellcheck disable=SC2086
    sum=$("$cli" ${runs[$i]} --css "$sheet" -o - 2>&1 | sha256sum | cut -c1-16) || true
    printf '%s\t%d\t%s\n' "$sum" "$i" "$name" >> "$out"
  done
done < "$work/list"
echo "$(wc -l < "$out") runs written to $out"
