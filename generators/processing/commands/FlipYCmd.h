#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Morvane:FlipY": Mirrors the structure in y: new voxel (x, y, z) takes old (x, ny - 1 - y, z). The objects are dropped.
class FlipYCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Morvane:FlipY"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
};

}  // namespace tessaro
