/*
 * Implements a fibre outline given by lists of radii and angles, optionally hollow and optionally
 * twisted between two perpendiculars. The lists and directions are the primary data;
 * refreshDerived turns them into radians, plane directions, a twist angle and a validity flag,
 * which contains relies on for each point. Code that changes the angles, the list lengths or a
 * direction therefore has to refresh before the next inside test. Splitting, extending and
 * comparing profiles work on the primary data.
 */
#include "structure/fibres/ArbitraryFiberProfile.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "structure/fibres/OrientedProfileKeys.h"
#include "structure/objects/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaro {

using namespace vecops;

namespace {

// Compares entry by entry with a tolerance of 0.1 percent of the value in a: 10 and 10.005 match,
// 10 and 10.02 do not. Two zeros match, because 0 / 0 gives NaN and the comparison is then false;
// a zero against any other finite value fails. Two empty lists match, so solid profiles agree on
// their inner radii.
bool relativelyClose(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::abs((a[i] - b[i]) / a[i]) > 0.001)
            return false;
    }
    return true;
}

}  // namespace

ArbitraryFiberProfile::ArbitraryFiberProfile()
{
    refreshDerived();
}

ArbitraryFiberProfile::ArbitraryFiberProfile(const std::vector<double>& radii, const std::vector<double>& innerRadii,
                                             const std::vector<double>& angles, Vec3<double>& perpendicular,
                                             bool& ok)
    : m_radii(radii), m_innerRadii(innerRadii), m_angles(angles),
      m_axis()
{
    // Normalizes the caller's vector in place. The axis is not a parameter and is supplied through
    // setAxis.
    perpendicular.normalize();
    m_perpendicular = {perpendicular, perpendicular};
    QString ignored;
    // Reports a mismatch of the list lengths to the caller. The object is still built, but with
    // such lists contains rejects every point.
    ok = validateArbitrary(ignored);
    refreshDerived();
}

ArbitraryFiberProfile::ArbitraryFiberProfile(const std::vector<double>& radii, const std::vector<double>& innerRadii,
                                             const std::vector<double>& angles, Vec3<double>& perpendicular1,
                                             Vec3<double>& perpendicular2, bool& ok)
    : m_general(1), m_radii(radii), m_innerRadii(innerRadii), m_angles(angles),
      m_axis()
{
    perpendicular1.normalize();
    perpendicular2.normalize();
    m_perpendicular = {perpendicular1, perpendicular2};
    QString ignored;
    ok = validateArbitrary(ignored);
    refreshDerived();
}

void ArbitraryFiberProfile::refreshDerived()
{
    m_planeDirection1 = perpendicularPart(m_axis, m_perpendicular[0]);
    m_planeDirection2 = perpendicularPart(m_axis, m_perpendicular[1]);
    // Measures the turn from the first plane direction to the second. A turn above pi is replaced
    // by the shorter one the other way, so 270 degrees becomes -90.
    m_twistAngle = angleAroundAxis(1.0, m_planeDirection2, m_planeDirection1, m_axis);
    if (m_twistAngle > std::numbers::pi)
        m_twistAngle -= 2 * std::numbers::pi;
    m_angleRadians.resize(m_angles.size());
    for (std::size_t i = 0; i < m_angles.size(); ++i)
        m_angleRadians[i] = m_angles[i] * std::numbers::pi / 180.0;
    QString ignored;
    // The message is dropped here; readFromMap validates once more to pass it on.
    m_valid = validateArbitrary(ignored);
}

bool ArbitraryFiberProfile::validateArbitrary(QString& errorText) const
{
    if (m_radii.empty()) {
        errorText += QStringLiteral(" At least one radius must be given");
        return false;
    }
    // The first corner lies at angle 0 and has no entry in the angle list, so 3 radii need 2
    // angles and a single radius needs none.
    if (m_radii.size() != m_angles.size() + 1) {
        errorText += QStringLiteral(" The number of angles must be the number of radii-1.\n");
        errorText += QStringLiteral(" The number of angles is ") + QString::number(m_angles.size()) +
                     QStringLiteral(" and the number of radii ") + QString::number(m_radii.size()) +
                     QStringLiteral(".");
        return false;
    }
    if (!m_innerRadii.empty() && m_innerRadii.size() != m_radii.size()) {
        errorText += QStringLiteral(" The number of radii and inner Radii do not match.");
        return false;
    }
    return true;
}

QString ArbitraryFiberProfile::typeName() const
{
    return QStringLiteral("Arbitrary");
}

// Inner radii are included because validation does not compare them with the outer ones. Empty
// lists give 0.
double ArbitraryFiberProfile::maxRadius() const
{
    double m = 0.0;
    for (double r : m_radii)
        m = std::max(m, r);
    for (double r : m_innerRadii)
        m = std::max(m, r);
    return m;
}

// A plain average of the outer radii, not weighted by the angle between them and without the inner
// ones: 4 and 8 give 6 wherever the corners lie.
double ArbitraryFiberProfile::meanRadius() const
{
    if (m_radii.empty())
        return 0.0;
    double sum = 0.0;
    for (double r : m_radii)
        sum += r;
    return sum / static_cast<double>(m_radii.size());
}

bool ArbitraryFiberProfile::readFromMap(SettingsMap& map, QString& errorText)
{
    // Clearing first matters for the inner radii: their key is optional, and old values would
    // otherwise keep the profile hollow.
    m_radii.clear();
    m_innerRadii.clear();
    m_angles.clear();
    if (!map.contains(QStringLiteral("Radius"))) {
        errorText += QStringLiteral(" Radius is missing");
        return false;
    }
    m_radii = map.getDoubleVector(QStringLiteral("Radius"));
    if (map.contains(QStringLiteral("InnerRadius")))
        m_innerRadii = map.getDoubleVector(QStringLiteral("InnerRadius"));
    // The key is required even for a single radius, where its list has to be empty.
    if (!map.contains(QStringLiteral("Angle"))) {
        errorText += QStringLiteral(" Angle is missing");
        return false;
    }
    m_angles = map.getDoubleVector(QStringLiteral("Angle"));
    logDebug("ArbitraryFiberProfile: read angle with size %u.\n", static_cast<unsigned>(m_angles.size()));
    if (!profilekeys::readPerpendiculars(map, m_general, m_perpendicular, errorText))
        return false;
    // Refreshes the cached values before the final check, whose purpose is to add the reason for a
    // failure to errorText.
    refreshDerived();
    return validateArbitrary(errorText);
}

bool ArbitraryFiberProfile::writeToMap(SettingsMap& map) const
{
    map.put(QStringLiteral("Radius"), m_radii);
    map.put(QStringLiteral("Angle"), m_angles);
    // Left out for a solid profile, which readFromMap takes as having no hole.
    if (!m_innerRadii.empty())
        map.put(QStringLiteral("InnerRadius"), m_innerRadii);
    profilekeys::writePerpendiculars(map, m_general, m_perpendicular);
    return true;
}

bool ArbitraryFiberProfile::contains(const Vec3<double>& p, double t, double s, double, const Vec3<double>&) const
{
    // The indexing below depends on matching list lengths, so a profile with bad counts contains
    // nothing.
    if (!m_valid)
        return false;
    const double g = dot(p, p);
    const double twoPi = 2 * std::numbers::pi;
    double h = angleAroundAxis(std::sqrt(g), p, m_planeDirection1, m_axis);
    if (m_general != 0)
        h -= t * m_twistAngle;
    // Brings the angle into the range from 0 up to but not including a full turn, after the twist
    // may have moved it out. The last sector ends at a full turn, so a larger angle would
    // extrapolate beyond the last radius.
    while (h < 0)
        h += twoPi;
    while (h >= twoPi)
        h -= twoPi;
    const std::size_t n = m_angleRadians.size();
    std::size_t m = 0;
    // Finds the first angle beyond h; its index is also that of the radius at which the sector
    // starts. An angle equal to h belongs to the sector that follows it.
    while (m < n && !(m_angleRadians[m] > h))
        ++m;
    const double start = m > 0 ? m_angleRadians[m - 1] : 0.0;
    const double end = m < n ? m_angleRadians[m] : twoPi;
    const double f = (h - start) / (end - start);
    // The last sector closes the outline by running back to radius 0. With radii 10, 20, 12 and
    // angles 90, 180, a point at 120 degrees has m = 1, f = 1/3 and rho = 17.33; at 270 degrees m
    // = 2, f = 0.5 and rho = 11. A single radius leads back to itself and gives a circle.
    const std::size_t next = m + 1 < m_radii.size() ? m + 1 : 0;
    const double rho = m_radii[m] + (m_radii[next] - m_radii[m]) * f;
    if (m_innerRadii.empty())
        return g <= rho * s * rho;
    if (g > rho * s * rho)
        return false;
    // The hole uses the same sector and fraction as the outline, which is why both lists need
    // equal lengths. Points exactly on either boundary count as inside.
    const double rhoInner = m_innerRadii[m] + (m_innerRadii[next] - m_innerRadii[m]) * f;
    return g >= rhoInner * s * rhoInner;
}

void ArbitraryFiberProfile::rotate(const Vec3<double>& e1, const Vec3<double>& e2, const Vec3<double>& e3)
{
    for (auto& p : m_perpendicular)
        p = normalized(rotateBy(p, e1, e2, e3));
}

// No refresh is needed: the cached values depend on the angles, directions and list lengths, not
// on the size of the radii.
void ArbitraryFiberProfile::scale(double f)
{
    for (double& r : m_radii)
        r *= f;
    for (double& r : m_innerRadii)
        r *= f;
}

// Outline and hole move by the same distance, so the difference between them stays: 10 and 6 grown
// by 2 become 12 and 8.
void ArbitraryFiberProfile::grow(double d)
{
    for (double& r : m_radii)
        r += d;
    for (double& r : m_innerRadii)
        r += d;
    refreshDerived();
}

std::unique_ptr<FiberProfile> ArbitraryFiberProfile::clone() const
{
    bool ok = false;
    // The constructors take non-const references and normalize them in place, so this const method
    // passes local copies.
    Vec3<double> p1 = m_perpendicular[0];
    Vec3<double> p2 = m_perpendicular[1];
    if (m_general != 0)
        return std::make_unique<ArbitraryFiberProfile>(m_radii, m_innerRadii, m_angles, p1, p2, ok);
    return std::make_unique<ArbitraryFiberProfile>(m_radii, m_innerRadii, m_angles, p1, ok);
}

bool ArbitraryFiberProfile::hasOrientation() const
{
    return true;
}

Vec3<double> ArbitraryFiberProfile::perpendicular1() const
{
    return m_perpendicular[0];
}

Vec3<double> ArbitraryFiberProfile::perpendicular2() const
{
    return m_perpendicular[1];
}

void ArbitraryFiberProfile::setPerpendicular1(const Vec3<double>& v)
{
    m_perpendicular[0] = normalized(v);
    refreshDerived();
}

void ArbitraryFiberProfile::setPerpendicular2(const Vec3<double>& v)
{
    m_perpendicular[1] = normalized(v);
    refreshDerived();
}

void ArbitraryFiberProfile::setAxis(const Vec3<double>& v)
{
    m_axis = normalized(v);
    refreshDerived();
}

int ArbitraryFiberProfile::isTapered() const
{
    return m_general;
}

// Changes only the flag. The twist angle is calculated whatever the flag says, and contains
// ignores it while the flag is 0, so no refresh is needed.
void ArbitraryFiberProfile::setTapered(int general)
{
    m_general = general;
}

// Compares the lists only; the perpendiculars and the general flag play no part.
bool ArbitraryFiberProfile::isContinuousWith(const FiberProfile& next) const
{
    const auto* other = dynamic_cast<const ArbitraryFiberProfile*>(&next);
    return other != nullptr && relativelyClose(m_radii, other->m_radii) &&
           relativelyClose(m_innerRadii, other->m_innerRadii) && relativelyClose(m_angles, other->m_angles);
}

std::unique_ptr<FiberProfile> ArbitraryFiberProfile::blendWithNext(const FiberProfile&)
{
    return nullptr;
}

bool ArbitraryFiberProfile::extendTo(const FiberProfile& next)
{
    const auto* other = dynamic_cast<const ArbitraryFiberProfile*>(&next);
    // All checks come before the first assignment, so a refusal leaves this profile unchanged.
    if (other == nullptr || other->m_radii.size() != m_radii.size() ||
        other->m_innerRadii.size() != m_innerRadii.size() || other->m_angles.size() != m_angles.size())
        return false;
    // An untapered profile demands exactly equal lists, without the tolerance of isContinuousWith.
    // A general one needs only equal lengths and takes over the lists of the next profile.
    if (m_general == 0 &&
        (other->m_radii != m_radii || other->m_innerRadii != m_innerRadii || other->m_angles != m_angles))
        return false;
    m_radii = other->m_radii;
    m_innerRadii = other->m_innerRadii;
    m_angles = other->m_angles;
    refreshDerived();
    return true;
}

std::unique_ptr<FiberProfile> ArbitraryFiberProfile::split(double x)
{
    // Without a twist both parts look the same, so a copy is enough and this profile stays as it
    // is.
    if (m_general == 0)
        return clone();
    // Mixes the two perpendiculars at the fraction x and brings the result back to unit length:
    // from (0, 0, 1) to (0, 1, 0), x = 0.5 gives (0, 0.707, 0.707).
    V3 d = normalized(m_perpendicular[0] + (m_perpendicular[1] - m_perpendicular[0]) * x);
    V3 end = m_perpendicular[1];
    bool ok = false;
    auto result = std::make_unique<ArbitraryFiberProfile>(m_radii, m_innerRadii, m_angles, d, end, ok);
    // This profile keeps the part before x and the returned one takes the rest. Both use d at the
    // cut, so the outline meets without a jump, and the old end direction has to be saved before
    // this line overwrites it. The refresh then shortens the twist.
    m_perpendicular[1] = d;
    refreshDerived();
    return result;
}

}  // namespace tessaro
