/*
 * Gives fibres a rectangular cross-section whose sides and perpendicular may differ between the
 * two ends. The constructors and readFromMap() fill sizes and perpendiculars and then call
 * refreshDerived(), which runs refreshSizes() and recomputes the plane directions and the twist
 * from the axis. contains() works from these cached values, so sizes changed without a refresh
 * would be tested against the old rectangle. The fibre direction arrives through setAxis(), which
 * refreshes again.
 */
#include "structure/fibres/RectangularFiberProfile.h"

#include "core/settings/SettingsMap.h"
#include "structure/fibres/OrientedProfileKeys.h"
#include "structure/objects/ObjectKeys.h"

#include <algorithm>

namespace tessaro {

using namespace vecops;

RectangularFiberProfile::RectangularFiberProfile() : SizedFiberProfile(true)
{
    refreshDerived();
}

RectangularFiberProfile::RectangularFiberProfile(double side1, double side2, const Vec3<double>& perpendicular)
    : SizedFiberProfile(true)
{
    m_start = m_end = {side1, side2};
    m_perpendicular = {normalized(perpendicular), normalized(perpendicular)};
    // Replaces the base class's x axis with a default vector; the plane directions that contains()
    // measures against depend on the axis, so setAxis() has to follow.
    m_axis = Vec3<double>();
    refreshDerived();
}

RectangularFiberProfile::RectangularFiberProfile(double side1, double side2, double side3, double side4,
                                                 const Vec3<double>& perpendicular1,
                                                 const Vec3<double>& perpendicular2)
    : SizedFiberProfile(true)
{
    // The base starts with 0; this flag selects the interpolating branch of contains() and the
    // four-side form of the settings.
    m_general = 1;
    m_start = {side1, side2};
    m_end = {side3, side4};
    m_perpendicular = {normalized(perpendicular1), normalized(perpendicular2)};
    m_axis = Vec3<double>();
    refreshDerived();
}

// Gives clone(), split() and blendWithNext() a blank object of this class, which they then fill
// and refresh.
std::unique_ptr<SizedFiberProfile<2>> RectangularFiberProfile::makeEmpty() const
{
    return std::make_unique<RectangularFiberProfile>();
}

void RectangularFiberProfile::refreshSizes()
{
    m_halfSide1Squared = m_start[0] * m_start[0] * 0.25;
    m_halfSide2Squared = m_start[1] * m_start[1] * 0.25;
    // The smallest half side of both ends is the radius of a circle that fits inside the section
    // at each point between them. Sides 4 and 2 tapering to 2 and 6 give squares 4, 1, 1 and 9, so
    // 1 is kept.
    m_minRadiusSquared = std::min({m_halfSide1Squared, m_halfSide2Squared, m_end[0] * m_end[0] * 0.25,
                                   m_end[1] * m_end[1] * 0.25});
}

QString RectangularFiberProfile::typeName() const
{
    return QStringLiteral("Rectangular");
}

double RectangularFiberProfile::maxRadius() const
{
    // The largest side over 1.4143 is the stored files' and generators' size
    // measure; for a square it falls just short of the half diagonal, and the
    // sampling bound must reach the corners.
    const double side = std::max({m_start[0], m_start[1], m_end[0], m_end[1]}) / 1.4143;
    const double halfDiagonal = std::max(std::hypot(m_start[0], m_start[1]), std::hypot(m_end[0], m_end[1])) * 0.5;
    // Neither measure is the larger for all shapes: a 10 by 1 rectangle gives 7.07 from the side
    // and 5.02 from the diagonal, while a square of side 2 is decided by the diagonal.
    return std::max(side, halfDiagonal);
}

double RectangularFiberProfile::meanRadius() const
{
    // An eighth of the sum is the mean of the four half sides: 4 by 2 at both ends gives 12 *
    // 0.125 = 1.5.
    return (m_start[0] + m_start[1] + m_end[0] + m_end[1]) * 0.125;
}

bool RectangularFiberProfile::readFromMap(SettingsMap& map, QString& errorText)
{
    // The flag decides which keys are expected, so setTapered() must come before reading.
    const int count = m_general != 0 ? 4 : 2;
    bool ok = true;
    double* fields[4] = {&m_start[0], &m_start[1], &m_end[0], &m_end[1]};
    // Every missing side length is reported; reading goes on after each.
    for (int i = 0; i < count; ++i) {
        const QString key = QStringLiteral("SideLength") + QString::number(i + 1);
        if (!map.contains(key)) {
            errorText += QLatin1Char(' ') + key + QStringLiteral(" is missing");
            ok = false;
            continue;
        }
        *fields[i] = map.getDouble(key);
        if (!objectkeys::requireNotNegative(*fields[i], key, errorText))
            ok = false;
    }
    if (m_general == 0)
        m_end = m_start;
    // The perpendiculars are read even after a bad side length, so that one pass collects their
    // message too. On failure the sizes read so far stay in the profile.
    if (!profilekeys::readPerpendiculars(map, m_general, m_perpendicular, errorText))
        return false;
    refreshDerived();
    return ok;
}

bool RectangularFiberProfile::writeToMap(SettingsMap& map) const
{
    map.put(QStringLiteral("SideLength1"), m_start[0]);
    map.put(QStringLiteral("SideLength2"), m_start[1]);
    if (m_general != 0) {
        map.put(QStringLiteral("SideLength3"), m_end[0]);
        map.put(QStringLiteral("SideLength4"), m_end[1]);
    }
    profilekeys::writePerpendiculars(map, m_general, m_perpendicular);
    return true;
}

// p is the offset from the axis, t the relative position along the fibre, and s a factor on the
// squared half sides, so s = 4 tests a rectangle twice as large.
bool RectangularFiberProfile::contains(const Vec3<double>& p, double t, double s, double,
                                       const Vec3<double>&) const
{
    const double d = dot(p, p);
    // Accepts points within the inscribed circle without any angle. It also catches p = 0 for s of
    // 0 or more, which would otherwise divide by rho = 0 below.
    if (s * m_minRadiusSquared >= d)
        return true;
    const double rho = std::sqrt(d);
    if (m_general != 0) {
        const double h1 = sizeAt(0, t) * 0.5;
        const double h2 = sizeAt(1, t) * 0.5;
        const double phi = angleAroundAxis(rho, p, m_planeDirection1, m_axis);
        // The rectangle turns in proportion to t, so at t = 0.5 half the twist is taken off the
        // angle before the sides are compared.
        const double c = std::cos(phi - t * m_twistAngle);
        return h1 * h1 * s >= c * c * d && h2 * h2 * s >= (1 - c * c) * d;
    }
    // Rounding can carry the quotient just past 1, and the clamp keeps 1 - c * c from going
    // negative. With sides 4 and 2, a point 1.5 along the perpendicular has d = 2.25 and c = 1 and
    // passes (4 >= 2.25, 1 >= 0); 1.5 across it has c = 0 and fails (1 < 2.25).
    const double c = std::clamp(dot(p, m_planeDirection1) / rho, -1.0, 1.0);
    return s * m_halfSide1Squared >= c * c * d && s * m_halfSide2Squared >= (1 - c * c) * d;
}

bool RectangularFiberProfile::canTriangulate() const
{
    return true;
}

void RectangularFiberProfile::boundaryPoints(int end, const Vec3<double>& c, const Vec3<double>& u0,
                                             const Vec3<double>& a, const Vec3<double>& n, int,
                                             std::vector<Vec3<double>>& outer,
                                             std::vector<Vec3<double>>& inner) const
{
    inner.clear();
    // A copy, because ringFrame() normalises u in place.
    V3 u = u0, w;
    ringFrame(u, a, w);
    const auto& sizes = end == 0 ? m_start : m_end;
    // The corners lie equally far from the centre, so one half diagonal serves as the length
    // ringPoint() expects for each v.
    const double rho = std::sqrt(sizes[0] * sizes[0] + sizes[1] * sizes[1]) * 0.5;
    // Always the four corners, whatever count is asked for.
    const double signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    // The signs go round the outline without crossing it. Corners are appended to outer, which is
    // not cleared here.
    for (const auto& sign : signs) {
        const V3 v = u * (sign[0] * sizes[0] * 0.5) + w * (sign[1] * sizes[1] * 0.5);
        outer.push_back(ringPoint(c, v, rho, n));
    }
}

bool RectangularFiberProfile::canWriteBeam() const
{
    return true;
}

QString RectangularFiberProfile::beamSectionType() const
{
    return QStringLiteral("RECT");
}

QString RectangularFiberProfile::beamSectionData() const
{
    // The section is described by the start sides alone; the end sides of a tapered profile do not
    // enter.
    return QString::asprintf("%g, %g\n", m_start[0], m_start[1]);
}

}  // namespace tessaro
