#pragma once

#include <QString>

namespace tessaro {

class SettingsMap;

// The built-in default settings carried in the resource archive: the lowest
// layer of the global parameter map, under the stored start-up settings.
class BuiltinDefaults
{
public:
    // The desktop application ends with this code when its defaults do not read.
    static constexpr int corruptExitCode = -1;

    // ":/BuiltinDefaults.map".
    static QString resourcePath();

    // Reads the defaults into map with assignments allowed. Fails when the read
    // fails or leaves the map's error flag set; errorText is then the map's
    // error text.
    static bool read(SettingsMap& map, QString& errorText, const QString& path = resourcePath());

    // As read, and on failure writes "BuiltinMap corrupt: <error text>\n"
    // through the logger. Ending the program is left to the caller, which
    // exits with corruptExitCode.
    static bool load(SettingsMap& map, const QString& path = resourcePath());
};

}  // namespace tessaro
