#pragma once

#include "core/errors/Error.h"

#include <functional>
#include <string>

namespace tessaro::fft {

// A deck the solver cannot run with. The program entry reports it as one
// line on standard error and exits with code 1 (see runReportingFatalErrors);
// nothing is logged and no "error.txt" is written for it.
class FatalInputError : public Error
{
public:
    explicit FatalInputError(const std::string& message, int exitCode = 1);
    int exitCode() const { return m_exitCode; }

private:
    int m_exitCode;
};

// Throws FatalInputError with the message; the one way the input tables stop
// a run. An unparsable XML deck ends with 255, everything else with 1.
[[noreturn]] void fatalInputError(const std::string& message, int exitCode = 1);

// Runs the body; a FatalInputError becomes its message on standard error
// (one line, flushed; nothing for an empty message, as the program does) and
// its exit code as the return value. Returns 0 otherwise.
int runReportingFatalErrors(const std::function<void()>& body);

}  // namespace tessaro::fft
