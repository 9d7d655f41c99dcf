/*
 * Keeps a straight fibre of finite length, with its ends and cross-section profile, and answers
 * geometric queries about it. The position is held twice, as two end points and as centre, axis
 * and length. Operations that change one form rebuild the other through deriveFromEndPoints or
 * endPointsFromCenter. A new axis must also reach the profile through setAxis and the cut ends
 * through orientCuttingPlanes, since contains relies on both. Questions about the section itself
 * go to the profile, which the fibre owns.
 */
#include "structure/fibres/FiniteFiberTAD.h"

#include "core/settings/SettingsMap.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/FiberOrientation.h"
#include "structure/fibres/FilledProfile.h"
#include "structure/objects/ObjectKeys.h"
#include "structure/objects/VectorOps.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

using namespace vecops;

int fiberEndTypeFromText(const QString& text)
{
    if (text == QLatin1String("CuttingPlane") || text == QLatin1String("1"))
        return CuttingPlane;
    if (text == QLatin1String("Rounded") || text == QLatin1String("2"))
        return Rounded;
    // Unknown text counts as a flat end and is not reported.
    return Flat;
}

QString fiberEndTypeName(int type)
{
    if (type == CuttingPlane)
        return QStringLiteral("CuttingPlane");
    if (type == Rounded)
        return QStringLiteral("Rounded");
    return QStringLiteral("Flat");
}

FiniteFiberTAD::FiniteFiberTAD(const Vec3<double>& point1, const Vec3<double>& point2, int endType1, int endType2,
                               std::unique_ptr<FiberProfile> profile)
    : m_point1(point1), m_point2(point2), m_endType1(endType1), m_endType2(endType2), m_profile(std::move(profile))
{
    deriveFromEndPoints();
    m_profile->setAxis(m_axis);
    orientCuttingPlanes();
}

FiniteFiberTAD::FiniteFiberTAD(const Vec3<double>& center, const Vec3<double>& direction, double length,
                               int endType1, int endType2, std::unique_ptr<FiberProfile> profile)
    : m_endType1(endType1), m_endType2(endType2), m_length(length), m_axis(normalized(direction)),
      m_center(center), m_profile(std::move(profile))
{
    endPointsFromCenter();
    m_profile->setAxis(m_axis);
    orientCuttingPlanes();
}

FiniteFiberTAD::FiniteFiberTAD(const QString& profileName, bool general) : m_profile(createFiberProfile(profileName))
{
    // An unknown profile name falls back to a circle, so m_profile is not null afterwards. The end
    // points are not set here; readFromMap can supply them.
    if (!m_profile)
        m_profile = std::make_unique<CircularFiberProfile>();
    m_profile->setTapered(general ? 1 : 0);
    m_profile->setAxis(m_axis);
    orientCuttingPlanes();
}

FiniteFiberTAD::~FiniteFiberTAD() = default;

void FiniteFiberTAD::deriveFromEndPoints()
{
    const V3 d = m_point2 - m_point1;
    m_length = vecops::length(d);
    m_center = m_point1 + d * 0.5;
    // Coinciding end points have no direction, so x is used to keep the axis a unit vector.
    m_axis = m_length > 0 ? d * (1.0 / m_length) : V3(1, 0, 0);
}

void FiniteFiberTAD::endPointsFromCenter()
{
    m_point1 = m_center - m_axis * (m_length / 2);
    m_point2 = m_center + m_axis * (m_length / 2);
}

void FiniteFiberTAD::orientCuttingPlanes()
{
    // Both normals are turned to point out of the fibre: the first against the axis, the second
    // along it.
    if (dot(m_cuttingPlanes[0], m_axis) > 0)
        m_cuttingPlanes[0] = -m_cuttingPlanes[0];
    if (dot(m_cuttingPlanes[1], m_axis) < 0)
        m_cuttingPlanes[1] = -m_cuttingPlanes[1];
    // With outward normals both cosines are zero or negative, and contains uses that sign.
    m_capCosine1 = dot(m_cuttingPlanes[0], m_axis);
    m_capCosine2 = -dot(m_cuttingPlanes[1], m_axis);
}

QString FiniteFiberTAD::typeName() const
{
    // The name is built from taper and profile, as in GeneralShortCircularFiber.
    // canWriteSolidModel compares against it, and writeToMap stores it as the type.
    return (m_profile->isTapered() != 0 ? QStringLiteral("GeneralShort") : QStringLiteral("Short")) +
           m_profile->typeName() + QStringLiteral("Fiber");
}

Vec3<double> FiniteFiberTAD::position() const
{
    return m_center;
}

bool FiniteFiberTAD::contains(const Vec3<double>& p) const
{
    // g is the signed distance from the centre plane along the axis, so the flat ends lie at -h
    // and h.
    const double g = dot(p, m_axis) - dot(m_center, m_axis);
    const double h = m_length / 2;
    // Only a rounded end needs the mean radius; some profiles average a whole
    // outline for it, which is too dear for every voxel candidate.
    const double R = (m_endType1 == Rounded || m_endType2 == Rounded) ? m_profile->meanRadius() : 0.0;
    switch (m_endType1) {
    case CuttingPlane:
        // A point 2 outside a straight cut has a dot product of 2 and a cosine of -1; the product
        // of -2 rejects it. With a normal perpendicular to the axis the cosine is 0 and the plane
        // cuts nothing away.
        if (dot(p - m_point1, m_cuttingPlanes[0]) * m_capCosine1 < 0)
            return false;
        break;
    case Rounded:
        if (g < -h - R)
            return false;
        break;
    default:
        if (g < -h)
            return false;
        break;
    }
    switch (m_endType2) {
    case CuttingPlane:
        if (dot(p - m_point2, m_cuttingPlanes[1]) * m_capCosine2 < 0)
            return false;
        break;
    case Rounded:
        if (g > h + R)
            return false;
        break;
    default:
        if (g > h)
            return false;
        break;
    }
    double s = 1.0;
    if (std::abs(g) > h && ((g < 0 && m_endType1 == Rounded) || (g > 0 && m_endType2 == Rounded))) {
        const double beyond = std::abs(g) - h;
        // Falls from 1 at the end plane to 0 at the tip; a third of R beyond the end gives 8/9. R
        // can't be 0 here, because the tests above let a point pass h at a rounded end only within
        // R.
        s = (R * R - beyond * beyond) / (R * R);
    }
    // Coinciding end points (length 0) would give 0/0 at the centre plane.
    const double t = m_length > 0 ? std::clamp((h + g) / m_length, 0.0, 1.0) : 0.0;
    // What remains of p once its part along the axis is removed, so the profile sees the offset
    // from the centre line.
    const V3 q = p - (m_center + m_axis * g);
    return m_profile->contains(q, t, s, g, m_axis);
}

bool FiniteFiberTAD::readFromMap(SettingsMap& map, QString& errorText)
{
    for (const char* key : {"Point1", "Point2", "FiberEndType1", "FiberEndType2"}) {
        // The first missing key ends the reading before any member has changed. A failure in the
        // profile at the end comes after the points and ends were replaced.
        if (!map.contains(QLatin1String(key))) {
            errorText += QLatin1Char(' ') + QLatin1String(key) + QStringLiteral(" is missing");
            return false;
        }
    }
    m_point1 = map.getVec3(QStringLiteral("Point1"));
    m_point2 = map.getVec3(QStringLiteral("Point2"));
    m_endType1 = fiberEndTypeFromText(map.getString(QStringLiteral("FiberEndType1")));
    m_endType2 = fiberEndTypeFromText(map.getString(QStringLiteral("FiberEndType2")));
    // Reset first, so that planes from an earlier state don't survive when the map has no normals.
    m_cuttingPlanes = {V3(-1, 0, 0), V3(1, 0, 0)};
    if (m_endType1 == CuttingPlane && map.contains(QStringLiteral("CuttingPlane1")))
        m_cuttingPlanes[0] = normalized(map.getVec3(QStringLiteral("CuttingPlane1")));
    if (m_endType2 == CuttingPlane && map.contains(QStringLiteral("CuttingPlane2")))
        m_cuttingPlanes[1] = normalized(map.getVec3(QStringLiteral("CuttingPlane2")));
    deriveFromEndPoints();
    orientCuttingPlanes();
    m_profile->setAxis(m_axis);
    return m_profile->readFromMap(map, errorText);
}

bool FiniteFiberTAD::writeToMap(SettingsMap& map) const
{
    map.put(QStringLiteral("Type"), typeName());
    map.put(QStringLiteral("Point1"), m_point1);
    map.put(QStringLiteral("Point2"), m_point2);
    map.put(QStringLiteral("FiberEndType1"), fiberEndTypeName(m_endType1));
    map.put(QStringLiteral("FiberEndType2"), fiberEndTypeName(m_endType2));
    // The normals are kept oriented by every changing operation.
    if (m_endType1 == CuttingPlane)
        map.put(QStringLiteral("CuttingPlane1"), m_cuttingPlanes[0]);
    if (m_endType2 == CuttingPlane)
        map.put(QStringLiteral("CuttingPlane2"), m_cuttingPlanes[1]);
    return m_profile->writeToMap(map);
}

std::unique_ptr<BaseTAD> FiniteFiberTAD::clone() const
{
    auto copy = std::make_unique<FiniteFiberTAD>(m_point1, m_point2, m_endType1, m_endType2, m_profile->clone());
    // The constructor does not take cutting planes, so they are copied afterwards and their
    // cosines computed again.
    copy->m_cuttingPlanes = m_cuttingPlanes;
    copy->orientCuttingPlanes();
    return copy;
}

double FiniteFiberTAD::radius() const
{
    return m_profile->maxRadius();
}

bool FiniteFiberTAD::isResizable() const
{
    return true;
}

void FiniteFiberTAD::translate(const Vec3<double>& v)
{
    m_point1 += v;
    m_point2 += v;
    m_center += v;
}

void FiniteFiberTAD::scale(double factor)
{
    // The centre stays in place: at length 10 and factor 2 each end moves out by 5.
    m_length *= factor;
    m_profile->scale(factor);
    endPointsFromCenter();
}

void FiniteFiberTAD::rotate(const Vec3<double>& a1, const Vec3<double>& a2, const Vec3<double>& a3, bool inPlace,
                            const Vec3<double>& centre)
{
    // Normalised again so that rounding does not build up over many rotations. The end points and
    // cosines depend on the new axis and are rebuilt last.
    m_axis = normalized(rotateBy(m_axis, a1, a2, a3));
    if (m_endType1 == CuttingPlane)
        m_cuttingPlanes[0] = normalized(rotateBy(m_cuttingPlanes[0], a1, a2, a3));
    if (m_endType2 == CuttingPlane)
        m_cuttingPlanes[1] = normalized(rotateBy(m_cuttingPlanes[1], a1, a2, a3));
    if (!inPlace)
        m_center = centre + rotateBy(m_center - centre, a1, a2, a3);
    m_profile->rotate(a1, a2, a3);
    m_profile->setAxis(m_axis);
    endPointsFromCenter();
    orientCuttingPlanes();
}

bool FiniteFiberTAD::hasVolume() const
{
    return true;
}

bool FiniteFiberTAD::orientationAt(const Vec3<double>& p, double& phi, double& theta, double& psi) const
{
    phi = theta = psi = 0.0;
    if (!contains(p))
        return false;
    const double t = (dot(p - m_center, m_axis) + m_length / 2) / m_length;
    fiberOrientation(m_axis, *m_profile, t, phi, theta, psi);
    return true;
}

bool FiniteFiberTAD::isHollow() const
{
    const QString name = m_profile->typeName();
    // These are the two kinds filledProfile can fill, so both places have to change together.
    return name == QLatin1String("Hollow") || name == QLatin1String("Cellulose");
}

std::unique_ptr<BaseTAD> FiniteFiberTAD::makeFilledObject() const
{
    std::unique_ptr<FiberProfile> filled = filledProfile(*m_profile, m_profile->isTapered() != 0);
    if (!filled)
        return nullptr;
    // Built from centre, axis and length, which keeps the direction even at length 0.
    auto fibre =
        std::make_unique<FiniteFiberTAD>(m_center, m_axis, m_length, m_endType1, m_endType2, std::move(filled));
    fibre->m_cuttingPlanes = m_cuttingPlanes;
    fibre->orientCuttingPlanes();
    return fibre;
}

bool FiniteFiberTAD::canGrow() const
{
    return true;
}

void FiniteFiberTAD::grow(double d)
{
    // Growth is shared by the two ends, each moving by d / 2 along the axis.
    m_length += d;
    m_profile->grow(d);
    endPointsFromCenter();
}

Vec3<double> FiniteFiberTAD::direction() const
{
    return m_axis;
}

double FiniteFiberTAD::axialExtent() const
{
    double m = 0.0;
    const int types[2] = {m_endType1, m_endType2};
    for (int end = 0; end < 2; ++end) {
        if (types[end] == CuttingPlane) {
            // A slanted cut reaches radius * tan(angle) past the end point: radius 5 and cosine
            // 0.8 give 5 * 0.6 / 0.8 = 3.75. The floor of 0.1 limits this to about 10 radii for
            // very steep cuts, and the cap of 1 keeps rounding from making the root negative.
            const double c = std::clamp(std::abs(dot(m_cuttingPlanes[end], m_axis)), 0.1, 1.0);
            const double e = radius() * std::sqrt(1 - c * c) / c;
            m = std::max(m, e);
        } else if (types[end] == Rounded) {
            m = std::max(m, m_profile->meanRadius());
        }
    }
    // The larger overhang counts for both ends, so the extent stays symmetric about the centre.
    return m_length + 2 * m;
}

void FiniteFiberTAD::setPosition(const Vec3<double>& p)
{
    m_center = p;
    endPointsFromCenter();
    orientCuttingPlanes();
}

void FiniteFiberTAD::setStartPoint(const Vec3<double>& p)
{
    // The other end stays fixed, so length, centre and axis all change.
    m_point1 = p;
    deriveFromEndPoints();
    m_profile->setAxis(m_axis);
    orientCuttingPlanes();
}

void FiniteFiberTAD::setEndPoint(const Vec3<double>& p)
{
    m_point2 = p;
    deriveFromEndPoints();
    m_profile->setAxis(m_axis);
    orientCuttingPlanes();
}

void FiniteFiberTAD::setCuttingPlane1(const Vec3<double>& n)
{
    // n should be a unit vector: it is stored without normalising, and axialExtent reads its dot
    // product with the axis as a cosine. Its sign doesn't matter.
    m_cuttingPlanes[0] = n;
    orientCuttingPlanes();
}

void FiniteFiberTAD::setCuttingPlane2(const Vec3<double>& n)
{
    m_cuttingPlanes[1] = n;
    orientCuttingPlanes();
}

void FiniteFiberTAD::setProfile(std::unique_ptr<FiberProfile> profile)
{
    // Takes ownership. The profile must not be null, and it needs the axis of this fibre before it
    // is used.
    m_profile = std::move(profile);
    m_profile->setAxis(m_axis);
}

}  // namespace tessaro
