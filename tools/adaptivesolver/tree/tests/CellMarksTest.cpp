#include "tools/adaptivesolver/tree/CellMarks.h"

#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace tessaro::Ramix {
namespace {

using testing::LiveCell;
using testing::liveCells;
using testing::makeTree;

// A cell is a grid cell when nothing below it splits: its subtree is a
// chain of single children down to the voxel level.
template <typename Tree>
bool wholeDownToVoxels(const Tree& tree, std::uint64_t cell, int level)
{
    if (level >= tree.maxLevel) {
        return true;
    }
    const std::uint16_t code = tree.childPattern[cell];
    if (((code >> 8) & 7u) != 0) {
        return false;
    }
    const auto& row = childLists(code);
    for (std::uint64_t k = 0; k < row.count; ++k) {
        if (!wholeDownToVoxels(tree, tree.firstChild[cell] + childOffset(row.entries[k]), level + 1)) {
            return false;
        }
    }
    return true;
}

// A 16^3 tree split fully to level 2, then below each level-2 cell either
// a chain of unsplit single children or a full split once more; the marks
// of every level match the subtree rule, for one and several threads.
TEST(CellMarksTest, GridCellsAreThoseWhoseSubtreeDoesNotSplit)
{
    for (const int threads : {1, 3}) {
        auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(16,16,16)</domain><levels>4</levels><threads>" +
                                         std::to_string(threads) + "</threads>");
        for (int level = 0; level < tree->maxLevel; ++level) {
            for (const LiveCell& c : liveCells(*tree)) {
                if (c.level != level || childLists(tree->childPattern[c.index]).count != 0) {
                    continue;
                }
                const bool split = level < 2 || (level == 2 && c.index % 2 == 0);
                tree->addBlockRoot(0, static_cast<std::int16_t>(level), static_cast<std::uint32_t>(c.index),
                                   split ? 0x0700 : 0x0000, 0);
            }
            tree->applySplits();
        }
        tree->allocate(CellArraySet::ratio);
        markGridCells(*tree);
        int marked = 0;
        for (const LiveCell& c : liveCells(*tree)) {
            if (c.level >= tree->maxLevel) {
                continue;
            }
            const bool expected = wholeDownToVoxels(*tree, c.index, c.level);
            EXPECT_EQ((tree->cellMark[c.index] & 1) != 0, expected) << c.index << " level " << c.level;
            marked += expected ? 1 : 0;
        }
        EXPECT_GT(marked, 0);
    }
}

// The indexed walk visits exactly the cells of the level limit below the
// key (marking each), none above or below it, and leaves the level as it was.
TEST(CellMarksTest, IndexWalkMarksOnlyTheLevelLimitsCells)
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(16,16,16)</domain><levels>4</levels><threads>1</threads>");
    for (int level = 0; level < 3; ++level) {
        for (const LiveCell& c : liveCells(*tree)) {
            if (c.level == level && childLists(tree->childPattern[c.index]).count == 0) {
                tree->addBlockRoot(0, static_cast<std::int16_t>(level), static_cast<std::uint32_t>(c.index), 0x0700, 0);
            }
        }
        tree->applySplits();
    }
    tree->allocate(CellArraySet::ratio);
    const std::vector<LiveCell> cells = liveCells(*tree);
    for (const std::int16_t limit : {std::int16_t{0}, std::int16_t{2}, std::int16_t{3}}) {
        // A bit the walk's kernel never writes shows which cells it left alone.
        for (const LiveCell& c : cells) {
            tree->cellMark[c.index] = 0x80;
        }
        SweepItemContext ctx;
        ctx.levelLimit = limit;
        descendIndices(*tree, ctx, CellRef<std::uint32_t>{static_cast<std::uint32_t>(cells.front().index), 0});
        EXPECT_EQ(ctx.nodeLevel, 0);
        int visited = 0;
        for (const LiveCell& c : cells) {
            const bool touched = (tree->cellMark[c.index] & 0x80) == 0;
            EXPECT_EQ(touched, c.level == limit) << c.index << " level " << c.level;
            visited += touched ? 1 : 0;
        }
        EXPECT_EQ(visited, limit == 0 ? 1 : 1 << (3 * limit));
    }
}

// A cell that leaves an octant out (a solid one) makes its subtree and
// every ancestor's incomplete: bit 1 of their marks, and no grid mark;
// the cells beside them stay complete.
TEST(CellMarksTest, AMissingOctantMarksItsAncestorsIncomplete)
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(8,8,8)</domain><levels>2</levels><threads>1</threads>");
    std::uint64_t gap = 0;
    for (int level = 0; level < tree->maxLevel; ++level) {
        for (const LiveCell& c : liveCells(*tree)) {
            if (c.level != level || childLists(tree->childPattern[c.index]).count != 0) {
                continue;
            }
            // Below the first level-1 cell: level 2 keeps all octants
            // but one cell, which leaves octant 0 out.
            const bool missing = level == 2 && c.box.lower[0] == 0 && c.box.lower[1] == 0 && c.box.lower[2] == 0;
            gap = missing ? c.index : gap;
            tree->addBlockRoot(0, static_cast<std::int16_t>(level), static_cast<std::uint32_t>(c.index),
                               missing ? 0x0701 : 0x0700, 0);
        }
        tree->applySplits();
    }
    tree->allocate(CellArraySet::ratio);
    markGridCells(*tree);
    ASSERT_NE(gap, 0u);
    int incomplete = 0;
    // Marks exist from minLevel on.
    for (const LiveCell& c : liveCells(*tree)) {
        if (c.level >= tree->maxLevel || c.level < tree->minLevel) {
            continue;
        }
        const bool above = c.box.lower[0] == 0 && c.box.lower[1] == 0 && c.box.lower[2] == 0;
        EXPECT_EQ((tree->cellMark[c.index] & incompleteSubtree) != 0, above) << c.index << " level " << c.level;
        incomplete += above ? 1 : 0;
    }
    EXPECT_EQ(incomplete, tree->maxLevel - std::max<int>(tree->minLevel, 0));
}

// The voxels of the finest level below a cell, counted by walking its
// subtree; the subtree is complete when they fill the cell's box.
template <typename Tree>
std::int64_t finestVoxelsBelow(const Tree& tree, std::uint64_t cell, int level, const Box& box)
{
    if (level == tree.maxLevel) {
        return box.volume();
    }
    const auto& row = childLists(tree.childPattern[cell]);
    std::int64_t sum = 0;
    for (std::uint64_t k = 0; k < row.count; ++k) {
        sum += finestVoxelsBelow(tree, tree.firstChild[cell] + childOffset(row.entries[k]), level + 1,
                                 box.half(neighbourDirections27[childPosition(row.entries[k])]));
    }
    return sum;
}

template <typename Tree>
class CompleteSubtreeTest : public ::testing::Test {};
using IndexWidths = ::testing::Types<NarrowTree, WideTree>;
TYPED_TEST_SUITE(CompleteSubtreeTest, IndexWidths);

// Rounds of refinement and coarsening on one level at a time of a 16^3
// tree (leaves split, some with an octant left out; split cells made
// leaves again or re-split with an octant missing), the flags recomputed
// after each commit: a cell of a level above the finest is complete
// exactly when its finest-level voxels fill its box.
TYPED_TEST(CompleteSubtreeTest, FlagsFollowRefinementAndCoarseningAsABruteForceRecount)
{
    using Tree = TypeParam;
    using Index = typename Tree::Index;
    auto tree = makeTree<Tree>("<domain>(0,0,0)(16,16,16)</domain><levels>4</levels><threads>3</threads>");
    tree->allocate(CellArraySet::ratio);
    std::mt19937 random(29);
    int complete = 0;
    int incomplete = 0;
    for (int round = 0; round < 40; ++round) {
        // Level 0 first, so that the tree grows deep before the random rounds.
        const int level = round < 4 ? round : static_cast<int>(random() % static_cast<unsigned>(tree->maxLevel));
        std::uint64_t n = 0;
        for (const LiveCell& c : liveCells(*tree)) {
            if (c.level != level) {
                continue;
            }
            const bool leaf = childLists(tree->childPattern[c.index]).count == 0;
            const unsigned pick = random() % 8;
            std::uint16_t code = 0;
            if (leaf || round < 4) {
                if (!leaf || (round >= 4 && pick > 5)) {
                    continue;
                }
                code = pick == 0 ? 0x0700 | static_cast<std::uint16_t>(1u << (random() % 8)) : 0x0700;
            } else if (pick == 0) {
                code = kNoChildren;
            } else if (pick == 1) {
                code = 0x0700 | static_cast<std::uint16_t>(1u << (random() % 8));
            } else {
                continue;
            }
            tree->addBlockRoot(n++ % tree->blockCount(), static_cast<std::int16_t>(level),
                               static_cast<Index>(c.index), code, 0);
        }
        // The marks of the last round exist: the commit renumbers the
        // cells and resizes them, the pass rewrites them.
        if (!tree->applySplits()) {
            continue;
        }
        markGridCells(*tree);
        for (const LiveCell& c : liveCells(*tree)) {
            if (c.level >= tree->maxLevel || c.level < tree->minLevel) {
                continue;
            }
            const bool expected = finestVoxelsBelow(*tree, c.index, c.level, c.box) == c.box.volume();
            ASSERT_EQ((tree->cellMark[c.index] & incompleteSubtree) == 0, expected)
                << "round " << round << " cell " << c.index << " level " << c.level;
            (expected ? complete : incomplete) += 1;
        }
    }
    // Both outcomes occur, on the coarse levels as well.
    EXPECT_GT(complete, 100);
    EXPECT_GT(incomplete, 100);
}

}  // namespace
}  // namespace tessaro::Ramix
