#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Morvane:FlipXZ": Exchanges x and z: the grid becomes nz x ny x nx. The objects are dropped.
class FlipXZCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Morvane:FlipXZ"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
};

}  // namespace tessaro
