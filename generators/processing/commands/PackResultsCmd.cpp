/*
 * Result files are deleted by suffix, packed into an archive or restored from one here. Packing
 * copies the chosen files into a staging folder below a backup root, has dispatcher scripts zip
 * them there and copies the finished archive beside the result. Unpacking checks the entry names,
 * extracts into staging and compares the stored result with the current one before the result
 * folder is moved into place. Failures in the shared helpers and in packing throw CmdError, while
 * the checks and the unpacking steps return false with m_errorMessage set.
 */
#include "generators/processing/commands/PackResultsCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/results/ResultInfo.h"
#include "core/startup/MessageBox.h"
#include "generators/processing/ResultArchive.h"
#include "solverrun/process/ScriptManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tessaro {

namespace {

// A key that is absent reads as an empty string, which the later checks treat like an empty
// setting.
QString text(SettingsMap& map, const char* key)
{
    const QString k = QString::fromLatin1(key);
    return map.contains(k) ? map.getString(k) : QString();
}

QStringList list(SettingsMap& map, const char* key)
{
    const QString k = QString::fromLatin1(key);
    return map.contains(k) ? map.getStringList(k) : QStringList();
}

bool flag(SettingsMap& map, const char* key)
{
    const QString k = QString::fromLatin1(key);
    return map.contains(k) && map.getBool(k, false);
}

// Time and process id both go into the stamp, to keep the staging folders of programs running side
// by side apart.
QString stamp()
{
    return packTimeStamp(QDateTime::currentDateTime(), QCoreApplication::applicationPid());
}

// An existing folder is accepted as it is; mkpath() also creates missing parents. shownName serves
// only the error text.
void makeFolder(const QString& path, const QString& shownName)
{
    if (!QFileInfo(path).isDir() && !QDir().mkpath(path))
        throw CmdError(QStringLiteral("Could not create directory '") + shownName + QStringLiteral("'."));
}

// Runs a dispatcher script with the given folder current; failures throw.
void runScript(const QStringList& arguments, const QString& folder)
{
    // The current folder belongs to the whole process, so it is put back before the script's
    // result is tested. Otherwise the throw would leave the program inside the script's folder.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    ScriptManager script(arguments);
    const bool ok = script.run();
    QDir::setCurrent(previous);
    if (!ok)
        throw CmdError(script.getErrorMessage());
}

void backToProjectFolder()
{
    const QString project = getProjectFolder();
    if (!project.isEmpty())
        QDir::setCurrent(project);
}

}  // namespace

// The dispatcher's "zip" takes the archive's base name, the item to add and
// "1"; its "uzip" the archive and the folder to extract into. The archiver's
// own options are the dispatcher's business.
QStringList zipFolderArguments(const QString& baseName)
{
    // The base name appears twice because archive and folder share it: for "run1" the folder run1
    // goes into run1.zip.
    return {QStringLiteral("local"), QStringLiteral("zip"), baseName, baseName, QStringLiteral("1")};
}

QStringList zipFileArguments(const QString& baseName, const QString& fileName)
{
    return {QStringLiteral("local"), QStringLiteral("zip"), baseName, fileName, QStringLiteral("1")};
}

QStringList unzipArguments(const QString& archive, const QString& target)
{
    return {QStringLiteral("local"), QStringLiteral("uzip"), archive, target};
}

bool PackResultsCmd::readParameters(SettingsMap& map)
{
    resultFile = text(map, "TSRFileName");
    // Up to release 4 a PackFiles flag stands in for the mode and one suffix list serves both
    // purposes. PackFiles true becomes "CleanUpAndPack"; false or absent becomes "CleanUp".
    if (getRelease() > 4) {
        packMode = text(map, "PackResultsMode");
        suffixesToDelete = list(map, "SuffixesToDelete");
        suffixesToPack = list(map, "SuffixesToPack");
    } else {
        packMode = flag(map, "PackFiles") ? QStringLiteral("CleanUpAndPack") : QStringLiteral("CleanUp");
        suffixesToDelete = list(map, "SuffixesToDelete");
        suffixesToPack = suffixesToDelete;
    }
    deleteAfterPack = flag(map, "DeleteAfterPack");
    return true;
}

bool PackResultsCmd::writeParameters(SettingsMap& map)
{
    // Settings are written in the newer form with mode and two lists, even if they were read from
    // the older one.
    map.put(QStringLiteral("TSRFileName"), resultFile);
    map.put(QStringLiteral("PackResultsMode"), packMode);
    map.put(QStringLiteral("SuffixesToDelete"), suffixesToDelete);
    map.put(QStringLiteral("SuffixesToPack"), suffixesToPack);
    map.put(QStringLiteral("DeleteAfterPack"), deleteAfterPack);
    return true;
}

bool PackResultsCmd::checkParameters()
{
    // The match is exact and case-sensitive, and an empty mode is rejected. This matters because
    // run() only tests for inequality: an unknown mode would pass both tests there and so delete
    // and pack.
    if (packMode == QLatin1String("CleanUp") || packMode == QLatin1String("Pack")
        || packMode == QLatin1String("CleanUpAndPack"))
        return true;
    m_errorMessage = QStringLiteral("The 'PackResultsMode' must be 'CleanUp' or 'Pack'.");
    return false;
}

bool PackResultsCmd::checkPreconditions()
{
    if (!QFileInfo::exists(resultFile)) {
        m_errorMessage = QStringLiteral("File '") + resultFile + QStringLiteral("' does not exist.\n");
        return false;
    }
    const QString archive = resultArchivePaths(resultFile).archive;
    // Only the packing modes produce an archive, so a plain clean-up never asks. After a Yes the
    // old archive is removed here because QFile::copy(), which pack() uses to deliver the new one,
    // does not overwrite an existing file.
    if (packMode != QLatin1String("CleanUp") && QFileInfo::exists(archive)) {
        const unsigned answer = messageBoxQuestion(
            nullptr, QStringLiteral("Clean-Up / Pack Results"),
            QStringLiteral("The zip-file '") + archive
                + QStringLiteral("' already exists!\nDo you want to overwrite this file?"),
            MsgYes | MsgNo, MsgNo);
        if (answer != MsgYes) {
            m_errorMessage = QStringLiteral("The packing of the results to a zip-file was stopped.");
            return false;
        }
        QFile::remove(archive);
    }
    return true;
}

void PackResultsCmd::cleanUp()
{
    // An empty list means that nothing is deleted, not that every file matches.
    if (suffixesToDelete.isEmpty())
        return;
    const QString resultFolder = resultArchivePaths(resultFile).resultFolder;
    for (const QString& level : resultFolderLevels(resultFolder)) {
        logDebug("In directory %s\n", level.toLocal8Bit().constData());
        for (const QString& file : matchingRegularFiles(level, suffixesToDelete)) {
            logDebug("removing %s\n", file.toLocal8Bit().constData());
            QFile::remove(level + QLatin1Char('/') + file);
        }
    }
}

void PackResultsCmd::pack()
{
    const ResultArchivePaths paths = resultArchivePaths(resultFile);
    const QString s = stamp();
    // Everything is assembled in staging/, laid out as the archive will be: the result file at the
    // top and the chosen files below a folder with the base name.
    const QString staging = paths.backupRoot + QLatin1Char('/') + s;
    const QString copyRoot = staging + QLatin1Char('/') + paths.baseName;
    makeFolder(paths.backupRoot, QStringLiteral("00TessaroBackUp"));
    makeFolder(staging, s);
    const QString stagedFile = staging + QLatin1Char('/') + paths.fileName;
    if (!QFile::copy(paths.folder + QLatin1Char('/') + paths.fileName, stagedFile))
        throw CmdError(QStringLiteral("Could not copy tsr-file to '") + stagedFile + QStringLiteral("'."));

    // The result files the archive holds: only these go with DeleteAfterPack.
    QStringList packed;
    if (!suffixesToPack.isEmpty()) {
        makeFolder(copyRoot, copyRoot);
        // The level that equals this absolute path is the result folder itself, and its files go
        // straight into copyRoot. Any other level is a sub-folder and gets a folder of its own
        // there, so a file in "fields" lands in copyRoot/fields.
        const QString root = QFileInfo(paths.resultFolder).absoluteFilePath();
        for (const QString& level : resultFolderLevels(paths.resultFolder)) {
            logDebug("In directory %s\n", level.toLocal8Bit().constData());
            const QString base = level == root ? QString() : QFileInfo(level).baseName();
            const QString target = base.isEmpty() ? copyRoot : copyRoot + QLatin1Char('/') + base;
            if (!base.isEmpty())
                makeFolder(target, target);
            for (const QString& file : matchingRegularFiles(level, suffixesToPack)) {
                const QString to = target + QLatin1Char('/') + file;
                if (!QFile::copy(level + QLatin1Char('/') + file, to))
                    throw CmdError(QStringLiteral("Could not copy '") + file + QStringLiteral("' to '") + to
                                   + QStringLiteral("'."));
                // The original path is noted, not the staged one, and only after its copy
                // succeeded.
                packed << level + QLatin1Char('/') + file;
            }
        }
    }

    // Without suffixes nothing of the result folder is staged, and zip fails
    // on a folder that is not there: the archive holds the result file alone.
    if (!suffixesToPack.isEmpty())
        runScript(zipFolderArguments(paths.baseName), staging);
    // The same base name makes this run add the result file to the archive that the folder run may
    // have begun.
    runScript(zipFileArguments(paths.baseName, paths.fileName), staging);
    const QString built = paths.baseName + QStringLiteral(".zip");
    if (!QFile::copy(staging + QLatin1Char('/') + built, paths.archive))
        throw CmdError(QStringLiteral("Could not copy '") + built + QStringLiteral("' to '") + paths.archive
                       + QStringLiteral("'."));
    // The process stays in the result's folder until run() switches to the project folder, if one
    // is set.
    QDir::setCurrent(paths.folder);
    removeTree(staging);
    // Another run may still have its staging folder below the backup root, so the root goes only
    // when it is empty.
    if (isEmptyFolder(paths.backupRoot))
        QDir().rmdir(paths.backupRoot);
    // Originals are deleted last: each earlier failure throws, so they are still there if the
    // archive could not be built or delivered.
    if (deleteAfterPack)
        removePackedFiles(paths.resultFolder, packed);
}

void PackResultsCmd::removePackedFiles(const QString& resultFolder, const QStringList& packed)
{
    for (const QString& file : packed)
        QFile::remove(file);
    // Sub-folders first; a folder that still holds files stays.
    QStringList levels = resultFolderLevels(resultFolder);
    std::reverse(levels.begin(), levels.end());
    for (const QString& level : levels)
        QDir().rmdir(level);
    // If the last rmdir() removed the result folder itself, nothing was kept and there is nothing
    // to log.
    if (!QFileInfo::exists(resultFolder))
        return;
    // Hidden entries are listed too, since they also keep a folder from being removed.
    const QStringList kept = QDir(resultFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    logMessage("Kept in '%s' (not in the archive): %s\n", resultFolder.toLocal8Bit().constData(),
               kept.join(QStringLiteral(", ")).toLocal8Bit().constData());
}

bool PackResultsCmd::run()
{
    // Two tests cover three modes: "CleanUp" passes only the first, "Pack" only the second and
    // "CleanUpAndPack" both. Cleaning comes first, so deleted files are no longer there to be
    // packed.
    if (packMode != QLatin1String("Pack"))
        cleanUp();
    if (packMode != QLatin1String("CleanUp"))
        pack();
    backToProjectFolder();
    return true;
}

bool UnPackResultsCmd::readParameters(SettingsMap& map)
{
    resultFile = text(map, "TSRFileName");
    keepZip = flag(map, "KeepZIP");
    return true;
}

bool UnPackResultsCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("TSRFileName"), resultFile);
    map.put(QStringLiteral("KeepZIP"), keepZip);
    return true;
}

bool UnPackResultsCmd::checkPreconditions()
{
    const ResultArchivePaths paths = resultArchivePaths(resultFile);
    if (!QFileInfo::exists(paths.archive)) {
        m_errorMessage = QStringLiteral("The zip-file '") + paths.archive + QStringLiteral("' does not exist!\n");
        return false;
    }
    // The folder must be absent because run() renames the unpacked one to this path. A missing
    // result file is no obstacle, as run() then takes it from the archive.
    if (QFileInfo::exists(paths.resultFolder)) {
        m_errorMessage =
            QStringLiteral("The result folder '") + paths.resultFolder + QStringLiteral("' does already exist!\n");
        return false;
    }
    return true;
}

bool UnPackResultsCmd::run()
{
    const ResultArchivePaths paths = resultArchivePaths(resultFile);
    // Checked before anything is extracted: an entry may not leave the
    // staging folder.
    QStringList entries;
    QString problem;
    // Reading the names needs no extraction, so a failure here or in the entry check below leaves
    // the disk as it was.
    if (!zipEntryNames(paths.archive, entries, problem)) {
        m_errorMessage =
            QStringLiteral("The zip-file '") + paths.archive + QStringLiteral("' could not be read: ") + problem;
        return false;
    }
    const QString escaping = firstEscapingEntry(entries);
    if (!escaping.isEmpty()) {
        m_errorMessage = QStringLiteral("The zip-file '") + paths.archive + QStringLiteral("' holds the entry '")
                         + escaping + QStringLiteral("' outside its folder; nothing was un-packed.");
        return false;
    }

    const QString s = stamp();
    const QString staging = paths.backupRoot + QLatin1Char('/') + s;
    makeFolder(paths.backupRoot, QStringLiteral("00TessaroBackUp"));
    makeFolder(staging, s);
    // Archive and staging are passed as arguments, so the script can stay in the present folder.
    runScript(unzipArguments(paths.archive, staging), QDir::currentPath());

    const QString unpackedFolder = staging + QLatin1Char('/') + paths.baseName;
    const QString unpackedFile = staging + QLatin1Char('/') + paths.baseName + QStringLiteral(".tsr");
    // Both callers are done with the staged result file when they get here: it was either compared
    // with the current one or copied out. It is deleted first and the rest of staging last, after
    // the folder has moved.
    const auto putInPlace = [&]() {
        QFile::remove(unpackedFile);
        // An archive packed without suffixes holds the result file alone. There is then no folder
        // to move, and that counts as success.
        if (QFileInfo(unpackedFolder).isDir() && !QDir().rename(unpackedFolder, paths.resultFolder)) {
            m_errorMessage = QStringLiteral("Could not move the un-packed result folder to '") + paths.resultFolder
                             + QStringLiteral("'.");
            return false;
        }
        removeTree(staging);
        if (isEmptyFolder(paths.backupRoot))
            QDir().rmdir(paths.backupRoot);
        return true;
    };

    bool mismatch = false;
    if (QFileInfo::exists(resultFile)) {
        const ResultInfo current(resultFile);
        const ResultInfo unpacked(unpackedFile);
        // Each difference overwrites the message, so the last one found is reported: if structure
        // and module both differ, the text names the module.
        const auto differs = [&](bool different, const char* what) {
            if (!different)
                return;
            mismatch = true;
            m_errorMessage = QStringLiteral("The ") + QLatin1String(what)
                             + QStringLiteral(" of the un-packed results does not match with the current tsr-file.");
        };
        differs(current.getGeometryHash() != unpacked.getGeometryHash(), "structure");
        differs(current.getCommandName() != unpacked.getCommandName(), "command");
        differs(current.getModuleName() != unpacked.getModuleName(), "module");
        differs(current.getInputMap().toText(true, true) != unpacked.getInputMap().toText(true, true), "input map");
        // The result folder is put in place only if all four comparisons agree. They have to come
        // first because putInPlace() deletes unpackedFile.
        if (!mismatch && !putInPlace())
            return false;
    } else {
        // With no current result file there is nothing to compare, so the archived one is adopted.
        // It must be copied out before putInPlace() deletes the staged file.
        if (!QFile::copy(unpackedFile, resultFile)) {
            m_errorMessage = QStringLiteral("Could not extract the result file (*.tsr).");
            return false;
        }
        if (!putInPlace())
            return false;
    }
    if (!keepZip && !QFile::remove(paths.archive)) {
        m_errorMessage = QStringLiteral("Could not remove the zip-file.");
        return false;
    }
    // A mismatch fails the command with the message that differs() stored.
    return !mismatch;
}

}  // namespace tessaro
