#include "tools/fftsolver/kernels/StopWatch.h"

#include <chrono>

namespace tessaro::fft {

namespace {
// The clock's origin: the first reading, taken during static initialisation.
const std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();
}  // namespace

std::int64_t StopWatch::tickCount()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now() - processStart).count();
}

StopWatch::StopWatch()
    : m_startSeconds(now())
{
}

void StopWatch::start()
{
    m_startSeconds = now();
    m_running = true;
    m_startTicks = tickCount();
}

void StopWatch::stop()
{
    if (!m_running)
        return;
    m_accumulatedSeconds += now() - m_startSeconds;
    m_running = false;
    m_accumulatedTicks += tickCount() - m_startTicks;
}

void StopWatch::reset()
{
    m_accumulatedSeconds = 0.0;
    m_accumulatedTicks = 0;
}

double StopWatch::elapsed() const
{
    if (!m_running)
        return m_accumulatedSeconds;
    // Grouped as stop() adds it, so stopping never makes the value smaller.
    return m_accumulatedSeconds + (now() - m_startSeconds);
}

double StopWatch::elapsedByTicks() const
{
    std::int64_t ticks = m_accumulatedTicks;
    if (m_running)
        ticks += tickCount() - m_startTicks;
    return static_cast<double>(ticks) * m_secondsPerCountedTick;
}

}  // namespace tessaro::fft
