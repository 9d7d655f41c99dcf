/*
 * Evaluates a Bezier curve by repeated linear interpolation of its control points. tangent takes
 * the direction between two nearby results of point, and normal turns that direction, so both rest
 * on point alone.
 */
#include "core/numerics/BezierCurve.h"

#include <cmath>
#include <limits>
#include <utility>

namespace tessaro {

BezierCurve::BezierCurve(std::vector<Point2> controlPoints)
    : m_controlPoints(std::move(controlPoints))
{
}

Point2 BezierCurve::point(double t) const
{
    if (m_controlPoints.empty()) {
        constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
        return {kNaN, kNaN};
    }
    std::vector<Point2> p = m_controlPoints;
    // Each level leaves one point fewer; a single control point skips the loop and is returned as
    // it is.
    for (std::size_t level = p.size() - 1; level >= 1; --level) {
        // Rising j lets the work stay in place: p[j + 1] still holds the previous level's value
        // when it is read.
        for (std::size_t j = 0; j < level; ++j) {
            p[j].x = (p[j + 1].x - p[j].x) * t + p[j].x;
            p[j].y = (p[j + 1].y - p[j].y) * t + p[j].y;
        }
    }
    return p[0];
}

Point2 BezierCurve::tangent(double t) const
{
    constexpr double kStep = 0.001;
    const double t1 = t >= kStep ? t - kStep : t;
    const double t2 = t <= 0.999 ? t + kStep : t;
    const Point2 a = point(t1);
    const Point2 b = point(t2);
    const Point2 d{b.x - a.x, b.y - a.y};
    const double length = std::sqrt(d.x * d.x + d.y * d.y);
    return {d.x / length, d.y / length};
}

Point2 BezierCurve::normal(double t) const
{
    const Point2 d = tangent(t);
    return {-d.y, d.x};
}

}  // namespace tessaro
