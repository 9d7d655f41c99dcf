/*
 * Checks that the panel's entry keys, command names, options dialogs and estimate button agree,
 * and that the EstimateMemory flag ends up under the right command. The first and last tests walk
 * the table caldovarRows, selecting each key in the combo and then calling the panel's slots
 * directly. Results are read back from the widgets, the opened dialog or the shared current
 * settings map.
 */
#include "modules/conductivity/panels/CaldovarGUI.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdRecording.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/commands/tests/NameRecorder.h"
#include "app/core/TS.h"
#include "gui/dialogs/TDialog.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "structure/grid/VG.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

using CaldovarGUITest = testing::DefaultsProjectTest;

// The command name serves three times: as the name of the created command, as the one the dialog
// reports, and as the settings prefix of the flag.
const struct
{
    int key;
    const char* command;
    bool estimate;
} caldovarRows[] = {{0, "Caldovar:SolveCalorvo", true},
                    {1, "Caldovar:KestraneThermo", false},
                    {2, "Caldovar:SolveVoltavar", true},
                    {3, "Caldovar:SolveFluent", false}};

TEST_F(CaldovarGUITest, EachEntryEditsItsOwnCommandAndOnlyConductionSolversEstimate)
{
    CaldovarGUI panel;
    EXPECT_EQ(panel.title(), "Caldovar");
    // Shown as the window shows the panel, so that hiding can be seen.
    panel.show();
    for (const auto& row : caldovarRows) {
        SCOPED_TRACE(row.command);
        panel.choice->selectKey(row.key);
        EXPECT_EQ(panel.estimateButton->isVisible(), row.estimate);
        EXPECT_EQ(panel.estimateButton->isEnabled(), row.estimate);
        EXPECT_EQ(CaldovarGUI::createCommand(row.key)->getName(), row.command);
        QString opened;
        QObject guard;
        // editSolverParam blocks in the dialog's own event loop, so the timer is set first and
        // fires inside it, notes the name and closes the dialog. If no TDialog is active, opened
        // stays empty and the comparison fails. guard is destroyed before opened, which cancels a
        // timer that has not fired and would otherwise write to a dead string.
        QTimer::singleShot(0, &guard, [&opened] {
            if (auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget())) {
                opened = dialog->commandName();
                dialog->reject();
            }
        });
        panel.editSolverParam();
        EXPECT_EQ(opened, row.command);
    }
    // Key 7 has no entry and takes the default branch.
    EXPECT_EQ(CaldovarGUI::createCommand(7)->getName(), "Caldovar:SolveFluent");
}

TEST_F(CaldovarGUITest, EstimateFlagsTheSelectedConductionSolverOnly)
{
    SettingsMap& current = SettingsStore::instance().current;
    testing::BoxLog log;
    CaldovarGUI panel;
    panel.choice->selectKey(2);
    panel.estimateMemory();
    EXPECT_TRUE(current.getBool(QStringLiteral("Caldovar:SolveVoltavar:EstimateMemory"), false));
    EXPECT_FALSE(current.contains(QStringLiteral("Caldovar:SolveCalorvo:EstimateMemory")));
}

TEST_F(CaldovarGUITest, RecordClearsAnEarlierEstimateFlagForEveryEntry)
{
    auto vg = std::make_unique<VG>();
    vg->resize(4, 4, 4);
    // The layer x == 0 is material 1 and the rest is 0, so 16 of the 64 voxels are solid.
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                vg->set(x, y, z, x == 0 ? 1 : 0);
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
    SettingsMap& current = SettingsStore::instance().current;
    testing::BoxLog log;
    CaldovarGUI panel;
    for (const auto& row : caldovarRows) {
        SCOPED_TRACE(row.command);
        const QString key = QString::fromLatin1(row.command) + ":EstimateMemory";
        // Starting from 1 means that only a write by compute can turn the flag off; the default of
        // true below makes a missing key fail too.
        current.put(key, 1);
        testing::NameRecorder recorder;
        setMacroRecorder(&recorder);
        panel.choice->selectKey(row.key);
        panel.compute(false);
        // The recorder is local to this pass of the loop, so it is unset before it goes out of
        // scope.
        setMacroRecorder(nullptr);
        EXPECT_FALSE(current.getBool(key, true));
    }
}

}  // namespace
}  // namespace tessaro
