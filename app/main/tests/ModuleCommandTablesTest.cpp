/*
 * Checks the command registry by name: the add...Commands() functions fill a table that outlasts
 * the call, and createCmd() turns a name from it into a command, or gives null for a name it does
 * not know. Tests here add the tables they need, create commands by name, and compare what each
 * answers about itself: the name it reports, its effect on the structure (0 leaves it, 1 changes
 * it in place after an undo back-up, 2 replaces it) and whether it is the post-processing twin.
 * Older names are held to the current name they must report. Since the table is shared by the
 * whole process, tests may add the same commands again, but a check that a name is still unknown
 * must come before its table is added.
 */
#include "app/main/ModuleCommandTables.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/commands/ColamerCmd_12R1.h"
#include "app/generalcommands/GeneralCommandTable.h"
#include "app/remote/commands/RemoteCommandTable.h"
#include "app/scripting/ScriptingCommandTable.h"
#include "app/viewcommands/ViewCommandTable.h"
#include "core/startup/SettingsStore.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "modules/flow/commands/DORizizeCmd.h"
#include "modules/flow/commands/RamixStokesCmd.h"
#include "modules/import/commands/ImportStlCmd.h"

#include <gtest/gtest.h>

#include <iterator>
#include <typeinfo>

namespace tessaro {
namespace {

// The order inside this test matters: the unknown-name check comes first, then the tables, then
// the lookups. The first check needs a process in which no earlier code has added the field table,
// so a test that adds it must not be placed ahead of this one.
TEST(ModuleCommandTablesTest, FieldAndMaterialNamesCreateTheirCommands)
{
    // Shows that the names come from the add calls and are not there from the start; without this
    // line the lookups below would prove nothing about addFieldCommands().
    EXPECT_EQ(createCmd(QStringLiteral("Tessaro:LoadVolumeField")), nullptr) << "nothing before the tables are added";
    addFieldCommands();
    addMaterialCommands();
    // The other tests rely on this: many of them call the same add function again in one process,
    // so a repeated call must neither fail nor spoil the entries already there.
    addFieldCommands();  // a second time changes nothing
    // The names come from both tables just added, and one of them, ConstituentMaterials, has no
    // module prefix, so the lookup works on the whole name and does not demand a colon.
    for (const char* name : {"Tessaro:LoadVolumeField", "Tessaro:DeleteVolumeField", "ConstituentMaterials",
                             "Tessaro:GetMaterialInformation"}) {
        // The caller owns the command through the unique_ptr, so each one is destroyed before the
        // next name is tried and no command carries state over to the next.
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(name));
        // ASSERT and not EXPECT, because the lines below dereference the command. A failure leaves
        // the whole test function, so names later in the list go unchecked until this one is
        // mended; the streamed name tells which one it was.
        ASSERT_NE(cmd, nullptr) << name;
        // The command must report exactly the name it was asked for. Settings are stored under the
        // reported name, as the macro block test further down shows, so a mismatch would send a
        // block to the wrong settings.
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(name));
        // 0 means the command leaves the structure alone: loading or deleting a field and reading
        // material data need no undo back-up.
        EXPECT_EQ(cmd->modifiesStructure(), 0) << name;
    }
    // The suffix is no general rule of the factory: a name with ":PostProcessing" works only where
    // a twin is registered, and the volume field command has none.
    EXPECT_EQ(createCmd(QStringLiteral("Tessaro:LoadVolumeField:PostProcessing")), nullptr);
    // Names are matched with their case: ConstituentMaterials was created above, yet its
    // lower-case spelling gives null.
    EXPECT_EQ(createCmd(QStringLiteral("constituentmaterials")), nullptr);
}

// Three modules share one kind of command, and each command must still report the module it was
// created under. "Fritane:DistributeTAD" keeps its own name here, unlike "Fritane:PileTAD", which
// a later test expects to report the Psammel name.
TEST(ModuleCommandTablesTest, DistributionNamesCreateCommandsReportingTheirModule)
{
    addGenerationCommands();
    for (const char* name : {"Psammel:DistributeTAD", "Nemavo:DistributeTAD", "Fritane:DistributeTAD"}) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(name));
        ASSERT_NE(cmd, nullptr) << name;
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(name));
        // This is the answer of a command that has read no parameters yet. The table near the end
        // marks the same names with -1, because their effect depends on the parameters, so 2 holds
        // for the fresh state and not for every run.
        EXPECT_EQ(cmd->modifiesStructure(), 2) << name;
    }
}

// Covers the short weave names and a sample of the longer ones that join a weave with a yarn kind.
// The remaining combinations, such as "Textavo:TwillMonofil", are rows of the table near the end.
TEST(ModuleCommandTablesTest, WeaveNamesCreateCommandsThatReplaceTheStructure)
{
    addGenerationCommands();
    for (const char* name : {"Textavo:Plain", "Textavo:Twill", "Textavo:Satin", "Textavo:FreeWeave", "Textavo:NewWeave",
                             "Textavo:PlainMonofil", "Textavo:TwillRegMultifil", "Textavo:SatinDutchWeave",
                             "Textavo:PlainRanMultifil"}) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(name));
        ASSERT_NE(cmd, nullptr) << name;
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(name));
        // A weave builds a new structure in place of the one in memory, so the answer is 2 and not
        // the 1 of a command that edits what is there.
        EXPECT_EQ(cmd->modifiesStructure(), 2) << name;
    }
}

// Generators from several modules are gathered here. Two of them, "Psammel:RozoDezovaz" and
// "Psammel:PileSpheres", are also what the older names "Stipavo:Pack" and "Stipavo:Pile" must lead
// to, so renaming them breaks the alias test as well.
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

// The Rugavo names pair an inner part with an outer part, each of them Netting, Weave or None,
// which makes 3 x 3 = 9 names. All nine are listed, "Rugavo:None-None" included, so the case with
// neither part must be creatable too.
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

// Both names must answer 1: the structure in memory stays and is changed, so its former state has
// to be kept for undo. An answer of 2 would declare a replacement instead.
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

// Two kinds of checks share this test. The first table holds names that report themselves,
// together with their structure effect; the second holds names whose command may report a
// different one.
TEST(ModuleCommandTablesTest, ObjectEditNamesCreateTheirCommands)
{
    addGenerationCommands();
    const struct
    {
        const char* name;
        // The expected answer of modifiesStructure() on a fresh command, 1 for a change in place
        // and 2 for a replacement. "Solidra:EditDomain" is 2 while the other Solidra rows are 1.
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
        // Rows differ in their effect, so the expected value comes from the row.
        // "Chartane:LayDown" gives 2 here with untouched parameters, though the table near the end
        // leaves it open with -1.
        EXPECT_EQ(cmd->modifiesStructure(), c.structureEffect) << c.name;
    }
    // The foam module's pile is module 1 and names itself as the grain module's;
    // the inflation is the sinter command under the module's word.
    const struct
    {
        const char* name;
        // What the created command calls itself. Where it equals the name, the module keeps its
        // own identity; where it differs, as in "Fritane:CreateTAD" reporting "Psammel:CreateTAD",
        // settings and recorded macros go by the second one.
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
    // The structure effect is left out here because it depends on the parameters for most of these
    // names; only the name is compared. "Psammel:InflateTAD" has to come back as
    // "Psammel:SinterTAD", while "Fritane:InflateTAD" keeps its module word and comes back as
    // "Fritane:SinterTAD".
    for (const auto& p : piles) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(p.name));
        ASSERT_NE(cmd, nullptr) << p.name;
        EXPECT_EQ(cmd->name(), QString::fromLatin1(p.ownName));
    }
    // The Substrel names below are asked for only after this call, since the generation table is
    // not the one this test counts on for them.
    addAnalysisCommands();
    const std::unique_ptr<Cmd> orientation = createCmd(QStringLiteral("Substrel:TadOrientation"));
    ASSERT_NE(orientation, nullptr);
    // Measuring orientation and analysing objects only read the structure, so both Substrel
    // commands must answer 0 and cause no undo back-up.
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
    // The old names lead into three tables: the Solidra targets belong with generation,
    // "Substrel:TadOrientation" with analysis and "Stratavo:TrackParticles" with the solvers.
    // Leaving out one of the calls would make this test depend on what ran before it in the
    // process.
    addGenerationCommands();
    addAnalysisCommands();
    addSolverCommands();
    const struct
    {
        const char* name;
        // Several old spellings may share one target: "TadAdd" and "TadAddCmd" both give
        // "Solidra:TadAdd", and "EditDomain" and "WorldEditCmd" both give "Solidra:EditDomain".
        // The reported name therefore cannot be turned back into the name that was asked for.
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
    // A row such as {"Textavo2", "Textavo:FreeWeave", 2} is read as: create "Textavo2", expect the
    // command to call itself "Textavo:FreeWeave" and to answer 2. "Ingrevo:LoadSTL" differs from
    // its target "Ingrevo:LoadStl" in case alone, so both spellings must be known to a lookup that
    // minds the case.
    for (const auto& alias : aliases) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(alias.name));
        ASSERT_NE(cmd, nullptr) << alias.name;
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(alias.currentName)) << alias.name;
        EXPECT_EQ(cmd->modifiesStructure(), alias.structureEffect) << alias.name;
        // An old name must lead to the run itself and not to its twin, which would work on
        // existing results.
        EXPECT_FALSE(cmd->isPostProcessing()) << alias.name;
    }
}

// The empty class gives the test below a suite of its own. GoogleTest wants one fixture class for
// all tests of a suite, and ModuleCommandTablesTest is written with plain TEST, so a test that
// needs the project fixture cannot join it.
class OlderNameTest : public testing::DefaultsProjectTest
{
};

// A macro block under an older name lands on the settings of the name the
// command reports, so the built-in block of that name fills what it omits.
TEST_F(OlderNameTest, MacroBlockUnderAnOlderNameReadsTheCurrentNamesDefaults)
{
    addGenerationCommands();
    // Both names are aliases across modules: the first reports "Psammel:CreateTAD", the second
    // "Chartane:Random". Their settings therefore live under a prefix that differs from the name
    // in the macro.
    for (const char* name : {"Fritane:CreateTAD", "Chartane12R2:Random"}) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(name));
        ASSERT_NE(cmd, nullptr) << name;
        SettingsMap block;
        // The block holds a single key on purpose. Whatever else the command knows afterwards,
        // such as its random seed, cannot have come from the macro.
        ASSERT_TRUE(block.readString(QStringLiteral("ResultFileName Older.tsr\n"), true));
        // As the macro queue merges a block: under the name the command reports.
        SettingsMap& current = SettingsStore::instance().current;
        // The prefix decides where merge() puts the keys. With the old name as prefix the block
        // would land where the command does not look, and ResultFileName would be missing from
        // what it reads.
        current.setPrefix(cmd->getName());
        current.merge(&block);
        // The map belongs to the SettingsStore singleton, so a prefix left set would stay on it
        // for the code that uses it next, starting with prepare() just below.
        current.resetPrefix();
        // Preparing comes after the merge, since this is where the command picks up its settings.
        // EXPECT lets the comparisons below run even when it fails, and the error message is
        // printed to tell why.
        EXPECT_TRUE(cmd->prepare(false)) << name << ": " << cmd->getErrorMessage().toStdString();
        // What it read: the block's key, and the rest from the current name's defaults.
        SettingsMap read;
        // The command's own parameters are written into an empty map, so the checks see what the
        // command took in and not what the settings store holds.
        cmd->writeParameters(read);
        // The value given in the block wins. Had the block been filed under another name, the
        // command would show some other file name here.
        EXPECT_EQ(read.getString(QStringLiteral("ResultFileName")), QStringLiteral("Older.tsr")) << name;
        SettingsMap& builtin = SettingsStore::instance().builtinDefaults;
        // The defaults are read under the reported name as well, with the same set, read and reset
        // steps, because this map too is shared through the singleton.
        builtin.setPrefix(cmd->getName());
        const QString seed = builtin.getString(QStringLiteral("RandomSeed"));
        builtin.resetPrefix();
        // Guards the comparison that follows: if the key were missing on both sides, two empty
        // strings would compare equal and the test would pass without any default having been
        // read.
        EXPECT_FALSE(seed.isEmpty()) << name;
        // RandomSeed was not in the block, so a match with the built-in value shows that the
        // defaults filled the gap.
        EXPECT_EQ(read.getString(QStringLiteral("RandomSeed")), seed) << name;
    }
}

// The first list holds names that report themselves; the second holds the binder and roughening
// names, a few of which report another one. All of them work on the structure in place, with the
// connectivity check as the one exception.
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
        // Most rows keep their name, so the same binder command must remember which module it was
        // created for. Two rows do not: "Chartane:Binder" reports "Chartane:AddBinder", and
        // "Morvane:AddBinderTest" reports "AddBinderTest" without a module.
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
        // Adding binder or roughening a surface changes the present structure, whichever module
        // the name belongs to, so one value serves for all rows.
        EXPECT_EQ(cmd->modifiesStructure(), 1);
    }
}

// Commands that work on results or hand over to Matlab must answer 0; any other answer would
// announce a change to a structure they are expected to leave as it is.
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

// The two commands sit in one table but differ in effect: exporting a film leaves the structure
// alone, while loading for a video replaces it.
TEST(ModuleCommandTablesTest, VideoNamesCreateTheirCommands)
{
    addVideoCommands();
    const struct
    {
        const char* name;
        // 0 for "Emitrex:ExportMPGCmd" and 2 for "Tessaro:LoadForVideoCMD", which matches the
        // plain "Tessaro:LoadFile" in the table near the end.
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

// A twin is the same analysis opened on a finished result. It is registered under the run's name
// with ":PostProcessing" added, and it must report that longer name and say that it is
// post-processing.
TEST(ModuleCommandTablesTest, AnalysisNamesCreateTheirCommandsAndTwins)
{
    addAnalysisCommands();
    const struct
    {
        const char* name;
        // Expected answer of isPostProcessing(). It is true exactly in the rows whose name ends in
        // ":PostProcessing"; a run listed without such a partner row is not thereby said to have
        // no twin, which the table near the end settles.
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
    // Run and twin go through the same checks. "Lacuvar:WaterShed" must give false and its
    // ":PostProcessing" row true, with both reporting the name they were created by and both
    // leaving the structure alone.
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
        // The current name the command must report, which is one of the Imbuvar runs in the rows
        // above. "Imbuvar:HeatFromDynSat" is the least obvious one: it becomes
        // "Imbuvar:RelativeConductivity".
        const char* ownName;
    } older[] = {{"Imbuvar:PermeabilityFromDynSat", "Imbuvar:RelativePermeability"},
                 {"Imbuvar:DiffusivityFromDynSat", "Imbuvar:RelativeDiffusivity"},
                 {"Imbuvar:HeatFromDynSat", "Imbuvar:RelativeConductivity"}};
    for (const auto& o : older) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(o.name));
        ASSERT_NE(cmd, nullptr) << o.name;
        EXPECT_EQ(cmd->name(), QString::fromLatin1(o.ownName));
        // These old names give the run and not its twin, although each of the three current names
        // has a twin of its own.
        EXPECT_FALSE(cmd->isPostProcessing()) << o.name;
    }
}

// These names belong to analysis modules, yet they write into the structure, so they answer 1
// where the other analysis commands tested above answer 0. Treating the whole table as read-only
// would lose the undo back-up for them.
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

// The three Tensivar:SolveKestrane solvers each have a run and a twin, while the thermal and the
// Abaqus command appear as runs only. All of them compute on the structure without changing it.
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
        // The flag has to follow the name the command was created by: "Tensivar:SolveKestraneLD"
        // is a run, and "Tensivar:SolveKestraneLD:PostProcessing" is not.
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
        // Chooses which class is expected: true for the Ramix rows, which must be a
        // RamixStokesCmd, and false for the DORizize and DurozoZUV rows, which share the class
        // DORizizeCmd and are told apart by their reported name.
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
        // Puts the row's name into any failure message of this pass, so the checks below need not
        // stream it themselves.
        SCOPED_TRACE(row.name);
        const QString name = QString::fromLatin1(row.name);
        const std::unique_ptr<Cmd> cmd = createCmd(name);
        ASSERT_NE(cmd, nullptr);
        cmd->setPostProcessingMode();
        // Switching the mode changes the reported name: a command created as
        // "Hydrelo:SolveDORizize" now calls itself "Hydrelo:SolveDORizize:PostProcessing". This is
        // why the original name is kept in a variable and not asked from the command.
        EXPECT_EQ(cmd->getName(), name + ":PostProcessing");
        const std::unique_ptr<Cmd> twin = createCmd(name + ":PostProcessing");
        ASSERT_NE(twin, nullptr);
        EXPECT_EQ(twin->getName(), name + ":PostProcessing");
        // The raw pointers only borrow; cmd and twin own the commands and outlive the loop.
        // Running one body over both holds the switched command and the created one to the same
        // expectations.
        for (Cmd* command : {cmd.get(), twin.get()}) {
            if (row.adaptiveTree) {
                // The adaptive-tree command's name is made of its two flags.
                EXPECT_NE(dynamic_cast<RamixStokesCmd*>(command), nullptr);
                // The remaining checks need a DORizizeCmd, which a Ramix command is not expected
                // to be. Its equation is covered by the name comparison above, as the name is
                // built from the flags.
                continue;
            }
            // The cast gives null if the factory made another class, and the assertion after it
            // stops the test before the flags are read.
            const auto* flow = dynamic_cast<DORizizeCmd*>(command);
            ASSERT_NE(flow, nullptr);
            // The two flags are independent, and the rows cover the four combinations.
            // "Hydrelo:SolveDurozoZUVNavierStokesBrinkman" needs both to be true,
            // "Hydrelo:SolveDORizize" needs both to be false.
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
        // False for the two Rugamer rows: the command can be made by its old name and reports a
        // current one, but that current name is not in the registry. A reported name is therefore
        // not always one that createCmd() accepts.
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
        // Covers two failures at once, as a dynamic_cast of a null pointer gives null too: an
        // unknown name and a command of the wrong class.
        ASSERT_NE(dynamic_cast<DORizizeCmd*>(cmd.get()), nullptr);
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(alias.currentName));
        EXPECT_EQ(cmd->modifiesStructure(), 0);
        EXPECT_FALSE(cmd->isPostProcessing());
        // Starts from what the command reports and not from the row, so this follows the path a
        // recorded name would take.
        const std::unique_ptr<Cmd> again = createCmd(cmd->getName());
        if (!alias.registered) {
            // The missing entry is expected and checked, so registering the Rugamer names later
            // means changing these rows as well. The continue then keeps the null pointer away
            // from the checks below.
            EXPECT_EQ(again, nullptr);
            continue;
        }
        const auto* flow = dynamic_cast<DORizizeCmd*>(again.get());
        ASSERT_NE(flow, nullptr);
        EXPECT_EQ(again->getName(), cmd->getName());
        // The static_cast relies on the assertion at the top of the loop, which has already shown
        // that cmd is a DORizizeCmd. Both commands must solve the same equation, or replaying a
        // recorded macro would compute something different.
        EXPECT_EQ(flow->isBrinkman(), static_cast<DORizizeCmd*>(cmd.get())->isBrinkman());
        EXPECT_EQ(flow->isNavierStokes(), static_cast<DORizizeCmd*>(cmd.get())->isNavierStokes());
    }
}

// The commands are checked one by one because each has something different to show: a default
// result name, a reported name or a structure effect.
TEST(ModuleCommandTablesTest, DiffusionNamesCreateTheirCommands)
{
    addSolverCommands();
    const std::unique_ptr<Cmd> cmd = createCmd(QStringLiteral("Osmivar:BosanquetApproximation"));
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->getName(), QStringLiteral("Osmivar:BosanquetApproximation"));
    // This default carries no file ending, unlike the ".tsr" names expected of the filtration and
    // tracking commands, so code that uses the result name cannot count on an ending being there.
    EXPECT_EQ(cmd->getResultFileName(), QStringLiteral("BosanquetResults"));
    const std::unique_ptr<Cmd> walk = createCmd(QStringLiteral("Osmivar:KnudsenDiffusion"));
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->getName(), QStringLiteral("Osmivar:KnudsenDiffusion"));
    const std::unique_ptr<Cmd> fill = createCmd(QStringLiteral("Doridudez:Fill"));
    ASSERT_NE(fill, nullptr);
    // Filling works on the structure in place, so this one answers 1 although it is added together
    // with the solvers.
    EXPECT_EQ(fill->modifiesStructure(), 1);
    for (const char* name : {"Doridudez:Knudsen", "Doridudez:Tomadakis"}) {
        const std::unique_ptr<Cmd> walker = createCmd(QString::fromLatin1(name));
        ASSERT_NE(walker, nullptr) << name;
        EXPECT_EQ(walker->getName(), QString::fromLatin1(name));
    }
}

// Besides name and effect, the default result file is fixed here. Each filtration command has a
// different one, so runs of different kinds in one project do not share a default result file.
TEST(ModuleCommandTablesTest, FiltrationNamesCreateTheirCommands)
{
    addSolverCommands();
    const struct
    {
        const char* name;
        // Expected default of getResultFileName() on a fresh command. The element row has its own
        // file, "FilterElementLifeTime.tsr", although its name after the colon is the same as that
        // of the single pass row.
        const char* resultFile;
    } rows[] = {{"Colamer:Efficiency", "FilterEfficiency.tsr"},
                {"Colamer:LifeTimeSinglePass", "FilterLifeTime-SinglePass.tsr"},
                {"Colamer:LifeTimeMultiPass", "FilterLifeTime-MultiPass.tsr"},
                {"Colamer-Element:LifeTimeSinglePass", "FilterElementLifeTime.tsr"}};
    for (const auto& row : rows) {
        const std::unique_ptr<Cmd> cmd = createCmd(QString::fromLatin1(row.name));
        ASSERT_NE(cmd, nullptr) << row.name;
        EXPECT_EQ(cmd->getName(), QString::fromLatin1(row.name));
        // section(':', 0, 0) takes the part before the first colon: "Colamer:Efficiency" gives
        // "Colamer" and "Colamer-Element:LifeTimeSinglePass" gives "Colamer-Element". The hyphen
        // does not split the name, so the element command belongs to a module of its own.
        EXPECT_EQ(cmd->getModuleName(), QString::fromLatin1(row.name).section(':', 0, 0));
        EXPECT_EQ(cmd->modifiesStructure(), 0) << row.name;
        EXPECT_EQ(cmd->getResultFileName(), QString::fromLatin1(row.resultFile)) << row.name;
    }
}

// The older name "Stratavo" leads to this same command, so the name and the effect of 0 checked
// here are also what the alias test expects.
TEST(ModuleCommandTablesTest, ParticleTrackingNameCreatesItsCommand)
{
    addSolverCommands();
    const std::unique_ptr<Cmd> cmd = createCmd(QStringLiteral("Stratavo:TrackParticles"));
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->getName(), QStringLiteral("Stratavo:TrackParticles"));
    EXPECT_EQ(cmd->modifiesStructure(), 0);
    EXPECT_EQ(cmd->getResultFileName(), QStringLiteral("StratavoResult.tsr"));
}

// These commands work on the image and still answer 1, the value that asks for the back-up before
// a run. "ImageProcessing:Undo" is among them, so undoing counts as a change like the others.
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
        // The image commands that only save, such as "ImageProcessing:SaveImage", are missing from
        // this list on purpose of the value: the table near the end has them with 0.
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
        // True for the flips and for RotateLeft and RotateRight, which must write an empty block
        // and pass their checks without an image. False only means that neither is asserted;
        // "ImageProcessing:Rotation" is such a row despite its similar name.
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
        // The reader is given a map of its own, so that the first block is still at hand for the
        // emptiness check at the end, whatever reading does to its argument.
        SettingsMap copy = written;
        ASSERT_TRUE(second->readParameters(copy));
        SettingsMap rewritten;
        ASSERT_TRUE(second->writeParameters(rewritten));
        const std::unique_ptr<Cmd> third = createCmd(QString::fromLatin1(c.name));
        // The same precaution as above: `rewritten` is one side of the comparison below and is not
        // handed to the reader itself.
        SettingsMap again = rewritten;
        ASSERT_TRUE(third->readParameters(again));
        SettingsMap last;
        ASSERT_TRUE(third->writeParameters(last));
        // The second and third blocks are compared, not the first and second, because the first
        // may lack what a reader adds. Reading must settle after one pass: whatever it filled in
        // once has to be written out the same the next time.
        EXPECT_EQ(last.toText(true, false).toStdString(), rewritten.toText(true, false).toStdString());
        if (c.bare) {
            // Uses the very first block, written by a command that has read nothing, and trims it
            // so that blank lines do not count as content.
            EXPECT_TRUE(written.toText(true, false).trimmed().isEmpty()) << written.toText(true, false).toStdString();
            // No image is loaded: the flips still have nothing to refuse.
            EXPECT_TRUE(first->checkPreconditions());
            EXPECT_TRUE(first->checkParameters());
        }
    }
}

// Importing covers all three effects: a new import replaces the structure, adding to it or
// fetching the gray value image changes it in place, and a histogram or curvature only reads.
TEST(ModuleCommandTablesTest, ImportNamesCreateTheirCommands)
{
    addAnalysisCommands();
    const struct
    {
        const char* name;
        // The value a fresh command answers. For "Ingrevo:ImportSTL" it is 2 because of the mode
        // the command starts with; the next test shows the answer change to 1 from mode 2 on.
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

// Fixes the rule behind the -1 of "Ingrevo:ImportSTL" in the table below: modes under 2 replace
// the structure, and 2 and above keep it and change it in place.
TEST(ModuleCommandTablesTest, SurfaceImportKeepsTheStructureOnlyFromMode2On)
{
    // Asked before the checks (by a macro command about its first command), so
    // a mode the checks refuse still gets the rule's answer.
    addAnalysisCommands();
    // Only the first element names std::pair, and it must: the type of the list is deduced from
    // it, and the bare pairs after it take that type. The values lie on both sides of the limit,
    // with 1 giving 2 and 2 giving 1, and -1 standing for a mode outside the range.
    for (const auto& [mode, effect] : {std::pair{-1, 2}, {0, 2}, {1, 2}, {2, 1}, {3, 1}}) {
        std::unique_ptr<Cmd> cmd = createCmd(QStringLiteral("Ingrevo:ImportSTL"));
        // The plain pointer only looks into the command that cmd owns, so it is good for this pass
        // of the loop. A null here may mean an unknown name or another class.
        auto* stl = dynamic_cast<ImportStlCmd*>(cmd.get());
        ASSERT_NE(stl, nullptr);
        // Sets the field directly, without reading parameters or running checks, so that the rule
        // alone is asked, even for -1.
        stl->mode = mode;
        EXPECT_EQ(stl->modifiesStructure(), effect) << mode;
    }
}

// Every name of the registry with what its command answers: alias (reports
// another name), structure effect (-1: worked out from the parameters),
// uses the view, and whether the name with ":PostProcessing" is registered
// too. The channel geometry and fibre identification commands replace the
// structure in memory and so report an effect.
struct RegisteredName
{
    // Passed to createCmd() as it stands, and with ":PostProcessing" added for the twin lookup, so
    // it must be the plain name without that suffix. It is also the text that failure messages
    // print.
    const char* name;
    bool alias;
    int effect;
    bool usesView;
    bool postProcessingTwin;
};

// A row reads as name, alias, effect, view, twin. {"Hydrelo:SolveDORizize", false, 0, false, true}
// says that the command reports its own name, leaves the structure alone, does not use the view
// and has a twin. A newly registered name is checked only once it has a row, and the count in the
// test below must then grow with it. Use -1 where the effect follows the parameters, as for
// "Tessaro:ExecuteMacro", whose answer depends on the macro.
const RegisteredName registeredNames[] = {
    {"Tessaro:SaveFile", false, 0, false, false},
    {"Tessaro:Invert", false, 1, false, false},
    {"Tessaro:ChangeProjectFolder", false, 0, false, false},
    {"Tessaro:CreateProjectFolder", false, 0, false, false},
    {"Tessaro:LoadFile", false, 2, false, false},
    {"Tessaro:LoadTadFile", false, 2, false, false},
    {"Tessaro:DeleteStructure", false, 2, false, false},
    {"Tessaro:DeleteResultFile", false, 0, false, false},
    {"Tessaro:Save2dImage", false, 0, true, false},
    {"Tessaro:Save3dImage", false, 0, true, false},
    {"Tessaro:CropImage", false, 0, false, false},
    {"Tessaro:Set2dViewStatus", false, 0, false, false},
    {"Tessaro:Set3dViewStatus", false, 0, false, false},
    {"Tessaro:SetPartial3dViewStatus", false, 0, false, false},
    {"Tessaro:SetPartial2dViewStatus", false, 0, false, false},
    {"Tessaro:SetVoxelLength", false, 1, false, false},
    {"Tessaro:OutputOptions", false, 0, true, false},
    {"Tessaro:SaveTriangulationFile", false, 0, false, false},
    {"Tessaro:LoadVolumeField", false, 0, false, false},
    {"Tessaro:DeleteVolumeField", false, 0, false, false},
    {"Tessaro:SetVisibility", false, 0, false, false},
    {"Tessaro:Hash", false, 0, false, false},
    {"Tessaro:ExecuteMacro", false, -1, false, false},
    {"Tessaro:ExecutePython", false, 1, false, false},
    {"Tessaro:VaryMacro", false, -1, false, false},
    {"Tessaro:Preferences", false, 0, false, false},
    {"Tessaro:RunShellScript", false, 0, false, false},
    {"Tessaro:RunShellCommand", false, 0, false, false},
    {"Tessaro:LoadParticles", false, 0, true, false},
    {"Tessaro:PackResults", false, 0, false, false},
    {"Tessaro:UnPackResults", false, 0, false, false},
    {"Tessaro:SetExpertSettings", false, 0, false, false},
    {"Tessaro:Terminate", false, 0, false, false},
    {"Tessaro:CopyResult", false, 0, false, false},
    {"Tessaro:LoadTsrFile", false, 0, false, false},
    {"Tessaro:CloseTsrFile", false, 0, false, false},
    {"Tessaro:LoadTSRToExcel", false, 0, false, false},
    {"Tessaro:ChangeTSRParameters", false, 0, false, false},
    {"Tessaro:SaveTUFAsRAW", false, 0, false, false},
    {"Tessaro:LoadForVideoCMD", false, 2, false, false},
    {"Tessaro:MakeEmptyGeometry", false, 2, false, false},
    {"Tessaro:GetMaterialInformation", false, 0, false, false},
    {"Tessaro:Edit", false, 1, false, false},
    {"Tessaro:EditFinished", false, 1, false, false},
    {"ConstituentMaterials", false, 0, false, false},
    {"TadAdd", true, 1, false, false},
    {"TadAddCmd", true, 1, false, false},
    {"TadEdit", true, 1, false, false},
    {"TadEditCmd", true, 1, false, false},
    {"EditDomain", true, 2, false, false},
    {"RemoveTadOverlapCmd", true, 1, false, false},
    {"RecolorTad", true, 1, false, false},
    {"WorldEditCmd", true, 2, false, false},
    {"MakeEmptyGeometry", true, 2, false, false},
    {"ScaleTad", true, 1, false, false},
    {"ShiftTad", true, 1, false, false},
    {"RotateTad", true, 1, false, false},
    {"DeleteTad", true, 1, false, false},
    {"ChangeTadMaterial", true, 1, false, false},
    {"RemoveTadOverlap", true, 1, false, false},
    {"PeriodicDomainCopies", true, 1, false, false},
    {"TadOrientation", true, 0, false, false},
    {"Textavo2", true, 2, false, false},
    {"Stratavo", true, 0, false, false},
    {"Matlab:Execute", false, 0, false, false},
    {"Morvane:Cleanse", false, 1, false, false},
    {"Morvane:ConnectivityCheck", false, 0, false, false},
    {"Morvane:Dilate", false, 1, false, false},
    {"Morvane:Reassign", false, 1, false, false},
    {"Morvane:ReassignMaterial", false, 1, false, false},
    {"Morvane:ReassignMaterialOfID", false, 1, false, false},
    {"Morvane:Compress", false, 1, false, false},
    {"Morvane:RotateRight", false, 1, false, false},
    {"Morvane:RotateLeft", false, 1, false, false},
    {"Morvane:FlipXY", false, 1, false, false},
    {"Morvane:FlipYZ", false, 1, false, false},
    {"Morvane:FlipXZ", false, 1, false, false},
    {"Morvane:FlipX", false, 1, false, false},
    {"Morvane:FlipY", false, 1, false, false},
    {"Morvane:FlipZ", false, 1, false, false},
    {"Morvane:AddBinder", false, 1, false, false},
    {"Morvane:AddBinderTest", true, 1, false, false},
    {"Morvane:ReScale", false, 1, false, false},
    {"Morvane:Crop", false, 1, false, false},
    {"Morvane:Mirror", false, 1, false, false},
    {"Morvane:Repeat", false, 1, false, false},
    {"Morvane:Embed", false, 1, false, false},
    {"Morvane:MarkComponents", false, 1, false, false},
    {"Morvane:ReassignSelectedVox", false, 1, false, false},
    {"Morvane:DilateSelectedVox", false, 1, false, false},
    {"Lamivo:Attach", false, 1, false, false},
    {"Lamivo:Add", false, 1, false, false},
    {"Lamivo:Subtract", false, 1, false, false},
    {"Imbuvar:CapillaryPressure", false, 0, false, true},
    {"Imbuvar:RelativeDiffusivity", false, 0, false, true},
    {"Imbuvar:RelativePermeability", false, 0, false, true},
    {"Imbuvar:RelativeConductivity", false, 0, false, true},
    {"Imbuvar:RelativeElectricConductivity", false, 0, false, true},
    {"Imbuvar:DynamicSaturation", false, 0, false, false},
    {"Imbuvar:DiffusivityFromDynSat", true, 0, false, false},
    {"Imbuvar:PermeabilityFromDynSat", true, 0, false, false},
    {"Imbuvar:HeatFromDynSat", true, 0, false, false},
    {"Lacuvar:GeometricPSD", false, 0, false, true},
    {"Lacuvar:PorosimetryPSD", false, 0, false, true},
    {"Lacuvar:Path", false, 0, false, false},
    {"Lacuvar:Minkowski", false, 0, false, false},
    {"Lacuvar:OpenAndClosedPorosity", false, 0, false, false},
    {"Lacuvar:ChordLengthDistribution", false, 0, false, true},
    {"Lacuvar:BubblePoint", false, 0, false, false},
    {"Lacuvar:EstimateSurface", false, 0, false, false},
    {"Lacuvar:ThreePhaseLine", false, 0, false, false},
    {"Lacuvar:AnalyzePorosity", false, 0, false, false},
    {"Lacuvar:EDT", false, 0, false, false},
    {"Lacuvar:WaterShed", false, 0, false, true},
    {"Lacuvar:Curvature", false, 0, false, false},
    {"Substrel:AnalyzeObjects", false, 0, false, true},
    {"Substrel:ComponentAnalysis", false, 0, false, true},
    {"Substrel:IdentifyFibers", false, 1, false, false},
    {"Substrel:SaveStatistics", false, 0, false, false},
    {"Substrel:2DStatistics", false, 0, false, false},
    {"Substrel:StructureInformation", false, 0, false, false},
    {"Substrel:ComputeResultNorm", false, 0, false, false},
    {"Substrel:SkeletonizeCmd", false, 1, false, false},
    {"Substrel:TadOrientation", false, 0, false, false},
    {"Substrel:AnalyzeObjectsCmd", true, 0, false, false},
    {"Filomant:FiberDiameterEstimator", false, 0, false, false},
    {"Filomant:FiberParameterEstimator", false, 0, false, false},
    {"Filomant:LoadOrientationArrows", false, 0, false, false},
    {"Filomant:FiberCurvatureEstimator", false, 1, false, false},
    {"Psammel:PileTAD", false, -1, false, false},
    {"Psammel:CreateTAD", false, -1, false, false},
    {"Psammel:DistributeTAD", false, -1, false, false},
    {"Psammel:SedimentationGrowth", false, 1, false, false},
    {"Psammel:SinterTAD", false, -1, false, false},
    {"Psammel:RoughenSurface", false, 1, false, false},
    {"Psammel:AddBinder", false, 1, false, false},
    {"Psammel:RozoDezovaz", false, 2, false, false},
    {"Psammel:PileSpheres", false, 2, false, false},
    {"Psammel:InflateTAD", true, -1, false, false},
    {"Solidra:TadAdd", false, 1, false, false},
    {"Solidra:TadEdit", false, 1, false, false},
    {"Solidra:EditDomain", false, 2, false, false},
    {"Solidra:ScaleTad", false, 1, false, false},
    {"Solidra:ShiftTad", false, 1, false, false},
    {"Solidra:RotateTad", false, 1, false, false},
    {"Solidra:CoarsenFibers", false, 1, false, false},
    {"Solidra:CutFibersToWorld", false, 1, false, false},
    {"Solidra:AddPeriodicCopies", false, 1, false, false},
    {"Solidra:AddTadFile", false, 1, false, false},
    {"Solidra:DeleteTad", false, 1, false, false},
    {"Solidra:DeleteSelectedTad", false, 1, false, false},
    {"Solidra:ReassignSelectedTad", false, 1, false, false},
    {"Solidra:ChangeTadMaterial", false, 1, false, false},
    {"Solidra:RemoveTadOverlap", false, 1, false, false},
    {"Solidra:PeriodicDomainCopies", false, 1, false, false},
    {"Nemavo:CreateTAD", false, -1, false, false},
    {"Nemavo:PileTAD", false, -1, false, false},
    {"Nemavo:DistributeTAD", false, -1, false, false},
    {"Nemavo:AddBinder", false, 1, false, false},
    {"Osmivar:LaplaceDiffusion", false, 0, false, false},
    {"Osmivar:KnudsenDiffusion", false, 0, false, false},
    {"Osmivar:BosanquetApproximation", false, 0, false, false},
    {"Osmivar:SimulateDiffusion", false, 0, false, false},
    {"Caldovar:SolveCalorvo", false, 0, false, false},
    {"Caldovar:SolveVoltavar", false, 0, false, false},
    {"Caldovar:SolveFluent", false, 0, false, false},
    {"Caldovar:KestraneThermo", false, 0, false, false},
    {"Hydrelo:SolveDORizize", false, 0, false, true},
    {"Hydrelo:SolveDORizizeBrinkman", false, 0, false, true},
    {"Hydrelo:SolveFluent", false, 0, false, false},
    {"Hydrelo:SolveDurozoZUVStokes", false, 0, false, true},
    {"Hydrelo:SolveDurozoZUVStokesBrinkman", false, 0, false, true},
    {"Hydrelo:SolveDurozoZUVNavierStokes", false, 0, false, true},
    {"Hydrelo:SolveDurozoZUVNavierStokesBrinkman", false, 0, false, true},
    {"Hydrelo:SolveForchheimer", false, 0, false, false},
    {"Hydrelo:SolveRamixStokes", false, 0, false, true},
    {"Hydrelo:SolveRamixStokesBrinkman", false, 0, false, true},
    {"Hydrelo:SolveRamixNavierStokes", false, 0, false, true},
    {"Hydrelo:SolveRamixNavierStokesBrinkman", false, 0, false, true},
    {"Hydrelo:SolveZAZStokes", true, 0, false, false},
    {"Hydrelo:SolveZAZStokesBrinkman", true, 0, false, false},
    {"Hydrelo:SolveZAZNavierStokes", true, 0, false, false},
    {"Hydrelo:SolveZAZNavierStokesBrinkman", true, 0, false, false},
    {"Sonivar:DelaneyBazley", false, 0, false, false},
    {"Sonivar:AllardJohnson", false, 0, false, false},
    {"Tensivar:SolveAbaqus", false, 0, false, false},
    {"Tensivar:SolveKestraneVOX", false, 0, false, true},
    {"Tensivar:SolveKestraneAF", false, 0, false, true},
    {"Tensivar:SolveKestraneLD", false, 0, false, true},
    {"Tensivar:LoadPMA", false, 0, false, false},
    {"Doridudez:Tomadakis", false, 0, false, false},
    {"Doridudez:Knudsen", false, 0, false, false},
    {"Doridudez:Fill", false, 1, false, false},
    {"Doridudez:Set3DView", false, 0, false, false},
    {"Doridudez:tcpDemand", false, 0, false, false},
    {"Doridudez:tcpSend", false, 0, false, false},
    {"Doridudez:tcpHost", false, 0, false, false},
    {"Doridudez:tcpConnect", false, 0, false, false},
    {"Doridudez:tcpDisconnect", false, 0, false, false},
    {"Doridudez:tcpRemoteExecute", false, 0, false, false},
    {"Doridudez:tcpAbort", false, 0, false, false},
    {"Ingrevo:Import", false, 2, false, false},
    {"Ingrevo:GetGrayValueImage", false, 1, false, false},
    {"Ingrevo:Histogram", false, 0, false, false},
    {"Ingrevo:ImportSTL", false, -1, false, false},
    {"Ingrevo:ImportTad", false, 2, false, false},
    {"Ingrevo:ImportSeries", false, 2, false, false},
    {"Ingrevo:GetGrayValueImageSeries", false, 1, false, false},
    {"Ingrevo:ComputeCurvature", false, 0, false, false},
    {"Ingrevo:LoadSTL", true, 1, false, false},
    {"Textavo:PlainMonofil", false, 2, false, false},
    {"Textavo:PlainRanMultifil", false, 2, false, false},
    {"Textavo:PlainRegMultifil", false, 2, false, false},
    {"Textavo:PlainDutchWeave", false, 2, false, false},
    {"Textavo:TwillMonofil", false, 2, false, false},
    {"Textavo:TwillRanMultifil", false, 2, false, false},
    {"Textavo:TwillRegMultifil", false, 2, false, false},
    {"Textavo:TwillDutchWeave", false, 2, false, false},
    {"Textavo:SatinMonofil", false, 2, false, false},
    {"Textavo:SatinRanMultifil", false, 2, false, false},
    {"Textavo:SatinRegMultifil", false, 2, false, false},
    {"Textavo:SatinDutchWeave", false, 2, false, false},
    {"Textavo:Plain", false, 2, false, false},
    {"Textavo:Twill", false, 2, false, false},
    {"Textavo:Satin", false, 2, false, false},
    {"Textavo:FreeWeave", false, 2, false, false},
    {"Textavo:NewWeave", false, 2, false, false},
    {"Cancelo:SphereGrid", false, 2, false, false},
    {"Cancelo:CylinderGrid", false, 2, false, false},
    {"Cancelo:FoilGrid", false, 2, false, false},
    {"Cancelo:UserDefinedGrid", false, 2, false, false},
    {"RuziriDevo:KelvinStructure", false, 2, false, false},
    {"RuziriDevo:RandomFoam", false, 2, false, false},
    {"Emitrex:FluentFlow", false, 0, false, false},
    {"Emitrex:FluentHeat", false, 0, false, false},
    {"Emitrex:Abaqus", false, 0, false, false},
    {"Emitrex:AbaqusBeams", false, 0, false, false},
    {"Emitrex:ExportMPGCmd", false, 0, true, false},
    {"Emitrex:KeyFrameVideoCMD", false, 0, true, false},
    {"Emitrex:Parasolid", false, 0, false, false},
    {"Emitrex:CAD", false, 0, false, false},
    {"Emitrex:TAD", false, 0, false, false},
    {"Emitrex:Stack", false, 0, false, false},
    {"Emitrex:Avizo", false, 0, false, false},
    {"Emitrex:QandO", false, 0, false, false},
    {"Emitrex:TADToTAD", false, 0, false, false},
    {"Colamer:LifeTimeSinglePass", false, 0, false, false},
    {"Colamer:LifeTimeMultiPass", false, 0, false, false},
    {"Colamer:Efficiency", false, 0, false, false},
    {"Colamer:SinglePass", true, 0, false, false},
    {"Colamer:MultiPass", true, 0, false, false},
    {"Colamer-Element:LifeTimeSinglePass", false, 0, false, false},
    {"Stratavo:TrackParticles", false, 0, false, false},
    {"Rugavo:InnerNetting-OuterNetting", false, 2, false, false},
    {"Rugavo:InnerNetting-OuterWeave", false, 2, false, false},
    {"Rugavo:InnerNetting-None", false, 2, false, false},
    {"Rugavo:InnerWeave-OuterNetting", false, 2, false, false},
    {"Rugavo:InnerWeave-OuterWeave", false, 2, false, false},
    {"Rugavo:InnerWeave-None", false, 2, false, false},
    {"Rugavo:None-OuterNetting", false, 2, false, false},
    {"Rugavo:None-OuterWeave", false, 2, false, false},
    {"Rugavo:None-None", false, 2, false, false},
    {"Chartane:Random", false, -1, false, false},
    {"Chartane:LayDown", false, -1, false, false},
    {"Chartane:Binder", true, 1, false, false},
    {"Chartane:AddBinder", false, 1, false, false},
    {"Chartane:Filler", false, 1, false, false},
    {"Chartane:Mask", false, 1, false, false},
    {"Chartane:Mask2", false, 1, false, false},
    {"Fumivo:CreateTriangles", false, 2, false, false},
    {"Fumivo:CreateSquares", false, 2, false, false},
    {"Pulmavo:CreateLung", false, 2, false, false},
    {"ImageProcessing:Rotation", false, 1, false, false},
    {"ImageProcessing:PCARotation", false, 1, false, false},
    {"ImageProcessing:Thresholding", false, 1, false, false},
    {"ImageProcessing:Scaling", false, 1, false, false},
    {"ImageProcessing:ChangeImageSize", false, 1, false, false},
    {"ImageProcessing:Straightening", false, 1, false, false},
    {"ImageProcessing:MedianFilter", false, 1, false, false},
    {"ImageProcessing:GaussFilter", false, 1, false, false},
    {"ImageProcessing:MeanFilter", false, 1, false, false},
    {"ImageProcessing:SharpenFilter", false, 1, false, false},
    {"ImageProcessing:NLMFilter", false, 1, false, false},
    {"ImageProcessing:SaveImage", false, 0, false, false},
    {"ImageProcessing:SavetoTrw", false, 0, false, false},
    {"ImageProcessing:Save2DImagesCmd", false, 0, false, false},
    {"ImageProcessing:DownSampling", false, 1, false, false},
    {"ImageProcessing:SizeDownSampling", false, 1, false, false},
    {"ImageProcessing:FlipXY", false, 1, false, false},
    {"ImageProcessing:FlipXZ", false, 1, false, false},
    {"ImageProcessing:FlipYZ", false, 1, false, false},
    {"ImageProcessing:FlipX", false, 1, false, false},
    {"ImageProcessing:FlipY", false, 1, false, false},
    {"ImageProcessing:FlipZ", false, 1, false, false},
    {"ImageProcessing:RotateRight", false, 1, false, false},
    {"ImageProcessing:RotateLeft", false, 1, false, false},
    {"ImageProcessing:Undo", false, 1, false, false},
    {"ImageProcessing:WaterShed", false, 1, false, false},
    {"ImageProcessing:PhansalkarFilter", false, 1, false, false},
    {"ImageProcessing:HysteresisFilter", false, 1, false, false},
    {"Chartane12R2:Random", true, -1, false, false},
    {"Chartane12R2:LayDown", true, -1, false, false},
    {"Fritane:PileTAD", true, -1, false, false},
    {"Fritane:CreateTAD", true, -1, false, false},
    {"Fritane:DistributeTAD", false, -1, false, false},
    {"Fritane:SedimentationGrowth", false, 1, false, false},
    {"Fritane:InflateTAD", true, -1, false, false},
    {"Fritane:RoughenSurface", false, 1, false, false},
    {"Stipavo:Pack", true, 2, false, false},
    {"Stipavo:Pile", true, 2, false, false},
    {"Rugamer:SolveDORizizeBrinkman", false, 0, false, false},
    {"Rugamer:SolveZAZStokesBrinkman", true, 0, false, false},
    {"Rugamer:SolveZAZNavierStokesBrinkman", true, 0, false, false},
};

// Runs the same questions over every row of the table, so a command that changes its name, effect,
// use of the view or twin shows up here even if no other test knows it. The tests above add what
// this one leaves out, such as the names that aliases report.
TEST(ModuleCommandTablesTest, EveryRegisteredNameRoundTripsWithItsAnswers)
{
    // One call brings in all the tables, where the tests above add only the groups they ask for;
    // the rows reach across all the modules.
    addEveryCommand();
    // Fixes the number of rows, so that one lost or added by accident is noticed before the loop,
    // which would run happily over a shorter table. Change it together with the rows.
    ASSERT_EQ(std::size(registeredNames), 313u);
    for (const RegisteredName& r : registeredNames) {
        const QString name = QString::fromLatin1(r.name);
        const std::unique_ptr<Cmd> cmd = createCmd(name);
        ASSERT_NE(cmd, nullptr) << r.name;
        // The table lists runs only. A twin is reached through the suffix added below and never
        // has a row of its own.
        EXPECT_FALSE(cmd->isPostProcessing()) << r.name;
        // An alias reports another name by definition, and the row does not say which, so nothing
        // is compared for it. The tests of the older names hold a good part of these pairs.
        if (!r.alias) {
            EXPECT_EQ(cmd->getName(), name) << r.name;
        }
        // Rows with -1 are skipped, as their answer on a fresh command depends on the default
        // parameters and would be no fixed property of the name.
        if (r.effect >= 0) {
            EXPECT_EQ(cmd->modifiesStructure(), r.effect) << r.name;
        }
        EXPECT_EQ(cmd->usesView(), r.usesView) << r.name;
        const QString twinName = name + QStringLiteral(":PostProcessing");
        const std::unique_ptr<Cmd> twin = createCmd(twinName);
        // Checks both directions: a twin that is missing fails, and so does one that exists where
        // the row says there is none. Adding a twin to a command therefore means changing its row
        // as well.
        ASSERT_EQ(twin != nullptr, r.postProcessingTwin) << r.name;
        if (twin) {
            EXPECT_TRUE(twin->isPostProcessing()) << r.name;
            EXPECT_EQ(twin->getName(), twinName);
            // typeid on the dereferenced pointers gives the class of the actual objects and not
            // just Cmd, so this demands that run and twin are the very same class; a derived class
            // would not pass. Both pointers are known to be set at this point.
            EXPECT_EQ(typeid(*twin), typeid(*cmd)) << r.name;
            // The rows that have a twin all carry the effect 0, so the twin, too, must leave the
            // structure alone: opening a finished result may not change what is in memory.
            EXPECT_EQ(twin->modifiesStructure(), cmd->modifiesStructure()) << r.name;
        }
    }
}

}  // namespace
}  // namespace tessaro
