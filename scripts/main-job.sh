#!/usr/bin/env bash
# The main job. No program exists yet, so it builds the whole system.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" release
echo "Tessaro built in $root/build/release"
