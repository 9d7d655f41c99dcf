#pragma once

#include "core/settings/Vec3.h"

#include <QString>

#include <array>

namespace tessaro {

class SettingsMap;

namespace profilekeys {

// "Perpendicular" (or "Perpendicular1" and "Perpendicular2" for a general
// profile), both keys tested before either is read; the vectors normalised
// and, without the flag, the second a copy of the first.
bool readPerpendiculars(SettingsMap& map, int general, std::array<Vec3<double>, 2>& perpendicular,
                        QString& errorText);
void writePerpendiculars(SettingsMap& map, int general, const std::array<Vec3<double>, 2>& perpendicular);

}  // namespace profilekeys
}  // namespace tessaro
