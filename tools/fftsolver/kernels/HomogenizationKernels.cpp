/*
 * Sums weighted field values slice by slice over a slab, one colour or a centred box, and
 * multiplies a field in memory with one read back from disk. homogenizationBox turns relative
 * sizes into index ranges clipped to the slab, and the box sums loop over them as they stand. The
 * in-memory sums go through sliceSums, the stored product through storedSum, which gives each
 * thread its own reader.
 */
#include "tools/fftsolver/kernels/HomogenizationKernels.h"

#include "tools/fftsolver/input/FatalInputError.h"

#include <algorithm>
#include <sstream>

namespace tessaro::fft::kernels {

HomogenizationBox homogenizationBox(const std::uint64_t extents[3], bool useSubvolume, const double sizes[3],
                                    std::uint64_t sliceBegin, std::uint64_t sliceEnd,
                                    const std::array<std::string, 3>& keys)
{
    std::uint64_t b[3] = {0, 0, 0};
    if (useSubvolume)
        for (int a = 0; a < 3; ++a) {
            // A negative size turned unsigned is undefined, and 0 on an even
            // axis leaves an empty box whose voxel count divides later.
            if (!(sizes[a] > 0.0 && sizes[a] <= 1.0)) {
                // The negated test also catches NaN, for which both comparisons are false.
                std::ostringstream text;
                text << keys[std::size_t(a)] << " must lie in (0, 1], found " << sizes[a];
                fatalInputError(text.str());
            }
            // The cast rounds the margin down, so the box rounds up: n = 10 and s = 0.5 give 2.5,
            // hence b = 2 and [2, 8), six voxels rather than five.
            b[a] = static_cast<std::uint64_t>((1.0 - sizes[a]) * 0.5 * static_cast<double>(extents[a]));
        }
    HomogenizationBox box;
    box.x0 = std::max(b[0], sliceBegin);
    box.x1 = std::min(sliceEnd, extents[0] - b[0]);
    // A slab outside the box, say slices [0, 1) against [2, 8), gives x0 = 2 and x1 = 1; the range
    // is made empty so that the unsigned x1 − x0 cannot wrap.
    if (box.x1 < box.x0)
        box.x1 = box.x0;
    box.y0 = b[1];
    box.y1 = extents[1] - b[1];
    box.z0 = b[2];
    box.z1 = extents[2] - b[2];
    // Taken from the margins, not from x0 and x1, so every slab gets the same count.
    box.voxels = static_cast<double>(extents[0] - 2 * b[0]) * static_cast<double>(extents[1] - 2 * b[1]) *
                 static_cast<double>(extents[2] - 2 * b[2]);
    return box;
}

namespace {
// Each slice writes only its own partial, so blocks need no lock and a slice's sum does not depend
// on how the range is split.
template <typename Voxel>
double sliceSums(std::uint64_t begin, std::uint64_t end, Voxel&& perSlice)
{
    IndexPartials<double> partials(begin, end, 0.0);
    runKernel(begin, end, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i)
            partials[i] = perSlice(i);
    });
    return partials.sum();
}
}  // namespace

double Homogenization::slabComponentSumKernel(const FieldView& self, std::uint64_t rowCount,
                                              std::uint64_t columnCount, std::uint64_t m)
{
    return sliceSums(self.sliceBegin, self.sliceEnd, [&](std::uint64_t i) {
        double s = 0.0;
        for (std::uint64_t j = 0; j < rowCount; ++j)
            for (std::uint64_t k = 0; k < columnCount; ++k)
                s += ElasticityImage::weightedComponentSum(self, m, i, j, k);
        return s;
    });
}

double Homogenization::colourComponentSumKernel(const FieldView& self, const ByteImageView& colours,
                                                std::uint64_t rowCount, std::uint64_t columnCount,
                                                unsigned char colour, std::uint64_t m)
{
    return sliceSums(self.sliceBegin, self.sliceEnd, [&](std::uint64_t i) {
        double s = 0.0;
        for (std::uint64_t j = 0; j < rowCount; ++j)
            for (std::uint64_t k = 0; k < columnCount; ++k)
                if (colours.at(i, j, k) == colour)
                    s += ElasticityImage::weightedComponentSum(self, m, i, j, k);
        return s;
    });
}

double Homogenization::subvolumeComponentSumKernel(const FieldView& self, const HomogenizationBox& box,
                                                   std::uint64_t m)
{
    return sliceSums(box.x0, box.x1, [&](std::uint64_t i) {
        double s = 0.0;
        for (std::uint64_t j = box.y0; j < box.y1; ++j)
            for (std::uint64_t k = box.z0; k < box.z1; ++k)
                s += ElasticityImage::weightedComponentSum(self, m, i, j, k);
        return s;
    });
}

double Homogenization::storedFieldProductKernel(const FieldView& self, const HomogenizationBox& box,
                                                const StoredField& stored)
{
    // The shears get no factor 2, so this is the full tensor contraction only if one of the two
    // fields carries engineering shears.
    return storedSum(self, box, stored, [&](FilesystemImage& reader, std::uint64_t i, std::uint64_t j, std::uint64_t k) {
        double s = 0.0;
        for (std::uint64_t l = 0; l < self.pointCount; ++l)
            for (std::uint64_t m = 0; m < 6; ++m)
                s += reader.read(i, j, k, l, m) * self.point(i, j, k, l)[m] * self.weights[l];
        return s;
    });
}

}  // namespace tessaro::fft::kernels
