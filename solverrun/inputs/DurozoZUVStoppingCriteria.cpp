#include "solverrun/inputs/DurozoZUVStoppingCriteria.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"

namespace tessaro {

void DurozoZUVStoppingCriteria::read(SettingsMap& map, int release)
{
    if (release >= Release2017) {
        Tolerance = map.getDouble("Tolerance");
        Residual = map.getDouble("Residual");
    } else {
        Tolerance = map.getDouble("Accuracy");
        Residual = Tolerance;
    }
    MaxNumberOfIterations = map.getInt("MaxNumberOfIterations");
    MaximalSolverRunTime = map.getDouble("MaximalSolverRunTime");
    if (release < Release2015) {
        // The error bound did not exist yet: it keeps what the owner set.
        UseTolerance = true;
        UseResidual = map.getInt("StoppingCriterion") == 1;
        UseMaxIterations = false;
        UseMaxTime = false;
    } else {
        if (release == Release2015) {
            UseTolerance = map.getBool("UseAccuracy");
            UseResidual = map.getInt("StoppingCriterion") == 1;
            ErrorBound = 0.01;
            UseErrorBound = false;
        } else {
            ErrorBound = map.getDouble("ErrorBound");
            UseErrorBound = map.getBool("UseErrorBound");
            UseTolerance = map.getBool("UseTolerance");
            UseResidual = map.getBool("UseResidual");
        }
        UseMaxIterations = map.getBool("UseMaxIterations");
        UseMaxTime = map.getBool("UseMaxTime");
    }
    RelaxationPressure = map.getDouble("RelaxationPressure");
    RelaxationVelocity = map.getDouble("RelaxationVelocity");
}

void DurozoZUVStoppingCriteria::write(SettingsMap& map) const
{
    map.put("Tolerance", Tolerance);
    map.put("ErrorBound", ErrorBound);
    map.put("Residual", Residual);
    map.put("MaxNumberOfIterations", static_cast<int>(MaxNumberOfIterations));
    map.put("MaximalSolverRunTime", MaximalSolverRunTime, "h");
    map.put("UseTolerance", UseTolerance);
    map.put("UseErrorBound", UseErrorBound);
    map.put("UseResidual", UseResidual);
    map.put("UseMaxIterations", UseMaxIterations);
    map.put("UseMaxTime", UseMaxTime);
    map.put("RelaxationPressure", RelaxationPressure);
    map.put("RelaxationVelocity", RelaxationVelocity);
}

void DurozoZUVStoppingCriteria::writeDeck(SettingsMap& deck) const
{
    deck.put("StoppingTolerance", UseResidual ? Residual : Tolerance);
    deck.put("StoppingErrorBound", ErrorBound);
    deck.put("MaxIterationNumber", static_cast<int>(MaxNumberOfIterations));
    deck.put("MaxRunTime", MaximalSolverRunTime * 3600.0);
    deck.put("UseTolerance", (UseTolerance || UseResidual) ? 1 : 0);
    deck.put("UseErrorBound", UseErrorBound ? 1 : 0);
    deck.put("UseMaxIterations", UseMaxIterations ? 1 : 0);
    deck.put("UseMaxTime", UseMaxTime ? 1 : 0);
    deck.put("StoppingToleranceType", UseResidual ? "Residual" : "Permeability");
    deck.put("RelaxationPressure", RelaxationPressure);
    deck.put("RelaxationVelocity", RelaxationVelocity);
}

}  // namespace tessaro
