#include "structure/materials/elasticity/ElaSymmetryEstimates.h"

#include "structure/materials/elasticity/ElaConstants.h"
#include "structure/materials/elasticity/tests/ElaTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

using namespace tessaro::testing;

double relativeError(const ElaTensor& a, const ElaTensor& b)
{
    return ElaTensor::frobeniusNorm(a - b) / ElaTensor::frobeniusNorm(a);
}

TEST(ElaSymmetryEstimatesTest, IsotropicStiffnessIsItsOwnApproximationInTheIdentityBasis)
{
    const ElaTensor iso = isotropic(1.2, 0.7);
    ElaSymmetryEstimates estimates(iso);
    EXPECT_TRUE(estimates.computeApproximations(true));
    EXPECT_EQ(estimates.getPMABasis(), identityMatrix3());
    for (const ElaTensor& t : {estimates.getIsotropic(), estimates.getCubic(), estimates.getTransverselyIsotropic(),
                               estimates.getOrthotropic(), estimates.getPMATensor()})
        EXPECT_LT(maxDifference(t, iso), 1e-14);
}

TEST(ElaSymmetryEstimatesTest, CubicStiffnessKeepsCubicAndOrthotropicFormOnly)
{
    const ElaTensor cub = cubic(3.0, 1.0, 0.5);  // C44 != (C11 - C12) / 2
    EXPECT_TRUE(isCubicInAxes(cub));
    ElaSymmetryEstimates estimates(cub);
    estimates.computeApproximations(true);
    EXPECT_EQ(maxDifference(estimates.getCubic(), cub), 0.0);
    EXPECT_EQ(maxDifference(estimates.getOrthotropic(), cub), 0.0);
    EXPECT_GT(maxDifference(estimates.getIsotropic(), cub), 0.1);
    EXPECT_GT(maxDifference(estimates.getTransverselyIsotropic(), cub), 0.1);

    ElaTensor coupled = cub;
    coupled[0][4] = coupled[4][0] = 1e-9;  // one shear coupling breaks the cubic form
    EXPECT_FALSE(isCubicInAxes(coupled));
}

TEST(ElaSymmetryEstimatesTest, ProjectionsKeepTheirOwnClassAndTheBulkModulus)
{
    const ElaTensor ortho = orthotropic(10.0, 5.0, 2.0, 0.3, 0.2, 0.25, 3.0, 2.0, 1.0);
    EXPECT_EQ(maxDifference(orthotropicApproximation(ortho), ortho), 0.0);

    ElaTensor ti;
    ti[0][0] = ti[1][1] = 5.0;
    ti[2][2] = 9.0;
    ti[0][1] = ti[1][0] = 1.5;
    ti[0][2] = ti[2][0] = ti[1][2] = ti[2][1] = 2.0;
    ti[3][3] = ti[4][4] = 1.1;
    ti[5][5] = 1.75;
    EXPECT_LT(maxDifference(transverselyIsotropicProjection(ti), ti), 1e-15);

    const ElaTensor example = ElaTensor::exampleTensor();
    const Matrix3 d = dilatationalTensor(example), dIso = dilatationalTensor(isotropicProjection(example));
    EXPECT_NEAR(d[0] + d[4] + d[8], dIso[0] + dIso[4] + dIso[8], 1e-12);
    const ElaTensor cub = cubic(3.0, 1.0, 0.5);
    EXPECT_EQ(maxDifference(cubicAverage(cub), cub), 0.0);
}

// A transversely isotropic stiffness about the given axis (C = 9 along it,
// 5 across, shear 1.75 in the transverse plane, 1.1 out of it).
ElaTensor transverselyIsotropicAbout(int axis)
{
    ElaTensor c;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c[i][j] = i == j ? (i == axis ? 9.0 : 5.0) : (i == axis || j == axis ? 2.0 : 1.5);
    // Voigt shear 4 is the 23 plane, 5 the 13 plane, 6 the 12 plane: the one
    // normal to the axis is the transverse plane.
    for (int s = 0; s < 3; ++s)
        c[s + 3][s + 3] = s == axis ? (5.0 - 1.5) / 2.0 : 1.1;
    return c;
}

// The symmetry axis becomes axis 3 through the cyclic column orders
// (2, 3, 1) and (3, 1, 2); equal errors keep the basis as given.
TEST(ElaSymmetryEstimatesTest, PermutationPutsTheSymmetryAxisThirdAndTiesKeepTheBasis)
{
    const struct {
        ElaTensor stiffness;
        Matrix3 expected;  // row by row, axes as columns
    } cases[] = {
        {transverselyIsotropicAbout(0), {0, 0, 1, 1, 0, 0, 0, 1, 0}},
        {transverselyIsotropicAbout(1), {0, 1, 0, 0, 0, 1, 1, 0, 0}},
        {transverselyIsotropicAbout(2), identityMatrix3()},
        {isotropic(1.2, 0.7), identityMatrix3()},
    };
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        ElaSymmetryEstimates estimates(cases[n].stiffness);
        EXPECT_EQ(choosePMAPermutation(estimates, identityMatrix3()), cases[n].expected) << n;
    }
}

TEST(ElaSymmetryEstimatesTest, WithoutEstimateThePrincipalAxesAreTheStructureAxes)
{
    const ElaTensor example = ElaTensor::exampleTensor();
    ElaSymmetryEstimates estimates(example);
    EXPECT_FALSE(estimates.computeApproximations(false));
    EXPECT_EQ(estimates.getPMABasis(), identityMatrix3());
    EXPECT_EQ(maxDifference(estimates.getPMATensor(), example), 0.0);
}

// A turned orthotropic tensor: its principal axes are the rotation's columns
// and it is orthotropic there; axis 3 carries the transversely isotropic fit.
TEST(ElaSymmetryEstimatesTest, TurnedOrthotropicTensorIsOrthotropicInItsPrincipalAxes)
{
    const ElaTensor material = orthotropic(10.0, 5.0, 2.0, 0.3, 0.2, 0.25, 3.0, 2.0, 1.0);
    const Matrix3 q = rotation({0.3, -1.0, 0.7}, 1.1);
    ElaSymmetryEstimates estimates(placed(material, q));
    EXPECT_FALSE(estimates.computeApproximations(true));
    const Matrix3 basis = estimates.getPMABasis();
    for (int c = 0; c < 3; ++c) {
        double best = 0.0;
        for (int e = 0; e < 3; ++e) {
            double dot = 0.0;
            for (int r = 0; r < 3; ++r)
                dot += basis[std::size_t(3 * r + c)] * q[std::size_t(3 * r + e)];
            best = std::max(best, std::fabs(dot));
        }
        EXPECT_NEAR(best, 1.0, 1e-10);
    }
    EXPECT_LT(100.0 * relativeError(estimates.getPMATensor(), estimates.getOrthotropic()), 1e-10);
    // The structure axes see couplings, so the orthotropic fit there is poor.
    ElaSymmetryEstimates original(placed(material, q));
    original.computeApproximations(false);
    EXPECT_GT(relativeError(original.getPMATensor(), original.getOrthotropic()), 0.05);

    // The engineering constants of the fit are those of the material, up to
    // the order of the axes.
    const std::vector<double> constants = estimates.getOrthotropicConstants();
    std::vector<double> moduli(constants.begin(), constants.begin() + 3);
    std::sort(moduli.begin(), moduli.end());
    EXPECT_NEAR(moduli[0], 2.0, 1e-9);
    EXPECT_NEAR(moduli[1], 5.0, 1e-9);
    EXPECT_NEAR(moduli[2], 10.0, 1e-9);
}

TEST(ElaSymmetryEstimatesTest, NorrisMembersAreFilledOnlyWhenAsked)
{
    const std::array<Vector3, 3> e = frameAxes(17.0, 33.0, 48.0);
    Matrix3 q{};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            q[std::size_t(3 * r + c)] = e[std::size_t(c)][std::size_t(r)];
    ElaSymmetryEstimates estimates(placed(cubic(2.0, 1.0, 1.0), q));
    estimates.compute(true, false);
    EXPECT_TRUE(ElaTensor::isZero(estimates.getCubicAxesTensor()));
    estimates.compute(true, true);
    EXPECT_LT(relativeError(estimates.getCubicAxesTensor(), estimates.getCubicInCubicAxes()), 0.01);
    const std::vector<double> constants = estimates.getCubicAxesConstants();
    // C11 2, C12 1: E = (4 + 2 - 2) / 3, nu = 1/3, G = C44.
    EXPECT_NEAR(constants[0], 4.0 / 3.0, 0.02);
    EXPECT_NEAR(constants[1], 1.0 / 3.0, 0.01);
    EXPECT_NEAR(constants[2], 1.0, 0.02);
}

}  // namespace
}  // namespace tessaro
