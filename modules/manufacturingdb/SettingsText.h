#pragma once

#include "core/settings/SettingsMap.h"

#include <QString>

namespace tessaro::detail {

// The text under key, or an empty text when the block lacks it: the data
// base files leave out keys that have no value.
inline QString textOrEmpty(SettingsMap& map, const QString& key)
{
    return map.contains(key) ? map.getString(key) : QString();
}

}  // namespace tessaro::detail
