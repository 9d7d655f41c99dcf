#include "tools/adaptivesolver/driver/FlowMonitor.h"

#include "tools/adaptivesolver/driver/SolverDriver.h"
#include "tools/adaptivesolver/driver/StoppingCriteria.h"

#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <string>

namespace tessaro::Ramix {
namespace {

using testing::LiveCell;
using testing::liveCells;
using testing::makeTree;
using testing::refineLeaves;

// A channel of 8 x 4 x 4 voxels split into blocks, with a parabolic x
// velocity across y, u(y) = y (4 - y) at the voxel centres (1.75, 3.75,
// 3.75, 1.75: mean 2.75), each pair's high face 1 above its low face (mean
// of the pair + 0.5), constant y and z velocities, and the pressure
// 10 - x - 2 y at the centres.
std::unique_ptr<NarrowTree> channel()
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(8,4,4)</domain><threads>4</threads>");
    while (refineLeaves(*tree)) {
    }
    tree->allocate(CellArraySet::ratio);
    tree->allocate(CellArraySet::value);
    for (const LiveCell& c : liveCells(*tree)) {
        if (c.level != tree->maxLevel) {
            continue;
        }
        const double x = c.box.lower[0] + 0.5;
        const double y = c.box.lower[1] + 0.5;
        const double u = y * (4.0 - y);
        tree->velocityX[c.index] = {u, u + 1.0};
        tree->velocityY[c.index] = {0.25, 0.25};
        tree->velocityZ[c.index] = {-0.5, -0.5};
        tree->pressure[c.index] = 10.0 - x - 2.0 * y;
    }
    return tree;
}

std::string termination(const std::string& name, int dir)
{
    return "<name>" + name + "</name><viscosity>0.001</viscosity><voxellength>1e-06</voxellength><dir>" +
           std::to_string(dir) + "</dir><inlet>1</inlet><outlet>2</outlet>";
}

TEST(FlowMonitorTest, MeanVelocityIsTheVolumeMeanOfBothFaceValues)
{
    const auto tree = channel();
    FlowMonitor<NarrowTree> monitor(*tree, SettingsNode("termination", termination("MeanVelocity", 0)));
    const std::array<double, 3> u = monitor();
    EXPECT_NEAR(u[0], 3.25, 1e-14);
    EXPECT_NEAR(u[1], 0.25, 1e-14);
    EXPECT_NEAR(u[2], -0.5, 1e-14);
    // The measured means become the prescribed velocities, in both values.
    EXPECT_EQ(tree->meanVelocityX.first, u[0]);
    EXPECT_EQ(tree->meanVelocityX.second, u[0]);
    EXPECT_EQ(tree->meanVelocityZ.second, u[2]);
}

// Darcy's law per axis with the tree's prescribed pressure; only the flow
// axis loses its inlet and outlet layers (8 - 1 - 2 voxels).
TEST(FlowMonitorTest, PermeabilityFollowsDarcysLawWithoutTheInletAndOutletLayers)
{
    const auto tree = channel();
    tree->pressureDrop = 7.0;
    FlowMonitor<NarrowTree> monitor(*tree, SettingsNode("termination", termination("Permeability", 0)));
    const std::array<double, 3> k = monitor();
    EXPECT_NEAR(k[0], 5.0 * 1e-6 * (3.25 * 0.001) / 7.0, 1e-22);
    EXPECT_NEAR(k[1], 4.0 * 1e-6 * (0.25 * 0.001) / 7.0, 1e-22);
    EXPECT_NEAR(k[2], 4.0 * 1e-6 * (-0.5 * 0.001) / 7.0, 1e-22);
    EXPECT_EQ(tree->meanVelocityY.first, 0.25);
}

// Keys the node lacks come from the record of used settings (here the
// flow along y with one inlet and one outlet layer: 4 - 2 voxels); the
// quantity defaults to the permeability, and a prescribed pressure of 0
// gives non-finite values without an error.
TEST(FlowMonitorTest, MissingKeysTakeTheRecordedSettingsAndTheDefaultIsPermeability)
{
    // Built first: the tree's set-up records its own "dir", "inlet" and "outlet".
    const auto tree = channel();
    const char* const keys[] = {"viscosity", "voxellength", "dir", "inlet", "outlet"};
    const char* const values[] = {"5", "2e-06", "1", "1", "1"};
    std::string before[5];
    for (std::size_t k = 0; k < 5; ++k) {
        before[k] = recordedSetting(keys[k]);
        recordSetting(keys[k], values[k]);
    }
    tree->pressureDrop = 4.0;
    FlowMonitor<NarrowTree> monitor(*tree, SettingsNode("termination", "<viscosity>0.002</viscosity>"));
    for (std::size_t k = 0; k < 5; ++k) {
        recordSetting(keys[k], before[k]);
    }
    EXPECT_EQ(monitor.direction, 1u);
    EXPECT_EQ(monitor.fileName, "");
    const std::array<double, 3> k = monitor();
    EXPECT_NEAR(k[0], 8.0 * 2e-6 * (3.25 * 0.002) / 4.0, 1e-22);
    EXPECT_NEAR(k[1], 2.0 * 2e-6 * (0.25 * 0.002) / 4.0, 1e-22);
    EXPECT_NEAR(k[2], 4.0 * 2e-6 * (-0.5 * 0.002) / 4.0, 1e-22);
    tree->pressureDrop = 0.0;
    for (const double v : monitor()) {
        EXPECT_FALSE(std::isfinite(v));
    }
}

// The first layer's mean pressure minus the last layer's, on the flow
// axis only: along x (9.5 - 2.5 less the y part, which cancels) 7, along
// y 2 x 3 = 6; the drop becomes the prescribed pressure.
TEST(FlowMonitorTest, PressureDropIsTheDifferenceOfTheEndLayersOnTheFlowAxis)
{
    struct Case {
        int dir;
        std::array<double, 3> expected;
    };
    for (const Case& c : {Case{0, {7.0, 0.0, 0.0}}, Case{1, {0.0, 6.0, 0.0}}, Case{2, {0.0, 0.0, 0.0}}}) {
        SCOPED_TRACE(c.dir);
        const auto tree = channel();
        FlowMonitor<NarrowTree> monitor(*tree, SettingsNode("termination", termination("PressureDrop", c.dir)));
        const std::array<double, 3> p = monitor();
        for (std::size_t a = 0; a < 3; ++a) {
            EXPECT_NEAR(p[a], c.expected[a], 1e-12) << a;
        }
        EXPECT_NEAR(tree->pressureDrop, c.expected[static_cast<std::size_t>(c.dir)], 1e-12);
    }
}

// The sample reaches the stopping criteria in x, y, z order: they index it
// by the flow direction and print it as the iteration triple, so a drop
// along x stands first there and is the progress line's value.
TEST(FlowMonitorTest, TheSampleIsReadByFlowDirectionInTheIterationLines)
{
    const auto tree = channel();
    const SettingsNode node("termination", termination("PressureDrop", 0) +
                                               "<shortcut>dp</shortcut><verbose>true</verbose>");
    FlowMonitor<NarrowTree> monitor(*tree, node);
    ::testing::internal::CaptureStdout();
    StoppingCriteria criteria(node);
    criteria.recordCheck(1);
    criteria.update({0, 0, 0}, 1.0);
    criteria.update(monitor(), 1.0);
    std::cout << std::right;
    criteria.printIteration();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Ramix it        1 dp (           7,           0,           0)"), std::string::npos) << out;
    const std::string progress = out.substr(out.rfind("###PROGRESS### "));
    ASSERT_GE(progress.size(), 5u);
    EXPECT_EQ(progress.substr(progress.size() - 5), " 1 7\n") << out;
}

// The velocity rescale steps: each makes the three means of the finest
// level the tree's inflow pairs first, then scales the solution and the
// pressure difference by its target over the mean of its own axis. A second
// x step to the same target finds the mean there and changes nothing; the
// y step after it leaves the x pair at the x target and the y pair at the
// y mean before its own scaling.
TEST(FlowMonitorTest, VelocityRescaleStepsKeepTheMeansMeasuredBeforeTheirScaling)
{
    const auto tree = channel();
    tree->pressureDrop = 7.0;
    FlowMonitor<NarrowTree> monitor(*tree, SettingsNode("termination", termination("MeanVelocity", 0)));
    const SettingsNode toX("rescale_VelocityX", "<value>6.5</value>");
    const SettingsNode toY("rescale_VelocityY", "<value>1</value>");
    struct Step {
        const SettingsNode* entry;
        std::size_t axis;
        std::array<double, 3> inflow;
        double drop;
    };
    const Step steps[] = {
        {&toX, 0, {3.25, 0.25, -0.5}, 14.0},
        {&toX, 0, {6.5, 0.5, -1.0}, 14.0},
        {&toY, 1, {6.5, 0.5, -1.0}, 28.0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(&s - steps);
        rescaleVelocity(*tree, monitor, *s.entry, s.axis);
        const std::pair<double, double>* pairs[] = {&tree->meanVelocityX, &tree->meanVelocityY,
                                                    &tree->meanVelocityZ};
        for (std::size_t a = 0; a < 3; ++a) {
            EXPECT_NEAR(pairs[a]->first, s.inflow[a], 1e-12) << a;
            EXPECT_NEAR(pairs[a]->second, s.inflow[a], 1e-12) << a;
        }
        EXPECT_NEAR(tree->pressureDrop, s.drop, 1e-12);
    }
    const std::array<double, 3> u = monitor();
    EXPECT_NEAR(u[0], 13.0, 1e-12);
    EXPECT_NEAR(u[1], 1.0, 1e-12);
    EXPECT_NEAR(u[2], -2.0, 1e-12);
    // The cells' pressures went with them: the end layers' drop of 7, four times.
    FlowMonitor<NarrowTree> drop(*tree, SettingsNode("termination", termination("PressureDrop", 0)));
    EXPECT_NEAR(drop()[0], 28.0, 1e-12);
}

TEST(FlowMonitorTest, AnUnknownQuantityIsFatal)
{
    const auto tree = channel();
    EXPECT_THROW(FlowMonitor<NarrowTree>(*tree, SettingsNode("termination", termination("Flux", 0))), FatalError);
    EXPECT_EQ(tessaro::testing::readFile("error.txt"), "Unknown termination quantity Flux");
}

}  // namespace
}  // namespace tessaro::Ramix
