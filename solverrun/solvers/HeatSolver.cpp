/*
 * Writes the two input files of a heat, electric potential or concentration run, which share one
 * deck format and differ in keywords and material coefficients. writeDeck produces the ".pde"
 * deck, and writeMaterialBetaFile the ".cff" coefficient file that the deck refers to. Neither
 * calls the other, so a run needs both, made with the same baseName and equation.
 */
#include "solverrun/solvers/HeatSolver.h"

#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "solverrun/solvers/DeckText.h"

namespace tessaro {

HeatSolver::HeatSolver()
{
    // Starts with cubic cells; writeDeck reads this array only when anisotropicVoxels is set, and
    // otherwise uses the current voxelLength.
    boxelLength = {voxelLength, voxelLength, voxelLength};
}

HeatSolver::~HeatSolver() = default;

void HeatSolver::writeDeck()
{
    static const char* const equationWords[3] = {"HEAT", "POTENTIAL", "CONCENTRATION"};
    static const char* const criterionWords[3] = {"ThermalConductivity", "ElectricConductivity", "Diffusivity2"};
    // The equation value indexes both word tables, so an unknown one is treated as HEAT to stay
    // inside them. A new equation needs an entry in each table and a wider range here.
    const int eq = equation >= HEAT && equation <= CONCENTRATION ? equation : HEAT;
    const QString dir = directionName();

    SettingsMap map;
    map.put(keys::Equation, QString::fromLatin1(equationWords[eq]));
    map.put(keys::GeometryDescriptionFile, baseName + QStringLiteral(".tst"));
    const std::array<double, 3> lengths =
        anisotropicVoxels ? boxelLength : std::array<double, 3>{voxelLength, voxelLength, voxelLength};
    map.put(keys::BoxelLength[0], lengths[0]);
    map.put(keys::BoxelLength[1], lengths[1]);
    map.put(keys::BoxelLength[2], lengths[2]);
    map.put(keys::SolutionOutputFile, baseName + QStringLiteral(".hht"));
    if (mirrorDomain)
        map.put(keys::MirrorDomain, dir);
    // Just the name is recorded here; the contents come from writeMaterialBetaFile.
    map.put(keys::MaterialBetaFile, baseName + QStringLiteral(".cff"));
    map.put(keys::StoppingTolerance, stoppingTolerance);
    map.put(keys::MaxIterationNumber, maxIterations);
    map.put(keys::MaxRunTime, maxRunTimeHours * 3600.0);
    map.put(keys::UseTolerance, int(useTolerance));
    map.put(keys::UseMaxIterations, int(useMaxIterations));
    map.put(keys::UseMaxTime, int(useMaxTime));
    // Type 1 selects "ExplicitJump" for every equation; any other type selects the effective
    // property that belongs to the equation, such as "ElectricConductivity" for POTENTIAL.
    map.put(keys::StoppingToleranceType, stoppingCriterionType == 1
                                                         ? QStringLiteral("ExplicitJump")
                                                         : QString::fromLatin1(criterionWords[eq]));
    if (stoppingCriterionType != 1)
        map.put(keys::NumberOfCheckPoints, numberOfCheckPoints);
    map.put(keys::WriteJumpsToFile, int(writeJumps));
    map.put(keys::WriteFluxToFile, int(writeFlux));
    map.put(keys::U0, u0);
    map.put(keys::U1, u1);
    // Index 0 puts no key, so only "Symmetric" can reach the deck.
    deck::putTangentialBoundaries(map, direction, tangentialBoundary,
                                  {QStringLiteral("Periodic"), QStringLiteral("Symmetric")});
    map.put(keys::ComputationDirection, dir);
    map.put(keys::RestartSaveIntervalTime, restartSaveIntervalHours * 3600.0);
    map.put(keys::NumberOfProcesses, parallel.getNumberOfProcesses());
    map.put(keys::NumberOfThreads, parallel.getNumberOfThreads());
    map.put(keys::LogFileName, baseName + QStringLiteral(".log"));
    map.put(keys::ResultsFileName, baseName + QStringLiteral(".txt"));
    map.put(keys::ProjectDirectory, projectFolder);
    // The path is built with the direction of this run, as the restart data is kept per direction.
    if (loadRestart)
        map.put(keys::LoadRestartFile, deck::restartDataPath(restartFile, dir, QStringLiteral(".ejr")));
    if (estimateOnly)
        map.put(keys::EstimateMemoryOnly, QStringLiteral("true"));
    deck::writeDeckFile(map, baseName + QStringLiteral(".pde"));
}

// Writes one coefficient per material ID, with the number appended unpadded: "0" to "15", unlike
// the two-digit IDs of materialPrefix.
void HeatSolver::writeMaterialBetaFile()
{
    SettingsMap map;
    map.put(keys::Materials, QStringLiteral("16"));
    // Diffusivities serve CONCENTRATION; every other equation value uses the conductivities, which
    // agrees with the HEAT fallback in writeDeck. Of each conductivity just the value at index 0
    // is written.
    for (std::size_t i = 0; i < 16; ++i)
        map.put(keys::Beta + QString::number(i),
                equation == CONCENTRATION ? diffusivities[i].value() : conductivities[i].value(0));
    deck::writeDeckFile(map, baseName + QStringLiteral(".cff"));
}

}  // namespace tessaro
