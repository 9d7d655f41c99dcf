/*
 * Tests the plan that lets blocks of a periodic grid be swept in parallel over several layers
 * without face neighbours running together. An item is one block in one layer; ordering the fronts
 * gives it a place in the run, a pass number, a traversal direction and links to the items before
 * and after it. Barriers can then be added or links removed, and tasks are filled in before the
 * plan is run. The tests compare orders and link counts with worked formulas, then run real tasks
 * and watch for overlaps and wrong order.
 */
#include "tools/adaptivesolver/tree/ParallelSweep.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/tree/AdaptiveTree.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace tessaro::Ramix {
namespace {

using testing::makeTree;
using Plan = ParallelSweepBuffers<NarrowTree>;

// Links are stored with repetition, so the tests count occurrences rather than ask whether an item
// is present.
std::size_t countOf(const std::vector<std::uint64_t>& list, std::uint64_t value)
{
    return static_cast<std::size_t>(std::count(list.begin(), list.end(), value));
}

// A 4 x 4 x 4 block grid (64^3 voxels, eight workers).
std::unique_ptr<NarrowTree> cubeGrid()
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(64,64,64)</domain><threads>8</threads>");
    EXPECT_EQ(toString(tree->blockGrid), "(0,0,0)(4,4,4)");
    return tree;
}

// A link is made for the layer before, the same layer and the layer after. With one layer all
// three wrap onto the same item, so six neighbours give 6 * 3 = 18 entries, split between
// successors and predecessors by order.
TEST(ParallelSweepBuffersTest, FrontsOfOneLayerFollowTheDiagonalsWithEveryLinkThreeTimes)
{
    const auto tree = cubeGrid();
    Plan plan(*tree, 1);
    plan.orderFronts(tree->blockGrid, false);
    const Box& g = tree->blockGrid;
    for (std::int16_t x = 0; x < 4; ++x) {
        for (std::int16_t y = 0; y < 4; ++y) {
            for (std::int16_t z = 0; z < 4; ++z) {
                const std::uint64_t a = plan.neighbourItem(0, g, {x, y, z}, 0);
                ASSERT_EQ(a, static_cast<std::uint64_t>(x + 4 * y + 16 * z));
                EXPECT_EQ(plan.itemPoint[a], (Plan::BlockPoint{x, y, z}));
                // A step to a face neighbour changes x + y + z by one modulo 4, also across the
                // wrap from 3 to 0, so neighbours land on different fronts.
                EXPECT_EQ(plan.itemOrder[a], static_cast<std::uint64_t>((x + y + z + 1) % 4));
                EXPECT_EQ(plan.itemSweepOffset[a], 0u);
                EXPECT_TRUE(plan.itemFlags[a]);
                for (int d = 1; d <= 6; ++d) {
                    const std::uint64_t n = plan.neighbourItem(0, g, {x, y, z}, d);
                    const auto& list = plan.itemOrder[n] > plan.itemOrder[a] ? plan.successors[a] : plan.predecessors[a];
                    EXPECT_EQ(countOf(list, n), 3u) << d;
                }
                EXPECT_EQ(plan.successors[a].size() + plan.predecessors[a].size(), 18u);
            }
        }
    }
    // Across the periodic wrap the last block runs first.
    EXPECT_EQ(plan.itemOrder[plan.neighbourItem(0, g, {3, 0, 0}, 0)], 0u);
    // Block 3 along x has front (3 + 1) % 4 = 0 and block 0 has front 1, so the wrapped link
    // points from item 3 to item 0, against the direction of the coordinates.
    EXPECT_EQ(plan.itemOrder[plan.neighbourItem(0, g, {0, 0, 0}, 0)], 1u);
    EXPECT_EQ(countOf(plan.successors[3], 0), 3u);
    EXPECT_EQ(countOf(plan.predecessors[0], 3), 3u);
}

// With two layers the fronts have period 2 * 4 = 8. The unpermuted front w selects the place in
// the run and the direction from the tables, while the pass number is still w / 4, taken before
// the permutation.
TEST(ParallelSweepBuffersTest, PermutedFrontsOverTwoLayers)
{
    const auto tree = cubeGrid();
    Plan plan(*tree, 2);
    plan.orderFronts(tree->blockGrid, true);
    // M = 4: perm (0, 2, 3, 1, 7, 5, 4, 6), forward (1, 1, 0, 0, 0, 0, 1, 1).
    const std::uint64_t perm[8] = {0, 2, 3, 1, 7, 5, 4, 6};
    const bool forward[8] = {true, true, false, false, false, false, true, true};
    for (std::int32_t j = 0; j < 2; ++j) {
        for (std::int16_t x = 0; x < 4; ++x) {
            for (std::int16_t z = 0; z < 4; ++z) {
                const std::uint64_t a = plan.neighbourItem(j, tree->blockGrid, {x, 1, z}, 0);
                // The y term is fixed at 1. For layer 0 and x = z = 0 this gives (8 - 3 + 1) % 8 =
                // 6, hence place 4, forward traversal and pass 1, although the item belongs to the
                // first layer.
                const std::uint64_t w = static_cast<std::uint64_t>(4 * j + 8 - 3 + x + 1 + z) % 8;
                EXPECT_EQ(plan.itemOrder[a], perm[w]);
                EXPECT_EQ(plan.itemFlags[a], forward[w]);
                EXPECT_EQ(plan.itemSweepOffset[a], w / 4);
            }
        }
    }
    // Layer steps wrap: layer 2 is layer 0, layer -1 is layer 1.
    EXPECT_EQ(plan.neighbourItem(2, tree->blockGrid, {1, 2, 3}, 0), plan.neighbourItem(0, tree->blockGrid, {1, 2, 3}, 0));
    EXPECT_EQ(plan.neighbourItem(-1, tree->blockGrid, {1, 2, 3}, 0), plan.neighbourItem(1, tree->blockGrid, {1, 2, 3}, 0));
}

// M = 1 rounds the half up (h = 1): perm (0, 1), forward (1, 0), so one
// block's layers keep their order and alternate the traversal direction.
TEST(ParallelSweepBuffersTest, PermutedFrontsOfOneBlockAlternateTheDirectionPerLayer)
{
    const auto single = makeTree<NarrowTree>("<domain>(0,0,0)(8,8,8)</domain>");
    ASSERT_EQ(toString(single->blockGrid), "(0,0,0)(1,1,1)");
    Plan plan(*single, 3);
    plan.orderFronts(single->blockGrid, true);
    for (std::uint64_t j = 0; j < 3; ++j) {
        EXPECT_EQ(plan.itemOrder[j], j);
        EXPECT_EQ(plan.itemSweepOffset[j], j);
        EXPECT_EQ(plan.itemFlags[j], j % 2 == 0) << j;
    }
    // Layer 0 precedes both others: seven directions on the layers above and below.
    EXPECT_EQ(countOf(plan.successors[0], 1), 7u);
    // With three layers, layer 2 is also the layer before layer 0 by the wrap. The block and its
    // six face neighbours are all the same block here, which gives the seven links.
    EXPECT_EQ(countOf(plan.successors[0], 2), 7u);
    EXPECT_TRUE(plan.predecessors[0].empty());
}

TEST(ParallelSweepBuffersTest, ShortGridEdgesLinkTwiceOrNotAtAll)
{
    // One worker: a single block is its own neighbour everywhere.
    const auto single = makeTree<NarrowTree>("<domain>(0,0,0)(8,8,8)</domain>");
    // All neighbours and layer steps wrap onto the item itself. Such self links must be left out,
    // or the item would wait for itself and could not be a start item.
    Plan one(*single, 1);
    one.orderFronts(single->blockGrid, false);
    EXPECT_TRUE(one.successors[0].empty());
    EXPECT_TRUE(one.predecessors[0].empty());
    EXPECT_EQ(one.startItems, std::vector<std::uint64_t>{0});

    // Two blocks along z: both neighbours along z are the same block, so
    // with one layer its link is listed six times.
    const auto flat = makeTree<NarrowTree>("<domain>(0,0,0)(64,64,16)</domain><threads>8</threads>");
    const Box g = flat->blockGrid;
    ASSERT_EQ(g.extent(2), 2);
    ASSERT_EQ(toString(g), "(0,0,0)(8,8,2)");
    Plan plan(*flat, 1);
    plan.orderFronts(g, false);
    for (std::int16_t z = 0; z < 2; ++z) {
        const std::uint64_t a = plan.neighbourItem(0, g, {1, 0, z}, 0);
        // Directions 5 and 6 are the two faces along z. With an extent of 2 they reach the same
        // block, one directly and one by the wrap.
        const std::uint64_t n = plan.neighbourItem(0, g, {1, 0, z}, 5);
        ASSERT_EQ(n, plan.neighbourItem(0, g, {1, 0, z}, 6));
        // Offset from the shortest edge, period from the longest:
        // w = (x + y + z + 8 - (2 - 1)) mod 8.
        EXPECT_EQ(plan.itemOrder[a], static_cast<std::uint64_t>((1 + 0 + z + 7) % 8)) << z;
        // The block at z = 0 gets front 8 % 8 = 0 and the one at z = 1 gets front 1, so the six
        // entries are successors for the first and predecessors for the second.
        const auto& list = plan.itemOrder[n] > plan.itemOrder[a] ? plan.successors[a] : plan.predecessors[a];
        EXPECT_EQ(countOf(list, n), 6u);
    }
}

// Each task raises its own flag before it looks at its neighbours' flags, so of two overlapping
// tasks the later one can see the other. The edge of 4 keeps a block from being its own neighbour,
// which would count as a clash.
TEST(ParallelSweepBuffersTest, FaceNeighboursNeverRunAtOnce)
{
    const auto tree = cubeGrid();
    for (const std::uint64_t layers : {1u, 3u}) {
        Plan plan(*tree, layers);
        plan.orderFronts(tree->blockGrid, layers == 3);
        std::vector<std::atomic<int>> running(plan.size());
        std::atomic<int> clashes{0};
        std::atomic<int> runs{0};
        for (std::uint64_t item = 0; item < plan.size(); ++item) {
            plan.tasks[item] = [&, item] {
                running[item] = 1;
                const auto p = plan.itemPoint[item];
                // Items are numbered layer by layer, so dividing by the block count recovers the
                // layer.
                const auto layer = static_cast<std::int32_t>(item / tree->blockCount());
                for (int d = 1; d <= 6; ++d) {
                    if (running[plan.neighbourItem(layer, tree->blockGrid, p, d)] != 0) {
                        ++clashes;
                    }
                }
                // The pause keeps the flag up long enough for a neighbour that wrongly runs at the
                // same time to notice it.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                running[item] = 0;
                ++runs;
            };
        }
        // Repeated runs show that the links and counters of a plan can be used again. Each run
        // moves sweepBase on by the number of layers, for example to 9 after three runs with three
        // layers.
        for (int r = 0; r < 3; ++r) {
            plan.run();
        }
        EXPECT_EQ(clashes, 0) << layers;
        EXPECT_EQ(runs, static_cast<int>(3 * plan.size()));
        EXPECT_EQ(plan.sweepBase, 3 * layers);
    }
}

// A direction is a number in base 3 with digits for x, y and z, lowest first: 0 spans the whole
// axis, 1 picks the lower layer of blocks and 2 the upper. Direction 8 is 2 + 3 * 2, the edge at
// upper x and upper y. The faces are the directions with a single nonzero digit.
TEST(ParallelSweepBuffersTest, LayerBoxesAndFaceDirections)
{
    const Box grid = fromString<Box>("(0,0,0)(4,2,2)");
    const std::pair<std::uint32_t, const char*> boxes[] = {
        {0, "(0,0,0)(4,2,2)"}, {1, "(0,0,0)(1,2,2)"}, {2, "(3,0,0)(4,2,2)"},
        {8, "(3,1,0)(4,2,2)"}, {9, "(0,0,0)(4,2,1)"}, {26, "(3,1,1)(4,2,2)"},
    };
    for (const auto& [direction, box] : boxes) {
        EXPECT_EQ(toString(layerBox(grid, direction)), box) << direction;
    }
    const std::uint32_t directions[6] = {1, 2, 3, 6, 9, 18};
    for (std::uint64_t f = 0; f < 6; ++f) {
        EXPECT_EQ(faceLayerDirection(f), directions[f]) << f;
    }
}

// Barriers for the +x side of the grid, on one worker (one block) and on
// four: the barrier of pass s waits for exactly the side's items of pass
// s, and the side's items of pass s + 1 wait for it. Every item records
// when it starts and ends; at the finest level the barriers fold the
// sweep numbers in order, on a coarser level they only keep the order.
TEST(ParallelSweepBuffersTest, LayerBarriersRunBetweenTheirSidesPasses)
{
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(threads);
        const auto tree = makeTree<NarrowTree>(std::string("<domain>(0,0,0)(64,32,32)</domain><threads>") + threads +
                                               "</threads>");
        const Box& g = tree->blockGrid;
        const std::uint64_t blocks = tree->blockCount();
        const std::uint64_t layers = 5;
        // Four workers: more than one block across x, so the side is part
        // of the grid.
        EXPECT_EQ(g.extent(0) > 1, std::string(threads) == "4");
        for (const bool permute : {false, true}) {
            Plan plan(*tree, layers);
            plan.orderFronts(g, permute);
            const std::uint64_t count = plan.size();
            ASSERT_EQ(count, layers * blocks);
            // Direction 0 names no side, so no barriers are added and the plan keeps its size.
            plan.addLayerBarriers(g, 0, [](std::uint64_t) {});
            EXPECT_EQ(plan.size(), count);
            std::vector<std::uint64_t> folds;
            // One barrier per pass is appended behind the block items, which makes the barrier of
            // pass s item count + s. The list needs no lock, because each barrier waits for side
            // items that themselves wait for the barrier before it.
            plan.addLayerBarriers(g, 2, [&folds](std::uint64_t sweep) { folds.push_back(sweep); });
            ASSERT_EQ(plan.size(), count + layers);
            const auto onSide = [&](std::uint64_t j) { return plan.itemPoint[j][0] == g.upper[0] - 1; };
            // Comparing sorted lists for equality also rules out repeated links, unlike the links
            // between blocks, which may occur several times.
            for (std::uint64_t s = 0; s < layers; ++s) {
                std::vector<std::uint64_t> expected;
                for (std::uint64_t j = 0; j < count; ++j) {
                    if (onSide(j) && plan.itemSweepOffset[j] == s) {
                        expected.push_back(j);
                    }
                }
                // One item of the side per block on it and pass.
                EXPECT_EQ(expected.size(), blocks / static_cast<std::uint64_t>(g.extent(0)));
                std::vector<std::uint64_t> before = plan.predecessors[count + s];
                std::sort(before.begin(), before.end());
                EXPECT_EQ(before, expected) << s;
                if (s > 0) {
                    std::vector<std::uint64_t> after = plan.successors[count + s - 1];
                    std::sort(after.begin(), after.end());
                    EXPECT_EQ(after, expected) << s;
                }
            }
            // No later pass exists within the plan, so nothing waits for the last barrier.
            EXPECT_TRUE(plan.successors[count + layers - 1].empty());
            std::atomic<std::uint64_t> clock{0};
            std::vector<std::uint64_t> start(plan.size());
            std::vector<std::uint64_t> end(plan.size());
            for (std::uint64_t item = 0; item < plan.size(); ++item) {
                // The task already stored is moved into the timing wrapper, so that the barriers
                // still do their folding. No work was given to the block items here, hence the
                // test before the call.
                auto work = std::move(plan.tasks[item]);
                plan.tasks[item] = [&, item, work] {
                    // Every increment of the shared clock yields a different number, so starts and
                    // ends on different threads can be compared directly.
                    start[item] = ++clock;
                    if (work) {
                        work();
                    }
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                    end[item] = ++clock;
                };
            }
            for (const std::int16_t level : {tree->maxLevel, static_cast<std::int16_t>(tree->maxLevel - 2)}) {
                folds.clear();
                // The base has to be read before the run, which advances it; the numbers passed to
                // the barriers count from the old value.
                const std::uint64_t base = plan.sweepBase;
                plan.levelLimit = level;
                plan.run();
                for (std::uint64_t j = 0; j < count; ++j) {
                    if (!onSide(j)) {
                        continue;
                    }
                    const std::uint64_t s = plan.itemSweepOffset[j];
                    // A side item of pass 2 must end before barrier 2 starts and may start only
                    // after barrier 1 has ended. These bounds hold at both levels, whether or not
                    // anything is folded.
                    EXPECT_LT(end[j], start[count + s]) << j;
                    if (s > 0) {
                        EXPECT_GT(start[j], end[count + s - 1]) << j;
                    }
                }
                std::vector<std::uint64_t> expected;
                // At the finest level the expected list is base to base + 4 in rising order. At
                // the coarser level it stays empty, so the callback must not be called there at
                // all.
                if (level == tree->maxLevel) {
                    for (std::uint64_t s = 0; s < layers; ++s) {
                        expected.push_back(base + s);
                    }
                }
                EXPECT_EQ(folds, expected);
            }
        }
    }
}

// Removal works on links that orderFronts has made, so it comes second. What remains joins
// different blocks at the same z; links along z and links from a block to itself in another layer
// are gone.
TEST(ParallelSweepBuffersTest, DroppingCrossLayerLinksKeepsTheXAndYNeighboursOfOneLayer)
{
    const auto tree = cubeGrid();
    Plan plan(*tree, 2);
    plan.orderFronts(tree->blockGrid, false);
    plan.keepPlaneEdges();
    std::size_t kept = 0;
    for (std::uint64_t j = 0; j < plan.size(); ++j) {
        for (const auto* list : {&plan.successors[j], &plan.predecessors[j]}) {
            for (const std::uint64_t k : *list) {
                EXPECT_EQ(plan.itemPoint[k][2], plan.itemPoint[j][2]);
                EXPECT_NE(plan.itemPoint[k], plan.itemPoint[j]);
                ++kept;
            }
        }
        for (const std::uint64_t k : plan.successors[j]) {
            // Both ends of a link must be dropped together. If a predecessor entry outlived its
            // successor entry, an item would wait for a signal that does not come.
            EXPECT_EQ(countOf(plan.predecessors[k], j), countOf(plan.successors[j], k));
        }
    }
    // Without this the checks above would also pass on a plan whose links had all been removed.
    EXPECT_GT(kept, 0u);
    plan.prepare();
}

}  // namespace
}  // namespace tessaro::Ramix
