/*
 * Scans a whole voxel grid for its maximum, minimum or number of matching voxels, and replaces one
 * value by another. The public overloads for 8- and 32-bit voxels forward to templates in the
 * unnamed namespace, so both widths share one algorithm. The read-only scans hand a lambda to
 * forEachVoxel and gather the result in a captured local; replaceValue has its own loop because it
 * writes. Everything runs on the calling thread.
 */
#include "structure/grid/ops/GridFunctions.h"

#include <algorithm>
#include <limits>

namespace tessaro {

namespace {

template <class T, class F>
void forEachVoxel(const VGBase<T>& grid, F&& f)
{
    for (int z = 0; z < grid.nz(); ++z)
        for (int y = 0; y < grid.ny(); ++y)
            for (int x = 0; x < grid.nx(); ++x)
                f(x, y, z, grid.get(x, y, z));
}

template <class T>
T maxValue(const VGBase<T>& grid)
{
    // 0 is a lower bound only because both instantiations are unsigned; with a signed T, a grid of
    // negative values would give 0.
    T best = 0;
    forEachVoxel(grid, [&](int, int, int, T v) { best = std::max(best, v); });
    return best;
}

template <class T>
T minValue(const VGBase<T>& grid)
{
    T best = std::numeric_limits<T>::max();
    forEachVoxel(grid, [&](int, int, int, T v) { best = std::min(best, v); });
    return best;
}

template <class T>
std::int64_t countIf(const VGBase<T>& grid, const Functor<T>& predicate)
{
    // 64 bits wide, since a large grid can exceed an int: 1300^3 voxels are about 2.2e9.
    std::int64_t n = 0;
    forEachVoxel(grid, [&](int, int, int, T v) { n += predicate.test(v) ? 1 : 0; });
    return n;
}

template <class T>
void replaceValue(VGBase<T>& grid, T a, T b)
{
    for (int z = 0; z < grid.nz(); ++z)
        for (int y = 0; y < grid.ny(); ++y)
            for (int x = 0; x < grid.nx(); ++x)
                if (grid.get(x, y, z) == a)
                    grid.set(x, y, z, b);
}

}  // namespace

unsigned char gridMaxValue(const VGBase<unsigned char>& grid) { return maxValue(grid); }
unsigned int gridMaxValue(const VGBase<unsigned int>& grid) { return maxValue(grid); }
unsigned char gridMinValue(const VGBase<unsigned char>& grid) { return minValue(grid); }
unsigned int gridMinValue(const VGBase<unsigned int>& grid) { return minValue(grid); }

std::int64_t gridCountIf(const VGBase<unsigned char>& grid, const Functor<unsigned char>& predicate)
{
    return countIf(grid, predicate);
}

std::int64_t gridCountIf(const VGBase<unsigned int>& grid, const Functor<unsigned int>& predicate)
{
    return countIf(grid, predicate);
}

void gridReplaceValue(VGBase<unsigned char>& grid, unsigned char a, unsigned char b) { replaceValue(grid, a, b); }
void gridReplaceValue(VGBase<unsigned int>& grid, unsigned int a, unsigned int b) { replaceValue(grid, a, b); }

}  // namespace tessaro
