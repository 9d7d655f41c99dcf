#pragma once

// Passes that stream whole fields slice by slice: each thread takes the
// slices of its own contiguous block in order (its streams run on through
// its share, and a later pass over the same blocks finds in cache what this
// one left there), then helps with what is left of the others' blocks, so a
// thread the shared machine holds back does not hold up the pass. Which
// thread ran a slice changes no bit: results are kept per slice.

#include "tools/fftsolver/kernels/ParallelLoops.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

namespace tessaro::fft {

// body(i) once for every i of [begin, end), each block from its first
// slice or, with fromEnd, from its last; a failure reported as runKernel
// reports it. Called outside parallel regions only.
template <typename Body>
void runSliceBlocks(std::uint64_t begin, std::uint64_t end, bool fromEnd, Body&& body)
{
    if (end <= begin)
        return;
    const int team = std::max(omp_get_max_threads(), 1);
    struct alignas(64) Cursor
    {
        std::atomic<std::uint64_t> taken{0};
        std::uint64_t first = 0;
        std::uint64_t count = 0;
    };
    const std::unique_ptr<Cursor[]> cursors(new Cursor[static_cast<std::size_t>(team)]);
    for (int t = 0; t < team; ++t) {
        const Block b = staticBlock(begin, end, t, team);
        cursors[static_cast<std::size_t>(t)].first = b.begin;
        cursors[static_cast<std::size_t>(t)].count = b.end - b.begin;
    }
    RegionFailure failure;
#pragma omp parallel num_threads(team)
    {
        const int own = omp_get_thread_num();
        // Its own block first, then the others' in turn (every block is
        // visited, whatever the size of the team the region got).
        for (int k = 0; k < team; ++k) {
            Cursor& c = cursors[static_cast<std::size_t>((own + k) % team)];
            for (;;) {
                const std::uint64_t n = c.taken.fetch_add(1, std::memory_order_relaxed);
                if (n >= c.count)
                    break;
                try {
                    body(fromEnd ? c.first + c.count - 1 - n : c.first + n);
                } catch (...) {
                    failure.captureCurrentException();
                }
            }
        }
    }
    failure.report();
}

}  // namespace tessaro::fft
