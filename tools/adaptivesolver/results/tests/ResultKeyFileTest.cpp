#include "tools/adaptivesolver/results/ResultKeyFile.h"

#include "tools/adaptivesolver/setup/LogMap.h"
#include "tools/adaptivesolver/setup/Reporting.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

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

// Flow along y with inlet 10 and outlet 5 on a 100 x 200 x 50 domain: the
// lengths are 100, 185 and 50 voxels. Mean velocity (3, 0.5, 4), dp 2,
// voxel 0.5, viscosity 4: k = L 0.5 4 v / 2 = L v.
FlowResultRecord flowAlongY(const std::string& file)
{
    FlowResultRecord r;
    r.viscosity = 4.0;
    r.voxelLength = 0.5;
    r.flowDirection = 1;
    r.inletLength = 10;
    r.outletLength = 5;
    r.resultFileName = file;
    r.extent = {100.0, 200.0, 50.0};
    r.meanVelocity = {3.0, 0.5, 4.0};
    r.pressureDifference = 2.0;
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
    writeResultKeyFile(flowAlongY("result.txt"));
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
}

// A zero flow along the flow axis makes the resistivity infinite: it is
// written as the stream writes it, with a warning; a folder that does not
// exist, or a folder, is a fatal error and leaves nothing behind.
TEST(ResultKeyFileTest, NonFiniteValuesWarnAndUnwritableFilesAreFatal)
{
    FlowResultRecord r = flowAlongY("still.txt");
    r.meanVelocity = {0.0, 0.0, 0.0};
    std::filesystem::remove("warning.txt");
    writeResultKeyFile(r);
    EXPECT_NE(readFile("still.txt").find(keyLine("PhysicalFlowResistivity", "inf")), std::string::npos);
    EXPECT_NE(readFile("warning.txt").find("PhysicalFlowResistivity"), std::string::npos);

    EXPECT_THROW(writeResultKeyFile(flowAlongY("absent/result.txt")), FatalError);
    EXPECT_EQ(readFile("error.txt"), "Could not open result file absent/result.txt");
    EXPECT_FALSE(std::filesystem::exists("absent"));
    // A deck without a result file name leaves only the project folder.
    std::filesystem::create_directory("project");
    EXPECT_THROW(writeResultKeyFile(flowAlongY("project/")), FatalError);
    EXPECT_EQ(readFile("error.txt"), "Could not open result file project/");
    EXPECT_TRUE(std::filesystem::is_empty("project"));
}

}  // namespace
}  // namespace tessaro::Ramix
