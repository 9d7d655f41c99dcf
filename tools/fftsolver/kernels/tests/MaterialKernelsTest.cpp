/*
 * Checks how the elastic material kernels walk the voxels of one law and add up its matrices. The
 * callbacks record or compute from the indices they receive, and plain serial loops over the same
 * colours give the expected sums. Kernels run once per entry of threadCounts: sums must be close
 * to the serial result and identical in every bit between teams. Callbacks run on several threads
 * at once, so those that record calls either take a lock or write to a list of their own thread.
 */
#include "tools/fftsolver/kernels/MaterialKernels.h"

#include "tools/fftsolver/kernels/tests/KernelTestSupport.h"
#include "tools/fftsolver/kernels/tests/LawGrid.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::kernels;
using tessaro::fft::test::TeamSize;
using tessaro::fft::test::threadCounts;
using tessaro::fft::test::LawGrid;
using tessaro::fft::test::isotropicStiffness;


// Components 0 to 5 map to the index pairs 00, 11, 22, 12, 02 and 01; the out-of-range values 6
// and -1 fall back to 00.
TEST(MaterialKernelsTest, VoigtIndexMaps)
{
    const int first[8] = {0, 1, 2, 1, 0, 0, 0, 0}, second[8] = {0, 1, 2, 2, 2, 1, 0, 0};
    const int components[8] = {0, 1, 2, 3, 4, 5, 6, -1};
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(voigtFirstIndex(components[n]), first[n]) << components[n];
        EXPECT_EQ(voigtSecondIndex(components[n]), second[n]) << components[n];
    }
}

TEST(MaterialKernelsTest, InitializationVisitsOwnVoxelsPointByPoint)
{
    LawGrid g(5, 6);
    // The kernel calls back from several threads, and push_back on a shared vector needs the lock.
    std::mutex lock;
    std::vector<std::array<std::uint64_t, 4>> calls;
    DiscretizedElasticMaterial::initializeInternalVariablesKernel(
        g.law, [&](std::uint64_t l, std::uint64_t i, std::uint64_t j, std::uint64_t k) {
            EXPECT_EQ(g.colours[(i * 5 + j) * 6 + k], 4);
            std::lock_guard<std::mutex> guard(lock);
            // The point index goes last, so sorting puts the points of a voxel next to each other.
            calls.push_back({i, j, k, l});
        });
    EXPECT_EQ(calls.size(), 2 * g.ownVoxels());
    // After sorting, a repeated call would sit beside its twin. No twins, the right count and the
    // colour check together mean that each point of the law is visited exactly once.
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(std::adjacent_find(calls.begin(), calls.end()), calls.end());
    // Each thread visits a voxel's points one after the other, l fastest;
    // 16 threads on 7 slices leave some idle.
    for (int n : threadCounts) {
        TeamSize team(n);
        // Sized after the team is set, so every thread number has a list. Each thread appends only
        // to its own, which keeps its call order and needs no lock.
        std::vector<std::vector<std::array<std::uint64_t, 4>>> byThread(static_cast<std::size_t>(omp_get_max_threads()));
        DiscretizedElasticMaterial::initializeInternalVariablesKernel(
            g.law, [&](std::uint64_t l, std::uint64_t i, std::uint64_t j, std::uint64_t k) {
                byThread[std::size_t(omp_get_thread_num())].push_back({i, j, k, l});
            });
        std::size_t total = 0;
        for (const auto& sequence : byThread) {
            total += sequence.size();
            // Fatal on purpose: the loop below reads entries in pairs and would run past the end
            // of an odd sequence.
            ASSERT_EQ(sequence.size() % 2, 0u) << n;
            for (std::size_t c = 0; c < sequence.size(); c += 2) {
                EXPECT_EQ(sequence[c][3], 0u) << n;
                EXPECT_EQ(sequence[c + 1][3], 1u) << n;
                EXPECT_TRUE(std::equal(sequence[c].begin(), sequence[c].begin() + 3, sequence[c + 1].begin())) << n;
            }
        }
        EXPECT_EQ(total, 2 * g.ownVoxels()) << n;
    }
    // A colour that does not occur, an empty slab or no points: nothing.
    int none = 0;
    auto count = [&](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t) { ++none; };
    // Each case starts again from a copy of the valid law, so only one condition is changed at a
    // time.
    MaterialVoxels other = g.law;
    other.colour = 9;
    DiscretizedElasticMaterial::initializeInternalVariablesKernel(other, count);
    other = g.law;
    other.pointCount = 0;
    DiscretizedElasticMaterial::initializeInternalVariablesKernel(other, count);
    other = g.law;
    other.colours.sliceBegin = other.colours.sliceEnd = 7;
    DiscretizedElasticMaterial::initializeInternalVariablesKernel(other, count);
    EXPECT_EQ(none, 0);
}

// Per-point stiffness of Lamé constants varying with the voxel: the sums are
// weighted sums of the closed-form matrices and of their inverses.
TEST(MaterialKernelsTest, WeightedSumsAverageStiffnessAndInverse)
{
    LawGrid g(5, 6);
    // Both constants vary, lambda with slice and point, mu with column: l = 1, i = 3, k = 4 gives
    // 2.3 and 2.2. A kernel that passed indices in the wrong order would miss the expected sums.
    auto lame = [](std::uint64_t l, std::uint64_t i, std::uint64_t k) {
        return std::pair<double, double>{1.0 + 0.1 * i + l, 2.0 + 0.05 * k};
    };
    auto stiffness = [&](std::uint64_t l, std::uint64_t i, std::uint64_t, std::uint64_t k, const auto&, const auto&) {
        const auto [lambda, mu] = lame(l, i, k);
        return isotropicStiffness(lambda, mu);
    };
    Matrix6 expected = Matrix6::Zero(), expectedInverse = Matrix6::Zero();
    for (std::uint64_t i = 0; i < 7; ++i)
        for (std::uint64_t j = 0; j < 5; ++j)
            for (std::uint64_t k = 0; k < 6; ++k) {
                if (g.colours[(i * 5 + j) * 6 + k] != 4)
                    continue;
                for (std::uint64_t l = 0; l < 2; ++l) {
                    const auto [lambda, mu] = lame(l, i, k);
                    expected += g.weights[l] * isotropicStiffness(lambda, mu);
                    // The isotropic compliance in engineering Voigt form.
                    Matrix6 s = Matrix6::Zero();
                    // For lambda = 1, mu = 2: d = 14, so the diagonal is 3/14, the off-diagonals
                    // are -1/28 and the shears 1/2. The expected inverse is thus formed without a
                    // numerical inversion.
                    const double d = mu * (3 * lambda + 2 * mu);
                    for (int r = 0; r < 3; ++r)
                        for (int c = 0; c < 3; ++c)
                            s(r, c) = r == c ? (lambda + mu) / d : -lambda / (2 * d);
                    for (int r = 3; r < 6; ++r)
                        s(r, r) = 1 / mu;
                    expectedInverse += g.weights[l] * s;
                }
            }
    std::vector<Matrix6> reference;
    for (int n : threadCounts) {
        TeamSize team(n);
        const Matrix6 sum = DiscretizedElasticMaterial::weightedStiffnessSumKernel(g.law, g.a, g.b, stiffness);
        const Matrix6 inverse = DiscretizedElasticMaterial::weightedInverseStiffnessSumKernel(g.law, g.a, g.b, stiffness);
        // The serial loop may add the terms in another order than the kernel, so this comparison
        // allows for rounding, relative to the size of the sum.
        EXPECT_LT((sum - expected).norm(), 1e-12 * expected.norm());
        EXPECT_LT((inverse - expectedInverse).norm(), 1e-12 * expectedInverse.norm());
        // The first team's result becomes the reference; from then on equality is bitwise, which a
        // tolerance would not replace.
        if (reference.empty())
            reference = {sum, inverse};
        EXPECT_EQ(std::memcmp(sum.data(), reference[0].data(), sizeof(Matrix6)), 0) << n;
        EXPECT_EQ(std::memcmp(inverse.data(), reference[1].data(), sizeof(Matrix6)), 0) << n;
    }
    // A singular point matrix makes the inverse sum non-finite, silently.
    const Matrix6 singular = DiscretizedElasticMaterial::weightedInverseComplianceSumKernel(
        g.law, g.a, g.b, [](auto, auto, auto, auto, const auto&, const auto&) { return Matrix6(Matrix6::Zero()); });
    EXPECT_FALSE(singular.allFinite());
}

// A slab of more rows than the sums keep partials for: groups of several
// rows, the last one shorter. Every voxel counts once, whatever the team, and
// the bits do not depend on it; the range's ends lie in the first and the
// last voxel of the law.
TEST(MaterialKernelsTest, TallSlabsAreSummedInGroupsOfRows)
{
    // 7 slices of 301 rows make 2107 rows.
    LawGrid g(301, 6);
    const std::uint64_t rows = 7 * 301;
    // These two conditions keep the test meaningful: should the group limit change so that rows
    // are no longer grouped, or divide evenly, it stops here instead of passing without covering
    // the short last group.
    ASSERT_GT(rows, RowGroups::kMaxGroups);
    ASSERT_NE(rows % RowGroups(g.law.colours).groupRows, 0u);
    // Grows with the position in memory, from 1 at voxel 0 to 2.2641 at voxel 12641, so the law's
    // first voxel holds the smallest mu and its last the largest.
    auto mu = [](std::uint64_t i, std::uint64_t j, std::uint64_t k) { return 1.0 + 1e-4 * double((i * 301 + j) * 6 + k); };
    auto stiffness = [&](std::uint64_t, std::uint64_t i, std::uint64_t j, std::uint64_t k, const auto&, const auto&) {
        return isotropicStiffness(0.5, mu(i, j, k));
    };
    Matrix6 expected = Matrix6::Zero();
    double first = 0.0, last = 0.0;
    for (std::uint64_t i = 0; i < 7; ++i)
        for (std::uint64_t j = 0; j < 301; ++j)
            for (std::uint64_t k = 0; k < 6; ++k)
                if (g.colours[(i * 301 + j) * 6 + k] == 4) {
                    // The stiffness does not depend on the point, so both weights can be applied
                    // at once.
                    expected += (g.weights[0] + g.weights[1]) * isotropicStiffness(0.5, mu(i, j, k));
                    // Zero can mark "not yet set" because mu is at least 1.
                    first = first == 0.0 ? mu(i, j, k) : first;
                    last = mu(i, j, k);
                }
    std::vector<Matrix6> reference;
    for (int n : threadCounts) {
        TeamSize team(n);
        const Matrix6 sum = DiscretizedElasticMaterial::weightedStiffnessSumKernel(g.law, g.a, g.b, stiffness);
        EXPECT_LT((sum - expected).norm(), 1e-12 * expected.norm()) << n;
        if (reference.empty())
            reference = {sum};
        EXPECT_EQ(std::memcmp(sum.data(), reference[0].data(), sizeof(Matrix6)), 0) << n;
        MinMax range;
        DiscretizedElasticMaterial::stiffnessEigenvalueRangeKernel(g.law, g.a, g.b, range, stiffness);
        EXPECT_NEAR(range.minimum, 2 * first, 1e-12) << n;
        // The upper end is 3 lambda + 2 mu with lambda = 0.5. Leaving out the first or the last
        // group of rows would shift one of the two ends.
        EXPECT_NEAR(range.maximum, 1.5 + 2 * last, 1e-12) << n;
    }
}

// The state vectors reach the per-point operation as the fields hold them,
// the first before the second.
TEST(MaterialKernelsTest, TangentSumReadsBothDeformationGradients)
{
    LawGrid g(1, 9);
    const Matrix9 sum = DiscretizedElasticMaterial::weightedTangentSumKernel(
        g.law, g.a, g.b, [&](std::uint64_t l, std::uint64_t i, std::uint64_t j, std::uint64_t k, const auto& a, const auto& b) {
            for (int m = 0; m < 9; ++m) {
                // Exact comparison, since the values are only read, not computed. Checking a
                // against g.a and b against g.b also catches the two fields being swapped.
                EXPECT_EQ(a[m], g.a.point(i, j, k, l)[m]);
                EXPECT_EQ(b[m], g.b.point(i, j, k, l)[m]);
            }
            return Matrix9(Matrix9::Identity());
        });
    // An identity at each point sums to the voxel count on the diagonal, as the weights of a
    // voxel's two points add up to one.
    EXPECT_NEAR((sum - double(g.ownVoxels()) * Matrix9::Identity()).norm(), 0.0, 1e-12);
}

}  // namespace
