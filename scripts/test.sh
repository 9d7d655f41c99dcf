#!/usr/bin/env bash
# Builds everything and runs all tests: the release build's whole ctest suite,
# then the unit tests again under AddressSanitizer and UBSan. Each phase's wall
# time is measured; with TESSARO_BUILD_LOGS=DIR (scripts/ci-time.sh) the
# phase times and each tree's .ninja_log are kept there, before a CI run
# throws the tree away.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

phase_names=()
phase_seconds=()
phase() {
  local name=$1
  shift
  local start=$SECONDS
  echo "== $name =="
  "$@"
  phase_names+=("$name")
  phase_seconds+=($((SECONDS - start)))
}
keep_log() {
  if [ -n "${TESSARO_BUILD_LOGS:-}" ] && [ -f "$root/build/$1/.ninja_log" ]; then
    mkdir -p "$TESSARO_BUILD_LOGS"
    cp "$root/build/$1/.ninja_log" "$TESSARO_BUILD_LOGS/$1.ninja_log"
  fi
}
# A fresh tree has no test timings, and ctest then starts the long tests
# wherever they fall in the list: the last ones run alone at the end. Seeded
# with recorded timings (scripts/test-costs, refreshed from a run's log by
# scripts/ci-time.sh) it starts them first; ctest keeps its own from then on.
seed_test_costs() {
  local data="$root/build/$1/Testing/Temporary/CTestCostData.txt"
  if [ ! -f "$data" ]; then
    mkdir -p "$(dirname "$data")"
    awk 'NF == 2 { print $1, 1, $2 }' "$root/scripts/test-costs/$1.txt" > "$data"
  fi
}
release_tests() {
  seed_test_costs release
  ctest --test-dir "$root/build/release" --output-on-failure --no-tests=error --timeout 300 -j "$jobs"
}
sanitizer_tests() {
  seed_test_costs asan
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$root/build/asan" --output-on-failure --no-tests=error --timeout 300 -j "$jobs" -L unit
}

# A tree that cannot be written fails deep in a link step with a linker's
# "Disk full?": say it at the start, with what is needed. The sanitizer tree
# is the larger one (about 30 GB of instrumented test programs); CI frees the
# release tree before building it.
need_space() {
  local need_gb=$1 what=$2 free_gb
  mkdir -p "$root/build"
  free_gb=$(df -P -BG "$root/build" | awk 'NR == 2 { sub(/G$/, "", $4); print $4 }')
  if [ "$free_gb" -lt "$need_gb" ]; then
    echo "test.sh: $free_gb GB free under $root/build; the $what needs about $need_gb GB." >&2
    echo "test.sh: free disk space (old build trees, /tmp) and run again." >&2
    exit 1
  fi
}
have_tree() { [ -f "$root/build/$1/build.ninja" ]; }

phase "package check" bash "$root/scripts/install-deps.sh"
have_tree release || need_space 6 "release build"
phase "release build" env TESSARO_BENCHMARKS=OFF bash "$root/scripts/build.sh" release
keep_log release
phase "release tests" release_tests

# A CI clone is thrown away afterwards: free the release tree before the
# sanitizer build, which is the larger of the two.
if [ "${CI:-}" = "true" ]; then
  rm -rf "$root/build/release"
fi

# The sanitizer tree builds only the unit tests and what they run.
have_tree asan || need_space 32 "sanitizer build"
phase "sanitizer build" bash "$root/scripts/build.sh" asan
keep_log asan
phase "sanitizer tests" sanitizer_tests

# Written to a file, so that ctest's totals stay the last lines printed.
if [ -n "${TESSARO_BUILD_LOGS:-}" ]; then
  for i in "${!phase_names[@]}"; do
    printf '%-16s %6d s\n' "${phase_names[$i]}" "${phase_seconds[$i]}"
  done > "$TESSARO_BUILD_LOGS/phases.txt"
fi
