/*
 * Drives the panel through its accessors and slots without showing it, and checks the effects in
 * the settings, in the modal dialog that opens and in the logged message boxes. The settings store
 * is shared, so what one panel writes is seen by the next; the tests rely on this and preset or
 * remove keys before the step they check.
 */
#include "modules/elasticity/panels/TensivarGUI.h"

#include "app/commands/Cmd.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "gui/dialogs/TDialog.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tessaro {
namespace {

using TensivarGUITest = testing::DefaultsProjectTest;

TEST_F(TensivarGUITest, ModeKeyAndEstimateButton)
{
    SettingsStore::instance().startupSettings.remove(QStringLiteral("Tensivar:GUI:Mode"));
    TensivarGUI panel;
    EXPECT_EQ(panel.title(), QStringLiteral("Tensivar"));
    EXPECT_EQ(panel.choice()->getCurrentKey(), 2);
    // isHidden reflects the button's own hide and show calls; isVisible would be false in either
    // case, because the panel itself is not shown.
    EXPECT_FALSE(panel.estimateButton()->isHidden());
    panel.choice()->selectKey(3);
    EXPECT_TRUE(panel.estimateButton()->isHidden());
    EXPECT_EQ(SettingsStore::instance().startupSettings.getInt(QStringLiteral("Tensivar:GUI:Mode")), 3);
    panel.choice()->selectKey(4);
    EXPECT_TRUE(panel.estimateButton()->isHidden());
    panel.choice()->selectKey(1);
    EXPECT_FALSE(panel.estimateButton()->isHidden());

    // The last selection, 1, was saved by the first panel, so a panel built now has to start with
    // it.
    TensivarGUI again;
    EXPECT_EQ(again.choice()->getCurrentKey(), 1);
    SettingsStore::instance().startupSettings.put(QStringLiteral("Tensivar:GUI:Mode"), 0);
    TensivarGUI low;
    EXPECT_EQ(low.choice()->getCurrentKey(), 2);

    // Key 4 is left out because its command comes from the factory, and this test program
    // registers none.
    for (int key : {1, 2, 3}) {
        const auto command = TensivarGUI::createCommand(key);
        ASSERT_NE(command, nullptr);
        EXPECT_TRUE(command->getName().startsWith(QStringLiteral("Tensivar:SolveKestrane")));
    }
}

TEST_F(TensivarGUITest, EditOpensTheOptionsDialogOfTheChosenSolver)
{
    TensivarGUI panel;
    for (const auto& [key, command] : std::vector<std::pair<int, QString>>{
             {1, "Tensivar:SolveKestraneLD"},
             {2, "Tensivar:SolveKestraneVOX"},
             {3, "Tensivar:SolveKestraneAF"},
             {4, "Tensivar:SolveAbaqus"}}) {
        panel.choice()->selectKey(key);
        QString opened;
        // The timer has to be queued before editSolverParam, because exec blocks until the dialog
        // closes. It fires inside the dialog's own event loop, notes the command name and rejects
        // the dialog so that exec returns. If no such dialog is up, opened stays empty and the
        // comparison fails.
        QTimer::singleShot(0, [&opened] {
            if (auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget())) {
                opened = dialog->commandName();
                dialog->reject();
            }
        });
        panel.editSolverParam();
        EXPECT_EQ(opened, command) << key;
    }
}

// The estimate writes "EstimateMemory" 1 under the command's prefix, a run
// 0; the analytic route leaves the key alone and has no estimate.
TEST_F(TensivarGUITest, EstimateFlagIsWrittenForTheVoxelAndDeformationRoutesOnly)
{
    SettingsMap& current = SettingsStore::instance().current;
    const QString vox = QStringLiteral("Tensivar:SolveKestraneVOX:EstimateMemory");
    const QString af = QStringLiteral("Tensivar:SolveKestraneAF:EstimateMemory");
    // The 7 here and the 5 further down are markers: the panel writes just 0 or 1, so finding them
    // unchanged shows that the key was not touched.
    current.put(af, 7);
    TensivarGUI panel;
    testing::BoxLog boxes;
    panel.choice()->selectKey(2);
    panel.estimateMemory();
    EXPECT_EQ(current.getInt(vox), 1);
    EXPECT_TRUE(current.currentPrefix().isEmpty());
    panel.compute(false);
    EXPECT_EQ(current.getInt(vox), 0);

    panel.choice()->selectKey(3);
    current.put(vox, 5);
    panel.estimateMemory();
    panel.compute(false);
    EXPECT_EQ(current.getInt(af), 7);
    EXPECT_EQ(current.getInt(vox), 5);
}

// Without the finite-element command (this test program registers none)
// the route shows its box and runs nothing.
TEST_F(TensivarGUITest, FiniteElementRouteWithoutItsCommandShowsItsMessageAndRunsNothing)
{
    TensivarGUI panel;
    panel.choice()->selectKey(4);
    const SettingsMap before = SettingsStore::instance().current;
    testing::BoxLog boxes;
    for (bool now : {true, false})
        panel.compute(now);
    const QString box = testing::BoxLog::box(
        "Critical", QStringLiteral("Tensivar"),
        QStringLiteral("Currently the start of Abaqus from Tessaro is supported for Linux only."));
    // Both passes give the same box, since the missing command ends the call before the run flag
    // is used.
    EXPECT_EQ(boxes.text(), box + box);
    EXPECT_EQ(SettingsStore::instance().current.keys(true), before.keys(true));
}

}  // namespace
}  // namespace tessaro
