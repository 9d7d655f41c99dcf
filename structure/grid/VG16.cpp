#include "structure/grid/VG16.h"

namespace tessaro {

namespace {
constexpr const char* kName = "VG16::VG16()";
}

VG16::VG16(std::int64_t nx, std::int64_t ny, std::int64_t nz) : PlainVoxelGrid(kName, nx, ny, nz) {}

VG16::VG16(const VGBase<unsigned short>& other) : PlainVoxelGrid(kName, other) {}

VG16::VG16(const VG16& other) : PlainVoxelGrid(kName, static_cast<const VGBase<unsigned short>&>(other)) {}

}  // namespace tessaro
