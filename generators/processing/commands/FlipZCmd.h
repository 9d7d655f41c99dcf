#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Morvane:FlipZ": Mirrors the structure in z: new voxel (x, y, z) takes old (x, y, nz - 1 - z). The objects are dropped.
class FlipZCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Morvane:FlipZ"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
};

}  // namespace tessaro
