/*
 * Builds byte grids from extents, another byte grid or a 16-bit grid, leaving storage to
 * PlainVoxelGrid; only the 16-bit source needs a conversion loop here.
 */
#include "structure/grid/VG8.h"

#include "structure/grid/VG16.h"

namespace tessaro {

namespace {
constexpr const char* kVG8ClassName = "VG8::VG8()";
}

VG8::VG8(std::int64_t nx, std::int64_t ny, std::int64_t nz) : PlainVoxelGrid(kVG8ClassName, nx, ny, nz) {}

VG8::VG8(const VGBase<unsigned char>& other) : PlainVoxelGrid(kVG8ClassName, other) {}

VG8::VG8(const VG8& other) : PlainVoxelGrid(kVG8ClassName, static_cast<const VGBase<unsigned char>&>(other)) {}

VG8::VG8(const VG16& other) : PlainVoxelGrid(kVG8ClassName)
{
    allocate(other.nx(), other.ny(), other.nz(), false);
    if (!m_data)
        return;
    const unsigned short* in = other.data();
    unsigned char* out = m_data.get();
    const std::int64_t n = size();
    // The mask keeps the low byte, so values wrap instead of clamping: 255 stays 255, 256 becomes
    // 0.
    for (std::int64_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(in[i] & 0xFF);
}

}  // namespace tessaro
