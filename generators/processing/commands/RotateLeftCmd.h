#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Morvane:RotateLeft": Permutes the axes cyclically: the grid becomes nz x nx x ny and old
// voxel (x, y, z) moves to (z, x, y). The objects are rotated with it and keep
// their state; objects that cannot be rotated are dropped with a message box.
class RotateLeftCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Morvane:RotateLeft"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
};

}  // namespace tessaro
