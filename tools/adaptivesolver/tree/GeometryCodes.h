#pragma once

#include "tools/adaptivesolver/setup/DirectionTables.h"
#include "tools/adaptivesolver/setup/Interval.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tessaro::Ramix {

// Face-state code: ten bits per face g (bits 10g..10g+9), five 2-bit fields
// each: field 0 the face itself, fields 1-4 the perpendicular faces in the
// order of orthogonalDirections. Values 0 no cell, 1 half, 2 equal, 3 twice.
using FaceStateCode = std::uint64_t;

// Sets every octant that lies towards the direction (all eight for the centre).
void setOctantsToward(OctantSet& octants, const DirectionTriple& direction, bool value);
// Group g becomes (0, 2, 2, 2, 2).
void setFaceEdgeStates(FaceStateCode& code, int face);
// Group g becomes (2, 2, 2, 2, 2).
void setFaceAllStates(FaceStateCode& code, int face);

// "a,b,c" with each value in the default six-digit form; empty for no values.
std::string joinDoubles(const std::vector<double>& values);

}  // namespace tessaro::Ramix
