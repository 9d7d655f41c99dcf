#pragma once

// Reductions of the post-processing operations: component sums over the
// slab, one colour or the homogenisation sub-volume, and products with
// fields stored on disk by earlier load cases. Every sum keeps one partial
// per slice, added in slice order; each thread reads the stored files
// forward through its own reader.

#include "tools/fftsolver/kernels/ElasticityImageKernels.h"
#include "tools/fftsolver/kernels/FilesystemImage.h"
#include "tools/fftsolver/kernels/PointLoops.h"

#include <array>
#include <bitset>
#include <optional>
#include <string>

namespace tessaro::fft::kernels {

// The homogenisation box: slices [x0, x1) clipped to the slab, rows [y0, y1),
// columns [z0, z1); `voxels` is the unclipped box's voxel count.
struct HomogenizationBox
{
    std::uint64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0, z0 = 0, z1 = 0;
    double voxels = 0.0;
};

// Per axis b = ⌊(1 − s)·0.5·n⌋ and the range [b, n − b) when the sub-volume
// is used, the whole axis otherwise. A relative size outside (0, 1] is fatal
// naming its key (keys: those of the X, Y and Z sizes).
HomogenizationBox homogenizationBox(const std::uint64_t extents[3], bool useSubvolume, const double sizes[3],
                                    std::uint64_t sliceBegin, std::uint64_t sliceEnd,
                                    const std::array<std::string, 3>& keys);

// A stored field: its layout and one or two file names.
struct StoredField
{
    std::string firstFile;
    std::string secondFile;
    FilesystemImage::Layout layout;
};

struct Homogenization
{
    // Σ over the slab (rows < rowCount, columns < columnCount) of the
    // weighted value of component m.
    static double slabComponentSumKernel(const FieldView& self, std::uint64_t rowCount, std::uint64_t columnCount,
                                         std::uint64_t m);
    // The same over the voxels of one colour.
    static double colourComponentSumKernel(const FieldView& self, const ByteImageView& colours,
                                           std::uint64_t rowCount, std::uint64_t columnCount, unsigned char colour,
                                           std::uint64_t m);
    // Σ over the box of the weighted value of component m.
    static double subvolumeComponentSumKernel(const FieldView& self, const HomogenizationBox& box, std::uint64_t m);
    // Σ over the box, points and components 0 … 5 of w_l · x · y, y the stored value.
    static double storedFieldProductKernel(const FieldView& self, const HomogenizationBox& box,
                                           const StoredField& stored);
    // The same with the term α·x·y·w_l, only on voxels whose colour is in the
    // set (and only when P is not 0); alpha() is asked for every term.
    template <typename Alpha>
    static double regularizationProductKernel(const FieldView& self, const ByteImageView& colours,
                                              const HomogenizationBox& box, const std::bitset<256>& colourSet,
                                              const StoredField& stored, Alpha&& alpha)
    {
        return storedSum(self, box, stored, [&](FilesystemImage& reader, std::uint64_t i, std::uint64_t j,
                                                std::uint64_t k) {
            double s = 0.0;
            if (self.pointCount == 0 || !colourSet.test(colours.at(i, j, k)))
                return s;
            for (std::uint64_t l = 0; l < self.pointCount; ++l)
                for (std::uint64_t m = 0; m < 6; ++m)
                    s += alpha() * self.point(i, j, k, l)[m] * reader.read(i, j, k, l, m) * self.weights[l];
            return s;
        });
    }

    // The two energy sums of the polarization and eigenstrain fields: per
    // point and half h ∈ {0, 3}: S1 += Σ_m w·x·y over components h … h + 2;
    // v = (x of the half, y of the half); r = response(law, colour, l, i, j, k, v);
    // q = referenceResponse(r); S2 += w·(v0·q3 + v1·q4 + v2·q5).
    template <typename Law, typename Response, typename ReferenceResponse>
    static std::array<double, 2> storedFieldEnergyKernel(const FieldView& self, const MaterialDispatch<Law>& materials,
                                                         const HomogenizationBox& box, const StoredField& stored,
                                                         Response&& response, ReferenceResponse&& referenceResponse)
    {
        IndexPartials<std::array<double, 2>> partials(box.x0, box.x1, {0.0, 0.0});
        runStored(box, stored, [&](FilesystemImage& reader, std::uint64_t i) {
            std::array<double, 2> s{0.0, 0.0};
            for (std::uint64_t j = box.y0; j < box.y1; ++j)
                for (std::uint64_t k = box.z0; k < box.z1; ++k) {
                    unsigned char colour;
                    Law* law = materials.lawOf(i, j, k, colour);
                    for (std::uint64_t l = 0; l < self.pointCount; ++l)
                        for (std::uint64_t h : {0u, 3u}) {
                            Vector6 v;
                            for (std::uint64_t m = 0; m < 3; ++m) {
                                const double x = self.point(i, j, k, l)[h + m];
                                const double y = reader.read(i, j, k, l, h + m);
                                s[0] += y * x * self.weights[l];
                                v[m] = x;
                                v[3 + m] = y;
                            }
                            Vector6 r, q;
                            response(law, colour, l, i, j, k, v, r);
                            referenceResponse(r, q);
                            s[1] += self.weights[l] * (v[0] * q[3] + v[1] * q[4] + v[2] * q[5]);
                        }
                }
            partials[i] = s;
        });
        std::array<double, 2> total{0.0, 0.0};
        for (std::uint64_t i = box.x0; i < box.x1; ++i) {
            total[0] += partials[i][0];
            total[1] += partials[i][1];
        }
        return total;
    }

private:
    // Every thread builds its reader, even for an empty block or box, so a
    // missing file is noticed on every process.
    template <typename PerSlice>
    static void runStored(const HomogenizationBox& box, const StoredField& stored, PerSlice&& perSlice)
    {
        RegionFailure failure;
#pragma omp parallel
        {
            try {
                FilesystemImage reader(stored.firstFile, stored.layout, stored.secondFile);
                const Block b = staticBlock(box.x0, box.x1, omp_get_thread_num(), omp_get_num_threads());
                for (std::uint64_t i = b.begin; i < b.end; ++i)
                    perSlice(reader, i);
            } catch (...) {
                failure.captureCurrentException();
            }
        }
        failure.report();
    }

    template <typename PerVoxel>
    static double storedSum(const FieldView& self, const HomogenizationBox& box, const StoredField& stored,
                            PerVoxel&& perVoxel)
    {
        (void)self;
        IndexPartials<double> partials(box.x0, box.x1, 0.0);
        runStored(box, stored, [&](FilesystemImage& reader, std::uint64_t i) {
            double s = 0.0;
            for (std::uint64_t j = box.y0; j < box.y1; ++j)
                for (std::uint64_t k = box.z0; k < box.z1; ++k)
                    s += perVoxel(reader, i, j, k);
            partials[i] = s;
        });
        return partials.sum();
    }
};

}  // namespace tessaro::fft::kernels
