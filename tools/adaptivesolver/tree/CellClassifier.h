#pragma once

#include "tools/adaptivesolver/setup/DirectionTables.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/tree/AcrossSearch.h"
#include "tools/adaptivesolver/tree/AdaptiveTree.h"
#include "tools/adaptivesolver/tree/EdgeStencil.h"
#include "tools/adaptivesolver/tree/FaceTables.h"
#include "tools/adaptivesolver/tree/KindTables.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tessaro::Ramix {

// The cell-kind classification: per cell of one level its face mask (the
// neighbour across a face not across the flow axis is the cell itself),
// the faces on the domain
// boundary, the 16-bit face relations (2 bits per face: 0 one neighbour, 1
// one coarser neighbour offset along the face, 2 several cells, 3 none)
// and the packed neighbour code (10 bits per face: the whole face, then
// its four quarters in the order of orthogonalDirections; 0 no cell, 1
// half, 2 equal, 3 twice the cell's size). Reads the tree and the start-up
// tables only, so any number of cells may be classified at once.
//
// Usage: classifyCellFaces(tree, partition, level, list, regionFaces)
// appends one record per live cell of the level whose box starts (clipped
// into the domain) in that block; SchemeTable merges the lists into the
// kinds.

namespace detail {

inline void setField(std::uint64_t& code, std::uint64_t face, std::uint64_t field, std::uint64_t value)
{
    const std::uint64_t shift = 10 * face + 2 * field;
    code = (code & ~(std::uint64_t(3) << shift)) | (value << shift);
}

inline std::uint64_t wholeFaceField(std::uint64_t code, std::uint64_t face) { return (code >> (10 * face)) & 3u; }

inline void setFlags(std::uint16_t& flags, std::uint64_t face, std::uint16_t value)
{
    const auto shift = static_cast<unsigned>(2 * face);
    flags = static_cast<std::uint16_t>((flags & ~(3u << shift)) | (static_cast<unsigned>(value) << shift));
}

}  // namespace detail

// The packed neighbour code of the stencil's cell on the context's level;
// 0 when the cell is not computational. Touching cells of equal size next
// to smaller or larger ones break the balance the tree guarantees.
template <typename Tree>
std::uint64_t neighbourhoodCode(const Tree& tree, const SweepItemContext& ctx,
                                const EdgeStencil<typename Tree::Index>& stencil)
{
    if (!detail::isComputational(tree, ctx, stencil.index[0])) {
        return 0;
    }
    std::uint64_t code = 0;
    for (std::uint64_t face = 0; face < 6; ++face) {
        std::array<std::uint64_t, 3> counters{};
        countAcrossDirection(tree, ctx, stencil, faceStencils19[face][0], face + 1, counters);
        std::uint64_t whole = 0;
        if (counters[1] > 0) {
            whole = 1;
        } else if (counters[2] > 0) {
            whole = 3;
        } else if (counters[0] > 0) {
            whole = 2;
        }
        assertFailed(counters[0] > 0 && (counters[1] > 0 || counters[2] > 0), "equal sized neighborhood");
        detail::setField(code, face, 0, whole);
        for (std::uint64_t i = 1; i <= 4; ++i) {
            if (whole != 0) {
                detail::setField(code, face, i, whole);
            } else {
                markAcrossSubfield(tree, ctx, stencil, faceEdgeStencil19[face + 1][i], face + 1, code, i);
            }
        }
    }
    return code;
}

// The face relations of the stencil's cell: a computational entry across
// the face is one neighbour (1 when it is larger and the cell sits off its
// centre along the face); otherwise the cells below the entry that touch
// the face decide between several cells (2) and none (3).
template <typename Tree>
std::uint16_t faceFlags(const Tree& tree, const SweepItemContext& ctx, const EdgeStencil<typename Tree::Index>& stencil)
{
    std::uint16_t flags = 0;
    for (std::uint64_t face = 0; face < 6; ++face) {
        const std::uint64_t d = faceStencils19[face][0];
        const auto n = stencil.index[d];
        if (n != Tree::outside && n >= tree.levelBegin[static_cast<std::size_t>(ctx.levelLimit)] &&
            detail::isComputational(tree, ctx, n)) {
            std::uint16_t value = 0;
            for (int a = 0; a < 3; ++a) {
                if (a != static_cast<int>(face / 2) && relationClass(stencil.relation[d], a) != 0) {
                    value = 1;
                }
            }
            detail::setFlags(flags, face, value);
            continue;
        }
        detail::setFlags(flags, face, 3);
        if (n != Tree::outside) {
            markAcrossFace(tree, ctx, stencil, d, flags, face);
        }
    }
    return flags;
}

// Bit k: the cell's side k lies on the domain's side k. Only the boxes
// count; a cell sticking out of the domain has a missing octant and so
// only ever gets the all-zero kind.
template <typename Tree>
std::uint8_t faceBoundary(const Tree& tree, const Box& box)
{
    std::uint8_t bits = 0;
    for (int a = 0; a < 3; ++a) {
        if (box.lower[a] == tree.domain.lower[a]) {
            bits = static_cast<std::uint8_t>(bits | 1u << (2 * a));
        }
        if (box.upper[a] == tree.domain.upper[a]) {
            bits = static_cast<std::uint8_t>(bits | 1u << (2 * a + 1));
        }
    }
    return bits;
}

// The boundary kinds of the domain faces the record's cell lies on: a
// periodic face is an inner face; a periodic inlet or outlet keeps its
// code; the others replace the code of the face (mirror: the quarters
// only, or the whole face, as an equal cell; a wall or prescribed inlet:
// nothing) and mark the face as without a neighbour.
template <typename Tree>
void applyBoundaryKinds(const Tree& tree, CellKindRecord<typename Tree::Index>& record)
{
    for (std::uint64_t face = 0; face < 6; ++face) {
        if (((record.kindBoundaryFaces >> face) & 1u) == 0) {
            continue;
        }
        std::uint64_t& code = record.kindNeighbourCode;
        switch (static_cast<BoundaryType>(tree.boundary.faceType[face])) {
        case BoundaryType::Periodic:
            record.kindBoundaryFaces = static_cast<std::uint8_t>(record.kindBoundaryFaces & ~(1u << face));
            break;
        case BoundaryType::PeriodicIn:
        case BoundaryType::PeriodicOut:
            break;
        case BoundaryType::Symmetric:
        case BoundaryType::VinPoutOut:
            detail::setField(code, face, 0, 0);
            for (std::uint64_t i = 1; i <= 4; ++i) {
                detail::setField(code, face, i, 2);
            }
            detail::setFlags(record.kindFaceRelation, face, 3);
            break;
        case BoundaryType::SymmetricIn:
        case BoundaryType::SymmetricOut:
            for (std::uint64_t i = 0; i <= 4; ++i) {
                detail::setField(code, face, i, 2);
            }
            detail::setFlags(record.kindFaceRelation, face, 3);
            break;
        case BoundaryType::VinPoutIn:
        case BoundaryType::NoSlip:
            for (std::uint64_t i = 0; i <= 4; ++i) {
                detail::setField(code, face, i, 0);
            }
            detail::setFlags(record.kindFaceRelation, face, 3);
            break;
        }
    }
}

// The faces of a block's region that a cell at one of the region's edges
// touches: where the cell's box meets two sides of the region that share
// an edge, both faces on those sides that see one neighbour of the same
// size are marked as seeing several cells (2), so that work which writes
// across faces leaves faces between blocks alone.
template <typename Index>
void applyRegionFaces(const Box& region, const Box& cell, CellKindRecord<Index>& record)
{
    bool onSide[6];
    for (int a = 0; a < 3; ++a) {
        onSide[2 * a] = cell.lower[a] == region.lower[a];
        onSide[2 * a + 1] = cell.upper[a] == region.upper[a];
    }
    std::uint16_t& relation = record.kindFaceRelation;
    // An edge of the box joins two sides of different axes; it counts a
    // hit from each side the cell lies on.
    for (std::uint64_t f = 0; f < 6; ++f) {
        for (std::uint64_t g = f + 1; g < 6; ++g) {
            if (f / 2 == g / 2 || !onSide[f] || !onSide[g]) {
                continue;
            }
            for (const std::uint64_t face : {f, g}) {
                if (((relation >> (2 * face)) & 3u) == 0) {
                    detail::setFlags(relation, face, 2);
                }
            }
        }
    }
}

// The record of one cell of the context's level. Boundary kinds apply on
// the finest level only; a coarse cell keeps the faces its box shares with
// the domain, periodic ones included, and the neighbour codes its stencil
// gives (a wall side has no cell across it on any level). A face whose
// neighbour is the cell itself is closed, unless it lies across the flow
// axis: there the cell is its own periodic image and the pressure
// difference still drives it. With a region the cell's block box (clipped
// into the domain) marks its edge faces. A cell with no neighbour on any
// face gets the all-zero kind, as does a cell that is not computational.
template <typename Tree>
CellKindRecord<typename Tree::Index> classifyCell(const Tree& tree, const SweepItemContext& ctx,
                                                  const EdgeStencil<typename Tree::Index>& stencil,
                                                  const Box* region = nullptr)
{
    CellKindRecord<typename Tree::Index> r;
    r.cell = stencil.index[0];
    r.kindNeighbourCode = neighbourhoodCode(tree, ctx, stencil);
    if (r.kindNeighbourCode == 0) {
        return r;
    }
    for (std::uint64_t face = 0; face < 6; ++face) {
        if (stencil.index[faceStencils19[face][0]] == stencil.index[0] && face / 2 != tree.boundary.flowDirection) {
            r.kindFaceMask = static_cast<std::uint8_t>(r.kindFaceMask | 1u << face);
        }
    }
    r.kindBoundaryFaces = faceBoundary(tree, stencil.box);
    r.kindFaceRelation = faceFlags(tree, ctx, stencil);
    r.kindShape = stencil.shape[0];
    if (r.kindBoundaryFaces != 0 && ctx.levelLimit == tree.maxLevel) {
        applyBoundaryKinds(tree, r);
    }
    if (region != nullptr) {
        applyRegionFaces(*region, stencil.box, r);
    }
    bool anyFace = false;
    for (std::uint64_t face = 0; face < 6; ++face) {
        anyFace = anyFace || detail::wholeFaceField(r.kindNeighbourCode, face) != 0;
    }
    if (!anyFace) {
        r = CellKindRecord<typename Tree::Index>{};
        r.cell = stencil.index[0];
    }
    return r;
}

namespace detail {

template <typename Tree>
void classifyBelow(const Tree& tree, SweepItemContext& ctx, const EdgeStencil<typename Tree::Index>& node,
                   const Box& blockVoxels, const Box* region, std::uint64_t block,
                   CellKindList<typename Tree::Index>& list)
{
    for (int a = 0; a < 3; ++a) {
        if (node.box.upper[a] <= blockVoxels.lower[a] || node.box.lower[a] >= blockVoxels.upper[a]) {
            return;
        }
    }
    if (ctx.nodeLevel == ctx.levelLimit) {
        // A cell wider than a block belongs to the block of its lower
        // corner, clipped into the domain: each cell is classified once.
        const std::int16_t edge = blockVoxels.extent(0);
        Box first;
        for (int a = 0; a < 3; ++a) {
            const int lower = std::max(node.box.lower[a], tree.domain.lower[a]);
            first.lower[a] = static_cast<std::int16_t>(lower / edge);
            first.upper[a] = static_cast<std::int16_t>(first.lower[a] + 1);
        }
        if (tree.blockIndexOf(first) == block) {
            list.push_back(classifyCell(tree, ctx, node, region));
        }
        return;
    }
    if (ctx.nodeLevel >= tree.maxLevel) {
        return;
    }
    const ChildList& row = childLists(tree.childPattern[node.index[0]]);
    ++ctx.nodeLevel;
    // The classification reads the entries' cells and codes, and the
    // cell's own box.
    EdgeStencil<typename Tree::Index> child;
    for (std::uint64_t k = 0; k < row.count; ++k) {
        classifyBelow(tree, ctx, Tree::template childStencil19<false>(child, tree, ctx, node, row.entries[k]), blockVoxels,
                      region, block, list);
    }
    --ctx.nodeLevel;
}

}  // namespace detail

// The collection task of the scheme sweep for one block and level; with
// regionFaces the block's box clipped into the domain marks the faces of
// the cells at its edges (applyRegionFaces).
template <typename Tree>
void classifyCellFaces(const Tree& tree, std::uint64_t block, std::int16_t level,
                       CellKindList<typename Tree::Index>& list, bool regionFaces = false)
{
    const auto edge = static_cast<std::int16_t>(tree.cube.extent(0) / tree.blockCube.extent(0));
    const auto nx = static_cast<std::uint64_t>(tree.blockGrid.extent(0));
    const auto ny = static_cast<std::uint64_t>(tree.blockGrid.extent(1));
    const std::int64_t c[3] = {static_cast<std::int64_t>(block % nx), static_cast<std::int64_t>(block / nx % ny),
                               static_cast<std::int64_t>(block / nx / ny)};
    Box voxels;
    for (int a = 0; a < 3; ++a) {
        voxels.lower[a] = static_cast<std::int16_t>((tree.blockGrid.lower[a] + c[a]) * edge);
        voxels.upper[a] = static_cast<std::int16_t>(voxels.lower[a] + edge);
    }
    Box region;
    for (int a = 0; a < 3; ++a) {
        region.lower[a] = std::max(voxels.lower[a], tree.domain.lower[a]);
        region.upper[a] = std::min(voxels.upper[a], tree.domain.upper[a]);
    }
    SweepItemContext ctx;
    ctx.levelLimit = level;
    ctx.block = block;
    EdgeStencil<typename Tree::Index> root;
    detail::classifyBelow(tree, ctx, EdgeStencil<typename Tree::Index>::makeRoot(root, tree), voxels, regionFaces ? &region : nullptr, block, list);
}

}  // namespace tessaro::Ramix
