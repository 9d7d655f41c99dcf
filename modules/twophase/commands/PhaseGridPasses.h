#pragma once

#include "structure/grid/VG.h"

namespace tessaro {

// Whole-grid passes of the pore-morphology processes over 4-bit grids of one
// extent. Serial: two voxels share a byte, so slices are not split.

// Every voxel takes rule(x, y, z, value).
template <class Rule>
void phasePass(VG& grid, const Rule& rule)
{
    for (int z = 0; z < grid.nz(); ++z)
        for (int y = 0; y < grid.ny(); ++y)
            for (int x = 0; x < grid.nx(); ++x)
                grid.set(x, y, z, static_cast<unsigned char>(rule(x, y, z, grid.get(x, y, z))));
}

// Every voxel of grid whose marker is markerValue gets value.
inline void setWhere(VG& grid, const VG& markers, unsigned markerValue, unsigned value)
{
    phasePass(grid, [&](int x, int y, int z, unsigned v) { return markers.get(x, y, z) == markerValue ? value : v; });
}

inline void replaceValue(VG& grid, unsigned from, unsigned to)
{
    phasePass(grid, [&](int, int, int, unsigned v) { return v == from ? to : v; });
}

}  // namespace tessaro
