/*
 * Works out the paths that belong to a result file, lists the files and suffixes in its result
 * folder, reads the entry names of a zip archive and deletes folder trees. The functions keep no
 * state between calls. Names from zipEntryNames can be passed to firstEscapingEntry, which looks
 * for one that would leave the target folder. Symbolic links are not followed when folder levels
 * are listed or trees removed.
 */
#include "generators/processing/ResultArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cstdint>

namespace tessaro {

namespace {

QStringList nameFilters(const QStringList& suffixes)
{
    QStringList filters;
    for (const QString& suffix : suffixes)
        filters << QStringLiteral("*.") + suffix;
    return filters;
}

// Assembles the value byte by byte, so neither host byte order nor alignment matters: 50 4b 05 06
// gives 0x06054b50. The unsigned view keeps bytes from 0x80 up from being sign-extended. The
// caller must make sure that four bytes are readable.
std::uint32_t le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16 | std::uint32_t(u[3]) << 24;
}

std::uint16_t le16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint16_t(u[0] | u[1] << 8);
}

}  // namespace

// Only the last suffix is dropped: /data/run.1.txt gives the base name run.1, the folder
// /data/run.1 and the archive /data/run.1.zip. A relative path is resolved against the current
// directory.
ResultArchivePaths resultArchivePaths(const QString& resultFile)
{
    const QFileInfo info(resultFile);
    ResultArchivePaths paths;
    paths.folder = info.absolutePath();
    paths.fileName = info.fileName();
    paths.baseName = info.completeBaseName();
    paths.resultFolder = paths.folder + QLatin1Char('/') + paths.baseName;
    paths.archive = paths.resultFolder + QStringLiteral(".zip");
    paths.backupRoot = paths.folder + QStringLiteral("/00TessaroBackUp");
    return paths;
}

// The month name comes from the English locale, so the stamp does not vary with the user's
// language. Hyphens replace the colons of the time, which Windows forbids in file names: 14:07:09
// with pid 42 ends in -14-07-09_pid42.
QString packTimeStamp(const QDateTime& now, qint64 pid)
{
    const QLocale english(QLocale::English);
    return english.toString(now.date(), QStringLiteral("yyyyMMMdd")) + QLatin1Char('-')
           + now.time().toString(QStringLiteral("hh-mm-ss")) + QStringLiteral("_pid") + QString::number(pid);
}

// Returns the folder itself first, then its direct subfolders in no fixed order; deeper levels are
// left out. A missing folder or a link gives an empty list.
QStringList resultFolderLevels(const QString& resultFolder)
{
    const QFileInfo root(resultFolder);
    if (!root.isDir() || root.isSymLink())
        return {};
    QStringList levels{root.absoluteFilePath()};
    const QFileInfoList entries = QDir(resultFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries)
        if (!entry.isSymLink())
            levels << entry.absoluteFilePath();
    return levels;
}

QStringList matchingRegularFiles(const QString& folder, const QStringList& suffixes)
{
    QStringList files;
    // QDir treats an empty filter list as no filter, so without this return an empty selection
    // would match every file.
    if (suffixes.isEmpty())
        return files;
    // Case-sensitive as the file system: "VAP" is a type of its own in the
    // table, and ticking "vap" must not reach it.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        nameFilters(suffixes), QDir::Files | QDir::System | QDir::CaseSensitive, QDir::Unsorted);
    for (const QFileInfo& entry : entries)
        if (!entry.isSymLink() && entry.isFile())
            files << entry.fileName();
    return files;
}

QStringList resultFolderSuffixes(const QString& resultFolder)
{
    QStringList suffixes;
    for (const QString& level : resultFolderLevels(resultFolder)) {
        const QFileInfoList entries = QDir(level).entryInfoList(QDir::Files, QDir::Unsorted);
        for (const QFileInfo& entry : entries) {
            const QString name = entry.fileName();
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            // Takes the text after the last dot: a.tar.gz gives gz, and a name without a dot gives
            // the empty suffix. Upper and lower case count as different suffixes.
            const QString suffix = dot >= 0 ? name.mid(dot + 1) : QString();
            if (!suffixes.contains(suffix))
                suffixes << suffix;
        }
    }
    return suffixes;
}

// Finds the end record, then walks the central directory it points to; no entry data is unpacked.
// After a failure names may hold the entries read so far, so callers must go by the return value.
bool zipEntryNames(const QString& archive, QStringList& names, QString& error)
{
    names.clear();
    QFile file(archive);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    // The end record sits in the last 22 bytes plus a comment of up to 64 KiB.
    const qint64 size = file.size();
    const qint64 tail = std::min<qint64>(size, 22 + 0xFFFF);
    file.seek(size - tail);
    const QByteArray end = file.read(tail);
    qsizetype at = -1;
    // Searches backwards from the last position that leaves room for a full 22-byte record, so the
    // field reads below stay inside the buffer. A file shorter than that never enters the loop.
    for (qsizetype i = end.size() - 22; i >= 0; --i)
        if (le32(end.constData() + i) == 0x06054b50u) {
            at = i;
            break;
        }
    if (at < 0) {
        error = QStringLiteral("no zip archive");
        return false;
    }
    const char* record = end.constData() + at;
    const std::uint16_t count = le16(record + 10);
    const std::uint32_t directorySize = le32(record + 12);
    const std::uint32_t directoryOffset = le32(record + 16);
    // The sum is formed in 64 bits because two 32-bit values could wrap around and pass the
    // comparison.
    if (qint64(directoryOffset) + directorySize > size || !file.seek(directoryOffset)) {
        error = QStringLiteral("broken zip directory");
        return false;
    }
    const QByteArray directory = file.read(directorySize);
    qsizetype p = 0;
    for (int i = 0; i < count; ++i) {
        if (p + 46 > directory.size() || le32(directory.constData() + p) != 0x02014b50u) {
            error = QStringLiteral("broken zip directory");
            return false;
        }
        const char* entry = directory.constData() + p;
        const std::uint16_t nameLength = le16(entry + 28);
        const std::uint16_t extraLength = le16(entry + 30);
        const std::uint16_t commentLength = le16(entry + 32);
        if (p + 46 + nameLength > directory.size()) {
            error = QStringLiteral("broken zip directory");
            return false;
        }
        names << QString::fromUtf8(entry + 46, nameLength);
        // The fixed part of an entry is 46 bytes, followed by three fields of variable length.
        // With a name of 10 bytes and nothing else the next entry starts 56 bytes on.
        p += 46 + nameLength + extraLength + commentLength;
    }
    return true;
}

// Returns the first offending name in its original spelling, or a null string if there is none.
// Backslashes count as separators, and a drive prefix such as C: counts as absolute. Only a whole
// component of two dots matches, so a..b passes while a/../b is reported.
QString firstEscapingEntry(const QStringList& names)
{
    for (const QString& name : names) {
        QString path = name;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (path.startsWith(QLatin1Char('/')) || (path.size() >= 2 && path[1] == QLatin1Char(':')))
            return name;
        if (path.split(QLatin1Char('/')).contains(QStringLiteral("..")))
            return name;
    }
    return QString();
}

void removeTree(const QString& folder)
{
    const QFileInfo root(folder);
    // Must come before isDir(), which follows links: the link itself is removed and its target
    // stays untouched.
    if (root.isSymLink()) {
        QFile::remove(folder);
        return;
    }
    if (!root.isDir())
        return;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            removeTree(entry.absoluteFilePath());
        else
            QFile::remove(entry.absoluteFilePath());
    }
    QDir().rmdir(folder);
}

bool isEmptyFolder(const QString& folder)
{
    const QDir dir(folder);
    // A missing folder also yields an empty list, so exists() is needed to keep it from counting
    // as empty.
    return dir.exists() && dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty();
}

}  // namespace tessaro
