#pragma once

#include "tools/adaptivesolver/setup/DirectionTables.h"
#include "tools/adaptivesolver/setup/Interval.h"

#include <array>
#include <cstdint>
#include <memory>

namespace tessaro::Ramix {

// One weight entry of the interpolation table: the scalar weight (twice in
// the Brinkman form, both lanes equal) and four stencil coefficients per
// axis.
struct InterpolationEntry {
    double weight = 0.0;
    double weight2 = 0.0;
    std::array<double, 4> xBlock{};
    std::array<double, 4> yBlock{};
    std::array<double, 4> zBlock{};
};

// Weights for every face case (0 the cell, then -x, +x, -y, +y, -z, +z)
// and every relative position (offsets -2..2 per axis, in the order of
// relativePositionTable): entry case x 125 + position. Built once per run
// by the driver's terms stage, read by the kernels on any thread.
struct InterpolationTable {
    static constexpr std::size_t kCases = 7;
    static constexpr std::size_t kPositions = 125;

    std::array<InterpolationEntry, kCases * kPositions> entries{};

    const InterpolationEntry& at(std::size_t faceCase, std::size_t position) const
    {
        return entries[faceCase * kPositions + position];
    }
};

// Fills the table (weight2 only when brinkman) and records its size as the
// "Table" entry "Interpolation".
InterpolationTable& buildInterpolationTable(InterpolationTable& table, bool brinkman);
std::unique_ptr<InterpolationTable> makeInterpolationTable(bool brinkman);

// The offsets of the 125 relative positions: each axis one of
// 0, -1, +1, -2, +2, x varying fastest (the first 125 relation codes).
const std::array<DirectionTriple, 125>& relativePositionTable();

// Per neighbour direction (27-neighbourhood order): the velocity pairs'
// shares and the scalar weight of the part of a cell toward it.
struct NeighbourWeight {
    std::array<double, 2> xPair{};
    std::array<double, 2> yPair{};
    std::array<double, 2> zPair{};
    double weight = 0.0;
};
using NeighbourWeightTable = std::array<NeighbourWeight, 27>;
NeighbourWeightTable& buildNeighbourWeights(NeighbourWeightTable& table);

// Sets the 2-bit corner states (corner n at bits 2n, octant numbering)
// that are 0 to 2 for the corners of every cell edge lying on two domain
// faces; other states stay.
void markDomainEdgeCorners(const Box& cell, const Box& domain, std::uint16_t& corners);

}  // namespace tessaro::Ramix
