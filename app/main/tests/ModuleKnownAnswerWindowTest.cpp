// The diffusion, conductivity, acoustics and two-phase panels of the window as
// start-up builds it, on structures with known answers: each entry's Edit
// opens its dialog, Record writes the dialog's block into the macro being
// recorded, Run computes with the real solvers, and the desktop program
// replaying the recording, or the session macro of the runs ("-s"), gives the
// same results. Plates give the
// porosity for diffusivity and conductivity, slits the exact acoustic
// parameters, a bundle of three tubes the Young-Laplace entry of its widest.
// The acoustic database editor, opened from the panel, keeps an edit.
#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/commands/ColamerCmd_12R1.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "app/generalcommands/GeneralCommandTable.h"
#include "app/macros/MacroRecorder.h"
#include "app/macros/SessionMacro.h"
#include "app/macros/dialogs/MacroStartDialog.h"
#include "app/main/MacroActions.h"
#include "app/main/ModuleCommandTables.h"
#include "app/main/Startup.h"
#include "app/main/tests/KeptFiles.h"
#include "core/results/ResultInfo.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/tests/LogCapture.h"
#include "core/testsupport/AppProgramRun.h"
#include "gui/dialogs/TDialog.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/TextInput.h"
#include "gui/mainwindow/MainWnd.h"
#include "gui/mainwindow/ModulePanels.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "modules/acoustics/MaterialFile.h"
#include "modules/acoustics/dialogs/SonivarInputDlg.h"
#include "modules/acoustics/panels/SonivarGUI.h"
#include "modules/conductivity/panels/CaldovarGUI.h"
#include "modules/diffusion/panels/OsmivarGUI.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "modules/twophase/panels/ImbuvarGUI.h"
#include "solverrun/dialogs/SolverDialog.h"
#include "solverrun/widgets/ComputationBox.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tessaro {
namespace {

// The name the settings hold before a dialog opens; the test types the
// row's result name over it in the dialog.
const QString primedName = QStringLiteral("primed.tsr");

// Material 0 is the named fluid of the data base, the others manual solids.
void writeStructure(const QString& file, int nx, int ny, int nz, double voxelLength, const QString& fluid,
                    const std::function<bool(int, int, int)>& solid)
{
    // Each voxel becomes material 1 where the predicate is true and material 0 elsewhere, so the
    // predicate describes the solid and the named fluid fills the rest.
    VG grid;
    grid.resize(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                grid.set(x, y, z, solid(x, y, z) ? 1 : 0);
    grid.gatherStatistics();
    VolumeFileTST::MaterialList materials;
    // The grid holds only the indices 0 and 1, yet the remaining list entries are set as manual
    // solids too, so that no entry is left without a choice.
    materials[0].makeFluid(fluid);
    for (std::size_t i = 1; i < materials.size(); ++i)
        materials[i].setManualSolid();
    VolumeFileTST tst(file);
    tst.setConstituentMaterials(materials);
    // A failed ASSERT leaves only this helper. The test goes on and then stops at a later step
    // that needs the file.
    ASSERT_TRUE(tst.writeStructure(grid, voxelLength));
}

// Tubes of radii 4, 7 and 11 voxels along z (squared distance to the axis at
// most R^2); the widest has the inscribed radius sqrt(122).
int tubeAt(int x, int y)
{
    // The tubes cover x = 2..10, 13..27 and 30..52, and the widest covers y = 1..23. They neither
    // touch each other nor reach the sides of the 54 x 25 section, so the order of the search does
    // not matter. The nearest voxel centre outside the widest tube is at (11, 1) from the axis,
    // 11^2 + 1^2 = 122, hence the sqrt(122).
    const int radii[3] = {4, 7, 11};
    const int centresX[3] = {6, 20, 41};
    for (int t = 0; t < 3; ++t) {
        const int dx = x - centresX[t], dy = y - 12;
        if (dx * dx + dy * dy <= radii[t] * radii[t])
            return t;
    }
    // No tube: the caller that writes the bundle takes a negative result as solid.
    return -1;
}

double widestTubeShare()
{
    // The section is the same at each z, so counting one slice is enough. The tubes hold 49, 149
    // and 377 voxels, which gives 377 / 575 = 0.6557. The loop limits must stay equal to the x and
    // y size of the bundle written by the test.
    double widest = 0.0, pore = 0.0;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 54; ++x) {
            pore += tubeAt(x, y) >= 0;
            widest += tubeAt(x, y) == 2;
        }
    return widest / pore;
}

double youngLaplace(double radiusVoxels, double gamma, double thetaDegrees)
{
    // The factor 1e-6 is the voxel length of the bundle in metres and has to change with it. For r
    // = 11, gamma = 0.07275 and 40 degrees this gives 0.11146 / 1.1e-5, about 10133 Pa.
    return 2.0 * gamma * std::cos(thetaDegrees * M_PI / 180.0) / (radiusVoxels * 1e-6);
}

// The solid neither conducts nor lets anything diffuse, so transport goes through the gaps alone
// and the answers reduce to the pore fraction. The Osmivar and Caldovar rows share this block, and
// its fluid values must match the Air record below.
const QString diffusingAndConducting = QStringLiteral(
    "<ConstituentMaterials>\n<Material00>\nType Fluid\nName Manual\n"
    "<ThermalConductivity>\nBeta 0.026\n</ThermalConductivity>\n"
    "<DiffusionCoefficient>\nDiffusivity 2e-05\n</DiffusionCoefficient>\n</Material00>\n"
    "<Material01>\nType Solid\nName Manual\n"
    "<ThermalConductivity>\nBeta 0\n</ThermalConductivity>\n"
    "<DiffusionCoefficient>\nDiffusivity 0\n</DiffusionCoefficient>\n</Material01>\n"
    "<ChosenFluid>\nFluid Manual\n</ChosenFluid>\n</ConstituentMaterials>\n");

// The viscosity 1.8e-5 comes back in the expected flow resistivity of the Sonivar row, so the two
// must change together.
const QString airOfKnownViscosity = QStringLiteral(
    "<FlowSolverData>\n<Parallelization>\nMode SEQUENTIAL\n</Parallelization>\nUseResidual false\n"
    "Tolerance 1e-5\nUseTolerance true\nMaxNumberOfIterations 20000\nMaximalSolverRunTime 1\n</FlowSolverData>\n"
    "<ConstituentMaterials>\nTemperature 293.15\n<Material00>\nType Fluid\nName Manual\n<FluidProperties>\n"
    "Density 1.2\nViscosity 1.8e-5\n</FluidProperties>\n</Material00>\n<Material01>\nType Solid\nName Manual\n"
    "</Material01>\n<ChosenFluid>\nFluid Manual\nDensity 1.2\nViscosity 1.8e-5\n</ChosenFluid>\n"
    "</ConstituentMaterials>\n");

// Water displaced by air invading from z- (contact angle 40 degrees). The
// fluids are whole records, as the defaults hold them and the dialog reads them.
const QString drainageFromBelow = QStringLiteral(
    "Mode 3\nCurvatureMethod Classic\nNeighborhoodMode 26\nNonWettingPhaseReservoir 0,0,0,0,1,0\n"
    "WettingPhaseReservoir 0,0,0,0,0,1\nSaturationRadiusEnabled 0\nSaturationRadiusMin 1\nSaturationRadiusMax 10\n"
    "ExtendDomain false\nMinimalPressure 150\nStepSize 1\nWriteAllTstFiles false\n"
    "<ConstituentMaterials>\n<Material00>\nType Fluid\nName Water\n</Material00>\n"
    "<Material01>\nType Solid\nName Manual\n</Material01>\nContactAngleMode CONSTANT_CA\nContactAngle 40\n"
    "SurfaceTension 0.07275\n<InvadingFluid>\nType Fluid\nName Air\nFluid Air\nWettability NonWetting\n"
    "</InvadingFluid>\n<ReplacedFluid>\nType Fluid\nName Water\nFluid Water\n</ReplacedFluid>\n"
    "</ConstituentMaterials>\n");

// The fluids in the material data base of a settings folder: the two-phase
// dialog keeps only fluids the data base names, and the structures' air
// takes its conductivity and diffusivity from there (the blocks' values).
const char* const fluidFiles[][2] = {
    {"Air.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 1.2\nFlow:Viscosity 1.8e-05\n"
                "Thermal:Parameter None\nThermal:Type Isotropic\nThermal:Conductivity 0.026\n"
                "DiffusionCoefficient:Parameter None\nDiffusionCoefficient:Diffusivity 2e-05\n"},
    {"Water.txt", "Type Fluid\nFlow:Parameter None\nFlow:Density 998.234\nFlow:Viscosity 0.001\n"},
};

void writeFluidDataBase(const QString& folder)
{
    // mkpath also succeeds when the folder is already there, so the same helper serves the
    // installed settings folder and the new replay folders.
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const auto& file : fluidFiles) {
        QFile out(folder + QLatin1Char('/') + QLatin1String(file[0]));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Text));
        // The table holds only the lines inside the Material block; the header and the enclosing
        // tags are the same for each file and are added here.
        out.write(QByteArray("<Header>\nRelease 2017\n</Header>\n<Material>\n") + file[1] + "</Material>\n");
    }
}

// A known answer's checks on a result map; gives the checked numbers, which a
// replay must reproduce.
using Check = std::function<std::vector<double>(SettingsMap&)>;

void expectNear(const char* what, double value, double expected, double tolerance)
{
    // EXPECT rather than ASSERT: after one number is off, the remaining ones are still checked and
    // the values still go back to the caller for the replay comparison.
    EXPECT_NEAR(value, expected, tolerance) << what;
}

// One row drives the dialog, the recording, the run in the window and both replays. The command is
// at once the settings prefix, the source of the result file name and the key under which the
// window's numbers are kept, so no two rows may share a command.
struct KnownAnswerRow
{
    const char* module;
    // The key of the entry in the panel's chooser, as passed to selectKey.
    int key;
    const char* command;
    // Name of the structure file without its .tst ending.
    const char* structure;
    const char* fileKey;  // of the result file name, below the command
    QString block;        // what the dialog opens on, besides the file name
    Check check;
};

std::vector<KnownAnswerRow> knownAnswerRows()
{
    // The plates lie at x = 0 in a cell 8 voxels wide and run along z, so paths in z are straight
    // and the pore fraction of 0.875 is the whole effect.
    const double phi = 7.0 / 8.0;  // plates one voxel thick every eight
    // Of 13 voxels across, one is solid; the other 12 at 1e-5 m make a gap of 1.2e-4 m.
    const double w = 12 * 1e-5;    // slit gap
    const double slitPhi = 12.0 / 13.0;
    // The checks below capture these numbers by value, because they are called long after this
    // function has returned.
    const double share = widestTubeShare();
    return {
        {"Osmivar", 0, "Osmivar:LaplaceDiffusion", "Plates", "FileName",
         QStringLiteral("UseResidual true\nResidual 1e-10\nTolerance 0.0001\nUseTolerance true\n"
                        "MaxNumberOfIterations 20000\nConcentrationIn 1\nConcentrationOut 0\n"
                        "<Parallelization>\nMode SEQUENTIAL\n</Parallelization>\n")
             + diffusingAndConducting,
         [phi](SettingsMap& r) {
             // The expected value is 0.875 itself and not 0.875 * 2e-5, so this entry is read as a
             // ratio to the free diffusivity.
             expectNear("D33", r.getDouble("Diffusivity33"), phi, 1e-3);
             expectNear("kappa_z", r.getDouble("TortuosityFactorZ"), 1.0, 1e-3);
             return std::vector<double>{r.getDouble("Diffusivity33"), r.getDouble("TortuosityFactorZ")};
         }},
        {"Caldovar", 0, "Caldovar:SolveCalorvo", "Plates", "SolverData:FileName", diffusingAndConducting,
         [phi](SettingsMap& r) {
             // Parallel plates: the fluid's conductivity times its fraction.
             expectNear("lambda_33", r.getDouble("Conductivity33"), phi * 0.026, 1e-3 * phi * 0.026);
             // With a solid of conductivity 0 the expected value is 0.875 * 0.026 = 0.02275, met
             // to one part in a thousand.
             return std::vector<double>{r.getDouble("Conductivity33")};
         }},
        {"Sonivar", 1, "Sonivar:AllardJohnson", "Slits", "FlowSolverData:FileName", airOfKnownViscosity,
         [=](SettingsMap& r) {
             // Plane Poiseuille flow between plates, related to the whole cross-section through
             // the porosity: 12 * 1.8e-5 / (12/13 * 1.44e-8) = 16250 Pa s/m^2.
             const double sigma = 12 * 1.8e-5 / (slitPhi * w * w);
             // The porosity is a pure voxel count and can be met almost exactly; the flow value
             // below comes from an iterative solver and gets 2 percent.
             expectNear("porosity", r.getDouble("Porosity"), slitPhi, 1e-9);
             expectNear("flow resistivity", r.getDouble("FlowResistivityZ"), sigma, 0.02 * sigma);
             expectNear("alpha_inf", r.getDouble("TortuosityFactorZ"), 1.0, 1e-3);
             // Twice the pore volume over the pore surface: a gap w between two walls gives 2 * w
             // / 2 = w.
             expectNear("thermal length", r.getDouble("ThermalCharLength"), w, 0.05 * w);
             return std::vector<double>{r.getDouble("Porosity"), r.getDouble("FlowResistivityZ"),
                                        r.getDouble("TortuosityFactorZ"), r.getDouble("ThermalCharLength")};
         }},
        {"Imbuvar", 8, "Imbuvar:CapillaryPressure", "Bundle", "FileName", drainageFromBelow,
         [share](SettingsMap& r) {
             // Drainage I steps whole radii down from 12: the widest tube
             // fills at r = 11, the first below its inscribed radius.
             const std::vector<double> radii = r.getDoubleVector("RadiusVoxel");
             const std::vector<double> saturation = r.getDoubleVector("Saturation");
             const std::vector<double> pressure = r.getDoubleVector("Pressure");
             // Comparing doubles exactly works here because the radii are whole numbers, which a
             // double holds without rounding.
             const auto at = std::find(radii.begin(), radii.end(), 11.0);
             EXPECT_NE(at, radii.end());
             EXPECT_EQ(saturation.size(), radii.size());
             EXPECT_EQ(pressure.size(), radii.size());
             // The EXPECTs above do not stop the lambda, so this return protects the indexing
             // below. The first position is turned away as well, since the check reads the step
             // before r = 11.
             if (at == radii.end() || at == radii.begin() || saturation.size() != radii.size()
                 || pressure.size() != radii.size())
                 return std::vector<double>{};
             // With radii 12, 11, 10 and so on the row is 1: saturation[0] must still be 0 and
             // saturation[1] the widest tube's share.
             const std::size_t row = std::size_t(at - radii.begin());
             expectNear("saturation before", saturation[row - 1], 0.0, 1e-12);
             expectNear("widest tube's share", saturation[row], share, 0.02 * share);
             expectNear("Young-Laplace at r = 11", pressure[row], youngLaplace(11, 0.07275, 40),
                        1e-6 * pressure[row]);
             expectNear("end", saturation.back(), 1.0, 1e-9);
             // The number of steps goes back too, so a replay that takes more or fewer steps is
             // noticed even if the other two values agree.
             return std::vector<double>{saturation[row], pressure[row], double(radii.size())};
         }},
        {"Imbuvar", 4, "Imbuvar:DynamicSaturation", "Bundle", "FileName",
         QStringLiteral("ContactAngle 30\nSurfaceTension 0.07\nDirection 5\n"),
         [share](SettingsMap& r) {
             const std::vector<double> pressure = r.getDoubleVector("Pressure");
             // The share is a ratio of voxel counts, 377 / 575, so the tolerance can be far
             // tighter than the 2 percent of the drainage row.
             expectNear("bubble point saturation", r.getDouble("BubblePointSaturation"), share, 1e-9);
             EXPECT_FALSE(pressure.empty());
             // front() on an empty vector is undefined, and the EXPECT before it does not leave
             // the lambda.
             if (pressure.empty())
                 return std::vector<double>{};
             // This entry pressure uses the true inscribed radius, sqrt(122) = 11.045 voxels,
             // where the drainage row uses the whole step 11. It comes to about 10977 Pa.
             const double entry = youngLaplace(std::sqrt(122.0), 0.07, 30);
             expectNear("first invasion pressure", pressure.front(), entry, 1e-6 * entry);
             return std::vector<double>{r.getDouble("BubblePointSaturation"), pressure.front()};
         }},
    };
}

QString resultName(const KnownAnswerRow& row)
{
    // Osmivar:LaplaceDiffusion becomes Osmivar_LaplaceDiffusion.tsr. The window and the replays
    // use the same name and differ only in the folder.
    return QString::fromLatin1(row.command).replace(QLatin1Char(':'), QLatin1Char('_')) + QStringLiteral(".tsr");
}

// Each test gets a newly built main window with the commands, the panels and a session macro
// behind it. Much of that state is global to the process, so whatever SetUp installs, TearDown has
// to take back before the next test.
class ModuleKnownAnswerWindowTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        // The environment outlives a test, so the flag is static: the solver folder goes to the
        // front of PATH once per process instead of once per test.
        static bool pathSet = false;
        if (!pathSet) {
            qputenv("PATH", QByteArray(TESSARO_SOLVER_DIR) + ':' + qgetenv("PATH"));
            pathSet = true;
        }
        // The window exists; boxes go to the log and take their default.
        Config::instance().setMode(true, false);
        addFrameworkCommands();
        addGeneralCommands();
        // As start-up: the session macro makes its entries by command name.
        addSolverCommands();
        addAnalysisCommands();
        ConstituentMaterialsHost::install(&TS::instance());
        m_built.reset(createMainWindow());
        window = qobject_cast<MainWnd*>(m_built.get());
        // If this fails, the test body is skipped but TearDown still runs, so the steps there have
        // to cope with a session that was never made.
        ASSERT_NE(window, nullptr);
        connectMacroActions(*window);
        session = std::make_unique<SessionMacro>();
        session->setCommandRunner([](Cmd& cmd) { return Cmd::runInGui(cmd, true, QString()); });
    }
    void TearDown() override
    {
        // The files come back first and the loaded mark is cleared after that, so the next reader
        // of the data base does not keep this test's fluids.
        kept.restore();
        setMaterialDataBaseLoaded(false);
        // A test that stopped at an ASSERT may still be recording, and the recorder is shared by
        // the whole process.
        MacroRecorder::instance().stop();
        session.reset();
        // The global pointer is cleared before the window is destroyed, so that nothing can reach
        // a dead window through it.
        setProgramMainWindow(nullptr);
        m_built.reset();
        clearModulePanels();
        clearViewControlPages();
        ConstituentMaterialsHost::install(nullptr);
        TS::instance().deleteVG();
        Config::instance().setMode(false, false);
    }

    // The fluids into the settings folder's data base, whose installed files
    // come back when the test ends.
    void writeSettingsFluidDataBase()
    {
        // keep has to run before the write; afterwards it would save the test's own files in place
        // of the installed ones.
        const QString folder = Config::instance().getMaterialDataBaseFolder();
        for (const auto& file : fluidFiles)
            kept.keep(folder + QLatin1Char('/') + QLatin1String(file[0]));
        writeFluidDataBase(folder);
        // Without this, a data base read earlier would stay in use and the new files would go
        // unnoticed.
        setMaterialDataBaseLoaded(false);
    }

    // As the window's open entry loads a structure file.
    static void load(const QString& file)
    {
        // The command takes its file name from the settings, so the name must be there before the
        // command runs.
        SettingsStore::instance().current.put(QStringLiteral("Tessaro:LoadFile:FileName"), file);
        std::unique_ptr<Cmd> cmd = createCmd(QStringLiteral("Tessaro:LoadFile"));
        ASSERT_NE(cmd, nullptr);
        ASSERT_TRUE(Cmd::runInGui(*cmd, true)) << file.toStdString();
    }

    // Calls `answer` on the next modal widget of type T, once.
    template <typename T>
    static void onNextModal(std::function<void(T*)> answer)
    {
        // A modal dialog blocks the click that opens it, but its own event loop still serves
        // timers. Hence the call to this helper must come before the click, and the answer runs
        // while the click is still waiting.
        auto* poll = new QTimer(QCoreApplication::instance());
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            // No modal widget, or one of another type, leaves the timer running. A poll for an
            // inner dialog can therefore start while the outer one is still on top.
            if (!dialog)
                return;
            // Stopped before the answer, because the answer may open a dialog of its own whose
            // event loop would fire this timer again. deleteLater is used because the timer is
            // still delivering the signal that runs this code.
            poll->stop();
            poll->deleteLater();
            answer(dialog);
        });
        poll->start();
    }

    // The row's dialog gets the row's file name and, for the solver
    // dialogs, the z direction only, then OK.
    void answerDialog(const KnownAnswerRow& row)
    {
        // Both members survive from row to row; a leftover true would hide that this row's dialog
        // never opened.
        opened.clear();
        accepted = false;
        // The name is copied into the lambda, which runs only after this function has returned.
        onNextModal<TDialog>([this, name = resultName(row)](TDialog* dialog) {
            opened = dialog->commandName();
            bool named = false;
            // The file name field is found by the text it shows, not by its object name; endsWith
            // also accepts a folder in front.
            for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
                if (edit->text().endsWith(primedName)) {
                    edit->setText(name);
                    named = true;
                }
            // The added text makes the caller's comparison with the command fail and tells why in
            // its message.
            if (!named)
                opened += QStringLiteral(" (no field showed the file name)");
            if (auto* solver = qobject_cast<SolverDialog*>(dialog))
                for (int d = 0; d < 3; ++d)
                    solver->directionBoxes[static_cast<std::size_t>(d)]->setChecked(d == 2);
            dialog->clickedOk();
            // An OK that is refused leaves the dialog visible. It must then be closed by reject,
            // or the click that opened it would never return.
            accepted = !dialog->isVisible();
            if (!accepted)
                dialog->reject();
        });
    }

    // The visible page's button whose text starts with `text`.
    static QPushButton* visibleButton(QWidget* panel, const QString& text)
    {
        // isHidden is true only for widgets hidden themselves, while isVisible would also be false
        // whenever an ancestor is not shown. A button on a page that is turned away is not hidden
        // itself, so its parent is asked too.
        for (QPushButton* button : panel->findChildren<QPushButton*>())
            if (button->text().startsWith(text) && !button->isHidden() && button->parentWidget()
                && !button->parentWidget()->isHidden())
                return button;
        return nullptr;
    }

    static GuiComboBox* chooser(QWidget* panel)
    {
        // The panels are told apart by type, as each keeps its chooser in a member of its own.
        // qobject_cast accepts null, so a missing panel ends in the null at the bottom and one
        // check by the caller covers both cases.
        if (auto* p = qobject_cast<OsmivarGUI*>(panel))
            return p->choice;
        if (auto* p = qobject_cast<CaldovarGUI*>(panel))
            return p->choice;
        if (auto* p = qobject_cast<Sonivar::SonivarGUI*>(panel))
            return p->methodBox;
        if (auto* p = qobject_cast<ImbuvarGUI*>(panel))
            return p->choice;
        return nullptr;
    }

    static ComputationBox* runBox(QWidget* panel)
    {
        // The callers use the result unchecked; they rely on chooser having recognised the same
        // panel type before.
        if (auto* p = qobject_cast<OsmivarGUI*>(panel))
            return p->runBox;
        if (auto* p = qobject_cast<CaldovarGUI*>(panel))
            return p->runBox;
        if (auto* p = qobject_cast<Sonivar::SonivarGUI*>(panel))
            return p->runBox;
        if (auto* p = qobject_cast<ImbuvarGUI*>(panel))
            return p->runBox;
        return nullptr;
    }

    // Not an owner: it points into m_built and is valid only as long as that is.
    MainWnd* window = nullptr;
    std::unique_ptr<SessionMacro> session;
    // Written by the dialog's answer and read once the click that opened the dialog has returned.
    QString opened;
    bool accepted = false;
    testing::KeptFiles kept;

private:
    std::unique_ptr<QWidget> m_built;
};

TEST_F(ModuleKnownAnswerWindowTest, PanelRunsMeetTheirKnownAnswersAndTheRecordingReproducesThem)
{
    const auto plate = [](int x, int, int) { return x == 0; };
    writeStructure(project + "/Plates.tst", 8, 8, 16, 1e-6, QStringLiteral("Air"), plate);
    writeStructure(project + "/Slits.tst", 13, 2, 256, 1e-5, QStringLiteral("Air"), plate);
    // The size must match the loops of widestTubeShare and the voxel length must match the factor
    // in youngLaplace.
    writeStructure(project + "/Bundle.tst", 54, 25, 8, 1e-6, QStringLiteral("Water"),
                   [](int x, int y, int) { return tubeAt(x, y) < 0; });
    const std::vector<KnownAnswerRow> rows = knownAnswerRows();
    // Has to come before the first load, since the structures name their fluids and the values are
    // looked up in the data base.
    writeSettingsFluidDataBase();

    const QString macro = QStringLiteral("panels.tmc");
    // Set up before the trigger, which does not return until the start dialog is closed.
    onNextModal<MacroStartDialog>([&macro](MacroStartDialog* dialog) {
        dialog->usePython->setChecked(false);
        dialog->fileName->setText(macro);
        dialog->clickedOk();
    });
    window->startRecordingAction()->trigger();
    ASSERT_TRUE(MacroRecorder::isRecording());

    // Each entry's dialog writes its block, Record puts it into the macro.
    SettingsMap& current = SettingsStore::instance().current;
    for (const KnownAnswerRow& row : rows) {
        const QString command = QString::fromLatin1(row.command);
        SCOPED_TRACE(command.toStdString());
        // The name stays relative, so that a macro naming it can find the copy in its own replay
        // folder.
        load(QString::fromLatin1(row.structure) + QStringLiteral(".tst"));
        QWidget* panel = window->modulePanel(QString::fromLatin1(row.module));
        ASSERT_NE(chooser(panel), nullptr) << "no panel of " << row.module;
        // Choosing the entry also turns to its page, which is where visibleButton looks for the
        // Edit button.
        chooser(panel)->selectKey(row.key);
        // While the prefix is set, the keys of the block land below the command. It is taken off
        // again before the full keys are read further down.
        current.setPrefix(command);
        ASSERT_TRUE(current.readString(row.block)) << current.errorText().toStdString();
        // Written after the block, so the field is sure to show the name that answerDialog
        // searches for.
        current.put(QString::fromLatin1(row.fileKey), primedName);
        current.resetPrefix();

        QPushButton* edit = visibleButton(panel, QStringLiteral("Edit"));
        ASSERT_NE(edit, nullptr);
        answerDialog(row);
        edit->click();
        EXPECT_EQ(opened, command);
        ASSERT_TRUE(accepted) << "OK left the dialog open";
        // Shows that OK wrote the typed name back to the settings in place of the primed one.
        EXPECT_EQ(current.getString(command + QLatin1Char(':') + QString::fromLatin1(row.fileKey)), resultName(row));

        // A new capture for each row, so the message found must come from this row's Record.
        testing::LogCapture boxes;
        runBox(panel)->recordButton()->click();
        EXPECT_TRUE(boxes.qtext().contains(QStringLiteral("Command successfully recorded as macro."))) << boxes.text();
        EXPECT_FALSE(QFile::exists(project + QLatin1Char('/') + resultName(row))) << "Record ran the command";
    }
    window->endRecordingAction()->trigger();
    ASSERT_FALSE(MacroRecorder::isRecording());

    // Run computes from the same settings in the window.
    std::map<QString, std::vector<double>> inWindow;
    for (const KnownAnswerRow& row : rows) {
        const QString command = QString::fromLatin1(row.command);
        SCOPED_TRACE(command.toStdString());
        load(QString::fromLatin1(row.structure) + QStringLiteral(".tst"));
        QWidget* panel = window->modulePanel(QString::fromLatin1(row.module));
        chooser(panel)->selectKey(row.key);
        testing::LogCapture boxes;
        // The result is read straight after the click, so the run must be finished when it
        // returns.
        runBox(panel)->runButton()->click();
        EXPECT_FALSE(boxes.qtext().contains(QStringLiteral("** Critical **"))) << boxes.text();
        const ResultInfo info(project + QLatin1Char('/') + resultName(row));
        ASSERT_TRUE(info.isValid()) << boxes.text();
        EXPECT_EQ(info.getCommandName(), command);
        SettingsMap results = info.getResultMap();
        // Checked against the known answer and kept, so each replay is measured against both the
        // theory and the window.
        inWindow[command] = row.check(results);
    }

    // The program replays the recording, and the session macro that the runs
    // left, each in a folder of its own.
    ASSERT_NE(session, nullptr);
    const struct
    {
        QString folder;
        QString macro;
    } replays[] = {{QStringLiteral("replay"), project + QLatin1Char('/') + macro},
                   {QStringLiteral("session"), session->fileName()}};
    for (const auto& replay : replays) {
        SCOPED_TRACE(replay.folder.toStdString());
        const QString folder = project + QLatin1Char('/') + replay.folder;
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(replay.macro, folder + QStringLiteral("/replayed.tmc")));
        // Only the structures are copied, not the window's results, so a result file found in the
        // folder can come only from the replay.
        for (const char* file : {"Plates.tst", "Slits.tst", "Bundle.tst"})
            ASSERT_TRUE(QFile::copy(project + '/' + file, folder + '/' + file)) << file;
        // The replaying program gets a settings folder of its own below the replay folder, so it
        // needs its own copy of the fluids.
        writeFluidDataBase(folder + QStringLiteral("/settings/MaterialDataBase"));
        const testing::AppProgramRun run = testing::runAppProgram(
            QString::fromUtf8(TESSARO_APP_PROGRAM), folder, {"-s", "replayed.tmc"}, folder + "/settings", 280000);
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        for (const KnownAnswerRow& row : rows) {
            const QString command = QString::fromLatin1(row.command);
            SCOPED_TRACE(command.toStdString());
            EXPECT_TRUE(run.output.contains(QStringLiteral("Successfully executed %1.").arg(command)))
                << run.output.toStdString();
            const ResultInfo info(folder + QLatin1Char('/') + resultName(row));
            ASSERT_TRUE(info.isValid()) << run.output.toStdString();
            SettingsMap results = info.getResultMap();
            const std::vector<double> replayed = row.check(results);
            const std::vector<double>& shown = inWindow[command];
            // The loop below indexes both vectors by the length of one, so unequal sizes must stop
            // the test here.
            ASSERT_EQ(replayed.size(), shown.size());
            for (std::size_t i = 0; i < shown.size(); ++i)
                EXPECT_NEAR(replayed[i], shown[i], 1e-9 * std::abs(shown[i])) << "value " << i;
        }
    }
}

// The database entry's editor creates a material, keeps an edited value on
// OK, and shows it again when the panel opens the editor once more.
TEST_F(ModuleKnownAnswerWindowTest, DatabaseEditorKeepsAnEditedMaterial)
{
    const QString db = project + QStringLiteral("/db");
    ASSERT_TRUE(QDir().mkpath(db));
    // The editor looks for its materials in this folder, so the path is set before the first click
    // on Edit. The folder is new and empty, which makes the single entry expected at the end
    // meaningful.
    SettingsStore::instance().current.put(QStringLiteral("Sonivar:ConfigDlg:DatabasePath"), db);
    auto* panel = qobject_cast<Sonivar::SonivarGUI*>(window->modulePanel(QStringLiteral("Sonivar")));
    ASSERT_NE(panel, nullptr);
    panel->methodBox->selectKey(2);
    QPushButton* edit = visibleButton(panel, QStringLiteral("Edit ..."));
    ASSERT_NE(edit, nullptr);

    bool edited = false;
    onNextModal<Sonivar::SonivarInputDlg>([&edited](Sonivar::SonivarInputDlg* dialog) {
        // The name prompt opens inside addMediaClicked, so its answer has to be waiting before
        // that call.
        onNextModal<QInputDialog>([](QInputDialog* input) {
            input->setTextValue(QStringLiteral("Felt"));
            input->accept();
        });
        dialog->addMediaClicked();
        // If the material was not created, no field is touched and edited stays false, which the
        // ASSERT after the click reports.
        if (dialog->currentMaterial == QLatin1String("Felt")) {
            dialog->grammageEdit->setText(QStringLiteral("432"));
            dialog->densityEdit->setText(QStringLiteral("1210"));
            // Taken before OK, while the changes are still unsaved: it shows that the dialog
            // noticed the edits.
            edited = dialog->modified;
        }
        // OK asks to save the modified material; the default answer is yes.
        dialog->clickedOk();
        if (dialog->isVisible())
            dialog->reject();
    });
    edit->click();
    ASSERT_TRUE(edited) << "no material Felt to edit";

    Sonivar::VliessDataList entries;
    int grammage = 0;
    int density = 0;
    // Reads the file from disk without the dialog, so the values must really have been saved and
    // not just kept in the editor.
    ASSERT_TRUE(Sonivar::readMaterialFile(db + QStringLiteral("/Felt.snv"), entries, grammage, density, {}));
    EXPECT_EQ(grammage, 432);
    EXPECT_EQ(density, 1210);

    QStringList materials;
    QString shownGrammage, shownDensity;
    // The captures by reference stay valid because the click below returns only after this answer
    // has closed the dialog.
    onNextModal<Sonivar::SonivarInputDlg>([&](Sonivar::SonivarInputDlg* dialog) {
        for (int i = 0; i < dialog->materialBox->count(); ++i)
            materials << dialog->materialBox->itemText(i);
        shownGrammage = dialog->grammageEdit->text();
        shownDensity = dialog->densityEdit->text();
        dialog->reject();
    });
    edit->click();
    // Exactly one entry: saving the edited material must not have added a second one.
    EXPECT_EQ(materials, QStringList{QStringLiteral("Felt")});
    // Nothing was selected in the second dialog, so the editor must show the stored material by
    // itself on opening.
    EXPECT_EQ(shownGrammage, "432");
    EXPECT_EQ(shownDensity, "1210");
}

}  // namespace
}  // namespace tessaro
