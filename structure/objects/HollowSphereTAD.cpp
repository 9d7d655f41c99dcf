/*
 * Represents a spherical shell by a centre, two radii and their squares, plus orientation angles
 * drawn at construction. The radii change only through setRadii, which the constructor, the
 * reader, scale and grow all use, so the squares that contains() compares stay in step. Moving the
 * shell touches the centre alone.
 */
#include "structure/objects/HollowSphereTAD.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "structure/objects/ObjectKeys.h"
#include "structure/objects/SphereTAD.h"
#include "structure/objects/VectorOps.h"

#include <algorithm>

namespace tessaro {

using namespace vecops;

// The angles are drawn once per object, so orientationAt gives the same answer at each point of
// the shell.
HollowSphereTAD::HollowSphereTAD() : m_orientationAngles(drawOrientationAngles()) {}

HollowSphereTAD::HollowSphereTAD(const Vec3<double>& centre, double outerRadius, double innerRadius)
    : m_centre(centre), m_orientationAngles(drawOrientationAngles())
{
    setRadii(outerRadius, innerRadius);
}

// The one place that may write the radii; setting one directly would leave contains() testing
// against the old square.
void HollowSphereTAD::setRadii(double outer, double inner)
{
    m_outerRadius = outer;
    m_innerRadius = inner;
    m_outerSquared = outer * outer;
    m_innerSquared = inner * inner;
}

QString HollowSphereTAD::typeName() const
{
    return QStringLiteral("HollowSphere");
}

Vec3<double> HollowSphereTAD::position() const
{
    return m_centre;
}

bool HollowSphereTAD::contains(const Vec3<double>& p) const
{
    // Comparing squares saves the root. With radii 5 and 3 the limits are 25 and 9: a point at
    // distance 4 gives 16 and is in the shell, one at distance 2 gives 4 and lies in the cavity.
    const double d2 = lengthSquared(p - m_centre);
    return m_innerSquared <= d2 && d2 <= m_outerSquared;
}

bool HollowSphereTAD::readFromMap(SettingsMap& map, QString& errorText)
{
    using namespace objectkeys;
    if (!readPoint(map, QStringLiteral("Position"), m_centre, errorText))
        return false;
    double outer = 0.0;
    if (!readRadius(map, QStringLiteral("Radius"), QStringLiteral("Diameter"), outer, errorText))
        return false;
    if (!requireNotNegative(outer, QStringLiteral("Radius/Diameter"), errorText))
        return false;
    double inner = 0.0;
    if (!readRadius(map, QStringLiteral("InnerRadius"), QStringLiteral("InnerDiameter"), inner, errorText))
        return false;
    // A cavity as large as the sphere leaves an empty shell, which is read
    // as it stands.
    if (!requireNotNegative(inner, QStringLiteral("InnerRadius/InnerDiameter"), errorText))
        return false;
    // Both radii are stored together after both have passed their checks, so a bad inner value
    // leaves the old pair in place.
    setRadii(outer, inner);
    return true;
}

bool HollowSphereTAD::writeToMap(SettingsMap& map) const
{
    map.put(QStringLiteral("Type"), typeName());
    map.put(QStringLiteral("Position"), m_centre);
    // Both sizes go through putRadius and so follow the same radius or diameter setting.
    objectkeys::putRadius(map, QStringLiteral("Radius"), QStringLiteral("Diameter"), m_outerRadius);
    objectkeys::putRadius(map, QStringLiteral("InnerRadius"), QStringLiteral("InnerDiameter"), m_innerRadius);
    return true;
}

std::unique_ptr<BaseTAD> HollowSphereTAD::clone() const
{
    return std::make_unique<HollowSphereTAD>(m_centre, m_outerRadius, m_innerRadius);
}

double HollowSphereTAD::radius() const
{
    return m_outerRadius;
}

bool HollowSphereTAD::isResizable() const
{
    return true;
}

void HollowSphereTAD::translate(const Vec3<double>& v)
{
    m_centre += v;
}

void HollowSphereTAD::scale(double factor)
{
    setRadii(m_outerRadius * factor, m_innerRadius * factor);
}

void HollowSphereTAD::rotate(const Vec3<double>& a1, const Vec3<double>& a2, const Vec3<double>& a3, bool inPlace,
                             const Vec3<double>& centre)
{
    // Turning a sphere about its own centre moves no point out of it, so there is nothing to do;
    // otherwise only the centre travels, and the drawn angles stay.
    if (inPlace)
        return;
    m_centre = centre + rotateBy(m_centre - centre, a1, a2, a3);
    logDebug("Center neu = (%lf, %lf, %lf)\n", m_centre.x, m_centre.y, m_centre.z);
}

bool HollowSphereTAD::hasVolume() const
{
    return true;
}

bool HollowSphereTAD::orientationAt(const Vec3<double>& p, double& phi, double& theta, double& psi) const
{
    if (!contains(p))
        return BaseTAD::orientationAt(p, phi, theta, psi);
    phi = m_orientationAngles[0];
    theta = m_orientationAngles[1];
    psi = m_orientationAngles[2];
    return true;
}

bool HollowSphereTAD::isHollow() const
{
    return true;
}

std::unique_ptr<BaseTAD> HollowSphereTAD::makeFilledObject() const
{
    return std::make_unique<SphereTAD>(m_centre, m_outerRadius);
}

bool HollowSphereTAD::canGrow() const
{
    return true;
}

// Radii 5 and 2 grown by 1 become 6 and 1; grown by 3 they become 8 and 0, which fills the centre
// as well.
void HollowSphereTAD::grow(double d)
{
    // Unbounded, the inner radius would turn negative and its square would
    // open the cavity again.
    setRadii(m_outerRadius + d, std::max(0.0, m_innerRadius - d));
}

void HollowSphereTAD::setCenter(const Vec3<double>& p)
{
    m_centre = p;
}

}  // namespace tessaro
