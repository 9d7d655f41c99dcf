#pragma once

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

namespace tessaro::pdesolver {

// Runs body(j, k, thread) over the x rows of an ny x nz grid of rows so that
// a Gauss-Seidel sweep gives bit for bit the iterates of the lexicographic
// order (k outer, j inner, both descending when `reversed`).
//
// Why it keeps the iterates: a row reads and writes its own cells and only
// reads the four neighbour rows (j +- 1, k) and (j, k +- 1), wrapped
// periodically or clamped to itself. The planes k are dealt out to the
// threads in turn and each thread runs the rows of its plane in order, so
// (j - 1, k) is done before row j and (j + 1, k) after it, as in the
// lexicographic order.
// Row j of a plane starts only once the previous plane has finished its row j;
// by induction the next plane has then not yet reached row j, and across the
// periodic wrap the last plane lags the first one, so row (j, 0) still sees
// the old row (j, nz - 1) and row (j, nz - 1) the new row (j, 0). Wrapped
// rows along j lie in the same plane and run in order.
//
// `progress` is scratch of at least progressSlots(nz) entries.
//
// An exception of body (a fatal error) cannot leave the parallel region: the
// first one is kept, the remaining rows are only counted off so that no
// thread waits for ever, and it is rethrown after the region.
inline std::uint64_t progressSlots(std::uint64_t nz)
{
    return nz * 8; // one counter per cache line
}

template <typename Body>
void sweepRowsInOrder(std::uint64_t ny, std::uint64_t nz, bool reversed, unsigned threads, std::int64_t* progress,
                      const Body& body)
{
    const auto iny = static_cast<std::int64_t>(ny);
    const auto inz = static_cast<std::int64_t>(nz);
    const int team = static_cast<int>(std::max(1U, threads));
    for (std::int64_t s = 0; s < inz; ++s)
        progress[8 * s] = 0;
    std::exception_ptr error;
    std::atomic<bool> failed{false};
#pragma omp parallel num_threads(team) if (team > 1 && inz > 1)
    {
        const int thread = omp_get_thread_num();
        const int size = omp_get_num_threads();
        for (std::int64_t s = thread; s < inz; s += size) {
            const std::int64_t k = reversed ? inz - 1 - s : s;
            std::atomic_ref<std::int64_t> done(progress[8 * s]);
            for (std::int64_t t = 0; t < iny; ++t) {
                if (s > 0) {
                    std::atomic_ref<std::int64_t> previous(progress[8 * (s - 1)]);
                    for (int spins = 0; previous.load(std::memory_order_acquire) <= t; ++spins) {
                        // A waiting thread gives its core away on a busy machine.
                        if (spins >= 256)
                            std::this_thread::yield();
                    }
                }
                const std::int64_t j = reversed ? iny - 1 - t : t;
                if (!failed.load(std::memory_order_relaxed)) {
                    try {
                        body(static_cast<std::uint64_t>(j), static_cast<std::uint64_t>(k), thread);
                    } catch (...) {
#pragma omp critical(tessaroRowSweepError)
                        {
                            if (!error)
                                error = std::current_exception();
                        }
                        failed.store(true, std::memory_order_relaxed);
                    }
                }
                done.store(t + 1, std::memory_order_release);
            }
        }
    }
    if (error)
        std::rethrow_exception(error);
}

// Runs report, which may throw a fatal error, one thread at a time; the
// exception is rethrown outside the critical section, which it must not leave.
template <typename Report>
void reportFromSweep(const Report& report)
{
    std::exception_ptr raised;
#pragma omp critical(tessaroSimpleFatal)
    {
        try {
            report();
        } catch (...) {
            raised = std::current_exception();
        }
    }
    if (raised)
        std::rethrow_exception(raised);
}

// Sum of the per-row partial sums in row index order: the same value for any
// thread count.
inline double sumOfRows(const std::vector<double>& rowSums)
{
    double total = 0.0;
    for (double s : rowSums)
        total += s;
    return total;
}

} // namespace tessaro::pdesolver
