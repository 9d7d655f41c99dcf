/*
 * Checks the law-specific sum and eigenvalue-range kernels against closed-form answers on a small
 * voxel grid. LawVoxels supplies the grid, and a lambda passed to the kernel supplies the matrix
 * at a point, so the expected value is known without a real material. The two weights add up to
 * one, which makes a constant matrix sum to that matrix times the number of voxels of the law. The
 * nonlinear tests go through NonlinearElasticMaterial::access, which turns two per-component
 * readers and a tangent function into the per-point operation. The last test covers a reader that
 * throws inside a kernel.
 */
#include "tools/fftsolver/kernels/LawKernels.h"

#include "tools/fftsolver/kernels/tests/KernelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::kernels;
using tessaro::fft::test::TeamSize;
using tessaro::fft::test::threadCounts;

// A grid of 7 slices, 5 rows and 6 columns in which 42 of the 210 voxels belong to the law. The
// law view points into this object's own colours and weights, so it is valid only while the object
// lives, and a copy's view would still point at the original.
struct LawVoxels
{
    std::vector<unsigned char> colours = std::vector<unsigned char>(7 * 5 * 6);
    const double weights[2] = {0.25, 0.75};
    MaterialVoxels law;
    std::uint64_t own = 0;

    // There are two weights, so points must not exceed 2.
    explicit LawVoxels(std::uint64_t points = 2)
    {
        // Five does not divide the row length of six, so the law's column shifts from row to row:
        // column 2 in row 0, column 1 in row 1, columns 0 and 5 in row 2. A mix-up of strides
        // would therefore pick other voxels.
        for (std::size_t v = 0; v < colours.size(); ++v) {
            colours[v] = v % 5 == 2 ? 3 : 0;
            own += colours[v] == 3;
        }
        law.colour = 3;
        law.pointCount = points;
        law.weights = weights;
        law.colours.data = colours.data();
        // Strides count voxels: 6 to the next row, 5 · 6 = 30 to the next slice.
        law.colours.rowStride = 6;
        law.colours.sliceStride = 30;
        law.colours.sliceEnd = 7;
        law.colours.rows = 5;
        law.colours.columns = 6;
    }
};

// diag(k1, k2, k3) inverted per point adds diag(1/k) · w; equal
// conductivities through the resistivity give K back; the sums keep their
// bits on every team.
TEST(LawKernelsTest, HeatSumsOfKnownConductivities)
{
    LawVoxels v;
    Matrix3 k = Matrix3::Zero();
    k.diagonal() << 2.0, 4.0, 8.0;
    Matrix3 rotated;
    const double c = std::cos(0.3), s = std::sin(0.3);
    Matrix3 r;
    r << c, -s, 0, s, c, 0, 0, 0, 1;
    // The turn about z fills the xy entries, so the resistivity inverted below is not merely
    // diagonal.
    rotated = r * k * r.transpose();
    const Matrix3 resistivity = rotated.inverse();
    std::vector<Matrix3> sums;
    for (int n : threadCounts) {
        TeamSize team(n);
        const Matrix3 inverse = DiscretizedHeatMaterial::weightedInverseConductivitySumKernel(
            v.law, [&](auto, auto, auto, auto) { return k; });
        // With 42 voxels the sum itself is diag(21, 10.5, 5.25).
        Matrix3 expected = Matrix3::Zero();
        expected.diagonal() << 0.5, 0.25, 0.125;
        EXPECT_LT((inverse - double(v.own) * expected).norm(), 1e-13);
        const Matrix3 back = DiscretizedHeatMaterial::weightedInverseResistivitySumKernel(
            v.law, [&](auto, auto, auto, auto) { return resistivity; });
        EXPECT_LT((back / double(v.own) - rotated).norm(), 1e-13);
        // The factor runs from 1 to 2.6 over the points, so the terms differ and a summation order
        // that depended on the team would show in the bits. The first pass compares the sum with
        // itself and sets the reference for the later ones.
        sums.push_back(TransversalIsotropicLinearHeatMaterial::weightedConductivitySumKernel(
            v.law, [&](auto l, auto i, auto j, auto kk) { return Matrix3(rotated * (1.0 + 0.1 * (l + i + j + kk))); }));
        EXPECT_EQ(std::memcmp(sums.back().data(), sums.front().data(), sizeof(Matrix3)), 0) << n;
    }
    // diag(2, 0, 8) has determinant zero; the kernel has to return a non-finite sum rather than
    // throw or skip the point.
    Matrix3 singular = k;
    singular.row(1).setZero();
    EXPECT_FALSE(DiscretizedHeatMaterial::weightedInverseConductivitySumKernel(
                     v.law, [&](auto, auto, auto, auto) { return singular; })
                     .allFinite());
}

// Each point returns 3 · I, so dividing the sum by the voxel count must give the same matrix back.
TEST(LawKernelsTest, OrientedStiffnessSumsAreWeightedMeansOfTheStoredMatrices)
{
    LawVoxels v;
    const Matrix6 c = Matrix6::Identity() * 3.0;
    const Matrix6 sum = TransversalIsotropicLinearElasticMaterial::weightedStiffnessSumKernel(
        v.law, [&](auto, auto, auto, auto) { return c; });
    EXPECT_LT((sum / double(v.own) - c).norm(), 1e-14);
}

Matrix6 isotropic(double lambda, double mu)
{
    Matrix6 c = Matrix6::Zero();
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s)
            c(r, s) = lambda + (r == s ? 2 * mu : 0.0);
    for (int r = 3; r < 6; ++r)
        c(r, r) = mu;
    return c;
}

// Tangents from the internal variables: the isotropic Mandel ranges, and
// the state vectors as the variables hold them.
TEST(LawKernelsTest, NonlinearLawsAverageOverTheirInternalVariables)
{
    LawVoxels v;
    const double lambda = 0.8, mu = 0.6;
    // The two readers depend on different indices, so swapped state vectors or shifted components
    // fail the checks below. At l = 1, i = 2 the previous component 5 is 0.01 · (1 + 2 + 5) =
    // 0.08.
    auto previous = [](std::uint64_t l, std::uint64_t i, std::uint64_t, std::uint64_t, int m) { return 0.01 * (l + i + m); };
    auto current = [](std::uint64_t, std::uint64_t, std::uint64_t j, std::uint64_t, int m) { return 0.02 * (j + m); };
    auto state = NonlinearElasticMaterial::access(previous, current,
                                                  [&](std::uint64_t l, std::uint64_t i, std::uint64_t j, std::uint64_t k,
                                                      const Eigen::Matrix<double, 6, 1>& a,
                                                      const Eigen::Matrix<double, 6, 1>& b) {
                                                      EXPECT_EQ(a[5], previous(l, i, j, k, 5));
                                                      EXPECT_EQ(b[2], current(l, i, j, k, 2));
                                                      return isotropic(lambda, mu);
                                                  });
    MinMax stiff, soft;
    NonlinearElasticMaterial::stiffnessEigenvalueRangeKernel(v.law, state, stiff);
    NonlinearElasticMaterial::inverseStiffnessEigenvalueRangeKernel(v.law, state, soft);
    // The smallest eigenvalue of the matrix as returned is mu = 0.6; the expected 1.2 needs the
    // shears rescaled to Mandel form first. The upper end is 3 · 0.8 + 1.2 = 3.6.
    EXPECT_NEAR(stiff.minimum, 2 * mu, 1e-13);
    EXPECT_NEAR(stiff.maximum, 3 * lambda + 2 * mu, 1e-13);
    EXPECT_NEAR(soft.minimum, 1 / (3 * lambda + 2 * mu), 1e-13);
    EXPECT_NEAR(soft.maximum, 1 / (2 * mu), 1e-13);
    // Unlike the ranges, the sum stays in the form of the returned matrix, so its shear entries
    // are 1/mu.
    const Matrix6 inverse = NonlinearElasticMaterial::weightedInverseStiffnessSumKernel(v.law, state);
    EXPECT_LT((inverse / double(v.own) - isotropic(lambda, mu).inverse()).norm(), 1e-12);
}

// GoogleTest runs suites whose names end in DeathTest before the others, so the child process is
// started before other tests have created thread teams.
TEST(LawKernelsDeathTest, InternalVariableWithoutEntryEndsTheRun)
{
    EXPECT_EXIT(tessaro::fft::test::exitLikeProgram([] {
                    LawVoxels v;
                    auto missing = [](std::uint64_t, std::uint64_t i, std::uint64_t, std::uint64_t, int) -> double {
                        // Slice 4 contains voxels of the law, so the kernel is bound to ask for
                        // this entry, while other slices are read without trouble.
                        if (i == 4)
                            throw std::out_of_range("map::at");
                        return 0.0;
                    };
                    auto state = NonlinearElasticMaterial::access(missing, missing, [](auto, auto, auto, auto,
                                                                                         const auto&, const auto&) {
                        return Matrix6(Matrix6::Identity());
                    });
                    NonlinearElasticMaterial::weightedStiffnessSumKernel(v.law, state);
                }),
                testing::ExitedWithCode(1), "^map::at\n$");
}

}  // namespace
