#pragma once

#include <cstdint>

namespace tessaro::Ramix {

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
};

using Box = Interval<3, std::int16_t>;

}  // namespace tessaro::Ramix
