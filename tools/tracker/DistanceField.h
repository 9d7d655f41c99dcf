#pragma once

#include <cstdint>
#include <vector>

namespace tessaro {
class VG;
}

namespace tessaro::tracker {

// Per voxel of the own grid: the distance from its centre to the centre of
// the nearest solid voxel, minus sqrt(3), in voxel units (solid voxels hold
// -sqrt(3)). Periodic on every axis but the flow axis, also along a cut: the
// slab then wraps onto itself there. Index (z·ny + y)·nx + x.
class DistanceField
{
public:
    // Throws Error for a flow axis outside 0..2.
    DistanceField(const VG& grid, std::int32_t flowAxis);

    float value(std::int32_t x, std::int32_t y, std::int32_t z) const
    {
        return values[static_cast<std::size_t>((static_cast<std::int64_t>(z) * ny + y) * nx + x)];
    }

    std::vector<float> values;
    std::int32_t nx = 0;
    std::int32_t ny = 0;
    std::int32_t nz = 0;
    std::int64_t count = 0;
    std::int32_t flowAxis = 0;

private:
    void compute(const VG& grid);
};

}  // namespace tessaro::tracker
