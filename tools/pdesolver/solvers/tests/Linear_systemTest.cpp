/*
 * Runs the BiCGSTAB and MINRES solvers on operators with known answers and checks the iterate,
 * status, counts, history, log and restart saves they leave in the record. A test builds an
 * operator, usually gets b by applying it to a chosen x, fills the record with prepare and starts
 * the solve through run. The operator counts its own calls, so the tests can also tell how often a
 * solver used it. The later tests send one BiCGSTAB loop through a plain space and compare it bit
 * for bit with the normal solve. The stop-file tests work in the current directory, where another
 * solve running at the same moment would meet the same file.
 */
#include "tools/pdesolver/solvers/Linear_system.h"

#include "tools/pdesolver/solvers/ApplyMatrix.h"
#include "tools/pdesolver/tests/LogCapture.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::pdesolver {
namespace {

// A banded test operator: row i is lower*x[i-1] + diagonal[i]*x[i] +
// upper*x[i+1] (no wrap), or a dense matrix when one is given. The effective
// value is the sum of the unknowns, a linear functional with a known answer.
class TestOperator : public ApplyMatrix
{
public:
    // Writes out while in is still being read, so the two must be different vectors, and out must
    // already have the length of in. With lower = upper = -1 and a diagonal of 2, the input (1, 2,
    // 3) gives 2 - 2 = 0, then -1 + 4 - 3 = 0, then -2 + 6 = 4.
    void apply(const Vector& in, Vector& out) override
    {
        ++applies;
        const std::uint64_t n = in.count();
        for (std::uint64_t i = 0; i < n; ++i) {
            double sum = 0.0;
            // A dense matrix takes precedence, and the diagonal is then not read and may stay
            // empty.
            if (!dense.empty()) {
                for (std::uint64_t j = 0; j < n; ++j)
                    sum += dense[i * n + j] * *in.at(j);
            } else {
                sum = diagonal[i] * *in.at(i);
                // The first and last rows have one neighbour less, which amounts to a value of 0
                // beyond either end.
                if (i > 0)
                    sum += lower * *in.at(i - 1);
                if (i + 1 < n)
                    sum += upper * *in.at(i + 1);
            }
            *out.at(i) = sum;
        }
    }
    // Linear in x, so once x has converged the value must be the sum of the known solution. The
    // counter shows how often a monitor asked for it.
    double effectiveValue(const Vector& x) override
    {
        ++evaluations;
        return x.sum(0, x.count());
    }
    // Keeps the unknowns of the latest save only, but the residual of every save, so
    // savedResiduals.back() belongs to savedX. The third argument is ignored.
    void saveRestart(const Vector& x, double residual, double) override
    {
        ++saves;
        savedX.assign(x);
        savedResiduals.push_back(residual);
    }

    // Needs one entry per unknown unless dense is set.
    std::vector<double> diagonal;
    double lower = 0.0;
    double upper = 0.0;
    std::vector<double> dense; // row-major n x n when not empty
    // Counts calls since the last use of applied on this operator, which sets it back to 0.
    int applies = 0;
    int evaluations = 0;
    int saves = 0;
    Vector savedX; // of the last save
    std::vector<double> savedResiduals;
};

// -x'' + shift x with a first-order drift: symmetric when drift is 0,
// indefinite when shift is below the smallest eigenvalue of -x''.
TestOperator banded(std::uint64_t n, double shift, double drift)
{
    TestOperator op;
    // For a zero drift the eigenvalues are 2 + shift - 2 cos(k pi / (n + 1)) for k = 1 to n. With
    // n = 80 the smallest one without shift is about 0.0015, so a shift of -0.5 leaves a few
    // negative and the rest positive.
    op.diagonal.assign(n, 2.0 + shift);
    // The drift moves weight from one neighbour to the other, so an inner row still sums to shift:
    // for shift 0.1 and drift 0.3 it is -1.3 + 2.1 - 0.7 = 0.1.
    op.lower = -1.0 - drift;
    op.upper = -1.0 + drift;
    return op;
}

// lower and upper keep their default of 0, so the operator is exactly factor times the identity.
TestOperator scaledIdentity(std::uint64_t n, double factor)
{
    TestOperator op;
    op.diagonal.assign(n, factor);
    return op;
}

// The ramp matters: sin(0.3 i) alone is mapped to a multiple of itself by the inner rows of the
// symmetric banded operator, which would make b nearly parallel to x. The first entry is 0.
Vector knownSolution(std::uint64_t n)
{
    Vector x(n);
    for (std::uint64_t i = 0; i < n; ++i)
        *x.at(i) = std::sin(0.3 * double(i)) + 0.01 * double(i);
    return x;
}

Vector applied(TestOperator& op, const Vector& x)
{
    Vector out(x.count());
    op.apply(x, out);
    op.applies = 0;
    return out;
}

// Recomputes |b - A x| / |b| from the operator, independent of what the solver reports. b must not
// be zero. It goes through applied and so clears op.applies; read that counter first.
double trueRelativeResidual(TestOperator& op, const Vector& x, const Vector& b)
{
    const Vector ax = applied(op, x);
    return Vector(b, ax).norm() / b.norm();
}

// Measures the distance to the known solution, which can be larger than the residual by up to the
// condition number of a symmetric operator.
double relativeError(const Vector& x, const Vector& expected)
{
    return Vector(x, expected).norm() / expected.norm();
}

// Lets a test loop over both solvers and branch where their behaviour differs.
enum class Solver
{
    BiCGSTAB,
    MINRES
};

const char* name(Solver solver)
{
    return solver == Solver::BiCGSTAB ? "BiCGSTAB" : "MINRES";
}

// The record as the runs fill it: zero initial guess, residual monitor.
void prepare(Linear_system& system, TestOperator& op, const Vector& b, double tolerance,
             std::int32_t maxIterations)
{
    // The record holds a plain pointer, so the operator must outlive each solve made with the
    // record.
    system.op = &op;
    system.b.assign(b);
    // Tests that need another start overwrite x0 after this call; calling prepare again would
    // reset it.
    system.x0.resize(b.count());
    system.tolerance = tolerance;
    system.maxIterations = maxIterations;
    // Puts maxIterations in force as a limit of the solve.
    system.useIterations = true;
    // Without this flag bicgstab_solver returns 0 and leaves x empty.
    system.ready = true;
}

// The result is not a convergence flag: the tests expect 1 for a converged solve and also for one
// cut off by the iteration limit, and 0 when the initial guess is already good enough. The outcome
// is in system.status: 0 for tolerance met, 1 for the iteration limit, 4 for a breakdown, 9 for
// run time, 10 for a pause and 16 for a stop file.
int run(Linear_system& system, Solver solver)
{
    return solver == Solver::BiCGSTAB ? system.bicgstab_solver() : system.minres_solver();
}

TEST(Linear_systemTest, SolvesSystemsWithKnownSolutions)
{
    struct Case
    {
        Solver solver;
        double shift, drift;
        const char* what;
    };
    // MINRES needs a symmetric operator, so its cases keep drift at 0, but it may be indefinite:
    // for shift -0.5 and n = 80 the eigenvalues run from about -0.4985 to 3.4985. The nonsymmetric
    // case has -1.4 below and -0.6 above the diagonal.
    const Case cases[] = {
        {Solver::BiCGSTAB, 0.1, 0.0, "symmetric positive definite"},
        {Solver::BiCGSTAB, 0.5, 0.4, "nonsymmetric"},
        {Solver::MINRES, 0.1, 0.0, "symmetric positive definite"},
        {Solver::MINRES, -0.5, 0.0, "symmetric indefinite"},
    };
    const std::uint64_t n = 80;
    const double tolerance = 1e-10;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name(c.solver)) + " " + c.what);
        TestOperator op = banded(n, c.shift, c.drift);
        const Vector expected = knownSolution(n);
        const Vector b = applied(op, expected);
        Linear_system system;
        prepare(system, op, b, tolerance, 2000);
        EXPECT_EQ(run(system, c.solver), 1);
        EXPECT_EQ(system.status, 0);
        EXPECT_GT(system.iterations, 1);
        EXPECT_LE(system.relativeResidual, tolerance);
        // The reported residual is the one of the returned iterate.
        EXPECT_NEAR(trueRelativeResidual(op, system.x, b), system.relativeResidual, 1e-11);
        // Looser than the tolerance because the error may exceed the residual by the condition
        // number. For shift 0.1 that is about 4.1 / 0.1 = 40, so a residual of 1e-10 allows an
        // error near 4e-9.
        EXPECT_LT(relativeError(system.x, expected), 1e-7);
        EXPECT_EQ(system.history.xCaption, QStringLiteral("Iterations"));
        EXPECT_EQ(system.history.yCaption, QStringLiteral("Residual"));
        ASSERT_FALSE(system.history.values.empty());
        EXPECT_EQ(system.history.iterations.back(), system.iterations);
    }
}

// diag(1, ..., 6) with b = ones: the rows against an independent run of the
// same recurrences (double precision, printed to the rows' digits). The
// effective value is the sum of the unknowns; x0 = ones gives 6 at the start.
TEST(Linear_systemTest, PrintsTheRowsAndCaptionsOfEachMonitor)
{
    struct Case
    {
        const char* what;
        Solver solver;
        std::int32_t monitorType;
        std::int32_t checkInterval;
        std::int32_t maxIterations;
        const char* rows;
    };
    // The start rows can be checked by hand. From zeros the residual is b, with norm sqrt(6) =
    // 2.45. From ones it is (0, -1, ..., -5), with norm sqrt(55) = 7.42, or 3.03 relative to b.
    // The changes refer to the start value 6: |6 - 3.053571| / 6 = 0.491 and |6 - 2.457720| / 6 =
    // 0.590 for BiCGSTAB, |6 - 2.621123| / 6 = 0.563 for MINRES. With an interval of 2, BiCGSTAB
    // checks after iterations 1 and 3, MINRES after 2.
    const Case cases[] = {
        {"BiCGSTAB residual", Solver::BiCGSTAB, 0, 10, 2,
         "###PROGRESS### xCaption Iterations\n"
         "###PROGRESS### yCaption Residual\n"
         "BiCGSTAB it    0   norm of res. 2.45e+00   scaled res. 1.00e+00\n"
         "BiCGSTAB it    1   norm of res. 6.46e-01   scaled res. 2.64e-01\n"
         "BiCGSTAB it    2   norm of res. 2.05e-01   scaled res. 8.35e-02\n"},
        // Window 1: the first check already measures its change against the
        // start value; without a due check the row ends at the norm.
        {"BiCGSTAB effective value", Solver::BiCGSTAB, 2, 2, 3,
         "###PROGRESS### xCaption Iterations\n"
         "###PROGRESS### yCaption Permeability[m^2]\n"
         "BiCGSTAB it    0 Norm  red. 7.42e+00 perm. 6.000000e+00 (0.00e+00)\n"
         "BiCGSTAB it    1 Norm  red. 5.29e-01 perm. 3.053571e+00 (4.91e-01)\n"
         "BiCGSTAB it    2 Norm  red. 7.29e-02 \n"
         "BiCGSTAB it    3 Norm  red. 8.52e-03 perm. 2.457720e+00 (5.90e-01)\n"},
        {"MINRES residual", Solver::MINRES, 0, 10, 3,
         "###PROGRESS### xCaption Iterations\n"
         "###PROGRESS### yCaption Residual\n"
         "MINRES 0   norm of res. 2.45e+00   relative res. 1.00e+00\n"
         "MINRES 1   norm of res. 1.07e+00   relative res. 4.39e-01\n"
         "MINRES 2   norm of res. 5.59e-01   relative res. 2.28e-01\n"
         "MINRES 3   norm of res. 2.77e-01   relative res. 1.13e-01\n"},
        {"MINRES effective value", Solver::MINRES, 2, 2, 3,
         "###PROGRESS### xCaption Iterations\n"
         "###PROGRESS### yCaption Permeability\n"
         "MINRES 0   norm of res. 7.42e+00   relative res. 3.03e+00\n"
         "MINRES 1   norm of res. 1.47e+00   relative res. 6.01e-01\n"
         "MINRES 2   norm of res. 4.23e-01   relative res. 1.73e-01\n"
         "Norm  Red. = 1.73e-01   Perm. Red. = 5.63e-01  Perm.= 2.621123e+00\n"
         "MINRES 3   norm of res. 1.31e-01   relative res. 5.33e-02\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestOperator op;
        op.diagonal = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
        Vector b(6);
        b.fill(1.0);
        Linear_system system;
        // The tolerance is too small to be met in two or three iterations, so the cap ends each
        // run and fixes the number of rows.
        prepare(system, op, b, 1e-12, c.maxIterations);
        system.monitorType = c.monitorType;
        system.checkInterval = c.checkInterval;
        // The effective-value cases need a start whose sum is not zero, since their changes are
        // measured relative to it.
        if (c.monitorType != 0)
            system.x0.fill(1.0);
        testing::LogCapture log;
        run(system, c.solver);
        std::string text = log.take();
        // The progress points and the limit lines are checked elsewhere.
        std::string rows;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start) + 1;
            const std::string line = text.substr(start, end - start);
            // Of the progress lines only the two captions are kept. They also pass the test for
            // six # in a row below, because their marker has just three on each side.
            const bool point = line.rfind("###PROGRESS### ", 0) == 0 && line.find("Caption") == std::string::npos;
            if (!point && line.find("######") == std::string::npos)
                rows += line;
            start = end;
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(system.iterations, c.maxIterations);
    }
}

TEST(Linear_systemTest, ZeroRightHandSideGivesZerosWithoutTouchingTheOperator)
{
    for (Solver solver : {Solver::BiCGSTAB, Solver::MINRES}) {
        SCOPED_TRACE(name(solver));
        TestOperator op = banded(10, 0.1, 0.0);
        Linear_system system;
        // A zero b leaves no norm to divide by, so the solver has to answer without forming a
        // relative residual. The solution is x = 0 for any regular operator.
        prepare(system, op, Vector(10), 1e-8, 50);
        // A nonzero guess shows that the zeros in x are set by the solver and not copied from x0.
        // The start count of 7 must likewise come back unchanged, as no iteration is done.
        system.x0.fill(3.0);
        system.startIteration = 7;
        EXPECT_EQ(run(system, solver), 1);
        EXPECT_EQ(op.applies, 0);
        EXPECT_EQ(system.status, 0);
        EXPECT_EQ(system.relativeResidual, 0.0);
        EXPECT_EQ(system.iterations, 7);
        ASSERT_EQ(system.x.count(), 10u);
        for (std::uint64_t i = 0; i < 10; ++i)
            EXPECT_EQ(*system.x.at(i), 0.0);
    }
}

TEST(Linear_systemTest, GoodInitialGuessReturnsAtOnce)
{
    for (Solver solver : {Solver::BiCGSTAB, Solver::MINRES}) {
        SCOPED_TRACE(name(solver));
        TestOperator op = banded(20, 0.1, 0.0);
        const Vector expected = knownSolution(20);
        const Vector b = applied(op, expected);
        Linear_system system;
        prepare(system, op, b, 1e-8, 50);
        // The guess is the vector b was made from, so the first residual already meets the
        // tolerance. The single apply is the one that computes this residual; the count stays at
        // the start value and no history point is written.
        system.x0.assign(expected);
        system.startIteration = 12;
        EXPECT_EQ(run(system, solver), 0);
        EXPECT_EQ(op.applies, 1);
        EXPECT_EQ(system.status, 0);
        EXPECT_EQ(system.iterations, 12);
        EXPECT_LE(system.relativeResidual, 1e-8);
        EXPECT_TRUE(system.history.values.empty());
    }

    // BiCGSTAB does nothing until the record is ready.
    TestOperator op = banded(20, 0.1, 0.0);
    Linear_system idle;
    prepare(idle, op, knownSolution(20), 1e-8, 50);
    idle.ready = false;
    EXPECT_EQ(idle.bicgstab_solver(), 0);
    EXPECT_EQ(op.applies, 0);
    // The early return comes before x is given a length.
    EXPECT_EQ(idle.x.count(), 0u);
}

TEST(Linear_systemTest, ExactFirstStepEndsInSuccess)
{
    // For A = 2I the first step is exact: BiCGSTAB then breaks down on a zero
    // t and MINRES finds the Krylov space exhausted; both return b / 2.
    for (Solver solver : {Solver::BiCGSTAB, Solver::MINRES}) {
        SCOPED_TRACE(name(solver));
        // With r = b, the first step length is (r, r) / (r, 2r) = 1/2 and the half-step residual
        // is r - (1/2) 2r = 0. The vector t = A s is then zero too, which leaves 0 / 0 for the
        // second step length of BiCGSTAB.
        TestOperator op = scaledIdentity(6, 2.0);
        const Vector b = knownSolution(6);
        Linear_system system;
        prepare(system, op, b, 1e-8, 50);
        testing::LogCapture log;
        run(system, solver);
        EXPECT_EQ(system.status, 0);
        EXPECT_EQ(system.iterations, 1);
        EXPECT_LT(system.relativeResidual, 1e-15);
        for (std::uint64_t i = 0; i < 6; ++i)
            EXPECT_DOUBLE_EQ(*system.x.at(i), *b.at(i) / 2.0);
        if (solver == Solver::BiCGSTAB) {
            EXPECT_NE(log.take().find("BICGSTAB stagnated and the residual is less than  1/100 of "
                                      "stopping criterion."),
                      std::string::npos);
        }
    }
}

// For b = (0.6, 0.8) the product A b is (0.8, -0.6), and 0.6 * 0.8 - 0.8 * 0.6 = 0, so no first
// step length exists. With size 1e-12 the absolute residual is far below the tolerance of 1e-6,
// while the relative one is still 1; only the relative one may decide.
TEST(Linear_systemTest, BreakdownAwayFromTheSolutionIsNeverConverged)
{
    // A rotation has (r, A r) = 0: BiCGSTAB breaks down at once. A tiny b must
    // not let the untouched residual pass as converged.
    for (double size : {1.0, 1e-12}) {
        SCOPED_TRACE(size);
        TestOperator op;
        op.dense = {0.0, 1.0, -1.0, 0.0};
        Vector b(2);
        *b.at(0) = 0.6 * size;
        *b.at(1) = 0.8 * size;
        Linear_system system;
        prepare(system, op, b, 1e-6, 50);
        testing::LogCapture log;
        system.bicgstab_solver();
        EXPECT_EQ(system.status, 4);
        EXPECT_DOUBLE_EQ(system.relativeResidual, 1.0);
        EXPECT_EQ(log.take().find("BICGSTAB stagnated"), std::string::npos);
        // No step was taken, so x must still hold the zero start.
        EXPECT_EQ(*system.x.at(0), 0.0);
        EXPECT_EQ(*system.x.at(1), 0.0);
    }
}

TEST(Linear_systemTest, IterationLimitReturnsTheBestIterateAndSaysSo)
{
    for (Solver solver : {Solver::BiCGSTAB, Solver::MINRES}) {
        SCOPED_TRACE(name(solver));
        // Without shift the condition number for n = 300 is about 4 / (pi / 301)^2, or 37000, so
        // six iterations come nowhere near 1e-14.
        TestOperator op = banded(300, 0.0, 0.0);
        const Vector b = applied(op, knownSolution(300));
        Linear_system system;
        prepare(system, op, b, 1e-14, 6);
        testing::LogCapture log;
        EXPECT_EQ(run(system, solver), 1);
        EXPECT_EQ(system.status, 1);
        EXPECT_EQ(system.iterations, 6);
        EXPECT_GT(system.relativeResidual, 1e-14);
        // The reported residual must belong to the returned x, which need not be the last iterate.
        EXPECT_NEAR(trueRelativeResidual(op, system.x, b), system.relativeResidual,
                    1e-9 * system.relativeResidual);
        // The BiCGSTAB residual may rise between iterations, so the last one is not enough to
        // compare with. In MINRES the residual norm does not increase.
        if (solver == Solver::BiCGSTAB) {
            EXPECT_LE(system.relativeResidual,
                      *std::min_element(system.history.values.begin(), system.history.values.end()));
        }
        const std::string text = log.take();
        EXPECT_NE(text.find("[DEBUG] ###### Maximal iteration number is reached. And    #####\n"
                            "[DEBUG] ###### the stopping criterion may NOT be achieved! #####\n"),
                  std::string::npos);
    }
}

TEST(Linear_systemTest, ResidualWindowNeedsConsecutiveChecksAndToleranceCanBeIgnored)
{
    const std::uint64_t n = 60;
    TestOperator op = banded(n, 0.1, 0.3);
    const Vector b = applied(op, knownSolution(n));
    // Solves the same system afresh with one setting changed and hands back the whole record, so
    // that runs can be compared. The shared operator is declared outside and outlives the records.
    auto solve = [&](std::int32_t window, bool useTolerance, std::int32_t maxIterations) {
        auto system = std::make_unique<Linear_system>();
        prepare(*system, op, b, 1e-6, maxIterations);
        system->window = window;
        system->useTolerance = useTolerance;
        testing::LogCapture log;
        EXPECT_EQ(system->bicgstab_solver(), 1);
        return system;
    };
    const auto single = solve(1, true, 500);
    ASSERT_EQ(single->status, 0);
    const std::int32_t first = single->iterations;
    const std::vector<double>& trace = single->history.values;
    ASSERT_GE(trace.size(), 2u);
    // The value before the last is still above the tolerance, so first really is the first
    // iteration that meets it. The counts expected below are built on this.
    EXPECT_GT(trace[trace.size() - 2], 1e-6);

    // The residual keeps falling here, so three checks in a row end the solve
    // two iterations after the first one below the tolerance.
    const auto windowed = solve(3, true, 500);
    EXPECT_EQ(windowed->status, 0);
    EXPECT_EQ(windowed->iterations, first + 2);
    // With a window of 3, the checks at first and first + 1 are counted, and the one at first + 2
    // ends the solve without raising the count to 3.
    EXPECT_EQ(windowed->acceptCount, 2);

    // Without useTolerance convergence does not end the solve: the iteration
    // limit does, and the status still says the tolerance is met.
    const auto unbounded = solve(1, false, first + 5);
    EXPECT_EQ(unbounded->status, 0);
    EXPECT_EQ(unbounded->iterations, first + 5);
    EXPECT_LT(unbounded->relativeResidual, single->relativeResidual);
}

TEST(Linear_systemTest, StopFileEndsTheSolveAfterTheCurrentIteration)
{
    for (Solver solver : {Solver::BiCGSTAB, Solver::MINRES}) {
        SCOPED_TRACE(name(solver));
        TestOperator op = banded(100, 0.0, 0.0);
        const Vector b = applied(op, knownSolution(100));
        Linear_system system;
        prepare(system, op, b, 1e-12, 500);
        // An empty file is enough, as its presence is the request. It is made anew for each solver
        // because the solve removes it.
        std::FILE* stop = std::fopen("stop", "w");
        ASSERT_NE(stop, nullptr);
        std::fclose(stop);
        testing::LogCapture log;
        run(system, solver);
        EXPECT_EQ(system.status, 16);
        EXPECT_EQ(system.iterations, 1);
        // A stop also writes a restart save, although periodic saves were not switched on.
        EXPECT_EQ(system.restartSaves, 1);
        EXPECT_FALSE(std::filesystem::exists("stop"));
        EXPECT_NE(log.take().find("Stop file detected and removed.\n"), std::string::npos);
        // The zero start has a relative residual of 1, so a smaller value shows that the work of
        // the one iteration is kept in x.
        EXPECT_LT(trueRelativeResidual(op, system.x, b), 1.0);
    }
}

TEST(Linear_systemTest, AFolderNamedStopIsNoStopRequest)
{
    std::filesystem::create_directory("stop");
    // The file inside shows afterwards that the folder was neither removed nor emptied.
    std::FILE* inside = std::fopen("stop/kept.txt", "w");
    ASSERT_NE(inside, nullptr);
    std::fclose(inside);
    TestOperator op = banded(100, 0.0, 0.0);
    const Vector b = applied(op, knownSolution(100));
    Linear_system system;
    prepare(system, op, b, 1e-10, 500);
    testing::LogCapture log;
    run(system, Solver::BiCGSTAB);
    EXPECT_NE(system.status, 16);
    EXPECT_GT(system.iterations, 1);
    EXPECT_EQ(log.take().find("Stop file detected"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists("stop/kept.txt"));
    // A folder left behind would make the fopen of "stop" for writing fail in a later test run in
    // the same directory.
    std::filesystem::remove_all("stop");
}

TEST(Linear_systemTest, PausedSolveContinuesToConvergence)
{
    for (Solver solver : {Solver::BiCGSTAB, Solver::MINRES}) {
        SCOPED_TRACE(name(solver));
        TestOperator op = banded(200, 0.01, 0.0);
        const Vector expected = knownSolution(200);
        const Vector b = applied(op, expected);
        Linear_system system;
        prepare(system, op, b, 1e-10, 5000);
        // Iterations are counted on from this value, so ten more end at 40.
        system.startIteration = 30;
        system.pauseEnabled = true;
        system.pauseInterval = 10;
        run(system, solver);
        EXPECT_EQ(system.status, 10);
        EXPECT_EQ(system.iterations, 40);

        // A resume is a new solve that starts from the paused iterate. Only x and the iteration
        // count are carried over here by hand, and the pause must be switched off or it would end
        // the solve again.
        system.x0.assign(system.x);
        system.startIteration = system.iterations;
        system.pauseEnabled = false;
        run(system, solver);
        EXPECT_EQ(system.status, 0);
        EXPECT_GT(system.iterations, 40);
        // The extra one percent covers the rounding between the residual the solver tracks and the
        // recomputed one.
        EXPECT_LE(trueRelativeResidual(op, system.x, b), 1.01e-10);
        EXPECT_LT(relativeError(system.x, expected), 1e-6);
    }
}

TEST(Linear_systemTest, RunTimeLimitEndsTheSolveOnlyWhenSwitchedOn)
{
    for (Solver solver : {Solver::BiCGSTAB, Solver::MINRES}) {
        SCOPED_TRACE(name(solver));
        TestOperator op = banded(100, 0.0, 0.0);
        const Vector b = applied(op, knownSolution(100));
        for (bool useTime : {false, true}) {
            SCOPED_TRACE(useTime ? "useTime" : "without useTime");
            Linear_system system;
            prepare(system, op, b, 1e-12, 500);
            system.useTime = useTime;
            // A limit of 0 seconds has run out by the first check, so the result does not depend
            // on the speed of the machine. Without useTime the same value must have no effect.
            system.maxTime = 0.0;
            testing::LogCapture log;
            run(system, solver);
            const bool timeLine =
                log.take().find("###### Maximal run time is reached. And    #####\n") != std::string::npos;
            if (useTime) {
                EXPECT_EQ(system.status, 9);
                EXPECT_EQ(system.iterations, 1);
                EXPECT_TRUE(timeLine);
            } else {
                // The time limit is not in force: the solve converges.
                EXPECT_EQ(system.status, 0);
                EXPECT_GT(system.iterations, 1);
                EXPECT_LE(trueRelativeResidual(op, system.x, b), 1.01e-12);
                EXPECT_FALSE(timeLine);
            }
        }
    }
}

// The two solvers share their end-of-iteration checks but differ in two
// details: only a MINRES pause adds a restart save, and when the run time and
// the iteration count run out together, BiCGSTAB ends by the clock alone while
// MINRES also reports the iteration limit.
TEST(Linear_systemTest, SolversKeepTheirOwnPauseAndLimitOrder)
{
    struct Case {
        Solver solver;
        std::int32_t savesAfterPause;
        bool reportsIterationLimit;
    };
    // The second value is the restartSaves expected after a pause, the third whether the
    // iteration-limit line appears when both limits are hit together.
    for (const Case& c : {Case{Solver::BiCGSTAB, 0, false}, Case{Solver::MINRES, 1, true}}) {
        SCOPED_TRACE(name(c.solver));
        TestOperator op = banded(100, 0.0, 0.0);
        const Vector b = applied(op, knownSolution(100));

        Linear_system paused;
        prepare(paused, op, b, 1e-12, 500);
        paused.pauseEnabled = true;
        paused.pauseInterval = 3;
        run(paused, c.solver);
        EXPECT_EQ(paused.status, 10);
        EXPECT_EQ(paused.iterations, 3);
        EXPECT_EQ(paused.restartSaves, c.savesAfterPause);

        Linear_system capped;
        // A cap of one iteration and a run time of 0 are both reached after iteration 1. The
        // status is 9 for both solvers, even where MINRES logs both limits.
        prepare(capped, op, b, 1e-12, 1);
        capped.useTime = true;
        capped.maxTime = 0.0;
        testing::LogCapture log;
        run(capped, c.solver);
        EXPECT_EQ(capped.status, 9);
        EXPECT_EQ(capped.iterations, 1);
        const std::string text = log.take();
        EXPECT_NE(text.find("###### Maximal run time is reached. And    #####\n"), std::string::npos);
        EXPECT_EQ(text.find("###### Maximal iteration number is reached. And    #####\n") != std::string::npos,
                  c.reportsIterationLimit);
    }
}

TEST(Linear_systemTest, EffectiveValueMonitorStopsWhenTheValueSettles)
{
    struct Case
    {
        Solver solver;
        const char* caption;
    };
    // For monitor type 3 the caption depends on the solver, but the history holds effective values
    // in both cases.
    for (const Case& c : {Case{Solver::BiCGSTAB, "Conductivity[W/(m K)]"},
                          Case{Solver::MINRES, "Residual"}}) {
        SCOPED_TRACE(name(c.solver));
        TestOperator op = banded(120, 0.05, 0.0);
        const Vector expected = knownSolution(120);
        const Vector b = applied(op, expected);
        const double exact = expected.sum(0, expected.count());
        Linear_system system;
        prepare(system, op, b, 1e-10, 5000);
        system.monitorType = 3;
        system.checkInterval = 5;
        run(system, c.solver);
        EXPECT_EQ(system.status, 0);
        // Settling needs values to compare, so a solve that stopped after one or two evaluations
        // would not have shown a settled value.
        EXPECT_GT(op.evaluations, 2);
        EXPECT_NEAR(system.effectiveValue, exact, 1e-7 * std::fabs(exact));
        EXPECT_NEAR(system.x.sum(0, system.x.count()), exact, 1e-7 * std::fabs(exact));
        EXPECT_EQ(system.history.yCaption, QString::fromLatin1(c.caption));
        EXPECT_DOUBLE_EQ(system.history.values.back(), system.effectiveValue);
    }
}

TEST(Linear_systemTest, PeriodicRestartSavesCallTheOperator)
{
    TestOperator op = banded(100, 0.0, 0.0);
    const Vector b = applied(op, knownSolution(100));
    Linear_system system;
    prepare(system, op, b, 1e-14, 5);
    system.restartSaves = 1;
    // With an interval of 0 a save is due after each iteration, so five iterations give five
    // saves.
    system.restartInterval = 0.0;
    system.bicgstab_solver();
    EXPECT_EQ(op.saves, 5);

    // Here restartSaves keeps its default, and the interval of 0 alone must not cause a save.
    TestOperator quiet = banded(100, 0.0, 0.0);
    Linear_system off;
    prepare(off, quiet, b, 1e-14, 5);
    off.restartInterval = 0.0;
    off.bicgstab_solver();
    EXPECT_EQ(quiet.saves, 0);
}

TEST(Linear_systemTest, PeriodicRestartRecordsTheResidualOfTheSavedIterate)
{
    // A resume takes the stored residual for the state of the stored
    // unknowns: a stale value (that of an earlier call, 0 in the first)
    // would end it before it has iterated.
    for (const Solver solver : {Solver::BiCGSTAB, Solver::MINRES}) {
        SCOPED_TRACE(name(solver));
        // One iteration covers the first save, which has no earlier residual to fall back on; four
        // cover a value left over from the iteration before.
        for (const std::int32_t iterations : {1, 4}) {
            TestOperator op = banded(100, 0.0, 0.0);
            const Vector b = applied(op, knownSolution(100));
            Linear_system system;
            prepare(system, op, b, 1e-14, iterations);
            system.restartSaves = 1;
            system.restartInterval = 0.0;
            run(system, solver);
            ASSERT_EQ(op.saves, iterations);
            const double actual = trueRelativeResidual(op, op.savedX, b);
            // Keeps the comparison meaningful: the residual is well above rounding level, and a
            // recorded 0 would clearly miss it.
            EXPECT_GT(actual, 1e-6);
            EXPECT_NEAR(op.savedResiduals.back(), actual, 1e-6 * actual) << iterations;
        }
    }
}

TEST(Linear_systemTest, GivesTheSameSolutionForOneAndSeveralThreads)
{
    // Long enough for the parallel sums to split into many blocks.
    const std::uint64_t n = 40000;
    for (Solver solver : {Solver::BiCGSTAB, Solver::MINRES}) {
        SCOPED_TRACE(name(solver));
        std::vector<double> x[2];
        std::int32_t iterations[2] = {0, 0};
        // The thread count is a setting that outlives the test, so it is put back after the two
        // runs.
        const int defaultThreads = omp_get_max_threads();
        for (int runIndex = 0; runIndex < 2; ++runIndex) {
            omp_set_num_threads(runIndex == 0 ? 1 : 4);
            // Only BiCGSTAB gets a drift; MINRES needs the symmetric operator.
            TestOperator op = banded(n, 0.05, solver == Solver::BiCGSTAB ? 0.3 : 0.0);
            const Vector b = applied(op, knownSolution(n));
            Linear_system system;
            prepare(system, op, b, 1e-9, 60);
            run(system, solver);
            x[runIndex].assign(system.x.data(), system.x.data() + n);
            iterations[runIndex] = system.iterations;
        }
        omp_set_num_threads(defaultThreads);
        EXPECT_EQ(iterations[0], iterations[1]);
        double scale = 0.0;
        for (double v : x[0])
            scale = std::max(scale, std::fabs(v));
        // Different block splits may round sums differently, so the values are compared within a
        // bound and not bit for bit. The largest unknown is about 0.01 * 40000 = 400, which allows
        // a difference of about 4e-10.
        for (std::uint64_t i = 0; i < n; ++i)
            ASSERT_NEAR(x[1][i], x[0][i], 1e-12 * scale) << i;
    }
}

// The record's vectors with only the space interface every space has: the
// loop then takes its separate updates, sums and copies, and always applies
// the operator to the initial guess.
class PlainSpace
{
public:
    using V = Vector;

    // Takes the length from b once, so the record must be prepared before the space is made, and
    // it must outlive the space.
    explicit PlainSpace(Linear_system& system)
        : m_system(system)
        , m_n(system.b.count())
    {
    }

    Vector& x() { return m_system.x; }
    const Vector& b() const { return m_system.b; }
    std::uint64_t localLength() const { return m_n; }
    Vector make() const { return Vector(m_n); }
    static void copy(Vector& target, const Vector& source) { target.assign(source); }
    // Relies on resize to leave zeros, as setInitialGuess does when no guess is given.
    void zero(Vector& v) const { v.resize(m_n); }
    void setInitialGuess()
    {
        // An x0 of any other length, such as an empty one, counts as no guess and gives a start
        // from zeros.
        if (m_system.x0.count() == m_n)
            m_system.x.assign(m_system.x0);
        else
            m_system.x.resize(m_n);
    }
    void apply(const Vector& in, Vector& out) { m_system.op->apply(in, out); }
    bool hasOperator() const { return true; }
    double effectiveValue(const Vector& iterate) { return m_system.op->effectiveValue(iterate); }
    void saveRestart(const Vector& iterate, double residual, double change)
    {
        m_system.op->saveRestart(iterate, residual, change);
    }
    double maxRatio(const Vector& a, const Vector& d) const
    {
        return kernels::maxRatio(a.data(), d.data(), static_cast<std::int64_t>(m_n));
    }
    static double clock() { return krylovloop::wallSeconds(); }
    // The plain run never reacts to a stop file.
    static bool takeStop() { return false; }

private:
    Linear_system& m_system;
    std::uint64_t m_n;
};

// If this space ever met the fused interface, the loop would take the fused passes here as well,
// and the comparison below would test that road against itself.
static_assert(!krylovloop::FusedBicgstabSpace<PlainSpace>);

// Stricter than ==, which treats 0.0 and -0.0 as equal. It also accepts two NaNs with the same
// bits, which == would not.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The fused passes, the best iterate kept in place and the skipped operator
// on a zero start change no bit of a solve: against the plain road, on runs
// that converge, stop at the iteration cap on a residual that rises and
// falls (the best iterate then lies behind the last), settle by the
// effective value (the accepted half step) and stagnate.
TEST(Linear_systemTest, FusedBicgstabGivesThePlainIterationBitForBit)
{
    struct Case
    {
        const char* name;
        std::uint64_t n;
        double shift, drift;
        double tolerance;
        std::int32_t maxIterations;
        std::int32_t monitorType;
        bool zeroStart;
    };
    // The cases without zeroStart begin from zeros too, but as a full-length x0, to which both
    // roads apply the operator. The tolerance of 1e-30 lies below what double precision can reach
    // here, so that case cannot end by converging normally.
    const Case cases[] = {
        {"converges", 5000, 0.05, 0.3, 1e-10, 400, 0, false},
        {"converges from zeros", 3000, 0.05, 0.3, 1e-10, 400, 0, true},
        {"indefinite, capped", 3000, -0.02, 0.45, 1e-14, 37, 0, true},
        {"indefinite, capped early", 700, -0.3, 0.2, 1e-14, 9, 0, true},
        {"effective value", 3000, 0.05, 0.1, 1e-9, 400, 3, true},
        {"stagnates", 300, 0.0, 0.0, 1e-30, 2000, 0, false},
    };
    // Two threads split the longest case's passes; more only slow a loaded
    // machine's test run.
    struct Team
    {
        // Initialised before the constructor body runs, so it holds the count from before the
        // change. The destructor restores it even when an ASSERT leaves the test early.
        int saved = omp_get_max_threads();
        Team() { omp_set_num_threads(2); }
        ~Team() { omp_set_num_threads(saved); }
    } team;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each road has its own operator so that their apply counts stay apart.
        TestOperator fusedOp = banded(c.n, c.shift, c.drift);
        TestOperator plainOp = banded(c.n, c.shift, c.drift);
        const Vector b = applied(fusedOp, knownSolution(c.n));
        Linear_system fused, plain;
        for (Linear_system* system : {&fused, &plain}) {
            prepare(*system, system == &fused ? fusedOp : plainOp, b, c.tolerance, c.maxIterations);
            system->monitorType = c.monitorType;
            system->checkInterval = 4;
            if (c.zeroStart)
                system->x0 = Vector();
        }
        testing::LogCapture log;
        fused.bicgstab_solver();
        // Taking the text also empties the capture; otherwise plainLog would begin with the output
        // of the fused run.
        const std::string fusedLog = log.take();
        PlainSpace space(plain);
        plain.bicgstabLoop(space);
        const std::string plainLog = log.take();

        EXPECT_EQ(fused.status, plain.status);
        EXPECT_EQ(fused.iterations, plain.iterations);
        EXPECT_TRUE(sameBits(fused.relativeResidual, plain.relativeResidual));
        EXPECT_TRUE(sameBits(fused.effectiveValue, plain.effectiveValue));
        ASSERT_EQ(fused.x.count(), c.n);
        EXPECT_EQ(std::memcmp(fused.x.data(), plain.x.data(), c.n * sizeof(double)), 0);
        EXPECT_EQ(fused.history.values, plain.history.values);
        EXPECT_EQ(fusedLog, plainLog);
        // From an empty x0 the fused road knows that the first residual is b and saves one apply;
        // the plain road still makes it. All later applies must match in number.
        EXPECT_EQ(fusedOp.applies + (c.zeroStart ? 1 : 0), plainOp.applies);
    }
}

// Capped anywhere along a residual that rises and falls, the solve returns
// the iterate whose residual it reports, no larger than any it printed.
TEST(Linear_systemTest, CappedBicgstabReturnsTheIterateOfTheSmallestResidual)
{
    const std::uint64_t n = 700;
    // Counts the caps at which the last residual is larger than the one before, so that the best
    // iterate lies behind the last. Without such caps, returning the last iterate would pass as
    // well.
    int rises = 0;
    for (std::int32_t cap = 1; cap <= 30; ++cap) {
        SCOPED_TRACE(cap);
        // The eigenvalues lie between about -0.26 and 3.66, so the operator is indefinite as well
        // as nonsymmetric and the residual does not fall steadily.
        TestOperator op = banded(n, -0.3, 0.2);
        const Vector b = applied(op, knownSolution(n));
        Linear_system system;
        prepare(system, op, b, 1e-14, cap);
        testing::LogCapture log;
        system.bicgstab_solver();
        ASSERT_EQ(system.status, 1);
        const std::vector<double>& printed = system.history.values;
        // The residual monitor records one value per iteration, so printed[cap - 1] is the
        // residual of the last one.
        ASSERT_EQ(printed.size(), static_cast<std::size_t>(cap));
        if (cap > 1 && printed[cap - 1] > printed[cap - 2])
            ++rises;
        EXPECT_LE(system.relativeResidual, *std::min_element(printed.begin(), printed.end()));
        EXPECT_NEAR(trueRelativeResidual(op, system.x, b), system.relativeResidual,
                    1e-9 * system.relativeResidual);
    }
    // The case must show what it is for.
    EXPECT_GE(rises, 3);
}

} // namespace
} // namespace tessaro::pdesolver
