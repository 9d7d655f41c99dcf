/*
 * Checks the geometry of a Kelvin foam cell: its vertices, the struts and walls built from them,
 * and the frame computed for a polygon. Vertices start in lattice coordinates and are mapped to
 * cell coordinates by the strut builder, while walls come straight from the grid lengths. The
 * helpers reduce points and struts to integer keys, so that geometry shifted by whole periods
 * compares equal. The tiling test uses them to turn counts over a block of cells into a check that
 * nothing is missing or doubled. Calls that take vertices or a polygon leave that argument empty,
 * so callers keep a copy of what they need later.
 */
#include "tools/generators/foam/KelvinCell.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>

namespace tessaro::foam {
namespace {

// With grid lengths 4 the cell coordinates are the lattice ones plus 2, all
// integers, so periodic images can be compared exactly.
constexpr double kG = 4.0;
const Vec3<double> kCube(kG, kG, kG);

using Point = std::array<long, 3>;

// Rounds to the nearest integers, then folds each into 0 to period - 1. The second modulo is
// needed because % keeps the sign of a negative operand: with period 8, -3 stays -3, then becomes
// 5, while 8 becomes 0.
Point wrapped(const Vec3<double>& p, long period)
{
    Point q{std::lround(p.x), std::lround(p.y), std::lround(p.z)};
    for (long& c : q)
        c = ((c % period) + period) % period;
    return q;
}

// A strut up to periodic images: its wrapped start and its direction, from
// the end that gives the smaller key.
std::pair<Point, Point> strutKey(const Vec3<double>& a, const Vec3<double>& b, long period)
{
    // The direction is taken before wrapping, so a strut crossing the boundary keeps its true
    // step: from 7 to 8 gives 1, where the wrapped ends 7 and 0 would give -7.
    const Point d{std::lround(b.x - a.x), std::lround(b.y - a.y), std::lround(b.z - a.z)};
    const Point minus{-d[0], -d[1], -d[2]};
    // Pairs compare by start first, then direction, so swapping a and b gives the same key. With
    // period 8, the ends (0,1,2) and (0,2,1) yield start (0,1,2) and direction (0,1,-1) either
    // way.
    return std::min(std::make_pair(wrapped(a, period), d), std::make_pair(wrapped(b, period), minus));
}

// Moves a point by whole cells of edge kG along each axis; wrapping is left to the caller.
Vec3<double> shifted(const Vec3<double>& p, int i, int j, int k)
{
    return {p.x + i * kG, p.y + j * kG, p.z + k * kG};
}

TEST(KelvinCellTest, VerticesAreThePermutationsOfZeroOneTwo)
{
    const auto v = kelvinCellVertices();
    // Must stop the test on failure, since front() and back() need a non-empty list.
    ASSERT_EQ(v.size(), 24u);
    EXPECT_EQ(v.front(), Vec3<double>(-2, -1, 0));
    EXPECT_EQ(v.back(), Vec3<double>(2, 1, 0));
    std::set<std::array<double, 3>> distinct;
    for (const auto& p : v) {
        // Squares of 0, 1 and 2 sum to 5 in any order and with any signs, and small integers are
        // exact in double, so no tolerance is needed.
        EXPECT_EQ(p.x * p.x + p.y * p.y + p.z * p.z, 5.0);
        distinct.insert({p.x, p.y, p.z});
    }
    EXPECT_EQ(distinct.size(), 24u);

    // Unequal grid lengths expose a mix-up of axes. Each axis maps as (p + 2) * g / 4: y = -1 with
    // length 8 gives 2, and z = -3 with length 12 gives -3, so points outside the cell are not
    // clamped.
    const Vec3<double> g(4, 8, 12);
    EXPECT_EQ(kelvinLatticeToCell({-2, -1, 0}, g), Vec3<double>(0, 2, 6));
    EXPECT_EQ(kelvinLatticeToCell({0, -2, -3}, g), Vec3<double>(2, 0, -3));
}

TEST(KelvinCellTest, StrutListsDependOnlyOnWhetherThereAreLayers)
{
    // One pair of layer thicknesses and the number of top struts expected for it: 4 as soon as
    // either thickness is non-zero, otherwise 0.
    struct Case
    {
        double inlet;
        double outlet;
        std::size_t top;
    };
    for (const Case c : {Case{0.0, 0.0, 0}, Case{1.0, 0.0, 4}, Case{0.0, 2.0, 4}, Case{1.0, 1.0, 4}}) {
        PolylineList main;
        PolylineList top;
        // Rebuilt for each case because the strut call empties it.
        auto vertices = kelvinCellVertices();
        const Vec3<double> g(1.0, 1.0, 1.0);
        kelvinCellStruts(main, top, vertices, g, c.inlet, c.outlet);
        EXPECT_TRUE(vertices.empty());
        ASSERT_EQ(main.size(), 24u) << c.inlet << " " << c.outlet;
        ASSERT_EQ(top.size(), c.top) << c.inlet << " " << c.outlet;
        for (const PolylineList* list : {&main, &top}) {
            for (const Polyline& s : *list) {
                ASSERT_EQ(s.size(), 2u);
                const double l = std::hypot(s[1].x - s[0].x, s[1].y - s[0].y, s[1].z - s[0].z);
                // A lattice edge joins points such as (0,1,2) and (0,2,1), of length sqrt(2); unit
                // grid lengths scale it by 1/4.
                EXPECT_NEAR(l, std::sqrt(2.0) / 4.0, 1e-15);
            }
        }
        // The top struts are the edges of the centre cell's square z = 2.
        for (const Polyline& s : top) {
            // Lattice z = 2 maps to (2 + 2) * 1 / 4 = 1, the upper face of the unit cell, without
            // rounding.
            EXPECT_EQ(s[0].z, 1.0);
            EXPECT_EQ(s[1].z, 1.0);
        }
    }
}

// The struts come in vertex-pair order, each from the lower-numbered
// vertex, mapped axis by axis.
TEST(KelvinCellTest, StrutsRunInVertexPairOrderFromTheFirstVertex)
{
    // Indices into the vertex list, sorted by first and then second vertex. They pin the output
    // order as well as the set of struts, so reordering the vertices breaks this table too.
    const int mainPairs[24][2] = {{0, 1},   {0, 2},   {0, 4},   {1, 3},   {1, 5},   {2, 3},   {2, 6},   {3, 7},
                                  {4, 8},   {4, 9},   {5, 10},  {5, 12},  {8, 10},  {8, 16},  {9, 11},  {9, 16},
                                  {10, 17}, {12, 14}, {12, 17}, {13, 15}, {16, 20}, {17, 21}, {18, 22}, {19, 23}};
    const int topPairs[4][2] = {{6, 11}, {6, 13}, {11, 18}, {13, 18}};
    const Vec3<double> g(4.0, 8.0, 12.0);
    const auto v = kelvinCellVertices();
    // The call consumes this copy; v stays intact for looking up the expected ends.
    auto vertices = v;
    PolylineList main;
    PolylineList top;
    // An outlet thickness alone is enough to fill the top list.
    kelvinCellStruts(main, top, vertices, g, 0.0, 0.5);
    ASSERT_EQ(main.size(), 24u);
    ASSERT_EQ(top.size(), 4u);
    const auto expectPair = [&](const Polyline& strut, const int (&pair)[2], std::size_t i) {
        EXPECT_EQ(strut[0], kelvinLatticeToCell(v[std::size_t(pair[0])], g)) << i;
        EXPECT_EQ(strut[1], kelvinLatticeToCell(v[std::size_t(pair[1])], g)) << i;
    };
    for (std::size_t i = 0; i < 24; ++i)
        expectPair(main[i], mainPairs[i], i);
    for (std::size_t i = 0; i < 4; ++i)
        expectPair(top[i], topPairs[i], i);
}

// Tiled periodically the lists give the Kelvin foam once: 12 nodes of four
// struts, 24 struts and 14 walls per cell, each strut on three walls, each
// wall closed by struts of the foam.
TEST(KelvinCellTest, PeriodicTilingGivesEveryStrutAndWallOnce)
{
    constexpr int kCells = 2;
    // The period spans the whole block, 2 * 4 = 8, so struts leaving one side of the block meet
    // those entering at the other.
    constexpr long kPeriod = long(kCells * kG);
    PolylineList struts;
    PolylineList top;
    auto vertices = kelvinCellVertices();
    kelvinCellStruts(struts, top, vertices, kCube, 0.0, 0.0);
    PolylineList faces;
    PolylineList topFaces;
    kelvinCellFaces(faces, topFaces, kCube);
    ASSERT_EQ(faces.size(), 14u);
    ASSERT_EQ(topFaces.size(), 1u);
    for (std::size_t f = 0; f < faces.size(); ++f)
        EXPECT_EQ(faces[f].size(), (f >= 3 && f <= 10) ? 6u : 4u) << f;
    EXPECT_EQ(topFaces[0].size(), 4u);

    // Struts and walls are stored as sets so that a failed insert reveals a duplicate. A wall is
    // identified by its set of wrapped corners, which ignores both the starting corner and the
    // winding.
    std::set<std::pair<Point, Point>> strutSet;
    std::map<Point, int> degree;
    std::set<std::set<Point>> faceSet;
    std::map<std::pair<Point, Point>, int> wallsPerStrut;
    for (int i = 0; i < kCells; ++i) {
        for (int j = 0; j < kCells; ++j) {
            for (int k = 0; k < kCells; ++k) {
                for (const Polyline& s : struts) {
                    const auto a = shifted(s[0], i, j, k);
                    const auto b = shifted(s[1], i, j, k);
                    EXPECT_TRUE(strutSet.insert(strutKey(a, b, kPeriod)).second);
                    ++degree[wrapped(a, kPeriod)];
                    ++degree[wrapped(b, kPeriod)];
                }
                for (const Polyline& f : faces) {
                    std::set<Point> corners;
                    for (std::size_t c = 0; c < f.size(); ++c) {
                        const auto a = shifted(f[c], i, j, k);
                        // The modulo closes the polygon, since the first corner is not repeated at
                        // the end: for four corners, c = 3 pairs with corner 0.
                        const auto b = shifted(f[(c + 1) % f.size()], i, j, k);
                        corners.insert(wrapped(a, kPeriod));
                        ++wallsPerStrut[strutKey(a, b, kPeriod)];
                    }
                    EXPECT_TRUE(faceSet.insert(corners).second);
                }
            }
        }
    }
    // Eight cells give 192 struts and 96 nodes, which agrees with four struts per node: 192 * 2 /
    // 96 = 4.
    const std::size_t cells = kCells * kCells * kCells;
    EXPECT_EQ(strutSet.size(), 24 * cells);
    EXPECT_EQ(faceSet.size(), 14 * cells);
    EXPECT_EQ(degree.size(), 12 * cells);
    for (const auto& [node, n] : degree)
        EXPECT_EQ(n, 4);
    // Equal sizes, together with the membership check below, mean that the wall edges and the
    // struts are the same set. The count of three also fits per cell: 8 hexagons and 6 squares
    // have 72 edges, or 24 * 3.
    EXPECT_EQ(wallsPerStrut.size(), strutSet.size());
    for (const auto& [strut, n] : wallsPerStrut) {
        EXPECT_TRUE(strutSet.count(strut)) << "a wall edge that is no strut";
        EXPECT_EQ(n, 3);
    }
}

TEST(KelvinCellTest, OnlyWallsElevenAndTwelveReachBelowTheCell)
{
    PolylineList faces;
    PolylineList top;
    kelvinCellFaces(faces, top, kCube);
    for (std::size_t f = 0; f < faces.size(); ++f) {
        bool below = false;
        // The comparison is strict, so a wall lying in the plane z = 0 does not count as below.
        for (const auto& p : faces[f])
            below = below || p.z < 0.0;
        EXPECT_EQ(below, f == 11 || f == 12) << f;
    }
    for (const auto& p : top[0])
        EXPECT_EQ(p.z, kG);
}

TEST(KelvinCellTest, PolygonFrameGivesCentreNormalAndPolarCorners)
{
    // Input corners and the expected frame. The reference is the unit vector from the centre to
    // the first corner, and distances run from the centre to each corner. Angles are in degrees
    // between successive corners, so there is one fewer than there are corners: a square lists
    // three.
    struct Case
    {
        Polyline polygon;
        Vec3<double> centre;
        Vec3<double> normal;
        Vec3<double> reference;
        std::vector<double> distances;
        std::vector<double> angles;
    };
    // Sine of 60 degrees, the y offset of four corners of the regular hexagon with unit radius
    // around (2, 1, 1).
    const double s = std::sqrt(3.0) / 2.0;
    const std::vector<Case> cases = {
        {{{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 1, 1, 1}, {90, 90, 90}},
        // The zero radial vector stays zero: its dot products are 0.
        {{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {2, 0, 0}, {0, 0, 0}, {-1, 0, 0}, {1, 0, 1}, {90, 90}},
        {{{3, 1, 1}, {2.5, 1 + s, 1}, {1.5, 1 + s, 1}, {1, 1, 1}, {1.5, 1 - s, 1}, {2.5, 1 - s, 1}},
         {2, 1, 1},
         {0, 0, 1},
         {1, 0, 0},
         {1, 1, 1, 1, 1, 1},
         {60, 60, 60, 60, 60}},
    };
    for (const Case& c : cases) {
        // A working copy, because the call empties its polygon and the cases are const.
        Polyline polygon = c.polygon;
        Vec3<double> centre;
        Vec3<double> normal;
        Vec3<double> reference;
        std::vector<double> distances;
        std::vector<double> angles;
        polygonFrame(polygon, centre, normal, reference, distances, angles);
        EXPECT_TRUE(polygon.empty());
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(centre[a], c.centre[a], 1e-12);
            EXPECT_NEAR(normal[a], c.normal[a], 1e-12);
            EXPECT_NEAR(reference[a], c.reference[a], 1e-12);
        }
        // The sizes must match before the loops below index both vectors.
        ASSERT_EQ(distances.size(), c.distances.size());
        ASSERT_EQ(angles.size(), c.angles.size());
        for (std::size_t i = 0; i < distances.size(); ++i)
            EXPECT_NEAR(distances[i], c.distances[i], 1e-12);
        for (std::size_t i = 0; i < angles.size(); ++i)
            EXPECT_NEAR(angles[i], c.angles[i], 1e-9);
    }
}

TEST(KelvinCellTest, PolygonCentreIsTheCornerSumDividedByTheCornerCount)
{
    // 7 / 3 and 7 * (1 / 3) differ in the last bit.
    Polyline polygon = {{1, 0, 0}, {2, 0, 0}, {4, 0, 0}};
    // The call fills all five outputs, but only the centre is checked here.
    Vec3<double> centre;
    Vec3<double> normal;
    Vec3<double> reference;
    std::vector<double> distances;
    std::vector<double> angles;
    polygonFrame(polygon, centre, normal, reference, distances, angles);
    // Compared exactly on purpose: a tolerance would accept both ways of dividing the sum 1 + 2 +
    // 4.
    EXPECT_EQ(centre.x, 7.0 / 3.0);
}

}  // namespace
}  // namespace tessaro::foam
