#include "tools/adaptivesolver/results/CellOperators.h"

#include "tools/adaptivesolver/results/TermBuilders.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>

namespace tessaro::Ramix {
namespace {

enum class Form { Full, Diagonal, Brinkman };

using OperatorRecord = std::array<double, 60>;

// The record the matrix construction builds for a cell of edge h whose
// neighbours across the faces have edge H (0: none), with the finisher of
// the form.
OperatorRecord buildRecord(Form form, double h, const std::array<double, 6>& H, std::uint8_t closed)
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
        if (form == Form::Brinkman) {
            r[2 * (27 + a)] = openLo ? -0.5 : 0.0;
            r[2 * (27 + a) + 1] = openHi ? -0.5 : 0.0;
        }
    }
    std::array<double, 9> mu;
    mu.fill(1.5);
    viscousTerms(mu, e, closed, r.data());
    if (form == Form::Full) {
        normalizeFullBlocks(r.data());
    } else if (form == Form::Diagonal) {
        normalizeDiagonalBlocks(r.data());
    }
    return r;
}

void relax(Form form, const OperatorRecord& r, const CellNeighbourhood& n, const std::array<CellPair, 3>& F,
           const RelaxationWeights& w, const CellUpdateTargets& out)
{
    switch (form) {
    case Form::Full: return stokesRelax(r.data(), n, F, w, out);
    case Form::Diagonal: return sparseStokesRelax(r.data(), n, F, w, out);
    case Form::Brinkman: return brinkmanStokesRelax(r.data(), n, F, w, out);
    }
}

CellResidual residual(Form form, const OperatorRecord& r, const CellNeighbourhood& n, const std::array<CellPair, 3>& F)
{
    CellResidual R{};
    R[6] = 7.0;
    switch (form) {
    case Form::Full: stokesResidual(r.data(), n, F, R); break;
    case Form::Diagonal: sparseStokesResidual(r.data(), n, F, R); break;
    case Form::Brinkman: brinkmanStokesResidual(r.data(), n, F, R); break;
    }
    return R;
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

struct Case {
    std::string name;
    Form form;
    std::array<double, 6> H;
    std::uint8_t closed;
};

const Case kCases[] = {
    {"full, equal neighbours", Form::Full, {1, 1, 1, 1, 1, 1}, 0},
    {"full, wall below y, larger neighbour above x", Form::Full, {1, 2, 0, 1, 1, 1}, 0},
    {"diagonal, equal neighbours", Form::Diagonal, {1, 1, 1, 1, 1, 1}, 0},
    {"diagonal, closed z faces, wall above y", Form::Diagonal, {1, 1, 1, 0, 1, 1}, 0x30},
    {"brinkman, equal neighbours", Form::Brinkman, {1, 1, 1, 1, 1, 1}, 0},
    {"brinkman, walls across x", Form::Brinkman, {0, 0, 1, 1, 2, 1}, 0},
};

// A cell solved against fixed neighbours satisfies its momentum equations
// and continuity: the residual of the solved values vanishes, whatever the
// right sides, and the divergence of the solved pairs is 0.
TEST(CellOperatorsTest, ResidualVanishesAfterALocalSolve)
{
    std::mt19937 random(7);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const OperatorRecord r = buildRecord(c.form, 1.0, c.H, c.closed);
        const bool brinkman = c.form == Form::Brinkman;
        for (int trial = 0; trial < 5; ++trial) {
            CellNeighbourhood n = randomNeighbourhood(random, brinkman);
            std::array<CellPair, 3> F{};
            for (CellPair& f : F) {
                f = {0.3 * trial, -0.2 * trial};
            }
            double scale = 0.0;
            for (double v : residual(c.form, r, n, F)) {
                scale = std::max(scale, std::abs(v));
            }
            CellValues solved = n[0];
            CellUpdateTargets out{{&solved.velocity[0], &solved.velocity[1], &solved.velocity[2]},
                                  brinkman ? &solved.second : &solved.first};
            relax(c.form, r, n, F, RelaxationWeights{}, out);
            if (c.form == Form::Diagonal) {
                // The diagonal form takes the other face at its old value:
                // solve once more against the new one, which then stands.
                for (int sweep = 0; sweep < 200; ++sweep) {
                    n[0] = solved;
                    relax(c.form, r, n, F, RelaxationWeights{}, out);
                }
            }
            n[0] = solved;
            const CellResidual R = residual(c.form, r, n, F);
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

// Rest: zero velocity and one pressure everywhere, no right side; the
// solve keeps it and the residual is 0.
TEST(CellOperatorsTest, UniformPressureAtRestIsAFixedPoint)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const bool brinkman = c.form == Form::Brinkman;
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
        relax(c.form, r, n, {}, RelaxationWeights{}, out);
        EXPECT_NEAR(brinkman ? solved.second : solved.first, 3.25, 1e-12);
        for (const CellPair& u : solved.velocity) {
            EXPECT_NEAR(u[0], 0.0, 1e-12);
            EXPECT_NEAR(u[1], 0.0, 1e-12);
        }
        for (double v : residual(c.form, r, n, {})) {
            EXPECT_NEAR(v, 0.0, 1e-12);
        }
    }
}

// With the blend on, each stored value lies at w between old and solved.
TEST(CellOperatorsTest, RelaxationBlendsWithTheOldValues)
{
    std::mt19937 random(11);
    const OperatorRecord r = buildRecord(Form::Full, 1.0, {1, 1, 1, 1, 1, 1}, 0);
    const CellNeighbourhood n = randomNeighbourhood(random, false);
    CellValues full{};
    CellValues half{};
    const auto targets = [](CellValues& v) {
        return CellUpdateTargets{{&v.velocity[0], &v.velocity[1], &v.velocity[2]}, &v.first};
    };
    relax(Form::Full, r, n, {}, RelaxationWeights{}, targets(full));
    RelaxationWeights w;
    w.blend = true;
    w.pressure = 0.5;
    w.velocity = {CellPair{0.5, 0.5}, CellPair{0.25, 0.25}, CellPair{0.5, 0.5}};
    relax(Form::Full, r, n, {}, w, targets(half));
    EXPECT_DOUBLE_EQ(half.first, 0.5 * full.first + 0.5 * n[0].first);
    EXPECT_DOUBLE_EQ(half.velocity[1][0], 0.25 * full.velocity[1][0] + 0.75 * n[0].velocity[1][0]);
    EXPECT_DOUBLE_EQ(half.velocity[2][1], 0.5 * full.velocity[2][1] + 0.5 * n[0].velocity[2][1]);
}

}  // namespace
}  // namespace tessaro::Ramix
