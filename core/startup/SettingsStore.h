#pragma once

#include "core/settings/SettingsMap.h"

#include <QString>

namespace tessaro {

// The global parameter store: the current settings every dialog and command
// works with, the built-in defaults of the resource archive, and the start-up
// settings (built-in defaults with the user's start-up settings file merged
// over them). Main thread only.
//
// The process-wide store is destroyed by an exit handler, and its destructor
// writes the start-up settings file. It does so only after load() read the
// built-in defaults, and never when the stored file existed but could not be
// read: that file is then kept, and a copy of it ("<file>.bak") is made
// before anything replaces it.
class SettingsStore
{
public:
    static SettingsStore& instance();

    SettingsStore();
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // False when the built-in defaults are corrupt ("BuiltinMap corrupt: ..."
    // is logged); the program then ends with BuiltinDefaults::corruptExitCode.
    bool load();
    bool loadBuiltinDefaults();
    // Writes startupSettings now; false with the map's error text on failure.
    bool saveStartupSettings();

    SettingsMap current;
    SettingsMap builtinDefaults;
    SettingsMap startupSettings;

private:
    QString m_startupFile;
    bool m_writeAtExit = false;
    bool m_keepStoredFile = false;
};

}  // namespace tessaro
