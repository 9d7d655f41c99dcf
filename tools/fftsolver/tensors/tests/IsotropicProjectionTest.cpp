#include "tools/fftsolver/tensors/IsotropicProjection.h"

#include <gtest/gtest.h>

namespace tessaro::fft {
namespace {

VoigtMatrix isotropic(double lambda, double mu)
{
    VoigtMatrix c;
    c.setIsotropicStiffness(lambda, mu);
    return c;
}

VoigtMatrix generalSample()
{
    VoigtMatrix c;
    int n = 1;
    for (int r = 0; r < 6; ++r)
        for (int s = r; s < 6; ++s) {
            c(r, s) = c(s, r) = 0.37 * n + (r == s ? 10.0 : 0.0);
            ++n;
        }
    return c;
}

TEST(IsotropicProjectionTest, KeepsIsotropicStiffnessesAndIsAProjector)
{
    const VoigtMatrix iso = isotropic(1.5, 0.7);
    VoigtMatrix out;
    isotropicProjection(iso, out);
    EXPECT_TRUE(out.entries().isApprox(iso.entries(), 1e-14));

    const VoigtMatrix c = generalSample();
    VoigtMatrix once, twice;
    isotropicProjection(c, once);
    isotropicProjection(once, twice);
    EXPECT_TRUE(twice.entries().isApprox(once.entries(), 1e-14));
    // Isotropic: equal normal diagonal, equal off-diagonals, equal shear
    // moduli with C11 - C12 = 2 C44, nothing else.
    EXPECT_NEAR(once(0, 0), once(2, 2), 1e-13);
    EXPECT_NEAR(once(0, 1), once(1, 2), 1e-13);
    EXPECT_NEAR(once(3, 3), once(5, 5), 1e-13);
    EXPECT_NEAR(once(0, 0) - once(0, 1), 2 * once(3, 3), 1e-13);
    EXPECT_EQ(once(0, 3), 0.0);
    EXPECT_EQ(once(4, 5), 0.0);

    // Nearest: the remainder is orthogonal to both isotropic directions.
    const PackedSymmetric6 rest = toMandel21(c) - toMandel21(once);
    for (const VoigtMatrix& base : {isotropic(1, 0), isotropic(0, 1)})
        EXPECT_NEAR(rest.dot(toMandel21(base)), 0.0, 1e-12);

    // In place, and a lone C16 projects to zero.
    VoigtMatrix same = c;
    isotropicProjection(same, same);
    EXPECT_TRUE(same.entries().isApprox(once.entries(), 1e-15));
    VoigtMatrix c16;
    c16(0, 5) = c16(5, 0) = 3.0;
    isotropicProjection(c16, out);
    EXPECT_TRUE(out.entries().isZero(1e-15));
}

TEST(IsotropicProjectionTest, TheVectorFormIsOrthonormal)
{
    // The Frobenius product of the fourth-order tensors is the dot product
    // of the 21-vectors: for a symmetric C, sum of C_ijkl^2 with Mandel
    // scaling equals |v|^2.
    const VoigtMatrix c = generalSample();
    Eigen::Matrix<double, 6, 6> mandel = c.entries();
    for (int r = 0; r < 6; ++r)
        for (int s = 0; s < 6; ++s)
            mandel(r, s) *= (r >= 3 ? 1.4142135623730951 : 1.0) * (s >= 3 ? 1.4142135623730951 : 1.0);
    EXPECT_NEAR(toMandel21(c).squaredNorm(), mandel.squaredNorm(), 1e-9);
    EXPECT_TRUE(fromMandel21(toMandel21(c)).entries().isApprox(c.entries(), 1e-15));
}

}  // namespace
}  // namespace tessaro::fft
