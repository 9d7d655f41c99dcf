#pragma once

#include "tools/adaptivesolver/results/CellOperators.h"
#include "tools/adaptivesolver/setup/DirectionTables.h"
#include "tools/adaptivesolver/tree/Descent.h"
#include "tools/adaptivesolver/tree/ParallelSweep.h"

#include <cstdint>

namespace tessaro::Ramix {

using Neighbourhood = CellNeighbourhood;

// One cell's stored values in the layout of its tree's field set.
template <typename Tree>
CellValues storedValues(const Tree& tree, typename Tree::Index cell)
{
    CellValues v;
    if constexpr (Tree::brinkman) {
        v.first = tree.resistivity[cell];
        v.second = tree.pressure[cell];
    } else {
        v.first = tree.pressure[cell];
    }
    v.velocity = {tree.velocityX[cell], tree.velocityY[cell], tree.velocityZ[cell]};
    return v;
}

// The relation of face f in a kind's relation word: 0 same size, 1 coarser,
// 2 finer, 3 none.
inline unsigned faceRelation(std::uint16_t word, std::size_t face) { return (word >> (2 * face)) & 3u; }

// True when some kind has a coarser or finer face neighbour.
template <typename Tree>
bool hasLevelJumps(const Tree& tree)
{
    for (const std::uint16_t word : tree.kindFaceRelation) {
        for (std::size_t f = 0; f < 6; ++f) {
            const unsigned r = faceRelation(word, f);
            if (r == 1 || r == 2) {
                return true;
            }
        }
    }
    return false;
}

// The values of a cell and of its six face neighbours at the cell's level,
// with the domain boundary types applied to the faces on the boundary. The
// pressure jump and the inflow pairs count on the finest level only; the
// inlet pressure of a mirror inlet at every level. Neighbours of another
// size are gathered as stored: the driver refuses trees that have them.
// Outflow faces mirror the cell's normal pair (no outflow rescaling).
template <typename Tree>
void gatherNeighbourhood(const Tree& tree, const SweepItemContext& state, const FaceStencil<typename Tree::Index>& s,
                         std::uint32_t kind, Neighbourhood& n)
{
    n[0] = storedValues(tree, s.cell);
    const std::uint16_t relations = tree.kindFaceRelation[kind];
    for (std::size_t f = 0; f < 6; ++f) {
        n[f + 1] = faceRelation(relations, f) == 3 ? CellValues{} : storedValues(tree, s.neighbours[f]);
    }
    const std::uint8_t boundary = tree.kindBoundaryFaces[kind];
    if (boundary == 0) {
        return;
    }
    const bool finest = state.levelLimit == tree.maxLevel;
    const double pb = tree.pressureDrop;
    const CellValues& c = n[0];
    for (std::size_t f = 0; f < 6; ++f) {
        if (((boundary >> f) & 1u) == 0) {
            continue;
        }
        const std::size_t axis = f / 2;
        CellValues& g = n[f + 1];
        double& gp = Tree::brinkman ? g.second : g.first;
        const double cp = Tree::brinkman ? c.second : c.first;
        const CellPair swapped{c.velocity[axis][1], c.velocity[axis][0]};
        switch (static_cast<BoundaryType>(tree.boundary.faceTypes[f])) {
        case BoundaryType::PeriodicIn:
            gp += finest ? pb : 0.0;
            break;
        case BoundaryType::PeriodicOut:
            gp -= finest ? pb : 0.0;
            break;
        case BoundaryType::Symmetric:
            g = c;
            g.velocity[axis] = {0.0, 0.0};
            break;
        case BoundaryType::SymmetricIn:
            g = c;
            gp = 2.0 * pb - cp;
            g.velocity[axis] = swapped;
            break;
        case BoundaryType::SymmetricOut:
            g = c;
            gp = -cp;
            g.velocity[axis] = swapped;
            break;
        case BoundaryType::VinPoutOut:
            g = c;
            g.velocity[axis] = swapped;
            break;
        case BoundaryType::VinPoutIn: {
            const auto& inflow = axis == 0 ? tree.meanVelocityX : (axis == 1 ? tree.meanVelocityY : tree.meanVelocityZ);
            g = CellValues{};
            gp = cp;
            g.velocity[axis] = finest ? CellPair{inflow.first, inflow.second} : CellPair{0.0, 0.0};
            break;
        }
        case BoundaryType::NoSlip:
            g = CellValues{};
            break;
        default:
            break;
        }
    }
}

}  // namespace tessaro::Ramix
