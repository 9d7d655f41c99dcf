#pragma once

#include <cstdint>

namespace tessaro::fft::testing {

// Calls of the global operator new made by the calling thread so far: this
// test program replaces it with a counting one that forwards to malloc.
std::uint64_t allocationsOfThisThread();

}  // namespace tessaro::fft::testing
