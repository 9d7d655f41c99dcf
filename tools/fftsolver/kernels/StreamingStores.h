#pragma once

// Rows written with non-temporal stores: a field that a pass writes and only
// a later pass reads costs no read of each line before its write (the
// write-allocate) and does not evict what the pass itself reuses. Only the
// whole 64-byte lines of the destination are streamed; the partial lines at
// either end, which a neighbouring row (perhaps another thread's) may share,
// take plain stores. A thread that streamed calls streamFence() before the
// values are read elsewhere (before its region's closing barrier).

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace tessaro::fft {

inline void streamRow(double* to, const double* from, std::uint64_t n)
{
    const auto address = reinterpret_cast<std::uintptr_t>(to);
    // Ahead of the first whole line.
    const std::uint64_t head = ((64 - (address & 63)) & 63) / 8;
    if ((address & 15) != 0 || head + 8 > n) {
        std::memcpy(to, from, n * sizeof(double));
        return;
    }
    std::memcpy(to, from, head * sizeof(double));
    std::uint64_t e = head;
    for (; e + 8 <= n; e += 8) {
        _mm_stream_pd(to + e, _mm_loadu_pd(from + e));
        _mm_stream_pd(to + e + 2, _mm_loadu_pd(from + e + 2));
        _mm_stream_pd(to + e + 4, _mm_loadu_pd(from + e + 4));
        _mm_stream_pd(to + e + 6, _mm_loadu_pd(from + e + 6));
    }
    std::memcpy(to + e, from + e, (n - e) * sizeof(double));
}

// Orders the streamed stores before whatever the thread does next.
inline void streamFence()
{
    _mm_sfence();
}

}  // namespace tessaro::fft
