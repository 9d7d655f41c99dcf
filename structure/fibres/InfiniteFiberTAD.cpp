/*
 * Implements a fibre without ends: a point on the axis, a direction and an owned profile that is
 * kept untapered. Point tests split a position into a part along the axis and an offset across it,
 * and leave the decision to the profile. The profile is also told the axis, so each change of
 * direction has to be passed on through setAxis().
 */
#include "structure/fibres/InfiniteFiberTAD.h"

#include "core/settings/SettingsMap.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/FiberOrientation.h"
#include "structure/fibres/FilledProfile.h"
#include "structure/objects/VectorOps.h"

namespace tessaro {

using namespace vecops;

InfiniteFiberTAD::InfiniteFiberTAD(const Vec3<double>& position, const Vec3<double>& direction,
                                   std::unique_ptr<FiberProfile> profile)
    : m_position(position), m_axis(normalized(direction)), m_profile(std::move(profile))
{
    // Without ends there is nothing to taper between, so the constant form is forced whatever the
    // profile held before.
    m_profile->setTapered(0);
    m_profile->setAxis(m_axis);
}

InfiniteFiberTAD::InfiniteFiberTAD(const QString& profileName) : m_profile(createFiberProfile(profileName))
{
    // A name that yields no profile falls back to a circular one, because the calls below and the
    // other methods need a profile.
    if (!m_profile)
        m_profile = std::make_unique<CircularFiberProfile>();
    m_profile->setTapered(0);
    m_profile->setAxis(m_axis);
}

InfiniteFiberTAD::~InfiniteFiberTAD() = default;

QString InfiniteFiberTAD::typeName() const
{
    return QStringLiteral("Infinite") + m_profile->typeName() + QStringLiteral("Fiber");
}

Vec3<double> InfiniteFiberTAD::position() const
{
    return m_position;
}

bool InfiniteFiberTAD::contains(const Vec3<double>& p) const
{
    // Signed distance along the axis, correct if m_axis has unit length. For a fibre through the
    // origin along x, the point (7, 3, 0) gives d = 7 and q = (0, 3, 0).
    const double d = dot(p - m_position, m_axis);
    const V3 q = p - (m_position + m_axis * d);
    // The 0.0 and 1.0 stand for no progress along a taper and no shrinking towards an end.
    return m_profile->contains(q, 0.0, 1.0, d, m_axis);
}

bool InfiniteFiberTAD::readFromMap(SettingsMap& map, QString& errorText)
{
    // Both keys are checked before a member is changed, so a missing one leaves the fibre as it
    // was.
    for (const char* key : {"Position", "Direction"}) {
        if (!map.contains(QLatin1String(key))) {
            errorText += QLatin1Char(' ') + QLatin1String(key) + QStringLiteral(" is missing");
            return false;
        }
    }
    m_position = map.getVec3(QStringLiteral("Position"));
    m_axis = normalized(map.getVec3(QStringLiteral("Direction")));
    m_profile->setAxis(m_axis);
    return m_profile->readFromMap(map, errorText);
}

bool InfiniteFiberTAD::writeToMap(SettingsMap& map) const
{
    map.put(QStringLiteral("Type"), typeName());
    map.put(QStringLiteral("Position"), m_position);
    map.put(QStringLiteral("Direction"), m_axis);
    return m_profile->writeToMap(map);
}

std::unique_ptr<BaseTAD> InfiniteFiberTAD::clone() const
{
    return std::make_unique<InfiniteFiberTAD>(m_position, m_axis, m_profile->clone());
}

double InfiniteFiberTAD::radius() const
{
    return m_profile->maxRadius();
}

bool InfiniteFiberTAD::isResizable() const
{
    return true;
}

void InfiniteFiberTAD::translate(const Vec3<double>& v)
{
    m_position += v;
}

void InfiniteFiberTAD::scale(double factor)
{
    // There is no length to scale, and the position stays where it is.
    m_profile->scale(factor);
}

void InfiniteFiberTAD::rotate(const Vec3<double>& a1, const Vec3<double>& a2, const Vec3<double>& a3, bool inPlace,
                              const Vec3<double>& centre)
{
    // Normalised again so that rounding does not build up over many rotations.
    m_axis = normalized(rotateBy(m_axis, a1, a2, a3));
    // In place turns the direction alone; otherwise the position also swings around the centre.
    if (!inPlace)
        m_position = centre + rotateBy(m_position - centre, a1, a2, a3);
    m_profile->rotate(a1, a2, a3);
    // Comes after the profile's own rotation, so that profile and fibre end up with the same
    // normalised axis.
    m_profile->setAxis(m_axis);
}

bool InfiniteFiberTAD::hasVolume() const
{
    return true;
}

bool InfiniteFiberTAD::orientationAt(const Vec3<double>& p, double& phi, double& theta, double& psi) const
{
    // The angles are cleared first, so a point outside gives false and three zeros.
    phi = theta = psi = 0.0;
    if (!contains(p))
        return false;
    fiberOrientation(m_axis, *m_profile, 0.0, phi, theta, psi);
    return true;
}

bool InfiniteFiberTAD::isHollow() const
{
    const QString name = m_profile->typeName();
    // Compared with the profile's typeName(), so renaming a profile type has to be followed here.
    return name == QLatin1String("Hollow") || name == QLatin1String("Cellulose");
}

std::unique_ptr<BaseTAD> InfiniteFiberTAD::makeFilledObject() const
{
    std::unique_ptr<FiberProfile> filled = filledProfile(*m_profile, false);
    if (!filled)
        return nullptr;
    return std::make_unique<InfiniteFiberTAD>(m_position, m_axis, std::move(filled));
}

Vec3<double> InfiniteFiberTAD::direction() const
{
    return m_axis;
}

double InfiniteFiberTAD::axialExtent() const
{
    // A negative value marks the missing finite length; callers must test for it before using it
    // as a size.
    return -1.0;
}

void InfiniteFiberTAD::setPosition(const Vec3<double>& p)
{
    m_position = p;
}

void InfiniteFiberTAD::setDirection(const Vec3<double>& v)
{
    // Stored as given, unlike in the constructor: pass a unit vector, since contains() projects
    // onto it directly.
    m_axis = v;
    m_profile->setAxis(v);
}

}  // namespace tessaro
