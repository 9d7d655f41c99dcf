/*
 * Feeds a tally with one accept call per placed object and checks whether the last object is taken
 * back when it leaves the result farther from the target than before. accept gets the totals
 * reached after the object and not its own share, so a removal has to bring back the earlier
 * totals.
 */
#include "generators/randomstructure/GenerationTally.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(TadCreateGenerationTally, TakesBackAnOvershootingLastObject)
{
    GenerationTally t;
    t.start(0.0, 0.0);
    const GenerationTargets target{0, 10.0, 0.0, 0.0};
    t.accept(0, 4.0, {1.0, 0, 0, 0}, 0.1, 1.0);
    t.accept(1, 9.5, {0.4, 0.6, 0, 0}, 0.2, 2.0);
    t.accept(0, 12.0, {0.7, 0.3, 0, 0}, 0.3, 3.0);
    // 12 is 2 off the target, 9.5 only 0.5: the third object goes.
    ASSERT_TRUE(t.removeLastIfFarther("SolidVolumePercentage", "AllowOverlap", target));
    EXPECT_EQ(t.now().count, 2);
    EXPECT_DOUBLE_EQ(t.now().svp, 9.5);
    EXPECT_DOUBLE_EQ(t.now().density, 0.2);
    EXPECT_DOUBLE_EQ(t.now().grammage, 2.0);
    EXPECT_DOUBLE_EQ(t.fractions()[1], 0.6);
    EXPECT_EQ(t.generatorCounts()[0], 1);
    EXPECT_EQ(t.generatorCounts()[1], 1);
}

TEST(TadCreateGenerationTally, KeepsCloserObjectAndCountTargets)
{
    GenerationTally t;
    t.start(1.0, 200.0);
    EXPECT_DOUBLE_EQ(t.now().density, 1.0);
    EXPECT_DOUBLE_EQ(t.now().grammage, 200.0);
    const GenerationTargets target{2, 10.0, 250.0, 0.0};
    t.accept(0, 5.0, {1, 0, 0, 0}, 1.1, 230.0);
    t.accept(0, 10.0, {1, 0, 0, 0}, 1.2, 260.0);
    // 260 is 10 off the target of 250 while 230 was 20 off, so the last object stays.
    EXPECT_FALSE(t.removeLastIfFarther("Grammage", "AllowOverlap", target));
    EXPECT_FALSE(t.removeLastIfFarther("NumberOfObjects", "AllowOverlap", target));
    // 10 is 4 off the target of 6 and 5 only 1 off, yet ForceConnection keeps the object;
    // AllowOverlap with the same numbers gives it up.
    EXPECT_FALSE(t.removeLastIfFarther("SolidVolumePercentage", "ForceConnection", {2, 6.0, 0, 0}));
    EXPECT_EQ(t.now().count, 2);
    EXPECT_TRUE(t.removeLastIfFarther("SolidVolumePercentage", "AllowOverlap", {2, 6.0, 0, 0}));
    EXPECT_EQ(t.now().count, 1);
}

} // namespace
} // namespace tessaro
