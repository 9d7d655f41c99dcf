#!/usr/bin/env bash
# Builds everything and runs all tests: the release build's whole ctest suite,
# then the unit tests again under AddressSanitizer and UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

bash "$root/scripts/build.sh" release
echo "== tests (release) =="
ctest --test-dir "$root/build/release" --output-on-failure --no-tests=error --timeout 300 -j "$jobs"

# A CI clone is thrown away afterwards: free the release tree before the
# sanitizer build, which is the larger of the two.
if [ "${CI:-}" = "true" ]; then
  rm -rf "$root/build/release"
fi

bash "$root/scripts/build.sh" asan
echo "== unit tests (address and undefined-behaviour sanitizers) =="
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build/asan" --output-on-failure --no-tests=error --timeout 300 -j "$jobs" -L unit
