// The VTI reader: header, extents, array sizes and block tables, then up to
// 4096 voxels of every array in file order, plain or inflated. The first
// byte picks a serial ".vti" or a ".pvti" master; the same bytes stand as
// "input.vti" beside it, so a master's pieces resolve alike on every run.
#include "fuzz/FuzzSupport.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/output/VtiReader.h"

#include <algorithm>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaro;
    if (size < 1)
        return 0;
    const std::string vti = fuzz::inputFile(data + 1, size - 1, "vti").toStdString();
    const std::string path = data[0] % 2 ? fuzz::inputFile(data + 1, size - 1, "pvti").toStdString() : vti;
    try {
        fft::VtiReader reader(path);
        const auto& e = reader.wholeExtent();
        const std::uint64_t nx = e[1] - e[0], ny = e[3] - e[2], nz = e[5] - e[4];
        const std::vector<fft::VtiReader::DataArrayInfo> arrays = reader.arrays();
        for (const auto& info : arrays) {
            try {
                reader.selectArray(info);
                std::uint64_t voxels = 0;
                for (std::uint64_t z = 0; z < nz && voxels < 4096; ++z)
                    for (std::uint64_t y = 0; y < ny && voxels < 4096; ++y)
                        for (std::uint64_t x = 0; x < nx && voxels < 4096; ++x, ++voxels)
                            for (std::uint64_t c = 0; c < std::min<std::uint64_t>(info.components, 4); ++c)
                                reader.valueAt<double>(c, x, y, z);
                if (nx > 0 && ny > 0 && nz > 0)
                    reader.valueAt<unsigned char>(info.components - 1, nx - 1, ny - 1, nz - 1);
            } catch (const fft::FatalInputError&) {
            }
        }
    } catch (const fft::FatalInputError&) {
    }
    return 0;
}
