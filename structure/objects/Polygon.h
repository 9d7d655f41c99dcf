#pragma once

#include "core/settings/Vec3.h"
#include "structure/objects/VectorOps.h"

#include <vector>

namespace tessaro {

// A facet as the triangulation and the polyhedra exchange it: its corners in
// order and a unit normal, or the zero vector where none was set or exists.
struct Polygon
{
    std::vector<Vec3<double>> corners;
    Vec3<double> normal;

    // normalize((c2 - c1) x (c0 - c1)) of the first three corners; not stored.
    Vec3<double> computeNormal() const
    {
        using namespace vecops;
        return normalized(cross(corners[2] - corners[1], corners[0] - corners[1]));
    }
    // Two of the first three corners equal, compared exactly.
    bool hasRepeatedCorner() const
    {
        return corners[0] == corners[1] || corners[0] == corners[2] || corners[1] == corners[2];
    }
};

// Owned by the caller; triangulation appends to it and never clears it.
using PolygonList = std::vector<Polygon>;

}  // namespace tessaro
