#pragma once

#include "tools/adaptivesolver/setup/DirectionTables.h"

#include <array>
#include <bitset>
#include <cstdint>

namespace tessaro::Ramix {

// Bit a for axis a (0 x, 1 y, 2 z).
using AxisSet = std::bitset<3>;
// Bit o for octant o: bit 0 of o is the upper x half, bit 1 y, bit 2 z.
using OctantSet = std::bitset<8>;

// A half-open integer box: lower corner inclusive, upper corner exclusive.
// The six coordinates are stored lower x, y, z, then upper x, y, z.
template <int N, typename T>
struct Interval {
    T lower[N]{};
    T upper[N]{};

    T extent(int axis) const { return static_cast<T>(upper[axis] - lower[axis]); }

    // Number of voxels; each extent is formed in T, the product in 64 bits.
    std::int64_t volume() const
    {
        std::int64_t v = 1;
        for (int a = 0; a < N; ++a) {
            v *= static_cast<std::int64_t>(extent(a));
        }
        return v;
    }

    bool operator==(const Interval&) const = default;

    // The axes longer than size (16-bit signed comparison).
    AxisSet splittableAxes(T size) const
    {
        AxisSet set;
        for (int a = 0; a < N; ++a) {
            set[static_cast<std::size_t>(a)] = extent(a) > size;
        }
        return set;
    }

    // The axes longer than 2^(6 - n), the shift taken modulo 32 as the
    // geometry criterion's exponent n ("max_cell_size") expects.
    AxisSet axesLongerThanPower(int n) const
    {
        AxisSet set;
        const std::int32_t limit = std::int32_t(1) << ((6 - n) & 31);
        for (int a = 0; a < N; ++a) {
            set[static_cast<std::size_t>(a)] = static_cast<std::int32_t>(extent(a)) > limit;
        }
        return set;
    }

    // The child box in the given place: the lower half where the component
    // is -1, the upper half where it is +1; the midpoint is the floor.
    Interval half(const DirectionTriple& direction) const
    {
        Interval child = *this;
        const std::int8_t c[3] = {direction.x, direction.y, direction.z};
        for (int a = 0; a < N; ++a) {
            if (c[a] != 0) {
                const T mid = static_cast<T>((std::int32_t(lower[a]) + std::int32_t(upper[a])) >> 1);
                (c[a] == -1 ? child.upper[a] : child.lower[a]) = mid;
            }
        }
        return child;
    }

    // The x-fastest index of a point after one periodic shift into the box
    // on each axis where it lies outside.
    std::int64_t periodicLinearIndex(std::array<std::int64_t, 3> p) const
    {
        for (int a = 0; a < 3; ++a) {
            if (p[a] < lower[a]) {
                p[a] += extent(a);
            } else if (p[a] >= upper[a]) {
                p[a] -= extent(a);
            }
        }
        return ((p[2] - lower[2]) * extent(1) + (p[1] - lower[1])) * extent(0) + (p[0] - lower[0]);
    }

    // Per axis where the other box's midpoint lies: +1 at or below this
    // box's lower bound, -1 at or above its upper bound, 0 inside.
    DirectionTriple sideOf(const Interval& other) const
    {
        std::int8_t c[3] = {0, 0, 0};
        for (int a = 0; a < N; ++a) {
            const T m = static_cast<T>((std::int32_t(other.lower[a]) + std::int32_t(other.upper[a])) >> 1);
            c[a] = static_cast<std::int8_t>((upper[a] > m ? 1 : 0) - (lower[a] < m ? 1 : 0));
        }
        return {c[0], c[1], c[2], 0};
    }

    // Calls visitor(point) for every point of the box, the first axis of
    // the order [first, last) outermost and the last innermost; point is the
    // caller's buffer. The visitor is passed down by value. Returns false.
    template <typename Visitor>
    bool forEachPoint(const int* first, const int* last, std::array<T, N>& point, Visitor visitor) const
    {
        const int a = *first;
        if (first + 1 == last) {
            point[static_cast<std::size_t>(a)] = lower[a];
            for (int i = lower[a]; i < upper[a]; ++i) {
                point[static_cast<std::size_t>(a)] = static_cast<T>(i);
                visitor(point);
            }
            return false;
        }
        for (int i = lower[a]; i < upper[a]; ++i) {
            point[static_cast<std::size_t>(a)] = static_cast<T>(i);
            if (forEachPoint(first + 1, last, point, visitor)) {
                return true;
            }
        }
        return false;
    }
};

using Box = Interval<3, std::int16_t>;

}  // namespace tessaro::Ramix
