/*
 * Fills or counts a colour over the slab's slices [sliceBegin, sliceEnd), shared out in blocks of
 * whole slices so that no two blocks touch the same voxel.
 */
#include "tools/fftsolver/kernels/ElementKernels.h"

namespace tessaro::fft {

void colourFillKernel(const ByteImageView& image, unsigned char colour)
{
    runKernel(image.sliceBegin, image.sliceEnd, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i)
            for (std::uint64_t j = 0; j < image.rows; ++j)
                for (std::uint64_t k = 0; k < image.columns; ++k)
                    image.at(i, j, k) = colour;
    });
}

std::uint64_t colourVoxelCountKernel(const ByteImageView& image, unsigned char colour)
{
    // One entry per slice, indexed by the slice's own number i, not by its offset from sliceBegin.
    IndexPartials<std::uint64_t> partials(image.sliceBegin, image.sliceEnd, 0);
    runKernel(image.sliceBegin, image.sliceEnd, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i) {
            // Counted locally, so the shared entry is written once per slice rather than once per
            // voxel.
            std::uint64_t n = 0;
            for (std::uint64_t j = 0; j < image.rows; ++j)
                for (std::uint64_t k = 0; k < image.columns; ++k)
                    n += image.at(i, j, k) == colour ? 1 : 0;
            partials[i] = n;
        }
    });
    return partials.sum();
}

}  // namespace tessaro::fft
