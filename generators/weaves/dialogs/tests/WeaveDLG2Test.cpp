/*
 * Tests the free weave dialog from its widgets through its model to the settings block, and then
 * checks that the command run from that block builds the same weave. Tables, diagram and side view
 * edit one weave model held in metres, while per-thread types, broadenings and point edits lie in
 * vectors of the dialog beside it. Thread counts set the size of all these lists, so the tests
 * follow single entries through resizes, where their flat index can change. Two tests also record
 * a macro and run it in the console program, each run in a folder of its own.
 */
#include "generators/weaves/dialogs/WeaveDLG2.h"

#include "app/core/TS.h"
#include "app/macros/MacroRecorder.h"
#include "core/testsupport/AppProgramRun.h"
#include "generators/weaves/commands/TextavoCmd2.h"
#include "generators/weaves/commands/tests/WeaveCmdFixture.h"
#include "generators/weaves/widgets/PostProcessingInput.h"
#include "generators/weaves/widgets/ThreadInput.h"
#include "generators/weaves/widgets/WeaveDiagramTable.h"
#include "generators/weaves/widgets/weaveSideViewWidget.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/UintInput.h"
#include "structure/grid/VG.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using Textavo::TextavoCmd2;
using Textavo::WeaveDLG2;
using testing::BoxLog;

// The command name, which is also the prefix for all keys of this weave; a map needs it set before
// short keys such as WarpBroadening are read or put.
const QString freeWeave = QStringLiteral("Textavo:FreeWeave");

// Adds to the command fixture what the dialog tests need: access to the shared current settings, a
// run that boils a weave down to comparable numbers, and short ways into the table cells.
class WeaveDLG2Test : public weavetest::WeaveCmdTest
{
protected:
    static SettingsMap& current() { return SettingsStore::instance().current; }

    // Runs the free weave from a block; the structure's hash, nz and height.
    struct Run
    {
        // The hash and nz stay 0 when the run leaves no structure behind, so a failed run stands
        // out in comparisons.
        std::uint32_t hash = 0;
        int nz = 0;
        double height = 0.0;
    };
    // Takes the map by value, so the prefix and the switched-off saving do not reach the caller's
    // settings. Failures are reported with EXPECT, because a gtest ASSERT cannot be used in a
    // function that returns a value.
    Run runFreeWeave(SettingsMap map)
    {
        map.setPrefix(freeWeave);
        map.put(QStringLiteral("SaveStructure"), false);
        TextavoCmd2 cmd;
        QString error;
        EXPECT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
        Run r;
        if (const VG* vg = TS::instance().getVG()) {
            r.hash = TS::instance().getStructureHash();
            r.nz = int(vg->nz());
        }
        // The height comes from the result file the command wrote, so it checks the output and not
        // only the structure in memory.
        r.height = resultValue(QStringLiteral("FreeWeave.tsr"), QStringLiteral("WeaveHeight"));
        // Cleared after its numbers are taken, so the next run cannot report the structure of this
        // one.
        TS::instance().deleteVG();
        return r;
    }

    static QStringList rowLabels(QTableWidget* table)
    {
        QStringList labels;
        for (int r = 0; r < table->rowCount(); ++r)
            labels << table->verticalHeaderItem(r)->text();
        return labels;
    }

    // The cell must already have an item. Changing its text makes the table emit itemChanged, as
    // an edit by the user does, and that is how the new number reaches the dialog's model.
    static void setText(QTableWidget* table, int row, int column, const char* text)
    {
        table->item(row, column)->setText(QString::fromLatin1(text));
    }

    // Column 1 of both pitch tables holds the thread type as a combo box. The result is null when
    // the cell has no widget or one of another class.
    static QComboBox* selector(QTableWidget* table, int row)
    {
        return qobject_cast<QComboBox*>(table->cellWidget(row, 1));
    }
};

TEST_F(WeaveDLG2Test, BuiltInDefaultsShowTheWeaveInMillimetres)
{
    WeaveDLG2 dialog;
    EXPECT_EQ(dialog.windowTitle(), "Free Weave");
    EXPECT_EQ(dialog.commandName(), freeWeave);
    EXPECT_EQ(dialog.numWarpThreads->value(), 3);
    EXPECT_EQ(dialog.numWeftThreads->value(), 6);
    EXPECT_EQ(dialog.numWeftLayers->value(), 2);
    EXPECT_EQ(dialog.numThreadTypes->value(), 3);
    EXPECT_EQ(dialog.threadTabs->count(), 3);
    EXPECT_EQ(dialog.threadTabs->tabText(2), "Thread Type 3");
    EXPECT_EQ(dialog.unitBox->currentIndex(), 1);
    // Metres times this factor give the shown number, so a pitch of 0.005 appears as 5.
    EXPECT_DOUBLE_EQ(dialog.unitFactor, 1000.0);
    // Each label reads weft, then layer, and the weft runs fastest. Row r is thus weft r % 6 of
    // layer r / 6, counted from 0, for 12 rows in all.
    EXPECT_EQ(rowLabels(dialog.weftPitchTable),
              QStringList({"1, 1", "2, 1", "3, 1", "4, 1", "5, 1", "6, 1", "1, 2", "2, 2", "3, 2", "4, 2", "5, 2",
                           "6, 2"}));
    EXPECT_EQ(dialog.warpPitchTable->item(0, 0)->text(), "5");
    EXPECT_EQ(dialog.weftPitchTable->item(0, 0)->text(), "6");
    EXPECT_EQ(dialog.warpPitchTable->horizontalHeaderItem(0)->text(), "Pitch [mm]");
    // The names of unnamed types, each listed once.
    ASSERT_NE(selector(dialog.warpPitchTable, 0), nullptr);
    EXPECT_EQ(selector(dialog.warpPitchTable, 0)->count(), 3);
    EXPECT_EQ(selector(dialog.warpPitchTable, 0)->itemText(1), "Type 2");
    // Types are counted from 0 in the selectors and vectors but from 1 in the names: index 2 is
    // the third type.
    EXPECT_EQ(selector(dialog.warpPitchTable, 0)->currentIndex(), 2);
    // Weft 2 of layer 1 is inactive.
    EXPECT_FALSE(qobject_cast<QCheckBox*>(dialog.weftPitchTable->cellWidget(1, 3))->isChecked());
    EXPECT_TRUE(qobject_cast<QCheckBox*>(dialog.weftPitchTable->cellWidget(0, 3))->isChecked());
    // Layer 2 is shifted by -3 mm in y; row 0 of the z column cannot be edited.
    EXPECT_EQ(dialog.weftShiftTable->item(1, 0)->text(), "-3");
    EXPECT_EQ(dialog.weftShiftTable->item(0, 1)->text(), "-");
    EXPECT_FALSE(dialog.weftShiftTable->item(0, 1)->flags() & Qt::ItemIsEditable);
    // The first layer has no z shift, so the vector is one shorter than the number of layers and
    // its entry 0 belongs to table row 1.
    EXPECT_EQ(dialog.weaveModel.weftLayerShiftZ.size(), 1u);
    // Weft 1 of layer 2 at warp 1 is deformed by 0.6 mm (entry 19 of 36).
    EXPECT_EQ(dialog.weftLatDefTable->item(6, 0)->text(), "0.6");
    // "Bottom to Top": the top row shows weft 1; warp 1 at levels 0,1,1,1,2,2.
    EXPECT_EQ(dialog.viewDirection->currentIndex(), 1);
    EXPECT_EQ(dialog.diagramTable->verticalHeaderItem(0)->text(), "we,1");
    QStringList levels;
    for (int r = 0; r < 6; ++r)
        levels << dialog.diagramTable->item(r, 0)->text();
    EXPECT_EQ(levels, QStringList({"0", "1", "1", "1", "2", "2"}));
    // One cell of three 5 mm warps at 0.15 mm: 100 voxels, no error.
    EXPECT_EQ(dialog.nx->value(), 100);
    EXPECT_EQ(dialog.sizeLabelX->text(), "[15 mm]");
    // Six wefts of 6 mm make 36 mm, and 36 / 0.15 = 240.
    EXPECT_EQ(dialog.ny->value(), 240);
    // The meshes are counted per inch: 0.0254 m divided by the 5 mm pitch gives 5.08.
    EXPECT_NEAR(dialog.warpMeshes->getValue(), 0.0254 / 0.005, 1e-9);
    // The meshes read-outs show their values in their fixed fields.
    for (DoubleInput* readOut : {dialog.weftMeshes, dialog.warpMeshes}) {
        EXPECT_FALSE(readOut->mirror->isHidden());
        EXPECT_TRUE(static_cast<QLineEdit*>(readOut)->isHidden());
        EXPECT_EQ(readOut->mirror->text(), readOut->text());
    }
    // The live rebuild ran: NZ from the height, with its label in mm.
    EXPECT_GT(dialog.weaveHeight, 0.006);
    // The expected value is worked out from the unrounded height at the built-in voxel length of
    // 0.15 mm, with the same rounding as the dialog.
    EXPECT_EQ(dialog.nz->value(), int(std::lround(dialog.weaveHeight / 0.00015)));
    EXPECT_EQ(dialog.sizeLabelZ->text(),
              "[" + QString::number(dialog.nz->value() * 0.15, 'g', 6) + " mm]");
    EXPECT_EQ(dialog.errorLabelX->text(), "[error: 0mm]");
    // Layer 2 lies 3 mm off layer 1: twelve distinct weft positions.
    EXPECT_EQ(dialog.weftPositions.size(), 12u);
}

// The dialog filled through its widgets (a diagram click, a thread count
// change, a point dragged in the side view) and OK'd: the command run from
// the written block builds the same structure as from a hand-written block.
TEST_F(WeaveDLG2Test, OkWritesTheWeaveTheCommandBuilds)
{
    WeaveDLG2 dialog;
    dialog.show();
    // The clicks and the drag below use real pixel positions, so the window must be on screen and
    // laid out first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    // Warp 1 at weft 1: level 0 becomes 1.
    QTableWidget* table = dialog.diagramTable;
    // An item view receives its mouse events through the viewport, and visualItemRect gives the
    // cell in the viewport's coordinates.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(0, 0)).center());
    EXPECT_EQ(table->item(0, 0)->text(), "1");
    EXPECT_EQ(dialog.weaveModel.weaveDiagram[0], 1);

    dialog.numWarpThreads->setValue(4);
    EXPECT_EQ(dialog.warpPitchTable->rowCount(), 4);
    // The added warp repeats the pitch and type of the third one.
    EXPECT_EQ(dialog.warpPitchTable->item(3, 0)->text(), "5");
    EXPECT_EQ(selector(dialog.warpPitchTable, 3)->currentIndex(), 2);
    EXPECT_EQ(dialog.diagramTable->columnCount(), 4);

    // Drag the second control point of warp 1 upwards in the side view.
    dialog.tabs->setCurrentIndex(4);
    Textavo::weaveSideViewWidget* view = dialog.sideView;
    // Fits the view to the current weave before its width and height are used as scales below.
    view->updateSize();
    const std::vector<ThreadPoint>& points = dialog.weaveModel.warpThreads[0].getCurvePoints();
    std::size_t k = 0;
    int controls = 0;
    // Looks for the second control point, but k is its index among all curve points. The point
    // edits use the same index, so k serves for the drag and for the written shift list.
    for (std::size_t i = 0; i < points.size() && controls < 2; ++i)
        if (points[i].isControl) {
            k = i;
            ++controls;
        }
    ASSERT_EQ(controls, 2);
    const double h = dialog.voxelLength->getValue();
    // Pixels per metre along y: the view's width covers ny voxels of length h.
    const double b = view->width() / (dialog.ny->value() * h);
    // Pixels per metre in height: the view shows 1.2 times the weave height, leaving a tenth of it
    // free above and below.
    const double c = view->height() / (1.2 * dialog.weaveHeight);
    // Widget coordinates grow downwards, so the height is measured from the bottom edge, which
    // lies a tenth of the weave height below the lowest value.
    const QPointF at(b * points[k].y, view->height() - (points[k].z - (dialog.minimalValue - 0.1 * dialog.weaveHeight)) * c);
    // Sent directly and not posted, so each event has been handled when the call returns and the
    // edit can be read right after the last one.
    const auto send = [view](QEvent::Type type, Qt::MouseButton button, QPointF p) {
        QMouseEvent event(type, p, p, button, button, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    };
    // The press happens in a corner, the first move goes onto the point and the second lifts it by
    // 20 pixels. The expected shift is counted from the first move, not from the press.
    send(QEvent::MouseButtonPress, Qt::RightButton, QPointF(1, 1));
    send(QEvent::MouseMove, Qt::RightButton, at);
    send(QEvent::MouseMove, Qt::RightButton, at - QPointF(0, 20));
    send(QEvent::MouseButtonRelease, Qt::RightButton, at - QPointF(0, 20));
    // The edit list may be shorter than the curve, so its size is checked before entry k is read.
    ASSERT_GT(dialog.warpPointEdits[0].pointShiftZ.size(), k);
    const double shiftZ = dialog.warpPointEdits[0].pointShiftZ[k];
    // 20 pixels divided by the vertical scale give metres; the tolerance is two pixels.
    EXPECT_NEAR(shiftZ, 20.0 / c, 2.0 / c);
    const double shownHeight = dialog.weaveHeight;

    dialog.clickedOk();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const Run fromDialog = runFreeWeave(current());
    EXPECT_NEAR(fromDialog.nz, dialog.nz->value(), 1);
    // Rounding the height to whole voxels may move it by less than one voxel length.
    EXPECT_NEAR(shownHeight, dialog.nz->value() * h, h);

    // The same weave written by hand over the built-in block.
    SettingsMap hand = SettingsStore::instance().builtinDefaults;
    // Works on a copy of the built-in block and changes only what the widgets changed, so any
    // other difference in the dialog's output would show in the hash.
    hand.setPrefix(freeWeave);
    hand.put(QStringLiteral("Weave:NumberWarpThreads"), 4);
    // Six levels per warp, one warp after the other. The first 1 is the clicked cell, and the last
    // six zeros belong to the added fourth warp.
    hand.put(QStringLiteral("Weave:WeaveDiagram"), QStringLiteral("1,1,1,1,2,2,2,2,0,1,1,1,1,1,2,2,0,1,0,0,0,0,0,0"));
    hand.put(QStringLiteral("Weave:WarpPitch"), QStringLiteral("0.005,0.005,0.005,0.005"));
    hand.put(QStringLiteral("WarpThreadType"), QStringLiteral("2,2,2,2"));
    hand.put(QStringLiteral("WarpBroadening"), QStringLiteral("0,0,0,0"));
    // Six entries for each of the four warps, all zero.
    hand.put(QStringLiteral("Weave:WarpLateralDeformation"), std::vector<double>(24, 0.0));
    // Weft (j, t) at warp k is entry k + 4*(j + 6t): the 0.6 mm of wefts 7, 9 and 11.
    std::vector<double> weftLateral(48, 0.0);
    // These are entries 24, 33 and 42. With three warps the first of them was entry 18, so the
    // dialog must have moved it when the fourth warp was added.
    weftLateral[0 + 4 * 6] = weftLateral[1 + 4 * 8] = weftLateral[2 + 4 * 10] = 0.0006;
    hand.put(QStringLiteral("Weave:WeftLateralDeformation"), weftLateral);
    // A count change drops every point edit; the drag adds one.
    for (int n = 1; n <= 12; ++n)
        hand.remove(QStringLiteral("WeftThread") + QString::number(n));
    for (int n = 1; n <= 4; ++n)
        hand.remove(QStringLiteral("WarpThread") + QString::number(n));
    // The list only has to reach point k; the zeros before it leave the earlier points in place.
    std::vector<double> shifts(k + 1, 0.0);
    shifts[k] = shiftZ;
    hand.put(QStringLiteral("WarpThread1:PointShiftZ"), shifts);
    const Run byHand = runFreeWeave(hand);
    // Equal hashes compare the built structures themselves, which is stricter than comparing the
    // written settings.
    EXPECT_EQ(fromDialog.hash, byHand.hash);
    EXPECT_EQ(fromDialog.nz, byHand.nz);
    EXPECT_DOUBLE_EQ(fromDialog.height, byHand.height);

    // Without the drag the structure differs: the edit reached the command.
    hand.remove(QStringLiteral("WarpThread1"));
    EXPECT_NE(runFreeWeave(hand).hash, fromDialog.hash);
}

// The weave OK'd in the dialog, generated with recording on: the recorded
// macro, run by the console program, gives the same weave height and the
// same saved objects.
TEST_F(WeaveDLG2Test, RecordedMacroRebuildsTheWeaveInTheConsoleProgram)
{
    const QString macroPath = project + QStringLiteral("/weave.tmc");
    // Recording is on before the dialog opens, but the command is added by hand further down,
    // after it has run here.
    MacroRecorder::instance().start(macroPath, false, false, false, false);
    {
        WeaveDLG2 dialog;
        dialog.numWeftThreads->setValue(5);
        // Coarse voxels keep the console run short.
        static_cast<QLineEdit*>(dialog.voxelLength)->setText(QStringLiteral("0.4"));
        QTableWidget* table = dialog.diagramTable;
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(2, 1)).center());
        dialog.clickedOk();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }
    // A copy of the settings OK has just written, so setting the prefix leaves the shared map as
    // it is.
    SettingsMap map = current();
    map.setPrefix(freeWeave);
    TextavoCmd2 cmd;
    QString error;
    // The weave is built in this process first, to leave the result file and the saved objects
    // that the console run is compared with.
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    MacroRecorder::instance().addCommand(cmd, true);
    MacroRecorder::instance().stop();
    const double height = resultValue(QStringLiteral("FreeWeave.tsr"), QStringLiteral("WeaveHeight"));
    // Without this, a missing height on both sides could pass as equal.
    ASSERT_GT(height, 0.0);

    // Both runs write FreeWeave.tsr and a FreeWeave folder, so the console run needs a folder of
    // its own or it would overwrite the files it is compared with.
    const QString folder = project + QStringLiteral("/console");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(macroPath, folder + QStringLiteral("/weave.tmc")));
    const testing::AppProgramRun run = testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), folder,
                                                              {"-s", "weave.tmc"}, folder + "/settings", 120000);
    // Exit code and output are checked with EXPECT, so the comparison of files still runs and
    // shows how far the program came.
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("Successfully executed Textavo:FreeWeave.")) << run.output.toStdString();
    const double console =
        ResultInfo(folder + QStringLiteral("/FreeWeave.tsr")).getResultMap().getDouble(QStringLiteral("WeaveHeight"));
    EXPECT_DOUBLE_EQ(console, height);
    // Both lists are sorted by name, so they can be compared as they are. The loop below then
    // looks inside the .tad files only; the others need just the same names.
    const QStringList here = QDir(project + QStringLiteral("/FreeWeave")).entryList(QDir::Files, QDir::Name);
    const QStringList there = QDir(folder + QStringLiteral("/FreeWeave")).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(here, there);
    for (const QString& name : here)
        if (name.endsWith(QStringLiteral(".tad"))) {
            QFile a(project + QStringLiteral("/FreeWeave/") + name);
            QFile b(folder + QStringLiteral("/FreeWeave/") + name);
            ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            const QList<QByteArray> linesA = a.readAll().split('\n');
            const QList<QByteArray> linesB = b.readAll().split('\n');
            EXPECT_EQ(linesA.size(), linesB.size()) << name.toStdString();
            // Runs to the shorter length, since a differing number of lines is already reported
            // above and must not lead to a read past the end.
            for (qsizetype i = 0; i < std::min(linesA.size(), linesB.size()); ++i)
                // The header's creation date and time are the only lines allowed to differ.
                if (linesA[i] != linesB[i] && !linesA[i].contains("Creation")) {
                    ADD_FAILURE() << name.toStdString() << " line " << i << ": " << linesA[i].toStdString()
                                  << " | " << linesB[i].toStdString();
                    // One reported line per file is enough; a shifted line would otherwise make
                    // all later ones fail too.
                    break;
                }
        }
}

// A macro holding a model the dialog refuses stops at the console program's
// pre-check with the dialog's message and exit code 2: nothing runs, so the
// weave is never built.
TEST_F(WeaveDLG2Test, MacrosWithBadModelsStopAtTheConsolePreCheck)
{
    // Each row puts one bad value into an otherwise good built-in block. The crimp factor lies
    // above 1, the fourth weft has a broadening of 1.5, and the last level is 3 although two
    // layers allow only 0 to 2.
    const struct
    {
        const char* key;
        const char* value;
        const char* message;
    } cases[] = {
        {"Weave:CrimpFactor", "1.5", "'Crimp Factor' must be <= 1"},
        {"WeftBroadening", "0,0,0,1.5", "The weft thread broadening must be in the range from 0 to 1."},
        {"Weave:WeaveDiagram", "0,1,1,1,2,3", "The levels of the weave diagram must be in the range from 0 to 2."},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // A folder per case keeps a result file or macro of one case from being mistaken for that
        // of another.
        const QString folder = project + QStringLiteral("/bad%1").arg(++n);
        ASSERT_TRUE(QDir().mkpath(folder));
        SettingsMap map = SettingsStore::instance().builtinDefaults;
        map.setPrefix(freeWeave);
        map.put(QLatin1String(c.key), QLatin1String(c.value));
        TextavoCmd2 cmd;
        // Reading must succeed and checking must fail: the values are well formed, and only the
        // check refuses them.
        ASSERT_TRUE(cmd.readParameters(map));
        EXPECT_FALSE(cmd.checkParameters());
        MacroRecorder::instance().start(folder + QStringLiteral("/bad.tmc"), false, false, false, false);
        // The command is recorded although its check failed, because the macro has to hold the bad
        // model.
        MacroRecorder::instance().addCommand(cmd, true);
        MacroRecorder::instance().stop();
        const testing::AppProgramRun run = testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), folder,
                                                                  {"-s", "bad.tmc"}, folder + "/settings", 120000);
        EXPECT_EQ(run.exitCode, 2) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QLatin1String(c.message))) << run.output.toStdString();
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/FreeWeave.tsr")));
    }
}

TEST_F(WeaveDLG2Test, CheckRefusesBadTablesWithTheCommandsMessages)
{
    // Column 0 holds the pitch and column 2 the broadening. Text that is no number is refused like
    // a pitch of 0. Row 11 is the last weft of layer 2, so 5 mm there makes 5 * 6 + 5 = 35 mm
    // against 36 mm. Rows without a message show that the limits 0 and 1 themselves are allowed.
    const struct
    {
        const char* table;
        int row;
        int column;
        const char* text;
        const char* message;
    } cases[] = {
        {"weft", 3, 0, "0", "The weft pitch must be larger than 0.0."},
        {"weft", 3, 0, "abc", "The weft pitch must be larger than 0.0."},
        {"weft", 11, 0, "5",
         "The sum of the pitch must be equal for all weft layers:\nfirst layer 0.036 m, layer2 0.035 m."},
        {"weft", 2, 2, "1.01", "The weft thread broadening must be in the range from 0 to 1."},
        {"warp", 1, 0, "-1", "The warp pitch must be larger than 0.0"},
        {"warp", 2, 2, "-0.5", "The warp thread broadening must be in the range from 0 to 1"},
        {"weft", 2, 2, "1", nullptr},
        {"warp", 2, 2, "0", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.text);
        // A new dialog per case, so that bad cells do not add up and hide which one caused the
        // message.
        WeaveDLG2 dialog;
        // The second letter tells the two names apart: weft has an e there, warp an a.
        QTableWidget* table = c.table[1] == 'e' ? dialog.weftPitchTable : dialog.warpPitchTable;
        setText(table, c.row, c.column, c.text);
        // The check shows no box itself; it returns false and leaves its text in message, which
        // clickedOk shows.
        const bool ok = dialog.extraCheck();
        EXPECT_EQ(ok, c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(dialog.message, c.message);
        }
    }

    // A layer sum off by no more than a thousandth of a voxel passes.
    WeaveDLG2 close;
    // The sums differ by 0.0001 mm, while a thousandth of the 0.15 mm voxel is 0.00015 mm.
    setText(close.weftPitchTable, 11, 0, "6.0001");
    EXPECT_TRUE(close.extraCheck()) << close.message.toStdString();

    // A type beyond the number of types, and a type whose own check fails.
    WeaveDLG2 types;
    // The selector offers just the three existing types, so a fourth entry is added to make index
    // 3 selectable at all.
    selector(types.weftPitchTable, 4)->addItem(QStringLiteral("extra"));
    selector(types.weftPitchTable, 4)->setCurrentIndex(3);
    EXPECT_FALSE(types.extraCheck());
    EXPECT_EQ(types.message, "The weft thread types must be in the range from 1 to 3");
    WeaveDLG2 stiff;
    // threadInputs counts from 0, so input 1 appears as type 2 in the message.
    static_cast<QLineEdit*>(stiff.threadInputs[1]->stiffnessInput())->setText(QStringLiteral("2"));
    EXPECT_FALSE(stiff.extraCheck());
    EXPECT_EQ(stiff.message,
              "Thread Thype 2: The stiffness of a thread must be in the range from 0.0 to 1.0.");

    // OK shows the failure and writes nothing.
    const QString before = current().getString(QStringLiteral("Textavo:FreeWeave:Weave:WarpPitch"));
    WeaveDLG2 refused;
    setText(refused.warpPitchTable, 0, 0, "0");
    BoxLog boxes;
    refused.clickedOk();
    EXPECT_NE(refused.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.text(),
              BoxLog::box("Warning", "Wrong Choice of Parameters", "The warp pitch must be larger than 0.0"));
    EXPECT_EQ(current().getString(QStringLiteral("Textavo:FreeWeave:Weave:WarpPitch")), before);
}

TEST_F(WeaveDLG2Test, CountChangesKeepWhatFitsAndRepeatTheLastThread)
{
    WeaveDLG2 dialog;
    // Gives the last warp a pitch of its own, so that the repeated values can be told from the
    // built-in 5 mm.
    setText(dialog.warpPitchTable, 2, 0, "6");
    EXPECT_DOUBLE_EQ(dialog.weaveModel.warpPitch[2], 0.006);
    setText(dialog.warpLatDefTable, 1, 2, "0.25");
    dialog.numWarpThreads->setValue(5);
    EXPECT_EQ(dialog.weaveModel.warpPitch, (std::vector<double>{0.005, 0.005, 0.006, 0.006, 0.006}));
    EXPECT_EQ(dialog.warpThreadTypes, (std::vector<std::uint32_t>{2, 2, 2, 2, 2}));
    EXPECT_EQ(dialog.warpBroadening, std::vector<double>(5, 0.0));
    // Each warp has six entries, one per weft of a layer, so adding warps leaves the flat index of
    // an old one unchanged: third entry of the second warp, 2 + 1 * 6 = 8.
    EXPECT_DOUBLE_EQ(dialog.weaveModel.warpLateralDeformation[2 + 1 * 6], 0.00025);
    // Unlike pitch and type, the diagram is not repeated: the six levels of the fifth warp start
    // at 0.
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(dialog.weaveModel.weaveDiagram[std::size_t(j + 4 * 6)], 0) << j;
    EXPECT_EQ(dialog.weaveModel.weftLateralDeformation.size(), 5u * 12u);
    // Here the number of warps is the stride. The 0.6 mm of weft 7 at warp 1 moves from entry 3 *
    // 6 = 18 to 5 * 6 = 30, so a plain resize of the vector would put it at the wrong thread.
    EXPECT_DOUBLE_EQ(dialog.weaveModel.weftLateralDeformation[0 + 5 * 6], 0.0006);
    EXPECT_EQ(dialog.warpLatDefTable->rowCount(), 5);
    EXPECT_EQ(dialog.weftLatDefTable->columnCount(), 5);
    EXPECT_EQ(dialog.warpPointEdits.size(), 5u);
    EXPECT_EQ(dialog.warpPostProcessing->edits().size(), 5u);
    dialog.numWarpThreads->setValue(3);
    // Shrinking cuts from the end, and the edited third warp keeps its 6 mm.
    EXPECT_EQ(dialog.weaveModel.warpPitch, (std::vector<double>{0.005, 0.005, 0.006}));

    // More wefts: every weft active again, new ones repeat the last of their layer.
    dialog.numWeftThreads->setValue(7);
    EXPECT_EQ(dialog.weaveModel.weftThreadActive, std::vector<bool>(14, true));
    EXPECT_EQ(dialog.weftPitchTable->rowCount(), 14);
    // A seventh weft is inserted in each layer, not at the end of the list. Index 6 takes type 1
    // from layer 1, and index 13 takes type 0 from layer 2.
    EXPECT_EQ(dialog.weftThreadTypes[6], 1u);
    EXPECT_EQ(dialog.weftThreadTypes[13], 0u);
    EXPECT_EQ(dialog.weftPitchTable->verticalHeaderItem(7)->text(), "1, 2");

    // Three layers, then two: level 3 falls back to 2, the third layer's values go.
    dialog.numWeftLayers->setValue(3);
    // The new layer starts without shifts, and the -3 mm of layer 2 stays.
    EXPECT_EQ(dialog.weaveModel.weftLayerShift, (std::vector<double>{0.0, -0.003, 0.0}));
    EXPECT_EQ(dialog.weaveModel.weftLayerShiftZ, (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(dialog.weftThreadTypes.size(), 21u);
    EXPECT_EQ(dialog.weftThreadTypes[14], 0u);
    // The wefts of the new layer follow those of the layer before: entry 20 is its last weft,
    // entry 13 the last of layer 2.
    EXPECT_DOUBLE_EQ(dialog.weaveModel.weftPitch[20], dialog.weaveModel.weftPitch[13]);
    QTableWidget* table = dialog.diagramTable;
    const QPoint cell = table->visualItemRect(table->item(0, 0)).center();
    // Three layers allow the levels 0 to 3 and each click goes one level on, so the loop reaches 3
    // from any starting level.
    while (table->item(0, 0)->text() != "3")
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
    dialog.numWeftLayers->setValue(2);
    EXPECT_EQ(table->item(0, 0)->text(), "2");
    EXPECT_EQ(dialog.weaveModel.weaveDiagram[0], 2);
    EXPECT_EQ(dialog.weaveModel.weftPitch.size(), 14u);
    EXPECT_EQ(dialog.weaveModel.weftLayerShiftZ.size(), 1u);
    EXPECT_EQ(dialog.weftShiftTable->rowCount(), 2);
}

// "Top to Bottom" puts the last weft thread in the top row without touching
// the model; clicks there raise that thread's level and wrap from the
// highest level to 0.
TEST_F(WeaveDLG2Test, DiagramClicksCycleLevelsInEitherViewDirection)
{
    WeaveDLG2 dialog;
    // A copy, so that later clicks in the dialog cannot change the values compared with.
    const std::vector<std::int32_t> before = dialog.weaveModel.weaveDiagram;
    ASSERT_EQ(before.size(), 18u);
    dialog.viewDirection->setCurrentIndex(0);
    QTableWidget* table = dialog.diagramTable;
    // With six wefts the top row now stands for the last of them, which is entry 5 of warp 1 with
    // level 2.
    EXPECT_EQ(table->verticalHeaderItem(0)->text(), "we,6");
    EXPECT_EQ(table->item(0, 0)->text(), "2");
    EXPECT_EQ(dialog.weaveModel.weaveDiagram, before);

    const QPoint top = table->visualItemRect(table->item(0, 0)).center();
    std::vector<std::int32_t> seen;
    for (int i = 0; i < 4; ++i) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, top);
        seen.push_back(dialog.weaveModel.weaveDiagram[5]);
    }
    // From level 2, the highest with two layers, the first click wraps to 0 and the next ones go
    // up again.
    EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 1, 2, 0}));
    std::vector<std::int32_t> expected = before;
    expected[5] = 0;
    EXPECT_EQ(dialog.weaveModel.weaveDiagram, expected);

    dialog.viewDirection->setCurrentIndex(1);
    EXPECT_EQ(table->verticalHeaderItem(0)->text(), "we,1");
    // The edited weft is found in the bottom row once the direction is turned back.
    EXPECT_EQ(table->item(5, 0)->text(), "0");
    EXPECT_EQ(dialog.weaveModel.weaveDiagram, expected);
}

TEST_F(WeaveDLG2Test, ThreadTypesInUseCannotBeRemoved)
{
    WeaveDLG2 dialog;
    BoxLog boxes;
    // Weft type 2 (index 1) is in use by the first layer.
    dialog.numThreadTypes->setValue(1);
    EXPECT_EQ(dialog.numThreadTypes->value(), 3);
    EXPECT_EQ(dialog.threadTabs->count(), 3);
    EXPECT_EQ(boxes.text(), BoxLog::box("Information", "Information",
                                        "'Thread Type 2' is used as a weft thread for the current weave.\n"
                                        "To delete this thread type remove it from the weave."));
    // No weft uses the third type, but the warp threads do.
    boxes.clear();
    // Only the third type would go now, so the weft threads have no objection and the warp threads
    // are the reason for the refusal.
    dialog.numThreadTypes->setValue(2);
    EXPECT_EQ(dialog.numThreadTypes->value(), 3);
    EXPECT_EQ(dialog.threadTabs->count(), 3);
    EXPECT_EQ(boxes.text(), BoxLog::box("Information", "Information",
                                        "'Thread Type 3' is used as a warp thread for the current weave.\n"
                                        "To delete this thread type remove it from the weave."));
    // Raising the count needs no check, as no thread can lose its type.
    dialog.numThreadTypes->setValue(5);
    EXPECT_EQ(dialog.threadTabs->count(), 5);
    EXPECT_EQ(dialog.threadTabs->tabText(4), "Thread Type 5");

    // Leaving the threads page refills the selectors with the five types.
    dialog.tabs->setCurrentIndex(1);
    dialog.tabs->setCurrentIndex(0);
    ASSERT_EQ(selector(dialog.warpPitchTable, 0)->count(), 5);
    selector(dialog.warpPitchTable, 0)->setCurrentIndex(4);
    EXPECT_EQ(dialog.warpThreadTypes[0], 4u);
    // Back to three types, as if the warp had not used the fifth.
    dialog.tabs->setCurrentIndex(1);
    {
        // With the signals blocked the refusal does not run, so the count falls to three while
        // warp 1 still uses index 4.
        QSignalBlocker block(dialog.numThreadTypes);
        dialog.numThreadTypes->setValue(3);
    }
    // Leaving the threads page brings the indices back into range: 4 becomes 2, the last remaining
    // type, and warp 2 keeps its valid 2.
    dialog.tabs->setCurrentIndex(5);
    EXPECT_EQ(dialog.warpThreadTypes[0], 2u);
    EXPECT_EQ(dialog.warpThreadTypes[1], 2u);
    EXPECT_EQ(selector(dialog.warpPitchTable, 0)->currentIndex(), 2);
    EXPECT_EQ(selector(dialog.warpPitchTable, 0)->count(), 3);

    // Loading settings with fewer types than a thread of the shown weave uses
    // replaces that weave: nothing is refused.
    dialog.numThreadTypes->setValue(5);
    dialog.tabs->setCurrentIndex(1);
    dialog.tabs->setCurrentIndex(0);
    selector(dialog.warpPitchTable, 0)->setCurrentIndex(4);
    ASSERT_EQ(dialog.warpThreadTypes[0], 4u);
    // Listens from just before the load, so that a box from the refusal check would be seen.
    BoxLog reload;
    dialog.loadCurrentSettings();
    EXPECT_TRUE(reload.text().isEmpty()) << reload.text().toStdString();
    EXPECT_EQ(dialog.numThreadTypes->value(), 3);
    EXPECT_EQ(dialog.threadTabs->count(), 3);
    EXPECT_EQ(dialog.warpThreadTypes, (std::vector<std::uint32_t>{2, 2, 2}));
}

TEST_F(WeaveDLG2Test, FillButtonsAndSideViewTogglesReachTheModel)
{
    WeaveDLG2 dialog;
    setText(dialog.weftPitchTable, 0, 2, "0.25");
    selector(dialog.weftPitchTable, 0)->setCurrentIndex(0);
    // Copies the type, broadening and active state of row 0 to all twelve wefts of both layers.
    dialog.applyWeftButton->click();
    EXPECT_EQ(dialog.weftBroadening, std::vector<double>(12, 0.25));
    EXPECT_EQ(dialog.weftThreadTypes, std::vector<std::uint32_t>(12, 0));
    // Row 0 is active, so the inactive wefts of the built-in weave are too.
    EXPECT_EQ(dialog.weaveModel.weftThreadActive, std::vector<bool>(12, true));
    EXPECT_EQ(dialog.weftPitchTable->item(7, 2)->text(), "0.25");

    setText(dialog.warpPitchTable, 0, 0, "4");
    dialog.applyWarpButton->click();
    EXPECT_EQ(dialog.weaveModel.warpPitch, std::vector<double>(3, 0.004));
    EXPECT_NEAR(dialog.warpMeshes->getValue(), 0.0254 / 0.004, 1e-9);
    // Three warps of 4 mm make 12 mm, and 12 / 0.15 = 80: the button also refreshes the domain
    // page.
    EXPECT_EQ(dialog.nx->value(), 80);

    // A weft switched off in the side view: its box and the model follow.
    dialog.sideView->weftActive[3] = false;
    emit dialog.sideView->activeThreadsEdited();
    EXPECT_FALSE(dialog.weaveModel.weftThreadActive[3]);
    EXPECT_FALSE(qobject_cast<QCheckBox*>(dialog.weftPitchTable->cellWidget(3, 3))->isChecked());
}

TEST_F(WeaveDLG2Test, UnitChangeConvertsShownLengthsOnly)
{
    WeaveDLG2 dialog;
    // Index 0 is metres, so the tables show the model's values unscaled.
    dialog.unitBox->setCurrentIndex(0);
    EXPECT_EQ(dialog.warpPitchTable->item(0, 0)->text(), "0.005");
    EXPECT_EQ(dialog.weftShiftTable->item(1, 0)->text(), "-0.003");
    EXPECT_EQ(dialog.weftLatDefTable->item(6, 0)->text(), "0.0006");
    EXPECT_EQ(dialog.weftShiftTable->horizontalHeaderItem(0)->text(), "Y Shift of Weft Layers [m]");
    // An edit is converted with the unit shown at that moment: in metres 0.0005 is stored as it
    // is, and the later switch to millimetres only changes the text to 0.5.
    setText(dialog.warpPitchTable, 0, 0, "0.0005");
    EXPECT_DOUBLE_EQ(dialog.weaveModel.warpPitch[0], 0.0005);
    dialog.unitBox->setCurrentIndex(1);
    EXPECT_EQ(dialog.warpPitchTable->item(0, 0)->text(), "0.5");
    EXPECT_DOUBLE_EQ(dialog.weaveModel.warpPitch[0], 0.0005);
    EXPECT_EQ(dialog.warpLatDefTable->horizontalHeaderItem(0)->text(), "Deformation 1 [mm]");
}

TEST_F(WeaveDLG2Test, PreviewRebuildsOnlyOnItsPagesAndCountsVoxelsFromTheHeight)
{
    WeaveDLG2 dialog;
    const double height = dialog.weaveHeight;
    // An unchecked model still rebuilds on entering the domain page.
    setText(dialog.warpPitchTable, 0, 0, "0");
    // Writing to the model directly goes round the tables, so no edit starts a rebuild. The new
    // overlap shows up in the height only when the preview is next rebuilt.
    dialog.weaveModel.warpPitch = {0.005, 0.005, 0.005};
    dialog.weaveModel.wireOverlap = 0.0005;
    // Page 5 does not rebuild the preview, so the old height stays although the model has changed;
    // page 3 does.
    dialog.tabs->setCurrentIndex(5);
    EXPECT_DOUBLE_EQ(dialog.weaveHeight, height);
    dialog.tabs->setCurrentIndex(3);
    EXPECT_NE(dialog.weaveHeight, height);
    EXPECT_EQ(dialog.currentTab, 3);

    // NZ rounds halves away from zero; a typed voxel length changes it at once.
    dialog.weaveHeight = 0.001025;
    static_cast<QLineEdit*>(dialog.voxelLength)->setText(QStringLiteral("0.01"));
    // setText does not emit textEdited, so the signal that stands for typing is sent by the test.
    emit dialog.voxelLength->textEdited(dialog.voxelLength->text());
    EXPECT_EQ(dialog.nz->value(), 103);
    dialog.weaveHeight = 0.00103;
    emit dialog.voxelLength->textEdited(dialog.voxelLength->text());
    // A height of exactly 103 voxels gives the same count, and 103 * 0.01 is the 1.03 mm in the
    // label.
    EXPECT_EQ(dialog.nz->value(), 103);
    EXPECT_EQ(dialog.sizeLabelZ->text(), "[1.03 mm]");
}

// 15 mm of three warps at 0.1234 mm: 122 voxels cover 15.0548 mm, 0.0548 mm
// too much, shown with two digits and no blank before the unit.
TEST_F(WeaveDLG2Test, UnitCellLabelsShowTheVoxelisedLengthAndItsError)
{
    WeaveDLG2 dialog;
    static_cast<QLineEdit*>(dialog.voxelLength)->setText(QStringLiteral("0.1234"));
    emit dialog.voxelLength->textEdited(dialog.voxelLength->text());
    // 15 / 0.1234 = 121.56, rounded up to 122; the size in the label comes from the whole voxels,
    // not from the pitches.
    EXPECT_EQ(dialog.nx->value(), 122);
    EXPECT_EQ(dialog.sizeLabelX->text(), "[15.0548 mm]");
    EXPECT_EQ(dialog.errorLabelX->text(), "[error: 0.055mm]");
}

TEST_F(WeaveDLG2Test, ZoomItemsScaleThePreview)
{
    WeaveDLG2 dialog;
    ASSERT_EQ(dialog.zoom->currentIndex(), 2);
    dialog.sideView->updateSize();
    // The width at index 2, factor 1, is the measure for all other items.
    const int full = dialog.sideView->width();
    ASSERT_GT(full, 0);
    const struct
    {
        int index;
        // Index 2 comes last because it is current at the start; selecting it first would change
        // nothing and so test nothing.
        double factor;
    } cases[] = {{0, 0.25}, {1, 0.5}, {3, 2.0}, {2, 1.0}};
    for (const auto& c : cases) {
        dialog.zoom->setCurrentIndex(c.index);
        // The factor is applied to the width and the fraction cut off, not rounded.
        EXPECT_EQ(dialog.sideView->width(), int(c.factor * full)) << c.index;
    }
}

TEST_F(WeaveDLG2Test, WeftPositionsMergeEqualPlaces)
{
    WeaveDLG2 dialog;
    // Layer 2 shifted by a whole pitch: its wefts lie on those of layer 1.
    dialog.weftShiftTable->item(1, 0)->setText(QStringLiteral("6"));
    std::vector<std::vector<unsigned>> layersAt;
    std::vector<std::vector<unsigned>> threadsAt;
    dialog.computeWeftPositions(layersAt, threadsAt);
    ASSERT_EQ(dialog.weftPositions.size(), 7u);
    EXPECT_DOUBLE_EQ(dialog.weftPositions[0], 0.0);
    EXPECT_DOUBLE_EQ(dialog.weftPositions[6], 0.036);
    // The two lists run in parallel for each position. At 6 mm they pair layer 0 with its thread 1
    // and layer 1 with its thread 0, all counted from 0.
    EXPECT_EQ(layersAt[1], (std::vector<unsigned>{0, 1}));
    EXPECT_EQ(threadsAt[1], (std::vector<unsigned>{1, 0}));
    EXPECT_EQ(layersAt[6], std::vector<unsigned>{1});
    EXPECT_EQ(threadsAt[6], std::vector<unsigned>{5});
}

// Per-thread lists shorter than the threads: the rest take the first type and
// no broadening, and OK writes the padded lists.
TEST_F(WeaveDLG2Test, ShortThreadListsArePaddedWithTheFirstTypeAndNoBroadening)
{
    // The four lists are cut in different ways: two of twelve types, one broadening, the word NONE
    // and a key that is not there at all.
    SettingsMap map = SettingsStore::instance().builtinDefaults;
    map.setPrefix(freeWeave);
    map.put(QStringLiteral("WeftThreadType"), QStringLiteral("1,2"));
    map.put(QStringLiteral("WeftBroadening"), QStringLiteral("0.5"));
    map.put(QStringLiteral("WarpThreadType"), QStringLiteral("NONE"));
    map.remove(QStringLiteral("WarpBroadening"));
    WeaveDLG2 dialog;
    // The dialog already holds the built-in weave, so the padding must also replace the types left
    // from it.
    dialog.readFromMap(map);
    std::vector<std::uint32_t> weftTypes(12, 0);
    weftTypes[0] = 1;
    weftTypes[1] = 2;
    EXPECT_EQ(dialog.weftThreadTypes, weftTypes);
    std::vector<double> weftBroadening(12, 0.0);
    weftBroadening[0] = 0.5;
    EXPECT_EQ(dialog.weftBroadening, weftBroadening);
    EXPECT_EQ(dialog.warpThreadTypes, std::vector<std::uint32_t>(3, 0));
    EXPECT_EQ(dialog.warpBroadening, std::vector<double>(3, 0.0));
    EXPECT_EQ(selector(dialog.weftPitchTable, 11)->currentIndex(), 0);
    EXPECT_EQ(dialog.weftPitchTable->item(11, 2)->text(), "0");

    SettingsMap written;
    written.setPrefix(freeWeave);
    dialog.writeToMap(written);
    // The written list has all twelve entries, although only two were read.
    EXPECT_EQ(written.getUIntVector(QStringLiteral("WeftThreadType")), weftTypes);
    EXPECT_EQ(written.getDoubleVector(QStringLiteral("WarpBroadening")), std::vector<double>(3, 0.0));
}

TEST_F(WeaveDLG2Test, SettingsRoundTripThroughTheMap)
{
    // Declared outside the block, so the first dialog is gone before the second one reads the map
    // and only the written keys link the two.
    SettingsMap written;
    {
        WeaveDLG2 dialog;
        dialog.numWeftThreads->setValue(4);
        setText(dialog.weftPitchTable, 0, 2, "0.5");
        selector(dialog.weftPitchTable, 1)->setCurrentIndex(2);
        dialog.viewDirection->setCurrentIndex(0);
        dialog.unitBox->setCurrentIndex(2);
        written.setPrefix(freeWeave);
        dialog.writeToMap(written);
    }
    EXPECT_EQ(written.getString(QStringLiteral("ViewDirection")), "0");
    EXPECT_EQ(written.getInt(QStringLiteral("Unit")), 2);
    EXPECT_EQ(written.getInt(QStringLiteral("Weave:NumberWeftThreads")), 4);
    WeaveDLG2 back;
    back.readFromMap(written);
    SettingsMap again;
    again.setPrefix(freeWeave);
    back.writeToMap(again);
    // Compared as text, so a number that changes its digits on the way through the dialog is
    // noticed as well. The unit is micrometres here, so lengths also pass through a scaled
    // display.
    for (const QString& key : written.keys(true))
        EXPECT_EQ(again.getString(key), written.getString(key)) << key.toStdString();
    EXPECT_EQ(back.weftBroadening[0], 0.5);
    EXPECT_EQ(back.weftThreadTypes[1], 2u);
    // The view direction and the count of four wefts both came back, so the top row shows the last
    // weft, number 4.
    EXPECT_EQ(back.diagramTable->verticalHeaderItem(0)->text(), "we,4");
}

}  // namespace
}  // namespace tessaro
