#include "app/main/ModuleCommandTables.h"

#include "app/commands/CmdFactory.h"
#include "structure/fields/DeleteVolumeFieldCmd.h"
#include "structure/fields/LoadVolumeFieldCmd.h"
#include "structure/materials/commands/GetMaterialInformationCmd.h"
#include "structure/materials/commands/SetPhysicsCmd.h"

#include <iterator>

namespace tessaro {

namespace {

template <typename T>
Cmd* make()
{
    return new T;
}

// The field commands use the core that the program registers as field host.
const CmdTableEntry fieldCommands[] = {
    {"Tessaro:LoadVolumeField", make<LoadVolumeFieldCmd>, false},
    {"Tessaro:DeleteVolumeField", make<DeleteVolumeFieldCmd>, false},
};

const CmdTableEntry materialCommands[] = {
    {"ConstituentMaterials", make<SetPhysicsCmd>, false},
    {"Tessaro:GetMaterialInformation", make<GetMaterialInformationCmd>, false},
};

}  // namespace

void addFieldCommands()
{
    addCommandTable(fieldCommands, std::size(fieldCommands));
}

void addMaterialCommands()
{
    addCommandTable(materialCommands, std::size(materialCommands));
}

}  // namespace tessaro
