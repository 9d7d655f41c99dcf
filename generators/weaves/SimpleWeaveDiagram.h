#pragma once

#include <cstdint>
#include <vector>

namespace tessaro {

// Threads per repeat of a simple weave: kind 0 plain (2), 1 twill (the two
// float factors added), 2 satin (float factor + 1); 0 for other kinds.
int simpleWeaveRepeat(int kind, int twillFactor1, int twillFactor2, int satinFactor);

// The n x n weave diagram of a simple weave in the weave model's layout
// (warp i, weft j at j + i*n): 1 where the warp lies above the weft.
std::vector<std::int32_t> simpleWeaveDiagram(int kind, int twillFactor1, int twillFactor2, int satinFactor,
                                             int weftShift);

}  // namespace tessaro
