// The solver program killed, signalled, stopped or short of disk space at set
// points of a run, in a child process: earlier results stay whole, no file
// under a final name is cut, a resumed run ends where an uninterrupted one
// does, and no run ends with exit code 0 without its requested files.
#include "tools/pdesolver/explicitjump/tests/StokesTestStructures.h"

#include "core/TSTufLib/TufFile.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::pdesolver {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::testing::writeFile;

// What one child process left behind.
struct Child
{
    int status = -1; // as waitpid gives it
    std::string out;
    std::string err;

    bool exitedWith(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
    bool killedBy(int signal) const { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }
};

// Runs the solver on "d.pde" in folder. With a file-size limit every file the
// child writes stops growing there (a full disk, without SIGXFSZ). While the
// child runs, atPoint sees its standard output so far, until it returns true.
Child runSolver(const fs::path& folder, std::optional<rlim_t> fileSizeLimit = std::nullopt,
                const std::function<bool(pid_t, const std::string&)>& atPoint = {})
{
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipes";
        return {};
    }
    const std::string folderName = folder.string();
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls before exec.
        if (chdir(folderName.c_str()) != 0)
            _exit(126);
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        if (fileSizeLimit) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{*fileSizeLimit, *fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execl(TESSARO_PDESOLVER_PROGRAM, "TS2017PdeSolver64", "d.pde", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    Child child;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* texts[2] = {&child.out, &child.err};
    bool fired = !atPoint;
    int open = 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (open > 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            ADD_FAILURE() << "the solver did not end";
        }
        poll(fds, 2, 1);
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
        if (!fired)
            fired = atPoint(pid, child.out);
    }
    waitpid(pid, &child.status, 0);
    return child;
}

std::string deckText(const std::vector<std::pair<std::string, std::string>>& extra)
{
    std::string deck = "Equation HEAT\nGeometryDescriptionFile s.tst\nSolutionOutputFile out.hht\n"
                       "ResultsFileName res.txt\nMaxIterationNumber 2000\nStoppingTolerance 1e-9\n"
                       "StoppingToleranceType ExplicitJump\nMaterialBetaFile beta.txt\nComputationDirection x\n";
    for (const auto& [key, value] : extra)
        deck += key + " " + value + "\n";
    return deck;
}

// A run folder with its structure, coefficients and deck.
fs::path prepare(const std::string& name, int n, const std::string& deck)
{
    const fs::path folder = tessaro::testing::testDir() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (n <= 16) {
        // A ball of the better conductor.
        const double c = n / 2.0 - 0.5;
        testing::writeTstFile(folder / "s.tst", n, n, n, [c, n](int x, int y, int z) {
            return (x - c) * (x - c) + (y - c) * (y - c) + (z - c) * (z - c) < n * n / 9.0 ? 1 : 0;
        });
    } else {
        // Fibres along y and z of high contrast: tens of iterations, so that
        // the set points lie well inside the solve.
        std::vector<std::array<int, 3>> fibres;
        std::uint32_t seed = 7;
        const auto next = [&seed](int range) {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
        };
        for (int f = 0; f < n / 2; ++f)
            fibres.push_back({next(n), next(n), next(2)});
        testing::writeTstFile(folder / "s.tst", n, n, n, [&fibres](int x, int y, int z) {
            for (const auto& [a, b, alongY] : fibres) {
                const int u = x - a;
                const int v = (alongY ? z : y) - b;
                if (u * u + v * v <= 4)
                    return 1;
            }
            return 0;
        });
    }
    writeFile(folder / "beta.txt", "Materials 2\nBeta0 1\nBeta1 1000\n");
    writeFile(folder / "d.pde", deck);
    return folder;
}

double resultValue(const fs::path& file, const std::string& key)
{
    const std::string text = readFile(file);
    const std::size_t at = text.find("\n" + key + " ");
    if (at == std::string::npos)
        return std::nan("");
    return std::stod(text.substr(at + key.size() + 2));
}

// Temporaries of an interrupted write that nobody removed.
std::vector<std::string> temporaries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".tmp") != std::string::npos)
            names.push_back(entry.path().filename().string());
    }
    return names;
}

// The point right after the first periodic restart save.
bool restartSaved(const std::string& out)
{
    return out.find("Restart file is saved.") != std::string::npos;
}

TEST(RunInterruptionTest, KilledRunResumesFromItsPeriodicRestartToTheUninterruptedAnswer)
{
    const fs::path whole = prepare("uninterrupted", 48, deckText({}));
    const Child reference = runSolver(whole);
    ASSERT_TRUE(reference.exitedWith(0)) << reference.err;
    const double expected = resultValue(whole / "res.txt", "EffectiveCoefficient0");
    ASSERT_GT(resultValue(whole / "res.txt", "Iterations"), 5.0);

    // A restart saved at every iteration, then a kill after the first save.
    const fs::path folder = prepare("killed", 48, deckText({{"RestartSaveIntervalTime", "1e-6"}}));
    writeFile(folder / "res.txt", "results of an earlier run\n");
    const Child killed = runSolver(folder, std::nullopt, [](pid_t pid, const std::string& out) {
        return restartSaved(out) && kill(pid, SIGKILL) == 0;
    });
    ASSERT_TRUE(killed.killedBy(SIGKILL)) << "the run ended before the set point";
    EXPECT_EQ(readFile(folder / "res.txt"), "results of an earlier run\n");
    // A kill inside the next save leaves that save's temporary; it goes when
    // out.ejr is next written, which the resume below never does.
    const std::vector<std::string> leftByTheKill = temporaries(folder);
    {
        // The stored residual is that of the stored unknowns, far from met.
        TufFile restart(std::string((folder / "out.ejr").string()));
        ASSERT_NE(restart.openTyped(TufFile::readMode, "EJR1"), nullptr) << restart.getErrorMessage();
        EXPECT_GT(restart.getDouble("ToleranceReached"), 1e-9);
        restart.close();
    }

    writeFile(folder / "d.pde",
              deckText({{"LoadRestartFile", "out.ejr"}, {"SaveRestartFile", "resumed.ejr"}}));
    const Child resumed = runSolver(folder);
    ASSERT_TRUE(resumed.exitedWith(0)) << resumed.err;
    EXPECT_EQ(resumed.out.find("The stopping criteria has been reached by the restart File data!"),
              std::string::npos);
    EXPECT_GT(resultValue(folder / "res.txt", "Iterations"), 0.0);
    EXPECT_EQ(resultValue(folder / "res.txt", "StoppingCriteriaFlag"), 0.0);
    // Both meet a relative residual of 1e-9.
    EXPECT_NEAR(resultValue(folder / "res.txt", "EffectiveCoefficient0"), expected, 1e-6 * expected);
    // The resumed run leaves no temporary of its own.
    EXPECT_EQ(temporaries(folder), leftByTheKill);
}

TEST(RunInterruptionTest, SigtermAndSigintSaveTheRestartAndEndWithTheirNumber)
{
    for (const auto& [signal, name] : {std::pair<int, std::string>{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}}) {
        SCOPED_TRACE(name);
        const fs::path folder =
            prepare("signal" + name, 48, deckText({{"RestartSaveIntervalTime", "1e-6"}, {"LogFileName", "run.log"}}));
        writeFile(folder / "res.txt", "results of an earlier run\n");
        writeFile(folder / "out.hht", "solution of an earlier run\n");
        const Child ended = runSolver(folder, std::nullopt, [signal](pid_t pid, const std::string& out) {
            return restartSaved(out) && kill(pid, signal) == 0;
        });
        ASSERT_TRUE(ended.exitedWith(signal)) << ended.status << "\n" << ended.err;
        const std::string number = std::to_string(signal);
        for (const std::string& text : {ended.out, readFile(folder / "run.log")}) {
            EXPECT_NE(text.find("Signal " + number + " (" + name + ") received."), std::string::npos) << text;
            EXPECT_NE(text.find("Solver run ended by signal " + number + " (" + name + ")"), std::string::npos);
        }
        // The restart holds the state where the run ended; no results replace the earlier ones.
        TufFile restart(std::string((folder / "out.ejr").string()));
        ASSERT_NE(restart.openTyped(TufFile::readMode, "EJR1"), nullptr) << restart.getErrorMessage();
        EXPECT_GT(restart.getDouble("ToleranceReached"), 1e-9);
        restart.close();
        EXPECT_EQ(readFile(folder / "res.txt"), "results of an earlier run\n");
        EXPECT_EQ(readFile(folder / "out.hht"), "solution of an earlier run\n");
        EXPECT_EQ(temporaries(folder), std::vector<std::string>{});
    }
}

TEST(RunInterruptionTest, StopFileEndsTheRunWithResultsThatSayStopped)
{
    const fs::path folder = prepare("stopped", 48, deckText({{"RestartSaveIntervalTime", "1e-6"}}));
    const Child stopped = runSolver(folder, std::nullopt, [&folder](pid_t, const std::string& out) {
        if (!restartSaved(out))
            return false;
        writeFile(folder / "stop", "");
        return true;
    });
    ASSERT_TRUE(stopped.exitedWith(0)) << stopped.err;
    EXPECT_EQ(resultValue(folder / "res.txt", "StoppingCriteriaFlag"), 16.0);
    EXPECT_NE(stopped.out.find("The run was stopped by the stop file before its stopping criteria were met "
                               "(StoppingCriteriaFlag 16); its results are those of the last iteration."),
              std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "stop"));
}

TEST(RunInterruptionTest, FullDiskNeverCutsAFileNorEndsWellWithoutTheRequestedFiles)
{
    const std::vector<std::string> outputs = {"out.ejr", "out.hht", "res.txt"};
    const fs::path reference = prepare("diskReference", 12, deckText({}));
    ASSERT_TRUE(runSolver(reference).exitedWith(0));
    std::map<std::string, std::uintmax_t> size;
    for (const std::string& name : outputs)
        size[name] = fs::file_size(reference / name);
    // The restart is written first, then the solution, then the results.
    ASSERT_LT(size["out.ejr"], size["out.hht"]);
    const std::uintmax_t largest = size["out.hht"];

    const std::vector<std::uintmax_t> limits = {0, 100, size["out.ejr"] - 1, size["out.ejr"], largest - 1, largest};
    for (const std::uintmax_t limit : limits) {
        SCOPED_TRACE(limit);
        const fs::path folder = prepare("disk" + std::to_string(limit), 12, deckText({}));
        for (const std::string& name : outputs)
            writeFile(folder / name, "earlier " + name + "\n");
        const Child run = runSolver(folder, static_cast<rlim_t>(limit));
        bool allNew = true;
        for (const std::string& name : outputs) {
            // The earlier file, or the complete new one: never a cut file.
            const std::string text = readFile(folder / name);
            const bool earlier = text == "earlier " + name + "\n";
            // The results end with their layered values; the containers have fixed sizes.
            const bool complete = name == "res.txt" ? text.find("\nLayeredTemperatureValues ") != std::string::npos
                                                          && text.back() == '\n'
                                                    : text.size() == size[name];
            EXPECT_TRUE(earlier || complete) << name;
            allNew = allNew && !earlier;
        }
        if (run.exitedWith(0)) {
            EXPECT_TRUE(allNew);
        } else {
            EXPECT_TRUE(run.exitedWith(1)) << run.status;
            EXPECT_TRUE(run.err.find("out.ejr") != std::string::npos || run.err.find("out.hht") != std::string::npos
                        || run.err.find("res.txt") != std::string::npos)
                << run.err;
        }
        EXPECT_EQ(temporaries(folder), std::vector<std::string>{});
        if (limit == largest) {
            EXPECT_TRUE(run.exitedWith(0)) << run.err;
        }
        if (limit < size["out.ejr"]) {
            EXPECT_TRUE(run.exitedWith(1));
        }
    }
}

} // namespace
} // namespace tessaro::pdesolver
