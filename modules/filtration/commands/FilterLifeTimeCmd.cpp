/*
 * Prepares the runs of the filter life-time command, in its single-pass and multi-pass form: names
 * and batch folders, the checks before a run, the final adjustment of the parameters and the
 * tracker options of each batch. The parameter checks look at the settings alone and prove that
 * the models exist; the preconditions then compare the settings with the structure in memory.
 * Checks return false and leave their text in m_errorMessage, whereas a folder that cannot be made
 * throws. The multi-pass flag, fixed at construction, decides names and which boundary conditions
 * are allowed.
 */
#include "modules/filtration/commands/FilterLifeTimeCmd.h"

#include "app/core/TS.h"
#include "core/startup/SettingsStore.h"
#include "modules/filtration/FilterExperiments.h"
#include "modules/filtration/FilterScaleMedia.h"
#include "modules/filtration/ResistivityModel.h"
#include "modules/filtration/VolumeFractionField.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "modules/particles/ParticleSimulationInput.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG8.h"

#include <QDir>
#include <QLatin1Char>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

QString ltTwoDigits(int id)
{
    // Pads to at least two digits: 7 becomes "07", 14 stays "14".
    return QString("%1").arg(id, 2, 10, QLatin1Char('0'));
}

QString ltG6(double value)
{
    // Six significant digits, so 0.000012345678 is shown as "1.23457e-05".
    return QString::number(value, 'g', 6);
}

QString ltNotInList(const char* key, const QStringList& names)
{
    // Gives, for example, "InitialFlowSolver must be in {EJ,SIMPLE_FFT,Ramix}".
    return QString(key) + " must be in {" + names.join(",") + "}";
}

bool ltIsNavierStokes(int equation)
{
    return equation == FilterLifeTimeCmd::NavierStokes || equation == FilterLifeTimeCmd::NavierStokesBrinkman;
}

}  // namespace

const QStringList& FilterLifeTimeCmd::flowEquationNames()
{
    // Built once on the first call, so the returned reference stays valid.
    static const QStringList names{"STOKES", "STOKES_BRINKMAN", "NAVIER_STOKES", "NAVIER_STOKES_BRINKMAN"};
    return names;
}

const QStringList& FilterLifeTimeCmd::flowSolverNames()
{
    static const QStringList names{"EJ", "SIMPLE_FFT", "Ramix"};
    return names;
}

FilterLifeTimeCmd::FilterLifeTimeCmd(bool multi) : multiPass(multi)
{
    setResultFileName(multiPass ? QStringLiteral("FilterLifeTime-MultiPass.tsr")
                                : QStringLiteral("FilterLifeTime-SinglePass.tsr"));
}

// The owned members go with their unique pointers; the plug-in unloads its
// library in its own destructor.
FilterLifeTimeCmd::~FilterLifeTimeCmd() = default;

QString FilterLifeTimeCmd::name()
{
    return multiPass ? QStringLiteral("Colamer:LifeTimeMultiPass") : QStringLiteral("Colamer:LifeTimeSinglePass");
}

QString FilterLifeTimeCmd::batchFilePath(int batch, const QString& fileName)
{
    // The path is relative to the result folder: batch 12 with "Tracker.tst" gives
    // "Batch00012/Tracker.tst".
    return QString("Batch%1/").arg(batch, 5, 10, QLatin1Char('0')) + fileName;
}

// Makes the batch folder the working directory of the whole process, so that plain names such as
// "Tracker.tst" refer to this batch. A caller that needs the former directory has to save it
// first, as cleanBatchFolder does.
void FilterLifeTimeCmd::enterBatchFolder(int batch)
{
    const QString folder = getResultFolder();
    QDir::setCurrent(folder);
    // An empty file name gives "Batch00012/"; chopping one character removes the slash.
    const QString sub = batchFilePath(batch, QString()).chopped(1);
    QDir here(folder);
    // An existing folder is reused, so a batch can be entered repeatedly.
    if (!here.exists(sub) && !here.mkpath(sub))
        throw CmdError("Cannot create the folder " + here.absoluteFilePath(sub) + ".");
    QDir::setCurrent(here.absoluteFilePath(sub));
}

// --- checks ---

bool FilterLifeTimeCmd::checkFluidParticlesAndModels()
{
    // These tests stop at the first failure. Zero is refused here, while the temperature test
    // below lets 0 pass.
    if (density <= 0.0 || viscosity <= 0.0) {
        m_errorMessage = "Density and viscosity must be positive.";
        return false;
    }
    if (temperature < 0.0) {
        m_errorMessage = "Temperature (in K) must be nonnegative.";
        return false;
    }
    QString message;
    // The second check runs only if the first succeeds, so the message belongs to the one that
    // failed.
    if (!particleDistribution.check(message) || !particleDistribution.checkParticleTypes(message)) {
        m_errorMessage = message;
        return false;
    }
    const auto& ids = particleDistribution.materialIDs;
    // Particles also hit earlier deposit, which is a material of its own and therefore needs a
    // collision model like the solids. The number in the text is written out and has to follow
    // kDepositMaterial.
    if (std::find(ids.begin(), ids.end(), ResistivityModel::kDepositMaterial) == ids.end()) {
        m_errorMessage = "Collision model for material 14 not defined.";
        return false;
    }
    // checkParameters uses the model and the experiment without testing them again, so both null
    // tests have to stay.
    if (!resistivityModel) {
        m_errorMessage = "No resistivity model defined.";
        return false;
    }
    if (!experiment) {
        m_errorMessage = "No filter experiment defined.";
        return false;
    }
    return true;
}

bool FilterLifeTimeCmd::checkParameters()
{
    // A negative value stands for a name that was not in the list; the message shows the permitted
    // ones.
    if (iterativeFlowPDE < 0) {
        m_errorMessage = ltNotInList("IterativeFlowPDE", flowEquationNames());
        return false;
    }
    if (initialFlowPDE < 0) {
        m_errorMessage = ltNotInList("InitialFlowPDE", flowEquationNames());
        return false;
    }
    if (iterativeFlowSolver < 0) {
        m_errorMessage = ltNotInList("IterativeFlowSolver", flowSolverNames());
        return false;
    }
    if (initialFlowSolver < 0) {
        m_errorMessage = ltNotInList("InitialFlowSolver", flowSolverNames());
        return false;
    }
    // Has to come before the lines below, which dereference the experiment and the resistivity
    // model.
    if (!checkFluidParticlesAndModels())
        return false;
    QString message;
    // The rig quantities divide: refuse them here, naming the key.
    if (!experiment->check(message)) {
        m_errorMessage = message;
        return false;
    }
    if (resistivityModel->requiresBrinkman() && iterativeFlowPDE == Stokes) {
        m_errorMessage = "The chosen flow resistivity model '" + resistivityModel->name()
                         + "' requires to use STOKES-BRINKMAN as iterative solver.";
        return false;
    }
    return true;
}

bool FilterLifeTimeCmd::checkPreconditions()
{
    // These checks need the structure in memory and change no settings. The first failure ends
    // them.
    TS& core = TS::instance();
    const VG* grid = core.getVG();
    if (grid == nullptr) {
        m_errorMessage = "You need a structure in memory to do this.";
        return false;
    }
    // Exactly one pore material is accepted, and it must be ID 0. Other code here relies on that,
    // for example when activeFilterVolume counts the pore voxels of a slice.
    const std::vector<int> pores = core.getPoreMaterialIDs();
    if (pores.empty()) {
        m_errorMessage = "Material ID 0 must be 'Pore' in Colamer.";
        return false;
    }
    if (pores.size() > 1 || pores.front() != 0) {
        m_errorMessage = "Only material ID 0 is allowed to be 'Pore' in Colamer.";
        return false;
    }
    if (grid->voxelCount(ResistivityModel::kDepositMaterial) > 0) {
        m_errorMessage = "Material ID 14 is not allowed in the geometry, because it is reserved for the deposited "
                         "particles.";
        return false;
    }
    // Exists exactly when the pass-through model is used, which is what allows its use without a
    // null test in the loop below. The permeabilities come from filterScaleMedia if there is one.
    std::unique_ptr<FilterScaleMedia> media;
    if (usePassThroughModel) {
        FilterScaleMedia::MaterialList list;
        for (int i = 0; i < 16; ++i)
            list[std::size_t(i)] = core.getConstituentMaterial(i);
        media = std::make_unique<FilterScaleMedia>(list);
        if (filterScaleMedia)
            media->permeability = filterScaleMedia->permeability;
    }
    const auto& ids = particleDistribution.materialIDs;
    // ID 0 is the pore space and was dealt with above. Materials that do not occur in the
    // structure need neither a collision model nor a fitting type.
    for (int id = 1; id < 16; ++id) {
        if (grid->voxelCount(id) == 0)
            continue;
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
            m_errorMessage = "Collision model for material ID " + QString::number(id) + " not defined.";
            return false;
        }
        // Type 1 is solid and type 2 porous. Porous materials are accepted only with the
        // pass-through model.
        const int type = core.getConstituentMaterial(id).materialType;
        if (usePassThroughModel) {
            if (type == 2) {
                // Works on a copy, so setting the temperature leaves the stored property as it is.
                PermeabilityProperty k = media->permeability[std::size_t(id)];
                k.setTemperature(temperature);
                if (k.component(0) == 0.0) {
                    m_errorMessage = "You chose Material" + ltTwoDigits(id)
                                     + " as porous but set Permeability to 0.0, please fix!";
                    return false;
                }
            } else if (type != 1) {
                m_errorMessage = "Material " + ltTwoDigits(id) + " must be either 'Solid' or 'Porous'!";
                return false;
            }
        } else if (type != 1) {
            m_errorMessage = "Material " + ltTwoDigits(id) + " must be a 'Solid' material!";
            return false;
        }
    }

    const double h = core.getVoxelLength();
    const double dmax = particleDistribution.maxCollisionDiameter();
    const int nx = TS::getVGDim(0);
    const int ny = TS::getVGDim(1);
    const int nz = TS::getVGDim(2);
    // A diameter equal to the smallest side still passes.
    if (dmax > std::min({nx, ny, nz}) * h) {
        m_errorMessage = "Maximum particle diameter is too large:\nParticle diameters must be smaller than the "
                         "smallest side of the domain.";
        return false;
    }
    const std::vector<bool> allModes(7, true);
    QString message;
    // The electrostatic settings are checked only if they are used. Evaluation stops at the first
    // failure, so the message is the one of that part.
    if (!trackerParallel.checkMode(allModes, message) || !flowParallel.checkMode(allModes, message)
        || (useDErozuv && !derozuvParallel.checkMode(allModes, message))) {
        m_errorMessage = message;
        return false;
    }
    // Room for the start position, one full diameter and two spare voxels, rounded up: 4 + 2.5 + 2
    // = 8.5 voxels give 9 slices.
    const int slices = int(std::ceil((dmax + initialParticlePosition + 2.0 * h) / h));
    // The second bound keeps a short structure from being read past its last slice.
    for (int z = 0; z < slices && z < nz; ++z) {
        if (grid->sliceCount('Z', z, -1) > 0) {
            m_errorMessage = "Inflow region not large enough!\nMax. particle (collision) diameter is " + ltG6(dmax)
                             + " m\n" + "and initial position is at " + ltG6(initialParticlePosition) + " m.\n"
                             + "\nAt minimum " + QString::number(slices) + " voxels are required as inflow.";
            return false;
        }
    }
    // Without a model the name is empty, which the pass-through branch refuses as well.
    const QString model = resistivityModel ? resistivityModel->name() : QString();
    if (usePassThroughModel) {
        if (model != "CakeAndDepthLinearFS" && model != "CakeAndDepthEmptySolidFS") {
            m_errorMessage = "The ResistivityModel is not fit for Filter Scale filtration!\n";
            return false;
        }
    } else if (model == "CakeAndDepthLinearFS") {
        m_errorMessage = "The ResistivityModel 'CakeAndDepthLinearFS' cannot be used for Media Scale simulations!\n";
        return false;
    }
    // Multiplicity presupposes a model that needs Brinkman, and then at least 1000 trajectories
    // per type.
    const bool brinkman = resistivityModel && resistivityModel->requiresBrinkman();
    if (brinkman && particleMultiplicity && maxNumberOfTrajectoriesPerType < 1000) {
        m_errorMessage = "MaxNumberOfTrajectoriesPerType must be greater or equal 1000.";
        return false;
    }
    if (!brinkman && particleMultiplicity) {
        m_errorMessage = "Particle multiplicity can only be used for unresolved (small) particles";
        return false;
    }
    // In effect, a single pass at constant pressure cannot use type 1, while multi-pass and
    // constant-flow runs cannot use type 0. It is enough that one of the two flow equations is a
    // Navier-Stokes one.
    if (ltIsNavierStokes(initialFlowPDE) || ltIsNavierStokes(iterativeFlowPDE)) {
        const bool constantFlow = experiment && experiment->isConstantFlow();
        if (boundaryConditionType == 0 && (multiPass || constantFlow)) {
            m_errorMessage = "Periodic boundary conditions cannot be used for Navier-Stokes with constant flow "
                             "rate.\nPlease change either FlowPDE to Stokes or BoundaryConditionType to VinPout.\n";
            return false;
        }
        if (!multiPass && boundaryConditionType == 1 && !constantFlow) {
            m_errorMessage = "VinPout boundary conditions cannot be used for Navier-Stokes with constant "
                             "pressure.\nPlease change either FlowPDE to Stokes or BoundaryConditionType to "
                             "Periodic.\n";
            return false;
        }
    }
    if (boundaryConditionType == 1 && (usesSolver(SolverEJ) || usesSolver(SolverRamix))) {
        m_errorMessage = "For VinPout boundary conditions, please choose DurozoZUV as the flow solver!";
        return false;
    }
    // The length is compared in voxels. An outlet as long as the structure would leave no slice to
    // track in.
    if (outletLength >= nz) {
        m_errorMessage = "OutletLength to omit tracking is not suitable!";
        return false;
    }
    // This check writes its own message and stands last, so its result can be returned directly.
    if (usesSolver(SolverRamix))
        return ramixOptions.check(m_errorMessage);
    return true;
}

// Changes members, the global settings and the core, unlike the checks. The probabilities are
// normalized first, because the conversion of old parameters works with the distribution.
bool FilterLifeTimeCmd::adjustParameters()
{
    particleDistribution.normalizeProbabilities();
    bool unchanged = true;
    // The cast gives null for another kind of experiment and for none at all; the result then
    // stays true.
    if (auto* single = dynamic_cast<SinglePassExperiment*>(experiment.get()))
        unchanged = single->convertOldParameters(getRelease(), particleDistribution, m_errorMessage);
    // The fluid is left out, and permeability is included only if this command writes it.
    PhysicsSelection physics = PhysicsSelection::all();
    physics.fluid = false;
    physics.permeability = writesPermeability;
    {
        // The block limits the life of the scope object, so the materials section of the shared
        // settings is open only while the materials are written.
        SettingsMap& global = SettingsStore::instance().current;
        const MaterialsSectionScope scope(global);
        writeConstituentMaterials(global, materials, MaterialIdSet().set(), physics);
    }
    // The core gets the same materials as the settings, so that both agree during the run.
    TS::instance().setConstituentMaterials(materials);
    return unchanged;
}

// --- tracker options ---

void FilterLifeTimeCmd::setLifeTimeTrackerOptions(ParticleSimulationInput& options, double time, double duration,
                                                  int batch) const
{
    // Fills in the general options first; the assignments below override them and have to come
    // after.
    fillTrackerOptions(options);
    // The end of the batch on the clock of the whole run: time 30 and duration 10 give 40. The
    // time step further down takes the duration alone.
    options.maximalTime = time + duration;
    options.flowDirection = 2;
    options.diffusionOnly = false;
    options.withDerozuv = useDErozuv;
    options.derozuvFileName = "Derozuv.est";
    options.slidingOn = slidingOn;
    options.geometryFileName = "Tracker.tst";
    options.outletLength = outletLength;
    // Has to name the flow field of the current batch before this call.
    options.momentsFileName = currentFlowFieldFile;
    options.particleMotionUDFFileName = particleMotionUDFFileName;
    options.storeTrajectories = writeTrajectoryFile;
    options.storeCollisions = true;
    // The same flag is passed when the batch particle files are opened, so tracker and reader
    // agree on it.
    options.writeCollisionNormal = reEntrainment;
    options.useParticleMotionUDF = useParticleMotionUDF;
    options.trapCodeStalledParticles = trapCodeStalledParticles;
    options.randomSeed = randomSeed;
    options.writeAllCollisions = writeCollisionPoints;
    options.writeAtDistance = true;
    options.writeAtFixedTimes = false;
    options.timeStep = duration;
    // Ghosts need the column too, since multiplicity 0 is what tells them from real particles.
    options.writeMultiplicity = useGhostParticles || particleMultiplicity;
    // writeBatchParticles takes its types from the same distribution, so the type numbers in the
    // particle file match the tracker's table.
    if (experiment)
        options.distribution = experiment->particleDistribution();
    options.usePassThroughModel = usePassThroughModel;
    if (usePassThroughModel) {
        // The first batch gets an empty name, as there is no earlier deposit to read.
        options.volumeFractionFileName = batch == 1 ? QString() : currentVolumeFractionFile;
        // Without a model the four limits keep the values they had after fillTrackerOptions.
        if (filterScaleMedia && filterScaleMedia->model) {
            const ResistivityModel& m = *filterScaleMedia->model;
            options.rhoMinCake = m.rhoMinCake();
            options.rhoMaxCake = m.rhoMaxCake();
            options.rhoMinDepth = m.rhoMinDepth();
            options.rhoMaxDepth = m.rhoMaxDepth();
        }
        options.maxDiameterOfSmallParticles = maxDiameterOfSmallParticles;
    }
}

}  // namespace tessaro
