/*
 * Switches the project folder and the working directory together, both at a user's command and at
 * startup. Folder names travel through the settings in project-relative form and are turned into
 * absolute paths against the current project folder when they are checked and used. The startup
 * routine picks a folder according to a stored mode, puts it under the command's own settings key
 * and then runs the same command, so both ways share one set of checks.
 */
#include "app/generalcommands/ChangeProjCmd.h"

#include "app/core/TS.h"
#include "app/core/ProjectPath.h"
#include "app/generalcommands/MapValues.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

#include <QDir>
#include <QFileInfo>

namespace tessaro {

namespace {

// An absolute name passes through and a relative one hangs off the project folder: with "/w/p" as
// project folder, "../q" gives "/w/q".
QString resolved(const QString& folder)
{
    return QDir::cleanPath(QDir(getProjectFolder()).absoluteFilePath(folder));
}

}  // namespace

bool ChangeProjCmd::readParameters(SettingsMap& map)
{
    folderName = mapvalues::text(map, keys::FolderName);
    createIfNotPresent = mapvalues::flag(map, keys::CreateIfNotPresent);
    return true;
}

bool ChangeProjCmd::writeParameters(SettingsMap& map)
{
    // Works on a copy, because toProjectRelativePath changes its argument and folderName has to
    // stay as given.
    QString folder = folderName;
    if (!folder.isEmpty())
        toProjectRelativePath(folder);
    map.put(keys::FolderName, folder);
    map.put(keys::CreateIfNotPresent, createIfNotPresent);
    return true;
}

bool ChangeProjCmd::checkParameters()
{
    if (folderName.isEmpty()) {
        m_errorMessage = QStringLiteral("No folder name given.");
        return false;
    }
    // Only an absolute name can be judged without the project folder; a missing relative one is
    // left to checkPreconditions().
    if (QFileInfo(folderName).isAbsolute() && !QFileInfo(folderName).isDir() && !createIfNotPresent) {
        m_errorMessage = QStringLiteral("A folder with name ") + folderName + QStringLiteral(" does not exist.");
        return false;
    }
    return true;
}

bool ChangeProjCmd::checkPreconditions()
{
    if (!QFileInfo(resolved(folderName)).isDir() && !createIfNotPresent) {
        m_errorMessage = QStringLiteral("A folder with name ") + folderName + QStringLiteral(" does not exist.");
        return false;
    }
    return true;
}

bool ChangeProjCmd::run()
{
    // Resolved once, before setProjectFolder(): afterwards a relative name would be resolved
    // against the new folder.
    const QString path = resolved(folderName);
    if (!QFileInfo(path).isDir() && createIfNotPresent && !QDir().mkpath(path))
        throw CmdError(QStringLiteral("Could not create folder ") + path);
    setProjectFolder(path);
    if (!QDir::setCurrent(path))
        throw CmdError(QStringLiteral("Could not change into folder ") + path);
    return true;
}

void TS::initProjectFolder()
{
    SettingsMap& current = SettingsStore::instance().current;
    const QString modeKey = QStringLiteral("Tessaro:ChangeProjectFolder:Mode");
    // Without a stored mode the last project folder is used. A mode outside 0 to 2 leaves the
    // stored FolderName untouched, and a missing key reads as an empty name, which
    // checkParameters() refuses.
    const int mode = current.contains(modeKey) ? current.getInt(modeKey) : 0;
    const auto text = [&current](const QString& key) { return current.contains(key) ? current.getString(key) : QString(); };
    QString value;
    switch (mode) {
    case 0:  // last project folder
        value = text(QStringLiteral("Tessaro:ChangeProjectFolder:FolderName0"));
        break;
    case 1:  // current project folder
        value = Config::instance().getStartFolder();
        break;
    case 2:  // fixed project folder
        value = text(QStringLiteral("Tessaro:ChangeProjectFolder:FixedFolderName"));
        break;
    default:
        break;
    }
    if (mode >= 0 && mode <= 2)
        current.put(QStringLiteral("Tessaro:ChangeProjectFolder:FolderName"), value, QString());
    // A folder that fails the checks leaves the project folder as it was.
    ChangeProjCmd cmd;
    if (cmd.prepare(true))
        cmd.execute();
}

}  // namespace tessaro
