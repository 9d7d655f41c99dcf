/*
 * Tests the kernels that work on whole tensor fields: adding, subtracting, assigning and
 * extrapolating per component, the weighted reductions, and the raw copy. Each test builds small 7
 * × ny × 6 fields whose values mix magnitudes, runs a kernel through the field's view, and
 * compares the storage behind it. Rows are stored longer than their visible columns, so the checks
 * tell voxel values from padding. Reductions are repeated for several team sizes and must agree
 * bit for bit.
 */
#include "tools/fftsolver/kernels/PointTensorKernels.h"

#include "tools/fftsolver/kernels/tests/KernelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::kernels;
using tessaro::fft::test::TeamSize;
using tessaro::fft::test::threadCounts;

struct TensorField
{
    // The view points into both vectors. Refilling them in place is fine, but a copied TensorField
    // would still have a view of the source's arrays.
    std::vector<double> weights, data;
    FieldView view;
    TensorField(std::uint64_t c, std::uint64_t points, std::uint64_t ny = 5)
        : weights(points, 1.0 / points)
    {
        // The first layout call has no data yet and serves to learn the storage size; the pointer
        // is set once the vector has been sized.
        view = fftFieldLayout(nullptr, c, 7, ny, 6, points, weights.data());
        data.resize(view.size);
        for (std::uint64_t n = 0; n < view.size; ++n)
            data[n] = std::sin(0.7 * n) * (n % 3 == 0 ? 1e6 : 1.0);
        view.data = data.data();
    }
    // n / components numbers the stored columns through the whole field, and the remainder by
    // storedColumns is the place within a row; places from columns onwards are padding.
    bool isPadding(std::uint64_t n) const { return (n / view.components) % view.storedColumns >= view.columns; }
};

TEST(PointTensorKernelsTest, TensorOperationsRespectThePadding)
{
    TensorField f(3, 2);
    const std::vector<double> before = f.data;
    const double t[3] = {2.0, -1.0, 0.5};
    ElasticityLaplaceStokesBrinkmanImage::subtractPointTensorKernel(f.view, t);
    for (std::uint64_t n = 0; n < f.data.size(); ++n)
        ASSERT_EQ(f.data[n], f.isPadding(n) ? before[n] : before[n] - t[n % 3]) << n;
    ElasticityLaplaceImage::addPointTensorKernel(f.view, t);
    // Subtraction skips the padding but addition runs over the whole storage, so padding ends at
    // before + t. Voxels are compared with before - t + t in that order, because rounding may keep
    // it from being before again.
    for (std::uint64_t n = 0; n < f.data.size(); ++n)
        ASSERT_EQ(f.data[n], f.isPadding(n) ? before[n] + t[n % 3] : before[n] - t[n % 3] + t[n % 3]) << n;
    ElasticityLaplaceStokesBrinkmanImage::scalePointTensorKernel(f.view, t);
    ElasticityLaplaceStokesBrinkmanImage::assignPointTensorKernel(f.view, t);
    for (std::uint64_t n = 0; n < f.data.size(); ++n) {
        if (!f.isPadding(n)) {
            ASSERT_EQ(f.data[n], t[n % 3]);
        }
    }
}

// ω = 1 keeps the field and copies it into the previous one; ω = 0 swaps
// the two; in between it interpolates.
TEST(PointTensorKernelsTest, ExtrapolationExchangesCurrentAndPrevious)
{
    TensorField x(2, 1), y(2, 1);
    for (double& v : y.data)
        v = 3.0;
    const std::vector<double> x0 = x.data;
    const double omega[2] = {1.0, 0.0};
    // Per component x becomes y + ω·(x − y) and y takes the old x, so the old x must be read
    // before either is written. With x = 2 and y = 1 below, ω = 2 gives 3 and ω = 0.5 gives 1.5.
    ElasticityLaplaceStokesBrinkmanImage::extrapolateKernel(x.view, y.view, omega);
    for (std::uint64_t n = 0; n < x.data.size(); ++n) {
        if (x.isPadding(n))
            continue;
        ASSERT_EQ(y.data[n], x0[n]);
        if (n % 2 == 0)  // 3 + (x − 3)·1 rounds
            ASSERT_NEAR(x.data[n], x0[n], 1e-15 * (3.0 + std::abs(x0[n])));
        else
            ASSERT_EQ(x.data[n], 3.0);
    }
    const double twice[2] = {2.0, 0.5};
    std::fill(y.data.begin(), y.data.end(), 1.0);
    std::fill(x.data.begin(), x.data.end(), 2.0);
    ElasticityLaplaceStokesBrinkmanImage::extrapolateKernel(x.view, y.view, twice);
    EXPECT_EQ(x.view.point(3, 2, 1)[0], 3.0);
    EXPECT_EQ(x.view.point(3, 2, 1)[1], 1.5);
}

TEST(PointTensorKernelsTest, ReductionsWeighPointsAndKeepTheirBits)
{
    // Equal values on four points of weight 1/4 sum as one point of weight 1.
    TensorField four(9, 4), one(9, 1);
    const double t[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ElasticityLaplaceStokesBrinkmanImage::assignPointTensorKernel(four.view, t);
    ElasticityLaplaceStokesBrinkmanImage::assignPointTensorKernel(one.view, t);
    // The squares of 1 to 9 add up to 285, and 7 · 5 · 6 = 210 voxels make 59850.
    EXPECT_DOUBLE_EQ(ElasticityLaplaceImage::squaredNormKernel(four.view), 7 * 5 * 6 * 285.0);
    EXPECT_DOUBLE_EQ(ElasticityLaplaceImage::squaredNormKernel(one.view), 7 * 5 * 6 * 285.0);
    EXPECT_DOUBLE_EQ(ElasticityLaplaceImage::innerProductKernel(four.view, four.view), 7 * 5 * 6 * 285.0);
    FieldView empty = four.view;
    empty.sliceBegin = empty.sliceEnd = 7;
    EXPECT_EQ(ElasticityLaplaceImage::squaredNormKernel(empty), 0.0);
    for (std::uint64_t ny : {5u, 1u}) {
        std::vector<double> sums;
        for (int n : threadCounts) {
            TeamSize team(n);
            TensorField a(9, 2, ny), b(9, 2, ny);
            for (double& v : b.data)
                v = std::cos(v);
            const double s[2] = {ElasticityLaplaceImage::squaredNormKernel(a.view),
                                 ElasticityLaplaceImage::innerProductKernel(a.view, b.view)};
            // The first team size supplies the reference for the later ones. It is taken anew for
            // each ny, since the fields differ.
            if (sums.empty())
                sums.assign(s, s + 2);
            EXPECT_EQ(std::memcmp(s, sums.data(), sizeof s), 0) << n;
        }
    }
}

TEST(PointTensorKernelsTest, CopyTakesTheWholeStorage)
{
    // 6 · 1 and 2 · 3 values per voxel need the same storage, and the copy asks for no more than
    // that.
    TensorField a(6, 1), b(2, 3);   // equal storage size, different components per point
    ASSERT_EQ(a.view.size, b.view.size);
    ElasticityLaplaceImage::copyKernel(b.view, a.view);
    EXPECT_EQ(b.data, a.data);
}

TEST(PointTensorKernelsDeathTest, CopyOfDifferentLengthEndsTheRun)
{
    // Nine values per voxel against six give different sizes. The parentheses are escaped because
    // the expected text is a regular expression.
    EXPECT_EXIT(tessaro::fft::test::exitLikeProgram([] {
                    TensorField a(6, 1), b(9, 1);
                    ElasticityLaplaceImage::copyKernel(b.view, a.view);
                }),
                testing::ExitedWithCode(1), "^can not use operator=\\(\\) for ElasticityLaplaceTensors of different length\n$");
}

}  // namespace
