#include "tools/adaptivesolver/kernels/RefinementKernels.h"

#include "tools/adaptivesolver/driver/tests/GradedTree.h"
#include "tools/adaptivesolver/kernels/StokesKernels.h"
#include "tools/adaptivesolver/setup/EquationTerms.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tessaro::Ramix {
namespace {

using testing::GradedTree;
using testing::LiveCell;
using testing::newScratchColumn;
using testing::readScratchColumn;
using testing::ScratchColumn;

// 8^3, walls on both x faces, periodic along y and z; cells of 4 voxels
// for x >= 4, of 2 for 2 <= x < 4 and voxels for x < 2.
const char* const kGradedCells = "<domain>(0,0,0)(8,8,8)</domain><levels>1</levels><threads>2</threads>"
                           "<(-1,0,0)>NoSlip</(-1,0,0)><(1,0,0)>NoSlip</(1,0,0)>";
int gradedWidth(int x) { return x < 2 ? 1 : (x < 4 ? 2 : 4); }

std::array<double, 3> centreOf(const Box& b)
{
    return {0.5 * (b.lower[0] + b.upper[0]), 0.5 * (b.lower[1] + b.upper[1]), 0.5 * (b.lower[2] + b.upper[2])};
}

// Sets every finest cell's fields from f(field, point): field 0 the
// pressure, 1 the resistivity, 2 + c velocity component c at the centres
// of the faces of its own axis.
template <typename Tree, typename Field>
void fill(Tree& tree, const std::vector<LiveCell>& cells, const Field& f)
{
    typename Tree::ValuePair* pairs[3] = {tree.velocityX, tree.velocityY, tree.velocityZ};
    for (const LiveCell& c : cells) {
        tree.pressure[c.index] = f(0, centreOf(c.box));
        if constexpr (Tree::brinkman) {
            tree.resistivity[c.index] = f(1, centreOf(c.box));
        }
        for (std::size_t k = 0; k < 3; ++k) {
            std::array<double, 3> x = centreOf(c.box);
            x[k] = c.box.lower[k];
            const double lower = f(static_cast<int>(k) + 2, x);
            x[k] = c.box.upper[k];
            pairs[k][c.index] = {lower, f(static_cast<int>(k) + 2, x)};
        }
    }
}

template <typename Tree>
SweepItemContext finestState(const Tree& tree)
{
    SweepItemContext state;
    state.nodeLevel = tree.maxLevel;
    state.levelLimit = tree.maxLevel;
    return state;
}

template <typename Tree>
class RefinementKernelsTest : public ::testing::Test {};

using IndicatorConfigurations = ::testing::Types<NarrowTree, WideBrinkmanTree>;
TYPED_TEST_SUITE(RefinementKernelsTest, IndicatorConfigurations);

// A ramp of one field along one axis gives that field's slope as its
// gradient along the axis and 0 along the others, across same-size, coarser
// and finer neighbours alike (but for a pressure ramp across x jumps) (cells beside the walls, whose wall face has
// no neighbour, left out along x); the largest gradients are the slope in
// the field's slot (pressure, W, V, U) and 0 elsewhere. In the Brinkman
// tree a resistivity that jumps from cell to cell changes nothing.
TYPED_TEST(RefinementKernelsTest, RampsGiveExactGradientsAcrossLevelJumps)
{
    using Tree = TypeParam;
    GradedTree<Tree> g(kGradedCells, gradedWidth);
    Tree& tree = *g.tree;
    const std::vector<LiveCell> cells = g.finest();
    const TermsHolder terms{g.interpolation.get(), nullptr};
    const SweepItemContext state = finestState(tree);
    struct Case {
        int field;
        std::size_t axis;
        double slope;
    };
    // Ramps along y and z stay inside one period: they are checked away
    // from the wrap.
    const Case cases[] = {{0, 0, 0.5}, {0, 1, -0.25}, {2, 0, 1.5}, {3, 0, -0.75}, {4, 0, 2.0}, {3, 1, 0.125},
                          {4, 2, -1.0}, {2, 2, 0.375}};
    for (const Case& k : cases) {
        SCOPED_TRACE("field " + std::to_string(k.field) + " axis " + std::to_string(k.axis));
        fill(tree, cells, [&](int field, const std::array<double, 3>& x) {
            if (field == 1) {
                return x[0] * x[1] + 7.0 * x[2];
            }
            return field == k.field ? 1.0 + k.slope * x[k.axis] : 0.0;
        });
        std::size_t checked = 0;
        for (const LiveCell& c : cells) {
            const auto& s = g.store.at(static_cast<typename Tree::Index>(c.index));
            const std::uint32_t kind = tree.cellKind[s.cell];
            if (c.box.lower[k.axis] == 0 || c.box.upper[k.axis] == 8 || c.box.lower[0] == 0 || c.box.upper[0] == 8) {
                continue;
            }
            Neighbourhood n;
            gatherNeighbourhood(tree, state, s, kind, terms, n);
            for (std::size_t a = 0; a < 3; ++a) {
                // A coarser neighbour's pressure stands at its own centre,
                // off the cell's along y and z: a pressure ramp along those
                // is seen along x at the jumps too.
                if (k.field == 0 && k.axis != 0 && a == 0) {
                    continue;
                }
                const double expected = a == k.axis ? k.slope : 0.0;
                const double got = k.field == 0 ? pressureGradient(tree, kind, n, a)
                                                : velocityGradient(tree, kind, n, k.field - 2, a);
                EXPECT_NEAR(got, expected, 1e-12) << "axis " << a;
            }
            std::array<double, 4> expected{};
            expected[k.field == 0 ? 0 : 5 - k.field] = std::abs(k.slope);
            const std::array<double, 4> m = maxGradients(tree, terms, state, s);
            for (std::size_t j = 0; j < 4; ++j) {
                EXPECT_NEAR(m[j], expected[j], 1e-12) << "slot " << j;
            }
            ++checked;
        }
        EXPECT_GT(checked, 4u);
    }
}

// Thresholds: a gradient equal to its threshold flags nothing, one just
// above flags its axis only; a NaN pressure in a neighbour sets no flag and
// raises no maximum, while the velocity tests of the same axis still run;
// a cell of kind 0 gives zeros and no axes.
TYPED_TEST(RefinementKernelsTest, ThresholdsAreStrictAndNaNsFlagNothing)
{
    using Tree = TypeParam;
    GradedTree<Tree> g(kGradedCells, gradedWidth);
    Tree& tree = *g.tree;
    const std::vector<LiveCell> cells = g.finest();
    const TermsHolder terms{g.interpolation.get(), nullptr};
    const SweepItemContext state = finestState(tree);
    fill(tree, cells, [](int field, const std::array<double, 3>& x) { return field == 0 ? 0.5 * x[0] : 0.0; });
    const double inf = std::numeric_limits<double>::infinity();
    const double below = std::nextafter(0.5, 0.0);
    std::size_t interior = 0;
    for (const LiveCell& c : cells) {
        const auto& s = g.store.at(static_cast<typename Tree::Index>(c.index));
        const bool wall = c.box.lower[0] == 0 || c.box.upper[0] == 8;
        EXPECT_EQ(refinementAxes(tree, terms, {0.5, inf, inf, inf}, state, s), 0u);
        EXPECT_EQ(refinementAxes(tree, terms, {below, 0.0, 0.0, 0.0}, state, s), wall ? 0u : 1u);
        interior += wall ? 0 : 1;
    }
    EXPECT_GT(interior, 4u);

    // A 2-voxel cell whose coarser +x neighbour's pressure is NaN; U ramps
    // along x.
    const LiveCell* centre = nullptr;
    for (const LiveCell& c : cells) {
        if (c.box.lower[0] == 2 && c.box.lower[1] == 4 && c.box.lower[2] == 4) {
            centre = &c;
        }
    }
    ASSERT_NE(centre, nullptr);
    fill(tree, cells, [](int field, const std::array<double, 3>& x) { return field == 2 ? 0.25 * x[0] : 0.0; });
    const auto& s = g.store.at(static_cast<typename Tree::Index>(centre->index));
    ASSERT_EQ(faceRelation(tree.kindFaceRelation[tree.cellKind[s.cell]], 1), 1u);
    tree.pressure[s.neighbours[1]] = std::nan("");
    const std::array<double, 4> m = maxGradients(tree, terms, state, s);
    EXPECT_EQ(m[0], 0.0);
    EXPECT_DOUBLE_EQ(m[3], 0.25);
    EXPECT_EQ(refinementAxes(tree, terms, {0.0, 0.0, 0.0, 0.1}, state, s), 1u);
    EXPECT_EQ(refinementAxes(tree, terms, {0.0, 0.0, 0.0, 0.3}, state, s), 0u);
    // The refinement pass's request fills the slot it is given and hands
    // that slot back; a cell without a solution asks for nothing.
    PlacedFaceStencilRef<typename Tree::Index> record;
    record.stencil = s;
    const std::array<double, 4> thresholds{0.0, 0.0, 0.0, 0.1};
    const SolutionReferences solution{terms, thresholds};
    std::uint32_t slot = 6;
    EXPECT_EQ(&solutionSplitRequest(solution, slot, tree, state, record), &slot);
    EXPECT_EQ(slot, 1u);

    tree.cellKind[s.cell] = 0;
    EXPECT_EQ(maxGradients(tree, terms, state, s), (std::array<double, 4>{}));
    EXPECT_EQ(refinementAxes(tree, terms, {0.0, 0.0, 0.0, 0.0}, state, s), 0u);
    slot = 6;
    EXPECT_EQ(solutionSplitRequest(solution, slot, tree, state, record), 0u);
}

// New cells inside an existing cell, in every one of the 27 directions,
// take the values of a linear field at their own place: the pressure (and
// resistivity) at their centre and each pair on their faces; direction
// (0, 0, 0) copies the cell. Across a level jump (fields ramped along x
// on the graded tree) as on a regular tree of 2-voxel cells with a field
// linear in all three axes; the auxiliary entries are cleared.
TYPED_TEST(RefinementKernelsTest, NewCellsReproduceLinearFields)
{
    using Tree = TypeParam;
    struct Case {
        const char* name;
        int width;
        std::array<double, 3> slope;
    };
    const Case cases[] = {{"regular", 2, {0.5, -0.25, 0.75}}, {"graded", 0, {0.5, 0.0, 0.0}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GradedTree<Tree> g(kGradedCells, [&](int x) { return k.width != 0 ? k.width : gradedWidth(x); });
        Tree& tree = *g.tree;
        const std::vector<LiveCell> cells = g.finest();
        const TermsHolder terms{g.interpolation.get(), nullptr};
        const SweepItemContext state = finestState(tree);
        const auto f = [&](int field, const std::array<double, 3>& x) {
            return 1.0 + field + (field + 1) * (k.slope[0] * x[0] + k.slope[1] * x[1] + k.slope[2] * x[2]);
        };
        fill(tree, cells, f);
        const std::uint64_t slot = newScratchColumn(tree);
        std::size_t checked = 0;
        for (const LiveCell& c : cells) {
            bool boundary = false;
            for (int a = 0; a < 3; ++a) {
                boundary = boundary || c.box.lower[a] == 0 || c.box.upper[a] == 8;
            }
            if (boundary || c.box.extent(0) < 2) {
                continue;
            }
            const auto& s = g.store.at(static_cast<typename Tree::Index>(c.index));
            for (const DirectionTriple& d : neighbourDirections27) {
                const Box box = c.box.half(d);
                auto& scratch = tree.blockScratch[0];
                scratch[0][slot] = 1.0;
                scratch[1][slot] = 9.0;
                scratch[2][slot] = 3.0;
                scratch[4][2 * slot] = 1.0;
                scratch[4][2 * slot + 1] = 2.0;
                interpolateChildValues(terms, tree, state, s, slot, {d.x, d.y, d.z});
                const ScratchColumn column = readScratchColumn(tree, slot);
                // Cleared where the tree holds the array, else left alone.
                EXPECT_EQ(column.complete, tree.cellMarkStorage.empty() ? 1.0 : 0.0);
                EXPECT_EQ(column.position, tree.cellKindStorage.empty() ? 9.0 : 0.0);
                EXPECT_EQ(column.scalarRight, tree.coarseScalarStorage.empty() ? 3.0 : 0.0);
                EXPECT_EQ(column.right[1], tree.coarseYStorage.empty() ? (CellPair{1.0, 2.0}) : (CellPair{0.0, 0.0}));
                EXPECT_NEAR(column.pressure, f(0, centreOf(box)), 1e-12);
                if constexpr (Tree::brinkman) {
                    EXPECT_NEAR(column.resistivity, f(1, centreOf(box)), 1e-12);
                }
                for (std::size_t a = 0; a < 3; ++a) {
                    std::array<double, 3> x = centreOf(box);
                    x[a] = box.lower[a];
                    EXPECT_NEAR(column.velocity[a][0], f(static_cast<int>(a) + 2, x), 1e-12);
                    x[a] = box.upper[a];
                    EXPECT_NEAR(column.velocity[a][1], f(static_cast<int>(a) + 2, x), 1e-12);
                }
                ++checked;
            }
        }
        EXPECT_GT(checked, 27u);
    }
}

// Poiseuille flow along z between "NoSlip" walls across y on a regular
// 8^3 tree, solved by the smoothing plan: the gradient sweep's largest
// gradient is that of W across the walls, and with half of it as
// threshold the indicators split the cells beside the walls along y and
// leave the middle of the channel alone.
TEST(RefinementIndicatorsTest, CellsBesideTheWallsAreSplitAcrossThem)
{
    GradedTree<NarrowTree> g("<domain>(0,0,0)(8,8,8)</domain><levels>0</levels><threads>2</threads>"
                             "<(0,0,-1)>PeriodicIn</(0,0,-1)><(0,0,1)>PeriodicOut</(0,0,1)>"
                             "<(0,-1,0)>NoSlip</(0,-1,0)><(0,1,0)>NoSlip</(0,1,0)>",
                             [](int) { return 1; });
    NarrowTree& tree = *g.tree;
    tree.pressureDrop = 1.0;
    EquationTerms<TermsKind::Stokes> equation(
        SettingsNode("terms", "<voxellength>1</voxellength><viscosity>1</viscosity>"));
    ::testing::internal::CaptureStdout();
    equation.constructMatrix(tree);
    ::testing::internal::GetCapturedStdout();
    const CellBlockSolver<TermsKind::Stokes> solver(equation);
    const TermsHolder terms{g.interpolation.get(), nullptr};
    auto plan = makeSmoothingPlan(tree, solver, g.store, terms, 500, true);
    plan->levelLimit = static_cast<std::uint32_t>(tree.maxLevel);
    for (int run = 0; run < 4; ++run) {
        plan->run();
    }
    QuadSweep<NarrowTree> sweep(tree, g.store, terms);
    std::array<double, 4> largest{};
    for (const auto& block : sweep.run(tree.maxLevel)) {
        for (std::size_t k = 0; k < 4; ++k) {
            largest[k] = std::max(largest[k], block[k]);
        }
    }
    ASSERT_GT(largest[1], 0.0);
    EXPECT_GT(largest[1], 2.0 * std::max({largest[0], largest[2], largest[3]}));
    const std::array<double, 4> thresholds{0.5 * largest[0] + 1.0, 0.5 * largest[1], 0.5 * largest[2] + 1.0,
                                           0.5 * largest[3] + 1.0};
    const SweepItemContext state = finestState(tree);
    for (const LiveCell& c : g.finest()) {
        const std::uint32_t axes = refinementAxes(tree, terms, thresholds, state, g.store.at(static_cast<std::uint32_t>(c.index)));
        const bool wall = c.box.lower[1] == 0 || c.box.upper[1] == 8;
        const bool middle = c.box.lower[1] >= 2 && c.box.upper[1] <= 6;
        if (wall) {
            EXPECT_EQ(axes, 2u) << c.box.lower[1];
        }
        if (middle) {
            EXPECT_EQ(axes, 0u) << c.box.lower[1];
        }
    }
}

}  // namespace
}  // namespace tessaro::Ramix
