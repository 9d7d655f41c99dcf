#pragma once

#include "core/numerics/Point2.h"

#include <vector>

namespace tessaro {

// Planar Bezier curve, evaluated by de Casteljau's scheme; immutable.
class BezierCurve
{
public:
    explicit BezierCurve(std::vector<Point2> controlPoints);

    // t outside [0, 1] extrapolates; a curve without control points gives NaN.
    Point2 point(double t) const;
    // Unit tangent from a central difference of step 0.001, one-sided at the ends.
    Point2 tangent(double t) const;
    // The tangent turned by +90 degrees.
    Point2 normal(double t) const;

private:
    std::vector<Point2> m_controlPoints;
};

}  // namespace tessaro
