/*
 * Runs the diffusion, conductivity and flow solvers as external scripts and stores their results
 * in the solver objects. Each run changes to the project folder, writes the deck (.pde) and the
 * structure (.tst) under the solver's base name, starts the script and reads the .txt result file
 * back. An estimate run ends after the script, with just the memory and disk figures filled in.
 * Failures leave as exceptions. The current directory belongs to the whole process and is not set
 * back afterwards.
 */
#include "solverrun/solvers/Solver.h"

#include "app/commands/CmdError.h"
#include "structure/voxelizer/StructureHost.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabularyText.h"
#include "solverrun/process/ScriptManager.h"
#include "solverrun/solvers/DiffusionSolver.h"
#include "solverrun/solvers/HeatSolver.h"
#include "solverrun/solvers/StokesSolver.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/grid/ops/VGOperations.h"

#include <QDir>
#include <QElapsedTimer>

namespace tessaro {

namespace {

const QString machineFileName = QStringLiteral("machines.txt");

// Machine file, arguments and the script manager's run; the result keys are
// read by the caller.
void runScript(RUZerori& solver, const QString& script, const QString& moduleName)
{
    // When no host file is written, a fixed word takes its place, so the number and order of the
    // arguments stay the same.
    const QString machineFile = solver.parallel.writeHostFile(machineFileName) ? machineFileName
                                                                               : QStringLiteral("SCRIPT");
    // The arguments are positional: host mode, script, deck, processes, machines, machine file. An
    // empty script is left out rather than passed as an empty argument.
    QStringList arguments{solver.parallel.getHostMode()};
    if (!script.isEmpty())
        arguments << script;
    arguments << solver.baseName + QStringLiteral(".pde") << QString::number(solver.parallel.getNumberOfProcesses())
              << QString::number(solver.parallel.getNumberOfMachines()) << machineFile;
    ScriptManager manager(arguments);
    manager.setModuleName(moduleName);
    // An estimate run has no progress graph and no run time. The figures are copied before the
    // success test, so they are taken over even when the run then throws.
    if (solver.estimateOnly) {
        const bool ok = manager.run();
        solver.memoryEstimate = manager.memoryEstimate();
        solver.memoryEstimateUnit = manager.memoryEstimateUnit();
        solver.diskEstimate = manager.diskEstimate();
        solver.diskEstimateUnit = manager.diskEstimateUnit();
        if (!ok)
            throw CmdError(manager.getErrorMessage());
        return;
    }
    manager.setProgressGraph(true);
    QElapsedTimer clock;
    clock.start();
    const bool ok = manager.run();
    // Stored before the success test, so a failed run keeps its time as well.
    solver.runTimeMs = static_cast<int>(clock.elapsed());
    if (!ok)
        throw CmdError(manager.getErrorMessage());
}

// Needs the result file of a finished run, which is why the callers return before this point when
// they only estimate.
SettingsMap readResults(const Solver& solver)
{
    SettingsMap results;
    if (!results.readFile(solver.baseName + QStringLiteral(".txt")))
        throw CmdError(results.errorText());
    return results;
}

// Passes 0.0 as the default, so a key the solver did not write does not stop the reading.
double realKey(SettingsMap& map, const char* key)
{
    return map.getDouble(QString::fromLatin1(key), 0.0);
}

int intKey(SettingsMap& map, const char* key)
{
    return map.getInt(QString::fromLatin1(key), 0);
}

// Tests for the key first: a list that was not written comes back empty and replaces the values of
// an earlier run.
std::vector<double> listKey(SettingsMap& map, const char* key)
{
    const QString name = QString::fromLatin1(key);
    return map.contains(name) ? map.getDoubleVector(name) : std::vector<double>();
}

// Axes other than 0 and 1 give the z extent, so callers check the range themselves.
int extent(const VG& grid, int axis)
{
    return axis == 0 ? grid.nx() : axis == 1 ? grid.ny() : grid.nz();
}

// Pore layers added behind the structure in the flow direction for the run;
// taken away again on every way out.
class AddedLayers
{
public:
    // Without a grid, with no layers or with a direction outside 0..2 nothing is embedded, and
    // restore() has nothing to undo. If embedding fails the constructor throws, so no destructor
    // runs and nothing is cropped.
    AddedLayers(VG* grid, int direction, int layers)
        : m_grid(grid), m_direction(direction), m_layers(layers), m_operations(true)
    {
        if (m_grid && m_layers > 0 && m_direction >= 0 && m_direction <= 2) {
            // The layers go to the high end of the flow axis alone: direction 2 with 10 layers
            // gives high values of 0, 0 and 10.
            m_added = m_operations.embed(m_grid, 0, high(0), 0, high(1), 0, high(2), 0);
            if (!m_added)
                throw CmdError(QStringLiteral("Could not add %1 layers to the structure.").arg(m_layers));
        }
    }
    // Covers the exits by exception, such as writeDeck() throwing while the layers are in place.
    ~AddedLayers() { restore(); }
    // A copy would crop the same grid a second time.
    AddedLayers(const AddedLayers&) = delete;
    AddedLayers& operator=(const AddedLayers&) = delete;

    // May be called early and again by the destructor: clearing the flag makes the second call do
    // nothing. The crop takes the same amounts per axis as the embedding added.
    void restore()
    {
        if (m_added)
            m_operations.crop(m_grid, 0, high(0), 0, high(1), 0, high(2));
        m_added = false;
    }

private:
    int high(int axis) const { return axis == m_direction ? m_layers : 0; }

    // Not owned; the grid must outlive this object.
    VG* m_grid;
    int m_direction;
    int m_layers;
    VGOperations m_operations;
    // True only from a successful embedding until restore().
    bool m_added = false;
};

}  // namespace

// Copies as many materials as both lists can hold: surplus entries are dropped, and with a shorter
// vector the remaining list entries keep their defaults.
void Solver::writeStructureFile(const Solver& solver, const VG& structure, const QString& baseName,
                                std::vector<ConstituentMaterial> materials)
{
    const QString fileName = baseName + QStringLiteral(".tst");
    VolumeFileTST file(fileName);
    VolumeFileTST::MaterialList list;
    for (std::size_t i = 0; i < list.size() && i < materials.size(); ++i)
        list[i] = materials[i];
    file.setConstituentMaterials(list);
    if (!file.writeStructure(structure, solver.voxelLength))
        throw FileOpenError(QStringLiteral("Could not open file '") + fileName + QStringLiteral("'."));
}

// The deck is written before the structure is tested, so a run without a structure throws but
// leaves a deck behind.
void Solver::runDiffusion(DiffusionSolver& solver)
{
    QDir::setCurrent(solver.projectFolder);
    solver.writeDeck();
    if (!solver.structure)
        throw CmdError(QStringLiteral("No structure loaded."));
    writeStructureFile(solver, *solver.structure, solver.baseName, solver.materials);
    runScript(solver, solver.parallel.isMPI() ? QStringLiteral("diffusion_parallel") : QStringLiteral("diffusion"),
              QStringLiteral("EJDiffusion"));
    if (solver.estimateOnly)
        return;

    SettingsMap results = readResults(solver);
    solver.results[0] = realKey(results, "EffectiveCoefficient0");
    solver.results[1] = realKey(results, "EffectiveCoefficient1");
    solver.results[2] = realKey(results, "EffectiveCoefficient2");
    solver.stoppingCriteriaFlag = intKey(results, keys::text::StoppingCriteriaFlag);
    solver.iterations = intKey(results, keys::text::Iterations);
    solver.volumeFieldNotSaved = intKey(results, "VolumeFieldNotSaved");

    // The pore IDs come from the current structure host but the fractions from the solver's
    // structure, so both must describe the same material numbering.
    double porosity = 0.0;
    for (int id : StructureHost::current().getPoreMaterialIDs())
        porosity += solver.structure->volumeFraction(id);
    // Clamped because it indexes the results: a direction of 5 is treated as 2.
    const std::size_t d = static_cast<std::size_t>(std::clamp(solver.direction, 0, 2));
    // Slots 3 to 5 belong to the axes, and only the one of the run's direction is set. Porosity
    // 0.6 and coefficient 0.3 along x put 2 into slot 3.
    solver.results[3 + d] = porosity / solver.results[d];
}

// Same course as the diffusion run, plus a beta file for the materials that has to be written
// before the script starts.
void Solver::runConductivity(HeatSolver& solver)
{
    QDir::setCurrent(solver.projectFolder);
    solver.writeDeck();
    solver.writeMaterialBetaFile();
    if (!solver.structure)
        throw CmdError(QStringLiteral("No structure loaded."));
    writeStructureFile(solver, *solver.structure, solver.baseName, solver.materials);
    runScript(solver, solver.parallel.isMPI() ? QStringLiteral("zezizudo_parallel") : QStringLiteral("zezizudo"),
              QStringLiteral("RURore"));
    if (solver.estimateOnly)
        return;

    SettingsMap results = readResults(solver);
    solver.effectiveCoefficients = {realKey(results, "EffectiveCoefficient0"), realKey(results, "EffectiveCoefficient1"),
                                    realKey(results, "EffectiveCoefficient2")};
    // For other equations these two fields keep the values they had.
    if (solver.equation == HeatSolver::POTENTIAL) {
        solver.electricalResistivity = realKey(results, "ElectricalResistivity");
        solver.formationFactor = realKey(results, "FormationFactor");
    }
    solver.stoppingCriteriaFlag = intKey(results, keys::text::StoppingCriteriaFlag);
    solver.iterations = intKey(results, keys::text::Iterations);
    solver.volumeFieldNotSaved = intKey(results, "VolumeFieldNotSaved");
}

// The structure is tested first here, because the added layers change it before the deck is
// written.
void Solver::runFlow(StokesSolver& solver)
{
    QDir::setCurrent(solver.projectFolder);
    if (!solver.structure)
        throw CmdError(QStringLiteral("No structure loaded."));
    // Placed before writeDeck() because the inlet velocity computed there depends on the grid's
    // extent, which has to include the layers like the structure file does.
    AddedLayers layers(solver.structure, solver.direction, solver.layers);
    solver.writeDeck();
    if (!solver.estimateOnly && (solver.equation == STOKES_BRINKMAN || solver.equation == NAVIERSTOKES_BRINKMAN))
        solver.writeFlowResistivityFile(*solver.structure, solver.voxelLength, solver.baseName);
    writeStructureFile(solver, *solver.structure, solver.baseName, solver.materials);
    // The files now hold the extended structure, so the grid goes back to its own size before the
    // long run. The correction at the end also relies on the original extent.
    layers.restore();

    // Indexed by FlowEquation, so the order must follow its values 0..3.
    static const char* const equationNames[4] = {"Stokes", "StokesBrinkman", "NavierStokes", "NavierStokesBrinkman"};
    const QString equationName =
        solver.equation >= STOKES && solver.equation <= NAVIERSTOKES_BRINKMAN
            ? QString::fromLatin1(equationNames[solver.equation])
            : QString();
    QString script;
    QString moduleName;
    switch (solver.solverType) {
    case FlowSolverExplicitJump:
        script = solver.parallel.isMPI() ? QStringLiteral("stokes_fi_parallel") : QStringLiteral("stokes_fi");
        moduleName = QStringLiteral("DORizize");
        break;
    case FlowSolverSimpleFFT:
        script = solver.parallel.isMPI() ? QStringLiteral("durozozuv_parallel") : QStringLiteral("stokes_durozozuv");
        moduleName = QStringLiteral("DurozoZUV") + equationName;
        break;
    case FlowSolverAdaptiveTree:
        script = QStringLiteral("stokes_ramix");
        moduleName = QStringLiteral("Ramix") + equationName;
        break;
    // An unknown solver type leaves the script empty, and runScript() then omits that argument.
    default:
        break;
    }
    runScript(solver, script, moduleName);
    if (solver.estimateOnly)
        return;

    SettingsMap results = readResults(solver);
    solver.pressureDifferenceResult = realKey(results, "PhysicalPressureDifference");
    solver.permeability = {realKey(results, "PhysicalFlowPermeabilitiesX"),
                           realKey(results, "PhysicalFlowPermeabilitiesY"),
                           realKey(results, "PhysicalFlowPermeabilitiesZ")};
    // The qualifier is needed: StokesSolver has a scalar meanVelocity, the prescribed one, which
    // hides this per-axis result.
    solver.FlowSolver::meanVelocity = {realKey(results, "PhysicalMeanVelocityX"),
                                       realKey(results, "PhysicalMeanVelocityY"),
                                       realKey(results, "PhysicalMeanVelocityZ")};
    solver.flowResistivity = realKey(results, "PhysicalFlowResistivity");
    solver.meanSquaredVelocity = realKey(results, "PhysicalMeanSquaredVelocityMagnitude");
    solver.stoppingCriteriaFlag = intKey(results, keys::text::StoppingCriteriaFlag);
    solver.iterations = intKey(results, keys::text::Iterations);
    solver.memoryUsage =
        results.contains(QStringLiteral("MemoryUsage")) ? results.getULongLong(QStringLiteral("MemoryUsage")) : 0;
    solver.layeredPressure = listKey(results, "LayeredPressureValues");
    solver.layeredVelocityU = listKey(results, "LayeredVelocityUinZValues");
    solver.layeredVelocityW = listKey(results, "LayeredVelocityWinZValues");
    solver.volumeFieldNotSavedFlow = intKey(results, "VolumeFieldNotSaved");
    solver.estimatedPressureDrop = realKey(results, "PhysicalEstimatedPressureDrop");
    solver.estimatedMeanVelocity = realKey(results, "PhysicalEstimatedMeanVelocity");
    solver.estimatedPermeability = realKey(results, "PhysicalEstimatedPermeability");

    // The solver saw n + layers voxels along the flow, while the results should refer to the n
    // voxels of the structure. Permeability is proportional to the length for a given velocity and
    // pressure drop, so it shrinks and the resistivity grows: n = 90 with 10 layers gives x = 0.9.
    // For a direction outside 0..2 no layers were added and x stays 1.
    if (solver.layers > 0) {
        double x = 1.0;
        if (solver.direction >= 0 && solver.direction <= 2) {
            const int n = extent(*solver.structure, solver.direction);
            x = static_cast<double>(n) / static_cast<double>(n + solver.layers);
        }
        for (double& k : solver.permeability)
            k *= x;
        solver.flowResistivity /= x;
    }
}

}  // namespace tessaro
