/*
 * Carries a fatal input error from where it is found to the program's entry: one function throws
 * it, the other runs the body and turns it into text and an exit code.
 */
#include "tools/fftsolver/input/FatalInputError.h"

#include <iostream>

namespace tessaro::fft {

FatalInputError::FatalInputError(const std::string& message, int exitCode)
    : Error(message)
    , m_exitCode(exitCode)
{
}

void fatalInputError(const std::string& message, int exitCode)
{
    throw FatalInputError(message, exitCode);
}

int runReportingFatalErrors(const std::function<void()>& body)
{
    // Other exceptions are not caught here and pass on to the caller.
    try {
        body();
    } catch (const FatalInputError& e) {
        // A check that wrote its own lines ends without text.
        if (*e.what() != '\0')
            std::cerr << e.what() << std::endl;
        return e.exitCode();
    }
    return 0;
}

}  // namespace tessaro::fft
