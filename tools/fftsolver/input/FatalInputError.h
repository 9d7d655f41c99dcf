#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace tessaro::fft {

// A deck the solver cannot run with. The program entry reports it as one
// line on standard error and exits with code 1 (see runReportingFatalErrors);
// nothing is logged and no "error.txt" is written for it.
class FatalInputError : public std::runtime_error
{
public:
    explicit FatalInputError(const std::string& message);
};

// Throws FatalInputError with the message; the one way the input tables stop
// a run.
[[noreturn]] void fatalInputError(const std::string& message);

// Runs the body; a FatalInputError becomes its message on standard error
// (one line, flushed) and the return value 1. Returns 0 otherwise.
int runReportingFatalErrors(const std::function<void()>& body);

}  // namespace tessaro::fft
