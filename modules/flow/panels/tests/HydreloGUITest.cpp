/*
 * Tests the flow panel from its list of solvers to a finished computation. The light tests compare
 * the list, the keys and the dialogs with fixed tables of names. The heavier ones build a small
 * plate structure, store settings for the explicit-jump solver and click the panel's own buttons,
 * then look at the settings, the logged boxes, the recorded command names and the result file. The
 * fixture installs the recorder before each test and puts the solver's directory on the search
 * path.
 */
#include "modules/flow/panels/HydreloGUI.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdRecording.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "core/results/ResultInfo.h"
#include "gui/dialogs/TDialog.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "solverrun/widgets/ComputationBox.h"
#include "structure/grid/VG.h"
#include "app/commands/tests/NameRecorder.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

using testing::BoxLog;

using Recorder = testing::NameRecorder;

// Plates across z: a gap of h fluid voxels, then one solid layer.
void setPlates(int h, double voxelLength)
{
    auto vg = std::make_unique<VG>();
    // The grid has h + 1 layers: z from 0 to h - 1 is the gap and z = h is solid. With h = 4 that
    // makes five layers, four of them open.
    vg->resize(4, 4, h + 1);
    for (int z = 0; z <= h; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                vg->set(x, y, z, z == h ? 1 : 0);
    // The statistics are gathered before the move below, after which vg is null.
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), voxelLength);
}

class HydreloGUITest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        static bool pathSet = false;
        // The environment outlives a single test, so the static flag keeps the directory from
        // being prepended again for each one. Standing first, it is searched before the rest of
        // the path.
        if (!pathSet) {
            qputenv("PATH", QByteArray(TESSARO_PDESOLVER_DIR) + ':' + qgetenv("PATH"));
            pathSet = true;
        }
        setMacroRecorder(&recorder);
    }
    // The recorder is a member of the fixture and is destroyed with it, so the global pointer has
    // to be cleared here.
    void TearDown() override { setMacroRecorder(nullptr); }

    static QStringList listed(HydreloGUI& panel)
    {
        QStringList texts;
        QComboBox* combo = panel.solverChoice()->comboBox();
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }
    static void select(HydreloGUI& panel, const QString& text)
    {
        QComboBox* combo = panel.solverChoice()->comboBox();
        const int index = combo->findText(text);
        combo->setCurrentIndex(index);
        // Qt emits activated for a user's choice but not for setCurrentIndex, so the signal is
        // sent by hand to imitate a real selection.
        emit combo->activated(index);
    }
    // The explicit-jump run of the plates along x, to a residual.
    static void ejSettings()
    {
        SettingsMap& current = SettingsStore::instance().current;
        // The old block is removed first, so that the run sees these settings and no leftovers.
        current.remove("Hydrelo:SolveDORizize");
        current.setPrefix("Hydrelo:SolveDORizize");
        // The text is read below the prefix, so its sections land under the command name.
        // Material00 is the fluid and Material01 the solid, which matches the voxel values 0 and 1
        // that setPlates writes.
        ASSERT_TRUE(current.readString(
            "<SolverData>\nDirectionEnabledX 1\nDirectionEnabledY 0\nDirectionEnabledZ 0\nAddInletOutlet false\n"
            "NormalBcType Periodic\nUseResidual true\nResidual 1e-9\nUseTolerance false\nUseErrorBound false\n"
            "MaxNumberOfIterations 200000\nMaximalSolverRunTime 1\nExperimentIO PressureDrop\n"
            "PressureDifference 0.02\nFileName Plates.tsr\nTangentialBcYInX Periodic\nTangentialBcZInX Periodic\n"
            "TangentialBcXInY Periodic\nTangentialBcZInY Periodic\nTangentialBcXInZ Periodic\n"
            "TangentialBcYInZ Periodic\nRestartSaveIntervalTime 6\n<Parallelization>\nMode SEQUENTIAL\n</Parallelization>\n"
            "</SolverData>\n<ConstituentMaterials>\nTemperature 293.15\n<Material00>\nType Fluid\nName Manual\n"
            "<FluidProperties>\nDensity 1.2\nViscosity 1.8e-5\n</FluidProperties>\n</Material00>\n<Material01>\n"
            "Type Solid\nName Manual\n</Material01>\n<ChosenFluid>\nFluid Manual\nDensity 1.2\nViscosity 1.8e-5\n"
            "</ChosenFluid>\n</ConstituentMaterials>\n"))
            << current.errorText().toStdString();
        // Later lookups use full names and would miss their keys if the prefix stayed.
        current.resetPrefix();
    }

    Recorder recorder;
};

TEST_F(HydreloGUITest, ListsElevenComputationsWithTheCfdEntryLast)
{
    HydreloGUI panel(nullptr);
    EXPECT_EQ(panel.title(), "Hydrelo");
    const QStringList expected = {"Stokes (EJ)",
                                  "Stokes (DurozoZUV)",
                                  "Stokes-Brinkman (DurozoZUV)",
                                  "Navier-Stokes (DurozoZUV)",
                                  "Navier-Stokes-Brinkman (DurozoZUV)",
                                  "Stokes (Ramix)",
                                  "Stokes-Brinkman (Ramix)",
                                  "Navier-Stokes (Ramix)",
                                  "Navier-Stokes-Brinkman (Ramix)",
                                  "Forchheimer Approximation",
                                  "Navier-Stokes (Fluent)"};
    // Twelve keys give eleven entries, because "Stokes-Brinkman (EJ)" is hidden. The exact
    // comparison covers the order as well.
    EXPECT_EQ(listed(panel), expected);
    EXPECT_EQ(panel.solverChoice()->getCurrentKey(), 0);
    EXPECT_FALSE(panel.estimateButton()->isHidden());
    EXPECT_EQ(panel.estimateButton()->text(), "Estimate Memory && Disk-Space");

    select(panel, "Navier-Stokes (Fluent)");
    EXPECT_EQ(panel.solverChoice()->getCurrentKey(), 2);
    EXPECT_TRUE(panel.estimateButton()->isHidden());
    // The button must be disabled as well as hidden, and choosing another solver afterwards must
    // undo both.
    EXPECT_FALSE(panel.estimateButton()->isEnabled());
    select(panel, "Forchheimer Approximation");
    EXPECT_FALSE(panel.estimateButton()->isHidden());
    EXPECT_TRUE(panel.estimateButton()->isEnabled());
    EXPECT_EQ(panel.estimateButton()->text(), "Estimate Memory && Disk-Space");
}

// Covers key 1 too, which the list does not offer but createCommand still serves. The keys just
// outside the range, -1 and 12, must give null.
TEST_F(HydreloGUITest, EveryKeyCreatesTheCommandOfItsRow)
{
    const std::vector<std::pair<int, QString>> rows = {
        {0, "Hydrelo:SolveDORizize"},
        {1, "Hydrelo:SolveDORizizeBrinkman"},
        {2, "Hydrelo:SolveFluent"},
        {3, "Hydrelo:SolveDurozoZUVStokes"},
        {4, "Hydrelo:SolveDurozoZUVStokesBrinkman"},
        {5, "Hydrelo:SolveDurozoZUVNavierStokes"},
        {6, "Hydrelo:SolveDurozoZUVNavierStokesBrinkman"},
        {7, "Hydrelo:SolveRamixStokes"},
        {8, "Hydrelo:SolveRamixStokesBrinkman"},
        {9, "Hydrelo:SolveRamixNavierStokes"},
        {10, "Hydrelo:SolveRamixNavierStokesBrinkman"},
        {11, "Hydrelo:SolveForchheimer"},
    };
    for (const auto& [key, name] : rows) {
        std::unique_ptr<Cmd> command = HydreloGUI::createCommand(key);
        ASSERT_NE(command, nullptr) << key;
        EXPECT_EQ(command->getName(), name) << key;
    }
    EXPECT_EQ(HydreloGUI::createCommand(-1), nullptr);
    EXPECT_EQ(HydreloGUI::createCommand(12), nullptr);
}

TEST_F(HydreloGUITest, EditOpensTheDialogThatWritesUnderTheCommandName)
{
    const std::vector<std::pair<QString, QString>> rows = {
        {"Stokes (EJ)", "Hydrelo:SolveDORizize"},
        {"Navier-Stokes-Brinkman (DurozoZUV)", "Hydrelo:SolveDurozoZUVNavierStokesBrinkman"},
        {"Navier-Stokes (Ramix)", "Hydrelo:SolveRamixNavierStokes"},
        {"Stokes-Brinkman (Ramix)", "Hydrelo:SolveRamixStokesBrinkman"},
        {"Forchheimer Approximation", "Hydrelo:SolveForchheimer"},
        {"Navier-Stokes (Fluent)", "Hydrelo:SolveFluent"},
    };
    HydreloGUI panel(nullptr);
    BoxLog log;
    for (const auto& [text, command] : rows) {
        select(panel, text);
        QString opened;
        // The click below blocks inside the dialog's exec, so the timer is queued first and fires
        // in the dialog's own event loop. It notes the command name and rejects the dialog, which
        // lets exec return. If no TDialog is open, the name stays empty and the comparison fails.
        QTimer::singleShot(0, [&opened] {
            if (auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget())) {
                opened = dialog->commandName();
                dialog->reject();
            }
        });
        panel.editButton(panel.solverChoice()->getCurrentKey())->click();
        EXPECT_EQ(opened, command) << text.toStdString();
    }
    EXPECT_TRUE(panel.editButton(2)->isEnabled());
}

TEST_F(HydreloGUITest, RecordRecordsWithoutEstimateUnderTheSelectedName)
{
    setPlates(4, 1e-6);
    ejSettings();
    HydreloGUI panel(nullptr);
    BoxLog log;
    // Recording goes through compute with run set to false: the command name reaches the recorder
    // and the flag is written as 0, but nothing is computed, hence no Plates.tsr.
    panel.computationBox()->recordButton()->click();
    EXPECT_EQ(recorder.recorded, QStringList{"Hydrelo:SolveDORizize"}) << log.text().toStdString();
    SettingsMap& current = SettingsStore::instance().current;
    EXPECT_EQ(current.getString("Hydrelo:SolveDORizize:EstimateMemory"), "0");
    EXPECT_EQ(log.text(), BoxLog::box("Information", "Hydrelo",
                                      "Command successfully recorded as macro.\n No results calculated yet!"));
    EXPECT_FALSE(QFileInfo::exists("Plates.tsr"));

    // The flag goes under the selected command's name only.
    select(panel, "Navier-Stokes (Ramix)");
    // The 1 must be overwritten with 0, and the key removed on the next line must not come back.
    // Together they show that the flag follows the selection.
    current.put("Hydrelo:SolveRamixNavierStokes:EstimateMemory", 1);
    current.remove("Hydrelo:SolveDORizize:EstimateMemory");
    panel.computationBox()->recordButton()->click();
    EXPECT_EQ(current.getString("Hydrelo:SolveRamixNavierStokes:EstimateMemory"), "0");
    EXPECT_FALSE(current.contains("Hydrelo:SolveDORizize:EstimateMemory"));

    // Nothing selected: no button does anything.
    panel.solverChoice()->comboBox()->setCurrentIndex(-1);
    current.remove("Hydrelo:SolveRamixNavierStokes:EstimateMemory");
    log.clear();
    recorder.recorded.clear();
    panel.computationBox()->recordButton()->click();
    panel.estimateButton()->click();
    panel.editButton(0)->click();
    EXPECT_EQ(log.text(), "");
    EXPECT_TRUE(recorder.recorded.isEmpty());
    EXPECT_FALSE(current.contains("Hydrelo:SolveRamixNavierStokes:EstimateMemory"));
}

TEST_F(HydreloGUITest, RunOfStokesEJRunsTheSolverAndOpensTheResult)
{
    const int h = 12;
    const double a = 1e-6;
    setPlates(h, a);
    ejSettings();
    HydreloGUI panel(nullptr);
    BoxLog log;

    // The estimate runs the solver for its estimate only: no result file.
    panel.estimateButton()->click();
    SettingsMap& current = SettingsStore::instance().current;
    EXPECT_EQ(current.getString("Hydrelo:SolveDORizize:EstimateMemory"), "1");
    // This also proves that the file found later comes from the run and not from the estimate.
    EXPECT_FALSE(QFileInfo::exists("Plates.tsr")) << log.text().toStdString();
    EXPECT_FALSE(log.text().contains("** Critical **")) << log.text().toStdString();

    log.clear();
    panel.computationBox()->runButton()->click();
    // The estimate left a 1 here, and the ordinary run has to set it back to 0.
    EXPECT_EQ(current.getString("Hydrelo:SolveDORizize:EstimateMemory"), "0");
    EXPECT_FALSE(log.text().contains("** Critical **")) << log.text().toStdString();
    const ResultInfo info(QFileInfo("Plates.tsr").absoluteFilePath());
    ASSERT_TRUE(info.isValid());
    SettingsMap results = info.getResultMap();
    // Plane Poiseuille flow between the plates, over the whole cross-section.
    const double phi = double(h) / (h + 1);
    // For h = 12 and a = 1e-6, phi is 12/13, about 0.923, and the gap alone gives 144e-12 / 12 =
    // 1.2e-11. Their product is about 1.108e-11, and the solver may differ from it by 2 percent.
    const double expected = phi * h * h * a * a / 12.0;
    EXPECT_NEAR(results.getDouble("Permeability11"), expected, 0.02 * expected);
    // The written result is handed to the load command.
    EXPECT_EQ(QFileInfo(current.getString("Tessaro:LoadTsrFile:FileNames")).absoluteFilePath(),
              QFileInfo("Plates.tsr").absoluteFilePath());
    EXPECT_TRUE(recorder.recorded.contains("Hydrelo:SolveDORizize"));
}

}  // namespace
}  // namespace tessaro
