#pragma once

#include "structure/mesh/MeshTolerance.h"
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
        return cross(p2 - p1, p0 - p1).normalized();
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

    // a agrees with some corner and b with some corner (possibly the same one).
    bool hasPoints(const Vec3<T>& a, const Vec3<T>& b) const
    {
        const auto corner = [this](const Vec3<T>& v) {
            return isEqual(v, p0) || isEqual(v, p1) || isEqual(v, p2);
        };
        return corner(a) && corner(b);
    }

    // Every corner agrees with some corner of other; the winding is ignored.
    bool sameAs(const Triangle& other) const
    {
        return other.hasPoints(p0, p1) && other.hasPoints(p1, p2) && other.hasPoints(p2, p0);
    }

    // The first side, in the order p0p1, p1p2, p2p0, whose share of the
    // perimeter is below ratio (not the shortest one); a zero perimeter gives
    // NaN shares and no side.
    bool shortEdge(T ratio, Vec3<T>& a, Vec3<T>& b) const
    {
        using namespace meshvec;
        const T l01 = length(p0 - p1);
        const T l12 = length(p1 - p2);
        const T l20 = length(p2 - p0);
        const T perimeter = l01 + l12 + l20;
        if (ratio > l01 / perimeter) {
            a = p0;
            b = p1;
            return true;
        }
        if (ratio > l12 / perimeter) {
            a = p1;
            b = p2;
            return true;
        }
        if (ratio > l20 / perimeter) {
            a = p2;
            b = p0;
            return true;
        }
        return false;
    }
};

}  // namespace tessaro
