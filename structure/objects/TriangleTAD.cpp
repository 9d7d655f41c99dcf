/*
 * Models a flat triangular slab: three corners relative to a reference point, and a thickness
 * split equally between both sides of their plane. updateGeometry derives the radius, the half
 * thickness and the planes that contains tests against, so whatever changes corners, thickness or
 * normal must call it afterwards. Moving the slab changes only the reference point and needs no
 * update.
 */
#include "structure/objects/TriangleTAD.h"

#include "core/settings/SettingsMap.h"
#include "structure/objects/VectorOps.h"

#include <algorithm>

namespace tessaro {

using namespace vecops;

TriangleTAD::TriangleTAD()
{
    updateGeometry();
}

TriangleTAD::TriangleTAD(const Vec3<double>& position, const Vec3<double>& corner1, const Vec3<double>& corner2,
                         const Vec3<double>& corner3, double thickness, const Vec3<double>& normal)
    : m_position(position), m_corners{corner1, corner2, corner3}, m_thickness(thickness),
      m_normal(normalized(normal))
{
    updateGeometry();
}

void TriangleTAD::updateGeometry()
{
    // The largest corner distance plus half the thickness is an upper bound for the slab's extent:
    // a corner at distance 3 with thickness 2 gives 4, while the slab reaches about 3.16 there.
    m_radius = 0.0;
    for (const V3& c : m_corners)
        m_radius = std::max(m_radius, length(c));
    m_radius += m_thickness * 0.5;
    m_halfThickness = m_thickness * 0.5;
    const V3& c0 = m_corners[0];
    const V3& c1 = m_corners[1];
    const V3& c2 = m_corners[2];
    m_planeNormal = normalized(cross(c0 - c1, c2 - c1));
    // Each of these is at right angles to its edge and to m_normal. The matching offset below is
    // the signed distance of that side plane from the reference point.
    m_edgeNormals = {normalized(cross(c0 - c1, m_normal)), normalized(cross(c1 - c2, m_normal)),
                     normalized(cross(c2 - c0, m_normal))};
    m_edgeOffsets = {dot(c0, m_edgeNormals[0]), dot(c1, m_edgeNormals[1]), dot(c2, m_edgeNormals[2])};
}

QString TriangleTAD::typeName() const
{
    return QStringLiteral("Triangle");
}

Vec3<double> TriangleTAD::position() const
{
    return m_position;
}

bool TriangleTAD::contains(const Vec3<double>& p) const
{
    const V3 q = p - m_position;
    const V3& N = m_planeNormal;
    if (dot(q - N * m_halfThickness, N) > 0 || dot(q + N * m_halfThickness, N) < 0)
        return false;
    // The side of the reference point is the inside of each side plane.
    for (int k = 0; k < 3; ++k) {
        // The offset carries the sign, so the edge normal may point either way. With offset 2, a
        // point at 3 gives (3 - 2) * 2 = 2 and is outside; with the normal reversed, (-3 + 2) * -2
        // is also 2. Points on a side plane count as inside. The reference point has to lie
        // strictly within the outline.
        if (dot(q - m_corners[k], m_edgeNormals[k]) * m_edgeOffsets[k] > 0)
            return false;
    }
    return true;
}

bool TriangleTAD::readFromMap(SettingsMap& map, QString& errorText)
{
    // All keys are checked before a member is assigned, so a missing key leaves the triangle as it
    // was.
    for (const char* key : {"Position", "Point1", "Point2", "Point3", "Thickness", "Normal"}) {
        if (!map.contains(QLatin1String(key))) {
            errorText += QLatin1Char(' ') + QLatin1String(key) + QStringLiteral(" is missing,");
            return false;
        }
    }
    m_position = map.getVec3(QStringLiteral("Position"));
    m_corners = {map.getVec3(QStringLiteral("Point1")), map.getVec3(QStringLiteral("Point2")),
                 map.getVec3(QStringLiteral("Point3"))};
    m_thickness = map.getDouble(QStringLiteral("Thickness"));
    m_normal = map.getVec3(QStringLiteral("Normal"));
    // Without a side direction every side plane bounds nothing, and the
    // slab would fill all of the object's sphere.
    if (isZero(m_normal)) {
        errorText += QStringLiteral(" Normal must not be the zero vector");
        return false;
    }
    updateGeometry();
    return true;
}

bool TriangleTAD::writeToMap(SettingsMap& map) const
{
    map.put(QStringLiteral("Type"), typeName());
    map.put(QStringLiteral("Position"), m_position);
    map.put(QStringLiteral("Point1"), m_corners[0]);
    map.put(QStringLiteral("Point2"), m_corners[1]);
    map.put(QStringLiteral("Point3"), m_corners[2]);
    map.put(QStringLiteral("Thickness"), m_thickness);
    map.put(QStringLiteral("Normal"), m_normal);
    return true;
}

std::unique_ptr<BaseTAD> TriangleTAD::clone() const
{
    return std::make_unique<TriangleTAD>(m_position, m_corners[0], m_corners[1], m_corners[2], m_thickness,
                                         m_normal);
}

double TriangleTAD::radius() const
{
    return m_radius;
}

bool TriangleTAD::isResizable() const
{
    return true;
}

void TriangleTAD::translate(const Vec3<double>& v)
{
    m_position += v;
}

void TriangleTAD::scale(double factor)
{
    for (V3& c : m_corners)
        c = normalized(c) * (length(c) * factor);
    m_thickness *= factor;
    updateGeometry();
}

void TriangleTAD::rotate(const Vec3<double>& a1, const Vec3<double>& a2, const Vec3<double>& a3, bool inPlace,
                         const Vec3<double>& centre)
{
    // Each corner gets its old length back, so rounding in the axes cannot make the triangle
    // shrink or grow over many rotations.
    for (V3& c : m_corners)
        c = normalized(rotateBy(c, a1, a2, a3)) * length(c);
    m_normal = normalized(rotateBy(m_normal, a1, a2, a3));
    if (!inPlace)
        m_position = centre + rotateBy(m_position - centre, a1, a2, a3);
    updateGeometry();
}

void TriangleTAD::setCenter(const Vec3<double>& p)
{
    m_position = p;
}

}  // namespace tessaro
