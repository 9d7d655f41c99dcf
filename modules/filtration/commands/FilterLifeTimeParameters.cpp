// The parameter block of the life-time commands: writing today's layout and
// reading the blocks of every release, and the expert keys.

#include "modules/filtration/commands/FilterLifeTimeCmd.h"

#include "modules/filtration/FilterExperiments.h"
#include "modules/filtration/FilterScaleMedia.h"
#include "modules/filtration/ResistivityModel.h"

#include <QLatin1Char>

namespace tessaro {

namespace {

// Block name of one constituent material. The id is padded with zeros to two digits, so 3 gives
// Material03 and 15 gives Material15. Writer and reader both build their keys here, so a change of
// the format changes both sides at once.
QString ltMaterialKey(int id)
{
    return QStringLiteral("Material%1").arg(id, 2, 10, QLatin1Char('0'));
}

// Name at an index of a list, or an empty string if the index is out of range. readParameters
// stores -1 for a name it does not find, so writing such a value back must not index the list.
QString ltListText(const QStringList& names, int index)
{
    return index >= 0 && index < names.size() ? names[index] : QString();
}

// Processes of a solver block: releases before 2015 give only a count.
void ltReadProcesses(SettingsMap& map, int release, ParallelData& parallel)
{
    // For these old blocks only the count is replaced, with 0 if the key is absent. The other
    // parallel settings come from the top level of the map and are read earlier in readParameters;
    // the order matters, because the count from the solver block has to win.
    if (release < Release2015)
        parallel.setNumberOfProcesses(map.getInt("NumberOfProcesses", 0));
    else
        parallel.read(map);
}

}  // namespace

// Each push enters a nested block and the pop must leave by as many levels, because every later
// key is put relative to the block then open. If the base class fails, nothing of this class is
// written.
bool FilterLifeTimeCmd::writeParameters(SettingsMap& map)
{
    if (!FilterCmdBase::writeParameters(map))
        return false;
    map.push("ConstituentMaterials");
    map.put("Temperature", temperature, "K");
    for (int i = 0; i < 16; ++i) {
        const std::size_t s = std::size_t(i);
        materials[s].write(map, ltMaterialKey(i));
        // Only a material with a fluid gets this block. The colon reaches into a nested block
        // without a push: for i = 0 the values land in ConstituentMaterials, Material00,
        // FluidProperties.
        if (materials[s].hasFluid)
            fluidProperties[s].write(map, ltMaterialKey(i) + ":FluidProperties");
    }
    map.push("ChosenFluid");
    map.put("Fluid", fluidName);
    map.put("Density", density, "kg/m^3");
    map.put("Viscosity", viscosity, "kg/(ms)");
    // Leaves ChosenFluid and ConstituentMaterials in one step, so that the pass-through flag lands
    // at the top level, where readMaterials looks for it after its own pop of two.
    map.pop(2);
    map.put("UsePassThroughModel", usePassThroughModel);

    map.push("ProcessData");
    map.put("BatchesPerFlowField", batchesPerFlowField);
    map.put("UseDErozuv", useDErozuv);
    map.put("ElectrostaticSurfaceCharge", surfaceCharge, "C/m^2");
    // The experiment writes its keys straight into ProcessData, next to the ones around it. It has
    // to happen while that block is open, since readParameters also rebuilds the experiment from
    // inside it.
    if (experiment)
        experiment->writeParameters(map);
    map.put("TimeStepMode", timeStepMode);
    map.put("DesiredVFPerBatch", desiredVFPerBatch);
    map.put("ParticlesPerBatch", static_cast<unsigned long long>(particlesPerBatch));
    map.put("BoundaryConditionType", boundaryConditionType);
    map.put("TimePerBatch", timePerBatch, "s");
    map.put("MaxPressureDropIncrease", maxPressureDropIncrease, "Pa");
    map.put("MaxTime", maximalTime, "s");
    map.put("UseMaxPressureDropIncrease", useMaxPressureDropIncrease);
    map.put("UseMaxTime", useMaxTime);
    map.put("UseMaxFlowRateDecay", useMaxFlowRateDecay);
    map.put("MaxFlowRateDecay", maxFlowRateDecay, "%");
    map.pop(1);

    particleDistribution.write(map, true);
    // Opened at the top level, the level at which readParameters calls ResistivityModel::fromMap.
    // Without a model no block is written.
    if (resistivityModel) {
        map.push("ResistivityModel");
        map.put("Type", resistivityModel->name());
        resistivityModel->writeParameters(map, getRelease());
        map.pop(1);
    }
    // Both conditions are needed: the media object is created while parameters are read, so the
    // flag can be set on a command that has no such object yet.
    if (usePassThroughModel && filterScaleMedia)
        filterScaleMedia->writePermeabilities(map);

    map.push("FilterSolver");
    trackerParallel.write(map);
    map.put("WriteCollisionPoints", writeCollisionPoints);
    map.put("WriteTrajectoryFile", writeTrajectoryFile);
    map.put("TrajectoryPrecision", trajectoryPrecision, "Voxel");
    map.put("CunninghamCorrection", cunninghamCorrection);
    map.put("CunninghamLambda", cunninghamLambda, "m");
    map.pop(1);

    map.push("DErozuvSolver");
    derozuvParallel.write(map);
    map.put("DirichletBoundaryOffset", dirichletBoundaryOffset);
    map.pop(1);

    map.push("FlowSolver");
    flowParallel.write(map);
    // Equations and solvers are stored by name and not by index, so a map stays readable if the
    // order of the lists changes. An index outside the list is stored as an empty name.
    map.put("InitialFlowPDE", ltListText(flowEquationNames(), initialFlowPDE));
    map.put("IterativeFlowPDE", ltListText(flowEquationNames(), iterativeFlowPDE));
    map.put("InitialFlowSolver", ltListText(flowSolverNames(), initialFlowSolver));
    map.put("IterativeFlowSolver", ltListText(flowSolverNames(), iterativeFlowSolver));
    writeSolverBlocks(map);
    map.pop(1);

    map.put("BrownianMotion", brownianMotion);
    map.put("UseParticleMotionUDF", useParticleMotionUDF);
    map.put("ParticleMotionUDFFileName", particleMotionUDFFileName);
    map.put("InitialParticlePosition", initialParticlePosition);
    map.put("RandomSeed", randomSeed);
    map.put("ResultFileName", getResultFileName());
    map.put("ReEntrainment", reEntrainment);
    map.put("ReEntrainmentHamaker", reEntrainmentHamaker);
    // Written only while re-entrainment is on. The reader follows the same rule and takes the
    // value as false whenever ReEntrainment is off, whatever the map holds.
    if (reEntrainment)
        map.put("ReEntrainSieved", reEntrainSieved ? 1 : 0);
    map.put("SlidingOn", slidingOn);
    map.put("ContinuePreviousRun", continuePreviousRun);
    map.put("KeepAllFiles", keepAllFiles);
    map.put("KeepTPPMode", keepTPPMode);
    map.put("KeepInitTPPMode", keepInitTPPMode);
    map.put("KeepESTMode", keepESTMode);
    map.put("KeepTVFMode", keepTVFMode);
    map.put("KeepVAPMode", keepVAPMode);
    map.put("KeepTSTMode", keepTSTMode);
    map.put("UseGhostParticles", useGhostParticles);
    map.put("NumberOfGhostParticles", numberOfGhostParticles);
    map.put("ParticleMultiplicity", particleMultiplicity);
    map.put("MaxNumberOfTrajectoriesPerType", maxNumberOfTrajectoriesPerType);
    return true;
}

// Adds one block for each of the three solvers that usesSolver() reports, so a map carries no
// options for a solver that is not in use. The caller must have FlowSolver open, because the
// blocks are nested in it.
void FilterLifeTimeCmd::writeSolverBlocks(SettingsMap& map) const
{
    if (usesSolver(SolverEJ)) {
        map.push("EJ");
        ejOptions.write(map);
        map.put("SlipLength", ejSlipLength);
        map.pop(1);
    }
    if (usesSolver(SolverSimpleFFT)) {
        map.push("DurozoZUV");
        durozoZUVOptions.write(map);
        map.put("SlipLength", durozoZUVSlipLength);
        map.pop(1);
    }
    if (usesSolver(SolverRamix)) {
        map.push("Ramix");
        ramixOptions.write(map);
        map.pop(1);
    }
}

// Fills the temperature, the chosen fluid and the sixteen material slots from one of two layouts.
// Before 2017 the fluid data sit in ProcessData, slot 0 is the fluid and slots 1 to 15 become
// manual solids. From 2017 on each slot has a block of its own. Both paths leave the map at the
// level where they found it, as the caller pushes ProcessData next.
void FilterLifeTimeCmd::readMaterials(SettingsMap& map, int release)
{
    if (release < Release2017) {
        map.push("ProcessData");
        temperature = map.getDouble("Temperature", 0.0);
        density = map.getDouble("Density", 0.0);
        viscosity = map.getDouble("Viscosity", 0.0);
        // Maps up to and including 2013 get the fluid name Manual without a look at the map. For
        // later ones a missing FluidType gives an empty name.
        fluidName = release > Release2013 ? map.getString("FluidType", QString()) : QStringLiteral("Manual");
        map.pop(1);
        materials[0].makeFluid(fluidName);
        fluidProperties[0].setValues(density, viscosity);
        for (int i = 1; i < 16; ++i)
            materials[std::size_t(i)].makeSolid("Manual");
        // Maps before 2017 never use the pass-through model. The false value set here also makes
        // readParameters drop any filterScaleMedia left from an earlier read.
        usePassThroughModel = false;
        return;
    }
    map.push("ConstituentMaterials");
    temperature = map.getDouble("Temperature", 0.0);
    for (int i = 0; i < 16; ++i) {
        const std::size_t s = std::size_t(i);
        materials[s].read(map, release, ltMaterialKey(i));
        if (materials[s].hasFluid)
            fluidProperties[s].read(map, release, ltMaterialKey(i) + ":FluidProperties");
    }
    map.push("ChosenFluid");
    fluidName = map.getString("Fluid", QString());
    density = map.getDouble("Density", 0.0);
    viscosity = map.getDouble("Viscosity", 0.0);
    map.pop(2);
    usePassThroughModel = map.getBool("UsePassThroughModel", false);
}

// Reads the parameters of any release. A key that is absent takes the default given in its get
// call, so a gap in the map does not stop the read. Where a release lacks a whole group of
// settings, its branch sets fixed values or derives them from related keys.
bool FilterLifeTimeCmd::readParameters(SettingsMap& map)
{
    if (!FilterCmdBase::readParameters(map))
        return false;
    const int rel = getRelease();
    // Has to come before FilterScaleMedia is made below: that object is built from the materials,
    // and the pass-through flag set here decides whether it is made at all.
    readMaterials(map, rel);

    map.push("ProcessData");
    batchesPerFlowField = map.getInt("BatchesPerFlowField", 0);
    useDErozuv = map.getBool("UseDErozuv", false);
    surfaceCharge = map.getDouble("ElectrostaticSurfaceCharge", 0.0);
    experiment.reset();
    // Before 2014 the kind of experiment follows from the multiPass flag of the command, and the
    // new object then reads its own values. Later maps leave the choice to
    // FilterExperiment::fromMap. Both run while ProcessData is open.
    if (rel < Release2014) {
        if (multiPass)
            experiment = std::make_unique<MultiPassExperiment>();
        else
            experiment = std::make_unique<SinglePassExperiment>();
        experiment->readParameters(map, rel);
    } else {
        experiment = FilterExperiment::fromMap(map, rel);
    }
    // Maps before 2013 know only mode 0, in which batchDuration takes TimePerBatch as it is. The
    // volume fraction and the particle count are not used in that mode, so zero does no harm.
    if (rel < Release2013) {
        timeStepMode = 0;
        desiredVFPerBatch = 0.0;
        particlesPerBatch = 0;
    } else {
        timeStepMode = map.getInt("TimeStepMode", 0);
        desiredVFPerBatch = map.getDouble("DesiredVFPerBatch", 0.0);
        particlesPerBatch = map.contains("ParticlesPerBatch") ? map.getULongLong("ParticlesPerBatch") : 0;
    }
    timePerBatch = map.getDouble("TimePerBatch", 0.0);
    // Up to and including 2013 the two limits have other key names and no switches, so both are
    // turned on. The flow rate decay is switched off, with 100 % as its stored value.
    if (rel > Release2013) {
        maxPressureDropIncrease = map.getDouble("MaxPressureDropIncrease", 0.0);
        maximalTime = map.getDouble("MaxTime", 0.0);
        useMaxPressureDropIncrease = map.getBool("UseMaxPressureDropIncrease", false);
        useMaxTime = map.getBool("UseMaxTime", false);
        useMaxFlowRateDecay = map.getBool("UseMaxFlowRateDecay", false);
        maxFlowRateDecay = map.getDouble("MaxFlowRateDecay", 0.0);
    } else {
        maxPressureDropIncrease = map.getDouble("PressureDropIncreaseValue", 0.0);
        maximalTime = map.getDouble("TimeValue", 0.0);
        useMaxTime = true;
        useMaxPressureDropIncrease = true;
        useMaxFlowRateDecay = false;
        maxFlowRateDecay = 100.0;
    }
    boundaryConditionType = rel < Release2014 ? 0 : map.getInt("BoundaryConditionType", 0);
    map.pop(1);

    particleDistribution.read(map, rel, true);
    if (rel < Release2015) {
        // ProcessData is closed by now, so the charge is reached by its full path. The value goes
        // into the particle distribution as well as into surfaceCharge, which was read from the
        // same key.
        particleDistribution.surfaceCharge = map.getDouble("ProcessData:ElectrostaticSurfaceCharge", 0.0);
        // Maps before 2015 hold one set of parallel settings for all three solvers. Each object
        // takes that set here and gets its own number of processes from its solver block further
        // down.
        trackerParallel.read(map);
        flowParallel.read(map);
        derozuvParallel.read(map);
    }

    resistivityModel = ResistivityModel::fromMap(map, rel);
    if (usePassThroughModel) {
        filterScaleMedia = std::make_unique<FilterScaleMedia>(materials);
        filterScaleMedia->readPermeabilities(map, rel);
    } else {
        filterScaleMedia.reset();
    }

    map.push("FilterSolver");
    ltReadProcesses(map, rel, trackerParallel);
    // Only maps before 2013 have the scaling in this block. For later ones readExpertSettings sets
    // it, so exactly one of the two methods does so for a given release.
    if (rel < Release2013)
        timeStepScaling = map.getDouble("TimeStepScaling", 1.0);
    writeCollisionPoints = map.getBool("WriteCollisionPoints", false);
    writeTrajectoryFile = map.getBool("WriteTrajectoryFile", false);
    trajectoryPrecision = map.getDouble("TrajectoryPrecision", 0.0);
    cunninghamCorrection = map.getBool("CunninghamCorrection", false);
    cunninghamLambda = map.getDouble("CunninghamLambda", 0.0);
    map.pop(1);

    map.push("DErozuvSolver");
    ltReadProcesses(map, rel, derozuvParallel);
    dirichletBoundaryOffset = map.getInt("DirichletBoundaryOffset", 0);
    map.pop(1);

    map.push("FlowSolver");
    ltReadProcesses(map, rel, flowParallel);
    // indexOf gives -1 for a name that is not in the list, and this is stored unchanged.
    initialFlowPDE = int(flowEquationNames().indexOf(map.getString("InitialFlowPDE", QString())));
    iterativeFlowPDE = int(flowEquationNames().indexOf(map.getString("IterativeFlowPDE", QString())));
    const auto solverIndex = [&](const QString& text) {
        // Maps up to and including 2013 call the simple FFT solver ZAZ. That name is translated
        // before the lookup; other names go through the list in every release.
        if (rel <= Release2013 && text == "ZAZ")
            return int(SolverSimpleFFT);
        return int(flowSolverNames().indexOf(text));
    };
    initialFlowSolver = solverIndex(map.getString("InitialFlowSolver", QString()));
    iterativeFlowSolver = solverIndex(map.getString("IterativeFlowSolver", QString()));
    readSolverBlocks(map, rel);
    map.pop(1);

    brownianMotion = map.getBool("BrownianMotion", false);
    if (rel > Release2015) {
        useParticleMotionUDF = map.getBool("UseParticleMotionUDF", false);
        particleMotionUDFFileName = map.getString("ParticleMotionUDFFileName", QString());
    } else {
        useParticleMotionUDF = map.getBool("UseFilterUDF", false);
        particleMotionUDFFileName = map.getString("FilterUDFFileName", QString());
    }
    initialParticlePosition = map.getDouble("InitialParticlePosition", 0.0);
    randomSeed = map.getInt("RandomSeed", 0);
    reEntrainment = map.getBool("ReEntrainment", false);
    reEntrainSieved = reEntrainment && map.getBool("ReEntrainSieved", false);
    reEntrainmentHamaker = map.getDouble("ReEntrainmentHamaker", 0.0);
    slidingOn = map.getBool("SlidingOn", false);
    // An absent key leaves the current result file name as it is instead of clearing it.
    if (map.contains("ResultFileName"))
        setResultFileName(map.getString("ResultFileName", QString()));
    continuePreviousRun = map.getBool("ContinuePreviousRun", false);

    // Before 2013 there are no modes per file type, only the decision to keep everything. The
    // separate modes are not touched on this path.
    if (rel < Release2013) {
        keepAllFiles = true;
    } else {
        keepAllFiles = map.getBool("KeepAllFiles", false);
        keepTPPMode = map.getInt("KeepTPPMode", 0);
        keepTVFMode = map.getInt("KeepTVFMode", 0);
        keepVAPMode = map.getInt("KeepVAPMode", 0);
        // Maps from 2013 up to but not including 2015 lack three modes. Two follow a related one:
        // with KeepVAPMode 2 and KeepTPPMode 1, EST becomes 2 and the initial TPP mode 1. TST
        // becomes 0.
        if (rel < Release2015) {
            keepTSTMode = 0;
            keepESTMode = keepVAPMode;
            keepInitTPPMode = keepTPPMode;
        } else {
            keepInitTPPMode = map.getInt("KeepInitTPPMode", 0);
            keepTSTMode = map.getInt("KeepTSTMode", 0);
            keepESTMode = map.getInt("KeepESTMode", 0);
        }
    }
    // Ghost particles and multiplicity are off for maps before 2014, and the trajectory limit is
    // 100000. From 2014 on a missing limit reads as 0 instead.
    if (rel < Release2014) {
        useGhostParticles = false;
        numberOfGhostParticles = 0;
        particleMultiplicity = false;
        maxNumberOfTrajectoriesPerType = 100000;
    } else {
        useGhostParticles = map.getBool("UseGhostParticles", false);
        numberOfGhostParticles = map.getInt("NumberOfGhostParticles", 0);
        particleMultiplicity = map.getBool("ParticleMultiplicity", false);
        maxNumberOfTrajectoriesPerType = map.getInt("MaxNumberOfTrajectoriesPerType", 0);
    }
    return true;
}

// Counterpart of writeSolverBlocks, to be called with FlowSolver open. The options of a solver
// that is not in use keep their previous values.
void FilterLifeTimeCmd::readSolverBlocks(SettingsMap& map, int release)
{
    if (usesSolver(SolverEJ)) {
        map.push("EJ");
        ejOptions.read(map, release);
        ejSlipLength = map.getDouble("SlipLength", 0.0);
        map.pop(1);
    }
    if (usesSolver(SolverSimpleFFT)) {
        // Maps up to and including 2013 have this block under the old solver name.
        map.push(release > Release2013 ? "DurozoZUV" : "ZAZ");
        durozoZUVOptions.read(map, release);
        durozoZUVSlipLength = map.getDouble("SlipLength", 0.0);
        map.pop(1);
    }
    if (usesSolver(SolverRamix)) {
        map.push("Ramix");
        ramixOptions.read(map, release);
        map.pop(1);
    }
}

// Call it after readParameters: it relies on the release, the solvers in use and the solver
// options. Each optional key has its default here, for example 100 positioning trials or a
// percolation check every 10 batches.
void FilterLifeTimeCmd::readExpertSettings(SettingsMap& map)
{
    // An older map carries the scaling in its tracker block, read with the parameters.
    if (getRelease() >= Release2013)
        timeStepScaling = map.getDouble("TimeStepScaling", 1.0);
    particlePositioningTrials = map.getInt("ParticlePositioningTrials", 100);
    trapCodeStalledParticles = map.getInt("TrapCodeStalledParticles", 34);
    useEnterParticleUDF = map.getBool("UseEnterParticleUDF", false);
    enterParticleUDFFileName = map.getString("EnterParticleUDF", QString());
    batchesPerPercolateCheck = map.getInt("BatchesPerPercolateCheck", 10);
    checkPercolate = map.getBool("CheckPercolate", true);
    derozuvForce = map.getBool("ExternalForceForDErozuv", false);
    useSurfaceChargePerID = map.getBool("UseSurfaceChargePerID", false);
    if (useSurfaceChargePerID)
        readSurfaceChargeLists(map);
    outletLength = map.getInt("OutletLength", 0);
    doNotRunFinalFlow = map.getBool("DoNotRunFinalFlow", false);
    keepFlowInputFiles = map.getBool("KeepFlowInputFiles", false);
    loadInitialDErozuvFileName = map.getString("LoadInitialDErozuvFileName", QString());
    maxDiameterOfSmallParticles = map.getDouble("MaxDiameterOfSmallParticles", 0.5);
    useFixedParticleMultiplicity = map.getBool("UseFixedParticleMultiplicity", false);
    fixedParticleMultiplicity = map.getInt("FixedParticleMultiplicity", 1);
    map.push("FlowSolver");
    initialFlowFromFile = map.getBool("InitialFlowFromFile", false);
    initialFlowFileName = map.getString("InitialFlowFileName", QString());
    if (usesSolver(SolverEJ)) {
        map.push("EJ");
        // The default depends on UseResidual, so the solver options must already be filled: 5
        // check points with it, 10 without. For the FFT solver below the pair is 5 and 100.
        ejNumberOfCheckPoints = map.getInt("NumberOfCheckPoints", ejOptions.UseResidual ? 5 : 10);
        map.pop(1);
    }
    if (usesSolver(SolverSimpleFFT)) {
        map.push("DurozoZUV");
        durozoZUVNumberOfCheckPoints = map.getInt("NumberOfCheckPoints", durozoZUVOptions.UseResidual ? 5 : 100);
        map.pop(1);
    }
    if (usesSolver(SolverRamix)) {
        map.push("Ramix");
        ramixOptions.readCheckInterval(map);
        ramixExpertOptions.read(map);
        map.pop(1);
    }
    map.pop(1);
}

// Takes both lists as text and checks that they exist, are not empty and have equally many
// entries. The entries themselves are not parsed here. The lists 1,2,5 and 0.1,0.2 have 3 and 2
// entries, so CmdError is thrown.
void FilterLifeTimeCmd::readSurfaceChargeLists(SettingsMap& expert)
{
    if (!expert.contains("SurfaceChargeIDList") || !expert.contains("SurfaceChargeList"))
        throw CmdError("ExpertSettings: SurfaceChargeIDList and SurfaceChargeList must be present when "
                       "UseSurfaceChargePerID is true!");
    surfaceChargeIDList = expert.getString("SurfaceChargeIDList");
    surfaceChargeList = expert.getString("SurfaceChargeList");
    if (surfaceChargeIDList.isEmpty() || surfaceChargeList.isEmpty())
        throw CmdError("ExpertSettings: No inputs for SurfaceChargeIDList and SurfaceChargeList are found!");
    // Empty parts count: "1,,2" is three entries.
    if (surfaceChargeIDList.split(',').size() != surfaceChargeList.split(',').size())
        throw CmdError("ExpertSettings: the length of SurfaceChargeIDList and SurfaceChargeList are not identical!");
}

}  // namespace tessaro
