/*
 * Checks how a text list of sphere sizes becomes packing settings, and how spheres are then sorted
 * into bins. The reader tests write a small list, start from a box and a target density or voxel
 * length, and compare the classes, final diameter, bin counts, levels and force range stored in
 * the settings. The bin tests skip the reader and set radii and thresholds by hand. They assign
 * levels first, then insert the spheres, and seal the level before reading its lists.
 */
#include "tools/generators/spherepacker/BinLevel.h"
#include "tools/generators/spherepacker/PackerSettings.h"
#include "tools/generators/spherepacker/SphereSet.h"
#include "tools/generators/spherepacker/readSizeDistribution.h"
#include "tools/generators/spherepacker/tests/PackerTestSupport.h"

#include "core/errors/FatalError.h"
#include "core/startup/tests/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro::packer {
namespace {

using namespace testsupport;

// Settings for pack mode 0 in a unit cube, where the target density fixes the final diameter.
// Tests that need other edges overwrite them before reading the list.
PackerSettings packBox(double target)
{
    PackerSettings s;
    s.packMode = 0;
    s.boxX = 1.0;
    s.boxY = 1.0;
    s.boxZ = 1.0;
    s.targetDensity = target;
    return s;
}

TEST(readSizeDistributionTest, ReadsClassesSkippingEmptyLines)
{
    // Each line holds diameter, count and material. The second line has diameter 0 and the third a
    // negative count, so both drop out and the counts 10 and 30 accumulate to 0, 10, 40.
    writeText("a.tsd", "2e-3 10 1\n0 5 2\n1e-3 -3 2\n1e-3 30 4\n");
    PackerSettings s = packBox(0.5);
    ASSERT_EQ(readSizeDistribution(s, "a.tsd"), 2);
    EXPECT_EQ(s.classes.cumulative, (std::vector<std::int32_t>{0, 10, 40}));
    EXPECT_EQ(s.classes.material, (std::vector<std::int32_t>{1, 4}));
    EXPECT_DOUBLE_EQ(s.dmax, 2e-3);
    EXPECT_DOUBLE_EQ(s.dmin, 1e-3);
    EXPECT_NEAR(s.volume, 4.0 / 3.0 * M_PI * (10 * 1e-9 + 30 * 1.25e-10), 1e-18);
    // Sphere indices start at 0, so 9 is the last of the first class and 10 the first of the
    // second. Index 40 is one past the last sphere and belongs to no class.
    EXPECT_EQ(s.classes.classOf(9), 0);
    EXPECT_EQ(s.classes.classOf(10), 1);
    EXPECT_EQ(s.classes.classOf(40), -1);
    // T = 10 + 30/8 spheres of the largest size fill half the box at
    // finalDiameter / 1.1.
    const double t = 10.0 + 30.0 / 8.0;
    EXPECT_NEAR(s.finalDiameter, 1.1 * std::cbrt(6.0 * 0.5 / (M_PI * t)), 1e-12);
    // Here t = 13.75 gives a final diameter of about 0.452, and 1 / 0.452 = 2.2 is cut to 2 bins,
    // so a bin is never narrower than the final diameter.
    EXPECT_EQ(s.binsX, static_cast<int>(1.0 / s.finalDiameter));
}

TEST(readSizeDistributionTest, ScalesDiametersLargerThanTheBox)
{
    writeText("big.tsd", "2 4 1\n1 4 1\n");
    PackerSettings s = packBox(0.3);
    s.boxZ = 0.5;
    readSizeDistribution(s, "big.tsd");
    // The shortest edge, 0.5, sets the scale: the factor 0.5 / 200 = 0.0025 turns the largest
    // diameter 2 into 0.005, a hundredth of that edge.
    EXPECT_DOUBLE_EQ(s.scFactor, 0.5 / 200.0);
    EXPECT_DOUBLE_EQ(s.classes.diameter[0], 0.005);
    EXPECT_DOUBLE_EQ(s.dmax, 0.005);
}

TEST(readSizeDistributionTest, LevelsFollowTheDiameterRatio)
{
    struct Case
    {
        const char* tsd;
        int levels;
        int tried; // force ranges printed, from floor(log2 rho) + 1 levels down
    };
    // floor(log2 rho) + 1 levels at most (2 for a ratio of 3, 3 for 4, 4 for
    // 8), and only as many as keep the finest bin edge (about finalDiameter /
    // 2^(L-1)) at 2 finalDiameter / rho or more.
    for (const Case& c : std::vector<Case>{{"1e-3 1000 1\n", 1, 1},
                                           {"3e-3 10 1\n1e-3 100000 1\n", 1, 2},
                                           {"4e-3 10 1\n1e-3 100000 1\n", 2, 2},
                                           {"8e-3 2 1\n1e-3 100000 1\n", 3, 2}}) {
        SCOPED_TRACE(c.tsd);
        writeText("levels.tsd", c.tsd);
        PackerSettings s = packBox(0.5);
        // The capture must exist before the call, since the number of attempts shows only in the
        // printed messages.
        tessaro::testing::LogCapture log;
        readSizeDistribution(s, "levels.tsd");
        EXPECT_EQ(s.levels, c.levels);
        int printed = 0;
        for (std::size_t at = log.text().find("The range of the force is "); at != std::string::npos;
             at = log.text().find("The range of the force is ", at + 1))
            ++printed;
        EXPECT_EQ(printed, c.tried);
        // Each further level halves the bin edge, and the force reaches one edge of the finest
        // level. For the ratio 8, 5 bins and 3 levels give 1 / (5 * 4) = 0.05, while a fourth
        // level would give 0.025, below the limit of about 0.046.
        const double e = std::ldexp(1.0, c.levels - 1);
        EXPECT_DOUBLE_EQ(s.forceRange, 1.0 / (s.binsX * e));
    }
}

TEST(readSizeDistributionTest, LongBoxKeepsOneBinPerFinalDiameter)
{
    // About 5000 final diameters along x: every one of them is a bin, and
    // the force reaches one bin edge, not a wider one.
    writeText("long.tsd", "1e-3 14300 1\n");
    PackerSettings s = packBox(0.5);
    s.boxX = 5000.0;
    s.boxY = 1.5;
    s.boxZ = 1.5;
    readSizeDistribution(s, "long.tsd");
    ASSERT_NEAR(s.finalDiameter, 1.0, 1e-3);
    EXPECT_EQ(s.binsX, static_cast<int>(5000.0 / s.finalDiameter));
    EXPECT_EQ(s.binsY, 1);
    EXPECT_EQ(s.levels, 1);
    EXPECT_DOUBLE_EQ(s.forceRange, 5000.0 / s.binsX);
    BinLevel level;
    level.init(0, s.binsX, s.binsY, s.binsZ);
    // A ghost bin lies on both sides of each axis, so the single interior bin along y and z
    // becomes 3.
    EXPECT_EQ(level.binCount, (s.binsX + 2) * 3 * 3);
}

TEST(readSizeDistributionTest, PileHeightHoldsTenTimesTheSphereVolume)
{
    writeText("pile.tsd", "1e-4 2000 1\n");
    PackerSettings s;
    s.packMode = 1;
    s.voxelLength = 1e-5;
    s.boxX = 1e-3;
    s.boxY = 1e-3;
    readSizeDistribution(s, "pile.tsd");
    const double volume = 2000 * M_PI / 6.0 * 1e-12;
    // The spheres fill about 1.047e-9, and ten times that over the floor area 1e-6 is a height of
    // 0.01047. This is 1047.2 voxels, cut to 1047 and raised by one to 1048.
    EXPECT_EQ(s.nz, static_cast<int>(10.0 * volume / 1e-6 / 1e-5) + 1);
    EXPECT_DOUBLE_EQ(s.boxZ, s.nz * 1e-5);
    EXPECT_EQ(s.levels, 1);
    EXPECT_EQ(s.binsX, static_cast<int>(1e-3 / 1.1e-4));
}

TEST(readSizeDistributionTest, RefusesAPileTooHighForTheVoxelCount)
{
    FatalErrors fatal;
    // The pile would need about 1e20 voxels along z, far beyond the range of an int, so the reader
    // has to stop before converting the height.
    writeText("tall.tsd", "1e-2 2000000000 1\n");
    PackerSettings s;
    s.packMode = 1;
    s.voxelLength = 1e-6;
    s.boxX = 1e-5;
    s.boxY = 1e-5;
    EXPECT_THROW(readSizeDistribution(s, "tall.tsd"), FatalError);
}

TEST(readSizeDistributionTest, RefusesMissingEmptyAndOverlongFiles)
{
    FatalErrors fatal;
    PackerSettings s = packBox(0.5);
    EXPECT_THROW(readSizeDistribution(s, "none.tsd"), FatalError);
    writeText("empty.tsd", "0 4 1\n1e-3 0 1\n");
    EXPECT_THROW(readSizeDistribution(s, "empty.tsd"), FatalError);
    std::string many;
    for (int k = 0; k < 4096; ++k)
        many += "1e-3 1 1\n";
    writeText("many.tsd", many);
    EXPECT_THROW(readSizeDistribution(s, "many.tsd"), FatalError);
    // One line is 9 characters with its newline, so this removes exactly one class. 4095 classes
    // are accepted and 4096 refused, and equal lines are not merged.
    many.resize(many.size() - 9);
    writeText("many.tsd", many);
    EXPECT_EQ(readSizeDistribution(s, "many.tsd"), 4095);
}

TEST(BinLevelTest, EntersSpheresAndTheirGhostCopies)
{
    PackerSettings s = packBox(0.5);
    s.boxY = 2.0;
    s.levels = 1;
    s.thresholds = {0.1};
    SphereSet set;
    set.allocate(2);
    set.radii = {0.1, 0.1};
    // On the upper x face (interior bin 1) and in the middle.
    set.positions[0] = Vec3<double>(1.0, 1.0, 0.5);
    set.positions[1] = Vec3<double>(0.5, 1.0, 0.5);
    BinLevel level;
    level.init(0, 4, 1, 4); // one interior bin along y
    set.assignLevels(s);
    level.insertSphere(set, s, 0);
    level.insertSphere(set, s, 1);
    level.seal(set, {});
    // The position x = 1.0 is the periodic image of 0, so it falls in the first interior bin and
    // not in a fifth one. Interior bins run from 1 to 4, with ghosts at 0 and 5.
    EXPECT_EQ(set.binX[0], 1);
    EXPECT_EQ(set.binY[0], 1);
    EXPECT_EQ(set.binX[1], 3);
    // Sphere 0: x 1 and its mirror 5, y 1 and both mirrors 0 and 2, z 3 alone.
    int copies0 = 0;
    int copies1 = 0;
    for (int b = 0; b < level.binCount; ++b) {
        const auto list = level.own(b);
        copies0 += static_cast<int>(std::count(list.begin(), list.end(), 0));
        copies1 += static_cast<int>(std::count(list.begin(), list.end(), 1));
        EXPECT_EQ(level.other(b).size(), 0u);
    }
    // Copies multiply over the axes: 2 * 3 * 1 for sphere 0. Sphere 1 sits in x bin 3, which has
    // no mirror, leaving 1 * 3 * 1.
    EXPECT_EQ(copies0, 6);
    EXPECT_EQ(copies1, 3);
    for (int y : {0, 1, 2})
        EXPECT_EQ(std::vector<std::int32_t>(level.own(level.index(5, y, 3)).begin(), level.own(level.index(5, y, 3)).end()),
                  (std::vector<std::int32_t>{0}));
    level.clear();
    for (int b = 0; b < level.binCount; ++b)
        EXPECT_EQ(level.own(b).size(), 0u);
}

TEST(BinLevelTest, SmallSpheresGoToFinerLevels)
{
    PackerSettings s = packBox(0.5);
    s.levels = 3;
    s.thresholds = {0.4, 0.2, 0.1};
    SphereSet set;
    set.allocate(4);
    set.radii = {0.4, 0.25, 0.15, 0.05};
    set.assignLevels(s);
    // Level 1 receives no sphere with three levels or more.
    EXPECT_EQ(set.level, (std::vector<std::int32_t>{0, 0, 2, 2}));
    // Only the level count changes, and the thresholds stay. Radii 0.4 and 0.25 keep level 0,
    // while 0.15 and 0.05, below the second threshold 0.2, now go to level 1, the finest one left.
    s.levels = 2;
    set.assignLevels(s);
    EXPECT_EQ(set.level, (std::vector<std::int32_t>{0, 0, 1, 1}));
}

} // namespace
} // namespace tessaro::packer
