/*
 * Runs a particle tracking job from parameter checks to the result file. After the checks, run
 * either prepares a new job (start particles, geometry, flow field, optional DErozuv step,
 * tracker) or points to the files of an earlier one; both ways then meet in evaluateTrajectories.
 * The steps hand data on through files with fixed names in the result folder, so the current
 * directory and the order of the calls matter. The grid pointer, extents and voxel length are run
 * state: run sets them before createInitialParticles and isFreePosition read them.
 */
#include "modules/particles/commands/StratavoCmd.h"

#include "app/core/TS.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "modules/flow/commands/RamixRecords.h"
#include "modules/particles/ParticleFile.h"
#include "modules/particles/ParticleSimulationInput.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLatin1Char>

#include <cmath>

namespace tessaro {

namespace {

// The materialType that blocks a start position. Type 2, which checkPreconditions also admits,
// does not block one.
constexpr int kSolidType = 1;

bool stratavoModeKnown(const ParallelData& parallel, QString& message)
{
    return parallel.checkMode(std::vector<bool>(7, true), message);
}

}  // namespace

// Most of these fields are inherited, so their defaults for this command are set here. With
// timeStep at 1e-4, the maximalTime of 0.01 spans 100 output steps.
StratavoCmd::StratavoCmd()
{
    setResultFileName(QStringLiteral("StratavoResult.tsr"));
    brownianMotion = true;
    cunninghamCorrection = false;
    trajectoryPrecision = 10.0;
    maximalTime = 0.01;
    randomSeed = 10;
    writeCollisionPoints = true;
}

StratavoCmd::~StratavoCmd() = default;

bool StratavoCmd::checkParticleTypes(const ParticleDistribution& distribution, QString& message)
{
    return distribution.checkParticleTypes(message);
}

// Tests values that need no structure in memory. The flow choices are indices into the name lists,
// and a negative one stands for no entry. The step test is written as a negated comparison so that
// NaN is refused as well.
bool StratavoCmd::checkParameters()
{
    if (flowPde < 0) {
        m_errorMessage = "FlowPDE must be in {" + flowPdeNames().join(",") + "}";
        return false;
    }
    if (flowSolver < 0) {
        m_errorMessage = "FlowSolver must be in {" + flowSolverNames().join(",") + "}";
        return false;
    }
    // Without a positive step the output loop never ends.
    if (!(timeStep > 0.0)) {
        m_errorMessage = "TimeStep must be larger than 0.";
        return false;
    }
    // No trial at all fails the placement, which names the start region.
    if (numberOfPositionTrials < 0) {
        m_errorMessage = "NumberOfPositionTrials must not be negative.";
        return false;
    }
    return true;
}

// Checks the parameters against the structure in memory and against each other, stopping at the
// first problem with its text in m_errorMessage. Options that the chosen mode will not use are
// left untested.
bool StratavoCmd::checkPreconditions()
{
    TS& core = TS::instance();
    const VG* grid = core.getVG();
    if (grid == nullptr && !concentrationFromTrajectory) {
        m_errorMessage = "You need a structure in memory to do this.";
        return false;
    }
    if (grid != nullptr && TS::getVGDim(2) == 1) {
        m_errorMessage = "The geometry-size in the z-direction (tracking and flow direction) must be larger than 1.";
        return false;
    }
    // A missing grid gives an empty list and is turned away by the next test, so the material loop
    // further down can use grid without checking it.
    const std::vector<int> pores = grid != nullptr ? core.getPresentPoreMaterialIDs() : std::vector<int>();
    if (pores.empty()) {
        m_errorMessage = "Material ID 0 must be 'Pore' in Stratavo.";
        return false;
    }
    if (pores.size() > 1 || pores.front() != 0) {
        m_errorMessage = "Only material ID 0 is allowed to be 'Pore' in Stratavo.";
        return false;
    }
    if (flowSolver == 0 && flowPde == 1 && !diffusionTest) {
        m_errorMessage = "EJ cannot solve Stokes-Brinkman equations, please change!";
        return false;
    }
    // A diffusion test ignores the flow file, as prepareFlowField does, so the name is not
    // examined then.
    if (flowFromFile && !diffusionTest) {
        if (!QFileInfo::exists(flowFileName)) {
            m_errorMessage = "Flow file '" + flowFileName + "' does not exist.";
            return false;
        }
        // QFileInfo::suffix returns what follows the last dot, and the comparison is
        // case-sensitive: "a.b.vap" passes, "a.VAP" does not.
        if (QFileInfo(flowFileName).suffix() != "vap") {
            m_errorMessage = "The file containing the flow field must have the suffix *.vap.";
            return false;
        }
    }
    // ID 0 is the pore space, settled above. Of the other 15 IDs, those without voxels need
    // neither a collision model nor a valid type.
    for (int id = 1; id < 16; ++id) {
        if (grid->voxelCount(id) == 0)
            continue;
        if (!particleDistribution.hasCollisionModel(id)) {
            m_errorMessage = QString("Collision model for material ID %1 not defined.").arg(id);
            return false;
        }
        const int type = materials[std::size_t(id)].materialType;
        if (type != 1 && type != 2) {
            m_errorMessage = QString("Material %1 must be either 'Solid' or 'Porous'!").arg(id, 2, 10, QLatin1Char('0'));
            return false;
        }
    }
    QString message;
    if (!particleDistribution.check(message)) {
        m_errorMessage = message;
        return false;
    }
    // Re-evaluation takes the particles of the earlier run.
    if (!concentrationFromTrajectory && !checkParticleTypes(particleDistribution, message)) {
        m_errorMessage = message;
        return false;
    }
    // The DErozuv settings count only when that step is switched on; the flow and tracker settings
    // are checked in every case.
    if (!stratavoModeKnown(flowParallel, message) || !stratavoModeKnown(trackerParallel, message)
        || (useDErozuv && !stratavoModeKnown(derozuvParallel, message))) {
        m_errorMessage = message;
        return false;
    }
    if (flowSolver == 2 && !ramixOptions.check(message)) {
        m_errorMessage = message;
        return false;
    }
    return true;
}

// Visits the solid voxels around the point and, for each, tests the spot on the sphere that faces
// the voxel's centre. With radius 0 only the point's own voxel is visited, and the spot is the
// point itself, so a point in solid is still refused. Distances are measured in voxel lengths,
// while point and surface stay in metres.
bool StratavoCmd::isFreePosition(const Vec3<double>& point, double radius) const
{
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0.0, 0.0, 0.0), nx, ny, nz, voxelLength, {true, true, false});
    const Vec3<double> c(point[0] / voxelLength, point[1] / voxelLength, point[2] / voxelLength);
    const double r = radius / voxelLength;
    const int g = int(std::ceil(r));
    // The conversion gets a copy, so that point keeps its value for the surface calculation below.
    Vec3<double> scratch = point;
    const Vec3<std::int32_t> voxel = domain.toVoxelCoordinates(scratch);
    // The mask keeps the low four bits, which holds the index within the 16 materials; a stored 18
    // reads as material 2.
    const auto solid = [this](int x, int y, int z) {
        return materials[std::size_t(structure->get(x, y, z) & 15)].materialType == kSolidType;
    };
    // The window reaches ceil(r) voxels to each side and is cut off at the grid's edges, which
    // keeps the lookups in range. For voxel 1 and a reach of 2 it runs from 0 to 3.
    for (int x = std::max(0, voxel[0] - g); x <= std::min(nx - 1, voxel[0] + g); ++x) {
        for (int y = std::max(0, voxel[1] - g); y <= std::min(ny - 1, voxel[1] + g); ++y) {
            for (int z = std::max(0, voxel[2] - g); z <= std::min(nz - 1, voxel[2] + g); ++z) {
                if (!solid(x, y, z))
                    continue;
                const Vec3<double> centre(x + 0.5, y + 0.5, z + 0.5);
                const double w = std::sqrt((centre[0] - c[0]) * (centre[0] - c[0])
                                           + (centre[1] - c[1]) * (centre[1] - c[1])
                                           + (centre[2] - c[2]) * (centre[2] - c[2]));
                // A point at a solid voxel's centre has no direction to look
                // along; it lies in solid.
                if (r > w || w == 0.0)
                    return false;
                // The spot lies one radius from the point towards the voxel centre. Example along
                // x in voxel lengths: point at 2.5, solid centre at 4.5, so w is 2. A radius of
                // 1.6 puts the spot at 4.1, inside solid voxel 4, and the position is refused; 1.4
                // puts it at 3.9, in voxel 3, which decides by its own material.
                Vec3<double> surface;
                for (int a = 0; a < 3; ++a)
                    surface[a] = point[a] + radius * (centre[a] - c[a]) / w;
                if (domain.wrapPoint(surface)) {
                    const Vec3<std::int32_t> hit = domain.toVoxelCoordinates(surface);
                    // The indices must be tested before the lookup, which the short-circuit
                    // guarantees.
                    if (hit[0] >= 0 && hit[0] < nx && hit[1] >= 0 && hit[1] < ny && hit[2] >= 0 && hit[2] < nz
                        && solid(hit[0], hit[1], hit[2]))
                        return false;
                }
            }
        }
    }
    return true;
}

// Draws a type, a free position and a start time for each particle and writes one record at a
// time. The first particle that finds no place ends the whole job with false, and the file then
// holds only the particles before it.
bool StratavoCmd::createInitialParticles(const QString& fileName)
{
    const double h = voxelLength;
    const Vec3<double> boxHigh(nx * h, ny * h, nz * h);
    const ParticleDistribution distribution = particleDistribution;
    const std::vector<double> fractions = distribution.numberFractions();
    ParticleFile file(fileName, distribution);
    file.open(ParticleFile::writeMode, false);
    for (std::uint64_t n = 0; n < particlesPerBatch; ++n) {
        // Picks the type by running sum. With fractions 0.2, 0.5, 0.3 and u = 0.6 the sums are 0.2
        // and 0.7, so type 1 is taken. The preset last type covers a total that rounding leaves
        // just below u.
        const double u = randomUnit();
        std::size_t type = fractions.empty() ? 0 : fractions.size() - 1;
        double sum = 0.0;
        for (std::size_t j = 0; j < fractions.size(); ++j) {
            sum += fractions[j];
            if (sum >= u) {
                type = j;
                break;
            }
        }
        const double radius = type < distribution.types.size() ? distribution.types[type].radius : 0.0;
        bool placed = false;
        Vec3<double> p;
        // Each pass is one candidate position, and its radius is that of the type drawn above.
        // With zero trials nothing is placed and the call fails.
        for (int k = 0; k < numberOfPositionTrials && !placed; ++k) {
            if (positionMode == 0) {
                p[0] = randomUniform(0.0, nx * h);
                p[1] = randomUniform(0.0, ny * h);
                // Mode 0 starts all particles at the centre height of the first voxel layer and
                // spreads them over the full x-y area.
                p[2] = 0.5 * h;
            } else if (positionMode == 1) {
                p[0] = randomUniform(point1[0], point2[0]);
                p[1] = randomUniform(point1[1], point2[1]);
                p[2] = randomUniform(point1[2], point2[2]);
            } else {
                Vec3<double> d;
                // Draws from the enclosing cube until the offset falls inside the ball, which
                // gives an even density in the ball. About 52 percent of the draws are kept (π/6),
                // and the rejected ones do not use up position trials.
                do {
                    for (int a = 0; a < 3; ++a)
                        d[a] = randomUniform(-positionRadius, positionRadius);
                } while (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > positionRadius * positionRadius);
                for (int a = 0; a < 3; ++a)
                    p[a] = point1[a] + d[a];
            }
            // Modes 1 and 2 can produce points outside the structure. Such a point costs a trial
            // and never reaches isFreePosition.
            bool inBox = true;
            for (int a = 0; a < 3; ++a)
                inBox = inBox && p[a] >= 0.0 && p[a] <= boxHigh[a];
            placed = inBox && isFreePosition(p, radius);
        }
        if (!placed) {
            file.close();
            return false;
        }
        ParticleRecord record{};
        // Status -1 goes with a record whose velocity is left at zero; a prescribed velocity,
        // which a diffusion test always uses, changes it to 0.
        record.status = -1;
        if (velocityMode == 1 || diffusionTest) {
            for (int a = 0; a < 3; ++a)
                record.velocity[a] = particleVelocity[a];
            record.status = 0;
        }
        // The distribution may yield negative times. They are raised to zero, with one warning for
        // every particle concerned.
        double t = particleStartTime.draw();
        if (t < 0.0) {
            messageBoxWarning(nullptr, "warning", "Negative particle start time not allowed, time is set to zero!");
            t = 0.0;
        }
        // Numbers are handed out only after a successful placement, so they are consecutive. The
        // counter is a member and is not reset here.
        record.id = std::int64_t(particleCounter++);
        record.type = std::int32_t(type);
        for (int a = 0; a < 3; ++a)
            record.position[a] = p[a];
        record.time = t;
        record.multiplicity = 1;
        file.writeParticle(record);
    }
    file.close();
    return true;
}

// Chooses where the flow field comes from. A diffusion test wins over a given file and leaves the
// name empty; a given file wins over solving. fillTrackerInput passes the name on, so this has to
// run first.
void StratavoCmd::prepareFlowField()
{
    if (diffusionTest) {
        flowFieldFile.clear();
        return;
    }
    if (flowFromFile) {
        flowFieldFile = flowFileName;
        return;
    }
    // Only equation choice 1, Stokes-Brinkman, gets a resistivity file, and it is written before
    // the solver starts.
    if (flowPde == 1)
        writeFlowResistivityFile("Flow.tfr");
    writeFlowDeck();
    runFlowSolver();
}

// The shared options are filled in first, so the assignments after them have the last word for
// this command.
void StratavoCmd::fillTrackerInput(ParticleSimulationInput& input) const
{
    fillTrackerOptions(input);
    input.flowDirection = 2;
    input.diffusionOnly = diffusionTest;
    input.withDerozuv = useDErozuv;
    // A relative name, which refers to the file run writes into the result folder.
    input.geometryFileName = "geometry.tst";
    input.momentsFileName = flowFieldFile;
    input.storeTrajectories = true;
    input.storeCollisions = true;
    input.useParticleMotionUDF = useParticleMotionUDF;
    input.particleMotionUDFFileName = particleMotionUDFFileName;
    input.randomSeed = randomSeed;
    input.maximalTime = maximalTime;
    input.writeAtFixedTimes = true;
    input.timeStep = timeStep;
    input.writeAtDistance = travelDistance;
    input.distribution = particleDistribution;
    input.usePassThroughModel = false;
}

// Every return after the push below is preceded by a pop, which keeps the result map's nesting
// balanced. New exits need the same.
bool StratavoCmd::run()
{
    SettingsMap& log = getResultMap();
    log.push("Computation");
    if (useParticleMotionUDF) {
        normalizeUdfName(particleMotionUDFFileName);
        makeUdfLibraryPath(particleMotionUDFFileName);
    }
    TS& core = TS::instance();
    // Relative file names from the user are meant from the project folder. They are resolved here,
    // before the directory changes to the result folder.
    QDir::setCurrent(core.getProjectFolder());
    if (concentrationFromTrajectory) {
        logDebug("Trajectory result file-name: %s.\n", qPrintable(trajectoryResultFileName));
        const QFileInfo result(trajectoryResultFileName);
        // The earlier run's files lie in a folder named after its result file without the last
        // suffix: "runs/a.2.tsr" leads to "runs/a.2".
        const QString folder = result.absolutePath() + "/" + result.completeBaseName();
        particleFile = folder + "/TrackerFinalParticles.tpp";
        trajectoryFile = folder + "/Trajectories.tpt";
        logDebug("The particle file name is:   %s\n", qPrintable(particleFile));
        logDebug("The trajectory file name is: %s\n", qPrintable(trajectoryFile));
        // Only the existence of this file is tested; the extents and voxel length below come from
        // the structure in memory.
        const QString geometry = folder + "/geometry.tst";
        if (!QFileInfo::exists(geometry)) {
            logDebug("The geometry file %s does not exist.\n", qPrintable(geometry));
            m_errorMessage = "The geometry file " + geometry + " does not exist.";
            log.pop(1);
            return false;
        }
        QDir::setCurrent(getResultFolder());
        structure = core.getVG();
        voxelLength = core.getVoxelLength();
        nx = TS::getVGDim(0);
        ny = TS::getVGDim(1);
        nz = TS::getVGDim(2);
    } else {
        // These names must become absolute now, since the directory change below would give a
        // relative one another meaning.
        if (readParticleInitialValuesFromFile)
            readParticleInitialValuesFileName = QFileInfo(readParticleInitialValuesFileName).absoluteFilePath();
        if (flowFromFile)
            flowFileName = QFileInfo(flowFileName).absoluteFilePath();
        QDir::setCurrent(getResultFolder());
        // Seeding comes before the first random draw, so that equal seeds lead to equal start
        // particles.
        seedRandom(std::uint64_t(std::int64_t(randomSeed)));
        structure = core.getVG();
        voxelLength = core.getVoxelLength();
        nx = TS::getVGDim(0);
        ny = TS::getVGDim(1);
        nz = TS::getVGDim(2);
        saveResultStructure();
        // Must precede createInitialParticles, whose choice of type relies on number fractions
        // that add up to one.
        particleDistribution.normalizeProbabilities();
        if (readParticleInitialValuesFromFile) {
            // QFile::copy refuses to overwrite, so a file left from an earlier run has to go
            // first.
            QFile::remove("TrackerInitialParticles.tpp");
            if (!QFile::copy(readParticleInitialValuesFileName, "TrackerInitialParticles.tpp")) {
                // The tracker would only fail later on a missing file.
                m_errorMessage = "Could not copy '" + readParticleInitialValuesFileName
                                 + "' to 'TrackerInitialParticles.tpp'.";
                log.pop(1);
                return false;
            }
        } else if (!createInitialParticles("TrackerInitialParticles.tpp")) {
            m_errorMessage = "No allowed particle positions found for the given start position.";
            log.pop(1);
            return false;
        }
        // Copies at most 16 materials; if the list is shorter, the remaining entries keep their
        // default state.
        std::array<ConstituentMaterial, 16> current;
        const std::vector<ConstituentMaterial> list = structureMaterials();
        for (std::size_t i = 0; i < current.size() && i < list.size(); ++i)
            current[i] = list[i];
        // The order from here on is fixed: the geometry, then the flow field, then the optional
        // DErozuv step, and the tracker last, as it takes in what the others leave.
        writeStructureFile("geometry.tst", current);
        prepareFlowField();
        if (useDErozuv) {
            writeDerozuvDeck();
            runDerozuv();
        }
        writeTrackerDeck();
        runTracker();
        // Stored as absolute paths, the same form the re-evaluation branch produces, so the
        // evaluation need not know which branch ran.
        particleFile = QDir::current().absoluteFilePath("TrackerFinalParticles.tpp");
        trajectoryFile = QDir::current().absoluteFilePath("Trajectories.tpt");
    }

    SettingsMap results;
    // Fills results as well as the curves, so it has to come before the plot and the report, which
    // use them.
    const StratavoCurves curves = evaluateTrajectories(results);
    SettingsMap plots;
    plots.push("Plots");
    plots.put("NumberOfPlots", 1);
    plots.push("Plot1");
    plots.put("PlotTitle", "Break Through Curve");
    plots.put("XAxisLabel", "Time");
    plots.put("YAxisLabel", "Relative Particle Number");
    plots.put("XAxisUnit", "s");
    plots.put("YAxisUnit", "1");
    plots.put("XAxisRange", "Auto");
    plots.put("YAxisRange", "Auto");
    plots.put("XAxisMinValue", 0);
    plots.put("XAxisMaxValue", 1);
    plots.put("YAxisMinValue", 0);
    plots.put("YAxisMaxValue", 1);
    plots.put("NumberOfGraphs", 1);
    plots.push("Graph1");
    plots.put("DrawStyle", "LinesPoints");
    plots.put("GraphTitle", "None");
    plots.put("XValues", curves.times);
    plots.put("YValues", std::vector<std::int32_t>(curves.relativeBreakThrough));
    // Leaves the nested Plots, Plot1 and Graph1 levels in one step.
    plots.resetPrefix();
    const QString page = htmlReport(results, curves);

    // Only a new run records its fluid as material 0, in the program's state, in this command and
    // in the stored settings. A re-evaluation leaves all three as they are.
    if (!concentrationFromTrajectory) {
        ConstituentMaterial pore;
        pore.setManualFluid();
        pore.fluidName = fluidName;
        logDebug("   - set fluid %s.\n", qPrintable(fluidName));
        core.setConstituentMaterial(0, pore);
        materials[0] = pore;
        pore.write(SettingsStore::instance().current, "ConstituentMaterials:Material00");
    }
    log.pop(1);
    return writeResultFileFull(results, nullptr, &plots, page);
}

}  // namespace tessaro
