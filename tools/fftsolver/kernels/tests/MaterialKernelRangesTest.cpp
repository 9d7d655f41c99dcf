/*
 * Checks that the eigenvalue-range kernels find the known extremes of constant matrices, for
 * symmetric stiffness and compliance and for a non-symmetric 9 × 9 tangent. The lambdas ignore the
 * voxel and the state vectors, so the field contents do not matter. Ranges are passed in and
 * widened in place, which is why a law without voxels has to leave them as they were.
 */
#include "tools/fftsolver/kernels/MaterialKernels.h"

#include "tools/fftsolver/kernels/tests/KernelTestSupport.h"
#include "tools/fftsolver/kernels/tests/LawGrid.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::kernels;
using tessaro::fft::test::TeamSize;
using tessaro::fft::test::threadCounts;
using tessaro::fft::test::LawGrid;
using tessaro::fft::test::isotropicStiffness;


// Isotropic Mandel ranges: stiffness [2μ, 3λ + 2μ], compliance
// [1/(3λ + 2μ), 1/(2μ)]; the starting values stand when nothing is seen.
TEST(MaterialKernelsTest, EigenvalueRangesOfIsotropicLaws)
{
    LawGrid g(5, 6);
    // These give a stiffness range of [1.4, 5.0] and a compliance range of [0.2, 0.714].
    const double lambda = 1.2, mu = 0.7;
    const Matrix6 c = isotropicStiffness(lambda, mu);
    const Matrix6 s = c.inverse();
    for (int n : threadCounts) {
        TeamSize team(n);
        MinMax stiff;
        DiscretizedElasticMaterial::stiffnessEigenvalueRangeKernel(
            g.law, g.a, g.b, stiff, [&](auto, auto, auto, auto, const auto&, const auto&) { return c; });
        EXPECT_NEAR(stiff.minimum, 2 * mu, 1e-13);
        EXPECT_NEAR(stiff.maximum, 3 * lambda + 2 * mu, 1e-13);
        MinMax soft;
        DiscretizedElasticMaterial::complianceEigenvalueRangeKernel(
            g.law, g.a, g.b, soft, [&](auto, auto, auto, auto, const auto&, const auto&) { return s; });
        // The plain inverse has shear entries 1/mu = 1.43, above the upper end expected here; the
        // Mandel scaling halves them to 1/(2 mu).
        EXPECT_NEAR(soft.minimum, 1 / (3 * lambda + 2 * mu), 1e-13);
        EXPECT_NEAR(soft.maximum, 1 / (2 * mu), 1e-13);
    }
    MaterialVoxels absent = g.law;
    absent.colour = 200;
    // A reversed range: any eigenvalue of c, being between 1.4 and 5.0, would raise the maximum
    // from -5, so a visited voxel would show.
    MinMax untouched{5.0, -5.0};
    DiscretizedElasticMaterial::stiffnessEigenvalueRangeKernel(
        absent, g.a, g.b, untouched, [&](auto, auto, auto, auto, const auto&, const auto&) { return c; });
    EXPECT_EQ(untouched.minimum, 5.0);
    EXPECT_EQ(untouched.maximum, -5.0);
    // A non-symmetric tangent: the complex pair of [[1, −2], [2, 1]] counts
    // with its real part 1.
    MinMax tangent;
    DiscretizedElasticMaterial::tangentEigenvalueRangeKernel(
        g.law, g.a, g.b, tangent, [](auto, auto, auto, auto, const auto&, const auto&) {
            // The eigenvalues are 1 ± 2i, 3 and 4.5. Taking the modulus of the complex pair
            // instead of its real part would give a minimum of √5 ≈ 2.24.
            Matrix9 t = 3.0 * Matrix9::Identity();
            t.topLeftCorner<2, 2>() << 1, -2, 2, 1;
            t(8, 8) = 4.5;
            return t;
        });
    EXPECT_NEAR(tangent.minimum, 1.0, 1e-13);
    EXPECT_NEAR(tangent.maximum, 4.5, 1e-13);
}

}  // namespace
