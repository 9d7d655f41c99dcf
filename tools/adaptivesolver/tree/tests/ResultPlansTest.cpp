#include "tools/adaptivesolver/tree/ResultPlans.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <type_traits>

namespace tessaro::Ramix {
namespace {

using testing::LiveCell;
using testing::liveCells;
using testing::makeTree;
using testing::refineLeaves;

// A tree refined to voxels over the domain, with its solution arrays.
// "levels" solution levels below the finest carry values too.
std::unique_ptr<NarrowTree> regularTree(const std::string& domain, int threads, int levels = 0)
{
    auto tree = makeTree<NarrowTree>("<domain>" + domain + "</domain><threads>" + std::to_string(threads)
                                     + "</threads><levels>" + std::to_string(levels) + "</levels>");
    while (refineLeaves(*tree)) {
    }
    tree->allocate(CellArraySet::ratio);
    tree->allocate(CellArraySet::value);
    return tree;
}

double centre(const Box& b, int a) { return 0.5 * (b.lower[a] + b.upper[a]); }

// Velocities linear in the cell centre: the volume-weighted mean over the
// cells of any level that covers the domain exactly is the mean of the
// field over the domain, (lower + upper) / 2 per axis.
TEST(ResultPlansTest, MeanVelocityIsTheVolumeWeightedMeanOfALevel)
{
    for (const int threads : {1, 4}) {
        auto tree = regularTree("(0,0,0)(8,8,8)", threads, 3);
        ASSERT_EQ(tree->minLevel, 0);
        for (const LiveCell& c : liveCells(*tree)) {
            tree->velocityX[c.index] = {centre(c.box, 0), centre(c.box, 0)};
            tree->velocityY[c.index] = {2.0 * centre(c.box, 1), 0.0};
            tree->velocityZ[c.index] = {-centre(c.box, 2), -centre(c.box, 2)};
        }
        MeanVelocityReduction<NarrowTree> reduction(*tree);
        // Levels above the bound nodes' (the block level) walk from the
        // root; a run there after a finer one keeps none of its sums.
        EXPECT_EQ(reduction.plan.targetLevel(), threads > 1 ? 2 : 0);
        for (const std::int16_t level : {3, 2, 1, 0, 3}) {
            const auto mean = reduction.run(level);
            SCOPED_TRACE(std::to_string(threads) + " threads, level " + std::to_string(level));
            EXPECT_NEAR(mean[0], -4.0, 1e-12);
            EXPECT_NEAR(mean[1], 4.0, 1e-12);
            EXPECT_NEAR(mean[2], 4.0, 1e-12);
        }
    }
    // Shape (1, 1, 0): a 2 x 2 x 1 cell weighs 4.
    EXPECT_EQ(shapeVolume(shapeOf({1, 1, 0})), 4.0);
    EXPECT_EQ(shapeVolume(shapeOf({3, 2, 0})), 32.0);
}

// The blocks' pairs are summed lane by lane before the lanes are added and
// halved: with a low lane 1 in two blocks and a high lane 2^53 in one, the
// sum is 2^52 + 1 (per block halves would lose both ones to rounding).
TEST(ResultPlansTest, MeanVelocityAddsTheLanesAfterSummingTheBlocks)
{
    auto tree = regularTree("(0,0,0)(8,8,8)", 4);
    const std::vector<LiveCell> cells = liveCells(*tree);
    const auto at = [&](int x) {
        return *std::find_if(cells.begin(), cells.end(), [&](const LiveCell& c) {
            return c.level == tree->maxLevel && c.box.lower[0] == x && c.box.lower[1] == 0 && c.box.lower[2] == 0;
        });
    };
    const LiveCell first = at(0);
    const LiveCell last = at(7);
    // The two cells lie at opposite ends of x, in different blocks.
    ASSERT_GT(tree->blockCount(), 1u);
    const double big = std::ldexp(1.0, 53);
    tree->velocityZ[first.index] = {1.0, big};
    tree->velocityZ[last.index] = {1.0, 0.0};
    MeanVelocityReduction<NarrowTree> reduction(*tree);
    EXPECT_EQ(reduction.run(tree->maxLevel)[0], (std::ldexp(1.0, 52) + 1.0) / 512.0);
    // In the order z, y, x.
    const std::array<double, 3> zyx = ParallelReduction::runAndSumVector(reduction, tree->maxLevel);
    EXPECT_EQ(zyx, (std::array<double, 3>{(std::ldexp(1.0, 52) + 1.0) / 512.0, 0.0, 0.0}));
}

// The pressure drop of a pressure linear in x over voxel cells: the mean
// on the first layer (x = 0.5) minus that on the last (x = 7.5).
TEST(ResultPlansTest, RatioDifferenceIsTheDropBetweenTheEndLayers)
{
    auto tree = regularTree("(0,0,0)(8,8,8)", 4);
    for (const LiveCell& c : liveCells(*tree)) {
        if (c.level == tree->maxLevel) {
            tree->pressure[c.index] = 0.5 * (c.box.lower[0] + c.box.upper[0]);
        }
    }
    PlaneDifference<NarrowTree> drop(*tree, 0);
    EXPECT_DOUBLE_EQ(ParallelReduction::runRatioDifference(drop, tree->maxLevel), -7.0);

    // One layer along the axis: it is both end layers, so the drop is 0.
    auto thin = regularTree("(0,0,0)(8,8,1)", 1);
    for (const LiveCell& c : liveCells(*thin)) {
        if (c.level == thin->maxLevel) {
            thin->pressure[c.index] = 3.0;
        }
    }
    PlaneDifference<NarrowTree> none(*thin, 2);
    EXPECT_EQ(toString(none.result.regionA), toString(none.result.regionB));
    EXPECT_EQ(toString(none.result.regionA), toString(thin->domain));
    EXPECT_DOUBLE_EQ(ParallelReduction::runRatioDifference(none, thin->maxLevel), 0.0);
}

TEST(ResultPlansTest, MaxEdgeOfALevelAndOfPartlySplitTrees)
{
    auto tree = regularTree("(0,0,0)(16,16,16)", 4);
    MaxEdgeReduction<NarrowTree> reduction(*tree);
    for (std::int16_t level = reduction.plan.targetLevel(); level <= tree->maxLevel; ++level) {
        EXPECT_EQ(reduction.run(level), 16 >> level) << level;
    }
    // A flat domain: the cube's cells stay 16 long along x at level 2.
    auto flat = regularTree("(0,0,0)(16,4,2)", 1);
    MaxEdgeReduction<NarrowTree> flatReduction(*flat);
    EXPECT_EQ(flatReduction.run(2), 4);
    EXPECT_EQ(flatReduction.run(flat->maxLevel), 1);
}

// A task only raises its entry: a larger or equal edge left there by an
// earlier root of the same block stays.
TEST(ResultPlansTest, MaxEdgeEntryIsOnlyRaised)
{
    auto tree = regularTree("(0,0,0)(16,16,16)", 1);
    MaxEdgeReduction<NarrowTree> reduction(*tree);
    BoxCellRef<NarrowTree::Index> root;
    root.box = tree->cube;
    for (const auto& [before, after] : std::vector<std::pair<std::int16_t, std::int16_t>>{
             {9, 9}, {8, 8}, {3, 8}, {-5, 8}}) {
        SweepItemContext state;
        state.levelLimit = 1;
        reduction.maxEdge[0] = before;
        raiseLeafEdgeLimit(*tree, state, root, reduction);
        EXPECT_EQ(reduction.maxEdge[0], after) << before;
        EXPECT_EQ(state.nodeLevel, 0);
    }
}

// A walk that starts on its target level hands over the start record as it is.
TEST(ResultPlansTest, WalkStartingOnItsTargetLevelVisitsTheStartOnce)
{
    auto tree = regularTree("(0,0,0)(4,4,4)", 1);
    BoxCellRef<NarrowTree::Index> start;
    start.index = 5;
    start.field = 7;
    start.box = fromString<Box>("(-3,1,0)(2,2,9)");
    SweepItemContext state;
    state.nodeLevel = 2;
    state.levelLimit = 2;
    int calls = 0;
    visitBoxLeaves(*tree, state, start, [&](const BoxCellRef<NarrowTree::Index>& cell) {
        ++calls;
        EXPECT_EQ(cell.index, 5u);
        EXPECT_EQ(cell.field, 7);
        EXPECT_EQ(cell.box, start.box);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(state.nodeLevel, 2);
}

// Target 2 at a mean of 0.5 scales by 4, target 0.5 at a mean of 2 by
// 0.25; both factors are exact: the two runs restore every value bit for bit;
// the pressure drop follows each factor.
TEST(ResultPlansTest, RescalingTwiceByInverseFactorsRestoresTheSolution)
{
    auto tree = regularTree("(0,0,0)(4,4,4)", 4);
    std::vector<double> before;
    for (const LiveCell& c : liveCells(*tree)) {
        if (c.level == tree->maxLevel) {
            tree->pressure[c.index] = 0.1 * c.box.lower[0] + 0.3;
            tree->velocityX[c.index] = {0.7 * c.box.lower[1], 0.2};
            tree->velocityZ[c.index] = {0.0, 1.0 / 3.0};
            before.push_back(tree->pressure[c.index]);
        }
    }
    tree->pressureDrop = 3.0;
    // The level is a signed 32-bit value with 32-bit cell indices and an
    // unsigned 64-bit value with 64-bit ones.
    static_assert(std::is_same_v<decltype(&VelocityRescaler<NarrowTree>::rescale),
                                 void (VelocityRescaler<NarrowTree>::*)(std::int32_t, double)>);
    static_assert(std::is_same_v<decltype(&VelocityRescaler<WideTree>::rescale),
                                 void (VelocityRescaler<WideTree>::*)(std::uint64_t, double)>);
    VelocityRescaler<NarrowTree> rescaler(*tree);
    rescaler.target = 2.0;
    rescaler.rescale(tree->maxLevel, 0.5);
    EXPECT_EQ(rescaler.factor, 4.0);
    EXPECT_EQ(tree->pressureDrop, 12.0);
    EXPECT_EQ(&rescaler.scaledValue, &tree->pressureDrop);
    std::size_t k = 0;
    for (const LiveCell& c : liveCells(*tree)) {
        if (c.level == tree->maxLevel) {
            EXPECT_EQ(tree->pressure[c.index], 4.0 * before[k++]);
            EXPECT_EQ(tree->velocityZ[c.index][1], 4.0 / 3.0);
        }
    }
    rescaler.target = 0.5;
    rescaler.rescale(tree->maxLevel, 2.0);
    EXPECT_EQ(rescaler.factor, 0.25);
    EXPECT_EQ(tree->pressureDrop, 3.0);
    k = 0;
    for (const LiveCell& c : liveCells(*tree)) {
        if (c.level == tree->maxLevel) {
            EXPECT_EQ(tree->pressure[c.index], before[k++]);
            EXPECT_EQ(tree->velocityX[c.index][0], 0.7 * c.box.lower[1]);
            EXPECT_EQ(tree->velocityZ[c.index][1], 1.0 / 3.0);
        }
    }
}

// Every lane of the three velocity pairs and the pressure of each cell of
// the target level; the cells of the finer level beneath stay as they were.
TEST(ResultPlansTest, RescalingScalesAllValuesOfTheTargetLevelOnly)
{
    auto tree = regularTree("(0,0,0)(4,4,4)", 4, 1);
    const auto level = static_cast<std::int16_t>(tree->maxLevel - 1);
    const auto valuesOf = [&](std::uint64_t i) {
        return std::array<double, 7>{tree->velocityZ[i][0], tree->velocityZ[i][1], tree->velocityY[i][0],
                                     tree->velocityY[i][1], tree->velocityX[i][0], tree->velocityX[i][1],
                                     tree->pressure[i]};
    };
    std::vector<LiveCell> cells;
    for (const LiveCell& c : liveCells(*tree)) {
        if (c.level >= level) {
            const double v = static_cast<double>(c.index);
            tree->velocityZ[c.index] = {v + 0.125, v + 0.25};
            tree->velocityY[c.index] = {v + 0.375, v + 0.5};
            tree->velocityX[c.index] = {v + 0.625, v + 0.75};
            tree->pressure[c.index] = v + 0.875;
            cells.push_back(c);
        }
    }
    std::vector<std::array<double, 7>> before;
    for (const LiveCell& c : cells) {
        before.push_back(valuesOf(c.index));
    }
    VelocityRescaler<NarrowTree> rescaler(*tree);
    rescaler.target = 1.0;
    rescaler.rescale(level, 0.5);
    int scaled = 0;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        std::array<double, 7> expected = before[k];
        if (cells[k].level == level) {
            ++scaled;
            for (double& v : expected) {
                v *= 2.0;
            }
        }
        EXPECT_EQ(valuesOf(cells[k].index), expected) << "cell " << cells[k].index << ", level " << cells[k].level;
    }
    EXPECT_GT(scaled, 0);
    EXPECT_LT(static_cast<std::size_t>(scaled), cells.size());
}

TEST(ResultPlansTest, OutlinesPaintAShellPerCell)
{
    StructureRaster raster;
    raster.box = fromString<Box>("(0,0,0)(8,8,8)");
    raster.data.assign(512, 7);
    BoxCellRef<std::uint32_t> cell;
    cell.box = fromString<Box>("(1,1,1)(2,2,2)");
    OutlineVisitor{raster}(cell);
    EXPECT_EQ(std::count(raster.data.begin(), raster.data.end(), 15), 56);
    EXPECT_EQ(std::count(raster.data.begin(), raster.data.end(), 0), 8);
    EXPECT_EQ(raster.data[static_cast<std::size_t>(raster.index(4, 4, 4))], 15);
    EXPECT_EQ(raster.data[static_cast<std::size_t>(raster.index(5, 6, 5))], 0);
    EXPECT_EQ(raster.data[static_cast<std::size_t>(raster.index(3, 4, 4))], 7);

    // Every voxel of a 4 x 2 x 2 domain at the voxel level: one shell each.
    auto tree = regularTree("(0,0,0)(4,2,2)", 2);
    StructureRaster image;
    image.box = fromString<Box>("(0,0,0)(16,8,8)");
    image.data.assign(16 * 8 * 8, 1);
    ParallelSweep<NarrowTree> plan(*tree, 1);
    makeOutlinePlan(plan, &image);
    plan.levelLimit = static_cast<std::uint32_t>(tree->maxLevel);
    plan.run();
    EXPECT_EQ(std::count(image.data.begin(), image.data.end(), 15), 16 * 56);
    EXPECT_EQ(std::count(image.data.begin(), image.data.end(), 0), 16 * 8);
}

// Kernel maxima per block, combined: the largest value of each of the four
// over the level, never below 0, and a NaN kept out.
TEST(ResultPlansTest, KernelMaximaOfALevel)
{
    auto tree = regularTree("(0,0,0)(8,4,4)", 4);
    const auto kernel = [](const SweepItemContext&, const FaceStencil<std::uint32_t>& s) {
        const double c = static_cast<double>(s.cell);
        return std::array<double, 4>{c, -c - 1.0, s.cell % 7 == 0 ? std::nan("") : 1.0 / (1.0 + c), 0.5};
    };
    ReductionResult result(tree->blockCount());
    ParallelSweep<NarrowTree> plan(*tree, 1);
    bindFaceStencils(plan, [&](const NarrowTree& t, SweepItemContext& state, const FaceStencil<std::uint32_t>& node) {
        reduceBlockMaxima(result, kernel, t, state, node);
    });
    plan.prepare();
    plan.levelLimit = static_cast<std::uint32_t>(tree->maxLevel);
    plan.run();
    double first = 0.0;
    double third = 0.0;
    for (const LiveCell& c : liveCells(*tree)) {
        if (c.level == tree->maxLevel) {
            first = std::max(first, static_cast<double>(c.index));
            if (c.index % 7 != 0) {
                third = std::max(third, 1.0 / (1.0 + static_cast<double>(c.index)));
            }
        }
    }
    const auto largest = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    EXPECT_EQ(largest(result.first), first);
    EXPECT_EQ(largest(result.second), 0.0);
    EXPECT_EQ(largest(result.third), third);
    EXPECT_EQ(largest(result.fourth), 0.5);
}

TEST(ResultPlansTest, RasterPaintsVoxelsAndMarksTheOutside)
{
    StructureRaster raster;
    raster.box = fromString<Box>("(0,0,0)(8,4,4)");
    raster.data.assign(128, 0);
    const Box grid = fromString<Box>("(0,0,0)(2,1,1)");
    const std::vector<std::uint8_t> bytes{3, 9};
    raster.paintVoxel(grid, bytes, {1, 0, 0});
    EXPECT_EQ(std::count(raster.data.begin(), raster.data.end(), 9), 64);
    EXPECT_EQ(raster.data[static_cast<std::size_t>(raster.index(4, 3, 3))], 9);
    EXPECT_EQ(raster.data[static_cast<std::size_t>(raster.index(3, 3, 3))], 0);
    const Box inside = fromString<Box>("(0,0,0)(8,4,2)");
    for (std::int16_t z = 0; z < 4; ++z) {
        raster.markOutside(inside, {0, 0, z});
    }
    EXPECT_EQ(raster.data[static_cast<std::size_t>(raster.index(0, 0, 1))], 0);
    EXPECT_EQ(raster.data[static_cast<std::size_t>(raster.index(0, 0, 2))], 14);
    EXPECT_EQ(std::count(raster.data.begin(), raster.data.end(), 14), 2);
}

// The store plan writes, level by level, the stencils the face-stencil
// store of the solver holds, cell by cell.
TEST(ResultPlansTest, StencilStorePlanFillsTheStencilsOfALevel)
{
    auto tree = regularTree("(0,0,0)(8,4,4)", 4);
    StencilStore<std::uint32_t> reference;
    reference.fill(*tree);
    StencilStore<std::uint32_t> store;
    store.base = reference.base;
    store.stencils.assign(reference.stencils.size(), FaceStencil<std::uint32_t>{});
    for (auto& s : store.stencils) {
        s.field = 9;
        s.cell = 1;
    }
    ParallelSweep<NarrowTree> plan(*tree, 1);
    makeStencilStorePlan(plan, &store);
    plan.levelLimit = static_cast<std::uint32_t>(tree->maxLevel);
    plan.run();
    std::size_t filled = 0;
    for (std::size_t k = 0; k < store.stencils.size(); ++k) {
        const auto& s = store.stencils[k];
        if (s.cell == 1) {
            continue;
        }
        ++filled;
        EXPECT_EQ(s.cell, reference.stencils[k].cell);
        EXPECT_EQ(s.neighbours, reference.stencils[k].neighbours);
        EXPECT_EQ(s.field, 9);
    }
    EXPECT_EQ(filled, 128u);
}

// Layer profiles of a full level: every layer of the domain along the axis
// carries the domain's cross-section, summed over the blocks.
TEST(ResultPlansTest, LayerProfilePlanCoversEachLayerOnce)
{
    auto tree = regularTree("(0,0,0)(8,6,4)", 4);
    for (const int axis : {0, 2}) {
        ReductionResult result(tree->blockCount());
        ParallelSweep<NarrowTree> plan(*tree, 1);
        makeLayerProfilePlan(plan, &result, axis);
        plan.levelLimit = static_cast<std::uint32_t>(tree->maxLevel);
        plan.run();
        std::vector<double> layers(static_cast<std::size_t>(tree->domain.extent(axis)), 0.0);
        for (std::uint64_t b = 0; b < tree->blockCount(); ++b) {
            for (std::size_t i = 0; i < result.layerValues[b].size(); ++i) {
                layers[static_cast<std::size_t>(result.layerStart[b]) + i] += result.layerValues[b][i];
            }
        }
        const double area = 8.0 * 6.0 * 4.0 / tree->domain.extent(axis);
        for (const double v : layers) {
            EXPECT_EQ(v, area) << "axis " << axis;
        }
    }
}

// At the voxel level the cells cover every layer of the domain once, so
// each normalised layer value is 1; a domain off the origin starts its
// layers at its lower bound. Blocks fold in order: 1 and 4 threads agree.
TEST(ResultPlansTest, LayerProfileReductionIsTheCoveredShareOfEachLayer)
{
    for (const char* domain : {"(0,0,0)(8,6,4)", "(2,1,0)(7,6,3)"}) {
        for (const int threads : {1, 4}) {
            auto tree = regularTree(domain, threads);
            LayerProfileReduction<NarrowTree> profile(*tree, 0);
            EXPECT_EQ(profile.firstLayer, tree->domain.lower[0]);
            EXPECT_EQ(ParallelReduction::run(profile, tree->maxLevel), 1.0) << domain;
            EXPECT_EQ(profile.values, std::vector<double>(static_cast<std::size_t>(tree->domain.extent(0)), 1.0));
            // A second run starts from zero again.
            EXPECT_EQ(ParallelReduction::run(profile, tree->maxLevel), 1.0);
        }
    }
}

}  // namespace
}  // namespace tessaro::Ramix
