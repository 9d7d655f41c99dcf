/*
 * Checks the storage that holds per-cell data for a range of tree levels, in four variants of
 * index width and resistivity support. A test first sets the level range and offsets, then
 * allocates the ratio set and the value set, which can be requested separately. The arrays are
 * reached through pointers shifted by the first cell of the lowest level, so that a global cell
 * number serves as the index. Sizes, shifts, zero filling and the survival of contents over a
 * second allocation are compared with the offsets.
 */
#include "tools/adaptivesolver/tree/LevelCellArrays.h"

#include "tools/adaptivesolver/setup/TaskScheduler.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tessaro::Ramix {
namespace {

template <typename Arrays>
class LevelCellArraysTest : public ::testing::Test {};

using ArrayTypes = ::testing::Types<LevelCellArrays<std::uint32_t, false>, LevelCellArrays<std::uint32_t, true>,
                                    LevelCellArrays<std::uint64_t, false>, LevelCellArrays<std::uint64_t, true>>;
TYPED_TEST_SUITE(LevelCellArraysTest, ArrayTypes);

// Entry l of the offsets is the first global cell of level l, and the entry after the last level
// is its end. Both lo and hi are inclusive. This has to come before allocate, which takes its
// sizes from these fields.
template <typename Arrays>
void setLevels(Arrays& arrays, std::int16_t lo, std::int16_t hi, std::initializer_list<std::uint64_t> offsets)
{
    arrays.lo = lo;
    arrays.hi = hi;
    std::size_t l = 0;
    for (const std::uint64_t o : offsets) {
        arrays.offset[l++] = static_cast<typename Arrays::Index>(o);
    }
}

TYPED_TEST(LevelCellArraysTest, ArraysCoverTheirLevelsAndAreAddressedByGlobalCell)
{
    // The flag is recovered by comparing types, since it decides below whether resistivity is
    // expected.
    constexpr bool brinkman = std::is_same_v<TypeParam, LevelCellArrays<std::uint32_t, true>> ||
                              std::is_same_v<TypeParam, LevelCellArrays<std::uint64_t, true>>;
    TypeParam arrays;
    setLevels(arrays, 1, 2, {0, 8, 72, 584});
    arrays.allocate(CellArraySet::ratio);
    // Marks cover the levels below hi, here cells 8 to 71, which makes 72 - 8 = 64. Kinds include
    // hi as well, so 584 - 8 = 576.
    EXPECT_EQ(arrays.cellMarkStorage.size(), 64u);
    EXPECT_EQ(arrays.cellKindStorage.size(), 576u);
    // Cell 8 is the first one stored, so the pointer sits 8 elements before the storage and
    // cellMark[8] is element 0. Indexing with a cell below the range would miss the storage.
    EXPECT_EQ(arrays.cellMark + 8, arrays.cellMarkStorage.data());
    EXPECT_EQ(arrays.cellKind + 8, arrays.cellKindStorage.data());
    EXPECT_TRUE(arrays.pressureStorage.empty());
    EXPECT_EQ(arrays.pressure, nullptr);

    TaskScheduler scheduler(2);
    // The scheduler is set between the two calls, so the value arrays are checked for size and
    // zero filling with workers available.
    arrays.allocationScheduler = &scheduler;
    arrays.allocate(CellArraySet::value);
    for (const std::size_t n : {arrays.coarseScalarStorage.size(), arrays.coarseXStorage.size(),
                                arrays.coarseYStorage.size(), arrays.coarseZStorage.size()}) {
        EXPECT_EQ(n, 64u);
    }
    for (const std::size_t n : {arrays.pressureStorage.size(), arrays.velocityXStorage.size(),
                                arrays.velocityYStorage.size(), arrays.velocityZStorage.size()}) {
        EXPECT_EQ(n, 576u);
    }
    EXPECT_EQ(arrays.resistivityStorage.size(), brinkman ? 576u : 0u);
    EXPECT_EQ(arrays.resistivity == nullptr, !brinkman);
    EXPECT_EQ(arrays.coarseZ + 8, arrays.coarseZStorage.data());
    EXPECT_EQ(arrays.velocityY + 8, arrays.velocityYStorage.data());
    EXPECT_TRUE(std::all_of(arrays.velocityXStorage.begin(), arrays.velocityXStorage.end(),
                            [](const auto& v) { return v[0] == 0.0 && v[1] == 0.0; }));
}

// With lo equal to hi there is no level below the finest one in the range. The coarse arrays then
// stay empty and their pointers stay null rather than being shifted, while the fine arrays hold
// 584 - 72 = 512 cells.
TYPED_TEST(LevelCellArraysTest, OneLevelLeavesTheCoarseArraysEmpty)
{
    TypeParam arrays;
    setLevels(arrays, 2, 2, {0, 8, 72, 584});
    arrays.allocate(CellArraySet::ratio);
    arrays.allocate(CellArraySet::value);
    EXPECT_TRUE(arrays.cellMarkStorage.empty());
    EXPECT_EQ(arrays.cellMark, nullptr);
    EXPECT_TRUE(arrays.coarseXStorage.empty());
    EXPECT_EQ(arrays.coarseScalar, nullptr);
    EXPECT_EQ(arrays.cellKindStorage.size(), 512u);
    EXPECT_EQ(arrays.pressure + 72, arrays.pressureStorage.data());
}

TYPED_TEST(LevelCellArraysTest, ReallocationKeepsElementsAndTheOtherSet)
{
    TypeParam arrays;
    setLevels(arrays, 0, 1, {0, 2, 10});
    arrays.allocate(CellArraySet::ratio);
    arrays.allocate(CellArraySet::value);
    // Nonzero fill values tell kept elements apart from the zeros that growth adds.
    std::fill(arrays.cellKindStorage.begin(), arrays.cellKindStorage.end(), 7u);
    std::fill(arrays.pressureStorage.begin(), arrays.pressureStorage.end(), 2.5);
    ASSERT_EQ(arrays.pressureStorage.size(), 10u);

    // More cells: the ratio set grows with zeros, the value set keeps its
    // size and contents but follows the new offsets.
    setLevels(arrays, 0, 1, {0, 2, 14});
    arrays.allocate(CellArraySet::ratio);
    ASSERT_EQ(arrays.cellKindStorage.size(), 14u);
    for (std::size_t k = 0; k < 14; ++k) {
        EXPECT_EQ(arrays.cellKindStorage[k], k < 10 ? 7u : 0u) << k;
    }
    ASSERT_EQ(arrays.pressureStorage.size(), 10u);
    EXPECT_TRUE(std::all_of(arrays.pressureStorage.begin(), arrays.pressureStorage.end(),
                            [](double v) { return v == 2.5; }));
    // The lowest level starts at cell 0 in both layouts, so the shift is zero and the pointer must
    // equal the start of the storage.
    EXPECT_EQ(arrays.pressure, arrays.pressureStorage.data());
}

}  // namespace
}  // namespace tessaro::Ramix
