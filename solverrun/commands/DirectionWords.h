#pragma once

// The direction letters of result keys and the suffixes of the per-direction
// result files, shared by the solve commands.
namespace tessaro::detail {

inline constexpr const char* const letters[3] = {"X", "Y", "Z"};
inline constexpr const char* const suffixes[3] = {"_x", "_y", "_z"};

}  // namespace tessaro::detail
