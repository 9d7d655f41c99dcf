/*
 * Moves the crop borders between the fields and a settings map, where one unit counts for the four
 * of them together.
 */
#include "app/viewcommands/CropSettings.h"

#include "core/settings/SettingsMap.h"

namespace tessaro {

namespace {

// The order must match the border arrays in read and write: top, bottom, left, right.
const char* const borderKeys[4] = {"BorderTop", "BorderBot", "BorderLeft", "BorderRight"};

}  // namespace

bool CropSettings::read(SettingsMap& map)
{
    if (!map.contains(QStringLiteral("Mode")))
        return false;
    mode = map.getInt(QStringLiteral("Mode"));
    if (mode == 0)
        return true;
    int* borders[4] = {&top, &bottom, &left, &right};
    // Cleared first, then set if at least one border carries a percent unit; a single such border
    // makes all four percentages.
    percent = false;
    for (int i = 0; i < 4; ++i) {
        const QString key = QLatin1String(borderKeys[i]);
        *borders[i] = map.getInt(key, 0);
        if (map.contains(key) && map.getUnit(key) == QStringLiteral("%"))
            percent = true;
    }
    return true;
}

void CropSettings::write(SettingsMap& map) const
{
    const QString unit = percent ? QStringLiteral("%") : QString();
    const int borders[4] = {top, bottom, left, right};
    for (int i = 0; i < 4; ++i)
        map.put(QLatin1String(borderKeys[i]), borders[i], unit);
    map.put(QStringLiteral("Mode"), mode);
}

}  // namespace tessaro
