/*
 * Exercises a graph's text, table and image output and its settings dialog against real files and
 * real modal dialogs. The save slots block while a dialog is open, so each test first starts a
 * timer; it fires inside the dialog's own event loop, finds the active modal widget and answers
 * it. Arming the timer before calling the slot is therefore essential, or the test would wait
 * forever. The fixture supplies a graph with two curves over the same x values and an emptied
 * folder.
 */
#include "gui/plots/GraphWidget.h"
#include "gui/plots/GraphWidgetSettingsDialog.h"

#include "core/testsupport/TestDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::testing::testDir;

// Curve 0 is named "A" and curve 1 is left unnamed, which lets the tests see the default label
// "Graph 2". Both curves have x = 1 and 2, so they can share one combined file.
class GraphFilesTest : public ::testing::Test
{
protected:
    GraphFilesTest()
        : graph("Time [s]", "Value", 8, 0, 10, "adapted", "adapted")
    {
        graph.addCurve({{1, 2}, {2, 4}});
        graph.addCurve({{1, 3}, {2, 5}});
        graph.setCurveName(0, "A");
        // The folder is shared by the whole run: start each test empty.
        fs::remove_all(folder());
        fs::create_directories(folder());
    }

    static fs::path folder() { return testDir() / "graphs"; }
    static QString path(const char* name) { return QString::fromStdString((folder() / name).string()); }

    // Answers the next file dialog with the given name, or cancels it, as
    // soon as it is open.
    static void answerFileDialog(const QString& name)
    {
        // The timer has no parent, so the callback has to dispose of it once the dialog is
        // answered.
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, name] {
            // Null while no modal widget is open or when another kind is active; the timer then
            // simply tries again 20 ms later.
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            // Stopped before answering, so that a later tick cannot answer a second file dialog.
            // deleteLater() is used because the timer's own signal is still running.
            timer->stop();
            timer->deleteLater();
            if (name.isEmpty()) {
                dialog->reject();
                return;
            }
            // Typed, as a user does; selectFile alone does not reach the name edit.
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // This assertion returns from the callback only, not from the test.
            ASSERT_NE(edit, nullptr);
            edit->setText(name);
            // Invoked by name because QFileDialog declares accept() as protected.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        timer->start(20);
    }

    GraphWidget graph;
};

TEST_F(GraphFilesTest, TextFileHoldsOneColumnPerCurve)
{
    ASSERT_EQ(graph.writeGraph(path("both.txt"), {0, 1}), 0);
    EXPECT_EQ(readFile(folder() / "both.txt"),
              "// Graph Text File written by Tessaro GraphWidget\n// First Axis = Time [s]\n// Second Axis = Value\n"
              "// Labels: \"A\" \"Graph 2\" \n1.000000e+00 2.000000e+00 3.000000e+00 \n"
              "2.000000e+00 4.000000e+00 5.000000e+00 \n");

    // The third curve has one point only. Its column is expected in the first row and missing from
    // the second, with no filler.
    graph.addCurve({{1, 7}});
    ASSERT_EQ(graph.writeGraph(path("short.txt"), {0, 2}), 0);
    const std::string text = readFile(folder() / "short.txt");
    // Skips the header: the search finds the line break before the first data row, and + 1 steps
    // over it.
    EXPECT_EQ(text.substr(text.find("\n1.0") + 1),
              "1.000000e+00 2.000000e+00 7.000000e+00 \n2.000000e+00 4.000000e+00 \n");

    // A missing folder gives result 1 and is not created on the way.
    EXPECT_EQ(graph.writeGraph(path("missing/x.txt"), {0}), 1);
    EXPECT_FALSE(fs::exists(folder() / "missing"));
}

TEST_F(GraphFilesTest, TableFileScalesItsColumns)
{
    // The first factor belongs to x, the others to the curves in order: x = 1 becomes 10, 2 stays
    // 2, and 3 becomes 1.5. Unlike the text file, the table has no header.
    ASSERT_EQ(graph.writeGraphTable(path("both.csv"), {0, 1}, {10, 1, 0.5}), 0);
    EXPECT_EQ(readFile(folder() / "both.csv"),
              "1.000000e+01, 2.000000e+00, 1.500000e+00 \n2.000000e+01, 4.000000e+00, 2.500000e+00 \n");
    EXPECT_EQ(graph.writeGraphTable(path("missing/x.csv"), {0}, {1, 1}), 1);
}

TEST_F(GraphFilesTest, SavingWritesCombinedAndPerCurveFiles)
{
    // The name is cut at its first dot, so "data.b.dat" is expected to produce data.txt plus one
    // file per curve, numbered from 1.
    answerFileDialog(path("data.b.dat"));
    graph.slot_saveGraphAsTextFile();
    EXPECT_TRUE(fs::exists(folder() / "data.txt"));
    EXPECT_TRUE(fs::exists(folder() / "data1.txt"));
    EXPECT_TRUE(fs::exists(folder() / "data2.txt"));
    EXPECT_NE(readFile(folder() / "data2.txt").find("// Labels: \"Graph 2\" \n1.000000e+00 3.000000e+00 \n"),
              std::string::npos);

    // The extra point makes the curves differ in x. No combined file may appear then, only the
    // separate ones.
    graph.curve(1).push_back({3, 1});
    answerFileDialog(path("uneven.txt"));
    graph.slot_saveGraphAsTextFile();
    EXPECT_FALSE(fs::exists(folder() / "uneven.txt"));
    EXPECT_TRUE(fs::exists(folder() / "uneven1.txt"));
    EXPECT_TRUE(fs::exists(folder() / "uneven2.txt"));

    answerFileDialog("");
    graph.slot_saveImage();
    // The five are data, data1, data2, uneven1 and uneven2; the cancelled image dialog must add
    // none.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 5);
    answerFileDialog(path("picture"));
    graph.slot_saveImage();
    EXPECT_TRUE(fs::exists(folder() / "picture.png"));

    GraphWidget empty("x", "y", 8, 0, 10, "adapted", "adapted");
    QString warning;
    auto* poll = new QTimer;
    // No file dialog is armed for the empty graph, so the warning must appear without one being
    // opened first.
    QObject::connect(poll, &QTimer::timeout, [poll, &warning] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        warning = box->windowTitle() + ": " + box->text();
        box->accept();
    });
    poll->start(10);
    empty.slot_saveGraphAsTextFile();
    EXPECT_EQ(warning, "Saving graph data: Graph is empty!");

    // One curve: the combined file only.
    GraphWidget single("x", "y", 8, 0, 10, "adapted", "adapted");
    single.addCurve({{1, 2}, {2, 4}});
    answerFileDialog(path("a.b.txt"));
    single.slot_saveGraphAsTextFile();
    EXPECT_TRUE(fs::exists(folder() / "a.txt"));
    EXPECT_FALSE(fs::exists(folder() / "a1.txt"));
}

TEST_F(GraphFilesTest, TableFilesAskForTheirScalesInOrder)
{
    // Two curves with equal x: the combined table asks for the x scale and
    // one scale per column, each per-curve table for an x and a y scale.
    // A cancelled prompt scales by 1.
    const QList<double> answers{10, 2, 0.5, 3, 4, -1, 7};
    QStringList labels;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [&] {
        auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!input || !input->isVisible())
            return;
        // The number of prompts seen so far selects the answer. A prompt beyond the list gets 1,
        // so an unexpected one fails the label comparison below instead of blocking the test.
        const double answer = answers.value(labels.size(), 1);
        labels << input->windowTitle() + ": " + input->labelText();
        // A negative entry stands for pressing Cancel.
        if (answer < 0) {
            input->reject();
            return;
        }
        input->setDoubleValue(answer);
        input->accept();
    });
    // Both timers run side by side: each reacts only to its own dialog class, so the file dialog
    // and the later prompts do not disturb one another.
    poll->start(10);
    answerFileDialog(path("data.csv"));
    graph.slot_saveGraphAsTextFile();
    delete poll;

    EXPECT_EQ(labels, QStringList({"Scale: Scale for the X-Axes", "Scale: Scale for the 1 th-Column",
                                   "Scale: Scale for the 2 th-Column", "Scale: Scale for the X-Axes",
                                   "Scale: Scale for the Y-Axes", "Scale: Scale for the X-Axes",
                                   "Scale: Scale for the Y-Axes"}));
    // Uses the first three answers: x = 1 * 10, then 2 * 2 = 4 and 3 * 0.5 = 1.5.
    EXPECT_EQ(readFile(folder() / "data.csv"),
              "1.000000e+01, 4.000000e+00, 1.500000e+00 \n2.000000e+01, 8.000000e+00, 2.500000e+00 \n");
    EXPECT_EQ(readFile(folder() / "data1.csv"), "3.000000e+00, 8.000000e+00 \n6.000000e+00, 1.600000e+01 \n");
    // The x prompt was cancelled, so x stays 1, while y = 3 * 7 = 21.
    EXPECT_EQ(readFile(folder() / "data2.csv"), "1.000000e+00, 2.100000e+01 \n2.000000e+00, 3.500000e+01 \n");
}

TEST_F(GraphFilesTest, FilesThatCannotBeWrittenAreNamedAndTheOthersWritten)
{
    // Folders stand where the second graph file and the picture would go.
    fs::create_directories(folder() / "data1.txt");
    // A folder of the same name cannot be opened as a file, which makes the write fail without
    // touching permissions.
    fs::create_directories(folder() / "pic.png");
    QStringList warnings;
    auto* poll = new QTimer;
    // Unlike the other polls, this one keeps running after a box, so it collects the warnings of
    // both saves and would also reveal a surplus one.
    QObject::connect(poll, &QTimer::timeout, [&warnings] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->isVisible()) {
            warnings << box->windowTitle() + ": " + box->text();
            box->accept();
        }
    });
    poll->start(10);
    answerFileDialog(path("data.txt"));
    graph.slot_saveGraphAsTextFile();
    EXPECT_TRUE(fs::is_regular_file(folder() / "data.txt"));
    // Written although data1.txt before it failed: one bad file must not stop the rest.
    EXPECT_TRUE(fs::is_regular_file(folder() / "data2.txt"));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0], "Saving graph data: Cannot write the file(s):\n" + path("data1.txt"));

    answerFileDialog(path("pic"));
    graph.slot_saveImage();
    delete poll;
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_EQ(warnings[1], "Save Image: Cannot write the image '" + path("pic.png") + "'.");
}

TEST_F(GraphFilesTest, SettingsDialogAppliesToTheGraph)
{
    GraphWidgetSettingsDialog dialog(&graph, true);
    EXPECT_EQ(dialog.windowTitle(), "Edit Graph Settings");
    EXPECT_EQ(dialog.captionFontSize->value(), 10);
    EXPECT_EQ(dialog.tickFontSize->value(), 8);
    EXPECT_TRUE(dialog.autoXBox->isChecked());
    // While the automatic scale is on, the limits cannot be edited, yet they show the range in
    // use; 1 is the smallest x of the curves.
    EXPECT_FALSE(dialog.xMinEdit->isEnabled());
    EXPECT_EQ(dialog.xMinEdit->text(), "1");

    // The spies are created before any change, since they record only signals sent during their
    // lifetime.
    QSignalSpy log(&dialog, &GraphWidgetSettingsDialog::logScaleYChanged);
    QSignalSpy scale(&dialog, &GraphWidgetSettingsDialog::scaleChanged);
    dialog.autoYBox->setChecked(false);
    EXPECT_FALSE(graph.autoY());  // at once, before Apply
    EXPECT_TRUE(dialog.yMinEdit->isEnabled());
    dialog.yMinEdit->setText("-1");
    dialog.yMaxEdit->setText("10");
    dialog.logY->setChecked(true);
    dialog.yTicks->setValue(3);
    dialog.apply();
    ASSERT_EQ(log.count(), 1);
    EXPECT_TRUE(log.at(0).at(0).toBool());
    ASSERT_EQ(scale.count(), 1);
    // Argument 2 is yMin. The signal carries the typed -1, while the graph itself ends up with 0.5
    // below.
    EXPECT_EQ(scale.at(0).at(2).toDouble(), -1.0);
    EXPECT_TRUE(graph.logY());
    EXPECT_EQ(graph.yMin(), 0.5);  // the logarithmic lower bound rule
    EXPECT_EQ(graph.yMax(), 10.0);

    GraphWidgetSettingsDialog locked(&graph, false);
    EXPECT_FALSE(locked.autoXBox->isEnabled());
}

TEST_F(GraphFilesTest, AutomaticScaleSwitchedOnStaysAfterQuit)
{
    // Starts with a fixed x range of 5 to 6, away from the data, so that a switch to the automatic
    // range shows.
    graph.setRanges(false, true, 5, 6, 0, 1);
    {
        GraphWidgetSettingsDialog dialog(&graph, true);
        EXPECT_TRUE(dialog.xMinEdit->isEnabled());
        dialog.autoXBox->setChecked(true);
        // Closing without Apply must not undo the box. The x range then comes from the data, 1 to
        // 2, and not from the former limits.
        dialog.reject();
    }
    EXPECT_TRUE(graph.autoX());
    EXPECT_EQ(graph.xMin(), 1.0);
    EXPECT_EQ(graph.xMax(), 2.0);
}

}  // namespace
}  // namespace tessaro
