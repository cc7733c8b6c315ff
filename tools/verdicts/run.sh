#!/usr/bin/env bash
# Judges the checker by the browsers: every declaration, selector, media query,
# container condition, @supports condition and at-rule of the sheets is put alone to
# headless Chromium and Firefox ESR and the answer joined with the checker's
# messages (verdicts.mjs).
#
# Usage: run.sh CLI [FILES...]
#   CLI     the stylora-cli binary
#   FILES   sheets to judge; default: every ../shared/corpus/*.css of the repository
# Environment:
#   VERDICTS_BROWSERS   comma-separated, default chromium,firefox
#   VERDICTS_SHOW       disagreements printed per sheet (default 20)
#   VERDICTS_FINDINGS   also write every disagreement to this Markdown file
#   CHROMIUM, FIREFOX   browser binaries (default /usr/bin/chromium, /usr/bin/firefox-esr)
# Exit status: 0 no error on anything every browser keeps, 1 such errors,
# 2 error of the tool (missing browser, failed self-test, CLI failure).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"

die() { echo "verdicts: $*" >&2; exit 2; }

[ $# -ge 1 ] || die "usage: run.sh CLI [FILES...]"
cli="$1"
shift
case "$cli" in /*) ;; *) cli="$PWD/$cli" ;; esac

browsers="${VERDICTS_BROWSERS:-chromium,firefox}"
chromium="${CHROMIUM:-/usr/bin/chromium}"
firefox="${FIREFOX:-/usr/bin/firefox-esr}"

# The browser driver is the Chromium comparer's, same pinned version in the
# same cache folder, so both tools install it once between them.
puppeteer_version="$(sed -n 's/^puppeteer_version=\([0-9.]*\)$/\1/p' "$root/tools/equivalence/run.sh")"
[ -n "$puppeteer_version" ] || die "cannot read the pinned puppeteer-core version from tools/equivalence/run.sh"
driver_modules="${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/stylora-equivalence"
# postcss cuts the sheets into pieces; pinned, in a cache folder of its own.
postcss_version=8.5.35
own_modules="${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/stylora-verdicts"

# Debian packages, only those that are missing (as scripts/install-deps.sh).
missing=()
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
case ",$browsers," in *,chromium,*)
  if [ -z "${CHROMIUM:-}" ] && [ ! -x "$chromium" ]; then missing+=(chromium); fi ;;
esac
case ",$browsers," in *,firefox,*)
  if [ -z "${FIREFOX:-}" ] && [ ! -x "$firefox" ]; then missing+=(firefox-esr); fi ;;
esac
if [ ${#missing[@]} -gt 0 ]; then
  echo "verdicts: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq || die "apt-get update failed"
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || die "could not install ${missing[*]}"
fi
case ",$browsers," in *,chromium,*) [ -x "$chromium" ] || die "no browser at $chromium" ;; esac
case ",$browsers," in *,firefox,*) [ -x "$firefox" ] || die "no browser at $firefox" ;; esac
node_major="$(node -p 'process.versions.node.split(".")[0]')"
[ "$node_major" -ge 18 ] || die "Node $node_major is too old (need 18 or later)"

# npm_install DIR PACKAGE VERSION: once, under a lock other runs wait for
npm_install() {
  local dir="$1" pkg="$2" version="$3"
  installed() { node -p "require('$dir/node_modules/$pkg/package.json').version" 2>/dev/null || true; }
  [ "$(installed)" = "$version" ] && return 0
  mkdir -p "$dir"
  (
    flock 9
    if [ "$(installed)" != "$version" ]; then
      echo "verdicts: installing $pkg@$version into $dir"
      [ -f "$dir/package.json" ] || echo '{ "private": true }' >"$dir/package.json"
      npm install --prefix "$dir" --no-audit --no-fund --loglevel=error "$pkg@$version" >/dev/null || exit 1
    fi
  ) 9>"$dir/.lock" || die "npm install of $pkg failed"
  [ "$(installed)" = "$version" ] || die "$pkg $version is not installed in $dir"
}
npm_install "$driver_modules" puppeteer-core "$puppeteer_version"
npm_install "$own_modules" postcss "$postcss_version"
export STYLORA_EQUIVALENCE_MODULES="$driver_modules" STYLORA_VERDICTS_MODULES="$own_modules"
export CHROMIUM="$chromium" FIREFOX="$firefox"

# The CLI may be rebuilt by someone else right now: give it a moment.
for _ in 1 2 3 4 5 6 7 8 9 10; do
  [ -x "$cli" ] && break
  sleep 3
done
[ -x "$cli" ] || die "no CLI at $cli"

# verdicts.mjs probes its self-test sheet first and stops when the probes
# cannot tell kept from dropped there.
args=(--cli "$cli" --browsers "$browsers" --show "${VERDICTS_SHOW:-20}")
[ -n "${VERDICTS_FINDINGS:-}" ] && args+=(--findings "$VERDICTS_FINDINGS")

if [ $# -eq 0 ]; then
  shopt -s nullglob
  set -- "$root"/../shared/corpus/*.css
  shopt -u nullglob
  [ $# -gt 0 ] || die "no sheets in $root/../shared/corpus"
fi
exec node "$here/verdicts.mjs" "${args[@]}" "$@"
