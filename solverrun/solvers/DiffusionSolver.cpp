#include "solverrun/solvers/DiffusionSolver.h"

#include "core/settings/SettingsMap.h"
#include "solverrun/solvers/DeckText.h"

namespace tessaro {

DiffusionSolver::DiffusionSolver()
{
    for (std::size_t i = 0; i < materialTable.size(); ++i)
        fluidNames[i] = materialTable[i].fluidName;
}

DiffusionSolver::~DiffusionSolver() = default;

void DiffusionSolver::writeDeck()
{
    const QString dir = directionName();
    SettingsMap map;
    map.put(QStringLiteral("Equation"), QStringLiteral("DIFFUSION"));
    map.put(QStringLiteral("BoxelLengthX"), voxelLength);
    map.put(QStringLiteral("BoxelLengthY"), voxelLength);
    map.put(QStringLiteral("BoxelLengthZ"), voxelLength);
    map.put(QStringLiteral("GeometryDescriptionFile"), baseName + QStringLiteral(".tst"));
    map.put(QStringLiteral("SolutionOutputFile"), baseName + QStringLiteral(".hht"));
    if (mirrorDomain)
        map.put(QStringLiteral("MirrorDomain"), dir);
    map.put(QStringLiteral("StoppingTolerance"), stoppingTolerance);
    map.put(QStringLiteral("MaxIterationNumber"), maxIterations);
    map.put(QStringLiteral("MaxRunTime"), maxRunTimeHours * 3600.0);
    map.put(QStringLiteral("UseTolerance"), int(useTolerance));
    map.put(QStringLiteral("UseMaxIterations"), int(useMaxIterations));
    map.put(QStringLiteral("UseMaxTime"), int(useMaxTime));
    map.put(QStringLiteral("StoppingToleranceType"),
            stoppingCriterionType == 1 ? QStringLiteral("ExplicitJump") : QStringLiteral("Diffusivity"));
    if (stoppingCriterionType != 1)
        map.put(QStringLiteral("NumberOfCheckPoints"), numberOfCheckPoints);
    map.put(QStringLiteral("WriteJumpsToFile"), int(writeJumps));
    map.put(QStringLiteral("WriteFluxToFile"), int(writeFlux));
    map.put(QStringLiteral("RestartSaveIntervalTime"), restartSaveIntervalHours * 3600.0);
    map.put(QStringLiteral("ComputationDirection"), dir);
    map.put(QStringLiteral("U0"), u0);
    map.put(QStringLiteral("U1"), u1);
    deck::putTangentialBoundaries(map, direction, tangentialBoundary,
                                  {QStringLiteral("Periodic"), QStringLiteral("Symmetric")});
    map.put(QStringLiteral("NumberOfProcesses"), parallel.getNumberOfProcesses());
    map.put(QStringLiteral("NumberOfThreads"), parallel.getNumberOfThreads());
    map.put(QStringLiteral("ResultsFileName"), baseName + QStringLiteral(".txt"));
    map.put(QStringLiteral("LogFileName"), baseName + QStringLiteral(".log"));
    map.put(QStringLiteral("ProjectDirectory"), projectFolder);
    if (loadRestart)
        map.put(QStringLiteral("LoadRestartFile"), deck::restartDataPath(restartFile, dir, QStringLiteral(".ejr")));
    if (estimateOnly)
        map.put(QStringLiteral("EstimateMemoryOnly"), QStringLiteral("true"));
    map.put(QStringLiteral("Fluid"), fluid);
    const QStringList& typeNames = ConstituentMaterial::materialTypeNames();
    for (int id = 0; id < 16; ++id) {
        const ConstituentMaterial& material = materialTable[static_cast<std::size_t>(id)];
        const QString prefix = deck::materialPrefix(id);
        map.put(prefix + QStringLiteral("MaterialType"), typeNames.value(material.materialType, typeNames.value(3)));
        map.put(prefix + QStringLiteral("Fluid"), material.fluidName);
    }
    deck::writeDeckFile(map, baseName + QStringLiteral(".pde"));
}

}  // namespace tessaro
