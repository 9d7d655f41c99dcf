#include "modules/imageprocessing/ImageRotation.h"

#include "modules/imageprocessing/tests/ImageTestSupport.h"
#include "structure/objects/TadGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

using imagetest::currentValues;
using imagetest::loadImage;

constexpr double kDeg = std::numbers::pi / 180.0;

int patternValue(int x, int y, int z)
{
    return (x * 13 + y * 7 + z * 29) % 200 + 20;
}

TEST(ImageRotationTest, ZeroAnglesReproduceTheImage)
{
    const struct
    {
        int nx, ny, nz;
        bool wide, resize;
    } cases[] = {{7, 5, 3, false, false}, {7, 5, 3, false, true}, {8, 6, 4, true, true}, {9, 4, 1, true, false}};
    for (const auto& c : cases) {
        loadImage(c.nx, c.ny, c.nz, c.wide, patternValue);
        const std::vector<int> input = currentValues();
        QString error;
        ASSERT_TRUE(rotateImage(0.0, 0.0, 0.0, c.resize, error));
        EXPECT_EQ(GrayValueImage::nx(), c.nx);
        EXPECT_EQ(GrayValueImage::ny(), c.ny);
        EXPECT_EQ(GrayValueImage::nz(), c.nz);
        EXPECT_EQ(currentValues(), input) << c.nx << " " << c.resize;
    }
}

TEST(ImageRotationTest, QuarterTurnAboutZMovesEveryVoxel)
{
    for (bool wide : {false, true}) {
        const int n = 10;
        loadImage(n, n, 4, wide, patternValue);
        QString error;
        ASSERT_TRUE(rotateImage(0.0, 0.0, 90.0 * kDeg, false, error));
        // The sample of (x, y) lands on the old voxel (y, n - 1 - x): no blend.
        for (int z = 0; z < 4; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    ASSERT_EQ(GrayValueImage::value(x, y, z), patternValue(y, n - 1 - x, z)) << x << " " << y;
    }
}

TEST(ImageRotationTest, AutoResizeHoldsTheRotatedBox)
{
    const struct
    {
        bool resize;
        int nx, ny;
    } cases[] = {{true, 44, 44}, {false, 40, 20}};
    for (const auto& c : cases) {
        loadImage(40, 20, 10, false, [](int, int, int) { return 100; });
        QString error;
        ASSERT_TRUE(rotateImage(0.0, 0.0, 45.0 * kDeg, c.resize, error));
        EXPECT_EQ(GrayValueImage::nx(), c.nx);
        EXPECT_EQ(GrayValueImage::ny(), c.ny);
        EXPECT_EQ(GrayValueImage::nz(), 10);
        // The centre keeps its value; the corners came from outside and are 0.
        EXPECT_EQ(GrayValueImage::value(c.nx / 2, c.ny / 2, 5), 100);
        EXPECT_EQ(GrayValueImage::value(0, 0, 5), 0);
    }
}

// Covariance of the voxels above 50, relative to its largest entry.
double largestOffDiagonal()
{
    double n = 0, s[3] = {0, 0, 0}, m[3][3] = {};
    for (int pass = 0; pass < 2; ++pass)
        for (int z = 0; z < GrayValueImage::nz(); ++z)
            for (int y = 0; y < GrayValueImage::ny(); ++y)
                for (int x = 0; x < GrayValueImage::nx(); ++x) {
                    if (GrayValueImage::value(x, y, z) <= 50)
                        continue;
                    const double p[3] = {double(x), double(y), double(z)};
                    if (pass == 0) {
                        n += 1;
                        for (int a = 0; a < 3; ++a)
                            s[a] += p[a];
                    } else {
                        for (int a = 0; a < 3; ++a)
                            for (int b = 0; b < 3; ++b)
                                m[a][b] += (p[a] - s[a] / n) * (p[b] - s[b] / n);
                    }
                }
    const double largest = std::max({m[0][0], m[1][1], m[2][2]});
    return std::max({std::abs(m[0][1]), std::abs(m[0][2]), std::abs(m[1][2])}) / largest;
}

TEST(ImageRotationTest, EstimatedAnglesAlignATiltedCuboid)
{
    // A cuboid of half sides 13, 8 and 4 turned by (25, 20, 10) degrees.
    Vec3<double> u, v, w;
    eulerAnglesToAxes(25.0 * kDeg, 20.0 * kDeg, 10.0 * kDeg, u, v, w);
    const int n = 40;
    loadImage(n, n, n, false, [&](int x, int y, int z) {
        const double d[3] = {x + 0.5 - n / 2.0, y + 0.5 - n / 2.0, z + 0.5 - n / 2.0};
        const double a = u.x * d[0] + u.y * d[1] + u.z * d[2];
        const double b = v.x * d[0] + v.y * d[1] + v.z * d[2];
        const double c = w.x * d[0] + w.y * d[1] + w.z * d[2];
        return std::abs(a) < 13 && std::abs(b) < 8 && std::abs(c) < 4 ? 200 : 10;
    });
    ASSERT_GT(largestOffDiagonal(), 0.1);
    OrientationEstimate estimate;
    ASSERT_TRUE(estimateOrientation(50, false, estimate));
    EXPECT_GT(std::abs(estimate.phi) + std::abs(estimate.theta) + std::abs(estimate.psi), 10.0);
    EXPECT_GT(estimate.stretch[0], estimate.stretch[1]);
    EXPECT_GT(estimate.stretch[1], estimate.stretch[2]);
    QString error;
    ASSERT_TRUE(rotateImage(estimate.psi * kDeg, estimate.theta * kDeg, estimate.phi * kDeg, false, error));
    // Aligned: the second moments are diagonal, and a new estimate is still.
    EXPECT_LT(largestOffDiagonal(), 0.01);
    OrientationEstimate again;
    ASSERT_TRUE(estimateOrientation(50, false, again));
    // Near theta 0 only phi + psi is defined: compare the rotation itself.
    Vec3<double> a[3];
    eulerAnglesToAxes(again.phi * kDeg, again.theta * kDeg, again.psi * kDeg, a[0], a[1], a[2]);
    const double oneDegree = std::cos(1.0 * kDeg);
    EXPECT_GT(a[0].x, oneDegree);
    EXPECT_GT(a[1].y, oneDegree);
    EXPECT_GT(a[2].z, oneDegree);
}

TEST(ImageRotationTest, BallAndEmptyMaterialGiveNoAngles)
{
    const imagetest::Pattern cases[] = {
        [](int x, int y, int z) { return (x - 10) * (x - 10) + (y - 10) * (y - 10) + (z - 10) * (z - 10) < 64 ? 200 : 0; },
        [](int, int, int) { return 30; },
    };
    for (const imagetest::Pattern& p : cases) {
        loadImage(21, 21, 21, false, p);
        OrientationEstimate estimate;
        estimate.phi = 7.0;
        ASSERT_TRUE(estimateOrientation(100, false, estimate));
        EXPECT_EQ(estimate.phi, 0.0);
        EXPECT_EQ(estimate.theta, 0.0);
        EXPECT_EQ(estimate.psi, 0.0);
        EXPECT_TRUE(std::isfinite(estimate.stretch[0]));
    }
}

}  // namespace
}  // namespace tessaro
