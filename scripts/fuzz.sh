#!/usr/bin/env bash
# Builds the fuzz tree (build/fuzz: clang, libFuzzer, address and
# undefined-behaviour sanitizers) and runs every harness for SECONDS each:
#   scripts/fuzz.sh SECONDS [harness ...]
# Each harness starts from its checked-in corpus (fuzz/corpus/<name>) and
# grows a working corpus in build/fuzz/corpus/<name>; findings land in
# build/fuzz/findings/<name>. Without names, every harness of
# fuzz/CMakeLists.txt runs. Prints the executions of every harness and exits
# 1 when one found something, 2 when a harness is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: scripts/fuzz.sh SECONDS [harness ...]}
shift
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  # Every harness fuzz/CMakeLists.txt declares ("name|source|libraries").
  mapfile -t harnesses < <(sed -n 's/^ *"\([a-z0-9_]*\)|[^|]*|.*$/\1/p' "$root/fuzz/CMakeLists.txt")
  if [ ${#harnesses[@]} -eq 0 ]; then
    echo "fuzz.sh: no harnesses found in $root/fuzz/CMakeLists.txt" >&2
    exit 2
  fi
fi

bash "$root/scripts/install-deps.sh" --fuzz

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
build="$root/build/fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" \
  -DTESSARO_FUZZ=ON -DTESSARO_BUILD_TESTS=OFF -DTESSARO_BUILD_BENCHMARKS=OFF >/dev/null
targets=()
for h in "${harnesses[@]}"; do targets+=("fuzz_$h"); done
cmake --build "$build" --parallel "${TESSARO_FUZZ_JOBS:-$(nproc)}" --target "${targets[@]}"

# Programs land in the tree's bin folder. A harness that is not there is an
# error of the set-up, not a finding: stop before any run.
bin="$build/bin"
missing=0
for h in "${harnesses[@]}"; do
  if [ ! -x "$bin/fuzz_$h" ]; then
    echo "fuzz.sh: the harness fuzz_$h was not built: $bin/fuzz_$h is missing or not executable" >&2
    missing=1
  fi
done
if [ $missing -ne 0 ]; then
  exit 2
fi

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
# One input at a time: OpenMP teams across a busy machine turned the thin
# .tst seed into a timeout (25 s with a team, 4.5 s without).
export OMP_NUM_THREADS=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=0
summary=()
for h in "${harnesses[@]}"; do
  work="$build/corpus/$h"
  findings="$build/findings/$h"
  mkdir -p "$work" "$findings"
  log="$build/fuzz_$h.log"
  echo "== fuzz_$h: $seconds s =="
  # -max_len: the seed corpus holds a few larger inputs (deep nesting); new
  # inputs stay small. -close_fd_mask: the readers' own output goes nowhere,
  # libFuzzer's reports still reach the log.
  set +e
  # -artifact_prefix: the harnesses work in a scratch folder of their own, so
  # findings are named by their full path.
  (cd "$findings" && "$bin/fuzz_$h" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
     -rss_limit_mb=2048 -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$findings/" \
     "$work" "$root/fuzz/corpus/$h") >"$log" 2>&1
  rc=$?
  set -e
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  if [ $rc -ne 0 ]; then
    failed=1
    summary+=("fuzz_$h: FINDING after $runs executions (see $log and $findings)")
    tail -n 40 "$log"
  else
    summary+=("fuzz_$h: $runs executions in $seconds s, no finding")
  fi
done
printf '%s\n' "${summary[@]}"
exit $failed
