/*
 * Keeps one object's voxel samples as a list, so that overlap and voxel counts of copies moved by
 * whole voxels need no new voxelization. Samples enter through sample or take, which wrap them and
 * record whether wrapping can make two coincide; shift then moves them in place. Whatever changes
 * the list ends in refresh, which recomputes the bounding box and drops the linear indices, to be
 * rebuilt on demand. The box decides whether overlap can read the grid at one fixed offset or must
 * wrap and test every sample.
 */
#include "generators/objectediting/VoxelSamples.h"

#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/objects/ListBaseTAD.h"
#include "structure/voxelizer/Voxelizer.h"

#include <algorithm>
#include <limits>

namespace tessaro {

// Extents and periodicity are copied here, so later changes to the domain do not reach this
// object.
VoxelSamples::VoxelSamples(const Domain& domain)
    : m_n{domain.getNX(), domain.getNY(), domain.getNZ()}, m_periodic(domain.periodic)
{
}

namespace {

// Start values of an empty box: the first sample replaces both. Until then hi - lo or lo + s could
// overflow an int, so the box may be used only when there are samples.
constexpr int noLow = std::numeric_limits<int>::max();
constexpr int noHigh = std::numeric_limits<int>::min();

} // namespace

void VoxelSamples::add(const VoxelCoord& c, std::array<int, 3>& lo, std::array<int, 3>& hi)
{
    const int u[3] = {c.x, c.y, c.z};
    VoxelCoord w = c;
    std::int16_t* out[3] = {&w.x, &w.y, &w.z};
    for (std::size_t a = 0; a < 3; ++a) {
        // The box takes the unwrapped index, since finish needs the object's true span, which
        // wrapping would hide.
        lo[a] = std::min(lo[a], u[a]);
        hi[a] = std::max(hi[a], u[a]);
        // Along periodic axes the wrapped index; along open ones the sampled
        // index is kept as it is.
        int i = 0;
        // A move by 0 only wraps: with 100 voxels, index -3 becomes 97.
        if (m_periodic[a] && moved(static_cast<int>(a), u[a], 0, i))
            *out[a] = static_cast<std::int16_t>(i);
    }
    m_samples.push_back(w);
}

void VoxelSamples::finish(const BaseTAD& object, const std::array<int, 3>& lo, const std::array<int, 3>& hi)
{
    // One part's sampling visits each unwrapped voxel once; wrapping keeps
    // them apart while the object is shorter than every periodic axis.
    m_distinct = dynamic_cast<const ListBaseTAD*>(&object) == nullptr;
    // With 100 voxels, samples from -3 to 96 span 100 and stay distinct; from -3 to 97 they span
    // 101, and both ends wrap to 97.
    for (std::size_t a = 0; a < 3; ++a)
        if (m_periodic[a] && !m_samples.empty() && hi[a] - lo[a] + 1 > m_n[a])
            m_distinct = false;
    m_valid = true;
    refresh();
}

bool VoxelSamples::sample(Voxelizer& voxelizer, const BaseTAD& object)
{
    m_samples.clear();
    m_valid = false;
    voxelizer.clearSignedStacks();
    if (!voxelizer.addToSignedStack(&object)) {
        voxelizer.clearSignedStacks();
        // The old box and linear indices must go together with the old samples.
        refresh();
        return false;
    }
    std::array<int, 3> lo{noLow, noLow, noLow};
    std::array<int, 3> hi{noHigh, noHigh, noHigh};
    for (int t = 0; t < voxelizer.numberOfThreads(); ++t)
        for (const VoxelCoord& c : voxelizer.signedStack(t))
            add(c, lo, hi);
    voxelizer.clearSignedStacks();
    finish(object, lo, hi);
    return true;
}

bool VoxelSamples::take(const std::vector<VoxelCoord>& candidates, bool ok, const BaseTAD& object)
{
    m_samples.clear();
    m_valid = false;
    if (!ok) {
        refresh();
        return false;
    }
    std::array<int, 3> lo{noLow, noLow, noLow};
    std::array<int, 3> hi{noHigh, noHigh, noHigh};
    m_samples.reserve(candidates.size());
    for (const VoxelCoord& c : candidates)
        add(c, lo, hi);
    finish(object, lo, hi);
    return true;
}

void VoxelSamples::refresh()
{
    // Zero strides mark the linear indices as unformed, so the next index call rebuilds them even
    // if the sample count is unchanged.
    m_strides = {0, 0};
    m_linear.clear();
    m_lo = {noLow, noLow, noLow};
    m_hi = {noHigh, noHigh, noHigh};
    for (const VoxelCoord& c : m_samples) {
        m_lo = {std::min<int>(m_lo[0], c.x), std::min<int>(m_lo[1], c.y), std::min<int>(m_lo[2], c.z)};
        m_hi = {std::max<int>(m_hi[0], c.x), std::max<int>(m_hi[1], c.y), std::max<int>(m_hi[2], c.z)};
    }
}

void VoxelSamples::index(const VG& grid) const
{
    const std::int64_t rows = grid.rowStride();
    const std::int64_t planes = grid.planeStride();
    // Once formed for these strides, later calls only read. The first call writes mutable members,
    // so it has to finish before several threads count at once.
    if (m_strides[0] == rows && m_strides[1] == planes && m_linear.size() == m_samples.size())
        return;
    m_linear.resize(m_samples.size());
    for (std::size_t i = 0; i < m_samples.size(); ++i)
        m_linear[i] = m_samples[i].x + m_samples[i].y * rows + m_samples[i].z * planes;
    m_strides = {rows, planes};
}

bool VoxelSamples::staysInside(const Offset& s) const
{
    if (m_samples.empty())
        return false;
    // With 100 voxels and a box from 2 to 11, a move by 88 ends at 99 and passes; 89 would reach
    // 100 and fails.
    for (std::size_t a = 0; a < 3; ++a)
        if (m_lo[a] + s[a] < 0 || m_hi[a] + s[a] >= m_n[a])
            return false;
    return true;
}

void VoxelSamples::invalidate()
{
    m_samples.clear();
    m_valid = false;
    refresh();
}

void VoxelSamples::shift(const Offset& s)
{
    const auto along = [&](int axis, std::int16_t& index) {
        int i = 0;
        if (m_periodic[static_cast<std::size_t>(axis)]) {
            moved(axis, index, s[static_cast<std::size_t>(axis)], i);
        } else {
            i = index + s[static_cast<std::size_t>(axis)];
            // Beyond the 16-bit indices the voxelizer would refuse the
            // moved object too.
            if (i < -32768 || i > 32767)
                return false;
        }
        index = static_cast<std::int16_t>(i);
        return true;
    };
    for (VoxelCoord& c : m_samples) {
        if (!along(0, c.x) || !along(1, c.y) || !along(2, c.z)) {
            // Samples before this one have already moved, so the list is dropped as a whole
            // instead of staying half shifted.
            invalidate();
            return;
        }
    }
    refresh();
}

std::int64_t VoxelSamples::overlap(const VG& grid, const Offset& s, std::int64_t limit) const
{
    // A negative limit becomes a bound that no count can exceed.
    const std::int64_t bound = limit < 0 ? std::numeric_limits<std::int64_t>::max() : limit;
    std::int64_t count = 0;
    if (staysInside(s)) {
        // No sample wraps or leaves: one read per sample at a fixed offset.
        index(grid);
        const std::int64_t rows = grid.rowStride();
        const std::int64_t planes = grid.planeStride();
        const std::int64_t offset = s[0] + s[1] * rows + s[2] * planes;
        const unsigned char* bytes = grid.data();
        // Two voxels to a byte, the odd x in the high half (strides are
        // even); the bound is tested once per block of reads.
        constexpr std::size_t block = 32;
        // The count can pass the bound by up to a block, so a result above the limit says only
        // that the limit was exceeded.
        for (std::size_t from = 0; from < m_linear.size() && count <= bound; from += block) {
            const std::size_t to = std::min(m_linear.size(), from + block);
            for (std::size_t i = from; i < to; ++i) {
                const std::int64_t w = m_linear[i] + offset;
                // Index 7, for example, reads byte 3 shifted right by 4 bits.
                count += ((bytes[w >> 1] >> ((w & 1) << 2)) & 0x0F) != 0;
            }
        }
        return count;
    }
    for (const VoxelCoord& c : m_samples) {
        int x = 0;
        int y = 0;
        int z = 0;
        // The order matters: the grid is read only after all three indices are known to lie in the
        // domain.
        if (moved(0, c.x, s[0], x) && moved(1, c.y, s[1], y) && moved(2, c.z, s[2], z) && grid.get(x, y, z) != 0 &&
            ++count > bound)
            break;
    }
    return count;
}

std::int64_t VoxelSamples::insideCount(const Offset& s) const
{
    std::int64_t count = 0;
    for (const VoxelCoord& c : m_samples) {
        int i = 0;
        // A voxel held by two parts of a union counts twice here.
        if (moved(0, c.x, s[0], i) && moved(1, c.y, s[1], i) && moved(2, c.z, s[2], i))
            ++count;
    }
    return count;
}

void VoxelSamples::cover(std::vector<VoxelCoord>& out) const
{
    out.clear();
    out.reserve(m_samples.size());
    for (const VoxelCoord& c : m_samples) {
        int i = 0;
        // The test only drops samples beyond an open face; the stored sample is already wrapped
        // along periodic axes, so the index in i is not needed.
        if (moved(0, c.x, 0, i) && moved(1, c.y, 0, i) && moved(2, c.z, 0, i))
            out.push_back(c);
    }
    // Sorting comes first because unique removes only neighbouring repeats.
    sortStack(out);
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

void VoxelSamples::coverUnordered(std::vector<VoxelCoord>& out) const
{
    if (!m_distinct) {
        cover(out);
        return;
    }
    out.clear();
    out.reserve(m_samples.size());
    for (const VoxelCoord& c : m_samples) {
        int i = 0;
        if (moved(0, c.x, 0, i) && moved(1, c.y, 0, i) && moved(2, c.z, 0, i))
            out.push_back(c);
    }
}

} // namespace tessaro
