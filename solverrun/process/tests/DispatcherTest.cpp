/*
 * Runs the dispatcher script through ScriptManager and checks which program it starts, in which
 * folder and with which arguments. The fixture puts a folder of small bash scripts at the front of
 * PATH, and these leave text files in the project folder that the tests read back after run()
 * returns. Failures are checked by the text of getErrorMessage. One test, built only when
 * TESSARO_PDESOLVER_MPI_PROGRAM is defined, uses real solvers and compares their numbers. Tests
 * that need a real mpirun are skipped where there is none.
 */
#include "solverrun/process/ScriptManager.h"

#include "core/startup/Config.h"
#include "core/testsupport/TestDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::testing::testDir;
using tessaro::testing::writeFile;

// Fake console programs on PATH record how the dispatcher started them.
class Dispatcher : public ::testing::Test
{
protected:
    // Must come before a test calls run(): the dispatcher finds programs through PATH and works in
    // the current folder, and both are set here.
    void SetUp() override
    {
        Config::instance().setMode(false, false);
        bin = testDir() / "bin";
        work = testDir() / "project";
        fs::create_directories(bin);
        fs::create_directories(work);
        // Put in front, so that a fake wins over an installed program of the same name, while bash
        // and the other tools are still found further on.
        qputenv("PATH", QByteArray(bin.c_str()) + ':' + qgetenv("PATH"));
        QDir::setCurrent(QString::fromStdString(work.string()));
    }

    void fakeProgram(const std::string& name, const std::string& body)
    {
        const fs::path path = bin / name;
        writeFile(path, "#!/usr/bin/env bash\n" + body);
        fs::permissions(path, fs::perms::owner_all);
    }

    fs::path bin;
    fs::path work;
};

// Sets or clears the two OpenMP wait variables for one test and puts back
// what ctest gave the process.
class WaitEnvironment
{
public:
    WaitEnvironment(const char* policy, const char* spinCount)
    {
        set("OMP_WAIT_POLICY", policy);
        set("GOMP_SPINCOUNT", spinCount);
    }
    ~WaitEnvironment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }
    WaitEnvironment(const WaitEnvironment&) = delete;
    WaitEnvironment& operator=(const WaitEnvironment&) = delete;

private:
    void set(const char* name, const char* value)
    {
        // Saved before the change. qgetenv returns an empty array for an unset variable too, so
        // qEnvironmentVariableIsSet must tell the two apart.
        m_saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

TEST_F(Dispatcher, RunsTheSerialSolverInTheWorkingFolder)
{
    // Prints the argument count before the arguments, so a deck name split at its blank would show
    // as 2 instead of 1. Exit code 4 must come back in the error message.
    fakeProgram("TS2017PdeSolver64", R"(
pwd > where.txt
printf '%s\n' "$#" "$@" > args.txt
exit 4
)");
    // The solver form names the solver and its cores; the dispatcher's
    // command line is the arguments' alone.
    ScriptManager manager({QStringLiteral("local"), QStringLiteral("diffusion"), QStringLiteral("my deck.pde"),
                           QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("SCRIPT")},
                          QStringLiteral("Ramix-Stokes"), 6);
    EXPECT_EQ(manager.title(), QStringLiteral("Ramix-Stokes"));
    EXPECT_EQ(manager.coreCount(), 6);
    EXPECT_FALSE(manager.run());
    EXPECT_TRUE(manager.getErrorMessage().startsWith(QStringLiteral("Script returned with error code 4")));
    EXPECT_EQ(readFile(work / "where.txt"), work.string() + "\n");
    EXPECT_EQ(readFile(work / "args.txt"), "1\nmy deck.pde\n");
    EXPECT_EQ(QDir::currentPath(), QString::fromStdString(work.string()));
}

TEST_F(Dispatcher, MissingProgramIsAClearError)
{
    // No fake is created, so the search through the installation folder and PATH finds nothing;
    // 127 is the usual shell code for a command not found.
    ScriptManager manager({QStringLiteral("local"), QStringLiteral("rozodezovaz"), QStringLiteral("Packer.pde"),
                           QStringLiteral("1")});
    EXPECT_FALSE(manager.run());
    const QString message = manager.getErrorMessage();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Script returned with error code 127"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("the program 'TS2017SpherePacker64' for script 'rozodezovaz' is "
                                                "not installed")));
    // It names the folders searched and what would fix it.
    const QString here = QFileInfo(Config::instance().getDispatcherScript()).absolutePath();
    // The test's bin folder comes first among the PATH folders because SetUp put it there. The
    // expected text stops at an open quote, since the folders after it depend on the machine.
    EXPECT_TRUE(message.contains("Folders searched: '" + here + "' (the installation folder, beside "
                                 "TS2017_externals.sh), then the PATH folders '" + QString::fromStdString(bin.string())
                                 + "', '"))
        << message.toStdString();
    EXPECT_TRUE(message.contains("so that 'TS2017SpherePacker64' lies in '" + here
                                 + "', or add the folder that holds it to PATH."))
        << message.toStdString();
}

TEST_F(Dispatcher, UnknownScriptNameFails)
{
    ScriptManager manager({QStringLiteral("local"), QStringLiteral("nonsense"), QStringLiteral("x.pde")});
    EXPECT_FALSE(manager.run());
    EXPECT_TRUE(manager.getErrorMessage().contains(QStringLiteral("unknown script name 'nonsense'")));
}

TEST_F(Dispatcher, ParallelSolverRunsUnderMpirunWithTheMachineFile)
{
    if (QStandardPaths::findExecutable(QStringLiteral("mpirun")).isEmpty())
        GTEST_SKIP() << "mpirun is not installed";
    // Open MPI refuses to start as root, as may happen in a container, unless both variables are
    // set.
    qputenv("OMPI_ALLOW_RUN_AS_ROOT", "1");
    qputenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1");
    fakeProgram("TS2017PdeSolver64MsMpi", R"(
echo "$1" > "rank_${OMPI_COMM_WORLD_RANK}.txt"
)");
    // Open MPI counts a host once per line as a slot, so three lines allow three ranks on this
    // machine.
    writeFile(work / "machines.txt", "localhost\nlocalhost\nlocalhost\n");
    ScriptManager manager({QStringLiteral("local"), QStringLiteral("diffusion_parallel"), QStringLiteral("Flow.pde"),
                           QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("machines.txt")});
    ASSERT_TRUE(manager.run()) << manager.getErrorMessage().toStdString();
    for (int rank = 0; rank < 3; ++rank)
        EXPECT_EQ(readFile(work / ("rank_" + std::to_string(rank) + ".txt")), "Flow.pde\n");
    EXPECT_FALSE(fs::exists(work / "rank_3.txt"));
}

#ifdef TESSARO_PDESOLVER_MPI_PROGRAM
// The value of "key value" on a line of its own of a results file.
double resultValue(const std::string& text, const std::string& key)
{
    // The line break and the blank around the key keep a longer key from matching; a key on the
    // very first line is therefore not found.
    const std::size_t at = text.find("\n" + key + " ");
    if (at == std::string::npos)
        return -1.0;
    // Skips the line break, the key and the blank, 23 characters for EffectiveCoefficient0; stod
    // then reads up to the first character that is not part of a number.
    return std::stod(text.substr(at + key.size() + 2));
}

// The real solvers: a heat deck through "zezizudo_parallel" on 4 processes
// gives the conductivity of the serial solver through "zezizudo".
TEST_F(Dispatcher, ParallelHeatRunGivesTheSerialConductivity)
{
    if (QStandardPaths::findExecutable(QStringLiteral("mpirun")).isEmpty())
        GTEST_SKIP() << "mpirun is not installed";
    qputenv("OMPI_ALLOW_RUN_AS_ROOT", "1");
    qputenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1");
    // A busy machine may have fewer free cores than ranks.
    qputenv("OMPI_MCA_rmaps_base_oversubscribe", "1");
    qputenv("OMP_NUM_THREADS", "1");
    const fs::path programs = fs::path(TESSARO_PDESOLVER_MPI_PROGRAM).parent_path();
    qputenv("PATH", QByteArray(programs.c_str()) + ':' + qgetenv("PATH"));
    // 6 x 4 x 5 voxels: a ball of material 1 (beta 10) and a bar of
    // material 2 (beta 0.5) in material 0 (beta 1).
    std::string tst = "tst1";
    // Appends the lowest byte first, whatever the machine's byte order: 6 becomes 06 00 00 00.
    auto word = [&tst](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            tst.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    for (std::uint32_t v : {0u, 6u, 4u, 5u})
        word(v);
    // z runs fastest and each voxel takes two bytes, so voxel (1, 2, 3) is number (1 * 4 + 2) * 5
    // + 3 = 33, counted from 0, and starts 66 bytes after the 20-byte header.
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 4; ++y)
            for (int z = 0; z < 5; ++z) {
                const double dx = x - 2.5, dy = y - 1.5, dz = z - 2.0;
                tst.push_back(1);
                // The ball is centred in the grid: voxel (2, 1, 2) gives 0.25 + 0.25 + 0 = 0.5 and
                // is material 1. The bar at y 0 and z 4 has a squared distance of at least 2.25 +
                // 4 from the centre, so the two never overlap.
                tst.push_back(static_cast<char>(dx * dx + dy * dy + dz * dz <= 3.0 ? 1 : (y == 0 && z == 4 ? 2 : 0)));
            }
    writeFile(work / "s.tst", tst);
    writeFile(work / "beta.txt", "Materials 3\nBeta0 1\nBeta1 10\nBeta2 0.5\n");
    for (const char* name : {"serial", "parallel"}) {
        // The decks differ only in the process count, chosen by the first letter of the name, and
        // in the output names. The tolerance of 1e-11 lies far below the 1e-6 allowed in the
        // comparison.
        writeFile(work / (std::string(name) + ".pde"),
                  "Equation HEAT\nGeometryDescriptionFile s.tst\nMaterialBetaFile beta.txt\n"
                  "ComputationDirection x\nStoppingTolerance 1e-11\nStoppingToleranceType ExplicitJump\n"
                  "MaxIterationNumber 500\nNumberOfProcesses "
                      + std::string(name[0] == 's' ? "1" : "4") + "\nSolutionOutputFile " + name
                      + ".hht\nResultsFileName " + name + ".txt\n");
    }
    ScriptManager serial({QStringLiteral("local"), QStringLiteral("zezizudo"), QStringLiteral("serial.pde"),
                          QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("SCRIPT")});
    ASSERT_TRUE(serial.run()) << serial.getErrorMessage().toStdString();
    // The MPI library keeps allocations past its end, which a sanitizer
    // build's leak checker would report as the solver's.
    qputenv("ASAN_OPTIONS", "detect_leaks=0");
    // Only this run sees the leak setting, as the serial one has already ended.
    ScriptManager parallel({QStringLiteral("local"), QStringLiteral("zezizudo_parallel"),
                            QStringLiteral("parallel.pde"), QStringLiteral("4"), QStringLiteral("1"),
                            QStringLiteral("SCRIPT")});
    ASSERT_TRUE(parallel.run()) << parallel.getErrorMessage().toStdString();
    const double expected = resultValue(readFile(work / "serial.txt"), "EffectiveCoefficient0");
    // Also catches a missing result, for which resultValue returns -1.
    EXPECT_GT(expected, 1.0);
    EXPECT_NEAR(resultValue(readFile(work / "parallel.txt"), "EffectiveCoefficient0"), expected, 1e-6 * expected);
}
#endif

TEST_F(Dispatcher, SolversWaitPassivelyUnlessTheCallerChoseAPolicy)
{
    // The form ${NAME-unset} prints the word only for an unset variable; one set to an empty text
    // would print nothing.
    fakeProgram("TS2017PdeSolver64", R"(printf '%s|%s\n' "${OMP_WAIT_POLICY-unset}" "${GOMP_SPINCOUNT-unset}" > wait.txt
)");
    struct Case
    {
        const char* policy;
        const char* spinCount;
        const char* seen;
    };
    // PASSIVE is filled in only when both variables are unset: a spin count of 5000 alone leaves
    // the policy unset.
    const Case cases[] = {
        {nullptr, nullptr, "PASSIVE|unset\n"},
        {"ACTIVE", nullptr, "ACTIVE|unset\n"},
        {nullptr, "5000", "unset|5000\n"},
    };
    for (const Case& c : cases) {
        const WaitEnvironment environment(c.policy, c.spinCount);
        ScriptManager manager({QStringLiteral("local"), QStringLiteral("diffusion"), QStringLiteral("d.pde"),
                               QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("SCRIPT")});
        ASSERT_TRUE(manager.run()) << manager.getErrorMessage().toStdString();
        EXPECT_EQ(readFile(work / "wait.txt"), c.seen) << (c.policy ? c.policy : "-") << (c.spinCount ? c.spinCount : "-");
    }
}

TEST_F(Dispatcher, MpiScriptsAddTheHostfileOnlyWhenAMachineFileIsGiven)
{
    // Clears both so that the dispatcher's own choice applies. The second object further down
    // saves this cleared state and is destroyed first, so the outer values come back last.
    const WaitEnvironment environment(nullptr, nullptr);
    // A stand-in for mpirun records how it was called.
    fakeProgram("mpirun", "printf '%s\\n' \"$@\" > mpirun_args.txt\n");
    // Must exist because the dispatcher passes its full path on, yet it does not run: the fake
    // mpirun starts nothing.
    fakeProgram("TS2017PdeSolver64MsMpi", "exit 0\n");
    writeFile(work / "machines.txt", "node1\nnode2\n");
    const std::string solver = (bin / "TS2017PdeSolver64MsMpi").string();

    ScriptManager remote({QStringLiteral("remote"), QStringLiteral("stokes_fi_parallel"), QStringLiteral("my deck.pde"),
                          QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("machines.txt")});
    ASSERT_TRUE(remote.run()) << remote.getErrorMessage().toStdString();
    EXPECT_EQ(readFile(work / "mpirun_args.txt"),
              "--hostfile\nmachines.txt\n-x\nOMP_WAIT_POLICY\n-np\n4\n" + solver + "\nmy deck.pde\n");

    // SCRIPT in the place of the machine file gives no --hostfile.
    ScriptManager local({QStringLiteral("local"), QStringLiteral("durozozuv_parallel"), QStringLiteral("Flow.pde"),
                         QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("SCRIPT")});
    ASSERT_TRUE(local.run()) << local.getErrorMessage().toStdString();
    EXPECT_EQ(readFile(work / "mpirun_args.txt"), "-x\nOMP_WAIT_POLICY\n-np\n2\n" + solver + "\nFlow.pde\n");

    // A spin count the caller set reaches the remote ranks instead.
    const WaitEnvironment spinning(nullptr, "20000");
    ASSERT_TRUE(remote.run()) << remote.getErrorMessage().toStdString();
    EXPECT_EQ(readFile(work / "mpirun_args.txt"),
              "--hostfile\nmachines.txt\n-x\nGOMP_SPINCOUNT\n-np\n4\n" + solver + "\nmy deck.pde\n");
}

// The encoder writes its last argument; a failed encoding (a full disk) must
// leave the previous video whole, a good one replace it, and neither leave a
// partial file behind.
TEST_F(Dispatcher, VideoIsReplacedOnlyWhenTheEncoderEndsWell)
{
    writeFile(work / "frames.txt", "OUTPUT movie.mpg\nINPUT_DIR .\nINPUT\n1.png\n2.png\nEND_INPUT\n");
    struct Case
    {
        QStringList arguments;
        const char* video;
    };
    // The video's name comes from the fourth argument for h264, but from the OUTPUT line of the
    // list for animate. No frame images are needed, as the fake encoder ignores them.
    const Case cases[] = {
        {{QStringLiteral("local"), QStringLiteral("h264"), QStringLiteral("2"), QStringLiteral("movie.mp4"),
          QStringLiteral("frames/%06d.png")},
         "movie.mp4"},
        {{QStringLiteral("local"), QStringLiteral("animate"), QStringLiteral("frames.txt"), QStringLiteral("1")},
         "movie.mpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.video);
        writeFile(work / c.video, "previous video");
        // The bash form ${@: -1} is the last argument; the failing encoder leaves a begun file
        // there.
        fakeProgram("ffmpeg", "printf 'half a vid' > \"${@: -1}\"\nexit 1\n");
        ScriptManager failed(c.arguments);
        EXPECT_FALSE(failed.run());
        EXPECT_EQ(readFile(work / c.video), "previous video");

        fakeProgram("ffmpeg", "printf 'new video' > \"${@: -1}\"\n");
        ScriptManager encoded(c.arguments);
        EXPECT_TRUE(encoded.run()) << encoded.getErrorMessage().toStdString();
        EXPECT_EQ(readFile(work / c.video), "new video");
        for (const auto& entry : fs::directory_iterator(work))
            EXPECT_EQ(entry.path().filename().string().find("partial"), std::string::npos) << entry.path();
    }
}

TEST_F(Dispatcher, EditorRunsDetached)
{
    fakeProgram("xdg-open", "sleep 0.3\necho \"$1\" > \"$(dirname \"$1\")/opened.txt\"\n");
    const QString file = QString::fromStdString((work / "notes.txt").string());
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(openTextEditor(file));
    // The dispatcher returns without waiting for the editor.
    EXPECT_FALSE(fs::exists(work / "opened.txt"));
    // Bounded, so that an editor that never starts fails the comparison below instead of hanging
    // the test.
    while (!fs::exists(work / "opened.txt") && clock.elapsed() < 5000)
        QThread::msleep(20);
    // The shell creates the file before echo fills it, so a file just found may still be empty.
    QThread::msleep(50);
    EXPECT_EQ(readFile(work / "opened.txt"), file.toStdString() + "\n");
}

}  // namespace
}  // namespace tessaro
