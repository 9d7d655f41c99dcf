#pragma once

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/geometry/InternalVariables.h"

namespace tessaro::fft {

// The geometry whose hybrid voxels keep their fractions (one value per
// material index) and normals (three values) in two internal-variable stores
// laid out over the hybrid colours.
class StaticGeometry : public Geometry
{
public:
    StaticGeometry();

    double getVolume(std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char colour) const override;
    double getNormal(std::uint64_t x, std::uint64_t y, std::uint64_t z, int axis) const override;
    unsigned char getDominatingColor(std::uint64_t x, std::uint64_t y, std::uint64_t z) const override;
    void setVolume(std::uint64_t x, std::uint64_t y, std::uint64_t z, unsigned char slot, double value) override;
    void setNormal(std::uint64_t x, std::uint64_t y, std::uint64_t z, int axis, double value) override;
    void setNormalVector(std::uint64_t x, std::uint64_t y, std::uint64_t z,
                         const std::array<double, 3>& normal) override;
    void initVolumeInformation(std::vector<unsigned char> colours, std::uint64_t valuesPerVoxel) override;
    void initNormalInformation(std::vector<unsigned char> colours, std::uint64_t valuesPerVoxel) override;

    const InternalVariables& volumeInformation() const { return m_volumeInformation; }
    const InternalVariables& normalInformation() const { return m_normalInformation; }

private:
    InternalVariables m_volumeInformation;
    InternalVariables m_normalInformation;
};

}  // namespace tessaro::fft
