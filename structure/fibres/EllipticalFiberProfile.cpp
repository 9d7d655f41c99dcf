/*
 * Describes a solid elliptic fibre cross-section by two semi-axes at each end. refreshSizes caches
 * squares, differences and the smallest squared semi-axis, and contains uses the last of these to
 * accept points near the axis without working out an angle. The constructors and readFromMap set
 * sizes and perpendiculars first and call refreshDerived last. With m_general 0 a single ellipse
 * holds along the fibre; otherwise the semi-axes are interpolated by t and the ellipse turns by t
 * times the twist angle.
 */
#include "structure/fibres/EllipticalFiberProfile.h"

#include "core/settings/SettingsMap.h"
#include "structure/fibres/OrientedProfileKeys.h"
#include "structure/objects/ObjectKeys.h"

#include <algorithm>

namespace tessaro {

using namespace vecops;

EllipticalFiberProfile::EllipticalFiberProfile() : SizedFiberProfile(true)
{
    refreshDerived();
}

EllipticalFiberProfile::EllipticalFiberProfile(double radius1, double radius2, const Vec3<double>& perpendicular)
    : SizedFiberProfile(true)
{
    m_start = m_end = {radius1, radius2};
    m_perpendicular = {normalized(perpendicular), normalized(perpendicular)};
    m_axis = Vec3<double>();
    refreshDerived();
}

EllipticalFiberProfile::EllipticalFiberProfile(double radius1, double radius2, double radius3, double radius4,
                                               const Vec3<double>& perpendicular1,
                                               const Vec3<double>& perpendicular2)
    : SizedFiberProfile(true)
{
    m_general = 1;
    m_start = {radius1, radius2};
    m_end = {radius3, radius4};
    m_perpendicular = {normalized(perpendicular1), normalized(perpendicular2)};
    m_axis = Vec3<double>();
    refreshDerived();
}

std::unique_ptr<SizedFiberProfile<2>> EllipticalFiberProfile::makeEmpty() const
{
    return std::make_unique<EllipticalFiberProfile>();
}

// The minimum covers both ends because an interpolated semi-axis lies between its end values. For
// 3 and 2 at the start and 4 and 1 at the end it is 1, so that circle fits inside the ellipse at
// each t from 0 to 1.
void EllipticalFiberProfile::refreshSizes()
{
    m_radius1Squared = m_start[0] * m_start[0];
    m_radius2Squared = m_start[1] * m_start[1];
    m_minRadiusSquared = std::min(std::min(m_radius1Squared, m_radius2Squared),
                                  std::min(m_end[0] * m_end[0], m_end[1] * m_end[1]));
    m_delta1 = m_end[0] - m_start[0];
    m_delta2 = m_end[1] - m_start[1];
}

QString EllipticalFiberProfile::typeName() const
{
    return QStringLiteral("Elliptical");
}

double EllipticalFiberProfile::maxRadius() const
{
    return std::max({m_start[0], m_start[1], m_end[0], m_end[1]});
}

double EllipticalFiberProfile::meanRadius() const
{
    return (m_start[0] + m_start[1] + m_end[0] + m_end[1]) * 0.25;
}

// m_general must be set beforehand, as it decides whether two or four sizes are expected.
bool EllipticalFiberProfile::readFromMap(SettingsMap& map, QString& errorText)
{
    using namespace objectkeys;
    const int count = m_general != 0 ? 4 : 2;
    // Straight into the fields: the sizes read before a missing key stay.
    double* fields[4] = {&m_start[0], &m_start[1], &m_end[0], &m_end[1]};
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i + 1);
        if (!readRadius(map, QStringLiteral("Radius") + n, QStringLiteral("Diameter") + n, *fields[i], errorText))
            return false;
    }
    // A separate pass, so that a missing size is reported before a negative one.
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i + 1);
        if (!requireNotNegative(*fields[i], QStringLiteral("Radius") + n + QStringLiteral("/Diameter") + n, errorText))
            return false;
    }
    // maxRadius, meanRadius and the cached minimum include m_end, so it has to match the start in
    // a constant profile.
    if (m_general == 0)
        m_end = m_start;
    if (!profilekeys::readPerpendiculars(map, m_general, m_perpendicular, errorText))
        return false;
    refreshDerived();
    return true;
}

bool EllipticalFiberProfile::writeToMap(SettingsMap& map) const
{
    using namespace objectkeys;
    putRadius(map, QStringLiteral("Radius1"), QStringLiteral("Diameter1"), m_start[0]);
    putRadius(map, QStringLiteral("Radius2"), QStringLiteral("Diameter2"), m_start[1]);
    if (m_general != 0) {
        putRadius(map, QStringLiteral("Radius3"), QStringLiteral("Diameter3"), m_end[0]);
        putRadius(map, QStringLiteral("Radius4"), QStringLiteral("Diameter4"), m_end[1]);
    }
    profilekeys::writePerpendiculars(map, m_general, m_perpendicular);
    return true;
}

// Beyond the inscribed circle, compares the squared distance with the squared ellipse radius
// towards p. For semi-axes 3 and 2 that limit is 9 along the first axis (c = 1) and 36 / 9 = 4
// across it (c = 0). s multiplies the squared limit, in the quick test as well.
bool EllipticalFiberProfile::contains(const Vec3<double>& p, double t, double s, double, const Vec3<double>&) const
{
    const double d = dot(p, p);
    // Inside the inscribed circle no angle is needed.
    if (s * m_minRadiusSquared > d)
        return true;
    const double rho = std::sqrt(d);
    if (m_general != 0) {
        const double A = m_start[0] + t * m_delta1;
        const double B = m_start[1] + t * m_delta2;
        // The angle itself is needed here, since the twist reached at t has to be subtracted
        // before the cosine is taken.
        const double phi = angleAroundAxis(rho, p, m_planeDirection1, m_axis);
        const double c = std::cos(phi - t * m_twistAngle);
        const double A2 = A * A;
        const double B2 = B * B;
        return d <= A2 * s * B2 / ((B2 - A2) * c * c + A2);
    }
    // The sign of the cosine does not matter because it is squared; the clamp removes rounding
    // beyond 1.
    const double c = std::clamp(dot(p, m_planeDirection1) / rho, -1.0, 1.0);
    return d <= m_radius1Squared * s * m_radius2Squared /
                    ((m_radius2Squared - m_radius1Squared) * c * c + m_radius1Squared);
}

bool EllipticalFiberProfile::canTriangulate() const
{
    return true;
}

// Clears inner, as there is no cavity, and appends to outer. Returning early for a count below 1
// leaves outer as it was.
void EllipticalFiberProfile::boundaryPoints(int end, const Vec3<double>& c, const Vec3<double>& u0,
                                            const Vec3<double>& a, const Vec3<double>& n, int count,
                                            std::vector<Vec3<double>>& outer,
                                            std::vector<Vec3<double>>& inner) const
{
    inner.clear();
    if (count < 1)
        return;
    V3 u = u0, w;
    ringFrame(u, a, w);
    const auto& sizes = end == 0 ? m_start : m_end;
    for (int k = 0; k < count; ++k) {
        const double theta = k * (2 * std::numbers::pi / count);
        // theta is the ellipse parameter, so the distance from the centre varies between the two
        // semi-axes and is computed for each point.
        const V3 v = u * (sizes[0] * std::cos(theta)) + w * (sizes[1] * std::sin(theta));
        outer.push_back(ringPoint(c, v, length(v), n));
    }
}

}  // namespace tessaro
