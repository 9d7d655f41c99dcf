/*
 * Counts objects per grid slice, with one total and one list per axis. The lists get their lengths
 * from reset() or from another instance through copyFrom() or assign(); until then slice changes
 * are dropped, while the total still counts. Separate tallies are merged with add() or
 * addAndClear().
 */
#include "structure/voxelizer/VoxelStacks.h"

#include <algorithm>

namespace tessaro {

VoxelStacks::VoxelStacks(int nx, int ny, int nz)
{
    reset(nx, ny, nz);
}

void VoxelStacks::reset(int nx, int ny, int nz)
{
    m_objectCount = 0;
    // A negative size gives an empty list; cast directly, it would become a huge length.
    m_counts[0].assign(static_cast<std::size_t>(std::max(nx, 0)), 0u);
    m_counts[1].assign(static_cast<std::size_t>(std::max(ny, 0)), 0u);
    m_counts[2].assign(static_cast<std::size_t>(std::max(nz, 0)), 0u);
}

void VoxelStacks::clear()
{
    m_objectCount = 0;
    // Swapping with a temporary frees the memory, which vector::clear() would keep.
    for (auto& list : m_counts)
        std::vector<std::uint32_t>().swap(list);
}

void VoxelStacks::copyFrom(const VoxelStacks& other)
{
    if (&other == this)
        return;
    m_objectCount = other.m_objectCount;
    for (int a = 0; a < 3; ++a)
        m_counts[a] = other.m_counts[a];
}

void VoxelStacks::assign(VoxelStacks& other)
{
    // Without this, the final clear() would wipe the object's own counts.
    if (&other == this)
        return;
    m_objectCount = other.m_objectCount;
    for (int a = 0; a < 3; ++a)
        m_counts[a] = std::move(other.m_counts[a]);
    other.clear();
}

void VoxelStacks::add(const VoxelStacks& other)
{
    m_objectCount += other.m_objectCount;
    for (int a = 0; a < 3; ++a) {
        // Lists of 10 and 8 entries add up over the first 8; the target keeps its length.
        const std::size_t n = std::min(m_counts[a].size(), other.m_counts[a].size());
        for (std::size_t i = 0; i < n; ++i)
            m_counts[a][i] += other.m_counts[a][i];
    }
}

void VoxelStacks::addAndClear(VoxelStacks& other)
{
    if (&other == this)
        return;
    add(other);
    other.clear();
}

std::uint32_t VoxelStacks::sliceCount(int axis, std::int64_t index) const
{
    if (axis < 0 || axis > 2 || index < 0 || static_cast<std::uint64_t>(index) >= m_counts[axis].size())
        return 0;
    return m_counts[axis][static_cast<std::size_t>(index)];
}

void VoxelStacks::changeSliceCount(int axis, std::size_t index, int delta)
{
    if (axis < 0 || axis > 2 || index >= m_counts[axis].size())
        return;
    // Summed as signed 64-bit, so 3 with delta -1 gives 2; going below 0 would wrap.
    m_counts[axis][index] = static_cast<std::uint32_t>(static_cast<std::int64_t>(m_counts[axis][index]) + delta);
}

}  // namespace tessaro
