#pragma once

#include "structure/objects/Polygon.h"
#include "structure/objects/VectorOps.h"

#include <cmath>
#include <map>
#include <tuple>

// Checks on triangulated object surfaces, shared by the object and fibre tests.
namespace tessaro::meshchecks {

// Every directed edge is matched by exactly one reversed edge: a closed,
// consistently oriented surface. Corners are compared after rounding.
inline bool isClosed(const PolygonList& list)
{
    using Key = std::tuple<long long, long long, long long>;
    const auto key = [](const Vec3<double>& p) {
        return Key(std::llround(p.x * 1e9), std::llround(p.y * 1e9), std::llround(p.z * 1e9));
    };
    std::map<std::pair<Key, Key>, int> edges;
    for (const Polygon& t : list)
        for (int k = 0; k < 3; ++k)
            ++edges[{key(t.corners[k]), key(t.corners[(k + 1) % 3])}];
    for (const auto& [edge, count] : edges) {
        const auto back = edges.find({edge.second, edge.first});
        if (count != 1 || back == edges.end() || back->second != 1)
            return false;
    }
    return true;
}

// Divergence theorem: positive for outward-facing triangles.
inline double enclosedVolume(const PolygonList& list)
{
    double v = 0.0;
    for (const Polygon& t : list)
        v += vecops::dot(t.corners[0], vecops::cross(t.corners[1], t.corners[2])) / 6.0;
    return v;
}

}  // namespace tessaro::meshchecks
