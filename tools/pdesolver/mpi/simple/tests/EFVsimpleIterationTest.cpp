#include "tools/pdesolver/mpi/simple/EFVsimple.h"

#include "core/testsupport/TestDir.h"
#include "tools/pdesolver/mpi/core/CollectiveError.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/tests/LogCapture.h"

#include <mpi.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::pdesolver::mpi {
namespace {

using Coordinates = std::array<std::uint64_t, 3>;

double globalMax(double local)
{
    double result = 0.0;
    MPI_Allreduce(&local, &result, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    return result;
}

// Plates: solid row y = 0, H = ny - 1 pore rows, periodic, flow along x,
// nx = 10 (not divisible by 4).
struct Plates
{
    static constexpr std::uint64_t H = 10;
    std::shared_ptr<OverlapVolumeB> grid;
    std::unique_ptr<EFVsimple> solver;

    // A positive inletVelocity makes x a VinPout direction.
    explicit Plates(double force, int variant = 0, int navierStokes = 1, double inletVelocity = 0.0)
    {
        const Coordinates n{10, H + 1, 2};
        const bool several = worldSize() > 1;
        grid = std::make_shared<OverlapVolumeB>(n[0], n[1], n[2], several ? 2 : 0, several ? 1 : 0);
        for (std::uint64_t i = 0; i < grid->ownPlanes(); ++i)
            for (std::uint64_t k = 0; k < n[2]; ++k)
                *grid->at(grid->lowerOverlap() + i, 0, k) = 1;
        grid->exchangeOverlap();
        pdesolver::EFVsimpleSetup s;
        s.solverName = navierStokes ? "SFTNavierStokes" : "SFTStokes";
        s.force = {force, 0.0, 0.0};
        s.navierStokes = navierStokes;
        s.variant = variant;
        s.vinPout[0] = inletVelocity > 0.0;
        s.inletVelocity = inletVelocity;
        solver = std::make_unique<EFVsimple>(s, grid);
        solver->numericalViscosity = 1.0;
        solver->stoppingToleranceType = 1;
        solver->useTolerance = true;
        solver->useMaxIterations = true;
        solver->allocateFlowFields();
        solver->allocateCoefficientFields();
    }
};

pdesolver::SimpleIterationParams runParams(double source)
{
    pdesolver::SimpleIterationParams params;
    params.bodyForce = {source, 0.0, 0.0};
    params.relaxVelocity = 0.7;
    params.relaxPressure = 0.8;
    params.maxIterations = 4000;
    params.tolerance = 1e-10;
    params.numberOfCheckPoints = 5;
    params.checkInterval = 1;
    return params;
}

// The discrete Poiseuille flow of the staggered grid with the no-slip wall
// half a cell from the first and last pore row:
// u(t) = s/2 (t - 1/2)(H - t + 1/2) + s/8; its pore mean is s (H^2/12 + 1/6).
// Every variant reaches it, each with its default relaxations.
TEST(EFVsimpleIterationTest, EveryVariantReachesPlanePoiseuilleFlow)
{
    struct Variant
    {
        const char* name;
        int simplec, navierStokes;
        double relaxVelocity, relaxPressure;
    };
    const Variant variants[] = {
        {"SIMPLE, Navier-Stokes", 0, 1, 0.5, 0.8},
        {"SIMPLEC, Navier-Stokes", 1, 1, 0.8, 1.0},
        {"SIMPLE, Stokes", 0, 0, 0.5, 0.8},
        {"SIMPLEC, Stokes", 1, 0, 0.8, 1.0},
    };
    const double source = 0.01;
    for (const Variant& c : variants) {
        Plates plates(1.0, c.simplec, c.navierStokes);
        EFVsimple& a = *plates.solver;
        pdesolver::SimpleIterationParams params = runParams(source);
        params.relaxVelocity = c.relaxVelocity;
        params.relaxPressure = c.relaxPressure;
        EXPECT_FALSE(a.EFVsolversource(*plates.grid, params)) << c.name;
        EXPECT_EQ(a.stoppingFlag, 0) << c.name;
        const double H = double(Plates::H);
        double worst = 0.0;
        for (std::uint64_t i = 0; i < a.u->ownPlanes(); ++i)
            for (std::uint64_t j = 1; j < a.ny; ++j)
                for (std::uint64_t k = 0; k < a.nz; ++k) {
                    const double t = double(j);
                    const double exact = source / 2.0 * (t - 0.5) * (H - t + 0.5) + source / 8.0;
                    worst = std::max({worst, std::fabs(*a.u->at(a.lowerOverlapWidth + i, j, k) - exact) / exact,
                                      std::fabs(*a.v->at(a.lowerOverlapWidth + i, j, k)) / exact,
                                      std::fabs(*a.p->at(a.lowerOverlapWidth + i, j, k))});
                }
        EXPECT_LT(globalMax(worst), 1e-6) << c.name;
        // The pore mean against the continuum h^2/12 of plates a gap h apart.
        const double meanPore = a.meanVelocity()[0] * double(a.meanVelocityCells) / double(a.fluidCellCount);
        EXPECT_NEAR(meanPore / source, H * H / 12.0 + 1.0 / 6.0, 1e-5) << c.name;
        EXPECT_NEAR(meanPore / source / (H * H / 12.0), 1.0, 0.02) << c.name;
    }
}

// With automatic relaxations the deck's factors are ignored: the run starts
// at 0.1 and 0.2, as a run given those factors does.
TEST(EFVsimpleIterationTest, AutomaticRelaxationsStartAtTheirOwnFactors)
{
    auto field = [](bool automatic, double relaxVelocity, double relaxPressure) {
        Plates plates(1.0);
        EFVsimple& a = *plates.solver;
        pdesolver::SimpleIterationParams params = runParams(0.01);
        params.automaticRelaxations = automatic;
        params.relaxVelocity = relaxVelocity;
        params.relaxPressure = relaxPressure;
        params.maxIterations = 3;
        a.EFVsolversource(*plates.grid, params);
        EXPECT_EQ(a.iterationCount, 3);
        std::vector<double> u;
        for (std::uint64_t i = 0; i < a.u->ownPlanes(); ++i)
            for (std::uint64_t j = 0; j < a.ny; ++j)
                for (std::uint64_t k = 0; k < a.nz; ++k)
                    u.push_back(*a.u->at(a.lowerOverlapWidth + i, j, k));
        return u;
    };
    const std::vector<double> automatic = field(true, 0.7, 0.8);
    EXPECT_EQ(automatic, field(false, 0.1, 0.2));
    EXPECT_NE(automatic, field(false, 0.7, 0.8));
}

TEST(EFVsimpleIterationTest, NoBodyForceReturnsWithoutIterating)
{
    Plates plates(0.0);
    EFVsimple& a = *plates.solver;
    testing::LogCapture log;
    EXPECT_TRUE(a.EFVsolversource(*plates.grid, runParams(0.0)));
    const std::string text = log.take();
    EXPECT_EQ(a.iterationCount, 0);
    if (worldRank() != 0)
        return;
    EXPECT_NE(text.find("The right hand side vector is all zero so SIMPLE                         returned an all "
                        "zero solution without iterating. \n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Iterations="), std::string::npos) << text;
}

// Only rank 0's folder holds "stop": every process ends after the first
// iteration with flag 16, and the file is gone.
TEST(EFVsimpleIterationTest, StopFileEndsTheRunOnEveryProcess)
{
    if (worldRank() == 0)
        tessaro::testing::writeFile("stop", "");
    Plates plates(1.0);
    EFVsimple& a = *plates.solver;
    a.EFVsolversource(*plates.grid, runParams(0.01));
    EXPECT_EQ(a.stoppingFlag, 16);
    EXPECT_EQ(a.iterationCount, 1);
    EXPECT_FALSE(std::filesystem::exists("stop"));
}

TEST(EFVsimpleIterationTest, DivergenceIsFatalOnEveryProcess)
{
    Plates plates(1.0);
    EFVsimple& a = *plates.solver;
    pdesolver::SimpleIterationParams params = runParams(0.01);
    params.relaxVelocity = 40.0;
    std::string text = "none";
    try {
        a.EFVsolversource(*plates.grid, params);
    } catch (const CollectiveError& error) {
        text = error.what();
    }
    ASSERT_NE(text, "none");
    EXPECT_EQ(a.stoppingFlag, 999);
    if (worldRank() == 0) {
        EXPECT_EQ(text, "####  NAN found! Solver divergence detected. Try lowering relaxations or increase "
                        "inflow/outflow region! ###\n");
    }
}

// With exit on error off the report returns: the loop is left at once and
// the run finishes with flag 999 and its final line.
TEST(EFVsimpleIterationTest, DivergenceWithoutExitOnErrorFinishesWithFlag999)
{
    Plates plates(1.0);
    EFVsimple& a = *plates.solver;
    pdesolver::SimpleIterationParams params = runParams(0.01);
    params.relaxVelocity = 40.0;
    setExitOnError(false);
    testing::LogCapture log;
    bool allZero = true;
    EXPECT_NO_THROW(allZero = a.EFVsolversource(*plates.grid, params));
    setExitOnError(true);
    const std::string text = log.take();
    EXPECT_FALSE(allZero);
    EXPECT_EQ(a.stoppingFlag, 999);
    if (worldRank() != 0)
        return;
    const std::string nan = "####  NAN found! Solver divergence detected. Try lowering relaxations or increase "
                            "inflow/outflow region! ###\n";
    const auto at = text.find(nan);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(nan, at + 1), std::string::npos);
    const std::string final = "Iterations= " + std::to_string(a.iterationCount) + ", Flag= 999, Relres= ";
    EXPECT_NE(text.find(final, at), std::string::npos) << text;
}

// "control" makes every process take the relaxations of the output name's
// ".ctl" file from the next iteration on; the file "control" is removed. A
// velocity relaxation of 1.99 from the second iteration on makes this run
// diverge, which the deck's 0.7 does not.
TEST(EFVsimpleIterationTest, ControlFileChangesTheRelaxationsOfTheRunningIteration)
{
    if (worldRank() == 0) {
        tessaro::testing::writeFile("control", "");
        tessaro::testing::writeFile("flow.ctl", "RelaxationVelocity 1.99\n");
    }
    Plates plates(1.0);
    pdesolver::SimpleIterationParams params = runParams(0.01);
    params.solutionOutputFile = "flow.vap";
    params.doNotSaveRestart = true;
    EXPECT_THROW(plates.solver->EFVsolversource(*plates.grid, params), CollectiveError);
    EXPECT_FALSE(std::filesystem::exists("control"));
    std::filesystem::remove("flow.ctl");

    Plates steady(1.0);
    steady.solver->EFVsolversource(*steady.grid, params);
    EXPECT_EQ(steady.solver->stoppingFlag, 0);
}


// The exits of the residual type, with the final line and the limit
// banners: an initial guess within the tolerance ends after one iteration;
// a reached tolerance without UseTolerance runs on to the iteration limit
// and keeps flag 0; the iteration limit with the run time beyond its limit
// (whether or not UseMaxTime is set) gives both banners and flag 9.
TEST(EFVsimpleIterationTest, ResidualExitsSetTheFlagAndTheFinalLine)
{
    struct Case
    {
        const char* name;
        double tolerance;
        bool useTolerance;
        double maxRunTime;
        int iterations, flag;
        bool guessLine, iterationBanner, timeBanner;
    };
    const Case cases[] = {
        {"initial guess", 2.0, true, 864000.0, 1, 0, true, false, false},
        {"tolerance unused", 2.0, false, 864000.0, 3, 0, true, false, false},
        {"iteration limit", 1e-30, true, 864000.0, 3, 1, false, true, false},
        {"both limits", 1e-30, true, 0.0, 3, 9, false, true, true},
    };
    for (const Case& c : cases) {
        Plates plates(1.0);
        EFVsimple& a = *plates.solver;
        a.useTolerance = c.useTolerance;
        pdesolver::SimpleIterationParams params = runParams(0.01);
        params.tolerance = c.tolerance;
        params.numberOfCheckPoints = 1;
        params.maxIterations = 3;
        params.maxRunTime = c.maxRunTime;
        testing::LogCapture log;
        a.EFVsolversource(*plates.grid, params);
        const std::string text = log.take();
        EXPECT_EQ(a.iterationCount, c.iterations) << c.name;
        EXPECT_EQ(a.stoppingFlag, c.flag) << c.name;
        if (worldRank() != 0)
            continue;
        EXPECT_EQ(text.find("The initial guess is the solution! \n") != std::string::npos, c.guessLine) << c.name;
        EXPECT_EQ(text.find("###### Maximal iteration number is reached. And    #####\n"
                            "###### the stopping criterion may NOT be achieved! #####\n") != std::string::npos,
                  c.iterationBanner)
            << c.name;
        EXPECT_EQ(text.find("###### Maximal run time is reached. And    #####\n"
                            "###### the stopping criterion may NOT be achieved! #####\n") != std::string::npos,
                  c.timeBanner)
            << c.name;
        const std::string final = "Iterations= " + std::to_string(c.iterations) + ", Flag= " + std::to_string(c.flag) +
                                  ", Relres= ";
        EXPECT_NE(text.find(final), std::string::npos) << c.name << "\n" << text;
    }
}

// The console rows without the progress lines.
std::string consoleRows(const std::string& text)
{
    std::string rows;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        if (text.compare(at, 15, "###PROGRESS### ") != 0)
            rows += text.substr(at, end - at);
        at = end;
    }
    return rows;
}

// An expected text as a pattern: '#' stands for a number printed with
// %1.2e, '<' for one of them below 1, '@' for one printed with %1.6e.
std::regex rowsPattern(const std::string& expected)
{
    std::string pattern;
    for (char c : expected) {
        if (c == '#')
            pattern += R"(\d\.\d\de[+-]\d\d)";
        else if (c == '<')
            pattern += R"([1-9]\.\d\de-\d\d)";
        else if (c == '@')
            pattern += R"(\d\.\d{6}e[+-]\d\d)";
        else if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '\n' || c == ',' || c == '!')
            pattern += c;
        else
            pattern += std::string("\\") + c;
    }
    return std::regex(pattern);
}

// The rows of both kinds of stopping test: the residual type ends a row
// every iteration and leaves the FFT phase below 100 times the tolerance;
// the quantity types end a row only at a check (every third iteration here),
// the first check only filling the window of two.
TEST(EFVsimpleIterationTest, ConsoleRowsFollowTheStoppingType)
{
    struct Case
    {
        const char* name;
        int type;
        double tolerance;
        int iterations;
        const char* caption;
        const char* rows;
    };
    const Case cases[] = {
        {"residual", 1, 0.02, 3, "Residual",
         "SIMPLE-FFT       0  norm of res. #   scaled res. #\n"
         "SIMPLE-FFT        1  norm of res. #   scaled res. #\n"
         "Accuracy 2.000000 is reached with ZAZ_FFT, now turning back to ZAZ\n"
         "SIMPLE            2  norm of res. #   scaled res. #\n"
         "SIMPLE            3  norm of res. #   scaled res. #\n"},
        {"permeability", 2, 1e-3, 8, "Permeability[m^2]",
         "SIMPLE-FFT        0  scaled res. #   perm. 1.000000e+00 (1.00e+00)\n"
         "SIMPLE-FFT        1  SIMPLE-FFT        2  SIMPLE-FFT        3  scaled res. #   perm. @ (1.00e+00)\n"
         "SIMPLE-FFT        4  SIMPLE-FFT        5  SIMPLE-FFT        6  scaled res. #   perm. @ (<)\n"
         "SIMPLE-FFT        7  SIMPLE-FFT        8  "},
    };
    for (const Case& c : cases) {
        Plates plates(1.0);
        EFVsimple& a = *plates.solver;
        a.stoppingToleranceType = c.type;
        a.useTolerance = false;
        pdesolver::SimpleIterationParams params = runParams(0.01);
        params.tolerance = c.tolerance;
        params.maxIterations = c.iterations;
        params.checkInterval = 3;
        params.numberOfCheckPoints = 2;
        testing::LogCapture log;
        a.EFVsolversource(*plates.grid, params);
        const std::string text = log.take();
        if (worldRank() != 0)
            continue;
        EXPECT_NE(text.find(std::string("###PROGRESS### xCaption Iterations\n###PROGRESS### yCaption ") + c.caption +
                            "\n"),
                  std::string::npos)
            << c.name << "\n" << text;
        const std::string rows = consoleRows(text);
        const std::string head = rows.substr(0, rows.find("######"));
        EXPECT_TRUE(std::regex_match(head, rowsPattern(c.rows))) << c.name << "\n" << head;
    }
}

// A run that converges in the iteration that finds "stop" ends by
// convergence: the stop file is neither reported nor removed.
TEST(EFVsimpleIterationTest, ConvergenceEndsTheRunBeforeTheStopFile)
{
    if (worldRank() == 0)
        tessaro::testing::writeFile("stop", "");
    Plates plates(1.0);
    EFVsimple& a = *plates.solver;
    pdesolver::SimpleIterationParams params = runParams(0.01);
    params.tolerance = 2.0;
    testing::LogCapture log;
    a.EFVsolversource(*plates.grid, params);
    const std::string text = log.take();
    EXPECT_EQ(a.stoppingFlag, 0);
    EXPECT_EQ(a.iterationCount, 1);
    if (worldRank() == 0) {
        EXPECT_TRUE(std::filesystem::exists("stop"));
        EXPECT_EQ(text.find("Stop file detected"), std::string::npos) << text;
    }
    std::filesystem::remove("stop");
}

// "stop" is looked for before "control": with both there the run ends and
// the control file stays unread. A run stopped once MaxRunTime has passed
// ends with flag 9 (the limit tests after the loop ignore UseMaxTime).
TEST(EFVsimpleIterationTest, StopFileComesBeforeControlAndYieldsToThePassedRunTime)
{
    struct Case
    {
        const char* name;
        bool control;
        double maxRunTime;
        int flag;
    };
    const Case cases[] = {
        {"stop and control", true, 864000.0, 16},
        {"stop after the run time", false, 0.0, 9},
    };
    for (const Case& c : cases) {
        if (worldRank() == 0) {
            tessaro::testing::writeFile("stop", "");
            if (c.control) {
                tessaro::testing::writeFile("control", "");
                tessaro::testing::writeFile("flow.ctl", "RelaxationVelocity 1.99\n");
            }
        }
        Plates plates(1.0);
        EFVsimple& a = *plates.solver;
        pdesolver::SimpleIterationParams params = runParams(0.01);
        params.solutionOutputFile = "flow.vap";
        params.doNotSaveRestart = true;
        params.maxRunTime = c.maxRunTime;
        testing::LogCapture log;
        a.EFVsolversource(*plates.grid, params);
        const std::string text = log.take();
        EXPECT_EQ(a.stoppingFlag, c.flag) << c.name;
        EXPECT_EQ(a.iterationCount, 1) << c.name;
        if (worldRank() == 0) {
            EXPECT_FALSE(std::filesystem::exists("stop")) << c.name;
            EXPECT_EQ(std::filesystem::exists("control"), c.control) << c.name;
            EXPECT_EQ(text.find("Ctrl file detected"), std::string::npos) << c.name;
            EXPECT_EQ(text.find("###### Maximal run time is reached. And    #####\n") != std::string::npos,
                      c.flag == 9)
                << c.name;
            EXPECT_NE(text.find("Iterations= 1, Flag= " + std::to_string(c.flag) + ", Relres= "), std::string::npos)
                << c.name << "\n" << text;
            std::filesystem::remove("control");
            std::filesystem::remove("flow.ctl");
        }
    }
}

// The progress lines as (iteration, chart value).
std::vector<std::pair<int, double>> progressPoints(const std::string& text)
{
    std::vector<std::pair<int, double>> points;
    const std::regex progress(R"(###PROGRESS### \d+ (\S+) (\S+)\n)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), progress); it != std::sregex_iterator(); ++it)
        points.emplace_back(static_cast<int>(std::stod((*it)[1].str())), std::stod((*it)[2].str()));
    return points;
}

// A quantity check also comes whenever the residual has fallen below a
// tenth of its value at the last check, however long the check interval.
// The residual type's run gives the residual of every iteration (both Stokes
// runs take the same steps: no check here ends the FFT phase or relaxes).
TEST(EFVsimpleIterationTest, ResidualDropOfADecadeForcesAQuantityCheck)
{
    std::vector<double> residuals;
    std::vector<int> checks;
    for (int type : {1, 2}) {
        Plates plates(1.0, 0, 0);
        EFVsimple& a = *plates.solver;
        a.stoppingToleranceType = type;
        a.useTolerance = false;
        pdesolver::SimpleIterationParams params = runParams(0.01);
        params.tolerance = 1e-30;
        params.maxIterations = 300;
        params.checkInterval = 1000000;
        params.numberOfCheckPoints = 2;
        testing::LogCapture log;
        a.EFVsolversource(*plates.grid, params);
        const std::string text = log.take();
        if (worldRank() != 0)
            continue;
        for (const auto& [iteration, value] : progressPoints(text)) {
            if (type == 1)
                residuals.push_back(value);
            else
                checks.push_back(iteration);
        }
        if (type == 1) {
            // The set-up line's scaled residual starts the chain.
            const std::regex first(R"(scaled res\. (\S+)\n)");
            std::smatch m;
            ASSERT_TRUE(std::regex_search(text, m, first)) << text.substr(0, 300);
            residuals.insert(residuals.begin(), std::stod(m[1].str()));
        }
    }
    if (worldRank() != 0)
        return;
    ASSERT_EQ(residuals.size(), 301u);
    std::vector<int> expected;
    double last = residuals[0];
    for (int i = 1; i <= 300; ++i)
        if (0.1 * last > residuals[static_cast<std::size_t>(i)]) {
            expected.push_back(i);
            last = residuals[static_cast<std::size_t>(i)];
        }
    EXPECT_GE(expected.size(), 2u);
    EXPECT_EQ(checks, expected);
}

// The residual test counts consecutive iterations below the tolerance: on
// a residual that keeps falling, the run ends NumberOfCheckPoints - 1
// iterations after the first one below it (read from the progress lines,
// which give the iteration and the scaled residual).
TEST(EFVsimpleIterationTest, ResidualConvergenceNeedsConsecutiveIterationsBelowTheTolerance)
{
    const double tolerance = 1e-6;
    for (int checkPoints : {1, 5}) {
        Plates plates(1.0);
        pdesolver::SimpleIterationParams params = runParams(0.01);
        params.tolerance = tolerance;
        params.numberOfCheckPoints = checkPoints;
        testing::LogCapture log;
        plates.solver->EFVsolversource(*plates.grid, params);
        const std::string text = log.take();
        EXPECT_EQ(plates.solver->stoppingFlag, 0) << checkPoints;
        if (worldRank() != 0)
            continue;
        int firstBelow = 0;
        const std::regex progress(R"(###PROGRESS### \d+ (\S+) (\S+)\n)");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), progress); it != std::sregex_iterator(); ++it)
            if (std::stod((*it)[2].str()) < tolerance) {
                firstBelow = static_cast<int>(std::stod((*it)[1].str()));
                break;
            }
        ASSERT_GT(firstBelow, 1) << checkPoints;
        EXPECT_EQ(plates.solver->iterationCount, firstBelow + checkPoints - 1) << checkPoints;
    }
}

// With a VinPout direction the FFT phase ends after iteration 100 at the
// latest: for the residual type at iteration 101, for the quantity types at
// their first check after iteration 100 (checks every 7 iterations here:
// 105), each with its own message.
TEST(EFVsimpleIterationTest, VinPoutLeavesTheFftPhaseAfterIterationHundred)
{
    struct Case
    {
        int type;
        const char* lastFftRow;
        const char* message;
    };
    const Case cases[] = {
        {1, "SIMPLE-FFT      101  norm of res. ",
         "Accuracy 0.000000 is reached with ZAZ_FFT, now turning back to ZAZ\n"},
        // The quantity types announce the switch before the check's row ends.
        {2, "SIMPLE-FFT      105  SIMPLE_FFT",
         "SIMPLE_FFT iterations for special cases stop here, now turning back to SIMPLE\n"},
    };
    for (const Case& c : cases) {
        Plates plates(1.0, 0, 1, 0.01);
        EFVsimple& a = *plates.solver;
        a.stoppingToleranceType = c.type;
        a.useTolerance = false;
        pdesolver::SimpleIterationParams params = runParams(0.0);
        params.tolerance = 1e-14;
        params.maxIterations = 110;
        params.checkInterval = 7;
        params.numberOfCheckPoints = 2;
        testing::LogCapture log;
        a.EFVsolversource(*plates.grid, params);
        const std::string rows = consoleRows(log.take());
        if (worldRank() != 0)
            continue;
        const auto at = rows.find(c.message);
        ASSERT_NE(at, std::string::npos) << c.type << "\n" << rows;
        EXPECT_EQ(rows.find(c.message, at + 1), std::string::npos) << c.type;
        const std::string before = rows.substr(0, at + 10);
        const auto lastRow = before.rfind("SIMPLE-FFT ");
        EXPECT_EQ(before.compare(lastRow, std::strlen(c.lastFftRow), c.lastFftRow), 0)
            << c.type << "\n" << before.substr(lastRow);
        EXPECT_EQ(rows.find("SIMPLE-FFT", at), std::string::npos) << c.type;
    }
}

} // namespace
} // namespace tessaro::pdesolver::mpi
