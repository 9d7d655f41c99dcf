/*
 * Drives the two-phase panel the way a user would: it selects entries, clicks the edit buttons and
 * presses the run box's action without running. The dialogs are modal, so openedBy() queues a
 * callback that reads and closes each one from inside its own event loop. The last test swaps in a
 * global macro recorder and a global volume, and both have to be withdrawn before it ends.
 */
#include "modules/twophase/panels/ImbuvarGUI.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdRecording.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "gui/dialogs/TDialog.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "modules/twophase/panels/ImbuvarConductGUI.h"
#include "modules/twophase/panels/ImbuvarRelPermGUI.h"
#include "solverrun/widgets/ComputationBox.h"
#include "structure/grid/VG.h"
#include "app/commands/tests/NameRecorder.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

using ImbuvarGUITest = testing::DefaultsProjectTest;

using Recorder = testing::NameRecorder;

// The title of the dialog a click opens, closed again at once.
QString openedBy(QPushButton* button)
{
    QString opened;
    // The timer is bound to this object. If the click opens no dialog, guard dies with the
    // function and the pending callback is dropped, so it can't write to a string that no longer
    // exists.
    QObject guard;
    QTimer::singleShot(0, &guard, [&opened] {
        // Runs in the event loop that exec() starts. If the active window is no TDialog the cast
        // is null and the result stays empty, which fails the caller's comparison.
        if (auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget())) {
            opened = dialog->commandName() + " | " + dialog->windowTitle();
            // Without this exec() would not return and click() below would hang the test.
            dialog->reject();
        }
    });
    // Blocks until the dialog is rejected, so opened is already filled on return.
    button->click();
    return opened;
}

TEST_F(ImbuvarGUITest, EntriesCreateTheirCommandsAndStartOnTheCapillaryPressure)
{
    ImbuvarGUI panel;
    EXPECT_EQ(panel.title(), "Imbuvar");
    EXPECT_EQ(panel.choice->getCurrentKey(), 8);
    const struct
    {
        int key;
        const char* text;
        const char* command;
    } rows[] = {
        {8, "Capillary Pressure Curve", "Imbuvar:CapillaryPressure"},
        {4, "Dynamic Saturation", "Imbuvar:DynamicSaturation"},
        {5, "Relative Permeability", "Imbuvar:RelativePermeability"},
        {6, "Relative Gas Diffusivity", "Imbuvar:RelativeDiffusivity"},
        {7, "Relative Thermal Conductivity", "Imbuvar:RelativeConductivity"},
        {9, "Resistivity Index", "Imbuvar:RelativeElectricConductivity"},
    };
    // Fixes the number of entries first, as the loop uses i both for the table and for the item
    // position.
    ASSERT_EQ(panel.choice->comboBox()->count(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(rows[i].command);
        EXPECT_EQ(panel.choice->comboBox()->itemText(i), rows[i].text);
        // Selecting by key must lead to the same entry that the table lists by position, which
        // ties text, key and command name together.
        panel.choice->selectKey(rows[i].key);
        EXPECT_EQ(panel.choice->getCurrentKey(), rows[i].key);
        EXPECT_EQ(ImbuvarGUI::createCommand(rows[i].key)->getName(), rows[i].command);
    }
    EXPECT_EQ(ImbuvarGUI::createCommand(0), nullptr);

    // The chooser on top, the run box at row 4 below the stretching row 3.
    auto* grid = qobject_cast<QGridLayout*>(panel.layout());
    ASSERT_NE(grid, nullptr);
    const auto cellOf = [grid](QWidget* w) {
        // Starts at -1 so that a widget missing from the grid can't pass for one in cell (0, 0).
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(w), &row, &column, &rowSpan, &columnSpan);
        return std::pair{row, column};
    };
    EXPECT_EQ(cellOf(panel.choice), (std::pair{0, 0}));
    EXPECT_EQ(cellOf(panel.runBox), (std::pair{4, 0}));
    EXPECT_EQ(grid->rowStretch(3), 1);
    // Each options row: its label at (0, 0), its button at (0, 1).
    int rowsSeen = 0;
    for (QPushButton* edit : panel.findChildren<QPushButton*>(QString(), Qt::FindChildrenRecursively)) {
        // Other push buttons in the panel, such as any inside the run box, are passed over by
        // their text.
        if (edit->text() != "Edit ...")
            continue;
        auto* row = qobject_cast<QGridLayout*>(edit->parentWidget()->layout());
        ASSERT_NE(row, nullptr);
        int r = -1, c = -1, rs = 0, cs = 0;
        row->getItemPosition(row->indexOf(edit), &r, &c, &rs, &cs);
        EXPECT_EQ(std::pair(r, c), std::pair(0, 1));
        auto* label = qobject_cast<QLabel*>(row->itemAtPosition(0, 0)->widget());
        ASSERT_NE(label, nullptr);
        const bool wetting = edit == panel.pcEdit || edit == panel.dynSatEdit;
        EXPECT_EQ(label->text(), wetting ? "Wetting Parameters" : "Options");
        ++rowsSeen;
    }
    // Guards against a loop that passes because it found nothing: two wetting rows, one
    // permeability row and three conductivity or diffusivity rows make 6.
    EXPECT_EQ(rowsSeen, 6);
}

TEST_F(ImbuvarGUITest, EditButtonsOpenTheirDialogsWithThePanelsArguments)
{
    ImbuvarGUI panel;
    testing::BoxLog log;
    ASSERT_NE(panel.pcEdit, nullptr);
    EXPECT_EQ(openedBy(panel.pcEdit), "Imbuvar:CapillaryPressure | Capillary Pressure Wetting Parameters");
    ASSERT_NE(panel.dynSatEdit, nullptr);
    EXPECT_EQ(openedBy(panel.dynSatEdit), "Imbuvar:DynamicSaturation | Wetting Parameters");
    auto* perm = panel.findChild<ImbuvarRelPermGUI*>();
    ASSERT_NE(perm, nullptr);
    EXPECT_EQ(openedBy(perm->editButton()), "Imbuvar:RelativePermeability | Relative Permeability Parameters");
    const struct
    {
        const char* command;
        const char* opened;
    } rows[] = {
        {"Imbuvar:RelativeDiffusivity", "Imbuvar:RelativeDiffusivity | Relative Diffusion Parameters"},
        {"Imbuvar:RelativeConductivity", "Imbuvar:RelativeConductivity | Relative Thermal Conductivity Parameters"},
        {"Imbuvar:RelativeElectricConductivity",
         "Imbuvar:RelativeElectricConductivity | Relative Electrical Conductivity Parameters"},
    };
    // The three panels share one class, so they are told apart by command name; the order in which
    // findChildren() lists them doesn't matter.
    const QList<ImbuvarConductGUI*> conduct = panel.findChildren<ImbuvarConductGUI*>();
    ASSERT_EQ(conduct.size(), 3);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        ImbuvarConductGUI* found = nullptr;
        for (ImbuvarConductGUI* c : conduct)
            if (c->commandName() == row.command)
                found = c;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(openedBy(found->editButton()), row.opened);
    }
}

TEST_F(ImbuvarGUITest, RecordHandsTheChosenCommandOverWithoutRunningIt)
{
    auto vg = std::make_unique<VG>();
    vg->resize(4, 4, 4);
    // The layer x == 0 is solid, 16 of 64 voxels, and the other 48 are material 0.
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                vg->set(x, y, z, x == 0 ? 1 : 0);
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
    Recorder recorder;
    setMacroRecorder(&recorder);
    testing::BoxLog log;
    ImbuvarGUI panel;
    // Keys 9 and 7 create the same command class with opposite flags, so two different recorded
    // names show that the flag gets through.
    panel.choice->selectKey(9);
    panel.compute(false);
    panel.choice->selectKey(7);
    panel.compute(false);
    // The recorder is a local object behind a global pointer, so the pointer is cleared before the
    // object goes out of scope.
    setMacroRecorder(nullptr);
    TS::instance().deleteVG();
    // The list is compared in order: electrical first, then thermal, as selected above.
    EXPECT_EQ(recorder.recorded,
              (QStringList{"Imbuvar:RelativeElectricConductivity", "Imbuvar:RelativeConductivity"}))
        << log.text().toStdString();
    // No result file in the project folder shows that compute(false) did not start the solver.
    EXPECT_FALSE(QFileInfo::exists(project + "/RelElectricConductivity.tsr"));
}

}  // namespace
}  // namespace tessaro
