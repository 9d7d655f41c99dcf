/*
 * Checks the small-strain image kernels on small grids against exact displacements, face forces
 * and sums worked out by hand. Field joins a six-component view to its storage, with components in
 * the order xx, yy, zz, yz, xz, xy, and fill() sets the voxel values. displacementOf puts the
 * strain integration between a forward and a backward transform, as that kernel works on Fourier
 * coefficients. Several kernels change the field in place, so sums of the original values are
 * taken before them. The last test repeats a run for several thread counts and compares bits.
 */
#include "tools/fftsolver/kernels/ElasticityImageKernels.h"

#include "tools/fftsolver/kernels/FftPlans.h"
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

const double unitWeight[1] = {1.0};
// Unequal weights that add up to one, so exchanging the two points changes a weighted sum.
const double twoWeights[2] = {0.25, 0.75};

struct Field
{
    // Must stay declared before storage: members are initialised in this order, and the storage
    // takes its length from the view.
    FieldView view;
    FftStorage storage;
    // There are weights for one or two points only, so points must not exceed 2.
    Field(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, std::uint64_t points = 1)
        : view(fftFieldLayout(nullptr, 6, nx, ny, nz, points, points == 1 ? unitWeight : twoWeights))
        , storage(view.size)
    {
        view.data = storage.data();
    }
    // Calls value(i, j, k, l, m) for each voxel, point and component. Padding behind the rows is
    // not visited.
    template <typename F>
    void fill(F&& value)
    {
        for (std::uint64_t i = 0; i < view.slices; ++i)
            for (std::uint64_t j = 0; j < view.rows; ++j)
                for (std::uint64_t k = 0; k < view.columns; ++k)
                    for (std::uint64_t l = 0; l < view.pointCount; ++l)
                        for (int m = 0; m < 6; ++m)
                            view.point(i, j, k, l)[m] = value(i, j, k, l, m);
    }
};

// The displacement operation as the field runs it: forward, the kernel,
// zero mean of components 0 to 2, backward.
void displacementOf(Field& f, const VoxelLengths& h)
{
    // The caller has already filled the field, so making the plans must leave its values alone.
    FftPlanState plans;
    createPlans(f.view, plans, "Estimate");
    transformTimed(f.view, plans);
    ElasticityImage::displacementFromStrainKernel(f.view, h, 0);
    // The zero frequency is the mean, which strain cannot determine because a rigid shift causes
    // none. Six doubles are cleared: three complex numbers, one per displacement component.
    double* zero = f.view.coefficient(0, 0, 0);
    std::fill(zero, zero + 6, 0.0);
    inverseTransformTimed(f.view, plans);
    destroyPlans(plans);
}

// A single harmonic of the strain integrates to the exact displacement
// u = (A/ξ)·sin(ξ·x) along its axis; a shear with no normal strain along the
// axis gives simple shear, integrated along the first axis of the pair whose
// index is non-zero.
TEST(ElasticityImageKernelsTest, StrainHarmonicIntegratesToTheExactDisplacement)
{
    ASSERT_TRUE(initFftThreads());
    // Names the strain entry that carries the wave, the axis it varies along and the displacement
    // entry that should answer.
    struct Case { int strainComponent; int axis; int displacementComponent; const char* name; };
    const Case cases[] = {
        {0, 0, 0, "exx along x"}, {1, 1, 1, "eyy along y"}, {2, 2, 2, "ezz along z"},
        {5, 1, 0, "gamma_xy along y"}, {3, 2, 1, "gamma_yz along z"},
        {5, 0, 1, "gamma_xy along x"}, {4, 0, 2, "gamma_xz along x"},
        {4, 2, 0, "gamma_xz along z"}, {3, 1, 2, "gamma_yz along y"},
    };
    // The sizes and spacings differ on every axis, so taking either from the wrong one gives a
    // wrong ξ.
    const std::uint64_t n[3] = {8, 6, 10};
    const VoxelLengths h{{0.5, 2.0, 1.5}};
    for (const Case& c : cases) {
        Field f(n[0], n[1], n[2]);
        // One full period over the length of the axis: along x that is 8·0.5 = 4, so ξ = π/2. A
        // whole period keeps the wave in a single harmonic.
        const double xi = 2 * std::numbers::pi / (n[c.axis] * h.h[c.axis]);
        auto coordinate = [&](std::uint64_t i, std::uint64_t j, std::uint64_t k) {
            const std::uint64_t idx[3] = {i, j, k};
            return idx[c.axis] * h.h[c.axis];
        };
        f.fill([&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t, int m) {
            return m == c.strainComponent ? 0.3 * std::cos(xi * coordinate(i, j, k)) : 0.0;
        });
        displacementOf(f, h);
        double worst = 0.0;
        for (std::uint64_t i = 0; i < n[0]; ++i)
            for (std::uint64_t j = 0; j < n[1]; ++j)
                for (std::uint64_t k = 0; k < n[2]; ++k)
                    for (int m = 0; m < 3; ++m) {
                        // The derivative of (0.3/ξ)·sin(ξx) is the strain 0.3·cos(ξx). A shear
                        // gives the same amplitude, not half, because its full angle goes to one
                        // displacement component.
                        const double expected =
                            m == c.displacementComponent ? 0.3 / xi * std::sin(xi * coordinate(i, j, k)) : 0.0;
                        worst = std::max(worst, std::abs(f.view.point(i, j, k)[m] - expected));
                    }
        EXPECT_LT(worst, 1e-13) << c.name;
    }
}

// Positions i − n/2 on every layer (n = 4: −2, −1, 0, 1); an axis of one
// voxel adds nothing.
TEST(ElasticityImageKernelsTest, MacroscopicDisplacementIsEvenlySpaced)
{
    // The field is not filled, so the expected values rest on storage that starts at zero; the
    // kernel only adds.
    Field f(4, 1, 3);
    // The yy and xy entries, 5 and 7, are large and belong to the y axis. With one voxel there
    // they must not show up in any displacement.
    const std::array<double, 6> e{1.0, 5.0, 0.5, 0.2, 0.1, 7.0};
    ElasticityImage::addMacroscopicDisplacementKernel(f.view, e, VoxelLengths{{1.0, 3.0, 2.0}}, 0);
    for (std::uint64_t i = 0; i < 4; ++i)
        for (std::uint64_t k = 0; k < 3; ++k) {
            // Half of 3 is taken as 1.5, not rounded, so Z runs over −1.5, −0.5 and 0.5. At i = 3,
            // k = 2 this gives u_x = 1·1·1 + 0.1·2·0.5 = 1.1. The xz shear acts through Z on u_x
            // alone, so u_z has no term in X.
            const double X = double(i) - 2.0, Z = double(k) - 1.5;
            const double* u = f.view.point(i, 0, k);
            EXPECT_DOUBLE_EQ(u[0], 1.0 * 1.0 * X + 0.1 * 2.0 * Z) << i << " " << k;
            EXPECT_DOUBLE_EQ(u[1], 0.2 * 2.0 * Z);
            EXPECT_DOUBLE_EQ(u[2], 0.5 * 2.0 * Z);
        }
}

// A uniform stress σ on a two-point rule: each face carries ∓σ·n times the
// face's voxel count (the area is the operation's factor); with the areas
// the six forces balance.
TEST(ElasticityImageKernelsTest, UniformStressGivesOpposedFaceForces)
{
    const std::uint64_t nx = 3, ny = 4, nz = 5;
    Field f(nx, ny, nz, 2);
    // All six values differ, so a face that reads the wrong stress entry is noticed.
    const double sigma[6] = {1.0, 2.0, 3.0, 0.4, 0.5, 0.6};
    f.fill([&](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, int m) { return sigma[m]; });
    const double hx = 0.5, hy = 2.0, hz = 1.5;
    // Voxels on a face normal to x, y and z: 20, 15 and 12.
    const double ax = ny * nz, ay = nx * nz, az = nx * ny;
    const Vector3 forces[6] = {
        ElasticityImage::surfaceForceLowerXKernel(f.view), ElasticityImage::surfaceForceUpperXKernel(f.view),
        ElasticityImage::surfaceForceLowerYKernel(f.view), ElasticityImage::surfaceForceUpperYKernel(f.view),
        ElasticityImage::surfaceForceLowerZKernel(f.view), ElasticityImage::surfaceForceUpperZKernel(f.view)};
    // A face takes the stress column of its normal: for x that is xx, xy and xz, entries 0, 5 and
    // 4 of sigma.
    const Vector3 expected[6] = {{-ax * 1.0, -ax * 0.6, -ax * 0.5}, {ax * 1.0, ax * 0.6, ax * 0.5},
                                 {-ay * 0.6, -ay * 2.0, -ay * 0.4}, {ay * 0.6, ay * 2.0, ay * 0.4},
                                 {-az * 0.5, -az * 0.4, -az * 3.0}, {az * 0.5, az * 0.4, az * 3.0}};
    // Area of one voxel face, in the same order as the forces; the x faces have 2·1.5 = 3. The
    // kernels leave this factor out.
    const double area[6] = {hy * hz, hy * hz, hx * hz, hx * hz, hx * hy, hx * hy};
    Vector3 residual{0, 0, 0};
    for (int face = 0; face < 6; ++face)
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(forces[face][a], expected[face][a], 1e-12) << face << " " << a;
            residual[a] += area[face] * forces[face][a];
        }
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(residual[a], 0.0, 1e-12);
}

TEST(ElasticityImageKernelsTest, PointKernelsOfTheCalibration)
{
    // Two points with unequal weights, yet the component sum below is plain: 156 + 240 + 4800 =
    // 5196, with neither a weight nor a division by the voxel count.
    Field f(3, 2, 4, 2);
    f.fill([](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l, int m) {
        return double(i + 2 * j + 3 * k) + 10.0 * l + 100.0 * m;
    });
    // Σ over 24 voxels of i + 2j + 3k: 24 + 24 + 108 = 156; point 1 adds 240, component 2 adds 4800.
    EXPECT_EQ(ElasticityImage::componentSumKernel(f.view, 1, 2), 156.0 + 240.0 + 4800.0);
    // The index picks the integration point, so only point 1 loses the vector.
    ElasticityImage::subtractPointVectorKernel(f.view, {1.0, 2.0, 3.0}, 1);
    EXPECT_EQ(f.view.point(2, 1, 3, 1)[0], 2 + 2 + 9 + 10 - 1.0);
    EXPECT_EQ(f.view.point(2, 1, 3, 1)[2], 2 + 2 + 9 + 10 + 200 - 3.0);
    EXPECT_EQ(f.view.point(2, 1, 3, 1)[3], 2 + 2 + 9 + 10 + 300.0);  // components 3 to 5 untouched
    EXPECT_EQ(f.view.point(2, 1, 3, 0)[0], 2 + 2 + 9.0);              // other point untouched
    // Acts on both points. Component 5 at point 0 goes from 513 to 256.5, while the normal
    // components keep their values.
    ElasticityImage::halveShearComponentsKernel(f.view);
    EXPECT_EQ(f.view.point(2, 1, 3, 0)[5], (2 + 2 + 9 + 500.0) / 2);
    EXPECT_EQ(f.view.point(2, 1, 3, 0)[2], 2 + 2 + 9 + 200.0);
}

TEST(ElasticityImageKernelsTest, SquaredNormWeighsPointsAndCountsComponents)
{
    Field f(3, 2, 5, 2);
    // Point 1 holds twice the values of point 0, so the weighted squares give 0.25·1 + 0.75·4 =
    // 3.25 per unit. Shear entries count once, like the normal ones.
    f.fill([](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t l, int m) { return (l + 1.0) * (m + 1.0); });
    // Per voxel: 0.25·Σ m² + 0.75·4·Σ m²: 91 for six components, 14 for three.
    EXPECT_DOUBLE_EQ(ElasticityImage::squaredNormKernel(f.view, 6), 30 * 91 * 3.25);
    EXPECT_DOUBLE_EQ(ElasticityImage::squaredNormKernel(f.view, 3), 30 * 14 * 3.25);
    // The fill writes the padding as well.
    ElasticityLaplaceStokesBrinkmanImage::fillKernel(f.view, 0.5);
    // Runs over the raw length and not over voxels, which is what brings the padding into the
    // check.
    for (std::uint64_t n = 0; n < f.view.size; ++n)
        ASSERT_EQ(f.view.data[n], 0.5);
    FieldView empty = f.view;
    // A slice range that holds nothing, starting behind the last slice, 2. The kernels must then
    // return zero and not read a face.
    empty.sliceBegin = empty.sliceEnd = 3;
    EXPECT_EQ(ElasticityImage::squaredNormKernel(empty, 6), 0.0);
    EXPECT_EQ(ElasticityImage::surfaceForceLowerXKernel(empty), (Vector3{0, 0, 0}));
    EXPECT_EQ(ElasticityImage::surfaceForceLowerYKernel(empty), (Vector3{0, 0, 0}));
}

TEST(ElasticityImageKernelsTest, EveryTeamGivesTheSameBits)
{
    for (std::uint64_t ny : {5u, 1u}) {
        std::vector<double> reference, referenceSums;
        for (int n : threadCounts) {
            TeamSize team(n);
            Field f(7, ny, 6, 2);
            f.fill([](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l, int m) {
                const double x = std::sin(1.0 + i + 7.0 * j + 3.1 * k + 0.5 * l + 11.0 * m);
                // A third of the slice and column pairs is 1e9 times larger, so adding in another
                // order changes the rounding and shows in the bits.
                return (i + k) % 3 == 0 ? 1e9 * x : x;
            });
            // Taken first, because the two displacement kernels below write over the stress
            // values.
            std::vector<double> sums{ElasticityImage::squaredNormKernel(f.view, 6),
                                     ElasticityImage::componentSumKernel(f.view, 1, 2)};
            for (const Vector3& v : {ElasticityImage::surfaceForceLowerXKernel(f.view),
                                     ElasticityImage::surfaceForceUpperYKernel(f.view),
                                     ElasticityImage::surfaceForceLowerZKernel(f.view)})
                sums.insert(sums.end(), v.begin(), v.end());
            // Applied without a transform, so the numbers have no physical meaning here; only
            // their equality between teams counts.
            ElasticityImage::displacementFromStrainKernel(f.view, VoxelLengths{{1.0, 0.5, 2.0}}, 1);
            ElasticityImage::addMacroscopicDisplacementKernel(f.view, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6},
                                                              VoxelLengths{}, 0);
            // Copies the full length with the padding, so a stray write there is compared too.
            std::vector<double> data(f.view.data, f.view.data + f.view.size);
            if (reference.empty()) {
                reference = data;
                referenceSums = sums;
            }
            // Compares bytes and not values, so even a zero of the other sign would fail.
            EXPECT_EQ(std::memcmp(data.data(), reference.data(), data.size() * sizeof(double)), 0) << n;
            EXPECT_EQ(std::memcmp(sums.data(), referenceSums.data(), sums.size() * sizeof(double)), 0) << n;
        }
    }
}

}  // namespace
