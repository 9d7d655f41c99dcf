/*
 * Answers what fraction of a voxel a colour fills, what its normal is and which colour dominates
 * it. A voxel of a plain colour needs no stored entry, as its colour alone makes the fraction 1 or
 * 0. Hybrid voxels go through the two stores, so the init methods have to lay these out before
 * hybrid values are written.
 */
#include "tools/fftsolver/geometry/StaticGeometry.h"

#include <iostream>

namespace tessaro::fft {

StaticGeometry::StaticGeometry()
    : m_volumeInformation("StaticGeometryVolumeInformation")
    , m_normalInformation("StaticGeometryNormalInformation")
{
    std::cout << "(Geometry) StaticGeometry Constructor called." << std::endl;
}

double StaticGeometry::getVolume(std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char colour) const
{
    if (!isHybrid(x, y, z))
        return m_realVoxelImage.at(x, y, z) == colour ? 1.0 : 0.0;
    // Reading turns the colour into its material index, while setVolume takes that index directly
    // as its slot: with colour 5 at index 2, slot 2 is read.
    return *m_volumeInformation.at(0, x, y, z, materialIndexOf(colour));
}

double StaticGeometry::getNormal(std::uint64_t x, std::uint64_t y, std::uint64_t z, int axis) const
{
    // The fraction store's colours decide here, not the normal store's, so a normal whose colour
    // has no fractions laid out reads as 0.
    if (!m_volumeInformation.hasColor(m_realVoxelImage.at(x, y, z)))
        return 0.0;
    return *m_normalInformation.at(0, x, y, z, std::uint64_t(axis));
}

unsigned char StaticGeometry::getDominatingColor(std::uint64_t x, std::uint64_t y, std::uint64_t z) const
{
    if (m_materialColors.empty())
        return 0;
    const double first = getVolume(x, y, z, m_materialColors[0]);
    // A NaN fails this comparison too; the search then starts from colour 0 and the value -1.
    unsigned char best = first > -1.0 ? m_materialColors[0] : 0;
    double value = first > -1.0 ? first : -1.0;
    for (std::size_t i = 1; i < m_materialColors.size(); ++i) {
        const double v = getVolume(x, y, z, m_materialColors[i]);
        // Strictly greater, so a tie keeps the earlier colour in the list.
        if (v > value) {
            value = v;
            best = m_materialColors[i];
        }
    }
    return best;
}

void StaticGeometry::setVolume(std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char slot, double value)
{
    *m_volumeInformation.at(0, x, y, z, slot) = value;
}

void StaticGeometry::setNormal(std::uint64_t x, std::uint64_t y, std::uint64_t z, int axis, double value)
{
    *m_normalInformation.at(0, x, y, z, std::uint64_t(axis)) = value;
}

void StaticGeometry::setNormalVector(std::uint64_t x, std::uint64_t y, std::uint64_t z,
                                     const std::array<double, 3>& normal)
{
    for (int axis = 0; axis < 3; ++axis)
        setNormal(x, y, z, axis, normal[axis]);
}

void StaticGeometry::initVolumeInformation(std::vector<unsigned char> colours, std::uint64_t valuesPerVoxel)
{
    m_volumeInformation.initialize(*this, std::move(colours), valuesPerVoxel, std::make_shared<QuadratureRule>());
}

void StaticGeometry::initNormalInformation(std::vector<unsigned char> colours, std::uint64_t valuesPerVoxel)
{
    m_normalInformation.initialize(*this, std::move(colours), valuesPerVoxel, std::make_shared<QuadratureRule>());
}

}  // namespace tessaro::fft
