#include "view/raycaster/SRMinMaxBVH.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace tessaro {
namespace {

// The entry distance of the ray into the box within [t0, t1], or NaN.
float slabHit(const float box[6], const float o[3], const float d[3], float t0, float t1)
{
    float enter = -std::numeric_limits<float>::infinity();
    float leave = std::numeric_limits<float>::infinity();
    for (int a = 0; a < 3; ++a) {
        if (d[a] == 0.0f) {
            if (o[a] < box[a] || o[a] > box[3 + a])
                return std::nanf("");
            continue;
        }
        const float inv = 1.0f / d[a];
        float ta = (box[a] - o[a]) * inv;
        float tb = (box[3 + a] - o[a]) * inv;
        if (ta > tb)
            std::swap(ta, tb);
        enter = std::max(enter, ta);
        leave = std::min(leave, tb);
    }
    const float t = std::max(enter, t0);
    return t <= leave && t <= t1 ? t : std::nanf("");
}

// Axis-aligned boxes with a value each: the primitive kind the hierarchy
// is proved with. A leaf skips inactive boxes and, in first-hit queries
// with culling on, boxes whose value lies below the threshold.
class BoxKernel : public SRMinMaxBVH
{
public:
    std::vector<std::array<float, 6>> boxes;
    std::vector<float> values;
    std::vector<char> active;
    mutable std::atomic<int> leafCalls{0};
    // Leaf calls whose every active box lies below belowValue.
    mutable std::atomic<int> hopelessLeafCalls{0};
    float belowValue = -1.0f;

    BoxKernel() = default;
    BoxKernel(const BoxKernel& o)
        : SRMinMaxBVH(o), boxes(o.boxes), values(o.values), active(o.active), belowValue(o.belowValue)
    {
    }

    bool counts(std::uint32_t i, const float* hitNormal) const
    {
        if (!active.empty() && !active[i])
            return false;
        return !(hitNormal && keepBelow == 0 && values[i] < threshold);
    }

    std::int32_t intersectLeaf(const float o[3], const float d[3], float tEntry, float& tHit, float* hitNormal,
                               float*, std::uint32_t count, std::uint32_t first, void*) const override
    {
        ++leafCalls;
        bool hopeless = true;
        std::int32_t best = -1;
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::uint32_t entry = primOrder[first + k];
            if (entry & 0x80000000u)
                continue;
            const std::uint32_t i = entry & 0x7FFFFFFFu;
            hopeless = hopeless && values[i] < belowValue;
            if (!counts(i, hitNormal))
                continue;
            const float t = slabHit(boxes[i].data(), o, d, tEntry, tHit);
            if (t < tHit || (best < 0 && t == tHit)) {
                tHit = t;
                best = std::int32_t(i);
            }
        }
        if (hopeless)
            ++hopelessLeafCalls;
        return best;
    }
    void intersectLeaf4(const float o[3][4], const float d[3][4], const float tEntry[4], float tHit[4],
                        float (*hitNormal)[4], float (*)[4], std::uint32_t count, std::uint32_t first,
                        void* scratch, std::int32_t result[4]) const override
    {
        for (int l = 0; l < 4; ++l) {
            const float ol[3] = {o[0][l], o[1][l], o[2][l]};
            const float dl[3] = {d[0][l], d[1][l], d[2][l]};
            float n[4] = {};
            result[l] = intersectLeaf(ol, dl, tEntry[l], tHit[l], hitNormal ? n : nullptr, nullptr, count, first,
                                      static_cast<char*>(scratch) + 16 * l);
        }
    }
    // Colour red names the box; the answer is its index + 1, so raw answers
    // differ from the all-ones mask.
    std::int32_t shadeHit(const float*, const float*, float&, float, float* hitNormal, float* colour,
                          std::int32_t best, void*) const override
    {
        colour[0] = float(best);
        colour[1] = values[best];
        if (hitNormal)
            hitNormal[0] = hitNormal[1] = hitNormal[2] = 9.0f;
        return best + 1;
    }
    void shadeHit4(const float[3][4], const float[3][4], float[4], const float[4], float (*hitNormal)[4],
                   float (*colour)[4], const std::int32_t best[4], void*, std::uint32_t mask[4]) const override
    {
        for (int l = 0; l < 4; ++l) {
            mask[l] = best[l] >= 0 ? ~0u : 0u;
            if (best[l] < 0)
                continue;
            colour[0][l] = float(best[l]);
            colour[1][l] = values[best[l]];
            if (hitNormal)
                hitNormal[0][l] = hitNormal[1][l] = hitNormal[2][l] = 9.0f;
        }
    }
    bool isPrimActive(std::uint32_t i) const override { return active.empty() || active[i]; }
    void primBounds(std::uint32_t i, float out[6]) const override { std::copy(boxes[i].begin(), boxes[i].end(), out); }
    float dataValueMin() const override { return 0.0f; }
    float dataValueMax() const override { return 1.0f; }
    float primValueMin(std::uint32_t i) const override { return values[i]; }
    float primValueMax(std::uint32_t i) const override { return values[i]; }

    void build(int threads = 1)
    {
        if (values.size() < boxes.size())
            values.resize(boxes.size(), 0.5f);
        threadCount = threads;
        buildHierarchy(std::uint32_t(boxes.size()));
    }
};

const float kView[3] = {0.0f, 0.0f, -1.0f};

std::array<float, 6> box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return {x0, y0, z0, x1, y1, z1};
}

std::vector<std::array<float, 6>> randomBoxes(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(0.0f, 10.0f);
    std::uniform_real_distribution<float> size(0.05f, 1.0f);
    std::vector<std::array<float, 6>> b;
    for (int i = 0; i < n; ++i) {
        const float x = pos(rng), y = pos(rng), z = pos(rng);
        b.push_back(box(x, y, z, x + size(rng), y + size(rng), z + size(rng)));
    }
    return b;
}

struct Ray
{
    float o[3];
    float d[3];
};

// Rays from around and inside the scene, some with zero components of
// either sign.
std::vector<Ray> randomRays(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-2.0f, 12.0f);
    std::uniform_real_distribution<float> dir(-1.0f, 1.0f);
    std::vector<Ray> rays;
    for (int i = 0; i < n; ++i) {
        Ray r{{pos(rng), pos(rng), pos(rng)}, {dir(rng), dir(rng), dir(rng)}};
        if (i % 7 == 0)
            r.d[i % 3] = (i / 7) % 2 ? -0.0f : 0.0f;
        if (i % 11 == 0)
            r.d[(i + 1) % 3] = 0.0f;
        rays.push_back(r);
    }
    return rays;
}

// The closest hit over every counted box, or NaN.
float bruteForce(const BoxKernel& k, const Ray& r, float tNear, float tFar, bool culling)
{
    float best = std::nanf("");
    float n[4];
    for (std::size_t i = 0; i < k.boxes.size(); ++i) {
        if (!k.counts(std::uint32_t(i), culling ? n : nullptr))
            continue;
        const float t = slabHit(k.boxes[i].data(), r.o, r.d, tNear, tFar);
        if (!std::isnan(t) && (std::isnan(best) || t < best))
            best = t;
    }
    return best;
}

void expectSameHit(const BoxKernel& k, const Ray& r, float expected, bool hit, float t, float red, const char* what)
{
    ASSERT_EQ(hit, !std::isnan(expected)) << what;
    if (!hit)
        return;
    EXPECT_NEAR(t, expected, 1e-5f * std::max(1.0f, std::fabs(expected))) << what;
    // The box named by the colour is hit at that distance.
    const float own = slabHit(k.boxes[std::size_t(red)].data(), r.o, r.d, 0.0f, 1e30f);
    EXPECT_NEAR(own, expected, 1e-5f * std::max(1.0f, std::fabs(expected))) << what;
}

// Every ray as one ray, in coherent and mixed packets of four and in
// eights, against the brute-force loop.
void checkAgainstBruteForce(const BoxKernel& k, const std::vector<Ray>& rays, bool culling)
{
    const float tNear = 0.0f;
    const float tFar = 100.0f;
    std::vector<float> expected;
    for (const Ray& r : rays)
        expected.push_back(bruteForce(k, r, tNear, tFar, culling));
    for (std::size_t i = 0; i < rays.size(); ++i) {
        float t = tFar;
        float c[4] = {-1, -1, -1, -1};
        float n[4] = {0, 0, 0, 1};
        const std::uint32_t m = k.castRay(nullptr, kView, rays[i].o, rays[i].d, tNear, t, c, culling ? n : nullptr);
        if (!culling)
            t = m ? slabHit(k.boxes[std::size_t(c[0])].data(), rays[i].o, rays[i].d, tNear, tFar) : t;
        ASSERT_TRUE(m == 0u || m == ~0u);
        expectSameHit(k, rays[i], expected[i], m != 0, t, c[0], "single");
        float occluder = tFar;
        EXPECT_EQ(k.castRay(nullptr, kView, rays[i].o, rays[i].d, tNear, occluder, nullptr, nullptr) != 0,
                  !std::isnan(bruteForce(k, rays[i], tNear, tFar, false)));
        EXPECT_EQ(occluder, tFar);
    }
    // Packets: rays in groups of four sharing the first ray's signs, and the
    // rays as they come (mostly mixed).
    for (int form = 0; form < 2; ++form) {
        for (std::size_t i = 0; i + 8 <= rays.size(); i += 8) {
            Ray p[8];
            for (int l = 0; l < 8; ++l) {
                p[l] = rays[i + l];
                if (form == 0)
                    for (int a = 0; a < 3; ++a)
                        p[l].d[a] = std::copysign(p[l].d[a], rays[i + 4 * (l / 4)].d[a]);
            }
            float o[3][8], d[3][8], c[4][8], n[4][8], t0[8], t1[8];
            for (int l = 0; l < 8; ++l) {
                for (int a = 0; a < 3; ++a) {
                    o[a][l] = p[l].o[a];
                    d[a][l] = p[l].d[a];
                }
                for (int ch = 0; ch < 4; ++ch) {
                    c[ch][l] = -1.0f;
                    n[ch][l] = 1.0f;
                }
                t0[l] = tNear;
                t1[l] = tFar;
            }
            std::int32_t r8[8];
            k.castRay8(nullptr, kView, o, d, t0, t1, c, culling ? n : nullptr, r8);
            for (int l = 0; l < 8; ++l) {
                const float e = form == 0 ? bruteForce(k, p[l], tNear, tFar, culling) : expected[i + l];
                float t = t1[l];
                if (!culling && r8[l])
                    t = slabHit(k.boxes[std::size_t(c[0][l])].data(), p[l].o, p[l].d, tNear, tFar);
                expectSameHit(k, p[l], e, r8[l] != 0, t, c[0][l], form == 0 ? "coherent" : "as they come");
            }
            float t4[4] = {tFar, tFar, tFar, tFar};
            float o4[3][4], d4[3][4];
            for (int a = 0; a < 3; ++a)
                for (int l = 0; l < 4; ++l) {
                    o4[a][l] = o[a][l];
                    d4[a][l] = d[a][l];
                }
            std::int32_t occl[4];
            k.castRay4(nullptr, kView, o4, d4, t0, t4, nullptr, nullptr, occl);
            for (int l = 0; l < 4; ++l) {
                const float e = bruteForce(k, p[l], tNear, tFar, false);
                EXPECT_EQ(occl[l] != 0, !std::isnan(e)) << "occlusion lane " << l;
            }
        }
    }
}

// Where a virtual operation sits in the kernel's table: under the Itanium
// C++ ABI a pointer to a virtual member holds 1 plus its byte offset.
template <typename F>
std::uintptr_t tableSlot(F f)
{
    static_assert(sizeof(F) >= sizeof(std::uintptr_t));
    std::uintptr_t p = 0;
    std::memcpy(&p, &f, sizeof p);
    return p;
}

// A primitive kind built apart from the kernel finds the operations in this
// order behind the base kernel's.
TEST(SRMinMaxBVHTest, PrimitiveOperationsFollowTheBaseKernelsInTheirOrder)
{
    const std::uintptr_t order[] = {tableSlot(&SRKrnl::isRenderable),       tableSlot(&SRMinMaxBVH::intersectLeaf4),
                                    tableSlot(&SRMinMaxBVH::intersectLeaf), tableSlot(&SRMinMaxBVH::shadeHit4),
                                    tableSlot(&SRMinMaxBVH::shadeHit),      tableSlot(&SRMinMaxBVH::isPrimActive),
                                    tableSlot(&SRMinMaxBVH::primBounds),    tableSlot(&SRMinMaxBVH::dataValueMin),
                                    tableSlot(&SRMinMaxBVH::primValueMin),  tableSlot(&SRMinMaxBVH::dataValueMax),
                                    tableSlot(&SRMinMaxBVH::primValueMax)};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        ASSERT_EQ(order[i] & 1u, 1u) << i;
        EXPECT_EQ(order[i + 1], order[i] + sizeof(void*)) << i;
    }
}

TEST(SRMinMaxBVHTest, UnbuiltAndEmptyHierarchiesMissEveryRay)
{
    BoxKernel k;
    const Ray r{{-1.0f, 0.5f, 0.5f}, {1.0f, 0.0f, 0.0f}};
    float t = 10.0f;
    float c[4] = {};
    float n[4] = {};
    EXPECT_EQ(k.castRay(nullptr, kView, r.o, r.d, 0.0f, t, c, n), 0u);
    float o4[3][4] = {{-1, -1, -1, -1}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}};
    float d4[3][4] = {{1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    float t0[4] = {0, 0, 0, 0};
    float t1[4] = {10, 10, 10, 10};
    float c4[4][4] = {};
    std::int32_t res[4] = {7, 7, 7, 7};
    k.castRay4(nullptr, kView, o4, d4, t0, t1, c4, nullptr, res);
    for (std::int32_t v : res)
        EXPECT_EQ(v, 0);

    k.build();
    EXPECT_EQ(k.nodeCount, 1);
    ASSERT_NE(k.nodes, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(k.nodes) % 32, 0u);
    EXPECT_EQ(k.nodes[0].word0, 7u);
    EXPECT_EQ(k.nodes[0].word1, 0u);
    EXPECT_EQ(k.nodes[0].word2, 0.0f);
    EXPECT_EQ(k.nodes[0].word3, 0.0f);
    EXPECT_EQ(k.bounds[0], FLT_MAX);
    EXPECT_EQ(k.clippedBounds[3], -FLT_MAX);
    k.updateValueRanges();
    EXPECT_EQ(k.castRay(nullptr, kView, r.o, r.d, 0.0f, t, c, n), 0u);
    EXPECT_EQ(t, 10.0f);
}

TEST(SRMinMaxBVHTest, BuildSplitsAtTheMiddleOfTheLongestAxis)
{
    struct Case
    {
        const char* name;
        std::vector<std::array<float, 6>> boxes;
        std::uint32_t rootWord0;  // 0xFFFFFFFF: an internal root whose axis is rootAxis
        std::uint32_t rootAxis;
    };
    const std::vector<Case> cases = {
        {"one box", {box(0, 0, 0, 1, 1, 1)}, 512u + 0xDBu, 0},
        {"two boxes", {box(0, 0, 0, 1, 1, 1), box(3, 0, 0, 4, 1, 1)}, 1024u + 0xDBu, 0},
        {"three equal boxes", {box(0, 0, 0, 1, 2, 3), box(0, 0, 0, 1, 2, 3), box(0, 0, 0, 1, 2, 3)},
         3 * 512u + 0xDBu, 0},
        {"cube: z", {box(0, 0, 0, 1, 1, 1), box(3, 3, 3, 4, 4, 4), box(0, 3, 0, 1, 4, 1)}, 0xFFFFFFFFu, 2},
        {"x = y > z: y", {box(0, 0, 0, 1, 1, 1), box(3, 3, 0, 4, 4, 1), box(0, 3, 0, 1, 4, 1)}, 0xFFFFFFFFu, 1},
    };
    for (const Case& c : cases) {
        BoxKernel k;
        k.boxes = c.boxes;
        k.build();
        SCOPED_TRACE(c.name);
        if (c.rootWord0 != 0xFFFFFFFFu) {
            EXPECT_EQ(k.nodeCount, 2);
            EXPECT_EQ(k.nodes[1].word0, c.rootWord0);
        } else {
            EXPECT_EQ(k.nodes[1].word0 & 3u, c.rootAxis);
        }
    }

    // A centre on the midpoint goes to the second child; the planes are the
    // children's facing bounds.
    BoxKernel k;
    k.boxes = {box(0, 0, 0, 1, 1, 1), box(1.5f, 0, 0, 2.5f, 1, 1), box(3, 0, 0, 4, 1, 1)};
    k.build();
    ASSERT_EQ(k.nodeCount, 4);
    EXPECT_EQ(k.nodes[1].word0, 0u);
    EXPECT_EQ(k.nodes[1].word2, 1.0f);
    EXPECT_EQ(k.nodes[1].word3, 1.5f);
    EXPECT_EQ(k.nodes[2].word0 >> 9, 1u);
    EXPECT_EQ(k.nodes[3].word0 >> 9, 2u);
    EXPECT_EQ(k.primOrder[k.nodes[2].word1], 0u);
}

TEST(SRMinMaxBVHTest, BunchedBoxesCutEmptySpaceOffTheirNode)
{
    // The root splits x; its second child holds four boxes low in y, so the
    // y room above them is cut off as an empty leaf before x splits them.
    BoxKernel k;
    k.boxes = {box(0, 0, 0, 1, 5, 0.1f), box(6, 0, 0, 6.5f, 1, 0.1f), box(6.2f, 0, 0, 6.8f, 1, 0.1f),
               box(6.5f, 0, 0, 7, 1, 0.1f), box(9.5f, 0, 0, 10, 1, 0.1f)};
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        k.build(threads);
        ASSERT_EQ(k.nodeCount, 8);
        const MinMaxNode* n = k.nodes;
        EXPECT_EQ(n[1].word0 & 3u, 0u);
        EXPECT_EQ(n[2].word0 >> 9, 1u);     // the wide box
        EXPECT_EQ(n[3].word0 & 7u, 1u);     // y, not empty
        EXPECT_EQ(n[3].word2, 1.0f);
        EXPECT_EQ(n[3].word3, FLT_MAX);
        EXPECT_EQ(n[4].word0 & 7u, 0u);     // x
        EXPECT_EQ(n[4].word2, 7.0f);
        EXPECT_EQ(n[4].word3, 9.5f);
        EXPECT_EQ(n[5].word0, 0xDBu | 4u);  // the empty leaf
        EXPECT_EQ(n[6].word0 >> 9, 3u);
        EXPECT_EQ(n[7].word0 >> 9, 1u);
        const Ray through{{8.0f, 0.5f, 0.05f}, {-1.0f, 0.0f, 0.0f}};
        float t = 100.0f;
        float c[4];
        float nn[4];
        ASSERT_EQ(k.castRay(nullptr, kView, through.o, through.d, 0.0f, t, c, nn), ~0u);
        EXPECT_FLOAT_EQ(t, 1.0f);
        EXPECT_EQ(c[0], 3.0f);
    }
}

TEST(SRMinMaxBVHTest, LeavesClipToTheirBoxesLargestGapFirst)
{
    // Two boxes in a leaf whose node box a third one widens by 2 in y and
    // by 1 in z: the upper y plane first, then the upper z plane, both at 1.
    BoxKernel k;
    k.boxes = {box(0, 0, 0, 1, 1, 1), box(0, 0, 0, 1, 1, 1), box(3, 0, 0, 4, 3, 2)};
    k.build();
    ASSERT_EQ(k.nodes[1].word0 & 3u, 0u);
    const MinMaxNode& leaf = k.nodes[2];
    EXPECT_EQ(leaf.word0 >> 9, 2u);
    EXPECT_EQ((leaf.word0 >> 3) & 7u, 5u);
    EXPECT_EQ((leaf.word0 >> 6) & 7u, 6u);
    EXPECT_EQ(leaf.word2, 1.0f);
    EXPECT_EQ(leaf.word3, 1.0f);
    // The third box's leaf is tight: no planes.
    EXPECT_EQ(k.nodes[3].word0, 512u + 0xDBu);
    // A ray through the gap never calls the leaf; one through the boxes does.
    float t = 100.0f;
    float c[4];
    const Ray gap{{0.5f, 2.0f, -1.0f}, {0.0f, 0.0f, 1.0f}};
    EXPECT_EQ(k.castRay(nullptr, kView, gap.o, gap.d, 0.0f, t, c, nullptr), 0u);
    EXPECT_EQ(k.leafCalls.load(), 0);
    const Ray hit{{0.5f, 0.5f, -1.0f}, {0.0f, 0.0f, 1.0f}};
    EXPECT_EQ(k.castRay(nullptr, kView, hit.o, hit.d, 0.0f, t, c, nullptr), ~0u);
    EXPECT_GE(k.leafCalls.load(), 1);
}

TEST(SRMinMaxBVHTest, HitsEqualABruteForceLoopOverAllBoxes)
{
    const std::vector<std::vector<std::array<float, 6>>> scenes = {
        {},
        {box(2, 3, 4, 5, 6, 7)},
        {box(2, 3, 4, 5, 6, 7), box(6, 1, 1, 9, 2, 3)},
        {box(1, 1, 1, 3, 4, 5), box(1, 1, 1, 3, 4, 5), box(1, 1, 1, 3, 4, 5)},
        randomBoxes(1000, 7),
    };
    const std::vector<Ray> rays = randomRays(400, 11);
    for (std::size_t s = 0; s < scenes.size(); ++s) {
        SCOPED_TRACE(scenes[s].size());
        BoxKernel k;
        k.boxes = scenes[s];
        k.build(3);
        k.updateValueRanges();
        checkAgainstBruteForce(k, rays, false);
        checkAgainstBruteForce(k, rays, true);
    }
}

TEST(SRMinMaxBVHTest, ChainsOfEmptySpaceCutsStayInsideTheNodeBlock)
{
    // Nested boxes, each a little off the centre of the next: every level
    // cuts five empty slabs before it peels one box off, twelve records per
    // box where the block holds six. The build makes a leaf where the room
    // runs out instead of writing past it.
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        BoxKernel k;
        for (int i = 0; i < 6; ++i) {
            const float s = std::pow(4.0f, float(i));
            const float e = 0.01f * float(i + 1);
            k.boxes.push_back(box(-s + e, -s + e, -s + e, s, s, s));
        }
        k.build(threads);
        k.updateValueRanges();
        EXPECT_LE(k.nodeCount, 6 * 6);
        checkAgainstBruteForce(k, randomRays(300, 41), false);
        // Every box still lies in exactly one leaf.
        std::vector<int> seen(k.boxes.size(), 0);
        for (int n = 1; n < k.nodeCount; ++n)
            if ((k.nodes[n].word0 & 3u) == 3u)
                for (std::uint32_t j = 0; j < (k.nodes[n].word0 >> 9); ++j)
                    ++seen[k.primOrder[k.nodes[n].word1 + j] & 0x7FFFFFFFu];
        for (int v : seen)
            EXPECT_EQ(v, 1);
    }
}

TEST(SRMinMaxBVHTest, OneAndManyThreadsBuildTheSameBytes)
{
    BoxKernel one;
    one.boxes = randomBoxes(1000, 3);
    for (std::size_t i = 0; i < one.boxes.size(); ++i)
        one.values.push_back(float(i % 97) / 96.0f);
    BoxKernel many;
    many.boxes = one.boxes;
    many.values = one.values;
    one.build(1);
    many.build(7);
    one.updateValueRanges();
    many.updateValueRanges();
    ASSERT_EQ(one.nodeCount, many.nodeCount);
    EXPECT_EQ(std::memcmp(one.nodes, many.nodes, sizeof(MinMaxNode) * std::size_t(one.nodeCount)), 0);
    EXPECT_EQ(std::memcmp(one.primOrder, many.primOrder, 4 * one.primCount), 0);
    for (int b = 0; b < 6; ++b)
        EXPECT_EQ(one.bounds[b], many.bounds[b]);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(many.nodes) % 32, 0u);
}

TEST(SRMinMaxBVHTest, ValueCodesCoverTheirValuesAndClamp)
{
    BoxKernel k;  // value range 0..1
    k.boxes = {box(0, 0, 0, 1, 1, 1)};
    k.build();
    k.updateValueRanges();
    EXPECT_EQ(k.valueScale, 1.0f);
    struct Case
    {
        float v;
        std::uint32_t lower;
        std::uint32_t upper;
    };
    for (const Case& c : {Case{-3.0f, 0, 1}, Case{0.0f, 0, 1}, Case{std::nanf(""), 0, 1}, Case{0.5f, 4095, 4096},
                          Case{1.0f, 8191, 8191}, Case{7.0f, 8191, 8191}}) {
        EXPECT_EQ(k.lowerCode(c.v), c.lower) << c.v;
        EXPECT_EQ(k.upperCode(c.v), c.upper) << c.v;
    }
    // The header holds the root's range and its codes.
    EXPECT_EQ(k.nodes[0].word2, 0.5f);
    EXPECT_EQ((k.nodes[0].word0 >> 5) & 0x1FFFu, 4095u);
    EXPECT_EQ(k.nodes[0].word0 >> 19, 4096u);
    EXPECT_EQ(k.nodes[0].word0 & 0x4000Fu, 0u);
    k.setThreshold(2.0f);
    EXPECT_FLOAT_EQ(k.quantizedThreshold, 2.0f * 8191.0f);

    // A new build starts the settings over, all but the quantized threshold.
    k.keepAbove = 0;
    k.keepBelow = 0;
    k.build();
    EXPECT_EQ(k.keepAbove, -1);
    EXPECT_EQ(k.keepBelow, -1);
    EXPECT_EQ(k.threshold, 0.0f);
    EXPECT_EQ(k.valueMax, 0.0f);
    EXPECT_EQ(k.valueScale, 0.0f);
    EXPECT_FLOAT_EQ(k.quantizedThreshold, 2.0f * 8191.0f);
    EXPECT_EQ(k.nodes[0].word0, 0u);
}

// An internal node keeps one child's minimum and one child's maximum, the
// bound that is not the node's own, and a bit that names that child.
TEST(SRMinMaxBVHTest, InternalNodesStoreTheChildBoundsThatAreNotTheirOwn)
{
    struct Case
    {
        float values[3];  // first child {0}, second child {1, 2}
        std::uint32_t storedMin, minSide, storedMax, maxSide;
        std::uint32_t headerMin, headerMax;
    };
    const Case cases[] = {
        // The node's minimum is the first child's and its maximum the
        // second's: the second's minimum and the first's maximum are stored.
        {{0.25f, 0.5f, 0.75f}, 4095, 1, 2048, 0, 2047, 6144},
        {{0.75f, 0.5f, 0.6f}, 6143, 0, 4915, 1, 4095, 6144},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values[0]);
        BoxKernel k;
        k.boxes = {box(0, 0, 0, 1, 1, 1), box(1.5f, 0, 0, 2.5f, 1, 1), box(3, 0, 0, 4, 1, 1)};
        k.values.assign(c.values, c.values + 3);
        k.build();
        k.updateValueRanges();
        ASSERT_EQ(k.nodeCount, 4);
        const std::uint32_t w = k.nodes[1].word0;
        EXPECT_EQ(w & 0xFu, 0u);  // axis x, not empty, bit 3 clear
        EXPECT_EQ((w >> 4) & 1u, c.minSide);
        EXPECT_EQ((w >> 5) & 0x1FFFu, c.storedMin);
        EXPECT_EQ((w >> 18) & 1u, c.maxSide);
        EXPECT_EQ(w >> 19, c.storedMax);
        EXPECT_EQ(k.nodes[1].word2, 1.0f);
        EXPECT_EQ(k.nodes[1].word3, 1.5f);
        EXPECT_EQ((k.nodes[0].word0 >> 5) & 0x1FFFu, c.headerMin);
        EXPECT_EQ(k.nodes[0].word0 >> 19, c.headerMax);
    }
}

TEST(SRMinMaxBVHTest, ValueCullingSkipsNodesThatCannotReachTheThreshold)
{
    BoxKernel k;
    k.boxes = randomBoxes(1000, 5);
    std::mt19937 rng(9);
    for (std::size_t i = 0; i < k.boxes.size(); ++i)
        k.values.push_back(i % 3 == 0 ? 0.6f + 0.4f * float(rng() % 100) / 100.0f : 0.39f * float(rng() % 100) / 100.0f);
    k.build(2);
    k.updateValueRanges();
    k.keepBelow = 0;
    k.setThreshold(0.5f);
    k.belowValue = 0.4f;
    const std::vector<Ray> rays = randomRays(300, 21);
    checkAgainstBruteForce(k, rays, true);
    // No first-hit query visits a leaf whose boxes all lie below 0.4.
    k.leafCalls = 0;
    k.hopelessLeafCalls = 0;
    for (const Ray& r : rays) {
        float t = 100.0f;
        float c[4];
        float n[4];
        k.castRay(nullptr, kView, r.o, r.d, 0.0f, t, c, n);
    }
    EXPECT_EQ(k.hopelessLeafCalls.load(), 0);
    EXPECT_GT(k.leafCalls.load(), 0);
    // Occlusion queries cull nothing, so they do visit such leaves.
    for (const Ray& r : rays) {
        float t = 100.0f;
        k.castRay(nullptr, kView, r.o, r.d, 0.0f, t, nullptr, nullptr);
    }
    EXPECT_GT(k.hopelessLeafCalls.load(), 0);

    // A threshold above every value or a NaN one skips every node; without a
    // normal output (no first-hit query) nothing is culled.
    for (float th : {1.5f, std::nanf("")}) {
        k.setThreshold(th);
        k.leafCalls = 0;
        int hitsWithoutNormal = 0;
        for (const Ray& r : rays) {
            float t = 100.0f;
            float c[4];
            float n[4];
            EXPECT_EQ(k.castRay(nullptr, kView, r.o, r.d, 0.0f, t, c, n), 0u);
            hitsWithoutNormal += k.castRay(nullptr, kView, r.o, r.d, 0.0f, t, c, nullptr) != 0;
        }
        EXPECT_GT(hitsWithoutNormal, 0);
        k.leafCalls = 0;
        for (const Ray& r : rays) {
            float t = 100.0f;
            float c[4];
            float n[4];
            k.castRay(nullptr, kView, r.o, r.d, 0.0f, t, c, n);
        }
        EXPECT_EQ(k.leafCalls.load(), 0) << th;
    }
    // With both switches at their default the threshold does nothing.
    k.keepBelow = -1;
    k.setThreshold(1.5f);
    checkAgainstBruteForce(k, rays, true);
}

TEST(SRMinMaxBVHTest, InactiveBoxesAreMarkedAndTheBoundsShrinkToTheActive)
{
    BoxKernel k;
    k.boxes = randomBoxes(200, 13);
    k.boxes.push_back(box(40, 40, 40, 41, 41, 41));
    k.active.assign(k.boxes.size(), 1);
    for (std::size_t i = 0; i < k.boxes.size(); i += 4)
        k.active[i] = 0;
    k.active.back() = 0;
    k.build(4);
    EXPECT_EQ(k.bounds[3], 41.0f);
    k.updateValueRanges();
    EXPECT_LT(k.bounds[3], 12.0f);
    EXPECT_EQ(k.clippedBounds[3], k.bounds[3]);
    int marked = 0;
    for (std::uint32_t i = 0; i < k.primCount; ++i) {
        const std::uint32_t index = k.primOrder[i] & 0x7FFFFFFFu;
        EXPECT_EQ((k.primOrder[i] >> 31) != 0, !k.active[index]);
        marked += int(k.primOrder[i] >> 31);
    }
    EXPECT_EQ(marked, 51);
    checkAgainstBruteForce(k, randomRays(200, 17), false);

    // Nothing active: the root is empty and every ray misses.
    std::fill(k.active.begin(), k.active.end(), 0);
    k.updateValueRanges();
    EXPECT_NE(k.nodes[1].word0 & 4u, 0u);
    checkAgainstBruteForce(k, randomRays(50, 19), false);
}

TEST(SRMinMaxBVHTest, ValuePassMovesSplitAndLeafPlanesToTheActiveBoxes)
{
    // The root splits x into a leaf of the first two boxes (clipped above in
    // y, then z) and a leaf of the third; the first box drops out.
    BoxKernel k;
    k.boxes = {box(0, 0, 0, 1, 1, 1), box(0, 0, 0, 0.5f, 0.5f, 0.5f), box(3, 0, 0, 4, 3, 2)};
    k.active = {0, 1, 1};
    k.build();
    ASSERT_EQ(k.nodeCount, 4);
    const MinMaxNode& root = k.nodes[1];
    const MinMaxNode& leaf = k.nodes[2];
    ASSERT_EQ(root.word0 & 3u, 0u);
    ASSERT_EQ(leaf.word0 >> 9, 2u);
    EXPECT_EQ(root.word2, 1.0f);
    EXPECT_EQ(leaf.word2, 1.0f);
    EXPECT_EQ(leaf.word3, 1.0f);
    k.updateValueRanges();
    EXPECT_EQ(root.word2, 0.5f);
    EXPECT_EQ(root.word3, 3.0f);
    // Same planes, at the faces of the one active box.
    EXPECT_EQ((leaf.word0 >> 3) & 0x3Fu, 5u | (6u << 3));
    EXPECT_EQ(leaf.word2, 0.5f);
    EXPECT_EQ(leaf.word3, 0.5f);
    EXPECT_EQ(leaf.word0 & 4u, 0u);
}

TEST(SRMinMaxBVHTest, TheEntryFaceAndTheStartGiveTheNormalAndItsW)
{
    BoxKernel k;
    k.boxes = {box(0, 0, 0, 1, 1, 1), box(2, 0, 0, 3, 3, 1)};
    k.build();
    k.updateValueRanges();
    const float view[3] = {0.0f, 0.6f, 0.8f};
    struct Case
    {
        const char* name;
        Ray r;
        float t;
        float n[4];
    };
    const Case cases[] = {
        {"entry face", {{-1.0f, 0.5f, 0.5f}, {1.0f, 0.0f, 0.0f}}, 1.0f, {-1.0f, 0.0f, 0.0f, 0.0f}},
        {"entry face, -x", {{4.0f, 2.5f, 0.5f}, {-1.0f, 0.0f, 0.0f}}, 1.0f, {1.0f, 0.0f, 0.0f, 0.0f}},
        {"inside", {{0.5f, 0.5f, 0.5f}, {1.0f, 0.2f, 0.1f}}, 0.0f, {0.0f, -0.6f, -0.8f, -1.0f}},
        {"past the entry", {{-1.0f, 2.0f, 0.5f}, {1.0f, 0.0f, 0.0f}}, 3.0f, {9.0f, 9.0f, 9.0f, 1.0f}},
        {"-0.0 inside the x slab", {{0.5f, 0.5f, -1.0f}, {-0.0f, 0.0f, 1.0f}}, 1.0f, {0.0f, 0.0f, -1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float t = 50.0f;
        float col[4] = {};
        float n[4] = {0, 0, 0, 1};
        ASSERT_EQ(k.castRay(nullptr, view, c.r.o, c.r.d, 0.0f, t, col, n), ~0u);
        EXPECT_FLOAT_EQ(t, c.t);
        for (int a = 0; a < 4; ++a)
            EXPECT_FLOAT_EQ(n[a], c.n[a]) << a;
        // The same ray in all four lanes of a packet.
        float o4[3][4], d4[3][4], c4[4][4] = {}, n4[4][4] = {}, t0[4] = {}, t1[4] = {50, 50, 50, 50};
        for (int a = 0; a < 3; ++a)
            for (int l = 0; l < 4; ++l) {
                o4[a][l] = c.r.o[a];
                d4[a][l] = c.r.d[a];
            }
        std::int32_t r4[4];
        k.castRay4(nullptr, view, o4, d4, t0, t1, c4, n4, r4);
        for (int l = 0; l < 4; ++l) {
            EXPECT_EQ(r4[l], -1);
            EXPECT_FLOAT_EQ(t1[l], c.t);
            for (int a = 0; a < 4; ++a)
                EXPECT_FLOAT_EQ(n4[a][l], c.n[a]) << a;
        }
    }
    // A miss writes nothing.
    float t = 50.0f;
    float n[4] = {5, 5, 5, 5};
    float col[4] = {5, 5, 5, 5};
    const Ray miss{{-1.0f, 5.0f, 0.5f}, {1.0f, 0.0f, 0.0f}};
    EXPECT_EQ(k.castRay(nullptr, view, miss.o, miss.d, 0.0f, t, col, n), 0u);
    EXPECT_EQ(t, 50.0f);
    EXPECT_EQ(n[3], 5.0f);
    EXPECT_EQ(col[0], 5.0f);
}

TEST(SRMinMaxBVHTest, MixedPacketsGiveTheRawSingleRayAnswers)
{
    BoxKernel k;
    k.boxes = {box(0, 0, 0, 1, 1, 1), box(2, 0, 0, 3, 3, 1)};
    k.build();
    k.updateValueRanges();
    // +0.0 and -0.0 in one packet make it mixed.
    float o[3][4] = {{-1, 0.5f, 4, 9}, {0.5f, 0.5f, 2.5f, 9}, {0.5f, -1, 0.5f, 9}};
    float d[3][4] = {{1, 0.0f, -1, 1}, {0, -0.0f, 0, 0}, {0, 1, 0, 0}};
    float t0[4] = {0, 0, 0, 0};
    float t1[4] = {50, 50, 50, 50};
    float c[4][4] = {};
    float n[4][4] = {};
    std::int32_t r[4];
    k.castRay4(nullptr, kView, o, d, t0, t1, c, n, r);
    EXPECT_EQ(r[0], 1);  // box 0, index + 1
    EXPECT_EQ(r[1], 1);
    EXPECT_EQ(r[2], 2);
    EXPECT_EQ(r[3], 0);
    EXPECT_EQ(t1[3], 50.0f);
    // The kernel base answers all ones for the same lanes.
    SRFloat4 origin[3], dir[3], colour[4], normal[3];
    for (int a = 0; a < 3; ++a) {
        origin[a] = SRFloat4(o[a][0], o[a][1], o[a][2], o[a][3]);
        dir[a] = SRFloat4(d[a][0], d[a][1], d[a][2], d[a][3]);
    }
    SRFloat4 tmax(50.0f);
    const SRFloat4 m = static_cast<const SRKrnl&>(k).castRay(kView, origin, dir, SRFloat4(0.0f), tmax, colour, normal);
    EXPECT_EQ(m.intLane(0), -1);
    EXPECT_EQ(m.intLane(2), -1);
    EXPECT_EQ(m.intLane(3), 0);
    EXPECT_FLOAT_EQ(tmax[2], 1.0f);
    EXPECT_EQ(colour[0][2], 1.0f);
}

TEST(SRMinMaxBVHTest, CopiesAndAssignmentsAnswerAsTheSource)
{
    BoxKernel src;
    src.boxes = randomBoxes(300, 23);
    for (std::size_t i = 0; i < src.boxes.size(); ++i)
        src.values.push_back(float(i % 10) / 9.0f);
    src.build(2);
    src.updateValueRanges();
    src.keepBelow = 0;
    src.setThreshold(0.5f);

    BoxKernel copy(src);
    BoxKernel assigned;
    assigned.boxes = randomBoxes(10, 1);
    assigned.build();
    static_cast<SRMinMaxBVH&>(assigned) = src;
    assigned.boxes = src.boxes;
    assigned.values = src.values;
    static_cast<SRMinMaxBVH&>(assigned) = static_cast<SRMinMaxBVH&>(assigned);
    for (const BoxKernel* k : {&copy, &assigned}) {
        ASSERT_EQ(k->nodeCount, src.nodeCount);
        EXPECT_NE(k->nodes, src.nodes);
        EXPECT_EQ(std::memcmp(k->nodes, src.nodes, sizeof(MinMaxNode) * std::size_t(src.nodeCount)), 0);
        EXPECT_EQ(std::memcmp(k->primOrder, src.primOrder, 4 * src.primCount), 0);
        EXPECT_EQ(k->quantizedThreshold, src.quantizedThreshold);
        EXPECT_EQ(k->keepBelow, 0);
        EXPECT_EQ(k->clippedBounds[4], src.clippedBounds[4]);
        checkAgainstBruteForce(*k, randomRays(100, 29), true);
    }
}

}  // namespace
}  // namespace tessaro
