/*
 * Starts the built program as a separate process and checks what a user of the command line sees:
 * exit codes, console text, log and settings files, and results. Tests write macros or binary
 * input into a folder of their own, run the program there and read the files back. Runs within one
 * test share a settings folder unless they name another, and several tests use this to store
 * settings between two starts. Command-line runs are awaited to their end, while tests of the
 * window start the process themselves and kill it. In the macro tests exit code 1 stands for a
 * failed execution and 2 for a failed check.
 */
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

struct ProgramRun
{
    // No exit code the tests expect is -1, so a default-made value cannot be taken for a
    // successful run.
    int exitCode = -1;
    QString output;
};

// Runs the program in a fresh folder with a fresh settings folder below it.
class ProgramTest : public ::testing::Test
{
protected:
    // A new fixture is made for each test, so only a static counter can number the folders run1,
    // run2 and so on. The settings folder is left to the program, or to a test that wants to fill
    // it beforehand.
    void SetUp() override
    {
        static int counter = 0;
        folder = QString::fromStdString(testing::testDir().string()) + QStringLiteral("/run%1").arg(++counter);
        QDir().mkpath(folder);
    }

    // An empty settings folder stands for the one below the test's folder. Later runs of the same
    // test therefore find the settings and logs of earlier ones; pass another path to avoid that.
    ProgramRun run(const QStringList& arguments, const QString& settingsFolder = QString())
    {
        const testing::AppProgramRun result =
            testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), folder, arguments,
                                   settingsFolder.isEmpty() ? folder + "/settings" : settingsFolder, 20000);
        return {result.exitCode, result.output};
    }

    // Adds the header and the macro section, so callers pass the commands only. The file is closed
    // on return, before a run can read it.
    void writeMacro(const QString& name, const QString& macro)
    {
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("<Header>\n  Release 2017\n</Header>\n<Macro>\n" + macro + "\n</Macro>\n").toUtf8());
    }

    QString folder;
};

TEST_F(ProgramTest, InformationOptionsPrintAndEndWithoutWaiting)
{
    // Measures the two starts together, so both have to end within ten seconds.
    QElapsedTimer clock;
    clock.start();
    const ProgramRun version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, "2017\n");
    const ProgramRun help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.output.startsWith("\n Tessaro 2017 Revision ")) << help.output.toStdString();
    EXPECT_LT(clock.elapsed(), 10000);

    // The option that worked alone is refused after -s, and the complete output is compared, so
    // nothing else may be printed.
    const ProgramRun unknown = run({"-s", "--version"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.output, "\nunknown option: --version\n\n");
    const ProgramRun argument = run({"a.inc"});
    EXPECT_EQ(argument.exitCode, 1);
    EXPECT_TRUE(argument.output.startsWith("\nunknown argument: a.inc - only ")) << argument.output.toStdString();
    // The four runs share this settings folder, so its absence shows that the information options
    // create nothing either.
    EXPECT_FALSE(QFileInfo::exists(folder + "/settings")) << "nothing is set up for a bad command line";
}

TEST_F(ProgramTest, MacroRunsFromTheQueueWithItsResultFiles)
{
    writeMacro("run.tmc", "Tessaro:MakeEmptyGeometry {\n<Domain>\nDomainMode VoxelNumber\nNX 10\nNY 12\nNZ 14\n"
                          "VoxelLength 2e-06\nOverlapMode OverlapMaterial\n<Material>\nName Air\nType Fluid\n"
                          "</Material>\n</Domain>\n}\nTessaro:Hash { FileName hash.tsr }");
    // The macro holds two commands, yet four are reported below: --create-tst adds the SaveFile
    // that writes final.tst, and Terminate ends the queue.
    const ProgramRun result = run({"-s", "run.tmc", "--create-tst=final.tst"});
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    // Between the two lines the core may report materials that the data base
    // does not know.
    const qsizetype modeLine = result.output.indexOf("## interactive mode = false\n");
    ASSERT_GE(modeLine, 0) << result.output.toStdString();
    // The search starts at the mode line, so the macro line has to follow it. If the text is
    // missing indexOf() gives -1, which is never greater than a position of 0 or more.
    EXPECT_GT(result.output.indexOf("\nexecuting tmc file run.tmc\n", modeLine), modeLine);
    // Compared as one piece of text, which fixes the order of the four commands and allows no
    // other output between them.
    EXPECT_TRUE(result.output.contains("\nSuccessfully executed Tessaro:MakeEmptyGeometry.\n"
                                       "\nSuccessfully executed Tessaro:Hash.\n"
                                       "\nSuccessfully executed Tessaro:SaveFile.\n"
                                       "\nSuccessfully executed Tessaro:Terminate.\n"))
        << result.output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + "/final.tst"));
    EXPECT_FALSE(result.output.contains("Executing Macro ...")) << "-s switches the progress bars off";

    const ResultInfo hash(folder + "/hash.tsr");
    ASSERT_TRUE(hash.isValid());
    EXPECT_EQ(hash.getCommandName(), "Tessaro:Hash");
    EXPECT_EQ(hash.getNX(), 10);
    EXPECT_EQ(hash.getNZ(), 14);
    // The result stores the hash as text in its map and also offers it as a number; both have to
    // agree.
    EXPECT_EQ(hash.getResultMap().getString("Hash"), QString::number(hash.getGeometryHash()));

    // The log file with its header, and the start-up settings with the
    // built-in defaults written at the end.
    const QStringList logs = QDir(folder + "/settings/log").entryList({"*.log"});
    // The settings folder was new, so one start has to leave exactly one log file. The entry is
    // used by index below, which is why this is an ASSERT.
    ASSERT_EQ(logs.size(), 1);
    QFile log(folder + "/settings/log/" + logs[0]);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.startsWith(QString(62, '#') + "\n## Log file for Tessaro 2017\n## Revision: ")) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains("--- Start Tessaro:Hash ---"));
    const QStringList settings = QDir(folder + "/settings").entryList({"Tessaro2017-Rev*-StartupSettings.tps"});
    ASSERT_EQ(settings.size(), 1);
    // The run's expert settings file ends with the run.
    EXPECT_EQ(QDir(folder + "/settings/ExpertSettings").entryList({"ExpertSettings_pid*"}), QStringList());
}

TEST_F(ProgramTest, MacroThatRunsItselfEndsWithTheCheckError)
{
    // The file names itself. Exit code 2 and the wording show that the loop is found while the
    // macro is checked, before a command runs.
    writeMacro("self.tmc", "Tessaro:ExecuteMacro { FileName self.tmc }");
    const ProgramRun result = run({"-s", "self.tmc"});
    EXPECT_EQ(result.exitCode, 2) << result.output.toStdString();
    EXPECT_TRUE(result.output.contains("Macro check terminated with error:")) << result.output.toStdString();
    EXPECT_TRUE(result.output.contains("self.tmc' runs itself: ")) << result.output.toStdString();
}

TEST_F(ProgramTest, ExampleMacroSavesAndHashesAnEmptyStructure)
{
    // Without -s the console progress bar follows the queue.
    const ProgramRun result = run({QString::fromUtf8(TESSARO_SOURCE_DIR) + "/app/main/examples/EmptyStructureHash.tmc"});
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_TRUE(result.output.contains("\rExecuting Macro ...")) << result.output.toStdString();
    // The macro lies in the source tree, but its relative file names are resolved against the
    // folder the program was started in, so the results appear here.
    EXPECT_TRUE(QFileInfo::exists(folder + "/empty.tst"));
    const ResultInfo hash(folder + "/hash.tsr");
    ASSERT_TRUE(hash.isValid());
    EXPECT_EQ(hash.getNX(), 40);
    EXPECT_EQ(hash.getNY(), 30);
    EXPECT_EQ(hash.getNZ(), 20);
}

TEST_F(ProgramTest, HiddenWindowForRenderingAndUncreatableFolders)
{
    // Both commands work with next to nothing in their blocks: the empty one leaves every value of
    // the geometry to the defaults.
    writeMacro("hash.tmc", "Tessaro:MakeEmptyGeometry { }\nTessaro:Hash { FileName h.tsr }");
    const ProgramRun rendering = run({"-s", "--enable-rendering", "hash.tmc"});
    EXPECT_EQ(rendering.exitCode, 0) << rendering.output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + "/h.tsr"));
    // A window, even a hidden one, starts the update check.
    const QStringList logs = QDir(folder + "/settings/log").entryList({"*.log"});
    ASSERT_EQ(logs.size(), 1);
    QFile log(folder + "/settings/log/" + logs[0]);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("No release server is configured"));

    // An ordinary file takes the place of a parent folder. Creating a folder below it fails
    // whatever rights the user has, which removing write permission would not guarantee.
    QFile blocker(folder + "/plain");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Uses the macro that has just succeeded, so only the settings folder can be the reason for
    // the failure.
    const ProgramRun blocked = run({"-s", "hash.tmc"}, folder + "/plain/settings");
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_TRUE(blocked.output.startsWith("Could not create the folder '" + folder + "/plain/settings'."))
        << blocked.output.toStdString();
}

// The scene include file comes from the 3D view of the (hidden) window; a
// command-line run without a window has no view to write it.
TEST_F(ProgramTest, SceneIncludeFileNeedsTheWindowsView)
{
    writeMacro("scene.tmc", "Tessaro:MakeEmptyGeometry { }\nTessaro:SaveFile { FileName scene.inc }");
    const ProgramRun window = run({"-s", "--enable-rendering", "scene.tmc"});
    // The hidden window changes nothing in how the run ends: it still ends by itself with exit
    // code 0.
    EXPECT_EQ(window.exitCode, 0) << window.output.toStdString();
    QFile scene(folder + "/scene.inc");
    ASSERT_TRUE(scene.open(QIODevice::ReadOnly | QIODevice::Text)) << window.output.toStdString();
    const QByteArray text = scene.readAll();
    EXPECT_TRUE(text.startsWith("union {\n")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("}\n")) << text.toStdString();
    scene.close();
    // Removed so that the last check of this test speaks about the console run alone and not about
    // the file written here.
    QFile::remove(folder + "/scene.inc");

    const ProgramRun console = run({"-s", "scene.tmc"});
    EXPECT_NE(console.exitCode, 0) << console.output.toStdString();
    EXPECT_TRUE(console.output.contains("Saving '.inc' files needs the 3D view, which this run does not have."))
        << console.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + "/scene.inc"));
}

// Offscreen supports no OpenGL widget, whether or not a display lends it a
// context (under a virtual X server it does): the shown window, its 3D view
// without a context, stays up (stored materials keep the first-start notice
// from holding the start before the window is shown).
TEST_F(ProgramTest, WindowStartWithoutOpenGLStaysUp)
{
    // The folder is made by hand because the settings have to be there before the first proper
    // start.
    QDir().mkpath(folder + "/settings");
    // The settings file carries the program's revision in its name, so the program is asked for
    // it. The output ends with a line break, which trimmed() takes off before it would become part
    // of the file name.
    const ProgramRun revision = run({"--revision"});
    ASSERT_EQ(revision.exitCode, 0);
    QFile stored(folder + "/settings/Tessaro2017-Rev" + revision.output.trimmed() + "-StartupSettings.tps");
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    stored.write("ConstituentMaterials:Material00:ThermalConductivity:Beta 0 [W/(m K)]\n"
                 "ConstituentMaterials:Material00:Type Pore\n"
                 "ConstituentMaterials:Material01:Name Manual\n"
                 "ConstituentMaterials:Material02:Name Manual\n"
                 "ConstituentMaterials:Material03:Name Manual\n");
    stored.close();
    // The process is started directly, since run() returns only after the program has ended, and
    // this window is meant to stay open.
    QProcess process;
    testing::startAppProgram(process, QString::fromUtf8(TESSARO_APP_PROGRAM), folder, {}, folder + "/settings");
    ASSERT_TRUE(process.waitForStarted(5000));
    // waitForFinished() returns false when the time runs out. Here that is the success: after 1.5
    // seconds the program is still running and has not crashed or closed.
    EXPECT_FALSE(process.waitForFinished(1500)) << process.readAll().toStdString();
    // The program does not end by itself, so it is killed, and the second wait makes sure that it
    // is gone before its QProcess object is destroyed.
    process.kill();
    process.waitForFinished(5000);
}

// In window mode a result file named on the command line goes through the
// load-result command, whose checks refuse a missing file.
TEST_F(ProgramTest, WindowStartLoadsTheNamedResultThroughItsCommand)
{
    QProcess process;
    testing::startAppProgram(process, QString::fromUtf8(TESSARO_APP_PROGRAM), folder, {"missing.tsr"},
                             folder + "/settings");
    ASSERT_TRUE(process.waitForStarted(5000));
    QString text;
    QElapsedTimer clock;
    clock.start();
    // The message appears in the log at a moment the test cannot know, so the file is read again
    // and again until the text is there or 15 seconds have passed.
    while (!text.contains("does not exist.") && clock.elapsed() < 15000) {
        // Serves as the pause between two looks at the log and lets QProcess handle its events
        // meanwhile. If the program has ended the wait returns at once.
        process.waitForFinished(250);
        const QStringList logs = QDir(folder + "/settings/log").entryList({"*.log"});
        // value(0) gives an empty string for an empty list where an index would be out of range.
        // The path then names the folder, and the test for an empty list keeps it from being
        // opened.
        QFile log(folder + "/settings/log/" + logs.value(0));
        if (!logs.isEmpty() && log.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(log.readAll());
    }
    // Killed before the check, so a failure does not leave a window process behind.
    process.kill();
    process.waitForFinished(5000);
    EXPECT_TRUE(text.contains("missing.tsr' does not exist.")) << text.toStdString();
}

TEST_F(ProgramTest, StoredSettingsAreMergedOverTheDefaults)
{
    QDir().mkpath(folder + "/settings");
    // A stored waiting time of 0 replaces the default of 20; the rest stays.
    const ProgramRun first = run({"--revision"});
    ASSERT_EQ(first.exitCode, 0);
    QFile stored(folder + "/settings/Tessaro2017-Rev" + first.output.trimmed() + "-StartupSettings.tps");
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    // Only the two thread keys are stored. The 20 found for WaitingTime below can therefore come
    // only from the built-in defaults, and the 3 threads only from this file.
    stored.write("Tessaro:Preferences:SpecifyThreadNumber true\nTessaro:Preferences:NumberOfThreads 3\n");
    stored.close();
    // The block is empty, so the macro itself supplies no thread number.
    writeMacro("noop.tmc", "Tessaro:Preferences { }");
    const ProgramRun result = run({"-s", "noop.tmc"});
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    const QStringList logs = QDir(folder + "/settings/log").entryList({"*.log"});
    ASSERT_EQ(logs.size(), 1);
    QFile log(folder + "/settings/log/" + logs[0]);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains("Set number of threads to 3.\n"));
    // The name and the value may be set apart by any amount of white space, so the pattern does
    // not depend on how the columns are aligned.
    EXPECT_TRUE(text.contains(QRegularExpression("WaitingTime\\s+20")));
}

// A macro run works in the folder it was started from, not in the project
// folder the stored settings would choose.
TEST_F(ProgramTest, MacroRunTakesTheStartFolderAsProjectFolder)
{
    QDir().mkpath(folder + "/settings");
    // The folder has to exist. Otherwise a run that wrongly chose it might fail for that reason
    // and not show where it would have written.
    QDir().mkpath(folder + "/fixed");
    const ProgramRun first = run({"--revision"});
    ASSERT_EQ(first.exitCode, 0);
    QFile stored(folder + "/settings/Tessaro2017-Rev" + first.output.trimmed() + "-StartupSettings.tps");
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    // Stores a fixed project folder that differs from the start folder, so the two possible places
    // for hash.tsr can be told apart.
    stored.write(("Tessaro:ChangeProjectFolder:Mode 2\nTessaro:ChangeProjectFolder:FixedFolderName " + folder +
                  "/fixed\n")
                     .toUtf8());
    stored.close();
    writeMacro("run.tmc", "Tessaro:MakeEmptyGeometry {\n<Domain>\nDomainMode VoxelNumber\nNX 4\nNY 4\nNZ 4\n"
                          "VoxelLength 1e-06\nOverlapMode OverlapMaterial\n<Material>\nName Air\nType Fluid\n"
                          "</Material>\n</Domain>\n}\nTessaro:Hash { FileName hash.tsr }");
    const ProgramRun result = run({"-s", "run.tmc"});
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + "/hash.tsr"));
    // Together with the line above this shows that the file was written once, in the start folder,
    // and not in both places.
    EXPECT_FALSE(QFileInfo::exists(folder + "/fixed/hash.tsr"));
}

// The colour file of a saved ".tvs" carries the colour options' colours
// (here a stored user colour of ID 3), a channel over 256.
TEST_F(ProgramTest, SavedTvsCarriesTheColourOptionsColours)
{
    QDir().mkpath(folder + "/settings");
    const ProgramRun first = run({"--revision"});
    ASSERT_EQ(first.exitCode, 0);
    QFile stored(folder + "/settings/Tessaro2017-Rev" + first.output.trimmed() + "-StartupSettings.tps");
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    // The three channels differ, so a mixed-up order would show in the checks below.
    stored.write("Tessaro:ColorOptions:MaterialColors:Material03RGB 255,128,0\n");
    stored.close();
    writeMacro("tvs.tmc", "Tessaro:MakeEmptyGeometry { }\nTessaro:SaveFile { FileName colours.tvs }");
    const ProgramRun result = run({"-s", "tvs.tmc"});
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    QFile colours(folder + "/colours.tvc");
    ASSERT_TRUE(colours.open(QIODevice::ReadOnly));
    const QByteArray bytes = colours.readAll();
    // 16 materials with 4 floats of 4 bytes make 256 bytes. The size is asserted first because the
    // copy below reads at a fixed position.
    ASSERT_EQ(bytes.size(), 16 * 4 * 4);
    float record[4];
    // A record takes 16 bytes, so that of ID 3 starts at byte 48. The bytes are copied into floats
    // since the buffer need not be aligned for reading them in place.
    std::memcpy(record, bytes.constData() + 3 * 16, sizeof record);
    // Channels are divided by 256 and not by 255: 255 becomes 0.99609375 and 128 becomes exactly
    // 0.5. The fourth value is 1.
    EXPECT_FLOAT_EQ(record[0], 255.0f / 256.0f);
    EXPECT_FLOAT_EQ(record[1], 0.5f);
    EXPECT_FLOAT_EQ(record[2], 0.0f);
    EXPECT_FLOAT_EQ(record[3], 1.0f);
}

// A first start copies the installation's material data base into the fresh
// settings folder: the default materials (air in the pores, glass) are found
// with their values, so neither the start nor the flow command resets them to
// "Manual" in an information box, and the flow solver runs on the defaults
// without typed fluid values. The structure names the two materials only.
TEST_F(ProgramTest, FirstStartFindsTheDefaultMaterialsAndFlowRunsOnThem)
{
    // Plates across z, 4 x 4 voxels of 2 um: 12 voxels of air, 1 of glass.
    const int h = 12;
    // The voxel length in metres. It has to match VoxelLength in the text part of the file, since
    // the expected permeability is computed from it.
    const double a = 2e-6;
    QByteArray runs;
    // Each of the 16 columns is the same four bytes: 12 voxels of ID 0, then 1 voxel of ID 1,
    // which makes the 13 layers given in the header. The length 4 is passed explicitly because the
    // second byte is zero and would otherwise end the string.
    for (int column = 0; column < 4 * 4; ++column)
        runs += QByteArray("\x0c\x00\x01\x01", 4);  // (count, ID) pairs along z
    const QByteArray map = "ConstituentMaterials:Material00:Name Air\nConstituentMaterials:Material00:Type Fluid\n"
                           "ConstituentMaterials:Material01:Name Glass\nConstituentMaterials:Material01:Type Solid\n"
                           "VoxelLength 2e-06\n";
    // The first number is where the text part begins: 4 bytes of "tst1", 16 bytes of this header
    // and 64 bytes of columns give 84. The other three are the sizes 4, 4 and 13.
    const std::uint32_t header[4] = {std::uint32_t(20 + runs.size()), 4, 4, std::uint32_t(h + 1)};
    QFile tst(folder + "/plates.tst");
    ASSERT_TRUE(tst.open(QIODevice::WriteOnly));
    tst.write("tst1");
    tst.write(reinterpret_cast<const char*>(header), sizeof header);
    tst.write(runs + map);
    // The file object lives until the end of the test, so it has to be closed for the program to
    // find the whole file.
    tst.close();
    // The flow is solved along x only, which is along the plates. The macro gives no fluid values,
    // so those of Air have to come from the material data base.
    writeMacro("plates.tmc",
               "Tessaro:LoadFile {\n  FileName plates.tst\n}\nHydrelo:SolveDORizize {\n  <SolverData>\n"
               "    DirectionEnabledX 1\n    DirectionEnabledY 0\n    DirectionEnabledZ 0\n    AddInletOutlet false\n"
               "    UseResidual true\n    Residual 1e-9\n    UseTolerance false\n    MaxNumberOfIterations 200000\n"
               "    FileName EJ.tsr\n    <Parallelization>\n      Mode SEQUENTIAL\n    </Parallelization>\n"
               "  </SolverData>\n}");

    const ProgramRun result = run({"-s", "plates.tmc"});
    // Asserted, since without a finished run neither the messages nor the permeability would mean
    // anything.
    ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    const std::string output = result.output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + "/settings/MaterialDataBase/Air.txt"));
    EXPECT_FALSE(result.output.contains("was not found in the selected data-base")) << output;
    EXPECT_FALSE(result.output.contains("Set material to 'Manual'")) << output;
    EXPECT_FALSE(result.output.contains("Constituent Materials")) << output;
    EXPECT_TRUE(result.output.contains("Successfully executed Hydrelo:SolveDORizize.")) << output;
    // Plane Poiseuille flow along the plates, phi h^2 a^2 / 12.
    const ResultInfo info(folder + "/EJ.tsr");
    ASSERT_TRUE(info.isValid()) << output;
    SettingsMap results = info.getResultMap();
    // The cast makes the first division one of doubles; as integers 12 / 13 would be 0. The
    // porosity 12/13 times 144 times 4e-12, divided by 12, gives about 4.43e-11, and the next
    // check allows 2 percent around it.
    const double expected = double(h) / (h + 1) * h * h * a * a / 12.0;
    EXPECT_NEAR(results.getDouble("Permeability11"), expected, 0.02 * expected);
}

TEST_F(ProgramTest, ExecutionAndCheckErrorsGiveTheirExitCodes)
{
    // The block itself is correct, so the macro passes the check. What is missing is a structure,
    // and that is noticed only when the command's turn comes, hence exit code 1.
    writeMacro("fail.tmc", "Tessaro:Hash { FileName h.tsr }");
    const ProgramRun failed = run({"-s", "fail.tmc"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.output.contains("ERR_CMD: Command-line macro execution error:\n"
                                       "ERR_CMD:   Parser: checking of command 1: Tessaro:Hash failed:\n"
                                       "ERR_CMD:   No geometry created yet.\n"))
        << failed.output.toStdString();

    // The same command with a key it does not know. This is found before anything runs, so the
    // exit code is 2 and the missing structure is not mentioned.
    writeMacro("bad.tmc", "Tessaro:Hash { FileName h.tsr\nColour red }");
    const ProgramRun bad = run({"-s", "bad.tmc"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.output.contains("ERR_CHECK: Macro check terminated with error:\n"
                                    "ERR_CHECK:   Cmd Queue: pre-checking of command no 1 'Tessaro:Hash' failed:\n"
                                    "ERR_CHECK:   Key 'Colour' in input map is not needed.\n"))
        << bad.output.toStdString();

    // A macro command whose block names no macro is a check error too.
    writeMacro("nameless.tmc", "Tessaro:ExecuteMacro { Value 1 }");
    const ProgramRun nameless = run({"-s", "nameless.tmc"});
    EXPECT_EQ(nameless.exitCode, 2) << nameless.output.toStdString();
    EXPECT_TRUE(nameless.output.contains("ERR_CHECK:   Cmd Queue: error in reading map of ExecuteMacro command:\n"
                                         "ERR_CHECK:   ExecuteMacro: Missing key 'FileName'"))
        << nameless.output.toStdString();

    // A macro file that cannot be opened counts as a check error as well.
    const ProgramRun missing = run({"-s", "missing.tmc"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.output.contains("ERR_CHECK:   Could not open file 'missing.tmc'.\n"));

    // --check parses and pre-checks, and runs nothing.
    writeMacro("good.tmc", "Tessaro:Hash { FileName h.tsr }");
    // The macro has the same text as fail.tmc, which ended with 1 above. Exit code 0 here shows
    // that --check stops before the execution, where the missing structure would matter.
    const ProgramRun checked = run({"-s", "good.tmc", "--check"});
    EXPECT_EQ(checked.exitCode, 0) << checked.output.toStdString();
    EXPECT_FALSE(checked.output.contains("Successfully executed Tessaro:Hash"));
}

// A field container with one scalar image "Pressure" of nx * ny * nz floats
// (value of voxel i: i / 2) that claims to belong to another structure.
QByteArray pressureContainer(int nx, int ny, int nz)
{
    const int count = nx * ny * nz;
    // A list of pairs and not a map, because the lines have to keep this order in the file.
    const QList<QPair<QByteArray, QByteArray>> entries = {
        {"TufVersion", "VAP1"}, {"HeaderLength", "512"}, {"Nx", QByteArray::number(nx)},
        {"Ny", QByteArray::number(ny)}, {"Nz", QByteArray::number(nz)}, {"VoxelLength", "1e-06"},
        {"StructureHash", "1"}, {"NumberOfImages", "1"}, {"NamesOfImages", "Pressure"}, {"EntriesOfImages", "1"},
        {"Image1:Names", "p"}, {"Image1:Types", "float"}, {"Image1:Units", "Pa"}, {"Image1:Grids", "center"},
        {"Image1:Order", "field"}, {"Image1:Meaning", "scalar"}};
    QByteArray header;
    for (const auto& [key, value] : entries)
        header += key + ' ' + value + '\n';
    // The text has to leave room for the closing zero byte. The check is an EXPECT because an
    // ASSERT returns without a value, which this function does not permit.
    EXPECT_LT(header.size(), 511);
    // Fills the header with spaces up to 511 bytes and ends it with a zero byte, giving exactly
    // the 512 bytes that HeaderLength states. The values begin right after it.
    header += QByteArray(511 - header.size(), ' ') + '\0';
    // The memory may start uninitialised because the loop writes each of its bytes. For 4 x 3 x 2
    // voxels that is 24 floats or 96 bytes, with values from 0 to 11.5; halves are exact in a
    // float.
    QByteArray values(count * int(sizeof(float)), Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        const float v = 0.5f * float(i);
        std::memcpy(values.data() + i * int(sizeof(float)), &v, sizeof(float));
    }
    return header + values;
}

TEST_F(ProgramTest, MacroMakesAVideoOfAnImageFolderWithTheEncoderOnPath)
{
    // A stand-in encoder records its arguments and writes the video file.
    QDir().mkpath(folder + "/bin");
    // It has to carry the encoder's usual name, since the program is to find it through the search
    // path.
    QFile encoder(folder + "/bin/ffmpeg");
    ASSERT_TRUE(encoder.open(QIODevice::WriteOnly));
    // Writes its arguments one per line into the working folder and then the word "video" into the
    // file named by its last argument. Taking the last argument this way is bash syntax, so plain
    // sh would not do.
    encoder.write("#!/usr/bin/env bash\nprintf '%s\\n' \"$@\" > ffmpeg_args.txt\nprintf video > \"${@: -1}\"\n");
    encoder.close();
    // A new file is not executable, and without this right the search through PATH would pass it
    // over.
    encoder.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(folder + "/frames");
    QImage frame(16, 16, QImage::Format_RGB32);
    frame.fill(Qt::red);
    ASSERT_TRUE(frame.save(folder + "/frames/a.png"));
    ASSERT_TRUE(frame.save(folder + "/frames/b.png"));
    writeMacro("video.tmc", "Emitrex:ExportMPGCmd {\nFileName " + folder + "/shots.mp4\nVideoMode 1\nRepeatFrames 2\n"
                            "VideoQuality 0\nQualityPattern IBP\nDirName " + folder + "/frames\nKeepImages true\n}");
    const QByteArray path = qgetenv("PATH");
    // The folder goes in front of the old path, so a real ffmpeg on the machine is not used, while
    // bash and other tools are still found. The program is meant to inherit this variable from the
    // test process.
    qputenv("PATH", QFile::encodeName(folder + "/bin") + ':' + path);
    const ProgramRun result = run({"-s", "video.tmc"});
    // Restored straight after the run and before any check, so a failing ASSERT cannot leave the
    // changed path to later tests.
    qputenv("PATH", path);
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    QFile video(folder + "/shots.mp4");
    ASSERT_TRUE(video.open(QIODevice::ReadOnly)) << result.output.toStdString();
    EXPECT_EQ(video.readAll(), "video");
    QFile arguments(folder + "/ffmpeg_args.txt");
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    const QStringList args = QString::fromUtf8(arguments.readAll()).split('\n');
    // The number follows its option. If the option were missing, indexOf() would give -1 and the
    // first argument would be compared, which fails as well. Two images shown twice each make the
    // 4 frames.
    EXPECT_EQ(args.value(args.indexOf("-frames:v") + 1), "4");
    // Two images, each twice; the source images stay as asked.
    EXPECT_EQ(QDir(folder + "/frames").entryList({"*.png"}).size(), 2);
}

TEST_F(ProgramTest, MacroLoadsAndDeletesAVolumeFieldOfTheCore)
{
    QFile field(folder + "/pressure.vap");
    ASSERT_TRUE(field.open(QIODevice::WriteOnly));
    // The sizes are those of the structure the macro creates, but the stored structure hash of 1
    // is not its hash, which is what leads to the question checked below.
    field.write(pressureContainer(4, 3, 2));
    field.close();
    writeMacro("field.tmc", "Tessaro:MakeEmptyGeometry {\n<Domain>\nDomainMode VoxelNumber\nNX 4\nNY 3\nNZ 2\n"
                            "VoxelLength 1e-06\nOverlapMode OverlapMaterial\n</Domain>\n}\n"
                            "Tessaro:LoadVolumeField {\nFileName pressure.vap\nFileName2\nComponentsToLoad ALL\n}\n"
                            "Tessaro:DeleteVolumeField { }");
    const ProgramRun result = run({"-s", "field.tmc"});
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    // The foreign hash is asked about through the core, and Yes is the answer
    // in command-line mode.
    EXPECT_TRUE(result.output.contains("\n** Question **\n Wrong Hash\n File not computed for this structure. Continue?\n"))
        << result.output.toStdString();
    // The two messages are compared as one text, so the field is deleted directly after it was
    // loaded.
    EXPECT_TRUE(result.output.contains("\nSuccessfully executed Tessaro:LoadVolumeField.\n"
                                       "\nSuccessfully executed Tessaro:DeleteVolumeField.\n"))
        << result.output.toStdString();

    // A missing file fails the command's check: an execution error.
    writeMacro("missing.tmc", "Tessaro:MakeEmptyGeometry { }\n"
                              "Tessaro:LoadVolumeField {\nFileName none.vap\nFileName2\nComponentsToLoad ALL\n}");
    const ProgramRun missing = run({"-s", "missing.tmc"});
    // The macro is well formed, so the exit code is 1 and not the 2 of a check error.
    EXPECT_EQ(missing.exitCode, 1) << missing.output.toStdString();
    EXPECT_TRUE(missing.output.contains("File 'none.vap' does not exist.")) << missing.output.toStdString();
}

// The raw values of a loaded field read into numpy with the sizes of the
// field file's own header.
TEST_F(ProgramTest, LoadedFieldSavedAsRawReadsWithItsHeadersSizes)
{
    QFile field(folder + "/pressure.vap");
    ASSERT_TRUE(field.open(QIODevice::WriteOnly));
    // Voxel i holds i / 2, so a value in the raw file tells which voxel it came from.
    field.write(pressureContainer(4, 3, 2));
    field.close();
    writeMacro("raw.tmc", "Tessaro:MakeEmptyGeometry {\n<Domain>\nDomainMode VoxelNumber\nNX 4\nNY 3\nNZ 2\n"
                          "VoxelLength 1e-06\nOverlapMode OverlapMaterial\n</Domain>\n}\n"
                          "Tessaro:LoadVolumeField {\nFileName pressure.vap\nFileName2\nComponentsToLoad ALL\n}\n"
                          "Tessaro:SaveTUFAsRAW {\nFileName pressure.raw\nFieldName p\n}");
    const ProgramRun result = run({"-s", "raw.tmc"});
    ASSERT_EQ(result.exitCode, 0) << result.output.toStdString();
    ASSERT_TRUE(QFileInfo::exists(folder + "/pressure.raw")) << result.output.toStdString();
    // Skipped only at this point, so that the export itself is tested even where numpy is missing.
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not available to " << TESSARO_PYTHON;

    QProcess python;
    // The script opens both files by their bare names, so it has to run in the test's folder.
    python.setWorkingDirectory(folder);
    // A failed Python assert prints to the error channel. Merging the channels brings that text
    // into readAll() and so into the message of the last check.
    python.setProcessChannelMode(QProcess::MergedChannels);
    // The sizes are taken from the field file's header and not written into the script. Reshaping
    // to (nz, ny, nx) means that x runs fastest: v[1, 2, 3] is voxel 3 + 4 * (2 + 3 * 1) = 23, the
    // last one, with the value 11.5.
    python.start(QStringLiteral(TESSARO_PYTHON), {"-c", R"(
import numpy as np
header = open('pressure.vap', 'rb').read(512).split(b'\0')[0].decode()
sizes = dict(line.split(None, 1) for line in header.splitlines() if line.strip())
nx, ny, nz = (int(sizes[k]) for k in ('Nx', 'Ny', 'Nz'))
v = np.fromfile('pressure.raw', dtype='<f4')
assert v.size == nx * ny * nz, v.size
v = v.reshape(nz, ny, nx)
assert np.array_equal(v.ravel(), 0.5 * np.arange(nx * ny * nz, dtype=np.float32)), v
assert v[1, 2, 3] == 0.5 * (3 + nx * (2 + ny * 1))
)"});
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAll().toStdString();
}

TEST_F(ProgramTest, ChannelAndPleatMacrosBuildTheirStructures)
{
    // Two structures are built in one run. Each is hashed directly after its own command, into a
    // file of its own, so the sizes of both can be read afterwards.
    writeMacro("build.tmc",
               "Fumivo:CreateSquares {\nVoxelLength 1e-4\nFilterLength 5e-3\nNumberOfColumns 2\nNumberOfRows 2\n"
               "WallThickness 2e-4\nPlugThickness 1e-3\nInFlowLength 0\nOutFlowLength 0\nXPeriod 1e-3\nYPeriod 1e-3\n}\n"
               "Tessaro:Hash { FileName channels.tsr }\n"
               "Rugavo:None-None {\nResultFileName pleat.tsr\nMaterialMode MaterialID\n"
               "MaterialIDMode MaterialIDPerMaterial\nPleatMaterialID 1\nNumberLayers 1\nMediaThickness 5e-5\n"
               "PleatRadius1 2e-4\nPleatRadius2 2e-4\nPleatOpeningAngle 0\nPleatHeight 1e-3\nPleatDepth 4e-5\n"
               "VoxelLength 1e-5\nInflowRegion 5e-5\nOutflowRegion 5e-5\nPleatTopLength 0\nSaveAsTAD 1\nSaveOrientation 0\n}\n"
               "Tessaro:Hash { FileName folded.tsr }");
    const ProgramRun result = run({"-s", "build.tmc"});
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    const ResultInfo channels(folder + "/channels.tsr");
    ASSERT_TRUE(channels.isValid()) << result.output.toStdString();
    // Two columns with a period of 1e-3 at a voxel length of 1e-4 give 2 * 10 = 20 voxels, and the
    // same holds for the rows. The filter length of 5e-3 gives the 50 layers, as the inflow and
    // outflow lengths are 0.
    EXPECT_EQ(channels.getNX(), 20);
    EXPECT_EQ(channels.getNY(), 20);
    EXPECT_EQ(channels.getNZ(), 50);
    // The pleat command writes a result file of its own besides the structure. Only its being
    // readable is checked, while the sizes come from the hash file.
    EXPECT_TRUE(ResultInfo(folder + "/pleat.tsr").isValid());
    const ResultInfo folded(folder + "/folded.tsr");
    ASSERT_TRUE(folded.isValid()) << result.output.toStdString();
    // Two folds of 20 voxels across the period.
    EXPECT_EQ(folded.getNX(), 80);
    // The pleat depth of 4e-5 at a voxel length of 1e-5 gives 4 voxels.
    EXPECT_EQ(folded.getNY(), 4);
    // The pleat height of 1e-3 gives 100 voxels, and the inflow and outflow regions of 5e-5 add 5
    // each.
    EXPECT_EQ(folded.getNZ(), 110);
}

}  // namespace
}  // namespace tessaro
