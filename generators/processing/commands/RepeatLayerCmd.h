#pragma once

#include "app/commands/Cmd.h"
#include "generators/processing/commands/ProcessingSupport.h"

namespace tessaro {

// "Morvane:Repeat": Adds the margins as periodic copies of the structure (old voxel t mod n per
// axis); the objects are dropped.
class RepeatLayerCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Morvane:Repeat"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    int xPlus = 0;
    int xMinus = 0;
    int yPlus = 0;
    int yMinus = 0;
    int zPlus = 0;
    int zMinus = 0;
};

}  // namespace tessaro
