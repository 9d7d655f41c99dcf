#pragma once

// Resampling of fields onto the solver's grid: exact overlap averages of
// the source voxels a target voxel covers, and the Euler-angle transfer
// that copies the angles of the first anisotropic source voxel. Ratios are
// exact fractions of unsigned 64-bit integers.

#include "tools/fftsolver/kernels/ImageViews.h"

#include <boost/rational.hpp>

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaro::fft::kernels {

using Fraction = boost::rational<std::uint64_t>;

// source / target, reduced. A zero extent on either side is fatal, naming
// the file: "The grid of <file> can not be resampled: extents <source> and
// <target> along the <axis> axis."
Fraction resamplingRatio(std::uint64_t source, std::uint64_t target, const std::string& fileName, int axis);

// The source cells a target index t covers at ratio r: [first, end) and one
// exact fraction per cell: 1 inside, (first + 1) − t·r for the first cell,
// (t + 1)·r − (end − 1) for the last (the latter when there is only one).
struct Overlap
{
    std::uint64_t first = 0;
    std::uint64_t end = 0;
    std::vector<Fraction> fractions;
};
void overlapOf(std::uint64_t t, const Fraction& r, Overlap& out);

// ⌊t·r⌋ and ⌈t·r⌉ of exact products.
std::uint64_t floorOf(std::uint64_t t, const Fraction& r);
std::uint64_t ceilOf(std::uint64_t t, const Fraction& r);

struct FFTImage
{
    // Every target voxel of the slab (columns < targetColumns) becomes the
    // overlap-weighted mean of the source voxels its box covers.
    static void overlapAverageKernel(const FieldView& source, const FieldView& target, std::uint64_t targetRows,
                                     std::uint64_t targetColumns, const std::array<Fraction, 3>& ratios);
};

struct EulerAnglesImage
{
    // Target voxel (t, u, v) of slices [sliceBegin, sliceEnd) takes
    // components 0 … min(C, 3) − 1 of the first source voxel of its block,
    // scanned slice, row, column, whose colour in the input grid's colour
    // image is flagged anisotropic; otherwise it keeps its zeros.
    static void resampleKernel(const FieldView& source, const ByteImageView& originalColours,
                               const std::bitset<256>& anisotropic, const FieldView& target, std::uint64_t targetRows,
                               std::uint64_t targetColumns, const std::array<Fraction, 3>& ratios,
                               std::uint64_t sliceBegin, std::uint64_t sliceEnd);
};

}  // namespace tessaro::fft::kernels
