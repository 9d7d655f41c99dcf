#include "tools/fftsolver/kernels/StopWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <type_traits>
#include <atomic>
#include <thread>
#include <vector>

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

namespace {

using tessaro::fft::StopWatch;
using namespace std::chrono_literals;

// Wall time, not the CPU time of the process: four busy threads would make
// a CPU clock read about 1 s for 0.2 s of sleep.
TEST(StopWatchTest, SleepReadsWallTimeWhileOtherThreadsSpin)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> spinners;
    for (int t = 0; t < 4; ++t)
        spinners.emplace_back([&] {
            volatile double x = 0.0;
            while (!stop.load(std::memory_order_relaxed))
                x = x + 1.0;
        });
    StopWatch watch;
    watch.start();
    std::this_thread::sleep_for(200ms);
    watch.stop();
    stop = true;
    for (auto& t : spinners)
        t.join();
    // A process CPU clock would read about 1 s with four spinners, a thread
    // CPU clock about 0; a loaded machine may oversleep, never undersleep.
    EXPECT_GE(watch.elapsed(), 0.195);
    EXPECT_LT(watch.elapsed(), 0.5);
    EXPECT_GE(watch.elapsedByTicks(), 0.195);
    EXPECT_LT(watch.elapsedByTicks(), 0.5);
}

TEST(StopWatchTest, ResetClearsTimeButKeepsTheOpenInterval)
{
    StopWatch outer;
    outer.start();
    StopWatch watch;
    EXPECT_EQ(watch.secondsPerTick(), 0.001);
    EXPECT_EQ(watch.secondsPerCountedTick(), 0.001);
    watch.start();
    std::this_thread::sleep_for(30ms);
    watch.stop();
    watch.start();
    watch.reset();
    EXPECT_TRUE(watch.isRunning());
    std::this_thread::sleep_for(40ms);
    watch.stop();
    outer.stop();
    // The first 30 ms are gone: at most the outer time less them, in ticks.
    EXPECT_GE(watch.elapsed(), 0.040 - 0.001);
    EXPECT_LE(watch.elapsed(), outer.elapsed() - 0.030 + 0.002);
    EXPECT_GE(watch.elapsedByTicks(), 0.039);
    watch.reset();
    EXPECT_EQ(watch.elapsed(), 0.0);
    EXPECT_EQ(watch.elapsedByTicks(), 0.0);
    EXPECT_GE(watch.now(), 0.0);
}

// The clock reading is handed out as a double, in ticks of the watch's scale.
TEST(StopWatchTest, ClockTicksIsADoubleTickCountOfNow)
{
    EXPECT_TRUE((std::is_same_v<decltype(StopWatch::clockTicks()), double>));
    StopWatch watch;
    const double before = StopWatch::clockTicks();
    std::this_thread::sleep_for(20ms);
    const double seconds = watch.now();
    EXPECT_GE(seconds / watch.secondsPerTick(), before + 19.0);
    const double ticks = StopWatch::clockTicks();
    EXPECT_EQ(ticks, std::floor(ticks));
}

}  // namespace
