#pragma once

#include <QString>

#include <cstdint>

namespace tessaro {

// The volume-fraction file (.tvf, TUF type "TVF1"): the deposit volume
// fraction of every voxel, nx·ny·nz 32-bit floats, x fastest, with the
// extents and the voxel length in the header. The life-time commands and the
// tracker both read and write it through this class.
class VolumeFractionFile
{
public:
    // Throws CmdError when the file cannot be created, FileWriteError when
    // the data cannot be written.
    static void write(const QString& fileName, std::int32_t nx, std::int32_t ny, std::int32_t nz, double voxelLength,
                      const float* fractions);
    // Fills nx·ny·nz fractions. Throws FileOpenError (missing file, other
    // tag) and FileReadError (other extents, short data).
    static void read(const QString& fileName, std::int32_t nx, std::int32_t ny, std::int32_t nz, float* fractions);

    // Values per read or write call.
    static constexpr std::int64_t kSliceElements = 0x100000;
};

}  // namespace tessaro
