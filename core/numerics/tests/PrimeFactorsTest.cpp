/*
 * Checks primeFactors against a table of inputs with their complete factor lists, comparing order
 * and repetition exactly.
 */
#include "core/numerics/PrimeFactors.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(PrimeFactorsTest, FactorsInAscendingOrderWithRepetition)
{
    using List = std::vector<std::uint64_t>;
    // Zero has no factors, yet 1 yields itself; 4294967291 is a prime just below 2^32, so its
    // triple needs 64-bit arithmetic.
    const std::pair<std::uint64_t, List> cases[] = {
        {0, {}},       {1, {1}},          {2, {2}},          {31, {31}},
        {82, {2, 41}}, {360, {2, 2, 2, 3, 3, 5}}, {1024, List(10, 2)}, {4294967291ull, {4294967291ull}},
        {4294967291ull * 3, {3, 4294967291ull}},
    };
    for (const auto& [n, factors] : cases)
        EXPECT_EQ(primeFactors(n), factors) << n;
}

}  // namespace
}  // namespace tessaro
