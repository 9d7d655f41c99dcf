#include "tools/fftsolver/driver/FiniteStrainOutputs.h"

#include "tools/fftsolver/fields/DeformationGradientImage.h"
#include "tools/fftsolver/materials/NeoHookeMaterial.h"
#include "tools/fftsolver/materials/tests/SteppingNeoHooke.h"
#include "tools/fftsolver/materials/SoftMaterial.h"
#include "tools/fftsolver/output/ResultFiles.h"
#include "tools/fftsolver/output/VtiReader.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>

namespace tessaro::fft {
namespace {

using Matrix3 = Eigen::Matrix3d;

// A general, non-symmetric deformation gradient (det F > 0).
Matrix3 generalF()
{
    Matrix3 F;
    F << 1.10, 0.07, -0.03, -0.05, 0.95, 0.12, 0.02, -0.08, 1.04;
    return F;
}

// The neo-Hooke second Piola-Kirchhoff stress mu (I - C^-1) + lambda ln J C^-1.
Matrix3 neoHookeS(const Matrix3& F, double lambda, double mu)
{
    const Matrix3 Ci = (F.transpose() * F).inverse();
    return mu * (Matrix3::Identity() - Ci) + lambda * std::log(F.determinant()) * Ci;
}

// Voigt order 11, 22, 33, 23, 13, 12 of a symmetric tensor.
std::array<double, 6> voigt(const Matrix3& t)
{
    return {t(0, 0), t(1, 1), t(2, 2), t(1, 2), t(0, 2), t(0, 1)};
}

// A 4 x 3 x 2 grid of neo-Hooke voxels (E 1, nu 0.3) whose last x layer is
// soft, every point holding F, with its deformation-gradient context.
struct UniformGradient
{
    test::SchemeGrid grid{4, 3, 2};
    std::vector<std::unique_ptr<DiscretizedElasticMaterial>> laws;
    std::unique_ptr<DeformationGradientImage> field;
    double lambda = 0.3 / (1.3 * 0.4), mu = 1.0 / 2.6;

    explicit UniformGradient(const Matrix3& F)
    {
        auto neoHooke = std::make_unique<NeoHookeMaterial>();
        neoHooke->setLameParameters(lambda, mu);
        laws.push_back(std::move(neoHooke));
        laws.push_back(std::make_unique<SoftMaterial>());
        for (std::uint64_t j = 0; j < 3; ++j)
            for (std::uint64_t k = 0; k < 2; ++k)
                grid.at(3, j, k) = 1;
        SchemeContext& c = grid.context;
        c.strainBased = true;
        c.colours.data = grid.colours.data();
        c.colours.sliceStride = 3 * 2;
        c.colours.rowStride = 2;
        c.colours.sliceEnd = 4;
        c.colours.rows = 3;
        c.colours.columns = 2;
        c.lengths.h[0] = 0.5;
        c.lengths.h[1] = 1.0;
        c.lengths.h[2] = 2.0;
        for (std::size_t k = 0; k < laws.size(); ++k) {
            SmallStrainLaw entry;
            entry.law = laws[k].get();
            entry.linear = false;
            c.lawStorage.push_back(entry);
            c.presentColours.push_back(static_cast<unsigned char>(k));
        }
        for (std::size_t k = 0; k < laws.size(); ++k)
            c.laws[k] = &c.lawStorage[k];
        auto rule = std::make_shared<QuadratureRule>();
        field = std::make_unique<DeformationGradientImage>(4, 3, 2, rule, rule, "E");
        field->createPlans("Estimate");
        for (std::uint64_t i = 0; i < 4; ++i)
            for (std::uint64_t j = 0; j < 3; ++j)
                for (std::uint64_t k = 0; k < 2; ++k)
                    for (std::uint64_t m = 0; m < 9; ++m)
                        field->valueAt(0, m, i, j, k) = F(int(m / 3), int(m % 3));
    }
};

// Every voxel's result values are the closed forms of F: the Green-Lagrange
// strain (zero in the soft phase), the second Piola-Kirchhoff stress of the
// law, the Cauchy stress on the deformed geometry; the displacement is the
// affine map of F - I at the positions i - n/2, the mean gradient F - I. The solution is back after the displacement.
TEST(FiniteStrainOutputsTest, ResultValuesAreTheClosedFormsOfAUniformGradient)
{
    ASSERT_TRUE(initFftThreads());
    const Matrix3 F = generalF();
    UniformGradient u(F);
    u.field->setStepFile("step.zuz", true);
    const auto mean = std::make_shared<Tensor9>();
    const ResultSource source = finiteStrainResultSource(*u.field, u.grid.context, "Average", {}, mean, false);
    const ResultSource deformed = finiteStrainResultSource(*u.field, u.grid.context, "Average", {}, mean, true);
    EXPECT_EQ(source.primaryName, "GreenLagrangeStrain");
    EXPECT_EQ(source.dualName, "SecondPKStress");
    EXPECT_TRUE(source.primaryIsStrain);

    const Matrix3 E = 0.5 * (F.transpose() * F - Matrix3::Identity());
    const Matrix3 S = neoHookeS(F, u.lambda, u.mu);
    const Matrix3 sigma = F * S * F.transpose() / F.determinant();
    const std::array<double, 6> e = voigt(E), s = voigt(S), c = voigt(sigma);
    for (std::uint64_t i = 0; i < 4; ++i)
        for (std::uint64_t j = 0; j < 3; ++j)
            for (std::uint64_t k = 0; k < 2; ++k) {
                const bool soft = i == 3;
                double strain[6], stress[6], cauchy[6];
                source.primaryValue(0, i, j, k, soft ? 1 : 0, strain);
                source.dualValue(0, i, j, k, soft ? 1 : 0, stress);
                deformed.dualValue(0, i, j, k, soft ? 1 : 0, cauchy);
                for (int m = 0; m < 6; ++m) {
                    EXPECT_NEAR(strain[m], soft ? 0.0 : e[m], 1e-12) << i << j << k << m;
                    EXPECT_NEAR(stress[m], soft ? 0.0 : s[m], 1e-12) << i << j << k << m;
                    EXPECT_NEAR(cauchy[m], soft ? 0.0 : c[m], 1e-12) << i << j << k << m;
                }
            }

    source.prepareDisplacement();
    const std::uint64_t n[3] = {4, 3, 2};
    const double h[3] = {0.5, 1.0, 2.0};
    for (int m = 0; m < 9; ++m)
        EXPECT_NEAR((*mean)[m], F(m / 3, m % 3) - (m % 4 == 0 ? 1.0 : 0.0), 1e-14) << m;
    for (std::uint64_t i = 0; i < 4; ++i)
        for (std::uint64_t j = 0; j < 3; ++j)
            for (std::uint64_t k = 0; k < 2; ++k) {
                const std::uint64_t at[3] = {i, j, k};
                for (int r = 0; r < 3; ++r) {
                    double expected = 0.0;
                    for (int a = 0; a < 3; ++a)
                        expected += h[a] * (F(r, a) - (r == a ? 1.0 : 0.0)) * (double(at[a]) - 0.5 * double(n[a]));
                    EXPECT_NEAR(u.field->valueAt(0, std::uint64_t(r), i, j, k), expected, 1e-12) << i << j << k << r;
                }
            }
    source.restoreSolution();
    EXPECT_EQ(u.field->valueAt(0, 1, 2, 1, 1), F(0, 1));
}

// The stress values are the laws' answers from the identity, the state the
// steps evaluate them from, not from F itself (zero for a law that sees
// its step).
TEST(FiniteStrainOutputsTest, StressValuesTakeTheLawsFromTheIdentity)
{
    const Matrix3 F = generalF();
    UniformGradient u(F);
    test::SteppingNeoHooke law;
    law.setLameParameters(u.lambda, u.mu);
    u.grid.context.lawStorage[0].law = &law;
    const auto mean = std::make_shared<Tensor9>();
    const ResultSource source = finiteStrainResultSource(*u.field, u.grid.context, "Average", {}, mean, false);
    const ResultSource deformed = finiteStrainResultSource(*u.field, u.grid.context, "Average", {}, mean, true);
    const Matrix3 S = neoHookeS(F, u.lambda, u.mu);
    const std::array<double, 6> s = voigt(S), c = voigt(Matrix3(F * S * F.transpose() / F.determinant()));
    double stress[6], cauchy[6];
    source.dualValue(0, 1, 2, 0, 0, stress);
    deformed.dualValue(0, 1, 2, 0, 0, cauchy);
    for (int m = 0; m < 6; ++m) {
        EXPECT_NEAR(stress[m], s[m], 1e-12) << m;
        EXPECT_NEAR(cauchy[m], c[m], 1e-12) << m;
    }
}

// A uniform F in one law is in equilibrium: no divergence of its stress; a
// gradient varying along x is not, by the Fourier derivative of its stress.
TEST(FiniteStrainOutputsTest, ResiduumIsTheRelativeDivergenceOfTheFirstPiolaKirchhoffStress)
{
    ASSERT_TRUE(initFftThreads());
    UniformGradient u(generalF());
    u.grid.colours.assign(u.grid.colours.size(), 0);
    EXPECT_LT(finiteStrainRelativeResiduum(*u.field, u.grid.context), 1e-14);
    EXPECT_EQ(u.field->getStateCode(), SolutionBufferState::Divergence);

    // Every voxel neo-Hooke, F11 = 1 + a cos(2 pi x / 4) (x = i h): P11 of
    // the law varies along x, its divergence is dP11/dx in component 0.
    UniformGradient v(Matrix3::Identity());
    v.grid.colours.assign(v.grid.colours.size(), 0);
    const double a = 0.02;
    for (std::uint64_t i = 0; i < 4; ++i)
        for (std::uint64_t j = 0; j < 3; ++j)
            for (std::uint64_t k = 0; k < 2; ++k)
                v.field->valueAt(0, 0, i, j, k) = 1.0 + a * std::cos(2.0 * 3.141592653589793 * double(i) / 4.0);
    const auto P11 = [&](double f) { return v.lambda * std::log(f) / f + v.mu * (f - 1.0 / f); };
    // P11 at x = 0, 1, 2, 3 (f = 1 + a, 1, 1 - a, 1) is p0, 0, p2, 0: its
    // discrete Fourier derivative on four points, the Nyquist term dropped,
    // is -(p0 - p2) / 2 * (2 pi / (4 h)) * sin(2 pi i / 4). The mean stress
    // is (P11, P22, P33) = ((p0 + p2) / 4, lambda ln(1 - a^2) / 4 twice).
    const double p0 = P11(1.0 + a), p2 = P11(1.0 - a);
    const double k = 2.0 * 3.141592653589793 / (4.0 * 0.5);
    const double amplitude = (p0 - p2) / 2.0 * k;
    // sin^2 over the four layers sums to 2, each layer of 6 voxels.
    const double divergenceNorm = std::sqrt(6.0 * 2.0 * amplitude * amplitude);
    const double lateral = v.lambda * std::log(1.0 - a * a) / 4.0;
    const double meanNorm = std::sqrt(std::pow((p0 + p2) / 4.0, 2) + 2.0 * lateral * lateral);
    const double expected = divergenceNorm / (24.0 * meanNorm);
    EXPECT_NEAR(finiteStrainRelativeResiduum(*v.field, v.grid.context), expected, 1e-10 * expected);
    for (std::uint64_t i = 0; i < 4; ++i)
        EXPECT_NEAR(v.field->valueAt(0, 0, i, 1, 1), -amplitude * std::sin(2.0 * 3.141592653589793 * double(i) / 4.0),
                    1e-12)
            << i;
}

// A Newton correction's residuum: the divergence of its stress increment
// A dF at the stretched state F = diag(f, 1, 1), relative to the mean P
// there. With dF11 = a cos(2 pi x / 4) only, (div A dF)_0 = d/dx of
// A1111 dF11, A1111 = mu (1 + 1/f^2) + lambda (1 - ln f) / f^2 for the
// neo-Hooke law; |<P>|^2 = P11^2 + 2 (lambda ln f)^2.
TEST(FiniteStrainOutputsTest, CorrectionResiduumIsTheDivergenceOfItsStressIncrement)
{
    ASSERT_TRUE(initFftThreads());
    const double f = 1.1, a = 0.01;
    Matrix3 stretch = Matrix3::Identity();
    stretch(0, 0) = f;
    UniformGradient base(stretch);
    base.grid.colours.assign(base.grid.colours.size(), 0);
    UniformGradient d(Matrix3::Zero());
    d.grid.colours.assign(d.grid.colours.size(), 0);
    for (std::uint64_t i = 0; i < 4; ++i)
        for (std::uint64_t j = 0; j < 3; ++j)
            for (std::uint64_t k = 0; k < 2; ++k)
                d.field->valueAt(0, 0, i, j, k) = a * std::cos(2.0 * 3.141592653589793 * double(i) / 4.0);
    const double lambda = base.lambda, mu = base.mu;
    const double A = mu * (1 + 1 / (f * f)) + lambda * (1 - std::log(f)) / (f * f);
    const double P11 = mu * (f - 1 / f) + lambda * std::log(f) / f, P22 = lambda * std::log(f);
    const double k = 2.0 * 3.141592653589793 / (4.0 * 0.5);
    // sin^2 over the four layers sums to 2, each layer of 6 voxels.
    const double divergenceNorm = std::sqrt(6.0 * 2.0) * k * A * a;
    const double expected = divergenceNorm / (24.0 * std::sqrt(P11 * P11 + 2 * P22 * P22));
    EXPECT_NEAR(d.field->relativeDivergenceOfCorrection(d.grid.context, nullptr, *base.field), expected,
                1e-9 * expected);
    EXPECT_EQ(d.field->getStateCode(), SolutionBufferState::Divergence);
    // The measure goes through the generic entry of the stop tests as well.
    UniformGradient zero(Matrix3::Zero());
    zero.grid.colours.assign(zero.grid.colours.size(), 0);
    EXPECT_EQ(relativeDivergenceCorrection(*zero.field, nullptr, *base.field, zero.grid.context), 0.0);
}

// Written as a .vti and a .zur, the result fields carry the formulation's
// names: nine components per tensor in the .vti (row by row, symmetric),
// six in the .zur, the strain in "1" and the stress in the unit given.
TEST(FiniteStrainOutputsTest, ResultFilesHoldTheGreenLagrangeStrainAndTheSecondPiolaKirchhoffStress)
{
    ASSERT_TRUE(initFftThreads());
    const Matrix3 F = generalF();
    UniformGradient u(F);
    u.field->setStepFile("step.zuz", true);
    ResultFileContext context;
    context.source = finiteStrainResultSource(*u.field, u.grid.context, "Average", {}, std::make_shared<Tensor9>(),
                                              false);
    context.selection.primary.fill(true);
    context.selection.dual.fill(true);
    context.selection.dualMises = true;
    u.field->writeVtiFields("res.vti", ResultGrid{}, context, false);

    VtiReader reader("res.vti");
    std::vector<std::string> names;
    for (const auto& array : reader.arrays())
        names.push_back(array.name);
    EXPECT_EQ(names, (std::vector<std::string>{"GreenLagrangeStrain", "SecondPKStress", "vonMisesSecondPKStress"}));
    const Matrix3 E = 0.5 * (F.transpose() * F - Matrix3::Identity());
    const Matrix3 S = neoHookeS(F, u.lambda, u.mu);
    for (const auto& [name, t] : {std::pair<std::string, Matrix3>{"GreenLagrangeStrain", E}, {"SecondPKStress", S}}) {
        reader.readField(name);
        EXPECT_EQ(reader.selected().components, 9u) << name;
        for (std::uint64_t m = 0; m < 9; ++m)
            EXPECT_NEAR(reader.valueAt<double>(m, 1, 2, 1), t(int(m / 3), int(m % 3)), 1e-7) << name << m;
    }
}

}  // namespace
}  // namespace tessaro::fft
