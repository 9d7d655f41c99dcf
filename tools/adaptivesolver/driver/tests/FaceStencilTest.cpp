#include "tools/adaptivesolver/results/InterpolationTable.h"
#include "tools/adaptivesolver/setup/DirectionTables.h"
#include "tools/adaptivesolver/setup/NeighbourhoodTables.h"
#include "tools/adaptivesolver/tree/AdaptiveTree.h"
#include "tools/adaptivesolver/tree/Descent.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <tuple>

namespace tessaro::Ramix {
namespace {

// The stencil cache entries hold the record's fields packed in order, the
// trailing field filling the entry: 42 of 44 bytes with 32-bit indices, 70
// of 72 with 64-bit ones.
TEST(FaceStencilTest, RecordFieldsAndEntrySizesOfBothIndexWidths)
{
    using Narrow = FaceStencil<std::uint32_t>;
    using Wide = FaceStencil<std::uint64_t>;
    EXPECT_EQ(offsetof(Narrow, neighbours), 4u);
    EXPECT_EQ(offsetof(Narrow, relation), 28u);
    EXPECT_EQ(offsetof(Narrow, field), 42u);
    EXPECT_EQ(sizeof(Narrow), 44u);
    EXPECT_EQ(offsetof(Wide, neighbours), 8u);
    EXPECT_EQ(offsetof(Wide, relation), 56u);
    EXPECT_EQ(offsetof(Wide, field), 70u);
    EXPECT_EQ(sizeof(Wide), 72u);
}

// Entry k of a stencil is the neighbour across face k of the face table:
// 0 the cell itself, then -x, +x, -y, +y, -z, +z.
TEST(FaceStencilTest, StencilEntriesFollowTheFaceTable)
{
    const std::array<std::array<int, 3>, 7> expected{
        {{0, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}}};
    for (std::size_t k = 0; k < 7; ++k) {
        const DirectionTriple& d = axisDirections[k];
        EXPECT_EQ((std::array<int, 3>{d.x, d.y, d.z}), expected[k]) << k;
        if (k > 0) {
            EXPECT_EQ(d, faceDirections[k - 1]) << k;
        }
    }
}

// The relative-position table numbers every offset triple -2 .. 2 once,
// the cell itself (the code of entry 0 of every stencil) as 0.
TEST(FaceStencilTest, RelativePositionsCoverEveryOffsetTripleOnce)
{
    const auto& positions = relativePositionTable();
    ASSERT_EQ(positions.size(), 125u);
    EXPECT_EQ(positions[0], (DirectionTriple{0, 0, 0, 0}));
    std::set<std::tuple<int, int, int>> seen;
    for (const DirectionTriple& p : positions) {
        for (const int c : {int{p.x}, int{p.y}, int{p.z}}) {
            EXPECT_GE(c, -2);
            EXPECT_LE(c, 2);
        }
        seen.insert({p.x, p.y, p.z});
    }
    EXPECT_EQ(seen.size(), 125u);
}

// The split set of a child pattern (bit 0 x, bit 1 y, bit 2 z) is where
// its children lie: every child off the centre on each split axis and on
// no other, and a child in every octant the pattern keeps.
TEST(FaceStencilTest, SplitSetOfEveryPatternIsTheAxesItsChildrenLieAlong)
{
    buildChildPatternTables();
    const ChildPatternTables& tables = childPatternTables();
    std::size_t withChildren = 0;
    for (std::size_t g = 0; g < ChildPatternTables::kPatterns; ++g) {
        const ChildList& row = childLists(g);
        const std::uint32_t split = tables.splitAxes[g];
        ASSERT_LT(split, 8u);
        withChildren += row.count != 0 ? 1 : 0;
        for (std::uint64_t k = 0; k < row.count; ++k) {
            const DirectionTriple& place = neighbourDirections27[childPosition(row.entries[k])];
            const std::uint32_t axes = (place.x != 0 ? 1u : 0u) | (place.y != 0 ? 2u : 0u) | (place.z != 0 ? 4u : 0u);
            ASSERT_EQ(axes, split) << "pattern " << g << " child " << k;
            ASSERT_EQ(childOffset(row.entries[k]), k) << "pattern " << g;
        }
    }
    EXPECT_GT(withChildren, 0u);
}

}  // namespace
}  // namespace tessaro::Ramix
