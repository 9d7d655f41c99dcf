#include "tools/adaptivesolver/kernels/NeighbourhoodGather.h"

#include "tools/adaptivesolver/driver/SchemeTable.h"
#include "tools/adaptivesolver/kernels/StokesKernels.h"
#include "tools/adaptivesolver/setup/EquationTerms.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/results/OutflowStatistics.h"
#include "tools/adaptivesolver/tree/CellClassifier.h"
#include "tools/adaptivesolver/tree/CellMarks.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"
#include "tools/adaptivesolver/driver/tests/GradedTree.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::Ramix {
namespace {

using testing::LiveCell;
using testing::liveCells;
using testing::makeTree;
using testing::naturalSplit;
using testing::GradedTree;

// Linear fields: the pressure (and the resistivity) at cell centres, each
// velocity component at the centres of the faces of its own axis.
double linear(int field, const std::array<double, 3>& x)
{
    static constexpr double g[5][4] = {
        {1.0, 0.5, -0.25, 0.125}, {2.0, -0.75, 0.5, 0.25}, {-1.0, 0.25, 1.5, -0.5}, {0.5, 1.0, -0.125, 0.75},
        {3.0, 0.0625, 0.375, -1.25}};
    return g[field][0] + g[field][1] * x[0] + g[field][2] * x[1] + g[field][3] * x[2];
}

std::array<double, 3> centre(const Box& b)
{
    return {0.5 * (b.lower[0] + b.upper[0]), 0.5 * (b.lower[1] + b.upper[1]), 0.5 * (b.lower[2] + b.upper[2])};
}

// A component's pair over a box: the field at the box's lower and upper face of the component's axis.
CellPair pairOver(std::size_t component, const Box& b)
{
    std::array<double, 3> x = centre(b);
    CellPair p;
    x[component] = b.lower[component];
    p[0] = linear(static_cast<int>(component) + 2, x);
    x[component] = b.upper[component];
    p[1] = linear(static_cast<int>(component) + 2, x);
    return p;
}

// True when box d touches face f of box c (shares part of that face).
bool touches(const Box& c, const Box& d, std::size_t f)
{
    const std::size_t axis = f / 2;
    if ((f % 2 == 0 ? d.upper[axis] != c.lower[axis] : d.lower[axis] != c.upper[axis])) {
        return false;
    }
    for (std::size_t a = 0; a < 3; ++a) {
        if (a != axis && (d.upper[a] <= c.lower[a] || d.lower[a] >= c.upper[a])) {
            return false;
        }
    }
    return true;
}

template <typename Tree>
class LevelJumpGatherTest : public ::testing::Test {};

using Configurations = ::testing::Types<NarrowTree, NarrowBrinkmanTree, WideTree, WideBrinkmanTree>;
TYPED_TEST_SUITE(LevelJumpGatherTest, Configurations);

// Linear fields gathered across every inner face of a graded tree. A
// coarser neighbour keeps its centre's scalars and its normal pair and
// gives its tangential pairs on the half the cell faces: the field at the
// cell's own faces along the component, at the coarse centre across it.
// Finer neighbours give their mean scalars and normal pairs and their
// tangential pairs extrapolated to the cell's faces: a neighbour of the
// cell's size across the face, as thick as the fine cells. The tree is
// graded along each axis in turn, so both kinds of jump occur on the x, y
// and z faces (each face axis has its own normal and tangential
// components), in all four configurations.
template <typename Tree>
void expectLinearFieldsAtTheCellsResolution(int gradedAxis)
{
    SCOPED_TRACE("graded along axis " + std::to_string(gradedAxis));
    // 8^3, walls on both faces of the graded axis, periodic along the
    // others: cells of 4 voxels from 4 on, of 2 from 2 to 4 and voxels
    // below 2.
    static const char* const walls[3] = {"<(-1,0,0)>NoSlip</(-1,0,0)><(1,0,0)>NoSlip</(1,0,0)>",
                                         "<(0,-1,0)>NoSlip</(0,-1,0)><(0,1,0)>NoSlip</(0,1,0)>",
                                         "<(0,0,-1)>NoSlip</(0,0,-1)><(0,0,1)>NoSlip</(0,0,1)>"};
    GradedTree<Tree> g(std::string("<domain>(0,0,0)(8,8,8)</domain><levels>1</levels><threads>2</threads>") +
                           walls[gradedAxis],
                       [](int x) { return x < 2 ? 1 : (x < 4 ? 2 : 4); }, gradedAxis);
    Tree& tree = *g.tree;
    const std::vector<LiveCell> cells = g.finest();
    for (const LiveCell& c : cells) {
        if constexpr (Tree::brinkman) {
            tree.resistivity[c.index] = linear(1, centre(c.box));
        }
        tree.pressure[c.index] = linear(0, centre(c.box));
        tree.velocityX[c.index] = pairOver(0, c.box);
        tree.velocityY[c.index] = pairOver(1, c.box);
        tree.velocityZ[c.index] = pairOver(2, c.box);
    }
    const TermsHolder terms{g.interpolation.get(), nullptr};
    SweepItemContext state;
    state.nodeLevel = tree.maxLevel;
    state.levelLimit = tree.maxLevel;
    std::array<int, 3> seen{};
    for (const LiveCell& c : cells) {
        const std::uint32_t kind = tree.cellKind[c.index];
        ASSERT_NE(kind, 0u);
        Neighbourhood n;
        gatherNeighbourhood(tree, state, g.store.at(static_cast<typename Tree::Index>(c.index)), kind, terms, n);
        for (std::size_t f = 0; f < 6; ++f) {
            const std::size_t axis = f / 2;
            if (f % 2 == 0 ? c.box.lower[axis] == 0 : c.box.upper[axis] == 8) {
                continue;
            }
            const unsigned r = faceRelation(tree.kindFaceRelation[kind], f);
            ASSERT_LT(r, 3u);
            if (axis == static_cast<std::size_t>(gradedAxis)) {
                ++seen[r];
            }
            std::vector<Box> across;
            for (const LiveCell& d : cells) {
                if (touches(c.box, d.box, f)) {
                    across.push_back(d.box);
                }
            }
            ASSERT_FALSE(across.empty());
            // The box whose linear values the slot must hold, per component
            // and for the scalars.
            Box scalarBox = across.front();
            std::array<Box, 3> pairBoxes{across.front(), across.front(), across.front()};
            if (r == 1) {
                ASSERT_EQ(across.size(), 1u);
                for (std::size_t k = 0; k < 3; ++k) {
                    if (k != axis) {
                        pairBoxes[k].lower[k] = c.box.lower[k];
                        pairBoxes[k].upper[k] = c.box.upper[k];
                    }
                }
            } else if (r == 2) {
                ASSERT_GT(across.size(), 1u);
                for (std::size_t k = 0; k < 3; ++k) {
                    if (k != axis) {
                        scalarBox.lower[k] = c.box.lower[k];
                        scalarBox.upper[k] = c.box.upper[k];
                    }
                }
                pairBoxes = {scalarBox, scalarBox, scalarBox};
            } else {
                ASSERT_EQ(across.size(), 1u);
            }
            SCOPED_TRACE("cell at (" + std::to_string(c.box.lower[0]) + "," + std::to_string(c.box.lower[1]) + "," +
                         std::to_string(c.box.lower[2]) + ") size " + std::to_string(c.box.extent(0)) + " face " +
                         std::to_string(f) + " relation " + std::to_string(r));
            const CellValues& v = n[f + 1];
            const double p = Tree::brinkman ? v.second : v.first;
            EXPECT_NEAR(p, linear(0, centre(scalarBox)), 1e-12);
            if constexpr (Tree::brinkman) {
                EXPECT_NEAR(v.first, linear(1, centre(scalarBox)), 1e-12);
            }
            for (std::size_t k = 0; k < 3; ++k) {
                const CellPair expected = pairOver(k, pairBoxes[k]);
                EXPECT_NEAR(v.velocity[k][0], expected[0], 1e-12) << "component " << k;
                EXPECT_NEAR(v.velocity[k][1], expected[1], 1e-12) << "component " << k;
            }
        }
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
}

TYPED_TEST(LevelJumpGatherTest, LinearFieldsArriveAtTheCellsResolution)
{
    for (int axis = 0; axis < 3; ++axis) {
        expectLinearFieldsAtTheCellsResolution<TypeParam>(axis);
    }
}

// Darcy flow across coarse-to-fine and fine-to-coarse faces: a uniform
// Brinkman medium of resistivity 1/16 (K = mu/resistivity = 16) fills a
// 16^3 box, periodic on all sides with a pressure drop of 1 along x,
// whose cells are 4, 2, 1, 2 and 4 voxels wide along x. The exact answer
// is a plug flow u = K/mu * dp/L = 1 with a linear pressure: solved by the
// smoothing plan, every copy of every x face holds it, so each
// cross-section x = const carries the same flux counted from either side,
// and there is no cross flow. Both index widths.
template <typename Tree>
class LevelJumpConservationTest : public ::testing::Test {};

using BrinkmanConfigurations = ::testing::Types<NarrowBrinkmanTree, WideBrinkmanTree>;
TYPED_TEST_SUITE(LevelJumpConservationTest, BrinkmanConfigurations);

TYPED_TEST(LevelJumpConservationTest, EveryCrossSectionCarriesTheSameFlux)
{
    using Tree = TypeParam;
    GradedTree<Tree> g("<domain>(0,0,0)(16,16,16)</domain><levels>0</levels><threads>2</threads>"
                       "<(-1,0,0)>PeriodicIn</(-1,0,0)><(1,0,0)>PeriodicOut</(1,0,0)>",
                       [](int x) { return x < 4 || x >= 12 ? 4 : (x < 6 || x >= 10 ? 2 : 1); });
    Tree& tree = *g.tree;
    tree.pressureDrop = 1.0;
    const std::vector<LiveCell> cells = g.finest();
    for (const LiveCell& c : cells) {
        tree.resistivity[c.index] = 1.0 / 16.0;
    }
    EquationTerms<TermsKind::StokesBrinkman> terms(
        SettingsNode("terms", "<voxellength>1</voxellength><viscosity>1</viscosity>"));
    ::testing::internal::CaptureStdout();
    terms.constructMatrix(tree);
    ::testing::internal::GetCapturedStdout();
    const CellBlockSolver<TermsKind::StokesBrinkman> solver(terms);
    const TermsHolder gather{g.interpolation.get(), nullptr};
    auto plan = makeSmoothingPlan(tree, solver, g.store, gather, 50, true);
    plan->levelLimit = static_cast<typename Tree::Index>(tree.maxLevel);
    for (int run = 0; run < 40; ++run) {
        plan->run();
    }
    // Per plane: the flux from the cells below it and from those above it.
    std::map<int, std::array<double, 2>> planes;
    for (const LiveCell& c : cells) {
        const double area = static_cast<double>(c.box.extent(1)) * c.box.extent(2);
        planes[c.box.lower[0]][1] += area * tree.velocityX[c.index][0];
        planes[c.box.upper[0] % 16][0] += area * tree.velocityX[c.index][1];
        for (std::size_t e = 0; e < 2; ++e) {
            EXPECT_NEAR(tree.velocityX[c.index][e], 1.0, 1e-9);
            EXPECT_NEAR(tree.velocityY[c.index][e], 0.0, 1e-9);
            EXPECT_NEAR(tree.velocityZ[c.index][e], 0.0, 1e-9);
        }
    }
    ASSERT_EQ(planes.size(), 8u);
    for (const auto& [x, sides] : planes) {
        EXPECT_NEAR(sides[0], 256.0, 1e-7) << "below x = " << x;
        EXPECT_NEAR(sides[1], 256.0, 1e-7) << "above x = " << x;
    }
}

// The Darcy column of the test above fed through a velocity inlet at -x
// (inflow 1) and left through an outflow face at +x, on two workers: the
// smoothing plan's barriers fold the outlet cells' sums of every pass, so
// after each run both parities hold the outlet's mean outflow Q = 1 over
// the 16 x 16 plane (Q - m with m = 0), the flow is the plug u = 1 and
// the outlet passes the inflow. One barrier item per pass.
TEST(OutflowStatisticsTest, SmoothingPlansFoldTheOutletSumsOfEveryPass)
{
    using Tree = NarrowBrinkmanTree;
    GradedTree<Tree> g("<domain>(0,0,0)(16,16,16)</domain><levels>0</levels><threads>2</threads>"
                       "<(-1,0,0)>VinPoutIn</(-1,0,0)><(1,0,0)>VinPoutOut</(1,0,0)>",
                       [](int x) { return x < 4 || x >= 12 ? 4 : (x < 6 || x >= 10 ? 2 : 1); });
    Tree& tree = *g.tree;
    ASSERT_EQ(tree.boundary.vinPoutOutFace, 2u);
    tree.meanVelocityX = {1.0, 1.0};
    const std::vector<LiveCell> cells = g.finest();
    for (const LiveCell& c : cells) {
        tree.resistivity[c.index] = 1.0 / 16.0;
    }
    EquationTerms<TermsKind::StokesBrinkman> terms(
        SettingsNode("terms", "<voxellength>1</voxellength><viscosity>1</viscosity>"));
    ::testing::internal::CaptureStdout();
    terms.constructMatrix(tree);
    ::testing::internal::GetCapturedStdout();
    const CellBlockSolver<TermsKind::StokesBrinkman> solver(terms);
    OutflowStatistics outflow(tree.blockCount(), 256.0);
    const TermsHolder gather{g.interpolation.get(), &outflow};
    auto plan = makeSmoothingPlan(tree, solver, g.store, gather, 50, true);
    EXPECT_EQ(plan->size(), 50 * tree.blockCount() + 50);
    plan->levelLimit = static_cast<typename Tree::Index>(tree.maxLevel);
    for (int run = 0; run < 60; ++run) {
        plan->run();
    }
    for (std::uint64_t parity = 0; parity < 2; ++parity) {
        EXPECT_NEAR(outflow.reducedTotal(parity), 1.0, 1e-9) << parity;
        EXPECT_EQ(outflow.reducedMinimum(parity), 0.0) << parity;
    }
    double outlet = 0.0;
    for (const LiveCell& c : cells) {
        for (std::size_t e = 0; e < 2; ++e) {
            EXPECT_NEAR(tree.velocityX[c.index][e], 1.0, 1e-9);
            EXPECT_NEAR(tree.velocityY[c.index][e], 0.0, 1e-9);
            EXPECT_NEAR(tree.velocityZ[c.index][e], 0.0, 1e-9);
        }
        if (c.box.upper[0] == 16) {
            outlet += static_cast<double>(c.box.extent(1)) * c.box.extent(2) * tree.velocityX[c.index][1];
        }
    }
    EXPECT_NEAR(outlet, 256.0, 1e-7);
}

// The outflow sums of a block slot and sweep parity: weighted sums and the
// smallest value (never above 0, the cleared state); the reduction of a
// parity gives m and Q - m with Q the sum over the area and clears only
// that parity.
TEST(OutflowStatisticsTest, BlocksAccumulatePerParityAndTheReductionClearsIt)
{
    OutflowStatistics s(3, 4.0);
    accumulateFaceTerm(s, 0, 6, 2.0, 1.0);
    accumulateFaceTerm(s, 0, 6, -0.5, 2.0);
    accumulateFaceTerm(s, 2, 8, 3.0, 1.0);
    accumulateFaceTerm(s, 1, 7, 5.0, 1.0);
    accumulateFaceTerm(s, 1, 7, std::nan(""), 1.0);
    EXPECT_DOUBLE_EQ(s.blockSum(0, 0), 1.0);
    EXPECT_DOUBLE_EQ(s.blockMinimum(0, 0), -0.5);
    EXPECT_DOUBLE_EQ(s.blockMinimum(2, 0), 0.0);
    EXPECT_DOUBLE_EQ(s.blockMinimum(1, 1), 0.0);
    // A value equal to the stored minimum leaves it: -0 does not replace +0.
    accumulateFaceTerm(s, 2, 8, -0.0, 1.0);
    EXPECT_FALSE(std::signbit(s.blockMinimum(2, 0)));
    ParallelReduction::finishMeanMinusMinimum(s, 10);
    EXPECT_DOUBLE_EQ(s.reducedMinimum(0), -0.5);
    EXPECT_DOUBLE_EQ(s.reducedTotal(0), (1.0 + 3.0) / 4.0 + 0.5);
    EXPECT_EQ(s.blockSum(0, 0), 0.0);
    EXPECT_EQ(s.blockMinimum(0, 0), 0.0);
    EXPECT_TRUE(std::isnan(s.blockSum(1, 1)));
    EXPECT_EQ(s.reducedTotal(1), 0.0);
}

// An outflow face on the upper z side of a walled column at the finest
// level: with one pass the ghost mirrors the cell's normal pair and nothing
// is summed; with two passes the cell's lower-face value, weighted by the
// face area, goes to its block's sums of the sweep's parity, and the ghost
// is the previous sweep's rescaled outflow B (n - m) / (Q - m), swapped.
TEST(OutflowStatisticsTest, OutflowFacesSumAndRescaleAtTheFinestLevelOnly)
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(2,2,2)</domain><levels>0</levels><threads>1</threads>"
                                     "<(0,0,1)>VinPoutOut</(0,0,1)>");
    for (bool changed = true; changed;) {
        changed = testing::refineLeaves(*tree);
    }
    tree->kindFaceRelation = {0, static_cast<std::uint16_t>(3u << 10)};
    tree->kindBoundaryFaces = {0, 1u << 5};
    tree->kindShape = {0, shapeOf({0, 0, 0})};
    tree->allocate(CellArraySet::value);
    tree->meanVelocityZ = {2.0, 3.0};
    const auto cell = static_cast<std::uint32_t>(tree->levelBegin[1]);
    tree->velocityZ[cell] = {1.5, 0.25};
    const auto interpolation = makeInterpolationTable(false);
    OutflowStatistics statistics(tree->blockCount(), 4.0);
    // The previous parity (1) holds m = -1 and Q - m = 8 / 4 + 1 = 3.
    accumulateFaceTerm(statistics, 0, 1, 8.0, 1.0);
    accumulateFaceTerm(statistics, 0, 1, -1.0, 0.0);
    ParallelReduction::finishMeanMinusMinimum(statistics, 1);
    ASSERT_DOUBLE_EQ(statistics.reducedMinimum(1), -1.0);
    ASSERT_DOUBLE_EQ(statistics.reducedTotal(1), 3.0);
    const TermsHolder terms{interpolation.get(), &statistics};
    FaceStencil<std::uint32_t> s;
    s.cell = cell;
    s.neighbours = {cell, cell, cell, cell, cell, NarrowTree::outside};
    SweepItemContext state;
    state.nodeLevel = state.levelLimit = tree->maxLevel;
    state.sweep = 4;
    state.block = 0;
    Neighbourhood n;
    state.layers = 1;
    gatherNeighbourhood(*tree, state, s, 1, terms, n);
    EXPECT_EQ(n[6].velocity[2], (CellPair{0.25, 1.5}));
    EXPECT_EQ(statistics.blockSum(0, 0), 0.0);
    state.layers = 2;
    state.levelLimit = static_cast<std::int16_t>(tree->maxLevel - 1);
    gatherNeighbourhood(*tree, state, s, 1, terms, n);
    EXPECT_EQ(n[6].velocity[2], (CellPair{0.25, 1.5}));
    EXPECT_EQ(statistics.blockSum(0, 0), 0.0);
    state.levelLimit = tree->maxLevel;
    gatherNeighbourhood(*tree, state, s, 1, terms, n);
    EXPECT_DOUBLE_EQ(n[6].velocity[2][0], 3.0 * (0.25 + 1.0) / 3.0);
    EXPECT_DOUBLE_EQ(n[6].velocity[2][1], 2.0 * (1.5 + 1.0) / 3.0);
    // A voxel's face has area 1.
    EXPECT_DOUBLE_EQ(statistics.blockSum(0, 0), 1.5);
    EXPECT_DOUBLE_EQ(statistics.blockMinimum(0, 0), 0.0);
    // A cell of 4 x 2 x 1 voxels has a z face of 8 voxels (its x face
    // would have 2, its y face 4).
    tree->kindShape[1] = shapeOf({2, 1, 0});
    ASSERT_EQ(shapeTables().shapes[tree->kindShape[1]], (std::array<std::int8_t, 4>{2, 1, 0, 0}));
    gatherNeighbourhood(*tree, state, s, 1, terms, n);
    EXPECT_DOUBLE_EQ(statistics.blockSum(0, 0), 1.5 + 8.0 * 1.5);
}

}  // namespace
}  // namespace tessaro::Ramix
