/*
 * Feeds settings text in the key layouts of several releases to a particle distribution and checks
 * what it derives for each type, what it writes back and which message its check gives. Many tests
 * start from one valid 2017 set and change a single aspect, so a failure points at that change.
 * Two index rules run through the expectations: types count from 0 in code but from 1 in keys and
 * messages, while per-material arrays are indexed by the material ID itself.
 */
#include "modules/particles/ParticleDistribution.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

// A 2017 distribution of two types on materials 1 and 3 (3 clogs).
const char* const kCurrentSet = R"(
<ParticleDistribution>
  NumberOfParticleTypes 2
  ProbabilityType COUNT
  MaterialIDs 1,3
  ParticleMaterialID 14
  Charge CALCULATED
  Density CONST
  Radius PER_TYPE
  CollisionRadius CALCULATED
  DepositionRadius NONE
  Diffusivity CALCULATED
  ParticleSurfaceCharge 1e-3
  DensityValue 1500
  CollisionRadiusFactor 2
  <MaterialID1>
    CollisionModel COLLISION_HAMAKER
    CollisionParameters PER_TYPE
    PassThroughModel IMPASSABLE
  </MaterialID1>
  <MaterialID3>
    CollisionModel COLLISION_CAUGHT
    CollisionParameters CONST
    CollisionParametersValue 0.5
    PassThroughModel CLOGGING
  </MaterialID3>
  <ParticleType1>
    Probability 0.2
    Radius 1e-6
    <MaterialID1>
      CollisionParameters 0.9,1e-20
    </MaterialID1>
    <MaterialID3>
      PassThroughTableX 1,0.5
      PassThroughTableY 0.2,0.1
    </MaterialID3>
  </ParticleType1>
  <ParticleType2>
    Probability 0.3
    Radius 2e-6
    <MaterialID3>
      PassThroughTableX 0,1
      PassThroughTableY 0,1
    </MaterialID3>
  </ParticleType2>
</ParticleDistribution>
)";

// Parses into a fresh map, so no keys or prefix carry over between calls. A parse error is
// reported with EXPECT, not ASSERT, because a fatal assertion cannot be used in a function that
// returns a value; the caller still gets a distribution.
ParticleDistribution readSet(const QString& text, int release)
{
    SettingsMap map;
    EXPECT_TRUE(map.readString(text)) << map.errorText().toStdString();
    ParticleDistribution d;
    d.read(map, release, true);
    return d;
}

// Traces type 1 of the set through the derivation. With radius 1e-6 and surface charge 1e-3, r^2
// sigma is 1e-15, which is the factor in the expected charge.
TEST(ParticleDistributionTest, ReadsCurrentKeysAndDerivesTypeValues)
{
    const ParticleDistribution d = readSet(kCurrentSet, Release2017);
    ASSERT_EQ(d.types.size(), 2u);
    EXPECT_EQ(d.materialIDs, (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(d.chargeMode, ParticleVarMode::Calculated);
    EXPECT_EQ(d.depositionRadiusMode, ParticleVarMode::None);
    // The index is the material ID, not the position in materialIDs: material 3 is listed second
    // but sits in slot 3.
    EXPECT_EQ(d.collisionModel[1], CollisionModel::Hamaker);
    EXPECT_EQ(d.passThroughModel[3], PassThroughModel::Clogging);
    // Materials not listed keep the defaults.
    EXPECT_EQ(d.collisionModel[2], CollisionModel::Caught);
    EXPECT_EQ(d.passThroughModel[2], PassThroughModel::AllPass);

    const ParticleType& t = d.types[0];
    EXPECT_EQ(t.materialID, 14);
    EXPECT_DOUBLE_EQ(t.radius, 1e-6);
    // CALCULATED multiplies the radius by CollisionRadiusFactor: 2 * 1e-6. The deposition radius
    // has mode NONE and falls back to the plain radius.
    EXPECT_DOUBLE_EQ(t.collisionRadius, 2e-6);
    EXPECT_DOUBLE_EQ(t.depositionRadius, 1e-6);
    EXPECT_DOUBLE_EQ(t.density, 1500.0);
    // q = 4 pi r^2 sigma
    EXPECT_NEAR(t.charge, 4.0 * std::numbers::pi * 1e-15, 1e-27);
    // The pair "0.9,1e-20" is read by position: restitution first, Hamaker constant second.
    EXPECT_DOUBLE_EQ(t.restitution(1), 0.9);
    EXPECT_DOUBLE_EQ(t.hamakerConstant(1), 1e-20);
    // Material 3 does store a parameter, 0.5, but the accessor goes by the collision model and
    // returns 0 for caught particles.
    EXPECT_DOUBLE_EQ(t.restitution(3), 0.0) << "caught material has no restitution";
    EXPECT_EQ(t.collisionParameters[3], std::vector<double>{0.5}) << "CONST parameters reach every type";
    EXPECT_EQ(d.types[1].collisionParameters[3], std::vector<double>{0.5});
    EXPECT_EQ(t.passThroughModel[3], PassThroughModel::Clogging);

    QString message;
    EXPECT_TRUE(d.check(message)) << message.toStdString();
}

// Compares the whole record after a round trip, then looks at single keys, because a value that is
// both written and read under a wrong key would still pass the comparison.
TEST(ParticleDistributionTest, WrittenSetReadsBackTheSameRecord)
{
    const ParticleDistribution d = readSet(kCurrentSet, Release2017);
    SettingsMap map;
    d.write(map, true);
    // Keys resolve relative to the current prefix, so reading has to start at the root whatever
    // prefix the write left behind.
    map.resetPrefix();
    ParticleDistribution back;
    back.read(map, Release2017, true);
    EXPECT_EQ(back, d);

    map.resetPrefix();
    EXPECT_EQ(map.getString("ParticleDistribution:ParticleType1:Radius"), "1e-06");
    EXPECT_EQ(map.getUnit("ParticleDistribution:ParticleType1:Radius"), "m");
    EXPECT_EQ(map.getUnit("ParticleDistribution:ParticleSurfaceCharge"), "C/m^2");
    EXPECT_FALSE(map.contains("ParticleDistribution:ParticleType1:Density")) << "density is CONST";
    // Material 2 is not in the ID list, so its default models are not written.
    EXPECT_FALSE(map.contains("ParticleDistribution:MaterialID2:CollisionModel"));
}

// Each case breaks a valid set in one respect and expects check() to return false with exactly the
// given text.
TEST(ParticleDistributionTest, ChecksReportTheFirstFailure)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*edit)(ParticleDistribution&);
        const char* message;
    };
    const Case cases[] = {
        {"MissingRadiusMode", [](ParticleDistribution& d) { d.radiusMode = ParticleVarMode::Unknown; },
         "Value of key ParticleDistribution:Radius must be in {NONE,CALCULATED,PER_TYPE,CONST}"},
        {"UnknownProbabilityType", [](ParticleDistribution& d) { d.probabilityType = ProbabilityType::Unknown; },
         "Value of key ParticleDistribution:ProbabilityType must be in {MASS,VOLUME,COUNT}"},
        {"MoleculesWithCalculatedDiffusivity",
         [](ParticleDistribution& d) {
             // Diffusivity stays CALCULATED from the base set. Once all three radius modes are
             // NONE there is no size to calculate it from, and that combination is refused.
             d.radiusMode = ParticleVarMode::None;
             d.collisionRadiusMode = ParticleVarMode::None;
             d.depositionRadiusMode = ParticleVarMode::None;
         },
         "If no particle radii are given, the diffusivity must be defined per particles type."},
        {"OneEntryLookUpTable",
         [](ParticleDistribution& d) {
             // Both columns get one entry, so their sizes agree and the table is refused for its
             // length, not for a mismatch.
             d.types[0].passThroughTableX[3] = {0.5};
             d.types[0].passThroughTableY[3] = {0.1};
         },
         "Error in particle type 1: Not enought input for Look Up Table for particle type 14 material 3"},
        {"EmptyLookUpTable",
         [](ParticleDistribution& d) {
             // Clearing only one column would give the unequal-size message of the next case
             // instead.
             d.types[1].passThroughTableX[3].clear();
             d.types[1].passThroughTableY[3].clear();
         },
         "Error in particle type 2: Look Up Table is empty for particle type 14 on material 3"},
        {"UnequalTable", [](ParticleDistribution& d) { d.types[1].passThroughTableY[3] = {1.0}; },
         "Error in particle type 2: PassThroughTableX and PassThroughTableY are not with the same sizes!"},
        {"NegativeTableX", [](ParticleDistribution& d) { d.types[1].passThroughTableX[3] = {-1.0, 1.0}; },
         "Error in particle type 2: PassThroughTableX Cannot be negative!"},
        {"UnknownCollisionModel",
         [](ParticleDistribution& d) {
             // Material 7 is not among the listed IDs 1 and 3, yet it is checked too. The types
             // hold their own copies of the models, so applyToTypes() has to pass the change on
             // before the check can report it for type 1.
             d.collisionModel[7] = CollisionModel::Unknown;
             d.applyToTypes();
         },
         "Error in particle type 1: Value of CollisionModel key for Material 7 must be one of "
         "{COLLISION_CAUGHT,COLLISION_HAMAKER,COLLISION_SIEVING,COLLISION_UDF}"},
        {"ImpassableDeposit",
         [](ParticleDistribution& d) {
             // 14 is the set's ParticleMaterialID, the material that deposited particles turn
             // into.
             d.passThroughModel[14] = PassThroughModel::Impassable;
             d.applyToTypes();
         },
         "Particle material ID 14 cannot be set as impassable!"},
        {"DiffusivityOfTwoValues",
         [](ParticleDistribution& d) {
             // Type 1 gets a valid single value, so the check passes it and stops at type 2, whose
             // two values are neither 1 nor 16.
             d.diffusivityMode = ParticleVarMode::PerType;
             for (auto& t : d.types)
                 t.diffusivity = {1e-9};
             d.types[1].diffusivity = {1e-9, 2e-9};
         },
         "Error in particle type 2: Diffusivity can be given either as a single value or as a comma-separated "
         "vector of 16 elements."},
        {"ZeroRadius", [](ParticleDistribution& d) { d.types[1].radius = 0.0; },
         "Error in particle type 2: Radius must be greater than zero."},
        {"NegativeQuota", [](ParticleDistribution& d) { d.types[0].probability = -0.1; },
         "Error in particle type 1: Quota must be >= 0.0"},
        {"MaterialIdOutOfRangeWithoutTypes",
         [](ParticleDistribution& d) {
             // Without types no per-type check can fail first, which shows that the ID range is
             // checked for the set itself. 16 is the first value above the range.
             d.types.clear();
             d.particleMaterialID = 16;
         },
         "Particle 'MaterialID' must be in the range 1 to 15"},
    };
    for (const Case& c : cases) {
        // The set is read anew for each case, so an edit cannot leak into the next one.
        ParticleDistribution d = readSet(kCurrentSet, Release2017);
        c.edit(d);
        // The text put in beforehand shows that check() replaces the message rather than appending
        // to it.
        QString message = "previous";
        EXPECT_FALSE(d.check(message)) << c.name;
        EXPECT_EQ(message.toStdString(), c.message) << c.name;
    }
}

// Fixes the order in which check() looks at the modes, since only the first failure is reported.
TEST(ParticleDistributionTest, UnknownModesAreReportedInKeyOrder)
{
    // Pointers to members let one loop set the modes in turn. The array order is the expected
    // order of reporting, so it has to change together with the order in check().
    const std::pair<ParticleVarMode ParticleDistribution::*, const char*> modes[] = {
        {&ParticleDistribution::radiusMode, "Radius"},
        {&ParticleDistribution::chargeMode, "Charge"},
        {&ParticleDistribution::densityMode, "Density"},
        {&ParticleDistribution::collisionRadiusMode, "CollisionRadius"},
        {&ParticleDistribution::depositionRadiusMode, "DepositionRadius"},
        {&ParticleDistribution::diffusivityMode, "Diffusivity"},
    };
    // Unknown from mode k on: the message names mode k.
    for (std::size_t k = 0; k < std::size(modes); ++k) {
        ParticleDistribution d = readSet(kCurrentSet, Release2017);
        // For k = 0 all six modes are unknown and Radius is named; for k = 5 only Diffusivity is
        // left to name.
        for (std::size_t i = k; i < std::size(modes); ++i)
            d.*modes[i].first = ParticleVarMode::Unknown;
        QString message;
        EXPECT_FALSE(d.check(message));
        EXPECT_EQ(message.toStdString(), std::string("Value of key ParticleDistribution:") + modes[k].second +
                                             " must be in {NONE,CALCULATED,PER_TYPE,CONST}");
    }
}

// The two accepted lengths, the counterpart of the two-value case refused above.
TEST(ParticleDistributionTest, DiffusivityOfOneOrSixteenValuesPasses)
{
    for (const std::size_t count : {1u, 16u}) {
        ParticleDistribution d = readSet(kCurrentSet, Release2017);
        // With the base set's CALCULATED mode the values would not come from the types, so the
        // mode is switched before they are filled in.
        d.diffusivityMode = ParticleVarMode::PerType;
        for (auto& t : d.types)
            t.diffusivity.assign(count, 1e-9);
        QString message;
        EXPECT_TRUE(d.check(message)) << count << ": " << message.toStdString();
    }
}

// A 2017 set gets no default for a missing radius mode: the read goes through, and only check()
// reports it, with the same text as for an unknown mode.
TEST(ParticleDistributionTest, SetWithoutRadiusKeyFailsTheCheck)
{
    QString text = kCurrentSet;
    text.remove("  Radius PER_TYPE\n");
    const ParticleDistribution d = readSet(text, Release2017);
    QString message;
    EXPECT_FALSE(d.check(message));
    EXPECT_EQ(message, "Value of key ParticleDistribution:Radius must be in {NONE,CALCULATED,PER_TYPE,CONST}");
}

// With the radius modes at NONE, the sizes and densities still present in the text are ignored and
// read as 0.
TEST(ParticleDistributionTest, MoleculesHaveNoSize)
{
    QString text = kCurrentSet;
    // Diffusivity has to become PER_TYPE as well, since check() refuses a calculated one without
    // radii. The last two replacements add the per-type values that go with the new modes.
    text.replace("Radius PER_TYPE", "Radius NONE")
        .replace("CollisionRadius CALCULATED", "CollisionRadius NONE")
        .replace("Diffusivity CALCULATED", "Diffusivity PER_TYPE")
        .replace("Density CONST", "Density PER_TYPE")
        .replace("Radius 1e-6", "Radius 1e-6\n    Diffusivity 1e-9\n    Density 1000")
        .replace("Radius 2e-6", "Radius 2e-6\n    Diffusivity 1e-9\n    Density 1000");
    const ParticleDistribution d = readSet(text, Release2017);
    for (const ParticleType& t : d.types) {
        EXPECT_EQ(t.radius, 0.0);
        EXPECT_EQ(t.density, 0.0) << "no density for molecules";
        EXPECT_EQ(t.collisionRadius, 0.0);
        EXPECT_EQ(t.depositionRadius, 0.0);
        // The charge mode is still CALCULATED; 4 pi r^2 sigma is 0 for a radius of 0.
        EXPECT_EQ(t.charge, 0.0);
    }
    QString message;
    EXPECT_TRUE(d.check(message)) << message.toStdString() << " (no radius checks for molecules)";
}

// The same probabilities, 0.2 and 0.3, are read as counts first and as masses later, and converted
// to number and volume fractions each time.
TEST(ParticleDistributionTest, FractionsFollowTheProbabilityUnit)
{
    ParticleDistribution d = readSet(kCurrentSet, Release2017);
    // Radii 1 and 2 µm: volumes in ratio 1 : 8.
    const auto n = d.numberFractions();
    // Counts only need normalizing: 0.2 / 0.5 = 0.4.
    EXPECT_NEAR(n[0], 0.4, 1e-12);
    EXPECT_NEAR(n[1], 0.6, 1e-12);
    const auto v = d.volumeFractions();
    // Each count is weighted by its relative volume: 0.2 * 1 against 0.3 * 8 = 2.4, about 0.077
    // for type 1.
    EXPECT_NEAR(v[0], 0.2 / (0.2 + 0.3 * 8), 1e-12);
    // Both types have density 1500, so mass and volume fractions agree; the comparison is exact,
    // without a tolerance.
    EXPECT_EQ(d.massFractions(), v);

    d.probabilityType = ProbabilityType::Mass;
    const auto byMass = d.numberFractions();
    // From mass to number the weight is divided by the volume: 0.2 against 0.3 / 8 = 0.0375, about
    // 0.842 for type 1.
    EXPECT_NEAR(byMass[0], 0.2 / (0.2 + 0.3 / 8), 1e-12);
    EXPECT_NEAR(d.volumeFractions()[1], 0.6, 1e-12);

    // Unequal densities make the mean depend on the volume weights: (600 + 14400) / 5.2, about
    // 2885, far closer to the larger type's 3000.
    d.types[1].density = 3000.0;
    d.probabilityType = ProbabilityType::Count;
    // (V1 rho1 n1 + V2 rho2 n2) / (V1 n1 + V2 n2) with V2 = 8 V1
    EXPECT_NEAR(d.meanDensity(), (1500.0 * 0.4 + 3000.0 * 8 * 0.6) / (0.4 + 8 * 0.6), 1e-9);

    // The set's probabilities add up to 0.5; normalizing divides by that sum, so 0.2 becomes 0.4.
    EXPECT_FALSE(d.probabilitiesSumToOne());
    d.normalizeProbabilities();
    EXPECT_TRUE(d.probabilitiesSumToOne());
    EXPECT_NEAR(d.types[0].probability, 0.4, 1e-12);
}

// An empty set gives 0 for its maxima. In the filled set the order by collision radius is the
// reverse of the order by radius, so mixing up the two would show.
TEST(ParticleDistributionTest, ExtremeSizes)
{
    ParticleDistribution empty;
    EXPECT_EQ(empty.maxDiameter(), 0.0);
    EXPECT_EQ(empty.maxCollisionRadius(), 0.0);

    ParticleDistribution d = readSet(kCurrentSet, Release2017);
    d.types[1].collisionRadius = 1e-6;  // below type 1's 2 µm
    EXPECT_DOUBLE_EQ(d.maxDiameter(), 4e-6);
    EXPECT_DOUBLE_EQ(d.minDiameter(), 2e-6);
    // The result is an index into types, so 0 stands for the type that messages call type 1.
    EXPECT_EQ(d.typeWithMinRadius(), 0);
    EXPECT_EQ(d.typeWithMinCollisionRadius(), 1);
    EXPECT_DOUBLE_EQ(d.maxCollisionDiameter(), 4e-6);
    EXPECT_DOUBLE_EQ(d.minCollisionDiameter(), 2e-6);
}

// Rows are ordered by X and, for equal X, by Y, with each Y staying beside its X. Sorting the
// columns separately would give Y as 0.1, 0.2, 0.3 and lose the pairing.
TEST(ParticleDistributionTest, SortsLookUpTablesByPairs)
{
    ParticleType t;
    t.passThroughTableX[3] = {1.0, 0.5, 0.5};
    t.passThroughTableY[3] = {0.2, 0.3, 0.1};
    t.sortPassThroughTables();
    EXPECT_EQ(t.passThroughTableX[3], (std::vector<double>{0.5, 0.5, 1.0}));
    EXPECT_EQ(t.passThroughTableY[3], (std::vector<double>{0.1, 0.3, 0.2}));
}

// The set holds keys that a 2015 read must pass over beside the ones it uses, so the expectations
// show which key wins.
TEST(ParticleDistributionTest, Reads2015Names)
{
    const char* const set = R"(
<ParticleDistribution>
  NumberOfParticleTypes 1
  MaterialIDs 2
  ParticleMaterialID 14
  Charge NONE
  Density PER_TYPE
  CollisionRadius NONE
  DepositionRadius NONE
  ProbabilityType MASS
  Radius NONE
  <MaterialID2>
    CollisionModel COLLISION_SIEVING
    CollisionParameters PER_TYPE
    AbsorptionModel ABSORPTION_VELDEP_EFF
  </MaterialID2>
  <ParticleType1>
    Probability 1
    Radius 3e-6
    Density 2000
    <MaterialID2>
      CollisionParameters 0.7
      XValues 0,2
      YValues 1,0
      PassThroughTableX 5,6
      PassThroughParameters 0.25,3
    </MaterialID2>
  </ParticleType1>
</ParticleDistribution>
)";
    const ParticleDistribution d = readSet(set, Release2015);
    EXPECT_EQ(d.probabilityType, ProbabilityType::Count) << "not read before 2017";
    // "Radius NONE" has no effect at this release: the mode is PER_TYPE and the type's 3e-6 is
    // used.
    EXPECT_EQ(d.radiusMode, ParticleVarMode::PerType);
    // The set has no Diffusivity key, and the mode still comes out as CALCULATED.
    EXPECT_EQ(d.diffusivityMode, ParticleVarMode::Calculated);
    EXPECT_EQ(d.passThroughModel[2], PassThroughModel::VelocityDepEfficiency);
    const ParticleType& t = d.types.at(0);
    EXPECT_DOUBLE_EQ(t.radius, 3e-6);
    // The table comes from XValues; the 5,6 under PassThroughTableX is ignored.
    EXPECT_EQ(t.passThroughTableX[2], (std::vector<double>{0.0, 2.0}));
    EXPECT_EQ(t.passThroughTableY[2], (std::vector<double>{1.0, 0.0}));
    EXPECT_DOUBLE_EQ(t.passThroughEfficiency(2), 0.25);
    EXPECT_DOUBLE_EQ(t.passThroughSecondParameter(2), 0.0) << "second parameter is CONST_EFFICIENCY's only";
    EXPECT_DOUBLE_EQ(t.restitution(2), 0.7);
}

// In this layout the models stand inside each type as one AdhesionModel per material. The read
// splits it into a collision and a pass-through model for the whole set and moves material 15 to
// 14.
TEST(ParticleDistributionTest, Reads2014SetAndRenumbersPermeableMaterial15)
{
    const char* const set = R"(
<ParticleDistribution>
  NumberOfParticleTypes 2
  MaterialIDs 1,15
  <ParticleType1>
    Radius 1e-6
    Probability 0.5
    Density 1000
    <Material1>
      AdhesionModel COLLISION_HAMAKER
      Parameters 0.8,2e-20
    </Material1>
    <Material15>
      AdhesionModel ABSORPTION_CLOGGING
      Parameters 0.1
      XValues 0,1
      YValues 0.5,0.9
    </Material15>
  </ParticleType1>
  <ParticleType2>
    Radius 2e-6
    Probability 0.5
    Density 1000
    <Material15>
      AdhesionModel ABSORPTION_CLOGGING
      XValues 0,2
      YValues 0.4,0.8
    </Material15>
  </ParticleType2>
</ParticleDistribution>
)";
    const ParticleDistribution d = readSet(set, Release2014);
    EXPECT_EQ(d.materialIDs, (std::vector<std::int32_t>{1, 14}));
    EXPECT_EQ(d.collisionModel[1], CollisionModel::Hamaker);
    // A collision model in AdhesionModel implies that particles do not pass, just as the
    // absorption model of material 15 implies that colliding ones are caught.
    EXPECT_EQ(d.passThroughModel[1], PassThroughModel::Impassable);
    EXPECT_EQ(d.passThroughModel[14], PassThroughModel::Clogging);
    EXPECT_EQ(d.collisionModel[14], CollisionModel::Caught);
    // The set names no modes, so these two come from the read itself.
    EXPECT_EQ(d.chargeMode, ParticleVarMode::Calculated);
    EXPECT_EQ(d.collisionRadiusMode, ParticleVarMode::None);
    ASSERT_EQ(d.types.size(), 2u);
    EXPECT_EQ(d.types[0].passThroughTableY[14], (std::vector<double>{0.5, 0.9}));
    EXPECT_EQ(d.types[1].passThroughTableX[14], (std::vector<double>{0.0, 2.0}));
    EXPECT_EQ(d.types[0].collisionParameters[14], std::vector<double>{0.1});
    // The values are copied: the unlisted slot 15 still holds them.
    EXPECT_EQ(d.passThroughModel[15], PassThroughModel::Clogging);
    EXPECT_EQ(d.types[0].passThroughTableX[15], (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(d.types[1].passThroughTableY[15], (std::vector<double>{0.4, 0.8}));
    EXPECT_DOUBLE_EQ(d.types[0].hamakerConstant(1), 2e-20);
    EXPECT_DOUBLE_EQ(d.types[1].collisionRadius, 2e-6) << "NONE: collision radius is the radius";
    QString message;
    EXPECT_TRUE(d.check(message)) << message.toStdString();
}

// One model per type covers every material here, and the two parameter lists are dealt out by
// material ID, starting at 1.
TEST(ParticleDistributionTest, Reads2013SetWithOneModelForAllMaterials)
{
    const char* const set = R"(
<ParticleDistribution>
  NumberOfParticleTypes 1
  <ParticleType1>
    AdhesionModel HAMAKER
    Radius 1e-6
    Probability 1
    Density 1000
    Restitutions 0.1,0.2,0.3
    HamakerConstants 1e-20,2e-20,3e-20
  </ParticleType1>
</ParticleDistribution>
)";
    const ParticleDistribution d = readSet(set, Release2013);
    EXPECT_EQ(d.materialIDs.size(), 15u);
    EXPECT_EQ(d.collisionModel[0], CollisionModel::Hamaker);
    // The model reaches slots 0 to 15, although the ID list has only the 15 entries.
    EXPECT_EQ(d.collisionModel[15], CollisionModel::Hamaker);
    EXPECT_EQ(d.passThroughModel[13], PassThroughModel::Impassable);
    EXPECT_EQ(d.passThroughModel[14], PassThroughModel::AllPass);
    const ParticleType& t = d.types.at(0);
    EXPECT_EQ(t.collisionParameters[0], std::vector<double>{});
    // The second entries of both lists, 0.2 and 2e-20, are joined into the pair for material 2;
    // slot 0 gets nothing.
    EXPECT_EQ(t.collisionParameters[2], (std::vector<double>{0.2, 2e-20}));
    EXPECT_TRUE(t.collisionParameters[4].empty()) << "a short list leaves the rest empty";
}

}  // namespace
}  // namespace tessaro
