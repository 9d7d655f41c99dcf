#include "app/main/ModuleCommandTables.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "core/startup/SettingsStore.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "modules/flow/commands/DORizizeCmd.h"
#include "modules/flow/commands/RamixStokesCmd.h"
#include "modules/import/commands/ImportStlCmd.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(ModuleCommandTablesTest, FieldAndMaterialNamesCreateTheirCommands)
{
    EXPECT_EQ(createCmd(QStringLiteral("Tessaro:LoadVolumeField")), nullptr) << "nothing before the tables are added";
    addFieldCommands();
    addMaterialCommands();
    addFieldCommands();  // a second time changes nothing
    for (const char* name : {"Tessaro:LoadVolumeField", "Tessaro:DeleteVolumeField", "ConstituentMaterials",
                             "Tessaro:GetMaterialInformation"}) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(name));
        ASSERT_NE(cmd, nullptr) << name;
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(name));
        EXPECT_EQ(cmd->modifiesStructure(), 0) << name;
    }
    EXPECT_EQ(createCmd(QStringLiteral("Tessaro:LoadVolumeField:PostProcessing")), nullptr);
    EXPECT_EQ(createCmd(QStringLiteral("constituentmaterials")), nullptr);
}

TEST(ModuleCommandTablesTest, DistributionNamesCreateCommandsReportingTheirModule)
{
    addGenerationCommands();
    for (const char* name : {"Psammel:DistributeTAD", "Nemavo:DistributeTAD", "Fritane:DistributeTAD"}) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(name));
        ASSERT_NE(cmd, nullptr) << name;
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(name));
        EXPECT_EQ(cmd->modifiesStructure(), 2) << name;
    }
}

TEST(ModuleCommandTablesTest, WeaveNamesCreateCommandsThatReplaceTheStructure)
{
    addGenerationCommands();
    for (const char* name : {"Textavo:Plain", "Textavo:Twill", "Textavo:Satin", "Textavo:FreeWeave", "Textavo:NewWeave",
                             "Textavo:PlainMonofil", "Textavo:TwillRegMultifil", "Textavo:SatinDutchWeave",
                             "Textavo:PlainRanMultifil"}) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(name));
        ASSERT_NE(cmd, nullptr) << name;
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(name));
        EXPECT_EQ(cmd->modifiesStructure(), 2) << name;
    }
}

TEST(ModuleCommandTablesTest, ConsoleGeneratorNamesCreateCommandsThatReplaceTheStructure)
{
    addGenerationCommands();
    for (const char* name : {"Pulmavo:CreateLung", "Psammel:RozoDezovaz", "Psammel:PileSpheres",
                             "RuziriDevo:KelvinStructure", "RuziriDevo:RandomFoam"}) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(name));
        ASSERT_NE(cmd, nullptr) << name;
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(name));
        EXPECT_EQ(cmd->modifiesStructure(), 2) << name;
    }
}

TEST(ModuleCommandTablesTest, PleatAndChannelNamesCreateCommandsThatReplaceTheStructure)
{
    addGenerationCommands();
    for (const char* name : {"Rugavo:InnerNetting-OuterNetting", "Rugavo:InnerNetting-OuterWeave",
                             "Rugavo:InnerNetting-None", "Rugavo:InnerWeave-OuterNetting",
                             "Rugavo:InnerWeave-OuterWeave", "Rugavo:InnerWeave-None", "Rugavo:None-OuterNetting",
                             "Rugavo:None-OuterWeave", "Rugavo:None-None", "Fumivo:CreateTriangles",
                             "Fumivo:CreateSquares"}) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(name));
        ASSERT_NE(cmd, nullptr) << name;
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(name));
        EXPECT_EQ(cmd->modifiesStructure(), 2) << name;
    }
}

TEST(ModuleCommandTablesTest, EditNamesCreateCommandsThatChangeTheStructureInPlace)
{
    addGenerationCommands();
    // Painting changes the structure in place: an undo back-up before each run.
    for (const char* name : {"Tessaro:Edit", "Tessaro:EditFinished"}) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(name));
        ASSERT_NE(cmd, nullptr) << name;
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(name));
        EXPECT_EQ(cmd->modifiesStructure(), 1) << name;
    }
}

TEST(ModuleCommandTablesTest, ObjectEditNamesCreateTheirCommands)
{
    addGenerationCommands();
    const struct
    {
        const char* name;
        int structureEffect;
    } commands[] = {{"Solidra:TadAdd", 1},          {"Solidra:TadEdit", 1},          {"Solidra:DeleteTad", 1},
                    {"Solidra:ChangeTadMaterial", 1}, {"Solidra:EditDomain", 2},     {"Solidra:ShiftTad", 1},
                    {"Solidra:RotateTad", 1},       {"Solidra:ScaleTad", 1},         {"Solidra:RemoveTadOverlap", 1},
                    {"Solidra:CutFibersToWorld", 1}, {"Solidra:PeriodicDomainCopies", 1},
                    {"Solidra:AddPeriodicCopies", 1}, {"Solidra:CoarsenFibers", 1},
                    {"Cancelo:SphereGrid", 2}, {"Cancelo:CylinderGrid", 2},
                    {"Cancelo:FoilGrid", 2}, {"Cancelo:UserDefinedGrid", 2},
                    {"Lamivo:Attach", 1}, {"Lamivo:Add", 1}, {"Lamivo:Subtract", 1},
                    {"Chartane:LayDown", 2}, {"Chartane:Filler", 1},
                    {"Chartane:Mask2", 1}, {"Chartane:Mask", 1},
                    {"Solidra:DeleteSelectedTad", 1}, {"Solidra:ReassignSelectedTad", 1},
                    {"Morvane:ReassignSelectedVox", 1}, {"Morvane:DilateSelectedVox", 1}};
    for (const auto& c : commands) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(c.name));
        ASSERT_NE(cmd, nullptr) << c.name;
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(c.name));
        EXPECT_EQ(cmd->modifiesStructure(), c.structureEffect) << c.name;
    }
    // The foam module's pile is module 1 and names itself as the grain module's;
    // the inflation is the sinter command under the module's word.
    const struct
    {
        const char* name;
        const char* ownName;
    } piles[] = {{"Psammel:PileTAD", "Psammel:PileTAD"},
                 {"Fritane:PileTAD", "Psammel:PileTAD"},
                 {"Nemavo:PileTAD", "Nemavo:PileTAD"},
                 {"Psammel:SinterTAD", "Psammel:SinterTAD"},
                 {"Psammel:InflateTAD", "Psammel:SinterTAD"},
                 {"Fritane:InflateTAD", "Fritane:SinterTAD"},
                 {"Psammel:SedimentationGrowth", "Psammel:SedimentationGrowth"},
                 {"Fritane:SedimentationGrowth", "Fritane:SedimentationGrowth"},
                 {"Fritane:CreateTAD", "Psammel:CreateTAD"},
                 {"Chartane12R2:Random", "Chartane:Random"},
                 {"Chartane12R2:LayDown", "Chartane:LayDown"}};
    for (const auto& p : piles) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(p.name));
        ASSERT_NE(cmd, nullptr) << p.name;
        EXPECT_EQ(cmd->name(), QString::fromLatin1(p.ownName));
    }
    addAnalysisCommands();
    const std::unique_ptr<Cmd> orientation = createCmd(QStringLiteral("Substrel:TadOrientation"));
    ASSERT_NE(orientation, nullptr);
    EXPECT_EQ(orientation->modifiesStructure(), 0);
    const std::unique_ptr<Cmd> analysis = createCmd(QStringLiteral("Substrel:AnalyzeObjects"));
    ASSERT_NE(analysis, nullptr);
    EXPECT_EQ(analysis->name(), QStringLiteral("Substrel:AnalyzeObjects"));
    EXPECT_EQ(analysis->modifiesStructure(), 0);
}

// Macros of older releases name these commands without their module or in an
// older spelling; the command created reports its current name.
TEST(ModuleCommandTablesTest, OlderNamesCreateTheCommandOfTheirCurrentName)
{
    addGenerationCommands();
    addAnalysisCommands();
    addSolverCommands();
    const struct
    {
        const char* name;
        const char* currentName;
        int structureEffect;
    } aliases[] = {{"TadAdd", "Solidra:TadAdd", 1},
                   {"TadAddCmd", "Solidra:TadAdd", 1},
                   {"TadEdit", "Solidra:TadEdit", 1},
                   {"TadEditCmd", "Solidra:TadEdit", 1},
                   {"EditDomain", "Solidra:EditDomain", 2},
                   {"WorldEditCmd", "Solidra:EditDomain", 2},
                   {"RemoveTadOverlapCmd", "Solidra:RemoveTadOverlap", 1},
                   {"RemoveTadOverlap", "Solidra:RemoveTadOverlap", 1},
                   {"RecolorTad", "Solidra:ChangeTadMaterial", 1},
                   {"ChangeTadMaterial", "Solidra:ChangeTadMaterial", 1},
                   {"ScaleTad", "Solidra:ScaleTad", 1},
                   {"ShiftTad", "Solidra:ShiftTad", 1},
                   {"RotateTad", "Solidra:RotateTad", 1},
                   {"DeleteTad", "Solidra:DeleteTad", 1},
                   {"PeriodicDomainCopies", "Solidra:PeriodicDomainCopies", 1},
                   {"TadOrientation", "Substrel:TadOrientation", 0},
                   {"Textavo2", "Textavo:FreeWeave", 2},
                   {"Stratavo", "Stratavo:TrackParticles", 0},
                   {"Substrel:AnalyzeObjectsCmd", "Substrel:AnalyzeObjects", 0},
                   {"Ingrevo:LoadSTL", "Ingrevo:LoadStl", 1},
                   {"Stipavo:Pack", "Psammel:RozoDezovaz", 2},
                   {"Stipavo:Pile", "Psammel:PileSpheres", 2}};
    for (const auto& alias : aliases) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(alias.name));
        ASSERT_NE(cmd, nullptr) << alias.name;
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(alias.currentName)) << alias.name;
        EXPECT_EQ(cmd->modifiesStructure(), alias.structureEffect) << alias.name;
        EXPECT_FALSE(cmd->isPostProcessing()) << alias.name;
    }
}

class OlderNameTest : public testing::DefaultsProjectTest
{
};

// A macro block under an older name lands on the settings of the name the
// command reports, so the built-in block of that name fills what it omits.
TEST_F(OlderNameTest, MacroBlockUnderAnOlderNameReadsTheCurrentNamesDefaults)
{
    addGenerationCommands();
    for (const char* name : {"Fritane:CreateTAD", "Chartane12R2:Random"}) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(name));
        ASSERT_NE(cmd, nullptr) << name;
        SettingsMap block;
        ASSERT_TRUE(block.readString(QStringLiteral("ResultFileName Older.tsr\n"), true));
        // As the macro queue merges a block: under the name the command reports.
        SettingsMap& current = SettingsStore::instance().current;
        current.setPrefix(cmd->getName());
        current.merge(&block);
        current.resetPrefix();
        EXPECT_TRUE(cmd->prepare(false)) << name << ": " << cmd->getErrorMessage().toStdString();
        // What it read: the block's key, and the rest from the current name's defaults.
        SettingsMap read;
        cmd->writeParameters(read);
        EXPECT_EQ(read.getString(QStringLiteral("ResultFileName")), QStringLiteral("Older.tsr")) << name;
        SettingsMap& builtin = SettingsStore::instance().builtinDefaults;
        builtin.setPrefix(cmd->getName());
        const QString seed = builtin.getString(QStringLiteral("RandomSeed"));
        builtin.resetPrefix();
        EXPECT_FALSE(seed.isEmpty()) << name;
        EXPECT_EQ(read.getString(QStringLiteral("RandomSeed")), seed) << name;
    }
}

TEST(ModuleCommandTablesTest, ProcessingNamesCreateTheirCommands)
{
    addGenerationCommands();
    const char* const names[] = {"Morvane:Crop",      "Morvane:Embed",      "Morvane:Repeat",
                                 "Morvane:Mirror",    "Morvane:FlipX",      "Morvane:FlipY",
                                 "Morvane:FlipZ",     "Morvane:FlipXY",     "Morvane:FlipXZ",
                                 "Morvane:FlipYZ",    "Morvane:RotateLeft", "Morvane:RotateRight",
                                 "Morvane:ReScale",   "Morvane:Compress",   "Morvane:Reassign",
                                 "Morvane:ReassignMaterial", "Morvane:ReassignMaterialOfID",
                                 "Morvane:Dilate",    "Morvane:Cleanse",    "Morvane:ConnectivityCheck",
                                 "Morvane:MarkComponents"};
    for (const char* name : names) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(name));
        ASSERT_NE(cmd, nullptr) << name;
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(name));
        // Only the connectivity check takes no undo back-up.
        EXPECT_EQ(cmd->modifiesStructure(), std::string(name) == "Morvane:ConnectivityCheck" ? 0 : 1) << name;
    }
    const struct
    {
        const char* name;
        const char* ownName;
    } binders[] = {{"Morvane:AddBinder", "Morvane:AddBinder"},   {"Psammel:AddBinder", "Psammel:AddBinder"},
                   {"Nemavo:AddBinder", "Nemavo:AddBinder"},     {"Chartane:AddBinder", "Chartane:AddBinder"},
                   {"Chartane:Binder", "Chartane:AddBinder"},    {"Morvane:AddBinderTest", "AddBinderTest"},
                   {"Psammel:RoughenSurface", "Psammel:RoughenSurface"},
                   {"Fritane:RoughenSurface", "Fritane:RoughenSurface"}};
    for (const auto& b : binders) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(b.name));
        ASSERT_NE(cmd, nullptr) << b.name;
        EXPECT_EQ(cmd->name(), QString::fromLatin1(b.ownName));
        EXPECT_EQ(cmd->modifiesStructure(), 1);
    }
}

TEST(ModuleCommandTablesTest, ResultNamesCreateCommandsThatLeaveTheStructure)
{
    addResultCommands();
    for (const char* name : {"Matlab:Execute", "Substrel:ComputeResultNorm"}) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(name));
        ASSERT_NE(cmd, nullptr) << name;
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(name));
        EXPECT_EQ(cmd->modifiesStructure(), 0) << name;
    }
}

TEST(ModuleCommandTablesTest, VideoNamesCreateTheirCommands)
{
    addVideoCommands();
    const struct
    {
        const char* name;
        int structureEffect;
    } commands[] = {{"Emitrex:ExportMPGCmd", 0}, {"Tessaro:LoadForVideoCMD", 2}};
    for (const auto& c : commands) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(c.name));
        ASSERT_NE(cmd, nullptr) << c.name;
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(c.name));
        EXPECT_EQ(cmd->modifiesStructure(), c.structureEffect) << c.name;
    }
}

// Each export name creates the command of its own format, which names
// itself so (a macro records that name) and leaves the structure alone.
TEST(ModuleCommandTablesTest, ExportNamesCreateTheCommandsOfTheirFormats)
{
    addAnalysisCommands();
    for (const char* name : {"Emitrex:CAD", "Emitrex:Abaqus", "Emitrex:AbaqusBeams", "Emitrex:QandO", "Emitrex:Avizo",
                             "Emitrex:FluentFlow", "Emitrex:FluentHeat", "Emitrex:Stack", "Emitrex:TAD",
                             "Emitrex:TADToTAD"}) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(name));
        ASSERT_NE(cmd, nullptr) << name;
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(name));
        EXPECT_EQ(cmd->modifiesStructure(), 0) << name;
    }
}

TEST(ModuleCommandTablesTest, AnalysisNamesCreateTheirCommandsAndTwins)
{
    addAnalysisCommands();
    const struct
    {
        const char* name;
        bool postProcessing;
    } rows[] = {{"Lacuvar:GeometricPSD", false},          {"Lacuvar:GeometricPSD:PostProcessing", true},
                {"Lacuvar:PorosimetryPSD", false},        {"Lacuvar:PorosimetryPSD:PostProcessing", true},
                {"Filomant:FiberParameterEstimator", false}, {"Filomant:LoadOrientationArrows", false},
                {"Tensivar:LoadPMA", false},
                {"Lacuvar:ChordLengthDistribution", false}, {"Lacuvar:ChordLengthDistribution:PostProcessing", true},
                {"Lacuvar:BubblePoint", false},           {"Lacuvar:EDT", false}, {"Lacuvar:Path", false},
                {"Lacuvar:OpenAndClosedPorosity", false}, {"Lacuvar:EstimateSurface", false},
                {"Lacuvar:ThreePhaseLine", false},        {"Lacuvar:AnalyzePorosity", false},
                {"Lacuvar:WaterShed", false},             {"Lacuvar:WaterShed:PostProcessing", true},
                {"Lacuvar:Minkowski", false},             {"Lacuvar:Curvature", false},
                {"Substrel:StructureInformation", false},  {"Substrel:ComponentAnalysis", false},
                {"Substrel:2DStatistics", false},          {"Filomant:FiberDiameterEstimator", false},
                {"Substrel:ComponentAnalysis:PostProcessing", true}, {"Substrel:SaveStatistics", false},
                {"Substrel:AnalyzeObjects", false},        {"Substrel:AnalyzeObjects:PostProcessing", true},
                {"Imbuvar:CapillaryPressure", false},      {"Imbuvar:CapillaryPressure:PostProcessing", true},
                {"Imbuvar:DynamicSaturation", false},
                {"Imbuvar:RelativePermeability", false},   {"Imbuvar:RelativePermeability:PostProcessing", true},
                {"Imbuvar:RelativeDiffusivity", false},    {"Imbuvar:RelativeDiffusivity:PostProcessing", true},
                {"Imbuvar:RelativeConductivity", false},   {"Imbuvar:RelativeConductivity:PostProcessing", true},
                {"Imbuvar:RelativeElectricConductivity", false},
                {"Imbuvar:RelativeElectricConductivity:PostProcessing", true}};
    for (const auto& row : rows) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(row.name));
        ASSERT_NE(cmd, nullptr) << row.name;
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(row.name));
        EXPECT_EQ(cmd->isPostProcessing(), row.postProcessing) << row.name;
        EXPECT_EQ(cmd->modifiesStructure(), 0) << row.name;
    }
    // Older macros' names give today's commands, which carry their own names.
    const struct
    {
        const char* name;
        const char* ownName;
    } older[] = {{"Imbuvar:PermeabilityFromDynSat", "Imbuvar:RelativePermeability"},
                 {"Imbuvar:DiffusivityFromDynSat", "Imbuvar:RelativeDiffusivity"},
                 {"Imbuvar:HeatFromDynSat", "Imbuvar:RelativeConductivity"}};
    for (const auto& o : older) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(o.name));
        ASSERT_NE(cmd, nullptr) << o.name;
        EXPECT_EQ(cmd->name(), QString::fromLatin1(o.ownName));
        EXPECT_FALSE(cmd->isPostProcessing()) << o.name;
    }
}

TEST(ModuleCommandTablesTest, SkeletonAndFibreNamesCreateCommandsThatChangeTheStructure)
{
    addAnalysisCommands();
    for (const char* name : {"Substrel:SkeletonizeCmd", "Substrel:IdentifyFibers", "Filomant:FiberCurvatureEstimator"}) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(name));
        ASSERT_NE(cmd, nullptr) << name;
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(name));
        EXPECT_EQ(cmd->modifiesStructure(), 1) << name;
    }
}

TEST(ModuleCommandTablesTest, ElasticityNamesCreateTheirVariants)
{
    addSolverCommands();
    const struct
    {
        const char* name;
        bool postProcessing;
    } rows[] = {{"Tensivar:SolveKestraneLD", false},
                {"Tensivar:SolveKestraneVOX", false},
                {"Tensivar:SolveKestraneAF", false},
                {"Tensivar:SolveKestraneLD:PostProcessing", true},
                {"Tensivar:SolveKestraneVOX:PostProcessing", true},
                {"Tensivar:SolveKestraneAF:PostProcessing", true},
                {"Caldovar:KestraneThermo", false},
                {"Tensivar:SolveAbaqus", false}};
    for (const auto& row : rows) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(row.name));
        ASSERT_NE(cmd, nullptr) << row.name;
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(row.name));
        EXPECT_EQ(cmd->isPostProcessing(), row.postProcessing) << row.name;
        EXPECT_EQ(cmd->modifiesStructure(), 0) << row.name;
    }
}

// The post-processing panels of flow results run the twin the factory makes
// from the result's name: its solver and equation must be the run's own.
TEST(ModuleCommandTablesTest, FlowTwinsKeepTheSolverAndEquationOfTheirName)
{
    addSolverCommands();
    const struct
    {
        const char* name;
        bool adaptiveTree;
        bool brinkman;
        bool navierStokes;
    } rows[] = {{"Hydrelo:SolveDORizize", false, false, false},
                {"Hydrelo:SolveDORizizeBrinkman", false, true, false},
                {"Hydrelo:SolveDurozoZUVStokes", false, false, false},
                {"Hydrelo:SolveDurozoZUVStokesBrinkman", false, true, false},
                {"Hydrelo:SolveDurozoZUVNavierStokes", false, false, true},
                {"Hydrelo:SolveDurozoZUVNavierStokesBrinkman", false, true, true},
                {"Hydrelo:SolveRamixStokes", true, false, false},
                {"Hydrelo:SolveRamixStokesBrinkman", true, true, false},
                {"Hydrelo:SolveRamixNavierStokes", true, false, true},
                {"Hydrelo:SolveRamixNavierStokesBrinkman", true, true, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = QString::fromLatin1(row.name);
        const std::unique_ptr<Cmd> cmd = createCmd(name);
        ASSERT_NE(cmd, nullptr);
        cmd->setPostProcessingMode();
        EXPECT_EQ(cmd->getName(), name + ":PostProcessing");
        const std::unique_ptr<Cmd> twin = createCmd(name + ":PostProcessing");
        ASSERT_NE(twin, nullptr);
        EXPECT_EQ(twin->getName(), name + ":PostProcessing");
        for (Cmd* command : {cmd.get(), twin.get()}) {
            if (row.adaptiveTree) {
                // The adaptive-tree command's name is made of its two flags.
                EXPECT_NE(dynamic_cast<RamixStokesCmd*>(command), nullptr);
                continue;
            }
            const auto* flow = dynamic_cast<DORizizeCmd*>(command);
            ASSERT_NE(flow, nullptr);
            EXPECT_EQ(flow->isBrinkman(), row.brinkman);
            EXPECT_EQ(flow->isNavierStokes(), row.navierStokes);
        }
    }
}

// The older ZAZ names of the DurozoZUV solvers report the current name, and
// that name, where it is registered, gives the same command again.
TEST(ModuleCommandTablesTest, ZAZNamesCreateTheDurozoZUVCommands)
{
    addSolverCommands();
    const struct
    {
        const char* name;
        const char* currentName;
        bool registered;
    } aliases[] = {{"Hydrelo:SolveZAZStokes", "Hydrelo:SolveDurozoZUVStokes", true},
                   {"Hydrelo:SolveZAZStokesBrinkman", "Hydrelo:SolveDurozoZUVStokesBrinkman", true},
                   {"Hydrelo:SolveZAZNavierStokes", "Hydrelo:SolveDurozoZUVNavierStokes", true},
                   {"Hydrelo:SolveZAZNavierStokesBrinkman", "Hydrelo:SolveDurozoZUVNavierStokesBrinkman", true},
                   {"Rugamer:SolveZAZStokesBrinkman", "Rugamer:SolveDurozoZUVStokesBrinkman", false},
                   {"Rugamer:SolveZAZNavierStokesBrinkman", "Rugamer:SolveDurozoZUVNavierStokesBrinkman", false}};
    for (const auto& alias : aliases) {
        SCOPED_TRACE(alias.name);
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(alias.name));
        ASSERT_NE(dynamic_cast<DORizizeCmd*>(cmd.get()), nullptr);
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(alias.currentName));
        EXPECT_EQ(cmd->modifiesStructure(), 0);
        EXPECT_FALSE(cmd->isPostProcessing());
        const std::unique_ptr<Cmd> again = createCmd(cmd->getName());
        if (!alias.registered) {
            EXPECT_EQ(again, nullptr);
            continue;
        }
        const auto* flow = dynamic_cast<DORizizeCmd*>(again.get());
        ASSERT_NE(flow, nullptr);
        EXPECT_EQ(again->getName(), cmd->getName());
        EXPECT_EQ(flow->isBrinkman(), static_cast<DORizizeCmd*>(cmd.get())->isBrinkman());
        EXPECT_EQ(flow->isNavierStokes(), static_cast<DORizizeCmd*>(cmd.get())->isNavierStokes());
    }
}

TEST(ModuleCommandTablesTest, DiffusionNamesCreateTheirCommands)
{
    addSolverCommands();
    const std::unique_ptr<Cmd> cmd = createCmd(QStringLiteral("Osmivar:BosanquetApproximation"));
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->getName(), QStringLiteral("Osmivar:BosanquetApproximation"));
    EXPECT_EQ(cmd->getResultFileName(), QStringLiteral("BosanquetResults"));
    const std::unique_ptr<Cmd> walk = createCmd(QStringLiteral("Osmivar:KnudsenDiffusion"));
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->getName(), QStringLiteral("Osmivar:KnudsenDiffusion"));
    const std::unique_ptr<Cmd> fill = createCmd(QStringLiteral("Doridudez:Fill"));
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->modifiesStructure(), 1);
    for (const char* name : {"Doridudez:Knudsen", "Doridudez:Tomadakis"}) {
        const std::unique_ptr<Cmd> walker = createCmd(QString::fromLatin1(name));
        ASSERT_NE(walker, nullptr) << name;
        EXPECT_EQ(walker->getName(), QString::fromLatin1(name));
    }
}

TEST(ModuleCommandTablesTest, FiltrationNamesCreateTheirCommands)
{
    addSolverCommands();
    const struct
    {
        const char* name;
        const char* resultFile;
    } rows[] = {{"Colamer:Efficiency", "FilterEfficiency.tsr"},
                {"Colamer:LifeTimeSinglePass", "FilterLifeTime-SinglePass.tsr"},
                {"Colamer:LifeTimeMultiPass", "FilterLifeTime-MultiPass.tsr"},
                {"Colamer-Element:LifeTimeSinglePass", "FilterElementLifeTime.tsr"}};
    for (const auto& row : rows) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(row.name));
        ASSERT_NE(cmd, nullptr) << row.name;
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(row.name));
        EXPECT_EQ(cmd->getModuleName(), QString::fromLatin1(row.name).section(':', 0, 0));
        EXPECT_EQ(cmd->modifiesStructure(), 0) << row.name;
        EXPECT_EQ(cmd->getResultFileName(), QString::fromLatin1(row.resultFile)) << row.name;
    }
}

TEST(ModuleCommandTablesTest, ParticleTrackingNameCreatesItsCommand)
{
    addSolverCommands();
    const std::unique_ptr<Cmd> cmd = createCmd(QStringLiteral("Stratavo:TrackParticles"));
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->getName(), QStringLiteral("Stratavo:TrackParticles"));
    EXPECT_EQ(cmd->modifiesStructure(), 0);
    EXPECT_EQ(cmd->getResultFileName(), QStringLiteral("StratavoResult.tsr"));
}

TEST(ModuleCommandTablesTest, ImageProcessingNamesCreateCommandsThatTakeTheStructureBackup)
{
    addAnalysisCommands();
    for (const char* name :
         {"ImageProcessing:GaussFilter", "ImageProcessing:MeanFilter", "ImageProcessing:MedianFilter",
          "ImageProcessing:SharpenFilter", "ImageProcessing:HysteresisFilter", "ImageProcessing:PhansalkarFilter",
          "ImageProcessing:WaterShed", "ImageProcessing:NLMFilter", "ImageProcessing:Thresholding",
          "ImageProcessing:Undo", "ImageProcessing:ChangeImageSize",
          "ImageProcessing:DownSampling", "ImageProcessing:SizeDownSampling", "ImageProcessing:Scaling",
          "ImageProcessing:FlipX", "ImageProcessing:FlipY", "ImageProcessing:FlipZ", "ImageProcessing:FlipXY",
          "ImageProcessing:FlipXZ", "ImageProcessing:FlipYZ", "ImageProcessing:RotateLeft",
          "ImageProcessing:RotateRight", "ImageProcessing:Rotation", "ImageProcessing:PCARotation",
          "ImageProcessing:Straightening"}) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(name));
        ASSERT_NE(cmd, nullptr) << name;
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(name));
        EXPECT_EQ(cmd->modifiesStructure(), 1) << name;
    }
}

// Every image command the factory creates keeps its parameter block: a block
// it has read once writes, reads and writes again unchanged (a fresh
// command may lack the blocks its reader fills in, such as Material00). The flips and rotations have
// no checks and no parameters at all, so a macro block of theirs stays empty.
TEST(ModuleCommandTablesTest, ImageCommandsKeepTheirParameterBlocks)
{
    addAnalysisCommands();
    const struct
    {
        const char* name;
        bool bare;
    } commands[] = {{"ImageProcessing:GaussFilter", false},  {"ImageProcessing:MeanFilter", false},
                    {"ImageProcessing:MedianFilter", false}, {"ImageProcessing:SharpenFilter", false},
                    {"ImageProcessing:HysteresisFilter", false}, {"ImageProcessing:PhansalkarFilter", false},
                    {"ImageProcessing:WaterShed", false},    {"ImageProcessing:NLMFilter", false},
                    {"ImageProcessing:SaveImage", false},    {"ImageProcessing:SavetoTrw", false},
                    {"ImageProcessing:Save2DImagesCmd", false}, {"ImageProcessing:Rotation", false},
                    {"ImageProcessing:PCARotation", false},  {"ImageProcessing:Straightening", false},
                    {"ImageProcessing:Thresholding", false}, {"ImageProcessing:Undo", false},
                    {"ImageProcessing:ChangeImageSize", false}, {"ImageProcessing:DownSampling", false},
                    {"ImageProcessing:SizeDownSampling", false}, {"ImageProcessing:Scaling", false},
                    {"ImageProcessing:FlipX", true},         {"ImageProcessing:FlipY", true},
                    {"ImageProcessing:FlipZ", true},         {"ImageProcessing:FlipXY", true},
                    {"ImageProcessing:FlipXZ", true},        {"ImageProcessing:FlipYZ", true},
                    {"ImageProcessing:RotateLeft", true},    {"ImageProcessing:RotateRight", true}};
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Cmd> first = createCmd(QString::fromLatin1(c.name));
        const std::unique_ptr<Cmd> second = createCmd(QString::fromLatin1(c.name));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        SettingsMap written;
        ASSERT_TRUE(first->writeParameters(written));
        SettingsMap copy = written;
        ASSERT_TRUE(second->readParameters(copy));
        SettingsMap rewritten;
        ASSERT_TRUE(second->writeParameters(rewritten));
        const std::unique_ptr<Cmd> third = createCmd(QString::fromLatin1(c.name));
        SettingsMap again = rewritten;
        ASSERT_TRUE(third->readParameters(again));
        SettingsMap last;
        ASSERT_TRUE(third->writeParameters(last));
        EXPECT_EQ(last.toText(true, false).toStdString(), rewritten.toText(true, false).toStdString());
        if (c.bare) {
            EXPECT_TRUE(written.toText(true, false).trimmed().isEmpty()) << written.toText(true, false).toStdString();
            // No image is loaded: the flips still have nothing to refuse.
            EXPECT_TRUE(first->checkPreconditions());
            EXPECT_TRUE(first->checkParameters());
        }
    }
}

TEST(ModuleCommandTablesTest, ImportNamesCreateTheirCommands)
{
    addAnalysisCommands();
    const struct
    {
        const char* name;
        int structureEffect;
    } commands[] = {{"Ingrevo:Import", 2},
                    {"Ingrevo:ImportSeries", 2},
                    {"Ingrevo:GetGrayValueImage", 1},
                    {"Ingrevo:GetGrayValueImageSeries", 1},
                    {"Ingrevo:Histogram", 0},
                    {"Ingrevo:ImportTad", 2},
                    {"Solidra:AddTadFile", 1},
                    {"Ingrevo:ImportSTL", 2},
                    {"Ingrevo:LoadStl", 1},
                    {"Ingrevo:ComputeCurvature", 0}};
    for (const auto& c : commands) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(c.name));
        ASSERT_NE(cmd, nullptr) << c.name;
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(c.name));
        EXPECT_EQ(cmd->modifiesStructure(), c.structureEffect) << c.name;
    }
}

TEST(ModuleCommandTablesTest, SurfaceImportKeepsTheStructureOnlyFromMode2On)
{
    // Asked before the checks (by a macro command about its first command), so
    // a mode the checks refuse still gets the rule's answer.
    addAnalysisCommands();
    for (const auto& [mode, effect] : {std::pair{-1, 2}, {0, 2}, {1, 2}, {2, 1}, {3, 1}}) {
        std::unique_ptr<Cmd> cmd = createCmd(QStringLiteral("Ingrevo:ImportSTL"));
        auto* stl = dynamic_cast<ImportStlCmd*>(cmd.get());
        ASSERT_NE(stl, nullptr);
        stl->mode = mode;
        EXPECT_EQ(stl->modifiesStructure(), effect) << mode;
    }
}

}  // namespace
}  // namespace tessaro
