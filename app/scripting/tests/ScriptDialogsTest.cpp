#include "app/scripting/PyAPI.h"
#include "app/scripting/ScriptDialogHost.h"
#include "app/scripting/tests/ScriptTestSupport.h"
#include "core/startup/Config.h"
#include "core/startup/tests/LogCapture.h"

namespace tessaro {
namespace {

// Without the dialog layer, as in the console program.
class ScriptDialogsTest : public testing::ScriptTest
{
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        ScriptDialogHost::install(nullptr);
    }
};

TEST_F(ScriptDialogsTest, MakeDialogGivesNoneWithoutWindow)
{
    testing::LogCapture capture;
    EXPECT_EQ(runScriptText("d = ts.makeDialog('Sample', 'Title')\n"
                            "open('out.txt', 'w').write(repr(d))\n"),
              "None");
    EXPECT_TRUE(capture.qtext().contains("Could not create dialog because Tessaro is not running in interactive "
                                         "Mode. Returned NONE to Python script.\nPlease run Tessaro in interactive "
                                         "mode to create dialogs in Python scripts."))
        << capture.text();
    // A key the dialog would refuse makes no difference: there is no dialog.
    EXPECT_EQ(runScriptText("open('out.txt', 'w').write(repr(ts.makeDialog('')))\n"), "None");
}

TEST_F(ScriptDialogsTest, GraphDialogCollectsDataWithoutWindowAndRunGivesNone)
{
    testing::LogCapture capture;
    const QString out = runScriptText(
        "g = ts.makeGraphDialog()\n"
        "p = g.addGraph('Pressure', 'x', 'y')\n"
        "p.addData([0, 1, 2], ['0.5', 1, 2.5], 'a')\n"
        "p.addData([], [], None)\n"
        "errors = []\n"
        "for xs, ys in (([0, 1, 2], [0, 1]), ([0, 'x'], [1, 2]), ([0, object()], [1, 2])):\n"
        "    try:\n"
        "        p.addData(xs, ys)\n"
        "    except RuntimeError as e:\n"
        "        errors.append(str(e).split('\\n')[0])\n"
        "open('out.txt', 'w').write(repr((g.run(), errors)))\n");
    EXPECT_EQ(out, "(None, ['addData(): Number of xValues must be equal to number of yValues',"
                   " 'PyGraph::convertList(): could not convert argument to double',"
                   " 'PyGraph::convertList(): could not convert argument to double'])");
    EXPECT_TRUE(capture.qtext().contains("graph dialog")) << capture.text();
}

TEST_F(ScriptDialogsTest, ScriptClassesCannotBeConstructed)
{
    EXPECT_EQ(runScriptText("import __pyts__\nfound = []\n"
                            "for c in (__pyts__.Dialog, __pyts__.GraphDialog, __pyts__.Graph):\n"
                            "    try:\n        c()\n        found.append('made')\n"
                            "    except TypeError:\n        found.append('TypeError')\n"
                            "open('out.txt', 'w').write(' '.join(found))\n"),
              "TypeError TypeError TypeError");
}

TEST_F(ScriptDialogsTest, ShowVarDlgWithoutWindowAnswersEmpty)
{
    const QString path = script("vars.py", "Variables = {'NumberOfVariables' : 1,\n"
                                           "  'Variable1' : {'Name' : 'N', 'Type' : 'int', 'BuiltinDefault' : 3}}\n");
    SettingsMap& current = SettingsStore::instance().current;
    const QString before = current.toText(false, true);
    PyAPI::instance().editScriptVariables(path);
    EXPECT_EQ(current.toText(false, true), before);
}

}  // namespace
}  // namespace tessaro
