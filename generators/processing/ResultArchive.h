#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tessaro {

// The places that belong to one result file.
struct ResultArchivePaths
{
    QString folder;        // absolute folder of the result file
    QString fileName;      // name with extension
    QString baseName;      // name without its last extension
    QString resultFolder;  // folder + "/" + baseName
    QString archive;       // folder + "/" + baseName + ".zip"
    QString backupRoot;    // folder + "/00TessaroBackUp"
};

ResultArchivePaths resultArchivePaths(const QString& resultFile);

// "yyyyMMMdd-hh-mm-ss_pid<pid>" with English month names, so two processes
// packing in the same second stage apart.
QString packTimeStamp(const QDateTime& now, qint64 pid);

// The result folder and its direct, visible sub-folders; a linked folder is
// never entered, so nothing outside the result folder is reached.
QStringList resultFolderLevels(const QString& resultFolder);

// Regular files directly in folder that match one of the "*.<suffix>"
// filters; links are skipped (removing or copying one would act on its
// target).
QStringList matchingRegularFiles(const QString& folder, const QStringList& suffixes);

// The suffix after the last dot of every visible file on the levels, first
// occurrences in order.
QStringList resultFolderSuffixes(const QString& resultFolder);

// The entry names of a zip archive, read from its central directory. False
// with the reason when the file is no readable zip archive.
bool zipEntryNames(const QString& archive, QStringList& names, QString& error);

// The first entry that would land outside the extraction folder (absolute,
// a drive, or a ".." step), or empty.
QString firstEscapingEntry(const QStringList& names);

// Removes a folder tree without following links out of it.
void removeTree(const QString& folder);

// True when folder exists and holds no visible entry.
bool isEmptyFolder(const QString& folder);

}  // namespace tessaro
