#!/usr/bin/env bash
# Measures CI as CI runs it: the README's test command (.ci/run, CI=true) in a
# fresh clone of HEAD with an empty compiler cache, pinned to a number of
# cores; then, with --warm, once more in a second fresh clone in another
# folder with the cache the first run filled. Prints each run's phase times,
# ctest's totals, the machine's load and the slowest build steps, and keeps
# each test phase's timings in the form of scripts/test-costs.
#   scripts/ci-time.sh [--cores N] [--warm] [--slowest K]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cores=8
warm=false
slowest=15
while [ $# -gt 0 ]; do
  case "$1" in
    --cores) cores=${2:?--cores takes a number}; shift 2 ;;
    --warm) warm=true; shift ;;
    --slowest) slowest=${2:?--slowest takes a number}; shift 2 ;;
    *) echo "usage: scripts/ci-time.sh [--cores N] [--warm] [--slowest K]" >&2; exit 2 ;;
  esac
done
available=$(nproc --all)
if [ "$cores" -lt 1 ] || [ "$cores" -gt "$available" ]; then
  echo "ci-time: --cores $cores: this machine has $available cores" >&2
  exit 2
fi

bash "$root/scripts/install-deps.sh"
work=$(mktemp -d /tmp/tessaro-ci-time.XXXXXX)
export CCACHE_DIR="$work/ccache"
mkdir -p "$CCACHE_DIR"
ccache --max-size=25G >/dev/null
commit=$(git -C "$root" rev-parse --short HEAD)

# The tests of one phase of ci.log that took a second or more, slowest first,
# as "name seconds": the form of scripts/test-costs/<tree>.txt.
test_costs() {
  awk -v from="$2" -v to="$3" '$0 == from { on = 1; next } $0 == to { on = 0 }
       on && /Test +#[0-9]+:/ { for (i = 1; i <= NF; i++) if ($i == "sec" && $(i - 1) >= 1.0) print $4, $(i - 1) }' "$1" |
    sort -k2,2 -rn
}

# Wall-clock seconds of one step of a .ninja_log (format v5: start, end, mtime,
# output, hash; times in ms), slowest first, one line per output.
slowest_steps() {
  awk -F'\t' 'NR > 1 { t = ($2 - $1) / 1000.0; if (t > best[$4]) best[$4] = t }
              END { for (o in best) printf "%8.1f s  %s\n", best[o], o }' "$1" |
    sort -rn | head -n "$slowest"
}

run() {
  local label=$1
  local clone="$work/$label/tessaro"
  local logs="$work/$label/logs"
  git clone --quiet --no-local "$root" "$clone"
  git -C "$clone" checkout --quiet "$commit"
  mkdir -p "$logs"
  ccache --zero-stats >/dev/null
  # One record per compilation: says which sources missed the cache.
  export CCACHE_STATSLOG="$logs/ccache-stats.log"
  local load_before
  load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  local start=$SECONDS
  local rc=0
  (cd "$clone" && CI=true TESSARO_BUILD_LOGS="$logs" taskset -c "0-$((cores - 1))" bash .ci/run) \
    > "$logs/ci.log" 2>&1 || rc=$?
  local wall=$((SECONDS - start))
  echo "== $label run of $commit on $cores cores: exit $rc, $wall s ($((wall / 60)) min $((wall % 60)) s)"
  echo "load average before: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg)"
  [ -f "$logs/phases.txt" ] && sed 's/^/phase: /' "$logs/phases.txt"
  grep -E "tests passed|tests failed" "$logs/ci.log" | sed 's/^/ctest: /' || true
  ccache --show-stats 2>/dev/null | grep -Ei "hits|misses" | sed 's/^/ccache: /' || true
  if [ -f "$CCACHE_STATSLOG" ]; then
    awk '/^# / { file = substr($0, 3) } $0 == "cache_miss" { print file }' "$CCACHE_STATSLOG" > "$logs/ccache-misses.txt"
    echo "ccache misses by folder (first $slowest; all in $logs/ccache-misses.txt):"
    sed -E 's#/[^/]+$##' "$logs/ccache-misses.txt" | sort | uniq -c | sort -rn | head -n "$slowest"
  fi
  for tree in release asan; do
    if [ -f "$logs/$tree.ninja_log" ]; then
      echo "$tree: $(($(wc -l < "$logs/$tree.ninja_log") - 1)) build steps; slowest:"
      slowest_steps "$logs/$tree.ninja_log"
    fi
  done
  test_costs "$logs/ci.log" "== release tests ==" "== sanitizer build ==" > "$logs/test-costs-release.txt"
  test_costs "$logs/ci.log" "== sanitizer tests ==" "" > "$logs/test-costs-asan.txt"
  echo "test timings (for scripts/test-costs/): $logs/test-costs-release.txt, $logs/test-costs-asan.txt"
  echo "log: $logs/ci.log"
  return $rc
}

status=0
run cold || status=$?
if [ "$warm" = true ]; then
  run warm || status=$?
fi
# The clones are large; the logs stay for reading.
rm -rf "$work"/*/tessaro "$CCACHE_DIR"
exit $status
