#pragma once

#include <cstdint>

namespace tessaro::tracker {

// The Status codes of a particle row: 0 to 7 still moving, 8 and above ended.
namespace particleStatus {

inline constexpr std::int32_t moving = 0;
inline constexpr std::int32_t bounced = 1;
inline constexpr std::int32_t lastMoving = 7;
inline constexpr std::int32_t passed = 8;
inline constexpr std::int32_t upstream = 9;
inline constexpr std::int32_t limitReached = 12;
inline constexpr std::int32_t stuck = 32;
inline constexpr std::int32_t sieved = 34;
inline constexpr std::int32_t caught = 35;
inline constexpr std::int32_t absorbed = 36;
inline constexpr std::int32_t overlapping = 40;

}  // namespace particleStatus

}  // namespace tessaro::tracker
