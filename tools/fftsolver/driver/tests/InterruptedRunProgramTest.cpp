// What a run of the solver program leaves when it is killed, stopped, runs
// out of file space or meets another run on the same names.

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/driver/tests/MatrixFileSupport.h"
#include "tools/fftsolver/images/ColorImage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::fft::testing::lineValues;

const char* const kOldPhases = "Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 0.3\n"
                               "Type1 Isotropic\nYoung1 40\nPoisson1 0.2\n";
const char* const kNewPhases = "Materials 2\nType0 Isotropic\nYoung0 2\nPoisson0 0.3\n"
                               "Type1 Isotropic\nYoung1 30\nPoisson1 0.25\n";

// Three load steps of a stiff block in a soft matrix, linear laws, VTI step files
// and the averages in the step's effective-matrix file.
const char* const kStepKeys =
    "input:GeometryDescriptionFile structure.tst\n"
    "input:BoxelLengthX 1e-06\ninput:BoxelLengthY 1e-06\ninput:BoxelLengthZ 1e-06\n"
    "input:BoxelUnits m\ninput:MaterParamValues:EModulUnit GPa\n"
    "input:MaterParamValues:MaterParamFile materials.cff\n"
    "output:Verbose 1\ninput:IterativeMethod NeumannSeries\ninput:Scheme Basic\n"
    "input:MaxIterationNumber 5000\ninput:MaxRunTime 24\ninput:StoppingTolerance 1e-12\n"
    "input:EstimateMemory 0\ninput:MethodList VOX\n"
    "output:SaveRestartFile restart.zuz\n"
    "output:WriteEffectiveMatrix 0\noutput:EffectiveMatrixFileName matrix.krf\n"
    "output:ComputeAllLoadCases 0\noutput:ComputeLoadCaseList none\n"
    "output:EquivalencePrinciple Energy\noutput:WriteZurFile 0\n"
    "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n"
    "output:StrainComponents X Y Z YZ XZ XY\noutput:StressComponents X Y Z YZ XZ XY\n"
    "output:DisplacementComponents L\noutput:AverageStrainStress 1\n"
    "input:ProblemFormulation Strain\n"
    "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2,3\n"
    "input:MacroscopicLoadType LinearInterpolation\n"
    "input:MacroscopicLoad 0,0,0,0,0,0,0;3,0.03,0,-0.006,0.009,0,0.012\n"
    "Postprocessing:EffectiveMatrixPrecision 17\n";

const std::vector<std::string> kResultNames{"result_0.vti", "result_1.vti", "result_2.vti",
                                            "matrix_0.krf", "matrix_1.krf", "matrix_2.krf"};

// A stiff cube in the middle of an n^3 grid of the soft colour.
void writeStructure(const fs::path& path, std::uint64_t n)
{
    tessaro::fft::ColorImage<unsigned char> image(n, n, n, 1e-6, "structure", 0);
    for (std::uint64_t x = 0; x < n; ++x)
        for (std::uint64_t y = 0; y < n; ++y)
            for (std::uint64_t z = 0; z < n; ++z)
                image.at(x, y, z) = x >= n / 4 && x < 3 * n / 4 && y >= n / 4 && y < 3 * n / 4 && z < n / 2;
    image.exportTst(path.string());
}

// A fresh folder with structure, material file and deck (extra keys first:
// the first of repeated keys wins).
fs::path runFolder(const std::string& name, const std::string& phases, const std::string& extraKeys = "",
                   std::uint64_t n = 16)
{
    const fs::path folder = fs::absolute(name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    writeStructure(folder / "structure.tst", n);
    std::ofstream(folder / "materials.cff") << phases;
    std::ofstream(folder / "deck.pde") << extraKeys << kStepKeys << "input:NumberOfThreads 2\n";
    return folder;
}

// Starts the program on the deck, console streams to console.out and
// console.err of the folder, under a file-size limit when one is given (the
// signal of an oversized write ignored, so that the write fails as on a full
// disk).
pid_t startRun(const fs::path& folder, const fs::path& deck, rlim_t fileSizeLimit = RLIM_INFINITY)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    const int out = ::open((folder / "console.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open((folder / "console.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    if (fileSizeLimit != RLIM_INFINITY) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    const std::string program = SOLVER_PROGRAM, argument = deck.string();
    ::execl(program.c_str(), program.c_str(), argument.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
}

// Exit code, or 1000 + the signal.
int waitFor(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

int runDeck(const fs::path& folder, const std::string& deck = "deck.pde")
{
    return waitFor(startRun(folder, folder / deck));
}

// Polls for up to 60 s, every 2 ms or, busy, without a pause; false when
// the condition never held.
bool waitUntil(const std::function<bool()>& condition, bool busy = false)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        if (!busy)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

bool logHas(const fs::path& folder, const std::string& text)
{
    return readFile(folder / "stdout.txt").find(text) != std::string::npos;
}

bool temporaryExists(const fs::path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".tmp")
            return true;
    return false;
}

std::map<std::string, std::string> resultsOf(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const std::string& name : kResultNames)
        if (fs::exists(folder / name))
            files[name] = readFile(folder / name);
    return files;
}

// The averages of the steps' effective-matrix files agree to 1e-12 of the
// reference's largest value (the resumed steps start from the 32-bit
// strain of the step files, as a resume does).
void expectSameAverages(const fs::path& folder, const fs::path& reference)
{
    for (const char* step : {"matrix_0.krf", "matrix_1.krf", "matrix_2.krf"})
        for (const char* key : {"Vector:AverageStrain", "Vector:AverageStress"}) {
            const auto a = lineValues(readFile(folder / step), key);
            const auto b = lineValues(readFile(reference / step), key);
            ASSERT_EQ(a.size(), 6u) << step << key;
            ASSERT_EQ(b.size(), 6u) << step << key;
            double largest = 0.0;
            for (double v : b)
                largest = std::max(largest, std::fabs(v));
            for (std::size_t i = 0; i < 6; ++i)
                EXPECT_NEAR(a[i], b[i], 1e-12 * largest + 1e-18) << step << key << i;
        }
}

class InterruptedRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        oldRun = new fs::path(runFolder("referenceOld", kOldPhases));
        ASSERT_EQ(runDeck(*oldRun), 0) << readFile(*oldRun / "error.txt");
        newRun = new fs::path(runFolder("referenceNew", kNewPhases));
        ASSERT_EQ(runDeck(*newRun), 0) << readFile(*newRun / "error.txt");
        for (const std::string& name : kResultNames) {
            ASSERT_TRUE(fs::exists(*oldRun / name)) << name;
            ASSERT_NE(readFile(*oldRun / name), readFile(*newRun / name)) << name;
        }
    }
    static void TearDownTestSuite()
    {
        delete oldRun;
        delete newRun;
    }

    // A folder holding the old run's results whole, its deck now with the
    // new material file.
    static fs::path folderWithOldResults(const std::string& name)
    {
        const fs::path folder = runFolder(name, kNewPhases);
        for (const std::string& file : kResultNames)
            fs::copy_file(*oldRun / file, folder / file);
        return folder;
    }

    // Every result is under its final name, the old file or the new one,
    // whole.
    static void expectOldOrNew(const fs::path& folder, const std::string& when)
    {
        EXPECT_EQ(resultsOf(folder).size(), kResultNames.size()) << when;
        for (const auto& [name, text] : resultsOf(folder)) {
            EXPECT_FALSE(text.empty()) << when << ": " << name;
            EXPECT_TRUE(text == readFile(*oldRun / name) || text == readFile(*newRun / name))
                << when << ": " << name << " is neither the old nor the new file";
        }
    }

    static fs::path* oldRun;
    static fs::path* newRun;
};

fs::path* InterruptedRun::oldRun = nullptr;
fs::path* InterruptedRun::newRun = nullptr;

// A run killed at any point leaves each result the old file or the new one,
// whole, never an empty or cut file under its name; the old files stay
// until new ones replace them. Run again, it ends with the uninterrupted
// run's results and no temporary left.
TEST_F(InterruptedRun, KilledRunLeavesEveryResultWholeAndResumesToTheSameResults)
{
    const struct
    {
        const char* when;
        std::function<bool(const fs::path&)> killNow;
    } cases[] = {
        {"at start", [](const fs::path&) { return true; }},
        {"while a step's files are written", [](const fs::path& f) { return fs::exists(f / "outputLock"); }},
        {"after the first step", [](const fs::path& f) { return logHas(f, "Timestep = 2"); }},
        {"in the last step", [](const fs::path& f) { return logHas(f, "Timestep = 3"); }},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        const fs::path folder = folderWithOldResults("killed" + std::to_string(index++));
        const pid_t pid = startRun(folder, folder / "deck.pde");
        const bool triggered = waitUntil([&] { return c.killNow(folder); }, true);
        ::kill(pid, SIGKILL);
        const int code = waitFor(pid);
        ASSERT_TRUE(triggered);
        std::cout << c.when << ": " << (code == 1000 + SIGKILL ? "killed" : "ended before the kill") << std::endl;
        // A run that ended before the kill must have written everything.
        if (code != 1000 + SIGKILL) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(resultsOf(folder), resultsOf(*newRun));
        }
        expectOldOrNew(folder, c.when);

        ASSERT_EQ(runDeck(folder), 0) << readFile(folder / "error.txt");
        EXPECT_EQ(resultsOf(folder).size(), kResultNames.size());
        expectSameAverages(folder, *newRun);
        EXPECT_FALSE(temporaryExists(folder));
        EXPECT_FALSE(fs::exists(folder / "outputLock"));
    }
}

// With no room for a step file (a file-size limit in place of a full disk)
// the run fails with exit code 1, naming the file, and the old results stay
// whole; nothing is left under a temporary name.
TEST_F(InterruptedRun, RunWithoutRoomForItsFilesFailsAndKeepsTheOldResults)
{
    const fs::path folder = folderWithOldResults("fileSizeLimit");
    const rlim_t limit = fs::file_size(*oldRun / "result_0.vti") / 2;
    ASSERT_GT(fs::file_size(*oldRun / "matrix_0.krf"), 0u);
    const int code = waitFor(startRun(folder, folder / "deck.pde", limit));
    EXPECT_EQ(code, 1) << readFile(folder / "console.err");
    // The first file past the limit: the step's restart state or its result.
    const std::string message = readFile(folder / "error.txt");
    EXPECT_TRUE(message.find("restart.zuz") != std::string::npos || message.find("result_0.vti") != std::string::npos)
        << message;
    for (const std::string& name : kResultNames)
        EXPECT_EQ(readFile(folder / name), readFile(*oldRun / name)) << name;
    EXPECT_FALSE(temporaryExists(folder));
}

// A second run on names that a running one holds is refused with exit code 1
// and a message naming the holder's lock, before it opens anything: the
// first run's log and results are those of a run alone. A deck of other
// names runs beside it.
TEST_F(InterruptedRun, SecondRunOnTheSameNamesIsRefused)
{
    const fs::path folder = runFolder("twoRuns", kNewPhases, "", 20);
    const pid_t first = startRun(folder, folder / "deck.pde");
    ASSERT_TRUE(waitUntil([&] { return logHas(folder, "Timestep = 1"); }));
    const std::string otherNames = "output:StdoutFile other.txt\noutput:StderrFile otherError.txt\n"
                                   "output:SolutionVtkFileName other.vti\noutput:EffectiveMatrixFileName other.krf\n";
    std::ofstream(folder / "same.pde") << kStepKeys << "input:NumberOfThreads 1\n";
    std::ofstream(folder / "sharedRestart.pde") << otherNames << kStepKeys << "input:NumberOfThreads 1\n";
    std::ofstream(folder / "apart.pde") << otherNames << "output:SaveRestartFile apart.zuz\n"
                                        << kStepKeys << "input:NumberOfThreads 1\n";
    for (const char* deck : {"deck.pde", "same.pde", "sharedRestart.pde"}) {
        SCOPED_TRACE(deck);
        EXPECT_EQ(runDeck(folder, deck), 1);
        const std::string message = readFile(folder / "console.err");
        EXPECT_NE(message.find("is in use by another run"), std::string::npos) << message;
        EXPECT_NE(message.find((folder / "runLock").string()), std::string::npos) << message;
        EXPECT_NE(message.find("process " + std::to_string(first)), std::string::npos) << message;
    }
    EXPECT_EQ(runDeck(folder, "apart.pde"), 0) << readFile(folder / "otherError.txt");
    EXPECT_EQ(waitFor(first), 0) << readFile(folder / "error.txt");
    EXPECT_FALSE(fs::exists(folder / "error.txt"));
    const std::string log = readFile(folder / "stdout.txt");
    EXPECT_EQ(log.find("## Log file"), log.rfind("## Log file"));
    EXPECT_NE(log.find("<LogMap>"), std::string::npos);
    const fs::path alone = runFolder("twoRunsAlone", kNewPhases, "", 20);
    ASSERT_EQ(runDeck(alone), 0);
    for (const char* name : {"matrix_0.krf", "matrix_1.krf", "matrix_2.krf"})
        EXPECT_EQ(readFile(folder / name), readFile(alone / name)) << name;
}

// A stopped run keeps exit code 0, but its log and its record say
// "stopped" and the unfinished step's files are not written. Started again
// it resumes only when the deck and inputs are those of the stopped run
// (the thread count does not count); otherwise it warns, naming the record,
// and starts afresh. Either way it ends with the results of an
// uninterrupted run of its own inputs.
TEST_F(InterruptedRun, ResumeOnlyFromTheStatesOfTheSameInputs)
{
    const struct
    {
        const char* what;
        std::function<void(const fs::path&)> change;
        bool resumes;
        const fs::path* reference;
    } cases[] = {
        {"unchanged", [](const fs::path&) {}, true, oldRun},
        {"other thread count",
         [](const fs::path& f) {
             const std::string deck = readFile(f / "deck.pde");
             std::ofstream(f / "deck.pde") << "input:NumberOfThreads 1\n" << deck;
         },
         true, oldRun},
        {"material file edited", [](const fs::path& f) { std::ofstream(f / "materials.cff") << kNewPhases; }, false,
         newRun},
        {"deck changed",
         [](const fs::path& f) {
             const std::string deck = readFile(f / "deck.pde");
             std::ofstream(f / "deck.pde") << "input:MaterParamValues:MaterParamFile new.cff\n" << deck;
             std::ofstream(f / "new.cff") << kNewPhases;
         },
         false, newRun},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = runFolder("stopped" + std::to_string(index++), kOldPhases);
        const pid_t pid = startRun(folder, folder / "deck.pde");
        ASSERT_TRUE(waitUntil([&] { return logHas(folder, "Timestep = 2"); }, true));
        std::ofstream(folder / "stop") << "\n";
        ASSERT_EQ(waitFor(pid), 0);
        // The stop ends the run without a message of its own.
        EXPECT_EQ(readFile(folder / "stdout.txt").find("stopped by the stop file"), std::string::npos);
        EXPECT_NE(readFile(folder / "restart.identity").find("Status stopped"), std::string::npos)
            << readFile(folder / "restart.identity");
        EXPECT_TRUE(fs::exists(folder / "matrix_0.krf"));
        EXPECT_FALSE(fs::exists(folder / "matrix_2.krf"));
        EXPECT_FALSE(temporaryExists(folder));

        fs::remove(folder / "stop");
        c.change(folder);
        ASSERT_EQ(runDeck(folder), 0) << readFile(folder / "error.txt");
        const std::string log = readFile(folder / "stdout.txt");
        const std::string warning = "Warning: the restart states of " + (folder / "restart.identity").string();
        EXPECT_EQ(log.find(warning) != std::string::npos, !c.resumes) << log.substr(0, 3000);
        EXPECT_EQ(log.find("Timestep = 1\n") == std::string::npos, c.resumes);
        EXPECT_NE(readFile(folder / "restart.identity").find("Status finished"), std::string::npos);
        expectSameAverages(folder, *c.reference);
    }
}

}  // namespace
