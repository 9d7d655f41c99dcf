#include "app/main/ModuleCommandTables.h"

#include "app/commands/CmdFactory.h"
#include "generators/distribute/commands/TadDistributeCmd.h"
#include "generators/randomstructure/commands/TadCreateCmd.h"
#include "generators/randomstructure/TadCreateRules.h"
#include "gui/results/commands/MatlabExecuteCmd.h"
#include "modules/statistics/commands/ComputeResultNormCmd.h"
#include "solverrun/commands/FluentCmd.h"
#include "solverrun/commands/ZezizudoCmd.h"
#include "structure/fields/commands/DeleteVolumeFieldCmd.h"
#include "structure/fields/commands/LoadVolumeFieldCmd.h"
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
    {"Psammel:DistributeTAD", [] { return static_cast<Cmd*>(new TadDistributeCmd(QStringLiteral("Psammel"))); }, false},
    {"Nemavo:DistributeTAD", [] { return static_cast<Cmd*>(new TadDistributeCmd(QStringLiteral("Nemavo"))); }, false},
    {"Fritane:DistributeTAD", [] { return static_cast<Cmd*>(new TadDistributeCmd(QStringLiteral("Fritane"))); }, false},
};

// The solve commands take their physics as a constructor argument.
template <typename T, int Mode>
Cmd* makeWithMode()
{
    return new T(Mode);
}

const CmdTableEntry solverCommands[] = {
    {"Caldovar:SolveCalorvo", makeWithMode<ZezizudoCmd, ZezizudoCmd::Thermal>, false},
    {"Caldovar:SolveVoltavar", makeWithMode<ZezizudoCmd, ZezizudoCmd::Electrical>, false},
    {"Osmivar:SimulateDiffusion", makeWithMode<ZezizudoCmd, ZezizudoCmd::Diffusion>, false},
    {"Hydrelo:SolveFluent", makeWithMode<FluentCmd, 0>, false},
    {"Caldovar:SolveFluent", makeWithMode<FluentCmd, 1>, false},
};

// Post-processing of results: summaries of the loaded fields and Matlab.
const CmdTableEntry resultCommands[] = {
    {"Matlab:Execute", make<MatlabExecuteCmd>, false},
    {"Substrel:ComputeResultNorm", make<ComputeResultNormCmd>, false},
};

}  // namespace

void addResultCommands()
{
    addCommandTable(resultCommands, std::size(resultCommands));
}

void addSolverCommands()
{
    addCommandTable(solverCommands, std::size(solverCommands));
}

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
