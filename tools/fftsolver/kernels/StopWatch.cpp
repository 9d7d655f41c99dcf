#include "tools/fftsolver/kernels/StopWatch.h"

#include <chrono>

namespace tessaro::fft {

std::int64_t StopWatch::now()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void StopWatch::start()
{
    m_startTick = now();
    m_running = true;
}

void StopWatch::stop()
{
    if (!m_running)
        return;
    m_accumulated += static_cast<double>(now() - m_startTick) * m_tickScale;
    m_running = false;
}

double StopWatch::elapsed() const
{
    if (!m_running)
        return m_accumulated;
    return m_accumulated + static_cast<double>(now() - m_startTick) * m_tickScale;
}

}  // namespace tessaro::fft
