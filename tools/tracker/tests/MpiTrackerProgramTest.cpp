/*
 * Calls the tracker's MPI entry point with a callback in place of the simulation. One test
 * compares the rank and count passed to the callback with MPI's own and then reads rank 0's log
 * for the step times; the other leaves out the deck argument. MPI has to be initialised before the
 * first test, which calls MPI_Comm_rank directly.
 */
#include "tools/tracker/MpiTrackerProgram.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/TimerScope.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tessaro::tracker {
namespace {

// The argv pointers reach into the by-value strings, which live until the call returns; the
// closing null is not counted in argc. Log file and exit setting are process-wide and are put back
// for the next test.
int enterMpi(std::vector<std::string> arguments, const TrackerRun& run)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int code = runMpiTrackerProgram(static_cast<int>(arguments.size()), argv.data(), run);
    setLogFile(nullptr);
    setExitOnError(true);
    return code;
}

TEST(MpiTrackerProgramTest, EveryRankRunsAndRankZeroReportsEachRanksSeconds)
{
    clearTimerTable();
    int rank = -1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    int size = 0;
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    // A stop file that is there before the start must be gone afterwards and not keep the callback
    // from running.
    if (rank == 0)
        testing::writeFile("stop", "");

    int seenRank = -1;
    int seenCount = -1;
    const int code = enterMpi({"Tracker", "tracker.pde"}, [&](Communicator&, int r, int count, const std::string&) {
        seenRank = r;
        seenCount = count;
        TimerScope step("Reading the tracker deck", "Input");
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(seenRank, rank);
    EXPECT_EQ(seenCount, size);
    EXPECT_FALSE(std::filesystem::exists("stop"));

    if (rank == 0) {
        const std::string log = testing::readFile("Tracker.log");
        const auto open = log.find("<LogMap>\n");
        ASSERT_NE(open, std::string::npos);
        const auto step = log.find(">>> Reading the tracker deck [Input]");
        ASSERT_NE(step, std::string::npos);
        EXPECT_NE(log.find("  ||  MPI processes: [ ", step), std::string::npos);
        const auto mpiLine = log.find("  Runtime:MPI:Input ", open);
        ASSERT_NE(mpiLine, std::string::npos);
        // Cuts out one line, so that commas of later lines do not count; 4 processes leave 3.
        const std::string line = log.substr(mpiLine, log.find('\n', mpiLine) - mpiLine);
        // One value per process, joined by ", ".
        std::size_t commas = 0;
        for (char c : line)
            commas += c == ',';
        EXPECT_EQ(commas, static_cast<std::size_t>(size - 1)) << line;
    }
    clearTimerTable();
}

TEST(MpiTrackerProgramTest, AWrongArgumentCountReturns2OnEveryRank)
{
    bool ran = false;
    EXPECT_EQ(enterMpi({"Tracker"}, [&ran](Communicator&, int, int, const std::string&) { ran = true; }), 2);
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace tessaro::tracker
