#include "tools/tracker/VolumeFractionField.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "tools/tracker/Communicator.h"
#include "tools/tracker/Error.h"
#include "tools/tracker/LocalWorld.h"

#include <cstdio>
#include <memory>

namespace tessaro::tracker {

void VolumeFractionField::resize(std::int32_t nx, std::int32_t ny, std::int32_t nz)
{
    m_nx = nx;
    m_ny = ny;
    m_nz = nz;
    m_values.assign(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) * static_cast<std::size_t>(nz), 0.0f);
}

bool loadVolumeFractions(VolumeFractionField& field, const std::string& fileName, const LocalWorld& world,
                         Communicator& comm)
{
    const std::int32_t nx = world.world.getNX();
    const std::int32_t ny = world.world.getNY();
    const std::int32_t nz = world.world.getNZ();
    if (fileName.empty()) {
        logDebug("Volume Fraction file name is empty. It is possible that this is the first batch.\n all values are "
                 "set to zero!\n");
        field.resize(world.localWorld.getNX(), world.localWorld.getNY(), world.localWorld.getNZ());
        return false;
    }

    std::unique_ptr<TufFile> file;
    std::FILE* in = nullptr;
    std::int32_t isFloat = 0;
    if (comm.rank() == 0) {
        file = std::make_unique<TufFile>(fileName);
        if (file->openTyped(TufFile::readMode, "TVF1") == nullptr)
            throw Error(file->getErrorMessage());
        const std::int64_t found[3] = {file->getInt64("Nx", -1), file->getInt64("Ny", -1), file->getInt64("Nz", -1)};
        if (found[0] != nx || found[1] != ny || found[2] != nz)
            throw Error("VolumeFraction Field: found nx=" + std::to_string(found[0]) + " ny=" +
                        std::to_string(found[1]) + " nz=" + std::to_string(found[2]) + " in file '" + fileName +
                        "', but expected nx=" + std::to_string(nx) + " ny=" + std::to_string(ny) +
                        " nz=" + std::to_string(nz) + ".");
    }
    field.resize(world.localWorld.getNX(), world.localWorld.getNY(), world.localWorld.getNZ());
    if (comm.rank() == 0) {
        in = file->seekToImage("Volume Fractions");
        if (in == nullptr)
            throw Error("Cannot find the image 'Volume Fractions' in file '" + fileName + "': " +
                        file->getErrorMessage());
        const std::vector<std::string> types = file->getStringVector("Image1:Types", {});
        isFloat = !types.empty() && types.front() == "float" ? 1 : 0;
    }
    comm.broadcastValues(&isFloat, 1, 0);

    const std::size_t sliceCount = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
    std::vector<float> slice(sliceCount);
    std::vector<double> wide(comm.rank() == 0 && !isFloat ? sliceCount : 0);
    for (std::int32_t z = 0; z < nz; ++z) {
        if (comm.rank() == 0) {
            const std::size_t got = isFloat ? std::fread(slice.data(), sizeof(float), sliceCount, in)
                                            : std::fread(wide.data(), sizeof(double), sliceCount, in);
            if (got != sliceCount)
                throw Error("Error while reading file '" + fileName + "': the data end in slice z=" +
                            std::to_string(z) + ".");
            if (!isFloat)
                for (std::size_t i = 0; i < sliceCount; ++i)
                    slice[i] = static_cast<float>(wide[i]);
        }
        comm.broadcastValues(slice.data(), sliceCount, 0);
        std::int32_t lz = 0;
        if (!world.localIndexZ(z, lz))
            continue;
        for (std::int32_t y = 0; y < ny; ++y) {
            std::int32_t ly = 0;
            if (!world.localIndexY(y, ly))
                continue;
            for (std::int32_t x = 0; x < nx; ++x) {
                std::int32_t lx = 0;
                if (world.localIndexX(x, lx))
                    field.m_values[field.index(lx, ly, lz)] =
                        slice[static_cast<std::size_t>(y) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(x)];
            }
        }
    }
    if (file)
        file->close();
    return true;
}

}  // namespace tessaro::tracker
