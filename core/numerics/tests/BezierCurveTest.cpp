/*
 * Checks point, tangent and normal of BezierCurve against a reference worked out independently
 * here for one cubic. cubicPoint and cubicDerivative evaluate the Bernstein sums of kCubic
 * directly, and the tests compare the curve with them at several parameters. Small curves with
 * hand-computed results cover extrapolation and degenerate input.
 */
#include "core/numerics/BezierCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tessaro {
namespace {

// Both reference functions index exactly these four points, so a change of degree needs new
// weights there. At t = 0.5 the weights 1/8, 3/8, 3/8, 1/8 give the point (2, 2.125).
const std::vector<Point2> kCubic = {{0, 0}, {1, 3}, {3, 3}, {4, -1}};

// Bernstein form of the cubic, and its derivative.
Point2 cubicPoint(double t)
{
    const double u = 1 - t;
    const double w[] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
    Point2 p;
    for (int i = 0; i < 4; ++i) {
        p.x += w[i] * kCubic[i].x;
        p.y += w[i] * kCubic[i].y;
    }
    return p;
}

Point2 cubicDerivative(double t)
{
    const double u = 1 - t;
    const double w[] = {u * u, 2 * u * t, t * t};
    Point2 d;
    for (int i = 0; i < 3; ++i) {
        // Degree 3 times the differences of neighbouring control points: at t = 0 this gives 3 *
        // (1, 3) = (3, 9).
        d.x += 3 * w[i] * (kCubic[i + 1].x - kCubic[i].x);
        d.y += 3 * w[i] * (kCubic[i + 1].y - kCubic[i].y);
    }
    return d;
}

TEST(BezierCurveTest, PointAgreesWithTheBernsteinForm)
{
    const BezierCurve curve(kCubic);
    EXPECT_EQ(curve.point(0), kCubic.front());
    EXPECT_EQ(curve.point(1), kCubic.back());
    for (double t : {0.1, 0.25, 0.5, 0.8, 0.95}) {
        const Point2 p = curve.point(t);
        const Point2 expected = cubicPoint(t);
        EXPECT_NEAR(p.x, expected.x, 1e-14) << t;
        EXPECT_NEAR(p.y, expected.y, 1e-14) << t;
    }
    EXPECT_EQ(BezierCurve({{0, 0}, {1, 2}, {2, 0}}).point(0.5), (Point2{1, 1}));
}

TEST(BezierCurveTest, ParametersOutsideTheUnitIntervalExtrapolate)
{
    const BezierCurve line({{0, 0}, {1, 2}});
    EXPECT_EQ(line.point(2), (Point2{2, 4}));
    EXPECT_EQ(line.point(-1), (Point2{-1, -2}));
}

TEST(BezierCurveTest, TangentIsTheUnitDerivativeDirection)
{
    const BezierCurve straight({{0, 0}, {1, 0}});
    EXPECT_EQ(straight.tangent(0), (Point2{1, 0}));
    EXPECT_EQ(straight.normal(0), (Point2{0, 1}));

    const BezierCurve curve(kCubic);
    // Central differences of step 0.001 inside, one-sided at the ends.
    for (double t : {0.0, 0.3, 0.5, 0.7, 1.0}) {
        const Point2 d = cubicDerivative(t);
        const double length = std::hypot(d.x, d.y);
        const Point2 tangent = curve.tangent(t);
        // A one-sided difference has an error of first order in the step, a central one of second
        // order, hence the looser bound at the ends.
        const double tolerance = (t == 0.0 || t == 1.0) ? 5e-3 : 1e-5;
        EXPECT_NEAR(tangent.x, d.x / length, tolerance) << t;
        EXPECT_NEAR(tangent.y, d.y / length, tolerance) << t;
        EXPECT_NEAR(std::hypot(tangent.x, tangent.y), 1.0, 1e-14);
        const Point2 normal = curve.normal(t);
        EXPECT_EQ(normal.x, -tangent.y);
        EXPECT_EQ(normal.y, tangent.x);
    }
}

TEST(BezierCurveTest, DegenerateCurves)
{
    EXPECT_EQ(BezierCurve({{2, 3}}).point(0.4), (Point2{2, 3}));
    const Point2 none = BezierCurve({}).point(0.5);
    // NaN compares unequal even to itself, so the result for no control points has to be tested
    // with isnan.
    EXPECT_TRUE(std::isnan(none.x));
    EXPECT_TRUE(std::isnan(none.y));
}

}  // namespace
}  // namespace tessaro
