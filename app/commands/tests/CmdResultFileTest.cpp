/*
 * Checks how a command validates its result file name, backs up or erases old results and writes
 * the result file with input, log and structure. The tests name a result file on a fake command,
 * call checkResultFile or one of the writing methods, and then look at the files in the project
 * folder or read them back through ResultInfo. Where the user's answer matters, a host that
 * answers "No" replaces the window; otherwise the default answer is taken. Host and mode are
 * shared by the whole process, so the tests put them back before checking results.
 */
#include "app/commands/Cmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/commands/tests/FakeCmd.h"
#include "core/startup/tests/LogCapture.h"
#include "core/results/ResultInfo.h"
#include "core/startup/MessageBox.h"
#include "structure/objects/Domain.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

namespace tessaro {
namespace {

using testing::FakeCmd;
using testing::LogCapture;

class CmdResultFileTest : public testing::ProjectTest
{
};

TEST_F(CmdResultFileTest, CommandWithoutResultFilePassesAndWritesNothing)
{
    FakeCmd cmd;
    // The state is -1 as long as no result file is set; a successful write makes it 1.
    EXPECT_EQ(cmd.getResultFileState(), -1);
    EXPECT_TRUE(cmd.checkResultFile(true));
    EXPECT_TRUE(cmd.getResultName().isEmpty());
    EXPECT_TRUE(cmd.getResultFolder().isEmpty());
    // Folders are listed as well as files, so a result or back-up folder created by mistake would
    // also fail the test.
    EXPECT_TRUE(QDir(project).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(CmdResultFileTest, ResultNamesGetTheTsrExtensionBeforeTheBackUpQuestion)
{
    struct Case
    {
        const char* given;
        const char* expected;
    };
    // A missing suffix is added, another suffix is replaced, and a folder in front of the name is
    // dropped: "sub/abc.tsr" becomes "abc.tsr".
    for (const Case& c : {Case{"abc", "abc.tsr"}, {"abc.txt", "abc.tsr"}, {"sub/abc.tsr", "abc.tsr"}}) {
        // The folder has to exist, because the check tries the path as given; a missing folder is
        // refused, as the test with "missing/abc.tsr" shows.
        QDir(project).mkpath("sub");
        FakeCmd cmd;
        cmd.setResultFileName(c.given);
        EXPECT_TRUE(cmd.checkResultFile(true)) << c.given;
        EXPECT_EQ(cmd.getResultFileName(), c.expected);
        EXPECT_EQ(cmd.getResultName(), "abc");
        EXPECT_FALSE(QFileInfo::exists(project + "/" + c.given)) << "the write test leaves no file behind";
    }
}

TEST_F(CmdResultFileTest, NamesThatWouldClearTheProjectFolderAreRefused)
{
    LogCapture log;
    // "run.1/abc" would make the folder "run" the result folder, "..tsr" the
    // project folder itself.
    QDir(project).mkpath("run.1");
    // With false the name is taken as it stands, so "abc" is refused here although the test above
    // accepts it with true, where it first gets its suffix. A bare ".tsr" leaves nothing to name a
    // result folder with.
    for (const char* name : {"abc", ".tsr", "..tsr", "run.1/abc"}) {
        FakeCmd cmd;
        cmd.setResultFileName(name);
        EXPECT_FALSE(cmd.checkResultFile(false)) << name;
        EXPECT_TRUE(cmd.getErrorMessage().startsWith("The results file name '")) << name;
    }
    FakeCmd blank;
    // The space sits before the suffix, so the suffix has to be cut off before the end of the name
    // is looked at.
    blank.setResultFileName("abc .tsr");
    EXPECT_FALSE(blank.checkResultFile(true));
    EXPECT_EQ(blank.getErrorMessage(), "A results file name (without suffix) is not allowed to end with a space.");
    FakeCmd empty;
    empty.setResultFileName("");
    EXPECT_FALSE(empty.checkResultFile(true));
    EXPECT_EQ(empty.getErrorMessage(), "Empty results file name.");

    // A result folder outside the project folder is never cleared.
    put(project + "/../outside/keep.txt", "x");
    FakeCmd escaping;
    escaping.setResultFileName("../outside.tsr");
    // The result folder of "../outside.tsr" would be a neighbour of the project folder. The call
    // gives no error; that it did nothing shows in the file that is still there.
    escaping.clearResultFolder();
    EXPECT_TRUE(QFileInfo::exists(project + "/../outside/keep.txt"));
}

TEST_F(CmdResultFileTest, UnwritableResultFileAppendsToTheErrorText)
{
    FakeCmd cmd;
    // The check does not create missing folders; it fails and names both the file and the project
    // folder it was looked for in.
    cmd.setResultFileName("missing/abc.tsr");
    EXPECT_FALSE(cmd.checkResultFile(true));
    EXPECT_EQ(cmd.getErrorMessage(), "Can not write result file 'missing/abc.tsr' in\n'" + project + "/'.");
}

TEST_F(CmdResultFileTest, DefaultYesMovesOldResultsIntoTheBackUpFolder)
{
    // Only the folder exists, without a result file beside it, and this alone must be enough to
    // raise the question.
    put(project + "/abc/field.dat", "f");
    LogCapture log;
    FakeCmd folderOnly;
    folderOnly.setResultFileName("abc.tsr");
    // No window is set up here, so the question is printed to the log and the default answer, Yes,
    // moves the results.
    ASSERT_TRUE(folderOnly.checkResultFile(true)) << folderOnly.getErrorMessage().toStdString();
    EXPECT_NE(log.text().find("\n Tessaro\n  and results folder 'abc' exists in the project folder.\n\n"
                              "Back-up old results in 00TessaroBackUp in your project folder?\n\n"
                              "('No' will erase and overwrite old results)\n"
                              "('Cancel' allows to set a different results name)\n"),
              std::string::npos)
        << log.text();

    const QStringList backups = QDir(project + "/00TessaroBackUp").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(backups.size(), 1);
    // The back-up folder is named after the result, followed by the date, the time to the second
    // and the process id, so runs of two processes in the same second do not share a folder.
    const QRegularExpression pattern("^abc_\\d{4}[A-Z][a-z]{2}\\d{2}_\\d{2}-\\d{2}-\\d{2}_pid"
                                     + QString::number(QCoreApplication::applicationPid()) + "$");
    EXPECT_TRUE(pattern.match(backups[0]).hasMatch()) << backups[0].toStdString();
    // The result folder is moved whole, under its own name, into the stamped folder, and nothing
    // is left at the old place.
    EXPECT_EQ(bytes(project + "/00TessaroBackUp/" + backups[0] + "/abc/field.dat"), "f");
    EXPECT_FALSE(QFileInfo::exists(project + "/abc"));
}

// A window that answers every question with "No" (erase) and counts them.
struct NoHost : MessageBoxHost
{
    bool canShowBox() const override { return true; }
    unsigned int showBox(int, QWidget*, const QString&, const QString&, unsigned int, unsigned int,
                         bool) override
    {
        ++questions;
        return MsgNo;
    }
    QWidget* mainWindow() const override { return nullptr; }
    void setMainWindow(QWidget*) override {}
    int questions = 0;
};

// The window's "No" erases old results; a command that continues them is
// not asked at all.
TEST_F(CmdResultFileTest, ContinuedRunIsNotAskedAboutItsOwnResults)
{
    for (const bool resume : {false, true}) {
        // Written anew in both passes, because the first one, without resume, erases them.
        put(project + "/abc.tsr", "old");
        put(project + "/abc/field.dat", "f");
        FakeCmd cmd;
        cmd.setResultFileName("abc.tsr");
        cmd.setContinuePreviousRun(resume);
        NoHost no;
        MessageBoxHost* saved = MessageBoxHost::instance();
        MessageBoxHost::install(&no);
        Config::instance().setMode(true, true);
        // The outcome is kept in a variable so that mode and host are restored before anything is
        // checked. The host is local to this pass and must not stay installed.
        const bool checked = cmd.checkResultFile(true);
        Config::instance().setMode(false, false);
        MessageBoxHost::install(saved);
        EXPECT_TRUE(checked) << cmd.getErrorMessage().toStdString();
        // Without resume the question comes once, although both a file and a folder are found;
        // with resume the old results are taken over without asking.
        EXPECT_EQ(no.questions, resume ? 0 : 1);
        EXPECT_EQ(bytes(project + "/abc.tsr"), resume ? "old" : "");
        EXPECT_EQ(bytes(project + "/abc/field.dat"), resume ? "f" : "");
    }
}

// A preparation that only records (no back-up question) and a command whose
// description comes from the command queue keep the name as given and leave
// the old results alone.
TEST_F(CmdResultFileTest, RecordOnlyOrDescribedCommandsNeitherRenameNorAsk)
{
    for (const bool described : {false, true}) {
        // Names the pass in a failure message, since both run the same checks.
        SCOPED_TRACE(described);
        put(project + "/abc.txt", "old");
        put(project + "/abc/field.dat", "f");
        FakeCmd cmd;
        cmd.setResultFileName("abc.txt");
        if (described)
            cmd.setResultDescription("from the queue");
        NoHost no;
        MessageBoxHost* saved = MessageBoxHost::instance();
        MessageBoxHost::install(&no);
        Config::instance().setMode(true, true);
        // The argument follows the loop: the pass without a description sends false, which means
        // recording only, and the other sends true, where the description has to suppress question
        // and renaming.
        const bool checked = cmd.checkResultFile(described);
        Config::instance().setMode(false, false);
        MessageBoxHost::install(saved);
        EXPECT_TRUE(checked) << cmd.getErrorMessage().toStdString();
        EXPECT_EQ(no.questions, 0);
        // Without these two exceptions the name would have become "abc.tsr", as the test of the
        // suffixes shows.
        EXPECT_EQ(cmd.getResultFileName(), "abc.txt");
        EXPECT_EQ(bytes(project + "/abc.txt"), "old");
        EXPECT_EQ(bytes(project + "/abc/field.dat"), "f");
        EXPECT_FALSE(QFileInfo::exists(project + "/00TessaroBackUp"));
    }
}

TEST_F(CmdResultFileTest, BackUpsWithinOneSecondKeepEveryOldResult)
{
    // Three runs of one result name in quick succession, as a macro loop does.
    for (const char* content : {"first", "second", "third"}) {
        // Stamps have a resolution of one second and the process id stays the same, so the three
        // back-ups are likely to want the same folder name. None may overwrite an earlier one.
        put(project + "/abc.tsr", content);
        FakeCmd cmd;
        cmd.setResultFileName("abc.tsr");
        ASSERT_TRUE(cmd.checkResultFile(true)) << cmd.getErrorMessage().toStdString();
    }
    const QDir archive(project + "/00TessaroBackUp");
    QStringList kept;
    for (const QString& sub : archive.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        kept << QString::fromUtf8(bytes(archive.filePath(sub + "/abc.tsr")));
    // The folder names need not sort in the order of the runs, so the contents are sorted before
    // comparing.
    kept.sort();
    EXPECT_EQ(kept, (QStringList{"first", "second", "third"}));
}

TEST_F(CmdResultFileTest, ClearResultFolderRemovesTheWholeTreeOnly)
{
    put(project + "/abc/a/b/deep.txt", "d");
    put(project + "/other.txt", "o");
    FakeCmd cmd;
    cmd.setResultFileName("abc.tsr");
    // The folder is found from the result name without its suffix: "abc.tsr" clears "abc" with
    // everything in it, and files beside it stay.
    cmd.clearResultFolder();
    EXPECT_FALSE(QFileInfo::exists(project + "/abc"));
    EXPECT_TRUE(QFileInfo::exists(project + "/other.txt"));
}

TEST_F(CmdResultFileTest, ResultFileCarriesInputLogAndDescription)
{
    SettingsStore::instance().current.put("Test:Fake:Value", 9);
    FakeCmd cmd;
    // The parameters are read first, because the input part of the file is to hold the 9 from the
    // settings.
    ASSERT_TRUE(cmd.readSettings(false));
    cmd.setResultFileName("r.tsr");
    // Despite its name, this map ends up in the log part of the file. The result part comes from
    // the map handed to writeResultFile.
    cmd.getResultMap().put("Iterations", 12);
    SettingsMap results;
    results.put("Porosity", 0.25);
    ASSERT_TRUE(cmd.writeResultFile(results, "<b>page</b>"));
    EXPECT_EQ(cmd.getResultFileState(), 1);

    ResultInfo info(project + "/r.tsr");
    ASSERT_TRUE(info.isValid());
    EXPECT_EQ(info.getCommandName(), "Test:Fake");
    EXPECT_TRUE(info.getDescription().startsWith("Result file for Tessaro 2017\ncreated at "))
        << info.getDescription().toStdString();
    SettingsMap input = info.getInputMap();
    EXPECT_EQ(input.getInt("Value"), 9);
    SettingsMap log = info.getLogMap();
    EXPECT_TRUE(log.contains("TotalRuntime"));
    // A fixed text, so this check holds only on 64 bit Linux.
    EXPECT_EQ(log.getString("System:OperatingSystem"), "64 bit Linux");
    EXPECT_GE(log.getInt("System:NumberOfCores"), 1);
    EXPECT_EQ(log.getInt("Iterations"), 12);
    EXPECT_DOUBLE_EQ(info.getResultMap().getDouble("Porosity"), 0.25);
    EXPECT_EQ(info.getInfoPage(), "<b>page</b>");
    EXPECT_FALSE(info.hasGeometry());

    // A second write keeps the description of the first.
    const QString description = info.getDescription();
    ASSERT_TRUE(cmd.writeResultFile(results, "again"));
    EXPECT_EQ(ResultInfo(project + "/r.tsr").getDescription(), description);

    FakeCmd blocked;
    blocked.setResultFileName("nofolder/r.tsr");
    // Writing without checkResultFile first is possible, but a bad path then throws instead of
    // returning false.
    EXPECT_THROW(blocked.writeResultFile(results, ""), FileWriteError);
}

TEST_F(CmdResultFileTest, StructureSavedWithTheResultsIsNamedByItsHash)
{
    Domain domain;
    // The three counts differ, so mixed-up axes would show when getNY() is compared with 6 below.
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 5, 6, 7, 2e-6, {false, false, false});
    TS::createEmptyStructure(domain);
    // Objects that describe the structure are stored as objects.
    FakeCmd objects;
    objects.setResultFileName("objs.tsr");
    objects.saveResultStructure();
    EXPECT_TRUE(objects.structureFileName().endsWith(".tad"));
    EXPECT_TRUE(QFileInfo::exists(project + "/objs/" + objects.structureFileName()));

    // Up to here the structure was saved as objects in a .tad file. After this call the same
    // structure is saved as a .tst file named by its hash.
    TS::instance().setTADState(1);
    const std::uint32_t hash = TS::instance().getStructureHash();
    FakeCmd cmd;
    cmd.setResultFileName("abc.tsr");
    cmd.saveResultStructure();
    const QString file = "structure" + QString::number(hash) + ".tst";
    EXPECT_EQ(cmd.structureFileName(), file);
    EXPECT_TRUE(QFileInfo::exists(project + "/abc/" + file));
    SettingsMap results;
    ASSERT_TRUE(cmd.writeResultFile(results, ""));
    ResultInfo info(project + "/abc.tsr");
    EXPECT_TRUE(info.hasGeometry());
    // The file name uses the hash without sign, while the reader returns an int. A hash above
    // 2147483647 reads back negative, hence the cast.
    EXPECT_EQ(info.getGeometryHash(), static_cast<int>(hash));
    EXPECT_EQ(info.getNY(), 6);
    EXPECT_DOUBLE_EQ(info.getVoxelLength(), 2e-6);
    EXPECT_EQ(info.getStructureFile(), project + "/abc/" + file);
    EXPECT_TRUE(info.structureFileExists());
    // The structure is global and would otherwise still be loaded in the tests that follow.
    TS::instance().deleteVG();
}

TEST_F(CmdResultFileTest, SolverLogMapsArriveUnderTheirDirection)
{
    // The solver's log is named after the result plus a direction letter. The [1] behind the
    // number is its unit.
    put(project + "/abc_y.log", "<Header>\n Release 2017\n</Header>\n<LogMap>\nIterations 12 [1]\n<Inner>\nA 1\n</Inner>\n</LogMap>\n");
    FakeCmd cmd;
    cmd.setResultFileName("abc.tsr");
    // Direction 1 reads the file ending in _y. Its keys go under Computation with the letter added
    // last, also for nested sections: A in Inner becomes Computation:Inner:A:Y.
    cmd.importSolverLog(1);
    cmd.importSolverLog(2);  // missing: nothing happens
    SettingsMap& log = cmd.getResultMap();
    EXPECT_EQ(log.getInt("Computation:Iterations:Y"), 12);
    EXPECT_EQ(log.getUnit("Computation:Iterations:Y"), "1");
    EXPECT_EQ(log.getInt("Computation:Inner:A:Y"), 1);
    EXPECT_FALSE(log.contains("Computation:Iterations:Z"));

    // The same file imported by its path keeps its keys as they are, without Computation in front
    // or a direction behind.
    cmd.importLogMap(project + "/abc_y.log");
    EXPECT_EQ(log.getInt("Iterations"), 12);
}

}  // namespace
}  // namespace tessaro
