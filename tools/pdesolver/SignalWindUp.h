#pragma once

namespace tessaro::pdesolver {

// SIGINT and SIGTERM (a user's Ctrl+C, the desktop application ending its
// child) wind the solver up instead of killing it where it stands.
//
// A thread of its own takes both signals. While the run is inside its solve
// (a SolveWindUpScope is alive) the signal is left to the iterations: their
// stop check (the one that looks for the "stop" file) takes it as a stop
// request, the solver saves its restart file as it does for a stop file, and
// the driver ends the run with the signal number as exit code and without
// results. Outside a solve, or when the solve does not reach its stop check
// within a grace time, the thread prints the message and ends the process
// with the signal number at once; every result file is written through a
// temporary, so a file under its final name is never cut.
//
// Call installSignalWindUp before any other thread starts, so that every
// thread keeps the two signals blocked; later calls do nothing.
void installSignalWindUp();

// The signal number waiting to wind the run up, 0 for none.
int pendingWindUpSignal();

// The stop check of a solve: true once a wind-up signal is pending, with the
// notice that the run ends after saving its restart file (printed once).
bool takeWindUpSignal();

// The run has reached the end of its solve with a signal pending: prints the
// wind-up message and returns the exit code (the signal number). The thread
// leaves the wind-up to the caller from here on.
int windUpAfterSolve();

// Marks the solve, in which a signal waits for the solver's stop check.
class SolveWindUpScope
{
public:
    SolveWindUpScope();
    ~SolveWindUpScope();
    SolveWindUpScope(const SolveWindUpScope&) = delete;
    SolveWindUpScope& operator=(const SolveWindUpScope&) = delete;
};

} // namespace tessaro::pdesolver
