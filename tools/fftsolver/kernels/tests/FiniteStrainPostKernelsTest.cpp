/*
 * Runs the post-processing kernels of a finite-strain solver on small grids whose results are
 * known in closed form. A fixture owns nine components per voxel, starts them at the identity and
 * lends them to the kernels, which overwrite them in place. Order therefore matters: a strain is
 * put in Voigt form only after it has been computed, a displacement is read only after transform,
 * integration and inverse transform, and sums are taken before a later kernel replaces the
 * tensors. The last test repeats such a chain for several thread counts and asks for identical
 * bits.
 */
#include "tools/fftsolver/kernels/FiniteStrainPostKernels.h"

#include "tools/fftsolver/kernels/FftPlans.h"
#include "tools/fftsolver/kernels/tests/KernelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::kernels;

const double unitWeight[1] = {1.0};

// Owns what the views point into. The view is declared before the storage because members are
// initialised in declaration order and the storage takes its length from view.size.
struct GradientField
{
    FieldView view;
    FftStorage storage;
    std::vector<unsigned char> colours;
    // The entries stay null, so the operations passed to the kernels must not dereference the law
    // pointer they receive.
    std::array<int*, 256> laws{};
    GradientField(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
        : view(fftFieldLayout(nullptr, 9, nx, ny, nz, 1, unitWeight))
        , storage(view.size)
        , colours(nx * ny * nz, 0)
    {
        // The layout was computed with a null data pointer, so the storage has to be attached
        // before the kernel writes the identity.
        view.data = storage.data();
        DeformationGradientImage::assignIdentityKernel(view);
    }
    // Borrows the colours and laws of this object, so the result must not outlive it.
    MaterialDispatch<int> dispatch()
    {
        ByteImageView c;
        c.data = colours.data();
        // Colours are packed without gaps: on a 3 × 4 × 5 grid a row holds 5 of them and a slice 4
        // · 5 = 20.
        c.rowStride = view.columns;
        c.sliceStride = view.columns * view.rows;
        c.sliceEnd = view.slices;
        c.rows = view.rows;
        c.columns = view.columns;
        return {c, laws.data()};
    }
};

// ½(FᵀF − I), the same for every law.
struct GreenLagrangeOps
{
    void greenLagrangeStrain(const int*, unsigned char, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
                             const Vector9& f, Vector9& out) const
    {
        // Entry 3c + a is row c, column a, so the sum over c forms FᵀF. f is still read after out
        // is first written, so the two must be separate vectors.
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                double s = 0.0;
                for (int c = 0; c < 3; ++c)
                    s += f[3 * c + a] * f[3 * c + b];
                out[3 * a + b] = 0.5 * (s - (a == b ? 1.0 : 0.0));
            }
    }
};

// Simple shear F = I + γ e_x ⊗ e_y: E_xy = γ/2, E_yy = γ²/2, Voigt γ_xy = γ.
TEST(FiniteStrainPostKernelsTest, SimpleShearGivesItsGreenLagrangeStrain)
{
    GradientField g(3, 2, 2);
    const double gamma = 0.3;
    // Component 1 is F_xy, and the step of 9 goes from tensor to tensor. With γ = 0.3 the strain
    // should have E_xy = 0.15 and E_yy = 0.045.
    for (std::uint64_t n = 0; n < g.view.size; n += 9)
        g.view.data[n + 1] = gamma;
    g.view.point(0, 0, 0)[1] = 0.0;  // the identity stays zero
    DeformationGradientImage::greenLagrangeStrainKernel(g.view, g.dispatch(), GreenLagrangeOps{});
    const double* e = g.view.point(2, 1, 1);
    EXPECT_DOUBLE_EQ(e[1], gamma / 2);
    EXPECT_DOUBLE_EQ(e[3], gamma / 2);
    // 1 + 0.09 is rounded before the 1 is taken off again, so up to about 5.5e-17 can remain after
    // the halving and exact equality would be too strict.
    EXPECT_NEAR(e[4], gamma * gamma / 2, 1e-16);
    EXPECT_EQ(e[0], 0.0);
    // Works on the strains the previous kernel left. The order becomes xx, yy, zz, yz, xz, xy, the
    // shear is 2 · 0.15 = 0.3, and the last three components are cleared.
    DeformationGradientImage::strainToVoigtKernel(g.view);
    const double expected[9] = {0, gamma * gamma / 2, 0, 0, 0, gamma, 0, 0, 0};
    for (int m = 0; m < 9; ++m) {
        EXPECT_NEAR(g.view.point(2, 1, 1)[m], expected[m], 1e-16) << m;
        EXPECT_EQ(g.view.point(0, 0, 0)[m], 0.0) << m;
    }
    // Stress Voigt form: the tensor shears of the upper triangle.
    for (std::uint64_t n = 0; n < g.view.size; n += 9)
        for (int m = 0; m < 9; ++m)
            g.view.data[n + m] = m + 1.0;
    DeformationGradientImage::stressToVoigtKernel(g.view);
    // From the row-wise tensor 1 … 9 come the diagonal 1, 5, 9, then yz = 6, xz = 3 and xy = 2,
    // not doubled as the strain shears are.
    const double stress[9] = {1, 5, 9, 6, 3, 2, 0, 0, 0};
    for (int m = 0; m < 9; ++m)
        EXPECT_EQ(g.view.point(1, 1, 0)[m], stress[m]);
}

// F_xx = 1 + A cos(ξx) integrates to u_x = (A/ξ) sin(ξx); F_xy = B cos(ξy)
// with nothing along x to u_x = (B/ξ) sin(ξy). F_zx = C cos(ξx) cos(ηy)
// varies along x and y but not z: u_z = (C/ξ) sin(ξx) cos(ηy) comes from
// F_zx, the first axis in x, y, z order whose index is non-zero.
TEST(FiniteStrainPostKernelsTest, GradientHarmonicIntegratesToTheExactDisplacement)
{
    ASSERT_TRUE(initFftThreads());
    struct Case { int component, axis, across = -1; };
    // Component 3a + b is row a, derivative axis b: 5 with axis 2 is F_yz and must give u_y.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{8, 2}, Case{5, 2}, Case{6, 0, 1}}) {
        GradientField g(6, 8, 10);
        const VoxelLengths h{{0.5, 1.5, 2.0}};
        const std::uint64_t n[3] = {6, 8, 10};
        // One full period over the box, so the wave fits the periodic grid: along x the length is
        // 6 · 0.5 = 3 and ξ = 2π/3.
        const double xi = 2 * std::numbers::pi / (n[c.axis] * h.h[c.axis]);
        const int across = c.across < 0 ? c.axis : c.across;
        const double eta = 2 * std::numbers::pi / (n[across] * h.h[across]);
        const auto acrossFactor = [&](const std::uint64_t* idx) {
            return c.across < 0 ? 1.0 : std::cos(eta * idx[across] * h.h[across]);
        };
        for (std::uint64_t i = 0; i < 6; ++i)
            for (std::uint64_t j = 0; j < 8; ++j)
                for (std::uint64_t k = 0; k < 10; ++k) {
                    const std::uint64_t idx[3] = {i, j, k};
                    g.view.point(i, j, k)[c.component] +=
                        0.2 * std::cos(xi * idx[c.axis] * h.h[c.axis]) * acrossFactor(idx);
                }
        FftPlanState plans;
        // The field is already filled here, so making the plans must leave the data as it is.
        createPlans(g.view, plans, "Estimate");
        transformTimed(g.view, plans);
        DeformationGradientImage::displacementFromGradientKernel(g.view, h, 0);
        // The mean of the gradient does not determine the mean of the displacement. Clearing the
        // real and imaginary parts of the three displacement components at zero frequency sets it
        // to 0, which the expected sine has.
        std::fill(g.view.coefficient(0, 0, 0), g.view.coefficient(0, 0, 0) + 6, 0.0);
        inverseTransformTimed(g.view, plans);
        destroyPlans(plans);
        const int displaced = c.component / 3;
        double worst = 0.0;
        for (std::uint64_t i = 0; i < 6; ++i)
            for (std::uint64_t j = 0; j < 8; ++j)
                for (std::uint64_t k = 0; k < 10; ++k) {
                    const std::uint64_t idx[3] = {i, j, k};
                    // The other two components must vanish, so a displacement written to the wrong
                    // row shows too.
                    for (int a = 0; a < 3; ++a) {
                        const double expected =
                            a == displaced
                                ? 0.2 / xi * std::sin(xi * idx[c.axis] * h.h[c.axis]) * acrossFactor(idx)
                                : 0.0;
                        worst = std::max(worst, std::abs(g.view.point(i, j, k)[a] - expected));
                    }
                }
        EXPECT_LT(worst, 1e-13) << c.component;
    }
}

TEST(FiniteStrainPostKernelsTest, MacroscopicDisplacementAppliesTheFullGradient)
{
    GradientField g(4, 1, 2);
    // Removes the identity, so that only the added displacement remains.
    std::fill(g.view.data, g.view.data + g.view.size, 0.0);
    const double grad[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    DeformationGradientImage::addMacroscopicDisplacementKernel(g.view, grad, VoxelLengths{{1.0, 1.0, 0.5}}, 0);
    for (std::uint64_t i = 0; i < 4; ++i)
        for (std::uint64_t k = 0; k < 2; ++k) {
            // Positions count from voxel n/2, which is 2 along x and 1 along z. The single voxel
            // along y adds nothing, so column 1 of the gradient drops out. At i = k = 0 the first
            // component is 1 · (−2) + 3 · 0.5 · (−1) = −3.5.
            const double X = double(i) - 2.0, Z = double(k) - 1.0;
            for (int a = 0; a < 3; ++a)
                EXPECT_DOUBLE_EQ(g.view.point(i, 0, k)[a], grad[3 * a] * X + grad[3 * a + 2] * 0.5 * Z);
        }
}

// A uniform stress tensor: each face carries the column of its normal.
TEST(FiniteStrainPostKernelsTest, FaceForcesTakeTheColumnOfTheNormal)
{
    GradientField g(3, 4, 5);
    for (std::uint64_t n = 0; n < g.view.size; n += 9)
        for (int m = 0; m < 9; ++m)
            g.view.data[n + m] = m + 1.0;
    // The lower x face has 4 · 5 = 20 voxels and normal −x, the upper z face 3 · 4 = 12 voxels and
    // normal +z. The force is the signed sum over the voxels, without a face area.
    const Vector3 lowerX = DeformationGradientImage::surfaceForceKernel(g.view, 0, false);
    const Vector3 upperZ = DeformationGradientImage::surfaceForceKernel(g.view, 2, true);
    EXPECT_EQ(lowerX, (Vector3{-20.0 * 1, -20.0 * 4, -20.0 * 7}));
    EXPECT_EQ(upperZ, (Vector3{12.0 * 3, 12.0 * 6, 12.0 * 9}));
    const std::uint64_t extents[3] = {3, 4, 5};
    // The extents limit the sum to 3 · 4 · 5 = 60 voxels, although the fill above ran over the
    // entire storage.
    EXPECT_EQ(DeformationGradientImage::gridComponentSumKernel(g.view, extents, 7), 60.0 * 8);
    EXPECT_EQ(DeformationGradientImage::slabTensorComponentSumKernel(g.view, 1, 2), 60.0 * 6);
    // Colour 3 on the 20 voxels of slice 1: component 3·2 + 0 of each.
    std::fill(g.colours.begin() + 20, g.colours.begin() + 40, 3);
    EXPECT_EQ(DeformationGradientImage::colourTensorComponentSumKernel(g.view, g.dispatch().colours, 3, 2, 0),
              20.0 * 7);
}

// The sub-volume stresses: the strain tensor of the Voigt strain goes to
// the law, its stress comes back in Voigt form; components 6 … 8 and the
// voxels outside the box are kept.
TEST(FiniteStrainPostKernelsTest, SubvolumeStressesOfAKnownLaw)
{
    GradientField g(4, 4, 4);
    for (std::uint64_t n = 0; n < g.view.size; n += 9)
        for (int m = 0; m < 9; ++m)
            g.view.data[n + m] = 0.1 * (m + 1);
    const std::uint64_t n[3] = {4, 4, 4};
    const double half[3] = {0.5, 0.5, 0.5};
    const HomogenizationBox box = homogenizationBox(n, true, half, 0, 4, test::kSizeKeys);  // [1, 3)³
    struct Ops
    {
        bool hasThermalExpansion(const int*) const { return true; }
        void thermalStrain(const int*, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, Vector9& out) const
        {
            out = 0.01 * identity9();
        }
        // σ = 2e: a stress tensor twice the strain.
        void stressOfStrainTensor(const int*, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
                                  const Vector9& e, Vector9& s) const
        {
            s = 2.0 * e;
        }
    };
    DeformationGradientImage::subvolumeVoxelStressKernel(g.view, box, g.dispatch(), Ops{});
    const double* inside = g.view.point(2, 1, 2);
    // Normal strains lose the thermal 0.01 before the law doubles them. A Voigt shear of 0.4
    // enters the law as 0.2 and comes back as 0.4, so the shears keep their numbers.
    const double expected[9] = {2 * (0.1 - 0.01), 2 * (0.2 - 0.01), 2 * (0.3 - 0.01), 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
    for (int m = 0; m < 9; ++m)
        EXPECT_NEAR(inside[m], expected[m], 1e-15) << m;
    // Slice 0 lies before the box, which starts at 1.
    EXPECT_NEAR(g.view.point(0, 1, 2)[0], 0.1, 1e-15);

    // One law for every voxel, no thermal strain: the Voigt stress of 2e.
    DeformationGradientImage::subvolumeLawStressKernel(
        g.view, box, [](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, const Vector9& e, Vector9& s) {
            s = 2.0 * e;
        });
    // The second kernel reads the first one's stresses as strains, so 0.18 becomes 0.36. The
    // pointer still shows the current values because both kernels write in place.
    EXPECT_NEAR(inside[0], 2 * expected[0], 1e-15);
    EXPECT_NEAR(inside[5], 0.6, 1e-15);  // 2 · (0.6 / 2)
    EXPECT_NEAR(g.view.point(0, 1, 2)[0], 0.1, 1e-15);
}

TEST(FiniteStrainPostKernelsTest, EveryTeamGivesTheSameBits)
{
    // A single row along y is run as well; the references are declared inside this loop because
    // the two grids differ in size.
    for (std::uint64_t ny : {5u, 1u}) {
        std::vector<double> referenceData, referenceSums;
        for (int threads : tessaro::fft::test::threadCounts) {
            tessaro::fft::test::TeamSize team(threads);
            GradientField g(7, ny, 6);
            // A factor of 1e5 on every fifth value makes rounding depend on the order of addition,
            // so a sum split differently between threads would change its last bits.
            for (std::uint64_t n = 0; n < g.view.size; ++n)
                g.view.data[n] = std::sin(0.37 * n) * (n % 5 == 0 ? 1e5 : 1.0);
            const std::uint64_t extents[3] = {7, ny, 6};
            // Taken before the kernels below overwrite the field.
            const std::vector<double> sums{DeformationGradientImage::gridComponentSumKernel(g.view, extents, 4),
                                           DeformationGradientImage::surfaceForceKernel(g.view, 0, true)[1],
                                           DeformationGradientImage::surfaceForceKernel(g.view, 2, false)[2]};
            DeformationGradientImage::displacementFromGradientKernel(g.view, VoxelLengths{{1, 2, 3}}, 0);
            const double grad[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
            DeformationGradientImage::addMacroscopicDisplacementKernel(g.view, grad, VoxelLengths{}, 0);
            DeformationGradientImage::greenLagrangeStrainKernel(g.view, g.dispatch(), GreenLagrangeOps{});
            std::vector<double> data(g.view.data, g.view.data + g.view.size);
            // The first thread count supplies the reference; later ones are compared with it
            // exactly, without a tolerance.
            if (referenceData.empty()) {
                referenceData = data;
                referenceSums = sums;
            }
            EXPECT_EQ(data, referenceData) << threads;
            EXPECT_EQ(sums, referenceSums) << threads;
        }
    }
}

}  // namespace
