/*
 * Runs Python scripts through the ExecutePython command and follows what passes between them and
 * the program: commands started with ts.runCmd, variables, folders, errors and printed text.
 * runFile runs a script and returns the error text, empty on success, while output() gives what
 * the script wrote to out.txt. Some tests drive ExecutePythonCmd or PyAPI directly to see a single
 * stage. The interpreter and its modules live on between runs, so a test that replaces a helper
 * function puts the old one back.
 */
#include "app/scripting/ExecutePythonCmd.h"

#include "app/commands/CmdFactory.h"
#include "app/commands/CmdQueue.h"
#include "app/commands/tests/FakeCmd.h"
#include "app/core/TS.h"
#include "app/macros/MacroFile.h"
#include "app/macros/MacroRecorder.h"
#include "app/scripting/PyAPI.h"
#include "app/scripting/tests/ScriptTestSupport.h"
#include "core/startup/SettingsStore.h"
#include "core/startup/tests/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace tessaro {
namespace {

// %1 stands for NX. The three sizes differ so that a swapped axis shows, and NX = 0 gives
// arguments that pass the pre-check but fail in the run.
const char* const emptyGeometryArgs =
    "{'Domain': {'DomainMode': 'VoxelNumber', 'NX': %1, 'NY': 5, 'NZ': 6, 'VoxelLength': 2e-06,"
    " 'OverlapMode': 'OverlapMaterial', 'Material': {'Name': 'Air', 'Type': 'Fluid'}}}";

class ScriptRunTest : public testing::ScriptTest
{
};

TEST_F(ScriptRunTest, RunCmdRunsTheCommandWithTheDictionary)
{
    // The inner arg() fills NX first, and the finished dictionary then goes into the script text.
    script("make.py", QStringLiteral("r = ts.runCmd('Tessaro:MakeEmptyGeometry', %1)\n"
                                     "open('out.txt', 'w').write(repr(r))\n")
                          .arg(QString::fromLatin1(emptyGeometryArgs).arg(4)));
    ASSERT_EQ(runFile("make.py"), QString());
    EXPECT_EQ(TS::getVGDimensions(), (std::vector<int>{4, 5, 6}));
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 2e-6);
    EXPECT_EQ(output(), "None") << "a command without result file gives None";
    // The command's dialog shows the script's values afterwards.
    EXPECT_EQ(SettingsStore::instance().current.getInt("Tessaro:MakeEmptyGeometry:Domain:NX"), 4);
}

// A command that writes its result file hands the script the file's name as
// text.
TEST_F(ScriptRunTest, RunCmdReturnsTheWrittenResultFileAsText)
{
    // Static storage keeps the table alive after this test, since the factory is given a pointer
    // to it.
    static const CmdTableEntry table[] = {{"Test:WritesResult",
                                           []() -> Cmd* {
                                               auto* cmd = new testing::FakeCmd(QStringLiteral("Test:WritesResult"));
                                               // An empty result map is enough, as the test is
                                               // about the file and its name. What writeResultFile
                                               // returns becomes the command's own result.
                                               cmd->action = [](testing::FakeCmd& self) {
                                                   SettingsMap results;
                                                   return self.writeResultFile(results, QString());
                                               };
                                               return cmd;
                                           },
                                           false}};
    addCommandTable(table, 1);
    script("result.py", "r = ts.runCmd('Test:WritesResult', {'Value': 3, 'ResultFile': 'run.tsr'})\n"
                        "open('out.txt', 'w').write(type(r).__name__ + ' ' + r)\n");
    ASSERT_EQ(runFile("result.py"), QString());
    const QString out = output();
    // The type name tells text from bytes. With the blank it takes four characters, so mid(4)
    // below is the file name itself.
    EXPECT_TRUE(out.startsWith("str ")) << out.toStdString();
    EXPECT_TRUE(out.endsWith("run.tsr")) << out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(out.mid(4))) << out.toStdString();
}

TEST_F(ScriptRunTest, RunCmdRefusalsRaiseTheirTextsIntoTheScript)
{
    // Each row is refused at another stage: the name is unknown, the pre-check finds a key it does
    // not need, or the command itself fails because NX is 0.
    const struct
    {
        const char* call;
        const char* message;
    } cases[] = {
        {"ts.runCmd('Tessaro:Nope', {})", "Unkown command: Tessaro:Nope"},
        {"ts.runCmd('Tessaro:MakeEmptyGeometry', {'Bogus': 1})",
         "Pre-check for command Tessaro:MakeEmptyGeometry failed: Key 'Bogus' in input map is not needed.\n"},
        {"ts.runCmd('Tessaro:MakeEmptyGeometry', args)", "Tessaro: "},
    };
    for (const auto& c : cases) {
        // Both texts go in with a single arg() call, so a percent sign in the first would not be
        // taken for a marker of the second.
        script("refused.py", QStringLiteral("args = %1\ntry:\n    %2\nexcept RuntimeError as e:\n"
                                            "    open('out.txt', 'w').write(str(e))\n")
                                 .arg(QString::fromLatin1(emptyGeometryArgs).arg(0), QString::fromLatin1(c.call)));
        // The script catches the RuntimeError itself, so the run as a whole counts as successful.
        ASSERT_EQ(runFile("refused.py"), QString()) << c.call;
        EXPECT_TRUE(output().startsWith(QString::fromLatin1(c.message))) << output().toStdString();
    }
    EXPECT_FALSE(SettingsStore::instance().current.contains("Tessaro:MakeEmptyGeometry:Bogus"))
        << "a refused pre-check leaves the settings alone";
    // The third row got past the pre-check, by which time its values were already in the settings.
    // The refused key of the second row never got there.
    EXPECT_EQ(SettingsStore::instance().current.getInt("Tessaro:MakeEmptyGeometry:Domain:NX"), 0)
        << "a run that fails after its pre-check keeps the script's values";
    // The older release does not ask for unneeded keys.
    script("old.py", "ts.runCmd('Tessaro:SetVoxelLength', {'Bogus': 1, 'VoxelLength': 1e-6}, '2015')\n");
    // The command may still fail for another reason, so only the absence of this complaint is
    // checked.
    EXPECT_FALSE(runFile("old.py").contains("not needed"));
}

TEST_F(ScriptRunTest, ScriptErrorFailsTheCommandWithTheReport)
{
    script("a.b.py", "def f():\n    raise ValueError('bad value')\n\nf()\n");
    const QString failed = runFile("a.b.py");
    EXPECT_TRUE(failed.startsWith("Failure while executing Tessaro:ExecutePython:\nbad value\n\n#1 a:2 in f\n"
                                  "#2 a:4 in <module>\n#3 varParser:"))
        << failed.toStdString();

    // QString::arg would take "%4" for a place marker if the name became part of a pattern that is
    // filled in later.
    script("p%4.py", "def f():\n    raise ValueError('bad')\n\nf()\n");
    EXPECT_TRUE(runFile("p%4.py").contains("\n#1 p%4:2 in f\n#2 p%4:4 in <module>\n"))
        << "a '%' in the file name stays in the frame lines";

    script("syntax.py", "x = (\n");
    // The command is driven by hand here to see at which stage a syntax error appears. prepare()
    // reads the file name from the current settings and succeeds, and only execute() parses the
    // script and fails.
    ExecutePythonCmd cmd;
    SettingsStore::instance().current.put("Tessaro:ExecutePython:FileName", QStringLiteral("syntax.py"));
    ASSERT_TRUE(cmd.prepare(true)) << cmd.getErrorMessage().toStdString();
    EXPECT_FALSE(cmd.execute());
    EXPECT_TRUE(cmd.getErrorMessage().contains("(syntax.py, line 1)\n\n#1 ")) << cmd.getErrorMessage().toStdString();

    // A script may also be found in the modules folder, so the test first makes sure that no such
    // file exists there.
    const QString missing = PyAPI::instance().modulesFolder() + "none.py";
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_THROW(PyAPI::instance().runScript("none.py", nullptr), std::runtime_error);
    // EXPECT_THROW checks the type alone, so the call is repeated to compare the text. If nothing
    // were thrown, the line above would already have reported it.
    try {
        PyAPI::instance().runScript("none.py", nullptr);
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Python script file 'none.py' does not exist or is not readable!");
    }
}

TEST_F(ScriptRunTest, FailingScriptRestoresTheProjectFolder)
{
    const QString before = getProjectFolder();
    // Both scripts below start with this same change, so the exception alone makes the difference
    // between them.
    const QString change = QStringLiteral("ts.runCmd('Tessaro:ChangeProjectFolder', "
                                          "{'FolderName': '%1/other', 'CreateIfNotPresent': True})\n")
                               .arg(before);
    // The folder is changed successfully before the script fails, and the failure must bring the
    // old one back.
    script("fails.py", change + "raise RuntimeError('after the change')\n");
    EXPECT_TRUE(runFile(project + "/fails.py").contains("after the change"));
    EXPECT_EQ(getProjectFolder(), before);

    // Without an error the new folder stays in force after the script has ended.
    script("keeps.py", change);
    EXPECT_EQ(runFile(project + "/keeps.py"), QString());
    EXPECT_EQ(getProjectFolder(), before + "/other");
}

TEST_F(ScriptRunTest, VariablesReachTheScriptAsTypedNames)
{
    // The script uses the names Size, Scale and Label without assigning them; they are set from
    // its Variables table before its code runs. It also uses sys without importing it. The first
    // run passes no variables, so the defaults apply and sys.argv[1] is 'None'.
    script("vars.py", "Header = {'Release': '2017'}\n"
                      "Description = '''Makes a box.'''\n"
                      "Variables = {\n  'NumberOfVariables' : 3,\n"
                      "  'Variable1' : {'Name' : 'Size', 'Type' : 'int', 'BuiltinDefault' : 2},\n"
                      "  'Variable2' : {'Name' : 'Scale', 'Type' : 'double', 'BuiltinDefault' : 0.5},\n"
                      "  'Variable3' : {'Name' : 'Label', 'Type' : 'string', 'BuiltinDefault' : 'abc'}\n}\n"
                      "shared = 41\n"
                      "open('out.txt', 'w').write(repr((Size, Scale, Label, sys.argv[1] == 'None')))\n");
    ASSERT_EQ(runFile("vars.py"), QString());
    EXPECT_EQ(output(), "(2, 0.5, 'abc', True)");
    // Only two of the three variables are given, so Scale keeps its default of 0.5. Size arrives
    // as the integer 7 and not as text, because its type is declared as int.
    ASSERT_EQ(runMacro("Tessaro:ExecutePython {\n  FileName \"vars.py\"\n  <Variables>\n    Size 7\n"
                       "    Label box\n  </Variables>\n}\n"),
              QString());
    EXPECT_EQ(output(), "(7, 0.5, 'box', False)");

    // The names a run leaves in the globals stay visible to the next one.
    // The search path starts with the script's folder and ends empty.
    script("next.py", "open('out.txt', 'w').write('%d %s' % (shared + 1,"
                      " sys.path[0] == __scriptDir and sys.path[-1] == ''))\n");
    // shared was set to 41 by vars.py, an earlier run, so this script can write 42.
    ASSERT_EQ(runFile("next.py"), QString());
    EXPECT_EQ(output(), "42 True");

    EXPECT_EQ(PyAPI::instance().scriptVariableCount("vars.py"), 3);
    EXPECT_EQ(PyAPI::instance().scriptDescription("vars.py"), "Makes a box.");
    // getDescription() reads the script named in sys.argv[0], so the script points that entry at
    // another file before it asks.
    script("desc.py", "import varParser\nsys.argv[0] = __scriptDir + '/vars.py'\n"
                      "open('out.txt', 'w').write(repr(varParser.getDescription()))\n");
    ASSERT_EQ(runFile("desc.py"), QString());
    EXPECT_EQ(output(), "b'Makes a box.'") << "the description comes as a byte string";
    // A description beyond ASCII travels as Latin-1 bytes.
    script("umlaut.py", QStringLiteral("Description = '''Gr\u00f6\u00dfe'''\n"));
    script("desc.py", "import varParser\nsys.argv[0] = __scriptDir + '/umlaut.py'\n"
                      "open('out.txt', 'w').write(repr(varParser.getDescription()))\n");
    ASSERT_EQ(runFile("desc.py"), QString());
    // Each of the two letters takes one byte, f6 and df. In UTF-8 each would take two.
    EXPECT_EQ(output(), "b'Gr\\xf6\\xdfe'");
    EXPECT_EQ(PyAPI::instance().scriptDescription("umlaut.py"), QStringLiteral("Gr\u00f6\u00dfe"));
    // A helper that answers with text instead of bytes reads the same.
    script("patch.py", QStringLiteral("import varParser\nvarParser.kept = varParser.getDescription\n"
                                      "varParser.getDescription = lambda: 'Gr\u00f6\u00dfe'\n"));
    ASSERT_EQ(runFile("patch.py"), QString());
    // The answer is now text instead of bytes, and the C++ side must still give the same string.
    EXPECT_EQ(PyAPI::instance().scriptDescription("umlaut.py"), QStringLiteral("Gr\u00f6\u00dfe"));
    // The module stays loaded between runs, so the original function, kept under another name, has
    // to be put back for later queries.
    script("patch.py", "import varParser\nvarParser.getDescription = varParser.kept\n");
    ASSERT_EQ(runFile("patch.py"), QString());
    // A script without a Variables table counts as having none, which is not an error.
    EXPECT_EQ(PyAPI::instance().scriptVariableCount("next.py"), 0);
}

TEST_F(ScriptRunTest, QueueHandOverMovesTheVariablesUnderTheIdentifier)
{
    // The content does not matter, because this test never runs the script.
    script("vars.py", "pass\n");
    CmdQueue queue;
    queue.parse("Tessaro:ExecutePython {\n  FileName \"vars.py\"\n  <Variables>\n    Size 7\n  </Variables>\n}\n", 5,
                2);
    SettingsMap* map = queue.currentMap();
    ASSERT_NE(map, nullptr);
    // The identifier is made from the full path, so scripts with the same file name in two folders
    // keep separate values.
    const QString identifier = makeIdentifierFromFileName(project + "/vars.py");
    EXPECT_EQ(map->getInt(identifier + ":Size"), 7);
    // The block is moved and not copied, so the old name must be gone.
    EXPECT_FALSE(map->childNames(false).contains("Variables"));

    ExecutePythonCmd cmd;
    // The command looks up its keys relative to the map's prefix, so the map is set back to its
    // top first.
    map->resetPrefix();
    ASSERT_TRUE(cmd.readParameters(*map));
    SettingsMap macroForm;
    // The macro form turns the identifier back into "Variables", so that the text can be parsed
    // again as it was written above.
    ASSERT_TRUE(cmd.writeImpl(macroForm, ExecutePythonCmd::Form::Macro));
    EXPECT_EQ(macroForm.getInt("Variables:Size"), 7);

    // A recording writes "Variables" again, not the block of this machine's
    // path.
    SettingsMap recorded;
    MacroRecorder::writeMacroForm(cmd, recorded);
    EXPECT_EQ(recorded.getInt("Variables:Size"), 7);
    EXPECT_FALSE(recorded.childNames(false).contains(identifier));
}

TEST_F(ScriptRunTest, MissingFileNameAndMissingScriptAreReported)
{
    ExecutePythonCmd cmd;
    SettingsMap empty;
    // Without FileName there is nothing to look for, so reading fails at once with a message of
    // its own.
    EXPECT_FALSE(cmd.readParameters(empty));
    EXPECT_EQ(cmd.getErrorMessage(), "ExecutePython: Missing key FileName");

    SettingsMap map;
    map.put("FileName", QStringLiteral("nothere.py"));
    // Reading accepts a name without looking for the file; only checkParameters() does that. The
    // same command object is used again, and the new message replaces the first.
    ASSERT_TRUE(cmd.readParameters(map));
    EXPECT_FALSE(cmd.checkParameters());
    EXPECT_EQ(cmd.getErrorMessage(), "Python file nothere.py not found!");

    EXPECT_EQ(cmd.name(), "Tessaro:ExecutePython");
    EXPECT_EQ(cmd.modifiesStructure(), 1);
    EXPECT_NE(createCmd("Tessaro:ExecutePython"), nullptr);
}

TEST_F(ScriptRunTest, ScriptOnlyInTheModulesFolderPassesTheCheckAndRunsFromThere)
{
    const QString modules = PyAPI::instance().modulesFolder();
    // The folder may not exist yet. The file is then written with put() and a full path, so that
    // it lies outside the project folder.
    ASSERT_TRUE(QDir().mkpath(modules));
    put(modules + "only_in_modules.py", "open('out.txt', 'w').write(__scriptDir)\n");
    // If the project folder held a file of this name, the test could pass without using the
    // modules folder.
    EXPECT_FALSE(QFileInfo::exists(project + "/only_in_modules.py"));

    ExecutePythonCmd cmd;
    SettingsMap map;
    map.put("FileName", QStringLiteral("only_in_modules.py"));
    ASSERT_TRUE(cmd.readParameters(map));
    EXPECT_TRUE(cmd.checkParameters()) << cmd.getErrorMessage().toStdString();
    // The result is kept and checked only after the file is removed. A failing ASSERT returns at
    // once and would otherwise leave the script behind for other tests.
    const QString failure = runFile("only_in_modules.py");
    QFile::remove(modules + "only_in_modules.py");
    ASSERT_EQ(failure, QString());
    // The script sees the folder it was found in, with links resolved, and not the project folder.
    EXPECT_EQ(output(), QFileInfo(modules).canonicalFilePath());
}

// Through a linked folder the interpreter sees the resolved folder, while
// the macro-file folder stays the one the caller named.
TEST_F(ScriptRunTest, LinkedFolderIsResolvedForTheInterpreterOnly)
{
    // The script is stored in the real folder and started through the link, so the two names for
    // one place can be told apart in the output.
    ASSERT_TRUE(QDir().mkpath(project + "/real"));
    ASSERT_TRUE(QFile::link(project + "/real", project + "/linked"));
    script("real/where.py", "import os\n"
                            "open(os.path.join(ts.getProjectFolder(), 'out.txt'), 'w').write('|'.join(\n"
                            "    [sys.path[0], sys.argv[0], __scriptDir, ts.getMacroFileFolder()]))\n");
    ASSERT_EQ(runFile(project + "/linked/where.py"), QString());
    // The expected path is resolved as well, because the project folder itself may lie below a
    // link.
    const QString resolved = QFileInfo(project + "/real").canonicalFilePath();
    // The search path, the script argument and __scriptDir are resolved; the macro-file folder
    // keeps the linked name.
    EXPECT_EQ(output().split('|'),
              QStringList({resolved, resolved + "/where.py", resolved, project + "/linked"}));
}

// A query whose script raises shows the report once and falls back; an
// answer of the wrong type falls back without a box.
TEST_F(ScriptRunTest, FailedQueriesFallBackAndOnlyScriptErrorsShowABox)
{
    // A message box leaves this marker in the captured log, so counting the marker counts the
    // boxes. Each part below uses a capture of its own, so its count starts at zero.
    const auto boxes = [](const testing::LogCapture& capture) {
        return capture.qtext().count(QStringLiteral("** Critical **"));
    };
    // Description stands before the error, but a file that cannot be parsed runs no line at all,
    // so the query falls back to an empty text.
    script("broken.py", "Description = 'never read'\nx = (\n");
    {
        testing::LogCapture capture;
        EXPECT_EQ(PyAPI::instance().scriptDescription("broken.py"), QString());
        EXPECT_EQ(boxes(capture), 1) << capture.text();
        EXPECT_TRUE(capture.qtext().contains("Python Error")) << capture.text();
    }

    script("vars.py", "Variables = {'NumberOfVariables' : 1, 'Variable1' : {'Name' : 'Size', 'Type' : 'int'}}\n");
    // The right count is confirmed first, so that the 0 further down can only come from the
    // replaced helper.
    ASSERT_EQ(PyAPI::instance().scriptVariableCount("vars.py"), 1);
    script("patch.py", "import varParser\nvarParser.keptCount = varParser.getNumofVariables\n"
                       "varParser.getNumofVariables = lambda: 'one'\n");
    ASSERT_EQ(runFile("patch.py"), QString());
    {
        testing::LogCapture capture;
        // The helper now answers 'one', which is no integer. The count falls back to 0 with a log
        // message but without a box.
        EXPECT_EQ(PyAPI::instance().scriptVariableCount("vars.py"), 0);
        EXPECT_EQ(boxes(capture), 0) << capture.text();
        EXPECT_TRUE(capture.qtext().contains("Python did not return correct type")) << capture.text();
        // The same answer through the lower-level query throws, so the fallback to 0 belongs to
        // scriptVariableCount. The repeated call below compares the text.
        EXPECT_THROW(PyAPI::instance().queryScriptInt("vars.py", "getNumofVariables"), std::runtime_error);
        try {
            PyAPI::instance().queryScriptInt("vars.py", "getNumofVariables");
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Python did not return correct type");
        }
    }
    // The replaced function would stay in the loaded module and spoil later queries. The count of
    // 1 at the end proves that the old one is back.
    script("unpatch.py", "import varParser\nvarParser.getNumofVariables = varParser.keptCount\n");
    ASSERT_EQ(runFile("unpatch.py"), QString());
    EXPECT_EQ(PyAPI::instance().scriptVariableCount("vars.py"), 1);
}

TEST_F(ScriptRunTest, PrintedTextBecomesLogMessages)
{
    // One line goes to each of the two output streams, because both have to reach the log. print()
    // adds its own line end, while write() has to be given one.
    script("print.py", "import sys\nprint('to out')\nsys.stderr.write('to err\\n')\n");
    // The capture starts before the run, since the messages appear while the script is running.
    testing::LogCapture capture;
    ASSERT_EQ(runFile("print.py"), QString());
    EXPECT_TRUE(capture.qtext().contains("to out\n")) << capture.text();
    EXPECT_TRUE(capture.qtext().contains("to err\n"));
}

}  // namespace
}  // namespace tessaro
