#pragma once

#include "app/commands/Cmd.h"
#include "core/startup/SettingsStore.h"

namespace tessaro {

// The selection commands read their values from the current settings under
// the command's name, so a dialog puts them there before the run; a recorded
// macro then carries them.
inline void storeCommandParameters(Cmd& cmd)
{
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix(cmd.getName());
    cmd.writeParameters(current);
    current.resetPrefix();
}

}  // namespace tessaro
