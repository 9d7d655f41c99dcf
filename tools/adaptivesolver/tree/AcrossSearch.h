#pragma once

#include "tools/adaptivesolver/setup/DirectionTables.h"
#include "tools/adaptivesolver/tree/AdaptiveTree.h"
#include "tools/adaptivesolver/tree/Descent.h"
#include "tools/adaptivesolver/tree/EdgeStencil.h"
#include "tools/adaptivesolver/tree/FaceTables.h"
#include "tools/adaptivesolver/tree/ParallelSweep.h"
#include "tools/adaptivesolver/tree/RelationTables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace tessaro::Ramix {

// The searches below a nineteen-point stencil entry for the cells that
// touch the stencil cell in one direction, for the face classifier: the
// entry may be storage with children down to the run's level limit. Each
// found cell goes to the visitor with its relation code; the visitors count
// only computational cells (of the level limit's range, or marked).

namespace detail {

// A cell of the grid of the level limit: every live cell from that level's
// range on (the walks stop there, so these are cells of that level, split
// or not: a coarse grid of the cycle holds its level's cells whole), or a
// marked cell of a coarser level; above the finest level only cells whose
// subtree misses no octant (CellMarks.h).
template <typename Tree>
bool isComputational(const Tree& tree, const SweepItemContext& ctx, typename Tree::Index cell)
{
    // With level limit 0 the range starts at 0 and would take in the
    // outside.
    if (cell == Tree::outside) {
        return false;
    }
    const bool finest = cell >= tree.levelBegin[static_cast<std::size_t>(tree.maxLevel)];
    if (cell >= tree.levelBegin[static_cast<std::size_t>(ctx.levelLimit)]) {
        return finest || tree.cellMark == nullptr || (tree.cellMark[cell] & 2) == 0;
    }
    // Marks exist from minLevel (at least 0) on.
    const auto low = static_cast<std::size_t>(std::max<std::int16_t>(tree.minLevel, 0));
    return cell >= tree.levelBegin[low] && tree.cellMark[cell] == 1;
}

// Cells below `limit` (the first index of the level limit's range) are
// descended through the children that face the stencil cell; five levels
// are followed in full, below that only first children.
template <typename Tree, typename Visit>
void searchBelow(const Tree& tree, typename Tree::Index cell, std::uint16_t relation, std::uint64_t d,
                 typename Tree::Index limit, int depth, Visit& visit)
{
    using Index = typename Tree::Index;
    const ChildEntryList<4>& row = childFaceLists(tree.childPattern[cell], directionRelationMap(d, relation));
    for (std::uint64_t k = 0; k < row.count; ++k) {
        Index child = static_cast<Index>(tree.firstChild[cell] + static_cast<std::int8_t>(childOffset(row.entries[k])));
        const std::uint16_t r = relationStep(relation, childPosition(row.entries[k]));
        if (depth < 5) {
            if (child >= limit) {
                visit(child, r);
            } else {
                searchBelow(tree, child, r, d, limit, depth + 1, visit);
            }
            continue;
        }
        // A childless cell ends the chain: its first child is no cell.
        while (child < limit && childLists(tree.childPattern[child]).count != 0) {
            child = tree.firstChild[child];
        }
        visit(child, r);
    }
}

template <typename Tree, typename Visit>
void searchAcrossDirection(const Tree& tree, const SweepItemContext& ctx, const EdgeStencil<typename Tree::Index>& stencil,
                           std::uint64_t d, Visit& visit)
{
    const auto limit = tree.levelBegin[static_cast<std::size_t>(ctx.levelLimit)];
    const auto cell = stencil.index[d];
    const std::uint16_t relation = stencil.relation[d];
    if (cell >= limit) {
        visit(cell, relation);
        return;
    }
    searchBelow(tree, cell, relation, d, limit, 1, visit);
}

}  // namespace detail

// Hands functor(cell, code) the cells of the level limit that make up the
// neighbour across face f (0..5: -x, +x, -y, +y, -z, +z) of the stencil's
// cell: the recorded neighbour itself when it lies in or after the level
// limit's range (a same-size cell whose face the region rule of
// equalization counts as seeing several is that one cell), else its
// descendants that touch the face.
template <typename Tree, typename Functor>
void forEachNeighbour(const Tree& tree, const SweepItemContext& state, const FaceStencil<typename Tree::Index>& stencil,
                      std::size_t f, Functor& functor)
{
    const auto limit = tree.levelBegin[static_cast<std::size_t>(state.levelLimit)];
    const auto neighbour = stencil.neighbours[f];
    if (neighbour >= limit) {
        functor(neighbour, stencil.relation[f + 1]);
        return;
    }
    detail::searchBelow(tree, neighbour, stencil.relation[f + 1], faceStencils19[f][0], limit, 1,
                        functor);
}

// Counts the computational cells across direction d by the class of their
// relation along face f's axis (f 1..6): as large, finer, coarser.
template <typename Tree>
void countAcrossDirection(const Tree& tree, const SweepItemContext& ctx, const EdgeStencil<typename Tree::Index>& stencil,
                          std::uint64_t d, std::uint64_t face, std::array<std::uint64_t, 3>& counters)
{
    auto visit = [&](typename Tree::Index cell, std::uint16_t relation) {
        if (detail::isComputational(tree, ctx, cell)) {
            ++counters[static_cast<std::size_t>(std::abs(relationClass(relation, static_cast<int>((face - 1) / 2))))];
        }
    };
    detail::searchAcrossDirection(tree, ctx, stencil, d, visit);
}

// Sets subfield i (1..4) of face f's group in the neighbour code to 2 when
// a computational cell lies across direction d.
template <typename Tree>
void markAcrossSubfield(const Tree& tree, const SweepItemContext& ctx, const EdgeStencil<typename Tree::Index>& stencil,
                        std::uint64_t d, std::uint64_t face, std::uint64_t& code, std::uint64_t subfield)
{
    auto visit = [&](typename Tree::Index cell, std::uint16_t) {
        if (detail::isComputational(tree, ctx, cell)) {
            const std::uint64_t shift = ((face - 1) * 10 + 2 * subfield) & 63u;
            code = (code & ~(std::uint64_t(3) << shift)) | (std::uint64_t(2) << shift);
        }
    };
    detail::searchAcrossDirection(tree, ctx, stencil, d, visit);
}

// Sets field k of the face-relation word to 2 (several cells cover the
// face) when a computational cell lies across direction d.
template <typename Tree>
void markAcrossFace(const Tree& tree, const SweepItemContext& ctx, const EdgeStencil<typename Tree::Index>& stencil,
                    std::uint64_t d, std::uint16_t& word, std::uint64_t field)
{
    auto visit = [&](typename Tree::Index cell, std::uint16_t) {
        if (detail::isComputational(tree, ctx, cell)) {
            const std::uint64_t shift = (2 * field) & 15u;
            word = static_cast<std::uint16_t>((word & ~(3u << shift)) | (2u << shift));
        }
    };
    detail::searchAcrossDirection(tree, ctx, stencil, d, visit);
}

}  // namespace tessaro::Ramix
