#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Morvane:RotateRight": Permutes the axes cyclically: the grid becomes ny x nz x nx and old
// voxel (x, y, z) moves to (y, z, x). Objects as for RotateLeftCmd.
class RotateRightCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Morvane:RotateRight"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
};

}  // namespace tessaro
