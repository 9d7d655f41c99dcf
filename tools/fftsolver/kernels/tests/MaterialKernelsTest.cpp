#include "tools/fftsolver/kernels/MaterialKernels.h"

#include "tools/fftsolver/kernels/tests/KernelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::kernels;
using tessaro::fft::test::TeamSize;
using tessaro::fft::test::threadCounts;

Matrix6 isotropicStiffness(double lambda, double mu)
{
    Matrix6 c = Matrix6::Zero();
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s)
            c(r, s) = lambda + (r == s ? 2 * mu : 0.0);
    for (int r = 3; r < 6; ++r)
        c(r, r) = mu;
    return c;
}

// A 7 × 5 × 6 grid (or one with a single row) whose voxels have colour 4
// where (i + 2j + k) % 3 == 0, else 1; two state fields of c doubles per
// point on a two-point rule.
struct LawGrid
{
    std::uint64_t ny;
    std::vector<unsigned char> colours;
    std::vector<double> first, second;
    const double weights[2] = {0.25, 0.75};
    FieldView a, b;
    MaterialVoxels law;

    LawGrid(std::uint64_t rows, std::uint64_t c)
        : ny(rows)
        , colours(7 * rows * 6)
    {
        for (std::uint64_t i = 0; i < 7; ++i)
            for (std::uint64_t j = 0; j < ny; ++j)
                for (std::uint64_t k = 0; k < 6; ++k)
                    colours[(i * ny + j) * 6 + k] = (i + 2 * j + k) % 3 == 0 ? 4 : 1;
        a = fftFieldLayout(nullptr, c, 7, ny, 6, 2, weights);
        b = a;
        first.resize(a.size);
        second.resize(a.size);
        for (std::uint64_t n = 0; n < a.size; ++n) {
            first[n] = std::sin(0.3 * n);
            second[n] = std::cos(0.7 * n);
        }
        a.data = first.data();
        b.data = second.data();
        law.colour = 4;
        law.pointCount = 2;
        law.weights = weights;
        law.colours.data = colours.data();
        law.colours.rowStride = 6;
        law.colours.sliceStride = 6 * ny;
        law.colours.sliceEnd = 7;
        law.colours.rows = ny;
        law.colours.columns = 6;
    }
    std::uint64_t ownVoxels() const
    {
        std::uint64_t n = 0;
        for (unsigned char c : colours)
            n += c == 4;
        return n;
    }
};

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
    std::mutex lock;
    std::vector<std::array<std::uint64_t, 4>> calls;
    DiscretizedElasticMaterial::initializeInternalVariablesKernel(
        g.law, [&](std::uint64_t l, std::uint64_t i, std::uint64_t j, std::uint64_t k) {
            EXPECT_EQ(g.colours[(i * 5 + j) * 6 + k], 4);
            std::lock_guard<std::mutex> guard(lock);
            calls.push_back({i, j, k, l});
        });
    EXPECT_EQ(calls.size(), 2 * g.ownVoxels());
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(std::adjacent_find(calls.begin(), calls.end()), calls.end());
    // A colour that does not occur, an empty slab or no points: nothing.
    int none = 0;
    auto count = [&](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t) { ++none; };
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
        EXPECT_LT((sum - expected).norm(), 1e-12 * expected.norm());
        EXPECT_LT((inverse - expectedInverse).norm(), 1e-12 * expectedInverse.norm());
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
    LawGrid g(301, 6);
    const std::uint64_t rows = 7 * 301;
    ASSERT_GT(rows, RowGroups::kMaxGroups);
    ASSERT_NE(rows % RowGroups(g.law.colours).groupRows, 0u);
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
                    expected += (g.weights[0] + g.weights[1]) * isotropicStiffness(0.5, mu(i, j, k));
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
                EXPECT_EQ(a[m], g.a.point(i, j, k, l)[m]);
                EXPECT_EQ(b[m], g.b.point(i, j, k, l)[m]);
            }
            return Matrix9(Matrix9::Identity());
        });
    EXPECT_NEAR((sum - double(g.ownVoxels()) * Matrix9::Identity()).norm(), 0.0, 1e-12);
}

// Isotropic Mandel ranges: stiffness [2μ, 3λ + 2μ], compliance
// [1/(3λ + 2μ), 1/(2μ)]; the starting values stand when nothing is seen.
TEST(MaterialKernelsTest, EigenvalueRangesOfIsotropicLaws)
{
    LawGrid g(5, 6);
    const double lambda = 1.2, mu = 0.7;
    const Matrix6 c = isotropicStiffness(lambda, mu);
    const Matrix6 s = c.inverse();
    for (int n : threadCounts) {
        TeamSize team(n);
        MinMax stiff;
        DiscretizedElasticMaterial::stiffnessEigenvalueRangeKernel(
            g.law, g.a, g.b, stiff, [&](auto, auto, auto, auto, const auto&, const auto&) { return c; });
        EXPECT_NEAR(stiff.minimum, 2 * mu, 1e-13);
        EXPECT_NEAR(stiff.maximum, 3 * lambda + 2 * mu, 1e-13);
        MinMax soft;
        DiscretizedElasticMaterial::complianceEigenvalueRangeKernel(
            g.law, g.a, g.b, soft, [&](auto, auto, auto, auto, const auto&, const auto&) { return s; });
        EXPECT_NEAR(soft.minimum, 1 / (3 * lambda + 2 * mu), 1e-13);
        EXPECT_NEAR(soft.maximum, 1 / (2 * mu), 1e-13);
    }
    MaterialVoxels absent = g.law;
    absent.colour = 200;
    MinMax untouched{5.0, -5.0};
    DiscretizedElasticMaterial::stiffnessEigenvalueRangeKernel(
        absent, g.a, g.b, untouched, [&](auto, auto, auto, auto, const auto&, const auto&) { return c; });
    EXPECT_EQ(untouched.minimum, 5.0);
    EXPECT_EQ(untouched.maximum, -5.0);
    // A non-symmetric tangent: the complex pair of [[1, −2], [2, 1]] counts
    // with its real part 1.
    MinMax tangent;
    DiscretizedElasticMaterial::tangentEigenvalueRangeKernel(
        g.law, g.a, g.b, tangent, [](auto, auto, auto, auto, const auto&, const auto&) {
            Matrix9 t = 3.0 * Matrix9::Identity();
            t.topLeftCorner<2, 2>() << 1, -2, 2, 1;
            t(8, 8) = 4.5;
            return t;
        });
    EXPECT_NEAR(tangent.minimum, 1.0, 1e-13);
    EXPECT_NEAR(tangent.maximum, 4.5, 1e-13);
}

// F = diag(2, 0.5, 1) plus a rotation stretches by 2, 0.5 and 1: the
// reciprocal stretches range over [0.5, 2]; the identity gives [1, 1]; a
// singular F changes nothing.
TEST(MaterialKernelsTest, InverseStretchRangeOfKnownGradients)
{
    LawGrid g(5, 9);
    const double c = std::cos(0.4), s = std::sin(0.4);
    // R·diag(2, 0.5, 1) with R a turn about z, row by row.
    const double stretched[9] = {2 * c, -0.5 * s, 0, 2 * s, 0.5 * c, 0, 0, 0, 1};
    auto fillWith = [&](const double* v) {
        for (std::uint64_t n = 0; n < g.a.size; n += 9)
            std::memcpy(&g.first[n], v, 9 * sizeof(double));
    };
    fillWith(stretched);
    for (int n : threadCounts) {
        TeamSize team(n);
        MinMax r;
        DiscretizedElasticMaterial::inverseStretchRangeKernel(g.law, g.a, r);
        EXPECT_NEAR(r.minimum, 0.5, 1e-13);
        EXPECT_NEAR(r.maximum, 2.0, 1e-13);
    }
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    fillWith(identity);
    MinMax one;
    DiscretizedElasticMaterial::inverseStretchRangeKernel(g.law, g.a, one);
    EXPECT_NEAR(one.minimum, 1.0, 1e-15);
    EXPECT_NEAR(one.maximum, 1.0, 1e-15);
    const double singular[9] = {1, 0, 0, 1, 0, 0, 0, 0, 1};
    fillWith(singular);
    MinMax start{std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
    DiscretizedElasticMaterial::inverseStretchRangeKernel(g.law, g.a, start);
    EXPECT_EQ(start.minimum, std::numeric_limits<double>::max());
    EXPECT_EQ(start.maximum, std::numeric_limits<double>::lowest());
}

// A closed-form linear law C = C0 + I with a stress σ⁰ at zero strain, and
// its rigid and soft variants.
struct ShiftedLaw
{
    bool rigid = false, soft = false;
    LinearElasticMaterial::Vector6 sigma0 = LinearElasticMaterial::Vector6::Constant(0.5);
    bool isRigid() const { return rigid; }
    bool isSoft() const { return soft; }
    template <typename V>
    void S(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, const V&, const V& strain, V& out) const
    {
        out = strain + sigma0;
    }
    template <typename V>
    void E(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, const V&, const V& stress, V& out) const
    {
        out = stress - sigma0;
    }
    Matrix6 getCVoigtMinusC0Inverse(int, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t) const
    {
        return Matrix6::Identity();
    }
    Matrix6 getDVoigtMinusD0Inverse(int, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t) const
    {
        return 2.0 * Matrix6::Identity();
    }
};

TEST(MaterialKernelsTest, LinearLawInvertsRelativeToTheReference)
{
    using V = LinearElasticMaterial::Vector6;
    V tau;
    tau << 1, 2, 3, 4, 5, 6;
    ShiftedLaw law;
    V out;
    LinearElasticMaterial::strainFromPolarization(law, 0, 0, 1, 2, 3, tau, out);
    EXPECT_EQ(out, V(tau - law.sigma0));
    LinearElasticMaterial::strainFromPolarization(law, 0, 0, 1, 2, 3, law.sigma0, out);
    EXPECT_EQ(out, V(V::Zero()));
    LinearElasticMaterial::stressFromEigenstrain(law, 0, 0, 1, 2, 3, tau, out);
    EXPECT_EQ(out, V(2.0 * (tau + law.sigma0)));
    law.rigid = true;
    LinearElasticMaterial::strainFromPolarization(law, 0, 0, 1, 2, 3, tau, out);
    EXPECT_EQ(out, V(V::Zero()));
    law.soft = true;
    LinearElasticMaterial::stressFromEigenstrain(law, 0, 0, 1, 2, 3, tau, out);
    EXPECT_EQ(out, V(V::Zero()));
}

}  // namespace
