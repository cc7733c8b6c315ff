#!/usr/bin/env bash
# Installs the Debian packages the build needs, and only those that are missing.
# Quick when everything is present: no apt-get update, no network.
# Usage: install-deps.sh [--fuzz]
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libqscintilla2-qt6-dev libgl-dev
  libgtest-dev libbenchmark-dev
  libfontconfig-dev fonts-dejavu-core
  libcurl4-openssl-dev libtomlplusplus-dev nlohmann-json3-dev
)
# The fuzzers want clang with its sanitizer and libFuzzer runtimes.
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
