#include "generators/objectgenerators/FiberProfileSettings.h"

#include "core/settings/SettingsMap.h"
#include "structure/fibres/FiberProfile.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

bool is(const QString& type, const char* name)
{
    return type == QLatin1String(name);
}

const QString kFraction = QStringLiteral("Fraction");
const QString kInner = QStringLiteral("InnerDiameterFraction");
const QString kLeaves = QStringLiteral("NumberOfLeaves");
const QString kEdges = QStringLiteral("NumberOfEdges");
const QString kAngles = QStringLiteral("Angles");
const QString kValues = QStringLiteral("Values");

}  // namespace

void FiberProfileSettings::read(SettingsMap& map, const QString& type, const QString& rosettaFractionKey)
{
    if (is(type, "Hollow")) {
        innerDiameterFraction = map.getDouble(kInner);
    } else if (is(type, "Elliptical") || is(type, "Rectangular")) {
        fraction = map.getDouble(kFraction);
    } else if (is(type, "Rosetta")) {
        fraction = map.getDouble(rosettaFractionKey);
        numberOfLeaves = map.getUInt(kLeaves);
    } else if (is(type, "Angular")) {
        numberOfEdges = map.getUInt(kEdges);
    } else if (is(type, "Cellulose")) {
        fraction = map.getDouble(kFraction);
        innerDiameterFraction = map.getDouble(kInner);
    } else if (is(type, "Arbitrary")) {
        angles = map.getDoubleVector(kAngles);
        values = map.getDoubleVector(kValues);
    }
}

void FiberProfileSettings::write(SettingsMap& map, const QString& type, const QString& rosettaFractionKey) const
{
    if (is(type, "Hollow")) {
        map.put(kInner, innerDiameterFraction);
    } else if (is(type, "Elliptical") || is(type, "Rectangular")) {
        map.put(kFraction, fraction);
    } else if (is(type, "Rosetta")) {
        map.put(rosettaFractionKey, fraction);
        map.put(kLeaves, numberOfLeaves);
    } else if (is(type, "Angular")) {
        map.put(kEdges, numberOfEdges);
    } else if (is(type, "Cellulose")) {
        map.put(kFraction, fraction);
        map.put(kInner, innerDiameterFraction);
    } else if (is(type, "Arbitrary")) {
        map.put(kAngles, angles);
        map.put(kValues, values);
    }
}

std::uint32_t FiberProfileSettings::count(const QString& type) const
{
    return is(type, "Rosetta") ? numberOfLeaves : numberOfEdges;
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
    if (is(type, "Elliptical") || is(type, "Cellulose"))
        return std::max(r, r * fraction);
    if (is(type, "Rosetta"))
        return (1.0 + fraction) * r;
    if (is(type, "Rectangular"))
        return std::sqrt(fraction * fraction * r * r + r * r);
    if (is(type, "Arbitrary"))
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
