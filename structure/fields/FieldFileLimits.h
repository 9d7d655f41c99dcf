#pragma once

#include <cstdint>

namespace tessaro::detail {

// The largest voxel count along an axis that a field file may announce.
inline constexpr std::int64_t maxFieldExtent = 65535;

}  // namespace tessaro::detail
