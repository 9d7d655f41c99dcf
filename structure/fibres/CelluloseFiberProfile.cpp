/*
 * Tests points against, and makes boundary rings for, a fibre cross-section with an elliptic wall
 * around an elliptic cavity. Four sizes at the start and four at the end are the primary data;
 * refreshSizes turns them into squares and differences that contains reads instead of working them
 * out per point. The constructors and readFromMap therefore set the sizes first and call
 * refreshDerived last. A constant profile (m_general 0) is read with its end equal to its start,
 * while a general one is interpolated by t and turned by the twist angle.
 */
#include "structure/fibres/CelluloseFiberProfile.h"

#include "core/settings/SettingsMap.h"
#include "structure/fibres/OrientedProfileKeys.h"
#include "structure/objects/ObjectKeys.h"

#include <algorithm>

namespace tessaro {

using namespace vecops;

namespace {

// Indexed like the size arrays, with a number appended by the reader and writer. Sizes 0 to 3 at
// the start become Radius1, Radius2, InnerRadius1 and InnerRadius2; at the end the numbers are 3
// and 4.
const char* const radiusKeys[4] = {"Radius", "Radius", "InnerRadius", "InnerRadius"};
const char* const diameterKeys[4] = {"Diameter", "Diameter", "InnerDiameter", "InnerDiameter"};

}  // namespace

CelluloseFiberProfile::CelluloseFiberProfile() : SizedFiberProfile(true)
{
    refreshDerived();
}

// The perpendicular is normalized in place, so the caller's own vector has unit length afterwards.
CelluloseFiberProfile::CelluloseFiberProfile(double radius1, double radius2, double innerRadius1,
                                             double innerRadius2, Vec3<double>& perpendicular)
    : SizedFiberProfile(true)
{
    m_start = m_end = {radius1, radius2, innerRadius1, innerRadius2};
    perpendicular.normalize();
    m_perpendicular = {perpendicular, perpendicular};
    m_axis = Vec3<double>();
    refreshDerived();
}

CelluloseFiberProfile::CelluloseFiberProfile(double radius1, double radius2, double radius3, double radius4,
                                             double innerRadius1, double innerRadius2, double innerRadius3,
                                             double innerRadius4, Vec3<double>& perpendicular1,
                                             Vec3<double>& perpendicular2)
    : SizedFiberProfile(true)
{
    m_general = 1;
    m_start = {radius1, radius2, innerRadius1, innerRadius2};
    m_end = {radius3, radius4, innerRadius3, innerRadius4};
    perpendicular1.normalize();
    perpendicular2.normalize();
    m_perpendicular = {perpendicular1, perpendicular2};
    m_axis = Vec3<double>();
    refreshDerived();
}

std::unique_ptr<SizedFiberProfile<4>> CelluloseFiberProfile::makeEmpty() const
{
    return std::make_unique<CelluloseFiberProfile>();
}

// Has to run again after a change to m_start or m_end, since contains relies on these values. The
// squares of the start sizes serve the constant case, the differences the general one.
void CelluloseFiberProfile::refreshSizes()
{
    m_lumenStart1Squared = m_start[2] > 0 ? m_start[2] * m_start[2] : 0.0;
    m_lumenStart2Squared = m_start[3] > 0 ? m_start[3] * m_start[3] : 0.0;
    m_outerStart1Squared = m_start[0] * m_start[0];
    m_outerStart2Squared = m_start[1] * m_start[1];
    // An end lumen of 0 or below is closed (grow narrows it past 0); its
    // square would reject points near the axis where the wall is solid.
    const double end1 = m_end[2] > 0 ? m_end[2] * m_end[2] : 0.0;
    const double end2 = m_end[3] > 0 ? m_end[3] * m_end[3] : 0.0;
    // One closed lumen semi-axis at either end makes this 0, and the quick rejection in contains
    // then never applies.
    m_lumenMinimumSquared = std::min({m_lumenStart1Squared, m_lumenStart2Squared, end1, end2});
    m_delta1 = m_end[0] - m_start[0];
    m_delta2 = m_end[1] - m_start[1];
    m_delta3 = m_end[2] - m_start[2];
    m_delta4 = m_end[3] - m_start[3];
}

QString CelluloseFiberProfile::typeName() const
{
    return QStringLiteral("Cellulose");
}

double CelluloseFiberProfile::maxRadius() const
{
    return std::max({m_start[0], m_start[1], m_end[0], m_end[1]});
}

double CelluloseFiberProfile::meanRadius() const
{
    return (m_start[0] + m_start[1] + m_end[0] + m_end[1]) / 4;
}

// m_general decides which keys are expected, so it must be set before the call. The key number is
// end * 2 + i % 2 + 1: for end 1 and size 3 that is 2 + 1 + 1 = 4, giving InnerRadius4 or
// InnerDiameter4.
bool CelluloseFiberProfile::readFromMap(SettingsMap& map, QString& errorText)
{
    using namespace objectkeys;
    // Start values as 1 and 2, end values as 3 and 4.
    const int ends = m_general != 0 ? 2 : 1;
    for (int end = 0; end < ends; ++end) {
        auto& sizes = end == 0 ? m_start : m_end;
        for (int i = 0; i < 4; ++i) {
            const QString n = QString::number(end * 2 + i % 2 + 1);
            const QString radiusKey = QLatin1String(radiusKeys[i]) + n;
            const QString diameterKey = QLatin1String(diameterKeys[i]) + n;
            if (!readRadius(map, radiusKey, diameterKey, sizes[i], errorText))
                return false;
            // A lumen of 0 or below is closed (grow narrows it past 0). An
            // outer semi-axis of 0 reads as it stands; a negative one would
            // give a negative sampling bound while the inside test squares it.
            if (i < 2 && !requireNotNegative(sizes[i], radiusKey + QLatin1Char('/') + diameterKey, errorText))
                return false;
        }
    }
    // maxRadius, meanRadius and the lumen minimum also look at m_end, so a constant profile needs
    // the same sizes there.
    if (m_general == 0)
        m_end = m_start;
    if (!profilekeys::readPerpendiculars(map, m_general, m_perpendicular, errorText))
        return false;
    refreshDerived();
    return true;
}

bool CelluloseFiberProfile::writeToMap(SettingsMap& map) const
{
    // All outer semi-axes (start, then end) before the lumen ones.
    const int ends = m_general != 0 ? 2 : 1;
    // The outer loop picks the first index of a pair of semi-axes. A general profile thus writes
    // the radii 1 to 4 and then the inner radii 1 to 4.
    for (int i : {0, 2})
        for (int end = 0; end < ends; ++end) {
            const auto& sizes = end == 0 ? m_start : m_end;
            for (int j = i; j < i + 2; ++j) {
                const QString n = QString::number(end * 2 + j % 2 + 1);
                objectkeys::putRadius(map, QLatin1String(radiusKeys[j]) + n, QLatin1String(diameterKeys[j]) + n,
                                      sizes[j]);
            }
        }
    profilekeys::writePerpendiculars(map, m_general, m_perpendicular);
    return true;
}

// Compares the squared distance g with the squared ellipse radius in the direction of p, A²B² /
// ((B² - A²)cos² + A²). With A = 3 and B = 2 this gives 9 along the first axis (cos² = 1) and 4
// across it (cos² = 0). The factor s scales only the outer limit, not the lumen.
bool CelluloseFiberProfile::contains(const Vec3<double>& p, double t, double s, double, const Vec3<double>&) const
{
    const double g = dot(p, p);
    // In the lumen at every position along the fibre.
    if (m_lumenMinimumSquared > g)
        return false;
    if (m_general != 0) {
        const double A = m_start[0] + t * m_delta1;
        const double B = m_start[1] + t * m_delta2;
        // A lumen that closes on the way counts as 0 from there on. Running from 2 to -2, it would
        // be 2 - 3 = -1 at t = 0.75; unclamped, its square would open a cavity of radius 1 again.
        const double C = std::max(0.0, m_start[2] + t * m_delta3);
        const double D = std::max(0.0, m_start[3] + t * m_delta4);
        const double phi = angleAroundAxis(std::sqrt(g), p, m_planeDirection1, m_axis) - t * m_twistAngle;
        const double c = std::cos(phi);
        const double k = c * c;
        const double A2 = A * A, B2 = B * B, C2 = C * C, D2 = D * D;
        // Written as a negated comparison so that NaN counts as outside: two outer semi-axes of 0
        // give 0/0 here.
        if (!(g <= A2 * s * B2 / ((B2 - A2) * k + A2)))
            return false;
        // Both semi-axes must be open for there to be a cavity. The check also keeps 0/0 out of
        // the division.
        if (C2 > 0 && D2 > 0 && !(g >= C2 * D2 / ((D2 - C2) * k + C2)))
            return false;
        return true;
    }
    const double rho = std::sqrt(g);
    // On the axis there is no direction to measure, so the cosine is set to 1 rather than divided
    // by zero.
    const double c = rho > 0 ? std::clamp(dot(m_planeDirection1, p) / rho, -1.0, 1.0) : 1.0;
    const double k = c * c;
    if (!(g <= m_outerStart1Squared * s * m_outerStart2Squared /
                   ((m_outerStart2Squared - m_outerStart1Squared) * k + m_outerStart1Squared)))
        return false;
    if (m_lumenStart1Squared > 0 && m_lumenStart2Squared > 0 &&
        !(g >= m_lumenStart2Squared * m_lumenStart1Squared /
                   ((m_lumenStart2Squared - m_lumenStart1Squared) * k + m_lumenStart1Squared)))
        return false;
    return true;
}

bool CelluloseFiberProfile::canTriangulate() const
{
    return true;
}

// Appends count points to outer and, if the lumen is open at this end, as many to inner. Both use
// the same theta for each k, so the points of the two walls pair up in order.
void CelluloseFiberProfile::boundaryPoints(int end, const Vec3<double>& c, const Vec3<double>& u0,
                                           const Vec3<double>& a, const Vec3<double>& n, int count,
                                           std::vector<Vec3<double>>& outer,
                                           std::vector<Vec3<double>>& inner) const
{
    V3 u = u0, w;
    ringFrame(u, a, w);
    if (count < 1)
        return;
    const auto& sizes = end == 0 ? m_start : m_end;
    // A closed lumen has no ring; the surface then has no inner wall.
    const bool lumen = sizes[2] > 0 && sizes[3] > 0;
    for (int k = 0; k < count; ++k) {
        const double theta = k * (2 * std::numbers::pi / count);
        // theta is the parameter of the ellipse, not the polar angle, so the points are not evenly
        // spaced unless both semi-axes are equal.
        const V3 v = u * (sizes[0] * std::cos(theta)) + w * (sizes[1] * std::sin(theta));
        outer.push_back(ringPoint(c, v, length(v), n));
        if (lumen) {
            const V3 vi = u * (sizes[2] * std::cos(theta)) + w * (sizes[3] * std::sin(theta));
            inner.push_back(ringPoint(c, vi, length(vi), n));
        }
    }
}

}  // namespace tessaro
