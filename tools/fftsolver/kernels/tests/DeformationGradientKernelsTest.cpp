/*
 * Checks the finite-strain image kernels with a linear law whose answers can be written down by
 * hand. GradientGrid owns a field of nine-component gradients, a second field used as history or
 * base state, and a colour image; its dispatch() leads a kernel from a voxel's colour to its law,
 * and Ops supplies the stress and tangent for that law. Kernels such as the polarization write
 * over the field they read, so the tests copy the input first or compare separately built grids.
 * Colours start at 0, the elastic phase, and a test that needs the soft phase sets colour 1 before
 * the call. The determinant failures run as death tests, because that check ends the process.
 */
#include "tools/fftsolver/kernels/DeformationGradientKernels.h"

#include "tools/fftsolver/kernels/tests/KernelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::kernels;
using tessaro::fft::test::TeamSize;
using tessaro::fft::test::threadCounts;

// A closed-form finite-strain "law": P = s·K(F − I) with the reference
// tensor K of λ0, μ0, tangent s·K; soft phases have s = 0.
struct LinearisedLaw
{
    // Exactly 0.0 marks the phase as soft, because hasZeroStiffness compares without a tolerance.
    double scale = 1.0;
};

Tensor9x9 referenceTensor()
{
    // With λ = 1.5 and μ = 0.75 the normal block holds 3.0 on its diagonal and 1.5 beside it. The
    // shear diagonal holds plain μ, so this form acts on the full shear angle γ, not on the tensor
    // component γ/2.
    Eigen::Matrix<double, 6, 6> c = Eigen::Matrix<double, 6, 6>::Zero();
    const double lambda = 1.5, mu = 0.75;
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s)
            c(r, s) = lambda + (r == s ? 2 * mu : 0.0);
    for (int r = 3; r < 6; ++r)
        c(r, r) = mu;
    return tensorFormOfVoigt(c);
}

// Stands in for the material interface the kernels call. The voxel and point indices are ignored
// throughout, so an answer depends on the law, K and the gradients passed in, and a test can
// repeat it with one matrix product.
struct Ops
{
    Tensor9x9 k = referenceTensor();
    void firstPiolaKirchhoffStress(const LinearisedLaw* law, std::uint64_t, std::uint64_t, std::uint64_t,
                                   std::uint64_t, const Vector9&, const Vector9& f, Vector9& out) const
    {
        // The identity is taken off first, so an undeformed point (F = I) has zero stress.
        out = law->scale * (k * (f - identity9()));
    }
    void firstPiolaKirchhoffStressAtTime(const LinearisedLaw* law, std::uint64_t l, std::uint64_t i, std::uint64_t j,
                                         std::uint64_t kk, const Vector9& f, Vector9& out) const
    {
        // The stress function ignores its first gradient, so passing f twice only fills the
        // parameter.
        firstPiolaKirchhoffStress(law, l, i, j, kk, f, f, out);
    }
    void firstPiolaKirchhoffResponse(const LinearisedLaw* law, std::uint64_t l, std::uint64_t i, std::uint64_t j,
                                     std::uint64_t kk, const Vector9& p, const Vector9& f, Vector9& out, bool) const
    {
        firstPiolaKirchhoffStress(law, l, i, j, kk, p, f, out);
    }
    void stressWithTangentCorrection(const LinearisedLaw* law, std::uint64_t, std::uint64_t, std::uint64_t,
                                     std::uint64_t, const Vector9&, const Vector9& b, const Vector9& d,
                                     Vector9& out) const
    {
        // The law is linear, so the stress at b plus the tangent applied to the correction d is
        // one product: s·K(b − I) + s·K·d = s·K(b − I + d). The identity is subtracted once, since
        // d is an increment and not a full gradient.
        out = law->scale * (k * (b - identity9() + d));
    }
    Tensor9x9 tangentOf(const LinearisedLaw* law, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
                        const Vector9&, const Vector9&) const
    {
        return law->scale * k;
    }
    // K without the factor s, the same at every voxel, soft ones included.
    Tensor9x9 stiffnessTensor(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t) const { return k; }
    bool hasZeroStiffness(const LinearisedLaw* law) const { return law->scale == 0.0; }
};

// The views point into data and base, and laws into phases, so a copied grid would still refer to
// the storage of the first. The tests therefore build each grid where it is used and keep it alive
// as long as its dispatch.
struct GradientGrid
{
    std::vector<double> weights, data, base;
    FieldView field, baseField;
    std::vector<unsigned char> colours;
    // One entry for each value a colour byte can take; those without a phase stay null, so a test
    // may write only the colours 0 and 1.
    std::array<LinearisedLaw*, 256> laws{};
    LinearisedLaw phases[2] = {{2.0}, {0.0}};

    GradientGrid(std::uint64_t ny, std::uint64_t points)
        : weights(points, 1.0 / points)
    {
        // The layout is made before any storage exists, because its size decides the length of
        // data and base; the data pointers follow once the vectors are filled. The weights must
        // exist already, as their address is passed here.
        field = fftFieldLayout(nullptr, 9, 7, ny, 6, points, weights.data());
        baseField = field;
        data.resize(field.size);
        base.resize(field.size);
        for (std::uint64_t n = 0; n < field.size; ++n) {
            data[n] = (n % 9 == 0 || n % 9 == 4 || n % 9 == 8 ? 1.0 : 0.0) + 0.1 * std::sin(0.3 * n);
            base[n] = 0.05 * std::cos(0.9 * n);
        }
        field.data = data.data();
        baseField.data = base.data();
        // One byte per voxel without padding, shared by all points of the voxel.
        colours.assign(7 * ny * 6, 0);
        laws[0] = &phases[0];
        laws[1] = &phases[1];
    }
    MaterialDispatch<LinearisedLaw> dispatch()
    {
        // Voxel (i, j, k) lies at byte (i·rows + j)·6 + k. Tests that set a colour directly repeat
        // this sum and have to change with the strides.
        ByteImageView c;
        c.data = colours.data();
        c.rowStride = 6;
        c.sliceStride = 6 * field.rows;
        c.sliceEnd = 7;
        c.rows = field.rows;
        c.columns = 6;
        return {c, laws.data()};
    }
};

TEST(DeformationGradientKernelsTest, IdentityAndDisplacementGradientScaling)
{
    GradientGrid g(5, 2);
    DeformationGradientImage::assignIdentityKernel(g.field);
    EXPECT_EQ(DeformationGradientImage::displacementGradientNormKernel(g.field), 0.0);
    const double zero[9] = {}, ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    const double shear[9] = {1, 0.2, 0, 0, 1, 0, 0, 0, 1};
    // Simple shear F = I + 0.2 e_x ⊗ e_y: scaling by t = 0.5 halves the
    // displacement gradient, t = 1 keeps it, t = 0 gives the identity.
    for (std::uint64_t n = 0; n < g.field.size; n += 9)
        std::memcpy(&g.data[n], shear, sizeof shear);
    const double half[9] = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
    DeformationGradientImage::scaleDisplacementGradientKernel(g.field, ones);
    EXPECT_EQ(g.field.point(2, 3, 4, 1)[1], 0.2);
    // The squared norm is 210 voxels times 0.2² = 8.4. The two points weigh 0.5 each, so they do
    // not double it, and any padding the loop above wrote is not counted.
    EXPECT_NEAR(DeformationGradientImage::displacementGradientNormKernel(g.field), 7 * 5 * 6 * 0.04, 1e-13);
    DeformationGradientImage::scaleDisplacementGradientKernel(g.field, half);
    EXPECT_EQ(g.field.point(2, 3, 4, 1)[1], 0.1);
    EXPECT_EQ(g.field.point(2, 3, 4, 1)[0], 1.0);
    DeformationGradientImage::scaleDisplacementGradientKernel(g.field, zero);
    EXPECT_EQ(DeformationGradientImage::displacementGradientNormKernel(g.field), 0.0);
    // The field is the identity again after the scaling by zero, so taking it off leaves exact
    // zeros on the diagonal.
    DeformationGradientImage::subtractIdentityKernel(g.field);
    EXPECT_EQ(g.field.point(6, 4, 5, 0)[8], 0.0);
}

// With a law P = 2K(F − I) the polarization is K(F − I); the local tangent
// solve with A − K' = K inverts K; a soft law answers zero.
TEST(DeformationGradientKernelsTest, PolarizationAndTangentSolveOfAClosedFormLaw)
{
    GradientGrid g(5, 1);
    const auto dispatch = g.dispatch();
    const Ops ops;
    const std::vector<double> f0 = g.data;
    DeformationGradientImage::polarizationKernel(g.field, nullptr, true, dispatch, ops, false,
                                                 FiniteStrainRegularization{});
    // Takes slices 0, 3 and 6: both ends of the grid and its middle.
    for (std::uint64_t i = 0; i < 7; i += 3) {
        // The pointer difference turns the view's address into an index, which then finds the same
        // point in the copy saved before the kernel ran.
        const Vector9 f = Eigen::Map<const Vector9>(&f0[g.field.point(i, 1, 2) - g.data.data()]);
        const Vector9 expected = ops.k * (f - identity9());
        const Vector9 got = Eigen::Map<const Vector9>(g.field.point(i, 1, 2));
        EXPECT_LT((got - expected).norm(), 1e-14);
    }
    // A − K' = 2K − K = K: the solve returns K⁻¹·X.
    std::vector<double> x = f0;
    FieldView xf = g.field;
    xf.data = x.data();
    DeformationGradientImage::localTangentSolveKernel(xf, nullptr, g.baseField, true, ops.k, dispatch, ops);
    // Multiplying the answer by K should return the input, which avoids forming an inverse here.
    // The tolerance is wider than above because the solve adds rounding of its own.
    const Vector9 back = ops.k * Vector9(Eigen::Map<const Vector9>(xf.point(4, 2, 3)));
    const Vector9 original = Eigen::Map<const Vector9>(&f0[xf.point(4, 2, 3) - x.data()]);
    EXPECT_LT((back - original).norm(), 1e-12);
    // Linearised stress: 2K(b − I + X) at every point; the norm kernels agree with it.
    x = f0;
    // The solve wrote over x, so it was refilled from f0 to serve as the correction; the base
    // field supplies b.
    DeformationGradientImage::linearisedStressKernel(xf, nullptr, g.baseField, true, dispatch, ops);
    const Vector9 b = Eigen::Map<const Vector9>(g.baseField.point(1, 1, 1));
    const Vector9 d = Eigen::Map<const Vector9>(&f0[xf.point(1, 1, 1) - x.data()]);
    EXPECT_LT((Vector9(Eigen::Map<const Vector9>(xf.point(1, 1, 1))) - 2.0 * ops.k * (b - identity9() + d)).norm(),
              1e-13);
}

TEST(DeformationGradientKernelsTest, EveryTeamGivesTheSameBits)
{
    // The second size has a single row per slice, a shape in which sharing out rows gives a team
    // little to divide.
    for (std::uint64_t ny : {5u, 1u}) {
        std::vector<double> referenceData, referenceSums;
        for (int n : threadCounts) {
            TeamSize team(n);
            // Built anew for each team, since the kernels below change the field and all runs must
            // start from the same values.
            GradientGrid g(ny, 2);
            const auto dispatch = g.dispatch();
            const Ops ops;
            FiniteStrainRegularization reg;
            reg.enabled = true;
            reg.alpha = 0.1;
            reg.load = identity9();
            // The whole grid has colour 0, so the regularisation term takes part at every voxel.
            reg.colours.set(0);
            // The sums must be taken before the polarizations, which write over the field they
            // read.
            const std::vector<double> sums{
                DeformationGradientImage::stressNormKernel(g.field, nullptr, dispatch, ops, false),
                DeformationGradientImage::tangentStressNormKernel(g.field, &g.baseField, g.baseField, dispatch, ops),
                DeformationGradientImage::displacementGradientNormKernel(g.field)};
            DeformationGradientImage::polarizationKernel(g.field, &g.baseField, false, dispatch, ops, false, reg);
            // Works on the output of the previous kernel, so a differing bit from either one can
            // reach the comparison.
            DeformationGradientImage::linearisedPolarizationKernel(g.field, nullptr, g.baseField, true, dispatch, ops,
                                                                   reg);
            // The first team's result becomes the reference; its own comparison passes trivially
            // and the later teams are held to it.
            if (referenceData.empty()) {
                referenceData = g.data;
                referenceSums = sums;
            }
            EXPECT_EQ(std::memcmp(g.data.data(), referenceData.data(), g.data.size() * sizeof(double)), 0) << n;
            EXPECT_EQ(std::memcmp(sums.data(), referenceSums.data(), sums.size() * sizeof(double)), 0) << n;
        }
    }
}

// The Tikhonov term α·K·w is added only on the set's colours: with the switch
// on and an empty set every kernel answers as without it. w = X − F̄ for the
// two full polarizations, b + X − F̄ (the corrected field) for the increment.
TEST(DeformationGradientKernelsTest, RegularisationActsOnTheSetsColoursOnly)
{
    // One polarization kernel with the form of w it should use: onCorrectedField adds the base
    // gradient b to X before F̄ is taken off.
    struct Case
    {
        const char* name;
        std::function<void(GradientGrid&, const FiniteStrainRegularization&)> run;
        bool onCorrectedField;
    };
    const Ops ops;
    const Case cases[] = {
        {"stepEnd",
         [&](GradientGrid& g, const FiniteStrainRegularization& reg) {
             DeformationGradientImage::stepEndPolarizationKernel(g.field, g.dispatch(), ops, reg);
         },
         false},
        {"history",
         [&](GradientGrid& g, const FiniteStrainRegularization& reg) {
             DeformationGradientImage::polarizationKernel(g.field, &g.baseField, false, g.dispatch(), ops, false, reg);
         },
         false},
        {"increment",
         [&](GradientGrid& g, const FiniteStrainRegularization& reg) {
             DeformationGradientImage::linearisedPolarizationKernel(g.field, nullptr, g.baseField, true, g.dispatch(),
                                                                    ops, reg);
         },
         true},
    };
    FiniteStrainRegularization reg;
    reg.enabled = true;
    reg.alpha = 0.25;
    // F̄ is the identity plus 0.01 to 0.09, different in each component, so a transposed or
    // shifted load would change w.
    for (int m = 0; m < 9; ++m)
        reg.load[m] = 0.01 * (m + 1) + (isDiagonalComponent(m) ? 1.0 : 0.0);
    for (const Case& c : cases) {
        // Three grids with equal contents: no regularisation, the switch on with an empty set, and
        // the set holding the soft colour.
        GradientGrid plain(5, 2), empty(5, 2), soft(5, 2);
        // Voxel (3, 2, 1) at byte 103. All three grids make it soft, so the runs differ in the
        // regularisation alone.
        const std::size_t voxel = (3 * 5 + 2) * 6 + 1;
        soft.colours[voxel] = 1;
        plain.colours[voxel] = 1;
        empty.colours[voxel] = 1;
        const std::vector<double> before = soft.data;
        c.run(plain, FiniteStrainRegularization{});
        c.run(empty, reg);
        EXPECT_EQ(empty.data, plain.data) << c.name;
        FiniteStrainRegularization onSoft = reg;
        onSoft.colours.set(1);
        c.run(soft, onSoft);
        for (std::uint64_t l = 0; l < 2; ++l) {
            const std::ptrdiff_t at = soft.field.point(3, 2, 1, l) - soft.data.data();
            const Vector9 x = Eigen::Map<const Vector9>(&before[at]);
            const Vector9 b = Eigen::Map<const Vector9>(&soft.base[at]);
            const Vector9 w = c.onCorrectedField ? Vector9(b + x - reg.load) : Vector9(x - reg.load);
            // Subtracting the plain run removes the law's own polarization and leaves the added
            // term, α·K·w with the unscaled K although the voxel's law has s = 0.
            const Vector9 added = Vector9(Eigen::Map<const Vector9>(&soft.data[at])) -
                                  Vector9(Eigen::Map<const Vector9>(&plain.data[at]));
            EXPECT_LT((added - reg.alpha * (ops.k * w)).norm(), 1e-14) << c.name << " " << l;
        }
        // Voxels of colour 0 are not in the set.
        const std::ptrdiff_t other = soft.field.point(4, 2, 1, 0) - soft.data.data();
        EXPECT_EQ(soft.data[other], plain.data[other]) << c.name;
    }
}

// Folding F (det < 0): a soft voxel passes, an elastic one ends the run with
// both lines; the weighted tensor decides with several points.
TEST(DeformationGradientKernelsTest, DeterminantCheckSparesSoftVoxels)
{
    GradientGrid g(5, 2);
    const Ops ops;
    DeformationGradientImage::assignIdentityKernel(g.field);
    // Point 0 folds, point 1 stretches: the weighted mean diag(0.5·(−1) + 0.5·3, 1, 1) is positive.
    g.field.point(3, 2, 1, 0)[0] = -1.0;
    g.field.point(3, 2, 1, 1)[0] = 3.0;
    // The first component averages to 0.5·(−1) + 0.5·3 = 1, so the run must go on. There is no
    // expectation to read: the test passes if the process survives the call.
    DeformationGradientImage::determinantCheckKernel(g.field, g.dispatch(), ops);
    g.field.point(3, 2, 1, 1)[0] = 0.5;
    g.colours[(3 * 5 + 2) * 6 + 1] = 1;  // soft
    // The mean is now 0.5·(−1) + 0.5·0.5 = −0.25, so only the soft colour of the voxel keeps the
    // check from ending the run.
    DeformationGradientImage::determinantCheckKernel(g.field, g.dispatch(), ops);
}

TEST(DeformationGradientKernelsDeathTest, NonPositiveDeterminantInAnElasticVoxelEndsTheRun)
{
    // The anchors make the pattern cover the whole error output, so extra text would also fail the
    // test.
    const char* expected = "^The material-laws lead to a nonphysical solution for the chosen load case:\n"
                           "Deformation gradient has non-positive determinant.\n$";
    // Zero is tried beside a negative value because a fully flattened voxel must stop the run too.
    for (double value : {-0.5, 0.0})
        EXPECT_EXIT(tessaro::fft::test::exitLikeProgram([value] {
                        GradientGrid g(5, 1);
                        DeformationGradientImage::assignIdentityKernel(g.field);
                        // Changes the yy entry in the last voxel of the grid. The rest is the
                        // identity, so the determinant equals value, and a loop that ends one
                        // voxel early would miss it.
                        g.field.point(6, 4, 5)[4] = value;
                        DeformationGradientImage::determinantCheckKernel(g.field, g.dispatch(), Ops{});
                    }),
                    testing::ExitedWithCode(1), expected)
            << value;
}

// Only d <= 0 stops the run: a NaN or infinite determinant passes the check
// (the schemes' stop tests catch non-finite residuals).
TEST(DeformationGradientKernelsDeathTest, NonFiniteDeterminantIsNotReported)
{
    // A comparison with NaN is false, so d <= 0 does not hold. The run must end with code 0 and
    // print nothing.
    for (double value : {std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_EXIT(tessaro::fft::test::exitLikeProgram([value] {
                        GradientGrid g(5, 1);
                        DeformationGradientImage::assignIdentityKernel(g.field);
                        g.field.point(6, 4, 5)[4] = value;
                        DeformationGradientImage::determinantCheckKernel(g.field, g.dispatch(), Ops{});
                    }),
                    testing::ExitedWithCode(0), "^$")
            << value;
}

TEST(DeformationGradientKernelsTest, TensorFormOfAVoigtStiffness)
{
    const Tensor9x9 k = referenceTensor();
    // Symmetric strain tensor of simple shear γ: ε_xy = ε_yx = γ/2 gives σ_xy = μγ at both positions.
    Vector9 e = Vector9::Zero();
    // The angle is γ = 0.1, half of it in each position, so the stress is 0.75·0.1 = 0.075.
    e[1] = e[3] = 0.05;
    const Vector9 s = k * e;
    EXPECT_DOUBLE_EQ(s[1], 0.75 * 0.1);
    EXPECT_DOUBLE_EQ(s[3], 0.75 * 0.1);
    // With no coupling between xy and yx, the stress above needs k(1, 1) = 2μ = 1.5. This keeps K
    // invertible on unsymmetric gradients, which the tangent solve test relies on.
    EXPECT_EQ(k(1, 3), 0.0);
    EXPECT_EQ(k(0, 4), 1.5);
}

}  // namespace
