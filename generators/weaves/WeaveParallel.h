#pragma once

// Exception capture at the boundary of the weave build's OpenMP regions: an
// exception must not leave a worker, so the first one is kept and thrown
// again on the calling thread after the region.

#include <atomic>
#include <exception>

namespace tessaro::weavedetail {

class ParallelErrors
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

}  // namespace tessaro::weavedetail
