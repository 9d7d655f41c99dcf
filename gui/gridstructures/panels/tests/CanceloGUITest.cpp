/*
 * Runs the grid panel against a command table, settings and a macro recorder that the fixture
 * prepares for each test. The tests check that a chosen mode is stored at once and found by a
 * second panel, that edit() opens the dialog of the mode, and that recording leaves the structure
 * alone while running builds it. Because edit() blocks in a modal dialog, its test goes through
 * openedBy(), where a timer closes the dialog from within.
 */
#include "gui/gridstructures/panels/CanceloGUI.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/commands/CmdRecording.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "generators/grids/commands/CanceloCylinderCmd.h"
#include "generators/grids/commands/CanceloFoilCmd.h"
#include "generators/grids/commands/CanceloSphereCmd.h"
#include "gui/dialogs/TDialog.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "solverrun/widgets/ComputationBox.h"
#include "structure/grid/VG.h"
#include "app/commands/tests/NameRecorder.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <iterator>

namespace tessaro {
namespace {

// Gives the table a plain function pointer for each command type; the caller receives a new
// object.
template <typename T>
Cmd* makeGridCmd()
{
    return new T;
}

const CmdTableEntry canceloTestCommands[] = {
    {"Cancelo:SphereGrid", makeGridCmd<CanceloSphereCmd>, false},
    {"Cancelo:CylinderGrid", makeGridCmd<CanceloCylinderCmd>, false},
    {"Cancelo:FoilGrid", makeGridCmd<CanceloFoilCmd>, false},
};

using GridRecorder = testing::NameRecorder;

class CanceloGUITest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        addCommandTable(canceloTestCommands, std::size(canceloTestCommands));
        // A mode left in the start-up settings would decide where a new panel starts, but the
        // first test expects 0.
        SettingsStore::instance().startupSettings.remove(modeKey);
        setMacroRecorder(&recorder);
    }
    // The recorder is a member of the fixture, so it must be detached before the fixture is
    // destroyed.
    void TearDown() override { setMacroRecorder(nullptr); }

    // The command name of the dialog that edit() opens.
    static QString openedBy(CanceloGUI& panel)
    {
        QString opened;
        // Any other modal window (a message box) is closed too, so that a
        // failing case cannot hang the test.
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&opened, &closer] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (auto* dialog = qobject_cast<TDialog*>(modal)) {
                opened = dialog->commandName();
                closer.stop();
                dialog->reject();
            } else {
                modal->close();
            }
        });
        // The timer must run before edit(), which does not return until its dialog closes. Ticks
        // without a modal window do nothing, and closing a message box leaves the timer running,
        // so a dialog that follows is still caught. The result stays empty if no TDialog appears.
        closer.start();
        panel.edit();
        return opened;
    }

    const QString modeKey = QStringLiteral("Cancelo:GUI:GridMode");
    GridRecorder recorder;
};

TEST_F(CanceloGUITest, ModeStartsOnSpheresAndIsStoredAtOnce)
{
    CanceloGUI panel;
    EXPECT_EQ(panel.title(), "Cancelo");
    EXPECT_EQ(panel.mode, 0);
    EXPECT_EQ(panel.chooser()->getCurrentKey(), 0);
    panel.chooser()->selectKey(3);
    EXPECT_EQ(panel.mode, 3);
    EXPECT_EQ(SettingsStore::instance().startupSettings.getInt(modeKey), 3);
    // Built while the first panel still exists, so the 3 must come from settings written on
    // selection, not on destruction.
    CanceloGUI again;
    EXPECT_EQ(again.chooser()->getCurrentKey(), 3);

    // Row 1 of each page: the caption beside "Edit ...".
    for (const auto& [key, caption] : {std::pair{0, "Grid Options"}, {2, "Grid Options"}, {3, "Foil Options"}}) {
        auto* layout = qobject_cast<QGridLayout*>(panel.editButton(key)->parentWidget()->layout());
        ASSERT_NE(layout, nullptr);
        auto* label = qobject_cast<QLabel*>(layout->itemAtPosition(1, 0)->widget());
        ASSERT_NE(label, nullptr) << key;
        EXPECT_EQ(label->text(), caption) << key;
    }
}

TEST_F(CanceloGUITest, EditOpensTheDialogOfTheModeAndTheFoilPastTheTable)
{
    CanceloGUI panel;
    // 7 is no chooser entry; writing the field directly gets it to edit(), which must fall back to
    // the foil dialog.
    const std::pair<int, const char*> modes[] = {
        {0, "Cancelo:SphereGrid"}, {1, "Cancelo:CylinderGrid"}, {2, "Cancelo:UserDefinedGrid"}, {3, "Cancelo:FoilGrid"}, {7, "Cancelo:FoilGrid"}};
    for (const auto& [mode, command] : modes) {
        panel.mode = mode;
        EXPECT_EQ(openedBy(panel), command) << mode;
    }
}

TEST_F(CanceloGUITest, RecordKeepsTheStructureNameAndGenerateBuildsTheGrid)
{
    testing::BoxLog boxes;
    CanceloGUI panel;
    panel.chooser()->selectKey(1);
    const QString origin = TS::instance().getStructureOrigin();
    panel.computationBox(1)->recordButton()->click();
    EXPECT_EQ(recorder.recorded, QStringList{"Cancelo:CylinderGrid"}) << boxes.text().toStdString();
    EXPECT_EQ(TS::instance().getStructureOrigin(), origin);
    EXPECT_EQ(TS::instance().getVG(), nullptr);

    SettingsMap& current = SettingsStore::instance().current;
    current.put("Cancelo:CylinderGrid:LengthX", 4e-05);
    current.put("Cancelo:CylinderGrid:LengthY", 4e-05);
    current.put("Cancelo:CylinderGrid:LengthZ", 1e-05);
    panel.computationBox(1)->runButton()->click();
    ASSERT_NE(TS::instance().getVG(), nullptr) << boxes.text().toStdString();
    // 4e-05 over 40 cells and 1e-05 over 10 cells both give a step of 1e-06, which this test
    // leaves at its preset value.
    EXPECT_EQ(TS::instance().getVG()->nx(), 40);
    EXPECT_EQ(TS::instance().getVG()->nz(), 10);
}

}  // namespace
}  // namespace tessaro
