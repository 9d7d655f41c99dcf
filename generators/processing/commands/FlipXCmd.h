#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Morvane:FlipX": Mirrors the structure in x: new voxel (x, y, z) takes old (nx - 1 - x, y, z). The objects are dropped.
class FlipXCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Morvane:FlipX"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
};

}  // namespace tessaro
