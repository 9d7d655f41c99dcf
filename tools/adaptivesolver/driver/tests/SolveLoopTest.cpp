#include "tools/adaptivesolver/driver/SolveLoop.h"

#include "core/testsupport/TestDir.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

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

// The stop file is tested again after the loop: one present before the
// first cycle ends the run with no cycle, and one that appears in the
// cycle that meets the criteria still withholds the result actions. Both
// are deleted.
TEST(SolveLoopTest, AStopFileBeforeTheFirstCycleOrAtTheLastOneWithholdsTheResults)
{
    struct Case {
        int createInCycle;  // 0: before the loop
        const char* iterations;
    };
    for (const Case c : {Case{0, "0"}, Case{3, "9"}}) {
        SCOPED_TRACE(c.createInCycle);
        const fs::path stop = fs::absolute("stop");
        fs::remove(stop);
        if (c.createInCycle == 0) {
            tessaro::testing::writeFile(stop, "");
        }
        auto stage = std::make_unique<CountingStage>();
        stage->onCycle = [&](int n) {
            if (n == c.createInCycle) {
                tessaro::testing::writeFile(stop, "");
            }
        };
        const SettingsNode node =
            termination("<use_tolerance>false</use_tolerance><use_iterations>true</use_iterations>"
                        "<iterations>3</iterations>");
        StoppingCriteria criteria(node);
        ::testing::internal::CaptureStdout();
        const bool finished = runSolveLoop(stage, criteria, stop.string(),
                                           hooks([] { return std::array<double, 3>{1.0, 1.0, 1.0}; }));
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(finished);
        EXPECT_FALSE(fs::exists(stop));
        EXPECT_EQ(logMapValue("Iterations", ""), c.iterations);
        EXPECT_NE(out.find("Stopfile found! Exiting gracefully ..\n"), std::string::npos) << out;
    }
}

// A refinement that leaves the tree as it was still records its cell
// count, and the threshold search runs only at the first refinement, not
// at the next one that is due.
TEST(SolveLoopTest, OnlyTheFirstRefinementSearchesTheThreshold)
{
    auto stage = std::make_unique<CountingStage>();
    // A negative growth bound keeps a refinement without growth from
    // ending the refinements, so three are due in turn.
    const SettingsNode node = termination("<refinements>3</refinements><growth>-1</growth>");
    StoppingCriteria criteria(node);
    std::vector<bool> first;
    SolveLoopHooks loopHooks = hooks([] { return std::array<double, 3>{1.0, 1.0, 1.0}; });
    loopHooks.refine = [&](bool f) { first.push_back(f); };
    ::testing::internal::CaptureStdout();
    const bool finished = runSolveLoop(stage, criteria, fs::absolute("no-stop").string(), loopHooks);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(finished);
    EXPECT_EQ(first, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(criteria.cellHistory(), (std::vector<std::uint64_t>{64, 64, 64, 64}));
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
