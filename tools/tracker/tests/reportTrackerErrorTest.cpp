#include "tools/tracker/reportTrackerError.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/testsupport/TestDir.h"
#include "tools/tracker/Communicator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tessaro::tracker {
namespace {

// Of the MPI kind, for one given rank; its abort ends the process with the code.
class AbortingCommunicator final : public Communicator
{
public:
    explicit AbortingCommunicator(int rank) : m_rank(rank) {}
    bool exchangesMessages() const override { return true; }
    int rank() const override { return m_rank; }
    int size() const override { return 4; }
    void broadcast(void*, std::size_t, int) override {}
    void barrier() override {}
    std::int64_t maximum(std::int64_t value) override { return value; }
    Request startSend(const void*, std::size_t, int, int) override { return noRequest; }
    void wait(Request& request) override { request = noRequest; }
    void receive(void*, std::size_t, int, int) override {}
    bool probe(int, int&, std::size_t&) override { return false; }
    [[noreturn]] void abortRun(int code) override { std::_Exit(code); }

private:
    int m_rank;
};

class reportTrackerErrorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The child must write into this test's folder: forked, not re-run.
        GTEST_FLAG_SET(death_test_style, "fast");
        std::filesystem::remove("error.txt");
    }
};

TEST_F(reportTrackerErrorTest, RankZeroStartsTheFileAndOthersAppendThenTheRunEndsWith13)
{
    testing::writeFile("error.txt", "old run\n");
    AbortingCommunicator first(0);
    EXPECT_EXIT(reportTrackerError(first, "Stop file found. Tracker cancelled."), ::testing::ExitedWithCode(13),
                "Proc 0: Stop file found");
    EXPECT_EQ(testing::readFile("error.txt"), "Proc 0: Stop file found. Tracker cancelled.\n");

    AbortingCommunicator third(2);
    EXPECT_EXIT(
        {
            setLogRank(2);
            reportTrackerError(third, "Could not allocate enough memory.");
        },
        ::testing::ExitedWithCode(13), "");
    EXPECT_EQ(testing::readFile("error.txt"),
              "Proc 0: Stop file found. Tracker cancelled.\nProc 2: Could not allocate enough memory.\n");
}

TEST_F(reportTrackerErrorTest, SingleProcessWritesTheMessageAloneAndExitsWith1)
{
    SerialCommunicator comm;
    const std::string longText(3000, 'x');
    EXPECT_EXIT(reportTrackerError(comm, longText), ::testing::ExitedWithCode(1), "xxx");
    std::string expected(1023, 'x');
    expected += '\n';
    EXPECT_EQ(testing::readFile("error.txt"), expected);
}

}  // namespace
}  // namespace tessaro::tracker
