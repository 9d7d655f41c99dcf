#include "tools/fftsolver/kernels/FiniteStrainFourierKernels.h"

#include "tools/fftsolver/kernels/MixedControl.h"

#include "tools/fftsolver/kernels/tests/KernelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::kernels;
using tessaro::fft::test::TeamSize;
using tessaro::fft::test::threadCounts;

Tensor9x9 isotropicTensor(double lambda, double mu)
{
    Eigen::Matrix<double, 6, 6> c = Eigen::Matrix<double, 6, 6>::Zero();
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s)
            c(r, s) = lambda + (r == s ? 2 * mu : 0.0);
    for (int r = 3; r < 6; ++r)
        c(r, r) = mu;
    return tensorFormOfVoigt(c);
}

struct NineField
{
    std::vector<double> weights, data;
    FieldView view;
    NineField(std::uint64_t ny, std::uint64_t points)
        : weights(points, 1.0 / points)
    {
        view = fftFieldLayout(nullptr, 9, 7, ny, 6, points, weights.data());
        data.resize(view.size);
        for (std::uint64_t n = 0; n < view.size; ++n)
            data[n] = std::sin(0.29 * n) * (n % 4 == 0 ? 1e5 : 1.0);
        view.data = data.data();
    }
};

// A stand-in operator: each point's values turned by a fixed 9 × 9 matrix
// depending on ξ.
auto turn = [](const GreenConstants&, const double* xi, std::uint64_t, std::uint64_t, std::uint64_t,
               const CoefficientFactors&, NinePointMatrix& re, NinePointMatrix& im) {
    Tensor9x9 a = Tensor9x9::Identity();
    a(0, 1) = xi[0];
    a(4, 2) = xi[1] - xi[2];
    re = (a * re).eval();
    im = (a * im).eval();
};

TEST(FiniteStrainFourierKernelsTest, StiffnessVariantOfTheIdentityStiffnessEqualsThePlainOne)
{
    const Tensor9x9 kPrime = isotropicTensor(0.0, 0.5);
    EXPECT_EQ(kPrime, Tensor9x9(Tensor9x9::Identity()));
    const GreenConstants r = GreenConstants::finiteStrain(0.0, 0.5);
    NineField plain(5, 2), stiff(5, 2);
    const std::vector<double> zero(plain.view.coefficient(0, 0, 0), plain.view.coefficient(0, 0, 0) + 36);
    DeformationGradientImage::greenOperatorKernel(plain.view, r, VoxelLengths{}, 0, false, turn);
    DeformationGradientImage::stiffnessGreenOperatorKernel(stiff.view, r, kPrime, VoxelLengths{}, 0, false, turn);
    EXPECT_EQ(plain.data, stiff.data);
    EXPECT_TRUE(std::equal(zero.begin(), zero.end(), plain.view.coefficient(0, 0, 0)));
    EXPECT_NE(plain.data, NineField(5, 2).data);
    // The record's finite-strain entries.
    const GreenConstants f = GreenConstants::finiteStrain(2.0, 0.5);
    EXPECT_EQ(f.values[2], 2 * 0.5 * 3.0);
    EXPECT_EQ(f.values[3], 1.0);
    EXPECT_EQ(f.values[4], 2.0 / 3.0);
}

TEST(FiniteStrainFourierKernelsTest, EveryTeamGivesTheSameBits)
{
    for (std::uint64_t ny : {5u, 1u}) {
        std::vector<double> referenceData;
        for (int n : threadCounts) {
            TeamSize team(n);
            NineField f(ny, 2);
            std::vector<double> force(fftFieldLayout(nullptr, 3, 7, ny, 6).size, 0.25);
            const FieldView forceView = fftFieldLayout(force.data(), 3, 7, ny, 6);
            DeformationGradientImage::stiffnessGreenOperatorKernel(f.view, GreenConstants::finiteStrain(1, 1),
                                                                     isotropicTensor(1.0, 0.7), VoxelLengths{}, 0,
                                                                     false, turn);
            DeformationGradientImage::externalForceKernel(
                f.view, forceView, GreenConstants::finiteStrain(1, 1), VoxelLengths{}, 0, false, false,
                [](const GreenConstants&, const double* xi, std::uint64_t, std::uint64_t, std::uint64_t,
                   const CoefficientFactors&, const double* fRe, const double* fIm, NinePointMatrix& re,
                   NinePointMatrix& im) {
                    for (Eigen::Index l = 0; l < re.cols(); ++l)
                        for (int m = 0; m < 9; ++m) {
                            re(m, l) = fRe[m % 3] * xi[m % 3];
                            im(m, l) = fIm[m % 3];
                        }
                });
            if (referenceData.empty())
                referenceData = f.data;
            EXPECT_EQ(std::memcmp(f.data.data(), referenceData.data(), f.data.size() * sizeof(double)), 0) << n;
        }
    }
}

TEST(FiniteStrainFourierKernelsDeathTest, SpecialisedBodyForceIsNotAvailable)
{
    auto run = [](std::uint64_t points) {
        NineField f(5, points);
        std::vector<double> force(fftFieldLayout(nullptr, 3, 7, 5, 6).size, 0.0);
        const FieldView forceView = fftFieldLayout(force.data(), 3, 7, 5, 6);
        if (points == 1)
            DeformationGradientImage::externalForceSpecializedKernel(f.view, forceView,
                                                                       GreenConstants::finiteStrain(1, 1),
                                                                       VoxelLengths{}, 0, false);
        else
            DeformationGradientImage::externalForceKernel(f.view, forceView, GreenConstants::finiteStrain(1, 1),
                                                            VoxelLengths{}, 0, false, true, [](auto&&...) {});
    };
    EXPECT_EXIT(tessaro::fft::test::exitLikeProgram([&] { run(1); }), testing::ExitedWithCode(1),
                "^Psi0OperatorSpecialized is not implemented yet\n$");
    EXPECT_EXIT(tessaro::fft::test::exitLikeProgram([&] { run(8); }), testing::ExitedWithCode(1),
                "^Psi0OperatorSpecialized is not implemented yet\n$");
}

// Nine components, a turn of 30° about z: T = e_x ⊗ e_y becomes the outer
// product of the first two rows of M, (c, −s, 0) and (s, c, 0).
TEST(FiniteStrainMixedControlTest, DeformationControlGivesTheRotatedLoad)
{
    const double a = std::numbers::pi / 6, c = std::cos(a), s = std::sin(a);
    FiniteStrainMixedControl control;
    control.load = {0, 1, 0, 0, 0, 0, 0, 0, 0};
    control.coordinateSystem = {c, -s, 0, s, c, 0, 0, 0, 1};
    mixedControlOperators({true, true, true, true, true, true, true, true, true}, control.coordinateSystem, control.P,
                          control.Q);
    control.K = isotropicTensor(1.0, 0.5);
    const double weights[2] = {0.5, 0.5};
    std::vector<double> data(fftFieldLayout(nullptr, 9, 2, 2, 2, 2, weights).size, 3.0);
    const FieldView f = fftFieldLayout(data.data(), 9, 2, 2, 2, 2, weights);
    const double row0[3] = {c, -s, 0}, row1[3] = {s, c, 0};
    for (const auto& entries : {ElasticityHyperelasticityImage::mixedControlMeanValues(control, f, 8.0),
                                ElasticityHyperelasticityImage::mixedControlMeanGradients(control, f, 8.0),
                                control.mixedControlMeanValues(f, 8.0)}) {
        ASSERT_EQ(entries.size(), 2u);
        for (const Vector9& e : entries)
            for (int i = 0; i < 3; ++i)
                for (int n = 0; n < 3; ++n)
                    EXPECT_NEAR(e[3 * i + n], row0[i] * row1[n], 1e-15);
    }
}

// Stress-controlled throughout: K·entry = T' − A point by point; the
// gradient form adds the identity.
TEST(FiniteStrainMixedControlTest, StressControlGivesTheReferenceResponseOfEachPoint)
{
    FiniteStrainMixedControl control;
    control.load = {1.0, 0.2, 0.0, 0.3, -0.5, 0.0, 0.0, 0.1, 0.25};
    mixedControlOperators({}, control.coordinateSystem, control.P, control.Q);
    control.K = isotropicTensor(1.0, 0.5);
    const double weights[2] = {0.5, 0.5};
    std::vector<double> data(fftFieldLayout(nullptr, 9, 2, 2, 2, 2, weights).size, 0.0);
    const FieldView f = fftFieldLayout(data.data(), 9, 2, 2, 2, 2, weights);
    for (int k = 0; k < 9; ++k)
        f.coefficient(0, 0, 0, 1)[2 * k] = 8.0 * 0.1 * k;
    const auto values = ElasticityHyperelasticityImage::mixedControlMeanValues(control, f, 8.0);
    const auto gradients = ElasticityHyperelasticityImage::mixedControlMeanGradients(control, f, 8.0);
    for (int l = 0; l < 2; ++l) {
        Vector9 expected;
        for (int k = 0; k < 9; ++k)
            expected[k] = control.load[k] - (l == 1 ? 0.1 * k : 0.0);
        EXPECT_LT((control.K * values[l] - expected).norm(), 1e-13) << l;
        EXPECT_LT((gradients[l] - values[l] - identity9()).norm(), 1e-15) << l;
    }
}

}  // namespace
