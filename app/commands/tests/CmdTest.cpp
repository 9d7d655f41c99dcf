/*
 * Runs a fake command through prepare, preCheck and execute and checks what comes back: the return
 * value, the error text, the settings, the log and the result file. Exceptions from reading or
 * running must end as an error text on the command, with progress levels, settings prefix and
 * recorders back in their normal state. Most tests write parameters into the shared settings under
 * the command's name and give the fake an action to run. Settings, recorders and timers belong to
 * the whole process, so several tests restore what they change.
 */
#include "app/commands/Cmd.h"
#include "app/commands/CmdRecording.h"
#include "app/commands/CurrentSettings.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/commands/tests/FakeCmd.h"
#include "core/startup/tests/LogCapture.h"
#include "core/results/ResultInfo.h"
#include "core/TSUtilityLib/TimerScope.h"
#include "app/commands/tests/NameRecorder.h"

#include <QRegularExpression>

#include <new>

namespace tessaro {
namespace {

using testing::FakeCmd;
using testing::LogCapture;

class CmdTest : public testing::ProjectTest
{
};

TEST_F(CmdTest, ExecuteTurnsEveryExceptionIntoTheErrorText)
{
    struct Case
    {
        // Copied into a new fake for each case, so the error text of one case cannot be taken for
        // that of the next.
        std::function<bool(FakeCmd&)> action;
        QString start;
        QString contains;
    };
    // The command's own errors come through word for word, and running out of memory has a fixed
    // text. Other exceptions get an introduction and a hint at the log file; the thrown 42 covers
    // types that carry no message.
    const std::vector<Case> cases = {
        {[](FakeCmd&) -> bool { throw CmdError("plain error"); }, "plain error", ""},
        {[](FakeCmd&) -> bool { throw FileWriteError("Error while writing file 'x'."); }, "Error while writing", ""},
        {[](FakeCmd&) -> bool { throw std::bad_alloc(); },
         "Could not allocate enough memory to execute this command.\nAttention: possibly some memory could not be "
         "freed. It is advisable to restart Tessaro.",
         ""},
        {[](FakeCmd&) -> bool { throw std::runtime_error("boom"); }, "An exception occured during execution:\nboom\n\n",
         getLogFileName()},
        {[](FakeCmd&) -> bool { throw 42; }, "An unknown exception occured during execution.\n", getLogFileName()},
    };
    for (const Case& c : cases) {
        FakeCmd cmd;
        cmd.action = c.action;
        EXPECT_FALSE(cmd.execute());
        EXPECT_TRUE(cmd.getErrorMessage().startsWith(c.start)) << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(cmd.getErrorMessage().contains(c.contains));
    }
}

TEST_F(CmdTest, TheSupportAddressIsFoundWhateverPrefixTheRunLeftInTheSettings)
{
    SettingsMap& current = detail::currentSettings();
    current.put(QStringLiteral("Tessaro:Preferences:SupportEMail"), QStringLiteral("help@example.org"));
    FakeCmd cmd;
    cmd.action = [](FakeCmd&) -> bool {
        // Leaves the prefix set when it throws, as a run that stops in the middle does. Looked up
        // under Test:Fake, the support address would not be found, so the error text has to be
        // built independently of the prefix.
        detail::currentSettings().setPrefix(QStringLiteral("Test:Fake"));
        throw std::runtime_error("boom");
    };
    EXPECT_FALSE(cmd.execute());
    EXPECT_TRUE(cmd.getErrorMessage().endsWith(QStringLiteral("\nto help@example.org."))) << cmd.getErrorMessage().toStdString();
    // Must come before the removal, which would otherwise look for the key under whatever prefix
    // is left.
    current.resetPrefix();
    current.remove(QStringLiteral("Tessaro:Preferences:SupportEMail"));
}

TEST_F(CmdTest, ExecuteFramesTheRunInTheLogWithParametersAndExpertDefaults)
{
    SettingsStore::instance().current.put("Test:Fake:Value", 5);
    // Without the prefix the log holds the bare lines that the searches below expect.
    setNoDebugPrefix(true);
    LogCapture log;
    FakeCmd cmd;
    ASSERT_TRUE(cmd.execute());
    setNoDebugPrefix(false);
    // No prepare was called; execute reads the settings itself.
    EXPECT_EQ(cmd.value, 5);
    // The limit is not in the settings. The command falls back to 7, and the log marks it
    // "(default)".
    EXPECT_EQ(cmd.expertLimit, 7);
    const QString text = log.qtext();
    const qsizetype start = text.indexOf("\n--- Start Test:Fake ---\n\n");
    const qsizetype params = text.indexOf("--- Parameters for Test:Fake ---\n\n");
    const qsizetype value = text.indexOf(QRegularExpression("Value\\s+5"));
    const qsizetype expert = text.indexOf("Limit: 7 (default)\n");
    const qsizetype end = text.indexOf("--- End of Parameters for Test:Fake ---\n\n");
    const qsizetype result = text.indexOf(" result: true\n error message: ''\n\n");
    const qsizetype finished = text.indexOf(QRegularExpression("--- Finished Test:Fake, time needed: [0-9.e-]+ s ---\n\n"));
    // indexOf gives -1 for a text that is not found. Since the first position is at least 0 and
    // each next one must be larger, this one chain checks both that all seven pieces are there and
    // that they come in this order.
    EXPECT_TRUE(start >= 0 && start < params && params < value && value < expert && expert < end && end < result
                && result < finished)
        << text.toStdString();
}

TEST_F(CmdTest, PrepareChecksAdjustsAndWritesTheParametersBack)
{
    SettingsMap& current = SettingsStore::instance().current;
    current.put("Test:Fake:Value", 500);
    LogCapture log;
    FakeCmd cmd;
    ASSERT_TRUE(cmd.prepare(true));
    // The value 500 is above the limit. It is lowered to 100 instead of being refused, and the
    // settings get the new value, so a later read sees what was really used.
    EXPECT_EQ(current.getInt("Test:Fake:Value"), 100);
    EXPECT_NE(log.text().find("\n** Information **\n Adjusted Parameter\n Value was reduced to 100.\n\n"),
              std::string::npos);

    current.put("Test:Fake:Value", -1);
    FakeCmd negative;
    EXPECT_FALSE(negative.prepare(true));
    EXPECT_EQ(negative.getErrorMessage(), "Value must not be negative.");

    // A valid value again, so that the failure below can come only from the precondition.
    current.put("Test:Fake:Value", 1);
    FakeCmd noStructure;
    noStructure.preconditionsHold = false;
    EXPECT_FALSE(noStructure.prepare(true));
}

// A command whose parameter reading throws is reported, not propagated.
class ThrowingReadCmd : public FakeCmd
{
public:
    bool readParameters(SettingsMap&) override { throw std::runtime_error("bad map"); }
};

TEST_F(CmdTest, PrepareTurnsExceptionsIntoTheErrorText)
{
    ThrowingReadCmd cmd;
    EXPECT_FALSE(cmd.prepare(true));
    EXPECT_TRUE(cmd.getErrorMessage().startsWith("An exception occured during execution:\nbad map"));
    // Reading works under the command's prefix, and an exception in the middle must not leave it
    // set for the next reader.
    EXPECT_TRUE(SettingsStore::instance().current.currentPrefix().isEmpty());
}

// Fails its read on any error the map holds, as the generators do.
class StrictReadCmd : public FakeCmd
{
public:
    bool readParameters(SettingsMap& map) override
    {
        // The result of the base class is ignored on purpose; the errors held by the map decide.
        FakeCmd::readParameters(map);
        // The map keeps its errors until they are cleared, so a miss that somebody else caused
        // earlier would fail this read too.
        if (!map.hasError())
            return true;
        m_errorMessage = map.errorText();
        return false;
    }
};

TEST_F(CmdTest, ReadingFromTheCurrentSettingsIgnoresMissesOfOtherReaders)
{
    SettingsMap& current = SettingsStore::instance().current;
    current.put("Test:Fake:Value", 3);
    // What a view or dialog of the window leaves behind when it looks for
    // a key that the settings do not hold.
    const auto otherReaderMisses = [&current] {
        current.getString("Tessaro:IsosurfaceColors:Scheme");
        // Makes sure the miss is really recorded; otherwise the loop below would pass without
        // testing anything. In a lambda the assertion ends only the lambda.
        ASSERT_TRUE(current.hasError());
    };
    // The four ways into a parameter read, each of which must start with a map free of old errors.
    const std::vector<std::pair<const char*, std::function<bool(Cmd&)>>> readers = {
        {"prepare", [](Cmd& cmd) { return cmd.prepare(true); }},
        {"readSettings", [](Cmd& cmd) { return cmd.readSettings(false); }},
        {"execute", [](Cmd& cmd) { return cmd.execute(); }},
        {"extractParameters", [](Cmd& cmd) { return cmd.extractParameters(); }},
    };
    for (const auto& [name, read] : readers) {
        // Repeated before each reader, since the one before may have cleared the error.
        otherReaderMisses();
        StrictReadCmd cmd;
        EXPECT_TRUE(read(cmd)) << name << ": " << cmd.getErrorMessage().toStdString();
        EXPECT_EQ(cmd.value, 3) << name;
    }
    // The command's own bad value still fails it.
    current.put("Test:Fake:Value", "three");
    StrictReadCmd bad;
    EXPECT_FALSE(bad.prepare(true));
    EXPECT_TRUE(bad.getErrorMessage().contains("'three'")) << bad.getErrorMessage().toStdString();
}

// Fails its read without an error text of its own.
class SilentReadCmd : public FakeCmd
{
public:
    bool readParameters(SettingsMap& map) override
    {
        FakeCmd::readParameters(map);
        // Asks for a key that may be absent, only to leave a miss in the map. With Value -1 the
        // read then returns false without setting an error text.
        map.getString("Missing");
        return map.getInt("Value", 0) > 0;
    }
};

TEST_F(CmdTest, AReadThatFailsSilentlyStillGivesAReason)
{
    SettingsMap& current = SettingsStore::instance().current;
    // The map saw a miss: that is the reason.
    current.put("Test:Fake:Value", -1);
    SilentReadCmd missing;
    EXPECT_FALSE(missing.prepare(true));
    // The map still holds its errors after prepare, so the text can be compared with it directly.
    EXPECT_EQ(missing.getErrorMessage(), current.errorText());
    EXPECT_TRUE(missing.getErrorMessage().contains("Missing")) << missing.getErrorMessage().toStdString();
    // Without one, the command is named.
    SilentReadCmd plain;
    // Old errors are cleared and the missing key is supplied, so the map has nothing to report.
    // Value is still -1, the read still fails, and the text has to fall back to the command's
    // name.
    current.clearError();
    current.put("Test:Fake:Missing", "here");
    EXPECT_FALSE(plain.prepare(true));
    EXPECT_EQ(plain.getErrorMessage(), "The parameters of 'Test:Fake' could not be read.");
}

TEST_F(CmdTest, PreCheckRejectsUnusedKeysOnlyForTheCurrentRelease)
{
    SettingsMap map;
    // The command reads Value but not Colour, which makes Colour the unused key.
    ASSERT_TRUE(map.readString("Value 3\nColour blue\n"));
    FakeCmd current;
    EXPECT_FALSE(current.preCheck(map, 1));
    EXPECT_EQ(current.getErrorMessage(), "Key 'Colour' in input map is not needed.\n");

    FakeCmd older;
    older.setRelease(Release2015);
    // The same map passes for an older release, so macros with keys that are no longer read keep
    // working.
    EXPECT_TRUE(older.preCheck(map, 1));

    SettingsMap negative;
    ASSERT_TRUE(negative.readString("Value -3\n"));
    FakeCmd level1;
    // Level 1 accepts -3 because it looks at reading and unused keys; level 2 also checks the
    // values and refuses it.
    EXPECT_TRUE(level1.preCheck(negative, 1));
    FakeCmd level2;
    EXPECT_FALSE(level2.preCheck(negative, 2));
}

TEST_F(CmdTest, ProgressLevelsLeftOpenByAFailedRunAreClosed)
{
    FakeCmd cmd;
    cmd.action = [](FakeCmd&) -> bool {
        // Two levels are opened and not closed before the exception, so execute has to go back to
        // the level count it started with.
        ProgressData::instance().push("inner", 10);
        ProgressData::instance().push("innermost", 10);
        throw CmdCancelled("Cancelled.");
    };
    // A cancel inside execute is not passed on to the caller; it becomes false plus the text of
    // the exception.
    EXPECT_FALSE(cmd.execute());
    EXPECT_EQ(cmd.getErrorMessage(), "Cancelled.");
    EXPECT_EQ(ProgressData::instance().levelCount(), 0);
}

TEST_F(CmdTest, PostProcessingUpdatesItsOwnResultFileOnly)
{
    SettingsMap& current = SettingsStore::instance().current;
    current.put("Test:Fake:Value", 21);
    current.put("Test:Fake:ResultFile", "res.tsr");
    FakeCmd compute;
    compute.action = [](FakeCmd& c) {
        SettingsMap results;
        results.put("Answer", c.value);
        return c.writeResultFile(results, "page");
    };
    ASSERT_TRUE(compute.prepare(true)) << compute.getErrorMessage().toStdString();
    ASSERT_TRUE(compute.execute()) << compute.getErrorMessage().toStdString();

    // Post-processing has its own block of settings, one level below those of the computation.
    current.put("Test:Fake:PostProcessing:PostProcessingFile", project + "/res.tsr");
    FakeCmd post;
    post.setPostProcessingMode();
    EXPECT_EQ(post.getName(), "Test:Fake:PostProcessing");
    // The module is the first part of the name and does not change with the post-processing mode.
    EXPECT_EQ(post.getModuleName(), "Test");
    ASSERT_TRUE(post.prepare(true)) << post.getErrorMessage().toStdString();
    ASSERT_TRUE(post.execute()) << post.getErrorMessage().toStdString();
    ResultInfo updated(project + "/res.tsr");
    SettingsMap resultMap = updated.getResultMap();
    // Twice the 21 of the computation. The new key is added to the stored results, and Answer
    // stays.
    EXPECT_EQ(resultMap.getInt("Doubled"), 42);
    EXPECT_EQ(resultMap.getInt("Answer"), 21);

    // Compared byte by byte, since a failed post-processing must not touch the file, not even to
    // rewrite the same content.
    const QByteArray before = bytes(project + "/res.tsr");
    FakeCmd failing;
    failing.setPostProcessingMode();
    failing.postProcessingWorks = false;
    ASSERT_TRUE(failing.prepare(true));
    EXPECT_FALSE(failing.execute());
    EXPECT_EQ(bytes(project + "/res.tsr"), before);

    FakeCmd other("Test:Other");
    other.setPostProcessingMode();
    current.put("Test:Other:PostProcessing:PostProcessingFile", project + "/res.tsr");
    // The file records which command created it. A result of Test:Fake is refused by Test:Other
    // during prepare, before anything is run.
    EXPECT_FALSE(other.prepare(true));
    EXPECT_EQ(other.getErrorMessage(), "The file '" + project + "/res.tsr' is no result of 'Test:Other'.\nIt is a result of 'Test:Fake'.");

    current.put("Test:Other:PostProcessing:PostProcessingFile", "");
    FakeCmd none("Test:Other");
    none.setPostProcessingMode();
    EXPECT_FALSE(none.prepare(true));
    EXPECT_EQ(none.getErrorMessage(), "No file given for post-processing.");
}

// A post-processing file that is missing or cannot be opened for writing
// (here a folder) is refused with its name.
TEST_F(CmdTest, PostProcessingFileThatIsMissingOrUnopenableIsNamed)
{
    // A folder passes the test for existence and fails only when it is opened, which leads to the
    // second message.
    QDir().mkpath(project + "/folder.tsr");
    const std::vector<std::pair<QString, QString>> cases = {
        {project + "/missing.tsr", "The file '" + project + "/missing.tsr' for post-processing does not exist."},
        {project + "/folder.tsr", "Can not open '" + project + "/folder.tsr' for post-processing."},
    };
    for (const auto& [file, message] : cases) {
        SettingsStore::instance().current.put("Test:Fake:PostProcessing:PostProcessingFile", file);
        FakeCmd cmd;
        cmd.setPostProcessingMode();
        EXPECT_FALSE(cmd.prepare(true));
        EXPECT_EQ(cmd.getErrorMessage(), message);
    }
}

// Recorders that behave as the macro subsystem's: nothing is taken while a
// command runs or while the session recorder is suspended.
using FakeMacroRecorder = testing::NameRecorder;

struct FakeSessionRecorder : SessionRecorderHooks
{
    bool suspended() override { return suspend; }
    void setSuspended(bool on) override { suspend = on; }
    // Counts also while suspended, unlike addCommand, so requests from a nested run are included
    // in the total.
    void takeUndoBackup() override { ++backups; }
    void addCommand(Cmd& cmd, SettingsMap&) override
    {
        // While the outer command runs the recorder is suspended, and the inner one is dropped
        // here.
        if (!suspend)
            added << cmd.getName();
    }
    bool suspend = false;
    int backups = 0;
    QStringList added;
};

class StructureCmd : public FakeCmd
{
public:
    using FakeCmd::FakeCmd;
    int modifiesStructure() override { return 1; }
};

TEST_F(CmdTest, NestedCommandsAreRecordedOnlyAsTheOuterOne)
{
    FakeMacroRecorder macro;
    FakeSessionRecorder session;
    // Both recorders are local objects behind global pointers. They have to be taken out again at
    // the end of the test, or later commands would call into destroyed objects.
    setMacroRecorder(&macro);
    setSessionRecorder(&session);
    StructureCmd outer("Test:Outer");
    outer.action = [](FakeCmd&) {
        StructureCmd inner("Test:Inner");
        return inner.execute();
    };
    EXPECT_TRUE(outer.execute());
    EXPECT_EQ(macro.recorded, QStringList{"Test:Outer"});
    EXPECT_EQ(session.added, QStringList{"Test:Outer"});
    EXPECT_EQ(session.backups, 2);
    // The flags must be back to false after the nested run too, otherwise nothing would be
    // recorded from then on.
    EXPECT_FALSE(macro.running);
    EXPECT_FALSE(session.suspend);

    // A failed run is recorded in the user's macro, but not in the session.
    FakeCmd failing("Test:Failing");
    // Fails by its return value, without an exception.
    failing.action = [](FakeCmd&) { return false; };
    EXPECT_FALSE(failing.execute());
    EXPECT_EQ(macro.recorded.last(), "Test:Failing");
    EXPECT_EQ(session.added, QStringList{"Test:Outer"});
    setMacroRecorder(nullptr);
    setSessionRecorder(nullptr);
}

TEST(PrintCommandLineErrorTest, PrintsTitleAndEveryLineWithTheCode)
{
    LogCapture log;
    printCommandLineError(CmdError("first\n\nthird"), "ERR_CMD", "Command-line macro execution error:");
    // The empty line in the middle is printed as well, with the code and its indent.
    EXPECT_EQ(log.text(), "ERR_CMD: Command-line macro execution error:\nERR_CMD:   first\nERR_CMD:   \nERR_CMD:   third\n");
}

TEST_F(CmdTest, ARunPrintsTheSectionTimersOfItsOwnRunOnly)
{
    { const TimerScope before("Earlier::section"); }
    FakeCmd cmd;
    // The braces end each timer at once. Two of them share a name but have different details; they
    // are expected as one line with two calls and the detail of the first.
    cmd.action = [](FakeCmd&) {
        { const TimerScope first("Voxelizer::addStackToVG", "first"); }
        { const TimerScope second("Voxelizer::addStackToVG", "second"); }
        { const TimerScope other("RamixStokesCmd::checkFlowPossible"); }
        return true;
    };
    setNoDebugPrefix(true);
    LogCapture log;
    EXPECT_TRUE(cmd.execute());
    setNoDebugPrefix(false);
    const QString text = log.qtext();
    // Builds the pattern for one line of the table: the label filled up to 60 characters, a time
    // below ten seconds with three decimals, and the count right-aligned in 8 places. The fixed
    // parts are escaped because labels contain brackets.
    const auto line = [](const QString& label, int calls) {
        return QRegularExpression::escape(QString(">>> %1 -- ").arg(label, -60)) + " {7}\\d\\.\\d{3}s "
               + QRegularExpression::escape(QString("(%1 calls)\n").arg(calls, 8));
    };
    // The pattern starts at the end of the error message and runs up to the closing line, so no
    // other section can stand in between. RamixStokesCmd comes first although it was timed last.
    const QRegularExpression sections("'\n\n" + line("RamixStokesCmd::checkFlowPossible", 1)
                                      + line("Voxelizer::addStackToVG [first]", 2) + "--- Finished Test:Fake");
    EXPECT_TRUE(sections.match(text).hasMatch()) << text.toStdString();
    // This section was timed before the command started, so the run must not count it as its own.
    EXPECT_FALSE(text.contains("Earlier::section"));
    // The timer table is shared, so it is emptied for the tests that follow.
    clearTimerTable();
}

}  // namespace
}  // namespace tessaro
