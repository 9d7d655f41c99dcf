#pragma once

#include <cstdint>
#include <vector>

namespace tessaro {

// The prime factors of n in ascending order, with repetition, by trial
// division up to the square root of what remains; {1} for n = 1 and {} for 0.
std::vector<std::uint64_t> primeFactors(std::uint64_t n);

}  // namespace tessaro
