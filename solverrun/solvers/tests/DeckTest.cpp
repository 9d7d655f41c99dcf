/*
 * Checks the text files that the diffusion, heat and flow solvers write: the .pde decks and the
 * .cff coefficient file. The fixture creates a project folder, makes it the current directory and
 * hands a small structure to the shared TS instance, from which each solver takes its defaults
 * when constructed. A test then sets a few solver fields, writes the file under a relative name
 * and reads it back, either as a list of keys to check the order or as a SettingsMap to check the
 * values. The solvers must therefore be built after SetUp has run. The tangential boundary test
 * needs none of this and works on a SettingsMap alone.
 */
#include "solverrun/solvers/DeckText.h"
#include "solverrun/solvers/DiffusionSolver.h"
#include "solverrun/solvers/HeatSolver.h"
#include "solverrun/solvers/StokesSolver.h"

#include "app/commands/CmdError.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/TestDir.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::testDir;

// A 4 x 3 x 2 structure of 1 µm voxels: pore with one solid voxel.
class Deck : public ::testing::Test
{
protected:
    // The order matters: the folder must exist before it can become the current directory, and the
    // voxel statistics are gathered after the last voxel is set. The grid is then moved into the
    // core, so vg is empty afterwards.
    void SetUp() override
    {
        project = QString::fromStdString((testDir() / "project").string());
        QDir().mkpath(project);
        QDir::setCurrent(project);
        auto vg = std::make_unique<VG>();
        vg->resize(4, 3, 2);
        vg->set(1, 1, 1, 1);
        vg->gatherStatistics();
        TS& core = TS::instance();
        core.setVG(std::move(vg), 1e-6);
        core.setProjectFolder(project);
    }

    // The deck's keys in file order and its values.
    static QStringList keysOf(const QString& file)
    {
        QFile in(file);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Text));
        QStringList keys;
        // The first blank-separated word of each non-empty line is the key. Repeated keys stay in
        // the list, so comparing it with an expected list also catches duplicates and extra
        // entries.
        for (const QString& line : QString::fromUtf8(in.readAll()).split('\n', Qt::SkipEmptyParts))
            keys << line.section(' ', 0, 0, QString::SectionSkipEmpty);
        return keys;
    }

    // A failed read is reported but does not end the test; the value checks that follow then fail
    // as well.
    static SettingsMap read(const QString& file)
    {
        SettingsMap map;
        EXPECT_TRUE(map.readFile(file));
        return map;
    }

    // The restart tests prepend this path to the relative restart names they set.
    QString project;
};

TEST_F(Deck, SolverTakesStructureAndFoldersFromTheCore)
{
    DiffusionSolver solver;
    EXPECT_EQ(solver.projectFolder, project);
    // Compares pointers: the solver works on the core's own grid, not on a copy.
    EXPECT_EQ(solver.structure, TS::instance().getVG());
    EXPECT_DOUBLE_EQ(solver.voxelLength, 1e-6);
    EXPECT_EQ(solver.structureHash, TS::instance().getStructureHash());
    EXPECT_EQ(solver.baseName, QStringLiteral("default"));
    // The diffusion deck takes each material's fluid from its record; the
    // per-ID list starts empty. The flow solver's list follows its records.
    for (const QString& name : solver.fluidNames)
        EXPECT_TRUE(name.isEmpty());
    StokesSolver flow;
    for (std::size_t id = 0; id < 16; ++id)
        EXPECT_EQ(flow.fluidNames[id], flow.materialTable[id].fluidName);
}

// Only records 0 and 1 are described, and the criterion keeps its default, so the list holds no
// NumberOfCheckPoints key. The full key list is 25 general keys followed by two for each of the 16
// material IDs, 57 in all.
TEST_F(Deck, DefaultDiffusionDeckHasTheKeysInOrder)
{
    DiffusionSolver solver;
    solver.baseName = QStringLiteral("Diff");
    // Set in hours but written in seconds: 2 * 3600 = 7200. The limit is written even though
    // UseMaxTime stays 0.
    solver.maxRunTimeHours = 2;
    solver.fluid = QStringLiteral("Air");
    solver.materialTable[0].makeFluid(QStringLiteral("Air"));
    solver.materialTable[1].makeSolid(QStringLiteral("Glass"));
    solver.writeDeck();

    QStringList expected = {"Equation", "BoxelLengthX", "BoxelLengthY", "BoxelLengthZ", "GeometryDescriptionFile",
                            "SolutionOutputFile", "StoppingTolerance", "MaxIterationNumber", "MaxRunTime",
                            "UseTolerance", "UseMaxIterations", "UseMaxTime", "StoppingToleranceType",
                            "WriteJumpsToFile", "WriteFluxToFile", "RestartSaveIntervalTime", "ComputationDirection",
                            "U0", "U1", "NumberOfProcesses", "NumberOfThreads", "ResultsFileName", "LogFileName",
                            "ProjectDirectory", "Fluid"};
    for (int id = 0; id < 16; ++id) {
        // The ID is padded to two digits, so ID 3 gives "Material03:".
        const QString prefix = QStringLiteral("Material%1:").arg(id, 2, 10, QLatin1Char('0'));
        expected << prefix + "MaterialType" << prefix + "Fluid";
    }
    EXPECT_EQ(keysOf("Diff.pde"), expected);

    SettingsMap deck = read("Diff.pde");
    EXPECT_EQ(deck.getString("Equation"), QStringLiteral("DIFFUSION"));
    EXPECT_EQ(deck.getString("BoxelLengthX"), QStringLiteral("1e-06"));
    EXPECT_EQ(deck.getString("GeometryDescriptionFile"), QStringLiteral("Diff.tst"));
    EXPECT_EQ(deck.getString("SolutionOutputFile"), QStringLiteral("Diff.hht"));
    EXPECT_EQ(deck.getString("StoppingTolerance"), QStringLiteral("0.0001"));
    EXPECT_EQ(deck.getString("MaxIterationNumber"), QStringLiteral("1000"));
    EXPECT_EQ(deck.getString("MaxRunTime"), QStringLiteral("7200"));
    EXPECT_EQ(deck.getString("UseTolerance"), QStringLiteral("1"));
    EXPECT_EQ(deck.getString("UseMaxTime"), QStringLiteral("0"));
    EXPECT_EQ(deck.getString("StoppingToleranceType"), QStringLiteral("ExplicitJump"));
    EXPECT_EQ(deck.getString("ComputationDirection"), QStringLiteral("z"));
    EXPECT_EQ(deck.getString("U1"), QStringLiteral("1"));
    EXPECT_EQ(deck.getString("NumberOfProcesses"), QStringLiteral("1"));
    EXPECT_EQ(deck.getString("ResultsFileName"), QStringLiteral("Diff.txt"));
    EXPECT_EQ(deck.getString("ProjectDirectory"), project);
    EXPECT_EQ(deck.getString("Material00:MaterialType"), QStringLiteral("Pore"));
    EXPECT_EQ(deck.getString("Material00:Fluid"), QStringLiteral("Air"));
    EXPECT_EQ(deck.getString("Material01:MaterialType"), QStringLiteral("Solid"));
    // IDs without a described material still get their entries, with the type Undefined.
    EXPECT_EQ(deck.getString("Material15:MaterialType"), QStringLiteral("Undefined"));
}

TEST_F(Deck, DiffusionCriterionBoundariesAndRestart)
{
    DiffusionSolver solver;
    solver.baseName = QStringLiteral("Diff");
    // Criterion 0 is named after the computed property, "Diffusivity", and brings the
    // NumberOfCheckPoints key with it; the default criterion writes neither.
    solver.stoppingCriterionType = 0;
    solver.direction = DirectionY;
    // For flow along y the two slots belong to X and Z. Index 1 gives X "Symmetric", while index 0
    // is periodic and leaves the Z key out.
    solver.tangentialBoundary = {1, 0};
    solver.loadRestart = true;
    // A .tsr name stands for the result folder beside it: old/run.tsr resolves to
    // old/run/run_y.ejr below the project, where the y comes from the solver's direction.
    solver.restartFile = QStringLiteral("old/run.tsr");
    solver.parallel.setMode(LOCAL_THREADS);
    solver.parallel.setNumberOfThreads(4);
    solver.writeDeck();

    SettingsMap deck = read("Diff.pde");
    EXPECT_EQ(deck.getString("StoppingToleranceType"), QStringLiteral("Diffusivity"));
    EXPECT_EQ(deck.getString("NumberOfCheckPoints"), QStringLiteral("5"));
    EXPECT_EQ(deck.getString("TangentialBoundaryX"), QStringLiteral("Symmetric"));
    EXPECT_FALSE(deck.contains("TangentialBoundaryZ"));
    EXPECT_EQ(deck.getString("NumberOfThreads"), QStringLiteral("4"));
    EXPECT_EQ(deck.getString("LoadRestartFile"), project + QStringLiteral("/old/run/run_y.ejr"));
}

// Criterion 0 takes a different word for each equation, while criterion 1 is "ExplicitJump" for
// both equations tried with it. The last row passes an equation number that is not known, 7, and
// expects the deck to fall back to HEAT.
TEST_F(Deck, HeatDeckWordsFollowTheEquation)
{
    struct Case
    {
        int equation;
        int criterion;
        const char* equationWord;
        const char* criterionWord;
    };
    const Case cases[] = {
        {HeatSolver::HEAT, 1, "HEAT", "ExplicitJump"},
        {HeatSolver::HEAT, 0, "HEAT", "ThermalConductivity"},
        {HeatSolver::POTENTIAL, 0, "POTENTIAL", "ElectricConductivity"},
        {HeatSolver::CONCENTRATION, 0, "CONCENTRATION", "Diffusivity2"},
        {7, 1, "HEAT", "ExplicitJump"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.equationWord);
        // A new solver per row keeps settings from leaking between cases. All rows write the same
        // Heat.pde, so each deck has to be read before the next one replaces it.
        HeatSolver solver;
        solver.baseName = QStringLiteral("Heat");
        solver.setEquation(c.equation);
        solver.stoppingCriterionType = c.criterion;
        solver.direction = DirectionX;
        solver.writeDeck();
        SettingsMap deck = read("Heat.pde");
        EXPECT_EQ(deck.getString("Equation"), QString::fromLatin1(c.equationWord));
        EXPECT_EQ(deck.getString("StoppingToleranceType"), QString::fromLatin1(c.criterionWord));
        // The check point count goes with the property criterion only, as in the diffusion deck.
        EXPECT_EQ(deck.contains("NumberOfCheckPoints"), c.criterion != 1);
        EXPECT_EQ(deck.getString("MaterialBetaFile"), QStringLiteral("Heat.cff"));
        EXPECT_EQ(deck.getString("ComputationDirection"), QStringLiteral("x"));
        EXPECT_EQ(deck.getString("BoxelLengthZ"), QStringLiteral("1e-06"));
        // Unlike the diffusion deck, this one has no material records; it names a .cff file that
        // holds one coefficient per ID.
        EXPECT_FALSE(deck.contains("Material00:MaterialType"));
    }
}

// The heat deck has an order of its own: the beta file after the mirror
// key, the boundaries before the direction, the log before the results.
TEST_F(Deck, HeatDeckHasTheKeysInOrder)
{
    // The optional features are switched on together, because a key that is left out could not
    // show its place in the order.
    HeatSolver solver;
    solver.baseName = QStringLiteral("Heat");
    solver.setEquation(HeatSolver::POTENTIAL);
    solver.stoppingCriterionType = 0;
    solver.direction = DirectionX;
    solver.tangentialBoundary = {1, 1};
    solver.mirrorDomain = true;
    solver.anisotropicVoxels = true;
    // Three different lengths, so that a swap of axes would show: Z must come back as 3e-06.
    solver.boxelLength = {1e-6, 2e-6, 3e-6};
    solver.loadRestart = true;
    solver.restartFile = QStringLiteral("run.tsr");
    solver.estimateOnly = true;
    solver.writeDeck();
    const QStringList expected = {"Equation", "GeometryDescriptionFile", "BoxelLengthX", "BoxelLengthY",
                                  "BoxelLengthZ", "SolutionOutputFile", "MirrorDomain", "MaterialBetaFile",
                                  "StoppingTolerance", "MaxIterationNumber", "MaxRunTime", "UseTolerance",
                                  "UseMaxIterations", "UseMaxTime", "StoppingToleranceType", "NumberOfCheckPoints",
                                  "WriteJumpsToFile", "WriteFluxToFile", "U0", "U1", "TangentialBoundaryY",
                                  "TangentialBoundaryZ", "ComputationDirection", "RestartSaveIntervalTime",
                                  "NumberOfProcesses", "NumberOfThreads", "LogFileName", "ResultsFileName",
                                  "ProjectDirectory", "LoadRestartFile", "EstimateMemoryOnly"};
    EXPECT_EQ(keysOf("Heat.pde"), expected);
    SettingsMap deck = read("Heat.pde");
    EXPECT_EQ(deck.getString("BoxelLengthZ"), QStringLiteral("3e-06"));
    // The value is an axis letter, not a flag such as the "true" of EstimateMemoryOnly.
    EXPECT_EQ(deck.getString("MirrorDomain"), QStringLiteral("x"));
    EXPECT_EQ(deck.getString("LoadRestartFile"), project + QStringLiteral("/run/run_x.ejr"));
    EXPECT_EQ(deck.getString("EstimateMemoryOnly"), QStringLiteral("true"));
}

// One coefficient per material ID, present or not: the first conductivity
// component for heat and potential, the diffusivity for concentration.
TEST_F(Deck, MaterialBetaFileHoldsTheCoefficientOfTheEquation)
{
    QStringList expectedKeys = {"Materials"};
    // These IDs are not padded, unlike those in the deck: Beta2, but Material02.
    for (int id = 0; id < 16; ++id)
        expectedKeys << QStringLiteral("Beta%1").arg(id);
    // Conductivity is set on ID 2 only and diffusivity on ID 3 only, so each row expects a number
    // on one ID and 0 on the other. A writer that picked the wrong property would swap them.
    const struct
    {
        int equation;
        const char* beta2;
        const char* beta3;
    } cases[] = {
        {HeatSolver::POTENTIAL, "1.234567891", "0"},
        {HeatSolver::HEAT, "1.234567891", "0"},
        {HeatSolver::CONCENTRATION, "0", "2e-05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.equation);
        HeatSolver solver;
        solver.baseName = QStringLiteral("Heat");
        solver.setEquation(c.equation);
        // The eleven digits must be rounded to ten, 1.234567891. The components 7 and 8 differ
        // from the first so that taking the wrong one would be noticed.
        solver.conductivities[2].setOrthotropic(1.2345678912, 7.0, 8.0);
        solver.diffusivities[3].setValue(2e-5);
        solver.writeMaterialBetaFile();
        EXPECT_EQ(keysOf("Heat.cff"), expectedKeys);
        SettingsMap cff = read("Heat.cff");
        EXPECT_EQ(cff.getString("Materials"), QStringLiteral("16"));
        EXPECT_EQ(cff.getString("Beta2"), QString::fromLatin1(c.beta2));
        EXPECT_EQ(cff.getString("Beta3"), QString::fromLatin1(c.beta3));
        // An ID that was never given a coefficient is still written, as 0.
        EXPECT_EQ(cff.getString("Beta15"), QStringLiteral("0"));
    }
}

TEST_F(Deck, DefaultExplicitJumpFlowDeck)
{
    // Only the base name is set, so the expected values below pin the defaults of the constructor
    // and of the structure in the core. A changed default has to be changed here too.
    StokesSolver solver;
    solver.baseName = QStringLiteral("Flow");
    solver.writeDeck();
    SettingsMap deck = read("Flow.pde");
    EXPECT_EQ(deck.getString("Equation"), QStringLiteral("STOKES"));
    EXPECT_EQ(deck.getString("SaveRestartFile"), QStringLiteral("Flow.ejr"));
    EXPECT_EQ(deck.getString("SolutionOutputFile"), QStringLiteral("Flow.vap"));
    EXPECT_EQ(deck.getString("RUZeroriType"), QStringLiteral("DORizize"));
    EXPECT_EQ(deck.getString("StoppingToleranceType"), QStringLiteral("ExplicitJump"));
    EXPECT_EQ(deck.getString("NumberOfCheckPoints"), QStringLiteral("5"));
    EXPECT_EQ(deck.getString("EstimateForFFTW"), QStringLiteral("1"));
    EXPECT_EQ(deck.getString("VoxelLength"), QStringLiteral("1e-06"));
    EXPECT_EQ(deck.getString("PressureDifference"), QStringLiteral("200"));
    EXPECT_EQ(deck.getString("PhysicalViscosity"), QStringLiteral("1.84e-05"));
    EXPECT_EQ(deck.getString("PhysicalDensity"), QStringLiteral("1.213"));
    EXPECT_EQ(deck.getString("FlowDirection"), QStringLiteral("z"));
    EXPECT_EQ(deck.getString("Material00:MaterialType"), QStringLiteral("Pore"));
    // Material 3 was not described either, but the flow solver's default is Solid, where the
    // diffusion deck writes Undefined for such IDs.
    EXPECT_EQ(deck.getString("Material03:MaterialType"), QStringLiteral("Solid"));
    EXPECT_EQ(deck.getString("Material03:Fluid"), QStringLiteral("Undefined"));
    // These keys belong to options that are off by default; most of them appear in the variant
    // tests below. The name is streamed out so that a failure tells which key was there.
    for (const char* absent : {"MeanVelocity", "StoppingErrorBound", "DurozoZUVSolverType", "FlowResistivityFile",
                               "FlowAngleZX", "DiscretizationType", "LoadRestartFile"})
        EXPECT_FALSE(deck.contains(absent)) << absent;
}

// Four solvers write under the base names A to D, so that no deck replaces another. They cover the
// explicit-jump, SIMPLE-FFT and adaptive tree solver types, together with the keys each one adds
// or leaves out.
TEST_F(Deck, FlowDeckVariants)
{
    StokesSolver ejNavier;
    ejNavier.baseName = QStringLiteral("A");
    ejNavier.equation = NAVIERSTOKES;
    ejNavier.writeDeck();
    // With the default solver type, explicit jump, Navier-Stokes leaves the Equation key out
    // altogether, while the default deck above names STOKES.
    EXPECT_FALSE(read("A.pde").contains("Equation"));

    StokesSolver simple;
    simple.baseName = QStringLiteral("B");
    simple.solverType = FlowSolverSimpleFFT;
    simple.equation = NAVIERSTOKES_BRINKMAN;
    simple.stoppingCriterionType = 0;
    simple.simpleVariant = 1;
    // 1e-9 is large enough to be written, and it brings the other angle along as 0. The 5e-11 used
    // for deck C is treated as no angle at all, so the cut-off lies between the two.
    simple.flowAngleZX = 1e-9;
    simple.loadRestart = true;
    simple.restartFile = QStringLiteral("flow.tsr");
    simple.writeDeck();
    // writeDeck changes the solver: criterion 0 becomes 999 for this solver type, and the deck
    // says "Physics". Code that reuses the solver afterwards sees the new value.
    EXPECT_EQ(simple.stoppingCriterionType, 999);
    SettingsMap b = read("B.pde");
    EXPECT_EQ(b.getString("Equation"), QStringLiteral("NAVIERSTOKES_BRINKMAN_DUROZOZUV"));
    EXPECT_EQ(b.getString("StoppingToleranceType"), QStringLiteral("Physics"));
    EXPECT_EQ(b.getString("DurozoZUVSolverType"), QStringLiteral("SIMPLEC"));
    EXPECT_EQ(b.getString("RelaxationVelocity"), QStringLiteral("0.8"));
    EXPECT_EQ(b.getString("RelaxationPressure"), QStringLiteral("1"));
    EXPECT_EQ(b.getString("FlowAngleZX"), QStringLiteral("1e-09"));
    EXPECT_EQ(b.getString("FlowAngleZY"), QStringLiteral("0"));
    EXPECT_EQ(b.getString("DiscretizationType"), QStringLiteral("Upwind"));
    // The same name that writeFlowResistivityFile builds from the base name, so deck and
    // resistivity file find each other only if both use the same one.
    EXPECT_EQ(b.getString("FlowResistivityFile"), QStringLiteral("B.tfr"));
    EXPECT_EQ(b.getString("KappaAverageType"), QStringLiteral("HARMONIC"));
    // The folder rule is the same as for diffusion, but this solver type restarts from a .vap file
    // instead of an .ejr file.
    EXPECT_EQ(b.getString("LoadRestartFile"), project + QStringLiteral("/flow/flow_z.vap"));
    EXPECT_FALSE(b.contains("SaveRestartFile"));
    EXPECT_FALSE(b.contains("NumberOfCheckPoints"));

    StokesSolver fromVap;
    fromVap.baseName = QStringLiteral("C");
    fromVap.solverType = FlowSolverSimpleFFT;
    fromVap.flowAngleZY = 5e-11;
    fromVap.loadRestart = true;
    // A .vap name is taken as the restart file itself, so only the project folder is put in front
    // and no inner folder or direction letter is added.
    fromVap.restartFile = QStringLiteral("flow.vap");
    fromVap.writeDeck();
    SettingsMap c = read("C.pde");
    EXPECT_EQ(c.getString("LoadRestartFile"), project + QStringLiteral("/flow.vap"));
    EXPECT_EQ(c.getString("StoppingToleranceType"), QStringLiteral("Residual"));
    EXPECT_FALSE(c.contains("FlowAngleZY"));

    StokesSolver tree;
    tree.baseName = QStringLiteral("D");
    tree.solverType = FlowSolverAdaptiveTree;
    tree.equation = STOKES_BRINKMAN;
    tree.setPressureDifference(50);
    tree.writeDeck();
    SettingsMap d = read("D.pde");
    EXPECT_EQ(d.getString("Equation"), QStringLiteral("STOKES_BRINKMAN"));
    // The adaptive tree solver gets a number where the other solver types get a word.
    EXPECT_EQ(d.getString("StoppingToleranceType"), QStringLiteral("1"));
    EXPECT_EQ(d.getString("Relaxation"), QStringLiteral("1"));
    EXPECT_EQ(d.getString("PressureDifference"), QStringLiteral("50"));
    EXPECT_FALSE(d.contains("EstimateForFFTW"));
}

TEST_F(Deck, NavierStokesDrivenByMeanVelocityNeedsVelocityInlet)
{
    StokesSolver solver;
    solver.baseName = QStringLiteral("NS");
    solver.solverType = FlowSolverSimpleFFT;
    solver.equation = NAVIERSTOKES;
    solver.pressureGiven = false;
    // The mean velocity cannot drive a periodic Navier-Stokes run, so writeDeck must throw; FAIL
    // covers the case where it returns normally.
    try {
        solver.writeDeck();
        FAIL() << "no error";
    } catch (const CmdError& error) {
        EXPECT_EQ(error.getMessage(), QStringLiteral("Mean Velocity is not valid for Navier-Stokes periodic boundary!"));
    }
    // The check has to come before any output, so that a rejected setup leaves no deck behind.
    EXPECT_FALSE(QFile::exists("NS.pde"));

    // The same solver is used again after the error: with a velocity inlet its settings become
    // valid, and the default mean velocity of 0.01 is written.
    solver.vinPout = true;
    solver.writeDeck();
    SettingsMap deck = read("NS.pde");
    EXPECT_EQ(deck.getString("MeanVelocity"), QStringLiteral("0.01"));
    EXPECT_EQ(deck.getString("NormalBoundaryZ"), QStringLiteral("VinPout"));
}

// The velocity inlet takes no pressure difference: a pressure-driven
// SIMPLE-FFT deck with one carries the velocity whose scaled pressure is the
// given difference again, rho 0.01 n U^2 = dP, n counting the 16 inlet and 2
// outlet layers beside the 2 planes along z. Periodic, Navier-Stokes and
// explicit-jump decks keep the pressure alone.
TEST_F(Deck, PressureDrivenVelocityInletGetsTheVelocityOfItsPressureScale)
{
    StokesSolver solver;
    solver.baseName = QStringLiteral("V");
    solver.solverType = FlowSolverSimpleFFT;
    solver.setPressureDifference(200.0);
    solver.addInletOutlet = true;
    solver.inletLength = 16;
    solver.outletLength = 2;
    solver.writeDeck();
    // Still periodic at this point, so the pressure difference stands alone even though the inlet
    // and outlet layers are set.
    EXPECT_FALSE(read("V.pde").contains("MeanVelocity"));

    solver.vinPout = true;
    solver.writeDeck();
    SettingsMap deck = read("V.pde");
    EXPECT_EQ(deck.getString("NormalBoundaryZ"), QStringLiteral("VinPout"));
    EXPECT_EQ(deck.getDouble("PressureDifference"), 200.0);
    const double u = deck.getDouble("MeanVelocity");
    // Here n = 16 + 2 + 2 = 20, so the velocity is sqrt(200 / (1.213 * 0.01 * 20)), about 28.71.
    // The tolerance asks for roughly nine correct digits in the deck, so a value written with six
    // could fail.
    EXPECT_NEAR(1.213 * 0.01 * 20.0 * u * u, 200.0, 1e-6);

    // Inertia makes the velocity matter: Navier-Stokes gets none.
    solver.equation = NAVIERSTOKES;
    solver.writeDeck();
    EXPECT_FALSE(read("V.pde").contains("MeanVelocity"));

    // Back to Stokes, so that the solver type is the only difference from the deck that did
    // contain MeanVelocity.
    solver.equation = STOKES;
    solver.solverType = FlowSolverExplicitJump;
    solver.writeDeck();
    deck = read("V.pde");
    EXPECT_FALSE(deck.contains("MeanVelocity"));
    // vinPout is still true, yet the explicit-jump deck does not write the boundary key.
    EXPECT_FALSE(deck.contains("NormalBoundaryZ"));
}

// Each direction's two tangential slots land on the keys of the two other
// axes, in ascending axis order; index 0 (periodic) writes nothing.
TEST(DeckText, TangentialBoundariesNameTheAxesAcrossTheDirection)
{
    const QStringList words{"Periodic", "Symmetric", "NoSlip"};
    // In the second row the direction is y, so the slots belong to X and Z: index 2 gives X
    // "NoSlip" and index 1 gives Z "Symmetric". The last row pairs the periodic index 0 with 3,
    // which lies past the three words; both write nothing.
    const struct
    {
        int direction;
        std::array<int, 2> indices;
        QString expected;
    } cases[] = {
        {0, {1, 2}, "TangentialBoundaryY Symmetric\nTangentialBoundaryZ NoSlip\n"},
        {1, {2, 1}, "TangentialBoundaryX NoSlip\nTangentialBoundaryZ Symmetric\n"},
        {2, {1, 2}, "TangentialBoundaryX Symmetric\nTangentialBoundaryY NoSlip\n"},
        {2, {0, 3}, ""},
    };
    for (const auto& c : cases) {
        SettingsMap deck;
        deck::putTangentialBoundaries(deck, c.direction, c.indices, words);
        // The whole text is compared, which checks the order of the keys as well as their values.
        EXPECT_EQ(deck.toText(false, false), c.expected) << c.direction;
    }
}

// Each writer passes the map's save message on, naming the file.
TEST_F(Deck, UnwritableDeckIsACommandError)
{
    // The parent folders do not exist below the project, so the files cannot be created.
    const QString base = QStringLiteral("missing/folder/Run");
    // Takes the writer as a callable, so one check serves all the solvers. Only the start of the
    // message is compared, up to the quoted file name; what follows may vary.
    const auto expectMessage = [&](const auto& write, const char* extension) {
        SCOPED_TRACE(extension);
        try {
            write();
            ADD_FAILURE() << "no error";
        } catch (const CmdError& error) {
            EXPECT_TRUE(error.getMessage().startsWith(QStringLiteral("Could not save file '") + base
                                                      + QString::fromLatin1(extension) + QStringLiteral("'")))
                << error.getMessage().toStdString();
        }
    };
    DiffusionSolver diffusion;
    diffusion.baseName = base;
    expectMessage([&] { diffusion.writeDeck(); }, ".pde");
    HeatSolver heat;
    heat.baseName = base;
    expectMessage([&] { heat.writeDeck(); }, ".pde");
    // The coefficient file is saved by a separate method, so its error path needs a check of its
    // own.
    expectMessage([&] { heat.writeMaterialBetaFile(); }, ".cff");
}

}  // namespace
}  // namespace tessaro
