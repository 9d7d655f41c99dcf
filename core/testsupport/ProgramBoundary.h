#pragma once

#include "core/TSUtilityLib/Logger.h"
#include "core/errors/FatalError.h"

#include <cstdlib>

namespace tessaro::testing {

// Runs statement as a console program's entry does: a FatalError that leaves
// it is reported through the logger (standard error, log file, "error.txt")
// and ends the process with exit code 1. For death tests that watch a fatal
// error of library code from outside, as the desktop application sees it.
template <typename Statement>
void runAsProgram(Statement&& statement)
{
    try {
        statement();
    } catch (const FatalError& error) {
        reportFatalError(error.what());
        std::exit(1);
    }
}

} // namespace tessaro::testing
