#!/usr/bin/env bash
# Does a change to the checker keep every verdict? Records what
# `stylora-cli check` says about every sheet within reach (the corpus, the
# checker's samples, the equivalence and verdict sheets), at each level and
# Baseline line that matters, in text and JSON; then compares a later build's
# output with that record byte for byte.
#
#   bench/check/same_verdicts.sh record DIR [CLI]    # before the change
#   bench/check/same_verdicts.sh compare DIR [CLI]   # after it: lists every difference
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
mode=${1:?record or compare}
dir=${2:?a folder for the record}
cli=${3:-$here/build/bin/stylora-cli}
corpus=${STYLORA_CORPUS:-$here/../shared/corpus}

sheets=()
for f in "$corpus"/*.css "$here"/tests/checker/samples/*.css "$here"/tools/equivalence/sheets/*.css \
         "$here"/tools/verdicts/selftest.css; do
  [ -f "$f" ] && sheets+=("$f")
done
runs=(
  "--no-config"
  "--no-config --baseline newly"
  "--no-config --baseline off"
  "--no-config --format json"
  "--no-config --spec 'CSS Level 2.1'"
  "--no-config --spec 'CSS General'"
)

out=$dir
[ "$mode" = compare ] && out=$(mktemp -d)
mkdir -p "$out"
for f in "${sheets[@]}"; do
  for i in "${!runs[@]}"; do
    name="$(basename "$(dirname "$f")")-$(basename "$f").$i"
    (cd "$(dirname "$f")" && eval '"$cli" check '"${runs[$i]}"' --color never "$(basename "$f")"' \
       >"$out/$name.out" 2>"$out/$name.err"; echo "exit $?" >>"$out/$name.err") || true
  done
done
echo "${#sheets[@]} sheets, ${#runs[@]} ways each"
if [ "$mode" = compare ]; then
  if diff -r "$dir" "$out" >/dev/null; then
    echo "identical"
    rm -rf "$out"
  else
    diff -r "$dir" "$out" | head -40
    echo "DIFFERENT (new output in $out)"
    exit 1
  fi
fi
