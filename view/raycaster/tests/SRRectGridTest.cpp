#include "view/raycaster/SRRectGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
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
    int dimX, dimY, dimZ;
    int bits;
    int layout;
    std::vector<std::uint32_t> values;

    std::size_t valueCount() const
    {
        const std::size_t cells = std::size_t(dimX) * dimY * dimZ;
        return layout == 1 ? cells : layout == 3 ? 8 * cells : std::size_t(dimX + 1) * (dimY + 1) * (dimZ + 1);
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
        for (int z = b.lo[2]; z < std::min<int>(b.hi[2], dimZ); ++z)
            for (int y = b.lo[1]; y < b.hi[1]; ++y)
                for (int x = b.lo[0]; x < b.hi[0]; ++x) {
                    const std::size_t cell = (std::size_t(z) * dimY + y) * dimX + x;
                    if (layout == 1)
                        take(cell);
                    else if (layout == 3)
                        for (int c = 0; c < 8; ++c)
                            take(cell * 8 + c);
                    else
                        for (int c = 0; c < 8; ++c)
                            take((std::size_t(z + (c >> 2)) * (dimY + 1) + y + ((c >> 1) & 1)) * (dimX + 1) + x + (c & 1));
                }
    }
};

Grid randomGrid(int dimX, int dimY, int dimZ, int bits, int layout, unsigned seed)
{
    Grid g{dimX, dimY, dimZ, bits, layout, {}};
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
// that every derived range contains the true range of its box and is that
// range with its minimum rounded down to even and its maximum up to odd at
// most.
void checkTree(const SRRectGrid& k, const Grid& g, const std::string& what)
{
    const std::uint32_t even = k.valueMask - 1u;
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
        // No looser than the rounding: minima lose at most bit 0, maxima
        // gain at most bit 0.
        ASSERT_GE(n.lo, tlo & even) << what << " slot " << n.slot;
        ASSERT_LE(n.hi, thi | 1u) << what << " slot " << n.slot;
        SRRectGrid::Box lower;
        SRRectGrid::Box upper;
        if (!SRRectGrid::splitBox(n.box, lower, upper)) {
            ASSERT_EQ(SRRectGrid::cells(n.box), 2u) << what;
            ASSERT_LT(n.box.lo[2], g.dimZ) << what << ": a leaf starts in the added layer";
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

// Element g of b-bit values lies in word g*b/32 from bit (g*b) mod 32.
TEST(SRRectGridTest, PackedValuesAreReadFromTheirWordAndBit)
{
    std::uint32_t nine[2] = {0u, 0xAu << 4};
    EXPECT_EQ(srPackedValue(nine, 9, 2, 15u), 0xAu) << "4 bits: element 9 is bits 4 to 7 of word 1";
    EXPECT_EQ(srPackedValue(nine, 8, 2, 15u), 0u);
    for (int log2 = 0; log2 <= 4; ++log2) {
        const std::uint32_t b = 1u << log2, mask = (1u << b) - 1u;
        std::vector<std::uint32_t> words(b * 64 / 32, 0u);
        const auto value = [&](std::uint32_t g) { return (g * 40503u + 7u) & mask; };
        for (std::uint32_t g = 0; g < 64; ++g)
            words[g * b / 32] |= value(g) << (g * b % 32);
        for (std::uint32_t g = 0; g < 64; ++g)
            ASSERT_EQ(srPackedValue(words.data(), g, log2, mask), value(g)) << b << " bits, element " << g;
    }
}

TEST(SRRectGridTest, MinMaxTreeRangesContainTheTrueOnes)
{
    struct Case
    {
        int dimX, dimY, dimZ;
    };
    int seed = 1;
    for (const Case& c : {Case{1, 1, 1}, Case{2, 2, 2}, Case{7, 5, 9}, Case{16, 16, 16}, Case{3, 1, 5}})
        for (int bits : {2, 4, 8, 16})
            for (int layout : {1, 2, 3}) {
                const Grid g = randomGrid(c.dimX, c.dimY, c.dimZ, bits, layout, unsigned(seed++));
                const std::vector<std::uint32_t> words = pack(g.values, bits);
                SRRectGrid k(c.dimX, c.dimY, c.dimZ);
                ASSERT_TRUE(k.setValues(words.data(), bits, layout));
                checkTree(k, g,
                          std::to_string(c.dimX) + "x" + std::to_string(c.dimY) + "x" + std::to_string(c.dimZ) + " bits " +
                              std::to_string(bits) + " layout " + std::to_string(layout));
            }
}

TEST(SRRectGridTest, SmallTreesHaveTheirDocumentedShape)
{
    // One cell: the root 1 x 1 x 2 is a leaf; slots 0 and 1 hold the value.
    {
        const std::vector<std::uint32_t> words = pack({9}, 4);
        SRRectGrid k(1, 1, 1);
        ASSERT_TRUE(k.setValues(words.data(), 4, 1));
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
    ASSERT_TRUE(k.setValues(words.data(), 8, 1));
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
            ASSERT_TRUE(one.setValues(words.data(), bits, layout));
            const std::size_t bytes = (one.treeSlots() * bits + 31) / 32 * 4;
            for (int threads : {2, 3, 8, 1000}) {
                SRRectGrid many(16, 13, 11);
                many.threadCount = threads;
                ASSERT_TRUE(many.setValues(words.data(), bits, layout));
                EXPECT_EQ(std::memcmp(one.minMaxTree, many.minMaxTree, bytes), 0)
                    << bits << " bits, layout " << layout << ", " << threads << " threads";
            }
        }
}

TEST(SRRectGridTest, GeometryAndRefusedInput)
{
    for (int bad : {0, 32768, 40000, -1, 65536}) {
        SRRectGrid k(static_cast<std::uint16_t>(bad), 4, 4);
        EXPECT_TRUE(k.isEmpty()) << bad;
        EXPECT_EQ(k.dimY, 0) << bad;
        EXPECT_EQ(k.cellCount, 0u) << bad;
        // An empty grid still has its store of six floats (three empty axes).
        ASSERT_NE(k.coordStore, nullptr) << bad;
        EXPECT_EQ(k.axisCoords[1], k.coordStore + 2);
        EXPECT_EQ(k.axisCoords[2], k.coordStore + 4);
        EXPECT_GT(k.bounds[0], k.bounds[3]) << bad;
        const std::vector<std::uint32_t> words(64, 0u);
        EXPECT_FALSE(k.setValues(words.data(), 8, 1)) << bad;
    }
    // Dimensions are 16-bit values: only the low 16 bits count.
    int wide = 65536 + 4;
    EXPECT_EQ(SRRectGrid(wide, 1, 1).dimX, 4);
    SRRectGrid k(4, 2, 3);
    EXPECT_EQ(k.kind, 5);
    EXPECT_TRUE(k.isRenderable());
    // Unit spacing from the constructor.
    EXPECT_EQ(k.axisCoords[0][2 * 4], 4.0f);
    EXPECT_EQ(k.axisCoords[2][2 * 1 + 1], 1.0f);
    EXPECT_EQ(k.bounds[4], 2.0f);
    EXPECT_FLOAT_EQ(k.volumeDiagonal, 5.3851647f);
    EXPECT_FLOAT_EQ(k.opacityDistance, 0.53851646f);
    EXPECT_FLOAT_EQ(k.invOpacityDistance, 1.8569535f);
    EXPECT_FLOAT_EQ(k.cellDiagonal, 1.7320508f);
    // A step length and a crop of the front object are replaced by the next
    // spacing.
    k.opacityDistance = 7.0f;
    k.invOpacityDistance = 1.0f / 7.0f;
    const float crop[6] = {1, 0, 0, 2, 2, 3};
    k.setClipBox(crop);
    ASSERT_EQ(k.clippedBounds[0], 1.0f);
    k.setSpacing(0.5, 2.0, 1.0);
    const float expected[6] = {0, 0, 0, 2, 4, 3};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(k.bounds[i], expected[i]);
        EXPECT_FLOAT_EQ(k.clippedBounds[i], expected[i]);
    }
    EXPECT_FLOAT_EQ(k.volumeDiagonal, std::sqrt(29.0f));
    EXPECT_FLOAT_EQ(k.opacityDistance, 0.1f * std::sqrt(29.0f));
    EXPECT_FLOAT_EQ(k.invOpacityDistance, 1.0f / (0.1f * std::sqrt(29.0f)));
    EXPECT_FLOAT_EQ(k.cellDiagonal, std::sqrt(5.25f));
    // The cell diagonal of a spacing is taken in double precision: in
    // single precision this one comes out one unit of the last place high.
    k.setSpacing(0.1, 2.5e-5, 0.3);
    EXPECT_EQ(k.cellDiagonal, float(std::sqrt(0.1 * 0.1 + 2.5e-5 * 2.5e-5 + 0.3 * 0.3)));
    EXPECT_EQ(k.invCellDiagonal, float(1.0 / std::sqrt(0.1 * 0.1 + 2.5e-5 * 2.5e-5 + 0.3 * 0.3)));
    k.setSpacing(0.5, 2.0, 1.0);
    EXPECT_FLOAT_EQ(k.axisCoords[1][2 * 2], 4.0f);
    EXPECT_FLOAT_EQ(k.axisCoords[1][2 * 1 + 1], 0.5f);
    const float x[5] = {-1, 0, 2, 3, 7};
    const float y[3] = {5, 6, 6.5f};
    const float z[4] = {0, 1, 2, 3};
    k.setCoordinates(x, y, z);
    EXPECT_FLOAT_EQ(k.bounds[0], -1.0f);
    EXPECT_FLOAT_EQ(k.bounds[4], 6.5f);
    EXPECT_FLOAT_EQ(k.axisCoords[0][2 * 3 + 1], 0.25f);
    EXPECT_FLOAT_EQ(k.cellDiagonal, std::sqrt(16.0f + 1.0f + 1.0f));
    // The reciprocal after the last boundary belongs to no cell and keeps the
    // one the spacing gave it.
    EXPECT_FLOAT_EQ(k.axisCoords[0][2 * 4 + 1], 2.0f);
    EXPECT_FLOAT_EQ(k.axisCoords[1][2 * 2 + 1], 0.5f);
    EXPECT_FLOAT_EQ(k.axisCoords[2][2 * 3 + 1], 1.0f);
    const std::vector<std::uint32_t> words(64, 0u);
    EXPECT_FALSE(k.setValues(nullptr, 8, 1));
    for (int bits : {1, 3, 32})
        EXPECT_FALSE(k.setValues(words.data(), bits, 1)) << bits;
    EXPECT_EQ(k.minMaxTree, nullptr);
    // Another layout is kept, with a tree holding nothing, and rays through
    // it answer zero.
    const std::vector<std::uint32_t> solid(64, 0xffffffffu);
    ASSERT_TRUE(k.setValues(solid.data(), 8, 4));
    EXPECT_EQ(k.valueKind, 4);
    ASSERT_NE(k.minMaxTree, nullptr);
    EXPECT_EQ(k.treeSlot(0), 0u);
    EXPECT_EQ(k.treeSlot(1), 0u);
    const float forward[3] = {0, 0, -1};
    const SRFloat1 o[3] = {2.0f, 5.5f, 10.0f};
    const SRFloat1 d[3] = {0.0f, 0.0f, -1.0f};
    SRFloat1 tmax(100.0f);
    SRFloat1 colour[4];
    SRFloat1 normal[3];
    EXPECT_EQ(signMask(k.traceRays(forward, o, d, SRFloat1(0.0f), tmax, colour, normal)), 0);
    EXPECT_EQ(tmax.v, 100.0f);
    EXPECT_TRUE(k.setValues(words.data(), 8, 3));
    EXPECT_EQ(k.valueMask, 255u);
    EXPECT_FLOAT_EQ(k.valueScale, 1.0f / 255.0f);
}

// Boundaries are taken as given, also falling ones: the widest cell is the
// one of the largest size whatever the direction, and the diagonals follow.
TEST(SRRectGridTest, FallingBoundariesMeasureTheWidestCellBySize)
{
    SRRectGrid k(3, 1, 1);
    const float x[4] = {6, 3, 1, 0};
    const float y[2] = {0, 1};
    const float z[2] = {0, 1};
    k.setCoordinates(x, y, z);
    EXPECT_FLOAT_EQ(k.axisCoords[0][1], -1.0f / 3.0f);
    EXPECT_FLOAT_EQ(k.cellDiagonal, std::sqrt(11.0f));
    EXPECT_FLOAT_EQ(k.invCellDiagonal, 1.0f / std::sqrt(11.0f));
    EXPECT_FLOAT_EQ(k.volumeDiagonal, std::sqrt(38.0f));
}

// A 4 x 2 x 2 grid of 8-bit node values rising by 50 per node along x, so
// that the isosurface of 75 is the plane x = 1.5.
struct RampGrid
{
    RampGrid() : grid(4, 2, 2)
    {
        std::vector<std::uint32_t> v;
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 5; ++i)
                    v.push_back(std::uint32_t(50 * i));
        words = pack(v, 8);
        grid.setValues(words.data(), 8, 2);
        grid.isoValue = 75.0f;
    }
    std::vector<std::uint32_t> words;
    SRRectGrid grid;
};

template <typename F>
F lanesOf(const std::vector<float>& v)
{
    return SRLanes<F>::load(v.data());
}

// The colour field's layout code is stored as given; a code that names no
// layout reads nothing of the field and colours the surface uniformly.
TEST(SRRectGridTest, ColourFieldKeepsAnyLayoutCode)
{
    RampGrid r;
    SRRectGrid& g = r.grid;
    std::vector<float> table;
    for (int i = 0; i < 256; ++i)
        table.insert(table.end(), {float(i) / 255.0f, 0.0f, 0.0f, 1.0f});
    g.colorTable = table.data();
    g.colorCount = 256;
    const float uniform[4] = {0.2f, 0.3f, 0.4f, 1.0f};
    std::copy(uniform, uniform + 4, g.uniformColor);
    // 200 at every node.
    const std::vector<std::uint32_t> field = pack(std::vector<std::uint32_t>(45, 200u), 8);
    const std::uint16_t cell[3] = {1, 0, 0};
    const SRFloat1 local[3] = {0.5f, 0.5f, 0.5f};
    for (int kind : {2, 0, 7}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(g.setColourField(field.data(), 8, kind));
        EXPECT_EQ(g.colourKind, kind);
        EXPECT_FLOAT_EQ(g.colourScale, 1.0f / 255.0f);
        SRFloat1 colour[4];
        g.sampleColor(cell, local, SRFloat1(75.0f), colour);
        if (kind == 2) {
            EXPECT_NEAR(colour[0].v, 200.0f / 255.0f, 0.01f);
        } else {
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_EQ(colour[ch].v, uniform[ch]) << ch;
        }
    }
    SRRectGrid empty;
    EXPECT_TRUE(empty.setColourField(field.data(), 8, 1));
    EXPECT_FALSE(g.setColourField(field.data(), 3, 1));
    EXPECT_EQ(g.colourField, nullptr);
    EXPECT_EQ(g.colourKind, 0);
}

TEST(SRRectGridTest, RayPolynomialMatchesTheTrilinearInterpolant)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    SRRectGrid g(1, 1, 1);
    for (int trial = 0; trial < 50; ++trial) {
        SRFloat1 corners[8];
        for (auto& c : corners)
            c = 100.0f * u(rng);
        const SRFloat1 entry[3] = {u(rng), u(rng), u(rng)};
        const SRFloat1 segment[3] = {u(rng) - entry[0].v, u(rng) - entry[1].v, u(rng) - entry[2].v};
        SRFloat1 k[4];
        g.rayPolynomial(entry, segment, corners, k);
        for (float t : {0.0f, 0.3f, 0.7f, 1.0f}) {
            const SRFloat1 p[3] = {entry[0] + segment[0] * t, entry[1] + segment[1] * t, entry[2] + segment[2] * t};
            const float poly = ((k[0].v * t + k[1].v) * t + k[2].v) * t + k[3].v;
            ASSERT_NEAR(poly, g.trilinear(p, corners).v, 1e-3f) << trial << " " << t;
        }
    }
}

TEST(SRRectGridTest, FirstCrossingOfKnownPolynomials)
{
    RampGrid r;  // 8-bit data: the degree threshold is 255e-6
    SRRectGrid& g = r.grid;
    struct Case
    {
        float a, b, c, d;
        float root;
        float tolerance;
    };
    // Cubics are bracketed at their extrema and refined by four
    // false-position estimates: good to a few hundredths of the cell, and
    // always the first root, never a later one.
    const Case cases[] = {
        {0, 0, 1, -0.5f, 0.5f, 1e-6f},                 // linear
        {0, 0, 1, -1.5f, -1.0f, 0},                    // linear, root beyond the cell
        {0, -1, 2.25f, -0.5f, 0.25f, 1e-5f},           // -(s - 0.25)(s - 2)
        {0, -1, 0, -0.5f, -1.0f, 0},                   // no real root
        {1, -1.6f, 0.73f, -0.09f, 0.2f, 0.03f},        // (s - 0.2)(s - 0.5)(s - 0.9)
        {1, -1.5f, 0.74f, -0.12f, 0.4f, 0.045f},       // (s - 0.4)(s - 0.5)(s - 0.6): below 0.44, the extremum
        {-1, 1.4f, -0.45f, 0.0f, 0.0f, 0},             // starts on the surface: solid
        {1, -9, 26, -24, -1.0f, 0},                    // (s - 2)(s - 3)(s - 4)
        {-1, 1.5f, -0.56f, -0.06f, -1.0f, 0},          // maximum below 0 inside the cell
        {0, 0, -1, 0.25f, 0.0f, 0},                    // already solid
    };
    for (const Case& c : cases) {
        const float s = g.firstCubicCrossing(c.a, c.b, c.c, c.d);
        if (c.root < 0.0f)
            EXPECT_LT(s, 0.0f) << c.a << " " << c.b << " " << c.c << " " << c.d;
        else
            EXPECT_NEAR(s, c.root, c.tolerance) << c.a << " " << c.b << " " << c.c << " " << c.d;
    }
    // A falling cubic with three crossings, seen two-sided: its extrema come
    // in falling order, and the bracket must still take the first crossing.
    g.solidAbove = 0;
    g.solidBelow = 0;
    EXPECT_NEAR(g.firstCubicCrossing(-1.0f, 1.8f, -0.99f, 0.162f), 0.3f, 0.045f);  // -(s - 0.3)(s - 0.6)(s - 0.9)
    g.solidAbove = 1;
    // The roots of the quadratic and the extrema of the cubic are formed by
    // multiplying with 0.5 / a2 and 1 / (6 a3) in single precision: these
    // answers are exact to the last bit.
    EXPECT_EQ(g.firstCubicCrossing(0.0f, 0.3f, -0.2f, -0.05f), 0.8603796362876892f);
    EXPECT_EQ(g.firstCubicCrossing(0.0f, 0.3f, -0.19f, -0.1f), 0.9751582145690918f);
    EXPECT_EQ(g.firstCubicCrossing(1.0f, -3.0f, 1.2f, -0.1f), 0.11918430030345917f);
    EXPECT_EQ(g.firstCubicCrossing(1.0f, -2.9f, 1.2f, -0.05f), 0.04698042571544647f);
    // Solid below: a start below the isovalue is solid.
    g.solidAbove = 0;
    g.solidBelow = 1;
    EXPECT_EQ(g.firstCubicCrossing(0, 0, 1, -0.5f), 0.0f);
    EXPECT_NEAR(g.firstCubicCrossing(0, 0, -1, 0.5f), 0.5f, 1e-6f);
}

// Rays in one cell, as one packet and ray by ray: the same bits except for
// the normal's estimate.
template <typename F>
void expectPacketMatchesSingleRays(const SRRectGrid& g, int layout, const std::uint16_t cell[3],
                                   const std::vector<float> o[3], const std::vector<float> d[3],
                                   const std::vector<float>& t0, const std::vector<float>& t1)
{
    constexpr int n = SRLanes<F>::count;
    F origin[3];
    F dir[3];
    for (int a = 0; a < 3; ++a) {
        origin[a] = lanesOf<F>(o[a]);
        dir[a] = lanesOf<F>(d[a]);
    }
    F hit = F::fromInt(0);
    F tExit = lanesOf<F>(t1);
    F corners[8];
    F local[3];
    F inv[3];
    F value(0.0f);
    F colour[4];
    for (auto& c : corners)
        c = F(0.0f);
    for (int a = 0; a < 3; ++a)
        local[a] = inv[a] = F(0.0f);
    for (auto& c : colour)
        c = F(0.0f);
    auto run = [&](auto& h, auto* og, auto* dg, auto te, auto& tx, auto* co, auto* lo, auto* iw, auto& va, auto* cl) {
        if (layout == 1)
            g.intersectCellValue(h, og, dg, te, tx, cell, co, lo, iw, va, cl);
        else if (layout == 2)
            g.intersectNodeValues(h, og, dg, te, tx, cell, co, lo, iw, va, cl);
        else
            g.intersectCornerValues(h, og, dg, te, tx, cell, co, lo, iw, va, cl);
    };
    run(hit, origin, dir, lanesOf<F>(t0), tExit, corners, local, inv, value, colour);
    for (int i = 0; i < n; ++i) {
        SRFloat1 h1 = SRFloat1::fromInt(0);
        SRFloat1 tx1 = t1[i];
        SRFloat1 co1[8];
        SRFloat1 lo1[3];
        SRFloat1 iw1[3];
        SRFloat1 va1 = 0.0f;
        SRFloat1 cl1[4];
        const SRFloat1 og1[3] = {o[0][i], o[1][i], o[2][i]};
        const SRFloat1 dg1[3] = {d[0][i], d[1][i], d[2][i]};
        run(h1, og1, dg1, SRFloat1(t0[i]), tx1, co1, lo1, iw1, va1, cl1);
        ASSERT_EQ(h1.bits(), hit.intLane(i)) << "lane " << i;
        if (!h1.bits())
            continue;
        EXPECT_EQ(tx1.bits(), tExit.intLane(i)) << "lane " << i;
        EXPECT_EQ(va1.bits(), value.intLane(i)) << "lane " << i;
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(lo1[a].bits(), local[a].intLane(i)) << "lane " << i;
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_EQ(cl1[ch].bits(), colour[ch].intLane(i)) << "lane " << i;
        // Normals: exact in one lane, estimates in packets.
        SRFloat1 n1[3];
        g.cellNormal(co1, lo1, iw1, n1);
        F nf[3];
        g.cellNormal(corners, local, inv, nf);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(n1[a].v, nf[a][i], 2e-3f) << "lane " << i;
    }
}

TEST(SRRectGridTest, SurfaceHitsAtTheAnalyticDistance)
{
    RampGrid r;
    SRRectGrid& g = r.grid;
    const std::uint16_t cell[3] = {1, 0, 0};
    // Rays along +x through cell 1 (x in [1, 2]) meet x = 1.5 at t = 2.5.
    const SRFloat1 origin[3] = {-1.0f, 0.5f, 0.25f};
    const SRFloat1 dir[3] = {1.0f, 0.0f, 0.0f};
    SRFloat1 hit = SRFloat1::fromInt(0);
    SRFloat1 tExit = 3.0f;
    SRFloat1 corners[8] = {};
    SRFloat1 local[3] = {};
    SRFloat1 inv[3] = {};
    SRFloat1 value = 0.0f;
    g.intersectNodeValues(hit, origin, dir, SRFloat1(2.0f), tExit, cell, corners, local, inv, value,
                          static_cast<SRFloat1*>(nullptr));
    ASSERT_NE(hit.bits(), 0);
    EXPECT_NEAR(tExit.v, 2.5f, 1e-5f);
    EXPECT_NEAR(local[0].v, 0.5f, 1e-5f);
    EXPECT_EQ(value.v, 75.0f);
    SRFloat1 n[3];
    g.cellNormal(corners, local, inv, n);
    EXPECT_NEAR(n[0].v, -1.0f, 1e-6f);  // towards lower values
    EXPECT_NEAR(n[1].v, 0.0f, 1e-6f);
    // Entering solid (cell 2, all values above 75): hit at the entry with
    // the interpolated value there.
    const std::uint16_t solid[3] = {2, 0, 0};
    tExit = 4.0f;
    value = 0.0f;
    for (auto& c : corners)
        c = 0.0f;
    for (auto& l : local)
        l = 0.0f;
    g.intersectNodeValues(hit, origin, dir, SRFloat1(3.25f), tExit, solid, corners, local, inv, value,
                          static_cast<SRFloat1*>(nullptr));
    ASSERT_NE(hit.bits(), 0);
    EXPECT_EQ(tExit.v, 3.25f);
    EXPECT_NEAR(value.v, 112.5f, 1e-4f);
    // Cell 0 holds only values below 75: no hit, nothing written.
    const std::uint16_t empty[3] = {0, 0, 0};
    tExit = 2.0f;
    g.intersectNodeValues(hit, origin, dir, SRFloat1(1.0f), tExit, empty, corners, local, inv, value,
                          static_cast<SRFloat1*>(nullptr));
    EXPECT_EQ(hit.bits(), 0);
    EXPECT_EQ(tExit.v, 2.0f);
}

TEST(SRRectGridTest, PacketsGiveTheSingleRayResults)
{
    RampGrid r;
    SRRectGrid& g = r.grid;
    const float table[8] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.5f};
    g.colorTable = table;
    g.colorCount = 2;
    g.colourField = g.values;
    g.colourScale = 1.0f / 255.0f;
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const std::uint16_t cell[3] = {1, 1, 0};
    for (int layout : {2, 1}) {
        if (layout == 1) {
            // Cell values: cell (1, 1, 0) solid at 100.
            std::vector<std::uint32_t> v(16, 10u);
            v[(0 * 2 + 1) * 4 + 1] = 100u;
            static std::vector<std::uint32_t> words;
            words = pack(v, 8);
            ASSERT_TRUE(g.setValues(words.data(), 8, 1));
            g.colourField = g.values;
        }
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<float> o[3];
            std::vector<float> d[3];
            std::vector<float> t0;
            std::vector<float> t1;
            for (int i = 0; i < 8; ++i) {
                // Start on the cell's lower x face, leave through the upper
                // one; some lanes have their entry behind their exit.
                const float y = 1.0f + u(rng);
                const float z = u(rng);
                const float dy = (u(rng) - 0.5f) * 0.2f;
                const float dz = i == 3 ? -0.0f : (u(rng) - 0.5f) * 0.2f;
                o[0].push_back(0.0f);
                o[1].push_back(y - dy);
                o[2].push_back(z - dz);
                d[0].push_back(1.0f);
                d[1].push_back(dy);
                d[2].push_back(dz);
                t0.push_back(i == 5 ? 2.5f : 1.0f);
                t1.push_back(2.0f);
            }
            expectPacketMatchesSingleRays<SRFloat4>(g, layout, cell, o, d, t0, t1);
            expectPacketMatchesSingleRays<SRFloat8>(g, layout, cell, o, d, t0, t1);
        }
    }
}

TEST(SRRectGridTest, SolidSidesOfCellValues)
{
    const std::vector<std::uint32_t> words = pack({0, 40, 50, 90}, 8);
    SRRectGrid g(4, 1, 1);
    ASSERT_TRUE(g.setValues(words.data(), 8, 1));
    g.isoValue = 50.0f;
    struct Case
    {
        bool above, below;
        std::vector<bool> solid;
    };
    for (const Case& c : {Case{true, false, {false, false, true, true}}, Case{false, true, {true, true, true, false}},
                          Case{true, true, {true, true, true, true}}, Case{false, false, {false, false, true, false}}}) {
        g.solidAbove = c.above;
        g.solidBelow = c.below;
        for (std::uint16_t x = 0; x < 4; ++x) {
            const std::uint16_t cell[3] = {x, 0, 0};
            const SRFloat1 origin[3] = {-1.0f, 0.5f, 0.5f};
            const SRFloat1 dir[3] = {1.0f, 0.0f, 0.0f};
            SRFloat1 hit, tExit = float(x) + 2.0f, value = 0.0f;
            SRFloat1 corners[8] = {}, local[3] = {}, inv[3] = {};
            g.intersectCellValue(hit, origin, dir, SRFloat1(float(x) + 1.0f), tExit, cell, corners, local, inv, value,
                                 static_cast<SRFloat1*>(nullptr));
            EXPECT_EQ(hit.bits() != 0, c.solid[x]) << c.above << c.below << " cell " << x;
            if (c.solid[x]) {
                EXPECT_EQ(tExit.v, float(x) + 1.0f);
                EXPECT_EQ(local[0].v, 0.0f);
            }
        }
    }
}

TEST(SRRectGridTest, FlatCellsTakeTheFaceNormal)
{
    SRRectGrid g(1, 1, 1);
    SRFloat4 corners[8];
    for (auto& c : corners)
        c = SRFloat4(7.0f);
    const SRFloat4 local[3] = {SRFloat4(0.0f, 1.0f, 0.5f, 0.4f), SRFloat4(0.5f, 0.5f, 0.0f, 0.5f),
                               SRFloat4(0.5f, 0.5f, 0.5f, 0.99f)};
    const SRFloat4 scale[3] = {SRFloat4(1.0f), SRFloat4(1.0f), SRFloat4(1.0f)};
    SRFloat4 n[3];
    g.cellNormal(corners, local, scale, n);
    const float expected[4][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
    for (int lane = 0; lane < 4; ++lane)
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(n[a][lane], expected[lane][a]) << lane << " " << a;
    SRFloat1 c1[8];
    for (auto& c : c1)
        c = 3.0f;
    const SRFloat1 l1[3] = {0.5f, 0.5f, 0.0f};
    const SRFloat1 s1[3] = {1.0f, 1.0f, 1.0f};
    SRFloat1 n1[3];
    g.cellNormal(c1, l1, s1, n1);
    EXPECT_EQ(n1[2].v, -1.0f);
    EXPECT_EQ(n1[0].v, 0.0f);
}

TEST(SRRectGridTest, ContourLinesAndLineTable)
{
    RampGrid r;
    SRRectGrid& g = r.grid;
    g.uniformColor[0] = g.uniformColor[1] = g.uniformColor[2] = 1.0f;
    g.lineColour[0] = 0.0f;
    g.contourField = g.values;
    g.lineOffset = 0.0f;
    g.lineSpacing = 10.0f;
    g.lineFrequency = 0.1f;
    const std::uint16_t cell[3] = {0, 0, 0};
    const SRFloat4 local[3] = {SRFloat4(0.0f), SRFloat4(0.0f), SRFloat4(0.0f)};
    SRFloat4 colour[4];
    // On a level, within the full width, fading, and off the line.
    g.sampleColor(cell, local, SRFloat4(30.0f, 30.3f, 30.75f, 35.0f), colour);
    EXPECT_EQ(colour[0][0], 0.0f);
    EXPECT_EQ(colour[0][1], 0.0f);
    EXPECT_NEAR(colour[0][2], 0.5f, 1e-4f);
    EXPECT_EQ(colour[0][3], 1.0f);
    // At the isovalue the iso data draws no line.
    g.sampleColor(cell, local, SRFloat4(75.0f), colour);
    EXPECT_EQ(colour[0][0], 1.0f);
    // Nor in an iso lane of a mixed packet, even with a level at the isovalue.
    g.lineOffset = 5.0f;
    g.sampleColor(cell, local, SRFloat4(75.0f, 35.0f, 75.0f, 45.0f), colour);
    EXPECT_EQ(colour[0][0], 1.0f);
    EXPECT_EQ(colour[0][1], 0.0f);
    EXPECT_EQ(colour[0][2], 1.0f);
    EXPECT_EQ(colour[0][3], 0.0f);
    g.lineOffset = 0.0f;

    // Levels of 8-bit line data, whose largest value is 255: of the levels
    // below 0 the last is kept, of those above 255 the first, and an end
    // short of the range gets a mirrored level.
    g.contourMask = 255;
    struct LevelCase
    {
        std::vector<float> positions;
        std::vector<float> levels;
    };
    const LevelCase levelCases[] = {
        {{-5.0f, -1.0f, 20.0f, 50.0f, 300.0f, 400.0f}, {-1.0f, 20.0f, 50.0f, 300.0f}},
        {{20.0f, 50.0f}, {-20.0f, 20.0f, 50.0f, 460.0f}},
        {{-3.0f, -2.0f}, {-2.0f, 512.0f}},
        {{300.0f, 400.0f}, {-300.0f, 300.0f}},
        {{0.0f, 255.0f}, {0.0f, 255.0f}},
    };
    for (const LevelCase& c : levelCases) {
        EXPECT_EQ(g.setContourLevels(c.positions.data(), int(c.positions.size())), int(c.levels.size()) - 1);
        ASSERT_EQ(g.contourLevelCount, c.levels.size());
        for (std::size_t i = 0; i < c.levels.size(); ++i)
            EXPECT_EQ(g.contourLevels[2 * i], c.levels[i]) << c.positions.size() << " " << i;
    }
    const float positions[] = {-1.0f, 20.0f, 50.0f, 300.0f};
    EXPECT_EQ(g.setContourLevels(positions, 4), 3);
    EXPECT_FLOAT_EQ(g.contourLevels[3], 1.0f / 30.0f);
    g.sampleColor(cell, local, SRFloat4(20.0f, 35.0f, 51.0f, 49.0f), colour);
    EXPECT_EQ(colour[0][0], 0.0f);
    EXPECT_EQ(colour[0][1], 1.0f);
    EXPECT_EQ(colour[0][2], 0.0f);  // 1/250 of an interval from 50
    EXPECT_NEAR(colour[0][3], 0.0f, 1e-6f);
    // Outside the table the end intervals give a negative distance: full line.
    g.sampleColor(cell, local, SRFloat4(-5.0f, 400.0f, 35.0f, 35.0f), colour);
    EXPECT_EQ(colour[0][0], 0.0f);
    EXPECT_EQ(colour[0][1], 0.0f);
    EXPECT_EQ(colour[0][2], 1.0f);
    EXPECT_EQ(g.setContourLevels(nullptr, 0), 0);
    EXPECT_EQ(g.contourLevels, nullptr);
}

// Every node's bit says whether its box holds cells in and out of the mask,
// whatever the number of threads that built the tree.
TEST(SRRectGridTest, MaskTreeMarksMixedNodesOnAnyThreadCount)
{
    const std::uint16_t nx = 13, ny = 9, nz = 7;
    const std::uint64_t n = std::uint64_t(nx) * ny * nz;
    std::vector<std::uint32_t> states(n);
    std::uint32_t seed = 12345;
    for (std::uint64_t k = 0; k < n; ++k) {
        seed = seed * 1664525u + 1013904223u;
        // Mostly in, with clustered holes, so both kinds of node occur.
        states[k] = (k / 40) % 3 == 0 ? (seed >> 28) & 1u : 1u;
    }
    const std::vector<std::uint32_t> mask = pack(states, 1);
    const std::vector<std::uint32_t> iso = pack(std::vector<std::uint32_t>(n, 1), 8);
    for (const int threads : {1, 2, 3, 8}) {
        SRRectGrid g(nx, ny, nz);
        ASSERT_TRUE(g.setValues(iso.data(), 8, 1));
        g.threadCount = threads;
        ASSERT_TRUE(g.setCellMask(mask.data(), 1));
        int mixedNodes = 0;
        const std::function<void(const SRRectGrid::Box&, std::uint64_t)> visit = [&](const SRRectGrid::Box& box,
                                                                                     std::uint64_t node) {
            SRRectGrid::Box lower, upper;
            if (!SRRectGrid::splitBox(box, lower, upper) && SRRectGrid::cells(box) < 2)
                return;
            bool in = false, out = false;
            for (int z = box.lo[2]; z < std::min<int>(box.hi[2], nz); ++z)
                for (int y = box.lo[1]; y < box.hi[1]; ++y)
                    for (int x = box.lo[0]; x < box.hi[0]; ++x)
                        (states[(std::uint64_t(z) * ny + y) * nx + x] ? in : out) = true;
            const bool bit = (g.nodeMaskMixed[node >> 5] >> (node & 31)) & 1u;
            EXPECT_EQ(bit, in && out) << "threads " << threads << " node " << node;
            mixedNodes += bit;
            if (SRRectGrid::splitBox(box, lower, upper)) {
                visit(lower, node + 1);
                visit(upper, node + SRRectGrid::cells(lower));
            }
        };
        visit(g.rootBox(), 0);
        EXPECT_GT(mixedNodes, 10) << threads;
        // The build answers 1 for a box whose cells are in and out of the
        // mask and 0 for a box all in or all out.
        EXPECT_EQ(g.buildMaskTree(0, g.rootBox(), threads), 1) << threads;
    }
    for (const std::uint32_t state : {0u, 1u}) {
        SRRectGrid g(3, 2, 2);
        const std::vector<std::uint32_t> uniform = pack(std::vector<std::uint32_t>(12, state), 1);
        ASSERT_TRUE(g.setCellMask(uniform.data(), 1));
        EXPECT_EQ(g.buildMaskTree(0, g.rootBox(), 1), 0) << state;
        EXPECT_EQ(g.buildMaskTree(0, g.rootBox(), 4), 0) << state;
    }
}

TEST(SRRectGridTest, ReleaseFreesTheOwnTablesAndResetRestoresTheDefaults)
{
    SRRectGrid g(4, 3, 2);
    const std::vector<std::uint32_t> iso = pack(std::vector<std::uint32_t>(24, 7), 8);
    ASSERT_TRUE(g.setValues(iso.data(), 8, 1));
    ASSERT_NE(g.coordStore, nullptr);
    ASSERT_NE(g.minMaxTree, nullptr);
    g.isoValue = 0.25f;
    g.maskFlags = 6;
    g.lineFade = 0.5f;
    g.release();
    EXPECT_EQ(g.coordStore, nullptr);
    EXPECT_EQ(g.minMaxTree, nullptr);
    for (const float* axis : g.axisCoords)
        EXPECT_EQ(axis, nullptr);
    // The borrowed data and the settings stay until the fields are reset.
    EXPECT_EQ(g.values, iso.data());
    EXPECT_EQ(g.isoValue, 0.25f);
    g.resetFields();
    EXPECT_EQ(g.dimX, 0);
    EXPECT_EQ(g.cellCount, 0u);
    EXPECT_EQ(g.values, nullptr);
    EXPECT_EQ(g.valueKind, 0);
    EXPECT_EQ(g.maskFlags, 3);
    EXPECT_EQ(g.isoValue, 0.5f);
    EXPECT_EQ(g.solidAbove, 1);
    EXPECT_EQ(g.lineSpacing, 1.0f);
    EXPECT_EQ(g.lineWidth, 0.05f);
    EXPECT_EQ(g.lineFade, 0.05f);
    EXPECT_EQ(g.invLineFade, 20.0f);
}

TEST(SRRectGridTest, MaskTestsAndMixedNodes)
{
    SRRectGrid g(4, 1, 1);
    const std::vector<std::uint32_t> iso = pack({1, 1, 1, 1}, 8);
    ASSERT_TRUE(g.setValues(iso.data(), 8, 1));
    const std::vector<std::uint32_t> mask = pack({1, 1, 0, 1}, 1);
    EXPECT_FALSE(g.setCellMask(mask.data(), 3));
    EXPECT_EQ(g.cellMask, nullptr);
    ASSERT_TRUE(g.setCellMask(mask.data(), 1));
    const std::uint16_t in[3] = {1, 0, 0};
    const std::uint16_t out[3] = {2, 0, 0};
    EXPECT_TRUE(g.surfaceMaskPasses(in));
    EXPECT_FALSE(g.surfaceMaskPasses(out));
    EXPECT_FALSE(g.volumeMaskPasses(out));
    // Tree: root 0 = [0, 4), node 1 = [0, 2), node 2 = [2, 4); the mask
    // varies in the root and in node 2 only.
    EXPECT_EQ(g.nodeMaskMixed[0] & 0x7u, 0x5u);
    EXPECT_TRUE(g.volumeMaskPassesInNode(out, 2));
    EXPECT_TRUE(g.volumeMaskPassesInNode(in, 1));
    g.maskFlags = 1 | 2 | 4;  // inverted
    EXPECT_TRUE(g.surfaceMaskPasses(out));
    EXPECT_FALSE(g.volumeMaskPassesInNode(in, 1));
    g.maskFlags = 2;  // volume only
    EXPECT_TRUE(g.surfaceMaskPasses(out));
    EXPECT_FALSE(g.volumeMaskPasses(out));

    // Whether compositing looks inside a node: a ramp of two colours with a
    // transparent low end, so [0, 0.2] is transparent and constant, [0.6,
    // 0.9] neither.
    const float table[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0.5f, 0, 1, 0, 1};
    g.colorTable = table;
    g.colorCount = 4;
    g.updateRangeTables();
    ASSERT_TRUE(g.isConstantRange(0.0f, 0.2f));
    ASSERT_FALSE(g.isConstantRange(0.6f, 0.9f));
    ASSERT_TRUE(g.isTransparentRange(0.0f, 0.2f));
    // NaN and values past 1 look up the last bin, as 1.0 does.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(g.isConstantRange(nan, 0.0f), g.isConstantRange(1.0f, 0.0f));
    EXPECT_FALSE(g.isConstantRange(0.0f, nan));
    EXPECT_FALSE(g.isTransparentRange(nan, nan));
    EXPECT_FALSE(g.isTransparentRange(0.0f, 7.0f));
    const std::vector<std::uint32_t> hidden = pack({1, 1, 0, 0}, 1);
    struct Case
    {
        const char* name;
        const std::vector<std::uint32_t>* mask;
        int flags;
        const std::uint16_t* corner;
        std::uint64_t node;
        float lo, hi;
        bool descend;
    };
    const std::uint16_t first[3] = {0, 0, 0};
    const Case cases[] = {
        {"no mask, constant range", nullptr, 3, first, 1, 0.0f, 0.2f, false},
        {"no mask, varying range", nullptr, 3, first, 1, 0.6f, 0.9f, true},
        {"mixed node, transparent range", &mask, 3, out, 2, 0.0f, 0.2f, false},
        {"mixed node, visible range", &mask, 3, out, 2, 0.6f, 0.9f, true},
        {"shown node, varying range", &hidden, 3, first, 1, 0.6f, 0.9f, true},
        {"hidden node, varying range", &hidden, 3, out, 2, 0.6f, 0.9f, false},
        {"hidden node, mask off for volumes", &hidden, 1, out, 2, 0.6f, 0.9f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(g.setCellMask(c.mask ? c.mask->data() : nullptr, 1) || !c.mask);
        g.maskFlags = c.flags;
        EXPECT_EQ(g.nodeNeedsDescent(c.corner, c.node, c.lo, c.hi), c.descend);
    }
    g.colorTable = nullptr;
    g.colorCount = 0;
}

TEST(SRRectGridTest, NodeMayHitFollowsTheSolidSidesAndTheMask)
{
    SRRectGrid g(4, 1, 1);
    g.isoValue = 50.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        std::uint8_t above, below;
        float lo, hi;
        bool mayHit;
    };
    const Case cases[] = {
        {1, 0, 20, 40, false}, {1, 0, 20, 50, true},  {1, 0, 60, 90, true}, {1, 0, 20, nan, false},
        {0, 0, 60, 90, false}, {0, 0, 20, 40, false}, {0, 0, 20, 90, true}, {0, 0, 50, 50, true},
        {0, 1, 60, 90, false}, {0, 1, 50, 90, true},  {0, 1, 20, 40, true}, {1, 1, 60, 90, true},
    };
    const std::uint16_t first[3] = {0, 0, 0};
    for (const Case& c : cases) {
        g.solidAbove = c.above;
        g.solidBelow = c.below;
        EXPECT_EQ(g.nodeMayHit(first, 1, c.lo, c.hi), c.mayHit)
            << int(c.above) << int(c.below) << " [" << c.lo << ", " << c.hi << "]";
    }
    // Cells 2 and 3 hidden: node 2 is uniformly hidden, the root mixed.
    g.solidAbove = 1;
    g.solidBelow = 0;
    const std::vector<std::uint32_t> mask = pack({1, 1, 0, 0}, 1);
    ASSERT_TRUE(g.setCellMask(mask.data(), 1));
    const std::uint16_t hidden[3] = {2, 0, 0};
    EXPECT_FALSE(g.nodeMayHit(hidden, 2, 60, 90));
    EXPECT_TRUE(g.nodeMayHit(first, 0, 60, 90));
    EXPECT_TRUE(g.nodeMayHit(first, 1, 60, 90));
    g.maskFlags = 2;  // the mask hides cells from compositing only
    EXPECT_TRUE(g.nodeMayHit(hidden, 2, 60, 90));
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// The first solid cell along a ray by testing every cell of the grid: the
// reference for the tree walk of cell data.
struct ReferenceHit
{
    bool hit = false;
    float t = 0.0f;
    int face = 3;
};

ReferenceHit referenceSurfaceHit(const SRRectGrid& g, const Grid& data, const std::vector<std::uint32_t>* mask,
                                 const float o[3], const float d[3], float tmin, float tmax)
{
    ReferenceHit best;
    const float* coords[3] = {g.axisCoords[0], g.axisCoords[1], g.axisCoords[2]};
    float inv[3];
    for (int a = 0; a < 3; ++a)
        inv[a] = 1.0f / (d[a] + 0.0f);
    for (int z = 0; z < data.dimZ; ++z)
        for (int y = 0; y < data.dimY; ++y)
            for (int x = 0; x < data.dimX; ++x) {
                const std::size_t cell = (std::size_t(z) * data.dimY + y) * data.dimX + x;
                if (!g.isSolid(float(data.values[cell])))
                    continue;
                if (mask && (*mask)[cell] == 0)
                    continue;
                const int c[3] = {x, y, z};
                float t0 = tmin;
                float t1 = tmax;
                int face = 3;
                for (int a = 0; a < 3; ++a) {
                    const float lo = std::max(coords[a][2 * c[a]], g.clippedBounds[a]);
                    const float hi = std::min(coords[a][2 * (c[a] + 1)], g.clippedBounds[a + 3]);
                    const bool pos = d[a] >= 0.0f;
                    const float tn = ((pos ? lo : hi) - o[a]) * inv[a];
                    const float tf = ((pos ? hi : lo) - o[a]) * inv[a];
                    if (tn > t0) {
                        t0 = tn;
                        face = a;
                    }
                    if (tf < t1)
                        t1 = tf;
                    if (std::isnan(tn) || std::isnan(tf))
                        t1 = -1.0f;  // on a cell plane: left to the edge-case test
                }
                if (t1 > t0 && (!best.hit || t0 < best.t))
                    best = {true, t0, face};
            }
    return best;
}

TEST(SRRectGridTest, TreeWalkFindsTheFirstSolidCellOfEveryCellTest)
{
    struct Case
    {
        int dimX, dimY, dimZ, bits;
        bool mask, clip, below;
    };
    const Case cases[] = {{1, 1, 1, 8, false, false, false},  {2, 2, 2, 2, false, false, false},
                          {7, 5, 9, 4, true, false, false},   {7, 5, 9, 16, false, true, true},
                          {16, 16, 16, 8, true, true, false}, {16, 16, 16, 2, false, false, true}};
    const float forward[3] = {0.0f, 0.0f, -1.0f};
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    int seed = 100;
    for (const Case& c : cases) {
        // Sparse solid: about a fifth of the cells above the isovalue.
        Grid data = randomGrid(c.dimX, c.dimY, c.dimZ, c.bits, 1, unsigned(seed++));
        const std::uint32_t mask = c.bits == 16 ? 0xffffu : (1u << c.bits) - 1u;
        for (auto& v : data.values)
            v = u(rng) < 0.2f ? mask : 0u;
        data.values[data.values.size() / 2] = c.below ? 0u : mask;
        const std::vector<std::uint32_t> words = pack(data.values, c.bits);
        SRRectGrid g(c.dimX, c.dimY, c.dimZ);
        g.setSpacing(1.0, 1.5, 0.75);
        ASSERT_TRUE(g.setValues(words.data(), c.bits, 1));
        g.isoValue = float(mask) * 0.5f;
        if (c.below) {
            g.solidAbove = 0;
            g.solidBelow = 1;
        }
        std::vector<std::uint32_t> maskValues;
        std::vector<std::uint32_t> maskWords;
        if (c.mask) {
            for (std::size_t i = 0; i < data.values.size(); ++i)
                maskValues.push_back(u(rng) < 0.7f ? 1u : 0u);
            maskWords = pack(maskValues, 1);
            ASSERT_TRUE(g.setCellMask(maskWords.data(), 1));
        }
        if (c.clip) {
            const float box[6] = {0.3f, 0.8f, 0.1f, float(c.dimX) - 1.3f, float(c.dimY) * 1.5f - 0.7f, 50.0f};
            g.setClipBox(box);
        }
        const float centre[3] = {0.5f * c.dimX, 0.75f * c.dimY, 0.375f * c.dimZ};
        int hits = 0;
        for (int ray = 0; ray < 10000; ++ray) {
            float o[3];
            float d[3];
            const float dist = 30.0f;
            for (int a = 0; a < 3; ++a)
                d[a] = u(rng) - 0.5f;
            if (ray % 5 == 0) {
                // Axis-parallel, with a -0.0 among the zero components.
                const int axis = ray % 3;
                for (int a = 0; a < 3; ++a)
                    d[a] = a == axis ? (ray % 2 ? 1.0f : -1.0f) : (ray % 4 ? -0.0f : 0.0f);
            }
            for (int a = 0; a < 3; ++a)
                o[a] = centre[a] - dist * d[a] + (u(rng) - 0.5f) * float(std::max({c.dimX, c.dimY, c.dimZ})) * 1.2f;
            if (ray % 7 == 0)  // starting inside the grid
                for (int a = 0; a < 3; ++a)
                    o[a] = centre[a] + (u(rng) - 0.5f) * 2.0f;
            const float tmin = 0.0f;
            const float tmax = 1e3f;
            const ReferenceHit ref =
                referenceSurfaceHit(g, data, c.mask ? &maskValues : nullptr, o, d, tmin, tmax);
            SRFloat1 tm = tmax;
            SRFloat1 colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            SRFloat1 normal[3] = {9.0f, 9.0f, 9.0f};
            const SRFloat1 og[3] = {o[0], o[1], o[2]};
            const SRFloat1 dg[3] = {d[0], d[1], d[2]};
            const SRFloat1 hit = g.traceRays(forward, og, dg, SRFloat1(tmin), tm, colour, normal);
            ASSERT_EQ(hit.bits() != 0, ref.hit) << "ray " << ray << " of " << c.dimX << "x" << c.dimY << "x" << c.dimZ;
            if (!ref.hit) {
                EXPECT_EQ(tm.v, tmax);
                EXPECT_EQ(normal[0].v, 9.0f);
                continue;
            }
            ++hits;
            ASSERT_NEAR(tm.v, ref.t, 1e-5f * std::max(1.0f, std::abs(ref.t))) << "ray " << ray;
            for (int a = 0; a < 3; ++a) {
                const float expected =
                    ref.face == 3 ? forward[a] : (a == ref.face ? (d[a] >= 0.0f ? -1.0f : 1.0f) : 0.0f);
                // Normals face against the ray; -w does for a view along w.
                const float flip = (ref.face == 3 && (-forward[0] * d[0] - forward[1] * d[1] - forward[2] * d[2]) >= 0)
                                       ? 1.0f
                                       : -1.0f;
                const float want = ref.face == 3 ? flip * expected : expected;
                ASSERT_EQ(normal[a].v, want) << "ray " << ray << " face " << ref.face << " axis " << a;
            }
        }
        EXPECT_GT(hits, 10) << c.dimX << "x" << c.dimY << "x" << c.dimZ;
    }
}

// The first surface hit of node or corner values by trying every cell the
// ray crosses, nearest entry first, with the cell test: the reference for
// the tree walk, which may skip a node only when its range cannot hold the
// surface.
struct IsoReference
{
    bool hit = false;
    bool normalOpen = false;
    float t = 0.0f;
    float normal[3] = {0.0f, 0.0f, 0.0f};
};

IsoReference referenceIsoHit(const SRRectGrid& g, int layout, const std::vector<std::uint32_t>* mask,
                             const float forward[3], const float o[3], const float d[3], float tmin, float tmax)
{
    struct Crossed
    {
        float t0, t1;
        int face;
        std::uint16_t cell[3];
    };
    const float* coords[3] = {g.axisCoords[0], g.axisCoords[1], g.axisCoords[2]};
    const int n[3] = {int(g.dimX), int(g.dimY), int(g.dimZ)};
    float inv[3];
    for (int a = 0; a < 3; ++a)
        inv[a] = 1.0f / (d[a] + 0.0f);
    std::vector<Crossed> crossed;
    for (int z = 0; z < n[2]; ++z)
        for (int y = 0; y < n[1]; ++y)
            for (int x = 0; x < n[0]; ++x) {
                const int c[3] = {x, y, z};
                float t0 = tmin;
                float t1 = tmax;
                int face = 3;
                bool onPlane = false;
                for (int a = 0; a < 3; ++a) {
                    const float lo = std::max(coords[a][2 * c[a]], g.clippedBounds[a]);
                    const float hi = std::min(coords[a][2 * (c[a] + 1)], g.clippedBounds[a + 3]);
                    const bool pos = d[a] >= 0.0f;
                    const float tn = ((pos ? lo : hi) - o[a]) * inv[a];
                    const float tf = ((pos ? hi : lo) - o[a]) * inv[a];
                    onPlane = onPlane || std::isnan(tn) || std::isnan(tf);
                    if (tn > t0) {
                        t0 = tn;
                        face = a;
                    }
                    t1 = std::min(t1, tf);
                }
                if (!onPlane && t1 > t0)
                    crossed.push_back({t0, t1, face, {std::uint16_t(x), std::uint16_t(y), std::uint16_t(z)}});
            }
    std::sort(crossed.begin(), crossed.end(), [](const Crossed& a, const Crossed& b) { return a.t0 < b.t0; });
    IsoReference ref;
    for (std::size_t i = 0; i < crossed.size(); ++i) {
        const Crossed& c = crossed[i];
        // Through an edge or a corner: which of two cells comes first, and
        // so which normal, is open.
        if (i > 0 && crossed[i - 1].t0 == c.t0)
            ref.normalOpen = true;
        const std::size_t index = (std::size_t(c.cell[2]) * n[1] + c.cell[1]) * n[0] + c.cell[0];
        if (mask && (*mask)[index] == 0)
            continue;
        SRFloat1 hit = SRFloat1::fromInt(0);
        SRFloat1 tExit = c.t1;
        SRFloat1 corners[8] = {};
        SRFloat1 local[3] = {};
        SRFloat1 widths[3] = {1.0f, 1.0f, 1.0f};
        SRFloat1 value = 0.0f;
        const SRFloat1 og[3] = {o[0], o[1], o[2]};
        const SRFloat1 dg[3] = {d[0], d[1], d[2]};
        if (layout == 2)
            g.intersectNodeValues(hit, og, dg, SRFloat1(c.t0), tExit, c.cell, corners, local, widths, value,
                                  static_cast<SRFloat1*>(nullptr));
        else
            g.intersectCornerValues(hit, og, dg, SRFloat1(c.t0), tExit, c.cell, corners, local, widths, value,
                                    static_cast<SRFloat1*>(nullptr));
        if (!hit.bits())
            continue;
        ref.hit = true;
        ref.t = tExit.v;
        // On the surface: the gradient's normal; entering solid: the face's.
        float nv[3];
        if (value.v == g.isoValue) {
            SRFloat1 smooth[3];
            g.cellNormal(corners, local, widths, smooth);
            for (int a = 0; a < 3; ++a)
                nv[a] = smooth[a].v;
        } else {
            for (int a = 0; a < 3; ++a)
                nv[a] = c.face == 3 ? -forward[a] : (a == c.face ? (d[a] >= 0.0f ? -1.0f : 1.0f) : 0.0f);
        }
        const float facing = nv[0] * d[0] + nv[1] * d[1] + nv[2] * d[2];
        for (int a = 0; a < 3; ++a)
            ref.normal[a] = facing >= 0.0f ? -nv[a] : nv[a];
        // A crossing within rounding of a cell face may be found by either
        // cell, at the same distance but with the other cell's normal.
        const float near = 1e-4f * std::max(1.0f, std::abs(ref.t));
        ref.normalOpen = ref.normalOpen || (value.v == g.isoValue && std::abs(ref.t - c.t0) < near) ||
                         std::abs(ref.t - c.t1) < near ||
                         (i + 1 < crossed.size() && crossed[i + 1].t0 == c.t1 && std::abs(ref.t - c.t1) < near);
        return ref;
    }
    return ref;
}

// A case of the random-grid tests: extents, bits, layout, whether a cell
// mask and a clip box are set, and whether the solid side is below.
struct RandomGridCase
{
    int dimX, dimY, dimZ, bits, layout;
    bool mask, clip, below;
};

// What the grid of a case reads: its packed values and mask.
struct RandomGridData
{
    std::vector<std::uint32_t> words;
    std::vector<std::uint32_t> maskValues;
    std::vector<std::uint32_t> maskWords;
    std::uint32_t top = 0;
};

// Random blob values with the isovalue between their levels (so that
// surfaces cross many cells), spacing (1, 1.5, 0.75), the solid side, a
// mask showing about 70 % of the cells and a clip box cutting every side
// but the far z one, as the case asks.
bool setUpRandomGrid(SRRectGrid& g, const RandomGridCase& c, unsigned seed, std::mt19937& rng, RandomGridData& held)
{
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const Grid data = randomGrid(c.dimX, c.dimY, c.dimZ, c.bits, c.layout, seed);
    held.top = c.bits == 16 ? 0xffffu : (1u << c.bits) - 1u;
    held.words = pack(data.values, c.bits);
    g.setSpacing(1.0, 1.5, 0.75);
    if (!g.setValues(held.words.data(), c.bits, c.layout))
        return false;
    g.isoValue = float(held.top) * 0.4f + 0.25f;
    if (c.below) {
        g.solidAbove = 0;
        g.solidBelow = 1;
    }
    if (c.mask) {
        for (int i = 0; i < c.dimX * c.dimY * c.dimZ; ++i)
            held.maskValues.push_back(u(rng) < 0.7f ? 1u : 0u);
        held.maskWords = pack(held.maskValues, 1);
        if (!g.setCellMask(held.maskWords.data(), 1))
            return false;
    }
    if (c.clip) {
        const float box[6] = {0.3f, 0.8f, 0.1f, float(c.dimX) - 0.3f, float(c.dimY) * 1.5f - 0.7f, 50.0f};
        g.setClipBox(box);
    }
    return true;
}

TEST(SRRectGridTest, TreeWalkOfNodeAndCornerValuesFindsTheFirstHitOfEveryCellTest)
{
    using Case = RandomGridCase;
    const Case cases[] = {{1, 1, 1, 8, 2, false, false, false},    {1, 1, 1, 16, 3, false, false, true},
                          {2, 2, 2, 2, 3, false, false, false},    {2, 2, 2, 4, 2, true, true, false},
                          {7, 5, 9, 4, 2, true, false, false},     {7, 5, 9, 16, 3, false, true, true},
                          {16, 16, 16, 8, 2, true, true, false},   {16, 16, 16, 16, 3, false, false, false},
                          {16, 16, 16, 2, 2, false, false, true},  {16, 16, 16, 8, 3, true, false, true}};
    const float forward[3] = {0.0f, 0.0f, -1.0f};
    std::mt19937 rng(45);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    int seed = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dimX << "x" << c.dimY << "x" << c.dimZ << ", " << c.bits << " bits, layout "
                                        << c.layout << (c.mask ? ", mask" : "") << (c.clip ? ", clip" : "")
                                        << (c.below ? ", solid below" : ""));
        SRRectGrid g(c.dimX, c.dimY, c.dimZ);
        RandomGridData held;
        ASSERT_TRUE(setUpRandomGrid(g, c, unsigned(seed++), rng, held));
        const std::vector<std::uint32_t>& maskValues = held.maskValues;
        const float centre[3] = {0.5f * c.dimX, 0.75f * c.dimY, 0.375f * c.dimZ};
        int hits = 0;
        int compared = 0;
        for (int ray = 0; ray < 10000; ++ray) {
            float o[3];
            float d[3];
            for (int a = 0; a < 3; ++a)
                d[a] = u(rng) - 0.5f;
            if (ray % 5 == 0) {
                // Axis-parallel, with a -0.0 among the zero components.
                const int axis = ray % 3;
                for (int a = 0; a < 3; ++a)
                    d[a] = a == axis ? (ray % 2 ? 1.0f : -1.0f) : (ray % 4 ? -0.0f : 0.0f);
            }
            for (int a = 0; a < 3; ++a)
                o[a] = centre[a] - 30.0f * d[a] + (u(rng) - 0.5f) * float(std::max({c.dimX, c.dimY, c.dimZ})) * 1.2f;
            if (ray % 7 == 0)  // starting inside the grid
                for (int a = 0; a < 3; ++a)
                    o[a] = centre[a] + (u(rng) - 0.5f) * 2.0f;
            const IsoReference ref = referenceIsoHit(g, c.layout, c.mask ? &maskValues : nullptr, forward, o, d,
                                                     0.0f, 1e3f);
            SRFloat1 tm = 1e3f;
            SRFloat1 colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            SRFloat1 normal[3] = {9.0f, 9.0f, 9.0f};
            const SRFloat1 og[3] = {o[0], o[1], o[2]};
            const SRFloat1 dg[3] = {d[0], d[1], d[2]};
            const SRFloat1 hit = g.traceRays(forward, og, dg, SRFloat1(0.0f), tm, colour, normal);
            ASSERT_EQ(hit.bits() != 0, ref.hit) << "ray " << ray;
            if (!ref.hit) {
                EXPECT_EQ(tm.v, 1e3f);
                EXPECT_EQ(normal[0].v, 9.0f);
                continue;
            }
            ++hits;
            ASSERT_NEAR(tm.v, ref.t, 1e-5f * std::max(1.0f, std::abs(ref.t))) << "ray " << ray;
            if (ref.normalOpen)
                continue;
            ++compared;
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(normal[a].v, ref.normal[a], 2e-3f) << "ray " << ray << " axis " << a;
        }
        EXPECT_GT(hits, 50);
        EXPECT_GT(compared, hits / 2) << "hits whose normal is compared";
    }
}

template <typename F>
void comparePacket(const SRRectGrid& g, const float forward[3], const std::vector<float> o[3],
                   const std::vector<float> d[3], bool surface, const std::string& what)
{
    constexpr int n = SRLanes<F>::count;
    F og[3];
    F dg[3];
    for (int a = 0; a < 3; ++a) {
        og[a] = SRLanes<F>::load(o[a].data());
        dg[a] = SRLanes<F>::load(d[a].data());
    }
    F tm(1e3f);
    F colour[4] = {F(0.0f), F(0.0f), F(0.0f), F(0.0f)};
    F normal[3] = {F(0.0f), F(0.0f), F(0.0f)};
    const F hit = g.traceRays(forward, og, dg, F(0.0f), tm, colour, surface ? normal : nullptr);
    for (int i = 0; i < n; ++i) {
        SRFloat1 tm1 = 1e3f;
        SRFloat1 c1[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        SRFloat1 n1[3] = {0.0f, 0.0f, 0.0f};
        const SRFloat1 og1[3] = {o[0][i], o[1][i], o[2][i]};
        const SRFloat1 dg1[3] = {d[0][i], d[1][i], d[2][i]};
        const SRFloat1 h1 = g.traceRays(forward, og1, dg1, SRFloat1(0.0f), tm1, c1, surface ? n1 : nullptr);
        ASSERT_EQ(h1.bits(), hit.intLane(i)) << what << " lane " << i;
        EXPECT_NEAR(tm1.v, tm[i], 1e-6f * std::abs(tm1.v)) << what << " lane " << i;
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_NEAR(c1[ch].v, colour[ch][i], 1.0f / 255.0f) << what << " lane " << i << " channel " << ch;
        if (surface && h1.bits()) {
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(n1[a].v, normal[a][i], 2e-3f) << what << " lane " << i;
        }
    }
}

TEST(SRRectGridTest, PacketTracesEqualSingleRayTraces)
{
    std::mt19937 rng(33);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const float forward[3] = {0.0f, 0.0f, -1.0f};
    std::vector<float> table;
    for (int i = 0; i < 16; ++i)
        for (float c : {float(i) / 15.0f, 0.5f, 1.0f - float(i) / 15.0f, i < 4 ? 0.0f : 0.3f})
            table.push_back(c);
    for (int layout : {1, 2, 3}) {
        // A ball of radius 5 in 12^3: values fall off from the centre.
        const int n = 12;
        Grid data{n, n, n, 8, layout, {}};
        data.values.resize(data.valueCount());
        for (std::size_t i = 0; i < data.values.size(); ++i) {
            float p[3];
            if (layout == 2) {
                p[0] = float(i % (n + 1));
                p[1] = float(i / (n + 1) % (n + 1));
                p[2] = float(i / ((n + 1) * (n + 1)));
            } else {
                const std::size_t cell = layout == 3 ? i / 8 : i;
                const int corner = layout == 3 ? int(i % 8) : 0;
                p[0] = float(cell % n) + (layout == 3 ? float(corner & 1) : 0.5f);
                p[1] = float(cell / n % n) + (layout == 3 ? float((corner >> 1) & 1) : 0.5f);
                p[2] = float(cell / (n * n)) + (layout == 3 ? float(corner >> 2) : 0.5f);
            }
            const float r = std::sqrt((p[0] - 6) * (p[0] - 6) + (p[1] - 6) * (p[1] - 6) + (p[2] - 6) * (p[2] - 6));
            data.values[i] = std::uint32_t(std::clamp(128.0f + 20.0f * (5.0f - r) + 10.0f * u(rng), 0.0f, 255.0f));
        }
        const std::vector<std::uint32_t> words = pack(data.values, 8);
        SRRectGrid g(n, n, n);
        ASSERT_TRUE(g.setValues(words.data(), 8, layout));
        g.isoValue = 128.0f;
        g.colourField = g.values;
        g.colourKind = layout;
        g.colourMask = 255;
        g.colourScale = 1.0f / 255.0f;
        g.colorTable = table.data();
        g.colorCount = 16;
        g.threadCount = 4;
        g.updatePreintegrationTable();
        g.updateRangeTables();
        for (int packet = 0; packet < 40; ++packet) {
            // A 2x2 block of pixels (and a second block below it) seen from
            // one eye; some blocks reach past the grid's edge.
            const float eye[3] = {6.0f + 3.0f * (u(rng) - 0.5f), 6.0f + 3.0f * (u(rng) - 0.5f), 30.0f};
            const float px = (u(rng) - 0.5f) * 0.9f;
            const float py = (u(rng) - 0.5f) * 0.9f;
            std::vector<float> o[3];
            std::vector<float> d[3];
            for (int lane = 0; lane < 8; ++lane) {
                const float dx = px + 0.01f * float(lane & 1);
                const float dy = py + 0.01f * float((lane >> 1) & 1) + 0.02f * float(lane >> 2);
                for (int a = 0; a < 3; ++a)
                    o[a].push_back(eye[a]);
                d[0].push_back(dx);
                d[1].push_back(dy);
                d[2].push_back(-1.0f);
            }
            const std::string what = "layout " + std::to_string(layout) + " packet " + std::to_string(packet);
            comparePacket<SRFloat4>(g, forward, o, d, true, what + " surface");
            comparePacket<SRFloat8>(g, forward, o, d, true, what + " surface");
            comparePacket<SRFloat4>(g, forward, o, d, false, what + " volume");
            comparePacket<SRFloat8>(g, forward, o, d, false, what + " volume");
        }
    }
}

// Packets of four and eight rays from one eye (the walk orders a packet's
// children by lane 0's origin) in any directions, mixed signs and
// axis-parallel lanes with -0.0 components among them, on random grids of
// every layout with masks, clip boxes and either solid side: the packet
// answers as its rays one by one, surface and volume.
TEST(SRRectGridTest, PacketsOfRandomRaysOnRandomGridsAnswerAsSingleRays)
{
    using Case = RandomGridCase;
    const Case cases[] = {{1, 1, 1, 8, 1, false, false, false}, {2, 2, 2, 4, 2, true, false, true},
                          {7, 5, 9, 16, 3, false, true, false}, {7, 5, 9, 2, 1, true, true, true},
                          {16, 16, 16, 8, 2, true, true, false}, {16, 16, 16, 16, 3, false, false, true}};
    const float forward[3] = {0.0f, 0.0f, -1.0f};
    std::vector<float> table;
    for (int i = 0; i < 16; ++i)
        for (float c : {float(i) / 15.0f, 0.5f, 1.0f - float(i) / 15.0f, i < 4 ? 0.0f : 0.2f})
            table.push_back(c);
    std::mt19937 rng(61);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    int seed = 500;
    for (const Case& c : cases) {
        SRRectGrid g(c.dimX, c.dimY, c.dimZ);
        RandomGridData held;
        ASSERT_TRUE(setUpRandomGrid(g, c, unsigned(seed++), rng, held));
        const std::uint32_t top = held.top;
        g.colourField = g.values;
        g.colourKind = c.layout;
        g.colourMask = top;
        g.colourScale = 1.0f / float(top);
        g.colourShift = g.valueShift;
        g.colorTable = table.data();
        g.colorCount = 16;
        g.threadCount = 4;
        g.updatePreintegrationTable();
        g.updateRangeTables();
        const float centre[3] = {0.5f * c.dimX, 0.75f * c.dimY, 0.375f * c.dimZ};
        const float spread = float(std::max({c.dimX, c.dimY, c.dimZ})) * 1.2f;
        for (int packet = 0; packet < 300; ++packet) {
            std::vector<float> o[3];
            std::vector<float> d[3];
            float eye[3];
            for (int a = 0; a < 3; ++a)
                eye[a] = centre[a] + 30.0f * (u(rng) - 0.5f);
            for (int lane = 0; lane < 8; ++lane) {
                float dl[3];
                for (int a = 0; a < 3; ++a)
                    dl[a] = u(rng) - 0.5f;
                if ((packet + lane) % 5 == 0 && packet % 2 == 0) {
                    const int axis = lane % 3;
                    for (int a = 0; a < 3; ++a)
                        dl[a] = a == axis ? (lane % 2 ? 1.0f : -1.0f) : (lane % 4 ? -0.0f : 0.0f);
                }
                for (int a = 0; a < 3; ++a) {
                    o[a].push_back(eye[a]);
                    d[a].push_back(packet % 2 ? centre[a] + (u(rng) - 0.5f) * spread - eye[a] : dl[a]);
                }
            }
            const std::string what = std::to_string(c.dimX) + "x" + std::to_string(c.dimY) + "x" + std::to_string(c.dimZ) +
                                     " layout " + std::to_string(c.layout) + " packet " + std::to_string(packet);
            comparePacket<SRFloat4>(g, forward, o, d, true, what + " surface");
            comparePacket<SRFloat8>(g, forward, o, d, true, what + " surface");
            comparePacket<SRFloat4>(g, forward, o, d, false, what + " volume");
            comparePacket<SRFloat8>(g, forward, o, d, false, what + " volume");
        }
        g.colorTable = nullptr;
        g.colorCount = 0;
    }
}

TEST(SRRectGridTest, ConstantSlabCompositesToItsAnalyticOpacity)
{
    // 10 x 4 x 4 cells; a ray along y crosses l = 4, that is l / d = 3.5
    // opacity distances d (0.1 of the diagonal), so a slab of constant
    // alpha a gives 1 - (1 - a)^(l / d).
    for (int layout : {1, 2}) {
        const int dimX = 10, dimY = 4, dimZ = 4;
        Grid data{dimX, dimY, dimZ, 8, layout, {}};
        data.values.assign(data.valueCount(), 200u);
        // Layout 2 rises along y, so that no node has a uniform colour and
        // every cell is pre-integrated on its own, the front value carried.
        if (layout == 2)
            for (std::size_t i = 0; i < data.values.size(); ++i)
                data.values[i] = 100u + 25u * std::uint32_t(i / (dimX + 1) % (dimY + 1));
        const std::vector<std::uint32_t> words = pack(data.values, 8);
        SRRectGrid g(dimX, dimY, dimZ);
        ASSERT_TRUE(g.setValues(words.data(), 8, layout));
        std::vector<float> table;
        auto setAlpha = [&](float alpha) {
            table.clear();
            for (int i = 0; i < 8; ++i)
                for (float c : {float(i) / 7.0f, 0.0f, 0.0f, alpha})
                    table.push_back(c);
            if (layout == 2) {
                g.colorTable = table.data();
                g.colorCount = 8;
                g.threadCount = 4;
                g.updatePreintegrationTable();
                g.updateRangeTables();
            } else {
                // No table: the root is taken whole with the uniform colour.
                g.uniformColor[3] = alpha;
            }
        };
        setAlpha(0.3f);
        const float length = 4.0f;
        const float expected = 1.0f - std::pow(0.7f, length / g.opacityDistance);
        const SRFloat1 o[3] = {3.3f, -5.0f, 1.7f};
        const SRFloat1 d[3] = {-0.0f, 1.0f, 0.0f};
        SRFloat1 tm = 1e3f;
        SRFloat1 c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        const float forward[3] = {0, 0, -1};
        const SRFloat1 hit = g.traceRays(forward, o, d, SRFloat1(0.0f), tm, c, static_cast<SRFloat1*>(nullptr));
        EXPECT_NEAR(c[3].v, expected, 0.01f) << "layout " << layout;
        EXPECT_EQ(hit.bits(), 0);
        EXPECT_EQ(tm.v, 1e3f);
        if (layout == 2) {
            EXPECT_GT(c[0].v, 0.0f);  // the colours of the values passed
        }
        // A denser slab becomes opaque and stops the ray inside.
        setAlpha(0.9f);
        tm = 1e3f;
        for (auto& ch : c)
            ch = 0.0f;
        const SRFloat1 opaque = g.traceRays(forward, o, d, SRFloat1(0.0f), tm, c, static_cast<SRFloat1*>(nullptr));
        EXPECT_NE(opaque.bits(), 0) << "layout " << layout;
        EXPECT_GT(c[3].v, 0.99f);
        EXPECT_LE(tm.v, 9.0f);
        EXPECT_GT(tm.v, 5.0f);
        // Zero opacity everywhere adds nothing.
        setAlpha(0.0f);
        tm = 1e3f;
        for (auto& ch : c)
            ch = 0.0f;
        EXPECT_EQ(g.traceRays(forward, o, d, SRFloat1(0.0f), tm, c, static_cast<SRFloat1*>(nullptr)).bits(), 0);
        EXPECT_EQ(c[3].v, 0.0f);
    }
}

// A row of 8 cells whose values pick table entries 0, 1, 2, 3, 4, 4, 5, 7:
// rays along x composite them front to back, cell by cell, except that
// cells 4 and 5 (one node, one colour) give one contribution over both.
// The reference composites the table's entries over the same pieces.
TEST(SRRectGridTest, VolumeRowCompositesFrontToBackAndStopsAtTheEndOfItsPiece)
{
    const std::vector<std::uint32_t> cellValues{10, 46, 82, 118, 140, 150, 190, 226};
    const std::vector<std::uint32_t> words = pack(cellValues, 8);
    SRRectGrid g(8, 1, 1);
    ASSERT_TRUE(g.setValues(words.data(), 8, 1));
    struct Piece
    {
        int entry;
        float t0, t1;  // along a ray from x = -1 going +x
    };
    const std::vector<Piece> pieces{{0, 1, 2}, {1, 2, 3}, {2, 3, 4}, {3, 4, 5}, {4, 5, 7}, {5, 7, 8}, {7, 8, 9}};
    std::vector<float> table;
    // Composites the pieces in the given order; the stop is the first
    // piece after which the opacity exceeds 0.99.
    const auto reference = [&](bool forward, float rgba[4], float& stop) {
        for (int ch = 0; ch < 4; ++ch)
            rgba[ch] = 0.0f;
        stop = -1.0f;
        for (std::size_t n = 0; n < pieces.size(); ++n) {
            const Piece& p = pieces[forward ? n : pieces.size() - 1 - n];
            const float* e = &table[4 * std::size_t(p.entry)];
            // The ray caster's own (approximate) opacity correction.
            const float alpha = correctOpacity(SRFloat1(e[3]), SRFloat1((p.t1 - p.t0) * g.invOpacityDistance)).v;
            const float w = (1.0f - rgba[3]) * alpha;
            const float next = rgba[3] + w;
            for (int ch = 0; ch < 3; ++ch)
                rgba[ch] = (rgba[3] * rgba[ch] + w * e[ch]) / next;
            rgba[3] = next;
            if (next > 0.99f) {
                stop = forward ? p.t1 : 10.0f - p.t0;
                return;
            }
        }
    };
    const auto setTable = [&](const std::vector<float>& alphas) {
        table.clear();
        for (int k = 0; k < 8; ++k)
            for (float c : {float(k) / 7.0f, 1.0f - float(k) / 7.0f, 0.25f + 0.05f * float(k), alphas[std::size_t(k)]})
                table.push_back(c);
        g.colorTable = table.data();
        g.colorCount = 8;
        g.updatePreintegrationTable();
        g.updateRangeTables();
    };
    const float forwardView[3] = {0, 0, -1};
    for (const std::vector<float>& alphas :
         {std::vector<float>(8, 0.1f), std::vector<float>{0.3f, 0.3f, 0.3f, 0.3f, 0.95f, 0.2f, 0.2f, 0.2f}})
        for (bool forward : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "alpha of entry 4 " << alphas[4] << (forward ? ", +x" : ", -x"));
            setTable(alphas);
            float expected[4];
            float stop = 0.0f;
            reference(forward, expected, stop);
            const SRFloat1 o[3] = {forward ? -1.0f : 9.0f, 0.5f, 0.5f};
            const SRFloat1 d[3] = {forward ? 1.0f : -1.0f, 0.0f, 0.0f};
            SRFloat1 tm = 1e3f;
            SRFloat1 c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            const SRFloat1 hit =
                g.traceRays(forwardView, o, d, SRFloat1(0.0f), tm, c, static_cast<SRFloat1*>(nullptr));
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_NEAR(c[ch].v, expected[ch], 1e-5f) << "channel " << ch;
            EXPECT_EQ(hit.bits() != 0, stop > 0.0f);
            EXPECT_EQ(tm.v, stop > 0.0f ? stop : 1e3f);
        }
    // The case above that stops does so at the end of the node over cells
    // 4 and 5 (t = 7), where cell 4 alone would already have been enough.
    float expected[4];
    float stop = 0.0f;
    reference(true, expected, stop);
    EXPECT_EQ(stop, 7.0f);
    g.colorTable = nullptr;
    g.colorCount = 0;
}

// Node values along x 0, 200, 50, 255, 100 with cell 1 masked out: the
// cell after the masked one starts from its own front value (50), not from
// the back value carried from cell 0 (200); cell 3 then carries cell 2's.
TEST(SRRectGridTest, NodeValueVolumeInterpolatesTheFrontAgainAfterAMaskedCell)
{
    const std::uint32_t alongX[5] = {0, 200, 50, 255, 100};
    std::vector<std::uint32_t> nodes(5 * 2 * 2);
    for (std::size_t i = 0; i < nodes.size(); ++i)
        nodes[i] = alongX[i % 5];
    const std::vector<std::uint32_t> words = pack(nodes, 8);
    SRRectGrid g(4, 1, 1);
    ASSERT_TRUE(g.setValues(words.data(), 8, 2));
    const std::vector<std::uint32_t> mask = pack({1, 0, 1, 1}, 1);
    ASSERT_TRUE(g.setCellMask(mask.data(), 1));
    std::vector<float> table;
    for (int k = 0; k < 8; ++k)
        for (float c : {float(k) / 7.0f, 0.0f, 1.0f - float(k) / 7.0f, 0.02f + 0.03f * float(k)})
            table.push_back(c);
    g.colorTable = table.data();
    g.colorCount = 8;
    g.updatePreintegrationTable();
    g.updateRangeTables();

    // Cells 0, 2 and 3 as (front, back) node values, each one unit long.
    const float segments[3][2] = {{0, 200}, {50, 255}, {255, 100}};
    float expected[4] = {0, 0, 0, 0};
    for (const auto& s : segments) {
        SRFloat1 rgba[4];
        g.classifySegment(SRFloat1(s[0] / 255.0f), SRFloat1(s[1] / 255.0f), SRFloat1(g.invCellDiagonal), rgba);
        const float w = (1.0f - expected[3]) * rgba[3].v;
        const float next = expected[3] + w;
        for (int ch = 0; ch < 3; ++ch)
            expected[ch] = (expected[3] * expected[ch] + w * rgba[ch].v) / next;
        expected[3] = next;
    }
    ASSERT_LT(expected[3], 0.99f);

    const float forwardView[3] = {0, 0, -1};
    const SRFloat1 o[3] = {-1.0f, 0.5f, 0.5f};
    const SRFloat1 d[3] = {1.0f, 0.0f, 0.0f};
    SRFloat1 tm = 1e3f;
    SRFloat1 c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(g.traceRays(forwardView, o, d, SRFloat1(0.0f), tm, c, static_cast<SRFloat1*>(nullptr)).bits(), 0);
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_NEAR(c[ch].v, expected[ch], 1e-6f) << "channel " << ch;
    EXPECT_EQ(tm.v, 1e3f);
    g.colorTable = nullptr;
    g.colorCount = 0;
}

// A pre-integrated segment over transparent values adds opacity 0 to an
// empty accumulator: A' = 0 and the colour becomes 0, with no 0 / 0.
TEST(SRRectGridTest, ZeroOpacityIntoAnEmptyAccumulatorClearsTheColour)
{
    const std::uint32_t alongX[5] = {0, 10, 255, 255, 255};
    std::vector<std::uint32_t> nodes(5 * 2 * 2);
    for (std::size_t i = 0; i < nodes.size(); ++i)
        nodes[i] = alongX[i % 5];
    const std::vector<std::uint32_t> words = pack(nodes, 8);
    SRRectGrid g(4, 1, 1);
    ASSERT_TRUE(g.setValues(words.data(), 8, 2));
    std::vector<float> table;
    for (int k = 0; k < 8; ++k)
        for (float c : {float(k) / 7.0f, 0.5f, 1.0f - float(k) / 7.0f, k < 4 ? 0.0f : 0.5f})
            table.push_back(c);
    g.colorTable = table.data();
    g.colorCount = 8;
    g.updatePreintegrationTable();
    g.updateRangeTables();
    const float forwardView[3] = {0, 0, -1};
    // From x = -1 the ray ends at x = 0.5, inside cell 0 (values 0 to 10).
    {
        const SRFloat1 o[3] = {-1.0f, 0.5f, 0.5f};
        const SRFloat1 d[3] = {1.0f, 0.0f, 0.0f};
        SRFloat1 tm = 1.5f;
        SRFloat1 c[4] = {0.6f, 0.3f, 0.9f, 0.0f};
        EXPECT_EQ(g.traceRays(forwardView, o, d, SRFloat1(0.0f), tm, c, static_cast<SRFloat1*>(nullptr)).bits(), 0);
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_EQ(c[ch].v, 0.0f) << "channel " << ch;
        EXPECT_EQ(tm.v, 1.5f);
    }
    {
        const SRFloat4 o[3] = {SRFloat4(-1.0f), SRFloat4(0.2f, 0.4f, 0.6f, 0.8f), SRFloat4(0.5f)};
        const SRFloat4 d[3] = {SRFloat4(1.0f), SRFloat4(0.0f), SRFloat4(0.0f)};
        SRFloat4 tm(1.5f);
        SRFloat4 c[4] = {SRFloat4(0.6f), SRFloat4(0.3f), SRFloat4(0.9f), SRFloat4(0.0f)};
        EXPECT_EQ(signMask(g.traceRays(forwardView, o, d, SRFloat4(0.0f), tm, c, static_cast<SRFloat4*>(nullptr))), 0);
        for (int ch = 0; ch < 4; ++ch)
            for (int lane = 0; lane < 4; ++lane)
                EXPECT_EQ(c[ch][lane], 0.0f) << "channel " << ch << " lane " << lane;
    }
    g.colorTable = nullptr;
    g.colorCount = 0;
}

TEST(SRRectGridTest, TraceWithoutDataOrOutsideTheBoxWritesNothing)
{
    SRRectGrid g(4, 4, 4);
    const float forward[3] = {0, 0, -1};
    const SRFloat4 o[3] = {SRFloat4(2.0f), SRFloat4(2.0f), SRFloat4(10.0f)};
    const SRFloat4 d[3] = {SRFloat4(0.0f), SRFloat4(0.0f), SRFloat4(-1.0f)};
    SRFloat4 tm(100.0f);
    SRFloat4 c[4] = {SRFloat4(0.5f), SRFloat4(0.5f), SRFloat4(0.5f), SRFloat4(0.5f)};
    SRFloat4 n[3] = {SRFloat4(7.0f), SRFloat4(7.0f), SRFloat4(7.0f)};
    EXPECT_EQ(signMask(g.traceRays(forward, o, d, SRFloat4(0.0f), tm, c, n)), 0);
    EXPECT_EQ(tm[0], 100.0f);
    EXPECT_EQ(n[0][0], 7.0f);
    // A solid grid seen from outside, all lanes but one pointing away.
    const std::vector<std::uint32_t> words = pack(std::vector<std::uint32_t>(64, 255u), 8);
    ASSERT_TRUE(g.setValues(words.data(), 8, 1));
    const SRFloat4 away[3] = {SRFloat4(0.0f), SRFloat4(0.0f), SRFloat4(-1.0f, 1.0f, 1.0f, 1.0f)};
    const SRFloat4 hit = g.traceRays(forward, o, away, SRFloat4(0.0f), tm, c, n);
    EXPECT_EQ(signMask(hit), 0b0001);
    // The kernel base routes kind 5 to the grid.
    SRFloat4 viaBase(100.0f);
    const SRKrnl& base = g;
    EXPECT_EQ(signMask(base.castRay(forward, o, away, SRFloat4(0.0f), viaBase, c, n)), 0b0001);
    EXPECT_EQ(viaBase[0], 6.0f);
    EXPECT_EQ(tm[0], 6.0f);
    EXPECT_EQ(tm[1], 100.0f);
    EXPECT_EQ(n[2][0], 1.0f);  // the top face, facing the ray
    EXPECT_EQ(n[2][1], 7.0f);
    // Starting inside a solid cell: the hit is at tmin with normal -w.
    const SRFloat4 inside[3] = {SRFloat4(2.5f), SRFloat4(2.5f), SRFloat4(2.5f)};
    tm = SRFloat4(100.0f);
    EXPECT_EQ(signMask(g.traceRays(forward, inside, away, SRFloat4(0.25f), tm, c, n)), 0xf);
    EXPECT_EQ(tm[3], 0.25f);
    EXPECT_EQ(n[2][0], 1.0f);  // -w = (0, 0, 1), facing the ray going down
    EXPECT_EQ(n[2][1], -1.0f);  // the same normal flipped for the rays going up
}

TEST(SRRectGridTest, AnEntryTiedBetweenPlanesTakesTheEarlierFace)
{
    // A solid grid: every ray hits the cell it enters, with the entry face's normal.
    SRRectGrid g(4, 4, 4);
    const std::vector<std::uint32_t> words = pack(std::vector<std::uint32_t>(64, 255u), 8);
    ASSERT_TRUE(g.setValues(words.data(), 8, 1));
    const float forward[3] = {0, 0, -1};
    const struct {
        const char* name;
        float o[3], d[3], tmin;
        float normal[3];
    } cases[] = {
        {"x and y planes", {-1.0f, -1.0f, 1.5f}, {1.0f, 1.0f, 0.0f}, 0.0f, {-1.0f, 0.0f, 0.0f}},
        {"y and z planes", {1.5f, -1.0f, -1.0f}, {0.0f, 1.0f, 1.0f}, 0.0f, {0.0f, -1.0f, 0.0f}},
        // At tmin on the x plane: the start keeps the face, -w turned against the ray.
        {"start and x plane", {-1.0f, 2.5f, 2.5f}, {1.0f, 0.0f, 0.0f}, 1.0f, {0.0f, 0.0f, -1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SRFloat1 o[3] = {c.o[0], c.o[1], c.o[2]};
        const SRFloat1 d[3] = {c.d[0], c.d[1], c.d[2]};
        SRFloat1 tm(100.0f);
        SRFloat1 colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        SRFloat1 n[3] = {9.0f, 9.0f, 9.0f};
        ASSERT_NE(signMask(g.traceRays(forward, o, d, SRFloat1(c.tmin), tm, colour, n)), 0);
        EXPECT_EQ(tm.v, 1.0f);
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(n[a].v, c.normal[a]) << "axis " << a;
    }
}

}  // namespace
}  // namespace tessaro
