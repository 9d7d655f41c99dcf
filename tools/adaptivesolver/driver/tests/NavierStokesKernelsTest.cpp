#include "tools/adaptivesolver/kernels/NavierStokesKernels.h"

#include "tools/adaptivesolver/driver/SchemeTable.h"
#include "tools/adaptivesolver/results/InterpolationTable.h"
#include "tools/adaptivesolver/setup/ConfigurationSelection.h"
#include "tools/adaptivesolver/setup/NeighbourhoodTables.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/tree/RelationTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::Ramix {
namespace nskernels {

// What the smoother reads of a tree: eight cells of one level, the cell 2
// and its face neighbours 3..7 and 1; kind 1 is the cell's.
template <bool Brinkman>
struct SmootherTree {
    using Index = std::uint32_t;
    using ValuePair = std::array<double, 2>;
    static constexpr bool brinkman = Brinkman;
    static constexpr Index outside = 1;
    std::int16_t maxLevel = 3;
    std::int16_t minLevel = 0;
    std::array<Index, 16> levelBegin{};
    std::vector<Index> firstChild = std::vector<Index>(8, 0);
    std::vector<std::uint16_t> childPattern = std::vector<std::uint16_t>(8, 0);
    std::int32_t* cellMark = nullptr;
    double pressureDrop = 5.0;
    std::pair<double, double> meanVelocityX{0.0, 0.0};
    std::pair<double, double> meanVelocityY{0.0, 0.0};
    std::pair<double, double> meanVelocityZ{0.0, 0.0};
    struct {
        std::array<std::int32_t, 6> faceType{};
    } boundary;
    // Scheme arrays: kind 1 a unit cube with same-size neighbours.
    std::int32_t kindCount = 2;
    std::vector<std::uint8_t> kindFaceMask{0, 0};
    std::vector<std::uint8_t> kindBoundaryFaces{0, 0};
    std::vector<std::uint16_t> kindFaceRelation{0, 0};
    std::vector<std::uint64_t> kindNeighbourCode{
        0, 0x2AAull * (1 + (1ull << 10) + (1ull << 20) + (1ull << 30) + (1ull << 40) + (1ull << 50))};
    std::vector<std::uint16_t> kindShape{0, 0};
    std::array<std::uint32_t, 8> kinds{0, 0, 1, 1, 1, 1, 1, 1};
    std::uint32_t* cellKind = kinds.data();
    std::array<double, 8> resistivityData{};
    std::array<double, 8> pressureData{};
    std::array<ValuePair, 8> x{}, y{}, z{};
    std::array<ValuePair, 8> rx{}, ry{}, rz{};
    double* resistivity = resistivityData.data();
    double* pressure = pressureData.data();
    ValuePair* velocityX = x.data();
    ValuePair* velocityY = y.data();
    ValuePair* velocityZ = z.data();
    ValuePair* coarseX = rx.data();
    ValuePair* coarseY = ry.data();
    ValuePair* coarseZ = rz.data();

    SmootherTree()
    {
        buildRelationTables();
        kindShape[1] = shapeOf(std::array<int, 3>{0, 0, 0});
        // Distinct values everywhere, so that a copied element shows.
        for (std::size_t i = 0; i < 8; ++i) {
            const double v = static_cast<double>(i);
            resistivityData[i] = 0.25 + 0.125 * v;
            pressureData[i] = 10.0 + v;
            x[i] = {1.0 + v, 1.5 + 0.5 * v};
            y[i] = {-2.0 + 0.25 * v, 3.0 - v};
            z[i] = {4.0 + 0.75 * v, -1.0 + 0.125 * v};
        }
    }

    std::array<ValuePair, 8>& pairs(std::size_t axis) { return axis == 0 ? x : (axis == 1 ? y : z); }
};

// The cell of the stencil below.
constexpr std::uint32_t kCell = 2;

FaceStencil<std::uint32_t> cellStencil()
{
    FaceStencil<std::uint32_t> s;
    s.cell = kCell;
    s.neighbours = {1, 3, 4, 5, 6, 7};
    return s;
}

std::uint16_t relationWord(const std::array<unsigned, 6>& r)
{
    std::uint16_t word = 0;
    for (std::size_t f = 0; f < 6; ++f) {
        word = static_cast<std::uint16_t>(word | (r[f] << (2 * f)));
    }
    return word;
}

// Keeps the neighbourhood it is handed and stores fixed new values.
struct RecordingSolver {
    mutable Neighbourhood seen{};
    mutable int calls = 0;

    template <typename Tree>
    void solve(const Tree&, const SweepItemContext&, typename Tree::Index, const Neighbourhood& n,
               const CellUpdateTargets& out) const
    {
        seen = n;
        ++calls;
        *out.velocity[0] = {100.0, 101.0};
        *out.velocity[1] = {102.0, 103.0};
        *out.velocity[2] = {104.0, 105.0};
        *out.pressure = 50.0;
    }
};

template <typename Tree, typename Solver>
void smooth(Tree& tree, const Solver& solver, const TermsHolder& terms, bool shareCoarser, bool equalize)
{
    SweepItemContext state;
    state.nodeLevel = state.levelLimit = tree.maxLevel;
    const SmoothCellNavierStokesKernel<Tree, Solver> kernel{tree, solver, terms, state, shareCoarser, equalize};
    kernel(cellStencil());
}

// The shared-face rule on every kind of face, for the plain set-up and its
// "new" twin: the entry the block solver sees is the plain gather's with
// the neighbour's copy of the shared face replaced by the cell's own value
// on same-size faces, on a finer face after its mapping, on a periodic
// boundary face (which keeps the
// replaced element under its pressure jump), and in the twin only on the
// coarser face; a face without a neighbour stays zero and a mirror's ghost
// is rebuilt from the cell whatever the rule set.
TEST(NavierStokesKernelsTest, SharedFaceRuleOfBothVariants)
{
    const std::unique_ptr<InterpolationTable> table = makeInterpolationTable(false);
    const TermsHolder terms{table.get(), nullptr};
    for (const bool coarserToo : {false, true}) {
        SCOPED_TRACE(coarserToo ? "navierstokesnew" : "navierstokes");
        SmootherTree<false> tree;
        // -x coarser, +x same, -y none, +y same on a mirror side, -z same
        // on a periodic side, +z finer.
        tree.kindFaceRelation[1] = relationWord({1, 0, 3, 0, 0, 2});
        tree.kindBoundaryFaces[1] = 0b011000;
        tree.boundary.faceType[3] = static_cast<std::int32_t>(BoundaryType::Symmetric);
        tree.boundary.faceType[4] = static_cast<std::int32_t>(BoundaryType::PeriodicIn);
        SweepItemContext state;
        state.nodeLevel = state.levelLimit = tree.maxLevel;
        Neighbourhood plain;
        gatherNeighbourhood(tree, state, cellStencil(), 1, terms, plain);
        RecordingSolver solver;
        smooth(tree, solver, terms, coarserToo, false);
        ASSERT_EQ(solver.calls, 1);
        const Neighbourhood& n = solver.seen;
        Neighbourhood expected = plain;
        const CellValues& c = plain[0];
        if (coarserToo) {
            expected[1].velocity[0][1] = c.velocity[0][0];
        }
        expected[2].velocity[0][0] = c.velocity[0][1];
        expected[5].velocity[2][1] = c.velocity[2][0];
        expected[6].velocity[2][0] = c.velocity[2][1];
        for (std::size_t e = 0; e < 7; ++e) {
            SCOPED_TRACE("entry " + std::to_string(e));
            EXPECT_EQ(n[e].first, expected[e].first);
            EXPECT_EQ(n[e].second, expected[e].second);
            for (std::size_t a = 0; a < 3; ++a) {
                EXPECT_EQ(n[e].velocity[a], expected[e].velocity[a]) << "axis " << a;
            }
        }
        // The replaced elements really differ from the stored copies, and
        // the periodic ghost still carries its pressure jump.
        EXPECT_NE(plain[2].velocity[0][0], c.velocity[0][1]);
        EXPECT_NE(plain[1].velocity[0][1], c.velocity[0][0]);
        EXPECT_DOUBLE_EQ(n[5].first, tree.pressureData[6] + tree.pressureDrop);
        EXPECT_EQ(n[3].velocity[1], (CellPair{0.0, 0.0}));
        EXPECT_EQ(n[4].velocity[1], (CellPair{0.0, 0.0}));
    }
}

// The rule runs before the boundary types, face by face: on a same-size
// boundary face every type that rebuilds the ghost from the cell
// (Symmetric and on) leaves the plain gather's ghost, and the periodic
// ones keep the replaced element under their pressure change. The other
// entries see the rule as on an inner face.
TEST(NavierStokesKernelsTest, SharedFaceRuleBeforeEveryBoundaryType)
{
    const std::unique_ptr<InterpolationTable> table = makeInterpolationTable(false);
    const TermsHolder terms{table.get(), nullptr};
    for (std::int32_t type = 0; type < static_cast<std::int32_t>(boundaryTypeNames.size()); ++type) {
        SCOPED_TRACE(boundaryTypeNames[static_cast<std::size_t>(type)]);
        SmootherTree<false> tree;
        tree.meanVelocityY = {0.75, -0.5};
        tree.kindBoundaryFaces[1] = 0b001000;
        tree.boundary.faceType[3] = type;
        SweepItemContext state;
        state.nodeLevel = state.levelLimit = tree.maxLevel;
        Neighbourhood expected;
        gatherNeighbourhood(tree, state, cellStencil(), 1, terms, expected);
        const CellValues& c = expected[0];
        const bool rebuilt = type >= static_cast<std::int32_t>(BoundaryType::Symmetric);
        for (std::size_t f = 0; f < 6; ++f) {
            if (f != 3 || !rebuilt) {
                expected[f + 1].velocity[f / 2][1 - f % 2] = c.velocity[f / 2][f % 2];
            }
        }
        RecordingSolver solver;
        smooth(tree, solver, terms, false, false);
        ASSERT_EQ(solver.calls, 1);
        for (std::size_t e = 0; e < 7; ++e) {
            SCOPED_TRACE("entry " + std::to_string(e));
            EXPECT_EQ(solver.seen[e].first, expected[e].first);
            EXPECT_EQ(solver.seen[e].second, expected[e].second);
            EXPECT_EQ(solver.seen[e].velocity, expected[e].velocity);
        }
    }
}

// Equalization writes the cell's new face values into the copies of its
// same-size neighbours only (not the coarser -x nor the finer -y one), and
// nothing is written without it. A cell of
// kind 0 is left alone, and so are its neighbours.
TEST(NavierStokesKernelsTest, EqualizationCopiesNewFaceValuesIntoSameSizeNeighbours)
{
    const std::unique_ptr<InterpolationTable> table = makeInterpolationTable(false);
    const TermsHolder terms{table.get(), nullptr};
    // Face neighbours 1, 3..7; -x coarser, -y finer, the rest same size.
    const std::array<std::uint32_t, 6> neighbour{1, 3, 4, 5, 6, 7};
    const double written[6] = {100.0, 101.0, 102.0, 103.0, 104.0, 105.0};
    for (const bool equalize : {false, true}) {
        SCOPED_TRACE(equalize ? "equalization" : "none");
        SmootherTree<false> tree;
        tree.kindFaceRelation[1] = relationWord({1, 0, 2, 0, 0, 0});
        const SmootherTree<false> before = tree;
        smooth(tree, RecordingSolver{}, terms, false, equalize);
        for (std::size_t f = 0; f < 6; ++f) {
            const std::size_t axis = f / 2;
            const std::size_t side = f % 2;
            const std::uint32_t m = neighbour[f];
            const bool copied = equalize && f != 0 && f != 2;
            const CellPair old = (axis == 0 ? before.x : (axis == 1 ? before.y : before.z))[m];
            EXPECT_EQ(tree.pairs(axis)[m][1 - side], copied ? written[f] : old[1 - side]) << "face " << f;
            EXPECT_EQ(tree.pairs(axis)[m][side], old[side]) << "face " << f;
            EXPECT_EQ(tree.pressureData[m], before.pressureData[m]);
        }
    }
    SmootherTree<false> idle;
    idle.kinds[2] = 0;
    const SmootherTree<false> before = idle;
    RecordingSolver solver;
    smooth(idle, solver, terms, true, true);
    EXPECT_EQ(solver.calls, 0);
    EXPECT_EQ(idle.x, before.x);
    EXPECT_EQ(idle.y, before.y);
    EXPECT_EQ(idle.z, before.z);
    EXPECT_EQ(idle.pressureData, before.pressureData);
}

TEST(NavierStokesKernelsTest, EqualizationStartsAfterTheTenthSweep)
{
    EXPECT_FALSE(equalizesSweep(true, 0));
    EXPECT_FALSE(equalizesSweep(true, 10));
    EXPECT_TRUE(equalizesSweep(true, 11));
    EXPECT_FALSE(equalizesSweep(false, 11));
}

// One cell through the real block solver with the matrices of a unit cube
// among same-size neighbours, the neighbours held fixed. Through the
// shared-face rule the coupling with the cell's other face takes that
// face's previous value, and the convection coefficients depend on the
// cell's own velocities, so one solve is a fixed-point step: repeated
// solves, with and without convection, reach values that satisfy the
// cell's equations (the residual of the neighbourhood gathered with the
// rule vanishes). The new face values are divergence free, the pressure
// lands in the field set's pressure array and the resistivity is never
// written.
template <typename Tree, TermsKind Kind>
std::array<double, 7> solvedCell(Tree& tree, const std::string& density, int solves)
{
    EquationTerms<Kind> equations(
        SettingsNode("terms", "<density>" + density + "</density><viscosity>0.5</viscosity>"));
    equations.constructMatrix(tree);
    const CellBlockSolver<Kind> solver(equations);
    const std::unique_ptr<InterpolationTable> table = makeInterpolationTable(Tree::brinkman);
    const TermsHolder terms{table.get(), nullptr};
    SweepItemContext state;
    state.nodeLevel = state.levelLimit = tree.maxLevel;
    for (int k = 0; k < solves; ++k) {
        smooth(tree, solver, terms, false, false);
    }
    Neighbourhood after;
    gatherNeighbourhood(tree, state, cellStencil(), 1, terms, after);
    shareFaceValues(tree, 1, false, after);
    CellResidual R{};
    solver.residual(tree, state, &kCell, after, R);
    double scale = 0.0;
    for (const CellValues& v : after) {
        for (const CellPair& p : v.velocity) {
            scale = std::max({scale, std::abs(p[0]), std::abs(p[1])});
        }
    }
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_LT(std::abs(R[k]), 1e-12 * scale) << "lane " << k;
    }
    const CellValues& c = after[0];
    EXPECT_NEAR(c.velocity[0][1] - c.velocity[0][0] + c.velocity[1][1] - c.velocity[1][0] + c.velocity[2][1] -
                    c.velocity[2][0],
                0.0, 1e-12 * scale);
    return {Tree::brinkman ? c.second : c.first, c.velocity[0][0], c.velocity[0][1], c.velocity[1][0],
            c.velocity[1][1], c.velocity[2][0], c.velocity[2][1]};
}

TEST(NavierStokesKernelsTest, LocalSolvesSatisfyTheCellsEquationsInBothFieldSets)
{
    for (const auto& [density, solves] : {std::pair<std::string, int>{"0", 200}, {"0.2", 200}}) {
        SCOPED_TRACE("density " + density);
        SmootherTree<false> plain;
        const auto p = solvedCell<SmootherTree<false>, TermsKind::NavierStokes>(plain, density, solves);
        EXPECT_EQ(plain.pressureData[2], p[0]);

        SmootherTree<true> brinkman;
        const auto before = brinkman.resistivityData;
        const auto b = solvedCell<SmootherTree<true>, TermsKind::NavierStokesBrinkman>(brinkman, density, solves);
        EXPECT_EQ(brinkman.pressureData[2], b[0]);
        EXPECT_EQ(brinkman.resistivityData, before);
        // The Brinkman term acts: the two field sets' cells differ.
        EXPECT_NE(b, p);
    }
}

// Hands back a fixed residual record and counts its calls.
struct FixedResidualSolver {
    CellResidual record{};
    mutable int calls = 0;

    template <typename Tree>
    void residual(const Tree&, const SweepItemContext&, const typename Tree::Index*, const Neighbourhood&,
                  CellResidual& R) const
    {
        ++calls;
        R = record;
    }
};

// The residual kernel's four results are sums of squares per component
// (never their root or mean) and the continuity entry squared; a cell of
// kind 0 gives zeros without the operator being asked.
TEST(NavierStokesKernelsTest, CellResidualSumsTheSquaresPerComponent)
{
    SmootherTree<false> tree;
    const std::unique_ptr<InterpolationTable> table = makeInterpolationTable(false);
    const TermsHolder terms{table.get(), nullptr};
    SweepItemContext state;
    state.nodeLevel = state.levelLimit = tree.maxLevel;
    FixedResidualSolver solver;
    solver.record = {3.0, 4.0, -1.0, 2.0, 0.5, 0.0, 0.0};
    EXPECT_EQ(cellResidual(tree, solver, terms, state, cellStencil()), (std::array<double, 4>{25.0, 5.0, 0.25, 0.0}));
    EXPECT_EQ(solver.calls, 1);
    tree.kinds[2] = 0;
    EXPECT_EQ(cellResidual(tree, solver, terms, state, cellStencil()), (std::array<double, 4>{}));
    EXPECT_EQ(solver.calls, 1);
}

// A set-up and its "new" twin as the program chooses them: their own
// configurations under one label, in both index widths and whatever the
// blocks; the driver gives only the twin the shared-face rule on coarser
// faces.
struct Twin {
    std::string name;
    int configuration;
    bool shareCoarser;
};

Twin twinOf(const std::string& name, bool longIndex, bool sparseBlocks)
{
    EquationKind word{};
    EXPECT_TRUE(equationKind(name, word)) << name;
    return {name, configurationNumber(longIndex, sparseBlocks, name),
            word == EquationKind::NavierStokesNew || word == EquationKind::NavierStokesBrinkmanNew};
}

// One cell among same-size neighbours but a coarser -x one, on the finest
// level and on a coarser one (with right sides), through each twin's own
// terms and block solver: the residual kernel gives both the same, that of
// the neighbourhood gathered without any shared-face rule. Where the twins
// do differ, in the smoother, it shows: the twin's view of the coarser face
// carries the cell's value, its residual would not be the kernel's, and one
// smoothing step of each from the same state gives other values.
template <bool Brinkman, TermsKind Kind>
void checkTwinResiduals(const std::string& plainName)
{
    const std::unique_ptr<InterpolationTable> table = makeInterpolationTable(Brinkman);
    const TermsHolder holder{table.get(), nullptr};
    const auto squares = [](const CellResidual& R) {
        return std::array<double, 4>{R[0] * R[0] + R[1] * R[1], R[2] * R[2] + R[3] * R[3], R[4] * R[4] + R[5] * R[5],
                                     R[6] * R[6]};
    };
    for (const bool finest : {true, false}) {
        SCOPED_TRACE(finest ? "finest level" : "coarser level");
        std::array<std::array<double, 4>, 2> residual{};
        std::array<Neighbourhood, 2> view{};
        std::array<SmootherTree<Brinkman>, 2> smoothed{};
        for (std::size_t t = 0; t < 2; ++t) {
            const Twin twin = twinOf(t == 0 ? plainName : plainName + "new", false, true);
            SCOPED_TRACE(twin.name);
            SmootherTree<Brinkman> tree;
            tree.kindFaceRelation[1] = relationWord({1, 0, 0, 0, 0, 0});
            for (std::size_t i = 0; i < 8; ++i) {
                const double v = static_cast<double>(i);
                tree.rx[i] = {0.5 + v, -0.25 * v};
                tree.ry[i] = {1.0 - v, 0.125 + v};
                tree.rz[i] = {-0.75 * v, 2.0};
            }
            EquationTerms<Kind> terms(SettingsNode("terms", "<density>0.2</density><viscosity>0.5</viscosity>"));
            terms.constructMatrix(tree);
            const CellBlockSolver<Kind> solver(terms);
            SweepItemContext state;
            state.levelLimit = finest ? tree.maxLevel : static_cast<std::int16_t>(tree.maxLevel - 1);
            state.nodeLevel = state.levelLimit;
            residual[t] = cellResidual(tree, solver, holder, state, cellStencil());

            Neighbourhood plain;
            gatherNeighbourhood(tree, state, cellStencil(), 1, holder, plain);
            CellResidual R{};
            solver.residual(tree, state, &kCell, plain, R);
            EXPECT_EQ(residual[t], squares(R));
            view[t] = plain;
            shareFaceValues(tree, 1, twin.shareCoarser, view[t]);
            solver.residual(tree, state, &kCell, view[t], R);
            EXPECT_NE(residual[t], squares(R));

            const SmoothCellNavierStokesKernel<SmootherTree<Brinkman>, CellBlockSolver<Kind>> kernel{
                tree, solver, holder, state, twin.shareCoarser, false};
            kernel(cellStencil());
            smoothed[t] = tree;
        }
        EXPECT_EQ(residual[0], residual[1]);
        EXPECT_GT(residual[0][0], 0.0);
        // Only the coarser face's shared element tells the views apart.
        Neighbourhood twinView = view[0];
        twinView[1].velocity[0][1] = twinView[0].velocity[0][0];
        EXPECT_NE(view[0][1].velocity[0][1], view[1][1].velocity[0][1]);
        for (std::size_t e = 0; e < 7; ++e) {
            EXPECT_EQ(twinView[e].velocity, view[1][e].velocity) << "entry " << e;
        }
        EXPECT_NE(smoothed[0].pressureData[2], smoothed[1].pressureData[2]);
        EXPECT_NE(smoothed[0].x[2], smoothed[1].x[2]);
    }
}

TEST(NavierStokesKernelsTest, NewTwinsShareTheResidualOfTheirSetUp)
{
    for (const bool longIndex : {false, true}) {
        for (const bool sparse : {false, true}) {
            for (const char* name : {"navierstokes", "navierstokesbrinkman"}) {
                SCOPED_TRACE(std::string(name) + (longIndex ? " long" : "") + (sparse ? " sparse" : ""));
                const Twin plain = twinOf(name, longIndex, sparse);
                const Twin twin = twinOf(std::string(name) + "new", longIndex, sparse);
                EXPECT_NE(plain.configuration, 0);
                EXPECT_NE(twin.configuration, 0);
                EXPECT_NE(plain.configuration, twin.configuration);
                EXPECT_EQ(configurationLabel(plain.configuration), configurationLabel(twin.configuration));
                EXPECT_FALSE(plain.shareCoarser);
                EXPECT_TRUE(twin.shareCoarser);
            }
        }
    }
    {
        SCOPED_TRACE("plain field set");
        checkTwinResiduals<false, TermsKind::NavierStokes>("navierstokes");
    }
    {
        SCOPED_TRACE("Brinkman field set");
        checkTwinResiduals<true, TermsKind::NavierStokesBrinkman>("navierstokesbrinkman");
    }
}

}  // namespace nskernels
}  // namespace tessaro::Ramix
