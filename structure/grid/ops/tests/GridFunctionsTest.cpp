/*
 * Checks smallest and largest value, counting by predicate and value replacement on small byte and
 * 32-bit grids.
 */
#include "structure/grid/ops/GridFunctions.h"

#include "structure/grid/VG32.h"
#include "structure/grid/VG8.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(GridFunctionsTest, ExtremesCountsAndReplacementOf8And32BitGrids)
{
    VG8 empty(0, 0, 0);
    // With no voxel to compare, the results stay at the opposite ends of the byte range, so the
    // minimum exceeds the maximum.
    EXPECT_EQ(gridMinValue(empty), 255);
    EXPECT_EQ(gridMaxValue(empty), 0);

    VG8 bytes(3, 2, 2);
    bytes.set(1, 1, 1, 200);
    bytes.set(2, 0, 1, 7);
    bytes.set(0, 0, 0, 7);
    EXPECT_EQ(gridMaxValue(bytes), 200);
    EXPECT_EQ(gridMinValue(bytes), 0);
    EXPECT_EQ(gridCountIf(bytes, Equals<unsigned char>(7)), 2);
    gridReplaceValue(bytes, 7, 9);
    EXPECT_EQ(bytes.get(2, 0, 1), 9);
    // The 200 and the two former 7s.
    EXPECT_EQ(gridCountIf(bytes, NonZero<unsigned char>()), 3);

    VG32 labels(2, 2, 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            labels.set(x, y, 0, 4000000000u - unsigned(x + 2 * y));
    // Unsigned comparison: values above INT_MAX are the largest, not negative.
    EXPECT_EQ(gridMaxValue(labels), 4000000000u);
    EXPECT_EQ(gridMinValue(labels), 3999999997u);
    // The bound goes in as a negative int; the two labels above it are 3999999999 and 4000000000.
    EXPECT_EQ(gridCountIf(labels, GreaterThan<unsigned int>(int(3999999998u))), 2);
    gridReplaceValue(labels, 3999999997u, 1u);
    EXPECT_EQ(gridMinValue(labels), 1u);
}

}  // namespace
}  // namespace tessaro
