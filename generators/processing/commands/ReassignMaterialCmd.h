#pragma once

#include "app/commands/Cmd.h"
#include "structure/materials/ConstituentMaterial.h"

namespace tessaro {

// "Morvane:ReassignMaterial": the voxels keep their IDs; every entry of the
// structure's material table that is oldMaterial (any pore entry for a pore,
// otherwise the same solid name) becomes newMaterial.
class ReassignMaterialCmd : public Cmd
{
public:
    int modifiesStructure() override { return 1; }
    QString name() override { return QStringLiteral("Morvane:ReassignMaterial"); }
    bool run() override;
    // A structure, and newMaterial known to the material data base unless it
    // is a pore or "Manual".
    bool checkPreconditions() override;
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    ConstituentMaterial oldMaterial;
    ConstituentMaterial newMaterial;
};

// The data-base test of the two reassignment commands: false, with the
// message appended to errorText, for a solid the data base does not hold.
bool materialInDataBase(const ConstituentMaterial& material, QString& errorText);

}  // namespace tessaro
