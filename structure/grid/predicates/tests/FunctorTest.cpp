/*
 * Checks the voxel predicates by counting how many values of a type each one selects and by
 * probing the values where a wrong width or signedness would show. countSelected() calls test()
 * through the Functor base, so the virtual dispatch is covered along with the comparison itself.
 * The IsPore cases also cover the inverted sense of the flags and the independence from the
 * caller's table.
 */
#include "structure/grid/predicates/Functor.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>

namespace tessaro {
namespace {

// Every value of the 8- and 16-bit types, through the base interface as the
// grid algorithms call it.
template <class T>
int countSelected(const Functor<T>& f, long first, long last)
{
    int n = 0;
    // The counter is wider than the voxel type on purpose: an unsigned char counter would wrap
    // from 255 to 0 and the loop would never end.
    for (long v = first; v <= last; ++v)
        n += f.test(static_cast<T>(v)) ? 1 : 0;
    return n;
}

TEST(FunctorTest, EqualsSelectsOnlyItsValue)
{
    const Equals<> five(5);
    EXPECT_EQ(countSelected<unsigned char>(five, 0, 255), 1);
    EXPECT_TRUE(five.test(5));
    // Stored with 8 bits: 261 is 5.
    EXPECT_TRUE(Equals<>(261).test(5));
}

TEST(FunctorTest, UnEqualComparesAllSixteenBits)
{
    const UnEqual<> minusOne(-1);
    EXPECT_EQ(countSelected<short>(minusOne, SHRT_MIN, SHRT_MAX), 65535);
    EXPECT_FALSE(minusOne.test(-1));
    // -1 is 0xFFFF in 16 bits. 0x00FF agrees with it in the low byte and 0x7FFF in all bits but
    // the sign, so both must still count as unequal.
    EXPECT_TRUE(minusOne.test(static_cast<short>(0x00FF)));
    EXPECT_TRUE(minusOne.test(static_cast<short>(0x7FFF)));

    const UnEqual<unsigned char> pore(0);
    EXPECT_EQ(countSelected<unsigned char>(pore, 0, 255), 255);
    EXPECT_FALSE(pore.test(0));
}

TEST(FunctorTest, GreaterThanIsStrictAndUnsigned)
{
    struct Case {
        unsigned int threshold;
        unsigned int value;
        bool selected;
    };
    // Thresholds above INT_MAX turn negative on the way through int: 3000000000 becomes
    // -1294967296 and UINT_MAX becomes -1. A signed comparison would then reject 3000000000
    // against 2000000000 and select 0 against UINT_MAX.
    const Case cases[] = {
        {7, 7, false},
        {7, 8, true},
        {7, 0, false},
        {0, 1, true},
        {3000000000u, 3000000000u, false},
        {3000000000u, 3000000001u, true},
        {2000000000u, 3000000000u, true},
        {UINT_MAX, UINT_MAX, false},
        {UINT_MAX, 0, false},
        {UINT_MAX, UINT_MAX - 1, false},
    };
    for (const Case& c : cases) {
        const GreaterThan<> f(static_cast<int>(c.threshold));
        const Functor<unsigned int>& base = f;
        EXPECT_EQ(base.test(c.value), c.selected) << c.threshold << " " << c.value;
    }
}

TEST(FunctorTest, NonZeroAndZeroSplitEveryValue)
{
    EXPECT_EQ(countSelected<unsigned char>(NonZero<>(), 0, 255), 255);
    EXPECT_EQ(countSelected<unsigned char>(Zero<>(), 0, 255), 1);
    EXPECT_TRUE(Zero<>().test(0));
    const NonZero<unsigned int> nonZero32;
    EXPECT_FALSE(nonZero32.test(0));
    EXPECT_TRUE(nonZero32.test(1));
    EXPECT_TRUE(nonZero32.test(0x100));  // no 8-bit truncation
    EXPECT_TRUE(nonZero32.test(UINT_MAX));
}

TEST(FunctorTest, IsPoreSelectsIdsWhoseFlagIsClear)
{
    unsigned char all[16];
    std::memset(all, 1, sizeof all);
    unsigned char none[16] = {};
    unsigned char some[16] = {};
    some[0] = 1;
    some[3] = 1;
    some[15] = 1;

    const IsPore allPore(all);
    const IsPore noPore(none);
    // IDs 0, 3 and 15 are flagged as pore, which takes in both ends of the table.
    const IsPore somePore(some);
    for (unsigned char id = 0; id < 16; ++id) {
        EXPECT_FALSE(allPore.test(id)) << int(id);
        EXPECT_TRUE(noPore.test(id)) << int(id);
        EXPECT_EQ(somePore.test(id), id != 0 && id != 3 && id != 15) << int(id);
    }
}

TEST(FunctorTest, IsPoreKeepsItsAnswersAfterTheTableIsGone)
{
    // make_unique value-initializes the array, so the flags other than 2 and 9 start at zero.
    auto table = std::make_unique<unsigned char[]>(16);
    table[2] = 1;
    table[9] = 1;
    // The constructor takes a reference to an array of exactly 16, hence the cast of the heap
    // block.
    const IsPore f(reinterpret_cast<const unsigned char(&)[16]>(*table.get()));
    // Nonzero bytes everywhere would make all 16 IDs look like pore to a predicate that still read
    // this block.
    std::memset(table.get(), 0xAB, 16);
    table.reset();
    for (unsigned char id = 0; id < 16; ++id)
        EXPECT_EQ(f.test(id), id != 2 && id != 9) << int(id);
}

}  // namespace
}  // namespace tessaro
