/*
 * Tests points against an ellipsoid with its own axes, and reads, writes, moves and resizes it.
 * Its state is a centre, a frame and three semi-axes, where index i in one array belongs to index
 * i in the other. The point test and the angles rely on the frame being orthonormal, so the
 * constructor, the reader and the rotation each pass the axes through makeAxes, directly or by the
 * shared frame helpers.
 */
#include "structure/objects/EllipsoidTAD.h"

#include "core/settings/SettingsMap.h"
#include "structure/objects/FrameTransforms.h"
#include "structure/objects/ObjectKeys.h"
#include "structure/objects/TadGeometry.h"
#include "structure/objects/VectorOps.h"

#include <algorithm>

namespace tessaro {

using namespace vecops;

namespace {

const QString radiusKeys[3] = {QStringLiteral("Radius1"), QStringLiteral("Radius2"), QStringLiteral("Radius3")};
const QString diameterKeys[3] = {QStringLiteral("Diameter1"), QStringLiteral("Diameter2"),
                                 QStringLiteral("Diameter3")};

}  // namespace

EllipsoidTAD::EllipsoidTAD() = default;

EllipsoidTAD::EllipsoidTAD(const Vec3<double>& centre, const Vec3<double>& axis1, const Vec3<double>& axis2,
                           double r1, double r2, double r3)
    : m_semiAxes{r1, r2, r3}, m_centre(centre), m_axes{axis1, axis2, Vec3<double>()}
{
    // The third axis comes in as a placeholder and is derived here, which is why clone() hands
    // over just two axes.
    makeAxes(m_axes[0], m_axes[1], m_axes[2]);
}

QString EllipsoidTAD::typeName() const
{
    return QStringLiteral("Ellipsoid");
}

Vec3<double> EllipsoidTAD::position() const
{
    return m_centre;
}

bool EllipsoidTAD::contains(const Vec3<double>& p) const
{
    // The dot products give the coordinates of p along the axes, each measured in semi-axes. With
    // semi-axes 2, 1, 1 an offset of 1 along the first axis and 0.5 along the second gives 0.25 +
    // 0.25 = 0.5, inside; an offset of 2 along the first gives exactly 1, still inside.
    const V3 d = p - m_centre;
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double t = dot(d, m_axes[i]) / m_semiAxes[i];
        sum += t * t;
    }
    return sum <= 1.0;
}

bool EllipsoidTAD::readFromMap(SettingsMap& map, QString& errorText)
{
    using namespace objectkeys;
    if (!readPoint(map, QStringLiteral("Position"), m_centre, errorText))
        return false;
    // Collected locally, so m_semiAxes changes only once all three values have passed.
    std::array<double, 3> radii{};
    for (int i = 0; i < 3; ++i) {
        if (!readRadius(map, radiusKeys[i], diameterKeys[i], radii[i], errorText))
            return false;
        if (!requireNotNegative(radii[i], radiusKeys[i] + QLatin1Char('/') + diameterKeys[i], errorText))
            return false;
    }
    m_semiAxes = radii;
    return readFrameAxes(map, m_axes, errorText);
}

bool EllipsoidTAD::writeToMap(SettingsMap& map) const
{
    map.put(QStringLiteral("Type"), typeName());
    map.put(QStringLiteral("Position"), m_centre);
    // Axis3 is left out because readFrameAxes derives it from these two.
    map.put(QStringLiteral("Axis1"), m_axes[0]);
    map.put(QStringLiteral("Axis2"), m_axes[1]);
    for (int i = 0; i < 3; ++i)
        objectkeys::putRadius(map, radiusKeys[i], diameterKeys[i], m_semiAxes[i]);
    return true;
}

std::unique_ptr<BaseTAD> EllipsoidTAD::clone() const
{
    return std::make_unique<EllipsoidTAD>(m_centre, m_axes[0], m_axes[1], m_semiAxes[0], m_semiAxes[1],
                                          m_semiAxes[2]);
}

// enclosingRadius adds this to the centre's distance, so it has to be the largest semi-axis for
// the sphere to hold the whole ellipsoid.
double EllipsoidTAD::radius() const
{
    return std::max({m_semiAxes[0], m_semiAxes[1], m_semiAxes[2]});
}

bool EllipsoidTAD::isResizable() const
{
    return true;
}

void EllipsoidTAD::translate(const Vec3<double>& v)
{
    m_centre += v;
}

void EllipsoidTAD::scale(double factor)
{
    for (double& r : m_semiAxes)
        r *= factor;
}

void EllipsoidTAD::rotate(const Vec3<double>& a1, const Vec3<double>& a2, const Vec3<double>& a3, bool inPlace,
                          const Vec3<double>& centre)
{
    rotateFrame(m_axes, m_centre, a1, a2, a3, inPlace, centre);
}

bool EllipsoidTAD::hasVolume() const
{
    return true;
}

bool EllipsoidTAD::orientationAt(const Vec3<double>& p, double& phi, double& theta, double& psi) const
{
    if (!contains(p))
        return BaseTAD::orientationAt(p, phi, theta, psi);
    frameEulerAngles(m_axes, phi, theta, psi);
    return true;
}

bool EllipsoidTAD::canGrow() const
{
    return true;
}

void EllipsoidTAD::grow(double d)
{
    // Adding keeps no proportions: 4, 2, 2 grown by 1 becomes 5, 3, 3, while scale(1.5) gives 6,
    // 3, 3.
    for (double& r : m_semiAxes)
        r += d;
}

void EllipsoidTAD::setCenter(const Vec3<double>& p)
{
    m_centre = p;
}

}  // namespace tessaro
