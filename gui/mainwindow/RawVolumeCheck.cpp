/*
 * Works out the layout of raw volume data and the layer count of a moment series from sizes and
 * bytes the caller passes in, without opening a file.
 */
#include "gui/mainwindow/RawVolumeCheck.h"

#include <cstring>

namespace tessaro {

RawVolumeLayout rawVolumeLayout(std::int64_t fileSize, std::int64_t header, std::int64_t nx, std::int64_t ny,
                                std::int64_t nz)
{
    const std::int64_t voxels = nx * ny * nz;
    const std::int64_t data = fileSize - header;
    // A zero count would divide by zero; a header beyond the file leaves no data.
    if (voxels <= 0 || data < 0 || data % voxels != 0)
        return RawVolumeLayout::LengthMismatch;
    // With 2000512 bytes, a 512-byte header and 100 × 100 × 100 voxels, 2000000 / 1000000 gives
    // TwoBytes. An empty data part gives 0, hence Unsupported.
    switch (data / voxels) {
    case 1:
        return RawVolumeLayout::OneByte;
    case 2:
        return RawVolumeLayout::TwoBytes;
    case 4:
        return RawVolumeLayout::FourBytes;
    default:
        return RawVolumeLayout::Unsupported;
    }
}

int momentSeriesLayers(const char* data, std::int64_t size)
{
    if (size < 6)
        return 0;
    std::int16_t values[3];
    // Copying lets data start at any alignment; the values are taken in the machine's byte order.
    std::memcpy(values, data, sizeof values);
    return values[2] >= 1 ? values[2] : 0;
}

}  // namespace tessaro
