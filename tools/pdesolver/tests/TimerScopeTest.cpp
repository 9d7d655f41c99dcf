/*
 * Checks that timed scopes book under their name across threads, and that the lookup by name and
 * the printed table report those bookings. A scope books when it is destroyed, so each test closes
 * its scopes before reading.
 */
#include "tools/pdesolver/TimerScope.h"

#include "tools/pdesolver/tests/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace tessaro::pdesolver {
namespace {

TEST(TimerScopeTest, BooksTimeAndCallsPerNameFromAnyThread)
{
    {
        TimerScope scope("TimerScopeTest::sleep");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([] { TimerScope scope("TimerScopeTest::sleep"); });
    // Both threads must have destroyed their scopes before the total is read, or the count of 3
    // (one sleeping scope plus two here) would not be certain.
    for (std::thread& t : threads)
        t.join();
    const double seconds = timerSecondsOf("TimerScopeTest::sleep");
    EXPECT_GE(seconds, 0.02);
    EXPECT_LT(seconds, 5.0);

    {
        TimerScope a("TimerScopeTest::b", std::string("detail"));
    }
    testing::LogCapture log;
    printTimingTable();
    const std::string table = log.take();
    // Byte-wise order: "TimerScopeTest::b" before "TimerScopeTest::sleep".
    // The label stands left-aligned in 60 characters.
    const std::size_t b = table.find(">>> " + std::string("TimerScopeTest::b [detail]").append(34, ' ') + " -- ");
    const std::size_t sleep = table.find(">>> TimerScopeTest::sleep ");
    ASSERT_NE(b, std::string::npos);
    ASSERT_NE(sleep, std::string::npos);
    EXPECT_LT(b, sleep);
    EXPECT_NE(table.find("s (       3 calls)\n", sleep), std::string::npos);
    EXPECT_NE(table.find("s (       1 calls)\n", b), std::string::npos);
}

TEST(TimerScopeTest, UnknownNameGivesZeroWithNotice)
{
    // The capture has to exist before the lookup, which logs its notice during the call.
    testing::LogCapture log;
    EXPECT_EQ(timerSecondsOf("never ran"), 0.0);
    EXPECT_EQ(log.take(), "[DEBUG] !!!! CPU time for never ran is not found!\n ");
}

} // namespace
} // namespace tessaro::pdesolver
