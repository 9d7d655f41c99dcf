/*
 * Checks chosen entries of the child neighbour tables against fixed pairs, then the two direction
 * predicates on single children. The tables are filled at run time, so the first test fills all
 * three sizes before it reads them, while the second calls only the predicates. The small helpers
 * turn direction triples into the flat index of the 27-member table.
 */
#include "tools/adaptivesolver/setup/ChildNeighbourTables.h"

#include "tools/adaptivesolver/setup/DirectionTables.h"
#include "tools/adaptivesolver/setup/NeighbourhoodTables.h"

#include <gtest/gtest.h>

namespace tessaro::Ramix {
namespace {

DirectionTriple triple(int x, int y, int z)
{
    return {static_cast<std::int8_t>(x), static_cast<std::int8_t>(y), static_cast<std::int8_t>(z), 0};
}

ChildNeighbourEntry entry27(int o, const DirectionTriple& d, const DirectionTriple& e)
{
    // The index runs over child, then d, then e, with e fastest: child 1 with members 2 and 2 is
    // (1 * 27 + 2) * 27 + 2 = 785.
    return childNeighbourTable27[(std::size_t(o) * 27 + neighbourIndex(d)) * 27 + neighbourIndex(e)];
}

TEST(ChildNeighbourTablesTest, EntriesOfTheRuleTable)
{
    fillChildNeighbourTable<7>();
    fillChildNeighbourTable<19>();
    fillChildNeighbourTable<27>();
    EXPECT_EQ(entry27(0, triple(1, 0, 0), triple(-1, 0, 0)), (ChildNeighbourEntry{0, 1}));
    EXPECT_EQ(entry27(1, triple(1, 0, 0), triple(-1, 0, 0)), (ChildNeighbourEntry{1, 2}));
    EXPECT_EQ(entry27(1, triple(1, 0, 0), triple(1, 0, 0)), (ChildNeighbourEntry{2, 1}));
    EXPECT_EQ(entry27(3, triple(-1, -1, 0), triple(0, -1, 0)), (ChildNeighbourEntry{3, 7}));
    EXPECT_EQ(entry27(7, triple(1, 1, 1), triple(1, 1, 1)), (ChildNeighbourEntry{26, 13}));
    // With a zero second direction the entry is {0, i} for every child, so the pair's second
    // number follows the 27-member numbering.
    for (int o = 0; o < 8; ++o) {
        for (std::int32_t i = 0; i < 27; ++i) {
            EXPECT_EQ(entry27(o, neighbourDirections27[std::size_t(i)], triple(0, 0, 0)), (ChildNeighbourEntry{0, i}));
        }
    }
    // The smaller neighbourhoods use their own member numbers: in the
    // seven-point numbering (1,0,0) is member 2 and (0,-1,0) member 3.
    EXPECT_EQ(childNeighbourTable7[(1 * 27 + 2) * 7 + 2], (ChildNeighbourEntry{2, 1}));
    // Only the last factor shrinks to 7; the middle direction still has 27 choices. The expected 7
    // exceeds the largest seven-point member, 6, because the second number keeps the 27-member
    // numbering.
    EXPECT_EQ(childNeighbourTable7[(3 * 27 + 4) * 7 + 3], (ChildNeighbourEntry{3, 7}));
    EXPECT_EQ(childNeighbourTable19[(3 * 27 + 4) * 19 + 3], (ChildNeighbourEntry{3, 7}));
    EXPECT_EQ(childNeighbourTable19[(7 * 27 + 8) * 19 + 8], (ChildNeighbourEntry{8, 4}));
}

TEST(ChildNeighbourTablesTest, ChildTests)
{
    EXPECT_FALSE(fitsDirection(0, triple(1, 0, 0), triple(-1, 0, 0)));
    // One unfit axis is enough to fail: y = 1 alone passes in the next check, but x = -1 spoils it
    // here.
    EXPECT_FALSE(fitsDirection(0, triple(1, 0, 0), triple(-1, 1, 0)));
    EXPECT_TRUE(fitsDirection(0, triple(1, 0, 0), triple(0, 1, 0)));
    EXPECT_TRUE(fitsDirection(1, triple(1, 0, 0), triple(-1, 0, 0)));
    EXPECT_FALSE(liesTowards(0, triple(1, 0, 0), triple(1, -1, 0)));
    EXPECT_TRUE(liesTowards(0, triple(1, 0, 0), triple(1, 0, 0)));
    EXPECT_TRUE(liesTowards(0, triple(1, 0, 0), triple(0, 0, 0)));
    EXPECT_FALSE(liesTowards(7, triple(0, 0, 0), triple(1, 0, 0)));
}

}  // namespace
}  // namespace tessaro::Ramix
