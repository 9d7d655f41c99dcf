#include "tools/fftsolver/images/ExternalDataImage.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufImageReader.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/output/DataWriter.h"
#include "tools/fftsolver/output/VtiReader.h"
#include "tools/fftsolver/output/ZurWriter.h"

#include <numeric>
#include <vector>

namespace tessaro::fft {

ExternalDataImage::ExternalDataImage(const std::string& label)
    : FFTImage(label)
{
}

void ExternalDataImage::setExtents(std::uint64_t components, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
{
    m_globalNx = nx;
    m_globalNy = ny;
    m_globalNz = nz;
    allocate(components, nx, ny, nz);
}

void ExternalDataImage::readVti(const std::string& path)
{
    VtiReader reader(path);
    if (reader.arrays().empty())
        fatalInputError("The VTI file " + reader.fileName() + " holds no data array.");
    const VtiReader::DataArrayInfo info = reader.arrays().front();
    reader.selectArray(info);
    const auto& e = reader.wholeExtent();
    const std::uint64_t nx = e[1] - e[0], ny = e[3] - e[2], nz = e[5] - e[4];
    setExtents(info.components, nx, ny, nz);
    for (std::uint64_t z = 0; z < nz; ++z)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t x = getSlabStartX(); x < getSlabEndX(); ++x)
                for (std::uint64_t c = 0; c < info.components; ++c)
                    at(c, x, y, z) = reader.getValue<double>(c, x, y, z);
}

void ExternalDataImage::readTqf(const std::string& path)
{
    TufFile tuf{std::string(path)};
    if (!tuf.openTyped(TufFile::readMode, "zur1"))
        fatalInputError("The external data file " + path + " can not be read: " + tuf.getErrorMessage());
    TufStructArray vector(3 * sizeof(double));
    for (const char* name : {"VolumeForceDensityX", "VolumeForceDensityY", "VolumeForceDensityZ"})
        vector.addField<double>(name, "GPa");
    try {
        auto reader = tuf.makeImageReader(1, {vector});  // images count from 1
        std::uint64_t nx = 0, ny = 0, nz = 0;
        reader->getHeaderDimensions(nx, ny, nz);
        std::vector<double> values(3 * nx * ny * nz);
        if (reader->read({values.data()}) != nx * ny * nz)
            fatalInputError("The external data file " + path + " ends before its " + std::to_string(nx * ny * nz)
                            + " voxels.");
        setExtents(3, nx, ny, nz);
        std::uint64_t k = 0;  // x fastest in the file
        for (std::uint64_t z = 0; z < nz; ++z)
            for (std::uint64_t y = 0; y < ny; ++y)
                for (std::uint64_t x = 0; x < nx; ++x, ++k)
                    if (x >= getSlabStartX() && x < getSlabEndX())
                        for (std::uint64_t c = 0; c < 3; ++c)
                            at(c, x, y, z) = values[3 * k + c];
    } catch (const std::runtime_error& e) {
        fatalInputError("The external data file " + path + " can not be read: " + e.what());
    }
    tuf.close();
}

void ExternalDataImage::addDataToFile(DataWriter& writer, std::function<void()> beforeWrite,
                                      std::function<void()> afterWrite)
{
    std::vector<std::uint32_t> components(getComponents());
    std::iota(components.begin(), components.end(), 0u);
    writer.addField<double>(
        "ExternalForce", std::move(beforeWrite), std::move(afterWrite),
        [this](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t, std::uint64_t,
               double* out) {
            for (std::uint64_t c = 0; c < getComponents(); ++c)
                out[c] = at(c, x, y, z);
        },
        components, "", "");
}

void ExternalDataImage::saveTQF(const std::string& fileName, double voxelLength)
{
    ZurWriter writer(fileName, voxelLength, getGlobalExtentX(), getExtentY(), getRealExtentZ());
    writer.addField<double>(
        "VolumeForceDensity", nullptr, nullptr,
        [this](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t, std::uint64_t,
               double* out) {
            for (std::uint64_t c = 0; c < 3; ++c)
                out[c] = at(c, x, y, z);
        },
        {0, 1, 2}, "GPa,GPa,GPa", "VolumeForceDensityX,VolumeForceDensityY,VolumeForceDensityZ");
    writer.announceExport();
}

}  // namespace tessaro::fft
