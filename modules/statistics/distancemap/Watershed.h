#pragma once

#include "structure/grid/distancemap/NewDistanceMap.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro {

class VG32;

// Basins grown from seed labels over a height map, from the highest level
// down: at level d every basin takes its free 26-neighbours of height at
// least d², so basins fill the wide parts first and meet in the narrow ones.
// A voxel reached by two basins in one pass becomes an interface voxel and
// goes in the end to the basin that surrounds it most (face 100, edge 10,
// corner 1; ties drawn with randomInt).
//
// Labels (a VG32 of the map's extents, the caller's): 0 free, 1 never
// flooded, 2 interface, i + 3 basin i. The caller writes the seeds (3 to
// labelCount + 2) and the 1s before the run. Single-threaded; cost about 26
// look-ups per voxel and level of its basin's front.
class Watershed
{
public:
    template <class T>
    Watershed(const NewDistanceMap<T>& map, const std::array<bool, 3>& periodic, int maximum, int labelCount)
        : Watershed(map.data(), map.nx(), map.ny(), map.nz(), periodic, maximum, labelCount)
    {
    }

    // True with every formerly free voxel labelled by a basin, or 0 where no
    // basin reaches it. Cancelled (checked once per level when cancellable):
    // false, message "Cancelled!", the grid partly flooded.
    bool run(VG32& labels, QString& message, bool cancellable);
    // Gives each interface voxel the label of most weight around it, sweep by
    // sweep; voxels that no basin reaches end as 0.
    void handleInterfaceVoxels(VG32& labels);

private:
    struct Voxel
    {
        std::int32_t x, y, z;
    };

    Watershed(const unsigned int* heights, int nx, int ny, int nz, const std::array<bool, 3>& periodic, int maximum,
              int labelCount);
    // The neighbour coordinates c - 1, c, c + 1 of every c of one axis,
    // wrapped once where periodic; -1 outside the grid.
    std::vector<std::array<int, 3>> axisNeighbours(int axis) const;

    const unsigned int* m_heights;
    int m_maximum;
    int m_labelCount;
    std::array<bool, 3> m_periodic;
    int m_nx;
    int m_ny;
    int m_nz;
};

}  // namespace tessaro
