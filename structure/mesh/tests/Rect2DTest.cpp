#include "structure/mesh/Rect2D.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using Loop = std::vector<Point2>;

Loop square(double x, double y, double size)
{
    return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
}

TEST(Rect2DTest, BoundsOverlapAndMerge)
{
    EXPECT_EQ(loopBounds({{3, -1}, {-2, 4}, {1, 7}}), (Rect2D{-2, -1, 5, 8}));
    EXPECT_EQ(loopBounds({}), Rect2D{});

    struct OverlapCase
    {
        Rect2D a, b;
        bool overlap;
    };
    const OverlapCase overlaps[] = {
        {{0, 0, 2, 2}, {1, 1, 2, 2}, true},      // corners crossing
        {{0, 0, 10, 10}, {2, 3, 1, 1}, true},    // one inside the other
        {{2, 3, 1, 1}, {0, 0, 10, 10}, true},
        {{0, 0, 2, 2}, {2, 0, 2, 2}, false},     // touching in x
        {{0, 0, 2, 2}, {0, 0, 2, 2}, false},     // identical spans
        {{0, 0, 2, 2}, {1, 5, 2, 2}, false},     // apart in y only
        {{0, 0, 4, 1}, {1, -1, 2, 3}, true},     // a cross
    };
    for (const OverlapCase& c : overlaps)
        EXPECT_EQ(rectsOverlap(c.a, c.b), c.overlap) << c.a.x << " " << c.b.x << " " << c.b.y;

    EXPECT_EQ(mergeRects({0, 0, 2, 2}, {1, 1, 2, 2}), (Rect2D{0, 0, 3, 3}));
    // Neither corner of a inside b: a stays, though b reaches beyond it.
    EXPECT_EQ(mergeRects({0, 0, 2, 2}, {1, -1, 2, 2}), (Rect2D{0, 0, 2, 2}));
    // Lower corner inside b: b's lower corner is taken.
    EXPECT_EQ(mergeRects({1, 1, 5, 5}, {0, 0, 2, 2}), (Rect2D{0, 0, 6, 6}));
    // Inside is half-open: an upper corner on b's upper side is not inside.
    EXPECT_EQ(mergeRects({0, 0, 3, 3}, {1, 1, 2, 2}), (Rect2D{0, 0, 3, 3}));
}

TEST(Rect2DTest, LoopsGroupByTheirRectangles)
{
    const Loop outer = square(0, 0, 10), hole = square(2, 2, 3), apart = square(20, 0, 4);
    // An outline with its hole, and a separate loop.
    auto groups = groupLoops({outer, hole, apart});
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], (std::vector<Loop>{outer, hole}));
    EXPECT_EQ(groups[1], (std::vector<Loop>{apart}));

    // Holes touching the outline reach its rectangle without overlapping it
    // strictly (the same rectangle, or the same span on one axis): they
    // still join, in either order. Loops whose rectangles only touch from
    // outside stay apart.
    struct TouchCase
    {
        const char* name;
        std::vector<Loop> loops;
        std::size_t groups;
    };
    const Loop rhombus4{{5, 0}, {10, 5}, {5, 10}, {0, 5}}, rhombus2{{0, 5}, {5, 4}, {10, 5}, {5, 6}};
    const TouchCase touching[] = {
        {"a hole touching all four sides", {outer, rhombus4}, 1},
        {"a hole touching two sides", {outer, rhombus2}, 1},
        {"the hole first", {rhombus2, outer}, 1},
        {"side by side", {outer, square(10, 0, 10)}, 2},
        {"corner to corner", {outer, square(10, 10, 3)}, 2},
    };
    for (const TouchCase& c : touching)
        EXPECT_EQ(groupLoops(c.loops).size(), c.groups) << c.name;

    // A loop across the rectangles of two groups joins them: in both it
    // would be triangulated twice.
    const Loop bridge = square(8, 1, 14);
    groups = groupLoops({outer, apart, bridge});
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0], (std::vector<Loop>{outer, apart, bridge}));

    // A triangle whose rectangle reaches into a square's, and the square's
    // hole outside the triangle's rectangle: the hole still finds the
    // square's group (merging the two rectangles would keep the
    // triangle's, which misses it).
    const Loop triangle{{0, 0.1}, {1.9, 2}, {0, 2}}, block = square(1, -1, 2);
    const Loop cavity{{2.2, -0.8}, {2.2, -0.2}, {2.8, -0.2}, {2.8, -0.8}};
    groups = groupLoops({triangle, block, cavity});
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0], (std::vector<Loop>{triangle, block, cavity}));

    EXPECT_TRUE(groupLoops({}).empty());
}

}  // namespace
}  // namespace tessaro
