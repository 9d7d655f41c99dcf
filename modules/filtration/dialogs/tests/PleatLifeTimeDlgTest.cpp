/*
 * Drives the element life-time dialog through its public widgets, without running its event loop,
 * and checks the settings, widget states and messages that result. A test first prepares the
 * structure and the shared current settings, then builds the dialog, which takes its values from
 * them during construction, and finally edits widgets or presses OK. Settings put after
 * construction would not reach that dialog's widgets. Structure and settings live in process-wide
 * singletons, so the fixture removes the structure before and after each test. One test also lets
 * the command read back the block the dialog wrote.
 */
#include "modules/filtration/dialogs/PleatLifeTimeDlg.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/startup/tests/ScriptedFileDialogs.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/LongUintInput.h"
#include "modules/filtration/commands/PleatLifeTimeCmd.h"
#include "modules/materialdb/panels/PhysicsInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "modules/particles/widgets/ParticleTab.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace tessaro {
namespace {

using testing::BoxLog;

// Prefix of the element command's block in the settings map, without a trailing colon because
// put() adds it. It has to equal the dialog's commandName(), which the first test asserts.
const char* const kElement = "Colamer-Element:LifeTimeSinglePass";

// The read-only mirror of a fixed combo input replaces the combo itself.
bool shownFixed(ComboInput* input)
{
    // isHidden() reports the widget's own hidden flag, so it works although the dialog is not
    // shown. isVisible() would be false for every input here.
    return input->isHidden();
}

// Starts each test without a structure and with the materials host attached to the TS singleton.
// Tests that need voxels call setStructure(); the others exercise the dialog with no structure in
// memory.
class PleatLifeTimeDlgTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first; the structure is then dropped because the singleton
        // outlives a single test.
        DefaultsProjectTest::SetUp();
        TS::instance().deleteVG();
        ConstituentMaterialsHost::install(&TS::instance());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the host lets go of the TS instance before the structure goes,
        // and the base fixture ends last.
        ConstituentMaterialsHost::install(nullptr);
        TS::instance().deleteVG();
        DefaultsProjectTest::TearDown();
    }
    // Returns a reference to the shared map, so a change made here is what the next dialog reads.
    SettingsMap& current() { return SettingsStore::instance().current; }
    template <typename T>
    void put(const char* key, const T& value)
    {
        // Builds the full path itself, so no prefix has to be set: "ProcessData:TimePerBatch"
        // becomes "Colamer-Element:LifeTimeSinglePass:ProcessData:TimePerBatch".
        current().put(QString(kElement) + ":" + key, value);
    }

    // Pore below solidFrom, material 1 from there on.
    static void setStructure(int n, int nz, double h, int solidFrom)
    {
        // The cross-section is n by n voxels of edge h. With (8, 12, 2e-6, 8) the slices z = 0 to
        // 7 stay empty and z = 8 to 11 are filled, which gives 4 * 64 = 256 voxels of material 1.
        TS::instance().createEmptyStructure(n, n, nz, h);
        VG* grid = TS::instance().getVG();
        for (int z = solidFrom; z < nz; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    grid->set(x, y, z, 1);
        // Has to follow the last set(), so that the statistics cover the whole filled block.
        grid->gatherStatistics();
    }
};

// OK on the built-in defaults writes the block that the element command
// reads and accepts, with the dialog's solver, equation and model words.
TEST_F(PleatLifeTimeDlgTest, DefaultsOkWriteABlockTheCommandAccepts)
{
    // Structure and defaults come before the dialog, which is built from both.
    setStructure(8, 12, 2e-6, 8);
    current() = SettingsStore::instance().builtinDefaults;
    BoxLog log;
    PleatLifeTimeDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Filter Element Life Time");
    ASSERT_EQ(dialog.commandName(), kElement);
    const QStringList pages{"Single Pass", "Constituent Materials", "Model", "Particles", "Process", "Solver", "Output"};
    // Fatal on a wrong count, so the loop below compares the seven titles position by position.
    ASSERT_EQ(dialog.tabs->count(), pages.size());
    for (int i = 0; i < pages.size(); ++i)
        EXPECT_EQ(dialog.tabs->tabText(i), pages[i]);
    ConstituentMaterial solid;
    solid.setManualSolid();
    // The choosers are indexed by material id; 1 is the id setStructure() fills with. A manual
    // solid gives it a definite material before OK checks the inputs.
    dialog.materials->materialChoosers[1]->setMaterial(solid);
    // Removed after the dialog has read its values: whatever stands under this name after OK was
    // written by the dialog and is not left over from the defaults.
    current().remove(kElement);

    dialog.clickedOk();
    // Fatal, because without an accepted dialog there is no block to look at. The dialog's message
    // and the logged boxes tell the reason for a refusal.
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << dialog.message.toStdString() << log.text().toStdString();
    // From here to resetPrefix() the keys are relative to the element block.
    current().setPrefix(kElement);
    EXPECT_EQ(current().getString("ResultFileName"), "FilterElementLifeTime.tsr");
    EXPECT_EQ(current().getString("ProcessData:Type"), "SinglePassConstFlow");
    EXPECT_DOUBLE_EQ(current().getDouble("ProcessData:PressureDropIncreaseValue"), 100000.0);
    EXPECT_EQ(current().getString("FlowSolver:InitialFlowSolver"), "SIMPLE_FFT");
    EXPECT_EQ(current().getString("FlowSolver:IterativeFlowSolver"), "SIMPLE_FFT");
    EXPECT_EQ(current().getString("FlowSolver:InitialFlowPDE"), "STOKES_BRINKMAN");
    EXPECT_EQ(current().getString("FlowSolver:IterativeFlowPDE"), "STOKES_BRINKMAN");
    // The fallback is the opposite of the expected value, so a key that was not written fails as
    // well.
    EXPECT_FALSE(current().getBool("FlowSolver:InitialFlowFromFile", true));
    EXPECT_EQ(current().getString("ResistivityModel:Type"), "CakeAndDepthLinearFS");
    EXPECT_DOUBLE_EQ(current().getDouble("ResistivityModel:RhoMaxCake"), 0.2);
    EXPECT_DOUBLE_EQ(current().getDouble("ResistivityModel:SigmaMaxDepth"), 2e7);
    EXPECT_TRUE(current().getBool("FilterSolver:CunninghamCorrection"));
    EXPECT_EQ(current().getInt("KeepVAPMode"), 2);
    // Nothing of the media dialog's electrostatics or EJ solver.
    EXPECT_FALSE(current().contains("ProcessData:UseDErozuv"));
    // Both keys are tested for absence, not for a value: the element command's block should not
    // carry them at all.
    EXPECT_FALSE(current().contains("FlowSolver:EJ:MaxNumberOfIterations"));
    current().resetPrefix();

    PleatLifeTimeCmd cmd;
    // The release is set before reading, so the block is read as one of the present release.
    cmd.setRelease(PresentRelease);
    current().setPrefix(kElement);
    // The result is kept and asserted only after the prefix is reset. ASSERT_TRUE leaves the test
    // at once and would otherwise leave the prefix set on the shared map.
    const bool read = cmd.readParameters(current());
    current().resetPrefix();
    ASSERT_TRUE(read);
    EXPECT_TRUE(cmd.checkParameters()) << cmd.getErrorMessage().toStdString();
}

// The members are declared page by page, each input group beside the widgets
// it holds.
TEST_F(PleatLifeTimeDlgTest, MembersAreDeclaredPageByPage)
{
    current() = SettingsStore::instance().builtinDefaults;
    PleatLifeTimeDlg d;
    // Addresses of the members themselves, not of the widgets they point to. Members of one access
    // level are laid out in declaration order, so rising addresses prove the order of declaration.
    // Members not listed may lie in between.
    const std::vector<const void*> order = {
        &d.resultFile, &d.modelGroup, &d.resistivity, &d.brownian, &d.cunningham, &d.cunninghamLambda,
        &d.processGroup, &d.timeStepMode, &d.timePerBatch, &d.particlesPerBatch, &d.boundaryCondition,
        &d.flowMotion, &d.materials, &d.materialsGroup, &d.particleTab, &d.singlePass, &d.equationGroup,
        &d.solverTabs, &d.trackingParallel, &d.flowParallel, &d.initialEquation, &d.initialSolver,
        &d.iterativeEquation, &d.iterativeSolver, &d.solveInitialFlow, &d.loadInitialFlow, &d.browseButton,
        &d.initialFlowFile, &d.simpleGroup, &d.ramixTab, &d.filterSolverGroup, &d.outputGroup, &d.keepAll,
        &d.keepChoices};
    // Compares neighbours, hence the start at 1. std::less orders pointers totally, where the
    // built-in < need not. A failure at "member 5" means cunninghamLambda does not come after
    // cunningham.
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_TRUE(std::less<const void*>()(order[i - 1], order[i])) << "member " << i;
}

// What one dialog writes, a second one reads back and writes unchanged, for
// values away from every default.
TEST_F(PleatLifeTimeDlgTest, WrittenSettingsReadBackUnchanged)
{
    BoxLog log;
    // Declared outside the inner scope because it has to outlive the first dialog. The second one
    // can then take the values from the settings alone.
    SettingsMap first;
    {
        PleatLifeTimeDlg dialog;
        dialog.resultFile->setText("Pleat.tsr");
        dialog.offset->setValue(3e-5);
        dialog.brownian->setChecked(true);
        dialog.cunningham->setChecked(false);
        dialog.stopTime->setValue(250.0);
        // Mode 1 makes the particle count the entered quantity, so the 4321 set next is the user's
        // value and not a derived one.
        dialog.timeStepMode->setCurrentIndex(1);
        dialog.particlesPerBatch->setValue(4321);
        // Index 1 alone has to bring about both the Navier-Stokes-Brinkman equation and boundary
        // condition 1, which are expected below without being set here.
        dialog.flowMotion->setCurrentIndex(1);
        // Chosen before loading a flow file disables this input. "Ramix" is still expected in the
        // map: a disabled solver choice is written too.
        dialog.initialSolver->setCurrentIndex(1);
        dialog.loadInitialFlow->setChecked(true);
        dialog.initialFlowFile->setText("Start.vap");
        dialog.keepChoices[3]->setCurrentIndex(3);
        dialog.writeTrajectory->setChecked(false);
        dialog.writeToMap(first);
    }
    EXPECT_EQ(first.getString("FlowSolver:InitialFlowSolver"), "Ramix");
    EXPECT_EQ(first.getString("FlowSolver:IterativeFlowSolver"), "SIMPLE_FFT");
    EXPECT_EQ(first.getString("FlowSolver:InitialFlowPDE"), "NAVIER_STOKES_BRINKMAN");
    EXPECT_EQ(first.getInt("ProcessData:BoundaryConditionType"), 1);
    EXPECT_TRUE(first.getBool("FlowSolver:InitialFlowFromFile"));
    EXPECT_EQ(first.getString("FlowSolver:InitialFlowFileName"), "Start.vap");
    EXPECT_EQ(first.getInt("KeepTPPMode"), 3);

    current().setPrefix(kElement);
    // The first map holds keys relative to the command, so it is merged under the command's
    // prefix, where the next dialog looks for them.
    current().merge(&first);
    current().resetPrefix();
    PleatLifeTimeDlg again;
    SettingsMap second;
    again.writeToMap(second);
    const QStringList keys = first.keys(true);
    // Comparing the key lists first catches a key that the second dialog drops or adds; the loop
    // over the first list alone would miss an added one. Values are compared as text, so numbers
    // have to come back in the same notation.
    EXPECT_EQ(second.keys(true), keys);
    for (const QString& key : keys)
        EXPECT_EQ(second.getString(key), first.getString(key)) << key.toStdString();
    EXPECT_EQ(again.flowMotion->currentIndex(), 1);
    // Follows from the loaded flow file, so the enabled state is restored along with the value.
    EXPECT_FALSE(again.initialSolver->isEnabled());
}

// Navier-Stokes-Brinkman fixes both equations and the velocity inlet; a
// stored periodic boundary with that equation is corrected on opening.
TEST_F(PleatLifeTimeDlgTest, FlowMotionFixesEquationsAndBoundaryCondition)
{
    BoxLog log;
    // An inconsistent pair, stored before the dialog is built: Navier-Stokes-Brinkman with
    // boundary condition 0. The iterative equation is not put here and has to follow from the flow
    // motion.
    put("FlowSolver:InitialFlowPDE", "NAVIER_STOKES_BRINKMAN");
    put("ProcessData:BoundaryConditionType", 0);
    PleatLifeTimeDlg dialog;
    EXPECT_EQ(dialog.flowMotion->currentIndex(), 1);
    for (ComboInput* equation : {dialog.initialEquation, dialog.iterativeEquation}) {
        EXPECT_EQ(equation->getCurrentKey(), "NAVIER_STOKES_BRINKMAN");
        EXPECT_TRUE(shownFixed(equation));
    }
    // Not the stored 0: opening the dialog has moved it to 1.
    EXPECT_EQ(dialog.boundaryCondition->currentIndex(), 1);
    EXPECT_TRUE(shownFixed(dialog.boundaryCondition));

    // Back at index 0 the equations switch to Stokes-Brinkman but stay fixed, while the boundary
    // condition becomes free. Condition 0 is then accepted by the check.
    dialog.flowMotion->setCurrentIndex(0);
    EXPECT_EQ(dialog.iterativeEquation->getCurrentKey(), "STOKES_BRINKMAN");
    EXPECT_TRUE(shownFixed(dialog.iterativeEquation));
    EXPECT_FALSE(shownFixed(dialog.boundaryCondition));
    dialog.boundaryCondition->setCurrentIndex(0);
    EXPECT_TRUE(dialog.checkInputs()) << dialog.message.toStdString();

    // The consistency slot keeps the pair apart; only an equation set
    // behind its back meets the check.
    dialog.initialEquation->setCurrentIndex(1);
    EXPECT_FALSE(dialog.checkInputs());
    EXPECT_EQ(dialog.message,
              "Periodic boundary conditions cannot be used for Navier-Stokes with constant flow rate.\nPlease change "
              "either FlowPDE to Stokes or BoundaryConditionType to VinPout.\n");
}

// A loaded initial flow takes the initial solver out; the option tabs follow
// the two solver choices without changing the current tab.
TEST_F(PleatLifeTimeDlgTest, InitialFlowSourceAndSolverTabs)
{
    BoxLog log;
    put("FlowSolver:InitialFlowFromFile", true);
    put("FlowSolver:InitialFlowFileName", "Start.vap");
    put("FlowSolver:InitialFlowSolver", "Ramix");
    PleatLifeTimeDlg dialog;
    EXPECT_TRUE(dialog.loadInitialFlow->isChecked());
    EXPECT_FALSE(dialog.solveInitialFlow->isChecked());
    EXPECT_FALSE(dialog.initialSolver->isEnabled());
    EXPECT_TRUE(dialog.browseButton->isEnabled());
    EXPECT_TRUE(dialog.initialFlowFile->isEnabled());
    EXPECT_EQ(dialog.initialFlowFile->text(), "Start.vap");
    // Tab 0 belongs to SIMPLE_FFT and tab 1 to Ramix. Both are enabled: the iterative solver needs
    // the first, and the stored initial solver still counts for the second although its input is
    // disabled.
    EXPECT_TRUE(dialog.solverTabs->isTabEnabled(0));
    EXPECT_TRUE(dialog.solverTabs->isTabEnabled(1));

    // The two radio buttons exclude each other, so checking one is enough to uncheck the other.
    dialog.solveInitialFlow->setChecked(true);
    EXPECT_FALSE(dialog.loadInitialFlow->isChecked());
    EXPECT_TRUE(dialog.initialSolver->isEnabled());
    EXPECT_FALSE(dialog.browseButton->isEnabled());
    EXPECT_FALSE(dialog.initialFlowFile->isEnabled());

    // Now both solvers are Ramix and tab 0 has no user left. Setting the initial solver to index 0
    // below brings that tab back.
    dialog.iterativeSolver->setCurrentIndex(1);
    EXPECT_FALSE(dialog.solverTabs->isTabEnabled(0));
    EXPECT_TRUE(dialog.solverTabs->isTabEnabled(1));
    dialog.initialSolver->setCurrentIndex(0);
    EXPECT_TRUE(dialog.solverTabs->isTabEnabled(0));
    // Tab 1 stays in front although tab 0 can be used again.
    EXPECT_EQ(dialog.solverTabs->currentIndex(), 1);
}

// A file of the project folder is entered by its name, any other by its
// path; a cancel keeps the edit. One click asks once.
TEST_F(PleatLifeTimeDlgTest, BrowseEntersTheInitialFlowFile)
{
    BoxLog log;
    put("FlowSolver:InitialFlowFromFile", true);
    PleatLifeTimeDlg dialog;
    const QString project = getProjectFolder();
    QDir(project).mkpath("flows");
    const QString inside = QDir(project).filePath("Start.vap");
    // Lies below the project folder but not directly in it, and so counts as any other file: the
    // edit receives the whole path.
    const QString outside = QDir(project).filePath("flows/Other.end");
    testing::ScriptedFileDialogs files;
    // Two answers for three clicks: the third click finds none left and acts as a cancel.
    files.answers << inside << outside;
    dialog.browseButton->click();
    EXPECT_EQ(dialog.initialFlowFile->text(), "Start.vap");
    dialog.browseButton->click();
    EXPECT_EQ(dialog.initialFlowFile->text(), outside);
    dialog.browseButton->click();
    EXPECT_EQ(dialog.initialFlowFile->text(), outside);
    // The cancelled question is recorded as well, hence three entries.
    EXPECT_EQ(files.asked(), QStringList(3, "FlowSolverVAP|Moment Files (*.vap *.end)"));
}

// The batch quantity not chosen is derived from the test: N = c U A t / m
// with the inflow area A of the structure and the mass m of one particle.
TEST_F(PleatLifeTimeDlgTest, BatchQuantitiesFollowTheSinglePassTest)
{
    BoxLog log;
    // Mode 1 enters the particle count and derives the time; mode 0 does the reverse. The input of
    // the derived quantity is the hidden one.
    put("ProcessData:TimeStepMode", 1);
    put("ProcessData:TimePerBatch", 37.0);
    {
        // No structure: nothing to derive from; the stored time stays.
        PleatLifeTimeDlg dialog;
        EXPECT_DOUBLE_EQ(dialog.timePerBatch->getValue(), 37.0);
        EXPECT_TRUE(dialog.timePerBatch->isHidden());
        EXPECT_FALSE(dialog.particlesPerBatch->isHidden());
    }

    const int n = 10;
    const double h = 2e-6;
    setStructure(n, 12, h, 8);
    // Built-in test: 60 l/min through 100 cm^2 (0.1 m/s), 0.001 g/l of dust
    // (kg/m^3), particles of 1 um radius at 2650 kg/m^3.
    const double velocity = 0.1;
    const double concentration = 1e-3;
    // Sphere volume times density: 4/3 * pi * 1e-18 m^3 * 2650 kg/m^3, about 1.11e-14 kg.
    const double mass = 4.0 / 3.0 * std::numbers::pi * 1e-18 * 2650.0;
    // 10 * 10 voxels of 2 um edge make 4e-10 m^2, so 1e-3 * 0.1 * 4e-10 = 4e-14 kg of dust arrive
    // per second.
    const double area = n * n * h * h;
    put("ProcessData:TimeStepMode", 0);
    put("ProcessData:TimePerBatch", 50.0);
    PleatLifeTimeDlg dialog;
    // 50 s bring 2e-12 kg, which is 180.2 particles; a started particle counts in full, so 181 are
    // expected.
    const double expected = std::ceil(concentration * velocity * area * 50.0 / mass);
    EXPECT_EQ(double(dialog.particlesPerBatch->getValue()), expected);
    EXPECT_TRUE(dialog.particlesPerBatch->isHidden());
    EXPECT_FALSE(dialog.timePerBatch->isHidden());

    // Changing the mode swaps the roles: the count entered next drives the time. 500 particles
    // weigh 5.55e-12 kg and take about 138.75 s to arrive.
    dialog.timeStepMode->setCurrentIndex(1);
    dialog.particlesPerBatch->setValue(500);
    // The input keeps six significant digits.
    const double duration = 500.0 * mass / (concentration * velocity * area);
    EXPECT_NEAR(dialog.timePerBatch->getValue(), duration, 1e-5 * duration);
    EXPECT_TRUE(dialog.timePerBatch->isHidden());
}

// Every material of the structure, the deposit material too, tells the
// particle tab when it turns porous; absent ones do not.
TEST_F(PleatLifeTimeDlgTest, PresentMaterialsInformTheParticleTab)
{
    setStructure(6, 8, 2e-6, 6);
    // Turns one voxel of the filled top slice into material 14, so materials 1 and 14 are present
    // and 3 is not.
    TS::instance().getVG()->set(0, 0, 7, 14);
    // Repeated because setStructure() gathered its statistics before this voxel changed.
    TS::instance().getVG()->gatherStatistics();
    BoxLog log;
    PleatLifeTimeDlg dialog;
    ConstituentMaterial porous;
    porous.setManualPorous();
    for (int id : {1, 3, 14}) {
        // For the absent material the test asks for no change, whatever type the tab holds for it.
        const int before = dialog.particleTab->materialType(id);
        // The test touches the chooser alone; the news has to reach the particle tab through the
        // dialog.
        dialog.materials->materialChoosers[std::size_t(id)]->setMaterial(porous);
        if (id == 3)
            EXPECT_EQ(dialog.particleTab->materialType(id), before);
        else
            EXPECT_EQ(dialog.particleTab->materialType(id), ParticleTab::Porous) << id;
    }
}

// An empty particle table would start a run the tracker refuses.
TEST_F(PleatLifeTimeDlgTest, EmptyParticleTableKeepsTheDialogOpen)
{
    setStructure(8, 12, 2e-6, 8);
    current() = SettingsStore::instance().builtinDefaults;
    // Has to follow the assignment of the defaults, which replaces the whole map and would wipe
    // the zero out.
    current().put(QString(kElement) + ":ParticleDistribution:NumberOfParticleTypes", 0);
    BoxLog log;
    PleatLifeTimeDlg dialog;
    ConstituentMaterial solid;
    solid.setManualSolid();
    // With a proper material the empty table is the one complaint left, and the message can be
    // compared in full.
    dialog.materials->materialChoosers[1]->setMaterial(solid);
    dialog.clickedOk();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.message, "No particle types defined: add at least one particle type to the particle definitions.\n");
}

// Keep all overrides the single choices: one of them is set to 2 beforehand, yet all four modes
// are written as 0. Unchecking it frees the choices again.
TEST_F(PleatLifeTimeDlgTest, KeepAllFixesTheFourKeepChoices)
{
    BoxLog log;
    PleatLifeTimeDlg dialog;
    dialog.keepChoices[1]->setCurrentIndex(2);
    dialog.keepAll->setChecked(true);
    SettingsMap map;
    dialog.writeToMap(map);
    // The fallback -1 differs from the expected 0, so a key that was not written fails too.
    for (const char* key : {"KeepVAPMode", "KeepTVFMode", "KeepInitTPPMode", "KeepTPPMode"})
        EXPECT_EQ(map.getInt(key, -1), 0) << key;
    EXPECT_FALSE(map.contains("KeepESTMode"));
    for (ComboInput* choice : dialog.keepChoices)
        EXPECT_TRUE(shownFixed(choice));
    dialog.keepAll->setChecked(false);
    for (ComboInput* choice : dialog.keepChoices)
        EXPECT_FALSE(shownFixed(choice));
}

}  // namespace
}  // namespace tessaro
