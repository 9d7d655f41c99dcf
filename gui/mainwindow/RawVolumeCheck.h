#pragma once

#include <cstdint>

namespace tessaro {

// Bytes per voxel of a raw volume of fileSize bytes with a header and
// nx × ny × nz voxels: 1, 2 or 4. LengthMismatch when the data part is no
// whole multiple of the voxel count (also for a zero count or a header
// beyond the file); Unsupported for any other quotient.
enum class RawVolumeLayout
{
    LengthMismatch = -1,
    Unsupported = 0,
    OneByte = 1,
    TwoBytes = 2,
    FourBytes = 4
};
RawVolumeLayout rawVolumeLayout(std::int64_t fileSize, std::int64_t header, std::int64_t nx, std::int64_t ny,
                                std::int64_t nz);

// Layers of a moment time series: the third of its first three 16-bit
// values; 0 when the file is shorter or the count is below 1.
int momentSeriesLayers(const char* data, std::int64_t size);

}  // namespace tessaro
