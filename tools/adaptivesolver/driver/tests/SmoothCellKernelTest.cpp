/*
 * Runs a smoothing plan three times over a small graded tree in which one finest cell has been
 * switched to kind 0, then compares that cell's pressure and velocity pairs with the values it was
 * given. One template body serves four pairings of tree and equation kind, and the resistivity
 * steps are compiled in just for Brinkman trees. Order matters: the matrix and solver are built
 * first, then the cell is switched and filled, and the plan is made last.
 */
#include "tools/adaptivesolver/kernels/StokesKernels.h"

#include "tools/adaptivesolver/setup/EquationTerms.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/driver/tests/GradedTree.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessaro::Ramix {
namespace {

using testing::GradedTree;
using testing::LiveCell;

// A pressure-driven column on a graded tree, smoothed a few passes: a cell
// whose kind is 0 keeps its values to the bit, while the sweep moves the
// other cells; the resistivities of the Brinkman trees are read but never
// written.
template <typename Tree, TermsKind Kind>
void expectSkippedCellsAndResistivitiesUntouched()
{
    // Widths along x run 4, 2, 1, 2, 4, changing at x = 4, 6, 10 and 12, so neighbours differ by
    // at most a factor of two, also across the periodic x faces.
    GradedTree<Tree> g("<domain>(0,0,0)(16,16,16)</domain><levels>0</levels><threads>2</threads>"
                       "<(-1,0,0)>PeriodicIn</(-1,0,0)><(1,0,0)>PeriodicOut</(1,0,0)>",
                       [](int x) { return x < 4 || x >= 12 ? 4 : (x < 6 || x >= 10 ? 2 : 1); });
    Tree& tree = *g.tree;
    tree.pressureDrop = 1.0;
    const std::vector<LiveCell> cells = g.finest();
    ASSERT_GT(cells.size(), 2u);
    if constexpr (Tree::brinkman) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // Values cycle from 0.05 to 0.11, so a write that mixed up neighbouring entries would
            // show.
            tree.resistivity[cells[i].index] = 0.05 + 0.01 * static_cast<double>(i % 7);
        }
    }
    EquationTerms<Kind> terms(SettingsNode("terms", "<voxellength>1</voxellength><viscosity>1</viscosity>"));
    ::testing::internal::CaptureStdout();
    terms.constructMatrix(tree);
    ::testing::internal::GetCapturedStdout();
    const CellBlockSolver<Kind> solver(terms);
    const TermsHolder gather{g.interpolation.get(), nullptr};

    const auto skipped = cells[cells.size() / 2].index;
    // A cell already of kind 0 would make the switch below meaningless.
    ASSERT_NE(tree.cellKind[skipped], 0u);
    tree.cellKind[skipped] = 0;
    // These values are exact in binary and nonzero, so a cleared or recomputed cell fails the
    // exact comparisons.
    tree.pressure[skipped] = 7.5;
    tree.velocityX[skipped] = {0.25, -0.5};
    tree.velocityY[skipped] = {1.25, 2.5};
    tree.velocityZ[skipped] = {-3.0, 0.125};
    std::vector<double> resistivity;
    if constexpr (Tree::brinkman) {
        for (const LiveCell& c : cells) {
            resistivity.push_back(tree.resistivity[c.index]);
        }
    }

    auto plan = makeSmoothingPlan(tree, solver, g.store, gather, 2, true);
    plan->levelLimit = static_cast<typename Tree::Index>(tree.maxLevel);
    for (int run = 0; run < 3; ++run) {
        plan->run();
    }

    EXPECT_EQ(tree.pressure[skipped], 7.5);
    EXPECT_EQ(tree.velocityX[skipped], (CellPair{0.25, -0.5}));
    EXPECT_EQ(tree.velocityY[skipped], (CellPair{1.25, 2.5}));
    EXPECT_EQ(tree.velocityZ[skipped], (CellPair{-3.0, 0.125}));
    int moved = 0;
    for (const LiveCell& c : cells) {
        // The skipped cell is left out because its own 0.25 would count as movement; without this
        // count, a plan that did nothing would pass.
        moved += c.index != skipped && tree.velocityX[c.index][0] != 0.0 ? 1 : 0;
    }
    EXPECT_GT(moved, 0);
    if constexpr (Tree::brinkman) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            EXPECT_EQ(tree.resistivity[cells[i].index], resistivity[i]) << cells[i].index;
        }
    }
}

TEST(SmoothCellKernelTest, SkipsKindZeroCellsAndNeverWritesTheResistivity)
{
    {
        SCOPED_TRACE("full blocks");
        expectSkippedCellsAndResistivitiesUntouched<NarrowTree, TermsKind::Stokes>();
    }
    {
        SCOPED_TRACE("sparse blocks");
        expectSkippedCellsAndResistivitiesUntouched<WideTree, TermsKind::StokesSparseBlocks>();
    }
    {
        SCOPED_TRACE("Brinkman blocks, 32-bit");
        expectSkippedCellsAndResistivitiesUntouched<NarrowBrinkmanTree, TermsKind::StokesBrinkman>();
    }
    {
        SCOPED_TRACE("Brinkman blocks, 64-bit");
        expectSkippedCellsAndResistivitiesUntouched<WideBrinkmanTree, TermsKind::StokesBrinkman>();
    }
}

}  // namespace
}  // namespace tessaro::Ramix
