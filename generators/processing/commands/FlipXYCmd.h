#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Morvane:FlipXY": Exchanges x and y: the grid becomes ny x nx x nz. The objects are dropped.
class FlipXYCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Morvane:FlipXY"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
};

}  // namespace tessaro
