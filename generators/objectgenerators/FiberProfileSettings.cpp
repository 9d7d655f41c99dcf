#include "generators/objectgenerators/FiberProfileSettings.h"

#include "core/settings/SettingsMap.h"
#include "generators/objectgenerators/FiberGeneratorDetail.h"
#include "structure/fibres/FiberProfile.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

using detail::isProfileType;

const QString kInner = QStringLiteral("InnerDiameterFraction");
const QString kLeaves = QStringLiteral("NumberOfLeaves");
const QString kEdges = QStringLiteral("NumberOfEdges");
const QString kAngles = QStringLiteral("Angles");
const QString kValues = QStringLiteral("Values");

}  // namespace

void FiberProfileSettings::read(SettingsMap& map, const QString& type, const QString& rosettaFractionKey)
{
    if (isProfileType(type, "Hollow")) {
        innerDiameterFraction = map.getDouble(kInner);
    } else if (isProfileType(type, "Elliptical") || isProfileType(type, "Rectangular")) {
        fraction = map.getDouble(detail::kFractionKey);
    } else if (isProfileType(type, "Rosetta")) {
        fraction = map.getDouble(rosettaFractionKey);
        numberOfLeaves = map.getUInt(kLeaves);
    } else if (isProfileType(type, "Angular")) {
        numberOfEdges = map.getUInt(kEdges);
    } else if (isProfileType(type, "Cellulose")) {
        fraction = map.getDouble(detail::kFractionKey);
        innerDiameterFraction = map.getDouble(kInner);
    } else if (isProfileType(type, "Arbitrary")) {
        angles = map.getDoubleVector(kAngles);
        values = map.getDoubleVector(kValues);
    }
}

void FiberProfileSettings::write(SettingsMap& map, const QString& type, const QString& rosettaFractionKey) const
{
    if (isProfileType(type, "Hollow")) {
        map.put(kInner, innerDiameterFraction);
    } else if (isProfileType(type, "Elliptical") || isProfileType(type, "Rectangular")) {
        map.put(detail::kFractionKey, fraction);
    } else if (isProfileType(type, "Rosetta")) {
        map.put(rosettaFractionKey, fraction);
        map.put(kLeaves, numberOfLeaves);
    } else if (isProfileType(type, "Angular")) {
        map.put(kEdges, numberOfEdges);
    } else if (isProfileType(type, "Cellulose")) {
        map.put(detail::kFractionKey, fraction);
        map.put(kInner, innerDiameterFraction);
    } else if (isProfileType(type, "Arbitrary")) {
        map.put(kAngles, angles);
        map.put(kValues, values);
    }
}

std::uint32_t FiberProfileSettings::count(const QString& type) const
{
    return isProfileType(type, "Rosetta") ? numberOfLeaves : numberOfEdges;
}

double FiberProfileSettings::dtexFactor(const QString& type, double specificWeight) const
{
    return tessaro::dtexFactor(type, specificWeight, fraction, innerDiameterFraction, count(type), values, angles);
}

std::vector<double> FiberProfileSettings::radii(double r) const
{
    std::vector<double> out;
    out.reserve(values.size());
    for (double v : values)
        out.push_back(r * v);
    return out;
}

double FiberProfileSettings::largestRadius(const QString& type, double r) const
{
    if (isProfileType(type, "Elliptical") || isProfileType(type, "Cellulose"))
        return std::max(r, r * fraction);
    if (isProfileType(type, "Rosetta"))
        return (1.0 + fraction) * r;
    if (isProfileType(type, "Rectangular"))
        return std::sqrt(fraction * fraction * r * r + r * r);
    if (isProfileType(type, "Arbitrary"))
        return values.empty() ? 0.0 : r * *std::max_element(values.begin(), values.end());
    return r;
}

std::unique_ptr<FiberProfile> FiberProfileSettings::makeProfile(const QString& type, double r,
                                                                const Vec3<double>& orientation) const
{
    bool valid = true;
    return createFiberProfile(type, r, radii(r), {}, innerDiameterFraction, fraction, orientation, count(type),
                              angles, valid);
}

FiberShape FiberProfileSettings::shape(const QString& type, bool isRounded) const
{
    FiberShape s;
    s.type = type;
    s.fraction = fraction;
    s.innerDiameterFraction = innerDiameterFraction;
    s.values = values;
    s.isRounded = isRounded;
    return s;
}

}  // namespace tessaro
