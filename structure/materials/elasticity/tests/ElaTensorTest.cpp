/*
 * Pins down the index conventions and numerics of the 6x6 Voigt tensor: filling it from an upper
 * triangle, expanding it to 81 components and back, inverting it, its norms and its directional
 * Young's modulus. Expected values come from an isotropic stiffness with easy numbers, from
 * entries that equal their own position, or from the example tensor. Exact comparisons are used
 * where values are merely copied, tolerances where an inversion or eigenvalue solution rounds.
 */
#include "structure/materials/elasticity/ElaTensor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tessaro {
namespace {

// lambda = 1, mu = 1: C11 = lambda + 2 mu = 3, C12 = lambda = 1, C44 = mu = 1.
ElaTensor isotropicStiffness()
{
    // Entries not set below, such as the shear couplings, rely on default construction giving
    // zeros.
    ElaTensor c;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            c[i][j] = i == j ? 3.0 : 1.0;
        c[i + 3][i + 3] = 1.0;
    }
    return c;
}

TEST(ElaTensorTest, UpperTriangleIsMirrored)
{
    std::vector<double> values;
    for (int i = 1; i <= 21; ++i)
        values.push_back(i);
    // Rows start on the diagonal, so they begin with 1, 7, 12, 16, 19 and 21; the entry [4][5] is
    // thus the second of its row, 20.
    const ElaTensor c = ElaTensor::fromUpperTriangle(values);
    EXPECT_EQ(c.rows(), 6);
    EXPECT_EQ(c.cols(), 6);
    EXPECT_EQ(c[0][5], 6.0);
    EXPECT_EQ(c[1][1], 7.0);
    EXPECT_EQ(c[2][2], 12.0);
    EXPECT_EQ(c[4][5], 20.0);
    EXPECT_EQ(c[5][5], 21.0);
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(c[i][j], c[j][i]);
    }
}

TEST(ElaTensorTest, FullTensorKeepsMinorSymmetriesWithoutShearFactors)
{
    const ElaTensor c = isotropicStiffness();
    double full[81];
    ElaTensor::toFullTensor(c, full);
    // Takes tensor indices from 1 to 3, the last running fastest: (2, 3, 1, 3) is at ((1 * 3 + 2)
    // * 3 + 0) * 3 + 2 = 47.
    auto at = [&](int i, int j, int k, int l) { return full[(((i - 1) * 3 + j - 1) * 3 + k - 1) * 3 + l - 1]; };
    EXPECT_EQ(at(1, 2, 1, 2), 1.0);
    EXPECT_EQ(at(2, 1, 2, 1), 1.0);
    EXPECT_EQ(at(2, 1, 1, 2), 1.0);
    EXPECT_EQ(at(1, 1, 1, 1), 3.0);
    EXPECT_EQ(at(1, 1, 2, 2), 1.0);
    EXPECT_EQ(at(1, 1, 2, 3), 0.0);

    ElaTensor e = ElaTensor::exampleTensor();
    ElaTensor::toFullTensor(e, full);
    EXPECT_EQ(at(2, 3, 1, 3), -10.0);  // C45
    EXPECT_EQ(at(3, 2, 3, 1), -10.0);
    const ElaTensor back = ElaTensor::fromFullTensor(full);
    EXPECT_EQ(ElaTensor::frobeniusNorm(back - e), 0.0);

    // Without minor symmetries, each Voigt entry reads the component with the
    // pairs in the order 23, 13, 12, not 32, 31, 21.
    for (int p = 0; p < 81; ++p)
        full[p] = p;
    // Each component now equals its own offset, so a value reveals which one was read: [3][4] must
    // be 47, whereas the pairs 32 and 31 would give 69.
    const ElaTensor distinct = ElaTensor::fromFullTensor(full);
    EXPECT_EQ(distinct[3][4], at(2, 3, 1, 3));
    EXPECT_EQ(distinct[5][3], at(1, 2, 2, 3));
    EXPECT_EQ(distinct[4][5], at(1, 3, 1, 2));
    EXPECT_EQ(distinct[0][2], at(1, 1, 3, 3));
}

TEST(ElaTensorTest, InverseAndNorms)
{
    const ElaTensor s = ElaTensor::inverse(isotropicStiffness());
    // 1/G = 1 on the shear diagonal; E = mu (3 lambda + 2 mu) / (lambda + mu) = 2.5,
    // nu = lambda / (2 (lambda + mu)) = 0.25.
    EXPECT_NEAR(s[3][3], 1.0, 1e-14);
    EXPECT_NEAR(s[5][5], 1.0, 1e-14);
    EXPECT_NEAR(s[0][0], 1.0 / 2.5, 1e-14);
    EXPECT_NEAR(s[0][1], -0.25 / 2.5, 1e-14);

    // A singular matrix yields NaN rather than an exception, so callers have to test the result.
    const ElaTensor singular = ElaTensor::inverse(ElaTensor());
    EXPECT_TRUE(std::isnan(singular[0][0]));

    EXPECT_EQ(ElaTensor::frobeniusNorm(ElaTensor()), 0.0);
    ElaTensor t;
    // The two entries have no mirror images, so the norm sums the entries as stored: sqrt(9 + 16)
    // = 5.
    t[0][3] = 3.0;
    t[5][1] = 4.0;
    EXPECT_EQ(ElaTensor::frobeniusNorm(t), 5.0);
    // Eigenvalues of the isotropic stiffness: 3 lambda + 2 mu = 5, 2 mu = 2 (twice), mu = 1.
    EXPECT_NEAR(ElaTensor::spectralNorm(isotropicStiffness()), 5.0, 1e-12);

    EXPECT_TRUE(ElaTensor::isZero(ElaTensor()));
    ElaTensor coupling;
    // The zero test has no tolerance that would swallow a tiny value, and it looks at shear
    // couplings too.
    coupling[3][4] = 1e-30;
    EXPECT_FALSE(ElaTensor::isZero(coupling));
}

TEST(ElaTensorTest, YoungModulusCurveOfCoordinatePlanes)
{
    ElaTensor s = ElaTensor::inverse(ElaTensor::exampleTensor());
    std::vector<double> angles, moduli;
    ElaTensor::youngModulusCurve(QStringLiteral("XY"), 90.0, s, angles, moduli);
    // Both 0 and 360 degrees are included, so a step of 90 gives five points and the curve closes.
    EXPECT_EQ(angles, (std::vector<double>{0, 90, 180, 270, 360}));
    ASSERT_EQ(moduli.size(), 5u);
    EXPECT_NEAR(moduli[0], 1.0 / s[0][0], 1e-9);
    EXPECT_NEAR(moduli[1], 1.0 / s[1][1], 1e-9);
    EXPECT_NEAR(moduli[2], 1.0 / s[0][0], 1e-9);
    EXPECT_NEAR(moduli[3], 1.0 / s[1][1], 1e-9);

    ElaTensor::youngModulusCurve(QStringLiteral("YZ"), 90.0, s, angles, moduli);
    // The angle runs from the plane's first axis to its second, so 90 degrees in YZ is the z
    // direction.
    EXPECT_NEAR(moduli[1], 1.0 / s[2][2], 1e-9);
    // 45 degrees in XZ: w = (1/2, 0, 1/2, 0, 1/2, 0).
    ElaTensor::youngModulusCurve(QStringLiteral("XZ"), 45.0, s, angles, moduli);
    // Each off-diagonal term counts twice because the compliance is symmetric, and 0.25 is the
    // product of two components 1/2.
    const double wSw = 0.25 * (s[0][0] + s[2][2] + s[4][4] + 2 * s[0][2] + 2 * s[0][4] + 2 * s[2][4]);
    EXPECT_NEAR(moduli[1], 1.0 / wSw, 1e-9);

    // A step of 7 does not reach 360; a step that is not positive gives nothing.
    ElaTensor::youngModulusCurve(QStringLiteral("XY"), 7.0, s, angles, moduli);
    EXPECT_EQ(angles.back(), 357.0);
    // The vectors still hold the previous curve, so this also shows that they are cleared.
    ElaTensor::youngModulusCurve(QStringLiteral("XY"), 0.0, s, angles, moduli);
    EXPECT_TRUE(angles.empty());
    EXPECT_TRUE(moduli.empty());
}

}  // namespace
}  // namespace tessaro
