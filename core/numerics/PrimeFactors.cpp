/*
 * Factors an integer by dividing out ascending candidates.
 */
#include "core/numerics/PrimeFactors.h"

namespace tessaro {

std::vector<std::uint64_t> primeFactors(std::uint64_t n)
{
    if (n == 0)
        return {};
    if (n == 1)
        return {1};
    std::vector<std::uint64_t> factors;
    // The bound n / p avoids overflow of p * p and tightens as n shrinks: 12 yields 2, 2 and
    // leaves 3.
    for (std::uint64_t p = 2; p <= n / p; ++p)
        while (n % p == 0) {
            factors.push_back(p);
            n /= p;
        }
    if (n > 1)
        factors.push_back(n);
    return factors;
}

}  // namespace tessaro
