#pragma once

#include <cstdint>

namespace tessaro::fft {

// One phase timer of the runtime report. It accumulates wall-clock seconds
// over any number of start/stop pairs, in ticks of 1 ms; elapsed() includes
// the current interval while the watch runs. The clock is steady_clock:
// the C clock() of Linux counts CPU time of all threads, not wall time.
class StopWatch
{
public:
    StopWatch() = default;

    void start();
    // Adds the seconds since start(); does nothing when not running.
    void stop();
    double elapsed() const;
    bool isRunning() const { return m_running; }

private:
    static std::int64_t now();

    double m_tickScale = 0.001;  // seconds per tick
    double m_accumulated = 0.0;  // seconds
    std::int64_t m_startTick = 0;
    bool m_running = false;
};

}  // namespace tessaro::fft
