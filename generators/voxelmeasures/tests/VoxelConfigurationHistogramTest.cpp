#include "generators/voxelmeasures/VoxelConfigurationHistogram.h"

#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>
#include <functional>
#include <numbers>
#include <random>

namespace tessaro {
namespace {

constexpr double pi = std::numbers::pi;

// A grid whose voxel (x, y, z) is 1 where inside(centre of the voxel) holds.
VG shape(int nx, int ny, int nz, const std::function<bool(double, double, double)>& inside)
{
    VG g;
    g.resize(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                if (inside(x + 0.5, y + 0.5, z + 0.5))
                    g.set(x, y, z, 1);
    return g;
}

VG ball(int n, double c, double r)
{
    return shape(n, n, n, [=](double x, double y, double z) {
        return (x - c) * (x - c) + (y - c) * (y - c) + (z - c) * (z - c) <= r * r;
    });
}

VoxelConfigurationHistogram histogramOf(const VG& g, bool periodic, unsigned char material = 1, int threads = 0)
{
    VoxelConfigurationHistogram h;
    buildConfigurationHistogram(h, g, 1.0, material, periodic, threads);
    return h;
}

// Integral of mean curvature and total surface from the specific values.
double meanCurvature(VoxelConfigurationHistogram& h)
{
    return h.specificMeanCurvatureIntegral() * double(h.cellCount());
}

TEST(VoxelConfigurationHistogram, BallOfRadiusTen)
{
    // Centres of voxel x at x + 0.5 here: the ball about 13 is the ball of
    // the voxels whose index lies within 10 of 12.5.
    VoxelConfigurationHistogram h = histogramOf(ball(26, 13.0, 10), false);
    EXPECT_EQ(h.cellCount(), 25 * 25 * 25);
    EXPECT_DOUBLE_EQ(h.volume(), 4224.0);
    EXPECT_DOUBLE_EQ(h.volumeFraction(), 4224.0 / (25 * 25 * 25));
    EXPECT_NEAR(h.surfaceArea(), 4 * pi * 100, 0.01 * 4 * pi * 100);
    EXPECT_NEAR(h.specificSurfaceArea() * h.cellCount(), h.surfaceArea(), 1e-9);
    EXPECT_NEAR(meanCurvature(h), 4 * pi * 10, 0.03 * 4 * pi * 10);
    EXPECT_EQ(h.eulerNumber6(), 1);
    EXPECT_EQ(h.eulerNumber26(), 1);
    EXPECT_DOUBLE_EQ(h.averagedEulerNumber6(), 1.0);
    EXPECT_DOUBLE_EQ(h.averagedEulerNumber26(), 1.0);
    EXPECT_DOUBLE_EQ(h.eulerDensity6(), 1.0 / (25 * 25 * 25));
    EXPECT_DOUBLE_EQ(h.specificTotalCurvature6(), 4 * pi / (25 * 25 * 25));
}

// Known answers of smooth bodies: surface S, integral of mean curvature M and
// Euler number chi. The 13 direction weights average over all normals, so a
// sphere comes out within 1 to 2 %; a cylinder along a lattice axis, whose
// normals all lie in one lattice plane, comes out low by what the weights give
// for such normals (about 4 % in S and 7 % in M).
TEST(VoxelConfigurationHistogram, SphereAndCylinders)
{
    const double r = 20;
    VoxelConfigurationHistogram sphere = histogramOf(ball(46, 23, r), false);
    EXPECT_NEAR(sphere.surfaceArea(), 4 * pi * r * r, 0.01 * 4 * pi * r * r);
    EXPECT_NEAR(meanCurvature(sphere), 4 * pi * r, 0.02 * 4 * pi * r);

    // Periodic along its axis: no ends.
    const double rc = 10.3;
    const int L = 24;
    const VG open = shape(28, 28, L, [=](double x, double y, double) {
        return (x - 14) * (x - 14) + (y - 14) * (y - 14) <= rc * rc;
    });
    VoxelConfigurationHistogram periodic = histogramOf(open, true);
    EXPECT_NEAR(periodic.surfaceArea(), 2 * pi * rc * L, 0.04 * 2 * pi * rc * L);
    EXPECT_NEAR(meanCurvature(periodic), pi * L, 0.08 * pi * L);
    EXPECT_EQ(periodic.eulerNumber6(), 0);
    EXPECT_EQ(periodic.eulerNumber26(), 0);

    // Closed, from z = 3 to 27 in a padded grid.
    const VG closed = shape(28, 28, 30, [=](double x, double y, double z) {
        return z > 3 && z < 3 + L && (x - 14) * (x - 14) + (y - 14) * (y - 14) <= rc * rc;
    });
    VoxelConfigurationHistogram c = histogramOf(closed, false);
    const double s = 2 * pi * rc * L + 2 * pi * rc * rc;
    const double m = pi * L + pi * pi * rc;
    EXPECT_NEAR(c.surfaceArea(), s, 0.05 * s);
    EXPECT_NEAR(meanCurvature(c), m, 0.08 * m);
    EXPECT_EQ(c.eulerNumber6(), 1);
    EXPECT_EQ(c.eulerNumber26(), 1);
}

TEST(VoxelConfigurationHistogram, ShellAndTorus)
{
    const VG shell = shape(30, 30, 30, [](double x, double y, double z) {
        const double d = std::sqrt((x - 15) * (x - 15) + (y - 15) * (y - 15) + (z - 15) * (z - 15));
        return d >= 8 && d <= 11;
    });
    VoxelConfigurationHistogram s = histogramOf(shell, false);
    EXPECT_EQ(s.eulerNumber6(), 2);
    EXPECT_EQ(s.eulerNumber26(), 2);

    const VG torus = shape(36, 36, 16, [](double x, double y, double z) {
        const double q = std::sqrt((x - 18) * (x - 18) + (y - 18) * (y - 18)) - 10;
        return q * q + (z - 8) * (z - 8) <= 16;
    });
    VoxelConfigurationHistogram t = histogramOf(torus, false);
    EXPECT_EQ(t.eulerNumber6(), 0);
    EXPECT_EQ(t.eulerNumber26(), 0);
}

// The Euler number of the cubical complex on the phase voxels (6-adjacency),
// counted cell by cell over the whole grid.
int cubicalEuler6(const VG& g)
{
    auto in = [&](int x, int y, int z) {
        return x >= 0 && y >= 0 && z >= 0 && x < g.nx() && y < g.ny() && z < g.nz() && g.get(x, y, z) == 1;
    };
    int v = 0, e = 0, f = 0, c = 0;
    for (int z = 0; z < g.nz(); ++z)
        for (int y = 0; y < g.ny(); ++y)
            for (int x = 0; x < g.nx(); ++x) {
                if (!in(x, y, z))
                    continue;
                ++v;
                e += in(x + 1, y, z) + in(x, y + 1, z) + in(x, y, z + 1);
                f += (in(x + 1, y, z) && in(x, y + 1, z) && in(x + 1, y + 1, z)) +
                     (in(x + 1, y, z) && in(x, y, z + 1) && in(x + 1, y, z + 1)) +
                     (in(x, y + 1, z) && in(x, y, z + 1) && in(x, y + 1, z + 1));
                c += in(x + 1, y, z) && in(x, y + 1, z) && in(x + 1, y + 1, z) && in(x, y, z + 1) &&
                     in(x + 1, y, z + 1) && in(x, y + 1, z + 1) && in(x + 1, y + 1, z + 1);
            }
    return v - e + f - c;
}

// The Euler characteristic of the union of the closed phase voxels, which is
// the Euler number for 26-adjacency: corners, edges and faces of the union
// minus its cubes.
int closedCubesEuler(const VG& g)
{
    auto in = [&](int x, int y, int z) {
        return x >= 0 && y >= 0 && z >= 0 && x < g.nx() && y < g.ny() && z < g.nz() && g.get(x, y, z) == 1;
    };
    int v = 0, e = 0, f = 0, c = 0;
    for (int k = 0; k <= g.nz(); ++k)
        for (int j = 0; j <= g.ny(); ++j)
            for (int i = 0; i <= g.nx(); ++i) {
                bool corner = false;
                for (int d = 0; d < 8; ++d)
                    corner = corner || in(i - (d & 1), j - ((d >> 1) & 1), k - ((d >> 2) & 1));
                v += corner;
                // Edges from (i, j, k) along x, y, z and the faces normal to them.
                e += in(i, j, k) || in(i, j - 1, k) || in(i, j, k - 1) || in(i, j - 1, k - 1);
                e += in(i, j, k) || in(i - 1, j, k) || in(i, j, k - 1) || in(i - 1, j, k - 1);
                e += in(i, j, k) || in(i - 1, j, k) || in(i, j - 1, k) || in(i - 1, j - 1, k);
                f += in(i, j, k) || in(i - 1, j, k);
                f += in(i, j, k) || in(i, j - 1, k);
                f += in(i, j, k) || in(i, j, k - 1);
                c += in(i, j, k);
            }
    return v - e + f - c;
}

TEST(VoxelConfigurationHistogram, EulerNumbersOfRandomFieldsMatchDirectCounts)
{
    std::mt19937 random(11);
    for (double p : {0.2, 0.5, 0.7}) {
        std::bernoulli_distribution solid(p);
        // Two empty layers on every side.
        VG g;
        g.resize(20, 18, 16);
        for (int z = 2; z < 14; ++z)
            for (int y = 2; y < 16; ++y)
                for (int x = 2; x < 18; ++x)
                    if (solid(random))
                        g.set(x, y, z, 1);
        VoxelConfigurationHistogram h = histogramOf(g, false);
        EXPECT_EQ(h.eulerNumber6(), cubicalEuler6(g)) << p;
        EXPECT_EQ(h.eulerNumber26(), closedCubesEuler(g)) << p;
        // Every count is a whole cell, whatever the thread count.
        EXPECT_EQ(histogramOf(g, false, 1, 1).counts, histogramOf(g, false, 1, 5).counts) << p;
        EXPECT_EQ(histogramOf(g, true, 1, 1).counts, histogramOf(g, true, 1, 3).counts) << p;
    }
}

// Every cell's code formed from get() as the configuration is defined, with
// the neighbours of the last layers wrapped when periodic.
std::array<std::int64_t, 256> directCounts(const VG& g, unsigned char material, bool periodic)
{
    const int nx = g.nx(), ny = g.ny(), nz = g.nz();
    const int cx = periodic ? nx : nx - 1, cy = periodic ? ny : ny - 1, cz = periodic ? nz : nz - 1;
    std::array<std::int64_t, 256> counts{};
    for (int z = 0; z < cz; ++z)
        for (int y = 0; y < cy; ++y)
            for (int x = 0; x < cx; ++x) {
                int code = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int vx = (x + (bit & 1)) % nx, vy = (y + (bit >> 1 & 1)) % ny, vz = (z + (bit >> 2)) % nz;
                    code |= (g.get(vx, vy, vz) == material) << bit;
                }
                ++counts[std::size_t(code)];
            }
    return counts;
}

// Odd extents leave a padding half-byte at the end of each row, which
// fillMaterial1 sets to 1; 129 voxels make rows padded by whole bytes; thin
// grids have fewer layers than threads. Several IDs, so that only the chosen
// one counts.
TEST(VoxelConfigurationHistogram, CountsEqualDirectCountOnAnyThreadCount)
{
    const int extents[][3] = {{37, 23, 19}, {129, 7, 5}, {3, 5, 61}, {31, 2, 3}};
    std::mt19937 random(5);
    std::uniform_int_distribution<int> id(0, 3);
    for (const auto& e : extents) {
        VG g;
        g.resize(e[0], e[1], e[2]);
        g.fillMaterial1();
        for (int z = 0; z < e[2]; ++z)
            for (int y = 0; y < e[1]; ++y)
                for (int x = 0; x < e[0]; ++x)
                    g.set(x, y, z, static_cast<unsigned char>(id(random)));
        for (bool periodic : {false, true})
            for (unsigned char material : {0, 1}) {
                const auto expected = directCounts(g, material, periodic);
                for (int threads : {1, 3, 8})
                    EXPECT_EQ(histogramOf(g, periodic, material, threads).counts, expected)
                        << e[0] << "x" << e[1] << "x" << e[2] << " periodic " << periodic << " material "
                        << int(material) << " threads " << threads;
            }
    }
}

// 2^31 + 2^21 cells (a 1 GiB grid): the empty code alone is seen more often
// than a 32-bit count holds. One voxel of the phase in the periodic grid.
TEST(VoxelConfigurationHistogram, CountsBeyondTwoToTheThirtyOneCells)
{
    VG g;
    g.resize(2048, 1024, 1025);
    g.set(100, 200, 300, 1);
    VoxelConfigurationHistogram h = histogramOf(g, true, 1, 0);
    const std::int64_t cells = std::int64_t(2048) * 1024 * 1025;
    ASSERT_GT(cells, std::int64_t(1) << 31);
    EXPECT_EQ(h.counts[0], cells - 8);
    EXPECT_EQ(h.cellCount(), cells);
    for (int bit = 0; bit < 8; ++bit)
        EXPECT_EQ(h.counts[std::size_t(1) << bit], 1) << bit;
    EXPECT_DOUBLE_EQ(h.volumeFraction(), 1.0 / double(cells));
    EXPECT_EQ(h.eulerNumber6(), 1);
    EXPECT_EQ(h.eulerNumber26(), 1);
}

// The peer counts the same cells: scikit-image's euler_number with
// connectivity 1 (6-neighbours) and 3 (26-neighbours) on fields that keep two
// empty layers off every face, so the border cells add nothing on either side.
TEST(VoxelConfigurationHistogram, EulerNumbersOfRandomFieldsEqualScikitImage)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "python3 numpy is not installed";
    constexpr int nx = 23, ny = 19, nz = 17;
    const double fractions[] = {0.15, 0.3, 0.5, 0.7, 0.85};
    std::mt19937 random(29);
    std::vector<VoxelConfigurationHistogram> histograms;
    {
        QFile f(QStringLiteral("fields.raw"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (double p : fractions) {
            std::bernoulli_distribution solid(p);
            VG g;
            g.resize(nx, ny, nz);
            std::vector<std::uint8_t> raw(std::size_t(nx) * ny * nz, 0);
            for (int z = 2; z < nz - 2; ++z)
                for (int y = 2; y < ny - 2; ++y)
                    for (int x = 2; x < nx - 2; ++x)
                        if (solid(random)) {
                            g.set(x, y, z, 1);
                            raw[(std::size_t(z) * ny + y) * nx + x] = 1;
                        }
            f.write(reinterpret_cast<const char*>(raw.data()), qint64(raw.size()));
            histograms.push_back(histogramOf(g, false));
        }
    }
    QProcess python;
    python.start(QStringLiteral(TESSARO_PYTHON), {QStringLiteral("-c"), QStringLiteral(R"(
import sys
import numpy as np
try:
    from skimage.measure import euler_number
except ImportError:
    print('no skimage')
    sys.exit(3)
a = np.fromfile('fields.raw', dtype=np.uint8).reshape(-1, 17, 19, 23)
print(' '.join('%d %d' % (euler_number(f, connectivity=1), euler_number(f, connectivity=3)) for f in a))
)")});
    ASSERT_TRUE(python.waitForFinished(120000));
    if (python.exitCode() == 3)
        GTEST_SKIP() << "python3 scikit-image is not installed";
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList peer = QString::fromLatin1(python.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(peer.size(), 2 * int(std::size(fractions)));
    for (std::size_t i = 0; i < std::size(fractions); ++i) {
        EXPECT_EQ(histograms[i].eulerNumber6(), peer[int(2 * i)].toInt()) << fractions[i];
        EXPECT_EQ(histograms[i].eulerNumber26(), peer[int(2 * i + 1)].toInt()) << fractions[i];
    }
}

TEST(VoxelConfigurationHistogram, EmptyGridsBordersAndRefills)
{
    VG empty;
    empty.resize(6, 6, 6);
    VoxelConfigurationHistogram h = histogramOf(empty, false);
    EXPECT_EQ(h.volume(), 0.0);
    EXPECT_EQ(h.surfaceArea(), 0.0);
    EXPECT_EQ(h.eulerNumber6(), 0);
    EXPECT_EQ(h.eulerNumber26(), 0);

    // The last layer holds no cell origin unless the grid is periodic.
    VG g;
    g.resize(4, 4, 4);
    g.set(3, 1, 1, 1);
    g.set(1, 1, 1, 1);
    EXPECT_EQ(histogramOf(g, false).volume(), 1.0);
    EXPECT_EQ(histogramOf(g, true).volume(), 2.0);
    EXPECT_EQ(histogramOf(g, true).cellCount(), 64);

    // Refilling with the other phase forgets the cached group.
    VoxelConfigurationHistogram r;
    buildConfigurationHistogram(r, g, 2.0, 1, true);
    EXPECT_EQ(r.volume(), 16.0);
    buildConfigurationHistogram(r, g, 2.0, 0, true);
    EXPECT_EQ(r.volume(), 62.0 * 8.0);

    // Too thin for a cell.
    VG flat;
    flat.resize(5, 5, 1);
    VoxelConfigurationHistogram f = histogramOf(flat, false);
    EXPECT_EQ(f.cellCount(), 0);
    EXPECT_EQ(f.volumeFraction(), 0.0);
    EXPECT_EQ(f.specificMeanCurvatureIntegral(), 0.0);
    EXPECT_EQ(f.surfaceArea(), 0.0);
    EXPECT_EQ(f.specificSurfaceArea(), 0.0);
    EXPECT_EQ(f.eulerDensity6(), 0.0);
    EXPECT_EQ(f.specificTotalCurvature26(), 0.0);
}

// The first accessor of a group computes all of its values: counts changed
// afterwards reach none of them until the cache is cleared.
TEST(VoxelConfigurationHistogram, GroupsAreComputedOnceUntilCleared)
{
    VoxelConfigurationHistogram h = histogramOf(ball(8, 4, 2.5), false);
    const double n = double(h.cellCount());
    const double volume = h.volume();
    const double surface = h.surfaceArea();
    const double curvature = h.specificMeanCurvatureIntegral();
    const std::int64_t chi = h.eulerNumber6();
    ASSERT_GT(volume, 0.0);

    // Code 1, a lone origin voxel: volume and Euler number 1 each.
    h.counts[1] += 1000;
    EXPECT_EQ(h.volume(), volume);
    EXPECT_DOUBLE_EQ(h.volumeFraction(), volume / n);
    EXPECT_DOUBLE_EQ(h.specificSurfaceArea(), surface / n);
    EXPECT_EQ(h.specificMeanCurvatureIntegral(), curvature);
    EXPECT_DOUBLE_EQ(h.eulerDensity6(), double(chi) / n);

    h.clearCache();
    EXPECT_EQ(h.volume(), volume + 1000.0);
    EXPECT_EQ(h.eulerNumber6(), chi + 1000);
}

}  // namespace
}  // namespace tessaro
