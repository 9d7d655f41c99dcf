#include "tools/adaptivesolver/driver/SmoothTree.h"

#include "tools/adaptivesolver/driver/tests/GradedTree.h"
#include "tools/adaptivesolver/setup/Conversions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tessaro::Ramix {
namespace {

using testing::GradedTree;
using testing::LiveCell;

// "smooth" on graded 16^3 trees holding a linear pressure and linear
// velocities. Finest cells of at most 3 voxels leave the tree and its
// values as they are, without a pass. Cells of 4 are split until no
// finest cell is longer than 2, with one position-table rebuild per pass
// that changed the tree; cells already small keep their values bit for
// bit, and the new cells of an old cell away from the periodic wrap get
// the linear fields' exact cell and face means (the trees are graded 2:1,
// as the balance leaves them).
TEST(SmoothTreeTest, LargeCellsAreSplitWithTheirValuesInterpolated)
{
    struct Case {
        const char* name;
        int (*width)(int);
        int passes;
    };
    const Case cases[] = {
        {"voxel cells", [](int) { return 1; }, 0},
        {"cells of 2", [](int x) { return x < 8 ? 1 : 2; }, 0},
        {"cells of 4", [](int x) { return x < 8 ? 2 : 4; }, 1},
        {"cells of 4 and 8", [](int x) { return x < 8 ? 4 : 8; }, 2},
    };
    const auto p = [](const double* m) { return 1.0 + 0.5 * m[0] - 0.25 * m[1] + 0.125 * m[2]; };
    const auto u = [](std::size_t c, const double* m) { return 2.0 - (0.5 + 0.1 * c) * m[0] + 0.3 * m[1] + 0.2 * m[2]; };
    const auto values = [&](const NarrowTree& tree, const LiveCell& c) {
        const auto i = static_cast<std::uint32_t>(c.index);
        return std::array<double, 7>{tree.pressure[i],     tree.velocityX[i][0], tree.velocityX[i][1],
                                     tree.velocityY[i][0], tree.velocityY[i][1], tree.velocityZ[i][0],
                                     tree.velocityZ[i][1]};
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GradedTree<NarrowTree> g("<domain>(0,0,0)(16,16,16)</domain><levels>1</levels><threads>2</threads>", k.width);
        NarrowTree& tree = *g.tree;
        // The tags keep the splits the tree was built with, as the geometry
        // passes leave them.
        for (const LiveCell& c : testing::liveCells(tree)) {
            if (c.level < tree.maxLevel && ((tree.childPattern[c.index] >> 8) & 7u) != 0) {
                tree.cellTag[c.index] = 7;
            }
        }
        std::map<std::string, std::array<double, 7>> before;
        std::vector<Box> old;
        for (const LiveCell& c : g.finest()) {
            double m[3];
            for (int a = 0; a < 3; ++a) {
                m[a] = 0.5 * (c.box.lower[a] + c.box.upper[a]);
            }
            const auto i = static_cast<std::uint32_t>(c.index);
            tree.pressure[i] = p(m);
            NarrowTree::ValuePair* pairs[3] = {&tree.velocityX[i], &tree.velocityY[i], &tree.velocityZ[i]};
            for (std::size_t a = 0; a < 3; ++a) {
                double lo[3] = {m[0], m[1], m[2]};
                double hi[3] = {m[0], m[1], m[2]};
                lo[a] = c.box.lower[a];
                hi[a] = c.box.upper[a];
                *pairs[a] = {u(a, lo), u(a, hi)};
            }
            before[toString(c.box)] = values(tree, c);
            old.push_back(c.box);
        }
        int rebuilds = 0;
        const std::unique_ptr<InterpolationTable> table = makeInterpolationTable(false);
        const TermsHolder terms{table.get(), nullptr};
        ::testing::internal::CaptureStdout();
        smoothTree(tree, terms, [&] {
            ++rebuilds;
            g.marks = std::make_unique<ParallelSweep<NarrowTree>>(tree, 1);
            makeCellMarkPlan(*g.marks);
            g.schemes->build();
        });
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(rebuilds, k.passes);
        std::size_t interpolated = 0;
        for (const LiveCell& c : g.finest()) {
            for (int a = 0; a < 3; ++a) {
                EXPECT_LE(c.box.extent(a), 3) << toString(c.box);
            }
            const auto was = before.find(toString(c.box));
            if (was != before.end()) {
                EXPECT_EQ(values(tree, c), was->second) << toString(c.box);
                continue;
            }
            // The old cell it lies in, when that sat away from the domain's faces.
            bool interior = false;
            for (const Box& o : old) {
                bool in = true;
                bool inner = true;
                for (int a = 0; a < 3; ++a) {
                    in = in && o.lower[a] <= c.box.lower[a] && c.box.upper[a] <= o.upper[a];
                    inner = inner && o.lower[a] > 0 && o.upper[a] < 16;
                }
                interior = interior || (in && inner);
            }
            if (!interior || k.passes > 1) {
                // A second pass starts from values the first one took
                // across the periodic wrap.
                continue;
            }
            double m[3];
            for (int a = 0; a < 3; ++a) {
                m[a] = 0.5 * (c.box.lower[a] + c.box.upper[a]);
            }
            const std::array<double, 7> now = values(tree, c);
            EXPECT_NEAR(now[0], p(m), 1e-11) << toString(c.box);
            for (std::size_t a = 0; a < 3; ++a) {
                double lo[3] = {m[0], m[1], m[2]};
                double hi[3] = {m[0], m[1], m[2]};
                lo[a] = c.box.lower[a];
                hi[a] = c.box.upper[a];
                EXPECT_NEAR(now[1 + 2 * a], u(a, lo), 1e-11) << toString(c.box) << a;
                EXPECT_NEAR(now[2 + 2 * a], u(a, hi), 1e-11) << toString(c.box) << a;
            }
            ++interpolated;
        }
        if (k.passes == 1) {
            EXPECT_GT(interpolated, 0u);
        }
    }
}

// The finest values of a smoothed tree by cell box.
using CellValueMap = std::map<std::string, std::array<double, 7>>;

struct SmoothedTree {
    CellValueMap values;
    std::uint64_t nodes = 0;
    std::uint64_t blocks = 0;
    int passes = 0;
    int longest = 0;  // the longest finest-cell edge before smoothing
};

// "smooth" on a graded tree of cells 4 voxels long holding fields that are
// not polynomials (so the transfer rounds), with the block partition of
// the worker count.
SmoothedTree smoothWithWorkers(const std::string& domain, int threads, int width)
{
    GradedTree<NarrowTree> g("<domain>" + domain + "</domain><levels>1</levels><threads>" + std::to_string(threads) +
                                 "</threads>",
                             [width](int) { return width; });
    NarrowTree& tree = *g.tree;
    for (const LiveCell& c : testing::liveCells(tree)) {
        if (c.level < tree.maxLevel && ((tree.childPattern[c.index] >> 8) & 7u) != 0) {
            tree.cellTag[c.index] = 7;
        }
    }
    for (const LiveCell& c : g.finest()) {
        const auto i = static_cast<std::uint32_t>(c.index);
        const double x = c.box.lower[0] + 0.37 * c.box.extent(0);
        const double y = c.box.lower[1] + 0.61 * c.box.extent(1);
        const double z = c.box.lower[2] + 0.13 * c.box.extent(2);
        tree.pressure[i] = std::sin(0.3 * x) * std::cos(0.2 * y) + std::exp(0.05 * z);
        tree.velocityX[i] = {std::sqrt(1.0 + x * y), std::sqrt(2.0 + x * z)};
        tree.velocityY[i] = {std::cos(0.1 * x * z), std::sin(0.7 * y)};
        tree.velocityZ[i] = {1.0 / (1.0 + x + y + z), std::log(2.0 + z * y)};
    }
    const std::unique_ptr<InterpolationTable> table = makeInterpolationTable(false);
    const TermsHolder terms{table.get(), nullptr};
    SmoothedTree out;
    for (const LiveCell& c : g.finest()) {
        for (int a = 0; a < 3; ++a) {
            out.longest = std::max<int>(out.longest, c.box.extent(a));
        }
    }
    ::testing::internal::CaptureStdout();
    smoothTree(tree, terms, [&] {
        ++out.passes;
        g.marks = std::make_unique<ParallelSweep<NarrowTree>>(tree, 1);
        makeCellMarkPlan(*g.marks);
        g.schemes->build();
    });
    ::testing::internal::GetCapturedStdout();
    for (const LiveCell& c : g.finest()) {
        const auto i = static_cast<std::uint32_t>(c.index);
        out.values[toString(c.box)] = {tree.pressure[i],     tree.velocityX[i][0], tree.velocityX[i][1],
                                       tree.velocityY[i][0], tree.velocityY[i][1], tree.velocityZ[i][0],
                                       tree.velocityZ[i][1]};
    }
    out.nodes = tree.nodeCount();
    out.blocks = tree.blockCount();
    return out;
}

// The split requests and the value transfer run per block; a cell left
// whole above the block level (its box spans several blocks) is split by
// the cell above it where the box was last halved, and the merge folds the
// blocks in order. One pass over cells of 4 voxels on one, four and
// fifteen workers (one block, then blocks of 8 or 4 voxels, 4 or 2 on the
// small domain) must end with the same cells, all 2 voxels long, holding
// the same values bit for bit. (Fifteen workers used to leave the small
// domain's cells whole: the requests of cells larger than a block were
// dropped.) Cells of 8 or more take a pass per halving down to 2, the
// later ones interpolating from values the earlier took across the
// periodic wrap; on domains shorter than the cube the wrap used to read
// below the value arrays, so two runs on one worker differed.
// The smoothing loop's flag: the largest edge of the finest cells that take part.
TEST(SmoothTreeTest, LargestFlagIsTheLongestEdgeOfTheFinestCells)
{
    struct Case {
        int (*width)(int);
        std::int16_t largest;
    };
    const Case cases[] = {
        {[](int) { return 1; }, 1},
        {[](int x) { return x < 8 ? 1 : 2; }, 2},
        {[](int x) { return x < 8 ? 4 : 8; }, 8},
    };
    for (const Case& k : cases) {
        GradedTree<NarrowTree> g("<domain>(0,0,0)(16,16,16)</domain><levels>1</levels><threads>2</threads>", k.width);
        EXPECT_EQ(ParallelReduction::runLargestFlag(*g.tree, g.tree->maxLevel), k.largest);
    }
}

// The loop record: half the largest edge is the state its step reads; the
// step runs while that is 2 or more, the stencil tables are rebuilt after
// each step that changed the tree, and a step that changed nothing ends
// the loop. Without a step the loop is a bad call once there is one to run.
TEST(SmoothTreeTest, FlagSweepLoopStepsWhileHalfTheLargestEdgeIsTwoOrMore)
{
    GradedTree<NarrowTree> large("<domain>(0,0,0)(16,16,16)</domain><levels>1</levels><threads>2</threads>",
                                 [](int x) { return x < 8 ? 4 : 8; });
    int steps = 0;
    int rebuilds = 0;
    std::vector<std::int16_t> seen;
    FlagSweepLoop<NarrowTree> loop{*large.tree, large.tree->maxLevel, [&] { ++rebuilds; }, nullptr};
    loop.step = [&] {
        seen.push_back(loop.half);
        return ++steps < 3;
    };
    loop.run();
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(rebuilds, 2);
    EXPECT_EQ(seen, (std::vector<std::int16_t>{4, 4, 4}));

    GradedTree<NarrowTree> small("<domain>(0,0,0)(16,16,16)</domain><levels>1</levels><threads>2</threads>",
                                 [](int x) { return x < 8 ? 1 : 2; });
    FlagSweepLoop<NarrowTree> idle{*small.tree, small.tree->maxLevel, [&] { ++rebuilds; }, nullptr};
    idle.run();
    EXPECT_EQ(idle.half, 1);
    EXPECT_EQ(rebuilds, 2);

    // A largest edge of 4 is the smallest that steps: half of it is 2.
    GradedTree<NarrowTree> least("<domain>(0,0,0)(16,16,16)</domain><levels>1</levels><threads>2</threads>",
                                 [](int x) { return x < 8 ? 2 : 4; });
    seen.clear();
    FlagSweepLoop<NarrowTree> once{*least.tree, least.tree->maxLevel, [&] { ++rebuilds; }, nullptr};
    once.step = [&] {
        seen.push_back(once.half);
        return false;
    };
    once.run();
    EXPECT_EQ(seen, (std::vector<std::int16_t>{2}));
    EXPECT_EQ(rebuilds, 2);

    FlagSweepLoop<NarrowTree> missing{*large.tree, large.tree->maxLevel, [] {}, nullptr};
    EXPECT_THROW(missing.run(), std::bad_function_call);
}

TEST(SmoothTreeTest, WorkerCountsGiveTheSameCellsAndTransferredValues)
{
    struct Case {
        const char* domain;
        int width;
        std::size_t cells;
        std::uint64_t blocks;  // at least, on 4 and 15 workers
    };
    const Case cases[] = {
        {"(0,0,0)(16,16,16)", 4, 16 * 16 * 16 / 8, 64}, {"(0,0,0)(32,32,32)", 4, 32 * 32 * 32 / 8, 64},
        {"(0,0,0)(16,16,16)", 8, 16 * 16 * 16 / 8, 64}, {"(0,0,0)(32,16,16)", 8, 32 * 16 * 16 / 8, 32},
        {"(0,0,0)(32,32,16)", 8, 32 * 32 * 16 / 8, 32},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.domain) + ", cells of " + std::to_string(k.width));
        const SmoothedTree one = smoothWithWorkers(k.domain, 1, k.width);
        EXPECT_EQ(one.values.size(), k.cells);
        // A pass per halving down to 2 voxels, on the shorter domains too
        // (their extra pass only added the one-sided marks that the
        // fixture's splits lacked).
        ASSERT_GE(one.longest, k.width);
        const int halvings = std::countr_zero(static_cast<unsigned>(one.longest)) - 1;
        EXPECT_EQ(one.passes, halvings);
        const SmoothedTree again = smoothWithWorkers(k.domain, 1, k.width);
        ASSERT_EQ(again.values.size(), one.values.size());
        for (const auto& [box, values] : one.values) {
            const auto other = again.values.find(box);
            ASSERT_NE(other, again.values.end()) << box;
            EXPECT_EQ(std::memcmp(other->second.data(), values.data(), sizeof(values)), 0) << "again, " << box;
        }
        for (const int threads : {4, 15}) {
            SCOPED_TRACE(std::to_string(threads) + " workers");
            const SmoothedTree many = smoothWithWorkers(k.domain, threads, k.width);
            EXPECT_GE(many.blocks, k.blocks) << "blocks of 4 voxels or less";
            EXPECT_EQ(many.nodes, one.nodes);
            EXPECT_EQ(many.passes, one.passes);
            ASSERT_EQ(many.values.size(), one.values.size());
            for (const auto& [box, values] : one.values) {
                const auto other = many.values.find(box);
                ASSERT_NE(other, many.values.end()) << box;
                // memcmp also tells -0.0 from 0.0.
                EXPECT_EQ(std::memcmp(other->second.data(), values.data(), sizeof(values)), 0) << box;
            }
        }
    }
}

}  // namespace
}  // namespace tessaro::Ramix
