/*
 * Maps a source grid onto a target grid through one exact ratio of extents per axis. From a target
 * index and its ratio come the range of source cells it covers and, for averaging, the fraction of
 * each cell. One kernel turns these fractions into a normalised weighted mean; the other uses the
 * bare ranges to copy angles from the first voxel whose colour is flagged. Both kernels flatten
 * slices and rows into one loop index, so threads share the work by target row.
 */
#include "tools/fftsolver/kernels/ResamplingKernels.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"

#include <omp.h>

#include <algorithm>
#include <sstream>

namespace tessaro::fft::kernels {

Fraction resamplingRatio(std::uint64_t source, std::uint64_t target, const std::string& fileName, int axis)
{
    // The fraction library would throw on a zero denominator, and a zero
    // source extent gives 0/0 weights.
    if (source == 0 || target == 0) {
        // The axis must be 0, 1 or 2, as it indexes this table unchecked.
        static const char* const names[3] = {"slice", "row", "column"};
        std::ostringstream text;
        text << "The grid of " << fileName << " can not be resampled: extents " << source << " and " << target
             << " along the " << names[axis] << " axis.";
        fatalInputError(text.str());
    }
    // The ratio counts source cells per target cell: extents 100 and 40 give 5/2, above one when
    // the grid gets coarser.
    return Fraction(source, target);
}

std::uint64_t floorOf(std::uint64_t t, const Fraction& r)
{
    const Fraction p = Fraction(t) * r;
    return p.numerator() / p.denominator();
}

std::uint64_t ceilOf(std::uint64_t t, const Fraction& r)
{
    const Fraction p = Fraction(t) * r;
    // An exact product is not rounded up: 7/2 gives 4, but 6/2 gives 3, so a cell merely touched
    // at its border stays out of the range.
    return p.numerator() / p.denominator() + (p.numerator() % p.denominator() != 0 ? 1 : 0);
}

void overlapOf(std::uint64_t t, const Fraction& r, Overlap& out)
{
    out.first = floorOf(t, r);
    out.end = ceilOf(t + 1, r);
    const std::uint64_t count = out.end - out.first;
    // A positive ratio makes the count at least one, so front() and back() exist. With ratio 3/2,
    // index 1 covers 3/2 to 3: cells 1 and 2, with fractions 1/2 and 1.
    out.fractions.assign(count, Fraction(1));
    out.fractions.front() = Fraction(out.first + 1) - Fraction(t) * r;
    // Must follow the front assignment, which it overwrites when there is one cell. Neither
    // difference can go below zero, which the unsigned fractions could not hold.
    out.fractions.back() = Fraction(t + 1) * r - Fraction(out.end - 1);
}

void FFTImage::overlapAverageKernel(const FieldView& source, const FieldView& target,
                                              std::uint64_t targetRows, std::uint64_t targetColumns,
                                              const std::array<Fraction, 3>& ratios)
{
    // Also keeps the unsigned slice difference from wrapping and the division by targetRows
    // defined.
    if (target.sliceEnd <= target.sliceBegin || targetRows == 0)
        return;
    const std::uint64_t c = source.components;
    // The fraction vectors of each thread, reused from voxel to voxel, on
    // cache lines of their own: they are written for every voxel.
    struct alignas(64) Scratch
    {
        std::array<Overlap, 3> o;
    };
    std::vector<Scratch> scratch(static_cast<std::size_t>(omp_get_max_threads()));
    // Compute-bound: rows go to whichever thread is free. Every target voxel
    // is written by one thread from the source alone, so who took a row
    // does not change a bit.
    const std::uint64_t rowCount = (target.sliceEnd - target.sliceBegin) * targetRows;
    runKernelDynamic(0, rowCount, [&](std::uint64_t row) {
        std::array<Overlap, 3>& o = scratch[static_cast<std::size_t>(omp_get_thread_num())].o;
        // With sliceBegin 4 and 10 rows a slice, row 23 is slice 6, row 3.
        const std::uint64_t t0 = target.sliceBegin + row / targetRows;
        const std::uint64_t t1 = row % targetRows;
        overlapOf(t0, ratios[0], o[0]);
        overlapOf(t1, ratios[1], o[1]);
        for (std::uint64_t t2 = 0; t2 < targetColumns; ++t2) {
            // Only the column overlap changes along a row; the slice and row overlaps above are
            // reused.
            overlapOf(t2, ratios[2], o[2]);
            double* out = target.point(t0, t1, t2);
            std::fill(out, out + c, 0.0);
            double sum = 0.0;
            for (std::uint64_t s0 = o[0].first; s0 < o[0].end; ++s0)
                for (std::uint64_t s1 = o[1].first; s1 < o[1].end; ++s1)
                    for (std::uint64_t s2 = o[2].first; s2 < o[2].end; ++s2) {
                        const Fraction f = o[0].fractions[s0 - o[0].first] * o[1].fractions[s1 - o[1].first] *
                                           o[2].fractions[s2 - o[2].first];
                        // The product stays exact until here, so rounding enters only with the
                        // conversion to double.
                        const double w = static_cast<double>(f.numerator()) / static_cast<double>(f.denominator());
                        sum += w;
                        const double* in = source.point(s0, s1, s2);
                        for (std::uint64_t m = 0; m < c; ++m)
                            out[m] += w * in[m];
                    }
            // Dividing by the summed weights also cancels a lone cell's fraction, which need not
            // be its true overlap: at ratio 1/2, index 1 gets 1 instead of 1/2, a factor common to
            // all terms.
            for (std::uint64_t m = 0; m < c; ++m)
                out[m] /= sum;
        }
    });
}

void EulerAnglesImage::resampleKernel(const FieldView& source, const ByteImageView& originalColours,
                                      const std::bitset<256>& anisotropic, const FieldView& target,
                                      std::uint64_t targetRows, std::uint64_t targetColumns,
                                      const std::array<Fraction, 3>& ratios, std::uint64_t sliceBegin,
                                      std::uint64_t sliceEnd)
{
    const std::uint64_t copied = std::min<std::uint64_t>(source.components, 3);
    if (sliceEnd <= sliceBegin || targetRows == 0)
        return;
    // Rows go to whichever thread is free; each target voxel depends on the
    // source alone.
    const std::uint64_t rowCount = (sliceEnd - sliceBegin) * targetRows;
    runKernelDynamic(0, rowCount, [&](std::uint64_t row) {
        const std::uint64_t t = sliceBegin + row / targetRows;
        const std::uint64_t u = row % targetRows;
        // Cells covered only in part count as whole candidates here; no fractions are needed.
        const std::uint64_t i0 = floorOf(t, ratios[0]), i1 = ceilOf(t + 1, ratios[0]);
        const std::uint64_t j0 = floorOf(u, ratios[1]), j1 = ceilOf(u + 1, ratios[1]);
        for (std::uint64_t v = 0; v < targetColumns; ++v) {
            const std::uint64_t k0 = floorOf(v, ratios[2]), k1 = ceilOf(v + 1, ratios[2]);
            bool found = false;
            for (std::uint64_t i = i0; i < i1 && !found; ++i)
                for (std::uint64_t j = j0; j < j1 && !found; ++j)
                    for (std::uint64_t k = k0; k < k1 && !found; ++k) {
                        // The flag comes from the source voxel's colour, so the colour image is
                        // indexed with source coordinates.
                        if (!anisotropic.test(originalColours.at(i, j, k)))
                            continue;
                        const double* in = source.point(i, j, k);
                        // Without a flagged voxel in the block nothing is written, so the target
                        // must be zeroed before the call.
                        std::copy(in, in + copied, target.point(t, u, v));
                        found = true;
                    }
        }
    });
}

}  // namespace tessaro::fft::kernels
