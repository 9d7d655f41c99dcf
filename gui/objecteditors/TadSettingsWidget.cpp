/*
 * Gives object editors their id-stamped edit signal and the rotation of a perpendicular about an
 * axis.
 */
#include "gui/objecteditors/TadSettingsWidget.h"

#include <cmath>

namespace tessaro {

TadSettingsWidget::TadSettingsWidget(int id) : m_id(id) {}

void TadSettingsWidget::setUnit(double, const QString&) {}

void TadSettingsWidget::emitObEdited()
{
    emit objectEdited(m_id);
}

namespace {

Vec3<double> unitOrZero(const Vec3<double>& v)
{
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // The negated comparison also catches NaN, which a plain length <= 0 would let through.
    if (!(length > 0.0) || !std::isfinite(length))
        return {0.0, 0.0, 0.0};
    return {v.x / length, v.y / length, v.z / length};
}

}  // namespace

Vec3<double> rotatePerpendicular(const Vec3<double>& direction, const Vec3<double>& reference, double angle)
{
    const Vec3<double>& d = direction;
    const Vec3<double>& r = reference;
    // For d = (1, 0, 0) and r = (0, -1, 0), w is (0, 0, -1), which is also the result at a quarter
    // turn.
    const Vec3<double> w = unitOrZero({d.y * r.z - d.z * r.y, d.z * r.x - d.x * r.z, d.x * r.y - d.y * r.x});
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return unitOrZero({c * r.x + s * w.x, c * r.y + s * w.y, c * r.z + s * w.z});
}

}  // namespace tessaro
