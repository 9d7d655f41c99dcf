#include "app/generalcommands/GeneralCommandTable.h"

#include "app/commands/CmdFactory.h"
#include "app/generalcommands/ChangeProjCmd.h"
#include "app/generalcommands/ChangeTSRParameters.h"
#include "app/generalcommands/CloseTsrCmd.h"
#include "app/generalcommands/CopyResultCmd.h"
#include "app/generalcommands/CreateProjCmd.h"
#include "app/generalcommands/CropImageCmd.h"
#include "app/generalcommands/DeleteCmd.h"
#include "app/generalcommands/DeleteResultCmd.h"
#include "app/generalcommands/HashCmd.h"
#include "app/generalcommands/InvertCmd.h"
#include "app/generalcommands/LoadExcelCmd.h"
#include "app/generalcommands/LoadFileCmd.h"
#include "app/generalcommands/LoadParticlesCmd.h"
#include "app/generalcommands/LoadTsrCmd.h"
#include "app/generalcommands/MakeEmptyGeometryCmd.h"
#include "app/generalcommands/PreferencesCmd.h"
#include "app/generalcommands/RunShellCommandCmd.h"
#include "app/generalcommands/RunShellScriptCmd.h"
#include "app/generalcommands/SaveCmd.h"
#include "app/generalcommands/SaveTUFAsRAWCmd.h"
#include "app/generalcommands/SaveTriangulationCmd.h"
#include "app/generalcommands/SetExpertSettingsCmd.h"
#include "app/generalcommands/SetVoxelLengthCmd.h"
#include "app/generalcommands/TerminateCmd.h"
#include "core/results/commands/LoadTadCmd.h"
#include "app/macros/ExecuteTvmCmd.h"
#include "app/macros/VaryTvmCmd.h"

namespace tessaro {

namespace {

template <typename T>
Cmd* make()
{
    return new T;
}

const CmdTableEntry generalCommands[] = {
    {"Tessaro:SaveFile", make<SaveCmd>, false},
    {"Tessaro:Invert", make<InvertCmd>, false},
    {"Tessaro:SetVoxelLength", make<SetVoxelLengthCmd>, false},
    {"Tessaro:SaveTriangulationFile", make<SaveTriangulationCmd>, false},
    {"Tessaro:SaveTUFAsRAW", make<SaveTUFAsRAWCmd>, false},
    {"Tessaro:ChangeProjectFolder", make<ChangeProjCmd>, false},
    {"Tessaro:CropImage", make<CropImageCmd>, false},
    {"Tessaro:CreateProjectFolder", make<CreateProjCmd>, false},
    {"Tessaro:LoadFile", make<LoadFileCmd>, false},
    {"Tessaro:LoadTadFile", make<LoadTadCmd>, false},
    {"Tessaro:DeleteStructure", make<DeleteCmd>, false},
    {"Tessaro:LoadParticles", make<LoadParticlesCmd>, false},
    {"Tessaro:DeleteResultFile", make<DeleteResultCmd>, false},
    {"Tessaro:Hash", make<HashCmd>, false},
    {"Tessaro:Preferences", make<PreferencesCmd>, false},
    {"Tessaro:SetExpertSettings", make<SetExpertSettingsCmd>, false},
    {"Tessaro:RunShellCommand", make<RunShellCommandCmd>, false},
    {"Tessaro:RunShellScript", make<RunShellScriptCmd>, false},
    {"Tessaro:Terminate", make<TerminateCmd>, false},
    {"Tessaro:CopyResult", make<CopyResultCmd>, false},
    {"Tessaro:LoadTsrFile", make<LoadTsrCmd>, false},
    {"Tessaro:CloseTsrFile", make<CloseTsrCmd>, false},
    {"Tessaro:LoadTSRToExcel", make<LoadExcelCmd>, false},
    {"Tessaro:ChangeTSRParameters", make<ChangeTSRParameters>, false},
    {"Tessaro:MakeEmptyGeometry", make<MakeEmptyGeometryCmd>, false},
    {"MakeEmptyGeometry", make<MakeEmptyGeometryCmd>, false},
    {"Tessaro:ExecuteMacro", make<ExecuteTvmCmd>, false},
    {"Tessaro:VaryMacro", make<VaryTvmCmd>, false},
};

}  // namespace

void addGeneralCommands()
{
    addCommandTable(generalCommands, std::size(generalCommands));
}

}  // namespace tessaro
