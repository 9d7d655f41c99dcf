/*
 * Runs the BiCGSTAB and MINRES loops of a KrylovRecord on distributed vectors. Each solver checks
 * its inputs, wraps the system in a DistributedKrylovSpace and hands a loop to run, which copies
 * settings and progress into the record, solves, and copies the progress back. Through the space
 * the loop reaches the vectors, the operator, the clock and the stop request, the last two decided
 * by rank 0 for all.
 */
#include "tools/pdesolver/mpi/solvers/Linear_system.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/TimerScope.h"

#include <mpi.h>

#include <utility>

namespace tessaro::pdesolver::mpi {

namespace {

// The record's distributed vectors; the local blocks carry the kernels.
class DistributedKrylovSpace
{
public:
    using V = DVector;
    static constexpr bool mpiTexts = true;
    static constexpr bool stopBeforeSave = true;
    static constexpr bool holdMetReference = true;
    static constexpr bool reportsBothLimits = true;
    static constexpr bool pauseAddsRestartSave = true;

    explicit DistributedKrylovSpace(Linear_system& system)
        : m_system(system)
    {
    }

    // Dereferences the pointer unchecked: both solvers return before building the space when x or
    // b is missing.
    DVector& x() { return *m_system.x; }
    const DVector& b() const { return *m_system.b; }
    std::uint64_t localLength() const { return m_system.b->localCount(); }
    DVector make() const { return DVector(m_system.b->globalLength()); }
    static void copy(DVector& target, const DVector& source) { target.copyFrom(source); }
    static void zero(DVector& v) { v.fill(0.0); }
    // The caller's x is the initial guess.
    static void setInitialGuess() {}
    void apply(const DVector& in, DVector& out)
    {
        // This test catches a missing operator for minres_solver, which checks only x and b
        // itself.
        if (m_system.op == nullptr)
            logError("call null function to apply matrix!\n");
        m_system.op->apply(in, out);
    }
    bool hasOperator() const { return m_system.op != nullptr; }
    // Needs an operator, so hasOperator has to be true first; saveRestart below does its own test.
    double effectiveValue(const DVector& iterate) { return m_system.op->effectiveValue(iterate); }
    void saveRestart(const DVector& iterate, double residual, double change)
    {
        if (m_system.op != nullptr)
            m_system.op->saveRestart(iterate, residual, change);
    }
    static double maxRatio(const DVector& a, const DVector& d) { return a.maxRatio(d); }
    static double clock()
    {
        // Clocks differ between processes. Sharing rank 0's reading lets a time limit fall in the
        // same iteration everywhere, so no process leaves while others wait in a collective call.
        double seconds = worldRank() == 0 ? krylovloop::wallSeconds() : 0.0;
        MPI_Bcast(&seconds, 1, MPI_DOUBLE, 0, MPI_COMM_WORLD);
        return seconds;
    }
    static bool takeStop()
    {
        // The short circuit keeps the other ranks from looking for the stop file; they learn the
        // answer from the broadcast.
        int stop = worldRank() == 0 && krylovloop::takeStopFile() ? 1 : 0;
        MPI_Bcast(&stop, 1, MPI_INT, 0, MPI_COMM_WORLD);
        return stop != 0;
    }

private:
    Linear_system& m_system;
};

} // namespace

Linear_system::Linear_system()
{
    // Rank and size may not be queried before MPI_Init, so an object built earlier keeps the
    // values its members already had.
    int initialized = 0;
    MPI_Initialized(&initialized);
    if (initialized != 0) {
        MPI_Comm_rank(MPI_COMM_WORLD, &rank);
        MPI_Comm_size(MPI_COMM_WORLD, &size);
    }
}

template <class Solve>
int Linear_system::run(Solve solve)
{
    // The record is a member and outlives the call: a field not assigned below keeps its value
    // from the previous solve.
    KrylovRecord& r = m_loop;
    r.maxIterations = maxIterations;
    r.startIteration = startIteration;
    r.acceptCount = passCount;
    r.tolerance = tolerance;
    r.relativeResidual = relativeResidual;
    r.iterations = iterationsDone;
    r.status = stoppingFlag;
    r.checkInterval = checkInterval;
    r.window = requiredPasses;
    r.restartSaves = restartCounter;
    r.restartInterval = restartInterval;
    r.elapsed = elapsedTime;
    r.maxTime = maxRuntime;
    r.lastCheckResidual = lastCheckNorm;
    r.effectiveValue = estimate;
    r.lastCheckIteration = lastCheckIteration;
    // Swapped rather than copied, so history is not in its usual place while solve runs; the
    // second swap brings it back.
    std::swap(r.history, history);
    r.pauseEnabled = perCallLimit;
    r.pauseInterval = iterationsPerCall;
    r.referenceEffective = referenceEstimate;
    r.relativeChange = lastChange;
    r.useTolerance = stopOnConvergence;
    r.useIterations = maxIterationsActive;
    r.useTime = maxRuntimeActive;
    r.useReference = fixedReference;
    r.referenceValue = fixedReferenceValue;
    r.monitorType = quantity;
    r.reportedChange = shownChange;

    const int result = solve(r);

    // Only progress returns. Limits and switches such as tolerance or maxIterations stay as the
    // caller set them, even if the loop alters its copy. A new progress field needs a line in both
    // blocks, or it is lost between calls.
    passCount = r.acceptCount;
    relativeResidual = r.relativeResidual;
    iterationsDone = r.iterations;
    stoppingFlag = r.status;
    restartCounter = r.restartSaves;
    elapsedTime = r.elapsed;
    lastCheckNorm = r.lastCheckResidual;
    estimate = r.effectiveValue;
    lastCheckIteration = r.lastCheckIteration;
    std::swap(r.history, history);
    referenceEstimate = r.referenceEffective;
    lastChange = r.relativeChange;
    shownChange = r.reportedChange;
    return result;
}

// Returns 0 without iterating when the operator, x or b is not set; otherwise the result is that
// of the loop.
int Linear_system::bicgstab_solver()
{
    TimerScope timer("Linear_system::bicgstab_solver()");
    if (!operatorSet || x == nullptr || !b)
        return 0;
    DistributedKrylovSpace space(*this);
    return run([&](KrylovRecord& r) { return r.bicgstabLoop(space); });
}

int Linear_system::minres_solver()
{
    TimerScope timer("Linear_system::minres_solver()");
    if (x == nullptr || !b)
        return 0;
    DistributedKrylovSpace space(*this);
    return run([&](KrylovRecord& r) { return r.minresLoop(space); });
}

} // namespace tessaro::pdesolver::mpi
