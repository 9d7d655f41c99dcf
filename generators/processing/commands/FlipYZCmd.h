#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Morvane:FlipYZ": Exchanges y and z: the grid becomes nx x nz x ny. The objects are dropped.
class FlipYZCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Morvane:FlipYZ"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
};

}  // namespace tessaro
