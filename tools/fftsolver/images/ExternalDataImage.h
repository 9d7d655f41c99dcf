#pragma once

#include "tools/fftsolver/images/ColorImage.h"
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

    std::uint64_t getExtentZ() const override { return realSizeZ(); }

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
    // A legacy VTK structured-points file with one VECTORS array (float or
    // double, big-endian) of point or cell data. Point data covers one
    // point more per axis than voxels: voxel (x, y, z) takes point (x, y, z).
    // Single process only.
    void readVtk(const std::string& path);

    // A field of nx x ny x nz voxels whose x slab covers the structure's slab
    // of structureNx planes (0 or nx: the transform's own slab). Without
    // z padding unless the plain layout is taken.
    void allocateScaledSlab(std::uint64_t components, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
                            std::uint64_t structureNx);
    // The overlap-volume-weighted mean of this field on the structure's grid
    // (exact fractions); this field is not changed.
    void resampleToGeometry(const ColorImage<unsigned char>& structure, ExternalDataImage& target);

    // The external force file staged into the deck's folder under its base
    // name, then read. Sources that cannot be opened are fatal.
    void loadFromTsj(const std::string& fileName, const std::string& deckFolder, std::uint64_t structureNx);
    void loadFromVti(const std::string& fileName, const std::string& deckFolder, const std::string& arrayName,
                     std::uint64_t structureNx);
    // A tsj container: "HeaderLength" (default 512), "Nx", "Ny", "Nz",
    // "EntriesOfImages", "Image1:Types"; values x fastest, components
    // innermost, stored as far as the slab reaches.
    void readFromTsj(const std::string& path, std::uint64_t structureNx);
    void readFromVti(const std::string& path, const std::string& arrayName, std::uint64_t structureNx);

    // Registers the data as the field "ExternalForce".
    void addDataToFile(DataWriter& writer, std::function<void()> beforeWrite, std::function<void()> afterWrite);
    // The data as "VolumeForceDensity" in a zur container.
    void saveTQF(const std::string& fileName, double voxelLength);

private:
    std::uint64_t m_globalNx = 0;
    std::uint64_t m_globalNy = 0;
    std::uint64_t m_globalNz = 0;
    // The extents allocateScaledSlab was given.
    std::uint64_t m_scaledNx = 0;
    std::uint64_t m_scaledNy = 0;
    std::uint64_t m_scaledNz = 0;
};

}  // namespace tessaro::fft
