/*
 * Checks how a sweep over a cell tree is cut into slabs along z and run slab by slab. The first
 * two tests cover the arithmetic alone: the box that belongs to an item number, and the number of
 * sub-slabs per block layer. The other two run whole plans, where a begin step opens a slab,
 * threads work on block parts inside it and an end step closes it. One of them records that order
 * and counts visited voxels under a mutex; the other streams pressure values through a file and
 * examines the bytes left behind.
 */
#include "tools/adaptivesolver/tree/SlabSweep.h"

#include "tools/adaptivesolver/results/FieldFile.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include "core/testsupport/TestDir.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

#include <atomic>
#include <mutex>

namespace tessaro::Ramix {
namespace {

using testing::makeTree;
using testing::refineLeaves;

// Builds a half-open box, lower bounds included and upper bounds not. Coordinates are narrowed to
// 16 bits, so they must stay within -32768..32767.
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
    // The domain starts at z = 5, inside the first block layer, so this layer is cut to 5..32
    // before it is divided.
    const Box domain = box(0, 0, 5, 100, 90, 120);
    const Box grid = box(0, 0, 0, 4, 3, 4);
    // The item number runs over the four block layers first and over the sub-slabs second: items 0
    // to 3 are the lower halves, 4 to 7 the upper ones. Sub-slabs are 32 / 2 = 16 voxels thick,
    // counted from the cut lower bound: item 4 is block layer 0, sub-slab 1, from 5 + 16 = 21 to
    // the layer's end at 32. Item 7 starts at 96 + 16 = 112 and stops at the domain's 120.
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
    // Item 15 is sub-slab 3 of block layer 3, which the domain cuts to 96..100. With 32 / 4 = 8
    // voxels per sub-slab it would start at 96 + 24 = 120, past the end at 100, so the extent may
    // be negative and callers must not expect exactly 0.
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
    // The trees stay unrefined, since only the block grid, the domain and the block edge enter the
    // count. In the last case the cap gives 4 x 4096 = 16384 slabs, each one voxel thick.
    for (const auto& c : cases) {
        const auto tree = makeTree<NarrowTree>(c.cells);
        EXPECT_EQ(ParallelSweep<NarrowTree>::layersFor(tree->blockGrid, tree->domain,
                                                      blockEdgeOf(*tree)),
                  c.layers)
            << c.cells;
    }
}

// The instrumented run: slabs open one at a time and in order, every block
// part lies in the open slab, every voxel of the region is covered by
// exactly one visited cell per run.
struct SlabRunCheck {
    const Box region;
    std::mutex lock;
    // Number of the slab now open, or -1 between slabs.
    std::int64_t open = -1;
    std::vector<std::uint64_t> begun;
    // Visits per voxel of a 16 x 16 x 16 cube, at (x * 16 + y) * 16 + z. Counts add up over the
    // runs of a plan and are not reset.
    std::vector<int> cover;
    int faults = 0;

    explicit SlabRunCheck(const Box& r) : region(r), cover(static_cast<std::size_t>(4096), 0) {}

    // Clips the cell to the region, not to the open slab, so a cell handed over whole in two slabs
    // would count its voxels twice. The caller must hold the lock, and the region must lie within
    // 0..16 on each axis, as the index is not checked.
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
    // Level 3 cells are two voxels tall: most span two one-voxel slabs. The
    // level-1 cells (8 voxels) lie above the block level (2, the nodes'):
    // those runs walk from the root, slab after slab.
    const Box part = box(3, 0, 6, 16, 9, 11);
    // The second region starts or ends off the 4-voxel block borders on all three axes (x = 3, y =
    // 9, z = 6 and 11), so blocks as well as cells are cut by it.
    const std::pair<int, Box> cases[] = {{3, tree->domain}, {3, part}, {1, tree->domain}, {1, part}};
    for (const auto& [level, region] : cases) {
        SCOPED_TRACE(level);
        SlabRunCheck check(region);
        using Index = std::uint32_t;
        // Declared empty because of a circle: the plan needs a routine when it is built, while the
        // real routine needs the finished plan. The plan gets a lambda that refers to this
        // variable, which must be assigned before the first run.
        std::function<void(const NarrowTree&, SweepItemContext&, const FaceStencilBoxRef<Index>&, const Box&)> routine;
        const auto begin = [&](SlabSweepPlan<NarrowTree>&, std::uint64_t i) {
            std::lock_guard<std::mutex> guard(check.lock);
            // A slab that begins while another is still open counts as a fault.
            check.faults += check.open != -1;
            check.open = static_cast<std::int64_t>(i);
            check.begun.push_back(i);
        };
        const auto end = [&](SlabSweepPlan<NarrowTree>&, std::uint64_t i) {
            std::lock_guard<std::mutex> guard(check.lock);
            // The slab being closed must be the one opened last; resetting to -1 then lets the
            // next one begin.
            check.faults += check.open != static_cast<std::int64_t>(i);
            check.open = -1;
        };
        SlabSweepPlan<NarrowTree> plan(
            *tree, [&](const NarrowTree& t, SweepItemContext& s, const FaceStencilBoxRef<Index>& n, const Box& b) { routine(t, s, n, b); },
            begin, end, 200);
        // 16 x 16 x 14 voxels in block layers of 4 (the last cut to 2): 4 sub-slabs each.
        ASSERT_EQ(plan.sweep.layers, 4u);
        ASSERT_EQ(plan.slabBoxes.size(), 16u);
        const auto visit = slabCellRoutine(plan, [&](const SweepItemContext&, const FaceStencil<Index>&, const Box& cell) {
            std::lock_guard<std::mutex> guard(check.lock);
            check.add(cell);
        });
        routine = [&](const NarrowTree& t, SweepItemContext& s, const FaceStencilBoxRef<Index>& n, const Box& part) {
            {
                // The inner scope releases the mutex before the visit. The cell callback takes the
                // same non-recursive mutex, so holding it further would deadlock.
                std::lock_guard<std::mutex> guard(check.lock);
                // The maximum only keeps the index valid when no slab is open; that case is
                // counted as a fault on its own.
                const Box& slab = plan.slabBoxes[static_cast<std::size_t>(std::max<std::int64_t>(check.open, 0))];
                check.faults += check.open < 0 || part.lower[2] < slab.lower[2] || part.upper[2] > slab.upper[2];
            }
            visit(t, s, n, part);
        };
        plan.region = region;
        ASSERT_EQ(plan.sweep.nodeLevel(), 2);
        plan.sweep.levelLimit = static_cast<std::uint32_t>(level);
        // The second run shows that a plan can be reused: the order of slabs is recorded afresh,
        // while the voxel counts go on from 1 to 2.
        for (int run = 0; run < 2; ++run) {
            check.begun.clear();
            plan.run();
            EXPECT_EQ(check.faults, 0);
            EXPECT_TRUE(std::is_sorted(check.begun.begin(), check.begun.end()));
            for (std::uint64_t i = 0; i < plan.slabBoxes.size(); ++i) {
                const bool opened = std::find(check.begun.begin(), check.begun.end(), i) != check.begun.end();
                // Slabs may be left out of a run, so the ones begun are compared with the plan's
                // own answer instead of with all 16.
                EXPECT_EQ(opened, plan.open(i)) << i;
            }
            for (int x = 0; x < 16; ++x) {
                for (int y = 0; y < 16; ++y) {
                    for (int z = 0; z < 16; ++z) {
                        const bool inside = x >= region.lower[0] && x < region.upper[0] && y >= region.lower[1] &&
                                            y < region.upper[1] && z >= region.lower[2] && z < region.upper[2];
                        // Layers 14 and 15 lie above the domain and must stay at 0, like the
                        // voxels outside the region.
                        EXPECT_EQ(check.cover[static_cast<std::size_t>((x * 16 + y) * 16 + z)], inside ? run + 1 : 0)
                            << x << " " << y << " " << z << " run " << run;
                    }
                }
            }
        }
        EXPECT_EQ(plan.sweep.sweepBase, 8u);
    }
}

// The writer's pattern: every slab reads back its two border layers, adds
// its own points and writes all layers back, so a file that starts at 0
// ends with exactly one contribution per voxel, also in the layers that
// two slabs share; the velocity image is not touched.
TEST(SlabSweepPlanTest, StreamedSlabsAddEachVoxelOnceIntoTheFile)
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(16,16,14)</domain><threads>4</threads>");
    // Down to the blocks, as the geometry analysis leaves every tree.
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(refineLeaves(*tree));
    }
    const std::string path = (tessaro::testing::testDir() / "stream.vap").string();
    const std::uint64_t cells = 16 * 16 * 14;
    // A 16-byte header followed by four 4-byte floats per cell, three for velocity and one for
    // pressure. Zero bytes read as 0.0f.
    tessaro::testing::writeFile(path, std::string(16 + 16 * cells, '\0'));
    const SettingsNode node("field", "<name>" + path + "</name><interval>(0,0,0)(16,16,14)</interval><headerlength>16"
                                     "</headerlength><images>2</images><image1><fields>3</fields><field1>VelocityX"
                                     "</field1><field2>VelocityY</field2><field3>VelocityZ</field3><enabled>1</enabled>"
                                     "</image1><image2><fields>1</fields><field1>Pressure</field1><enabled>1</enabled>"
                                     "</image2>");
    FieldFile file(node);
    using Index = std::uint32_t;
    // Works on the block part itself and ignores the cells. Nothing is locked, so parts handled at
    // the same time must not share a point.
    const auto add = [&file](const NarrowTree&, SweepItemContext&, const FaceStencilBoxRef<Index>&, const Box& part) {
        const int order[3] = {0, 1, 2};
        std::array<std::int16_t, 3> point{};
        part.forEachPoint(order, order + 3, point, [&file](const std::array<std::int16_t, 3>& p) { file.pressureAt(p) += 1.0f; });
    };
    SlabSweepPlan<NarrowTree> plan(
        *tree, add, [&file](SlabSweepPlan<NarrowTree>& p, std::uint64_t i) { loadSlab(p, i, file); },
        [&file](SlabSweepPlan<NarrowTree>& p, std::uint64_t i) { storeSlab(p, i, file); }, 200);
    // The domain has four block layers, so more than four slabs means the layers really are
    // divided and slabs meet inside a block.
    ASSERT_GT(plan.slabBoxes.size(), 4u);
    runSweepPlan(plan, tree->domain, 0);
    // The field file object is still alive here, so the bytes must have been written by the end
    // steps of the slabs and not on its destruction.
    const std::string bytes = tessaro::testing::readFile(path);
    ASSERT_EQ(bytes.size(), 16 + 16 * cells);
    std::vector<float> values(4 * cells);
    std::memcpy(values.data(), bytes.data() + 16, 16 * cells);
    EXPECT_EQ(std::vector<float>(values.begin(), values.begin() + 3 * cells), std::vector<float>(3 * cells, 0.0f));
    for (std::uint64_t z = 0; z < 14; ++z) {
        // The pressure image follows the 3 * cells velocity floats and is stored layer by layer,
        // 16 x 16 = 256 values for each z. A 0 would mean a contribution was overwritten, a 2 that
        // it was added twice.
        const auto layer = values.begin() + static_cast<std::ptrdiff_t>(3 * cells + 256 * z);
        EXPECT_EQ(std::vector<float>(layer, layer + 256), std::vector<float>(256, 1.0f)) << "layer " << z;
    }
}

}  // namespace
}  // namespace tessaro::Ramix
