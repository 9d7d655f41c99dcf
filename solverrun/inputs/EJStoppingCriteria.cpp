#include "solverrun/inputs/EJStoppingCriteria.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"

namespace tessaro {

void EJStoppingCriteria::read(SettingsMap& map, int release)
{
    if (release >= Release2017) {
        Tolerance = map.getDouble("Tolerance");
        Residual = map.getDouble("Residual");
    } else {
        // Older releases kept one accuracy for both criteria.
        Tolerance = map.getDouble("Accuracy");
        Residual = Tolerance;
    }
    MaxNumberOfIterations = map.getInt("MaxNumberOfIterations");
    MaximalSolverRunTime = map.getDouble("MaximalSolverRunTime");
    if (release < Release2015) {
        UseTolerance = true;
        UseResidual = map.getInt("StoppingCriterion") == 1;
        UseMaxIterations = false;
        UseMaxTime = false;
        return;
    }
    if (release == Release2015) {
        UseTolerance = map.getBool("UseAccuracy");
        UseResidual = map.getInt("StoppingCriterion") == 1;
    } else {
        UseTolerance = map.getBool("UseTolerance");
        UseResidual = map.getBool("UseResidual");
    }
    UseMaxIterations = map.getBool("UseMaxIterations");
    UseMaxTime = map.getBool("UseMaxTime");
}

void EJStoppingCriteria::write(SettingsMap& map) const
{
    map.put("Tolerance", Tolerance);
    map.put("Residual", Residual);
    map.put("MaxNumberOfIterations", static_cast<int>(MaxNumberOfIterations));
    map.put("MaximalSolverRunTime", MaximalSolverRunTime, "h");
    map.put("UseTolerance", UseTolerance);
    map.put("UseResidual", UseResidual);
    map.put("UseMaxIterations", UseMaxIterations);
    map.put("UseMaxTime", UseMaxTime);
}

void EJStoppingCriteria::writeDeck(SettingsMap& deck) const
{
    deck.put("StoppingTolerance", UseResidual ? Residual : Tolerance);
    deck.put("MaxIterationNumber", static_cast<int>(MaxNumberOfIterations));
    deck.put("MaxRunTime", MaximalSolverRunTime * 3600.0);
    deck.put("UseTolerance", (UseTolerance || UseResidual) ? 1 : 0);
    deck.put("UseMaxIterations", UseMaxIterations ? 1 : 0);
    deck.put("UseMaxTime", UseMaxTime ? 1 : 0);
    deck.put("StoppingToleranceType", UseResidual ? "ExplicitJump" : "Permeability");
}

}  // namespace tessaro
