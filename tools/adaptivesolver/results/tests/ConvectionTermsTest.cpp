#include "tools/adaptivesolver/results/ConvectionTerms.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace tessaro::Ramix {
namespace convectiontest {

// Room for the 60 pairs of the larger layout; untouched doubles keep a mark.
using Record = std::array<double, 120>;
constexpr double kMark = 99.0;

Record marked()
{
    Record r;
    r.fill(kMark);
    return r;
}

double lane(const Record& r, int pair, int s) { return r[static_cast<std::size_t>(2 * pair + s)]; }

FaceExtents uniform(double h)
{
    FaceExtents e;
    e.own.fill(h);
    for (auto& row : e.near) {
        row.fill(h);
    }
    return e;
}

// Equal extents h and kappa 1: every spacing is h and both interpolation
// weights are 1/2, so all four weights of every member are 0.5 / h, and
// the along-axis pairs are -1/(2h), 1/(2h). Both layouts, the Brinkman one
// three pairs further on and leaving its Brinkman pairs alone.
TEST(ConvectionTermsTest, EqualExtentsGiveHalfOverTheSpacing)
{
    const double h = 2.0;
    std::array<double, 9> kappa;
    kappa.fill(1.0);
    for (const bool brinkman : {false, true}) {
        SCOPED_TRACE(brinkman ? "brinkman layout" : "plain layout");
        Record r = marked();
        convectionTerms(kappa, uniform(h), 0, brinkman, r.data());
        const int inner = brinkman ? 30 : 27;
        for (int p = 0; p < inner; ++p) {
            EXPECT_EQ(lane(r, p, 0), kMark) << "pair " << p;
            EXPECT_EQ(lane(r, p, 1), kMark) << "pair " << p;
        }
        for (int p = inner; p < inner + 6; ++p) {
            EXPECT_DOUBLE_EQ(lane(r, p, 0), -0.25);
            EXPECT_DOUBLE_EQ(lane(r, p, 1), 0.25);
        }
        for (int p = inner + 6; p < inner + 30; ++p) {
            EXPECT_DOUBLE_EQ(lane(r, p, 0), 0.25) << "pair " << p;
            EXPECT_DOUBLE_EQ(lane(r, p, 1), 0.25) << "pair " << p;
        }
        for (int p = inner + 30; p < 60; ++p) {
            EXPECT_EQ(lane(r, p, 0), kMark);
        }
    }
}

// Member 0 (face axis x, edge axis y) on a unit cell worked by hand.
// Low x face: neighbour of extent 2 across it, a -y neighbour of 2 on that
// side and no +y one: w_own = 2/3, w_nb = 1/3, sigma- = 1/(0.5 + 0.5 + 0.25)
// = 0.8 (the missing partner counts as the own extent), sigma+ = 0.
// High x face: neighbour 0.5, transverse neighbours 0.5 (-y) and 1 (+y):
// w_own = 1/3, w_nb = 2/3, sigma- = sigma+ = 1/(0.5 + 0.125 + 0.25) = 8/7.
FaceExtents workedCell()
{
    FaceExtents e;
    e.own.fill(1.0);
    e.near[0][0] = 2.0;
    e.near[2][0] = 2.0;
    e.near[3][0] = 0.0;
    e.near[1][1] = 0.5;
    e.near[2][1] = 0.5;
    e.near[3][1] = 1.0;
    return e;
}

TEST(ConvectionTermsTest, WeightsOfMixedExtentsMatchTheHandValues)
{
    const double kappa = 3.0;
    Record r = marked();
    convectionEdgeWeights(0, kappa, workedCell(), 0, 33, r.data());
    EXPECT_DOUBLE_EQ(lane(r, 33, 0), 0.8 * kappa * 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(lane(r, 39, 0), 0.0);
    EXPECT_DOUBLE_EQ(lane(r, 45, 0), 0.8 * kappa / 3.0);
    EXPECT_DOUBLE_EQ(lane(r, 51, 0), 0.0);
    const double sigma = 8.0 / 7.0;
    EXPECT_DOUBLE_EQ(lane(r, 33, 1), sigma * kappa / 3.0);
    EXPECT_DOUBLE_EQ(lane(r, 39, 1), sigma * kappa / 3.0);
    EXPECT_DOUBLE_EQ(lane(r, 45, 1), sigma * kappa * 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(lane(r, 51, 1), sigma * kappa * 2.0 / 3.0);
    // Only member 0's four pairs are written.
    for (int p = 0; p < 60; ++p) {
        if (p != 33 && p != 39 && p != 45 && p != 51) {
            EXPECT_EQ(lane(r, p, 0), kMark) << "pair " << p;
            EXPECT_EQ(lane(r, p, 1), kMark) << "pair " << p;
        }
    }
}

// Member 5 (face axis z, edge axis y) on a cell of extents (1, 2, 4): the
// spacing is along y, the interpolation along z. Low z face: neighbour 4,
// -y neighbour 1, +y neighbour 4 on that side: sigma- = 1/(1 + 0.25 + 1),
// sigma+ = 1/(1 + 1 + 0.25); w_own = w_nb = 1/2.
TEST(ConvectionTermsTest, SpacingIsAlongTheEdgeAxisAndWeightsAlongTheFaceAxis)
{
    FaceExtents e;
    e.own = {1.0, 1.0, 2.0, 2.0, 4.0, 4.0};
    e.near[4][4] = 4.0;
    e.near[2][4] = 1.0;
    e.near[3][4] = 4.0;
    Record r = marked();
    convectionEdgeWeights(5, 1.0, e, 0, 33, r.data());
    EXPECT_DOUBLE_EQ(lane(r, 38, 0), 0.5 / 2.25);
    EXPECT_DOUBLE_EQ(lane(r, 44, 0), 0.5 / 2.25);
    EXPECT_DOUBLE_EQ(lane(r, 50, 0), 0.5 / 2.25);
    EXPECT_DOUBLE_EQ(lane(r, 56, 0), 0.5 / 2.25);
    // No neighbour across the high z face: its lane is 0 throughout.
    for (const int p : {38, 44, 50, 56}) {
        EXPECT_EQ(lane(r, p, 1), 0.0);
    }
}

// A closed face zeroes its own lane only, even with every neighbour
// present; the closed bit of a transverse face does not matter.
TEST(ConvectionTermsTest, ClosedFaceZeroesItsLaneOnly)
{
    Record open = marked();
    convectionEdgeWeights(0, 3.0, workedCell(), 0, 33, open.data());
    Record r = marked();
    // Face 1 (+x) closed, and the transverse faces 2 and 3 as well.
    convectionEdgeWeights(0, 3.0, workedCell(), 0x0e, 33, r.data());
    for (const int p : {33, 39, 45, 51}) {
        EXPECT_EQ(lane(r, p, 0), lane(open, p, 0));
        EXPECT_EQ(lane(r, p, 1), 0.0);
    }
    // The along-axis pairs follow the same rule.
    std::array<double, 9> kappa;
    kappa.fill(1.0);
    Record all = marked();
    convectionTerms(kappa, uniform(1.0), 0x01, false, all.data());
    EXPECT_EQ(lane(all, 27, 0), 0.0);
    EXPECT_EQ(lane(all, 30, 0), 0.0);
    EXPECT_DOUBLE_EQ(lane(all, 27, 1), 0.5);
}

// Only an exact 0 means no neighbour: a NaN extent is present and spreads.
TEST(ConvectionTermsTest, NanExtentCountsAsPresent)
{
    FaceExtents e = workedCell();
    e.near[3][0] = std::numeric_limits<double>::quiet_NaN();
    Record r = marked();
    convectionEdgeWeights(0, 3.0, e, 0, 33, r.data());
    EXPECT_TRUE(std::isnan(lane(r, 33, 0)));
    EXPECT_TRUE(std::isnan(lane(r, 39, 0)));
}

// Each member takes its own off-diagonal coefficient, the along-axis pairs
// the diagonal ones (xx, yy, zz).
TEST(ConvectionTermsTest, MembersTakeTheirOwnCoefficients)
{
    const std::array<double, 9> kappa{10, 1, 2, 3, 20, 5, 6, 7, 30};
    Record r = marked();
    convectionTerms(kappa, uniform(1.0), 0, false, r.data());
    const double offDiagonal[6] = {1, 2, 3, 5, 6, 7};
    for (int m = 0; m < 6; ++m) {
        for (const int p : {33, 39, 45, 51}) {
            EXPECT_DOUBLE_EQ(lane(r, p + m, 1), 0.5 * offDiagonal[m]) << "member " << m;
        }
    }
    for (int a = 0; a < 3; ++a) {
        EXPECT_DOUBLE_EQ(lane(r, 27 + a, 1), kappa[static_cast<std::size_t>(4 * a)] / 2.0);
        EXPECT_DOUBLE_EQ(lane(r, 30 + a, 0), -kappa[static_cast<std::size_t>(4 * a)] / 2.0);
    }
}

}  // namespace convectiontest
}  // namespace tessaro::Ramix
