#include "tools/fftsolver/kernels/StrainStressKernels.h"

#include "tools/fftsolver/kernels/FftPlans.h"
#include "tools/fftsolver/kernels/tests/SmallStrainTestLaws.h"
#include "tools/fftsolver/tensors/VoigtMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::kernels;
using tessaro::fft::test::IsotropicLaw;

const double weights2[2] = {0.5, 0.5};

// A transformed two-point field of 4 × 3 × 2 voxels whose zero-frequency
// coefficients hold N times the given point means.
struct MeanField
{
    FieldView field = fftFieldLayout(nullptr, 6, 4, 3, 2, 2, weights2);
    std::vector<double> storage = std::vector<double>(field.size, 0.0);
    static constexpr double voxels = 24.0;

    MeanField(const Vector6& mean0, const Vector6& mean1)
    {
        field.data = storage.data();
        for (int m = 0; m < 6; ++m) {
            field.coefficient(0, 0, 0, 0)[2 * m] = voxels * mean0[m];
            field.coefficient(0, 0, 0, 1)[2 * m] = voxels * mean1[m];
            field.coefficient(0, 0, 0, 1)[2 * m + 1] = 3.0;  // imaginary parts are not read
        }
    }
};

std::array<double, 9> rotationAboutZ(double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
    return {c, -s, 0, s, c, 0, 0, 0, 1};
}

Matrix9x9 shearTensorOf(const IsotropicLaw& law)
{
    VoigtMatrix c;
    c.setIsotropicStiffness(law.lambda, law.mu);
    Matrix9x9 k;
    c.toTensor9x9Shear(k);
    return k;
}

// All nine components strain-controlled: the rotated load MᵀTM, whatever
// the mean. For T = e_x ⊗ e_x and M a turn of 30° about z the row (c, −s, 0)
// of M gives T'xx = c², T'yy = s², γ'xy = −2cs.
TEST(MixedControlTest, StrainControlGivesTheRotatedLoadWhateverTheMean)
{
    MixedControlInputs in;
    in.load = {1, 0, 0, 0, 0, 0};
    in.coordinateSystem = rotationAboutZ(30);
    mixedControlOperators({true, true, true, true, true, true, true, true, true}, in);
    in.K = shearTensorOf({2.0, 1.0});
    const Vector6 expected{0.75, 0.25, 0.0, 0.0, 0.0, -std::sqrt(3.0) / 2};
    const MeanField field({5, -1, 2, 0.3, 0.1, 7}, {0, 0, 0, 0, 0, 0});
    const auto out = StrainImage::mixedControlMeanValues(in, field.field, MeanField::voxels);
    ASSERT_EQ(out.size(), 2u);
    for (int l = 0; l < 2; ++l)
        for (int m = 0; m < 6; ++m)
            EXPECT_NEAR(out[l][m], expected[m], 1e-15) << l << " " << m;
    // The rotated selections are the identity and zero again.
    EXPECT_NEAR((in.P - Matrix9x9::Identity()).norm(), 0.0, 1e-15);
    EXPECT_EQ(in.Q.norm(), 0.0);
}

// All components stress-controlled on the reference medium: the entry is
// the strain whose reference stress is the load less the point's mean
// polarization; each point gets its own. The load's shear entries are
// stresses, met at their own value.
TEST(MixedControlTest, StressControlGivesTheReferenceStrainOfEachPointsMean)
{
    const IsotropicLaw c0{1.5, 0.75};
    MixedControlInputs in;
    in.load = {1.0, -0.5, 0.25, 0.0, 0.0, 0.4};
    mixedControlOperators({}, in);
    in.K = shearTensorOf(c0);
    const Vector6 mean0{1.0, -0.5, 0.25, 0.0, 0.0, 0.4};   // polarization equal to the load
    const MeanField field(mean0, {0.5, 0.0, 0.0, 0.0, 0.0, 0.0});
    const auto out = StrainImage::mixedControlMeanValues(in, field.field, MeanField::voxels);
    for (int m = 0; m < 6; ++m)
        EXPECT_NEAR(out[0][m], 0.0, 1e-14) << m;
    Vector6 stress;
    c0.stress(out[1], stress);
    const Vector6 expected{0.5, -0.5, 0.25, 0.0, 0.0, 0.4};
    for (int m = 0; m < 6; ++m)
        EXPECT_NEAR(stress[m], expected[m], 1e-14) << m;
    // γxy = τxy/μ0 for the unloaded point's shear.
    EXPECT_NEAR(out[1][5], 0.4 / 0.75, 1e-14);
}

// Strain-controlled ε_xx and shears, stress-free y and z: the reference's
// lateral contraction comes out and the shears keep their zero load.
TEST(MixedControlTest, MixedLoadKeepsStrainComponentsAndMeetsStressOnes)
{
    const IsotropicLaw c0{1.5, 0.75};
    MixedControlInputs in;
    // ε_xx prescribed 0.01; σ_yy = σ_zz = 0 (uniaxial strain-stress mix); shears strain 0.
    in.load = {0.01, 0.0, 0.0, 0.0, 0.0, 0.0};
    mixedControlOperators({true, true, true, true, false, true, true, true, false}, in);
    in.K = shearTensorOf(c0);
    const MeanField field({0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0});
    const auto out = StrainImage::mixedControlMeanValues(in, field.field, MeanField::voxels);
    Vector6 stress;
    c0.stress(out[0], stress);
    EXPECT_NEAR(out[0][0], 0.01, 1e-15);
    EXPECT_NEAR(stress[1], 0.0, 1e-15);
    EXPECT_NEAR(stress[2], 0.0, 1e-15);
    // Lateral contraction of the reference: ε_yy = −λ/(2(λ + μ)) ε_xx.
    EXPECT_NEAR(out[0][1], -1.5 / (2 * 2.25) * 0.01, 1e-15);
    for (int m = 3; m < 6; ++m)
        EXPECT_NEAR(out[0][m], 0.0, 1e-16);
}

TEST(MixedControlTest, StressFieldTakesStressLoadsAndReferenceStressOfStrainOnes)
{
    const IsotropicLaw c0{1.5, 0.75};
    MixedControlInputs in;
    in.load = {1.0, 2.0, 3.0, 0.4, 0.5, 0.6};
    in.coordinateSystem = rotationAboutZ(90);
    in.K = shearTensorOf(c0);
    const MeanField field({9, 9, 9, 9, 9, 9}, {1, 0, 0, 0, 0, 0});
    // Stress-controlled throughout: the load turned a quarter about z
    // (x and y swap, the xz and yz shears swap with a sign).
    mixedControlOperators({}, in);
    auto out = StressImage::mixedControlMeanValues(in, field.field, MeanField::voxels);
    const Vector6 turned{2.0, 1.0, 3.0, -0.5, 0.4, -0.6};
    for (int l = 0; l < 2; ++l)
        for (int m = 0; m < 6; ++m)
            EXPECT_NEAR(out[l][m], turned[m], 1e-15) << l << " " << m;
    // Strain-controlled, no rotation: K·(T' − A) with A the halved mean.
    in.coordinateSystem = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    in.load = {1, 0, 0, 0, 0, 0};
    mixedControlOperators({true, true, true, true, true, true, true, true, true}, in);
    out = StressImage::mixedControlMeanValues(in, field.field, MeanField::voxels);
    const Vector6 expected{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};   // point 1: mean equals the load
    for (int m = 0; m < 6; ++m)
        EXPECT_NEAR(out[1][m], expected[m], 1e-15) << m;
    // A prescribed engineering shear strain from a strain-free mean: the
    // reference stress τxy = μ0 γxy, not twice it.
    in.load = {0, 0, 0, 0, 0, 0.4};
    const MeanField unstrained({0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0});
    out = StressImage::mixedControlMeanValues(in, unstrained.field, MeanField::voxels);
    for (int m = 0; m < 5; ++m)
        EXPECT_NEAR(out[0][m], 0.0, 1e-15) << m;
    EXPECT_NEAR(out[0][5], 0.75 * 0.4, 1e-15);
}

// One strain and one stress shear in the same load: each is read by its
// own convention, in both formulations. Strain field: γyz = 0.3 stays,
// τxy = 0.6 gives γxy = τxy/μ0. Stress field from a zero mean: τyz = μ0 γyz,
// τxy = 0.6.
TEST(MixedControlTest, EachShearOfAMixedLoadIsReadByItsOwnKind)
{
    const IsotropicLaw c0{1.5, 0.75};
    MixedControlInputs in;
    in.load = {0, 0, 0, 0.3, 0, 0.6};
    // Strain-controlled: the normals and yz (both positions).
    mixedControlOperators({true, false, false, false, true, true, false, true, true}, in);
    in.K = shearTensorOf(c0);
    const MeanField zero({0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0});
    const auto strain = StrainImage::mixedControlMeanValues(in, zero.field, MeanField::voxels);
    EXPECT_NEAR(strain[0][3], 0.3, 1e-15);
    EXPECT_NEAR(strain[0][5], 0.6 / 0.75, 1e-14);
    const auto stress = StressImage::mixedControlMeanValues(in, zero.field, MeanField::voxels);
    EXPECT_NEAR(stress[0][3], 0.75 * 0.3, 1e-15);
    EXPECT_NEAR(stress[0][5], 0.6, 1e-15);
}

}  // namespace
