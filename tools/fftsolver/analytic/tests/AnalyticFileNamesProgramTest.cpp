#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/analytic/tests/AnalyticFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tessaro::fft {
namespace {

namespace fs = std::filesystem;
using namespace tessaro::fft::testing;
using tessaro::testing::readFile;

// Runs the program on the deck, its console streams going to console.out
// and console.err in `console`; returns the exit code.
int runDeck(const fs::path& console, const fs::path& deck)
{
    std::string program = ANALYTIC_PROGRAM, argument = deck.string();
    char* argv[] = {program.data(), argument.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (console / "console.out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (console / "console.err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

std::map<std::string, std::string> filesOf(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = readFile(entry.path());
    return files;
}

std::vector<fs::path> entriesOf(const fs::path& folder)
{
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder))
        entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The analytic solver takes an absolute name as it stands and joins the
// others to the deck's folder: each name below would be written outside
// the run folder or over the deck or an input. Every one is refused with
// exit code 1 before any file is opened; the folder keeps its bytes and
// nothing appears beside it. An absolute name inside the folder is fine.
TEST(AnalyticFileNames, NamesOutsideTheFolderOrOverTheInputsAreRefused)
{
    const fs::path parent = fs::absolute("names");
    fs::create_directories(parent);
    const std::string outside = (parent / "outside.txt").string();
    const struct {
        std::string line;
        std::string message;  // "" for a run that succeeds
    } cases[] = {
        {"output:StdoutFile ../stdout.txt", "The file name ../stdout.txt of output/StdoutFile leaves the run folder"},
        {"output:StderrFile " + outside, "The file name " + outside + " of output/StderrFile leaves the run folder"},
        {"output:EffectiveMatrixFileName ../matrix.txt", "of output/EffectiveMatrixFileName leaves the run folder"},
        {"output:EffectiveMatrixFileName " + outside, "of output/EffectiveMatrixFileName leaves the run folder"},
        {"output:EffectiveMatrixFileName deck.pde", "The file name deck.pde of output/EffectiveMatrixFileName names "
                                                    "the deck"},
        {"output:EffectiveMatrixFileName objects.tad", "of output/EffectiveMatrixFileName names the input"},
        {"output:EffectiveMatrixFileName materials.cff", "of output/EffectiveMatrixFileName names the input"},
        {"output:StdoutFile materials.cff", "of output/StdoutFile names the input"},
        {"output:StderrFile objects.tad", "of output/StderrFile names the input"},
        {"output:StdoutFile ./deck.pde", "of output/StdoutFile names the deck"},
        {"output:EffectiveMatrixFileName <inside>", ""},
    };
    const std::string cff = "Type0 Isotropic\nYoung0 1\nPoisson0 0.3\nType1 Isotropic\nYoung1 10\nPoisson1 0.2\n";
    const std::string tad = tadFile({sphereObject(1, 1, 10.0)});
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const fs::path folder = parent / ("case" + std::to_string(n++));
        fs::create_directories(folder);
        std::string line = c.line;
        if (const std::size_t at = line.find("<inside>"); at != std::string::npos)
            line.replace(at, 8, (folder / "matrix.txt").string());
        // The first of repeated keys wins.
        std::ofstream(folder / "deck.pde") << line << "\n"
                                           << "input:MaterParamValues:EModulUnit GPa\ninput:VolumeFractions 0.8 0.2\n"
                                              "input:InputTadFile objects.tad\ninput:MatrixColor 0\noutput:Verbose 0\n"
                                              "output:EffectiveMatrixFileName matrix.txt\ninput:MethodList Voigt\n"
                                              "input:MaterParamValues:MaterParamFile materials.cff\n";
        std::ofstream(folder / "materials.cff") << cff;
        std::ofstream(folder / "objects.tad") << tad;
        const fs::path console = parent / ("console" + std::to_string(n));
        fs::create_directories(console);
        const auto before = filesOf(folder);
        const auto beside = entriesOf(parent);

        const int code = runDeck(console, folder / "deck.pde");
        const std::string err = readFile(console / "console.err");
        EXPECT_EQ(entriesOf(parent), beside);
        if (c.message.empty()) {
            EXPECT_EQ(code, 0) << err;
            EXPECT_TRUE(fs::exists(folder / "matrix.txt"));
            continue;
        }
        EXPECT_EQ(code, 1);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(filesOf(folder), before);
    }
}

}  // namespace
}  // namespace tessaro::fft
