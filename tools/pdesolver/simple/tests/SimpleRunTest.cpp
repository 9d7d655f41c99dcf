// The finite-volume flow equations run through the solver program.
#include "tools/pdesolver/tests/ProgramRun.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace tessaro::pdesolver {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::testing::testDir;
using tessaro::testing::writeFile;
using testing::Deck;
using testing::runProgram;

constexpr int kGap = 12; // fluid layers between the plates

// Plates normal to z, 2 x 1 x (kGap + 1) voxels, layer z = 0 solid.
std::string platesText()
{
    std::string text = "2 1 " + std::to_string(kGap + 1) + "\n";
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k <= kGap; ++k)
            text += k == 0 ? "1 " : "0 ";
    return text + "\n";
}

const Deck platesDeck = {
    {"Equation", "NAVIERSTOKES_DUROZOZUV"},
    {"GeometryDescriptionFile", "s.leS"},
    {"FlowDirection", "x"},
    {"MaxIterationNumber", "20000"},
    {"UseMaxIterations", "true"},
    {"StoppingTolerance", "1e-10"},
    {"StoppingToleranceType", "Residual"},
    {"NumberOfCheckPoints", "1"},
    {"RelaxationVelocity", "0.7"},
    {"RelaxationPressure", "0.3"},
    {"VoxelLength", "1e-6"},
    {"PhysicalViscosity", "1e-3"},
    {"PhysicalDensity", "1000"},
    {"PressureDifference", "0.2"},
    {"SolutionOutputFile", "out.vap"},
    {"ResultsFileName", "results.txt"},
};

fs::path prepare(const std::string& name, const Deck& deck)
{
    const fs::path folder = testDir() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    writeFile(folder / "d.pde", deck.text());
    writeFile(folder / "s.leS", platesText());
    return folder;
}

// The value of a key line of a key/value text; empty when missing.
std::string valueOf(const std::string& text, const std::string& key)
{
    std::size_t at = 0;
    while ((at = text.find(key + " ", at)) != std::string::npos) {
        if (at == 0 || text[at - 1] == '\n') {
            std::size_t start = text.find_first_not_of(' ', at + key.size());
            return text.substr(start, text.find('\n', start) - start);
        }
        at += key.size();
    }
    return {};
}

TEST(SimpleRun, PlatesGiveThePoiseuillePermeabilityInTheResultsFile)
{
    const fs::path folder = prepare("plates", platesDeck);
    const auto result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string results = readFile(folder / "results.txt");
    const double K = std::stod(valueOf(results, "PhysicalFlowPermeabilitiesX"));
    const double analytic = kGap / (kGap + 1.0) * kGap * kGap / 12.0 * 1e-12;
    EXPECT_NEAR(K, analytic, 0.02 * analytic);
    EXPECT_EQ(valueOf(results, "StoppingCriteriaFlag"), "0");
    EXPECT_EQ(valueOf(results, "ConvergenceNames"), "Iterations,Residual");
    EXPECT_EQ(readFile(folder / "out.vap").substr(0, 15), "TufVersion VAP1");
}

TEST(SimpleRun, OneAndFourThreadsGiveTheSameResults)
{
    // The iteration is sequential Gauss-Seidel and its sums run in index
    // order, so the thread count cannot change a digit.
    std::string value[2];
    for (int t = 0; t < 2; ++t) {
        const char* threads = t == 0 ? "1" : "4";
        const fs::path folder = prepare(std::string("threads") + threads,
                                        platesDeck.with("NumberOfThreads", threads)
                                            .with("StoppingToleranceType", "Permeability")
                                            .with("StoppingTolerance", "1e-6")
                                            .with("PermeabilityCheckInterval", "10")
                                            .with("NumberOfCheckPoints", "3"));
        const auto result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::string results = readFile(folder / "results.txt");
        value[t] = valueOf(results, "PhysicalFlowPermeabilitiesX") + " " + valueOf(results, "Iterations") + " " +
                   valueOf(results, "ConvergenceValues");
    }
    EXPECT_FALSE(value[0].empty());
    EXPECT_EQ(value[0], value[1]);
}

TEST(SimpleRun, StopFileEndsTheRunWithItsResults)
{
    const fs::path folder = prepare("interrupted", platesDeck.with("StoppingTolerance", "1e-300")
                                                 .with("MaxIterationNumber", "100000000"));
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
    process.start(QString::fromUtf8(TESSARO_PDESOLVER_PROGRAM), {QStringLiteral("d.pde")});
    ASSERT_TRUE(process.waitForStarted(10000));
    QByteArray out;
    while (!out.contains("SIMPLE      ") && process.waitForReadyRead(20000))
        out += process.readAllStandardOutput();
    ASSERT_TRUE(out.contains("SIMPLE      ")) << "the run did not reach its SIMPLE phase";
    writeFile(folder / "stop", "");
    ASSERT_TRUE(process.waitForFinished(30000));
    out += process.readAllStandardOutput();
    EXPECT_EQ(process.exitCode(), 0);
    const std::string text = out.toStdString();
    EXPECT_NE(text.find("###############################\nWarning: user interrupt:\nStop file detected and "
                        "removed.\nGracefully exiting.\n###############################\n"),
              std::string::npos);
    EXPECT_NE(text.find(", Flag= 16, "), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "stop"));
    EXPECT_EQ(valueOf(readFile(folder / "results.txt"), "StoppingCriteriaFlag"), "16");
    EXPECT_TRUE(fs::exists(folder / "out.vap"));
}

TEST(SimpleRun, ControlFileAndIntermediateResultsFollowTheIterations)
{
    const fs::path folder = prepare("control", platesDeck.with("StoppingTolerance", "1e-300")
                                                    .with("MaxIterationNumber", "30")
                                                    .with("WriteIntermediateResult", "10")
                                                    .with("WriteIntermediateResidual", "15"));
    writeFile(folder / "control", "");
    writeFile(folder / "out.ctl", "RelaxationVelocity 0.5\n");
    const auto result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("Ctrl file detected and read.\nParameter changed:\n###############################\n"
                              "[DEBUG] ################ The Information of Control File ################\n"
                              "[DEBUG] RelaxationVelocity            : 5.00000e-01\n"),
              std::string::npos)
        << result.out.substr(0, 4000);
    EXPECT_FALSE(fs::exists(folder / "control"));
    for (const char* name : {"out_Iter00010.vap", "out_Iter00020.vap", "out_Iter00030.vap"})
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_FALSE(fs::exists(folder / "out_Iter00005.vap"));
    EXPECT_TRUE(fs::exists(folder / "out_Resd_Iter00015.vap"));
    EXPECT_TRUE(fs::exists(folder / "out_Resd_Iter00030.vap"));
    EXPECT_FALSE(fs::exists(folder / "out_Resd_Iter00010.vap"));
    EXPECT_NE(result.out.find("###### Maximal iteration number is reached. And    #####\n"), std::string::npos);
    EXPECT_NE(result.out.find("Iterations= 30, Flag= 1, "), std::string::npos);
}

TEST(SimpleRun, RestartFromAConvergedFieldStartsConverged)
{
    const fs::path folder = prepare("restart", platesDeck);
    ASSERT_EQ(runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"}).exitCode, 0);
    const std::string first = readFile(folder / "results.txt");
    writeFile(folder / "d2.pde", platesDeck.with("LoadRestartFile", "out.vap")
                                     .with("SolutionOutputFile", "again.vap")
                                     .with("ResultsFileName", "again.txt")
                                     .text());
    const auto result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d2.pde"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The converged field already meets the tolerance; a restart starts in
    // the SIMPLE phase.
    const std::size_t notice = result.out.find("The initial guess is the solution! \n");
    ASSERT_NE(notice, std::string::npos) << result.out.substr(0, 3000);
    EXPECT_NE(result.out.find("\nSIMPLE            1  norm of res. ", notice), std::string::npos);
    EXPECT_EQ(result.out.find("SIMPLE-FFT"), std::string::npos);
    const std::string again = readFile(folder / "again.txt");
    const double K1 = std::stod(valueOf(first, "PhysicalFlowPermeabilitiesX"));
    const double K2 = std::stod(valueOf(again, "PhysicalFlowPermeabilitiesX"));
    EXPECT_NEAR(K2, K1, 1e-8 * K1);
    EXPECT_EQ(valueOf(again, "Iterations"), "1");
}

TEST(SimpleRun, RestartFilesAreChecked)
{
    const fs::path folder = prepare("restartChecks", platesDeck);
    ASSERT_EQ(runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"}).exitCode, 0);
    // The same field for a run along z, a missing file and a cut file.
    const std::string vap = readFile(folder / "out.vap");
    writeFile(folder / "short.vap", vap.substr(0, vap.size() - 8));
    struct Case
    {
        Deck deck;
        const char* message;
    } cases[] = {
        {platesDeck.with("LoadRestartFile", "missing.vap"), "missing.vap file does not exist!\n"},
        {platesDeck.with("LoadRestartFile", "out.vap").with("FlowDirection", "z"), "flow axis 0"},
        {platesDeck.with("LoadRestartFile", "short.vap"), "short.vap"},
    };
    for (const Case& c : cases) {
        writeFile(folder / "r.pde", c.deck.with("SolutionOutputFile", "r.vap").text());
        const auto result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"r.pde"});
        EXPECT_EQ(result.exitCode, 1) << c.message;
        EXPECT_NE(result.errorTxt.find(c.message), std::string::npos) << result.errorTxt;
    }
}

TEST(SimpleRun, MaxRunTimeAlwaysCapsTheRun)
{
    // UseMaxTime stays off; the run time limit holds all the same.
    const fs::path folder = prepare("timed", platesDeck.with("StoppingTolerance", "1e-300")
                                                  .with("MaxIterationNumber", "100000000")
                                                  .with("MaxRunTime", "1e-9"));
    const auto result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("###### Maximal run time is reached. And    #####\n"
                              "###### the stopping criterion may NOT be achieved! #####\n"),
              std::string::npos);
    EXPECT_EQ(valueOf(readFile(folder / "results.txt"), "StoppingCriteriaFlag"), "9");
}

TEST(SimpleRun, EstimateOnlyPrintsTheEstimatesAndWritesNothing)
{
    const fs::path folder = prepare("estimate", platesDeck.with("EstimateMemoryOnly", "true"));
    const auto result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::uint64_t nx = 2, ny = 1, nz = kGap + 1, n = nx * ny * nz;
    // Navier-Stokes SIMPLE: base terms plus 24 n, times 1.01.
    const double memory =
        (16.0 * (nz / 2 + 1) * (nx + 2 * (nx + 1) * (ny / 2 + 1)) + 69.0 * n + 24.0 * n) * 1.01;
    const double disk = 4.0 * n * 8.0 + 1024.0; // double precision by default
    char lines[200];
    std::snprintf(lines, sizeof lines, "###EstimatedMemoryRequirement### %1.1f KB\n", memory / 1024.0);
    EXPECT_NE(result.out.find(lines), std::string::npos) << lines;
    std::snprintf(lines, sizeof lines, "###EstimatedDiskSpace### %1.1f KB\n", disk / 1024.0);
    EXPECT_NE(result.out.find(lines), std::string::npos) << lines;
    EXPECT_EQ(result.out.find("SIMPLE-FFT"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "out.vap"));
    EXPECT_FALSE(fs::exists(folder / "results.txt"));
}

TEST(SimpleRun, VariantsOutsideThisSolverAreRefused)
{
    for (const auto& [equation, type] : {std::pair{"STOKES_DUROZOZUV", "SIMPLE"},
                                         std::pair{"NAVIERSTOKES_DUROZOZUV", "SIMPLEC"}}) {
        const fs::path folder = prepare(std::string("refused") + type,
                                        platesDeck.with("Equation", equation).with("DurozoZUVSolverType", type));
        const auto result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
        EXPECT_EQ(result.exitCode, 1) << equation;
        EXPECT_NE(result.errorTxt.find("of the finite-volume flow solver is not available."), std::string::npos)
            << result.errorTxt;
        EXPECT_FALSE(fs::exists(folder / "results.txt"));
    }
}

} // namespace
} // namespace tessaro::pdesolver
