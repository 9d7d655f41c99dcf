#pragma once

#include "structure/mesh/MeshVector.h"

#include <algorithm>

namespace tessaro {

// One triangle of a soup: three corners, counter-clockwise seen from the side
// its normal points to.
template <typename T>
struct Triangle
{
    Vec3<T> p0;
    Vec3<T> p1;
    Vec3<T> p2;

    Triangle() = default;
    Triangle(const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& c) : p0(a), p1(b), p2(c) {}

    // Unit vector of (p2 - p1) x (p0 - p1), the direction of (p1 - p0) x (p2 - p0);
    // the zero vector for a degenerate triangle.
    Vec3<T> normal() const
    {
        using namespace meshvec;
        return normalized(cross(p2 - p1, p0 - p1));
    }

    Vec3<T> minCorner() const
    {
        return {std::min({p0.x, p1.x, p2.x}), std::min({p0.y, p1.y, p2.y}),
                std::min({p0.z, p1.z, p2.z})};
    }

    Vec3<T> maxCorner() const
    {
        return {std::max({p0.x, p1.x, p2.x}), std::max({p0.y, p1.y, p2.y}),
                std::max({p0.z, p1.z, p2.z})};
    }

    Triangle flipped() const { return Triangle(p0, p2, p1); }
};

}  // namespace tessaro
