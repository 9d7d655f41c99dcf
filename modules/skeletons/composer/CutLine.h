#pragma once

#include "core/settings/Vec3.h"

#include <cstdint>
#include <tuple>
#include <vector>

namespace tessaro {

// Names a surface of the region composer: list 0 the object regions, list 1
// the overlap regions; (-1, -1) the surface being inserted, (-2, -2) the
// domain box. Ordered by list, then index.
struct RegionId
{
    std::int32_t list = -1;
    std::int32_t index = -1;

    friend bool operator<(const RegionId& a, const RegionId& b)
    {
        return std::tie(a.list, a.index) < std::tie(b.list, b.index);
    }
    friend bool operator==(const RegionId& a, const RegionId& b) { return a.list == b.list && a.index == b.index; }
};

// Where one surface crosses a face of another: the polyline lies on the face
// of the own surface; normal is the negated unit normal of the other
// surface's face at the first point, so it points into the other surface
// (zero when the walk ended at a face it had visited).
struct CutLine
{
    std::vector<Vec3<double>> points;
    RegionId own;
    RegionId other;
    Vec3<double> normal;
    std::uint8_t closed = 0;
};

// One list of cut lines per face of a mesh, in face order.
using CutLists = std::vector<std::vector<CutLine>>;

}  // namespace tessaro
