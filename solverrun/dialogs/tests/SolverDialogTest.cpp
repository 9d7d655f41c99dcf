/*
 * Checks SolverDialog from the outside: a test puts keys into the shared settings store,
 * constructs a dialog that takes its widget values from there, and then looks at the widgets, at
 * the message left by checkInputs or at the map the dialog writes. Keys must therefore be stored
 * before the dialog is constructed, and tests that loop over cases clear the store first so that
 * no key leaks from one case into the next. A BoxLog in each fixture records message boxes as
 * text. The test that needs a real box switches the application mode and switches it back
 * afterwards. Result files for the restart tests are written by small fake commands.
 */
#include "solverrun/dialogs/SolverDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "app/commands/tests/FakeCmd.h"
#include "core/results/ResultInfo.h"
#include "core/results/ResultPage.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/TemperatureUnitBox.h"
#include "modules/materialdb/panels/PhysicsInput.h"
#include "structure/materials/ConductivityProperty.h"
#include "modules/flow/widgets/DurozoZUVAdvancedInputWidget.h"
#include "modules/flow/widgets/ToleranceErrorBoundInput.h"
#include "solverrun/inputs/widgets/DoubleWithCheckInput.h"
#include "solverrun/inputs/widgets/DoubleWithUnitInput.h"
#include "solverrun/inputs/widgets/SliderDoubleInput.h"
#include "solverrun/inputs/widgets/UIntWithCheckInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

namespace tessaro {
namespace {

using testing::BoxLog;
using testing::FakeCmd;

// One way of opening the dialog. An empty block means that the keys lie directly under the
// command.
struct DialogKind
{
    int type;
    const char* command;
    const char* block;
    const char* title;
};

// The position of an entry equals its type, and the tests rely on that by writing kinds[5] or
// kinds[a.type]. A new entry must keep this order.
const std::vector<DialogKind> kinds = {
    {0, "Osmivar:LaplaceDiffusion", "", "Bulk (Laplace) Diffusion"},
    {1, "Caldovar:SolveCalorvo", "SolverData", "Calorvo Solver Options"},
    {2, "Osmivar:SimulateDiffusion", "SolverData", "Simulate Diffusion"},
    {3, "Caldovar:SolveVoltavar", "SolverData", "Voltavar Solver Options"},
    {4, "Hydrelo:SolveDORizize", "SolverData", "Hydrelo EJ Solver Options"},
    {5, "Hydrelo:SolveDurozoZUVStokes", "SolverData", "Hydrelo DurozoZUV Solver Options"},
    {6, "Hydrelo:SolveDurozoZUVNavierStokes", "SolverData", "Hydrelo DurozoZUV Navier-Stokes Solver Options"},
    {7, "Sonivar:DelaneyBazley", "FlowSolverData", "Sonivar Flow Solver Options"},
    {8, "Sonivar:AllardJohnson", "FlowSolverData", "Sonivar Flow/Diffusion Solver Options"},
};

// Returns the key prefix with its closing colon, for example "Hydrelo:SolveDORizize:SolverData:"
// for type 4 and "Osmivar:LaplaceDiffusion:" for type 0. Callers that pass it to setPrefix cut the
// colon off with chopped(1).
QString prefixOf(const DialogKind& kind)
{
    QString prefix = QString::fromLatin1(kind.command) + ":";
    // Without this test an empty block would add a second colon, and the keys of type 0 would not
    // be found.
    if (*kind.block)
        prefix += QString::fromLatin1(kind.block) + ":";
    return prefix;
}

// A command that leaves a result file whose input map holds solver keys.
class RestartSource : public FakeCmd
{
public:
    using FakeCmd::FakeCmd;
    // The values differ on purpose from what the restart test stores for its dialog: X instead of
    // Z, and another file name. A dialog that shows them must have taken them from the result
    // file.
    bool writeParameters(SettingsMap& map) override
    {
        map.put("SolverData:DirectionEnabledX", 1);
        map.put("SolverData:DirectionEnabledY", 0);
        map.put("SolverData:DirectionEnabledZ", 0);
        map.put("SolverData:FileName", "fromRestart.tsr");
        return true;
    }
};

// A command whose result file holds no input settings.
class BareRestartSource : public FakeCmd
{
public:
    using FakeCmd::FakeCmd;
    // Returning true without putting a key still lets the result file be written, which gives a
    // valid file with nothing to fill a dialog from.
    bool writeParameters(SettingsMap&) override { return true; }
};

class SolverDialogTest : public testing::ProjectTest
{
protected:
    // Goes to the store shared by the whole process, not to a dialog, so it has no effect on a
    // dialog that was constructed earlier.
    void put(const DialogKind& kind, const QString& key, const QString& value)
    {
        SettingsStore::instance().current.put(prefixOf(kind) + key, value);
    }
    // The built-in values that every check needs.
    void base(const DialogKind& kind)
    {
        // Has to be called after a clear of the store, which would remove these keys again.
        put(kind, "RestartSaveIntervalTime", "6");
        put(kind, "Parallelization:Mode", "SEQUENTIAL");
    }
    // Leaves a result file in the working directory under the given command name, which is what
    // the dialog compares when a restart file is chosen. The absolute path is returned because the
    // dialog shows the path as it was handed over.
    static QString writeResult(const QString& commandName, const QString& file)
    {
        RestartSource source(commandName);
        source.setResultFileName(file);
        SettingsMap results;
        source.writeResultFile(results, "page");
        return QFileInfo(file).absoluteFilePath();
    }
    // Collects what the dialog would store. The prefix is the command name alone, since the dialog
    // adds its own block and puts the materials beside that block. Resetting the prefix at the end
    // lets callers ask the returned map for full keys.
    static SettingsMap written(SolverDialog& dialog)
    {
        SettingsMap map;
        map.setPrefix(dialog.commandName());
        dialog.writeToMap(map);
        map.resetPrefix();
        return map;
    }

    // Lives as long as one test; an empty text means that no message box came up so far.
    BoxLog log;
};

// Stores the same keys for each type, including keys that a type has no input for, and then checks
// which of them come back. A key that is stored but not offered must not be written.
TEST_F(SolverDialogTest, EveryTypeReadsAndWritesItsKeys)
{
    for (const DialogKind& kind : kinds) {
        SettingsStore::instance().current.clear();
        put(kind, "DirectionEnabledZ", "1");
        put(kind, "FileName", "result.tsr");
        put(kind, "UseTolerance", "true");
        put(kind, "Tolerance", "0.001");
        put(kind, "UseMaxIterations", "true");
        put(kind, "MaxNumberOfIterations", "500");
        put(kind, "DiscardTemporaryFiles", "1");
        put(kind, "Parallelization:Mode", "SEQUENTIAL");
        put(kind, "MirrorVolume", "1");
        put(kind, "NormalBcType", "Symmetric");
        put(kind, "ExperimentIO", "MeanVelocity");
        put(kind, "MeanVelocity", "0.1");
        put(kind, "TangentialBcXInZ", "Symmetric");
        put(kind, "TangentialBcYInZ", "Symmetric");
        put(kind, "Restart", "0");
        SolverDialog dialog(kind.command, kind.block, kind.type);
        const std::string what = kind.command;
        EXPECT_EQ(dialog.windowTitle(), kind.title) << what;

        const SettingsMap map = written(dialog);
        SettingsMap m = map;
        // The prefix is set on a copy, so that map still answers to full keys in the leak check
        // further down. For type 4 the prefix becomes "Hydrelo:SolveDORizize:SolverData".
        m.setPrefix(prefixOf(kind).chopped(1));
        EXPECT_EQ(m.getInt("DirectionEnabledZ"), 1) << what;
        // X was not stored at all, yet it is written as 0: an unchecked direction is recorded, not
        // left out.
        EXPECT_EQ(m.getInt("DirectionEnabledX"), 0) << what;
        EXPECT_EQ(m.getString("FileName"), "result.tsr") << what;
        EXPECT_EQ(m.getString("UseTolerance"), "true") << what;
        EXPECT_EQ(m.getString("MaxNumberOfIterations"), "500") << what;
        EXPECT_EQ(m.getInt("DiscardTemporaryFiles"), 1) << what;
        EXPECT_EQ(m.getString("Parallelization:Mode"), "SEQUENTIAL") << what;
        // Types 7 and 8 are neither scalar nor flow, so for them the checks below expect both
        // groups of keys to be absent.
        const bool scalar = kind.type <= 3;
        const bool flow = kind.type >= 4 && kind.type <= 6;
        EXPECT_EQ(m.contains("MirrorVolume"), scalar) << what;
        EXPECT_EQ(m.contains("WriteFlux"), scalar) << what;
        EXPECT_EQ(m.contains("RestartSaveIntervalTime"), kind.type <= 6) << what;
        EXPECT_EQ(m.contains("Restart"), kind.type <= 6) << what;
        EXPECT_EQ(m.contains("Grid:UseBoxels"), kind.type <= 6) << what;
        EXPECT_EQ(m.contains("NormalBcType"), flow) << what;
        EXPECT_EQ(m.contains("SlipLength"), flow) << what;
        EXPECT_EQ(m.contains("Unit"), flow) << what;
        EXPECT_EQ(m.contains("VelocityInterpolation"), flow) << what;
        EXPECT_EQ(m.contains("DoNotAnalyzeGeometry"), flow) << what;
        // kind.type still tells 5 and 6 apart here, whereas type() of the dialog returns 5 for
        // both.
        EXPECT_EQ(m.contains("UseErrorBound"), kind.type == 5 || kind.type == 6) << what;
        EXPECT_EQ(m.contains("DiscretizationType"), kind.type == 6) << what;
        EXPECT_EQ(m.contains("RelaxationVelocitySIMPLEC"), kind.type == 5 || kind.type == 6) << what;
        EXPECT_EQ(m.contains("TangentialBcXInZ"), kind.type <= 6) << what;
        if (scalar) {
            EXPECT_EQ(m.getInt("MirrorVolume"), 1) << what;
        }
        if (flow) {
            EXPECT_EQ(m.getString("NormalBcType"), "Symmetric") << what;
            // Navier-Stokes without a velocity inlet allows the pressure drop alone, so the stored
            // MeanVelocity is replaced by PressureDrop. The other two flow types keep what was
            // stored.
            EXPECT_EQ(m.getString("ExperimentIO"), kind.type == 6 ? "PressureDrop" : "MeanVelocity") << what;
        }
        if (kind.type <= 6) {
            EXPECT_EQ(m.getString("TangentialBcXInZ"), "Symmetric") << what;
        }
        // Only the checked direction's tangential keys.
        EXPECT_FALSE(m.contains("TangentialBcYInX")) << what;
        if (*kind.block) {
            // Left out for type 0, where the command level is the right place for the key and the
            // check would fail.
            EXPECT_FALSE(map.contains(QString(kind.command) + ":FileName")) << what;
        }
        EXPECT_EQ(log.text(), "") << what;
    }
}

// The dialog stores one name per tangential direction but shows a single choice, so it has to work
// the button out of the names. Equal names select the button of that name; mixed names select
// Expert.
TEST_F(SolverDialogTest, TangentialButtonFollowsTheStoredNames)
{
    const DialogKind& ej = kinds[4];
    struct Case
    {
        const char* yInX;
        const char* zInX;
        const char* xInZ;
        const char* yInZ;
        const char* checked;
    };
    // The first two rows differ in yInZ alone: one NoSlip among three Symmetric is enough to turn
    // Symmetric into Expert.
    const std::vector<Case> cases = {
        {"Symmetric", "Symmetric", "Symmetric", "NoSlip", "Expert"},
        {"Symmetric", "Symmetric", "Symmetric", "Symmetric", "Symmetric"},
        {"NoSlip", "NoSlip", "NoSlip", "NoSlip", "No-Slip"},
        {"Periodic", "Periodic", "Periodic", "Periodic", "Periodic"},
    };
    for (const Case& c : cases) {
        SettingsStore::instance().current.clear();
        put(ej, "DirectionEnabledX", "1");
        put(ej, "DirectionEnabledZ", "1");
        put(ej, "TangentialBcYInX", c.yInX);
        put(ej, "TangentialBcZInX", c.zInX);
        put(ej, "TangentialBcXInZ", c.xInZ);
        put(ej, "TangentialBcYInZ", c.yInZ);
        SolverDialog dialog(ej.command, ej.block, ej.type);
        QRadioButton* checked = nullptr;
        // The pointer stays null if no button is checked, and the assertion after the loop then
        // ends the test before the text is read through it.
        for (QRadioButton* b : {dialog.tangentialPeriodic, dialog.tangentialSymmetric, dialog.tangentialNoSlip,
                                dialog.tangentialExpert})
            if (b->isChecked())
                checked = b;
        ASSERT_NE(checked, nullptr) << c.checked;
        EXPECT_EQ(checked->text(), c.checked);
        // The boundary page is not the first tab, so only the group's own flag counts.
        EXPECT_EQ(!dialog.expertSettings->isHidden(), QString(c.checked) == "Expert");
        // The first index is the direction. Y was not stored as enabled, so its combos are off,
        // while those of Z are on. This holds in each row, also when the expert group itself is
        // hidden.
        EXPECT_FALSE(dialog.tangentialCombos[1][0]->isEnabled());
        EXPECT_TRUE(dialog.tangentialCombos[2][1]->isEnabled());

        // Written back as read, for the checked directions only.
        SettingsMap m = written(dialog);
        m.setPrefix(prefixOf(ej).chopped(1));
        EXPECT_EQ(m.getString("TangentialBcYInZ"), c.yInZ);
        EXPECT_EQ(m.getString("TangentialBcZInX"), c.zInX);
        EXPECT_FALSE(m.contains("TangentialBcXInY"));
    }
}

// Each row is a set of stored keys with the exact message expected, so a check that added a second
// complaint would fail here as well.
TEST_F(SolverDialogTest, CrossInputChecksReportTheFirstFailure)
{
    // Written by the same command that the dialog below stands for, so the row that uses it fails
    // because of the name and not because of a foreign solver.
    const QString restartFile = writeResult("Osmivar:SimulateDiffusion", "old.tsr");
    const DialogKind& diffusion = kinds[2];
    struct Case
    {
        const char* what;
        std::vector<std::pair<QString, QString>> keys;
        QString message;
    };
    // The restart rows choose neither a direction nor a stopping criterion and still expect the
    // restart message, so a problem with the restart file is reported ahead of those. In the "same
    // file" row one name is an absolute path and the other is just "old.tsr", so the files have to
    // be compared and not the texts. The boxels question counts as declined because no real box is
    // shown in this mode.
    const std::vector<Case> cases = {
        {"no direction", {{"UseTolerance", "true"}, {"Tolerance", "0.001"}}, "Select computation direction(s)"},
        {"no criterion", {{"DirectionEnabledX", "1"}}, "Please choose at least one stopping criterion!"},
        {"boxels refused",
         {{"Grid:UseBoxels", "true"}, {"DirectionEnabledX", "1"}, {"UseMaxTime", "true"}, {"MaximalSolverRunTime", "1"}},
         "Chose voxels in the 'Grid Size'-tab."},
        {"missing restart", {{"Restart", "1"}, {"RestartFileName", "nothere.tsr"}}, "Chosen restart .tsr file does not exist."},
        {"unreadable restart", {{"Restart", "1"}, {"RestartFileName", "folder.tsr"}}, "Could not read restart .tsr file."},
        {"same file",
         {{"Restart", "1"}, {"RestartFileName", restartFile}, {"FileName", "old.tsr"}},
         "Result .tsr File Name cannot be the same with Restart .tsr File Name. Please change!"},
        {"bad run time",
         {{"DirectionEnabledX", "1"}, {"UseMaxTime", "true"}, {"MaximalSolverRunTime", "-2"}},
         "'Maximal Run Time' must be positive.\n"},
        {"passes", {{"DirectionEnabledX", "1"}, {"UseTolerance", "true"}, {"Tolerance", "0.001"}}, ""},
    };
    // Exists, but cannot be read as a file.
    ASSERT_TRUE(QDir().mkpath("folder.tsr"));
    // The store is cleared and the base values are put back for each row; the keys of the row come
    // last and so win over them.
    for (const Case& c : cases) {
        SettingsStore::instance().current.clear();
        base(diffusion);
        for (const auto& [key, value] : c.keys)
            put(diffusion, key, value);
        SolverDialog dialog(diffusion.command, diffusion.block, diffusion.type);
        const bool ok = dialog.checkInputs();
        // An empty message in the table stands for a row that must pass.
        EXPECT_EQ(ok, c.message.isEmpty()) << c.what;
        EXPECT_EQ(dialog.message.toStdString(), c.message.toStdString()) << c.what;
    }
}

// Using boxels brings up a question. Confirming it must not end the checks early, so the absent
// direction still has to be reported afterwards.
TEST_F(SolverDialogTest, ConfirmedBoxelsStillNeedADirection)
{
    const DialogKind& heat = kinds[1];
    put(heat, "Grid:UseBoxels", "true");
    base(heat);
    put(heat, "UseTolerance", "true");
    put(heat, "Tolerance", "0.001");
    SolverDialog dialog(heat.command, heat.block, heat.type);
    // In this mode the question opens as a real modal box that can be answered with Ok. Without
    // the switch it would be answered without a box, and the boxels would be refused.
    Config::instance().setMode(true, true);
    QString asked;
    auto* poll = new QTimer;
    // checkInputs does not return while the box is open, so the answer has to come from the event
    // loop of the box. The timer looks for a visible modal box on each tick and does nothing until
    // there is one.
    QObject::connect(poll, &QTimer::timeout, [poll, &asked] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped before the box is closed, so that one tick answers one box. The timer is running
        // its own signal here and may not be deleted directly, hence deleteLater.
        poll->stop();
        poll->deleteLater();
        asked = box->windowTitle();
        box->done(QMessageBox::Ok);
    });
    // Must run before checkInputs, which blocks until the timer has closed the box.
    poll->start(10);
    EXPECT_FALSE(dialog.checkInputs());
    // The mode belongs to the whole process, so it is restored at once, before the remaining
    // checks and the next test.
    Config::instance().setMode(false, false);
    // The title stays empty if no box was shown, so this also proves that the question was asked.
    EXPECT_EQ(asked.toStdString(), "Physics Parameters");
    EXPECT_EQ(dialog.message.toStdString(), "Select computation direction(s)");
}

// Goes through the outcomes of choosing a restart file in turn: refused, accepted with its
// settings taken over, accepted with the dialog's own settings kept, and accepted by name alone.
TEST_F(SolverDialogTest, RestartFileSelection)
{
    const QString other = writeResult("Caldovar:SolveCalorvo", "heat.tsr");
    const QString diffusionFile = writeResult("Osmivar:SimulateDiffusion", "diff.tsr");
    const QString stokesFile = writeResult("Hydrelo:SolveDurozoZUVStokes", "stokes.tsr");

    // Another solver's file is refused and changes nothing.
    const DialogKind& diffusion = kinds[2];
    // Z is chosen here because the fake result file holds X; the change from Z to X shows later
    // that the file was read.
    put(diffusion, "DirectionEnabledZ", "1");
    SolverDialog refusing(diffusion.command, diffusion.block, diffusion.type);
    refusing.chooseRestartFile(other);
    EXPECT_EQ(log.text(), BoxLog::box("Critical", "Solver Restart",
                                      "The result file is empty or it does not match with the chosen solver!"));
    EXPECT_FALSE(refusing.restartBox->isChecked());
    EXPECT_TRUE(refusing.restartEdit->text().isEmpty());

    // A matching file fills the dialog from its input map.
    log.clear();
    // The same dialog is used again, so this also shows that a refusal leaves it ready for another
    // choice.
    refusing.chooseRestartFile(diffusionFile);
    EXPECT_EQ(log.text(), "");
    EXPECT_TRUE(refusing.restartBox->isChecked());
    EXPECT_EQ(refusing.restartEdit->text(), diffusionFile);
    EXPECT_EQ(refusing.fileNameEdit->text(), "fromRestart.tsr");
    EXPECT_TRUE(refusing.directionBoxes[0]->isChecked());
    // While the restart is on, the directions and the boundary choice belong to the file and are
    // locked. Unticking the restart box below frees the direction again.
    EXPECT_FALSE(refusing.directionBoxes[2]->isEnabled());
    EXPECT_FALSE(refusing.scalarPeriodic->isEnabled());
    refusing.restartBox->setChecked(false);
    EXPECT_TRUE(refusing.directionBoxes[2]->isEnabled());

    // SIMPLE-FFT keeps its own settings.
    const DialogKind& stokes = kinds[5];
    // The file holds "fromRestart.tsr" and direction X, so finding "mine.tsr" afterwards proves
    // that the settings of the file were left aside.
    put(stokes, "FileName", "mine.tsr");
    put(stokes, "DirectionEnabledY", "1");
    SolverDialog keeping(stokes.command, stokes.block, stokes.type);
    keeping.chooseRestartFile(stokesFile);
    EXPECT_EQ(keeping.fileNameEdit->text(), "mine.tsr");
    EXPECT_TRUE(keeping.restartBox->isChecked());
    EXPECT_EQ(keeping.restartEdit->text(), stokesFile);

    // A matching file without input settings is only named: the restart
    // stays off and the directions stay free.
    BareRestartSource bare("Osmivar:SimulateDiffusion");
    bare.setResultFileName("bare.tsr");
    SettingsMap bareResults;
    bare.writeResultFile(bareResults, "page");
    const QString bareFile = QFileInfo("bare.tsr").absoluteFilePath();
    ASSERT_TRUE(ResultInfo(bareFile).isValid());
    // Constructed with the diffusion keys from above still in the store, but with no restart among
    // them, so its restart box starts unticked.
    SolverDialog naming(diffusion.command, diffusion.block, diffusion.type);
    log.clear();
    naming.chooseRestartFile(bareFile);
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(naming.restartEdit->text(), bareFile);
    EXPECT_FALSE(naming.restartBox->isChecked());
    EXPECT_TRUE(naming.directionBoxes[0]->isEnabled());
    EXPECT_TRUE(naming.directionBoxes[1]->isEnabled());

    struct Accept
    {
        int type;
        const char* name;
        bool accepted;
    };
    // The Brinkman variant of a command counts as the same solver, for types 4 and 5 alike. Type 0
    // refuses the command of type 2, although both are about diffusion. Type 7 takes even a
    // made-up name.
    for (const Accept& a : {Accept{4, "Hydrelo:SolveDORizizeBrinkman", true}, Accept{4, "Hydrelo:SolveDurozoZUVStokes", false},
                            Accept{5, "Hydrelo:SolveDurozoZUVStokesBrinkman", true}, Accept{0, "Osmivar:SimulateDiffusion", false},
                            Accept{7, "Anything:Else", true}}) {
        SolverDialog dialog(kinds[a.type].command, kinds[a.type].block, a.type);
        EXPECT_EQ(dialog.findRestartOK(a.name), a.accepted) << a.name;
    }
}

// Walks through the inputs that switch each other on and off, with a separate dialog for each of
// the three flow solvers.
TEST_F(SolverDialogTest, FlowInputsDependOnEachOther)
{
    // EJ: FFF-Stokes chosen by the user disables the slip length.
    const DialogKind& ej = kinds[4];
    SolverDialog ejDialog(ej.command, ej.block, ej.type);
    ejDialog.ejSolverType->setCurrentIndex(4);
    // Setting the index in code is not a choice by the user, so activated is emitted by hand to
    // set off the reaction to one. Index 4 must disable the slip length and index 1 enable it
    // again.
    emit ejDialog.ejSolverType->activated(4);
    EXPECT_FALSE(ejDialog.slipLength->isEnabled());
    ejDialog.ejSolverType->setCurrentIndex(1);
    emit ejDialog.ejSolverType->activated(1);
    EXPECT_TRUE(ejDialog.slipLength->isEnabled());

    // 5 in millimetres is stored as metres.
    ejDialog.unitBox->setCurrentIndex(1);
    // The cast picks the setText of QLineEdit, which takes the text as a user would type it. The
    // unit is set first, so the 5 counts as millimetres: 5 / 1000 = 0.005 m.
    static_cast<QLineEdit*>(ejDialog.slipLength)->setText("5");
    SettingsMap m = written(ejDialog);
    EXPECT_DOUBLE_EQ(m.getDouble("Hydrelo:SolveDORizize:SolverData:SlipLength"), 0.005);

    // Symmetric flow direction: no implicit regions.
    ejDialog.inletOutletBox->setChecked(true);
    // Checking the button in a running dialog clears the tick as well as disabling the box.
    // Reading a stored symmetric choice is different and leaves the tick alone.
    ejDialog.flowSymmetric->setChecked(true);
    EXPECT_FALSE(ejDialog.inletOutletBox->isChecked());
    EXPECT_FALSE(ejDialog.inletOutletBox->isEnabled());
    ejDialog.flowPeriodic->setChecked(true);
    EXPECT_TRUE(ejDialog.inletOutletBox->isEnabled());

    // Velocity inlet disables the pressure drop.
    const DialogKind& stokes = kinds[5];
    SolverDialog stokesDialog(stokes.command, stokes.block, stokes.type);
    // With the velocity prescribed at the inlet, the pressure drop is no longer free to be chosen,
    // but the mean velocity still is.
    stokesDialog.flowVelocityInlet->setChecked(true);
    EXPECT_FALSE(stokesDialog.pressureDrop->isEnabled());
    EXPECT_TRUE(stokesDialog.meanVelocity->isEnabled());
    // Unlike the slip length, the relaxation sliders follow a change of index made in code, so no
    // signal has to be emitted here.
    stokesDialog.simpleSolverType->setCurrentIndex(1);
    // Pages other than the current tab are hidden by the tab widget itself.
    EXPECT_FALSE(stokesDialog.relaxation[2]->isHidden());
    EXPECT_TRUE(stokesDialog.relaxation[0]->isHidden());

    // Navier-Stokes without velocity inlet: only the pressure drop.
    const DialogKind& ns = kinds[6];
    // This dialog goes through checkInputs at the end of the test, so it needs the base values and
    // a fluid.
    base(ns);
    // A fluid to choose, so that the materials pass their check.
    SettingsStore::instance().current.put(QString(ns.command) + ":ConstituentMaterials:Material00:Type", "Fluid");
    SettingsStore::instance().current.put(QString(ns.command) + ":ConstituentMaterials:Material00:Name", "Manual");
    SolverDialog nsDialog(ns.command, ns.block, ns.type);
    EXPECT_TRUE(nsDialog.navierStokes());
    // Constructed with 6 but reported as 5; the difference is kept in navierStokes().
    EXPECT_EQ(nsDialog.type(), 5);
    ASSERT_NE(nsDialog.discretization, nullptr);
    EXPECT_TRUE(nsDialog.pressureDrop->isEnabled());
    EXPECT_TRUE(nsDialog.pressureDrop->isChecked());
    EXPECT_FALSE(nsDialog.meanVelocity->isEnabled());
    EXPECT_FALSE(nsDialog.flowRate->isEnabled());

    // Characteristic length given by hand must be positive.
    nsDialog.directionBoxes[0]->setChecked(true);
    nsDialog.maxIterations->setChecked(true);
    // Index 3 is the choice that takes the length from the input, which is hidden otherwise.
    nsDialog.charLengthMode->setCurrentIndex(3);
    EXPECT_FALSE(nsDialog.givenCharLength->isHidden());
    // Zero is the boundary case: positive means greater than zero, so it has to be refused.
    static_cast<QLineEdit*>(nsDialog.givenCharLength)->setText("0");
    EXPECT_FALSE(nsDialog.checkInputs());
    EXPECT_EQ(nsDialog.message, "Specify Characteristic Length must be positive.");
}

TEST_F(SolverDialogTest, StoredSymmetricFlowDirectionKeepsTheImplicitRegionChoice)
{
    // Reading only disables the in-flow box; the stored choice survives a write.
    const DialogKind& ej = kinds[4];
    // Symmetric together with an implicit region cannot be reached by clicking the button, but it
    // can be present in stored settings.
    put(ej, "NormalBcType", "Symmetric");
    put(ej, "AddInletOutlet", "1");
    put(ej, "InletLength", "7");
    put(ej, "OutletLength", "9");
    SolverDialog dialog(ej.command, ej.block, ej.type);
    EXPECT_TRUE(dialog.flowSymmetric->isChecked());
    EXPECT_TRUE(dialog.inletOutletBox->isChecked());
    // Ticked and disabled at the same time: the stored choice is shown but cannot be changed while
    // the flow direction is symmetric.
    EXPECT_FALSE(dialog.inletOutletBox->isEnabled());
    EXPECT_FALSE(dialog.outflowLabel->isEnabled());
    EXPECT_TRUE(dialog.inletEdit->isEnabled());
    // Writing follows the tick and not the enabled state; otherwise opening and saving the dialog
    // would lose the lengths 7 and 9 or the choice itself.
    SettingsMap m = written(dialog);
    EXPECT_EQ(m.getInt("Hydrelo:SolveDORizize:SolverData:AddInletOutlet"), 1);
    EXPECT_EQ(m.getString("Hydrelo:SolveDORizize:SolverData:InletLength"), "7");
}

// Covers two things: which property tabs the materials panel offers for a kind of physics, and the
// way of the materials from the store through the dialog into the core.
TEST_F(SolverDialogTest, MaterialsPageShowsThePropertiesOfThePhysicsAndWritesUnderTheCommand)
{
    struct Case
    {
        // Held by value, because the Brinkman row builds an entry that is not in kinds.
        DialogKind kind;
        QStringList tabs;  // empty: the panel has no property tab
    };
    // The two rows of type 4 share block and title and differ in the command name alone, so it is
    // the name that brings in the Permeability tab.
    const std::vector<Case> cases = {
        {kinds[0], {}},
        {kinds[1], {"Thermal Conductivity"}},
        {kinds[2], {"Diffusion Coefficient"}},
        {kinds[3], {"Electrical Conductivity"}},
        {kinds[4], {"Fluid Density/Viscosity"}},
        {{4, "Hydrelo:SolveDORizizeBrinkman", "SolverData", "Hydrelo EJ Solver Options"},
         {"Fluid Density/Viscosity", "Permeability"}},
        {kinds[7], {"Fluid Density/Viscosity"}},
    };
    for (const Case& c : cases) {
        SettingsStore::instance().current.clear();
        SolverDialog dialog(c.kind.command, c.kind.block, c.kind.type);
        const std::string what = c.kind.command;
        // findChild also looks into nested widgets, and the materials panel may hold tabs of its
        // own. The text of tab 0 confirms that the outer tab widget was found.
        auto* tabs = dialog.findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr) << what;
        EXPECT_EQ(tabs->tabText(0), "Constituent Materials") << what;
        ASSERT_NE(dialog.materialsPanel, nullptr) << what;
        QStringList shown;
        // The pointer is null when the physics has no property to show; shown then stays empty and
        // matches the empty list of the table.
        if (dialog.materialsPanel->propertyTabs)
            for (int i = 0; i < dialog.materialsPanel->propertyTabs->count(); ++i)
                shown << dialog.materialsPanel->propertyTabs->tabText(i);
        EXPECT_EQ(shown, c.tabs) << what;
        EXPECT_EQ(dialog.materialsPanel->noPropertyTab(), c.tabs.isEmpty()) << what;
    }

    // The conductivity of a manual solid goes out beside the solver block,
    // and the check and apply steps hand the materials to the core.
    const DialogKind& heat = kinds[1];
    SettingsStore::instance().current.clear();
    base(heat);
    SettingsMap& current = SettingsStore::instance().current;
    // From here on the keys written to the store land under the materials of the command, so the
    // material and its conductivity need nothing but their short names.
    current.push(QString(heat.command) + ":ConstituentMaterials");
    ConstituentMaterial solid;
    solid.setManualSolid();
    solid.write(current, "Material01");
    ConductivityProperty k;
    k.setIsotropic(2.5);
    k.write(current, "Material01:ThermalConductivity");
    // The dialog looks its keys up from the top of the store, so the pushed prefix has to be gone
    // before it is constructed.
    current.resetPrefix();
    SolverDialog dialog(heat.command, heat.block, heat.type);
    SettingsMap map = written(dialog);
    map.setPrefix(QString(heat.command) + ":ConstituentMaterials");
    // The isotropic value 2.5 set above comes back under the name Beta.
    EXPECT_DOUBLE_EQ(map.getDouble("Material01:ThermalConductivity:Beta"), 2.5);
    EXPECT_EQ(map.getString("Material01:Type"), "Solid");
    map.resetPrefix();
    EXPECT_FALSE(map.contains(prefixOf(heat) + "ConstituentMaterials"));

    // TS has to be installed as the host before applySettings, since it is asked for the materials
    // afterwards.
    ConstituentMaterialsHost::install(&TS::instance());
    // Starts from an empty list, so a material found at index 1 can only have come from
    // applySettings. Index 1 belongs to the key Material01.
    TS::instance().setConstituentMaterials(std::vector<ConstituentMaterial>{});
    EXPECT_TRUE(dialog.applySettings());
    EXPECT_EQ(TS::instance().getConstituentMaterial(1).materialType, 1);
    EXPECT_TRUE(TS::instance().getConstituentMaterial(1).isManual());
    // The host is shared by the process; it is taken out again so that later tests start without
    // one.
    ConstituentMaterialsHost::install(nullptr);
}

// The same settings are checked twice, first without and then with a fluid, so the fluid alone
// decides the result.
TEST_F(SolverDialogTest, FlowSolversNeedAFluidAmongTheMaterials)
{
    const DialogKind& ej = kinds[4];
    SettingsStore::instance().current.clear();
    base(ej);
    // A direction and a stopping criterion are given, which leaves the absent fluid as the one
    // reason to fail.
    put(ej, "DirectionEnabledX", "1");
    put(ej, "UseMaxIterations", "true");
    put(ej, "MaxNumberOfIterations", "5");
    SolverDialog none(ej.command, ej.block, ej.type);
    EXPECT_FALSE(none.checkInputs());
    EXPECT_EQ(none.message.toStdString(),
              "Set at least one fluid in your constituent materials and select it for the simulation.");

    // The store is not cleared, so the earlier keys still count. A second dialog is needed because
    // the first one has already taken its values.
    SettingsStore::instance().current.put(QString(ej.command) + ":ConstituentMaterials:Material00:Type", "Fluid");
    SettingsStore::instance().current.put(QString(ej.command) + ":ConstituentMaterials:Material00:Name", "Manual");
    SolverDialog withFluid(ej.command, ej.block, ej.type);
    EXPECT_TRUE(withFluid.checkInputs()) << withFluid.message.toStdString();
    const SettingsMap map = written(withFluid);
    SettingsMap m = map;
    // Nothing was selected by hand: the one fluid present becomes the chosen one. Material00 with
    // the name Manual is written as "Manual1".
    EXPECT_EQ(m.getString(QString(ej.command) + ":ConstituentMaterials:ChosenFluid:Fluid"), "Manual1");
}

// A restart file of another structure is refused, except by the SIMPLE-FFT
// dialog, which does not compare the structure.
TEST_F(SolverDialogTest, RestartFileOfAnotherStructureIsRefusedButBySimpleFft)
{
    // The reference points into kinds, which outlives the loop.
    struct Case
    {
        const DialogKind& kind;
        QString message;
    };
    for (const Case& c : {Case{kinds[2], "Restart file 'foreign.tsr' does not belong to current structure."},
                          Case{kinds[5], ""}}) {
        SCOPED_TRACE(c.kind.command);
        ResultPage page;
        page.resultFilePath = QFileInfo("foreign.tsr").absoluteFilePath();
        page.commandName = QString::fromLatin1(c.kind.command);
        page.geometryKnown = true;
        // One more than the hash of the current structure, so the two cannot be equal whatever
        // structure is loaded.
        page.hash = static_cast<int>(TS::instance().getStructureHash()) + 1;
        ResultInfo info;
        info.setFromPage(page);
        // Asserted, because without the file the dialog would complain that it does not exist and
        // the structure would never be compared.
        QString error;
        ASSERT_TRUE(info.write(error)) << error.toStdString();

        SettingsStore::instance().current.clear();
        base(c.kind);
        put(c.kind, "DirectionEnabledX", "1");
        put(c.kind, "UseMaxIterations", "true");
        put(c.kind, "MaxNumberOfIterations", "5");
        put(c.kind, "Restart", "1");
        put(c.kind, "RestartFileName", "foreign.tsr");
        // Differs from the restart name, since equal names would be refused for that reason
        // instead.
        put(c.kind, "FileName", "new.tsr");
        // The flow solver has to pass here, and it does not do so without a fluid. Both kinds get
        // the same keys to keep the cases alike.
        SettingsStore::instance().current.put(QString(c.kind.command) + ":ConstituentMaterials:Material00:Type",
                                              "Fluid");
        SettingsStore::instance().current.put(QString(c.kind.command) + ":ConstituentMaterials:Material00:Name",
                                              "Manual");
        SolverDialog dialog(c.kind.command, c.kind.block, c.kind.type);
        EXPECT_EQ(dialog.checkInputs(), c.message.isEmpty());
        EXPECT_EQ(dialog.message.toStdString(), c.message.toStdString());
    }
}

TEST_F(SolverDialogTest, DiscardingSolverFilesDisablesTheFluxOutput)
{
    const DialogKind& voltavar = kinds[3];
    SolverDialog dialog(voltavar.command, voltavar.block, voltavar.type);
    // Ticked first, so that the discard box has something to clear.
    dialog.writeFluxBox->setChecked(true);
    dialog.discardBox->setChecked(true);
    EXPECT_FALSE(dialog.writeFluxBox->isChecked());
    EXPECT_FALSE(dialog.writeFluxBox->isEnabled());
    // Frees the flux box again. Whether its earlier tick returns is not checked here.
    dialog.discardBox->setChecked(false);
    EXPECT_TRUE(dialog.writeFluxBox->isEnabled());
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// The three numbers in brackets are, in order, the iterations for the normal velocity, the
// tangential velocity and Pc. The preset (5, 1, 1) is therefore written as 5 for VelNormal and 1
// for Pc.
TEST_F(SolverDialogTest, DurozoZUVPagesStoreTheInnerIterations)
{
    EXPECT_EQ(SolverDialog(kinds[4].command, kinds[4].block, kinds[4].type).innerIterations, nullptr);
    for (const DialogKind& kind : {kinds[5], kinds[6]}) {
        const std::string what = kind.command;
        SettingsStore::instance().current.clear();
        base(kind);
        SettingsStore::instance().current.put(QString(kind.command) + ":ConstituentMaterials:Material00:Type", "Fluid");
        SettingsStore::instance().current.put(QString(kind.command) + ":ConstituentMaterials:Material00:Name", "Manual");
        // Settings without the block keep the preset, which passes.
        SolverDialog fresh(kind.command, kind.block, kind.type);
        ASSERT_NE(fresh.innerIterations, nullptr) << what;
        EXPECT_EQ(fresh.innerIterations->text(), "<Preset - highPorosity - (5, 1, 1)>") << what;
        // Fails on the absent direction, which shows that the preset itself raised no complaint.
        EXPECT_FALSE(fresh.checkInputs());
        EXPECT_EQ(fresh.message.toStdString(), "Select computation direction(s)") << what;
        SettingsMap m = written(fresh);
        m.setPrefix(prefixOf(kind) + "AdvancedSettings");
        EXPECT_EQ(m.getString("InnerIterIsPreset"), "1") << what;
        EXPECT_EQ(m.getString("MaxNumberOfIterationsVelNormal"), "5") << what;
        EXPECT_EQ(m.getString("MaxNumberOfIterationsPc"), "1") << what;

        // Turns the preset off, so the three numbers stored below count. 11 lies just above the
        // upper limit of 10.
        put(kind, "AdvancedSettings:InnerIterIsPreset", "0");
        put(kind, "AdvancedSettings:MaxNumberOfIterationsVelNormal", "11");
        put(kind, "AdvancedSettings:MaxNumberOfIterationsVelTangential", "1");
        put(kind, "AdvancedSettings:MaxNumberOfIterationsPc", "1");
        SolverDialog stored(kind.command, kind.block, kind.type);
        EXPECT_EQ(stored.innerIterations->text(), "<Manual - (11, 1, 1)>") << what;
        EXPECT_FALSE(stored.checkInputs());
        // This dialog has no direction either, yet the inner iterations are reported, so they are
        // checked ahead of the directions.
        EXPECT_EQ(stored.message.toStdString(), "The maximal iteration for inner loop is between 0 and 10!\n") << what;
    }
}

// The number is stored in the base unit and the chosen unit separately, so the input can be shown
// again the way it was typed.
TEST_F(SolverDialogTest, PressureUnitsFollowTheBaseUnit)
{
    const DialogKind& ej = kinds[4];
    SolverDialog dialog(ej.command, ej.block, ej.type);
    dialog.pressureInput->unitBox()->setCurrentIndex(1);
    dialog.pressureInput->setText("1");
    EXPECT_EQ(dialog.pressureInput->unitBox()->currentText(), "bar");
    SettingsMap m = written(dialog);
    m.setPrefix(prefixOf(ej).chopped(1));
    // Index 1 is bar, and 1 bar is 100000 Pa.
    EXPECT_DOUBLE_EQ(m.getDouble("PressureDifference"), 100000.0);
    EXPECT_EQ(m.getInt("GUI:PressureDifferenceUnit"), 1);
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

class SolverDialogDefaultsTest : public testing::DefaultsProjectTest
{
protected:
    BoxLog log;
};

// The heat dialog opens on its built-in inlet and outlet temperatures in
// degrees Celsius.
TEST_F(SolverDialogDefaultsTest, HeatDialogShowsTheBuiltInTemperaturesInCelsius)
{
    // No key is put into the store here, so the temperatures shown are the built-in ones.
    const DialogKind& calorvo = kinds[1];
    SolverDialog dialog(calorvo.command, calorvo.block, calorvo.type);
    // The dialog has no public pointer to the temperature inputs, so they are collected by class
    // and told apart by their label text.
    const QList<TemperatureUnitBox*> boxes = dialog.findChildren<TemperatureUnitBox*>();
    for (const auto& [label, shown] : {std::pair{"Temperature at Inlet", "21"}, {"Temperature at Outlet", "19"}}) {
        const auto box = std::find_if(boxes.begin(), boxes.end(),
                                      [&](TemperatureUnitBox* b) { return b->label->text() == label; });
        // Ends the test when no box has this label; the lines below would otherwise read through
        // the end iterator.
        ASSERT_NE(box, boxes.end()) << label;
        EXPECT_EQ((*box)->unitBox->currentIndex(), 1) << label;
        EXPECT_EQ((*box)->text(), QString::fromLatin1(shown)) << label;
    }
    // Takes the same steps as written(), which belongs to the other fixture and cannot be called
    // from this one.
    SettingsMap map;
    map.setPrefix(dialog.commandName());
    dialog.writeToMap(map);
    map.resetPrefix();
    // Shown in degrees Celsius but stored in kelvin: 21 + 273.15 = 294.15. The unit index is
    // written beside it, so that the input can return to Celsius.
    EXPECT_DOUBLE_EQ(map.getDouble("Caldovar:SolveCalorvo:SolverData:TemperatureIn"), 294.15);
    EXPECT_EQ(map.getInt("Caldovar:SolveCalorvo:SolverData:TemperatureUnit"), 1);
}

}  // namespace
}  // namespace tessaro
