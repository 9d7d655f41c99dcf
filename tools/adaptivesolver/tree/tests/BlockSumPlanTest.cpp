/*
 * Checks the per-block sums of BlockSumPlan, and the records a descent hands out, against
 * hand-worked totals and the cell list of liveCells. Both tests refine a tree fully with
 * regularTree and set levelLimit before each run or descent. The first adds up the plan's
 * per-block slots level by level; the second walks from the root to one level and compares each
 * record with the cell it names.
 */
#include "tools/adaptivesolver/tree/BlockPlans.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tessaro::Ramix {
namespace {

using testing::LiveCell;
using testing::liveCells;
using testing::makeTree;
using testing::refineLeaves;

// Refines until refineLeaves reports nothing left to split, and only then allocates the per-cell
// arrays, so that they are made for the final set of cells.
std::unique_ptr<NarrowTree> regularTree(const std::string& domain, int threads)
{
    auto tree = makeTree<NarrowTree>("<domain>" + domain + "</domain><threads>" + std::to_string(threads)
                                     + "</threads><levels>4</levels>");
    while (refineLeaves(*tree)) {
    }
    tree->allocate(CellArraySet::ratio);
    tree->allocate(CellArraySet::value);
    return tree;
}

// Volume-weighted sums of every level that covers the 8 x 8 x 8 domain:
// the volume itself and the integral of the x centre, 512 x 4; the pairs
// hold the same sum in both halves. The shape classes the descent carries
// give the volumes.
TEST(BlockSumPlanTest, SumsAreVolumeIntegralsOfTheKernelValues)
{
    for (const int threads : {1, 4}) {
        auto tree = regularTree("(0,0,0)(8,8,8)", threads);
        ASSERT_LE(tree->minLevel, 0);
        for (const LiveCell& c : liveCells(*tree)) {
            // Each cell of each level stores its own x centre, so the integral is the same at
            // whichever level it is taken: the root gives 512 x 4 = 2048, its halves along x give
            // 256 x 2 + 256 x 6 = 2048.
            tree->pressure[c.index] = 0.5 * (c.box.lower[0] + c.box.upper[0]);
        }
        const NarrowTree* t = tree.get();
        const auto kernel = [t](const SweepItemContext&, const FaceStencil<std::uint32_t>& s) {
            return std::array<double, 4>{1.0, t->pressure[s.cell], -1.0, 2.0};
        };
        BlockSumPlan<NarrowTree, decltype(kernel)> plan(*tree, kernel);
        // One plan object serves all these levels with only levelLimit changed, so sums left over
        // from one run would spoil the next total.
        for (std::int16_t level = plan.targetLevel(); level <= tree->maxLevel; ++level) {
            plan.levelLimit = static_cast<std::uint32_t>(level);
            plan.run();
            std::array<double, 4> total{};
            for (std::uint64_t b = 0; b < tree->blockCount(); ++b) {
                EXPECT_EQ(plan.firstPairs[b][0], plan.firstPairs[b][1]);
                total[0] += plan.firstPairs[b][0];
                total[1] += plan.secondPairs[b][1];
                total[2] += plan.thirdPairs[b][0];
                total[3] += plan.scalars[b];
            }
            SCOPED_TRACE(std::to_string(threads) + " threads, level " + std::to_string(level));
            // Exact comparison works because volumes and half-integer centres this small are
            // represented exactly in a double.
            EXPECT_EQ(total[0], 512.0);
            EXPECT_EQ(total[1], 2048.0);
            EXPECT_EQ(total[2], -512.0);
            EXPECT_EQ(total[3], 1024.0);
        }
    }
}

// The seven-point records of the binding descent carry each node's face
// stencil, its place in its parent and its voxel box.
TEST(BlockSumPlanTest, StencilRecordsCarryPlaceAndBox)
{
    auto tree = regularTree("(0,0,0)(8,4,4)", 4);
    std::map<std::uint64_t, Box> boxes;
    for (const LiveCell& c : liveCells(*tree)) {
        boxes[c.index] = c.box;
    }
    for (std::int16_t level = 0; level <= tree->maxLevel; ++level) {
        SweepItemContext context;
        context.levelLimit = level;
        int nodes = 0;
        using Record = PlacedFaceStencilRef<std::uint32_t>;
        Record root;
        ParallelSweep<std::remove_reference_t<decltype(*tree)>>::descendToBlocks(*tree, context, Record::makeRoot(root, *tree), tree->cube,
                              [&](const Record& r, const Box&) {
                                  EXPECT_EQ(context.nodeLevel, level);
                                  EXPECT_EQ(r.box, boxes.at(r.stencil.cell));
                                  if (level > 0) {
                                      const DirectionTriple& d = neighbourDirections27[r.position];
                                      EXPECT_TRUE(d.x != 0 && d.y != 0 && d.z != 0);
                                  }
                                  ++nodes;
                              });
        // A cell skipped or entered twice shows up here as a wrong count; the box check alone
        // would pass both.
        EXPECT_EQ(nodes, static_cast<int>(tree->levelCount[static_cast<std::size_t>(level)]));
    }
}

}  // namespace
}  // namespace tessaro::Ramix
