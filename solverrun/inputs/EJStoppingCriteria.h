#pragma once

#include <cstdint>

namespace tessaro {

class SettingsMap;

// Stopping criteria of the explicit-jump flow solver as kept by commands that
// run a flow simulation as one of their steps. Works at the map's current
// prefix; the caller pushes the block ("EJ") and pops it.
struct EJStoppingCriteria
{
    double Tolerance = 0.0;
    double Residual = 0.0;
    std::int32_t MaxNumberOfIterations = 0;
    double MaximalSolverRunTime = 0.0;  // hours
    bool UseTolerance = false;
    bool UseResidual = false;
    bool UseMaxIterations = false;
    bool UseMaxTime = false;

    void read(SettingsMap& map, int release);
    void write(SettingsMap& map) const;
    void writeDeck(SettingsMap& deck) const;
};

}  // namespace tessaro
