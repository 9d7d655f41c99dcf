#pragma once

#include "core/startup/SettingsStore.h"

namespace tessaro::detail {

// The settings map the commands of this process read and write.
inline SettingsMap& currentSettings()
{
    return SettingsStore::instance().current;
}

}  // namespace tessaro::detail
