#include "solverrun/inputs/DurozoZUVStoppingCriteria.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

namespace tessaro {

// Missing keys read as 0 or false without a map error, as in the EJ record.
void DurozoZUVStoppingCriteria::read(SettingsMap& map, int release)
{
    if (release >= Release2017) {
        Tolerance = map.getDouble(keys::Tolerance, 0.0);
        Residual = map.getDouble(keys::Residual, 0.0);
    } else {
        Tolerance = map.getDouble(keys::Accuracy, 0.0);
        Residual = Tolerance;
    }
    MaxNumberOfIterations = map.getInt(keys::MaxNumberOfIterations, 0);
    MaximalSolverRunTime = map.getDouble(keys::MaximalSolverRunTime, 0.0);
    if (release < Release2015) {
        // The error bound did not exist yet: it keeps what the owner set.
        UseTolerance = true;
        UseResidual = map.getInt(keys::StoppingCriterion, 0) == 1;
        UseMaxIterations = false;
        UseMaxTime = false;
    } else {
        if (release == Release2015) {
            UseTolerance = map.getBool(keys::UseAccuracy, false);
            UseResidual = map.getInt(keys::StoppingCriterion, 0) == 1;
            ErrorBound = 0.01;
            UseErrorBound = false;
        } else {
            ErrorBound = map.getDouble(keys::ErrorBound, 0.0);
            UseErrorBound = map.getBool(keys::UseErrorBound, false);
            UseTolerance = map.getBool(keys::UseTolerance, false);
            UseResidual = map.getBool(keys::UseResidual, false);
        }
        UseMaxIterations = map.getBool(keys::UseMaxIterations, false);
        UseMaxTime = map.getBool(keys::UseMaxTime, false);
    }
    RelaxationPressure = map.getDouble(keys::RelaxationPressure, 0.0);
    RelaxationVelocity = map.getDouble(keys::RelaxationVelocity, 0.0);
}

void DurozoZUVStoppingCriteria::write(SettingsMap& map) const
{
    map.put(keys::Tolerance, Tolerance);
    map.put(keys::ErrorBound, ErrorBound);
    map.put(keys::Residual, Residual);
    map.put(keys::MaxNumberOfIterations, static_cast<int>(MaxNumberOfIterations));
    map.put(keys::MaximalSolverRunTime, MaximalSolverRunTime, QStringLiteral("h"));
    map.put(keys::UseTolerance, UseTolerance);
    map.put(keys::UseErrorBound, UseErrorBound);
    map.put(keys::UseResidual, UseResidual);
    map.put(keys::UseMaxIterations, UseMaxIterations);
    map.put(keys::UseMaxTime, UseMaxTime);
    map.put(keys::RelaxationPressure, RelaxationPressure);
    map.put(keys::RelaxationVelocity, RelaxationVelocity);
}

void DurozoZUVStoppingCriteria::writeDeck(SettingsMap& deck) const
{
    deck.put(keys::StoppingTolerance, UseResidual ? Residual : Tolerance);
    deck.put(keys::StoppingErrorBound, ErrorBound);
    deck.put(keys::MaxIterationNumber, static_cast<int>(MaxNumberOfIterations));
    deck.put(keys::MaxRunTime, MaximalSolverRunTime * 3600.0);
    deck.put(keys::UseTolerance, (UseTolerance || UseResidual) ? 1 : 0);
    deck.put(keys::UseErrorBound, UseErrorBound ? 1 : 0);
    deck.put(keys::UseMaxIterations, UseMaxIterations ? 1 : 0);
    deck.put(keys::UseMaxTime, UseMaxTime ? 1 : 0);
    deck.put(keys::StoppingToleranceType, UseResidual ? QStringLiteral("Residual") : QStringLiteral("Permeability"));
    deck.put(keys::RelaxationPressure, RelaxationPressure);
    deck.put(keys::RelaxationVelocity, RelaxationVelocity);
}

}  // namespace tessaro
