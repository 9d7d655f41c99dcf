#pragma once

#include "structure/grid/VGBase.h"

#include <cstdint>
#include <vector>

namespace tessaro {

class VolumeField;

// A voxel position; ordered by x, then y, then z.
struct GridPoint
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;

    friend bool operator<(const GridPoint& a, const GridPoint& b)
    {
        if (a.x != b.x)
            return a.x < b.x;
        if (a.y != b.y)
            return a.y < b.y;
        return a.z < b.z;
    }
    friend bool operator==(const GridPoint& a, const GridPoint& b)
    {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
};

// One run of equal voxel values along a ray. length counts voxel steps; 0
// marks the infinite chord of a closed ray that holds one value throughout.
struct ChordSegment
{
    std::int32_t length = 0;
    std::int32_t value = 0;
};

struct ChordRay
{
    GridPoint start;
    std::vector<ChordSegment> segments;
    bool closed = false;
};

// Splits every lattice line of one direction (dx, dy, dz in -1, 0, 1) through
// an 8-bit grid into chords. A periodic axis wraps; a ray that returns to its
// start is closed. Without periodicity every voxel lies on exactly one ray.
//
// One caster serves one pass: a nextRay loop, one computePerVoxelChordLengths
// or one updateTensorFields; then it is destroyed. The grid is borrowed and
// must not change meanwhile. A caster belongs to one thread; several casters
// may read one grid at once. The visited marks cost one byte per voxel.
class ChordRayCaster
{
public:
    // Throws std::invalid_argument for a component outside -1..1 or a zero
    // direction.
    ChordRayCaster(const VGBase<unsigned char>& grid, int dx, int dy, int dz, bool periodicX, bool periodicY,
                   bool periodicZ);

    // The next unvisited ray in descending start order, closed rays with
    // their two end pieces merged when they hold the same value. voxelCount
    // is the number of voxel steps walked. False, with segments empty, when
    // no ray is left.
    bool nextRay(std::vector<ChordSegment>& segments, std::uint64_t& voxelCount);

    // Folds the chord lengths (metres) of the material's chords into field
    // (one float per voxel, x fastest), which the caller has filled with the
    // largest float for minimum mode or 0 for maximum mode. Voxels of other
    // values get 0; an infinite chord gives 0 in minimum mode and leaves the
    // voxel alone in maximum mode.
    void computePerVoxelChordLengths(VolumeField& field, int material, bool maxMode, float voxelLength);

    // Adds n^2 d_i d_j of every chord of n voxels of material (-1: every
    // non-zero voxel) to each of its voxels, fields in the order xx, xy, xz,
    // yy, yz, zz. Rays run in parallel where no two of them can share a voxel
    // and one after the other otherwise; the sums do not depend on the thread
    // count.
    void updateTensorFields(VGBase<float>* const fields[6], int material);

    const std::vector<GridPoint>& startPoints() const { return m_startPoints; }

private:
    void buildNextTables();
    void collectStartPoints();
    // True when the ray returned to its start (a closed ray).
    bool traceRay(const GridPoint& start, std::vector<ChordSegment>& segments, std::uint64_t& voxelCount,
                  bool mergeEnds, bool nonZero);
    static std::int32_t wrappedLength(const std::vector<ChordSegment>& segments, std::size_t i, bool closed);
    // Pops start points from the back until an unvisited one; false when none.
    bool popUnvisited(GridPoint& start);
    std::int64_t index(const GridPoint& p) const
    {
        return std::int64_t(p.x) + std::int64_t(m_nx) * (std::int64_t(p.y) + std::int64_t(m_ny) * p.z);
    }
    bool step(GridPoint& p) const;
    // True when periodicity closes some rays while others stay open, so that
    // one ray can run into another.
    bool raysMayOverlap() const;

    const VGBase<unsigned char>& m_grid;
    std::vector<unsigned char> m_visited;
    int m_dx, m_dy, m_dz;
    bool m_periodic[3];
    int m_nx, m_ny, m_nz;
    std::vector<GridPoint> m_startPoints;
    std::vector<std::int32_t> m_nextX, m_nextY, m_nextZ;
};

}  // namespace tessaro
