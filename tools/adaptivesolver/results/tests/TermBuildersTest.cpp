#include "tools/adaptivesolver/results/TermBuilders.h"

#include "tools/adaptivesolver/setup/EquationTerms.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

namespace tessaro::Ramix {
namespace {

using Record = std::array<double, 56>;

double lo(const Record& r, int pair) { return r[static_cast<std::size_t>(2 * pair)]; }
double hi(const Record& r, int pair) { return r[static_cast<std::size_t>(2 * pair + 1)]; }

// Every neighbour as large as the cell.
FaceExtents uniform(double h)
{
    FaceExtents e;
    e.own.fill(h);
    for (auto& row : e.near) {
        row.fill(h);
    }
    return e;
}

// The tangential pair of component a toward the low (or high) side of t.
int sidePair(int a, int t, bool high) { return 15 + 2 * a + (t < a ? t : t - 1) + (high ? 6 : 0); }

// On a uniform grid each lane of each component is the seven-point
// Laplacian: six couplings of 1/h^2 and a diagonal of -6/h^2, row sum 0.
TEST(TermBuildersTest, UniformCellsGiveTheSevenPointLaplacian)
{
    const double h = 0.5;
    Record r{};
    std::array<double, 9> mu;
    mu.fill(1.0);
    viscousTerms(mu, uniform(h), 0, r.data());
    const double w = 1.0 / (h * h);
    for (int a = 0; a < 3; ++a) {
        for (const bool upper : {false, true}) {
            const auto v = [&](int p) { return upper ? hi(r, p) : lo(r, p); };
            EXPECT_DOUBLE_EQ(v(a), -6 * w);
            EXPECT_DOUBLE_EQ(v(12 + a), w);
            EXPECT_DOUBLE_EQ(v(3 + a), w);
            double sum = v(a) + v(12 + a) + v(3 + a);
            for (int t = 0; t < 3; ++t) {
                if (t != a) {
                    EXPECT_DOUBLE_EQ(v(sidePair(a, t, false)), w);
                    EXPECT_DOUBLE_EQ(v(sidePair(a, t, true)), w);
                    sum += v(sidePair(a, t, false)) + v(sidePair(a, t, true));
                }
            }
            EXPECT_NEAR(sum, 0.0, 1e-12);
        }
    }
    // Pairs the viscous builders do not own stay untouched.
    for (int p = 6; p < 12; ++p) {
        EXPECT_EQ(lo(r, p), 0.0);
        EXPECT_EQ(hi(r, p), 0.0);
    }
}

// Each of the nine members writes the two pairs of its row of the slot
// table and takes its share from its component's diagonal, nothing else.
TEST(TermBuildersTest, EachMemberWritesItsOwnSlots)
{
    using Member = void (*)(double, const FaceExtents&, std::uint8_t, double*);
    const struct {
        Member member;
        int first, second, diagonal;
    } rows[] = {
        {viscousSlots<2, 2>, 14, 5, 2},  {viscousSlots<2, 1>, 20, 26, 2}, {viscousSlots<2, 0>, 19, 25, 2},
        {viscousSlots<1, 2>, 18, 24, 1}, {viscousSlots<1, 1>, 13, 4, 1},  {viscousSlots<1, 0>, 17, 23, 1},
        {viscousSlots<0, 2>, 16, 22, 0}, {viscousSlots<0, 1>, 15, 21, 0}, {viscousSlots<0, 0>, 12, 3, 0},
    };
    for (const auto& row : rows) {
        Record r{};
        row.member(1.0, uniform(1.0), 0, r.data());
        for (int p = 0; p < 28; ++p) {
            const double expected = p == row.first || p == row.second ? 1.0 : p == row.diagonal ? -2.0 : 0.0;
            EXPECT_EQ(lo(r, p), expected) << "pair " << p << " of the member writing " << row.first;
            EXPECT_EQ(hi(r, p), expected) << "pair " << p << " of the member writing " << row.first;
        }
    }
}

TEST(TermBuildersTest, WallsMissingAndLargerNeighbours)
{
    const double h = 1.0;
    // A plane channel's wall cell: the -y face closed. The x velocity loses
    // its -y coupling (both lanes), keeps the others, so its diagonal is -5.
    {
        Record r{};
        std::array<double, 9> mu;
        mu.fill(1.0);
        viscousTerms(mu, uniform(h), 1u << 2, r.data());
        EXPECT_EQ(lo(r, sidePair(0, 1, false)), 0.0);
        EXPECT_EQ(hi(r, sidePair(0, 1, false)), 0.0);
        EXPECT_DOUBLE_EQ(lo(r, sidePair(0, 1, true)), 1.0);
        EXPECT_DOUBLE_EQ(lo(r, 0), -5.0);
        EXPECT_DOUBLE_EQ(hi(r, 0), -5.0);
        // The y velocity on the closed face is a wall row, without side
        // couplings even though a cell lies across the face.
        EXPECT_DOUBLE_EQ(lo(r, 13), -1.0);
        EXPECT_DOUBLE_EQ(lo(r, 4), 0.0);
        EXPECT_DOUBLE_EQ(lo(r, 1), 1.0);
        EXPECT_DOUBLE_EQ(hi(r, 1), -6.0);
        for (const int t : {0, 2}) {
            EXPECT_EQ(lo(r, sidePair(1, t, false)), 0.0);
            EXPECT_EQ(lo(r, sidePair(1, t, true)), 0.0);
            EXPECT_DOUBLE_EQ(hi(r, sidePair(1, t, true)), 1.0);
        }
    }
    // No neighbour across -x: every tangential lo-lane coupling of x is 0.
    {
        FaceExtents e = uniform(h);
        e.near[0].fill(0.0);
        Record r{};
        viscousSlots<0, 1>(1.0, e, 0, r.data());
        viscousSlots<0, 2>(1.0, e, 0, r.data());
        for (int t = 1; t < 3; ++t) {
            EXPECT_EQ(lo(r, sidePair(0, t, false)), 0.0);
            EXPECT_EQ(lo(r, sidePair(0, t, true)), 0.0);
            EXPECT_DOUBLE_EQ(hi(r, sidePair(0, t, true)), 1.0);
        }
        EXPECT_EQ(lo(r, 0), 0.0);
    }
    // A neighbour twice the size across +x, viscosity 3: far 2*3/(3h*2h),
    // opposite 2*3/(3h*h); the diagonal is decremented by both.
    {
        FaceExtents e = uniform(h);
        e.near[1][1] = 2 * h;
        Record r{};
        r[1] = 10.0;
        viscousSlots<0, 0>(3.0, e, 0, r.data());
        EXPECT_DOUBLE_EQ(hi(r, 12), 1.0);
        EXPECT_DOUBLE_EQ(hi(r, 3), 2.0);
        EXPECT_DOUBLE_EQ(hi(r, 0), 10.0 - 3.0);
        EXPECT_DOUBLE_EQ(lo(r, 12), 3.0);
    }
}

// A record whose pairs 0..11 are a generic set of blocks.
Record blocks()
{
    Record r{};
    const double v[12][2] = {{-6, -5}, {-7, -4}, {-3, -8}, {1, 2}, {0.5, 0.25}, {0.75, 1.5},
                             {-1, 1},  {-2, 2},  {-0.5, 0.5}, {-1, 1}, {-2, 2}, {-0.5, 0.5}};
    for (int p = 0; p < 12; ++p) {
        r[static_cast<std::size_t>(2 * p)] = v[p][0];
        r[static_cast<std::size_t>(2 * p + 1)] = v[p][1];
    }
    return r;
}

// The full-block finisher: the new divergence row times the original block
// [[a.lo, g.lo], [g.hi, a.hi]] gives back the old row, and the Schur slot
// is 1 / sum(-D' * G).
TEST(TermBuildersTest, FullBlockNormalisationInvertsEachBlock)
{
    const Record before = blocks();
    Record r = before;
    EquationTerms<TermsKind::Stokes>::normalizeFullBlocks(r.data());
    double q = 0.0;
    for (int c = 0; c < 3; ++c) {
        const double aLo = lo(before, c), aHi = hi(before, c), gLo = lo(before, 3 + c), gHi = hi(before, 3 + c);
        const double det = aLo * aHi - gLo * gHi;
        EXPECT_NEAR(lo(r, 6 + c) * aLo + hi(r, 6 + c) * gHi, lo(before, 6 + c), 1e-12);
        EXPECT_NEAR(lo(r, 6 + c) * gLo + hi(r, 6 + c) * aHi, hi(before, 6 + c), 1e-12);
        // Each lane keeps its own diagonal and coupling, scaled by 1 / det.
        EXPECT_DOUBLE_EQ(lo(r, c), aLo / det);
        EXPECT_DOUBLE_EQ(hi(r, c), aHi / det);
        EXPECT_DOUBLE_EQ(lo(r, 3 + c), gLo / det);
        EXPECT_DOUBLE_EQ(hi(r, 3 + c), gHi / det);
        q -= lo(r, 6 + c) * lo(r, 9 + c) + hi(r, 6 + c) * hi(r, 9 + c);
    }
    EXPECT_DOUBLE_EQ(lo(r, 27), 1.0 / q);
    EXPECT_DOUBLE_EQ(hi(r, 27), 1.0 / q);
}

TEST(TermBuildersTest, DiagonalBlockNormalisation)
{
    // Diagonal (2, 4): each lane's reciprocal in the other lane.
    Record r = blocks();
    r[0] = 2.0;
    r[1] = 4.0;
    EquationTerms<TermsKind::StokesSparseBlocks>::normalizeDiagonalBlocks(r.data());
    EXPECT_DOUBLE_EQ(lo(r, 0), 0.25);
    EXPECT_DOUBLE_EQ(hi(r, 0), 0.5);
    EXPECT_DOUBLE_EQ(lo(r, 3), 1.0);  // untouched

    // Diagonal (a, a), weights +-1/h everywhere: D' = +-1/(h a),
    // Q = -6 / (h^2 a), Schur slot -h^2 a / 6.
    const double a = -6.0, h = 0.5;
    Record s{};
    for (int c = 0; c < 3; ++c) {
        s[static_cast<std::size_t>(2 * c)] = a;
        s[static_cast<std::size_t>(2 * c + 1)] = a;
        for (const int p : {6 + c, 9 + c}) {
            s[static_cast<std::size_t>(2 * p)] = -1 / h;
            s[static_cast<std::size_t>(2 * p + 1)] = 1 / h;
        }
    }
    EquationTerms<TermsKind::StokesSparseBlocks>::normalizeDiagonalBlocks(s.data());
    EXPECT_DOUBLE_EQ(lo(s, 7), -1 / (h * a));
    EXPECT_DOUBLE_EQ(hi(s, 8), 1 / (h * a));
    EXPECT_DOUBLE_EQ(lo(s, 27), -h * h * a / 6);
}

// A 2 x 2 x 16 column spanning a periodic z axis is its own neighbour
// across both z faces, which the classifier closes. Side couplings of
// 1/4 on each of the four sides would cancel the wall row's diagonal 1 of
// the z velocity, and the normalisation would divide by zero.
TEST(TermBuildersTest, AColumnThatIsItsOwnImageKeepsAnInvertibleRecord)
{
    FaceExtents e;
    for (int f = 0; f < 6; ++f) {
        const double h = f < 4 ? 2.0 : 16.0;
        e.own[static_cast<std::size_t>(f)] = h;
        e.near[static_cast<std::size_t>(f)].fill(h);
    }
    const std::uint8_t closed = 0x30;
    Record r{};
    for (int a = 0; a < 3; ++a) {
        const double h = e.own[static_cast<std::size_t>(2 * a)];
        r[static_cast<std::size_t>(2 * (6 + a))] = -1.0 / h;
        r[static_cast<std::size_t>(2 * (6 + a) + 1)] = 1.0 / h;
        if (a < 2) {
            r[static_cast<std::size_t>(2 * (9 + a))] = -1.0 / h;
            r[static_cast<std::size_t>(2 * (9 + a) + 1)] = 1.0 / h;
        }
    }
    std::array<double, 9> mu;
    mu.fill(1.0);
    viscousTerms(mu, e, closed, r.data());
    EXPECT_DOUBLE_EQ(lo(r, 2), 1.0);
    EXPECT_DOUBLE_EQ(hi(r, 2), 1.0);
    for (const int t : {0, 1}) {
        for (const bool high : {false, true}) {
            EXPECT_EQ(lo(r, sidePair(2, t, high)), 0.0);
            EXPECT_EQ(hi(r, sidePair(2, t, high)), 0.0);
        }
    }
    EquationTerms<TermsKind::StokesSparseBlocks>::normalizeDiagonalBlocks(r.data());
    for (const double v : r) {
        EXPECT_TRUE(std::isfinite(v));
    }
    EXPECT_DOUBLE_EQ(lo(r, 2), 1.0);
}

}  // namespace
}  // namespace tessaro::Ramix
