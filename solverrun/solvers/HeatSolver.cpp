#include "solverrun/solvers/HeatSolver.h"

#include "core/settings/SettingsMap.h"
#include "solverrun/solvers/DeckText.h"

namespace tessaro {

HeatSolver::HeatSolver()
{
    boxelLength = {voxelLength, voxelLength, voxelLength};
}

HeatSolver::~HeatSolver() = default;

void HeatSolver::writeDeck()
{
    static const char* const equationWords[3] = {"HEAT", "POTENTIAL", "CONCENTRATION"};
    static const char* const criterionWords[3] = {"ThermalConductivity", "ElectricConductivity", "Diffusivity2"};
    const int eq = equation >= HEAT && equation <= CONCENTRATION ? equation : HEAT;
    const QString dir = directionName();

    SettingsMap map;
    map.put(QStringLiteral("Equation"), QString::fromLatin1(equationWords[eq]));
    map.put(QStringLiteral("GeometryDescriptionFile"), baseName + QStringLiteral(".tst"));
    const std::array<double, 3> lengths =
        anisotropicVoxels ? boxelLength : std::array<double, 3>{voxelLength, voxelLength, voxelLength};
    map.put(QStringLiteral("BoxelLengthX"), lengths[0]);
    map.put(QStringLiteral("BoxelLengthY"), lengths[1]);
    map.put(QStringLiteral("BoxelLengthZ"), lengths[2]);
    map.put(QStringLiteral("SolutionOutputFile"), baseName + QStringLiteral(".hht"));
    if (mirrorDomain)
        map.put(QStringLiteral("MirrorDomain"), dir);
    map.put(QStringLiteral("MaterialBetaFile"), baseName + QStringLiteral(".cff"));
    map.put(QStringLiteral("StoppingTolerance"), stoppingTolerance);
    map.put(QStringLiteral("MaxIterationNumber"), maxIterations);
    map.put(QStringLiteral("MaxRunTime"), maxRunTimeHours * 3600.0);
    map.put(QStringLiteral("UseTolerance"), int(useTolerance));
    map.put(QStringLiteral("UseMaxIterations"), int(useMaxIterations));
    map.put(QStringLiteral("UseMaxTime"), int(useMaxTime));
    map.put(QStringLiteral("StoppingToleranceType"), stoppingCriterionType == 1
                                                         ? QStringLiteral("ExplicitJump")
                                                         : QString::fromLatin1(criterionWords[eq]));
    if (stoppingCriterionType != 1)
        map.put(QStringLiteral("NumberOfCheckPoints"), numberOfCheckPoints);
    map.put(QStringLiteral("WriteJumpsToFile"), int(writeJumps));
    map.put(QStringLiteral("WriteFluxToFile"), int(writeFlux));
    map.put(QStringLiteral("U0"), u0);
    map.put(QStringLiteral("U1"), u1);
    deck::putTangentialBoundaries(map, direction, tangentialBoundary,
                                  {QStringLiteral("Periodic"), QStringLiteral("Symmetric")});
    map.put(QStringLiteral("ComputationDirection"), dir);
    map.put(QStringLiteral("RestartSaveIntervalTime"), restartSaveIntervalHours * 3600.0);
    map.put(QStringLiteral("NumberOfProcesses"), parallel.getNumberOfProcesses());
    map.put(QStringLiteral("NumberOfThreads"), parallel.getNumberOfThreads());
    map.put(QStringLiteral("LogFileName"), baseName + QStringLiteral(".log"));
    map.put(QStringLiteral("ResultsFileName"), baseName + QStringLiteral(".txt"));
    map.put(QStringLiteral("ProjectDirectory"), projectFolder);
    if (loadRestart)
        map.put(QStringLiteral("LoadRestartFile"), deck::restartDataPath(restartFile, dir, QStringLiteral(".ejr")));
    if (estimateOnly)
        map.put(QStringLiteral("EstimateMemoryOnly"), QStringLiteral("true"));
    deck::writeDeckFile(map, baseName + QStringLiteral(".pde"));
}

void HeatSolver::writeMaterialBetaFile()
{
    SettingsMap map;
    map.put(QStringLiteral("Materials"), QStringLiteral("16"));
    for (std::size_t i = 0; i < 16; ++i)
        map.put(QStringLiteral("Beta") + QString::number(i),
                equation == CONCENTRATION ? diffusivities[i].value() : conductivities[i].value(0));
    deck::writeDeckFile(map, baseName + QStringLiteral(".cff"));
}

}  // namespace tessaro
