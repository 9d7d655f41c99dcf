#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Doridudez:Tomadakis": molecules at constant speed travel a fixed distance
// with exponentially distributed free paths and uniform re-emission at walls.
class TomadakisCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Doridudez:Tomadakis"); }
    bool run() override;
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    int numberOfWalks = 0;
    double meanFreePath = 0.0;
    double meanThermalVelocity = 0.0;
    double travelDistance = 0.0;
    double normalized[9] = {};
};

}  // namespace tessaro
