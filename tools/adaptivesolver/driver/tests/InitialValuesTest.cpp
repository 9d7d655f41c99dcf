#include "tools/adaptivesolver/driver/InitialValues.h"

#include "tools/adaptivesolver/driver/SchemeTable.h"
#include "tools/adaptivesolver/tree/CellClassifier.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro::Ramix {
namespace {

using testing::LiveCell;
using testing::liveCells;
using testing::makeTree;
using testing::refineLeaves;

// A channel of 8 x 4 x 4 voxels with walls on both y faces, pressure
// difference 2 and the prescribed y pair (0.3, 0.4), its cells classified
// into kinds.
std::unique_ptr<NarrowTree> guessChannel()
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(8,4,4)</domain><threads>2</threads>"
                                     "<(0,-1,0)>NoSlip</(0,-1,0)><(0,1,0)>NoSlip</(0,1,0)>"
                                     "<Pressure><value>2</value></Pressure><VelocityY><value>(0.3,0.4)</value></VelocityY>");
    while (refineLeaves(*tree)) {
    }
    tree->allocateMarks();
    SchemeTable<NarrowTree> schemes(*tree, false, {}, {});
    ::testing::internal::CaptureStdout();
    for (std::uint64_t block = 0; block < tree->blockCount(); ++block) {
        classifyCellFaces(*tree, block, tree->maxLevel, schemes.partitionLists[block]);
    }
    tree->kindFaceMask.assign(1, 0);
    tree->kindBoundaryFaces.assign(1, 0);
    tree->kindFaceRelation.assign(1, 0);
    tree->kindNeighbourCode.assign(1, 0);
    tree->kindShape.assign(1, 0);
    SchemeTable<NarrowTree>::mergePartition(schemes, *tree);
    ::testing::internal::GetCapturedStdout();
    tree->kindCount = static_cast<std::int32_t>(tree->kindFaceMask.size());
    return tree;
}

void load(NarrowTree& tree, const std::string& values)
{
    ::testing::internal::CaptureStdout();
    loadInitialValues(tree, SettingsNode("input", values));
    ::testing::internal::GetCapturedStdout();
}

// The ramp falls from the pressure difference at the interval's start to 0
// at its end, at the cell centres; cells outside the interval keep 0.
TEST(InitialValuesTest, PressureGuessIsALinearRampOverTheInterval)
{
    const auto tree = guessChannel();
    load(*tree, "<values>1</values><value1><guess_pressure><dir>0</dir><interval>(2,0,0)(6,4,4)</interval>"
                "</guess_pressure></value1>");
    for (const LiveCell& c : liveCells(*tree)) {
        if (c.level != tree->maxLevel) {
            continue;
        }
        const double x = c.box.lower[0] + 0.5;
        const double expected = c.box.lower[0] < 2 || c.box.lower[0] >= 6 ? 0.0 : (6.0 - x) / 4.0 * 2.0;
        EXPECT_DOUBLE_EQ(tree->pressure[c.index], expected) << toString(c.box);
        EXPECT_EQ(tree->velocityX[c.index], (ValuePair{0.0, 0.0}));
    }
}

// The prescribed pair on the chosen axis, with the face on a wall held at
// 0; a later entry overwrites an earlier one, an unknown direction fills
// nothing.
TEST(InitialValuesTest, VelocityGuessSetsThePrescribedPairExceptOnWalls)
{
    const auto tree = guessChannel();
    load(*tree, "<values>3</values>"
                "<value1><guess_pressure><dir>0</dir></guess_pressure></value1>"
                "<value2><guess_velocity><dir>1</dir></guess_velocity></value2>"
                "<value3><guess_velocity><dir>x</dir></guess_velocity></value3>");
    for (const LiveCell& c : liveCells(*tree)) {
        if (c.level != tree->maxLevel) {
            continue;
        }
        const ValuePair expected{c.box.lower[1] == 0 ? 0.0 : 0.3, c.box.upper[1] == 4 ? 0.0 : 0.4};
        EXPECT_EQ(tree->velocityY[c.index], expected) << toString(c.box);
        EXPECT_EQ(tree->velocityX[c.index], (ValuePair{0.0, 0.0}));
        EXPECT_EQ(tree->pressure[c.index], 0.0);
    }
}

}  // namespace
}  // namespace tessaro::Ramix
