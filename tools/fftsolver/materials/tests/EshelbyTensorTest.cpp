#include "tools/fftsolver/materials/EshelbyTensor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tessaro::fft {
namespace {

constexpr double pi = std::numbers::pi;

double maxDifference(const VoigtMatrix& a, const VoigtMatrix& b)
{
    return (a.entries() - b.entries()).cwiseAbs().maxCoeff();
}

TEST(EshelbyTensorTest, SphereGivesTheClassicalValuesWhateverItsRadius)
{
    for (double radius : {0.5, 1.0, 7.0}) {
        const VoigtMatrix s = eshelbyVoigtMatrix(0.2, radius, radius, radius);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(s(i, i), 0.5, 1e-15) << radius;
            EXPECT_NEAR(s(i, (i + 1) % 3), 0.0, 1e-15) << radius;
            EXPECT_NEAR(s(3 + i, 3 + i), 0.5, 1e-15) << radius;
        }
        EXPECT_EQ(s(0, 3), 0.0);
    }
    // Another ratio: (7 - 5 nu) / (15 (1 - nu)), (5 nu - 1) / (15 (1 - nu)),
    // 2 (4 - 5 nu) / (15 (1 - nu)).
    const double nu = 0.3;
    const VoigtMatrix s = eshelbyVoigtMatrix(nu, 2, 2, 2);
    EXPECT_NEAR(s(0, 0), (7 - 5 * nu) / (15 * (1 - nu)), 1e-15);
    EXPECT_NEAR(s(1, 0), (5 * nu - 1) / (15 * (1 - nu)), 1e-15);
    EXPECT_NEAR(s(4, 4), 2 * (4 - 5 * nu) / (15 * (1 - nu)), 1e-15);
}

TEST(EshelbyTensorTest, ProlateClosedFormAgreesWithTheQuadrature)
{
    const VoigtMatrix closed = eshelbyVoigtMatrix(0.3, 2, 1, 1);
    const VoigtMatrix integrated = eshelbyVoigtMatrix(0.3, 2, 1, 1 + 1e-12);
    EXPECT_LT(maxDifference(closed, integrated), 1e-6);
    // A long fibre along axis 1 strains little along it.
    EXPECT_LT(closed(0, 0), closed(1, 1));
}

// A hydrostatic eigenstrain changes the volume of any ellipsoid by the same
// share: sum_ij S_iijj = (1 + nu) / (1 - nu), whatever the semi-axes (it
// follows from I1 + I2 + I3 = 4 pi and 3 I11 + I12 + I13 = 4 pi / a1^2).
TEST(EshelbyTensorTest, GeneralEllipsoidKeepsTheShapeIndependentDilatation)
{
    const double nu = 0.3;
    for (const auto& axes : {std::array<double, 3>{20, 12, 8}, std::array<double, 3>{1, 2, 2}}) {
        const VoigtMatrix s = eshelbyVoigtMatrix(nu, axes[0], axes[1], axes[2]);
        double dilatation = 0.0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                dilatation += s(i, j);
        EXPECT_NEAR(dilatation, (1 + nu) / (1 - nu), 1e-6) << axes[0];
        // The shear entries are positive and below 1; no normal-shear coupling.
        for (int k = 3; k < 6; ++k) {
            EXPECT_GT(s(k, k), 0.0);
            EXPECT_LT(s(k, k), 1.0);
            EXPECT_EQ(s(0, k), 0.0);
        }
    }
}

TEST(EshelbyTensorTest, TurningTheInclusionSwapsItsAxes)
{
    VoigtMatrix s = eshelbyVoigtMatrix(0.25, 2, 1, 1);
    VoigtMatrix same = s;
    same.rotateEulerSymmetric(0, 0, 0);
    EXPECT_EQ(maxDifference(same, s), 0.0);
    // A quarter turn about z puts axis 1 along y: the tensor of the semi-axes
    // (1, 2, 1).
    s.rotateEulerSymmetric(0, pi / 2, 0);
    EXPECT_LT(maxDifference(s, eshelbyVoigtMatrix(0.25, 1, 2, 1)), 1e-6);
    VoigtMatrix sphere = eshelbyVoigtMatrix(0.25, 3, 3, 3);
    const VoigtMatrix unturned = sphere;
    sphere.rotateEulerSymmetric(0.3, 1.2, -0.8);
    EXPECT_LT(maxDifference(sphere, unturned), 1e-14);
}

}  // namespace
}  // namespace tessaro::fft
