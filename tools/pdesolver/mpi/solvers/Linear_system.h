#pragma once

#include "tools/pdesolver/mpi/core/DVector.h"
#include "tools/pdesolver/solvers/KrylovLoop.h"

#include <cstdint>
#include <memory>

namespace tessaro::pdesolver::mpi {

// The operator of the distributed Krylov solvers; the explicit-jump solvers
// of the MPI build implement it. Every operation is collective.
class ApplyMatrix
{
public:
    virtual ~ApplyMatrix() = default;

    // out = A * in.
    virtual void apply(const DVector& in, DVector& out) = 0;
    // The effective physical quantity that the unknowns x give.
    virtual double effectiveValue(const DVector& x) = 0;
    // Writes the restart or result file of the current unknowns.
    virtual void saveRestart(const DVector& x, double relativeResidual, double change) = 0;
};

// A x = b on distributed vectors: the serial build's BiCGSTAB and MINRES
// iterations (KrylovRecord), with every dot product, norm and ratio a global
// reduction, and the clock and the "stop" file read by rank 0 alone and
// broadcast, so that every process takes the same decisions and the same
// number of iterations. Collective.
//
// x is the caller's: the initial guess on entry, the solution on return.
// b is the record's own. The record keeps its settings, results and check
// state under its own names; each call hands them to the shared iteration
// and takes them back, so a continued call carries the check state over.
//
// stoppingFlag: 0 converged, 1 not converged, -1 MINRES found the Krylov
// space exhausted at the first step, 3 BiCGSTAB stagnation, 4 BiCGSTAB
// breakdown, 9 time limit, 10 per-call limit, 16 "stop" file.
class Linear_system
{
public:
    Linear_system();
    Linear_system(const Linear_system&) = delete;
    Linear_system& operator=(const Linear_system&) = delete;

    // 0 when operatorSet is false or x is missing (nothing done) or the
    // initial guess already meets the residual tolerance, otherwise 1.
    int bicgstab_solver();
    // 0 when the initial guess already meets the residual tolerance, else 1.
    int minres_solver();

    DVector* x = nullptr; // not owned
    std::unique_ptr<DVector> b;
    std::int32_t maxIterations = 20;
    std::int32_t startIteration = 0;
    std::int32_t passCount = 0; // consecutive convergence checks passed
    double tolerance = 0.0;
    bool operatorSet = false;
    double relativeResidual = 0.0;
    std::int32_t iterationsDone = 0;
    std::int32_t stoppingFlag = 0;
    std::int32_t checkInterval = 10;
    std::int32_t requiredPasses = 1;
    std::int32_t restartCounter = 0; // interval saves only while above 0
    double restartInterval = 21600.0;
    double elapsedTime = 0.0;
    double maxRuntime = 864000.0;
    double lastCheckNorm = 1000.0;
    double estimate = 1000.0; // last effective value
    std::int32_t lastCheckIteration = 0;
    FieldInfo history; // chart captions and values
    bool perCallLimit = false;
    std::int32_t iterationsPerCall = 10;
    double referenceEstimate = 1.0;
    double lastChange = 1.0;
    bool stopOnConvergence = true;
    bool maxIterationsActive = false;
    bool maxRuntimeActive = false;
    bool fixedReference = false;
    double fixedReferenceValue = 1.0;
    ApplyMatrix* op = nullptr; // not owned
    std::int32_t quantity = 0; // 0 residual, else effective value
    double shownChange = 0.0;
    int rank = 0;
    int size = 1;

private:
    template <class Solve>
    int run(Solve solve);

    KrylovRecord m_loop;
};

} // namespace tessaro::pdesolver::mpi
