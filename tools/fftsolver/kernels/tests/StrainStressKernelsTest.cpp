/*
 * Tests the strain kernels in two ways: chained into a small fixed-point solver whose effective
 * stiffness is compared with closed-form laminate values, and one by one against point-wise
 * formulas. Two grid structs own the buffers, colour bytes and laws, and hand out views and
 * dispatch tables that point into them, so a grid must outlive what it hands out. Most kernels
 * here work in place, so the tests save the input before a call and compare afterwards. Other
 * cases check the Green operator and the axis factors on their own, and that results don't depend
 * on the number of threads.
 */
#include "tools/fftsolver/kernels/StrainStressKernels.h"

#include "tools/fftsolver/kernels/ElasticityImageKernels.h"
#include "tools/fftsolver/kernels/FftPlans.h"
#include "tools/fftsolver/kernels/MixedControl.h"
#include "tools/fftsolver/kernels/tests/KernelTestSupport.h"
#include "tools/fftsolver/kernels/tests/SmallStrainTestLaws.h"
#include "tools/fftsolver/tensors/VoigtMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::kernels;
using tessaro::fft::test::IsotropicLaw;
using tessaro::fft::test::StrainOps;
using tessaro::fft::test::TeamSize;
using tessaro::fft::test::threadCounts;

const double unitWeight[1] = {1.0};

// A cubic grid of n³ voxels, one point each, with its colour image and laws.
struct SmallStrainGrid
{
    // Voxels per edge; declared first because the other members are sized from it.
    std::uint64_t n;
    FftStorage storage;
    // A view into `storage`, with the strides that all point and coefficient access goes through.
    FieldView field;
    std::vector<unsigned char> colourBytes;
    // Indexed by colour byte, so 256 entries cover every possible value; entries without a phase
    // stay null. The pointers lead into `phases` of this same object, so a copy of the struct
    // would still refer to the original's laws.
    std::array<IsotropicLaw*, 256> laws{};
    IsotropicLaw phases[2];

    SmallStrainGrid(std::uint64_t size, IsotropicLaw soft, IsotropicLaw stiff, bool laminate)
        : n(size)
        , field(fftFieldLayout(nullptr, 6, size, size, size, 1, unitWeight))
        , colourBytes(size * size * size, 0)
        , phases{soft, stiff}
    {
        // The layout was computed with a null pointer just to learn the number of doubles; now the
        // buffer exists and the view gets its address.
        storage = FftStorage(field.size);
        field.data = storage.data();
        laws[0] = &phases[0];
        laws[1] = &phases[1];
        // A laminate normal to x: the upper half of the slices is the stiff phase.
        if (laminate)
            for (std::uint64_t i = n / 2; i < n; ++i)
                std::fill(colourBytes.begin() + i * n * n, colourBytes.begin() + (i + 1) * n * n, 1);
    }
    // The colour bytes are packed without gaps: voxel (i, j, k) lies at i·n² + j·n + k. The result
    // points into this grid and is valid only as long as the grid is.
    MaterialDispatch<IsotropicLaw> dispatch()
    {
        ByteImageView c;
        c.data = colourBytes.data();
        c.rowStride = n;
        c.sliceStride = n * n;
        c.sliceBegin = 0;
        c.sliceEnd = n;
        c.rows = n;
        c.columns = n;
        return {c, laws.data()};
    }
};

// Goes through the Voigt matrix to reach the 9 × 9 form that the mixed control takes as its K.
Matrix9x9 shearTensorOf(const IsotropicLaw& law)
{
    VoigtMatrix c;
    c.setIsotropicStiffness(law.lambda, law.mu);
    Matrix9x9 k;
    c.toTensor9x9Shear(k);
    return k;
}

struct FixedPointResult
{
    // Counts from 1. A run that uses up its iterations leaves maxIterations + 1, here 2001, which
    // a caller can tell from convergence.
    int iterations = 0;
    Vector6 meanStress{};
    Vector6 meanStrain{};
};

// The basic fixed point of the strain formulation, assembled from the
// kernels: polarization, forward transform, mixed-control mean, Green
// operator of type 0, the mean set at the zero frequency, backward
// transform. Stops when an iteration changes the field by less than
// `tolerance` relative to its norm.
FixedPointResult solveStrain(SmallStrainGrid& g, const IsotropicLaw& reference, MixedControlInputs control,
                             const Vector6& start, double tolerance, int maxIterations = 2000)
{
    const FieldView& f = g.field;
    const auto dispatch = g.dispatch();
    const StrainOps ops{reference};
    const GreenConstants record = GreenConstants::smallStrain(reference.lambda, reference.mu);
    // K has to belong to the same reference medium as the Green operator. `control` is a by-value
    // copy, so the caller's inputs stay as they were.
    control.K = shearTensorOf(reference);
    const double voxels = double(g.n * g.n * g.n);
    FftPlanState plans;
    // The plans are made on this buffer before the start strain goes in, so whatever planning does
    // to the data can't reach the solution.
    createPlans(f, plans, "Estimate");
    for (std::uint64_t i = 0; i < g.n; ++i)
        for (std::uint64_t j = 0; j < g.n; ++j)
            for (std::uint64_t k = 0; k < g.n; ++k)
                store6(start, f.point(i, j, k));

    // As large as the whole field buffer, so that it can later be read through a view with the
    // same layout.
    std::vector<double> previous(f.size);
    FixedPointResult result;
    for (result.iterations = 1; result.iterations <= maxIterations; ++result.iterations) {
        // Each step below overwrites the field in place, so the old strain has to be saved for the
        // convergence check.
        std::copy(f.data, f.data + f.size, previous.begin());
        // From here the field holds the polarization, law minus reference response, instead of the
        // strain; there is no history field and no regularization.
        StrainImage::polarizationKernel(f, nullptr, dispatch, ops, false, Regularization{});
        transformTimed(f, plans);
        // Must run between the forward transform and the Green operator, while the field still
        // holds the transformed polarization.
        const auto means = StrainImage::mixedControlMeanValues(control, f, voxels);
        StrainImage::greenOperatorSpecializedKernel(
            f, record, VoxelLengths{}, 0, false,
            [](const GreenConstants& r, const double* xi, std::uint64_t, std::uint64_t, std::uint64_t,
               const CoefficientFactors&, std::complex<double>* v) { specializedGreenOperator(r, xi, v); });
        // The Green operator leaves the zero frequency alone, so the mean strain is written by
        // hand, as interleaved real and imaginary parts. The coefficient holds the sum over the
        // grid, not the mean: on 16³ voxels a mean of 1 goes in as 4096 and comes out of the
        // backward transform as 1. The imaginary part is 0 because the field is real.
        double* zero = f.coefficient(0, 0, 0);
        for (int m = 0; m < 6; ++m) {
            zero[2 * m] = means[0][m] * voxels;
            zero[2 * m + 1] = 0.0;
        }
        inverseTransformTimed(f, plans);
        // `previous` becomes the difference of the two iterates. Its sign doesn't matter, since
        // only the squared norm is taken.
        subtractKernel(VectorView<double>{previous.data(), previous.size()}, VectorView<const double>{f.data, f.size});
        // Same strides as the field, other data: this lets the norm kernel read the difference.
        FieldView change = f;
        change.data = previous.data();
        const double changed = ElasticityImage::squaredNormKernel(change, 6);
        const double norm = ElasticityImage::squaredNormKernel(f, 6);
        // Both norms are squared, so the tolerance is too: 1e-13 compares as 1e-26. With `<=` a
        // field that is zero and stays zero also stops here.
        if (changed <= tolerance * tolerance * norm)
            break;
    }
    destroyPlans(plans);

    // Means of strain and stress over the grid.
    for (int m = 0; m < 6; ++m)
        result.meanStrain[m] = ElasticityImage::componentSumKernel(f, 0, m) / voxels;
    // Replaces the strain by the stress in place, so the strain means above have to be taken
    // first. After the return the grid holds stresses.
    StrainImage::responseWithHistoryKernel(f, nullptr, dispatch, ops, false);
    for (int m = 0; m < 6; ++m)
        result.meanStress[m] = ElasticityImage::componentSumKernel(f, 0, m) / voxels;
    return result;
}

// Nine flags, one per tensor component, all set: the whole load is a prescribed strain. K is left
// open, because solveStrain fills it from its reference.
MixedControlInputs strainControl(const Vector6& load)
{
    MixedControlInputs in;
    in.load = load;
    mixedControlOperators({true, true, true, true, true, true, true, true, true}, in);
    return in;
}

// Shares the two phases and the reference media among the fixed-point tests. The phases differ by
// a factor of 10 in E at equal ν, so λ and μ also differ by exactly that factor.
class StrainFixedPointTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Thread support is started before the count is set, once for the suite, because the tests
        // create their plans later.
        ASSERT_TRUE(initFftThreads());
        setFftThreadCount(3);
    }
    // Must stay ahead of `mean` and `reference`, whose initialisers read the phases: members are
    // initialised in the order of declaration. For E = 1 and ν = 0.3, λ = 15/26 and μ = 5/13.
    const IsotropicLaw soft = IsotropicLaw::fromYoung(1.0, 0.3);
    const IsotropicLaw stiff = IsotropicLaw::fromYoung(10.0, 0.3);
    // The arithmetic mean of two equal phases solves a laminate in a single
    // step; a reference off the mean makes the fixed point iterate.
    const IsotropicLaw mean{(soft.lambda + stiff.lambda) / 2, (soft.mu + stiff.mu) / 2};
    // In units of the soft phase this is 7.5, against 5.5 for the mean. It also stays above half
    // of the stiffest phase, which the basic scheme needs to converge.
    const IsotropicLaw reference{0.75 * stiff.lambda, 0.75 * stiff.mu};
};

// The exact laminate normal to x with equal halves of E = 1 and 10, ν = 0.3:
// C_xxxx = 350/143, C_xxyy = 150/143, shear across the layers 100/143,
// along them 55/26.
TEST_F(StrainFixedPointTest, LaminateReachesTheExactEffectiveStiffness)
{
    struct Case { int component; int stressComponent; double expected; const char* name; };
    // Across the layers the moduli average harmonically. With λ + 2μ = 35/26 and 350/26, C_xxxx =
    // 2 / (26/35 + 26/350) = 350/143, and λ / (λ + 2μ) = 3/7 in both phases gives C_xxyy =
    // 150/143. The shears across use μ = 5/13 and 50/13 in the same way: 100/143. Along the layers
    // the plain mean holds: (5/13 + 50/13) / 2 = 55/26.
    const Case cases[] = {
        {0, 0, 350.0 / 143.0, "C_xxxx"},
        {0, 1, 150.0 / 143.0, "C_xxyy"},
        {5, 5, 100.0 / 143.0, "shear xy across"},
        {4, 4, 100.0 / 143.0, "shear xz across"},
        {3, 3, 55.0 / 26.0, "shear yz along"},
    };
    for (const Case& c : cases) {
        SmallStrainGrid grid(16, soft, stiff, true);
        Vector6 load{};
        // With a unit strain in one component the mean stress is directly a column of the
        // stiffness. For shears the 1 is an engineering strain, so the stress is the shear modulus
        // without a factor 2.
        load[c.component] = 1.0;
        const FixedPointResult r = solveStrain(grid, reference, strainControl(load), load, 1e-13);
        // Fails for a run that didn't converge, which returns 2001.
        EXPECT_LT(r.iterations, 2000) << c.name;
        // Depends on how far the iteration has converged, hence the wider bound. The mean strain
        // below is imposed in each iteration and is exact up to rounding.
        EXPECT_NEAR(r.meanStress[c.stressComponent], c.expected, 1e-8) << c.name;
        for (int m = 0; m < 6; ++m)
            EXPECT_NEAR(r.meanStrain[m], load[m], 1e-12) << c.name << " strain " << m;
    }
}

TEST_F(StrainFixedPointTest, HomogeneousGridConvergesInOneIteration)
{
    // The start strain already is the solution: the polarization is uniform, so it has nothing
    // outside the zero frequency, and the mean written there is the load itself. The field changes
    // by rounding at most and the first check stops the loop, although the reference isn't the
    // phase's own law.
    SmallStrainGrid grid(16, soft, soft, false);
    const Vector6 load{0.01, -0.02, 0.005, 0.003, 0.0, -0.004};
    const FixedPointResult r = solveStrain(grid, mean, strainControl(load), load, 1e-13);
    EXPECT_EQ(r.iterations, 1);
    Vector6 expected;
    soft.stress(load, expected);
    for (int m = 0; m < 6; ++m)
        EXPECT_NEAR(r.meanStress[m], expected[m], 1e-15) << m;
}

// All components stress-controlled: the mean stress meets the load, on the
// reference medium in one step, on the laminate at convergence. The load's
// shear entries are stresses and are met at their own value.
TEST_F(StrainFixedPointTest, StressControlMeetsThePrescribedStress)
{
    const Vector6 load{1.0, 0.0, 0.0, 0.0, 0.25, 0.0};
    const Vector6 met = load;
    MixedControlInputs in;
    in.load = load;
    // No flag set: all nine components are stress-controlled, the opposite of strainControl.
    mixedControlOperators({}, in);
    {
        SmallStrainGrid grid(8, mean, mean, false);
        const FixedPointResult r = solveStrain(grid, mean, in, Vector6{}, 1e-13);
        // Phase and reference are the same law, so the polarization vanishes and the mean strain
        // follows from the load alone. The first iteration moves the field from zero to the
        // answer, the second finds no change.
        EXPECT_LE(r.iterations, 2);
        for (int m = 0; m < 6; ++m)
            EXPECT_NEAR(r.meanStress[m], met[m], 1e-13) << m;
    }
    SmallStrainGrid grid(16, soft, stiff, true);
    // Here the polarization depends on the strain, so the mean strain is corrected from one
    // iteration to the next and the stress meets the load only in the limit: 1e-8 instead of
    // 1e-13.
    const FixedPointResult r = solveStrain(grid, reference, in, Vector6{}, 1e-13);
    for (int m = 0; m < 6; ++m)
        EXPECT_NEAR(r.meanStress[m], met[m], 1e-8) << m;
    // The shear across the layers decouples: γ_xz = σ_xz / (100/143).
    EXPECT_NEAR(r.meanStrain[4], 0.25 / (100.0 / 143.0), 1e-8);
}

// −Γ0 C0 is minus the projector onto compatible strains: a compatible strain
// sym(ξ ⊗ u) comes back negated, a polarization with τ·ξ = 0 gives nothing.
TEST(BasicGreenOperatorTest, ProjectsOntoCompatibleStrains)
{
    const IsotropicLaw c0{1.7, 0.8};
    const GreenConstants r = GreenConstants::smallStrain(c0.lambda, c0.mu);
    const double xi[3] = {0.7, -1.3, 2.1};
    const std::complex<double> u[3] = {{0.2, 1.0}, {-0.5, 0.3}, {1.1, -0.4}};
    // Engineering Voigt strain of sym(ξ ⊗ u).
    Vector6 re, im;
    // Fills one real part of the strain, chosen by `get`. The shears are full sums without the
    // factor ½ of sym(ξ ⊗ u), because engineering shears are twice the tensor ones. ξ is real, so
    // real and imaginary parts can be built separately.
    auto part = [&](auto get, Vector6& e) {
        e = {xi[0] * get(u[0]), xi[1] * get(u[1]), xi[2] * get(u[2]), xi[1] * get(u[2]) + xi[2] * get(u[1]),
             xi[0] * get(u[2]) + xi[2] * get(u[0]), xi[0] * get(u[1]) + xi[1] * get(u[0])};
    };
    part([](std::complex<double> z) { return z.real(); }, re);
    part([](std::complex<double> z) { return z.imag(); }, im);
    Vector6 tre, tim;
    // C0 is real and linear, so it may act on the two parts one after the other. The result has
    // tensor shears, the form the operator takes.
    c0.stress(re, tre);
    c0.stress(im, tim);
    std::complex<double> v[6];
    for (int m = 0; m < 6; ++m)
        v[m] = {tre[m], tim[m]};
    // Overwrites the stress in v with the strain. The operator carries the minus sign itself,
    // hence the negated values expected below.
    specializedGreenOperator(r, xi, v);
    for (int m = 0; m < 6; ++m) {
        EXPECT_NEAR(v[m].real(), -re[m], 1e-14) << m;
        EXPECT_NEAR(v[m].imag(), -im[m], 1e-14) << m;
    }
    // τ = a ⊗ b + b ⊗ a with a, b ⊥ ξ: τ·ξ = 0.
    const double a[3] = {1.3, 0.7, 0.0};       // a·ξ = 0.91 − 0.91 = 0
    const double b[3] = {2.1, 0.0, -0.7};      // b·ξ = 1.47 − 1.47 = 0
    // Tensor shears, so no doubling off the diagonal. The values are τ_xx = 5.46, τ_yz = −0.49,
    // τ_xz = −0.91, τ_xy = 1.47 and zeros; the x entry of τ·ξ is 5.46·0.7 − 1.47·1.3 − 0.91·2.1 =
    // 0.
    std::complex<double> w[6] = {2 * a[0] * b[0], 2 * a[1] * b[1], 2 * a[2] * b[2], a[1] * b[2] + a[2] * b[1],
                                 a[0] * b[2] + a[2] * b[0], a[0] * b[1] + a[1] * b[0]};
    specializedGreenOperator(r, xi, w);
    for (int m = 0; m < 6; ++m)
        EXPECT_NEAR(std::abs(w[m]), 0.0, 1e-14) << m;
}

// The body-force response is in equilibrium with the force: iξ·σ̂ + f̂ = 0
// for σ̂ = C0 ε̂, and ε̂ is the gradient of one displacement (for ξ = (1, 0, 0),
// λ0 = μ0 = 1 and f = e_x: u = (1/3, 0, 0), ε_xx = i/3).
TEST(BasicGreenOperatorTest, BodyForceStrainAndStressBalanceTheForce)
{
    const GreenConstants unit = GreenConstants::smallStrain(1.0, 1.0);
    const double x[3] = {1.0, 0.0, 0.0}, ex[3] = {1.0, 0.0, 0.0}, none[3] = {0.0, 0.0, 0.0};
    std::complex<double> v[6], s[6];
    specializedForceStrain(unit, x, ex, none, v);
    specializedForceStress(unit, x, ex, none, s);
    const std::complex<double> i(0.0, 1.0);
    const std::complex<double> strain[6] = {i / 3.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    // From ε_xx = i/3 with λ0 = μ0 = 1: σ_xx = 3 · i/3 = i, σ_yy = σ_zz = i/3. The balance holds,
    // since i · i + 1 = 0.
    const std::complex<double> stress[6] = {i, i / 3.0, i / 3.0, 0.0, 0.0, 0.0};
    for (int m = 0; m < 6; ++m) {
        EXPECT_NEAR(std::abs(v[m] - strain[m]), 0.0, 1e-15) << m;
        EXPECT_NEAR(std::abs(s[m] - stress[m]), 0.0, 1e-15) << m;
    }

    const GreenConstants r = GreenConstants::smallStrain(1.7, 0.8);
    const double xi[3] = {0.7, -1.3, 2.1}, fRe[3] = {0.4, -1.0, 0.25}, fIm[3] = {-0.3, 0.6, 1.2};
    specializedForceStrain(r, xi, fRe, fIm, v);
    specializedForceStress(r, xi, fRe, fIm, s);
    // Undoes the Voigt order xx, yy, zz, yz, xz, xy. Stress shears are tensor components, so they
    // enter both halves unscaled.
    const std::complex<double> t[3][3] = {{s[0], s[5], s[4]}, {s[5], s[1], s[3]}, {s[4], s[3], s[2]}};
    for (int a = 0; a < 3; ++a) {
        std::complex<double> divergence = 0.0;
        for (int b = 0; b < 3; ++b)
            divergence += i * xi[b] * t[a][b];
        // The force is passed as separate real and imaginary parts, which are joined here. Any
        // error in sign or scale of the stress leaves a remainder.
        EXPECT_NEAR(std::abs(divergence + std::complex<double>(fRe[a], fIm[a])), 0.0, 1e-14) << a;
    }
    // Compatible: the normal strains give u_a = ε_aa / (iξ_a), and the shears
    // follow from that u.
    std::complex<double> u[3];
    // Divides by every component of ξ, so this check needs a wave vector without zeros; the
    // axis-aligned one above wouldn't do.
    for (int a = 0; a < 3; ++a)
        u[a] = v[a] / (i * xi[a]);
    // The strain comes back with engineering shears, so the full sum is compared, without ½.
    EXPECT_NEAR(std::abs(v[3] - i * (xi[1] * u[2] + xi[2] * u[1])), 0.0, 1e-14);
    EXPECT_NEAR(std::abs(v[4] - i * (xi[0] * u[2] + xi[2] * u[0])), 0.0, 1e-14);
    EXPECT_NEAR(std::abs(v[5] - i * (xi[0] * u[1] + xi[1] * u[0])), 0.0, 1e-14);
}

TEST(AxisFactorsTest, FactorsAndBlocksFollowTheType)
{
    // Here x = 0.45 is the phase step from one voxel to the next along the axis.
    const double xi = 0.9, h = 0.5, x = xi * h;
    struct Case { int type; double re, im; };
    // Types 1 and 4 are the forward difference (e^{ix} − 1) / h, type 3 the backward one (1 −
    // e^{−ix}) / h, and type 2 their mean, whose real parts cancel. Types 5 and 7 use cosine and
    // sine of the half step x/2, with only the sine divided by h. Types 0, 6 and 8 leave both
    // factors zero.
    const Case cases[] = {
        {0, 0, 0}, {8, 0, 0}, {6, 0, 0},
        {1, (std::cos(x) - 1) / h, std::sin(x) / h}, {4, (std::cos(x) - 1) / h, std::sin(x) / h},
        {2, 0, std::sin(x) / h}, {3, (1 - std::cos(x)) / h, std::sin(x) / h},
        {5, std::cos(x / 2), std::sin(x / 2) / h}, {7, std::cos(x / 2), std::sin(x / 2) / h},
    };
    for (const Case& c : cases) {
        AxisFactors f[3];
        // The last argument is the axis, so the result lands in f[1]. Only the axis factors are
        // read here, and no block storage is passed.
        FrequencySymbols::discreteWaveNumber(f, xi, h, nullptr, 1, c.type, true, 1);
        EXPECT_DOUBLE_EQ(f[1].real, c.re) << c.type;
        EXPECT_DOUBLE_EQ(f[1].imaginary, c.im) << c.type;
    }
    // After axis 2 every point's blocks hold the products of all three axes.
    AxisFactors f[3];
    // Two points with three 3 × 3 blocks each. The filler −1 makes an entry that is left unwritten
    // show up in the comparison.
    std::vector<double> blocks(54, -1.0);
    const double xis[3] = {0.3, -1.1, 2.0}, hs[3] = {1.0, 0.5, 2.0};
    // One call per axis, in ascending order: the products need the factors of all three.
    for (int axis = 0; axis < 3; ++axis)
        FrequencySymbols::discreteWaveNumber(f, xis[axis], hs[axis], blocks.data(), 2, 1, false, axis);
    for (int p = 0; p < 2; ++p)
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                // Blocks are row-major, 27 doubles per point: real·real from 0, real·imaginary
                // from 9, imaginary·imaginary from 18. For p = 1, a = 2, b = 1 the middle one is
                // entry 27 + 9 + 7 = 43.
                EXPECT_DOUBLE_EQ(blocks[27 * p + 3 * a + b], f[a].real * f[b].real);
                EXPECT_DOUBLE_EQ(blocks[27 * p + 9 + 3 * a + b], f[a].real * f[b].imaginary);
                EXPECT_DOUBLE_EQ(blocks[27 * p + 18 + 3 * a + b], f[a].imaginary * f[b].imaginary);
            }
}

// The continuous symbol's loop sets its factors once per thread: every
// coefficient must still see what the per-coefficient calls give it.
TEST(AxisFactorsTest, ContinuousSymbolLoopHandsEachCoefficientTheFactorsOfThePerCoefficientCalls)
{
    const double weights[2] = {0.5, 0.5};
    // The data pointer stays null, because the loop body below uses indices and factors but no
    // field values.
    const FieldView f = fftFieldLayout(nullptr, 6, 5, 4, 6, 2, weights);
    VoxelLengths lengths;
    lengths.h[0] = 0.5;
    lengths.h[1] = 2.0;
    lengths.h[2] = 1.5;
    for (int threads : threadCounts) {
        TeamSize team(threads);
        // 5 slices of 4 rows with 6/2 + 1 = 4 stored coefficients along the last axis. The index
        // (i·4 + j)·4 + kc ends at (4·4 + 3)·4 + 3 = 79.
        std::vector<int> seen(5 * 4 * 4, 0);
        int mismatches = 0;
        forEachFactoredCoefficient(
            f, lengths, 2, 0, false, [] { return NoScratch{}; },
            [&](NoScratch&, const CoefficientFactors& got, std::uint64_t i, std::uint64_t j, std::uint64_t kc,
                const double* xi) {
                // Built anew for every coefficient, so nothing can carry over from an earlier one;
                // that is the difference to the factors under test, which are shared by all
                // coefficients of a thread.
                CoefficientFactors expected(2, 0);
                for (int axis = 0; axis < 3; ++axis)
                    FrequencySymbols::discreteWaveNumber(expected.axes, xi[axis], lengths.h[axis],
                                                         expected.blocks.data(), 2, 0, false, axis);
                pointFactors(expected.axes, xi, lengths.h, expected.blocks.data(), expected.kRe.data(),
                             expected.kIm.data(), 2, 0, false);
                // Exact comparison on purpose: both ways must give equal doubles, not just close
                // ones.
                bool same = got.blocks == expected.blocks && got.kRe == expected.kRe && got.kIm == expected.kIm;
                for (int axis = 0; axis < 3; ++axis)
                    same = same && got.axes[axis].real == expected.axes[axis].real &&
                           got.axes[axis].imaginary == expected.axes[axis].imaginary;
                // k is iξ at both points.
                same = same && got.kIm[3] == xi[0] && got.kIm[5] == xi[2];
                // Both counters are shared by the whole team, hence the atomic updates; the
                // expectations are evaluated after the loop.
                if (!same) {
#pragma omp atomic
                    ++mismatches;
                }
#pragma omp atomic
                ++seen[(i * 4 + j) * 4 + kc];
            });
        EXPECT_EQ(mismatches, 0) << threads;
        for (std::size_t c = 0; c < seen.size(); ++c)
            EXPECT_EQ(seen[c], c == 0 ? 0 : 1) << c;  // every coefficient once, the zero frequency never
    }
}

TEST(AxisFactorsTest, SpecialisedPathNeedsFilterZeroBothSwitchesAndTypeUpToFive)
{
    EXPECT_TRUE(specialisedPathPossible(0, true, true, 0));
    EXPECT_TRUE(specialisedPathPossible(0, true, true, 5));
    // Each of the four calls from here breaks one condition while the others hold: the type, the
    // first argument, then one switch after the other.
    EXPECT_FALSE(specialisedPathPossible(0, true, true, 6));
    EXPECT_FALSE(specialisedPathPossible(1, true, true, 0));
    EXPECT_FALSE(specialisedPathPossible(0, false, true, 0));
    EXPECT_FALSE(specialisedPathPossible(0, true, false, 3));
}

TEST(AxisFactorsDeathTest, UnknownTypeInAKernelEndsTheRun)
{
    // The whole field is built inside the statement, which runs in the process that is expected to
    // exit. The callback is empty, so the exit and its message must come from the kernel's
    // handling of type 9.
    EXPECT_EXIT(tessaro::fft::test::exitLikeProgram([] {
                    std::vector<double> data;
                    FieldView f = fftFieldLayout(nullptr, 6, 3, 2, 2, 1, unitWeight);
                    data.assign(f.size, 1.0);
                    f.data = data.data();
                    StrainImage::greenOperatorSpecializedKernel(
                        f, GreenConstants::smallStrain(1, 1), VoxelLengths{}, 9, false,
                        [](const GreenConstants&, const double*, std::uint64_t, std::uint64_t, std::uint64_t,
                           const CoefficientFactors&, std::complex<double>*) {});
                }),
                testing::ExitedWithCode(1), "^Unknown finite difference 9\n$");
}

// A field of P points per voxel on a 7 × 5 × 6 grid (or one with a single
// row), filled with values that make every rounding visible.
struct ThreadGrid
{
    // Both buffers have the field's size and layout: a copy of `field` with its data pointer
    // swapped reads `previous`.
    std::vector<double> storage, previous;
    std::vector<unsigned char> colourBytes;
    std::array<IsotropicLaw*, 256> laws{};
    IsotropicLaw phases[2] = {IsotropicLaw::fromYoung(1.0, 0.3), IsotropicLaw::fromYoung(7.0, 0.2)};
    // The layout receives a pointer to these weights, so they are a member and are filled before
    // the constructor body uses them. They sum to 1 over a voxel.
    std::vector<double> weights;
    FieldView field;

    ThreadGrid(std::uint64_t ny, std::uint64_t points)
        : weights(points, 1.0 / points)
    {
        field = fftFieldLayout(nullptr, 6, 7, ny, 6, points, weights.data());
        storage.resize(field.size);
        previous.resize(field.size);
        for (std::uint64_t n = 0; n < field.size; ++n) {
            // Every seventh value is larger by 1e8, where neighbouring doubles are about 1.5e-8
            // apart. Adding such values in another order changes the last bits of a sum.
            storage[n] = std::sin(0.37 * n) * (n % 7 == 0 ? 1e8 : 1.0);
            previous[n] = std::cos(0.11 * n);
        }
        field.data = storage.data();
        colourBytes.resize(7 * ny * 6);
        // 7919 isn't a multiple of 3, so exactly the voxels 0, 3, 6, … become colour 1: 70 of 210
        // for five rows, 14 of 42 for one.
        for (std::size_t v = 0; v < colourBytes.size(); ++v)
            colourBytes[v] = (v * 7919) % 3 == 0 ? 1 : 0;
        laws[0] = &phases[0];
        laws[1] = &phases[1];
    }
    MaterialDispatch<IsotropicLaw> dispatch()
    {
        ByteImageView c;
        c.data = colourBytes.data();
        // The strides of the packed colour bytes. They aren't the field's own, which counts
        // doubles and several values per point.
        c.rowStride = 6;
        c.sliceStride = 6 * field.rows;
        c.sliceEnd = 7;
        c.rows = field.rows;
        c.columns = 6;
        return {c, laws.data()};
    }
};

TEST(StrainStressKernelsTest, EveryTeamGivesTheSameBits)
{
    // The single row leaves the slices as the main direction to divide among threads.
    for (std::uint64_t ny : {5u, 1u}) {
        std::vector<double> reference;
        std::vector<double> referenceSums;
        for (int n : threadCounts) {
            TeamSize team(n);
            // A new grid for each team, because the kernels below overwrite their input.
            ThreadGrid g(ny, 2);
            FieldView previous = g.field;
            previous.data = g.previous.data();
            const auto dispatch = g.dispatch();
            const StrainOps ops{IsotropicLaw{2.0, 1.5}};
            Regularization reg;
            reg.enabled = true;
            reg.alpha = 0.3;
            reg.load = {0.1, 0, 0, 0, 0, 0};
            reg.colours.set(1);
            // The norms come before the polarization kernels, which replace the field they read.
            const std::vector<double> sums = {
                StrainImage::responseNormKernel(g.field, &previous, dispatch, ops, false),
                StrainImage::tangentResponseNormKernel(g.field, &previous, previous, dispatch, ops),
            };
            StrainImage::polarizationKernel(g.field, &previous, dispatch, ops, false, reg);
            // Takes the result of the call before as its input, with the previous buffer as base,
            // so a difference in an earlier kernel carries through to the final comparison.
            StrainImage::linearisedPolarizationKernel(g.field, nullptr, previous, dispatch, ops, reg);
            // The general path with the type-0 operator point by point.
            StrainImage::greenOperatorKernel(
                g.field, GreenConstants::smallStrain(2.0, 1.5), VoxelLengths{{1.0, 0.5, 2.0}}, 0, false,
                [](const GreenConstants& r, const double* xi, std::uint64_t, std::uint64_t, std::uint64_t,
                   const CoefficientFactors&, PointMatrix& re, PointMatrix& im) {
                    // Columns are the points of a voxel, rows the six components. The values
                    // haven't been transformed; the operator simply reads them as coefficients,
                    // which is enough for comparing bits.
                    for (Eigen::Index l = 0; l < re.cols(); ++l) {
                        std::complex<double> v[6];
                        for (int m = 0; m < 6; ++m)
                            v[m] = {re(m, l), im(m, l)};
                        specializedGreenOperator(r, xi, v);
                        for (int m = 0; m < 6; ++m) {
                            re(m, l) = v[m].real();
                            im(m, l) = v[m].imag();
                        }
                    }
                });
            // The first team's result becomes the reference for the others, anew for each grid
            // shape.
            if (reference.empty()) {
                reference = g.storage;
                referenceSums = sums;
            }
            // Compares bytes, so even 0.0 against −0.0 counts as a difference. The whole buffer is
            // covered, not just the voxels' points.
            EXPECT_EQ(std::memcmp(g.storage.data(), reference.data(), reference.size() * sizeof(double)), 0)
                << n << " threads, ny " << ny;
            EXPECT_EQ(std::memcmp(sums.data(), referenceSums.data(), sums.size() * sizeof(double)), 0)
                << n << " threads, ny " << ny;
        }
    }
}

// The three polarization kernels give law minus reference response, and
// only the points of the regularised colours get α · C0 (v − E) on top
// (the linearised kernel on b + v).
TEST(StrainStressKernelsTest, PolarizationKernelsAddTheTikhonovTermOnlyToItsColours)
{
    const IsotropicLaw reference{2.0, 1.5};
    const StrainOps ops{reference};
    Regularization reg;
    reg.enabled = true;
    reg.alpha = 0.3;
    reg.load = {0.1, -0.2, 0.05, 0.3, 0.0, -0.1};
    reg.colours.set(1);
    enum Kind { StepEnd, WithHistory, Linearised };
    for (Kind kind : {StepEnd, WithHistory, Linearised}) {
        SCOPED_TRACE(int(kind));
        ThreadGrid g(5, 1);
        const std::vector<double> before = g.storage;
        // The state b for the linearised kernel; the other two kinds don't use it.
        FieldView base = g.field;
        base.data = g.previous.data();
        const auto dispatch = g.dispatch();
        if (kind == StepEnd)
            StrainStressImage::stepEndPolarizationKernel(g.field, dispatch, ops, reg);
        else if (kind == WithHistory)
            StrainStressImage::polarizationKernel(g.field, nullptr, dispatch, ops, false, reg);
        else
            StrainStressImage::linearisedPolarizationKernel(g.field, nullptr, base, dispatch, ops, reg);
        int regularised = 0;
        for (std::uint64_t i = 0; i < 7; ++i)
            for (std::uint64_t j = 0; j < 5; ++j)
                for (std::uint64_t k = 0; k < 6; ++k) {
                    // Offset in doubles from the start of the field. It applies to `before` and
                    // `previous` as well, since all three share one layout.
                    const std::uint64_t offset = std::uint64_t(g.field.point(i, j, k) - g.field.data);
                    Vector6 v, b, total, r, q, t, shifted;
                    for (int m = 0; m < 6; ++m) {
                        v[m] = before[offset + m];
                        b[m] = g.previous[offset + m];
                        // The linearised law acts on b + v, but the reference response is still
                        // taken at v alone. The expected value is then C(b + v) − C0 v + α · C0(b
                        // + v − E).
                        total[m] = (kind == Linearised ? b[m] : 0.0) + v[m];
                        shifted[m] = total[m] - reg.load[m];
                    }
                    const unsigned char colour = g.colourBytes[(i * 5 + j) * 6 + k];
                    g.phases[colour].stress(kind == Linearised ? total : v, r);
                    reference.stress(v, q);
                    reference.stress(shifted, t);
                    regularised += colour == 1;
                    for (int m = 0; m < 6; ++m) {
                        const double expected = r[m] - q[m] + (colour == 1 ? reg.alpha * t[m] : 0.0);
                        // The bound grows with the value: for entries near 1e8 it is about 1e-4,
                        // for small ones about 1e-12.
                        ASSERT_NEAR(g.field.point(i, j, k)[m], expected, 1e-12 * (1.0 + std::abs(expected)))
                            << i << " " << j << " " << k << " " << m;
                    }
                }
        // Without a voxel of colour 1 the regularised branch would pass unchecked.
        EXPECT_GT(regularised, 0);
    }
}

// The general path with the specialised operator per point gives what the
// specialised path gives on each point alone; the zero frequency is kept.
TEST(StrainStressKernelsTest, GeneralPathAgreesWithTheSpecialisedOne)
{
    ThreadGrid two(5, 2);
    ThreadGrid one(5, 1);
    // Gives the one-point grid the second point's values, 12 doubles for six complex components.
    // They are used as coefficients directly, without a transform.
    for (std::uint64_t i = 0; i < 7; ++i)
        for (std::uint64_t j = 0; j < 5; ++j)
            for (std::uint64_t kc = 0; kc < 4; ++kc)
                for (int m = 0; m < 12; ++m)
                    one.field.coefficient(i, j, kc)[m] = two.field.coefficient(i, j, kc, 1)[m];
    const GreenConstants r = GreenConstants::smallStrain(2.0, 1.5);
    // Twelve doubles for each of the two points, saved before the kernel runs.
    const std::vector<double> zeroBefore(two.field.coefficient(0, 0, 0), two.field.coefficient(0, 0, 0) + 24);
    StrainImage::greenOperatorKernel(two.field, r, VoxelLengths{}, 0, false,
                                     [](const GreenConstants& rr, const double* xi, std::uint64_t, std::uint64_t,
                                        std::uint64_t, const CoefficientFactors&, PointMatrix& re,
                                        PointMatrix& im) {
                                         // The general path hands over all points at once as
                                         // columns; the specialised path below passes one complex
                                         // six-vector per coefficient.
                                         for (Eigen::Index l = 0; l < re.cols(); ++l) {
                                             std::complex<double> v[6];
                                             for (int m = 0; m < 6; ++m)
                                                 v[m] = {re(m, l), im(m, l)};
                                             specializedGreenOperator(rr, xi, v);
                                             for (int m = 0; m < 6; ++m) {
                                                 re(m, l) = v[m].real();
                                                 im(m, l) = v[m].imag();
                                             }
                                         }
                                     });
    StrainImage::greenOperatorSpecializedKernel(
        one.field, r, VoxelLengths{}, 0, false,
        [](const GreenConstants& rr, const double* xi, std::uint64_t, std::uint64_t, std::uint64_t,
           const CoefficientFactors&, std::complex<double>* v) { specializedGreenOperator(rr, xi, v); });
    // Exact equality, as both paths call the same operator on the same input. The loop includes
    // (0, 0, 0), where both grids must still hold the copied values.
    for (std::uint64_t i = 0; i < 7; ++i)
        for (std::uint64_t j = 0; j < 5; ++j)
            for (std::uint64_t kc = 0; kc < 4; ++kc)
                for (int m = 0; m < 12; ++m)
                    ASSERT_EQ(one.field.coefficient(i, j, kc)[m], two.field.coefficient(i, j, kc, 1)[m]);
    EXPECT_TRUE(std::equal(zeroBefore.begin(), zeroBefore.end(), two.field.coefficient(0, 0, 0)));
}

// Update hooks reach only laws with internal variables (or non-linear ones);
// an empty slab touches nothing and sums to 0.
TEST(StrainStressKernelsTest, UpdateKernelsSkipLawsAndEmptySlabs)
{
    ThreadGrid g(5, 1);
    const auto dispatch = g.dispatch();
    // Adds the queries and update hooks that these kernels ask for to the plain strain operations,
    // and counts the calls.
    struct CountingOps : StrainOps
    {
        // Mutable because the hooks are const, atomic because a team may call them at the same
        // time.
        mutable std::atomic<int> solutionCalls{0}, linearizationCalls{0};
        const IsotropicLaw* withVariables = nullptr;
        // One law stands for both properties: it has internal variables and isn't linear, while
        // the other law has neither and must be skipped by both kernels.
        bool hasInternalVariables(const IsotropicLaw* law) const { return law == withVariables; }
        bool isLinear(const IsotropicLaw* law) const { return law != withVariables; }
        void updateInternalSolution(const IsotropicLaw*, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
                                    const Vector6& p, const Vector6&) const
        {
            EXPECT_EQ(p, Vector6{});  // no previous field: zeros
            ++solutionCalls;
        }
        void updateLinearization(const IsotropicLaw*, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
                                 const Vector6&, const Vector6&) const
        {
            ++linearizationCalls;
        }
    } ops;
    ops.withVariables = &g.phases[1];
    int stiffVoxels = 0;
    // Colour bytes are 0 or 1, so their sum counts the stiff voxels. With one point per voxel that
    // is also the expected number of calls.
    for (unsigned char c : g.colourBytes)
        stiffVoxels += c;
    StrainImage::updateInternalSolutionKernel(g.field, nullptr, dispatch, ops);
    StrainImage::updateLinearizationKernel(g.field, g.field, dispatch, ops);
    EXPECT_EQ(ops.solutionCalls.load(), stiffVoxels);
    EXPECT_EQ(ops.linearizationCalls.load(), stiffVoxels);

    FieldView empty = g.field;
    // An empty slice range that still points at the grid's data, so a stray write would show up in
    // the comparison with `before`.
    empty.sliceBegin = empty.sliceEnd = 7;
    const std::vector<double> before = g.storage;
    StrainImage::polarizationKernel(empty, nullptr, dispatch, ops, false, Regularization{});
    EXPECT_EQ(StrainImage::responseNormKernel(empty, nullptr, dispatch, ops, false), 0.0);
    EXPECT_EQ(g.storage, before);
}

// The dual field in place; the reference response only inside the box.
TEST(StrainStressKernelsTest, StepEndResponseAndSubvolumeReferenceResponse)
{
    ThreadGrid g(5, 2);
    const std::vector<double> before = g.storage;
    const auto dispatch = g.dispatch();
    const StrainOps ops{IsotropicLaw{2.0, 1.5}};
    StrainImage::responseAtStepEndKernel(g.field, dispatch, ops);
    // The second point of voxel (3, 2, 4), whose colour byte is number (3·5 + 2)·6 + 4 = 106. As
    // 106 isn't a multiple of 3, the soft phase applies.
    const std::uint64_t at = g.field.point(3, 2, 4, 1) - g.storage.data();
    Vector6 expected;
    g.phases[g.colourBytes[(3 * 5 + 2) * 6 + 4]].stress(load6(&before[at]), expected);
    EXPECT_EQ(load6(&g.storage[at]), expected);

    ThreadGrid h(5, 1);
    const std::vector<double> original = h.storage;
    const std::uint64_t n[3] = {7, 5, 6};
    const double half[3] = {0.5, 0.5, 0.5};
    const HomogenizationBox box = homogenizationBox(n, true, half, 0, 7, test::kSizeKeys);  // [1, 6) × [1, 4) × [1, 5)
    StrainImage::subvolumeReferenceResponseKernel(h.field, box, ops);
    auto offset = [&](std::uint64_t i, std::uint64_t j, std::uint64_t k) { return h.field.point(i, j, k) - h.storage.data(); };
    // Two points that leave the box in one direction each: i = 0 lies below its start, and j = 4
    // is the excluded upper bound.
    EXPECT_EQ(load6(&h.storage[offset(0, 2, 2)]), load6(&original[offset(0, 2, 2)]));
    EXPECT_EQ(load6(&h.storage[offset(3, 4, 2)]), load6(&original[offset(3, 4, 2)]));
    // The last voxel inside the box in all three directions, so an upper bound that is one too
    // small would leave it unchanged.
    ops.referenceResponse(load6(&original[offset(5, 3, 4)]), expected);
    EXPECT_EQ(load6(&h.storage[offset(5, 3, 4)]), expected);
}

}  // namespace
