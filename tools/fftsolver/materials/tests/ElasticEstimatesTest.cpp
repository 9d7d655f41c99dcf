#include "tools/fftsolver/materials/ElasticEstimates.h"

#include "tools/fftsolver/tensors/VoigtMatrix.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>

namespace tessaro::fft {
namespace {

EstimateMatrix isotropic(double e, double nu)
{
    const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    EstimateMatrix c = EstimateMatrix::Zero();
    for (int k = 0; k < 3; ++k) {
        for (int l = 0; l < 3; ++l)
            c(k, l) = k == l ? lambda + 2.0 * mu : lambda;
        c(k + 3, k + 3) = mu;
    }
    return c;
}

EstimateMatrix fromBulkShear(double k, double g)
{
    EstimateMatrix c = EstimateMatrix::Zero();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            c(i, j) = i == j ? k + 4.0 * g / 3.0 : k - 2.0 * g / 3.0;
        c(i + 3, i + 3) = g;
    }
    return c;
}

void expectNear(const EstimateMatrix& actual, const EstimateMatrix& expected, double tolerance)
{
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            EXPECT_NEAR(actual(r, c), expected(r, c), tolerance) << "entry (" << r << ", " << c << ")";
}

EstimateInclusion spheres(const EstimateMatrix& c, double fraction, double diameter = 2.0)
{
    EstimateInclusion inclusion;
    inclusion.stiffness = c;
    inclusion.fraction = fraction;
    inclusion.diameters = {diameter, diameter, diameter};
    inclusion.distributionDiameters = inclusion.diameters;
    inclusion.pieces = {{0.0, 0.0, 0.0}};
    return inclusion;
}

// Matrix E 1, nu 0.3 with 30 % spheres of E 10, nu 0.2.
struct SphereComposite : ::testing::Test
{
    EstimateMatrix matrix = isotropic(1.0, 0.3);
    EstimateMatrix particle = isotropic(10.0, 0.2);
    double f = 0.3;
};

TEST_F(SphereComposite, VoigtAndReussBoundsHaveTheirKnownEntries)
{
    const EstimateMatrix voigt = voigtEstimate(matrix, 1.0 - f, {spheres(particle, f)});
    EXPECT_NEAR(voigt(0, 0), 4.275641, 1e-6);
    EXPECT_NEAR(voigt(0, 1), 1.237179, 1e-6);
    EXPECT_NEAR(voigt(3, 3), 1.519231, 1e-6);
    const EstimateMatrix reuss = reussEstimate(inverse6(matrix), 1.0 - f, {spheres(particle, f)});
    EXPECT_NEAR(reuss(0, 0), 1.823290, 1e-6);
    EXPECT_NEAR(reuss(0, 1), 0.766207, 1e-6);
    EXPECT_NEAR(reuss(3, 3), 0.528541, 1e-6);
}

TEST_F(SphereComposite, MoriTanakaIsTheHashinShtrikmanLowerBoundAndIddAgrees)
{
    const double k0 = 1.0 / (3 * (1 - 0.6)), g0 = 1.0 / 2.6, k1 = 10.0 / (3 * (1 - 0.4)), g1 = 10.0 / 2.4;
    const double k = k0 + f / (1.0 / (k1 - k0) + 3.0 * (1 - f) / (3 * k0 + 4 * g0));
    const double g = g0 + f / (1.0 / (g1 - g0) + 6.0 * (1 - f) * (k0 + 2 * g0) / (5 * g0 * (3 * k0 + 4 * g0)));
    EXPECT_NEAR(k, 1.243301, 1e-6);
    EXPECT_NEAR(g, 0.649850, 1e-6);
    const EstimateMatrix mt = moriTanakaEstimate(matrix, 1.0 - f, {spheres(particle, f)});
    expectNear(mt, fromBulkShear(k, g), 1e-9);
    const EstimateMatrix idd = iddEstimate(matrix, {spheres(particle, f)});
    expectNear(idd, mt, 1e-12);
}

// One family of aligned spheroids distributed like their own shape: the
// interaction-direct-derivative estimate is the Mori-Tanaka one. Unlike
// spheres of isotropic phases, the tensors here do not commute, so the
// order of the products counts.
TEST_F(SphereComposite, IddOfAlignedSpheroidsInTheirOwnShapeIsMoriTanaka)
{
    EstimateMatrix fibre = isotropic(10.0, 0.2);
    fibre(0, 0) = 30.0;
    for (const Diameters& d : {Diameters{10.0, 2.0, 2.0}, Diameters{2.0, 3.0, 5.0}}) {
        EstimateInclusion family = spheres(fibre, 0.25);
        family.isotropic = false;
        family.diameters = family.distributionDiameters = d;
        family.pieces = {{0.4, 0.8, -0.3}};
        const EstimateMatrix mt = moriTanakaEstimate(matrix, 0.75, {family});
        expectNear(iddEstimate(matrix, {family}), mt, 1e-10);
        EXPECT_GT((mt - moriTanakaEstimate(matrix, 0.75, {spheres(fibre, 0.25)})).cwiseAbs().maxCoeff(), 0.05);
    }
}

TEST_F(SphereComposite, WithoutInclusionsTheEstimatesAreTheMatrix)
{
    const double fm = 0.6;
    expectNear(voigtEstimate(matrix, fm, {}), fm * matrix, 1e-15);
    expectNear(reussEstimate(inverse6(matrix), fm, {}), matrix / fm, 1e-12);
    // Mori-Tanaka and IDD project the matrix onto the isotropic stiffnesses.
    EstimateMatrix cubic = matrix;
    cubic(3, 3) = cubic(4, 4) = cubic(5, 5) = 0.5;
    EstimateMatrix projected;
    isotropicProjection(cubic, projected);
    expectNear(moriTanakaEstimate(cubic, 1.0, {}), projected, 1e-14);
    expectNear(iddEstimate(cubic, {}), projected, 1e-14);
    // An inclusion without pieces or without volume adds nothing.
    EstimateInclusion none = spheres(particle, f);
    none.pieces.clear();
    EstimateInclusion empty = spheres(particle, 0.0);
    expectNear(moriTanakaEstimate(matrix, 1.0, {none, empty}), matrix, 1e-14);
    expectNear(iddEstimate(matrix, {none, empty}), matrix, 1e-14);
    expectNear(voigtEstimate(matrix, 1.0, {none}), matrix, 1e-15);
}

TEST_F(SphereComposite, InclusionsSplitTheirColoursFraction)
{
    // Equal spheres of one colour share it half and half; a colour twice as
    // big in volume takes two thirds; colours past the list, beyond 15 or
    // without volume get nothing.
    const std::vector<double> fractions{0.5, 0.3, 0.2};
    const std::vector<double> w = inclusionFractions({1, 1, 2, 2, 2, 7, 16}, fractions,
                                                     {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}},
                                                     {1, 1, 2, 1, 4, 1, 1});
    ASSERT_EQ(w.size(), 7u);
    EXPECT_DOUBLE_EQ(w[0], 0.15);
    EXPECT_DOUBLE_EQ(w[1], 0.15);
    EXPECT_DOUBLE_EQ(w[2], 0.2 * 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(w[3], 0.2 / 3.0);
    EXPECT_EQ(w[4], 0.0);
    EXPECT_EQ(w[5], 0.0);
    EXPECT_EQ(w[6], 0.0);
}

// The stiffness of a fourth-order tensor turned by the rotation matrix q
// (x' = q x), built from its Voigt form.
EstimateMatrix turned(const EstimateMatrix& c, const Eigen::Matrix3d& q)
{
    const int first[6] = {0, 1, 2, 1, 0, 0}, second[6] = {0, 1, 2, 2, 2, 1};
    auto voigt = [&](int i, int j) {
        for (int k = 0; k < 6; ++k)
            if ((first[k] == i && second[k] == j) || (first[k] == j && second[k] == i))
                return k;
        return -1;
    };
    EstimateMatrix out;
    for (int p = 0; p < 6; ++p)
        for (int r = 0; r < 6; ++r) {
            double sum = 0.0;
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    for (int c2 = 0; c2 < 3; ++c2)
                        for (int d = 0; d < 3; ++d)
                            sum += q(first[p], a) * q(second[p], b) * q(first[r], c2) * q(second[r], d) *
                                   c(voigt(a, b), voigt(c2, d));
            out(p, r) = sum;
        }
    return out;
}

// The rotation a piece's angles stand for: about x by the third, z by the
// second, x by the first angle, each negated, turning the material (x' = q x).
Eigen::Matrix3d rotationOf(const EulerAngles& angles)
{
    auto aboutX = [](double t) {
        Eigen::Matrix3d r;
        r << 1, 0, 0, 0, std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t);
        return r;
    };
    auto aboutZ = [](double t) {
        Eigen::Matrix3d r;
        r << std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t), 0, 0, 0, 1;
        return r;
    };
    return aboutX(-angles[0]) * aboutZ(-angles[1]) * aboutX(-angles[2]);
}

TEST_F(SphereComposite, TurningEveryPieceTurnsTheEstimate)
{
    // Transversely isotropic fibres of aspect 5 along x, then the same
    // fibres all turned by one rotation: each estimate turns as a
    // fourth-order tensor.
    EstimateMatrix fibre = isotropic(10.0, 0.2);
    fibre(0, 0) = 30.0;
    EstimateInclusion along = spheres(fibre, 0.2);
    along.isotropic = false;
    along.diameters = {10.0, 2.0, 2.0};
    along.distributionDiameters = {12.0, 6.0, 6.0};
    EstimateInclusion rotated = along;
    const EulerAngles angles{0.7, -1.2, 0.4};
    rotated.pieces = {angles};
    const Eigen::Matrix3d q = rotationOf(angles);
    expectNear(pieceStiffness(fibre, false, angles), turned(fibre, q), 1e-12);

    expectNear(voigtEstimate(matrix, 0.8, {rotated}), turned(voigtEstimate(matrix, 0.8, {along}), q), 1e-12);
    expectNear(reussEstimate(inverse6(matrix), 0.8, {rotated}),
               turned(reussEstimate(inverse6(matrix), 0.8, {along}), q), 1e-12);
    expectNear(moriTanakaEstimate(matrix, 0.8, {rotated}), turned(moriTanakaEstimate(matrix, 0.8, {along}), q),
               1e-11);
    expectNear(iddEstimate(matrix, {rotated}), turned(iddEstimate(matrix, {along}), q), 1e-11);
}

TEST_F(SphereComposite, MixedShapesGiveANonSymmetricMoriTanakaEstimate)
{
    // Two phases of different shapes and stiffnesses: Mori-Tanaka loses the
    // symmetry, and its action on a strain is the textbook one: the mean
    // stress over the mean strain of the phases. Check that through the
    // dilute strain concentrations directly.
    EstimateInclusion needles = spheres(particle, 0.15);
    needles.diameters = {20.0, 2.0, 2.0};
    EstimateInclusion balls = spheres(isotropic(50.0, 0.25), 0.1);
    const double fm = 0.75;
    const EstimateMatrix mt = moriTanakaEstimate(matrix, fm, {needles, balls});
    EXPECT_GT((mt - mt.transpose()).cwiseAbs().maxCoeff(), 2.5e-3);

    const double nu = 0.3;
    const EstimateMatrix i6 = EstimateMatrix::Identity();
    const EstimateMatrix a1 =
        (i6 + eshelbyTensor(nu, 10.0, 1.0, 1.0) * matrix.inverse() * (particle - matrix)).inverse();
    const EstimateMatrix a2 =
        (i6 + eshelbyTensor(nu, 1.0, 1.0, 1.0) * matrix.inverse() * (balls.stiffness - matrix)).inverse();
    // Matrix strain e0 for a unit mean strain along each column.
    const EstimateMatrix e0 = (fm * i6 + 0.15 * a1 + 0.1 * a2).inverse();
    const EstimateMatrix stress = fm * matrix * e0 + 0.15 * particle * a1 * e0 + 0.1 * balls.stiffness * a2 * e0;
    expectNear(mt, stress, 1e-12);
}

TEST(TransverselyIsotropicStiffness, StructureTensorAlongAnAxisKeepsTheConstants)
{
    EstimateMatrix reference = EstimateMatrix::Zero();
    reference(0, 0) = 30.0;
    reference(0, 1) = reference(1, 0) = reference(0, 2) = reference(2, 0) = 4.0;
    reference(1, 1) = reference(2, 2) = 12.0;
    reference(1, 2) = reference(2, 1) = 5.0;
    reference(4, 4) = reference(5, 5) = 6.0;
    reference(3, 3) = 3.5;  // (C22 - C23) / 2
    const EstimateMatrix alongX = transverselyIsotropicStiffness({{{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, reference);
    expectNear(alongX, reference, 1e-14);
    // Along z: x and z exchanged.
    EstimateMatrix alongZ = transverselyIsotropicStiffness({{{0, 0, 0}, {0, 0, 0}, {0, 0, 1}}}, reference);
    const int swap[6] = {2, 1, 0, 5, 4, 3};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            EXPECT_NEAR(alongZ(r, c), reference(swap[r], swap[c]), 1e-14);
    // A tilted axis n: the reference turned so that x goes to n.
    const Eigen::Matrix3d q = rotationOf({0.3, 0.9, -0.5});
    const Eigen::Vector3d n = q.col(0);
    std::array<std::array<double, 3>, 3> a{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a[i][j] = n[i] * n[j];
    expectNear(transverselyIsotropicStiffness(a, reference), turned(reference, q), 1e-12);
}

}  // namespace
}  // namespace tessaro::fft
