/*
 * Each VG16 constructor passes its arguments and one shared class name to PlainVoxelGrid, which
 * does the allocation and names the class when that fails.
 */
#include "structure/grid/VG16.h"

namespace tessaro {

namespace {
constexpr const char* kVG16ClassName = "VG16::VG16()";
}

VG16::VG16(std::int64_t nx, std::int64_t ny, std::int64_t nz) : PlainVoxelGrid(kVG16ClassName, nx, ny, nz) {}

VG16::VG16(const VGBase<unsigned short>& other) : PlainVoxelGrid(kVG16ClassName, other) {}

VG16::VG16(const VG16& other) : PlainVoxelGrid(kVG16ClassName, static_cast<const VGBase<unsigned short>&>(other)) {}

}  // namespace tessaro
