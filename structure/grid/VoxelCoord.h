#pragma once

#include <cstdint>

namespace tessaro {

// A voxel's indices in 16 bits each. Stacks sort by x, then y, then z, each
// compared as an unsigned 16-bit number.
struct VoxelCoord
{
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;

    friend bool operator==(const VoxelCoord& a, const VoxelCoord& b)
    {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
    friend bool operator<(const VoxelCoord& a, const VoxelCoord& b)
    {
        const auto ux = [](std::int16_t v) { return static_cast<std::uint16_t>(v); };
        if (a.x != b.x)
            return ux(a.x) < ux(b.x);
        if (a.y != b.y)
            return ux(a.y) < ux(b.y);
        return ux(a.z) < ux(b.z);
    }
};

}  // namespace tessaro
