/*
 * Checks the grid template VGT for its index formula, for independent voxels and copies, and for
 * the bool form that stores one bit per voxel. The typed test runs the same steps for each element
 * type, so bool has to behave like the others through get(), set() and fill(). The word layout
 * that only bool has is examined separately through values().
 */
#include "structure/grid/VGT.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(VGTTest, IndexRunsXFastestIn64Bit)
{
    const VGT<float> g(10, 20, 30);
    // (3 * 20 + 2) * 10 + 1 = 621.
    EXPECT_EQ(g.index(1, 2, 3), 621);
    EXPECT_EQ(g.size(), 6000);
    const VGT<unsigned char> wide(2000, 2000, 1);
    EXPECT_EQ(wide.index(1999, 1999, 0), std::int64_t(3999999));
}

template <class T>
class VGTTypedTest : public ::testing::Test {};

using Types = ::testing::Types<unsigned char, short, unsigned short, int, float, double, bool>;
TYPED_TEST_SUITE(VGTTypedTest, Types);

TYPED_TEST(VGTTypedTest, StartsZeroAndKeepsEveryVoxelApart)
{
    VGT<TypeParam> g(5, 4, 3);
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(g.get(x, y, z), TypeParam{});
    const TypeParam one = static_cast<TypeParam>(1);
    // The last voxel is set and its neighbour (3, 3, 2) is checked below; for bool the two are
    // bits 59 and 58 and share a word.
    g.set(4, 3, 2, one);
    g.set(0, 1, 0, one);
    const VGT<TypeParam> copy(g);
    // Clearing a voxel in the source after copying shows that the copy owns its values.
    g.set(0, 1, 0, TypeParam{});
    EXPECT_EQ(g.get(4, 3, 2), one);
    EXPECT_EQ(g.get(0, 1, 0), TypeParam{});
    EXPECT_EQ(g.get(3, 3, 2), TypeParam{});
    EXPECT_EQ(copy.get(0, 1, 0), one);
    EXPECT_EQ(copy.nx(), 5);
    EXPECT_EQ(copy.size(), 60);

    g.fill(one);
    EXPECT_EQ(g.get(2, 2, 1), one);
    EXPECT_EQ(g.get(4, 3, 2), one);
    g.clear();
    EXPECT_EQ(g.get(4, 3, 2), TypeParam{});
}

TEST(VGTTest, BoolGridPacksPositionsIntoWords)
{
    VGT<bool> g(33, 1, 1);
    // 33 voxels need one full 32-bit word and one bit of a second.
    ASSERT_EQ(g.values().size(), 2u);
    g.set(5, 0, 0, true);
    const std::uint32_t firstWord = g.values()[0];
    g.set(32, 0, 0, true);
    EXPECT_EQ(g.values()[0], firstWord);
    // Position 32 is the lowest bit of the second word.
    EXPECT_EQ(g.values()[1], 1u);
    EXPECT_TRUE(g.get(32, 0, 0));
    EXPECT_FALSE(g.get(31, 0, 0));
    g.set(5, 0, 0, false);
    EXPECT_EQ(g.values()[0], 0u);

    g.fill(true);
    EXPECT_EQ(g.values()[0], 0xFFFFFFFFu);
    // Filling leaves the 31 unused bits of the last word at zero.
    EXPECT_EQ(g.values()[1], 1u);
}

}  // namespace
}  // namespace tessaro
