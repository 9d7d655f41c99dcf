#pragma once

#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/solvers/FieldInfo.h"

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
class Linear_system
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
    std::int32_t maxIterations = 20;
    std::int32_t startIteration = 0;
    std::int32_t acceptCount = 0;
    double tolerance = 0.0;
    Vector x0; // initial guess; empty means zeros
    bool ready = false;
    double relativeResidual = 0.0;
    std::int32_t iterations = 0;
    std::int32_t status = 0;
    std::int32_t checkInterval = 10;
    std::int32_t window = 1;
    std::int32_t restartSaves = 0; // periodic restart saves when above 0
    double restartInterval = 21600.0;
    double elapsed = 0.0;
    double maxTime = 864000.0; // always caps a solve
    double lastCheckResidual = 1000.0;
    double effectiveValue = 10000.0;
    std::int32_t lastCheckIteration = 0;
    FieldInfo history;
    bool pauseEnabled = false;
    std::int32_t pauseInterval = 10;
    double referenceEffective = 1.0;
    double relativeChange = 1.0;
    bool useTolerance = true;
    bool useIterations = false;
    bool useTime = false;
    bool useReference = false;
    double referenceValue = 1.0;
    ApplyMatrix* op = nullptr; // not owned
    std::int32_t monitorType = 0;
    double reportedChange = 0.0; // starts as the constructor's tolerance

private:
    // Wall-clock seconds of one call: its start, the last restart save and
    // the run time as measured at the end of the previous iteration.
    struct Clock {
        double start = 0.0;
        double lastSave = 0.0;
        double runTime = 0.0;
    };
    // Why the bookkeeping after an iteration ends the loop.
    enum class Halt { None, StopFile, Pause, TimeLimit, IterationLimit };

    void applyOperator(const Vector& in, Vector& out);
    void setInitialGuess(std::uint64_t n);
    void announceCaptions(const char* yCaption);
    Clock startClock() const;
    double effectiveValueOf(const Vector& iterate);
    // b = 0: x = 0 without iterating.
    void returnZeroSolution(std::uint64_t n, const char* solverName, const Clock& clock);
    // The initial guess meets the residual tolerance.
    void acceptInitialGuess(double residual, double bNorm, const Clock& clock);
    // After iteration i: run time, timed restart save (residual, the relative
    // residual of the saved iterate, and change are the values handed to the
    // save), stop file or wind-up signal (status 16), pause (status 10), then
    // the run-time and iteration caps, the iteration cap first when asked.
    Halt afterIteration(std::int32_t i, Clock& clock, double residual, double change, bool iterationCapFirst);
    // iterations, and the limit lines and status 9 of an unconverged solve.
    void settleLimits(std::int32_t lastIteration, bool iterationLimit, const Clock& clock);
};

} // namespace tessaro::pdesolver
