/*
 * Tests the Stratavo particle command from its parameters up to whole runs with external programs.
 * The fixture gives every test its own project folder, a small channel structure in the
 * process-wide TS instance and a command filled to match it. Some tests call one step of the
 * command, such as placing particles, writing a deck or evaluating trajectories, and read back the
 * files it leaves. Others put fake or real solvers on PATH and go through the dispatcher script,
 * and skip when a program they need is absent. Helpers write trajectory and flow files with chosen
 * numbers, so that expected counts and diffusivities can be worked out by hand.
 */
#include "modules/particles/commands/StratavoCmd.h"

#include "app/commands/CmdError.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/resources/BuiltinDefaults.h"
#include "core/results/ResultInfo.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "core/startup/tests/LogCapture.h"
#include "core/testsupport/TestDir.h"
#include "core/TSTufLib/TufArrayWriter.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufImageWriter.h"
#include "core/TSTufLib/TufStructArray.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "modules/particles/ParticleFile.h"
#include "modules/particles/ParticleSimulationInput.h"
#include "modules/particles/TrajectorySet.h"
#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QTextStream>

#include <cmath>
#include <functional>

namespace tessaro {
namespace {

// One type of radius 1 um caught by material 1.
const char* const kStratavoDistribution = R"(
<ParticleDistribution>
  NumberOfParticleTypes 2
  ProbabilityType COUNT
  MaterialIDs 1
  ParticleMaterialID 14
  Charge NONE
  Density PER_TYPE
  Radius PER_TYPE
  CollisionRadius CALCULATED
  DepositionRadius NONE
  Diffusivity CALCULATED
  CollisionRadiusFactor 1
  <MaterialID1>
    CollisionModel COLLISION_CAUGHT
    PassThroughModel IMPASSABLE
  </MaterialID1>
  <ParticleType1>
    Probability 0.25
    Radius 1e-6
    Density 1000
  </ParticleType1>
  <ParticleType2>
    Probability 0.75
    Radius 1e-6
    Density 1000
  </ParticleType2>
</ParticleDistribution>
)";

// Parses the text above with the 2017 layout and then runs applyToTypes on the result. Both types
// have the same radius and density and differ only in probability, 0.25 against 0.75. The parse is
// checked with EXPECT because the fatal ASSERT macros return without a value and cannot be used in
// a function that returns one.
ParticleDistribution stratavoDistribution()
{
    SettingsMap map;
    EXPECT_TRUE(map.readString(kStratavoDistribution)) << map.errorText().toStdString();
    ParticleDistribution d;
    d.read(map, Release2017, true);
    d.applyToTypes();
    return d;
}

// Builds a structure by asking the callback for the material ID of each voxel, and installs it in
// TS together with a fresh material table. Both replace what was there before, so a test that
// wants another table must set it after this call. IDs are cast to unsigned char and therefore
// have to lie in 0 to 255. The voxel length is fixed at 1 um.
void setStratavoStructure(int nx, int ny, int nz, const std::function<int(int, int, int)>& id)
{
    auto vg = std::make_unique<VG>();
    vg->resize(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                vg->set(x, y, z, static_cast<unsigned char>(id(x, y, z)));
    // Has to come after the last voxel is set, so that the statistics cover the final IDs, and
    // before the move below, which leaves vg empty.
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
    // Sixteen slots, of which only 0 and 1 are given a material. A structure that uses any other
    // ID finds a default-made slot there.
    std::vector<ConstituentMaterial> table(16);
    table[0].makeFluid("Air");
    table[1].makeSolid("Glass");
    TS::instance().setConstituentMaterials(table);
}

// Particles caught by the solid 1 in air.
void prepareStratavo(StratavoCmd& cmd)
{
    // These are the command's own material slots, separate from the table that
    // setStratavoStructure puts into TS. Both describe ID 0 as air and ID 1 as glass, and tests
    // that want a conflict change just one of the two.
    cmd.particleDistribution = stratavoDistribution();
    cmd.materials[0].makeFluid("Air");
    cmd.materials[1].makeSolid("Glass");
    cmd.fluidName = "Air";
    cmd.density = 1.2;
    cmd.viscosity = 1.8e-5;
}

// A straight channel: walls of material 1 at x = 0 and x = 7.
void setStratavoChannel()
{
    // Leaves the six columns x = 1 to 6 as pore. There are no walls in y or z, so along z the
    // channel is open from the inflow plane at z = 0 to the outlet at z = 10 um.
    setStratavoStructure(8, 6, 10, [](int x, int, int) { return x == 0 || x == 7 ? 1 : 0; });
}

// Common ground of the tests: a folder, a structure and a command that passes its own checks. TS
// and the current directory belong to the whole process, so SetUp sets them anew for each test
// instead of relying on what the previous one left.
class StratavoCmdTest : public ::testing::Test
{
protected:
    // The folder must exist and be current before a test begins, because many tests name their
    // files relative to it, such as "a.tpp" or "Flow.pde", while others build full paths from
    // project. The structure is installed before the command is prepared, and useRunGrid later
    // relies on its size.
    void SetUp() override
    {
        // GoogleTest makes a new fixture object for each test, so the counter is static to survive
        // between them. It yields strat1, strat2 and so on, and two tests in one process never
        // share a folder.
        static int counter = 0;
        project = QString::fromStdString((testing::testDir() / ("strat" + std::to_string(++counter))).string());
        QDir().mkpath(project);
        QDir::setCurrent(project);
        TS::instance().setProjectFolder(project);
        setStratavoChannel();
        prepareStratavo(cmd);
    }

    // Fills in the grid fields for tests that call a single step directly instead of run(). It
    // picks up the structure TS holds at this moment, so it must be called after any change of
    // structure, and that structure must be 8 x 6 x 10 voxels of 1 um to agree with the numbers
    // here.
    void useRunGrid()
    {
        cmd.structure = TS::instance().getVG();
        cmd.voxelLength = 1e-6;
        cmd.nx = 8;
        cmd.ny = 6;
        cmd.nz = 10;
    }

    // Folder of the running test, also used to build the full paths expected in error messages and
    // result fields.
    QString project;
    StratavoCmd cmd;
};

// One command writes its parameters to a map and a second one reads them from it. A key written
// under one name and read under another, or left out on one side, shows up as a value that did not
// arrive.
TEST_F(StratavoCmdTest, ParametersReadBackAsWritten)
{
    cmd.setRelease(Release2017);
    cmd.timeStep = 2e-4;
    cmd.positionMode = 2;
    cmd.point1 = Vec3<double>(1e-6, 2e-6, 3e-6);
    cmd.particlesPerBatch = 123;
    cmd.numberOfPositionTrials = 7;
    cmd.diffusionTest = true;
    cmd.flowPde = 1;
    cmd.flowSolver = 1;
    cmd.flowFromFile = true;
    cmd.flowFileName = "flow.vap";
    cmd.useParticleMotionUDF = true;
    cmd.particleMotionUDFFileName = "motion.so";
    cmd.durozoZUVOptions.ErrorBound = 0.005;
    cmd.particleStartTime.setUniform(0.0, 1e-3);
    SettingsMap map;
    ASSERT_TRUE(cmd.writeParameters(map));
    EXPECT_EQ(map.getString("Solver:FlowSolver:FlowFromFile"), "1");
    EXPECT_EQ(map.getString("Solver:FlowSolver:FlowPDE"), "STOKES_BRINKMAN");
    // Solver 1 was chosen above, so its options are written and those of the EJ solver are left
    // out.
    EXPECT_TRUE(map.contains("Solver:FlowSolver:DurozoZUV:ErrorBound"));
    EXPECT_FALSE(map.contains("Solver:FlowSolver:EJ:Tolerance"));

    StratavoCmd back;
    // The release is set before reading because readParameters picks the key layout by it. It has
    // to be the release the map was written with.
    back.setRelease(Release2017);
    ASSERT_TRUE(back.readParameters(map));
    EXPECT_DOUBLE_EQ(back.timeStep, 2e-4);
    EXPECT_EQ(back.positionMode, 2);
    EXPECT_DOUBLE_EQ(back.point1[2], 3e-6);
    EXPECT_EQ(back.particlesPerBatch, 123u);
    EXPECT_EQ(back.numberOfPositionTrials, 7);
    EXPECT_TRUE(back.diffusionTest);
    EXPECT_EQ(back.flowPde, 1);
    EXPECT_EQ(back.flowSolver, 1);
    EXPECT_TRUE(back.flowFromFile);
    EXPECT_EQ(back.flowFileName, "flow.vap");
    EXPECT_TRUE(back.useParticleMotionUDF);
    EXPECT_EQ(back.particleMotionUDFFileName, "motion.so");
    EXPECT_DOUBLE_EQ(back.durozoZUVOptions.ErrorBound, 0.005);
    EXPECT_EQ(back.particleStartTime.type, ValueDistribution::Uniform);
    EXPECT_EQ(back.particleDistribution.types.size(), 2u);
}

// Reads the defaults compiled into the program through the ordinary readParameters path, so the
// test covers both the default values and the key names under which the command looks for them. A
// changed default has to be changed here as well.
TEST_F(StratavoCmdTest, BuiltInDefaultsGiveTheDesignedParameters)
{
    SettingsMap defaults;
    QString error;
    ASSERT_TRUE(BuiltinDefaults::read(defaults, error)) << error.toStdString();
    // Makes the command's section the current prefix. readParameters uses keys relative to it,
    // just as it does with a map that holds nothing but the command's parameters.
    defaults.push("Stratavo:TrackParticles");
    StratavoCmd fresh;
    fresh.setRelease(Release2017);
    ASSERT_TRUE(fresh.readParameters(defaults));
    EXPECT_EQ(fresh.getResultFileName(), "StratavoResult.tsr");
    EXPECT_DOUBLE_EQ(fresh.maximalTime, 0.01);
    EXPECT_DOUBLE_EQ(fresh.timeStep, 1e-4);
    EXPECT_DOUBLE_EQ(fresh.point2[2], 1e-4);
    EXPECT_DOUBLE_EQ(fresh.particleVelocity[2], 1e-9);
    EXPECT_EQ(fresh.particlesPerBatch, 10000u);
    EXPECT_EQ(fresh.numberOfPositionTrials, 100);
    EXPECT_TRUE(fresh.writeParticleConcentration);
    EXPECT_TRUE(fresh.brownianMotion);
    EXPECT_DOUBLE_EQ(fresh.trajectoryPrecision, 10.0);
    EXPECT_EQ(fresh.randomSeed, 10);
    EXPECT_FALSE(fresh.cunninghamCorrection);
    EXPECT_EQ(fresh.dirichletBoundaryOffset, 1);
    EXPECT_EQ(fresh.flowPde, 0);
    EXPECT_EQ(fresh.flowSolver, 0);
    EXPECT_FALSE(fresh.flowFromFile);
    EXPECT_DOUBLE_EQ(fresh.ejOptions.Tolerance, 0.001);
    EXPECT_TRUE(fresh.ejOptions.UseTolerance);
    EXPECT_DOUBLE_EQ(fresh.ejRestartInterval, 8.0);
    EXPECT_FALSE(fresh.useParticleMotionUDF);
    EXPECT_DOUBLE_EQ(fresh.temperature, 293.15);
    QString message;
    // With all seven flags set, the parallel mode taken from the defaults has to be accepted. If
    // it is not, message holds the reason and is printed.
    EXPECT_TRUE(fresh.trackerParallel.checkMode(std::vector<bool>(7, true), message)) << message.toStdString();
}

// Reads a map in the 2012 layout, where solver, equation and accuracy are stored under other keys
// than today, and checks the present fields they end up in. The second half shows that the release
// alone decides which of two places is read.
TEST_F(StratavoCmdTest, OlderReleasesTakeTheirOwnLayout)
{
    SettingsMap map;
    ASSERT_TRUE(map.readString(R"(
<Process>
  UseDErozuv true
  ElectrostaticSurfaceCharge 3e-6
</Process>
<Solver>
  CunninghamCorrection false
  TravelDistance false
  ComputeWithRUZerori true
  ComputeWithZAZSolver true
  <FlowPDE>
    Stokes true
    StokesBrinkman true
  </FlowPDE>
  <Permeabilities>
    Color3 1e-10,2e-10,3e-10
    Color4 5e-11
  </Permeabilities>
  <FlowSolverSettings>
    <EJ>
      Accuracy 3e-5
    </EJ>
    <ZAZ>
      Accuracy 2e-5
    </ZAZ>
  </FlowSolverSettings>
</Solver>
)"));
    StratavoCmd old;
    old.setRelease(Release2012R1);
    // Set before reading so that the last check of this block can tell "left alone" from
    // "overwritten": the old layout has no key for the error bound, and 0.004 must survive.
    old.durozoZUVOptions.ErrorBound = 0.004;
    ASSERT_TRUE(old.readParameters(map));
    // The map says false for both the Cunningham correction and the travel distance, yet both come
    // out true, and the mean free path gets a value the map does not contain. For this release the
    // command fixes these settings and does not take them from the map.
    EXPECT_TRUE(old.cunninghamCorrection);
    EXPECT_DOUBLE_EQ(old.cunninghamLambda, 6.6e-8);
    EXPECT_TRUE(old.travelDistance);
    // Solver 1 follows from the ComputeWithZAZSolver flag. For the equation both flags are true in
    // the map, and Stokes-Brinkman, number 1, wins over Stokes.
    EXPECT_EQ(old.flowSolver, 1);
    EXPECT_EQ(old.flowPde, 1);
    EXPECT_TRUE(old.useDErozuv);
    EXPECT_DOUBLE_EQ(old.electrostaticSurfaceCharge, 3e-6);
    EXPECT_DOUBLE_EQ(old.permeability[3].component(2), 3e-10);
    // Color4 has a single number, which is spread over all three components, whereas Color3 gives
    // one number for each direction.
    EXPECT_DOUBLE_EQ(old.permeability[4].component(0), 5e-11);
    EXPECT_DOUBLE_EQ(old.permeability[4].component(2), 5e-11);
    EXPECT_FALSE(old.useParticleMotionUDF);
    // The old accuracy is both tolerances; the error bound did not exist yet.
    EXPECT_DOUBLE_EQ(old.ejOptions.Tolerance, 3e-5);
    EXPECT_DOUBLE_EQ(old.ejOptions.Residual, 3e-5);
    EXPECT_DOUBLE_EQ(old.durozoZUVOptions.Tolerance, 2e-5);
    EXPECT_DOUBLE_EQ(old.durozoZUVOptions.Residual, 2e-5);
    EXPECT_DOUBLE_EQ(old.durozoZUVOptions.ErrorBound, 0.004);

    // Release 2015 keeps the electrostatics under Process, 2017 under Solver.
    SettingsMap both;
    // The same key stands in both places with opposite values, so the value that arrives tells
    // which place was read.
    ASSERT_TRUE(both.readString("<Process>\n UseDErozuv true\n</Process>\n<Solver>\n UseDErozuv false\n</Solver>\n"));
    for (const auto& [release, expected] : {std::pair{int(Release2015), true}, std::pair{int(Release2017), false}}) {
        StratavoCmd c;
        c.setRelease(release);
        ASSERT_TRUE(c.readParameters(both));
        EXPECT_EQ(c.useDErozuv, expected) << release;
    }
}

// The slots go to the global materials block with the solid properties and
// without the fluid's; the permeability only outside the Brinkman equations.
TEST_F(StratavoCmdTest, AdjustingPublishesTheMaterials)
{
    for (const int equation : {0, 1}) {
        SCOPED_TRACE(equation);
        // Equation 0 is Stokes and 1 is Stokes-Brinkman. The loop runs the same command through
        // both and expects the permeability entry only in the first round.
        cmd.flowPde = equation;
        SettingsMap& current = SettingsStore::instance().current;
        // The settings store outlives the round, so it is emptied first. Otherwise the
        // permeability published for Stokes would still be there in the Brinkman round and the
        // check for its absence would fail.
        current.clear();
        TS::instance().setConstituentMaterials(std::vector<ConstituentMaterial>(16));
        ASSERT_TRUE(cmd.adjustParameters());
        const QString entry = "ConstituentMaterials:Material01:";
        EXPECT_TRUE(current.contains(entry + "SolidProperties"));
        EXPECT_FALSE(current.contains("ConstituentMaterials:Material00:FluidProperties"));
        EXPECT_EQ(current.contains(entry + "Permeability"), equation == 0);
        // The materials must reach the table in TS as well as the settings map. That table was
        // replaced by sixteen default slots before the call, so the name can only come from the
        // command.
        EXPECT_EQ(TS::instance().getConstituentMaterials()[1].solidName, "Glass");
    }
}

// The time-step scaling always; the adaptive-tree solver's expert keys only
// with that solver chosen.
TEST_F(StratavoCmdTest, ExpertSettingsFollowTheChosenFlowSolver)
{
    // One map holds both kinds of expert settings, and only the chosen solver changes between the
    // first two reads.
    SettingsMap expert;
    ASSERT_TRUE(expert.readString("TimeStepScaling 2.5\n<Ramix>\n  Levels 3\n</Ramix>\n"));
    cmd.flowSolver = 0;
    cmd.readExpertSettings(expert);
    EXPECT_DOUBLE_EQ(cmd.timeStepScaling, 2.5);
    // Levels is 3 in the map but stays 0 here, since solver 0 is chosen and the Ramix block is
    // passed over. The same map gives 3 once solver 2 is set.
    EXPECT_EQ(cmd.ramixExpertOptions.levels, 0);
    cmd.flowSolver = 2;
    cmd.readExpertSettings(expert);
    EXPECT_EQ(cmd.ramixExpertOptions.levels, 3);

    SettingsMap none;
    // A missing key sets the scaling back to 1.0. It does not keep the 2.5 from the earlier read,
    // so a command can be used again without carrying old expert settings along.
    cmd.readExpertSettings(none);
    EXPECT_DOUBLE_EQ(cmd.timeStepScaling, 1.0);
}

// Each case starts from a setup that passes, spoils one thing and compares the full message text.
// Later blocks check the combinations that must be let through, and then the range checks of
// checkParameters, which need no structure.
TEST_F(StratavoCmdTest, ChecksNameTheFault)
{
    // The edit may change the command, the global structure or both, which is why several of the
    // lambdas ignore their argument. The text in what only labels the case in the failure output.
    struct Case
    {
        const char* what;
        std::function<void(StratavoCmd&)> edit;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"thin", [](StratavoCmd&) { setStratavoStructure(4, 4, 1, [](int, int, int) { return 0; }); },
         "The geometry-size in the z-direction (tracking and flow direction) must be larger than 1."},
        {"two pores",
         [](StratavoCmd& c) {
             setStratavoStructure(4, 4, 4, [](int x, int, int) { return x == 0 ? 3 : 0; });
             // setStratavoStructure has just installed its own table, so this one must follow it.
             // It makes ID 3 a fluid beside ID 0, which gives the structure two pore materials.
             std::vector<ConstituentMaterial> table(16);
             table[0].makeFluid("Air");
             table[3].makeFluid("Air");
             TS::instance().setConstituentMaterials(table);
             (void)c;
         },
         "Only material ID 0 is allowed to be 'Pore' in Stratavo."},
        {"no pore", [](StratavoCmd&) { setStratavoStructure(4, 4, 4, [](int, int, int) { return 1; }); },
         "Material ID 0 must be 'Pore' in Stratavo."},
        {"EJ Brinkman", [](StratavoCmd& c) { c.flowPde = 1; c.flowSolver = 0; },
         "EJ cannot solve Stokes-Brinkman equations, please change!"},
        {"capital suffix",
         [](StratavoCmd& c) {
             c.flowFromFile = true;
             c.flowFileName = "flow.VAP";
             // The file is really created, so that the suffix can be the only complaint. The
             // suffix check is case-sensitive: ".VAP" is refused although the file exists.
             QFile f(c.flowFileName);
             // A failing ASSERT leaves only this lambda; the loop below goes on with the case.
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         "The file containing the flow field must have the suffix *.vap."},
        {"missing flow", [](StratavoCmd& c) { c.flowFromFile = true; c.flowFileName = "none.vap"; },
         "Flow file 'none.vap' does not exist."},
        {"no model", [](StratavoCmd&) { setStratavoStructure(4, 4, 4, [](int x, int, int) { return x == 0 ? 7 : 0; }); },
         "Collision model for material ID 7 not defined."},
        {"pore slot",
         [](StratavoCmd& c) { c.materials[1] = ConstituentMaterial(); },
         "Material 01 must be either 'Solid' or 'Porous'!"},
        // The tracker would refuse the first particle, of a type that does
        // not exist, only after the flow run.
        {"no particle types", [](StratavoCmd& c) { c.particleDistribution.types.clear(); },
         "No particle types defined: add at least one particle type to the particle definitions."},
    };
    for (const Case& c : cases) {
        // An edit may have replaced the structure or the material table in TS, so the channel is
        // put back before each case. The command is a new local one for the same reason.
        setStratavoChannel();
        StratavoCmd local;
        prepareStratavo(local);
        c.edit(local);
        EXPECT_FALSE(local.checkPreconditions()) << c.what;
        EXPECT_EQ(local.getErrorMessage().toStdString(), c.message) << c.what;
    }
    // The unspoiled setup has to pass. Without this check, the refusals above could all come from
    // a fault they have in common.
    setStratavoChannel();
    EXPECT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    {
        // Re-evaluation reads the particles of the earlier run.
        StratavoCmd again;
        prepareStratavo(again);
        // The same empty type list that was refused in the last case above is accepted here,
        // because a re-evaluation places no particles.
        again.particleDistribution.types.clear();
        again.concentrationFromTrajectory = true;
        EXPECT_TRUE(again.checkPreconditions()) << again.getErrorMessage().toStdString();
    }
    // EJ with Stokes-Brinkman was refused above. In a diffusion test no flow is solved, so the
    // combination is no longer an obstacle.
    cmd.flowPde = 1;
    cmd.flowSolver = 0;
    cmd.diffusionTest = true;
    EXPECT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();

    cmd.flowSolver = -1;
    EXPECT_FALSE(cmd.checkParameters());
    EXPECT_EQ(cmd.getErrorMessage(), "FlowSolver must be in {EJ,SIMPLE_FFT,Ramix}");
    // Solver and equation are now both out of range, and the message names the equation: it is
    // checked before the solver.
    cmd.flowPde = -1;
    EXPECT_FALSE(cmd.checkParameters());
    EXPECT_EQ(cmd.getErrorMessage(), "FlowPDE must be in {STOKES,STOKES_BRINKMAN}");
    cmd.flowPde = 0;
    cmd.flowSolver = 0;
    // The solver and the equation are valid again, so the time step is the only thing left to
    // refuse. Zero is not a usable step, and 1e-4 passes right after it.
    cmd.timeStep = 0.0;
    EXPECT_FALSE(cmd.checkParameters());
    cmd.timeStep = 1e-4;
    EXPECT_TRUE(cmd.checkParameters());
    // No trial at all is the placement's failure, not the parameters'.
    cmd.numberOfPositionTrials = 0;
    EXPECT_TRUE(cmd.checkParameters()) << cmd.getErrorMessage().toStdString();
    cmd.numberOfPositionTrials = -1;
    EXPECT_FALSE(cmd.checkParameters());
    EXPECT_EQ(cmd.getErrorMessage().toStdString(), "NumberOfPositionTrials must not be negative.");
}

// The two calls differ only in concentrationFromTrajectory. A normal run stops at the general
// check for a structure; a re-evaluation passes that check and stops at the later one that looks
// for the pore.
TEST_F(StratavoCmdTest, WithoutAStructureReEvaluationFailsOnlyOnThePoreCheck)
{
    TS::instance().deleteVG();
    EXPECT_FALSE(cmd.checkPreconditions());
    EXPECT_EQ(cmd.getErrorMessage().toStdString(), "You need a structure in memory to do this.");
    // A missing structure has no pore IDs, so re-evaluation needs it too.
    cmd.concentrationFromTrajectory = true;
    EXPECT_FALSE(cmd.checkPreconditions());
    EXPECT_EQ(cmd.getErrorMessage().toStdString(), "Material ID 0 must be 'Pore' in Stratavo.");
}

// run() reports this failure through its return value and the error message, not through an
// exception. The expected text contains the full path, so it also shows that a relative file name
// is resolved against the project folder.
TEST_F(StratavoCmdTest, MissingInitialParticleFileStopsTheRun)
{
    cmd.readParticleInitialValuesFromFile = true;
    cmd.readParticleInitialValuesFileName = "absent.tpp";
    cmd.setResultFileName("Given.tsr");
    // Comes before run(), as in the other tests that run the command: the result name is set,
    // checked, and only then used.
    ASSERT_TRUE(cmd.checkResultFile(false)) << cmd.getErrorMessage().toStdString();
    EXPECT_FALSE(cmd.run());
    EXPECT_EQ(cmd.getErrorMessage(),
              "Could not copy '" + project + "/absent.tpp' to 'TrackerInitialParticles.tpp'.");
    // The copy of the initial particles comes before the tracker deck is written, so a run that
    // fails there leaves no deck behind.
    EXPECT_FALSE(QFileInfo::exists(cmd.getResultFolder() + "/tracker.pde"));
}

// The tests use only the wall at x = 0. Positions and radii are passed in metres, and h turns the
// voxel numbers into them.
TEST_F(StratavoCmdTest, FreePositionKeepsTheSphereOffSolidVoxels)
{
    useRunGrid();
    const double h = 1e-6;
    // Wall voxel x = 0 spans [0, 1) um: a 1 um sphere needs its centre at
    // x > 2 um (the nearest wall centre is at 0.5 um ... the face at 1 um).
    EXPECT_TRUE(cmd.isFreePosition(Vec3<double>(4 * h, 3 * h, 5 * h), 1.0 * h));
    // At x = 1.4 um a sphere of 1 um reaches back to 0.4 um, which is inside the wall voxel ending
    // at 1 um.
    EXPECT_FALSE(cmd.isFreePosition(Vec3<double>(1.4 * h, 3 * h, 5 * h), 1.0 * h));
    // A radius of 0 does not switch the test off: the centre itself lies in a solid voxel.
    EXPECT_FALSE(cmd.isFreePosition(Vec3<double>(0.5 * h, 3 * h, 5 * h), 0.0));
    // A point particle exactly at a wall voxel's centre lies in solid.
    EXPECT_FALSE(cmd.isFreePosition(Vec3<double>(0.5 * h, 2.5 * h, 5.5 * h), 0.0));
    // Porous voxels never block.
    cmd.materials[1].setManualPorous();
    // The position was blocked above even for a point. Here the radius is 2 um and it is free,
    // because only the kind of material 1 has changed.
    EXPECT_TRUE(cmd.isFreePosition(Vec3<double>(0.5 * h, 3 * h, 5 * h), 2.0 * h));
}

// Creates two batches with the same command and reads the second one. Later blocks cover the ways
// in which placement can fail, reusing the same command and changing only the fields named.
TEST_F(StratavoCmdTest, PlacementDrawsFreeStartsAndContinuesIds)
{
    useRunGrid();
    cmd.particlesPerBatch = 40;
    cmd.particleStartTime.setUniform(-1e-3, -1e-4);  // negative: set to 0
    cmd.diffusionTest = true;
    ASSERT_TRUE(cmd.createInitialParticles("a.tpp"));
    // The command keeps counting over calls: the first batch of 40 takes the IDs 0 to 39, so this
    // one starts at 40.
    ASSERT_TRUE(cmd.createInitialParticles("b.tpp"));
    ParticleFile file("b.tpp");
    file.open(ParticleFile::readMode, false);
    ASSERT_EQ(file.numberOfParticles(), 40u);
    ParticleRecord r{};
    for (std::int64_t i = 0; file.readParticle(r) == 1; ++i) {
        // The EXPECT macros take their arguments by reference. Copies in locals, like the unary
        // plus in later tests, hand them plain values instead of references into the record.
        const std::int64_t id = r.id;
        const double x = r.position[0];
        const double z = r.position[2];
        const double t = r.time;
        const double vz = r.velocity[2];
        const std::int32_t status = r.status;
        EXPECT_EQ(id, 40 + i);
        // Inflow plane at half a voxel; a 1 um sphere never reaches a wall
        // voxel's centre (walls span [0, 1) and [7, 8) um).
        EXPECT_DOUBLE_EQ(z, 0.5e-6);
        EXPECT_GT(x, 1.5e-6);
        EXPECT_LT(x, 6.5e-6);
        EXPECT_EQ(t, 0.0);
        EXPECT_DOUBLE_EQ(vz, 1e-9);
        EXPECT_EQ(status, 0);
    }
    file.close();

    // A box outside the structure places nothing.
    cmd.positionMode = 1;
    // Coordinates are in metres, so this box begins a million voxels away from a structure that is
    // 8 um wide.
    cmd.point1 = Vec3<double>(1.0, 1.0, 1.0);
    cmd.point2 = Vec3<double>(2.0, 2.0, 2.0);
    // The failure is reported by the return value, but the file is still written: it opens
    // normally and holds no particles.
    EXPECT_FALSE(cmd.createInitialParticles("c.tpp"));
    ParticleFile none("c.tpp");
    none.open(ParticleFile::readMode, false);
    EXPECT_EQ(none.numberOfParticles(), 0u);
    none.close();

    // Without trials no particle is placed; without particles none is needed.
    cmd.positionMode = 0;
    cmd.numberOfPositionTrials = 0;
    EXPECT_FALSE(cmd.createInitialParticles("d.tpp"));
    cmd.particlesPerBatch = 0;
    EXPECT_TRUE(cmd.createInitialParticles("e.tpp"));
}

// The type is the first whose cumulative fraction reaches the draw: a draw
// equal to the first fraction takes the first type, one just above it the
// second. Each negative start time gets its own warning.
TEST_F(StratavoCmdTest, TypeDrawReachesTheCumulativeFractionAndEachNegativeTimeWarns)
{
    useRunGrid();
    cmd.particlesPerBatch = 1;
    cmd.positionMode = 2;
    cmd.positionRadius = 0.0;
    cmd.point1 = Vec3<double>(4e-6, 3e-6, 5e-6);
    cmd.particleStartTime.setUniform(-2e-4, -1e-4);
    ASSERT_FALSE(cmd.particleDistribution.types.empty());
    // The second type is a copy of the first, so the two differ only in the probabilities set in
    // the loop below, and the type number is the only thing that can change.
    cmd.particleDistribution.types.resize(1);
    cmd.particleDistribution.types.push_back(cmd.particleDistribution.types[0]);
    cmd.particleDistribution.probabilityType = ProbabilityType::Count;

    // A type draw of at least one half, so that 1 - u and u + (1 - u) are
    // exact and the first fraction equals u itself.
    RandomNumberGenerator state = randomGeneratorState();
    // The state is saved before the draw, so restoring it makes the generator give u once more.
    double u = randomUnit();
    // Each new attempt saves the state again before it draws. If only u were redrawn, state and u
    // would no longer belong together and the replay below would give a different number.
    while (u < 0.5) {
        state = randomGeneratorState();
        u = randomUnit();
    }
    // Take u = 0.75. In the first row the first fraction is 0.75, the draw just reaches it and
    // type 0 is taken. In the second row the fraction is the next double below 0.75, the draw lies
    // above it and type 1 is taken. The rows thus differ by the smallest step a double allows.
    const struct
    {
        double first;
        std::int32_t type;
    } rows[] = {{u, 0}, {std::nextafter(u, 0.0), 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        cmd.particleDistribution.types[0].probability = row.first;
        cmd.particleDistribution.types[1].probability = 1.0 - row.first;
        // Guards the premise of the test. If scaling the probabilities to fractions rounded even
        // the last bit, the comparison with u would no longer be one of equality.
        ASSERT_EQ(cmd.particleDistribution.numberFractions()[0], row.first);
        // Must stand directly before the placement. The type of the first particle is then decided
        // by u, provided the type is drawn before anything else; an earlier draw in the placement
        // would use u up and break this test.
        setRandomGeneratorState(state);
        ASSERT_TRUE(cmd.createInitialParticles("types.tpp"));
        ParticleFile file("types.tpp");
        file.open(ParticleFile::readMode, false);
        ParticleRecord r{};
        ASSERT_EQ(file.readParticle(r), 1);
        EXPECT_EQ(+r.type, row.type);
        file.close();
    }

    cmd.particlesPerBatch = 3;
    // Opened only now, so the warnings from the two placements in the loop are not counted. All
    // start times lie between -2e-4 and -1e-4 s, so three particles give exactly three warnings.
    tessaro::testing::LogCapture log;
    ASSERT_TRUE(cmd.createInitialParticles("late.tpp"));
    const QString warning = "Negative particle start time not allowed, time is set to zero!";
    EXPECT_EQ(log.qtext().count(warning), 3) << log.text();
}

// With radius 0 no random offset is left, so positions can be compared with the centre exactly and
// without a tolerance. The start time still varies, and only its lower limit is checked.
TEST_F(StratavoCmdTest, BallOfRadiusZeroPlacesAtItsCentreWithTheChosenVelocity)
{
    useRunGrid();
    cmd.particlesPerBatch = 3;
    cmd.positionMode = 2;
    cmd.positionRadius = 0.0;
    cmd.point1 = Vec3<double>(4e-6, 3e-6, 5e-6);
    cmd.particleStartTime.setUniform(1e-4, 2e-4);
    // Velocity mode 0 leaves the velocity to the flow field (status -1);
    // mode 1 writes the given one (status 0).
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        cmd.velocityMode = mode;
        const QString name = QString("ball%1.tpp").arg(mode);
        ASSERT_TRUE(cmd.createInitialParticles(name));
        ParticleFile file(name);
        file.open(ParticleFile::readMode, false);
        ASSERT_EQ(file.numberOfParticles(), 3u);
        ParticleRecord r{};
        while (file.readParticle(r) == 1) {
            for (int a = 0; a < 3; ++a) {
                EXPECT_EQ(+r.position[a], cmd.point1[a]);
                // In mode 0 the file holds a velocity of zero, which is only a placeholder; the
                // status below is what tells the two modes apart.
                EXPECT_EQ(+r.velocity[a], mode == 1 ? cmd.particleVelocity[a] : 0.0);
            }
            EXPECT_EQ(+r.status, mode == 1 ? 0 : -1);
            EXPECT_EQ(+r.multiplicity, 1);
            EXPECT_GE(+r.time, 1e-4);
        }
        file.close();
    }
}

// Two samples at 1 s and 3 s. At 2.5 s three quarters of the interval have passed, so z is 0.75 *
// 8 = 6, and at 2 s y is half of 4. Before the first sample and after the last one the end
// position is returned, with no extrapolation.
TEST_F(StratavoCmdTest, PositionAtInterpolatesAndClamps)
{
    Trajectory t;
    t.samples = {{1.0, {0.f, 0.f, 0.f}}, {3.0, {2.f, 4.f, 8.f}}};
    EXPECT_FLOAT_EQ(t.positionAt(0.0)[2], 0.f);
    EXPECT_FLOAT_EQ(t.positionAt(2.0)[1], 2.f);
    EXPECT_FLOAT_EQ(t.positionAt(2.5)[2], 6.f);
    EXPECT_FLOAT_EQ(t.positionAt(9.0)[0], 2.f);
}

// Writes the deck and reads it back with ParticleSimulationInput, so the key names of the writer
// and the reader are tested against each other and not against a list kept here.
TEST_F(StratavoCmdTest, TrackerDeckCarriesTheRunSettings)
{
    useRunGrid();
    cmd.flowFieldFile = "/somewhere/moments.vap";
    cmd.timeStep = 5e-4;
    cmd.maximalTime = 2e-3;
    cmd.randomSeed = 4;
    cmd.writeTrackerDeck();
    ParticleSimulationInput input;
    SettingsMap deck;
    ASSERT_TRUE(deck.readFile("tracker.pde"));
    ASSERT_TRUE(input.read(deck));
    // Axes are counted from 0, so 2 is z. The flow deck names the same direction with the letter.
    EXPECT_EQ(input.flowDirection, 2);
    EXPECT_EQ(input.momentsFileName, "/somewhere/moments.vap");
    EXPECT_EQ(input.geometryFileName, "geometry.tst");
    EXPECT_TRUE(input.writeAtFixedTimes);
    EXPECT_DOUBLE_EQ(input.timeStep, 5e-4);
    EXPECT_DOUBLE_EQ(input.maximalTime, 2e-3);
    EXPECT_TRUE(input.storeTrajectories);
    EXPECT_FALSE(input.usePassThroughModel);
    EXPECT_DOUBLE_EQ(input.precision, 10e-6);
}

// One trajectory sample: particle ID, position in voxels, time in s.
struct StratavoPoint
{
    std::int64_t id;
    double x, y, z, t;
};

#pragma pack(push, 1)
struct StratavoPointRow
{
    std::int64_t id;
    double position[3];
    double time;
    std::int32_t status;
};
// Row of the particle type table, 12 bytes when packed. It has the same dependence on its addField
// calls as the row above.
struct StratavoTypeRow
{
    std::int64_t id;
    std::int32_t type;
};
#pragma pack(pop)

// A trajectory file as the tracker writes it, positions in metres.
void writeStratavoTrajectories(const QString& path, std::int64_t particles, const std::vector<StratavoPoint>& points,
                               double h, const char* tag = "TPT4")
{
    // Writes two arrays, first the type of each particle and then all samples. For each array the
    // rows are written and the header is then updated with the row count. The tag is a parameter
    // so that tests can write the same content under another file version.
    TufFile f(path);
    f.setHeaderLength(1024);
    // A failing ASSERT in a helper returns only from the helper. The calling test goes on and will
    // then also fail when it reads the file.
    ASSERT_NE(f.openTyped(TufFile::writeMode, tag), nullptr) << f.getErrorMessage();
    TufStructArray types(sizeof(StratavoTypeRow));
    types.addField<std::int64_t>(offsetof(StratavoTypeRow, id), "ID", "1");
    types.addField<std::int32_t>(offsetof(StratavoTypeRow, type), "Type", "1");
    std::vector<StratavoTypeRow> typeRows;
    // Gives the IDs 0 to particles - 1, all of type 0. The callers number their points in the same
    // range.
    for (std::int64_t i = 0; i < particles; ++i)
        typeRows.push_back({i, 0});
    auto typeWriter = f.makeArrayWriter("ParticleTypes", {types});
    typeWriter->write(typeRows.size(), {typeRows.data()});
    typeWriter->updateFileHeader(typeRows.size());
    TufStructArray columns(sizeof(StratavoPointRow));
    columns.addField<std::int64_t>(offsetof(StratavoPointRow, id), "ID", "1");
    const char* axes[] = {"X", "Y", "Z"};
    // One array member is split into three columns: each axis lies 8 bytes, the size of a double,
    // after the one before. In the file the values are stored as float, so what is read back has
    // only single precision.
    for (std::uint64_t a = 0; a < 3; ++a)
        columns.addField<double>(offsetof(StratavoPointRow, position) + 8 * a, std::string("Position ") + axes[a], "m")
            .setTargetType<float>();
    columns.addField<double>(offsetof(StratavoPointRow, time), "Time", "s");
    columns.addField<std::int32_t>(offsetof(StratavoPointRow, status), "Status", "1").setTargetType<std::int8_t>();
    std::vector<StratavoPointRow> rows;
    // Points are given in voxels and stored in metres: with h = 1e-6, x = 3.5 becomes 3.5e-6. The
    // status is always 0.
    for (const StratavoPoint& p : points)
        rows.push_back({p.id, {p.x * h, p.y * h, p.z * h}, p.t, 0});
    auto writer = f.makeArrayWriter("ParticleTrajectories", {columns});
    writer->write(rows.size(), {rows.data()});
    writer->updateFileHeader(rows.size());
    ASSERT_TRUE(f.close()) << f.getErrorMessage();
}

// Reads one voxel field of 32-bit counts, in the order in which the file stores them. Errors are
// recorded with ADD_FAILURE and EXPECT because the function has to return a vector in any case.
std::vector<std::int32_t> readStratavoCounts(const QString& path, std::size_t cells)
{
    TufFile f(path);
    // Filled with -1, which no count can be, so that a cell which was not read cannot pass for an
    // empty voxel.
    std::vector<std::int32_t> counts(cells, -1);
    if (f.openTyped(TufFile::readMode, "num1") == nullptr) {
        ADD_FAILURE() << f.getErrorMessage();
        return counts;
    }
    // Images are numbered from 1, as in the header keys that begin with Image1.
    std::FILE* in = f.seekToImage(1);
    EXPECT_NE(in, nullptr);
    if (in != nullptr) {
        EXPECT_EQ(std::fread(counts.data(), sizeof(std::int32_t), cells, in), cells);
    }
    f.close();
    return counts;
}

// Six hand-made particles, one for each way in which the evaluation can treat a position. Steps of
// 1 ms up to 2 ms give three output times, 0, 1 and 2 ms, with both ends included.
TEST_F(StratavoCmdTest, EvaluationCountsOutletInletAndVoxels)
{
    useRunGrid();  // 8 x 6 x 10 voxels of 1 um
    cmd.timeStep = 1e-3;
    cmd.maximalTime = 2e-3;
    cmd.writeParticleConcentration = true;
    cmd.flowFromFile = true;  // no flow run: no accuracy flag
    // The name without its suffix becomes the start of the number files. The rest is a counter
    // from 1 and the time, so the field for 2 ms is Run_00003_2.000000e-03.num.
    cmd.setResultFileName("Run.tsr");
    cmd.trajectoryFile = project + "/t.tpt";
    writeStratavoTrajectories(cmd.trajectoryFile, 6,
                              {
                                  {0, -0.5, 1.2, 2.3, 0.0},  // wraps into column x = 7
                                  {0, -0.5, 1.2, 2.3, 2e-3},
                                  {1, 3.5, 3.5, 5.5, 1.5e-3},  // starts late
                                  {1, 3.5, 3.5, 5.5, 3e-3},
                                  {2, 1.0, 1.0, 10 - 0.0005, 0.0},  // at the outlet
                                  {3, 1.0, 1.0, -0.1, 0.0},         // lost at the inlet
                                  {4, 2.5, 0.5, 10 - 0.002, 0.0},   // still inside
                                  {5, 1e30, 2.5, 4.5, 0.0},         // far off: wrapped, not looped
                              },
                              1e-6);
    SettingsMap results;
    const StratavoCurves curves = cmd.evaluateTrajectories(results);
    ASSERT_EQ(curves.times.size(), 3u);
    // Particle 2 is 0.0005 voxels short of the end and counts as gone through; particle 4 is 0.002
    // voxels short and does not. The tolerance at the outlet therefore lies between these two
    // distances.
    EXPECT_EQ(curves.absoluteBreakThrough, (std::vector<std::uint32_t>{1, 1, 1}));
    EXPECT_EQ(curves.absoluteInletLoss, (std::vector<std::uint32_t>{1, 1, 1}));
    // The relative curve holds the change since the previous output time. The particle that is
    // already out at time 0 is in the absolute curve but not in this one.
    EXPECT_EQ(curves.relativeBreakThrough, (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_FALSE(results.contains("FlowAccuracyReached"));
    EXPECT_EQ(results.getString("FlowDirection"), "2");

    const std::size_t cells = 8 * 6 * 10;
    // x runs fastest, then y, then z. Voxel (7, 1, 2) is at (2 * 6 + 1) * 8 + 7 = 111.
    const auto index = [](int x, int y, int z) { return std::size_t((z * 6 + y) * 8 + x); };
    const std::vector<std::int32_t> first = readStratavoCounts("Run_00001_0.000000e+00.num", cells);
    const std::vector<std::int32_t> last = readStratavoCounts("Run_00003_2.000000e-03.num", cells);
    // Particle 0 at x = -0.5 is taken back into the width of 8 as 7.5 and so falls into column 7.
    EXPECT_EQ(first[index(7, 1, 2)], 1);
    EXPECT_EQ(first[index(2, 0, 9)], 1);
    EXPECT_EQ(first[index(3, 3, 5)], 0);  // not started yet
    EXPECT_EQ(last[index(3, 3, 5)], 1);
    std::int64_t total = 0;
    for (std::int32_t c : last)
        total += c;
    // Particles 0, 1, 4 and 5 are inside at 2 ms. The one at the outlet and the one lost at the
    // inlet are in no voxel. The particle at x = 1e30 is counted in some column, which is not
    // checked because a float of that size has no exact voxel.
    EXPECT_EQ(total, 4);

    QFile curve("breakThrough.txt");
    ASSERT_TRUE(curve.open(QIODevice::ReadOnly));
    // Each line holds the time, the absolute count and the relative count, separated by single
    // spaces.
    EXPECT_EQ(curve.readAll(), QByteArray("0.000000e+00 1 0\n1.000000e-03 1 0\n2.000000e-03 1 0\n"));
}

// Only inletLoss.txt is blocked, while breakThrough.txt can be written. The error must therefore
// name the second file and not just say that the curves failed.
TEST_F(StratavoCmdTest, CurveFileFaultNamesTheCurveThatFailed)
{
    useRunGrid();
    cmd.timeStep = 1e-3;
    cmd.maximalTime = 1e-3;
    cmd.writeParticleConcentration = false;
    cmd.flowFromFile = true;
    cmd.trajectoryFile = project + "/t.tpt";
    writeStratavoTrajectories(cmd.trajectoryFile, 1, {{0, 1.5, 1.5, 1.5, 0.0}}, 1e-6);
    // A folder in the curve's place cannot be opened for writing.
    ASSERT_TRUE(QDir().mkdir("inletLoss.txt"));
    SettingsMap results;
    try {
        cmd.evaluateTrajectories(results);
        // Reached only if no exception was thrown. Without it the test would pass silently in that
        // case.
        ADD_FAILURE() << "a curve file that cannot be written went unreported";
    } catch (const FileWriteError& e) {
        EXPECT_EQ(e.getMessage(), fileWriteErrorText("inletLoss.txt"));
    }
}

// Builds the page from a hand-made result map and curves, with no run behind them. The warning has
// to be the very first thing on the page, which is why the text is compared from the start and not
// just searched for.
TEST_F(StratavoCmdTest, PageWarnsOfAnUnreachedFlowAccuracy)
{
    StratavoCurves curves;
    curves.times = {0.0, 1.1e-3};
    curves.absoluteBreakThrough = {0, 7};
    curves.relativeBreakThrough = {0, 7};
    SettingsMap results;
    results.put("FlowAccuracyReached", 0);
    const QString page = cmd.htmlReport(results, curves);
    const QString warning = "<br>\n"
                            "<b>!!!!!!!!!!!!!!!!!!!!!!!!! W A R N I N G  !!!!!!!!!!!!!!!!!!!!!!!!!!</b><br>\n"
                            "Requested accuracy may not be reached in flow calculation. <br>\n"
                            "<b>!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!</b><br>\n"
                            "<h3> Particle Break Through: </h3><br>\n";
    EXPECT_TRUE(page.startsWith(warning)) << page.toStdString();
    EXPECT_TRUE(page.endsWith("<h3> Information </h3><br>\n"
                              "The particle numbers per voxel at a given time step are written to *.num files."))
        << page.toStdString();
    // One heading row and one row for each of the two output times.
    EXPECT_EQ(page.count("<tr"), 3);
    for (const char* cell : {"time [s]", "absolute particle number", "relative particle number", "0.0011", "7"})
        EXPECT_TRUE(page.contains(cell)) << cell;

    // The flag alone removes the warning; the curves are unchanged and the page now begins with
    // the heading of the table.
    results.put("FlowAccuracyReached", 1);
    EXPECT_TRUE(cmd.htmlReport(results, curves).startsWith("<h3> Particle Break Through: </h3><br>\n"));
}

// Reads files of several kinds through the same read call. The set gives positions in voxels, so
// the voxel length handed to read must be the one the file was written with.
TEST_F(StratavoCmdTest, TrajectoryReadingTakesTrajectoryAndParticleFilesOnly)
{
    const std::vector<StratavoPoint> points{{0, 1.0, 2.0, 3.0, 0.0}, {0, 2.0, 2.0, 3.0, 1e-3}};
    // The content is the same under each tag, so only the acceptance of the version is tested.
    for (const char* tag : {"TPT1", "TPT2", "TPT4"}) {
        SCOPED_TRACE(tag);
        const QString path = project + "/" + tag + ".tpt";
        writeStratavoTrajectories(path, 1, points, 1e-6, tag);
        TrajectorySet set;
        set.read(path, 1e-6);
        ASSERT_EQ(set.size(), 1u);
        // 0.5 ms is halfway between the samples at x = 1 and x = 2 voxels.
        EXPECT_FLOAT_EQ(set.at(0).positionAt(5e-4)[0], 1.5f);
    }
    // A particle file gives each particle its one point.
    const QString particles = project + "/final.tpp";
    {
        ParticleFile file(particles);
        file.open(ParticleFile::writeMode, false);
        // The IDs are out of order and have a gap, and the set has two entries although one of
        // them is reached with at(4). This shows that at() looks a trajectory up by particle ID
        // and not by its place in the file.
        for (std::int64_t id : {4, 2}) {
            ParticleRecord p{};
            p.id = id;
            // Puts particle 2 at 6 voxels and particle 4 at 12, so that mixing the two up would be
            // seen.
            p.position[0] = 3e-6 * double(id);
            p.position[2] = 1e-6;
            p.time = 2e-3;
            p.status = 8;
            file.writeParticle(p);
        }
        file.close();
    }
    TrajectorySet set;
    set.read(particles, 1e-6);
    ASSERT_EQ(set.size(), 2u);
    ASSERT_EQ(set.at(2).samples.size(), 1u);
    // There is one sample, at 2 ms, and it is returned for times before it as well as after it.
    EXPECT_FLOAT_EQ(set.at(2).positionAt(0.0)[0], 6.f);
    EXPECT_DOUBLE_EQ(set.at(4).samples.front().time, 2e-3);
    EXPECT_FLOAT_EQ(set.at(4).positionAt(1.0)[0], 12.f);

    const QString other = project + "/other.tpt";
    // The rows are the same as in the files accepted above. Only the tag differs, so the refusal
    // must come from the version check.
    writeStratavoTrajectories(other, 1, points, 1e-6, "TPX1");
    try {
        set.read(other, 1e-6);
        ADD_FAILURE() << "a particle file read as trajectories";
    } catch (const FileReadError& e) {
        EXPECT_STREQ(e.what(), "Wrong TUF file version.");
    }

    // The cancel button of the progress window stops the reading.
    ProgressData& progress = ProgressData::instance();
    // The cancel is requested before the reading starts, so no second thread is needed. The file
    // was read without trouble earlier in this test, which leaves the cancel as the only reason to
    // stop.
    progress.push(QStringLiteral("Evaluating"), 1);
    progress.requestCancel();
    try {
        set.read(project + "/TPT4.tpt", 1e-6);
        ADD_FAILURE() << "the reading went on after a cancel";
    } catch (const CmdCancelled& e) {
        EXPECT_STREQ(e.what(), "Cancelled.");
    }
    // The progress instance belongs to the whole process, so the level pushed above is taken off
    // again before the next test.
    progress.pop();
}

// Two particles with displacements that have simple lengths. All start at time 0, which the
// diffusivity needs, since it divides by one elapsed time common to all particles.
TEST_F(StratavoCmdTest, DiffusionStatisticsOfKnownDisplacements)
{
    useRunGrid();
    cmd.timeStep = 1e-3;
    cmd.maximalTime = 2e-3;
    cmd.writeParticleConcentration = false;
    cmd.diffusionTest = true;
    cmd.particleStartTime.setConstant(0.0);
    cmd.trajectoryFile = project + "/d.tpt";
    // Displacements (start - end) of 3-4-0 and 0-0-2 voxels.
    writeStratavoTrajectories(cmd.trajectoryFile, 2,
                              {{0, 4.0, 4.0, 4.0, 0.0}, {0, 1.0, 0.0, 4.0, 2e-3}, {1, 2.0, 2.0, 5.0, 0.0},
                               {1, 2.0, 2.0, 3.0, 2e-3}},
                              1e-6);
    SettingsMap results;
    cmd.evaluateTrajectories(results);
    const double h = 1e-6;
    // The lengths are 5 and 2 voxels, so the mean is 3.5 um. This is the mean of the lengths; the
    // shift below is the mean of the vectors, (1.5, 2, 1) um, in which opposite movements would
    // cancel.
    EXPECT_NEAR(results.getDouble("Diffusion:AverageDisplacement"), (5.0 + 2.0) / 2 * h, 1e-15);
    const Vec3<double> shift = results.getVec3("Diffusion:AverageShift");
    EXPECT_NEAR(shift[0], 1.5 * h, 1e-15);
    EXPECT_NEAR(shift[1], 2.0 * h, 1e-15);
    EXPECT_NEAR(shift[2], 1.0 * h, 1e-15);
    // Mean square displacement over 6 t: (25 + 4) / 2 = 14.5 um^2, divided by 6 * 2e-3 s, gives
    // about 1.21e-9 m^2/s.
    EXPECT_NEAR(results.getDouble("Diffusion:ComputedDiffusivity"), (25.0 + 4.0) * h * h / 2 / 6 / 2e-3, 1e-18);
    // Number fields are off: no .num file at any output time.
    EXPECT_TRUE(QDir().entryList({"*.num"}, QDir::Files).isEmpty());

    // A distributed start time gives no diffusivity.
    cmd.particleStartTime.setUniform(0.0, 1e-4);
    SettingsMap uniform;
    cmd.evaluateTrajectories(uniform);
    // The displacement needs no elapsed time and is still reported. The trajectory file is the
    // same as before; only the setting for the start time has changed.
    EXPECT_TRUE(uniform.contains("Diffusion:AverageDisplacement"));
    EXPECT_FALSE(uniform.contains("Diffusion:ComputedDiffusivity"));
}

// Each case writes Flow.pde anew over the last one and reads it back. The fields of the command
// that a case does not name stay as they are, so a key that appears in one case and not in the
// next depends on solver, equation or variant alone.
TEST_F(StratavoCmdTest, FlowDecksFollowSolverAndEquation)
{
    useRunGrid();
    struct Case
    {
        int solver;
        int pde;
        int variant;
        const char* equation;
        const char* ruZeroriType;  // empty: key absent
        // Expected in exactly the two Stokes-Brinkman rows, where porous voxels resist the flow.
        // The averaging key of the next field is expected only when solver 1 solves that equation.
        bool resistivity;
        bool kappa;
    };
    const Case cases[] = {
        {0, 0, 3, "STOKES", "ZADIrurur2", false, false},
        {0, 0, 7, "STOKES", "DORizize", false, false},
        {1, 1, 0, "STOKES_BRINKMAN_DUROZOZUV", "", true, true},
        {1, 0, 0, "STOKES_DUROZOZUV", "", false, false},
        {2, 1, 0, "STOKES_BRINKMAN", "", true, false},
    };
    for (const Case& c : cases) {
        cmd.flowSolver = c.solver;
        cmd.flowPde = c.pde;
        cmd.ejVariant = c.variant;
        cmd.ejRestartInterval = 8.0;
        cmd.durozoZUVRestartInterval = 8.0;
        cmd.writeFlowDeck();
        SettingsMap deck;
        ASSERT_TRUE(deck.readFile("Flow.pde"));
        const std::string what = std::to_string(c.solver) + "/" + std::to_string(c.pde);
        EXPECT_EQ(deck.getString("Equation"), c.equation) << what;
        EXPECT_EQ(deck.contains("RUZeroriType"), *c.ruZeroriType != 0) << what;
        if (*c.ruZeroriType != 0) {
            EXPECT_EQ(deck.getString("RUZeroriType"), c.ruZeroriType) << what;
            EXPECT_EQ(deck.getString("EstimateForFFTW"), "1") << what;
        }
        // The interval is set in hours and written in seconds: 8.0 * 3600 = 28800. For solver 2 it
        // is not checked.
        if (c.solver != 2) {
            EXPECT_DOUBLE_EQ(deck.getDouble("RestartSaveIntervalTime"), 28800.0) << what;
        }
        EXPECT_EQ(deck.contains("FlowResistivityFile"), c.resistivity) << what;
        EXPECT_EQ(deck.contains("KappaAverageType"), c.kappa) << what;
        EXPECT_EQ(deck.getString("PressureDifference"), "666") << what;
        EXPECT_EQ(deck.getString("SlipLength"), "0") << what;
        EXPECT_EQ(deck.getString("SolutionOutputFile"), "moments.vap") << what;
        EXPECT_EQ(deck.getString("FlowDirection"), "z") << what;
    }
}

// The electrostatic deck holds exactly its ten keys, numbers in the map's
// text form.
TEST_F(StratavoCmdTest, ElectrostaticDeckCarriesItsKeys)
{
    // Values are chosen so that each numeric key has its own number; a key filled from the wrong
    // field would be noticed.
    useRunGrid();
    cmd.voxelLength = 2.5e-6;
    cmd.dirichletBoundaryOffset = 3;
    cmd.electrostaticSurfaceCharge = -4e-7;
    cmd.derozuvParallel.setMode(LOCAL_MPI);
    cmd.derozuvParallel.setNumberOfProcesses(6);
    cmd.writeDerozuvDeck();
    SettingsMap deck;
    ASSERT_TRUE(deck.readFile("Derozuv.pde"));
    const std::pair<const char*, QString> keys[] = {
        {"Equation", "DEROZUV"},
        {"DirichletBoundaryOffset", "3"},
        {"NumberOfProcesses", "6"},
        {"VoxelLength", "2.5e-06"},
        {"SurfaceChargeDensity", "-4e-07"},
        {"Permittivity", "8.854188e-12"},
        {"GeometryDescriptionFile", "geometry.tst"},
        {"SolutionOutputFile", "Derozuv.est"},
        {"LogFileName", "Derozuv.log"},
        {"ProjectDirectory", project},
    };
    for (const auto& [key, value] : keys)
        EXPECT_EQ(deck.getString(key), value) << key;
    // The loop finds missing or wrong keys; the count is what catches an extra one.
    EXPECT_EQ(deck.keys(true).size(), std::size(keys));
}

TEST_F(StratavoCmdTest, FlowResistivityIsViscosityOverPermeability)
{
    // Material 1 porous with k = 1e-10 m^2 at x = 0, material 2 a plain
    // solid at x = 7, pore between.
    setStratavoStructure(8, 6, 10, [](int x, int, int) { return x == 0 ? 1 : x == 7 ? 2 : 0; });
    // Called after the new structure is installed, so that the command works on this one and not
    // on the channel from SetUp. The size is the same, so the grid numbers still fit.
    useRunGrid();
    cmd.materials[1].setManualPorous();
    cmd.permeability[1].setIsotropic(1e-10);
    cmd.materials[2].makeSolid("Glass");
    // The solid has a permeability of 0. It must come out as a resistivity of 0, as the pore does,
    // and not as a division by zero.
    cmd.permeability[2].setIsotropic(0.0);
    cmd.viscosity = 1.8e-5;
    cmd.writeFlowResistivityFile("Flow.tfr");
    TufFile f(QStringLiteral("Flow.tfr"));
    ASSERT_NE(f.openTyped(TufFile::readMode, "TFR1"), nullptr) << f.getErrorMessage();
    const std::pair<const char*, const char*> header[] = {
        {"Nx", "8"}, {"Ny", "6"}, {"Nz", "10"}, {"VoxelLength", "1e-06"}, {"NumberOfImages", "1"},
        {"NamesOfImages", "Flow Resistivity"}, {"EntriesOfImages", "1"},
        {"Image1:Names", "Isotropic Flow Resistivity"}, {"Image1:Types", "float"}, {"Image1:Units", "kg/s/m^3"},
        {"Image1:Grids", "center"}, {"Image1:Meaning", "scalar"}, {"Info:Viscosity", "1.8e-05"}};
    for (const auto& [key, value] : header)
        EXPECT_STREQ(f.get(key, ""), value) << key;
    // Filled with -1, since no resistivity is negative and an unread cell would stand out.
    std::vector<float> values(8 * 6 * 10, -1.0f);
    std::FILE* in = f.seekToImage(1);
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(std::fread(values.data(), sizeof(float), values.size(), in), values.size());
    f.close();
    for (int z = 0; z < 10; ++z)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                const float expected = x == 0 ? float(1.8e-5 / 1e-10) : 0.0f;
                ASSERT_FLOAT_EQ(values[std::size_t((z * 6 + y) * 8 + x)], expected) << x << "," << y << "," << z;
            }
    // The same value as a plain number, 1.8e-5 / 1e-10 = 180000, so that the check does not rest
    // only on the formula used in the loop.
    EXPECT_FLOAT_EQ(values[0], 180000.0f);
}

// The flow solver goes through the dispatcher to fakes that note what ran:
// the script follows solver and mode, the machine file stands last unless
// none could be made, and a run that went well leaves the flow field and
// the run record under "Flow"; a failed one leaves neither.
TEST_F(StratavoCmdTest, FlowSolverRunPicksItsScriptAndRecordsTheRun)
{
    const QString dispatcher = Config::instance().getDispatcherScript();
    if (!QFileInfo::exists(dispatcher))
        GTEST_SKIP() << "no dispatcher beside the test program";
    QDir().mkpath(project + "/bin");
    // Stands for the log of a solver. The doubled backslashes leave the line breaks to printf in
    // the shell. The block between the LogMap tags is what the command reads back, which is where
    // the 12 iterations checked below come from.
    const std::string log = "printf 'x\\n<LogMap>\\nIterations 12 [1]\\n</LogMap>\\n' > FlowSolver.log\n";
    // Three of the fakes append their name and arguments to runs.txt. The mpirun fake only prints
    // what it was asked to start, and sed removes the folder of the fakes from the program's path,
    // so the fourth program is not started through it.
    const std::pair<const char*, std::string> fakes[] = {
        {"TS2017PdeSolver64", "echo \"pde $*\" >> runs.txt\n" + log},
        {"Ramix", "echo \"ramix $*\" >> runs.txt\n" + log},
        {"mpirun", "echo \"mpirun $*\" | sed \"s|$PWD/bin/||\" >> runs.txt\n" + log},
        {"TS2017PdeSolver64MsMpi", "exit 0\n"},
    };
    for (const auto& [name, body] : fakes) {
        const QString path = project + "/bin/" + name;
        testing::writeFile(path.toStdString(), "#!/bin/sh\n" + body);
        // Without the execute permission the shell would not run the scripts.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray oldPath = qgetenv("PATH");
    // The project's folder goes first, so the fakes are found before any real programs of the same
    // name. The old PATH stays behind it because the scripts need tools such as sed.
    qputenv("PATH", QFile::encodeName(project + "/bin:") + oldPath);

    struct Case
    {
        int solver;
        int pde;
        int mode;
        const char* ran;
    };
    const char* const mpi = "-np 3 TS2017PdeSolver64MsMpi Flow.pde";
    const Case cases[] = {
        {0, 0, SEQUENTIAL, "pde Flow.pde"},
        {0, 0, LOCAL_MPI, mpi},
        {1, 1, LOCAL_MPI, mpi},
        {1, 0, CLUSTER, mpi},
        {2, 1, LOCAL_MPI, "ramix Flow.pde"},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.solver) + "/" + std::to_string(c.mode);
        // The fakes append to runs.txt, so the record of the previous case must go. An old log or
        // machine file could likewise hide that this case made none.
        QFile::remove("runs.txt");
        QFile::remove("FlowSolver.log");
        QFile::remove("machines_flow.txt");
        StratavoCmd run;
        run.flowSolver = c.solver;
        run.flowPde = c.pde;
        run.flowParallel.setMode(c.mode);
        run.flowParallel.setNumberOfProcesses(3);
        // A cluster the hosts files do not know gives no machine file.
        run.flowParallel.setClusterName("nowhere");
        run.flowParallel.setNumberOfNodes(1);
        run.flowParallel.setProcessesPerNode(3);
        // An exception is turned into a failure and the loop goes on, so one broken case hides
        // neither the others nor the restoring of PATH at the end.
        try {
            run.runFlowSolver();
        } catch (const CmdError& e) {
            ADD_FAILURE() << what << ": " << e.getMessage().toStdString();
            continue;
        }
        const QString ran = QString::fromStdString(testing::readFile("runs.txt")).trimmed();
        // Only the end is compared, because further options such as the host file may stand before
        // it.
        EXPECT_TRUE(ran.endsWith(QLatin1String(c.ran))) << what << ": " << ran.toStdString();
        // Solver 2 is started directly even in MPI mode; for the others any mode but the
        // sequential one goes through mpirun.
        EXPECT_EQ(ran.startsWith(QLatin1String("mpirun")), c.mode != SEQUENTIAL && c.solver != 2) << what;
        // Local MPI gets a machine file. The cluster case runs through mpirun too, but its cluster
        // is unknown, so the option is left out and the run still succeeds.
        EXPECT_EQ(ran.contains(QLatin1String("--hostfile machines_flow.txt")), c.mode == LOCAL_MPI && c.solver != 2)
            << what << ": " << ran.toStdString();
        EXPECT_EQ(run.flowFieldFile, project + "/moments.vap") << what;
        SettingsMap& results = run.getResultMap();
        // The run record is written under the prefix Flow. The prefix has to be taken off again,
        // or later results would land below it.
        EXPECT_EQ(results.currentPrefix(), QString()) << what;
        EXPECT_TRUE(results.contains("Flow:Runtime:Total")) << what;
        EXPECT_EQ(results.getUnit("Flow:Runtime:Total"), "s") << what;
        EXPECT_EQ(results.getInt("Flow:Iterations"), 12) << what;
    }

    testing::writeFile((project + "/bin/TS2017PdeSolver64").toStdString(), "#!/bin/sh\nexit 3\n");
    StratavoCmd failed;
    failed.flowSolver = 0;
    // A recognisable value, to show that a failed run leaves the field as it was and does not
    // point it to a file that was never finished.
    failed.flowFieldFile = "before.vap";
    EXPECT_THROW(failed.runFlowSolver(), CmdError);
    EXPECT_EQ(failed.flowFieldFile, "before.vap");
    EXPECT_FALSE(failed.getResultMap().contains("Flow:Runtime:Total"));
    // The checks since PATH was changed are EXPECT and ADD_FAILURE, which do not end the test, so
    // a failed check does not keep the old value from being restored.
    qputenv("PATH", oldPath);
}

// A uniform flow along z on cell centres.
void writeStratavoFlow(const QString& path, int nx, int ny, int nz, float speed)
{
    // Each factor is widened before the multiplication, so the product is not formed in int.
    const std::size_t cells = std::size_t(nx) * std::size_t(ny) * std::size_t(nz);
    std::vector<float> velocity(3 * cells, 0.0f);
    // Each cell has three floats in a row, so the z component of cell c is entry 3c + 2. The x and
    // y components keep the zero they were filled with.
    for (std::size_t c = 0; c < cells; ++c)
        velocity[3 * c + 2] = speed;
    TufFile f(path);
    f.setHeaderLength(4096);
    ASSERT_NE(f.openTyped(TufFile::writeMode, "VAP1"), nullptr) << f.getErrorMessage();
    TufStructArray v(3 * sizeof(float));
    v.addField<float>("VelocityX", "m/s");
    v.addField<float>("VelocityY", "m/s");
    v.addField<float>("VelocityZ", "m/s");
    auto w = f.makeImageWriter("Velocity", {v}, nx, ny, nz, {"center", "center", "center"}, true);
    w->write(cells, {velocity.data()});
    w->updateFileHeader();
    ASSERT_TRUE(f.close()) << f.getErrorMessage();
}

// The whole road through the real tracker: particles released with a
// uniform flow on the inlet plane of an open channel move at the flow speed
// and leave at the outlet, all of them after nz h / U.
TEST_F(StratavoCmdTest, RunTracksParticlesThroughAStraightChannel)
{
#ifndef TESSARO_TRACKER
    // TESSARO_TRACKER is the path of the tracker program, defined by the build. Without it, only
    // this skip is compiled.
    GTEST_SKIP() << "no tracker built";
#else
    const QString dispatcher = Config::instance().getDispatcherScript();
    if (!QFileInfo::exists(dispatcher))
        GTEST_SKIP() << "no dispatcher beside the test program";
    const QString trackerDir = QFileInfo(QString::fromStdString(std::string(TESSARO_TRACKER))).absolutePath();
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(trackerDir) + ":" + oldPath);

    const int nx = 6, ny = 6, nz = 24;
    const double h = 1e-5;
    auto vg = std::make_unique<VG>();
    vg->resize(nx, ny, nz);
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), h);
    // One sixteenth, which a float holds exactly. The channel is 24 * 1e-5 = 2.4e-4 m long, which
    // gives the 3.84 ms.
    const float speed = 0.0625f;  // m/s; the channel takes 3.84 ms
    writeStratavoFlow(project + "/flow.vap", nx, ny, nz, speed);

    cmd.flowFromFile = true;
    cmd.flowFileName = "flow.vap";
    cmd.brownianMotion = false;
    cmd.particlesPerBatch = 20;
    cmd.maximalTime = 0.01;
    cmd.timeStep = 1e-3;
    cmd.temperature = 293.15;
    cmd.writeParticleConcentration = true;
    cmd.setResultFileName("Track.tsr");
    ASSERT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.checkResultFile(false)) << cmd.getErrorMessage().toStdString();
    bool ok = false;
    try {
        ok = cmd.run();
    } catch (const CmdError& e) {
        // FAIL ends the test at once, so PATH has to be restored before it.
        qputenv("PATH", oldPath);
        FAIL() << e.getMessage().toStdString();
    }
    qputenv("PATH", oldPath);
    ASSERT_TRUE(ok) << cmd.getErrorMessage().toStdString();

    const QString folder = cmd.getResultFolder();
    for (const char* name : {"TrackerInitialParticles.tpp", "geometry.tst", "tracker.pde", "TrackerFinalParticles.tpp",
                             "Trajectories.tpt", "CollisionCount.dci", "inletLoss.txt", "Track_00003_2.000000e-03.num"})
        EXPECT_TRUE(QFileInfo::exists(folder + "/" + name)) << name;
    QFile curve(folder + "/breakThrough.txt");
    ASSERT_TRUE(curve.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromLatin1(curve.readAll()).split('\n', Qt::SkipEmptyParts);
    // Steps of 1 ms from 0 to 10 ms with both ends included.
    ASSERT_EQ(lines.size(), 11);
    for (int k = 0; k < lines.size(); ++k) {
        const QStringList f = lines[k].split(' ');
        ASSERT_EQ(f.size(), 3) << k;
        EXPECT_NEAR(f[0].toDouble(), k * 1e-3, 1e-12) << k;
        // Before 3.84 ms every particle is still in the channel, after it
        // every one has left through the outlet.
        const unsigned expected = k * 1e-3 < 3.84e-3 ? 0u : 20u;
        EXPECT_EQ(f[1].toUInt(), expected) << k;
        // 4 ms is the first output time after the particles have left, so all 20 appear as the
        // change there and none later.
        EXPECT_EQ(f[2].toUInt(), k == 4 ? 20u : 0u) << k;
    }

    // The result file carries the curves, the page one row per output time.
    const ResultInfo info(project + "/Track.tsr");
    EXPECT_EQ(info.getCommandName(), "Stratavo:TrackParticles");
    SettingsMap results = info.getResultMap();
    EXPECT_EQ(results.getDoubleVector("AbsoluteBreakThrough").size(), 11u);
    EXPECT_EQ(results.getString("FlowDirection"), "2");
    EXPECT_FALSE(results.contains("FlowAccuracyReached"));
    // The heading row and the eleven output times.
    EXPECT_EQ(info.getInfoPage().count("<tr"), 12);
    EXPECT_FALSE(info.getInfoPage().contains("W A R N I N G"));

    // Between the output times the trajectories move with the flow.
    TrajectorySet set;
    set.read(folder + "/Trajectories.tpt", h);
    ASSERT_EQ(set.size(), 20u);
    for (std::int64_t i = 0; i < 20; ++i) {
        const std::array<float, 3> p = set.at(i).positionAt(2e-3);
        // At 2 ms the flow has carried a particle 0.0625 * 2e-3 / 1e-5 = 12.5 voxels. With the
        // start on the inlet plane at half a voxel, this gives 13.
        EXPECT_NEAR(p[2], 0.5 + speed * 2e-3 / h, 1e-3) << i;
    }
    // Material 0 becomes the pore filled with the chosen fluid.
    EXPECT_EQ(TS::instance().getConstituentMaterial(0).fluidName, "Air");

    // Re-evaluating the run rewrites its curve byte for byte.
    QDir::setCurrent(project);
    StratavoCmd again;
    prepareStratavo(again);
    again.concentrationFromTrajectory = true;
    // A relative name, resolved against the project folder; this is why the current directory is
    // set back just above. The trajectories are found in the result folder that belongs to this
    // file. The time settings must equal those of the first run for the curves to agree.
    again.trajectoryResultFileName = "Track.tsr";
    again.maximalTime = 0.01;
    again.timeStep = 1e-3;
    again.writeParticleConcentration = false;
    again.setResultFileName("Again.tsr");
    ASSERT_TRUE(again.checkResultFile(false)) << again.getErrorMessage().toStdString();
    ASSERT_TRUE(again.run()) << again.getErrorMessage().toStdString();
    QFile first(folder + "/breakThrough.txt");
    QFile second(again.getResultFolder() + "/breakThrough.txt");
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), second.readAll());
    // No tracker deck in the new folder: the re-evaluation uses the old trajectories and starts no
    // new tracking.
    EXPECT_FALSE(QFileInfo::exists(again.getResultFolder() + "/tracker.pde"));

    // Without the earlier run's structure file the re-evaluation stops.
    QDir::setCurrent(project);
    StratavoCmd missing;
    prepareStratavo(missing);
    missing.concentrationFromTrajectory = true;
    // The folder is the result name without its suffix, so Nothing.tsr leads to
    // Nothing/geometry.tst, the path in the expected message.
    missing.trajectoryResultFileName = "Nothing.tsr";
    missing.setResultFileName("Missing.tsr");
    EXPECT_FALSE(missing.run());
    EXPECT_EQ(missing.getErrorMessage(), "The geometry file " + project + "/Nothing/geometry.tst does not exist.");
#endif
}

// The diffusion test runs the tracker without a flow field: Brownian
// particles in still air spread with the Stokes-Einstein diffusivity,
// <|d|^2> = 6 D t with D = kT / (6 pi mu r).
TEST_F(StratavoCmdTest, DiffusionTestMeasuresTheStokesEinsteinDiffusivity)
{
#ifndef TESSARO_TRACKER
    GTEST_SKIP() << "no tracker built";
#else
    const QString dispatcher = Config::instance().getDispatcherScript();
    if (!QFileInfo::exists(dispatcher))
        GTEST_SKIP() << "no dispatcher beside the test program";
    const QString trackerDir = QFileInfo(QString::fromStdString(std::string(TESSARO_TRACKER))).absolutePath();
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(trackerDir) + ":" + oldPath);

    auto vg = std::make_unique<VG>();
    vg->resize(20, 20, 40);
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
    cmd.diffusionTest = true;
    cmd.brownianMotion = true;
    // The formula below has no slip correction, so the tracker must not apply one either.
    cmd.cunninghamCorrection = false;
    cmd.temperature = 293.15;
    cmd.particlesPerBatch = 1000;
    cmd.positionMode = 2;  // a point start in the middle
    cmd.positionRadius = 0.0;
    // The middle of a box of 20 x 20 x 40 um. In 10 ms the particles spread by about 0.49 um per
    // axis, while the nearest side is 10 um away, so the borders have no influence on the result.
    cmd.point1 = Vec3<double>(10e-6, 10e-6, 20e-6);
    // No starting velocity, so that the displacement comes from Brownian motion alone and the
    // average shift should be near zero.
    cmd.particleVelocity = Vec3<double>(0.0, 0.0, 0.0);
    cmd.maximalTime = 0.01;
    cmd.timeStep = 0.005;
    cmd.writeParticleConcentration = false;
    cmd.setResultFileName("Diffusion.tsr");
    ASSERT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.checkResultFile(false)) << cmd.getErrorMessage().toStdString();
    bool ok = false;
    try {
        ok = cmd.run();
    } catch (const CmdError& e) {
        qputenv("PATH", oldPath);
        FAIL() << e.getMessage().toStdString();
    }
    qputenv("PATH", oldPath);
    ASSERT_TRUE(ok) << cmd.getErrorMessage().toStdString();
    // A diffusion test solves no flow, so there must not be a flow deck either.
    EXPECT_FALSE(QFileInfo::exists(cmd.getResultFolder() + "/Flow.pde"));

    SettingsMap results = ResultInfo(project + "/Diffusion.tsr").getResultMap();
    // Has to match the radius in kStratavoDistribution, as the 1.8e-5 below has to match the
    // viscosity in prepareStratavo. A change there must be made here too.
    const double r = 1e-6;
    const double kT = 1.380649e-23 * 293.15;
    const double d = kT / (6.0 * M_PI * 1.8e-5 * r);
    // 1000 samples of |d|^2 (a chi-square with 3 degrees of freedom) give
    // a relative standard error of sqrt(2/3000), below 3 %.
    EXPECT_NEAR(results.getDouble("Diffusion:ComputedDiffusivity") / d, 1.0, 0.1);
    const Vec3<double> shift = results.getVec3("Diffusion:AverageShift");
    // With a diffusivity of about 1.19e-11 m^2/s this is about 1.5e-8 m. The check allows five
    // times as much, so a random result very rarely fails it, while a steady drift would.
    const double spread = std::sqrt(2.0 * d * 0.01 / 1000.0);  // standard error per axis
    for (int a = 0; a < 3; ++a)
        EXPECT_LT(std::abs(shift[a]), 5.0 * spread) << a;
#endif
}

// The flow road: the command solves the Stokes flow of a channel between
// two walls with the explicit-jump solver, then tracks through it.
TEST_F(StratavoCmdTest, RunSolvesTheFlowBeforeTracking)
{
#if !defined(TESSARO_TRACKER) || !defined(TESSARO_PDE_SOLVER)
    GTEST_SKIP() << "no tracker or flow solver built";
#else
    const QString dispatcher = Config::instance().getDispatcherScript();
    if (!QFileInfo::exists(dispatcher))
        GTEST_SKIP() << "no dispatcher beside the test program";
    const QString trackerDir = QFileInfo(QString::fromStdString(std::string(TESSARO_TRACKER))).absolutePath();
    const QString solverDir = QFileInfo(QString::fromStdString(std::string(TESSARO_PDE_SOLVER))).absolutePath();
    const QByteArray oldPath = qgetenv("PATH");
    // Both programs must be found by name, so both folders go in front of the old PATH.
    qputenv("PATH", QFile::encodeName(trackerDir) + ":" + QFile::encodeName(solverDir) + ":" + oldPath);

    cmd.brownianMotion = false;
    cmd.particlesPerBatch = 20;
    cmd.velocity = 0.01;  // 1 ms through the 10 um channel on average
    cmd.maximalTime = 0.01;
    cmd.timeStep = 1e-3;
    cmd.temperature = 293.15;
    cmd.writeParticleConcentration = false;
    // A loose tolerance with limits on iterations and run time keeps the solve short. The tracking
    // only needs a flow that points the right way.
    cmd.ejOptions.Tolerance = 1e-3;
    cmd.ejOptions.UseTolerance = true;
    cmd.ejOptions.MaxNumberOfIterations = 2000;
    cmd.ejOptions.UseMaxIterations = true;
    cmd.ejOptions.MaximalSolverRunTime = 1.0;  // h
    cmd.setResultFileName("Flow.tsr");
    ASSERT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.checkResultFile(false)) << cmd.getErrorMessage().toStdString();
    bool ok = false;
    try {
        ok = cmd.run();
    } catch (const CmdError& e) {
        qputenv("PATH", oldPath);
        FAIL() << e.getMessage().toStdString();
    }
    qputenv("PATH", oldPath);
    ASSERT_TRUE(ok) << cmd.getErrorMessage().toStdString();
    const QString folder = cmd.getResultFolder();
    EXPECT_TRUE(QFileInfo::exists(folder + "/moments.vap"));
    EXPECT_EQ(cmd.flowFieldFile, folder + "/moments.vap");
    SettingsMap results = ResultInfo(project + "/Flow.tsr").getResultMap();
    // Present here because the command solved the flow itself. In the run with a flow field from a
    // file the entry is absent.
    EXPECT_TRUE(results.contains("FlowAccuracyReached"));
    // How many particles get out depends on how fast the flow is at each random start, slower near
    // the walls. The last count is therefore only required to be above zero, not to be 20.
    const std::vector<double> passed = results.getDoubleVector("AbsoluteBreakThrough");
    const std::vector<double> lost = results.getDoubleVector("AbsoluteInletLoss");
    ASSERT_EQ(passed.size(), 11u);
    EXPECT_EQ(passed.front(), 0.0);
    // The flow carries particles out; none can leave against it.
    EXPECT_GT(passed.back(), 0.0);
    EXPECT_EQ(lost.back(), 0.0);
#endif
}

}  // namespace
}  // namespace tessaro
