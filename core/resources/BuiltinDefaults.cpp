/*
 * Reads the built-in settings into the caller's map; read hands the error text back, while load
 * sends it to the logger.
 */
#include "core/resources/BuiltinDefaults.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"

namespace tessaro {

QString BuiltinDefaults::resourcePath()
{
    return QStringLiteral(":/BuiltinDefaults.map");
}

bool BuiltinDefaults::read(SettingsMap& map, QString& errorText, const QString& path)
{
    const bool ok = map.readFile(path, true);
    if (ok && !map.hasError())
        return true;
    errorText = map.errorText();
    return false;
}

bool BuiltinDefaults::load(SettingsMap& map, const QString& path)
{
    QString errorText;
    if (read(map, errorText, path))
        return true;
    // The temporary byte array lives until the call returns, so the pointer stays valid while the
    // message is formatted.
    logMessage("BuiltinMap corrupt: %s\n", errorText.toUtf8().constData());
    return false;
}

}  // namespace tessaro
