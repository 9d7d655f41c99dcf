// Label files (.t32): through the volume reader and VG32's reading constructor.
#include "fuzz/FuzzSupport.h"

#include "structure/files/Histogram.h"
#include "structure/files/VolumeFileT32.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG16.h"
#include "structure/grid/VG32.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tessaro;
    const QString path = fuzz::inputFile(data, size, "t32");
    int n[3] = {0, 0, 0};
    if (!VolumeFileT32(path).readFileExtents(n[0], n[1], n[2]))
        return 0;
    // One pair may cover a whole z-row of any length, so a few bytes can
    // rightly declare a grid larger than memory; such grids are not built.
    if (std::int64_t(n[0]) * n[1] * n[2] > (std::int64_t(1) << 22))
        return 0;
    VolumeFileT32 grid(path);
    grid.setLabelRanges({3, 7, 0xffffffffu}, {0, 1, 2});
    grid.readVG();
    int bits = 0;
    VolumeFileT32(path).readVG16(bits);
    VolumeFileT32(path).readHistogram();
    double voxelLength = 0;
    VG32 labels(path, voxelLength);
    return 0;
}
