#include "tools/adaptivesolver/tree/AcrossSearch.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/tree/CellMarks.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace tessaro::Ramix {
namespace {

using testing::LiveCell;
using testing::liveCells;
using testing::makeTree;
using testing::refineLeaves;
using Record = EdgeStencil<std::uint32_t>;

std::unique_ptr<NarrowTree> fullTree(const std::string& domain)
{
    auto tree = makeTree<NarrowTree>("<domain>" + domain + "</domain><levels>7</levels>");
    while (refineLeaves(*tree)) {
    }
    tree->allocate(CellArraySet::ratio);
    return tree;
}

// The nineteen-point record of the cell with the box, from the root down.
Record recordOf(const NarrowTree& tree, const Box& box, int& level)
{
    Record found;
    std::function<void(SweepItemContext&, const Record&)> walk = [&](SweepItemContext& state, const Record& s) {
        if (s.box == box) {
            found = s;
            level = state.nodeLevel;
            return;
        }
        if (state.nodeLevel >= tree.maxLevel) {
            return;
        }
        const auto& row = childLists(tree.childPattern[s.index[0]]);
        ++state.nodeLevel;
        for (std::uint64_t k = 0; k < row.count; ++k) {
            Record child;
            walk(state, NarrowTree::childStencil19(child, tree, state, s, row.entries[k]));
        }
        --state.nodeLevel;
    };
    SweepItemContext state;
    Record root;
    walk(state, Record::makeRoot(root, tree));
    return found;
}

// The voxel cells that touch the box across direction d (no wrap needed:
// the box lies inside the cube).
std::set<std::uint64_t> voxelsAcross(const NarrowTree& tree, const Box& box, const DirectionTriple& d)
{
    const int dir[3] = {d.x, d.y, d.z};
    std::set<std::uint64_t> cells;
    for (const LiveCell& c : liveCells(tree)) {
        if (c.level != tree.maxLevel) {
            continue;
        }
        bool touches = true;
        for (int a = 0; a < 3; ++a) {
            if (dir[a] < 0) {
                touches = touches && c.box.upper[a] == box.lower[a];
            } else if (dir[a] > 0) {
                touches = touches && c.box.lower[a] == box.upper[a];
            } else {
                touches = touches && c.box.lower[a] >= box.lower[a] && c.box.upper[a] <= box.upper[a];
            }
        }
        if (touches) {
            cells.insert(c.index);
        }
    }
    return cells;
}

std::set<std::uint64_t> searched(const NarrowTree& tree, const SweepItemContext& ctx, const Record& s, std::uint64_t d)
{
    std::set<std::uint64_t> cells;
    auto visit = [&](std::uint32_t cell, std::uint16_t) { EXPECT_TRUE(cells.insert(cell).second) << cell; };
    detail::searchAcrossDirection(tree, ctx, s, d, visit);
    return cells;
}

// Down to the voxels, the search finds exactly the voxels that touch the
// cell in each of the eighteen directions: 16 across a face, 4 along an edge.
TEST(AcrossSearchTest, FindsTheVoxelsTouchingTheCellInEachDirection)
{
    const auto tree = fullTree("(0,0,0)(16,16,16)");
    const Box box = fromString<Box>("(4,4,4)(8,8,8)");
    int level = 0;
    const Record s = recordOf(*tree, box, level);
    ASSERT_EQ(level, 2);
    SweepItemContext ctx;
    ctx.nodeLevel = static_cast<std::int16_t>(level);
    ctx.levelLimit = tree->maxLevel;
    for (std::uint64_t d = 1; d < 19; ++d) {
        const auto expected = voxelsAcross(*tree, box, neighbourDirections19[d]);
        EXPECT_EQ(expected.size(), directionFaces19[d].size() == 1 ? 16u : 4u) << d;
        EXPECT_EQ(searched(*tree, ctx, s, d), expected) << "direction " << d;
    }
    // The voxels are finer along the face's axis.
    std::array<std::uint64_t, 3> counters{};
    countAcrossDirection(*tree, ctx, s, neighbourIndex19({-1, 0, 0, 0}), 1, counters);
    EXPECT_EQ(counters, (std::array<std::uint64_t, 3>{0, 16, 0}));
}

// Below a thin column each cell has one child: five levels are followed
// in full, then the first children down to the voxel over the face.
TEST(AcrossSearchTest, AChainOfSingleChildrenEndsAtItsVoxel)
{
    const auto tree = fullTree("(0,0,0)(1,1,128)");
    ASSERT_EQ(tree->maxLevel, 7);
    const Box box = fromString<Box>("(0,0,0)(64,64,64)");
    int level = 0;
    const Record s = recordOf(*tree, box, level);
    ASSERT_EQ(level, 1);
    SweepItemContext ctx;
    ctx.nodeLevel = 1;
    ctx.levelLimit = tree->maxLevel;
    const std::uint64_t up = neighbourIndex19({0, 0, 1, 0});
    const auto expected = voxelsAcross(*tree, box, neighbourDirections19[up]);
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(searched(*tree, ctx, s, up), expected);
    std::array<std::uint64_t, 3> counters{};
    countAcrossDirection(*tree, ctx, s, up, 6, counters);
    EXPECT_EQ(counters[0] + counters[1] + counters[2], 1u);
}

// At a coarser level limit the neighbour itself is the cell found; it is a
// cell of that level's grid whether its own subtree splits (mark 0) or
// not, so a coarse level of the cycle sees its neighbours; one whose
// subtree misses an octant is skipped and leaves counters and codes as
// they were. Only the searched fields change.
TEST(AcrossSearchTest, NeighboursOfTheLimitLevelCountMarkedOrNot)
{
    const auto tree = fullTree("(0,0,0)(16,16,16)");
    int level = 0;
    const Record s = recordOf(*tree, fromString<Box>("(4,4,4)(8,8,8)"), level);
    SweepItemContext ctx;
    ctx.nodeLevel = 2;
    ctx.levelLimit = 2;
    const std::uint64_t d = neighbourIndex19({1, 0, 0, 0});
    const std::uint32_t neighbour = s.index[d];
    ASSERT_GE(neighbour, tree->levelBegin[2]);
    for (const std::int32_t mark : {0, 1, incompleteSubtree, gridCellMark | incompleteSubtree}) {
        SCOPED_TRACE(mark);
        const bool seen = (mark & incompleteSubtree) == 0;
        tree->cellMark[neighbour] = mark;
        std::array<std::uint64_t, 3> counters{};
        countAcrossDirection(*tree, ctx, s, d, 2, counters);
        EXPECT_EQ(counters, (std::array<std::uint64_t, 3>{seen ? 1u : 0u, 0, 0}));
        std::uint64_t code = 0xffffffffffffffffu;
        markAcrossSubfield(*tree, ctx, s, d, 2, code, 3);
        EXPECT_EQ(code, seen ? ~(std::uint64_t(1) << 16) : 0xffffffffffffffffu);
        std::uint16_t word = 0x0fff;
        markAcrossFace(*tree, ctx, s, d, word, 1);
        EXPECT_EQ(word, seen ? 0x0ffb : 0x0fff);
    }
}

}  // namespace
}  // namespace tessaro::Ramix
