#pragma once

// Helpers shared by the parallel loops of the grid operations: the slice
// counter behind the progress value, and exception capture at the OpenMP
// region boundary. Internal to this folder.

#include "core/TSUtilityLib/ProgressData.h"

#include <omp.h>

#include <atomic>
#include <cstdint>
#include <exception>

namespace tessaro::gridops {

// Slices started so far. Every thread counts; only thread 0, the calling
// thread, touches the progress object, which takes no lock.
class SliceCounter
{
public:
    void started(std::int64_t slices = 1)
    {
        if (omp_get_thread_num() == 0)
            ProgressData::instance().setValue(m_started.load(std::memory_order_relaxed));
        m_started.fetch_add(slices, std::memory_order_relaxed);
    }

private:
    std::atomic<std::int64_t> m_started{0};
};

// Keeps the first exception thrown inside a parallel region so that it can
// be rethrown on the calling thread after the region.
class RegionErrors
{
public:
    template <class F>
    void run(F&& f) noexcept
    {
        if (m_failed.load(std::memory_order_relaxed))
            return;
        try {
            f();
        } catch (...) {
            if (!m_failed.exchange(true))
                m_error = std::current_exception();
        }
    }
    void rethrow() const
    {
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    std::atomic<bool> m_failed{false};
    std::exception_ptr m_error;
};

}  // namespace tessaro::gridops
