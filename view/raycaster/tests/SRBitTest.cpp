#include "view/raycaster/SRBit.h"

#include "view/raycaster/SRBitField.h"
#include "view/raycaster/SRFloat.h"
#include "view/raycaster/SRRndr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace tessaro {
namespace {

// Values packed b bits each, x fastest, least significant first.
std::vector<std::uint32_t> packBits(const std::vector<std::uint32_t>& values, int bits)
{
    std::vector<std::uint32_t> words((values.size() * std::size_t(bits) + 31) / 32 + 1, 0u);
    for (std::size_t i = 0; i < values.size(); ++i)
        words[i * bits / 32] |= values[i] << (i * bits % 32);
    return words;
}

// A table of n entries whose red is the index, so a colour names its value.
std::vector<float> indexTable(int n, float alpha = 0.5f)
{
    std::vector<float> t;
    for (int i = 0; i < n; ++i)
        for (float c : {float(i), 0.25f, 0.75f, alpha})
            t.push_back(c);
    return t;
}

struct Volume
{
    int n[3];
    int bits;
    std::vector<std::uint32_t> values;
    std::vector<std::uint32_t> words;

    Volume(int nx, int ny, int nz, int b, std::vector<std::uint32_t> v)
        : n{nx, ny, nz}, bits(b), values(std::move(v)), words(packBits(values, b))
    {
    }
};

// Random values with runs: a tenth of the voxels set, and a solid block.
Volume randomVolume(int nx, int ny, int nz, int bits, unsigned seed)
{
    std::mt19937 rng(seed);
    const std::uint32_t mask = bits == 32 ? ~0u : (1u << bits) - 1u;
    std::vector<std::uint32_t> v(std::size_t(nx) * ny * nz, 0u);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                std::uint32_t value = 0;
                if (rng() % 10 == 0)
                    value = 1u + rng() % mask;
                if (x < nx / 2 && y < ny / 3 && z >= nz / 2)
                    value = mask;
                // Small volumes: every other voxel on a checkerboard.
                if (nx * ny * nz < 64 && (x + y + z) % 2 == 0)
                    value = mask;
                v[(std::size_t(z) * ny + y) * nx + x] = value;
            }
    return Volume(nx, ny, nz, bits, std::move(v));
}

// The tree as defined, walked recursively over the voxels: every internal
// node's OR and "not all equal".
struct TreeCheck
{
    const Volume& vol;
    const SRBit& k;
    int wrongValues = 0;
    int wrongMixed = 0;
    std::uint64_t nodes = 0;

    std::uint32_t value(int x, int y, int z) const
    {
        return vol.values[(std::size_t(z) * vol.n[1] + y) * vol.n[0] + x];
    }

    void visit(std::uint64_t node, const int lo[3], const int hi[3])
    {
        const int ext[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
        if (std::int64_t(ext[0]) * ext[1] * ext[2] <= 1)
            return;
        std::uint32_t orValue = 0;
        bool mixed = false;
        for (int z = lo[2]; z < hi[2]; ++z)
            for (int y = lo[1]; y < hi[1]; ++y)
                for (int x = lo[0]; x < hi[0]; ++x) {
                    orValue |= value(x, y, z);
                    mixed = mixed || value(x, y, z) != value(lo[0], lo[1], lo[2]);
                }
        ++nodes;
        wrongValues += k.nodeValue(node) != orValue;
        wrongMixed += k.nodeIsMixed(node) != mixed;
        int a = 0;
        if (ext[1] > ext[a])
            a = 1;
        if (ext[2] > ext[a])
            a = 2;
        const int mid = (lo[a] + hi[a]) / 2;
        int lowerHi[3] = {hi[0], hi[1], hi[2]};
        int upperLo[3] = {lo[0], lo[1], lo[2]};
        lowerHi[a] = mid;
        upperLo[a] = mid;
        const std::uint64_t lowerCount = std::uint64_t(mid - lo[a]) * ext[(a + 1) % 3] * ext[(a + 2) % 3];
        visit(node + 1, lo, lowerHi);
        visit(node + lowerCount, upperLo, hi);
    }
};

TEST(SRBitTest, TreeNodesHoldTheOrAndTheMixedBitOfTheirVoxels)
{
    const Volume vol = randomVolume(33, 17, 9, 4, 11);
    std::vector<std::vector<std::uint32_t>> bytes;
    for (int threads : {1, 2, 3, 8}) {
        SRBit k;
        k.threadCount = threads;
        ASSERT_TRUE(k.setVolume(vol.n, vol.words.data(), 4));
        TreeCheck check{vol, k};
        const int lo[3] = {0, 0, 0};
        check.visit(1, lo, vol.n);
        EXPECT_EQ(check.nodes, 33u * 17u * 9u - 1u);
        EXPECT_EQ(check.wrongValues, 0) << threads;
        EXPECT_EQ(check.wrongMixed, 0) << threads;
        // Entries 0 .. V - 1 of both arrays, byte for byte.
        std::vector<std::uint32_t> entries;
        for (std::uint64_t n = 0; n < k.voxelCount; ++n)
            entries.push_back(k.nodeValue(n) | (std::uint32_t(k.nodeIsMixed(n)) << 31));
        bytes.push_back(entries);
    }
    for (std::size_t i = 1; i < bytes.size(); ++i)
        EXPECT_EQ(bytes[i], bytes[0]) << i;

    // 4 x 1 x 1: the root splits x at 2 into nodes 2 and 3.
    const Volume line(4, 1, 1, 8, {0, 7, 7, 7});
    SRBit k;
    ASSERT_TRUE(k.setVolume(line.n, line.words.data(), 8));
    EXPECT_EQ(k.nodeValue(1), 7u);
    EXPECT_TRUE(k.nodeIsMixed(1));
    EXPECT_EQ(k.nodeValue(2), 7u);
    EXPECT_TRUE(k.nodeIsMixed(2));
    EXPECT_EQ(k.nodeValue(3), 7u);
    EXPECT_FALSE(k.nodeIsMixed(3));
    EXPECT_EQ(k.nodeValue(0), 0u);
}

// The tree of each volume at every width on many thread counts against the
// brute-force walk, node by node, and every thread count against one.
void expectTreesMatchABruteForceBuild(const std::vector<std::array<int, 3>>& extents, unsigned seed)
{
    for (const auto& e : extents)
        for (int bits : {1, 2, 4, 8, 16}) {
            const Volume vol = randomVolume(e[0], e[1], e[2], bits, seed++);
            const std::uint64_t voxels = std::uint64_t(e[0]) * e[1] * e[2];
            std::vector<std::uint32_t> oneThread;
            for (int threads : {1, 2, 3, 7, 16}) {
                SCOPED_TRACE(testing::Message() << e[0] << "x" << e[1] << "x" << e[2] << ", " << bits << " bits, "
                                                << threads << " threads");
                SRBit k;
                k.threadCount = threads;
                ASSERT_TRUE(k.setVolume(vol.n, vol.words.data(), bits));
                TreeCheck check{vol, k};
                const int lo[3] = {0, 0, 0};
                check.visit(1, lo, vol.n);
                EXPECT_EQ(check.nodes, voxels - 1);
                EXPECT_EQ(check.wrongValues, 0);
                EXPECT_EQ(check.wrongMixed, 0);
                EXPECT_EQ(k.nodeValue(0), 0u);
                EXPECT_FALSE(k.nodeIsMixed(0));
                // Every entry of both arrays, entry 0 included.
                std::vector<std::uint32_t> words;
                for (std::uint64_t n = 0; n < voxels; ++n)
                    words.push_back(k.nodeValue(n) | (std::uint32_t(k.nodeIsMixed(n)) << 31));
                if (threads == 1)
                    oneThread = words;
                else
                    EXPECT_EQ(words, oneThread);
            }
        }
}

// Odd extents: subtrees end inside a shared word of either array, bottom
// boxes of every shape below eight voxels occur, and 4 x 4 x 4 boxes start
// at rows that are not word-aligned.
TEST(SRBitTest, TreeOnOddExtentsEqualsABruteForceBuildOnAnyThreadCount)
{
    expectTreesMatchABruteForceBuild(
        {{1, 1, 1}, {3, 1, 1}, {1, 1, 5}, {2, 2, 2}, {3, 5, 7}, {7, 2, 3}, {31, 29, 37}, {65, 3, 2}}, 1);
}

// Even extents: every bottom box is 4 x 4 x 4 on word-aligned rows (or
// 2 x 2 x 2), the shape of the volumes the application loads.
TEST(SRBitTest, TreeOnEvenExtentsEqualsABruteForceBuildOnAnyThreadCount)
{
    expectTreesMatchABruteForceBuild({{4, 4, 4}, {8, 4, 4}, {16, 8, 32}, {12, 20, 8}, {2, 4, 2}}, 100);
}

// Both arrays word for word, the bits past the last entry included: they
// belong to no node. The heap is filled with ones beforehand, so that an
// allocation that reuses it shows any bit the build leaves alone.
TEST(SRBitTest, OneVolumeGivesTheSameTreeWordsOnEveryBuild)
{
    struct Case
    {
        int n;
        int bits;
        bool dense;
    };
    for (const Case& c : {Case{1, 4, false}, Case{2, 4, false}, Case{33, 4, false}, Case{33, 8, false},
                          Case{33, 4, true}, Case{5, 1, false}, Case{7, 16, false}}) {
        SCOPED_TRACE(testing::Message() << c.n << "^3, " << c.bits << " bits" << (c.dense ? ", dense" : ""));
        Volume vol = randomVolume(c.n, c.n, c.n, c.bits, 7);
        if (c.dense) {
            std::fill(vol.values.begin(), vol.values.end(), (1u << c.bits) - 1u);
            vol.words = packBits(vol.values, c.bits);
        }
        const std::uint64_t voxels = std::uint64_t(c.n) * c.n * c.n;
        const std::size_t valueWords = (voxels * c.bits + 31) / 32;
        const std::size_t mixedWords = (voxels + 31) / 32;
        std::vector<std::vector<std::uint32_t>> trees;
        for (int threads : {1, 1, 3}) {
            {
                auto* values = new std::uint32_t[valueWords];
                auto* mixed = new std::uint32_t[mixedWords];
                std::fill(values, values + valueWords, ~0u);
                std::fill(mixed, mixed + mixedWords, ~0u);
                delete[] mixed;
                delete[] values;
            }
            SRBit k;
            k.threadCount = threads;
            ASSERT_TRUE(k.setVolume(vol.n, vol.words.data(), c.bits));
            std::vector<std::uint32_t> tree(k.nodeValues, k.nodeValues + valueWords);
            tree.insert(tree.end(), k.nodeMixed, k.nodeMixed + mixedWords);
            // Past entry V - 1 nothing is set.
            const unsigned valueTail = unsigned(voxels * c.bits % 32);
            const unsigned mixedTail = unsigned(voxels % 32);
            if (valueTail != 0) {
                EXPECT_EQ(k.nodeValues[valueWords - 1] >> valueTail, 0u) << threads;
            }
            if (mixedTail != 0) {
                EXPECT_EQ(k.nodeMixed[mixedWords - 1] >> mixedTail, 0u) << threads;
            }
            trees.push_back(std::move(tree));
        }
        EXPECT_EQ(trees[1], trees[0]);
        EXPECT_EQ(trees[2], trees[0]);
    }
}

TEST(SRBitTest, VolumeSetUpAndItsFailures)
{
    const Volume vol(2, 2, 2, 4, std::vector<std::uint32_t>(8, 1));
    SRBit k;
    const int bad[][3] = {{0, 1, 1}, {-1, 1, 1}, {32768, 1, 1}, {1, 1, 32768}};
    for (const auto& dims : bad)
        EXPECT_FALSE(k.setVolume(dims, vol.words.data(), 4));
    EXPECT_FALSE(k.setVolume(vol.n, vol.words.data(), 3));
    k.allVisible = k.colourByValue = k.shadingEnabled = 1;
    EXPECT_FALSE(k.setVolume(vol.n, nullptr, 4));
    EXPECT_EQ(k.allVisible + k.colourByValue + k.shadingEnabled, 0);
    const float o[3] = {-1, 0.5f, 0.5f};
    const float d[3] = {1, 0, 0};
    const float fwd[3] = {1, 0, 0};
    float far = 10.0f;
    float colour[4] = {};
    float normal[4] = {};
    EXPECT_EQ(k.castRay(nullptr, fwd, o, d, 0.0f, far, colour, normal), 0u);
    EXPECT_EQ(far, 10.0f);
    ASSERT_TRUE(k.setVolume(vol.n, vol.words.data(), 4));
    EXPECT_EQ(k.visibleMask, 15u);

    // Spacing (0.5, 1, 2) on 10^3: bounds, diagonal and opacity distance.
    const Volume big(10, 10, 10, 1, std::vector<std::uint32_t>(1000, 1));
    SRBit s;
    ASSERT_TRUE(s.setVolume(big.n, big.words.data(), 1));
    // A crop made before is reset with the new bounds.
    const float crop[6] = {2, 2, 2, 3, 3, 3};
    s.setClipBox(crop);
    ASSERT_TRUE(s.setSpacing(0.5f, 1.0f, 2.0f));
    const float expected[6] = {0, 0, 0, 5, 10, 20};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(s.bounds[i], expected[i]);
        EXPECT_FLOAT_EQ(s.clippedBounds[i], expected[i]);
    }
    EXPECT_FLOAT_EQ(s.volumeDiagonal, std::sqrt(525.0f));
    EXPECT_FLOAT_EQ(s.invVolumeDiagonal, 1.0f / std::sqrt(525.0f));
    EXPECT_FLOAT_EQ(s.opacityDistance, 0.1f * std::sqrt(525.0f));
    EXPECT_FLOAT_EQ(s.invOpacityDistance, 1.0f / (0.1f * std::sqrt(525.0f)));
    SRBit none;
    EXPECT_FALSE(none.setSpacing(1, 1, 1));
}

TEST(SRBitTest, LookupNeverReadsPastTheColourTable)
{
    const Volume vol(4, 1, 1, 16, {5, 20, 0, 3});
    SRBit k;
    ASSERT_TRUE(k.setVolume(vol.n, vol.words.data(), 16));
    const std::vector<float> table = indexTable(4);
    k.colorTable = table.data();
    k.colorCount = 4;
    struct Case
    {
        std::uint16_t x;
        bool byValue;
        bool occupied;
        float red;
    };
    const Case cases[] = {
        // By bits: 5 = entries 0 and 2; 20 = bits 2 and 4, bit 4 beyond the table.
        {0, false, true, 1.0f},
        {1, false, true, 2.0f},
        {3, false, true, 0.5f},
        // By value: 20 is beyond the table and takes its last entry.
        {1, true, true, 3.0f},
        {3, true, true, 3.0f},
        {0, true, true, 3.0f},
        {2, true, false, 0.0f},
    };
    for (const Case& c : cases) {
        k.colourByValue = c.byValue;
        float colour[4] = {-1, -1, -1, -1};
        std::uint32_t value = 0;
        const std::uint16_t voxel[3] = {c.x, 0, 0};
        ASSERT_EQ(k.lookupVoxel(colour, voxel, value), c.occupied) << c.x;
        if (c.occupied) {
            EXPECT_FLOAT_EQ(colour[0], c.red) << c.x << " " << c.byValue;
        }
    }
    // A visible mask of 0 hides everything; all visible shows value 0 too.
    k.visibleMask = 0;
    std::uint32_t value = 0;
    const std::uint16_t first[3] = {0, 0, 0};
    const std::uint16_t empty[3] = {2, 0, 0};
    EXPECT_FALSE(k.lookupVoxel(nullptr, first, value));
    k.allVisible = 1;
    EXPECT_TRUE(k.lookupVoxel(nullptr, empty, value));
    EXPECT_EQ(value, 0u);
}

// The ray against every voxel: the occupied voxel whose interval with the
// clip box and [tNear, tFar] begins first, with the axis that begins it.
struct Reference
{
    bool hit = false;
    float t = 0.0f;
    int axis = 3;
    bool unique = true;
    float red = 0.0f;
};

void slab(float lo, float hi, float o, float inv, bool neg, float& t0, float& t1)
{
    float a = (lo - o) * inv;
    float b = (hi - o) * inv;
    if (neg)
        std::swap(a, b);
    t0 = std::isnan(a) ? std::numeric_limits<float>::infinity() : a;
    t1 = std::isnan(b) ? -std::numeric_limits<float>::infinity() : b;
}

Reference referenceHit(const SRBit& k, const float o[3], const float d[3], float tNear, float tFar)
{
    Reference best;
    const float inv[3] = {1.0f / d[0], 1.0f / d[1], 1.0f / d[2]};
    const bool neg[3] = {std::signbit(d[0]), std::signbit(d[1]), std::signbit(d[2])};
    float clip0[3];
    float clip1[3];
    for (int a = 0; a < 3; ++a)
        slab(k.clippedBounds[a], k.clippedBounds[a + 3], o[a], inv[a], neg[a], clip0[a], clip1[a]);
    for (std::uint16_t z = 0; z < k.dimZ; ++z)
        for (std::uint16_t y = 0; y < k.dimY; ++y)
            for (std::uint16_t x = 0; x < k.dimX; ++x) {
                const std::uint16_t v[3] = {x, y, z};
                float t0 = tNear;
                float t1 = tFar;
                float enter[4] = {tNear, 0, 0, 0};
                for (int a = 0; a < 3; ++a) {
                    float c0;
                    float c1;
                    slab(k.axisCoords[a][v[a]], k.axisCoords[a][v[a] + 1], o[a], inv[a], neg[a], c0, c1);
                    enter[a + 1] = std::max(c0, clip0[a]);
                    t0 = std::max(t0, enter[a + 1]);
                    t1 = std::min({t1, c1, clip1[a]});
                }
                if (!(t0 < t1))
                    continue;
                float colour[4];
                std::uint32_t value = 0;
                if (!k.lookupVoxel(colour, v, value))
                    continue;
                if (best.hit && !(t0 < best.t)) {
                    best.unique = best.unique && t0 != best.t;
                    continue;
                }
                const bool tie = best.hit && best.t == t0;
                best = {true, t0, 3, !tie, colour[0]};
                int ties = 0;
                for (int a = 0; a < 3; ++a)
                    if (enter[a + 1] == t0 && enter[a + 1] > tNear) {
                        best.axis = a;
                        ++ties;
                    }
                best.unique = best.unique && ties <= 1;
            }
    return best;
}

// Directions with axis-parallel, -0.0 and +0.0 components among them.
void randomRay(std::mt19937& rng, const SRBit& k, float o[3], float d[3])
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int a = 0; a < 3; ++a) {
        const float lo = k.bounds[a];
        const float hi = k.bounds[a + 3];
        o[a] = lo + (hi - lo) * (0.5f + 0.9f * u(rng));
        d[a] = u(rng);
        switch (rng() % 8) {
        case 0: d[a] = 0.0f; break;
        case 1: d[a] = -0.0f; break;
        default: break;
        }
    }
    if (d[0] == 0.0f && d[1] == 0.0f && d[2] == 0.0f)
        d[rng() % 3] = std::signbit(d[0]) ? -1.0f : 1.0f;
}

// Uneven spacing on x, unit spacing on y, half on z.
void unevenSpacing(SRBit& k, int nx, int ny, int nz)
{
    std::vector<float> xs(std::size_t(nx) + 1);
    for (int i = 0; i <= nx; ++i)
        xs[std::size_t(i)] = float(i) + 0.25f * float(i % 3);
    std::vector<float> ys(std::size_t(ny) + 1);
    std::vector<float> zs(std::size_t(nz) + 1);
    for (int i = 0; i <= ny; ++i)
        ys[std::size_t(i)] = float(i);
    for (int i = 0; i <= nz; ++i)
        zs[std::size_t(i)] = 0.5f * float(i);
    k.setCoordinates(xs.data(), ys.data(), zs.data());
}

struct HitSetting
{
    int nx, ny, nz, bits;
    unsigned visible;  // 0 keeps the value mask
    bool allVisible;
    bool clip;
    int rays;
};

// A setting on a kernel with its volume: uneven spacing, colours by value
// from the table (borrowed), visibility and the clip box past the first x
// plane (1.25) and before the last y plane.
void applySetting(SRBit& k, const HitSetting& s, const std::vector<float>& table)
{
    unevenSpacing(k, s.nx, s.ny, s.nz);
    k.colorTable = table.data();
    k.colorCount = int(table.size() / 4);
    k.colourByValue = 1;
    k.allVisible = s.allVisible;
    if (s.visible)
        k.visibleMask = s.visible & k.valueMask;
    if (s.clip) {
        k.clippedBounds[0] = 1.25f + 0.3f;
        k.clippedBounds[4] = float(s.ny) - 0.6f;
    }
}

TEST(SRBitTest, FirstHitMatchesAWalkOverEveryVoxel)
{
    const HitSetting settings[] = {
        {1, 1, 1, 4, 0, false, false, 400},  {4, 1, 1, 2, 0, false, false, 400},
        {2, 2, 1, 1, 0, false, false, 400},  {2, 2, 2, 8, 0, false, true, 400},
        {7, 5, 9, 4, 0, false, false, 1500},
        {7, 5, 9, 4, 0, true, true, 1500},   {16, 16, 16, 8, 0x0F, false, false, 1500},
        {16, 16, 16, 16, 0, false, true, 1500}, {32, 32, 32, 1, 0, false, false, 300},
        {32, 32, 32, 2, 2, false, true, 300}, {32, 32, 32, 4, 0, false, false, 300},
        {32, 32, 32, 8, 0x0F, false, true, 300}, {32, 32, 32, 16, 0, true, false, 300},
        {16, 16, 16, 4, 0xFFFF0000u, false, false, 200},
    };
    std::mt19937 rng(5);
    for (const HitSetting& s : settings) {
        const Volume vol = randomVolume(s.nx, s.ny, s.nz, s.bits, unsigned(s.nx * 7 + s.bits));
        SRBit k;
        k.threadCount = 3;
        ASSERT_TRUE(k.setVolume(vol.n, vol.words.data(), s.bits));
        const std::vector<float> table = indexTable(1 << std::min(s.bits, 8));
        applySetting(k, s, table);
        const float fwd[3] = {0.0f, 0.0f, -1.0f};
        int hits = 0;
        for (int r = 0; r < s.rays; ++r) {
            float o[3];
            float d[3];
            randomRay(rng, k, o, d);
            const float tNear = (r % 5 == 0) ? 0.0f : -100.0f;
            float far = 100.0f;
            float colour[4] = {};
            float normal[4] = {7, 7, 7, 7};
            const bool hit = k.castRay(nullptr, fwd, o, d, tNear, far, colour, normal) != 0;
            const Reference ref = referenceHit(k, o, d, tNear, 100.0f);
            ASSERT_EQ(hit, ref.hit) << s.nx << " bits " << s.bits << " ray " << r;
            if (!hit)
                continue;
            ++hits;
            EXPECT_NEAR(far, ref.t, 1e-5f * std::max(1.0f, std::abs(ref.t))) << r;
            EXPECT_EQ(normal[3], 7.0f);
            if (!ref.unique)
                continue;
            EXPECT_EQ(colour[0], ref.red) << r;
            for (int a = 0; a < 3; ++a) {
                const float expected =
                    ref.axis == 3 ? -fwd[a] : (a == ref.axis ? (std::signbit(d[a]) ? 1.0f : -1.0f) : 0.0f);
                EXPECT_EQ(normal[a], expected) << r << " axis " << a;
            }
        }
        // A mask of bits beyond every value hides them all.
        const int least = s.visible == 0xFFFF0000u ? 0 : s.rays / 20 + 1;
        EXPECT_GE(hits, least) << s.nx << " bits " << s.bits;
        if (least == 0) {
            EXPECT_EQ(hits, 0);
        }
    }
}

TEST(SRBitTest, ParallelRaysOnAPlaneNeitherLoopNorLeaveTheVolume)
{
    const Volume vol(2, 1, 1, 4, {3, 5});
    SRBit k;
    ASSERT_TRUE(k.setVolume(vol.n, vol.words.data(), 4));
    const std::vector<float> table = indexTable(16);
    k.colorTable = table.data();
    k.colorCount = 16;
    k.colourByValue = 1;
    const float fwd[3] = {0, 0, -1};
    struct Case
    {
        float ox;
        float dx;
        bool hit;
    };
    // On the split plane x = 1 the ray runs in one of the two voxels; on
    // the clip plane x = 0 or x = 2 it counts as outside.
    const Case cases[] = {{1.0f, 0.0f, true}, {1.0f, -0.0f, true}, {0.0f, 0.0f, false},
                          {2.0f, -0.0f, false}, {0.5f, -0.0f, true}};
    for (const Case& c : cases) {
        const float o[3] = {c.ox, -1.0f, 0.5f};
        const float d[3] = {c.dx, 1.0f, 0.0f};
        float far = 10.0f;
        float colour[4] = {};
        float normal[4] = {};
        EXPECT_EQ(k.castRay(nullptr, fwd, o, d, 0.0f, far, colour, normal) != 0, c.hit) << c.ox;
        if (c.hit) {
            EXPECT_TRUE(colour[0] == 3.0f || colour[0] == 5.0f);
            EXPECT_FLOAT_EQ(far, 1.0f);
        }
    }
    // Started inside an occupied voxel: the hit is at tNear, facing the viewer.
    const float o[3] = {0.5f, 0.5f, 0.5f};
    const float d[3] = {1, 0.1f, 0.2f};
    float far = 10.0f;
    float colour[4] = {};
    float normal[4] = {};
    ASSERT_NE(k.castRay(nullptr, fwd, o, d, 0.0f, far, colour, normal), 0u);
    EXPECT_EQ(far, 0.0f);
    EXPECT_EQ(normal[2], 1.0f);
    // Without a colour record only tFar changes.
    float keep[4] = {9, 9, 9, 9};
    far = 10.0f;
    const float outside[3] = {-1.0f, 0.5f, 0.5f};
    ASSERT_NE(k.castRay(nullptr, fwd, outside, d, 0.0f, far, nullptr, keep), 0u);
    EXPECT_FLOAT_EQ(far, 1.0f);
    EXPECT_EQ(keep[0], 9.0f);
}

TEST(SRBitTest, ShadedLayersWhereRunsBeginAndEnd)
{
    struct Case
    {
        std::vector<std::uint32_t> values;
        int layers;
    };
    const Case cases[] = {
        {{1, 1, 1}, 2},     // one run: entry and exit
        {{1, 2, 2}, 3},     // a value change adds an entry layer
        {{1, 0, 1}, 4},     // a gap: two runs
        {{1, 0, 0}, 2},
        {{0, 0, 0}, 0},
    };
    const std::vector<float> table = indexTable(4, 0.5f);
    for (const Case& c : cases) {
        const Volume vol(3, 1, 1, 2, c.values);
        SRBit k;
        ASSERT_TRUE(k.setVolume(vol.n, vol.words.data(), 2));
        k.colorTable = table.data();
        k.colorCount = 4;
        k.colourByValue = 1;
        k.shadingEnabled = 1;
        const float o[3] = {-1.0f, 0.5f, 0.5f};
        const float d[3] = {1.0f, 0.0f, 0.0f};
        const float fwd[3] = {1, 0, 0};
        float far = 10.0f;
        float colour[4] = {};
        const float a = std::bit_cast<float>(k.castRay(nullptr, fwd, o, d, 0.0f, far, colour, nullptr));
        const float expected = 1.0f - std::pow(0.5f, float(c.layers));
        EXPECT_NEAR(a, expected, 1e-6f) << c.layers;
        EXPECT_NEAR(colour[3], expected, 1e-6f);
        // Premultiplied: green 0.25 of every layer.
        EXPECT_NEAR(colour[1], 0.25f * expected, 1e-6f);
    }
    // Voxels that share only an edge are separate runs: (0, 0) and (1, 1)
    // with the ray crossing the empty (1, 0) between them.
    const Volume diag(2, 2, 1, 2, {1, 0, 0, 1});
    SRBit k;
    ASSERT_TRUE(k.setVolume(diag.n, diag.words.data(), 2));
    k.colorTable = table.data();
    k.colorCount = 4;
    k.colourByValue = 1;
    k.shadingEnabled = 1;
    const float o[3] = {-0.5f, 0.25f, 0.5f};
    const float d[3] = {1.0f, 0.6f, 0.0f};
    const float fwd[3] = {1, 0, 0};
    float far = 10.0f;
    float colour[4] = {};
    const float a = std::bit_cast<float>(k.castRay(nullptr, fwd, o, d, 0.0f, far, colour, nullptr));
    EXPECT_NEAR(a, 1.0f - std::pow(0.5f, 4.0f), 1e-6f);
}

// The layers are lit with the normal of the face they lie on: a light along
// -x gives full diffuse light to a face whose normal is -x (every x face
// the ray meets, entry or exit, faces the viewer) and none to one whose
// normal is -y or +x. Ambient 0, no highlight, colour (1, 0.25, 0.75, 0.5)
// on the voxel (0, 0) of a 2 x 2 x 1 volume: the red of the result is the
// lit share of its entry and exit layers. A ray started inside the voxel
// enters facing the viewer, so the view direction decides its entry light.
TEST(SRBitTest, ShadedLayersAreLitWithTheNormalOfTheirFace)
{
    const Volume vol(2, 2, 1, 2, {1, 0, 0, 0});
    SRBit k;
    ASSERT_TRUE(k.setVolume(vol.n, vol.words.data(), 2));
    const float alpha = 0.5f;
    const std::vector<float> table = indexTable(4, alpha);
    k.colorTable = table.data();
    k.colorCount = 4;
    k.colourByValue = 1;
    k.shadingEnabled = 1;
    SRRndr renderer;
    renderer.setAmbient(0.0f);
    renderer.setSpecular(0.0f);
    const float towardsLight[3] = {-1.0f, 0.0f, 0.0f};
    renderer.setLightDirection(towardsLight);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    renderer.setModelViewMatrix(identity);
    const float entry = alpha;                 // weight of the entry layer
    const float exit = (1.0f - alpha) * alpha;  // weight of the exit layer
    struct Case
    {
        float origin[3];
        float dir[3];
        float forward[3];
        float red;
    } cases[] = {
        // In through x = 0, out through y = 1.
        {{-0.5f, 0.25f, 0.5f}, {1.0f, 0.6f, 0.0f}, {1, 0, 0}, entry},
        // From inside, out through y = 1: only the view direction can light it.
        {{0.25f, 0.25f, 0.5f}, {1.0f, 2.0f, 0.0f}, {1, 0, 0}, entry},
        {{0.25f, 0.25f, 0.5f}, {1.0f, 2.0f, 0.0f}, {-1, 0, 0}, 0.0f},
        // From inside, out through x = 1: the exit layer faces the viewer.
        {{0.25f, 0.25f, 0.5f}, {1.0f, 0.6f, 0.0f}, {-1, 0, 0}, exit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dir y " << c.dir[1] << ", forward x " << c.forward[0]);
        float far = 10.0f;
        float colour[4] = {};
        const float a =
            std::bit_cast<float>(k.castRay(&renderer, c.forward, c.origin, c.dir, 0.0f, far, colour, nullptr));
        EXPECT_NEAR(a, entry + exit, 1e-6f);
        EXPECT_NEAR(colour[3], entry + exit, 1e-6f);
        EXPECT_NEAR(colour[0], c.red, 1e-5f);
    }
}

TEST(SRBitTest, UnshadedOpacityFollowsTheLengthCrossed)
{
    // A uniform block is one sample; the same voxels one by one (every
    // other row of another value, so that no node along the ray is
    // uniform) are eight.
    const int n = 8;
    std::vector<std::uint32_t> same(n * n * n, 3);
    std::vector<std::uint32_t> striped(n * n * n, 3);
    for (std::size_t i = 0; i < striped.size(); ++i)
        if ((i / n) % 2)
            striped[i] = 2;
    const Volume uniform(n, n, n, 2, same);
    const Volume mixed(n, n, n, 2, striped);
    std::vector<float> table = indexTable(4, 0.1f);
    table[4 * 2 + 3] = 0.1f;
    // The corrected opacity of the fast power, as the kernel base defines it.
    const auto corrected = [](float a, float ratio) {
        return 1.0f - fastExp2(SRFloat1(ratio) * fastLog2(SRFloat1(1.0f - a))).v;
    };
    const float one = corrected(0.1f, 4.0f);
    const float eighth = corrected(0.1f, 0.5f);
    float byVoxel = 0.0f;
    for (int i = 0; i < n; ++i)
        byVoxel += (1.0f - byVoxel) * eighth;
    for (const Volume* vol : {&uniform, &mixed}) {
        SRBit k;
        ASSERT_TRUE(k.setVolume(vol->n, vol->words.data(), 2));
        k.colorTable = table.data();
        k.colorCount = 4;
        k.colourByValue = 1;
        k.opacityDistance = 2.0f;
        k.invOpacityDistance = 0.5f;
        const float o[3] = {-1.0f, 3.5f, 3.5f};
        const float d[3] = {1.0f, 0.0f, 0.0f};
        const float fwd[3] = {1, 0, 0};
        float far = 100.0f;
        float colour[4] = {};
        const float a = std::bit_cast<float>(k.castRay(nullptr, fwd, o, d, 0.0f, far, colour, nullptr));
        // One sample of length 8, or eight of length 1, at opacity 0.1 per
        // distance 2; the fast power stays within 0.025 of the exact one.
        EXPECT_NEAR(a, vol == &uniform ? one : byVoxel, 1e-6f);
        EXPECT_NEAR(a, 1.0f - std::pow(0.9f, 4.0f), 0.025f);
        EXPECT_NEAR(colour[3], a, 1e-7f);
        // The opacity-weighted mean of green 0.25 is 0.25.
        EXPECT_NEAR(colour[1], 0.25f, 1e-5f);
    }
    // Nothing gathered: colour 0, not 0 / 0.
    const Volume clear(1, 1, 1, 2, {1});
    SRBit k;
    ASSERT_TRUE(k.setVolume(clear.n, clear.words.data(), 2));
    const std::vector<float> transparent = indexTable(4, 0.0f);
    k.colorTable = transparent.data();
    k.colorCount = 4;
    k.colourByValue = 1;
    const float o[3] = {-1.0f, 0.5f, 0.5f};
    const float d[3] = {1.0f, 0.0f, 0.0f};
    const float fwd[3] = {1, 0, 0};
    float far = 100.0f;
    float colour[4] = {5, 5, 5, 5};
    EXPECT_EQ(std::bit_cast<float>(k.castRay(nullptr, fwd, o, d, 0.0f, far, colour, nullptr)), 0.0f);
    EXPECT_EQ(colour[0], 0.0f);
    EXPECT_EQ(colour[3], 0.0f);
}

// The compositing kinds against every voxel the ray crosses, taken in the
// order of their entry distance and composited with the leaf steps as
// defined: runs of face-touching voxels of one value give an entry and an
// exit layer (shaded), and every voxel its colour with the opacity
// corrected for its length (unshaded). Without a renderer a layer keeps
// its colour. The kernel takes a uniform tree node as one sample of its
// whole length; with the fast power that differs from its voxels one by
// one by up to 0.01 in opacity on these tables (exact powers would agree).
struct Crossing
{
    float t0, t1;
    std::uint16_t v[3];
};

std::vector<Crossing> crossedVoxels(const SRBit& k, const float o[3], const float d[3], float tNear, float tFar,
                                    bool& ambiguous)
{
    const float inv[3] = {1.0f / d[0], 1.0f / d[1], 1.0f / d[2]};
    const bool neg[3] = {std::signbit(d[0]), std::signbit(d[1]), std::signbit(d[2])};
    float clip0[3];
    float clip1[3];
    for (int a = 0; a < 3; ++a)
        slab(k.clippedBounds[a], k.clippedBounds[a + 3], o[a], inv[a], neg[a], clip0[a], clip1[a]);
    std::vector<Crossing> out;
    for (std::uint16_t z = 0; z < k.dimZ; ++z)
        for (std::uint16_t y = 0; y < k.dimY; ++y)
            for (std::uint16_t x = 0; x < k.dimX; ++x) {
                const std::uint16_t v[3] = {x, y, z};
                float t0 = tNear;
                float t1 = tFar;
                for (int a = 0; a < 3; ++a) {
                    float c0;
                    float c1;
                    slab(k.axisCoords[a][v[a]], k.axisCoords[a][v[a] + 1], o[a], inv[a], neg[a], c0, c1);
                    t0 = std::max({t0, c0, clip0[a]});
                    t1 = std::min({t1, c1, clip1[a]});
                }
                if (t0 < t1)
                    out.push_back({t0, t1, {x, y, z}});
            }
    std::sort(out.begin(), out.end(), [](const Crossing& a, const Crossing& b) { return a.t0 < b.t0; });
    ambiguous = false;
    for (std::size_t i = 1; i < out.size(); ++i)
        ambiguous = ambiguous || out[i].t0 == out[i - 1].t0 || out[i].t0 != out[i - 1].t1;
    return out;
}

float referenceShaded(const SRBit& k, const std::vector<Crossing>& path, float* colour)
{
    float acc[4] = {0, 0, 0, 0};
    const auto composite = [&](const float s[4]) {
        const float f = (1.0f - acc[3]) * s[3];
        for (int ch = 0; ch < 3; ++ch)
            acc[ch] += s[ch] * f;
        acc[3] += f;
    };
    float prev[3] = {65536.0f, 65536.0f, 65536.0f};
    float prevValue = 65536.0f;
    float prevColour[4] = {0, 0, 0, 0};
    for (const Crossing& c : path) {
        float rgba[4];
        std::uint32_t value = 0;
        if (!k.lookupVoxel(rgba, c.v, value))
            continue;
        const float x[3] = {float(c.v[0]), float(c.v[1]), float(c.v[2])};
        const bool gap = std::abs(prev[0] - x[0]) + std::abs(prev[1] - x[1]) + std::abs(prev[2] - x[2]) != 1.0f;
        const bool newRun = gap || float(value) != prevValue;
        if (colour) {
            if (gap)
                composite(prevColour);
            if (newRun)
                composite(rgba);
            if (!(acc[3] < 0.99f)) {
                std::copy(acc, acc + 4, colour);
                return acc[3];
            }
            std::copy(rgba, rgba + 4, prevColour);
        } else {
            if (gap)
                acc[3] += (1.0f - acc[3]) * prevColour[3];
            if (newRun)
                acc[3] += (1.0f - acc[3]) * rgba[3];
            if (!(acc[3] < 0.99f))
                return acc[3];
            prevColour[3] = rgba[3];
        }
        prevValue = float(value);
        std::copy(x, x + 3, prev);
    }
    if (colour) {
        composite(prevColour);
        std::copy(acc, acc + 4, colour);
    }
    return acc[3];
}

float referenceUnshaded(const SRBit& k, const std::vector<Crossing>& path, float colour[4])
{
    double acc[4] = {0, 0, 0, 0};
    for (const Crossing& c : path) {
        float rgba[4];
        std::uint32_t value = 0;
        if (!k.lookupVoxel(rgba, c.v, value))
            continue;
        // The corrected opacity as defined, with the fast logarithm and
        // power: against the exact power it is off by up to half a percent,
        // far more than the merging of uniform nodes.
        const float ratio = (c.t1 - c.t0) * k.invOpacityDistance;
        const double a = correctOpacity(SRFloat1(rgba[3]), SRFloat1(ratio)).v;
        const double q = (1.0 - acc[3]) * a;
        const double total = acc[3] + q;
        for (int ch = 0; ch < 3; ++ch)
            acc[ch] = total > 0.0 ? (acc[3] * acc[ch] + q * rgba[ch]) / total : 0.0;
        acc[3] = total;
    }
    for (int ch = 0; ch < 4; ++ch)
        colour[ch] = float(acc[ch]);
    return float(acc[3]);
}

TEST(SRBitTest, CompositingKindsMatchAWalkOverEveryCrossedVoxel)
{
    const HitSetting settings[] = {
        {1, 1, 1, 4, 0, false, false, 300},   {4, 1, 1, 2, 0, false, false, 300},
        {2, 2, 1, 1, 0, false, true, 300},    {7, 5, 9, 4, 0, false, false, 800},
        {7, 5, 9, 4, 0, true, true, 800},     {16, 16, 16, 8, 0x0F, false, false, 600},
        {16, 16, 16, 16, 0, false, true, 600}, {32, 32, 32, 2, 2, false, true, 200},
        {32, 32, 32, 4, 0, false, false, 200},
    };
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (const HitSetting& s : settings) {
        SCOPED_TRACE(testing::Message() << s.nx << "x" << s.ny << "x" << s.nz << ", " << s.bits << " bits");
        const Volume vol = randomVolume(s.nx, s.ny, s.nz, s.bits, unsigned(s.nx * 13 + s.bits));
        SRBit k;
        k.threadCount = 2;
        ASSERT_TRUE(k.setVolume(vol.n, vol.words.data(), s.bits));
        // Colours in 0..1 and opacities from nearly clear to dense.
        std::vector<float> table;
        for (int i = 0; i < (1 << std::min(s.bits, 8)); ++i)
            for (float c : {unit(rng), unit(rng), unit(rng), 0.02f + 0.5f * unit(rng)})
                table.push_back(c);
        applySetting(k, s, table);
        k.opacityDistance = 2.0f;
        k.invOpacityDistance = 0.5f;
        const float fwd[3] = {0.0f, 0.0f, -1.0f};
        int compared = 0;
        for (int r = 0; r < s.rays; ++r) {
            float o[3];
            float d[3];
            randomRay(rng, k, o, d);
            const float tNear = (r % 3 == 0) ? 0.0f : -100.0f;
            bool ambiguous = false;
            const std::vector<Crossing> path = crossedVoxels(k, o, d, tNear, 100.0f, ambiguous);
            if (ambiguous)
                continue;  // through an edge or a corner: the order of equal entries is open
            ++compared;
            for (const bool withColour : {true, false}) {
                k.shadingEnabled = 1;
                float far = 100.0f;
                float c[4] = {0, 0, 0, 0};
                float want[4] = {0, 0, 0, 0};
                float a = std::bit_cast<float>(k.castRay(nullptr, fwd, o, d, tNear, far, withColour ? c : nullptr,
                                                         nullptr));
                float ref = referenceShaded(k, path, withColour ? want : nullptr);
                ASSERT_NEAR(a, ref, 1e-4f) << "shaded, ray " << r << " colour " << withColour;
                EXPECT_EQ(far, 100.0f);
                for (int ch = 0; ch < 4 && withColour; ++ch)
                    EXPECT_NEAR(c[ch], want[ch], 1e-4f) << "shaded, ray " << r << " channel " << ch;

                // Without a colour record a uniform node counts once with its
                // voxel's own alpha, whatever its length: that answer belongs
                // to the tree, not to the voxels, and is left out here.
                if (!withColour)
                    continue;
                k.shadingEnabled = 0;
                std::fill(c, c + 4, 0.0f);
                std::fill(want, want + 4, 0.0f);
                a = std::bit_cast<float>(k.castRay(nullptr, fwd, o, d, tNear, far, c, nullptr));
                ref = referenceUnshaded(k, path, want);
                ASSERT_NEAR(a, ref, 1.5e-2f) << "unshaded, ray " << r;
                EXPECT_EQ(c[3], a);
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_NEAR(c[ch], want[ch], 5e-3f) << "unshaded, ray " << r << " channel " << ch;
            }
        }
        EXPECT_GT(compared, s.rays / 2);
    }
}

TEST(SRBitTest, PacketsThroughTheKernelBaseAndCopiesAnswerAsSingleRays)
{
    const Volume vol = randomVolume(7, 5, 9, 4, 3);
    SRBit k;
    ASSERT_TRUE(k.setVolume(vol.n, vol.words.data(), 4));
    const std::vector<float> table = indexTable(16);
    k.colorTable = table.data();
    k.colorCount = 16;
    k.colourByValue = 1;
    SRBit copy(k);
    SRBit assigned;
    assigned = k;
    assigned = assigned;
    EXPECT_NE(copy.nodeValues, k.nodeValues);
    std::mt19937 rng(9);
    const float fwd[3] = {0, 0, -1};
    for (int r = 0; r < 200; ++r) {
        float o[4][3];
        float d[4][3];
        for (int l = 0; l < 4; ++l)
            randomRay(rng, k, o[l], d[l]);
        // Half the packets start from one eye; in the others a packet of
        // mixed signs is traced from lane 0's origin.
        if (r % 2 == 0)
            for (int l = 1; l < 4; ++l)
                std::copy(o[0], o[0] + 3, o[l]);
        bool mixed = false;
        for (int a = 0; a < 3; ++a)
            for (int l = 1; l < 4; ++l)
                mixed = mixed || std::signbit(d[l][a]) != std::signbit(d[0][a]);
        SRFloat4 po[3];
        SRFloat4 pd[3];
        for (int a = 0; a < 3; ++a) {
            po[a] = SRFloat4(o[0][a], o[1][a], o[2][a], o[3][a]);
            pd[a] = SRFloat4(d[0][a], d[1][a], d[2][a], d[3][a]);
        }
        SRFloat4 tmax(100.0f);
        SRFloat4 colour[4];
        SRFloat4 normal[3];
        const int mask = signMask(k.SRKrnl::castRay(fwd, po, pd, SRFloat4(0.0f), tmax, colour, normal));
        for (int l = 0; l < 4; ++l) {
            for (const SRBit* kernel : {&k, &copy, &assigned}) {
                float far = 100.0f;
                float c[4] = {};
                float n[4] = {};
                const bool hit = kernel->castRay(nullptr, fwd, mixed ? o[0] : o[l], d[l], 0.0f, far, c, n) != 0;
                ASSERT_EQ(hit, ((mask >> l) & 1) != 0) << r << " lane " << l;
                if (!hit)
                    continue;
                EXPECT_EQ(far, tmax[l]);
                EXPECT_EQ(c[0], colour[0][l]);
                for (int a = 0; a < 3; ++a)
                    EXPECT_EQ(n[a], normal[a][l]);
            }
        }
    }
}

// Blocks of rays from one eye, all lanes in one octant or (mixed) of any
// signs (-0.0 and 0.0 components included): one shared descent answers as
// the rays do alone. The shaded kind also runs lit by a renderer, where the
// face codes and positions of the entry and exit layers count.
template <int Lanes>
void checkPacketsFromOneEye(bool mixedSigns)
{
    const Volume vol = randomVolume(16, 16, 16, 4, 21);
    SRBit k;
    k.threadCount = 2;
    ASSERT_TRUE(k.setVolume(vol.n, vol.words.data(), 4));
    const std::vector<float> table = indexTable(16, 0.3f);
    k.colorTable = table.data();
    k.colorCount = 16;
    k.colourByValue = 1;
    k.opacityDistance = 1.0f;
    k.invOpacityDistance = 1.0f;
    k.clippedBounds[1] = 2.5f;
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(0.05f, 1.0f);
    const float fwd[3] = {0, 0, -1};
    int hits = 0;
    const SRRndr renderer;
    for (int kind = 0; kind < 4; ++kind) {
        k.shadingEnabled = kind == 1 || kind == 3;
        const SRRndr* ctx = kind == 3 ? &renderer : nullptr;
        for (int r = 0; r < 400; ++r) {
            const int octant = r % 8;
            float o[3][Lanes];
            float d[3][Lanes];
            const float eye[3] = {8.0f + 14.0f * (u(rng) - 0.5f), 8.0f + 14.0f * (u(rng) - 0.5f), 8.0f + 14.0f * (u(rng) - 0.5f)};
            const int flat = int(rng() % 6);  // an axis with zero components when below 3
            for (int a = 0; a < 3; ++a) {
                for (int l = 0; l < Lanes; ++l) {
                    // Mixed: lanes 0 and 1 always differ on x.
                    const bool neg = !mixedSigns ? ((octant >> (2 - a)) & 1) != 0
                                                 : (a == 0 && l < 2 ? l == 1 : (rng() & 1) != 0);
                    o[a][l] = eye[a];
                    const float m = a == flat ? 0.0f : u(rng);
                    d[a][l] = neg ? -m : m;
                }
            }
            float tNear[Lanes];
            float tFar[Lanes];
            for (int l = 0; l < Lanes; ++l) {
                tNear[l] = l == 3 ? 30.0f : 0.0f;  // lane 3 is never live
                tFar[l] = 30.0f;
            }
            float colour[4][Lanes] = {};
            float normal[3][Lanes] = {};
            std::uint32_t result[Lanes];
            if constexpr (Lanes == 4)
                k.castRay4(ctx, fwd, o, d, tNear, tFar, colour, kind == 0 ? normal : nullptr, result);
            else
                k.castRay8(ctx, fwd, o, d, tNear, tFar, colour, kind == 0 ? normal : nullptr, result);
            for (int l = 0; l < Lanes; ++l) {
                const float ol[3] = {o[0][l], o[1][l], o[2][l]};
                const float dl[3] = {d[0][l], d[1][l], d[2][l]};
                float far = 30.0f;
                float c[4] = {};
                float n[4] = {};
                const std::uint32_t single = k.castRay(ctx, fwd, ol, dl, tNear[l], far, c, kind == 0 ? n : nullptr);
                if (kind == 0) {
                    ASSERT_EQ(result[l], single) << r << " lane " << l;
                    hits += single != 0;
                    if (!single)
                        continue;
                    EXPECT_EQ(tFar[l], far);
                    EXPECT_EQ(colour[0][l], c[0]);
                    for (int a = 0; a < 3; ++a)
                        EXPECT_EQ(normal[a][l], n[a]) << r << " lane " << l;
                    continue;
                }
                const float a = std::bit_cast<float>(single);
                const float pa = std::bit_cast<float>(result[l]);
                // A lane keeps compositing past 0.99 while another is below it.
                // The packet's mean colour divides by a refined reciprocal
                // estimate, so it may differ in the last bits.
                if (a < 0.99f) {
                    EXPECT_EQ(pa, a) << kind << " " << r << " lane " << l;
                    for (int ch = 0; ch < 3; ++ch)
                        EXPECT_NEAR(colour[ch][l], c[ch], 1e-6f * std::max(1.0f, std::abs(c[ch])))
                            << kind << " " << r << " lane " << l;
                } else {
                    EXPECT_GE(pa, 0.99f);
                }
            }
        }
    }
    EXPECT_GT(hits, 200);
}

TEST(SRBitTest, PacketsShareADescentAndAnswerAsSingleRays)
{
    for (const bool mixed : {false, true}) {
        checkPacketsFromOneEye<4>(mixed);
        checkPacketsFromOneEye<8>(mixed);
    }
}

// Rays that graze voxel faces (a zero component on a voxel plane), run
// along voxel edges, pass exactly through edges and corners, or miss the
// box, mixed lane by lane inside packets of one octant; the zero
// components take the octant's sign.
enum class EdgeRay
{
    Face,
    Edge,
    Corners,
    Miss,
    Random
};

void edgeRay(EdgeRay kind, int octant, std::mt19937& rng, const SRBit& k, float o[3], float d[3])
{
    const int dims[3] = {k.dimX, k.dimY, k.dimZ};
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const auto plane = [&](int a) { return float(rng() % unsigned(dims[a] + 1)); };
    for (int a = 0; a < 3; ++a) {
        o[a] = dims[a] * (0.1f + 0.8f * u(rng));
        d[a] = 0.2f + u(rng);
    }
    switch (kind) {
    case EdgeRay::Face: {
        const int a = int(rng() % 3);
        o[a] = plane(a);
        d[a] = 0.0f;
        break;
    }
    case EdgeRay::Edge: {
        const int a = int(rng() % 3);
        for (int b : {(a + 1) % 3, (a + 2) % 3}) {
            o[b] = plane(b);
            d[b] = 0.0f;
        }
        break;
    }
    case EdgeRay::Corners: {
        // From a lattice point outside the entry corner with exact steps.
        const float steps[] = {0.5f, 1.0f, 2.0f};
        for (int a = 0; a < 3; ++a) {
            const bool neg = ((octant >> (2 - a)) & 1) != 0;
            o[a] = neg ? float(dims[a] + 1 + int(rng() % 2)) : -1.0f - float(rng() % 2);
            d[a] = steps[rng() % 3];
        }
        break;
    }
    case EdgeRay::Miss: {
        // Outside on one axis and moving away from the box there.
        const int a = int(rng() % 3);
        const bool neg = ((octant >> (2 - a)) & 1) != 0;
        o[a] = neg ? -0.5f - u(rng) : dims[a] + 0.5f + u(rng);
        break;
    }
    case EdgeRay::Random: break;
    }
    for (int a = 0; a < 3; ++a)
        d[a] = std::copysign(d[a], ((octant >> (2 - a)) & 1) != 0 ? -1.0f : 1.0f);
}

template <int Lanes>
void checkGrazingPackets()
{
    for (const Volume& vol : {randomVolume(7, 5, 9, 4, 31), randomVolume(16, 16, 16, 2, 32)}) {
        SRBit k;
        ASSERT_TRUE(k.setVolume(vol.n, vol.words.data(), vol.bits));
        const std::vector<float> table = indexTable(16);
        k.colorTable = table.data();
        k.colorCount = 16;
        k.colourByValue = 1;
        const float fwd[3] = {0.6f, 0.0f, -0.8f};
        std::mt19937 rng(41);
        int hits = 0;
        int misses = 0;
        int mixedPackets = 0;
        for (int r = 0; r < 4000; ++r) {
            const int octant = r % 8;
            const bool withColour = r % 5 != 0;
            alignas(16) float o[3][Lanes];
            alignas(16) float d[3][Lanes];
            float single[Lanes][6];  // per lane: origin, direction
            for (int l = 0; l < Lanes; ++l) {
                const EdgeRay kind = EdgeRay(rng() % 5);
                edgeRay(kind, octant, rng, k, single[l], single[l] + 3);
                for (int a = 0; a < 3; ++a) {
                    o[a][l] = single[l][a];
                    d[a][l] = single[l][a + 3];
                }
            }
            float tNear[Lanes];
            constexpr float kSentinel = 7.0f;
            alignas(16) float tFar[Lanes];
            std::fill(tNear, tNear + Lanes, 0.0f);
            std::fill(tFar, tFar + Lanes, 100.0f);
            alignas(16) float colour[4][Lanes];
            alignas(16) float normal[3][Lanes];
            std::fill(&colour[0][0], &colour[0][0] + 4 * Lanes, kSentinel);
            std::fill(&normal[0][0], &normal[0][0] + 3 * Lanes, kSentinel);
            alignas(16) std::uint32_t result[Lanes];
            if constexpr (Lanes == 4)
                k.castRay4(nullptr, fwd, o, d, tNear, tFar, withColour ? colour : nullptr, normal, result);
            else
                k.castRay8(nullptr, fwd, o, d, tNear, tFar, withColour ? colour : nullptr, normal, result);
            int packetHits = 0;
            for (int l = 0; l < Lanes; ++l) {
                float far = 100.0f;
                float c[4] = {};
                float n[4] = {};
                const std::uint32_t hit =
                    k.castRay(nullptr, fwd, single[l], single[l] + 3, 0.0f, far, withColour ? c : nullptr, n);
                ASSERT_EQ(result[l], hit) << r << " lane " << l;
                packetHits += hit != 0;
                if (!hit) {
                    ++misses;
                    // A lane that misses keeps every output as it was.
                    EXPECT_EQ(tFar[l], 100.0f);
                    EXPECT_EQ(colour[0][l], kSentinel);
                    EXPECT_EQ(normal[0][l], kSentinel);
                    continue;
                }
                ++hits;
                EXPECT_NEAR(tFar[l], far, 1e-6f * std::max(1.0f, std::abs(far))) << r << " lane " << l;
                for (int a = 0; a < 3; ++a) {
                    // Without a colour the normal is not written.
                    const float expected = withColour ? n[a] : kSentinel;
                    EXPECT_NEAR(normal[a][l], expected, 2e-3f) << r << " lane " << l;
                }
                if (withColour) {
                    for (int ch = 0; ch < 4; ++ch)
                        EXPECT_EQ(colour[ch][l], c[ch]) << r << " lane " << l;
                }
            }
            mixedPackets += packetHits > 0 && packetHits < Lanes;
        }
        EXPECT_GT(hits, 500 * Lanes);
        EXPECT_GT(misses, 500 * Lanes);
        EXPECT_GT(mixedPackets, 1000);
    }
}

TEST(SRBitTest, PacketsOfGrazingAndMissingRaysAnswerAsSingleRays)
{
    checkGrazingPackets<4>();
    checkGrazingPackets<8>();
}

// The 0.99 stop of a packet looks at every lane live at the start: a lane
// that is opaque early keeps compositing while another is not, the shaded
// kind then returns at once without its exit layers, the unshaded kind
// with a colour never stops, and without one it stops on the voxels' own
// opacities. Row y = 0 alternates two values of opacity 0.95 (an entry
// layer per voxel); row y = 1 is one run of opacity 0.2.
template <int Lanes>
void checkPacketOpacityStops()
{
    const Volume vol(8, 2, 1, 2, {1, 2, 1, 2, 1, 2, 1, 2, 3, 3, 3, 3, 3, 3, 3, 3});
    SRBit k;
    ASSERT_TRUE(k.setVolume(vol.n, vol.words.data(), 2));
    std::vector<float> table = indexTable(4, 0.95f);
    table[4 * 3 + 3] = 0.2f;
    k.colorTable = table.data();
    k.colorCount = 4;
    k.colourByValue = 1;
    k.opacityDistance = 2.0f;
    k.invOpacityDistance = 0.5f;
    const float fwd[3] = {1, 0, 0};
    // n layers of opacity a, composited front to back.
    const auto layers = [](float a, int n) {
        float acc = 0.0f;
        for (int i = 0; i < n; ++i)
            acc += (1.0f - acc) * a;
        return acc;
    };
    const float corrected = 1.0f - fastExp2(SRFloat1(0.5f) * fastLog2(SRFloat1(1.0f - 0.95f))).v;
    enum Row
    {
        Opaque,
        Faint,
        Never  // tNear = tFar: never live
    };
    const struct Case
    {
        bool shaded;
        bool withColour;
        bool oneOpaqueLane;  // lane 0 in the opaque row, the others faint; else the last lane never live
        float opaque;
        float faint;
    } cases[] = {
        // 8 entry layers and the final exit layer, not the 2 of a lone ray.
        {true, true, true, layers(0.95f, 9), layers(0.2f, 2)},
        {true, true, false, layers(0.95f, 2), 0.0f},
        {false, true, false, layers(corrected, 8), 0.0f},
        {false, false, false, layers(0.95f, 2), 0.0f},
    };
    for (const Case& c : cases) {
        k.shadingEnabled = c.shaded;
        Row rows[Lanes];
        for (int l = 0; l < Lanes; ++l)
            rows[l] = c.oneOpaqueLane ? (l == 0 ? Opaque : Faint) : (l == Lanes - 1 ? Never : Opaque);
        alignas(16) float o[3][Lanes];
        alignas(16) float d[3][Lanes];
        float tNear[Lanes];
        alignas(16) float tFar[Lanes];
        for (int l = 0; l < Lanes; ++l) {
            o[0][l] = -1.0f;
            o[1][l] = rows[l] == Faint ? 1.5f : 0.5f;
            o[2][l] = 0.5f;
            d[0][l] = 1.0f;
            d[1][l] = d[2][l] = 0.0f;
            tFar[l] = 20.0f;
            tNear[l] = rows[l] == Never ? 20.0f : 0.0f;
        }
        alignas(16) float colour[4][Lanes];
        std::fill(&colour[0][0], &colour[0][0] + 4 * Lanes, 7.0f);
        alignas(16) std::uint32_t result[Lanes];
        float (*out)[Lanes] = c.withColour ? colour : nullptr;
        if constexpr (Lanes == 4)
            k.castRay4(nullptr, fwd, o, d, tNear, tFar, out, nullptr, result);
        else
            k.castRay8(nullptr, fwd, o, d, tNear, tFar, out, nullptr, result);
        for (int l = 0; l < Lanes; ++l) {
            const float a = std::bit_cast<float>(result[l]);
            const float expected = rows[l] == Opaque ? c.opaque : (rows[l] == Faint ? c.faint : 0.0f);
            EXPECT_NEAR(a, expected, 2e-6f) << Lanes << " shaded " << c.shaded << " colour " << c.withColour
                                            << " lane " << l;
            if (c.withColour) {
                EXPECT_EQ(colour[3][l], rows[l] == Never ? 7.0f : a) << Lanes << " lane " << l;
            }
        }
    }
}

TEST(SRBitTest, PacketsStopCompositingOnlyWhenEveryLaneLiveAtTheStartIsOpaque)
{
    checkPacketOpacityStops<4>();
    checkPacketOpacityStops<8>();
}

// With everything visible no node is skipped as empty: a volume of zeros is
// hit at its first voxel in every lane.
template <int Lanes>
void checkAllVisiblePackets()
{
    const Volume vol(4, 2, 1, 2, std::vector<std::uint32_t>(8, 0u));
    SRBit k;
    ASSERT_TRUE(k.setVolume(vol.n, vol.words.data(), 2));
    const std::vector<float> table = indexTable(4);
    k.colorTable = table.data();
    k.colorCount = 4;
    k.colourByValue = 1;
    const float fwd[3] = {1, 0, 0};
    for (const bool all : {false, true}) {
        k.allVisible = all;
        alignas(16) float o[3][Lanes];
        alignas(16) float d[3][Lanes];
        float tNear[Lanes];
        alignas(16) float tFar[Lanes];
        for (int l = 0; l < Lanes; ++l) {
            o[0][l] = -1.0f;
            o[1][l] = l % 2 == 0 ? 0.5f : 1.5f;
            o[2][l] = 0.5f;
            d[0][l] = 1.0f;
            d[1][l] = d[2][l] = 0.0f;
            tNear[l] = 0.0f;
            tFar[l] = 10.0f;
        }
        alignas(16) float colour[4][Lanes] = {};
        alignas(16) float normal[3][Lanes] = {};
        alignas(16) std::uint32_t result[Lanes];
        if constexpr (Lanes == 4)
            k.castRay4(nullptr, fwd, o, d, tNear, tFar, colour, normal, result);
        else
            k.castRay8(nullptr, fwd, o, d, tNear, tFar, colour, normal, result);
        for (int l = 0; l < Lanes; ++l) {
            EXPECT_EQ(result[l], all ? ~0u : 0u) << Lanes << " lane " << l;
            EXPECT_EQ(tFar[l], all ? 1.0f : 10.0f) << Lanes << " lane " << l;
            EXPECT_EQ(normal[0][l], all ? -1.0f : 0.0f) << Lanes << " lane " << l;
        }
    }
}

TEST(SRBitTest, PacketsWithEverythingVisibleHitValueZero)
{
    checkAllVisiblePackets<4>();
    checkAllVisiblePackets<8>();
}

TEST(SRBitTest, BitFieldHandleFeedsItsKernel)
{
    const Volume vol(3, 1, 1, 4, {0, 5, 9});
    SRBitField field;
    ASSERT_TRUE(field.setData(3, 1, 1, vol.words.data(), 4));
    field.setIndexedColors(true);
    field.setAllSolid(false);
    field.setLabelMask(0x1);
    const std::vector<float> table = indexTable(16);
    field.setColorTable(table.data(), 16);
    EXPECT_EQ(field.kernel().visibleMask, 1u);
    EXPECT_EQ(field.kernel().colourByValue, 1);
    float rgb[3];
    SRVec3 n;
    float t = 0.0f;
    // Label 5 & 1 = 1 is visible; the masked value picks the entry.
    ASSERT_TRUE(field.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_FLOAT_EQ(rgb[0], 1.0f);
    SRBitField copy(field);
    ASSERT_TRUE(copy.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_FLOAT_EQ(t, 2.0f);
    copy = field;
    EXPECT_EQ(copy.nx(), 3);
}

TEST(SRBitTest, ACopyKeepsItsOwnColourTableAndSettings)
{
    const Volume vol(3, 1, 1, 4, {0, 5, 9});
    auto field = std::make_unique<SRBitField>();
    ASSERT_TRUE(field->setData(3, 1, 1, vol.words.data(), 4));
    field->setIndexedColors(true);
    field->setLabelMask(0x1);
    field->setThreadCount(3);
    field->setClipBox(1.5f, -1.0f, -1.0f, 9.0f, 9.0f, 9.0f);
    field->setOpacityDistance(7.0f);
    const std::vector<float> table = indexTable(16);
    field->setColorTable(table.data(), 16);
    SRBitField copy(*field);
    SRBitField assigned;
    assigned = *field;
    // The source takes another table of the same size (its storage is
    // reused) and then goes: the copies still draw with the table they took.
    const std::vector<float> dark(16 * 4, 0.0f);
    field->setColorTable(dark.data(), 16);
    field.reset();
    for (SRBitField* f : {&copy, &assigned}) {
        EXPECT_EQ(f->colorCount(), 16);
        EXPECT_EQ(f->threadCount(), 3);
        EXPECT_EQ(f->kernel().colorTable, f->colorTable().data());
        EXPECT_FLOAT_EQ(f->clippedMin()[0], 1.5f);
        float rgb[3];
        SRVec3 n;
        float t = 0.0f;
        ASSERT_TRUE(f->castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
        EXPECT_FLOAT_EQ(t, 2.5f) << "the clip box came along";
        EXPECT_FLOAT_EQ(rgb[0], 1.0f);
        // The given reference length outlives new cells, as on the source.
        ASSERT_TRUE(f->setSpacing(2.0f, 2.0f, 2.0f));
        EXPECT_FLOAT_EQ(f->kernel().opacityDistance, 7.0f);
    }
}

TEST(SRBitTest, NewDataResetsTheCoordinatesAndTheLabelMask)
{
    const Volume vol(3, 2, 1, 4, {1, 2, 3, 4, 5, 6});
    SRBitField field;
    ASSERT_TRUE(field.setData(3, 2, 1, vol.words.data(), 4));
    ASSERT_TRUE(field.setSpacing(2.0f, 3.0f, 4.0f));
    float b[6];
    field.bounds(b);
    EXPECT_FLOAT_EQ(b[3], 6.0f);
    ASSERT_TRUE(field.setData(3, 2, 1, vol.words.data(), 4));
    field.bounds(b);
    const float expected[6] = {0, 0, 0, 3, 2, 1};
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(b[k], expected[k]) << k;
    EXPECT_FLOAT_EQ(field.kernel().axisCoords[0][1], 1.0f);
    // The label mask goes back to the full mask of the new data as well.
    field.setLabelMask(0x1);
    EXPECT_EQ(field.kernel().visibleMask, 1u);
    ASSERT_TRUE(field.setData(3, 2, 1, vol.words.data(), 4));
    EXPECT_EQ(field.kernel().visibleMask, 15u);
}

TEST(SRBitTest, DimensionConstructorGivesUnitBoundsOrAnEmptyField)
{
    const SRBitField field(3, 2, 4);
    EXPECT_EQ(field.nx(), 3);
    EXPECT_EQ(field.ny(), 2);
    EXPECT_EQ(field.nz(), 4);
    float b[6];
    field.bounds(b);
    const float expected[6] = {0, 0, 0, 3, 2, 4};
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(b[k], expected[k]) << k;
    for (const int n : {0, 32768}) {
        const SRBitField empty(n, 2, 2);
        EXPECT_EQ(empty.nx(), 0) << n;
        EXPECT_EQ(empty.ny(), 0) << n;
        // The kernel of invalid dimensions is 0 x 0 x 0 with unit
        // coordinates: its bounds are the point at the origin.
        const SRBit kernel(n, 2, 2);
        EXPECT_EQ(kernel.voxelCount, 0u) << n;
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(kernel.bounds[k], 0.0f) << n << " " << k;
            EXPECT_EQ(kernel.clippedBounds[k], 0.0f) << n << " " << k;
        }
    }
}

TEST(SRBitTest, ArrayOperationsSetEveryHandleAndSkipNulls)
{
    SRBitField a(2, 2, 2);
    SRBitField b(4, 4, 4);
    SRKernel* kernels[] = {&a, nullptr, &b};
    const float box[6] = {1.0f, 0.5f, 0.0f, 9.0f, 9.0f, 9.0f};
    setClipBox(kernels, 3, box);
    setColor(kernels, 3, 0.1f, 0.2f, 0.3f, 0.4f);
    const std::vector<float> table = indexTable(5);
    setColorTable(kernels, 3, table.data(), 5);
    setThreadCount(kernels, 3, 6);
    setThreadCount(kernels, 3, 0);  // below 1: each keeps its count
    for (SRBitField* f : {&a, &b}) {
        EXPECT_FLOAT_EQ(f->clippedMin()[0], 1.0f);
        EXPECT_FLOAT_EQ(f->clippedMin()[1], 0.5f);
        EXPECT_FLOAT_EQ(f->clippedMax()[0], float(f->nx()));
        EXPECT_FLOAT_EQ(f->uniformColor()[2], 0.3f);
        EXPECT_EQ(f->colorCount(), 5);
        EXPECT_EQ(f->kernel().colorTable, f->colorTable().data());
        EXPECT_EQ(f->threadCount(), 6);
    }
    // A null array or a count of 0 changes nothing.
    setThreadCount(nullptr, 3, 2);
    setThreadCount(kernels, 0, 2);
    EXPECT_EQ(a.threadCount(), 6);
}

}  // namespace
}  // namespace tessaro
