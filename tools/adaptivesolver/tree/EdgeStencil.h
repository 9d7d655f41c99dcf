#pragma once

#include "tools/adaptivesolver/setup/DirectionTables.h"
#include "tools/adaptivesolver/setup/Interval.h"
#include "tools/adaptivesolver/setup/NeighbourhoodTables.h"
#include "tools/adaptivesolver/tree/AdaptiveTree.h"
#include "tools/adaptivesolver/tree/ParallelSweep.h"
#include "tools/adaptivesolver/tree/RelationTables.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro::Ramix {

template <std::size_t N>
const std::array<DirectionTriple, N>& stencilDirections()
{
    static_assert(N == 7 || N == 19 || N == 27);
    if constexpr (N == 7) {
        return axisDirections;
    } else if constexpr (N == 19) {
        return neighbourDirections19;
    } else {
        return neighbourDirections27;
    }
}

// Per entry the domain sides its direction crosses, ascending.
template <std::size_t N>
const std::array<std::vector<std::uint64_t>, N>& stencilSides()
{
    static_assert(N == 7 || N == 19 || N == 27);
    if constexpr (N == 7) {
        return directionFaces7;
    } else if constexpr (N == 19) {
        return directionFaces19;
    } else {
        return directionFaces27;
    }
}

// The box moved by c times its own extent on each axis: the periodic image
// of a cell seen from the neighbour in direction c.
inline Box shiftedByExtent(const Box& box, const DirectionTriple& c)
{
    const int step[3] = {c.x, c.y, c.z};
    Box out = box;
    for (int a = 0; a < 3; ++a) {
        const auto shift = static_cast<std::int16_t>(step[a] * box.extent(a));
        out.lower[a] = static_cast<std::int16_t>(out.lower[a] + shift);
        out.upper[a] = static_cast<std::int16_t>(out.upper[a] + shift);
    }
    return out;
}

// The nineteen-point stencil record: entry 0 the cell, entry d (1..18, the
// order of neighbourDirections19) the cell in direction d, or the coarser
// cell covering that place; relation codes (where the entry lies and how
// large it is, RelationTables.h), the
// cell's voxel box and the shape class of each entry's cell (entry 0 the
// cell's own). The balance requests also read the
// cell's place in its parent and the boxes of the entries (a periodic image
// in the cell's frame). With N = 27 the same record over all 26 neighbours,
// in the order of neighbourDirections27; with N = 7 over the six face
// neighbours, in the order of axisDirections.
template <typename Index, std::size_t N = 19>
struct EdgeStencil {
    static constexpr std::size_t size = N;
    std::array<Index, N> index{};
    std::array<std::uint16_t, N> relation{};
    Box box;
    std::array<std::uint16_t, N> shape{};
    std::uint8_t position = 13;
    std::array<Box, N> boxes{};

    // The root's stencil: the root itself in every direction whose faces are
    // all periodic, the outside (1) in any other.
    template <typename Tree>
    static EdgeStencil& makeRoot(EdgeStencil& out, const Tree& tree)
    {
        out = EdgeStencil{};
        for (std::size_t d = 1; d < N; ++d) {
            const DirectionTriple t = stencilDirections<N>()[d];
            bool periodic = true;
            for (const std::uint64_t side : stencilSides<N>()[d]) {
                periodic = periodic && tree.boundary.faceType[side] <= 2;
            }
            out.index[d] = periodic ? 0 : Tree::outside;
            out.boxes[d] = shiftedByExtent(tree.cube, t);
        }
        out.box = out.boxes[0] = tree.cube;
        // The root is its own neighbour or the outside in every direction.
        out.shape.fill(shapeOf({tree.maxLevel, tree.maxLevel, tree.maxLevel}));
        return out;
    }
};

// Per child position (27) and direction d (1..18): the entry s of the
// parent's stencil in which the child's neighbour in direction d lies, and
// the place q (27-neighbourhood) of that neighbour within s's cell: on an
// axis the child halves, inwards is the sibling half, outwards the near half
// of the next cell; on an axis it does not halve, the near half across d.
// Third per entry: relationPlace(q, position), the step relationMap takes.
// beyondSides[d][q][c]: the sides (bit 2a, or 2a + 1 where d points up a)
// on whose axis a child at position c, found at place q for direction d,
// lies across q; nearChildBeyondSide holds where one of them is not
// periodic.
template <std::size_t N>
struct StencilDerivationTable {
    std::array<std::array<std::array<std::uint8_t, 3>, N>, 27> entries{};
    std::array<std::array<std::array<std::uint8_t, 27>, 27>, N> beyondSides{};
};
using EdgeStencilSource = StencilDerivationTable<19>;

const EdgeStencilSource& edgeStencilSource();
// The same over the 26 neighbours, and over the six face neighbours.
const StencilDerivationTable<27>& cornerStencilSource();
const StencilDerivationTable<7>& faceStencilSource();

template <std::size_t N>
const StencilDerivationTable<N>& stencilSource()
{
    if constexpr (N == 7) {
        return faceStencilSource();
    } else if constexpr (N == 19) {
        return edgeStencilSource();
    } else {
        return cornerStencilSource();
    }
}

namespace detail {

// Whether the child found at place q (27-neighbourhood) of a source cell for
// stencil direction d lies on the other side of an axis of d than q, and
// one such axis ends at a side that is not periodic. The rule as stated;
// AdaptiveTree::childStencil reads it from the derivation table's beyondSides.
template <typename Tree, std::size_t N>
bool nearChildBeyondSide(const Tree& tree, std::size_t d, std::uint64_t q, ChildLink child)
{
    const DirectionTriple t = stencilDirections<N>()[d];
    const DirectionTriple p = neighbourDirections27[q];
    const DirectionTriple c = neighbourDirections27[childPosition(child)];
    const int dir[3] = {t.x, t.y, t.z};
    const int place[3] = {p.x, p.y, p.z};
    const int found[3] = {c.x, c.y, c.z};
    for (int a = 0; a < 3; ++a) {
        if (dir[a] != 0 && place[a] != 0 && found[a] == -place[a] &&
            tree.boundary.faceType[static_cast<std::size_t>(2 * a + (dir[a] > 0 ? 1 : 0))] > 2) {
            return true;
        }
    }
    return false;
}

// The sides that are not periodic, one bit per side as in beyondSides.
template <typename Tree>
std::uint8_t closedSides(const Tree& tree)
{
    std::uint8_t sides = 0;
    for (std::size_t k = 0; k < 6; ++k) {
        if (tree.boundary.faceType[k] > 2) {
            sides = static_cast<std::uint8_t>(sides | 1u << k);
        }
    }
    return sides;
}

}  // namespace detail

// The child's stencil from its parent's; the context's level is the child's.
// The tables are taken once a call: the classification and the balance
// build a stencil per cell and level, eighteen entries each. Without
// Boxes only the cell's own box is set (boxes[0] and box), for readers
// that take the entries' cells and codes alone.
template <typename IndexT, bool BrinkmanT>
template <std::size_t N, bool Boxes>
EdgeStencil<IndexT, N>& AdaptiveTree<IndexT, BrinkmanT>::childStencil(EdgeStencil<IndexT, N>& record,
                                                                    const AdaptiveTree& tree,
                                                                    const SweepItemContext& state,
                                                                    const EdgeStencil<IndexT, N>& parent,
                                                                    ChildLink entry)
{
    using Tree = AdaptiveTree;
    const ChildPatternTables& tables = childPatternTables();
    const PositionCodeTables& codes = positionCodeTables();
    const std::array<std::uint16_t, 64>* const neighbourCodes = codes.NeighbourPositionCodeTable.data();
    const std::array<std::uint16_t, 64>* const childCodes = codes.ChildPositionCodeTable.data();
    const std::uint64_t* const stepDirection = codes.NeighbourStepDirection.data();
    const std::array<ChildLink, 64>* const towards = tables.childTowards.data();
    const StencilDerivationTable<N>& source = stencilSource<N>();
    const std::uint64_t position = childPosition(entry);
    record.index[0] = static_cast<Index>(tree.firstChild[parent.index[0]] + static_cast<std::int8_t>(childOffset(entry)));
    record.relation[0] = 0;
    record.box = record.boxes[0] = parent.box.half(neighbourDirections27[position]);
    record.position = static_cast<std::uint8_t>(position);
    const std::array<std::uint16_t, 64>* const halved = shapeTables().halved.data();
    record.shape[0] = halved[parent.shape[0]][position];
    const auto parentLevel = static_cast<std::size_t>(state.nodeLevel - 1);
    // A parent-level entry has children only above the finest level.
    const auto parentBegin = tree.levelBegin[parentLevel];
    const auto parentEnd = static_cast<std::int16_t>(parentLevel) < tree.maxLevel ? tree.levelEnd[parentLevel]
                                                                                   : parentBegin;
    const std::uint8_t closed = detail::closedSides(tree);
    const auto& row = source.entries[position];
    for (std::size_t d = 1; d < N; ++d) {
        Index n = parent.index[row[d][0]];
        Box box;
        if constexpr (Boxes) {
            box = parent.boxes[row[d][0]];
        }
        std::uint16_t relation = neighbourCodes[parent.relation[row[d][0]]][row[d][2]];
        std::uint16_t shape = parent.shape[row[d][0]];
        if (n != Tree::outside && n >= parentBegin && n < parentEnd) {
            const std::uint64_t place = stepDirection[relation];
            const ChildLink child = towards[tree.childPattern[n]][place];
            // Along an axis on which the cell has one side only, the lookup
            // yields the near child (often the stencil's own cell) for the
            // absent far octant. That place lies outside the domain: beyond
            // a non-periodic side it is the outside, as in the face stencils,
            // or a wall would read as the cell's own image
            // (detail::nearChildBeyondSide).
            if (child != kNoChild && (source.beyondSides[d][place][childPosition(child)] & closed) != 0) {
                n = Tree::outside;
            } else if (child != kNoChild) {
                n = static_cast<Index>(tree.firstChild[n] + static_cast<std::int8_t>(childOffset(child)));
                if constexpr (Boxes) {
                    box = box.half(neighbourDirections27[childPosition(child)]);
                }
                relation = childCodes[relation][childPosition(child)];
                shape = halved[shape][childPosition(child)];
            }
        }
        record.index[d] = n;
        record.shape[d] = shape;
        if constexpr (Boxes) {
            record.boxes[d] = box;
        }
        record.relation[d] = relation;
    }
    // Across a periodic side of an axis the domain does not fill: the cell
    // at the other end of the domain (Descent.h, applyPeriodicImage), its
    // box as the image in the cell's frame.
    if (!tree.imageCellKeys.empty() && state.nodeLevel == tree.maxLevel) {
        if (const auto* image = tree.periodicImage(record.index[0])) {
            for (std::size_t d = 1; d < N; ++d) {
                const DirectionTriple t = stencilDirections<N>()[d];
                const auto entry = (*image)[neighbourIndex(t)];
                if (entry == Tree::none) {
                    continue;
                }
                record.index[d] = entry;
                if constexpr (Boxes) {
                    record.boxes[d] = shiftedByExtent(record.box, t);
                }
                record.relation[d] = 0;
                record.shape[d] = record.shape[0];
            }
        }
    }
    return record;
}

template <typename IndexT, bool BrinkmanT>
template <bool Boxes>
EdgeStencil<IndexT, 19>& AdaptiveTree<IndexT, BrinkmanT>::childStencil19(EdgeStencil<IndexT, 19>& record,
                                                                       const AdaptiveTree& tree,
                                                                       const SweepItemContext& state,
                                                                       const EdgeStencil<IndexT, 19>& parent,
                                                                       ChildLink entry)
{
    return childStencil<19, Boxes>(record, tree, state, parent, entry);
}

}  // namespace tessaro::Ramix
