#include "solverrun/inputs/EJStoppingCriteria.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

namespace tessaro {

// The getters with defaults: a missing key reads as 0 or false without
// leaving an error in the map, so an owning command's pre-check is not failed
// by keys that older settings lack.
void EJStoppingCriteria::read(SettingsMap& map, int release)
{
    if (release >= Release2017) {
        Tolerance = map.getDouble(keys::Tolerance, 0.0);
        Residual = map.getDouble(keys::Residual, 0.0);
    } else {
        // Older releases kept one accuracy for both criteria.
        Tolerance = map.getDouble(keys::Accuracy, 0.0);
        Residual = Tolerance;
    }
    MaxNumberOfIterations = map.getInt(keys::MaxNumberOfIterations, 0);
    MaximalSolverRunTime = map.getDouble(keys::MaximalSolverRunTime, 0.0);
    if (release < Release2015) {
        UseTolerance = true;
        UseResidual = map.getInt(keys::StoppingCriterion, 0) == 1;
        UseMaxIterations = false;
        UseMaxTime = false;
        return;
    }
    if (release == Release2015) {
        UseTolerance = map.getBool(keys::UseAccuracy, false);
        UseResidual = map.getInt(keys::StoppingCriterion, 0) == 1;
    } else {
        UseTolerance = map.getBool(keys::UseTolerance, false);
        UseResidual = map.getBool(keys::UseResidual, false);
    }
    UseMaxIterations = map.getBool(keys::UseMaxIterations, false);
    UseMaxTime = map.getBool(keys::UseMaxTime, false);
}

void EJStoppingCriteria::write(SettingsMap& map) const
{
    map.put(keys::Tolerance, Tolerance);
    map.put(keys::Residual, Residual);
    map.put(keys::MaxNumberOfIterations, static_cast<int>(MaxNumberOfIterations));
    map.put(keys::MaximalSolverRunTime, MaximalSolverRunTime, QStringLiteral("h"));
    map.put(keys::UseTolerance, UseTolerance);
    map.put(keys::UseResidual, UseResidual);
    map.put(keys::UseMaxIterations, UseMaxIterations);
    map.put(keys::UseMaxTime, UseMaxTime);
}

void EJStoppingCriteria::writeDeck(SettingsMap& deck) const
{
    deck.put(keys::StoppingTolerance, UseResidual ? Residual : Tolerance);
    deck.put(keys::MaxIterationNumber, static_cast<int>(MaxNumberOfIterations));
    deck.put(keys::MaxRunTime, MaximalSolverRunTime * 3600.0);
    deck.put(keys::UseTolerance, (UseTolerance || UseResidual) ? 1 : 0);
    deck.put(keys::UseMaxIterations, UseMaxIterations ? 1 : 0);
    deck.put(keys::UseMaxTime, UseMaxTime ? 1 : 0);
    deck.put(keys::StoppingToleranceType,
             UseResidual ? QStringLiteral("ExplicitJump") : QStringLiteral("Permeability"));
}

}  // namespace tessaro
