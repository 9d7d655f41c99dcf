#pragma once

#include "structure/grid/predicates/Functor.h"
#include "structure/grid/VGBase.h"

#include <cstdint>

namespace tessaro {

// Whole-grid value functions of 8- and 32-bit grids; no progress, no
// statistics. The maximum starts at 0, the minimum at the type's largest
// value, so an empty grid gives those.
unsigned char gridMaxValue(const VGBase<unsigned char>& grid);
unsigned int gridMaxValue(const VGBase<unsigned int>& grid);
unsigned char gridMinValue(const VGBase<unsigned char>& grid);
unsigned int gridMinValue(const VGBase<unsigned int>& grid);
std::int64_t gridCountIf(const VGBase<unsigned char>& grid, const Functor<unsigned char>& predicate);
std::int64_t gridCountIf(const VGBase<unsigned int>& grid, const Functor<unsigned int>& predicate);
// Every voxel equal to a becomes b.
void gridReplaceValue(VGBase<unsigned char>& grid, unsigned char a, unsigned char b);
void gridReplaceValue(VGBase<unsigned int>& grid, unsigned int a, unsigned int b);

}  // namespace tessaro
