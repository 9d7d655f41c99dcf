/*
 * Exercises macro recording from start() to stop(), and the text writers beneath it. The fixture
 * tests run commands through the factory and Cmd::execute(), then compare the file on disk; the
 * literal tests call the static writers directly, without a recording. The recorder, the current
 * settings and the current directory are shared by the whole process, so SetUp() resets them and
 * TearDown() ends a recording that is still open. Tagged files are complete after stop(), which is
 * why the tests stop before they read one back.
 */
#include "app/macros/MacroRecorder.h"

#include "app/commands/CmdError.h"
#include "app/commands/CmdFactory.h"
#include "app/commands/CmdQueue.h"
#include "app/core/TS.h"
#include "app/generalcommands/GeneralCommandTable.h"
#include "app/macros/ExecuteTvmCmd.h"
#include "app/macros/MacroFile.h"
#include "app/macros/VaryTvmCmd.h"
#include "app/macros/tests/MacroTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/tests/AnsweringBoxes.h"
#include "core/startup/SettingsStore.h"
#include "core/testsupport/TestDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <array>
#include <stdexcept>
#include <vector>

namespace tessaro {
namespace {

// The factory creates a new command object for each execution, so the count cannot live in the
// command. SetUp() sets it back to zero.
int& runs()
{
    static int count = 0;
    return count;
}

// Counts its runs; a value containing "bad" fails after its parameters are read.
class RecordCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Test:Record"); }
    bool run() override
    {
        // Counted before the value is judged, so that a failing run counts as well.
        ++runs();
        if (!m_value.contains(QLatin1String("bad")))
            return true;
        m_errorMessage = QStringLiteral("refused");
        return false;
    }
    bool checkPreconditions() override { return true; }
    // Keeps both values in members, from which writeParameters() hands them back. The key with a
    // colon gives the recordings a nested block to show.
    bool readParameters(SettingsMap& map) override
    {
        m_value = map.getString(QStringLiteral("Value"));
        m_count = map.getInt(QStringLiteral("Block:Count"));
        return true;
    }
    bool writeParameters(SettingsMap& map) override
    {
        map.put(QStringLiteral("Value"), m_value);
        map.put(QStringLiteral("Block:Count"), m_count);
        return true;
    }

private:
    QString m_value;
    int m_count = 0;
};

// Each instantiation is a plain function, so its address can stand in the command table.
template <typename T>
Cmd* make()
{
    return new T;
}

// The two real macro commands are registered beside the counting one, so that a macro run from a
// test can in turn execute Test:Record.
const CmdTableEntry commands[] = {
    {"Test:Record", make<RecordCmd>, false},
    {"Tessaro:ExecuteMacro", make<ExecuteTvmCmd>, false},
    {"Tessaro:VaryMacro", make<VaryTvmCmd>, false},
};

SettingsMap recordMap(const QString& value, int count)
{
    SettingsMap map;
    map.put(QStringLiteral("Value"), value);
    map.put(QStringLiteral("Block:Count"), count);
    return map;
}

// A file that cannot be opened reads as an empty text, so the comparison that uses it fails
// instead of the helper.
QString text(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Each test records in an empty project folder of its own, in
// command-line mode, so question boxes answer with their default button.
class MacroRecorderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int counter = 0;
        project = QString::fromStdString(testing::testDir().string()) + QStringLiteral("/recorder%1").arg(++counter);
        QDir().mkpath(project);
        setProjectFolder(project);
        QDir::setCurrent(project);
        Config::instance().setMode(false, false);
        // The settings are a singleton; without this, parameters merged by an earlier test would
        // still be there.
        SettingsStore::instance().current.clear();
        addCommandTable(commands, std::size(commands));
        addGeneralCommands();
        runs() = 0;
        MacroRecorder::instance();
        // This is the macro that recordSession() executes. Its command raises the run count, but
        // must not show up in the recording.
        put(project + "/inner.tmc",
            "<Header>\n  Release 2017\n</Header>\n<Macro>\nTest:Record {\n  Value inner\n  Block:Count 1\n}\n</Macro>\n");
    }
    // Also covers a test that an assertion ended early, which would otherwise leave the next one
    // with an open recording. Since most tests stop by themselves, stop() is often called here
    // with nothing being recorded.
    void TearDown() override { MacroRecorder::instance().stop(); }

    static QByteArray bytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void put(const QString& path, const QByteArray& content)
    {
        // Creates the parent folders first, so that a path such as mymacro/old.txt can be given
        // directly.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Runs a command the way dialogs do: its parameters in the current
    // settings, then the executor.
    static bool execute(const QString& name, const SettingsMap& parameters)
    {
        SettingsMap& current = SettingsStore::instance().current;
        // The prefix places the parameters under the command's name. It must be reset before the
        // command runs, because the settings are shared and later access would otherwise still
        // start from this command's block.
        current.setPrefix(name);
        current.merge(&parameters);
        current.resetPrefix();
        std::unique_ptr<Cmd> cmd = createCmd(name);
        // An unknown command name counts as failure, like a command that refuses to run.
        return cmd && cmd->execute();
    }

    static SettingsMap macroMap()
    {
        SettingsMap map;
        map.put(QStringLiteral("FileName"), QStringLiteral("inner.tmc"));
        return map;
    }

    // Three top-level commands: one succeeds, one fails after it is read, and
    // a macro whose inner command must not appear.
    void recordSession()
    {
        EXPECT_TRUE(execute("Test:Record", recordMap("first", 2)));
        EXPECT_FALSE(execute("Test:Record", recordMap("bad one", 3)));
        EXPECT_TRUE(execute("Tessaro:ExecuteMacro", macroMap()));
        // Three runs: the first command, the failing one, and the one inside the macro.
        EXPECT_EQ(runs(), 3);
    }

    // Builds the expected body with the recorder's own writer. A comparison with it therefore
    // proves which commands were recorded, in which order and with which values; the exact wording
    // is pinned by the literal tests further down.
    static QString entries(bool scriptingForm)
    {
        QString expected;
        QTextStream stream(&expected);
        MacroRecorder::writeCommand(stream, "Test:Record", recordMap("first", 2), true, scriptingForm);
        MacroRecorder::writeCommand(stream, "Test:Record", recordMap("bad one", 3), true, scriptingForm);
        // As the command writes its parameters back after reading them.
        SettingsMap executed;
        ExecuteTvmCmd macro;
        SettingsMap given = macroMap();
        // ExecuteTvmCmd may change its parameters while reading them, so the expected entry is
        // taken from what it writes back rather than from the map it was given.
        EXPECT_TRUE(macro.readParameters(given));
        macro.writeParameters(executed);
        MacroRecorder::writeCommand(stream, "Tessaro:ExecuteMacro", executed, true, scriptingForm);
        stream.flush();
        return expected;
    }

    QString project;
};

TEST_F(MacroRecorderTest, TaggedRecordingHoldsTheTopLevelCommandsAndReadsBack)
{
    MacroRecorder& recorder = MacroRecorder::instance();
    // The third flag selects the own-folder mode and the last one the scripting form.
    recorder.start("rec.tmc", true, false, false, false);
    ASSERT_TRUE(MacroRecorder::isRecording());
    recordSession();
    recorder.stop();
    EXPECT_FALSE(MacroRecorder::isRecording());

    const QString content = text(project + "/rec.tmc");
    // The header and description in front of this part contain the time of recording, so the text
    // is searched for it instead of being compared from the start.
    const QString macroStart = MacroRecorder::recordingTemplate() + "<Macro>\n\n";
    ASSERT_TRUE(content.startsWith("<Header>\n"));
    const qsizetype body = content.indexOf(macroStart);
    ASSERT_GE(body, 0);
    // Comparing the whole rest shows that nothing else was recorded, neither the inner command nor
    // any extra entry.
    EXPECT_EQ(content.mid(body + macroStart.size()), entries(false) + "</Macro>\n");

    MacroFile macro;
    macro.load(project + "/rec.tmc");
    CmdQueue queue;
    // 5 is the number that MacroFile gives for release 2017.
    queue.parse(macro.expandWithDefaults(), 5, 2);
    // The failed command is among the three, and the macro counts as one.
    ASSERT_EQ(queue.size(), 3);
    EXPECT_EQ(queue.currentCommandName(), "Test:Record");
    EXPECT_EQ(queue.currentMap()->getInt("Block:Count"), 2);
}

TEST_F(MacroRecorderTest, ScriptingRecordingIsTheWritersTextAsUtf8)
{
    MacroRecorder& recorder = MacroRecorder::instance();
    recorder.start("rec.py", true, false, false, true);
    ASSERT_TRUE(MacroRecorder::isRecording());
    recordSession();
    recorder.stop();

    const QString content = text(project + "/rec.py");
    // The check stops after the key and resumes with the value in the next one, so the padding
    // between them is left open. The entries further down look up Header['Release'], so the script
    // depends on this dictionary.
    ASSERT_TRUE(content.startsWith("# -*- coding: utf-8 -*-\nHeader =  { \n  'Release' "))
        << content.left(120).toStdString();
    EXPECT_TRUE(content.contains(": '2017',\n"));
    EXPECT_TRUE(content.contains("\n\nDescription = '''\nMacro file for Tessaro 2017\nrecorded at "));
    const qsizetype body = content.indexOf(MacroRecorder::scriptTemplate());
    ASSERT_GE(body, 0);
    // The commands must be the last thing in the file, since a script needs no counterpart to the
    // closing Macro tag.
    EXPECT_EQ(content.mid(body + MacroRecorder::scriptTemplate().size()), entries(true)) << "no closing line";
    // The argument variable is named after the part behind the colon, so Test:Record gives
    // Record_args.
    EXPECT_TRUE(content.contains("# ------------------- Test:Record ---------------------\n"
                                 "Record_args = {\n  'Value' : 'bad one',\n  'Block' : {\n    'Count' : 3\n  }\n}\n\n"
                                 "ts.runCmd(\"Test:Record\", Record_args, Header['Release'])\n\n"))
        << "a command that fails after it is read stays in the macro";
}

TEST_F(MacroRecorderTest, FileThatCannotBeCreatedFailsTheStartAndAFailedAppendIsLogged)
{
    MacroRecorder& recorder = MacroRecorder::instance();
    const QString missing = project + "/missing/rec.tmc";
    // Unlike the static startFile(), start() reports a file it cannot create, and no recording may
    // be active afterwards.
    EXPECT_EQ(testing::errorOf<CmdError>([&] { recorder.start(missing, true, false, false, false); }),
              "Could not write file '" + missing + "'.");
    EXPECT_FALSE(MacroRecorder::isRecording());

    recorder.start("rec.tmc", true, false, false, false);
    // This works because the file is opened again for each entry: with a folder of the same name
    // in its place, the next append has to fail.
    ASSERT_TRUE(QFile::remove(project + "/rec.tmc"));
    ASSERT_TRUE(QDir(project).mkdir("rec.tmc")) << "a folder in its place cannot be appended to";
    testing::MacroLogCapture log;
    // The command itself still succeeds. A lost entry goes to the log and does not disturb the
    // user's work.
    EXPECT_TRUE(execute("Test:Record", recordMap("lost", 1)));
    EXPECT_TRUE(log.text().contains("Could not append to the macro file '" + project + "/rec.tmc'."));
}

TEST_F(MacroRecorderTest, ExistingMacroIsBackedUpAndASecondStartClosesTheFirst)
{
    put(project + "/mymacro.tmc", "old");
    MacroRecorder& recorder = MacroRecorder::instance();
    recorder.start("mymacro.tmc", true, false, false, false);  // without a window Yes answers
    ASSERT_TRUE(MacroRecorder::isRecording());
    // Each back-up gets its own folder, so archived macros do not overwrite each other.
    const QStringList stamps = QDir(project + "/00TessaroBackUp").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(stamps.size(), 1);
    // The name is built from macro name, date, time and process number, for example
    // mymacro_2026Dec18_10-11-12_pid4711.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^mymacro_\\d{4}[A-Z][a-z]{2}\\d{2}_\\d{2}-\\d{2}-\\d{2}_pid%1$")
                                       .arg(QCoreApplication::applicationPid()))
                    .match(stamps.first())
                    .hasMatch())
        << stamps.first().toStdString();
    EXPECT_EQ(bytes(project + "/00TessaroBackUp/" + stamps.first() + "/mymacro.tmc"), "old");
    EXPECT_TRUE(text(project + "/mymacro.tmc").startsWith("<Header>"));

    // Starting again without a stop must first complete the running macro. No command was
    // executed, so the closing tag directly follows the blank line after the opening one.
    recorder.start("second.tmc", true, false, false, false);
    EXPECT_TRUE(text(project + "/mymacro.tmc").endsWith("<Macro>\n\n</Macro>\n"));
}

TEST_F(MacroRecorderTest, OwnFolderRecordingStartsWithTheFolderAndEndsWithTheReturn)
{
    MacroRecorder& recorder = MacroRecorder::instance();
    // Here the second flag is false and a Preferences entry follows the folder; with true, as in
    // the tagged test above, the body holds no such entry.
    recorder.start("mymacro.tmc", false, true, true, false);
    ASSERT_TRUE(MacroRecorder::isRecording());
    // The current directory moves into the new folder while the macro file stays beside it.
    // Canonical paths are compared because the temporary directory may be reached through a
    // symbolic link.
    EXPECT_EQ(QDir::current().canonicalPath(), QDir(project + "/mymacro").canonicalPath());
    recorder.stop();
    EXPECT_EQ(QDir::current().canonicalPath(), QDir(project).canonicalPath());

    MacroFile macro;
    macro.load(project + "/mymacro.tmc");
    CmdQueue queue;
    queue.parse(macro.expandWithDefaults(), 5, 2);
    // The test executes no command between start and stop, so all three entries come from the
    // recorder's own steps.
    ASSERT_EQ(queue.size(), 3);
    EXPECT_EQ(queue.currentCommandName(), "Tessaro:CreateProjectFolder");
    EXPECT_EQ(QDir(queue.currentMap()->getString("FolderName")).canonicalPath(),
              QDir(project + "/mymacro").canonicalPath());
    queue.skipCurrent();
    EXPECT_EQ(queue.currentCommandName(), "Tessaro:Preferences") << "the preferences follow the folder";
    queue.skipCurrent();
    EXPECT_EQ(queue.currentCommandName(), "Tessaro:ChangeProjectFolder");
    EXPECT_EQ(QDir(queue.currentMap()->getString("FolderName")).canonicalPath(), QDir(project).canonicalPath())
        << "the return to the parent folder";
}

TEST_F(MacroRecorderTest, BackUpNeverMovesTheProjectFolderItself)
{
    // "..tmc" names the macro "." and ".tmc" names none: neither is a macro folder.
    for (const char* name : {"..tmc", ".tmc"}) {
        // Appended to the project path, both names lead back to the project folder itself. If it
        // were moved to the archive as the macro folder, this file would disappear with it.
        put(project + "/keep.txt", "keep");
        put(project + "/" + name, "old");
        MacroRecorder::instance().start(QString::fromLatin1(name), true, true, false, false);
        MacroRecorder::instance().stop();
        // The own-folder mode may have changed the current directory, and the next round passes a
        // relative name again.
        QDir::setCurrent(project);
        EXPECT_EQ(bytes(project + "/keep.txt"), "keep") << name;
        EXPECT_TRUE(QFileInfo(project + "/00TessaroBackUp").isDir()) << name;
    }
}

TEST_F(MacroRecorderTest, TheAnswerToTheExistingMacroQuestionDecides)
{
    // An entry in asked is made of title, text, button mask and default button, joined by slashes.
    // This tail therefore fixes which buttons are offered and that Yes is the default.
    const QString buttons = "/" + QString::number(MsgYes | MsgNo | MsgCancel) + "/" + QString::number(MsgYes);
    const QString tail = "('No' will erase and overwrite old macro)\n('Cancel' allows to set a different macro name)";
    MacroRecorder& recorder = MacroRecorder::instance();

    // Cancel: nothing is recorded and the old macro stays. Without the
    // own-folder mode the macro folder is no part of the question.
    put(project + "/mymacro.tmc", "old");
    // The folder exists from the beginning, so the first question shows that it is left out
    // without the own-folder mode.
    put(project + "/mymacro/old.txt", "old");
    {
        testing::AnsweringBoxes boxes(MsgCancel);
        recorder.start("mymacro.tmc", true, false, false, false);
        EXPECT_EQ(boxes.asked, QStringList{"Tessaro/Macro file 'mymacro.tmc' exists in the project folder.\n\n"
                                           "Back-up old file in 00TessaroBackUp in your project folder?\n\n"
                                           + tail + buttons});
    }
    EXPECT_FALSE(MacroRecorder::isRecording());
    // Cancelling must leave the disk as it was: the old macro is intact and no archive folder has
    // been made.
    EXPECT_EQ(bytes(project + "/mymacro.tmc"), "old");
    EXPECT_FALSE(QFileInfo::exists(project + "/00TessaroBackUp"));

    // No in own-folder mode: the old file and the old macro folder are erased.
    {
        testing::AnsweringBoxes boxes(MsgNo);
        // Same files as before, but now with the own-folder mode, so the question names both and
        // speaks of files in the plural.
        recorder.start("mymacro.tmc", true, true, false, false);
        EXPECT_EQ(boxes.asked,
                  QStringList{"Tessaro/Macro file 'mymacro.tmc' and macro folder 'mymacro' exists in the project "
                              "folder.\n\nBack-up old files in 00TessaroBackUp in your project folder?\n\n"
                              + tail + buttons});
    }
    ASSERT_TRUE(MacroRecorder::isRecording());
    // The folder may exist again, as the new recording uses it, so the test looks for the old file
    // inside it.
    EXPECT_FALSE(QFileInfo::exists(project + "/mymacro/old.txt"));
    EXPECT_TRUE(text(project + "/mymacro.tmc").startsWith("<Header>"));
    EXPECT_FALSE(QFileInfo::exists(project + "/00TessaroBackUp"));
    recorder.stop();

    // Only the folder, in own-folder mode: the question names the folder alone.
    ASSERT_TRUE(QFile::remove(project + "/mymacro.tmc"));
    {
        testing::AnsweringBoxes boxes(MsgCancel);
        recorder.start("mymacro.tmc", true, true, false, false);
        EXPECT_EQ(boxes.asked,
                  QStringList{"Tessaro/ and macro folder 'mymacro' exists in the project folder.\n\n"
                              "Back-up old files in 00TessaroBackUp in your project folder?\n\n"
                              + tail + buttons});
    }
    EXPECT_FALSE(MacroRecorder::isRecording());
    EXPECT_TRUE(QFileInfo(project + "/mymacro").isDir());
}

TEST_F(MacroRecorderTest, OwnFolderBackUpMovesTheOldMacroFolderToo)
{
    put(project + "/mymacro.tmc", "old");
    put(project + "/mymacro/old.txt", "old result");
    MacroRecorder& recorder = MacroRecorder::instance();
    {
        testing::AnsweringBoxes boxes(MsgYes);
        // One answer must cover the file and the folder together.
        recorder.start("mymacro.tmc", true, true, false, false);
        // The folder is gone before the new project folder is made, so that
        // command finds nothing to ask about.
        EXPECT_EQ(boxes.asked.size(), 1) << boxes.asked.join("\n").toStdString();
    }
    ASSERT_TRUE(MacroRecorder::isRecording());
    recorder.stop();
    // File and folder belong to one back-up and must end up under the same stamp.
    const QStringList stamps = QDir(project + "/00TessaroBackUp").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(stamps.size(), 1);
    const QString archived = project + "/00TessaroBackUp/" + stamps.first();
    EXPECT_EQ(bytes(archived + "/mymacro.tmc"), "old");
    EXPECT_EQ(bytes(archived + "/mymacro/old.txt"), "old result");
    EXPECT_FALSE(QFileInfo::exists(project + "/mymacro/old.txt")) << "the recording's folder starts empty";
}

TEST_F(MacroRecorderTest, ArchiveThatCannotBeMadeFailsTheStart)
{
    put(project + "/mymacro.tmc", "old");
    // A plain file with the archive's name makes it impossible to create the folder.
    put(project + "/00TessaroBackUp", "a file in the archive's place");
    MacroRecorder& recorder = MacroRecorder::instance();
    EXPECT_EQ(testing::errorOf<CmdError>([&] { recorder.start("mymacro.tmc", true, false, false, false); }),
              "Could not create archive directory '" + project + "/00TessaroBackUp'.");
    EXPECT_FALSE(MacroRecorder::isRecording());
    // Failing to archive has to end the start before the new macro is written, otherwise the old
    // one would be lost without a copy.
    EXPECT_EQ(bytes(project + "/mymacro.tmc"), "old");
}

// The macro commands take their values from the settings under the macro's
// identifier, but a recording holds them directly under the command, as
// macro files and the variation's loops expect.
TEST_F(MacroRecorderTest, MacroCommandsAreRecordedInTheirMacroForm)
{
    // The variable has no default, so the value reaches the inner command through the settings or
    // not at all.
    put(project + "/vary.tmc", "<Header>\n  Release 2017\n</Header>\n<Variables>\n  NumberOfVariables 1\n"
                               "  <Variable1>\n    Name A\n    Type int\n  </Variable1>\n</Variables>\n"
                               "<Macro>\nTest:Record {\n  Value %1\n  Block:Count 1\n}\n</Macro>\n");
    // The settings keep the values of each macro file under an identifier made from its absolute
    // path, so variables of the same name in two macros do not collide.
    const QString identifier = makeIdentifierFromFileName(project + "/vary.tmc");
    SettingsMap variation;
    variation.put(QStringLiteral("FileName"), QStringLiteral("vary.tmc"));
    variation.put(QStringLiteral("ContinueOnError"), false);
    variation.put(identifier + ":A:Variation", QStringLiteral("VARY"));
    variation.put(identifier + ":A:ValueList", QStringLiteral("1,2"));
    SettingsMap once;
    once.put(QStringLiteral("FileName"), QStringLiteral("vary.tmc"));
    once.put(identifier + ":A", QStringLiteral("7"));

    MacroRecorder& recorder = MacroRecorder::instance();
    recorder.start("rec.py", true, false, false, true);
    ASSERT_TRUE(MacroRecorder::isRecording());
    // The inner macro runs for 1 and for 2, but the script must show the variation as one loop and
    // not as two recorded commands.
    EXPECT_TRUE(execute("Tessaro:VaryMacro", variation));
    recorder.stop();
    const QString script = text(project + "/rec.py");
    // The identifier is gone from the key, which is plain 'A', and the relative file name has
    // become absolute.
    EXPECT_TRUE(script.contains("A_values = [u'1', u'2']\n\nfor i in xrange(len(A_values)):\n  args = {\n"
                                "    'FileName' : '" + project + "/vary.tmc',\n    'A' : A_values[i]\n  }\n"))
        << script.toStdString();

    recorder.start("rec.tmc", true, false, false, false);
    EXPECT_TRUE(execute("Tessaro:ExecuteMacro", once));
    recorder.stop();
    MacroFile macro;
    macro.load(project + "/rec.tmc");
    CmdQueue queue;
    queue.parse(macro.expandWithDefaults(), 5, 0);
    ASSERT_EQ(queue.size(), 1);
    // The recorded file holds the short key, and parsing it puts the value 7 back under the
    // identifier, where the command looks for it.
    EXPECT_FALSE(macro.macroText().contains(identifier)) << macro.macroText().toStdString();
    EXPECT_EQ(queue.currentMap()->getString(identifier + ":A"), "7") << "the queue holds the settings form";
}

TEST(MacroScriptLiteralTest, ValuesAreTypedAsTheInterpreterTypesThem)
{
    // Integers lose sign and leading zeros where these add nothing: 007 gives 7, and 3000000000
    // stays whole beyond 32 bits. Other numbers take the interpreter's own notation, so 1e3
    // becomes 1000.0 and 1e16 becomes 1e+16. Truth words may have any case and blanks around them,
    // while " word " keeps its blanks. Commas make a list whose parts are typed singly. Quotes,
    // backslashes, control and non-ASCII characters lead to an escaped u'' literal, and inf needs
    // float() because the bare word would be an undefined name.
    const std::vector<std::pair<QString, QString>> cases = {
        {"007", "7"},
        {"-0", "0"},
        {"+12", "12"},
        {"3000000000", "3000000000"},
        {"1e3", "1000.0"},
        {"0.1", "0.1"},
        {"1e16", "1e+16"},
        {"1.5e-5", "1.5e-05"},
        {"0.0001", "0.0001"},
        {"-2.5", "-2.5"},
        {"TRUE", "True"},
        {" true ", "True"},
        {"false", "False"},
        {"", "''"},
        {"abc", "'abc'"},
        {" word ", "' word '"},
        {"a,,b", "['a', '', 'b']"},
        {"1,2.5,x", "[1, 2.5, 'x']"},
        {QString::fromUtf8("Grüße"), QString::fromUtf8("u'Grüße'")},
        {"it's", "u'it\\'s'"},
        {"C:\\data", "u'C:\\\\data'"},
        {"two\nlines", "u'two\\nlines'"},
        {QString("tab\t\x01\r"), "u'tab\\t\\x01\\r'"},
        {"inf", "float('inf')"},
    };
    for (const auto& [value, literal] : cases)
        EXPECT_EQ(MacroRecorder::scriptValueLiteral(value), literal) << value.toStdString();
    // The text literal skips the typing and carries the u prefix even for plain ASCII, where the
    // value literal gives 'abc'. The variation uses this form to hand values on as text.
    EXPECT_EQ(MacroRecorder::scriptTextLiteral("abc"), "u'abc'");
    EXPECT_EQ(MacroRecorder::scriptTextListLiteral({"a", "b'"}), "[u'a', u'b\\'']");
}

TEST(MacroScriptLiteralTest, MapsBecomeIndentedDictionaries)
{
    SettingsMap map;
    map.put("Nx", 100);
    map.put("Domain:Periodic", true);
    // A key joined with colons opens a nested dictionary for its first part.
    EXPECT_EQ(MacroRecorder::scriptDictText(map, 0), "{\n  'Nx' : 100,\n  'Domain' : {\n    'Periodic' : True\n  }\n}");
    // The indent applies to the lines after the first one, because the opening brace follows text
    // such as "args = ". An empty map at level 1 therefore gives an unindented opening and an
    // indented closing brace.
    EXPECT_EQ(MacroRecorder::scriptDictText(SettingsMap(), 1), "{\n  }");
    SettingsMap wide;
    wide.put(QString::fromUtf8("Größe"), 1);
    // A non-ASCII value becomes a u'' literal, but the same characters in a key are an error.
    EXPECT_THROW(MacroRecorder::scriptDictText(wide, 0), std::runtime_error);
}

TEST(MacroScriptLiteralTest, CommandEntriesCallRunCmdWithTheHeaderRelease)
{
    SettingsMap map;
    map.put("FileName", QStringLiteral("s.gdt"));
    QString script;
    QTextStream stream(&script);
    MacroRecorder::writeCommand(stream, "Tessaro:LoadFile", map, true, true);
    // The argument name must be a valid Python identifier: the dash becomes an underscore, and one
    // is put in front because a name cannot begin with a digit. The indent level 1 shifts each
    // written line by two blanks, and with false the comment line is left out.
    MacroRecorder::writeScriptCommand(stream, "Test:3D-View", map, 1, false);
    stream.flush();
    EXPECT_EQ(script, "# ------------------- Tessaro:LoadFile ---------------------\n"
                      "LoadFile_args = {\n  'FileName' : 's.gdt'\n}\n\n"
                      "ts.runCmd(\"Tessaro:LoadFile\", LoadFile_args, Header['Release'])\n\n"
                      "  _3D_View_args = {\n    'FileName' : 's.gdt'\n  }\n\n"
                      "  ts.runCmd(\"Test:3D-View\", _3D_View_args, Header['Release'])\n\n");
}

// Each triple holds key, variation and values. VARY gives the variable a loop, the key of another
// variable makes it follow that one, and NONE fixes it to one value. The file name contains a
// backslash and an apostrophe, so each expected script also shows both escaped.
SettingsMap varyMap(const std::vector<std::array<const char*, 3>>& variables, const char* continueOnError = "false")
{
    SettingsMap map;
    map.put("FileName", QStringLiteral("C:\\m's.tmc"));
    map.put("ContinueOnError", QString::fromLatin1(continueOnError));
    for (const auto& [key, variation, values] : variables) {
        const QString k = QString::fromLatin1(key);
        map.put(k + ":Variation", QString::fromLatin1(variation));
        // A fixed variable stores one Value, the others a comma-separated ValueList.
        map.put(k + (QLatin1String(variation) == "NONE" ? ":Value" : ":ValueList"), QString::fromLatin1(values));
    }
    return map;
}

// Goes through writeCommand(), so these tests also show that VaryMacro entries are written as
// loops instead of as a plain command call.
QString vary(const SettingsMap& map)
{
    QString script;
    QTextStream stream(&script);
    MacroRecorder::writeCommand(stream, "Tessaro:VaryMacro", map, true, true);
    stream.flush();
    return script;
}

TEST(MacroScriptLiteralTest, VariationBecomesLoopsWithFollowersSharingTheIndex)
{
    // A has three values and B follows it, so one loop with index i serves both: the second pass
    // runs with 2 and y. C stays fixed and comes before the varied entries.
    EXPECT_EQ(vary(varyMap({{"A", "VARY", "1,2,3"}, {"B", "A", "x,y,z"}, {"C", "NONE", "7"}})),
              "A_values = [u'1', u'2', u'3']\n"
              "B_values = [u'x', u'y', u'z']\n"
              "\nfor i in xrange(len(A_values)):\n"
              "  args = {\n"
              "    'FileName' : 'C:\\\\m\\'s.tmc',\n"
              "    'C' : u'7',\n"
              "    'A' : A_values[i],\n"
              "    'B' : B_values[i]\n"
              "  }\n\n"
              "  ts.runCmd(\"Tessaro:ExecuteMacro\", args, \"2017\")\n\n");
    // Two independent variables give nested loops with i and j, here two by two, so four runs. The
    // empty part of "a,,b" is dropped, while scriptValueLiteral() keeps it as ''.
    EXPECT_EQ(vary(varyMap({{"P", "VARY", "1,2"}, {"Q", "VARY", "a,,b"}})),
              "P_values = [u'1', u'2']\n"
              "\nfor i in xrange(len(P_values)):\n"
              "  Q_values = [u'a', u'b']\n"
              "\n  for j in xrange(len(Q_values)):\n"
              "    args = {\n"
              "      'FileName' : 'C:\\\\m\\'s.tmc',\n"
              "      'P' : P_values[i],\n"
              "      'Q' : Q_values[j]\n"
              "    }\n\n"
              "    ts.runCmd(\"Tessaro:ExecuteMacro\", args, \"2017\")\n\n");
    // Without variables there is no loop and the macro runs once. Python accepts the comma after
    // the last entry.
    EXPECT_EQ(vary(varyMap({})), "args = {\n  'FileName' : 'C:\\\\m\\'s.tmc',\n}\n\n"
                                 "ts.runCmd(\"Tessaro:ExecuteMacro\", args, \"2017\")\n\n");
}

TEST(MacroScriptLiteralTest, BadVariationsFailWithoutWriting)
{
    // In the first case nothing has a loop that B could join. In the last, B brings one value for
    // the two of A, and this mismatch is reported although C depends on a follower as well.
    const struct
    {
        SettingsMap map;
        std::string message;
    } cases[] = {
        {varyMap({{"A", "NONE", "1"}, {"B", "A", "1"}}),
         "MacroRecorder::varyCmdToPython(): Dependent variables depend on non-existing VARY variable!"},
        // A follower of a follower has no loop of its own to join.
        {varyMap({{"A", "VARY", "1,2"}, {"B", "A", "3,4"}, {"C", "B", "5,6"}}),
         "MacroRecorder::varyCmdToPython(): Dependent variables depend on non-existing VARY variable!"},
        {varyMap({{"A", "VARY", "1,2"}, {"B", "A", "1"}, {"C", "B", "1"}}),
         "MacroRecorder::varyCmdToPython(): Number of values for dependent variable B does not match number of "
         "values for primary variable A!"},
    };
    for (const auto& [map, message] : cases) {
        QString script;
        QTextStream stream(&script);
        try {
            MacroRecorder::writeCommand(stream, "Tessaro:VaryMacro", map, true, true);
            // Reached when nothing was thrown, which would otherwise pass unnoticed.
            ADD_FAILURE() << "no error for " << message;
        } catch (const std::logic_error& error) {
            EXPECT_EQ(error.what(), message);
        }
        stream.flush();
        // The variation has to be checked completely before the first character goes out, since
        // half a loop would leave the recorded script unusable.
        EXPECT_EQ(script, QString());
    }
    // The variable itself is valid here, so the error comes from "maybe", which cannot be read as
    // a truth value.
    EXPECT_THROW(vary(varyMap({{"A", "VARY", "1"}}, "maybe")), SettingsMap::Exception);
}

}  // namespace
}  // namespace tessaro
