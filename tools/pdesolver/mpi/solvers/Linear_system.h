#pragma once

#include "tools/pdesolver/mpi/core/DVector.h"
#include "tools/pdesolver/solvers/KrylovLoop.h"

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
// iterations and bookkeeping (KrylovRecord), with every dot product, norm and
// ratio a global reduction, and the clock and the "stop" file read by rank 0
// alone and broadcast, so that every process takes the same decisions and
// the same number of iterations. Collective.
//
// x is the caller's: the initial guess on entry, the solution on return.
// b is the record's own. Settings, results and status as in the serial
// Linear_system.
class Linear_system : public KrylovRecord
{
public:
    Linear_system() = default;
    Linear_system(const Linear_system&) = delete;
    Linear_system& operator=(const Linear_system&) = delete;

    // 0 when ready is false or x is missing (nothing done) or the initial
    // guess already meets the residual tolerance, otherwise 1.
    int bicgstab_solver();
    // 0 when the initial guess already meets the residual tolerance, else 1.
    int minres_solver();

    DVector* x = nullptr; // not owned
    std::unique_ptr<DVector> b;
    bool ready = false;
    ApplyMatrix* op = nullptr; // not owned
};

} // namespace tessaro::pdesolver::mpi
