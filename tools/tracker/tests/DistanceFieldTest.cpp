#include "tools/tracker/DistanceField.h"

#include "structure/grid/VG.h"
#include "tools/tracker/Error.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro::tracker {
namespace {

TEST(DistanceFieldTest, DistanceToTheNearestSolidCentreLessTheHalfDiagonal)
{
    const double s3 = std::sqrt(3.0);
    VG grid;
    grid.resize(6, 5, 4);
    grid.set(0, 2, 0, 1);  // flow along z: periodic in x and y, closed in z
    const DistanceField d(grid, 2);
    ASSERT_EQ(d.count, 6 * 5 * 4);
    EXPECT_FLOAT_EQ(d.value(0, 2, 0), float(-s3));
    EXPECT_FLOAT_EQ(d.value(1, 2, 0), float(1.0 - s3));
    EXPECT_FLOAT_EQ(d.value(5, 2, 0), float(1.0 - s3));  // across the periodic x edge
    EXPECT_FLOAT_EQ(d.value(0, 4, 0), float(2.0 - s3));  // across y: 2 one way, 3 the other
    EXPECT_FLOAT_EQ(d.value(0, 2, 3), float(3.0 - s3));  // z is not wrapped
    EXPECT_NEAR(d.value(1, 3, 1), 0.0, 1e-6);  // a corner neighbour: sqrt(3) - sqrt(3)
}

TEST(DistanceFieldTest, RefusesAFlowAxisOutsideTheThreeAxes)
{
    VG grid;
    grid.resize(2, 2, 2);
    EXPECT_THROW(DistanceField(grid, 3), Error);
    EXPECT_THROW(DistanceField(grid, -1), Error);
}

}  // namespace
}  // namespace tessaro::tracker
