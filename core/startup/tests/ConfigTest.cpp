/*
 * Checks the folders, file names, clean-up and copying of Config against real files below the test
 * folder. The fixture points TESSARO_SETTINGS_DIR at a new folder for each test and builds a
 * Config from it, while putFile sets contents and ages so that the age rules can be tested without
 * waiting. The shared Config instance, the SettingsStore and the log file outlive a test, so what
 * is changed there is put back. Questions are answered with their default button and appear as
 * console text, which LogCapture reads.
 */
#include "core/startup/Config.h"

#include "core/startup/SettingsStore.h"
#include "core/startup/tests/LogCapture.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/results/BuildInfo.h"
#include "core/testsupport/TestDir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

namespace tessaro {
namespace {

using testing::LogCapture;
using testing::testDir;

QString testPath(const QString& name)
{
    return QString::fromStdString(testDir().string()) + QLatin1Char('/') + name;
}

// Writes a file together with its parent folders and, on request, dates it ageDays back. A failed
// ASSERT leaves only this helper, so the calling test goes on and fails at its own checks.
void putFile(const QString& path, const QByteArray& bytes, int ageDays = 0)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // The age is set after the contents are written and closed, since a later write would renew
    // the time. ReadWrite opens the file without emptying it, as WriteOnly would.
    if (ageDays != 0) {
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-ageDays), QFileDevice::FileModificationTime));
    }
}

// A file that cannot be opened gives the same result as an empty one, so a comparison with
// non-empty bytes also proves that the file exists.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A configuration of its own below the test folder, so each test starts from
// empty folders.
class ConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Counts over all tests of the process, giving "cfg1", "cfg2" and so on, so no test sees
        // the folders of another.
        static int counter = 0;
        root = testPath(QStringLiteral("cfg%1").arg(++counter));
        savedOverride = qgetenv("TESSARO_SETTINGS_DIR");
        // Has to come before the Config is made, because its constructor takes the folder from
        // this variable and creates the subfolders.
        qputenv("TESSARO_SETTINGS_DIR", root.toLocal8Bit());
        config = std::make_unique<Config>();
        // Message boxes ask the shared instance, not the fixture's config. With both modes off
        // they are logged and answered with their default, so no test waits for a window.
        Config::instance().setMode(false, false);
    }
    void TearDown() override
    {
        qputenv("TESSARO_SETTINGS_DIR", savedOverride);
        // Detaches the log file that a test may have opened through openLogFile, so later tests do
        // not write into it.
        setLogFile(nullptr);
    }

    QString root;
    QByteArray savedOverride;
    std::unique_ptr<Config> config;
};

TEST_F(ConfigTest, CreatesItsFoldersBelowTheSettingsOverride)
{
    EXPECT_TRUE(config->folderErrorText().isEmpty());
    EXPECT_EQ(config->settingsFolder(), root);
    EXPECT_EQ(config->getDefaultProjectFolder(), root + "/Documents/MyFirstTessaroProject");
    for (const char* sub : {"UDF", "UserMacros", "UserMacros/include", "Documents/MyFirstTessaroProject", "log",
                               "SessionMacro", "Undo", "ExpertSettings", "MaterialDataBase"})
        EXPECT_TRUE(QFileInfo(root + "/" + QLatin1String(sub)).isDir()) << sub;

    const QString pid = QString::number(QCoreApplication::applicationPid());
    // The time and the process number keep the logs of several runs apart. For process 4711 a
    // matching name is "2017Mar05-14-30_Tessaro2017_pid4711.log". The root is escaped because a
    // path may hold characters with a meaning in a pattern.
    const QRegularExpression logName("^" + QRegularExpression::escape(root) + "/log/\\d{4}[A-Z][a-z]{2}\\d{2}-\\d{2}-\\d{2}"
                                     "_Tessaro2017_pid" + pid + "\\.log$");
    EXPECT_TRUE(logName.match(config->getLogFile()).hasMatch()) << config->getLogFile().toStdString();
    EXPECT_EQ(config->getExpertSettingsFile(), root + "/ExpertSettings/ExpertSettings_pid" + pid + ".tps");
    // Only the end of the macro names is compared, as the part before it is not fixed.
    EXPECT_TRUE(config->getSessionMacroFile().endsWith("_Tessaro2017_pid" + pid + ".tmc"));
    EXPECT_TRUE(config->getRedoMacroFile().endsWith("_Tessaro2017_pid" + pid + "_redo.tmc"));
    EXPECT_EQ(config->getStartupSettingsFile(),
              root + "/Tessaro2017-Rev" + QString::fromLatin1(BuildInfo::revision()) + "-StartupSettings.tps");
    EXPECT_TRUE(config->getDispatcherScript().endsWith("/TS2017_externals.sh"));
    EXPECT_EQ(Config::getProductName(), "Tessaro2017");
    EXPECT_EQ(Config::getRevisionNumber(), QString::fromLatin1(BuildInfo::revision()).toInt());
}

TEST_F(ConfigTest, FolderThatCannotBeCreatedIsNamedInsteadOfFallingBack)
{
    // A plain file as the parent makes folder creation fail for every user, even one whom missing
    // permissions would not stop.
    putFile(testPath("plainfile"), "x");
    qputenv("TESSARO_SETTINGS_DIR", testPath("plainfile/settings").toLocal8Bit());
    const Config blocked;
    EXPECT_TRUE(blocked.folderErrorText().contains("Could not create the folder '" + testPath("plainfile/settings") + "'."));
    // The path that was asked for is still reported after the failure; no other folder takes its
    // place.
    EXPECT_EQ(blocked.getLogFolder(), testPath("plainfile/settings/log"));

    // The macros' "include" folder is only where include files go: a file in
    // its place does not stop the start.
    const QString settings = testPath("includeblocked");
    // This also creates UserMacros itself as a real folder, so "include" is the only blocked name.
    putFile(settings + "/UserMacros/include", "not a folder");
    qputenv("TESSARO_SETTINGS_DIR", settings.toLocal8Bit());
    const Config withoutInclude;
    EXPECT_TRUE(withoutInclude.folderErrorText().isEmpty()) << withoutInclude.folderErrorText().toStdString();
    EXPECT_TRUE(QFileInfo(settings + "/log").isDir());
}

TEST_F(ConfigTest, StartupSettingsOfTheNewestOlderRevisionAreTakenOnTheDefaultYes)
{
    // Two older files with different contents show which one was taken: "A 2" can only come from
    // revision 20900.
    putFile(root + "/Tessaro2017-Rev20500-StartupSettings.tps", "A 1\n");
    putFile(root + "/Tessaro2017-Rev20900-StartupSettings.tps", "A 2\n");
    LogCapture log;
    config->checkStartupSettings();
    EXPECT_NE(log.text().find("** Question **"), std::string::npos);
    EXPECT_NE(log.text().find("Your stored Startup settings correspond to 2017, Revision 20900.\n"), std::string::npos);
    EXPECT_EQ(fileBytes(config->getStartupSettingsFile()), "A 2\n");

    // With the running revision's file present nothing is asked.
    log.clear();
    config->checkStartupSettings();
    EXPECT_TRUE(log.text().empty());
}

TEST_F(ConfigTest, OpenLogFileRemovesOldLogsAndUndoFilesAndWritesTheHeader)
{
    SettingsMap& current = SettingsStore::instance().current;
    // A storage time of 0 still keeps one day: the log dated one day back stays and the one dated
    // two days back goes.
    current.put("Tessaro:Preferences:IO:LogFileStorageTime", 0);
    const QString logs = config->getLogFolder();
    putFile(logs + "/yesterday.log", "y", 1);
    putFile(logs + "/old.log", "o", 2);
    // An undo file without a process number in its name belongs to no running instance and is
    // removed, although it is new.
    putFile(config->getUndoFolder() + "/5_lastStructure.tst", "u");
    // Another running instance keeps its undo file; an ended one does not.
    const QString live = QStringLiteral("/x_pid%1_lastStructure.tst").arg(getppid());
    putFile(config->getUndoFolder() + live, "live");
    // Linux gives out no process numbers this high, so the file can only count as left behind.
    putFile(config->getUndoFolder() + "/x_pid999999999_lastStructure.tst", "gone");

    config->openLogFile(QString());
    // The store is shared by all tests of the process; a value left here would change the storage
    // time for the next ones.
    current.remove("Tessaro:Preferences:IO:LogFileStorageTime");

    EXPECT_TRUE(QFileInfo::exists(logs + "/yesterday.log"));
    EXPECT_FALSE(QFileInfo::exists(logs + "/old.log"));
    EXPECT_FALSE(QFileInfo::exists(config->getUndoFolder() + "/5_lastStructure.tst"));
    EXPECT_TRUE(QFileInfo::exists(config->getUndoFolder() + live));
    EXPECT_FALSE(QFileInfo::exists(config->getUndoFolder() + "/x_pid999999999_lastStructure.tst"));
    // Detach the log before it is read back, so that nothing logged from here on goes into the
    // file.
    setLogFile(nullptr);

    const QString text = QString::fromUtf8(fileBytes(config->getLogFile()));
    EXPECT_TRUE(text.startsWith("## Log file for Tessaro 2017\n## Revision: " + QString::fromLatin1(BuildInfo::revision())
                                + " of " + QString::fromLatin1(BuildInfo::buildDate()) + "\n## started at "))
        << text.toStdString();
    // The number of cores depends on the machine, so only digits are asked for; the pattern also
    // requires this line to end the header.
    EXPECT_TRUE(text.contains(QRegularExpression("\n## running on 64 bit Linux on \\d+ cores\n$"))) << text.toStdString();
}

// A negative storage time keeps one day, as 0 does for the logs: only
// session macros older than yesterday go, and nothing but macros.
TEST_F(ConfigTest, OldSessionMacrosGoAfterTheStorageTimeOfAtLeastOneDay)
{
    SettingsMap& current = SettingsStore::instance().current;
    // Taken literally, -3 would put the limit three days into the future, and yesterday.tmc would
    // go as well.
    current.put("Tessaro:Preferences:IO:LogFileStorageTime", -3);
    const QString folder = config->getSessionMacroFolder();
    putFile(folder + "/yesterday.tmc", "y", 1);
    putFile(folder + "/old.tmc", "o", 2);
    // As old as the macro that goes, so only its ending can save it.
    putFile(folder + "/old.txt", "t", 2);
    config->removeOldSessionMacros();
    current.remove("Tessaro:Preferences:IO:LogFileStorageTime");
    EXPECT_TRUE(QFileInfo::exists(folder + "/yesterday.tmc"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/old.tmc"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/old.txt"));
}

TEST_F(ConfigTest, SyncFolderCopiesMissingFilesAndReplacesOlderOnesKeepingTheOldCopy)
{
    const QString source = testPath("install/Data");
    const QString target = root + "/Data";
    // One file for each case: new.txt is missing in the target, changed.txt is three days older
    // there, and same.txt is written to the target last and so is not older. The two subfolders
    // show how deep the copying goes.
    putFile(source + "/new.txt", "new");
    putFile(source + "/changed.txt", "installed");
    putFile(source + "/same.txt", "installed");
    putFile(source + "/sub/inner.txt", "inner");
    putFile(source + "/sub/deeper/deep.txt", "deep");
    putFile(target + "/changed.txt", "user", 3);
    putFile(target + "/same.txt", "user");

    LogCapture log;
    Config::syncFolder(source, target);

    EXPECT_EQ(fileBytes(target + "/new.txt"), "new");
    EXPECT_EQ(fileBytes(target + "/changed.txt"), "installed");
    // The user's version moves to "old" before the installed one takes its place, so changes made
    // by the user are not lost.
    EXPECT_EQ(fileBytes(target + "/old/changed.txt"), "user");
    // The bytes differ, yet the copy stays: a target file that is not older is left alone.
    EXPECT_EQ(fileBytes(target + "/same.txt"), "user");
    EXPECT_EQ(fileBytes(target + "/sub/inner.txt"), "inner");
    // One level of subfolders is copied; what lies deeper is not.
    EXPECT_FALSE(QFileInfo::exists(target + "/sub/deeper/deep.txt"));
    EXPECT_NE(log.text().find("** Question **\n Config\n A new Tessaro version was installed (Version 2017"),
              std::string::npos);

    // A data folder missing in the installation still gets its target.
    Config::syncFolder(testPath("install/Missing"), root + "/Missing");
    EXPECT_TRUE(QFileInfo(root + "/Missing").isDir());
}

// The second start finds the copies the first made: where a copy's time came
// out earlier than the installed file's (whole seconds, a restored backup),
// the same bytes are no newer file and nothing is asked. A file whose bytes
// differ is still offered.
TEST_F(ConfigTest, SecondStartWithUnchangedInstalledFilesAsksNothing)
{
    const QString source = testPath("install/MaterialDataBase");
    const QString target = root + "/MaterialDataBase";
    // Each file holds its own name, such as "material /a.tmd", so a mix-up between files would
    // show in the contents.
    for (const char* name : {"/a.tmd", "/b.tmd", "/sub/c.tmd"})
        putFile(source + name, QByteArray("material ") + name);

    Config::syncFolder(source, target);
    ASSERT_EQ(fileBytes(target + "/sub/c.tmd"), "material /sub/c.tmd");
    for (const char* name : {"/a.tmd", "/b.tmd", "/sub/c.tmd"}) {
        QFile copy(target + name);
        ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
        // Two seconds earlier than the installed file: by time alone each copy would count as
        // outdated, so only the comparison of the bytes can prevent the question.
        ASSERT_TRUE(copy.setFileTime(QFileInfo(source + name).lastModified().addSecs(-2),
                                     QFileDevice::FileModificationTime));
    }
    {
        LogCapture log;
        Config::syncFolder(source, target);
        EXPECT_EQ(log.text().find("** Question **"), std::string::npos) << log.text();
        EXPECT_FALSE(QFileInfo::exists(target + "/old"));
    }

    // Now both conditions hold for b.tmd: the bytes differ and the copy is a day older.
    putFile(source + "/b.tmd", "revised material");
    QFile copy(target + "/b.tmd");
    ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
    ASSERT_TRUE(copy.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    copy.close();
    LogCapture log;
    Config::syncFolder(source, target);
    const std::string text = log.text();
    EXPECT_NE(text.find("The file 'b.tmd'"), std::string::npos) << text;
    // a.tmd is still two seconds older than its source but has the same bytes, so it must not be
    // named beside b.tmd.
    EXPECT_EQ(text.find("The file 'a.tmd'"), std::string::npos) << text;
    EXPECT_EQ(fileBytes(target + "/b.tmd"), "revised material");
    EXPECT_EQ(fileBytes(target + "/old/b.tmd"), "material /b.tmd");
}

TEST_F(ConfigTest, SyncMacroFolderReplacesOlderMacrosWithoutACopy)
{
    const QString source = testPath("install/UserMacros");
    const QString target = config->getUserMacrosFolder();
    putFile(source + "/a.tmc", "installed");
    putFile(source + "/include/b.inc", "installed");
    // Both targets are two days older than their sources, one of them in the include folder, which
    // has to be synchronized as well.
    putFile(target + "/a.tmc", "user", 2);
    putFile(target + "/include/b.inc", "user", 2);

    Config::syncMacroFolder(source, target);

    EXPECT_EQ(fileBytes(target + "/a.tmc"), "installed");
    EXPECT_EQ(fileBytes(target + "/include/b.inc"), "installed");
    // Unlike syncFolder, which would have put the user's versions into "old", the macro variant
    // overwrites them.
    EXPECT_FALSE(QFileInfo::exists(target + "/old"));
}

TEST_F(ConfigTest, CopyFolderIfMissingLeavesAnExistingTargetAlone)
{
    putFile(testPath("src/a.txt"), "a");
    putFile(testPath("src/sub/b.txt"), "b");
    EXPECT_TRUE(Config::copyFolderIfMissing(testPath("src"), testPath("dst")));
    EXPECT_EQ(fileBytes(testPath("dst/a.txt")), "a");
    // Only the files directly in the source are copied, not its subfolders.
    EXPECT_FALSE(QFileInfo::exists(testPath("dst/sub")));

    putFile(testPath("src/c.txt"), "c");
    // An existing target counts as success although nothing is copied: c.txt, added to the source
    // after the first call, does not arrive. Only a missing source gives false.
    EXPECT_TRUE(Config::copyFolderIfMissing(testPath("src"), testPath("dst")));
    EXPECT_FALSE(QFileInfo::exists(testPath("dst/c.txt")));
    EXPECT_FALSE(Config::copyFolderIfMissing(testPath("nosuch"), testPath("dst2")));
}

TEST_F(ConfigTest, OldExpertSettingsAndTheRunsOwnFileAreRemoved)
{
    const QString folder = config->getExpertSettingsFolder();
    // 61 and 59 days enclose the age limit from both sides, with a day's distance so that the
    // running time of the test does not matter.
    putFile(folder + "/old.tps", "o", 61);
    putFile(folder + "/recent.tps", "r", 59);
    // The run's own file is brand new, so it is removed for its name and not for its age.
    putFile(config->getExpertSettingsFile(), "mine");
    config->removeOldExpertSettings();
    EXPECT_FALSE(QFileInfo::exists(folder + "/old.tps"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/recent.tps"));
    EXPECT_FALSE(QFileInfo::exists(config->getExpertSettingsFile()));
}

// Files of runs that ended without cleaning up go at start-up; those of a
// process that still runs, and this run's own until it ends, stay.
TEST_F(ConfigTest, ExpertSettingsOfEndedRunsGoAtStartAndTheRunsOwnAtItsEnd)
{
    const QString folder = config->getExpertSettingsFolder();
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"), {});
    ASSERT_TRUE(ended.waitForFinished(10000));
    const QString dead = QString::number(ended.processId());
    const QString own = QString::number(QCoreApplication::applicationPid());
    ASSERT_FALSE(QFileInfo::exists("/proc/" + dead));
    const QStringList stale = {"ExpertSettings_pid" + dead + ".tps", "ExpertSettings_pid" + dead + ".tps.log"};
    // Process 1 runs as long as the system does, "X" is no process number, and other.tps names no
    // process; all four are new, so age does not remove them either.
    const QStringList kept = {"ExpertSettings_pid1.tps", "ExpertSettings_pid1.log", "ExpertSettings_pidX.tps",
                              "other.tps"};
    for (const QString& name : stale + kept)
        putFile(folder + "/" + name, "x", 0);
    config->removeOldExpertSettings();
    for (const QString& name : stale)
        EXPECT_FALSE(QFileInfo::exists(folder + "/" + name)) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo::exists(folder + "/" + name)) << name.toStdString();

    // The start-up clean-up treats the two files of this run differently: the settings file goes
    // at once, while the log stays until removeOwnExpertSettings.
    putFile(config->getExpertSettingsFile(), "mine", 0);
    putFile(folder + "/ExpertSettings_pid" + own + ".log", "mine", 0);
    config->removeOldExpertSettings();
    EXPECT_FALSE(QFileInfo::exists(config->getExpertSettingsFile()));
    EXPECT_TRUE(QFileInfo::exists(folder + "/ExpertSettings_pid" + own + ".log"));
    // Written again because the call above has just removed it; otherwise the check after the next
    // call would prove nothing.
    putFile(config->getExpertSettingsFile(), "mine", 0);
    // A longer number that starts like this run's is another run.
    putFile(folder + "/ExpertSettings_pid" + own + "0.tps", "another run", 0);
    config->removeOwnExpertSettings();
    EXPECT_FALSE(QFileInfo::exists(config->getExpertSettingsFile()));
    EXPECT_FALSE(QFileInfo::exists(folder + "/ExpertSettings_pid" + own + ".log"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/ExpertSettings_pid" + own + "0.tps"));
    // The clean-up at the end of a run touches this run's files only, so the files kept at the
    // start are still there.
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo::exists(folder + "/" + name)) << name.toStdString();
}

}  // namespace
}  // namespace tessaro
