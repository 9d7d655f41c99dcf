#include "view/raycaster/SRKrnl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace tessaro {
namespace {

// A kernel with the geometry a grid would give it: cell diagonal and
// opacity distance chosen so that one cell diagonal is 0.5 reference paths.
struct TableKernel : SRKrnl
{
    explicit TableKernel(const std::vector<float>& table, int threads = 4) : SRKrnl(5), rgba(table)
    {
        cellDiagonal = 2.0f;
        invCellDiagonal = 0.5f;
        opacityDistance = 4.0f;
        invOpacityDistance = 0.25f;
        threadCount = threads;
        setTable(rgba);
    }
    void setTable(const std::vector<float>& table)
    {
        rgba = table;
        colorTable = rgba.empty() ? nullptr : rgba.data();
        colorCount = int(rgba.size() / 4);
        updatePreintegrationTable();
        updateRangeTables();
    }
    const float* pre(int f, int b, int k) const
    {
        return preintegrationTable + 4 * ((std::size_t(f) * valueBins + b) * lengthBins + k);
    }
    std::vector<float> rgba;
};

std::vector<float> rampTable(int n, float alpha)
{
    std::vector<float> t;
    const float last = float(std::max(n - 1, 1));
    for (int i = 0; i < n; ++i)
        for (float c : {float(i) / last, 0.25f, 1.0f - float(i) / last, alpha})
            t.push_back(c);
    return t;
}

TEST(SRKrnlTest, ClassifyClampsAndFallsBackToUniformColour)
{
    TableKernel k(rampTable(16, 0.5f));
    float c[4];
    k.classify(1.0f, c);
    EXPECT_EQ(c[0], 1.0f);  // entry 15
    k.classify(-0.3f, c);
    EXPECT_EQ(c[0], 0.0f);  // entry 0
    k.classify(std::numeric_limits<float>::quiet_NaN(), c);
    EXPECT_EQ(c[0], 0.0f);
    k.classify(0.5f, c);
    EXPECT_EQ(c[0], 8.0f / 15.0f);
    // Packets gather entry by entry, lane by lane.
    SRFloat4 c4[4];
    k.classify(SRFloat4(-1.0f, 0.0f, 0.5f, 2.0f), c4);
    SRFloat8 c8[4];
    k.classify(SRFloat8(SRFloat4(-1.0f, 0.0f, 0.5f, 2.0f), SRFloat4(0.99f)), c8);
    const float expected[4] = {0.0f, 0.0f, 8.0f / 15.0f, 1.0f};
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(c4[0][lane], expected[lane]);
        EXPECT_EQ(c8[0][lane], expected[lane]);
        EXPECT_EQ(c8[2][lane + 4], 0.0f);
    }
    k.setTable({});
    k.uniformColor[0] = 0.2f;
    k.classify(0.7f, c);
    EXPECT_EQ(c[0], 0.2f);
}

TEST(SRKrnlTest, TablesExistExactlyWhileAColourTableIsSet)
{
    TableKernel k(rampTable(4, 0.5f));
    EXPECT_NE(k.preintegrationTable, nullptr);
    EXPECT_NE(k.uniformRangeTable, nullptr);
    EXPECT_NE(k.transparentRangeTable, nullptr);
    k.setTable({});
    EXPECT_EQ(k.preintegrationTable, nullptr);
    EXPECT_EQ(k.uniformRangeTable, nullptr);
    EXPECT_EQ(k.transparentRangeTable, nullptr);
    // Without a table a segment has the uniform colour with its alpha
    // corrected for the length.
    k.uniformColor[3] = 0.5f;
    SRFloat1 c[4];
    k.classifySegment(SRFloat1(0.1f), SRFloat1(0.9f), SRFloat1(2.0f), c);
    EXPECT_NEAR(c[3].v, 0.75f, 0.01f);
    k.setTable(rampTable(4, 0.5f));
    EXPECT_NE(k.preintegrationTable, nullptr);
}

// The 64 MiB pre-integration table, the kernel's own and a copy's, starts on
// a 2 MiB boundary so that huge pages can cover all of it; the copy holds
// the same bytes and small tables stay ordinary allocations.
TEST(SRKrnlTest, PreintegrationTablesStartOnAHugePageBoundary)
{
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    TableKernel k(rampTable(8, 0.5f));
    ASSERT_NE(k.preintegrationTable, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(k.preintegrationTable) % huge, 0u);
    TableKernel copy(rampTable(3, 0.25f));
    copy.copyFrom(k);
    ASSERT_NE(copy.preintegrationTable, nullptr);
    EXPECT_NE(copy.preintegrationTable, k.preintegrationTable);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copy.preintegrationTable) % huge, 0u);
    const std::size_t bytes = std::size_t(256) * 256 * 64 * 4 * sizeof(float);
    EXPECT_EQ(std::memcmp(copy.preintegrationTable, k.preintegrationTable, bytes), 0);
    EXPECT_EQ(std::memcmp(copy.uniformRangeTable, k.uniformRangeTable, 256 * 256), 0);
}

// The range tables against their definition, over a table with transparent
// runs, a uniform run and a lone change.
TEST(SRKrnlTest, RangeTablesMatchTheirDefinition)
{
    std::vector<float> t;
    auto add = [&](float r, float g, float b, float a, int times) {
        for (int i = 0; i < times; ++i)
            for (float c : {r, g, b, a})
                t.push_back(c);
    };
    add(1, 0, 0, 0, 5);    // transparent, coloured
    add(0, 1, 0, 0, 3);    // transparent, another colour
    add(0, 0, 1, 0.5, 8);  // uniform and visible
    add(1, 1, 1, 0.5, 1);
    add(0, 0, 0, 0, 15);
    TableKernel k(t);
    const int n = k.valueBins;
    std::vector<float> s(4 * std::size_t(n));
    k.sampleColorTable(s.data());
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const int lo = std::min(i, j);
            const int hi = std::max(i, j);
            bool transparent = true;
            bool same = true;
            for (int q = lo; q <= hi; ++q) {
                transparent = transparent && s[4 * q + 3] == 0.0f;
                same = same && std::memcmp(&s[4 * q], &s[4 * lo], 4 * sizeof(float)) == 0;
            }
            ASSERT_EQ(k.transparentRangeTable[i * n + j], transparent ? 1 : 0) << i << " " << j;
            ASSERT_EQ(k.uniformRangeTable[i * n + j], (transparent || same) ? 1 : 0) << i << " " << j;
        }
}

TEST(SRKrnlTest, PreintegratedSegmentsHaveTheirAnalyticOpacity)
{
    // A constant colour: every segment of bin k has opacity
    // 1 - (1 - a)^((k + 1) E / M) with E the cell diagonal in reference
    // lengths, whatever values it crosses; the colour is the colour.
    TableKernel k(rampTable(1, 0.3f));
    const float e = k.cellDiagonal * k.invOpacityDistance;
    for (int f : {0, 17, 255})
        for (int b : {0, 17, 128, 255})
            for (int bin : {0, 7, 8, 40, 63}) {
                const float* c = k.pre(f, b, bin);
                const float exponent = float(bin + 1) * e / float(k.lengthBins);
                EXPECT_NEAR(c[3], 1.0f - std::pow(0.7f, exponent), 5e-3f) << f << " " << b << " " << bin;
                EXPECT_NEAR(c[2], 1.0f, 1e-3f);
                EXPECT_NEAR(c[1], 0.25f, 1e-3f);
            }
    // The lookup uses the last length bin from one cell diagonal on.
    SRFloat4 out[4];
    k.classifySegment(SRFloat4(0.5f), SRFloat4(0.2f), SRFloat4(0.0f, 0.5f, 1.0f, 7.0f), out);
    EXPECT_EQ(out[3][0], k.pre(128, 51, 0)[3]);
    EXPECT_EQ(out[3][1], k.pre(128, 51, 32)[3]);
    EXPECT_EQ(out[3][2], k.pre(128, 51, 63)[3]);
    EXPECT_EQ(out[3][3], k.pre(128, 51, 63)[3]);
}

TEST(SRKrnlTest, MaskedSegmentLookupReadsOnlyItsLanes)
{
    // The set lanes equal the full lookup's; the others are zero, whatever
    // they hold (the lanes 1 and 6 would be looked up at NaN and beyond the
    // table); without a colour table the uniform path answers every lane.
    TableKernel k(rampTable(16, 0.4f));
    const SRFloat8 sf(SRFloat4(0.1f, std::numeric_limits<float>::quiet_NaN(), 0.9f, 0.3f),
                      SRFloat4(0.7f, 0.2f, 1e30f, 0.5f));
    const SRFloat8 sb(SRFloat4(0.8f, 0.4f, 0.05f, 0.3f), SRFloat4(0.1f, -3.0f, 0.6f, 0.95f));
    const SRFloat8 len(SRFloat4(0.2f, 0.5f, 0.9f, 3.0f), SRFloat4(0.01f, 0.4f, 0.6f, 0.75f));
    SRFloat8 full[4];
    k.classifySegment(sf, sb, len, full);
    for (const int lanes : {0x00, 0xff, 0xb5, 0x42, 0x0f, 0xf0}) {
        SRFloat8 part[4];
        k.classifySegment(sf, sb, len, part, lanes);
        SRFloat4 half[4];
        k.classifySegment(sf.lo, sb.lo, len.lo, half, lanes);
        for (int ch = 0; ch < 4; ++ch)
            for (int l = 0; l < 8; ++l) {
                const bool on = (lanes >> l) & 1;
                EXPECT_EQ(part[ch][l], on ? full[ch][l] : 0.0f) << lanes << " " << ch << " " << l;
                if (l < 4) {
                    EXPECT_EQ(half[ch][l], on ? full[ch][l] : 0.0f) << lanes << " " << ch << " " << l;
                }
            }
    }
    k.setTable({});
    SRFloat8 uniform[4];
    SRFloat8 masked[4];
    k.classifySegment(sf, sb, len, uniform);
    k.classifySegment(sf, sb, len, masked, 0x01);
    for (int ch = 0; ch < 4; ++ch)
        for (int l = 0; l < 8; ++l)
            EXPECT_EQ(masked[ch][l], uniform[ch][l]) << ch << " " << l;
}

TEST(SRKrnlTest, TransparentAndOpaqueSamplesInSegments)
{
    // All transparent: every entry is zero.
    {
        TableKernel k(rampTable(8, 0.0f));
        for (int f : {0, 100, 255})
            for (int b : {0, 200})
                for (int bin : {0, 63})
                    for (int ch = 0; ch < 4; ++ch)
                        ASSERT_EQ(k.pre(f, b, bin)[ch], 0.0f);
    }
    // An opaque front sample hides everything behind it.
    std::vector<float> t = rampTable(2, 0.2f);
    t[3] = 1.0f;  // entry 0 (bins 0..127) opaque, colour (0, 0.25, 1)
    TableKernel k(t);
    for (int b : {0, 130, 255})
        for (int bin : {0, 31, 63}) {
            const float* c = k.pre(3, b, bin);
            EXPECT_EQ(c[3], 1.0f);
            EXPECT_NEAR(c[0], 0.0f, 1e-6f);
            EXPECT_NEAR(c[2], 1.0f, 1e-4f);
        }
    // Entering in the translucent half and ending in the opaque one reaches
    // opacity 1 and keeps some of the front colour.
    const float* c = k.pre(255, 0, 10);
    EXPECT_EQ(c[3], 1.0f);
    EXPECT_GT(c[0], 0.0f);
    EXPECT_LT(c[0], 1.0f);
}

TEST(SRKrnlTest, PreintegrationGivesTheSameBytesOnAnyThreadCount)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<float> t;
    for (int i = 0; i < 37 * 4; ++i)
        t.push_back(u(rng));
    const std::size_t bytes = std::size_t(256) * 256 * 64 * 4 * sizeof(float);
    TableKernel one(t, 1);
    for (int threads : {3, 300}) {
        TableKernel many(t, threads);
        EXPECT_EQ(std::memcmp(one.preintegrationTable, many.preintegrationTable, bytes), 0) << threads;
        EXPECT_EQ(std::memcmp(one.uniformRangeTable, many.uniformRangeTable, 256 * 256), 0) << threads;
    }
    // Opacity grows with length and every entry stays a valid colour.
    for (int f = 0; f < 256; f += 15)
        for (int b = 0; b < 256; b += 15)
            for (int bin = 0; bin < 64; ++bin) {
                const float* c = one.pre(f, b, bin);
                ASSERT_GE(c[3], 0.0f);
                ASSERT_LE(c[3], 1.0f);
                for (int ch = 0; ch < 3; ++ch) {
                    ASSERT_GE(c[ch], -1e-5f);
                    ASSERT_LE(c[ch], 1.0f + 1e-4f);
                }
                if (bin > 0) {
                    ASSERT_GE(c[3], one.pre(f, b, bin - 1)[3] - 1e-6f);
                }
            }
}

// The windowed build against the step-by-step sum over every segment, on
// a small table: translucent runs, an opaque sample, transparent samples,
// and lengths short and long against the opacity distance.
TEST(SRKrnlTest, WindowedPreintegrationEqualsTheStepByStepSum)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<float> t;
    for (int i = 0; i < 12; ++i)
        for (int ch = 0; ch < 4; ++ch)
            t.push_back(ch < 3 ? u(rng) : 0.9f * u(rng));
    t[4 * 3 + 3] = 1.0f;
    t[4 * 7 + 3] = 0.0f;
    t[4 * 8 + 3] = 0.0f;
    for (float opacityDistance : {4.0f, 0.05f}) {
        TableKernel k({}, 1);
        k.valueBins = 37;
        k.maxValueBin = 36.0f;
        k.lengthBins = 16;
        k.opacityDistance = opacityDistance;
        k.invOpacityDistance = 1.0f / opacityDistance;
        k.setTable(t);
        const int n = k.valueBins;
        std::vector<float> s(4 * std::size_t(n));
        k.sampleColorTable(s.data());
        const std::size_t count = std::size_t(n) * n * k.lengthBins * 4;
        const std::vector<float> fast(k.preintegrationTable, k.preintegrationTable + count);
        k.integrateRowsDirect(s.data(), 0, n);
        double worst = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            const double ref = k.preintegrationTable[i];
            worst = std::max(worst, std::abs(double(fast[i]) - ref) / std::max(std::abs(ref), 1e-3));
        }
        // The step-by-step sum rounds in single precision at every sample
        // (about 1e-7 each over up to 37 samples); the windows sum in double.
        EXPECT_LT(worst, 5e-6) << opacityDistance;
        // Bands of rows meet without a seam.
        k.integrateRows(s.data(), 0, 5);
        k.integrateRows(s.data(), 5, n);
        EXPECT_EQ(std::memcmp(fast.data(), k.preintegrationTable, count * sizeof(float)), 0);
    }
}

TEST(SRKrnlTest, ClipBoxIntersectsTheBounds)
{
    SRKrnl k(5);
    const float b[6] = {0, 0, 0, 10, 20, 30};
    std::copy(b, b + 6, k.bounds);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float clip[6] = {2, -5, nan, 8, 25, nan};
    k.setClipBox(clip);
    const float expected[6] = {2, 0, 0, 8, 20, 30};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(k.clippedBounds[i], expected[i]) << i;
    float out[6];
    k.getBounds(out);
    EXPECT_EQ(out[4], 20.0f);
    // Kinds without a kernel never hit and write nothing.
    const float forward[3] = {0, 0, -1};
    const SRFloat4 o[3] = {SRFloat4(5.0f), SRFloat4(5.0f), SRFloat4(5.0f)};
    const SRFloat4 d[3] = {SRFloat4(0.0f), SRFloat4(0.0f), SRFloat4(-1.0f)};
    SRFloat4 tmax(7.0f);
    SRFloat4 colour[4];
    SRFloat4 normal[3];
    for (int kind : {0, 3, 6}) {
        SRKrnl other(kind);
        std::copy(b, b + 6, other.bounds);
        std::copy(b, b + 6, other.clippedBounds);
        EXPECT_EQ(signMask(other.castRay(forward, o, d, SRFloat4(0.0f), tmax, colour, normal)), 0) << kind;
        EXPECT_EQ(tmax[0], 7.0f);
    }
    // A fresh kernel is empty: min above max.
    SRKrnl e(1);
    EXPECT_GT(e.bounds[0], e.bounds[3]);
    EXPECT_FALSE(e.isRenderable());
}

}  // namespace
}  // namespace tessaro
