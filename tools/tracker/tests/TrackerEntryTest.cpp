/*
 * Runs the tracker's entry function in this process with a callback in place of the real tracking,
 * and checks its exit code, its log and its error report. The fixture removes the files of earlier
 * tests from the working directory and resets the global log, timer and error settings afterwards.
 * Calls that end the process run inside EXPECT_EXIT, in a forked child; the parent then reads the
 * files the child left behind.
 */
#include "tools/tracker/TrackerEntry.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/RunFilePaths.h"
#include "core/TSUtilityLib/TimerScope.h"
#include "core/testsupport/TestDir.h"
#include "tools/tracker/Communicator.h"
#include "tools/tracker/Error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace tessaro::tracker {
namespace {

class TrackerEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fast style forks at the statement itself. The threadsafe style would start the
        // program again and repeat the test up to that point in the child, including its file
        // operations.
        GTEST_FLAG_SET(death_test_style, "fast");
        std::filesystem::remove("Tracker.log");
        std::filesystem::remove("error.txt");
        clearTimerTable();
    }
    void TearDown() override
    {
        clearKeptRunFiles();
        setLogFile(nullptr);
        // This and the other settings reset here belong to the process and not to the fixture, so
        // they would carry over into the next test.
        setExitOnError(true);
        clearTimerTable();
    }

    // The arguments are taken by value because argv needs writable strings that live until the
    // call returns. As for main, a null pointer ends argv but is not counted in the size.
    int enter(std::vector<std::string> arguments, const TrackerRun& run)
    {
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const int code = runTrackerEntry(static_cast<int>(arguments.size()), argv.data(), m_comm, run);
        setLogFile(nullptr);  // flushes and closes "Tracker.log"
        return code;
    }

    SerialCommunicator m_comm;
};

TEST_F(TrackerEntryTest, AWrongArgumentCountPrintsTheUsageAndReturns2)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"Tracker"}, std::vector<std::string>{"Tracker", "tracker.pde", "extra"}}) {
        bool ran = false;
        EXPECT_EQ(enter(arguments, [&ran](Communicator&, int, int, const std::string&) { ran = true; }), 2);
        EXPECT_FALSE(ran);
        EXPECT_NE(testing::readFile("Tracker.log").find("Tracker: wrong number of arguments.\n  syntax: Tracker <input file>\n"),
                  std::string::npos);
        EXPECT_FALSE(std::filesystem::exists("error.txt"));
    }
}

TEST_F(TrackerEntryTest, ACompletedRunRemovesAnOldStopFileAndEndsWithTheReports)
{
    // A stop file left from an earlier run would cancel the new one, so it has to be gone before
    // the callback starts.
    testing::writeFile("stop", "");
    int seenRank = -1;
    int seenCount = -1;
    std::string seenDeck;
    bool stopFileSeen = true;
    const int code = enter({"Tracker", "run/tracker.pde"}, [&](Communicator&, int rank, int count, const std::string& deck) {
        seenRank = rank;
        seenCount = count;
        seenDeck = deck;
        stopFileSeen = std::filesystem::exists("stop");
        // One timer has a key and one has none: both must show up in the list of steps, but only
        // the keyed one gets a Runtime entry in the LogMap block.
        TimerScope input("Reading the tracker deck", "Input");
        TimerScope unkeyed("Preparing the run");
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(seenRank, 0);
    EXPECT_EQ(seenCount, 1);
    EXPECT_EQ(seenDeck, "run/tracker.pde");
    EXPECT_FALSE(stopFileSeen);

    const std::string log = testing::readFile("Tracker.log");
    const auto timeNeeded = log.find("Time needed:  ");
    const auto step = log.find(">>> Reading the tracker deck [Input]");
    const auto unkeyed = log.find(">>> Preparing the run ");
    const auto open = log.find("<LogMap>\n");
    const auto entry = log.find("  Runtime:Input ");
    const auto close = log.find("</LogMap>\n");
    ASSERT_NE(timeNeeded, std::string::npos);
    ASSERT_NE(step, std::string::npos);
    ASSERT_NE(unkeyed, std::string::npos);
    ASSERT_NE(open, std::string::npos);
    ASSERT_NE(entry, std::string::npos);
    ASSERT_NE(close, std::string::npos);
    EXPECT_LT(timeNeeded, step);
    EXPECT_LT(step, open);
    EXPECT_LT(open, entry);
    EXPECT_LT(entry, close);
    const std::string block = log.substr(open, close - open);
    EXPECT_EQ(block.find("Preparing the run"), std::string::npos);
    // The serial communicator must leave no MPI times in the block.
    EXPECT_EQ(block.find("Runtime:MPI:"), std::string::npos);
    // Both searches give the same offset only if the first "calls)" after the step is followed
    // directly by a line end.
    EXPECT_EQ(log.substr(step).find("calls)\n"), log.substr(step).find("calls)"));
}

// A rerun in the same folder starts its log anew, as the other programs do.
TEST_F(TrackerEntryTest, ARerunStartsTheLogAnew)
{
    testing::writeFile("Tracker.log", "left from an earlier run\n");
    EXPECT_EQ(enter({"Tracker", "tracker.pde"}, [](Communicator&, int, int, const std::string&) {}), 0);
    const std::string log = testing::readFile("Tracker.log");
    EXPECT_EQ(log.find("left from an earlier run"), std::string::npos);
    EXPECT_NE(log.find("Time needed:  "), std::string::npos);
}

TEST_F(TrackerEntryTest, ADeckNamedLikeTheStopFileOrTheErrorReportIsRefusedAndKept)
{
    for (const char* name : {"stop", "error.txt"}) {
        SCOPED_TRACE(name);
        testing::writeFile(name, "GeometryFileName s.gdt\n");
        EXPECT_EXIT(enter({"Tracker", name}, [](Communicator&, int, int, const std::string&) {}),
                    ::testing::ExitedWithCode(1), "a deck of another name is expected");
        // The child process worked in the same folder, so a deck it had deleted or overwritten
        // would show here.
        EXPECT_EQ(testing::readFile(name), "GeometryFileName s.gdt\n");
        std::filesystem::remove(name);
        // Removing a file that does not exist is no error, so this also holds in the pass where
        // the name was error.txt itself.
        std::filesystem::remove("error.txt");
    }
    // An input of that name would be deleted before it is read.
    testing::writeFile("tracker.pde", "GeometryFileName ./stop\n");
    // The deck says "./stop" while the expected message says 'stop': the check has to recognise
    // the file in spite of the leading "./".
    testing::writeFile("stop", "a structure");
    EXPECT_EXIT(enter({"Tracker", "tracker.pde"}, [](Communicator&, int, int, const std::string&) {}),
                ::testing::ExitedWithCode(1),
                "Input file 'stop' \\(GeometryFileName\\) is the stop file of the run folder; a file of another name "
                "is expected.");
    EXPECT_EQ(testing::readFile("stop"), "a structure");
    std::filesystem::remove("stop");
    std::filesystem::remove("tracker.pde");
    std::filesystem::remove("error.txt");
}

TEST_F(TrackerEntryTest, FailuresEndTheProcessWithTheirMessageAndCode1)
{
    // The cases cover the tracker's own Error, a failed allocation, another standard exception and
    // a thrown value that is no exception object. The last one has 1500 characters, of which the
    // report keeps 1023.
    struct Case
    {
        std::function<void()> fail;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[] { throw Error("Stop file found. Tracker cancelled."); }, "Stop file found. Tracker cancelled."},
        {[] { throw std::bad_alloc(); }, "Could not allocate enough memory."},
        {[] { throw std::runtime_error("Cannot open structure file a.gdt"); }, "Cannot open structure file a.gdt"},
        {[] { throw 42; }, "unknown error"},
        {[] { throw Error(std::string(1500, 'e')); }, std::string(1023, 'e')},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(enter({"Tracker", "tracker.pde"}, [&c](Communicator&, int, int, const std::string&) { c.fail(); }),
                    ::testing::ExitedWithCode(1), "");
        const std::string errors = testing::readFile("error.txt");
        // Offset 0 means that the report begins with the message, with nothing written ahead of
        // it.
        EXPECT_EQ(errors.find(c.message), 0u) << c.message.substr(0, 40);
        EXPECT_EQ(errors.find(std::string(1024, 'e')), std::string::npos);
        // No report after a failure.
        EXPECT_EQ(testing::readFile("Tracker.log").find("<LogMap>"), std::string::npos);
        // Each case must read only what its own child wrote, so both files go before the next one.
        std::filesystem::remove("error.txt");
        std::filesystem::remove("Tracker.log");
    }
}

}  // namespace
}  // namespace tessaro::tracker
