/*
 * Creates a folder and makes it both the project folder and the working directory. When the folder
 * exists already, the user chooses between moving it into an archive below the current project
 * folder, erasing it, and cancelling. Names are resolved against the project folder as it was at
 * the start of run(), and the switch to the new one comes last, after the old content is out of
 * the way. Failures and the cancel leave run() as exceptions.
 */
#include "app/generalcommands/CreateProjCmd.h"

#include "app/core/TS.h"
#include "app/core/ProjectPath.h"
#include "app/generalcommands/MapValues.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "core/startup/MessageBox.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace tessaro {

bool CreateProjCmd::readParameters(SettingsMap& map)
{
    folderName = mapvalues::text(map, keys::FolderName);
    return true;
}

bool CreateProjCmd::writeParameters(SettingsMap& map)
{
    QString folder = folderName;
    if (!folder.isEmpty())
        toProjectRelativePath(folder);
    map.put(keys::FolderName, folder);
    return true;
}

bool CreateProjCmd::run()
{
    const QDir project(getProjectFolder());
    const QString path = QDir::cleanPath(project.absoluteFilePath(folderName));
    // Erasing or archiving the project folder itself (an empty or "." name)
    // would take everything else with it.
    const QString projectPath = QDir::cleanPath(project.absolutePath());
    // The last test refuses a folder that contains the project folder: from "/w/p", the name ".."
    // gives "/w", and "/w/p" starts with "/w/". The added slash keeps a mere common prefix apart,
    // so "/w/p" may be created while "/w/p2" is the project folder.
    if (folderName.trimmed().isEmpty() || path == projectPath || projectPath.startsWith(path + QLatin1Char('/')))
        throw CmdError(QStringLiteral("No folder name given."));
    if (QFileInfo(path).isDir()) {
        const QString question = QStringLiteral("Project folder '") + folderName + QStringLiteral("'")
                                 + QStringLiteral(" already exists.\n\n")
                                 + QStringLiteral("Back-up old folder in 00TessaroBackUp in your project folder?\n\n")
                                 + QStringLiteral("('No' will erase and overwrite old folder)\n");
        const unsigned answer =
            messageBoxQuestion(nullptr, QStringLiteral("Tessaro"), question, MsgYes | MsgNo | MsgCancel, MsgYes);
        // Thrown before anything on disk has been touched.
        if (answer == MsgCancel)
            throw CmdCancelled(QStringLiteral("Cancelled."));
        if (answer == MsgNo) {
            removeFolderTree(path);
        } else {
            // A fixed locale keeps the month name in the archive folder the same whatever language
            // the system uses.
            const QLocale english(QLocale::English);
            // Read once, so that date and time belong to the same moment even around midnight.
            const QDateTime now = QDateTime::currentDateTime();
            // The archive is named after the whole folder name; a folder outside
            // the project folder cannot be placed below the archive by its
            // whole name and goes by its last component.
            QString whole = project.relativeFilePath(path);
            if (whole.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(whole))
                whole = QFileInfo(path).fileName();
            const QString name = whole + QLatin1Char('_') + english.toString(now.date(), QStringLiteral("yyyyMMMdd"))
                                 + QLatin1Char('_') + english.toString(now.time(), QStringLiteral("hh-mm-ss"))
                                 + QStringLiteral("_pid") + QString::number(QCoreApplication::applicationPid());
            const QString archive = QStringLiteral("00TessaroBackUp");
            // The archive paths below are relative and rely on this working directory; path is
            // absolute and not affected by it.
            QDir::setCurrent(project.absolutePath());
            if (!QFileInfo(archive).isDir() && !QDir().mkdir(archive))
                throw CmdError(QStringLiteral("Could not create archive directory '") + archive + QStringLiteral("'."));
            const QString target = archive + QLatin1Char('/') + name;
            // The old folder keeps its name inside the stamped one: "a/b" ends up as
            // "00TessaroBackUp/a/b_<stamp>/a/b".
            const QString moved = target + QLatin1Char('/') + whole;
            // A name with folders in it needs every level below the archive.
            if (!QFileInfo(target).isDir() && !QDir().mkpath(target))
                throw CmdError(QStringLiteral("Could not create archive directory '") + target + QStringLiteral("'."));
            // rename() needs the parent of the new place to exist but not the place itself, so
            // only the levels above moved are created.
            if (!QDir().mkpath(QFileInfo(moved).path()) || !QDir().rename(path, moved))
                throw CmdError(QStringLiteral("Could not move '") + folderName + QStringLiteral("' to the archive."));
        }
    }
    // Also creates missing parents.
    if (!QDir().mkpath(path))
        throw CmdError(QStringLiteral("Could not create folder ") + path);
    setProjectFolder(path);
    if (!QDir::setCurrent(path))
        throw CmdError(QStringLiteral("Could not change into folder ") + path);
    return true;
}

}  // namespace tessaro
