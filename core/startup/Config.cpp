/*
 * Works out where a run keeps its settings, logs, macros and undo files, creates those folders,
 * and brings them up to date from the installation. The constructor fixes the paths once, from the
 * environment, the clock and the process id, and the later start-up steps work on these stored
 * paths. Synchronising copies missing files silently and asks before it replaces an older user
 * file whose contents differ. The clean-up steps go by file age or by the process id in the file
 * name, so the names built in the constructor and the patterns used for deleting must stay in
 * step.
 */
#include "core/startup/Config.h"

#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "core/results/BuildInfo.h"
#include "core/settings/SettingsMap.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <utility>
#include <vector>

namespace tessaro {

namespace {

// Part of the settings folder, the startup settings file name and the names of logs and session
// macros. With another text, a run would no longer find what earlier runs stored.
const QString productName = QStringLiteral("Tessaro2017");

QString releaseText()
{
    return QString::fromLatin1(BuildInfo::releaseText());
}

QString revisionText()
{
    return QString::fromLatin1(BuildInfo::revision());
}

// The bytes live in a temporary, so a caller that needs a plain pointer must use constData()
// within the same statement, as the log calls here do.
QByteArray local(const QString& text)
{
    return text.toLocal8Bit();
}

// Getters of the current settings that leave the map's error state alone when
// the key is missing.
bool settingsFlag(SettingsMap& map, const QString& key)
{
    return map.contains(key) && map.getBool(key);
}

int settingsInt(SettingsMap& map, const QString& key)
{
    return map.contains(key) ? map.getInt(key) : 0;
}

// A missing key reads as 0 and is raised to 1, as is any smaller number. Files changed today or
// yesterday therefore survive the clean-up, among them the log that the current run has just
// opened.
int logStorageDays()
{
    SettingsMap& current = SettingsStore::instance().current;
    return std::max(settingsInt(current, QStringLiteral("Tessaro:Preferences:IO:LogFileStorageTime")), 1);
}

// Deletes the entries of folder that match pattern and were last changed more
// than days calendar days before today; days below 0 deletes every match.
void deleteOldEntries(const QString& folder, const QString& pattern, int days, const char* debugFormat)
{
    const QDate limit = QDate::currentDate().addDays(-days);
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QStringList{pattern}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        // Whole dates are compared, not times of day. With days = 1 on the 10th, the limit is the
        // 9th: a file last changed on the 9th stays, one from the 8th goes.
        if (days >= 0 && entry.lastModified().date() >= limit)
            continue;
        // A null format deletes silently; otherwise the format must hold exactly one %s, for the
        // path.
        if (debugFormat)
            logDebug(debugFormat, local(entry.absoluteFilePath()).constData());
        QFile::remove(entry.absoluteFilePath());
    }
}

// Undo files of a running instance carry "_pid<N>" in their name and stay;
// every other "*lastStructure.*" file is left over from an ended run.
void removeStaleUndoFiles(const QString& folder)
{
    static const QRegularExpression pidMark(QStringLiteral("_pid(\\d+)"));
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QStringList{QStringLiteral("*lastStructure.*")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        // The run's own number does not protect a file: at start-up such a file can only come from
        // an ended process that had the same number. This clean-up must therefore run before the
        // current run writes its undo files. For other numbers, an entry in /proc counts as a
        // running process.
        const QRegularExpressionMatch match = pidMark.match(entry.fileName());
        if (match.hasMatch() && match.captured(1).toInt() != currentProcessId()
            && QFileInfo::exists(QStringLiteral("/proc/") + match.captured(1)))
            continue;
        logDebug("deleting old undo structure file %s\n", local(entry.absoluteFilePath()).constData());
        QFile::remove(entry.absoluteFilePath());
    }
}

QString newerFileQuestion(const QString& fileName, const QFileInfo& source, const QFileInfo& target,
                          const QString& targetFolder)
{
    return QStringLiteral("A new Tessaro version was installed (Version ") + releaseText()
           + QStringLiteral(", Revision ") + revisionText() + QStringLiteral(").\n") + QStringLiteral("The file '")
           + fileName + QStringLiteral("' in the Tessaro installation folder ")
           + QStringLiteral("has a newer modification time (") + source.lastModified().toString(Qt::TextDate)
           + QStringLiteral(") as the file with the same name ") + QStringLiteral("in '") + targetFolder
           + QStringLiteral("' (modification time ") + target.lastModified().toString(Qt::TextDate)
           + QStringLiteral("), ") + QStringLiteral("which might have local modifications.\n") + QStringLiteral("\n")
           + QStringLiteral("Do you want to copy the newer file from the installation folder to '") + targetFolder
           + QStringLiteral("' ?\n");
}

// Compares sizes first and then blocks of 65536 bytes, so large files are never held in memory
// whole. A file that cannot be opened or read counts as different, which makes syncFiles ask the
// user rather than skip the file. Two empty files are equal: the loop does not run and the second
// file is at its end.
bool sameContents(const QString& first, const QString& second)
{
    QFile a(first);
    QFile b(second);
    if (a.size() != b.size() || !a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 chunk = 1 << 16;
    while (!a.atEnd()) {
        const QByteArray left = a.read(chunk);
        if (left.isEmpty() || left != b.read(chunk))
            return false;
    }
    return b.atEnd();
}

// Tells syncFiles whether a replaced user file is first saved in the "old" folder below the
// target.
enum class KeepOld
{
    No,
    Yes
};

// One folder's files against the target folder: missing files are copied,
// older user files replaced after a question. yesToAll carries the answer over
// the files of one call; allowYesToAll offers that button at all.
void syncFiles(const QString& source, const QString& target, const QString& title, bool allowYesToAll,
               KeepOld keepOld, bool& yesToAll)
{
    const QDir sourceDir(source);
    // A source folder that does not exist gives an empty list, so the call then does nothing.
    const QStringList files = sourceDir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& name : files) {
        const QString sourceFile = source + QLatin1Char('/') + name;
        const QString targetFile = target + QLatin1Char('/') + name;
        const QFileInfo sourceInfo(sourceFile);
        const QFileInfo targetInfo(targetFile);
        if (!targetInfo.exists()) {
            QFile::copy(sourceFile, targetFile);
            continue;
        }
        // Equal times count as up to date, so a user file is questioned only when the installed
        // one is strictly newer.
        if (targetInfo.lastModified() >= sourceInfo.lastModified())
            continue;
        // A copy keeps the bytes but not always the time (the file system may
        // store whole seconds, a backup may touch it): the same contents are no
        // newer file to offer.
        if (sameContents(sourceFile, targetFile))
            continue;
        // Once the user has chosen "yes to all", the remaining files are replaced without a
        // question. Any answer other than the two forms of yes, such as a closed dialog, leaves
        // the user's file as it is.
        if (!yesToAll) {
            const unsigned buttons = allowYesToAll ? (MsgYes | MsgYesToAll | MsgNo) : (MsgYes | MsgNo);
            const unsigned answer = messageBoxQuestion(nullptr, title,
                                                       newerFileQuestion(name, sourceInfo, targetInfo, target),
                                                       buttons, MsgYes);
            if (answer == MsgYesToAll)
                yesToAll = true;
            else if (answer != MsgYes)
                continue;
        }
        if (keepOld == KeepOld::Yes) {
            const QString oldFolder = target + QStringLiteral("/old");
            Config::makeFolder(oldFolder);
            const QString oldFile = oldFolder + QLatin1Char('/') + name;
            // QFile::copy does not overwrite, so the earlier backup has to go first. One backup
            // per file name is kept, the one from the latest replacement.
            QFile::remove(oldFile);
            QFile::copy(targetFile, oldFile);
        }
        // Removed for the same reason: the copy would fail while the old file is still there.
        QFile::remove(targetFile);
        QFile::copy(sourceFile, targetFile);
    }
}

}  // namespace

QString getInstallationFolder()
{
    // applicationDirPath() needs the application object. Before that exists, the link to the
    // running executable in /proc gives the same folder, so Config can be built early in the
    // start-up.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

Config& Config::instance()
{
    // Built at the first call, so that call also creates the folders on disk and changes PATH.
    static Config config;
    return config;
}

Config::Config()
{
    // An empty variable counts as unset. A relative one is resolved against the current folder at
    // this moment, so a later change of folder does not move the settings.
    const QString overrideRoot = QDir::fromNativeSeparators(qEnvironmentVariable("TESSARO_SETTINGS_DIR"));
    const QString home = QDir::homePath();
    if (!overrideRoot.isEmpty())
        m_settingsFolder = QDir::cleanPath(QDir(overrideRoot).absolutePath());
    else
        m_settingsFolder = home + QStringLiteral("/.config/") + productName;
    // With the override, the project folder moves below the settings folder as well, so the run
    // does not create it in the home folder.
    const QString documentsRoot = overrideRoot.isEmpty() ? home : m_settingsFolder;
    m_defaultProjectFolder = documentsRoot + QStringLiteral("/Documents/MyFirstTessaroProject");

    // English month names keep the file names independent of the user's language. A start at 14:07
    // with process id 4711 gives a name ending in "-14-07_Tessaro2017_pid4711"; the id keeps two
    // runs started in the same minute apart.
    const QLocale english(QLocale::English);
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = english.toString(now.date(), QStringLiteral("yyyyMMMdd")) + QLatin1Char('-')
                          + english.toString(now.time(), QStringLiteral("hh-mm"));
    const QString pid = QString::number(currentProcessId());
    const QString runName = stamp + QLatin1Char('_') + productName + QStringLiteral("_pid") + pid;

    m_userMacrosFolder = m_settingsFolder + QStringLiteral("/UserMacros");
    m_expertSettingsFolder = m_settingsFolder + QStringLiteral("/ExpertSettings");
    m_udfFolder = m_settingsFolder + QStringLiteral("/UDF");
    m_logFolder = m_settingsFolder + QStringLiteral("/log");
    m_materialDataBaseFolder = m_settingsFolder + QStringLiteral("/MaterialDataBase");
    m_manufacturingDataBaseFolder = m_settingsFolder + QStringLiteral("/ManufacturingDB");
    m_sessionMacroFolder = m_settingsFolder + QStringLiteral("/SessionMacro");
    m_undoFolder = m_settingsFolder + QStringLiteral("/Undo");
    m_logFile = m_logFolder + QLatin1Char('/') + runName + QStringLiteral(".log");
    // runExpertSettingsFiles reads the process id back out of this name, so the stem, the digits
    // and the dot after them must match its pattern.
    m_expertSettingsFile = m_expertSettingsFolder + QStringLiteral("/ExpertSettings_pid") + pid + QStringLiteral(".tps");
    m_expertSettingsChoiceFile = m_expertSettingsFolder + QStringLiteral("/ExpertSettingsChoice.ini");
    m_sessionMacroFile = m_sessionMacroFolder + QLatin1Char('/') + runName + QStringLiteral(".tmc");
    m_redoMacroFile = m_sessionMacroFolder + QLatin1Char('/') + runName + QStringLiteral("_redo.tmc");
    m_startFolder = QDir::currentPath();

    createFolder(m_settingsFolder);
    createFolder(m_udfFolder);
    createFolder(m_userMacrosFolder);
    // Include macros only: a failure here names no folder the run works in.
    makeFolder(m_userMacrosFolder + QStringLiteral("/include"));
    createFolder(m_defaultProjectFolder);
    createFolder(m_logFolder);
    createFolder(m_sessionMacroFolder);
    createFolder(m_undoFolder);
    createFolder(m_expertSettingsFolder);

    // An installation without a material data base still gets the folder,
    // which the data-folder synchronisation fills later.
    if (!copyFolderIfMissing(getInstallationFolder() + QStringLiteral("/MaterialDataBase"), m_materialDataBaseFolder))
        createFolder(m_materialDataBaseFolder);

    setupPath();
}

Config::~Config() = default;

// Records a failure and carries on, so one start can report several folders at once. The path
// stays unchanged either way.
void Config::createFolder(QString& path)
{
    if (!makeFolder(path))
        m_folderErrors += QStringLiteral("Could not create the folder '") + path + QStringLiteral("'.\n");
}

// Takes the current folder as the start folder again, replacing the one from construction. It has
// to run before goHome, or the home folder would be recorded instead.
void Config::setMode(bool guiMode, bool interactiveMode)
{
    gui = guiMode;
    m_interactive = interactiveMode;
    m_startFolder = QDir::currentPath();
}

// The revision is part of the name, so a newly installed revision finds no file of its own and
// checkStartupSettings can offer an older one. That method searches and splits names of this form,
// so both must change together.
QString Config::getStartupSettingsFile() const
{
    return m_settingsFolder + QLatin1Char('/') + productName + QStringLiteral("-Rev") + revisionText()
           + QStringLiteral("-StartupSettings.tps");
}

QString Config::getDispatcherScript() const
{
    return getInstallationFolder() + QStringLiteral("/TS2017_externals.sh");
}

QString Config::getHostsFile() const
{
    return m_settingsFolder + QStringLiteral("/tessaro_hosts.ini");
}

QString Config::getDefaultHostsFile() const
{
    return getInstallationFolder() + QStringLiteral("/tessaro_hosts_default.ini");
}

QString Config::getInstallUserMacrosFolder() const
{
    return getInstallationFolder() + QStringLiteral("/UserMacros");
}

int Config::getRevisionNumber()
{
    // Gives 0 when the revision text is not a plain decimal number.
    return revisionText().toInt(nullptr, 10);
}

QString Config::getProductName()
{
    return productName;
}

void Config::goHome()
{
    QDir::setCurrent(QDir::homePath());
}

bool Config::makeFolder(const QString& path)
{
    // An empty path is refused here, before the file system is asked.
    return !path.isEmpty() && QDir().mkpath(path);
}

bool Config::copyFolderIfMissing(const QString& source, const QString& target)
{
    logDebug("      DirPath: %s.\n", local(target).constData());
    logDebug("      OriPath: %s.\n", local(source).constData());
    // An existing folder is left untouched, even an empty one. For this reason the constructor
    // tries this copy before it creates the material folder itself; the other way round, the
    // installed files would not be copied here.
    if (QFileInfo(target).isDir())
        return true;
    const QDir sourceDir(source);
    if (!sourceDir.exists())
        return false;
    if (!makeFolder(target))
        return false;
    const QStringList files = sourceDir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& name : files)
        QFile::copy(source + QLatin1Char('/') + name, target + QLatin1Char('/') + name);
    // Success means that the folder stands; the results of the single file copies are not part of
    // it.
    return true;
}

void Config::checkStartupSettings()
{
    if (QFileInfo::exists(getStartupSettingsFile()))
        return;
    const QDir dir(m_settingsFolder);
    const QStringList files =
        dir.entryList(QStringList{productName + QStringLiteral("-Rev*-StartupSettings.tps")}, QDir::Files);
    if (files.isEmpty())
        return;

    // Starts below 0 so that a file with an unreadable number, which counts as revision 0, can
    // still be chosen when there is nothing better.
    int newest = -1;
    QString newestFile;
    for (const QString& name : files) {
        // The part between the first two dashes: "Tessaro2017-Rev1000-StartupSettings.tps" gives
        // "Rev1000" and then 1000. Comparing as numbers matters, since as text "900" would come
        // after "1000".
        QString number = name.section(QLatin1Char('-'), 1, 1);
        number.remove(QStringLiteral("Rev"));
        bool ok = false;
        int revision = number.toInt(&ok, 10);
        if (!ok)
            revision = 0;
        if (revision > newest) {
            newest = revision;
            newestFile = name;
        }
    }

    const QString text = QStringLiteral("A new Tessaro version was installed (") + releaseText()
                         + QStringLiteral(", Revision ") + revisionText() + QStringLiteral(").\n")
                         + QStringLiteral("Your stored Startup settings correspond to ") + releaseText()
                         + QStringLiteral(", Revision ") + QString::number(newest) + QStringLiteral(".\n")
                         + QStringLiteral("If the stored Startup settings were from an unstable or beta version of "
                                          "Tessaro, continuing to use those settings might lead to errors.\n")
                         + QStringLiteral("\n")
                         + QStringLiteral("Do you want to continue to use your stored Startup settings?\n");
    // Yes copies the old file under the current revision's name and keeps the original. After a
    // no, the question returns at the next start unless a file for this revision has been stored
    // by then.
    if (messageBoxQuestion(nullptr, QStringLiteral("Tessaro"), text, MsgYes | MsgNo, MsgYes) == MsgYes)
        QFile::copy(m_settingsFolder + QLatin1Char('/') + newestFile, getStartupSettingsFile());
}

// Sets the log target first, then the debug switches, and only then cleans up, so that the
// deletions are logged with the user's choices in force. The switches and the storage time come
// from the current settings, which must be loaded before this call.
void Config::openLogFile(const QString& fileName)
{
    // An empty name selects the file chosen at construction. Another name is used for this log
    // only; m_logFile does not change.
    const QString name = fileName.isEmpty() ? m_logFile : fileName;
    setLogFile(local(name).constData());
    setNoDebugPrefix(true);

    SettingsMap& current = SettingsStore::instance().current;
    setDebugToConsole(settingsFlag(current, QStringLiteral("Tessaro:Preferences:IO:WriteDbgPrintfToConsole")));
    setDebugToFile(settingsFlag(current, QStringLiteral("Tessaro:Preferences:IO:WriteDbgPrintfToLogfile")));

    deleteOldEntries(m_logFolder, QStringLiteral("*.log"), logStorageDays(), "deleting old log file %s\n");
    removeStaleUndoFiles(m_undoFolder);

    const QByteArray rule(62, '#');
    logDebug("%s\n", rule.constData());
    // The numbers follow the order of the arguments, not of the text: %4 is the core count and %7
    // the platform. Filling all places in one call keeps a percent sign inside a value from being
    // taken for a place.
    const QString header = QStringLiteral("## Log file for Tessaro %1\n## Revision: %2 of %3\n## started at %5 on "
                                          "%6\n## running on %7 on %4 cores\n")
                               .arg(releaseText(), revisionText(), QString::fromLatin1(BuildInfo::buildDate()),
                                    QString::number(processorCount()),
                                    QTime::currentTime().toString(Qt::TextDate),
                                    QDate::currentDate().toString(Qt::TextDate),
                                    QString::fromLatin1(BuildInfo::platform()));
    logMessage("%s", header.toUtf8().constData());
    logDebug("%s\n", rule.constData());
}

void Config::syncFolder(const QString& source, const QString& target)
{
    // Comes before the source check, so the target folder is made even when the installation has
    // no such folder.
    makeFolder(target);
    const QDir sourceDir(source);
    if (!sourceDir.exists())
        return;
    // "." stands for the source folder itself; deeper levels are not visited.
    const QStringList folders = sourceDir.entryList(QDir::Dirs | QDir::NoDotDot | QDir::Hidden, QDir::Unsorted);
    for (const QString& entry : folders) {
        // For the entry "." the cleaned path is the source folder itself, so its own files go
        // through the same loop as those of its sub-folders.
        const QString sourceSub = QDir::cleanPath(source + QLatin1Char('/') + entry);
        const QString targetSub = QDir::cleanPath(target + QLatin1Char('/') + entry);
        makeFolder(targetSub);
        // Declared inside the loop, so a "yes to all" ends with the folder it was given for.
        bool yesToAll = false;
        syncFiles(sourceSub, targetSub, QStringLiteral("Config"), true, KeepOld::Yes, yesToAll);
    }
}

// Covers the macro folder and its "include" folder, and replaces files without a backup. Unlike
// syncFolder it creates no target folders; the constructor does that for the user's macros, and
// other callers must have both ready, since a file copy makes no folders.
void Config::syncMacroFolder(const QString& source, const QString& target)
{
    bool yesToAll = false;
    syncFiles(source, target, QStringLiteral("Tessaro"), true, KeepOld::No, yesToAll);
    // Fills the reference parameter; it stays false because the include files are offered without
    // the "yes to all" button.
    bool neverAll = false;
    syncFiles(source + QStringLiteral("/include"), target + QStringLiteral("/include"), QStringLiteral("Tessaro"),
              false, KeepOld::No, neverAll);
}

void Config::syncDataFolder(const QString& name)
{
    syncFolder(getInstallationFolder() + QLatin1Char('/') + name, m_settingsFolder + QLatin1Char('/') + name);
}

void Config::syncUserMacros()
{
    syncMacroFolder(getInstallUserMacrosFolder(), m_userMacrosFolder);
}

namespace {

// The expert settings files of runs, "ExpertSettings_pid<N>.tps" and whatever
// else carries that stem (such as a log), each with its process id N.
std::vector<std::pair<QFileInfo, QString>> runExpertSettingsFiles(const QString& folder)
{
    // The dot after the digits is required: "ExpertSettings_pid4711.log" belongs to process 4711,
    // while "ExpertSettings_pid4711_a.tps" is passed over.
    static const QRegularExpression runFile(QStringLiteral("^ExpertSettings_pid(\\d+)\\."));
    std::vector<std::pair<QFileInfo, QString>> files;
    const QFileInfoList entries = QDir(folder).entryInfoList(QStringList{QStringLiteral("ExpertSettings_pid*")},
                                                             QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QRegularExpressionMatch match = runFile.match(entry.fileName());
        if (match.hasMatch())
            files.emplace_back(entry, match.captured(1));
    }
    // The list is complete before a caller deletes anything, so removing files cannot disturb the
    // search.
    return files;
}

}  // namespace

void Config::removeOldExpertSettings()
{
    // Goes by age alone and takes any .tps file in the folder, whether or not a process id in its
    // name is still in use.
    deleteOldEntries(m_expertSettingsFolder, QStringLiteral("*.tps"), 60, "deleting old expert settings file %s\n");
    // A file of this name found at start-up was left by an earlier process with the same id. The
    // step must therefore run before this run writes its own expert settings.
    if (QFileInfo::exists(m_expertSettingsFile))
        QFile::remove(m_expertSettingsFile);
    // Runs that ended without removing their files (killed, crashed) leave
    // them behind; a process that still runs keeps its own.
    const QString own = QString::number(currentProcessId());
    for (const auto& [entry, pid] : runExpertSettingsFiles(m_expertSettingsFolder)) {
        if (pid == own || QFileInfo::exists(QStringLiteral("/proc/") + pid))
            continue;
        logDebug("deleting old expert settings file %s\n", local(entry.absoluteFilePath()).constData());
        QFile::remove(entry.absoluteFilePath());
    }
}

// Goes by the process id rather than by m_expertSettingsFile, so companion files such as a log
// with the same stem are removed as well.
void Config::removeOwnExpertSettings()
{
    const QString own = QString::number(currentProcessId());
    for (const auto& [entry, pid] : runExpertSettingsFiles(m_expertSettingsFolder))
        if (pid == own)
            QFile::remove(entry.absoluteFilePath());
}

void Config::removeOldSessionMacros()
{
    // Shares the storage time of the log files, at least one day. The pattern also takes in the
    // "_redo.tmc" files.
    deleteOldEntries(m_sessionMacroFolder, QStringLiteral("*.tmc"), logStorageDays(), "deleting old session macro %s\n");
}

// Reads PATH afresh, so a second call would put both folders in front once more. With the program
// in /opt/t and PATH "/usr/bin", the result is "/opt/t:/opt/t/Bellix:/usr/bin".
void Config::setupPath()
{
    const QString install = QDir::toNativeSeparators(getInstallationFolder());
    const QByteArray previous = qgetenv("PATH");
    QByteArray path = local(install) + ':' + local(install + QStringLiteral("/Bellix"));
    // Without an earlier PATH the colon is left out too, because an empty entry at the end would
    // stand for the current folder.
    if (!previous.isEmpty())
        path += ':' + previous;
    qputenv("PATH", path);
}

}  // namespace tessaro
