/*
 * Feeds small text decks through a settings map into the simulation input and checks which keys
 * win, which fall back and which are skipped. The last test goes the other way: it fills an input,
 * writes it to a map, reads that map into a second input and writes that one again. Comparing the
 * two texts covers the written settings without a check for each field.
 */
#include "modules/particles/ParticleSimulationInput.h"

#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// The checks in here are EXPECT and not ASSERT because ASSERT returns without a value, which a
// function with a return type cannot do. A deck that fails to parse is therefore reported, and the
// test goes on with whatever was read.
ParticleSimulationInput readDeck(const char* text)
{
    SettingsMap map;
    EXPECT_TRUE(map.readString(text)) << map.errorText().toStdString();
    ParticleSimulationInput input;
    EXPECT_TRUE(input.read(map));
    return input;
}

TEST(ParticleSimulationInputTest, MaximalTimeOverridesTheStepLimit)
{
    // With the switch on, the 100 from the deck is dropped and the step limit becomes the largest
    // 32-bit int, so only the time of 0.5 can end the run.
    const ParticleSimulationInput input = readDeck("UseMaximalTime 1\nMaximalTime 0.5\nMaximalNumberOfTimeSteps 100\n");
    EXPECT_TRUE(input.useMaximalTime);
    EXPECT_DOUBLE_EQ(input.maximalTime, 0.5);
    EXPECT_EQ(input.maximalNumberOfTimeSteps, 2147483647);

    // The same numbers with the switch off: now the 100 counts, and the 0.5 is dropped in favour
    // of 0.0.
    const ParticleSimulationInput bySteps = readDeck("UseMaximalTime 0\nMaximalTime 0.5\nMaximalNumberOfTimeSteps 100\n");
    EXPECT_EQ(bySteps.maximalNumberOfTimeSteps, 100);
    EXPECT_DOUBLE_EQ(bySteps.maximalTime, 0.0);
}

TEST(ParticleSimulationInputTest, MissingKeysGiveTheMapsEmptyValuesExceptTheCounts)
{
    const ParticleSimulationInput input = readDeck("RhoMaxCake 0.3\nVoxelLength 1e-6\n");
    EXPECT_EQ(input.numberOfThreads, 1);
    EXPECT_EQ(input.numberOfProcesses, 1);
    EXPECT_EQ(input.trapCodeStalledParticles, 0) << "34 is only a new record's default";
    EXPECT_FALSE(input.cunninghamCorrection);
    EXPECT_DOUBLE_EQ(input.rhoMaxCake, 1.0) << "pass-through block is read only when switched on";
    EXPECT_DOUBLE_EQ(input.voxelLength, 1e-6);

    const ParticleSimulationInput on = readDeck("UsePassThroughModel true\nRhoMaxCake 0.3\n");
    EXPECT_DOUBLE_EQ(on.rhoMaxCake, 0.3);
}

TEST(ParticleSimulationInputTest, WrittenDeckReadsBackUnchanged)
{
    ParticleSimulationInput input;
    input.voxelLength = 2e-6;
    input.flowDirection = 2;
    input.outletLength = 5;
    input.diffusionOnly = true;
    input.fluidDensity = 1.204;
    input.withDerozuv = true;
    input.slidingOn = true;
    input.kinematicViscosity = 1.5e-5;
    input.storeTrajectories = true;
    input.storeCollisions = true;
    input.writeCollisionNormal = true;
    input.useParticleMotionUDF = true;
    input.timeStepScaling = 0.25;
    input.brownianMotion = true;
    input.temperature = 293.15;
    input.cunninghamLambda = 7e-8;
    input.usePassThroughModel = true;
    input.volumeFractionFileName = "VolumeFractions.tvf";
    input.rhoMinCake = 0.1;
    input.rhoMaxCake = 0.6;
    input.rhoMinDepth = 0.05;
    input.rhoMaxDepth = 0.4;
    input.maxDiameterOfSmallParticles = 0.5;
    input.derozuvFileName = "Derozuv.vap";
    input.momentsFileName = "Flow.vap";
    input.geometryFileName = "Structure.gdt";
    input.initialParticlesFileName = "Start.tpp";
    input.particleMotionUDFFileName = "motion.so";
    input.projectDirectory = "/tmp/project";
    input.particlesFileName = "Particles.tpp";
    input.trajectoriesFileName = "Trajectories.tpp";
    input.collisionsFileName = "Collisions.tpp";
    input.randomSeed = 17;
    input.numberOfProcesses = 4;
    input.numberOfThreads = 3;
    input.useMaximalTime = true;
    input.maximalTime = 0.02;
    input.writeAtFixedTimes = true;
    input.timeStep = 1e-4;
    input.writeAtDistance = true;
    input.precision = 0.1;
    input.writeAllCollisions = true;
    input.writeMultiplicity = true;
    input.distribution.materialIDs = {1};
    input.distribution.types.resize(1);
    input.distribution.types[0].probability = 1.0;
    input.distribution.types[0].radius = 1e-6;
    input.distribution.applyToTypes();
    input.materials[1].makeSolid("Glass");

    SettingsMap map;
    ASSERT_TRUE(input.write(map));
    const QString text = map.toText(false, false);
    EXPECT_EQ(map.getString("UseMaximalTime"), "1");
    // With the maximal time in force the step limit is left out of the deck, matching the read,
    // which would override it anyway.
    EXPECT_FALSE(map.contains("MaximalNumberOfTimeSteps"));
    EXPECT_EQ(map.getUnit("MaxDiameterOfSmallParticles"), "Voxels");
    EXPECT_EQ(map.getUnit("RhoMaxCake"), "");
    EXPECT_LT(text.indexOf("StoreCollisions"), text.indexOf("WriteCollisionNormal"));
    EXPECT_LT(text.indexOf("WriteCollisionNormal"), text.indexOf("UseParticleMotionUDF"));

    ParticleSimulationInput back;
    // Both fields start from values other than the ones expected at the end, so the 34 and the
    // true can only come from the deck and not from the defaults of a new record.
    back.trapCodeStalledParticles = 0;
    back.cunninghamCorrection = false;
    ASSERT_TRUE(back.read(map));
    SettingsMap again;
    back.write(again);
    EXPECT_EQ(again.toText(false, false).toStdString(), text.toStdString());
    EXPECT_EQ(back.distribution, input.distribution);
    EXPECT_EQ(back.materials[1].solidName, "Glass");
    EXPECT_EQ(back.trapCodeStalledParticles, 34);
    EXPECT_TRUE(back.cunninghamCorrection);
}

}  // namespace
}  // namespace tessaro
