/*
 * Drives both statistics panels through their real widgets: it selects entries, clicks the edit,
 * record and run buttons and looks at what follows. A recorder installed by the fixture catches
 * the names of recorded commands, and modal dialogs are closed by a timer so that the tests do not
 * wait for a user. The tests cover the entry tables, the stored choice and the difference between
 * recording and running.
 */
#include "modules/statistics/panels/FilomantGUI.h"
#include "modules/statistics/panels/SubstrelGUI.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdRecording.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "gui/dialogs/TDialog.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "solverrun/widgets/ComputationBox.h"
#include "structure/grid/VG.h"
#include "app/commands/tests/NameRecorder.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::BoxLog;

using PanelRecorder = testing::NameRecorder;

class StatisticsPanelTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        // The base set-up comes first; tear-down undoes the steps in reverse.
        setMacroRecorder(&recorder);
    }
    void TearDown() override
    {
        // The recorder is a member of the fixture, so it is unregistered before the fixture goes
        // away.
        setMacroRecorder(nullptr);
        TS::instance().deleteVG();
        DefaultsProjectTest::TearDown();
    }
    // The command name of the dialog that "Edit..." opens, or empty.
    static QString openedBy(QPushButton* edit)
    {
        QString opened;
        // Has to be queued before the click. click() does not return while the dialog is open, and
        // the dialog's own event loop fires this timer, which reads the name and rejects the
        // dialog so that click() can return.
        QTimer::singleShot(0, [&opened] {
            if (auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget())) {
                opened = dialog->commandName();
                dialog->reject();
            }
        });
        edit->click();
        return opened;
    }
    PanelRecorder recorder;
};

// One expected entry; command and dialog are compared with the names that the created objects
// report.
struct Row
{
    int key;
    const char* text;
    const char* command;
    const char* dialog;  // null: no dialog
};

TEST_F(StatisticsPanelTest, EachEntryOpensItsDialogAndCreatesItsCommand)
{
    const Row substrel[] = {
        {0, "Structure Information", "Substrel:StructureInformation", "Substrel:StructureInformation"},
        {1, "Connected Components", "Substrel:ComponentAnalysis", "Substrel:ComponentAnalysis"},
        {2, "1D Statistics", "Substrel:SaveStatistics", "Substrel:SaveStatistics"},
        {3, "2D Statistics", "Substrel:2DStatistics", "Substrel:2DStatistics"},
        {4, "Analyze Objects", "Substrel:AnalyzeObjects", "Substrel:AnalyzeObjects"},
        {5, "Tad-Objects Orientation", "Substrel:TadOrientation", "Substrel:TadOrientation"},
        {6, "Skeletonizer", "Substrel:SkeletonizeCmd", nullptr},
    };
    const Row filomant[] = {
        {0, "Estimate Fiber Diameters", "Filomant:FiberDiameterEstimator", "Filomant:FiberDiameterEstimator"},
        {1, "Estimate Fiber Orientations", "Filomant:FiberParameterEstimator", "Filomant:FiberParameterEstimator"},
        {2, "Estimate Fiber Curvature", "Filomant:FiberCurvatureEstimator", "Filomant:FiberCurvatureEstimator"},
    };
    SubstrelGUI statistics;
    FilomantGUI fibres;
    EXPECT_EQ(statistics.title(), "Substrel");
    EXPECT_EQ(fibres.title(), "Filomant");
    EXPECT_TRUE(statistics.entryChooser()->toolTip().contains("32 bit data.Skeletonizer: create"));
    EXPECT_TRUE(fibres.entryChooser()->toolTip().isEmpty());
    BoxLog log;
    // Pairs each panel with its rows so that one loop checks both through the base class.
    const std::pair<StatisticsPanel*, std::vector<Row>> panels[] = {
        {&statistics, std::vector<Row>(std::begin(substrel), std::end(substrel))},
        {&fibres, std::vector<Row>(std::begin(filomant), std::end(filomant))}};
    for (const auto& [panel, rows] : panels) {
        // The count has to match first, so that an additional entry in a panel cannot go
        // unnoticed.
        ASSERT_EQ(panel->entryChooser()->comboBox()->count(), int(rows.size()));
        for (const Row& row : rows) {
            // The entry must be selected before its button is clicked, because the panel opens the
            // dialog of the current choice.
            panel->entryChooser()->selectKey(row.key);
            EXPECT_EQ(panel->entryChooser()->comboBox()->currentText(), row.text);
            const std::unique_ptr<Cmd> command = panel->createCommand(row.key);
            ASSERT_NE(command, nullptr) << row.text;
            EXPECT_EQ(command->getName(), row.command);
            QPushButton* edit = panel->editButton(row.key);
            if (row.dialog) {
                ASSERT_NE(edit, nullptr) << row.text;
                EXPECT_EQ(openedBy(edit), row.dialog);
            } else {
                // Accepts a missing button as well as a disabled one; the check after the loop
                // demands that the skeletonizer has none.
                EXPECT_TRUE(edit == nullptr || !edit->isEnabled()) << row.text;
            }
        }
    }
    EXPECT_EQ(statistics.editButton(6), nullptr);
}

TEST_F(StatisticsPanelTest, ChosenEntrySurvivesARestart)
{
    SettingsMap& current = SettingsStore::instance().current;
    {
        // The inner scope destroys both panels, so the later checks can get the choice only from
        // the settings. The first expectation covers the default without a stored key.
        SubstrelGUI panel;
        EXPECT_EQ(panel.entryChooser()->getCurrentKey(), 0);
        panel.entryChooser()->selectKey(3);
        FilomantGUI fibres;
        fibres.entryChooser()->selectKey(2);
    }
    EXPECT_EQ(current.getInt("Substrel:GUI:Mode"), 3);
    EXPECT_EQ(current.getInt("Filomant:GUI:Mode"), 2);
    // Each temporary panel reads the stored key in its constructor. The two panels keep separate
    // keys, 3 and 2, because the module name is part of the setting.
    EXPECT_EQ(SubstrelGUI().entryChooser()->getCurrentKey(), 3);
    EXPECT_EQ(FilomantGUI().entryChooser()->getCurrentKey(), 2);
    // A key that names no entry leaves the first one.
    current.put("Substrel:GUI:Mode", 9);
    EXPECT_EQ(SubstrelGUI().entryChooser()->getCurrentKey(), 0);
}

// Uses a 4 x 4 x 4 grid with a single voxel of ID 1, and tells recording from running by whether a
// result file exists.
TEST_F(StatisticsPanelTest, RecordPutsTheSelectedCommandIntoTheMacroAndRunComputesIt)
{
    auto vg = std::make_unique<VG>();
    vg->resize(4, 4, 4);
    vg->set(1, 1, 1, 1);
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
    SettingsMap& current = SettingsStore::instance().current;
    // Set before the panel is used, since the file name decides where the run at the end writes.
    current.put("Substrel:StructureInformation:ResultFileName", "info.tsr");
    SubstrelGUI panel;
    BoxLog log;
    panel.computationBox()->recordButton()->click();
    EXPECT_EQ(recorder.recorded, QStringList{"Substrel:StructureInformation"}) << log.text().toStdString();
    // Recording must only note the command; a file here would mean that it was also computed.
    EXPECT_FALSE(QFileInfo::exists(project + "/info.tsr"));
    // Cleared so that the next comparison sees only the second command.
    recorder.recorded.clear();

    panel.entryChooser()->selectKey(6);
    panel.computationBox()->recordButton()->click();
    EXPECT_EQ(recorder.recorded, QStringList{"Substrel:SkeletonizeCmd"}) << log.text().toStdString();
    // The one voxel set above is still counted after the skeletonizer was recorded.
    EXPECT_EQ(TS::instance().getVG()->voxelCount(1), 1u);

    // Run computes: the result file appears.
    panel.entryChooser()->selectKey(0);
    panel.computationBox()->runButton()->click();
    EXPECT_TRUE(QFileInfo::exists(project + "/info.tsr")) << log.text().toStdString();
}

}  // namespace
}  // namespace tessaro
