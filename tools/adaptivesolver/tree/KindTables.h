#pragma once

#include "tools/adaptivesolver/setup/NeighbourhoodTables.h"
#include "tools/adaptivesolver/tree/FaceTables.h"
#include "tools/adaptivesolver/tree/RelationTables.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro::Ramix {

// One cell a classification kernel examined, with the kind fields it found
// for it (as the tree's cell-kind table keeps them); each block keeps a
// list of them, appended to one at a time.
template <typename Index>
struct CellKindRecord {
    Index cell = 0;
    std::uint8_t kindFaceMask = 0;
    std::uint8_t kindBoundaryFaces = 0;
    std::uint16_t kindFaceRelation = 0;
    std::uint64_t kindNeighbourCode = 0;
    std::uint16_t kindShape = 0;
};

template <typename Index>
using CellKindList = std::vector<CellKindRecord<Index>>;

// Per kind: the scalar 1.0 when any neighbour is known, and per face 1.0
// when a neighbour cell lies across it (field 0 of its group not 0), 0.0
// when the boundary value sits on the face. Recorded as "Table"/"NoSlip".
template <typename Tree>
std::vector<Tuples>& noSlipFaceTable(std::vector<Tuples>& table, const Tree& tree);
// Per kind: 1.0 when the neighbour code is not 0.
template <typename Tree>
std::vector<double>& noSlipKindTable(std::vector<double>& table, const Tree& tree);

namespace detail {

// Edge of the cell along the axis and the distances to the centres behind
// its low and high face; the size factors as a pair.
template <typename Tree>
void spacing(const Tree& tree, std::uint64_t cell, int axis, double& h, double& dLow, double& dHigh, double& sLow,
             double& sHigh)
{
    const std::uint32_t kind = tree.cellKind[cell];
    const std::uint64_t code = tree.kindNeighbourCode[kind];
    h = static_cast<double>(static_cast<std::uint16_t>(1u << edgeExponent(tree.kindShape[kind], axis)));
    const auto size = [&](int face) {
        const std::uint64_t shift = (static_cast<std::uint64_t>(face - 1) * 10 + 2 * neighbourFieldSelect(face)) & 63;
        return neighbourSizeCentre[(code >> shift) & 3];
    };
    sLow = size(2 * axis + 1);
    sHigh = size(2 * axis + 2);
    dLow = (sLow + 1) * h * 0.5;
    dHigh = (sHigh + 1) * h * 0.5;
}

}  // namespace detail

// Derivatives along the axis inside a cell from its seven-point values
// (entry 0 the cell, 1..6 the neighbours -x, +x, -y, +y, -z, +z); the
// spacing to each neighbour follows its size in the cell's kind.
template <typename Tree, typename CellRecord>
double pressureGradient(const Tree& tree, const CellRecord& cell, const FaceValues* values, int axis)
{
    double h, dLow, dHigh, sLow, sHigh;
    detail::spacing(tree, cell.index, axis, h, dLow, dHigh, sLow, sHigh);
    const double p0 = values[0].pressure;
    // Without a neighbour cell the boundary value is the cell's own.
    const double pLow = sLow == 0.0 ? p0 : values[2 * axis + 1].pressure;
    const double pHigh = sHigh == 0.0 ? p0 : values[2 * axis + 2].pressure;
    return 0.5 * (pHigh - p0) / dHigh + 0.5 * (p0 - pLow) / dLow;
}

template <int Component, typename Tree, typename CellRecord>
double velocityGradient(const Tree& tree, const CellRecord& cell, const FaceValues* values, int axis)
{
    double h, dLow, dHigh, sLow, sHigh;
    detail::spacing(tree, cell.index, axis, h, dLow, dHigh, sLow, sHigh);
    const ValuePair& u = values[0].pair(Component);
    if (axis == Component) {
        return (u[1] - u[0]) / h;
    }
    const ValuePair& uL = values[2 * axis + 1].pair(Component);
    const ValuePair& uH = values[2 * axis + 2].pair(Component);
    return 0.25 * (((u[0] - uL[0]) + (u[1] - uL[1])) / dLow + ((uH[0] - u[0]) + (uH[1] - u[1])) / dHigh);
}

template <typename Tree, typename CellRecord>
double velocityXGradient(const Tree& tree, const CellRecord& cell, const FaceValues* values, int axis)
{
    return velocityGradient<0>(tree, cell, values, axis);
}

template <typename Tree, typename CellRecord>
double velocityYGradient(const Tree& tree, const CellRecord& cell, const FaceValues* values, int axis)
{
    return velocityGradient<1>(tree, cell, values, axis);
}

template <typename Tree, typename CellRecord>
double velocityZGradient(const Tree& tree, const CellRecord& cell, const FaceValues* values, int axis)
{
    return velocityGradient<2>(tree, cell, values, axis);
}

}  // namespace tessaro::Ramix
