/*
 * Drives RamixStokesDialog through OK and looks at what reaches the settings. The first test pins
 * the exact set of keys in the SolverData block and the conversion to base units. The other two
 * make the input check fail and look at the warning, and one of them also proves that a refused OK
 * changes nothing. Settings that a test depends on are put in place before the dialog is
 * constructed, because the constructor loads them.
 */
#include "modules/flow/dialogs/RamixStokesDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/ComboInput.h"
#include "modules/flow/dialogs/RamixPhysicsTab.h"
#include "modules/flow/widgets/ExperimentBox.h"
#include "modules/flow/widgets/RamixBoundaryTab.h"
#include "modules/flow/widgets/RamixSolverTab.h"
#include "modules/flow/widgets/ResultFileNameInput.h"
#include "modules/flow/widgets/ToleranceErrorBoundInput.h"
#include "modules/materialdb/panels/PhysicsInput.h"
#include "solverrun/inputs/widgets/DoubleWithCheckInput.h"
#include "solverrun/inputs/widgets/DoubleWithUnitInput.h"

#include <QComboBox>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace tessaro {
namespace {

using testing::BoxLog;

class RamixStokesDialogTest : public testing::DefaultsProjectTest
{
protected:
    SettingsMap& current() { return SettingsStore::instance().current; }
    // Reads a key of the command's SolverData block by its full name, so no prefix may be set on
    // the map at that moment.
    QString solverData(const QString& command, const QString& key)
    {
        return current().getString(command + ":SolverData:" + key);
    }
};

TEST_F(RamixStokesDialogTest, OkWritesExactlyTheSolverKeysInBaseUnits)
{
    const QString command = "Hydrelo:SolveRamixNavierStokes";
    RamixStokesDialog dialog("Hydrelo", "SolveRamixNavierStokes", false, true);
    EXPECT_EQ(dialog.windowTitle(), "Ramix Solver Options");
    EXPECT_EQ(dialog.commandName(), command);
    ExperimentBox* experiment = dialog.boundaryTab()->experiment();
    struct Entry
    {
        DoubleWithUnitInput* input;
        int unit;
        const char* typed;
    };
    // The unit index is set before the text, so the number is typed in the new unit. Index 1 is
    // bar for the pressure, index 2 is m³/s for the flow rate and index 1 is m² for the area,
    // which gives 100000 Pa, 60000 l/min and 100 cm².
    for (const Entry& e : {Entry{experiment->pressureInput(), 1, "1"}, Entry{experiment->flowRateInput(), 2, "1"},
                           Entry{experiment->flowAreaInput(), 1, "0.01"}}) {
        e.input->unitBox()->setCurrentIndex(e.unit);
        e.input->setText(e.typed);
    }

    // Only the block of the dialog is replaced, and only with its keys.
    current().remove(command);
    BoxLog log;
    dialog.clickedOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << log.text().toStdString();

    EXPECT_EQ(solverData(command, "PressureDifference").toDouble(), 100000.0);
    EXPECT_EQ(solverData(command, "GUI:PressureDifferenceUnit"), "1");
    EXPECT_EQ(solverData(command, "FlowRate").toDouble(), 60000.0);
    EXPECT_EQ(solverData(command, "GUI:FlowRateUnit"), "2");
    EXPECT_DOUBLE_EQ(solverData(command, "FlowArea").toDouble(), 100.0);
    EXPECT_EQ(solverData(command, "GUI:FlowAreaUnit"), "1");
    EXPECT_EQ(solverData(command, "FileName"), "RamixNavierStokesResult.tsr");

    SettingsMap& map = current();
    // The prefix makes keys return names relative to the block, such as "FileName". It has to be
    // reset before the later lookups, which use full names.
    map.setPrefix(command + ":SolverData");
    QStringList written = map.keys(true);
    map.resetPrefix();
    // The parallelization keys are left out of the exact comparison; their mode is checked
    // separately below.
    written.erase(std::remove_if(written.begin(), written.end(),
                                 [](const QString& k) { return k.startsWith("Parallelization:"); }),
                  written.end());
    QStringList expected = {"FileName", "DirectionEnabledX", "DirectionEnabledY", "DirectionEnabledZ", "NormalBcType",
                            "AddInletOutlet", "InletLength", "OutletLength", "ExperimentIO", "PressureDifference",
                            "MeanVelocity", "FlowRate", "FlowArea", "GUI:PressureDifferenceUnit",
                            "GUI:MeanVelocityUnit", "GUI:FlowRateUnit", "GUI:FlowAreaUnit", "TangentialBcYInX",
                            "TangentialBcZInX", "TangentialBcXInY", "TangentialBcZInY", "TangentialBcXInZ",
                            "TangentialBcYInZ", "ErrorBound", "UseErrorBound", "Tolerance", "UseTolerance",
                            "UseLateral", "Restart", "RestartFileName", "MaxNumberOfIterations", "UseMaxIterations",
                            "MaximalSolverRunTime", "UseMaxTime", "DiscardTemporaryFiles", "DoNotAnalyzeGeometry",
                            "Relaxation", "Optimization", "GridType", "Refinement", "Threshold",
                            "NumberOfRefinements"};
    // Both lists are sorted, so the order of writing does not matter, but one missing, extra or
    // repeated key fails the test.
    expected.sort();
    written.sort();
    EXPECT_EQ(written, expected);
    EXPECT_EQ(solverData(command, "Parallelization:Mode"), "SEQUENTIAL");
    EXPECT_TRUE(current().contains(command + ":ConstituentMaterials"));
}

TEST_F(RamixStokesDialogTest, RefusesOkWithoutAStoppingCriterion)
{
    const QString command = "Hydrelo:SolveRamixStokes";
    // Switching off the error bound leaves no stopping criterion checked, as the check on
    // stoppingInput confirms.
    current().put(command + ":SolverData:UseErrorBound", false);
    RamixStokesDialog dialog("Hydrelo", "SolveRamixStokes", false, false);
    // The snapshot is taken after construction and before the edit, so it shows both that the edit
    // stays in the widgets and that the refused OK writes nothing.
    const QString before = current().toText(true, true);
    RamixSolverTab* solver = dialog.solverTab();
    EXPECT_FALSE(solver->stoppingInput()->isAnyCriterionChecked());
    // Changes made in the dialog stay out of the settings while it refuses.
    dialog.resultName()->setText("changed.tsr");
    BoxLog log;
    dialog.clickedOk();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(log.text(), BoxLog::box("Warning", "Wrong Choice of Parameters",
                                      "Please choose at least one of the stopping criterions"));
    EXPECT_EQ(current().toText(true, true), before);

    // Any one criterion lets it through.
    solver->stoppingInput()->toleranceInput()->setChecked(true);
    log.clear();
    dialog.clickedOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << log.text().toStdString();
    EXPECT_EQ(current().getString(command + ":SolverData:UseTolerance"), "true");
    EXPECT_EQ(current().getString(command + ":SolverData:FileName"), "changed.tsr");
}

// The solver tab and the materials tab are both checked, so one refusal
// names every tab that fails.
TEST_F(RamixStokesDialogTest, RefusalNamesTheFailuresOfBothTabs)
{
    const QString command = "Hydrelo:SolveRamixStokes";
    // Two independent faults are set up, one for each checked tab. If checkInputs stopped at the
    // first, the second line of the message would be missing.
    current().put(command + ":SolverData:UseErrorBound", false);
    // The pore holds a solid, so there is no fluid to choose.
    current().put(command + ":ConstituentMaterials:Material00:Type", "Solid");
    RamixStokesDialog dialog("Hydrelo", "SolveRamixStokes", false, false);
    BoxLog log;
    dialog.clickedOk();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // The first line break is the separator that checkInputs puts between the two messages; the
    // second ends the materials text itself.
    const QString both = "Please choose at least one of the stopping criterions\n"
                         "Set at least one fluid in your constituent materials and select it for the simulation.\n";
    // Comparing the end of the log ignores boxes that may have come up before the refusal.
    EXPECT_TRUE(log.text().endsWith(BoxLog::box("Warning", "Wrong Choice of Parameters", both)))
        << log.text().toStdString();
}

}  // namespace
}  // namespace tessaro
