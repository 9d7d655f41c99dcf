/*
 * Checks the vector helpers that turn loosely given directions into orthonormal right-handed axes
 * and convert such axes to Euler angles and back. Several helpers change their arguments in place,
 * so the tests look at the vectors after a call as well as at its result, including after a
 * refusal. Small tables hold cases worked out by hand, and a round trip covers general angles.
 */
#include "structure/objects/TadGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

using V = Vec3<double>;
constexpr double pi = std::numbers::pi;

void expectVec(const V& actual, const V& expected, double tolerance = 1e-12)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(TadGeometry, SafeAcosClampsArgumentsOutsideTheUnitRange)
{
    struct Case
    {
        double x;
        // Beyond the unit range the angle is that of the nearest end, so 2.0 gives 0 and
        // -1.0000001 gives pi. A plain acos would return NaN there, even for an overshoot of 1e-15
        // from rounding.
        double angle;
    } cases[] = {{2.0, 0.0}, {1.0, 0.0}, {1.0 + 1e-15, 0.0}, {-1.0, pi}, {-1.0000001, pi}, {0.5, pi / 3.0},
                 {0.0, pi / 2.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(safeAcos(c.x), c.angle, 1e-15) << c.x;
}

TEST(TadGeometry, PerpendicularUnitVectorUsesZAxisUnlessAlongZ)
{
    struct Case
    {
        V d;
        // The expected vectors are d x z scaled to length 1, for example (1, 0, 0) x (0, 0, 1) =
        // (0, -1, 0). Along z that product vanishes and d x (1, 0, 0) takes its place, while a
        // zero d stays zero.
        V expected;
    } cases[] = {{{0, 0, 5}, {0, 1, 0}},  {{0, 0, -2}, {0, -1, 0}}, {{1, 0, 0}, {0, -1, 0}},
                 {{0, 0, 0}, {0, 0, 0}},  {{0, 3, 0}, {1, 0, 0}}};
    for (const Case& c : cases)
        expectVec(perpendicularUnitVector(c.d), c.expected);

    const V d(1, 2, 3);
    const V p = perpendicularUnitVector(d);
    EXPECT_NEAR(p.x * d.x + p.y * d.y + p.z * d.z, 0.0, 1e-15);
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 1.0, 1e-15);
}

TEST(TadGeometry, MakeAxesBuildsRightHandedSystemKeepingFirstDirection)
{
    V u(2, 0, 0);
    // Loses its part along u: (1, 1, 0) minus (1, 0, 0) leaves (0, 1, 0). The third axis is then u
    // x v.
    V v(1, 1, 0);
    V w;
    ASSERT_TRUE(makeAxes(u, v, w));
    expectVec(u, {1, 0, 0});
    expectVec(v, {0, 1, 0});
    expectVec(w, {0, 0, 1});
}

TEST(TadGeometry, MakeAxesRefusesParallelOrZeroVectors)
{
    // Parallel inputs keep their values, not even normalised, but w is set to zero.
    V u(1, 1, 0);
    V v(2, 2, 0);
    V w(7, 7, 7);
    EXPECT_FALSE(makeAxes(u, v, w));
    EXPECT_EQ(u, V(1, 1, 0));
    EXPECT_EQ(v, V(2, 2, 0));
    EXPECT_EQ(w, V(0, 0, 0));

    V zero;
    V other(0, 1, 0);
    V untouched(7, 7, 7);
    EXPECT_FALSE(makeAxes(zero, other, untouched));
    EXPECT_EQ(untouched, V(7, 7, 7)) << "w is not written for a zero input";
}

TEST(TadGeometry, MakeRightHandedAxesFlipsALeftHandedThirdAxis)
{
    V u(3, 0, 0);
    V v(0, 2, 0);
    V w(0, 0, -4);
    ASSERT_TRUE(makeRightHandedAxes(u, v, w));
    expectVec(w, {0, 0, 1});

    // The first two axes enclose 45 degrees; this function refuses them where makeAxes would
    // straighten the second.
    V a(1, 0, 0);
    V b(1, 1, 0);
    V c(0, 0, 1);
    EXPECT_FALSE(makeRightHandedAxes(a, b, c));
    V d(1, 0, 0);
    V e(0, 1, 0);
    // Leans 45 degrees towards the first axis and is refused, yet it has already been scaled to
    // length 1 by then.
    V f(1, 0, 1);
    EXPECT_FALSE(makeRightHandedAxes(d, e, f));
    expectVec(f, {std::sqrt(0.5), 0, std::sqrt(0.5)});
}

TEST(TadGeometry, EulerAnglesOfKnownAxes)
{
    struct Case
    {
        V u, v, w;
        double phi, theta, psi;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, 0, 0},
        {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, pi / 2, 0, 0},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, -pi / 2, 0, 0},
        // Turned a quarter about x: w = (0,-1,0) gives theta pi/2, phi 0.
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, 0, pi / 2, 0},
    };
    // Taken by value because axesToEulerAngles normalises the axes it is handed.
    for (Case c : cases) {
        // No row expects -1, so an angle that the call failed to write would show up.
        double phi = -1;
        double theta = -1;
        double psi = -1;
        ASSERT_TRUE(axesToEulerAngles(c.u, c.v, c.w, phi, theta, psi));
        EXPECT_NEAR(phi, c.phi, 1e-12);
        EXPECT_NEAR(theta, c.theta, 1e-12);
        EXPECT_NEAR(psi, c.psi, 1e-12);
    }
}

TEST(TadGeometry, EulerAnglesAndAxesAreInverse)
{
    // Theta stays strictly between 0 and pi, since at either end phi and psi turn about the same
    // line and can't be told apart. Phi and psi stay between -pi and pi, so no result comes back
    // shifted by a full turn.
    const double angles[][3] = {{0.3, 1.1, 2.0}, {-2.5, 0.2, -1.0}, {3.0, 3.0, 0.1}, {1.0, pi / 2, -pi / 2}};
    for (const auto& a : angles) {
        V u, v, w;
        eulerAnglesToAxes(a[0], a[1], a[2], u, v, w);
        // Columns of a rotation: orthonormal and right-handed.
        EXPECT_NEAR(u.x * v.x + u.y * v.y + u.z * v.z, 0.0, 1e-15);
        // One component of u x v = w; a left-handed set would give the opposite sign.
        EXPECT_NEAR(u.y * v.z - u.z * v.y, w.x, 1e-15);
        double phi, theta, psi;
        ASSERT_TRUE(axesToEulerAngles(u, v, w, phi, theta, psi));
        EXPECT_NEAR(phi, a[0], 1e-12);
        EXPECT_NEAR(theta, a[1], 1e-12);
        EXPECT_NEAR(psi, a[2], 1e-12);
    }
}

TEST(TadGeometry, AxesToEulerAnglesRefusesLeftHandedAndSkewAxesButNormalises)
{
    V u(2, 0, 0);
    V v(0, 2, 0);
    // Here u x v points along +z and w along -z, so the set is left-handed. The call refuses it
    // but still leaves the axes normalised.
    V w(0, 0, -2);
    double phi = 5, theta = 5, psi = 5;
    EXPECT_FALSE(axesToEulerAngles(u, v, w, phi, theta, psi));
    expectVec(u, {1, 0, 0});
    expectVec(w, {0, 0, -1});

    V a(1, 0, 0);
    V b(1, 1, 0);
    V c(0, 0, 1);
    EXPECT_FALSE(axesToEulerAngles(a, b, c, phi, theta, psi));
}

}  // namespace
}  // namespace tessaro
