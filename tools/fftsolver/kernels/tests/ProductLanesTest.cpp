// The image row's three weighted sums in the lanes against the scalar loop,
// bit for bit.

#include "tools/fftsolver/kernels/ProductLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace tessaro::fft {
namespace {

// Rows of 0 to 13 voxels (whole groups of four and every tail), values over
// many magnitudes, running sums that do not start at zero: a lane taken out
// of voxel order, a dropped tail or a sum regrouped changes bits.
TEST(ProductLanesTest, LanesGiveTheScalarSumsBitForBit)
{
    ASSERT_TRUE(productLanesAvailable()) << "the lane form is what this test checks";
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-20, 20);
    for (std::uint64_t voxels = 0; voxels <= 13; ++voxels)
        for (int repeat = 0; repeat < 50; ++repeat) {
            std::vector<double> x(6 * voxels), y(6 * voxels);
            for (double& v : x)
                v = unit(random) * std::ldexp(1.0, exponent(random));
            for (double& v : y)
                v = unit(random) * std::ldexp(1.0, exponent(random));
            const double weight = repeat % 2 ? 1.0 : 0.37;
            double lanes[3] = {unit(random), unit(random), 1e-3 * unit(random)};
            double plain[3] = {lanes[0], lanes[1], lanes[2]};
            addRowProductsLanes(x.data(), y.data(), voxels, weight, lanes);
            addRowProductsPlain(x.data(), y.data(), voxels, weight, plain);
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(lanes[c], plain[c]) << voxels << " voxels, sum " << c;
        }
}

// The row's difference at every length from 0 to 13 against the scalar
// expression, the values past the row untouched.
TEST(ProductLanesTest, ImageDifferenceIsTheScalarRowBitForBit)
{
    std::mt19937_64 random(4);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (std::uint64_t n = 0; n <= 13; ++n) {
        std::vector<double> x(n + 1), values(n + 1);
        for (std::uint64_t e = 0; e <= n; ++e) {
            x[e] = unit(random) * std::ldexp(1.0, exponent(random));
            values[e] = unit(random) * std::ldexp(1.0, exponent(random));
        }
        std::vector<double> expected = values;
        for (std::uint64_t e = 0; e < n; ++e)
            expected[e] = -1.0 * expected[e] + 1.0 * x[e];
        imageDifferenceLanes(values.data(), x.data(), n);
        for (std::uint64_t e = 0; e <= n; ++e)
            ASSERT_EQ(values[e], expected[e]) << n << " values, entry " << e;
    }
}

}  // namespace
}  // namespace tessaro::fft
