/*
 * Reads, checks and writes object values by key. Failures return false and append a message that
 * starts with a space, so text already in errorText is kept.
 */
#include "structure/objects/ObjectKeys.h"

#include "core/settings/SettingsMap.h"
#include "structure/objects/BaseTAD.h"

#include <cmath>

namespace tessaro::objectkeys {

namespace {

// Returns false without exception, so a reader can report and fail in one statement.
bool missing(const QString& key, QString& errorText)
{
    errorText += QLatin1Char(' ') + key + QStringLiteral(" is missing");
    return false;
}

}  // namespace

bool readPoint(SettingsMap& map, const QString& key, Vec3<double>& value, QString& errorText)
{
    if (!map.contains(key))
        return missing(key, errorText);
    value = map.getVec3(key);
    return true;
}

bool readNumber(SettingsMap& map, const QString& key, double& value, QString& errorText)
{
    if (!map.contains(key))
        return missing(key, errorText);
    value = map.getDouble(key);
    return true;
}

bool readRadius(SettingsMap& map, const QString& radiusKey, const QString& diameterKey, double& value,
                QString& errorText)
{
    // The radius key wins when both are present. A diameter is halved, so 10 is read as 5.
    if (map.contains(radiusKey)) {
        value = map.getDouble(radiusKey);
        return true;
    }
    if (map.contains(diameterKey)) {
        value = map.getDouble(diameterKey) / 2.0;
        return true;
    }
    return missing(radiusKey + QLatin1Char('/') + diameterKey, errorText);
}

bool requirePositive(double value, const QString& name, QString& errorText)
{
    // NaN fails the comparison and infinity fails isfinite, so neither gets through.
    if (value > 0.0 && std::isfinite(value))
        return true;
    errorText += QLatin1Char(' ') + name + QStringLiteral(" must be a positive number");
    return false;
}

bool requireNotNegative(double value, const QString& name, QString& errorText)
{
    // Differs from requirePositive in accepting 0, as for a hollow sphere without a cavity.
    if (value >= 0.0 && std::isfinite(value))
        return true;
    errorText += QLatin1Char(' ') + name + QStringLiteral(" must not be negative");
    return false;
}

void putRadius(SettingsMap& map, const QString& radiusKey, const QString& diameterKey, double radius)
{
    // Writes just one of the two keys; readRadius accepts either, so a radius of 5 stored as
    // diameter 10 comes back as 5.
    if (BaseTAD::useDiameter())
        map.put(diameterKey, 2.0 * radius);
    else
        map.put(radiusKey, radius);
}

}  // namespace tessaro::objectkeys
