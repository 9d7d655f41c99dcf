/*
 * Implements a solid ball given by centre and radius, with one random orientation that is the same
 * all over its inside. Each change of the radius goes through setRadius, which keeps the squared
 * radius used by contains in step. Reading from a settings map replaces centre and radius but
 * leaves the orientation as drawn at construction.
 */
#include "structure/objects/SphereTAD.h"

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/settings/SettingsMap.h"
#include "structure/objects/ObjectKeys.h"
#include "structure/objects/TadGeometry.h"
#include "structure/objects/VectorOps.h"

#include <numbers>

namespace tessaro {

using namespace vecops;

std::array<double, 3> drawOrientationAngles()
{
    // theta from the arc cosine of a uniform cosine: uniform on the sphere.
    std::array<double, 3> angles{};
    angles[0] = randomUniform(0.0, 2.0 * std::numbers::pi);
    // A uniform cosine gives equal areas equal chances: a quarter of the draws has a cosine above
    // 0.5, and the cap with theta below 60 degrees is a quarter of the sphere.
    angles[1] = safeAcos(randomUniform(-1.0, 1.0));
    angles[2] = randomUniform(0.0, 2.0 * std::numbers::pi);
    return angles;
}

SphereTAD::SphereTAD() : m_orientationAngles(drawOrientationAngles()) {}

SphereTAD::SphereTAD(const Vec3<double>& centre, double radius)
    : m_centre(centre), m_orientationAngles(drawOrientationAngles())
{
    setRadius(radius);
}

void SphereTAD::setRadius(double r)
{
    m_radius = r;
    m_radiusSquared = r * r;
}

QString SphereTAD::typeName() const
{
    return QStringLiteral("Sphere");
}

Vec3<double> SphereTAD::position() const
{
    return m_centre;
}

bool SphereTAD::contains(const Vec3<double>& p) const
{
    return lengthSquared(p - m_centre) <= m_radiusSquared;
}

bool SphereTAD::readFromMap(SettingsMap& map, QString& errorText)
{
    using namespace objectkeys;
    if (!readPoint(map, QStringLiteral("Position"), m_centre, errorText))
        return false;
    double r = 0.0;
    if (!readRadius(map, QStringLiteral("Radius"), QStringLiteral("Diameter"), r, errorText))
        return false;
    // contains compares squares, so a radius of -2 would act like 2. As r is a local, a refused
    // value leaves the old radius in place.
    if (!requireNotNegative(r, QStringLiteral("Radius/Diameter"), errorText))
        return false;
    setRadius(r);
    return true;
}

bool SphereTAD::writeToMap(SettingsMap& map) const
{
    map.put(QStringLiteral("Type"), typeName());
    map.put(QStringLiteral("Position"), m_centre);
    objectkeys::putRadius(map, QStringLiteral("Radius"), QStringLiteral("Diameter"), m_radius);
    return true;
}

std::unique_ptr<BaseTAD> SphereTAD::clone() const
{
    // The constructor draws afresh, so the copy has its own orientation and cloning advances the
    // random generator by three draws.
    return std::make_unique<SphereTAD>(m_centre, m_radius);
}

double SphereTAD::radius() const
{
    return m_radius;
}

bool SphereTAD::isResizable() const
{
    return true;
}

void SphereTAD::translate(const Vec3<double>& v)
{
    m_centre += v;
}

void SphereTAD::scale(double factor)
{
    setRadius(m_radius * factor);
}

void SphereTAD::rotate(const Vec3<double>& a1, const Vec3<double>& a2, const Vec3<double>& a3, bool inPlace,
                       const Vec3<double>& centre)
{
    // A sphere has no direction to turn; only its centre can move.
    if (inPlace)
        return;
    // The parameter is the pivot, not the sphere's own centre. With the pivot at (1,0,0), a sphere
    // at (3,0,0) and a quarter turn from x to y, the result is (1,2,0).
    m_centre = centre + rotateBy(m_centre - centre, a1, a2, a3);
}

bool SphereTAD::hasVolume() const
{
    return true;
}

bool SphereTAD::orientationAt(const Vec3<double>& p, double& phi, double& theta, double& psi) const
{
    if (!contains(p))
        return BaseTAD::orientationAt(p, phi, theta, psi);
    phi = m_orientationAngles[0];
    theta = m_orientationAngles[1];
    psi = m_orientationAngles[2];
    return true;
}

bool SphereTAD::canGrow() const
{
    return true;
}

void SphereTAD::grow(double d)
{
    setRadius(m_radius + d);
}

void SphereTAD::setCenter(const Vec3<double>& p)
{
    m_centre = p;
}

}  // namespace tessaro
