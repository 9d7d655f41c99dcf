#pragma once

#include "modules/particles/ParticleDistribution.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QString>

#include <array>
#include <cstdint>

namespace tessaro {

class SettingsMap;

// The whole input of one particle-tracking run. The filtration commands fill
// one and write it as the tracker's deck ("tracker.pde"); the tracker reads
// the deck back through read, so the keys are the deck's vocabulary.
// Lengths in m, times in s; see the key table of each field.
class ParticleSimulationInput
{
public:
    static constexpr std::int32_t kNoTimeStepLimit = 2147483647;

    ParticleSimulationInput();

    // Reads from a map positioned at the deck's root; missing keys give the
    // map's empty values. Always true: checking the distribution is separate.
    bool read(SettingsMap& map);
    bool write(SettingsMap& map) const;

    std::array<ConstituentMaterial, 16> materials;
    double voxelLength = 0.0;
    std::int32_t flowDirection = 0;
    std::int32_t outletLength = 0;
    bool diffusionOnly = false;
    double fluidDensity = 0.0;
    bool withDerozuv = false;
    bool slidingOn = false;
    std::int32_t trapCodeStalledParticles = 34;
    bool useMaximalTime = false;
    double maximalTime = 0.0;
    std::int32_t maximalNumberOfTimeSteps = kNoTimeStepLimit;
    double kinematicViscosity = 0.0;
    bool storeTrajectories = false;
    bool storeCollisions = false;
    bool writeCollisionNormal = false;
    bool useParticleMotionUDF = false;
    double timeStepScaling = 1.0;
    bool brownianMotion = false;
    double temperature = 0.0;
    bool cunninghamCorrection = true;
    double cunninghamLambda = 6.6e-8;
    bool usePassThroughModel = false;
    double rhoMinCake = 0.0;
    double rhoMaxCake = 1.0;
    double rhoMinDepth = 0.0;
    double rhoMaxDepth = 1.0;
    double maxDiameterOfSmallParticles = 0.0;  // voxels
    QString volumeFractionFileName;
    QString derozuvFileName;
    QString momentsFileName;
    QString geometryFileName;
    QString initialParticlesFileName;
    QString particleMotionUDFFileName;
    QString projectDirectory;
    QString particlesFileName;
    QString trajectoriesFileName;
    QString collisionsFileName;
    ParticleDistribution distribution;
    std::int32_t randomSeed = 0;
    std::int32_t numberOfProcesses = 1;
    std::int32_t numberOfThreads = 1;
    // Trajectory output ("Trajectories" block).
    bool writeAtFixedTimes = false;
    double timeStep = 0.0;
    bool writeAtDistance = false;
    double precision = 0.0;
    bool writeAllCollisions = false;
    bool writeMultiplicity = false;
};

}  // namespace tessaro
