#include "gui/mainwindow/CoatingTool.h"

#include "structure/grid/VG.h"
#include "structure/grid/distancemap/NewDistanceMap.h"
#include "structure/grid/predicates/Functor.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(CoatingToolTest, HistogramCountsSquaredDistancesAndSharesTheLastBucket)
{
    // Solid at x = 0, pore beyond: voxel x lies at squared distance x².
    VG vg;
    vg.resize(20, 1, 1);
    vg.set(0, 0, 0, 1);
    NewDistanceMap<unsigned char> distances(1);
    ASSERT_TRUE(distances.compute(&vg, {false, false, false}, NonZero<unsigned char>()));
    const DistanceHistogram h = coatingHistogram(distances);
    EXPECT_EQ(h[0], 1u);
    EXPECT_EQ(h[1], 1u);
    EXPECT_EQ(h[4], 1u);
    EXPECT_EQ(h[2], 0u);
    EXPECT_EQ(h[196], 1u);
    // 15² = 225 up to 19² = 361.
    EXPECT_EQ(h[199], 5u);
}

TEST(CoatingToolTest, ShellsGrowUntilTheWeightShareIsMet)
{
    DistanceHistogram h{};
    h[1] = 100;
    h[2] = 100;
    h[4] = 100;
    // Material 1 of 220 voxels weighs 374; one shell of 100 coated voxels
    // gives 220 / 594 = 0.37.
    struct Case
    {
        double target;
        int rmin, rmax;
    };
    for (const Case c : {Case{0.3, 0, 1}, Case{0.5, 1, 2}, Case{0.6, 3, 4}}) {
        const CoatingShells s = searchCoatingShells(h, 220, 0, c.target);
        EXPECT_EQ(s.rmin, c.rmin) << c.target;
        EXPECT_EQ(s.rmax, c.rmax) << c.target;
        EXPECT_FALSE(s.beyondRange);
        EXPECT_GE(s.share, c.target);
        EXPECT_LT(s.previousShare, c.target);
    }
    const CoatingShells first = searchCoatingShells(h, 220, 0, 0.3);
    EXPECT_NEAR(first.share, 220.0 / (374.0 + 220.0), 1e-12);
    // 200 voxels of material 2 weigh 380.
    EXPECT_NEAR(searchCoatingShells(h, 0, 200, 0.3).share, 220.0 / (380.0 + 220.0), 1e-12);
    // More than all shells together can give: the search stops at the end.
    const CoatingShells beyond = searchCoatingShells(h, 220, 0, 0.9);
    EXPECT_TRUE(beyond.beyondRange);
    EXPECT_EQ(beyond.rmax, 199);
}

}  // namespace
}  // namespace tessaro
