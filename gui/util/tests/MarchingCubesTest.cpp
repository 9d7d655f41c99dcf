#include "gui/util/GuiUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace tessaro {
namespace {

constexpr int kCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

void unitCube(Point3f corners[8])
{
    for (int c = 0; c < 8; ++c)
        corners[c] = {static_cast<float>(kCorner[c][0]), static_cast<float>(kCorner[c][1]),
                      static_cast<float>(kCorner[c][2])};
}

bool same(const Point3f& a, const Point3f& b)
{
    return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f && std::fabs(a.z - b.z) < 1e-6f;
}

TEST(MarchingCubesTest, EdgeTableMarksEdgesBetweenInsideAndOutside)
{
    // Entries of the standard edge table.
    const std::pair<int, int> known[] = {{0, 0x0},     {1, 0x109},   {2, 0x203},   {3, 0x30a},
                                         {15, 0xf00},  {16, 0x190},  {127, 0x8c0}, {128, 0x8c0},
                                         {165, 0xfff}, {170, 0x0ff}, {255, 0x0}};
    for (const auto& [pattern, mask] : known)
        EXPECT_EQ(marchingCubesEdgeMask(pattern), mask) << pattern;
}

TEST(MarchingCubesTest, EveryPatternTriangulatesItsCutEdgesWithinFiveTriangles)
{
    for (int pattern = 0; pattern < 256; ++pattern) {
        const signed char* row = marchingCubesTriangles(pattern);
        int used = 0;
        int count = 0;
        while (row[count] != -1 && count < 16)
            used |= 1 << row[count++];
        EXPECT_LE(count, 15) << pattern;
        EXPECT_EQ(count % 3, 0) << pattern;
        EXPECT_EQ(used, marchingCubesEdgeMask(pattern)) << pattern;
        // A pattern and its complement cut the cube alike.
        EXPECT_EQ(marchingCubesEdgeMask(pattern), marchingCubesEdgeMask(255 - pattern));
    }
}

TEST(MarchingCubesTest, OneCornerInsideGivesOneTriangleFacingIt)
{
    Point3f corners[8];
    unitCube(corners);
    double values[8] = {0, 1, 1, 1, 1, 1, 1, 1};
    Triangle3f out[5];
    ASSERT_EQ(polygoniseCell(0, values, corners, 0.5, out), 1);
    // Edges 0, 8 and 3 in this order: (0.5,0,0), (0,0,0.5), (0,0.5,0).
    EXPECT_TRUE(same(out[0].p[0], {0.5f, 0, 0}));
    EXPECT_TRUE(same(out[0].p[1], {0, 0, 0.5f}));
    EXPECT_TRUE(same(out[0].p[2], {0, 0.5f, 0}));
    ASSERT_EQ(polygoniseCell(1, values, corners, 0.5, out), 1);
    EXPECT_TRUE(same(out[0].p[1], {0, 0.5f, 0}));
    EXPECT_TRUE(same(out[0].p[2], {0, 0, 0.5f}));

    for (double level : {0.0, 2.0}) {
        double uniform[8] = {1, 1, 1, 1, 1, 1, 1, 1};
        EXPECT_EQ(polygoniseCell(0, uniform, corners, level, out), 0);
    }
}

TEST(MarchingCubesTest, MaterialPairLimitsTheEdgesUsed)
{
    Point3f corners[8];
    unitCube(corners);
    double values[8] = {0, 1, 1, 1, 1, 1, 1, 1};
    Triangle3f out[5];
    int materials[8] = {1, 2, 2, 2, 2, 2, 2, 2};
    EXPECT_EQ(polygoniseCellBetweenMaterials(0, values, corners, 0.5, out, materials, 1, 2), 1);
    materials[3] = 5;  // edge 3 joins corner 0 and a third material
    EXPECT_EQ(polygoniseCellBetweenMaterials(0, values, corners, 0.5, out, materials, 1, 2), 0);
    materials[3] = 2;
    materials[6] = 5;  // a corner the triangle does not touch
    EXPECT_EQ(polygoniseCellBetweenMaterials(0, values, corners, 0.5, out, materials, 2, 1), 1);
}

// A sphere of radius 10 as a distance field on a unit grid; its centre lies
// off the grid points so that no corner sits on the surface.
TEST(MarchingCubesTest, SphereSurfaceIsClosedWithTheSphereArea)
{
    const double r = 10;
    const double cx = 0.31, cy = 0.17, cz = 0.43;
    const auto field = [&](int x, int y, int z) {
        return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy) + (z - cz) * (z - cz)) - r;
    };
    std::vector<Triangle3f> triangles;
    Triangle3f cell[5];
    for (int z = -12; z < 12; ++z)
        for (int y = -12; y < 12; ++y)
            for (int x = -12; x < 12; ++x) {
                double values[8];
                Point3f corners[8];
                for (int c = 0; c < 8; ++c) {
                    const int px = x + kCorner[c][0], py = y + kCorner[c][1], pz = z + kCorner[c][2];
                    values[c] = field(px, py, pz);
                    corners[c] = {static_cast<float>(px), static_cast<float>(py), static_cast<float>(pz)};
                }
                const int n = polygoniseCell(0, values, corners, 0.0, cell);
                triangles.insert(triangles.end(), cell, cell + n);
            }
    ASSERT_GT(triangles.size(), 1000u);

    // Vertices of neighbouring cells are the same point within 1e-5.
    std::vector<Point3f> points;
    std::unordered_map<long long, std::vector<int>> buckets;
    const auto bucket = [](long long i, long long j, long long k) { return (i * 1000003 + j) * 1000033 + k; };
    const auto id = [&](const Point3f& p) {
        const long long i = std::llround(p.x * 1000), j = std::llround(p.y * 1000), k = std::llround(p.z * 1000);
        for (long long di = -1; di <= 1; ++di)
            for (long long dj = -1; dj <= 1; ++dj)
                for (long long dk = -1; dk <= 1; ++dk) {
                    const auto found = buckets.find(bucket(i + di, j + dj, k + dk));
                    if (found == buckets.end())
                        continue;
                    for (int candidate : found->second) {
                        const Point3f& q = points[static_cast<std::size_t>(candidate)];
                        if (std::fabs(p.x - q.x) < 1e-5f && std::fabs(p.y - q.y) < 1e-5f && std::fabs(p.z - q.z) < 1e-5f)
                            return candidate;
                    }
                }
        points.push_back(p);
        buckets[bucket(i, j, k)].push_back(static_cast<int>(points.size() - 1));
        return static_cast<int>(points.size() - 1);
    };

    // Closed and consistently turned: every directed edge is met once, its
    // reverse once.
    std::map<std::pair<int, int>, int> directed;
    double area = 0;
    int outward = 0;
    for (const Triangle3f& t : triangles) {
        const int a = id(t.p[0]), b = id(t.p[1]), c = id(t.p[2]);
        ASSERT_TRUE(a != b && b != c && a != c);
        ++directed[{a, b}];
        ++directed[{b, c}];
        ++directed[{c, a}];
        const double ux = t.p[1].x - t.p[0].x, uy = t.p[1].y - t.p[0].y, uz = t.p[1].z - t.p[0].z;
        const double vx = t.p[2].x - t.p[0].x, vy = t.p[2].y - t.p[0].y, vz = t.p[2].z - t.p[0].z;
        const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        area += 0.5 * std::sqrt(nx * nx + ny * ny + nz * nz);
        // Facing the inside: the normal points to the centre.
        if (nx * (t.p[0].x - cx) + ny * (t.p[0].y - cy) + nz * (t.p[0].z - cz) < 0)
            ++outward;
    }
    for (const auto& [edge, count] : directed) {
        ASSERT_EQ(count, 1);
        ASSERT_EQ(directed.count({edge.second, edge.first}), 1u);
    }
    EXPECT_EQ(outward, static_cast<int>(triangles.size()));
    // Euler characteristic of a sphere.
    const long long v = static_cast<long long>(points.size());
    const long long e = static_cast<long long>(directed.size()) / 2;
    const long long f = static_cast<long long>(triangles.size());
    EXPECT_EQ(v - e + f, 2);
    const double exact = 4 * 3.141592653589793 * r * r;
    EXPECT_NEAR(area, exact, 0.02 * exact);
}


// Random levels 0 to 3 inside a padding of 0, iso 1.5: every vertex is a
// quarter step (exact), and the cells give one closed surface, each edge
// once in each direction, whichever way their ambiguous faces alternate.
TEST(MarchingCubesTest, RandomGridsGiveClosedSurfaces)
{
    for (unsigned seed : {21u, 22u, 23u}) {
        std::mt19937 rng(seed);
        const int m = 7;
        std::vector<double> v(std::size_t(m) * m * m, 0.0);
        for (int x = 1; x + 1 < m; ++x)
            for (int y = 1; y + 1 < m; ++y)
                for (int z = 1; z + 1 < m; ++z)
                    v[(std::size_t(x) * m + y) * m + z] = double(rng() % 4);
        using Key = std::tuple<float, float, float>;
        std::map<std::pair<Key, Key>, int> directed;
        Triangle3f cell[5];
        for (int x = 0; x + 1 < m; ++x)
            for (int y = 0; y + 1 < m; ++y)
                for (int z = 0; z + 1 < m; ++z) {
                    double values[8];
                    Point3f corners[8];
                    for (int c = 0; c < 8; ++c) {
                        const int px = x + kCorner[c][0], py = y + kCorner[c][1], pz = z + kCorner[c][2];
                        values[c] = v[(std::size_t(px) * m + py) * m + pz];
                        corners[c] = {float(px), float(py), float(pz)};
                    }
                    const int n = polygoniseCell(0, values, corners, 1.5, cell);
                    for (int t = 0; t < n; ++t)
                        for (int k = 0; k < 3; ++k) {
                            const Point3f& a = cell[t].p[k];
                            const Point3f& b = cell[t].p[(k + 1) % 3];
                            ++directed[{Key{a.x, a.y, a.z}, Key{b.x, b.y, b.z}}];
                        }
                }
        ASSERT_FALSE(directed.empty());
        int bad = 0;
        for (const auto& [edge, count] : directed) {
            const auto reverse = directed.find({edge.second, edge.first});
            bad += count != 1 || reverse == directed.end() || reverse->second != 1;
        }
        EXPECT_EQ(bad, 0) << seed;
    }
}

}  // namespace
}  // namespace tessaro
