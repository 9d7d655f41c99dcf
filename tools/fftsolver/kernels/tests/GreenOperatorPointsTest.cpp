// The per-point factors and the specialised operators of several points,
// checked against closed-form symbols and against the general operators of
// the fields (assembled reference system, LU solve) fed the same symbols.

#include "tools/fftsolver/kernels/GreenOperators.h"

#include "tools/fftsolver/kernels/FiniteStrainFourierKernels.h"
#include "tools/fftsolver/kernels/StrainStressKernels.h"

#include "tools/fftsolver/fields/DiscreteGreenOperator.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/FiniteStrainGreen.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/kernels/tests/KernelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace tessaro::fft {
namespace {

using C = std::complex<double>;

// Fixes the array sizes of the tests that compare several points: three symbol entries, six Voigt
// components or nine tensor components for each point, stored point after point.
constexpr int kPoints = 8;
// Unequal weights summing to one: a mean that ignores them shows.
const double kWeights[kPoints] = {0.05, 0.1, 0.15, 0.2, 0.1, 0.15, 0.1, 0.15};
// Three different voxel lengths, so a factor divided by the length of the wrong axis gives a wrong
// number.
const double kH[3] = {0.5, 1.0, 2.0};

// One coefficient's factors as the Fourier loop fills them.
struct Frequency
{
    // Kept next to the factors because the operators take both the wave vector and what was
    // derived from it.
    double xi[3];
    CoefficientFactors factors;
};

// Builds the factors in two steps whose order matters: the three axes are filled one by one, then
// pointFactors combines them into the real and imaginary parts of the wave vector at the points.
// No product blocks are requested here, hence the null pointer.
Frequency frequencyOf(int type, const double (&xi)[3])
{
    Frequency f{{xi[0], xi[1], xi[2]}, CoefficientFactors(kPoints, type)};
    for (int d = 0; d < 3; ++d)
        FrequencySymbols::discreteWaveNumber(f.factors.axes, xi[d], kH[d], nullptr, kPoints, type, true, d);
    pointFactors(f.factors.axes, f.xi, kH, nullptr, f.factors.kRe.data(), f.factors.kIm.data(), kPoints, type, true);
    return f;
}

// Generic wave vectors, one of them with a zero component.
const double kWaves[][3] = {{0.7, -1.3, 0.4}, {2.9, 0.0, -0.6}, {-0.2, 0.35, 1.45}};

// Repackages the same factors as complex vectors, one per point, which is the form the general
// operators take. Both sides of a comparison thus start from identical symbols, and a difference
// can only come from the operators.
std::vector<Complex3> symbolsOf(int type, const Frequency& f)
{
    double re[3 * kPoints], im[3 * kPoints];
    pointFactors(f.factors.axes, f.xi, kH, nullptr, re, im, kPoints, type, true);
    std::vector<Complex3> g(kPoints);
    for (int q = 0; q < kPoints; ++q)
        for (int d = 0; d < 3; ++d)
            g[q][d] = C(re[3 * q + d], im[3 * q + d]);
    return g;
}

double largestMagnitude(const std::vector<C>& v)
{
    // Starting at 1 puts a floor under the tolerance, so expected values that are tiny or all zero
    // do not demand an impossible accuracy.
    double m = 1.0;
    for (const C& c : v)
        m = std::max(m, std::abs(c));
    return m;
}

// Compares interleaved complex values with separate real and imaginary arrays. The tolerance
// follows the largest expected entry, since small entries can be differences of large ones and
// carry the rounding error of those: with a largest magnitude of 50 each part may be off by 5e-13.
void expectClose(const std::vector<C>& expected, const double* re, const double* im, const char* what)
{
    const double tolerance = 1e-14 * largestMagnitude(expected);
    for (std::size_t m = 0; m < expected.size(); ++m) {
        EXPECT_NEAR(re[m], expected[m].real(), tolerance) << what << " entry " << m;
        EXPECT_NEAR(im[m], expected[m].imag(), tolerance) << what << " entry " << m;
    }
}

// Distinct values per point and component.
std::vector<C> pointValues(int components, double seed)
{
    std::vector<C> v(std::size_t(components) * kPoints);
    // The two parts use different frequencies, so real and imaginary values are not simple
    // multiples of each other and a swap between them is noticed.
    for (std::size_t m = 0; m < v.size(); ++m)
        v[m] = C(std::sin(seed + 1.7 * double(m)), std::cos(seed * 0.3 + 0.9 * double(m)));
    return v;
}

// Resizes its outputs, so callers can reuse the same buffers for inputs of 6 or 9 components. The
// operators under test overwrite these buffers, which is why they are filled anew from the complex
// input before such a call.
void split(const std::vector<C>& v, std::vector<double>& re, std::vector<double>& im)
{
    re.resize(v.size());
    im.resize(v.size());
    for (std::size_t m = 0; m < v.size(); ++m) {
        re[m] = v[m].real();
        im[m] = v[m].imag();
    }
}

std::array<C, 6> stiffness(const ReferenceMaterial& r, const C* e)
{
    const C trace = e[0] + e[1] + e[2];
    return {r.lambda0 * trace + 2.0 * r.mu0 * e[0], r.lambda0 * trace + 2.0 * r.mu0 * e[1],
            r.lambda0 * trace + 2.0 * r.mu0 * e[2], r.mu0 * e[3], r.mu0 * e[4], r.mu0 * e[5]};
}

// The modified wave vector of the difference schemes in closed form: the
// symbol of each scheme's gradient applied to e^{iξ·x} on a grid of voxel
// lengths h.
std::array<C, 3> closedFormWaveVector(int type, const double* xi, const double* h)
{
    double x[3];
    for (int d = 0; d < 3; ++d)
        x[d] = xi[d] * h[d];
    const C i(0.0, 1.0);
    // Phase factor of a step of one voxel along axis d; its inverse is a step back.
    const auto e = [&](int d) { return std::exp(i * x[d]); };
    std::array<C, 3> k;
    for (int d = 0; d < 3; ++d)
        switch (type) {
        // The exact derivative, independent of the voxel lengths.
        case 0:
            k[d] = i * xi[d];
            break;
        case 1:
        // Forward difference. Types 1 and 4 share this wave vector, so a difference between them
        // has to come from the operators and not from here.
        case 4:
            k[d] = (e(d) - 1.0) / h[d];
            break;
        // The central difference (e − 1/e) / 2h, which reduces to a sine and is purely imaginary.
        case 2:
            k[d] = i * std::sin(x[d]) / h[d];
            break;
        // Backward difference, the negative conjugate of the forward one for a real wave vector.
        case 3:
            k[d] = (1.0 - 1.0 / e(d)) / h[d];
            break;
        default:
            // Centre gradient of the trilinear interpolation of e^{iξ·x}.
            k[d] = (e(d) - 1.0) / h[d];
            // The difference along d is averaged over the two ends of the voxel along both other
            // axes. Where the wave does not vary along them the averages are 1 and the forward
            // difference remains.
            for (int o = 0; o < 3; ++o)
                if (o != d)
                    k[d] *= (1.0 + e(o)) / 2.0;
        }
    return k;
}

TEST(PointFactorsTest, EveryPointGetsTheModifiedWaveVectorOfItsType)
{
    const double xi[3] = {0.9, -2.1, 0.4};
    struct Case
    {
        int type;
        std::array<C, 3> k;
    };
    // Types 0 to 5 have one wave vector shared by all points, which is what the closed form can
    // express; 6 and 7 follow separately below.
    for (int type = 0; type <= 5; ++type) {
        const Case c{type, closedFormWaveVector(type, xi, kH)};
        SCOPED_TRACE(c.type);
        // Room for 27 products at each of three points, preset to −1 so that a block left
        // unwritten does not pass by accident.
        std::vector<double> blocks(27 * 3, -1.0);
        AxisFactors f[3];
        // Here the blocks are passed and the flag before the axis is false; the calls with a null
        // block pointer set it to true.
        for (int d = 0; d < 3; ++d)
            FrequencySymbols::discreteWaveNumber(f, xi[d], kH[d], blocks.data(), 3, c.type, false, d);
        double re[9], im[9];
        pointFactors(f, xi, kH, blocks.data(), re, im, 3, c.type, false);
        // The three points must agree, since the expected wave vector does not depend on q.
        for (int q = 0; q < 3; ++q)
            for (int d = 0; d < 3; ++d) {
                EXPECT_NEAR(re[3 * q + d], c.k[d].real(), 1e-14);
                EXPECT_NEAR(im[3 * q + d], c.k[d].imag(), 1e-14);
            }
        if (c.type == 0)
            continue;
        // The product blocks are those of k (the type-5 ones pointFactors' own).
        for (int q = 0; q < 3; ++q)
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) {
                    // Each point's 27 entries are three 3 × 3 blocks by rows: real · real, real ·
                    // imaginary and imaginary · imaginary. In the middle one the row index belongs
                    // to the real part, so it is not symmetric and its orientation matters: entry
                    // 9 + 3 · 0 + 1 is Re k_x · Im k_y.
                    EXPECT_NEAR(blocks[27 * q + 3 * a + b], c.k[a].real() * c.k[b].real(), 1e-14);
                    EXPECT_NEAR(blocks[27 * q + 9 + 3 * a + b], c.k[a].real() * c.k[b].imag(), 1e-14);
                    EXPECT_NEAR(blocks[27 * q + 18 + 3 * a + b], c.k[a].imag() * c.k[b].imag(), 1e-14);
                }
    }
    // The point-dependent elements leave the arrays to their operators.
    for (int type : {6, 7}) {
        AxisFactors f[3];
        for (int d = 0; d < 3; ++d)
            FrequencySymbols::discreteWaveNumber(f, xi[d], kH[d], nullptr, 1, type, true, d);
        // The value −7 is a marker: finding it afterwards shows that the call returned without
        // writing there.
        double re[3] = {-7, -7, -7}, im[3] = {-7, -7, -7};
        pointFactors(f, xi, kH, nullptr, re, im, 1, type, true);
        EXPECT_EQ(re[1], -7.0);
        EXPECT_EQ(im[2], -7.0);
    }
}

// The specialised operators of eight points against the general ones: the
// reference system assembled over the points and solved by LU.
TEST(SpecializedPointsTest, SmallStrainOperatorsMatchTheGeneralOperatorForEveryDiscretisation)
{
    ReferenceMaterial ref;
    ref.lambda0 = 1.7;
    ref.mu0 = 0.6;
    // The specialised operators take this record while the general ones take the material itself,
    // so both must come from the same λ0 and μ0.
    const GreenConstants record = ref.record();
    for (int type = 0; type <= 5; ++type)
        for (const auto& wave : kWaves) {
            SCOPED_TRACE(testing::Message() << "type " << type << " xi " << wave[0] << "," << wave[1]);
            const Frequency f = frequencyOf(type, wave);
            const std::vector<Complex3> g = symbolsOf(type, f);
            // Working buffers for the specialised operators, refilled before each use because
            // those overwrite their input with the result.
            std::vector<double> re, im;

            // Γ0 on stress-like values.
            const std::vector<C> tau = pointValues(6, 0.3 + type);
            // Receives the general result from a separate input, so tau is still intact when it is
            // split for the specialised operator.
            std::vector<C> eps(tau.size());
            discreteStrainFluctuation(ref, g.data(), kWeights, kPoints, f.xi, tau.data(), eps.data());
            split(tau, re, im);
            specializedGreenOperatorPoints(record, f.xi, f.factors, type, kWeights, kPoints, re.data(), im.data());
            expectClose(eps, re.data(), im.data(), "Green");

            // Δ0 on strains: C0 e + C0 (−Γ0 (C0 e)).
            const std::vector<C> strain = pointValues(6, 1.1 + type);
            std::vector<C> c0e(strain.size()), general(strain.size());
            // Stress of the given strain at each point, needed twice: as the input of Γ0 and again
            // as the first term of the sum.
            for (int q = 0; q < kPoints; ++q) {
                const auto s = stiffness(ref, &strain[6 * q]);
                std::copy(s.begin(), s.end(), c0e.begin() + 6 * q);
            }
            // eps is reused and now holds the fluctuation for C0 e, already with its minus sign;
            // that is why the loop below adds its stress instead of subtracting it.
            discreteStrainFluctuation(ref, g.data(), kWeights, kPoints, f.xi, c0e.data(), eps.data());
            for (int q = 0; q < kPoints; ++q) {
                const auto s = stiffness(ref, &eps[6 * q]);
                for (int m = 0; m < 6; ++m)
                    general[6 * q + m] = c0e[6 * q + m] + s[m];
            }
            split(strain, re, im);
            specializedStressGreenOperatorPoints(record, f.xi, f.factors, type, kWeights, kPoints, re.data(),
                                                 im.data());
            expectClose(general, re.data(), im.data(), "stress Green");

            // The body force: u = K⁻¹ f, sym(k ⊗ u) at every point, C0 of it.
            const double fRe[3] = {0.4, -1.2, 0.7}, fIm[3] = {0.9, 0.1, -0.5};
            // One displacement for all points, since the force acts on the displacement
            // coefficient and only the gradient varies from point to point. The weights enter
            // through the assembled matrix.
            const Eigen::Vector3cd u =
                ElasticityHyperelasticityImage::solveReferenceSystemAtFrequency(ref, g.data(), kWeights, kPoints,
                                                                 Eigen::Vector3cd(C(fRe[0], fIm[0]), C(fRe[1], fIm[1]),
                                                                                  C(fRe[2], fIm[2])));
            std::vector<C> forceStrain(6 * kPoints), forceStress(6 * kPoints);
            for (int q = 0; q < kPoints; ++q) {
                const Complex3& k = g[std::size_t(q)];
                // The shears are the sums k_b u_c + k_c u_b without a factor ½, the Voigt
                // convention stiffness expects.
                const C e[6] = {k[0] * u(0), k[1] * u(1), k[2] * u(2), k[1] * u(2) + k[2] * u(1),
                                k[0] * u(2) + k[2] * u(0), k[0] * u(1) + k[1] * u(0)};
                const auto s = stiffness(ref, e);
                for (int m = 0; m < 6; ++m) {
                    forceStrain[6 * q + m] = e[m];
                    forceStress[6 * q + m] = s[m];
                }
            }
            // These two operators take the force as input and use the arrays for output only. A
            // leftover −3 or an added one would show.
            re.assign(6 * kPoints, -3.0);
            im.assign(6 * kPoints, -3.0);
            specializedForceStrainPoints(record, f.xi, f.factors, type, kWeights, kPoints, fRe, fIm, re.data(),
                                         im.data());
            expectClose(forceStrain, re.data(), im.data(), "force strain");
            // Runs on the arrays that still hold the force strain, so this operator too must
            // replace the contents and not build on them.
            specializedForceStressPoints(record, f.xi, f.factors, type, kWeights, kPoints, fRe, fIm, re.data(),
                                         im.data());
            expectClose(forceStress, re.data(), im.data(), "force stress");
        }
}

// The null modes of the difference schemes (the central difference at the
// Nyquist frequency of every axis) give no response, as in the general
// operator.
TEST(SpecializedPointsTest, AVanishingSymbolGivesNoResponse)
{
    // At ξ = π/h the phase step is π on all three axes, where the central difference vanishes
    // although the wave vector is large. In doubles sin(π) comes out near 1.2e-16 instead of 0,
    // while the checks below ask for exact zeros.
    const double nyquist[3] = {3.141592653589793 / kH[0], 3.141592653589793 / kH[1], 3.141592653589793 / kH[2]};
    const Frequency f = frequencyOf(2, nyquist);
    // Non-zero input, so zeros afterwards mean the response was set and not merely passed through.
    std::vector<double> re(6 * kPoints, 1.0), im(6 * kPoints, 1.0);
    specializedGreenOperatorPoints(GreenConstants::smallStrain(1, 1), f.xi, f.factors, 2, kWeights, kPoints,
                                   re.data(), im.data());
    EXPECT_EQ(*std::max_element(re.begin(), re.end()), 0.0);
    EXPECT_EQ(*std::min_element(im.begin(), im.end()), 0.0);
}

// One point of weight 1 on the continuous operator: the one-point operators'
// bits, so the general kernel with these operators is the specialised one.
TEST(SpecializedPointsTest, OnePointOfTheContinuousOperatorIsTheOnePointOperator)
{
    const GreenConstants record = GreenConstants::smallStrain(2.0, 0.7);
    // Type 0 with the first wave vector. The factors are still built for kPoints points, while the
    // operators below read them for a single one.
    const Frequency f = frequencyOf(0, kWaves[0]);
    const double one = 1.0;
    C v[6];
    for (int m = 0; m < 6; ++m)
        v[m] = C(0.3 * m - 0.4, 1.0 / (m + 1));
    double re[6], im[6];
    for (int m = 0; m < 6; ++m) {
        re[m] = v[m].real();
        im[m] = v[m].imag();
    }
    // Both operators work in place, so the stress operator needs its own copy of the input taken
    // before the first call.
    double sre[6], sim[6];
    std::copy(re, re + 6, sre);
    std::copy(im, im + 6, sim);
    specializedGreenOperatorPoints(record, f.xi, f.factors, 0, &one, 1, re, im);
    specializedStressGreenOperatorPoints(record, f.xi, f.factors, 0, &one, 1, sre, sim);
    C strain[6], stress[6];
    // The one-point operators overwrite an interleaved complex array, hence two further copies of
    // the same values.
    std::copy(v, v + 6, strain);
    std::copy(v, v + 6, stress);
    specializedGreenOperator(record, f.xi, strain);
    specializedStressGreenOperator(record, f.xi, stress);
    const double fRe[3] = {1, 2, 3}, fIm[3] = {-1, 0.5, 0};
    C force[6];
    double fre[6], fim[6];
    specializedForceStrain(record, f.xi, fRe, fIm, force);
    // Output arrays are left uninitialised on purpose of the interface: the force operators must
    // set all six entries.
    specializedForceStrainPoints(record, f.xi, f.factors, 0, &one, 1, fRe, fIm, fre, fim);
    for (int m = 0; m < 6; ++m) {
        // Compared exactly. Equality within a tolerance would not show that the two forms can
        // replace each other without changing results.
        EXPECT_EQ(re[m], strain[m].real());
        EXPECT_EQ(im[m], strain[m].imag());
        EXPECT_EQ(sre[m], stress[m].real());
        EXPECT_EQ(sim[m], stress[m].imag());
        EXPECT_EQ(fre[m], force[m].real());
        EXPECT_EQ(fim[m], force[m].imag());
    }
}

// The finite-strain operator works on each point alone: every column is the
// one-point general composition of its own values, and with equal columns
// (weights summing to one) the general operator of the eight points.
TEST(SpecializedPointsTest, FiniteStrainMultiPointMatchesTheGeneralOperatorForEveryDiscretisation)
{
    const double lambda = 1.3, mu = 0.8;
    const GreenConstants record = GreenConstants::finiteStrain(lambda, mu);
    for (int type = 0; type <= 5; ++type)
        for (const auto& wave : kWaves) {
            SCOPED_TRACE(testing::Message() << "type " << type << " xi " << wave[0] << "," << wave[1]);
            const Frequency f = frequencyOf(type, wave);
            // Nine components, because the finite-strain operator acts on full, unsymmetric
            // tensors and not on Voigt vectors.
            const std::vector<C> z = pointValues(9, 0.7 * type + 0.2);
            std::vector<C> columns = z;
            // Each column goes through the one-point form by itself, with no weights, so any
            // coupling between points in the multi-point operator would make the results differ.
            for (int q = 0; q < kPoints; ++q)
                finiteStrainGreenOperator(type, f.xi, f.factors.axes, lambda, mu, columns.data() + 9 * q);
            std::vector<double> re, im;
            split(z, re, im);
            specializedGreenOperatorMultiPoint(record, f.xi, f.factors, type, kPoints, re.data(), im.data());
            expectClose(columns, re.data(), im.data(), "columns");

            if (type == 4)
                continue;  // the general operator has no staggered diagonal
            // Repeats the first point's tensor at all eight points. The weighted mean of equal
            // values is the value itself when the weights sum to one, so the general operator,
            // which averages, can be compared with one that does not.
            std::vector<C> same(9 * kPoints);
            for (int q = 0; q < kPoints; ++q)
                std::copy(z.begin(), z.begin() + 9, same.begin() + 9 * q);
            std::vector<C> general = same;
            const std::vector<Complex3> g = symbolsOf(type, f);
            finiteStrainGreenOperator(g.data(), kWeights, kPoints, f.xi, lambda, mu, general.data());
            split(same, re, im);
            specializedGreenOperatorMultiPoint(record, f.xi, f.factors, type, kPoints, re.data(), im.data());
            expectClose(general, re.data(), im.data(), "equal columns");
        }
}

// The Fourier kernels hand every coefficient the factors of its own wave
// vector (axis factors per slice, row and column, pointFactors per
// coefficient): the specialised operators fed by the loop give, over a whole
// odd and even grid with unequal voxel lengths, the general operator of each
// coefficient's closed-form symbols. One point per voxel runs the
// specialised kernel, two points the general kernel with the operators of
// several points; the finite-strain loop likewise.
TEST(SpecializedPointsTest, FourierKernelsFeedTheOperatorsEachCoefficientsFactors)
{
    using kernels::FiniteStrainFourierKernels;
    using kernels::NinePointMatrix;
    using kernels::PointMatrix;
    using kernels::StrainImage;
    using kernels::VoxelLengths;
    ReferenceMaterial ref;
    ref.lambda0 = 1.7;
    ref.mu0 = 0.6;
    const GreenConstants record = ref.record();
    // The same lengths as in closedFormWaveVector's calls below; the kernel derives its wave
    // vectors from them.
    const VoxelLengths lengths{{kH[0], kH[1], kH[2]}};
    const double weights[2] = {0.3, 0.7};
    // Odd sizes along the first two axes and an even one along the last, all different, so a
    // confusion of extents shifts coefficients and shows.
    const std::uint64_t n[3] = {7, 5, 6};
    for (int type = 0; type <= 5; ++type)
        for (std::uint64_t points : {1u, 2u}) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", " << points << " points");
            const double one = 1.0;
            const double* w = points == 1 ? &one : weights;
            // Two doubles per complex value and six components per point. Only n/2 + 1
            // coefficients are stored along the last axis, as usual for the transform of real
            // data: with one point this is 2 · 6 · 7 · 5 · 4 = 1680 doubles.
            std::vector<double> fed(2 * 6 * points * n[0] * n[1] * (n[2] / 2 + 1));
            for (std::size_t m = 0; m < fed.size(); ++m)
                fed[m] = std::sin(0.37 * double(m) + type);
            // Copied after filling, so both kernels start from the same values. They need not be
            // the transform of a real field, since the operators treat one coefficient at a time.
            std::vector<double> general = fed;
            const FieldView a = fftFieldLayout(fed.data(), 6, n[0], n[1], n[2], points, w);
            const FieldView b = fftFieldLayout(general.data(), 6, n[0], n[1], n[2], points, w);
            if (points == 1)
                StrainImage::greenOperatorSpecializedKernel(
                    a, record, lengths, type, false,
                    [&](const GreenConstants& r, const double* xi, std::uint64_t, std::uint64_t, std::uint64_t,
                        const CoefficientFactors& factors, C* v) {
                        // This kernel hands over one interleaved complex vector, while the
                        // operator under test wants separate parts, so the values are split,
                        // transformed and joined again.
                        double re[6], im[6];
                        for (int m = 0; m < 6; ++m) {
                            re[m] = v[m].real();
                            im[m] = v[m].imag();
                        }
                        specializedGreenOperatorPoints(r, xi, factors, type, w, 1, re, im);
                        for (int m = 0; m < 6; ++m)
                            v[m] = C(re[m], im[m]);
                    });
            else
                StrainImage::greenOperatorKernel(a, record, lengths, type, false,
                                                 [&](const GreenConstants& r, const double* xi, std::uint64_t,
                                                     std::uint64_t, std::uint64_t, const CoefficientFactors& factors,
                                                     PointMatrix& re, PointMatrix& im) {
                                                     // The matrices have one column per point and lie in
                                                     // memory column by column, which matches the 6q + m
                                                     // order the operator expects.
                                                     specializedGreenOperatorPoints(r, xi, factors, type, w, points,
                                                                                    re.data(), im.data());
                                                 });
            // The reference side runs the same loop but ignores the factors it is given. Only the
            // wave vector is used, so factors belonging to another slice, row or column can spoil
            // the first field but not this one.
            StrainImage::greenOperatorKernel(
                b, record, lengths, type, false,
                [&](const GreenConstants&, const double* xi, std::uint64_t, std::uint64_t, std::uint64_t,
                    const CoefficientFactors&, PointMatrix& re, PointMatrix& im) {
                    const std::array<C, 3> k = closedFormWaveVector(type, xi, kH);
                    // Both points get the same symbol, as types 0 to 5 do not distinguish between
                    // points.
                    std::vector<Complex3> g(points);
                    std::vector<C> tau(6 * points), eps(6 * points);
                    for (std::uint64_t q = 0; q < points; ++q) {
                        for (int d = 0; d < 3; ++d)
                            g[q][d] = k[std::size_t(d)];
                        for (int m = 0; m < 6; ++m)
                            tau[6 * q + m] = C(re(m, Eigen::Index(q)), im(m, Eigen::Index(q)));
                    }
                    // Reads tau and writes eps, so the matrices are overwritten only once the
                    // result is complete.
                    discreteStrainFluctuation(ref, g.data(), w, points, xi, tau.data(), eps.data());
                    for (std::uint64_t q = 0; q < points; ++q)
                        for (int m = 0; m < 6; ++m) {
                            re(m, Eigen::Index(q)) = eps[6 * q + m].real();
                            im(m, Eigen::Index(q)) = eps[6 * q + m].imag();
                        }
                });
            double largest = 0.0, scale = 0.0;
            for (std::size_t m = 0; m < fed.size(); ++m) {
                largest = std::max(largest, std::abs(fed[m] - general[m]));
                scale = std::max(scale, std::abs(general[m]));
            }
            // Without this a reference that came out as zero, or nearly so, would leave the
            // comparison below with nothing to compare.
            EXPECT_GT(scale, 0.1);
            // The bound is relative to the largest reference value, because entries range widely
            // over the frequencies of the grid.
            EXPECT_LE(largest, 1e-13 * scale);
            // The zero frequency is never touched.
            for (int m = 0; m < 12; ++m)
                EXPECT_EQ(fed[std::size_t(m)], std::sin(0.37 * m + type));
        }

    // The finite-strain loop: the multi-point operator on its factors, against
    // the one-point general composition at factors formed from ξ alone.
    const double lambda = 1.3, mu = 0.8;
    for (int type = 0; type <= 5; ++type) {
        SCOPED_TRACE(testing::Message() << "finite strain, type " << type);
        // Nine components at two points, real and imaginary: 2 · 9 · 2 · 7 · 5 · 4 = 5040 doubles.
        std::vector<double> fed(2 * 9 * 2 * n[0] * n[1] * (n[2] / 2 + 1));
        for (std::size_t m = 0; m < fed.size(); ++m)
            fed[m] = std::cos(0.41 * double(m) - type);
        std::vector<double> general = fed;
        const FieldView a = fftFieldLayout(fed.data(), 9, n[0], n[1], n[2], 2, weights);
        const FieldView b = fftFieldLayout(general.data(), 9, n[0], n[1], n[2], 2, weights);
        FiniteStrainFourierKernels::greenOperator(
            a, GreenConstants::finiteStrain(lambda, mu), lengths, type, false, nullptr,
            [&](const GreenConstants& r, const double* xi, std::uint64_t, std::uint64_t, std::uint64_t,
                const CoefficientFactors& factors, NinePointMatrix& re, NinePointMatrix& im) {
                // No weights are passed: the operator treats the two points independently,
                // although the layout carries unequal ones.
                specializedGreenOperatorMultiPoint(r, xi, factors, type, 2, re.data(), im.data());
            });
        FiniteStrainFourierKernels::greenOperator(
            b, GreenConstants::finiteStrain(lambda, mu), lengths, type, false, nullptr,
            [&](const GreenConstants&, const double* xi, std::uint64_t, std::uint64_t, std::uint64_t,
                const CoefficientFactors&, NinePointMatrix& re, NinePointMatrix& im) {
                // Factors for one point, rebuilt from ξ within the callback. They are local to the
                // call, so nothing is shared between coefficients or threads.
                AxisFactors own[3];
                for (int d = 0; d < 3; ++d)
                    FrequencySymbols::discreteWaveNumber(own, xi[d], kH[d], nullptr, 1, type, true, d);
                // The same factors serve both columns, since the points share one wave vector for
                // these types.
                for (Eigen::Index q = 0; q < 2; ++q) {
                    C z[9];
                    for (int m = 0; m < 9; ++m)
                        z[m] = C(re(m, q), im(m, q));
                    finiteStrainGreenOperator(type, xi, own, lambda, mu, z);
                    for (int m = 0; m < 9; ++m) {
                        re(m, q) = z[m].real();
                        im(m, q) = z[m].imag();
                    }
                }
            });
        double largest = 0.0, scale = 0.0;
        for (std::size_t m = 0; m < fed.size(); ++m) {
            largest = std::max(largest, std::abs(fed[m] - general[m]));
            scale = std::max(scale, std::abs(general[m]));
        }
        EXPECT_GT(scale, 0.1);
        EXPECT_LE(largest, 1e-13 * scale);
    }
}

// The operators must end the program for types 6 and 7 instead of returning numbers. One case goes
// through the small-strain operator and the other through the finite-strain one.
TEST(SpecializedPointsDeathTest, ATypeWithoutClosedFormEndsTheRun)
{
    struct Case
    {
        int type;
        bool finiteStrain;
    };
    for (const Case c : {Case{6, false}, Case{7, true}}) {
        EXPECT_EXIT(test::exitLikeProgram([&] {
                        // The operator is called from inside a kernel block, so the exit has to
                        // work from there and not only from plain serial code.
                        runKernel(0, 1, [&](const Block&) {
                            // Building the factors for these types returns normally, so the
                            // message has to come from the operator call that follows.
                            const Frequency f = frequencyOf(c.type, kWaves[0]);
                            // Nine entries are enough for either operator at one point; the
                            // small-strain one needs six.
                            double re[9] = {}, im[9] = {};
                            const double one = 1.0;
                            if (c.finiteStrain)
                                specializedGreenOperatorMultiPoint(GreenConstants::finiteStrain(1, 1), f.xi,
                                                                   f.factors, c.type, 1, re, im);
                            else
                                specializedGreenOperatorPoints(GreenConstants::smallStrain(1, 1), f.xi,
                                                               f.factors, c.type, &one, 1, re, im);
                        });
                    }),
                    testing::ExitedWithCode(1), "^Operator not specialized. \n$");
    }
}

}  // namespace
}  // namespace tessaro::fft
