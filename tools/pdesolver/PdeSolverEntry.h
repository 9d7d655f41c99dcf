#pragma once

#include "tools/pdesolver/EquationRun.h"

namespace tessaro::pdesolver {

// The whole solver process: C locale, the run record's input phase, one solve,
// the results and the finish reports. Returns 0 after a complete run; fatal
// errors end the process with exit code 1 through the logger, and an
// allocation failure anywhere is reported as "Could not allocate enough
// memory.".
int runPdeSolver(int argc, char** argv, const EquationRunFactory& factory = createEquationRun);

} // namespace tessaro::pdesolver
