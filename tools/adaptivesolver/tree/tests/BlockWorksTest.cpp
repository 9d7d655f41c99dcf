/*
 * Tests the work done per block on small trees whose results can be counted by hand: plane and
 * layer reductions, slab indices, visitors, subfield marks, and the octant and region descents.
 * Most tests refine a tree to the voxels, set levelLimit, run a plan or descent that fills
 * per-block slots or visit counters, and compare these with known sums or with the list from
 * liveCells. Counters and result objects are captured by reference, so they have to outlive the
 * last run that fills them.
 */
#include "tools/adaptivesolver/tree/BlockWorks.h"
#include "tools/adaptivesolver/tree/Balance.h"
#include "tools/adaptivesolver/tree/Descent.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <set>

namespace tessaro::Ramix {
namespace {

using testing::liveCells;
using testing::makeTree;
using testing::refineLeaves;
using Ref = BoxCellRef<std::uint32_t>;

// One voxel layer of the 8 x 4 cross section at height z; the lower x and y keep the zero a new
// Box starts with. zPlane(5) covers z 5 to 6, the top layer of the domain.
Box zPlane(int z)
{
    Box b;
    b.upper[0] = 8;
    b.upper[1] = 4;
    b.lower[2] = static_cast<std::int16_t>(z);
    b.upper[2] = static_cast<std::int16_t>(z + 1);
    return b;
}

// A full 8 x 4 x 6 tree over several blocks with solution values on the two
// finest levels, pressure 10 + z at the voxels.
std::unique_ptr<NarrowTree> layeredTree()
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(8,4,6)</domain><threads>2</threads><levels>1</levels>");
    while (refineLeaves(*tree)) {
    }
    tree->allocate(CellArraySet::value);
    for (const auto& c : liveCells(*tree)) {
        if (c.level == tree->maxLevel) {
            tree->pressure[c.index] = 10.0 + c.box.lower[2];
        }
    }
    return tree;
}

// Runs the two reductions on the finest level and the one above it. The plane reduction fills
// first and second with pressure times area and area for regionA, third and fourth with the same
// for regionB; the layer reduction gives each block a start and one area per layer. Either way the
// full cross section of 8 x 4 = 32 has to come out on both levels.
TEST(BlockWorksTest, PlaneAndLayerReductionsAddUpToTheDomainCrossSection)
{
    const auto tree = layeredTree();
    // Blocks of two voxels: both levels lie at or below the plans' nodes.
    ASSERT_EQ(toString(tree->blockGrid), "(0,0,0)(4,2,3)");
    for (const int up : {0, 1}) {
        const auto level = static_cast<std::int16_t>(tree->maxLevel - up);
        ParallelSweep<NarrowTree> planes(*tree, 1);
        ReductionResult planeResult(planes.size());
        planeResult.regionA = zPlane(0);
        planeResult.regionB = zPlane(5);
        bindCellBoxes(planes, [&](const NarrowTree& t, SweepItemContext& ctx, const Ref& node) {
            reduceBlockPlanes(planeResult, 2, t, ctx, node);
        });
        planes.prepare();
        planes.levelLimit = static_cast<std::uint32_t>(level);
        planes.run();
        std::array<double, 4> total{};
        int untouched = 0;
        for (std::uint64_t b = 0; b < planes.size(); ++b) {
            total[0] += planeResult.first[b];
            total[1] += planeResult.second[b];
            total[2] += planeResult.third[b];
            total[3] += planeResult.fourth[b];
            // Blocks are two voxels high, so those over z 2 to 4 meet neither plane and their
            // slots have to stay at zero.
            untouched += planeResult.second[b] == 0.0 && planeResult.fourth[b] == 0.0 && planeResult.first[b] == 0.0;
        }
        SCOPED_TRACE("level " + std::to_string(level));
        EXPECT_EQ(total[1], 32.0);
        EXPECT_EQ(total[3], 32.0);
        // layeredTree sets pressure on the finest level only, so the coarser level is checked by
        // area alone. With 10 + z the planes hold 10 at z 0 and 15 at z 5.
        if (up == 0) {
            EXPECT_EQ(total[0], 32.0 * 10.0);
            EXPECT_EQ(total[2], 32.0 * 15.0);
        }
        EXPECT_GT(untouched, 0);

        ParallelSweep<NarrowTree> layers(*tree, 1);
        ReductionResult layerResult(layers.size());
        bindCellBoxes(layers, [&](const NarrowTree& t, SweepItemContext& ctx, const Ref& node) {
            reduceBlockLayers(layerResult, 2, t, ctx, node);
        });
        layers.prepare();
        layers.levelLimit = static_cast<std::uint32_t>(level);
        layers.run();
        std::map<std::int64_t, double> profile;
        for (std::uint64_t b = 0; b < layers.size(); ++b) {
            for (std::size_t k = 0; k < layerResult.layerValues[b].size(); ++k) {
                // Value k of a block belongs to height layerStart + k. Blocks side by side in x
                // and y share these heights, so their areas add up under one key; a block starting
                // at 2 puts its second value under 3.
                profile[layerResult.layerStart[b] + static_cast<std::int64_t>(k)] += layerResult.layerValues[b][k];
            }
        }
        ASSERT_EQ(profile.size(), 6u);
        for (const auto& [z, area] : profile) {
            EXPECT_EQ(area, 32.0) << "layer " << z;
        }
    }
}

// Each point of the block grid inside the slab stores its position within the slab, x running
// fastest, at its own place in the grid. For point (2,3,2) the place is (2 x 4 + 3) x 4 + 2 = 46
// and the value 3 x 2 + (2 - 1) = 7.
TEST(BlockWorksTest, SlabIndicesOfTheBlockPointsInsideTheSlab)
{
    const auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(64,64,64)</domain><threads>8</threads>");
    ASSERT_EQ(toString(tree->blockGrid), "(0,0,0)(4,4,4)");
    Box slab;
    slab.lower[0] = 1;
    slab.upper[0] = 3;
    slab.upper[1] = 4;
    slab.lower[2] = 2;
    slab.upper[2] = 3;
    std::vector<std::uint64_t> output(64, 999);
    const int order[3] = {0, 1, 2};
    std::array<std::int16_t, 3> point{};
    tree->blockGrid.forEachPoint(order, order + 3, point,
                                 [&](const std::array<std::int16_t, 3>& p) { recordSlabIndex(slab, output, *tree, p); });
    int recorded = 0;
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            for (int z = 0; z < 4; ++z) {
                const auto g = static_cast<std::size_t>((z * 4 + y) * 4 + x);
                const bool inside = x >= 1 && x < 3 && z == 2;
                EXPECT_EQ(output[g], inside ? static_cast<std::uint64_t>(y * 2 + (x - 1)) : 999u) << x << y << z;
                recorded += inside;
            }
        }
    }
    EXPECT_EQ(recorded, 8);
}

// Calls the two visitors directly on hand-made cells, without a descent. Across x the 8 x 4 x 2
// root has a cross section of 4 x 2 = 8, so its pressure of 1.5 gives 12.
TEST(BlockWorksTest, PlaneAndProfileVisitorsWeighByTheCrossSection)
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(8,4,2)</domain><levels>3</levels>");
    tree->allocate(CellArraySet::ratio);
    tree->allocate(CellArraySet::value);
    tree->pressure[0] = 1.5;
    Ref cell;
    cell.box = fromString<Box>("(0,0,0)(8,4,2)");
    double pressure = 0.0;
    double area = 0.0;
    PlanePressureVisitor<NarrowTree>{0, pressure, area, *tree}(cell);
    EXPECT_EQ(area, 8.0);
    EXPECT_EQ(pressure, 12.0);

    // Axis z, slices from base 4: a cell over z 6..10 adds to slices 2 to 5,
    // one reaching past either end of the profile only to those it covers.
    std::vector<double> profile(4, 0.0);
    const AreaProfileVisitor visitor{2, 4, profile};
    cell.box = fromString<Box>("(0,0,6)(2,3,10)");
    visitor(cell);
    // Slot i stands for z = 4 + i. This cell has area 2 x 3 = 6 over z 6 to 10, of which only
    // slots 2 and 3 exist; the next one, over z 0 to 5, reaches only slot 0 with area 1.
    EXPECT_EQ(profile, (std::vector<double>{0.0, 0.0, 6.0, 6.0}));
    cell.box = fromString<Box>("(0,0,0)(1,1,5)");
    visitor(cell);
    EXPECT_EQ(profile, (std::vector<double>{1.0, 0.0, 6.0, 6.0}));
}

// The code packs two-bit fields, ten bits per face counted from 1, so a field starts at bit 10 x
// (face - 1) + 2 x subfield, modulo 64: face 6, subfield 4 is bit 58; face 7, subfield 3 is 66 and
// lands on bit 2. A cell that counts puts a 2 there; a coarser cell counts when its mark is not
// zero, be it positive or negative.
TEST(BlockWorksTest, SubfieldMarksOfVoxelAndMarkedCells)
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(4,4,4)</domain><levels>2</levels>");
    while (refineLeaves(*tree)) {
    }
    tree->allocate(CellArraySet::ratio);
    const std::uint32_t voxel = tree->levelBegin[static_cast<std::size_t>(tree->maxLevel)];
    const std::uint32_t coarse = tree->levelBegin[1];
    struct Case {
        std::uint32_t cell;
        std::int32_t mark;
        std::uint64_t face;
        std::uint64_t subfield;
        std::uint64_t code;
    };
    const Case cases[] = {
        {voxel, 0, 1, 0, 2},                     // the voxel level counts unmarked
        {coarse, 0, 1, 0, 0},                    // an unmarked coarser cell does not
        {coarse, 5, 6, 4, std::uint64_t(2) << 58},
        {coarse, -1, 7, 3, std::uint64_t(2) << 2},  // the shift wraps at 64
    };
    for (const Case& c : cases) {
        tree->cellMark[coarse] = c.mark;
        std::uint64_t code = 0;
        markAcrossSubfield(*tree, c.face, code, c.subfield, c.cell);
        EXPECT_EQ(code, c.code) << c.face << " " << c.subfield;
    }
    // A field already at 3 becomes 2, its neighbours stay.
    std::uint64_t code = 0xfu;
    markAcrossSubfield(*tree, 1, code, 0, voxel);
    // 0xf is two fields of 3; only the lowest turns into 2, giving 0xe. Merely or-ing in a 2 would
    // have left the 3 as it was.
    EXPECT_EQ(code, 0xeu);
}

// Each of the eight octant items takes one corner child of the root; the
// items together visit every cell of the level once, also below a root
// that is split along x only.
// The cells reached keep their own boxes, also where the domain does not
// fill the cube: a corner child's box cut to the domain would halve into
// boxes that are no cells.
TEST(BlockWorksTest, OctantItemsVisitEveryCellOnce)
{
    const struct {
        const char* domain;
        bool partly;
    } cases[] = {{"(0,0,0)(4,4,4)", false}, {"(0,0,0)(4,4,4)", true}, {"(0,0,0)(3,4,2)", false}};
    for (const auto& [domain, partly] : cases) {
        SCOPED_TRACE(domain);
        auto tree = makeTree<NarrowTree>(std::string("<domain>") + domain + "</domain>");
        if (partly) {
            // The root gets its two children by hand before the refining starts, so the eight
            // items share only two children and must not enter either twice.
            tree->addBlockRoot(0, 0, 0, 0x1fc, 0);
            tree->applySplits();
            ASSERT_EQ(childLists(tree->childPattern[0]).count, 2u);
        }
        while (refineLeaves(*tree)) {
        }
        std::map<std::uint64_t, Box> boxes;
        for (const auto& c : liveCells(*tree)) {
            boxes[c.index] = c.box;
        }
        for (std::int16_t level = 1; level <= tree->maxLevel; ++level) {
            std::map<std::uint32_t, int> visits;
            auto count = [&](const EdgeStencil<std::uint32_t>& s) {
                ++visits[s.index[0]];
                EXPECT_EQ(s.box, boxes[s.index[0]]) << toString(s.box);
            };
            SweepItemContext context;
            context.levelLimit = level;
            for (std::uint64_t sweep = 0; sweep < 8; ++sweep) {
                context.sweep = sweep;
                EdgeStencil<std::uint32_t> root;
                descendOctant(count, *tree, context, EdgeStencil<std::uint32_t>::makeRoot(root, *tree));
            }
            std::size_t cells = 0;
            for (const auto& c : liveCells(*tree)) {
                if (c.level == level) {
                    ++cells;
                    // operator[] adds a missing cell with count 0, which fails here; after the
                    // loop the map is larger than the level only if a cell of another level was
                    // visited.
                    EXPECT_EQ(visits[static_cast<std::uint32_t>(c.index)], 1) << partly << " level " << level;
                }
            }
            EXPECT_EQ(visits.size(), cells);
        }
    }
}

// The eight-layer plan on four workers: with each item's sweep offset its
// layer, every run visits each cell of the level once, below the nodes of
// every block.
TEST(BlockWorksTest, EightLayerStencilPlanVisitsEachCellOncePerRun)
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(16,16,8)</domain><threads>4</threads>");
    while (refineLeaves(*tree)) {
    }
    // Atomic because the workers may count at the same time, and sized to the end of the finest
    // level so that every cell index has a counter.
    std::vector<std::atomic<int>> visits(tree->levelEnd[static_cast<std::size_t>(tree->maxLevel)]);
    const auto count = [&visits](const EdgeStencil<std::uint32_t>& s) { ++visits[s.index[0]]; };
    ParallelSweep<NarrowTree> plan(*tree, 8);
    makeStencilPlan(plan, count);
    const std::uint64_t blocks = tree->blockCount();
    for (std::uint64_t item = 0; item < plan.size(); ++item) {
        // Items are numbered layer by layer, one per block: with n blocks, items 0 to n - 1 get
        // offset 0, the next n get 1, up to 7 for the last layer.
        plan.itemSweepOffset[item] = item / blocks;
    }
    const std::int16_t target = plan.targetLevel();
    ASSERT_LT(target, tree->maxLevel);
    for (int run = 1; run <= 2; ++run) {
        for (std::int16_t level = static_cast<std::int16_t>(target + 1); level <= tree->maxLevel; ++level) {
            for (auto& v : visits) {
                v = 0;
            }
            plan.levelLimit = static_cast<std::uint32_t>(level);
            plan.run();
            std::size_t cells = 0;
            for (const auto& c : liveCells(*tree)) {
                if (c.level == level) {
                    ++cells;
                    EXPECT_EQ(visits[c.index].load(), 1) << "run " << run << " level " << level;
                }
            }
            EXPECT_EQ(cells, tree->levelCount[static_cast<std::size_t>(level)]);
        }
    }
    // Each run adds its eight passes: two rounds over, say, two levels make 8 x 2 x 2 = 32. Only
    // the first run starts from base 0, so the later ones check that a nonzero base still reaches
    // every cell once.
    EXPECT_EQ(plan.sweepBase, 8u * 2u * static_cast<std::uint64_t>(tree->maxLevel - target));
}

// Both region descents, from the root to every level, enter exactly the
// cells of that level whose boxes overlap the target, each once: on seeded
// graded trees and on domains off the cube's corner refined with one-sided
// cells, for random non-empty targets inside the domain, thin ones included.
TEST(BlockWorksTest, RegionDescentsVisitTheCellsOverlappingTheTarget)
{
    std::vector<std::unique_ptr<NarrowTree>> trees;
    trees.push_back(testing::randomTree<NarrowTree>(7));
    trees.push_back(testing::randomTree<NarrowTree>(8, testing::mixedFaces));
    for (const char* domain : {"(0,1,0)(8,7,8)", "(0,0,0)(5,8,3)"}) {
        auto tree = makeTree<NarrowTree>(std::string("<domain>") + domain +
                                         "</domain><(0,-1,0)>NoSlip</(0,-1,0)><(0,1,0)>Symmetric</(0,1,0)>");
        std::uint64_t oneSided = 0;
        while (testing::refineLeavesOneSided(*tree, oneSided)) {
        }
        ASSERT_GT(oneSided, 0u);
        trees.push_back(std::move(tree));
    }
    std::mt19937 random(2017);
    for (const auto& tree : trees) {
        const auto cells = liveCells(*tree);
        std::map<std::uint64_t, std::string> boxOf;
        for (const auto& c : cells) {
            boxOf[c.index] = toString(c.box);
        }
        for (int trial = 0; trial < 40; ++trial) {
            Box target;
            for (int a = 0; a < 3; ++a) {
                const int lo = tree->domain.lower[a];
                const int n = tree->domain.extent(a);
                const int from = lo + static_cast<int>(random() % static_cast<unsigned>(n));
                // The extent is at least 1 and ends at the domain's upper side at the latest: with
                // y from 1 to 7 and from = 4, it is 1 to 3.
                const int extent = 1 + static_cast<int>(random() % static_cast<unsigned>(lo + n - from));
                target.lower[a] = static_cast<std::int16_t>(from);
                target.upper[a] = static_cast<std::int16_t>(from + extent);
            }
            for (int level = 0; level <= tree->maxLevel; ++level) {
                std::multiset<std::uint64_t> expected;
                for (const auto& c : cells) {
                    if (c.level == level && detail::overlapsStrictly(c.box, target)) {
                        expected.insert(c.index);
                    }
                }
                SweepItemContext state;
                state.levelLimit = static_cast<std::int16_t>(level);
                std::multiset<std::uint64_t> boxes;
                Ref root;
                root.box = tree->cube;
                // Each record carries its cell's own box and position code 0.
                visitBoxLeavesInRegion(*tree, state, root, target, [&](const Ref& cell) {
                    boxes.insert(cell.index);
                    EXPECT_EQ(cell.field, 0);
                    EXPECT_EQ(toString(cell.box), boxOf.at(cell.index));
                });
                std::multiset<std::uint64_t> stencils;
                auto kernel = [&](const SweepItemContext&, const FaceStencil<std::uint32_t>& stencil, const Box& box) {
                    stencils.insert(stencil.cell);
                    EXPECT_TRUE(detail::overlapsStrictly(box, target));
                };
                FaceStencil<std::uint32_t> top;
                FaceStencil<std::uint32_t>::makeRoot(top, *tree);
                visitStencilLeavesInRegion(*tree, state, top, tree->cube, target, kernel);
                SCOPED_TRACE("target " + toString(target) + " level " + std::to_string(level));
                EXPECT_EQ(boxes, expected);
                EXPECT_EQ(stencils, expected);
                // Both descents use the same state and have to bring nodeLevel back to the 0 they
                // began with; a leftover depth would make the next one stop at the wrong level.
                EXPECT_EQ(state.nodeLevel, 0);
            }
        }
    }
}

}  // namespace
}  // namespace tessaro::Ramix
