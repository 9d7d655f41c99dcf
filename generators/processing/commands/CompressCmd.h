#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Morvane:Compress": packs the material of every z column into its lowest
// floor(nz (1 - amount)) layers; the grid keeps its size and the objects
// are dropped.
class CompressCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Morvane:Compress"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    double amount = 0.0;
};

}  // namespace tessaro
