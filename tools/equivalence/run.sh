#!/usr/bin/env bash
# Proves in headless Chromium that Compress and Re-Format keep the meaning of
# real style sheets: every corpus sheet and each of its outputs are loaded into
# the browser and compared declaration by declaration (compare.mjs).
#
# Usage: run.sh CLI [FILES...]
#   CLI     the stylora-cli binary
#   FILES   sheets to check; default: every ../shared/corpus/*.css of the repository
#           and the sheets of tools/equivalence/sheets/
# Environment:
#   EQUIVALENCE_SETTINGS  names of the settings to run (default: all, see below)
#   EQUIVALENCE_SHOW      differences printed per pair (default 6)
#   EQUIVALENCE_STRICT_ORDER=1  report every change in the order of two
#                         declarations of a longhand, even where the cascade
#                         cannot tell (different specificity, layer, importance)
#   CHROMIUM              browser binary (default /usr/bin/chromium)
# Exit status: 0 no difference anywhere, 1 differences, 2 error (missing tool,
# CLI failure, failed self-test).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"

die() { echo "equivalence: $*" >&2; exit 2; }

[ $# -ge 1 ] || die "usage: run.sh CLI [FILES...]"
cli="$1"
shift
case "$cli" in /*) ;; *) cli="$PWD/$cli" ;; esac

# name|arguments of the CLI
all_settings=(
  "compress|compress"
  "compress-widely|compress --target widely"
  "format|format"
  "format-compact|format --set RemWs=1 --set RuleFormat=1 --set KeepComments=0"
  "format-optimise|format --set RemDupProperty=1 --set CombineRules=1 --set MinimizeShort=1 --set ShortFont=1 --set ShortBackground=1 --set ShortMargin=1 --set ShortPadding=1 --set ShortBorder=1 --set ShortBorderTop=1 --set ShortBorderRight=1 --set ShortBorderBottom=1 --set ShortBorderLeft=1 --set ShortBorderColor=1 --set ShortBorderWidth=1 --set ShortBorderStyle=1 --set ShortList=1 --set ShortOutline=1 --set ColorFormat=5 --set SelectorOrder=1 --set PropOrder=1"
  "format-rgb-sorted|format --set ColorFormat=2 --set SelectorOrder=3 --set SelectorCase=2 --set PropCase=2"
  "format-rgb-percent|format --set ColorFormat=3"
  "format-names|format --set ColorFormat=4"
)
settings=()
if [ -n "${EQUIVALENCE_SETTINGS:-}" ]; then
  for want in $EQUIVALENCE_SETTINGS; do
    found=""
    for s in "${all_settings[@]}"; do
      [ "${s%%|*}" = "$want" ] && { settings+=("$s"); found=1; }
    done
    [ -n "$found" ] || die "unknown setting $want (known: ${all_settings[*]%%|*})"
  done
else
  settings=("${all_settings[@]}")
fi

# puppeteer-core 24 is the newest line that still runs on Node 18/20; it
# drives the system Chromium and never downloads a browser of its own.
puppeteer_version=24.43.1
chromium="${CHROMIUM:-/usr/bin/chromium}"
modules="${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/stylora-equivalence"

# Debian packages, only those that are missing (as scripts/install-deps.sh).
missing=()
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ -z "${CHROMIUM:-}" ] && [ ! -x "$chromium" ]; then missing+=(chromium); fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "equivalence: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq || die "apt-get update failed"
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || die "could not install ${missing[*]}"
fi
[ -x "$chromium" ] || die "no browser at $chromium"
node_major="$(node -p 'process.versions.node.split(".")[0]')"
[ "$node_major" -ge 18 ] || die "Node $node_major is too old (need 18 or later)"

# puppeteer-core in a cache folder outside the repository, once.
installed_version() {
  node -p "require('$modules/node_modules/puppeteer-core/package.json').version" 2>/dev/null || true
}
if [ "$(installed_version)" != "$puppeteer_version" ]; then
  mkdir -p "$modules"
  (
    flock 9
    if [ "$(installed_version)" != "$puppeteer_version" ]; then
      echo "equivalence: installing puppeteer-core@$puppeteer_version into $modules"
      [ -f "$modules/package.json" ] || echo '{ "private": true }' >"$modules/package.json"
      npm install --prefix "$modules" --no-audit --no-fund --loglevel=error \
        "puppeteer-core@$puppeteer_version" >/dev/null || exit 1
    fi
  ) 9>"$modules/.lock" || die "npm install of puppeteer-core failed"
  [ "$(installed_version)" = "$puppeteer_version" ] || die "puppeteer-core $puppeteer_version is not installed in $modules"
fi
export STYLORA_EQUIVALENCE_MODULES="$modules"
export CHROMIUM="$chromium"

# The comparer has to see differences before its silence means anything.
node "$here/compare.mjs" --selftest || die "the comparer failed its self-test"

# The CLI may be rebuilt by someone else right now: give it a moment.
for _ in 1 2 3 4 5 6 7 8 9 10; do
  [ -x "$cli" ] && break
  sleep 3
done
[ -x "$cli" ] || die "no CLI at $cli"

if [ $# -eq 0 ]; then
  shopt -s nullglob
  set -- "$root"/../shared/corpus/*.css
  shopt -u nullglob
  [ $# -gt 0 ] || die "no sheets in $root/../shared/corpus"
  set -- "$@" "$here"/sheets/*.css
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/stylora-equivalence.XXXXXX")"
trap 'rm -rf "$work"' EXIT
pairs="$work/pairs.tsv"
: >"$pairs"

n=0
for file in "$@"; do
  [ -r "$file" ] || die "cannot read $file"
  name="$(basename "$file")"
  for s in "${settings[@]}"; do
    setting="${s%%|*}"
    read -r -a args <<<"${s#*|}"
    n=$((n + 1))
    out="$work/$n.css"
    err="$work/$n.err"
    if "$cli" "${args[@]}" "$file" >"$out" 2>"$err"; then
      if [ -s "$file" ] && [ ! -s "$out" ]; then
        printf '%s\t%s\tERROR\t%s\n' "$name" "$setting" "the CLI wrote nothing" >>"$pairs"
      else
        printf '%s\t%s\t%s\t%s\n' "$name" "$setting" "$file" "$out" >>"$pairs"
      fi
    else
      rc=$?
      msg="$(head -n 1 "$err" | tr '\t' ' ')"
      printf '%s\t%s\tERROR\t%s\n' "$name" "$setting" "CLI exit $rc${msg:+: $msg}" >>"$pairs"
    fi
  done
done

compare_args=(--pairs "$pairs" --show "${EQUIVALENCE_SHOW:-6}")
[ "${EQUIVALENCE_STRICT_ORDER:-0}" = 1 ] && compare_args+=(--strict-order)
status=0
node "$here/compare.mjs" "${compare_args[@]}" || status=$?
exit "$status"
