#include "tools/fftsolver/input/FatalInputError.h"

#include <iostream>

namespace tessaro::fft {

FatalInputError::FatalInputError(const std::string& message)
    : std::runtime_error(message)
{
}

void fatalInputError(const std::string& message)
{
    throw FatalInputError(message);
}

int runReportingFatalErrors(const std::function<void()>& body)
{
    try {
        body();
    } catch (const FatalInputError& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    return 0;
}

}  // namespace tessaro::fft
