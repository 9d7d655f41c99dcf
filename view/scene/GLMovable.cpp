/*
 * Turns pointer movement into changes of orientation or translation. startDrag() stores the
 * pointer and, for rotating, the orientation as an anchor; each drag() then works out a step from
 * there and passes it to the setters of the base class, which announce it. Pan and dolly move the
 * anchor with every event, while rotation keeps it until the step grows large. The drag mode must
 * be set before startDrag(), as the orientation is saved in rotate mode only.
 */
#include "view/scene/GLMovable.h"

#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// Longer steps re-anchor the drag (nine degrees).
constexpr double anchorAngle = 0.15707963267948966;

}  // namespace

GLMovable::GLMovable(const QString& name, Vars* parent)
    : GLMovableState(name, parent)
{
}

void GLMovable::reset()
{
    {
        // The blocker's scope has to close before the two emits below, or they would be swallowed
        // as well. Listeners hear of one change instead of up to three.
        const QSignalBlocker blocker(this);
        setOrientation(Quaternion());
        setTranslation({0.0f, 0.0f, 0.0f});
        setLocalRotation({0.0f, 0.0f, 0.0f});
    }
    emit transformChanged();
    emit changed();
}

void GLMovable::startDrag(const float pos[2])
{
    m_last = {pos[0], pos[1]};
    if (m_dragMode == Rotate)
        m_start = getOrientation();
}

void GLMovable::drag(const float pos[2])
{
    switch (m_dragMode) {
    case Rotate:
        rotate(pos);
        break;
    case Pan: {
        std::array<float, 3> t = getTranslation();
        // Moving the pointer by a tenth of the window shifts the object by 0.15.
        t[0] += (pos[0] - m_last[0]) * 1.5f;
        t[1] += (pos[1] - m_last[1]) * 1.5f;
        m_last = {pos[0], pos[1]};
        setTranslation(t);
        break;
    }
    case Dolly: {
        std::array<float, 3> t = getTranslation();
        // Upward movement lowers z: a tenth of the window height is 2 units.
        t[2] -= (pos[1] - m_last[1]) * 20.0f;
        m_last = {pos[0], pos[1]};
        setTranslation(t);
        break;
    }
    default:
        break;
    }
}

std::array<double, 3> GLMovable::trackballPoint(float x, float y)
{
    const double ux = 2.0 * (x - 0.5), uy = 2.0 * (y - 0.5);
    const double d = ux * ux + uy * uy;
    // Inside the circle z completes a unit vector; outside it is 0 and the division below pulls
    // the point onto the rim. The window centre gives (0, 0, 1), the corner (1, 1) gives about
    // (0.71, 0.71, 0). The length is never 0, since either z * z + d is 1 or d is at least 1.
    const double z = 1.0 - d > 0.0 ? std::sqrt(1.0 - d) : 0.0;
    const double length = std::sqrt(z * z + d);
    return {ux / length, uy / length, z / length};
}

void GLMovable::rotate(const float pos[2])
{
    const std::array<double, 3> a = trackballPoint(m_last[0], m_last[1]);
    const std::array<double, 3> b = trackballPoint(pos[0], pos[1]);
    // Cross product a x b, the axis that carries a to b. From the centre to the right it points
    // along +y.
    double axis[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double axisLength = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // Rounding can push the dot product of unit vectors past 1.
    const double dot = std::clamp(a[0] * b[0] + a[1] * b[1] + a[2] * b[2], -1.0, 1.0);
    const double angle = std::acos(dot);
    // Without an axis or an angle the step is no rotation: the orientation
    // is the anchor's (normalising a zero axis would give NaNs for good).
    if (!(axisLength > 0.0) || !(angle > 0.0) || !std::isfinite(axisLength)) {
        // The conditions are negated so that a NaN from the pointer position ends here too.
        setOrientation(m_start);
        return;
    }
    for (double& c : axis)
        c /= axisLength;
    const double s = std::sin(angle / 2.0);
    const Quaternion step{std::cos(angle / 2.0), s * axis[0], s * axis[1], s * axis[2]};
    // The step goes on the left, so it turns about the viewer's axes after the anchor's rotation.
    // Starting from the anchor each time keeps rounding from piling up with every event.
    const Quaternion orientation = quaternionMultiply(step, m_start);
    setOrientation(orientation);
    // Pointer and orientation must move on together, or the next step would be counted twice or
    // lost. From the centre, x = 0.55 is a step of about 5.7 degrees and keeps the anchor; x = 0.6
    // is about 11.5 and replaces it.
    if (angle > anchorAngle) {
        m_last = {pos[0], pos[1]};
        m_start = orientation;
    }
}

QMatrix4x4 GLMovable::rotationMatrix(const Quaternion& q)
{
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    // The diagonal uses all four squares, so a quaternion of length 2 gives the rotation scaled by
    // 4.
    const float m00 = float(x * x - y * y - z * z + w * w), m10 = float(2 * (x * y + w * z)),
                m20 = float(2 * (x * z - w * y));
    const float m01 = float(2 * (x * y - w * z)), m11 = float(y * y - x * x - z * z + w * w),
                m21 = float(2 * (y * z + w * x));
    const float m02 = float(2 * (x * z + w * y)), m12 = float(2 * (y * z - w * x)),
                m22 = float(z * z - x * x - y * y + w * w);
    // QMatrix4x4 takes its arguments row by row.
    return QMatrix4x4(m00, m01, m02, 0, m10, m11, m12, 0, m20, m21, m22, 0, 0, 0, 0, 1);
}

}  // namespace tessaro
