#include "tools/fftsolver/kernels/DeformedGeometryKernels.h"

#include "tools/fftsolver/kernels/tests/KernelTestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <tuple>
#include <vector>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::kernels;
using tessaro::fft::test::TeamSize;
using tessaro::fft::test::threadCounts;

const double unitWeight[1] = {1.0};

// Voxels in a row of 7 columns, c = 6: three main fractions (colour numbers
// 0, 1, 2 → bytes 0, 5, 9; number 0 the background) and two extra ones
// (numbers 3, 4 → bytes 20, 21).
struct Fractions
{
    std::vector<double> main, extra;
    FieldView field, percentages;
    ColourFractions f;
    std::vector<unsigned char> out = std::vector<unsigned char>(7, 77);
    ByteImageView output;

    Fractions()
    {
        field = fftFieldLayout(nullptr, 6, 1, 1, 7, 1, unitWeight);
        percentages = fftFieldLayout(nullptr, 2, 1, 1, 7, 1, unitWeight);
        main.assign(field.size, 0.0);
        extra.assign(percentages.size, 0.0);
        field.data = main.data();
        percentages.data = extra.data();
        f.field = field;
        f.percentages = &percentages;
        f.colours = {0, 5, 9, 20, 21};
        f.mainCount = 3;
        f.extraCount = 2;
        f.backgroundIndex = 0;
        output.data = out.data();
        output.rowStride = 7;
        output.sliceStride = 7;
        output.sliceEnd = 1;
        output.rows = 1;
        output.columns = 7;
    }
    void set(std::uint64_t k, std::vector<double> values)
    {
        for (std::size_t n = 0; n < values.size(); ++n)
            (n < 3 ? field.point(0, 0, k)[3 + n] : percentages.point(0, 0, k)[n - 3]) = values[n];
    }
};

TEST(DeformedGeometryKernelsTest, InterfaceColoursOfTheEdgeCases)
{
    Fractions g;
    g.set(0, {0, 0, 0, 0, 0});          // nothing: the background
    g.set(1, {0, 0.6, 0, 0, 0});        // paired with the background: table entry (30, 5, 0)
    g.set(2, {0, 0.97, 0, 0, 0});       // keeps its colour
    g.set(3, {0, 0.4, 0.4, 0, 0});      // equal: the smaller number (5) first, then 9: entry (31, 9, 5)
    g.set(4, {0, 0, 0, 0.3, 0.5});      // extras: 21 and 20, no entry: keeps 77
    g.set(5, {0, 0.2, 0, 0, 0});        // 5 with the background, the last of two entries wins
    const std::vector<InterfaceEntry> table{{30, 5, 0}, {31, 9, 5}, {32, 0, 5}};
    ElasticityHyperelasticityImage::assignInterfaceColorsKernel(g.f, g.output, table);
    EXPECT_EQ(g.out, (std::vector<unsigned char>{0, 32, 5, 31, 77, 32, 0}));
}

TEST(DeformedGeometryKernelsTest, FractionsCountsAndDominantColour)
{
    for (int n : threadCounts) {
        TeamSize team(n);
        Fractions g;
        g.set(0, {0.3, 0.5, 0, 0, 0});
        g.set(1, {0, 0.5, 0.25, 0.25, 0.1});  // sums past 1: no background entry
        g.set(2, {0.0, 0, 0, 0.2, 0});
        g.set(4, {0, 0, 0.25, 0.25, 0});      // a tie: the main number 2 before the extra 3
        std::mutex lock;
        std::vector<std::tuple<std::uint64_t, int, double>> added;
        ElasticityHyperelasticityImage::addColorFractionsKernel(
            g.f, 0, [&](std::uint64_t, std::uint64_t, std::uint64_t k, unsigned char colour, double fraction) {
                std::lock_guard<std::mutex> guard(lock);
                added.emplace_back(k, colour, fraction);
            });
        // Every non-background fraction is added, zeros included: 7 voxels × 4
        // numbers, plus the background's share of the six voxels below 1.
        EXPECT_EQ(added.size(), 7u * 4 + 6);
        std::erase_if(added, [](const auto& e) { return std::get<2>(e) == 0.0; });
        std::sort(added.begin(), added.end());
        const std::vector<std::tuple<std::uint64_t, int, double>> expected{
            {0, 0, 0.5}, {0, 5, 0.5}, {1, 9, 0.25}, {1, 5, 0.5}, {1, 20, 0.25}, {1, 21, 0.1}, {2, 0, 0.8},
            {2, 20, 0.2}, {3, 0, 1.0}, {4, 0, 0.5}, {4, 9, 0.25}, {4, 20, 0.25}, {5, 0, 1.0}, {6, 0, 1.0}};
        auto sortedExpected = expected;
        std::sort(sortedExpected.begin(), sortedExpected.end());
        EXPECT_EQ(added, sortedExpected) << n;
        EXPECT_EQ(ElasticityHyperelasticityImage::countFilledVoxelsKernel(g.f, 0.5), 2u);
        EXPECT_EQ(ElasticityHyperelasticityImage::countFilledVoxelsKernel(g.f, 0.0), 4u);
        ElasticityHyperelasticityImage::dominantColorKernel(g.f, 0.0, g.output);
        EXPECT_EQ(g.out, (std::vector<unsigned char>{5, 5, 20, 77, 9, 77, 77}));
        ElasticityHyperelasticityImage::clearColorPercentagesKernel(g.field, 3);
        EXPECT_EQ(ElasticityHyperelasticityImage::countFilledVoxelsKernel(g.f, 0.0), 3u);  // the extras stay
    }
    std::vector<unsigned char> source{1, 2, 3, 4}, target(4, 0);
    ByteImageView s;
    s.data = source.data();
    s.rowStride = 2;
    s.sliceStride = 4;
    s.sliceEnd = 1;
    s.rows = 2;
    s.columns = 2;
    ByteImageView t = s;
    t.data = target.data();
    ElasticityHyperelasticityImage::copyDeformedGeometryKernel(s, t);
    EXPECT_EQ(target, source);
}

}  // namespace
