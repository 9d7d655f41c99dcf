#include "generators/objectediting/VoxelSamples.h"

#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/voxelizer/Voxelizer.h"

#include <algorithm>

namespace tessaro {

VoxelSamples::VoxelSamples(const Domain& domain)
    : m_n{domain.getNX(), domain.getNY(), domain.getNZ()}, m_periodic(domain.periodic)
{
}

bool VoxelSamples::sample(Voxelizer& voxelizer, const BaseTAD& object)
{
    m_samples.clear();
    m_valid = false;
    voxelizer.clearSignedStacks();
    if (!voxelizer.addToSignedStack(&object)) {
        voxelizer.clearSignedStacks();
        return false;
    }
    for (int t = 0; t < voxelizer.numberOfThreads(); ++t) {
        for (const VoxelCoord& c : voxelizer.signedStack(t)) {
            VoxelCoord w = c;
            int i = 0;
            // Along periodic axes the wrapped index; along open ones the
            // sampled index is kept as it is.
            if (moved(0, c.x, 0, i) && m_periodic[0])
                w.x = static_cast<std::int16_t>(i);
            if (moved(1, c.y, 0, i) && m_periodic[1])
                w.y = static_cast<std::int16_t>(i);
            if (moved(2, c.z, 0, i) && m_periodic[2])
                w.z = static_cast<std::int16_t>(i);
            m_samples.push_back(w);
        }
    }
    voxelizer.clearSignedStacks();
    m_valid = true;
    return true;
}

void VoxelSamples::invalidate()
{
    m_samples.clear();
    m_valid = false;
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
            invalidate();
            return;
        }
    }
}

std::int64_t VoxelSamples::overlap(const VG& grid, const Offset& s) const
{
    std::int64_t count = 0;
    for (const VoxelCoord& c : m_samples) {
        int x = 0;
        int y = 0;
        int z = 0;
        if (moved(0, c.x, s[0], x) && moved(1, c.y, s[1], y) && moved(2, c.z, s[2], z) && grid.get(x, y, z) != 0)
            ++count;
    }
    return count;
}

std::int64_t VoxelSamples::insideCount(const Offset& s) const
{
    std::int64_t count = 0;
    for (const VoxelCoord& c : m_samples) {
        int i = 0;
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
        if (moved(0, c.x, 0, i) && moved(1, c.y, 0, i) && moved(2, c.z, 0, i))
            out.push_back(c);
    }
    sortStack(out);
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

} // namespace tessaro
