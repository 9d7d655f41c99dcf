/*
 * Keeps the first exception thrown on any thread of a parallel region and raises it again on the
 * calling thread after the region.
 */
#include "tools/fftsolver/kernels/ParallelLoops.h"

#include "tools/fftsolver/input/FatalInputError.h"

#include <new>

namespace tessaro::fft {

void RegionFailure::capture(std::string message, int exitCode) noexcept
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_failed)
        return;
    m_failed = true;
    m_message = std::move(message);
    m_exitCode = exitCode;
}

void RegionFailure::captureCurrentException() noexcept
{
    try {
        // Needs an exception in flight: without one, this rethrow calls std::terminate.
        throw;
    } catch (const KernelFailure& e) {
        capture(e.what(), e.exitCode());
    } catch (const std::bad_alloc&) {
        // Stores no text, so recording an exhausted heap allocates nothing.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_failed) {
            m_failed = true;
            m_outOfMemory = true;
        }
    } catch (const std::exception& e) {
        capture(e.what());
    } catch (...) {
        capture("unknown failure in a parallel kernel");
    }
}

void RegionFailure::report() const
{
    // Read without the lock, so the region's threads must have joined.
    if (m_outOfMemory)
        throw std::bad_alloc();
    if (m_failed)
        fatalInputError(m_message, m_exitCode);
}

}  // namespace tessaro::fft
