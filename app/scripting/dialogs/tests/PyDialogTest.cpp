/*
 * Runs Python scripts that open dialogs and plays the user's part in them. A script blocks inside
 * each modal dialog, so the tests drive it from timers that fire in the dialog's own event loop: a
 * step inspects the widgets, changes values and ends the dialog. The script then writes its
 * results to out.txt, and the test compares that text with the expected Python repr. Some tests
 * also look at the shared settings store, where accepted values are kept between dialogs with the
 * same key.
 */
#include "app/scripting/dialogs/PyDialog.h"

#include "app/macros/MacroFile.h"
#include "app/scripting/PyAPI.h"
#include "app/scripting/dialogs/PyDialogHost.h"
#include "app/scripting/dialogs/PyGraphDialog.h"
#include "app/scripting/tests/ScriptTestSupport.h"
#include "core/startup/Config.h"
#include "core/startup/tests/LogCapture.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/IntInput.h"
#include "gui/plots/GraphWidget.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <vector>

namespace tessaro {
namespace {

// Scripts run with the dialog host installed; each modal dialog a script
// opens is handed to the next step, which ends it. Message boxes on top of a
// dialog are noted and closed.
class PyDialogTest : public testing::ScriptTest
{
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        // Both flags are needed here: with the second one false, makeDialog gives the script None
        // and no dialog opens.
        Config::instance().setMode(true, true);
        ScriptDialogHost::install(&host);
    }
    void TearDown() override
    {
        // The installed pointer refers to a member of this fixture, so it is withdrawn before the
        // fixture is destroyed.
        ScriptDialogHost::install(nullptr);
        ScriptTest::TearDown();
    }

    using Step = std::function<void(QDialog&)>;

    // Runs the script while a 5 ms timer looks for the active modal widget and hands each newly
    // shown dialog to the next step. The call to runScriptText returns only after the script's
    // dialogs have ended, so each step has to close its dialog, or the script keeps waiting. The
    // result is what runScriptText returns, which the tests compare with what the script wrote to
    // out.txt.
    QString runWithSteps(const QString& text, std::vector<Step> steps)
    {
        std::size_t next = 0;
        QDialog* last = nullptr;
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (qobject_cast<QMessageBox*>(modal)) {
                closeBox();
                return;
            }
            auto* dialog = qobject_cast<QDialog*>(modal);
            // A dialog is handled once per showing. Ticks that arrive while it is still open after
            // its step, or before it is visible, are ignored.
            if (!dialog || !dialog->isVisible() || dialog == last)
                return;
            // Both the mark and the finished handler are set before the step runs, since the step
            // usually ends the dialog itself. Without the reset, a second run of the same graph
            // dialog would look already handled and never be closed.
            last = dialog;
            // A dialog run again is the same object, shown anew.
            QObject::connect(dialog, &QDialog::finished, dialog, [&] { last = nullptr; }, Qt::SingleShotConnection);
            // A dialog beyond the listed steps is cancelled, so that the script can go on instead
            // of waiting forever.
            if (next < steps.size())
                steps[next++](*dialog);
            else
                dialog->reject();
        });
        timer.start();
        const QString out = runScriptText(text);
        // Fails when the script opened fewer dialogs than there are steps, in which case the
        // checks inside the remaining steps never ran.
        EXPECT_EQ(next, steps.size()) << "dialogs shown";
        return out;
    }

    // The index counts only children of type T, at any depth, so an IntInput at 0 and a
    // DoubleInput at 0 can sit in the same dialog. Past the end the result is null, which callers
    // assert on before use.
    template <typename T>
    static T* inputAt(QDialog& dialog, int index)
    {
        const auto inputs = dialog.findChildren<T*>();
        return index < inputs.size() ? inputs[index] : nullptr;
    }

    // Notes the box as "title: text" and ends it. Does nothing when the active modal widget is not
    // a message box, so a timer may call it at any time.
    void closeBox()
    {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << box->windowTitle() + ": " + box->text();
            box->done(QMessageBox::Ok);
        }
    }

    // Clicks the button instead of calling accept, so the dialog's own input checks run and can
    // refuse to close it.
    static void ok(QDialog& dialog) { static_cast<TSDialog&>(dialog).okButton->click(); }

    PyDialogHost host;
    QStringList boxes;
};

// The script builds the same dialog twice with init=5. The first is accepted with 7, so the second
// must open with 7 from the settings, not with 5.
TEST_F(PyDialogTest, AcceptedValueIsReturnedAndShownAgainUnderItsKey)
{
    const QString makeSample = "d = ts.makeDialog('Sample', 'Sample title')\n"
                               "d.addIntegerInput('n', 'Number', init=5)\n";
    QString shown;
    QString restored;
    const QString out = runWithSteps(
        makeSample + "first = d.run()\n" + makeSample + "second = d.run()\n"
            "open('out.txt', 'w').write(repr((first, second)))\n",
        {[](QDialog& dialog) {
             EXPECT_EQ(dialog.windowTitle(), "Sample title");
             IntInput* input = inputAt<IntInput>(dialog, 0);
             ASSERT_NE(input, nullptr);
             EXPECT_EQ(input->text(), "5");
             input->setText("7");
             ok(dialog);
         },
         [&](QDialog& dialog) {
             auto& py = static_cast<PyDialog&>(dialog);
             IntInput* input = inputAt<IntInput>(dialog, 0);
             ASSERT_NE(input, nullptr);
             shown = input->text();
             // The script's initial value is the built-in default.
             py.clickedRestore();
             restored = input->text();
             // The restore left 5 in the field; 7 is typed again so that the second result and the
             // stored value are 7.
             input->setText("7");
             ok(dialog);
         }});
    EXPECT_EQ(out, "({'n': 7}, {'n': 7})");
    EXPECT_EQ(shown, "7");
    EXPECT_EQ(restored, "5");
    // The settings path is the dialog prefix, the dialog's key and the input's key, joined by
    // colons.
    EXPECT_EQ(SettingsStore::instance().current.getInt("Py:Dialogs:Sample:n"), 7);
}

// Seven inputs give six results, because the key 't' is used twice and the later integer input
// wins with 3 over the text 'abc'. The combo box answers with the chosen index, 2, although it
// displays "c".
TEST_F(PyDialogTest, EveryInputKindAnswersWithItsType)
{
    const QString out = runWithSteps(
        "d = ts.makeDialog('Kinds')\n"
        "d.addText('Caption', 14, True)\n"
        "d.beginGroup('A')\n"
        "d.addTextInput('t', 'Text', 'abc')\n"
        "d.addFloatInput('f', 'Float', init=0.25)\n"
        "d.endGroup()\n"
        "d.addBoolInput('b', 'Bool', True)\n"
        "d.addFileInput('file', 'File', 'tst', '/x/a.tst')\n"
        "d.addFolderInput('dir', 'Folder', '/x')\n"
        "d.addComboInput('c', 'Combo', ['a', 'b', 'c'], 2)\n"
        "d.addIntegerInput('t', 'Same key', init=3)\n"
        "open('out.txt', 'w').write(repr(sorted(d.run().items())))\n",
        {[](QDialog& dialog) {
            // The group spans two columns above the inputs after it.
            auto* box = dialog.findChild<QGroupBox*>();
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->title(), "A");
            auto* grid = static_cast<PyDialog&>(dialog).currentLayout();
            // After endGroup the current layout is the main grid again, which holds the box. Were
            // it still the group's grid, indexOf would give -1, the position would keep its zeros
            // and the row check would fail. Row 0 is taken by the caption, so the group is in row
            // 1.
            const int index = grid->indexOf(box);
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
            EXPECT_EQ(row, 1);
            EXPECT_EQ(columnSpan, 2);
            EXPECT_EQ(inputAt<ComboInput>(dialog, 0)->currentText(), "c");
            const auto labels = dialog.findChildren<QLabel*>();
            const auto caption = std::find_if(labels.begin(), labels.end(),
                                              [](QLabel* l) { return l->text() == "Caption"; });
            ASSERT_NE(caption, labels.end());
            EXPECT_TRUE((*caption)->font().bold());
            EXPECT_EQ((*caption)->font().pointSize(), 14);
            ok(dialog);
        }});
    EXPECT_EQ(out, "[('b', True), ('c', 2), ('dir', '/x'), ('f', 0.25), ('file', '/x/a.tst'), ('t', 3)]");
}

// Each refused pair has one bad value: 11 is above the maximum of 10, 0 is within 0 to 10 but not
// positive, and 0.1234567 equals the minimum of the real input. The last pair, 10 and 0.2, is
// accepted, so the integer maximum itself is allowed.
TEST_F(PyDialogTest, ValuesOutsideTheChecksKeepTheDialogOpen)
{
    const QString out = runWithSteps(
        "d = ts.makeDialog('Checks')\n"
        "d.addIntegerInput('n', 'Number', 0, 10, 5, varchecks='positive')\n"
        "d.addFloatInput('x', 'Real', min=0.1234567, init=1.0)\n"
        "open('out.txt', 'w').write(repr(d.run()))\n",
        {[this](QDialog& dialog) {
            IntInput* number = inputAt<IntInput>(dialog, 0);
            DoubleInput* real = inputAt<DoubleInput>(dialog, 0);
            ASSERT_NE(number, nullptr);
            ASSERT_NE(real, nullptr);
            const struct
            {
                const char* number;
                const char* real;
            } refused[] = {{"11", "1"}, {"0", "1"}, {"5", "0.1234567"}};
            for (const auto& c : refused) {
                number->setText(c.number);
                // The cast picks QLineEdit's own setText, so the text reaches the field exactly as
                // written here.
                static_cast<QLineEdit*>(real)->setText(c.real);
                // Emptied for each pair, so that the size check below counts only the box raised
                // by this click.
                boxes.clear();
                // The box opens inside the click; another timer closes it.
                QTimer::singleShot(0, [this] { closeBox(); });
                // The click returns only once the message box is closed. The polling timer cannot
                // do that here: this step runs inside its timeout handler, and Qt does not deliver
                // a timer again while its handler is still active.
                ok(dialog);
                EXPECT_TRUE(dialog.isVisible()) << c.number << " " << c.real;
                ASSERT_EQ(boxes.size(), 1) << c.number << " " << c.real;
                EXPECT_TRUE(boxes[0].startsWith("Wrong Choice of Parameters: ")) << boxes[0].toStdString();
            }
            number->setText("10");
            static_cast<QLineEdit*>(real)->setText("0.2");
            ok(dialog);
        }});
    EXPECT_EQ(out, "{'n': 10, 'x': 0.2}");
}

// Seven failing calls are made in turn and the first line of each error is kept. The second call
// opens group 'a' before 'b' is refused, so the group stays open and the endGroup after the loop
// succeeds. With three choices the largest valid init is 2, so 3 fails; -1 and an empty list get
// the same message. The doubled backslashes leave the escapes to Python.
TEST_F(PyDialogTest, ScriptErrorsOfTheDialogCalls)
{
    const QString out = runWithSteps(
        "d = ts.makeDialog('Errors')\n"
        "found = []\n"
        "for call in (d.endGroup, lambda: (d.beginGroup('a'), d.beginGroup('b')),\n"
        "             lambda: d.addComboInput('c', 'C', ['a', 'b', 'c'], 3),\n"
        "             lambda: d.addComboInput('c', 'C', ['a'], -1), lambda: d.addComboInput('c', 'C', []),\n"
        "             lambda: ts.makeDialog(''), lambda: ts.makeDialog('M\\u00fcller')):\n"
        "    try:\n        call()\n        found.append('accepted')\n"
        "    except RuntimeError as e:\n        found.append(str(e).split('\\n')[0])\n"
        "d.endGroup()\n"
        "d.addTextInput('key with: colon', 'Text', 'v')\n"
        "open('out.txt', 'w').write('\\n'.join(found) + '\\n' + repr(d.run()))\n",
        {ok});
    // The last line shows that an input key, unlike a dialog key, may contain special characters:
    // the space and the colon come back unchanged in the result.
    EXPECT_EQ(out, "endGroup(): Not inside a group!\n"
                   "beginGroup(): Already inside a group. Nested groups are not supported (yet)!\n"
                   "addComboInput(): Initial item index (init) too large (>= number of items)!\n"
                   "addComboInput(): Initial item index (init) too large (>= number of items)!\n"
                   "addComboInput(): Initial item index (init) too large (>= number of items)!\n"
                   "makeDialog(): key must not be empty and must not contain special characters!\n"
                   "makeDialog(): key must not be empty and must not contain special characters!\n"
                   "{'key with: colon': 'v'}");
}

TEST_F(PyDialogTest, NoDialogOutsideTheInteractiveMode)
{
    // A window exists, but a batch run must never wait for a user.
    Config::instance().setMode(true, false);
    testing::LogCapture capture;
    // No steps are given, so the helper expects that no dialog is handed to one; the script goes
    // on with None.
    const QString out = runWithSteps("open('out.txt', 'w').write(repr(ts.makeDialog('Batch')))\n", {});
    EXPECT_EQ(out, "None");
    EXPECT_TRUE(capture.qtext().contains("Could not create dialog because Tessaro is not running in interactive Mode."))
        << capture.text();
}

TEST_F(PyDialogTest, CancelGivesNoneAndKeepsAcceptedValues)
{
    SettingsMap& current = SettingsStore::instance().current;
    // Stored before the script runs, so the dialog has to show 9 instead of the script's init of
    // 1. The 4 typed later is dropped by the cancel.
    current.put("Py:Dialogs:Kept:a", 9);
    const QString out = runWithSteps("d = ts.makeDialog('Kept')\n"
                                     "d.addIntegerInput('a', 'A', init=1)\n"
                                     "d.addIntegerInput('b', 'B', init=2)\n"
                                     "open('out.txt', 'w').write(repr(d.run()))\n",
                                     {[](QDialog& dialog) {
                                         EXPECT_EQ(inputAt<IntInput>(dialog, 0)->text(), "9");
                                         inputAt<IntInput>(dialog, 0)->setText("4");
                                         dialog.reject();
                                     }});
    EXPECT_EQ(out, "None");
    EXPECT_EQ(current.getInt("Py:Dialogs:Kept:a"), 9);
    EXPECT_EQ(current.getInt("Py:Dialogs:Kept:b"), 2) << "missing keys are added before the dialog opens";
}

TEST_F(PyDialogTest, DialogDeletedByItsParentIsNotDeletedAgain)
{
    auto* parent = new QWidget;
    auto* dialog = new PyDialog(parent, "Owned", "");
    std::shared_ptr<ScriptDialog> held(dialog, [guard = QPointer<PyDialog>(dialog)](ScriptDialog*) {
        delete guard.data();
    });
    // Deleting the parent deletes the dialog as its child and clears the QPointer in the deleter,
    // so the reset that follows deletes a null pointer, which does nothing.
    delete parent;
    held.reset();  // under the sanitizer a second delete would be reported here

    // The host's own dialogs go with the last reference.
    QPointer<QObject> made = dynamic_cast<QObject*>(host.makeDialog("Made", "").get());
    // The temporary shared_ptr from makeDialog dies at the end of the statement above, after the
    // QPointer was set, so the dialog is already gone here.
    EXPECT_TRUE(made.isNull());
}

// The first run lays out a label, the chart of p and the chart of q, which has no title and so no
// label. The second run adds the same three again, making six items with p's charts at 1 and 4.
// The curve 'c' is added between the runs, so these hold 2 and 3 curves.
TEST_F(PyDialogTest, GraphDialogShowsTitledGraphsWithLegends)
{
    std::vector<QString> labels;
    std::vector<int> curves;
    std::vector<QString> names;
    int secondRunWidgets = 0;
    std::vector<int> secondRunCurves;
    const QString out = runWithSteps(
        "g = ts.makeGraphDialog()\n"
        "p = g.addGraph('Pressure', 'x', 'p')\n"
        "p.addData([0, 1], [1, 2], 'a')\n"
        "p.addData([0, 1], [3, 4], 'b')\n"
        "q = g.addGraph()\n"
        "q.addData([0, 1, 2], ['0.5', 1, 2.5])\n"
        "r1 = g.run()\n"
        "p.addData([0], [5], 'c')\n"
        "r2 = g.run()\n"
        "open('out.txt', 'w').write(repr((r1, r2)))\n",
        {[&](QDialog& dialog) {
             EXPECT_EQ(dialog.windowTitle(), "Python graph output");
             auto& graphs = static_cast<PyGraphDialog&>(dialog);
             EXPECT_TRUE(graphs.okButton->isVisible());
             for (QWidget* hidden : std::initializer_list<QWidget*>{
                      graphs.cancelButton, graphs.saveButton, graphs.loadButton, graphs.restoreButton,
                      graphs.restoreStartupButton, graphs.setStartupButton, graphs.applyButton, graphs.closeButton})
                 EXPECT_FALSE(hidden->isVisible());
             const auto* scroll = dialog.findChild<QScrollArea*>();
             ASSERT_NE(scroll, nullptr);
             EXPECT_EQ(scroll->minimumSize(), QSize(550, 350));
             EXPECT_TRUE(scroll->widgetResizable());
             QVBoxLayout* layout = graphs.graphLayout();
             for (int i = 0; i < layout->count(); ++i) {
                 QWidget* w = layout->itemAt(i)->widget();
                 if (auto* label = qobject_cast<QLabel*>(w)) {
                     labels.push_back(label->text());
                     EXPECT_EQ(label->font().pointSize(), 16);
                     EXPECT_TRUE(label->font().bold());
                 } else if (auto* graph = qobject_cast<GraphWidget*>(w)) {
                     EXPECT_EQ(graph->minimumSize(), QSize(500, 300));
                     EXPECT_EQ(graph->sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
                     EXPECT_EQ(graph->sizePolicy().verticalPolicy(), QSizePolicy::MinimumExpanding);
                     curves.push_back(graph->curveCount());
                     for (int c = 0; c < graph->curveCount(); ++c)
                         names.push_back(graph->curveStyle(c).name);
                 }
             }
             // Item 2 is the chart of q. Its first value was given as the string '0.5' and must
             // arrive as a number; in points[i][1] the second index selects y.
             const GraphWidget* second = qobject_cast<GraphWidget*>(layout->itemAt(2)->widget());
             ASSERT_NE(second, nullptr);
             const auto& points = const_cast<GraphWidget*>(second)->curve(0);
             ASSERT_EQ(points.size(), 3u);
             EXPECT_DOUBLE_EQ(points[0][1], 0.5);
             EXPECT_DOUBLE_EQ(points[2][1], 2.5);
             ok(dialog);
         },
         [&](QDialog& dialog) {
             QVBoxLayout* layout = static_cast<PyGraphDialog&>(dialog).graphLayout();
             secondRunWidgets = layout->count();
             // Data added after the first run reaches only the second run's widget.
             for (int i : {1, 4})
                 if (auto* graph = qobject_cast<GraphWidget*>(layout->itemAt(i)->widget()))
                     secondRunCurves.push_back(graph->curveCount());
             static_cast<PyGraphDialog&>(dialog).okButton->click();
         }});
    EXPECT_EQ(out, "(None, None)");
    EXPECT_EQ(labels, std::vector<QString>{"Pressure"});
    EXPECT_EQ(curves, (std::vector<int>{2, 1}));
    EXPECT_EQ(names, (std::vector<QString>{"a", "b", ""}));
    EXPECT_EQ(secondRunWidgets, 6) << "a second run shows every graph again";
    EXPECT_EQ(secondRunCurves, (std::vector<int>{2, 3}));
}

// The dialog is opened by editScriptVariables, not by a running script, so the test uses a timer
// of its own instead of runWithSteps.
TEST_F(PyDialogTest, ScriptVariablesAreEditedInTheirOwnDialog)
{
    const QString path = script("vars.py", "Variables = {'NumberOfVariables' : 2,\n"
                                           "  'Variable1' : {'Name' : 'N', 'Type' : 'int', 'BuiltinDefault' : 3},\n"
                                           "  'Variable2' : {'Name' : 'Label', 'Type' : 'string',"
                                           " 'BuiltinDefault' : 'x'}}\n");
    int shown = 0;
    std::size_t next = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<PyDialog*>(QApplication::activeModalWidget());
        // Other modal widgets are skipped by the cast, and next lets the input be handled once
        // only, even if the dialog stays open for further ticks.
        if (!dialog || next > 0)
            return;
        ++next;
        IntInput* input = inputAt<IntInput>(*dialog, 0);
        shown = input->text().toInt();
        input->setText("8");
        ok(*dialog);
    });
    // Has to start before the next call, which blocks until the handler above has clicked OK.
    timer.start();
    PyAPI::instance().editScriptVariables(path);
    EXPECT_EQ(shown, 3);
    SettingsMap& current = SettingsStore::instance().current;
    // The values are stored under a name derived from the script's path, so the map is moved there
    // for reading. Only N was edited; Label must still be stored with its default.
    current.push(makeIdentifierFromFileName(path));
    EXPECT_EQ(current.getInt("N"), 8);
    EXPECT_EQ(current.getString("Label"), "x");
    // Undoes the push, because the map is shared by the whole process and later reads would
    // otherwise start from this script's entries.
    current.pop(1);
}

}  // namespace
}  // namespace tessaro
