#!/usr/bin/env bash
# Builds everything and runs all tests: the release build's whole ctest suite,
# then the unit tests again under AddressSanitizer and UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

bash "$root/scripts/build.sh" release
echo "== tests (release) =="
ctest --test-dir "$root/build/release" --output-on-failure --no-tests=error --timeout 300 -j "$jobs"

bash "$root/scripts/build.sh" asan
echo "== unit tests (address and undefined-behaviour sanitizers) =="
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build/asan" --output-on-failure --no-tests=error --timeout 300 -j "$jobs" -L unit
