// The finite-volume flow equations run through the solver program.
#include "tools/pdesolver/tests/ProgramRun.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace tessaro::pdesolver {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::testing::testDir;
using tessaro::testing::writeFile;
using testing::Deck;
using testing::runProgram;

// Fixes the layer count nz = 13 and the cell count 2 * 1 * 13 = 26 of the decks below. Most
// expected values are computed from it, but the byte and cell counts in the message of a cut
// restart file and the remark about iteration 530 are written out, so a new gap width means new
// literals there.
constexpr int kGap = 12; // fluid layers between the plates

// Plates normal to z, 2 x 1 x (kGap + 1) voxels, layer z = 0 solid.
std::string platesText()
{
    // With the gap of 12 the header line reads "2 1 13".
    std::string text = "2 1 " + std::to_string(kGap + 1) + "\n";
    // The voxels follow with x outermost and z innermost. With ny = 1 there is no y loop, so the
    // text is twice "1" followed by twelve "0".
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k <= kGap; ++k)
            text += k == 0 ? "1 " : "0 ";
    return text + "\n";
}

// Base deck from which the tests derive theirs through with(). PressureDifference 0.2 acts over 2
// voxels of 1e-6 m, a gradient of 1e5 Pa/m. A change here shifts each derived deck that does not
// set the same key itself.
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
// Built from platesDeck, so it has to stay below it: objects of one source file are initialised in
// the order of their definitions.
const Deck stokesDeck = platesDeck.with("Equation", "STOKES_DUROZOZUV");

// Sets up a fresh run folder with the deck as d.pde and the plates as s.leS, the name the base
// deck refers to. Two calls with the same name share one folder, the second emptying it. A test
// with another structure must overwrite s.leS after this call.
fs::path prepare(const std::string& name, const Deck& deck)
{
    const fs::path folder = testDir() / name;
    // Results, restart or stop files left by an earlier run would otherwise meet the file checks
    // of a test or steer the new run.
    fs::remove_all(folder);
    fs::create_directories(folder);
    writeFile(folder / "d.pde", deck.text());
    writeFile(folder / "s.leS", platesText());
    return folder;
}

// The value of a key line of a key/value text; empty when missing.
std::string valueOf(const std::string& text, const std::string& key)
{
    // Walks over the hits of the key until one stands at the start of a line. The space appended
    // to the key rejects longer keys that merely begin with it.
    std::size_t at = 0;
    while ((at = text.find(key + " ", at)) != std::string::npos) {
        // A hit inside a longer key does not count: "PressureDifference" is also found in
        // "PhysicalPressureDifference", but there the character before it is no line break.
        if (at == 0 || text[at - 1] == '\n') {
            // Skips the padding between key and value; the value then runs to the end of the line
            // and may itself contain spaces. On a last line without a line break the count becomes
            // huge and substr cuts it to the rest of the text.
            std::size_t start = text.find_first_not_of(' ', at + key.size());
            return text.substr(start, text.find('\n', start) - start);
        }
        // Steps past the rejected hit; without this find() would return the same position for
        // ever.
        at += key.size();
    }
    // A caller that hands this empty string to std::stod or std::stoi gets an exception, so a
    // missing numeric key fails the test instead of counting as zero.
    return {};
}

TEST(SimpleRun, PlatesGiveThePoiseuillePermeabilityInTheResultsFile)
{
    const fs::path folder = prepare("plates", platesDeck);
    const auto result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
    // Ends the test here on a failed run, with the program's error output as the message, because
    // the result files read next would be missing or incomplete.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string results = readFile(folder / "results.txt");
    const double K = std::stod(valueOf(results, "PhysicalFlowPermeabilitiesX"));
    // Fluid share times H^2 / 12 in voxel units, times the voxel area: 12/13 * 144/12 * 1e-12 =
    // 11.08e-12 m^2.
    const double analytic = kGap / (kGap + 1.0) * kGap * kGap / 12.0 * 1e-12;
    // The discrete solution on 12 layers has H^2 / 12 + 1/6 in place of H^2 / 12, that is 12.167
    // against 12 or 1.4 % more. The 2 % leave room for this and little else; a coarser gap would
    // need a wider bound.
    EXPECT_NEAR(K, analytic, 0.02 * analytic);
    EXPECT_EQ(valueOf(results, "StoppingCriteriaFlag"), "0");
    EXPECT_EQ(valueOf(results, "ConvergenceNames"), "Iterations,Residual");
    // The first 15 characters are exactly the length of the expected text, so this tests the start
    // of the file and nothing behind it.
    EXPECT_EQ(readFile(folder / "out.vap").substr(0, 15), "TufVersion VAP1");
}

TEST(SimpleRun, OneAndFourThreadsGiveTheSameResults)
{
    // The parallel sweeps keep the iterates of the sequential order and the
    // residual sums add per-row parts in row order, so the thread count
    // cannot change a digit.
    std::string value[2];
    // Both runs use the same deck apart from the thread count, and each has its own folder,
    // threads1 or threads4.
    for (int t = 0; t < 2; ++t) {
        const char* threads = t == 0 ? "1" : "4";
        // Stopping on the permeability with several check points makes the iteration count and the
        // convergence values depend on the iterates along the way, so a deviation in the middle of
        // the run can show as well as one at its end.
        const fs::path folder = prepare(std::string("threads") + threads,
                                        platesDeck.with("NumberOfThreads", threads)
                                            .with("StoppingToleranceType", "Permeability")
                                            .with("StoppingTolerance", "1e-6")
                                            .with("PermeabilityCheckInterval", "10")
                                            .with("NumberOfCheckPoints", "3"));
        const auto result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::string results = readFile(folder / "results.txt");
        // Joined as text, not as numbers: the comparison below has no tolerance and covers each
        // digit the program writes.
        value[t] = valueOf(results, "PhysicalFlowPermeabilitiesX") + " " + valueOf(results, "Iterations") + " " +
                   valueOf(results, "ConvergenceValues");
    }
    EXPECT_FALSE(value[0].empty());
    EXPECT_EQ(value[0], value[1]);
}

// 8 x 6 x 16 voxels with a solid layer across the flow (z = 3 to 12): the
// fluid stands still. Stopped on the permeability's relative change, which
// never settles on a zero permeability, the run ends once the residual has
// settled, with the permeability zero to rounding (the voxel length squared
// is 1e-12 m^2); the same structure with a gap in the layer flows as before.
TEST(SimpleRun, AStructureWithoutAFlowPathEndsWithZeroPermeability)
{
    // Both structures go through the same deck, so the different outcomes come from the gap alone.
    for (bool gap : {false, true}) {
        SCOPED_TRACE(gap ? "gap" : "blocked");
        std::string structure = "8 6 16\n";
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 6; ++y) {
                // The gap is a fluid column of 2 x 2 voxels through the ten solid layers z = 3 to
                // 12. Without it each of the 48 columns along z is blocked.
                for (int z = 0; z < 16; ++z)
                    structure += z >= 3 && z <= 12 && !(gap && x < 2 && y < 2) ? "1 " : "0 ";
                structure += "\n";
            }
        // Set up by hand because prepare() would write the plates and their deck. The deck below
        // is complete in itself and does not follow changes to platesDeck.
        const fs::path folder = testDir() / (gap ? "gap" : "blocked");
        fs::remove_all(folder);
        fs::create_directories(folder);
        writeFile(folder / "s.leS", structure);
        writeFile(folder / "d.pde",
                  "Equation STOKES_DUROZOZUV\nGeometryDescriptionFile s.leS\nFlowDirection z\n"
                  "StoppingToleranceType Permeability\nStoppingTolerance 1e-3\nMaxIterationNumber 100000\n"
                  "VoxelLength 1e-6\nPhysicalViscosity 1e-3\nPhysicalDensity 1000\nPressureDifference 0.2\n"
                  "SolutionOutputFile out.vap\nResultsFileName results.txt\n");
        // Started directly instead of through runProgram, so that the test can set its own time
        // limit and end a run that hangs.
        QProcess process;
        process.setWorkingDirectory(QString::fromStdString(folder.string()));
        process.start(QString::fromUtf8(TESSARO_PDESOLVER_PROGRAM), {QStringLiteral("d.pde")});
        ASSERT_TRUE(process.waitForStarted(10000));
        // A run that goes on is the fault: it is ended, not waited for.
        if (!process.waitForFinished(60000)) {
            // The second wait collects the killed process before FAIL leaves the test and destroys
            // the QProcess object.
            process.kill();
            process.waitForFinished();
            FAIL() << "the run did not end";
        }
        // Read after the process has ended, so the text is complete for the searches below.
        const std::string out = process.readAllStandardOutput().toStdString();
        ASSERT_EQ(process.exitCode(), 0) << out;
        const std::string results = readFile(folder / "results.txt");
        EXPECT_EQ(valueOf(results, "StoppingCriteriaFlag"), "0");
        const double k = std::stod(valueOf(results, "PhysicalFlowPermeabilitiesZ"));
        if (gap) {
            // The blocked run must print this notice and the open one must not, so a notice
            // printed for each structure would fail here.
            EXPECT_EQ(out.find("No flow path"), std::string::npos);
            // 1e-15 m^2 is a thousandth of the voxel area, nine decades above the bound for the
            // blocked structure, so the two outcomes cannot be confused.
            EXPECT_GT(k, 1e-15);
        } else {
            EXPECT_NE(out.find("No flow path: "), std::string::npos);
            // More than 100 iterations show that the run kept iterating until the residual settled
            // and did not end as soon as the missing path was noticed.
            EXPECT_GT(std::stod(valueOf(results, "Iterations")), 100.0);
            // 1e-24 m^2 is 1e-12 of the voxel area. The absolute value is taken because rounding
            // can leave either sign.
            EXPECT_LT(std::fabs(k), 1e-24);
        }
    }
}

// With the error monitor the bar follows the decades the error estimate has
// gained towards its own bound, not towards the change tolerance.
TEST(SimpleRun, ErrorBoundProgressCountsDecadesTowardsTheErrorBound)
{
    // UseTolerance false keeps the change tolerance of 1e-4 from ending the run; the error bound
    // 0.01 or the 3000 iterations do. Both numbers return in the expected percentage below and
    // have to change together with it.
    const fs::path folder = prepare("errorbound", platesDeck.with("StoppingToleranceType", "Permeability")
                                                    .with("StoppingTolerance", "1e-4")
                                                    .with("UseTolerance", "false")
                                                    .with("UseErrorBound", "true")
                                                    .with("StoppingErrorBound", "0.01")
                                                    .with("MaxIterationNumber", "3000"));
    const auto result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Each check prints "... (estimate)" and then its progress line.
    std::istringstream lines(result.out);
    std::string line;
    double estimate = -1.0;
    int checked = 0;
    int lastPercent = -1;
    while (std::getline(lines, line)) {
        // The last " (" of the row opens the estimate. The prefix test accepts the rows of the
        // SIMPLE-FFT phase too.
        const auto open = line.rfind(" (");
        if (line.rfind("SIMPLE", 0) == 0 && open != std::string::npos) {
            // Skips the two characters " ("; std::stod stops by itself at the closing bracket.
            estimate = std::stod(line.substr(open + 2));
            continue;
        }
        // Passes over other lines, and over progress lines that have no fresh positive estimate in
        // front of them, for which no percentage can be worked out.
        if (line.rfind("###PROGRESS### ", 0) != 0 || estimate <= 0.0)
            continue;
        // 15 is the length of "###PROGRESS### "; the percentage and the iteration number follow.
        std::istringstream fields(line.substr(15));
        int percent = 0;
        double iteration = 0.0;
        fields >> percent >> iteration;
        // Share of the decades from 1 down to 0.01: an estimate of 0.5 gives ln 0.5 / ln 0.01 =
        // 0.15, so 15 %. An estimate above 1 gives a negative share, which the clamp below turns
        // into 0.
        const int byError = static_cast<int>(std::log(estimate) * 100.0 / std::log(0.01));
        const int bySteps = static_cast<int>(iteration * 100.0 / 3000.0);
        // The bar shows whichever limit is nearer. At iteration 1500 with an estimate of 0.5 the
        // steps give 50 and the error 15, so 50 is expected.
        const int expected = std::clamp(std::max(byError, bySteps), 0, 100);
        // The estimate is printed with three digits.
        EXPECT_NEAR(percent, expected, 1) << line;
        lastPercent = percent;
        // Marks the estimate as used, so a further progress line without a new row is not compared
        // with an old value.
        estimate = -1.0;
        ++checked;
    }
    // Without this count the test would pass on output in which no line matched, since the
    // comparisons would never run.
    EXPECT_GT(checked, 100);
    EXPECT_EQ(lastPercent, 100);
}

// A stop after the maximal run time has passed reports the time limit: the
// end-of-run test turns the stop flag into the time flag.
TEST(SimpleRun, StopFileEndsTheRunWithItsResults)
{
    // Neither the tolerance nor the iteration limit is expected to end this run, so the stop file
    // has to.
    const Deck endless = platesDeck.with("StoppingTolerance", "1e-300").with("MaxIterationNumber", "100000000");
    const struct
    {
        const char* name;
        Deck deck;
        // Value of StoppingCriteriaFlag at the end: "16" for the stop file, "9" once the run time
        // limit has passed as well.
        const char* flag;
    } cases[] = {{"interrupted", endless, "16"}, {"interruptedLate", endless.with("MaxRunTime", "1e-9"), "9"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = prepare(c.name, c.deck);
        // The stop file has to appear while the program is running, so the process is started here
        // and watched instead of being run to its end by runProgram.
        QProcess process;
        process.setWorkingDirectory(QString::fromStdString(folder.string()));
        process.start(QString::fromUtf8(TESSARO_PDESOLVER_PROGRAM), {QStringLiteral("d.pde")});
        ASSERT_TRUE(process.waitForStarted(10000));
        QByteArray out;
        // Collects the output until a row of the SIMPLE phase appears. The spaces after the name
        // matter, as they keep rows of "SIMPLE-FFT" from matching. The text is gathered in one
        // buffer because a row can arrive in two pieces. The loop also ends after 20 seconds
        // without output or when the process ends, which the next assertion reports.
        while (!out.contains("SIMPLE      ") && process.waitForReadyRead(20000))
            out += process.readAllStandardOutput();
        ASSERT_TRUE(out.contains("SIMPLE      ")) << "the run did not reach its SIMPLE phase";
        // An empty file is enough; its presence is the signal.
        writeFile(folder / "stop", "");
        ASSERT_TRUE(process.waitForFinished(30000));
        // Adds what was printed between the last read and the end, where the warning and the
        // summary stand.
        out += process.readAllStandardOutput();
        EXPECT_EQ(process.exitCode(), 0);
        const std::string text = out.toStdString();
        EXPECT_NE(text.find("###############################\nWarning: user interrupt:\nStop file detected and "
                            "removed.\nGracefully exiting.\n###############################\n"),
                  std::string::npos);
        EXPECT_NE(text.find(std::string(", Flag= ") + c.flag + ", "), std::string::npos);
        // One equality for both cases: the time limit text must be there with flag 9 and must be
        // absent with flag 16.
        EXPECT_EQ(text.find("###### Maximal run time is reached. And    #####\n") != std::string::npos,
                  std::string(c.flag) == "9");
        // The program removes the file itself; otherwise it would still lie there for the next run
        // in this folder.
        EXPECT_FALSE(fs::exists(folder / "stop"));
        // An interrupted run still writes its results and its solution file.
        EXPECT_EQ(valueOf(readFile(folder / "results.txt"), "StoppingCriteriaFlag"), c.flag);
        EXPECT_TRUE(fs::exists(folder / "out.vap"));
    }
}

TEST(SimpleRun, ControlFileAndIntermediateResultsFollowTheIterations)
{
    // The unreachable tolerance makes all 30 iterations happen, so the files due at 10, 20 and 30
    // and the residual files due at 15 and 30 can be expected by name.
    const fs::path folder = prepare("control", platesDeck.with("StoppingTolerance", "1e-300")
                                                    .with("MaxIterationNumber", "30")
                                                    .with("WriteIntermediateResult", "10")
                                                    .with("WriteIntermediateResidual", "15"));
    // The empty file control announces the change and out.ctl holds the new values. Both exist
    // before the start, so no timing is involved.
    writeFile(folder / "control", "");
    writeFile(folder / "out.ctl", "RelaxationVelocity 0.5\n");
    const auto result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("Ctrl file detected and read.\nParameter changed:\n###############################\n"
                              "[DEBUG] ################ The Information of Control File ################\n"
                              "[DEBUG] RelaxationVelocity            : 5.00000e-01\n"),
              std::string::npos)
        << result.out.substr(0, 4000);
    // The announcement is removed once it has been read, so the same change is not announced
    // again.
    EXPECT_FALSE(fs::exists(folder / "control"));
    for (const char* name : {"out_Iter00010.vap", "out_Iter00020.vap", "out_Iter00030.vap"})
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    // Files between the intervals must not appear: none at 5, and no residual file at 10, where
    // only the intermediate result is due.
    EXPECT_FALSE(fs::exists(folder / "out_Iter00005.vap"));
    EXPECT_TRUE(fs::exists(folder / "out_Resd_Iter00015.vap"));
    EXPECT_TRUE(fs::exists(folder / "out_Resd_Iter00030.vap"));
    EXPECT_FALSE(fs::exists(folder / "out_Resd_Iter00010.vap"));
    EXPECT_NE(result.out.find("###### Maximal iteration number is reached. And    #####\n"), std::string::npos);
    EXPECT_NE(result.out.find("Iterations= 30, Flag= 1, "), std::string::npos);
}

// Without UseTolerance a residual run that meets its tolerance (near
// iteration 530 here) goes on to its iteration limit and reports the flag 0,
// without the warning of an unreached criterion.
TEST(SimpleRun, ConvergenceWithoutUseToleranceRunsToTheIterationLimit)
{
    const fs::path folder = prepare("noUseTolerance", stokesDeck.with("UseTolerance", "false")
                                                         .with("StoppingTolerance", "1e-6")
                                                         .with("MaxIterationNumber", "800"));
    const auto result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Flag 0 at iteration 800 is the point: a run that reaches its limit without converging
    // reports 1, as in the control file test above.
    EXPECT_NE(result.out.find("Iterations= 800, Flag= 0, "), std::string::npos) << result.out.substr(0, 2000);
    EXPECT_EQ(result.out.find("###### Maximal iteration number is reached."), std::string::npos);
}

// Short of its accuracy the SIMPLE-FFT phase of the Navier-Stokes iteration
// ends after iteration 1000, or after iteration 100 with a velocity inlet.
TEST(SimpleRun, FftPhaseEndsAfterIteration1000OrAfter100WithAnInlet)
{
    // The tolerance cannot be met in either phase, so the change of phase comes from the iteration
    // count alone.
    const Deck tight = platesDeck.with("StoppingTolerance", "1e-300").with("DoNotSaveRestart", "true");
    // For each case, last is the final row of the FFT phase, first the row after the change and
    // never a row that would show the change came too late. The spaces belong to the check: the
    // iteration number is right-aligned and ends in column 19 whatever the name before it.
    const struct
    {
        const char* name;
        Deck deck;
        const char* last;
        const char* first;
        const char* never;
    } cases[] = {
        {"fftPhase", tight.with("MaxIterationNumber", "1002"), "SIMPLE-FFT     1001  ", "SIMPLE         1002  ",
         "SIMPLE-FFT     1002  "},
        {"fftPhaseInlet",
         tight.with("MaxIterationNumber", "102")
             .with("NormalBoundaryX", "VinPout")
             .with("MeanVelocity", "0.001")
             .with("AddInletOut", "true")
             .with("InletLength", "1"),
         "SIMPLE-FFT      101  ", "SIMPLE          102  ", "SIMPLE-FFT      102  "},
    };
    // The limits 1002 and 102 allow exactly one iteration after the change. Iteration 1001 (or
    // 101) is still an FFT row and the next one is not.
    for (const auto& c : cases) {
        const fs::path folder = prepare(c.name, c.deck);
        const auto result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
        ASSERT_EQ(result.exitCode, 0) << c.name << result.err;
        // Each search starts where the one before it ended, so this tests the order of last FFT
        // row, notice and first SIMPLE row, not just their presence.
        const std::size_t last = result.out.find(c.last);
        ASSERT_NE(last, std::string::npos) << c.name;
        // The accuracy appears as 0.000000 because 1e-300 is printed with six decimals.
        const std::size_t notice =
            result.out.find("Accuracy 0.000000 is reached with ZAZ_FFT, now turning back to ZAZ\n", last);
        ASSERT_NE(notice, std::string::npos) << c.name;
        EXPECT_NE(result.out.find(c.first, notice), std::string::npos) << c.name;
        EXPECT_EQ(result.out.find(c.never), std::string::npos) << c.name;
    }
}

TEST(SimpleRun, RestartFromAConvergedFieldStartsConverged)
{
    const fs::path folder = prepare("restart", platesDeck);
    ASSERT_EQ(runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"}).exitCode, 0);
    const std::string first = readFile(folder / "results.txt");
    // The second deck lies in the same folder, where it finds out.vap, and names its own output
    // files so that it leaves the first run's files alone.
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
    // Searched from the notice onwards and from the start of a line, so the row must be the first
    // iteration that follows the notice.
    EXPECT_NE(result.out.find("\nSIMPLE            1  norm of res. ", notice), std::string::npos);
    EXPECT_EQ(result.out.find("SIMPLE-FFT"), std::string::npos);
    const std::string again = readFile(folder / "again.txt");
    const double K1 = std::stod(valueOf(first, "PhysicalFlowPermeabilitiesX"));
    const double K2 = std::stod(valueOf(again, "PhysicalFlowPermeabilitiesX"));
    // One more iteration on a converged field may move the permeability only by a relative 1e-8.
    EXPECT_NEAR(K2, K1, 1e-8 * K1);
    EXPECT_EQ(valueOf(again, "Iterations"), "1");
}

TEST(SimpleRun, RestartFilesAreChecked)
{
    const fs::path folder = prepare("restartChecks", platesDeck);
    ASSERT_EQ(runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"}).exitCode, 0);
    // A missing file and a cut file.
    const std::string vap = readFile(folder / "out.vap");
    // Cutting 8 bytes removes the tail of the data and leaves the beginning intact, so the size
    // has to be noticed and not a wrong header.
    writeFile(folder / "short.vap", vap.substr(0, vap.size() - 8));
    struct Case
    {
        Deck deck;
        const char* message;
    } cases[] = {
        {platesDeck.with("LoadRestartFile", "missing.vap"), "missing.vap file does not exist!\n"},
        {platesDeck.with("LoadRestartFile", "short.vap"), "short.vap"},
    };
    for (const Case& c : cases) {
        // Writes to r.vap so that a run that wrongly went on would not overwrite out.vap.
        writeFile(folder / "r.pde", c.deck.with("SolutionOutputFile", "r.vap").text());
        const auto result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"r.pde"});
        // A bad restart file must end the run with exit code 1 and a message naming the file, not
        // start it from an empty field.
        EXPECT_EQ(result.exitCode, 1) << c.message;
        EXPECT_NE(result.errorTxt.find(c.message), std::string::npos) << result.errorTxt;
    }
}

TEST(SimpleRun, MaxRunTimeEndsTheRunOnlyWithUseMaxTime)
{
    // The time limit passes within the first milliseconds, long before the
    // iteration limit. Without UseMaxTime the run goes on to that limit; the
    // summary reports the time limit all the same, since its end-of-run test
    // does not look at the flag.
    constexpr int limit = 400;
    for (const bool useMaxTime : {true, false}) {
        SCOPED_TRACE(useMaxTime);
        const fs::path folder = prepare(useMaxTime ? "timed" : "untimed",
                                        platesDeck.with("StoppingTolerance", "1e-300")
                                            .with("MaxIterationNumber", std::to_string(limit))
                                            .with("UseMaxTime", useMaxTime ? "true" : "false")
                                            .with("MaxRunTime", "1e-9"));
        const auto result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::size_t at = result.out.find("Iterations= ");
        ASSERT_NE(at, std::string::npos) << result.out;
        // 12 is the length of "Iterations= "; std::stoi stops at the comma behind the number.
        const int iterations = std::stoi(result.out.substr(at + 12));
        // With the limit in force the run has to end early; without it exactly the iteration limit
        // is reached.
        if (useMaxTime)
            EXPECT_LT(iterations, limit);
        else
            EXPECT_EQ(iterations, limit);
        EXPECT_NE(result.out.find("###### Maximal run time is reached. And    #####\n"
                                  "###### the stopping criterion may NOT be achieved! #####\n"),
                  std::string::npos);
        // Both runs report 9, also the one that used up its iterations, because the time had
        // passed in both when the summary was made.
        EXPECT_EQ(valueOf(readFile(folder / "results.txt"), "StoppingCriteriaFlag"), "9");
    }
}

TEST(SimpleRun, EstimateOnlyPrintsTheEstimatesAndWritesNothing)
{
    const fs::path folder = prepare("estimate", platesDeck.with("EstimateMemoryOnly", "true"));
    const auto result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Unsigned integers on purpose of the formula: nz / 2 + 1 is 13 / 2 + 1 = 7 and ny / 2 + 1 is
    // 1, both rounded down before they enter the floating-point sum.
    const std::uint64_t nx = 2, ny = 1, nz = kGap + 1, n = nx * ny * nz;
    // Navier-Stokes SIMPLE: base terms plus 24 n, times 1.01.
    const double memory =
        (16.0 * (nz / 2 + 1) * (nx + 2 * (nx + 1) * (ny / 2 + 1)) + 69.0 * n + 24.0 * n) * 1.01;
    // For the plates the memory is (896 + 1794 + 624) * 1.01 = 3347 bytes, printed as 3.3 KB, and
    // the disk space 4 * 26 * 8 + 1024 = 1856 bytes, printed as 1.8 KB.
    const double disk = 4.0 * n * 8.0 + 1024.0; // double precision by default
    char lines[200];
    // Formatted here the way the program prints it, so the comparison is one of text with one
    // decimal.
    std::snprintf(lines, sizeof lines, "###EstimatedMemoryRequirement### %1.1f KB\n", memory / 1024.0);
    EXPECT_NE(result.out.find(lines), std::string::npos) << lines;
    std::snprintf(lines, sizeof lines, "###EstimatedDiskSpace### %1.1f KB\n", disk / 1024.0);
    EXPECT_NE(result.out.find(lines), std::string::npos) << lines;
    // No solver row and no output files: the run has to end after the estimates.
    EXPECT_EQ(result.out.find("SIMPLE-FFT"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "out.vap"));
    EXPECT_FALSE(fs::exists(folder / "results.txt"));
}

TEST(SimpleRun, SimplecNavierStokesRunsWithItsOwnRows)
{
    const fs::path folder = prepare("nsSimplec", platesDeck.with("DurozoZUVSolverType", "SIMPLEC"));
    const auto result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The rows carry the name SIMPLEC in both phases; first the FFT phase, then the relaxed one.
    EXPECT_NE(result.out.find("SIMPLEC-FFT       1  "), std::string::npos);
    EXPECT_NE(result.out.find("\nSIMPLEC     "), std::string::npos);
    const std::string results = readFile(folder / "results.txt");
    EXPECT_EQ(valueOf(results, "StoppingCriteriaFlag"), "0");
    const double K = std::stod(valueOf(results, "PhysicalFlowPermeabilitiesX"));
    // Exact mean flow of the discrete equations: the twelve layer velocities sum to 146 in voxel
    // units, and 146 / 13 = 11.23, the same as 12/13 * (12 + 1/6). Against this value the bound
    // can be 1e-6 instead of the 2 % needed for the continuous formula.
    const double discrete = kGap / (kGap + 1.0) * (kGap * kGap / 12.0 + 1.0 / 6.0) * 1e-12;
    EXPECT_NEAR(K, discrete, 1e-6 * discrete);
}

TEST(SimpleRun, PeriodicStokesPlatesStayInTheFftModeAndGiveThePoiseuillePermeability)
{
    // SIMPLER prints its rows under the name SIMPLE, so its expected texts equal those of the
    // first entry.
    for (const auto& [type, fftRow, relaxedRow] :
         {std::tuple{"SIMPLE", "SIMPLE-FFT        1  ", "SIMPLE      "},
          std::tuple{"SIMPLER", "SIMPLE-FFT        1  ", "SIMPLE      "},
          std::tuple{"SIMPLEC", "SIMPLEC-FFT       1  ", "SIMPLEC     "}}) {
        const fs::path folder = prepare(std::string("stokes") + type, stokesDeck.with("DurozoZUVSolverType", type));
        const auto result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.out.find(fftRow), std::string::npos) << type;
        // The spaces behind the name tell a relaxed row from an FFT row, so this shows that the
        // run never left the FFT phase.
        EXPECT_EQ(result.out.find(relaxedRow), std::string::npos) << type;
        const std::string results = readFile(folder / "results.txt");
        const double K = std::stod(valueOf(results, "PhysicalFlowPermeabilitiesX"));
        const double analytic = kGap / (kGap + 1.0) * kGap * kGap / 12.0 * 1e-12;
        EXPECT_NEAR(K, analytic, 0.02 * analytic) << type;
        EXPECT_EQ(valueOf(results, "StoppingCriteriaFlag"), "0") << type;
    }
}

TEST(SimpleRun, StokesAgreesWithTheExplicitJumpSolverAroundAnObstacle)
{
    // A square rod across y in a periodic 8 x 2 x 8 cell.
    std::string rod = "8 2 8\n";
    // Same voxel order as platesText, x outermost and z innermost. The rod fills 3 x 3 of the 8 x
    // 8 cells in the xz plane.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 8; ++k)
                rod += i >= 2 && i <= 4 && k >= 3 && k <= 5 ? "1 " : "0 ";
    double K[2] = {0.0, 0.0};
    const char* equations[2] = {"STOKES", "STOKES_DUROZOZUV"};
    for (int e = 0; e < 2; ++e) {
        const fs::path folder = prepare(std::string("rod") + equations[e],
                                        platesDeck.with("Equation", equations[e])
                                            .with("StoppingToleranceType", "Permeability")
                                            .with("StoppingTolerance", "1e-9"));
        // Replaces the plates that prepare() has just written; it has to come after that call.
        writeFile(folder / "s.leS", rod);
        const auto result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
        ASSERT_EQ(result.exitCode, 0) << equations[e] << result.err;
        K[e] = std::stod(valueOf(readFile(folder / "results.txt"), "PhysicalFlowPermeabilitiesX"));
    }
    // Far below the open cell's value, and the two solvers agree.
    EXPECT_LT(K[1], 0.5 * 64.0 / 12.0 * 1e-12);
    // K[0] comes from the STOKES equation and serves as the reference for K[1]. The two discretise
    // differently, so they agree to 1 %, not to rounding.
    EXPECT_NEAR(K[1], K[0], 0.01 * K[0]);
}

TEST(SimpleRun, StokesRestartContinuesToTheSameResultInFewerIterations)
{
    const fs::path folder = prepare("stokesRestart", stokesDeck);
    ASSERT_EQ(runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"}).exitCode, 0);
    const std::string full = readFile(folder / "results.txt");
    const int iterations = std::stoi(valueOf(full, "Iterations"));
    // Makes sure that half of the iterations is a real interruption and that the quarter used
    // below is not zero.
    ASSERT_GT(iterations, 20);
    writeFile(folder / "part.pde", stokesDeck.with("MaxIterationNumber", std::to_string(iterations / 2))
                                       .with("SolutionOutputFile", "part.vap")
                                       .with("ResultsFileName", "part.txt")
                                       .text());
    ASSERT_EQ(runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"part.pde"}).exitCode, 0);
    // Flag 1 confirms that the first part ended at its iteration limit and not by converging, so
    // the restart has work left to do.
    EXPECT_EQ(valueOf(readFile(folder / "part.txt"), "StoppingCriteriaFlag"), "1");
    writeFile(folder / "rest.pde", stokesDeck.with("LoadRestartFile", "part.vap")
                                       .with("SolutionOutputFile", "rest.vap")
                                       .with("ResultsFileName", "rest.txt")
                                       .text());
    const auto result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"rest.pde"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string rest = readFile(folder / "rest.txt");
    EXPECT_EQ(valueOf(rest, "StoppingCriteriaFlag"), "0");
    // At least about a quarter must be saved: of 100 iterations the restart may use at most 74,
    // while a perfect continuation would need about 50.
    EXPECT_LT(std::stoi(valueOf(rest, "Iterations")), iterations - iterations / 4);
    const double K1 = std::stod(valueOf(full, "PhysicalFlowPermeabilitiesX"));
    const double K2 = std::stod(valueOf(rest, "PhysicalFlowPermeabilitiesX"));
    EXPECT_NEAR(K2, K1, 1e-6 * K1);
}

// The older restart set of an earlier run of the plates: its deck, its result
// keys and a raw field file holding the given velocity profile u(k).
void writeLegacyRestart(const fs::path& folder, const std::vector<double>& profile, std::size_t drop = 0)
{
    // The three files share the stem old. The deck names res.ppc as its output, a file that does
    // not exist here, so the field has to be read from the name given in LoadRestartFile.
    writeFile(folder / "old.pde", "Equation STOKES_DUROZOZUV\nPressureDifference 0.2\nPhysicalDensity 1000\n"
                                  "PhysicalViscosity 1e-3\nFlowDirection x\nSolutionOutputFile res.ppc\n"
                                  "VoxelLength 1e-6\n");
    writeFile(folder / "old.txt", "PhysicalPressureDifference 0.2\n");
    // Six bytes come before the records; the size check of the reader counts them.
    std::string raw(6, '\0');
    // Here x runs fastest and z slowest, the reverse of the structure text.
    for (int k = 0; k <= kGap; ++k)
        for (int i = 0; i < 2; ++i) {
            // One record per cell, four doubles or 32 bytes, with the velocity along x in second
            // place. The whole file has 6 + 26 * 32 = 838 bytes.
            const double record[4] = {0.0, profile[static_cast<std::size_t>(k)], 0.0, 0.0};
            raw.append(reinterpret_cast<const char*>(record), sizeof record);
        }
    // A drop of 8 leaves 830 bytes, the last record being one double short.
    raw.resize(raw.size() - drop);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the program starts. Binary mode keeps the bytes as they are.
    std::ofstream(folder / "old.ppc", std::ios::binary) << raw;
}

TEST(SimpleRun, OlderRestartFilesStartFromTheirPhysicalField)
{
    // The discrete plane Poiseuille flow of the plates in m/s: the pressure
    // gradient 1e5 Pa/m times h^2/mu = 1e-4 m/s, walls half a voxel out.
    std::vector<double> profile(kGap + 1, 0.0);
    for (int k = 1; k <= kGap; ++k) {
        const double y = k - 0.5;
        // The 0.25 makes the profile exact for the discrete equations. In units of 1e-4 the first
        // two layers have 3 and 8: the flux 8 - 3 = 5 above and 3 / 0.5 = 6 to the wall half a
        // voxel away differ by 1, the driving force of one cell. Without it the first residual
        // would not vanish and the run would need further iterations.
        profile[static_cast<std::size_t>(k)] = 1e-4 * (y * (kGap - y) + 0.25) / 2.0;
    }
    const fs::path folder = prepare("legacy", stokesDeck.with("LoadRestartFile", "old.ppc"));
    writeLegacyRestart(folder, profile);
    const auto result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("The initial guess is the solution! \n"), std::string::npos)
        << result.out.substr(0, 4000);
    const std::string results = readFile(folder / "results.txt");
    // A single iteration shows that the field was scaled from m/s correctly; a wrong factor would
    // leave a residual to work off.
    EXPECT_EQ(valueOf(results, "Iterations"), "1");
    const double K = std::stod(valueOf(results, "PhysicalFlowPermeabilitiesX"));
    const double discrete = kGap / (kGap + 1.0) * (kGap * kGap / 12.0 + 1.0 / 6.0) * 1e-12;
    EXPECT_NEAR(K, discrete, 1e-8 * discrete);

    // A cut field file and a missing result key file end the run.
    writeLegacyRestart(folder, profile, 8);
    auto cut = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_NE(cut.errorTxt.find("but 838 are needed for 26 cells"), std::string::npos) << cut.errorTxt;
    // Restores the full field first, so that the missing old.txt is the only reason left for the
    // next run to end.
    writeLegacyRestart(folder, profile);
    fs::remove(folder / "old.txt");
    auto missing = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.errorTxt.find("Error in solver: restart input file old.txt not found!"), std::string::npos)
        << missing.errorTxt;
}

TEST(SimpleRun, ControlFileChangesTheRelaxationOfARunningStokesSolve)
{
    // The same 20 iterations without a control file, with a new velocity
    // factor and with a factor out of range.
    struct Case
    {
        const char* name;
        const char* control;
    } cases[] = {{"plain", nullptr}, {"changed", "RelaxationVelocity 0.3\n"}, {"ignored", "RelaxationVelocity 5\n"}};
    // The summary line and the whole output of each run, indexed like the cases: 0 plain, 1
    // changed, 2 ignored.
    std::string summary[3];
    std::string out[3];
    for (int c = 0; c < 3; ++c) {
        const fs::path folder = prepare(std::string("ctl") + cases[c].name,
                                        stokesDeck.with("StoppingTolerance", "1e-300")
                                            .with("MaxIterationNumber", "20"));
        // The null pointer stands for no control file at all, which gives the reference run.
        if (cases[c].control) {
            writeFile(folder / "control", "");
            writeFile(folder / "out.ctl", cases[c].control);
        }
        const auto result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        out[c] = result.out;
        // All three runs must use up their 20 iterations; only then do their summaries describe
        // the same amount of work.
        const std::size_t at = result.out.find("Iterations= 20, Flag= 1, ");
        ASSERT_NE(at, std::string::npos) << cases[c].name;
        // Up to the run time, which the clock decides.
        summary[c] = result.out.substr(at, result.out.find(", runtime=", at) - at);
    }
    // The new factor must change the result, and the factor out of range must leave each printed
    // digit as in the plain run.
    EXPECT_NE(summary[1], summary[0]);
    EXPECT_EQ(summary[2], summary[0]);
    EXPECT_NE(out[2].find("RelaxationVelocity 5 of the control file is ignored: it must lie in (0, 2].\n"),
              std::string::npos);
}

TEST(SimpleRun, EstimateOnlyCountsTheSimplecAndLineArrays)
{
    const fs::path folder = prepare("estimateSimplec", stokesDeck.with("EstimateMemoryOnly", "true")
                                                           .with("DurozoZUVSolverType", "SIMPLEC")
                                                           .with("UseTDMA", "true")
                                                           .with("OutputPrecisionFloat", "1"));
    const auto result = runProgram(TESSARO_PDESOLVER_PROGRAM, folder, {"d.pde"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::uint64_t nx = 2, ny = 1, nz = kGap + 1, n = nx * ny * nz;
    // As for the estimate above, with 3 * nx more for the line solver that UseTDMA switches on.
    const double memory =
        (16.0 * (nz / 2 + 1) * (nx + 2 * (nx + 1) * (ny / 2 + 1)) + 69.0 * n + 24.0 * n + 3.0 * nx) * 1.01;
    // Single precision output takes 4 bytes per value instead of 8: 4 * 26 * 4 + 1024 = 1440
    // bytes, printed as 1.4 KB.
    const double disk = 4.0 * n * 4.0 + 1024.0;
    char lines[200];
    std::snprintf(lines, sizeof lines, "###EstimatedMemoryRequirement### %1.1f KB\n", memory / 1024.0);
    EXPECT_NE(result.out.find(lines), std::string::npos) << lines << result.out;
    std::snprintf(lines, sizeof lines, "###EstimatedDiskSpace### %1.1f KB\n", disk / 1024.0);
    EXPECT_NE(result.out.find(lines), std::string::npos) << lines;
    EXPECT_EQ(result.out.find("SIMPLEC-FFT"), std::string::npos);
}

} // namespace
} // namespace tessaro::pdesolver
