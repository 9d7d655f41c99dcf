#pragma once

#include "app/commands/Cmd.h"
#include "structure/materials/ConstituentMaterial.h"

namespace tessaro {

// "Morvane:ReassignMaterialOfID": material ID materialId stands for
// newMaterial from now on; the voxels keep their IDs.
class ReassignMaterialOfIDCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Morvane:ReassignMaterialOfID"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    int materialId = 0;
    ConstituentMaterial newMaterial;
};

}  // namespace tessaro
