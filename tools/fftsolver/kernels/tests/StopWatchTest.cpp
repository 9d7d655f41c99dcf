#include "tools/fftsolver/kernels/StopWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using tessaro::fft::StopWatch;
using namespace std::chrono_literals;

// Lower bounds are the slept time less one tick per interval; upper bounds
// are loose because ctest runs many tests side by side.
constexpr double tick = 0.001;
constexpr double slack = 0.25;

TEST(StopWatchTest, NewWatchIsZeroAndStopped)
{
    StopWatch watch;
    EXPECT_FALSE(watch.isRunning());
    EXPECT_EQ(watch.elapsed(), 0.0);
    watch.stop();  // not running: nothing happens
    EXPECT_EQ(watch.elapsed(), 0.0);
}

// A sleeping thread uses no CPU time: a CPU clock would report about 0.
TEST(StopWatchTest, MeasuresWallTimeOfSleep)
{
    StopWatch watch;
    watch.start();
    std::this_thread::sleep_for(100ms);
    watch.stop();
    EXPECT_FALSE(watch.isRunning());
    EXPECT_GE(watch.elapsed(), 0.100 - tick);
    EXPECT_LE(watch.elapsed(), 0.100 + slack);
    // Stopped: the value stays.
    const double stopped = watch.elapsed();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(watch.elapsed(), stopped);
}

TEST(StopWatchTest, AccumulatesIntervalsAndSkipsPauses)
{
    StopWatch watch;
    watch.start();
    std::this_thread::sleep_for(60ms);
    watch.stop();
    std::this_thread::sleep_for(200ms);  // paused: not counted
    watch.start();
    std::this_thread::sleep_for(60ms);
    watch.stop();
    watch.stop();  // a second stop adds nothing
    EXPECT_GE(watch.elapsed(), 0.120 - 2 * tick);
    EXPECT_LE(watch.elapsed(), 0.120 + slack);
    EXPECT_LT(watch.elapsed(), 0.320 - 2 * tick);
}

TEST(StopWatchTest, ElapsedIncludesRunningInterval)
{
    StopWatch watch;
    watch.start();
    std::this_thread::sleep_for(50ms);
    watch.stop();
    const double first = watch.elapsed();
    watch.start();
    std::this_thread::sleep_for(80ms);
    EXPECT_TRUE(watch.isRunning());
    const double running = watch.elapsed();
    EXPECT_GE(running - first, 0.080 - tick);
    EXPECT_LE(running - first, 0.080 + slack);
    watch.stop();
    EXPECT_GE(watch.elapsed(), running);
}

}  // namespace
