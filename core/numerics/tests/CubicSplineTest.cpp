/*
 * Exercises CubicSpline in its two modes, periodic and with zero slope at both ends, and the
 * Gauss-Seidel solver declared beside it. makeSpline and sampledSpline turn knots and values into
 * a spline that is ready to evaluate; the tests then compare value(t) with known functions, exact
 * cubics or the spline's own values elsewhere. The order is data, then computeCoefficients, then
 * value. Because the coefficients come from an iteration, many comparisons carry a tolerance well
 * above rounding error.
 */
#include "core/numerics/CubicSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

namespace tessaro {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// For periodic = true the callers pass equal first and last values, up to rounding, since both
// belong to the same point of the cycle.
CubicSpline makeSpline(const std::vector<double>& knots, const std::vector<double>& values, bool periodic)
{
    CubicSpline spline(knots, values, periodic);
    spline.computeCoefficients();
    return spline;
}

CubicSpline sampledSpline(const std::vector<double>& knots, const std::function<double(double)>& f,
                          bool periodic)
{
    std::vector<double> values;
    for (double x : knots)
        values.push_back(f(x));
    return makeSpline(knots, values, periodic);
}

// Slopes from the left and from the right at t.
std::pair<double, double> oneSidedSlopes(const CubicSpline& spline, double t)
{
    // Where the slope is continuous the two quotients differ by about eps times the second
    // derivative, around 6e-6 for a value of 6, so the callers' bound of 1e-3 still exposes a real
    // kink.
    constexpr double eps = 1e-6;
    return {(spline.value(t) - spline.value(t - eps)) / eps, (spline.value(t + eps) - spline.value(t)) / eps};
}

// Both ends are included, so 16 intervals give 17 knots.
std::vector<double> uniformKnots(double first, double last, int intervals)
{
    std::vector<double> knots;
    for (int i = 0; i <= intervals; ++i)
        knots.push_back(first + (last - first) * i / intervals);
    return knots;
}

TEST(CubicSplineTest, PeriodicSplineOfSampledSinAndCosFollowsTheFunction)
{
    // Interpolation error bound (5/384) h^4 max|f''''| = 3.1e-4 for h = 2 pi / 16;
    // the uneven knots have at most h = 0.5.
    const std::vector<double> uneven = {0, 0.3, 0.8, 1.2, 1.7, 2.2, 2.6, 3.1, 3.5, 4.0, 4.5, 4.9, 5.4, 5.8, kTwoPi};
    const std::function<double(double)> functions[] = {[](double t) { return std::sin(t); },
                                                       [](double t) { return std::cos(t); }};
    for (const auto& knots : {uniformKnots(0, kTwoPi, 16), uneven}) {
        for (const auto& f : functions) {
            const CubicSpline spline = sampledSpline(knots, f, true);
            // k covers three periods, from -2 pi to 4 pi, so evaluation on either side of the
            // knots is tested too. The offset 0.001 keeps the samples off the uniform knots, where
            // interpolation alone would make them agree.
            for (int k = -200; k <= 400; ++k) {
                const double t = k * kTwoPi / 200.0 + 0.001;
                ASSERT_NEAR(spline.value(t), f(t), 5e-4) << "t = " << t;
            }
        }
    }
}

// The period is last knot minus first, here 4: -1 wraps to 3, and 9.5 wraps to 1.5 after two
// periods. These shifts are exact in binary, which permits the comparisons without tolerance.
TEST(CubicSplineTest, PeriodicSplineRepeatsWithItsPeriod)
{
    const CubicSpline spline = makeSpline({0, 1, 2, 4}, {0, 1, 0, 0}, true);
    EXPECT_EQ(spline.value(4), 0.0);
    EXPECT_EQ(spline.value(0), 0.0);
    EXPECT_EQ(spline.value(-1), spline.value(3));
    EXPECT_EQ(spline.value(9.5), spline.value(1.5));
    EXPECT_NEAR(spline.value(1), 1.0, 1e-12);
    EXPECT_NEAR(spline.value(2), 0.0, 1e-12);
}

TEST(CubicSplineTest, SlopeIsContinuousAtEveryKnotAndAcrossThePeriod)
{
    struct Case
    {
        const char* name;
        std::vector<double> knots;
        std::vector<double> values;
    };
    const Case cases[] = {
        {"three knots", {0, 1, 2}, {0, 1, 0}},
        {"three uneven knots", {0, 0.5, 2}, {1, -1, 1}},
        {"five uneven knots", {0, 1, 1.5, 3, 4}, {2, 0, 1, -1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CubicSpline spline = makeSpline(c.knots, c.values, true);
        // The last knot is left out because it is the first one a period later. At k = 0 the left
        // slope is taken at t - eps, which lies in the preceding period, so this step checks the
        // seam.
        for (std::size_t k = 0; k + 1 < c.knots.size(); ++k) {
            const auto [left, right] = oneSidedSlopes(spline, c.knots[k]);
            EXPECT_NEAR(left, right, 1e-3) << "knot " << k;
        }
        // Interpolation at every knot.
        for (std::size_t k = 0; k < c.knots.size(); ++k)
            EXPECT_NEAR(spline.value(c.knots[k]), c.values[k], 1e-12) << "knot " << k;
    }
}

// At t = 0.25 the expected value is 0.1875 - 0.03125 = 0.15625, and the mirrored point 1.75 must
// give the same.
TEST(CubicSplineTest, ThreeKnotPeriodicSplineHasTheExactSecondDerivatives)
{
    // Through (0, 0), (1, 1), (2, 0) with period 2 the spline is 3t^2 - 2t^3 on
    // [0, 1], mirrored on [1, 2]: second derivatives -6 at knot 1 and 6 at 0.
    const CubicSpline spline = makeSpline({0, 1, 2}, {0, 1, 0}, true);
    for (double t : {0.1, 0.25, 0.5, 0.8}) {
        const double expected = 3 * t * t - 2 * t * t * t;
        EXPECT_NEAR(spline.value(t), expected, 1e-4) << t;
        EXPECT_NEAR(spline.value(2 - t), expected, 1e-4) << 2 - t;
    }
}

TEST(CubicSplineTest, EndSlopeSplineReproducesACubicWithFlatEnds)
{
    // 3t^2 - 2t^3 has slope 0 at both ends, so the spline must reproduce it
    // up to the iteration's tolerance.
    const auto f = [](double t) { return 3 * t * t - 2 * t * t * t; };
    // The sets cover no inner knot, one inner knot, and four at very uneven distances. The cubic
    // belongs to the spline space of all three, so there is no interpolation error to allow for.
    const std::vector<double> knotSets[] = {{0, 1}, {0, 0.5, 1}, {0, 0.1, 0.45, 0.5, 0.9, 1}};
    for (const auto& knots : knotSets) {
        const CubicSpline spline = sampledSpline(knots, f, false);
        for (int k = 0; k <= 100; ++k) {
            const double t = k / 100.0;
            ASSERT_NEAR(spline.value(t), f(t), 2e-5) << "t = " << t << ", " << knots.size() << " knots";
        }
    }
}

TEST(CubicSplineTest, TwoPointEndSlopeSplineStopsAtTheIterationTolerance)
{
    const CubicSpline spline = makeSpline({0, 1}, {0, 1}, false);
    // On a unit interval with end second derivatives p and q the midpoint value is 0.5 - (p + q) /
    // 16. The exact pair 6 and -6 cancels; sweeps stopped early leave a small remainder, so the
    // result is close to 0.5 but not equal to it.
    EXPECT_NEAR(spline.value(0.5), 0.5, 1e-6);
    // The second derivatives come from stopped sweeps, not a direct solve.
    EXPECT_NE(spline.value(0.5), 0.5);
}

TEST(CubicSplineTest, EndSlopeSplineClampsOutsideItsKnots)
{
    const CubicSpline spline = makeSpline({0, 1, 2}, {0, 1, 0}, false);
    EXPECT_EQ(spline.value(-5), 0.0);
    EXPECT_NEAR(spline.value(7), 0.0, 1e-12);
    EXPECT_NEAR(spline.value(1), 1.0, 1e-12);
    // Infinity is clamped like any other argument beyond the last knot, in contrast to the
    // periodic mode, where it gives NaN.
    EXPECT_EQ(spline.value(std::numeric_limits<double>::infinity()), spline.value(2));
    const auto [left, right] = oneSidedSlopes(spline, 1.0);
    EXPECT_NEAR(left, right, 1e-3);
    // At an end knot one of the two slopes is flat merely through clamping. The one taken from
    // inside the knots shows that the end condition holds.
    EXPECT_NEAR(oneSidedSlopes(spline, 0.0).second, 0.0, 1e-3);
    EXPECT_NEAR(oneSidedSlopes(spline, 2.0).first, 0.0, 1e-3);
}

TEST(CubicSplineTest, ConstantDataGivesAConstant)
{
    for (bool periodic : {true, false}) {
        const CubicSpline spline = makeSpline({-1, 0.5, 2, 2.25, 4}, {3, 3, 3, 3, 3}, periodic);
        for (double t : {-7.0, -1.0, 0.3, 2.1, 4.0, 11.0})
            EXPECT_EQ(spline.value(t), 3.0) << t << (periodic ? " periodic" : " end slope");
    }
}

// With the old data the value at 0.5 is about 0.5, so 5.0 can come only from coefficients computed
// after setData.
TEST(CubicSplineTest, NewDataNeedsNewCoefficients)
{
    CubicSpline spline = makeSpline({0, 1, 2}, {0, 1, 0}, false);
    spline.setData({0, 1, 2}, {5, 5, 5}, false);
    spline.computeCoefficients();
    EXPECT_EQ(spline.value(0.5), 5.0);
}

TEST(CubicSplineTest, DegenerateDataNeverHangs)
{
    EXPECT_TRUE(std::isnan(CubicSpline().value(1.0)));
    // A single knot makes the spline constant, even in periodic mode where the period would be
    // zero.
    EXPECT_EQ(makeSpline({2}, {7}, true).value(-3), 7.0);
    // Equal knots give no usable period.
    EXPECT_TRUE(std::isnan(makeSpline({1, 1}, {0, 0}, true).value(5.0)));

    const CubicSpline sine = sampledSpline(uniformKnots(0, kTwoPi, 16), [](double t) { return std::sin(t); }, true);
    EXPECT_TRUE(std::isnan(sine.value(std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(sine.value(std::numeric_limits<double>::quiet_NaN())));
    // A million periods away, the argument must be reduced in bounded time and still keep its
    // phase. Doubles near 6.3e6 are about 1e-9 apart, far below the tolerance.
    EXPECT_NEAR(sine.value(1e6 * kTwoPi + 0.5), std::sin(0.5), 1e-3);
    EXPECT_NEAR(sine.value(-1e6 * kTwoPi + 0.5), std::sin(0.5), 1e-3);
    // Neighbouring doubles near 1e300 lie much further apart than a period, so no phase is left to
    // compare and a finite result is all that is asked.
    EXPECT_TRUE(std::isfinite(sine.value(1e300)));

    // Knots without a value are dropped.
    const CubicSpline shortValues = makeSpline({0, 1, 2, 3}, {0, 1, 0}, false);
    // Three values serve four knots, so the knot at 3 is dropped, 2 becomes the last one, and 2.5
    // is clamped to it.
    EXPECT_EQ(shortValues.value(2.5), shortValues.value(2.0));
}

TEST(CubicSplineTest, GaussSeidelSolvesADominantSystem)
{
    // x = (1, -1, 2).
    const std::vector<std::vector<double>> m = {{4, 1, 0}, {1, 5, 2}, {0, 2, 6}};
    const std::vector<double> x = solveGaussSeidel(m, {3, 0, 10}, 1e-13);
    ASSERT_EQ(x.size(), 3u);
    EXPECT_NEAR(x[0], 1, 1e-12);
    EXPECT_NEAR(x[1], -1, 1e-12);
    EXPECT_NEAR(x[2], 2, 1e-12);
    // A tolerance that is zero or negative yields a zero vector of the system's size rather than
    // an endless iteration.
    for (double tolerance : {0.0, -1.0})
        EXPECT_EQ(solveGaussSeidel(m, {3, 0, 10}, tolerance), std::vector<double>(3, 0.0));
}

}  // namespace
}  // namespace tessaro
