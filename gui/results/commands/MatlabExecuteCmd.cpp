#include "gui/results/commands/MatlabExecuteCmd.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "gui/results/commands/Matlab.h"

#include <QFileInfo>

namespace tessaro {

bool MatlabExecuteCmd::readParameters(SettingsMap& map)
{
    arguments = map.getString(QStringLiteral("Arguments"));
    fileName = map.getString(QStringLiteral("FileName"));
    if (arguments == QLatin1String("None"))
        arguments.clear();
    return true;
}

bool MatlabExecuteCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("Arguments"), arguments.isEmpty() ? QStringLiteral("None") : arguments, QString());
    map.put(QStringLiteral("FileName"), fileName, QString());
    return true;
}

bool MatlabExecuteCmd::checkPreconditions()
{
    if (!QFileInfo::exists(fileName)) {
        m_errorMessage = QStringLiteral("File not found: ") + fileName;
        return false;
    }
    return true;
}

bool MatlabExecuteCmd::run()
{
    const QFileInfo file(fileName);
    // The script is called by its name, which ends at the first dot.
    const QString statement = QStringLiteral("cd(fileparts('") + matlabQuoted(file.absoluteFilePath())
                              + QStringLiteral("')); ") + file.baseName() + QLatin1Char(';');
    QString error;
    if (!runMatlab(statement, arguments + QStringLiteral(" -wait -nodesktop"), false, error, dispatcher)) {
        // The framework reports the failed command; the box of the viewer's
        // start would show it a second time.
        logDebug("%s\n", error.toUtf8().constData());
        m_errorMessage = error;
        return false;
    }
    return true;
}

}  // namespace tessaro
