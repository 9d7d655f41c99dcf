/*
 * Checks the two frequency filters and the Green operators that use them, on single frequencies
 * and without running a transform. The scalar pieces come first: signed index, wave number, the
 * weight of each filter and the product of three weights. These then supply the expected values
 * for Delta0 and Omega0, where one frequency is evaluated bare, with filter 1 and with filter 2,
 * and the results are compared. Delta0 under filter 2 sums over shifted frequencies, while Omega0
 * is just multiplied by a weight. Unknown filter numbers must end in a KernelFailure with a fixed
 * message.
 */
#include "tools/fftsolver/fields/FrequencyFilters.h"

#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/kernels/GreenOperators.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/materials/QuadratureRule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace tessaro::fft;

// The exact comparisons below hold only if this is the same double as the one the tested functions
// use.
const double pi = 3.141592653589793;

// Turns a refusal into a string that can be compared. An exception of another type is not caught
// here and fails the test by itself.
std::string failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const KernelFailure& e) {
        // This check does not stop the function, so the message is still returned and compared
        // when the exit code is wrong.
        EXPECT_EQ(e.exitCode(), 1);
        return e.what();
    }
    // Differs from the expected messages, so a call that fails to throw shows up as a mismatch in
    // the caller's comparison.
    return "no failure";
}

TEST(FrequencyFiltersTest, SignedFrequencyTruncatesTowardsZero)
{
    const std::vector<std::int64_t> eight = {0, 1, 2, 3, -4, -3, -2, -1}, seven = {0, 1, 2, 3, -3, -2, -1};
    // For even n the Nyquist index takes the negative sign: 4 of 8 gives -4. An odd n has no such
    // index, and 7 splits evenly into 3 and -3.
    for (std::int64_t k = 0; k < 8; ++k)
        EXPECT_EQ(ElasticityLaplaceStokesBrinkmanImage::signedFrequency(k, 8), eight[std::size_t(k)]) << k;
    for (std::int64_t k = 0; k < 7; ++k)
        EXPECT_EQ(ElasticityLaplaceStokesBrinkmanImage::signedFrequency(k, 7), seven[std::size_t(k)]) << k;
    // The alias shifts' indices below zero.
    EXPECT_EQ(ElasticityLaplaceStokesBrinkmanImage::signedFrequency(-8, 8), -16);
    // Negative indices are not reduced modulo n: -5 stays -5 although it is congruent to 3, while
    // -8 moves to -16. A rewrite with a floor or a modulo would change these values.
    EXPECT_EQ(ElasticityLaplaceStokesBrinkmanImage::signedFrequency(-5, 8), -5);
    EXPECT_EQ(ElasticityLaplaceStokesBrinkmanImage::signedFrequency(-3, 8), -3);
}

TEST(FrequencyFiltersTest, WaveNumberOfTheSignedFrequency)
{
    // signedFrequency 2 pi / N, no voxel length; divided by h it is the
    // kernels' wave-vector component 2 f pi / N / h to the bit.
    EXPECT_EQ(ElasticityLaplaceStokesBrinkmanImage::waveNumber(5, 8), -3 * 2 * pi / 8);
    EXPECT_EQ(ElasticityLaplaceStokesBrinkmanImage::waveNumber(0, 7), 0.0);
    for (std::int64_t n : {1, 2, 7, 8, 33, 64})
        for (std::int64_t k = 0; k < n; ++k)
            for (double h : {1.0, 0.3, 2.5e-6}) {
                const double f = double(ElasticityLaplaceStokesBrinkmanImage::signedFrequency(k, n));
                // Exact equality also pins the order of the multiplications and divisions, since
                // regrouping them can change the last bit.
                EXPECT_EQ(ElasticityLaplaceStokesBrinkmanImage::waveNumber(k, n) / h, 2.0 * f * pi / double(n) / h)
                    << k << " of " << n;
            }
}

TEST(FrequencyFiltersTest, WeightsOfBothFilters)
{
    // Periodize: exactly one at the zero index, (2/pi)^2 at the Nyquist index.
    EXPECT_EQ(ElasticityLaplaceStokesBrinkmanImage::sincSquaredWeight(8, 0), 1.0);
    EXPECT_NEAR(ElasticityLaplaceStokesBrinkmanImage::sincSquaredWeight(8, 4), 4.0 / (pi * pi), 1e-15);
    // The angle is pi f / n with the signed frequency f, here pi / 8, which gives a weight of
    // about 0.950.
    EXPECT_NEAR(ElasticityLaplaceStokesBrinkmanImage::sincSquaredWeight(8, 1), std::pow(std::sin(pi / 8) / (pi / 8), 2),
                1e-15);
    // Index 6 of 7 has signed frequency -1. The quotient is even, so the sign of the angle has no
    // effect on the weight.
    EXPECT_NEAR(ElasticityLaplaceStokesBrinkmanImage::sincSquaredWeight(7, 6),
                std::pow(std::sin(-pi / 7) / (-pi / 7), 2), 1e-15);
    // NonConsistent: the two shifts of a direction share one angle.
    for (std::int64_t n : {7, 8, 16})
        for (std::int64_t k = 0; k < n; ++k)
            EXPECT_NEAR(ElasticityLaplaceStokesBrinkmanImage::cosSquaredWeight(n, k, 0) +
                            ElasticityLaplaceStokesBrinkmanImage::cosSquaredWeight(n, k, -1),
                        1.0, 1e-15)
                << n << " " << k;
    EXPECT_EQ(ElasticityLaplaceStokesBrinkmanImage::cosSquaredWeight(8, 0, 0), 1.0);
    // The angle is -pi / 2, whose cosine is not exactly zero in floating point, hence a bound
    // instead of equality.
    EXPECT_LT(ElasticityLaplaceStokesBrinkmanImage::cosSquaredWeight(8, 0, -1), 1e-30);
    EXPECT_NEAR(ElasticityLaplaceStokesBrinkmanImage::cosSquaredWeight(8, 4, 0), 0.5, 1e-15);
    // The angle is pi (f + shift n) / (2 n): index 5 has f = -3, the shift by -1 subtracts 8, and
    // -11 pi / 16 results. One shift thus turns the angle by pi / 2 and the squared cosine into a
    // squared sine, which is why the two weights add up to one.
    EXPECT_NEAR(ElasticityLaplaceStokesBrinkmanImage::cosSquaredWeight(8, 5, -1), std::pow(std::cos(-11 * pi / 16), 2),
                1e-15);

    // The -1 entries are markers no weight can equal, so the check of w[1] shows that a call
    // writes just the slot named by its last argument.
    double w[3] = {-1, -1, -1};
    ElasticityLaplaceStokesBrinkmanImage::filterWeight(4, -1, 8, 1, w, 2);
    ElasticityLaplaceStokesBrinkmanImage::filterWeight(5, -1, 8, 2, w, 0);
    EXPECT_EQ(w[2], ElasticityLaplaceStokesBrinkmanImage::sincSquaredWeight(8, 4)) << "the shift is not used";
    EXPECT_EQ(w[0], ElasticityLaplaceStokesBrinkmanImage::cosSquaredWeight(8, 5, -1));
    EXPECT_EQ(w[1], -1.0);

    ComplexValue values[2] = {{1.0, -2.0}, {3.0, 0.5}};
    const double weights[3] = {0.5, 0.25, 4.0};
    // The second argument is the filter, the last one the number of values. The three weights
    // multiply to 0.5 * 0.25 * 4 = 0.5, which scales both values in place.
    ElasticityLaplaceStokesBrinkmanImage::applyFilterProduct(weights, 2, values, 2);
    EXPECT_EQ(values[0], ComplexValue(0.5, -1.0));
    EXPECT_EQ(values[1], ComplexValue(1.5, 0.25));

    // Filter 0 is refused here as well, although the operators below accept it as the unfiltered
    // case.
    for (int filter : {0, 3})
        EXPECT_EQ(failureOf([&] { ElasticityLaplaceStokesBrinkmanImage::filterWeight(1, 0, 8, filter, w, 0); }),
                  "The filter is not known.")
            << filter;
    EXPECT_EQ(failureOf([&] { ElasticityLaplaceStokesBrinkmanImage::applyFilterProduct(weights, 3, values, 2); }),
              "The filter is not known.");
}

// One frequency of an 8^3 grid of unit voxels at indices k, with its
// wave vector and axis factors.
struct Frequency
{
    QuadratureRule rule;
    double xi[3] = {}, h[3] = {1.0, 1.0, 1.0};
    AxisFactors factors[3];
    // Points into the members above, so a copied Frequency would still refer to the arrays of its
    // source. Build each one in place and keep it alive while f is in use.
    FilteredFrequency f;

    Frequency(std::uint64_t kx, std::uint64_t ky, std::uint64_t kz, int kind, int filter)
    {
        const std::uint64_t k[3] = {kx, ky, kz};
        for (int d = 0; d < 3; ++d) {
            // Must be set before the next call, which takes xi[d] to fill the factors of this
            // axis. waveNumber carries no voxel length, hence the division by h.
            xi[d] = ElasticityLaplaceStokesBrinkmanImage::waveNumber(k[d], 8) / h[d];
            ElasticityLaplaceStokesBrinkmanImage::discreteWaveNumber(factors, xi[d], h[d], nullptr, 1, kind, true, d);
            f.index[d] = std::int64_t(k[d]);
            f.size[d] = 8;
        }
        f.xi = xi;
        f.h = h;
        f.factors = factors;
        f.kind = kind;
        f.filter = filter;
        f.primary = &rule;
    }
};

ReferenceMaterial reference()
{
    ReferenceMaterial r;
    r.lambda0 = 0.8;
    r.mu0 = 1.3;
    return r;
}

TEST(FrequencyFiltersTest, Delta0OfAnAxialFrequency)
{
    // A single voxel is enough: the grid size that enters the weights is the 8 held by the
    // frequency.
    const StrainImage field(1, 1, 1, nullptr, nullptr, "E");
    const ReferenceMaterial r = reference();
    const ComplexValue eta[6] = {{1.0, 0.5}, {-0.3, 0.2}, {0.7, 0.0}, {0.1, -0.4}, {0.0, 0.9}, {-0.6, 0.3}};
    // Basic and the differences: the x alias at xi - 2 pi / h has the same
    // Delta0 (even in xi, resp. periodic), the y and z aliases weigh zero,
    // and the two x weights add up to one: the alias sum is the bare value.
    for (int kind : {0, 1, 2, 3, 4}) {
        // Index 6 stands for the signed frequency -2, so both signs are covered.
        for (std::uint64_t kx : {1u, 3u, 6u}) {
            Frequency bare(kx, 0, 0, kind, 0), alias(kx, 0, 0, kind, 2), periodic(kx, 0, 0, kind, 1);
            ComplexValue a[6], b[6], c[6];
            // The operator overwrites its argument, so each variant needs its own copy of eta.
            std::copy(eta, eta + 6, a);
            std::copy(eta, eta + 6, b);
            std::copy(eta, eta + 6, c);
            ElasticityLaplaceStokesBrinkmanImage::applyDelta0Operator(field, r, bare.f, a);
            ElasticityLaplaceStokesBrinkmanImage::applyDelta0Operator(field, r, alias.f, b);
            ElasticityLaplaceStokesBrinkmanImage::applyDelta0Operator(field, r, periodic.f, c);
            const double sinc = ElasticityLaplaceStokesBrinkmanImage::sincSquaredWeight(8, std::int64_t(kx));
            double size = 0.0;
            for (int m = 0; m < 6; ++m) {
                size += std::abs(a[m]);
                EXPECT_LT(std::abs(b[m] - a[m]), 1e-12) << kind << " " << kx << " " << m;
                // The y and z indices are zero and weigh exactly one, so the x weight is the whole
                // factor.
                EXPECT_LT(std::abs(c[m] - sinc * a[m]), 1e-14) << kind << " " << kx << " " << m;
            }
            // Without this bound, an operator returning zeros would pass both comparisons above.
            EXPECT_GT(size, 0.1) << "the operator is not void";
        }
    }
    // Off the axes the aliases change the result.
    Frequency bare(1, 2, 3, 0, 0), alias(1, 2, 3, 0, 2);
    ComplexValue a[6], b[6];
    std::copy(eta, eta + 6, a);
    std::copy(eta, eta + 6, b);
    ElasticityLaplaceStokesBrinkmanImage::applyDelta0Operator(field, r, bare.f, a);
    ElasticityLaplaceStokesBrinkmanImage::applyDelta0Operator(field, r, alias.f, b);
    // Measures the distance from the unshifted term alone, the bare result times about 0.962 *
    // 0.854 * 0.691 = 0.568. What remains comes from the shifted frequencies, so this fails if
    // Delta0 were merely scaled as Omega0 is.
    double change = 0.0;
    for (int m = 0; m < 6; ++m)
        change += std::abs(b[m] - ElasticityLaplaceStokesBrinkmanImage::cosSquaredWeight(8, 1, 0) *
                                      ElasticityLaplaceStokesBrinkmanImage::cosSquaredWeight(8, 2, 0) *
                                      ElasticityLaplaceStokesBrinkmanImage::cosSquaredWeight(8, 3, 0) * a[m]);
    EXPECT_GT(change, 1e-3);
}

TEST(FrequencyFiltersTest, Omega0IsOnlyScaled)
{
    const StrainImage field(1, 1, 1, nullptr, nullptr, "E");
    const ReferenceMaterial r = reference();
    const Complex3 force = {ComplexValue(1.0, 0.0), ComplexValue(0.0, -0.5), ComplexValue(0.25, 0.25)};
    for (int kind : {0, 4}) {
        Frequency bare(1, 2, 5, kind, 0), periodic(1, 2, 5, kind, 1), alias(1, 2, 5, kind, 2);
        ComplexValue a[6], b[6], c[6];
        // Unlike Delta0, the input is the separate force and the last argument is output only, so
        // nothing is copied in beforehand.
        ElasticityLaplaceStokesBrinkmanImage::applyOmega0Operator(field, r, bare.f, force, a);
        ElasticityLaplaceStokesBrinkmanImage::applyOmega0Operator(field, r, periodic.f, force, b);
        ElasticityLaplaceStokesBrinkmanImage::applyOmega0Operator(field, r, alias.f, force, c);
        const double sinc = ElasticityLaplaceStokesBrinkmanImage::sincSquaredWeight(8, 1) *
                            ElasticityLaplaceStokesBrinkmanImage::sincSquaredWeight(8, 2) *
                            ElasticityLaplaceStokesBrinkmanImage::sincSquaredWeight(8, 5);
        // Only the zero shifts enter. Index 5 has signed frequency -3 and weighs the same as index
        // 3, so the product is again about 0.568.
        const double cosine = ElasticityLaplaceStokesBrinkmanImage::cosSquaredWeight(8, 1, 0) *
                              ElasticityLaplaceStokesBrinkmanImage::cosSquaredWeight(8, 2, 0) *
                              ElasticityLaplaceStokesBrinkmanImage::cosSquaredWeight(8, 5, 0);
        for (int m = 0; m < 6; ++m) {
            EXPECT_LT(std::abs(b[m] - sinc * a[m]), 1e-14) << kind << " " << m;
            EXPECT_LT(std::abs(c[m] - cosine * a[m]), 1e-14) << kind << " " << m;
        }
        EXPECT_GT(std::abs(a[0]) + std::abs(a[1]) + std::abs(a[2]), 0.01);
    }
    // The constructor stores the filter number unchecked; the refusal comes when an operator is
    // applied.
    Frequency unknown(1, 0, 0, 0, 3);
    ComplexValue block[6];
    EXPECT_EQ(failureOf([&] {
                  ElasticityLaplaceStokesBrinkmanImage::applyOmega0Operator(field, r, unknown.f, force, block);
              }),
              "The filter is not known.");
    EXPECT_EQ(failureOf([&] { ElasticityLaplaceStokesBrinkmanImage::applyDelta0Operator(field, r, unknown.f, block); }),
              "The filter is not known.");
}

}  // namespace
