#include "tools/fftsolver/kernels/ElementKernels.h"

#include "tools/fftsolver/kernels/Complex.h"
#include "tools/fftsolver/kernels/tests/KernelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace tessaro::fft;
using tessaro::fft::test::TeamSize;
using tessaro::fft::test::threadCounts;

template <typename T>
VectorView<T> view(std::vector<T>& v)
{
    return {v.data(), v.size()};
}
template <typename T>
VectorView<const T> cview(const std::vector<T>& v)
{
    return {v.data(), v.size()};
}

// One case per element type: v, w and s, and the expected results of the
// five operations and the fill, all worked out by hand in the type's
// arithmetic.
template <typename T>
struct ElementCase
{
    std::vector<T> v, w;
    T s, fill;
    std::vector<T> scaled, divided, added, subtracted, addScaled;
};

using UC = unsigned char;
using SC = char;
using ULL = unsigned long long;
using CD = Complex<double>;
using CUC = Complex<unsigned char>;
using CSC = Complex<char>;
using CULL = Complex<unsigned long long>;
constexpr ULL top = 1ULL << 63;

ElementCase<double> elementCase(double)
{
    return {{1.5, -2.0, 0.0}, {0.5, 4.0, -1.0}, 2.0, 3.25,
            {3.0, -4.0, 0.0}, {0.75, -1.0, 0.0}, {2.0, 2.0, -1.0}, {1.0, -6.0, 1.0}, {2.5, 6.0, -2.0}};
}
ElementCase<UC> elementCase(UC)
{
    // 200·2 = 400 ≡ 144; 5 − 9 ≡ 252.
    return {{200, 5, 7}, {100, 9, 1}, 2, 17, {144, 10, 14}, {100, 2, 3}, {44, 14, 8}, {100, 252, 6}, {144, 23, 9}};
}
ElementCase<SC> elementCase(SC)
{
    // −7/2 truncates to −3; 100 + 100 ≡ −56.
    return {{-7, 100, 3}, {2, 100, -5}, 2, -1, {-14, -56, 6}, {-3, 50, 1}, {-5, -56, -2}, {-9, 0, 8}, {-3, 44, -7}};
}
ElementCase<ULL> elementCase(ULL)
{
    return {{top, 7, 0}, {top, 1, 3}, 2, 9, {0, 14, 0}, {top / 2, 3, 0}, {0, 8, 3}, {0, 6, ~0ULL - 2}, {top, 9, 6}};
}
ElementCase<CD> elementCase(CD)
{
    // (1 + 2i)(1 + i) = −1 + 3i; (1 + 2i)/(1 + i) = 1.5 + 0.5i, exact in
    // Smith's quotient; s·w + v = (1 + i)(2 − i) + i = 3 + 2i.
    return {{{1, 2}, {0, 1}}, {{1, 0}, {2, -1}}, {1, 1}, {1, -1},
            {{-1, 3}, {-1, 1}}, {{1.5, 0.5}, {0.5, 0.5}}, {{2, 2}, {2, 0}}, {{0, 2}, {-2, 2}},
            {{2, 3}, {3, 2}}};
}
ElementCase<CUC> elementCase(CUC)
{
    // (3 + 4i)(5 + 6i) = −9 + 38i ≡ 247 + 38i; (10 + 5i)/(5 + 6i): (50 + 30)/61 = 1,
    // (25 − 60) ≡ 221, 221/61 = 3; (5 + 6i)·250 ≡ 226 + 220i.
    return {{{3, 4}, {10, 5}}, {{1, 1}, {250, 0}}, {5, 6}, {7, 8},
            {{247, 38}, {20, 85}}, {{0, 0}, {1, 3}}, {{4, 5}, {4, 5}}, {{2, 3}, {16, 5}},
            {{2, 15}, {236, 225}}};
}
ElementCase<CSC> elementCase(CSC)
{
    // (3 + 4i)/(1 + 2i): 11/5 = 2, −2/5 truncates to 0; (10 + 5i)/(1 + 2i) = 4 − 3i.
    return {{{3, 4}, {10, 5}}, {{1, 1}, {-6, 0}}, {1, 2}, {-1, 2},
            {{-5, 10}, {0, 25}}, {{2, 0}, {4, -3}}, {{4, 5}, {4, 5}}, {{2, 3}, {16, 5}},
            {{2, 7}, {4, -7}}};
}
ElementCase<CULL> elementCase(CULL)
{
    // (10 + 5i)/(1 + 2i): 5 − 20 ≡ 2^64 − 15, divided by 5; 2·2^63 ≡ 0.
    const ULL minus15 = ~0ULL - 14;
    return {{{10, 5}, {top, 1}}, {{1, 0}, {top, 2}}, {1, 2}, {0, top},
            {{0, 25}, {top - 2, 1}}, {{4, minus15 / 5}, {(top + 2) / 5, 0}},
            {{11, 5}, {0, 3}}, {{9, 5}, {0, ~0ULL}}, {{11, 7}, {~0ULL - 3, 3}}};
}

template <typename T>
class ElementKernelsTest : public testing::Test
{
};
using ElementTypes = testing::Types<double, UC, SC, ULL, CD, CUC, CSC, CULL>;
TYPED_TEST_SUITE(ElementKernelsTest, ElementTypes);

TYPED_TEST(ElementKernelsTest, OperationsFollowTheElementArithmetic)
{
    using T = TypeParam;
    const ElementCase<T> c = elementCase(T{});
    auto v = c.v;
    kernels::Vector::scaleKernel(view(v), c.s);
    EXPECT_EQ(v, c.scaled);
    v = c.v;
    kernels::Vector::divideKernel(view(v), c.s);
    EXPECT_EQ(v, c.divided);
    v = c.v;
    kernels::Vector::addKernel(view(v), cview(c.w));
    EXPECT_EQ(v, c.added);
    v = c.v;
    kernels::Vector::subtractKernel(view(v), cview(c.w));
    EXPECT_EQ(v, c.subtracted);
    v = c.v;
    kernels::Vector::addScaledKernel(view(v), cview(c.w), c.s);
    EXPECT_EQ(v, c.addScaled);
    fillKernel(view(v), c.fill);
    EXPECT_EQ(v, std::vector<T>(v.size(), c.fill));

    // Nothing happens to an empty vector.
    std::vector<T> empty;
    scaleKernel(view(empty), c.s);
    addScaledKernel(view(empty), cview(empty), c.s);
    fillKernel(view(empty), c.fill);
    EXPECT_TRUE(empty.empty());
}

TYPED_TEST(ElementKernelsTest, EveryTeamWritesTheSameElements)
{
    using T = TypeParam;
    const ElementCase<T> c = elementCase(T{});
    std::vector<T> base, other;
    for (int i = 0; i < 7 * 5 * 6; ++i) {
        base.push_back(c.v[i % c.v.size()]);
        other.push_back(c.w[(i / 2) % c.w.size()]);
    }
    std::vector<T> reference;
    for (int n : threadCounts) {
        TeamSize team(n);
        auto v = base;
        addScaledKernel(view(v), cview(other), c.s);
        scaleKernel(view(v), c.s);
        subtractKernel(view(v), cview(other));
        if (reference.empty())
            reference = v;
        ASSERT_EQ(std::memcmp(v.data(), reference.data(), v.size() * sizeof(T)), 0) << n << " threads";
        std::vector<T> one{c.v[0]};
        scaleKernel(view(one), c.s);
        EXPECT_EQ(one[0], c.scaled[0]);
    }
}

TEST(ElementKernelsTest, DoubleDivisionByZeroFollowsIeee)
{
    std::vector<double> v{2.0, -3.0, 0.0};
    divideKernel(view(v), 0.0);
    EXPECT_EQ(v[0], std::numeric_limits<double>::infinity());
    EXPECT_EQ(v[1], -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(v[2]));
    // A non-zero complex over zero is infinite, not NaN + iNaN.
    std::vector<CD> z{{1.0, 1.0}};
    divideKernel(view(z), CD(0.0, 0.0));
    EXPECT_TRUE(std::isinf(z[0].real()) || std::isinf(z[0].imag()));
    // An infinite factor stays infinite.
    std::vector<CD> w{{std::numeric_limits<double>::infinity(), 0.0}};
    scaleKernel(view(w), CD(0.0, 1.0));
    EXPECT_TRUE(std::isinf(w[0].real()) || std::isinf(w[0].imag()));
}

// A 7 × 5 × 6 colour image with padded rows (8 stored columns), of which
// the slab [2, 6) is local, stored from slice 2.
struct ColourImage
{
    std::vector<unsigned char> bytes = std::vector<unsigned char>(4 * 5 * 8, 255);
    ByteImageView view()
    {
        ByteImageView v;
        v.data = bytes.data();
        v.rowStride = 8;
        v.sliceStride = 40;
        v.firstSlice = 2;
        v.sliceBegin = 2;
        v.sliceEnd = 6;
        v.rows = 5;
        v.columns = 6;
        return v;
    }
};

TEST(ElementKernelsTest, ColourFillAndCensusCoverTheSlabOnly)
{
    for (int n : threadCounts) {
        TeamSize team(n);
        ColourImage image;
        const ByteImageView v = image.view();
        kernels::ColorImage::fillKernel(v, 1);
        // Padding is not touched.
        EXPECT_EQ(image.bytes[6], 255);
        EXPECT_EQ(image.bytes[7], 255);
        v.at(3, 4, 5) = 2;
        v.at(5, 0, 0) = 2;
        EXPECT_EQ(kernels::ColorImage::colourVoxelCountKernel(v, 1), 4u * 5 * 6 - 2) << n;
        EXPECT_EQ(kernels::ColorImage::colourVoxelCountKernel(v, 2), 2u);
        EXPECT_EQ(kernels::ColorImage::colourVoxelCountKernel(v, 7), 0u);

        ByteImageView empty = v;
        empty.sliceBegin = empty.sliceEnd = 7;
        kernels::ColorImage::fillKernel(empty, 9);
        EXPECT_EQ(kernels::ColorImage::colourVoxelCountKernel(empty, 1), 0u);
        EXPECT_EQ(kernels::ColorImage::colourVoxelCountKernel(v, 9), 0u);
    }
}

TEST(ElementKernelsTest, InternalVariableReductionsWeighByColourFraction)
{
    ColourImage image;
    const ByteImageView v = image.view();
    colourFillKernel(v, 0);
    v.at(2, 0, 0) = 3;   // the law's own voxel, value 2
    v.at(4, 1, 5) = 3;   // value 6
    v.at(5, 4, 2) = 8;   // composite voxel with a quarter of the law, value 11
    const std::vector<unsigned char> colours{3, 8};
    auto value = [](std::uint64_t i, std::uint64_t j, std::uint64_t k) { return double(i + j + k); };
    auto fraction = [&](std::uint64_t i, std::uint64_t j, std::uint64_t k) { return v.at(i, j, k) == 8 ? 0.25 : 1.0; };
    // Values: (2, 0, 0) → 2, (4, 1, 5) → 10, (5, 4, 2) → 11.
    for (int n : threadCounts) {
        TeamSize team(n);
        const WeightedAverageSums s = kernels::InternalVariables::weightedAverageKernel(v, colours, value, fraction);
        EXPECT_EQ(s.weightSum, 2.25);
        EXPECT_EQ(s.weightedSum, 2.0 + 10.0 + 0.25 * 11.0);
        EXPECT_EQ(kernels::InternalVariables::minimumKernel(v, colours, value), 2.0);
        EXPECT_EQ(kernels::InternalVariables::maximumKernel(v, colours, value), 11.0);
        // A NaN compares neither way and changes nothing.
        auto withNan = [&](std::uint64_t i, std::uint64_t j, std::uint64_t k) {
            return i == 4 ? std::nan("") : value(i, j, k);
        };
        EXPECT_EQ(kernels::InternalVariables::maximumKernel(v, colours, withNan), 11.0);
    }
    const std::vector<unsigned char> absent{42};
    const WeightedAverageSums none = kernels::InternalVariables::weightedAverageKernel(v, absent, value, fraction);
    EXPECT_EQ(none.weightSum, 0.0);
    EXPECT_EQ(none.weightedSum, 0.0);
    EXPECT_EQ(kernels::InternalVariables::minimumKernel(v, absent, value), std::numeric_limits<double>::infinity());
    EXPECT_EQ(kernels::InternalVariables::maximumKernel(v, absent, value), -std::numeric_limits<double>::infinity());
}

}  // namespace
