/*
 * Implements a regular polygon as a fibre cross-section, with one corner radius and one
 * perpendicular for each end of the segment. Constructors and readFromMap fill in the edge count,
 * radii and directions and then call refreshDerived; contains works from the values cached by
 * refreshSizes. The inside test folds the polygon into a single sector, while boundaryPoints walks
 * around its corners. Joining with another profile requires the same type and edge count before
 * the base class is asked.
 */
#include "structure/fibres/AngularFiberProfile.h"

#include "core/settings/SettingsMap.h"
#include "structure/fibres/OrientedProfileKeys.h"
#include "structure/objects/ObjectKeys.h"

#include <algorithm>

namespace tessaro {

using namespace vecops;

AngularFiberProfile::AngularFiberProfile() : SizedFiberProfile(true)
{
    refreshDerived();
}

AngularFiberProfile::AngularFiberProfile(double radius, std::uint32_t numberOfEdges,
                                         Vec3<double>& perpendicular)
    : SizedFiberProfile(true), m_numberOfEdges(numberOfEdges)
{
    m_start[0] = m_end[0] = radius;
    // Normalizes the caller's vector in place, so the caller sees the change too. Both ends share
    // the direction and the radius, which lets code that reads either end work for an untapered
    // profile.
    perpendicular.normalize();
    m_perpendicular = {perpendicular, perpendicular};
    m_axis = Vec3<double>();
    refreshDerived();
}

AngularFiberProfile::AngularFiberProfile(double radius1, double radius2, std::uint32_t numberOfEdges,
                                         Vec3<double>& perpendicular1, Vec3<double>& perpendicular2)
    : SizedFiberProfile(true), m_numberOfEdges(numberOfEdges)
{
    // Marks the profile as general, so that contains interpolates the radius and applies the twist
    // between the two perpendiculars.
    m_general = 1;
    m_start[0] = radius1;
    m_end[0] = radius2;
    perpendicular1.normalize();
    perpendicular2.normalize();
    m_perpendicular = {perpendicular1, perpendicular2};
    m_axis = Vec3<double>();
    refreshDerived();
}

std::unique_ptr<SizedFiberProfile<1>> AngularFiberProfile::makeEmpty() const
{
    return std::make_unique<AngularFiberProfile>();
}

// The cast is unchecked: the argument must be an AngularFiberProfile. The edge count needs this
// step because makeEmpty returns a profile with the default 3 edges.
void AngularFiberProfile::copyCountsFrom(const SizedFiberProfile& other)
{
    m_numberOfEdges = static_cast<const AngularFiberProfile&>(other).m_numberOfEdges;
}

void AngularFiberProfile::refreshSizes()
{
    // The sector is the angle one edge spans at the centre. The triangle of the centre and two
    // neighbouring corners has two equal angles at the corners, each half of what remains of pi: 4
    // edges give a sector of 90 degrees and corner angles of 45.
    m_sectorAngle = 2 * std::numbers::pi / m_numberOfEdges;
    m_cornerHalfAngle = (std::numbers::pi - m_sectorAngle) * 0.5;
    m_cornerHalfAngleSine = std::sin(m_cornerHalfAngle);
    // The cosine of the whole sector: a conservative bound below the
    // inscribed radius for three or more edges.
    const double q = std::min(m_start[0], m_end[0]) * std::cos(m_sectorAngle);
    // Squaring also removes the negative sign that the cosine has for 3 edges: -0.5 R becomes 0.25
    // R squared, exactly the inscribed circle. With 4 edges the bound is practically 0, and with 6
    // it is 0.5 R against an inscribed radius of 0.866 R. The smaller end is used so that the
    // bound holds along a tapered profile.
    m_quickAcceptRadiusSquared = q * q;
}

QString AngularFiberProfile::typeName() const
{
    return QStringLiteral("Angular");
}

double AngularFiberProfile::maxRadius() const
{
    return std::max(m_start[0], m_end[0]);
}

double AngularFiberProfile::meanRadius() const
{
    return (m_start[0] + m_end[0]) / 2;
}

// m_general is not read from the map before it selects the radius keys, so it must be set before
// this call. Each failure appends its reason to errorText and returns false.
bool AngularFiberProfile::readFromMap(SettingsMap& map, QString& errorText)
{
    using namespace objectkeys;
    if (!map.contains(QStringLiteral("NumberOfEdges"))) {
        errorText += QStringLiteral(" NumberOfEdges is missing");
        return false;
    }
    const std::int32_t edges = map.getInt(QStringLiteral("NumberOfEdges"));
    m_numberOfEdges = static_cast<std::uint32_t>(edges);
    // Tests the signed value, because a negative count cast to unsigned would become huge and
    // pass.
    if (edges < 3) {
        errorText += QStringLiteral(" NumberOfEdges must be larger than 2");
        return false;
    }
    // A size of 0 reads as it stands; a negative one would give a negative
    // sampling bound while the inside test squares it.
    if (m_general != 0) {
        if (!readRadius(map, QStringLiteral("Radius1"), QStringLiteral("Diameter1"), m_start[0], errorText) ||
            !readRadius(map, QStringLiteral("Radius2"), QStringLiteral("Diameter2"), m_end[0], errorText) ||
            !requireNotNegative(m_start[0], QStringLiteral("Radius1/Diameter1"), errorText) ||
            !requireNotNegative(m_end[0], QStringLiteral("Radius2/Diameter2"), errorText))
            return false;
    } else {
        if (!readRadius(map, QStringLiteral("Radius"), QStringLiteral("Diameter"), m_start[0], errorText) ||
            !requireNotNegative(m_start[0], QStringLiteral("Radius/Diameter"), errorText))
            return false;
        // An untapered profile keeps both ends equal; maxRadius, meanRadius and the quick bound
        // read both.
        m_end[0] = m_start[0];
    }
    if (!profilekeys::readPerpendiculars(map, m_general, m_perpendicular, errorText))
        return false;
    refreshDerived();
    return true;
}

bool AngularFiberProfile::writeToMap(SettingsMap& map) const
{
    using namespace objectkeys;
    map.put(QStringLiteral("NumberOfEdges"), m_numberOfEdges);
    if (m_general != 0) {
        putRadius(map, QStringLiteral("Radius1"), QStringLiteral("Diameter1"), m_start[0]);
        putRadius(map, QStringLiteral("Radius2"), QStringLiteral("Diameter2"), m_end[0]);
    } else {
        putRadius(map, QStringLiteral("Radius"), QStringLiteral("Diameter"), m_start[0]);
    }
    profilekeys::writePerpendiculars(map, m_general, m_perpendicular);
    return true;
}

bool AngularFiberProfile::contains(const Vec3<double>& p, double t, double s, double, const Vec3<double>&) const
{
    if (m_numberOfEdges < 3)
        return false;
    const double g = dot(p, p);
    // The factor s scales the squared radius, so 0.25 halves the outline. This test spares most
    // central points the square root and the sine, and for a non-negative s it also accepts the
    // centre itself, which has no direction to measure.
    if (s * m_quickAcceptRadiusSquared >= g)
        return true;
    double phi = angleAroundAxis(std::sqrt(g), p, m_planeDirection1, m_axis);
    double R = m_start[0];
    if (m_general != 0) {
        // The twist is removed in proportion to t, so the point is measured from the first corner
        // as it lies at that position.
        phi -= t * m_twistAngle;
        R = sizeAt(0, t);
    }
    // All sectors are alike, so the angle is folded into the first one, from 0 up to but not
    // including the sector angle. For 4 edges, 200 degrees becomes 20. The second loop handles
    // angles that the twist made negative.
    while (phi >= m_sectorAngle)
        phi -= m_sectorAngle;
    while (phi < 0)
        phi += m_sectorAngle;
    // Law of sines in the triangle of the centre, the corner at angle 0 and
    // the outline point at angle phi.
    const double rho = R * m_cornerHalfAngleSine / std::sin(std::numbers::pi - m_cornerHalfAngle - phi);
    // For 4 edges and an angle of 20 degrees, rho is R * sin 45 / sin 115, about 0.78 R; at 45
    // degrees it falls to 0.707 R, the middle of the edge. Points on the outline count as inside.
    return g <= rho * s * rho;
}

bool AngularFiberProfile::canTriangulate() const
{
    return true;
}

void AngularFiberProfile::boundaryPoints(int end, const Vec3<double>& c, const Vec3<double>& u0,
                                         const Vec3<double>& a, const Vec3<double>& n, int,
                                         std::vector<Vec3<double>>& outer, std::vector<Vec3<double>>& inner) const
{
    // The polygon is solid, so inner is emptied, whereas outer is appended to and keeps what it
    // already holds. The requested point count is ignored: there is one point per corner.
    inner.clear();
    if (m_numberOfEdges == 0)
        return;
    V3 u = u0, w;
    ringFrame(u, a, w);
    const double R = end == 0 ? m_start[0] : m_end[0];
    const double step = 2 * std::numbers::pi / m_numberOfEdges;
    double theta = 0.0;
    // Starts at the direction u and turns by one sector each time, so 4 edges give corners at 0,
    // 90, 180 and 270 degrees.
    for (std::uint32_t k = 0; k < m_numberOfEdges; ++k, theta += step) {
        const V3 v = normalized(u * std::cos(theta) + w * std::sin(theta));
        outer.push_back(ringPoint(c, v * R, R, n));
    }
}

bool AngularFiberProfile::isContinuousWith(const FiberProfile& next) const
{
    const auto* other = dynamic_cast<const AngularFiberProfile*>(&next);
    return other != nullptr && other->m_numberOfEdges == m_numberOfEdges && SizedFiberProfile::isContinuousWith(next);
}

bool AngularFiberProfile::extendTo(const FiberProfile& next)
{
    // The base's extendTo is reached only if the type and the edge count match.
    const auto* other = dynamic_cast<const AngularFiberProfile*>(&next);
    return other != nullptr && other->m_numberOfEdges == m_numberOfEdges && SizedFiberProfile::extendTo(next);
}

}  // namespace tessaro
