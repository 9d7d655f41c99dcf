/*
 * Moves the orientation vectors of a cross-section between a settings map and a two-element array,
 * the flag choosing between one key and two. Reader and writer use the same key names, so a map
 * written with one flag value must be read with the same one.
 */
#include "structure/fibres/OrientedProfileKeys.h"

#include "core/settings/SettingsMap.h"
#include "structure/objects/VectorOps.h"

namespace tessaro::profilekeys {

bool readPerpendiculars(SettingsMap& map, int general, std::array<Vec3<double>, 2>& perpendicular,
                        QString& errorText)
{
    const QString first = general != 0 ? QStringLiteral("Perpendicular1") : QStringLiteral("Perpendicular");
    const QString second = QStringLiteral("Perpendicular2");
    // Returning here leaves the caller's vectors untouched; the leading space lets several
    // messages be strung together in errorText.
    if (!map.contains(first)) {
        errorText += QLatin1Char(' ') + first + QStringLiteral(" is missing");
        return false;
    }
    if (general != 0 && !map.contains(second)) {
        errorText += QLatin1Char(' ') + second + QStringLiteral(" is missing");
        return false;
    }
    perpendicular[0] = map.getVec3(first);
    vecops::normalize(perpendicular[0]);
    if (general != 0) {
        perpendicular[1] = map.getVec3(second);
        vecops::normalize(perpendicular[1]);
    } else {
        perpendicular[1] = perpendicular[0];
    }
    return true;
}

// Without the flag perpendicular[1] is not written, since reading rebuilds it from the first
// vector.
void writePerpendiculars(SettingsMap& map, int general, const std::array<Vec3<double>, 2>& perpendicular)
{
    if (general != 0) {
        map.put(QStringLiteral("Perpendicular1"), perpendicular[0]);
        map.put(QStringLiteral("Perpendicular2"), perpendicular[1]);
    } else {
        map.put(QStringLiteral("Perpendicular"), perpendicular[0]);
    }
}

}  // namespace tessaro::profilekeys
