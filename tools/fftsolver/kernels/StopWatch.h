#pragma once

#include <cstdint>

namespace tessaro::fft {

// One phase timer of the solver. It accumulates wall-clock seconds over any
// number of start/stop pairs, read from a clock of 1000 ticks per second
// that counts from the start of the process; elapsed() includes the current
// interval while the watch runs. The clock is steady_clock: the C clock()
// of Linux counts CPU time of all threads, not wall time. Ticks are 64-bit,
// so a run longer than 24 days does not wrap.
class StopWatch
{
public:
    StopWatch();

    // A start while running discards the open interval.
    void start();
    // Adds the seconds since start(); does nothing when not running.
    void stop();
    // Clears the accumulated time; the running state and start readings stay.
    void reset();
    double elapsed() const;
    // The same from the integer tick counts.
    double elapsedByTicks() const;
    bool isRunning() const { return m_running; }

    double secondsPerTick() const { return m_secondsPerTick; }
    double secondsPerCountedTick() const { return m_secondsPerCountedTick; }
    // The clock in seconds.
    double now() const { return static_cast<double>(tickCount()) * m_secondsPerTick; }
    // The clock reading in ticks, as a double.
    static double clockTicks() { return static_cast<double>(tickCount()); }

private:
    static std::int64_t tickCount();

    double m_secondsPerTick = 0.001;
    double m_accumulatedSeconds = 0.0;
    double m_startSeconds = 0.0;
    bool m_running = false;
    std::int64_t m_accumulatedTicks = 0;
    std::int64_t m_startTicks = 0;
    double m_secondsPerCountedTick = 0.001;
};

}  // namespace tessaro::fft
