#pragma once

#include <cstdint>

namespace tessaro {

class SettingsMap;

// Stopping criteria and relaxation factors of the SIMPLE-FFT flow solver.
// Works at the map's current prefix; the caller pushes ("DurozoZUV") and pops.
struct DurozoZUVStoppingCriteria
{
    double Tolerance = 0.0;
    double Residual = 0.0;
    double ErrorBound = 0.0;
    std::int32_t MaxNumberOfIterations = 0;
    double MaximalSolverRunTime = 0.0;  // hours
    double RelaxationPressure = 0.0;
    double RelaxationVelocity = 0.0;
    bool UseTolerance = false;
    bool UseResidual = false;
    bool UseErrorBound = false;
    bool UseMaxIterations = false;
    bool UseMaxTime = false;

    void read(SettingsMap& map, int release);
    void write(SettingsMap& map) const;
    void writeDeck(SettingsMap& deck) const;
};

}  // namespace tessaro
