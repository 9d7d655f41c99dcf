/*
 * Compares kernels that update vectors and gather sums in one pass with the same work done in
 * separate steps. The main test runs over several lengths and two thread counts, and feeds the
 * half step's outputs into the later kernels, much as a BiCGSTAB iteration would. Vectors and sums
 * are compared by their bits, because a different order of additions would show only in the last
 * digits. A second test pins down the ratio for zero numerators and denominators.
 */
#include "tools/pdesolver/solvers/KrylovKernels.h"

#include "tools/pdesolver/Vector.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace tessaro::pdesolver {
namespace {

// Values of mixed sign and size, so that the order of additions shows in
// the last bits of a sum; every 97th is zero (maxRatio's skipped and
// infinite terms).
Vector sample(std::uint64_t n, double phase)
{
    Vector v(n);
    // The zeros sit at the same indices whatever the phase, so two samples meet there as 0/0
    // pairs. A vector of length 1 holds nothing but such a zero.
    for (std::uint64_t i = 0; i < n; ++i)
        *v.at(i) = i % 97 == 0 ? 0.0 : std::sin(phase + 0.7 * double(i)) * std::exp(std::cos(0.013 * double(i)) * 4.0);
    return v;
}

// Stricter than ==: 0.0 and -0.0 count as different, while two NaNs with the same bits count as
// equal.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The lengths are checked first so that memcmp stays inside both vectors. A failed ASSERT returns
// from this helper only; the calling test carries on.
void expectSameVector(const Vector& a, const Vector& b)
{
    ASSERT_EQ(a.count(), b.count());
    ASSERT_EQ(std::memcmp(a.data(), b.data(), a.count() * sizeof(double)), 0);
}

// Lengths around Vector's summation block, past its parallel threshold and
// long enough for the streaming stores, odd ones with a last lone element.
constexpr std::uint64_t lengths[] = {1, 5, 4095, 4096, 4097, 3 * 4096 + 17, 40000, 70001, (1u << 20) + 4097};

// Sets the OpenMP thread count for one scope and puts the former value back at its end, so the
// setting does not leak into later tests.
class ThreadCount
{
public:
    explicit ThreadCount(int threads)
        : m_saved(omp_get_max_threads())
    {
        omp_set_num_threads(threads);
    }
    ~ThreadCount() { omp_set_num_threads(m_saved); }

private:
    int m_saved;
};

// Every fused pass against the separate update kernels and Vector's sums:
// the same bits on one thread and on several.
TEST(KrylovKernelsTest, FusedPassesGiveTheSeparateUpdatesAndSumsBitForBit)
{
    for (int threads : {1, 4}) {
        ThreadCount team(threads);
        for (std::uint64_t n : lengths) {
            SCOPED_TRACE(::testing::Message() << "threads " << threads << " n " << n);
            const auto len = static_cast<std::int64_t>(n);
            const Vector x = sample(n, 0.1), p = sample(n, 0.2), r = sample(n, 0.3), v = sample(n, 0.4),
                         t = sample(n, 0.5), rHat = sample(n, 0.6);
            const double alpha = 0.37219, omega = -1.7731;

            Vector out(n), expected(n);
            // Computes r - t and returns the sum of squares without the root, which is why sqrt is
            // applied before comparing with norm().
            const double squares = kernels::addScaledSquares(out.data(), r.data(), -1.0, t.data(), len);
            kernels::addScaled(expected.data(), r.data(), -1.0, t.data(), len);
            expectSameVector(out, expected);
            EXPECT_TRUE(sameBits(std::sqrt(squares), expected.norm()));

            Vector h(n), s(n), hExpected(n), sExpected(n);
            // The ratio is optional. Both settings must give the same vectors and squares, and
            // with it switched off the ratio field must be exactly 0.
            for (bool ratio : {false, true}) {
                const kernels::HalfStepSums half = kernels::bicgstabHalfStep(
                    h.data(), x.data(), p.data(), s.data(), r.data(), v.data(), alpha, ratio, len);
                // Reference for the half step: h = x + alpha * p and s = r - alpha * v. The ratio
                // compares p with x and leaves alpha out.
                kernels::addScaled(hExpected.data(), x.data(), alpha, p.data(), len);
                kernels::addScaled(sExpected.data(), r.data(), -alpha, v.data(), len);
                expectSameVector(h, hExpected);
                expectSameVector(s, sExpected);
                EXPECT_TRUE(sameBits(std::sqrt(half.sSquares), sExpected.norm()));
                EXPECT_EQ(half.ratio, ratio ? kernels::maxRatio(p.data(), x.data(), len) : 0.0);
            }

            // Reads the s left by the loop above, so the half step has to run first.
            const kernels::PairSums pair = kernels::squaresAndDot(t.data(), s.data(), len);
            EXPECT_TRUE(sameBits(pair.tt, t.dot(t)));
            EXPECT_TRUE(sameBits(pair.ts, t.dot(s)));

            Vector xNew(n), rNew(n), xExpected(n), rExpected(n);
            for (bool ratio : {false, true}) {
                // Takes h and s from the half step: xNew = h + omega * s and rNew = s - omega * t.
                const kernels::FullStepSums full = kernels::bicgstabFullStep(
                    xNew.data(), h.data(), s.data(), rNew.data(), t.data(), rHat.data(), omega, ratio, len);
                kernels::addScaled(xExpected.data(), h.data(), omega, s.data(), len);
                kernels::addScaled(rExpected.data(), s.data(), -omega, t.data(), len);
                expectSameVector(xNew, xExpected);
                expectSameVector(rNew, rExpected);
                EXPECT_TRUE(sameBits(std::sqrt(full.rSquares), rExpected.norm()));
                // The dot product is taken with the new residual, so the fused pass has to use
                // each element after updating it.
                EXPECT_TRUE(sameBits(full.rHatR, rHat.dot(rExpected)));
                EXPECT_EQ(full.ratio, ratio ? kernels::maxRatio(s.data(), h.data(), len) : 0.0);
            }

            Vector copy(n);
            kernels::copyValues(copy.data(), rHat.data(), len);
            expectSameVector(copy, rHat);

            // Outputs off the 16-byte grid take plain stores: the same bits.
            std::vector<double> shifted(2 * n + 2);
            // Both outputs share one buffer without overlapping. For n = 5, h takes elements 1 to
            // 5, element 6 stays free, and s takes 7 to 11 of the 12.
            double* hShifted = shifted.data() + 1;
            double* sShifted = shifted.data() + n + 2;
            const kernels::HalfStepSums half = kernels::bicgstabHalfStep(
                hShifted, x.data(), p.data(), sShifted, r.data(), v.data(), alpha, false, len);
            kernels::addScaled(hExpected.data(), x.data(), alpha, p.data(), len);
            kernels::addScaled(sExpected.data(), r.data(), -alpha, v.data(), len);
            EXPECT_EQ(std::memcmp(hShifted, hExpected.data(), n * sizeof(double)), 0);
            EXPECT_EQ(std::memcmp(sShifted, sExpected.data(), n * sizeof(double)), 0);
            EXPECT_TRUE(sameBits(std::sqrt(half.sSquares), sExpected.norm()));
        }
    }
}

TEST(KrylovKernelsTest, FusedRatioSkipsZeroPairsAndGivesInfinityForAZeroDenominator)
{
    // 9000 elements span three blocks of 4096, so index 8500 lies in the third, 5000 in the second
    // and 17 in the first. The maximum must therefore be carried across blocks.
    const std::uint64_t n = 9000;
    const auto len = static_cast<std::int64_t>(n);
    Vector x(n), p(n), s(n), r(n), v(n), h(n);
    // Pairs 0/0 only, then one k/0 far into the vector.
    EXPECT_EQ(kernels::bicgstabHalfStep(h.data(), x.data(), p.data(), s.data(), r.data(), v.data(), 1.0, true, len)
                  .ratio,
              0.0);
    *p.at(8500) = 1e-300;
    // x is still zero at 8500, so even a numerator as small as 1e-300 gives infinity.
    EXPECT_EQ(kernels::bicgstabHalfStep(h.data(), x.data(), p.data(), s.data(), r.data(), v.data(), 1.0, true, len)
                  .ratio,
              std::numeric_limits<double>::infinity());
    // A finite largest ratio among skipped pairs.
    *p.at(8500) = 0.0;
    *p.at(17) = -3.0;
    *x.at(17) = 2.0;
    *p.at(5000) = 1.0;
    *x.at(5000) = 4.0;
    // Magnitudes count: |-3 / 2| = 1.5 beats 1 / 4 = 0.25, whereas a signed maximum would give
    // 0.25. Element 8500 was reset to zero first, or infinity would still win.
    EXPECT_EQ(kernels::bicgstabHalfStep(h.data(), x.data(), p.data(), s.data(), r.data(), v.data(), 1.0, true, len)
                  .ratio,
              1.5);
}

} // namespace
} // namespace tessaro::pdesolver
