#pragma once

#include "structure/grid/VGBase.h"

#include <cstdint>
#include <vector>

namespace tessaro {

class VG;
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
// One caster serves one pass: a nextRay loop, one computePerVoxelChordLengths,
// one updateTensorFields or one chord count (prepareChordCount, then
// countChords over blocks); then it is destroyed. The grid is borrowed and
// must not change meanwhile. A caster belongs to one thread, except that
// several threads may count blocks of one caster at once; several casters may
// read one grid at once. The visited marks cost one byte per voxel, allocated
// by the first pass that needs them (the chord count does not).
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

    // The chord count gives the histogram of a nextRay loop (chords of one
    // value by length, bin 0 for infinite chords) and its summed voxelCount,
    // split into blocks that threads count at once. That needs rays that
    // cannot run into each other: every moved axis periodic or none. False
    // otherwise (periodicity on some moved axes only): use nextRay there.
    bool countsInBlocks() const { return !raysMayOverlap(); }
    // Orders the rays for counting, neighbouring rays next to each other in
    // memory so that one block reads few cache lines; returns their number.
    std::size_t prepareChordCount();
    // Adds the chords of value material of rays [begin, end) of the counting
    // order to histogram (grown as needed) and their voxel steps to
    // voxelCount. A closed ray is counted by its greatest start point, as the
    // nextRay loop does, so the blocks of [0, prepareChordCount()) together
    // count every ray once. Requires countsInBlocks().
    void countChords(std::size_t begin, std::size_t end, int material, std::vector<std::uint64_t>& histogram,
                     std::uint64_t& voxelCount) const;

    const std::vector<GridPoint>& startPoints() const { return m_startPoints; }

private:
    void buildNextTables();
    void collectStartPoints();
    // True when the ray returned to its start (a closed ray).
    bool traceRay(const GridPoint& start, std::vector<ChordSegment>& segments, std::uint64_t& voxelCount,
                  bool mergeEnds, bool nonZero);
    // traceRay with the visited marks given (null: none are set).
    bool walkRay(const GridPoint& start, std::vector<ChordSegment>& segments, std::uint64_t& voxelCount,
                 bool mergeEnds, bool nonZero, unsigned char* visited) const;
    // Calls piece(p, n) for each straight piece of the ray from start, n
    // voxels p, p + d, ... inside the grid with no wrap between them, until
    // piece returns false or the ray ends; true when it closed.
    template <class Piece>
    bool forEachPiece(const GridPoint& start, Piece&& piece) const;
    void allocateVisited();
    bool isStartPoint(const GridPoint& p) const;
    // True when no greater start point lies on the closed ray through start.
    bool leadsClosedRay(const GridPoint& start) const;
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
    // The grid as the final structure class, whose reads are not virtual calls; null for other grids.
    const VG* m_vg = nullptr;
    std::vector<unsigned char> m_visited;
    int m_dx, m_dy, m_dz;
    bool m_periodic[3];
    int m_nx, m_ny, m_nz;
    std::vector<GridPoint> m_startPoints;
    std::vector<GridPoint> m_countOrder;
    // Each closed ray holds several start points (a diagonal with its axes periodic).
    bool m_sharedClosedRays = false;
    std::vector<std::int32_t> m_nextX, m_nextY, m_nextZ;
};

}  // namespace tessaro
