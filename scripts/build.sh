#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh [release|asan]
# TESSARO_BENCHMARKS=OFF leaves the benchmark programs out of the release tree
# (the test command does: benchmarks are not tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}

bash "$root/scripts/install-deps.sh"

# A fresh clone in another folder still hits the cache.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
# The test targets share a precompiled header: without these the cache
# refuses every unit that uses it.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# Qt's test library gives every test unit its absolute source and build
# folders (read only by QFINDTESTDATA, which no test uses): left out of the
# hash, or a clone in another folder misses for every widget test.
export CCACHE_IGNOREOPTIONS="-DQT_TESTCASE_SOURCEDIR=* -DQT_TESTCASE_BUILDDIR=*"
# Two build trees of objects: the default size of 5 GB would evict the first.
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-25G}

case "$kind" in
  release) args=(-DCMAKE_BUILD_TYPE=Release "-DTESSARO_BUILD_BENCHMARKS=${TESSARO_BENCHMARKS:-ON}") ;;
  asan)    args=(-DCMAKE_BUILD_TYPE=Debug -DTESSARO_SANITIZE=ON -DTESSARO_BUILD_BENCHMARKS=OFF
                 "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1") ;;
  *) echo "build.sh: unknown build kind '$kind' (release or asan)" >&2; exit 2 ;;
esac

build="$root/build/$kind"
cmake -S "$root" -B "$build" -G Ninja "${args[@]}" >/dev/null
if [ "$kind" = asan ]; then
  # The sanitizer pass runs the unit tests only: build just their closure.
  steps=$(ninja -C "$build" -t commands tessaro_unit_tests | wc -l)
  echo "build.sh: the sanitizer tree builds tessaro_unit_tests ($steps steps)"
  cmake --build "$build" --parallel "$(nproc)" --target tessaro_unit_tests
else
  cmake --build "$build" --parallel "$(nproc)"
fi
