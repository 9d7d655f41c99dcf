#include "app/generalcommands/LoadTsrCmd.h"

#include "app/core/TS.h"
#include "app/core/ProjectPath.h"
#include "app/generalcommands/MapValues.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

#include <QFile>
#include <QFileInfo>

namespace tessaro {

bool LoadTsrCmd::readParameters(SettingsMap& map)
{
    fileName = mapvalues::text(map, keys::FileNames);
    if (!fileName.isEmpty())
        toProjectRelativePath(fileName);
    return true;
}

bool LoadTsrCmd::writeParameters(SettingsMap& map)
{
    map.put(keys::FileNames, fileName);
    return true;
}

bool LoadTsrCmd::checkPreconditions()
{
    if (!fileName.contains(QLatin1String(".tsr"), Qt::CaseInsensitive)) {
        m_errorMessage = QStringLiteral("Unsupported file type, the suffix must be 'tsr'.");
        return false;
    }
    if (!QFileInfo::exists(fileName)) {
        m_errorMessage = QStringLiteral("File '") + fileName + QStringLiteral("' does not exist.");
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_errorMessage = QStringLiteral("File '") + fileName + QStringLiteral("' could not be opened.");
        return false;
    }
    return true;
}

bool LoadTsrCmd::run()
{
    if (fileName.isEmpty())
        return true;
    if (isResultFileOpen(fileName))
        reloadResultFile(fileName);
    else
        openResultFile(fileName);
    return true;
}

}  // namespace tessaro
