/*
 * Drives the weave panel through its real buttons and watches the results in the start-up
 * settings, a macro recorder, a log of message boxes and the built structure. The fixture clears
 * the stored mode and installs the recorder before a test, so panels start in mode 0 and recorded
 * commands can be compared by name. Modal dialogs would block a test, so a timer set before the
 * click reads and closes them. The layered weave's dialog and command are registered by the tests
 * that need them.
 */
#include "generators/weaves/panels/TextavoGUI.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/commands/CmdRecording.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "gui/dialogs/ModuleDialogs.h"
#include "gui/dialogs/TDialog.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "generators/weaves/layered/commands/NewWeaveCmd.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "solverrun/widgets/ComputationBox.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "app/commands/tests/NameRecorder.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using Textavo::TextavoGUI;

using WeaveRecorder = testing::NameRecorder;

class TextavoGUITest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first. The stored mode is then removed, since it would carry over
        // from one test to the next and change the mode a new panel starts in.
        DefaultsProjectTest::SetUp();
        SettingsStore::instance().startupSettings.remove(modeKey);
        setMacroRecorder(&recorder);
    }
    // The recorder is a member of the fixture, so it must be unhooked before the fixture is
    // destroyed.
    void TearDown() override { setMacroRecorder(nullptr); }

    const QString modeKey = QStringLiteral("Textavo:GUI:WeaveMode");
    WeaveRecorder recorder;
};

TEST_F(TextavoGUITest, StoredModeIsRestoredAndEveryChangeIsStored)
{
    TextavoGUI panel;
    EXPECT_EQ(panel.title(), "Textavo");
    EXPECT_EQ(panel.weaveMode, 0);
    EXPECT_EQ(panel.modeBox->getCurrentKey(), 0);
    EXPECT_EQ(panel.editButton(0), nullptr);
    // While a macro records, the run button also records.
    EXPECT_EQ(panel.computationBox(3)->runButton()->text(), "Generate && Record");

    panel.modeBox->selectKey(2);
    EXPECT_EQ(panel.weaveMode, 2);
    EXPECT_EQ(SettingsStore::instance().startupSettings.getInt(modeKey), 2);
    // A second panel reads the same settings, which shows that the change was stored at once and
    // not when the first panel closes.
    TextavoGUI again;
    EXPECT_EQ(again.weaveMode, 2);
    EXPECT_EQ(again.modeBox->getCurrentKey(), 2);

    // A mode outside the table opens and runs nothing.
    SettingsStore::instance().startupSettings.put(modeKey, 9);
    TextavoGUI outside;
    EXPECT_EQ(outside.weaveMode, 9);
    // In a valid mode this call would record a command, so the empty list shows that the guard on
    // the mode returned early.
    outside.compute(false);
    EXPECT_TRUE(recorder.recorded.isEmpty());
}

TEST_F(TextavoGUITest, EditOpensTheDialogOfTheMode)
{
    TextavoGUI panel;
    const std::pair<int, const char*> modes[] = {
        {1, "Textavo:Plain"}, {2, "Textavo:Twill"}, {3, "Textavo:Satin"}, {4, "Textavo:FreeWeave"}};
    for (const auto& [mode, command] : modes) {
        panel.modeBox->selectKey(mode);
        QString opened;
        // The click does not return until the dialog closes. The timer fires inside the dialog's
        // own event loop, notes the command name and rejects the dialog, which lets the click
        // return.
        QTimer::singleShot(0, [&opened] {
            if (auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget())) {
                opened = dialog->commandName();
                dialog->reject();
            }
        });
        panel.editButton(mode)->click();
        EXPECT_EQ(opened, command) << mode;
    }
}

TEST_F(TextavoGUITest, LayeredWeaveDialogIsOpenedByName)
{
    // Stored before the panel is built, so this also takes the path on which the constructor
    // restores the mode.
    SettingsStore::instance().startupSettings.put(QStringLiteral("Textavo:GUI:WeaveMode"), 5);
    TextavoGUI panel;
    // An empty registry makes the first click fail to find its dialog, and the user gets a warning
    // instead.
    clearModuleDialogs();
    {
        // The log lives only in this block, so it is gone before the second click opens a dialog.
        testing::BoxLog boxes;
        panel.editButton(5)->click();
        EXPECT_EQ(boxes.text(),
                  testing::BoxLog::box("Warning", "Textavo", "The dialog of 'Textavo:NewWeave' is not available."));
    }
    registerModuleDialog(QStringLiteral("Textavo:NewWeave"), [] {
        auto dialog = std::make_unique<QDialog>();
        // A plain QDialog has no command name, so the object name identifies it to the timer
        // below.
        dialog->setObjectName(QStringLiteral("layered"));
        return dialog;
    });
    QString opened;
    QTimer::singleShot(0, [&opened] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            opened = dialog->objectName();
            static_cast<QDialog*>(dialog)->reject();
        }
    });
    panel.editButton(5)->click();
    EXPECT_EQ(opened, "layered");
    clearModuleDialogs();
}

TEST_F(TextavoGUITest, RecordKeepsTheStructureAndGenerateNamesAndBuildsIt)
{
    testing::BoxLog boxes;
    TextavoGUI panel;
    panel.modeBox->selectKey(4);
    // Kept for comparison: recording must leave the structure's origin as it was and build no
    // grid.
    const QString origin = TS::instance().getStructureOrigin();
    panel.computationBox(4)->recordButton()->click();
    EXPECT_EQ(recorder.recorded, QStringList{"Textavo:FreeWeave"}) << boxes.text().toStdString();
    EXPECT_EQ(TS::instance().getStructureOrigin(), origin);
    EXPECT_EQ(TS::instance().getVG(), nullptr);

    // A coarse plain weave: 200 um pitch at 20 um voxels.
    SettingsStore::instance().current.put("Textavo:Plain:VoxelLength", 2e-5);
    panel.modeBox->selectKey(1);
    panel.computationBox(1)->runButton()->click();
    ASSERT_NE(TS::instance().getVG(), nullptr) << boxes.text().toStdString();
    // One pitch takes 200 / 20 = 10 voxels, and a plain weave repeats after two threads, which
    // gives 20 in either direction.
    EXPECT_EQ(TS::instance().getVG()->nx(), 20);
    EXPECT_EQ(TS::instance().getVG()->ny(), 20);
    EXPECT_EQ(TS::instance().getStructureOrigin(), "Textavo");
}

// The layered weave is created by name, as the program's table gives it:
// Record hands it to the macro without running it, Generate builds the
// built-in plain weave.
TEST_F(TextavoGUITest, LayeredWeaveIsRecordedAndGeneratedByName)
{
    // Static, so the table outlives the call that hands over its address.
    static const CmdTableEntry entries[] = {
        {"Textavo:NewWeave", [] { return static_cast<Cmd*>(new Textavo::NewWeave::NewWeaveCmd); }, false}};
    addCommandTable(entries, 1);
    ConstituentMaterialsHost::install(&TS::instance());
    testing::BoxLog boxes;
    TextavoGUI panel;
    panel.modeBox->selectKey(5);
    // A grid left from an earlier run would hide whether Record built one, so the test starts
    // without any.
    TS::instance().deleteVG();
    const QString origin = TS::instance().getStructureOrigin();
    panel.computationBox(5)->recordButton()->click();
    EXPECT_EQ(recorder.recorded, QStringList{"Textavo:NewWeave"}) << boxes.text().toStdString();
    EXPECT_EQ(TS::instance().getVG(), nullptr);
    EXPECT_EQ(TS::instance().getStructureOrigin(), origin);

    panel.computationBox(5)->runButton()->click();
    ASSERT_NE(TS::instance().getVG(), nullptr) << boxes.text().toStdString();
    EXPECT_EQ(TS::instance().getVG()->nx(), 50);
    EXPECT_EQ(TS::instance().getVG()->ny(), 67);
    // The panel sets "Textavo" before the run; the command then puts its own name in that place,
    // unlike the plain weave above.
    EXPECT_EQ(TS::instance().getStructureOrigin(), "NewWeaveCmd");
    // The host was installed for the shared TS instance, so it is taken out again along with the
    // grid.
    ConstituentMaterialsHost::install(nullptr);
    TS::instance().deleteVG();
}

}  // namespace
}  // namespace tessaro
