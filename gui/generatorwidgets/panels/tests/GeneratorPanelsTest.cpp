/*
 * Tests the two generator panels from the outside: which entry they open on, what they store, how
 * runs and recordings change seed and title, and which dialogs "Edit" opens. The fixture supplies
 * a small command table and a macro recorder, so a test can read back the names that were
 * recorded. Settings, title and registered dialogs are shared global state, which is why the
 * fixture clears the mode keys beforehand and the dialogs afterwards.
 */
#include "gui/generatorwidgets/panels/NemavoGUI.h"
#include "gui/generatorwidgets/panels/PsammelGUI.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/commands/CmdRecording.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/commands/tests/StandInCmd.h"
#include "app/core/TS.h"
#include "core/startup/SettingsStore.h"
#include "generators/randomstructure/commands/TadCreateCmd.h"
#include "gui/dialogs/ModuleDialogs.h"
#include "gui/dialogs/TDialog.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/generatorwidgets/DomainWidget.h"
#include "gui/generatorwidgets/TadObjectWidget.h"
#include "gui/generatorwidgets/dialogs/TadCreateDialog.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "solverrun/widgets/ComputationBox.h"
#include "app/commands/tests/NameRecorder.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <iterator>

namespace tessaro {
namespace {

using testing::StandInCmd;

// Named arrays rather than literals, because C++ does not accept a string literal as a template
// argument and StandInCmd takes its name that way.
constexpr char nemavoDistribute[] = "Nemavo:DistributeTAD";
constexpr char psammelDistribute[] = "Psammel:DistributeTAD";

const CmdTableEntry generatorPanelCommands[] = {
    {"Nemavo:CreateTAD", [] { return static_cast<Cmd*>(new TadCreateCmd(2)); }, false},
    {"Psammel:CreateTAD", [] { return static_cast<Cmd*>(new TadCreateCmd(0)); }, false},
    {nemavoDistribute, [] { return static_cast<Cmd*>(new StandInCmd<nemavoDistribute>); }, false},
    {psammelDistribute, [] { return static_cast<Cmd*>(new StandInCmd<psammelDistribute>); }, false},
};

using PanelRecorder = testing::NameRecorder;

class GeneratorPanelsTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        addCommandTable(generatorPanelCommands, std::size(generatorPanelCommands));
        // A mode stored by an earlier test would otherwise decide which entry a new panel opens
        // on.
        for (const char* key : {"Nemavo:GUI:Mode", "Psammel:GUI:Mode"})
            SettingsStore::instance().startupSettings.remove(key);
        setMacroRecorder(&recorder);
    }
    void TearDown() override
    {
        // The recorder is a member of the fixture, so the global pointer to it has to be cleared
        // before the fixture is destroyed.
        setMacroRecorder(nullptr);
        clearModuleDialogs();
    }

    // The window title of the modal dialog that edit() opens; empty when none opens.
    static QString openedBy(GeneratorModePanel& panel)
    {
        QString opened;
        QTimer closer;
        // A modal dialog runs its own event loop inside edit(), and the timer fires there. It has
        // to be started before the call, since edit() does not return until the dialog is closed.
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // No modal window is up yet; the timer repeats, so the next tick looks again.
            if (!modal)
                return;
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                opened = dialog->windowTitle();
                dialog->reject();
            } else {
                modal->close();
            }
        });
        closer.start();
        panel.edit();
        return opened;
    }

    PanelRecorder recorder;
};

TEST_F(GeneratorPanelsTest, StartUpKeysChooseTheEntryAndChangesAreStored)
{
    // Without stored settings the fibre panel opens on "Create".
    SettingsStore& store = SettingsStore::instance();
    // Puts the built-in default where the panel looks for its mode, which the expectations below
    // show to be 1.
    store.startupSettings.put("Nemavo:GUI:Mode", store.builtinDefaults.getInt("Nemavo:GUI:Mode", 0));
    NemavoGUI fibres;
    EXPECT_EQ(fibres.title(), "Nemavo");
    EXPECT_EQ(fibres.mode, 1);
    EXPECT_EQ(fibres.chooser()->getCurrentKey(), 1);
    fibres.chooser()->selectKey(2);
    EXPECT_EQ(SettingsStore::instance().startupSettings.getInt("Nemavo:GUI:Mode"), 2);

    // A missing key opens on "Predefined".
    PsammelGUI grains;
    EXPECT_EQ(grains.title(), "Psammel");
    EXPECT_EQ(grains.mode, 0);
    // Opening a panel must not write its mode back; a key appears in the settings once the user
    // changes the entry.
    EXPECT_FALSE(SettingsStore::instance().startupSettings.contains("Psammel:GUI:Mode"));
}

TEST_F(GeneratorPanelsTest, RecordOnlyAdvancesTheRandomSeed)
{
    testing::BoxLog boxes;
    {
        // The block as the create dialog writes it, with one fibre type.
        TadCreateDialog dialog("Nemavo:CreateTAD");
        ASSERT_TRUE(dialog.objects->addGenerator(0));
        dialog.domain->setVoxelLength(1e-6);
        dialog.domain->setVoxelCounts(20, 20, 20);
        SettingsMap& current = SettingsStore::instance().current;
        current.push("Nemavo:CreateTAD");
        dialog.writeToMap(current);
        current.resetPrefix();
    }
    // Set after the dialog has written its block, so that 49 replaces whatever seed the dialog
    // stored. The two recordings below then count to 50 and 51.
    SettingsStore::instance().current.put("Nemavo:CreateTAD:RandomSeed", 49);
    SettingsStore::instance().startupSettings.put("Nemavo:GUI:Mode", 1);
    NemavoGUI panel;
    // The first recording goes through the button and the second calls the slot directly; both
    // have to advance the seed by one.
    panel.computationBox(1)->recordButton()->click();
    EXPECT_EQ(SettingsStore::instance().current.getInt("Nemavo:CreateTAD:RandomSeed"), 50);
    panel.compute(false);
    EXPECT_EQ(SettingsStore::instance().current.getInt("Nemavo:CreateTAD:RandomSeed"), 51);
    EXPECT_EQ(recorder.recorded, (QStringList{"Nemavo:CreateTAD", "Nemavo:CreateTAD"})) << boxes.text().toStdString();
    // A prefix left behind by the panel would shift later accesses to the shared settings into the
    // command's block.
    EXPECT_EQ(SettingsStore::instance().current.currentPrefix(), "");
}

// The fibre panel's "Distribute" keeps its seed, the grain panel's advances
// it; a run names the structure, a recording leaves name and title alone.
TEST_F(GeneratorPanelsTest, DistributeSeedsAndStructureNames)
{
    testing::BoxLog boxes;
    SettingsMap& current = SettingsStore::instance().current;
    current.put("Nemavo:DistributeTAD:RandomSeed", 7);
    current.put("Psammel:DistributeTAD:RandomSeed", 7);
    TS::instance().setTitle("Before");

    NemavoGUI fibres;
    fibres.chooser()->selectKey(3);
    fibres.compute(false);
    EXPECT_EQ(TS::instance().getTitle(), "Before");
    fibres.compute(true);
    EXPECT_EQ(current.getInt("Nemavo:DistributeTAD:RandomSeed"), 7);
    EXPECT_EQ(TS::instance().getTitle(), "Nemavo Distribute");

    PsammelGUI grains;
    grains.chooser()->selectKey(5);
    grains.compute(false);
    // From 7, the recording leads to 8 and the run further down to 9, so both advance the seed.
    // The title still names the fibre structure here, because a recording must not touch it.
    EXPECT_EQ(current.getInt("Psammel:DistributeTAD:RandomSeed"), 8);
    EXPECT_EQ(TS::instance().getTitle(), "Nemavo Distribute");
    grains.compute(true);
    EXPECT_EQ(current.getInt("Psammel:DistributeTAD:RandomSeed"), 9);
    EXPECT_EQ(TS::instance().getTitle(), "Psammel Distribute");
    // A run is recorded into the macro too.
    EXPECT_EQ(recorder.recorded, (QStringList{"Nemavo:DistributeTAD", "Nemavo:DistributeTAD", "Psammel:DistributeTAD",
                                              "Psammel:DistributeTAD"}))
        << boxes.text().toStdString();
}

TEST_F(GeneratorPanelsTest, UnlandedCommandsAndDialogsOnlyReport)
{
    testing::BoxLog boxes;
    NemavoGUI panel;
    panel.chooser()->selectKey(4);
    panel.compute(false);
    EXPECT_TRUE(recorder.recorded.isEmpty());
    EXPECT_TRUE(boxes.text().contains("The command 'Nemavo:AddBinder' is not available.")) << boxes.text().toStdString();
    EXPECT_EQ(openedBy(panel), "");
    EXPECT_TRUE(boxes.text().contains("The dialog of 'Nemavo:AddBinder' is not available."));

    // Registered while the panel already exists: the same panel finds the dialog at the next
    // edit(), so the lookup cannot have happened when it was constructed.
    registerModuleDialog("Nemavo:AddBinder", [] {
        auto dialog = std::make_unique<QDialog>();
        dialog->setWindowTitle("Binder stand-in");
        return dialog;
    });
    EXPECT_EQ(openedBy(panel), "Binder stand-in");
}

TEST_F(GeneratorPanelsTest, GrainEditOutsideItsDialogsOpensTheBinderDialog)
{
    registerModuleDialog("Psammel:AddBinder", [] {
        auto dialog = std::make_unique<QDialog>();
        dialog->setWindowTitle("Binder stand-in");
        return dialog;
    });
    PsammelGUI grains;
    // The mode is set directly instead of through the chooser, so edit() is tested on the bare
    // number and nothing is stored.
    for (int key : {0, 9, 12}) {
        grains.mode = key;
        EXPECT_EQ(openedBy(grains), "Binder stand-in") << key;
    }
    // The fibre panel's predefined entry has no dialog.
    NemavoGUI fibres;
    fibres.mode = 0;
    EXPECT_EQ(openedBy(fibres), "");
}

// Here the real dialogs open, reached through the chooser; the window titles tell the two apart.
TEST_F(GeneratorPanelsTest, EditOpensTheCreateAndPileDialogs)
{
    PsammelGUI panel;
    panel.chooser()->selectKey(1);
    EXPECT_EQ(openedBy(panel), "Psammel Create Options");
    panel.chooser()->selectKey(2);
    EXPECT_EQ(openedBy(panel), "Psammel Pile Options");
}

}  // namespace
}  // namespace tessaro
