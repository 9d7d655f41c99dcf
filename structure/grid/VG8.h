#pragma once

#include "structure/grid/PlainVoxelGrid.h"

namespace tessaro {

class VG16;

// Grid of 8-bit unsigned values, the byte grid of image processing and import.
class VG8 : public PlainVoxelGrid<unsigned char>
{
public:
    // All values 0; throws std::runtime_error when the values cannot be allocated.
    VG8(std::int64_t nx, std::int64_t ny, std::int64_t nz);
    // Any byte grid, the 4-bit structure grid included.
    explicit VG8(const VGBase<unsigned char>& other);
    VG8(const VG8& other);
    // The low byte of every 16-bit value.
    explicit VG8(const VG16& other);
};

}  // namespace tessaro
