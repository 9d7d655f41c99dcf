/*
 * Models a flat prism over a star-shaped polygon and tells whether a point lies inside it. Input
 * from the constructor, the parameter map or a move or resize goes through setGeometry, which
 * checks and stores the description and then calls updateRadius and buildPolygon for the values
 * derived from it. contains works from the derived corners and normals, so whatever changes the
 * position, axes or rays must rebuild them before the next query.
 */
#include "structure/objects/PlanarPolyhedronTAD.h"

#include "core/settings/SettingsMap.h"
#include "structure/objects/TadGeometry.h"
#include "structure/objects/VectorOps.h"

#include <cmath>
#include <numbers>

namespace tessaro {

using namespace vecops;

PlanarPolyhedronTAD::PlanarPolyhedronTAD(const Vec3<double>& position, const Vec3<double>& axis1,
                                         const Vec3<double>& axis2, double thickness,
                                         const std::vector<double>& rayLengths, const std::vector<double>& rayAngles)
{
    // The messages are dropped here; rejected arguments leave the new object without corners, and
    // contains then answers false for every point.
    QString ignored;
    setGeometry(position, axis1, axis2, thickness, rayLengths, rayAngles, ignored);
}

// Stores the fields as it goes and stops at the first failed check with one message appended to
// errorText; the radius and the polygon are recomputed only after the last check. reapply passes
// the members themselves, so each argument has to be read before its own field is overwritten.
bool PlanarPolyhedronTAD::setGeometry(const Vec3<double>& position, const Vec3<double>& a1, const Vec3<double>& a2,
                                      double t, const std::vector<double>& lengths, const std::vector<double>& angles,
                                      QString& errorText)
{
    m_position = position;
    if (isZero(a1)) {
        errorText += QStringLiteral(" Axis1 is (0.0,0.0,0.0).");
        return false;
    }
    m_axis1 = normalized(a1);
    // Removes the part of a2 that runs along the first axis, so Axis2 need not be given
    // perpendicular. With a1 (0,0,2) and a2 (1,0,3), m_axis1 is (0,0,1) and a2p is (1,0,0). An a2
    // of zero also ends in the parallel message.
    const V3 a2p = a2 - m_axis1 * dot(a2, m_axis1);
    if (lengthSquared(a2p) == 0) {
        errorText += QStringLiteral(" Axis1 is parallel to Axis2.");
        return false;
    }
    m_axis2 = normalized(a2p);
    // The negated comparison refuses NaN as well as zero and negative values; the angle and length
    // checks below work the same way.
    if (!(t > 0)) {
        errorText += QStringLiteral(" Thickness is <=0.");
        return false;
    }
    m_thickness = t;
    if (&lengths != &m_rayLengths)
        m_rayLengths = lengths;
    if (&angles != &m_rayAngles)
        m_rayAngles = angles;
    if (m_rayLengths.empty()) {
        errorText += QStringLiteral(" No RayLength given.");
        return false;
    }
    if (m_rayAngles.empty()) {
        errorText += QStringLiteral(" No RayAngle given.");
        return false;
    }
    for (std::size_t i = 0; i < m_rayAngles.size(); ++i) {
        if (!(m_rayAngles[i] > 0)) {
            errorText += QStringLiteral(" RayAngle") + QString::number(i + 1) + QStringLiteral(" is <=0.");
            return false;
        }
    }
    for (std::size_t i = 0; i < m_rayLengths.size(); ++i) {
        if (!(m_rayLengths[i] > 0)) {
            errorText += QStringLiteral(" RayLength") + QString::number(i + 1) + QStringLiteral(" is <=0.");
            return false;
        }
    }
    // The corners need one angle between each pair of neighbouring rays.
    if (m_rayAngles.size() + 1 < m_rayLengths.size()) {
        // With 4 rays and 2 angles this names RayAngle3. Surplus angles pass the check, and
        // buildPolygon does not read them.
        errorText += QStringLiteral(" RayAngle") + QString::number(m_rayAngles.size() + 1) +
                     QStringLiteral(" is missing.");
        return false;
    }
    updateRadius();
    buildPolygon();
    return true;
}

void PlanarPolyhedronTAD::updateRadius()
{
    double largest = m_rayLengths.empty() ? 0.0 : m_rayLengths[0];
    for (double l : m_rayLengths)
        largest = std::max(largest, l);
    // Distance from the centre to the farthest prism corner, half the thickness up and the longest
    // ray out: thickness 6 and ray 4 give sqrt(9 + 16) = 5.
    m_radius = std::sqrt(m_thickness * m_thickness * 0.25 + largest * largest);
}

void PlanarPolyhedronTAD::buildPolygon()
{
    // The ray angles turn from m_axis2 towards m_axis3, which is counter-clockwise about m_axis1.
    // The corners lie in the mid-plane of the prism.
    m_axis3 = cross(m_axis1, m_axis2);
    const std::size_t n = m_rayLengths.size();
    m_corners.assign(n, V3());
    m_edgeNormals.assign(n, V3());
    m_spokeNormals.assign(n, V3());
    double theta = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        m_corners[i] = m_position + (m_axis2 * std::cos(theta) + m_axis3 * std::sin(theta)) * m_rayLengths[i];
        // The last ray takes no angle, as the closing edge spans what is left of the turn: three
        // angles of 90 degrees put four rays at 0, 90, 180 and 270.
        if (i + 1 < n && i < m_rayAngles.size())
            theta += m_rayAngles[i] * std::numbers::pi / 180.0;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const V3& next = m_corners[(i + 1) % n];
        // With corners in counter-clockwise order, edge normals point out of the polygon and spoke
        // normals point against the direction of turn. contains depends on both signs.
        m_edgeNormals[i] = normalized(cross(next - m_corners[i], m_axis1));
        m_spokeNormals[i] = normalized(cross(m_corners[i] - m_position, m_axis1));
    }
}

void PlanarPolyhedronTAD::setThickness(double t)
{
    // The corners do not depend on the thickness and contains reads it directly, so only the
    // radius has to follow.
    m_thickness = t;
    updateRadius();
}

QString PlanarPolyhedronTAD::typeName() const
{
    return QStringLiteral("PlanarPolyhedron");
}

Vec3<double> PlanarPolyhedronTAD::position() const
{
    return m_position;
}

bool PlanarPolyhedronTAD::contains(const Vec3<double>& p) const
{
    const double h = 0.5 * m_thickness;
    // First the slab between the two end faces, with points on a face counted as inside.
    if (dot(p - (m_position + m_axis1 * h), m_axis1) > 0 || dot(p - (m_position - m_axis1 * h), m_axis1) < 0)
        return false;
    const std::size_t n = m_corners.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        // Then one triangle per pair of neighbouring rays: p must be at or past ray i, at or
        // before ray j, and not beyond the edge joining their tips. Testing sector by sector is
        // what allows a non-convex outline.
        if (dot(p - m_corners[i], m_spokeNormals[i]) <= 0 && dot(p - m_corners[j], m_spokeNormals[j]) >= 0 &&
            dot(p - m_corners[i], m_edgeNormals[i]) <= 0)
            return true;
    }
    return false;
}

bool PlanarPolyhedronTAD::readFromMap(SettingsMap& map, QString& errorText)
{
    m_rayLengths.clear();
    m_rayAngles.clear();
    for (const char* key : {"Position", "Thickness", "Axis1", "Axis2", "Rays"}) {
        if (!map.contains(QLatin1String(key))) {
            errorText += QLatin1Char(' ') + QLatin1String(key) + QStringLiteral(" is missing");
            return false;
        }
    }
    const V3 position = map.getVec3(QStringLiteral("Position"));
    const double thickness = map.getDouble(QStringLiteral("Thickness"));
    const V3 a1 = map.getVec3(QStringLiteral("Axis1"));
    const V3 a2 = map.getVec3(QStringLiteral("Axis2"));
    const int n = map.getInt(QStringLiteral("Rays"));
    std::vector<double> lengths, angles;
    // Bounded by the keys present: a missing length or angle ends its list
    // as a 0, which the range checks then name.
    for (int i = 1; i <= n; ++i) {
        const QString key = QStringLiteral("RayLength") + QString::number(i);
        lengths.push_back(map.contains(key) ? map.getDouble(key) : 0.0);
        if (!map.contains(key))
            break;
    }
    // There is one angle fewer than rays, so Rays = 1 ends in the "No RayAngle given" message. As
    // setGeometry checks angles before lengths, a missing angle is reported first.
    for (int i = 1; i < n; ++i) {
        const QString key = QStringLiteral("RayAngle") + QString::number(i);
        angles.push_back(map.contains(key) ? map.getDouble(key) : 0.0);
        if (!map.contains(key))
            break;
    }
    return setGeometry(position, a1, a2, thickness, lengths, angles, errorText);
}

bool PlanarPolyhedronTAD::writeToMap(SettingsMap& map) const
{
    map.put(QStringLiteral("Type"), typeName());
    map.put(QStringLiteral("Position"), m_position);
    map.put(QStringLiteral("Thickness"), m_thickness);
    map.put(QStringLiteral("Axis1"), m_axis1);
    map.put(QStringLiteral("Axis2"), m_axis2);
    map.put(QStringLiteral("Rays"), static_cast<int>(m_rayLengths.size()));
    for (std::size_t i = 0; i < m_rayLengths.size(); ++i)
        map.put(QStringLiteral("RayLength") + QString::number(i + 1), m_rayLengths[i]);
    // Writes at most one angle fewer than there are rays, matching what readFromMap asks for;
    // surplus angles are dropped.
    for (std::size_t i = 0; i + 1 < m_rayLengths.size() && i < m_rayAngles.size(); ++i)
        map.put(QStringLiteral("RayAngle") + QString::number(i + 1), m_rayAngles[i]);
    return true;
}

std::unique_ptr<BaseTAD> PlanarPolyhedronTAD::clone() const
{
    // The constructor derives radius, corners and normals again from the description, so they need
    // no copying here.
    return std::make_unique<PlanarPolyhedronTAD>(m_position, m_axis1, m_axis2, m_thickness, m_rayLengths,
                                                 m_rayAngles);
}

double PlanarPolyhedronTAD::radius() const
{
    return m_radius;
}

bool PlanarPolyhedronTAD::isResizable() const
{
    return true;
}

void PlanarPolyhedronTAD::reapply()
{
    QString ignored;
    // Corners are absolute positions and the normals follow the axes, so every move or turn has to
    // come through here.
    setGeometry(m_position, m_axis1, m_axis2, m_thickness, m_rayLengths, m_rayAngles, ignored);
}

void PlanarPolyhedronTAD::translate(const Vec3<double>& v)
{
    m_position += v;
    reapply();
}

void PlanarPolyhedronTAD::scale(double factor)
{
    // After a successful reapply the radius comes from the scaled thickness and rays, not from
    // this product.
    m_radius *= factor;
    m_thickness *= factor;
    for (double& l : m_rayLengths)
        l *= factor;
    reapply();
    buildPolygon();
}

void PlanarPolyhedronTAD::rotate(const Vec3<double>& a1, const Vec3<double>& a2, const Vec3<double>& a3,
                                 bool inPlace, const Vec3<double>& centre)
{
    // reapply makes the turned axes unit length and perpendicular again, so rounding errors do not
    // build up over many rotations.
    m_axis1 = rotateBy(m_axis1, a1, a2, a3);
    m_axis2 = rotateBy(m_axis2, a1, a2, a3);
    if (!inPlace)
        m_position = centre + rotateBy(m_position - centre, a1, a2, a3);
    reapply();
}

bool PlanarPolyhedronTAD::hasVolume() const
{
    return true;
}

bool PlanarPolyhedronTAD::orientationAt(const Vec3<double>& p, double& phi, double& theta, double& psi) const
{
    // The angles stay zero for a point outside; inside, every point has the same orientation, that
    // of the three axes.
    phi = theta = psi = 0.0;
    if (!contains(p))
        return false;
    V3 u = m_axis1, v = m_axis2, w = m_axis3;
    axesToEulerAngles(u, v, w, phi, theta, psi);
    return true;
}

bool PlanarPolyhedronTAD::canGrow() const
{
    return true;
}

void PlanarPolyhedronTAD::grow(double d)
{
    m_radius += d;
    // The thickness grows by d in total, so each end face moves out by d/2 while each ray tip
    // moves by d.
    m_thickness += d;
    for (double& l : m_rayLengths)
        l += d;
    reapply();
    buildPolygon();
}

void PlanarPolyhedronTAD::setCenter(const Vec3<double>& p)
{
    m_position = p;
    reapply();
}

}  // namespace tessaro
