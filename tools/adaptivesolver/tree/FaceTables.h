#pragma once

#include "tools/adaptivesolver/setup/DirectionTables.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro::Ramix {

using ValuePair = std::array<double, 2>;

// The pressure and the three velocity pairs of a cell, or of what lies
// behind one of its faces.
struct FaceValues {
    double pressure = 0.0;
    ValuePair x{};
    ValuePair y{};
    ValuePair z{};

    ValuePair& pair(int axis) { return axis == 0 ? x : (axis == 1 ? y : z); }
    const ValuePair& pair(int axis) const { return axis == 0 ? x : (axis == 1 ? y : z); }
};

// A scalar and one (low-face, high-face) pair per velocity component,
// stored scalar first, then the z, y and x pairs; 64 bytes a record.
struct alignas(64) Tuples {
    double scalar = 0.0;
    double z[2]{};
    double y[2]{};
    double x[2]{};

    // The pair of velocity component a (0 x, 1 y, 2 z).
    double* pair(int axis) { return axis == 0 ? x : (axis == 1 ? y : z); }
    const double* pair(int axis) const { return axis == 0 ? x : (axis == 1 ? y : z); }
};

// Edges 0..11 of a cube; 12 or more gives (+1,+1,+1).
DirectionTriple edgeDirection(std::uint64_t edge);

// Per face (-x, +x, -y, +y, -z, +z) its four edges, ascending.
extern const std::array<std::vector<std::uint64_t>, 6> faceEdges;
// Per edge its two faces, ascending.
extern const std::array<std::vector<std::uint64_t>, 12> edgeFaces;
// Per edge its two corners (bit 0 x upper, bit 1 y, bit 2 z), ascending.
extern const std::array<std::array<std::uint64_t, 2>, 12> edgeCornerLists;
// Row f (principal direction), column d: the place of d in
// orthogonalDirections()[f], or 0 when d is f or its opposite; row 0 all 0.
// It is the field of face f-1's group in the packed neighbour code that
// describes direction d across that face.
extern const std::array<std::array<std::uint64_t, 7>, 7> orthogonalPosition;

// Per principal direction (0 centre, then -x, +x, -y, +y, -z, +z) the
// principal directions perpendicular to it, ascending.
std::array<std::vector<std::uint64_t>, 7> orthogonalDirections();

// The direction lists of the stencils, built once at start-up, each list
// ascending. Per face-stencil direction (own, -x, +x, -y, +y, -z, +z) the
// 19-stencil entries in that direction; the same over the six faces; per
// corner (bit 0 the upper x side, bit 1 y, bit 2 z) its 27-neighbourhood
// index.
using DirectionStencilLists19 = std::array<std::vector<std::uint64_t>, 7>;
using FaceStencilLists19 = std::array<std::vector<std::uint64_t>, 6>;
using CornerStencilLists27 = std::array<std::vector<std::uint64_t>, 8>;
extern const DirectionStencilLists19 directionStencils19;
extern const FaceStencilLists19 faceStencils19;
extern const CornerStencilLists27 cornerStencils27;

// Row f (1..6, face f - 1), column k: the 19-stencil entry of the face's
// direction plus the k-th direction of orthogonalDirections()[f] (the own
// direction first, then the four perpendicular faces): the face itself,
// then its quarter toward each perpendicular face. Row 0 is zero.
using FaceEdgeStencil19 = std::array<std::array<std::uint64_t, 5>, 7>;
extern const FaceEdgeStencil19 faceEdgeStencil19;

// Per 27-neighbourhood index the product over the axes of 1 (component 0)
// or 0.5: the share of a cell's volume that a neighbour's corner sees.
double* neighbourWeights(double* out);
// The same scalar, and per velocity component a the pair
// (P [c_a != +1], P [c_a != -1]) with P the product over the other axes.
Tuples* neighbourShares(Tuples* out);

}  // namespace tessaro::Ramix
