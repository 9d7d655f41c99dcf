#pragma once

#include "tools/adaptivesolver/setup/Interval.h"

#include <array>
#include <cstdint>
#include <string>

namespace tessaro::Ramix {

// Largest extent the centring's power-of-two hull keeps in signed 16 bits.
inline constexpr std::int64_t kMaxExtent = 16384;

// (0,0,0)(nx,ny,nz) from the three 32-bit counts at byte 8 of a TST file.
// A file that cannot be opened is the fatal "Could not open TST file"; an
// extent of 0 (also from a short file) or above 16384 is fatal, naming the
// file, so that no box is built from a wrapped coordinate.
Box readStructureExtents(const std::string& path);

// Per axis, (P - n) / 2 with P the smallest power of two not below the
// extent n, so that the box sits in the middle of its hull.
std::array<std::int16_t, 3> centringShift(const Box& box);

// The top-level value of a key/value or tagged file; empty text (not the
// default) when the file cannot be opened.
std::string readFileValue(const std::string& path, const std::string& key, const std::string& defaultValue);

}  // namespace tessaro::Ramix
