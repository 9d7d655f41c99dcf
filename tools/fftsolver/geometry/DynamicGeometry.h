#pragma once

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/geometry/HybridVoxel.h"

#include <vector>

namespace tessaro::fft {

// The geometry whose hybrid voxels each own a growable list of (colour,
// volume) pairs, to which pairs may be added at any time (also from parallel
// loops); normals are the central differences of the dominating material's
// fraction between the periodic neighbours.
class DynamicGeometry : public Geometry
{
public:
    DynamicGeometry();

    // The solver grid from the header alone of the structure file (folder
    // + fileName, the name alone when it holds a ":"), chosen by its suffix
    // ("rek", "tst", "vti", "pvti"; another one ends the run): entries of 0
    // take the file's counts, a fast estimate takes a quarter of each,
    // rounded up. Static: a run on the static geometry needs its grid the
    // same way, before either geometry reads the structure.
    static void readOriginalResolution(const std::string& folder, const std::string& fileName,
                                       std::array<std::uint64_t, 3>& resolution, bool fastEstimate);

    double getVolume(std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char colour) const override;
    double getNormal(std::uint64_t x, std::uint64_t y, std::uint64_t z, int axis) const override;
    unsigned char getDominatingColor(std::uint64_t x, std::uint64_t y, std::uint64_t z) const override;
    // Appends (slot as colour, value) to the voxel's record, creating it.
    void setVolume(std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char slot, double value) override;
    void setNormal(std::uint64_t, std::uint64_t, std::uint64_t, int, double) override {}
    void setNormalVector(std::uint64_t, std::uint64_t, std::uint64_t, const std::array<double, 3>&) override {}
    // A fresh index over the whole grid; records stay.
    void initVolumeInformation(std::vector<unsigned char> colours, std::uint64_t valuesPerVoxel) override;
    void initNormalInformation(std::vector<unsigned char>, std::uint64_t) override {}

    std::uint64_t voxelIndex(std::uint64_t x, std::uint64_t y, std::uint64_t z) const
    {
        return x + m_realVoxelImage.getGlobalExtentX() * (y + m_realVoxelImage.getGlobalExtentY() * z);
    }
    // The voxel's record, or none.
    const HybridVoxel<unsigned char, double>* hybridVoxelAt(std::uint64_t x, std::uint64_t y, std::uint64_t z) const;
    bool hybridBit(std::uint64_t x, std::uint64_t y, std::uint64_t z) const
    {
        const std::uint64_t i = voxelIndex(x, y, z);
        return i < m_hasHybridVoxel.size() && m_hasHybridVoxel[i];
    }
    // The voxel's bit itself; std::out_of_range before the index is laid out.
    std::vector<bool>::reference hybridBit(std::uint64_t x, std::uint64_t y, std::uint64_t z)
    {
        return m_hasHybridVoxel.at(voxelIndex(x, y, z));
    }
    bool containsColor(std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char colour) const;

protected:
    // Records are looked up by colour.
    unsigned char fractionSlot(std::uint64_t k) const override { return m_materialColors[k]; }

private:
    static constexpr std::uint64_t kNoRecord = ~std::uint64_t(0);

    std::vector<HybridVoxel<unsigned char, double>> m_hybridVoxels;
    std::vector<std::uint64_t> m_hybridVoxelIndex;
    std::vector<bool> m_hasHybridVoxel;
};

}  // namespace tessaro::fft
