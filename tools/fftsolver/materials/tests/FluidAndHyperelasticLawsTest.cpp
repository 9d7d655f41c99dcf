/*
 * Checks fluid laws, the Mooney-Rivlin law and the 9x9 rotation matrices against values worked out
 * by hand or by finite differences. Each law is built from a small inline parameter block with
 * null pointers for its remaining arguments, then asked for moduli, stresses or tangents at
 * indices 0. Tangents are compared with central differences of the same law's stress, so those
 * tests show that the two agree, while the dilation test pins the stress itself. Second-order
 * tensors are flattened row by row, entry (i, j) at 3i + j, and the tangent and rotation tests all
 * rely on that order.
 */
#include "tools/fftsolver/materials/FluidMaterials.h"

#include "tools/fftsolver/materials/MooneyRivlinMaterial.h"
#include "tools/fftsolver/materials/TensorRotation.h"
#include "tools/fftsolver/materials/tests/LawTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <limits>
#include <numbers>

namespace tessaro::fft {
namespace {

XmlNode parameters(const std::string& xml)
{
    return XmlNode::parse("<MaterParams>" + xml + "</MaterParams>", "test");
}

// The number of values is not checked against the vector's size, so a call has to list exactly
// six: three normal components, then three shear components.
VoigtVector voigt(std::initializer_list<double> v)
{
    VoigtVector out;
    int i = 0;
    for (double d : v)
        out[i++] = d;
    return out;
}

TEST(FluidMaterialsTest, IncompressibleFluidResistsShearWithEta)
{
    IncompressibleFluid fluid("water", parameters("<eta><value>2</value></eta>"), 1, nullptr, nullptr, nullptr,
                              nullptr);
    // An incompressible law has nu = 0.5, so E = 2 mu (1 + nu) = 3 eta = 6. Lambda = E nu / ((1 +
    // nu)(1 - 2 nu)) then divides by zero, which gives infinity.
    EXPECT_EQ(fluid.getE(), 6.0);
    EXPECT_EQ(fluid.getNu(), 0.5);
    EXPECT_EQ(fluid.getMu(), 2.0);
    EXPECT_EQ(fluid.getLambda(), std::numeric_limits<double>::infinity());
    // The compliance stays finite although the stiffness does not: 1/E = 1/6 on the diagonal,
    // -nu/E = -1/12 beside it and 1/eta = 1/2 in shear.
    const VoigtMatrix d = fluid.getCVoigtInverse();
    EXPECT_DOUBLE_EQ(d(0, 0), 1.0 / 6);
    EXPECT_DOUBLE_EQ(d(0, 1), -1.0 / 12);
    EXPECT_DOUBLE_EQ(d(3, 3), 0.5);
    EXPECT_EQ(fluid.getCVoigt()(0, 0), std::numeric_limits<double>::infinity());
    EXPECT_EQ(fluid.getCVoigt()(4, 4), 2.0);
    EXPECT_TRUE(fluid.isIncompressible());
}

// The key the incompressible fluid reads, seen from inside.
struct FluidKeys : IncompressibleFluid
{
    using IncompressibleFluid::IncompressibleFluid;
    const std::string& key() const { return m_etaName; }
};

TEST(FluidMaterialsTest, IncompressibleFluidNamesItsKeyAndSettingItAgainKeepsTheModuli)
{
    FluidKeys fluid("water", parameters("<eta><value>2</value></eta>"), 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(fluid.key(), "eta");
    // Naming the key a second time must not touch what the constructor has already read.
    fluid.setParameterNames();
    EXPECT_EQ(fluid.key(), "eta");
    EXPECT_EQ(fluid.eta(), 2.0);
    EXPECT_EQ(fluid.getE(), 6.0);
    EXPECT_EQ(fluid.getMu(), 2.0);

    // A default-constructed fluid has no key until setParameterNames is called, and that call
    // reads no value, so eta stays 0.
    FluidKeys empty;
    EXPECT_EQ(empty.key(), "");
    empty.setParameterNames();
    EXPECT_EQ(empty.key(), "eta");
    EXPECT_EQ(empty.eta(), 0.0);
}

TEST(FluidMaterialsTest, CompressibleFluidResistsOnlyVolumeChange)
{
    // "E" and "nu" beside "K" are overwritten.
    CompressibleFluid fluid("gas", parameters("<K><value>3</value></K><E><value>5</value></E><nu><value>0.2</value></nu>"),
                            1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(fluid.getE(), 0.0);
    EXPECT_EQ(fluid.getNu(), 0.5);
    EXPECT_EQ(fluid.getLambda(), 3.0);
    EXPECT_EQ(fluid.getMu(), 0.0);
    EXPECT_FALSE(fluid.isIncompressible());
    VoigtVector s;
    // The normal strains sum to 1, so each normal stress is K * 1 = 3. The three shear strains of
    // 1 leave no trace because mu is 0.
    fluid.S(0, 0, 0, 0, voigt({1, 0, 0, 1, 1, 1}), s);
    EXPECT_EQ(s, voigt({3, 3, 3, 0, 0, 0}));
    // Its compliance is infinite: E = 0.
    EXPECT_EQ(fluid.getCVoigtInverse()(0, 0), std::numeric_limits<double>::infinity());
    // The off-diagonal entry is -nu/E, so dividing by zero gives infinity with a minus sign.
    EXPECT_EQ(fluid.getCVoigtInverse()(0, 1), -std::numeric_limits<double>::infinity());
}

TEST(FluidMaterialsTest, CompressibleFluidWithThermalExpansion)
{
    CompressibleFluidWithThermalExpansion fluid(
        "gas", parameters("<K><value>3</value></K><alpha><value>1e-5</value></alpha>"), 1, nullptr, nullptr, nullptr,
        nullptr);
    EXPECT_TRUE(fluid.hasThermalExpansion());
    // With an expansion coefficient the stress at zero strain is not zero, so the law is affine in
    // the strain but not linear. The law without "alpha" further down is linear again.
    EXPECT_FALSE(fluid.isLinearStrain());
    EXPECT_TRUE(fluid.isAffineLinearStrain());
    VoigtVector th;
    // alpha times the temperature argument is 1e-5 * 10 = 1e-4 on each normal component; expansion
    // causes no shear.
    fluid.thermalStrain(0, 0, 0, 0, 10.0, th);
    EXPECT_TRUE(th.isApprox(voigt({1e-4, 1e-4, 1e-4, 0, 0, 0}), 1e-15));
    Tensor3x3 t;
    fluid.thermalStrain(0, 0, 0, 0, 10.0, t);
    EXPECT_NEAR(t(1, 1), 1e-4, 1e-19);
    EXPECT_EQ(t(0, 1), 0.0);
    // Free expansion leaves no pressure; a compression beyond it does.
    VoigtVector s;
    fluid.S(0, 0, 0, 0, 10.0, th, s);
    EXPECT_LT(s.norm(), 1e-18);
    // Only the strain beyond the thermal part counts: its trace is -1e-3, so the pressure term is
    // 3 * -1e-3 = -3e-3.
    fluid.S(0, 0, 0, 0, 10.0, VoigtVector(th - voigt({1e-3, 0, 0, 0, 0, 0})), s);
    EXPECT_NEAR(s[0], -3e-3, 1e-15);

    CompressibleFluidWithThermalExpansion cold("gas", parameters("<K><value>3</value></K>"), 1, nullptr, nullptr,
                                               nullptr, nullptr);
    EXPECT_FALSE(cold.hasThermalExpansion());
    EXPECT_TRUE(cold.isLinearStrain() && cold.isLinearStress() && cold.isLinearPolarization() &&
                cold.isLinearEigenstrain());
}

// A missing modulus is reported and read as 0; a missing "alpha" is no error.
TEST(FluidMaterialsTest, MissingModulusIsReportedAndReadAsZero)
{
    ::testing::internal::CaptureStderr();
    IncompressibleFluid water("water", parameters(""), 1, nullptr, nullptr, nullptr, nullptr);
    // The whole captured text is compared, so a second message or a missing line end would fail as
    // well. The capture has to start before the law is built, since the constructor does the
    // reporting.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Problem reading the parameter eta\n");
    EXPECT_EQ(water.getE(), 0.0);
    EXPECT_EQ(water.getMu(), 0.0);
    // With E = 0 the quotient for lambda is 0/0, hence NaN where a positive eta gives infinity.
    EXPECT_TRUE(std::isnan(water.getLambda()));

    ::testing::internal::CaptureStderr();
    CompressibleFluidWithThermalExpansion gas("gas", parameters(""), 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Problem reading the parameter K\n");
    for (int k = 0; k < 6; ++k)
        for (int l = 0; l < 6; ++l)
            EXPECT_EQ(gas.getCVoigt()(k, l), 0.0) << k << " " << l;
    EXPECT_FALSE(gas.hasThermalExpansion());
}

std::unique_ptr<MooneyRivlinMaterial> mooneyRivlin(double e, double nu)
{
    // std::to_string writes six decimals, so 0.35 arrives as 0.350000, and a modulus with finer
    // digits would be rounded before the law reads it.
    return std::make_unique<MooneyRivlinMaterial>(
        "rubber",
        parameters("<E><value>" + std::to_string(e) + "</value></E><nu><value>" + std::to_string(nu) +
                   "</value></nu>"),
        1, nullptr, nullptr, nullptr, nullptr);
}

TEST(MooneyRivlinMaterialTest, ModuliAndTheStressOfADilation)
{
    const auto law = mooneyRivlin(210, 0.3);
    // mu = 210 / (2 * 1.3) and K = 210 / (3 * 0.4) = 175.
    EXPECT_NEAR(law->getMu(), 80.76923076923077, 1e-12);
    EXPECT_NEAR(law->bulkModulus(), 175.0, 1e-12);

    // E = 0: no stress, tangent K dd + mu (dd + dd).
    Tensor3x3 s;
    law->SecondPK(0, 0, 0, 0, Tensor3x3(), s);
    EXPECT_LT(s.norm(), 1e-13);
    const Matrix9x9 c0 = law->dSdE(0, 0, 0, 0, Tensor3x3(), Tensor3x3());
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) {
                    // The comparisons act as Kronecker deltas. Entry 0000 is 175 + 2 mu, about
                    // 336.5, entry 0011 is 175 and entry 0101 is mu.
                    const double expected = 175.0 * (i == j) * (k == l) +
                                            law->getMu() * ((i == k) * (j == l) + (i == l) * (j == k));
                    EXPECT_NEAR(c0(3 * i + j, 3 * k + l), expected, 1e-12);
                }

    // A pure dilation E = e I: C = (1 + 2e) I, J = (1 + 2e)^(3/2).
    const double e = 0.05, c = 1 + 2 * e, J = std::pow(c, 1.5);
    Tensor3x3 dilation;
    dilation(0, 0) = dilation(1, 1) = dilation(2, 2) = e;
    law->SecondPK(0, 0, 0, 0, dilation, s);
    // For e = 0.05, c is 1.1 and J about 1.1537, so the shear part gives about 7.34 and the volume
    // part about 28.21, together 35.55.
    const double expected = law->getMu() * (1 - 1 / c) + 175.0 * J * (J - 1) / c;
    EXPECT_NEAR(s(0, 0), expected, 1e-12);
    EXPECT_NEAR(s(2, 2), expected, 1e-12);
    EXPECT_NEAR(s(0, 1), 0.0, 1e-15);
}

// The tangent is the derivative of the stress: the central difference over
// a symmetric perturbation of each strain pair.
TEST(MooneyRivlinMaterialTest, TangentIsTheCentralDifferenceOfTheStress)
{
    const auto law = mooneyRivlin(3.0, 0.35);
    Tensor3x3 E;
    E << 0.08, 0.03, -0.02, 0.03, -0.05, 0.04, -0.02, 0.04, 0.12;
    const Matrix9x9 tangent = law->dSdE(0, 0, 0, 0, Tensor3x3(), E);
    const double h = 1e-6;
    for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) {
            Tensor3x3 plus = E, minus = E;
            // An off-diagonal pair is moved by h/2 on both sides to keep the strain symmetric. The
            // two halves add up to h times one tangent entry, since the entries for kl and lk are
            // equal, so the divisor 2h fits both cases. On the diagonal the second update adds 0,
            // or the entry would move twice.
            const double d = k == l ? h : h / 2;
            plus(k, l) += d;
            plus(l, k) += k == l ? 0 : d;
            minus(k, l) -= d;
            minus(l, k) -= k == l ? 0 : d;
            Tensor3x3 sPlus, sMinus;
            law->SecondPK(0, 0, 0, 0, plus, sPlus);
            law->SecondPK(0, 0, 0, 0, minus, sMinus);
            for (int r = 0; r < 9; ++r)
                EXPECT_NEAR(tangent(r, 3 * k + l), (sPlus[r] - sMinus[r]) / (2 * h), 1e-7) << r << "," << k << l;
        }
    EXPECT_TRUE(tangent.isApprox(tangent.transpose(), 1e-14));
    EXPECT_FALSE(law->isLinearDeformationGradient());
}

// The deformation-gradient side of the tangent: dP/dF (the material part
// through dS/dE and the geometric part S) is the central difference of
// P = F S(E(F)) over each of the nine entries of a general F, rotation and
// shear included.
TEST(MooneyRivlinMaterialTest, FirstPiolaTangentIsTheCentralDifferenceOfTheFirstPiolaStress)
{
    const auto law = mooneyRivlin(3.0, 0.35);
    Tensor3x3 F;
    // The determinant is about 1.145, so this is an admissible deformation with positive volume.
    F << 1.12, 0.07, -0.15, -0.04, 0.93, 0.21, 0.18, -0.09, 1.05;
    Matrix9x9 tangent;
    law->dPdF(0, 0, 0, 0, F, F, tangent);
    const double h = 1e-6;
    // The tolerance is taken relative to the largest tangent entry, found by walking all 81
    // entries row by row.
    double scale = 0.0;
    for (int r = 0; r < 81; ++r)
        scale = std::max(scale, std::fabs(tangent(r / 9, r % 9)));
    for (int c = 0; c < 9; ++c) {
        Tensor3x3 plus = F, minus = F;
        // The nine entries of F are independent, so one entry moves by the full h, without the
        // halving a symmetric strain needs.
        plus[c] += h;
        minus[c] -= h;
        Tensor3x3 pPlus, pMinus;
        law->FirstPK(0, 0, 0, 0, plus, pPlus);
        law->FirstPK(0, 0, 0, 0, minus, pMinus);
        for (int r = 0; r < 9; ++r)
            EXPECT_NEAR(tangent(r, c), (pPlus[r] - pMinus[r]) / (2 * h), 1e-6 * scale) << r << "," << c;
    }
    // Not symmetric in general (rotation), but major-symmetric as the
    // second derivative of a stored energy.
    EXPECT_TRUE(tangent.isApprox(tangent.transpose(), 1e-10));
}

TEST(TensorRotationTest, KroneckerSquareTurnsATensorAsRTRt)
{
    Matrix9x9 qx, qz, back;
    TensorRotation::aboutX(qx, 0.0);
    TensorRotation::aboutZ(qz, 0.0);
    // The tolerance is zero: at angle 0 the entries must be exactly 0 and 1.
    EXPECT_TRUE(qx.isIdentity(0));
    EXPECT_TRUE(qz.isIdentity(0));

    const double a = 0.7;
    TensorRotation::aboutZ(qz, a);
    TensorRotation::aboutZ(back, -a);
    EXPECT_TRUE(Matrix9x9(qz * back).isIdentity(1e-15));
    EXPECT_TRUE(Matrix9x9(qz * qz.transpose()).isIdentity(1e-15));
    const double c = std::cos(a), s = std::sin(a);
    // Here R has rows (c, s, 0), (-s, c, 0), (0, 0, 1) and entry (3i + j, 3k + l) is R_ik R_jl.
    // Row 4, column 1 is therefore R_10 R_11 = -s c.
    EXPECT_NEAR(qz(0, 0), c * c, 1e-16);
    EXPECT_NEAR(qz(0, 1), c * s, 1e-16);
    EXPECT_NEAR(qz(4, 0), s * s, 1e-16);
    EXPECT_NEAR(qz(4, 1), -c * s, 1e-16);

    // Q_x(pi/2) takes T_yy to T_zz.
    TensorRotation::aboutX(qx, std::numbers::pi / 2);
    // A quarter turn in either sense gives this result, because the sign of the axis cancels in
    // the product. The sense is fixed by the general tensor below.
    Tensor3x3 t;
    t(1, 1) = 1.0;
    const Tensor3x3 turned = Tensor3x3(qx * t);
    Tensor3x3 zz;
    zz(2, 2) = 1.0;
    EXPECT_LT((turned - zz).norm(), 1e-15);

    // Against R T R^T for a general tensor.
    Eigen::Matrix3d R;
    R << 1, 0, 0, 0, std::cos(0.4), std::sin(0.4), 0, -std::sin(0.4), std::cos(0.4);
    TensorRotation::aboutX(qx, 0.4);
    Eigen::Matrix3d T;
    T << 1, 2, 3, 4, 5, 6, 7, 8, 10;
    const Eigen::Matrix3d expected = R * T * R.transpose();
    Tensor3x3 tv;
    for (int i = 0; i < 9; ++i)
        tv[i] = T(i / 3, i % 3);
    const Tensor3x3 out = Tensor3x3(qx * tv);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(out[i], expected(i / 3, i % 3), 1e-14);
}

// The right-handed forms: entry (3i + j, 3k + l) = R_ik R_jl and the effect
// R X R^T on a general (non-symmetric) tensor, and the opposite sense of the
// TensorRotation forms.
TEST(TensorRotationTest, RightHandedFormsAreTheKroneckerSquareOfR)
{
    Eigen::Matrix3d X;
    X << 0.3, -1.2, 0.8, 2.1, -0.4, 0.9, -0.7, 1.6, 1.1;
    Tensor3x3 xv;
    for (int i = 0; i < 9; ++i)
        xv[i] = X(i / 3, i % 3);
    for (double t : {0.3, -1.1}) {
        const double c = std::cos(t), s = std::sin(t);
        Eigen::Matrix3d rx, rz;
        rx << 1, 0, 0, 0, c, -s, 0, s, c;
        rz << c, -s, 0, s, c, 0, 0, 0, 1;
        const struct
        {
            void (*fill)(Matrix9x9&, double);
            void (*opposite)(Matrix9x9&, double);
            // Refers to the rx or rz of the current angle, so the table has to be built anew
            // inside the loop.
            const Eigen::Matrix3d& r;
        } cases[] = {{&rotationAboutX, &TensorRotation::aboutX, rx}, {&rotationAboutZ, &TensorRotation::aboutZ, rz}};
        for (const auto& k : cases) {
            Matrix9x9 q, opposite;
            // The matrix starts filled with a value no entry can take, so an entry that the fill
            // function leaves unwritten, even one that should be 0, fails the check below.
            q.setConstant(42.0);
            k.fill(q, t);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    for (int m = 0; m < 3; ++m)
                        for (int l = 0; l < 3; ++l)
                            EXPECT_NEAR(q(3 * i + j, 3 * m + l), k.r(i, m) * k.r(j, l), 1e-15);
            const Eigen::Matrix3d expected = k.r * X * k.r.transpose();
            const Tensor3x3 out = Tensor3x3(q * xv);
            for (int i = 0; i < 9; ++i)
                EXPECT_NEAR(out[i], expected(i / 3, i % 3), 1e-14) << t;
            // Reversing the angle flips the sign of the sine only, which turns one sense into the
            // other, so both families must give the same matrix.
            k.opposite(opposite, -t);
            EXPECT_LT((q - opposite).cwiseAbs().maxCoeff(), 1e-15) << t;
        }
    }
}

}  // namespace
}  // namespace tessaro::fft
