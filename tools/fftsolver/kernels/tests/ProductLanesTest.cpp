// The conjugate gradient's row kernels in the lanes against the scalar
// loops, bit for bit.

#include "tools/fftsolver/kernels/ProductLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace tessaro::fft {
namespace {

// The conjugate gradient's row updates and sums at every length from 0 to 13
// voxels against the scalar loops they replace, bit for bit; the iterate's
// update also in its two halves.
TEST(ProductLanesTest, GradientRowsAreTheScalarLoopsBitForBit)
{
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-20, 20);
    const auto wide = [&] { return unit(random) * std::ldexp(1.0, exponent(random)); };
    for (std::uint64_t voxels = 0; voxels <= 13; ++voxels)
        for (int repeat = 0; repeat < 20; ++repeat) {
            // One value past the row, which must stay.
            const std::uint64_t n = 6 * voxels;
            std::vector<double> x(n + 1), p(n + 1), r(n + 1), w(n + 1);
            for (auto* v : {&x, &p, &r, &w})
                for (double& e : *v)
                    e = wide();
            const double alpha = wide(), beta = wide(), weight = repeat % 2 ? 1.0 : 0.7;

            std::vector<double> r0 = r, x0 = x, p0 = p;
            double norm = 0.25, expectedNorm = norm;
            residualUpdateLanes(r.data(), w.data(), alpha, n);
            addRowNormLanes(r.data(), voxels, weight, norm);
            for (std::uint64_t e = 0; e < n; ++e)
                r0[e] = alpha * w[e] + r0[e];
            for (std::uint64_t k = 0; k < voxels; ++k) {
                double t = 0.0;
                for (int m = 0; m < 6; ++m)
                    t += r0[6 * k + m] * r0[6 * k + m];
                expectedNorm += weight * t;
            }
            ASSERT_EQ(r, r0) << voxels;
            ASSERT_EQ(norm, expectedNorm) << voxels;

            double squares = -0.5, expectedSquares = squares;
            // The two halves apart, the solution's first (it reads the old p).
            std::vector<double> xApart = x, pApart = p;
            solutionUpdateLanes(xApart.data(), pApart.data(), alpha, n);
            directionUpdateLanes(pApart.data(), r.data(), beta, n);
            iterateUpdateLanes(x.data(), p.data(), r.data(), alpha, beta, n);
            addRowSquaresLanes(x.data(), voxels, weight, squares);
            for (std::uint64_t e = 0; e < n; ++e) {
                x0[e] = alpha * p0[e] + x0[e];
                p0[e] = beta * p0[e] + -1.0 * r0[e];
            }
            double lanes[4] = {0.0, 0.0, 0.0, 0.0};
            for (std::uint64_t k = 0; k < voxels; ++k) {
                const double* v = x0.data() + 6 * k;
                lanes[k % 4] += weight * ((v[0] * v[0] + v[1] * v[1]) + (v[2] * v[2] + v[3] * v[3]) +
                                          (v[4] * v[4] + v[5] * v[5]));
            }
            expectedSquares += (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
            ASSERT_EQ(x, x0) << voxels;
            ASSERT_EQ(p, p0) << voxels;
            ASSERT_EQ(xApart, x0) << voxels;
            ASSERT_EQ(pApart, p0) << voxels;
            ASSERT_EQ(squares, expectedSquares) << voxels;
        }
}

}  // namespace
}  // namespace tessaro::fft
