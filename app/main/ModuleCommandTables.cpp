#include "app/main/ModuleCommandTables.h"

#include "app/commands/CmdFactory.h"
#include "generators/randomstructure/TadCreateCmd.h"
#include "generators/randomstructure/TadCreateRules.h"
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

// One generation command class serves three modules, told apart by variant.
template <TadCreateVariant V>
Cmd* makeTadCreate()
{
    return new TadCreateCmd(int(V));
}

const CmdTableEntry generationCommands[] = {
    {"Psammel:CreateTAD", makeTadCreate<TadCreateVariant::Psammel>, false},
    {"Nemavo:CreateTAD", makeTadCreate<TadCreateVariant::Nemavo>, false},
    {"Chartane:Random", makeTadCreate<TadCreateVariant::Chartane>, false},
};

}  // namespace

void addGenerationCommands()
{
    addCommandTable(generationCommands, std::size(generationCommands));
}

void addFieldCommands()
{
    addCommandTable(fieldCommands, std::size(fieldCommands));
}

void addMaterialCommands()
{
    addCommandTable(materialCommands, std::size(materialCommands));
}

}  // namespace tessaro
