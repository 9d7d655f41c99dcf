/*
 * Drives the efficiency settings dialog without a user and checks what it shows, refuses and
 * writes. A test first fills the current settings, and where needed a voxel structure or result
 * files, then constructs the dialog, which reads those settings as it is built. It then changes
 * widgets or calls the dialog's handlers, and reads the outcome from labels, the message, the
 * settings map or the command that consumes it. Structure, settings, materials host and box host
 * are process-wide, so the fixture and the scoped helpers put them in place and reset them around
 * each test.
 */
#include "modules/filtration/dialogs/FilterEffDlg.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/results/ResultInfo.h"
#include "core/results/ResultPage.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/tests/ScriptedFileDialogs.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/Palettes.h"
#include "gui/inputs/UintInput.h"
#include "modules/filtration/commands/FilterEfficiencyCmd.h"
#include "modules/filtration/widgets/FilterDErozuvInput.h"
#include "gui/inputs/BoolInput.h"
#include "modules/materialdb/panels/PhysicsInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "solverrun/inputs/widgets/CheckedFileInput.h"
#include "solverrun/solvers/widgets/ParallelDataInput.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace tessaro {
namespace {

using testing::BoxLog;

// Heads the command's block in the settings. Tests either join it with a colon and a key or set it
// as the map's prefix, never both at once.
const QString kCommand = QStringLiteral("Colamer:Efficiency");

// Answers every box with a prepared button (the default when none is left)
// and keeps what was asked; interactive window mode while it lives.
class AnsweredBoxes : public MessageBoxHost
{
public:
    // The member initializer saves the present host before the body installs this one. In the
    // other order m_saved would point to this object itself.
    AnsweredBoxes()
        : m_saved(MessageBoxHost::instance())
    {
        MessageBoxHost::install(this);
        Config::instance().setMode(true, true);
    }
    // Resets the mode to a fixed false, false instead of a remembered state, and puts the previous
    // host back. An instance therefore belongs in a scope that ends before the next one begins.
    ~AnsweredBoxes() override
    {
        Config::instance().setMode(false, false);
        MessageBoxHost::install(m_saved);
    }
    // A copy would hold the same saved host, and its destructor would reinstall that host and end
    // interactive mode while the original still needs both.
    AnsweredBoxes(const AnsweredBoxes&) = delete;
    AnsweredBoxes& operator=(const AnsweredBoxes&) = delete;

    bool canShowBox() const override { return true; }
    // Keeps title and text joined by a slash, which is the form the tests compare with. Box type,
    // parent and offered buttons are ignored, so a prepared answer is returned even if the box
    // does not offer it.
    unsigned int showBox(int, QWidget*, const QString& title, const QString& text, unsigned int,
                         unsigned int defaultButton, bool) override
    {
        texts << title + "/" + text;
        return answers.isEmpty() ? defaultButton : answers.takeFirst();
    }
    QWidget* mainWindow() const override { return nullptr; }
    void setMainWindow(QWidget*) override {}

    // Used up from the front, one for each box. An extra box that comes earlier takes the answer
    // meant for a later one; once the list is empty, boxes get their default button.
    QList<unsigned int> answers;
    QStringList texts;

private:
    // Not owned, only put back at the end.
    MessageBoxHost* m_saved;
};

// Accepts the integer question that appears while action runs and keeps
// its initial value and range.
struct IntAnswer
{
    // The value and both limits stay at -1 when no question appears, so a test expecting real
    // numbers fails instead of passing unnoticed.
    int value = -1;
    int minimum = -1;
    int maximum = -1;
    QString label;

    // The action blocks inside the modal question, so the answer has to come from within. The
    // timer keeps firing in the question's own event loop, finds the dialog as the active modal
    // widget and accepts it, after which the action continues and returns here.
    void run(const std::function<void()>& action)
    {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [this] {
            // Another modal widget, or none at all, gives null here; the next tick simply looks
            // again.
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible())
                return;
            // Everything is read before accept, because the dialog may be gone once the action
            // goes on.
            value = dialog->intValue();
            minimum = dialog->intMinimum();
            maximum = dialog->intMaximum();
            label = dialog->labelText();
            dialog->accept();
        });
        poll.start(10);
        action();
        poll.stop();
    }
};

// Greyed text: the inactive look of an edit and of a fixed summary line alike.
bool inactive(QWidget* w)
{
    // Inactive inputs are recognised by their colours, not by the widget's enabled flag. Text and
    // base must both match, so a widget that shares only one colour with the inactive look does
    // not count.
    return w->palette().color(QPalette::Text) == makeInactiveEditPalette(Inactive).color(QPalette::Text) &&
           w->palette().color(QPalette::Base) == makeInactiveEditPalette(Inactive).color(QPalette::Base);
}

class FilterEffDlgTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        // The base prepares the project first; then a structure left in memory is dropped, so a
        // test that sets none starts without one.
        DefaultsProjectTest::SetUp();
        TS::instance().deleteVG();
        // As at start-up: the materials panel hands its materials to the core.
        ConstituentMaterialsHost::install(&TS::instance());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the host is taken out before the structure and the base's
        // project go away.
        ConstituentMaterialsHost::install(nullptr);
        TS::instance().deleteVG();
        DefaultsProjectTest::TearDown();
    }
    // Returns the live map, so a put is seen by the next dialog that is constructed, and an
    // assignment replaces all settings at once.
    SettingsMap& current() { return SettingsStore::instance().current; }

    // Pore below solidFrom, material 1 from there on.
    static void setStructure(int nx, int ny, int nz, double h, int solidFrom)
    {
        // Slices 0 to solidFrom - 1 stay empty and serve as inflow region. With nz 24 and
        // solidFrom 22, slices 22 and 23 become solid; a solidFrom of nz or more leaves the grid
        // empty.
        TS::instance().createEmptyStructure(nx, ny, nz, h);
        VG* grid = TS::instance().getVG();
        for (int z = solidFrom; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    grid->set(x, y, z, 1);
        // Comes after the last voxel is set, so that the statistics describe the finished grid.
        grid->gatherStatistics();
    }

    // Writes a result file that passes as a flow field for both accepted kinds of command, and
    // returns its absolute path. Tests spoil or extend it through edit instead of building a page
    // of their own.
    QString writeResult(const QString& name, const QString& command, int release,
                        const std::function<void(ResultPage&)>& edit = {})
    {
        ResultPage page;
        page.resultFilePath = QDir::current().absoluteFilePath(name + ".tsr");
        page.resultFolderPath = QDir::current().absoluteFilePath(name);
        page.commandName = command;
        // The release goes in through the header text. It matters because the dialog refuses old
        // releases and reads a 2015 efficiency result from other places than a present one.
        page.header.parse(QString("Release %1\n").arg(QString::fromStdString(releaseName(release))));
        // Two pairs of velocity and pressure drop with different numbers, so a test can tell which
        // was read: an efficiency result shows 0.2 and 40, while a Hydrelo result is refused
        // without PressureDropZ.
        page.resultMap.put("AverageVelocityZ3", 0.1);
        page.resultMap.put("PressureDropZ", 50.0);
        page.resultMap.put("MeanVelocity", 0.2);
        page.resultMap.put("PressureDrop", 40.0);
        page.inputMap.put("ConstituentMaterials:Temperature", 300.0);
        page.inputMap.put("ConstituentMaterials:ChosenFluid:Fluid", "Air");
        page.inputMap.put("ConstituentMaterials:ChosenFluid:Viscosity", 1.834e-05);
        page.inputMap.put("ConstituentMaterials:ChosenFluid:Density", 1.204);
        page.inputMap.put("FlowSolver:Solver", "EJ");
        // Runs after all standard entries are in place, so it can overwrite or remove any of them.
        // The default is an empty function, which must not be called.
        if (edit)
            edit(page);
        ResultInfo info;
        info.setFromPage(page);
        QString error;
        // An ASSERT would not compile here, since it returns without a value from a function that
        // has to return the path.
        EXPECT_TRUE(info.write(error)) << error.toStdString();
        return page.resultFilePath;
    }
};

// OK on the built-in defaults with a structure in memory writes a block that
// the command reads, checks and accepts before it runs.
TEST_F(FilterEffDlgTest, DefaultsOkWriteABlockTheCommandAccepts)
{
    // The largest default particle needs 20 empty slices at 1 um.
    setStructure(4, 4, 24, 1e-6, 22);
    // The new structure's pore holds no fluid; the defaults' pore does.
    current() = SettingsStore::instance().builtinDefaults;
    BoxLog log;
    FilterEffDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Colamer Efficiency"));
    QStringList pages;
    for (int i = 0; i < dialog.tabs->count(); ++i)
        pages << dialog.tabs->tabText(i);
    EXPECT_EQ(pages, (QStringList{"Constituent Materials", "Flow Field", "Model", "Particles", "Solver"}));
    // The dialog has already read its values, so whatever is found in the block afterwards was
    // written by OK.
    current().remove(kCommand);
    // The largest particle of 16.84 um and the offset of 1 um need ceil(17.84) + 2 = 20 empty
    // slices at 1 um. The structure has 22, so the question about a longer inflow region does not
    // come up.
    dialog.clickedOk();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << dialog.message.toStdString() << log.text().toStdString();

    // From here on keys are relative to the command's block. The prefix has to be reset before a
    // key is used with its full path again.
    current().setPrefix(kCommand);
    EXPECT_EQ(current().getString("ResultFileName"), "FilterEfficiency.tsr");
    EXPECT_EQ(current().getString("FlowSolver:Solver"), "EJ");
    EXPECT_DOUBLE_EQ(current().getDouble("FlowSolver:MeanVelocity"), 0.01);
    EXPECT_EQ(current().getString("FlowSolver:TSRFileName"), "");
    EXPECT_FALSE(current().getBool("FlowSolver:Rescale"));
    EXPECT_EQ(current().getInt("FlowSolver:EJ:MaxNumberOfIterations"), 10000);
    // EJ is the chosen solver, yet the values of the other solvers are written as well, so
    // switching the solver later does not lose them.
    EXPECT_DOUBLE_EQ(current().getDouble("FlowSolver:DurozoZUV:RelaxationPressure"), 1.0);
    EXPECT_EQ(current().getString("FlowSolver:Ramix:GridType"), "Ramix-Tree");
    EXPECT_DOUBLE_EQ(current().getDouble("FilterSolver:CunninghamLambda"), 6.6e-08);
    EXPECT_TRUE(current().getBool("FilterSolver:CunninghamCorrection"));
    EXPECT_DOUBLE_EQ(current().getDouble("FilterSolver:MaximalTime"), 1000.0);
    EXPECT_FALSE(current().getBool("FilterSolver:WriteTrajectoryFile"));
    EXPECT_EQ(current().getInt("DErozuvSolver:DirichletBoundaryOffset"), 50);
    EXPECT_EQ(current().getInt("ParticlesPerType"), 1000);
    EXPECT_EQ(current().getInt("RandomSeed"), 42);
    EXPECT_DOUBLE_EQ(current().getDouble("InitialParticlePosition"), 1e-6);
    EXPECT_TRUE(current().getBool("BrownianMotion"));
    EXPECT_FALSE(current().getBool("UseDErozuv"));
    EXPECT_EQ(current().getInt("ParticleDistribution:NumberOfParticleTypes"), 36);
    for (const char* solver : {"FilterSolver", "DErozuvSolver", "FlowSolver"})
        EXPECT_EQ(current().getString(QStringLiteral("%1:Parallelization:Mode").arg(solver)), "SEQUENTIAL") << solver;
    current().resetPrefix();

    FilterEfficiencyCmd cmd;
    cmd.setRelease(PresentRelease);
    current().setPrefix(kCommand);
    // The result is kept and the prefix reset before the ASSERT, because a failing ASSERT leaves
    // the test at once and would leave the prefix set.
    const bool read = cmd.readParameters(current());
    current().resetPrefix();
    ASSERT_TRUE(read);
    EXPECT_TRUE(cmd.checkParameters()) << cmd.getErrorMessage().toStdString();
    EXPECT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
}

// The tracker takes the fluid's density and viscosity from the chosen fluid:
// the materials page shows the choice, and a pore without a fluid leaves
// nothing to choose, which OK refuses.
TEST_F(FilterEffDlgTest, MaterialsPageChoosesTheFluidOfThePore)
{
    setStructure(4, 4, 24, 1e-6, 22);
    {
        // The new structure's pore holds no fluid.
        BoxLog log;
        FilterEffDlg dialog;
        // Put in after the dialog has read its settings, so the dialog does not know this name. It
        // survives only if the refused OK writes nothing over it.
        current().put(kCommand + ":ResultFileName", QStringLiteral("Marker.tsr"));
        dialog.clickedOk();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(dialog.message.contains(
            "Set at least one fluid in your constituent materials and select it for the simulation."))
            << dialog.message.toStdString();
        EXPECT_EQ(current().getString(kCommand + ":ResultFileName"), "Marker.tsr");
    }
    current() = SettingsStore::instance().builtinDefaults;
    BoxLog log;
    FilterEffDlg dialog;
    // A widget counts as visible only when its window is shown, so the check of the fluid choice
    // needs the dialog on screen.
    dialog.show();
    EXPECT_TRUE(dialog.materials->chosenFluid->isVisible());
    ASSERT_EQ(dialog.materials->chosenFluid->count(), 1);
    current().remove(kCommand);
    dialog.clickedOk();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << dialog.message.toStdString() << log.text().toStdString();

    FilterEfficiencyCmd cmd;
    cmd.setRelease(PresentRelease);
    current().setPrefix(kCommand);
    const bool read = cmd.readParameters(current());
    current().resetPrefix();
    ASSERT_TRUE(read);
    // The test data base has no "Air": the row keeps its values as "Manual".
    EXPECT_EQ(cmd.fluidName, dialog.materials->materialChoosers[0]->getMaterial().fluidName);
    // Both numbers come from the fluid of the built-in defaults and have passed through the panel,
    // the settings block and the command unchanged.
    EXPECT_DOUBLE_EQ(cmd.density, 1.204);
    EXPECT_DOUBLE_EQ(cmd.viscosity, 1.834e-05);
}

// A bad value keeps the dialog open with its message and the block as it was.
TEST_F(FilterEffDlgTest, BadValuesKeepTheDialogOpen)
{
    setStructure(4, 4, 24, 1e-6, 22);
    const struct
    {
        const char* key;
        const char* value;
        // Only a part of the expected message, as the test looks for it with contains.
        const char* words;
    } cases[] = {
        {"InitialParticlePosition", "1e-3", "Particle offset is too large.\n"},
        {"FilterSolver:CunninghamLambda", "-1", "Cunningham Lambda"},
        {"ParticleDistribution:NumberOfParticleTypes", "0",
         "No particle types defined: add at least one particle type to the particle definitions.\n"},
        // No flow field loaded: the label's "??" is not the chosen fluid.
        {"FlowSolver:Solver", "LOAD", " does not match with the fluid used in the flow computations.\n"},
    };
    BoxLog log;
    for (const auto& c : cases) {
        // Starts each case from the defaults, otherwise the bad value of one case would also fail
        // the next and hide its message.
        current() = SettingsStore::instance().builtinDefaults;
        current().put(kCommand + ":" + c.key, QString::fromLatin1(c.value));
        FilterEffDlg dialog;
        // Set after construction, as the dialog would otherwise read the marker and write the same
        // name back, and an unwanted write would go unnoticed.
        current().put(kCommand + ":ResultFileName", QStringLiteral("Marker.tsr"));
        dialog.clickedOk();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.key;
        EXPECT_TRUE(dialog.message.contains(QString::fromLatin1(c.words))) << c.key << ": " << dialog.message.toStdString();
        EXPECT_EQ(current().getString(kCommand + ":ResultFileName"), "Marker.tsr") << c.key;
    }
}

// Each wrong 'Pore' row adds its own line, so rows 3 and 5 give two. The porous message appears
// once however many rows break the rule, so rows 6 and 7 give one. Row i of the choosers is
// material ID i.
TEST_F(FilterEffDlgTest, MaterialRulesCollectEveryFailure)
{
    BoxLog log;
    FilterEffDlg dialog;
    // The untouched rows must pass first, so that the failures below can only come from the rows
    // changed here.
    ASSERT_TRUE(dialog.checkInputs()) << dialog.message.toStdString();
    ConstituentMaterial pore;
    pore.setPore();
    ConstituentMaterial porous;
    porous.setManualPorous();
    dialog.materials->materialChoosers[3]->setMaterial(pore);
    dialog.materials->materialChoosers[5]->setMaterial(pore);
    dialog.materials->materialChoosers[6]->setMaterial(porous);
    dialog.materials->materialChoosers[7]->setMaterial(porous);
    EXPECT_FALSE(dialog.checkInputs());
    EXPECT_EQ(dialog.message.count("Material other than ID 00 can not be 'Pore' in Colamer.\n"), 2);
    EXPECT_EQ(dialog.message.count("Porous materials cannot be used in Colamer-Media. Please modify the material type!\n"),
              1);
    ConstituentMaterial solid;
    solid.setManualSolid();
    dialog.materials->materialChoosers[0]->setMaterial(solid);
    EXPECT_FALSE(dialog.checkInputs());
    // The text starts with the ID 00 line although the earlier check had already left other lines,
    // so a new check does not append to the old message.
    EXPECT_TRUE(dialog.message.startsWith("Material ID 00 must be 'Pore' in Colamer.\n")) << dialog.message.toStdString();
}

// The chosen source's tab alone is enabled; a loaded field needs no mean
// velocity and runs no flow solver.
TEST_F(FilterEffDlgTest, SourceChoiceEnablesItsTabOnly)
{
    const struct
    {
        const char* word;
        // The same index is used for the item in the source choice and for its page in the solver
        // tabs.
        int tab;
    } cases[] = {{"LOAD", 0}, {"EJ", 1}, {"SIMPLE_FFT", 2}, {"Ramix", 3}};
    BoxLog log;
    for (const auto& c : cases) {
        current().put(kCommand + ":FlowSolver:Solver", QString::fromLatin1(c.word));
        FilterEffDlg dialog;
        EXPECT_EQ(dialog.sourceChoice->currentIndex(), c.tab) << c.word;
        EXPECT_EQ(dialog.solverTabs->currentIndex(), c.tab) << c.word;
        for (int tab = 0; tab < 4; ++tab)
            EXPECT_EQ(dialog.solverTabs->isTabEnabled(tab), tab == c.tab) << c.word << " tab " << tab;
        // The dialog is never shown here, so isVisible would be false for every source. isHidden
        // tells whether the widget itself was hidden.
        EXPECT_EQ(dialog.meanVelocity->isHidden(), c.tab == 0) << c.word;
        EXPECT_EQ(inactive(dialog.flowParallel), c.tab == 0) << c.word;
    }
}

// Goes through each switch in both directions, since a dependent that turns inactive must also
// come back. The dependents are judged by their colours through inactive.
TEST_F(FilterEffDlgTest, SwitchesMakeTheirDependentsInactive)
{
    BoxLog log;
    FilterEffDlg dialog;
    QWidget* const particleInputs[] = {dialog.offset, dialog.particlesPerType, dialog.randomSeed};
    for (QWidget* w : particleInputs)
        EXPECT_FALSE(inactive(w));
    dialog.initialParticles->setChecked(true);
    for (QWidget* w : particleInputs)
        EXPECT_TRUE(inactive(w));
    dialog.initialParticles->setChecked(false);
    for (QWidget* w : particleInputs)
        EXPECT_FALSE(inactive(w));

    // The offset input is found by its settings key among all the dialog's descendants.
    UintInput* offsetInput = nullptr;
    for (UintInput* input : dialog.findChildren<UintInput*>())
        if (input->key == QLatin1String("DirichletBoundaryOffset"))
            offsetInput = input;
    ASSERT_NE(offsetInput, nullptr);
    // Switched on explicitly first, so the test does not depend on the initial state.
    dialog.derozuv->switchInput()->setChecked(true);
    EXPECT_FALSE(inactive(dialog.derozuvParallel));
    EXPECT_FALSE(inactive(offsetInput));
    dialog.derozuv->switchInput()->setChecked(false);
    EXPECT_TRUE(inactive(dialog.derozuvParallel));
    EXPECT_TRUE(inactive(offsetInput));
}

// Which results can serve as flow field, with the reason for each refusal.
TEST_F(FilterEffDlgTest, ChecksFlowFieldFiles)
{
    const QString hydrelo = writeResult("hydrelo", "Hydrelo:SolveDORizize", Release2017);
    const QString noZ = writeResult("noz", "Hydrelo:SolveDORizize", Release2017,
                                    [](ResultPage& p) { p.resultMap.remove("PressureDropZ"); });
    const QString noFluid = writeResult("nofluid", "Hydrelo:SolveDORizize", Release2017, [](ResultPage& p) {
        p.inputMap.remove("ConstituentMaterials:ChosenFluid:Density");
    });
    const QString computed = writeResult("eff", "Colamer:Efficiency", Release2017);
    // An efficiency result that itself loaded its flow holds no field of its own, which its solver
    // entry LOAD reveals.
    const QString loaded = writeResult("effload", "Colamer:Efficiency", Release2017,
                                       [](ResultPage& p) { p.inputMap.put("FlowSolver:Solver", "LOAD"); });
    const QString old = writeResult("old", "Hydrelo:SolveDORizize", Release2014);
    const QString other = writeResult("other", "Stratavo:TrackParticles", Release2017);
    const QString missing = QDir::current().absoluteFilePath("missing.tsr");
    const struct
    {
        QString path;
        bool ok;
        QString reason;
    } cases[] = {
        {hydrelo, true, {}},
        {computed, true, {}},
        {noZ, false, "Flow field result '" + noZ + "' does not contain a Z-direction flow."},
        {noFluid, false, "Result '" + noFluid + "' does not contain Viscosity and Density Data."},
        {loaded, false, "Result '" + loaded + "' does not contain a computed flow field."},
        {old, false, "Result files from Tessaro 2014 or earlier versions are not supported."},
        // A file that cannot be read keeps the reader's present release.
        {missing, false, "Flow field result '" + missing + "' is not a valid .tsr file."},
        {other, false, "Result '" + other + "' is neither a Hydrelo or Colamer:Efficiency result."},
        {QString(), false, "untouched"},
    };
    BoxLog log;
    FilterEffDlg dialog;
    for (const auto& c : cases) {
        // Set anew for every case, so a reason must come from this very call. The empty path keeps
        // the word, which shows that it is refused without any message.
        dialog.message = "untouched";
        EXPECT_EQ(dialog.checkFlowFieldFile(c.path), c.ok) << c.path.toStdString();
        if (!c.ok) {
            EXPECT_EQ(dialog.message, c.reason);
        }
    }
}

// The values of a loaded field come from the result map and input map of a
// present result, from the parameter map of a 2015 efficiency result.
TEST_F(FilterEffDlgTest, LoadsAndRescalesAFlowField)
{
    // Stored with ten digits, shown with six.
    const QString eff = writeResult("eff", "Colamer:Efficiency", Release2017, [](ResultPage& p) {
        p.inputMap.put("ConstituentMaterials:Temperature", 293.1523);
        p.inputMap.put("ConstituentMaterials:ChosenFluid:Viscosity", 1.834567891e-05);
        p.inputMap.put("ConstituentMaterials:ChosenFluid:Density", 998.2071);
    });
    // The standard entries 0.2, 40, 300 and the fluid name remain in the file beside these.
    // Reading 0.5, 7 and 280 below thus proves that the 2015 places were used.
    const QString eff2015 = writeResult("eff2015", "Colamer:Efficiency", Release2015, [](ResultPage& p) {
        p.parameterMap.put("Velocity", 0.5);
        p.parameterMap.put("PressureDrop", 7.0);
        p.parameterMap.put("Viscosity", 2.000000123e-5);
        p.parameterMap.put("Density", 1.1);
        p.inputMap.put("Temperature", 280.0);
    });
    const QString other = writeResult("stokes", "Hydrelo:SolveSomethingElse", Release2017);
    BoxLog log;
    FilterEffDlg dialog;

    dialog.loadFlowFieldFile(eff);
    EXPECT_EQ(dialog.velocityEdit->text(), "0.2");
    EXPECT_EQ(dialog.pressureDropLabel->text(), "40 Pa");
    EXPECT_EQ(dialog.fluidLabel->text(), "Air");
    EXPECT_EQ(dialog.temperatureLabel->text(), "293.152 K");
    EXPECT_EQ(dialog.viscosityLabel->text(), "1.83457e-05 kg/(ms)");
    EXPECT_TRUE(dialog.densityLabel->text().startsWith("998.207 kg/m"));
    // Asks for the box's own state relative to its parent. Plain isEnabled would also be false
    // when the surrounding tab is disabled, as it is unless LOAD is the chosen source.
    EXPECT_TRUE(dialog.rescale->isEnabledTo(dialog.rescale->parentWidget()));
    dialog.rescale->setChecked(true);
    dialog.velocityEdit->setText("0.4");
    // Pressure drop scales linearly with velocity: 40 Pa * 0.4 / 0.2 = 80 Pa. The handler is
    // called directly because setText does not emit the signals of a user's edit.
    dialog.scalingChanged();
    EXPECT_EQ(dialog.pressureDropLabel->text(), "80 Pa");

    dialog.loadFlowFieldFile(eff2015);
    // Rescaling was on for the previous file; loading a new one switches it off, and the edit
    // shows the new file's own velocity.
    EXPECT_FALSE(dialog.rescale->isChecked());
    EXPECT_EQ(dialog.velocityEdit->text(), "0.5");
    EXPECT_EQ(dialog.pressureDropLabel->text(), "7 Pa");
    // The name "Air" is still in the input map but is not taken for a 2015 result.
    EXPECT_EQ(dialog.fluidLabel->text(), "Manual");
    EXPECT_EQ(dialog.viscosityLabel->text(), "2e-05 kg/(ms)");
    EXPECT_TRUE(dialog.densityLabel->text().startsWith("1.1 kg/m"));
    EXPECT_EQ(dialog.temperatureLabel->text(), "280 K");

    // Another flow command of the module passes but cannot be rescaled.
    ASSERT_TRUE(dialog.checkFlowFieldFile(other));
    dialog.loadFlowFieldFile(other);
    EXPECT_FALSE(dialog.rescale->isEnabledTo(dialog.rescale->parentWidget()));
}

// A present result hands the materials of its flow computation to the
// panel; a 2015 efficiency result leaves the panel as it is.
TEST_F(FilterEffDlgTest, LoadedFieldTakesOverTheMaterialsUnlessFrom2015)
{
    BoxLog log;
    SettingsMap materials;
    {
        // A first dialog serves only to produce a complete set of settings with row 4 porous,
        // which then becomes the input map of both files.
        FilterEffDlg source;
        ConstituentMaterial porous;
        porous.setManualPorous();
        source.materials->materialChoosers[4]->setMaterial(porous);
        source.writeToMap(materials);
    }
    // Replaces the whole input map, including the standard fluid entries of writeResult.
    const auto withMaterials = [&materials](ResultPage& p) { p.inputMap = materials; };
    const QString present = writeResult("present", "Colamer:Efficiency", Release2017, withMaterials);
    const QString old = writeResult("old", "Colamer:Efficiency", Release2015, withMaterials);

    FilterEffDlg dialog;
    const int before = dialog.materials->materialChoosers[4]->getMaterial().materialType;
    // If the row were already porous, the check after the second load would prove nothing.
    ASSERT_NE(before, 2);
    // The 2015 file has to be loaded first, since the present one changes row 4 for good.
    dialog.loadFlowFieldFile(old);
    EXPECT_EQ(dialog.materials->materialChoosers[4]->getMaterial().materialType, before);
    dialog.loadFlowFieldFile(present);
    EXPECT_EQ(dialog.materials->materialChoosers[4]->getMaterial().materialType, 2);
}

// Rescale off hands the loaded velocity to the command, not the edit's text;
// a field at rest shows no pressure drop rather than an infinite one.
TEST_F(FilterEffDlgTest, WritesTheRescaledVelocity)
{
    const QString eff = writeResult("eff", "Colamer:Efficiency", Release2017);
    // With a mean velocity of zero the ratio used for rescaling has no finite value.
    const QString rest = writeResult("rest", "Colamer:Efficiency", Release2017,
                                     [](ResultPage& p) { p.resultMap.put("MeanVelocity", 0.0); });
    BoxLog log;
    current().put(kCommand + ":FlowSolver:TSRFileName", eff);
    current().put(kCommand + ":FlowSolver:Rescale", true);
    current().put(kCommand + ":FlowSolver:RescaledVelocity", 0.3);
    // Construction loads the stored file and then applies the stored rescaling: 40 Pa * 0.3 / 0.2
    // = 60 Pa.
    FilterEffDlg dialog;
    EXPECT_EQ(dialog.flowFileEdit->text(), eff);
    EXPECT_TRUE(dialog.rescale->isChecked());
    EXPECT_EQ(dialog.velocityEdit->text(), "0.3");
    EXPECT_EQ(dialog.pressureDropLabel->text(), "60 Pa");

    SettingsMap map;
    dialog.writeToMap(map);
    EXPECT_DOUBLE_EQ(map.getDouble("FlowSolver:RescaledVelocity"), 0.3);
    dialog.rescale->setChecked(false);
    // This text must not reach the map: with rescaling off, the 0.2 from the file is written.
    dialog.velocityEdit->setText("0.9");
    dialog.writeToMap(map);
    EXPECT_FALSE(map.getBool("FlowSolver:Rescale"));
    EXPECT_DOUBLE_EQ(map.getDouble("FlowSolver:RescaledVelocity"), 0.2);

    dialog.loadFlowFieldFile(rest);
    dialog.rescale->setChecked(true);
    dialog.velocityEdit->setText("0.1");
    dialog.scalingChanged();
    EXPECT_EQ(dialog.pressureDropLabel->text(), "- Pa");

    // A path that fails its check leaves "??" and no box.
    current().put(kCommand + ":FlowSolver:TSRFileName", QString());
    // Drops what the earlier steps logged, so that only the construction of the next dialog is
    // judged.
    log.clear();
    FilterEffDlg empty;
    for (QLabel* label : {empty.fluidLabel, empty.viscosityLabel, empty.densityLabel, empty.temperatureLabel,
                          empty.pressureDropLabel})
        EXPECT_EQ(label->text(), "??");
    EXPECT_EQ(empty.velocityEdit->text(), "??");
    EXPECT_FALSE(log.text().contains("**"));
}

TEST_F(FilterEffDlgTest, BrowsingShowsTheReasonOfARefusedFile)
{
    const QString other = writeResult("other", "Stratavo:TrackParticles", Release2017);
    const QString eff = writeResult("eff", "Colamer:Efficiency", Release2017);
    BoxLog log;
    FilterEffDlg dialog;
    testing::ScriptedFileDialogs files;
    // Handed out in order: the first click gets the refused file, the second the accepted one.
    files.answers << other << eff;
    dialog.flowBrowseClicked();
    EXPECT_TRUE(log.text().contains(BoxLog::box("Critical", "Error", "Result '" + other
                                                    + "' is neither a Hydrelo or Colamer:Efficiency result.")))
        << log.text().toStdString();
    EXPECT_EQ(dialog.flowFileEdit->text(), "");
    dialog.flowBrowseClicked();
    EXPECT_EQ(dialog.flowFileEdit->text(), eff);
    // Two entries for two clicks: a refusal does not open the file choice again by itself.
    EXPECT_EQ(files.asked(), (QStringList{"EfficiencyFlow|Tessaro Result Files (*.tsr)",
                                          "EfficiencyFlow|Tessaro Result Files (*.tsr)"}));
}

// Too short an inflow region: Yes embeds the missing layers, No keeps the
// structure, Cancel keeps the dialog open.
TEST_F(FilterEffDlgTest, ShortInflowRegionAsksForLayers)
{
    // 3 empty slices at 10 um; the largest default particle (16.84 um) and an
    // offset of 10 um need ceil(2.684) + 2 = 5.
    const auto prepare = [this] {
        // Run anew for each answer, as Yes changes the structure and OK the settings. The settings
        // follow the structure because the pore of a new structure holds no fluid.
        setStructure(3, 3, 8, 1e-5, 3);
        current() = SettingsStore::instance().builtinDefaults;
        current().put(kCommand + ":InitialParticlePosition", 1e-5);
    };
    const QString question =
        "Inflow region not large enough!/For a maximum particle (collision) diameter of 1.684e-05 m and a particle "
        "offset of 1e-05 m at least 5 Voxels are needed as inflow region. \nOnly 3 voxels are currently avalaible as "
        "inflow.\n\nDo you want to add the inflow region now?";
    {
        prepare();
        // Declared before the dialog and thus destroyed after it, so the dialog never outlives the
        // box host.
        AnsweredBoxes boxes;
        FilterEffDlg dialog;
        boxes.answers << MsgNo;
        dialog.clickedOk();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(boxes.texts.contains(question)) << boxes.texts.join("\n").toStdString();
        // No accepts the dialog with the short inflow region and leaves the grid at its 8 slices.
        EXPECT_EQ(TS::instance().getVG()->nz(), 8);
    }
    {
        prepare();
        AnsweredBoxes boxes;
        FilterEffDlg dialog;
        boxes.answers << MsgCancel;
        dialog.clickedOk();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.message, "Please adjust particle size or particle offset.");
        // This second box finds no prepared answer left and gets its default button.
        EXPECT_TRUE(boxes.texts.contains("Can't Apply/Please adjust particle size or particle offset."));
        // What was written stays.
        EXPECT_DOUBLE_EQ(current().getDouble(kCommand + ":InitialParticlePosition"), 1e-5);
        EXPECT_EQ(TS::instance().getVG()->nz(), 8);
    }
    {
        prepare();
        AnsweredBoxes boxes;
        FilterEffDlg dialog;
        boxes.answers << MsgYes;
        IntAnswer layers;
        // Yes leads on to an integer question that blocks clickedOk until the poll accepts it with
        // its initial value.
        layers.run([&] { dialog.clickedOk(); });
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << boxes.texts.join("\n").toStdString();
        EXPECT_EQ(layers.label, "Add inflow region");
        // 5 slices needed less 3 present gives 2, which is both the proposal and the smallest
        // number allowed, so the region cannot be made too short again.
        EXPECT_EQ(layers.value, 2);
        EXPECT_EQ(layers.minimum, 2);
        EXPECT_EQ(layers.maximum, 500);
        EXPECT_EQ(current().getInt("Morvane:Embed:ZMinus"), 2);
        EXPECT_EQ(current().getInt("Morvane:Embed:ZPlus"), 0);
        // The grid is fetched again after embedding instead of using an earlier pointer, and must
        // exist before it is read below.
        ASSERT_NE(TS::instance().getVG(), nullptr);
        EXPECT_EQ(TS::instance().getVG()->nz(), 10);
        // The 3 old empty slices and the 2 new ones are slices 0 to 4. Slice 5 is the first solid
        // one, with 3 * 3 = 9 voxels, which shows that the layers were added on the inflow side.
        EXPECT_EQ(TS::instance().getVG()->sliceCount('Z', 4, -1), 0u);
        EXPECT_EQ(TS::instance().getVG()->sliceCount('Z', 5, -1), 9u);
    }
}

}  // namespace
}  // namespace tessaro
