#include "tools/adaptivesolver/driver/MemoryEstimate.h"

#include "tools/adaptivesolver/tree/AdaptiveTree.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tessaro::Ramix {
namespace {

// A 10^3 domain in a 16 cube, one block layer, a 32-bit plain tree.
EstimateInputs smallRun()
{
    EstimateInputs in;
    in.accounted = 1000;
    in.sliceMean = 0.5;
    in.volume = 1000;
    in.cells = 10;
    in.allCells = 20;
    in.extentX = 10;
    in.extentY = 10;
    in.cubeZ = 16;
    in.blocksZ = 1;
    in.blockCubeZ = 1;
    in.treeEntryBytes = 6;
    in.cellBytes = 60;
    in.neighbourBytes = 440;
    return in;
}

TEST(MemoryEstimateTest, ExtrapolatesTheFinalTreeFromTheFinestCells)
{
    // H = 500 voxels, a = 62 cells; b = 62 + 8 - 20, c = 62 - 10; one slab
    // per block layer: 16 / 1 + 1 = 17 planes of 10 x 10 x 16 bytes.
    const MemoryFigures f = extrapolateMemory(smallRun());
    const double p = 16.0 * 100 * 17 + 6 * 50 + 60 * 52 - 440 + 1000;
    EXPECT_EQ(f.solve, 1100u);
    EXPECT_NEAR(static_cast<double>(f.postProcessing), p * 1.2, 1.0);
    EXPECT_EQ(f.disk, (1000u + 256u) * 16u);
}

TEST(MemoryEstimateTest, EdgeCasesOfTheFigures)
{
    // Discard: no extrapolation, no factor, no disk.
    EstimateInputs in = smallRun();
    in.discard = true;
    in.scale = 3.0;
    MemoryFigures f = extrapolateMemory(in);
    EXPECT_EQ(f.solve, 1000u);
    EXPECT_EQ(f.postProcessing, 1000u);
    EXPECT_EQ(f.disk, 0u);

    // The extrapolation below the accounted total: the total counts.
    in = smallRun();
    in.accounted = 1000000000;
    in.sliceMean = 0.0;
    in.neighbourBytes = 1000000;
    in.scale = 2.0;
    f = extrapolateMemory(in);
    EXPECT_NEAR(static_cast<double>(f.solve), 2.2e9, 1.0);
    EXPECT_NEAR(static_cast<double>(f.postProcessing), 2.4e9, 1.0);

    // A 100^3 domain takes 16,004,096 bytes of disk.
    in = smallRun();
    in.volume = 1000000;
    EXPECT_EQ(extrapolateMemory(in).disk, 16004096u);

    // Slabs are thinned by powers of two until one holds at most 1e8
    // voxels: 1e9 / 2 layers needs 8, so 1024 / (8 x 2) + 1 planes.
    in = EstimateInputs{};
    in.volume = 1000000000;
    in.extentX = 1000;
    in.extentY = 1000;
    in.cubeZ = 1024;
    in.blocksZ = 2;
    in.blockCubeZ = 2;
    EXPECT_NEAR(static_cast<double>(extrapolateMemory(in).postProcessing), 16e6 * 65 * 1.2, 1.0);
}

// A tree with more cells than the extrapolation gives (all-pore trees
// whose finest level is sparse) must not wrap around to an absurd figure.
TEST(MemoryEstimateTest, ATreeLargerThanItsExtrapolationAddsNothing)
{
    EstimateInputs in = smallRun();
    in.sliceMean = 0.01;
    in.allCells = 5000;
    in.cells = 4000;
    in.neighbourBytes = 0;
    const MemoryFigures f = extrapolateMemory(in);
    EXPECT_NEAR(static_cast<double>(f.postProcessing), (16.0 * 100 * 17 + 1000) * 1.2, 1.0);
}

// The image table of a domain shorter than its cube on a periodic axis is
// part of the tree's memory: its key and 27 entries per side cell. A domain that fills its cube has no such table.
TEST(MemoryEstimateTest, ThePeriodicImageTableIsAccounted)
{
    // The cube first: the log map outlives a run.
    for (const char* cells : {"<domain>(0,0,0)(8,8,8)</domain><threads>2</threads>",
                              "<domain>(0,0,0)(8,8,13)</domain><threads>2</threads>"}) {
        SCOPED_TRACE(cells);
        auto tree = testing::makeTree<NarrowTree>(cells);
        while (testing::refineLeaves(*tree)) {
        }
        tree->allocate(CellArraySet::ratio);
        tree->allocate(CellArraySet::value);
        std::ostringstream quiet;
        auto* old = std::cout.rdbuf(quiet.rdbuf());
        MemoryEstimate<NarrowTree> estimate(*tree, SettingsNode("estimate", "<estimate_only>true</estimate_only>"));
        estimate.run(*tree, 0);
        std::cout.rdbuf(old);
        if (tree->shortPeriodicAxes == 0) {
            EXPECT_EQ(logMapValue("Debug:Memory:Tree:PeriodicImage", "none"), "none");
            continue;
        }
        // The cube is 16^3, so all three axes are short: every voxel on the
        // domain's surface is a side cell, 8 x 8 x 13 - 6 x 6 x 11 of them.
        ASSERT_EQ(tree->imageCellKeys.size(), 436u);
        EXPECT_EQ(logMapValue("Debug:Memory:Tree:PeriodicImage", ""), std::to_string(436 * 28 * 4));
        EXPECT_EQ(logMapValue("Debug:Type:Tree:PeriodicImage", ""), "112");
    }
}

template <typename Tree>
class MemoryEstimateNeighbours : public ::testing::Test {};
using IndexWidths = ::testing::Types<NarrowTree, WideTree>;
TYPED_TEST_SUITE(MemoryEstimateNeighbours, IndexWidths);

// The neighbour lists hold one record per cell (44 bytes with 32-bit
// indices, 72 with 64-bit); the extrapolation takes them off again, so only
// the solve figure grows by them.
TYPED_TEST(MemoryEstimateNeighbours, NeighbourListsAreAccountedPerCell)
{
    const std::uint64_t record = sizeof(typename TypeParam::Index) == 4 ? 44 : 72;
    auto tree = testing::makeTree<TypeParam>("<domain>(0,0,0)(8,8,8)</domain><threads>2</threads>");
    while (testing::refineLeaves(*tree)) {
    }
    tree->allocate(CellArraySet::ratio);
    tree->allocate(CellArraySet::value);
    std::uint64_t cells = 0;
    for (auto level = std::max<std::int16_t>(tree->minLevel, 0); level <= tree->maxLevel; ++level) {
        cells += tree->levelCount[static_cast<std::size_t>(level)];
    }
    ASSERT_GT(cells, 0u);
    std::ostringstream quiet;
    auto* old = std::cout.rdbuf(quiet.rdbuf());
    // The log map outlives a run: an entry of an earlier test is set to no
    // bytes, which a run without the lists must leave alone.
    setLogValue("Debug:Memory:Tree:Neighbor", "0");
    MemoryEstimate<TypeParam> without(*tree, SettingsNode("estimate", "<optimize>false</optimize>"));
    without.run(*tree, 0);
    const std::string absent = logMapValue("Debug:Memory:Tree:Neighbor", "");
    MemoryEstimate<TypeParam> with(*tree, SettingsNode("estimate", ""));
    with.run(*tree, 0);
    std::cout.rdbuf(old);
    EXPECT_EQ(absent, "0");
    EXPECT_EQ(logMapValue("Debug:Type:Tree:Neighbor", ""), std::to_string(record));
    EXPECT_EQ(logMapValue("Debug:Memory:Tree:Neighbor", ""), std::to_string(record * cells));
    EXPECT_NEAR(static_cast<double>(with.figures.solve - without.figures.solve), 1.1 * double(record * cells), 1.0);
    EXPECT_EQ(with.figures.disk, without.figures.disk);
}

TEST(MemoryEstimateTest, TheEstimatePrintsItsFiguresInKilobytes)
{
    auto tree = testing::makeTree<NarrowTree>("<domain>(0,0,0)(4,4,4)</domain>");
    std::ostringstream quiet;
    auto* old = std::cout.rdbuf(quiet.rdbuf());
    MemoryEstimate<NarrowTree> estimate(*tree, SettingsNode("estimate", ""));
    estimate.figures = {5 * 1024 + 1023, 2048, 1023};
    std::ostringstream lines;
    std::cout.rdbuf(lines.rdbuf());
    estimate.printEstimates();
    std::cout.rdbuf(old);
    EXPECT_EQ(lines.str(),
              "###EstimatedMemoryRequirement### 5 KB\n"
              "###EstimatedPostProcessingMemoryRequirement### 2 KB\n"
              "###EstimatedDiskSpace### 0 KB\n");
}

}  // namespace
}  // namespace tessaro::Ramix
