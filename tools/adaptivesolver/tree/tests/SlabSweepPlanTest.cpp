#include "tools/adaptivesolver/tree/SlabSweep.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace tessaro::Ramix {
namespace {

using testing::makeTree;
using testing::refineLeaves;

Box box(int x0, int y0, int z0, int x1, int y1, int z1)
{
    const int lo[3] = {x0, y0, z0};
    const int hi[3] = {x1, y1, z1};
    Box b;
    for (int a = 0; a < 3; ++a) {
        b.lower[a] = static_cast<std::int16_t>(lo[a]);
        b.upper[a] = static_cast<std::int16_t>(hi[a]);
    }
    return b;
}

TEST(SlabSweepPlanTest, SlabItemsCutEachBlockLayerIntoSubSlabsWithinTheDomain)
{
    const Box domain = box(0, 0, 5, 100, 90, 120);
    const Box grid = box(0, 0, 0, 4, 3, 4);
    const std::pair<int, int> expected[8] = {{5, 21},  {32, 48}, {64, 80}, {96, 112},
                                             {21, 32}, {48, 64}, {80, 96}, {112, 120}};
    for (std::uint64_t i = 0; i < 8; ++i) {
        const Box b = slabItemBox(domain, grid, 32, 2, i);
        EXPECT_EQ(b.lower[2], expected[i].first) << i;
        EXPECT_EQ(b.upper[2], expected[i].second) << i;
        EXPECT_EQ(b.lower[0], 0);
        EXPECT_EQ(b.upper[0], 100);
        EXPECT_EQ(b.upper[1], 90);
    }
    // A sub-slab above the cut layer's end is empty.
    const Box cut = slabItemBox(box(0, 0, 0, 8, 8, 100), grid, 32, 4, 3 + 4 * 3);
    EXPECT_LE(cut.upper[2] - cut.lower[2], 0);
}

TEST(SlabSweepPlanTest, SlabCountKeepsSlabsBelowTheVoxelLimitAndWithinTheBlockEdge)
{
    const struct {
        const char* cells;
        std::uint64_t layers;
    } cases[] = {
        {"<domain>(0,0,0)(64,64,64)</domain>", 1},
        {"<domain>(0,0,0)(1000,1000,300)</domain>", 4},
        {"<domain>(0,0,0)(1024,1024,1024)</domain>", 16},
        // 2^42 voxels over four block layers would need more sub-slabs than
        // a block of 4096 voxels has layers.
        {"<domain>(0,0,0)(16384,16384,16384)</domain><threads>8</threads>", 4096},
    };
    for (const auto& c : cases) {
        const auto tree = makeTree<NarrowTree>(c.cells);
        EXPECT_EQ(slabLayerCount(tree->blockGrid, *tree), c.layers) << c.cells;
    }
}

// The instrumented run: slabs open one at a time and in order, every block
// part lies in the open slab, every voxel of the region is covered by
// exactly one visited cell per run.
struct SlabRunCheck {
    const Box region;
    std::mutex lock;
    std::int64_t open = -1;
    std::vector<std::uint64_t> begun;
    std::vector<int> cover;
    int faults = 0;

    explicit SlabRunCheck(const Box& r) : region(r), cover(static_cast<std::size_t>(4096), 0) {}

    void add(const Box& cell)
    {
        const Box b = detail::boxCut(cell, region);
        for (int x = b.lower[0]; x < b.upper[0]; ++x) {
            for (int y = b.lower[1]; y < b.upper[1]; ++y) {
                for (int z = b.lower[2]; z < b.upper[2]; ++z) {
                    ++cover[static_cast<std::size_t>((x * 16 + y) * 16 + z)];
                }
            }
        }
    }
};

TEST(SlabSweepPlanTest, SlabsOpenOneAtATimeAndTheirCellsTileTheRegion)
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(16,16,14)</domain><threads>4</threads>");
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(refineLeaves(*tree));
    }
    for (const Box& region : {tree->domain, box(3, 0, 6, 16, 9, 11)}) {
        SlabRunCheck check(region);
        using Index = std::uint32_t;
        std::function<void(const NarrowTree&, SweepItemContext&, const StencilBox<Index>&, const Box&)> routine;
        const auto begin = [&](SlabSweepPlan<NarrowTree>&, std::uint64_t i) {
            std::lock_guard<std::mutex> guard(check.lock);
            check.faults += check.open != -1;
            check.open = static_cast<std::int64_t>(i);
            check.begun.push_back(i);
        };
        const auto end = [&](SlabSweepPlan<NarrowTree>&, std::uint64_t i) {
            std::lock_guard<std::mutex> guard(check.lock);
            check.faults += check.open != static_cast<std::int64_t>(i);
            check.open = -1;
        };
        SlabSweepPlan<NarrowTree> plan(
            *tree, [&](const NarrowTree& t, SweepItemContext& s, const StencilBox<Index>& n, const Box& b) { routine(t, s, n, b); },
            begin, end, 200);
        // 16 x 16 x 14 voxels in block layers of 4 (the last cut to 2): 4 sub-slabs each.
        ASSERT_EQ(plan.sweep.layers, 4u);
        ASSERT_EQ(plan.slabBoxes.size(), 16u);
        const auto visit = slabCellRoutine(plan, [&](const SweepItemContext&, const FaceStencil<Index>&, const Box& cell) {
            std::lock_guard<std::mutex> guard(check.lock);
            check.add(cell);
        });
        routine = [&](const NarrowTree& t, SweepItemContext& s, const StencilBox<Index>& n, const Box& part) {
            {
                std::lock_guard<std::mutex> guard(check.lock);
                const Box& slab = plan.slabBoxes[static_cast<std::size_t>(std::max<std::int64_t>(check.open, 0))];
                check.faults += check.open < 0 || part.lower[2] < slab.lower[2] || part.upper[2] > slab.upper[2];
            }
            visit(t, s, n, part);
        };
        plan.region = region;
        // Level 3 cells are two voxels tall: most span two one-voxel slabs.
        plan.sweep.levelLimit = 3;
        for (int run = 0; run < 2; ++run) {
            check.begun.clear();
            plan.run();
            EXPECT_EQ(check.faults, 0);
            EXPECT_TRUE(std::is_sorted(check.begun.begin(), check.begun.end()));
            for (std::uint64_t i = 0; i < plan.slabBoxes.size(); ++i) {
                const bool opened = std::find(check.begun.begin(), check.begun.end(), i) != check.begun.end();
                EXPECT_EQ(opened, plan.open(i)) << i;
            }
            for (int x = 0; x < 16; ++x) {
                for (int y = 0; y < 16; ++y) {
                    for (int z = 0; z < 16; ++z) {
                        const bool inside = x >= region.lower[0] && x < region.upper[0] && y >= region.lower[1] &&
                                            y < region.upper[1] && z >= region.lower[2] && z < region.upper[2];
                        EXPECT_EQ(check.cover[static_cast<std::size_t>((x * 16 + y) * 16 + z)], inside ? run + 1 : 0)
                            << x << " " << y << " " << z << " run " << run;
                    }
                }
            }
        }
        EXPECT_EQ(plan.sweep.sweepBase, 8u);
    }
}

}  // namespace
}  // namespace tessaro::Ramix
