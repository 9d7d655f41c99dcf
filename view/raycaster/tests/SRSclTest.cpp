#include "view/raycaster/SRScl.h"

#include "view/raycaster/SRCellWalk.h"
#include "view/raycaster/SRSclWalk.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace tessaro {
namespace scltest {
namespace {

// Values packed at 2^shift bits per entry, least significant first.
std::vector<std::uint32_t> pack(const std::vector<std::uint32_t>& v, int bits)
{
    std::vector<std::uint32_t> words((v.size() * bits + 31) / 32 + 1, 0u);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const std::size_t bit = i * bits;
        words[bit / 32] |= v[i] << (bit % 32);
    }
    return words;
}

struct Grid
{
    int nx, ny, nz;
    std::vector<std::uint32_t> raw;
    std::uint32_t at(int x, int y, int z) const { return raw[x + nx * (y + ny * z)]; }
};

Grid randomGrid(int nx, int ny, int nz, std::uint32_t mask, unsigned seed)
{
    std::mt19937 rng(seed);
    Grid g{nx, ny, nz, std::vector<std::uint32_t>(std::size_t(nx) * ny * nz)};
    for (auto& v : g.raw)
        v = rng() & mask;
    return g;
}

// The true range of the in-grid cells of a box (min > max when none).
std::pair<std::uint32_t, std::uint32_t> boxRange(const Grid& g, const CellBox& b)
{
    std::uint32_t lo = 0xffffffffu, hi = 0;
    for (int z = b.lo[2]; z < b.hi[2]; ++z)
        for (int y = b.lo[1]; y < b.hi[1]; ++y)
            for (int x = b.lo[0]; x < b.hi[0]; ++x) {
                if (x + 1 >= g.nx || y + 1 >= g.ny || z + 1 >= g.nz)
                    continue;
                for (int q = 0; q < 8; ++q) {
                    const std::uint32_t v = g.at(x + (q & 1), y + ((q >> 1) & 1), z + ((q >> 2) & 1));
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
            }
    return {lo, hi};
}

// Reads the tree as the walk does and checks every node's decoded range
// against the brute-force range of its cells: never narrower, and wider by
// at most the one bit of the encoding.
void checkTree(const SRScl& k, const Grid& g, const CellBox& box, std::uint64_t pair, std::uint32_t mn,
               std::uint32_t mx, int& nodes)
{
    const auto truth = boxRange(g, box);
    if (truth.first <= truth.second) {
        ASSERT_LE(mn, truth.first);
        ASSERT_GE(mx, truth.second);
        // Single cells inherit their pair's range: only boxes of two cells
        // and more carry their own.
        if (SRScl::volume(box) >= 2) {
            ASSERT_LE(truth.first, mn + 1);
            ASSERT_LE(mx, truth.second + 1);
        }
    }
    if (SRScl::volume(box) <= 1)
        return;
    ++nodes;
    int s = 0;
    std::uint64_t k0 = 0;
    const int axis = SRScl::splitAxis(box, s, k0);
    CellBox lower = box, upper = box;
    lower.hi[axis] = std::uint16_t(s);
    upper.lo[axis] = std::uint16_t(s);
    ASSERT_EQ(k0, SRScl::volume(lower));
    std::uint32_t lmn = mn, lmx = mx, umn = mn, umx = mx;
    if (k0 >= 2) {
        const std::uint32_t m = k.treeEntry(pair), M = k.treeEntry(pair + 1);
        (m & 1u ? lmn : umn) = m & ~1u;
        (M & 1u ? lmx : umx) = M | 1u;
    }
    checkTree(k, g, lower, pair + 2, lmn, lmx, nodes);
    checkTree(k, g, upper, pair + k0, umn, umx, nodes);
}

TEST(SRSclTest, SplitsFollowTheCellTreeRules)
{
    struct Case
    {
        std::uint16_t hi;
        int lower;
    };
    for (const Case c : {Case{6, 2}, Case{10, 4}, Case{2, 1}, Case{4, 2}, Case{8, 4}}) {
        const CellBox box{{0, 0, 0}, {c.hi, 1, 1}};
        int s = 0;
        std::uint64_t l = 0;
        EXPECT_EQ(SRScl::splitAxis(box, s, l), 0);
        EXPECT_EQ(s, c.lower) << c.hi;
        EXPECT_EQ(l, std::uint64_t(c.lower));
    }
    // The first of the longest axes splits.
    int s = 0;
    std::uint64_t l = 0;
    EXPECT_EQ(SRScl::splitAxis(CellBox{{0, 0, 0}, {4, 8, 8}}, s, l), 1);
    EXPECT_EQ(l, 4u * 4u * 8u);
}

TEST(SRSclTest, MinMaxTreeBoundsEveryNodeOnAnyThreadCount)
{
    struct Case
    {
        int nx, ny, nz, bits;
    };
    // Odd and even point counts (the even ones add cells past the last
    // point), all four widths.
    for (const Case c : {Case{9, 6, 5, 8}, Case{2, 2, 2, 16}, Case{7, 7, 4, 2}, Case{12, 3, 9, 4}}) {
        const std::uint32_t mask = (1u << c.bits) - 1u;
        const Grid g = randomGrid(c.nx, c.ny, c.nz, mask, unsigned(c.nx * 31 + c.bits));
        const auto words = pack(g.raw, c.bits);
        SRScl one(c.nx, c.ny, c.nz);
        ASSERT_TRUE(one.setValues(c.bits, words.data()));
        const CellBox root = one.rootBox();
        const auto truth = boxRange(g, root);
        EXPECT_EQ(one.treeEntry(0), truth.first);
        EXPECT_EQ(one.treeEntry(1), truth.second);
        int nodes = 0;
        checkTree(one, g, root, 2, one.treeEntry(0), one.treeEntry(1), nodes);
        EXPECT_GT(nodes, 0);
        SRScl many(c.nx, c.ny, c.nz);
        many.threadCount = 5;
        ASSERT_TRUE(many.setValues(c.bits, words.data()));
        const std::uint64_t entries = SRScl::volume(root);
        for (std::uint64_t e = 0; e < entries; ++e)
            ASSERT_EQ(one.treeEntry(e), many.treeEntry(e)) << e;
    }
}

TEST(SRSclTest, PairEncodingOfEqualValuesAndTwoBitValues)
{
    // All values 6, odd counts: every stored minimum is 6 with bit 0 set and
    // reads back as 6.
    const Grid g{5, 5, 5, std::vector<std::uint32_t>(125, 6u)};
    const auto words = pack(g.raw, 8);
    SRScl k(5, 5, 5);
    ASSERT_TRUE(k.setValues(8, words.data()));
    EXPECT_EQ(k.treeEntry(2), 7u);
    EXPECT_EQ(k.treeEntry(2) & ~1u, 6u);
    // 2-bit values: lower half 1, upper half 2 along x (9 x 3 x 3).
    Grid h{9, 3, 3, std::vector<std::uint32_t>(81)};
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 9; ++x)
                h.raw[x + 9 * (y + 3 * z)] = x < 5 ? 1u : 2u;
    const auto hw = pack(h.raw, 2);
    SRScl two(9, 3, 3);
    ASSERT_TRUE(two.setValues(2, hw.data()));
    EXPECT_EQ(two.treeEntry(0), 1u);
    EXPECT_EQ(two.treeEntry(1), 2u);
    int nodes = 0;
    checkTree(two, h, two.rootBox(), 2, 1u, 2u, nodes);
}

// The mixed bit of every internal node is exactly whether the node's cells
// in the grid disagree in the mask.
void checkMask(const SRScl& k, const std::vector<int>& bits, const CellBox& box, std::uint64_t node)
{
    if (SRScl::volume(box) <= 1)
        return;
    int seen = -1;
    bool mixed = false;
    for (int z = box.lo[2]; z < box.hi[2]; ++z)
        for (int y = box.lo[1]; y < box.hi[1]; ++y)
            for (int x = box.lo[0]; x < box.hi[0]; ++x) {
                if (x + 1 >= k.dimX || y + 1 >= k.dimY || z + 1 >= k.dimZ)
                    continue;
                const int b = bits[(std::size_t(z) * (k.dimY - 1) + y) * (k.dimX - 1) + x];
                mixed = mixed || (seen >= 0 && b != seen);
                seen = b;
            }
    ASSERT_EQ(k.maskMixedBit(node), mixed) << node;
    int s = 0;
    std::uint64_t l = 0;
    const int axis = SRScl::splitAxis(box, s, l);
    CellBox lower = box, upper = box;
    lower.hi[axis] = std::uint16_t(s);
    upper.lo[axis] = std::uint16_t(s);
    checkMask(k, bits, lower, node + 1);
    checkMask(k, bits, upper, node + l);
}

TEST(SRSclTest, MaskTreeMarksExactlyTheMixedNodes)
{
    const int nx = 10, ny = 7, nz = 6;  // even x and z: overhang cells
    std::mt19937 rng(3);
    std::vector<int> bits(std::size_t(nx - 1) * (ny - 1) * (nz - 1));
    // Blocks of one bit, so that some nodes are uniform and some mixed.
    for (int z = 0; z < nz - 1; ++z)
        for (int y = 0; y < ny - 1; ++y)
            for (int x = 0; x < nx - 1; ++x)
                bits[(z * (ny - 1) + y) * (nx - 1) + x] = (x < 4 && z < 3) ? 1 : int(rng() % 5 == 0);
    std::vector<std::uint32_t> words((bits.size() + 31) / 32, 0u);
    for (std::size_t i = 0; i < bits.size(); ++i)
        words[i / 32] |= std::uint32_t(bits[i]) << (i % 32);
    for (int threads : {1, 4}) {
        SRScl k(nx, ny, nz);
        k.threadCount = threads;
        ASSERT_TRUE(k.setCellMask(words.data()));
        checkMask(k, bits, k.rootBox(), 0);
    }
    SRScl k(nx, ny, nz);
    EXPECT_FALSE(k.setCellMask(nullptr));
    EXPECT_EQ(k.nodeMaskMixed, nullptr);
}

TEST(SRSclTest, EmptyGridsAndRefusedFieldsRenderNothing)
{
    const std::vector<std::uint32_t> words(64, 0x01010101u);
    for (const unsigned dims : {1u, 0u, 32769u}) {
        SRScl k(dims, 5, 5);
        EXPECT_TRUE(k.isEmpty()) << dims;
        EXPECT_FALSE(k.setValues(8, words.data()));
        EXPECT_FALSE(k.setCellMask(words.data()));
        k.setSpacing(2.0f, 2.0f, 2.0f);
        EXPECT_EQ(k.coordStore, nullptr);
        float tFar = 10.0f;
        float colour[4] = {0, 0, 0, 0};
        const float o[3] = {-1.0f, 0.5f, 0.5f}, d[3] = {1.0f, 0.0f, 0.0f};
        EXPECT_EQ(k.castRay(d, o, d, 0.0f, tFar, colour, nullptr), 0u);
    }
    EXPECT_EQ(SRScl(70000u, 3, 3).dimX, 4464);
    SRScl k(3, 3, 3);
    EXPECT_FALSE(k.setValues(12, words.data()));
    EXPECT_EQ(k.minMaxTree, nullptr);
    EXPECT_FALSE(k.setValues(8, nullptr));
    EXPECT_TRUE(k.setValues(8, words.data()));
    k.isoValue = 100.0f;
    EXPECT_TRUE(k.setValues(8, words.data()));
    EXPECT_EQ(k.isoValue, 1.5f);
    EXPECT_EQ(k.crossingTolerance, 255u);
    EXPECT_FALSE(k.setColourField(3, words.data()));
    EXPECT_EQ(k.colourField, nullptr);
    EXPECT_TRUE(k.setColourField(16, words.data()));
    EXPECT_FLOAT_EQ(k.colourScale, 1.0f / 65535.0f);
}

TEST(SRSclTest, ClearsDropTheirFieldsAndResetRestoresTheDefaults)
{
    const std::vector<std::uint32_t> words(64, 0x05050505u);
    const float levels[2] = {10.0f, 20.0f};
    SRScl k(3, 3, 3);
    ASSERT_TRUE(k.setValues(8, words.data()));
    ASSERT_TRUE(k.setContourField(8, words.data()));
    k.setContourLevels(levels, 2);
    ASSERT_GT(k.contourLevelCount, 0u);
    k.clearValues();
    EXPECT_EQ(k.minMaxTree, nullptr);
    EXPECT_EQ(k.values, nullptr);
    EXPECT_EQ(k.valueMask, 0u);
    EXPECT_EQ(k.crossingTolerance, 0u);
    // The scale of the values is kept.
    EXPECT_FLOAT_EQ(k.valueScale, 1.0f / 255.0f);
    k.clearContourField();
    EXPECT_EQ(k.contourField, nullptr);
    EXPECT_EQ(k.contourLevels, nullptr);
    EXPECT_EQ(k.contourLevelCount, 0u);

    // On a kernel without a grid nothing is owned, so a reset frees nothing
    // and leaks nothing.
    SRScl empty;
    EXPECT_FALSE(empty.setValues(8, words.data()));
    ASSERT_TRUE(empty.setColourField(8, words.data()));
    empty.isoValue = 7.0f;
    empty.lineFade = 0.5f;
    empty.probeOnly = empty.maxIntensity = empty.solidBelow = 1;
    empty.solidAbove = 0;
    empty.resetFields();
    EXPECT_EQ(empty.values, nullptr);
    EXPECT_EQ(empty.valueBits, 0u);
    EXPECT_EQ(empty.colourField, nullptr);
    EXPECT_EQ(empty.valueScale, 1.0f);
    EXPECT_EQ(empty.colourScale, 1.0f);
    EXPECT_EQ(empty.isoValue, 1.5f);
    EXPECT_EQ(empty.lineFade, 0.05f);
    EXPECT_EQ(empty.invLineFade, 20.0f);
    EXPECT_EQ(empty.probeOnly, 0);
    EXPECT_EQ(empty.maxIntensity, 0);
    EXPECT_EQ(empty.solidAbove, 1);
    EXPECT_EQ(empty.solidBelow, 0);
}

TEST(SRSclTest, CoordinatesGiveReciprocalsBoundsAndCellDiagonal)
{
    SRScl k(3, 2, 2);
    const float xs[3] = {0.0f, 1.0f, 3.0f}, ys[2] = {-1.0f, 1.0f}, zs[2] = {5.0f, 6.0f};
    k.setCoordinates(xs, ys, zs);
    EXPECT_EQ(k.axisCoords[0][1], 1.0f);
    EXPECT_EQ(k.axisCoords[0][3], 0.5f);
    EXPECT_EQ(k.axisCoords[1][1], 0.5f);
    EXPECT_FLOAT_EQ(k.cellDiagonal, std::sqrt(4.0f + 4.0f + 1.0f));
    const float expected[6] = {0.0f, -1.0f, 5.0f, 3.0f, 1.0f, 6.0f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(k.bounds[i], expected[i]);
        EXPECT_EQ(k.clippedBounds[i], expected[i]);
    }
    EXPECT_FLOAT_EQ(k.opacityDistance, 0.1f * std::sqrt(9.0f + 4.0f + 1.0f));
}

TEST(SRSclTest, ContourLevelsAreTrimmedAndBracketed)
{
    const std::vector<std::uint32_t> words(8, 0u);
    struct Case
    {
        std::vector<float> in;
        int bits;  // 0: no contour field
        std::vector<float> levels;
    };
    const Case cases[] = {
        {{-3.0f, -1.0f, 2.0f, 300.0f, 400.0f}, 8, {-1.0f, 2.0f, 300.0f}},
        {{100.0f}, 8, {-100.0f, 100.0f, 410.0f}},
        {{5.0f, 10.0f}, 0, {-5.0f, 5.0f}},
    };
    for (const Case& c : cases) {
        SRScl k(3, 3, 3);
        if (c.bits) {
            ASSERT_TRUE(k.setContourField(c.bits, words.data()));
        }
        k.setContourLevels(c.in.data(), std::uint32_t(c.in.size()));
        ASSERT_EQ(k.contourLevelCount, c.levels.size());
        for (std::size_t i = 0; i < c.levels.size(); ++i) {
            EXPECT_EQ(k.contourLevels[2 * i], c.levels[i]);
            if (i + 1 < c.levels.size()) {
                EXPECT_FLOAT_EQ(k.contourLevels[2 * i + 1], 1.0f / (c.levels[i + 1] - c.levels[i]));
            }
        }
        // A new contour field drops the levels.
        k.setContourField(8, words.data());
        EXPECT_EQ(k.contourLevelCount, 0u);
        EXPECT_EQ(k.contourLevels, nullptr);
    }
}

// A kernel over a grid of 8-bit values with a 256-entry colour table that
// the test keeps alive.
struct VolumeFixture
{
    VolumeFixture(const Grid& grid, std::vector<float> table) : g(grid), words(pack(grid.raw, 8)), rgba(std::move(table)), k(grid.nx, grid.ny, grid.nz)
    {
        k.colorTable = rgba.empty() ? nullptr : rgba.data();
        k.colorCount = int(rgba.size() / 4);
        k.setSpacing(1.0f, 1.0f, 1.0f);
        EXPECT_TRUE(k.setValues(8, words.data()));
    }
    Grid g;
    std::vector<std::uint32_t> words;
    std::vector<float> rgba;
    SRScl k;
};

float trilinearAt(const Grid& g, const int cell[3], const float p[3])
{
    const float f[3] = {p[0] - float(cell[0]), p[1] - float(cell[1]), p[2] - float(cell[2])};
    float c[8];
    for (int q = 0; q < 8; ++q)
        c[q] = float(g.at(cell[0] + (q & 1), cell[1] + ((q >> 1) & 1), cell[2] + ((q >> 2) & 1)));
    return SRScl::trilinear(f, c);
}

TEST(SRSclTest, CompositingEqualsEveryCellsPreintegratedSegment)
{
    // Random values; values below 64 transparent, so whole nodes are
    // skipped, and every other entry of its own colour.
    const Grid g = randomGrid(9, 8, 7, 255u, 17);
    std::vector<float> table;
    for (int i = 0; i < 256; ++i)
        for (float c : {float(i) / 255.0f, 1.0f - float(i) / 255.0f, 0.5f, i < 64 ? 0.0f : 0.3f + 0.6f * float(i % 7) / 7.0f})
            table.push_back(c);
    VolumeFixture fx(g, table);
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    int stopped = 0;
    int skipped = 0;
    for (int ray = 0; ray < 300; ++ray) {
        const SRVec3 target{0.5f + 7.0f * u(rng), 0.5f + 6.0f * u(rng), 0.5f + 5.0f * u(rng)};
        SRVec3 dir{u(rng) - 0.5f, u(rng) - 0.5f, u(rng) - 0.5f};
        if (ray % 50 == 0)
            dir = {ray % 100 == 0 ? -0.0f : 0.0f, 1.0f, 0.3f};
        const SRVec3 origin = target - normalized(dir) * 20.0f;
        const float o[3] = {origin.x, origin.y, origin.z};
        const float d[3] = {normalized(dir).x, normalized(dir).y, normalized(dir).z};
        float colour[4] = {0, 0, 0, 0};
        float tFar = 100.0f;
        const std::uint32_t r = fx.k.traceComposite(o, d, 0.0f, tFar, colour);
        // The reference: every crossed cell's entry and exit values, looked
        // up as a pre-integrated pair and composited in double.
        float t0 = 0.0f, t1 = 100.0f;
        double acc[4] = {0, 0, 0, 0};
        double stopT = -1.0;
        float carried = -1.0f;
        bool ambiguous = false;
        if (intersectBox(origin, normalized(dir), {0, 0, 0}, {8, 7, 6}, t0, t1)) {
            const int lo[3] = {0, 0, 0}, hi[3] = {8, 7, 6};
            walkCells(origin, normalized(dir), std::max(t0, 0.0f), t1, lo, hi, {1, 1, 1}, 0,
                      [&](const int cell[3], float a, float b, int) {
                          if (b <= a)
                              return false;
                          float pa[3], pb[3];
                          for (int ax = 0; ax < 3; ++ax) {
                              pa[ax] = o[ax] + a * d[ax];
                              pb[ax] = o[ax] + b * d[ax];
                          }
                          SRFloat1 c[4];
                          // Cells meet where the ray crosses their face: the
                          // exit value is the next cell's entry value.
                          const float front = carried >= 0.0f ? carried : trilinearAt(g, cell, pa) / 255.0f;
                          carried = trilinearAt(g, cell, pb) / 255.0f;
                          fx.k.classifySegment(SRFloat1(front), SRFloat1(carried),
                                               SRFloat1((b - a) * fx.k.invCellDiagonal), c);
                          // A value or length within rounding of a bin edge
                          // may take either bin.
                          for (float bins : {front * 256.0f, carried * 256.0f, (b - a) * fx.k.invCellDiagonal * 64.0f})
                              ambiguous = ambiguous || std::abs(bins - std::round(bins)) < 1e-3f;
                          const double w = (1.0 - acc[3]) * c[3].v;
                          for (int ch = 0; ch < 3; ++ch)
                              acc[ch] += w * c[ch].v;
                          acc[3] += w;
                          if (acc[3] > 0.99) {
                              stopT = b;
                              return true;
                          }
                          return false;
                      });
        }
        if (ambiguous) {
            ++skipped;
            continue;
        }
        EXPECT_NEAR(colour[3], acc[3], 1e-4) << ray;
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(colour[ch], acc[3] > 0.0 ? acc[ch] / acc[3] : 0.0, 1e-4) << ray << " " << ch;
        EXPECT_EQ(r != 0, stopT >= 0.0) << ray;
        if (r != 0) {
            ++stopped;
            EXPECT_NEAR(tFar, stopT, 1e-4) << ray;
        } else {
            EXPECT_EQ(tFar, 100.0f);
        }
    }
    EXPECT_GT(stopped, 0);
    EXPECT_LT(skipped, 15);
}

TEST(SRSclTest, CompositingAlongALongRowEqualsEveryCellsSegment)
{
    // Rays along x on grid lines of a long row of random values, both ways:
    // each crosses 149 cells, so the march works out its planes ahead more
    // than once, and its cell values are node values, whose bins are exact.
    // A faint table keeps every ray going to the far side.
    const Grid g = randomGrid(150, 5, 5, 255u, 41);
    std::vector<float> table;
    for (int i = 0; i < 256; ++i)
        for (float c : {float(i) / 255.0f, 1.0f - float(i) / 255.0f, 0.5f, i < 64 ? 0.0f : 0.02f})
            table.push_back(c);
    VolumeFixture fx(g, table);
    for (int y = 1; y <= 3; ++y)
        for (int z = 1; z <= 3; ++z)
            for (const float sign : {1.0f, -1.0f}) {
                const float o[3] = {sign > 0.0f ? -10.0f : 159.0f, float(y), float(z)};
                const float d[3] = {sign, 0.0f, 0.0f};
                float colour[4] = {0, 0, 0, 0};
                float tFar = 500.0f;
                EXPECT_EQ(fx.k.traceComposite(o, d, 0.0f, tFar, colour), 0u);
                double acc[4] = {0, 0, 0, 0};
                for (int step = 0; step < 149; ++step) {
                    const int from = sign > 0.0f ? step : 149 - step;
                    const int to = sign > 0.0f ? step + 1 : 148 - step;
                    SRFloat1 c[4];
                    fx.k.classifySegment(SRFloat1(float(g.at(from, y, z)) / 255.0f),
                                         SRFloat1(float(g.at(to, y, z)) / 255.0f), SRFloat1(fx.k.invCellDiagonal), c);
                    const double w = (1.0 - acc[3]) * c[3].v;
                    for (int ch = 0; ch < 3; ++ch)
                        acc[ch] += w * c[ch].v;
                    acc[3] += w;
                }
                ASSERT_GT(acc[3], 0.05);
                EXPECT_NEAR(colour[3], acc[3], 1e-5) << y << " " << z << " " << sign;
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_NEAR(colour[ch], acc[ch] / acc[3], 1e-5) << y << " " << z << " " << sign << " " << ch;
            }
}

TEST(SRSclTest, UniformSlabHasItsClosedFormOpacity)
{
    // One colour everywhere: the root is a constant node and a path of
    // length L absorbs 1 - (1 - a)^(L / opacityDistance). 1 - a = 0.5 is a
    // power of two, whose fast logarithm is exact.
    const Grid g{9, 9, 9, std::vector<std::uint32_t>(729, 40u)};
    VolumeFixture fx(g, {0.2f, 0.6f, 0.9f, 0.5f});
    for (float y : {0.5f, 4.0f, 7.9f}) {
        const float o[3] = {-3.0f, y, 4.0f}, d[3] = {1.0f, 0.0f, 0.0f};
        float colour[4] = {0, 0, 0, 0};
        float tFar = 50.0f;
        EXPECT_EQ(fx.k.traceComposite(o, d, 0.0f, tFar, colour), 0u);
        const float expected = 1.0f - std::pow(0.5f, 8.0f / fx.k.opacityDistance);
        EXPECT_NEAR(colour[3], expected, 1e-3f) << y;
        EXPECT_NEAR(colour[1], 0.6f, 1e-5f);
        // A start inside the slab clips to [tNear, exit].
        float inside[4] = {0, 0, 0, 0};
        tFar = 50.0f;
        fx.k.traceComposite(o, d, 7.0f, tFar, inside);
        EXPECT_NEAR(inside[3], 1.0f - std::pow(0.5f, 4.0f / fx.k.opacityDistance), 1e-3f);
    }
    // A path of 1e-9 absorbs nothing in float: opacity 0 composited into a
    // record of opacity 0 leaves the colour 0 (the reciprocal of opacity 0
    // counts as 0), not 0/0.
    const float o[3] = {-1e-9f, 4.0f, 4.0f}, d[3] = {1.0f, 0.0f, 0.0f};
    float colour[4] = {0, 0, 0, 0};
    float tFar = 2e-9f;
    EXPECT_EQ(fx.k.traceComposite(o, d, 0.0f, tFar, colour), 0u);
    ASSERT_EQ(colour[3], 0.0f);
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_EQ(colour[ch], 0.0f) << ch;
}

TEST(SRSclTest, TransparentVolumeKeepsTheRecordAndOpaqueCellStopsAtItsExit)
{
    const Grid g = randomGrid(6, 6, 6, 255u, 4);
    std::vector<float> clear, opaque;
    for (int i = 0; i < 256; ++i) {
        for (float c : {0.3f, 0.3f, 0.3f, 0.0f})
            clear.push_back(c);
        for (float c : {float(i) / 255.0f, 0.5f, 0.5f, 1.0f})
            opaque.push_back(c);
    }
    const float o[3] = {-2.0f, 2.3f, 1.7f}, d[3] = {0.8f, 0.6f, 0.0f};
    {
        VolumeFixture fx(g, clear);
        float colour[4] = {0.1f, 0.2f, 0.3f, 0.4f};
        float tFar = 30.0f;
        EXPECT_EQ(fx.k.traceComposite(o, d, 0.0f, tFar, colour), 0u);
        EXPECT_EQ(colour[0], 0.1f);
        EXPECT_EQ(colour[3], 0.4f);
        EXPECT_EQ(tFar, 30.0f);
    }
    VolumeFixture fx(g, opaque);
    float colour[4] = {0, 0, 0, 0};
    float tFar = 30.0f;
    EXPECT_EQ(fx.k.traceComposite(o, d, 0.0f, tFar, colour), ~0u);
    // Entry at x = 0 (t = 2.5) in cell (0, 3, 1); it leaves through y = 4
    // (t = 2.83) before x = 1 (t = 3.75).
    const float tx = (1.0f - o[0]) / d[0];
    const float ty = (4.0f - o[1]) / d[1];
    EXPECT_NEAR(tFar, std::min(tx, ty), 1e-5f);
    EXPECT_NEAR(colour[3], 1.0f, 1e-6f);
}

// A cell switched off in the cell mask: compositing passes it by, as if the
// ray ended at its entry and started again at its exit with the colour so
// far; maximum intensity still reads it.
TEST(SRSclTest, MaskedCellIsSkippedByCompositingButNotByMaximumIntensity)
{
    // One row of eight cells; the points at x = 4 hold the row's peak.
    Grid g = randomGrid(9, 2, 2, 127u, 12);
    for (int y = 0; y < 2; ++y)
        for (int z = 0; z < 2; ++z)
            g.raw[std::size_t(4 + 9 * (y + 2 * z))] = 255u;
    std::vector<float> table;
    for (int i = 0; i < 256; ++i)
        for (float c : {float(i) / 255.0f, 0.5f, 1.0f - float(i) / 255.0f, 0.2f})
            table.push_back(c);
    const std::vector<std::uint32_t> mask{0xffu & ~(1u << 3), 0u};
    const float o[3] = {-1.0f, 0.5f, 0.5f}, d[3] = {1.0f, 0.0f, 0.0f};

    VolumeFixture fx(g, table);
    float before[4] = {0, 0, 0, 0};
    float tFar = 4.0f;
    ASSERT_EQ(fx.k.traceComposite(o, d, 0.0f, tFar, before), 0u);
    float both[4] = {before[0], before[1], before[2], before[3]};
    tFar = 20.0f;
    ASSERT_EQ(fx.k.traceComposite(o, d, 5.0f, tFar, both), 0u);
    float whole[4] = {0, 0, 0, 0};
    tFar = 20.0f;
    ASSERT_EQ(fx.k.traceComposite(o, d, 0.0f, tFar, whole), 0u);

    ASSERT_TRUE(fx.k.setCellMask(mask.data()));
    float masked[4] = {0, 0, 0, 0};
    tFar = 20.0f;
    ASSERT_EQ(fx.k.traceComposite(o, d, 0.0f, tFar, masked), 0u);
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_NEAR(masked[ch], both[ch], 1e-5f) << ch;
    // The skipped cell is opaque enough to show.
    EXPECT_GT(whole[3] - masked[3], 0.02f);

    VolumeFixture mip(g, {});
    mip.k.maxIntensity = 1;
    ASSERT_TRUE(mip.k.setCellMask(mask.data()));
    float colour[4] = {0, 0, 0, 0};
    tFar = 20.0f;
    EXPECT_EQ(mip.k.traceMaxIntensity(o, d, 0.0f, tFar, colour), 0u);
    EXPECT_EQ(colour[3], 1.0f);
}

// With a transparent table the tree alone answers: the cell values lie on
// pages made unreadable once the tree is built, and casts of 1, 4 and 8 rays
// still return with the record untouched. The same casts through an opaque
// table must read them and fault, which shows the pages are guarded.
TEST(SRSclTest, TransparentTableReadsNoCellValue)
{
    const Grid g = randomGrid(6, 6, 6, 255u, 4);
    const std::vector<std::uint32_t> words = pack(g.raw, 8);
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = (words.size() * sizeof(std::uint32_t) + page - 1) / page * page;
    void* guarded = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(guarded, MAP_FAILED);
    std::memcpy(guarded, words.data(), words.size() * sizeof(std::uint32_t));
    // Colours that follow the value, so that no node is one colour and only
    // the opacity can spare the cells.
    std::vector<float> clear, opaque;
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 4; ++c) {
            clear.push_back(c == 0 ? float(i) / 255.0f : c < 3 ? 0.3f : 0.0f);
            opaque.push_back(c == 0 ? float(i) / 255.0f : c < 3 ? 0.3f : 1.0f);
        }
    // Every ray crosses the volume; lanes of a packet from one eye.
    const auto castAll = [](const SRScl& k) {
        const float forward[3] = {0.8f, 0.6f, 0.0f};
        const float eye[3] = {-2.0f, 2.3f, 1.7f};
        bool untouched = true;
        for (int lanes : {1, 4, 8}) {
            float o[3][8], d[3][8], tNear[8] = {}, tFar[8], colour[4][8];
            std::uint32_t result[8];
            for (int l = 0; l < 8; ++l) {
                const float dir[3] = {0.8f, 0.6f - 0.05f * float(l), 0.1f * float(l % 3)};
                for (int a = 0; a < 3; ++a) {
                    o[a][l] = eye[a];
                    d[a][l] = dir[a];
                }
                tFar[l] = 30.0f;
                for (int c = 0; c < 4; ++c)
                    colour[c][l] = 0.25f;
            }
            if (lanes == 1) {
                const float origin[3] = {o[0][0], o[1][0], o[2][0]}, dir[3] = {d[0][0], d[1][0], d[2][0]};
                float c1[4] = {0.25f, 0.25f, 0.25f, 0.25f};
                untouched &= k.castRay(forward, origin, dir, 0.0f, tFar[0], c1, nullptr) == 0u && c1[3] == 0.25f;
            } else if (lanes == 4) {
                float o4[3][4], d4[3][4], c4[4][4];
                for (int l = 0; l < 4; ++l) {
                    for (int a = 0; a < 3; ++a) {
                        o4[a][l] = o[a][l];
                        d4[a][l] = d[a][l];
                    }
                    for (int c = 0; c < 4; ++c)
                        c4[c][l] = 0.25f;
                }
                k.castRay4(forward, o4, d4, tNear, tFar, c4, nullptr, result);
                for (int l = 0; l < 4; ++l)
                    untouched &= result[l] == 0u && c4[3][l] == 0.25f;
            } else {
                k.castRay8(forward, o, d, tNear, tFar, colour, nullptr, result);
                for (int l = 0; l < 8; ++l)
                    untouched &= result[l] == 0u && colour[3][l] == 0.25f;
            }
        }
        return untouched;
    };
    for (const bool transparent : {true, false}) {
        SRScl k(g.nx, g.ny, g.nz);
        const std::vector<float>& table = transparent ? clear : opaque;
        k.colorTable = table.data();
        k.colorCount = 256;
        k.setSpacing(1.0f, 1.0f, 1.0f);
        ASSERT_TRUE(k.setValues(8, static_cast<const std::uint32_t*>(guarded)));
        // Through the opaque table a cast that returns at all has read
        // nothing guarded: the child then exits 0, which fails that case.
        const auto guardedCasts = [&] {
            mprotect(guarded, bytes, PROT_NONE);
            const bool untouched = castAll(k);
            std::_Exit(transparent && !untouched ? 1 : 0);
        };
        if (transparent)
            EXPECT_EXIT(guardedCasts(), ::testing::ExitedWithCode(0), "");
        else
            EXPECT_EXIT(guardedCasts(), [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; }, "");
    }
    munmap(guarded, bytes);
}

// The integer node tests against the float ones for every code of each
// width: a colour per bin (so a range is one colour only within one bin)
// and lone transparent bins, each code paired with the first code of
// every bin, so a code given the wrong bin answers wrongly for some pair.
// Other bin counts, and scales changed after the values (NaN, infinite,
// negative, an offset past the codes), are checked with the code bins
// remade and left stale.
TEST(SRSclTest, RangeCodesAnswerAsTheFloatNodeTests)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        int bits;
        int bins;
        bool setScale;
        float scale;
        std::uint32_t offset;
        bool remade;
    };
    const Case cases[] = {
        {2, 256, false, 0.0f, 0, true},
        {4, 256, false, 0.0f, 0, true},
        {8, 256, false, 0.0f, 0, true},
        {16, 256, false, 0.0f, 0, true},
        {16, 37, false, 0.0f, 0, true},
        {8, 7, false, 0.0f, 0, true},
        {16, 256, true, inf, 0, true},
        {16, 256, true, nan, 0, true},
        {16, 256, true, -1.0f / 65535.0f, 0, true},
        {16, 256, true, 1.0f / 20000.0f, 30000, true},
        {8, 256, true, 1.0f / 100.0f, 300, true},
        {16, 256, true, 3.0f / 65535.0f, 0, false},
        {8, 256, true, inf, 0, false},
    };
    for (const Case& c : cases) {
        testing::Message what;
        what << c.bits << " bits, " << c.bins << " bins";
        if (c.setScale)
            what << ", scale " << c.scale << " offset " << c.offset << (c.remade ? " remade" : " stale");
        SCOPED_TRACE(what);
        const int n = 4;
        const std::uint32_t mask = c.bits == 16 ? 0xffffu : (1u << c.bits) - 1u;
        const Grid g = randomGrid(n, n, n, mask, 9);
        const std::vector<std::uint32_t> words = pack(g.raw, c.bits);
        std::vector<float> table;
        for (int i = 0; i < c.bins; ++i) {
            const bool clear = i % 3 == 1;
            const float rgba[4] = {float(i) / float(c.bins), 0.5f, float(i % 5) / 5.0f, clear ? 0.0f : 0.5f};
            table.insert(table.end(), rgba, rgba + 4);
        }
        SRScl k(n, n, n);
        k.valueBins = c.bins;
        k.maxValueBin = float(c.bins - 1);
        k.colorTable = table.data();
        k.colorCount = c.bins;
        k.updateRangeTables();
        ASSERT_TRUE(k.setValues(c.bits, words.data()));
        if (c.setScale) {
            k.valueScale = c.scale;
            k.valueOffset = c.offset;
        }
        if (c.remade)
            k.updateCodeBins();
        std::vector<std::uint32_t> partners{0u, mask};
        for (std::uint32_t code = 1, last = 0; code <= mask; ++code) {
            const std::uint32_t bin = std::uint32_t(k.rangeBin(k.normalised(float(code))));
            if (bin != std::uint32_t(k.rangeBin(k.normalised(float(last)))))
                partners.push_back(code);
            last = code;
        }
        const RangeCodes range = RangeCodes::of(k);
        const std::uint16_t lo[3] = {0, 0, 0};
        int wrong = 0;
        for (std::uint32_t code = 0; code <= mask; ++code)
            for (const std::uint32_t p : partners)
                for (const auto& [mn, mx] : {std::pair{code, p}, std::pair{p, code}}) {
                    const bool split = k.nodeNeedsSplit(lo, 0, mn, mx);
                    const bool clear = k.isTransparentRange(k.normalised(float(mn)), k.normalised(float(mx)));
                    wrong += range.needsSplit(k, lo, 0, mn, mx) != split;
                    wrong += range.isTransparent(k, mn, mx) != clear;
                }
        EXPECT_EQ(wrong, 0);
        // A cell mask: mixed nodes split on transparency, others by their
        // low cell.
        std::vector<std::uint32_t> cells(1, 0u);
        for (int q = 0; q < (n - 1) * (n - 1) * (n - 1); ++q)
            if (q % 3 != 1)
                cells[0] |= 1u << q;
        ASSERT_TRUE(k.setCellMask(cells.data()));
        const RangeCodes masked = RangeCodes::of(k);
        wrong = 0;
        for (std::uint64_t node = 0; node < 12; ++node)
            for (const std::uint16_t x : {0, 1, 2}) {
                const std::uint16_t cell[3] = {x, 1, 0};
                for (std::uint32_t code = 0; code <= mask; code += 1 + mask / 512)
                    for (const std::uint32_t p : partners)
                        wrong += masked.needsSplit(k, cell, node, code, p) != k.nodeNeedsSplit(cell, node, code, p);
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(SRSclTest, MaximumIntensityIsTheLargestValueAlongTheRay)
{
    const Grid g = randomGrid(9, 7, 8, 255u, 8);
    VolumeFixture fx(g, {});
    fx.k.maxIntensity = 1;
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int ray = 0; ray < 200; ++ray) {
        const SRVec3 target{0.5f + 7.0f * u(rng), 0.5f + 5.0f * u(rng), 0.5f + 6.0f * u(rng)};
        const SRVec3 dir = normalized({u(rng) - 0.5f, u(rng) - 0.5f, u(rng) - 0.5f});
        const SRVec3 origin = target - dir * 20.0f;
        const float o[3] = {origin.x, origin.y, origin.z}, d[3] = {dir.x, dir.y, dir.z};
        float colour[4] = {-1, -1, -1, -1};
        float tFar = 100.0f;
        EXPECT_EQ(fx.k.castRay(d, o, d, 0.0f, tFar, colour, nullptr), 0u);
        EXPECT_EQ(tFar, 100.0f);
        // The entry value and every crossed cell's exit value.
        float t0 = 0, t1 = 0;
        ASSERT_TRUE(intersectBox(origin, dir, {0, 0, 0}, {8, 6, 7}, t0, t1));
        float best = -1.0f;
        const int lo[3] = {0, 0, 0}, hi[3] = {8, 6, 7};
        walkCells(origin, dir, t0, t1, lo, hi, {1, 1, 1}, 0, [&](const int cell[3], float a, float b, int) {
            float p[3];
            if (best < 0.0f) {
                for (int ax = 0; ax < 3; ++ax)
                    p[ax] = o[ax] + a * d[ax];
                best = trilinearAt(g, cell, p);
            }
            for (int ax = 0; ax < 3; ++ax)
                p[ax] = o[ax] + b * d[ax];
            best = std::max(best, trilinearAt(g, cell, p));
            return false;
        });
        EXPECT_NEAR(colour[3] * 255.0f, best, 2e-3f) << ray;
        EXPECT_EQ(colour[0], 1.0f);
    }
    // A known peak on a grid point of a non-uniform grid: a ray through it
    // sees exactly the peak, also when the first guess of the entry cell
    // misses.
    Grid peak{7, 5, 5, std::vector<std::uint32_t>(175, 10u)};
    peak.raw[5 + 7 * (2 + 5 * 2)] = 222u;
    VolumeFixture px(peak, {});
    const float xs[7] = {0.0f, 0.1f, 0.2f, 0.3f, 4.0f, 5.0f, 9.0f}, ys[5] = {0, 1, 2, 3, 4}, zs[5] = {0, 1, 2, 3, 4};
    px.k.setCoordinates(xs, ys, zs);
    px.k.maxIntensity = 1;
    for (float startX : {-1.0f, 0.25f, 4.5f}) {
        const float o[3] = {startX, 2.0f, 2.0f}, d[3] = {1.0f, 0.0f, 0.0f};
        float colour[4] = {0, 0, 0, 0};
        float tFar = 100.0f;
        px.k.traceMaxIntensity(o, d, 0.0f, tFar, colour);
        EXPECT_FLOAT_EQ(colour[3] * 255.0f, 222.0f) << startX;
    }
    // Starting behind the peak: the entry value, 222 / 4 + 10 * 3 / 4 at
    // x = 8 between the points at 5 and 9.
    const float o[3] = {8.0f, 2.0f, 2.0f}, d[3] = {1.0f, 0.0f, 0.0f};
    float colour[4] = {0, 0, 0, 0};
    float tFar = 100.0f;
    px.k.traceMaxIntensity(o, d, 0.0f, tFar, colour);
    EXPECT_FLOAT_EQ(colour[3] * 255.0f, 63.0f);
}

// Packets of rays from one eye through neighbouring targets, as the
// renderer casts them, with an axis-parallel lane of -0.0 now and then.
struct EyePacket
{
    float o[3][8];
    float d[3][8];
};

EyePacket eyePacket(std::mt19937& rng, int lanes, float spread)
{
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const SRVec3 centre{4.0f, 3.5f, 3.0f};
    const SRVec3 eye = centre + normalized({u(rng) - 0.5f, u(rng) - 0.5f, u(rng) - 0.5f}) * 15.0f;
    const SRVec3 base{0.5f + 7.0f * u(rng), 0.5f + 6.0f * u(rng), 0.5f + 5.0f * u(rng)};
    EyePacket p{};
    for (int l = 0; l < lanes; ++l) {
        SRVec3 target = base + SRVec3{spread * (u(rng) - 0.5f), spread * (u(rng) - 0.5f), spread * (u(rng) - 0.5f)};
        const bool parallel = l == 1 && u(rng) < 0.3f;
        if (parallel)
            target.x = eye.x;
        const SRVec3 d = normalized(target - eye);
        const float dl[3] = {parallel ? -0.0f : d.x, d.y, d.z};
        const float ol[3] = {eye.x, eye.y, eye.z};
        for (int a = 0; a < 3; ++a) {
            p.o[a][l] = ol[a];
            p.d[a][l] = dl[a];
        }
    }
    return p;
}

TEST(SRSclTest, SharedWalkPacketsEqualSingleRays)
{
    const Grid g = randomGrid(9, 8, 7, 255u, 17);
    std::vector<float> table;
    for (int i = 0; i < 256; ++i)
        for (float c : {float(i) / 255.0f, 1.0f - float(i) / 255.0f, 0.5f, i < 64 ? 0.0f : 0.2f + 0.5f * float(i % 7) / 7.0f})
            table.push_back(c);
    // A mask with a tenth of the cells off makes lanes recompute their
    // entry values.
    std::vector<std::uint32_t> mask((8 * 7 * 6 + 31) / 32, 0xffffffffu);
    std::mt19937 maskRng(5);
    for (int c = 0; c < 8 * 7 * 6; ++c)
        if (maskRng() % 10 == 0)
            mask[c / 32] &= ~(1u << (c % 32));
    struct Case
    {
        const char* name;
        bool masked;
        int lanes;
    };
    int stopped = 0;
    for (const Case& c : {Case{"4 lanes", false, 4}, Case{"8 lanes", false, 8}, Case{"8 lanes, masked", true, 8},
                          Case{"4 lanes, masked", true, 4}}) {
        SCOPED_TRACE(c.name);
        VolumeFixture fx(g, table);
        if (c.masked) {
            ASSERT_TRUE(fx.k.setCellMask(mask.data()));
        }
        std::mt19937 rng(31);
        for (int packet = 0; packet < 150; ++packet) {
            EyePacket p = eyePacket(rng, c.lanes, packet % 3 == 0 ? 6.0f : 1.5f);
            float t0[8] = {};
            float t1[8];
            float colour[4][8];
            for (int l = 0; l < 8; ++l) {
                t1[l] = 100.0f;
                for (int ch = 0; ch < 4; ++ch)
                    colour[ch][l] = 0.0f;
            }
            std::uint32_t result[8] = {};
            if (c.lanes == 4) {
                float o4[3][4], d4[3][4], c4[4][4];
                for (int l = 0; l < 4; ++l) {
                    for (int a = 0; a < 3; ++a) {
                        o4[a][l] = p.o[a][l];
                        d4[a][l] = p.d[a][l];
                    }
                    for (int ch = 0; ch < 4; ++ch)
                        c4[ch][l] = 0.0f;
                }
                fx.k.castRay4(p.d[0], o4, d4, t0, t1, c4, nullptr, result);
                for (int ch = 0; ch < 4; ++ch)
                    for (int l = 0; l < 4; ++l)
                        colour[ch][l] = c4[ch][l];
            } else {
                fx.k.castRay8(p.d[0], p.o, p.d, t0, t1, colour, nullptr, result);
            }
            for (int l = 0; l < c.lanes; ++l) {
                const float o[3] = {p.o[0][l], p.o[1][l], p.o[2][l]};
                const float d[3] = {p.d[0][l], p.d[1][l], p.d[2][l]};
                float single[4] = {0, 0, 0, 0};
                float t = 100.0f;
                const std::uint32_t r = fx.k.traceComposite(o, d, 0.0f, t, single);
                // The refined reciprocal may move an opacity across the stop
                // threshold only within its rounding.
                if (std::abs(single[3] - 0.99f) < 1e-4f)
                    continue;
                ASSERT_EQ(result[l], r) << packet << " lane " << l;
                stopped += r != 0;
                EXPECT_EQ(t1[l], t);
                for (int ch = 0; ch < 4; ++ch)
                    EXPECT_NEAR(colour[ch][l], single[ch], 1e-4f) << packet << " lane " << l << " " << ch;
            }
        }
    }
    EXPECT_GT(stopped, 0);
}

TEST(SRSclTest, MaximumIntensityPacketsEqualSingleRaysExactly)
{
    const Grid g = randomGrid(9, 8, 7, 255u, 8);
    std::vector<float> table;
    for (int i = 0; i < 256; ++i)
        for (float c : {float(i) / 255.0f, 0.25f, 0.5f, 0.75f})
            table.push_back(c);
    for (bool withTable : {false, true}) {
        SCOPED_TRACE(withTable);
        VolumeFixture fx(g, withTable ? table : std::vector<float>{});
        fx.k.maxIntensity = 1;
        std::mt19937 rng(3);
        int coherent = 0;
        for (int packet = 0; packet < 200; ++packet) {
            EyePacket p = eyePacket(rng, 4, packet % 2 ? 8.0f : 2.0f);
            // Every fifth packet mixes the signs outright.
            if (packet % 5 == 0)
                for (int a = 0; a < 3; ++a)
                    p.d[a][3] = -p.d[a][3];
            bool mixed = false;
            for (int a = 0; a < 3; ++a)
                for (int l = 1; l < 4; ++l)
                    mixed = mixed || std::signbit(p.d[a][l]) != std::signbit(p.d[a][0]);
            coherent += !mixed;
            float o4[3][4], d4[3][4], c4[4][4], t0[4] = {}, t1[4] = {100, 100, 100, 100};
            for (int l = 0; l < 4; ++l) {
                for (int a = 0; a < 3; ++a) {
                    o4[a][l] = p.o[a][l];
                    d4[a][l] = p.d[a][l];
                }
                for (int ch = 0; ch < 4; ++ch)
                    c4[ch][l] = -1.0f;
            }
            std::uint32_t result[4] = {7, 7, 7, 7};
            fx.k.castRay4(p.d[0], o4, d4, t0, t1, c4, nullptr, result);
            float singles[4][4];
            bool anyMet = false;
            for (int l = 0; l < 4; ++l) {
                const float o[3] = {p.o[0][l], p.o[1][l], p.o[2][l]};
                const float d[3] = {p.d[0][l], p.d[1][l], p.d[2][l]};
                std::fill(singles[l], singles[l] + 4, -1.0f);
                float t = 100.0f;
                fx.k.traceMaxIntensity(o, d, 0.0f, t, singles[l]);
                anyMet = anyMet || singles[l][3] != -1.0f;
            }
            for (int l = 0; l < 4; ++l) {
                float* single = singles[l];
                // One octant without a table: a lane that misses gets zeros
                // once another one meets the volume.
                if (!withTable && !mixed && anyMet && single[3] == -1.0f)
                    std::fill(single, single + 4, 0.0f);
                EXPECT_EQ(result[l], 0u);
                EXPECT_EQ(t1[l], 100.0f);
                for (int ch = 0; ch < 4; ++ch)
                    EXPECT_EQ(c4[ch][l], single[ch]) << packet << " lane " << l << " " << ch;
            }
        }
        EXPECT_GT(coherent, 100);
    }
}

TEST(SRSclTest, PacketsLeaveATransparentVolumeAloneAndStopInAnOpaqueFirstCell)
{
    const Grid g = randomGrid(6, 6, 6, 255u, 4);
    std::vector<float> clear, opaque;
    for (int i = 0; i < 256; ++i) {
        for (float c : {0.3f, 0.3f, 0.3f, 0.0f})
            clear.push_back(c);
        for (float c : {float(i) / 255.0f, 0.5f, 0.5f, 1.0f})
            opaque.push_back(c);
    }
    // Eight rays from one point entering at x = 0 in the cell of y 3, z 1.
    float o[3][8], d[3][8], t0[8] = {}, t1[8], c[4][8];
    for (int l = 0; l < 8; ++l) {
        const float dl[3] = {0.8f, 0.6f - 0.01f * float(l), 0.01f * float(l)};
        const float ol[3] = {-2.0f, 2.3f, 1.7f};
        for (int a = 0; a < 3; ++a) {
            o[a][l] = ol[a];
            d[a][l] = dl[a];
        }
    }
    const auto reset = [&] {
        for (int l = 0; l < 8; ++l) {
            t1[l] = 30.0f;
            for (int ch = 0; ch < 4; ++ch)
                c[ch][l] = 0.1f * float(ch + 1);
        }
    };
    std::uint32_t r[8];
    {
        VolumeFixture fx(g, clear);
        reset();
        fx.k.traceComposite8(o, d, t0, t1, c, r);
        for (int l = 0; l < 8; ++l) {
            EXPECT_EQ(r[l], 0u);
            EXPECT_EQ(t1[l], 30.0f);
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_EQ(c[ch][l], 0.1f * float(ch + 1));
        }
    }
    VolumeFixture fx(g, opaque);
    reset();
    fx.k.traceComposite8(o, d, t0, t1, c, r);
    for (int l = 0; l < 8; ++l) {
        EXPECT_EQ(r[l], ~0u);
        const float tx = (1.0f - o[0][l]) / d[0][l];
        const float ty = (4.0f - o[1][l]) / d[1][l];
        const float tz = d[2][l] > 0.0f ? (2.0f - o[2][l]) / d[2][l] : 1e30f;
        EXPECT_NEAR(t1[l], std::min({tx, ty, tz}), 1e-5f) << l;
        EXPECT_NEAR(c[3][l], 1.0f, 1e-6f);
    }
}

// r0 - |x - c| on 33^3 points, as 16-bit values 2000 + 100 (r0 - |x - c|)
// with isoValue 2000: the surface is the sphere of radius r0 around c.
struct Ball
{
    Ball() : g{33, 33, 33, std::vector<std::uint32_t>(33 * 33 * 33)}
    {
        for (int z = 0; z < 33; ++z)
            for (int y = 0; y < 33; ++y)
                for (int x = 0; x < 33; ++x) {
                    const double r = std::sqrt(double((x - 16) * (x - 16) + (y - 16) * (y - 16) + (z - 16) * (z - 16)));
                    g.raw[x + 33 * (y + 33 * z)] = std::uint32_t(std::lround(2000.0 + 100.0 * (r0 - r)));
                }
        words = pack(g.raw, 16);
        k.setValues(16, words.data());
        k.isoValue = 2000.0f;
    }
    static constexpr double r0 = 10.0;
    Grid g;
    std::vector<std::uint32_t> words;
    SRScl k{33, 33, 33};
};

TEST(SRSclTest, IsoSurfacePacketsEqualSingleRays)
{
    Ball ball;
    std::mt19937 rng(12);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    int hits = 0;
    for (int probe = 0; probe < 2; ++probe) {
        ball.k.probeOnly = std::uint8_t(probe);
        for (int packet = 0; packet < 120; ++packet) {
            const int lanes = packet % 2 ? 8 : 4;
            const SRVec3 centre{16.0f, 16.0f, 16.0f};
            const SRVec3 eye = centre + normalized({u(rng) - 0.5f, u(rng) - 0.5f, u(rng) - 0.5f}) * 40.0f;
            const SRVec3 base = centre + SRVec3{u(rng) - 0.5f, u(rng) - 0.5f, u(rng) - 0.5f} * 22.0f;
            float o[3][8], d[3][8], t0[8] = {}, t1[8], c[4][8], n[3][8];
            for (int l = 0; l < 8; ++l) {
                const SRVec3 target = base + SRVec3{u(rng) - 0.5f, u(rng) - 0.5f, u(rng) - 0.5f} * 3.0f;
                SRVec3 dir = normalized(target - eye);
                // Some packets reverse one lane: mixed signs.
                if (packet % 7 == 0 && l == 2)
                    dir = dir * -1.0f;
                const float ol[3] = {eye.x, eye.y, eye.z};
                const float dl[3] = {dir.x, dir.y, dir.z};
                for (int a = 0; a < 3; ++a) {
                    o[a][l] = ol[a];
                    d[a][l] = dl[a];
                    n[a][l] = -7.0f;
                }
                // Probing looks at the distance of the ball's front.
                t1[l] = probe ? 40.0f - 10.0f + 2.0f * (u(rng) - 0.5f) : 100.0f;
                for (int ch = 0; ch < 4; ++ch)
                    c[ch][l] = -3.0f;
            }
            const float forward[3] = {d[0][0], d[1][0], d[2][0]};
            std::uint32_t r[8] = {};
            const float tStart[8] = {t1[0], t1[1], t1[2], t1[3], t1[4], t1[5], t1[6], t1[7]};
            if (lanes == 4) {
                float o4[3][4], d4[3][4], c4[4][4], n4[3][4];
                for (int l = 0; l < 4; ++l) {
                    for (int a = 0; a < 3; ++a) {
                        o4[a][l] = o[a][l];
                        d4[a][l] = d[a][l];
                        n4[a][l] = n[a][l];
                    }
                    for (int ch = 0; ch < 4; ++ch)
                        c4[ch][l] = c[ch][l];
                }
                ball.k.castRay4(forward, o4, d4, t0, t1, c4, n4, r);
                for (int l = 0; l < 4; ++l) {
                    for (int a = 0; a < 3; ++a)
                        n[a][l] = n4[a][l];
                    for (int ch = 0; ch < 4; ++ch)
                        c[ch][l] = c4[ch][l];
                }
            } else {
                ball.k.castRay8(forward, o, d, t0, t1, c, n, r);
            }
            for (int l = 0; l < lanes; ++l) {
                const float ol[3] = {o[0][l], o[1][l], o[2][l]};
                const float dl[3] = {d[0][l], d[1][l], d[2][l]};
                float cs[4] = {-3.0f, -3.0f, -3.0f, -3.0f};
                float ns[4] = {-7.0f, -7.0f, -7.0f, 0.0f};
                float t = tStart[l];
                const bool single = ball.k.traceIsoSurface(forward, ol, dl, 0.0f, t, cs, ns);
                ASSERT_EQ(r[l] != 0, single) << packet << " lane " << l;
                hits += single;
                EXPECT_EQ(t1[l], t) << packet << " lane " << l;
                // Four lanes normalise with the 12-bit estimate; eight take
                // the exact root but do not turn the normal to the ray.
                const float dot = n[0][l] * dl[0] + n[1][l] * dl[1] + n[2][l] * dl[2];
                const float turn = lanes == 8 && single && !probe && dot >= 0.0f ? -1.0f : 1.0f;
                for (int a = 0; a < 3; ++a)
                    if (lanes == 4)
                        EXPECT_NEAR(n[a][l], ns[a], 2e-3f) << packet << " lane " << l;
                    else
                        EXPECT_EQ(n[a][l], turn * ns[a]) << packet << " lane " << l;
                for (int ch = 0; ch < 4; ++ch)
                    EXPECT_EQ(c[ch][l], cs[ch]) << packet << " lane " << l;
            }
        }
    }
    EXPECT_GT(hits, 400);
}

TEST(SRSclTest, IsoSurfaceOfABallHasItsDepthAndNormal)
{
    Ball ball;
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const float forward[3] = {0.0f, 0.0f, 1.0f};
    for (int ray = 0; ray < 200; ++ray) {
        const SRVec3 c{16.0f, 16.0f, 16.0f};
        const SRVec3 aim = c + SRVec3{u(rng), u(rng), u(rng)} * 5.0f;
        const SRVec3 dir = normalized({u(rng), u(rng), u(rng)});
        const SRVec3 origin = aim - dir * 30.0f;
        const float o[3] = {origin.x, origin.y, origin.z}, d[3] = {dir.x, dir.y, dir.z};
        float colour[4] = {0, 0, 0, 0};
        float normal[4] = {0, 0, 0, 7.0f};
        float tFar = 100.0f;
        ASSERT_EQ(ball.k.castRay(forward, o, d, 0.0f, tFar, colour, normal), ~0u) << ray;
        // |origin + t dir - c| = r0, the nearer root.
        const SRVec3 oc = origin - c;
        const double b = dot(oc, dir);
        const double t = -b - std::sqrt(b * b - (dot(oc, oc) - Ball::r0 * Ball::r0));
        EXPECT_NEAR(tFar, t, 0.05) << ray;
        const SRVec3 hit = origin + dir * float(t);
        const SRVec3 radial = normalized(hit - c);
        const double cosine = normal[0] * radial.x + normal[1] * radial.y + normal[2] * radial.z;
        // The interpolant's gradient is constant along each axis within a
        // cell, so on a sphere of radius r it tilts by up to about h / 2r
        // (2.9 degrees at ten cells) from the radius.
        EXPECT_GT(cosine, std::cos(4.0 * M_PI / 180.0)) << ray;
        EXPECT_EQ(normal[3], 7.0f);
    }
    // A ray that misses the ball writes nothing.
    const float o[3] = {-5.0f, 1.0f, 1.0f}, d[3] = {1.0f, 0.0f, 0.0f};
    float normal[4] = {9, 9, 9, 9};
    float tFar = 100.0f;
    EXPECT_EQ(ball.k.castRay(forward, o, d, 0.0f, tFar, nullptr, normal), 0u);
    EXPECT_EQ(tFar, 100.0f);
    EXPECT_EQ(normal[0], 9.0f);
}

TEST(SRSclTest, IsoSurfaceStartsInsideAndProbesOnlyTheFarPoint)
{
    Ball ball;
    const float forward[3] = {0.6f, 0.0f, 0.8f};
    // tNear inside the solid: hit at tNear with the negated view direction.
    const float o[3] = {0.0f, 16.0f, 16.0f}, d[3] = {1.0f, 0.0f, 0.0f};
    float colour[4] = {0, 0, 0, 0};
    float normal[4] = {0, 0, 0, 1};
    float tFar = 100.0f;
    ASSERT_TRUE(ball.k.traceIsoSurface(forward, o, d, 14.0f, tFar, colour, normal));
    EXPECT_EQ(tFar, 14.0f);
    EXPECT_FLOAT_EQ(normal[0], -0.6f);
    EXPECT_FLOAT_EQ(normal[2], -0.8f);
    // Probe only: a hit exactly when the point at tFar is solid; tFar stays
    // and no normal is written.
    ball.k.probeOnly = 1;
    for (const float far : {16.0f, 9.0f, 40.0f}) {
        float n[4] = {5, 5, 5, 5};
        float t = far;
        const bool hit = ball.k.traceIsoSurface(forward, o, d, 0.0f, t, colour, n);
        EXPECT_EQ(hit, std::abs(far - 16.0f) < Ball::r0) << far;
        EXPECT_EQ(t, far);
        EXPECT_EQ(n[0], 5.0f);
    }
}

TEST(SRSclTest, ContourLinesFollowTheLevels)
{
    // A contour field of z * 10 (8 bits) on a 4^3 grid; levels 0, 15, 30.
    Grid g{4, 4, 4, std::vector<std::uint32_t>(64)};
    Grid lines = g;
    for (int z = 0; z < 4; ++z)
        for (int i = 0; i < 16; ++i) {
            g.raw[z * 16 + i] = 100;
            lines.raw[z * 16 + i] = std::uint32_t(z * 10);
        }
    const auto v = pack(g.raw, 8), l = pack(lines.raw, 8);
    SRScl k(4, 4, 4);
    ASSERT_TRUE(k.setValues(8, v.data()));
    ASSERT_TRUE(k.setContourField(8, l.data()));
    const float levels[3] = {0.0f, 15.0f, 30.0f};
    k.setContourLevels(levels, 3);
    k.uniformColor[0] = k.uniformColor[1] = k.uniformColor[2] = 1.0f;
    k.lineColour[0] = 0.5f;
    struct Case
    {
        float fz;     // local z in cell z = 1, contour value 10 + 10 fz
        float red;    // expected R
    };
    // The levels become 0, 15, 30 and the mirrored 480. b, the distance to
    // the nearest level in gaps of 15: 15 (fz 0.5) lies on a level, 10
    // (fz 0) a third of a gap away; 16.125 at b = 0.075 is half way through
    // the fade, 15.4 within the line width.
    const Case cases[] = {{0.5f, 0.5f}, {0.0f, 1.0f}, {0.6125f, 0.75f}, {0.54f, 0.5f}};
    for (const Case& c : cases) {
        const std::uint16_t cell[3] = {1, 1, 1};
        const float f[3] = {0.5f, 0.5f, c.fz};
        float colour[4];
        k.surfaceColour(cell, f, 100.0f, colour);
        EXPECT_NEAR(colour[0], c.red, 1e-4f) << c.fz;
        EXPECT_EQ(colour[3], 1.0f);
    }
    // Without levels the lines are periodic: every 4 units from offset 0.
    k.setContourLevels(nullptr, 0);
    k.lineSpacing = 4.0f;
    k.lineFrequency = 0.25f;
    const std::uint16_t cell[3] = {1, 1, 1};
    const float on[3] = {0.5f, 0.5f, 0.2f};  // 12: a line
    const float off[3] = {0.5f, 0.5f, 0.4f};  // 14: half way
    float colour[4];
    k.surfaceColour(cell, on, 100.0f, colour);
    EXPECT_NEAR(colour[0], 0.5f, 1e-5f);
    k.surfaceColour(cell, off, 100.0f, colour);
    EXPECT_NEAR(colour[0], 1.0f, 1e-5f);
}

// A table of a single level has no interval to measure a line in: it draws
// none (and reads no level past its one). Such a table arises from levels
// set while no contour field is installed; the field is put in place here
// directly, as setContourField would drop the table.
TEST(SRSclTest, ASingleContourLevelDrawsNoLines)
{
    Grid g{4, 4, 4, std::vector<std::uint32_t>(64, 100u)};
    Grid lines{4, 4, 4, std::vector<std::uint32_t>(64)};
    for (int z = 0; z < 4; ++z)
        for (int i = 0; i < 16; ++i)
            lines.raw[z * 16 + i] = std::uint32_t(z * 10);
    const auto v = pack(g.raw, 8), l = pack(lines.raw, 8);
    SRScl k(4, 4, 4);
    ASSERT_TRUE(k.setValues(8, v.data()));
    k.uniformColor[0] = k.uniformColor[1] = k.uniformColor[2] = 1.0f;
    k.lineColour[0] = 0.5f;
    const std::uint16_t cell[3] = {1, 1, 1};
    struct Case
    {
        std::vector<float> levels;
        std::uint32_t count;
        float red;  // at the contour value 10, on the middle level of the two-level case
    };
    const Case cases[] = {{{0.0f}, 1u, 1.0f}, {{-10.0f, 10.0f}, 2u, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        ASSERT_FALSE(k.setContourField(8, nullptr));  // no field: levels are kept against mask 0
        k.setContourLevels(c.levels.data(), std::uint32_t(c.levels.size()));
        ASSERT_EQ(k.contourLevelCount, c.count);
        k.contourField = l.data();
        k.contourBits = 8;
        k.contourShift = 3;
        k.contourMask = 255;
        for (const float fz : {0.0f, 0.5f, 1.0f}) {
            const float f[3] = {0.5f, 0.5f, fz};
            float colour[4] = {0, 0, 0, 0};
            k.surfaceColour(cell, f, 100.0f, colour);
            EXPECT_EQ(colour[3], 1.0f);
            if (fz == 0.0f) {
                EXPECT_NEAR(colour[0], c.red, 1e-6f) << fz;
            }
            if (c.count == 1) {
                EXPECT_EQ(colour[0], 1.0f) << fz;
            }
        }
    }
}

TEST(SRSclTest, PacketsThroughTheKindDispatchEqualSingleRays)
{
    Ball ball;
    const float forward[3] = {0.0f, 0.0f, 1.0f};
    alignas(16) float ox[8], oy[8], oz[8], dx[8], dy[8], dz[8];
    for (int l = 0; l < 8; ++l) {
        ox[l] = l % 2 ? -3.0f : 40.0f;
        oy[l] = 14.0f + 0.5f * float(l);
        oz[l] = 16.3f;
        dx[l] = l % 2 ? 1.0f : -1.0f;
        dy[l] = 0.01f * float(l);
        dz[l] = l == 3 ? -0.0f : 0.02f;
    }
    const SRFloat8 origin[3] = {SRFloat8(SRFloat4(ox[0], ox[1], ox[2], ox[3]), SRFloat4(ox[4], ox[5], ox[6], ox[7])),
                                SRFloat8(SRFloat4(oy[0], oy[1], oy[2], oy[3]), SRFloat4(oy[4], oy[5], oy[6], oy[7])),
                                SRFloat8(SRFloat4(oz[0], oz[1], oz[2], oz[3]), SRFloat4(oz[4], oz[5], oz[6], oz[7]))};
    const SRFloat8 dir[3] = {SRFloat8(SRFloat4(dx[0], dx[1], dx[2], dx[3]), SRFloat4(dx[4], dx[5], dx[6], dx[7])),
                             SRFloat8(SRFloat4(dy[0], dy[1], dy[2], dy[3]), SRFloat4(dy[4], dy[5], dy[6], dy[7])),
                             SRFloat8(SRFloat4(dz[0], dz[1], dz[2], dz[3]), SRFloat4(dz[4], dz[5], dz[6], dz[7]))};
    SRFloat8 tmax(100.0f);
    SRFloat8 colour[4];
    SRFloat8 normal[3];
    const SRKrnl& base = ball.k;
    const SRFloat8 mask = base.castRay(forward, origin, dir, SRFloat8(0.0f), tmax, colour, normal);
    for (int l = 0; l < 8; ++l) {
        const float o[3] = {ox[l], oy[l], oz[l]}, d[3] = {dx[l], dy[l], dz[l]};
        float c[4] = {0, 0, 0, 0};
        float n[4] = {0, 0, 0, 0};
        float t = 100.0f;
        const std::uint32_t r = ball.k.castRay(forward, o, d, 0.0f, t, c, n);
        EXPECT_EQ(std::uint32_t(mask.intLane(l)), r) << l;
        EXPECT_EQ(tmax[l], t);
        EXPECT_EQ(normal[0][l], n[0]);
        EXPECT_EQ(colour[3][l], c[3]);
    }
    // With the maximum intensity on, a normal record still asks for the
    // surface, one ray or four.
    ball.k.maxIntensity = 1;
    SRFloat4 tmax4(100.0f);
    SRFloat4 normal4[3];
    SRFloat4 surface4[4];
    const SRFloat4 origin4[3] = {origin[0].lo, origin[1].lo, origin[2].lo};
    const SRFloat4 dir4[3] = {dir[0].lo, dir[1].lo, dir[2].lo};
    const SRFloat4 hit4 = base.castRay(forward, origin4, dir4, SRFloat4(0.0f), tmax4, surface4, normal4);
    int hits = 0;
    for (int l = 0; l < 4; ++l) {
        const float o[3] = {ox[l], oy[l], oz[l]}, d[3] = {dx[l], dy[l], dz[l]};
        float c[4] = {0, 0, 0, 0};
        float n[4] = {0, 0, 0, 0};
        float t = 100.0f;
        EXPECT_EQ(ball.k.castRay(forward, o, d, 0.0f, t, c, n), std::uint32_t(mask.intLane(l))) << l;
        EXPECT_EQ(t, tmax[l]) << l;
        EXPECT_EQ(std::uint32_t(hit4.intLane(l)), std::uint32_t(mask.intLane(l))) << l;
        EXPECT_EQ(tmax4[l], tmax[l]) << l;
        hits += mask.intLane(l) != 0;
    }
    EXPECT_GT(hits, 0);
    // Without a normal four rays take the maximum and eight rays composite.
    SRFloat4 colour4[4];
    SRFloat8 colour8[4];
    tmax4 = SRFloat4(100.0f);
    tmax = SRFloat8(100.0f);
    base.castRay(forward, origin4, dir4, SRFloat4(0.0f), tmax4, colour4, nullptr);
    base.castRay(forward, origin, dir, SRFloat8(0.0f), tmax, colour8, nullptr);
    for (int l = 0; l < 4; ++l) {
        const float o[3] = {ox[l], oy[l], oz[l]}, d[3] = {dx[l], dy[l], dz[l]};
        float peak[4] = {0, 0, 0, 0};
        float mixed[4] = {0, 0, 0, 0};
        float t = 100.0f;
        ball.k.traceMaxIntensity(o, d, 0.0f, t, peak);
        ball.k.traceComposite(o, d, 0.0f, t, mixed);
        EXPECT_EQ(colour4[3][l], peak[3]) << l;
        EXPECT_EQ(colour8[3][l], mixed[3]) << l;
        EXPECT_NE(peak[3], mixed[3]);
    }
    // Four rays of one octant without a colour table: a lane that misses the
    // volume gets zeros once another lane meets it.
    const SRFloat4 one[3] = {SRFloat4(-3.0f), SRFloat4(16.0f, 16.0f, 60.0f, 16.0f), SRFloat4(16.0f)};
    const SRFloat4 along[3] = {SRFloat4(1.0f), SRFloat4(0.0f), SRFloat4(0.0f)};
    SRFloat4 c4[4] = {SRFloat4(0.5f), SRFloat4(0.5f), SRFloat4(0.5f), SRFloat4(0.5f)};
    tmax4 = SRFloat4(100.0f);
    base.castRay(forward, one, along, SRFloat4(0.0f), tmax4, c4, nullptr);
    EXPECT_EQ(c4[3][2], 0.0f);
    EXPECT_EQ(c4[0][2], 0.0f);
    EXPECT_NEAR(c4[3][0] * 65535.0f, 3000.0f, 1.0f);
}

TEST(SRSclTest, IsoSurfaceOfALinearRampHitsWhereTheRampCrossesTheThreshold)
{
    // Values 100 x the point's x coordinate on uneven x points: the
    // interpolant is linear along x, so the surface of 250 lies at x = 2.5
    // (inside the cell from 1 to 3) for either solid side, and a start on
    // the solid side hits at the entry face.
    const float xs[9] = {0, 1, 3, 4, 5, 6, 7, 8, 10};
    const float ys[3] = {0, 1, 2};
    SRScl k(9, 3, 3);
    k.setCoordinates(xs, ys, ys);
    std::vector<std::uint32_t> raw(9 * 3 * 3);
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = std::uint32_t(100.0f * xs[i % 9]);
    const std::vector<std::uint32_t> words = pack(raw, 16);
    ASSERT_TRUE(k.setValues(16, words.data()));
    const float forward[3] = {0.0f, 0.0f, 1.0f};
    struct Way
    {
        float t;
        float n1;  // x of the single and 4-ray normal, turned to face the ray
        float n8;  // x of the 8-ray normal, left as found
    };
    const struct
    {
        const char* name;
        bool above, below;
        float iso;
        bool hits;
        Way up, down;  // along +x from x = -5, along -x from x = 15
    } cases[] = {
        {"solid above", true, false, 250.0f, true, {7.5f, -1, -1}, {5.0f, 1, 1}},
        {"solid below", false, true, 250.0f, true, {5.0f, -1, -1}, {12.5f, 1, -1}},
        {"two-sided", false, false, 250.0f, true, {7.5f, -1, -1}, {12.5f, 1, -1}},
        {"both sides", true, true, 250.0f, true, {5.0f, -1, -1}, {5.0f, 1, 1}},
        {"two-sided, out of range", false, false, 1500.0f, false, {}, {}},
        {"solid above, out of range", true, false, 1500.0f, false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        k.solidAbove = c.above;
        k.solidBelow = c.below;
        k.isoValue = c.iso;
        alignas(16) float o[3][8], d[3][8], tNear[8], tFar[8], colour[4][8], normal[4][8];
        for (int l = 0; l < 8; ++l) {
            const bool down = l % 2;
            o[0][l] = down ? 15.0f : -5.0f;
            o[1][l] = 0.2f + 0.2f * float(l / 2);
            o[2][l] = 1.5f;
            d[0][l] = down ? -1.0f : 1.0f;
            d[1][l] = d[2][l] = 0.0f;
            tNear[l] = 0.0f;
            tFar[l] = 100.0f;
            for (int r = 0; r < 4; ++r)
                colour[r][l] = 0.0f, normal[r][l] = 9.0f;
        }
        for (int l = 0; l < 2; ++l) {
            const Way& w = l ? c.down : c.up;
            const float oo[3] = {o[0][l], o[1][l], o[2][l]}, dd[3] = {d[0][l], d[1][l], d[2][l]};
            float t = 100.0f, col[4] = {}, n[4] = {9, 9, 9, 9};
            EXPECT_EQ(k.castRay(forward, oo, dd, 0.0f, t, col, n), c.hits ? ~0u : 0u) << l;
            EXPECT_FLOAT_EQ(t, c.hits ? w.t : 100.0f) << l;
            EXPECT_EQ(n[0], c.hits ? w.n1 : 9.0f) << l;
            EXPECT_EQ(n[1], c.hits ? 0.0f : 9.0f) << l;
            EXPECT_EQ(n[3], 9.0f) << l;
        }
        // Four rays of one direction share the walk; eight of both
        // directions take per-lane signs.
        for (int down = 0; down < 2; ++down) {
            alignas(16) float o4[3][4], d4[3][4], t4[4], c4[4][4], n4[4][4];
            std::uint32_t r4[4];
            for (int l = 0; l < 4; ++l) {
                for (int a = 0; a < 3; ++a)
                    o4[a][l] = o[a][2 * l + down], d4[a][l] = d[a][2 * l + down];
                t4[l] = 100.0f;
                for (int r = 0; r < 4; ++r)
                    c4[r][l] = 0.0f, n4[r][l] = 9.0f;
            }
            k.castRay4(forward, o4, d4, tNear, t4, c4, n4, r4);
            const Way& w = down ? c.down : c.up;
            for (int l = 0; l < 4; ++l) {
                EXPECT_EQ(r4[l], c.hits ? ~0u : 0u) << down << l;
                EXPECT_FLOAT_EQ(t4[l], c.hits ? w.t : 100.0f) << down << l;
                EXPECT_NEAR(n4[0][l], c.hits ? w.n1 : 9.0f, 1e-3f) << down << l;
            }
        }
        std::uint32_t r8[8];
        k.castRay8(forward, o, d, tNear, tFar, colour, normal, r8);
        for (int l = 0; l < 8; ++l) {
            const Way& w = l % 2 ? c.down : c.up;
            EXPECT_EQ(r8[l], c.hits ? ~0u : 0u) << l;
            EXPECT_FLOAT_EQ(tFar[l], c.hits ? w.t : 100.0f) << l;
            EXPECT_EQ(normal[0][l], c.hits ? w.n8 : 9.0f) << l;
            EXPECT_EQ(normal[3][l], 9.0f) << l;
        }
    }
}

TEST(SRSclTest, IsoSurfaceSearchTakesTheFirstOfThreeCrossingsInACell)
{
    // Along the cell's diagonal the corners give 1000 - 1000 (u - 0.3)
    // (u - 0.6) (u - 0.9): a falling cubic that crosses 1000 three times.
    // Three steps of false position put the first crossing at u = 0.342.
    SRScl k(2, 2, 2);
    const std::vector<std::uint32_t> words = pack({1162, 832, 832, 1102, 832, 1102, 1102, 972}, 16);
    ASSERT_TRUE(k.setValues(16, words.data()));
    k.isoValue = 1000.0f;
    const float forward[3] = {0.0f, 0.0f, 1.0f};
    const float o[3] = {-1.0f, -1.0f, -1.0f}, d[3] = {1.0f, 1.0f, 1.0f};
    for (const bool below : {false, true}) {
        SCOPED_TRACE(below ? "solid below" : "two-sided");
        k.solidAbove = 0;
        k.solidBelow = below;
        float t = 100.0f, colour[4] = {}, normal[4] = {};
        ASSERT_EQ(k.castRay(forward, o, d, 0.0f, t, colour, normal), ~0u);
        EXPECT_NEAR(t, 1.342f, 1e-3f);
        EXPECT_NEAR(k.firstCubicCrossing(-1.0f, 1.8f, -0.99f, 0.162f), 0.342f, 1e-3f);
    }
}

}  // namespace
}  // namespace scltest
}  // namespace tessaro
