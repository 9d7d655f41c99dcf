#include "tools/adaptivesolver/setup/tests/TstHeader.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <filesystem>

namespace tessaro::Ramix {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::testing::writeFile;

struct ProgramRun {
    int exitCode = -1;
    std::string output;
};

// Runs the solver program in the folder with the arguments.
ProgramRun runProgram(const fs::path& folder, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QString::fromUtf8(RAMIX_PROGRAM), arguments);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString()};
}

class RamixProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::absolute(::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }

    std::vector<std::string> lines(const std::string& text) const
    {
        std::vector<std::string> result;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            result.push_back(text.substr(start, end - start));
        }
        return result;
    }

    fs::path folder_;
};

TEST_F(RamixProgramTest, WrongArgumentCountsPrintTheUsageAsAFatalError)
{
    for (const QStringList& arguments : {QStringList{}, QStringList{"a.pde", "b.pde"}}) {
        fs::remove(folder_ / "error.txt");
        const ProgramRun run = runProgram(folder_, arguments);
        EXPECT_EQ(run.exitCode, 1);
        const auto out = lines(run.output);
        ASSERT_EQ(out.size(), 2u) << run.output;
        EXPECT_EQ(out[0].rfind("Ramix-Solver [", 0), 0u);
        EXPECT_EQ(out[0].substr(out[0].size() - 9), "] Tessaro");
        EXPECT_EQ(out[1], "Error: Syntax error! use \"Ramix filename\"!");
        EXPECT_EQ(readFile(folder_ / "error.txt"), "Syntax error! use \"Ramix filename\"");
    }
}

TEST_F(RamixProgramTest, DeckRunReachesTheConfigurationWithTheLogOpen)
{
    tessaro::Ramix::testing::writeTstHeader((folder_ / "s.tst").string(), 64, 64, 64);
    writeFile(folder_ / "run.pde",
              "ProjectDirectory " + folder_.string()
                  + "\nGeometryDescriptionFile s.tst\nLogFileName FlowSolver.log\nNumberOfThreads 4\n"
                    "EstimateMemoryOnly 1\n");
    const ProgramRun run = runProgram(folder_, {"run.pde"});
    EXPECT_EQ(run.exitCode, 1);
    const auto out = lines(run.output);
    ASSERT_EQ(out.size(), 5u) << run.output;
    EXPECT_EQ(out[1], "execute run.pde");
    EXPECT_EQ(out[2], "Maximal_Number_of_Threads \t4");
    EXPECT_EQ(out[3], "Equation Stokes");
    // Until the tree set-up exists a run ends here, never with a result.
    EXPECT_EQ(out[4], "Error: AdaptiveTree is not available yet!");
    EXPECT_EQ(readFile(folder_ / "error.txt"), "AdaptiveTree is not available yet");
    EXPECT_EQ(readFile(folder_ / "FlowSolver.log"),
              "Equation Stokes\nError: AdaptiveTree is not available yet!\n");
    EXPECT_TRUE(fs::exists(folder_ / "FlowSolver.xml"));
}

TEST_F(RamixProgramTest, BadDecksEndWithExitCodeOne)
{
    struct Case {
        std::string deck;
        std::string contents;
        std::string error;
    };
    const Case cases[] = {
        {"run.txt", "NumberOfThreads 1\n", "The input deck name must contain .pde"},
        {"run.pde", "NumberOfThreads 0\nNumberOfProcesses 0\n", "NumberOfThreads must not be zero"},
        {"run.pde", "NumberOfThreads 1\n", "Could not open TST file"},
        {"run.pde", "GeometryDescriptionFile none.tst\n", "Could not open TST file"},
    };
    for (const Case& c : cases) {
        fs::remove(folder_ / "error.txt");
        writeFile(folder_ / c.deck, c.contents);
        const ProgramRun run = runProgram(folder_, {QString::fromStdString(c.deck)});
        EXPECT_EQ(run.exitCode, 1) << c.error;
        EXPECT_EQ(lines(run.output).back(), "Error: " + c.error + "!");
        EXPECT_EQ(readFile(folder_ / "error.txt"), c.error);
    }
    const ProgramRun missing = runProgram(folder_, {"absent.pde"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(readFile(folder_ / "error.txt"), "could not open absent.pde");
}

}  // namespace
}  // namespace tessaro::Ramix
