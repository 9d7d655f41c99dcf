#include "tools/adaptivesolver/setup/RuntimeTimer.h"
#include "tools/adaptivesolver/setup/Reporting.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/LogMap.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

namespace tessaro::Ramix {
namespace {

TEST(RuntimeTimerTest, NamedTimerPrintsAndAddsItsSeconds)
{
    ::testing::internal::CaptureStdout();
    std::int64_t first = 0;
    {
        RuntimeTimer timer("Partitions", "Input");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        first = timer.stop();
    }
    RuntimeTimer second("Partitions", "Input");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::int64_t secondMs = second.stop();
    const std::string out = ::testing::internal::GetCapturedStdout();

    EXPECT_GE(first, 20);
    EXPECT_TRUE(std::regex_match(out, std::regex("start\\(Partitions\\)\nstop \\(Partitions\\) [0-9]+ msec used\n"
                                                 "start\\(Partitions\\)\nstop \\(Partitions\\) [0-9]+ msec used\n")))
        << out;
    const double expected = (first + secondMs) / 1000.0;
    EXPECT_NEAR(fromString<double>(logMapValue("Debug:Runtime:Input:Partitions", "")), expected, 1e-9);
    EXPECT_GE(fromString<double>(logMapValue("Runtime:Input", "")), expected - 1e-9);
}

TEST(RuntimeTimerTest, CategoryOtherEmptyCategoryAndEmptyName)
{
    ::testing::internal::CaptureStdout();
    {
        RuntimeTimer total("TotalOfTest", "Other");
    }
    {
        RuntimeTimer quiet("NoCategory");
        quiet.stop();
    }
    RuntimeTimer silent("", "Input");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(silent.stop(), 5);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_match(out, std::regex("start\\(TotalOfTest\\)\nstop \\(TotalOfTest\\) [0-9]+ msec used\n"
                                                 "start\\(NoCategory\\)\nstop \\(NoCategory\\) [0-9]+ msec used\n")))
        << out;
    EXPECT_TRUE(logMap().hasChild("Debug:Runtime:TotalOfTest"));
    EXPECT_FALSE(logMap().hasChild("Runtime:Other"));
    EXPECT_FALSE(logMap().hasChild("Debug:Runtime:NoCategory"));
    EXPECT_FALSE(logMap().hasChild("Debug:Runtime:Input:"));
}

// A fatal error that unwinds a running timer leaves its line last: the
// timer neither prints nor records; one stopped before the error has.
TEST(RuntimeTimerTest, TimerUnwoundByAnErrorStaysSilent)
{
    ::testing::internal::CaptureStdout();
    try {
        RuntimeTimer unwound("UnwoundOfTest", "Other");
        throw FatalError("fatal");
    } catch (const FatalError&) {
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "start(UnwoundOfTest)\n");
    EXPECT_FALSE(logMap().hasChild("Debug:Runtime:UnwoundOfTest"));
}

}  // namespace
}  // namespace tessaro::Ramix
