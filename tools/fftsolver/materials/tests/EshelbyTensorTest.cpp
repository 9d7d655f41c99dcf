#include "tools/fftsolver/materials/EshelbyTensor.h"

#include "tools/fftsolver/tensors/VoigtMatrix.h"

#include <Eigen/LU>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace tessaro::fft {
namespace {

constexpr double kPi = 3.14159265358979323846;

EstimateMatrix isotropicStiffness(double lambda, double mu)
{
    EstimateMatrix c = EstimateMatrix::Zero();
    for (int k = 0; k < 3; ++k) {
        for (int l = 0; l < 3; ++l)
            c(k, l) = k == l ? lambda + 2.0 * mu : lambda;
        c(k + 3, k + 3) = mu;
    }
    return c;
}

// Eshelby's tensor of a spheroid with symmetry axis x (semi-axis a) and
// circular section of semi-axis c, from the spheroids' closed forms for either
// shape: the oblate reference of the quadrature path.
EstimateMatrix spheroidReference(double nu, double a, double c)
{
    double i2;
    const double r = a / c;
    if (a > c)
        i2 = 2.0 * kPi * a * c * c / std::pow(a * a - c * c, 1.5) * (r * std::sqrt(r * r - 1.0) - std::acosh(r));
    else
        i2 = 2.0 * kPi * a * c * c / std::pow(c * c - a * a, 1.5) * (std::acos(r) - r * std::sqrt(1.0 - r * r));
    const double i1 = 4.0 * kPi - 2.0 * i2;
    const double i12 = (i2 - i1) / (a * a - c * c);
    const double i11 = (4.0 * kPi / (a * a) - 2.0 * i12) / 3.0;
    const double i22 = kPi / (c * c) - i12 / 4.0;
    const double s = 1.0 / (8.0 * kPi * (1.0 - nu)), q = (1.0 - 2.0 * nu) * s;
    EstimateMatrix m = EstimateMatrix::Zero();
    m(0, 0) = q * i1 + 3.0 * s * a * a * i11;
    m(1, 1) = m(2, 2) = q * i2 + 3.0 * s * c * c * i22;
    m(0, 1) = m(0, 2) = s * c * c * i12 - q * i1;
    m(1, 0) = m(2, 0) = s * a * a * i12 - q * i2;
    m(1, 2) = m(2, 1) = s * c * c * i22 - q * i2;
    m(3, 3) = 2.0 * s * c * c * i22 + 2.0 * q * i2;
    m(4, 4) = m(5, 5) = s * (a * a + c * c) * i12 + q * (i1 + i2);
    return m;
}

void expectNear(const EstimateMatrix& actual, const EstimateMatrix& expected, double tolerance)
{
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            EXPECT_NEAR(actual(r, c), expected(r, c), tolerance) << "entry (" << r << ", " << c << ")";
}

TEST(EshelbyTensor, SphereHasTheClassicalEntriesForAnyRadius)
{
    for (double nu : {0.2, 0.3, 0.45}) {
        EstimateMatrix expected = EstimateMatrix::Zero();
        for (int k = 0; k < 3; ++k) {
            for (int l = 0; l < 3; ++l)
                expected(k, l) = k == l ? (7.0 - 5.0 * nu) / (15.0 * (1.0 - nu)) : (5.0 * nu - 1.0) / (15.0 * (1.0 - nu));
            expected(k + 3, k + 3) = 2.0 * (4.0 - 5.0 * nu) / (15.0 * (1.0 - nu));
        }
        for (double radius : {1.0, 7.5, 1e-6})
            expectNear(eshelbyTensor(nu, radius, radius, radius), expected, 1e-15);
    }
    const EstimateMatrix s = eshelbyTensor(0.2, 3.0, 3.0, 3.0);
    EXPECT_NEAR(s(0, 0), 0.5, 1e-15);
    EXPECT_NEAR(s(0, 1), 0.0, 1e-15);
    EXPECT_NEAR(s(3, 3), 0.5, 1e-15);
}

TEST(EshelbyTensor, VoigtMatrixCarriesTheTensorOfEveryShape)
{
    const VoigtMatrix sphere = eshelbyVoigtMatrix(0.2, 3.0, 3.0, 3.0);
    EXPECT_NEAR(sphere(0, 0), 0.5, 1e-15);
    EXPECT_NEAR(sphere(0, 1), 0.0, 1e-15);
    EXPECT_NEAR(sphere(3, 3), 0.5, 1e-15);
    // The quadrature path of a general ellipsoid and the prolate closed form.
    for (const auto& axes : {std::array<double, 3>{20.0, 12.0, 8.0}, std::array<double, 3>{5.0, 2.0, 2.0}}) {
        const EstimateMatrix expected = eshelbyTensor(0.3, axes[0], axes[1], axes[2]);
        const VoigtMatrix actual = eshelbyVoigtMatrix(0.3, axes[0], axes[1], axes[2]);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c)
                EXPECT_EQ(actual(r, c), expected(r, c)) << "entry (" << r << ", " << c << ")";
    }
    EXPECT_THROW(eshelbyVoigtMatrix(0.3, 1.0, 0.0, 1.0), std::domain_error);
}

TEST(EshelbyTensor, ProlateClosedFormsAgreeWithTheQuadrature)
{
    const double nu = 0.3;
    const EstimateMatrix closed = eshelbyTensor(nu, 2.0, 1.0, 1.0);
    const EstimateMatrix quadrature = eshelbyTensor(nu, 2.0, 1.0, 1.0 + 1e-12);
    expectNear(closed, quadrature, 1e-6);
    expectNear(closed, spheroidReference(nu, 2.0, 1.0), 1e-14);
    // The closed form has the symmetries of the spheroid.
    EXPECT_EQ(closed(1, 1), closed(2, 2));
    EXPECT_EQ(closed(4, 4), closed(5, 5));
}

TEST(EshelbyTensor, OblateSpheroidThroughTheQuadratureMatchesItsClosedForm)
{
    const double nu = 0.25;
    expectNear(eshelbyTensor(nu, 1.0, 2.0, 2.0), spheroidReference(nu, 1.0, 2.0), 1e-6);
}

TEST(EshelbyTensor, LongFibreApproachesTheCylinder)
{
    const double nu = 0.3;
    const EstimateMatrix s = eshelbyTensor(nu, 1e5, 1.0, 1.0);
    const double d = 8.0 * (1.0 - nu);
    EXPECT_NEAR(s(0, 0), 0.0, 1e-8);
    EXPECT_NEAR(s(0, 1), 0.0, 1e-8);
    EXPECT_NEAR(s(1, 1), (5.0 - 4.0 * nu) / d, 1e-8);
    EXPECT_NEAR(s(1, 2), (4.0 * nu - 1.0) / d, 1e-8);
    EXPECT_NEAR(s(1, 0), nu / (2.0 * (1.0 - nu)), 1e-8);
    EXPECT_NEAR(s(3, 3), 2.0 * (3.0 - 4.0 * nu) / d, 1e-8);
    EXPECT_NEAR(s(5, 5), 0.5, 1e-8);
}

TEST(EshelbyTensor, GeneralEllipsoidSatisfiesTheInclusionIdentities)
{
    // I1 + I2 + I3 = 4 pi and 3 a_i^2 I_ii + sum_j a_j^2 I_ij = 3 I_i make the
    // dilatation a uniform eigenstrain produces (1 + nu) / (1 - nu) for
    // every shape; the quadrature has to get there too.
    const double nu = 0.3;
    const EstimateMatrix s = eshelbyTensor(nu, 3.0, 2.0, 1.0);
    double trace = 0.0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            trace += s(r, c);
    // The truncated tail of the integrals costs about 1e-6.
    EXPECT_NEAR(trace, (1.0 + nu) / (1.0 - nu), 5e-6);
}

TEST(EshelbyTensor, SemiAxesThatAreNotPositiveAndFiniteAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const auto& axes : {std::array<double, 3>{0.0, 1.0, 1.0}, std::array<double, 3>{1.0, -2.0, 1.0},
                             std::array<double, 3>{1.0, 1.0, nan}, std::array<double, 3>{inf, 1.0, 1.0}})
        EXPECT_THROW(eshelbyTensor(0.3, axes[0], axes[1], axes[2]), std::domain_error);
}

TEST(RotateEulerSymmetric, ZeroAnglesAndSpheresStayUnchanged)
{
    const VoigtMatrix prolate = eshelbyVoigtMatrix(0.3, 4.0, 1.0, 1.0);
    VoigtMatrix same = prolate;
    VoigtMatrix::rotateEulerSymmetric(same, 0.0, 0.0, 0.0);
    expectNear(same.entries(), prolate.entries(), 1e-15);

    const VoigtMatrix sphere = eshelbyVoigtMatrix(0.3, 1.0, 1.0, 1.0);
    VoigtMatrix turned = sphere;
    VoigtMatrix::rotateEulerSymmetric(turned, 0.3, -1.1, 2.4);
    expectNear(turned.entries(), sphere.entries(), 1e-14);
}

TEST(RotateEulerSymmetric, TurnsAFibreAsTheStiffnessRotationTurnsItsAxis)
{
    // A spheroid along x turned by a quarter turn about z lies along y: its
    // tensor is the one of semi-axes (1, 2, 1), which takes the quadrature.
    const double nu = 0.3;
    VoigtMatrix turned = eshelbyVoigtMatrix(nu, 2.0, 1.0, 1.0);
    VoigtMatrix::rotateEulerSymmetric(turned, 0.0, kPi / 2.0, 0.0);
    expectNear(turned.entries(), eshelbyTensor(nu, 1.0, 2.0, 1.0), 1e-6);

    // The strain the inclusion takes from an eigenstrain turns with it: for
    // any angles, S' = T S T^-1 keeps the products with a stiffness
    // consistent, S' C'^-1 = (S C^-1)' for the isotropic matrix C.
    const EstimateMatrix c = isotropicStiffness(1.2, 0.7);
    VoigtMatrix s = eshelbyVoigtMatrix(nu, 3.0, 1.0, 1.0);
    const EstimateMatrix product = s.entries() * c.inverse();
    VoigtMatrix::rotateEulerSymmetric(s, 0.4, 1.3, -0.8);
    // P = S C^-1 maps stress to strain: turned as a compliance.
    VoigtMatrix p{VoigtMatrix::Entries(product.inverse())};
    p.rotateEuler(0.4, 1.3, -0.8);
    expectNear(s.entries() * c.inverse(), p.entries().inverse(), 1e-12);
}

TEST(IsotropicProjection, KeepsIsotropicStiffnessesAndProjectsOnce)
{
    const EstimateMatrix iso = isotropicStiffness(0.8, 1.3);
    EstimateMatrix out;
    isotropicProjection(iso, out);
    expectNear(out, iso, 1e-14);

    // Cubic C11 2, C12 1, C44 1: bulk modulus kept, shear (C11 - C12 + 3 C44) / 5.
    EstimateMatrix cubic = isotropicStiffness(1.0, 0.5);
    for (int k = 3; k < 6; ++k)
        cubic(k, k) = 1.0;
    isotropicProjection(cubic, out);
    expectNear(out, isotropicStiffness(0.8, 0.8), 1e-14);
    EstimateMatrix twice;
    isotropicProjection(out, twice);
    expectNear(twice, out, 1e-14);

    // In place, and a pure C16 coupling has no isotropic part.
    EstimateMatrix coupling = EstimateMatrix::Zero();
    coupling(0, 5) = coupling(5, 0) = 3.0;
    isotropicProjection(coupling, coupling);
    expectNear(coupling, EstimateMatrix::Zero(), 1e-15);
}

TEST(IsotropicProjection, Mandel21RoundTripsASymmetricStiffness)
{
    EstimateMatrix c;
    for (int r = 0; r < 6; ++r)
        for (int k = 0; k < 6; ++k)
            c(r, k) = 1.0 + r + k + 0.1 * r * k;
    expectNear(fromMandel21(toMandel21(c)), c, 1e-14);
    // The 21-vector is orthonormal: its norm is the Frobenius norm of the
    // fourth-order tensor, shear entries counted four times.
    const Mandel21 v = toMandel21(c);
    double frobenius = 0.0;
    for (int r = 0; r < 6; ++r)
        for (int k = 0; k < 6; ++k)
            frobenius += c(r, k) * c(r, k) * (r < 3 ? 1.0 : 2.0) * (k < 3 ? 1.0 : 2.0);
    EXPECT_NEAR(v.squaredNorm(), frobenius, 1e-10);
}

TEST(IsotropicProjection, PoissonRatioOfTheProjectedStiffness)
{
    const double e = 2.0, nu = 0.3;
    const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    EstimateMatrix c = isotropicStiffness(lambda, mu);
    EXPECT_NEAR(isotropicPoissonRatio(c), nu, 1e-14);
}

}  // namespace
}  // namespace tessaro::fft
