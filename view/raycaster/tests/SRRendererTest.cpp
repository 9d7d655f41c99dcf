#include "view/raycaster/SRBitField.h"
#include "view/raycaster/SRCellWalk.h"
#include "view/raycaster/SRRectilinearGrid.h"
#include "view/raycaster/SRRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tessaro {
namespace {

// Labels packed 4 bits each, x fastest, as the bit field reads them.
std::vector<std::uint32_t> pack4(const std::vector<int>& labels)
{
    std::vector<std::uint32_t> words((labels.size() * 4 + 31) / 32, 0u);
    for (std::size_t v = 0; v < labels.size(); ++v)
        words[v / 8] |= std::uint32_t(labels[v]) << (4 * (v % 8));
    return words;
}

std::vector<float> grayTable(int n)
{
    std::vector<float> table;
    for (int i = 0; i < n; ++i)
        for (float c : {float(i) / float(n), 0.5f, 1.0f, 0.5f})
            table.push_back(c);
    return table;
}

TEST(SRMathTest, RayBoxIntervals)
{
    struct Case
    {
        SRVec3 origin;
        SRVec3 direction;
        bool hits;
        float t0;
        float t1;
    };
    const Case cases[] = {
        {{-1, 0.5f, 0.5f}, {1, 0, 0}, true, 1.0f, 2.0f},
        {{-1, -1, -1}, {1, 1, 1}, true, 1.0f, 2.0f},
        {{0.5f, 0.5f, 0.5f}, {0, 0, -1}, true, -0.5f, 0.5f},
        {{-1, 0.5f, 0.5f}, {2, 0, 0}, true, 0.5f, 1.0f},
        {{-1, 1.5f, 0.5f}, {1, 0, 0}, false, 0, 0},
        {{-1, -1, 0.5f}, {1, 3, 0}, false, 0, 0},
    };
    for (const Case& c : cases) {
        float t0 = 0.0f;
        float t1 = 0.0f;
        ASSERT_EQ(intersectBox(c.origin, c.direction, {0, 0, 0}, {1, 1, 1}, t0, t1), c.hits);
        if (c.hits) {
            EXPECT_FLOAT_EQ(t0, c.t0);
            EXPECT_FLOAT_EQ(t1, c.t1);
        }
    }
    EXPECT_EQ(entryAxis({0.5f, -1, 0.5f}, {0, 1, 0}, {0, 0, 0}, {1, 1, 1}), 1);
}

TEST(SRMathTest, InverseTimesMatrixIsIdentity)
{
    const SRMatrix m{2, 0, 0, 0, 0, 1, 1, 0, 0, -1, 1, 0, 3, 4, 5, 1};
    SRMatrix inv{};
    ASSERT_TRUE(invert(m, inv));
    const SRMatrix id = multiply(m, inv);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(id[std::size_t(i)], i % 5 == 0 ? 1.0f : 0.0f, 1e-6f);
    EXPECT_FALSE(invert(SRMatrix{}, inv));
}

TEST(SRCellWalkTest, VisitsCellsInOrderWithEntryParameters)
{
    const int lo[3] = {0, 0, 0};
    const int hi[3] = {2, 2, 1};
    std::vector<std::array<int, 4>> seen;
    std::vector<float> enters;
    // Up and right from (0.5, 0.25): x face at t = 0.5, y face at t = 0.75.
    walkCells({0.5f, 0.25f, 0.5f}, {1, 1, 0}, 0.0f, 10.0f, lo, hi, {1, 1, 1}, 0,
              [&](const int c[3], float enter, float, int axis) {
                  seen.push_back({c[0], c[1], c[2], axis});
                  enters.push_back(enter);
                  return false;
              });
    const std::vector<std::array<int, 4>> expected{{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 1}};
    EXPECT_EQ(seen, expected);
    ASSERT_EQ(enters.size(), 3u);
    EXPECT_FLOAT_EQ(enters[1], 0.5f);
    EXPECT_FLOAT_EQ(enters[2], 0.75f);
}

TEST(SRBitFieldTest, FirstSolidLabelAlongTheRay)
{
    const std::vector<std::uint32_t> words = pack4({0, 5, 0});
    const std::vector<float> table = grayTable(16);
    SRBitField field;
    ASSERT_TRUE(field.setData(3, 1, 1, words.data(), 4));
    field.setIndexedColors(true);
    field.setColorTable(table.data(), 16);
    EXPECT_EQ(field.label(1, 0, 0), 5);
    float rgb[3];
    SRVec3 n;
    float t = 0.0f;
    ASSERT_TRUE(field.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_FLOAT_EQ(rgb[0], 5.0f / 16.0f);
    EXPECT_EQ(n.x, -1.0f);
    // From the other side the same voxel shows its +x face.
    ASSERT_TRUE(field.castRay({4, 0.5f, 0.5f}, {-1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_EQ(n.x, 1.0f);
    // The limit in front of the voxel hides it.
    EXPECT_FALSE(field.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 1.5f, rgb, n, t));
    // All solid: label 0 is drawn too.
    field.setAllSolid(true);
    ASSERT_TRUE(field.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_FLOAT_EQ(t, 1.0f);
    // The clip box cuts the first voxel away.
    field.setClipBox(2, 0, 0, 3, 1, 1);
    ASSERT_TRUE(field.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_FLOAT_EQ(t, 3.0f);
}

TEST(SRBitFieldTest, RefusesBadData)
{
    const std::vector<std::uint32_t> words = pack4({1});
    SRBitField field;
    EXPECT_FALSE(field.setData(1, 1, 1, nullptr, 4));
    EXPECT_FALSE(field.setData(1, 1, 1, words.data(), 3));
    EXPECT_FALSE(field.setData(0, 1, 1, words.data(), 4));
    EXPECT_FALSE(field.setData(32768, 1, 1, words.data(), 4));
    EXPECT_FALSE(field.setSpacing(1, 1, 1));
    float rgb[3];
    SRVec3 n;
    float t = 0.0f;
    EXPECT_FALSE(field.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
}

TEST(SRBitFieldTest, TransparencyOpacityFollowsPathLength)
{
    // One material, alpha 0.5 over an opacity distance of 0.5.
    const std::vector<std::uint32_t> words = pack4({1, 1, 2});
    std::vector<float> table(16 * 4, 0.0f);
    for (int i : {1, 2}) {
        table[std::size_t(4 * i)] = 1.0f;
        table[std::size_t(4 * i + 3)] = 0.5f;
    }
    SRBitField field;
    ASSERT_TRUE(field.setData(3, 1, 1, words.data(), 4));
    field.setIndexedColors(true);
    field.setColorTable(table.data(), 16);
    field.setOpacityDistance(0.5f);
    field.setTransparencyMethod(false);
    ASSERT_TRUE(field.isTransparent());
    float rgba[4] = {0, 0, 0, 0};
    // One voxel of length 1: 1 - 0.5^(1 / 0.5).
    field.composite({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 2.0f, rgba);
    EXPECT_NEAR(rgba[3], 0.75f, 1e-5f);
    EXPECT_NEAR(rgba[0], 0.75f, 1e-5f);
    // Surfaces: the first material counts once, the second once more.
    field.setTransparencyMethod(true);
    float surf[4] = {0, 0, 0, 0};
    field.composite({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, surf);
    EXPECT_NEAR(surf[3], 0.75f, 1e-5f);
    float one[4] = {0, 0, 0, 0};
    field.composite({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 2.5f, one);
    EXPECT_NEAR(one[3], 0.5f, 1e-5f);
}

TEST(SRRectilinearGridTest, IsosurfaceOfALinearFieldAndItsSides)
{
    // Node values 1000 x on 4 x 1 x 1 cells: the isovalue 2500 lies at x = 2.5.
    std::vector<std::uint16_t> nodes;
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x)
                nodes.push_back(std::uint16_t(1000 * x));
    SRRectilinearGrid grid(4, 1, 1);
    ASSERT_TRUE(grid.setIsoData(nodes.data(), 16, 2));
    EXPECT_FLOAT_EQ(grid.isoValueAt(1.25f, 0.5f, 0.5f), 1250.0f);
    grid.setIsovalue(2500.0f);
    float rgb[3];
    SRVec3 n;
    float t = 0.0f;
    ASSERT_TRUE(grid.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_NEAR(t, 3.5f, 1e-3f);
    EXPECT_NEAR(n.x, -1.0f, 1e-5f);
    // Solid above and entering from the high side: solid at once, on the face.
    ASSERT_TRUE(grid.castRay({5, 0.5f, 0.5f}, {-1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_NEAR(t, 1.0f, 1e-5f);
    // Solid below: the low side is solid, so the ray from the high side
    // stops at the isosurface.
    grid.setSolidAbove(false);
    grid.setSolidBelow(true);
    ASSERT_TRUE(grid.castRay({5, 0.5f, 0.5f}, {-1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_NEAR(t, 2.5f, 1e-3f);
    EXPECT_NEAR(n.x, 1.0f, 1e-5f);
    // Neither side: only the surface, from either side.
    grid.setSolidBelow(false);
    ASSERT_TRUE(grid.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_NEAR(t, 3.5f, 1e-3f);
    EXPECT_FALSE(grid.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 3.0f, rgb, n, t));
}

TEST(SRRectilinearGridTest, MaskHidesCellsAndColourFollowsTheTable)
{
    // Cell values: 0, 0, 65535, 65535; the mask drops cell 2.
    const std::vector<std::uint16_t> cells{0, 0, 65535, 65535};
    SRRectilinearGrid grid(4, 1, 1);
    ASSERT_TRUE(grid.setIsoData(cells.data(), 16, 1));
    ASSERT_TRUE(grid.setColorData(cells.data(), 16, 1));
    const std::vector<float> table = grayTable(4);
    grid.setColorTable(table.data(), 4);
    grid.setIsovalue(30000.0f);
    float rgb[3];
    SRVec3 n;
    float t = 0.0f;
    ASSERT_TRUE(grid.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_NEAR(t, 3.0f, 1e-3f);
    EXPECT_FLOAT_EQ(rgb[0], 3.0f / 4.0f);
    const std::uint32_t mask[2] = {0b1011u, 0u};
    ASSERT_TRUE(grid.setMask(mask, 1));
    ASSERT_TRUE(grid.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_NEAR(t, 4.0f, 1e-3f);
    EXPECT_FALSE(grid.setIsoData(cells.data(), 8, 1));
    SRRectilinearGrid tooLarge(32768, 1, 1);
    EXPECT_TRUE(tooLarge.isEmpty());
}

// Orthographic picture (glOrtho -1..1) of a 3 x 1 x 3 field: a floor of
// three voxels and one block on the middle voxel's column at z = 2.
struct FloorScene
{
    std::vector<std::uint32_t> words;
    std::vector<float> table = grayTable(16);
    SRBitField field;
    SRRenderer renderer;

    FloorScene()
    {
        std::vector<int> labels(9, 0);
        labels[0] = labels[1] = labels[2] = 8;  // z = 0
        labels[2 * 3 + 1] = 8;                  // x = 1, z = 2
        words = pack4(labels);
        field.setData(3, 1, 3, words.data(), 4);
        field.setIndexedColors(true);
        field.setColorTable(table.data(), 16);
        const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
        // x: 0..3 -> -1..1, y: 0..1 -> -1..1, z: 0..3 -> -0.75..0.75.
        const float modelView[16] = {2.0f / 3, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0.5f, 0, -1, -1, -0.75f, 1};
        renderer.setProjectionMatrix(projection);
        renderer.setModelViewMatrix(modelView);
        renderer.setViewport(0, 0, 3, 1);
        SRKernel* list[] = {&field};
        renderer.setKernels(list, 1);
        renderer.setSpecular(0.0f);
        renderer.setAmbient(0.3f);
        // Light leaning 45 degrees towards +x in eye space.
        renderer.setLightOffset(1.0f, 0.0f);
        renderer.setLightDistance(0.0f);
        renderer.setThreadCount(2);
    }
};

TEST(SRRendererTest, DepthAndLightingOfAnOrthographicPicture)
{
    FloorScene scene;
    ASSERT_TRUE(scene.renderer.render());
    const float* depth = scene.renderer.depthBuffer();
    // Top of the block at eye z 0.75, of the floor at -0.25.
    EXPECT_NEAR(depth[0], 0.625f, 1e-5f);
    EXPECT_NEAR(depth[1], 0.125f, 1e-5f);
    EXPECT_NEAR(depth[2], 0.625f, 1e-5f);
    // Red of label 8 is 0.5; lit by cos 45 degrees over ambient 0.3.
    const unsigned char* color = scene.renderer.colorBuffer();
    const int lit = int(std::lround(0.5 * (0.3 + 0.7 * std::sqrt(0.5)) * 255));
    EXPECT_EQ(color[0], lit);
    EXPECT_EQ(color[4], lit);
    EXPECT_EQ(color[8], lit);
    EXPECT_EQ(color[3], 255);
}

TEST(SRRendererTest, ShadowsDarkenOnlyWhatTheBlockHides)
{
    FloorScene scene;
    scene.renderer.setShadows(true);
    ASSERT_TRUE(scene.renderer.shadows());
    ASSERT_TRUE(scene.renderer.render());
    const unsigned char* color = scene.renderer.colorBuffer();
    const int lit = int(std::lround(0.5 * (0.3 + 0.7 * std::sqrt(0.5)) * 255));
    // The light comes from +x: the block shades the floor voxel at x = 0.
    EXPECT_EQ(color[0], int(std::lround(0.5 * 0.3 * 255)));
    EXPECT_EQ(color[4], lit);
    EXPECT_EQ(color[8], lit);
}

TEST(SRRendererTest, SceneInFrontIsKeptAndTheOverlayBlends)
{
    FloorScene scene;
    float* depth = scene.renderer.depthBuffer();
    unsigned char* color = scene.renderer.colorBuffer();
    for (int p = 0; p < 3; ++p) {
        depth[p] = p == 1 ? 0.05f : 1.0f;
        color[4 * p] = 10;
        color[4 * p + 1] = 20;
        color[4 * p + 2] = 30;
    }
    ASSERT_TRUE(scene.renderer.render());
    EXPECT_EQ(color[4], 10);
    EXPECT_EQ(color[5], 20);
    EXPECT_FLOAT_EQ(depth[1], 0.05f);
    EXPECT_NEAR(depth[0], 0.625f, 1e-5f);

    // A transparent overlay over the background only: alpha 0.5 of a
    // unit-length path through one voxel, opacity distance 1.
    std::vector<float> red(16 * 4, 0.0f);
    red[4] = 1.0f;
    red[7] = 0.5f;
    const std::vector<std::uint32_t> one = pack4({1});
    SRBitField overlay;
    ASSERT_TRUE(overlay.setData(1, 1, 1, one.data(), 4));
    overlay.setIndexedColors(true);
    overlay.setColorTable(red.data(), 16);
    overlay.setOpacityDistance(1.0f);
    overlay.setTransparencyMethod(false);
    SRRenderer renderer;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    // The voxel fills the whole view, 1 deep: object 0..1 -> eye -1..1, -0.5..0.5.
    const float modelView[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, -1, -1, -0.5f, 1};
    renderer.setProjectionMatrix(identity);
    renderer.setModelViewMatrix(modelView);
    renderer.setViewport(0, 0, 1, 1);
    renderer.colorBuffer()[2] = 200;
    renderer.setKernel(&overlay);
    ASSERT_TRUE(renderer.render());
    EXPECT_EQ(renderer.colorBuffer()[0], 128);
    EXPECT_EQ(renderer.colorBuffer()[2], 100);
    EXPECT_FLOAT_EQ(renderer.depthBuffer()[0], 1.0f);
}

TEST(SRRendererTest, EmptyViewportRendersNothing)
{
    SRRenderer renderer;
    renderer.setViewport(0, 0, 0, 5);
    EXPECT_EQ(renderer.colorBuffer(), nullptr);
    EXPECT_FALSE(renderer.render());
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

TEST(SRRendererTest, TilesOnAnyThreadCountGiveTheOneThreadPicture)
{
    struct Picture
    {
        std::vector<unsigned char> color;
        std::vector<float> depth;
        int edge;
    };
    auto draw = [](int threads, int w, int h) {
        FloorScene scene;
        scene.renderer.setShadows(true);
        scene.renderer.setViewport(0, 0, w, h);
        scene.renderer.setThreadCount(threads);
        EXPECT_TRUE(scene.renderer.render());
        const std::size_t n = std::size_t(w) * std::size_t(h);
        return Picture{{scene.renderer.colorBuffer(), scene.renderer.colorBuffer() + 4 * n},
                       {scene.renderer.depthBuffer(), scene.renderer.depthBuffer() + n},
                       scene.renderer.tileEdge()};
    };
    const Picture one = draw(1, 100, 100);
    EXPECT_EQ(one.edge, 0);
    // 100 x 100 on 2 workers: edge 32 is the first with fewer than 32 tiles.
    const Picture two = draw(2, 100, 100);
    EXPECT_EQ(two.edge, 32);
    EXPECT_EQ(two.color, one.color);
    EXPECT_EQ(two.depth, one.depth);
    for (int threads : {3, 7, 64}) {
        const Picture many = draw(threads, 100, 100);
        EXPECT_EQ(many.color, one.color) << threads;
        EXPECT_EQ(many.depth, one.depth) << threads;
    }
    // 10 x 10 on 4 workers: 25 tiles of edge 2 are already fewer than 64.
    EXPECT_EQ(draw(4, 10, 10).edge, 2);
    EXPECT_EQ(draw(4, 10, 10).color, draw(1, 10, 10).color);
    // An odd viewport has partial tiles at its right and top.
    EXPECT_EQ(draw(5, 37, 23).color, draw(1, 37, 23).color);
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// The ball |x - c| <= 20 as 16-bit node data r0 - |x - c| around the
// isovalue, in a 64^3 grid, drawn orthographically at 2 pixels per voxel.
TEST(SRRendererTest, BallOfNodeDataHasItsAreaAndDepth)
{
    const int n = 64;
    const float r0 = 20.0f;
    const float c[3] = {31.3f, 32.6f, 30.9f};
    std::vector<std::uint16_t> nodes;
    for (int z = 0; z <= n; ++z)
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x) {
                const float r = std::sqrt((x - c[0]) * (x - c[0]) + (y - c[1]) * (y - c[1]) + (z - c[2]) * (z - c[2]));
                nodes.push_back(std::uint16_t(std::clamp(32768.0f + 1000.0f * (r0 - r), 0.0f, 65535.0f)));
            }
    SRRectilinearGrid grid(n, n, n);
    grid.setThreadCount(3);
    ASSERT_TRUE(grid.setIsoData(nodes.data(), 16, 2));
    grid.setIsovalue(32768.0f);
    SRRenderer renderer;
    const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float s = 2.0f / float(n);
    const float modelView[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, -1, -1, -1, 1};
    renderer.setProjectionMatrix(projection);
    renderer.setModelViewMatrix(modelView);
    const int w = 2 * n;
    renderer.setViewport(0, 0, w, w);
    SRKernel* list[] = {&grid};
    renderer.setKernels(list, 1);
    renderer.setThreadCount(3);
    ASSERT_TRUE(renderer.render());
    const unsigned char* colour = renderer.colorBuffer();
    const float* depth = renderer.depthBuffer();
    int covered = 0;
    float worst = 0.0f;
    for (int j = 0; j < w; ++j)
        for (int i = 0; i < w; ++i) {
            const std::size_t p = std::size_t(j) * w + i;
            const float x = (float(i) + 0.5f) * 0.5f;
            const float y = (float(j) + 0.5f) * 0.5f;
            const float rho2 = (x - c[0]) * (x - c[0]) + (y - c[1]) * (y - c[1]);
            if (colour[4 * p + 3] == 255)
                ++covered;
            // Away from the rim, where the depth is steep, the hit lies on
            // the sphere: the near side is the low z side here.
            if (rho2 < 0.8f * r0 * r0 && colour[4 * p + 3] == 255) {
                const float z = c[2] - std::sqrt(r0 * r0 - rho2);
                const float expected = 0.5f * (z * s - 1.0f) + 0.5f;
                worst = std::max(worst, std::abs(depth[p] - expected) / (0.5f * s));
            }
        }
    const float area = 3.14159265f * (2.0f * r0) * (2.0f * r0);
    EXPECT_NEAR(float(covered), area, 0.02f * area);
    EXPECT_LT(worst, 0.05f) << "largest depth error in voxels";
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// A perspective view of a grid of random node values, drawn with and
// without 2x2 packets, on an even and an odd viewport.
TEST(SRRendererTest, PacketsDrawTheSingleRayPicture)
{
    const int n = 12;
    std::vector<std::uint16_t> nodes;
    std::uint32_t state = 7;
    for (int i = 0; i < (n + 1) * (n + 1) * (n + 1); ++i) {
        state = state * 1664525u + 1013904223u;
        nodes.push_back(std::uint16_t(state >> 16));
    }
    SRRectilinearGrid grid(n, n, n);
    ASSERT_TRUE(grid.setIsoData(nodes.data(), 16, 2));
    grid.setIsovalue(50000.0f);
    const std::vector<float> table = grayTable(8);
    grid.setColorData(nodes.data(), 16, 2);
    grid.setColorTable(table.data(), 8);
    auto draw = [&](bool packets, int w, int h) {
        SRRenderer renderer;
        // glFrustum(-1, 1, -1, 1, 1, 100) looking down -z at the grid.
        const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -101.0f / 99.0f, -1, 0, 0, -200.0f / 99.0f, 0};
        const float modelView[16] = {1, 0, 0, 0, 0, 0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0, -6.1f, -4.0f, -25.0f, 1};
        renderer.setProjectionMatrix(projection);
        renderer.setModelViewMatrix(modelView);
        renderer.setViewport(0, 0, w, h);
        SRKernel* list[] = {&grid};
        renderer.setKernels(list, 1);
        renderer.setThreadCount(3);
        renderer.setPackets(packets);
        EXPECT_TRUE(renderer.render());
        const std::size_t size = std::size_t(w) * std::size_t(h);
        return std::make_pair(std::vector<unsigned char>(renderer.colorBuffer(), renderer.colorBuffer() + 4 * size),
                              std::vector<float>(renderer.depthBuffer(), renderer.depthBuffer() + size));
    };
    for (const auto& [w, h] : {std::pair{64, 48}, std::pair{37, 23}}) {
        const auto single = draw(false, w, h);
        const auto packed = draw(true, w, h);
        int covered = 0;
        for (std::size_t p = 0; p < single.second.size(); ++p) {
            ASSERT_EQ(single.first[4 * p + 3], packed.first[4 * p + 3]) << "pixel " << p;
            covered += single.first[4 * p + 3] == 255;
            EXPECT_NEAR(single.second[p], packed.second[p], 1e-6f * single.second[p]) << "pixel " << p;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(int(single.first[4 * p + c]), int(packed.first[4 * p + c]), 1) << "pixel " << p;
        }
        EXPECT_GT(covered, int(single.second.size() / 10));
    }
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// A handle's settings reach the kernel it owns, and a given opacity
// distance survives a change of spacing.
TEST(SRRectilinearGridTest, SettingsReachTheKernel)
{
    SRRectilinearGrid grid(4, 4, 4);
    EXPECT_FLOAT_EQ(grid.kernel().opacityDistance, 0.1f * std::sqrt(48.0f));
    grid.setOpacityDistance(1.0f);
    grid.setSpacing(2.0f, 2.0f, 2.0f);
    EXPECT_FLOAT_EQ(grid.kernel().opacityDistance, 1.0f);
    EXPECT_FLOAT_EQ(grid.kernel().bounds[3], 8.0f);
    grid.setThreadCount(3);
    EXPECT_EQ(grid.kernel().threadCount, 3);
    const std::vector<float> table = grayTable(4);
    grid.setColorTable(table.data(), 4);
    EXPECT_EQ(grid.kernel().colorCount, 4);
    EXPECT_NE(grid.kernel().preintegrationTable, nullptr);
    grid.setClipBox(1.0f, -5.0f, 2.0f, 6.0f, 3.0f, 50.0f);
    const float clipped[6] = {1, 0, 2, 6, 3, 8};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(grid.kernel().clippedBounds[i], clipped[i]) << i;
    grid.setColorTable(nullptr, 0);
    EXPECT_EQ(grid.kernel().preintegrationTable, nullptr);
}

}  // namespace
}  // namespace tessaro
