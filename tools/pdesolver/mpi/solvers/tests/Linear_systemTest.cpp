// The distributed Krylov solvers against known solutions and against the
// serial record on the same system.

#include "tools/pdesolver/mpi/solvers/Linear_system.h"

#include "core/testsupport/TestDir.h"
#include "tools/pdesolver/TimerScope.h"
#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/solvers/ApplyMatrix.h"
#include "tools/pdesolver/solvers/Linear_system.h"
#include "tools/pdesolver/tests/LogCapture.h"

#include <mpi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::pdesolver::mpi {
namespace {

// The cyclic tridiagonal matrix (lower, diagonal, upper) on whole vectors.
struct Tridiagonal
{
    double lower, diagonal, upper;

    std::vector<double> times(const std::vector<double>& v) const
    {
        const std::size_t n = v.size();
        std::vector<double> out(n);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = lower * v[(i + n - 1) % n] + diagonal * v[i] + upper * v[(i + 1) % n];
        return out;
    }
};

std::vector<double> gathered(const DVector& v)
{
    const int size = v.processCount();
    std::vector<int> counts(static_cast<std::size_t>(size)), displs(static_cast<std::size_t>(size));
    for (int r = 0; r < size; ++r) {
        displs[static_cast<std::size_t>(r)] = static_cast<int>(v.offsets()[static_cast<std::size_t>(r)]);
        counts[static_cast<std::size_t>(r)] =
            static_cast<int>(v.offsets()[static_cast<std::size_t>(r) + 1] - v.offsets()[static_cast<std::size_t>(r)]);
    }
    std::vector<double> whole(v.globalLength());
    MPI_Allgatherv(v.data(), static_cast<int>(v.localCount()), MPI_DOUBLE, whole.data(), counts.data(),
                   displs.data(), MPI_DOUBLE, MPI_COMM_WORLD);
    return whole;
}

// The effective value: the mean of the unknowns.
class DistributedTridiagonal : public ApplyMatrix
{
public:
    explicit DistributedTridiagonal(Tridiagonal m)
        : m_matrix(m)
    {
    }
    // Each product takes this long on the last process only.
    std::chrono::milliseconds lastRankDelay{0};

    void apply(const DVector& in, DVector& out) override
    {
        if (lastRankDelay.count() > 0 && worldRank() == worldSize() - 1)
            std::this_thread::sleep_for(lastRankDelay);
        const std::vector<double> product = m_matrix.times(gathered(in));
        for (std::uint64_t i = 0; i < out.localCount(); ++i)
            out[i] = product[out.firstIndex() + i];
    }
    double effectiveValue(const DVector& x) override
    {
        const std::vector<double> whole = gathered(x);
        double sum = 0.0;
        for (double value : whole)
            sum += value;
        return sum / static_cast<double>(whole.size());
    }
    void saveRestart(const DVector&, double, double) override {}

private:
    Tridiagonal m_matrix;
};

class SerialTridiagonal : public pdesolver::ApplyMatrix
{
public:
    explicit SerialTridiagonal(Tridiagonal m)
        : m_matrix(m)
    {
    }
    void apply(const Vector& in, Vector& out) override
    {
        const std::vector<double> product = m_matrix.times(std::vector<double>(in.data(), in.data() + in.count()));
        for (std::uint64_t i = 0; i < out.count(); ++i)
            *out.at(i) = product[i];
    }
    double effectiveValue(const Vector& x) override
    {
        double sum = 0.0;
        for (std::uint64_t i = 0; i < x.count(); ++i)
            sum += *x.at(i);
        return sum / static_cast<double>(x.count());
    }
    void saveRestart(const Vector&, double, double) override {}

private:
    Tridiagonal m_matrix;
};

double exactEntry(std::uint64_t i)
{
    return std::sin(0.3 * static_cast<double>(i)) + 0.5;
}

// n = 37 is divisible by none of the rank counts; the unsymmetric matrix
// goes to BiCGSTAB, the symmetric one to MINRES, each monitored on the
// residual and on the effective value.
TEST(Linear_systemTest, SolvesAsTheSerialRecordOnEveryProcessCount)
{
    struct Case
    {
        const char* name;
        Tridiagonal matrix;
        bool minres;
        int monitorType;
    };
    const Case cases[] = {
        {"BiCGSTAB, residual", {-1.3, 2.5, -0.7}, false, 0},
        {"BiCGSTAB, effective value", {-1.3, 2.5, -0.7}, false, 3},
        {"MINRES, residual", {-1.0, 2.2, -1.0}, true, 0},
    };
    const std::uint64_t n = 37;
    for (const Case& c : cases) {
        std::vector<double> exact(n);
        for (std::uint64_t i = 0; i < n; ++i)
            exact[i] = exactEntry(i);
        const std::vector<double> rhs = c.matrix.times(exact);

        pdesolver::Linear_system serial;
        SerialTridiagonal serialOp(c.matrix);
        serial.op = &serialOp;
        serial.b.resize(n);
        for (std::uint64_t i = 0; i < n; ++i)
            *serial.b.at(i) = rhs[i];
        serial.ready = true;
        serial.maxIterations = 200;
        serial.tolerance = c.monitorType == 0 ? 1e-12 : 1e-13;
        serial.monitorType = c.monitorType;
        serial.checkInterval = 1;
        ASSERT_EQ(c.minres ? serial.minres_solver() : serial.bicgstab_solver(), 1) << c.name;
        ASSERT_EQ(serial.status, 0) << c.name;

        Linear_system system;
        DistributedTridiagonal op(c.matrix);
        DVector x(n);
        system.op = &op;
        system.x = &x;
        system.b = std::make_unique<DVector>(n);
        for (std::uint64_t i = 0; i < system.b->localCount(); ++i)
            (*system.b)[i] = rhs[system.b->firstIndex() + i];
        system.operatorSet = true;
        system.maxIterations = 200;
        system.tolerance = serial.tolerance;
        system.quantity = c.monitorType;
        system.checkInterval = 1;
        ASSERT_EQ(c.minres ? system.minres_solver() : system.bicgstab_solver(), 1) << c.name;
        EXPECT_EQ(system.stoppingFlag, 0) << c.name;
        // The global sums differ from the serial ones in rounding only.
        EXPECT_NEAR(system.iterationsDone, serial.iterations, 1) << c.name;
        EXPECT_GT(system.iterationsDone, 3) << c.name;
        const std::vector<double> whole = gathered(x);
        for (std::uint64_t i = 0; i < n; ++i) {
            EXPECT_NEAR(whole[i], exact[i], 1e-9) << c.name << " at " << i;
            EXPECT_NEAR(whole[i], *serial.x.at(i), 1e-9) << c.name << " at " << i;
        }
        int mine = system.iterationsDone, least = 0, most = 0;
        MPI_Allreduce(&mine, &least, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
        MPI_Allreduce(&mine, &most, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
        EXPECT_EQ(least, most) << c.name;
    }
}

// Only rank 0's folder holds "stop": every process ends after the first
// iteration with status 16.
TEST(Linear_systemTest, StopFileOnRankZeroEndsEveryProcess)
{
    if (worldRank() == 0)
        tessaro::testing::writeFile("stop", "");
    MPI_Barrier(MPI_COMM_WORLD);
    const Tridiagonal matrix{-1.3, 2.5, -0.7};
    const std::uint64_t n = 37;
    std::vector<double> exact(n);
    for (std::uint64_t i = 0; i < n; ++i)
        exact[i] = exactEntry(i);
    const std::vector<double> rhs = matrix.times(exact);
    Linear_system system;
    DistributedTridiagonal op(matrix);
    DVector x(n);
    system.op = &op;
    system.x = &x;
    system.b = std::make_unique<DVector>(n);
    for (std::uint64_t i = 0; i < system.b->localCount(); ++i)
        (*system.b)[i] = rhs[system.b->firstIndex() + i];
    system.operatorSet = true;
    system.maxIterations = 200;
    system.tolerance = 1e-12;
    ASSERT_EQ(system.bicgstab_solver(), 1);
    EXPECT_EQ(system.stoppingFlag, 16);
    EXPECT_EQ(system.iterationsDone, 1);
    EXPECT_FALSE(std::filesystem::exists("stop"));
}


// A stop file ends the iteration before its interval restart save: the save
// of the stopped solve is the caller's.
TEST(Linear_systemTest, StopFileIsLookedForBeforeTheIntervalSave)
{
    struct CountingSaves : DistributedTridiagonal
    {
        using DistributedTridiagonal::DistributedTridiagonal;
        void saveRestart(const DVector&, double, double) override { ++saves; }
        int saves = 0;
    };
    const Tridiagonal matrix{-1.3, 2.5, -0.7};
    const std::uint64_t n = 37;
    for (const bool minres : {false, true}) {
        if (worldRank() == 0)
            tessaro::testing::writeFile("stop", "");
        MPI_Barrier(MPI_COMM_WORLD);
        Linear_system system;
        const Tridiagonal m = minres ? Tridiagonal{-1.0, 2.5, -1.0} : matrix;
        CountingSaves op(m);
        std::vector<double> exact(n);
        for (std::uint64_t i = 0; i < n; ++i)
            exact[i] = exactEntry(i);
        const std::vector<double> rhs = m.times(exact);
        DVector x(n);
        x.fill(0.0);
        system.op = &op;
        system.x = &x;
        system.b = std::make_unique<DVector>(n);
        for (std::uint64_t i = 0; i < system.b->localCount(); ++i)
            (*system.b)[i] = rhs[system.b->firstIndex() + i];
        system.operatorSet = true;
        system.maxIterations = 200;
        system.tolerance = 1e-12;
        system.restartCounter = 1;
        system.restartInterval = 0.0; // a save is due in every iteration
        pdesolver::testing::LogCapture log;
        minres ? system.minres_solver() : system.bicgstab_solver();
        EXPECT_EQ(system.stoppingFlag, 16) << minres;
        EXPECT_EQ(system.iterationsDone, 1) << minres;
        EXPECT_EQ(op.saves, 0) << minres;
        EXPECT_EQ(system.restartCounter, 2) << minres;
        MPI_Barrier(MPI_COMM_WORLD);
    }
}

enum class Krylov { bicgstab, minres };

// A slowly converging system of n unknowns with the known solution
// exactEntry, residual monitor, no limit active; the record's x starts at 0.
struct SlowSystem
{
    explicit SlowSystem(Krylov krylov, std::uint64_t n = 200)
        : matrix(krylov == Krylov::minres ? Tridiagonal{-1.0, 2.01, -1.0} : Tridiagonal{-1.2, 2.01, -0.8})
        , op(matrix)
        , x(n)
        , solver(krylov)
    {
        std::vector<double> exact(n);
        for (std::uint64_t i = 0; i < n; ++i)
            exact[i] = exactEntry(i);
        const std::vector<double> rhs = matrix.times(exact);
        system.op = &op;
        system.x = &x;
        system.b = std::make_unique<DVector>(n);
        for (std::uint64_t i = 0; i < system.b->localCount(); ++i)
            (*system.b)[i] = rhs[system.b->firstIndex() + i];
        system.operatorSet = true;
        system.maxIterations = 100000;
        system.tolerance = 1e-8;
    }

    int solve() { return solver == Krylov::minres ? system.minres_solver() : system.bicgstab_solver(); }

    double largestError() const
    {
        const std::vector<double> whole = gathered(x);
        double error = 0.0;
        for (std::uint64_t i = 0; i < whole.size(); ++i)
            error = std::max(error, std::fabs(whole[i] - exactEntry(i)));
        return error;
    }

    Tridiagonal matrix;
    DistributedTridiagonal op;
    DVector x;
    Linear_system system;
    Krylov solver;
};

// The value every process holds, or -1 when they differ.
int agreed(int mine)
{
    int least = 0, most = 0;
    MPI_Allreduce(&mine, &least, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    MPI_Allreduce(&mine, &most, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    return least == most ? mine : -1;
}

// The iteration in which the unlimited solve converges.
int convergedIteration(Krylov krylov)
{
    SlowSystem unlimited(krylov);
    unlimited.solve();
    EXPECT_EQ(unlimited.system.stoppingFlag, 0);
    return unlimited.system.iterationsDone;
}

// The iteration and run-time limits, convergence that does not stop the
// solve and consecutive passes: every process ends in the same iteration
// with the same status, and rank 0 logs the limit's lines. The run-time case
// slows the last process only: rank 0's clock still ends the solve.
TEST(Linear_systemTest, LimitsStopEveryProcessAtTheSameIteration)
{
    // Debug lines carry a prefix each: one line of each pair is looked for.
    const std::string iterationLine = "###### Maximal iteration number is reached. And    #####\n";
    const std::string timeLine = "###### Maximal run time is reached. And    #####\n";
    struct Case
    {
        const char* name;
        std::function<void(Linear_system&, DistributedTridiagonal&, int converged)> setup;
        // Checks status and last iteration against that of the unlimited solve.
        std::function<void(int status, int iterations, int converged)> check;
        std::string line;
        std::string absent;
    };
    const Case cases[] = {
        {"iteration limit",
         [](Linear_system& s, DistributedTridiagonal&, int) {
             s.maxIterationsActive = true;
             s.maxIterations = 8;
         },
         [](int status, int iterations, int) {
             EXPECT_EQ(status, 1);
             EXPECT_EQ(iterations, 8);
         },
         iterationLine, timeLine},
        {"run-time limit",
         [](Linear_system& s, DistributedTridiagonal& op, int) {
             s.maxRuntimeActive = true;
             s.maxRuntime = 0.15;
             s.tolerance = 1e-300;
             op.lastRankDelay = std::chrono::milliseconds(10);
         },
         // A loaded machine may use the whole time in the first iteration;
         // the delay keeps the solve short of convergence either way.
         [](int status, int iterations, int converged) {
             EXPECT_EQ(status, 9);
             EXPECT_GE(iterations, 1);
             EXPECT_LT(iterations, converged);
         },
         timeLine, iterationLine},
        // The solve goes on to the iteration limit; BiCGSTAB's residual may
        // rise above the tolerance again on the way.
        {"convergence does not stop",
         [](Linear_system& s, DistributedTridiagonal&, int converged) {
             s.stopOnConvergence = false;
             s.maxIterationsActive = true;
             s.maxIterations = converged + 3;
         },
         [](int status, int iterations, int converged) {
             EXPECT_TRUE(status == 0 || status == 1) << status;
             EXPECT_EQ(iterations, converged + 3);
         },
         "", timeLine},
        // Both limits met in one iteration: both are reported, the run time last.
        {"both limits at once",
         [](Linear_system& s, DistributedTridiagonal&, int) {
             s.maxIterationsActive = true;
             s.maxIterations = 1;
             s.maxRuntimeActive = true;
             s.maxRuntime = 0.0;
         },
         [](int status, int iterations, int) {
             EXPECT_EQ(status, 9);
             EXPECT_EQ(iterations, 1);
         },
         iterationLine, ""},
        {"three passes",
         [](Linear_system& s, DistributedTridiagonal&, int) { s.requiredPasses = 3; },
         [](int status, int iterations, int converged) {
             EXPECT_EQ(status, 0);
             EXPECT_GE(iterations, converged + 2);
         },
         "", iterationLine},
    };
    for (Krylov krylov : {Krylov::bicgstab, Krylov::minres}) {
        const int converged = convergedIteration(krylov);
        ASSERT_GT(converged, 20);
        for (const Case& c : cases) {
            // MINRES counts no passes.
            if (krylov == Krylov::minres && std::string(c.name) == "three passes")
                continue;
            SCOPED_TRACE(std::string(krylov == Krylov::minres ? "MINRES, " : "BiCGSTAB, ") + c.name);
            SlowSystem s(krylov);
            c.setup(s.system, s.op, converged);
            pdesolver::testing::LogCapture log;
            ASSERT_EQ(s.solve(), 1);
            const int status = agreed(s.system.stoppingFlag);
            const int iterations = agreed(s.system.iterationsDone);
            c.check(status, iterations, converged);
            if (status == 0) {
                EXPECT_LT(s.largestError(), 1e-5);
            }
            if (status == 9) {
                EXPECT_GE(s.system.elapsedTime, s.system.maxRuntime);
            }
            if (worldRank() == 0) {
                const std::string text = log.take();
                if (!c.line.empty()) {
                    EXPECT_NE(text.find(c.line), std::string::npos);
                }
                if (!c.absent.empty()) {
                    EXPECT_EQ(text.find(c.absent), std::string::npos);
                }
            }
        }
    }
}

// A call with the per-call limit returns after its interval with status 10
// and one more restart save allowed, by either solver; the next call
// continues from there to the solution.
TEST(Linear_systemTest, PerCallLimitPausesAndTheNextCallContinues)
{
    for (Krylov krylov : {Krylov::bicgstab, Krylov::minres}) {
        const char* name = krylov == Krylov::minres ? "MINRES" : "BiCGSTAB";
        SlowSystem s(krylov);
        s.system.startIteration = 30;
        s.system.perCallLimit = true;
        s.system.iterationsPerCall = 10;
        ASSERT_EQ(s.solve(), 1) << name;
        EXPECT_EQ(agreed(s.system.stoppingFlag), 10) << name;
        EXPECT_EQ(agreed(s.system.iterationsDone), 40) << name;
        EXPECT_EQ(agreed(s.system.restartCounter), 1) << name;
        EXPECT_GT(s.largestError(), 1e-3) << name;

        s.system.startIteration = s.system.iterationsDone;
        s.system.perCallLimit = false;
        ASSERT_EQ(s.solve(), 1) << name;
        EXPECT_EQ(agreed(s.system.stoppingFlag), 0) << name;
        EXPECT_GT(agreed(s.system.iterationsDone), 40) << name;
        EXPECT_LT(s.largestError(), 1e-5) << name;
    }
}

// A zero right-hand side gives x = 0 without iterating, with the MPI
// build's notice (its own run of blanks per solver); MINRES's iteration
// lines are the MPI build's. The serial record keeps its own texts.
TEST(Linear_systemTest, ZeroRightHandSideAndMinresLinesAreTheMpiBuilds)
{
    const Tridiagonal matrix{-1.0, 2.2, -1.0};
    const std::uint64_t n = 37;
    struct Case
    {
        bool minres;
        bool zero;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {false, true,
         {"The right hand side vector is all zero so BICGSTAB                     returned an all zero solution "
          "without iterating. \n"}},
        {true, true,
         {"The right hand side vector is all zero so MINRES               returned an all zero solution without "
          "iterating. \n"}},
        {true, false, {"\nMINRES iteration 0   norm of res. ", "\nMINRES iteration 1   norm of res. "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.minres ? "MINRES" : "BiCGSTAB") + (c.zero ? ", zero" : ""));
        Linear_system system;
        DistributedTridiagonal op(matrix);
        DVector x(n);
        x.fill(1.0);
        system.op = &op;
        system.x = &x;
        system.b = std::make_unique<DVector>(n);
        system.b->fill(c.zero ? 0.0 : 1.0);
        system.operatorSet = true;
        system.maxIterations = 200;
        system.tolerance = 1e-12;
        system.startIteration = c.zero ? 7 : 0;
        pdesolver::testing::LogCapture log;
        ASSERT_EQ(c.minres ? system.minres_solver() : system.bicgstab_solver(), 1);
        const std::string text = "\n" + log.take();
        if (c.zero) {
            EXPECT_EQ(system.stoppingFlag, 0);
            EXPECT_EQ(system.relativeResidual, 0.0);
            EXPECT_EQ(system.iterationsDone, 7);
            for (std::uint64_t i = 0; i < x.localCount(); ++i)
                EXPECT_EQ(x[i], 0.0);
        }
        if (worldRank() != 0)
            continue;
        for (const std::string& line : c.lines)
            EXPECT_NE(text.find(line), std::string::npos) << line << text;
        EXPECT_EQ(text.find("\nMINRES 0 "), std::string::npos);
    }
}

// MINRES on the effective value measures each change against the last
// estimate whose check was not met: a met check keeps the reference, so
// slow drift adds up until it shows.
TEST(Linear_systemTest, MinresKeepsItsReferenceWhileTheChecksAreMet)
{
    struct Scripted : DistributedTridiagonal
    {
        using DistributedTridiagonal::DistributedTridiagonal;
        std::vector<double> values{1.0, 2.0, 2.01, 2.018};
        std::size_t next = 0;
        double effectiveValue(const DVector&) override { return values[std::min(next++, values.size() - 1)]; }
    };
    SlowSystem slow(Krylov::minres);
    Scripted op(slow.matrix);
    Linear_system& system = slow.system;
    system.op = &op;
    system.quantity = 2;
    system.checkInterval = 1;
    system.tolerance = 0.01;
    system.stopOnConvergence = false;
    system.maxIterations = 3;
    system.maxIterationsActive = true;
    pdesolver::testing::LogCapture log;
    slow.solve();
    const std::string text = log.take();
    EXPECT_EQ(agreed(system.iterationsDone), 3);
    // 2.01 against 2 is met; 2.018 is then measured against 2, not 2.01.
    EXPECT_NEAR(system.shownChange, 0.009, 1e-12);
    EXPECT_EQ(agreed(system.stoppingFlag), 0);
    if (worldRank() == 0) {
        EXPECT_NE(text.find("Perm. Red. = 5.00e-03  Perm.= 2.010000e+00\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Perm. Red. = 9.00e-03  Perm.= 2.018000e+00\n"), std::string::npos) << text;
    }
}

// The run-time report names each solve by its own timer.
TEST(Linear_systemTest, SolvesAreTimedUnderTheirOwnNames)
{
    const Tridiagonal matrix{-1.0, 2.2, -1.0};
    for (const bool minres : {false, true}) {
        Linear_system system;
        DistributedTridiagonal op(matrix);
        DVector x(37);
        x.fill(0.0);
        system.op = &op;
        system.x = &x;
        system.b = std::make_unique<DVector>(37);
        system.b->fill(1.0);
        system.operatorSet = true;
        system.maxIterations = 200;
        system.tolerance = 1e-10;
        pdesolver::testing::LogCapture log;
        minres ? system.minres_solver() : system.bicgstab_solver();
    }
    std::vector<std::string> names;
    withTimingTable([&names](const std::vector<TimingRow>& rows) {
        for (const TimingRow& row : rows)
            names.push_back(row.name);
    });
    for (const char* name : {"Linear_system::bicgstab_solver()", "Linear_system::minres_solver()"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;

    // Without an operator BiCGSTAB is timed too, and changes nothing.
    const auto bicgstabCalls = [] {
        std::uint64_t calls = 0;
        withTimingTable([&calls](const std::vector<TimingRow>& rows) {
            for (const TimingRow& row : rows)
                if (row.name == "Linear_system::bicgstab_solver()")
                    calls = row.calls;
        });
        return calls;
    };
    const std::uint64_t before = bicgstabCalls();
    Linear_system idle;
    DVector x(37);
    x.fill(0.5);
    idle.x = &x;
    idle.b = std::make_unique<DVector>(37);
    idle.b->fill(1.0);
    idle.stoppingFlag = 7;
    EXPECT_EQ(idle.bicgstab_solver(), 0);
    EXPECT_EQ(bicgstabCalls(), before + 1);
    EXPECT_EQ(idle.stoppingFlag, 7);
    EXPECT_EQ(gathered(x), std::vector<double>(37, 0.5));
}

// In effective-value mode a call stopped by its per-call limit leaves the
// check state and the chart history in the record, and the next call goes on
// from them without a second row 0.
TEST(Linear_systemTest, EffectiveValueCheckStateCarriesOverACall)
{
    SlowSystem slow(Krylov::bicgstab);
    Linear_system& system = slow.system;
    slow.x.fill(0.5);
    EXPECT_EQ(system.rank, worldRank());
    EXPECT_EQ(system.size, worldSize());
    system.quantity = 2;
    system.checkInterval = 5;
    system.tolerance = 1e-30;
    system.fixedReference = true;
    system.fixedReferenceValue = 1.0;
    system.shownChange = 0.125;
    system.perCallLimit = true;
    system.iterationsPerCall = 10;
    pdesolver::testing::LogCapture log;
    slow.solve();
    const std::string first = log.take();
    EXPECT_EQ(agreed(system.stoppingFlag), 10);
    EXPECT_EQ(agreed(system.iterationsDone), 10);
    EXPECT_NE(system.referenceEstimate, 1.0); // set from the initial guess
    ASSERT_FALSE(system.history.values.empty());
    EXPECT_EQ(system.estimate, system.history.values.back());
    EXPECT_EQ(system.lastCheckIteration, system.history.iterations.back());
    EXPECT_GT(system.lastCheckIteration, 0);
    EXPECT_NE(system.lastChange, 1.0);
    EXPECT_TRUE(std::isfinite(system.lastChange));
    EXPECT_EQ(system.passCount, 0);
    EXPECT_NE(system.lastCheckNorm, 1000.0);
    if (worldRank() == 0) {
        EXPECT_NE(first.find("BiCGSTAB it    0 Norm  red. "), std::string::npos) << first;
        EXPECT_NE(first.find(" perm. 5.000000e-01 (1.25e-01)\n"), std::string::npos) << first;
    }

    const std::vector<std::int32_t> checked = system.history.iterations;
    system.startIteration = system.iterationsDone;
    slow.solve();
    const std::string second = log.take();
    EXPECT_EQ(agreed(system.stoppingFlag), 10);
    EXPECT_EQ(agreed(system.iterationsDone), 20);
    ASSERT_GT(system.history.iterations.size(), checked.size());
    EXPECT_TRUE(std::equal(checked.begin(), checked.end(), system.history.iterations.begin()));
    EXPECT_GT(system.lastCheckIteration, 10);
    EXPECT_EQ(second.find("BiCGSTAB it    0 "), std::string::npos) << second;
}

// An iteration without an effective-value check logs its residual line with
// no blank before the line end.
TEST(Linear_systemTest, UncheckedEffectiveValueLineEndsAtTheNumber)
{
    SlowSystem slow(Krylov::bicgstab);
    slow.system.quantity = 2;
    slow.system.checkInterval = 1000;
    slow.system.maxIterations = 3;
    slow.system.maxIterationsActive = true;
    pdesolver::testing::LogCapture log;
    slow.solve();
    const std::string text = "\n" + log.take();
    if (worldRank() != 0)
        return;
    const std::size_t at = text.find("\nBiCGSTAB it    1 Norm  red. ");
    ASSERT_NE(at, std::string::npos) << text;
    const std::size_t end = text.find('\n', at + 1);
    EXPECT_NE(text[end - 1], ' ') << text.substr(at + 1, end - at);
}

// The chart captions follow BiCGSTAB's row 0 and precede MINRES's; a solve
// that ends before iterating (zero right-hand side, accepted initial guess)
// sets none.
TEST(Linear_systemTest, CaptionLinesComeWithTheIterationRows)
{
    const Tridiagonal matrix{-1.0, 2.2, -1.0};
    const std::uint64_t n = 37;
    struct Case
    {
        bool minres;
        double rhs; // 0 gives the zero right-hand side
        double guess; // the solution of rhs 0.2 is 1 everywhere
        int captionsAt; // -1 none, 0 before row 0, 1 after it
    };
    for (const Case& c : {Case{false, 0.0, 1.0, -1}, Case{true, 0.0, 1.0, -1}, Case{false, 0.2, 1.0, -1},
                          Case{true, 0.2, 1.0, -1}, Case{false, 1.0, 0.0, 1}, Case{true, 1.0, 0.0, 0}}) {
        SCOPED_TRACE(std::string(c.minres ? "MINRES" : "BiCGSTAB") + " rhs " + std::to_string(c.rhs));
        Linear_system system;
        DistributedTridiagonal op(matrix);
        DVector x(n);
        x.fill(c.guess);
        system.op = &op;
        system.x = &x;
        system.b = std::make_unique<DVector>(n);
        system.b->fill(c.rhs);
        system.operatorSet = true;
        system.maxIterations = 200;
        system.tolerance = 1e-12;
        pdesolver::testing::LogCapture log;
        c.minres ? system.minres_solver() : system.bicgstab_solver();
        const std::string text = log.take();
        if (worldRank() != 0)
            continue;
        const std::size_t caption = text.find("###PROGRESS### yCaption ");
        const std::size_t row = text.find(c.minres ? "MINRES iteration 0 " : "BiCGSTAB it    0 ");
        if (c.captionsAt < 0) {
            EXPECT_EQ(caption, std::string::npos) << text;
            continue;
        }
        ASSERT_NE(caption, std::string::npos) << text;
        ASSERT_NE(row, std::string::npos) << text;
        EXPECT_EQ(caption > row, c.captionsAt == 1) << text;
        EXPECT_LT(text.find("###PROGRESS### xCaption Iterations\n"), caption) << text;
    }
}

} // namespace
} // namespace tessaro::pdesolver::mpi
