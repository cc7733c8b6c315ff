#!/usr/bin/env bash
# Compress every sheet of the corpus with stylora-cli and four other
# minifiers; print sizes (raw and gzip -9) and whole-process times.
#
#   bash bench/compress/run.sh CLI [FILE.css...]
#
# CLI is the stylora-cli to measure. Without FILEs, every *.css of
# ../shared/corpus (beside the repository) is used, in name order.
#
# Environment:
#   RUNS                  timed runs per tool on the joined corpus (11)
#   STYLORA_CORPUS        another corpus folder
#   STYLORA_BENCH_CACHE   where the other minifiers are installed
#                         (${XDG_CACHE_HOME:-$HOME/.cache}/stylora-bench-compress)
#
# Exits 0 whether or not the goals are met; 1 when a tool fails on a
# sheet or our CLI fails; 2 when something cannot be set up.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)

die() { echo "bench-compress: $*" >&2; exit 2; }

[ $# -ge 1 ] || die "usage: $0 CLI [FILE.css...]"
cli=$1; shift
if [ ! -f "$cli" ] || [ ! -x "$cli" ]; then die "not an executable file: $cli"; fi
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")

for tool in node npm python3 gzip flock; do
  command -v "$tool" >/dev/null || die "needs $tool on PATH"
done

files=()
if [ $# -gt 0 ]; then
  for f in "$@"; do
    [ -f "$f" ] || die "no such file: $f"
    # esbuild picks its loader from the name, so every input must end in .css
    case $f in *.css) ;; *) die "not a .css file: $f" ;; esac
    files+=("$(cd "$(dirname "$f")" && pwd)/$(basename "$f")")
  done
else
  corpus=${STYLORA_CORPUS:-$root/../shared/corpus}
  [ -d "$corpus" ] || die "no corpus folder: $corpus"
  corpus=$(cd "$corpus" && pwd)
  while IFS= read -r f; do files+=("$f"); done \
    < <(find "$corpus" -maxdepth 1 -type f -name '*.css' | LC_ALL=C sort)
  [ ${#files[@]} -gt 0 ] || die "no .css files in $corpus"
fi

# The other minifiers, at the versions pinned by package-lock.json here,
# live outside the work tree. Reinstalled when the pins change.
cache=${STYLORA_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/stylora-bench-compress}
mkdir -p "$cache" || die "cannot create $cache"
bins=(lightningcss csso cleancss esbuild)

installed() {
  [ -f "$cache/.installed" ] || return 1
  cmp -s "$here/package.json" "$cache/package.json" || return 1
  cmp -s "$here/package-lock.json" "$cache/package-lock.json" || return 1
  local b
  for b in "${bins[@]}"; do [ -x "$cache/node_modules/.bin/$b" ] || return 1; done
}

(
  flock 9
  if ! installed; then
    echo "Installing the other minifiers into $cache ..." >&2
    rm -f "$cache/.installed"
    cp "$here/package.json" "$here/package-lock.json" "$cache/"
    if ! (cd "$cache" && npm ci --no-audit --no-fund --loglevel=error) \
        >"$cache/npm-ci.log" 2>&1; then
      cat "$cache/npm-ci.log" >&2
      die "npm ci failed in $cache (log above)"
    fi
    for b in "${bins[@]}"; do
      "$cache/node_modules/.bin/$b" --version >/dev/null 2>&1 \
        || die "$b does not run after install (see $cache/npm-ci.log)"
    done
    touch "$cache/.installed"
  fi
) 9>"$cache/.lock"

exec python3 "$here/bench.py" --cli "$cli" --tools "$cache/node_modules" \
  --repo "$root" -- "${files[@]}"
