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

    LayerMargins margins;
};

}  // namespace tessaro
