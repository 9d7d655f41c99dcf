/*
 * Answers per-voxel queries about material volume, dominating colour and surface normal on a grid
 * that mixes plain and hybrid voxels. A plain voxel is described by its colour in m_realVoxelImage
 * alone. A hybrid one goes through m_hybridVoxelIndex to a record in m_hybridVoxels, which
 * setVolume creates on first write. The index therefore stays sparse, with kNoRecord marking
 * voxels that have no record.
 */
#include "tools/fftsolver/geometry/DynamicGeometry.h"

#include <iostream>

namespace tessaro::fft {

DynamicGeometry::DynamicGeometry()
{
    std::cout << "(Geometry) DynamicGeometry Constructor called." << std::endl;
}

// Returns a borrowed pointer into m_hybridVoxels, or null when the index is not laid out or holds
// no record. Don't keep it across setVolume, which can append to that container.
const HybridVoxel<unsigned char, double>* DynamicGeometry::hybridVoxelAt(std::uint64_t x, std::uint64_t y,
                                                                         std::uint64_t z) const
{
    const std::uint64_t i = voxelIndex(x, y, z);
    if (i >= m_hybridVoxelIndex.size() || m_hybridVoxelIndex[i] == kNoRecord)
        return nullptr;
    return &m_hybridVoxels[m_hybridVoxelIndex[i]];
}

double DynamicGeometry::getVolume(std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char colour) const
{
    if (!isHybrid(x, y, z))
        return m_realVoxelImage.at(x, y, z) == colour ? 1.0 : 0.0;
    // A hybrid voxel without a record holds none of the materials.
    const auto* record = hybridVoxelAt(x, y, z);
    return record && record->contains(colour) ? record->getVolume(colour) : 0.0;
}

unsigned char DynamicGeometry::getDominatingColor(std::uint64_t x, std::uint64_t y, std::uint64_t z) const
{
    if (!isHybrid(x, y, z))
        return m_realVoxelImage.at(x, y, z);
    const auto* record = hybridVoxelAt(x, y, z);
    return record ? record->getDominatingColor() : 0;
}

bool DynamicGeometry::containsColor(std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char colour) const
{
    // With no hybrid colours registered, the image colour decides even for a voxel flagged as
    // hybrid.
    if (m_hybridColors.empty() || !isHybrid(x, y, z))
        return m_realVoxelImage.at(x, y, z) == colour;
    const auto* record = hybridVoxelAt(x, y, z);
    return record && record->contains(colour);
}

// Central difference of the dominating colour's volume along one axis, which must be 0, 1 or 2.
// With spacing 0.5 and neighbour volumes 0.25 below and 0.75 above, the result is 0.5 * (0.5 /
// 0.5) = 0.5.
double DynamicGeometry::getNormal(std::uint64_t x, std::uint64_t y, std::uint64_t z, int axis) const
{
    const unsigned char d = getDominatingColor(x, y, z);
    const std::uint64_t n[3] = {m_realVoxelImage.getGlobalExtentX(), m_realVoxelImage.getGlobalExtentY(),
                                m_realVoxelImage.getGlobalExtentZ()};
    const double h[3] = {m_realVoxelImage.getResolutionX(), m_realVoxelImage.getResolutionY(),
                         m_realVoxelImage.getResolutionZ()};
    std::uint64_t lower[3] = {x, y, z}, upper[3] = {x, y, z};
    const std::uint64_t i = lower[axis];
    // Neighbours wrap periodically: with extent 10, index 0 uses 9 and 1, and index 9 uses 8 and
    // 0. Testing for 0 first keeps the unsigned subtraction from underflowing.
    lower[axis] = i == 0 ? n[axis] - 1 : i - 1;
    upper[axis] = i + 1 == n[axis] ? 0 : i + 1;
    if (!containsColor(lower[0], lower[1], lower[2], d) && !containsColor(upper[0], upper[1], upper[2], d))
        return 0.0;
    return (getVolume(upper[0], upper[1], upper[2], d) - getVolume(lower[0], lower[1], lower[2], d)) * (0.5 / h[axis]);
}

void DynamicGeometry::setVolume(std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char slot, double value)
{
    const std::uint64_t i = voxelIndex(x, y, z);
#pragma omp critical
    {
        // A grid whose index was never laid out gets it now.
        if (i >= m_hasHybridVoxel.size()) {
            const std::uint64_t n = m_realVoxelImage.getGlobalExtentX() * m_realVoxelImage.getGlobalExtentY()
                                    * m_realVoxelImage.getGlobalExtentZ();
            // Growing keeps existing entries and fills only the new ones.
            m_hasHybridVoxel.resize(n, false);
            m_hybridVoxelIndex.resize(n, kNoRecord);
        }
        // A bit set by hand without a record still gets one.
        if (!m_hasHybridVoxel[i] || m_hybridVoxelIndex[i] == kNoRecord) {
            m_hasHybridVoxel[i] = true;
            // The size must be read before the append, since it is the new record's position: with
            // 3 records stored, the new one gets index 3.
            m_hybridVoxelIndex[i] = m_hybridVoxels.size();
            m_hybridVoxels.emplace_back();
        }
        m_hybridVoxels[m_hybridVoxelIndex[i]].add(slot, value);
    }
}

void DynamicGeometry::initVolumeInformation(std::vector<unsigned char>, std::uint64_t)
{
    // Both arguments are ignored; every voxel is reset to non-hybrid without a record.
    const std::uint64_t n = m_realVoxelImage.getGlobalExtentX() * m_realVoxelImage.getGlobalExtentY()
                            * m_realVoxelImage.getGlobalExtentZ();
    m_hasHybridVoxel.assign(n, false);
    m_hybridVoxelIndex.assign(n, kNoRecord);
}

}  // namespace tessaro::fft
