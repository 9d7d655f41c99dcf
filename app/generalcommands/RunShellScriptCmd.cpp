/*
 * Runs a script file with a list of arguments through ScriptManager and passes its result and
 * error text on. The check and the run both take the file from scriptPath, so they concern the
 * same script as long as the names stay unchanged.
 */
#include "app/generalcommands/RunShellScriptCmd.h"

#include "app/generalcommands/MapValues.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "solverrun/process/ScriptManager.h"

#include <QFileInfo>

namespace tessaro {

bool RunShellScriptCmd::readParameters(SettingsMap& map)
{
    windowsScriptName = mapvalues::text(map, QStringLiteral("WindowsScriptName"));
    linuxScriptName = mapvalues::text(map, QStringLiteral("LinuxScriptName"));
    arguments.clear();
    // Blanks around each part are dropped but empty parts are kept: "a, b,,c" gives a, b, an empty
    // argument and c.
    if (map.contains(keys::Arguments))
        for (const QString& part : map.getString(keys::Arguments).split(QLatin1Char(',')))
            arguments << part.trimmed();
    return true;
}

bool RunShellScriptCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("WindowsScriptName"), windowsScriptName);
    map.put(QStringLiteral("LinuxScriptName"), linuxScriptName);
    map.put(keys::Arguments, arguments.join(QLatin1Char(',')));
    return true;
}

QString RunShellScriptCmd::scriptPath() const
{
    return linuxScriptName.isEmpty() ? windowsScriptName : linuxScriptName;
}

bool RunShellScriptCmd::checkPreconditions()
{
    // isFile is false for a directory as well as for a missing path.
    if (!QFileInfo(scriptPath()).isFile()) {
        m_errorMessage = QStringLiteral("Script '") + scriptPath() + QStringLiteral("' not found.");
        return false;
    }
    return true;
}

bool RunShellScriptCmd::run()
{
    ScriptManager script(QFileInfo(scriptPath()).absoluteFilePath(), arguments);
    const bool ok = script.run();
    if (!ok)
        m_errorMessage = script.getErrorMessage();
    return ok;
}

}  // namespace tessaro
