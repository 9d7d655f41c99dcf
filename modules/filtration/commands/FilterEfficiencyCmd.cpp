/*
 * Computes how well a structure retains particles by handing flow, field and tracker work to
 * solvers and evaluating the tracker's final particle file. Parameters come first: readParameters
 * fixes flowSource, which readMaterials, readExpertSettings and both check methods then branch on.
 * run() moves to the result folder, obtains a flow, writes structure files, decks and start
 * positions, and runs the tracker. countParticles turns the final particles into efficiencies,
 * which go to the result file, the plot and htmlReport. The steps exchange data through files with
 * fixed names in the current directory and through members that run() fills, so their order
 * matters.
 */
#include "modules/filtration/commands/FilterEfficiencyCmd.h"

#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/startup/SettingsStore.h"
#include "core/text/TextFormat.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "modules/particles/ParticleFile.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLatin1Char>

#include <cmath>

namespace tessaro {

namespace {

// Builds the settings prefix of one material, with the ID zero-padded to two digits: 3 gives
// Material03 and 12 gives Material12. Reading, writing and the global settings all go through it,
// so a change of format would separate new files from existing ones.
QString effMaterialBlock(int id)
{
    return QStringLiteral("ConstituentMaterials:Material%1").arg(id, 2, 10, QLatin1Char('0'));
}

// Six significant digits, for messages: 0.0123456789 becomes 0.0123457.
QString effG6(double value)
{
    return QString::number(value, 'g', 6);
}

// Three significant digits, for percentages in the report: 98.7654 becomes 98.8.
QString effG3(double value)
{
    return QString::number(value, 'g', 3);
}

// The text is passed as an argument and not as the format string, so a percent sign inside it, for
// example in a file name, is printed literally.
void effDebug(const QString& text)
{
    logDebug("%s", qPrintable(text));
}

// Looks at slices 0 to slices - 1 from the inlet and stops at the first one with a count above
// zero. The second loop condition keeps z inside the grid when the requested inflow is longer than
// the domain.
bool effHasSolidInSlices(const VG& grid, int slices)
{
    for (int z = 0; z < slices && z < TS::getVGDim(2); ++z)
        if (grid.sliceCount('Z', z, -1) > 0)
            return true;
    return false;
}

}  // namespace

const QStringList& FilterEfficiencyCmd::flowSourceNames()
{
    // The order must match the FlowSource enum, because readParameters stores the index found here
    // and writeParameters turns it back into a name. A new solver has to be added at the same
    // position in both.
    static const QStringList names{"LOAD", "EJ", "SIMPLE_FFT", "Ramix"};
    return names;
}

FilterEfficiencyCmd::FilterEfficiencyCmd()
{
    setResultFileName(QStringLiteral("FilterEfficiency.tsr"));
}

FilterEfficiencyCmd::~FilterEfficiencyCmd() = default;

// --- parameters ---

void FilterEfficiencyCmd::readMaterials(SettingsMap& map, int release)
{
    // Needs flowSource, so readParameters calls it after the flow block. Before 2017 there were no
    // material blocks to read here: the fluid comes from the FlowSolver block or is set to Manual.
    // For a 2015 or later map of that kind with a loaded flow, only the temperature is read and
    // the fluid members keep their values.
    if (release < Release2017) {
        temperature = map.getDouble("Temperature", 293.15);
        if (release < Release2015) {
            // These releases always loaded the flow of a manually given fluid.
            fluidName = "Manual";
            materials[0].makeFluid(fluidName);
            for (int i = 1; i < 16; ++i)
                materials[std::size_t(i)].makeSolid("Manual");
        } else if (flowSource != Load) {
            // readParameters has already left the FlowSolver block, so it is entered again here
            // and left after the three fluid values.
            map.push("FlowSolver");
            fluidName = map.getString("FluidType", "Manual");
            viscosity = map.getDouble("Viscosity", 0.0);
            density = map.getDouble("Density", 0.0);
            map.pop(1);
            materials[0].makeFluid(fluidName);
            fluidProperties[0].setValues(density, viscosity);
            for (int i = 1; i < 16; ++i)
                materials[std::size_t(i)].makeSolid("Manual");
        }
        return;
    }
    // From 2017 on each of the 16 materials has its own block. The missing-value default for the
    // temperature is 0 here, against 293.15 in the older branch.
    temperature = map.getDouble("ConstituentMaterials:Temperature", 0.0);
    for (int i = 0; i < 16; ++i) {
        const std::size_t s = std::size_t(i);
        // The material is read first because this sets hasFluid, which decides whether a
        // FluidProperties block is read for it.
        materials[s].read(map, release, effMaterialBlock(i));
        if (materials[s].hasFluid)
            fluidProperties[s].read(map, release, effMaterialBlock(i) + ":FluidProperties");
    }
    fluidName = map.getString("ConstituentMaterials:ChosenFluid:Fluid", QString());
    density = map.getDouble("ConstituentMaterials:ChosenFluid:Density", 0.0);
    viscosity = map.getDouble("ConstituentMaterials:ChosenFluid:Viscosity", 0.0);
}

bool FilterEfficiencyCmd::readParameters(SettingsMap& map)
{
    // The base class goes first, and its failure ends the read before any member of this class is
    // touched. After that the release number selects between key names and block positions, so
    // that older maps fill the same members as new ones.
    if (!FilterCmdBase::readParameters(map))
        return false;
    const int release = getRelease();

    useDErozuv = map.getBool("UseDErozuv", false);
    electrostaticSurfaceCharge = map.getDouble("ElectrostaticSurfaceCharge", 1e-6);
    particlesPerType = release < Release2015 ? map.getInt("ParticlesPerBatch", 1000)
                                             : map.getInt("ParticlesPerType", 1000);
    particleDistribution.read(map, release, true);
    // Maps before 2015 have one surface charge for the whole run. It has to be copied after
    // particleDistribution.read, which could otherwise overwrite it.
    if (release < Release2015)
        particleDistribution.surfaceCharge = electrostaticSurfaceCharge;

    // Before 2015 the parallel settings of tracker, field solver and flow are read at the outer
    // level of the map; from 2015 on each is read inside its solver's own block. That is why the
    // same read appears on both sides of each push.
    if (release < Release2015)
        trackerParallel.read(map);
    map.push("FilterSolver");
    if (release >= Release2015)
        trackerParallel.read(map);
    writeCollisionPoints = map.getBool("WriteCollisionPoints", false);
    writeTrajectoryFile = map.getBool("WriteTrajectoryFile", false);
    trajectoryPrecision = map.getDouble("TrajectoryPrecision", 0.5);
    maximalTime = map.getDouble("MaximalTime", 1000.0);
    cunninghamCorrection = map.getBool("CunninghamCorrection", true);
    cunninghamLambda = map.getDouble("CunninghamLambda", 6.6e-8);
    // Maps before 2013 keep this value in the tracker block. For later ones readExpertSettings
    // sets it, and the two release conditions exclude each other, so neither read overwrites the
    // other.
    if (release < Release2013)
        timeStepScaling = map.getDouble("TimeStepScaling", 1.0);
    map.pop(1);

    if (release < Release2015)
        derozuvParallel.read(map);
    map.push("DErozuvSolver");
    if (release >= Release2015)
        derozuvParallel.read(map);
    dirichletBoundaryOffset = map.getInt("DirichletBoundaryOffset", 50);
    map.pop(1);

    if (release < Release2015) {
        flowParallel.read(map);
        // Set explicitly because these maps name no solver, and readMaterials relies on it below.
        flowSource = Load;
        flowResultFile = map.getString("TSRFileName", QString());
        // Rescaling exists from 2013 on; for earlier maps the release test is false and the key is
        // not looked up. The target velocity was then stored as MeanVelocity, which in newer maps
        // is the velocity of a computed flow.
        rescale = release >= Release2013 && map.getBool("Rescale", false);
        rescaledVelocity = release >= Release2013 ? map.getDouble("MeanVelocity", 0.0) : 0.0;
    } else {
        map.push("FlowSolver");
        // indexOf returns -1 for a name not in the list. Reading continues in that case, taking
        // the branch for computed flows without any solver sub-block, and checkParameters reports
        // the error later.
        flowSource = int(flowSourceNames().indexOf(map.getString("Solver", QString())));
        if (flowSource == Load) {
            // A loaded flow runs no solver.
            flowParallel = ParallelData();
            rescale = map.getBool("Rescale", false);
            rescaledVelocity = map.getDouble("RescaledVelocity", 0.0);
            flowResultFile = map.getString("TSRFileName", QString());
        } else {
            flowParallel.read(map);
            meanVelocity = map.getDouble("MeanVelocity", 0.0);
        }
        // The stopping criteria sit in a block nested inside FlowSolver. Each inner push has its
        // own pop, so that the pop after this chain leaves FlowSolver itself.
        if (flowSource == EJ) {
            map.push("EJ");
            ejOptions.read(map, release);
            map.pop(1);
        } else if (flowSource == SimpleFFT) {
            map.push("DurozoZUV");
            durozoZUVOptions.read(map, release);
            map.pop(1);
        } else if (flowSource == Ramix) {
            map.push("Ramix");
            ramixOptions.read(map, release);
            map.pop(1);
        }
        map.pop(1);
    }
    readMaterials(map, release);

    brownianMotion = map.getBool("BrownianMotion", false);
    // Only the key names changed in 2017; both branches fill the same two members.
    if (release < Release2017) {
        useParticleMotionUDF = map.getBool("UseFilterUDF", false);
        particleMotionUDFFileName = map.getString("FilterUDFFileName", QString());
    } else {
        useParticleMotionUDF = map.getBool("UseParticleMotionUDF", false);
        particleMotionUDFFileName = map.getString("ParticleMotionUDFFileName", QString());
    }
    initialParticlePosition = map.getDouble("InitialParticlePosition", 1e-6);
    randomSeed = map.getInt("RandomSeed", 0);
    useInitialParticleFile = map.getBool("UseInitialParticleFile", false);
    initialParticleFileName = map.getString("InitialParticleFileName", QString());
    slidingOn = map.getBool("SlidingOn", false);
    // Without an entry the default name is set again, so a name left from an earlier read does not
    // survive.
    setResultFileName(map.contains("ResultFileName") ? map.getString("ResultFileName")
                                                     : QStringLiteral("FilterEfficiency.tsr"));
    return true;
}

bool FilterEfficiencyCmd::writeParameters(SettingsMap& map)
{
    // Writes the newest layout whatever release the parameters were read from: a map from 2014
    // comes back with ParticlesPerType in place of ParticlesPerBatch and with the parallel
    // settings inside the solver blocks. Keys and nesting must stay in step with the newest
    // branches of readParameters and readMaterials.
    if (!FilterCmdBase::writeParameters(map))
        return false;
    map.put("ConstituentMaterials:Temperature", temperature, "K");
    for (int i = 0; i < 16; ++i) {
        const std::size_t s = std::size_t(i);
        materials[s].write(map, effMaterialBlock(i));
        if (materials[s].hasFluid)
            fluidProperties[s].write(map, effMaterialBlock(i) + ":FluidProperties");
    }
    map.put("ConstituentMaterials:ChosenFluid:Fluid", fluidName);
    map.put("ConstituentMaterials:ChosenFluid:Density", density, "kg/m^3");
    map.put("ConstituentMaterials:ChosenFluid:Viscosity", viscosity, "kg/(ms)");
    map.put("UseDErozuv", useDErozuv);
    map.put("ElectrostaticSurfaceCharge", electrostaticSurfaceCharge, "C/m^2");
    map.put("ParticlesPerType", particlesPerType);
    particleDistribution.write(map, true);

    map.push("FilterSolver");
    trackerParallel.write(map);
    map.put("WriteCollisionPoints", writeCollisionPoints);
    map.put("WriteTrajectoryFile", writeTrajectoryFile);
    map.put("TrajectoryPrecision", trajectoryPrecision, "Voxel");
    map.put("MaximalTime", maximalTime, "s");
    map.put("CunninghamCorrection", cunninghamCorrection);
    map.put("CunninghamLambda", cunninghamLambda, "m");
    map.pop(1);

    map.push("DErozuvSolver");
    derozuvParallel.write(map);
    map.put("DirichletBoundaryOffset", dirichletBoundaryOffset);
    map.pop(1);

    map.push("FlowSolver");
    // The range test keeps an unknown solver, stored as -1, from indexing outside the name list.
    map.put("Solver", flowSource >= 0 && flowSource < flowSourceNames().size() ? flowSourceNames()[flowSource]
                                                                               : QString());
    flowParallel.write(map);
    // The same split as in readParameters: a loaded flow has a file and rescaling, a computed one
    // a mean velocity. Values of the option not chosen are not written.
    if (flowSource == Load) {
        map.put("Rescale", rescale);
        map.put("RescaledVelocity", rescaledVelocity, "m/s");
        map.put("TSRFileName", flowResultFile);
    } else {
        map.put("MeanVelocity", meanVelocity, "m/s");
    }
    if (flowSource == EJ) {
        map.push("EJ");
        ejOptions.write(map);
        map.pop(1);
    } else if (flowSource == SimpleFFT) {
        map.push("DurozoZUV");
        durozoZUVOptions.write(map);
        map.pop(1);
    } else if (flowSource == Ramix) {
        map.push("Ramix");
        ramixOptions.write(map);
        map.pop(1);
    }
    map.pop(1);

    map.put("BrownianMotion", brownianMotion);
    map.put("UseParticleMotionUDF", useParticleMotionUDF);
    map.put("ParticleMotionUDFFileName", particleMotionUDFFileName);
    map.put("InitialParticlePosition", initialParticlePosition, "m");
    map.put("RandomSeed", randomSeed);
    map.put("UseInitialParticleFile", useInitialParticleFile);
    map.put("InitialParticleFileName", initialParticleFileName);
    map.put("SlidingOn", slidingOn);
    map.put("ResultFileName", getResultFileName());
    return true;
}

void FilterEfficiencyCmd::readExpertSettings(SettingsMap& map)
{
    // An older map carries the scaling in its tracker block, read with the parameters.
    if (getRelease() >= Release2013)
        timeStepScaling = map.getDouble("TimeStepScaling", 1.0);
    trapCodeStalledParticles = map.getInt("TrapCodeStalledParticles", 34);
    // The default number of check points depends on solver and criterion: with UseResidual it is 5
    // for both solvers, otherwise 10 for EJ and 100 for SimpleFFT. Ramix reads its interval into
    // its own options, and a loaded flow leaves the member unchanged.
    if (flowSource == EJ)
        numberOfCheckPoints = map.getInt("NumberOfCheckPoints", ejOptions.UseResidual ? 5 : 10);
    else if (flowSource == SimpleFFT)
        numberOfCheckPoints = map.getInt("NumberOfCheckPoints", durozoZUVOptions.UseResidual ? 5 : 100);
    else if (flowSource == Ramix) {
        ramixOptions.readCheckInterval(map);
        ramixExpertOptions.read(map);
    }
    derozuvForce = map.getBool("ExternalForceForDErozuv", false);
    useSurfaceChargePerID = map.getBool("UseSurfaceChargePerID", false);
    // The lists are required only with the switch on, because readSurfaceChargeLists throws when
    // they are absent.
    if (useSurfaceChargePerID)
        readSurfaceChargeLists(map);
    outletLength = map.getInt("OutletLength", 0);
    loadDErozuvFileName = map.getString("LoadDErozuvFileName", QString());
}

void FilterEfficiencyCmd::readSurfaceChargeLists(SettingsMap& expert)
{
    // The two lists belong together by position, so presence, content and length are tested in
    // that order. The members keep the raw text; the entries are counted here but not converted to
    // numbers.
    if (!expert.contains("SurfaceChargeIDList") || !expert.contains("SurfaceChargeList"))
        throw CmdError("ExpertSettings: SurfaceChargeIDList and SurfaceChargeList must be present when "
                       "UseSurfaceChargePerID is true!");
    surfaceChargeIDList = expert.getString("SurfaceChargeIDList");
    surfaceChargeList = expert.getString("SurfaceChargeList");
    if (surfaceChargeIDList.isEmpty() || surfaceChargeList.isEmpty())
        throw CmdError("ExpertSettings: No inputs for SurfaceChargeIDList and SurfaceChargeList are found!");
    // Empty parts are skipped, so a trailing comma does no harm: "1,2," counts as two entries. IDs
    // "1,2,3" with charges "1e-6,2e-6" give 3 against 2 and throw.
    if (surfaceChargeIDList.split(',', Qt::SkipEmptyParts).size()
        != surfaceChargeList.split(',', Qt::SkipEmptyParts).size())
        throw CmdError("ExpertSettings: the length of SurfaceChargeIDList and SurfaceChargeList are not identical!");
}

// --- checks ---

bool FilterEfficiencyCmd::checkParameters()
{
    // Covers what can be decided from the parameters alone. Tests that need the structure or the
    // flow file are in checkPreconditions and checkLoadedFlow.
    if (flowSource < 0) {
        m_errorMessage = "Solver must be in {" + flowSourceNames().join(",") + "}";
        return false;
    }
    if (flowSource == Load && flowResultFile.isEmpty()) {
        m_errorMessage = "No flow field chosen.";
        return false;
    }
    return true;
}

bool FilterEfficiencyCmd::checkLoadedFlow()
{
    // The tests run from existence to content, because the later ones read the file's header and
    // input map. Each failure leaves its reason in m_errorMessage.
    if (!QFileInfo::exists(flowResultFile)) {
        m_errorMessage = "Flow field result file '" + flowResultFile + "' does not exist.";
        return false;
    }
    const ResultInfo info(flowResultFile);
    // A flow field belongs to one geometry, so the hash stored with it must equal that of the
    // structure in memory.
    if (std::uint32_t(info.getGeometryHash()) != TS::instance().getStructureHash()) {
        m_errorMessage = "Flow field does not fit to current structure.";
        return false;
    }
    const int release = info.getHeader().getReleaseNumber();
    if (release <= Release2014) {
        m_errorMessage = "Result files from Tessaro 2014 or earlier versions are not supported.";
        return false;
    }
    // Only these files are compared with the chosen fluid. A 2015 result from another module skips
    // the comparison and goes on to the rescaling test.
    if (release >= Release2017 || (release == Release2015 && info.getModuleName() == "Hydrelo")) {
        SettingsMap input = info.getInputMap();
        input.push("ConstituentMaterials");
        const double fileTemperature = input.getDouble("Temperature");
        input.push("ChosenFluid");
        const QString fileFluid = input.getString("Fluid");
        const double fileViscosity = input.getDouble("Viscosity");
        const double fileDensity = input.getDouble("Density");
        input.pop(2);
        // The numbers are compared exactly, without a tolerance, so even a small rounding
        // difference in density, viscosity or temperature refuses the file.
        if (fileTemperature != temperature || fileFluid != fluidName || fileViscosity != viscosity
            || fileDensity != density) {
            m_errorMessage = "Fluid name, density, viscosity or temperature of the loaded flow field do not match "
                             "with the chosen fluid.\n"
                             "Chosen fluid: " + fluidName + ", Temperature: " + effG6(temperature) + ", Density: "
                             + effG6(density) + ", Viscosity: " + effG6(viscosity) + "\n"
                             "Used in file: " + fileFluid + ", Temperature: " + effG6(fileTemperature)
                             + ", Density: " + effG6(fileDensity) + ", Viscosity: " + effG6(fileViscosity) + "\n";
            return false;
        }
    }
    // The Stokes equation is linear: twice the velocity goes with twice the pressure drop, so one
    // factor scales the whole field. With inertia this no longer holds, hence the list of commands
    // whose results may be rescaled. The list includes this command's own name, so its earlier
    // results can be reused.
    if (rescale) {
        static const QStringList stokes{"Hydrelo:SolveDORizize", "Hydrelo:SolveZAZStokes", "Hydrelo:SolveRamixStokes",
                                        "Hydrelo:SolveDurozoZUVStokes", "Colamer:Efficiency"};
        if (!stokes.contains(info.getCommandName())) {
            m_errorMessage = "Only solutions of the Stokes equation can be rescaled.";
            return false;
        }
    }
    return true;
}

bool FilterEfficiencyCmd::checkPreconditions()
{
    TS& core = TS::instance();
    const VG* grid = core.getVG();
    // Comes first because the voxel counts and the inflow test below use the grid.
    if (grid == nullptr) {
        m_errorMessage = "You need a structure in memory to do this.";
        return false;
    }
    QString message;
    // Both checks report through message. The second one runs only if the first succeeds, so the
    // text belongs to the check that failed.
    if (!particleDistribution.check(message) || !particleDistribution.checkParticleTypes(message)) {
        m_errorMessage = message;
        return false;
    }
    // Exactly one pore material is accepted and it must be ID 0, which run() later turns into the
    // fluid.
    const std::vector<int> pores = core.getPoreMaterialIDs();
    if (pores.empty()) {
        m_errorMessage = "Material ID 0 must be 'Pore' in Colamer.";
        return false;
    }
    if (pores.size() > 1 || pores.front() != 0) {
        m_errorMessage = "Only material ID 0 is allowed to be 'Pore' in Colamer.";
        return false;
    }
    // A collision model is required only for IDs that occur in the structure. An unused ID is
    // skipped, so the distribution need not cover all 15 solids.
    for (int id = 1; id < 16; ++id) {
        if (grid->voxelCount(id) == 0)
            continue;
        const auto& ids = particleDistribution.materialIDs;
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
            m_errorMessage = QString("Collision model for material %1 not defined.").arg(id);
            return false;
        }
    }
    if (flowSource == Load && !checkLoadedFlow())
        return false;

    // The empty inflow must hold the largest particle, its start position and two spare voxels,
    // rounded up to whole slices. With a voxel length of 1e-6 m, a diameter of 2.5e-6 m and a
    // position of 1e-6 m this is 5.5e-6 m, so 6 slices (z = 0 to 5) must be free.
    const double h = core.getVoxelLength();
    const double inflow = particleDistribution.maxCollisionDiameter() + initialParticlePosition + 2.0 * h;
    const int slices = int(std::ceil(inflow / h));
    if (effHasSolidInSlices(*grid, slices)) {
        m_errorMessage = "Inflow region not large enough!\nMax. particle diameter is "
                         + effG6(particleDistribution.maxCollisionDiameter()) + " m\n" + "and initial position is at "
                         + effG6(initialParticlePosition) + " m.\n" + "\nAt minimum " + QString::number(slices)
                         + " voxels are required as inflow.";
        return false;
    }
    // The outlet part has to be shorter than the domain: with 100 slices in z, 99 is accepted and
    // 100 is refused.
    if (outletLength >= TS::getVGDim(2)) {
        m_errorMessage = "OutletLength to omit tracking is not suitable!";
        return false;
    }
    return true;
}

bool FilterEfficiencyCmd::adjustParameters()
{
    // Publishes the materials to the global settings and to the core, with the fluid part switched
    // off for the settings. run() writes the entry of material 0 itself, after a loaded flow has
    // had its chance to change the fluid.
    PhysicsSelection physics = PhysicsSelection::all();
    physics.fluid = false;
    {
        // current is taken by reference, so this changes the application's settings. The inner
        // braces end the lifetime of the section scope before the core is updated.
        SettingsMap& global = SettingsStore::instance().current;
        const MaterialsSectionScope scope(global);
        writeConstituentMaterials(global, materials, MaterialIdSet().set(), physics);
    }
    TS::instance().setConstituentMaterials(materials);
    return true;
}

// --- run ---

bool FilterEfficiencyCmd::writeInitialParticles(const QString& fileName)
{
    // Relies on run() having seeded the generator and set nx, ny and voxelLength; with the initial
    // zeros every particle would start at x = y = 0. Writes particlesPerType records for each
    // type, one type after the other.
    ParticleFile file(fileName, particleDistribution);
    file.open(ParticleFile::writeMode, false);
    const double width = nx * voxelLength;
    const double depth = ny * voxelLength;
    for (std::size_t i = 0; i < particleDistribution.types.size(); ++i) {
        for (int j = 0; j < particlesPerType; ++j) {
            ParticleRecord p{};
            // IDs run through without gaps: with 1000 particles per type, particle 5 of type 2
            // gets 2005. The cast comes before the product, so large runs are computed in 64 bits.
            p.id = std::int64_t(i) * particlesPerType + j;
            p.type = std::int32_t(i);
            // x before y: the order the generator is drawn in is part of a
            // reproducible run.
            p.position[0] = randomUnit() * width;
            p.position[1] = randomUnit() * depth;
            // All particles start in one plane close to the inlet. checkPreconditions has made
            // sure that the slices around it are free.
            p.position[2] = initialParticlePosition;
            p.status = -1;
            p.multiplicity = 1;
            file.writeParticle(p);
        }
    }
    file.close();
    return true;
}

FilterEfficiencyCounts FilterEfficiencyCmd::countParticles(const QString& fileName,
                                                           const ParticleDistribution& distribution)
{
    // Works in two passes: the file is read once and sorted into counters by status, then the
    // counters become one efficiency per type and two weighted totals. It uses no members, so the
    // result depends only on the file and the distribution given.
    const std::size_t n = distribution.types.size();
    FilterEfficiencyCounts c;
    c.inflow.assign(n, 0);
    c.deposited.assign(n, 0);
    c.timeout.assign(n, 0);
    c.outflow.assign(n, 0);
    ParticleFile file(fileName);
    file.open(ParticleFile::readMode, false);
    ParticleRecord p{};
    while (file.readParticle(p) == 1) {
        const std::int32_t type = p.type;
        // The sign is tested before the cast, which would turn a negative type into a huge index.
        // The file is closed before the throw.
        if (type < 0 || std::size_t(type) >= n) {
            file.close();
            throw FileReadError(fileReadErrorText(
                fileName, QString("Found particle with type no %1 (but only %2 types defined)").arg(type).arg(n)));
        }
        const std::int32_t status = p.status;
        const std::size_t k = std::size_t(type);
        // Particles with status 9 are left out altogether, so they do not lower or raise the
        // efficiency.
        if (status == 9)
            continue;
        // Counted before the status is sorted further. A status that fits none of the three cases
        // below therefore still belongs to the inflow, and the three counters may add up to less.
        ++c.inflow[k];
        if (status == 8)
            ++c.outflow[k];
        else if (status == 12)
            ++c.timeout[k];
        else if (status > 31)
            ++c.deposited[k];
    }
    file.close();

    // Totals are averages over the types, once by number and once by mass. Take two types with
    // fraction 0.5 each, masses 1 and 9 and efficiencies 0.5 and 1: by count this gives 0.75, by
    // weight (0.25 + 4.5) / 5 = 0.95.
    const std::vector<double> fractions = distribution.numberFractions();
    double weighted = 0.0;
    double mass = 0.0;
    c.efficiencyPerType.assign(n, 1.0);
    for (std::size_t k = 0; k < n; ++k) {
        const ParticleType& t = distribution.types[k];
        // Only the outflow counts as passed, so timed-out particles count as retained: 950 in and
        // 190 out give 0.8, however the other 760 ended. Without inflow the preset 1 stays and a
        // division by zero is avoided.
        if (c.inflow[k] > 0)
            c.efficiencyPerType[k] = 1.0 - double(c.outflow[k]) / double(c.inflow[k]);
        effDebug(QString("Particle type %1 (mobility radius = %2, collision radius = %3):\n")
                     .arg(k)
                     .arg(t.radius)
                     .arg(t.collisionRadius));
        effDebug(QString("  In:  # inflow = %1\n").arg(c.inflow[k]));
        effDebug(QString("  Out: # deposited = %1, # dangling = %2, # outflow = %3\n")
                     .arg(c.deposited[k])
                     .arg(c.timeout[k])
                     .arg(c.outflow[k]));
        // A type without a fraction gets weight 0 and drops out of both totals.
        const double f = k < fractions.size() ? fractions[k] : 0.0;
        // Mass of a sphere. Twice the radius at equal density means eight times the mass, so large
        // particles dominate the efficiency by weight.
        const double m = 4.0 / 3.0 * M_PI * t.radius * t.radius * t.radius * t.density;
        c.efficiencyByCount += c.efficiencyPerType[k] * f;
        weighted += c.efficiencyPerType[k] * f * m;
        mass += f * m;
    }
    // The count total is not divided by anything and so expects fractions that sum to 1, while
    // this one is divided by the summed mass. A total mass of zero yields 0.
    c.efficiencyByWeight = mass > 0.0 ? weighted / mass : 0.0;
    return c;
}

QString FilterEfficiencyCmd::htmlReport(SettingsMap& results) const
{
    QString page;
    // run() stores this entry only for a computed flow, so the report on a loaded flow carries no
    // warning. The contains test must come before the read.
    if (results.contains("FlowAccuracyReached") && !results.getBool("FlowAccuracyReached")) {
        page += "<br>\n";
        page += "<b>!!!!!!!!!!!!!!!!!!!!!!!!! W A R N I N G  !!!!!!!!!!!!!!!!!!!!!!!!!!</b><br>\n";
        page += "Requested accuracy may not be reached in flow calculation. <br>\n";
        page += "<b>!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!</b><br>\n";
    }
    page += "<br>\n";
    page += "<h3> Results </h3>\n";
    // Results hold fractions; the report shows percent, so 0.98765 appears as 98.8 %.
    page += "Total efficiency by count:  " + effG3(results.getDouble("FilterEfficiencyCount") * 100.0) + " % <br>\n";
    page += "Total efficiency by weight: " + effG3(results.getDouble("FilterEfficiencyWeight") * 100.0) + " % <br>\n";
    if (results.contains("FilterEfficiencyPerType")) {
        const std::vector<double> eff = results.getDoubleVector("FilterEfficiencyPerType");
        const std::vector<double> deposited = results.getDoubleVector("NoOfDepositedParticles");
        const std::vector<double> timeout = results.getDoubleVector("NoOfTimeoutParticles");
        const std::vector<double> outflow = results.getDoubleVector("NoOfOutflowParticles");
        // Returns 0 past the end, so a counter list shorter than the efficiency list gives zeros
        // instead of an invalid access.
        const auto at = [](const std::vector<double>& v, std::size_t k) { return k < v.size() ? v[k] : 0.0; };
        QStringList cells{"Particle Type", "Efficiency [%]", "Simulated\nParticles", "Deposited", "Time-Out",
                          "Outflow"};
        const std::size_t n = eff.size();
        for (std::size_t k = 0; k < n; ++k) {
            // The type number shown starts at 1, while the index k starts at 0. The diameter is
            // converted from m to micrometres: a radius of 1.5e-7 m is shown as 0.3.
            const double d = k < particleDistribution.types.size() ? diameter(particleDistribution.types[k]) : 0.0;
            cells << QString::number(k + 1) + QString(" (Diameter %1 &mu;m)").arg(effG6(d * 1e6))
                  << effG3(eff[k] * 100.0) + " %"
                  << QString::number(std::int64_t(at(deposited, k) + at(timeout, k) + at(outflow, k)))
                  << QString::number(std::int64_t(at(deposited, k))) << QString::number(std::int64_t(at(timeout, k)))
                  << QString::number(std::int64_t(at(outflow, k)));
        }
        page += "<h3> Filter Efficiencies per Particle Type </h3>\n";
        // The cell list is flat, so the table size must match it: six cells for the header and six
        // per type. Three types give 4 rows and 24 cells.
        page += makeHtmlTable(int(n) + 1, 6, cells, false, 1, 2);
        page += "<br>\n";
    }
    return page;
}

bool FilterEfficiencyCmd::run()
{
    SettingsMap& log = getResultMap();
    log.push("Computation");
    // Relative names refer to the directory in which the command was started, so they must be made
    // absolute before setCurrent changes it.
    if (flowSource == Load)
        flowResultFile = QFileInfo(flowResultFile).absoluteFilePath();
    if (useInitialParticleFile)
        initialParticleFileName = QFileInfo(initialParticleFileName).absoluteFilePath();
    if (useParticleMotionUDF)
        makeUdfLibraryPath(particleMotionUDFFileName);
    const QString folder = getResultFolder();
    // From here on bare file names such as Flow.tst or Derozuv.est refer to the result folder, for
    // writing as well as for reading back.
    QDir::setCurrent(folder);

    // Must come before the initial particles are drawn, so that the same seed gives the same start
    // positions. The detour over a signed 64-bit value extends the sign: -1 becomes
    // 18446744073709551615.
    seedRandom(std::uint64_t(std::int64_t(randomSeed)));
    TS& core = TS::instance();
    // Copies for the later steps; writeInitialParticles takes its area from them.
    voxelLength = core.getVoxelLength();
    structure = core.getVG();
    nx = TS::getVGDim(0);
    ny = TS::getVGDim(1);
    nz = TS::getVGDim(2);
    // Done before the decks are written and before countParticles weights the types by their
    // fractions.
    particleDistribution.normalizeProbabilities();

    // Comes before the fluid is set below, because loading can replace the fluid name.
    if (flowSource == Load)
        loadFlowField(flowResultFile);

    effDebug(QString("   - set fluid %1.\n").arg(fluidName));
    // Material 0 is rebuilt as the chosen fluid and stored in three places: this command, the core
    // and the global settings. All three have to agree before structure files and decks are
    // written.
    ConstituentMaterial pore;
    pore.makeFluid(fluidName);
    materials[0] = pore;
    core.setConstituentMaterial(0, pore);
    pore.write(SettingsStore::instance().current, effMaterialBlock(0));

    // The solver works from files, so structure and deck must exist before it starts. A loaded
    // flow needs neither.
    if (flowSource != Load) {
        writeStructureFile("Flow.tst");
        writeFlowDeck();
        runFlowSolver();
    }
    writeStructureFile("Tracker.tst");

    if (useDErozuv) {
        if (!loadDErozuvFileName.isEmpty()) {
            effDebug(QString("######### LoadDErozuvFileName file is %1 \n").arg(loadDErozuvFileName));
            // QFile::copy does not overwrite, so a file left from an earlier run in this folder
            // would make it fail. The result of remove is ignored, since usually there is nothing
            // to delete.
            QFile::remove("Derozuv.est");
            if (!QFile::copy(loadDErozuvFileName, "Derozuv.est")) {
                m_errorMessage = "Could not copy " + loadDErozuvFileName + " to " + "DErozuv.est";
                // Undoes the push at the start of run(), as the normal path does further down, so
                // the result map is not left inside the Computation block.
                log.pop(1);
                return false;
            }
        } else {
            writeDerozuvDecks();
            runDerozuv();
        }
    }

    // With a particle file supplied by the user no positions are drawn, and the random seed has no
    // effect on the start.
    if (!useInitialParticleFile)
        writeInitialParticles("TrackerInitialParticles.tpp");
    writeTrackerDeck();
    runTracker();

    // Reads what runTracker has just produced, so it cannot be moved up. A particle of unknown
    // type throws here, before any result is stored.
    const FilterEfficiencyCounts counts = countParticles("TrackerFinalParticles.tpp", particleDistribution);
    saveResultStructure();

    // The counters are stored as doubles because htmlReport reads them back as double vectors.
    // Whole numbers stay exact up to 2^53.
    const auto asDoubles = [](const std::vector<std::int64_t>& v) { return std::vector<double>(v.begin(), v.end()); };
    SettingsMap results;
    results.put("MomentsFile", flowFieldFile);
    if (useDErozuv)
        results.put("DErozuvFile", "Derozuv.est");
    results.put("FilterEfficiencyCount", counts.efficiencyByCount);
    results.put("FilterEfficiencyWeight", counts.efficiencyByWeight);
    results.put("FilterEfficiencyPerType", counts.efficiencyPerType);
    results.put("NoOfDepositedParticles", asDoubles(counts.deposited));
    results.put("NoOfTimeoutParticles", asDoubles(counts.timeout));
    results.put("NoOfOutflowParticles", asDoubles(counts.outflow));
    results.put("ParticlesFile", "TrackerFinalParticles.tpp");
    results.put("TrajectoriesFile", "Trajectories.tpt");
    results.put("MeanVelocity", meanVelocity, "m/s");
    results.put("PressureDrop", pressureDrop, "Pa");
    // Stored as 1 or 0 and only for a computed flow; htmlReport takes a missing entry as no reason
    // to warn.
    if (flowSource != Load)
        results.put("FlowAccuracyReached", flowConverged(flowSource == Ramix ? 1 : 0) ? 1 : 0);
    log.pop(1);

    // Describes one plot with one graph. The pushes nest Plots, Plot1 and Graph1, and both counts
    // are 1 to match; another graph needs its own block and a higher NumberOfGraphs.
    SettingsMap plots;
    plots.push("Plots");
    plots.put("NumberOfPlots", "1");
    plots.push("Plot1");
    plots.put("PlotGroup", "Efficiency");
    plots.put("PlotTitle", "Filter Efficiency");
    plots.put("XAxisLabel", "Diameter");
    plots.put("YAxisLabel", "Efficiency");
    plots.put("XAxisUnit", "m");
    plots.put("YAxisUnit", "1");
    plots.put("XAxisRange", "Auto");
    plots.put("YAxisRange", "MinMax");
    plots.put("XAxisMinValue", 0);
    plots.put("XAxisMaxValue", 1);
    plots.put("YAxisMinValue", 0);
    plots.put("YAxisMaxValue", 1);
    plots.put("XAxisLogScale", "1");
    plots.put("NumberOfGraphs", "1");
    plots.push("Graph1");
    plots.put("DrawStyle", "LinesPoints");
    plots.put("GraphTitle", "None");
    std::vector<double> diameters;
    // Diameters are collected in the order of the types, the same order as efficiencyPerType, so x
    // and y pair up by index. Three types make three points.
    for (const ParticleType& t : particleDistribution.types)
        diameters.push_back(diameter(t));
    plots.put("XValues", diameters);
    plots.put("YValues", counts.efficiencyPerType);
    // Returns from the Graph1 level to the top of the map in one step, before the map is handed
    // over for writing.
    plots.resetPrefix();

    return writeResultFileFull(results, nullptr, &plots, htmlReport(results));
}

}  // namespace tessaro
