#pragma once

#include <cstdint>
#include <vector>

namespace tessaro::packer {

struct PackerSettings;

// One cell of the sedimentation grid: the resting spheres and the spheres
// still to drop whose centres lie in it.
struct GravityCell
{
    std::vector<std::int32_t> resting;
    std::vector<std::int32_t> toDrop;
};

// The grid of the sedimentation stage: the level-0 bin counts raised to at
// least 3 per axis, so the 3 x 3 x 3 cells around a cell are distinct.
struct GravityGrid
{
    int cx = 3;
    int cy = 3;
    int cz = 3;
    std::vector<GravityCell> cells;

    void init(const PackerSettings& settings);
    // Cell coordinate of a coordinate along an axis; a point on the upper
    // face belongs to the last cell.
    int coordinate(double v, double edge, int n) const;
    std::size_t index(int x, int y, int z) const
    {
        return static_cast<std::size_t>(x) + static_cast<std::size_t>(cx) * (y + static_cast<std::size_t>(cy) * z);
    }
};

} // namespace tessaro::packer
