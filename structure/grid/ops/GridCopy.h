#pragma once

#include "structure/grid/VGBase.h"

#include <algorithm>

namespace tessaro {

struct GridIndex3 {
    int x = 0;
    int y = 0;
    int z = 0;
};

// Copies source (x, y, z) to target (x + ox, y + oy, z + oz), clipped to the
// target on every side; returns the number of z-slices copied.
template <class T>
int gridCopyInto(const VGBase<T>& source, VGBase<T>& target, int ox, int oy, int oz)
{
    const int x0 = std::max(0, -ox), y0 = std::max(0, -oy), z0 = std::max(0, -oz);
    const int x1 = std::min(target.nx() - ox, source.nx());
    const int y1 = std::min(target.ny() - oy, source.ny());
    const int z1 = std::min(target.nz() - oz, source.nz());
    for (int z = z0; z < z1; ++z)
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                target.set(x + ox, y + oy, z + oz, source.get(x, y, z));
    return std::max(0, z1 - z0);
}

// Copies size.x * size.y * size.z voxels from source (origin + (x, y, z)) to
// target (targetOrigin + (x, y, z)); the box must lie inside both grids.
template <class T>
void gridCopyBox(const VGBase<T>& source, const GridIndex3& origin, const GridIndex3& size, VGBase<T>& target,
                 const GridIndex3& targetOrigin)
{
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                target.set(targetOrigin.x + x, targetOrigin.y + y, targetOrigin.z + z,
                           source.get(origin.x + x, origin.y + y, origin.z + z));
}

}  // namespace tessaro
