// The Basic strain operator on two frequencies in the lanes against the
// scalar form on each, bit for bit.

#include "tools/fftsolver/kernels/BasicOperatorLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace tessaro::fft {
namespace {

// Wave numbers and coefficients over many magnitudes and both signs (a
// product or sum taken in another order, or lanes crossed, changes bits),
// several reference media, the first wave number zero on one side.
TEST(BasicOperatorLanesTest, PairIsTheScalarFormOnEachFrequencyBitForBit)
{
    ASSERT_TRUE(basicStrainLanesAvailable()) << "the lane form is what this test checks";
    std::mt19937_64 random(128);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-6, 6);
    const auto wide = [&] { return unit(random) * std::ldexp(1.0, exponent(random)); };
    const GreenConstants media[] = {GreenConstants::smallStrain(1.0, 1.0), GreenConstants::smallStrain(57.5, 0.04),
                                    GreenConstants::smallStrain(0.0, 3.0)};
    int cases = 0;
    for (const GreenConstants& reference : media)
        for (int n = 0; n < 2000; ++n) {
            double x[2] = {wide(), wide()};
            if (n % 7 == 0)
                x[n % 2] = 0.0;
            const double y = n % 5 == 0 ? 0.0 : wide(), z = wide();
            const double scale = n % 3 == 0 ? 1.0 : std::ldexp(1.0, -21) * (1.0 + unit(random));
            double first[12], second[12];
            for (double& v : first)
                v = wide();
            for (double& v : second)
                v = wide();
            double a[12], b[12];
            std::memcpy(a, first, sizeof a);
            std::memcpy(b, second, sizeof b);
            const double xa[3] = {x[0], y, z}, xb[3] = {x[1], y, z};
            basicStrainOperatorScaled(reference, xa, scale, a);
            basicStrainOperatorScaled(reference, xb, scale, b);
            basicStrainOperatorPair(reference, x, y, z, scale, first, second);
            ASSERT_EQ(std::memcmp(first, a, sizeof a), 0) << "first frequency, case " << n;
            ASSERT_EQ(std::memcmp(second, b, sizeof b), 0) << "second frequency, case " << n;
            ++cases;
        }
    EXPECT_EQ(cases, 6000);
}

// The scalar form against the closed form of the operator on a known
// polarization: a uniaxial tau along a wave vector on an axis gives
// -tau_xx / (lambda0 + 2 mu0) in the xx entry and nothing else.
TEST(BasicOperatorLanesTest, ScalarFormGivesTheAxialClosedForm)
{
    const double lambda0 = 2.0, mu0 = 0.75, scale = 0.5;
    const GreenConstants reference = GreenConstants::smallStrain(lambda0, mu0);
    double v[12] = {3.0, -1.0};
    const double xi[3] = {1.7, 0.0, 0.0};
    basicStrainOperatorScaled(reference, xi, scale, v);
    EXPECT_NEAR(v[0], -3.0 / (lambda0 + 2.0 * mu0) * scale, 1e-14);
    EXPECT_NEAR(v[1], 1.0 / (lambda0 + 2.0 * mu0) * scale, 1e-14);
    for (int e = 2; e < 12; ++e)
        EXPECT_EQ(v[e], 0.0) << e;
}

}  // namespace
}  // namespace tessaro::fft
