#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Doridudez:Knudsen": molecules with Maxwellian velocities travel a fixed
// time through the periodic pore space (material 0), collide with other
// molecules after exponentially distributed free flight times and are
// re-emitted diffusely by walls. Reports hit statistics, lengths and the
// diffusivity matrix, and appends one line to "knudsen_results_excel.txt".
class KnudsenCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Doridudez:Knudsen"); }
    bool run() override;
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    int numberOfWalks = 0;
    // m, m/s and s.
    double meanFreePath = 0.0;
    double meanThermalVelocity = 0.0;
    double travelTime = 0.0;
    // The normalised diffusivity matrix of the last run, row-major.
    double normalized[9] = {};
};
}  // namespace tessaro
