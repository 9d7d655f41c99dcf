/*
 * Drives the panel as a user would, through its chooser, its Edit button's slot and its record and
 * run buttons, and checks the effects on global state. The fixture sets up the command table, the
 * start-up settings and the macro recorder before each test and detaches or clears the recorder,
 * the module dialogs and the structure afterwards. Since dialogs block their caller, a helper
 * closes them from a timer and reports which one was opened. The last test follows the random seed
 * through recording, running and a failed check.
 */
#include "generators/paper/panels/ChartaneGUI.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/commands/CmdRecording.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/commands/tests/NameRecorder.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "generators/paper/commands/PatternMaskCmd.h"
#include "generators/paper/commands/PatternMaskCmd2.h"
#include "gui/dialogs/ModuleDialogs.h"
#include "gui/dialogs/TDialog.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "solverrun/widgets/ComputationBox.h"
#include "structure/grid/VG.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

namespace tessaro {
namespace {

using Chartane::ChartaneGUI;

// Gives each command type a plain function of its own, which is what a table entry can hold.
template <typename T>
Cmd* makeMaskCmd()
{
    return new T;
}

const CmdTableEntry maskTestCommands[] = {
    {"Chartane:Mask", makeMaskCmd<PatternMaskCmd>, false},
    {"Chartane:Mask2", makeMaskCmd<PatternMaskCmd2>, false},
};

class ChartaneGUITest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        addCommandTable(maskTestCommands, std::size(maskTestCommands));
        // A mode left in the settings would decide the page a new panel opens on, so each test
        // starts without the key.
        SettingsStore::instance().startupSettings.remove(modeKey);
        setMacroRecorder(&recorder);
    }
    void TearDown() override
    {
        // The recorder is a member of the fixture and dies with it, so the global pointer to it
        // has to be cleared here.
        setMacroRecorder(nullptr);
        clearModuleDialogs();
        TS::instance().deleteVG();
    }

    // What the panel's Edit opened: a settings dialog's command name, or the
    // object name of any other dialog. Message boxes are closed as well, so
    // a failing case cannot hang the test.
    static QString openedBy(ChartaneGUI& panel)
    {
        QString opened;
        // makePaperDialog does not return before the dialog closes. The timer is therefore started
        // first and fires inside the dialog's own event loop.
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&opened, &closer] {
            QWidget* modal = QApplication::activeModalWidget();
            // No dialog is up yet; the next tick looks again.
            if (!modal)
                return;
            // Asked first, so that a settings dialog reports its command name even if it also has
            // an object name.
            if (auto* dialog = qobject_cast<TDialog*>(modal)) {
                opened = dialog->commandName();
                closer.stop();
                dialog->reject();
            } else if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && !modal->objectName().isEmpty()) {
                opened = modal->objectName();
                closer.stop();
                dialog->reject();
            } else {
                // An unnamed window is closed without being noted and the timer runs on, so the
                // result stays empty unless a named dialog follows.
                modal->close();
            }
        });
        closer.start();
        panel.makePaperDialog();
        return opened;
    }

    static SettingsMap& current() { return SettingsStore::instance().current; }

    const QString modeKey = QStringLiteral("Chartane:GUI:PaperMode");
    testing::NameRecorder recorder;
};

TEST_F(ChartaneGUITest, OpensOnCreateMaskAndRestoresTheStoredMode)
{
    ChartaneGUI panel;
    EXPECT_EQ(panel.title(), "Chartane");
    EXPECT_EQ(panel.mode, 0);
    EXPECT_EQ(panel.chooser()->getCurrentKey(), 0);
    // Selecting the stored mode at construction does not write it.
    EXPECT_FALSE(SettingsStore::instance().startupSettings.contains(modeKey));
    const QStringList texts{"Create Mask",    "Create Mask New", "Create Cellulose Fibers", "Lay-Down Cellulose Fibers",
                            "Add Binder", "Add Filler"};
    QStringList shown;
    for (int i = 0; i < panel.chooser()->comboBox()->count(); ++i)
        shown << panel.chooser()->comboBox()->itemText(i);
    EXPECT_EQ(shown, texts);

    // Unlike the selection in the constructor, this one reaches paperModeChanged, which sets mode
    // and stores 4. The second panel then reads that value.
    panel.chooser()->selectKey(4);
    EXPECT_EQ(panel.mode, 4);
    EXPECT_EQ(SettingsStore::instance().startupSettings.getInt(modeKey), 4);
    ChartaneGUI again;
    EXPECT_EQ(again.mode, 4);
    EXPECT_EQ(again.chooser()->getCurrentKey(), 4);
}

TEST_F(ChartaneGUITest, EditOpensTheDialogOfTheModeAndTheFillerPastTheTable)
{
    ChartaneGUI panel;
    const std::pair<int, const char*> modes[] = {{0, "Chartane:Mask"},    {1, "Chartane:Mask2"},
                                                 {2, "Chartane:Random"},  {3, "Chartane:LayDown"},
                                                 {5, "Chartane:Filler"},  {9, "Chartane:Filler"},
                                                 {-1, "Chartane:Filler"}};
    for (const auto& [mode, command] : modes) {
        // Sets the member directly, past the chooser and the settings, because 9 and -1 have no
        // entry to select. Both have to end at the filler, like mode 5.
        panel.mode = mode;
        EXPECT_EQ(openedBy(panel), command) << mode;
    }

    // The binder dialog comes by name from the processing module.
    panel.mode = 4;
    {
        // This case must come before the registration below, which lasts until TearDown clears the
        // module dialogs.
        testing::BoxLog boxes;
        EXPECT_EQ(openedBy(panel), "");
        EXPECT_TRUE(boxes.text().contains("The dialog of 'Chartane:AddBinder' is not available."));
    }
    registerModuleDialog(QStringLiteral("Chartane:AddBinder"), [] {
        auto dialog = std::make_unique<QDialog>();
        // A plain QDialog has no command name, so openedBy can recognise it by its object name
        // alone.
        dialog->setObjectName(QStringLiteral("binder"));
        return dialog;
    });
    EXPECT_EQ(openedBy(panel), "binder");
}

TEST_F(ChartaneGUITest, RecordAndGenerateRaiseTheSeedOfTheCommand)
{
    testing::BoxLog boxes;
    // A coarse mask keeps the run short.
    current().put("Chartane:Mask:VoxelLength", 1e-4);
    // Without a stored seed the count starts from 0, so the recording leaves 1 and the run after
    // it 2.
    current().remove("Chartane:Mask:RandomSeed");
    ChartaneGUI panel;
    const QString origin = TS::instance().getStructureOrigin();
    const QString name = TS::instance().getStructureFileName();
    // Recording must reach the recorder yet leave the structure and its names untouched, hence the
    // values saved above.
    panel.computationBox(0)->recordButton()->click();
    EXPECT_EQ(recorder.recorded, QStringList{"Chartane:Mask"}) << boxes.text().toStdString();
    EXPECT_EQ(TS::instance().getStructureOrigin(), origin);
    EXPECT_EQ(TS::instance().getStructureFileName(), name);
    EXPECT_EQ(TS::instance().getVG(), nullptr);
    EXPECT_EQ(current().getInt("Chartane:Mask:RandomSeed"), 1);

    panel.computationBox(0)->runButton()->click();
    ASSERT_NE(TS::instance().getVG(), nullptr) << boxes.text().toStdString();
    EXPECT_EQ(TS::instance().getVG()->nx(), 73);  // 7.3 mm at 0.1 mm
    EXPECT_EQ(TS::instance().getStructureOrigin(), "Chartane");
    EXPECT_EQ(TS::instance().getStructureFileName(), "Chartane PatternMask");
    EXPECT_EQ(current().getInt("Chartane:Mask:RandomSeed"), 2);
    // The prefix is reset after each run.
    EXPECT_EQ(current().getString("Chartane:Mask:Pattern"), "Regular");

    // The built-in tuft mask block gives no cell counts, so its check
    // fails and nothing is recorded; its own seed is raised all the same.
    const int seed = current().getInt("Chartane:Mask2:RandomSeed");
    const auto recorded = recorder.recorded.size();
    // Drops the earlier messages, so that the text found below comes from this attempt.
    boxes.clear();
    // Needed although the button of page 1 is clicked directly: compute goes by mode and would
    // otherwise record the first mask again.
    panel.chooser()->selectKey(1);
    panel.computationBox(1)->recordButton()->click();
    EXPECT_TRUE(boxes.text().contains("The number of symmetry cells must be at least 1."))
        << boxes.text().toStdString();
    EXPECT_EQ(recorder.recorded.size(), recorded);
    EXPECT_EQ(current().getInt("Chartane:Mask2:RandomSeed"), seed + 1);
    // The first mask's seed stays at 2, because the seed is raised below the name of the command
    // that was tried.
    EXPECT_EQ(current().getInt("Chartane:Mask:RandomSeed"), 2);
    // With cell counts (what the dialog's OK writes) it records.
    current().put("Chartane:Mask2:NumberSymCellsX", 1);
    current().put("Chartane:Mask2:NumberSymCellsY", 1);
    panel.computationBox(1)->recordButton()->click();
    EXPECT_EQ(recorder.recorded.last(), "Chartane:Mask2") << boxes.text().toStdString();
    // One step for the failed attempt and one for the recorded one.
    EXPECT_EQ(current().getInt("Chartane:Mask2:RandomSeed"), seed + 2);
}

}  // namespace
}  // namespace tessaro
