#pragma once

#include "structure/grid/distancemap/NewDistanceMap.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro {

// Local maxima of a map of non-negative values (squared distances, or a
// height map held in a distance map): voxels of value at least r² that no
// voxel of their 7 x 7 x 7 neighbourhood exceeds, thinned to one per plateau
// or cluster. A periodic axis wraps the neighbourhood once around the grid.
//
//   NewDistanceMap<unsigned char> map(threads);
//   map.compute(&pores, periodic, NonZero<unsigned char>());
//   LocalMaxima maxima(map, periodic, 2);
//   maxima.find(values, message, maximum, minimum, xs, ys, zs);
//
// Cost: three 7-wide maximum passes over the map plus one scan (two 32-bit
// buffers of the map's size), then 343 look-ups per candidate. Single-threaded;
// the map must outlive the object.
class LocalMaxima
{
public:
    template <class T>
    LocalMaxima(const NewDistanceMap<T>& map, const std::array<bool, 3>& periodic, int minimalRadius)
        : LocalMaxima(map.data(), map.nx(), map.ny(), map.nz(), periodic, minimalRadius)
    {
    }

    // On success the four lists hold the accepted maxima (coordinates and
    // value, in one order), maximum and minimum the extremes of the whole map.
    // Cancelled: false, message "Cancelled!", xs, ys, zs unchanged and values
    // extended by the candidate values found so far.
    bool find(std::vector<unsigned int>& values, QString& message, int& maximum, int& minimum, std::vector<int>& xs,
              std::vector<int>& ys, std::vector<int>& zs);
    // No voxel of the 7 x 7 x 7 neighbourhood holds more than value.
    bool isLocalMaximum(int x, int y, int z, unsigned int value) const;

    // The raw candidates of the last search, in scan order (x slowest).
    const std::vector<int>& candidateX() const { return m_candidateX; }
    const std::vector<int>& candidateY() const { return m_candidateY; }
    const std::vector<int>& candidateZ() const { return m_candidateZ; }

private:
    LocalMaxima(const unsigned int* values, int nx, int ny, int nz, const std::array<bool, 3>& periodic,
                int minimalRadius);

    unsigned int at(int x, int y, int z) const
    {
        return m_values[(static_cast<std::int64_t>(z) * m_ny + y) * m_nx + x];
    }
    // The coordinates c - 3 .. c + 3 of one axis, wrapped once where periodic;
    // -1 for a position outside the grid.
    std::array<int, 7> window(int c, int axis) const;
    std::vector<unsigned int> neighbourhoodMaxima() const;

    const unsigned int* m_values;
    int m_minimalValue;
    std::array<bool, 3> m_periodic;
    int m_nx;
    int m_ny;
    int m_nz;
    std::vector<int> m_candidateX;
    std::vector<int> m_candidateY;
    std::vector<int> m_candidateZ;
};

// Brings coordinates one extent outside the grid back in along the periodic
// axes: a negative one gains the extent, then one above extent - 1 loses it.
void wrapPeriodic(int& x, int& y, int& z, const std::array<bool, 3>& periodic, int nx, int ny, int nz);

}  // namespace tessaro
