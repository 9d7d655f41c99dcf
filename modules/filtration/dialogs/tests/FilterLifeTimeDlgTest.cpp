/*
 * Drives the filter life-time dialog in its single-pass and multi-pass forms without a user and
 * checks what it shows, writes and refuses. A test fills the shared current settings, builds a
 * dialog that reads them, changes inputs directly, and then calls clickedOk, checkInputs or
 * writeToMap. Results are read back from that settings map, the voxel structure held by TS, the
 * dialog's message and the logged boxes. Settings and structure are process-wide, so they must be
 * prepared before the dialog is built, and the fixture removes the structure around each test.
 */
#include "modules/filtration/dialogs/FilterLifeTimeDlg.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/startup/MessageBox.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/LongUintInput.h"
#include "gui/inputs/Palettes.h"
#include "modules/filtration/commands/FilterLifeTimeCmd.h"
#include "modules/filtration/widgets/FilterExperimentInput.h"
#include "modules/materialdb/panels/PhysicsInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::BoxLog;

// The combo's model must be a QStandardItemModel holding a row at index, because the cast result
// and the item are used unchecked. An item counts as disabled when it has no flags at all.
bool itemEnabled(QComboBox* combo, int index)
{
    return qobject_cast<QStandardItemModel*>(combo->model())->item(index)->flags() != Qt::NoItemFlags;
}

// The read-only mirror of a fixed combo input replaces the combo itself.
bool fixedCombo(ComboInput* input)
{
    // isHidden reports a widget hidden in its own right, whatever the state of its parents. The
    // tests never call show on a dialog, so isVisible could not tell the two states apart.
    return input->isHidden();
}

// Gives each test a session with no structure loaded and TS installed as the receiver of the
// dialog's materials. Tests needing a grid call setStructure themselves.
class FilterLifeTimeDlgTest : public testing::DefaultsProjectTest
{
protected:
    // The base set-up runs first, so that deleting the structure also covers one it may have left,
    // and the test starts without a grid.
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        TS::instance().deleteVG();
        // As at start-up: the materials panel hands its materials to the core.
        ConstituentMaterialsHost::install(&TS::instance());
    }
    // Undoes SetUp in reverse: the materials host is uninstalled and the structure deleted before
    // the base class tears down.
    void TearDown() override
    {
        ConstituentMaterialsHost::install(nullptr);
        TS::instance().deleteVG();
        DefaultsProjectTest::TearDown();
    }
    // Returns the shared map by reference, so assignments, removals and a prefix set through it
    // stay in force for later code, including the dialogs.
    SettingsMap& current() { return SettingsStore::instance().current; }

    // Pore below solidFrom, material 1 from there on.
    static void setStructure(int n, int nz, double h, int solidFrom)
    {
        // The side n is used for both X and Y, and h is the voxel length in metres.
        TS::instance().createEmptyStructure(n, n, nz, h);
        VG* grid = TS::instance().getVG();
        // With nz 16 and solidFrom 12, slices 0 to 11 stay empty and 12 to 15 are filled. The
        // number of empty inflow slices is therefore solidFrom itself.
        for (int z = solidFrom; z < nz; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    grid->set(x, y, z, 1);
        // Must follow the loops so that the statistics cover the voxels just written through set.
        grid->gatherStatistics();
    }
};

// OK on the built-in defaults writes a block that the life-time command of
// the same test reads and accepts.
TEST_F(FilterLifeTimeDlgTest, DefaultsOkWriteABlockTheCommandAccepts)
{
    // The largest default particle (16.84 um) at 2 um needs 11 empty slices
    // and a domain side of 9 voxels.
    for (const bool multi : {false, true}) {
        // Twelve empty slices and a side of 10 voxels are one more than needed in each direction,
        // so neither limit is met exactly here.
        setStructure(10, 16, 2e-6, 12);
        // Restored on each pass, so that the multi-pass run does not start from what the
        // single-pass dialog wrote.
        current() = SettingsStore::instance().builtinDefaults;
        BoxLog log;
        FilterLifeTimeDlg dialog(multi);
        const QString command = dialog.commandName();
        EXPECT_EQ(command, multi ? "Colamer:LifeTimeMultiPass" : "Colamer:LifeTimeSinglePass");
        EXPECT_EQ(dialog.windowTitle(), "Colamer Life Time");
        EXPECT_EQ(dialog.tabs->tabText(0), multi ? "Multi Pass" : "Filter Experiment");
        // The test data base has no "Glass": a manual solid stands in.
        ConstituentMaterial solid;
        solid.setManualSolid();
        dialog.materials->materialChoosers[1]->setMaterial(solid);
        // The dialog has already read its block by now. Removing it means that the values found
        // below were written by clickedOk and are not leftovers of the defaults.
        current().remove(command);
        dialog.clickedOk();
        // Acceptance is asserted rather than expected, because the checks that follow read the
        // block that an accepted dialog writes.
        ASSERT_EQ(dialog.result(), QDialog::Accepted) << dialog.message.toStdString() << log.text().toStdString();
        // Makes the following lookups relative to the command's block. The prefix belongs to the
        // shared map and has to be reset before other code uses full paths.
        current().setPrefix(command);
        EXPECT_EQ(current().getString("ResultFileName"),
                  multi ? "FilterLifeTime-MultiPass.tsr" : "FilterLifeTime-SinglePass.tsr");
        EXPECT_EQ(current().getString("FlowSolver:InitialFlowSolver"), "EJ");
        EXPECT_EQ(current().getString("FlowSolver:IterativeFlowSolver"), "SIMPLE_FFT");
        EXPECT_EQ(current().getString("FlowSolver:InitialFlowPDE"), "STOKES");
        EXPECT_EQ(current().getString("ResistivityModel:Type"), "EmptySolid");
        EXPECT_EQ(current().getInt("ProcessData:BoundaryConditionType"), 0);
        EXPECT_TRUE(current().contains("ProcessData:UseDErozuv"));
        current().resetPrefix();

        FilterLifeTimeCmd cmd(multi);
        cmd.setRelease(PresentRelease);
        current().setPrefix(command);
        // The outcome is kept in a variable so that the prefix is reset before the assertion,
        // which leaves the test at once when it fails.
        const bool read = cmd.readParameters(current());
        current().resetPrefix();
        ASSERT_TRUE(read) << multi;
        EXPECT_TRUE(cmd.checkParameters()) << multi << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(cmd.checkPreconditions()) << multi << cmd.getErrorMessage().toStdString();
    }
}

// Every unit index the experiment and stop inputs write is a stored key of the
// built-in block, at the base unit 0, wherever the inputs put it.
TEST_F(FilterLifeTimeDlgTest, BuiltinProcessDataHoldsEveryUnitIndexTheDialogWrites)
{
    // The same unit can be written at two depths, under GUI and under GUI:GUI, and both spellings
    // count. The lists are compared with their order, not as sets.
    const QStringList stopUnits = {"GUI:GUI:MaxPressureDropIncreaseUnit", "GUI:GUI:MaxTimeUnit",
                                   "GUI:MaxPressureDropIncreaseUnit", "GUI:MaxTimeUnit"};
    // Expected in addition to the stop units for the single-pass dialog, and appended after them.
    const QStringList singlePassUnits = {"GUI:SinglePassConstFlow:GUI:TestDustConcentrationUnit",
                                         "GUI:SinglePassConstPressure:GUI:FluidPressureUnit",
                                         "GUI:SinglePassConstPressure:GUI:OutletPressureUnit",
                                         "GUI:SinglePassConstPressure:GUI:TestDustConcentrationUnit",
                                         "GUI:TestDustConcentrationUnit"};
    SettingsMap& builtin = SettingsStore::instance().builtinDefaults;
    for (const bool multi : {false, true}) {
        current() = builtin;
        FilterLifeTimeDlg dialog(multi);
        // Starting from an empty map leaves in it just the keys that writeToMap produces.
        SettingsMap written;
        written.setPrefix(dialog.commandName());
        dialog.writeToMap(written);
        // The full path is given because this prefix takes the place of the one before. The keys
        // listed next are relative to ProcessData.
        written.setPrefix(dialog.commandName() + ":ProcessData");
        QStringList unitKeys;
        // With true the listing descends into nested groups and returns colon-separated paths,
        // which the expected lists above rely on.
        for (const QString& key : written.keys(true))
            if (key.endsWith("Unit"))
                unitKeys << key;
        written.resetPrefix();
        EXPECT_EQ(unitKeys, multi ? stopUnits : stopUnits + singlePassUnits) << unitKeys.join(' ').toStdString();
        for (const QString& key : unitKeys) {
            // Rebuilds the full path from the relative key, since the built-in map is searched
            // from its root.
            const QString path = dialog.commandName() + ":ProcessData:" + key;
            EXPECT_TRUE(builtin.contains(path)) << path.toStdString();
            EXPECT_EQ(builtin.getString(path), "0") << path.toStdString();
        }
    }
}

// Too short an empty inflow region is offered to be extended; the answer
// of a window-less run is the proposed count, added below the structure.
TEST_F(FilterLifeTimeDlgTest, OkAddsTheMissingInflowLayers)
{
    // The largest default particle (16.84 um) and an offset of about 1 um at
    // 2 um need 11 empty slices; 3 are there.
    setStructure(10, 16, 2e-6, 3);
    current() = SettingsStore::instance().builtinDefaults;
    // Without an earlier embedding block the keys come new, in their order.
    current().remove(QStringLiteral("Morvane:Embed"));
    BoxLog log;
    FilterLifeTimeDlg dialog(false);
    ConstituentMaterial solid;
    solid.setManualSolid();
    dialog.materials->materialChoosers[1]->setMaterial(solid);
    // An offset of eight significant digits is shown in full.
    static_cast<QLineEdit*>(dialog.offset)->setText(QStringLiteral("1.0000001e-06"));
    // The offset above was entered as text, so the digits in the message can be compared with what
    // was typed.
    dialog.clickedOk();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << dialog.message.toStdString() << log.text().toStdString();
    EXPECT_TRUE(log.text().contains("Inflow region not large enough!")) << log.text().toStdString();
    EXPECT_TRUE(log.text().contains("and a particle offset of 1.0000001e-06 m at least 11 Voxels"))
        << log.text().toStdString();
    EXPECT_TRUE(log.text().contains("Only 3 voxels are currently avalaible")) << log.text().toStdString();
    // 11 slices are needed and 3 are there, so 11 - 3 = 8 are added at the low Z side.
    EXPECT_EQ(current().getInt("Morvane:Embed:ZMinus"), 8);
    // Enters the embedding group so that its keys are listed by their bare names; pop(1) leaves it
    // again.
    current().push(QStringLiteral("Morvane:Embed"));
    // Compares the first six keys in order. Further keys in the block would not fail the test.
    EXPECT_EQ(current().keys(false).mid(0, 6),
              QStringList({"XMinus", "XPlus", "YMinus", "YPlus", "ZMinus", "ZPlus"}));
    current().pop(1);
    // Fetched after OK, so that the checks look at the structure TS holds once the layers have
    // been added.
    const VG* grid = TS::instance().getVG();
    ASSERT_NE(grid, nullptr);
    // 16 slices plus the 8 added ones. Asserted because the slice numbers used below depend on it.
    ASSERT_EQ(grid->nz(), 24);
    EXPECT_EQ(grid->nx(), 10);
    // The first solid slice moves from 3 to 3 + 8 = 11. Slices 0 to 10 are then the 11 empty ones
    // that were asked for.
    EXPECT_EQ(grid->sliceCount('Z', 10, -1), 0);
    EXPECT_GT(grid->sliceCount('Z', 11, -1), 0);
}

// Answers the question boxes in turn and logs nothing else.
class CancelBoxes : public MessageBoxHost
{
public:
    // Remembers the previous host before installing this one; the initialiser runs ahead of the
    // body, so m_saved cannot end up pointing at this object.
    CancelBoxes()
        : m_saved(MessageBoxHost::instance())
    {
        MessageBoxHost::install(this);
        Config::instance().setMode(true, true);
    }
    // Switches the mode back to false, false and reinstalls the earlier host. Both are global, so
    // an instance should live no longer than the test that needs it.
    ~CancelBoxes() override
    {
        Config::instance().setMode(false, false);
        MessageBoxHost::install(m_saved);
    }
    // A copy would run the destructor a second time and restore the global host and mode while the
    // other instance is still in use.
    CancelBoxes(const CancelBoxes&) = delete;
    CancelBoxes& operator=(const CancelBoxes&) = delete;

    bool canShowBox() const override { return true; }
    // The buttons argument is a bit mask. Cancel is answered wherever it is offered, otherwise the
    // box's default button; the title is recorded and the text ignored.
    unsigned int showBox(int, QWidget*, const QString& title, const QString&, unsigned int buttons,
                         unsigned int defaultButton, bool) override
    {
        titles << title;
        return (buttons & MsgCancel) ? MsgCancel : defaultButton;
    }
    QWidget* mainWindow() const override { return nullptr; }
    void setMainWindow(QWidget*) override {}

    QStringList titles;

private:
    // Not owned: it is kept just to be put back by the destructor.
    MessageBoxHost* m_saved;
};

// Cancel at the inflow question keeps the dialog open and leaves the core
// with the materials it held, not the ones chosen in the dialog.
TEST_F(FilterLifeTimeDlgTest, CancelAtTheInflowQuestionLeavesTheCoresMaterials)
{
    // Three empty slices are too few for the default particles, which is what raises the inflow
    // question.
    setStructure(10, 16, 2e-6, 3);
    current() = SettingsStore::instance().builtinDefaults;
    // Taken by value, so it keeps the state before the dialog even if the core's own list changes.
    const std::vector<ConstituentMaterial> held = TS::instance().getConstituentMaterials();
    // Declared before the dialog, so the dialog is destroyed first, while this host is still
    // installed.
    CancelBoxes boxes;
    FilterLifeTimeDlg dialog(false);
    ConstituentMaterial solid;
    solid.setManualSolid();
    // Without a real difference between the two materials, the final comparison could pass even if
    // the dialog had handed its choice to the core.
    ASSERT_FALSE(solid == held[1]);
    dialog.materials->materialChoosers[1]->setMaterial(solid);
    dialog.clickedOk();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.titles.contains("Inflow region not large enough!")) << boxes.titles.join("|").toStdString();
    EXPECT_EQ(dialog.message, "Please adjust particle size or particle offset.");
    EXPECT_TRUE(TS::instance().getConstituentMaterials() == held);
    // The height is still 16, so no inflow layers were added.
    EXPECT_EQ(TS::instance().getVG()->nz(), 16);
}

// One particle type at 1 um voxels: the resolution warnings need the
// diameter strictly beyond 3 voxels (unresolved model) or strictly below 2
// voxels (resolved model).
TEST_F(FilterLifeTimeDlgTest, ResolutionWarningsNeedDiametersStrictlyBeyondTheirLimits)
{
    const QString unresolvedWarning = QStringLiteral("but all particle sizes are resolved by the computational grid.");
    const QString resolvedWarning = QStringLiteral("but all particle sizes are unresolved by the computational grid.");
    // At 1 um per voxel the diameter in voxels is twice the radius in um. For Linear, 1.5 gives
    // exactly 3 and stays silent, while 1.6 gives 3.2 and warns. For EmptySolid, 1.0 gives exactly
    // 2 and stays silent, 0.9 gives 1.8 and warns, and 3.2 is fine.
    const struct
    {
        const char* model;
        double radius;
        // True when the warning of the unresolved model is expected, whose text says that the
        // particles are resolved. The next flag is the reverse case.
        bool unresolved;
        bool resolved;
    } cases[] = {
        {"Linear", 1.5e-6, false, false},    {"Linear", 1.6e-6, true, false}, {"EmptySolid", 1e-6, false, false},
        {"EmptySolid", 0.9e-6, false, true}, {"EmptySolid", 1.6e-6, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.radius));
        setStructure(10, 30, 1e-6, 20);
        current() = SettingsStore::instance().builtinDefaults;
        const QString prefix = QStringLiteral("Colamer:LifeTimeSinglePass:");
        current().put(prefix + "ResistivityModel:Type", QString::fromLatin1(c.model));
        current().put(prefix + "ResistivityModel:RhoMin", 0.05);
        current().put(prefix + "ResistivityModel:RhoMax", 0.45);
        current().put(prefix + "ResistivityModel:SigmaMax", 5e7);
        // With a single type, its diameter alone decides whether all particle sizes lie beyond a
        // limit.
        current().put(prefix + "ParticleDistribution:NumberOfParticleTypes", 1);
        current().put(prefix + "ParticleDistribution:ParticleType1:Probability", 1.0, QStringLiteral("1"));
        current().put(prefix + "ParticleDistribution:ParticleType1:Radius", c.radius, QStringLiteral("m"));
        BoxLog log;
        FilterLifeTimeDlg dialog(false);
        dialog.clickedOk();
        ASSERT_EQ(dialog.result(), QDialog::Accepted) << dialog.message.toStdString() << log.text().toStdString();
        // Comparing with the flag also proves the absence of a warning, so each case checks both
        // texts.
        EXPECT_EQ(log.text().contains(unresolvedWarning), c.unresolved) << log.text().toStdString();
        EXPECT_EQ(log.text().contains(resolvedWarning), c.resolved) << log.text().toStdString();
    }
}

// Navier-Stokes fixes the boundary condition the test type needs; VinPout
// takes EJ out of both solver choices.
TEST_F(FilterLifeTimeDlgTest, FlowMotionFixesTheBoundaryCondition)
{
    // No structure is created in this test, so the dialogs have to build and switch their inputs
    // without a grid.
    BoxLog log;
    {
        FilterLifeTimeDlg dialog(true);
        ASSERT_FALSE(fixedCombo(dialog.boundaryCondition));
        // Index 1 is Navier-Stokes and index 0 is Stokes.
        dialog.flowMotion->setCurrentIndex(1);
        EXPECT_EQ(dialog.boundaryCondition->currentIndex(), 1);
        EXPECT_TRUE(fixedCombo(dialog.boundaryCondition));
        EXPECT_EQ(dialog.initialEquation->getCurrentKey(), "NAVIER_STOKES");
        dialog.flowMotion->setCurrentIndex(0);
        EXPECT_FALSE(fixedCombo(dialog.boundaryCondition));
        // Going back to Stokes frees the choice but does not restore the earlier one: the index
        // set by Navier-Stokes stays.
        EXPECT_EQ(dialog.boundaryCondition->currentIndex(), 1);
    }
    const struct
    {
        const char* type;
        int boundary;
    } cases[] = {{"SinglePassConstPressure", 0}, {"SinglePassConstFlow", 1}};
    for (const auto& c : cases) {
        FilterLifeTimeDlg dialog(false);
        // The selection must start on EJ at index 0, or the later move to index 1 would show
        // nothing.
        ASSERT_EQ(dialog.initialSolver->currentIndex(), 0);
        const int index = dialog.experiment->typeInput()->findData(QString::fromLatin1(c.type));
        // findData returns -1 when the type key is not stored as item data. The index is then
        // chosen by position, 0 for constant flow and 1 for constant pressure, and the next
        // assertion confirms the result.
        dialog.experiment->typeInput()->setCurrentIndex(
            index >= 0 ? index : (QString::fromLatin1(c.type) == "SinglePassConstFlow" ? 0 : 1));
        ASSERT_EQ(dialog.experiment->currentType(), c.type);
        dialog.flowMotion->setCurrentIndex(1);
        EXPECT_EQ(dialog.boundaryCondition->currentIndex(), c.boundary) << c.type;
        EXPECT_TRUE(fixedCombo(dialog.boundaryCondition)) << c.type;
        // Navier-Stokes alone already rules EJ out.
        EXPECT_FALSE(itemEnabled(dialog.initialSolver, 0)) << c.type;
        // EJ was selected and is now disabled, so the selection has moved on to index 1.
        EXPECT_EQ(dialog.initialSolver->currentIndex(), 1) << c.type;
        EXPECT_TRUE(itemEnabled(dialog.initialSolver, 2)) << c.type;
    }
}

// The equations follow the porous materials and the deposit model; the
// multiplicity needs either.
TEST_F(FilterLifeTimeDlgTest, PorousMaterialsAndDepositModelChooseTheEquations)
{
    BoxLog log;
    {
        FilterLifeTimeDlg dialog(false);
        EXPECT_EQ(dialog.initialEquation->getCurrentKey(), "STOKES");
        EXPECT_EQ(dialog.iterativeEquation->getCurrentKey(), "STOKES");
        EXPECT_FALSE(dialog.multiplicity->isChecked());
        // One porous material is enough to switch both equations to their Brinkman form.
        dialog.slot_setIsPorous(3, true);
        EXPECT_EQ(dialog.initialEquation->getCurrentKey(), "STOKES_BRINKMAN");
        EXPECT_EQ(dialog.iterativeEquation->getCurrentKey(), "STOKES_BRINKMAN");
        // The deposit material never counts.
        dialog.slot_setIsPorous(3, false);
        // Material 3 was cleared first, so 14 is the sole candidate and the equations must stay at
        // Stokes.
        dialog.slot_setIsPorous(14, true);
        EXPECT_FALSE(dialog.isPorous(14));
        EXPECT_EQ(dialog.initialEquation->getCurrentKey(), "STOKES");
    }
    current().put("Colamer:LifeTimeSinglePass:ResistivityModel:Type", "Linear");
    current().put("Colamer:LifeTimeSinglePass:ParticleMultiplicity", true);
    FilterLifeTimeDlg brinkman(false);
    // The Linear deposit model changes just the iterative equation, unlike a porous material,
    // which changes both.
    EXPECT_EQ(brinkman.initialEquation->getCurrentKey(), "STOKES");
    EXPECT_EQ(brinkman.iterativeEquation->getCurrentKey(), "STOKES_BRINKMAN");
    // The stored true is kept here because the deposit model allows multiplicity, with no porous
    // material set.
    EXPECT_TRUE(brinkman.multiplicity->isChecked());
}

// The choices are put into the settings before the dialog is built, since it picks them up on
// construction. The Brinkman part of the equation name does not matter for the flow motion, and an
// unknown solver name leaves the combo without a selection.
TEST_F(FilterLifeTimeDlgTest, ReadsFlowMotionAndSolverChoices)
{
    current().put("Colamer:LifeTimeMultiPass:FlowSolver:InitialFlowPDE", "NAVIER_STOKES_BRINKMAN");
    current().put("Colamer:LifeTimeMultiPass:FlowSolver:InitialFlowSolver", "Unknown");
    BoxLog log;
    FilterLifeTimeDlg dialog(true);
    EXPECT_EQ(dialog.flowMotion->currentIndex(), 1);
    EXPECT_EQ(dialog.initialSolver->currentIndex(), -1);
    // Only the iterative solver's tab is in use.
    EXPECT_FALSE(dialog.solverTabs->isTabEnabled(0));
    EXPECT_TRUE(dialog.solverTabs->isTabEnabled(1));
    EXPECT_EQ(dialog.solverTabs->currentIndex(), 1);
}

// Ticking the box forces mode 0 on the keep choices and fixes them; unticking makes them editable
// again.
TEST_F(FilterLifeTimeDlgTest, KeepAllFixesEveryKeepChoice)
{
    BoxLog log;
    FilterLifeTimeDlg dialog(false);
    // A non-zero choice is set first, so that the 0 written below must come from the box
    // overriding it.
    dialog.keepChoices[2]->setCurrentIndex(3);
    dialog.keepAll->setChecked(true);
    SettingsMap map;
    dialog.writeToMap(map);
    for (const char* key :
         {"KeepVAPMode", "KeepESTMode", "KeepTVFMode", "KeepInitTPPMode", "KeepTPPMode", "KeepTSTMode"})
        EXPECT_EQ(map.getInt(key), 0) << key;
    for (ComboInput* choice : dialog.keepChoices)
        EXPECT_TRUE(fixedCombo(choice));
    dialog.keepAll->setChecked(false);
    for (ComboInput* choice : dialog.keepChoices)
        EXPECT_FALSE(fixedCombo(choice));
}

// Walks one dialog through several rules in turn. Changes carry over from step to step, so a value
// that broke one rule is put right where it would hide the next.
TEST_F(FilterLifeTimeDlgTest, InputChecksReportTheirOwnRule)
{
    setStructure(10, 16, 2e-6, 12);
    current() = SettingsStore::instance().builtinDefaults;
    // Porous materials need the pass-through model and an element deposit model.
    current().put("Colamer:LifeTimeSinglePass:UsePassThroughModel", true);
    current().put("Colamer:LifeTimeSinglePass:ResistivityModel:Type", "CakeAndDepthEmptySolidFS");
    current().put("Colamer:LifeTimeSinglePass:ResistivityModel:RhoMaxCake", 0.5);
    BoxLog log;
    FilterLifeTimeDlg dialog(false);
    // Shows that the starting state passes, so that each refusal below comes from the change just
    // before it.
    ASSERT_TRUE(dialog.checkInputs()) << dialog.message.toStdString();
    // Exactly nz x h passes.
    dialog.offset->setValue(32e-6);
    // The limit is 16 slices x 2 um = 32 um. An offset of 33 um is beyond it and is refused.
    EXPECT_TRUE(dialog.checkInputs()) << dialog.message.toStdString();
    dialog.offset->setValue(33e-6);
    EXPECT_FALSE(dialog.checkInputs());
    EXPECT_EQ(dialog.message, "Particle offset is too large.");
    // Back to a valid offset, or its message could take the place of the ones expected next.
    dialog.offset->setValue(1e-6);

    ASSERT_TRUE(dialog.passThrough->isChecked());
    dialog.slot_setIsPorous(1, true);
    EXPECT_TRUE(dialog.checkInputs()) << dialog.message.toStdString();
    // Material 1 remains porous, so taking the pass-through model away is what turns the accepted
    // input into a refused one.
    dialog.passThrough->setChecked(false);
    EXPECT_FALSE(dialog.checkInputs());
    EXPECT_EQ(dialog.message, "Porous materials cannot be used in Colamer-Media. Please modify the material type!");

    ConstituentMaterial pore;
    pore.setPore();
    dialog.materials->materialChoosers[4]->setMaterial(pore);
    // Material 1 is still porous and pass-through still off, yet the pore rule is the one
    // reported: it takes precedence over the porous rule.
    EXPECT_FALSE(dialog.checkInputs());
    EXPECT_EQ(dialog.message, "Material other than ID 00 can not be 'Pore' in Colamer.");

    // An empty particle table would start a run the tracker refuses.
    current().put("Colamer:LifeTimeSinglePass:ParticleDistribution:NumberOfParticleTypes", 0);
    // A new dialog is needed, because the first one read its particle table before the count was
    // set to 0.
    FilterLifeTimeDlg empty(false);
    EXPECT_FALSE(empty.checkInputs());
    EXPECT_EQ(empty.message, "No particle types defined: add at least one particle type to the particle definitions.\n");
}

// The smallest side of an 8 x 8 x 16 structure of 2 um voxels is 16 um: a
// particle of that (collision) diameter passes, a larger one is refused.
TEST_F(FilterLifeTimeDlgTest, ParticleDiameterMayReachTheSmallestSideOfTheDomain)
{
    setStructure(8, 16, 2e-6, 12);
    BoxLog log;
    // The diameters are 16 um, equal to the side of 8 x 2 um, and 16.2 um, just above it.
    for (const double radius : {8e-6, 8.1e-6}) {
        SCOPED_TRACE(radius);
        current() = SettingsStore::instance().builtinDefaults;
        const QString prefix = QStringLiteral("Colamer:LifeTimeSinglePass:ParticleDistribution:");
        current().put(prefix + "NumberOfParticleTypes", 1);
        current().put(prefix + "ParticleType1:Probability", 1.0, QStringLiteral("1"));
        current().put(prefix + "ParticleType1:Radius", radius, QStringLiteral("m"));
        FilterLifeTimeDlg dialog(false);
        // An exact comparison works here because radius is copied from the same literal.
        const bool passes = radius == 8e-6;
        EXPECT_EQ(dialog.checkInputs(), passes) << dialog.message.toStdString();
        if (!passes) {
            EXPECT_EQ(dialog.message, "Maximum particle (collision) diameter is too large:\nParticle diameters must be "
                                      "smaller than the smallest side of the domain.");
        }
    }
}

// Constant-flow tests derive the two other batch quantities (fixed); other
// tests only grey them and keep their values.
TEST_F(FilterLifeTimeDlgTest, AdaptiveBatchesDeriveTheirSizeForConstantFlowOnly)
{
    setStructure(10, 16, 2e-6, 12);
    BoxLog log;
    {
        current() = SettingsStore::instance().builtinDefaults;
        current().put("Colamer:LifeTimeSinglePass:ProcessData:TimeStepMode", 2);
        // Far below one particle: the batch keeps its minimum of 10.
        current().put("Colamer:LifeTimeSinglePass:ProcessData:DesiredVFPerBatch", 1e-12);
        FilterLifeTimeDlg dialog(false);
        // Constant flow has to be the default type, since the derivation under test applies to it.
        ASSERT_EQ(dialog.experiment->currentType(), "SinglePassConstFlow");
        EXPECT_EQ(dialog.particlesPerBatch->getValue(), 10u);
        // The time follows from the batch size, so it must be positive even though the requested
        // volume fraction is tiny.
        EXPECT_GT(dialog.timePerBatch->getValue(), 0.0);
        EXPECT_NE(dialog.timePerBatch->getValue(), 7.94726);
        // Hidden means fixed, as with the combos: a read-only display takes the place of the
        // input. The desired fraction stays editable because the other two are derived from it.
        EXPECT_TRUE(dialog.timePerBatch->isHidden());
        EXPECT_TRUE(dialog.particlesPerBatch->isHidden());
        EXPECT_FALSE(dialog.desiredVF->isHidden());
    }
    {
        current() = SettingsStore::instance().builtinDefaults;
        current().put("Colamer:LifeTimeMultiPass:ProcessData:TimeStepMode", 2);
        current().put("Colamer:LifeTimeMultiPass:ProcessData:DesiredVFPerBatch", 1e-12);
        FilterLifeTimeDlg dialog(true);
        // The same tiny fraction has no effect in multi-pass mode, where the particle count and
        // time keep their values.
        EXPECT_EQ(dialog.particlesPerBatch->getValue(), 1000u);
        EXPECT_DOUBLE_EQ(dialog.timePerBatch->getValue(), 60.0);
        // Greying changes the palette and leaves the input in place, which sets it apart from the
        // hidden, derived inputs above.
        EXPECT_EQ(dialog.timePerBatch->palette(), makeInactiveEditPalette(Inactive));
        EXPECT_FALSE(dialog.timePerBatch->isHidden());
    }
}

}  // namespace
}  // namespace tessaro
