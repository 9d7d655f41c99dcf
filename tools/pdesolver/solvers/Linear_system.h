#pragma once

#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/solvers/KrylovLoop.h"

#include <cstdint>

namespace tessaro::pdesolver {

class ApplyMatrix;

// One linear system A x = b with a matrix-free operator, its solver settings
// and results, and two Krylov solvers: BiCGSTAB for any operator and MINRES
// for a symmetric one.
//
// The caller fills b, x0, op and the settings (and ready for BiCGSTAB), calls
// a solver and reads x, relativeResidual, iterations, status and elapsed. To
// continue after a pause it copies x into x0 and iterations into
// startIteration and calls again: the history and check state carry over.
//
// monitorType 0 stops on the relative residual; any other value stops when
// the operator's effective value settles (the names of the deck key
// StoppingToleranceType). Every iteration prints a row through logMessage
// and, whenever a value is checked, a progress line for the launcher's chart.
//
// status: 0 converged, 1 not converged, -1 MINRES found the Krylov space
// exhausted at the first step, 3 BiCGSTAB stagnation, 4 BiCGSTAB breakdown,
// 9 time limit, 10 pause, 16 "stop" file.
class Linear_system : public KrylovRecord
{
public:
    Linear_system() = default;
    Linear_system(const Linear_system&) = delete;
    Linear_system& operator=(const Linear_system&) = delete;

    // 0 when ready is false (nothing done) or the initial guess already meets
    // the residual tolerance, otherwise 1.
    int bicgstab_solver();
    // 0 when the initial guess already meets the residual tolerance, else 1.
    int minres_solver();

    Vector x;
    Vector b;
    Vector x0; // initial guess; empty means zeros
    bool ready = false;
    ApplyMatrix* op = nullptr; // not owned
};

// target = source (Vector::assign) with the copy split over the threads.
void assignInParallel(Vector& target, const Vector& source);

} // namespace tessaro::pdesolver
