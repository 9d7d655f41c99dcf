#include "app/main/ModuleCommandTables.h"

#include "app/commands/CmdFactory.h"
#include "app/commands/ColamerCmd_12R1.h"
#include "app/generalcommands/GeneralCommandTable.h"
#include "app/remote/commands/RemoteCommandTable.h"
#include "app/scripting/ScriptingCommandTable.h"
#include "app/viewcommands/ViewCommandTable.h"
#include "generators/distribute/commands/TadDistributeCmd.h"
#include "generators/external/commands/PulmavoCmd.h"
#include "generators/external/commands/RuziriDevoCmd.h"
#include "generators/external/commands/StipavoBinsCmd.h"
#include "generators/grids/commands/CanceloCylinderCmd.h"
#include "generators/grids/commands/CanceloFoilCmd.h"
#include "generators/grids/commands/CanceloSphereCmd.h"
#include "generators/grids/commands/GridUnitCellCmd.h"
#include "generators/layers/commands/AddVolumeCmd.h"
#include "generators/layers/commands/AttachCmd.h"
#include "generators/layers/commands/SubtractVolumeCmd.h"
#include "generators/objectediting/commands/ChangeTadMaterialCmd.h"
#include "generators/paper/commands/ChartaneCmd.h"
#include "generators/paper/commands/ChartaneFillerCmd.h"
#include "generators/paper/commands/PatternMaskCmd.h"
#include "generators/paper/commands/PatternMaskCmd2.h"
#include "generators/pleat/commands/RugavoCmd.h"
#include "generators/objectediting/commands/CoarsenFibersCmd.h"
#include "generators/objectediting/commands/CutFibersToWorldCmd.h"
#include "generators/objectediting/commands/DeleteSelectedTadCmd.h"
#include "generators/objectediting/commands/DeleteTadCmd.h"
#include "generators/objectediting/commands/DilateSelectedVoxCmd.h"
#include "generators/objectediting/commands/EditDomainCmd.h"
#include "generators/objectediting/commands/ExposePeriodicCopiesCmd.h"
#include "generators/objectediting/commands/PeriodicDomainCopiesCmd.h"
#include "generators/objectediting/commands/ReassignSelectedTadCmd.h"
#include "generators/objectediting/commands/ReassignSelectedVoxCmd.h"
#include "generators/objectediting/commands/RemoveTadOverlapCmd.h"
#include "generators/objectediting/commands/RotateTadCmd.h"
#include "generators/objectediting/commands/ScaleTadCmd.h"
#include "generators/objectediting/commands/ShiftTadCmd.h"
#include "generators/objectediting/commands/AnalyzeObjectsCmd.h"
#include "generators/objectediting/commands/TadAddCmd.h"
#include "generators/objectediting/commands/TadPileCmd.h"
#include "generators/objectediting/commands/TadSedimentationGrowthCmd.h"
#include "generators/objectediting/commands/TadSinterCmd.h"
#include "generators/objectediting/commands/TadEditCmd.h"
#include "generators/objectediting/commands/TadOrientationCmd.h"
#include "generators/processing/commands/AddBinderCmd.h"
#include "generators/processing/commands/AddBinderTestCmd.h"
#include "generators/processing/commands/CleanseCmd.h"
#include "generators/processing/commands/CompressCmd.h"
#include "generators/processing/commands/ConnectivityCheckCmd.h"
#include "generators/processing/commands/CropLayerCmd.h"
#include "generators/processing/commands/DilateCmd.h"
#include "generators/processing/commands/EmbedLayerCmd.h"
#include "generators/processing/commands/FlipXCmd.h"
#include "generators/processing/commands/FumivoCmd.h"
#include "generators/processing/commands/FlipXYCmd.h"
#include "generators/processing/commands/FlipXZCmd.h"
#include "generators/processing/commands/FlipYCmd.h"
#include "generators/processing/commands/FlipYZCmd.h"
#include "generators/processing/commands/FlipZCmd.h"
#include "generators/processing/commands/MarkComponentsCmd.h"
#include "generators/processing/commands/MirrorLayerCmd.h"
#include "generators/processing/commands/ReScaleCmd.h"
#include "generators/processing/commands/ReassignIDCmd.h"
#include "generators/processing/commands/ReassignMaterialCmd.h"
#include "generators/processing/commands/ReassignMaterialOfIDCmd.h"
#include "generators/processing/commands/RepeatLayerCmd.h"
#include "generators/processing/commands/RotateLeftCmd.h"
#include "generators/processing/commands/RoughenSurfaceCmd.h"
#include "generators/processing/commands/RotateRightCmd.h"
#include "generators/processing/commands/PackResultsCmd.h"
#include "generators/processing/commands/RetracoCmd.h"
#include "generators/processing/commands/RetracoFinishedCmd.h"
#include "generators/randomstructure/commands/TadCreateCmd.h"
#include "generators/randomstructure/TadCreateRules.h"
#include "generators/weaves/commands/SimpleWeaveCmd.h"
#include "generators/weaves/commands/TextavoCmd.h"
#include "generators/weaves/commands/TextavoCmd2.h"
#include "generators/weaves/layered/commands/NewWeaveCmd.h"
#include "modules/acoustics/commands/SonivarCmd.h"
#include "modules/diffusion/commands/BosanquetCmd.h"
#include "modules/diffusion/commands/FillCmd.h"
#include "modules/diffusion/commands/FreeMolDiffCmd.h"
#include "modules/diffusion/commands/KnudsenCmd.h"
#include "modules/diffusion/commands/LaplaceDiffCmd.h"
#include "modules/diffusion/commands/TomadakisCmd.h"
#include "modules/elasticity/commands/AbaqusCmd.h"
#include "modules/filtration/commands/FilterEfficiencyCmd.h"
#include "modules/export/cad/commands/ExportToCADCmd.h"
#include "modules/export/commands/EmitrexQandOCmd.h"
#include "modules/export/commands/ExportAbaqusBeamsCmd.h"
#include "modules/export/commands/ExportAbaqusCmd.h"
#include "modules/export/commands/ExportAvizoCmd.h"
#include "modules/export/commands/ExportToParasolidCmd.h"
#include "modules/export/commands/ExportFluentCmd.h"
#include "modules/export/commands/ExportStackCmd.h"
#include "modules/export/commands/ExportToTADCmd.h"
#include "modules/filtration/commands/FilterLifeTimeCmd.h"
#include "modules/filtration/commands/PleatLifeTimeCmd.h"
#include "modules/elasticity/commands/KestraneCmd.h"
#include "modules/elasticity/commands/KestraneConCmd.h"
#include "modules/flow/commands/DORizizeCmd.h"
#include "modules/flow/commands/ForchheimerCmd.h"
#include "modules/flow/commands/RamixStokesCmd.h"
#include "gui/results/commands/MatlabExecuteCmd.h"
#include "modules/twophase/commands/CapillaryPressureCmd.h"
#include "modules/twophase/commands/DynSatCmd.h"
#include "modules/twophase/commands/RelativeConductCmd.h"
#include "modules/twophase/commands/RelativeDiffCmd.h"
#include "modules/twophase/commands/RelativePermCmd.h"
#include "modules/statistics/commands/ComponentAnalysisCmd.h"
#include "modules/statistics/commands/ComputeResultNormCmd.h"
#include "modules/imageprocessing/commands/ChangeImageSizeCmd.h"
#include "modules/import/commands/AddTadFileCmd.h"
#include "modules/import/commands/ComputeCurvatureCmd.h"
#include "modules/import/commands/GetGrayValueImageCmd.h"
#include "modules/import/commands/GrayValuesSeriesCmd.h"
#include "modules/import/commands/HistogramCmd.h"
#include "modules/import/commands/ImportSeriesCmd.h"
#include "modules/import/commands/ImportStlCmd.h"
#include "modules/import/commands/ImportTadCmd.h"
#include "modules/import/commands/IngrevoCmd.h"
#include "modules/import/commands/LoadStlCmd.h"
#include "modules/imageprocessing/commands/DownSamplingCmd.h"
#include "modules/imageprocessing/commands/GaussFilterCmd.h"
#include "modules/imageprocessing/commands/HysteresisFilterCmd.h"
#include "modules/imageprocessing/commands/ImageDownSamplingCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingFlipXCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingFlipXYCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingFlipXZCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingFlipYCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingFlipYZCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingFlipZCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingRotateLeftCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingRotateRightCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingUndoCmd.h"
#include "modules/imageprocessing/commands/ImageRotatePCACmd.h"
#include "modules/imageprocessing/commands/ImageRotationCmd.h"
#include "modules/imageprocessing/commands/ImageScalingCmd.h"
#include "modules/imageprocessing/commands/ImageThresholdingCmd.h"
#include "modules/imageprocessing/commands/MeanFilterCmd.h"
#include "modules/imageprocessing/commands/MedianFilterCmd.h"
#include "modules/imageprocessing/commands/NLMFilterCmd.h"
#include "modules/imageprocessing/commands/PhansalkarFilterCmd.h"
#include "modules/imageprocessing/commands/Save2DImagesCmd.h"
#include "modules/imageprocessing/commands/SaveImageCmd.h"
#include "modules/imageprocessing/commands/SavetoTrwCmd.h"
#include "modules/imageprocessing/commands/SharpenFilterCmd.h"
#include "modules/imageprocessing/commands/StraightenCmd.h"
#include "modules/imageprocessing/commands/WaterShedFilterCmd.h"
#include "modules/particles/commands/StratavoCmd.h"
#include "modules/poreanalysis/commands/AnalyzePorosityCmd.h"
#include "modules/poreanalysis/commands/BubblePointCmd.h"
#include "modules/poreanalysis/commands/ChordLengthCmd.h"
#include "modules/poreanalysis/commands/CurvatureCmd.h"
#include "modules/poreanalysis/commands/LacuvarEDTCmd.h"
#include "modules/poreanalysis/commands/LacuvarMIPCmd.h"
#include "modules/poreanalysis/commands/LacuvarMinkowskiCmd.h"
#include "modules/poreanalysis/commands/LacuvarPSDCmd.h"
#include "modules/poreanalysis/commands/LacuvarPathCmd.h"
#include "modules/poreanalysis/commands/LacuvarSurfaceCmd.h"
#include "modules/poreanalysis/commands/WaterShedCmd.h"
#include "modules/poreanalysis/commands/OpenAndClosedPorosityCmd.h"
#include "modules/poreanalysis/commands/ThreePhaseLineCmd.h"
#include "modules/skeletons/commands/SkeletonizeCmd.h"
#include "modules/statistics/commands/FiberCurvatureEstimatorCmd.h"
#include "modules/statistics/commands/FiberDiameterEstimatorCmd.h"
#include "modules/statistics/commands/FiberParameterEstimatorCmd.h"
#include "modules/statistics/commands/IdentifyFibersCmd.h"
#include "modules/statistics/commands/LoadOrientationArrowsCmd.h"
#include "modules/statistics/commands/StructureInformationCmd.h"
#include "modules/statistics/commands/TwoDimStatisticsCmd.h"
#include "modules/statistics/commands/WriteStatsCmd.h"
#include "solverrun/commands/FluentCmd.h"
#include "solverrun/commands/ZezizudoCmd.h"
#include "structure/fields/commands/DeleteVolumeFieldCmd.h"
#include "structure/fields/commands/LoadVolumeFieldCmd.h"
#include "structure/materials/commands/GetMaterialInformationCmd.h"
#include "structure/materials/commands/SetPhysicsCmd.h"
#include "view/video/commands/KeyFrameVideoCMD.h"
#include "view/video/commands/ExportMPGCmd.h"
#include "view/video/commands/LoadForVideoCMD.h"

#include <iterator>

namespace tessaro {

namespace {

template <typename T>
Cmd* make()
{
    return new T;
}

template <int Mode>
Cmd* makeExportFluent()
{
    return new ExportFluentCmd(Mode);
}

template <bool MainName>
Cmd* makeExportToTAD()
{
    return new ExportToTADCmd(MainName);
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

template <int Inner, int Outer>
Cmd* makeRugavo()
{
    return new RugavoCmd(Inner, Outer);
}

const CmdTableEntry generationCommands[] = {
    {"Psammel:CreateTAD", makeTadCreate<TadCreateVariant::Psammel>, false},
    {"Nemavo:CreateTAD", makeTadCreate<TadCreateVariant::Nemavo>, false},
    {"Chartane:Random", makeTadCreate<TadCreateVariant::Chartane>, false},
    // Older names: the command reports its current name, so a macro block
    // given under the old one lands on the current name's settings.
    {"Fritane:CreateTAD", makeTadCreate<TadCreateVariant::Psammel>, false},
    {"Chartane12R2:Random", makeTadCreate<TadCreateVariant::Chartane>, false},
    {"Psammel:DistributeTAD", [] { return static_cast<Cmd*>(new TadDistributeCmd(QStringLiteral("Psammel"))); }, false},
    {"Nemavo:DistributeTAD", [] { return static_cast<Cmd*>(new TadDistributeCmd(QStringLiteral("Nemavo"))); }, false},
    {"Fritane:DistributeTAD", [] { return static_cast<Cmd*>(new TadDistributeCmd(QStringLiteral("Fritane"))); }, false},
    // The grain and foam modules share module 1 of the pile command.
    {"Psammel:PileTAD", [] { return static_cast<Cmd*>(new TadPileCmd(1)); }, false},
    {"Fritane:PileTAD", [] { return static_cast<Cmd*>(new TadPileCmd(1)); }, false},
    {"Nemavo:PileTAD", [] { return static_cast<Cmd*>(new TadPileCmd(5)); }, false},
    {"Psammel:SinterTAD", [] { return static_cast<Cmd*>(new TadSinterCmd(QStringLiteral("Psammel"))); }, false},
    {"Psammel:InflateTAD", [] { return static_cast<Cmd*>(new TadSinterCmd(QStringLiteral("Psammel"))); }, false},
    {"Fritane:InflateTAD", [] { return static_cast<Cmd*>(new TadSinterCmd(QStringLiteral("Fritane"))); }, false},
    {"Psammel:SedimentationGrowth",
     [] { return static_cast<Cmd*>(new TadSedimentationGrowthCmd(QStringLiteral("Psammel"))); }, false},
    {"Fritane:SedimentationGrowth",
     [] { return static_cast<Cmd*>(new TadSedimentationGrowthCmd(QStringLiteral("Fritane"))); }, false},
    {"Pulmavo:CreateLung", make<PulmavoCmd>, false},
    {"Psammel:RozoDezovaz", [] { return static_cast<Cmd*>(new StipavoBinsCmd(0)); }, false},
    {"Psammel:PileSpheres", [] { return static_cast<Cmd*>(new StipavoBinsCmd(1)); }, false},
    // The sphere packer's names of earlier releases.
    {"Stipavo:Pack", [] { return static_cast<Cmd*>(new StipavoBinsCmd(0)); }, false},
    {"Stipavo:Pile", [] { return static_cast<Cmd*>(new StipavoBinsCmd(1)); }, false},
    // One pleat command class by inner and outer support: 0 netting, 1 weave, 2 none.
    {"Rugavo:InnerNetting-OuterNetting", makeRugavo<0, 0>, false},
    {"Rugavo:InnerNetting-OuterWeave", makeRugavo<0, 1>, false},
    {"Rugavo:InnerNetting-None", makeRugavo<0, 2>, false},
    {"Rugavo:InnerWeave-OuterNetting", makeRugavo<1, 0>, false},
    {"Rugavo:InnerWeave-OuterWeave", makeRugavo<1, 1>, false},
    {"Rugavo:InnerWeave-None", makeRugavo<1, 2>, false},
    {"Rugavo:None-OuterNetting", makeRugavo<2, 0>, false},
    {"Rugavo:None-OuterWeave", makeRugavo<2, 1>, false},
    {"Rugavo:None-None", makeRugavo<2, 2>, false},
    {"RuziriDevo:KelvinStructure", [] { return static_cast<Cmd*>(new RuziriDevoCmd(0)); }, false},
    {"RuziriDevo:RandomFoam", [] { return static_cast<Cmd*>(new RuziriDevoCmd(1)); }, false},
    {"Textavo:Plain", [] { return static_cast<Cmd*>(new Textavo::SimpleWeaveCmd(0)); }, false},
    {"Textavo:Twill", [] { return static_cast<Cmd*>(new Textavo::SimpleWeaveCmd(1)); }, false},
    {"Textavo:Satin", [] { return static_cast<Cmd*>(new Textavo::SimpleWeaveCmd(2)); }, false},
    {"Textavo:FreeWeave", make<Textavo::TextavoCmd2>, false},
    {"Textavo:NewWeave", make<Textavo::NewWeave::NewWeaveCmd>, false},
    // The older weave commands by weave pattern and thread kind.
    {"Textavo:PlainMonofil", [] { return static_cast<Cmd*>(new Textavo::TextavoCmd(0, 0)); }, false},
    {"Textavo:PlainRanMultifil", [] { return static_cast<Cmd*>(new Textavo::TextavoCmd(0, 1)); }, false},
    {"Textavo:PlainRegMultifil", [] { return static_cast<Cmd*>(new Textavo::TextavoCmd(0, 2)); }, false},
    {"Textavo:PlainDutchWeave", [] { return static_cast<Cmd*>(new Textavo::TextavoCmd(0, 3)); }, false},
    {"Textavo:TwillMonofil", [] { return static_cast<Cmd*>(new Textavo::TextavoCmd(1, 0)); }, false},
    {"Textavo:TwillRanMultifil", [] { return static_cast<Cmd*>(new Textavo::TextavoCmd(1, 1)); }, false},
    {"Textavo:TwillRegMultifil", [] { return static_cast<Cmd*>(new Textavo::TextavoCmd(1, 2)); }, false},
    {"Textavo:TwillDutchWeave", [] { return static_cast<Cmd*>(new Textavo::TextavoCmd(1, 3)); }, false},
    {"Textavo:SatinMonofil", [] { return static_cast<Cmd*>(new Textavo::TextavoCmd(2, 0)); }, false},
    {"Textavo:SatinRanMultifil", [] { return static_cast<Cmd*>(new Textavo::TextavoCmd(2, 1)); }, false},
    {"Textavo:SatinRegMultifil", [] { return static_cast<Cmd*>(new Textavo::TextavoCmd(2, 2)); }, false},
    {"Textavo:SatinDutchWeave", [] { return static_cast<Cmd*>(new Textavo::TextavoCmd(2, 3)); }, false},
};

// The analytic-object edits work on a copy of the objects in memory.
const CmdTableEntry objectEditCommands[] = {
    {"Solidra:TadAdd", make<TadAddCmd>, false},
    {"Solidra:TadEdit", make<TadEditCmd>, false},
    {"Solidra:DeleteTad", make<DeleteTadCmd>, false},
    {"Solidra:ChangeTadMaterial", make<ChangeTadMaterialCmd>, false},
    {"Solidra:EditDomain", make<EditDomainCmd>, false},
    {"Solidra:ShiftTad", make<ShiftTadCmd>, false},
    {"Solidra:RotateTad", make<RotateTadCmd>, false},
    {"Solidra:ScaleTad", make<ScaleTadCmd>, false},
    {"Solidra:RemoveTadOverlap", make<RemoveTadOverlapCmd>, false},
    {"Solidra:CutFibersToWorld", make<CutFibersToWorldCmd>, false},
    {"Solidra:PeriodicDomainCopies", make<PeriodicDomainCopiesCmd>, false},
    {"Solidra:AddPeriodicCopies", make<ExposePeriodicCopiesCmd>, false},
    {"Solidra:CoarsenFibers", make<CoarsenFibersCmd>, false},
    // The selection edits take the selection present when they run.
    {"Solidra:DeleteSelectedTad", make<DeleteSelectedTadCmd>, false},
    {"Solidra:ReassignSelectedTad", make<ReassignSelectedTadCmd>, false},
    {"Morvane:ReassignSelectedVox", make<ReassignSelectedVoxCmd>, false},
    {"Morvane:DilateSelectedVox", make<DilateSelectedVoxCmd>, false},
    // Names of earlier releases without the module word.
    {"TadAdd", make<TadAddCmd>, false},
    {"TadAddCmd", make<TadAddCmd>, false},
    {"TadEdit", make<TadEditCmd>, false},
    {"TadEditCmd", make<TadEditCmd>, false},
    {"EditDomain", make<EditDomainCmd>, false},
    {"WorldEditCmd", make<EditDomainCmd>, false},
    {"RemoveTadOverlapCmd", make<RemoveTadOverlapCmd>, false},
    {"RemoveTadOverlap", make<RemoveTadOverlapCmd>, false},
    {"RecolorTad", make<ChangeTadMaterialCmd>, false},
    {"ChangeTadMaterial", make<ChangeTadMaterialCmd>, false},
    {"ScaleTad", make<ScaleTadCmd>, false},
    {"ShiftTad", make<ShiftTadCmd>, false},
    {"RotateTad", make<RotateTadCmd>, false},
    {"DeleteTad", make<DeleteTadCmd>, false},
    {"PeriodicDomainCopies", make<PeriodicDomainCopiesCmd>, false},
    {"Textavo2", make<Textavo::TextavoCmd2>, false},
    {"Cancelo:SphereGrid", make<CanceloSphereCmd>, false},
    {"Cancelo:CylinderGrid", make<CanceloCylinderCmd>, false},
    {"Cancelo:FoilGrid", make<CanceloFoilCmd>, false},
    {"Cancelo:UserDefinedGrid", make<GridUnitCellCmd>, false},
    {"Lamivo:Attach", make<AttachCmd>, false},
    {"Lamivo:Add", make<AddVolumeCmd>, false},
    {"Lamivo:Subtract", make<SubtractVolumeCmd>, false},
    {"Chartane:LayDown", make<ChartaneCmd>, false},
    {"Chartane12R2:LayDown", make<ChartaneCmd>, false},
    {"Chartane:Filler", make<ChartaneFillerCmd>, false},
    {"Chartane:Mask2", make<PatternMaskCmd2>, false},
    {"Chartane:Mask", make<PatternMaskCmd>, false},
};

// The structure processing commands change the structure in memory.
const CmdTableEntry processingCommands[] = {
    {"Morvane:Crop", make<CropLayerCmd>, false},
    {"Morvane:Embed", make<EmbedLayerCmd>, false},
    {"Morvane:Repeat", make<RepeatLayerCmd>, false},
    {"Morvane:Mirror", make<MirrorLayerCmd>, false},
    {"Morvane:FlipX", make<FlipXCmd>, false},
    {"Morvane:FlipY", make<FlipYCmd>, false},
    {"Morvane:FlipZ", make<FlipZCmd>, false},
    {"Morvane:FlipXY", make<FlipXYCmd>, false},
    {"Morvane:FlipXZ", make<FlipXZCmd>, false},
    {"Morvane:FlipYZ", make<FlipYZCmd>, false},
    {"Morvane:RotateLeft", make<RotateLeftCmd>, false},
    {"Morvane:RotateRight", make<RotateRightCmd>, false},
    {"Morvane:ReScale", make<ReScaleCmd>, false},
    {"Morvane:Compress", make<CompressCmd>, false},
    {"Morvane:Reassign", make<ReassignIDCmd>, false},
    {"Morvane:ReassignMaterial", make<ReassignMaterialCmd>, false},
    {"Morvane:ReassignMaterialOfID", make<ReassignMaterialOfIDCmd>, false},
    {"Morvane:Dilate", make<DilateCmd>, false},
    {"Morvane:Cleanse", make<CleanseCmd>, false},
    {"Morvane:ConnectivityCheck", make<ConnectivityCheckCmd>, false},
    {"Morvane:MarkComponents", make<MarkComponentsCmd>, false},
    // One binder command serves four modules under their module words.
    {"Morvane:AddBinder", [] { return static_cast<Cmd*>(new AddBinderCmd(QStringLiteral("Morvane"))); }, false},
    {"Psammel:AddBinder", [] { return static_cast<Cmd*>(new AddBinderCmd(QStringLiteral("Psammel"))); }, false},
    {"Nemavo:AddBinder", [] { return static_cast<Cmd*>(new AddBinderCmd(QStringLiteral("Nemavo"))); }, false},
    {"Chartane:AddBinder", [] { return static_cast<Cmd*>(new AddBinderCmd(QStringLiteral("Chartane"))); }, false},
    {"Chartane:Binder", [] { return static_cast<Cmd*>(new AddBinderCmd(QStringLiteral("Chartane"))); }, false},
    {"Morvane:AddBinderTest", make<AddBinderTestCmd>, false},
    // One channel command, by cross-section.
    {"Fumivo:CreateTriangles", [] { return static_cast<Cmd*>(new FumivoCmd(0)); }, false},
    {"Fumivo:CreateSquares", [] { return static_cast<Cmd*>(new FumivoCmd(1)); }, false},
    {"Psammel:RoughenSurface",
     [] { return static_cast<Cmd*>(new RoughenSurfaceCmd(QStringLiteral("Psammel"))); }, false},
    {"Fritane:RoughenSurface",
     [] { return static_cast<Cmd*>(new RoughenSurfaceCmd(QStringLiteral("Fritane"))); }, false},
};

// Result folders are cleaned, packed and unpacked by the processing commands.
const CmdTableEntry resultFolderCommands[] = {
    {"Tessaro:PackResults", make<PackResultsCmd>, false},
    {"Tessaro:UnPackResults", make<UnPackResultsCmd>, false},
};

// Voxel painting in the 2D view runs these by name, as macros do.
const CmdTableEntry editCommands[] = {
    {"Tessaro:Edit", make<RetracoCmd>, false},
    {"Tessaro:EditFinished", make<RetracoFinishedCmd>, false},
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
    {"Osmivar:LaplaceDiffusion", make<LaplaceDiffCmd>, false},
    {"Osmivar:BosanquetApproximation", make<BosanquetCmd>, false},
    {"Osmivar:KnudsenDiffusion", make<FreeMolDiffCmd>, false},
    {"Doridudez:Fill", make<FillCmd>, false},
    {"Doridudez:Knudsen", make<KnudsenCmd>, false},
    {"Doridudez:Tomadakis", make<TomadakisCmd>, false},
    {"Sonivar:DelaneyBazley", makeWithMode<Sonivar::SonivarCmd, 0>, false},
    {"Sonivar:AllardJohnson", makeWithMode<Sonivar::SonivarCmd, 1>, false},
    {"Hydrelo:SolveFluent", makeWithMode<FluentCmd, 0>, false},
    {"Caldovar:SolveFluent", makeWithMode<FluentCmd, 1>, false},
};

// One flow command class serves both solvers and all four equations.
template <int Solver, int Equation>
Cmd* makeFlow()
{
    return new DORizizeCmd(QStringLiteral("Hydrelo"), Solver, Equation);
}

template <int Solver, int Equation>
Cmd* makePleatFlow()
{
    return new DORizizeCmd(QStringLiteral("Rugamer"), Solver, Equation);
}

template <bool Brinkman, bool Navier>
Cmd* makeRamix()
{
    return new RamixStokesCmd(QStringLiteral("Hydrelo"), Brinkman, Navier);
}

constexpr int EJ = DORizizeCmd::EJ;
constexpr int DZ = DORizizeCmd::DurozoZUV;
constexpr int S = DORizizeCmd::Stokes;
constexpr int SB = DORizizeCmd::StokesBrinkman;
constexpr int NS = DORizizeCmd::NavierStokes;
constexpr int NSB = DORizizeCmd::NavierStokesBrinkman;

const CmdTableEntry flowCommands[] = {
    {"Hydrelo:SolveDORizize", makeFlow<EJ, S>, false},
    {"Hydrelo:SolveDORizizeBrinkman", makeFlow<EJ, SB>, false},
    {"Hydrelo:SolveDurozoZUVStokes", makeFlow<DZ, S>, false},
    {"Hydrelo:SolveDurozoZUVStokesBrinkman", makeFlow<DZ, SB>, false},
    {"Hydrelo:SolveDurozoZUVNavierStokes", makeFlow<DZ, NS>, false},
    {"Hydrelo:SolveDurozoZUVNavierStokesBrinkman", makeFlow<DZ, NSB>, false},
    {"Hydrelo:SolveDORizize:PostProcessing", makeFlow<EJ, S>, true},
    {"Hydrelo:SolveDORizizeBrinkman:PostProcessing", makeFlow<EJ, SB>, true},
    {"Hydrelo:SolveDurozoZUVStokes:PostProcessing", makeFlow<DZ, S>, true},
    {"Hydrelo:SolveDurozoZUVStokesBrinkman:PostProcessing", makeFlow<DZ, SB>, true},
    {"Hydrelo:SolveDurozoZUVNavierStokes:PostProcessing", makeFlow<DZ, NS>, true},
    {"Hydrelo:SolveDurozoZUVNavierStokesBrinkman:PostProcessing", makeFlow<DZ, NSB>, true},
    {"Hydrelo:SolveZAZStokes", makeFlow<DZ, S>, false},
    {"Hydrelo:SolveZAZStokesBrinkman", makeFlow<DZ, SB>, false},
    {"Hydrelo:SolveZAZNavierStokes", makeFlow<DZ, NS>, false},
    {"Hydrelo:SolveZAZNavierStokesBrinkman", makeFlow<DZ, NSB>, false},
    {"Rugamer:SolveDORizizeBrinkman", makePleatFlow<EJ, SB>, false},
    {"Rugamer:SolveZAZStokesBrinkman", makePleatFlow<DZ, SB>, false},
    {"Rugamer:SolveZAZNavierStokesBrinkman", makePleatFlow<DZ, NSB>, false},
    {"Hydrelo:SolveForchheimer", make<ForchheimerCmd>, false},
    {"Hydrelo:SolveRamixStokes", makeRamix<false, false>, false},
    {"Hydrelo:SolveRamixStokesBrinkman", makeRamix<true, false>, false},
    {"Hydrelo:SolveRamixNavierStokes", makeRamix<false, true>, false},
    {"Hydrelo:SolveRamixNavierStokesBrinkman", makeRamix<true, true>, false},
    {"Hydrelo:SolveRamixStokes:PostProcessing", makeRamix<false, false>, true},
    {"Hydrelo:SolveRamixStokesBrinkman:PostProcessing", makeRamix<true, false>, true},
    {"Hydrelo:SolveRamixNavierStokes:PostProcessing", makeRamix<false, true>, true},
    {"Hydrelo:SolveRamixNavierStokesBrinkman:PostProcessing", makeRamix<true, true>, true},
};

// One elasticity command class serves the three variants.
template <int Variant>
Cmd* makeKestrane()
{
    return new KestraneCmd(Variant);
}

const CmdTableEntry elasticityCommands[] = {
    {"Tensivar:SolveKestraneLD", makeKestrane<KestraneCmd::LD>, false},
    {"Tensivar:SolveKestraneVOX", makeKestrane<KestraneCmd::VOX>, false},
    {"Tensivar:SolveKestraneAF", makeKestrane<KestraneCmd::AF>, false},
    {"Tensivar:SolveKestraneLD:PostProcessing", makeKestrane<KestraneCmd::LD>, true},
    {"Tensivar:SolveKestraneVOX:PostProcessing", makeKestrane<KestraneCmd::VOX>, true},
    {"Tensivar:SolveKestraneAF:PostProcessing", makeKestrane<KestraneCmd::AF>, true},
    {"Caldovar:KestraneThermo", make<KestraneConCmd>, false},
    {"Tensivar:SolveAbaqus", make<AbaqusCmd>, false},
};

// Post-processing of results: summaries of the loaded fields and Matlab.
const CmdTableEntry resultCommands[] = {
    {"Matlab:Execute", make<MatlabExecuteCmd>, false},
    {"Substrel:ComputeResultNorm", make<ComputeResultNormCmd>, false},
};

// The structure and grey-value imports of volume files and image stacks.
const CmdTableEntry importCommands[] = {
    {"Ingrevo:Import", make<IngrevoCmd>, false},
    {"Ingrevo:ImportSeries", make<ImportSeriesCmd>, false},
    {"Ingrevo:GetGrayValueImage", make<GetGrayValueImageCmd>, false},
    {"Ingrevo:GetGrayValueImageSeries", make<GrayValuesSeriesCmd>, false},
    {"Ingrevo:Histogram", make<HistogramCmd>, false},
    {"Ingrevo:ImportTad", make<ImportTadCmd>, false},
    {"Solidra:AddTadFile", make<AddTadFileCmd>, false},
    {"Ingrevo:ImportSTL", make<ImportStlCmd>, false},
    // Also under the name the command reports, so that a recorded session replays it.
    {"Ingrevo:LoadStl", make<LoadStlCmd>, false},
    {"Ingrevo:LoadSTL", make<LoadStlCmd>, false},
    {"Ingrevo:ComputeCurvature", make<ComputeCurvatureCmd>, false},
};

// The image commands work on the grey-value image store.
const CmdTableEntry imageProcessingCommands[] = {
    {"ImageProcessing:GaussFilter", make<GaussFilterCmd>, false},
    {"ImageProcessing:MeanFilter", make<MeanFilterCmd>, false},
    {"ImageProcessing:MedianFilter", make<MedianFilterCmd>, false},
    {"ImageProcessing:SharpenFilter", make<SharpenFilterCmd>, false},
    {"ImageProcessing:NLMFilter", make<NLMFilterCmd>, false},
    {"ImageProcessing:HysteresisFilter", make<HysteresisFilterCmd>, false},
    {"ImageProcessing:PhansalkarFilter", make<PhansalkarFilterCmd>, false},
    {"ImageProcessing:WaterShed", make<WaterShedFilterCmd>, false},
    {"ImageProcessing:Thresholding", make<ImageThresholdingCmd>, false},
    {"ImageProcessing:Undo", make<ImageProcessingUndoCmd>, false},
    {"ImageProcessing:SaveImage", make<SaveImageCmd>, false},
    {"ImageProcessing:SavetoTrw", make<SavetoTrwCmd>, false},
    {"ImageProcessing:Save2DImagesCmd", make<Save2DImagesCmd>, false},
    {"ImageProcessing:ChangeImageSize", make<ChangeImageSizeCmd>, false},
    {"ImageProcessing:DownSampling", make<DownSamplingCmd>, false},
    {"ImageProcessing:SizeDownSampling", make<ImageDownSamplingCmd>, false},
    {"ImageProcessing:Scaling", make<ImageScalingCmd>, false},
    {"ImageProcessing:FlipX", make<ImageProcessingFlipXCmd>, false},
    {"ImageProcessing:FlipY", make<ImageProcessingFlipYCmd>, false},
    {"ImageProcessing:FlipZ", make<ImageProcessingFlipZCmd>, false},
    {"ImageProcessing:FlipXY", make<ImageProcessingFlipXYCmd>, false},
    {"ImageProcessing:FlipXZ", make<ImageProcessingFlipXZCmd>, false},
    {"ImageProcessing:FlipYZ", make<ImageProcessingFlipYZCmd>, false},
    {"ImageProcessing:RotateLeft", make<ImageProcessingRotateLeftCmd>, false},
    {"ImageProcessing:RotateRight", make<ImageProcessingRotateRightCmd>, false},
    {"ImageProcessing:Rotation", make<ImageRotationCmd>, false},
    {"ImageProcessing:PCARotation", make<ImageRotatePCACmd>, false},
    {"ImageProcessing:Straightening", make<StraightenCmd>, false},
};

// The pore-space analysis commands; the twins re-plot a stored
// distribution with new options.
const CmdTableEntry analysisCommands[] = {
    {"Lacuvar:GeometricPSD", make<LacuvarPSDCmd>, false},
    {"Lacuvar:GeometricPSD:PostProcessing", make<LacuvarPSDCmd>, true},
    {"Lacuvar:PorosimetryPSD", make<LacuvarMIPCmd>, false},
    {"Lacuvar:PorosimetryPSD:PostProcessing", make<LacuvarMIPCmd>, true},
    {"Lacuvar:ChordLengthDistribution", make<ChordLengthCmd>, false},
    {"Lacuvar:ChordLengthDistribution:PostProcessing", make<ChordLengthCmd>, true},
    {"Lacuvar:BubblePoint", make<BubblePointCmd>, false},
    {"Lacuvar:Path", make<LacuvarPathCmd>, false},
    {"Lacuvar:EDT", make<LacuvarEDTCmd>, false},
    {"Lacuvar:OpenAndClosedPorosity", make<OpenAndClosedPorosityCmd>, false},
    {"Lacuvar:EstimateSurface", make<LacuvarSurfaceCmd>, false},
    {"Lacuvar:ThreePhaseLine", make<ThreePhaseLineCmd>, false},
    {"Lacuvar:AnalyzePorosity", make<AnalyzePorosityCmd>, false},
    {"Lacuvar:WaterShed", make<WaterShedCmd>, false},
    {"Lacuvar:Minkowski", make<LacuvarMinkowskiCmd>, false},
    {"Lacuvar:Curvature", make<CurvatureCmd>, false},
    {"Lacuvar:WaterShed:PostProcessing", make<WaterShedCmd>, true},
    {"Filomant:FiberParameterEstimator", make<FiberParameterEstimatorCmd>, false},
    {"Filomant:FiberDiameterEstimator", make<FiberDiameterEstimatorCmd>, false},
    {"Filomant:FiberCurvatureEstimator", make<FiberCurvatureEstimatorCmd>, false},
    {"Filomant:LoadOrientationArrows",
     [] { return static_cast<Cmd*>(new LoadOrientationArrowsCmd(QStringLiteral("Filomant"))); }, false},
    {"Tensivar:LoadPMA", [] { return static_cast<Cmd*>(new LoadOrientationArrowsCmd(QStringLiteral("Tensivar"))); },
     false},
    {"Substrel:StructureInformation", make<StructureInformationCmd>, false},
    {"Substrel:2DStatistics", make<TwoDimStatisticsCmd>, false},
    {"Substrel:SaveStatistics", make<WriteStatsCmd>, false},
    {"Substrel:IdentifyFibers", make<IdentifyFibersCmd>, false},
    {"Imbuvar:CapillaryPressure", make<CapillaryPressureCmd>, false},
    {"Imbuvar:CapillaryPressure:PostProcessing", make<CapillaryPressureCmd>, true},
    {"Imbuvar:DynamicSaturation", make<DynSatCmd>, false},
    {"Imbuvar:RelativePermeability", make<RelativePermCmd>, false},
    {"Imbuvar:RelativePermeability:PostProcessing", make<RelativePermCmd>, true},
    {"Imbuvar:RelativeDiffusivity", make<RelativeDiffCmd>, false},
    {"Imbuvar:RelativeDiffusivity:PostProcessing", make<RelativeDiffCmd>, true},
    {"Imbuvar:RelativeConductivity", [] { return static_cast<Cmd*>(new RelativeConductCmd(false)); }, false},
    {"Imbuvar:RelativeConductivity:PostProcessing", [] { return static_cast<Cmd*>(new RelativeConductCmd(false)); },
     true},
    {"Imbuvar:RelativeElectricConductivity", [] { return static_cast<Cmd*>(new RelativeConductCmd(true)); }, false},
    {"Imbuvar:RelativeElectricConductivity:PostProcessing",
     [] { return static_cast<Cmd*>(new RelativeConductCmd(true)); }, true},
    // Names of earlier releases, so that older macros still run.
    {"Imbuvar:PermeabilityFromDynSat", make<RelativePermCmd>, false},
    {"Imbuvar:DiffusivityFromDynSat", make<RelativeDiffCmd>, false},
    {"Imbuvar:HeatFromDynSat", [] { return static_cast<Cmd*>(new RelativeConductCmd(false)); }, false},
    {"Substrel:ComponentAnalysis", make<ComponentAnalysisCmd>, false},
    {"Substrel:ComponentAnalysis:PostProcessing", make<ComponentAnalysisCmd>, true},
    {"Substrel:SkeletonizeCmd", make<SkeletonizeCmd>, false},
    {"Substrel:TadOrientation", make<TadOrientationCmd>, false},
    {"Substrel:AnalyzeObjects", make<AnalyzeObjectsCmd>, false},
    {"Substrel:AnalyzeObjects:PostProcessing", make<AnalyzeObjectsCmd>, true},
    {"Substrel:AnalyzeObjectsCmd", make<AnalyzeObjectsCmd>, false},
    {"TadOrientation", make<TadOrientationCmd>, false},
};

// The video commands: the dialog's rotation, slice and image videos, and
// the per-frame load and the key-frame video of the timeline editor.
const CmdTableEntry filtrationCommands[] = {
    {"Colamer:Efficiency", make<FilterEfficiencyCmd>, false},
    {"Colamer:LifeTimeSinglePass", [] { return static_cast<Cmd*>(new FilterLifeTimeCmd(false)); }, false},
    {"Colamer:LifeTimeMultiPass", [] { return static_cast<Cmd*>(new FilterLifeTimeCmd(true)); }, false},
    {"Colamer-Element:LifeTimeSinglePass", make<PleatLifeTimeCmd>, false},
    {"Stratavo:TrackParticles", make<StratavoCmd>, false},
    {"Stratavo", make<StratavoCmd>, false},
};

const CmdTableEntry exportCommands[] = {
    {"Emitrex:CAD", make<ExportToCADCmd>, false},
    {"Emitrex:Abaqus", make<ExportAbaqusCmd>, false},
    {"Emitrex:AbaqusBeams", make<ExportAbaqusBeamsCmd>, false},
    {"Emitrex:QandO", make<EmitrexQandOCmd>, false},
    {"Emitrex:Avizo", make<ExportAvizoCmd>, false},
    {"Emitrex:Parasolid", make<ExportToParasolidCmd>, false},
    {"Emitrex:FluentFlow", makeExportFluent<0>, false},
    {"Emitrex:FluentHeat", makeExportFluent<1>, false},
    {"Emitrex:Stack", make<ExportStackCmd>, false},
    {"Emitrex:TAD", makeExportToTAD<true>, false},
    {"Emitrex:TADToTAD", makeExportToTAD<false>, false},
};

const CmdTableEntry videoCommands[] = {
    {"Emitrex:ExportMPGCmd", make<ExportMPGCmd>, false},
    {"Tessaro:LoadForVideoCMD", make<LoadForVideoCMD>, false},
    {"Emitrex:KeyFrameVideoCMD", make<KeyFrameVideoCMD>, false},
};

}  // namespace

void addVideoCommands()
{
    addCommandTable(videoCommands, std::size(videoCommands));
}

void addResultCommands()
{
    addCommandTable(resultCommands, std::size(resultCommands));
}

void addAnalysisCommands()
{
    addCommandTable(analysisCommands, std::size(analysisCommands));
    addCommandTable(imageProcessingCommands, std::size(imageProcessingCommands));
    addCommandTable(importCommands, std::size(importCommands));
    addCommandTable(exportCommands, std::size(exportCommands));
}

void addSolverCommands()
{
    addCommandTable(solverCommands, std::size(solverCommands));
    addCommandTable(flowCommands, std::size(flowCommands));
    addCommandTable(elasticityCommands, std::size(elasticityCommands));
    addCommandTable(filtrationCommands, std::size(filtrationCommands));
}

void addGenerationCommands()
{
    addCommandTable(generationCommands, std::size(generationCommands));
    addCommandTable(objectEditCommands, std::size(objectEditCommands));
    addCommandTable(processingCommands, std::size(processingCommands));
    addCommandTable(resultFolderCommands, std::size(resultFolderCommands));
    addCommandTable(editCommands, std::size(editCommands));
}

void addFieldCommands()
{
    addCommandTable(fieldCommands, std::size(fieldCommands));
}

void addMaterialCommands()
{
    addCommandTable(materialCommands, std::size(materialCommands));
}

void addEveryCommand()
{
    addFrameworkCommands();
    addGeneralCommands();
    addViewCommands();
    addScriptingCommands();
    addFieldCommands();
    addMaterialCommands();
    addGenerationCommands();
    addSolverCommands();
    addAnalysisCommands();
    addRemoteCommands();
    addResultCommands();
    addVideoCommands();
}

}  // namespace tessaro
