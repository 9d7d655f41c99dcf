/*
 * Drives the settings dialogs of the Tensivar elasticity commands and of the Caldovar thermal
 * command without showing or executing them. A test typically makes a dialog, changes its inputs
 * or the settings map it reads, calls checkInputs, clickedOk or clickedApply directly, and then
 * compares the written blocks, the message and the state of the widgets. The current settings, the
 * structure core, the configuration and the message box host are shared singletons, so what one
 * test puts there can reach the next. For that reason blocks are removed before OK where the
 * written keys are checked, prefixes are reset, and a replaced host, state or grid is put back or
 * dropped at the end.
 */
#include "modules/elasticity/dialogs/KestraneConDialog.h"
#include "modules/elasticity/dialogs/TensivarDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/DoubleVecInput.h"
#include "gui/inputs/FileInput.h"
#include "gui/inputs/UintInput.h"
#include "modules/elasticity/widgets/LoadCasesInput.h"
#include "solverrun/solvers/widgets/ParallelDataInput.h"

#include "core/results/Release.h"
#include "gui/inputs/TemperatureUnitBox.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "modules/materialdb/PhysicsSelection.h"
#include "modules/materialdb/panels/PhysicsInput.h"
#include "modules/materialdb/widgets/ConductivityInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/materials/MechanicalProperties.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::BoxLog;

// Works on the one current settings map of the process; a prefix left on it by a helper or a test
// would shift the paths of every later access, which is why blocks() resets it before returning.
class ElasticityDialogsTest : public testing::DefaultsProjectTest
{
protected:
    SettingsMap& current() { return SettingsStore::instance().current; }
    QStringList tabs(const TensivarDialog& d)
    {
        QStringList t;
        for (int i = 0; i < d.tabs()->count(); ++i)
            t << d.tabs()->tabText(i);
        return t;
    }
    // The block names directly under the command.
    QStringList blocks(const QString& command)
    {
        // With the prefix set, keys() yields paths relative to the command, so the first section
        // of each is the block name rather than the module word.
        current().setPrefix(command);
        QStringList names;
        for (const QString& path : current().keys(false)) {
            // A key such as "SolverData:Parallelization:Mode" gives "SolverData"; a block with
            // many keys therefore turns up many times and is kept once, in the order of first
            // appearance.
            const QString first = path.section(QLatin1Char(':'), 0, 0);
            if (!names.contains(first))
                names << first;
        }
        current().resetPrefix();
        return names;
    }
};

// Runs the same OK path for the three command words and compares the title, the pages and the
// presence of blocks with one table row per command.
TEST_F(ElasticityDialogsTest, ModesChooseTitlesPagesAndBlocks)
{
    const struct
    {
        const char* command;
        const char* title;
        QStringList pages;
        // Stands for more than the "OutputData" block: the same flag decides whether a solver
        // "Tolerance" is expected, since the analytic command has neither. "ResultFileName" is
        // expected for all three.
        bool output;
        bool post;
    } cases[] = {
        {"SolveKestraneVOX", "Kestrane Elasticity Solver Options",
         {"Constituent Materials", "Load Case", "Solver", "Output", "Post-Processing"}, true, true},
        {"SolveKestraneLD", "Kestrane Large Deformation Options",
         {"Constituent Materials", "Macroscopic Load Case", "Solver", "Output"}, true, false},
        {"SolveKestraneAF", "Kestrane Analytic Elasticity Approximation",
         {"Constituent Materials", "Load Case", "Post-Processing"}, false, true},
    };
    for (const auto& c : cases) {
        const QString command = QStringLiteral("Tensivar:") + c.command;
        TensivarDialog dialog(QStringLiteral("Tensivar"), QString::fromLatin1(c.command));
        EXPECT_EQ(dialog.windowTitle(), QString::fromLatin1(c.title));
        EXPECT_EQ(tabs(dialog), c.pages) << c.command;
        // The block goes away after the dialog was made and before OK, so whatever blocks() finds
        // afterwards was written by clickedOk and is not left from the defaults.
        current().remove(command);
        BoxLog log;
        dialog.clickedOk();
        // The text of the logged boxes is added to the failure output, because a refused OK
        // explains itself in a message box.
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.command << " " << log.text().toStdString();
        const QStringList written = blocks(command);
        EXPECT_TRUE(written.contains(QStringLiteral("SolverData"))) << c.command;
        EXPECT_EQ(written.contains(QStringLiteral("OutputData")), c.output) << c.command;
        EXPECT_EQ(written.contains(QStringLiteral("PostProcessing")), c.post) << c.command;
        EXPECT_EQ(current().contains(command + QStringLiteral(":SolverData:Tolerance")), c.output) << c.command;
        EXPECT_TRUE(current().contains(command + QStringLiteral(":SolverData:ResultFileName")));
    }
}

TEST_F(ElasticityDialogsTest, StiffnessDialogFollowsItsInputs)
{
    TensivarDialog vox(QStringLiteral("Tensivar"), QStringLiteral("SolveKestraneVOX"));
    // The dialog is not shown, so isVisible would be false for every child; isHidden tells whether
    // the dialog itself hid the widget.
    EXPECT_TRUE(vox.resampling()->isHidden());
    EXPECT_FALSE(vox.downsampling()->isHidden());
    EXPECT_FALSE(vox.boundaryBox()->isHidden());
    // One load case off greys the post-processing that needs all six.
    for (int i = 0; i < 6; ++i)
        vox.loadCases()->loadCaseBox(i)->setChecked(true);
    // All six boxes are checked first so that exactly this one is missing, whatever the defaults
    // were; index 2 is just one of the six.
    vox.loadCases()->loadCaseBox(2)->setChecked(false);
    const auto& post = vox.voxPostInputs();
    // Grey is recognised by the palette: a freshly made BoolInput gives the normal one, and once
    // post[0] is known to match it, post[0] is the reference for the inputs that must differ.
    EXPECT_EQ(post[0]->palette(), BoolInput(QString(), QString(), QString()).palette());
    EXPECT_NE(post[1]->palette(), post[0]->palette());
    EXPECT_NE(vox.angleResolution()->palette(), post[0]->palette());
    // The orientation file name follows its box.
    vox.loadTofFile()->setChecked(false);
    EXPECT_FALSE(vox.tofFileName()->isEnabled());
    vox.loadTofFile()->setChecked(true);
    EXPECT_TRUE(vox.tofFileName()->isEnabled());
    // A non-positive angle resolution is refused; no objects in memory: no
    // question about the orientation file.
    vox.angleResolution()->setValue(0.0);
    // The log has to exist before checkInputs runs, so that a question about the orientation file
    // would be caught in it; the file box is still checked at this point.
    BoxLog log;
    EXPECT_FALSE(vox.checkInputs());
    EXPECT_TRUE(vox.message.contains(QStringLiteral("Angle Resolution"))) << vox.message.toStdString();
    EXPECT_FALSE(log.text().contains(QStringLiteral("tad-data")));

    // The large-deformation command shows the opposite set: resampling and periodic deformation
    // appear, downsampling and the boundary box are hidden.
    TensivarDialog ld(QStringLiteral("Tensivar"), QStringLiteral("SolveKestraneLD"));
    EXPECT_FALSE(ld.resampling()->isHidden());
    EXPECT_FALSE(ld.deformPeriodic()->isHidden());
    EXPECT_TRUE(ld.downsampling()->isHidden());
    EXPECT_TRUE(ld.boundaryBox()->isHidden());
}

// A block written from the dialog lists the solver keys in the order the
// inputs are made: the parallelization after the orientation inputs, though
// its row stands above them.
TEST_F(ElasticityDialogsTest, SolverBlockListsTheParallelizationLast)
{
    // The expected order of the written keys. "Parallelization:Mode" represents the whole
    // parallelization block, which has to follow "TOFFileName".
    const QStringList solverKeys{"Tolerance",      "MaxNumberOfIterations", "MaximalSolverRunTime",
                                 "IterativeMethod", "Resampling",            "DeformPeriodic",
                                 "UseDownSampling", "LoadTOFFile",           "TOFFileName",
                                 "Parallelization:Mode"};
    for (const char* command : {"SolveKestraneVOX", "SolveKestraneLD"}) {
        TensivarDialog dialog(QStringLiteral("Tensivar"), QString::fromLatin1(command));
        // A fresh map holds nothing but what this dialog writes, so the order of its keys is the
        // order of writing.
        SettingsMap map;
        ASSERT_TRUE(dialog.writeToMap(map));
        map.setPrefix(QStringLiteral("SolverData"));
        QStringList written;
        // Other solver keys are skipped but the order of the map is kept, so the comparison below
        // fails for a missing key as well as for a misplaced one.
        for (const QString& key : map.keys(false))
            if (solverKeys.contains(key))
                written << key;
        EXPECT_EQ(written, solverKeys) << command;
        // The row stays between "Deform Periodically" and "Use Downsampling".
        auto* grid = qobject_cast<QGridLayout*>(dialog.tabs()->widget(2)->layout());
        // Page 2 is "Solver" for both commands, after the materials and the load case page. The
        // assertion ends the test before the lambda would use a null grid.
        ASSERT_NE(grid, nullptr);
        // The row of the grid item that holds w, also inside a nested layout.
        auto row = [grid](QWidget* w) {
            for (int i = 0; i < grid->count(); ++i) {
                QLayoutItem* item = grid->itemAt(i);
                // An input may sit directly in a grid cell or in a layout placed in that cell. One
                // level of nesting is searched; an input nested deeper would count as not found.
                const bool holds = item->widget() == w || (item->layout() && item->layout()->indexOf(w) >= 0);
                if (holds) {
                    int r = -1, c = 0, rs = 0, cs = 0;
                    grid->getItemPosition(i, &r, &c, &rs, &cs);
                    return r;
                }
            }
            // No real grid row is negative, so -1 marks an input that the page does not hold.
            return -1;
        };
        // The two checks together fix three successive rows: if "Deform Periodically" is in row 7,
        // the parallelization must be in row 8 and downsampling in row 9.
        EXPECT_EQ(row(dialog.parallel()), row(dialog.deformPeriodic()) + 1) << command;
        EXPECT_EQ(row(dialog.downsampling()), row(dialog.parallel()) + 1) << command;
    }
}

// The FFT solvers run sequentially or threaded on this machine only: a block
// naming any other mode is refused by the solver check.
TEST_F(ElasticityDialogsTest, SolverAcceptsOnlyTheTwoLocalParallelizationModes)
{
    for (const char* command : {"SolveKestraneVOX", "SolveKestraneLD"}) {
        TensivarDialog dialog(QStringLiteral("Tensivar"), QString::fromLatin1(command));
        SettingsMap map;
        ASSERT_TRUE(dialog.writeToMap(map));
        const QStringList modes = ParallelData::modeNames();
        for (int mode = 0; mode < static_cast<int>(modes.size()); ++mode) {
            // put() takes its path relative to the prefix, so the prefix is cleared in every pass
            // before the full path from "SolverData" is used.
            map.resetPrefix();
            map.put(QStringLiteral("SolverData:Parallelization:Mode"), modes[mode]);
            // The mode comes in through the block, the way a settings file would bring it. Reading
            // must succeed even for a mode that is not supported; the refusal belongs to check().
            ASSERT_TRUE(dialog.readFromMap(map));
            QString message;
            // Depends on the order of modeNames(): the names at index 0 and 1 are the accepted
            // ones, and each name from index 2 on must be refused with its own name in the
            // message.
            EXPECT_EQ(dialog.parallel()->check(message), mode < 2) << command << " " << modes[mode].toStdString();
            if (mode >= 2) {
                EXPECT_EQ(message, QStringLiteral("Parallelization Mode ") + modes[mode]
                                       + QStringLiteral(" is not supported."));
            }
        }
    }
}

// Answers every box with one button and notes what it was asked.
struct AnsweringBoxes : MessageBoxHost
{
    // The host and both configuration flags are saved in the initialiser list, before the body
    // replaces them. GUI and interactive mode are switched on so that questions reach showBox.
    AnsweringBoxes()
        : saved(MessageBoxHost::instance()), savedGui(Config::instance().gui),
          savedInteractive(Config::instance().isInteractive())
    {
        MessageBoxHost::install(this);
        Config::instance().setMode(true, true);
    }
    // Puts the saved state back when the scope ends, also when a failed assertion leaves the test
    // early. The installed host is a pointer to this object, so it must not stay installed beyond
    // its lifetime.
    ~AnsweringBoxes() override
    {
        Config::instance().setMode(savedGui, savedInteractive);
        MessageBoxHost::install(saved);
    }
    bool canShowBox() const override { return true; }
    unsigned int showBox(int type, QWidget*, const QString& title, const QString& text, unsigned int buttons,
                         unsigned int defaultButton, bool) override
    {
        // One box becomes one line "type|title|text|buttons|default", so a test can compare a
        // whole question with a single string. The same answer is returned for each box.
        asked << QStringLiteral("%1|%2|%3|%4|%5").arg(type).arg(title, text).arg(buttons).arg(defaultButton);
        return answer;
    }
    QWidget* mainWindow() const override { return nullptr; }
    void setMainWindow(QWidget*) override {}
    // The host that was installed before; it is kept for the way back and not deleted here.
    MessageBoxHost* saved;
    bool savedGui;
    bool savedInteractive;
    // Cancel unless a test sets something else, so an unexpected question is not agreed to by
    // accident.
    unsigned int answer = MsgCancel;
    QStringList asked;
};

// Loading an orientation file is questioned only while the analytic objects
// describe the structure in memory; OK goes on to the post-processing checks.
TEST_F(ElasticityDialogsTest, OrientationFileIsQuestionedWhileTheObjectsDescribeTheStructure)
{
    TensivarDialog vox(QStringLiteral("Tensivar"), QStringLiteral("SolveKestraneVOX"));
    vox.loadTofFile()->setChecked(true);
    // Zero makes checkInputs fail in every case below. The message then tells how far the check
    // came: the refusal of the file, or the later complaint about the angle resolution.
    vox.angleResolution()->setValue(0.0);
    // Built in the format of AnsweringBoxes::showBox; the last two fields are the offered buttons,
    // OK and Cancel, and the default button, Cancel.
    const QString question = QStringLiteral("4|Tensivar|The orientation can be computed from the tad-data in "
                                            "memory!\nDo you still want to load a tof-file instead?|%1|%2")
                                 .arg(MsgOk | MsgCancel)
                                 .arg(MsgCancel);
    const QString refusal =
        QStringLiteral("Uncheck 'Load Orientation Information from File' to compute orientation from tad-data.");
    // The state belongs to the shared core and is put back in the last line. The checks in between
    // are EXPECTs, which do not return early, so that line is reached.
    const int savedState = TS::instance().getTADState();
    // State 0 is the one that brings up the question, tried with both answers. For states 1 and 2
    // no box may appear; their answer is OK merely so that the angle resolution message is
    // expected.
    const struct
    {
        int state;
        unsigned int answer;
        bool asked;
    } cases[] = {{0, MsgCancel, true}, {0, MsgOk, true}, {1, MsgOk, false}, {2, MsgOk, false}};
    for (const auto& c : cases) {
        TS::instance().setTADState(c.state);
        // Made anew in each pass, so the list of questions starts empty and the previous host is
        // back before the next case.
        AnsweringBoxes boxes;
        boxes.answer = c.answer;
        EXPECT_FALSE(vox.checkInputs()) << c.state;
        EXPECT_EQ(boxes.asked, c.asked ? QStringList{question} : QStringList{}) << c.state;
        if (c.answer == MsgCancel)
            EXPECT_EQ(vox.message, refusal);
        else
            EXPECT_TRUE(vox.message.contains(QStringLiteral("Angle Resolution"))) << vox.message.toStdString();
    }
    // Without the box checked nothing is asked.
    TS::instance().setTADState(0);
    {
        // The state is 0 again and the answer would be Cancel, so the unchecked file box is the
        // one reason why no question appears; the check still fails on the angle resolution.
        AnsweringBoxes boxes;
        vox.loadTofFile()->setChecked(false);
        EXPECT_FALSE(vox.checkInputs());
        EXPECT_TRUE(boxes.asked.isEmpty());
    }
    TS::instance().setTADState(savedState);
}

// The large-deformation dialog's predefined load shape comes from the
// built-in "GUI" block of its solver data.
TEST_F(ElasticityDialogsTest, LargeDeformationShapeStartsFromTheBuiltinBlock)
{
    // No settings are loaded explicitly: the values compared below are those the dialog has right
    // after its construction.
    TensivarDialog ld(QStringLiteral("Tensivar"), QStringLiteral("SolveKestraneLD"));
    const LoadCasesInput& load = *ld.loadCases();
    EXPECT_EQ(load.shape()->currentIndex(), 0);
    EXPECT_EQ(load.repetitions()->value(), 2);
    EXPECT_EQ(load.amplitude()->getValues(), std::vector<double>{10.0});
    EXPECT_EQ(load.minimalAmplitude()->getValues(), std::vector<double>{0.0});
    EXPECT_EQ(load.length1()->getValue(), 5.0);
    EXPECT_EQ(load.length2()->getValue(), 2.0);
    EXPECT_EQ(load.steps()->value(), 5);
}

// Checks the thermal dialog twice: first an accepted OK and the blocks it wrote, then, with the
// same object, a refusal after a bad tolerance was loaded.
TEST_F(ElasticityDialogsTest, ThermalDialogWritesItsSolverBlockOnly)
{
    KestraneConDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Kestrane-Thermo Solver Options"));
    EXPECT_EQ(dialog.commandName(), QStringLiteral("Caldovar:KestraneThermo"));
    const QString command = QStringLiteral("Caldovar:KestraneThermo");
    current().remove(command);
    BoxLog log;
    dialog.clickedOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << log.text().toStdString();
    EXPECT_TRUE(current().contains(command + QStringLiteral(":SolverData:Parallelization")));
    EXPECT_FALSE(current().contains(command + QStringLiteral(":SolverData:BoundaryConditionType")));
    // Names the permitted blocks instead of listing those expected, so any additional block, such
    // as output or post-processing, makes the test fail.
    for (const QString& block : blocks(command))
        EXPECT_TRUE(block == QStringLiteral("SolverData") || block == QStringLiteral("ConstituentMaterials"))
            << block.toStdString();

    // The bad value goes through the settings and loadCurrentSettings into the input, so the
    // reading is tested together with the check that must refuse zero.
    current().put(command + QStringLiteral(":SolverData:Tolerance"), 0.0);
    dialog.loadCurrentSettings();
    EXPECT_FALSE(dialog.checkInputs());
    EXPECT_TRUE(dialog.message.contains(QStringLiteral("Tolerance"))) << dialog.message.toStdString();
}

// The built-in block holds every solver input with its default, so that the
// dialog reads it without a missing key.
TEST_F(ElasticityDialogsTest, ThermalDialogReadsEverySolverDefaultFromTheBuiltinBlock)
{
    KestraneConDialog dialog;
    const QString command = QStringLiteral("Caldovar:KestraneThermo");
    // A map of its own, not a reference: the error state and the prefix can be changed without
    // touching the shared built-in defaults.
    SettingsMap builtin = SettingsStore::instance().builtinDefaults;
    // An error recorded earlier would otherwise be taken for a missing key when hasError() is
    // asked after the reading.
    builtin.clearError();
    builtin.setPrefix(command);
    EXPECT_TRUE(dialog.readFromMap(builtin));
    EXPECT_FALSE(builtin.hasError()) << builtin.errorText().toStdString();
    builtin.resetPrefix();
    EXPECT_EQ(dialog.tofFileName()->text(), QString());
    EXPECT_FALSE(dialog.loadTofFile()->isChecked());
    // The file name input follows its box already after reading, without the box being clicked.
    EXPECT_FALSE(dialog.tofFileName()->isEnabled());
}

// OK stores the materials' laws with the block, where the command reads
// them.
TEST_F(ElasticityDialogsTest, StiffnessDialogKeepsTheMaterialLaws)
{
    const QString command = QStringLiteral("Tensivar:SolveKestraneVOX");
    const QString material = command + QStringLiteral(":ConstituentMaterials:Material01");
    ConstituentMaterial solid;
    solid.setManualSolid();
    solid.write(current(), material);
    // The law carries 7.0 and 0.35 as first components, the values looked for after the way
    // through settings, dialog and settings again.
    MaterialLaw law;
    law.reset();
    law.setAllowThermalExpansion(false);
    law.setYoungsModuli({7.0, 0, 0});
    law.setPoissonRatios({0.35, 0, 0});
    MechanicalProperties laws;
    laws.add(law);
    laws.write(current(), material + QStringLiteral(":MechanicalProperties"));
    TensivarDialog dialog(QStringLiteral("Tensivar"), QStringLiteral("SolveKestraneVOX"));
    dialog.loadCurrentSettings();
    // The laws are in the dialog by now. Removing the block they came from proves that those read
    // back below were written by OK; removing it before loadCurrentSettings would lose them.
    current().remove(command);
    BoxLog log;
    dialog.clickedOk();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << log.text().toStdString();
    MechanicalProperties back;
    back.read(current(), PresentRelease, material + QStringLiteral(":MechanicalProperties"));
    // Has to be an assertion, because the lines below access entry 0.
    ASSERT_EQ(back.count(), 1);
    EXPECT_EQ(back.entry(0).youngsModuli()[0], 7.0);
    EXPECT_EQ(back.entry(0).poissonRatios()[0], 0.35);
}

// OK hands the panel's materials to the structure's table, Apply too; a
// dialog whose check fails hands nothing.
TEST_F(ElasticityDialogsTest, OkAndApplyInstallThePanelsMaterials)
{
    TS& core = TS::instance();
    ConstituentMaterialsHost::install(&core);
    // Two cases cover two buttons and two dialogs: 0 is Apply in the stiffness dialog, 1 is OK in
    // the thermal dialog.
    for (int mode : {0, 1}) {
        ConstituentMaterial marked;
        marked.makeSolid(QStringLiteral("MarkedBeforeTheDialog"));
        // The marker in ID 3 is set again in each pass, since the previous one replaced it. A
        // dialog that hands over its materials overwrites the name; one that does not leaves it.
        core.setConstituentMaterial(3, marked);
        BoxLog log;
        if (mode == 0) {
            TensivarDialog dialog(QStringLiteral("Tensivar"), QStringLiteral("SolveKestraneVOX"));
            dialog.clickedApply();
        } else {
            KestraneConDialog dialog;
            dialog.clickedOk();
        }
        EXPECT_NE(core.getConstituentMaterial(3).name(), QStringLiteral("MarkedBeforeTheDialog"))
            << mode << log.text().toStdString();
    }

    ConstituentMaterial marked;
    marked.makeSolid(QStringLiteral("MarkedBeforeTheDialog"));
    core.setConstituentMaterial(3, marked);
    // Zero tolerance makes the check fail. It must be in the settings before the dialog is made,
    // as this test does not call loadCurrentSettings.
    current().put(QStringLiteral("Caldovar:KestraneThermo:SolverData:Tolerance"), 0.0);
    {
        BoxLog log;
        KestraneConDialog dialog;
        dialog.clickedOk();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(core.getConstituentMaterial(3).name(), QStringLiteral("MarkedBeforeTheDialog"));
    // Takes the core out as host again, so that later tests do not hand materials to it.
    ConstituentMaterialsHost::install(nullptr);
}

// The FFT thermal dialog's materials panel on a structure whose ID 0 is a
// pore of Water and ID 1 Glass, both from a data base folder of the test.
TEST_F(ElasticityDialogsTest, ThermalDialogShowsTheStructuresConductivitiesFromTheDataBase)
{
    const QString folder = project + QStringLiteral("/MaterialDataBase");
    put(folder + QStringLiteral("/Water.txt"),
        "<Header>\nRelease 2017\n</Header>\n<Description>\n</Description>\n<Material>\nType Fluid\n"
        "<Flow>\nParameter Temperature\nTemperature 0,100 [Celsius]\nDensity 999.8,958.4 [kg/m^3]\n"
        "Viscosity 0.00179,0.000282 [kg/(ms)]\n</Flow>\n<Thermal>\nParameter None\nType Isotropic\n"
        "Conductivity 0.6 [W/(m K)]\n</Thermal>\n</Material>\n");
    // Glass has a conductivity table with two points, 1 at 20 and 1.5 at 500 degrees, while
    // Water's conductivity is constant; the expected values further down are computed from these
    // numbers.
    put(folder + QStringLiteral("/Glass.txt"),
        "<Header>\nRelease 2017\n</Header>\n<Description>\n</Description>\n<Material>\nType Solid\n"
        "<Solid>\nParameter None\nDensity 2700 [kg/m^3]\n</Solid>\n<Thermal>\nParameter Temperature\n"
        "Type Isotropic\nTemperature 20,500 [Celsius]\nConductivity 1,1.5 [W/(m K)]\n</Thermal>\n</Material>\n");
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    startup.resetPrefix();
    startup.put(QStringLiteral("MaterialDataBase:Path"), folder);
    // Clears the loaded mark after the path was changed, so that the data base is read from the
    // test's folder and not kept from an earlier load.
    setMaterialDataBaseLoaded(false);
    auto grid = std::make_unique<VG>();
    grid->resize(2, 1, 1);
    // Voxel 1 of the two gets ID 1, so IDs 0 and 1 occur in the structure and ID 2 does not; the
    // panel checks below rely on that.
    grid->setVoxelCounted(1, 0, 0, 1);
    // The core takes over the grid; deleteVG() at the end releases it.
    TS::instance().setVG(std::move(grid));
    ConstituentMaterialsHost::install(&TS::instance());

    const QString command = QStringLiteral("Caldovar:KestraneThermo");
    current().resetPrefix();
    current().push(command + QStringLiteral(":ConstituentMaterials"));
    // 293.15 K is 20 degrees Celsius, the lower end of Glass's table. The pushed prefix puts this
    // and the following entries into the command's "ConstituentMaterials" block.
    current().put(QStringLiteral("Temperature"), 293.15, QStringLiteral("K"));
    current().put(QStringLiteral("TemperatureUnit"), 1);
    MaterialTable table;
    table[0].makeFluid(QStringLiteral("Water"));
    table[1].makeSolid(QStringLiteral("Glass"));
    // Writes an entry for each of the IDs 0 to 15, with the number padded to two digits: ID 1
    // becomes "Material01". Entries from ID 2 on are default materials.
    for (int id = 0; id < 16; ++id)
        table[std::size_t(id)].write(current(), QStringLiteral("Material%1").arg(id, 2, 10, QLatin1Char('0')));
    MaterialIdSet ids;
    ids.set();
    writeConstituentMaterials(current(), table, ids, PhysicsSelection::all());
    current().resetPrefix();

    {
        // The dialog lives in a scope of its own and is gone before the host is taken out and the
        // grid deleted.
        KestraneConDialog dialog;
        auto* panel = dialog.findChild<PhysicsInput*>();
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->propertyTabs->count(), 1);
        EXPECT_EQ(panel->propertyTabs->tabText(0), QStringLiteral("Thermal Conductivity"));
        EXPECT_TRUE(panel->structureMaterialsOnly());
        EXPECT_FALSE(panel->thermalInputs[1]->valueLabel(0)->isHidden());
        // ID 2 has an entry in the settings but no voxel, so its row is hidden and its
        // conductivity input is not present.
        EXPECT_TRUE(panel->materialChoosers[2]->isHidden());
        EXPECT_FALSE(panel->thermalInputs[2]->present());

        // Glass's table at 20 and half-way up at 260 degrees; Water's constant.
        const struct {
            const char* typed;
            const char* glass;
        } temperatures[] = {{"20", "1"}, {"260", "1.25"}};
        // Linear interpolation at 260: (260 - 20) / (500 - 20) = 0.5, and 1 + 0.5 * (1.5 - 1) =
        // 1.25. Water must stay at 0.6 for both temperatures.
        for (const auto& t : temperatures) {
            SCOPED_TRACE(t.typed);
            panel->temperatureBox->setText(QString::fromLatin1(t.typed));
            EXPECT_EQ(panel->thermalInputs[1]->valueLabel(0)->text(), QString::fromLatin1(t.glass));
            EXPECT_EQ(panel->thermalInputs[0]->valueLabel(0)->text(), QStringLiteral("0.6"));
        }
        BoxLog log;
        dialog.clickedOk();
        ASSERT_EQ(dialog.result(), QDialog::Accepted) << log.text().toStdString();
    }
    const QString block = command + QStringLiteral(":ConstituentMaterials:");
    // 1.25 belongs to the 260 degrees left in the box by the last pass of the loop; another order
    // of the temperatures would change the value written by OK.
    EXPECT_DOUBLE_EQ(current().getDouble(block + QStringLiteral("Material01:ThermalConductivity:Beta")), 1.25);
    EXPECT_DOUBLE_EQ(current().getDouble(block + QStringLiteral("Material00:ThermalConductivity:Beta")), 0.6);
    // The kinds the dialog does not show come from the data base.
    EXPECT_DOUBLE_EQ(current().getDouble(block + QStringLiteral("Material01:SolidProperties:Density")), 2700.0);
    // OK also handed the materials to the core, which was installed as host above.
    EXPECT_EQ(TS::instance().getConstituentMaterial(1).solidName, QStringLiteral("Glass"));
    ConstituentMaterialsHost::install(nullptr);
    TS::instance().deleteVG();
    // The loaded materials came from the test's folder; clearing the mark makes a later user load
    // the data base again.
    setMaterialDataBaseLoaded(false);
}

}  // namespace
}  // namespace tessaro
