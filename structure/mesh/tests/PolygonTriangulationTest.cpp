#include "structure/mesh/PolygonTriangulation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

using V = Vec3<double>;
using namespace meshvec;

// Sum of the triangles' vector areas.
V vectorArea(const std::vector<V>& t)
{
    V s;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3)
        s += cross(t[i + 1] - t[i], t[i + 2] - t[i]) * 0.5;
    return s;
}

TEST(PolygonTriangulationTest, SplitsAlongTheBestDiagonalKeepingTheWinding)
{
    const std::vector<V> triangle{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)};
    EXPECT_EQ(triangulateByDiagonals(triangle), triangle);

    // A convex square: the tie between (0, 2) and (1, 3) goes to (0, 2).
    const std::vector<V> square{V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0)};
    const auto t = triangulateByDiagonals(square);
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[0], square[0]);
    EXPECT_EQ(t[2], square[2]);
    EXPECT_NEAR(vectorArea(t).z, 1.0, 1e-15);

    // A non-convex L of six points in a tilted plane: four triangles of the
    // same winding that add up to its area.
    std::vector<V> L{V(0, 0, 0), V(2, 0, 0), V(2, 1, 0), V(1, 1, 0), V(1, 2, 0), V(0, 2, 0)};
    for (V& p : L)
        p = V(p.x, p.y * 0.8, p.y * 0.6);
    const auto l = triangulateByDiagonals(L);
    ASSERT_EQ(l.size(), 12u);
    const V area = vectorArea(l);
    EXPECT_NEAR(length(area), 3.0, 1e-12);
    for (std::size_t i = 0; i < l.size(); i += 3)
        EXPECT_GT(dot(cross(l[i + 1] - l[i], l[i + 2] - l[i]), area), 0.0) << i / 3;

    // A point in the middle of a side is kept off the inner points of a part.
    const std::vector<V> five{V(0, 0, 0), V(1, 0, 0), V(2, 0, 0), V(2, 2, 0), V(0, 2, 0)};
    const auto f = triangulateByDiagonals(five);
    ASSERT_EQ(f.size(), 9u);
    EXPECT_NEAR(vectorArea(f).z, 4.0, 1e-12);
    for (std::size_t i = 0; i < f.size(); i += 3)
        EXPECT_GT(length(cross(f[i + 1] - f[i], f[i + 2] - f[i])), 1e-12) << "no sliver along the side";
}

TEST(PolygonTriangulationTest, PolygonsWithoutTrianglesFail)
{
    EXPECT_THROW(triangulateByDiagonals({V(0, 0, 0), V(1, 0, 0)}), PolygonTriangulationError);
    EXPECT_THROW(triangulateByDiagonals({V(0, 0, 0), V(1, 0, 0), V(2, 0, 0), V(3, 0, 0)}),
                 PolygonTriangulationError);
    EXPECT_THROW(triangulateByDiagonals({V(0, 0, 0), V(1, 0, 0), V(1, std::nan(""), 0), V(0, 1, 0)}),
                 PolygonTriangulationError);
    EXPECT_NEAR(triangleArea(V(0, 0, 0), V(3, 0, 0), V(0, 4, 0)), 6.0, 1e-12);
    EXPECT_TRUE(isStraightThrough(V(0, 0, 0), V(1, 0, 0), V(2, 0, 0)));
    EXPECT_FALSE(isStraightThrough(V(0, 0, 0), V(1, 0, 0), V(1, 1, 0)));
    EXPECT_DOUBLE_EQ(planeOffset(V(0, 0, 1), V(0, 0, 1), V(5, 5, 4)), 3.0);
    EXPECT_DOUBLE_EQ(linePlaneParameter(V(0, 0, 0), V(0, 0, 1), V(0, 0, 2), V(0, 0, 1)), -2.0);
}

// The plane test measures the crossing against the diagonal's length and
// lets ends on or below the plane through; a part's score is its nearest
// inner point over the diagonal, 50 less per straight inner point.
TEST(PolygonTriangulationTest, PlaneTestAndPartScore)
{
    const V c(0, 0, 0), up(0, 0, 1);
    EXPECT_TRUE(diagonalCrossesPlane(c, up, V(0, 0, 3), V(10, 0, 1)));  // t = 1.5 within |b - a|
    EXPECT_FALSE(diagonalCrossesPlane(c, up, V(0, 0, 3), V(1, 0, 2)));  // t = 3 beyond it
    EXPECT_TRUE(diagonalCrossesPlane(c, up, V(0, 0, -1), V(5, 0, -1)));
    EXPECT_TRUE(diagonalCrossesPlane(c, up, V(0, 0, 2), V(5, 0, 0)));

    EXPECT_DOUBLE_EQ(splitScore(V(1, 0, 0), V(0, 2, 0), {V(0, 0, 0), V(1, 1, 0), V(3, 0, 0)}, 2.0), 1.0);
    EXPECT_DOUBLE_EQ(splitScore(V(1, -1, 0), V(0, 1, 0), {V(0, 0, 0), V(1, 0, 0), V(2, 0, 0)}, 2.0), -49.5);
    EXPECT_DOUBLE_EQ(splitScore(V(0, -1, 0), V(0, 1, 0),
                                {V(0, 0, 0), V(0, 1, 0), V(4, 2, 0), V(8, 3, 0), V(0, 5, 0)}, 4.0),
                     0.5 - 50.0);
    EXPECT_DOUBLE_EQ(splitScore(c, up, {V(0, 0, 0), V(3, 0, 0)}, 3.0), 3333.0);
}

}  // namespace
}  // namespace tessaro
