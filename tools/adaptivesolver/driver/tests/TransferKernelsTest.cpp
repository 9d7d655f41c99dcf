#include "tools/adaptivesolver/kernels/TransferKernels.h"

#include "tools/adaptivesolver/driver/SchemeTable.h"
#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/EquationTerms.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/tree/CellClassifier.h"
#include "tools/adaptivesolver/tree/CellMarks.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace tessaro::Ramix {
namespace {

using testing::LiveCell;
using testing::liveCells;
using testing::makeTree;
using testing::refineLeaves;

// The three-point step reproduces a parabola through its samples, and with
// same-size neighbours gives the weights of the design: s = +-1/4 for the
// children's centres, s = -+1/2 for a normal pair's mid-plane, and the
// face sample of a missing neighbour at 1/2.
TEST(TransferKernelsTest, ThreePointStepReproducesParabolas)
{
    struct Case {
        double xp, xm, s;
    };
    const Case cases[] = {{1.0, -1.0, 0.25},  {1.0, -1.0, -0.25}, {1.0, -1.0, -0.5}, {1.0, -1.0, 0.5},
                          {1.5, -1.0, 0.25},  {0.75, -1.5, -0.25}, {0.5, -1.0, 0.25}, {2.0, -1.0, -0.5}};
    const auto f = [](double x) { return 3.0 - 2.0 * x + 5.0 * x * x; };
    for (const Case& c : cases) {
        EXPECT_NEAR(transfer::quadratic(c.s, f(0), f(c.xp), c.xp, f(c.xm), c.xm), f(c.s) - f(0), 1e-12)
            << c.xp << " " << c.xm << " " << c.s;
    }
    // Weights: u0 = 0, u+ = 1, u- = 0 gives the u+ weight; and the reverse.
    const auto weights = [](double s, double xp, double xm) {
        return std::make_pair(transfer::quadratic(s, 0, 1, xp, 0, xm), transfer::quadratic(s, 0, 0, xp, 1, xm));
    };
    EXPECT_DOUBLE_EQ(weights(0.25, 1, -1).first, 5.0 / 32);
    EXPECT_DOUBLE_EQ(weights(0.25, 1, -1).second, -3.0 / 32);
    EXPECT_DOUBLE_EQ(weights(-0.5, 1, -1).first, -1.0 / 8);
    EXPECT_DOUBLE_EQ(weights(-0.5, 1, -1).second, 3.0 / 8);
    EXPECT_DOUBLE_EQ(weights(0.25, 0.5, -1).first, 5.0 / 12);
    EXPECT_DOUBLE_EQ(weights(0.25, 0.5, -1).second, -1.0 / 24);
}

// A regular 8^3 tree with two coarser levels, walls on both y faces,
// classified the way the driver does it, with the Stokes matrices, the
// stencils of every level and the value arrays.
struct TransferTree {
    std::unique_ptr<NarrowTree> tree;
    std::unique_ptr<SchemeTable<NarrowTree>> schemes;
    std::unique_ptr<SchemeSweep<NarrowTree>> sweep;
    std::unique_ptr<ParallelSweep<NarrowTree>> marks;
    std::unique_ptr<EquationTerms<TermsKind::Stokes>> terms;
    StencilStore<std::uint32_t> store;
    std::unique_ptr<InterpolationTable> interpolation = makeInterpolationTable(false);
    TermsHolder gather{interpolation.get(), nullptr};

    TransferTree()
    {
        tree = makeTree<NarrowTree>("<domain>(0,0,0)(8,8,8)</domain><levels>2</levels><threads>1</threads>"
                                    "<(0,-1,0)>NoSlip</(0,-1,0)><(0,1,0)>NoSlip</(0,1,0)>");
        while (refineLeaves(*tree)) {
        }
        tree->allocateCellArrays(true);
        marks = std::make_unique<ParallelSweep<NarrowTree>>(*tree, 1);
        makeCellMarkPlan(*marks);
        NarrowTree& t = *tree;
        schemes = std::make_unique<SchemeTable<NarrowTree>>(
            t, false, [this, &t](SchemeTable<NarrowTree>&, std::int16_t level) { markGridLevel(t, *marks, level); },
            [this](SchemeTable<NarrowTree>&, std::int16_t level) { sweep->run(level); });
        sweep = std::make_unique<SchemeSweep<NarrowTree>>(
            *schemes, t.scheduler, t.scheduler.workerCount(),
            [&t](std::uint64_t block, std::int16_t level, CellKindList<std::uint32_t>& list) {
                classifyCellFaces(t, block, level, list);
            });
        ::testing::internal::CaptureStdout();
        schemes->build();
        terms = std::make_unique<EquationTerms<TermsKind::Stokes>>(
            SettingsNode("terms", "<voxellength>1</voxellength><viscosity>1</viscosity>"));
        terms->constructMatrix(t);
        t.allocateCellArrays(false);
        fillStencilStore(store, t);
        ::testing::internal::GetCapturedStdout();
    }

    // Runs the kernel on every cell of the level, with a context there.
    template <typename Kernel>
    void onLevel(std::int16_t level, const std::function<Kernel(const SweepItemContext&)>& make)
    {
        SweepItemContext state;
        state.nodeLevel = level;
        state.levelLimit = level;
        const Kernel kernel = make(state);
        for (const LiveCell& c : liveCells(*tree)) {
            if (c.level == level) {
                kernel(store.at(static_cast<std::uint32_t>(c.index)));
            }
        }
    }
};

// Prolongation from the middle level (2^3 cells) to the voxels: a pressure
// quadratic along x, the x pair quadratic along x and constant across, the
// z pair constant along x: children away from the periodic wrap and the
// walls get the fields' values at their centres and faces. Along its own axis a pair
// keeps the parent's value on the shared face; a child at a wall keeps its
// wall element 0 (masked).
TEST(TransferKernelsTest, ProlongationReproducesQuadraticsAndKeepsWalls)
{
    TransferTree t;
    NarrowTree& tree = *t.tree;
    const std::int16_t middle = static_cast<std::int16_t>(tree.maxLevel - 1);
    const auto p = [](double x) { return 1.0 + 0.5 * x - 0.25 * x * x; };
    const auto u = [](double x) { return 2.0 - x + 0.125 * x * x; };
    for (const LiveCell& c : liveCells(tree)) {
        if (c.level == middle) {
            const double centre = 0.5 * (c.box.lower[0] + c.box.upper[0]);
            tree.pressure[c.index] = p(centre);
            tree.velocityX[c.index] = {u(c.box.lower[0]), u(c.box.upper[0])};
            tree.velocityY[c.index] = {c.box.lower[1] == 0 ? 0.0 : 1.0, c.box.upper[1] == 8 ? 0.0 : 1.0};
            tree.velocityZ[c.index] = {3.0, 3.0};
        }
    }
    t.onLevel<ProlongateKernel<NarrowTree>>(middle, [&](const SweepItemContext& s) {
        return ProlongateKernel<NarrowTree>{tree, t.gather, s};
    });
    std::size_t checked = 0;
    for (const LiveCell& c : liveCells(tree)) {
        if (c.level != tree.maxLevel) {
            continue;
        }
        if (c.box.lower[1] == 0) {
            EXPECT_EQ(tree.velocityY[c.index][0], 0.0) << toString(c.box);
        }
        if (c.box.upper[1] == 8) {
            EXPECT_EQ(tree.velocityY[c.index][1], 0.0) << toString(c.box);
        }
        // Beside the walls the no-slip samples bend the fields across y.
        if (c.box.lower[0] < 2 || c.box.upper[0] > 6 || c.box.lower[1] < 2 || c.box.upper[1] > 6) {
            continue;
        }
        const double x = c.box.lower[0] + 0.5;
        EXPECT_NEAR(tree.pressure[c.index], p(x), 1e-12) << toString(c.box);
        EXPECT_NEAR(tree.velocityX[c.index][0], u(c.box.lower[0]), 1e-12) << toString(c.box);
        EXPECT_NEAR(tree.velocityX[c.index][1], u(c.box.upper[0]), 1e-12) << toString(c.box);
        EXPECT_NEAR(tree.velocityZ[c.index][0], 3.0, 1e-12) << toString(c.box);
        ++checked;
    }
    EXPECT_EQ(checked, 4u * 4u * 8u);
}

// Restriction from the middle level to the coarsest (4^3 cells): with zero
// values and a uniform right side g on the middle level the children's
// residuals are g, and the coarse cells get g on every open face and 0 on
// the wall faces; their values are cleared.
TEST(TransferKernelsTest, RestrictionOfAUniformResidualMasksTheWalls)
{
    TransferTree t;
    NarrowTree& tree = *t.tree;
    const std::int16_t middle = static_cast<std::int16_t>(tree.maxLevel - 1);
    const std::int16_t coarse = static_cast<std::int16_t>(tree.maxLevel - 2);
    const double g = 0.75;
    for (const LiveCell& c : liveCells(tree)) {
        if (c.level == middle) {
            tree.coarseX[c.index] = {g, g};
            tree.coarseY[c.index] = {g, g};
            tree.coarseZ[c.index] = {g, g};
        } else if (c.level == coarse) {
            tree.pressure[c.index] = 9.0;
            tree.velocityZ[c.index] = {9.0, 9.0};
        }
    }
    const CellBlockSolver<TermsKind::Stokes> solver(*t.terms);
    t.onLevel<RestrictResidualKernel<NarrowTree, CellBlockSolver<TermsKind::Stokes>>>(
        coarse, [&](const SweepItemContext& s) {
            return RestrictResidualKernel<NarrowTree, CellBlockSolver<TermsKind::Stokes>>{tree, solver, t.store,
                                                                                 t.gather, s};
        });
    std::size_t checked = 0;
    for (const LiveCell& c : liveCells(tree)) {
        if (c.level != coarse) {
            continue;
        }
        SCOPED_TRACE(toString(c.box));
        EXPECT_EQ(tree.pressure[c.index], 0.0);
        EXPECT_EQ(tree.velocityZ[c.index][0], 0.0);
        EXPECT_NEAR(tree.coarseX[c.index][0], g, 1e-12);
        EXPECT_NEAR(tree.coarseZ[c.index][1], g, 1e-12);
        EXPECT_NEAR(tree.coarseY[c.index][0], c.box.lower[1] == 0 ? 0.0 : g, 1e-12);
        EXPECT_NEAR(tree.coarseY[c.index][1], c.box.upper[1] == 8 ? 0.0 : g, 1e-12);
        ++checked;
    }
    EXPECT_EQ(checked, 8u);
}

// The two cells beside a face hold a value each; right sides that differ
// between the two would leave the coarse equations without a solution. With
// a right side on the middle level that varies along x (a(x) on a cell's
// lower x face, b(x) on its upper one) both coarse cells beside a face take
// the mean of their children's residuals there: b of the lower side's
// children, a of the upper side's, across the periodic wrap too.
TEST(TransferKernelsTest, RestrictionGivesBothCopiesOfAFaceOneRightSide)
{
    TransferTree t;
    NarrowTree& tree = *t.tree;
    const std::int16_t middle = static_cast<std::int16_t>(tree.maxLevel - 1);
    const std::int16_t coarse = static_cast<std::int16_t>(tree.maxLevel - 2);
    const auto a = [](int x) { return 10.0 + x; };
    const auto b = [](int x) { return 20.0 + x; };
    for (const LiveCell& c : liveCells(tree)) {
        if (c.level == middle) {
            tree.coarseX[c.index] = {a(c.box.lower[0]), b(c.box.lower[0])};
        }
    }
    const CellBlockSolver<TermsKind::Stokes> solver(*t.terms);
    t.onLevel<RestrictResidualKernel<NarrowTree, CellBlockSolver<TermsKind::Stokes>>>(
        coarse, [&](const SweepItemContext& s) {
            return RestrictResidualKernel<NarrowTree, CellBlockSolver<TermsKind::Stokes>>{tree, solver, t.store,
                                                                                 t.gather, s};
        });
    std::size_t checked = 0;
    for (const LiveCell& c : liveCells(tree)) {
        if (c.level != coarse) {
            continue;
        }
        SCOPED_TRACE(toString(c.box));
        const int x = c.box.lower[0];
        EXPECT_NEAR(tree.coarseX[c.index][1], 0.5 * (b(x + 2) + a((x + 4) % 8)), 1e-12);
        EXPECT_NEAR(tree.coarseX[c.index][0], 0.5 * (a(x) + b((x + 6) % 8)), 1e-12);
        const auto upper = t.store.at(static_cast<std::uint32_t>(c.index)).neighbours[1];
        EXPECT_EQ(tree.coarseX[c.index][1], tree.coarseX[upper][0]);
        ++checked;
    }
    EXPECT_EQ(checked, 8u);
}

}  // namespace
}  // namespace tessaro::Ramix
