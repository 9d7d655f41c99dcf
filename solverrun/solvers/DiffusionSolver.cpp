/*
 * Turns the public fields of a diffusion run into a ".pde" deck for the solver. writeDeck collects
 * the keys in a local SettingsMap, takes the shared texts from the deck helpers and writes the
 * file as its last step, so the fields must be set before the call. Input, result and log files
 * all share baseName and differ in their suffix.
 */
#include "solverrun/solvers/DiffusionSolver.h"

#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "solverrun/solvers/DeckText.h"

namespace tessaro {

DiffusionSolver::DiffusionSolver() = default;

DiffusionSolver::~DiffusionSolver() = default;

void DiffusionSolver::writeDeck()
{
    const QString dir = directionName();
    SettingsMap map;
    map.put(keys::Equation, QStringLiteral("DIFFUSION"));
    map.put(keys::BoxelLength[0], voxelLength);
    map.put(keys::BoxelLength[1], voxelLength);
    map.put(keys::BoxelLength[2], voxelLength);
    map.put(keys::GeometryDescriptionFile, baseName + QStringLiteral(".tst"));
    map.put(keys::SolutionOutputFile, baseName + QStringLiteral(".hht"));
    // Optional features are switched on by the presence of their key; here its value is the
    // direction name.
    if (mirrorDomain)
        map.put(keys::MirrorDomain, dir);
    map.put(keys::StoppingTolerance, stoppingTolerance);
    map.put(keys::MaxIterationNumber, maxIterations);
    // Run times are held in hours but written in seconds: 0.5 becomes 1800.
    map.put(keys::MaxRunTime, maxRunTimeHours * 3600.0);
    map.put(keys::UseTolerance, int(useTolerance));
    map.put(keys::UseMaxIterations, int(useMaxIterations));
    map.put(keys::UseMaxTime, int(useMaxTime));
    map.put(keys::StoppingToleranceType,
            stoppingCriterionType == 1 ? QStringLiteral("ExplicitJump") : QStringLiteral("Diffusivity"));
    // Checkpoints go with the "Diffusivity" criterion; with type 1 the key is left out.
    if (stoppingCriterionType != 1)
        map.put(keys::NumberOfCheckPoints, numberOfCheckPoints);
    map.put(keys::WriteJumpsToFile, int(writeJumps));
    map.put(keys::WriteFluxToFile, int(writeFlux));
    map.put(keys::RestartSaveIntervalTime, restartSaveIntervalHours * 3600.0);
    map.put(keys::ComputationDirection, dir);
    map.put(keys::U0, u0);
    map.put(keys::U1, u1);
    // "Periodic" holds place 0 so that index 1 picks "Symmetric"; the helper skips index 0, so a
    // periodic axis shows up as a missing key.
    deck::putTangentialBoundaries(map, direction, tangentialBoundary,
                                  {QStringLiteral("Periodic"), QStringLiteral("Symmetric")});
    map.put(keys::NumberOfProcesses, parallel.getNumberOfProcesses());
    map.put(keys::NumberOfThreads, parallel.getNumberOfThreads());
    map.put(keys::ResultsFileName, baseName + QStringLiteral(".txt"));
    map.put(keys::LogFileName, baseName + QStringLiteral(".log"));
    map.put(keys::ProjectDirectory, projectFolder);
    // The restart path contains the direction name, so the data found is that of the same
    // direction as this run.
    if (loadRestart)
        map.put(keys::LoadRestartFile, deck::restartDataPath(restartFile, dir, QStringLiteral(".ejr")));
    if (estimateOnly)
        map.put(keys::EstimateMemoryOnly, QStringLiteral("true"));
    map.put(keys::Fluid, fluid);
    const QStringList& typeNames = ConstituentMaterial::materialTypeNames();
    // One block for each of the 16 IDs, used or not. The prefix keeps a material's Fluid key apart
    // from the deck-wide one put above. A material type outside the name list falls back to the
    // name at index 3.
    for (int id = 0; id < 16; ++id) {
        const ConstituentMaterial& material = materialTable[static_cast<std::size_t>(id)];
        const QString prefix = deck::materialPrefix(id);
        map.put(prefix + keys::MaterialType, typeNames.value(material.materialType, typeNames.value(3)));
        map.put(prefix + keys::Fluid, material.fluidName);
    }
    deck::writeDeckFile(map, baseName + QStringLiteral(".pde"));
}

}  // namespace tessaro
