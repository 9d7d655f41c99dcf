#pragma once

#include <cstdint>

namespace tessaro::pdesolver {

// Loops of the explicit-jump kernels split only above this many elements;
// below it the thread team costs more than the work.
constexpr std::int64_t kernelParallelThreshold = 4096;

// The fixed chunk count of chunkedSum above the threshold.
constexpr std::int64_t sumChunks = 64;

// Sum of term(0) … term(count - 1) over a fixed chunking: the same partial
// sums, added in the same order, on any number of threads.
template <typename Term>
double chunkedSum(std::int64_t count, const Term& term)
{
    double partial[sumChunks] = {};
    const std::int64_t chunks = count > kernelParallelThreshold ? sumChunks : 1;
#pragma omp parallel for schedule(dynamic) if (chunks > 1)
    for (std::int64_t chunk = 0; chunk < chunks; ++chunk) {
        const std::int64_t first = count * chunk / chunks;
        const std::int64_t end = count * (chunk + 1) / chunks;
        double s = 0.0;
        for (std::int64_t i = first; i < end; ++i)
            s += term(i);
        partial[chunk] = s;
    }
    double total = 0.0;
    for (std::int64_t chunk = 0; chunk < chunks; ++chunk)
        total += partial[chunk];
    return total;
}

} // namespace tessaro::pdesolver
