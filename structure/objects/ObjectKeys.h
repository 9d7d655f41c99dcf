#pragma once

#include "core/settings/Vec3.h"

#include <QString>

namespace tessaro {

class SettingsMap;

// Key rules the object classes share when they read and write their
// parameter blocks. Every message begins with a blank, as callers join them.
namespace objectkeys {

// A required "x,y,z" key; " <key> is missing" when absent.
bool readPoint(SettingsMap& map, const QString& key, Vec3<double>& value, QString& errorText);

// A required number; " <key> is missing" when absent.
bool readNumber(SettingsMap& map, const QString& key, double& value, QString& errorText);

// The radius key when present, else the diameter key halved;
// " <radiusKey>/<diameterKey> is missing" when neither is there.
bool readRadius(SettingsMap& map, const QString& radiusKey, const QString& diameterKey, double& value,
                QString& errorText);

// " <name> must be a positive number" for zero, negative or non-finite
// values.
bool requirePositive(double value, const QString& name, QString& errorText);

// Sizes of bodies and profiles may be 0 (nothing to sample), but not negative
// or non-finite: the sampling bounds come from the signed size, the inside
// tests from its square, and the two would disagree. " <name> must not be
// negative".
bool requireNotNegative(double value, const QString& name, QString& errorText);

// The radius key, or the diameter key with twice the value while the
// process-wide diameter flag is on.
void putRadius(SettingsMap& map, const QString& radiusKey, const QString& diameterKey, double radius);

}  // namespace objectkeys
}  // namespace tessaro
