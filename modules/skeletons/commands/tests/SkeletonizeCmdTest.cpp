/*
 * Runs the command's calls in order against the shared core, first without a structure and then
 * with a small rod whose skeleton is known voxel by voxel.
 */
#include "modules/skeletons/commands/SkeletonizeCmd.h"

#include "app/core/TS.h"
#include "structure/grid/VG.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(SkeletonizeCmdTest, ThinsTheStructureInMemoryAndNeedsOne)
{
    TS& core = TS::instance();
    // The core is a singleton, so a structure left in it would make the first check pass.
    core.deleteVG();
    SkeletonizeCmd cmd;
    EXPECT_FALSE(cmd.checkPreconditions());
    EXPECT_TRUE(cmd.getErrorMessage().isEmpty());

    // A 3x3 rod along z, slices 1..13, thins to its axis from slice 2 to 12.
    auto vg = std::make_unique<VG>();
    vg->resize(5, 5, 15);
    for (int z = 1; z <= 13; ++z)
        for (int y = 1; y <= 3; ++y)
            for (int x = 1; x <= 3; ++x)
                vg->set(x, y, z, 6);
    vg->gatherStatistics();
    core.setVG(std::move(vg), 1e-6);
    ASSERT_TRUE(cmd.checkPreconditions());
    SettingsMap map;
    EXPECT_TRUE(cmd.readParameters(map));
    EXPECT_TRUE(cmd.checkParameters());
    ASSERT_TRUE(cmd.run());
    const VG& after = *core.getVG();
    // The core recounted the statistics.
    EXPECT_EQ(after.voxelCount(6), 11u);
    // With the count of 11 above, these 11 slices leave no room for an object voxel off the axis.
    for (int z = 2; z <= 12; ++z)
        EXPECT_EQ(after.get(2, 2, z), 6) << z;
    EXPECT_EQ(cmd.modifiesStructure(), 1);
    core.deleteVG();
}

}  // namespace
}  // namespace tessaro
