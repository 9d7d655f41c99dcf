/*
 * Checks the dialog and graph functions of the scripting layer while no dialog host is installed.
 * Scripts can still call them: makeDialog and the graph dialog's run() answer None and leave a
 * message in the log, while graph data is collected and checked as usual. PyGraph is also driven
 * directly from C++, to see the converted points and to show that a refused call changes nothing.
 */
#include "app/scripting/PyAPI.h"
#include "app/scripting/PyGraph.h"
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
        // The base set-up runs first, so a host it might install is removed as well.
        ScriptTest::SetUp();
        ScriptDialogHost::install(nullptr);
    }
};

TEST_F(ScriptDialogsTest, MakeDialogGivesNoneWithoutWindow)
{
    // The capture has to exist before the script runs, as the message is written during the call.
    testing::LogCapture capture;
    EXPECT_EQ(runScriptText("d = ts.makeDialog('Sample', 'Title')\n"
                            "open('out.txt', 'w').write(repr(d))\n"),
              "None");
    EXPECT_TRUE(capture.qtext().contains("Could not create dialog because Tessaro is not running in interactive "
                                         "Mode. Returned NONE to Python script.\nPlease run Tessaro in interactive "
                                         "mode to create dialogs in Python scripts.\n"))
        << capture.text();  // its own line: the log adds no line end
    // A key the dialog would refuse makes no difference: there is no dialog.
    EXPECT_EQ(runScriptText("open('out.txt', 'w').write(repr(ts.makeDialog('')))\n"), "None");
}

TEST_F(ScriptDialogsTest, GraphDialogCollectsDataWithoutWindowAndRunGivesNone)
{
    testing::LogCapture capture;
    // The first two addData calls are accepted: a text that reads as a number counts as one, and
    // empty lists with None as legend are allowed. The other three fail on unequal lengths, on a
    // text that is no number and on a plain object. Only the first line of each error is kept,
    // which drops whatever follows the message.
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

TEST_F(ScriptDialogsTest, GraphValuesTakeAnyNumberAndTextsThatReadAsOne)
{
    namespace py = pybind11;
    // The interpreter must exist before its lock can be taken. The Python objects below are
    // declared after the lock and so are destroyed before it is released.
    PyAPI::instance();
    py::gil_scoped_acquire gil;
    // A fraction is a number without being an int or float; its text "1/4"
    // would not read as one.
    const py::object quarter = py::module_::import("fractions").attr("Fraction")(1, 4);
    py::list xs;
    xs.append(0);
    // A Python bool counts as a number too; True becomes 1.0 in the points below.
    xs.append(true);
    xs.append(quarter);
    py::list ys;
    ys.append(py::str("0.5"));
    ys.append(2.5);
    ys.append(py::int_(-3));
    PyGraph graph({}, {}, {});
    graph.addData(xs, ys, py::none());
    ASSERT_EQ(graph.curves().size(), 1u);
    // Points pair the two lists by position: the fraction 1/4 and -3 give {0.25, -3.0}.
    EXPECT_EQ(graph.curves()[0], (PyGraph::Curve{{0.0, 0.5}, {1.0, 2.5}, {0.25, -3.0}}));
    // A legend of None is stored as an empty text, so curves and legends keep the same count.
    EXPECT_EQ(graph.legends(), std::vector<QString>{QString()});

    // A refused call leaves the curves and legends as they were, also when
    // elements before the bad one converted.
    py::list bad;
    bad.append(1);
    bad.append(py::str("x"));
    py::list two;
    two.append(1);
    two.append(2);
    // The bad element stands first in the x values, then in the y values; the third call has three
    // x values for two y values. None of them may add a curve or a legend.
    EXPECT_THROW(graph.addData(bad, two, py::str("b")), std::runtime_error);
    EXPECT_THROW(graph.addData(two, bad, py::str("b")), std::runtime_error);
    EXPECT_THROW(graph.addData(xs, two, py::str("b")), std::runtime_error);
    EXPECT_EQ(graph.curves().size(), 1u);
    EXPECT_EQ(graph.legends().size(), 1u);
}

TEST_F(ScriptDialogsTest, ScriptClassesCannotBeConstructed)
{
    // Calling the classes from a script raises TypeError; scripts get their objects from functions
    // such as ts.makeDialog.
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
    // This refers to the live settings, so their text is saved before the call. The script
    // declares a variable with the default 3, which must not be stored when nobody could confirm
    // it.
    SettingsMap& current = SettingsStore::instance().current;
    const QString before = current.toText(false, true);
    PyAPI::instance().editScriptVariables(path);
    EXPECT_EQ(current.toText(false, true), before);
}

}  // namespace
}  // namespace tessaro
