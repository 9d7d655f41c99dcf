#include "tools/adaptivesolver/setup/Interval.h"

#include <gtest/gtest.h>

namespace tessaro::Ramix {
namespace {

Box box(std::int16_t lx, std::int16_t ly, std::int16_t lz, std::int16_t ux, std::int16_t uy, std::int16_t uz)
{
    Box b;
    b.lower[0] = lx;
    b.lower[1] = ly;
    b.lower[2] = lz;
    b.upper[0] = ux;
    b.upper[1] = uy;
    b.upper[2] = uz;
    return b;
}

// Halving keeps the low half on -1, the high half on +1 and the whole axis
// on 0; the midpoint rounds towards minus infinity, also below zero.
TEST(IntervalTest, HalfSplitsEachAxisByItsDirection)
{
    EXPECT_EQ(box(0, 0, 0, 8, 8, 8).half({-1, 0, 1, 0}), box(0, 0, 4, 4, 8, 8));
    EXPECT_EQ(box(-3, -3, -3, 0, 0, 0).half({1, -1, 0, 0}), box(-2, -3, -3, 0, -2, 0));
    // The sum is formed wider than the coordinates.
    EXPECT_EQ(box(32000, 0, 0, 32760, 2, 2).half({1, 0, 0, 0}), box(32380, 0, 0, 32760, 2, 2));
}

} // namespace
} // namespace tessaro::Ramix
