#include "tools/adaptivesolver/results/CellOperators.h"

#include "tools/adaptivesolver/results/TermBuilders.h"
#include "tools/adaptivesolver/results/tests/OneCellTree.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace tessaro::Ramix {
namespace {

enum class Form { Full, Diagonal, Brinkman, NavierStokes, NavierStokesBrinkman };

// Room for the 60 pairs of the largest layout.
using OperatorRecord = std::array<double, 120>;

bool hasBrinkman(Form form) { return form == Form::Brinkman || form == Form::NavierStokesBrinkman; }

// The record the matrix construction builds for a cell of edge h whose
// neighbours across the faces have edge H (0: none), with the finisher of
// the form; the Navier-Stokes forms get convection slots of either sign
// when `convection` is set.
OperatorRecord buildRecord(Form form, double h, const std::array<double, 6>& H, std::uint8_t closed,
                           bool convection = true)
{
    FaceExtents e;
    e.own.fill(h);
    for (std::size_t n = 0; n < 6; ++n) {
        e.near[n].fill(H[n]);
    }
    OperatorRecord r{};
    for (std::size_t a = 0; a < 3; ++a) {
        const bool openLo = H[2 * a] != 0.0;
        const bool openHi = H[2 * a + 1] != 0.0;
        r[2 * (6 + a)] = -1.0 / h;
        r[2 * (6 + a) + 1] = 1.0 / h;
        r[2 * (9 + a)] = openLo ? -2.0 / (h + H[2 * a]) : 0.0;
        r[2 * (9 + a) + 1] = openHi ? 2.0 / (h + H[2 * a + 1]) : 0.0;
        if (hasBrinkman(form)) {
            r[2 * (27 + a)] = openLo ? -0.5 : 0.0;
            r[2 * (27 + a) + 1] = openHi ? -0.5 : 0.0;
        }
    }
    std::array<double, 9> mu;
    mu.fill(1.5);
    viscousTerms(mu, e, closed, r.data());
    if (form == Form::Full) {
        EquationTerms<TermsKind::Stokes>::normalizeFullBlocks(r.data());
    } else if (form == Form::Diagonal) {
        EquationTerms<TermsKind::StokesSparseBlocks>::normalizeDiagonalBlocks(r.data());
    }
    if (convection && (form == Form::NavierStokes || form == Form::NavierStokesBrinkman)) {
        const std::size_t first = form == Form::NavierStokes ? 54 : 60;
        const std::size_t end = form == Form::NavierStokes ? 114 : 120;
        for (std::size_t k = first; k < end; ++k) {
            r[k] = 0.3 * std::sin(1.7 * static_cast<double>(k) + 0.5);
        }
    }
    return r;
}

// A terms object of the kind whose record 1 is r and record 2 `other`
// (when given); `relaxation` the children of its "relaxation" setting.
template <TermsKind Kind>
EquationTerms<Kind> termsWith(const OperatorRecord& r, const OperatorRecord* other, const std::string& relaxation)
{
    EquationTerms<Kind> terms(SettingsNode("terms", "<relaxation>" + relaxation + "</relaxation>"));
    EquationTermsRecords::place(terms, 1, r.data());
    if (other != nullptr) {
        EquationTermsRecords::place(terms, 2, other->data());
    }
    return terms;
}

// The operators of each form as the kernels call them, on a tree's cell.
template <typename Tree>
void relaxOn(Form form, const Tree& tree, const SweepItemContext& state, typename Tree::Index cell,
             const OperatorRecord& r, const OperatorRecord* other, const CellNeighbourhood& n,
             const CellUpdateTargets& out, const std::string& relaxation = "")
{
    switch (form) {
    case Form::Full:
        return termsWith<TermsKind::Stokes>(r, other, relaxation).stokesRelax(tree, state, cell, n, out);
    case Form::Diagonal:
        return termsWith<TermsKind::StokesSparseBlocks>(r, other, relaxation)
            .sparseStokesRelax(tree, state, cell, n, out);
    case Form::Brinkman:
        return termsWith<TermsKind::StokesBrinkman>(r, other, relaxation).stokesRelax(tree, state, cell, n, out);
    case Form::NavierStokes:
        return termsWith<TermsKind::NavierStokes>(r, other, relaxation).navierStokesRelax(tree, state, cell, n, out);
    case Form::NavierStokesBrinkman:
        return termsWith<TermsKind::NavierStokesBrinkman>(r, other, relaxation)
            .navierStokesRelax(tree, state, cell, n, out);
    }
}

template <typename Tree>
CellResidual residualOn(Form form, const Tree& tree, const SweepItemContext& state, const typename Tree::Index* cell,
                        const OperatorRecord& r, const OperatorRecord* other, const CellNeighbourhood& n)
{
    CellResidual R{};
    R[6] = 7.0;
    switch (form) {
    case Form::Full: termsWith<TermsKind::Stokes>(r, other, "").stokesResidual(tree, state, cell, n, R); break;
    case Form::Diagonal:
        termsWith<TermsKind::StokesSparseBlocks>(r, other, "").sparseStokesResidual(tree, state, cell, n, R);
        break;
    case Form::Brinkman:
        termsWith<TermsKind::StokesBrinkman>(r, other, "").stokesResidual(tree, state, cell, n, R);
        break;
    case Form::NavierStokes:
        termsWith<TermsKind::NavierStokes>(r, other, "").navierStokesResidual(tree, state, cell, n, R);
        break;
    case Form::NavierStokesBrinkman:
        termsWith<TermsKind::NavierStokesBrinkman>(r, other, "").navierStokesResidual(tree, state, cell, n, R);
        break;
    }
    return R;
}

// The same on a cell of kind 1 above the finest level whose right sides are F.
void relaxCell(Form form, const OperatorRecord& r, const CellNeighbourhood& n, const std::array<CellPair, 3>& F,
               const CellUpdateTargets& out, const std::string& relaxation = "")
{
    using testing::OneCellTree;
    relaxOn(form, OneCellTree(F), OneCellTree::coarser(), OneCellTree::cell, r, nullptr, n, out, relaxation);
}

CellResidual residualOf(Form form, const OperatorRecord& r, const CellNeighbourhood& n,
                        const std::array<CellPair, 3>& F)
{
    using testing::OneCellTree;
    return residualOn(form, OneCellTree(F), OneCellTree::coarser(), &OneCellTree::cell, r, nullptr, n);
}

CellNeighbourhood randomNeighbourhood(std::mt19937& random, bool brinkman)
{
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    CellNeighbourhood n;
    for (CellValues& v : n) {
        v.first = brinkman ? 0.5 + value(random) * 0.25 : value(random);
        v.second = brinkman ? value(random) : 0.0;
        for (CellPair& pair : v.velocity) {
            pair = {value(random), value(random)};
        }
    }
    return n;
}

struct OperatorCase {
    std::string name;
    Form form;
    std::array<double, 6> H;
    std::uint8_t closed;
};

const OperatorCase kOperatorCases[] = {
    {"full, equal neighbours", Form::Full, {1, 1, 1, 1, 1, 1}, 0},
    {"full, wall below y, larger neighbour above x", Form::Full, {1, 2, 0, 1, 1, 1}, 0},
    {"diagonal, equal neighbours", Form::Diagonal, {1, 1, 1, 1, 1, 1}, 0},
    {"diagonal, closed z faces, wall above y", Form::Diagonal, {1, 1, 1, 0, 1, 1}, 0x30},
    {"brinkman, equal neighbours", Form::Brinkman, {1, 1, 1, 1, 1, 1}, 0},
    {"brinkman, walls across x", Form::Brinkman, {0, 0, 1, 1, 2, 1}, 0},
    {"navier-stokes, equal neighbours", Form::NavierStokes, {1, 1, 1, 1, 1, 1}, 0},
    {"navier-stokes, larger and smaller neighbours", Form::NavierStokes, {1, 1, 2, 1, 0.5, 1}, 0},
    {"navier-stokes-brinkman, equal neighbours", Form::NavierStokesBrinkman, {1, 1, 1, 1, 1, 1}, 0},
    {"navier-stokes-brinkman, wall above x", Form::NavierStokesBrinkman, {1, 0, 1, 1, 1, 1}, 0},
};

// A cell solved against fixed neighbours satisfies its momentum equations
// and continuity: the residual of the solved values vanishes, whatever the
// right sides, and the divergence of the solved pairs is 0.
TEST(CellOperatorsTest, ResidualVanishesAfterALocalSolve)
{
    std::mt19937 random(7);
    for (const OperatorCase& c : kOperatorCases) {
        SCOPED_TRACE(c.name);
        const OperatorRecord r = buildRecord(c.form, 1.0, c.H, c.closed);
        const bool brinkman = hasBrinkman(c.form);
        for (int trial = 0; trial < 5; ++trial) {
            CellNeighbourhood n = randomNeighbourhood(random, brinkman);
            std::array<CellPair, 3> F{};
            for (CellPair& f : F) {
                f = {0.3 * trial, -0.2 * trial};
            }
            double scale = 0.0;
            for (double v : residualOf(c.form, r, n, F)) {
                scale = std::max(scale, std::abs(v));
            }
            CellValues solved = n[0];
            CellUpdateTargets out{{&solved.velocity[0], &solved.velocity[1], &solved.velocity[2]},
                                  brinkman ? &solved.second : &solved.first};
            relaxCell(c.form, r, n, F, out);
            if (c.form != Form::Full && c.form != Form::Brinkman) {
                // The diagonal form takes the other face at its old value
                // and the Navier-Stokes forms their upwind fluxes from the
                // old values: repeated solves reach the values that stand.
                for (int sweep = 0; sweep < 200; ++sweep) {
                    n[0] = solved;
                    relaxCell(c.form, r, n, F, out);
                }
            }
            n[0] = solved;
            const CellResidual R = residualOf(c.form, r, n, F);
            for (std::size_t k = 0; k < 6; ++k) {
                EXPECT_LT(std::abs(R[k]), 1e-12 * std::max(1.0, scale)) << k;
            }
            EXPECT_EQ(R[6], 0.0);
            double divergence = 0.0;
            for (std::size_t a = 0; a < 3; ++a) {
                divergence += solved.velocity[a][1] - solved.velocity[a][0];
            }
            EXPECT_NEAR(divergence, 0.0, 1e-12);
        }
    }
}

// Four cells of a tree of either index width: cell 2 of kind 1 among
// cells of kind 2, every cell with right sides of its own.
template <typename IndexT>
struct FourCellTree {
    using Index = IndexT;
    std::int16_t maxLevel = 3;
    std::uint32_t cellKind[4] = {2, 2, 1, 2};
    CellPair coarseX[4];
    CellPair coarseY[4];
    CellPair coarseZ[4];

    FourCellTree()
    {
        for (std::size_t c = 0; c < 4; ++c) {
            const double v = static_cast<double>(c) + 1.0;
            coarseX[c] = {0.5 * v, -0.25 * v};
            coarseY[c] = {-0.75 * v, 0.125 * v};
            coarseZ[c] = {0.375 * v, 1.5 * v};
        }
    }
};

// The operators take the record of the cell's kind (not of its index) and
// the tree's right sides of that cell on any level but the finest, as the
// traversal state's node level tells, where they take none: each gives the
// bits of the one-cell tree holding that record and those right sides.
template <typename Index>
void checkRecordAndRightSides(const OperatorCase& c)
{
    std::mt19937 random(17);
    const FourCellTree<Index> tree;
    const Index cell = 2;
    const std::array<CellPair, 3> own{tree.coarseX[2], tree.coarseY[2], tree.coarseZ[2]};
    const OperatorRecord r = buildRecord(c.form, 1.0, c.H, c.closed);
    const OperatorRecord other = buildRecord(c.form, 2.0, {1, 1, 2, 1, 1, 0.5}, 0);
    const bool brinkman = hasBrinkman(c.form);
    const CellNeighbourhood n = randomNeighbourhood(random, brinkman);
    struct Level {
        std::string name;
        std::int16_t nodeLevel;
        std::int16_t levelLimit;
        bool rightSides;
    };
    const Level levels[] = {
        {"finest", 3, 3, false}, {"coarser", 2, 2, true}, {"node level coarser than the limit", 2, 3, true}};
    std::array<CellResidual, 2> byLevel{};
    for (const Level& level : levels) {
        SCOPED_TRACE(level.name);
        SweepItemContext state;
        state.nodeLevel = level.nodeLevel;
        state.levelLimit = level.levelLimit;
        const std::array<CellPair, 3> F = level.rightSides ? own : std::array<CellPair, 3>{};
        const CellResidual R = residualOn(c.form, tree, state, &cell, r, &other, n);
        EXPECT_EQ(R, residualOf(c.form, r, n, F));
        byLevel[level.rightSides ? 1 : 0] = R;
        CellValues solved{};
        CellValues expected{};
        const auto targets = [brinkman](CellValues& v) {
            return CellUpdateTargets{{&v.velocity[0], &v.velocity[1], &v.velocity[2]},
                                     brinkman ? &v.second : &v.first};
        };
        relaxOn(c.form, tree, state, cell, r, &other, n, targets(solved));
        relaxCell(c.form, r, n, F, targets(expected));
        EXPECT_EQ(solved.first, expected.first);
        EXPECT_EQ(solved.second, expected.second);
        EXPECT_EQ(solved.velocity, expected.velocity);
    }
    // The cases tell the faults apart: right sides and records both count.
    EXPECT_NE(byLevel[0], byLevel[1]);
    EXPECT_NE(residualOf(c.form, other, n, {}), byLevel[0]);
}

TEST(CellOperatorsTest, OperatorsTakeTheKindsRecordAndTheTreesRightSidesOffTheFinestLevel)
{
    for (const OperatorCase& c : kOperatorCases) {
        SCOPED_TRACE(c.name);
        checkRecordAndRightSides<std::uint32_t>(c);
        checkRecordAndRightSides<std::uint64_t>(c);
    }
}

// Rest: zero velocity and one pressure everywhere, no right side; the
// solve keeps it and the residual is 0.
TEST(CellOperatorsTest, UniformPressureAtRestIsAFixedPoint)
{
    for (const OperatorCase& c : kOperatorCases) {
        SCOPED_TRACE(c.name);
        const bool brinkman = hasBrinkman(c.form);
        const OperatorRecord r = buildRecord(c.form, 2.0, c.H, c.closed);
        CellNeighbourhood n;
        for (CellValues& v : n) {
            (brinkman ? v.second : v.first) = 3.25;
            if (brinkman) {
                v.first = 0.4;
            }
        }
        CellValues solved{};
        CellUpdateTargets out{{&solved.velocity[0], &solved.velocity[1], &solved.velocity[2]},
                              brinkman ? &solved.second : &solved.first};
        relaxCell(c.form, r, n, {}, out);
        EXPECT_NEAR(brinkman ? solved.second : solved.first, 3.25, 1e-12);
        for (const CellPair& u : solved.velocity) {
            EXPECT_NEAR(u[0], 0.0, 1e-12);
            EXPECT_NEAR(u[1], 0.0, 1e-12);
        }
        for (double v : residualOf(c.form, r, n, {})) {
            EXPECT_NEAR(v, 0.0, 1e-12);
        }
    }
}

// With the blend on, each stored value of every form lies at its lane's
// weight between the old value (the Brinkman forms' pressure is the second
// entry) and the solved one.
TEST(CellOperatorsTest, RelaxationBlendsWithTheOldValues)
{
    std::mt19937 random(11);
    const std::array<double, 3> weight{0.5, 0.25, 0.75};
    for (const Form form : {Form::Full, Form::Diagonal, Form::Brinkman, Form::NavierStokes, Form::NavierStokesBrinkman}) {
        SCOPED_TRACE(static_cast<int>(form));
        const bool brinkman = hasBrinkman(form);
        const OperatorRecord r = buildRecord(form, 1.0, {1, 1, 1, 1, 1, 1}, 0);
        const CellNeighbourhood n = randomNeighbourhood(random, brinkman);
        CellValues full{};
        CellValues blended{};
        const auto targets = [brinkman](CellValues& v) {
            return CellUpdateTargets{{&v.velocity[0], &v.velocity[1], &v.velocity[2]},
                                     brinkman ? &v.second : &v.first};
        };
        relaxCell(form, r, n, {}, targets(full));
        relaxCell(form, r, n, {}, targets(blended),
                  "<Pressure>0.5</Pressure><VelocityX>0.5</VelocityX><VelocityY>0.25</VelocityY>"
                  "<VelocityZ>0.75</VelocityZ>");
        const double solvedP = brinkman ? full.second : full.first;
        const double oldP = brinkman ? n[0].second : n[0].first;
        EXPECT_DOUBLE_EQ(brinkman ? blended.second : blended.first, 0.5 * solvedP + 0.5 * oldP);
        for (std::size_t c = 0; c < 3; ++c) {
            for (std::size_t s = 0; s < 2; ++s) {
                EXPECT_DOUBLE_EQ(blended.velocity[c][s],
                                 weight[c] * full.velocity[c][s] + (1 - weight[c]) * n[0].velocity[c][s])
                    << c << " " << s;
            }
        }
    }
}

// Without convection a Navier-Stokes face is a diagonal-block Stokes face
// whose other-face coupling reads the opposite neighbour's copy: where that
// copy equals the cell's own face the two solves agree.
TEST(CellOperatorsTest, NavierStokesWithoutConvectionSolvesAsDiagonalBlocks)
{
    std::mt19937 random(5);
    const std::array<double, 6> H{1, 2, 1, 0, 1, 1};
    const OperatorRecord navier = buildRecord(Form::NavierStokes, 1.0, H, 0, false);
    const OperatorRecord diagonal = buildRecord(Form::Diagonal, 1.0, H, 0);
    CellNeighbourhood n = randomNeighbourhood(random, false);
    for (std::size_t c = 0; c < 3; ++c) {
        n[2 * c + 1].velocity[c][1] = n[0].velocity[c][0];
        n[2 * c + 2].velocity[c][0] = n[0].velocity[c][1];
    }
    const std::array<CellPair, 3> F{CellPair{0.1, -0.2}, CellPair{0.0, 0.3}, CellPair{-0.4, 0.0}};
    CellValues a{};
    CellValues b{};
    relaxCell(Form::NavierStokes, navier, n, F, {{&a.velocity[0], &a.velocity[1], &a.velocity[2]}, &a.first});
    relaxCell(Form::Diagonal, diagonal, n, F, {{&b.velocity[0], &b.velocity[1], &b.velocity[2]}, &b.first});
    EXPECT_NEAR(a.first, b.first, 1e-12);
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(a.velocity[c][0], b.velocity[c][0], 1e-12);
        EXPECT_NEAR(a.velocity[c][1], b.velocity[c][1], 1e-12);
    }
    const CellResidual ra = residualOf(Form::NavierStokes, navier, n, F);
    const CellResidual rb = residualOf(Form::Diagonal, diagonal, n, F);
    for (std::size_t k = 0; k < 7; ++k) {
        EXPECT_NEAR(ra[k], rb[k], 1e-12) << k;
    }
}

// At rest, with neighbour pressures 0, a Navier-Stokes face has its record
// diagonal as D and F as right-hand side; the solve divides through the one
// reciprocal 1 / (D.lo D.hi) of each component, scaled by the other lane.
TEST(CellOperatorsTest, NavierStokesSolveScalesEachComponentByOneReciprocal)
{
    std::mt19937 random(23);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const OperatorRecord r = buildRecord(Form::NavierStokes, 1.0, {1, 2, 1, 0.5, 1, 3}, 0);
    const auto slot = [&r](std::size_t k, std::size_t s) { return r[2 * k + s]; };
    int differs = 0;
    for (int trial = 0; trial < 20; ++trial) {
        std::array<CellPair, 3> F{};
        for (CellPair& f : F) {
            f = {value(random), value(random)};
        }
        CellValues solved{};
        relaxCell(Form::NavierStokes, r, CellNeighbourhood{}, F,
                  {{&solved.velocity[0], &solved.velocity[1], &solved.velocity[2]}, &solved.first});
        double S = 0.0;
        double g = 0.0;
        double quotientS = 0.0;
        double quotientG = 0.0;
        std::array<double, 3> inverse{};
        for (std::size_t c = 0; c < 3; ++c) {
            inverse[c] = 1.0 / (slot(c, 0) * slot(c, 1));
            for (std::size_t s = 0; s < 2; ++s) {
                const double w = slot(6 + c, s) * slot(c, 1 - s) * inverse[c];
                S -= slot(9 + c, s) * w;
                g -= F[c][s] * w;
                const double q = slot(6 + c, s) / slot(c, s);
                quotientS -= slot(9 + c, s) * q;
                quotientG -= F[c][s] * q;
            }
        }
        const double p = g / S;
        EXPECT_EQ(solved.first, p) << trial;
        differs += quotientG / quotientS != p;
        for (std::size_t c = 0; c < 3; ++c) {
            for (std::size_t s = 0; s < 2; ++s) {
                const double u = slot(c, 1 - s) * (F[c][s] - slot(9 + c, s) * p) * inverse[c];
                EXPECT_EQ(solved.velocity[c][s], u) << trial << " " << c << " " << s;
                differs += (F[c][s] - slot(9 + c, s) * p) / slot(c, s) != u;
            }
        }
    }
    // The cases tell the two ways of dividing apart.
    EXPECT_GT(differs, 0);
}

// The x low face term by term: one record slot and the values it reads,
// everything else 0; the expected residual follows by hand from the upwind
// form (o = -x, the opposite side +x). Neighbourhood entry 1 + f is the
// side across face f; Brinkman cells hold b first and p second.
TEST(CellOperatorsTest, NavierStokesResidualTakesEachSlotOfTheLowXFace)
{
    struct SlotCase {
        std::string name;
        Form form;
        int slot;
        double weight;
        void (*values)(CellNeighbourhood&);
        double expected;
    };
    const SlotCase cases[] = {
        {"pressure gradient C9 (p[-x] - p)", Form::NavierStokes, 9, 2.0,
         [](CellNeighbourhood& n) { n[1].first = 5.0; n[0].first = 1.0; }, 8.0},
        {"tangential coupling C15 x(-y)", Form::NavierStokes, 15, 2.0,
         [](CellNeighbourhood& n) { n[3].velocity[0][0] = 3.0; }, -6.0},
        {"tangential coupling C22 x(+z)", Form::NavierStokes, 22, 2.0,
         [](CellNeighbourhood& n) { n[6].velocity[0][0] = 3.0; }, -6.0},
        {"far face C12", Form::NavierStokes, 12, 2.0, [](CellNeighbourhood& n) { n[1].velocity[0][0] = 3.0; }, -6.0},
        {"opposite copy C3", Form::NavierStokes, 3, 2.0, [](CellNeighbourhood& n) { n[2].velocity[0][0] = 3.0; }, -6.0},
        {"diagonal C0", Form::NavierStokes, 0, 2.0, [](CellNeighbourhood& n) { n[0].velocity[0][0] = 3.0; }, -6.0},
        // G_in = 2 > 0 takes the opposite neighbour's value.
        {"inflow at the centre", Form::NavierStokes, 27, 1.0,
         [](CellNeighbourhood& n) { n[1].velocity[0][1] = 2.0; n[2].velocity[0][0] = 3.0; }, -6.0},
        // G_in = -2 adds 2 to the diagonal: -D u = 2 * 3.
        {"outflow at the centre", Form::NavierStokes, 27, 1.0,
         [](CellNeighbourhood& n) { n[1].velocity[0][1] = -2.0; n[0].velocity[0][0] = 3.0; }, 6.0},
        // G_out = -2 < 0 takes the outer neighbour's value: -2 * -2.
        {"inflow from the outer centre", Form::NavierStokes, 30, 1.0,
         [](CellNeighbourhood& n) { n[1].velocity[0][0] = -2.0; }, 4.0},
        // E-_y = 2 > 0 takes u_x[-y].
        {"edge weight B, u_y low", Form::NavierStokes, 33, 1.0,
         [](CellNeighbourhood& n) { n[0].velocity[1][0] = 2.0; n[3].velocity[0][0] = 3.0; }, -6.0},
        // E+_y = -2 < 0 takes u_x[+y].
        {"edge weight B + 18, outer u_y high", Form::NavierStokes, 51, 1.0,
         [](CellNeighbourhood& n) { n[1].velocity[1][1] = -2.0; n[4].velocity[0][0] = 3.0; }, -6.0},
        // E-_z = -2 adds 2 to the diagonal.
        {"edge weight B + 1, u_z low", Form::NavierStokes, 34, 1.0,
         [](CellNeighbourhood& n) { n[0].velocity[2][0] = -2.0; n[0].velocity[0][0] = 3.0; }, 6.0},
        // The sum b + b[-x] = 4, not the mean.
        {"brinkman C27 (b + b[-x])", Form::NavierStokesBrinkman, 27, 1.0,
         [](CellNeighbourhood& n) { n[0].first = 1.0; n[1].first = 3.0; n[0].velocity[0][0] = 1.0; }, -4.0},
        {"brinkman pressure gradient C9", Form::NavierStokesBrinkman, 9, 2.0,
         [](CellNeighbourhood& n) { n[1].second = 5.0; n[0].second = 1.0; n[1].first = 7.0; }, 8.0},
        {"brinkman inflow at the centre C30", Form::NavierStokesBrinkman, 30, 1.0,
         [](CellNeighbourhood& n) { n[1].velocity[0][1] = 2.0; n[2].velocity[0][0] = 3.0; }, -6.0},
        {"brinkman edge weight B = 36", Form::NavierStokesBrinkman, 36, 1.0,
         [](CellNeighbourhood& n) { n[0].velocity[1][0] = 2.0; n[3].velocity[0][0] = 3.0; }, -6.0},
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.name);
        OperatorRecord r{};
        r[static_cast<std::size_t>(2 * c.slot)] = c.weight;
        CellNeighbourhood n{};
        c.values(n);
        const CellResidual R = residualOf(c.form, r, n, {});
        EXPECT_DOUBLE_EQ(R[0], c.expected);
        EXPECT_EQ(R[6], 0.0);
    }
    // The right side enters as it is.
    const CellResidual R = residualOf(Form::NavierStokes, OperatorRecord{}, CellNeighbourhood{},
                                      {CellPair{1.5, 0.0}, CellPair{}, CellPair{}});
    EXPECT_EQ(R[0], 1.5);
}

// The Stokes-Brinkman diagonal gains C27+c times the sum of the cell's
// resistivity and that of the cell across the lane's face, not the mean
// nor twice the cell's own: x low reads b[-x], y high reads b[+y].
TEST(CellOperatorsTest, StokesBrinkmanResidualTakesTheSumOfBothResistivities)
{
    OperatorRecord r{};
    r[2 * 27] = 1.0;
    r[2 * 28 + 1] = 1.0;
    CellNeighbourhood n{};
    n[0].first = 1.0;
    n[1].first = 3.0;
    n[4].first = 5.0;
    n[2].first = 100.0;
    n[3].first = 100.0;
    n[0].velocity[0][0] = 1.0;
    n[0].velocity[1][1] = 2.0;
    const CellResidual R = residualOf(Form::Brinkman, r, n, {});
    EXPECT_DOUBLE_EQ(R[0], -4.0);
    EXPECT_DOUBLE_EQ(R[3], -12.0);
    EXPECT_EQ(R[1], 0.0);
    EXPECT_EQ(R[2], 0.0);
    EXPECT_EQ(R[6], 0.0);
}

// Pressure-driven flow along z between walls across y, one column of n
// unit cells swept block by block (Gauss-Seidel) until it stands; each cell
// is its own neighbour along x and z, one unit of pressure higher across
// -z. With a uniform resistivity b = 1/K the mean velocity is the
// permeability of the Brinkman slit, K(1 - (2 sqrt K / H) tanh(H / (2 sqrt K))),
// without it the plates' h^2/12; the discrete answers (numpy.linalg.solve
// of the column's three-point rows with the one-sided wall rows) are
// 33.214130 for n = 32, K = 64 and (n^2 + 2)/12 without resistivity.
TEST(CellOperatorsTest, ColumnSweepsReachTheSlitProfiles)
{
    struct Column {
        std::string name;
        Form form;
        double K;
        double analytic;
        double discrete;
    };
    const int n = 32;
    const Column columns[] = {
        {"full blocks", Form::Full, 0.0, n * n / 12.0, (n * n + 2) / 12.0},
        {"diagonal blocks", Form::Diagonal, 0.0, n * n / 12.0, (n * n + 2) / 12.0},
        {"brinkman, K 64", Form::Brinkman, 64.0, 64.0 * (1.0 - 0.5 * std::tanh(2.0)), 33.2141297922705},
        {"brinkman, no resistivity", Form::Brinkman, 0.0, n * n / 12.0, (n * n + 2) / 12.0},
    };
    for (const Column& c : columns) {
        SCOPED_TRACE(c.name);
        const bool brinkman = hasBrinkman(c.form);
        std::vector<OperatorRecord> records;
        for (int i = 0; i < n; ++i) {
            records.push_back(buildRecord(c.form, 1.0, {1, 1, i > 0 ? 1.0 : 0.0, i < n - 1 ? 1.0 : 0.0, 1, 1}, 0));
        }
        // buildRecord uses a viscosity of 1.5: the resistivity is mu / K.
        const double b = c.K > 0.0 ? 1.5 / c.K : 0.0;
        std::vector<CellValues> cells(static_cast<std::size_t>(n));
        for (CellValues& v : cells) {
            if (brinkman) {
                v.first = b;
            }
        }
        const auto pressure = [&](CellValues& v) -> double& { return brinkman ? v.second : v.first; };
        double change = 1.0;
        int sweeps = 0;
        while (change > 1e-14 && sweeps < 100000) {
            change = 0.0;
            for (int i = 0; i < n; ++i) {
                CellValues& cell = cells[static_cast<std::size_t>(i)];
                CellNeighbourhood nb;
                nb[0] = nb[1] = nb[2] = nb[5] = nb[6] = cell;
                pressure(nb[5]) += 1.0;
                pressure(nb[6]) -= 1.0;
                nb[3] = i > 0 ? cells[static_cast<std::size_t>(i - 1)] : CellValues{};
                nb[4] = i < n - 1 ? cells[static_cast<std::size_t>(i + 1)] : CellValues{};
                const double old = cell.velocity[2][0];
                CellUpdateTargets out{{&cell.velocity[0], &cell.velocity[1], &cell.velocity[2]}, &pressure(cell)};
                relaxCell(c.form, records[static_cast<std::size_t>(i)], nb, {}, out);
                change = std::max(change, std::abs(cell.velocity[2][0] - old));
            }
            ++sweeps;
        }
        double mean = 0.0;
        for (const CellValues& v : cells) {
            EXPECT_NEAR(v.velocity[2][0], v.velocity[2][1], 1e-9);
            mean += 0.5 * (v.velocity[2][0] + v.velocity[2][1]) / n;
        }
        // k = mu <u> / G with G = 1 per cell.
        const double k = 1.5 * mean;
        EXPECT_NEAR(k, c.analytic, 0.01 * c.analytic);
        EXPECT_NEAR(k, c.discrete, 1e-6 * c.discrete);
    }
}

}  // namespace
}  // namespace tessaro::Ramix
