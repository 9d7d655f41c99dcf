#include "modules/imageprocessing/ImageRotation.h"

#include "modules/imageprocessing/tests/ImageTestSupport.h"
#include "core/TSUtilityLib/Logger.h"
#include "structure/objects/TadGeometry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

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

// The peer turns a random 12 x 8 x 6 image (numpy order z, y, x) a quarter
// turn in each plane and each direction; `axes` turns from the first axis
// towards the second.
const char* const kRot90Peer = R"(
import numpy as np
rng = np.random.default_rng(7)
a8 = rng.integers(1, 256, (6, 8, 12)).astype(np.uint8)
a16 = rng.integers(1, 65536, (6, 8, 12)).astype(np.uint16)
a8.tofile('in8.raw'); a16.tofile('in16.raw')
cases = [(2, 1), (1, 2), (1, 0), (0, 1), (0, 2), (2, 0)]
for c, axes in enumerate(cases):
    for a, depth in ((a8, 8), (a16, 16)):
        r = np.rot90(a, 1, axes)
        r.tofile('rot%d_%d.raw' % (c, depth))
    print(*r.shape[::-1])
)";

std::vector<int> readRaw(const QString& path, bool wide)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray b = f.readAll();
    std::vector<int> v;
    if (wide) {
        for (qsizetype i = 0; i + 1 < b.size(); i += 2)
            v.push_back(static_cast<unsigned char>(b[i]) | static_cast<unsigned char>(b[i + 1]) << 8);
    } else {
        for (char c : b)
            v.push_back(static_cast<unsigned char>(c));
    }
    return v;
}

TEST(ImageRotationTest, QuarterTurnsEqualTheRot90OfThePeer)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "python3 numpy is not installed";
    QProcess python;
    python.start(QStringLiteral(TESSARO_PYTHON), {QStringLiteral("-c"), QString::fromLatin1(kRot90Peer)});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList shapes = QString::fromLatin1(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(shapes.size(), 6);
    // (phi, theta, psi) in degrees for the peer's cases in turn: x to y,
    // y to x, y to z, z to y, z to x, x to z.
    const double angles[6][3] = {{90, 0, 0}, {-90, 0, 0}, {0, 90, 0}, {0, -90, 0}, {90, 90, -90}, {-90, 90, 90}};
    for (bool wide : {false, true}) {
        const std::vector<int> input = readRaw(wide ? QStringLiteral("in16.raw") : QStringLiteral("in8.raw"), wide);
        ASSERT_EQ(input.size(), 12u * 8u * 6u);
        for (int c = 0; c < 6; ++c) {
            const QStringList n = shapes[c].split(' ');
            const int nx = n[0].toInt(), ny = n[1].toInt(), nz = n[2].toInt();
            const std::vector<int> expected =
                readRaw(QStringLiteral("rot%1_%2.raw").arg(c).arg(wide ? 16 : 8), wide);
            loadImage(12, 8, 6, wide, [&](int x, int y, int z) { return input[(z * 8 + y) * 12 + x]; });
            QString error;
            ASSERT_TRUE(rotateImage(angles[c][2] * kDeg, angles[c][1] * kDeg, angles[c][0] * kDeg, true, error));
            ASSERT_EQ(GrayValueImage::nx(), nx) << "case " << c;
            ASSERT_EQ(GrayValueImage::ny(), ny) << "case " << c;
            ASSERT_EQ(GrayValueImage::nz(), nz) << "case " << c;
            // Samples a rounding error below 0 on a low face read 0: compare
            // all but the outer layer.
            int compared = 0;
            for (int z = 1; z + 1 < nz; ++z)
                for (int y = 1; y + 1 < ny; ++y)
                    for (int x = 1; x + 1 < nx; ++x, ++compared)
                        ASSERT_EQ(GrayValueImage::value(x, y, z), expected[std::size_t((z * ny + y) * nx + x)])
                            << "case " << c << " wide " << wide << " at " << x << " " << y << " " << z;
            EXPECT_EQ(compared, (nx - 2) * (ny - 2) * (nz - 2));
        }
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

TEST(ImageRotationTest, SmallTurnLeavesZeroBorderWhereSamplesFallBelowZero)
{
    // Phi 5 on a uniform 10 x 10 x 3 image: the samples of the voxels (0, 0)
    // and (9, 0) lie about 0.375 below 0 in x or y, while the rest of their
    // blend would still read uniform voxels of the old image.
    loadImage(10, 10, 3, false, [](int, int, int) { return 100; });
    QString error;
    ASSERT_TRUE(rotateImage(0.0, 0.0, 5.0 * kDeg, false, error));
    for (int z = 0; z < 3; ++z) {
        EXPECT_EQ(GrayValueImage::value(0, 0, z), 0);
        EXPECT_EQ(GrayValueImage::value(9, 0, z), 0);
        EXPECT_EQ(GrayValueImage::value(5, 5, z), 100);
    }
}

// Second moments of the voxels above 50 about their centre.
std::array<std::array<double, 3>, 3> secondMoments()
{
    double n = 0, s[3] = {0, 0, 0};
    std::array<std::array<double, 3>, 3> m{};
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
    return m;
}

// Covariance of the voxels above 50, relative to its largest entry.
double largestOffDiagonal()
{
    const auto m = secondMoments();
    const double largest = std::max({m[0][0], m[1][1], m[2][2]});
    return std::max({std::abs(m[0][1]), std::abs(m[0][2]), std::abs(m[1][2])}) / largest;
}

// Loads a box of half sides (a, b, c) turned by (25, 20, 10) degrees into a
// 40-cube.
void loadTiltedBox(double a, double b, double c)
{
    Vec3<double> u, v, w;
    eulerAnglesToAxes(25.0 * kDeg, 20.0 * kDeg, 10.0 * kDeg, u, v, w);
    const int n = 40;
    loadImage(n, n, n, false, [&](int x, int y, int z) {
        const double d[3] = {x + 0.5 - n / 2.0, y + 0.5 - n / 2.0, z + 0.5 - n / 2.0};
        const double da = u.x * d[0] + u.y * d[1] + u.z * d[2];
        const double db = v.x * d[0] + v.y * d[1] + v.z * d[2];
        const double dc = w.x * d[0] + w.y * d[1] + w.z * d[2];
        return std::abs(da) < a && std::abs(db) < b && std::abs(dc) < c ? 200 : 10;
    });
}

TEST(ImageRotationTest, EstimatedAnglesAlignATiltedCuboid)
{
    loadTiltedBox(13.0, 8.0, 4.0);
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

TEST(ImageRotationTest, PlaneEstimateTurnsTheSheetNormalOntoZAndKeepsXInTheSheet)
{
    loadTiltedBox(15.0, 11.0, 3.0);
    struct Lines : ILogCall
    {
        void call(const char* text) override { lines += text; }
        std::string lines;
    } log;
    const int id = addLogCallback(&log);
    setLogCallbacksEnabled(true);
    OrientationEstimate estimate;
    const bool ok = estimateOrientation(50, true, estimate);
    setLogCallbacksEnabled(false);
    removeLogCallback(id);
    ASSERT_TRUE(ok);
    EXPECT_NE(log.lines.find("only plane -> align z-axis\n"), std::string::npos) << log.lines;
    EXPECT_LT(estimate.stretch[2], estimate.stretch[0]);
    EXPECT_LT(estimate.stretch[2], estimate.stretch[1]);
    QString error;
    ASSERT_TRUE(rotateImage(estimate.psi * kDeg, estimate.theta * kDeg, estimate.phi * kDeg, false, error));
    // The sheet lies in the xy plane; within it the axes follow the old x
    // direction, not the sheet's own long side, so the xy moment remains.
    const auto m = secondMoments();
    const double largest = std::max({m[0][0], m[1][1], m[2][2]});
    EXPECT_LT(std::abs(m[0][2]) / largest, 0.01);
    EXPECT_LT(std::abs(m[1][2]) / largest, 0.01);
    EXPECT_LT(m[2][2], 0.1 * std::min(m[0][0], m[1][1]));
    EXPECT_GT(std::abs(m[0][1]) / largest, 0.05);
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

// A ball of 200 and, at exactly the threshold 100, a diagonal bar above
// it: the estimate leaves the bar out (grey value above the threshold),
// the principal-component analysis takes it in (at or above).
TEST(ImageRotationTest, OnlyThePrincipalComponentsCountVoxelsAtTheThreshold)
{
    int ball = 0;
    const auto pattern = [&ball](int x, int y, int z) {
        if ((x - 10) * (x - 10) + (y - 10) * (y - 10) + (z - 10) * (z - 10) < 9) {
            ++ball;
            return 200;
        }
        return z == 14 && x == y && x >= 2 && x <= 18 ? 100 : 0;
    };
    loadImage(21, 21, 21, false, pattern);
    for (const unsigned threshold : {100u, 99u}) {
        OrientationEstimate estimate;
        ASSERT_TRUE(estimateOrientation(threshold, false, estimate));
        const double turn = std::abs(estimate.phi) + std::abs(estimate.theta) + std::abs(estimate.psi);
        if (threshold == 100)
            EXPECT_EQ(turn, 0.0);
        else
            EXPECT_GT(turn, 10.0);
    }

    struct Lines : ILogCall
    {
        void call(const char* text) override { lines += text; }
        std::string lines;
    } log;
    const int id = addLogCallback(&log);
    setLogCallbacksEnabled(true);
    pcaOrientation(100);
    setLogCallbacksEnabled(false);
    removeLogCallback(id);
    char expected[96];
    std::snprintf(expected, sizeof expected, "PCA mean coordinates: %f, %f, %f", 10.0, 10.0,
                  (10.0 * ball + 14.0 * 17) / (ball + 17));
    EXPECT_NE(log.lines.find(expected), std::string::npos) << log.lines;
}

}  // namespace
}  // namespace tessaro
