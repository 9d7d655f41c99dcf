#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace tessaro {

// Parameters and working data of the non-local means filter. The block edge
// B is 32, or the smallest power of two from 64 on that is at least
// 3 (P + W), so that a block's interior B - 2 (P + W) is at least a third of it.
struct NLMFilterParams
{
    NLMFilterParams(int patchRadius, int windowRadius, double strength);

    int patchRadius = 0;   // P, voxels to each side
    int windowRadius = 0;  // W, voxels to each side
    double strength = 1.0; // h
    int blockSize = 32;    // B
    // The 3D path's result, x fastest, and the image's extents.
    std::vector<std::uint16_t> output;
    int nx = 0, ny = 0, nz = 0;
};

// Inclusive voxel bounds of one cube of the 3D path; they reach up to P + W
// beyond the image.
struct NLMBlock
{
    std::int32_t x0, y0, z0, x1, y1, z1;
};

// Every voxel of the current image becomes the mean of the unfiltered values
// in its (2W+1)^n search window, weighted by exp(-D / h^2 * 2^-16) (2^-32 for
// 16-bit 3D images), D the summed squared difference of the (2P+1)^n patches
// of a Gauss-smoothed copy (radius P, sigma (2P+1)/4). One-slice images take
// the 2D path in double precision, whose border band of P + W keeps the
// smoothed values; others the 3D path over mirrored, overlapping blocks in
// single precision. Store convention: the input becomes the previous image;
// false after a cancel with the input restored. Parallel over rows or blocks;
// the result does not depend on the thread count.
bool nlmFilter(NLMFilterParams& params, QString& error);
// The blocks for the current image; their interiors cover it exactly once.
std::vector<NLMBlock> nlmBlocks(const NLMFilterParams& params);
bool nlmFilter2D(NLMFilterParams& params, QString& error);
bool nlmFilter3D(NLMFilterParams& params, const std::vector<NLMBlock>& blocks, QString& error);

}  // namespace tessaro
