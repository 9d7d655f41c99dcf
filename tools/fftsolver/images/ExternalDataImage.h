#pragma once

#include "tools/fftsolver/images/FFTImage.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tessaro::fft {

class DataWriter;

// Data that come into the run from a file, such as the external volume force
// density (three components per voxel), kept in the FFT layout of the solver
// fields. It remembers the extents as given and reports the unpadded z
// extent, so code that walks its data sees nz cells along z.
class ExternalDataImage : public FFTImage
{
public:
    explicit ExternalDataImage(const std::string& label);

    std::uint64_t getExtentZ() const override { return getRealExtentZ(); }

    void setExtents(std::uint64_t components, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz);
    void setExtents(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz) { setExtents(1, nx, ny, nz); }
    std::uint64_t getGlobalNx() const { return m_globalNx; }
    std::uint64_t getGlobalNy() const { return m_globalNy; }
    std::uint64_t getGlobalNz() const { return m_globalNz; }

    // The first cell-data array of a .vti or .pvti file, all its components.
    void readVti(const std::string& path);
    // The first field of a zur container with the three components that
    // saveTQF writes.
    void readTqf(const std::string& path);

    // Registers the data as the field "ExternalForce".
    void addDataToFile(DataWriter& writer, std::function<void()> beforeWrite, std::function<void()> afterWrite);
    // The data as "VolumeForceDensity" in a zur container.
    void saveTQF(const std::string& fileName, double voxelLength);

private:
    std::uint64_t m_globalNx = 0;
    std::uint64_t m_globalNy = 0;
    std::uint64_t m_globalNz = 0;
};

}  // namespace tessaro::fft
