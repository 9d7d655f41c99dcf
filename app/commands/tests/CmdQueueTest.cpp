/*
 * Parses macro texts into a command queue, runs them and compares the outcome with exact error
 * texts and a record of what ran. The commands are fakes that testTable registers with the
 * factory; when run, most append their name and value to the list behind runLog(), which makes
 * order and parameters comparable afterwards. The fixture registers the table and empties the list
 * before a test, because both outlive it. Further tests drive the same queue through the
 * command-line runner and through the question asked before materials are replaced.
 */
#include "app/commands/CmdQueue.h"

#include "app/commands/CmdFactory.h"
#include "app/commands/CmdQueueRunner.h"
#include "app/commands/ColamerCmd_12R1.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/commands/tests/FakeCmd.h"
#include "core/startup/MessageBox.h"
#include "core/startup/tests/LogCapture.h"

#include <QCoreApplication>

namespace tessaro {
namespace {

using testing::FakeCmd;
using testing::LogCapture;

// What the commands of a test did, in order.
std::vector<QString>& runLog()
{
    // A function-local static lives as long as the process, so entries of one test would show up
    // in the next if SetUp did not clear it.
    static std::vector<QString> log;
    return log;
}

FakeCmd* makeRecording(const char* name)
{
    auto* cmd = new FakeCmd(QString::fromLatin1(name));
    // The value is taken when the command runs, not when it is made, so the entry shows the
    // parameters that arrived: the block { Value 1 } of Test:A gives "Test:A=1", an empty block
    // "Test:A=0".
    cmd->action = [](FakeCmd& c) {
        runLog().push_back(c.getName() + "=" + QString::number(c.value));
        return true;
    };
    return cmd;
}

// Runs once the queue is at the third command: a cancel request made while
// it runs, as the progress window's Cancel button does.
Cmd* makeCancelling()
{
    auto* cmd = makeRecording("Test:Cancel");
    // Replaces the recording action, so this entry has no "=value" part. The command itself still
    // succeeds; the queue has to notice the request before it starts the next command.
    cmd->action = [](FakeCmd& c) {
        runLog().push_back(c.getName());
        ProgressData::instance().requestCancel();
        return true;
    };
    return cmd;
}

Cmd* makeFailing()
{
    auto* cmd = makeRecording("Test:Fail");
    // The value in the text proves that the block reached the command: Value 3 gives "it broke3".
    // The return type is spelled out because a body that only throws would be deduced as void.
    cmd->action = [](FakeCmd& c) -> bool { throw CmdError("it broke" + QString::number(c.value)); };
    return cmd;
}

// Refuses its queued block with a plain runtime error, as the macro and
// script commands do.
class RefusingQueuedCmd : public FakeCmd
{
public:
    RefusingQueuedCmd()
        : FakeCmd(QStringLiteral("Test:Refuse"))
    {
    }
    void setQueuedParameters(SettingsMap&) override { throw std::runtime_error("no file named in the block"); }
};

// The key is what a macro writes and may differ from the name the command reports: Test:Old
// creates a Test:A. The last field marks a post-processing entry; there the creator returns a
// plain Test:A and the factory's result reports the longer name. The casts give the lambdas the
// common return type Cmd*.
const CmdTableEntry testTable[] = {
    {"Test:Refuse", [] { return static_cast<Cmd*>(new RefusingQueuedCmd); }, false},
    {"Test:A", [] { return static_cast<Cmd*>(makeRecording("Test:A")); }, false},
    {"Test:B", [] { return static_cast<Cmd*>(makeRecording("Test:B")); }, false},
    {"Test:C", [] { return static_cast<Cmd*>(makeRecording("Test:C")); }, false},
    {"Test:A:PostProcessing", [] { return static_cast<Cmd*>(makeRecording("Test:A")); }, true},
    {"Test:Old", [] { return static_cast<Cmd*>(makeRecording("Test:A")); }, false},
    {"Test:Cancel", makeCancelling, false},
    {"Test:Fail", makeFailing, false},
};

class CmdQueueTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        // The same table is added again for each test of the fixture, so the factory has to accept
        // names it already knows.
        addCommandTable(testTable, std::size(testTable));
        runLog().clear();
    }
};

TEST(CmdFactoryTest, CreatesOnlyExactlyRegisteredNames)
{
    // This test runs without the fixture and must register the table itself, or it would depend on
    // another test having run first.
    addCommandTable(testTable, std::size(testTable));
    auto cmd = createCmd("Test:A");
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->getName(), "Test:A");
    EXPECT_FALSE(cmd->isPostProcessing());
    // Other case, a trailing space, an empty name and a post-processing name without its own entry
    // all give null, although Test:A and Test:B are registered.
    for (const char* name : {"test:a", "Test:A ", "", "Test:B:PostProcessing"})
        EXPECT_EQ(createCmd(name), nullptr) << name;

    auto post = createCmd("Test:A:PostProcessing");
    ASSERT_NE(post, nullptr);
    EXPECT_TRUE(post->isPostProcessing());
    EXPECT_EQ(post->getName(), "Test:A:PostProcessing");

    // A legacy alias reports the current name.
    EXPECT_EQ(createCmd("Test:Old")->getName(), "Test:A");
}

TEST_F(CmdQueueTest, OldColamerCommandsStopWithAReadableError)
{
    // The old Colamer names come from this table; testTable does not hold them.
    addFrameworkCommands();
    for (const char* name : {"Colamer:SinglePass", "Colamer:MultiPass"}) {
        auto cmd = createCmd(name);
        ASSERT_NE(cmd, nullptr);
        // A command is still created for the old names, but it has no name of its own and changes
        // no structure. The refusal comes from the pre-check in parse, whose error quotes the name
        // as the macro wrote it.
        EXPECT_TRUE(cmd->getName().isEmpty());
        EXPECT_EQ(cmd->modifiesStructure(), 0);
    }
    CmdQueue queue;
    try {
        queue.parse("Colamer:MultiPass { }", Release2017, 2);
        FAIL();
    } catch (const CmdError& error) {
        EXPECT_EQ(error.getMessage(), "Cmd Queue: pre-checking of command no 1 'Colamer:MultiPass' failed:\nTessaro "
                                      "2012R1 macros of Colamer:SinglePass and Colamer:MultiPass are no longer "
                                      "supported in Tessaro.");
    }
}

TEST_F(CmdQueueTest, ParsesNamesWithTheirBlocksAndEmptyBlocks)
{
    CmdQueue queue;
    queue.parse("Test:A { Value 1 }\nTest:B {\n Value 2\n}", Release2017, 1);
    EXPECT_EQ(queue.commandNames(), QStringList({"Test:A", "Test:B"}));
    // After parsing, the queue stands at the first command, so its map can be read before anything
    // has run.
    EXPECT_EQ(queue.currentMap()->getInt("Value"), 1);

    CmdQueue empties;
    empties.parse("Test:A {} Test:B {} Test:C { Value 1 }", Release2017, 2);
    EXPECT_EQ(empties.commandNames(), QStringList({"Test:A", "Test:B", "Test:C"}));
    empties.executeAll("Executing Macro ...");
    EXPECT_EQ(runLog(), (std::vector<QString>{"Test:A=0", "Test:B=0", "Test:C=1"}));
}

TEST_F(CmdQueueTest, MissingBracketsAreASyntaxError)
{
    // In order: a last command without a block, a block that is not closed, a block without a
    // command name, and brackets nested inside a block. All four give the same text.
    for (const char* text : {"Test:A { Value 1 } Test:B", "Test:A { Value 1", "{ Value 1 }",
                             "Test:A { a { b } }"}) {
        // A new queue per text keeps whatever a failed parse leaves behind out of the next case.
        CmdQueue queue;
        try {
            queue.parse(text, Release2017, 1);
            ADD_FAILURE() << text;
        } catch (const CmdError& error) {
            EXPECT_EQ(error.getMessage(), "Cmd Queue: Syntax error in macro (check for missing brackets).") << text;
        }
    }
}

TEST_F(CmdQueueTest, EveryBadEntryIsReportedAtOnce)
{
    CmdQueue queue;
    try {
        // The three entries fail at different stages: an unknown name, a section opened in the map
        // and not closed, and a key that the command does not read. parse collects them and throws
        // once at the end, with a blank line between the messages.
        queue.parse("Test:Nope { } Test:A { <Open>\n } Test:B { Value 1\nColour red }", Release2017, 1);
        FAIL();
    } catch (const CmdError& error) {
        const QStringList parts = error.getMessage().split("\n\n");
        // The size is asserted first because parts[0] is read next.
        ASSERT_GE(parts.size(), 3) << error.getMessage().toStdString();
        EXPECT_EQ(parts[0], "Cmd Queue:: failure to make command no 1 'Test:Nope' check syntax (wrong command name?)");
        EXPECT_TRUE(error.getMessage().contains("Cmd Queue: error in reading map of command no 2 'Test:A' :\nSyntax error in map: "));
        EXPECT_TRUE(error.getMessage().contains(
            "Cmd Queue: pre-checking of command no 3 'Test:B' failed:\nKey 'Colour' in input map is not needed.\n"));
    }

    // A plain runtime error of a command's block ends the parse at once, as
    // a command error, which is what the callers handle.
    CmdQueue refused;
    try {
        // The refused block stands between two unknown names. The text expected below is the
        // refusal alone, so the error collected before it is dropped and the entry after it is not
        // reported.
        refused.parse("Test:Nope { } Test:Refuse { Value 1 } Test:Nope { }", Release2017, 1);
        ADD_FAILURE();
    } catch (const CmdError& error) {
        EXPECT_EQ(error.getMessage(), "no file named in the block");
    } catch (const std::exception& error) {
        ADD_FAILURE() << "escaped as " << error.what();
    }

    // The same block from an older macro passes.
    CmdQueue older;
    EXPECT_NO_THROW(older.parse("Test:B { Value 1\nColour red }", Release2015, 1));
}

TEST_F(CmdQueueTest, FailingPreparationStopsTheQueueAtThatCommand)
{
    CmdQueue queue;
    // Check level 1 lets the value -1 through parse. It is refused when Test:B is prepared, by
    // which time Test:A has already run.
    queue.parse("Test:A { Value 1 } Test:B { Value -1 } Test:C { }", Release2017, 1);
    const QString folder = getProjectFolder();
    try {
        queue.executeAll("Executing Macro ...");
        FAIL();
    } catch (const CmdError& error) {
        EXPECT_EQ(error.getMessage(), "Parser: checking of command 2: Test:B failed:\nValue must not be negative.");
    }
    EXPECT_EQ(runLog(), (std::vector<QString>{"Test:A=1"}));
    // The index counts from 0 while the error text counts from 1, so index 1 is "command 2". The
    // queue stays at the command that failed.
    EXPECT_EQ(queue.currentIndex(), 1);
    EXPECT_EQ(queue.currentCommandName(), "Test:B");
    EXPECT_EQ(getProjectFolder(), folder);
    // The exception leaves executeAll early, and the progress levels it opened must still be
    // closed.
    EXPECT_EQ(ProgressData::instance().levelCount(), 0);

    CmdQueue failing;
    failing.parse("Test:Fail { Value 3 }", Release2017, 1);
    try {
        failing.executeAll("x");
        FAIL();
    } catch (const CmdError& error) {
        // A failure while running is worded differently from a failed preparation, and the
        // command's own text follows on a new line.
        EXPECT_EQ(error.getMessage(), "Failure while executing Test:Fail:\nit broke3");
    }
}

TEST_F(CmdQueueTest, CancelBetweenCommandsStopsAfterTheRunningOne)
{
    CmdQueue queue;
    queue.parse("Test:A {} Test:B {} Test:Cancel {} Test:A { Value 4 } Test:B { Value 5 }", Release2017, 1);
    // The third command finishes and is logged; the exception comes before the fourth starts. The
    // index is then 3, the first command that did not run.
    EXPECT_THROW(queue.executeAll("Executing Macro ..."), CmdCancelled);
    EXPECT_EQ(runLog(), (std::vector<QString>{"Test:A=0", "Test:B=0", "Test:Cancel"}));
    EXPECT_EQ(queue.currentIndex(), 3);

    // The runner of the command line ends a cancelled run without an error.
    auto rest = std::make_unique<CmdQueue>();
    rest->parse("Test:Cancel {} Test:A {}", Release2017, 1);
    CmdQueueRunner runner(std::move(rest), false);
    LogCapture log;
    runner.run();
    // executeAll reports the cancel as an exception, but for the runner it is a normal end: exit
    // code 0 and no ERR_CMD lines.
    EXPECT_EQ(runner.exitCode(), 0);
    EXPECT_EQ(log.text().find("ERR_CMD"), std::string::npos);
}

TEST_F(CmdQueueTest, BlockKeysOverwriteTheCurrentSettings)
{
    // A reference to the shared settings, so values the queue writes are visible here. A block's
    // key Value lands under the command's name, as Test:A:Value.
    SettingsMap& current = SettingsStore::instance().current;
    current.put("Test:A:Value", 8);
    current.put("Test:A:ResultFile", "");
    CmdQueue queue;
    // An empty block overwrites nothing, so the 8 already in the settings is used. The block {
    // Value 9 } further down replaces it for good.
    queue.parse("Test:A { }", Release2017, 1);
    queue.executeStep();
    EXPECT_EQ(runLog(), (std::vector<QString>{"Test:A=8"}));
    queue.parse("Test:A { Value 9 }", Release2017, 1);
    queue.executeStep();
    EXPECT_EQ(current.getInt("Test:A:Value"), 9);
    queue.skipCurrent();
    EXPECT_TRUE(queue.currentCommandName().isEmpty());
    // Past the last command the name is empty and the map is null, so callers must test the
    // pointer before using it.
    EXPECT_EQ(queue.currentMap(), nullptr);

    CmdQueue added;
    SettingsMap map;
    map.put("Value", 11);
    // Adds a command from a ready map instead of macro text. An unknown name throws right here,
    // not when the queue runs.
    added.addCommand("Test:B", map, 2);
    added.executeStep();
    EXPECT_EQ(runLog().back(), "Test:B=11");
    EXPECT_THROW(added.addCommand("Test:Nope", map, 2), CmdError);
}

TEST_F(CmdQueueTest, RunnerReportsAFailedCommandWithExitCodeOne)
{
    auto queue = std::make_unique<CmdQueue>();
    queue->parse("Test:A {} Test:Fail { Value 1 } Test:B {}", Release2017, 1);
    // The runner takes over the queue; the local pointer is null from here on, so the outcome is
    // read from the exit code, the log and runLog().
    CmdQueueRunner runner(std::move(queue), false);
    LogCapture log;
    runner.run();
    EXPECT_EQ(runner.exitCode(), 1);
    // The error is split at its line breaks and each piece gets the code in front, so log filters
    // find the continuation line "it broke1" too. The title is not indented, the message lines
    // are.
    EXPECT_NE(log.text().find("ERR_CMD: Command-line macro execution error:\n"
                              "ERR_CMD:   Failure while executing Test:Fail:\nERR_CMD:   it broke1\n"),
              std::string::npos)
        << log.text();
    EXPECT_NE(log.text().find("\n** Critical **\n Command-line macro execution error\n"), std::string::npos);
    // This switch is global, so it must be off again even after a failed run.
    EXPECT_FALSE(messageBoxWaitMode);
    EXPECT_EQ(runLog(), (std::vector<QString>{"Test:A=0"}));
}

// In the window the user may keep the materials of the current settings when a
// queued command is loaded into them; the block's other keys are taken.
TEST_F(CmdQueueTest, ExtractingAskedToKeepTheMaterialsLeavesThemInTheSettings)
{
    struct AnswerHost : MessageBoxHost
    {
        // Claims that a box can be shown, so that the question reaches showBox, which records it
        // and returns the chosen answer.
        bool canShowBox() const override { return true; }
        unsigned int showBox(int, QWidget*, const QString& title, const QString& text, unsigned int,
                             unsigned int defaultButton, bool) override
        {
            asked << title + ": " + text;
            seenDefault = defaultButton;
            return answer;
        }
        QWidget* mainWindow() const override { return nullptr; }
        void setMainWindow(QWidget*) override {}
        unsigned int answer = MsgNo;
        unsigned int seenDefault = 0;
        QStringList asked;
    };
    SettingsMap& current = SettingsStore::instance().current;
    for (const unsigned int answer : {MsgNo, MsgYes}) {
        // The settings are put back in both passes, so the first pass cannot decide the result of
        // the second.
        current.put("Test:A:ConstituentMaterials", "old");
        current.put("Test:A:Value", 1);
        CmdQueue queue;
        queue.parse("Test:A { Value 7\nConstituentMaterials new\n }", Release2014, 0);
        AnswerHost host;
        host.answer = answer;
        MessageBoxHost* saved = MessageBoxHost::instance();
        // The host is a local object behind a global pointer. The saved one must be installed
        // again before this pass ends, or the pointer would dangle.
        MessageBoxHost::install(&host);
        Config::instance().setMode(true, true);
        queue.extractToSettings();
        Config::instance().setMode(false, false);
        MessageBoxHost::install(saved);

        EXPECT_EQ(host.asked, QStringList{"Tessaro: Do you want to update the 'ConstituentMaterials'?"});
        EXPECT_EQ(host.seenDefault, static_cast<unsigned int>(MsgYes));
        EXPECT_EQ(current.getString("Test:A:ConstituentMaterials"), answer == MsgNo ? "old" : "new");
        EXPECT_EQ(current.getInt("Test:A:Value"), 7);
        // Extracting copies the block into the settings without running the command or moving the
        // queue on.
        EXPECT_EQ(queue.currentIndex(), 0);
    }
}

}  // namespace
}  // namespace tessaro
