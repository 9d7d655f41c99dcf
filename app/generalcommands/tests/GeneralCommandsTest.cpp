/*
 * Runs the general commands against files in a project folder and the process-wide core. A typical
 * test puts a command's parameters into the current settings, takes the command through prepare()
 * and execute(), and then looks at the core, the files and the error message. Other tests call a
 * single stage, to show which one refuses. The core, the settings store, the material data base
 * and the thread and writer switches live longer than a test, so several tests set their starting
 * state first and put things back at the end.
 */
#include "app/commands/CmdFactory.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "app/core/ProjectPath.h"
#include "app/generalcommands/ChangeProjCmd.h"
#include "app/generalcommands/ChangeTSRParameters.h"
#include "app/generalcommands/CopyResultCmd.h"
#include "app/generalcommands/CreateProjCmd.h"
#include "app/generalcommands/CropImageCmd.h"
#include "app/generalcommands/GeneralCommandTable.h"
#include "app/generalcommands/HashCmd.h"
#include "app/generalcommands/InvertCmd.h"
#include "app/generalcommands/LoadExcelCmd.h"
#include "app/generalcommands/LoadFileCmd.h"
#include "app/generalcommands/MakeEmptyGeometryCmd.h"
#include "app/generalcommands/PreferencesCmd.h"
#include "app/generalcommands/RunShellCommandCmd.h"
#include "app/generalcommands/RunShellScriptCmd.h"
#include "app/generalcommands/SaveCmd.h"
#include "app/generalcommands/SetExpertSettingsCmd.h"
#include "app/generalcommands/SetVoxelLengthCmd.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/tests/AnsweringBoxes.h"
#include "core/startup/NumberOfThreads.h"
#include "core/startup/tests/LogCapture.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "core/results/ResultInfo.h"
#include "core/testsupport/TestDir.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/objects/SphereTAD.h"
#include "structure/tadfile/TadFile.h"
#include "structure/voxelizer/VoxelStacks.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>

#include <csignal>
#include <filesystem>

#include <omp.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessaro {
namespace {

// Every test starts from the built-in defaults in the current settings.
class GeneralCommandsTest : public testing::DefaultsProjectTest
{
protected:
    // The commands are registered after the base set-up and before the test body, because
    // createCmd() finds them by name. This runs for each test, so registering the same commands
    // again in one process has to work.
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        addGeneralCommands();
    }

    // execute() is reached only when prepare() has succeeded; otherwise the command keeps the
    // message of the preparation. Tests that must tell the two stages apart call them separately.
    static bool runCmd(Cmd& cmd)
    {
        return cmd.prepare(true) && cmd.execute();
    }
};

// Takes each registered name through the factory, then sends its parameters through a write, a
// read and a second write.
TEST_F(GeneralCommandsTest, RegisteredNamesCreateCommandsThatReportThem)
{
    const char* names[] = {"Tessaro:CropImage", "Tessaro:SaveFile", "Tessaro:Invert", "Tessaro:SetVoxelLength", "Tessaro:ChangeProjectFolder",
                           "Tessaro:CreateProjectFolder", "Tessaro:LoadFile", "Tessaro:LoadTadFile", "Tessaro:DeleteStructure",
                           "Tessaro:DeleteResultFile", "Tessaro:Hash", "Tessaro:Preferences",
                           "Tessaro:SetExpertSettings", "Tessaro:RunShellCommand", "Tessaro:RunShellScript",
                           "Tessaro:Terminate", "Tessaro:CopyResult",
                           "Tessaro:LoadTsrFile", "Tessaro:CloseTsrFile", "Tessaro:LoadTSRToExcel", "Tessaro:MakeEmptyGeometry",
                           "Tessaro:ChangeTSRParameters", "Tessaro:SaveTUFAsRAW", "Tessaro:SaveTriangulationFile"};
    for (const char* name : names) {
        auto cmd = createCmd(name);
        ASSERT_NE(cmd, nullptr) << name;
        EXPECT_EQ(cmd->getName().toStdString(), name);
        EXPECT_FALSE(cmd->usesView());
        EXPECT_FALSE(cmd->isPostProcessing());
        // Written parameters read back into a new command give the same map.
        SettingsStore::instance().current.setPrefix(name);
        cmd->readParameters(SettingsStore::instance().current);
        SettingsStore::instance().current.resetPrefix();
        SettingsMap written;
        ASSERT_TRUE(cmd->writeParameters(written));
        auto copy = createCmd(name);
        ASSERT_TRUE(copy->readParameters(written));
        SettingsMap again;
        ASSERT_TRUE(copy->writeParameters(again));
        // Two written maps are compared, not a written map with the defaults, so a key that a
        // command adds on writing does no harm as long as it reads that key back.
        EXPECT_EQ(again.toText(true, true), written.toText(true, true)) << name;
    }
    // The name without its "Tessaro:" prefix still creates the command, which then reports the
    // full name.
    auto legacy = createCmd("MakeEmptyGeometry");
    ASSERT_NE(legacy, nullptr);
    EXPECT_EQ(legacy->getName(), "Tessaro:MakeEmptyGeometry");
    EXPECT_EQ(legacy->modifiesStructure(), 2);
}

TEST_F(GeneralCommandsTest, DefaultEmptyGeometryIsAHundredCubedOfAir)
{
    // The new structure's materials are checked against the data base, which
    // must know air for the name to stay.
    const auto dataBase = testing::testDir() / "MaterialDataBase";
    std::filesystem::create_directories(dataBase);
    testing::writeFile(dataBase / "Air.txt", "<Header>\nRelease 2017\n</Header>\n<Description>\n</Description>\n<Material>\nType Fluid\n"
                                             "Flow:Parameter None\nFlow:Density 1.2\nFlow:Viscosity 1.8e-05\n"
                                             "</Material>\n");
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    startup.resetPrefix();
    startup.put(QStringLiteral("MaterialDataBase:Path"), QString::fromStdString(dataBase.string()));
    // The flag is cleared so that the data base is read again from the folder just set; one loaded
    // earlier would not have this test's Air file.
    setMaterialDataBaseLoaded(false);
    // Drops a structure left in the core, so that the dimensions and the voxel count below can
    // only come from this command.
    TS::instance().deleteVG();
    MakeEmptyGeometryCmd cmd;
    ASSERT_TRUE(runCmd(cmd)) << cmd.getErrorMessage().toStdString();
    TS& core = TS::instance();
    EXPECT_EQ(TS::getVGDimensions(), (std::vector<int>{100, 100, 100}));
    EXPECT_DOUBLE_EQ(core.getVoxelLength(), 1e-6);
    EXPECT_EQ(core.getConstituentMaterial(0).fluidName, "Air");
    // 100 x 100 x 100 is 1000000, so every voxel has ID 0, the one whose material is Air.
    EXPECT_EQ(core.getVG()->voxelCount(0), 1000000u);
    EXPECT_EQ(core.getTADState(), 0);
    // The path and the loaded flag would otherwise carry over into later tests, which would then
    // look for materials in this folder.
    startup.remove(QStringLiteral("MaterialDataBase:Path"));
    setMaterialDataBaseLoaded(false);
}

// Builds the same 4 x 5 x 6 structure from both parameter layouts and compares the structure
// hashes.
TEST_F(GeneralCommandsTest, OlderWorldBlockMakesTheSameStructureAndReplacesTheOldOne)
{
    SettingsMap world;
    ASSERT_TRUE(world.readString("<World>\nWorldMode VoxelNumber\nNX 4\nNY 5\nNZ 6\nVoxelLength 2e-06\n"
                                 "OverlapMode OverlapMaterial\n</World>\n"));
    MakeEmptyGeometryCmd old;
    // The release is set before the parameters are read, so that the reading can go by the older
    // layout: a World block with WorldMode and no material, against a Domain block with DomainMode
    // and a material below.
    old.setRelease(Release2013);
    ASSERT_TRUE(old.readParameters(world));
    ASSERT_TRUE(old.checkPreconditions()) << old.getErrorMessage().toStdString();

    SettingsMap current;
    ASSERT_TRUE(current.readString("<Domain>\nDomainMode VoxelNumber\nNX 4\nNY 5\nNZ 6\nVoxelLength 2e-06\n"
                                   "OverlapMode OverlapMaterial\n<Material>\nName Air\nType Fluid\n</Material>\n</Domain>\n"));
    MakeEmptyGeometryCmd now;
    ASSERT_TRUE(now.readParameters(current));
    // The current command runs first for two reasons: it supplies the reference hash, and it
    // leaves a structure in memory, which makes the older command give its warning.
    ASSERT_TRUE(now.run());
    const std::uint32_t hash = TS::instance().getStructureHash();

    // A structure in memory: the warning is answered with its default Ok.
    testing::LogCapture log;
    ASSERT_TRUE(old.run());
    EXPECT_NE(log.text().find("\n** Warning **\n Warning\n Existing Geometry will be erased!\n\n"), std::string::npos);
    EXPECT_EQ(TS::getVGDimensions(), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(TS::instance().getStructureHash(), hash);
}

TEST_F(GeneralCommandsTest, CancelledEraseWarningKeepsTheStructure)
{
    // 4 x 5 x 6 differs from the default of 100 in each direction, so a structure replaced in
    // spite of the cancellation would show in the dimensions and in the hash.
    TS::instance().createEmptyStructure(4, 5, 6, 2e-6);
    const std::uint32_t hash = TS::instance().getStructureHash();
    MakeEmptyGeometryCmd cmd;
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix(cmd.getName());
    ASSERT_TRUE(cmd.readParameters(current));
    current.resetPrefix();
    testing::AnsweringBoxes boxes;
    EXPECT_FALSE(cmd.run());
    EXPECT_EQ(cmd.getErrorMessage(), "Execution cancelled");
    // An entry in asked joins the title, the text, the offered buttons and the default button with
    // slashes. The comparison therefore also holds Ok as the default of this warning, and its
    // being the only question.
    EXPECT_EQ(boxes.asked, QStringList{"Warning/Existing Geometry will be erased!/"
                                       + QString::number(MsgOk | MsgCancel) + "/" + QString::number(MsgOk)});
    EXPECT_EQ(TS::getVGDimensions(), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(TS::instance().getStructureHash(), hash);
}

// Runs the command three times: with the defaults, with its own values and with an older parameter
// set. Thread number, waiting time and writer switches are process-wide, so each run has to
// overwrite what the one before it left.
TEST_F(GeneralCommandsTest, PreferencesSetThreadsAndWaitingTime)
{
    SettingsMap& current = SettingsStore::instance().current;
    PreferencesCmd automatic;
    ASSERT_TRUE(runCmd(automatic));
    // The defaults do not specify a thread number, so the command takes the number of processors.
    EXPECT_EQ(getNumberOfThreads(), static_cast<int>(processorCount()));
    EXPECT_TRUE(useWaitingTime);
    EXPECT_EQ(waitingTime, 20);

    current.put("Tessaro:Preferences:SpecifyThreadNumber", true);
    current.put("Tessaro:Preferences:NumberOfThreads", 3);
    current.put("Tessaro:Preferences:IO:WaitingTime", 5);
    PreferencesCmd fixed;
    ASSERT_TRUE(runCmd(fixed));
    EXPECT_EQ(getNumberOfThreads(), 3);
    // Parallel loops take their team size from the OpenMP default.
    EXPECT_EQ(omp_get_max_threads(), 3);
    EXPECT_EQ(waitingTime, 5);

    // An older parameter set without waiting keys waits 20 seconds and takes
    // its writer switches from the "Tad" block.
    SettingsMap old;
    ASSERT_TRUE(old.readString("SpecifyThreadNumber true\nNumberOfThreads 2\n<Tad>\nUseXMLStyle false\nUseDiameter true\n</Tad>\n"));
    PreferencesCmd older;
    older.setRelease(Release2013);
    ASSERT_TRUE(older.readParameters(old));
    // The older map was read directly and prepare() is left out, because it would take the
    // parameters from the current settings instead. The expert settings are therefore loaded by
    // hand before run().
    older.loadExpertSettings();
    ASSERT_TRUE(older.run());
    EXPECT_EQ(waitingTime, 20);
    EXPECT_FALSE(TadFile::useXMLStyle());
    EXPECT_TRUE(TadFile::useDiameter());
    // The debug switches are process-wide too; they are turned off here so that later tests do not
    // write debug output.
    setDebugToFile(false);
    setDebugToConsole(false);
}

// Follows one expert setting from the command that stores it to another command that uses it, then
// clears it again.
TEST_F(GeneralCommandsTest, ExpertSettingsReachLaterCommands)
{
    SettingsMap& current = SettingsStore::instance().current;
    // The count says how many numbered pairs are read, starting with Key1 and Value1. The key is
    // the full path of the setting, command name included.
    current.put("Tessaro:SetExpertSettings:NumberOfParameters", 1);
    current.put("Tessaro:SetExpertSettings:Key1", "Tessaro:Preferences:UseXMLStyle");
    current.put("Tessaro:SetExpertSettings:Value1", "false");
    SetExpertSettingsCmd set;
    ASSERT_TRUE(runCmd(set)) << set.getErrorMessage().toStdString();
    PreferencesCmd prefs;
    ASSERT_TRUE(runCmd(prefs));
    EXPECT_FALSE(TadFile::useXMLStyle());
    // The later command finds the setting under "ExpertSettings:" without the command name in
    // front: "Tessaro:Preferences:UseXMLStyle" has become "ExpertSettings:UseXMLStyle".
    EXPECT_FALSE(prefs.getExpertMap().getBool("ExpertSettings:UseXMLStyle"));

    // Key1 and Value1 are still in the settings, but a count of 0 means no pair is taken. The run
    // then leaves an expert settings file without keys, so nothing is passed on to later commands.
    current.put("Tessaro:SetExpertSettings:NumberOfParameters", 0);
    SetExpertSettingsCmd none;
    ASSERT_TRUE(runCmd(none));
    SettingsMap file;
    ASSERT_TRUE(file.readFile(getExpertSettingsFileName(), false));
    EXPECT_TRUE(file.keys(false).isEmpty());
}

TEST_F(GeneralCommandsTest, ChangeProjectFolderChecksAndCreates)
{
    SettingsMap& current = SettingsStore::instance().current;
    current.put("Tessaro:ChangeProjectFolder:FolderName", "missing");
    current.put("Tessaro:ChangeProjectFolder:CreateIfNotPresent", false);
    ChangeProjCmd cmd;
    ASSERT_TRUE(cmd.readSettings(false));
    // The name itself is acceptable, so the parameter check passes. That the folder is missing and
    // may not be created is found by the precondition check.
    EXPECT_TRUE(cmd.checkParameters());
    EXPECT_FALSE(cmd.checkPreconditions());
    EXPECT_EQ(cmd.getErrorMessage(), "A folder with name missing does not exist.");

    current.put("Tessaro:ChangeProjectFolder:CreateIfNotPresent", true);
    ChangeProjCmd create;
    ASSERT_TRUE(runCmd(create)) << create.getErrorMessage().toStdString();
    EXPECT_EQ(getProjectFolder(), project + "/missing");
    // The working directory of the process moves together with the project folder, so relative
    // file names are resolved in the new folder from here on.
    EXPECT_EQ(QDir::currentPath(), project + "/missing");
}

TEST_F(GeneralCommandsTest, CoreSetsTheProjectFolderAtStartFromTheChangeProjectFolderSettings)
{
    SettingsMap& current = SettingsStore::instance().current;
    QDir().mkpath(project + "/fixed");
    QDir().mkpath(project + "/last");
    // Stays false for the whole test: the folders used must exist beforehand, and the absent one
    // in the last case must be refused rather than created.
    current.put("Tessaro:ChangeProjectFolder:CreateIfNotPresent", false);
    current.put("Tessaro:ChangeProjectFolder:FixedFolderName", project + "/fixed");
    current.put("Tessaro:ChangeProjectFolder:FolderName0", project + "/last");

    // The mode selects the key that supplies the folder: 2 takes FixedFolderName and 0 takes
    // FolderName0.
    current.put("Tessaro:ChangeProjectFolder:Mode", 2);
    TS::instance().initProjectFolder();
    EXPECT_EQ(getProjectFolder(), project + "/fixed");
    EXPECT_EQ(QDir::currentPath(), project + "/fixed");

    current.put("Tessaro:ChangeProjectFolder:Mode", 0);
    TS::instance().initProjectFolder();
    EXPECT_EQ(getProjectFolder(), project + "/last");

    // Another mode leaves the folder name as it stands.
    current.put("Tessaro:ChangeProjectFolder:Mode", 7);
    current.put("Tessaro:ChangeProjectFolder:FolderName", project + "/fixed");
    TS::instance().initProjectFolder();
    EXPECT_EQ(getProjectFolder(), project + "/fixed");

    // A folder that does not exist leaves the project folder as it was.
    current.put("Tessaro:ChangeProjectFolder:Mode", 2);
    current.put("Tessaro:ChangeProjectFolder:FixedFolderName", project + "/absent");
    TS::instance().initProjectFolder();
    EXPECT_EQ(getProjectFolder(), project + "/fixed");
    EXPECT_FALSE(QFileInfo::exists(project + "/absent"));
}

// An existing folder is moved into the backup folder and an empty one takes its place as the
// project folder.
TEST_F(GeneralCommandsTest, CreateProjectFolderArchivesAnExistingOne)
{
    put(project + "/p/old.txt", "o");
    SettingsStore::instance().current.put("Tessaro:CreateProjectFolder:FolderName", "p");
    CreateProjCmd cmd;
    ASSERT_TRUE(runCmd(cmd)) << cmd.getErrorMessage().toStdString();
    EXPECT_EQ(getProjectFolder(), project + "/p");
    EXPECT_TRUE(QDir(project + "/p").isEmpty());
    const QStringList archived = QDir(project + "/00TessaroBackUp").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(archived.size(), 1);
    EXPECT_TRUE(archived[0].startsWith("p_"));
    // Inside the archive the folder appears again under its own name: p/old.txt ends up as
    // 00TessaroBackUp/p_.../p/old.txt.
    EXPECT_EQ(bytes(project + "/00TessaroBackUp/" + archived[0] + "/p/old.txt"), "o");

    // A folder below another is archived under its whole name.
    put(project + "/sub/q/old.txt", "s");
    // The first command made p the project folder and the working directory. Both go back, or
    // "sub/q" would be looked for below p.
    setProjectFolder(project);
    QDir::setCurrent(project);
    SettingsStore::instance().current.put("Tessaro:CreateProjectFolder:FolderName", "sub/q");
    CreateProjCmd nested;
    ASSERT_TRUE(runCmd(nested)) << nested.getErrorMessage().toStdString();
    EXPECT_EQ(getProjectFolder(), project + "/sub/q");
    // A nested name keeps its parent on both levels: sub/q is archived as
    // 00TessaroBackUp/sub/q_..._pid<ID>/sub/q, where the ID is that of this process.
    const QStringList below = QDir(project + "/00TessaroBackUp/sub").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(below.size(), 1);
    EXPECT_TRUE(below[0].startsWith("q_")) << below[0].toStdString();
    EXPECT_TRUE(below[0].endsWith("_pid" + QString::number(QCoreApplication::applicationPid())));
    EXPECT_EQ(bytes(project + "/00TessaroBackUp/sub/" + below[0] + "/sub/q/old.txt"), "s");

    // The project folder itself or one above it is never archived or erased.
    for (const char* name : {".", ".."}) {
        setProjectFolder(project);
        SettingsStore::instance().current.put("Tessaro:CreateProjectFolder:FolderName", name);
        CreateProjCmd self;
        EXPECT_FALSE(self.execute()) << name;
        EXPECT_EQ(self.getErrorMessage(), "No folder name given.");
        EXPECT_TRUE(QFileInfo::exists(project + "/00TessaroBackUp"));
    }
}

// The question names the folder; Cancel leaves it alone and No erases it
// without an archive.
TEST_F(GeneralCommandsTest, CreateProjectFolderAsksBeforeItArchivesOrErases)
{
    put(project + "/p/old.txt", "o");
    SettingsStore::instance().current.put("Tessaro:CreateProjectFolder:FolderName", "p");
    // The expected entry has the title, the text, the three offered buttons and the default, which
    // is Yes and so keeps the old files.
    const QString asked = "Tessaro/Project folder 'p' already exists.\n\nBack-up old folder in 00TessaroBackUp in "
                          "your project folder?\n\n('No' will erase and overwrite old folder)\n/"
                          + QString::number(MsgYes | MsgNo | MsgCancel) + "/" + QString::number(MsgYes);
    {
        CreateProjCmd cmd;
        ASSERT_TRUE(cmd.prepare(true));
        // Installed after prepare(), so what it records are the questions run() asks. The block
        // around it ends its life before the next answer is set up.
        testing::AnsweringBoxes boxes(MsgCancel);
        try {
            // Cancel leaves run() by an exception, not by a false return value, so reaching the
            // following line is itself a failure.
            cmd.run();
            ADD_FAILURE() << "no cancellation";
        } catch (const CmdCancelled& cancelled) {
            EXPECT_EQ(cancelled.getMessage(), "Cancelled.");
        }
        EXPECT_EQ(boxes.asked, QStringList{asked});
    }
    // After the cancellation both the old file and the project folder are as they were.
    EXPECT_EQ(bytes(project + "/p/old.txt"), "o");
    EXPECT_EQ(getProjectFolder(), project);

    // The preparation wrote the folder back as recorded; ask with "p" again.
    SettingsStore::instance().current.put("Tessaro:CreateProjectFolder:FolderName", "p");
    {
        CreateProjCmd cmd;
        ASSERT_TRUE(cmd.prepare(true));
        testing::AnsweringBoxes boxes(MsgNo);
        EXPECT_TRUE(cmd.run());
        EXPECT_EQ(boxes.asked, QStringList{asked});
    }
    EXPECT_EQ(getProjectFolder(), project + "/p");
    EXPECT_TRUE(QDir(project + "/p").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(project + "/00TessaroBackUp"));
}

// Takes one structure through saving and loading, with the refusals in between: a folder that does
// not exist, an object file without objects and a name that is not there.
TEST_F(GeneralCommandsTest, SavedStructureLoadsBackWithItsMaterials)
{
    // Loading checks the file's materials against the data base, which must
    // know glass for the name to stay.
    const auto dataBase = testing::testDir() / "GlassDataBase";
    std::filesystem::create_directories(dataBase);
    testing::writeFile(dataBase / "Glass.txt", "<Header>\nRelease 2017\n</Header>\n<Description>\n</Description>\n"
                                               "<Material>\nType Solid\nSolid:Parameter None\nSolid:Density 2500\n"
                                               "</Material>\n");
    SettingsStore::instance().startupSettings.resetPrefix();
    SettingsStore::instance().startupSettings.put(QStringLiteral("MaterialDataBase:Path"),
                                                  QString::fromStdString(dataBase.string()));
    setMaterialDataBaseLoaded(false);
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 6, 7, 8, 3e-6, {false, false, false});
    TS::createEmptyStructure(domain);
    TS& core = TS::instance();
    // A single voxel of ID 2 makes the structure differ from an empty one. It is set directly in
    // the grid, so the statistics are gathered again afterwards.
    core.getVG()->set(1, 2, 3, 2);
    core.getVG()->gatherStatistics();
    ConstituentMaterial glass;
    glass.makeSolid("Glass");
    core.setConstituentMaterial(2, glass);
    // Taken before saving and compared after loading, when the structure has been deleted in
    // between.
    const std::uint32_t hash = core.getStructureHash();

    SettingsMap& current = SettingsStore::instance().current;
    current.put("Tessaro:SaveFile:FileName", "a.tst");
    SaveCmd save;
    {
        testing::LogCapture log;
        ASSERT_TRUE(runCmd(save)) << save.getErrorMessage().toStdString();
        // The suffix line stands on its own line.
        EXPECT_NE(log.text().find("The file suffix is: tst.\n"), std::string::npos) << log.text();
    }
    EXPECT_EQ(core.getStructureFileName(), "a.tst");
    EXPECT_EQ(core.getStructureOrigin(), "SaveFile");

    current.put("Tessaro:SaveFile:FileName", "nofolder/b.tst");
    SaveCmd blocked;
    // The preparation passes, because the missing target folder is noticed only when the file is
    // written. The failed save then leaves the name of the earlier one in the core.
    ASSERT_TRUE(blocked.prepare(true));
    EXPECT_FALSE(blocked.execute());
    EXPECT_EQ(blocked.getErrorMessage(), "Could not write file '" + project + "/nofolder/b.tst'.");
    EXPECT_EQ(core.getStructureFileName(), "a.tst");

    // Without objects an object file is refused before anything is written.
    current.put("Tessaro:SaveFile:FileName", "a.tad");
    SaveCmd noObjects;
    EXPECT_FALSE(noObjects.prepare(true));
    EXPECT_EQ(noObjects.getErrorMessage(), "No analytic data in memory to save.");
    EXPECT_FALSE(QFileInfo::exists(project + "/a.tad"));
    // One sphere with material ID 2 is enough for the same file name to be accepted now.
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::make_unique<SphereTAD>());
    core.setTADObjects(std::move(objects));
    core.setTADMaterialIDs({2});
    SaveCmd tad;
    ASSERT_TRUE(runCmd(tad)) << tad.getErrorMessage().toStdString();
    TadFile written(project + "/a.tad");
    ASSERT_TRUE(written.open(1, Release2017));
    EXPECT_EQ(written.numberOfObjects(), 1);
    // Blocks are counted from 0, and loading one returns the material ID of its object, here the 2
    // given along with the sphere.
    EXPECT_EQ(written.loadObjectBlock(0), 2);
    // Glass and the structure are removed from the core, so that whatever is found after loading
    // must come from the file.
    core.setConstituentMaterial(2, ConstituentMaterial());
    core.deleteVG();
    // The file on disk is a.tst, so this case relies on a file system that tells capitals from
    // small letters.
    current.put("Tessaro:LoadFile:FileName", "A.TST");
    LoadFileCmd missing;
    EXPECT_FALSE(missing.prepare(true));
    EXPECT_EQ(missing.getErrorMessage(), "The file \"A.TST\" does not exist.");

    current.put("Tessaro:LoadFile:FileName", "a.tst");
    LoadFileCmd load;
    ASSERT_TRUE(runCmd(load)) << load.getErrorMessage().toStdString();
    EXPECT_EQ(core.getStructureHash(), hash);
    EXPECT_DOUBLE_EQ(core.getVoxelLength(), 3e-6);
    EXPECT_EQ(core.getConstituentMaterial(2), glass);
    // Loading also puts the file's voxel length into the settings of the SetVoxelLength command,
    // so that command starts from the loaded 3e-6.
    EXPECT_DOUBLE_EQ(current.getDouble("Tessaro:SetVoxelLength:VoxelLength"), 3e-6);
    SettingsStore::instance().startupSettings.remove(QStringLiteral("MaterialDataBase:Path"));
    setMaterialDataBaseLoaded(false);
}

// Save and invert need a structure, save a file name; nothing is written.
TEST_F(GeneralCommandsTest, StructureCommandsRefuseWithoutStructureOrFileName)
{
    TS& core = TS::instance();
    SettingsMap& current = SettingsStore::instance().current;
    // With no structure in the core, both commands refuse in prepare(), before anything could be
    // changed or written.
    core.deleteVG();
    current.put("Tessaro:SaveFile:FileName", "a.tst");
    SaveCmd save;
    EXPECT_FALSE(save.prepare(true));
    EXPECT_EQ(save.getErrorMessage(), "No structure to export.");
    InvertCmd invert;
    EXPECT_FALSE(invert.prepare(true));
    EXPECT_EQ(invert.getErrorMessage(), "No object created yet.");

    // Now there is a structure, so the empty name is the only thing left to refuse.
    core.createEmptyStructure(2, 2, 2, 1e-6);
    current.put("Tessaro:SaveFile:FileName", "");
    SaveCmd nameless;
    EXPECT_FALSE(nameless.prepare(true));
    EXPECT_EQ(nameless.getErrorMessage(), "No file name given.");
    EXPECT_FALSE(QFileInfo::exists(project + "/a.tst"));
}

// Only the exact suffix "tst" puts the material records into the header:
// a name in capitals still gets the structure format, without them.
TEST_F(GeneralCommandsTest, OnlyTheLowerCaseSuffixSavesTheMaterials)
{
    TS& core = TS::instance();
    core.createEmptyStructure(3, 2, 2, 1e-6);
    ConstituentMaterial glass;
    glass.makeSolid("Glass");
    core.setConstituentMaterial(1, glass);
    SettingsMap& current = SettingsStore::instance().current;
    // Both rounds save the same structure with the same glass at ID 1, so the suffix is the only
    // difference between the files.
    for (const char* name : {"with.tst", "without.TST"}) {
        SCOPED_TRACE(name);
        current.put("Tessaro:SaveFile:FileName", name);
        SaveCmd save;
        ASSERT_TRUE(runCmd(save)) << save.getErrorMessage().toStdString();
        VolumeFileTST file(project + "/" + name);
        // The file is read first and asked for its materials afterwards. That readVG() succeeds in
        // both rounds shows that the suffix in capitals does not change the structure part.
        ASSERT_NE(file.readVG(), nullptr);
        // endsWith() compares letter case by default, so "without.TST" gives false here.
        const bool lower = QString::fromLatin1(name).endsWith(".tst");
        EXPECT_EQ(file.hasConstituentMaterials(), lower);
        if (lower) {
            EXPECT_EQ(file.getConstituentMaterials()[1], glass);
        }
    }
}

// A file that holds no structure: the structure in memory stays, its file
// name and title are cleared and the command fails.
TEST_F(GeneralCommandsTest, UnreadableStructureFileKeepsTheStructureAndClearsItsName)
{
    TS& core = TS::instance();
    core.createEmptyStructure(4, 3, 2, 2e-6);
    // Gives the core a file name and an origin first, so that the clearing can be seen at the end.
    core.setStructureFile(QStringLiteral("SaveFile"), project + "/old.tst");
    testing::writeFile(std::filesystem::path(project.toStdString()) / "broken.tst", "not a structure\n");
    SettingsStore::instance().current.put("Tessaro:LoadFile:FileName", "broken.tst");
    LoadFileCmd load;
    // The name and the suffix are in order and the file exists, so prepare() passes. Its content
    // is looked at only in execute().
    ASSERT_TRUE(load.prepare(true)) << load.getErrorMessage().toStdString();
    EXPECT_FALSE(load.execute());
    EXPECT_EQ(load.getErrorMessage(), "Error while loading " + load.fileName + ".");
    // Only the end of the name is compared, so it does not matter here whether the command keeps
    // it relative or with its folder.
    EXPECT_TRUE(load.fileName.endsWith("broken.tst")) << load.fileName.toStdString();
    EXPECT_EQ(TS::getVGDimensions(), (std::vector<int>{4, 3, 2}));
    EXPECT_DOUBLE_EQ(core.getVoxelLength(), 2e-6);
    EXPECT_TRUE(core.getStructureFileName().isEmpty());
    EXPECT_TRUE(core.getStructureOrigin().isEmpty());
    EXPECT_TRUE(core.getTitle().isEmpty());
}

// A structure file without material records: the user decides whether the
// core's materials stay or become pore and manual solids; the structure and
// its voxel length are replaced either way.
TEST_F(GeneralCommandsTest, LoadedFileWithoutMaterialsAsksWhetherToKeepTheCoresMaterials)
{
    auto vg = std::make_unique<VG>();
    vg->resize(3, 2, 1);
    vg->set(1, 0, 0, 1);
    vg->gatherStatistics();
    // Written through the file class with only the grid and the voxel length, so no material
    // records get into the file.
    ASSERT_TRUE(VolumeFileTST(project + "/PLAIN.TST").writeStructure(*vg, 4e-6));
    testing::writeFile(std::filesystem::path(project.toStdString()) / "plain.txt", "not a structure\n");

    SettingsMap& current = SettingsStore::instance().current;
    current.put("Tessaro:LoadFile:FileName", "plain.txt");
    LoadFileCmd wrongKind;
    // An existing file with another suffix is refused in prepare(), without a question and without
    // reading its content.
    EXPECT_FALSE(wrongKind.prepare(true));
    EXPECT_EQ(wrongKind.getErrorMessage(), "Select a .tst file.");

    ConstituentMaterial glass;
    glass.makeSolid("Glass");
    const QString question = "Open *.tst file/The tst-file does not contain 'Material' information!\nDo you want to "
                             "set ID 00 to 'Pore' and the other IDs to 'Manual' 'Solid'?\n\n(No: keep the current "
                             "Tessaro 'Constituent Materials'.)/"
                             + QString::number(MsgYes | MsgNo) + "/" + QString::number(MsgYes);
    TS& core = TS::instance();
    for (const unsigned int answer : {MsgNo, MsgYes}) {
        SCOPED_TRACE(answer == MsgNo ? "No" : "Yes");
        // Made anew in each round, because the load before it replaced the structure. Its 5 x 5 x
        // 5 voxels of 1e-6 cannot be mistaken for the file's 3 x 2 x 1 voxels of 4e-6.
        core.createEmptyStructure(5, 5, 5, 1e-6);
        // Glass is neither pore nor manual solid, so it shows at once whether an entry was kept.
        // The file uses only IDs 0 and 1; the entries 7 and 15 show that the answer also covers
        // IDs that do not occur in it.
        core.setConstituentMaterial(0, glass);
        core.setConstituentMaterial(7, glass);
        // Entry 15 is not set by this test, so its value is remembered for the round in which the
        // materials stay.
        const ConstituentMaterial last = core.getConstituentMaterial(15);
        testing::AnsweringBoxes boxes(answer);
        // The suffix test ignores letter case.
        current.put("Tessaro:LoadFile:FileName", "PLAIN.TST");
        LoadFileCmd load;
        ASSERT_TRUE(runCmd(load)) << load.getErrorMessage().toStdString();
        EXPECT_EQ(boxes.asked, QStringList{question});
        EXPECT_EQ(TS::getVGDimensions(), (std::vector<int>{3, 2, 1}));
        EXPECT_DOUBLE_EQ(core.getVoxelLength(), 4e-6);
        ConstituentMaterial pore;
        pore.setPore();
        ConstituentMaterial manualSolid;
        manualSolid.setManualSolid();
        EXPECT_EQ(core.getConstituentMaterial(0), answer == MsgNo ? glass : pore);
        EXPECT_EQ(core.getConstituentMaterial(7), answer == MsgNo ? glass : manualSolid);
        EXPECT_EQ(core.getConstituentMaterial(15), answer == MsgNo ? last : manualSolid);
    }
}

// Loading an open result file reads it again in place of a second page;
// closing drops its page; deleting removes the file and its folder, and a
// later load of the name is refused.
TEST_F(GeneralCommandsTest, ResultFilesReloadCloseAndDelete)
{
    TS& core = TS::instance();
    // Pages from earlier tests would spoil the page counts below.
    core.clearResults();
    // Writes the same result file with another description, which is how the test tells a page
    // that was read again from one that was kept.
    auto writeResult = [&](const char* description) {
        put(project + "/r.tsr", QStringLiteral("<Header>\nRelease 2017\n</Header>\n<Command>\n  Tessaro:Hash\n</Command>\n"
                                               "<Description>\n%1\n</Description>\n<ResultMap>\n  Hash 7\n"
                                               "</ResultMap>\n")
                                    .arg(QString::fromLatin1(description))
                                    .toUtf8());
    };
    writeResult("first");
    // The folder with the base name of the result file belongs to it; deleting r.tsr has to take r
    // along.
    put(project + "/r/data.txt", "d");
    SettingsMap& current = SettingsStore::instance().current;
    // Puts one key into the command's settings and runs the command. Success and message are
    // returned together, because the command is destroyed when the call ends.
    auto run = [&](const char* name, const char* key, const char* file) {
        current.put(QStringLiteral("%1:%2").arg(QLatin1String(name), QLatin1String(key)), file);
        auto cmd = createCmd(QString::fromLatin1(name));
        const bool ok = cmd->prepare(true) && cmd->execute();
        return std::make_pair(ok, cmd->getErrorMessage());
    };

    ASSERT_TRUE(run("Tessaro:LoadTsrFile", "FileNames", "r.tsr").first);
    ASSERT_EQ(core.resultPages().size(), 1u);
    EXPECT_EQ(core.resultPages()[0].description, "first");
    writeResult("second");
    ASSERT_TRUE(run("Tessaro:LoadTsrFile", "FileNames", "r.tsr").first);
    ASSERT_EQ(core.resultPages().size(), 1u);
    EXPECT_EQ(core.resultPages()[0].description, "second");
    EXPECT_EQ(core.resultPages()[0].resultFilePath, project + "/r.tsr");

    // The same file under another spelling of its path is the same page.
    ASSERT_TRUE(run("Tessaro:LoadTsrFile", "FileNames", "./r.tsr").first);
    EXPECT_EQ(core.resultPages().size(), 1u);

    const auto wrongSuffix = run("Tessaro:CloseTsrFile", "FileNames", "r.txt");
    EXPECT_FALSE(wrongSuffix.first);
    EXPECT_EQ(wrongSuffix.second, "Unsupported file type, the suffix must be 'tsr'.");
    EXPECT_EQ(core.resultPages().size(), 1u);
    ASSERT_TRUE(run("Tessaro:CloseTsrFile", "FileNames", "r.tsr").first);
    EXPECT_TRUE(core.resultPages().empty());
    // Closing a file that is not open changes nothing and succeeds.
    EXPECT_TRUE(run("Tessaro:CloseTsrFile", "FileNames", "r.tsr").first);

    // The page was closed above, so deleting works on the file and does not need it to be loaded.
    ASSERT_TRUE(run("Tessaro:DeleteResultFile", "FileName", "r.tsr").first);
    EXPECT_FALSE(QFileInfo::exists(project + "/r.tsr"));
    EXPECT_FALSE(QFileInfo::exists(project + "/r"));
    const auto gone = run("Tessaro:LoadTsrFile", "FileNames", "r.tsr");
    EXPECT_FALSE(gone.first);
    EXPECT_EQ(gone.second, "File '" + project + "/r.tsr' does not exist.");
    EXPECT_TRUE(core.resultPages().empty());
}

TEST_F(GeneralCommandsTest, InvertAndHash)
{
    auto vg = std::make_unique<VG>();
    vg->resize(3, 1, 1);
    vg->set(0, 0, 0, 0);
    vg->set(1, 0, 0, 1);
    // Three IDs in a row show the rule of the inversion: 0 becomes 1, while 1 and 2 both become 0.
    // Inverting again would therefore not bring ID 2 back.
    vg->set(2, 0, 0, 2);
    vg->gatherStatistics();
    TS& core = TS::instance();
    core.setVG(std::move(vg), 1e-6);
    InvertCmd invert;
    ASSERT_TRUE(runCmd(invert));
    EXPECT_EQ(core.getVG()->get(0, 0, 0), 1);
    EXPECT_EQ(core.getVG()->get(1, 0, 0), 0);
    EXPECT_EQ(core.getVG()->get(2, 0, 0), 0);

    SettingsStore::instance().current.put("Tessaro:Hash:FileName", "hash.tsr");
    HashCmd hash;
    ASSERT_TRUE(runCmd(hash)) << hash.getErrorMessage().toStdString();
    ResultInfo info(project + "/hash.tsr");
    ASSERT_TRUE(info.isValid());
    EXPECT_EQ(info.getResultMap().getString("Hash"), QString::number(core.getStructureHash()));
    // The structure hash is an unsigned 32-bit value, compared here after a cast to int. A hash
    // above 2147483647 becomes negative that way, for example 4294967295 becomes -1, whereas the
    // result map holds the unsigned number as text.
    EXPECT_EQ(info.getGeometryHash(), static_cast<int>(core.getStructureHash()));

    // Without a structure there is nothing to hash, and the command refuses before it writes a
    // file.
    core.deleteVG();
    HashCmd none;
    EXPECT_FALSE(none.prepare(true));
    EXPECT_EQ(none.getErrorMessage(), "No geometry created yet.");
}

// A full disk stood in for by a file-size limit in a child process: the
// command fails instead of leaving a short result file under its name.
TEST_F(GeneralCommandsTest, HashFailsWhenItsResultFileCannotBeWritten)
{
    auto vg = std::make_unique<VG>();
    vg->resize(3, 1, 1);
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
    SettingsStore::instance().current.put("Tessaro:Hash:FileName", "hash.tsr");
    // The signal setting and the size limit apply to a whole process, so they are made in a child;
    // the parent keeps writing without a limit.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exceeding the limit raises SIGXFSZ, which would end the child. With the signal ignored,
        // the write fails with an error that the command can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // No file of the child can grow past 200 bytes, and since the hard limit is the same, it
        // cannot simply be raised again. The test needs a result file longer than that.
        const rlimit limit{200, 200};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        HashCmd hash;
        const bool ok = runCmd(hash);
        // The exit code carries the outcome to the parent: 0 if the command succeeded, 3 if it
        // failed with the expected message, 4 if it failed with another one. _exit() ends the
        // child without the parent's exit handlers and without flushing copied stream buffers.
        const bool named = hash.getErrorMessage().contains("Error while writing file 'hash.tsr'.");
        ::_exit(ok ? 0 : named ? 3 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code, so this is checked before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_FALSE(QFileInfo::exists(project + "/hash.tsr"));
    // The pattern also finds a file with something appended to the result's name, so a partly
    // written leftover would be noticed too.
    EXPECT_EQ(QDir(project).entryList({"hash.tsr*"}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(GeneralCommandsTest, ShellScriptGetsItsCommaSeparatedArguments)
{
    // The script puts each argument in brackets, which makes empty ones and stray blanks visible
    // in the output.
    put(project + "/args.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > args.txt\n");
    // The script is started as a program of its own, so its owner needs the permission to execute
    // it.
    QFile::setPermissions(project + "/args.sh", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SettingsMap& current = SettingsStore::instance().current;
    current.put("Tessaro:RunShellScript:LinuxScriptName", "args.sh");
    current.put("Tessaro:RunShellScript:Arguments", "a, b,,c");
    RunShellScriptCmd cmd;
    ASSERT_TRUE(runCmd(cmd)) << cmd.getErrorMessage().toStdString();
    // The text is split at the commas and the blank before b is dropped. The empty part between
    // the two commas stays an argument, so c is still the fourth: "a, b,,c" gives a, b, an empty
    // one and c.
    EXPECT_EQ(bytes(project + "/args.txt"), "[a][b][][c]");

    current.put("Tessaro:RunShellScript:LinuxScriptName", "missing.sh");
    RunShellScriptCmd missing;
    EXPECT_FALSE(missing.prepare(true));
    EXPECT_EQ(missing.getErrorMessage(), "Script 'missing.sh' not found.");

    put(project + "/fail.sh", "#!/bin/sh\nexit 3\n");
    QFile::setPermissions(project + "/fail.sh", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    current.put("Tessaro:RunShellScript:LinuxScriptName", "fail.sh");
    RunShellScriptCmd failing;
    // The script exists, so the preparation passes. Its exit code 3 appears only when it runs, and
    // execute() turns it into a failure with a message.
    ASSERT_TRUE(failing.prepare(true));
    EXPECT_FALSE(failing.execute());
    EXPECT_FALSE(failing.getErrorMessage().isEmpty());
}

TEST_F(GeneralCommandsTest, SpreadsheetArgumentsFollowTheMode)
{
    LoadExcelCmd cmd;
    cmd.resultFileName = "r.tsr";
    cmd.loadInputMap = true;
    cmd.useGhostParticles = false;
    cmd.closeExcelWorkbook = true;
    cmd.excelMode = "Generic";
    // A relative result file is handed over with its full path. The eighth entry, the place of the
    // spreadsheet file, is empty but still present, so that the entry behind it keeps its
    // position.
    EXPECT_EQ(cmd.scriptArguments(), QStringList({"local", "tabellix", project + "/r.tsr", "2", "0", "0", "1", "", "1"}));
    // Against the list above, the fourth entry goes from 2 to 0 and the seventh from 1 to 0,
    // although loadInputMap is still set. The eighth now holds the full path of the file to save.
    cmd.excelMode = "Specific";
    cmd.saveExcelFile = true;
    cmd.excelFileName = "out.xlsx";
    EXPECT_EQ(cmd.scriptArguments(),
              QStringList({"local", "tabellix", project + "/r.tsr", "0", "0", "0", "0", project + "/out.xlsx", "1"}));

    // The suffix is compared with its letter case, so capitals are refused.
    cmd.excelFileName = "out.XLSX";
    EXPECT_FALSE(cmd.checkParameters());
    EXPECT_EQ(cmd.getErrorMessage(), "The suffix of the 'ExcelFileName' must be 'csv' or 'xlsx'.");
    // The suffix is still wrong as well, but the message is about the mode: the mode is checked
    // first. It too is compared with its letter case.
    cmd.excelMode = "generic";
    EXPECT_FALSE(cmd.checkParameters());
    EXPECT_EQ(cmd.getErrorMessage(), "The 'ExcelMode' must be 'Generic', 'Specific' or 'SingleTable'.");
    // The precondition check does not repeat the parameter check: with both values still wrong, it
    // reports the missing result file.
    EXPECT_FALSE(cmd.checkPreconditions());
    EXPECT_EQ(cmd.getErrorMessage(), "File 'r.tsr' does not exist.");
}

TEST_F(GeneralCommandsTest, CropImageCutsToContentWithBorders)
{
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    // The content is one red row at y = 3 from x = 5 to 9, so 5 pixels wide and 1 high.
    for (int x = 5; x <= 9; ++x)
        image.setPixel(x, 3, qRgb(255, 0, 0));
    ASSERT_TRUE(image.save(project + "/in.png"));

    SettingsMap& current = SettingsStore::instance().current;
    current.put("Tessaro:CropImage:FileName", "in.png");
    current.put("Tessaro:CropImage:FileName2", "out.png");
    current.put("Tessaro:CropImage:Background", std::vector<std::uint32_t>{255, 255, 255});
    current.put("Tessaro:CropImage:BorderTop", 1);
    current.put("Tessaro:CropImage:BorderBot", 2);
    current.put("Tessaro:CropImage:BorderLeft", 0);
    current.put("Tessaro:CropImage:BorderRight", 1);
    current.put("Tessaro:CropImage:Mode", 1);
    CropImageCmd crop;
    ASSERT_TRUE(runCmd(crop)) << crop.getErrorMessage().toStdString();
    const QImage out(project + "/out.png");
    // Width 0 + 5 + 1 = 6 and height 1 + 1 + 2 = 4. The top border moves the red row to y = 1, and
    // column 5 is the right border in the background colour.
    EXPECT_EQ(out.size(), QSize(6, 4));
    EXPECT_EQ(out.pixel(0, 1), qRgb(255, 0, 0));
    EXPECT_EQ(out.pixel(5, 1), qRgb(255, 255, 255));

    // Background only: the rectangle shrinks to the bottom-right pixel.
    QImage blank(4, 3, QImage::Format_RGB32);
    blank.fill(qRgb(255, 255, 255));
    // The rectangle goes in as the area to search and comes back as the content found in it.
    QRect rect(0, 0, 4, 3);
    cropToContent(blank, QColor(255, 255, 255), rect);
    EXPECT_EQ(rect, QRect(3, 2, 1, 1));

    current.put("Tessaro:CropImage:FileName2", "nofolder/out.png");
    CropImageCmd failing;
    // The input file is in order, so the preparation passes; the missing output folder is noticed
    // only on writing.
    ASSERT_TRUE(failing.prepare(true));
    EXPECT_FALSE(failing.execute());
    EXPECT_EQ(failing.getErrorMessage(), "Could not write file 'nofolder/out.png'.");
}

TEST_F(GeneralCommandsTest, CropImageBordersInPercentOfTheContent)
{
    // Content spans x 5..14 and y 2..6: 9 and 4 pixels between its edges.
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    for (int y = 2; y <= 6; ++y)
        for (int x = 5; x <= 14; ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    ASSERT_TRUE(image.save(project + "/in.png"));

    SettingsMap& current = SettingsStore::instance().current;
    current.put("Tessaro:CropImage:FileName", "in.png");
    current.put("Tessaro:CropImage:FileName2", "percent.png");
    current.put("Tessaro:CropImage:Background", std::vector<std::uint32_t>{255, 255, 255});
    // One key with the unit puts all four in percent.
    current.put("Tessaro:CropImage:BorderTop", 50);
    current.put("Tessaro:CropImage:BorderBot", 25);
    current.put("Tessaro:CropImage:BorderLeft", 50);
    current.put("Tessaro:CropImage:BorderRight", 20, QStringLiteral("%"));
    current.put("Tessaro:CropImage:Mode", 1);
    CropImageCmd crop;
    ASSERT_TRUE(runCmd(crop)) << crop.getErrorMessage().toStdString();
    // Left 50% of 9 -> 4, right 20% of 9 -> 1, top 50% of 4 -> 2, bottom 25% of 4 -> 1.
    EXPECT_EQ(crop.borderLeft, 4);
    // 20% of 9 is 1.8, which is cut down to 1 and not rounded to 2; likewise 4.5 became 4 on the
    // left.
    EXPECT_EQ(crop.borderRight, 1);
    EXPECT_EQ(crop.borderTop, 2);
    EXPECT_EQ(crop.borderBottom, 1);
    const QImage out(project + "/percent.png");
    // The content of 10 x 5 pixels grows to 4 + 10 + 1 = 15 by 2 + 5 + 1 = 8. It now starts at (4,
    // 2), so the pixel to the left of that is border.
    EXPECT_EQ(out.size(), QSize(15, 8));
    EXPECT_EQ(out.pixel(4, 2), qRgb(0, 0, 255));
    EXPECT_EQ(out.pixel(3, 2), qRgb(255, 255, 255));

    SettingsMap written;
    ASSERT_TRUE(crop.writeParameters(written));
    // All four borders are written with the percent unit, also the three that were given without
    // one, so that reading them again means the same thing.
    for (const char* key : {"BorderTop", "BorderBot", "BorderLeft", "BorderRight"})
        EXPECT_EQ(written.getUnit(QLatin1String(key)), QStringLiteral("%")) << key;
    // This command has read no percent border, so its 3 is a number of pixels and is written
    // without a unit.
    CropImageCmd plain;
    plain.borderTop = 3;
    SettingsMap unitless;
    ASSERT_TRUE(plain.writeParameters(unitless));
    EXPECT_TRUE(unitless.getUnit(QStringLiteral("BorderTop")).isEmpty());
}

TEST_F(GeneralCommandsTest, SetVoxelLengthKeepsTheVoxels)
{
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 4, 4, 4, 1e-6, {false, false, false});
    TS::createEmptyStructure(domain);
    TS& core = TS::instance();
    SettingsStore::instance().current.put("Tessaro:SetVoxelLength:VoxelLength", 0.0);
    // A length of 0 is refused in prepare(), so the structure keeps its 1e-6.
    SetVoxelLengthCmd zero;
    EXPECT_FALSE(zero.prepare(true));
    EXPECT_EQ(zero.getErrorMessage(), "Voxel length has to be a positive.");

    SettingsStore::instance().current.put("Tessaro:SetVoxelLength:VoxelLength", 2.5e-6);
    SetVoxelLengthCmd cmd;
    ASSERT_TRUE(runCmd(cmd));
    EXPECT_DOUBLE_EQ(core.getVoxelLength(), 2.5e-6);
    // The number of voxels stays, so the structure itself grows: an edge of 4 voxels goes from
    // 4e-6 to 1e-5.
    EXPECT_EQ(TS::getVGDimensions(), (std::vector<int>{4, 4, 4}));
    EXPECT_EQ(core.getDomain()->getNX(), 4);
    core.deleteVG();
}

// Gives the core a sphere along with the structure and checks that changing the voxel length
// scales it too.
TEST_F(GeneralCommandsTest, SetVoxelLengthKeepsObjectsAtTheirVoxelPositions)
{
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 4, 4, 4, 1e-6, {false, false, false});
    TS::createEmptyStructure(domain);
    TS& core = TS::instance();
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>(2e-6, 1e-6, 3e-6), 1e-6));
    // The core's own domain is copied for this call, because the function takes over the domain it
    // is given.
    setCurrentTad(std::move(objects), {1}, std::make_unique<Domain>(*core.getDomain()), 1);
    // Set so that the check after the command can tell whether the statistics survive the change.
    core.setTADStats(std::make_unique<VoxelStacks>(4, 4, 4));

    SettingsStore::instance().current.put("Tessaro:SetVoxelLength:VoxelLength", 2.5e-6);
    SetVoxelLengthCmd cmd;
    ASSERT_TRUE(runCmd(cmd));
    EXPECT_EQ(core.getTADState(), 1);
    ASSERT_EQ(core.getTADObjects().size(), 1u);
    const BaseTAD& sphere = *core.getTADObjects()[0];
    // Lengths are multiplied by 2.5e-6 / 1e-6 = 2.5, so the centre (2, 1, 3) and the radius 1, all
    // in 1e-6, become (5, 2.5, 7.5) and 2.5. Counted in voxels, the sphere has neither moved nor
    // grown.
    EXPECT_DOUBLE_EQ(sphere.position().x, 5e-6);
    EXPECT_DOUBLE_EQ(sphere.position().y, 2.5e-6);
    EXPECT_DOUBLE_EQ(sphere.position().z, 7.5e-6);
    EXPECT_DOUBLE_EQ(sphere.radius(), 2.5e-6);
    EXPECT_NE(core.getTADStats(), nullptr);
    EXPECT_DOUBLE_EQ(core.getDomain()->voxelLength(), 2.5e-6);
    core.deleteVG();
}

TEST_F(GeneralCommandsTest, CopyResultNeedsTheExactSuffixAndCopiesTheFolder)
{
    put(project + "/r.tsr", "result");
    put(project + "/r/a.txt", "a");
    put(project + "/r/sub/b.txt", "b");
    put(project + "/r/sub/deep/c.txt", "c");
    QDir().mkpath(project + "/target");
    CopyResultCmd upper;
    // The suffix in capitals is refused as such: the message is about the suffix, not about a file
    // that cannot be found.
    upper.resultFileName = "r.TSR";
    upper.copyPath = "target";
    EXPECT_FALSE(upper.checkPreconditions());
    EXPECT_EQ(upper.getErrorMessage(), "The suffix of a result file must be *.tsr");

    QString error;
    ASSERT_TRUE(copyResultFiles(project + "/r.tsr", project + "/target", error)) << error.toStdString();
    EXPECT_EQ(bytes(project + "/target/r.tsr"), "result");
    EXPECT_EQ(bytes(project + "/target/r/a.txt"), "a");
    EXPECT_EQ(bytes(project + "/target/r/sub/b.txt"), "b");
    // Sub-folders are copied one level deep: r/sub/b.txt arrives, while the folder r/sub/deep does
    // not.
    EXPECT_FALSE(QFileInfo::exists(project + "/target/r/sub/deep"));

    // Every file and sub-folder, hidden ones too.
    put(project + "/h.tsr", "hidden");
    put(project + "/h/.state", "s");
    put(project + "/h/.cache/d.txt", "d");
    // The text is an output shared by all these calls. It is cleared before each, so that what is
    // found afterwards belongs to the call just made.
    error.clear();
    ASSERT_TRUE(copyResultFiles(project + "/h.tsr", project + "/target", error)) << error.toStdString();
    EXPECT_EQ(bytes(project + "/target/h/.state"), "s");
    EXPECT_EQ(bytes(project + "/target/h/.cache/d.txt"), "d");

    // A packed result already in the target is not replaced, but the result
    // file before it is.
    put(project + "/r.tsr", "newer");
    put(project + "/r.zip", "zip");
    put(project + "/target/r.zip", "old zip");
    error.clear();
    EXPECT_FALSE(copyResultFiles(project + "/r.tsr", project + "/target", error));
    EXPECT_EQ(error, "Could not copy the packed results (*.zip).");
    EXPECT_EQ(bytes(project + "/target/r.tsr"), "newer");
    EXPECT_EQ(bytes(project + "/target/r.zip"), "old zip");
    // The text goes back to "result", by which the last check recognises the file.
    put(project + "/r.tsr", "result");

    // Into its own folder, under another spelling of the path: refused, and
    // the result file is still there.
    error.clear();
    // "target/.." is the project folder itself. Replacing a file by removing the target first
    // would delete the source here, so both spellings have to be recognised as the same folder.
    EXPECT_FALSE(copyResultFiles(project + "/r.tsr", project + "/target/..", error));
    EXPECT_EQ(error, "Could not copy the result file (*.tsr).");
    EXPECT_EQ(bytes(project + "/r.tsr"), "result");
}

// A result file as an older release wrote it: single date and version tags,
// a bare geometry hash and comments.
const char* const olderResultFile =
    "<Date>20.10.2017</Date>\n"
    "<TessaroVersion>2017</TessaroVersion>\n"
    "<Command>\n  Hydrelo:SolveStokes\n</Command>\n"
    "<Description>\nFirst run // of the day\n</Description>\n"
    "<GeomHash>4711</GeomHash>\n"
    "<InputMap>\n  Mode 2\n  Solver:Tolerance 1e-5\n</InputMap>\n"
    "<ResultMap>\n  Permeability 1.5 [m^2]\n</ResultMap>\n"
    "<ParameterMap>\n  Operator old\n  Gone 1\n</ParameterMap>\n"
    "<LogMap>\n  Iterations 120\n</LogMap>\n"
    "<ResultInfoPage>\n<b>report</b>\n</ResultInfoPage>\n";

// Writes a parameter map into the current settings, reads it into a second command and compares
// the two.
TEST_F(GeneralCommandsTest, ChangeTSRParametersBlockReadsBackWithNestedKeysAndUnits)
{
    ChangeTSRParameters cmd;
    cmd.resultFileName = project + "/r.tsr";
    cmd.parameterMap.put("Operator", "me");
    cmd.parameterMap.put("Sample:Thickness", "0.5", "mm");
    SettingsMap& current = SettingsStore::instance().current;
    // An earlier, longer map must not survive behind the new count.
    current.put("Tessaro:ChangeTSRParameters:ParameterMap:Parameter3:Name", "Stale");
    current.setPrefix(cmd.name());
    ASSERT_TRUE(cmd.writeParameters(current));
    current.resetPrefix();
    // The map is stored as a numbered list from Parameter1 on, each with Name, Value and Unit. A
    // nested key such as "Sample:Thickness" is thus stored as a plain value and opens no block of
    // its own among the settings.
    EXPECT_EQ(current.getInt("Tessaro:ChangeTSRParameters:ParameterMap:NumberOfKeys"), 2);
    EXPECT_EQ(current.getString("Tessaro:ChangeTSRParameters:ParameterMap:Parameter2:Name"), "Sample:Thickness");
    EXPECT_EQ(current.getString("Tessaro:ChangeTSRParameters:ParameterMap:Parameter2:Value"), "0.5");
    EXPECT_EQ(current.getString("Tessaro:ChangeTSRParameters:ParameterMap:Parameter2:Unit"), "mm");
    EXPECT_FALSE(current.contains("Tessaro:ChangeTSRParameters:ParameterMap:Parameter3:Name"));

    ChangeTSRParameters copy;
    current.setPrefix(copy.name());
    ASSERT_TRUE(copy.readParameters(current));
    current.resetPrefix();
    // The written file name is relative to the project folder, so the expected name goes through
    // the same conversion before it is compared.
    QString recorded = project + "/r.tsr";
    toProjectRelativePath(recorded);
    EXPECT_EQ(copy.resultFileName, recorded);
    EXPECT_EQ(copy.parameterMap.keys(true), QStringList({"Operator", "Sample:Thickness"}));
    EXPECT_EQ(copy.parameterMap.getString("Operator"), "me");
    EXPECT_EQ(copy.parameterMap.getUnit("Operator"), "");
    EXPECT_DOUBLE_EQ(copy.parameterMap.getDouble("Sample:Thickness"), 0.5);
    EXPECT_EQ(copy.parameterMap.getUnit("Sample:Thickness"), "mm");

    SettingsMap negative;
    negative.put("ResultFileName", "r.tsr");
    // A negative count is taken as no parameters at all. Parameter1 is ignored, and the two
    // entries copy still held from the read before are gone too.
    negative.put("ParameterMap:NumberOfKeys", -3);
    negative.put("ParameterMap:Parameter1:Name", "Ignored");
    ASSERT_TRUE(copy.readParameters(negative));
    EXPECT_TRUE(copy.parameterMap.keys(true).isEmpty());
}

TEST_F(GeneralCommandsTest, ChangeTSRParametersNeedsAReadableTsrFile)
{
    put(project + "/r.TSR", "x");
    put(project + "/r.tsr.bak", "x");
    put(project + "/locked.tsr", "x");
    // With write permission alone, opening for reading fails for an ordinary user; the case is
    // added below only if it really does.
    QFile::setPermissions(project + "/locked.tsr", QFileDevice::WriteOwner);
    const bool canReadLocked = QFile(project + "/locked.tsr").open(QIODevice::ReadOnly);  // root reads anything
    struct Case
    {
        QString path;
        bool passes;
        QString error;
    };
    // The name test ignores letter case and accepts ".tsr" anywhere in the path: r.tsr.bak passes,
    // and a.TSR.d/r gets as far as the check for existence. "tsr" without its dot does not count.
    // The name is tested first, so r.txt is reported for its suffix although it does not exist
    // either.
    std::vector<Case> cases = {
        {project + "/r.TSR", true, ""},
        {project + "/r.tsr.bak", true, ""},
        {project + "/a.TSR.d/r", false, "File '" + project + "/a.TSR.d/r' does not exist."},
        {project + "/r.txt", false, "Unsupported file type, the suffix must be 'tsr'."},
        {project + "/tsr", false, "Unsupported file type, the suffix must be 'tsr'."},
        {project + "/none.tsr", false, "File '" + project + "/none.tsr' does not exist."},
    };
    if (!canReadLocked)
        cases.push_back({project + "/locked.tsr", false, "File '" + project + "/locked.tsr' could not be opened."});
    for (const Case& c : cases) {
        ChangeTSRParameters cmd;
        cmd.resultFileName = c.path;
        EXPECT_EQ(cmd.checkPreconditions(), c.passes) << c.path.toStdString();
        EXPECT_EQ(cmd.getErrorMessage(), c.error) << c.path.toStdString();
    }
    // A file that passes the name test but is no result file is left alone.
    ChangeTSRParameters bak;
    bak.resultFileName = project + "/r.tsr.bak";
    // run() is called without the preconditions, which this name would pass anyway. The refusal
    // comes from the content, and the file keeps its single letter.
    EXPECT_FALSE(bak.run());
    QFile kept(project + "/r.tsr.bak");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("x"));
}

// Changes an older result file through the registered command and then reads every section again,
// to show what is replaced and what is carried over.
TEST_F(GeneralCommandsTest, ChangeTSRParametersReplacesOnlyTheParameterMap)
{
    put(project + "/old.tsr", olderResultFile);
    SettingsMap& current = SettingsStore::instance().current;
    current.put("Tessaro:ChangeTSRParameters:ResultFileName", project + "/old.tsr");
    current.put("Tessaro:ChangeTSRParameters:ParameterMap:NumberOfKeys", 2);
    current.put("Tessaro:ChangeTSRParameters:ParameterMap:Parameter1:Name", "Operator");
    current.put("Tessaro:ChangeTSRParameters:ParameterMap:Parameter1:Value", "new");
    current.put("Tessaro:ChangeTSRParameters:ParameterMap:Parameter1:Unit", "");
    current.put("Tessaro:ChangeTSRParameters:ParameterMap:Parameter2:Name", "Sample:Thickness");
    current.put("Tessaro:ChangeTSRParameters:ParameterMap:Parameter2:Value", "0.5");
    current.put("Tessaro:ChangeTSRParameters:ParameterMap:Parameter2:Unit", "mm");
    auto cmd = createCmd("Tessaro:ChangeTSRParameters");
    ASSERT_NE(cmd, nullptr);
    ASSERT_TRUE(runCmd(*cmd)) << cmd->getErrorMessage().toStdString();

    const ResultInfo info(project + "/old.tsr");
    ASSERT_TRUE(info.isValid());
    SettingsMap parameters = info.getParameterMap();
    // The old key "Gone" is missing: the new map takes the place of the old one and is not merged
    // into it.
    EXPECT_EQ(parameters.keys(true), QStringList({"Operator", "Sample:Thickness"}));
    EXPECT_EQ(parameters.getString("Operator"), "new");
    EXPECT_EQ(parameters.getUnit("Sample:Thickness"), "mm");
    EXPECT_EQ(info.getCommandName(), "Hydrelo:SolveStokes");
    // Text from "//" on counts as a comment, so "First run // of the day" is read as "First run".
    EXPECT_EQ(info.getDescription().trimmed(), "First run");
    // The bare hash and the single date tag of the older layout are still found after the file has
    // been written again.
    EXPECT_EQ(info.getGeometryHash(), 4711);
    EXPECT_EQ(info.getHeader().getCreationDate(), QDate(2017, 10, 20));
    EXPECT_EQ(info.getInfoPage().trimmed(), "<b>report</b>");
    SettingsMap input = info.getInputMap();
    EXPECT_EQ(input.getInt("Mode"), 2);
    EXPECT_DOUBLE_EQ(input.getDouble("Solver:Tolerance"), 1e-5);
    SettingsMap results = info.getResultMap();
    EXPECT_DOUBLE_EQ(results.getDouble("Permeability"), 1.5);
    EXPECT_EQ(results.getUnit("Permeability"), "m^2");
    SettingsMap log = info.getLogMap();
    EXPECT_EQ(log.getInt("Iterations"), 120);

    // A file that vanished after the checks makes the run fail and creates nothing.
    ChangeTSRParameters gone;
    gone.resultFileName = project + "/gone.tsr";
    EXPECT_FALSE(gone.run());
    EXPECT_FALSE(QFileInfo::exists(project + "/gone.tsr"));
}

// Starts programs directly and checks the ways a start or a run can fail, each with a new command.
TEST_F(GeneralCommandsTest, ShellCommandRunsTheProgramWithoutAShell)
{
    RunShellCommandCmd cmd;
    cmd.linuxCommandName = "/bin/sh";
    // Passed as one argument each: the ";" reaches sh as text, not as a separator.
    cmd.arguments = "-c \"printf %s $0 > out.txt\" \"a;touch hacked\"";
    ASSERT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.run());
    // sh splits the unquoted $0 at its blank into "a;touch" and "hacked". printf applies %s to
    // each in turn, which joins them without the blank.
    EXPECT_EQ(bytes(project + "/out.txt"), "a;touchhacked");
    EXPECT_FALSE(QFileInfo::exists(project + "/hacked"));

    RunShellCommandCmd failing;
    // The program starts and ends normally, but its exit code is not 0, which is enough for run()
    // to fail.
    failing.linuxCommandName = "false";
    EXPECT_FALSE(failing.run());

    RunShellCommandCmd crashing;
    crashing.linuxCommandName = "/bin/sh";
    // $$ is the process ID of the shell, so it ends itself with a signal. This is reported
    // differently from an exit code other than 0.
    crashing.arguments = "-c \"kill -SEGV $$\"";
    EXPECT_FALSE(crashing.run());
    EXPECT_EQ(crashing.getErrorMessage(), "'/bin/sh' ended abnormally.");

    RunShellCommandCmd missing;
    missing.linuxCommandName = "no-such-program-here";
    // A name that cannot be found fails in run(), when the program is to be started.
    EXPECT_FALSE(missing.run());
    EXPECT_TRUE(missing.getErrorMessage().startsWith("Could not start 'no-such-program-here'"));

    RunShellCommandCmd control;
    // A line break in the program name is refused by the precondition check, before any start.
    control.linuxCommandName = "ls\nrm";
    EXPECT_FALSE(control.checkPreconditions());

    // The switch is static and so applies to every command of this type: while it is on, even the
    // harmless "true" is refused. It has to be turned off again, or later tests could run no shell
    // commands.
    RunShellCommandCmd::setRemoteMacroActive(true);
    RunShellCommandCmd remote;
    remote.linuxCommandName = "true";
    EXPECT_FALSE(remote.checkPreconditions());
    RunShellCommandCmd::setRemoteMacroActive(false);
}

}  // namespace
}  // namespace tessaro
