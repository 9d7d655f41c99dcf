/*
 * Implements a tube-shaped cross-section, constant or changing linearly between two ends. Both
 * ends keep an outer and an inner radius, and the constant case holds the same pair twice. Code
 * that sets radii finishes with refreshDerived(), because contains() works with stored squares and
 * differences instead of the radii alone. The same radii feed the key map, the ring points for
 * triangulation and the beam section text.
 */
#include "structure/fibres/HollowFiberProfile.h"

#include "core/settings/SettingsMap.h"
#include "structure/objects/ObjectKeys.h"

namespace tessaro {

using namespace vecops;

HollowFiberProfile::HollowFiberProfile() : SizedFiberProfile(false)
{
    // Called in this class because a base constructor cannot reach the overrides declared here.
    refreshDerived();
}

HollowFiberProfile::HollowFiberProfile(double outer, double inner) : SizedFiberProfile(false)
{
    m_start = m_end = {outer, inner};
    refreshDerived();
}

HollowFiberProfile::HollowFiberProfile(double outer1, double outer2, double inner1, double inner2)
    : SizedFiberProfile(false)
{
    // Four radii select the general form. The arguments come outer pair first and are regrouped by
    // end: (5, 4, 3, 2) gives start {5, 3} and end {4, 2}.
    m_general = 1;
    m_start = {outer1, inner1};
    m_end = {outer2, inner2};
    refreshDerived();
}

std::unique_ptr<SizedFiberProfile<2>> HollowFiberProfile::makeEmpty() const
{
    // Lets the base class obtain an object of this type without naming it.
    return std::make_unique<HollowFiberProfile>();
}

void HollowFiberProfile::refreshSizes()
{
    // The squares cover the start end, which is enough for the constant form where both ends
    // agree. The differences serve the tapered form.
    m_outerRadiusSquared = m_start[0] * m_start[0];
    m_innerRadiusSquared = m_start[1] * m_start[1];
    m_outerRadiusDelta = m_end[0] - m_start[0];
    m_innerRadiusDelta = m_end[1] - m_start[1];
}

QString HollowFiberProfile::typeName() const
{
    return QStringLiteral("Hollow");
}

double HollowFiberProfile::maxRadius() const
{
    // The radius runs linearly between the ends, so no place in between exceeds the larger one.
    // The inner circle does not count.
    return std::max(m_start[0], m_end[0]);
}

double HollowFiberProfile::meanRadius() const
{
    // Mean of the two outer radii: 5 and 4 give 4.5.
    return (m_start[0] + m_end[0]) * 0.5;
}

bool HollowFiberProfile::readFromMap(SettingsMap& map, QString& errorText)
{
    using namespace objectkeys;
    if (m_general == 0) {
        // Each key sets its pair of radii, so the outer pair read before a
        // missing inner key stays whole.
        if (!readRadius(map, QStringLiteral("Radius"), QStringLiteral("Diameter"), m_start[0], errorText))
            return false;
        m_end[0] = m_start[0];
        if (!readRadius(map, QStringLiteral("InnerRadius"), QStringLiteral("InnerDiameter"), m_start[1],
                        errorText))
            return false;
        m_end[1] = m_start[1];
        // Zero passes; a negative radius has to be refused here because squaring it later would
        // hide the sign.
        if (!requireNotNegative(m_start[0], QStringLiteral("Radius/Diameter"), errorText) ||
            !requireNotNegative(m_start[1], QStringLiteral("InnerRadius/InnerDiameter"), errorText))
            return false;
    } else {
        // The chain stops at the first key that fails. Suffix 1 fills the start and suffix 2 the
        // end.
        if (!readRadius(map, QStringLiteral("Radius1"), QStringLiteral("Diameter1"), m_start[0], errorText) ||
            !readRadius(map, QStringLiteral("Radius2"), QStringLiteral("Diameter2"), m_end[0], errorText) ||
            !readRadius(map, QStringLiteral("InnerRadius1"), QStringLiteral("InnerDiameter1"), m_start[1],
                        errorText) ||
            !readRadius(map, QStringLiteral("InnerRadius2"), QStringLiteral("InnerDiameter2"), m_end[1],
                        errorText) ||
            !requireNotNegative(m_start[0], QStringLiteral("Radius1/Diameter1"), errorText) ||
            !requireNotNegative(m_end[0], QStringLiteral("Radius2/Diameter2"), errorText) ||
            !requireNotNegative(m_start[1], QStringLiteral("InnerRadius1/InnerDiameter1"), errorText) ||
            !requireNotNegative(m_end[1], QStringLiteral("InnerRadius2/InnerDiameter2"), errorText))
            return false;
    }
    // Without this, contains() would go on testing against the previous radii.
    refreshDerived();
    return true;
}

bool HollowFiberProfile::writeToMap(SettingsMap& map) const
{
    using namespace objectkeys;
    if (m_general == 0) {
        putRadius(map, QStringLiteral("Radius"), QStringLiteral("Diameter"), m_start[0]);
        putRadius(map, QStringLiteral("InnerRadius"), QStringLiteral("InnerDiameter"), m_start[1]);
    } else {
        putRadius(map, QStringLiteral("Radius1"), QStringLiteral("Diameter1"), m_start[0]);
        putRadius(map, QStringLiteral("InnerRadius1"), QStringLiteral("InnerDiameter1"), m_start[1]);
        putRadius(map, QStringLiteral("Radius2"), QStringLiteral("Diameter2"), m_end[0]);
        putRadius(map, QStringLiteral("InnerRadius2"), QStringLiteral("InnerDiameter2"), m_end[1]);
    }
    return true;
}

bool HollowFiberProfile::contains(const Vec3<double>& p, double t, double s, double, const Vec3<double>&) const
{
    // p is the offset from the axis, already free of its part along the axis. Squared distances
    // are compared, so no root is needed, and both circles belong to the wall.
    const double d = dot(p, p);
    if (m_general == 0)
        return d <= s * m_outerRadiusSquared && d >= m_innerRadiusSquared;
    // s scales only the outer circle: in a rounded end the hole keeps its size.
    const double R = m_start[0] + t * m_outerRadiusDelta;
    // t runs from 0 at the start to 1 at the end. With radii {5, 3} to {4, 2} and t = 0.5, R is
    // 4.5 and r is 2.5, so a point at distance 3 is inside: 6.25 <= 9 <= 20.25.
    const double r = m_start[1] + t * m_innerRadiusDelta;
    // s multiplies the squared radius: s = 0.25 halves the outer circle.
    return d <= R * R * s && d >= r * r;
}

bool HollowFiberProfile::canTriangulate() const
{
    return true;
}

void HollowFiberProfile::boundaryPoints(int end, const Vec3<double>& c, const Vec3<double>& u0,
                                        const Vec3<double>& a, const Vec3<double>& n, int count,
                                        std::vector<Vec3<double>>& outer, std::vector<Vec3<double>>& inner) const
{
    V3 u = u0, w;
    ringFrame(u, a, w);
    const auto& sizes = end == 0 ? m_start : m_end;
    for (int k = 0; k < count; ++k) {
        // Steps of a full turn divided by count, so the last point does not repeat the first:
        // count 4 gives 0, 90, 180 and 270 degrees.
        const double theta = k * (2 * std::numbers::pi / count);
        const V3 dir = u * std::cos(theta) + w * std::sin(theta);
        // Both rings use the same direction, so entries added in the same step face each other
        // across the wall. Points are appended; what the lists held before stays.
        outer.push_back(ringPoint(c, dir * sizes[0], sizes[0], n));
        inner.push_back(ringPoint(c, dir * sizes[1], sizes[1], n));
    }
}

bool HollowFiberProfile::canWriteBeam() const
{
    return true;
}

QString HollowFiberProfile::beamSectionType() const
{
    return QStringLiteral("PIPE");
}

QString HollowFiberProfile::beamSectionData() const
{
    // Outer radius and wall thickness, taken at the start: outer 5 and inner 3 give "5, 2".
    return QString::asprintf("%g, %g\n", m_start[0], m_start[0] - m_start[1]);
}

}  // namespace tessaro
