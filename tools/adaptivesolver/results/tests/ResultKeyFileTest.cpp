#include "tools/adaptivesolver/results/ResultKeyFile.h"

#include "tools/adaptivesolver/setup/LogMap.h"
#include "tools/adaptivesolver/setup/Reporting.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

namespace tessaro::Ramix {
namespace {

using tessaro::testing::readFile;
using tessaro::testing::writeFile;

std::string keyLine(const std::string& key, const std::string& value)
{
    return key + std::string(40 - key.size(), ' ') + value + "\n";
}

// The solver state the record reads and writes, and its reductions: the
// vector reduction gives the mean velocity (3, 0.5, 4) in the order z, y, x
// and notes the level it is run at.
struct SolverState {
    std::array<FlowResultRecord::ValuePair, 3> velocity{};
    double pressure = 2.0;
    double difference = 0.0;
    std::array<double, 3> means{3.0, 0.5, 4.0};
    FlowResultRecord::Level level = -1;
};

// Flow along y with inlet 10 and outlet 5 on a 100 x 200 x 50 domain: the
// lengths are 100, 185 and 50 voxels. Mean velocity (3, 0.5, 4), dp 2,
// voxel 0.5, viscosity 4: k = L 0.5 4 v / 2 = L v.
FlowResultRecord flowAlongY(const std::string& file, SolverState& state)
{
    FlowResultRecord r;
    r.viscosity = 4.0;
    r.voxelLength = 0.5;
    r.flowDirection = 1;
    r.inletLength = 10;
    r.outletLength = 5;
    r.resultFileName = file;
    r.extent = {100.0, 200.0, 50.0};
    r.meanVelocity = {&state.velocity[0], &state.velocity[1], &state.velocity[2]};
    r.pressureDifference = &state.pressure;
    r.meanVelocityReduction = [&state](FlowResultRecord::Level level) {
        state.level = level;
        return std::array<double, 3>{state.means[2], state.means[1], state.means[0]};
    };
    r.pressureReduction = [&state](FlowResultRecord::Level) { return state.difference; };
    return r;
}

// The sixteen lines in their order, values from column 41; the log map
// supplies the run figures and a missing entry leaves its value empty; an
// existing file is replaced.
TEST(ResultKeyFileTest, WritesTheSixteenKeysInOrder)
{
    setLogValue("Iterations", "350");
    setLogValue("Debug:StoppingFlag", "1");
    setLogValue("Debug:Runtime:Total", "2.125");
    setLogValue("Memory:TotalEstimate", "4096");
    writeFile("result.txt", std::string(5000, 'x'));
    SolverState state;
    FlowResultRecord record = flowAlongY("result.txt", state);
    writeResultKeyFile(record, 7);
    const std::string expected = keyLine("Iterations", "350") + keyLine("NumberOfCells", "") +
                                 keyLine("StoppingCriteriaFlag", "1") + keyLine("Runtime", "2.125") +
                                 keyLine("MemoryUsage", "4096") + keyLine("Direction", "1") +
                                 keyLine("PhysicalPressureDifference", "2") +
                                 keyLine("PhysicalFlowPermeabilitiesZ", "200") +
                                 keyLine("PhysicalFlowPermeabilitiesY", "92.5") +
                                 keyLine("PhysicalFlowPermeabilitiesX", "300") + keyLine("PhysicalMeanVelocityX", "3") +
                                 keyLine("PhysicalMeanVelocityY", "0.5") + keyLine("PhysicalMeanVelocityZ", "4") +
                                 // dp / (v L h) = 2 / (0.5 185 0.5)
                                 keyLine("PhysicalFlowResistivity", "0.0432432") +
                                 keyLine("PhysicalMeanSquaredVelocityMagnitude", "25.25") +
                                 keyLine("VolumeFieldNotSaved", "1");
    EXPECT_EQ(readFile("result.txt"), expected);
    EXPECT_FALSE(std::filesystem::exists("result.txt.part"));
    // The means were measured at the level handed on and are left in both
    // lanes of the solver state's slots for the later actions.
    EXPECT_EQ(state.level, 7);
    EXPECT_EQ(state.velocity, (std::array<FlowResultRecord::ValuePair, 3>{{{3.0, 3.0}, {0.5, 0.5}, {4.0, 4.0}}}));
}

// The measured pressure difference with flow along x: a ratio difference
// of 7 becomes the state's pressure difference and is given as (0, 0, 7)
// in the order z, y, x.
TEST(ResultKeyFileTest, PressureDifferenceIsStoredAndGivenOnTheFlowAxis)
{
    SolverState state;
    state.difference = 7.0;
    FlowResultRecord record = flowAlongY("unused.txt", state);
    record.flowDirection = 0;
    EXPECT_EQ(record.measurePressureDifference(3), (std::array<double, 3>{0.0, 0.0, 7.0}));
    EXPECT_EQ(state.pressure, 7.0);
    record.flowDirection = 2;
    EXPECT_EQ(record.measurePressureDifference(3), (std::array<double, 3>{7.0, 0.0, 0.0}));
}

// A zero flow along the flow axis makes the resistivity infinite: it is
// written as the stream writes it, with a warning; a folder that does not
// exist, or a folder, is a fatal error and leaves nothing behind.
TEST(ResultKeyFileTest, NonFiniteValuesWarnAndUnwritableFilesAreFatal)
{
    SolverState still;
    still.means = {0.0, 0.0, 0.0};
    FlowResultRecord r = flowAlongY("still.txt", still);
    std::filesystem::remove("warning.txt");
    writeResultKeyFile(r, 0);
    EXPECT_NE(readFile("still.txt").find(keyLine("PhysicalFlowResistivity", "inf")), std::string::npos);
    EXPECT_NE(readFile("warning.txt").find("PhysicalFlowResistivity"), std::string::npos);

    SolverState state;
    FlowResultRecord absent = flowAlongY("absent/result.txt", state);
    EXPECT_THROW(writeResultKeyFile(absent, 0), FatalError);
    EXPECT_EQ(readFile("error.txt"), "Could not open result file absent/result.txt");
    EXPECT_FALSE(std::filesystem::exists("absent"));
    // A deck without a result file name leaves only the project folder.
    std::filesystem::create_directory("project");
    FlowResultRecord project = flowAlongY("project/", state);
    EXPECT_THROW(writeResultKeyFile(project, 0), FatalError);
    EXPECT_EQ(readFile("error.txt"), "Could not open result file project/");
    EXPECT_TRUE(std::filesystem::is_empty("project"));
}

}  // namespace
}  // namespace tessaro::Ramix
