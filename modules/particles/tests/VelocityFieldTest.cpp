/*
 * Checks the in-place conversion from cell values to corner values on periodic grids small enough
 * to work out by hand.
 */
#include "modules/particles/VelocityField.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(VelocityFieldTest, OneCellSpreadsOverEveryCornerOfAPeriodicPair)
{
    VelocityField f;
    f.resize(2, 2, 2);
    // Under wrap all eight corners touch this cell and take an eighth of it: 8 / 8 = 1 and -16 / 8
    // = -2.
    f.values[static_cast<std::size_t>(f.index(1, 0, 1))] = {{8.0f, 8.0f, -16.0f}};
    f.toNodeValues();
    for (const auto& v : f.values) {
        EXPECT_FLOAT_EQ(v.v[0], 1.0f);
        EXPECT_FLOAT_EQ(v.v[1], 1.0f);
        EXPECT_FLOAT_EQ(v.v[2], -2.0f);
    }
}

TEST(VelocityFieldTest, CornerValueIsTheMeanOfItsEightCells)
{
    // A linear field in x on 3 x 2 x 2 cells: corners between cells i-1 and i.
    VelocityField f;
    f.resize(3, 2, 2);
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 3; ++i)
                f.values[static_cast<std::size_t>(f.index(i, j, k))] = {{float(i), float(10 * j), 0.0f}};
    f.toNodeValues();
    EXPECT_FLOAT_EQ(f.values[static_cast<std::size_t>(f.index(1, 0, 0))].v[0], 0.5f);
    EXPECT_FLOAT_EQ(f.values[static_cast<std::size_t>(f.index(2, 1, 1))].v[0], 1.5f);
    EXPECT_FLOAT_EQ(f.values[static_cast<std::size_t>(f.index(0, 0, 0))].v[0], 1.0f);  // cells 2 and 0
    // Row -1 wraps to row 1, so the corner takes the mean of 0 and 10.
    EXPECT_FLOAT_EQ(f.values[static_cast<std::size_t>(f.index(0, 1, 0))].v[1], 5.0f);
}

}  // namespace
}  // namespace tessaro
