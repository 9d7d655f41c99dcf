#pragma once

#include "structure/grid/PlainVoxelGrid.h"

namespace tessaro {

// Grid of 16-bit unsigned values, the target of grey values read for segmentation.
class VG16 : public PlainVoxelGrid<unsigned short>
{
public:
    // All values 0; throws std::runtime_error when the values cannot be allocated.
    VG16(std::int64_t nx, std::int64_t ny, std::int64_t nz);
    explicit VG16(const VGBase<unsigned short>& other);
    VG16(const VG16& other);
};

}  // namespace tessaro
