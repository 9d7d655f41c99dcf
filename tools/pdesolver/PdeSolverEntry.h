#pragma once

#include "tools/pdesolver/EquationRun.h"

#include <functional>
#include <memory>

namespace tessaro::pdesolver {

// The whole solver process: C locale, the run record's input phase, one solve,
// the results and the finish reports. Returns 0 after a complete run. Fatal
// errors (FatalError from logError, any other exception) unwind to here and
// are reported through the logger's error channel (standard error, the log
// file, "error.txt") with the return value 1; an allocation failure anywhere
// is reported as "Could not allocate enough memory.". A run that ends early on
// purpose (RunEnded) returns its exit code without a report.
int runPdeSolver(int argc, char** argv, const EquationRunFactory& factory = createEquationRun);

class SolverRun;
// The same process around a record that makeRun builds (its input phase),
// for a program that reads its deck another way.
int runPdeSolver(const std::function<std::unique_ptr<SolverRun>()>& makeRun);

} // namespace tessaro::pdesolver
