/*
 * Transfers all settings of a tracking run between the fields and a SettingsMap. read and write
 * mirror each other key by key, and both walk the root keys first, then the "Trajectories" block,
 * then one block per material. Some keys depend on a switch, which is read before them and decides
 * whether they are in the deck at all. Neither method validates values.
 */
#include "modules/particles/ParticleSimulationInput.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"

namespace tessaro {

namespace {

// materialBlock(7) gives "Material7". read and write both take the name from here, so the two
// sides cannot drift apart.
QString materialBlock(int id)
{
    return QString("Material%1").arg(id);
}

}  // namespace

ParticleSimulationInput::ParticleSimulationInput() = default;

// A key changed here must change in write as well. Otherwise the value is silently lost on the way
// through the deck, because a missing key raises no error here.
bool ParticleSimulationInput::read(SettingsMap& map)
{
    voxelLength = map.getDouble("VoxelLength");
    flowDirection = map.getInt("FlowDirection");
    outletLength = map.getInt("OutletLength");
    diffusionOnly = map.getBool("DiffusionOnly");
    fluidDensity = map.getDouble("FluidDensity");
    withDerozuv = map.getBool("WithDerozuv");
    slidingOn = map.getBool("SlidingOn");
    kinematicViscosity = map.getDouble("KinematicViscosity");
    storeTrajectories = map.getBool("StoreTrajectories");
    storeCollisions = map.getBool("StoreCollisions");
    useParticleMotionUDF = map.getBool("UseParticleMotionUDF");
    timeStepScaling = map.getDouble("TimeStepScaling");
    trapCodeStalledParticles = map.getInt("TrapCodeStalledParticles");
    writeCollisionNormal = map.getBool("WriteCollisionNormal");
    brownianMotion = map.getBool("BrownianMotion");
    temperature = map.getDouble("Temperature");
    cunninghamCorrection = map.getBool("CunninghamCorrection");
    cunninghamLambda = map.getDouble("CunninghamLambda");

    particlesFileName = map.getString("ParticlesFileName");
    trajectoriesFileName = map.getString("TrajectoriesFileName");
    collisionsFileName = map.getString("CollisionsFileName");
    derozuvFileName = map.getString("DerozuvFileName");
    geometryFileName = map.getString("GeometryFileName");
    momentsFileName = map.getString("MomentsFileName");
    initialParticlesFileName = map.getString("InitialParticlesFileName");
    particleMotionUDFFileName = map.getString("ParticleMotionUDFFileName");

    usePassThroughModel = map.getBool("UsePassThroughModel");
    // With the model off these fields are not touched: a fresh object keeps its defaults, such as
    // 0.0 and 1.0 for the Rho limits, and a reused one keeps what it held before.
    if (usePassThroughModel) {
        volumeFractionFileName = map.getString("VolumeFractionFileName");
        rhoMinCake = map.getDouble("RhoMinCake");
        rhoMaxCake = map.getDouble("RhoMaxCake");
        rhoMinDepth = map.getDouble("RhoMinDepth");
        rhoMaxDepth = map.getDouble("RhoMaxDepth");
        maxDiameterOfSmallParticles = map.getDouble("MaxDiameterOfSmallParticles");
    }

    // Runs at the root level, as in write, so it has to stay outside the push and pop pairs below.
    distribution.read(map, Release2017, true);

    randomSeed = map.getInt("RandomSeed");
    // A deck without this key or the next one means one process and one thread.
    numberOfProcesses = map.getInt("NumberOfProcesses", 1);
    numberOfThreads = map.getInt("NumberOfThreads", 1);
    projectDirectory = map.getString("ProjectDirectory");

    useMaximalTime = map.getBool("UseMaximalTime");
    // One of the two limits applies. With a time limit the step count becomes the largest 32-bit
    // integer, which stands for no limit. In the other case maximalTime keeps its earlier value
    // and useMaximalTime tells that it does not count.
    if (useMaximalTime) {
        maximalTime = map.getDouble("MaximalTime");
        maximalNumberOfTimeSteps = kNoTimeStepLimit;
    } else {
        maximalNumberOfTimeSteps = map.getInt("MaximalNumberOfTimeSteps");
    }

    map.push("Trajectories");
    writeAtFixedTimes = map.getBool("WriteAtFixedTimes");
    timeStep = map.getDouble("TimeStep");
    writeAtDistance = map.getBool("WriteAtDistance");
    precision = map.getDouble("Precision");
    writeAllCollisions = map.getBool("WriteAllCollisions");
    writeMultiplicity = map.getBool("WriteMultiplicity");
    // Back to the root. Without this, "ConstituentMaterials" would be looked up inside
    // "Trajectories".
    map.pop(1);

    map.push("ConstituentMaterials");
    // Covers IDs 0 to 15, the exact size of materials; the bound and the array must change
    // together, here and in write.
    for (int i = 0; i < 16; ++i)
        materials[static_cast<std::size_t>(i)].read(map, Release2017, materialBlock(i));
    map.pop(1);
    return true;
}

// Leaves the object unchanged and returns the map at the level where it was handed in, since each
// push has its pop.
bool ParticleSimulationInput::write(SettingsMap& map) const
{
    map.put("VoxelLength", voxelLength);
    map.put("FlowDirection", static_cast<int>(flowDirection));
    map.put("OutletLength", static_cast<int>(outletLength));
    map.put("DiffusionOnly", diffusionOnly);
    map.put("FluidDensity", fluidDensity);
    map.put("WithDerozuv", withDerozuv);
    map.put("SlidingOn", slidingOn);
    map.put("KinematicViscosity", kinematicViscosity);
    map.put("StoreTrajectories", storeTrajectories);
    map.put("StoreCollisions", storeCollisions);
    map.put("WriteCollisionNormal", writeCollisionNormal);
    map.put("UseParticleMotionUDF", useParticleMotionUDF);
    map.put("TimeStepScaling", timeStepScaling);
    map.put("TrapCodeStalledParticles", static_cast<int>(trapCodeStalledParticles));
    map.put("BrownianMotion", brownianMotion);
    map.put("Temperature", temperature);
    map.put("CunninghamCorrection", cunninghamCorrection);
    map.put("CunninghamLambda", cunninghamLambda);

    map.put("ParticlesFileName", particlesFileName);
    map.put("TrajectoriesFileName", trajectoriesFileName);
    map.put("CollisionsFileName", collisionsFileName);
    map.put("DerozuvFileName", derozuvFileName);
    map.put("GeometryFileName", geometryFileName);
    map.put("MomentsFileName", momentsFileName);
    map.put("InitialParticlesFileName", initialParticlesFileName);
    map.put("ParticleMotionUDFFileName", particleMotionUDFFileName);

    map.put("UsePassThroughModel", usePassThroughModel);
    // Written under the same condition as read uses, so a deck with the model off does not carry
    // these keys and their values do not survive a round trip.
    if (usePassThroughModel) {
        map.put("VolumeFractionFileName", volumeFractionFileName);
        map.put("RhoMinCake", rhoMinCake);
        map.put("RhoMaxCake", rhoMaxCake);
        map.put("RhoMinDepth", rhoMinDepth);
        map.put("RhoMaxDepth", rhoMaxDepth);
        // Carries a unit text because this diameter is counted in voxels, not metres.
        map.put("MaxDiameterOfSmallParticles", maxDiameterOfSmallParticles, "Voxels");
    }

    distribution.write(map, true);

    map.put("RandomSeed", static_cast<int>(randomSeed));
    map.put("NumberOfProcesses", static_cast<int>(numberOfProcesses));
    map.put("NumberOfThreads", static_cast<int>(numberOfThreads));
    map.put("ProjectDirectory", projectDirectory);

    // The deck has always carried this switch as 1 or 0.
    map.put("UseMaximalTime", useMaximalTime ? 1 : 0);
    // With useMaximalTime set and maximalTime 2.5, the deck holds UseMaximalTime 1 and MaximalTime
    // 2.5 but no step count. read then sets the count to kNoTimeStepLimit, so a smaller count held
    // here is not passed on.
    if (useMaximalTime)
        map.put("MaximalTime", maximalTime);
    else
        map.put("MaximalNumberOfTimeSteps", static_cast<int>(maximalNumberOfTimeSteps));

    map.push("Trajectories");
    map.put("WriteAtFixedTimes", writeAtFixedTimes);
    map.put("TimeStep", timeStep);
    map.put("WriteAtDistance", writeAtDistance);
    map.put("Precision", precision);
    map.put("WriteAllCollisions", writeAllCollisions);
    map.put("WriteMultiplicity", writeMultiplicity);
    map.pop(1);

    map.push("ConstituentMaterials");
    for (int i = 0; i < 16; ++i) {
        // write normalises the record it is given; ours stays as it is.
        ConstituentMaterial material = materials[static_cast<std::size_t>(i)];
        material.write(map, materialBlock(i));
    }
    // Leaves the material blocks, so that keys the caller adds next land beside them and not
    // inside.
    map.pop(1);
    return true;
}

}  // namespace tessaro
