/*
 * Exercises the panel by selecting entries and calling its slots directly, with no mouse events.
 * One test walks through the four entries and compares the button state, the created command and
 * the opened dialog; the other captures what is recorded when a run is requested with run set to
 * false. Modal dialogs are closed from a timer, and recording goes through a recorder installed
 * globally for that test.
 */
#include "modules/diffusion/panels/OsmivarGUI.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdRecording.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "gui/dialogs/TDialog.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "structure/grid/VG.h"
#include "app/commands/tests/NameRecorder.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

using OsmivarGUITest = testing::DefaultsProjectTest;

using Recorder = testing::NameRecorder;

TEST_F(OsmivarGUITest, EachEntryEditsItsOwnSettingsAndOnlySolverRunsEstimate)
{
    OsmivarGUI panel;
    EXPECT_EQ(panel.title(), "Osmivar");
    const struct
    {
        int key;
        const char* command;
        bool estimate;
    } rows[] = {{0, "Osmivar:LaplaceDiffusion", true},
                {1, "Osmivar:KnudsenDiffusion", false},
                {2, "Osmivar:BosanquetApproximation", false},
                {3, "Osmivar:SimulateDiffusion", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        panel.choice->selectKey(row.key);
        EXPECT_EQ(panel.estimateButton->isEnabled(), row.estimate);
        EXPECT_EQ(OsmivarGUI::createCommand(row.key)->getName(), row.command);
        QString opened;
        // The guard ties the timer shot to this loop pass. If no dialog opens, the pending shot
        // dies with the guard instead of firing later and writing to a destroyed string.
        QObject guard;
        // editSolverParam blocks inside the dialog's own event loop, so the shot has to be queued
        // beforehand. It fires once that loop runs, notes the command name and rejects the dialog,
        // which lets the call return.
        QTimer::singleShot(0, &guard, [&opened] {
            if (auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget())) {
                opened = dialog->commandName();
                dialog->reject();
            }
        });
        panel.editSolverParam();
        EXPECT_EQ(opened, row.command);
    }
}

TEST_F(OsmivarGUITest, RecordingStoresNoEstimateBeforeRecordingTheLaplaceRun)
{
    auto vg = std::make_unique<VG>();
    vg->resize(4, 4, 4);
    // The plane x = 0 becomes material 1, 16 of the 64 voxels, and the other 48 stay material 0.
    // These are the two materials described in the settings below.
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                vg->set(x, y, z, x == 0 ? 1 : 0);
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix("Osmivar:LaplaceDiffusion");
    ASSERT_TRUE(current.readString("<ConstituentMaterials>\n<Material00>\nType Fluid\nName Manual\n</Material00>\n"
                                   "<Material01>\nType Solid\nName Manual\n</Material01>\n<ChosenFluid>\nFluid Manual\n"
                                   "</ChosenFluid>\n</ConstituentMaterials>\nEstimateMemory 1\n"))
        << current.errorText().toStdString();
    current.resetPrefix();
    Recorder recorder;
    setMacroRecorder(&recorder);
    testing::BoxLog log;
    OsmivarGUI panel;
    panel.choice->selectKey(0);
    panel.compute(false);
    // The recorder is a local object, so the global pointer to it is cleared before the scope
    // ends.
    setMacroRecorder(nullptr);
    EXPECT_EQ(recorder.recorded, QStringList{"Osmivar:LaplaceDiffusion"}) << log.text().toStdString();
    // Set to 1 above; the panel clears it before the command records.
    EXPECT_FALSE(current.getBool("Osmivar:LaplaceDiffusion:EstimateMemory", true));
}

}  // namespace
}  // namespace tessaro
