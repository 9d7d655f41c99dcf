/*
 * Drives the settings dialog without showing it and checks both its widgets and the block it
 * leaves in the settings store. A typical test puts values into the store, constructs a dialog
 * that reads them, operates widgets directly, calls clickedOk and then reads the store or lets a
 * StratavoCmd read and check it. The store and the structure in memory are singletons shared by
 * the tests, so values must be put before a dialog is constructed and a structure must be deleted
 * once a test is done with it. Message boxes are collected in a BoxLog.
 */
#include "modules/particles/dialogs/StratavoDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/startup/tests/ScriptedFileDialogs.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/Palettes.h"
#include "gui/inputs/Vector3dInput.h"
#include "modules/materialdb/panels/PhysicsInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "modules/particles/commands/StratavoCmd.h"
#include "modules/particles/widgets/ParticleTab.h"
#include "generators/distributions/widgets/QTableWithCopyPaste.h"
#include "gui/inputs/ComboBoxInputWithWidgets.h"
#include "modules/filtration/widgets/FilterDErozuvInput.h"
#include "structure/grid/VG.h"

#include "core/results/Release.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::BoxLog;

// Serves both as the prefix set on the map for short keys and as the start of full keys such as
// kCommand + ":Process:TimeStep".
const QString kCommand = QStringLiteral("Stratavo:TrackParticles");

// QComboBox has no query for a single entry's enabled state, so this asks the QStandardItemModel
// it uses by default. The index must be a valid row, because item() returns null otherwise.
bool itemEnabled(QComboBox* combo, int index)
{
    return qobject_cast<QStandardItemModel*>(combo->model())->item(index)->isEnabled();
}

// One 2 µm particle type in the table: a tracking run needs one.
void addParticleType(StratavoDialog& dialog)
{
    ParticleTab* tab = dialog.particleTab;
    // The mode is chosen before the row is inserted, as the table entries below belong to this
    // mode.
    tab->distributionMode->setCurrentIndex(2);
    // The slot is called by name through Qt's meta-object system. Within one thread the call is
    // direct, so row 0 exists when the cells are filled below.
    QMetaObject::invokeMethod(tab, "insertRow", Q_ARG(int, 0));
    // The table takes a diameter in metres: 2e-06 here reaches the command as a radius of 1e-6.
    tab->setCellText(0, ParticleTab::DiameterColumn, "2e-06");
    tab->setCellText(0, ParticleTab::CountColumn, "100");
}

// Gives each test a store and project prepared by the base fixture and no structure in memory.
// current() returns a reference to the live map, so assigning to it replaces what the next dialog
// reads.
class StratavoDialogTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        // TS is a singleton, so a structure left by an earlier test would otherwise still be there
        // and change what a dialog shows.
        TS::instance().deleteVG();
    }
    SettingsMap& current() { return SettingsStore::instance().current; }

    // The command's reading and checks on what the dialog left in the store.
    void expectCommandAccepts()
    {
        StratavoCmd cmd;
        cmd.setRelease(PresentRelease);
        current().setPrefix(kCommand);
        const bool read = cmd.readParameters(current());
        // The prefix is reset before the assertion below: a failing ASSERT returns at once and
        // would leave the shared map prefixed for whatever runs next.
        current().resetPrefix();
        // This leaves only the helper, not the calling test; checkParameters is skipped because
        // its verdict means nothing after a failed read.
        ASSERT_TRUE(read);
        EXPECT_TRUE(cmd.checkParameters()) << cmd.getErrorMessage().toStdString();
    }
};

// OK on the built-in defaults writes a block the command reads and accepts,
// with the designed values.
TEST_F(StratavoDialogTest, DefaultsOkWriteABlockTheCommandAccepts)
{
    StratavoDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Stratavo Options"));
    QStringList pages;
    for (int i = 0; i < dialog.tabs->count(); ++i)
        pages << dialog.tabs->tabText(i);
    // Other tests address pages by these positions, for example 3 for Particles. The list is in
    // parentheses because the commas inside braces would otherwise split the macro's arguments.
    EXPECT_EQ(pages, (QStringList{"Process", "Constituent Materials", "Model", "Particles", "Solver", "Output"}));
    // With the block gone after the dialog has read it, any key found later must have been written
    // by OK.
    current().remove(kCommand);
    BoxLog log;
    // The built-in block defines no particles: refused before any run.
    dialog.clickedOk();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.message,
              "No particle types defined: add at least one particle type to the particle definitions.");
    // The refusal has to come before anything is written, so the key removed above must still be
    // absent.
    EXPECT_FALSE(current().contains(kCommand + ":ResultFileName"));
    // Loading an earlier run's trajectories needs none.
    dialog.trajectoryCombo->setCurrentIndex(1);
    dialog.clickedOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << dialog.message.toStdString() << log.text().toStdString();
    dialog.trajectoryCombo->setCurrentIndex(0);
    // Clears what the accepted load run wrote, so the values checked below come from the last OK
    // alone.
    current().remove(kCommand);
    addParticleType(dialog);
    dialog.clickedOk();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << log.text().toStdString();

    // With the prefix set, the reads below use keys relative to the command, "Process:TimeStep"
    // instead of the full path.
    current().setPrefix(kCommand);
    EXPECT_EQ(current().getString("ResultFileName"), "StratavoResult.tsr");
    EXPECT_DOUBLE_EQ(current().getDouble("Process:TimeStep"), 1e-4);
    EXPECT_DOUBLE_EQ(current().getDouble("Process:MaximalTime"), 0.01);
    EXPECT_EQ(current().getULongLong("Process:ParticlesPerBatch"), 10000u);
    EXPECT_EQ(current().getInt("Process:NumberOfPositionTrials"), 100);
    // Element 2 is the third component of the vector.
    EXPECT_DOUBLE_EQ(current().getVec3("Process:Point2")[2], 1e-4);
    EXPECT_DOUBLE_EQ(current().getVec3("Process:ParticleVelocity")[2], 1e-9);
    EXPECT_EQ(current().getString("Solver:TrajectoriesMode"), "Intermediate");
    EXPECT_DOUBLE_EQ(current().getDouble("Solver:TrajectoryPrecision"), 10.0);
    EXPECT_TRUE(current().getBool("Solver:TravelDistance"));
    // Compared as text because the stored form matters here: the switch is written as "0", not as
    // "false".
    EXPECT_EQ(current().getString("Solver:DiffusionTest"), "0");
    EXPECT_EQ(current().getString("Solver:FlowSolver:FlowSolver"), "EJ");
    EXPECT_EQ(current().getString("Solver:FlowSolver:FlowPDE"), "STOKES");
    EXPECT_EQ(current().getString("Solver:FlowSolver:FlowFromFile"), "0");
    EXPECT_EQ(current().getInt("Solver:DErozuvSolver:DirichletBoundaryOffset"), 1);
    for (const char* solver : {"FilterSolver", "DErozuvSolver", "FlowSolver"})
        EXPECT_EQ(current().getString(QStringLiteral("Solver:%1:Parallelization:Mode").arg(solver)), "SEQUENTIAL")
            << solver;
    EXPECT_EQ(current().getInt("Unit"), 0);
    // Must come before expectCommandAccepts, which sets the same prefix itself.
    current().resetPrefix();
    expectCommandAccepts();
}

// A bad value keeps the dialog open with its message and the block as it was.
TEST_F(StratavoDialogTest, BadValuesKeepTheDialogOpen)
{
    // Each row breaks one setting: a zero, a negative and a non-numeric time step, and a motion
    // UDF switched on where none exists. The last field is only a fragment of the expected
    // message.
    const struct
    {
        const char* key;
        const char* value;
        const char* words;
    } cases[] = {
        {"Process:TimeStep", "0", "Time Step"},
        {"Process:TimeStep", "-1e-4", "Time Step"},
        {"Process:TimeStep", "abc", "Time Step"},
        {"Solver:UseParticleMotionUDF", "true", "does not exist"},
    };
    // One console log for all: a box shown for real waits for its timeout.
    BoxLog log;
    for (const auto& c : cases) {
        // The previous row's bad value is still in the store, so each round starts again from the
        // defaults; otherwise a refusal could have the wrong cause.
        current() = SettingsStore::instance().builtinDefaults;
        current().put(kCommand + ":" + c.key, QString::fromLatin1(c.value));
        StratavoDialog dialog(nullptr);
        addParticleType(dialog);
        // Put after the dialog was constructed, so its widgets still hold the default 0.01. If the
        // refused OK wrote the block anyway, this 0.5 would be overwritten and the check below
        // would fail.
        current().put(kCommand + ":Process:MaximalTime", QStringLiteral("0.5"));
        dialog.clickedOk();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.key;
        EXPECT_TRUE(dialog.message.contains(QString::fromLatin1(c.words))) << c.key << ": " << dialog.message.toStdString();
        EXPECT_EQ(current().getString(kCommand + ":Process:MaximalTime"), "0.5") << c.key;
    }
}

// One porous material is enough to switch the equation to STOKES_BRINKMAN, which the first solver
// is not offered for. The test first calls the slot directly, then reaches the same result through
// the materials panel.
TEST_F(StratavoDialogTest, PorousMaterialsChooseTheEquationAndSolver)
{
    StratavoDialog dialog(nullptr);
    ASSERT_EQ(dialog.solverCombo->currentIndex(), 0);
    dialog.slot_setIsPorous(3, true);
    EXPECT_EQ(dialog.flowPde->getCurrentKey(), "STOKES_BRINKMAN");
    EXPECT_FALSE(itemEnabled(dialog.solverCombo, 0));
    // Entry 0 was selected when it became disabled, so the selection has to move on to entry 1.
    EXPECT_EQ(dialog.solverCombo->currentIndex(), 1);
    dialog.slot_setIsPorous(3, false);
    EXPECT_EQ(dialog.flowPde->getCurrentKey(), "STOKES");
    EXPECT_TRUE(itemEnabled(dialog.solverCombo, 0));
    // Removing the porous flag makes entry 0 available again but does not select it; the solver
    // stays where it was moved.
    EXPECT_EQ(dialog.solverCombo->currentIndex(), 1);
    // ID 0 is the pore space and does not count.
    dialog.slot_setIsPorous(0, true);
    EXPECT_EQ(dialog.flowPde->getCurrentKey(), "STOKES");

    // A porous material chosen in the panel for an ID of the structure.
    TS::instance().createEmptyStructure(3, 3, 3, 1e-6);
    // One voxel gets ID 2, so that the structure contains the material whose chooser is used
    // below. The statistics are gathered afterwards because the voxel was changed directly.
    TS::instance().getVG()->set(1, 1, 1, 2);
    TS::instance().getVG()->gatherStatistics();
    {
        BoxLog log;
        StratavoDialog onStructure(nullptr);
        // Shows that the new dialog starts without a porous material, so the change below is due
        // to the chooser.
        ASSERT_EQ(onStructure.flowPde->getCurrentKey(), "STOKES");
        ConstituentMaterial porousMaterial;
        porousMaterial.setManualPorous();
        onStructure.materials->materialChoosers[2]->setMaterial(porousMaterial);
        EXPECT_EQ(onStructure.flowPde->getCurrentKey(), "STOKES_BRINKMAN");
        EXPECT_TRUE(onStructure.porous[2]);
    }
    TS::instance().deleteVG();

    // The chosen solver's settings page alone is enabled and current.
    dialog.solverCombo->setCurrentIndex(2);
    EXPECT_FALSE(dialog.solverTabs->isTabEnabled(0));
    EXPECT_FALSE(dialog.solverTabs->isTabEnabled(1));
    // The third solver has its settings on page 3, not page 2, so a combo index cannot be used as
    // a page number.
    EXPECT_TRUE(dialog.solverTabs->isTabEnabled(3));
    EXPECT_EQ(dialog.solverTabs->currentIndex(), 3);
}

// Modes 0 to 2 dictate the output options, while mode 3 takes over the values of the mode before
// it and makes them editable. The second half covers the switch between a new run and an earlier
// result.
TEST_F(StratavoDialogTest, TrajectoryModesSetTheOutputOptions)
{
    StratavoDialog dialog(nullptr);
    dialog.trajectoryMode->setCurrentIndex(0);
    EXPECT_FALSE(dialog.travelDistance->isChecked());
    EXPECT_FALSE(dialog.collisionPoints->isChecked());
    // Mode 2 comes before mode 1 so that the precision really changes, from 1 to 10, instead of
    // matching a value that was already there.
    dialog.trajectoryMode->setCurrentIndex(2);
    EXPECT_DOUBLE_EQ(dialog.trajectoryPrecision->getValue(), 1.0);
    dialog.trajectoryMode->setCurrentIndex(1);
    EXPECT_DOUBLE_EQ(dialog.trajectoryPrecision->getValue(), 10.0);
    EXPECT_TRUE(dialog.travelDistance->isChecked());
    EXPECT_TRUE(dialog.collisionPoints->isChecked());
    EXPECT_TRUE(dialog.travelDistance->isHidden());  // shown read-only in its mirror
    dialog.trajectoryMode->setCurrentIndex(3);
    // The precision 10 and the checked box are left over from mode 1; entering mode 3 changes only
    // whether the inputs are shown.
    EXPECT_DOUBLE_EQ(dialog.trajectoryPrecision->getValue(), 10.0);
    EXPECT_TRUE(dialog.travelDistance->isChecked());
    EXPECT_FALSE(dialog.travelDistance->isHidden());
    EXPECT_FALSE(dialog.collisionPoints->isHidden());

    // Loading an earlier result greys the pages that only a run needs.
    dialog.trajectoryCombo->setCurrentIndex(1);
    // Pages 1 to 4 are Constituent Materials, Model, Particles and Solver.
    for (int tab = 1; tab <= 4; ++tab)
        EXPECT_FALSE(dialog.tabs->isTabEnabled(tab)) << tab;
    EXPECT_TRUE(dialog.fluidGroup->isHidden());
    // The tests ask isHidden instead of isVisible: the dialog is never shown, so isVisible would
    // be false even for a widget that is meant to appear.
    EXPECT_FALSE(dialog.tsrEdit->isHidden());
    dialog.trajectoryCombo->setCurrentIndex(0);
    EXPECT_TRUE(dialog.tabs->isTabEnabled(3));
    EXPECT_TRUE(dialog.tsrEdit->isHidden());
}

// Greyed text: the inactive look of an edit.
bool inactive(QWidget* w)
{
    return w->palette().color(QPalette::Text) == makeInactiveEditPalette(Inactive).color(QPalette::Text) &&
           w->palette().color(QPalette::Base) == makeInactiveEditPalette(Inactive).color(QPalette::Base);
}

// "Cunningham Lambda" is active only while "Cunningham Correction" is
// checked, "Trajectory Precision" (user defined) only while "At Travelled
// Distance" is.
TEST_F(StratavoDialogTest, CheckBoxesActivateTheValuesTheyEnable)
{
    // Stored before construction, so the inactive look must already result from reading the block,
    // without any click.
    current().put(kCommand + ":Solver:CunninghamCorrection", false);
    StratavoDialog dialog(nullptr);
    EXPECT_FALSE(dialog.cunningham->isChecked());
    EXPECT_TRUE(inactive(dialog.cunninghamLambda));
    dialog.cunningham->setChecked(true);
    EXPECT_FALSE(inactive(dialog.cunninghamLambda));
    dialog.cunningham->setChecked(false);
    EXPECT_TRUE(inactive(dialog.cunninghamLambda));

    // Mode 1 checks the travelled distance box, and mode 3 then leaves it checked and editable.
    // This gives the unchecking below a known start.
    dialog.trajectoryMode->setCurrentIndex(1);
    dialog.trajectoryMode->setCurrentIndex(3);
    ASSERT_TRUE(dialog.travelDistance->isChecked());
    EXPECT_FALSE(inactive(dialog.trajectoryPrecision));
    dialog.travelDistance->setChecked(false);
    EXPECT_TRUE(inactive(dialog.trajectoryPrecision));
    dialog.travelDistance->setChecked(true);
    EXPECT_FALSE(inactive(dialog.trajectoryPrecision));
}

// Diffusion only forces Brownian motion on and makes the flow irrelevant, so the flow group and
// the solver pages are locked. Switching it off must restore the page of the solver chosen by
// then, not the one chosen before.
TEST_F(StratavoDialogTest, DiffusionOnlyLocksBrownianAndFlow)
{
    StratavoDialog dialog(nullptr);
    dialog.solverCombo->setCurrentIndex(1);
    // Unchecked first, so that the check after the switch proves that it was set by the dialog.
    dialog.brownian->setChecked(false);
    dialog.diffusionOnly->setChecked(true);
    EXPECT_TRUE(dialog.brownian->isChecked());
    EXPECT_FALSE(dialog.brownian->isEnabled());
    EXPECT_FALSE(dialog.flowGroup->isEnabled());
    for (int page : {0, 1, 3})
        EXPECT_FALSE(dialog.solverTabs->isTabEnabled(page)) << page;
    // A solver change while diffusing only leaves the pages alone.
    dialog.solverCombo->setCurrentIndex(0);
    // Disabling a widget stops the user but not a call from code, so the combo did change to entry
    // 0 while its page stayed locked.
    EXPECT_FALSE(dialog.solverTabs->isTabEnabled(0));
    dialog.diffusionOnly->setChecked(false);
    EXPECT_TRUE(dialog.brownian->isEnabled());
    EXPECT_TRUE(dialog.flowGroup->isEnabled());
    // Solver 0 was chosen during the lock, so its page is the one enabled now; page 1 of the
    // earlier solver stays off.
    EXPECT_TRUE(dialog.solverTabs->isTabEnabled(0));
    EXPECT_FALSE(dialog.solverTabs->isTabEnabled(1));
    EXPECT_EQ(dialog.solverTabs->currentIndex(), 0);
}

// Without a structure the estimate has no length to work from: it reports this and leaves the
// entered time alone.
TEST_F(StratavoDialogTest, ApproximateTimeFromTheStructureLength)
{
    StratavoDialog dialog(nullptr);
    {
        BoxLog log;
        dialog.timeEdit->setText("0.01");
        dialog.approxTime();
        EXPECT_TRUE(log.text().contains("Need a geometry in memory to approximate the simulation time."))
            << log.text().toStdString();
        EXPECT_EQ(dialog.timeEdit->text(), "0.01");
    }
    TS::instance().createEmptyStructure(2, 2, 200, 1e-6);
    // The structure is 200 voxels of 1e-6 m long in the third direction, that is 2e-4 m. At 0.02
    // m/s one crossing takes 0.01 s; the expected time is three crossings, 0.03 s, and the step is
    // a hundredth of it, 0.0003 s.
    dialog.velocityEdit->setText("0.02");
    dialog.approxTime();
    EXPECT_DOUBLE_EQ(dialog.timeEdit->text().toDouble(), 0.03);
    EXPECT_DOUBLE_EQ(dialog.timeStepEdit->text().toDouble(), 0.0003);
    TS::instance().deleteVG();
}

// Goes through three cases in turn: an unknown solver word, a flow field loaded from a file, and
// the file browser with its path handling.
TEST_F(StratavoDialogTest, FlowSettingsReadAndWritten)
{
    // A solver word outside the list leaves no solver chosen; the command
    // refuses the block then.
    BoxLog log;
    current().put(kCommand + ":Solver:FlowSolver:FlowSolver", QStringLiteral("LBM"));
    {
        StratavoDialog dialog(nullptr);
        EXPECT_EQ(dialog.solverCombo->currentIndex(), -1);
        addParticleType(dialog);
        dialog.clickedOk();
        StratavoCmd cmd;
        cmd.setRelease(PresentRelease);
        current().setPrefix(kCommand);
        // The result of reading is not asserted, since the refusal is expected from
        // checkParameters below.
        cmd.readParameters(current());
        current().resetPrefix();
        EXPECT_FALSE(cmd.checkParameters());
    }

    // Loading a flow file: the solver combo off, the file inputs on, the
    // velocity "from file".
    current() = SettingsStore::instance().builtinDefaults;
    current().put(kCommand + ":Solver:FlowSolver:FlowFromFile", 1);
    current().put(kCommand + ":Solver:FlowSolver:FlowFileName", QStringLiteral("flow.vap"));
    // A solver is stored along with the file to show that it is kept although the combo is
    // disabled.
    current().put(kCommand + ":Solver:FlowSolver:FlowSolver", QStringLiteral("SIMPLE_FFT"));
    StratavoDialog dialog(nullptr);
    EXPECT_TRUE(dialog.loadRadio->isChecked());
    EXPECT_FALSE(dialog.solverCombo->isEnabled());
    EXPECT_TRUE(dialog.flowFileEdit->isEnabled());
    EXPECT_TRUE(dialog.velocityEdit->isHidden());
    EXPECT_FALSE(dialog.fromFileLabel->isHidden());
    EXPECT_FALSE(dialog.approxButton->isEnabled());
    // SIMPLE_FFT is entry 1. The disabled combo still shows it, and OK writes it back unchanged
    // further down.
    EXPECT_EQ(dialog.solverCombo->currentIndex(), 1);
    EXPECT_EQ(dialog.solverTabs->currentIndex(), 1);

    // Browsing: a file in the project folder by name, another by full path.
    testing::ScriptedFileDialogs files;
    const QString inside = QDir(project).filePath("inside.vap");
    const QString outside = QDir(QDir::tempPath()).filePath("outside.vap");
    // The answers are used up in this order, one per browse call; the empty string stands for a
    // cancelled dialog.
    files.answers << inside << outside << QString();
    dialog.slot_browseForInitialFlowFieldFilename();
    EXPECT_EQ(dialog.flowFileEdit->text(), "inside.vap");
    dialog.slot_browseForInitialFlowFieldFilename();
    EXPECT_EQ(dialog.flowFileEdit->text(), outside);
    dialog.slot_browseForInitialFlowFieldFilename();  // cancelled
    EXPECT_EQ(dialog.flowFileEdit->text(), outside);
    EXPECT_EQ(files.asked().first(), "FlowSolverVAP|Moment Files (*.vap *.end)");

    addParticleType(dialog);
    dialog.clickedOk();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << log.text().toStdString();
    EXPECT_EQ(current().getString(kCommand + ":Solver:FlowSolver:FlowFromFile"), "1");
    // The file lies outside the project folder, so the block must hold its full path.
    EXPECT_EQ(current().getString(kCommand + ":Solver:FlowSolver:FlowFileName"), outside);
    EXPECT_EQ(current().getString(kCommand + ":Solver:FlowSolver:FlowSolver"), "SIMPLE_FFT");
    expectCommandAccepts();
}

// The particle inputs follow the start modes.
TEST_F(StratavoDialogTest, ParticleModesShowTheirInputs)
{
    StratavoDialog dialog(nullptr);
    // The position and velocity inputs apply only to this mode, so it is set before they are
    // checked.
    dialog.particleCombo->setCurrentIndex(0);
    // Mode 0 needs no geometry, mode 1 takes two points, and mode 2 takes one point and a radius.
    const struct
    {
        int mode;
        bool first;
        bool second;
        bool radius;
    } cases[] = {{0, false, false, false}, {1, true, true, false}, {2, true, false, true}};
    for (const auto& c : cases) {
        dialog.positionCombo->setCurrentIndex(c.mode);
        EXPECT_EQ(!dialog.point1->isHidden(), c.first) << c.mode;
        EXPECT_EQ(!dialog.point2->isHidden(), c.second) << c.mode;
        EXPECT_EQ(!dialog.radius->isHidden(), c.radius) << c.mode;
    }
    dialog.velocityCombo->setCurrentIndex(1);
    EXPECT_FALSE(dialog.particleVelocityEdits[2]->isHidden());
    dialog.velocityCombo->setCurrentIndex(0);
    EXPECT_TRUE(dialog.particleVelocityEdits[2]->isHidden());
    dialog.particleCombo->setCurrentIndex(1);
    EXPECT_FALSE(dialog.particleFileEdit->isHidden());
    EXPECT_TRUE(dialog.particlesBox->isHidden());
    // The position combo is still at mode 2, which showed this point a moment ago, so the file
    // mode must be what hides it.
    EXPECT_TRUE(dialog.point1->isHidden());
}

// The particle definitions make the block runnable: OK on the defaults with a
// structure in memory passes the command's preconditions, and a type entered
// on the Particles page reaches the command.
TEST_F(StratavoDialogTest, ParticlesPageWritesDefinitionsTheCommandRunsOn)
{
    // The structure is empty except for one voxel of ID 1, so it has pore space for the fluid and
    // a solid for particles to hit.
    TS::instance().createEmptyStructure(4, 4, 4, 1e-6);
    TS::instance().getVG()->set(1, 1, 1, 1);
    TS::instance().getVG()->gatherStatistics();
    BoxLog log;
    // Material 0 becomes the fluid of the run, material 1 a solid.
    const auto chooseFluid = [](StratavoDialog& dialog) {
        ConstituentMaterial fluid;
        fluid.setManualFluid();
        dialog.materials->materialChoosers[0]->setMaterial(fluid);
        ConstituentMaterial solid;
        solid.setManualSolid();
        dialog.materials->materialChoosers[1]->setMaterial(solid);
        dialog.materials->chosenFluid->setCurrentIndex(0);
    };
    // The fatal assertions need a function returning void and leave only this lambda, not the
    // test. The prefix is therefore reset before the first of them.
    const auto runChecks = [this](StratavoCmd& cmd) {
        cmd.setRelease(PresentRelease);
        current().setPrefix(kCommand);
        const bool read = cmd.readParameters(current());
        current().resetPrefix();
        ASSERT_TRUE(read);
        ASSERT_TRUE(cmd.checkParameters()) << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    };
    {
        StratavoDialog dialog(nullptr);
        // The Particles page is the ParticleTab itself, not a page wrapped around it.
        EXPECT_EQ(dialog.tabs->widget(3), dialog.particleTab);
        addParticleType(dialog);
        chooseFluid(dialog);
        dialog.clickedOk();
        ASSERT_EQ(dialog.result(), QDialog::Accepted) << log.text().toStdString();
        // Only the solid is listed: ID 0, the fluid, gets no entry in the particle definitions.
        EXPECT_EQ(current().getString(kCommand + ":ParticleDistribution:MaterialIDs"), "1");
        StratavoCmd cmd;
        runChecks(cmd);
    }

    // Drops what the first dialog wrote, so the second one has to supply the particle type and the
    // collision model itself.
    current() = SettingsStore::instance().builtinDefaults;
    StratavoDialog dialog(nullptr);
    ParticleTab* tab = dialog.particleTab;
    tab->distributionMode->setCurrentIndex(2);
    QMetaObject::invokeMethod(tab, "insertRow", Q_ARG(int, 0));
    tab->setCellText(0, ParticleTab::DiameterColumn, "2e-06");
    tab->setCellText(0, ParticleTab::CountColumn, "100");
    // Box 1 belongs to material ID 1, and entry 1 is the Hamaker model expected from the command
    // below.
    tab->collisionBoxes[1]->setCurrentIndex(1);
    chooseFluid(dialog);
    dialog.clickedOk();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << log.text().toStdString();
    StratavoCmd cmd;
    runChecks(cmd);
    ASSERT_EQ(cmd.particleDistribution.types.size(), 1u);
    // Half of the diameter 2e-06 typed into the table.
    EXPECT_DOUBLE_EQ(cmd.particleDistribution.types[0].radius, 1e-6);
    EXPECT_EQ(cmd.particleDistribution.collisionModel[1], CollisionModel::Hamaker);
    // The test never enters these two parameters, so they are the ones supplied along with the
    // chosen model.
    EXPECT_EQ(cmd.particleDistribution.types[0].collisionParameters[1], (std::vector<double>{0.5, 1e-20}));

    // A second dialog shows what the first wrote.
    StratavoDialog again(nullptr);
    // No row was added to this dialog, so the one found here must come from the stored block.
    EXPECT_EQ(again.particleTab->table->rowCount(), 1);
    EXPECT_EQ(again.particleTab->cellText(0, ParticleTab::DiameterColumn), "2e-06");
    EXPECT_EQ(again.particleTab->collisionModel(1), 1);
    TS::instance().deleteVG();
}

// Material 14 is the deposited particles' material (ParticleMaterialID of
// every type): as a solid it can only be impassable, which the particle
// definitions refuse; as a porous material that lets particles pass it runs.
TEST_F(StratavoDialogTest, TheDepositMaterialMustLetParticlesPass)
{
    TS::instance().createEmptyStructure(4, 4, 4, 1e-6);
    TS::instance().getVG()->set(1, 1, 1, 1);
    // ID 14 must occur in the structure along with the ordinary solid of ID 1.
    TS::instance().getVG()->set(2, 2, 2, 14);
    TS::instance().getVG()->gatherStatistics();
    BoxLog log;
    StratavoDialog dialog(nullptr);
    addParticleType(dialog);
    ConstituentMaterial fluid;
    fluid.setManualFluid();
    dialog.materials->materialChoosers[0]->setMaterial(fluid);
    dialog.materials->chosenFluid->setCurrentIndex(0);
    ConstituentMaterial solid;
    solid.setManualSolid();
    dialog.materials->materialChoosers[1]->setMaterial(solid);
    dialog.materials->materialChoosers[14]->setMaterial(solid);
    ParticleTab* tab = dialog.particleTab;
    QStringList offered;
    for (int i = 0; i < tab->passThroughBoxes[14]->count(); ++i)
        offered << tab->passThroughBoxes[14]->itemText(i);
    // With a single entry on offer the user has no way to satisfy the rule while the material is a
    // solid, and OK must refuse.
    EXPECT_EQ(offered, QStringList{"Impassable"});
    dialog.clickedOk();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.message, "Particle material ID 14 cannot be set as impassable!");

    ConstituentMaterial porous;
    porous.setManualPorous();
    // The refused dialog stays usable, so the material is changed in place and the list of choices
    // must follow it.
    dialog.materials->materialChoosers[14]->setMaterial(porous);
    // The loop below appends, so the entry collected for the solid has to go first.
    offered.clear();
    for (int i = 0; i < tab->passThroughBoxes[14]->count(); ++i)
        offered << tab->passThroughBoxes[14]->itemText(i);
    EXPECT_EQ(offered, (QStringList{"All particles pass", "Impassable"}));
    // Entry 0 is "All particles pass", the choice that removes the reason for the refusal.
    tab->passThroughBoxes[14]->setCurrentIndex(0);
    dialog.clickedOk();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << dialog.message.toStdString() << log.text().toStdString();
    StratavoCmd cmd;
    cmd.setRelease(PresentRelease);
    current().setPrefix(kCommand);
    ASSERT_TRUE(cmd.readParameters(current()));
    current().resetPrefix();
    EXPECT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    TS::instance().deleteVG();
}

// The charge warnings inform only; a failing panel check keeps the dialog open.
TEST_F(StratavoDialogTest, ChargeWarningsAndTheParticleCheck)
{
    // BoxLog::box builds the expected log text of a message box, so the comparison covers its kind
    // and title as well as its words.
    const QString uncharged = BoxLog::box("Warning", "Stratavo",
        "You have chosen a charged filter surface and uncharged particles.\nThus, there is no electrostatic "
        "attraction or repulsion.");
    const QString charged = BoxLog::box("Warning", "Stratavo",
        "You have chosen charged particles and an uncharged filter surface.\nThus, there is no electrostatic "
        "attraction or repulsion.");
    // A warning needs a mismatch. Option 0 with the field on gives the first warning, option 2
    // with it off gives the second. Option 0 with the field off and option 1 with it on give
    // neither.
    const struct
    {
        int chargeOption;
        bool derozuv;
        bool warnsUncharged;
        bool warnsCharged;
    } cases[] = {{0, true, true, false}, {2, false, false, true}, {0, false, false, false}, {1, true, false, false}};
    // One console log for all: a box shown for real waits for its timeout.
    BoxLog log;
    for (const auto& c : cases) {
        current() = SettingsStore::instance().builtinDefaults;
        StratavoDialog dialog(nullptr);
        addParticleType(dialog);
        dialog.particleTab->chargeOption->setCurrentIndex(c.chargeOption);
        dialog.derozuv->switchInput()->setChecked(c.derozuv);
        // The log is shared by all rows, so the boxes of the previous row are removed before this
        // OK is judged.
        log.clear();
        dialog.clickedOk();
        // The dialog is accepted in every row, including the two that warn.
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.chargeOption << log.text().toStdString();
        EXPECT_EQ(log.text().contains(uncharged), c.warnsUncharged) << c.chargeOption << log.text().toStdString();
        EXPECT_EQ(log.text().contains(charged), c.warnsCharged) << c.chargeOption << log.text().toStdString();
    }

    StratavoDialog dialog(nullptr);
    // The row is inserted but its cells are not filled, so no positive radius can be read from it.
    // Row 0 is reported as type 1, because the message counts from one.
    QMetaObject::invokeMethod(dialog.particleTab, "insertRow", Q_ARG(int, 0));
    dialog.clickedOk();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.message, "Error in particle type 1: Radius must be greater than zero.");
}

}  // namespace
}  // namespace tessaro
