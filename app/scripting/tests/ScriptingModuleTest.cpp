/*
 * Most cases run a Python script as a macro command and compare what it wrote into out.txt, or
 * what it left in TS, the settings and the log, with fixed values. Running commands for scripts
 * and merging the dialog's answer are called directly from C++. TS, the settings stores, the
 * configuration and the interpreter's modules outlive a single script run. Cases therefore put
 * back or clear much of what they change, and one of them relies on a module keeping what an
 * earlier script assigned.
 */
#include "app/scripting/ScriptingModule.h"

#include "app/commands/RenderingSwitch.h"
#include "app/commands/tests/FakeCmd.h"
#include "app/core/TS.h"
#include "app/macros/MacroFile.h"
#include "app/scripting/PyAPI.h"
#include "app/scripting/tests/ScriptTestSupport.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "core/startup/tests/LogCapture.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "view/vars/Vars.h"
#include "view/view3d/Renderer3D.h"

#include <memory>

namespace tessaro {
namespace {

// The fixture starts without a structure, because the base SetUp deletes it; cases that need
// voxels call makePoreStructure first.
class ScriptingModuleTest : public testing::ScriptTest
{
protected:
    // 3 x 2 x 2 voxels, all pore, 2 um voxels.
    static VG& makePoreStructure()
    {
        auto vg = std::make_unique<VG>();
        vg->resize(3, 2, 2);
        // The statistics are gathered before the hand-over, so the voxel counts start at 12 for
        // material 0 (3 x 2 x 2).
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 2e-6);
        // The local pointer has been moved from, so the structure is fetched again from TS, which
        // owns it now. The reference ends with that structure, for instance at the next
        // makePoreStructure.
        return *TS::instance().getVG();
    }
};

// Differs from FakeCmd only in usesView, the answer that makes runCmdForScripting hold the views
// during the run.
class DrawingCmd : public testing::FakeCmd
{
public:
    bool usesView() override { return true; }
};

// Four kinds of command go through runCmdForScripting in turn: one that draws, one that writes no
// result, one that does not draw, and ones that fail. The same resultFile variable is passed each
// time, so a name left over from an earlier call would show.
TEST_F(ScriptingModuleTest, ScriptRunsHoldTheViewsForDrawingCommandsOnlyAndReturnTheError)
{
    bool rendering = true;
    // The hooks keep a reference to this local variable, so they have to be replaced before the
    // test returns; the last line does that.
    setRenderingHooks({[&rendering] { return rendering; }, [&rendering](bool on) { rendering = on; }});
    const bool savedGui = Config::instance().gui;
    Config::instance().gui = true;

    SettingsMap& current = SettingsStore::instance().current;
    current.put("Test:Fake:ResultFile", "run.tsr");
    // Starts at the value the test must not find, so the check below also fails if the action
    // never runs.
    bool drawnWithViewsOn = true;
    DrawingCmd draw;
    draw.action = [&drawnWithViewsOn](testing::FakeCmd& cmd) {
        drawnWithViewsOn = isRenderingEnabled();
        SettingsMap results;
        return cmd.writeResultFile(results, QString());
    };
    // The old content shows that the call overwrites its output argument instead of leaving or
    // extending it.
    QByteArray resultFile = "stale";
    EXPECT_TRUE(runCmdForScripting(draw, resultFile).isEmpty());
    EXPECT_FALSE(drawnWithViewsOn);
    // The views were off inside the action and are on again here, so the hold ends with the
    // command.
    EXPECT_TRUE(rendering);
    EXPECT_TRUE(resultFile.endsWith("run.tsr")) << resultFile.constData();

    // A result file that is named but not written is not handed back.
    testing::FakeCmd unwritten;
    // The setting still names run.tsr and resultFile still holds the last name, so an empty answer
    // means that the call cleared it because nothing was written.
    EXPECT_TRUE(runCmdForScripting(unwritten, resultFile).isEmpty());
    EXPECT_EQ(unwritten.getResultFileState(), 0);
    EXPECT_TRUE(resultFile.isEmpty()) << resultFile.constData();

    bool plainWithViewsOn = false;
    testing::FakeCmd plain;
    plain.action = [&plainWithViewsOn](testing::FakeCmd&) {
        plainWithViewsOn = isRenderingEnabled();
        return true;
    };
    // Without the setting the plain command has no result file to name, which leaves only the
    // rendering state to look at.
    current.remove("Test:Fake:ResultFile");
    EXPECT_TRUE(runCmdForScripting(plain, resultFile).isEmpty());
    EXPECT_TRUE(plainWithViewsOn);
    EXPECT_TRUE(resultFile.isEmpty());

    // A drawing command that throws leaves the views on; a refused one
    // gives its module and message and no file.
    DrawingCmd throwing;
    // The exception must come back as text, headed by the command's module name, and must not
    // leave the views switched off on its way out.
    throwing.action = [](testing::FakeCmd&) -> bool { throw std::runtime_error("broken"); };
    EXPECT_TRUE(runCmdForScripting(throwing, resultFile).startsWith("Test: An exception occured during execution:\nbroken\n"));
    EXPECT_TRUE(rendering);
    // A negative value is refused by the checks before the run, hence the run count of 0 further
    // down.
    current.put("Test:Fake:Value", -1);
    testing::FakeCmd refused;
    EXPECT_EQ(runCmdForScripting(refused, resultFile), QByteArray("Test: Value must not be negative."));
    EXPECT_EQ(refused.runs, 0);
    EXPECT_TRUE(resultFile.isEmpty());
    current.remove("Test:Fake:Value");

    Config::instance().gui = savedGui;
    setRenderingHooks({});
}

// Voxels are written at once, but the counts, the hash and the volume fields follow only when
// updateGeometry is called.
TEST_F(ScriptingModuleTest, SetVoxelsCountOnlyAfterUpdateGeometry)
{
    VG& vg = makePoreStructure();
    // A field is put in place beforehand so that its removal by the refresh can be seen.
    TS::instance().setVolumeField(std::make_unique<VolumeField>(3, 2, 2, VolumeField::CENTERED), 0);
    const std::uint32_t hashBefore = TS::instance().getStructureHash();
    // Positions may be tuples or lists, as the mixed first call shows. The second call writes (2,
    // 1, 1) again, so the last value must win there.
    const QString out = runScriptText("r = ts.setVoxels([(0, 0, 0), (1, 0, 0), [2, 1, 1]], 17)\n"
                                      "ts.setVoxels([(2, 1, 1)], -1)\n"
                                      "before = ts.getVoxelCounts3D()\n"
                                      "ts.updateGeometry()\n"
                                      "after = ts.getVoxelCounts3D()\n"
                                      "open('out.txt', 'w').write(repr((r, before, after, ts.getVolumeFieldsInfo())))\n");
    // Before the refresh the counts still show 12 voxels of material 0. Afterwards three voxels
    // have left it, giving 12 - 3 = 9, with two of material 1 (17 & 15 = 1) and one of material 15
    // (-1 & 15 = 15). The empty list is the field information after the drop.
    EXPECT_EQ(out, "(None, [12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],"
                   " [9, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1], [])");
    EXPECT_EQ(vg.get(0, 0, 0), 1) << "17 keeps its low four bits";
    EXPECT_EQ(vg.get(1, 0, 0), 1);
    EXPECT_EQ(vg.get(2, 1, 1), 15) << "-1 writes 15, over the earlier 1";
    EXPECT_EQ(vg.get(2, 0, 0), 0);
    EXPECT_NE(TS::instance().getStructureHash(), hashBefore);
    EXPECT_EQ(TS::getVolumeField(0), nullptr) << "fields are dropped with the refresh";
}

// Positions are checked one by one while writing, so a bad one raises an error but does not undo
// the ones before it.
TEST_F(ScriptingModuleTest, SetVoxelsStopsAtABadPosition)
{
    // Each list begins with the valid (1, 1, 1) to make the partial write visible. The last two
    // cases are just past the end: x runs from 0 to 2 and z from 0 to 1.
    const struct
    {
        const char* positions;
        const char* error;
    } cases[] = {
        {"[(1, 1, 1), (-1, 0, 0)]", "RuntimeError"},
        {"[(1, 1, 1), (0.5, 0, 0)]", "RuntimeError"},
        {"[(1, 1, 1), (0, 0)]", "IndexError"},
        {"[(1, 1, 1), 7]", "TypeError"},
        {"[(1, 1, 1), (3, 0, 0)]", "RuntimeError: setVoxels(): position (3, 0, 0) lies outside the structure"
                                   " of 3 x 2 x 2 voxels"},
        {"[(1, 1, 1), (0, 0, 2)]", "RuntimeError: setVoxels(): position (0, 0, 2) lies outside the structure"
                                   " of 3 x 2 x 2 voxels"},
    };
    for (const auto& c : cases) {
        // A fresh structure for each case keeps the 4 written by the previous one from satisfying
        // the check.
        VG& vg = makePoreStructure();
        const QString out = runScriptText(QStringLiteral("try:\n    ts.setVoxels(%1, 4)\nexcept Exception as e:\n"
                                                         "    open('out.txt', 'w').write('%s: %s' % "
                                                         "(type(e).__name__, e))\n")
                                              .arg(QString::fromLatin1(c.positions)));
        // Only the start is compared, since some cases fix just the exception type and leave its
        // message open.
        EXPECT_TRUE(out.startsWith(QString::fromLatin1(c.error))) << c.positions << ": " << out.toStdString();
        EXPECT_EQ(vg.get(1, 1, 1), 4) << "positions before the bad one are written: " << c.positions;
        // This row would show a bad position that was rounded or clamped into the grid: 0.5 cut to
        // 0, for example, would land on (0, 0, 0).
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(vg.get(x, 0, 0), 0) << c.positions;
    }
}

// Calls that need a structure or its voxel length answer None when there is none, rather than
// raising. With one present, the length of 2e-6 m comes back as a Python float.
TEST_F(ScriptingModuleTest, WithoutStructureOrDomainCallsGiveNone)
{
    EXPECT_EQ(runScriptText("open('out.txt', 'w').write(repr((ts.setVoxels([(0, 0, 0)], 1),"
                            " ts.getVoxelCounts3D(), ts.getVoxelLength(), ts.updateGeometry())))\n"),
              "(None, None, None, None)");
    makePoreStructure();
    EXPECT_EQ(runScriptText("open('out.txt', 'w').write(repr((ts.getVoxelLength(), ts.setValgrindEnabled(True),"
                            " ts.setValgrindEnabled(False))))\n"),
              "(2e-06, None, None)");
}

// Each call sits in its own try block and adds one word to the list. An exception other than
// TypeError would end the script, so the failure text would be split instead and the size check
// would stop the test.
TEST_F(ScriptingModuleTest, ArgumentsOfTheWrongKindAreRefused)
{
    makePoreStructure();
    // The outer container of setVoxels must be a list, so a tuple of positions is refused. 2**31
    // is one above the largest 32-bit int, 2147483647. The last two lines try to create the
    // module's own types from a script.
    const char* const calls[] = {
        "ts.getVolumeField('0')",
        "ts.getVolumeField(-1)",
        "ts.getVolumeField(1.0)",
        "ts.getVolumeField(index=0)",
        "ts.setVoxels(((0, 0, 0),), 1)",
        "ts.setVoxels([(0, 0, 0)], 2**31)",
        "ts.setVoxels([(0, 0, 0)], '1')",
        "ts.runCmd('Tessaro:Hash', [])",
        "ts.runCmd(1, {})",
        "ts.getCurrentSettings(None)",
        "ts.getVolDimensions(1)",
        "ts.msgBox()",
        "__pyts__.TS()",
        "__pyts__.Stdout()",
    };
    QString text = "import __pyts__\nfound = []\n";
    for (const char* call : calls)
        text += QStringLiteral("try:\n    %1\n    found.append('accepted')\nexcept TypeError:\n"
                               "    found.append('TypeError')\n")
                    .arg(QString::fromLatin1(call));
    text += "open('out.txt', 'w').write(' '.join(found))\n";
    const QStringList found = runScriptText(text).split(' ');
    // The sizes must agree before the loop indexes found by the position in calls.
    ASSERT_EQ(found.size(), static_cast<qsizetype>(std::size(calls))) << found.join(' ').toStdString();
    for (std::size_t i = 0; i < std::size(calls); ++i)
        EXPECT_EQ(found[static_cast<qsizetype>(i)], "TypeError") << calls[i];
    // The refused setVoxels calls all aimed at this voxel, so 0 shows that they wrote nothing.
    EXPECT_EQ(TS::instance().getVG()->get(0, 0, 0), 0);
}

// msgBox takes an object of another type than str and shows its str() text. When __str__ itself
// raises, the script gets a RuntimeError whose first line is the original message; the split cuts
// off the rest of the report.
TEST_F(ScriptingModuleTest, MsgBoxPrintsTheObjectsTextWithoutWindow)
{
    testing::LogCapture capture;
    EXPECT_EQ(runScriptText("class Bad:\n    def __str__(self):\n        raise ValueError('no text')\n"
                            "ts.msgBox(3.5)\n"
                            "try:\n    ts.msgBox(Bad())\nexcept RuntimeError as e:\n"
                            "    open('out.txt', 'w').write(str(e).split('\\n')[0])\n"),
              "no text");
    // The block has the layout built by messageBoxConsoleText for type 1, with the title on the
    // second line and the text on the third.
    EXPECT_TRUE(capture.qtext().contains("\n** Information **\n Message from python\n 3.5\n\n")) << capture.text();
}

// showTSR returns None for both a good and a missing file, so the difference has to be read from
// the TS results and the log.
TEST_F(ScriptingModuleTest, ShowTsrOpensTheResultAndReportsFailuresWithoutRaising)
{
    put(project + "/r.tsr", "<Header>\n</Header>\n");
    EXPECT_EQ(runScriptText("open('out.txt', 'w').write(repr(ts.showTSR('r.tsr')))\n"), "None");
    EXPECT_TRUE(TS::instance().hasResult(project + "/r.tsr"));
    // The load command keeps the name it resolved in the project.
    EXPECT_EQ(SettingsStore::instance().current.getString("Tessaro:LoadTsrFile:FileNames").toStdString(),
              (project + "/r.tsr").toStdString());

    testing::LogCapture capture;
    EXPECT_EQ(runScriptText("open('out.txt', 'w').write(repr(ts.showTSR('gone.tsr')))\n"), "None");
    EXPECT_TRUE(capture.qtext().contains("** Critical **")) << capture.text();
    EXPECT_TRUE(capture.qtext().contains("gone.tsr")) << capture.text();
    EXPECT_FALSE(TS::instance().hasResult(project + "/gone.tsr"));
    // The loaded result lives in the TS singleton and would still be there for the next test.
    TS::instance().clearResults();
}

// The dictionary a script receives must hold the same keys as a full write by the renderer,
// including groups that a normal write leaves out.
TEST_F(ScriptingModuleTest, ViewStatusHoldsEveryRendererKey)
{
    Renderer3D& renderer = Renderer3D::instance();
    SettingsMap shownOnly;
    renderer.write(shownOnly);
    // The flag is global and changes what write puts out; it is reset before the assertion, which
    // may leave the test early.
    writeAllViewKeys = true;
    SettingsMap all;
    renderer.write(all);
    writeAllViewKeys = false;
    // If both writes gave the same keys, the comparison below could not tell a full write from a
    // normal one.
    ASSERT_GT(all.keys(false).size(), shownOnly.keys(false).size()) << "hidden groups hold keys of their own";

    // Flattens nested dictionaries into the key form of the settings: {'ColorBar': {'Align': 1}}
    // becomes ColorBar:Align. Both sides are sorted, so the order of the keys does not matter.
    const QString out = runScriptText("def paths(d, prefix=''):\n"
                                      "    for k, v in d.items():\n"
                                      "        if isinstance(v, dict):\n"
                                      "            yield from paths(v, prefix + k + ':')\n"
                                      "        else:\n"
                                      "            yield prefix + k\n"
                                      "open('out.txt', 'w').write('\\n'.join(sorted(paths(ts.get3dViewStatus()))))\n");
    QStringList expected = all.keys(false);
    expected.sort();
    EXPECT_EQ(out.split('\n'), expected);
    EXPECT_FALSE(writeAllViewKeys) << "the write mode is set back";
}

// Blocks come back as nested dictionaries with keys relative to the requested prefix. A value
// stored with a unit arrives as the bare number, here 301.5 without its K.
TEST_F(ScriptingModuleTest, SettingsFunctionsHandOutBlocksAndLeaveThePrefixesAtTheRoot)
{
    SettingsMap& current = SettingsStore::instance().current;
    current.put("Probe:Block:Count", 7);
    current.put("Probe:Name", QStringLiteral("box"));
    current.put("ConstituentMaterials:Temperature", 301.5, QStringLiteral("K"));
    const QString out = runScriptText(
        "s = ts.getCurrentSettings('Probe')\n"
        "m = ts.getConstituentMaterials()\n"
        "d = ts.getBuiltinDefaults('Tessaro:MakeEmptyGeometry')\n"
        "try:\n    ts.getBuiltinDefaults('Tessaro:Nope')\n    e = 'accepted'\n"
        "except RuntimeError as error:\n    e = str(error)\n"
        "open('out.txt', 'w').write(repr((s, m['Temperature'], d['Domain']['NX'],"
        " d['Domain']['PeriodicX'], e)))\n");
    EXPECT_EQ(out, "({'Block': {'Count': 7}, 'Name': 'box'}, 301.5, 100, False,"
                   " 'Unkown command: Tessaro:Nope')");
    // A prefix left behind by one of these functions, also by the one that raised, would shift
    // later lookups in the shared stores.
    EXPECT_TRUE(current.currentPrefix().isEmpty());
    EXPECT_TRUE(SettingsStore::instance().builtinDefaults.currentPrefix().isEmpty());
}

// The variables of a script live under an identifier made from its file name. The answer
// overwrites Size, adds Label and Axes, and leaves Kept alone because the answer does not mention
// it; the list [1, 2] is stored as the text 1,2.
TEST_F(ScriptingModuleTest, EditScriptVariablesMergesTheDialogsAnswer)
{
    const QString macro = script("box.py", "pass\n");
    const QString identifier = makeIdentifierFromFileName(macro);
    SettingsMap& current = SettingsStore::instance().current;
    current.put(identifier + ":Size", 3);
    current.put(identifier + ":Kept", QStringLiteral("yes"));

    // The answer of the script's dialog stands in for the dialog itself.
    ASSERT_EQ(runScriptText("import varParser\n"
                            "varParser.showVarDlg = lambda: {'Size': 7, 'Label': 'box', 'Axes': [1, 2]}\n"
                            "open('out.txt', 'w').write('ok')\n"),
              "ok");
    PyAPI::instance().editScriptVariables(macro);
    EXPECT_EQ(current.getInt(identifier + ":Size"), 7);
    EXPECT_EQ(current.getString(identifier + ":Label"), "box");
    EXPECT_EQ(current.getString(identifier + ":Axes"), "1,2");
    EXPECT_EQ(current.getString(identifier + ":Kept"), "yes");

    // An answer of a dict subclass is a dictionary too.
    ASSERT_EQ(runScriptText("import varParser\n"
                            "class Answers(dict):\n    pass\n"
                            "varParser.showVarDlg = lambda: Answers(Size=9)\n"
                            "open('out.txt', 'w').write('ok')\n"),
              "ok");
    PyAPI::instance().editScriptVariables(macro);
    EXPECT_EQ(current.getInt(identifier + ":Size"), 9);

    ASSERT_EQ(runScriptText("import varParser\n"
                            "def fails():\n    raise ValueError('dialog broke')\n"
                            "varParser.showVarDlg = fails\n"
                            "open('out.txt', 'w').write('ok')\n"),
              "ok");
    testing::LogCapture capture;
    // A dialog that raises is reported in the log and changes nothing, so Size is still 9 from the
    // round before.
    PyAPI::instance().editScriptVariables(macro);
    EXPECT_TRUE(capture.qtext().contains("dialog broke")) << capture.text();
    EXPECT_EQ(current.getInt(identifier + ":Size"), 9);

    // The function assigned to varParser stays there after its script ends, which the calls above
    // rely on, so the last one is removed here.
    runScriptText("import varParser\ndel varParser.showVarDlg\n");
}

}  // namespace
}  // namespace tessaro
