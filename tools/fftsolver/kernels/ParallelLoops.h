#pragma once

// The common frame of every parallel kernel of the solver: a region that runs
// the kernel once per thread on a static contiguous block of an index range,
// failures captured inside the region and reported after it, and sums whose
// partial results are kept per index of the partitioned loop and added in
// index order, so that any thread count gives the same bits.
//
// Kernels are plain function objects over image views; nothing here knows a
// field or a law. A kernel that cannot go on throws (failKernel, or any
// std::exception of a law or of an allocation); the throw never leaves the
// region: the first failure is kept, the other threads finish their blocks,
// and the starting operation's runKernel reports it through the solver's
// fatal error (exit code 1).

#include "tools/fftsolver/kernels/FrequencySymbols.h"

#include <omp.h>

#include <cstdint>
#include <exception>
#include <mutex>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::fft {

// Half-open index range of one thread.
struct Block
{
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    bool empty() const { return begin >= end; }
};

// Thread t's share of [begin, end) cut into `threads` contiguous blocks whose
// sizes differ by at most one, the larger blocks going to the first threads.
inline Block staticBlock(std::uint64_t begin, std::uint64_t end, int thread, int threads)
{
    if (end <= begin || threads < 1)
        return {end, end};
    const std::uint64_t count = end - begin;
    const auto n = static_cast<std::uint64_t>(threads);
    const auto t = static_cast<std::uint64_t>(thread);
    const std::uint64_t base = count / n;
    const std::uint64_t larger = count % n;
    const std::uint64_t first = begin + t * base + (t < larger ? t : larger);
    return {first, first + base + (t < larger ? 1 : 0)};
}

// Raised by a kernel body with the design's text; caught inside the region.
class KernelFailure : public std::exception
{
public:
    explicit KernelFailure(std::string message, int exitCode = 1)
        : m_message(std::move(message))
        , m_exitCode(exitCode)
    {
    }
    const char* what() const noexcept override { return m_message.c_str(); }
    int exitCode() const { return m_exitCode; }

private:
    std::string m_message;
    int m_exitCode;
};

[[noreturn]] inline void failKernel(std::string message, int exitCode = 1)
{
    throw KernelFailure(std::move(message), exitCode);
}

// The first failure of a region; later ones are dropped.
class RegionFailure
{
public:
    void capture(std::string message, int exitCode = 1) noexcept;
    // Inside a catch block: keeps what() of the current exception; an
    // exhausted heap is kept as such.
    void captureCurrentException() noexcept;
    bool failed() const { return m_failed; }
    const std::string& message() const { return m_message; }
    int exitCode() const { return m_exitCode; }
    // After the region: the captured text through the solver's fatal error,
    // or std::bad_alloc again, which the program's entry answers with its
    // memory message. Does nothing when nothing failed.
    void report() const;

private:
    std::mutex m_mutex;
    bool m_failed = false;
    bool m_outOfMemory = false;
    std::string m_message;
    int m_exitCode = 1;
};

// Runs kernel(Block) once on every thread of a parallel region over its
// static block of [begin, end), then reports a failure of any thread. An
// empty range starts no region. Called outside parallel regions only.
template <typename Kernel>
void runKernel(std::uint64_t begin, std::uint64_t end, Kernel&& kernel)
{
    if (end <= begin)
        return;
    RegionFailure failure;
#pragma omp parallel
    {
        const Block block = staticBlock(begin, end, omp_get_thread_num(), omp_get_num_threads());
        try {
            kernel(block);
        } catch (...) {
            failure.captureCurrentException();
        }
    }
    failure.report();
}

// Runs body(index) for every index of [begin, end), the indices handed out
// one at a time to whichever thread is free. For compute-bound loops whose
// results are kept per index (IndexPartials): the bits do not depend on
// which thread took an index, and a thread that the system holds back (a
// shared machine) does not hold up a whole static block. A failure is
// reported as in runKernel.
template <typename Body>
void runKernelDynamic(std::uint64_t begin, std::uint64_t end, Body&& body)
{
    if (end <= begin)
        return;
    RegionFailure failure;
    const auto count = static_cast<std::int64_t>(end - begin);
#pragma omp parallel for schedule(dynamic, 1)
    for (std::int64_t n = 0; n < count; ++n) {
        try {
            body(begin + static_cast<std::uint64_t>(n));
        } catch (...) {
            failure.captureCurrentException();
        }
    }
    failure.report();
}

// Partial results per index of a partitioned loop: each index is written by
// exactly one thread, and sum() adds them in index order after the region.
// T is a double, a std::array or a fixed-size Eigen type (anything with +=
// and a zero to start from).
template <typename T>
class IndexPartials
{
public:
    IndexPartials(std::uint64_t begin, std::uint64_t end, const T& zero)
        : m_begin(begin)
        , m_zero(zero)
        , m_values(end > begin ? end - begin : 0, zero)
    {
    }
    T& operator[](std::uint64_t index) { return m_values[index - m_begin]; }
    T sum() const
    {
        T total = m_zero;
        for (const T& v : m_values)
            total += v;
        return total;
    }

private:
    std::uint64_t m_begin;
    T m_zero;
    std::vector<T> m_values;
};

// Σ over index of term(index), one partial per index added in index order.
template <typename Term>
double indexOrderedSum(std::uint64_t begin, std::uint64_t end, Term&& term)
{
    IndexPartials<double> partials(begin, end, 0.0);
    runKernel(begin, end, [&](const Block& block) {
        for (std::uint64_t i = block.begin; i < block.end; ++i)
            partials[i] = term(i);
    });
    return partials.sum();
}

}  // namespace tessaro::fft
