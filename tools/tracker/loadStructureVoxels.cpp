#include "tools/tracker/loadStructureVoxels.h"

#include "structure/grid/VG.h"
#include "tools/tracker/Communicator.h"
#include "tools/tracker/Error.h"
#include "tools/tracker/LocalWorld.h"

#include <cstdio>
#include <vector>

namespace tessaro::tracker {

namespace {

constexpr long structureVoxelsOffset = 20;

// Closes the structure file on every exit path of rank 0.
struct StructureStream
{
    ~StructureStream()
    {
        if (file)
            std::fclose(file);
    }
    std::FILE* file = nullptr;
};

void decodeStructureLine(std::FILE* in, std::vector<unsigned char>& line, const std::string& fileName)
{
    const std::size_t nz = line.size();
    std::size_t filled = 0;
    while (filled < nz) {
        unsigned char run[2];
        if (std::fread(run, 1, 2, in) != 2)
            throw Error("Error while reading file '" + fileName + "'.");
        const std::size_t count = run[0];
        // A run past the line's end would write beyond the buffer.
        if (count > nz - filled)
            throw Error("Error while reading file '" + fileName + "': a line's runs exceed " + std::to_string(nz) +
                        " voxels.");
        for (std::size_t k = 0; k < count; ++k)
            line[filled + k] = run[1];
        filled += count;
    }
}

}  // namespace

void loadStructureVoxels(VG& grid, const std::string& fileName, const LocalWorld& world, Communicator& comm)
{
    const std::int32_t nx = world.world.getNX();
    const std::int32_t ny = world.world.getNY();
    const std::int32_t nz = world.world.getNZ();
    StructureStream stream;
    if (comm.rank() == 0) {
        stream.file = std::fopen(fileName.c_str(), "rb");
        if (stream.file == nullptr)
            throw Error("Could not open file '" + fileName + "' for reading.");
        if (std::fseek(stream.file, structureVoxelsOffset, SEEK_SET) != 0)
            throw Error("Error while reading file '" + fileName + "'.");
    }
    grid.resize(world.localWorld.getNX(), world.localWorld.getNY(), world.localWorld.getNZ());
    std::vector<unsigned char> line(static_cast<std::size_t>(nz));
    for (std::int32_t x = 0; x < nx; ++x)
        for (std::int32_t y = 0; y < ny; ++y) {
            if (comm.rank() == 0)
                decodeStructureLine(stream.file, line, fileName);
            comm.broadcastValues(line.data(), line.size(), 0);
            std::int32_t lx = 0;
            std::int32_t ly = 0;
            if (!world.localIndexX(x, lx) || !world.localIndexY(y, ly))
                continue;
            for (std::int32_t z = 0; z < nz; ++z) {
                std::int32_t lz = 0;
                if (world.localIndexZ(z, lz))
                    grid.set(lx, ly, lz, line[static_cast<std::size_t>(z)]);
            }
        }
}

}  // namespace tessaro::tracker
