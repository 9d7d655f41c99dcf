#!/usr/bin/env bash
# Installs what the fuzz tree needs on top of scripts/install-deps.sh:
# Debian's clang and its compiler runtime, which holds libFuzzer. Called by
# scripts/fuzz.sh only, so that CI does not install clang.
set -euo pipefail

packages=(clang libclang-rt-dev)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-fuzz-deps: missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi

echo "install-fuzz-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
