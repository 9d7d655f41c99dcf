#include "generators/weaves/WeaveThread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

constexpr double h = 1e-4;       // height step between two levels
constexpr double step = 1e-4;    // distance of the crossings
constexpr double period = 4e-4;  // four crossings

ThreadPoint crossing(double x, double z, int level)
{
    ThreadPoint p;
    p.x = x;
    p.z = z;
    p.level = level;
    // Low points are held from above, high ones from below, by a thread of
    // the same size as this one.
    const bool high = z > 0.0;
    p.hasBelow = high;
    p.hasAbove = !high;
    (high ? p.belowWidth : p.aboveWidth) = step;
    (high ? p.belowHeight : p.aboveHeight) = h;
    p.isControl = true;
    return p;
}

// A weft along x through crossings at 0.5, 1.5, 2.5, 3.5 steps.
WeaveThread weft(const std::vector<std::pair<double, int>>& zAndLevel, double stiffness)
{
    WeaveThread t;
    t.setName("weft");
    ThreadType type;
    type.width = step;
    type.height = h;
    type.stiffness = stiffness;
    t.setThreadType(type);
    t.setPeriod(period);
    std::vector<ThreadPoint> points;
    for (std::size_t i = 0; i < zAndLevel.size(); ++i)
        points.push_back(crossing((double(i) + 0.5) * step, zAndLevel[i].first, zAndLevel[i].second));
    t.setControlPoints(points);
    t.prepareCurvePoints();
    return t;
}

// Two floats: low at levels 0, 0 and high at 1, 1. Every crossing is the
// start or the end of a float.
const std::vector<std::pair<double, int>> floats{{0.0, 0}, {0.0, 0}, {h, 1}, {h, 1}};

TEST(WeaveThread, FloatEndsSlideAlongTheArcByTheStiffness)
{
    // The step of h over one crossing distance is steeper than pi/7.
    const double w = std::numbers::pi / 7.0;
    const double A = step;  // half widths of both threads
    const double B = h;     // distance of the centre lines at contact
    struct Case
    {
        double stiffness;
        std::size_t points;
    };
    for (const Case c : {Case{1.0, 4}, Case{0.999, 4}, Case{0.8, 8}, Case{0.5, 12}}) {
        const WeaveThread t = weft(floats, c.stiffness);
        EXPECT_EQ(t.getCurvePoints().size(), c.points) << c.stiffness;
    }
    // Stiffness 0.999 is stiffness 1: the crossing points give way to the
    // arc points at w.
    const auto stiff = weft(floats, 1.0).getCurvePoints();
    const auto almost = weft(floats, 0.999).getCurvePoints();
    for (std::size_t k = 0; k < stiff.size(); ++k) {
        EXPECT_EQ(stiff[k].x, almost[k].x);
        EXPECT_EQ(stiff[k].z, almost[k].z);
    }
    // Crossing 1 leaves its low float upwards: with stiffness 0.5 it moves to
    // 0.5 w on the arc, an extra point at 0.75 w and the arc point at w.
    const auto soft = weft(floats, 0.5).getCurvePoints();
    const double x1 = 1.5 * step;
    for (const auto& [k, a] : {std::pair{3, 0.5 * w}, std::pair{4, 0.75 * w}, std::pair{5, w}}) {
        EXPECT_NEAR(soft[k].x, x1 + std::sin(a) * A, 1e-18) << k;
        EXPECT_NEAR(soft[k].z, (1.0 - std::cos(a)) * B, 1e-18) << k;
        EXPECT_TRUE(soft[k].isControl);
    }
    // Crossing 0 ends the way down from the high float: its arc point lies
    // before it, on the arc about the thread above.
    EXPECT_NEAR(soft[0].x, 0.5 * step - std::sin(w) * A, 1e-18);
    EXPECT_NEAR(soft[0].z, -(std::cos(w) - 1.0) * B, 1e-18);
}

TEST(WeaveThread, ShallowStepsTakeTheirOwnAngle)
{
    // Levels 0, 1, 0, 1 at heights 0 and h/5: each crossing between two level
    // changes becomes arc point, crossing, arc point, at the step's own
    // inclination (below pi/7).
    const double low = 0.2 * h;
    const WeaveThread t = weft({{0.0, 0}, {low, 1}, {0.0, 0}, {low, 1}}, 0.5);
    const auto& c = t.getCurvePoints();
    ASSERT_EQ(c.size(), 12u);
    const double w = std::acos(step / std::hypot(low, step));
    ASSERT_LT(w, std::numbers::pi / 7.0);
    EXPECT_NEAR(c[4].x, 1.5 * step, 1e-18);
    EXPECT_NEAR(c[3].x, 1.5 * step - std::sin(w) * step, 1e-18);
    EXPECT_NEAR(c[5].z, low - (1.0 - std::cos(w)) * h, 1e-18);
}

TEST(WeaveThread, PreparationDropsPointsNoThreadHolds)
{
    // A top that no thread holds from below is no control point.
    std::vector<ThreadPoint> points;
    for (int i = 0; i < 4; ++i)
        points.push_back(crossing((i + 0.5) * step, i == 1 ? h : 0.0, i == 1 ? 1 : 0));
    points[1].hasBelow = false;
    WeaveThread t;
    t.setName("warp");
    t.setPeriod(period);
    for (ThreadPoint& p : points)
        std::swap(p.x, p.y);
    t.setControlPoints(points);
    t.prepareCurvePoints();
    EXPECT_FALSE(t.getControlPoints()[1].isControl);
    // A point inside a flat run where no thread lies above any of the three.
    std::vector<ThreadPoint> flat = points;
    for (ThreadPoint& p : flat) {
        p.z = 0.0;
        p.hasAbove = false;
        p.isControl = true;
    }
    t.setControlPoints(flat);
    t.prepareCurvePoints();
    // Counted afresh: the last two stay control points.
    EXPECT_FALSE(t.getControlPoints()[0].isControl);
    EXPECT_FALSE(t.getControlPoints()[1].isControl);
    EXPECT_TRUE(t.getControlPoints()[2].isControl);
    EXPECT_TRUE(t.getControlPoints()[3].isControl);
}

TEST(WeaveThread, OnePointFitsConstantCurvesAndNoPointWarns)
{
    WeaveThread t = weft({{3e-5, 0}}, 0.0);
    ASSERT_TRUE(t.calculate());
    for (double s : {-1e-4, 0.0, 1.7e-4, 3.99e-4, 9e-4})
        EXPECT_NEAR(t.heightAt(s), 3e-5, 1e-18) << s;
    double minZ = 0.0, maxZ = 0.0;
    EXPECT_NEAR(t.zRange(minZ, maxZ), 3e-5 - 0.5 * h, 1e-18);
    EXPECT_NEAR(maxZ, 3e-5 + 0.5 * h, 1e-18);

    ThreadPointEdits edits;
    edits.deletedPoints = {0};
    t.setPointEdits(edits);
    EXPECT_FALSE(t.calculate());
    EXPECT_NEAR(t.heightAt(1e-4), 3e-5, 1e-18);
}

// Edits act on the height knots only: shifted, deleted and added points,
// sorted along the thread; the lateral curve keeps the model's points.
TEST(WeaveThread, PointEditsShapeTheHeightCurveOnly)
{
    // A flat run held from both sides: no point is dropped and no arc is
    // made, so the curve points are the control points.
    std::vector<ThreadPoint> points;
    for (int i = 0; i < 4; ++i) {
        ThreadPoint p = crossing((i + 0.5) * step, 0.0, 0);
        p.hasBelow = p.hasAbove = true;
        points.push_back(p);
    }
    WeaveThread t;
    t.setName("weft");
    t.setPeriod(period);
    t.setControlPoints(points);
    t.prepareCurvePoints();
    ASSERT_EQ(t.getCurvePoints().size(), 4u);

    ThreadPointEdits edits;
    edits.pointShiftY = {0.0, 5e-5};
    edits.pointShiftZ = {0.0, h};
    edits.deletedPoints = {2};
    // One added point replaces the deleted one; the other comes first along
    // the thread and so closes the period.
    edits.addedPointsX = {2.5 * step, 0.1 * step};
    edits.addedPointsY = {0.0, 0.0};
    edits.addedPointsZ = {2.0 * h, -h};
    t.setPointEdits(edits);
    ASSERT_TRUE(t.calculate());
    EXPECT_EQ(t.getPointEdits().pointShiftX.size(), 4u);
    EXPECT_EQ(t.getPointEdits().pointShiftZ.size(), 4u);
    struct Knot
    {
        double s;
        double z;
    };
    for (const Knot k : {Knot{0.1, -h}, Knot{0.5, 0.0}, Knot{1.5, h}, Knot{2.5, 2.0 * h}, Knot{3.5, 0.0},
                         Knot{4.1, -h}})
        EXPECT_NEAR(t.heightAt(k.s * step), k.z, 1e-15) << k.s;
    for (double s : {0.5, 1.5, 2.0, 3.0})
        EXPECT_NEAR(t.lateralAt(s * step), 0.0, 1e-15) << s;
}

TEST(WeaveThread, ParameterRunsFromOneControlPointToTheNext)
{
    const WeaveThread t = weft(floats, 1.0);
    EXPECT_NEAR(t.parameterAt(0.5 * step), 0.0, 1e-12);
    EXPECT_NEAR(t.parameterAt(0.75 * step), 0.25, 1e-12);
    EXPECT_NEAR(t.parameterAt(3.0 * step), 0.5, 1e-12);
    // Past the last point towards the first one of the next period.
    EXPECT_NEAR(t.parameterAt(0.25 * step), 0.75, 1e-12);
    EXPECT_NEAR(t.parameterAt(4.25 * step), 0.75, 1e-12);
}

}  // namespace
}  // namespace tessaro
