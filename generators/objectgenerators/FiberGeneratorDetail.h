#pragma once

#include "structure/objects/VectorOps.h"

#include <QLatin1String>
#include <QString>

#include <cmath>
#include <numbers>

// Keys and helpers that several fibre generators of this folder share.
namespace tessaro::detail {

// The bound of a curved fibre's accumulated twist, in radians.
inline constexpr double kMaxTwist = std::numbers::pi / 4.0;

// "Fraction" is the aspect fraction of an elliptical, rectangular or
// cellulose profile and the rosetta amplitude of curved and infinite fibres;
// short fibres name the rosetta amplitude "AmplitudeFraction".
inline const QString kFractionKey = QStringLiteral("Fraction");
inline const QString kAmplitudeFractionKey = QStringLiteral("AmplitudeFraction");

inline bool isProfileType(const QString& type, const char* name)
{
    return type == QLatin1String(name);
}

// Both ends rounded were read only for these profiles before release 2012R2.
inline bool roundedIn2012R1(const QString& type)
{
    return type == QLatin1String("Circular") || type == QLatin1String("Elliptical")
           || type == QLatin1String("Angular") || type == QLatin1String("Rectangular");
}

// The unit vector along v, or, when v vanishes, a unit vector perpendicular
// to the direction, so that a profile never gets a zero axis.
inline vecops::V3 unitOrPerpendicular(vecops::V3 v, const vecops::V3& direction)
{
    using namespace vecops;
    if (normalize(v) > 0.0 && std::isfinite(v.x + v.y + v.z))
        return v;
    const V3 ax = std::abs(direction.x) < 0.9 ? V3{1, 0, 0} : V3{0, 1, 0};
    V3 p = cross(direction, ax);
    if (normalize(p) == 0.0)
        return V3{0, 0, 1};
    return p;
}

// The part of o across t, made unit length.
inline vecops::V3 across(const vecops::V3& o, const vecops::V3& t)
{
    using namespace vecops;
    return unitOrPerpendicular(o - t * dot(o, t), t);
}

}  // namespace tessaro::detail
