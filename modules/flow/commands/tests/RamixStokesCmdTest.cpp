/*
 * Drives the Ramix flow command from settings text to report on voxel grids of at most 120 voxels.
 * A test puts a structure into the TS singleton and settings text into SettingsStore::current,
 * builds a command, and then either lets prepare() run the whole check or calls read() and tests
 * one later step by itself, such as the path search, deck, report or result map. Structure,
 * settings, Config mode and current directory are process-wide, so the fixture sets structure,
 * mode and directory anew for each test, and settings() has to come before read() or prepare().
 * One test also executes the command, against a shell script that takes the solver's place.
 */
#include "modules/flow/commands/RamixStokesCmd.h"

#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/results/ResultPage.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/startup/tests/LogCapture.h"
#include "core/testsupport/TestDir.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "solverrun/process/ScriptManager.h"
#include "structure/grid/VG.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::testDir;

// Returns one settings block for a fluid named Manual. Several such fluids in one text differ only
// in ID, density and viscosity, which is what the label tests rely on.
std::string fluid(int id, double density, double viscosity)
{
    // The name takes eight letters plus the ID padded to two digits, so 4 gives "Material04".
    // Sixteen bytes leave room for seven digits and the terminator; snprintf cuts off anything
    // longer.
    char block[16];
    std::snprintf(block, sizeof block, "Material%02d", id);
    char values[96];
    std::snprintf(values, sizeof values, "Density %g\nViscosity %g\n", density, viscosity);
    return "<" + std::string(block) + ">\nType Fluid\nName Manual\n<FluidProperties>\n" + values
           + "</FluidProperties>\n</" + block + ">\n";
}

// ID 0 is the pore fluid and ID 1 the solid of the test structures. ChosenFluid repeats the
// density and viscosity of Material00, so the chosen fluid is one that a material really has.
const std::string airAndSolid =
    fluid(0, 1.2, 1.8e-5) + "<Material01>\nType Solid\nName Manual\n</Material01>\n"
    + "<ChosenFluid>\nFluid Manual\nDensity 1.2\nViscosity 1.8e-5\n</ChosenFluid>\n";

// Common base of the solver settings. settings() appends a test's own lines after these inside the
// same block, and a repeated key takes the later value: "Refinement MANUAL" there replaces ENABLED
// here. File name and flow directions are left out on purpose to be supplied by the test. The
// tangential sides are periodic except z for flow along y, which is NoSlip; the deck and path
// tests depend on that one difference.
const std::string solverData =
    "Tolerance 0.0001\nUseTolerance false\nErrorBound 0.01\nUseErrorBound true\nMaxNumberOfIterations 100000\n"
    "MaximalSolverRunTime 240\nOptimization Speed\nGridType Ramix-Tree\nRefinement ENABLED\nRelaxation 1\n"
    "PressureDifference 0.02\nMeanVelocity 0.1\nFlowRate 60\nFlowArea 100\nExperimentIO PressureDrop\n"
    "AddInletOutlet 0\nInletLength 10\nOutletLength 10\nNormalBcType Periodic\nTangentialBcYInX Periodic\n"
    "TangentialBcZInX Periodic\nTangentialBcXInY Periodic\nTangentialBcZInY NoSlip\nTangentialBcXInZ Periodic\n"
    "TangentialBcYInZ Periodic\n<Parallelization>\nMode SEQUENTIAL\n</Parallelization>\n";

// Fixture that gives each test a folder of its own and a fresh structure. The helpers are static
// because what they change lives in the singletons, not in the fixture object.
class AdaptiveTreeCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The mode is global and the question-box test switches it, so it is set again here before
        // each test.
        Config::instance().setMode(false, false);
        // gtest creates a new fixture object for each test, so the counter has to be static to
        // keep counting: tree1, tree2 and so on. Without separate folders, tests that use the same
        // file name, such as Run.tsr, would find each other's results.
        static int counter = 0;
        project = testDir() / ("tree" + std::to_string(++counter));
        fs::create_directories(project);
        // Default structure of 6 x 5 x 4 = 120 voxels, all ID 0 and therefore all fluid with the
        // default materials. Tests that need walls or pores replace it.
        setStructure(6, 5, 4, [](int, int, int) { return 0; });
        setProjectFolder(QString::fromStdString(project.string()));
        // Tests open files by bare names such as "D_z.pde" or "F.tfr", which resolve against the
        // process's current directory. It has to be the same folder as the project folder.
        QDir::setCurrent(QString::fromStdString(project.string()));
    }

    // Fills a grid by asking id for each voxel and installs it as the current structure, replacing
    // the one before. IDs are stored as unsigned char, so id has to return values from 0 to 255.
    static void setStructure(int nx, int ny, int nz, const std::function<int(int, int, int)>& id)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    vg->set(x, y, z, static_cast<unsigned char>(id(x, y, z)));
        // Has to happen before the move below, after which vg is null. The voxel edge of 1e-6
        // makes the default structure 6e-6, 5e-6 and 4e-6 thick, the lengths that the
        // post-processing test works with.
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
    }

    // Replaces the stored settings with solver data and materials filed under the given command
    // name. That name must equal the name() of the command that reads them later, because read()
    // looks under that prefix. The function returns void since ASSERT_TRUE can only be used in
    // such functions.
    static void settings(const QString& command, const std::string& extra, const std::string& materials = airAndSolid)
    {
        SettingsMap& current = SettingsStore::instance().current;
        // Drops the entries of an earlier command, so that a key a case leaves out is really
        // missing and not left over from the case before.
        current.clear();
        current.setPrefix(command);
        ASSERT_TRUE(current.readString(QString::fromStdString("<SolverData>\n" + solverData + extra + "</SolverData>\n"
                                                              "<ConstituentMaterials>\nTemperature 293.15\n"
                                                              + materials + "</ConstituentMaterials>\n")))
            << current.errorText().toStdString();
        // The prefix is state of the shared map. Left set, it would also apply to later lookups by
        // full key, such as those in the adjusting test.
        current.resetPrefix();
    }

    // Reads parameters and expert settings without the checks of prepare(), for tests that call a
    // single later step. Without an expert map an empty one is passed, so the expert values are
    // the defaults.
    static void read(RamixStokesCmd& command, SettingsMap* expert = nullptr)
    {
        SettingsMap& current = SettingsStore::instance().current;
        current.setPrefix(command.name());
        ASSERT_TRUE(command.readParameters(current));
        current.resetPrefix();
        SettingsMap none;
        command.readExpertSettings(expert ? *expert : none);
    }

    // Absolute path of the test's folder, the same place the current directory points to.
    fs::path project;
};

// Covers how names are built from the two flags, how manual fluids are numbered, and which check
// intervals result from defaults, expert keys and older settings.
TEST_F(AdaptiveTreeCommand, NamesLabelsAndExpertDefaults)
{
    // The second argument adds "Brinkman" and the third turns "Stokes" into "NavierStokes".
    EXPECT_EQ(RamixStokesCmd("Hydrelo", true, true).name(), "Hydrelo:SolveRamixNavierStokesBrinkman");
    EXPECT_EQ(RamixStokesCmd("Hydrelo", false, false).name(), "Hydrelo:SolveRamixStokes");

    // Materials 0 and 7 share density 1 and viscosity 2, material 4 has 3 and 4. Equal values
    // share a number, so 0 and 7 become Manual1 and 4 becomes Manual2. The chosen fluid, given
    // without a number, resolves to Manual1.
    settings("Hydrelo:SolveRamixStokes", "FileName T.tsr\n",
             fluid(0, 1, 2) + fluid(4, 3, 4) + fluid(7, 1, 2) + "<ChosenFluid>\nFluid Manual\n</ChosenFluid>\n");
    RamixStokesCmd stokes("Hydrelo", false, false);
    SettingsMap expert;
    // One component short of a triple, so the entry is ignored as a whole and the default 1,1,1
    // stays.
    expert.put("RelaxationVelocity", QStringLiteral("0.5,0.5"));
    read(stokes, &expert);
    RamixSolverParameters& p = stokes.parameters();
    EXPECT_EQ(p.fluidLabels[0], "Manual1");
    EXPECT_EQ(p.fluidLabels[4], "Manual2");
    EXPECT_EQ(p.fluidLabels[7], "Manual1");
    EXPECT_EQ(p.chosenFluid, "Manual1");
    EXPECT_EQ(p.expert.relaxationVelocity, (std::array<double, 3>{1.0, 1.0, 1.0})) << "two values are not a triple";
    EXPECT_EQ(p.expert.checkInterval, 2);
    EXPECT_EQ(p.solver.checkInterval, 2);
    EXPECT_FALSE(p.expert.useSparseBlocks) << "the chosen fluid fills every voxel";

    // The Navier-Stokes default of 4 exists only on the expert side, while the solver parameters
    // keep 2. An interval given by an expert key, like the 3 below, goes into both.
    settings("Hydrelo:SolveRamixNavierStokes", "FileName T.tsr\n");
    RamixStokesCmd navier("Hydrelo", false, true);
    read(navier);
    EXPECT_EQ(navier.parameters().expert.checkInterval, 4);
    EXPECT_EQ(navier.parameters().solver.checkInterval, 2);
    EXPECT_EQ(navier.parameters().expert.maxAspectRatio, 4);
    SettingsMap three;
    three.put("CheckInterval", 3);
    RamixStokesCmd navier3("Hydrelo", false, true);
    read(navier3, &three);
    EXPECT_EQ(navier3.parameters().expert.checkInterval, 3);
    EXPECT_EQ(navier3.parameters().solver.checkInterval, 3);

    // Release 2015: the stopping criterion index and the number of refinements.
    SettingsMap old;
    // This map is read without a command prefix. Criterion index 0 becomes check interval 1, and
    // the number under Refinement is taken as the count of refinements, 5, together with
    // refinement mode 2.
    ASSERT_TRUE(old.readString("<SolverData>\nStoppingCriterion 0\nRefinement 5\nThreshold 0.2\n</SolverData>\n"));
    RamixStokesCmd release2015("Hydrelo", false, false);
    release2015.setRelease(Release2015);
    ASSERT_TRUE(release2015.readParameters(old));
    EXPECT_EQ(release2015.parameters().solver.checkInterval, 1);
    EXPECT_EQ(release2015.parameters().solver.refinement, 2);
    EXPECT_EQ(release2015.parameters().solver.numberOfRefinements, 5);
    EXPECT_EQ(release2015.parameters().boundary.normalBc, "") << "an empty boundary stays empty from 2015 on";
    // Same map, read as an older release: the boundary condition it lacks is filled with Periodic
    // instead of staying empty.
    RamixStokesCmd release2014("Hydrelo", false, false);
    release2014.setRelease(Release2014);
    ASSERT_TRUE(release2014.readParameters(old));
    EXPECT_EQ(release2014.parameters().boundary.normalBc, "Periodic");
}

// Adjusting writes every block from the data base but the fluid, and the
// permeability only where the check does not compare it (without Brinkman).
TEST_F(AdaptiveTreeCommand, AdjustingWritesTheBlocksTheCheckDoesNotCompare)
{
    // A solid whose name is not in the data base, so that its property blocks are there to be
    // adjusted.
    const std::string unlisted = "<Material00>\nType Solid\nName Unlisted\n</Material00>\n";
    for (const bool brinkman : {false, true}) {
        SCOPED_TRACE(brinkman);
        RamixStokesCmd command("Hydrelo", brinkman, false);
        settings(command.name(), "FileName T.tsr\n", unlisted);
        read(command);
        SettingsMap& current = SettingsStore::instance().current;
        // Emptied after the command has read its parameters, so every key found below was written
        // by adjustParameters() and not left from the input.
        current.clear();
        ASSERT_TRUE(command.adjustParameters());
        const QString entry = "ConstituentMaterials:Material00:";
        for (const char* block : {"SolidProperties", "MechanicalProperties", "ThermalConductivity",
                                  "ElectricalConductivity", "DiffusionCoefficient"})
            EXPECT_TRUE(current.contains(entry + block)) << block;
        EXPECT_FALSE(current.contains(entry + "FluidProperties"));
        EXPECT_EQ(current.contains(entry + "Permeability"), !brinkman);
    }
}

// Both fluids are called Manual, so the number is all that tells them apart. If writing dropped
// it, the second read would resolve the plain name to Manual1, which is material 0 instead of
// material 4.
TEST_F(AdaptiveTreeCommand, AChosenManualFluidKeepsItsNumberThroughWriteAndRead)
{
    settings("Hydrelo:SolveRamixStokes", "FileName T.tsr\n",
             fluid(0, 1, 2) + fluid(4, 3, 4) + "<ChosenFluid>\nFluid Manual2\n</ChosenFluid>\n");
    RamixStokesCmd first("Hydrelo", false, false);
    read(first);
    ASSERT_EQ(first.parameters().chosenFluid, "Manual2");
    SettingsMap map;
    first.writeParameters(map);
    EXPECT_EQ(map.getString("ConstituentMaterials:ChosenFluid:Fluid"), "Manual2");
    RamixStokesCmd second("Hydrelo", false, false);
    ASSERT_TRUE(second.readParameters(map));
    EXPECT_EQ(second.parameters().chosenFluid, "Manual2");
}

// Takes values that differ from the defaults through write, read and write. The two written maps
// are compared, not the map and the input, because writing normalises: the chosen fluid "Manual"
// comes out as "Manual1".
TEST_F(AdaptiveTreeCommand, WritesParametersThatReadBackUnchanged)
{
    settings("Hydrelo:SolveRamixStokesBrinkman", "FileName B.tsr\nDirectionEnabledX 1\nRefinement MANUAL\n"
                                                 "NumberOfRefinements 3\nThreshold 0.25\nRestart 1\n"
                                                 "RestartFileName old.tsr\nDoNotAnalyzeGeometry true\n");
    RamixStokesCmd first("Hydrelo", true, false);
    read(first);
    SettingsMap map;
    first.writeParameters(map);
    EXPECT_EQ(map.getString("SolverData:Refinement"), "MANUAL");
    EXPECT_EQ(map.getString("SolverData:NumberOfRefinements"), "3");
    EXPECT_EQ(map.getString("SolverData:Restart"), "1");
    EXPECT_EQ(map.getString("SolverData:DoNotAnalyzeGeometry"), "true");
    EXPECT_EQ(map.getString("ConstituentMaterials:ChosenFluid:Fluid"), "Manual1");
    RamixStokesCmd second("Hydrelo", true, false);
    // The written map carries no command prefix, so it is read directly and not through settings()
    // and read().
    ASSERT_TRUE(second.readParameters(map));
    SettingsMap again;
    second.writeParameters(again);
    EXPECT_EQ(again.toText(false, false), map.toText(false, false));
}

// Each refusal is checked by its exact text, since that text is what the user sees. A case changes
// only what is needed to trip its check, so that an earlier check does not answer first.
TEST_F(AdaptiveTreeCommand, ChecksGiveTheirTexts)
{
    // One refused input. The fields after message have defaults, so a row names them only when it
    // needs another solver variant or other materials.
    struct Case
    {
        std::string extra;
        QString message;
        bool brinkman = false;
        bool navier = false;
        std::string materials = airAndSolid;
    };
    const std::string file = "FileName C.tsr\nDirectionEnabledZ 1\n";
    // Some rows lean on the base settings: the VinPout row is refused because the base experiment
    // is PressureDrop, the Navier-Stokes row because the base boundary is Periodic. The fluid row
    // passes materials without a ChosenFluid block. In the last row z has 2e-12 against 1e-12 in x
    // and y, and the flag true selects Brinkman.
    const std::vector<Case> cases = {
        {file + "UseErrorBound false\n", "Please choose at least one stopping criterion!"},
        {file + "Refinement MANUAL\nNumberOfRefinements -1\n", "Number of Refinements has to be greater than zero!"},
        {file + "Refinement MANUAL\nThreshold -0.1\n", "Threshold for Refinement has to be between 0 and 1!"},
        {file + "Relaxation 0.00005\n", "Relaxation value should be between 0.001 and 1.5!"},
        {file + "Relaxation 1.6\n", "Relaxation value should be between 0.001 and 1.5!"},
        {file + "Refinement SOMETIMES\n", "Please choose one of the Refinement modes: ENABLED, DISABLED, MANUAL !"},
        {file + "Restart 1\nRestartFileName none.tsr\n", "Chosen restart file 'none.tsr' does not exist."},
        {file + "NormalBcType VinPout\n",
         "VinPout flow boundary conditions requires a mean velocity or flow rate experiment"},
        {file + "ExperimentIO MeanVelocity\n",
         "Navier-Stokes requires a pressure drop experiment for periodic or symmetric flow boundary conditions", false,
         true},
        {file + "AddInletOutlet 1\nInletLength 0\nOutletLength 0\n",
         "If inlet/outlet is enabled then the inlet length or the outlet length has to be greater than zero."},
        {file + "ExperimentIO FlowRate\nFlowArea 0\n", "Flow area has to be > 0"},
        {file, "Set at least one fluid in your constituent materials and select it for the simulation.", false, false,
         fluid(0, 1.2, 1.8e-5)},
        {file, "Only isotropic permeabilites are supported.", true, false,
         airAndSolid
             + "<Material05>\nType Porous\nName Manual\nFluid Manual\n<FluidProperties>\nDensity 1.2\n"
               "Viscosity 1.8e-5\n</FluidProperties>\n<Permeability>\nType Anisotropic\nPermeabilityX 1e-12\n"
               "PermeabilityY 1e-12\nPermeabilityZ 2e-12\n</Permeability>\n</Material05>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        RamixStokesCmd command("Hydrelo", c.brinkman, c.navier);
        // The settings are filed under the name of this very variant; with a fixed name the
        // Brinkman and Navier-Stokes rows would not find theirs.
        settings(command.name(), c.extra, c.materials);
        EXPECT_FALSE(command.prepare(false));
        EXPECT_EQ(command.getErrorMessage(), c.message);
    }
    // Relaxation 0.0005, threshold 5 and zero refinements pass.
    RamixStokesCmd passes("Hydrelo", false, false);
    settings(passes.name(), file + "Relaxation 0.0005\nRefinement MANUAL\nThreshold 5\nNumberOfRefinements 0\n");
    EXPECT_TRUE(passes.prepare(false)) << passes.getErrorMessage().toStdString();
    // An expert stopping index of 4 is refused.
    SettingsMap expert;
    // A given expert interval is also copied to the solver parameters, where check() looks at it.
    // The Navier-Stokes default of 4 does not get there and so is not refused.
    expert.put("CheckInterval", 4);
    RamixStokesCmd four("Hydrelo", false, false);
    // No new settings() call is needed: the store still holds the entries of the passing command
    // above, and both commands have the same name.
    read(four, &expert);
    QString error;
    EXPECT_FALSE(four.parameters().solver.check(error));
    EXPECT_EQ(error, "Please choose one of the stopping criterions for the key \"StoppingCriterion\": "
                     "HIGH_PERMEABILITY, PERMEABILITY, LOW_PERMEABILITY !");

    // The velocity inlet needs an empty first layer unless one is added.
    setStructure(6, 5, 4, [](int x, int, int z) { return z == 0 && x == 3 ? 1 : 0; });
    // The structure now has a solid row at x = 3 in layer z = 0. Seen along z the first layer is
    // blocked, seen along x the layer x = 0 is all fluid, so the same grid fails for direction 2
    // and passes for direction 0.
    RamixStokesCmd vinPout("Hydrelo", false, false);
    settings(vinPout.name(), file + "NormalBcType VinPout\nExperimentIO MeanVelocity\n");
    read(vinPout);
    EXPECT_FALSE(vinPout.checkVinPoutInlet(*TS::instance().getVG(), 2));
    EXPECT_EQ(vinPout.getErrorMessage(), "An empty inlet region is required for VinPout boundary condition.");
    EXPECT_TRUE(vinPout.checkVinPoutInlet(*TS::instance().getVG(), 0));
    RamixStokesCmd withInlet("Hydrelo", false, false);
    settings(withInlet.name(),
             file + "NormalBcType VinPout\nExperimentIO MeanVelocity\nAddInletOutlet 1\nInletLength 1\n");
    read(withInlet);
    EXPECT_TRUE(withInlet.checkVinPoutInlet(*TS::instance().getVG(), 2)) << "an added inlet needs no empty layer";
}

// Separates two faults in the fluid settings: a chosen fluid that no material has, and a chosen
// fluid with a value of zero.
TEST_F(AdaptiveTreeCommand, FluidChecksNameWhatIsMissing)
{
    const std::string file = "FileName C.tsr\nDirectionEnabledZ 1\n";
    const std::string solid = "<Material01>\nType Solid\nName Manual\n</Material01>\n";
    struct Case
    {
        std::string materials;
        QString message;
    };
    // In the first row the pore material is Manual while Water is chosen, so no material matches.
    // In the second the fluid matches, but its viscosity is 0.
    const Case cases[] = {
        {fluid(0, 1.2, 1.8e-5) + solid + "<ChosenFluid>\nFluid Water\n</ChosenFluid>\n",
         "Set at least one material to the chosen fluid."},
        {fluid(0, 1.2, 0.0) + solid + "<ChosenFluid>\nFluid Manual\nDensity 1.2\nViscosity 0\n</ChosenFluid>\n",
         "Viscosity and Density have to be >0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        RamixStokesCmd command("Hydrelo", false, false);
        settings(command.name(), file, c.materials);
        EXPECT_FALSE(command.prepare(false));
        EXPECT_EQ(command.getErrorMessage(), c.message);
    }
}

// The restart check asks only that the file exists, reads as a result and
// is not the result file itself; structure and command are not compared.
TEST_F(AdaptiveTreeCommand, RestartFileMustBeAReadableResultOtherThanTheOwn)
{
    // Writes a result file that is readable but belongs to another command and another structure.
    // Its acceptance below shows that neither is compared.
    const auto resultFile = [this](const std::string& file) {
        ResultPage page;
        page.resultFilePath = QString::fromStdString((project / file).string());
        page.commandName = "Osmivar:SimulateDiffusion";
        // One off from the current structure's hash, so the two are certain to differ.
        page.hash = int(TS::instance().getStructureHash()) + 1;
        ResultInfo info;
        info.setFromPage(page);
        QString error;
        ASSERT_TRUE(info.write(error)) << error.toStdString();
    };
    // R.tsr is created as well, so that its refusal comes from being the command's own result file
    // and not from being absent.
    resultFile("other.tsr");
    resultFile("R.tsr");
    // A folder of that name exists but cannot be read as a file.
    fs::create_directories(project / "junk.tsr");
    struct Case
    {
        std::string restart;
        QString message;  // empty: accepted
    };
    // With Restart 0 the file name is not looked at, so a file that does not exist is accepted.
    // With Restart 1 an empty name is accepted too.
    const Case cases[] = {
        {"Restart 1\nRestartFileName other.tsr\n", ""},
        {"Restart 1\nRestartFileName R.tsr\n",
         "Result .tsr File Name cannot be the same with Restart .tsr File Name. Please change!"},
        {"Restart 1\nRestartFileName junk.tsr\n", "Could not read 'junk.tsr'"},
        {"Restart 0\nRestartFileName none.tsr\n", ""},
        {"Restart 1\nRestartFileName \n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.restart);
        RamixStokesCmd command("Hydrelo", false, false);
        settings(command.name(), "FileName R.tsr\nDirectionEnabledZ 1\n" + c.restart);
        // An empty message in the table stands for success, so both the return value and the error
        // text are checked against it.
        EXPECT_EQ(command.prepare(false), c.message.isEmpty()) << command.getErrorMessage().toStdString();
        EXPECT_EQ(command.getErrorMessage(), c.message);
    }
}

// A periodic run whose x faces line up as fluid in 40 % of the positions asks
// before it goes on; No cancels. An added inlet asks nothing.
TEST_F(AdaptiveTreeCommand, PoorlyConnectedPeriodicFacesAskBeforeTheRun)
{
    // The face x = 0 is all fluid, the face x = 5 only for y = 0 and 1. Across the periodic
    // boundary 2 x 4 = 8 of 5 x 4 = 20 positions meet fluid on both sides, which is the 40 % in
    // the question.
    setStructure(6, 5, 4, [](int x, int y, int) { return x == 5 && y >= 2 ? 1 : 0; });
    const QString question =
        "Hydrelo: In computation direction (X) less than 50% (40%) of the pore-space connects for 'Periodic' "
        "boundary conditions, 'Symmetric' or 'Periodic' boundary conditions with a implicit in- or out-flow might "
        "be more accurate!\nDo you want to proceed with 'Periodic' boundary conditions?";
    struct Case
    {
        std::string extra;
        QStringList boxes;
        QString message;  // empty: accepted
    };
    // The first row expects one question and a cancelled run, the second no question at all
    // although the structure is the same.
    const std::vector<Case> cases = {
        {"", {question}, "Cancelled."},
        {"AddInletOutlet 1\nInletLength 10\n", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        RamixStokesCmd command("Hydrelo", false, false);
        settings(command.name(), "FileName P.tsr\nDirectionEnabledX 1\n" + c.extra);
        // Every question box is answered No.
        QStringList boxes;
        // prepare() does not return while a box is open, but the modal box runs its own event loop
        // in which this timer still fires. The handler can therefore read and close the box from
        // inside the blocked call. The timer is declared after boxes and so is destroyed before
        // the list it writes to.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&boxes] {
            // Between boxes there is no active modal widget, and a box that has been closed is no
            // longer visible. Both are skipped, so a box is not recorded twice.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            boxes << box->windowTitle() + ": " + box->text();
            // Ends the box with the code of the No button, as if it had been pressed.
            box->done(static_cast<int>(MsgNo));
        });
        poll.start(10);
        // Questions are only allowed during prepare(). The quiet mode is restored before the
        // expectations, so that later calls do not wait for an answer.
        Config::instance().setMode(true, true);
        const bool prepared = command.prepare(false);
        Config::instance().setMode(false, false);
        poll.stop();
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(prepared, c.message.isEmpty()) << command.getErrorMessage().toStdString();
        EXPECT_EQ(command.getErrorMessage(), c.message);
    }
}

// A porous layer of a manual fluid that closes the pore space across z:
// the Brinkman command counts it as passable (the chosen manual fluid is
// labelled "Manual1", as is the porous material's), the Stokes command
// finds no path.
TEST_F(AdaptiveTreeCommand, PorousMaterialOfTheChosenManualFluidIsAPath)
{
    // Layer z = 2 consists entirely of material 5, so there is no way from z = 0 to z = 3 around
    // it.
    setStructure(6, 5, 4, [](int, int, int z) { return z == 2 ? 5 : 0; });
    const std::string porous =
        airAndSolid
        + "<Material05>\nType Porous\nName Manual\nFluid Manual\n<FluidProperties>\nDensity 1.2\n"
          "Viscosity 1.8e-5\n</FluidProperties>\n<Permeability>\nType Isotropic\nPermeability 1e-12\n"
          "</Permeability>\n</Material05>\n";
    for (const bool brinkman : {true, false}) {
        SCOPED_TRACE(brinkman ? "Brinkman" : "Stokes");
        RamixStokesCmd command("Hydrelo", brinkman, false);
        settings(command.name(), "FileName C.tsr\nDirectionEnabledZ 1\n", porous);
        read(command);
        // checkFlowPossible() may write closed pores into the grid it gets, so it works on a copy
        // and the second variant starts from the untouched structure.
        VG copy(*TS::instance().getVG());
        EXPECT_EQ(command.checkFlowPossible(copy, 2), brinkman);
    }
}

// Flow along y with x periodic and z closed: a channel that jumps across
// the x faces connects, one that jumps across the z faces does not.
TEST_F(AdaptiveTreeCommand, FlowAlongYWrapsOnlyAcrossItsPeriodicSides)
{
    // A structure given as a function, and whether fluid connects its two y faces.
    struct Case
    {
        const char* name;
        std::function<int(int, int, int)> id;
        bool connected;
    };
    // Each channel runs along one side up to y = 2 and continues from y = 2 on the opposite side.
    // At y = 2 its two halves, x = 0 and x = 5 or z = 0 and z = 3, touch only through the outer
    // faces. For flow along y the x sides are Periodic and the z sides NoSlip, so only the first
    // channel passes.
    const Case cases[] = {
        {"across x", [](int x, int y, int) { return (y <= 2 && x == 0) || (y >= 2 && x == 5) ? 0 : 1; }, true},
        {"across z", [](int, int y, int z) { return (y <= 2 && z == 0) || (y >= 2 && z == 3) ? 0 : 1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setStructure(6, 5, 4, c.id);
        RamixStokesCmd command("Hydrelo", false, false);
        settings(command.name(), "FileName Y.tsr\nDirectionEnabledY 1\n");
        read(command);
        VG copy(*TS::instance().getVG());
        EXPECT_EQ(command.checkFlowPossible(copy, 1), c.connected);
    }
}

// A pore that does not reach both faces becomes the direction's closed-pores
// material in the copy, the highest unused ID; the structure keeps it.
TEST_F(AdaptiveTreeCommand, ClosedPoresBecomeTheDirectionsClosedMaterial)
{
    // The channel at x = 0, y = 0 runs through all four layers. The bubble fills layers 1 and 2
    // only, so it touches neither z face and has no fluid neighbour outside itself.
    setStructure(6, 5, 4, [](int x, int y, int z) {
        const bool channel = x == 0 && y == 0;
        const bool bubble = x == 3 && y == 2 && (z == 1 || z == 2);
        return channel || bubble ? 0 : 1;
    });
    RamixStokesCmd command("Hydrelo", false, false);
    settings(command.name(), "FileName C.tsr\nDirectionEnabledZ 1\n");
    read(command);
    VG copy(*TS::instance().getVG());
    EXPECT_TRUE(command.checkFlowPossible(copy, 2));
    // The entries of x and y stay at -1 because only z was checked.
    EXPECT_EQ(command.results().closedPoresMaterialID, (std::array<int, 3>{-1, -1, 15}));
    EXPECT_EQ(copy.get(3, 2, 1), 15);
    EXPECT_EQ(copy.get(3, 2, 2), 15);
    // The through channel must keep its fluid ID; only the bubble changes.
    EXPECT_EQ(copy.get(0, 0, 3), 0);
    EXPECT_EQ(TS::instance().getVG()->get(3, 2, 1), 0);
}

// Navier-Stokes-Brinkman along z: the deck holds exactly its keys.
TEST_F(AdaptiveTreeCommand, DeckHoldsTheKeysOfItsDirection)
{
    RamixStokesCmd command("Hydrelo", true, true);
    settings(command.name(), "FileName D.tsr\nDirectionEnabledZ 1\nExperimentIO PressureDrop\n");
    read(command);
    RamixSolverParameters& p = command.parameters();
    // Entered by hand, because this test writes the deck without writing a flow-resistivity file
    // first.
    p.flowResistivityFile = "D_z.tfr";
    // Direction 2 gives the deck its name, D_z.pde, in the current directory. "/results/D" is only
    // entered as text and does not have to exist. The false leaves out EstimateMemoryOnly, which
    // the second deck below asks for.
    p.writeDeck("D", 2, false, "/results/D", 1e-6);
    SettingsMap deck;
    ASSERT_TRUE(deck.readFile("D_z.pde"));
    EXPECT_EQ(deck.getString("Equation"), "NAVIERSTOKES_BRINKMAN");
    EXPECT_EQ(deck.getString("FlowDirection"), "z");
    EXPECT_EQ(deck.getString("TangentialBoundaryX"), "Periodic");
    EXPECT_EQ(deck.getString("TangentialBoundaryY"), "Periodic");
    // Flow runs along z, so z has no tangential side and its key must be missing.
    EXPECT_FALSE(deck.contains("TangentialBoundaryZ"));
    EXPECT_EQ(deck.getString("FlowResistivityFile"), "D_z.tfr");
    EXPECT_FALSE(deck.contains("MeanVelocity")) << "pressure-drop experiment";
    EXPECT_EQ(deck.getInt("InletLength"), 0) << "inlet and outlet are off";
    // The run time is set as 240 and written in seconds: 240 x 3600 = 864000.
    EXPECT_DOUBLE_EQ(deck.getDouble("MaxRunTime"), 864000.0);
    // The deck takes the interval from the expert settings, which is 4 for Navier-Stokes and 2 for
    // the Stokes deck below.
    EXPECT_EQ(deck.getInt("CheckInterval"), 4);
    EXPECT_EQ(deck.getString("ProjectDirectory"), "/results/D");
    EXPECT_EQ(deck.getString("SolutionOutputFile"), "D_z.vap");
    EXPECT_EQ(deck.getString("Material00:MaterialType"), "Pore");
    EXPECT_EQ(deck.getString("Material00:Fluid"), "Manual1");
    EXPECT_EQ(deck.getString("RelaxationVelocity"), "1,1,1");
    EXPECT_FALSE(deck.contains("EstimateMemoryOnly"));

    RamixStokesCmd rate("Hydrelo", false, false);
    // A flow-rate experiment reaches the deck as a mean velocity, whereas the pressure-drop deck
    // above has no such key. Direction 1 also brings in the one NoSlip side, z.
    settings(rate.name(), "FileName D.tsr\nExperimentIO FlowRate\nFlowRate 60\nFlowArea 100\n");
    read(rate);
    rate.parameters().writeDeck("R", 1, true, "/r", 1e-6);
    SettingsMap rateDeck;
    ASSERT_TRUE(rateDeck.readFile("R_y.pde"));
    EXPECT_DOUBLE_EQ(rateDeck.getDouble("MeanVelocity"), 0.1);
    EXPECT_EQ(rateDeck.getString("TangentialBoundaryZ"), "NoSlip");
    EXPECT_EQ(rateDeck.getInt("CheckInterval"), 2);
    EXPECT_EQ(rateDeck.getString("EstimateMemoryOnly"), "true");
}

// The dispatcher run is titled after the solver and occupies the cores of
// the parallelisation: threads in a threaded run, processes in an MPI run.
TEST_F(AdaptiveTreeCommand, SolverRunCarriesItsTitleAndCoreCount)
{
    // Parallelization text added to the base settings, and the cores the run has to claim for it.
    const struct
    {
        const char* parallelization;
        int cores;
    } cases[] = {
        {"<Parallelization>\nMode LOCAL_THREADS\nNumberOfThreads 3\n</Parallelization>\n", 3},
        {"<Parallelization>\nMode LOCAL_MPI\nNumberOfProcesses 5\n</Parallelization>\n", 5},
        {"", 1},
    };
    for (const auto& c : cases) {
        RamixStokesCmd command("Hydrelo", false, false);
        settings(command.name(), std::string("FileName S.tsr\nDirectionEnabledZ 1\n") + c.parallelization);
        read(command);
        const std::unique_ptr<ScriptManager> script = command.solverScript(2);
        EXPECT_EQ(script->title(), "Ramix-Stokes") << c.parallelization;
        EXPECT_EQ(script->coreCount(), c.cores) << c.parallelization;
    }
}

// numpy reads the flow-resistivity file: mu / k_x per voxel, x fastest; a
// zero x permeability contributes 0.
TEST_F(AdaptiveTreeCommand, FlowResistivityFileIsReadableByNumpy)
{
    // The sum modulo 3 puts all three IDs into the 12 voxels and changes from voxel to voxel along
    // x. The first row reads 0, 1, 2, so a file in another order than x fastest would not match.
    setStructure(3, 2, 2, [](int x, int y, int z) { return (x + y + z) % 3; });
    RamixStokesCmd command("Hydrelo", true, false);
    settings(command.name(), "FileName F.tsr\n");
    read(command);
    RamixSolverParameters& p = command.parameters();
    // These replace the permeabilities that came from the settings. Material 2 is zero along x
    // only, which shows that the x component decides and not y or z.
    p.permeabilities[0].setIsotropic(0.0);
    p.permeabilities[1].setIsotropic(2e-12);
    p.permeabilities[2].setAnisotropic(0.0, 1e-12, 1e-12);
    const VG& grid = *TS::instance().getVG();
    p.writeFlowResistivityFile(grid, 1e-6, 1.8e-5, "F.tfr");
    // The values are the last 12 x 4 bytes of the file, as little-endian 32-bit floats. Counting
    // from the end means the script need not know the length of the header.
    const QString script =
        "import numpy, sys\n"
        "data = open('F.tfr', 'rb').read()\n"
        "values = numpy.frombuffer(data[-12 * 4:], dtype='<f4')\n"
        "print(' '.join('%.6g' % v for v in values))\n";
    QProcess python;
    // The script opens F.tfr by its bare name, so Python has to start in the project folder.
    python.setWorkingDirectory(QString::fromStdString(project.string()));
    python.start("/usr/bin/python3", {"-c", script});
    ASSERT_TRUE(python.waitForFinished(30000));
    const QStringList values = QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(' ');
    // If Python stops with an error, the output is empty and splits into a single empty string.
    // The size check then fails and prints what Python wrote to its error stream.
    ASSERT_EQ(values.size(), 12) << python.readAllStandardError().toStdString();
    int i = 0;
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x, ++i) {
                const int id = (x + y + z) % 3;
                // Only ID 1 has a resistivity: 1.8e-5 / 2e-12 = 9e6.
                const double expected = id == 1 ? 1.8e-5 / 2e-12 : 0.0;
                // The script prints six digits of a 32-bit float, hence a relative tolerance. The
                // small constant keeps it above zero where 0 is expected.
                EXPECT_NEAR(values[i].toDouble(), expected, 1e-5 * expected + 1e-30) << x << y << z;
            }
    QFile header("F.tfr");
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    // The header is text in front of the binary values. The read takes at most 4096 bytes and
    // simply returns fewer if the file is shorter.
    const QByteArray text = header.read(4096);
    EXPECT_TRUE(text.contains("TFR1"));
    EXPECT_TRUE(text.contains("Isotropic Flow Resistivity"));
}

// A stand-in solver on PATH answers every deck with k_z = 9.86923e-13 m^2;
// x has no through path (a solid wall normal to x), so only z runs.
TEST_F(AdaptiveTreeCommand, RunsTheSolverPerDirectionAndReportsAsItGoes)
{
    const fs::path bin = project / "bin";
    fs::create_directories(bin);
    {
        QFile fake(QString::fromStdString((bin / "Ramix").string()));
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
        // The script finds the result and log file names in the deck it gets as its first argument
        // and writes fixed answers there. It also appends the deck name to ../calls.txt. As it
        // runs in the result folder Run, that file lands in the project folder, where the test
        // counts the calls.
        fake.write("#!/bin/sh\n"
                   "results=$(sed -n 's/^ *ResultsFileName  *//p' \"$1\")\n"
                   "log=$(sed -n 's/^ *LogFileName  *//p' \"$1\")\n"
                   "echo \"$1\" >> ../calls.txt\n"
                   "printf 'PhysicalPressureDifference 0.02\\nPhysicalFlowPermeabilitiesZ 9.86923e-13\\n"
                   "PhysicalMeanVelocityZ 0.5\\nStoppingCriteriaFlag 1\\nIterations 12\\nMemoryUsage 2048000\\n"
                   "NumberOfCells 64\\nVolumeFieldNotSaved 2\\nLayeredPressureValues 3,2,1\\n' > \"$results\"\n"
                   "printf '<LogMap>\\nIterations 12\\n</LogMap>\\n' > \"$log\"\n");
        fake.close();
        // Without execute permission the script could not be started as a program.
        fs::permissions(bin / "Ramix", fs::perms::owner_all);
    }
    // Put in front of the existing entries, so this Ramix is found before any other while sed and
    // the shell stay reachable.
    qputenv("PATH", QByteArray::fromStdString(bin.string()) + ':' + qgetenv("PATH"));
    // The wall at x = 2 closes every path along x. The layers on both sides of it run through from
    // z = 0 to z = 3, so z stays open.
    setStructure(6, 5, 4, [](int x, int, int) { return x == 2 ? 1 : 0; });
    RamixStokesCmd command("Hydrelo", false, false);
    settings(command.name(), "FileName Run.tsr\nDirectionEnabledX 1\nDirectionEnabledZ 1\n");
    ASSERT_TRUE(command.prepare(false)) << command.getErrorMessage().toStdString();
    // Has to exist before execute(), since the start line of the solver is looked up in what it
    // collects.
    tessaro::testing::LogCapture log;
    ASSERT_TRUE(command.execute()) << command.getErrorMessage().toStdString();
    // A sequential run: host mode, script, deck, one process on one machine.
    EXPECT_NE(log.text().find("/TS2017_externals.sh local stokes_ramix Run_z.pde 1 1 SCRIPT\n"), std::string::npos)
        << log.text();

    QFile calls(QString::fromStdString((project / "calls.txt").string()));
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(calls.readAll()).trimmed(), "Run_z.pde") << "only z runs";
    const ResultInfo info(QString::fromStdString((project / "Run.tsr").string()));
    ASSERT_TRUE(info.isValid());
    // Kept for comparison with the post-processed values further down.
    SettingsMap results = info.getResultMap();
    EXPECT_EQ(results.getInt("FlowPossibleX"), 0);
    EXPECT_EQ(results.getInt("FlowPossibleZ"), 1);
    // 9.86923e-13 m^2 is one darcy, that is 1000 millidarcy.
    EXPECT_NEAR(results.getDouble("PermeabilityInMDZ"), 1000.0, 1e-9);
    // The square root of the permeability: sqrt(9.86923e-13) = 9.934e-7.
    EXPECT_NEAR(results.getDouble("CharLengthZ"), 9.934e-7, 1e-10);
    EXPECT_NEAR(results.getDouble("Permeability33"), 9.86923e-13, 1e-25);
    // Proportional to thickness over permeability. The 4e-6 is the height of four voxels of 1e-6.
    EXPECT_NEAR(results.getDouble("GurleyZ"), 4e-6 * 2.3426e-9 / 9.86923e-13, 1e-9);
    // The script reports flag 1, which is stored as "iterations". That stop reason also causes the
    // accuracy warning below, and the 2 under VolumeFieldNotSaved causes the disk message.
    EXPECT_EQ(results.getString("StoppingCriteriaZ"), "iterations");
    EXPECT_EQ(results.getString("SolverResultFileZ"), "Run_z.txt");
    EXPECT_FALSE(results.contains("Permeability22")) << "y was not enabled";
    const QString page = info.getInfoPage();
    // The run counts as finished although x was not solved, because a direction without a through
    // path is settled without the solver.
    EXPECT_FALSE(page.startsWith("<b>Unfinished:</b>"));
    EXPECT_TRUE(page.contains("No flow computed in X direction because no through path exists!"));
    EXPECT_TRUE(page.contains("!!! Requested accuracy may not be reached!!!"));
    EXPECT_TRUE(page.contains("!!! Volume field .vap file is not written due to not enough disk !!!"));
    EXPECT_TRUE(page.contains("<td>unknown</td>")) << "column y of the tensor";
    EXPECT_TRUE(fs::exists(project / "Run" / "Run_z.pde"));
    EXPECT_FALSE(fs::exists(project / "Run" / "Run_x.pde"));
    {
        // Discarding the temporary files leaves the result folder empty.
        RamixStokesCmd discarding("Hydrelo", false, false);
        // The script is still on PATH, so this is a complete second run. The folder itself stays,
        // emptied, and the result file lies beside it and not in it.
        settings(discarding.name(), "FileName Gone.tsr\nDirectionEnabledZ 1\nDiscardTemporaryFiles true\n");
        ASSERT_TRUE(discarding.prepare(false)) << discarding.getErrorMessage().toStdString();
        ASSERT_TRUE(discarding.execute()) << discarding.getErrorMessage().toStdString();
        ASSERT_TRUE(fs::is_directory(project / "Gone"));
        EXPECT_TRUE(fs::is_empty(project / "Gone"));
        EXPECT_TRUE(fs::exists(project / "Gone.tsr"));
    }
    SettingsMap plots = info.getPostProcessingMap();
    EXPECT_EQ(plots.getString("Plots:Plot1:PlotTitle"), "Layered Pressure Z-Direction");

    // Re-evaluated for twice the thickness in z.
    RamixStokesCmd post("Hydrelo", false, false);
    // Set before the parameters are read, as the command now re-evaluates a stored result and does
    // not prepare a run.
    post.setPostProcessingMode();
    settings(post.name(), "FileName Run.tsr\nDirectionEnabledX 1\nDirectionEnabledZ 1\n");
    read(post);
    // x and y keep the thickness of the structure, 6 and 5 voxels of 1e-6. Only z changes, from
    // 4e-6 to 8e-6.
    post.setMediaThickness(0, 6e-6);
    post.setMediaThickness(1, 5e-6);
    post.setMediaThickness(2, 8e-6);
    SettingsMap stored = info.getResultMap();
    // The layered profile is the stored result's, not the solver file's.
    stored.put("LayeredPressureValuesZ", std::vector<double>{5.0, 4.0});
    SettingsMap plotMap;
    QString report;
    ASSERT_TRUE(post.postProcess(stored, plotMap, report));
    EXPECT_EQ(plotMap.getString("Plots:Plot1:PlotTitle"), "Layered Pressure Z-Direction");
    EXPECT_EQ(plotMap.getDoubleVector("Plots:Plot1:Graph1:YValues"), (std::vector<double>{5.0, 4.0}));
    // At unchanged pressure and velocity the permeability grows with the thickness, so it doubles.
    // The Gurley value goes with thickness over permeability and stays the same, while the flow
    // resistivity, the inverse of the permeability, halves.
    EXPECT_NEAR(stored.getDouble("Permeability33"), 2 * 9.86923e-13, 1e-24);
    EXPECT_NEAR(stored.getDouble("PermeabilityInMDZ"), 2000.0, 1e-8);
    EXPECT_NEAR(stored.getDouble("GurleyZ"), results.getDouble("GurleyZ"), 1e-12);
    EXPECT_NEAR(stored.getDouble("FlowResistivityZ"), results.getDouble("FlowResistivityZ") / 2, 1e-9);
}

// x and z enabled, only x evaluated: the report marks the run unfinished,
// warns by stop text and field flag, and the estimate keys and lines appear
// only for estimates other than 0.
TEST_F(AdaptiveTreeCommand, ReportOfAPartlyEvaluatedRun)
{
    // Solver outcome for x and the warnings it must cause. The estimate is used for pressure,
    // velocity and permeability alike.
    struct Case
    {
        bool navier;
        const char* stop;
        int notSaved;
        double estimate;
        bool accuracyWarning;
        const char* fieldWarning;  // empty for none
    };
    // Stops by iterations or time mean the requested accuracy may be missed, while an error bound
    // or tolerance stop means it was met. A field flag of 1 or 2 selects the text of the second
    // warning, and 0 gives none.
    const Case cases[] = {
        {false, "error bound", 0, 0.0, false, ""},
        {false, "iterations", 1, 0.0, true, "!!! Volume field .vap file is not written !!!<br>\n"},
        {false, "tolerance", 2, 3.5, false, "!!! Volume field .vap file is not written due to not enough disk !!!<br>\n"},
        {true, "time", 0, 0.0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stop) + (c.navier ? " navier" : " stokes"));
        RamixStokesCmd command("Hydrelo", false, c.navier);
        settings(command.name(), "FileName Run.tsr\nDirectionEnabledX 1\nDirectionEnabledZ 1\n");
        read(command);
        // Nothing is evaluated yet, so the report consists of the notice alone; the 21 characters
        // are the length of that phrase.
        EXPECT_EQ(command.htmlReport().left(21), "Solver run unfinished");

        RamixFlowResults& r = command.results();
        // x is filled in by hand and z, though enabled, is left open. That mix is what makes the
        // report begin with the unfinished notice.
        r.evaluated[0] = true;
        r.permeability[0][0] = 2e-12;
        r.meanVelocity[0][0] = 0.25;
        r.stoppingCriterion[0] = QString::fromLatin1(c.stop);
        r.volumeFieldNotSaved[0] = c.notSaved;
        r.estimatedPressureDrop[0] = c.estimate;
        r.estimatedMeanVelocity[0] = c.estimate;
        r.estimatedPermeability[0] = c.estimate;
        const QString page = command.htmlReport();
        EXPECT_TRUE(page.startsWith("<b>Unfinished:</b>\n\n<h3>"));
        EXPECT_EQ(page.contains("<h3> Permeability tensor (unit: m<sup>2</sup>) </h3>\n"), !c.navier);
        // Only the first column of the 3 x 3 tensor is known, which leaves 2 x 3 = 6 entries.
        // Navier-Stokes prints no tensor and so none of them.
        EXPECT_EQ(page.count("unknown"), c.navier ? 0 : 6) << "the y and z columns";
        EXPECT_EQ(page.contains("Flow resistivity:  "), !c.navier);
        EXPECT_EQ(page.contains("Permeability:  "), !c.navier);
        EXPECT_EQ(page.contains("Gurley value:  "), !c.navier);
        EXPECT_TRUE(page.contains("<h3>X-direction </h3>\n"));
        EXPECT_FALSE(page.contains("Z-direction"));
        EXPECT_EQ(page.contains("!!! Requested accuracy may not be reached!!!<br>\n"), c.accuracyWarning);
        // One banner for each warning: the iterations row has both and counts two, the tolerance
        // row only the field warning and counts one.
        EXPECT_EQ(page.count("W A R N I N G"), int(c.accuracyWarning) + int(*c.fieldWarning != '\0'));
        if (*c.fieldWarning) {
            EXPECT_TRUE(page.contains(QString::fromLatin1(c.fieldWarning) + QString(66, '!') + "</b><br>\n"));
        }
        // The three lines are those for pressure, velocity and permeability. An estimate of 0
        // means there is none.
        EXPECT_EQ(page.count("Asymptotic estimate of "), c.estimate != 0.0 ? 3 : 0);
        EXPECT_EQ(page.contains("Asymptotic estimate of pressure: 3.5 Pa.<br>\n"), c.estimate != 0.0);
        EXPECT_EQ(page.contains("Asymptotic estimate of average flow velocity: 3.5 m/s.<br>\n"), c.estimate != 0.0);
        EXPECT_EQ(page.contains("Asymptotic estimate of permeability: 3.5 m^2.<br>\n"), c.estimate != 0.0);

        SettingsMap map;
        r.writeResultMap(map);
        for (const char* key : {"EstimatedPressureDropX", "EstimatedAverageVelocityX1", "EstimatedPermeability11"})
            EXPECT_EQ(map.contains(key), c.estimate != 0.0) << key;
        // 0.25 m/s through one square metre is 0.25 m^3/s, or 250 litres per second.
        EXPECT_NEAR(map.getDouble("FlowRateUnitAreaX"), 250.0, 1e-9);
        EXPECT_FALSE(map.contains("Permeability33"));
        RamixFlowResults back;
        // Direction 2 wrote no results, so reading it back must leave it unevaluated and not turn
        // it into a direction with zeros. An estimate of 0 has no key either and reads back as 0.
        back.readResultMap(0, map);
        back.readResultMap(2, map);
        EXPECT_TRUE(back.evaluated[0]);
        EXPECT_FALSE(back.evaluated[2]);
        EXPECT_EQ(back.estimatedPermeability[0], c.estimate);
        EXPECT_EQ(back.volumeFieldNotSaved[0], c.notSaved);
        EXPECT_EQ(back.stoppingCriterion[0], c.stop);
    }
}

// Checks the complete text of one direction for both kinds of experiment. With a given pressure
// the velocity is the result and printed bold, with a given velocity it is the pressure.
TEST_F(AdaptiveTreeCommand, ReportLinesOfAnEvaluatedDirection)
{
    // Ending shared by both experiments. Runtime and memory read 0 because the test does not set
    // them.
    const QString tail = "Reynolds number 1.5 for characteristic length 2e-06 m.<br>\n"
                         "Flow resistivity:  9000 kg/(m<sup>3</sup>s).<br>\n"
                         "Permeability:  1000 mDarcy.<br>\n"
                         "Gurley value:  2.5 s.<br>\n"
                         "---  Iterations: 12, Runtime:  0 s, Number of Cells: 64, Memory usage:  0 KB, "
                         "<br>and stopped for <b>tolerance</b> ---<br>\n";
    const struct
    {
        const char* experiment;
        QString flow;
    } cases[] = {
        {"PressureDrop",
         "Average flow velocity at 0.02 Pa: <b>0.25 m/s</b>.<br>\nVolume flow rate: 250 l/s per unit area.<br>\n"},
        {"MeanVelocity",
         "Pressure is <b>0.02 Pa</b> at mean flow velocity: 0.25 m/s.<br>volume flow rate: 250 l/s per unit area.<br>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.experiment);
        RamixStokesCmd command("Hydrelo", false, false);
        settings(command.name(), "FileName Run.tsr\nDirectionEnabledX 1\n");
        read(command);
        // Changed after reading, as the report takes the kind of experiment from the parameters
        // when it is built.
        command.parameters().boundary.experiment = QString::fromLatin1(c.experiment);
        RamixFlowResults& r = command.results();
        // x is the only enabled direction, so evaluating it completes the run.
        r.evaluated[0] = true;
        r.pressureDifference[0] = 0.02;
        r.meanVelocity[0][0] = 0.25;
        r.reynoldsNumber[0] = 1.5;
        r.characteristicLength[0] = 2e-6;
        r.flowResistivity[0] = 9000.0;
        r.permeabilityMilliDarcy[0] = 1000.0;
        r.gurley[0] = 2.5;
        r.iterations[0] = 12;
        r.numberOfCells[0] = 64;
        r.stoppingCriterion[0] = "tolerance";
        r.volumeFieldNotSaved[0] = 0;
        const QString page = command.htmlReport();
        EXPECT_TRUE(page.startsWith("<h3> Permeability tensor")) << "a finished run has no notice";
        EXPECT_TRUE(page.endsWith("<h3>X-direction </h3>\n" + c.flow + tail)) << page.toStdString();
    }
}

// Re-evaluates a stored result that holds nothing but a permeability and the thickness it was
// computed for.
TEST_F(AdaptiveTreeCommand, AResultWithoutSolverFilesStillGetsItsPlotsBlock)
{
    // A run that discarded its folder names no solver result files: the plot
    // writers still enter an empty "Plots" block, as for any other result.
    RamixStokesCmd post("Hydrelo", false, false);
    post.setPostProcessingMode();
    settings(post.name(), "FileName Run.tsr\nDirectionEnabledX 1\n");
    read(post);
    for (int d = 0; d < 3; ++d)
        post.setMediaThickness(d, 2e-6);
    SettingsMap stored;
    // The new thickness of 2e-6 is twice the stored 1e-6, so the permeability has to go from 1e-12
    // to 2e-12.
    stored.put("Permeability11", 1e-12);
    stored.put("MediaThicknessForPostX", 1e-6);
    SettingsMap plotMap;
    QString report;
    ASSERT_TRUE(post.postProcess(stored, plotMap, report));
    // Asked for before the value is read, so that a missing key cannot pass for a count of 0.
    ASSERT_TRUE(plotMap.contains("Plots:NumberOfPlots"));
    EXPECT_EQ(plotMap.getInt("Plots:NumberOfPlots"), 0);
    EXPECT_FALSE(plotMap.contains("Plots:Plot1:PlotTitle"));
    // The new thickness goes into the plot map's parameters, while the rescaled permeability is
    // written back into the stored results.
    EXPECT_NEAR(plotMap.getDouble("Parameters:MediaThicknessForPostX"), 2e-6, 1e-18);
    EXPECT_NEAR(stored.getDouble("Permeability11"), 2e-12, 1e-24);
}

}  // namespace
}  // namespace tessaro
