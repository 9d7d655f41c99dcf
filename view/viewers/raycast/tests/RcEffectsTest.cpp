#include "view/viewers/raycast/drawable/RcEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tessaro {
namespace {

struct Frame
{
    int w;
    int h;
    std::vector<unsigned char> color;
    std::vector<float> depth;

    Frame(int w_, int h_, float z) : w(w_), h(h_), color(std::size_t(4 * w * h), 200), depth(std::size_t(w * h), z)
    {
    }
    unsigned char red(int x, int y) const { return color[std::size_t(4 * (x + w * y))]; }
};

TEST(RcEffectsTest, DepthLinearisationAndEdgeThreshold)
{
    EXPECT_FLOAT_EQ(linearDepth(0.0f, 0.01f, 25.0f), 0.02f / 25.01f);
    EXPECT_NEAR(linearDepth(1.0f, 0.01f, 25.0f), 1.0f, 1e-4f);
    // m = 100: 1 * (100 / 20) / 100 / 24.99; factors 4 and 5 double it.
    EXPECT_NEAR(edgeThreshold(1, 100), 0.05 / 24.99, 1e-12);
    EXPECT_NEAR(edgeThreshold(4, 100), 2 * edgeThreshold(1, 100), 1e-12);
    EXPECT_NEAR(edgeThreshold(5, 100), 2 * edgeThreshold(1, 100), 1e-12);
    // Small structures: max(m / 20, 1) = 1.
    EXPECT_NEAR(edgeThreshold(1, 10), 1.0 / 10 / 24.99, 1e-12);
}

TEST(RcEffectsTest, OutlinesBlackenTheFarSideOfADepthStep)
{
    // Near 0.5 on the left, far 0.9 on the right, background in the last
    // column; one row.
    Frame f(5, 1, 0.5f);
    f.depth[2] = f.depth[3] = 0.9f;
    f.depth[4] = 1.0f;
    outlinePasses(f.color.data(), f.depth.data(), f.w, f.h, 0.001);
    EXPECT_EQ(f.red(1, 0), 200);
    EXPECT_EQ(f.red(2, 0), 0);
    EXPECT_EQ(f.color[4 * 2 + 3], 255);
    // Next to the background: no outline.
    EXPECT_EQ(f.red(3, 0), 200);
    // The same step along a column.
    Frame g(1, 3, 0.5f);
    g.depth[1] = 0.9f;
    outlinePasses(g.color.data(), g.depth.data(), g.w, g.h, 0.001);
    EXPECT_EQ(g.red(0, 1), 0);
    // A step below the threshold draws nothing.
    Frame s(3, 1, 0.5f);
    s.depth[1] = 0.9f;
    outlinePasses(s.color.data(), s.depth.data(), s.w, s.h, 1.0);
    EXPECT_EQ(s.red(1, 0), 200);
}

TEST(RcEffectsTest, HaloDarkensMostNextToANearerSurface)
{
    // 13 x 13 at depth 0.9 with one nearer pixel at (6, 6).
    Frame f(13, 13, 0.9f);
    f.depth[6 + 13 * 6] = 0.2f;
    const int m = 1000;
    haloPass(f.color.data(), f.depth.data(), f.w, f.h, 0.001, m);
    const double dmax = linearDepth(0.9f, 0.01f, 25.0f) - linearDepth(0.2f, 0.01f, 25.0f);
    const double D = 1.0 - dmax / (double(m) * m);
    // Adjacent: r2 = 1; one across and two down: r2 = 5.
    EXPECT_EQ(f.red(7, 6), int(200 * (0.7 + 0.3 * D * (1 / std::sqrt(50.0)))));
    EXPECT_EQ(f.red(7, 4), 200);  // row 4 lies in the border
    EXPECT_EQ(f.red(5, 7), int(200 * (0.7 + 0.3 * D * (std::sqrt(2.0) / std::sqrt(50.0)))));
    // The nearer pixel itself and the 5-pixel border stay.
    EXPECT_EQ(f.red(6, 6), 200);
    EXPECT_EQ(f.red(1, 6), 200);
    EXPECT_EQ(f.red(11, 6), 200);
    EXPECT_EQ(f.red(6, 11), 200);
}

TEST(RcEffectsTest, DepthDarkeningKeepsTheNearestAndQuartersTheFarthest)
{
    Frame f(3, 1, 0.2f);
    f.depth[1] = 0.8f;
    f.depth[2] = 1.0f;
    f.color[4 * 2 + 3] = 7;
    depthDarkeningPass(f.color.data(), f.depth.data(), f.w, f.h);
    EXPECT_EQ(f.red(0, 0), 200);
    EXPECT_EQ(f.red(1, 0), 50);
    // Background keeps its colour and becomes opaque.
    EXPECT_EQ(f.red(2, 0), 200);
    EXPECT_EQ(f.color[4 * 2 + 3], 255);

    const std::vector<unsigned char> grey = depthOverlayImage(f.depth.data(), 3, 1);
    EXPECT_EQ(grey[0], 255);
    EXPECT_EQ(grey[4], 0);
    EXPECT_EQ(grey[3], 255);
}

TEST(RcEffectsTest, LightVolumeIsClampedSmoothedDilatedAndNormalised)
{
    // 3 x 3 x 3 of ones with one boundary voxel at 100: clamped to 32; the
    // centre becomes (26 + 32) / 27, then the block's maximum 32; all are
    // divided by the largest interior value, 32.
    std::vector<float> light(27, 1.0f);
    light[0] = 100.0f;
    finishLightVolume(light.data(), 3, 3, 3);
    EXPECT_FLOAT_EQ(light[13], 1.0f);
    EXPECT_FLOAT_EQ(light[0], 1.0f);
    EXPECT_FLOAT_EQ(light[1], 1.0f / 32.0f);
    // Nothing seen: all stay 0 (the divisor is at least 1).
    std::vector<float> dark(27, 0.0f);
    finishLightVolume(dark.data(), 3, 3, 3);
    EXPECT_FLOAT_EQ(dark[13], 0.0f);
    // Splats reach the block around the voxel inside the grid only.
    std::vector<float> hits(27, 0.0f);
    splatLight(hits.data(), 3, 3, 3, 0, 0, 0);
    EXPECT_FLOAT_EQ(hits[0], 1.0f);
    EXPECT_FLOAT_EQ(hits[13], 1.0f);
    EXPECT_FLOAT_EQ(hits[26], 0.0f);
    // Unseen voxels at half brightness, 0.5 and above at full.
    EXPECT_FLOAT_EQ(lightFactor(0.0f), 0.5f);
    EXPECT_FLOAT_EQ(lightFactor(0.25f), 0.625f);
    EXPECT_FLOAT_EQ(lightFactor(0.7f), 1.0f);
}

}  // namespace
}  // namespace tessaro
