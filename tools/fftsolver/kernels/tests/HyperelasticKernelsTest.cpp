/*
 * Checks the kernels that work on Fourier coefficients: the equilibrium residual, which replaces
 * stress coefficients by their divergence in place, and the precomputation of Green operator
 * entries. The first test goes through real space, with a transform before the kernel and its
 * inverse after. The others write or read coefficients directly and need no plans. Field supplies
 * the buffers throughout, with one point per voxel.
 */
#include "tools/fftsolver/kernels/HyperelasticKernels.h"

#include "tools/fftsolver/kernels/ElasticityImageKernels.h"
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

// Owns the buffer that its view points into. The view is laid out first because storage takes its
// length from view.size, so the two members must keep this order.
struct Field
{
    FieldView view;
    FftStorage storage;
    Field(std::uint64_t c, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
        : view(fftFieldLayout(nullptr, c, nx, ny, nz, 1, unitWeight))
        , storage(view.size)
    {
        view.data = storage.data();
    }
};

// σ_xx = A sin(ξx) and σ_xy = B sin(ηy) give div σ = (Aξ cos(ξx) + Bη cos(ηy), 0, 0)
// in real space; odd extents, so no plane is zeroed.
TEST(HyperelasticKernelsTest, ResidualIsTheDivergenceOfTheStress)
{
    ASSERT_TRUE(initFftThreads());
    for (std::uint64_t c : {6u, 9u}) {
        Field f(c, 5, 7, 9);
        const VoxelLengths h{{0.5, 1.0, 2.0}};
        // One full period over the box length, 5 · 0.5 = 2.5 along x and 7 along y. Each field is
        // then a single Fourier mode, and its spectral derivative is exact up to rounding.
        const double xi = 2 * std::numbers::pi / (5 * 0.5), eta = 2 * std::numbers::pi / (7 * 1.0);
        for (std::uint64_t i = 0; i < 5; ++i)
            for (std::uint64_t j = 0; j < 7; ++j)
                for (std::uint64_t k = 0; k < 9; ++k) {
                    double* s = f.view.point(i, j, k);
                    s[0] = 0.3 * std::sin(xi * i * 0.5);
                    const double shear = 0.2 * std::sin(eta * j * 1.0);
                    // Six components keep the xy shear once, at index 5. Nine components keep both
                    // off-diagonal entries, and both are set so that the stress stays symmetric.
                    if (c == 6) {
                        s[5] = shear;
                    } else {
                        s[1] = shear;
                        s[3] = shear;
                    }
                }
        FftPlanState plans;
        // The field is already filled, so making the plans must leave its values alone.
        createPlans(f.view, plans, "Estimate");
        transformTimed(f.view, plans);
        ElasticityHyperelasticityImage::equilibriumResidualKernel(f.view, nullptr, h);
        inverseTransformTimed(f.view, plans);
        destroyPlans(plans);
        double worst = 0.0;
        for (std::uint64_t i = 0; i < 5; ++i)
            for (std::uint64_t j = 0; j < 7; ++j)
                for (std::uint64_t k = 0; k < 9; ++k) {
                    const double* r = f.view.point(i, j, k);
                    // No scale factor is applied here, so the round trip through both transforms
                    // must not leave the voxel count, 5 · 7 · 9 = 315, in the result. The residual
                    // sits in components 0 to 2 of the former stress.
                    const double rx = 0.3 * xi * std::cos(xi * i * 0.5) + 0.2 * eta * std::cos(eta * j);
                    // σ_yx varies along y only, so the y residual is zero.
                    worst = std::max({worst, std::abs(r[0] - rx), std::abs(r[1]), std::abs(r[2])});
                }
        EXPECT_LT(worst, 1e-13) << c;
    }
}

// A uniform stress has zero residual everywhere; even extents zero every
// coefficient on their Nyquist planes; an external force is added at every
// coefficient, the zero frequency included.
TEST(HyperelasticKernelsTest, NyquistPlanesAndExternalForce)
{
    Field f(6, 4, 3, 6);
    for (std::uint64_t n = 0; n < f.view.size; ++n)
        f.view.data[n] = 1.0 + 0.01 * n;
    Field force(3, 4, 3, 6);
    for (std::uint64_t n = 0; n < force.view.size; ++n)
        force.view.data[n] = 0.5;
    ElasticityHyperelasticityImage::equilibriumResidualKernel(f.view, &force.view, VoxelLengths{});
    for (std::uint64_t j = 0; j < 3; ++j)
        for (std::uint64_t kc = 0; kc < 4; ++kc)
            for (int m = 0; m < 12; ++m)
                ASSERT_EQ(f.view.coefficient(2, j, kc)[m], 0.0);   // slice nx/2
    for (int m = 0; m < 12; ++m)
        EXPECT_EQ(f.view.coefficient(1, 1, 3)[m], 0.0);          // column nz/2
    const double* zero = f.view.coefficient(0, 0, 0);
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ(zero[m], 0.5);                                   // the force alone
    EXPECT_EQ(zero[6], 1.0 + 0.01 * 6);                           // components 3 … 5 keep the stress
}

TEST(HyperelasticKernelsTest, PrecomputationStoresNineEntriesPerCoefficient)
{
    Field field(6, 3, 4, 6);
    // Starts out as -7 everywhere, a marker that shows which entries the kernel leaves untouched.
    Field g0(9, 3, 4, 4);   // nx × ny × (nz/2 + 1) coefficients
    std::fill(g0.view.data, g0.view.data + g0.view.size, -7.0);
    ElasticityHyperelasticityImage::precomputeGreenOperatorKernel(
        field.view, g0.view, GreenConstants::smallStrain(1, 1), VoxelLengths{}, 0,
        [](const GreenConstants&, const double*, std::uint64_t i, std::uint64_t j, std::uint64_t kc,
           const AxisFactors*, const double*, Matrix3x3& m, Matrix3x3& n) {
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) {
                    // Encodes where a value came from: hundreds for i, tens for j, units for kc,
                    // tenths for the matrix entry. The second matrix is the negative, so the sign
                    // tells the two apart.
                    m(a, b) = 100.0 * i + 10.0 * j + kc + 0.1 * (3 * a + b);
                    n(a, b) = -m(a, b);
                }
        });
    const double* e = g0.view.point(2, 3, 1);
    const double base = 231.0;
    // At (2, 3, 1) the base is 200 + 30 + 1 = 231. The first six entries are the diagonal and then
    // (2,1), (2,0) and (1,0) of the first matrix; the last three are the same off-diagonal places
    // of the second, whose diagonal is not stored.
    const double expected[9] = {base, base + 0.4, base + 0.8, base + 0.7, base + 0.6,
                                base + 0.3, -(base + 0.7), -(base + 0.6), -(base + 0.3)};
    for (int m = 0; m < 9; ++m)
        EXPECT_DOUBLE_EQ(e[m], expected[m]) << m;
    EXPECT_EQ(g0.view.point(0, 0, 0)[0], -7.0);  // the zero frequency is not written
}

// Seven slices do not divide among 3 threads and are fewer than 16. A single row is tried too, and
// each row count gets its own reference from the one-thread run.
TEST(HyperelasticKernelsTest, EveryTeamGivesTheSameBits)
{
    for (std::uint64_t ny : {5u, 1u}) {
        std::vector<double> referenceData;
        for (int threads : tessaro::fft::test::threadCounts) {
            tessaro::fft::test::TeamSize team(threads);
            // Filled again for each team because the kernel overwrites its input. Every seventh
            // value is a million times larger, which makes the rounding sensitive to the order of
            // the additions.
            Field f(9, 7, ny, 6);
            for (std::uint64_t n = 0; n < f.view.size; ++n)
                f.view.data[n] = std::sin(0.3 * n) * (n % 7 == 0 ? 1e6 : 1.0);
            Field force(3, 7, ny, 6);
            for (std::uint64_t n = 0; n < force.view.size; ++n)
                force.view.data[n] = std::cos(0.2 * n);
            ElasticityHyperelasticityImage::equilibriumResidualKernel(f.view, &force.view, VoxelLengths{{1, 2, 3}});
            std::vector<double> data(f.view.data, f.view.data + f.view.size);
            if (referenceData.empty())
                referenceData = data;
            EXPECT_EQ(data, referenceData) << threads;
        }
    }
}

}  // namespace
