#include "view/raycaster/SRRectGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace tessaro {
namespace {

std::vector<std::uint32_t> pack(const std::vector<std::uint32_t>& values, int bits)
{
    std::vector<std::uint32_t> words((values.size() * std::size_t(bits) + 31) / 32 + 1, 0u);
    for (std::size_t i = 0; i < values.size(); ++i)
        words[i * bits / 32] |= values[i] << (i * bits % 32);
    return words;
}

struct Grid
{
    int nx, ny, nz;
    int bits;
    int layout;
    std::vector<std::uint32_t> values;

    std::size_t valueCount() const
    {
        const std::size_t cells = std::size_t(nx) * ny * nz;
        return layout == 1 ? cells : layout == 3 ? 8 * cells : std::size_t(nx + 1) * (ny + 1) * (nz + 1);
    }
    // The true range of the cells of a box, read from the plain values.
    void trueRange(const SRRectGrid::Box& b, std::uint32_t& lo, std::uint32_t& hi) const
    {
        lo = 0xffffffffu;
        hi = 0;
        auto take = [&](std::size_t i) {
            lo = std::min(lo, values[i]);
            hi = std::max(hi, values[i]);
        };
        for (int z = b.lo[2]; z < std::min<int>(b.hi[2], nz); ++z)
            for (int y = b.lo[1]; y < b.hi[1]; ++y)
                for (int x = b.lo[0]; x < b.hi[0]; ++x) {
                    const std::size_t cell = (std::size_t(z) * ny + y) * nx + x;
                    if (layout == 1)
                        take(cell);
                    else if (layout == 3)
                        for (int c = 0; c < 8; ++c)
                            take(cell * 8 + c);
                    else
                        for (int c = 0; c < 8; ++c)
                            take((std::size_t(z + (c >> 2)) * (ny + 1) + y + ((c >> 1) & 1)) * (nx + 1) + x + (c & 1));
                }
    }
};

Grid randomGrid(int nx, int ny, int nz, int bits, int layout, unsigned seed)
{
    Grid g{nx, ny, nz, bits, layout, {}};
    std::mt19937 rng(seed);
    const std::uint32_t mask = bits == 16 ? 0xffffu : (1u << bits) - 1u;
    // Smooth blobs with noise, so that boxes differ in range and many
    // halves tie on their minima or maxima.
    std::uniform_int_distribution<std::uint32_t> u(0, mask);
    std::uniform_int_distribution<int> coin(0, 3);
    g.values.resize(g.valueCount());
    for (std::size_t i = 0; i < g.values.size(); ++i)
        g.values[i] = coin(rng) == 0 ? u(rng) : (i / 7 % 2 ? mask / 3 : 0);
    return g;
}

// Walks the implicit tree from the root with the reader's rule and checks
// that every derived range contains the true range of its box.
void checkTree(const SRRectGrid& k, const Grid& g, const std::string& what)
{
    const std::uint32_t even = k.isoMask - 1u;
    std::uint32_t lo = 0;
    std::uint32_t hi = 0;
    g.trueRange(k.rootBox(), lo, hi);
    ASSERT_EQ(k.treeSlot(0), lo) << what;
    ASSERT_EQ(k.treeSlot(1), hi) << what;
    struct Node
    {
        SRRectGrid::Box box;
        std::uint64_t slot;
        std::uint32_t lo, hi;
    };
    std::vector<Node> stack{{k.rootBox(), 2, lo, hi}};
    std::uint64_t visited = 0;
    while (!stack.empty()) {
        const Node n = stack.back();
        stack.pop_back();
        std::uint32_t tlo = 0;
        std::uint32_t thi = 0;
        g.trueRange(n.box, tlo, thi);
        ASSERT_LE(n.lo, tlo) << what << " slot " << n.slot;
        ASSERT_GE(n.hi, thi) << what << " slot " << n.slot;
        SRRectGrid::Box lower;
        SRRectGrid::Box upper;
        if (!SRRectGrid::splitBox(n.box, lower, upper)) {
            ASSERT_EQ(SRRectGrid::cells(n.box), 2u) << what;
            ASSERT_LT(n.box.lo[2], g.nz) << what << ": a leaf starts in the added layer";
            continue;
        }
        ++visited;
        ASSERT_EQ(SRRectGrid::cells(lower) % 2, 0u) << what;
        const std::uint32_t a = k.treeSlot(n.slot);
        const std::uint32_t b = k.treeSlot(n.slot + 1);
        const bool lowerHasMin = a & 1u;
        const bool lowerHasMax = b & 1u;
        const std::uint32_t lowerLo = lowerHasMin ? (a & even) : n.lo;
        const std::uint32_t upperLo = lowerHasMin ? n.lo : (a & even);
        const std::uint32_t lowerHi = lowerHasMax ? (b | 1u) : n.hi;
        const std::uint32_t upperHi = lowerHasMax ? n.hi : (b | 1u);
        stack.push_back({lower, n.slot + 2, lowerLo, lowerHi});
        stack.push_back({upper, n.slot + SRRectGrid::cells(lower), upperLo, upperHi});
    }
    // Each split box holds one pair: the tree fills every slot.
    EXPECT_EQ(2 + 2 * visited, k.treeSlots()) << what;
}

TEST(SRRectGridTest, MinMaxTreeRangesContainTheTrueOnes)
{
    struct Case
    {
        int nx, ny, nz;
    };
    int seed = 1;
    for (const Case& c : {Case{1, 1, 1}, Case{2, 2, 2}, Case{7, 5, 9}, Case{16, 16, 16}, Case{3, 1, 5}})
        for (int bits : {2, 4, 8, 16})
            for (int layout : {1, 2, 3}) {
                const Grid g = randomGrid(c.nx, c.ny, c.nz, bits, layout, unsigned(seed++));
                const std::vector<std::uint32_t> words = pack(g.values, bits);
                SRRectGrid k(c.nx, c.ny, c.nz);
                ASSERT_TRUE(k.setIsoData(words.data(), bits, layout));
                checkTree(k, g,
                          std::to_string(c.nx) + "x" + std::to_string(c.ny) + "x" + std::to_string(c.nz) + " bits " +
                              std::to_string(bits) + " layout " + std::to_string(layout));
            }
}

TEST(SRRectGridTest, SmallTreesHaveTheirDocumentedShape)
{
    // One cell: the root 1 x 1 x 2 is a leaf; slots 0 and 1 hold the value.
    {
        const std::vector<std::uint32_t> words = pack({9}, 4);
        SRRectGrid k(1, 1, 1);
        ASSERT_TRUE(k.setIsoData(words.data(), 4, 1));
        EXPECT_EQ(k.treeSlots(), 2u);
        EXPECT_EQ(k.rootBox().hi[2], 2);
        EXPECT_EQ(k.treeSlot(0), 9u);
        EXPECT_EQ(k.treeSlot(1), 9u);
    }
    // 2 x 2 x 2 cells: x first, then y, leaves along z.
    SRRectGrid::Box root{{0, 0, 0}, {2, 2, 2}};
    SRRectGrid::Box lower;
    SRRectGrid::Box upper;
    ASSERT_TRUE(SRRectGrid::splitBox(root, lower, upper));
    EXPECT_EQ(lower.hi[0], 1);
    SRRectGrid::Box l2;
    SRRectGrid::Box u2;
    ASSERT_TRUE(SRRectGrid::splitBox(lower, l2, u2));
    EXPECT_EQ(l2.hi[1], 1);
    EXPECT_FALSE(SRRectGrid::splitBox(l2, lower, upper));
    EXPECT_EQ(l2.hi[2] - l2.lo[2], 2);
    // Extents of 4 or more split at an even coordinate: 6 splits at 2.
    SRRectGrid::Box wide{{0, 0, 0}, {6, 1, 1}};
    ASSERT_TRUE(SRRectGrid::splitBox(wide, lower, upper));
    EXPECT_EQ(lower.hi[0], 2);
    // Equal halves: the flags name the lower half for both.
    const std::vector<std::uint32_t> words = pack({4, 6, 4, 6}, 8);
    SRRectGrid k(4, 1, 1);
    ASSERT_TRUE(k.setIsoData(words.data(), 8, 1));
    EXPECT_EQ(k.treeSlot(2), 5u);
    EXPECT_EQ(k.treeSlot(3), 7u);
}

TEST(SRRectGridTest, TreeBytesDoNotDependOnThreads)
{
    for (int bits : {2, 16})
        for (int layout : {1, 2}) {
            const Grid g = randomGrid(16, 13, 11, bits, layout, 77u + unsigned(bits));
            const std::vector<std::uint32_t> words = pack(g.values, bits);
            SRRectGrid one(16, 13, 11);
            ASSERT_TRUE(one.setIsoData(words.data(), bits, layout));
            const std::size_t bytes = (one.treeSlots() * bits + 31) / 32 * 4;
            for (int threads : {2, 3, 8, 1000}) {
                SRRectGrid many(16, 13, 11);
                many.threadCount = threads;
                ASSERT_TRUE(many.setIsoData(words.data(), bits, layout));
                EXPECT_EQ(std::memcmp(one.minMaxTree, many.minMaxTree, bytes), 0)
                    << bits << " bits, layout " << layout << ", " << threads << " threads";
            }
        }
}

TEST(SRRectGridTest, GeometryAndRefusedInput)
{
    for (int bad : {0, 32768, 40000}) {
        SRRectGrid k(bad, 4, 4);
        EXPECT_TRUE(k.isEmpty()) << bad;
        const std::vector<std::uint32_t> words(64, 0u);
        EXPECT_FALSE(k.setIsoData(words.data(), 8, 1)) << bad;
    }
    SRRectGrid k(4, 2, 3);
    EXPECT_EQ(k.kind, 5);
    EXPECT_TRUE(k.isRenderable());
    k.setSpacing(0.5, 2.0, 1.0);
    const float expected[6] = {0, 0, 0, 2, 4, 3};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(k.bounds[i], expected[i]);
        EXPECT_FLOAT_EQ(k.clippedBounds[i], expected[i]);
    }
    EXPECT_FLOAT_EQ(k.volumeDiagonal, std::sqrt(29.0f));
    EXPECT_FLOAT_EQ(k.opacityDistance, 0.1f * std::sqrt(29.0f));
    EXPECT_FLOAT_EQ(k.cellDiagonal, std::sqrt(5.25f));
    EXPECT_FLOAT_EQ(k.yCoords[2 * 2], 4.0f);
    EXPECT_FLOAT_EQ(k.yCoords[2 * 1 + 1], 0.5f);
    const float x[5] = {-1, 0, 2, 3, 7};
    const float y[3] = {5, 6, 6.5f};
    const float z[4] = {0, 1, 2, 3};
    k.setCoordinates(x, y, z);
    EXPECT_FLOAT_EQ(k.bounds[0], -1.0f);
    EXPECT_FLOAT_EQ(k.bounds[4], 6.5f);
    EXPECT_FLOAT_EQ(k.xCoords[2 * 3 + 1], 0.25f);
    EXPECT_FLOAT_EQ(k.cellDiagonal, std::sqrt(16.0f + 1.0f + 1.0f));
    const std::vector<std::uint32_t> words(64, 0u);
    EXPECT_FALSE(k.setIsoData(nullptr, 8, 1));
    for (int bits : {1, 3, 32})
        EXPECT_FALSE(k.setIsoData(words.data(), bits, 1)) << bits;
    EXPECT_FALSE(k.setIsoData(words.data(), 8, 4));
    EXPECT_EQ(k.minMaxTree, nullptr);
    EXPECT_TRUE(k.setIsoData(words.data(), 8, 3));
    EXPECT_EQ(k.isoMask, 255u);
    EXPECT_FLOAT_EQ(k.isoScale, 1.0f / 255.0f);
}

}  // namespace
}  // namespace tessaro
