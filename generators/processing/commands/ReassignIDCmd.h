#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// "Morvane:Reassign": every voxel of oldId gets newId; the objects follow
// the same change of IDs and become not matching.
class ReassignIDCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Morvane:Reassign"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    // "OldMaterialID"/"NewMaterialID" from 2015 on, "OldMaterial"/"NewMaterial"
    // in 2014, "OldColor"/"NewColor" before.
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    int oldId = 0;
    int newId = 0;
};

}  // namespace tessaro
