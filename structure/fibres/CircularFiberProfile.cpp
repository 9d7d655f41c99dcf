/*
 * Describes a round fibre cross-section by one radius at each end. A constant profile stores the
 * same radius twice and is tested against a cached square; a general one (m_general 1)
 * interpolates the radius by t. The constructors and readFromMap set the radii before they call
 * refreshDerived, because contains works with the values that refreshSizes prepares.
 */
#include "structure/fibres/CircularFiberProfile.h"

#include "core/settings/SettingsMap.h"
#include "structure/objects/ObjectKeys.h"

namespace tessaro {

using namespace vecops;

CircularFiberProfile::CircularFiberProfile() : SizedFiberProfile(false)
{
    refreshDerived();
}

CircularFiberProfile::CircularFiberProfile(double radius) : SizedFiberProfile(false)
{
    m_start[0] = m_end[0] = radius;
    refreshDerived();
}

CircularFiberProfile::CircularFiberProfile(double radius1, double radius2) : SizedFiberProfile(false)
{
    m_general = 1;
    m_start[0] = radius1;
    m_end[0] = radius2;
    refreshDerived();
}

std::unique_ptr<SizedFiberProfile<1>> CircularFiberProfile::makeEmpty() const
{
    return std::make_unique<CircularFiberProfile>();
}

// The square serves the constant case and the difference the general one; both go stale if a
// radius changes without a refresh.
void CircularFiberProfile::refreshSizes()
{
    m_radiusSquared = m_start[0] * m_start[0];
    m_radiusDelta = m_end[0] - m_start[0];
}

QString CircularFiberProfile::typeName() const
{
    return QStringLiteral("Circular");
}

double CircularFiberProfile::maxRadius() const
{
    return std::max(m_start[0], m_end[0]);
}

double CircularFiberProfile::meanRadius() const
{
    return (m_start[0] + m_end[0]) * 0.5;
}

// m_general must be set beforehand, as it selects between the plain keys and those numbered 1 and
// 2. A constant profile copies its radius to the end so that maxRadius and meanRadius hold.
bool CircularFiberProfile::readFromMap(SettingsMap& map, QString& errorText)
{
    using namespace objectkeys;
    if (m_general == 0) {
        if (!readRadius(map, QStringLiteral("Radius"), QStringLiteral("Diameter"), m_start[0], errorText) ||
            !requireNotNegative(m_start[0], QStringLiteral("Radius/Diameter"), errorText))
            return false;
        m_end[0] = m_start[0];
    } else {
        if (!readRadius(map, QStringLiteral("Radius1"), QStringLiteral("Diameter1"), m_start[0], errorText) ||
            !readRadius(map, QStringLiteral("Radius2"), QStringLiteral("Diameter2"), m_end[0], errorText) ||
            !requireNotNegative(m_start[0], QStringLiteral("Radius1/Diameter1"), errorText) ||
            !requireNotNegative(m_end[0], QStringLiteral("Radius2/Diameter2"), errorText))
            return false;
    }
    refreshDerived();
    return true;
}

bool CircularFiberProfile::writeToMap(SettingsMap& map) const
{
    using namespace objectkeys;
    if (m_general == 0) {
        putRadius(map, QStringLiteral("Radius"), QStringLiteral("Diameter"), m_start[0]);
    } else {
        putRadius(map, QStringLiteral("Radius1"), QStringLiteral("Diameter1"), m_start[0]);
        putRadius(map, QStringLiteral("Radius2"), QStringLiteral("Diameter2"), m_end[0]);
    }
    return true;
}

// Takes the length of p as the distance from the axis, and the boundary itself counts as inside. s
// scales the squared radius, so 1.21 widens the circle by a factor of 1.1. With radii 2 and 4 and
// t = 0.5, R is 3, and a point at distance 2.9 passes at s = 1 because 8.41 <= 9.
bool CircularFiberProfile::contains(const Vec3<double>& p, double t, double s, double, const Vec3<double>&) const
{
    const double d = dot(p, p);
    if (m_general == 0)
        return d <= s * m_radiusSquared;
    const double R = m_start[0] + t * m_radiusDelta;
    return d <= R * R * s;
}

bool CircularFiberProfile::canTriangulate() const
{
    return true;
}

// Empties inner, since a full circle has no inner wall, but appends to outer. A count of 0 or
// below adds no points, as the loop is not entered.
void CircularFiberProfile::boundaryPoints(int end, const Vec3<double>& c, const Vec3<double>& u0,
                                          const Vec3<double>& a, const Vec3<double>& n, int count,
                                          std::vector<Vec3<double>>& outer, std::vector<Vec3<double>>& inner) const
{
    inner.clear();
    V3 u = u0, w;
    ringFrame(u, a, w);
    const double R = end == 0 ? m_start[0] : m_end[0];
    for (int k = 0; k < count; ++k) {
        const double theta = k * (2 * std::numbers::pi / count);
        const V3 v = (u * std::cos(theta) + w * std::sin(theta)) * R;
        // R can stand for the length of v because a circle has the same radius at each theta; an
        // ellipse has to compute it per point.
        outer.push_back(ringPoint(c, v, R, n));
    }
}

bool CircularFiberProfile::canWriteBeam() const
{
    return true;
}

QString CircularFiberProfile::beamSectionType() const
{
    return QStringLiteral("CIRC");
}

// Writes the start radius with %g, which keeps six significant digits, and ends the line.
QString CircularFiberProfile::beamSectionData() const
{
    return QString::asprintf("%g\n", m_start[0]);
}

}  // namespace tessaro
