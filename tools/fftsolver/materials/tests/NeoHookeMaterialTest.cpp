/*
 * Checks the Neo-Hookean law and its variant with thermal expansion against results found
 * independently: the linear stiffness at zero strain, closed-form stresses, central differences
 * for the tangents, a rotated deformation and a stress-free dilation. The laws are made from short
 * XML parameter texts, either directly or by code through the factory. Stresses are asked for from
 * a strain E or from a deformation gradient F, and tensors are stored row by row.
 */
#include "tools/fftsolver/materials/NeoHookeMaterial.h"

#include "tools/fftsolver/materials/ElasticLawFactory.h"

#include <Eigen/LU>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace tessaro::fft {
namespace {

XmlNode parameters(const std::string& xml)
{
    return XmlNode::parse("<MaterParams>" + xml + "</MaterParams>", "test");
}

std::string moduli(double e, double nu)
{
    // std::to_string writes six decimals, so a modulus with more would be rounded; those used here
    // have at most two.
    return "<E><value>" + std::to_string(e) + "</value></E><nu><value>" + std::to_string(nu) + "</value></nu>";
}

std::unique_ptr<NeoHookeMaterial> neoHooke(double e, double nu)
{
    return std::make_unique<NeoHookeMaterial>("rubber", parameters(moduli(e, nu)), 1, nullptr, nullptr, nullptr,
                                              nullptr);
}

// Takes the values row by row. There must be nine, as the loop does not check the length.
Tensor3x3 tensor(std::initializer_list<double> v)
{
    Tensor3x3 t;
    int i = 0;
    for (double d : v)
        t[i++] = d;
    return t;
}

Tensor3x3 product(const Tensor3x3& a, const Tensor3x3& b)
{
    Tensor3x3 c;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0.0;
            for (int k = 0; k < 3; ++k)
                s += a(i, k) * b(k, j);
            c(i, j) = s;
        }
    return c;
}

TEST(NeoHookeMaterialTest, ZeroStrainGivesNoStressAndTheLinearStiffness)
{
    const auto law = neoHooke(1.0, 0.3);
    Tensor3x3 s;
    law->SecondPK(0, 0, 0, 0, Tensor3x3(), s);
    EXPECT_EQ(s.norm(), 0.0);
    const Matrix9x9 c = law->dSdE(0, 0, 0, 0, Tensor3x3(), Tensor3x3());
    // With E = 1 and nu = 0.3: lambda = nu E / ((1 + nu) (1 - 2 nu)), about 0.577, and mu = E / (2
    // (1 + nu)), about 0.385.
    const double lambda = 0.3 / (1.3 * 0.4), mu = 1.0 / 2.6;
    EXPECT_NEAR(law->getLambda(), lambda, 1e-15);
    EXPECT_NEAR(law->getMu(), mu, 1e-15);
    // The small-strain stiffness of the same law, entry by entry.
    const VoigtMatrix voigt = law->getCVoigt();
    // Voigt order 11, 22, 33, 23, 13, 12; both (0, 1) and (1, 0) lead to 5.
    const int voigtIndex[3][3] = {{0, 5, 4}, {5, 1, 3}, {4, 3, 2}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) {
                    // Four equal indices give lambda + 2 mu, and a shear pair gives mu with itself
                    // and with its transpose.
                    const double expected =
                        lambda * (i == j) * (k == l) + mu * ((i == k) * (j == l) + (i == l) * (j == k));
                    EXPECT_NEAR(c(3 * i + j, 3 * k + l), expected, 1e-14);
                    EXPECT_NEAR(c(3 * i + j, 3 * k + l), voigt(voigtIndex[i][j], voigtIndex[k][l]), 1e-14);
                }
}

// Closed forms: uniaxial stretch 1.2 (E 1, nu 0.3), a pure volume change,
// and nu = 0 where the logarithmic term drops out.
TEST(NeoHookeMaterialTest, StressesMatchTheirClosedForms)
{
    const auto law = neoHooke(1.0, 0.3);
    // Here C = diag(1.44, 1, 1) and J = 1.2. S_xx is about 0.0730 + 0.1175 = 0.1906, the
    // transverse stresses are lambda ln 1.2 = 0.1052, and P_xx = 1.2 S_xx = 0.2287.
    const Tensor3x3 F = tensor({1.2, 0, 0, 0, 1, 0, 0, 0, 1});
    Tensor3x3 S, P;
    law->SecondPKOfDeformation(0, 0, 0, 0, F, S);
    law->FirstPK(0, 0, 0, 0, F, P);
    const double lambda = law->getLambda(), mu = law->getMu(), lnJ = std::log(1.2);
    EXPECT_NEAR(S(0, 0), lambda * lnJ / 1.44 + mu * (1 - 1 / 1.44), 1e-15);
    EXPECT_NEAR(S(0, 0), 0.190567, 1e-6);
    EXPECT_NEAR(S(1, 1), 0.105186, 1e-6);
    EXPECT_NEAR(S(2, 2), 0.105186, 1e-6);
    EXPECT_NEAR(P(0, 0), 0.228680, 1e-6);
    EXPECT_NEAR(P(1, 1), S(1, 1), 1e-15);
    for (int m : {1, 2, 3, 5, 6, 7})
        EXPECT_EQ(P[m], 0.0);

    const double s = 1.1;
    Tensor3x3 E;
    E(0, 0) = E(1, 1) = E(2, 2) = (s * s - 1) / 2;
    law->SecondPK(0, 0, 0, 0, E, S);
    const double expected = lambda * std::log(s * s * s) / (s * s) + mu * (1 - 1 / (s * s));
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(S(a, a), expected, 1e-14);

    const auto free = neoHooke(2.0, 0.0);
    EXPECT_EQ(free->getLambda(), 0.0);
    E = tensor({0.1, 0.02, 0, 0.02, -0.05, 0.01, 0, 0.01, 0.2});
    free->SecondPK(0, 0, 0, 0, E, S);
    // C = 2 E + I. With lambda = 0 and mu = 2 / 2 = 1 the law reduces to S = I - C^-1, so the
    // factor 1.0 below is mu.
    Tensor3x3 C = 2.0 * E;
    C(0, 0) += 1;
    C(1, 1) += 1;
    C(2, 2) += 1;
    const Eigen::Matrix3d inverse =
        Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(C.data()).inverse();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(S(i, j), 1.0 * ((i == j) - inverse(i, j)), 1e-14);
}

// dS/dE and dP/dF against central differences of the stresses, for both
// hyperelastic isotropic laws of the table.
TEST(NeoHookeMaterialTest, TangentsAreTheCentralDifferencesOfTheStresses)
{
    const XmlNode node = parameters(moduli(3.0, 0.35));
    const ElasticLawArguments arguments{"solid", node, 1, nullptr, nullptr, {}, {}, "", "", ""};
    for (const char* code : {"NH", "NHTE"}) {
        const std::unique_ptr<DiscretizedElasticMaterial> law = createElasticLaw(code, arguments);
        ASSERT_NE(law, nullptr) << code;
        ASSERT_NE(dynamic_cast<NeoHookeMaterial*>(law.get()), nullptr) << code;
        const Tensor3x3 E = tensor({0.08, 0.03, -0.02, 0.03, -0.05, 0.04, -0.02, 0.04, 0.12});
        const Matrix9x9 tangent = law->dSdE(0, 0, 0, 0, Tensor3x3(), E);
        EXPECT_TRUE(tangent.isApprox(tangent.transpose(), 1e-14)) << code;
        const double h = 1e-6;
        for (int k = 0; k < 3; ++k)
            for (int l = 0; l < 3; ++l) {
                // A symmetric perturbation of the pair (k, l).
                Tensor3x3 plus = E, minus = E;
                // The strain has to stay symmetric, so an off-diagonal step is shared between (k,
                // l) and (l, k). The difference over 2 h is then the mean of these two tangent
                // columns, which equals either one because of the minor symmetry.
                const double d = k == l ? h : h / 2;
                plus(k, l) += d;
                minus(k, l) -= d;
                if (k != l) {
                    plus(l, k) += d;
                    minus(l, k) -= d;
                }
                Tensor3x3 sPlus, sMinus;
                law->SecondPK(0, 0, 0, 0, plus, sPlus);
                law->SecondPK(0, 0, 0, 0, minus, sMinus);
                for (int r = 0; r < 9; ++r)
                    EXPECT_NEAR(tangent(r, 3 * k + l), (sPlus[r] - sMinus[r]) / (2 * h), 1e-6) << code << r;
            }

        // F need not be symmetric, so its nine entries are stepped one at a time.
        const Tensor3x3 F = tensor({1.1, 0.05, -0.02, 0.03, 0.95, 0.04, -0.01, 0.02, 1.05});
        Matrix9x9 a;
        law->dPdF(0, 0, 0, 0, F, F, a);
        for (int m = 0; m < 9; ++m) {
            Tensor3x3 plus = F, minus = F;
            plus[m] += h;
            minus[m] -= h;
            Tensor3x3 pPlus, pMinus;
            law->FirstPK(0, 0, 0, 0, plus, pPlus);
            law->FirstPK(0, 0, 0, 0, minus, pMinus);
            for (int r = 0; r < 9; ++r)
                EXPECT_NEAR(a(r, m), (pPlus[r] - pMinus[r]) / (2 * h), 1e-6) << code << r << "," << m;
        }
        EXPECT_FALSE(law->isLinearDeformationGradient()) << code;
        EXPECT_TRUE(law->allowsLargeDeformations()) << code;
    }
}

// A rotation R applied after F leaves C = F^T F unchanged and hence S too, so P = F S must become
// R P. Turning about two different axes avoids a rotation that leaves a coordinate axis fixed.
TEST(NeoHookeMaterialTest, RotatedDeformationGivesTheRotatedFirstPiolaKirchhoffStress)
{
    const auto law = neoHooke(5.0, 0.25);
    const Tensor3x3 F = tensor({1.15, 0.1, -0.05, 0.02, 0.9, 0.07, 0.03, -0.04, 1.08});
    const double a = 0.7, b = -0.4;
    const Tensor3x3 Rz = tensor({std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1});
    const Tensor3x3 Rx = tensor({1, 0, 0, 0, std::cos(b), -std::sin(b), 0, std::sin(b), std::cos(b)});
    const Tensor3x3 R = product(Rz, Rx);
    Tensor3x3 P, rotatedP;
    law->FirstPK(0, 0, 0, 0, F, P);
    law->FirstPK(0, 0, 0, 0, product(R, F), rotatedP);
    const Tensor3x3 expected = product(R, P);
    for (int m = 0; m < 9; ++m)
        EXPECT_NEAR(rotatedP[m], expected[m], 1e-12) << m;
}

// The free thermal dilation alpha dT leaves no stress; without "alpha"
// there is no expansion.
TEST(NeoHookeMaterialTest, ThermalVariantIsStressFreeAtItsThermalStrain)
{
    NeoHookeMaterialWithThermalExpansion law("hot",
                                             parameters(moduli(2.0, 0.3) + "<alpha><value>0.01</value></alpha>"), 1,
                                             nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(law.hasThermalExpansion());
    // The thermal strain is 0.01 * 3 = 0.03, and E = (s^2 - 1) / 2 equals it when s^2 = 1.06.
    const double T = 3.0, s = std::sqrt(1 + 2 * 0.01 * T);
    const Tensor3x3 F = tensor({s, 0, 0, 0, s, 0, 0, 0, s});
    Tensor3x3 P;
    law.FirstPK(0, 0, 0, 0, T, F, P);
    EXPECT_LT(P.norm(), 1e-14);
    // At temperature 0 the same stretch has no thermal strain to offset it, so stress must appear.
    // This shows that the zero above came from the temperature.
    law.FirstPK(0, 0, 0, 0, 0.0, F, P);
    EXPECT_GT(P(0, 0), 0.01);

    NeoHookeMaterialWithThermalExpansion cold("cold", parameters(moduli(2.0, 0.3)), 1, nullptr, nullptr, nullptr,
                                              nullptr);
    EXPECT_FALSE(cold.hasThermalExpansion());
}

}  // namespace
}  // namespace tessaro::fft
