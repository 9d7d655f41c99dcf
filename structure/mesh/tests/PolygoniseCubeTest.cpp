#include "structure/mesh/PolygoniseCube.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace tessaro {
namespace {

const float kUnitCube[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

std::vector<int> row(int index)
{
    std::vector<int> edges;
    for (const signed char* r = cubeTriangleRow(index); *r != -1; ++r)
        edges.push_back(*r);
    return edges;
}

TEST(PolygoniseCubeTest, TablesStartAsThePublishedOnes)
{
    EXPECT_EQ(cubeEdgeMask(0), 0x0);
    EXPECT_EQ(cubeEdgeMask(1), 0x109);
    EXPECT_EQ(cubeEdgeMask(2), 0x203);
    EXPECT_EQ(cubeEdgeMask(3), 0x30a);
    EXPECT_EQ(row(1), (std::vector<int>{0, 8, 3}));
    EXPECT_EQ(row(2), (std::vector<int>{0, 1, 9}));
    EXPECT_TRUE(row(0).empty());
    EXPECT_TRUE(row(255).empty());
    for (int index = 0; index < 256; ++index) {
        EXPECT_EQ(cubeEdgeMask(index), cubeEdgeMask(255 - index)) << index;
        EXPECT_LE(row(index).size(), 15u) << index;
    }
}

// Corner 0 above the iso-value: one triangle around it, facing corner 0;
// orient reverses it.
TEST(PolygoniseCubeTest, TriangleFacesTheCornersAboveTheIsoValueUnlessOriented)
{
    const double values[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    CubeTriangle out[5];
    for (bool orient : {false, true}) {
        ASSERT_EQ(polygoniseCube(orient, values, kUnitCube, 0.5, out), 1);
        const float* a = out[0].p[0];
        const float* b = out[0].p[1];
        const float* c = out[0].p[2];
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const float towardsCorner0 = -(n[0] + n[1] + n[2]);
        EXPECT_EQ(towardsCorner0 > 0, !orient);
        for (const float* p : {a, b, c})
            EXPECT_FLOAT_EQ(p[0] + p[1] + p[2], 0.5f);
    }
}

TEST(PolygoniseCubeTest, EdgeVertexRules)
{
    struct Case
    {
        double first, second, iso;
        float x;
    } cases[] = {
        {1.0, 0.0, 0.25, 0.75f},          // interpolated
        {0.5 + 5e-6, 0.0, 0.5, 0.0f},     // iso at the first value
        {1.0, 0.5 - 5e-6, 0.5, 1.0f},     // iso at the second value
    };
    for (const Case& c : cases) {
        // Only corner 0 differs from the others, so edge 0 runs from corner 0 to 1.
        double values[8] = {c.first, c.second, c.second, c.second, c.second, c.second, c.second, c.second};
        CubeTriangle out[5];
        ASSERT_EQ(polygoniseCube(false, values, kUnitCube, c.iso, out), 1);
        // Row 0, 8, 3: the first vertex lies on edge 0.
        EXPECT_FLOAT_EQ(out[0].p[0][0], c.x) << c.first << " " << c.second << " " << c.iso;
    }
}


// Corner positions of the unit cube in the order of the tables.
constexpr int kCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
constexpr int kEdge[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                              {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Twice the midpoint of edge e of a cube whose corner 0 sits at twice (x, y, z).
std::array<int, 3> edgePoint(int e, int x, int y, int z)
{
    const int* a = kCorner[kEdge[e][0]];
    const int* b = kCorner[kEdge[e][1]];
    return {2 * x + a[0] + b[0], 2 * y + a[1] + b[1], 2 * z + a[2] + b[2]};
}

// Every pair of face neighbours along each axis, every pair of indices that
// agree on the shared face: the row segments drawn in that face by one cube
// are those of the other, reversed, and no row draws any other edge there
// (a hole, an overlap or a diagonal in the face would).
TEST(PolygoniseCubeTest, NeighbouringCubesDrawTheirSharedFaceAlike)
{
    for (int axis = 0; axis < 3; ++axis) {
        // The lower cube at the origin, the upper one a step along the axis.
        int step[3] = {0, 0, 0};
        step[axis] = 1;
        using Segment = std::pair<std::array<int, 3>, std::array<int, 3>>;
        const auto segments = [&](int index, bool upper) {
            const int x = upper ? step[0] : 0, y = upper ? step[1] : 0, z = upper ? step[2] : 0;
            const int plane = 2;  // twice the shared face's coordinate
            std::map<Segment, int> drawn;
            const signed char* row = cubeTriangleRow(index);
            for (int i = 0; row[i] != -1; i += 3)
                for (int k = 0; k < 3; ++k) {
                    const auto p = edgePoint(row[i + k], x, y, z);
                    const auto q = edgePoint(row[i + (k + 1) % 3], x, y, z);
                    if (p[axis] == plane && q[axis] == plane)
                        ++drawn[{p, q}];
                }
            return drawn;
        };
        for (int lower = 0; lower < 256; ++lower)
            for (int upper = 0; upper < 256; ++upper) {
                bool agree = true;
                for (int c = 0; c < 8 && agree; ++c) {
                    if (kCorner[c][axis] != 1)
                        continue;
                    // Corner c of the lower cube is corner d of the upper one.
                    for (int d = 0; d < 8; ++d) {
                        bool same = kCorner[d][axis] == 0;
                        for (int a = 0; a < 3; ++a)
                            same = same && (a == axis || kCorner[d][a] == kCorner[c][a]);
                        if (same)
                            agree = ((lower >> c) & 1) == ((upper >> d) & 1);
                    }
                }
                if (!agree)
                    continue;
                const auto below = segments(lower, false);
                const auto above = segments(upper, true);
                for (const auto& [segment, count] : below) {
                    ASSERT_EQ(count, 1) << axis << " " << lower << " " << upper;
                    const auto reverse = above.find({segment.second, segment.first});
                    ASSERT_TRUE(reverse != above.end() && reverse->second == 1)
                        << "axis " << axis << " lower " << lower << " upper " << upper;
                }
                ASSERT_EQ(below.size(), above.size()) << axis << " " << lower << " " << upper;
            }
    }
}

enum class Values
{
    Binary,  // 0 or 1, iso 0.5
    Levels,  // 0 to 3, iso 1.5
};

struct RandomGrid
{
    unsigned seed;
    int n;  // inner extent; one layer of padding around
    Values kind;
};

const RandomGrid kRandomGrids[] = {
    {1, 2, Values::Binary}, {2, 3, Values::Binary}, {3, 3, Values::Binary}, {4, 4, Values::Binary},
    {5, 5, Values::Binary}, {6, 6, Values::Binary}, {7, 2, Values::Levels}, {8, 3, Values::Levels},
    {9, 4, Values::Levels}, {10, 5, Values::Levels}, {11, 6, Values::Levels}, {12, 6, Values::Levels},
};

double isoOf(Values kind)
{
    return kind == Values::Binary ? 0.5 : 1.5;
}

// (n + 2)^3 values, x slowest, z fastest: random inside, a padding of the
// highest value for binary grids and of the lowest for the others, so that
// the surface closes at the sides either way.
std::vector<double> randomValues(const RandomGrid& g)
{
    std::mt19937 rng(g.seed);
    const int m = g.n + 2;
    const int top = g.kind == Values::Binary ? 1 : 3;
    std::vector<double> v(std::size_t(m) * m * m);
    for (int x = 0; x < m; ++x)
        for (int y = 0; y < m; ++y)
            for (int z = 0; z < m; ++z) {
                const bool border = x == 0 || y == 0 || z == 0 || x == m - 1 || y == m - 1 || z == m - 1;
                const double pad = g.kind == Values::Binary ? top : 0;
                v[(std::size_t(x) * m + y) * m + z] = border ? pad : double(rng() % unsigned(top + 1));
            }
    return v;
}

using Point = std::array<float, 3>;
using Soup = std::vector<std::array<Point, 3>>;

// polygoniseCube over every cube of the grid, corners at the grid points,
// with the export's orientation flag.
Soup triangulate(const std::vector<double>& v, int m, double iso)
{
    Soup soup;
    CubeTriangle out[5];
    for (int x = 0; x + 1 < m; ++x)
        for (int y = 0; y + 1 < m; ++y)
            for (int z = 0; z + 1 < m; ++z) {
                double values[8];
                float corners[8][3];
                for (int c = 0; c < 8; ++c) {
                    const int i = x + kCorner[c][0], j = y + kCorner[c][1], k = z + kCorner[c][2];
                    values[c] = v[(std::size_t(i) * m + j) * m + k];
                    corners[c][0] = float(i);
                    corners[c][1] = float(j);
                    corners[c][2] = float(k);
                }
                const int count = polygoniseCube(true, values, corners, iso, out);
                for (int t = 0; t < count; ++t)
                    soup.push_back({Point{out[t].p[0][0], out[t].p[0][1], out[t].p[0][2]},
                                    Point{out[t].p[1][0], out[t].p[1][1], out[t].p[1][2]},
                                    Point{out[t].p[2][0], out[t].p[2][1], out[t].p[2][2]}});
            }
    return soup;
}

double enclosedVolume(const Soup& soup)
{
    double volume = 0;
    for (const auto& t : soup) {
        const auto& a = t[0];
        const auto& b = t[1];
        const auto& c = t[2];
        volume += double(a[0]) * (double(b[1]) * c[2] - double(b[2]) * c[1]) -
                  double(a[1]) * (double(b[0]) * c[2] - double(b[2]) * c[0]) +
                  double(a[2]) * (double(b[0]) * c[1] - double(b[1]) * c[0]);
    }
    return volume / 6;
}

// With these values every vertex is a quarter of a grid step, exact in
// single precision, so equal points weld by comparison.
TEST(PolygoniseCubeTest, RandomGridsGiveClosedConsistentlyOrientedSurfaces)
{
    for (const RandomGrid& g : kRandomGrids) {
        SCOPED_TRACE(::testing::Message() << "seed " << g.seed << " n " << g.n);
        const Soup soup = triangulate(randomValues(g), g.n + 2, isoOf(g.kind));
        ASSERT_FALSE(soup.empty());
        std::map<std::pair<Point, Point>, int> directed;
        for (const auto& t : soup) {
            ASSERT_TRUE(t[0] != t[1] && t[1] != t[2] && t[0] != t[2]);
            for (int k = 0; k < 3; ++k)
                ++directed[{t[std::size_t(k)], t[std::size_t((k + 1) % 3)]}];
        }
        int bad = 0;
        for (const auto& [edge, count] : directed) {
            const auto reverse = directed.find({edge.second, edge.first});
            bad += count != 1 || reverse == directed.end() || reverse->second != 1;
        }
        EXPECT_EQ(bad, 0);
        // With the orientation flag normals point to the values below iso:
        // into what the high padding of the binary grids encloses, out of
        // what the low padding of the others encloses.
        const double volume = enclosedVolume(soup);
        EXPECT_TRUE(g.kind == Values::Binary ? volume < 0 : volume > 0) << volume;
    }
}

// scikit-image's marching cubes on the same grids: its vertices on grid
// edges are ours (it adds points inside some cubes), and its enclosed volume
// is ours within what the two tilings may differ by inside the cubes whose
// cut polygons are not flat or whose faces are ambiguous: a tenth of a cube
// per cube that the surface passes through.
const char* const kPeer = R"(
import sys
import numpy as np
from skimage import measure
for line in open('grids.txt'):
    name, m, iso = line.split()
    m = int(m)
    v = np.fromfile(name, dtype=np.float64).reshape(m, m, m)
    verts, faces, _, _ = measure.marching_cubes(v, float(iso))
    a, b, c = verts[faces[:, 0]], verts[faces[:, 1]], verts[faces[:, 2]]
    volume = np.einsum('ij,ij->i', a, np.cross(b, c)).sum() / 6
    above = v > float(iso)
    corners = sum(above[i:m - 1 + i, j:m - 1 + j, k:m - 1 + k].astype(int)
                  for i in (0, 1) for j in (0, 1) for k in (0, 1))
    cut = int(np.count_nonzero((corners > 0) & (corners < 8)))
    quarters = np.rint(verts * 4).astype(int)
    on_edges = [q for q, p in zip(quarters, verts) if np.count_nonzero(np.abs(p - np.rint(p)) < 1e-6) >= 2]
    points = sorted(set(map(tuple, on_edges)))
    print(volume, cut, len(points), *[x for p in points for x in p])
)";

TEST(PolygoniseCubeTest, VerticesAndEnclosedVolumeAgreeWithScikitImage)
{
    QFile list(QStringLiteral("grids.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    for (const RandomGrid& g : kRandomGrids) {
        const std::vector<double> v = randomValues(g);
        const QString name = QStringLiteral("grid%1.raw").arg(g.seed);
        QFile raw(name);
        ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
        raw.write(reinterpret_cast<const char*>(v.data()), qint64(v.size() * sizeof(double)));
        list.write(QStringLiteral("%1 %2 %3\n").arg(name).arg(g.n + 2).arg(isoOf(g.kind)).toUtf8());
    }
    list.close();
    QProcess python;
    python.start(QStringLiteral(TESSARO_PYTHON), {QStringLiteral("-c"), QString::fromLatin1(kPeer)});
    ASSERT_TRUE(python.waitForFinished(120000));
    if (python.exitCode() != 0 && python.readAllStandardError().contains("No module named"))
        GTEST_SKIP() << "python3 scikit-image is not installed";
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList lines = QString::fromLatin1(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), int(std::size(kRandomGrids)));
    for (std::size_t i = 0; i < std::size(kRandomGrids); ++i) {
        const RandomGrid& g = kRandomGrids[i];
        SCOPED_TRACE(::testing::Message() << "seed " << g.seed << " n " << g.n);
        const QStringList f = lines[int(i)].split(' ', Qt::SkipEmptyParts);
        ASSERT_GE(f.size(), 3);
        const double peerVolume = f[0].toDouble();
        const int cutCubes = f[1].toInt();
        const int count = f[2].toInt();
        ASSERT_EQ(f.size(), 3 + 3 * count);
        std::set<std::array<int, 3>> peerPoints;
        for (int k = 0; k < count; ++k)
            peerPoints.insert({f[3 + 3 * k].toInt(), f[4 + 3 * k].toInt(), f[5 + 3 * k].toInt()});

        const Soup soup = triangulate(randomValues(g), g.n + 2, isoOf(g.kind));
        std::set<std::array<int, 3>> points;
        for (const auto& t : soup)
            for (const Point& p : t)
                points.insert({int(std::lround(p[0] * 4)), int(std::lround(p[1] * 4)), int(std::lround(p[2] * 4))});
        EXPECT_EQ(points, peerPoints);
        const double volume = std::fabs(enclosedVolume(soup));
        EXPECT_NEAR(volume, std::fabs(peerVolume), 0.1 * cutCubes) << "peer " << peerVolume;
    }
}

}  // namespace
}  // namespace tessaro
