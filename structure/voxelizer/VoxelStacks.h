#pragma once

#include <cstdint>
#include <vector>

namespace tessaro {

// Per-slice object statistics of a grid: how many counted objects have at
// least one voxel in each x-, y- and z-slice.
class VoxelStacks
{
public:
    VoxelStacks() = default;
    VoxelStacks(int nx, int ny, int nz);

    void reset(int nx, int ny, int nz);
    // Object count 0 and the lists emptied, their memory released.
    void clear();
    void copyFrom(const VoxelStacks& other);
    // Takes over the other's counts and lists; the other is left cleared.
    void assign(VoxelStacks& other);
    // Adds the object counts and, per axis, the entries present in both lists.
    void add(const VoxelStacks& other);
    void addAndClear(VoxelStacks& other);

    // Entry index of the slice counts of axis 0, 1 or 2; 0 for any other
    // axis or an index beyond the list.
    std::uint32_t sliceCount(int axis, std::int64_t index) const;
    std::vector<std::uint32_t> xCounts() const { return m_counts[0]; }
    std::vector<std::uint32_t> yCounts() const { return m_counts[1]; }
    std::vector<std::uint32_t> zCounts() const { return m_counts[2]; }
    std::int32_t objectCount() const { return m_objectCount; }

    // Used by the voxelizer while it writes or removes an object.
    void changeObjectCount(std::int32_t delta) { m_objectCount += delta; }
    void changeSliceCount(int axis, std::size_t index, int delta);

private:
    std::int32_t m_objectCount = 0;
    std::vector<std::uint32_t> m_counts[3];
};

}  // namespace tessaro
