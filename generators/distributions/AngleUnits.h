#pragma once

#include <numbers>

namespace tessaro::detail {

// One degree in radians: the settings give angles in degrees.
inline constexpr double kDegree = std::numbers::pi / 180.0;

}  // namespace tessaro::detail
