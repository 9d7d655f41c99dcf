#pragma once

#include "core/settings/SettingsMap.h"

namespace tessaro::mapvalues {

// Missing keys read as empty text, false or 0 without touching the map's
// error state.
inline QString text(SettingsMap& map, const QString& key)
{
    return map.contains(key) ? map.getString(key) : QString();
}

inline bool flag(SettingsMap& map, const QString& key)
{
    return map.contains(key) && map.getBool(key);
}

inline int integer(SettingsMap& map, const QString& key)
{
    return map.contains(key) ? map.getInt(key) : 0;
}

inline double number(SettingsMap& map, const QString& key)
{
    return map.contains(key) ? map.getDouble(key) : 0.0;
}

}  // namespace tessaro::mapvalues
