#pragma once

#include "tools/fftsolver/input/FatalInputError.h"

#include <string>

namespace tessaro::fft::detail {

// Refuses a deck that asks for a feature this solver build lacks.
[[noreturn]] inline void notAvailable(const std::string& what)
{
    fatalInputError(what + " is not available yet");
}

}  // namespace tessaro::fft::detail
