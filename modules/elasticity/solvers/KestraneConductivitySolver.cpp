/*
 * Prepares and runs a kestraneVOX calculation on a voxel structure and reads its text results.
 * Settings are gathered into two maps, one for the materials (.cff) and one for the input deck
 * (.pde), which solve() writes together with the structure file and, if needed, an orientation
 * file before it starts the program. readConductivity() and readLog() are separate calls for
 * afterwards and rely on the current folder that solve() has set. baseName links the deck, the
 * material file, the orientation file and the log, while structureName names the geometry.
 */
#include "modules/elasticity/solvers/KestraneConductivitySolver.h"

#include "core/errors/CmdError.h"
#include "core/settings/SettingsMap.h"
#include "modules/elasticity/solvers/KestraneSolver.h"
#include "solverrun/process/ScriptManager.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace tessaro {

KestraneConductivitySolver::KestraneConductivitySolver()
{
    reset();
}

KestraneConductivitySolver::~KestraneConductivitySolver() = default;

// Leaves baseName, projectFolder and the structure as they are. structureName is cleared and must
// be set again before solve(), which writes the structure under it while the deck refers to it as
// structureName + ".tst".
void KestraneConductivitySolver::reset()
{
    for (ConductivityProperty& c : conductivities)
        c.reset();
    parallel = ParallelData();
    structureName.clear();
    maxIterations = 1000;
    tolerance = 0.001;
    maxRunTime = 1.0;
    useOrientationFile = false;
    orientationFileName.clear();
    runTimeMs = 0;
}

void KestraneConductivitySolver::setStoppingCriteria(double tolerance_, int maxIterations_, int maxRunTime_)
{
    tolerance = tolerance_;
    maxIterations = maxIterations_;
    maxRunTime = double(maxRunTime_);
}

void KestraneConductivitySolver::setTofFile(bool use, const QString& fileName)
{
    useOrientationFile = use;
    orientationFileName = fileName;
}

// An anisotropic material counts only if it has voxels: one that is defined but absent from the
// grid asks for no orientation file. Without a structure the answer is false.
bool KestraneConductivitySolver::orientationNeeded() const
{
    for (int m = 0; m < 16; ++m) {
        if (structure != nullptr && structure->voxelCount(m) > 0 && conductivities[std::size_t(m)].isAnisotropic())
            return true;
    }
    return false;
}

// Builds and checks the map without touching a file, which lets solve() check this map and the
// deck before it writes either.
SettingsMap KestraneConductivitySolver::materialFileMap() const
{
    SettingsMap map = solverFileMap();
    map.put(QStringLiteral("Materials"), QStringLiteral("16"));
    // The keys are written from a copy, so this const method leaves the member table as it was.
    ConductivityTable table = conductivities;
    for (int i = 0; i < 16; ++i)
        table[std::size_t(i)].writeSolverKeys(map, i);
    refuseUnreadableValues(map, QStringLiteral("material parameter file"), true);
    return map;
}

void KestraneConductivitySolver::writeMaterialFile() const
{
    SettingsMap map = materialFileMap();
    writeFlatFile(map, baseName + QStringLiteral(".cff"));
}

SettingsMap KestraneConductivitySolver::deckMap(bool orientation) const
{
    SettingsMap map = solverFileMap();
    // Shorthand for fixed text values; numbers go through map.put directly.
    auto put = [&](const char* key, const QString& value) { map.put(QLatin1String(key), value); };
    map.put(QStringLiteral("Equation"), QStringLiteral("ELASTICITY"));
    // Puts the keys that follow under "input". The pop(1) further down ends that group before
    // "output" is pushed, otherwise the output keys would nest inside it.
    map.push(QStringLiteral("input"));
    put("TypeOfDeformation", QStringLiteral("Large"));
    put("MacroscopicLoadType", QStringLiteral("Constant"));
    put("SolverTimeStepType", QStringLiteral("None"));
    put("SolverTimeSteps", QStringLiteral("0,1"));
    put("MacroscopicStrainIncrement", QStringLiteral("0"));
    put("MacroscopicStressIncrement", QStringLiteral("0"));
    put("MacroscopicDeformationGradientIncrement", QStringLiteral("0.0"));
    put("MacroscopicLoad", QStringLiteral("2,0,0,0,2,0,0,0,2"));
    put("MacroscopicTemperatureChangeIncrement", QStringLiteral("0"));
    put("MacroscopicTemperatureChange", QStringLiteral("0"));
    put("GeometryDescriptionFile", structureName + QStringLiteral(".tst"));
    // The key appears only when the caller says so. solve() uses the same flag to provide the
    // file, so the deck names no orientation file that was not prepared.
    if (orientation)
        put("OrientationDescriptionFile", baseName + QStringLiteral(".tof"));
    map.put(QStringLiteral("MaxRunTime"), maxRunTime);
    map.put(QStringLiteral("MaxIterationNumber"), maxIterations);
    put("CheckIntervallLength", QStringLiteral("2"));
    map.put(QStringLiteral("StoppingTolerance"), tolerance);
    put("MaterParamValues:MaterParamFile", baseName + QStringLiteral(".cff"));
    put("MaterParamValues:EModulUnit", QStringLiteral("GPa"));
    // One length serves the three axes: the voxels are cubes.
    map.put(QStringLiteral("BoxelLengthX"), voxelLength);
    map.put(QStringLiteral("BoxelLengthY"), voxelLength);
    map.put(QStringLiteral("BoxelLengthZ"), voxelLength);
    put("BoxelUnits", QStringLiteral("K"));
    put("WriteDeformedGeometry", QStringLiteral("0"));
    put("DeformedGeometryFileName", QString());
    put("IterativeMethod", QStringLiteral("CG"));
    put("FluidColor", QStringLiteral("0"));
    put("PrimaryUnknown", QStringLiteral("Strain"));
    put("ProblemFormulation", QStringLiteral("DeformationGradient"));
    put("DeformationGradientList", QString());
    put("CoordinateSystem", QStringLiteral("1,0,0,0,1,0,0,0,1"));
    put("EstimateMemory", QStringLiteral("0"));
    map.put(QStringLiteral("NumberOfThreads"), parallel.getNumberOfThreads());
    put("MethodList", QStringLiteral("VOX"));
    put("DeformPeriodicX", QStringLiteral("0"));
    put("DeformPeriodicY", QStringLiteral("0"));
    put("DeformPeriodicZ", QStringLiteral("0"));
    put("Scheme", QStringLiteral("Discretized"));
    put("FiniteDifference", QStringLiteral("StaggeredGrid"));
    put("TikhonovRegularization", QStringLiteral("0"));
    put("TikhonovRegularizationAlpha", QStringLiteral("0"));
    map.pop(1);
    map.push(QStringLiteral("output"));
    put("AverageInternalVariables", QStringLiteral("1"));
    put("SaveRestartFile", baseName + QStringLiteral(".zuz"));
    put("WriteSolutionVtk", QStringLiteral("0"));
    put("SolutionVtkFileName", baseName + QStringLiteral(".vtk"));
    put("WriteEffectiveMatrix", QStringLiteral("0"));
    put("EffectiveMatrixFileName", QStringLiteral("effectiveMatrix.krf"));
    put("EquivalencePrinciple", QStringLiteral("EnergyAndStrain"));
    put("WriteZurFile", QStringLiteral("1"));
    put("SolutionOutputFile", baseName + QStringLiteral(".zur"));
    put("ComputeLoadCaseList", QString());
    put("DisplacementComponents", QStringLiteral("X,Y,Z"));
    put("StressComponents", QString());
    put("StrainComponents", QString());
    put("InternalVariables", QStringLiteral("0"));
    put("Verbose", QStringLiteral("0"));
    put("AverageStrainStress", QStringLiteral("1"));
    put("Resampling", QStringLiteral("Mass"));
    put("ComputeThermalExpansion", QStringLiteral("0"));
    put("WriteComputationalCosts", QStringLiteral("1"));
    // readLog() opens this same name, so both places must change together.
    put("StdoutFile", baseName + QStringLiteral(".log"));
    put("StderrFile", QStringLiteral("error.txt"));
    put("ScaleTemperature", QStringLiteral("1"));
    put("TemperatureDiff", QStringLiteral("1,1,1"));
    map.resetPrefix();
    refuseUnreadableValues(map, QStringLiteral("input deck"), false);
    return map;
}

void KestraneConductivitySolver::writeDeck(bool orientation) const
{
    SettingsMap map = deckMap(orientation);
    writeDeckFile(map, baseName + QStringLiteral(".pde"));
}

// Flags the anisotropic materials whether or not they have voxels, unlike orientationNeeded(),
// which decides in solve() if this method is called at all.
void KestraneConductivitySolver::prepareOrientationFile(const QString& startFolder) const
{
    std::array<bool, 16> needed{};
    for (int i = 0; i < 16; ++i)
        needed[std::size_t(i)] = conductivities[std::size_t(i)].isAnisotropic();
    provideOrientationFile(baseName, useOrientationFile, orientationFileName, startFolder, structure,
                           orientationDomain, orientationObjects, needed);
}

void KestraneConductivitySolver::solve()
{
    // Taken before the folder changes. It is handed on with the user's orientation file name, and
    // after setCurrent the starting folder could no longer be found out.
    const QString startFolder = QDir::currentPath();
    QDir::setCurrent(projectFolder);
    // Evaluated once and used for both the deck and the orientation file, so the two agree.
    const bool orientation = orientationNeeded();
    // Both checked before either file is written.
    SettingsMap materialMap = materialFileMap();
    SettingsMap deck = deckMap(orientation);
    writeFlatFile(materialMap, baseName + QStringLiteral(".cff"));
    writeDeckFile(deck, baseName + QStringLiteral(".pde"));
    if (structure == nullptr)
        throw CmdError(QStringLiteral("No geometry created yet."));
    writeStructureFile(*this, *structure, structureName, materials);
    if (orientation)
        prepareOrientationFile(startFolder);

    const QString machineFile = QStringLiteral("machines.txt");
    // The arguments go by position: host mode, program, deck, processes, machines, host file. The
    // host file is written while the list is built, in the project folder, and "SCRIPT" takes its
    // place when writeHostFile returns false.
    lastArguments = QStringList{parallel.getHostMode(),
                                QStringLiteral("kestraneVOX"),
                                baseName + QStringLiteral(".pde"),
                                QString::number(parallel.getNumberOfProcesses()),
                                QString::number(parallel.getNumberOfMachines()),
                                parallel.writeHostFile(machineFile) ? machineFile : QStringLiteral("SCRIPT")};
    ScriptManager manager(lastArguments, QStringLiteral("Kestrane"), parallel.getNumberOfCores());
    manager.setModuleName(QStringLiteral("KestraneVOX"));
    QElapsedTimer clock;
    clock.start();
    const bool ok = manager.run();
    // Stored before the result is tested, so the time of a failed run is kept as well.
    runTimeMs = int(clock.elapsed());
    if (!ok)
        throw CmdError(manager.getErrorMessage());
}

// Appends to values without clearing it, so pass an empty vector to find the first row at the
// front. The file name is fixed and does not contain baseName: runs in one folder share it.
void KestraneConductivitySolver::readConductivity(std::vector<double>& values) const
{
    SettingsMap map;
    if (!map.readFile(QStringLiteral("effectiveMatrix.krf"), false))
        throw CmdError(map.errorText());
    for (int r = 1; r <= 3; ++r) {
        std::vector<double> row = map.getDoubleVector(QStringLiteral("Matrix:AverageFirstPK:") + QString::number(r));
        // A short row is filled up with zeros, so 5,1 becomes 5,1,0 and the next row still starts
        // at a multiple of three; a longer row is appended whole.
        if (row.size() < 3)
            row.resize(3, 0.0);
        values.insert(values.end(), row.begin(), row.end());
    }
}

SettingsMap KestraneConductivitySolver::readLog() const
{
    SettingsMap result;
    readLogMapFile(baseName + QStringLiteral(".log"), result, nullptr);
    // Hands the map over without a prefix, so the caller's keys are looked up from the top.
    result.resetPrefix();
    return result;
}

}  // namespace tessaro
