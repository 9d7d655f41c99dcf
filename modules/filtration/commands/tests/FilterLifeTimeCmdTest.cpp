/*
 * Exercises the filter life-time command step by step without starting a solver. Parameter text is
 * read into a command, then single steps such as the checks, deck writing, batch drawing,
 * depositing, re-entrainment, cleaning and the report are called, and the files or values they
 * leave are compared with hand-worked numbers. Structure and materials live in the TS singleton
 * and relative file names resolve in the working directory, so the fixture sets both anew before
 * each test. Steps that need a running simulation first get their structure, domain, deposit field
 * and a stub rig from setUpRun, in that order.
 */
#include "modules/filtration/commands/FilterLifeTimeCmd.h"
#include "modules/filtration/commands/FilterEfficiencyCmd.h"
#include "modules/filtration/commands/PleatLifeTimeCmd.h"

#include "app/commands/CmdError.h"
#include "app/core/TS.h"
#include "core/resources/BuiltinDefaults.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/TestDir.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufImageWriter.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "modules/filtration/FilterExperiments.h"
#include "modules/filtration/ResistivityModel.h"
#include "modules/filtration/VolumeFractionField.h"
#include "modules/particles/ParticleFile.h"
#include "modules/particles/ParticleSimulationInput.h"
#include "modules/particles/PressureGrid.h"
#include "modules/particles/VelocityGrid.h"
#include "solverrun/process/ScriptManager.h"
#include "solverrun/solvers/ParallelData.h"
#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>

namespace tessaro {
namespace {

// Two types caught by the solid (ID 1) and passing the deposit (ID 14);
// radii 0.5 and 1 um at 1000 g/l.
const char* const kLtDistribution = R"(
<ParticleDistribution>
  NumberOfParticleTypes 2
  ProbabilityType COUNT
  MaterialIDs 1,14
  ParticleMaterialID 14
  Charge NONE
  Density CONST
  DensityValue 1000
  Radius PER_TYPE
  CollisionRadius CALCULATED
  CollisionRadiusFactor 1
  DepositionRadius NONE
  Diffusivity CALCULATED
  <MaterialID1>
    CollisionModel COLLISION_CAUGHT
    CollisionParameters NONE
    PassThroughModel IMPASSABLE
  </MaterialID1>
  <MaterialID14>
    CollisionModel COLLISION_CAUGHT
    CollisionParameters NONE
    PassThroughModel ALL_PASS
  </MaterialID14>
  <ParticleType1>
    Probability 0.25
    Radius 5e-7
  </ParticleType1>
  <ParticleType2>
    Probability 0.75
    Radius 1e-6
  </ParticleType2>
</ParticleDistribution>
)";

// A parameter block of release 2017 around the distribution above.
QString ltBlock(const QString& extra = QString())
{
    // The distribution replaces %1 and the caller's extra text replaces %2, after the fixed keys.
    // Tests change single settings by repeating a block there: the repeated block is merged with
    // the first and its keys win. With an extra FlowSolver block naming only InitialFlowSolver
    // Ramix, IterativeFlowSolver stays SIMPLE_FFT from the text above.
    return QString(R"(
<Colamer>
<LifeTimeSinglePass>
  <ConstituentMaterials>
    Temperature 293.15
    <Material00>
      Type Fluid
      Name Air
    </Material00>
    <Material01>
      Type Solid
      Name Glass
    </Material01>
    <ChosenFluid>
      Fluid Air
      Density 1.204
      Viscosity 1.834e-05
    </ChosenFluid>
  </ConstituentMaterials>
  <ProcessData>
    BatchesPerFlowField 1
    Type SinglePassConstFlow
    FilterArea 100
    PumpFlowRate 60
    TestDustConcentration 0.001
    TimeStepMode 0
    TimePerBatch 1
    MaxTime 10
    UseMaxTime true
  </ProcessData>
  <ResistivityModel>
    Type EmptySolid
    RhoMax 0.5
  </ResistivityModel>
  <FlowSolver>
    InitialFlowPDE STOKES
    IterativeFlowPDE STOKES
    InitialFlowSolver EJ
    IterativeFlowSolver SIMPLE_FFT
    <Parallelization>
      Mode SEQUENTIAL
    </Parallelization>
  </FlowSolver>
  <FilterSolver>
    <Parallelization>
      Mode SEQUENTIAL
    </Parallelization>
  </FilterSolver>
  <DErozuvSolver>
    <Parallelization>
      Mode SEQUENTIAL
    </Parallelization>
  </DErozuvSolver>
  InitialParticlePosition 1e-06
  RandomSeed 7
%1
%2
</LifeTimeSinglePass>
</Colamer>
)")
        .arg(kLtDistribution, extra);
}

// A command that has read the block (with release) at its name.
std::unique_ptr<FilterLifeTimeCmd> ltRead(const QString& text, int release = Release2017, bool multi = false)
{
    // The release must be set before readParameters, because the reading of several keys depends
    // on it. The map is pushed to the command's own name, so the tags in the text must match that
    // name: a multi-pass command finds nothing under LifeTimeSinglePass. Parsing is checked with
    // EXPECT since ASSERT needs a function returning void.
    SettingsMap map;
    EXPECT_TRUE(map.readString(text)) << map.errorText().toStdString();
    auto cmd = std::make_unique<FilterLifeTimeCmd>(multi);
    cmd->setRelease(release);
    map.push(cmd->name());
    cmd->readParameters(map);
    return cmd;
}

// Builds a voxel structure from a function that gives the material ID for each voxel and hands it
// to the TS singleton with a voxel length of 1 um. The statistics are gathered while the structure
// is still owned here, since ownership moves to TS on the last line. IDs are narrowed to unsigned
// char, so they must lie in 0 to 255.
void setLtStructure(int nx, int ny, int nz, const std::function<int(int, int, int)>& id)
{
    auto vg = std::make_unique<VG>();
    vg->resize(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                vg->set(x, y, z, static_cast<unsigned char>(id(x, y, z)));
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
}

// Replaces the material table in TS by 16 entries, IDs 0 to 15: poreId becomes the fluid Air and
// the others solid Glass. A porousId above 0 is then turned into a porous material; the default of
// -1 leaves none. Both IDs must stay below 16, as they index the table directly.
void setLtMaterials(int poreId, int porousId = -1)
{
    std::vector<ConstituentMaterial> table(16);
    table[std::size_t(poreId)].makeFluid("Air");
    // The loop starts at 1 and leaves ID 0 to the branch after it, which makes ID 0 solid only
    // when the pore is some other ID. Calling this with poreId 3 thus gives a table whose ID 0 is
    // solid and whose only fluid is ID 3.
    for (int i = 1; i < 16; ++i)
        if (i != poreId)
            table[std::size_t(i)].makeSolid("Glass");
    if (poreId != 0)
        table[0].makeSolid("Glass");
    if (porousId > 0)
        table[std::size_t(porousId)].setManualPorous();
    TS::instance().setConstituentMaterials(table);
}

// A rig that hands out a fixed number of particles per batch.
class FixedCountExperiment : public FilterExperiment
{
public:
    // The distribution is taken by value, so the rig owns its own copy. Later changes to the
    // command's distribution do not reach the rig, and a test that wants other types in both has
    // to change both.
    FixedCountExperiment(ParticleDistribution d, std::uint64_t n) : distribution(std::move(d)), count(n) {}
    QString name() const override { return "Fixed"; }
    void writeParameters(SettingsMap&) const override {}
    void readParameters(SettingsMap&, int) override {}
    // The two fixed values 0.1 and 5.0 are looked for again in the flow deck, where constantFlow
    // decides whether the mean velocity is written at all.
    double meanVelocity() const override { return 0.1; }
    double pressureDifference() const override { return 5.0; }
    bool isConstantFlow() const override { return constantFlow; }
    ParticleDistribution particleDistribution() const override { return distribution; }
    void setUp(ParticleDistribution, Domain) override {}
    void readRestartState(SettingsMap&) override {}
    void writeBatchState(SettingsMap&) const override {}
    void writeResults(SettingsMap&) const override {}
    void advance(double, const std::vector<double>&) override {}
    // The requested duration is ignored, which lets a test state the exact number of particles in
    // a batch whatever time step it passes.
    std::uint64_t particlesForDuration(double) const override { return count; }
    // Each particle takes 0.01 s, so a batch of 200 particles lasts 2 s; the batch duration test
    // builds its expected times on this. The limits of 1e10 below are so large that they do not
    // shorten a batch in these tests.
    double durationForParticles(std::uint64_t n) const override { return 0.01 * double(n); }
    double maxBatchDuration() const override { return 1e10; }
    double remainingVolume(double) const override { return 1e10; }
    bool check(QString&) const override { return true; }

    // These members are public so that a test can cut down the types, change radii or switch the
    // rig to constant pressure after setUpRun has built it.
    ParticleDistribution distribution;
    std::uint64_t count;
    bool constantFlow = true;
};

// Collects the records of a particle file in file order. The normals flag has to match the way the
// file was written, so files from re-entrainment are read with true. Reading stops at the first
// return value other than 1.
std::vector<ParticleRecord> ltReadParticles(const QString& name, bool normals = false)
{
    std::vector<ParticleRecord> records;
    ParticleFile file(name);
    file.open(ParticleFile::readMode, normals);
    ParticleRecord p{};
    while (file.readParticle(p) == 1)
        records.push_back(p);
    file.close();
    return records;
}

// Gives each test its own project folder, the plate structure and a default material table, and
// offers setUpRun for the steps that work on a simulation in progress. Nothing is torn down
// afterwards: the singletons and the working directory keep their state until the next SetUp
// replaces it.
class FilterLifeTimeCmdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counter is static because GoogleTest builds a new fixture object for each test. It
        // gives the folders life1, life2 and so on, so files of one test are not found by the next
        // within the same process.
        static int counter = 0;
        project = QString::fromStdString((testing::testDir() / ("life" + std::to_string(++counter))).string());
        QDir().mkpath(project);
        QDir::setCurrent(project);
        TS::instance().setProjectFolder(project);
        // An 8 x 8 x 20 voxel box with a solid plate in slices 12 and 13, which leaves twelve free
        // slices as inflow. Expected slice counts and volumes further down rest on these sizes.
        setLtStructure(8, 8, 20, [](int, int, int z) { return z >= 12 && z < 14 ? 1 : 0; });
        setLtMaterials(0);
    }

    // A command over the structure in memory with its deposit field, as the
    // run sets it up, and a rig of count particles per batch.
    std::unique_ptr<FilterLifeTimeCmd> setUpRun(std::uint64_t count)
    {
        // The block is read first because the deposit field needs the resistivity model and the
        // materials that reading creates. The structure comes from TS, so a test that wants
        // another one has to set it before calling this.
        auto cmd = ltRead(ltBlock());
        TS& core = TS::instance();
        cmd->structure = core.getVG();
        cmd->voxelLength = 1e-6;
        // The domain is periodic in x and y but not in z, the flow direction. It has to be set
        // before the deposit field, which is built from it; a test that later changes the voxel
        // size in the domain must build the field again if it uses the field.
        cmd->domain.setByVoxelNumber({0, 0, 0}, 8, 8, 20, 1e-6, {true, true, false});
        cmd->volumeFractionField = std::make_unique<VolumeFractionField>(*cmd->structure, cmd->domain,
                                                                         *cmd->resistivityModel, cmd->materials);
        cmd->experiment = std::make_unique<FixedCountExperiment>(cmd->particleDistribution, count);
        return cmd;
    }

    QString project;
};

// --- parameters ---

TEST_F(FilterLifeTimeCmdTest, BuiltInDefaultsReadIntoCommandsThatPassTheirChecks)
{
    // One map with the built-in defaults serves both commands. Each case pushes the command's
    // name, reads and pops again, so that the second case starts at the root and not inside the
    // first command's block.
    SettingsMap defaults;
    QString error;
    ASSERT_TRUE(BuiltinDefaults::read(defaults, error)) << error.toStdString();
    struct Case
    {
        bool multi;
        const char* experiment;
        double density;
        double precision;
        bool keepAll;
        const char* resultFile;
    };
    for (const Case& c : {Case{false, "SinglePassConstFlow", 2650, 0.5, false, "FilterLifeTime-SinglePass.tsr"},
                          Case{true, "MultiPass", 1600, 1.0, true, "FilterLifeTime-MultiPass.tsr"}}) {
        FilterLifeTimeCmd cmd(c.multi);
        defaults.push(cmd.name());
        // The dialog adds the chosen fluid; the shared materials block has none.
        defaults.put("ConstituentMaterials:ChosenFluid:Fluid", "Air");
        defaults.put("ConstituentMaterials:ChosenFluid:Density", 1.204);
        defaults.put("ConstituentMaterials:ChosenFluid:Viscosity", 1.834e-5);
        cmd.readParameters(defaults);
        defaults.pop(cmd.name());
        // An empty map stands for an absent expert file: the call fills the expert values from
        // their defaults before checkParameters runs.
        SettingsMap expert;
        cmd.readExpertSettings(expert);
        EXPECT_TRUE(cmd.checkParameters()) << cmd.getErrorMessage().toStdString();
        ASSERT_NE(cmd.experiment, nullptr);
        EXPECT_EQ(cmd.experiment->name(), c.experiment);
        ASSERT_NE(cmd.resistivityModel, nullptr);
        EXPECT_EQ(cmd.resistivityModel->name(), "EmptySolid");
        EXPECT_DOUBLE_EQ(cmd.resistivityModel->rhoMaxCake(), 0.5);
        EXPECT_EQ(cmd.initialFlowSolver, FilterLifeTimeCmd::SolverEJ);
        EXPECT_EQ(cmd.iterativeFlowSolver, FilterLifeTimeCmd::SolverSimpleFFT);
        EXPECT_DOUBLE_EQ(cmd.temperature, 293.15);
        EXPECT_EQ(cmd.timeStepMode, 2);
        EXPECT_EQ(cmd.randomSeed, 42);
        EXPECT_DOUBLE_EQ(cmd.trajectoryPrecision, c.precision);
        EXPECT_EQ(cmd.keepAllFiles, c.keepAll);
        EXPECT_EQ(cmd.getResultFileName(), c.resultFile);
        EXPECT_EQ(cmd.ejNumberOfCheckPoints, 10);
        EXPECT_EQ(cmd.durozoZUVNumberOfCheckPoints, 100);
        const ParticleDistribution& d = cmd.particleDistribution;
        ASSERT_EQ(d.types.size(), 36u);
        EXPECT_DOUBLE_EQ(d.densityValue, c.density);
        EXPECT_EQ(d.materialIDs.size(), 15u);
        EXPECT_EQ(d.passThroughModel[14], PassThroughModel::AllPass);
        EXPECT_EQ(d.passThroughModel[1], PassThroughModel::Impassable);
        double sum = 0.0;
        // The radii must rise and the probabilities fall strictly from row to row, so a swapped or
        // repeated row in the default table shows up even if the sum stays at 1.
        for (std::size_t i = 0; i < d.types.size(); ++i) {
            sum += d.types[i].probability;
            if (i > 0) {
                EXPECT_GT(d.types[i].radius, d.types[i - 1].radius) << i;
                EXPECT_LT(d.types[i].probability, d.types[i - 1].probability) << i;
            }
        }
        EXPECT_NEAR(sum, 1.0, 1e-6);
        EXPECT_DOUBLE_EQ(d.types.front().radius, 3.35e-7);
        EXPECT_DOUBLE_EQ(d.types.front().probability, 0.14403);
        EXPECT_DOUBLE_EQ(d.types.back().radius, 8.42e-6);
        EXPECT_DOUBLE_EQ(d.types.back().probability, 5e-5);
        // Looks a row up by its exact radius. Comparing doubles with == works here because the
        // table value and the literal are expected to come from the same decimal number. A missing
        // row gives -1, which no probability equals, so the expectation fails instead of being
        // skipped.
        const auto row = [&d](double radius) {
            for (const ParticleType& t : d.types)
                if (t.radius == radius)
                    return t.probability;
            return -1.0;
        };
        EXPECT_DOUBLE_EQ(row(6.75e-7), 0.0413);
        EXPECT_DOUBLE_EQ(row(1.426e-6), 0.00982);
    }
}

// Reads, writes, reads and writes again, and compares the two written texts. The input text itself
// is not compared, since the first write also holds values the input left to their defaults. A key
// that is written but not read back changes the second text unless its value equals the default.
TEST_F(FilterLifeTimeCmdTest, WrittenBlockReadsBackUnchanged)
{
    // The extras move settings away from the base block: first re-entrainment with sieved
    // particles, ghosts and a keep mode, then the Ramix solver and multiplicity. Keys written only
    // under a condition are covered by one of the two.
    for (const char* extra : {"ReEntrainment true\nReEntrainSieved 1\nUseGhostParticles true\nKeepTSTMode 2\n",
                              "<FlowSolver>\nIterativeFlowSolver Ramix\n</FlowSolver>\nParticleMultiplicity true\n"}) {
        auto first = ltRead(ltBlock(extra));
        SettingsMap written;
        written.push(first->name());
        ASSERT_TRUE(first->writeParameters(written));
        written.pop(first->name());
        auto second = ltRead(written.toText(true, false));
        SettingsMap again;
        again.push(second->name());
        second->writeParameters(again);
        again.pop(second->name());
        EXPECT_EQ(again.toText(false, true).toStdString(), written.toText(false, true).toStdString()) << extra;
        EXPECT_EQ(second->reEntrainSieved, first->reEntrainSieved);
    }
}

// In the window the user answers the back-up question with "No", which
// erases the old results; a continued run needs them, so it is not asked.
TEST_F(FilterLifeTimeCmdTest, ContinuedRunKeepsItsResultsWhateverTheWindowWouldAnswer)
{
    struct NoHost : MessageBoxHost
    {
        bool canShowBox() const override { return true; }
        unsigned int showBox(int, QWidget*, const QString&, const QString&, unsigned int, unsigned int,
                             bool) override
        {
            ++questions;
            return MsgNo;
        }
        QWidget* mainWindow() const override { return nullptr; }
        void setMainWindow(QWidget*) override {}
        int questions = 0;
    };
    // The fresh run comes first and must ask once and remove the old record and batch folder; the
    // continued run must ask nothing and find both untouched. Folder and record are created anew
    // in each round because the first round deletes them.
    for (const bool resume : {false, true}) {
        QDir(project + "/Life").removeRecursively();
        QDir().mkpath(project + "/Life/Batch00001");
        QFile record(project + "/Life.tsr");
        ASSERT_TRUE(record.open(QIODevice::WriteOnly));
        record.write("previous run");
        record.close();
        auto cmd = ltRead(
            ltBlock(QString("ResultFileName Life.tsr\nContinuePreviousRun %1\n").arg(resume ? "true" : "false")));
        EXPECT_EQ(cmd->getContinuePreviousRun(), resume);

        NoHost no;
        MessageBoxHost* saved = MessageBoxHost::instance();
        MessageBoxHost::install(&no);
        // Mode and host are process-wide, so both are put back directly after the call and before
        // the expectations. A failing check then cannot leave the window mode or a dangling host
        // behind for other tests.
        Config::instance().setMode(true, true);
        const bool checked = cmd->checkResultFile(true);
        Config::instance().setMode(false, false);
        MessageBoxHost::install(saved);

        EXPECT_TRUE(checked) << cmd->getErrorMessage().toStdString();
        EXPECT_EQ(no.questions, resume ? 0 : 1);
        EXPECT_EQ(QFileInfo::exists(project + "/Life.tsr"), resume);
        EXPECT_EQ(QFileInfo::exists(project + "/Life/Batch00001"), resume);
    }
}

// A solver's option block is written if that solver is used for the first batch, for the later
// ones or for both. The written deck therefore depends on the pair of solvers, not on a single
// setting.
TEST_F(FilterLifeTimeCmdTest, WritesOnlyTheSolverBlocksInUseAndTheSievedFlagWithReEntrainment)
{
    struct Case
    {
        const char* flow;
        bool ej, simple, ramix;
    };
    // The base block names EJ first and SIMPLE_FFT afterwards. Changing only the iterative solver
    // to EJ leaves one block, no change gives EJ and DurozoZUV, and changing only the initial
    // solver to Ramix gives Ramix and DurozoZUV.
    const Case cases[] = {
        {"<FlowSolver>\nIterativeFlowSolver EJ\n</FlowSolver>\n", true, false, false},
        {"", true, true, false},
        {"<FlowSolver>\nInitialFlowSolver Ramix\n</FlowSolver>\n", false, true, true},
    };
    for (const Case& c : cases) {
        auto cmd = ltRead(ltBlock(c.flow));
        SettingsMap written;
        cmd->writeParameters(written);
        EXPECT_EQ(written.contains("FlowSolver:EJ"), c.ej) << c.flow;
        EXPECT_EQ(written.contains("FlowSolver:DurozoZUV"), c.simple) << c.flow;
        EXPECT_EQ(written.contains("FlowSolver:Ramix"), c.ramix) << c.flow;
        EXPECT_FALSE(written.contains("ReEntrainSieved"));
        EXPECT_EQ(written.getString("ProcessData:Type"), "SinglePassConstFlow");
        EXPECT_EQ(written.getString("ResistivityModel:Type"), "EmptySolid");
    }
    // Off: the sieved flag is neither written nor read.
    auto off = ltRead(ltBlock("ReEntrainSieved 1\n"));
    EXPECT_FALSE(off->reEntrainSieved);
}

// Reads one old block as release 2013 and again as 2012 R1, so that differences in the results
// come from the release alone. Older names and places are mapped to the present members, and some
// keys are deliberately not taken over: the text asks for ghost particles, yet the command ends up
// without them.
TEST_F(FilterLifeTimeCmdTest, ReadsTheBlocksOfOlderReleases)
{
    const QString older = R"(
<Colamer>
<LifeTimeSinglePass>
  <ProcessData>
    Temperature 300
    Density 1.2
    Viscosity 1.8e-05
    FluidType Air
    PressureDropIncreaseValue 500
    TimeValue 20
    TimePerBatch 2
    TimeStepMode 1
    VelocityValue 0.1
  </ProcessData>
  <Parallelization>
    Mode LOCAL_MPI
  </Parallelization>
  <FilterSolver>
    NumberOfProcesses 3
    TimeStepScaling 2.5
  </FilterSolver>
  <FlowSolver>
    InitialFlowSolver ZAZ
    IterativeFlowSolver ZAZ
    InitialFlowPDE STOKES
    IterativeFlowPDE STOKES
    <ZAZ>
      SlipLength 0.25
      RelaxationPressure 0.7
    </ZAZ>
  </FlowSolver>
  UseFilterUDF true
  FilterUDFFileName motion.so
  KeepAllFiles false
  KeepTPPMode 2
  KeepVAPMode 3
  KeepTVFMode 1
  UseGhostParticles true
</LifeTimeSinglePass>
</Colamer>
)";
    auto r2013 = ltRead(older, Release2013);
    // The text names Air, but the old format gives density and viscosity beside the name, and the
    // fluid is read as Manual with those values.
    EXPECT_EQ(r2013->fluidName, "Manual");
    EXPECT_DOUBLE_EQ(r2013->temperature, 300.0);
    EXPECT_DOUBLE_EQ(r2013->viscosity, 1.8e-5);
    EXPECT_EQ(r2013->materials[0].fluidName, "Manual");
    EXPECT_EQ(r2013->materials[3].materialType, 1);
    EXPECT_DOUBLE_EQ(r2013->maxPressureDropIncrease, 500.0);
    EXPECT_DOUBLE_EQ(r2013->maximalTime, 20.0);
    EXPECT_TRUE(r2013->useMaxTime);
    EXPECT_FALSE(r2013->useMaxFlowRateDecay);
    EXPECT_DOUBLE_EQ(r2013->maxFlowRateDecay, 100.0);
    EXPECT_EQ(r2013->timeStepMode, 1);
    // ZAZ was the old name in the text for the solver now held as SolverSimpleFFT, and its option
    // block fills the durozoZUV members: slip length 0.25 and pressure relaxation 0.7.
    EXPECT_EQ(r2013->initialFlowSolver, FilterLifeTimeCmd::SolverSimpleFFT);
    EXPECT_DOUBLE_EQ(r2013->durozoZUVSlipLength, 0.25);
    EXPECT_DOUBLE_EQ(r2013->durozoZUVOptions.RelaxationPressure, 0.7);
    EXPECT_EQ(r2013->trackerParallel.getNumberOfProcesses(), 3);
    EXPECT_DOUBLE_EQ(r2013->timeStepScaling, 1.0) << "read from the tracker block before 2013 only";
    EXPECT_TRUE(r2013->useParticleMotionUDF);
    EXPECT_EQ(r2013->particleMotionUDFFileName, "motion.so");
    EXPECT_FALSE(r2013->keepAllFiles);
    // The old keep modes do not map by similar names: mode 3 of KeepVAPMode goes to the EST files
    // and mode 2 of KeepTPPMode to the initial particles, while the TST mode stays at 0. Three
    // distinct numbers in the text make a mix-up visible.
    EXPECT_EQ(r2013->keepTSTMode, 0);
    EXPECT_EQ(r2013->keepESTMode, 3) << "the VAP mode";
    EXPECT_EQ(r2013->keepInitTPPMode, 2) << "the TPP mode";
    EXPECT_FALSE(r2013->useGhostParticles);
    EXPECT_EQ(r2013->maxNumberOfTrajectoriesPerType, 100000);
    ASSERT_NE(r2013->experiment, nullptr);
    EXPECT_EQ(r2013->experiment->name(), "SinglePassConstFlow");

    // The same text under the earlier release: KeepAllFiles false is not honoured, the time step
    // scaling is taken from the tracker block, and the time step mode falls back to 0 although the
    // text says 1.
    auto r2012 = ltRead(older, Release2012R1);
    EXPECT_TRUE(r2012->keepAllFiles);
    EXPECT_DOUBLE_EQ(r2012->timeStepScaling, 2.5);
    SettingsMap noExpertFile;
    r2012->readExpertSettings(noExpertFile);
    EXPECT_DOUBLE_EQ(r2012->timeStepScaling, 2.5) << "the expert default is for 2013 on";
    r2013->readExpertSettings(noExpertFile);
    EXPECT_DOUBLE_EQ(r2013->timeStepScaling, 1.0);
    EXPECT_EQ(r2012->timeStepMode, 0);
    EXPECT_EQ(r2012->particlesPerBatch, 0u);
    // The command looks for its block under its own name, so the tag is renamed before the
    // multi-pass command reads the text. The block has no experiment type, and the command
    // supplies the one that fits it.
    auto multi = ltRead(QString(older).replace("LifeTimeSinglePass", "LifeTimeMultiPass"), Release2013, true);
    ASSERT_NE(multi->experiment, nullptr);
    EXPECT_EQ(multi->experiment->name(), "MultiPass");
}

// The lists belong together: both keys must be there, both must hold values, and their lengths
// must agree. The cases go through these conditions in that order and end with a valid pair of two
// IDs and two charges.
TEST_F(FilterLifeTimeCmdTest, SurfaceChargeListsMustBePresentFilledAndOfOneLength)
{
    struct Case
    {
        const char* lists;
        const char* message;
    };
    const Case cases[] = {
        {"SurfaceChargeIDList 1,2\n",
         "ExpertSettings: SurfaceChargeIDList and SurfaceChargeList must be present when UseSurfaceChargePerID is "
         "true!"},
        {"SurfaceChargeIDList 1,2\nSurfaceChargeList\n",
         "ExpertSettings: No inputs for SurfaceChargeIDList and SurfaceChargeList are found!"},
        {"SurfaceChargeIDList 1,2\nSurfaceChargeList 1e-6\n",
         "ExpertSettings: the length of SurfaceChargeIDList and SurfaceChargeList are not identical!"},
        {"SurfaceChargeIDList 3,12\nSurfaceChargeList 1e-6,2e-6\n", ""},
    };
    for (const Case& c : cases) {
        SettingsMap expert;
        ASSERT_TRUE(expert.readString(QString("UseSurfaceChargePerID true\n") + c.lists));
        FilterLifeTimeCmd cmd(false);
        // An error is compared with the expected message in the catch branch. If nothing is
        // thrown, the expected message must be empty, so a refusal that fails to happen is caught
        // as well.
        try {
            cmd.readExpertSettings(expert);
            EXPECT_STREQ(c.message, "") << c.lists;
        } catch (const CmdError& e) {
            EXPECT_EQ(e.getMessage(), c.message) << c.lists;
        }
    }
}

// --- checks ---

TEST_F(FilterLifeTimeCmdTest, ParameterCheckNamesTheFirstFault)
{
    struct Case
    {
        QString extra;
        // Null and empty differ here. A null QString() means the parameters pass; an empty but
        // non-null "" means the check must fail with a message that merely contains FilterArea;
        // other text must match exactly. Replacing one by the other silently changes what a case
        // tests.
        QString message;
    };
    // Each case breaks one setting of an otherwise valid block, so the message can be tied to that
    // setting. The last two belong together: the Linear model is refused with the STOKES equation
    // of the base block and accepted once the iterative equation is STOKES_BRINKMAN.
    const Case cases[] = {
        {"<FlowSolver>\nIterativeFlowPDE STOKE\n</FlowSolver>\n",
         "IterativeFlowPDE must be in {STOKES,STOKES_BRINKMAN,NAVIER_STOKES,NAVIER_STOKES_BRINKMAN}"},
        {"<FlowSolver>\nInitialFlowPDE X\n</FlowSolver>\n",
         "InitialFlowPDE must be in {STOKES,STOKES_BRINKMAN,NAVIER_STOKES,NAVIER_STOKES_BRINKMAN}"},
        {"<FlowSolver>\nIterativeFlowSolver ZAZ\n</FlowSolver>\n", "IterativeFlowSolver must be in {EJ,SIMPLE_FFT,Ramix}"},
        {"<FlowSolver>\nInitialFlowSolver LOAD\n</FlowSolver>\n", "InitialFlowSolver must be in {EJ,SIMPLE_FFT,Ramix}"},
        {"<ConstituentMaterials>\n<ChosenFluid>\nDensity 0\n</ChosenFluid>\n</ConstituentMaterials>\n",
         "Density and viscosity must be positive."},
        {"<ConstituentMaterials>\nTemperature -1\n</ConstituentMaterials>\n", "Temperature (in K) must be nonnegative."},
        {"<ParticleDistribution>\nMaterialIDs 1\n</ParticleDistribution>\n",
         "Collision model for material 14 not defined."},
        {"<ParticleDistribution>\nNumberOfParticleTypes 0\n</ParticleDistribution>\n",
         "No particle types defined: add at least one particle type to the particle definitions."},
        {"<ResistivityModel>\nType Unknown\n</ResistivityModel>\n", "No resistivity model defined."},
        {"<ProcessData>\nType Unknown\n</ProcessData>\n", "No filter experiment defined."},
        {"<ProcessData>\nFilterArea 0\n</ProcessData>\n", ""},
        {"<ResistivityModel>\nType Linear\nRhoMin 0.1\nRhoMax 0.5\nSigmaMax 1e9\n</ResistivityModel>\n",
         "The chosen flow resistivity model 'Linear' requires to use STOKES-BRINKMAN as iterative solver."},
        {"<ResistivityModel>\nType Linear\nRhoMin 0.1\nRhoMax 0.5\nSigmaMax 1e9\n</ResistivityModel>\n"
         "<FlowSolver>\nIterativeFlowPDE STOKES_BRINKMAN\n</FlowSolver>\n",
         QString()},
    };
    for (const Case& c : cases) {
        auto cmd = ltRead(ltBlock(c.extra));
        const bool passed = cmd->checkParameters();
        if (c.message.isNull()) {
            EXPECT_TRUE(passed) << cmd->getErrorMessage().toStdString();
        } else if (c.message.isEmpty()) {
            // The rig check names the key that would be divided by.
            EXPECT_FALSE(passed) << c.extra.toStdString();
            EXPECT_TRUE(cmd->getErrorMessage().contains("FilterArea")) << cmd->getErrorMessage().toStdString();
        } else {
            EXPECT_FALSE(passed) << c.extra.toStdString();
            EXPECT_EQ(cmd->getErrorMessage(), c.message);
        }
    }
}

// These checks look at the structure and materials in TS as well as at the parameters, so each
// case sets both before it reads its command. The default block with the plate passes, and the
// other cases depart from it in one respect.
TEST_F(FilterLifeTimeCmdTest, PreconditionsJudgeMaterialsInflowAndSolvers)
{
    const auto plate = [](int, int, int z) { return z >= 12 && z < 14 ? 1 : 0; };
    struct Case
    {
        const char* name;
        std::function<int(int, int, int)> structure;
        int pore;
        QString extra;
        QString message;  // null: passes
    };
    // Structures are chosen to trip one rule each. The deposit case places ID 14 in a few voxels
    // at z = 15 beside a normal solid slice; the collision case uses ID 5, which the
    // distribution's list 1,14 leaves out. With the solid in slice 4 the free slices are 0 to 3,
    // so four remain where five are needed; slice 5 gives exactly five.
    const Case cases[] = {
        {"passes", plate, 0, "", QString()},
        {"pore 3", plate, 3, "", "Only material ID 0 is allowed to be 'Pore' in Colamer."},
        {"deposit in structure", [](int x, int, int z) { return z == 15 && x == 2 ? 14 : (z == 12 ? 1 : 0); }, 0, "",
         "Material ID 14 is not allowed in the geometry, because it is reserved for the deposited particles."},
        {"no collision model", [](int, int, int z) { return z == 12 ? 5 : 0; }, 0, "",
         "Collision model for material ID 5 not defined."},
        // dmax 2 um + 1 um + 2 um over 1 um voxels: 5 free slices needed.
        {"inflow 4 slices", [](int, int, int z) { return z == 4 ? 1 : 0; }, 0, "",
         "Inflow region not large enough!\nMax. particle (collision) diameter is 2e-06 m\n"
         "and initial position is at 1e-06 m.\n\nAt minimum 5 voxels are required as inflow."},
        {"inflow 5 slices", [](int, int, int z) { return z == 5 ? 1 : 0; }, 0, "", QString()},
        {"filter-scale model at media scale", plate, 0,
         "<ResistivityModel>\nType CakeAndDepthLinearFS\n</ResistivityModel>\n",
         "The ResistivityModel 'CakeAndDepthLinearFS' cannot be used for Media Scale simulations!\n"},
        {"media scale with the empty-solid filter-scale model", plate, 0,
         "<ResistivityModel>\nType CakeAndDepthEmptySolidFS\n</ResistivityModel>\n", QString()},
        {"multiplicity without Brinkman", plate, 0, "ParticleMultiplicity true\n",
         "Particle multiplicity can only be used for unresolved (small) particles"},
        {"Navier-Stokes periodic constant flow", plate, 0,
         "<FlowSolver>\nIterativeFlowPDE NAVIER_STOKES\n</FlowSolver>\n",
         "Periodic boundary conditions cannot be used for Navier-Stokes with constant flow rate.\n"
         "Please change either FlowPDE to Stokes or BoundaryConditionType to VinPout.\n"},
        {"VinPout with EJ", plate, 0, "<ProcessData>\nBoundaryConditionType 1\n</ProcessData>\n",
         "For VinPout boundary conditions, please choose DurozoZUV as the flow solver!"},
        {"outlet length nz", plate, 0, "", "OutletLength to omit tracking is not suitable!"},
        {"outlet length nz - 1", plate, 0, "", QString()},
    };
    for (const Case& c : cases) {
        setLtStructure(8, 8, 20, c.structure);
        setLtMaterials(c.pore);
        auto cmd = ltRead(ltBlock(c.extra));
        SettingsMap expert;
        const QString name = c.name;
        // The outlet cases are recognised by their name, because the length is an expert setting
        // and not part of the block. The box has 20 slices: a length of 20 would leave nothing to
        // track and is refused, 19 passes. Renaming these cases would drop the setting.
        if (name.startsWith("outlet length"))
            expert.put("OutletLength", name.endsWith("- 1") ? 19 : 20);
        cmd->readExpertSettings(expert);
        const bool passed = cmd->checkPreconditions();
        if (c.message.isNull()) {
            EXPECT_TRUE(passed) << c.name << ": " << cmd->getErrorMessage().toStdString();
        } else {
            EXPECT_FALSE(passed) << c.name;
            EXPECT_EQ(cmd->getErrorMessage().toStdString(), c.message.toStdString()) << c.name;
        }
    }
}

// Set-ups the tracker or the flow solver cannot run, each refused with its
// own reason before anything is written.
TEST_F(FilterLifeTimeCmdTest, PreconditionsRefuseSetUpsTheSolversCannotRun)
{
    // Multiplicity is accepted only with a Brinkman equation, so this text supplies a model and an
    // equation that satisfy this. The trajectory limit is then the one condition under test, at
    // 999 and at 1000.
    const QString brinkman = "<ResistivityModel>\nType Linear\nRhoMin 0.1\nRhoMax 0.5\nSigmaMax 1e9\n"
                             "</ResistivityModel>\n<FlowSolver>\nIterativeFlowPDE STOKES_BRINKMAN\n</FlowSolver>\n"
                             "ParticleMultiplicity true\n";
    struct Case
    {
        const char* name;
        int nx;
        bool withPore;
        QString extra;
        QString message;  // null: passes
    };
    // For Navier-Stokes the boundary condition has to fit the rig: constant flow is refused with
    // periodic boundaries, constant pressure is refused with VinPout. The last two cases show the
    // constant-pressure side, one refused and one accepted; the constant-flow side is in the test
    // above.
    const Case cases[] = {
        {"no pore at all", 8, false, "", "Material ID 0 must be 'Pore' in Colamer."},
        // dmax 2 um against a domain one voxel (1 um) wide.
        {"particles wider than the domain", 1, true, "",
         "Maximum particle diameter is too large:\nParticle diameters must be smaller than the smallest side of the "
         "domain."},
        {"particles as wide as the domain", 2, true, "", QString()},
        {"media-scale model at filter scale", 8, true, "UsePassThroughModel true\n",
         "The ResistivityModel is not fit for Filter Scale filtration!\n"},
        {"multiplicity below 1000 trajectories", 8, true, brinkman + "MaxNumberOfTrajectoriesPerType 999\n",
         "MaxNumberOfTrajectoriesPerType must be greater or equal 1000."},
        {"multiplicity with 1000 trajectories", 8, true, brinkman + "MaxNumberOfTrajectoriesPerType 1000\n",
         QString()},
        {"Navier-Stokes VinPout constant pressure", 8, true,
         "<ProcessData>\nType SinglePassConstPressure\nBoundaryConditionType 1\n</ProcessData>\n"
         "<FlowSolver>\nInitialFlowPDE NAVIER_STOKES\n</FlowSolver>\n",
         "VinPout boundary conditions cannot be used for Navier-Stokes with constant pressure.\n"
         "Please change either FlowPDE to Stokes or BoundaryConditionType to Periodic.\n"},
        {"Navier-Stokes periodic constant pressure", 8, true,
         "<ProcessData>\nType SinglePassConstPressure\n</ProcessData>\n"
         "<FlowSolver>\nInitialFlowPDE NAVIER_STOKES\n</FlowSolver>\n",
         QString()},
    };
    for (const Case& c : cases) {
        setLtStructure(c.nx, 8, 20, [](int, int, int z) { return z >= 12 && z < 14 ? 1 : 0; });
        setLtMaterials(0);
        // setLtMaterials always makes one ID fluid, so a table without a pore has to be built by
        // hand and put in its place.
        if (!c.withPore) {
            std::vector<ConstituentMaterial> solids(16);
            for (ConstituentMaterial& m : solids)
                m.makeSolid("Glass");
            TS::instance().setConstituentMaterials(solids);
        }
        auto cmd = ltRead(ltBlock(c.extra));
        const bool passed = cmd->checkPreconditions();
        if (c.message.isNull()) {
            EXPECT_TRUE(passed) << c.name << ": " << cmd->getErrorMessage().toStdString();
        } else {
            EXPECT_FALSE(passed) << c.name;
            EXPECT_EQ(cmd->getErrorMessage().toStdString(), c.message.toStdString()) << c.name;
        }
    }
}

// The tracker, the flow solver and the field solver run in every mode.
TEST_F(FilterLifeTimeCmdTest, EveryParallelisationModePassesThePreconditions)
{
    // The modes come from the solver library's own list. A mode added there changes the count and
    // stops the test here, which asks for a look at whether the three solvers accept it.
    const QStringList modes = ParallelData::modeNames();
    ASSERT_EQ(modes.size(), 7);
    for (const QString& mode : modes) {
        setLtStructure(8, 8, 20, [](int, int, int z) { return z >= 12 && z < 14 ? 1 : 0; });
        setLtMaterials(0);
        const QString block = "<Parallelization>\nMode " + mode + "\n</Parallelization>\n";
        // The same mode is put into the tracker, flow and field solver blocks at once. UseDErozuv
        // is switched on so that the field solver takes part in the run as well. The mode's
        // position in the list must equal the number stored in the command, which ties the text
        // names to the numeric modes.
        auto cmd = ltRead(ltBlock("<ProcessData>\nUseDErozuv true\n</ProcessData>\n<FilterSolver>\n" + block +
                                  "</FilterSolver>\n<FlowSolver>\n" + block + "</FlowSolver>\n<DErozuvSolver>\n" +
                                  block + "</DErozuvSolver>\n"));
        ASSERT_EQ(cmd->trackerParallel.getMode(), modes.indexOf(mode)) << mode.toStdString();
        ASSERT_TRUE(cmd->useDErozuv);
        EXPECT_TRUE(cmd->checkPreconditions()) << mode.toStdString() << ": " << cmd->getErrorMessage().toStdString();
    }
}

// Slice 12 holds ID 5 alone, marked porous in TS. At media scale a porous material is refused as
// such; UsePassThroughModel selects filter scale, where it is allowed but needs a permeability
// from the command's own material block.
TEST_F(FilterLifeTimeCmdTest, PorousMaterialsNeedFilterScaleAndAPermeability)
{
    setLtStructure(8, 8, 20, [](int, int, int z) { return z == 12 ? 5 : 0; });
    setLtMaterials(0, 5);
    // ID 5 gets a collision model of its own here. Without it the precondition on undefined
    // collision models would refuse the set-up with its own message, and the material rules would
    // not be what is tested.
    const QString ids = "<ParticleDistribution>\nMaterialIDs 1,5,14\n<MaterialID5>\nCollisionModel COLLISION_CAUGHT\n"
                        "CollisionParameters NONE\nPassThroughModel IMPASSABLE\n</MaterialID5>\n"
                        "</ParticleDistribution>\n";
    auto media = ltRead(ltBlock(ids));
    EXPECT_FALSE(media->checkPreconditions());
    EXPECT_EQ(media->getErrorMessage(), "Material 05 must be a 'Solid' material!");
    auto filter = ltRead(ltBlock(ids + "UsePassThroughModel true\n<ResistivityModel>\nType CakeAndDepthEmptySolidFS\n"
                                       "</ResistivityModel>\n"));
    EXPECT_FALSE(filter->checkPreconditions());
    EXPECT_EQ(filter->getErrorMessage(), "You chose Material05 as porous but set Permeability to 0.0, please fix!");

    // With a permeability the porous material passes at filter scale.
    const QString filterScale = ids + "UsePassThroughModel true\n<ResistivityModel>\nType CakeAndDepthEmptySolidFS\n"
                                      "</ResistivityModel>\n";
    auto permeable = ltRead(ltBlock(filterScale + "<ConstituentMaterials>\n<Material05>\nType Porous\n<Permeability>\n"
                                                  "Type Isotropic\nPermeability 1e-12\n</Permeability>\n</Material05>\n"
                                                  "</ConstituentMaterials>\n"));
    EXPECT_TRUE(permeable->checkPreconditions()) << permeable->getErrorMessage().toStdString();

    // Neither solid nor porous: refused at filter scale.
    std::vector<ConstituentMaterial> table(16);
    // Entry 5 is left as default-constructed, neither solid nor porous, while the other IDs stay
    // as before. Filter scale must still refuse it, now with a message naming both allowed types.
    table[0].makeFluid("Air");
    for (int i = 1; i < 16; ++i)
        if (i != 5)
            table[std::size_t(i)].makeSolid("Glass");
    TS::instance().setConstituentMaterials(table);
    auto undefined = ltRead(ltBlock(filterScale));
    EXPECT_FALSE(undefined->checkPreconditions());
    EXPECT_EQ(undefined->getErrorMessage(), "Material 05 must be either 'Solid' or 'Porous'!");
}

// The batch number is padded to five digits, so 12 gives Batch00012 and the folders sort by name
// in batch order. Entering a batch folder creates it below a folder named after the result file
// without its ending, and makes it the working directory.
TEST_F(FilterLifeTimeCmdTest, NamesItselfAndItsBatchFolders)
{
    EXPECT_EQ(FilterLifeTimeCmd(false).name(), "Colamer:LifeTimeSinglePass");
    EXPECT_EQ(FilterLifeTimeCmd(true).name(), "Colamer:LifeTimeMultiPass");
    EXPECT_EQ(FilterLifeTimeCmd::batchFilePath(1, "Tracker.tst"), "Batch00001/Tracker.tst");
    EXPECT_EQ(FilterLifeTimeCmd::batchFilePath(12, "x"), "Batch00012/x");
    FilterLifeTimeCmd cmd(false);
    cmd.setResultFileName("Life.tsr");
    cmd.enterBatchFolder(3);
    EXPECT_EQ(QDir::currentPath(), project + "/Life/Batch00003");
}

// Adjusting writes the materials' blocks from the data base, all but the
// fluid the tracked flow is given by (and the pleat's filter-media permeability).
TEST_F(FilterLifeTimeCmdTest, AdjustingWritesEveryMaterialBlockButTheFluid)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<FilterCmdBase>()> make;
        bool permeability;
    };
    const Case cases[] = {
        {"efficiency", [] { return std::make_unique<FilterEfficiencyCmd>(); }, true},
        {"single pass", [] { return std::make_unique<FilterLifeTimeCmd>(false); }, true},
        {"multi pass", [] { return std::make_unique<FilterLifeTimeCmd>(true); }, true},
        {"pleat", [] { return std::make_unique<PleatLifeTimeCmd>(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store is shared by the whole process. Without clearing it, blocks written by the
        // previous command would satisfy the contains checks of the next one.
        SettingsMap& current = SettingsStore::instance().current;
        current.clear();
        std::unique_ptr<FilterCmdBase> cmd = c.make();
        cmd->materials[0].makeSolid("Unlisted");
        cmd->adjustParameters();
        const QString entry = "ConstituentMaterials:Material00:";
        for (const char* block : {"SolidProperties", "MechanicalProperties", "ThermalConductivity",
                                  "ElectricalConductivity", "DiffusionCoefficient"})
            EXPECT_TRUE(current.contains(entry + block)) << block;
        EXPECT_FALSE(current.contains(entry + "FluidProperties"));
        EXPECT_EQ(current.contains(entry + "Permeability"), c.permeability);
    }
}

// --- decks ---

TEST_F(FilterLifeTimeCmdTest, FlowDeckFollowsSolverEquationAndRig)
{
    // One deck is written for each solver and equation pair: solver 0 is EJ, 1 is DurozoZUV and 2
    // is Ramix, and equations 0 to 3 run from Stokes to Navier-Stokes-Brinkman. EJ is given
    // equation 3 in the first case and still writes STOKES, so the deck follows what the solver
    // can do.
    struct Case
    {
        int solver, equation;
        const char* equationText;
        bool resistivityKey;
        bool kappa;
        const char* toleranceType;  // null: the options' own
    };
    const Case cases[] = {
        {0, 3, "STOKES", false, false, nullptr},
        {1, 0, "STOKES_DUROZOZUV", false, false, nullptr},
        {1, 1, "STOKES_BRINKMAN_DUROZOZUV", true, true, nullptr},
        {1, 2, "NAVIERSTOKES_DUROZOZUV", false, false, "Physics"},
        {1, 3, "NAVIERSTOKES_BRINKMAN_DUROZOZUV", true, true, "Physics"},
        {2, 1, "STOKES_BRINKMAN", true, false, nullptr},
        {2, 3, "NAVIERSTOKES_BRINKMAN", false, false, nullptr},
    };
    auto cmd = setUpRun(10);
    // Only the domain gets voxels of 2 um while the command's voxelLength stays at 1 um. The deck
    // must show 2e-6, which proves that the length is taken from the domain.
    cmd->domain.setByVoxelNumber({0, 0, 0}, 8, 8, 20, 2e-6, {true, true, false});
    for (const Case& c : cases) {
        // The VinPout condition is set only for DurozoZUV, in line with the precondition that
        // refuses it for EJ. NormalBoundaryZ is therefore expected in just those decks.
        cmd->boundaryConditionType = c.solver == 1 ? 1 : 0;
        cmd->writeFlowDeck(c.solver, c.equation);
        SettingsMap deck;
        ASSERT_TRUE(deck.readFile("Flow.pde"));
        EXPECT_EQ(deck.getString("Equation"), c.equationText) << c.solver << c.equation;
        EXPECT_EQ(deck.contains("FlowResistivityFile"), c.resistivityKey) << c.solver << c.equation;
        EXPECT_EQ(deck.contains("KappaAverageType"), c.kappa) << c.solver << c.equation;
        if (c.toleranceType) {
            EXPECT_EQ(deck.getString("StoppingToleranceType"), c.toleranceType);
        }
        EXPECT_EQ(deck.contains("NormalBoundaryZ"), c.solver == 1);
        EXPECT_DOUBLE_EQ(deck.getDouble("VoxelLength"), 2e-6);
        EXPECT_DOUBLE_EQ(deck.getDouble("MeanVelocity"), 0.1);
        EXPECT_EQ(deck.getString("PressureDifference"), "666");
        EXPECT_FALSE(deck.contains("LoadRestartFile"));
    }
    // A constant-pressure rig gives only its pressure difference; a flow
    // field of an earlier solve is the restart of every solver but EJ.
    static_cast<FixedCountExperiment&>(*cmd->experiment).constantFlow = false;
    // An empty file is enough, as the deck only names the restart file and the field is not opened
    // here.
    QFile field(project + "/Earlier.vap");
    ASSERT_TRUE(field.open(QIODevice::WriteOnly));
    field.close();
    cmd->currentFlowFieldFile = project + "/Earlier.vap";
    for (const int solver : {0, 1}) {
        cmd->writeFlowDeck(solver, 0);
        SettingsMap deck;
        ASSERT_TRUE(deck.readFile("Flow.pde"));
        EXPECT_FALSE(deck.contains("MeanVelocity"));
        EXPECT_DOUBLE_EQ(deck.getDouble("PressureDifference"), 5.0);
        EXPECT_EQ(deck.contains("LoadRestartFile"), solver == 1);
        if (solver == 1) {
            EXPECT_EQ(deck.getString("LoadRestartFile"), project + "/Earlier.vap");
        }
    }
    // A solver number outside the known ones still produces a deck, but one without an Equation
    // key.
    cmd->writeFlowDeck(5, 0);
    SettingsMap none;
    ASSERT_TRUE(none.readFile("Flow.pde"));
    EXPECT_FALSE(none.contains("Equation"));
}

TEST_F(FilterLifeTimeCmdTest, FlowInputsFollowTheBatchAndThePressureDropIsReadBack)
{
    auto cmd = setUpRun(10);
    // The first batch takes the initial pair: EJ knows no resistivity key,
    // yet a Brinkman equation still gets its resistivity file.
    cmd->initialFlowSolver = FilterLifeTimeCmd::SolverEJ;
    cmd->initialFlowPDE = FilterLifeTimeCmd::NavierStokesBrinkman;
    cmd->iterativeFlowSolver = FilterLifeTimeCmd::SolverRamix;
    cmd->iterativeFlowPDE = FilterLifeTimeCmd::NavierStokes;
    cmd->prepareFlow(1);
    EXPECT_TRUE(QFileInfo::exists("Flow.tst"));
    EXPECT_TRUE(QFileInfo::exists("Flow.tfr"));
    SettingsMap first;
    ASSERT_TRUE(first.readFile("Flow.pde"));
    EXPECT_EQ(first.getString("Equation"), "STOKES");
    EXPECT_FALSE(first.contains("FlowResistivityFile"));
    // The resistivity file of batch 1 is removed by hand so that its absence after batch 2 means
    // something. Batch 2 takes the iterative pair, Ramix with plain Navier-Stokes, which needs no
    // resistivity and must not write the file again.
    ASSERT_TRUE(QFile::remove("Flow.tfr"));
    cmd->prepareFlow(2);
    EXPECT_FALSE(QFileInfo::exists("Flow.tfr"));
    SettingsMap later;
    ASSERT_TRUE(later.readFile("Flow.pde"));
    EXPECT_EQ(later.getString("Equation"), "NAVIERSTOKES");

    // A constant-pressure rig learns its mean velocity from the results.
    SettingsMap rig;
    // The stub rig has no measured velocity, so a real constant-pressure rig is built from text
    // and replaces it. The cast further down is valid only because of the type named here.
    rig.readString("Type SinglePassConstPressure\nFilterArea 100\nTestDustConcentration 0.001\n");
    cmd->experiment = FilterExperiment::fromMap(rig, Release2017);
    {
        QFile results("FlowResults.txt");
        ASSERT_TRUE(results.open(QIODevice::WriteOnly));
        // Two velocities are offered to show which one is used: PhysicalMeanVelocityZ with 0.03 is
        // taken and MeanVelocity with 7 is not. The enclosing scope closes the file, so its
        // contents are on disk before the command reads it.
        results.write("PhysicalPressureDifference 12.5\nPhysicalMeanVelocityZ 0.03\nMeanVelocity 7\n");
    }
    EXPECT_DOUBLE_EQ(cmd->readPressureDrop(), 12.5);
    EXPECT_DOUBLE_EQ(static_cast<SinglePassConstPExperiment&>(*cmd->experiment).measuredVelocity, 0.03);
    ASSERT_TRUE(QFile::remove("FlowResults.txt"));
    EXPECT_THROW(cmd->readPressureDrop(), CmdError);
}

// The solver picks the script and the equation picks the module, which comes back through the
// reference argument. The rest of the argument list does not change with the solver.
TEST_F(FilterLifeTimeCmdTest, FlowSolverArgumentsNameScriptAndModule)
{
    FilterLifeTimeCmd cmd(false);
    struct Case
    {
        int solver, equation;
        const char* script;
        const char* module;
    };
    // The last case uses solver -1, for which no script exists: the script entry is left out of
    // the list instead of being empty, and the module name is empty.
    const Case cases[] = {{0, 0, "stokes_fi", "DORizize"},
                          {1, 1, "stokes_durozozuv", "DurozoZUVStokesBrinkman"},
                          {1, 3, "stokes_durozozuv", "DurozoZUVNavierStokesBrinkman"},
                          {2, 1, "stokes_ramix", "RamixStokes"},
                          {-1, 0, nullptr, ""}};
    for (const Case& c : cases) {
        QString module;
        const QStringList arguments = cmd.flowSolverArguments(c.solver, c.equation, module);
        EXPECT_EQ(module, c.module);
        QStringList expected{"local"};
        if (c.script)
            expected << c.script;
        expected << "Flow.pde" << "1" << "1" << "machines_flow.txt";
        EXPECT_EQ(arguments, expected);
    }
}

TEST_F(FilterLifeTimeCmdTest, FlowSolverScriptTakesTheSolversTitleAndTheCoresOfTheFlowParallelisation)
{
    FilterLifeTimeCmd cmd(false);
    cmd.initialFlowSolver = FilterLifeTimeCmd::SolverEJ;
    cmd.iterativeFlowSolver = FilterLifeTimeCmd::SolverRamix;
    struct Case
    {
        int mode, threads, processes, batch;
        const char* title;
        int cores;
    };
    // The count that matters depends on the mode: threads for LOCAL_THREADS, processes for
    // LOCAL_MPI, and 1 when sequential. In the first two cases the other count is 1, so using the
    // wrong one would give 1 instead of 3 or 5.
    const Case cases[] = {{LOCAL_THREADS, 3, 1, 1, "DurozoZUV", 3},
                          {LOCAL_MPI, 1, 5, 2, "Ramix-Stokes", 5},
                          {SEQUENTIAL, 1, 1, 2, "Ramix-Stokes", 1}};
    for (const Case& c : cases) {
        cmd.flowParallel.setMode(c.mode);
        cmd.flowParallel.setNumberOfThreads(c.threads);
        cmd.flowParallel.setNumberOfProcesses(c.processes);
        const std::unique_ptr<ScriptManager> script = cmd.flowSolverScript(c.batch);
        EXPECT_EQ(script->title(), c.title) << c.batch;
        EXPECT_EQ(script->coreCount(), c.cores) << c.batch;
    }
    cmd.iterativeFlowSolver = FilterLifeTimeCmd::SolverSimpleFFT;
    EXPECT_EQ(cmd.flowSolverScript(2)->title(), "DurozoZUV");
}

// The force flag selects which of two decks is written. With it on, DerozuvForce.pde gets a single
// charge density and no solution output; with it off, Derozuv.pde names Derozuv.est as its output
// and no force file.
TEST_F(FilterLifeTimeCmdTest, ElectrostaticDecksCarryTheChargesPerMaterial)
{
    auto cmd = setUpRun(1);
    cmd->derozuvForce = true;
    cmd->surfaceCharge = 3e-6;
    cmd->writeDerozuvDeck();
    SettingsMap force;
    ASSERT_TRUE(force.readFile("DerozuvForce.pde"));
    EXPECT_DOUBLE_EQ(force.getDouble("SurfaceChargeDensity"), 3e-6);
    EXPECT_EQ(force.getString("GeometryDescriptionFile"), "Derozuv.tst");
    EXPECT_FALSE(force.contains("SolutionOutputFile"));
    // Once charges per ID are switched on, each listed ID gets its own two-digit material block,
    // here 03 and 12, and the common density key disappears. IDs 3 and 12 check the padding on
    // both sides of 10.
    SettingsMap expert;
    ASSERT_TRUE(expert.readString("UseSurfaceChargePerID true\nSurfaceChargeIDList 3,12\nSurfaceChargeList 1e-6,2e-6\n"));
    cmd->readExpertSettings(expert);
    cmd->derozuvForce = false;
    cmd->writeDerozuvDeck();
    SettingsMap deck;
    ASSERT_TRUE(deck.readFile("Derozuv.pde"));
    EXPECT_DOUBLE_EQ(deck.getDouble("Material03:SurfaceChargeDensity"), 1e-6);
    EXPECT_DOUBLE_EQ(deck.getDouble("Material12:SurfaceChargeDensity"), 2e-6);
    EXPECT_FALSE(deck.contains("SurfaceChargeDensity"));
    EXPECT_FALSE(deck.contains("ForceFile"));
    EXPECT_EQ(deck.getString("SolutionOutputFile"), "Derozuv.est");
}

TEST_F(FilterLifeTimeCmdTest, TrackerDeckRunsTheBatchInTheCurrentField)
{
    auto cmd = setUpRun(1);
    cmd->currentFlowFieldFile = "/x/FlowField.vap";
    cmd->reEntrainment = true;
    cmd->useGhostParticles = true;
    // The deck is read back with the tracker's own input reader instead of comparing keys, so a
    // deck the tracker would not understand fails too. Arguments 2.0 and 0.5 give an end time of
    // 2.5 with a time step of 0.5.
    cmd->writeTrackerDeck(2.0, 0.5, 3);
    SettingsMap deck;
    ASSERT_TRUE(deck.readFile("tracker.pde"));
    ParticleSimulationInput options;
    ASSERT_TRUE(options.read(deck));
    EXPECT_DOUBLE_EQ(options.maximalTime, 2.5);
    EXPECT_DOUBLE_EQ(options.timeStep, 0.5);
    EXPECT_EQ(options.momentsFileName, "/x/FlowField.vap");
    EXPECT_EQ(options.geometryFileName, "Tracker.tst");
    EXPECT_EQ(options.flowDirection, 2);
    // Re-entrainment needs the collision normals later to judge whether the flow pulls a particle
    // off, and ghosts are told apart by a multiplicity of 0. With both switched on, the tracker
    // must write both values.
    EXPECT_TRUE(options.writeCollisionNormal);
    EXPECT_TRUE(options.writeMultiplicity);
    EXPECT_TRUE(options.storeCollisions);
    // The seed is the 7 from the parameter block; the batch number 3 passed above does not alter
    // it.
    EXPECT_EQ(options.randomSeed, 7);
    EXPECT_EQ(options.distribution.types.size(), 2u);
}

TEST_F(FilterLifeTimeCmdTest, InitialFlowFileGivesItsPressureDrop)
{
    // Writes a flow file that holds header entries only, since the pressure drop is taken from the
    // header and not from a velocity field.
    const auto write = [](const QString& name, const std::vector<std::pair<const char*, const char*>>& keys) {
        TufFile f(name);
        for (const auto& [key, value] : keys)
            f.put(key, value);
        EXPECT_NE(f.openTyped(TufFile::writeMode, "VAP1"), nullptr) << f.getErrorMessage();
        EXPECT_TRUE(f.close());
    };
    // Four headers for the ways a file can state its experiment: a direct pressure entry, a
    // pressure-drop experiment with its input pressure and output velocity, a mean-velocity
    // experiment whose input velocity is missing, and a header with nothing usable.
    write("info.vap", {{"Info:PressureDifference", "12.5"}});
    write("drop.vap", {{"Experiment", "PressureDrop"}, {"PressureDropInput", "7"}, {"MeanVelocityOutput", "0.2"}});
    write("velocity.vap", {{"Experiment", "MeanVelocity"}, {"PressureDropOutput", "9"}});
    write("none.vap", {{"Comment", "x"}});
    SettingsMap rig;
    rig.readString("Type SinglePassConstPressure\nFilterArea 100\nTestDustConcentration 0.001\n");
    FilterLifeTimeCmd cmd(false);
    cmd.experiment = FilterExperiment::fromMap(rig, Release2017);
    auto& constP = static_cast<SinglePassConstPExperiment&>(*cmd.experiment);
    // Preset to 1.0 so that the later 0.0 can only come from the reading: a file with just the
    // info entry carries no velocity and resets the rig's value.
    constP.measuredVelocity = 1.0;
    cmd.initialFlowFileName = "info.vap";
    EXPECT_DOUBLE_EQ(cmd.readInitialFlowPressureDrop(), 12.5);
    EXPECT_DOUBLE_EQ(constP.measuredVelocity, 0.0);
    cmd.initialFlowFileName = "drop.vap";
    EXPECT_DOUBLE_EQ(cmd.readInitialFlowPressureDrop(), 7.0);
    EXPECT_DOUBLE_EQ(constP.measuredVelocity, 0.2);
    // Both faults end in a message with the file name appended. If the call returns normally,
    // ADD_FAILURE reports it, as otherwise the catch branch with its check would be skipped
    // unnoticed.
    for (const auto& [file, message] : {std::pair<QString, QString>{"velocity.vap", "No MeanVelocityInput found in "},
                                        {"none.vap", "No Experiment information found in "}}) {
        cmd.initialFlowFileName = file;
        try {
            cmd.readInitialFlowPressureDrop();
            ADD_FAILURE() << "no error for " << file.toStdString();
        } catch (const CmdError& e) {
            EXPECT_EQ(e.getMessage(), message + file);
        }
    }
    cmd.initialFlowFileName = "missing.vap";
    EXPECT_THROW(cmd.readInitialFlowPressureDrop(), FileOpenError);
}

// --- batch particles and deposits ---

TEST_F(FilterLifeTimeCmdTest, MultiplicityAndGhostsSetTheTrackedCounts)
{
    // Type 1 alone (radius 0.5 um): 0.05 h^3 / (4/3 pi r^3) = 0.095, so a
    // multiplicity of one from the 5 % rule; voxels of 10 um give 95.
    struct Case
    {
        const char* name;
        std::uint64_t count;
        double voxel;
        bool multiplicity, fixed, ghosts, percolate;
        double percolation;
        std::uint64_t tracked;
        std::int32_t weight;
        std::uint64_t ghostCount;
    };
    // Multiplicity is the smaller of the 5 % rule and the factor needed to stay at 10000
    // trajectories, but at least 1. For 250000 particles the cap asks for 25, below 95, so 10000
    // are tracked. For 2000000 it asks for 200, so 95 is used and 21052 are tracked. A fixed value
    // of 4 turns 10 particles into 2. Three real particles filled up to 100 leave 97 ghosts.
    const Case cases[] = {
        {"small voxel", 50, 1e-6, true, false, false, false, 0.0, 50, 1, 0},
        {"capped by trajectories", 250000, 10e-6, true, false, false, false, 0.0, 250000 / 25, 25, 0},
        {"cap above the 5 % rule", 2000000, 10e-6, true, false, false, false, 0.0, 2000000 / 95, 95, 0},
        {"fixed", 10, 1e-6, true, true, false, false, 0.0, 2, 4, 0},
        {"ghosts", 3, 1e-6, false, false, true, false, 0.0, 100, 1, 97},
        {"ghosts below percolation", 3, 1e-6, false, false, true, true, 2e-6, 100, 1, 97},
        {"no ghosts above percolation", 3, 1e-6, false, false, true, true, 0.5e-6, 3, 1, 0},
    };
    for (const Case& c : cases) {
        auto cmd = setUpRun(c.count);
        auto& rig = static_cast<FixedCountExperiment&>(*cmd->experiment);
        // The types are cut in the rig, since the batch is drawn from the rig's distribution. The
        // remaining type takes the whole probability, so each expected count belongs to one type
        // and does not depend on chance.
        rig.distribution.types.resize(1);
        rig.distribution.types[0].probability = 1.0;
        // Only the command's voxel length changes, which enters the 5 % rule. The domain keeps its
        // 1 um voxels, so the start positions are still checked against a width of 8 um.
        cmd->voxelLength = c.voxel;
        cmd->particleMultiplicity = c.multiplicity;
        cmd->maxNumberOfTrajectoriesPerType = 10000;
        cmd->useFixedParticleMultiplicity = c.fixed;
        cmd->fixedParticleMultiplicity = 4;
        cmd->useGhostParticles = c.ghosts;
        cmd->numberOfGhostParticles = 100;
        cmd->checkPercolate = c.percolate;
        // Compared with the particle diameter of 1 um: at a percolation diameter of 2 um the
        // particle could still pass and ghosts are added, at 0.5 um it could not and none are
        // needed.
        cmd->percolationDiameter = c.percolation;
        cmd->nextParticleId = 5;
        ASSERT_TRUE(cmd->writeBatchParticles("start.tpp", 1.0, 3.0, {})) << c.name;
        const std::vector<ParticleRecord> written = ltReadParticles("start.tpp");
        ASSERT_EQ(written.size(), c.tracked) << c.name;
        EXPECT_EQ(cmd->nextParticleId, 5 + c.tracked) << c.name;
        // About fifty records spread over the file are checked, because the largest case writes
        // 21052. With fewer than 100 records the step is 1 and each one is looked at. IDs continue
        // from nextParticleId, so record i must carry 5 + i.
        for (std::size_t i = 0; i < written.size(); i += std::max<std::size_t>(1, written.size() / 50)) {
            const ParticleRecord& p = written[i];
            EXPECT_EQ(std::int64_t(p.id), std::int64_t(5 + i));
            EXPECT_EQ(int(p.multiplicity), i < c.ghostCount ? 0 : c.weight) << c.name << " " << i;
            EXPECT_EQ(int(p.status), -1);
            EXPECT_DOUBLE_EQ(double(p.time), 3.0);
            EXPECT_DOUBLE_EQ(double(p.position[2]), 1e-6);
            EXPECT_GE(double(p.position[0]), 0.0);
            EXPECT_LT(double(p.position[0]), 8e-6);
        }
    }
}

TEST_F(FilterLifeTimeCmdTest, BatchStartsWithTheCarriedOverParticlesThenDrawsTypesByShare)
{
    auto cmd = setUpRun(4000);
    ParticleRecord moving{};
    moving.id = 1;
    moving.status = 12;
    moving.position[2] = 5e-6;
    moving.time = 0.7;
    moving.multiplicity = 1;
    ParticleRecord fresh = moving;
    fresh.id = 2;
    // Status -1 marks a particle that has not started yet. The two carried particles differ in ID
    // and status only, so the difference in how they are written comes from the status: the moving
    // one becomes 0, the fresh one keeps -1.
    fresh.status = -1;
    seedRandom(3);
    ASSERT_TRUE(cmd->writeBatchParticles("start.tpp", 1.0, 2.0, {moving, fresh}));
    const std::vector<ParticleRecord> written = ltReadParticles("start.tpp");
    ASSERT_EQ(written.size(), 4002u);
    // A particle carried over in motion starts the new batch at the batch's start time of 2.0 s,
    // not at its old time of 0.7 s, and keeps the position it had reached.
    EXPECT_EQ(int(written[0].status), 0);
    EXPECT_DOUBLE_EQ(double(written[0].time), 2.0);
    EXPECT_DOUBLE_EQ(double(written[0].position[2]), 5e-6);
    EXPECT_EQ(int(written[1].status), -1);
    std::size_t first = 0;
    for (std::size_t i = 2; i < written.size(); ++i)
        first += written[i].type == 0 ? 1 : 0;
    // Shares 0.25 and 0.75: 1000 of 4000 expected, binomial sd 27.
    EXPECT_NEAR(double(first), 1000.0, 4 * 27.4);
    // Starts at 3 so that the first comparison is between records 2 and 3, the first two new
    // particles. The carried ones in front keep their own types and are not part of the grouping.
    for (std::size_t i = 3; i < written.size(); ++i)
        EXPECT_LE(int(written[i - 1].type), int(written[i].type)) << "grouped by type";
}

// A batch drawn straight from the command (not through a run's checks) with
// no particle types: the rig's count divides by a mean particle mass of 0, so
// the refusal must come first; the real rig used to write an empty batch and
// report success.
TEST_F(FilterLifeTimeCmdTest, BatchWithoutParticleTypesIsRefusedBeforeItIsCounted)
{
    const QString expected = "No particle types defined: add at least one particle type to the particle definitions.";
    for (const bool realRig : {false, true}) {
        auto cmd = setUpRun(10);
        // Clears the command's types only. The stub rig holds its own copy and is cleared
        // separately below, while the real rig is set up from the command's already empty
        // distribution.
        cmd->particleDistribution.types.clear();
        if (realRig) {
            auto rig = std::make_unique<SinglePassExperiment>();
            rig->filterArea = 100.0;
            rig->pumpFlowRate = 30.0;
            rig->testDustConcentration = 0.1;
            rig->setUp(cmd->particleDistribution, cmd->domain);
            cmd->experiment = std::move(rig);
        } else {
            static_cast<FixedCountExperiment&>(*cmd->experiment).distribution.types.clear();
        }
        try {
            cmd->writeBatchParticles("start.tpp", 1.0, 0.0, {});
            ADD_FAILURE() << "no refusal, real rig " << realRig;
        } catch (const CmdError& e) {
            EXPECT_EQ(e.getMessage(), expected) << "real rig " << realRig;
        }
        // The refusal has to come before the file is opened; otherwise an empty start file would
        // be left behind.
        EXPECT_FALSE(QFileInfo::exists("start.tpp")) << "real rig " << realRig;
    }
}

TEST_F(FilterLifeTimeCmdTest, FullInletDeletesTheBatchFileAndReportsIt)
{
    auto cmd = setUpRun(5);
    // Clogged slices 0 to 2: every inlet position touches the deposit.
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                cmd->volumeFractionField->fractions[std::size_t(cmd->volumeFractionField->index(x, y, z))] = 1.0f;
    // Limits the attempts to place one particle. Slices 0 to 2 reach up to 3 um and the particles
    // start at 1 um, so no attempt can succeed and the batch gives up after a few trials.
    cmd->particlePositioningTrials = 7;
    EXPECT_FALSE(cmd->writeBatchParticles("start.tpp", 1.0, 0.0, {}));
    EXPECT_FALSE(QFileInfo::exists("start.tpp"));
    // The sphere spans x from -0.2 to 0.6 um, y from 3.1 to 3.9 um and z from 0.1 to 0.9 um, so it
    // touches two voxels of the clogged slice 0. The order of the list is part of the expectation:
    // the wrapped voxel comes first.
    std::vector<Vec3<std::int32_t>> blocked;
    EXPECT_TRUE(cmd->findBlockedVoxels(&blocked, {0.2e-6, 3.5e-6, 0.5e-6}, 0.4e-6));
    // x wraps (periodic): voxel -1 is 7.
    EXPECT_EQ(blocked, (std::vector<Vec3<std::int32_t>>{{7, 3, 0}, {0, 3, 0}}));
    // Passing null asks only whether something blocks the sphere. At z = 4.2 um with a radius of
    // 0.9 um it reaches down to 3.3 um, above the clogged slices, which end at 3 um.
    EXPECT_FALSE(cmd->findBlockedVoxels(nullptr, {4e-6, 4e-6, 4.2e-6}, 0.9e-6));

    // Only the last type is blocked (its collision radius reaches the clogged
    // slice 0 from the inlet at z = 2.5 voxels): the particles of the first
    // type already written go with the file.
    auto late = setUpRun(40);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            late->volumeFractionField->fractions[std::size_t(late->volumeFractionField->index(x, y, 0))] = 1.0f;
    auto& rig = static_cast<FixedCountExperiment&>(*late->experiment);
    // At the 2.5 um inlet a radius of 0.4 um reaches down to 2.1 um and stays in the free slice 2,
    // while a radius of 2 um reaches down to 0.5 um and always meets the clogged slice 0.
    rig.distribution.types[0].collisionRadius = 0.4e-6;
    rig.distribution.types[1].collisionRadius = 2e-6;
    late->initialParticlePosition = 2.5e-6;
    late->particlePositioningTrials = 7;
    seedRandom(11);
    EXPECT_FALSE(late->writeBatchParticles("late.tpp", 1.0, 0.0, {}));
    EXPECT_FALSE(QFileInfo::exists("late.tpp"));
    // The first type alone is placed.
    rig.distribution.types.resize(1);
    rig.distribution.types[0].probability = 1.0;
    // The same inlet and the same clogged slice now give a full batch of 40, which shows that the
    // earlier failure came from the second type alone. The file name is used again after its
    // removal.
    EXPECT_TRUE(late->writeBatchParticles("late.tpp", 1.0, 0.0, {}));
    EXPECT_EQ(ltReadParticles("late.tpp").size(), 40u);
}

TEST_F(FilterLifeTimeCmdTest, DepositsTrappedParticlesAndCarriesMovingOnesOver)
{
    auto cmd = setUpRun(1);
    // Voxels of 5 um: both spheres are below a quarter voxel and go whole
    // into the voxel of their centre, so the volume is exact.
    cmd->domain.setByVoxelNumber({0, 0, 0}, 8, 8, 20, 5e-6, {true, true, false});
    // The field was built for the old 1 um domain in setUpRun. It has to be made again after the
    // domain changes, or depositing would use the wrong voxel size.
    cmd->volumeFractionField = std::make_unique<VolumeFractionField>(*cmd->structure, cmd->domain,
                                                                     *cmd->resistivityModel, cmd->materials);
    const ParticleDistribution& d = cmd->particleDistribution;
    {
        ParticleFile out("final.tpp", d);
        out.open(ParticleFile::writeMode, false);
        // Writes one record at a fixed x and y, so the depth z decides the slice: 52 um falls in
        // slice 10 with 5 um voxels. IDs are distinct because the checks below identify particles
        // by them.
        const auto put = [&out](std::int64_t id, int type, int status, int multiplicity, double z) {
            ParticleRecord p{};
            p.id = id;
            p.type = type;
            p.status = status;
            p.multiplicity = multiplicity;
            p.position[0] = 12e-6;
            p.position[1] = 12e-6;
            p.position[2] = z;
            out.writeParticle(p);
        };
        put(0, 1, 32, 3, 52e-6);  // three spheres of 1 um in slice 10
        put(1, 0, 34, 1, 57e-6);  // one of 0.5 um in slice 11
        put(2, 1, 33, 0, 47e-6);  // a ghost adds nothing
        // Status 12 is a particle still moving, which is carried into the next batch. Status 8 is
        // neither trapped nor moving any more: it adds no deposit, is not carried over and does
        // not appear among the deposited particles.
        put(3, 0, 12, 1, 30e-6);
        put(4, 1, 8, 1, 99e-6);
        out.close();
    }
    std::vector<ParticleRecord> carried;
    // Adds the volume of the trapped particles, times their multiplicity, to the deposit field and
    // collects the moving ones in carried. The radius of 1 um is 0.2 voxels, so three such spheres
    // add 3 x 4/3 pi x 0.008, about 0.10 voxel volumes, to slice 10.
    cmd->depositParticles("final.tpp", carried);
    ASSERT_EQ(carried.size(), 1u);
    EXPECT_EQ(std::int64_t(carried[0].id), 3);
    // In voxel volumes: r = 0.2 and 0.1 voxels.
    const double sphere = 4.0 / 3.0 * std::numbers::pi;
    EXPECT_NEAR(cmd->volumeFractionField->sliceSum(10), 3 * sphere * 0.008, 1e-6);
    EXPECT_NEAR(cmd->volumeFractionField->sliceSum(11), sphere * 0.001, 1e-6);
    EXPECT_NEAR(cmd->volumeFractionField->sum(), 3 * sphere * 0.008 + sphere * 0.001, 1e-6);

    // Reads the moving particles of a final file without depositing anything, and must agree with
    // what depositParticles carried over.
    std::vector<ParticleRecord> moving;
    cmd->readCarriedOverParticles("final.tpp", moving);
    ASSERT_EQ(moving.size(), 1u);
    EXPECT_EQ(std::int64_t(moving[0].id), 3);

    // The trapped particles are gathered in all.tpp in the order of the final file. The ghost with
    // ID 2 is included although it added no volume. This test writes no still.tpp, so the final
    // file is the only source of records here.
    cmd->updateDepositedParticleFiles("final.tpp", "still.tpp", "all.tpp");
    std::vector<std::int64_t> ids;
    for (const ParticleRecord& p : ltReadParticles("all.tpp"))
        ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{0, 1, 2}));

    {
        ParticleFile out("bad.tpp", d);
        out.open(ParticleFile::writeMode, false);
        ParticleRecord p{};
        // Types count from 0, so with two types defined the first invalid index is 2. The status
        // 32 makes it a trapped particle, whose radius would be needed.
        p.type = 2;
        p.status = 32;
        out.writeParticle(p);
        out.close();
    }
    try {
        cmd->depositParticles("bad.tpp", carried);
        FAIL() << "no error";
    } catch (const FileReadError& e) {
        EXPECT_EQ(e.getMessage(),
                  fileReadErrorText("bad.tpp",
                                    "Update volume fractions: found particle with type no 2 (but only 2 types defined)"));
    }
}

TEST_F(FilterLifeTimeCmdTest, ActiveVolumeSpansTheSlicesOfTheMiddleNinetyPercent)
{
    auto cmd = setUpRun(1);
    const double h = 1e-6;
    std::vector<double> before(20, 0.0);
    std::vector<double> after(20, 0.0);
    // Equal deposit in slices 4 to 7: cumulative shares 0.25, 0.5, 0.75, 1.
    for (int z = 4; z < 8; ++z)
        after[std::size_t(z)] = 2.0;
    // Deposit of the field itself in slice 5 lowers that slice's free volume.
    for (int x = 0; x < 8; ++x)
        cmd->volumeFractionField->fractions[std::size_t(cmd->volumeFractionField->index(x, 0, 5))] = 0.5f;
    const double base = h * (8 * h) * (20 * h);
    const double slices = 3 * 64 - 4.0;  // slices 4, 5, 6 of 64 pore voxels, less 4 voxels of deposit
    // The cumulative share reaches the 5 % mark in slice 4 and is 0.75 after slice 6; slice 7
    // takes it past 95 % and is left out. The three slices have 3 x 64 pore voxels, and eight
    // half-filled voxels take away 4, which gives 188.
    EXPECT_NEAR(cmd->activeFilterVolume(before, after), base + slices * h * h * h, 1e-9 * base);
    // No new deposit: the whole height, slices 0 to 18; 2 solid slices.
    const double all = 19 * 64 - 2 * 64 - 4.0;
    // Passing the same profile twice means there is no increase to take shares of. The span then
    // covers slices 0 to 18: 19 x 64 voxels less 128 solid ones and 4 of deposit, 1084 in all.
    EXPECT_NEAR(cmd->activeFilterVolume(before, before), base + all * h * h * h, 1e-9 * base);
}

// Each case creates the same files in a batch folder, cleans it with one mode for each of the six
// file kinds, and compares what is left. The flow results and trajectories stay in each case,
// while the deck files go unless the flow inputs are to be kept.
TEST_F(FilterLifeTimeCmdTest, CleaningKeepsTheFilesOfEachModesBatches)
{
    const QStringList files{"FlowField.vap", "Flow.tst", "FlowResults.txt", "Derozuv.est", "VolumeFractions.tvf",
                            "TrackerInitialParticles.tpp", "TrackerFinalParticles.tpp", "Tracker.tst",
                            "Trajectories.tpt", "Flow.pde", "tracker.pde"};
    const QStringList always{"FlowResults.txt", "Trajectories.tpt"};
    const QStringList modeFiles = QStringList(always) << "FlowField.vap" << "Flow.tst" << "Derozuv.est"
                                                      << "VolumeFractions.tvf" << "TrackerInitialParticles.tpp"
                                                      << "TrackerFinalParticles.tpp" << "Tracker.tst";
    struct Case
    {
        int batch;
        int mode;
        bool keepInputs;
        QStringList kept;
    };
    // Mode 0 keeps the files of batch 7, mode 1 does not. Mode 2 keeps batches 1 and 20 but not
    // 13, and mode 3 keeps batch 1 but not 10. In the case with keepInputs, Flow.tst and Flow.pde
    // survive although mode 1 would remove the structure file, and tracker.pde still goes.
    const Case cases[] = {
        {1, 2, false, modeFiles},
        {20, 2, false, modeFiles},
        {13, 2, false, always},
        {10, 3, false, always},
        {1, 3, false, modeFiles},
        {7, 1, true, QStringList(always) << "Flow.tst" << "Flow.pde"},
        {7, 0, false, modeFiles},
    };
    for (const Case& c : cases) {
        FilterLifeTimeCmd cmd(false);
        cmd.setResultFileName("Clean.tsr");
        cmd.keepFlowInputFiles = c.keepInputs;
        // Creates the folder and moves into it, so the relative file names below land there.
        cmd.enterBatchFolder(c.batch);
        for (const QString& f : files) {
            QFile file(f);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // Back to the project folder before cleaning, because the folder is found from the result
        // file's place. The cleaning may change the directory on its way, but it must return to
        // this one.
        QDir::setCurrent(project);
        cmd.cleanBatchFolder(c.batch, c.mode, c.mode, c.mode, c.mode, c.mode, c.mode);
        EXPECT_EQ(QDir::currentPath(), project);
        // batchFilePath with an empty file name ends in a slash; chopped(1) removes it to give the
        // bare folder. Both lists are sorted in the same way below, so the order in the folder
        // does not matter.
        QStringList left =
            QDir(project + "/Clean/" + FilterLifeTimeCmd::batchFilePath(c.batch, "").chopped(1)).entryList(QDir::Files);
        QStringList kept = c.kept;
        left.sort();
        kept.sort();
        EXPECT_EQ(left, kept) << c.batch << " mode " << c.mode;
    }
}

// The mode says what fixes the length of a batch: a time, a number of particles or a share of the
// filter volume to be filled. The result is then cut at the final time; from 8.5 s with 3 s per
// batch and an end at 10 s only 1.5 s remain.
TEST_F(FilterLifeTimeCmdTest, BatchDurationByModeNeverPassesTheFinalTime)
{
    auto cmd = setUpRun(1);
    cmd->maximalTime = 10.0;
    cmd->timePerBatch = 3.0;
    cmd->timeStepMode = 0;
    EXPECT_DOUBLE_EQ(cmd->batchDuration(0.9, 0.0, 1.0), 3.0);
    EXPECT_DOUBLE_EQ(cmd->batchDuration(0.9, 8.5, 1.0), 1.5);
    cmd->timeStepMode = 1;
    cmd->particlesPerBatch = 200;
    EXPECT_DOUBLE_EQ(cmd->batchDuration(0.9, 0.0, 1.0), 2.0);  // 0.01 s per particle
    cmd->timeStepMode = 2;
    // Raised from 10 s so that the final time does not cut the results of this mode, the longest
    // of which is 25 s.
    cmd->maximalTime = 100.0;
    cmd->desiredVFPerBatch = 0.01;
    const double perParticle = cmd->experiment->particleDistribution().volumePerParticle();
    // 500 particles' volume at packing 0.5: 0.01 x V / 0.5 / v = 500.
    const double volume = 500.0 * perParticle * 0.5 / 0.01;
    EXPECT_NEAR(cmd->batchDuration(0.5, 0.0, volume), 5.0, 0.01);
    EXPECT_DOUBLE_EQ(cmd->batchDuration(0.5, 0.0, 1e-30), 0.1) << "at least 10 particles";
    // A packing of 0.01 is lifted to 0.1, which gives 500 x 0.5 / 0.1 = 2500 particles and 25 s.
    // Without the lower bound it would be ten times as many, and the final time would cut the
    // batch at 100 s.
    EXPECT_NEAR(cmd->batchDuration(0.01, 0.0, volume), 0.01 * 500.0 * 0.5 / 0.1, 0.01)
        << "packing at least 0.1";
}

// A uniform flow U along x gives no pressure difference, and each of the
// four probes across x sees the shear mu U / h: |f| = 4 (2 pi / 3) r^2 mu U / h.
TEST_F(FilterLifeTimeCmdTest, ReEntrainmentTearsOffParticlesWhoseFlowForceBeatsTheirAdhesion)
{
    auto cmd = setUpRun(1);
    const int n = 8 * 8 * 20;
    const float u = 0.01f;
    {
        std::vector<float> velocity(3 * std::size_t(n), 0.0f);
        // The array holds three floats for each voxel, x first; only the x component is set, so y
        // and z stay at 0.
        for (int i = 0; i < n; ++i)
            velocity[3 * std::size_t(i)] = u;
        std::vector<float> pressure(std::size_t(n), 0.0f);
        TufFile f(QString("uniform.vap"));
        f.setHeaderLength(4096);
        ASSERT_NE(f.openTyped(TufFile::writeMode, "VAP1"), nullptr);
        f.put("Nx", "8");
        f.put("Ny", "8");
        f.put("Nz", "20");
        TufStructArray v(3 * sizeof(float));
        v.addField<float>("VelocityX", "m/s");
        v.addField<float>("VelocityY", "m/s");
        v.addField<float>("VelocityZ", "m/s");
        // The velocity components sit on the left, bottom and front faces of a voxel and the
        // pressure in its centre, as the two grid readers below expect from a flow file. Both
        // images go into the one file, and their dimensions must match the structure.
        auto w = f.makeImageWriter("Velocity", {v}, 8, 8, 20, {"left", "bottom", "front"}, true);
        w->write(std::uint64_t(n), {velocity.data()});
        w->updateFileHeader();
        TufStructArray pa(sizeof(float));
        pa.addField<float>("Pressure", "Pa");
        auto wp = f.makeImageWriter("Pressure", {pa}, 8, 8, 20, {"center"}, true);
        wp->write(std::uint64_t(n), {pressure.data()});
        wp->updateFileHeader();
        ASSERT_TRUE(f.close()) << f.getErrorMessage();
    }
    const double r = 5e-7;
    const double mu = cmd->viscosity;
    // With a radius of 0.5 um, a viscosity of 1.834e-5 and 0.01 m/s over a 1 um voxel, the shear
    // is 0.1834 Pa and the force is about 3.84e-13 N.
    const double expected = 4.0 * (2.0 * std::numbers::pi / 3.0) * r * r * mu * double(u) / 1e-6;
    // Pulled along its surface, pushed onto it, and a sieved one.
    struct Placed
    {
        std::int64_t id;
        int status;
        double x, y;
        std::array<double, 3> normal;
    };
    // The first particle sits on a surface parallel to the flow, so the force can drag it off. The
    // second one's normal points against the flow, which presses it on. The third is like the
    // first but has status 34, for which reEntrainSieved decides. They are three voxels apart in x
    // or y.
    const Placed placed[] = {{1, 32, 2.5e-6, 2.5e-6, {0, 0, 1}},
                             {2, 32, 5.5e-6, 2.5e-6, {-1, 0, 0}},
                             {3, 34, 2.5e-6, 5.5e-6, {0, 0, 1}}};
    std::vector<ParticleRecord> deposit;
    for (const Placed& c : placed) {
        ParticleRecord p{};
        p.id = c.id;
        p.type = 0;
        p.status = c.status;
        p.multiplicity = 1;
        p.position[0] = c.x;
        p.position[1] = c.y;
        p.position[2] = 5.5e-6;
        for (std::size_t k = 0; k < 3; ++k)
            p.collisionNormal[k] = c.normal[k];
        deposit.push_back(p);
    }
    {
        VelocityGrid velocity;
        PressureGrid pressure;
        QString message;
        ASSERT_TRUE(velocity.readVAP("uniform.vap", message)) << message.toStdString();
        ASSERT_TRUE(pressure.readVAP("uniform.vap", message)) << message.toStdString();
        const Vec3<double> f = cmd->depositedParticleForce(deposit[0], pressure, velocity);
        EXPECT_NEAR(f.x, expected, 1e-6 * expected);
        EXPECT_NEAR(f.y, 0.0, 1e-9 * expected);
        EXPECT_NEAR(f.z, 0.0, 1e-9 * expected);
    }
    cmd->reEntrainment = true;
    {
        // The normals have to be stored in the file, as reEntrainParticles reads them to judge the
        // direction of the force. Each particle is also added to the deposit field, so that its
        // volume is there to be taken out again.
        ParticleFile out("all.tpp", cmd->particleDistribution);
        out.open(ParticleFile::writeMode, true);
        for (const ParticleRecord& p : deposit) {
            out.writeParticle(p);
            cmd->volumeFractionField->addParticle({p.position[0], p.position[1], p.position[2]}, r, 1);
        }
        out.close();
    }
    // A second field holding only particles 2 and 3, the state the command's field must return to
    // once particle 1 is torn off.
    VolumeFractionField kept(*cmd->structure, cmd->domain, *cmd->resistivityModel, cmd->materials);
    for (std::size_t i = 1; i < deposit.size(); ++i)
        kept.addParticle({deposit[i].position[0], deposit[i].position[1], deposit[i].position[2]}, r, 1);
    // Adhesion H 2r / (12 z0^2) just below the flow force.
    cmd->reEntrainmentHamaker = 0.5 * expected * 12.0 * 4e-10 * 4e-10 / (2.0 * r);
    // The constant chosen above makes the adhesion half of the expected flow force, so the outcome
    // does not hang on rounding.
    std::vector<ParticleRecord> torn;
    EXPECT_TRUE(cmd->reEntrainParticles("all.tpp", "still.tpp", "uniform.vap", torn));
    ASSERT_EQ(torn.size(), 1u);
    EXPECT_EQ(std::int64_t(torn[0].id), 1);
    // The torn particle is handed back with status -2, which sets it apart from deposited
    // particles and from those of a new batch with -1.
    EXPECT_EQ(int(torn[0].status), -2);
    std::vector<std::int64_t> still;
    for (const ParticleRecord& p : ltReadParticles("still.tpp", true))
        still.push_back(p.id);
    EXPECT_EQ(still, (std::vector<std::int64_t>{2, 3}));
    // The volume of the torn particle must have been removed from the field. This is checked after
    // the first call only: all.tpp is not rewritten, so later calls meet particle 1 again although
    // its volume is already gone.
    EXPECT_NEAR(cmd->volumeFractionField->sum(), kept.sum(), 1e-6);
    // Sieved particles go too when allowed; a stronger adhesion keeps all.
    cmd->reEntrainSieved = true;
    torn.clear();
    // Now particles 1 and 3 leave. Particle 2 stays for its direction, not its status.
    EXPECT_TRUE(cmd->reEntrainParticles("all.tpp", "still.tpp", "uniform.vap", torn));
    EXPECT_EQ(torn.size(), 2u);
    // Four times the constant raises the adhesion from half to twice the flow force. Nothing is
    // torn off, the call returns false, and still.tpp must nevertheless be written with the three
    // particles.
    cmd->reEntrainmentHamaker *= 4.0;
    torn.clear();
    EXPECT_FALSE(cmd->reEntrainParticles("all.tpp", "still.tpp", "uniform.vap", torn));
    EXPECT_EQ(ltReadParticles("still.tpp", true).size(), 3u);
    EXPECT_THROW(cmd->reEntrainParticles("all.tpp", "still.tpp", "missing.vap", torn), FileOpenError);
}

// --- report ---

TEST_F(FilterLifeTimeCmdTest, ReportStatesTheEndWarningsAndTables)
{
    auto cmd = setUpRun(1);
    SettingsMap record;
    // The record is a finished batch with four time steps in which some keys are left out on
    // purpose. Type 1 has the same numbers in the Virtual block as outside it, type 2 does not,
    // which decides later where brackets appear. No StoppingCriterion is given, so the run counts
    // as unfinished.
    record.readString(R"(
<Time0>
  Time 0
  TotalDepositedDust 0
  PressureDrop 12.3456
  FlowAccuracyReached false
</Time0>
<Time1>
  Time 1.5
  TotalDepositedDust 0.002
</Time1>
<Time2>
  Time 3
  TotalDepositedDust 0.004
</Time2>
<Time3>
  Time 4.5
  FlowAccuracyReached false
</Time3>
<Batch1>
  DepositedDust 0.002
  VolumeAdded 3.25
  FilterEfficiencyCount 0.5
  FilterEfficiencyWeight 0.75
  FilterEfficiencyPerType 0.5,1
  NoOfDepositedParticles 2,4
  NoOfTimeoutParticles 1,0
  NoOfOutflowParticles 2,0
  NoOfInflowParticles 4,4
  NoOfInMediaParticles 1,0
  <Virtual>
    FilterEfficiencyCount 0.5
    FilterEfficiencyWeight 0.75
    FilterEfficiencyPerType 0.5,0.9
    NoOfDepositedParticles 2,9
    NoOfTimeoutParticles 1,0
    NoOfOutflowParticles 2,1
    NoOfInflowParticles 4,10
    NoOfInMediaParticles 1,0
  </Virtual>
</Batch1>
)");
    const QString page = cmd->lifeTimeReport(record);
    // Without a stopping criterion the page opens with this line. The accuracy warning lists the
    // steps whose flag is false, 0 and 3; steps 1 and 2 have no such key and are not listed.
    EXPECT_TRUE(page.startsWith("Simulation unfinished.<br>\n")) << page.toStdString();
    EXPECT_TRUE(page.contains("<b>!!!!!!!!!!!!!!!!!!!!!!!!! W A R N I N G  !!!!!!!!!!!!!!!!!!!!!!!!!!</b><br>\n"
                              "Requested accuracy was not reached in flow calculation at time step 0, 3. <br>\n<b>"
                              + QString(70, '!') + "</b><br>\n"));
    EXPECT_TRUE(page.contains("<td>2</td>")) << "dust in g/m^2";
    EXPECT_TRUE(page.contains("<td>3.25</td>"));
    EXPECT_TRUE(page.contains("<td>12.35</td>")) << "pressure drop with 4 digits";
    EXPECT_FALSE(page.contains("Remark:"));
    EXPECT_TRUE(page.contains("<h3> Type 2 - Diameter 2 &mu;m </h3>\n"));
    // Whole rows: missing keys leave empty cells (no " %"); the balance
    // columns are simulated (inflow + in-media), inflow, in-media,
    // deposited, time-out, outflow.
    const auto row = [](const QStringList& cells) { return "<tr>\n<td>" + cells.join("</td>\n<td>") + "</td>\n</tr>\n"; };
    // The row for step 1 joins the dust at the end of the step with the values of batch 1. The
    // dust of 0.002 is shown as 2, and the missing pressure drop leaves the fourth cell empty.
    EXPECT_TRUE(page.contains(row({"1", "2", "3.25", "", "50 %", "75 %"}))) << page.toStdString();
    EXPECT_TRUE(page.contains(row({"3", "4.5", "", ""})));
    // For type 1 the columns balance: 4 from the inflow and 1 from the media make 5 simulated,
    // which are 2 deposited, 1 timed out and 2 flowed out.
    EXPECT_TRUE(page.contains(row({"1", "50 %", "5", "4", "1", "2", "1", "2"})));
    EXPECT_TRUE(page.contains(row({"1", "100 %", "4", "4", "0", "4", "0", "0"})));

    // Ghosts bring in the virtual values in brackets, and the switch to constant pressure replaces
    // the pressure column by the flow rate. Criterion 7 has no text of its own, so the report must
    // say unknown instead of failing.
    cmd->useGhostParticles = true;
    static_cast<FixedCountExperiment&>(*cmd->experiment).constantFlow = false;
    record.put("StoppingCriterion", 7);
    const QString ghosts = cmd->lifeTimeReport(record);
    EXPECT_TRUE(ghosts.startsWith("<h4> Simulation finished: </h4>\nunknown.<br>\n"));
    EXPECT_TRUE(ghosts.contains("Remark: Efficiency results in brackets include ghost particles.<br>\n"));
    EXPECT_TRUE(ghosts.contains("Mass Flow Rate [l/min]"));
    EXPECT_FALSE(ghosts.contains("Pressure Drop [Pa]"));
    // Type 1's virtual values equal the real ones: no remark before its
    // table; type 2's differ.
    const qsizetype type1 = ghosts.indexOf("<h3> Type 1");
    const qsizetype type2 = ghosts.indexOf("<h3> Type 2");
    const qsizetype remark = ghosts.indexOf("Remark: Numbers in brackets include ghost particles.");
    // The remark is searched once from the start and once from the heading of type 1. Equal
    // positions mean that none stands before type 1, and a position behind the heading of type 2
    // means that none belongs to type 1.
    EXPECT_GT(remark, type2);
    EXPECT_EQ(ghosts.indexOf("Remark: Numbers in brackets", type1), remark);
    EXPECT_TRUE(ghosts.contains(row({"1", "50 %", "5", "4", "1", "2", "1", "2"})));
    EXPECT_TRUE(ghosts.contains(
        row({"1", "100 % ( 90 % )", "4 ( 10 )", "4 ( 10 )", "0 ( 0 )", "4 ( 9 )", "0 ( 0 )", "0 ( 1 )"})));
    // The map entry is overwritten in each round, so the same record serves the three known
    // criteria. Only the start of the page is compared, which is where the reason for the end
    // stands.
    for (const auto& [c, text] : {std::pair<int, const char*>{0, "final time reached."},
                                  {2, "in-flow region filled."}, {4, "maximal flow rate decay reached."}}) {
        record.put("StoppingCriterion", c);
        EXPECT_TRUE(cmd->lifeTimeReport(record).startsWith(QString("<h4> Simulation finished: </h4>\n") + text));
    }

    // Without a first batch every batch table is its header row alone.
    record.remove("Batch1");
    // The time steps are still in the record, so the time table keeps its rows; only tables built
    // from batches shrink. The efficiency table is counted between its heading and the next one,
    // and the type tables from the first type to the end of the page.
    const QString empty = cmd->lifeTimeReport(record);
    const qsizetype efficiency = empty.indexOf("<h3> Filter Efficiency </h3>");
    const qsizetype pressure = empty.indexOf("<h3> Pressure Drop </h3>");
    ASSERT_LT(efficiency, pressure);
    EXPECT_EQ(empty.mid(efficiency, pressure - efficiency).count("<tr>"), 1);
    const qsizetype perType = empty.indexOf("<h3> Type 1");
    ASSERT_GT(perType, pressure);
    EXPECT_EQ(empty.mid(perType).count("<tr>"), 2) << "one header row per type";
}

}  // namespace
}  // namespace tessaro
