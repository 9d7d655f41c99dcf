#include "tools/adaptivesolver/driver/SolveLoop.h"

#include "core/testsupport/TestDir.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

namespace tessaro::Ramix {
namespace {

namespace fs = std::filesystem;

// A stage whose cycle counts three passes and may run a step of the test.
struct CountingStage {
    std::int64_t passCount = 0;
    int cycles = 0;
    std::function<void(int)> onCycle;

    void iterate()
    {
        passCount += 3;
        ++cycles;
        if (onCycle) {
            onCycle(cycles);
        }
    }
};

SettingsNode termination(const std::string& extra)
{
    return SettingsNode("termination", extra + "<name>Permeability</name><shortcut>perm</shortcut><unit>m^2</unit>");
}

SolveLoopHooks hooks(std::function<std::array<double, 3>()> sample, int* refinements = nullptr)
{
    return {[] { return std::uint64_t{64}; }, std::move(sample), [refinements](bool) {
                if (refinements != nullptr) {
                    ++*refinements;
                }
            }};
}

// A stop file that appears during the fourth cycle ends the loop before
// the fifth: twelve passes are recorded, the file is deleted, and the run
// reports that no result action may run.
TEST(SolveLoopTest, AStopFileEndsTheLoopAndIsDeleted)
{
    const fs::path stop = fs::absolute("stop");
    fs::remove(stop);
    auto stage = std::make_unique<CountingStage>();
    stage->onCycle = [&](int n) {
        if (n == 4) {
            tessaro::testing::writeFile(stop, "");
        }
    };
    const SettingsNode node = termination("");
    StoppingCriteria criteria(node);
    double value = 1.0;
    ::testing::internal::CaptureStdout();
    const bool finished = runSolveLoop(stage, criteria, stop.string(), hooks([&] {
        value *= 2.0;
        return std::array<double, 3>{value, value, value};
    }));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(finished);
    EXPECT_EQ(stage, nullptr);
    EXPECT_FALSE(fs::exists(stop));
    EXPECT_EQ(logMapValue("Iterations", ""), "12");
    EXPECT_EQ(logMapValue("Debug:StoppingFlag", ""), std::to_string(criteria.stoppingFlag()));
    EXPECT_NE(out.find("Stopfile found! Exiting gracefully ..\n"), std::string::npos) << out;
}

// Criteria met at the first check: no cycle runs, and the run goes on to
// its result actions.
TEST(SolveLoopTest, CriteriaMetBeforeTheFirstCycleRunNone)
{
    auto stage = std::make_unique<CountingStage>();
    int cycles = 0;
    stage->onCycle = [&](int n) { cycles = n; };
    const SettingsNode node = termination("<use_tolerance>false</use_tolerance>");
    StoppingCriteria criteria(node);
    ::testing::internal::CaptureStdout();
    const bool finished = runSolveLoop(stage, criteria, fs::absolute("no-stop").string(),
                                       hooks([] { return std::array<double, 3>{}; }));
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(finished);
    EXPECT_EQ(cycles, 0);
    EXPECT_EQ(logMapValue("Iterations", ""), "0");
    EXPECT_EQ(logMapValue("Debug:StoppingFlag", ""), "2");
}

// A sample that is not a number, once three checks are recorded, is the
// fatal divergence.
TEST(SolveLoopTest, ANotANumberSampleIsDivergence)
{
    auto stage = std::make_unique<CountingStage>();
    const SettingsNode node = termination("");
    StoppingCriteria criteria(node);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(runSolveLoop(stage, criteria, fs::absolute("no-stop").string(),
                              hooks([nan] { return std::array<double, 3>{nan, nan, nan}; })),
                 FatalError);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(stage->cycles, 2);
    EXPECT_EQ(tessaro::testing::readFile("error.txt"),
              "Divergent behavior detected! Please decrease relaxation parameter");
}

}  // namespace
}  // namespace tessaro::Ramix
