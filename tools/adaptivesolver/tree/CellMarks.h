#pragma once

#include "tools/adaptivesolver/tree/AdaptiveTree.h"
#include "tools/adaptivesolver/tree/Descent.h"
#include "tools/adaptivesolver/tree/ParallelSweep.h"

#include <cstdint>

namespace tessaro::Ramix {

// Set for the child-pattern codes that split an axis: such a cell is
// refined, so it is not one cell of the computational grid. An unsplit
// code (one child with the parent's box) keeps its cell whole.
inline bool childPatternFlag(std::uint64_t pattern) { return ((pattern >> 8) & 7u) != 0; }

// Marks a cell of the grid: bit 0 set unless its code splits or, when its
// children carry marks (they lie above maxLevel), one of them lacks it.
// Bit 1 (incompleteSubtree) is set when some octant below the cell is
// missing (solid or outside): such a cell would join, on a coarse grid of
// the cycle, cells that the finest grid keeps apart, so it takes no part
// there. The children must be marked first: the plan runs from the finest
// level up.
inline constexpr std::int32_t gridCellMark = 1;
inline constexpr std::int32_t incompleteSubtree = 2;

template <typename Tree>
void markGridCell(const Tree& tree, const SweepItemContext& ctx, const CellRef<typename Tree::Index>& key)
{
    const std::uint16_t pattern = tree.childPattern[key.cell];
    const ChildEntryList<8>& row = childLists(pattern);
    std::int32_t mark = childPatternFlag(pattern) ? 0 : gridCellMark;
    bool incomplete = (pattern & 0xffu) != 0;
    if (ctx.nodeLevel + 1 < tree.maxLevel) {
        for (std::uint64_t k = 0; k < row.count; ++k) {
            const std::int32_t child = tree.cellMark[tree.firstChild[key.cell] + childOffset(row.entries[k])];
            if ((child & gridCellMark) == 0) {
                mark = 0;
            }
            incomplete = incomplete || (child & incompleteSubtree) != 0;
        }
    } else if (!tree.imageCellKeys.empty()) {
        // Across a periodic side of an axis the domain does not fill, only
        // the finest cells meet their images; a coarse cell there would see
        // a wall where the fine flow passes, so it takes no part either.
        for (std::uint64_t k = 0; k < row.count; ++k) {
            incomplete = incomplete ||
                         tree.periodicImage(static_cast<typename Tree::Index>(tree.firstChild[key.cell] +
                                                                               childOffset(row.entries[k]))) != nullptr;
        }
    }
    tree.cellMark[key.cell] = mark | (incomplete ? incompleteSubtree : 0);
}

// markGridCell on every cell of the level limit below the key's cell,
// depth first in row order.
template <typename Tree>
void descendIndices(const Tree& tree, SweepItemContext& ctx, const CellRef<typename Tree::Index>& key)
{
    if (ctx.nodeLevel >= ctx.levelLimit) {
        if (ctx.nodeLevel == ctx.levelLimit) {
            markGridCell(tree, ctx, key);
        }
        return;
    }
    ++ctx.nodeLevel;
    const ChildEntryList<8>& row = childLists(tree.childPattern[key.cell]);
    for (std::uint64_t k = 0; k < row.count; ++k) {
        descendIndices(tree, ctx,
                    CellRef<typename Tree::Index>{
                        static_cast<typename Tree::Index>(tree.firstChild[key.cell] + childOffset(row.entries[k])), 0});
    }
    --ctx.nodeLevel;
}

// The cell-mark plan: each block item marks the cells of the level limit
// below its node. Its tasks write the marks of their own cells only.
template <typename Tree>
ParallelSweep<Tree>& makeCellMarkPlan(ParallelSweep<Tree>& plan)
{
    return Tree::makeBlockPlan(plan, [](ParallelSweep<Tree>& p) {
        bindCells(p, [](const Tree& tree, SweepItemContext& ctx, const CellRef<typename Tree::Index>& key) {
            descendIndices(tree, ctx, key);
        });
    });
}

// Marks the grid cells of one level; their children must be marked. Levels
// above the plan's nodes are marked from the root on this thread (run()).
template <typename Tree>
void markGridLevel(Tree&, ParallelSweep<Tree>& plan, std::int16_t level)
{
    plan.levelLimit = static_cast<typename Tree::Index>(level);
    plan.run();
}

// Marks the grid cells of the levels minLevel (at least 0) to maxLevel - 1,
// finest first.
template <typename Tree>
void markGridCells(Tree& tree)
{
    if (tree.cellMark == nullptr) {
        return;
    }
    ParallelSweep<Tree> plan(tree, 1);
    makeCellMarkPlan(plan);
    const std::int16_t low = std::max<std::int16_t>(tree.minLevel, 0);
    for (std::int16_t level = static_cast<std::int16_t>(tree.maxLevel - 1); level >= low; --level) {
        markGridLevel(tree, plan, level);
    }
}

}  // namespace tessaro::Ramix
