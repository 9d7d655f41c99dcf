/*
 * Checks the filter life-time command at two levels that share one parameter text and one 8 x 8 x
 * 20 voxel structure. The first fixture sets up the command's run state by hand and calls single
 * steps directly, from rate look-up and injection through track constraining to decks, report and
 * clean-up. The second runs the command from reading parameters to the result file in a project
 * folder, with external programs found through PATH. Both levels exchange data through files with
 * relative names and through the TS singleton, so the working folder and the structure must be set
 * before a step is called. Expected values are mostly worked out by hand in voxel units or
 * recounted from the particle files written.
 */
#include "modules/filtration/commands/PleatLifeTimeCmd.h"

#include "app/core/TS.h"
#include "core/errors/CmdError.h"
#include "core/resources/BuiltinDefaults.h"
#include "core/results/Release.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/tests/LogCapture.h"
#include "core/testsupport/TestDir.h"
#include "core/testsupport/TestPaths.h"
#include "core/TSTufLib/TufArrayReader.h"
#include "core/TSTufLib/TufArrayWriter.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufStructArray.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "modules/filtration/FilterExperiment.h"
#include "modules/filtration/FilterScaleMedia.h"
#include "modules/filtration/ResistivityModel.h"
#include "modules/filtration/VolumeFractionField.h"
#include "modules/particles/ParticleFile.h"
#include "modules/particles/ParticleSimulationInput.h"
#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <numbers>
#include <tuple>

namespace tessaro {
namespace {

// Material 1 is a porous layer at z 12..13 (or solid), the deposit model
// fills pores up to 0.5 and the medium up to 0.3. Two particle types of
// 0.2 and 0.1 um radius; pass-through model and layer type are filled in.
QString pleatBlock(const QString& layer, const QString& passThrough, double timeValue)
{
    // The two texts go in with a single arg call, so a percent sign inside one of them is not
    // expanded again, and the number then takes the lowest marker left, which is the time value.
    // Several tests swap pieces of this text with replace, which does nothing when the piece is
    // not found. Spelling and indentation of those lines therefore have to stay in step with the
    // replacements further down.
    return QString(R"(
<Colamer-Element>
<LifeTimeSinglePass>
  <ConstituentMaterials>
    Temperature 293.15
    <Material00>
      Type Fluid
      Name Air
    </Material00>
    <Material01>
      Type %1
      Name Glass
    </Material01>
    <ChosenFluid>
      Fluid Air
      Density 1.204
      Viscosity 1.834e-05
    </ChosenFluid>
  </ConstituentMaterials>
  <ProcessData>
    PressureDropIncreaseValue 100000
    BatchesPerFlowField 100
    Type SinglePassConstFlow
    FilterArea 100
    PumpFlowRate 60
    TestDustConcentration 0.002
    TimeStepMode 0
    ParticlesPerBatch 1000
    BoundaryConditionType 0
    TimePerBatch 0.125
    TimeValue %3
  </ProcessData>
  <ResistivityModel>
    Type CakeAndDepthLinearFS
    RhoMinCake 0
    RhoMaxCake 0.5
    SigmaMaxCake 1e9
    RhoMinDepth 0.1
    RhoMaxDepth 0.3
    SigmaMaxDepth 1e9
  </ResistivityModel>
  <FilterSolver>
    <Parallelization>
      Mode SEQUENTIAL
    </Parallelization>
    TrajectoryPrecision 0.5
    CunninghamCorrection true
    CunninghamLambda 6.6e-08
  </FilterSolver>
  <FlowSolver>
    <Parallelization>
      Mode SEQUENTIAL
    </Parallelization>
    InitialFlowPDE STOKES_BRINKMAN
    IterativeFlowPDE STOKES_BRINKMAN
    InitialFlowSolver SIMPLE_FFT
    IterativeFlowSolver SIMPLE_FFT
    InitialFlowFromFile true
  </FlowSolver>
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
      PassThroughModel %2
    </MaterialID1>
    <MaterialID14>
      CollisionModel COLLISION_CAUGHT
      CollisionParameters NONE
      PassThroughModel ALL_PASS
    </MaterialID14>
    <ParticleType1>
      Probability 0.75
      Radius 2e-7
    </ParticleType1>
    <ParticleType2>
      Probability 0.25
      Radius 1e-7
    </ParticleType2>
  </ParticleDistribution>
  InitialParticlePosition 1e-06
  RandomSeed 11
  ParticleMultiplicity false
  MaxNumberOfTrajectoriesPerType 10000
  KeepAllFiles true
</LifeTimeSinglePass>
</Colamer-Element>
)")
        .arg(layer, passThrough)
        .arg(timeValue);
}

// Voxel edge in metres. A position of 2.5e-6 m lies in voxel 2, and one voxel holds 1e-18 m^3,
// which is where the volumes and voxel indices expected below come from.
constexpr double kPleatVoxel = 1e-6;

// Fills slices 12 and 13 with the given material and the other 18 slices with 0, then installs the
// grid and a material table in the TS singleton. The singleton outlives a test, so a test that
// edits the grid or the table leaves the edit behind until this function runs again.
void pleatStructure(int layerMaterial)
{
    auto vg = std::make_unique<VG>();
    vg->resize(8, 8, 20);
    for (int z = 0; z < 20; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                vg->set(x, y, z, z >= 12 && z < 14 ? layerMaterial : 0);
    // The statistics are gathered after the last voxel is written. The tests that change single
    // voxels later repeat this call for the same reason: material checks would otherwise work on
    // counts taken before the change.
    vg->gatherStatistics();
    // Ownership of the grid moves to the singleton here, so vg is empty afterwards and the grid is
    // reached through TS::instance().getVG().
    TS::instance().setVG(std::move(vg), kPleatVoxel);
    // Sixteen entries cover the IDs 0 to 15, including 14, which the particle block uses for
    // deposited material. Everything but ID 0 starts as a solid, so a test needing a porous or
    // second fluid material has to install its own table after this function.
    std::vector<ConstituentMaterial> table(16);
    table[0].makeFluid("Air");
    for (std::size_t i = 1; i < 16; ++i)
        table[i].makeSolid("Glass");
    TS::instance().setConstituentMaterials(table);
}

// Returns the records in file order, which the tests rely on when they compare row by row. Reading
// stops at the first result other than 1, so a file without rows gives an empty vector.
std::vector<ParticleRecord> pleatRead(const QString& name)
{
    std::vector<ParticleRecord> records;
    ParticleFile file(name);
    file.open(ParticleFile::readMode, false);
    ParticleRecord p{};
    while (file.readParticle(p) == 1)
        records.push_back(p);
    file.close();
    return records;
}

// Keeps the order of the given records, since the tests later match output rows to input rows by
// index. The file is closed before returning, so a command called next can open it.
void pleatWrite(const QString& name, const std::vector<ParticleRecord>& records)
{
    ParticleFile file(name);
    file.open(ParticleFile::writeMode, false);
    for (const ParticleRecord& p : records)
        file.writeParticle(p);
    file.close();
}

// Positions are in metres. Velocity, time and whatever else the record holds start at zero through
// the value initialisation. Status values met in this document are -1 for a freshly injected
// particle, 0 for one moving on, 8 for outflow, 12 for a time-out, 32 and 40 for deposits reported
// by the tracker and 36 for particles caught by the command itself.
ParticleRecord pleatRecord(std::int64_t id, int type, double x, double y, double z, int status, int multiplicity = 1)
{
    ParticleRecord p{};
    p.id = id;
    p.type = type;
    p.position[0] = x;
    p.position[1] = y;
    p.position[2] = z;
    p.status = status;
    p.multiplicity = multiplicity;
    return p;
}

// The command read from the block, with the run's domain, deposit field and
// media set up as the run does before its first batch.
class PleatLifeTimeCmdTest : public ::testing::Test
{
protected:
    // Calling it a second time in a test reads the parameters again and rebuilds the deposit
    // field, so deposits made before are gone. The ASSERT macros leave this helper only, not the
    // calling test, which would carry on with a half-prepared command.
    void make(const QString& layer = "Porous", const QString& passThrough = "IMPASSABLE", double timeValue = 0.5)
    {
        pleatStructure(1);
        SettingsMap map;
        ASSERT_TRUE(map.readString(pleatBlock(layer, passThrough, timeValue)));
        // The keys are looked up relative to the command's own block, so the map has to be
        // positioned on it before the parameters are read.
        map.push(cmd.name());
        ASSERT_TRUE(cmd.readParameters(map));
        SettingsMap expert;
        // An empty map makes the expert settings take their defaults, among them pass-through
        // handling in the tracker and 100 positioning trials.
        cmd.readExpertSettings(expert);
        cmd.filterScaleMedia->permeability[1].setIsotropic(1e-12);
        cmd.structure = TS::instance().getVG();
        cmd.voxelLength = kPleatVoxel;
        // The domain is periodic in x and y but not in z, the flow direction. Overlap tests and
        // neighbour searches may therefore wrap at the side faces, while inlet and outlet stay
        // open ends.
        cmd.domain.setByVoxelNumber({0, 0, 0}, 8, 8, 20, kPleatVoxel, {true, true, false});
        cmd.materials[1].setManualPorous();
        // The field is built from the structure, the domain, the resistivity model and the
        // materials, so those four have to be in place first. Dereferencing the model needs
        // readParameters to have created it.
        cmd.volumeFractionField =
            std::make_unique<VolumeFractionField>(*cmd.structure, cmd.domain, *cmd.resistivityModel, cmd.materials);
        cmd.filterScaleMedia->init(cmd.structure, cmd.resistivityModel.get(), kPleatVoxel, cmd.viscosity, 0, QString(), false,
                                   QString(), &cmd.particleDistribution, cmd.materials);
        // The experiment derives its particle count from the distribution, so a test that changes
        // radii, probabilities or the number of types has to call setUp again. The multiplicities
        // hold one entry per type, two here, and have to be resized along with the types.
        cmd.experiment->setUp(cmd.particleDistribution, cmd.domain);
        cmd.typeMultiplicities.assign(2, 1);
    }

    // Volume of a sphere in voxels for a radius in voxels, which is directly the fraction it takes
    // of one voxel. A radius of 0.2 gives 0.03351 and a radius of 0.1 gives 0.00419.
    double sphere(double radiusInVoxels) const
    {
        return 4.0 / 3.0 * std::numbers::pi * std::pow(radiusInVoxels, 3);
    }

    // GoogleTest builds a new fixture object for each test, so the command starts fresh every
    // time, unlike the TS singleton and the working folder.
    PleatLifeTimeCmd cmd;
};

// --- pass-through rate look-up ---

TEST_F(PleatLifeTimeCmdTest, RateLookUpInterpolatesAndExtrapolatesThePanelTable)
{
    make("Porous", "CONST_ABSORPTION");
    ParticleType& type = cmd.particleDistribution.types[0];
    // Speeds and rates are set by hand with unequal spacing and slopes, so that picking the wrong
    // table interval gives a clearly different rate.
    type.passThroughTableX[1] = {1e-06, 1, 20, 100};
    type.passThroughTableY[1] = {1, 900, 10000, 100000};
    const Vec3<std::int32_t> v{3, 3, 12};
    struct Case
    {
        double speed;
        double rate;
    };
    // Worked values: speed 10 lies between 1 and 20, giving 900 + 9100 / 19 * 9 = 5210.5, and -10
    // gives the same because the magnitude counts. Speed 200 continues the last slope of 90000 /
    // 80 = 1125 per unit, so 100000 + 100 * 1125 = 212500. Speed 0 continues the first slope
    // downwards. The table's own speeds have to return their own rates.
    const Case cases[] = {
        {10.0, 900.0 + (10000.0 - 900.0) / 19.0 * 9.0},
        {-10.0, 900.0 + (10000.0 - 900.0) / 19.0 * 9.0},
        {200.0, 212500.0},
        {0.0, 1.0 - 899.0 / (1.0 - 1e-6) * 1e-6},
        {1.0, 900.0},
        {100.0, 100000.0},
        {1e-6, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(cmd.lookUpRate(0, 1, c.speed, v), c.rate, 1e-9 * std::max(1.0, c.rate)) << c.speed;
    // Repeats the extrapolation to speed 0 against a plain number, so this case does not rest on
    // the formula in the table above alone.
    EXPECT_NEAR(cmd.lookUpRate(0, 1, 0.0, v), 0.99910, 1e-5);

    // Clogging scales interpolated values only, by exp of the filled share.
    type.passThroughModel[1] = PassThroughModel::Clogging;
    // The fraction 0.2 lies halfway between the depth limits 0.1 and 0.3 of the parameter block,
    // so the factor is exp(0.5), about 1.649, and the rate at speed 10 grows from 5210.5 to about
    // 8591.
    cmd.volumeFractionField->fractions[std::size_t(cmd.volumeFractionField->index(3, 3, 12))] = 0.2f;
    // The field stores single precision. Going through 0.2f reproduces the stored value, since the
    // double 0.2 differs by about 3e-9 and would miss the tolerance of 1e-12.
    const double factor = std::exp((double(0.2f) - 0.1) / (0.3 - 0.1));
    EXPECT_NEAR(cmd.cloggingFactor(v), factor, 1e-12);
    EXPECT_NEAR(cmd.lookUpRate(0, 1, 10.0, v), cases[0].rate * factor, 1e-9 * cases[0].rate);
    // Speed 200 lies beyond the table and speed 100 is its last entry. Both keep the plain rate
    // although the voxel is partly filled.
    EXPECT_DOUBLE_EQ(cmd.lookUpRate(0, 1, 200.0, v), 212500.0);
    EXPECT_DOUBLE_EQ(cmd.lookUpRate(0, 1, 100.0, v), 100000.0);
    // At the upper depth limit the filled share is 1 and the factor is e. The tolerance is wider
    // here because 0.3f is not exactly 0.3.
    cmd.volumeFractionField->fractions[std::size_t(cmd.volumeFractionField->index(3, 3, 12))] = 0.3f;
    EXPECT_NEAR(cmd.cloggingFactor(v), std::numbers::e, 1e-6);
}

TEST_F(PleatLifeTimeCmdTest, RateLookUpRefusesShortTablesAndPassProbabilityIsExpOfRateTimesTime)
{
    // The particle type and the material in the messages are the zero-based indices passed to the
    // call, type 1 being the second type of the block.
    make("Porous", "CONST_ABSORPTION");
    ParticleType& type = cmd.particleDistribution.types[1];
    const Vec3<std::int32_t> v{0, 0, 12};
    type.passThroughTableX[1].clear();
    type.passThroughTableY[1].clear();
    try {
        cmd.lookUpRate(1, 1, 1.0, v);
        FAIL() << "empty table";
    } catch (const CmdError& e) {
        EXPECT_EQ(e.getMessage(), "Look Up Table is empty for particle type 1 material 1");
    }
    // One entry gives no slope to interpolate with, so it is refused with a message of its own
    // instead of being taken as a constant rate.
    type.passThroughTableX[1] = {1.0};
    type.passThroughTableY[1] = {5.0};
    try {
        cmd.lookUpRate(1, 1, 1.0, v);
        FAIL() << "one entry";
    } catch (const CmdError& e) {
        EXPECT_EQ(e.getMessage(), "Not enought input for Look Up Table for particle type 1 material 1");
    }

    // A constant rate of 50 1/s over 0.01 s: exp(-0.5), whatever the speed.
    type.passThroughTableX[1] = {0.0, 1000.0};
    // Equal rates at both ends make the result independent of speed. From a to b the distance is 5
    // um by the 3-4-5 triangle, and in 0.01 s that is 5e-4 m/s, well inside the table.
    type.passThroughTableY[1] = {50.0, 50.0};
    const Vec3<double> a{0.0, 0.0, 0.0};
    const Vec3<double> b{3e-6, 4e-6, 0.0};
    EXPECT_NEAR(cmd.passProbability(1, 1, a, 0.0, b, 0.01, v), std::exp(-0.5), 1e-12);
    // With both ends equal the speed is 0, which is the first entry of the table. The exposure
    // time still counts, so the probability is the same as for the moving particle.
    EXPECT_NEAR(cmd.passProbability(1, 1, a, 0.0, a, 0.01, v), std::exp(-0.5), 1e-12) << "standing still";
    // A rate of 0 must give exactly 1 and the huge rate below exactly 0: 1e9 * 0.01 = 1e7, and
    // exp(-1e7) underflows to 0. Exact ends mean that a particle is surely passed or surely caught
    // whatever is drawn.
    type.passThroughTableY[1] = {0.0, 0.0};
    EXPECT_DOUBLE_EQ(cmd.passProbability(1, 1, a, 0.0, b, 0.01, v), 1.0);
    type.passThroughTableY[1] = {1e9, 1e9};
    EXPECT_DOUBLE_EQ(cmd.passProbability(1, 1, a, 0.0, b, 0.01, v), 0.0);
}

// --- injection ---

TEST_F(PleatLifeTimeCmdTest, InjectionWritesCarriedParticlesFirstThenNumberedFreshOnesOnTheInflowPlane)
{
    make();
    // File names are passed without a folder, so the working folder decides where the particle
    // file is written and read back. The fixture does not set it, so tests that touch files do it
    // themselves.
    QDir::setCurrent(QString::fromStdString(testing::testDir().string()));
    seedRandom(5);
    // A timed-out record from an earlier batch with a multiplicity of 4 and a velocity of its own.
    // Both must survive the injection, while status and time are rewritten for the new batch.
    std::vector<ParticleRecord> carried{pleatRecord(900, 1, 2e-6, 3e-6, 5e-6, 12, 4)};
    carried[0].velocity[2] = 0.25;
    // The first fresh particle takes this number, so row 1 must have ID 7, which the loop below
    // writes as 6 + i.
    cmd.nextParticleId = 7;
    const double dt = 0.125;
    // The count is asked for before injecting, so the number of rows written can be checked
    // against the experiment's own figure plus the one carried record.
    const std::uint64_t fresh = cmd.experiment->particlesForDuration(dt);
    ASSERT_GT(fresh, 20u);
    ASSERT_TRUE(cmd.injectParticles("Init.tpp", dt, 0.5, carried));

    const std::vector<ParticleRecord> rows = pleatRead("Init.tpp");
    ASSERT_EQ(rows.size(), fresh + 1);
    EXPECT_EQ(rows[0].id, 900);
    EXPECT_EQ(rows[0].status, 0) << "a time-out re-enters moving";
    EXPECT_EQ(rows[0].multiplicity, 4);
    EXPECT_DOUBLE_EQ(double(rows[0].velocity[2]), 0.25);
    EXPECT_DOUBLE_EQ(double(rows[0].time), 0.5);
    std::size_t perType[2] = {0, 0};
    // Fresh rows must come in rising type order. The running maximum starts at 0 and takes over
    // the type of each row, so a return to an earlier type fails.
    int lastType = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const ParticleRecord& p = rows[i];
        EXPECT_EQ(p.id, std::int64_t(6 + i));
        EXPECT_EQ(p.status, -1);
        EXPECT_EQ(p.multiplicity, 1);
        // All fresh particles start at the z given by InitialParticlePosition, while x is drawn
        // within the 8 um width of the domain, the upper end excluded.
        EXPECT_DOUBLE_EQ(double(p.position[2]), 1e-6);
        EXPECT_GE(double(p.position[0]), 0.0);
        EXPECT_LT(double(p.position[0]), 8e-6);
        EXPECT_DOUBLE_EQ(double(p.time), 0.5);
        EXPECT_GE(p.type, lastType) << "type by type";
        lastType = p.type;
        ++perType[std::size_t(p.type)];
        // The map from particle ID to type has to cover fresh and carried particles alike. The
        // track constraining is handed the same map, and the tests that skip injection fill it by
        // hand.
        EXPECT_EQ(cmd.particleIdMap.at(std::uint64_t(p.id)), p.type);
    }
    EXPECT_EQ(cmd.particleIdMap.at(900), 1);
    EXPECT_EQ(cmd.particleIdMap.size(), rows.size());
    EXPECT_EQ(cmd.nextParticleId, 7 + fresh);
    EXPECT_GT(perType[0], perType[1]) << "three quarters are of the first type";
}

// Count fractions 0.2, 0.3, 0.5: a uniform draw U picks the first type whose
// running sum reaches U (U = 0.5 is the second type). All types are drawn
// before any position, so the type counts follow from the first N draws.
TEST_F(PleatLifeTimeCmdTest, InjectionDrawsEveryTypeByTheRunningSumBeforeAnyPosition)
{
    make();
    QDir::setCurrent(QString::fromStdString(testing::testDir().string()));
    // The third type is a copy of the second, so just its probability tells it apart. Since make
    // sized everything for two types, the experiment and the multiplicities are set up again for
    // three.
    cmd.particleDistribution.types.push_back(cmd.particleDistribution.types[1]);
    const double quotas[3] = {0.2, 0.3, 0.5};
    for (std::size_t t = 0; t < 3; ++t)
        cmd.particleDistribution.types[t].probability = quotas[t];
    cmd.experiment->setUp(cmd.particleDistribution, cmd.domain);
    cmd.typeMultiplicities.assign(3, 1);
    const double dt = 0.125;
    const std::uint64_t n = cmd.experiment->particlesForDuration(dt);
    ASSERT_GT(n, 20u);

    // The test draws the n type numbers itself, then seeds again with the same value, so the
    // injection sees the same sequence. This holds as long as the injection draws nothing before
    // the types, and one draw for each.
    seedRandom(9);
    std::size_t expected[3] = {0, 0, 0};
    for (std::uint64_t k = 0; k < n; ++k) {
        const double u = randomUnit();
        // The limits are inclusive, as in the running sums 0.2, 0.5 and 1.0: a draw of exactly 0.5
        // belongs to the second type. A strict comparison would move such a draw to the third.
        ++expected[u <= 0.2 ? 0 : (u <= 0.5 ? 1 : 2)];
    }
    // Guards the test itself: with no draw in the first two types, the comparison would say little
    // about where the sums are split.
    ASSERT_GT(expected[0], 0u);
    ASSERT_GT(expected[1], 0u);
    seedRandom(9);
    ASSERT_TRUE(cmd.injectParticles("Init.tpp", dt, 0.0, {}));
    std::size_t written[3] = {0, 0, 0};
    for (const ParticleRecord& p : pleatRead("Init.tpp")) {
        ASSERT_GE(p.type, 0);
        ASSERT_LT(p.type, 3);
        ++written[std::size_t(p.type)];
    }
    for (std::size_t t = 0; t < 3; ++t)
        EXPECT_EQ(written[t], expected[t]) << "type " << t;

    // Nothing carried over and no time: a valid file without rows.
    ASSERT_EQ(cmd.experiment->particlesForDuration(0.0), 0u);
    // An entry left from an earlier batch is planted to show that the ID map is emptied even when
    // no particle is written. The file from the call before is replaced too, as the empty
    // read-back shows.
    cmd.particleIdMap[5] = 1;
    ASSERT_TRUE(cmd.injectParticles("Init.tpp", 0.0, 0.0, {}));
    EXPECT_TRUE(pleatRead("Init.tpp").empty());
    EXPECT_TRUE(cmd.particleIdMap.empty());
}

TEST_F(PleatLifeTimeCmdTest, InjectionBundlesSmallParticlesIntoMultiplicities)
{
    make();
    QDir::setCurrent(QString::fromStdString(testing::testDir().string()));
    // One type of 0.1 um: 11 fill 5 % of a 1 um voxel.
    cmd.particleDistribution.types.erase(cmd.particleDistribution.types.begin());
    // With one type left its probability has to be 1 so that the quotas still sum to one. The
    // removed type was the first, so index 0 now holds the 0.1 um particle.
    cmd.particleDistribution.types[0].probability = 1.0;
    cmd.experiment->setUp(cmd.particleDistribution, cmd.domain);
    cmd.typeMultiplicities.assign(1, 1);
    cmd.particleMultiplicity = true;
    // More than 1100 particles over at most 100 trajectories would ask for bundles larger than 11.
    // The assertion on n makes sure that the limit by voxel volume decides: 0.05 / 0.00419 = 11.9,
    // rounded down to 11.
    cmd.maxNumberOfTrajectoriesPerType = 100;
    const double dt = 0.5;
    const std::uint64_t n = cmd.experiment->particlesForDuration(dt);
    ASSERT_GT(n, 1100u);
    seedRandom(3);
    ASSERT_TRUE(cmd.injectParticles("Init.tpp", dt, 0.0, {}));
    EXPECT_EQ(cmd.typeMultiplicities[0], 11u);
    const std::vector<ParticleRecord> rows = pleatRead("Init.tpp");
    // The division is an integer one: 1200 particles would give 109 rows of 11, which stand for
    // 1199 of them.
    EXPECT_EQ(rows.size(), n / 11);
    for (const ParticleRecord& p : rows)
        EXPECT_EQ(p.multiplicity, 11);

    // A fixed multiplicity replaces the computed one, so the same n now gives n / 3 rows although
    // the volume limit would allow 11 per bundle.
    cmd.useFixedParticleMultiplicity = true;
    cmd.fixedParticleMultiplicity = 3;
    ASSERT_TRUE(cmd.injectParticles("Init.tpp", dt, 0.0, {}));
    EXPECT_EQ(pleatRead("Init.tpp").size(), n / 3);

    // A sphere of 1 um radius is larger than 5 % of the voxel (c0 = 0):
    // every particle is simulated alone, however many trajectories a type
    // would need.
    cmd.useFixedParticleMultiplicity = false;
    cmd.maxNumberOfTrajectoriesPerType = 1;
    // Ten times the radius means a thousand times the mass per particle, hence the longer duration
    // of 50 s below to get a usable number. The experiment has to be set up again because its
    // count depends on that mass.
    cmd.particleDistribution.types[0].radius = 1e-6;
    cmd.experiment->setUp(cmd.particleDistribution, cmd.domain);
    const std::uint64_t large = cmd.experiment->particlesForDuration(50.0);
    // The lower bound makes a limit of one trajectory per type a real demand for bundling, and the
    // upper one keeps the written file small.
    ASSERT_GT(large, 10u);
    ASSERT_LT(large, 100000u);
    ASSERT_TRUE(cmd.injectParticles("Init.tpp", 50.0, 0.0, {}));
    EXPECT_EQ(cmd.typeMultiplicities[0], 1u);
    EXPECT_EQ(pleatRead("Init.tpp").size(), large);
}

// Injection called directly with no particle types: the rig's count divides
// by a mean particle mass of 0, so the refusal must come before it (the
// injection used to write an empty file and report success).
TEST_F(PleatLifeTimeCmdTest, InjectionWithoutParticleTypesIsRefusedBeforeItIsCounted)
{
    make();
    QDir::setCurrent(QString::fromStdString(testing::testDir().string()));
    // Removes a file an earlier run may have left, because the last check takes the absence of
    // this file as proof that nothing was written.
    QFile::remove("Empty.tpp");
    cmd.particleDistribution.types.clear();
    // Setting up the experiment with an empty distribution must itself go through, since the
    // refusal is expected from the injection.
    cmd.experiment->setUp(cmd.particleDistribution, cmd.domain);
    try {
        cmd.injectParticles("Empty.tpp", 0.125, 0.0, {});
        // ADD_FAILURE lets the test go on to the file check, whereas FAIL would leave the function
        // here.
        ADD_FAILURE() << "no refusal";
    } catch (const CmdError& e) {
        EXPECT_EQ(e.getMessage(),
                  "No particle types defined: add at least one particle type to the particle definitions.");
    }
    EXPECT_FALSE(QFileInfo::exists("Empty.tpp"));
}

TEST_F(PleatLifeTimeCmdTest, BlockedVoxelsIncludePeriodicImagesAndAFullInletStopsTheInjection)
{
    make();
    // The sphere near x = 8 um reaches the porous voxel across the face.
    cmd.initialParticlePosition = 11.9e-6;
    EXPECT_TRUE(cmd.overlapsBlockedVoxel({7.95e-6, 0.5e-6, 11.9e-6}, 0.2e-6));
    // The top of the sphere decides: 11.7 + 0.2 = 11.9 stays below the layer at z 12, while 11.85
    // + 0.2 = 12.05 on the next line enters it. The larger sphere at 11.5 with radius 0.45 ends at
    // 11.95 and is free again.
    EXPECT_FALSE(cmd.overlapsBlockedVoxel({4.5e-6, 4.5e-6, 11.7e-6}, 0.2e-6));
    EXPECT_TRUE(cmd.overlapsBlockedVoxel({4.5e-6, 4.5e-6, 11.85e-6}, 0.2e-6));
    EXPECT_FALSE(cmd.overlapsBlockedVoxel({0.5e-6, 3.5e-6, 11.5e-6}, 0.45e-6));

    QDir::setCurrent(QString::fromStdString(testing::testDir().string()));
    // Carried records are written first and at their own positions, so the one passed in here
    // reaches the file. The fresh ones then find no free place on the plane, and the injection
    // reports false instead of throwing.
    cmd.initialParticlePosition = 12.5e-6;  // inside the layer
    EXPECT_FALSE(cmd.injectParticles("Init.tpp", 0.125, 0.0, {pleatRecord(1, 0, 1e-6, 1e-6, 5e-6, 12)}));
    EXPECT_EQ(pleatRead("Init.tpp").size(), 1u) << "the records written so far stay";
    cmd.initialParticlePosition = 1e-6;
    // With no trials allowed even a free inlet counts as full, so the result depends on the trial
    // limit as well as on the geometry.
    cmd.particlePositioningTrials = 0;
    EXPECT_FALSE(cmd.injectParticles("Init.tpp", 0.125, 0.0, {}));
}

// --- deposition ---

TEST_F(PleatLifeTimeCmdTest, DepositedParticlesOfTheFinalFileLandInTheFieldAndTimeOutsAreCarried)
{
    make();
    QDir::setCurrent(QString::fromStdString(testing::testDir().string()));
    // One record for each way a particle can end: statuses 32 and 40 go into the field, 12 is
    // carried over and 8 has left. The first stands for three particles, so voxel (2, 2, 11)
    // receives 3 * 0.03351 = 0.1005 and the whole field 0.1047.
    pleatWrite("Final.tpp", {pleatRecord(0, 0, 2.5e-6, 2.5e-6, 11.5e-6, 32, 3),
                             pleatRecord(1, 1, 3.5e-6, 2.5e-6, 11.5e-6, 40, 1),
                             pleatRecord(2, 0, 2.5e-6, 2.5e-6, 5.5e-6, 12, 2),
                             pleatRecord(3, 0, 2.5e-6, 2.5e-6, 19.5e-6, 8, 1)});
    std::vector<ParticleRecord> carried;
    cmd.updateVolumeFractions("Final.tpp", carried);
    const double expected = 3.0 * sphere(0.2) + sphere(0.1);
    EXPECT_NEAR(cmd.volumeFractionField->sum(), expected, 1e-6 * expected);
    EXPECT_NEAR(cmd.volumeFractionField->fraction(2, 2, 11), 3.0 * sphere(0.2), 1e-6);
    // A timed-out particle is handed on for the next batch and adds nothing to the field, which
    // the sum above confirms.
    ASSERT_EQ(carried.size(), 1u);
    EXPECT_EQ(carried[0].id, 2);

    // Two types have the indices 0 and 1, so type 2 is the first one past the end. It must be
    // refused before it is used to look up a radius.
    pleatWrite("Bad.tpp", {pleatRecord(0, 2, 2.5e-6, 2.5e-6, 11.5e-6, 32)});
    try {
        cmd.updateVolumeFractions("Bad.tpp", carried);
        FAIL() << "type 2 of 2";
    } catch (const FileReadError& e) {
        // The message is searched for a part, as it may hold more text around it.
        EXPECT_NE(e.getMessage().indexOf("found particle with type no 2 (but only 2 types defined)"), -1)
            << e.getMessage().toStdString();
    }
}

TEST_F(PleatLifeTimeCmdTest, ContinuedRunsCarryTheTimedOutRecordsAndTheActiveVolumeSpansTheDepositShare)
{
    make();
    QDir::setCurrent(QString::fromStdString(testing::testDir().string()));
    pleatWrite("Carried.tpp", {pleatRecord(5, 0, 1e-6, 1e-6, 1e-6, 12), pleatRecord(6, 0, 1e-6, 1e-6, 1e-6, 40),
                               pleatRecord(7, 1, 1e-6, 1e-6, 1e-6, 12), pleatRecord(8, 0, 1e-6, 1e-6, 1e-6, 8)});
    // The vector starts with one entry to show that reading appends: record 1 stays in front, then
    // the time-outs 5 and 7 follow in file order. The records with status 40 and 8 are left in the
    // file.
    std::vector<ParticleRecord> carried{pleatRecord(1, 0, 0.0, 0.0, 0.0, 12)};
    cmd.readCarriedParticles("Carried.tpp", carried);
    ASSERT_EQ(carried.size(), 3u);
    EXPECT_EQ(carried[1].id, 5);
    EXPECT_EQ(carried[2].id, 7);

    // Half the new deposit in slice 12, half in 15: the shares pass 0.05 at
    // 12 and 0.95 at 15. The layer slices 12 and 13 hold no pore voxel,
    // slice 14 holds 64; with the 8 x 8 voxel cross-section the volume is
    // 64 + 64 voxels.
    std::vector<double> before(20, 1.0), after(20, 1.0);
    after[12] += 0.5;
    after[15] += 0.5;
    testing::LogCapture log;
    cmd.logActiveFilterVolume(before, after);
    char expected[96];
    // The line is built with the same %g format and the trailing blank before the line break,
    // because the log is searched for the exact text.
    std::snprintf(expected, sizeof expected, "Active Filter Volume is %g  zmin=12 zmax=15 \n", 128e-18);
    EXPECT_TRUE(log.qtext().contains(expected)) << log.text();
    log.clear();
    // Equal profiles mean a total of zero new deposit, where shares cannot be formed. The whole
    // height is then reported: 18 pore slices of 64 voxels, 1152 voxels in all.
    cmd.logActiveFilterVolume(before, before);
    std::snprintf(expected, sizeof expected, "Active Filter Volume is %g  zmin=0 zmax=19 \n", (64 + 17 * 64) * 1e-18);
    EXPECT_TRUE(log.qtext().contains(expected)) << "no new deposit: " << log.text();
}

TEST_F(PleatLifeTimeCmdTest, DepositsFillTheVoxelThenItsNeighboursThenWalkBackAndConserveWhatTheyPlace)
{
    make();
    // Pore voxels hold up to 0.5; one 0.2-voxel particle takes 0.0335, so
    // 14 fit in each.
    const double g = sphere(0.2);
    // 0.5 / 0.03351 = 14.9, cut to 14 whole particles. The assertion fixes this number, since the
    // voxel counts below are all derived from it.
    const int room = int(0.5 / g);
    ASSERT_EQ(room, 14);
    PleatLifeTimeCmd::Track track;
    track.points.resize(3);
    track.points[0].position = {4.5f, 4.5f, 2.5f};
    track.points[1].position = {4.5f, 4.5f, 4.5f};
    track.points[2].position = {4.5f, 4.5f, 6.5f};
    // Radius in metres, track positions in voxels. The third argument is the end point of the last
    // segment: points 1 and 2 lie at z 4.5 and 6.5, so the midpoint 5.5 falls into voxel 5.
    cmd.distributeDeposit(0.2e-6, 10, 2, track);
    EXPECT_NEAR(cmd.volumeFractionField->fraction(4, 4, 5), 10 * g, 1e-6) << "midpoint voxel of the last segment";
    EXPECT_NEAR(cmd.volumeFractionField->sum(), 10 * g, 1e-6);

    // 100 more: 4 fill voxel (4,4,5), six neighbours take 14 each, the rest
    // goes to the voxel of the segment before.
    cmd.distributeDeposit(0.2e-6, 100, 2, track);
    EXPECT_NEAR(cmd.volumeFractionField->sum(), 110 * g, 1e-5);
    EXPECT_NEAR(cmd.volumeFractionField->fraction(4, 4, 5), 14 * g, 1e-6);
    // The six face neighbours take 6 * 14 = 84 particles after the 4 that still fit into the
    // middle voxel, which leaves 100 - 4 - 84 = 12.
    for (const auto& w : {Vec3<int>{3, 4, 5}, Vec3<int>{5, 4, 5}, Vec3<int>{4, 3, 5}, Vec3<int>{4, 5, 5},
                          Vec3<int>{4, 4, 4}, Vec3<int>{4, 4, 6}})
        EXPECT_NEAR(cmd.volumeFractionField->fraction(w.x, w.y, w.z), 14 * g, 1e-6) << w.x << w.y << w.z;
    // The segment before runs from z 2.5 to 4.5 with its midpoint at 3.5, so the remaining 12
    // particles land in voxel 3.
    EXPECT_NEAR(cmd.volumeFractionField->fraction(4, 4, 3), 12 * g, 1e-6);
    for (float f : cmd.volumeFractionField->fractions)
        EXPECT_LE(double(f), 0.5 + 1e-6);

    // A voxel filled past its maximum takes nothing; its neighbours do.
    cmd.volumeFractionField->fractions.assign(cmd.volumeFractionField->fractions.size(), 0.0f);
    // At 0.6 the voxel is above its maximum of 0.5, so the free room is negative. It has to be
    // treated as full, neither receiving particles nor being cut back to the limit.
    cmd.volumeFractionField->fractions[std::size_t(cmd.volumeFractionField->index(4, 4, 5))] = 0.6f;
    cmd.distributeDeposit(0.2e-6, 10, 2, track);
    EXPECT_FLOAT_EQ(cmd.volumeFractionField->fraction(4, 4, 5), 0.6f);
    EXPECT_NEAR(cmd.volumeFractionField->fraction(3, 4, 5), 10 * g, 1e-6) << "the first neighbour, x - 1";

    // With no room anywhere along the track the rest is not placed.
    const double before = cmd.volumeFractionField->sum();
    // Every voxel has at most 0.01 left in the pore, less than the 0.0335 of one particle, so no
    // whole particle fits anywhere.
    for (float& f : cmd.volumeFractionField->fractions)
        f = 0.49f;
    const double full = cmd.volumeFractionField->sum();
    // The call returns normally and leaves the field unchanged to the last bit. A caller that
    // needs the balance has to compare the sums itself.
    cmd.distributeDeposit(0.2e-6, 5, 2, track);
    EXPECT_DOUBLE_EQ(cmd.volumeFractionField->sum(), full);
    EXPECT_GT(full, before);
}

TEST_F(PleatLifeTimeCmdTest, CrossingsAreKeptWhereTheSegmentLeavesACollisionVoxel)
{
    make();
    // Along z through pore (z < 12) into the porous layer (z 12, 13).
    const auto points = cmd.voxelCrossings({0.5f, 0.5f, 10.5f}, {0.5f, 0.5f, 14.5f}, 0.0, 4.0, 1e-15);
    // Of the faces at 11, 12, 13 and 14, the one at 12 is missing: there the segment leaves a pore
    // voxel. The face at 11 is kept as the first crossing, and 13 and 14 are where it leaves the
    // two layer voxels. Four voxels in four seconds make the times equal to the distances from
    // 10.5.
    ASSERT_EQ(points.size(), 3u);
    const double z[] = {11.0, 13.0, 14.0};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(points[i].position[2], float(z[i])) << i;
        EXPECT_NEAR(points[i].time, z[i] - 10.5, 1e-6) << "linear in the distance";
    }
    // A pore-only segment keeps its first crossing only.
    EXPECT_EQ(cmd.voxelCrossings({0.5f, 0.5f, 1.5f}, {3.5f, 0.5f, 1.5f}, 0.0, 1.0, 1e-15).size(), 1u);
    // Ends on faces are not repeated.
    EXPECT_TRUE(cmd.voxelCrossings({0.5f, 0.5f, 12.0f}, {0.5f, 0.5f, 13.0f}, 0.0, 1.0, 1e-15).empty());
}

#pragma pack(push, 1)
// Packed to 44 bytes, 8 + 24 + 8 + 4, with no padding after the status. The same struct describes
// rows for writing and reading, and the column offsets are taken from it, so fields may be moved
// as long as the columns are built with offsetof.
struct PleatPointRow
{
    std::int64_t id;
    double position[3];
    double time;
    std::int32_t status;
};
#pragma pack(pop)

// Describes one row to the array reader and writer. Column names, units and types have to match
// what the command expects in a trajectory file, as the command both reads and rewrites these
// arrays.
TufStructArray pleatPointColumns()
{
    TufStructArray columns(sizeof(PleatPointRow));
    columns.addField<std::int64_t>(offsetof(PleatPointRow, id), "ID", "1");
    const char* axes[] = {"X", "Y", "Z"};
    // The three coordinates are separate columns in the file but one array in the struct, so each
    // starts 8 bytes after the one before.
    for (std::size_t a = 0; a < 3; ++a)
        columns.addField<double>(offsetof(PleatPointRow, position) + 8 * a, std::string("Position ") + axes[a], "m");
    columns.addField<double>(offsetof(PleatPointRow, time), "Time", "s");
    // The status is 32 bits wide in memory and stored as 8 bits in the file. The codes used here,
    // 0 to 40, fit into that range.
    columns.addField<std::int32_t>(offsetof(PleatPointRow, status), "Status", "1").setTargetType<std::int8_t>();
    return columns;
}

// Writes the rows in the given order. Points of one particle have to stand together and in the
// order of time, as the tests list them.
void pleatWriteTrajectories(const QString& name, std::vector<PleatPointRow> rows)
{
    TufFile file(name);
    ASSERT_NE(file.openTyped(TufFile::writeMode, "TPT4"), nullptr);
    auto writer = file.makeArrayWriter("ParticleTrajectories", {pleatPointColumns()});
    writer->write(rows.size(), {rows.data()});
    // Writes the number of elements into the file header. The writer is then released before the
    // file is closed, because it works on that open file.
    writer->updateFileHeader(rows.size());
    writer.reset();
    ASSERT_TRUE(file.close());
}

std::vector<PleatPointRow> pleatReadTrajectories(const QString& name)
{
    TufFile file(name);
    // A function that returns a value cannot use the ASSERT macros, so a failed opening is
    // recorded but does not stop here.
    EXPECT_NE(file.openTyped(TufFile::readMode, "TPT4"), nullptr);
    auto reader = file.makeArrayReader("ParticleTrajectories", {pleatPointColumns()});
    std::vector<PleatPointRow> rows(std::size_t(reader->numberOfElements()));
    // An empty trajectory array is a valid outcome after constraining, so no read is attempted for
    // zero rows.
    if (!rows.empty())
        reader->read(rows.size(), {rows.data()});
    file.close();
    return rows;
}

// Particle 0 starts on the face of the impassable layer and is caught in
// its first segment, particle 3 reaches the layer in its second, particle 1
// stays in the pore and times out, particle 2 ends deposited by the tracker.
TEST_F(PleatLifeTimeCmdTest, ConstrainedTracksStopAtTheFirstBlockedVoxelAndBookEveryDeposit)
{
    make("Porous", "IMPASSABLE");
    QDir::setCurrent(QString::fromStdString(testing::testDir().string()));
    pleatWrite("TrackerInitialParticles.tpp", {pleatRecord(0, 0, 0.5e-6, 0.5e-6, 12e-6, -1),
                                               pleatRecord(1, 0, 2.5e-6, 2.5e-6, 1e-6, -1),
                                               pleatRecord(2, 1, 4.5e-6, 4.5e-6, 1e-6, -1),
                                               pleatRecord(3, 0, 6.5e-6, 6.5e-6, 10.5e-6, -1)});
    // The map is normally filled by the injection. The tracks are tested without it here, so the
    // types are entered by hand and have to agree with those in the initial file: particle 2 is of
    // the second type.
    cmd.particleIdMap = {{0, 0}, {1, 0}, {2, 1}, {3, 0}};
    pleatWriteTrajectories("Trajectories.tpt", {
                                                   {0, {0.5e-6, 0.5e-6, 12e-6}, 0.0, 0},
                                                   {0, {0.5e-6, 0.5e-6, 12.5e-6}, 0.1, 0},
                                                   {0, {0.5e-6, 0.5e-6, 15.5e-6}, 0.2, 8},
                                                   {1, {2.5e-6, 2.5e-6, 1e-6}, 0.0, 0},
                                                   {1, {2.5e-6, 2.5e-6, 3e-6}, 0.1, 0},
                                                   {1, {2.5e-6, 2.5e-6, 5e-6}, 0.2, 12},
                                                   {2, {4.5e-6, 4.5e-6, 1e-6}, 0.0, 0},
                                                   {2, {4.5e-6, 4.5e-6, 6.5e-6}, 0.2, 32},
                                                   {3, {6.5e-6, 6.5e-6, 10.5e-6}, 0.0, 0},
                                                   {3, {6.5e-6, 6.5e-6, 11.5e-6}, 0.1, 0},
                                                   {3, {6.5e-6, 6.5e-6, 12.5e-6}, 0.2, 0},
                                                   {3, {6.5e-6, 6.5e-6, 16.5e-6}, 0.3, 8},
                                               });
    std::vector<ParticleRecord> carried;
    ASSERT_TRUE(cmd.constrainParticleTracks(0, carried));
    // The tracker's file is kept under the second name, and the rewritten one takes over its
    // place. The temporary file used in between must be gone.
    EXPECT_TRUE(QFileInfo::exists("Trajectories_Orig.tpt"));
    EXPECT_FALSE(QFileInfo::exists("Trajectories.tpt.new"));

    const std::vector<ParticleRecord> final = pleatRead("TrackerFinalParticles.tpp");
    ASSERT_EQ(final.size(), 4u);
    EXPECT_EQ(final[0].id, 0);
    // Particle 0 starts on the face at z 12 and its first segment already runs inside the layer,
    // so it stops at the end of that segment, point 1 at 12.5 um and 0.1 s, and the later outflow
    // at 15.5 um no longer counts.
    EXPECT_EQ(final[0].status, 36);
    EXPECT_NEAR(double(final[0].position[2]), 12.5e-6, 1e-12) << "point 1";
    EXPECT_NEAR(double(final[0].time), 0.1, 1e-7);
    EXPECT_EQ(final[1].status, 12);
    EXPECT_NEAR(double(final[1].position[2]), 5e-6, 1e-12);
    // The velocity of a carried particle comes from its last segment: 2 um in 0.1 s, hence 2e-5
    // m/s.
    EXPECT_NEAR(double(final[1].velocity[2]), 2e-6 / 0.1, 1e-9);
    EXPECT_EQ(final[2].status, 32);
    // Particle 3: the crossing at z 12 is added, the segment behind it is in
    // the layer, so the particle stops in its first layer voxel.
    EXPECT_EQ(final[3].status, 36);
    EXPECT_NEAR(double(final[3].position[2]), 12.5e-6, 1e-12);
    ASSERT_EQ(carried.size(), 1u);
    EXPECT_EQ(carried[0].id, 1);

    // Caught ones go on the segment before the layer (for particle 0 its
    // start), the deposited one where the tracker ended it.
    const double expected = 2.0 * sphere(0.2) + sphere(0.1);
    // Two caught particles of the first type and one deposited of the second: 2 * 0.03351 +
    // 0.00419 = 0.0712 voxels. The timed-out particle must not appear in it.
    EXPECT_NEAR(cmd.volumeFractionField->sum(), expected, 1e-6 * expected);
    // The deposit of particle 0 has no segment in front of the layer to go to, so it stays in
    // layer voxel 12. Particle 3 goes to voxel 11, in front of the layer, although it stopped at
    // 12.5.
    EXPECT_NEAR(cmd.volumeFractionField->fraction(0, 0, 12), sphere(0.2), 1e-6);
    EXPECT_NEAR(cmd.volumeFractionField->fraction(6, 6, 11), sphere(0.2), 1e-6);
    EXPECT_NEAR(cmd.volumeFractionField->fraction(4, 4, 6), sphere(0.1), 1e-6);
    const std::vector<PleatPointRow> rows = pleatReadTrajectories("Trajectories.tpt");
    std::size_t perId[4] = {0, 0, 0, 0};
    for (const PleatPointRow& r : rows)
        ++perId[std::size_t(r.id)];
    // A particle caught in its first segment keeps no point at all. Particle 3 keeps 10.5, the
    // added crossing at 11 and 11.5.
    EXPECT_EQ(perId[0], 0u);
    EXPECT_EQ(perId[1], 3u);
    EXPECT_EQ(perId[2], 2u);
    EXPECT_EQ(perId[3], 3u) << "up to the start of the segment before the layer";
    for (const PleatPointRow& r : rows) {
        // The final status belongs to the last point alone. Particle 2 has points at 0 and 0.2 s,
        // so a time above 0.1 s picks the last one.
        if (r.id == 2) {
            EXPECT_EQ(r.status, r.time > 0.1 ? 32 : 0);
        }
    }

    // A rename that fails is reported with both names, and the files of
    // the batch are not replaced.
    ASSERT_TRUE(QFile::remove("Trajectories_Orig.tpt"));
    // A folder with content takes the name the tracker's file would be renamed to, so the rename
    // must fail. The subfolder keeps the obstacle from being an empty folder.
    ASSERT_TRUE(QDir().mkpath("Trajectories_Orig.tpt/in-the-way"));
    QFile before("TrackerFinalParticles.tpp");
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    // The bytes are kept to show that the final particle file of the batch is left as it was when
    // the rename fails. A partly replaced batch would mix new particles with old trajectories.
    const QByteArray finalBytes = before.readAll();
    before.close();
    try {
        cmd.constrainParticleTracks(0, carried);
        ADD_FAILURE() << "the rename cannot succeed";
    } catch (const CmdError& e) {
        EXPECT_EQ(e.getMessage().toStdString(), "Could not rename Trajectories.tpt to Trajectories_Orig.tpt");
    }
    QFile after("TrackerFinalParticles.tpp");
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), finalBytes);
    EXPECT_TRUE(QFileInfo::exists("Trajectories.tpt"));
}

// Through a layer every particle passes: particle 0, wider than a voxel, is
// caught where it enters it; particle 1 ends there deposited by the tracker.
// Then an impassable layer whose first points carry the time of the point
// before them: those points decide nothing, so the catch comes one point
// later.
TEST_F(PleatLifeTimeCmdTest, WideParticlesAreCaughtAnywhereAndPointsWithoutTimeStepDecideNothing)
{
    make("Porous", "ALL_PASS");
    const QString folder = QString::fromStdString((testing::testDir() / "wide").string());
    QDir().mkpath(folder);
    QDir::setCurrent(folder);
    // The diameter of 1.2 um exceeds the voxel of 1 um. The particle is therefore caught on
    // entering the layer although the pass-through model lets all particles pass.
    cmd.particleDistribution.types[0].radius = 0.6e-6;
    pleatWrite("TrackerInitialParticles.tpp", {pleatRecord(0, 0, 0.5e-6, 0.5e-6, 10.5e-6, -1),
                                               pleatRecord(1, 1, 2.5e-6, 2.5e-6, 10.5e-6, -1)});
    cmd.particleIdMap = {{0, 0}, {1, 1}};
    pleatWriteTrajectories("Trajectories.tpt", {{0, {0.5e-6, 0.5e-6, 10.5e-6}, 0.0, 0},
                                                {0, {0.5e-6, 0.5e-6, 11.5e-6}, 0.1, 0},
                                                {0, {0.5e-6, 0.5e-6, 12.5e-6}, 0.2, 0},
                                                {0, {0.5e-6, 0.5e-6, 16.5e-6}, 0.3, 8},
                                                {1, {2.5e-6, 2.5e-6, 10.5e-6}, 0.0, 0},
                                                {1, {2.5e-6, 2.5e-6, 12.5e-6}, 0.1, 40}});
    std::vector<ParticleRecord> carried;
    ASSERT_TRUE(cmd.constrainParticleTracks(0, carried));
    std::vector<ParticleRecord> final = pleatRead("TrackerFinalParticles.tpp");
    ASSERT_EQ(final.size(), 2u);
    EXPECT_EQ(final[0].status, 36);
    EXPECT_NEAR(final[0].position[2], 12.5e-6, 1e-12) << "the first point inside the layer";
    EXPECT_EQ(final[1].status, 40);
    // Particle 1 ends at z 12.5, so its deposit belongs to voxel 12. The midpoint of its last
    // refined segment, from 11 to 12.5, would lie at 11.75 and give voxel 11 instead.
    EXPECT_NEAR(cmd.volumeFractionField->fraction(2, 2, 12), sphere(0.1), 1e-6) << "at its last point";
    std::vector<PleatPointRow> rows = pleatReadTrajectories("Trajectories.tpt");
    std::size_t perId[2] = {0, 0};
    for (const PleatPointRow& r : rows)
        ++perId[std::size_t(r.id)];
    EXPECT_EQ(perId[0], 3u) << "10.5, the crossing at 11 and 11.5";
    // The points at 10.5 and 12.5 with the first crossing at 11 in between. The face at 12 is not
    // added, since the segment leaves a pore voxel there.
    EXPECT_EQ(perId[1], 3u);

    // Preparing the command again gives an empty deposit field, so the sum checked at the end
    // holds the second part's particle alone.
    make("Porous", "IMPASSABLE");
    QDir::setCurrent(folder);
    pleatWrite("TrackerInitialParticles.tpp", {pleatRecord(0, 1, 0.5e-6, 0.5e-6, 10.5e-6, -1)});
    cmd.particleIdMap = {{0, 1}};
    // Times exact in single precision, so that the crossings the refinement
    // adds carry the same times as the points around them.
    pleatWriteTrajectories("Trajectories.tpt", {{0, {0.5e-6, 0.5e-6, 10.5e-6}, 0.0, 0},
                                                {0, {0.5e-6, 0.5e-6, 11.5e-6}, 0.125, 0},
                                                {0, {0.5e-6, 0.5e-6, 12.5e-6}, 0.125, 0},
                                                {0, {0.5e-6, 0.5e-6, 13.5e-6}, 0.25, 8}});
    ASSERT_TRUE(cmd.constrainParticleTracks(0, carried));
    final = pleatRead("TrackerFinalParticles.tpp");
    ASSERT_EQ(final.size(), 1u);
    EXPECT_EQ(final[0].status, 36);
    EXPECT_NEAR(final[0].position[2], 13e-6, 1e-12) << "the crossing after the two points of one time";
    // The points from 11.5 over the face at 12 to 12.5 share the time 0.125, so these segments
    // have no duration and nothing is decided on them. The next segment ends on the face at 13,
    // halfway to 0.25 s, hence 0.1875.
    EXPECT_DOUBLE_EQ(final[0].time, 0.1875);
    // The segment before the catch runs from 12 to 12.5, so the deposit goes into layer voxel 12
    // and not in front of the layer.
    EXPECT_NEAR(cmd.volumeFractionField->fraction(0, 0, 12), sphere(0.1), 1e-6) << "between 12 and 12.5";
    EXPECT_NEAR(cmd.volumeFractionField->sum(), sphere(0.1), 1e-6);
    EXPECT_EQ(pleatReadTrajectories("Trajectories.tpt").size(), 4u) << "up to the crossing at 12";
}

// A bundle of ten through two absorbing layer voxels: whatever the draws,
// the caught part lands in the field and the rest goes on, so deposit plus
// the last record's multiplicity is the bundle.
TEST_F(PleatLifeTimeCmdTest, BundlesSplitWithoutLosingParticles)
{
    make("Porous", "CONST_ABSORPTION");
    // Its own folder: the files an earlier test leaves in the shared one
    // must not take part in the rewrites.
    const QString folder = QString::fromStdString((testing::testDir() / "bundles").string());
    QDir().mkpath(folder);
    QDir::setCurrent(folder);
    cmd.particleMultiplicity = true;
    cmd.typeMultiplicities = {1, 10};
    ParticleType& type = cmd.particleDistribution.types[1];
    // A constant rate of 5 1/s. The track crosses 6 voxels in 0.6 s, so each layer voxel takes 0.1
    // s and is passed with a probability of exp(-0.5), about 0.61. Both together let about 37
    // percent through, so splitting a bundle of ten is likely.
    type.passThroughTableX[1] = {0.0, 1.0};
    type.passThroughTableY[1] = {5.0, 5.0};
    const double g = sphere(0.1);
    int splits = 0;
    for (const std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        // The field is emptied for each seed, because the balance below compares the whole field
        // with a single bundle.
        cmd.volumeFractionField->fractions.assign(cmd.volumeFractionField->fractions.size(), 0.0f);
        seedRandom(seed);
        pleatWrite("TrackerInitialParticles.tpp", {pleatRecord(0, 1, 0.5e-6, 0.5e-6, 10.5e-6, -1, 10)});
        cmd.particleIdMap = {{0, 1}};
        pleatWriteTrajectories("Trajectories.tpt", {{0, {0.5e-6, 0.5e-6, 10.5e-6}, 0.0, 0},
                                                    {0, {0.5e-6, 0.5e-6, 16.5e-6}, 0.6, 8}});
        std::vector<ParticleRecord> carried;
        ASSERT_TRUE(cmd.constrainParticleTracks(0, carried));
        const std::vector<ParticleRecord> final = pleatRead("TrackerFinalParticles.tpp");
        ASSERT_FALSE(final.empty());
        double split = 0.0;
        // All rows but the last are parts that were caught and split off. The last row is what
        // went on and left the domain with status 8, possibly with fewer particles than at the
        // start.
        for (std::size_t i = 0; i + 1 < final.size(); ++i) {
            EXPECT_EQ(final[i].status, 36);
            split += final[i].multiplicity;
        }
        const double deposited = cmd.volumeFractionField->sum() / g;
        // The field divided by the volume of one particle gives the number deposited. With the
        // multiplicity that went on it must make up ten. The tolerance allows for single precision
        // in the field.
        EXPECT_NEAR(deposited + final.back().multiplicity, 10.0, 1e-4) << seed;
        EXPECT_LE(split, deposited + 1e-4) << seed;
        EXPECT_EQ(final.back().status, 8) << seed;
        // Counts a seed when something was deposited and something went on. The conditional covers
        // the whole right-hand side, so this adds 1 or 0.
        splits += deposited > 0.5 && final.back().multiplicity > 0 ? 1 : 0;
    }
    // Without at least one real split the balance would hold trivially, for bundles that pass or
    // stop as a whole.
    EXPECT_GT(splits, 0) << "some bundle went on in part";
}

// --- report ---

TEST_F(PleatLifeTimeCmdTest, ReportNamesTheStopWarnsAboutMissedAccuracyAndTabulatesUntilTheFirstGap)
{
    make();
    // A radius of 1.5 um shows up in the report as a diameter of 3 um, which checks both the
    // doubling and the change of unit.
    cmd.particleDistribution.types[0].radius = 1.5e-6;
    SettingsMap results;
    results.put("Time0:Time", 0.0);
    results.put("Time0:FlowAccuracyReached", false);
    results.put("Time0:PressureDrop", 12.5);
    results.put("Time1:Time", 0.125);
    results.put("Time1:TotalDepositedDust", 0.0123456);
    // Time point 2 and batch 2 are left out on purpose. Entries behind such a gap must not reach
    // the tables, while the values of batch 1 must.
    results.put("Time3:Time", 0.5);
    results.put("Batch1:DepositedDust", 0.0123456);
    results.put("Batch1:VolumeLoss", 0.0005);
    results.put("Batch1:FilterEfficiencyPerType", std::vector<double>{0.5, 0.25});
    // Inflow and in-media counts add up per type, 10 + 2 = 12 for the first, which is the number
    // of simulated particles looked for below.
    results.put("Batch1:NoOfInflowParticles", std::vector<double>{10, 4});
    results.put("Batch1:NoOfInMediaParticles", std::vector<double>{2, 0});
    results.put("Batch3:DepositedDust", 1.0);

    QString page = cmd.htmlReport(results);
    // No stopping criterion is stored yet, so the page has to say that the simulation is
    // unfinished.
    EXPECT_TRUE(page.startsWith("Simulation unfinished.<br>\n")) << page.toStdString();
    EXPECT_NE(page.indexOf("at time step0. <br>\n"), -1);
    EXPECT_NE(page.indexOf("<h3> Results </h3>\n"), -1);
    // 0.0123456 kg/m^2 becomes 12.3 g/m^2 with three digits, and the volume loss of 0.0005 becomes
    // 0.05 %. The 1.0 of batch 3 would show as 1000 if the table ran across the gap.
    EXPECT_NE(page.indexOf(">12.3<"), -1) << "deposited dust in g/m^2";
    EXPECT_NE(page.indexOf(">0.05 %<"), -1);
    EXPECT_NE(page.indexOf("<h3> Type 1 (Diameter 3 &mu;m) </h3>\n"), -1);
    EXPECT_NE(page.indexOf("<h3> Type 2 (Diameter 0.2 &mu;m) </h3>\n"), -1);
    EXPECT_NE(page.indexOf(">12<"), -1) << "simulated = inflow + from the batch before";
    EXPECT_EQ(page.indexOf(">1000<"), -1) << "batch 3 follows a gap";
    EXPECT_EQ(page.indexOf(">0.5<"), -1) << "time point 3 follows a gap";

    results.put("Time3:FlowAccuracyReached", false);
    // Adding time point 2 closes the gap. The accuracy warning then lists steps 0 and 3 in one
    // line, separated by a comma.
    results.put("Time2:Time", 0.25);
    // 7 is not a criterion the report knows, so the text falls back to unknown while the
    // simulation still counts as finished. Value 2 has a text of its own.
    results.put("StoppingCriterion", 7);
    page = cmd.htmlReport(results);
    EXPECT_TRUE(page.startsWith("<h4> Simulation finished: </h4>\nunknown.<br>\n"));
    EXPECT_NE(page.indexOf("at time step0, 3. <br>\n"), -1);
    results.put("StoppingCriterion", 2);
    EXPECT_TRUE(cmd.htmlReport(results).startsWith("<h4> Simulation finished: </h4>\nin-flow region filled.<br>\n"));
}

// --- checks ---

TEST_F(PleatLifeTimeCmdTest, PreconditionsRefuseWhatTheElementModelCannotRun)
{
    // The change may act on the command or on the global structure and table. An empty message
    // means that the preconditions have to pass.
    struct Case
    {
        const char* what;
        std::function<void(PleatLifeTimeCmd&)> change;
        QString message;
    };
    const std::vector<Case> cases = {
        {"fine", [](PleatLifeTimeCmd&) {}, QString()},
        // Only the pore IDs the structure holds count: an unused pore ID is no second pore.
        {"unused pore ID",
         [](PleatLifeTimeCmd&) {
             // The table is copied, edited and set back, so the change becomes effective with the
             // second call. ID 5 does not occur in the grid and so must not count as a second
             // pore.
             std::vector<ConstituentMaterial> table = TS::instance().getConstituentMaterials();
             table[5].makeFluid("Air");
             TS::instance().setConstituentMaterials(table);
         },
         QString()},
        {"no pore in the structure",
         [](PleatLifeTimeCmd&) {
             // ID 0 turns solid and ID 5 becomes a fluid that no voxel uses. The structure then
             // holds no pore at all, and ID 0 is named as the one that has to be it.
             std::vector<ConstituentMaterial> table = TS::instance().getConstituentMaterials();
             table[0].makeSolid("Glass");
             table[5].makeFluid("Air");
             TS::instance().setConstituentMaterials(table);
         },
         "'MaterialID' 0 must be 'Pore' in Colamer."},
        {"only pore is 2",
         [](PleatLifeTimeCmd&) {
             std::vector<ConstituentMaterial> table = TS::instance().getConstituentMaterials();
             table[0].makeSolid("Glass");
             table[2].makeFluid("Air");
             TS::instance().setConstituentMaterials(table);
             // The voxel lies in slice 15, behind the layer, and gives material 2 a real presence.
             // The statistics are renewed so that the check sees it.
             TS::instance().getVG()->set(0, 0, 15, 2);
             TS::instance().getVG()->gatherStatistics();
         },
         "Only 'MaterialID' 0 is allowed to be 'Pore' in Colamer."},
        {"material of no accepted type", [](PleatLifeTimeCmd& c) { c.materials[1].makeFluid("Air"); },
         "Material 01 must be either 'Solid' or 'Porous'!"},
        {"initial PDE name", [](PleatLifeTimeCmd& c) { c.pleatInitialPDE = -1; },
         "InitialFlowPDE must be in {STOKES_BRINKMAN,NAVIER_STOKES_BRINKMAN}"},
        {"VinPout with the adaptive-tree solver",
         [](PleatLifeTimeCmd& c) {
             // Boundary type 1 stands for VinPout and solver 1 for the adaptive-tree solver, as
             // the flow deck test shows for both. Each is allowed by itself, the combination is
             // not.
             c.boundaryConditionType = 1;
             c.pleatIterativeSolver = 1;
         },
         "For VinPout problem, please choose DurozoZUV as the flow solver!"},
        // The adaptive-tree solver's own option check, its message as the error.
        {"adaptive-tree options", [](PleatLifeTimeCmd& c) { c.pleatInitialSolver = 1; },
         "Please choose at least one stopping criterion!"},
        {"adaptive-tree options pass",
         [](PleatLifeTimeCmd& c) {
             c.pleatInitialSolver = 1;
             // Turns on one stopping criterion and gives it a relaxation and a check interval,
             // which is enough for the solver's option check that failed in the case before.
             c.ramixOptions.useTolerance = true;
             c.ramixOptions.relaxation = 1.0;
             c.ramixOptions.checkInterval = 1;
         },
         QString()},
        {"material 14",
         [](PleatLifeTimeCmd&) {
             TS::instance().getVG()->set(0, 0, 15, 14);
             TS::instance().getVG()->gatherStatistics();
         },
         "'MaterialID' 14 is not allowed in the geometry, because it is reserved for the deposited particles."},
        {"solid at the inlet",
         [](PleatLifeTimeCmd&) {
             // A single solid voxel in slice 0 blocks the inflow. The message reports the largest
             // diameter, twice the radius of 2e-7 m, and the start position in metres.
             TS::instance().getVG()->set(3, 3, 0, 1);
             TS::instance().getVG()->gatherStatistics();
         },
         "Inflow region not large enough!\nMax. particle (collision) diameter is 4e-07 m\nand initial position is at "
         "1e-06 m.\n\nAt minimum 4 voxels are required as inflow."},
        {"zero permeability",
         [](PleatLifeTimeCmd& c) { c.filterScaleMedia->permeability[1].setAnisotropic(0.0, 1e-12, 1e-12); },
         "You chose Material01 as porous but set Permeability to 0.0, please fix!"},
        {"no model for 1", [](PleatLifeTimeCmd& c) { c.particleDistribution.materialIDs = {14}; },
         "Pass through and collision models for material 1 not defined."},
        // The iterative PDE is not checked by name.
        {"iterative PDE name", [](PleatLifeTimeCmd& c) { c.pleatIterativePDE = -1; }, QString()},
        {"Navier-Stokes periodic", [](PleatLifeTimeCmd& c) { c.pleatIterativePDE = 1; },
         "Periodic boundary conditions cannot be used for Navier-Stokes with constant flow rate.\nPlease change "
         "either FlowPDE to Stokes or BoundaryConditionType to VinPout.\n"},
        {"solver names", [](PleatLifeTimeCmd& c) { c.pleatIterativeSolver = -1; c.pleatInitialSolver = -1; },
         "IterativeFlowSolver must be in {SIMPLE_FFT,Ramix}"},
        {"outlet", [](PleatLifeTimeCmd& c) { c.outletLength = 20; }, "OutletLength to omit tracking is not suitable!"},
        {"efficiency models",
         [](PleatLifeTimeCmd& c) {
             // The efficiency models are refused once the command decides on pass-through itself.
             // The message names the particle type by its zero-based index, so type 1 is the
             // second one.
             c.handlePassThroughModelInTracker = false;
             c.particleDistribution.types[1].passThroughModel[1] = PassThroughModel::ConstEfficiency;
         },
         "CONST_EFFICIENCY and VELOCITY_DEP_EFFICIENCY pass through models are not supportedif "
         "HandePassThroughModelInTracker is set to false!\nError in Material1 ParticleType1"},
    };
    for (const Case& c : cases) {
        PleatLifeTimeCmd fresh;
        // Cases edit the shared grid and table, so both are built anew for each one. Without this,
        // the second pore of one case would spoil the next.
        make();
        SettingsMap map;
        ASSERT_TRUE(map.readString(pleatBlock("Porous", "IMPASSABLE", 0.5)));
        map.push(fresh.name());
        fresh.readParameters(map);
        fresh.filterScaleMedia->permeability[1].setIsotropic(1e-12);
        std::vector<ConstituentMaterial> table(16);
        table[0].makeFluid("Air");
        for (std::size_t i = 1; i < 16; ++i)
            table[i].makeSolid("Glass");
        TS::instance().setConstituentMaterials(table);
        // The change comes last, after reading and after the table is set, so nothing overwrites
        // it.
        c.change(fresh);
        // The parameters alone are accepted in all these cases. The refusal has to come from the
        // preconditions, which also know the structure.
        EXPECT_TRUE(fresh.checkParameters()) << c.what << ": " << fresh.getErrorMessage().toStdString();
        EXPECT_EQ(fresh.checkPreconditions(), c.message.isEmpty()) << c.what;
        EXPECT_EQ(fresh.getErrorMessage().toStdString(), c.message.toStdString()) << c.what;
    }

    // Only the filter-scale models run here; resolved particles need media that pass all or nothing.
    const std::vector<std::tuple<QString, QString, QString>> models = {
        {"CakeAndDepthLinear", "IMPASSABLE", "The ResistivityModel is not fit for Filter Scale filtration!\n"},
        {"CakeAndDepthEmptySolidFS", "IMPASSABLE", QString()},
        {"CakeAndDepthEmptySolidFS", "CLOGGING",
         "For resolved particles mode in filter scale, all media must be either solid or with Impassable model! "
         "Error in Material 1 ParticleType 0"},
    };
    for (const auto& [model, passThrough, message] : models) {
        PleatLifeTimeCmd fresh;
        make();
        SettingsMap map;
        // The model name is swapped in the text, so the model is created the normal way while
        // reading. An unknown name leaves no model, which is the last case of this test.
        ASSERT_TRUE(map.readString(pleatBlock("Porous", passThrough, 0.5).replace("CakeAndDepthLinearFS", model)));
        map.push(fresh.name());
        fresh.readParameters(map);
        fresh.filterScaleMedia->permeability[1].setIsotropic(1e-12);
        // Tells an unfit model from a missing one: the model exists, and the preconditions refuse
        // its use at filter scale.
        ASSERT_TRUE(fresh.resistivityModel) << model.toStdString();
        EXPECT_EQ(fresh.checkPreconditions(), message.isEmpty()) << model.toStdString();
        EXPECT_EQ(fresh.getErrorMessage().toStdString(), message.toStdString());
    }

    // Parameters that would never end the loop or divide by nothing.
    const std::vector<std::pair<std::function<void(PleatLifeTimeCmd&)>, QString>> parameters = {
        {[](PleatLifeTimeCmd& c) { c.timePerBatch = 0.0; }, "TimePerBatch must be positive."},
        {[](PleatLifeTimeCmd& c) {
             // The number of particles per batch matters in time step mode 1, so the mode is
             // switched along with the value 0.
             c.timeStepMode = 1;
             c.particlesPerBatch = 0;
         },
         "ParticlesPerBatch must be positive."},
        {[](PleatLifeTimeCmd& c) {
             // Likewise the fixed multiplicity counts once its use is switched on. A value of 0
             // would have the particle count divided by zero.
             c.useFixedParticleMultiplicity = true;
             c.fixedParticleMultiplicity = 0;
         },
         "FixedParticleMultiplicity must be at least 1."},
        {[](PleatLifeTimeCmd& c) { c.viscosity = 0.0; }, "Density and viscosity must be positive."},
        {[](PleatLifeTimeCmd& c) { c.particleDistribution.materialIDs = {1}; },
         "Collision model for material 14 not defined."},
    };
    for (const auto& [change, message] : parameters) {
        PleatLifeTimeCmd fresh;
        SettingsMap map;
        ASSERT_TRUE(map.readString(pleatBlock("Porous", "IMPASSABLE", 0.5)));
        map.push(fresh.name());
        fresh.readParameters(map);
        // Applied after reading, so that the value is one the check meets for certain. No
        // structure is needed, as only checkParameters is called.
        change(fresh);
        EXPECT_FALSE(fresh.checkParameters()) << message.toStdString();
        EXPECT_EQ(fresh.getErrorMessage().toStdString(), message.toStdString());
    }

    PleatLifeTimeCmd odd;
    SettingsMap map;
    ASSERT_TRUE(map.readString(pleatBlock("Porous", "IMPASSABLE", 0.5).replace("CakeAndDepthLinearFS", "Nothing")));
    map.push(odd.name());
    // Reading carries on when the model name is unknown and leaves the pointer empty, so
    // checkParameters has to report it before the model is used.
    odd.readParameters(map);
    EXPECT_FALSE(odd.checkParameters());
    EXPECT_EQ(odd.getErrorMessage().toStdString(), "No resistivity model defined.");
}

// Older parameter sets: the fluid under ProcessData, the materials from the
// permeability lists, one shared parallelisation and, before 2015, two
// Stokes-Brinkman PDEs whatever the set held.
TEST_F(PleatLifeTimeCmdTest, OlderReleasesTakeTheirOwnLayout)
{
    // The markers stand for the material keys, whose prefix changed between the releases. The old
    // and the new names for the resistivity file are both present with different values, to show
    // which pair wins.
    const QString older = R"(
<ProcessData>
  Temperature 300
  Density 1.2
  Viscosity 2e-05
  FluidType Water
</ProcessData>
<Permeabilities>
  %1 1e-12,1e-12,1e-12
  %2 0
  KinvInputMode 2
  KinvFromFileName old.tfr
  TfrInputMode 1
  TfrFileName new.tfr
</Permeabilities>
<Parallelization>
  Mode LOCAL_MPI
  NumberOfProcesses 3
</Parallelization>
<FilterSolver>
  NumberOfProcesses 4
</FilterSolver>
<FlowSolver>
  NumberOfProcesses 2
  InitialFlowPDE NAVIER_STOKES_BRINKMAN
  IterativeFlowPDE NAVIER_STOKES_BRINKMAN
  InitialFlowSolver SIMPLE_FFT
  IterativeFlowSolver SIMPLE_FFT
</FlowSolver>
)";
    struct Case
    {
        int release;
        const char* key;
    };
    for (const Case& c : {Case{Release2012R1, "Color"}, Case{Release2013, "Color"}, Case{Release2014, "Material"},
                          Case{Release2015, "MaterialID"}}) {
        SCOPED_TRACE(c.release);
        SettingsMap map;
        ASSERT_TRUE(map.readString(older.arg(QString(c.key) + "1", QString(c.key) + "2")));
        PleatLifeTimeCmd fresh;
        // The release selects how the keys are interpreted, so it has to be set before reading.
        fresh.setRelease(c.release);
        ASSERT_TRUE(fresh.readParameters(map));
        EXPECT_DOUBLE_EQ(fresh.temperature, 300.0);
        EXPECT_EQ(fresh.fluidName, "Water");
        EXPECT_EQ(fresh.materials[0].materialType, 0);
        EXPECT_EQ(fresh.materials[0].fluidName, "Water");
        EXPECT_DOUBLE_EQ(fresh.fluidProperties[0].viscosity(), 2e-5);
        // Material 1 has a permeability above zero and becomes porous, type 2. Material 2 has 0
        // and becomes solid, type 1, and so does material 3, which is not listed at all. The
        // porous one takes over the fluid's name and properties.
        EXPECT_EQ(fresh.materials[1].materialType, 2);
        EXPECT_EQ(fresh.materials[1].solidName, "Manual");
        EXPECT_EQ(fresh.materials[1].fluidName, "Water");
        EXPECT_DOUBLE_EQ(fresh.fluidProperties[1].density(), 1.2);
        EXPECT_EQ(fresh.materials[2].materialType, 1);
        EXPECT_EQ(fresh.materials[2].solidName, "Manual");
        EXPECT_EQ(fresh.materials[3].materialType, 1);
        // Below Release2015 both solvers take the mode from the shared block but keep their own
        // process counts, 4 and 2. Their equations read as 0 although the text asks for
        // Navier-Stokes-Brinkman, which from Release2015 on is honoured as 1.
        if (c.release < Release2015) {
            EXPECT_EQ(fresh.trackerParallel.getMode(), 2);
            EXPECT_EQ(fresh.flowParallel.getMode(), 2);
            EXPECT_EQ(fresh.trackerParallel.getNumberOfProcesses(), 4);
            EXPECT_EQ(fresh.flowParallel.getNumberOfProcesses(), 2);
            EXPECT_EQ(fresh.pleatInitialPDE, 0);
            EXPECT_EQ(fresh.pleatIterativePDE, 0);
        } else {
            EXPECT_EQ(fresh.pleatInitialPDE, 1);
            EXPECT_EQ(fresh.pleatIterativePDE, 1);
        }
        SettingsMap expert;
        ASSERT_TRUE(expert.readString(older.arg("A", "B")));
        fresh.readExpertSettings(expert);
        // The pair under the older names, mode 2 and old.tfr, wins over the newer pair in the same
        // block for each release tried.
        EXPECT_EQ(fresh.tfrInputMode, 2);
        EXPECT_EQ(fresh.tfrFileName, "old.tfr");
    }
}

// --- decks, initial flow and clean-up ---

TEST_F(PleatLifeTimeCmdTest, FlowDecksFollowTheSolverAndEquation)
{
    make();
    QDir::setCurrent(QString::fromStdString(testing::testDir().string()));
    // Writes the deck into the working folder and reads it back, so what is checked is the file
    // the solver would get. Both calls use the same name, and a later deck replaces the one
    // before.
    const auto deck = [this](int solver, int pde) {
        cmd.writeFlowDeck(solver, pde);
        SettingsMap map;
        EXPECT_TRUE(map.readFile("Flow.pde"));
        return map;
    };
    SettingsMap d = deck(0, 0);
    EXPECT_EQ(d.getString("Equation", QString()), "STOKES_BRINKMAN_DUROZOZUV");
    EXPECT_EQ(d.getInt("NumberOfCheckPoints", -1), cmd.durozoZUVNumberOfCheckPoints);
    EXPECT_NE(d.getString("StoppingToleranceType", QString()), "Physics") << "the options' own criterion";
    EXPECT_EQ(d.getString("FlowResistivityFile", QString()), "Flow.tfr");
    EXPECT_EQ(d.getString("RestartSaveIntervalTime", QString()), "21600");
    EXPECT_FALSE(d.contains("LoadRestartFile")) << "the first solve starts from rest";
    EXPECT_FALSE(d.contains("NormalBoundaryZ"));
    EXPECT_FALSE(d.contains("FlowAngleZX"));
    // 60 / 100 * 10 / 60 gives 0.1. This is the factor that turns litres per minute over cm^2 into
    // m/s: 0.001 m^3/s through 0.01 m^2.
    EXPECT_NEAR(d.getDouble("MeanVelocity"), 60.0 / 100.0 * 10.0 / 60.0, 1e-12);
    EXPECT_EQ(d.getString("PressureDifference", QString()), "666");

    // Once a flow field is known, the next solve restarts from it. Only the name is written into
    // the deck, so the file need not exist here.
    cmd.currentFlowFieldFile = "/some/FlowField.vap";
    cmd.boundaryConditionType = 1;
    // With one angle set both angle keys are written, the other as 0. In the deck before, with
    // both at 0, FlowAngleZX was left out.
    cmd.flowAngleZX = 0.5;
    d = deck(0, 1);
    EXPECT_EQ(d.getString("Equation", QString()), "NAVIERSTOKES_BRINKMAN_DUROZOZUV");
    EXPECT_EQ(d.getString("StoppingToleranceType", QString()), "Physics");
    EXPECT_FALSE(d.contains("NumberOfCheckPoints"));
    EXPECT_EQ(d.getString("LoadRestartFile", QString()), "/some/FlowField.vap");
    EXPECT_EQ(d.getString("NormalBoundaryZ", QString()), "VinPout");
    EXPECT_DOUBLE_EQ(d.getDouble("FlowAngleZX"), 0.5);
    EXPECT_DOUBLE_EQ(d.getDouble("FlowAngleZY"), 0.0);

    // Solver 1 gets a plain equation name without the suffix and no restart interval, but it reads
    // the same resistivity file.
    d = deck(1, 1);
    EXPECT_EQ(d.getString("Equation", QString()), "NAVIERSTOKES_BRINKMAN");
    EXPECT_FALSE(d.contains("RestartSaveIntervalTime"));
    EXPECT_EQ(d.getString("FlowResistivityFile", QString()), "Flow.tfr");

    // The flow deck is the flat form, one key per line in name order.
    QFile text("Flow.pde");
    ASSERT_TRUE(text.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList keys;
    for (const QString& line : QString::fromUtf8(text.readAll()).split('\n', Qt::SkipEmptyParts)) {
        EXPECT_FALSE(line.trimmed().startsWith('<')) << line.toStdString();
        // The first word of the line is the key. Sorting a copy and comparing shows the name order
        // without fixing the list of keys.
        keys << line.trimmed().section(' ', 0, 0);
    }
    QStringList sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_TRUE(keys == sorted) << keys.join(",").toStdString();
    // Keeps the order check from passing on a nearly empty deck.
    EXPECT_GT(keys.size(), 10);
}

TEST_F(PleatLifeTimeCmdTest, FlowPressureComesFromTheSolverResultsOfTheFolder)
{
    make();
    QDir::setCurrent(QString::fromStdString(testing::testDir().string()));
    // Other tests share this folder, so a results file left there would hide the missing-file
    // case.
    QFile::remove("FlowResults.txt");
    EXPECT_THROW(cmd.flowPressureDifference(), CmdError) << "no results file";
    QFile results("FlowResults.txt");
    ASSERT_TRUE(results.open(QIODevice::WriteOnly | QIODevice::Text));
    results.write("PhysicalPressureDifference 123.25\nPhysicalMeanVelocityZ 0.5\n");
    results.close();
    EXPECT_DOUBLE_EQ(cmd.flowPressureDifference(), 123.25);
}

TEST_F(PleatLifeTimeCmdTest, InitialFlowPressureComesFromTheFileHeaderOrItsExperiment)
{
    make();
    QDir::setCurrent(QString::fromStdString(testing::testDir().string()));
    struct Case
    {
        std::vector<std::pair<const char*, const char*>> keys;
        double pressure;  // < 0: refused with message
        const char* message;
    };
    // The cases show the precedence. The plain key beats the one under Info, and a named
    // experiment beats both: MeanVelocity takes the output pressure drop and PressureDrop needs
    // the input one. When that input is missing the call is refused and does not fall back to the
    // plain 4.5.
    const std::vector<Case> cases = {
        {{{"Info:PressureDifference", "3.5"}}, 3.5, ""},
        {{{"Info:PressureDifference", "3.5"}, {"PressureDifference", "4.5"}}, 4.5, ""},
        {{{"PressureDifference", "4.5"}, {"Experiment", "MeanVelocity"}, {"PressureDropOutput", "7"}}, 7.0, ""},
        {{{"PressureDifference", "4.5"}, {"Experiment", "PressureDrop"}}, -1.0, "No PressureDropInput found in "},
        {{}, -1.0, "No difference drop information found in "},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A file of its own for each case, so no header key of an earlier case can be found again.
        // The name is also the end of the expected message.
        const QString name = QString("Flow%1.vap").arg(++n);
        TufFile flow(name);
        // The header entries are put in before the file is opened for writing.
        for (const auto& [key, value] : c.keys)
            flow.put(key, value);
        ASSERT_NE(flow.openTyped(TufFile::writeMode, "VAP1"), nullptr);
        ASSERT_TRUE(flow.close());
        cmd.initialFlowFileName = name;
        if (c.pressure >= 0.0) {
            EXPECT_DOUBLE_EQ(cmd.initialFlowPressureDifference(), c.pressure) << n;
            continue;
        }
        try {
            cmd.initialFlowPressureDifference();
            ADD_FAILURE() << n;
        } catch (const CmdError& e) {
            EXPECT_EQ(e.getMessage(), QString(c.message) + name) << n;
        }
    }
}

TEST_F(PleatLifeTimeCmdTest, TrackerDeckCarriesTheBatchWindowAndThePassThroughSettings)
{
    make();
    cmd.currentFlowFieldFile = "/run/Batch00001/FlowField.vap";
    cmd.currentVolumeFractionFile = "/run/Batch00001/VolumeFractions.tvf";
    cmd.outletLength = 3;
    ParticleSimulationInput first;
    // The batch starts at 0.25 s and lasts 0.125 s, so the tracker has to stop at the absolute
    // time of 0.375 s and not after 0.125 s.
    cmd.prepareTrackerInput(first, 0.25, 0.125, 1);
    EXPECT_DOUBLE_EQ(first.maximalTime, 0.375);
    EXPECT_DOUBLE_EQ(first.timeStep, 0.125);
    EXPECT_TRUE(first.useMaximalTime);
    EXPECT_TRUE(first.writeAtDistance);
    EXPECT_FALSE(first.writeAtFixedTimes);
    EXPECT_TRUE(first.storeTrajectories);
    EXPECT_EQ(first.trapCodeStalledParticles, 34);
    EXPECT_EQ(first.outletLength, 3);
    EXPECT_EQ(first.geometryFileName, "Tracker.tst");
    EXPECT_EQ(first.momentsFileName, cmd.currentFlowFieldFile);
    EXPECT_TRUE(first.usePassThroughModel);
    EXPECT_TRUE(first.volumeFractionFileName.isEmpty()) << "no deposit before batch 1";
    EXPECT_DOUBLE_EQ(first.rhoMaxCake, 0.5);
    EXPECT_DOUBLE_EQ(first.rhoMinDepth, 0.1);
    EXPECT_DOUBLE_EQ(first.maxDiameterOfSmallParticles, 0.5);
    EXPECT_EQ(first.randomSeed, 11);
    EXPECT_EQ(first.distribution.types.size(), 2u);
    ParticleSimulationInput later;
    // From batch 2 on the deposit file is handed over too, since pass-through may depend on what
    // is already deposited.
    cmd.prepareTrackerInput(later, 0.375, 0.125, 2);
    EXPECT_EQ(later.volumeFractionFileName, cmd.currentVolumeFractionFile);
    EXPECT_EQ(later.randomSeed, 11) << "the tracker seed stays";
    // When the command decides on pass-through itself, the tracker gets neither the models nor the
    // deposit file, even in a later batch.
    cmd.handlePassThroughModelInTracker = false;
    ParticleSimulationInput own;
    cmd.prepareTrackerInput(own, 0.0, 0.125, 2);
    EXPECT_FALSE(own.usePassThroughModel);
    EXPECT_TRUE(own.volumeFractionFileName.isEmpty());

    // The tracker deck is written in nested blocks, in the record's order.
    QDir::setCurrent(QString::fromStdString(testing::testDir().string()));
    cmd.writeTrackerDeck(0.25, 0.125, 2);
    QFile text("tracker.pde");
    ASSERT_TRUE(text.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(text.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.front().trimmed().startsWith("VoxelLength")) << lines.front().toStdString();
    // Looks for a block heading on a line of its own, which separates this nested form from the
    // flat flow deck.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.trimmed() == "<Trajectories>"; }))
        << lines.join("\n").toStdString();
    SettingsMap back;
    ASSERT_TRUE(back.readFile("tracker.pde"));
    EXPECT_DOUBLE_EQ(back.getDouble("Trajectories:TimeStep"), 0.125);
}

TEST_F(PleatLifeTimeCmdTest, CleanUpKeepsTheFilesItsModesAsk)
{
    make();
    cmd.keepAllFiles = false;
    TS::instance().setProjectFolder(QString::fromStdString(testing::testDir().string()));
    cmd.setResultFileName("Result.tsr");
    const QString root = cmd.getResultFolder();
    const QStringList files{"FlowField.vap",  "Flow.tst", "Flow.pde", "FlowResults.txt", "VolumeFractions.tvf",
                            "Tracker.tst",    "tracker.pde", "TrackerInitialParticles.tpp",
                            "TrackerFinalParticles.tpp", "Trajectories.tpt"};
    // Creates one empty file for each name, since just presence is tested. The batch path ends in
    // a separator, so folder and file name can be joined directly.
    const auto fill = [&](int batch) {
        const QString folder = root + "/" + PleatLifeTimeCmd::batchFilePath(batch, "");
        QDir().mkpath(folder);
        for (const QString& f : files) {
            QFile file(folder + f);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        return folder;
    };
    // Sorting makes the comparison independent of the order in which the file system lists the
    // names.
    const auto present = [](const QString& folder) {
        QStringList names = QDir(folder).entryList(QDir::Files);
        names.sort();
        return names.join(",").toStdString();
    };
    QDir::setCurrent(root);
    // Mode 2 keeps the flow files of batch 10, mode 3 only those of batch 1.
    QString folder = fill(10);
    cmd.cleanUpBatchFiles(10, 2, 3, 1, 0);
    EXPECT_EQ(present(folder), "Flow.tst,FlowField.vap,FlowResults.txt,TrackerFinalParticles.tpp,Trajectories.tpt");
    folder = fill(1);
    cmd.cleanUpBatchFiles(1, 1, 3, 3, 1);
    EXPECT_EQ(present(folder), "FlowResults.txt,TrackerInitialParticles.tpp,Trajectories.tpt,VolumeFractions.tvf");
    // With this flag the flow deck and the flow structure stay although mode 1 still removes the
    // flow field. The call before ran in mode 1 without the flag, and both were removed.
    cmd.keepFlowInputFiles = true;
    folder = fill(3);
    cmd.cleanUpBatchFiles(3, 1, 1, 1, 1);
    EXPECT_EQ(present(folder), "Flow.pde,Flow.tst,FlowResults.txt,Trajectories.tpt");

    // With every file kept only the trajectory files of the current folder go.
    cmd.keepAllFiles = true;
    folder = fill(2);
    const auto touch = [](const char* name) { QFile file(name); EXPECT_TRUE(file.open(QIODevice::WriteOnly)); };
    // The two files are made in the working folder, not in the batch folder. The renamed tracker
    // file goes either way, the rewritten one stays only when trajectory output is wanted.
    for (const bool writeTrajectories : {true, false}) {
        touch("Trajectories_Orig.tpt");
        touch("Trajectories.tpt");
        cmd.writeTrajectoryFile = writeTrajectories;
        cmd.cleanUpBatchFiles(2, 1, 1, 1, 1);
        EXPECT_FALSE(QFileInfo::exists("Trajectories_Orig.tpt"));
        EXPECT_EQ(QFileInfo::exists("Trajectories.tpt"), writeTrajectories);
    }
    // The batch folder still holds its ten files, so the deletions were confined to the working
    // folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), files.size());
}

// --- parameter set ---

TEST_F(PleatLifeTimeCmdTest, BuiltInDefaultsReadAsDesignedAndTheWrittenSetReadsBackAlike)
{
    SettingsMap defaults;
    QString error;
    ASSERT_TRUE(BuiltinDefaults::read(defaults, error)) << error.toStdString();
    // Positions the defaults on this command's block, in the same way the other tests push the
    // command's name.
    defaults.push("Colamer-Element:LifeTimeSinglePass");
    PleatLifeTimeCmd fresh;
    fresh.setRelease(Release2017);
    ASSERT_TRUE(fresh.readParameters(defaults));
    EXPECT_DOUBLE_EQ(fresh.maxPressureDropIncrease, 100000.0);
    EXPECT_EQ(fresh.batchesPerFlowField, 1);
    EXPECT_EQ(fresh.timeStepMode, 0);
    EXPECT_EQ(fresh.particlesPerBatch, 1000u);
    EXPECT_DOUBLE_EQ(fresh.timePerBatch, 50.0);
    EXPECT_DOUBLE_EQ(fresh.maximalTime, 100.0);
    ASSERT_TRUE(fresh.experiment);
    EXPECT_EQ(fresh.experiment->name(), "SinglePassConstFlow");
    ASSERT_TRUE(fresh.resistivityModel);
    EXPECT_EQ(fresh.resistivityModel->name(), "CakeAndDepthLinearFS");
    EXPECT_EQ(fresh.pleatInitialPDE, 0);
    EXPECT_EQ(fresh.pleatIterativeSolver, 0);
    EXPECT_DOUBLE_EQ(fresh.initialParticlePosition, 1e-5);
    EXPECT_EQ(fresh.randomSeed, 42);
    EXPECT_TRUE(fresh.particleMultiplicity);
    EXPECT_EQ(fresh.keepVAPMode, 2);
    EXPECT_EQ(fresh.getResultFileName(), "FilterElementLifeTime.tsr");
    SettingsMap expert;
    // Reads an empty map, so the values checked next are the built-in expert defaults.
    fresh.readExpertSettings(expert);
    EXPECT_TRUE(fresh.handlePassThroughModelInTracker);
    EXPECT_EQ(fresh.particlePositioningTrials, 100);
    EXPECT_EQ(fresh.durozoZUVNumberOfCheckPoints, 100);

    make("Porous", "CLOGGING", 2.5);
    // The solver and the keep mode are moved away from their defaults, so a key that is not
    // written would come back with another value.
    cmd.pleatIterativeSolver = 1;
    cmd.keepInitTPPMode = 3;
    SettingsMap written;
    ASSERT_TRUE(cmd.writeParameters(written));
    PleatLifeTimeCmd back;
    ASSERT_TRUE(back.readParameters(written));
    SettingsMap again;
    ASSERT_TRUE(back.writeParameters(again));
    // Writing what was read must give the same text. The single values checked after it catch what
    // a text comparison cannot see: a setting lost both times.
    EXPECT_EQ(again.toText(false, true).toStdString(), written.toText(false, true).toStdString());
    EXPECT_DOUBLE_EQ(back.maximalTime, 2.5);
    EXPECT_EQ(back.pleatIterativeSolver, 1);
    EXPECT_EQ(back.keepInitTPPMode, 3);
    EXPECT_EQ(back.particleDistribution.types[0].passThroughModel[1], PassThroughModel::Clogging);
}

// --- the loop with the stand-in tracker ---

const char* const kPleatDurozoZUV = R"(    InitialFlowFromFile false
    <DurozoZUV>
      Tolerance               0.0001
      MaxNumberOfIterations   20000
      MaximalSolverRunTime    1 [h]
      UseTolerance            false
      UseMaxIterations        true
      UseMaxTime              false
      UseErrorBound           true
      ErrorBound              0.001
      RelaxationPressure      0.8
      RelaxationVelocity      0.5
      StoppingCriterion       0
      UseResidual             false
      Residual                0.0001
      SlipLength              0
    </DurozoZUV>
)";

// Runs the command from start to result file in a separate project folder for each test. The
// external programs are links in the project's bin folder, which stands first in PATH, so a test
// chooses between programs by exchanging links. Runs in one test share the folder and the
// structure in the singleton, but not the command object.
class PleatLifeTimeLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Counts the tests of the process, so that no test finds the result files of another. A
        // leftover result would matter most for the continued runs.
        static int counter = 0;
        project = QString::fromStdString((testing::testDir() / ("pleat" + std::to_string(++counter))).string());
        QDir().mkpath(project + "/bin");
        QDir::setCurrent(project);
        TS::instance().setProjectFolder(project);
        ASSERT_TRUE(QFile::link(QFileInfo(QString::fromUtf8(TESSARO_FAKE_TRACKER)).absoluteFilePath(),
                                project + "/bin/TS2017Tracker64"));
        // PATH belongs to the whole process, so its value is kept and put back in TearDown.
        savedPath = qgetenv("PATH");
        qputenv("PATH", (project + "/bin:").toUtf8() + savedPath);
        pleatStructure(1);
        // A flow file with just a header: the run takes the initial pressure drop of 3.5 from it,
        // and the tests look for this number at time point 0.
        TufFile flow(project + "/Initial.vap");
        flow.put("Info:PressureDifference", "3.5");
        ASSERT_NE(flow.openTyped(TufFile::writeMode, "VAP1"), nullptr);
        ASSERT_TRUE(flow.close());
    }

    void TearDown() override { qputenv("PATH", savedPath); }

    // With realFlow the flow solver runs every second batch and after the
    // last on a porous layer; otherwise the first flow comes from a file.
    SettingsMap run(const QString& resultFile, double timeValue, bool resume, bool realFlow = false,
                    bool finalFlow = true, bool trackerDeposits = true, QString initialFlow = QString())
    {
        if (initialFlow.isEmpty())
            initialFlow = project + "/Initial.vap";
        // A run works in its batch folders, so the working folder is reset before and after it.
        // Names without a folder then mean the project again.
        QDir::setCurrent(project);
        SettingsMap map;
        QString block = pleatBlock(realFlow ? "Porous" : "Solid", "IMPASSABLE", timeValue);
        // Printed with 17 digits, so that the limit read back is the same double a test has
        // computed.
        block.replace("PressureDropIncreaseValue 100000",
                      "PressureDropIncreaseValue " + QString::number(pressureDropIncrease, 'g', 17));
        if (realFlow)
            block.replace("    InitialFlowFromFile true\n", kPleatDurozoZUV).replace("BatchesPerFlowField 100",
                                                                                   "BatchesPerFlowField 2");
        else
            block.replace("    InitialFlowFromFile true\n",
                          "    InitialFlowFromFile true\n    InitialFlowFileName " + initialFlow + "\n");
        EXPECT_TRUE(map.readString(block));
        // A new command for every run. A continued run can therefore rely on nothing but the
        // result file and the files in its folders.
        PleatLifeTimeCmd cmd;
        map.push(cmd.name());
        cmd.readParameters(map);
        SettingsMap expert;
        // The final flow is skipped whenever the flow comes from a file, and on request also for
        // the real solver, which leaves a last time point without a pressure drop.
        expert.put("DoNotRunFinalFlow", !realFlow || !finalFlow);
        expert.put("HandlePassThroughModelInTracker", trackerDeposits);
        cmd.readExpertSettings(expert);
        // The porous layer needs a permeability above zero for the flow, otherwise the
        // preconditions refuse it.
        if (realFlow)
            cmd.filterScaleMedia->permeability[1].setIsotropic(1e-12);
        cmd.setResultFileName(resultFile);
        // Has to be set before the run begins, along with the result file name, which decides
        // which earlier run is continued.
        cmd.setContinuePreviousRun(resume);
        EXPECT_TRUE(cmd.checkParameters()) << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(cmd.adjustParameters()) << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
        QDir::setCurrent(project);
        return ResultInfo(project + "/" + resultFile).getResultMap();
    }

    // The real flow solver, and with tracker the real tracker instead of
    // the stand-in, on PATH.
    void useRealPrograms(bool tracker = true)
    {
        if (tracker) {
            // A link cannot be created over an existing name, so the old one goes first. This also
            // allows the function to be called twice in one test, as realRun does.
            QFile::remove(project + "/bin/TS2017Tracker64");
            ASSERT_TRUE(QFile::link(QFileInfo(QString::fromUtf8(TESSARO_TRACKER)).absoluteFilePath(),
                                    project + "/bin/TS2017Tracker64"));
        }
        QFile::remove(project + "/bin/TS2017PdeSolver64");
        ASSERT_TRUE(QFile::link(QFileInfo(QString::fromUtf8(TESSARO_PDE_SOLVER)).absoluteFilePath(),
                                project + "/bin/TS2017PdeSolver64"));
        // The media cannot be solid for the flow: material 1 is porous.
        pleatStructure(1);
        // The table has to follow pleatStructure, which makes every material but 0 solid.
        std::vector<ConstituentMaterial> table(16);
        table[0].makeFluid("Air");
        table[1].setManualPorous();
        for (std::size_t i = 2; i < 16; ++i)
            table[i].makeSolid("Glass");
        TS::instance().setConstituentMaterials(table);
    }

    void realRun(bool trackerDeposits);

    QString project;
    QByteArray savedPath;
    // Read by run when it builds the parameter text, so a test sets it before the run it should
    // apply to. The default is far above what the other tests reach.
    double pressureDropIncrease = 100000.0;
};

TEST_F(PleatLifeTimeLoopTest, EveryBatchBalancesInjectedAgainstDepositedPassedAndCarried)
{
    SettingsMap record = run("Element.tsr", 0.5, false);
    EXPECT_EQ(record.getInt("StoppingCriterion", -1), 0);
    // A final time of 0.5 s in steps of 0.125 s gives four batches.
    ASSERT_EQ(record.getInt("NumberOfBatches", -1), 4);
    EXPECT_DOUBLE_EQ(record.getDouble("Time0:PressureDrop", 0.0), 3.5);
    std::size_t carried = 0;
    double running = 0.0;
    for (int k = 1; k <= 4; ++k) {
        const QString folder = project + "/Element/" + PleatLifeTimeCmd::batchFilePath(k, "");
        const std::vector<ParticleRecord> start = pleatRead(folder + "TrackerInitialParticles.tpp");
        const std::vector<ParticleRecord> end = pleatRead(folder + "TrackerFinalParticles.tpp");
        std::size_t fresh = 0;
        std::size_t again = 0;
        // Status -1 marks the fresh particles and 0 those carried over, so the initial file alone
        // tells both groups apart.
        for (const ParticleRecord& p : start) {
            fresh += p.status == -1 ? 1 : 0;
            again += p.status == 0 ? 1 : 0;
        }
        // Whatever timed out in the batch before must start again in this one, with nothing lost
        // or doubled. The first batch has none.
        EXPECT_EQ(again, carried) << k;
        std::size_t deposited = 0;
        std::size_t timeout = 0;
        std::size_t outflow = 0;
        double volume = 0.0;
        // Records are counted one by one without their multiplicity, because the parameter block
        // switches bundling off. Three endings must account for every particle that started.
        for (const ParticleRecord& p : end) {
            const double r = p.type == 0 ? 0.2 : 0.1;
            if (p.status == 32) {
                ++deposited;
                volume += 4.0 / 3.0 * std::numbers::pi * r * r * r;
            }
            timeout += p.status == 12 ? 1 : 0;
            outflow += p.status == 8 ? 1 : 0;
        }
        EXPECT_EQ(deposited + timeout + outflow, fresh + carried) << k;
        // The batch totals are read relative to this block. It is left again before the time point
        // is read, whose key is given from the top level.
        record.push(QString("Batch%1").arg(k));
        const auto total = [&record](const char* key) {
            double sum = 0.0;
            for (const double v : record.getDoubleVector(key))
                sum += v;
            return sum;
        };
        EXPECT_EQ(total("NoOfDepositedParticles"), double(deposited)) << k;
        EXPECT_EQ(total("NoOfTimeoutParticles"), double(timeout)) << k;
        EXPECT_EQ(total("NoOfOutflowParticles"), double(outflow)) << k;
        EXPECT_EQ(total("NoOfInflowParticles"), double(fresh)) << k;
        EXPECT_EQ(total("NoOfInMediaParticles"), double(carried)) << k;
        EXPECT_NEAR(record.getDouble("VolumeAdded", -1.0), volume, 1e-5 * volume) << k;
        record.pop(1);
        // The fraction file holds the deposit of all batches so far, so it is compared with a
        // running sum and not with the batch's own volume.
        running += volume;
        Domain domain;
        domain.setByVoxelNumber({0, 0, 0}, 8, 8, 20, kPleatVoxel, {true, true, false});
        const auto model = ResistivityModel::create("CakeAndDepthLinearFS");
        VolumeFractionField field(*TS::instance().getVG(), domain, *model, {});
        field.readVolumeFractionFile(folder + "VolumeFractions.tvf");
        EXPECT_NEAR(field.sum(), running, 1e-5 * running) << k;
        EXPECT_DOUBLE_EQ(record.getDouble(QString("Time%1:Time").arg(k), -1.0), 0.125 * k);
        carried = timeout;
    }
    const QString page = ResultInfo(project + "/Element.tsr").getInfoPage();
    EXPECT_NE(page.indexOf("final time reached."), -1);
}

// The dialog keeps only the name of an initial flow file in the project
// folder; the run takes it from there although it works in batch folders.
TEST_F(PleatLifeTimeLoopTest, AnInitialFlowNamedWithoutFolderIsTakenFromTheProjectFolder)
{
    SettingsMap record = run("Bare.tsr", 0.125, false, false, true, true, "Initial.vap");
    EXPECT_EQ(record.getInt("NumberOfBatches", -1), 1);
    EXPECT_DOUBLE_EQ(record.getDouble("Time0:PressureDrop", 0.0), 3.5);
    // The given flow file is placed in the folder of batch 1 under the same name a solved flow
    // field would have.
    EXPECT_TRUE(QFileInfo::exists(project + "/Bare/Batch00001/FlowField.vap"));
    SettingsMap input = ResultInfo(project + "/Bare.tsr").getInputMap();
    EXPECT_EQ(input.getString("FlowSolver:InitialFlowFileName", QString()), "Initial.vap") << "the name as given";
}

// The last batch is cut to end on the final time; a final time of 0 runs no
// batch and closes the first time point in the folder of batch 1.
TEST_F(PleatLifeTimeLoopTest, TheLastBatchEndsOnTheFinalTimeAndAFinalTimeOfZeroRunsNone)
{
    SettingsMap shortened = run("Short.tsr", 0.3, false);
    EXPECT_EQ(shortened.getInt("StoppingCriterion", -1), 0);
    ASSERT_EQ(shortened.getInt("NumberOfBatches", -1), 3);
    EXPECT_DOUBLE_EQ(shortened.getDouble("Time2:Time", -1.0), 0.25);
    // Batches end at 0.125 and 0.25 s, and the third is cut to 0.05 s to end at 0.3 s. A full step
    // would reach 0.375 s.
    EXPECT_DOUBLE_EQ(shortened.getDouble("Time3:Time", -1.0), 0.3);
    EXPECT_FALSE(shortened.contains("Time4:Time"));
    // Time point 3 closes batch 3 but its files lie in the folder of batch 4, since a time point
    // is stored with the batch that would start from it.
    EXPECT_EQ(shortened.getString("Time3:StructureFile", QString()), "Batch00004/Tracker.tst");

    SettingsMap none = run("None.tsr", 0.0, false);
    EXPECT_EQ(none.getInt("StoppingCriterion", -1), 0);
    // The key is absent, not zero, when no batch has run, so readers of the result need a default.
    EXPECT_FALSE(none.contains("NumberOfBatches"));
    EXPECT_FALSE(none.contains("Batch1:ParticlesFile"));
    EXPECT_EQ(none.getString("Time0:StructureFile", QString()), "Batch00001/Tracker.tst");
    EXPECT_EQ(none.getString("Time0:NextParticleID", QString()), "0");
    EXPECT_TRUE(QFileInfo::exists(project + "/None/Batch00001/Flow.pde"));
}

// With no increase allowed the first flow point already reaches it: the run
// stops before any particle is injected, its time point recorded.
TEST_F(PleatLifeTimeLoopTest, APressureDropIncreaseReachedAtAFlowPointStopsBeforeItsParticles)
{
    // The first flow point compares an increase of 0 with a limit of 0, so reaching the limit is
    // enough to stop.
    pressureDropIncrease = 0.0;
    SettingsMap record = run("Stop.tsr", 0.5, false);
    EXPECT_EQ(record.getInt("StoppingCriterion", -1), 1);
    EXPECT_FALSE(record.contains("NumberOfBatches"));
    EXPECT_DOUBLE_EQ(record.getDouble("Time0:PressureDrop", 0.0), 3.5);
    EXPECT_EQ(record.getString("Time0:StructureFile", QString()), "Batch00001/Tracker.tst");
    // The missing particle file shows that the check comes before the injection of the batch.
    EXPECT_FALSE(QFileInfo::exists(project + "/Stop/Batch00001/TrackerInitialParticles.tpp"));
    EXPECT_NE(ResultInfo(project + "/Stop.tsr").getInfoPage().indexOf("desired pressure drop reached."), -1);
}

// A last time point without its structure file cannot be continued from:
// the run goes back to the time point before it and repeats that batch.
TEST_F(PleatLifeTimeLoopTest, AContinuedRunFallsBackOverATimePointWithoutStructure)
{
    SettingsMap whole = run("Whole.tsr", 0.5, false);
    run("Parts.tsr", 0.25, false);
    const QString file = project + "/Parts.tsr";
    const ResultInfo stored(file);
    SettingsMap edited = stored.getResultMap();
    ASSERT_TRUE(edited.contains("Time2:VolumeFractionsFile"));
    // Time point 2 still has its fraction file but no structure, so it is incomplete, and the
    // restart has to go back to time point 1.
    edited.remove("Time2:StructureFile");
    ASSERT_TRUE(ResultInfo().updateResults(file, edited, stored.getPostProcessingMap(), stored.getInfoPage()));

    testing::LogCapture log;
    // The log is captured from here on, so the restart line found can only come from the continued
    // run.
    SettingsMap continued = run("Parts.tsr", 0.5, true);
    EXPECT_TRUE(log.qtext().contains("Restarting from point 'Time1'\n")) << log.text();
    ASSERT_EQ(continued.getInt("NumberOfBatches", -1), 4);
    for (const char* key : {"Batch2:VolumeAdded", "Batch4:VolumeAdded", "Time4:TotalDepositedDust"}) {
        // The two defaults differ, -1 against -2, so a key missing in both results fails instead
        // of comparing equal.
        const double x = whole.getDouble(key, -1.0);
        EXPECT_NEAR(continued.getDouble(key, -2.0), x, 1e-9 * std::abs(x)) << key;
    }
}

TEST_F(PleatLifeTimeLoopTest, AContinuedRunRepeatsTheBatchesOfAnUninterruptedOne)
{
    SettingsMap whole = run("Whole.tsr", 0.5, false);
    // Stops after two batches at 0.25 s. The continued run then gets the final time of the whole
    // one and has to add batches 3 and 4.
    SettingsMap first = run("Parts.tsr", 0.25, false);
    EXPECT_EQ(first.getInt("NumberOfBatches", -1), 2);
    SettingsMap continued = run("Parts.tsr", 0.5, true);
    EXPECT_EQ(continued.getInt("NumberOfBatches", -1), 4);
    for (const char* block : {"Batch3", "Batch4", "Time3", "Time4"}) {
        whole.push(block);
        continued.push(block);
        const QStringList keys = whole.keys(true);
        // The lists of keys are compared first, so an entry the continued run leaves out or adds
        // is reported even if all shared values agree.
        EXPECT_EQ(continued.keys(true).join(",").toStdString(), keys.join(",").toStdString()) << block;
        for (const QString& key : keys) {
            const QString a = whole.getString(key, QString());
            const QString b = continued.getString(key, QString());
            bool numeric = false;
            // Values that read as numbers are compared with a relative tolerance, all others, such
            // as file names, as exact text.
            const double x = a.toDouble(&numeric);
            if (numeric)
                EXPECT_NEAR(b.toDouble(), x, 1e-9 * std::abs(x)) << block << ":" << key.toStdString();
            else
                EXPECT_EQ(b.toStdString(), a.toStdString()) << block << ":" << key.toStdString();
        }
        whole.pop(1);
        continued.pop(1);
    }
}

// Stopped after batch 2 without its final flow, the continued run solves
// the flow due at that point and then repeats batches 3 and 4.
TEST_F(PleatLifeTimeLoopTest, AContinuedRunSolvesTheFlowDueAtItsRestartPoint)
{
    useRealPrograms(false);
    SettingsMap whole = run("Whole.tsr", 0.5, false, true);
    // The flow is solved every second batch, so one is due at time point 2. Without its final flow
    // the first run ends there with no pressure drop stored.
    SettingsMap first = run("Parts.tsr", 0.25, false, true, false);
    EXPECT_FALSE(first.contains("Time2:PressureDrop"));
    SettingsMap continued = run("Parts.tsr", 0.5, true, true);
    ASSERT_EQ(continued.getInt("NumberOfBatches", -1), 4);
    const double p2 = whole.getDouble("Time2:PressureDrop", 0.0);
    EXPECT_GT(p2, 0.0);
    EXPECT_NEAR(continued.getDouble("Time2:PressureDrop", 0.0), p2, 1e-6 * p2);
    // The flow for time point 2 is solved in the folder of batch 3, the same place the
    // uninterrupted run uses.
    EXPECT_EQ(continued.getString("Time2:MomentsFile", QString()), "Batch00003/FlowField.vap");
    for (const char* key : {"Batch3:VolumeAdded", "Batch4:VolumeAdded", "Batch4:DepositedDust", "Time4:PressureDrop",
                            "Time4:TotalDepositedDust"}) {
        const double x = whole.getDouble(key, -1.0);
        EXPECT_NEAR(continued.getDouble(key, -2.0), x, 1e-6 * std::abs(x)) << key;
    }
}

// The flow field the restart would start from is gone: the notice is a line
// of its own, ahead of the flow solver's refusal.
TEST_F(PleatLifeTimeLoopTest, AContinuedRunReportsAMissingEarlierFlowFieldOnItsOwnLine)
{
    useRealPrograms(false);
    SettingsMap first = run("Parts.tsr", 0.25, false, true, false);
    const QString moments = first.getString("Time0:MomentsFile", QString());
    ASSERT_FALSE(moments.isEmpty());
    // The result stores the path relative to its own folder, so it is completed before the file is
    // removed and searched for in the log.
    const QString gone = QDir(project + "/Parts").absoluteFilePath(moments);
    ASSERT_TRUE(QFile::remove(gone)) << gone.toStdString();
    testing::LogCapture log;
    // The run is expected to end in an exception, so its own checks after that point are not
    // reached. The notice must already be in the log by then.
    EXPECT_ANY_THROW(run("Parts.tsr", 0.5, true, true));
    EXPECT_TRUE(log.qtext().contains(gone + " does not exist, Flow has not got restart file.\n")) << log.text();
}

// A result whose only complete time point is the first one and holds no
// flow field (a file edited or written by another run): the continued run
// solves that flow before its first batch and measures the pressure-drop
// increase from it, as an uninterrupted run does.
TEST_F(PleatLifeTimeLoopTest, AContinuedRunFromAFirstTimePointWithoutFlowSolvesItFirst)
{
    useRealPrograms(false);
    SettingsMap whole = run("Whole.tsr", 0.5, false, true);
    const double p0 = whole.getDouble("Time0:PressureDrop", 0.0);
    ASSERT_GT(p0, 0.0);
    // The limit of the check at time point 2: above what the deposits have
    // added to the drop by then, below the drop itself.
    pressureDropIncrease = whole.getDouble("Time2:PressureDrop", 0.0) - 0.5 * p0;
    run("Parts.tsr", 0.125, false, true, false);
    const QString file = project + "/Parts.tsr";
    const ResultInfo stored(file);
    SettingsMap edited = stored.getResultMap();
    // Without time point 1 the first one is the last complete point. Taking the flow entries out
    // of it as well leaves a start from which the flow has to be solved again.
    edited.remove("Time1");
    for (const char* key : {"PressureDrop", "MomentsFile", "SolverResultFile", "LayeredPressureValues",
                            "FlowAccuracyReached"})
        edited.remove(QString("Time0:") + key);
    ASSERT_TRUE(ResultInfo().updateResults(file, edited, stored.getPostProcessingMap(), stored.getInfoPage()));

    SettingsMap continued = run("Parts.tsr", 0.5, true, true);
    // Example for the limit: with drops of 10 at the start and 12 at time point 2 it is 12 - 5 =
    // 7. The true increase of 2 stays below it and the run goes on to the final time. A run that
    // measured from 0 would see 12 and stop there.
    EXPECT_EQ(continued.getInt("StoppingCriterion", -1), 0);
    ASSERT_EQ(continued.getInt("NumberOfBatches", -1), 4);
    EXPECT_NEAR(continued.getDouble("Time0:PressureDrop", 0.0), p0, 1e-6 * p0);
    EXPECT_EQ(continued.getString("Time0:MomentsFile", QString()), "Batch00001/FlowField.vap");
    for (const char* key : {"Batch1:VolumeAdded", "Batch4:VolumeAdded", "Time2:PressureDrop", "Time4:PressureDrop",
                            "Time4:TotalDepositedDust"}) {
        const double x = whole.getDouble(key, -1.0);
        EXPECT_NEAR(continued.getDouble(key, -2.0), x, 1e-6 * std::abs(x)) << key;
    }
}

// The real programs: the layer catches what reaches it, the cake in front
// of it raises the flow resistance, so the pressure drop of the flow points
// never falls; every batch still balances.
TEST_F(PleatLifeTimeLoopTest, RealFlowAndTrackerBalanceTheBatchesAndThePressureDropDoesNotFall)
{
    for (const bool trackerDeposits : {true, false})
        realRun(trackerDeposits);
}

// One complete run with real programs, once with the tracker deciding on deposits and once with
// the command doing it. The two use different result names, so both fit into one project folder.
void PleatLifeTimeLoopTest::realRun(bool trackerDeposits)
{
    SCOPED_TRACE(trackerDeposits ? "deposits by the tracker" : "deposits decided here");
    useRealPrograms();
    SettingsMap record = run(trackerDeposits ? "Real.tsr" : "Own.tsr", 0.5, false, true, true, trackerDeposits);
    SettingsMap deck;
    ASSERT_TRUE(deck.readFile(project + (trackerDeposits ? "/Real" : "/Own") + "/Batch00002/tracker.pde"));
    // The default is the opposite of what is expected, so a deck without the key fails as well.
    EXPECT_EQ(deck.getBool("UsePassThroughModel", !trackerDeposits), trackerDeposits);
    // The flow solver's own log lands beside the run time of its solve.
    const SettingsMap log = ResultInfo(project + (trackerDeposits ? "/Real.tsr" : "/Own.tsr")).getLogMap();
    // The solver's log entries must sit under the flow of the batch. The same entry directly under
    // the batch would be mixed with the run time of the other steps.
    EXPECT_TRUE(log.contains("Computation:Batch1:Flow:Runtime:Total"));
    EXPECT_TRUE(log.contains("Computation:Batch1:Flow:Runtime:SolveTotal"));
    EXPECT_FALSE(log.contains("Computation:Batch1:Runtime:SolveTotal"));
    EXPECT_EQ(record.getInt("StoppingCriterion", -1), 0);
    ASSERT_EQ(record.getInt("NumberOfBatches", -1), 4);
    double previous = 0.0;
    for (int k = 0; k <= 4; ++k) {
        const QString key = QString("Time%1:PressureDrop").arg(k);
        // Flow is solved every second batch and after the last one, which gives pressure drops at
        // the time points 0, 2 and 4 and none at 1 and 3.
        EXPECT_EQ(record.contains(key), k % 2 == 0) << k;
        if (!record.contains(key))
            continue;
        const double p = record.getDouble(key);
        EXPECT_GT(p, 0.0) << k;
        // The small relative allowance absorbs rounding of the solver when hardly any deposit was
        // added between two flow points.
        EXPECT_GE(p, previous * (1.0 - 1e-9)) << k;
        previous = p;
        // The accuracy is the number 1 or 0 of the solver's stopping flag.
        SettingsMap solver;
        // The results of time point k lie in the folder of batch k + 1, with the number padded to
        // five digits: k = 2 reads from Batch00003.
        ASSERT_TRUE(solver.readFile(project + (trackerDeposits ? "/Real" : "/Own") +
                                    QString("/Batch%1/FlowResults.txt").arg(k + 1, 5, 10, QChar('0'))));
        EXPECT_EQ(record.getString(QString("Time%1:FlowAccuracyReached").arg(k), QString()),
                  solver.getInt("StoppingCriteriaFlag") == 0 ? "1" : "0")
            << k;
    }
    // The loop accepts equal drops, so this line demands a real rise from the first to the last
    // flow point.
    EXPECT_GT(previous, record.getDouble("Time0:PressureDrop") * (1.0 + 1e-9)) << "the deposit adds resistance";
    double deposited = 0.0;
    for (int k = 1; k <= 4; ++k) {
        record.push(QString("Batch%1").arg(k));
        const auto total = [&record](const char* key) {
            double sum = 0.0;
            for (const double v : record.getDoubleVector(key))
                sum += v;
            return sum;
        };
        // What was injected or carried in equals what was deposited, carried out or left. The
        // counts come from the result file alone and hold for both ways of deciding on deposits.
        EXPECT_EQ(total("NoOfInflowParticles") + total("NoOfInMediaParticles"),
                  total("NoOfDepositedParticles") + total("NoOfTimeoutParticles") + total("NoOfOutflowParticles"))
            << k;
        deposited += total("NoOfDepositedParticles");
        record.pop(1);
    }
    // A run that deposits nothing would also balance, so at least one deposit is required.
    EXPECT_GT(deposited, 0.0);
}

}  // namespace
}  // namespace tessaro
