// The filter-element life-time command: its parameter set, expert keys and
// checks.

#include "modules/filtration/commands/PleatLifeTimeCmd.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "modules/filtration/FilterExperiments.h"
#include "modules/filtration/FilterScaleMedia.h"
#include "modules/filtration/ResistivityModel.h"
#include "structure/grid/VG.h"

#include <QLatin1Char>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// Zero-fills to at least two digits: id 3 gives "03" and so the key "Material03", while 14 stays
// "14". Writing and reading both build their material keys here, so a change of format breaks
// settings already stored.
QString plTwoDigits(int id)
{
    return QString("%1").arg(id, 2, 10, QLatin1Char('0'));
}

// An index outside the list gives empty text instead of an access past the end. That matters for
// -1, which indexOf yields for an unknown name.
QString plListText(const QStringList& names, int index)
{
    return index >= 0 && index < names.size() ? names[index] : QString();
}

// Lists the accepted names in the message, for example "InitialFlowPDE must be in
// {STOKES_BRINKMAN,NAVIER_STOKES_BRINKMAN}".
QString plNotInList(const char* key, const QStringList& names)
{
    return QString(key) + " must be in {" + names.join(",") + "}";
}

}  // namespace

// The position in this list is the value kept in pleatInitialPDE and pleatIterativePDE.
// mapFlowChoices() and the Navier-Stokes check rely on 0 and 1 in this order, so a new name
// belongs at the end and needs a case in mapFlowChoices().
const QStringList& PleatLifeTimeCmd::pdeNames()
{
    static const QStringList names{"STOKES_BRINKMAN", "NAVIER_STOKES_BRINKMAN"};
    return names;
}

// Positions work as in pdeNames(): they are kept in pleatInitialSolver and pleatIterativeSolver.
// Index 0 goes with the "DurozoZUV" settings block and index 1 with "Ramix".
const QStringList& PleatLifeTimeCmd::solverNames()
{
    static const QStringList names{"SIMPLE_FFT", "Ramix"};
    return names;
}

PleatLifeTimeCmd::PleatLifeTimeCmd()
    : FilterLifeTimeCmd(false)
{
    // The element works at filter scale: the media's permeabilities and the
    // deposit model's flow states drive the flow structure.
    usePassThroughModel = true;
    writesPermeability = false;
    useMaxTime = true;
    useMaxPressureDropIncrease = true;
    checkPercolate = false;
    // Default name; readParameters() replaces it only if the settings hold a "ResultFileName".
    setResultFileName(QStringLiteral("FilterElementLifeTime.tsr"));
}

PleatLifeTimeCmd::~PleatLifeTimeCmd() = default;

QString PleatLifeTimeCmd::name()
{
    return "Colamer-Element:LifeTimeSinglePass";
}

// Translates the four list positions into the solver and PDE enum values. The results are not
// updated by themselves, so this has to run again after any change to the pleat* indices. A
// position other than 0 or 1 becomes -1 and stays recognisable as no valid choice.
void PleatLifeTimeCmd::mapFlowChoices()
{
    const auto pde = [](int p) { return p == 0 ? int(StokesBrinkman) : (p == 1 ? int(NavierStokesBrinkman) : -1); };
    const auto solver = [](int s) { return s == 0 ? int(SolverSimpleFFT) : (s == 1 ? int(SolverRamix) : -1); };
    initialFlowPDE = pde(pleatInitialPDE);
    iterativeFlowPDE = pde(pleatIterativePDE);
    initialFlowSolver = solver(pleatInitialSolver);
    iterativeFlowSolver = solver(pleatIterativeSolver);
}

// Writes the block layout that readParameters() expects from Release2017 on. Each push() opens a
// level that a later pop() must close; an unbalanced pair would put all following keys into the
// wrong block. Keys, units and nesting are the stored format, so a renamed key needs a matching
// change in the reader.
bool PleatLifeTimeCmd::writeParameters(SettingsMap& map)
{
    map.push("ConstituentMaterials");
    map.put("Temperature", temperature, "K");
    for (int i = 0; i < 16; ++i) {
        const std::size_t s = std::size_t(i);
        const QString key = "Material" + plTwoDigits(i);
        materials[s].write(map, key);
        // Fluid properties are stored just for materials that have a fluid. The reader makes the
        // same test after reading the material, so the material has to come first.
        if (materials[s].hasFluid)
            fluidProperties[s].write(map, key + ":FluidProperties");
    }
    map.push("ChosenFluid");
    map.put("Fluid", fluidName);
    map.put("Density", density, "kg/m^3");
    map.put("Viscosity", viscosity, "kg/(ms)");
    // "ChosenFluid" sits inside "ConstituentMaterials", so two levels are closed here.
    map.pop(2);

    map.push("ProcessData");
    map.put("PressureDropIncreaseValue", maxPressureDropIncrease, "Pa");
    map.put("BatchesPerFlowField", batchesPerFlowField);
    // The experiment adds its keys to the open "ProcessData" block, and fromMap() looks for them
    // at that same level. The call must therefore stay before the pop.
    if (experiment)
        experiment->writeParameters(map);
    map.put("TimeStepMode", timeStepMode);
    map.put("ParticlesPerBatch", static_cast<unsigned long long>(particlesPerBatch));
    map.put("BoundaryConditionType", boundaryConditionType);
    map.put("TimePerBatch", timePerBatch, "s");
    map.put("TimeValue", maximalTime, "s");
    map.pop(1);

    particleDistribution.write(map, true);
    // The model's name goes under "Type" beside its parameters. The block is opened here when
    // writing, whereas on reading fromMap() is called from the outer level.
    if (resistivityModel) {
        map.push("ResistivityModel");
        map.put("Type", resistivityModel->name());
        resistivityModel->writeParameters(map, getRelease());
        map.pop(1);
    }
    if (filterScaleMedia)
        filterScaleMedia->writePermeabilities(map);

    map.push("FilterSolver");
    trackerParallel.write(map);
    map.put("WriteCollisionPoints", writeCollisionPoints);
    map.put("WriteTrajectoryFile", writeTrajectoryFile);
    map.put("TrajectoryPrecision", trajectoryPrecision, "Voxel");
    map.put("CunninghamCorrection", cunninghamCorrection);
    map.put("CunninghamLambda", cunninghamLambda, "m");
    map.pop(1);

    map.push("FlowSolver");
    flowParallel.write(map);
    // Names are stored rather than indices, so the settings stay readable and do not depend on the
    // list order. An invalid index is written as empty text.
    map.put("InitialFlowPDE", plListText(pdeNames(), pleatInitialPDE));
    map.put("IterativeFlowPDE", plListText(pdeNames(), pleatIterativePDE));
    map.put("InitialFlowSolver", plListText(solverNames(), pleatInitialSolver));
    map.put("IterativeFlowSolver", plListText(solverNames(), pleatIterativeSolver));
    map.put("InitialFlowFromFile", initialFlowFromFile);
    map.put("InitialFlowFileName", initialFlowFileName);
    // Options are written for a solver in use only. The solver names stand earlier in the block
    // because the reader needs them to decide which option blocks to look for.
    if (usesPleatSolver(0)) {
        map.push("DurozoZUV");
        durozoZUVOptions.write(map);
        map.put("SlipLength", durozoZUVSlipLength, "m");
        map.pop(1);
    }
    if (usesPleatSolver(1)) {
        map.push("Ramix");
        ramixOptions.write(map);
        map.pop(1);
    }
    map.pop(1);

    map.put("BrownianMotion", brownianMotion);
    map.put("InitialParticlePosition", initialParticlePosition);
    map.put("RandomSeed", randomSeed);
    map.put("ParticleMultiplicity", particleMultiplicity);
    map.put("MaxNumberOfTrajectoriesPerType", maxNumberOfTrajectoriesPerType);
    map.put("ResultFileName", getResultFileName());
    map.put("ContinuePreviousRun", continuePreviousRun);
    map.put("KeepAllFiles", keepAllFiles);
    map.put("KeepTPPMode", keepTPPMode);
    map.put("KeepTVFMode", keepTVFMode);
    map.put("KeepVAPMode", keepVAPMode);
    map.put("KeepInitTPPMode", keepInitTPPMode);
    return true;
}

// Fills the command from settings of different releases; getRelease() selects the layout. Missing
// keys take the defaults given in the calls. The order matters: materials come before the
// filter-scale media built from them, and solver names before the solver options. The result is
// always true, and unknown names are kept as -1 for the later checks.
bool PleatLifeTimeCmd::readParameters(SettingsMap& map)
{
    const int rel = getRelease();
    // Before Release2017 there was one fluid for the whole run, kept in "ProcessData". The
    // material table is rebuilt from it and from the permeabilities.
    if (rel < Release2017) {
        map.push("ProcessData");
        temperature = map.getDouble("Temperature", 0.0);
        density = map.getDouble("Density", 0.0);
        viscosity = map.getDouble("Viscosity", 0.0);
        fluidName = map.getString("FluidType", QString());
        map.pop(1);
        // Material 0 becomes the fluid itself, which is why the loop below starts at 1.
        materials[0].makeFluid(fluidName);
        fluidProperties[0].setValues(density, viscosity);
        map.push("Permeabilities");
        for (int i = 1; i < 16; ++i) {
            // The key changed with the release: material 5 is "Color5" below release 3,
            // "Material5" in release 3 and "MaterialID5" after that. The number has no leading
            // zero here, unlike the "Material05" of the newer layout.
            const QString key = rel < 3 ? "Color" : (rel == 3 ? "Material" : "MaterialID");
            const QStringList values = map.getString(key + QString::number(i), QString()).split(',');
            const std::size_t s = std::size_t(i);
            // The first component alone decides. "1e-12,0,0" makes the material porous with the
            // run's fluid, while "0,1e-12,0" makes it solid. A missing key or unreadable number
            // converts to 0 and so also ends as solid.
            if (!values.isEmpty() && values.front().trimmed().toDouble() > 0.0) {
                materials[s].setManualPorous();
                materials[s].fluidName = fluidName;
                fluidProperties[s].setValues(density, viscosity);
            } else {
                materials[s].makeSolid("Manual");
            }
        }
        map.pop(1);
    } else {
        map.push("ConstituentMaterials");
        temperature = map.getDouble("Temperature", 0.0);
        for (int i = 0; i < 16; ++i) {
            const std::size_t s = std::size_t(i);
            const QString key = "Material" + plTwoDigits(i);
            materials[s].read(map, rel, key);
            if (materials[s].hasFluid)
                fluidProperties[s].read(map, rel, key + ":FluidProperties");
        }
        map.push("ChosenFluid");
        fluidName = map.getString("Fluid", QString());
        density = map.getDouble("Density", 0.0);
        viscosity = map.getDouble("Viscosity", 0.0);
        map.pop(2);
    }

    map.push("ProcessData");
    maxPressureDropIncrease = map.getDouble("PressureDropIncreaseValue", 0.0);
    batchesPerFlowField = map.getInt("BatchesPerFlowField", 0);
    experiment = FilterExperiment::fromMap(map, rel);
    timeStepMode = map.getInt("TimeStepMode", 0);
    // A missing count becomes 0, which checkParameters() refuses where batches are defined by
    // particle number.
    particlesPerBatch = map.contains("ParticlesPerBatch") ? map.getULongLong("ParticlesPerBatch") : 0;
    boundaryConditionType = map.getInt("BoundaryConditionType", 0);
    timePerBatch = map.getDouble("TimePerBatch", 0.0);
    maximalTime = map.getDouble("TimeValue", 0.0);
    map.pop(1);

    particleDistribution.read(map, rel, true);
    resistivityModel = ResistivityModel::fromMap(map, rel);
    // Built anew from the materials just read, so this has to follow both branches above; the
    // permeabilities are then filled in from the map.
    filterScaleMedia = std::make_unique<FilterScaleMedia>(materials);
    filterScaleMedia->readPermeabilities(map, rel);

    // Settings before Release2015 keep the parallel options at the outer level and a process count
    // in each solver block. The outer options are read first, so that the block's count is applied
    // last.
    if (rel < Release2015) {
        trackerParallel.read(map);
        flowParallel.read(map);
    }
    map.push("FilterSolver");
    if (rel < Release2015)
        trackerParallel.setNumberOfProcesses(map.getInt("NumberOfProcesses", 0));
    else
        trackerParallel.read(map);
    writeCollisionPoints = map.getBool("WriteCollisionPoints", false);
    writeTrajectoryFile = map.getBool("WriteTrajectoryFile", false);
    trajectoryPrecision = map.getDouble("TrajectoryPrecision", 0.0);
    cunninghamCorrection = map.getBool("CunninghamCorrection", false);
    cunninghamLambda = map.getDouble("CunninghamLambda", 0.0);
    map.pop(1);

    map.push("FlowSolver");
    if (rel < Release2015)
        flowParallel.setNumberOfProcesses(map.getInt("NumberOfProcesses", 0));
    else
        flowParallel.read(map);
    // Settings this old are taken as STOKES_BRINKMAN, index 0, for both the initial and the
    // iterative flow.
    if (rel < Release2015) {
        pleatInitialPDE = 0;
        pleatIterativePDE = 0;
    } else {
        // indexOf() needs an exact match including case. A missing or misspelt name gives -1,
        // which is kept for now instead of failing the read.
        pleatInitialPDE = int(pdeNames().indexOf(map.getString("InitialFlowPDE", QString())));
        pleatIterativePDE = int(pdeNames().indexOf(map.getString("IterativeFlowPDE", QString())));
    }
    pleatInitialSolver = int(solverNames().indexOf(map.getString("InitialFlowSolver", QString())));
    pleatIterativeSolver = int(solverNames().indexOf(map.getString("IterativeFlowSolver", QString())));
    initialFlowFromFile = map.getBool("InitialFlowFromFile", false);
    initialFlowFileName = map.getString("InitialFlowFileName", QString());
    // Depends on the solver indices assigned just above; moved further up, this would test the
    // choices of an earlier read.
    if (usesPleatSolver(0)) {
        map.push("DurozoZUV");
        durozoZUVOptions.read(map, rel);
        durozoZUVSlipLength = map.getDouble("SlipLength", 0.0);
        map.pop(1);
    }
    if (usesPleatSolver(1)) {
        map.push("Ramix");
        ramixOptions.read(map, rel);
        map.pop(1);
    }
    map.pop(1);
    // Runs once all four indices are known, so the enum values match them.
    mapFlowChoices();

    brownianMotion = map.getBool("BrownianMotion", false);
    initialParticlePosition = map.getDouble("InitialParticlePosition", 0.0);
    randomSeed = map.getInt("RandomSeed", 0);
    particleMultiplicity = map.getBool("ParticleMultiplicity", false);
    maxNumberOfTrajectoriesPerType = map.getInt("MaxNumberOfTrajectoriesPerType", 0);
    if (map.contains("ResultFileName"))
        setResultFileName(map.getString("ResultFileName", QString()));
    continuePreviousRun = map.getBool("ContinuePreviousRun", false);
    keepAllFiles = map.getBool("KeepAllFiles", false);
    keepTPPMode = map.getInt("KeepTPPMode", 0);
    keepTVFMode = map.getInt("KeepTVFMode", 0);
    keepVAPMode = map.getInt("KeepVAPMode", 0);
    keepInitTPPMode = map.getInt("KeepInitTPPMode", 0);
    return true;
}

// Reads the expert keys, with defaults for an ordinary run where they are absent. It must come
// after readParameters(), since the solver choice and UseResidual decide which blocks are read and
// which defaults apply.
void PleatLifeTimeCmd::readExpertSettings(SettingsMap& map)
{
    handlePassThroughModelInTracker = map.getBool("HandlePassThroughModelInTracker", true);
    maxDiameterOfSmallParticles = map.getDouble("MaxDiameterOfSmallParticles", 0.5);
    useFixedParticleMultiplicity = map.getBool("UseFixedParticleMultiplicity", false);
    fixedParticleMultiplicity = map.getInt("FixedParticleMultiplicity", 1);
    timeStepScaling = map.getDouble("TimeStepScaling", 1.0);
    particlePositioningTrials = map.getInt("ParticlePositioningTrials", 100);
    outletLength = map.getInt("OutletLength", 0);
    doNotRunFinalFlow = map.getBool("DoNotRunFinalFlow", false);
    keepFlowInputFiles = map.getBool("KeepFlowInputFiles", false);
    map.push("FlowSolver");
    if (usesPleatSolver(0)) {
        map.push("DurozoZUV");
        // The default depends on the stopping options already read: 5 with UseResidual, otherwise
        // 100. An explicit key overrides both.
        durozoZUVNumberOfCheckPoints = map.getInt("NumberOfCheckPoints", durozoZUVOptions.UseResidual ? 5 : 100);
        flowAngleZX = map.getDouble("FlowAngleZX", 0.0);
        flowAngleZY = map.getDouble("FlowAngleZY", 0.0);
        map.pop(1);
    }
    if (usesPleatSolver(1)) {
        map.push("Ramix");
        // The check interval is an expert key but lives in the ordinary Ramix options, so it is
        // added to the object that readParameters() filled.
        ramixOptions.readCheckInterval(map);
        ramixExpertOptions.read(map);
        map.pop(1);
    }
    map.pop(1);
    map.push("Permeabilities");
    // Release2017 renamed these keys from "Kinv..." to "Tfr..."; both spellings end in the same
    // two members.
    if (getRelease() < Release2017) {
        tfrInputMode = map.getInt("KinvInputMode", 0);
        tfrFileName = map.getString("KinvFromFileName", QString());
    } else {
        tfrInputMode = map.getInt("TfrInputMode", 0);
        tfrFileName = map.getString("TfrFileName", QString());
    }
    loadTsf = map.getBool("LoadTsf", false);
    tsfFileName = map.getString("TsfFileName", QString());
    map.pop(1);
}

// Brings the particle data into the form the run works with before the base class makes its own
// adjustments. The loop takes each type by reference, because sorting a copy would have no effect.
bool PleatLifeTimeCmd::adjustParameters()
{
    particleDistribution.normalizeProbabilities();
    for (ParticleType& type : particleDistribution.types)
        type.sortPassThroughTables();
    return FilterLifeTimeCmd::adjustParameters();
}

// Tests the parameters by themselves, without a structure. The first failure ends the check and
// its text is left in m_errorMessage.
bool PleatLifeTimeCmd::checkParameters()
{
    if (!checkFluidParticlesAndModels())
        return false;
    // Values that would loop forever or divide by nothing.
    if (timeStepMode == 0 && timePerBatch <= 0.0 && maximalTime > 0.0) {
        m_errorMessage = "TimePerBatch must be positive.";
        return false;
    }
    // The counterpart for batches defined by particle number. A TimeValue of 0 lets a zero count
    // pass, whereas a TimeValue of 3600 s with the same count is refused.
    if (timeStepMode == 1 && particlesPerBatch == 0 && maximalTime > 0.0) {
        m_errorMessage = "ParticlesPerBatch must be positive.";
        return false;
    }
    if (useFixedParticleMultiplicity && fixedParticleMultiplicity < 1) {
        m_errorMessage = "FixedParticleMultiplicity must be at least 1.";
        return false;
    }
    return true;
}

// Tests the parameters against the structure in memory and against each other. The first failure
// returns with its message, so the order decides what the user sees, and some tests protect later
// ones, such as the null test on the grid.
bool PleatLifeTimeCmd::checkPreconditions()
{
    TS& core = TS::instance();
    const VG* grid = core.getVG();
    if (grid == nullptr) {
        m_errorMessage = "You need a structure in memory to do this.";
        return false;
    }
    // The structure's pore IDs: a pore ID of the table that no voxel holds is no second pore.
    const std::vector<int> pores = core.getPresentPoreMaterialIDs();
    // Has to precede the next test, because front() on an empty vector is undefined.
    if (pores.empty()) {
        m_errorMessage = "'MaterialID' 0 must be 'Pore' in Colamer.";
        return false;
    }
    // Both halves are needed: pores {0, 3} fail by their number, and a single pore {2} fails by
    // its ID.
    if (pores.size() > 1 || pores.front() != 0) {
        m_errorMessage = "Only 'MaterialID' 0 is allowed to be 'Pore' in Colamer.";
        return false;
    }
    if (grid->voxelCount(ResistivityModel::kDepositMaterial) > 0) {
        m_errorMessage =
            "'MaterialID' 14 is not allowed in the geometry, because it is reserved for the deposited particles.";
        return false;
    }
    const auto& ids = particleDistribution.materialIDs;
    // ID 0 is the pore, settled above. IDs without voxels are skipped, so incomplete settings for
    // unused materials do not block a run.
    for (int id = 1; id < 16; ++id) {
        if (grid->voxelCount(id) == 0)
            continue;
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
            m_errorMessage = "Pass through and collision models for material " + QString::number(id) + " not defined.";
            return false;
        }
        const int type = materials[std::size_t(id)].materialType;
        if (type == 2) {
            // Works on a local object, so setting the temperature for this test leaves the stored
            // media alone. Without filter-scale media a default permeability is tested. Component
            // 0 is the one compared with zero.
            PermeabilityProperty k = filterScaleMedia ? filterScaleMedia->permeability[std::size_t(id)]
                                                      : PermeabilityProperty();
            k.setTemperature(temperature);
            if (k.component(0) == 0.0) {
                m_errorMessage =
                    "You chose Material" + plTwoDigits(id) + " as porous but set Permeability to 0.0, please fix!";
                return false;
            }
        } else if (type != 1) {
            m_errorMessage = "Material " + plTwoDigits(id) + " must be either 'Solid' or 'Porous'!";
            return false;
        }
    }
    // A negative index is the trace of a name that readParameters() did not find in its list.
    if (pleatInitialPDE < 0) {
        m_errorMessage = plNotInList("InitialFlowPDE", pdeNames());
        return false;
    }
    if (pleatIterativeSolver < 0) {
        m_errorMessage = plNotInList("IterativeFlowSolver", solverNames());
        return false;
    }
    if (pleatInitialSolver < 0) {
        m_errorMessage = plNotInList("InitialFlowSolver", solverNames());
        return false;
    }
    const std::vector<bool> allModes(7, true);
    QString message;
    // The flow solver is asked first; if it fails, the tracker is not asked and the message is the
    // flow solver's.
    if (!flowParallel.checkMode(allModes, message) || !trackerParallel.checkMode(allModes, message)) {
        m_errorMessage = message;
        return false;
    }
    const double h = core.getVoxelLength();
    const double dmax = 2.0 * particleDistribution.maxCollisionRadius();
    const int nz = TS::getVGDim(2);
    // The inflow must hold the largest collision diameter, the start position and two voxels of
    // margin, rounded up to whole slices. With a voxel length of 1e-6 m, a diameter of 4.5e-6 m
    // and position 0, this is 6.5, so slices 0 to 6 are tested. The bound nz keeps the loop inside
    // a thinner structure.
    const int slices = int(std::ceil((dmax + initialParticlePosition + 2.0 * h) / h));
    for (int z = 0; z < slices && z < nz; ++z)
        if (grid->sliceCount('Z', z, -1) > 0) {
            m_errorMessage = "Inflow region not large enough!\nMax. particle (collision) diameter is "
                             + QString::number(dmax, 'g', 6) + " m\n" + "and initial position is at "
                             + QString::number(initialParticlePosition, 'g', 6) + " m.\n" + "\nAt minimum "
                             + QString::number(slices) + " voxels are required as inflow.";
            return false;
        }
    // Navier-Stokes in either the initial or the iterative flow is enough to rule out boundary
    // type 0.
    if ((pleatInitialPDE == 1 || pleatIterativePDE == 1) && boundaryConditionType == 0) {
        m_errorMessage = "Periodic boundary conditions cannot be used for Navier-Stokes with constant flow rate.\n"
                         "Please change either FlowPDE to Stokes or BoundaryConditionType to VinPout.\n";
        return false;
    }
    // Without a model the name is empty, matches none of the three accepted ones and is refused by
    // the same test.
    const QString model = resistivityModel ? resistivityModel->name() : QString();
    if (model != "CakeAndDepthLinearFS" && model != "CakeAndDepthLinearExtendedFS"
        && model != "CakeAndDepthEmptySolidFS") {
        m_errorMessage = "The ResistivityModel is not fit for Filter Scale filtration!\n";
        return false;
    }
    // Looks up by particle type first and material ID second, without a range check, so callers
    // must pass valid indices.
    const auto modelOf = [this](std::size_t type, int id) {
        return particleDistribution.types[type].passThroughModel[std::size_t(id)];
    };
    if (model == "CakeAndDepthEmptySolidFS")
        for (const std::int32_t k : ids) {
            // These IDs come from the settings and are used as an array index below; those outside
            // 1 to 15 are passed over.
            if (k < 1 || k > 15)
                continue;
            for (std::size_t l = 0; l < particleDistribution.types.size(); ++l) {
                const PassThroughModel m = modelOf(l, k);
                if (m != PassThroughModel::AllPass && m != PassThroughModel::Impassable) {
                    m_errorMessage = "For resolved particles mode in filter scale, all media must be either solid or "
                                     "with Impassable model! Error in Material "
                                     + QString::number(k) + " ParticleType " + QString::number(l);
                    return false;
                }
            }
        }
    // Tested before the Ramix options, so a user with the wrong solver is told to change it rather
    // than to correct its options.
    if (boundaryConditionType == 1 && usesPleatSolver(1)) {
        m_errorMessage = "For VinPout problem, please choose DurozoZUV as the flow solver!";
        return false;
    }
    if (usesPleatSolver(1) && !ramixOptions.check(m_errorMessage))
        return false;
    // The length counts voxels in Z and must leave at least one slice for tracking: with 200
    // slices, 199 passes and 200 is refused.
    if (outletLength >= nz) {
        m_errorMessage = "OutletLength to omit tracking is not suitable!";
        return false;
    }
    // Covers all IDs from 1 to 15, including materials the structure does not contain. An
    // efficiency model set for an unused material therefore also stops the run.
    if (!handlePassThroughModelInTracker)
        for (int k = 1; k < 16; ++k)
            for (std::size_t l = 0; l < particleDistribution.types.size(); ++l) {
                const PassThroughModel m = modelOf(l, k);
                if (m == PassThroughModel::ConstEfficiency || m == PassThroughModel::VelocityDepEfficiency) {
                    m_errorMessage = "CONST_EFFICIENCY and VELOCITY_DEP_EFFICIENCY pass through models are not "
                                     "supportedif HandePassThroughModelInTracker is set to false!\nError in Material"
                                     + QString::number(k) + " ParticleType" + QString::number(l);
                    return false;
                }
            }
    return true;
}

}  // namespace tessaro
