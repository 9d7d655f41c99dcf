#pragma once

// Loop nests shared by the field kernels: the real-space nest over the
// points of a slab and the Fourier nest over the half spectrum, both
// partitioned over the global slices of the slab, and the per-voxel lookup
// of a point's material law.

#include "tools/fftsolver/kernels/ImageViews.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro::fft::kernels {

using Vector6 = std::array<double, 6>;

// The material table as the field kernels see it: the colour image of the
// grid and one law pointer per colour (null: the colour has no law).
template <typename Law>
struct MaterialDispatch
{
    ByteImageView colours;
    Law* const* laws = nullptr;  // 256 entries

    Law* lawOf(std::uint64_t i, std::uint64_t j, std::uint64_t k, unsigned char& colour) const
    {
        colour = colours.at(i, j, k);
        return laws[colour];
    }
};

inline Vector6 load6(const double* p)
{
    return {p[0], p[1], p[2], p[3], p[4], p[5]};
}

// v was just assembled one double at a time; copied one double at a time
// (see detail::sub of the strain kernels for the paired loads this avoids).
inline void store6(const Vector6& v, double* p)
{
    for (int m = 0; m < 6; ++m) {
        double x = v[m];
        asm("" : "+x"(x));
        p[m] = x;
    }
}

// visit(i, j, k, l) for every point of the slab, the slices partitioned.
// The block body is flattened: the per-point visit, with everything it calls
// but the laws' virtual functions, is inlined into the loop nest, where the
// address arithmetic of consecutive points folds into increments (measured
// by the kernels' benchmark).
template <typename Visit>
void forEachPoint(const FieldView& f, Visit&& visit)
{
    runKernel(f.sliceBegin, f.sliceEnd, [&](const Block& b) __attribute__((flatten)) {
        for (std::uint64_t i = b.begin; i < b.end; ++i)
            for (std::uint64_t j = 0; j < f.rows; ++j)
                for (std::uint64_t k = 0; k < f.columns; ++k)
                    for (std::uint64_t l = 0; l < f.pointCount; ++l)
                        visit(i, j, k, l);
    });
}

// Σ over the slab's points of term(i, j, k, l), one partial per slice added
// in slice order: the same bits for every thread count.
template <typename Term>
double sumOverPoints(const FieldView& f, Term&& term)
{
    IndexPartials<double> partials(f.sliceBegin, f.sliceEnd, 0.0);
    runKernel(f.sliceBegin, f.sliceEnd, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i) {
            double s = 0.0;
            for (std::uint64_t j = 0; j < f.rows; ++j)
                for (std::uint64_t k = 0; k < f.columns; ++k)
                    for (std::uint64_t l = 0; l < f.pointCount; ++l)
                        s += term(i, j, k, l);
            partials[i] = s;
        }
    });
    return partials.sum();
}

// Σ over the slab's half spectrum of term(i, j, kc, l), each column weighted
// so that the sum is the one over the whole spectrum of a real field's
// transform: 1 for kc = 0 and for the Nyquist column kc = nz/2 of an even
// nz, 2 for the others (each stands for its conjugate as well). One partial
// per slice added in slice order: the same bits for every thread count.
template <typename Term>
double sumOverHalfSpectrum(const FieldView& f, Term&& term)
{
    const std::uint64_t columns = f.fourierColumns();
    const std::uint64_t nyquist = f.columns % 2 == 0 ? f.columns / 2 : columns;
    IndexPartials<double> partials(f.sliceBegin, f.sliceEnd, 0.0);
    runKernel(f.sliceBegin, f.sliceEnd, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i) {
            double s = 0.0;
            for (std::uint64_t j = 0; j < f.rows; ++j)
                for (std::uint64_t kc = 0; kc < columns; ++kc) {
                    double t = 0.0;
                    for (std::uint64_t l = 0; l < f.pointCount; ++l)
                        t += term(i, j, kc, l);
                    s += kc == 0 || kc == nyquist ? t : 2.0 * t;
                }
            partials[i] = s;
        }
    });
    return partials.sum();
}

// Voxel lengths along slices, rows and columns.
struct VoxelLengths
{
    double h[3] = {1.0, 1.0, 1.0};
};

// The Fourier nest: for every coefficient (i, j, kc) of the slab's half
// spectrum but the zero frequency, visit(i, j, kc, ξ). Per thread, onSlice(ξx)
// and onRow(ξy) run once per slice and row before its coefficients, so the
// per-axis work of an operator is done once per slice and row; `thread`
// builds the thread's scratch once per region and is passed to every call.
template <typename MakeScratch, typename OnSlice, typename OnRow, typename Visit>
void forEachCoefficient(const FieldView& f, const VoxelLengths& lengths, MakeScratch&& makeScratch, OnSlice&& onSlice,
                        OnRow&& onRow, Visit&& visit)
{
    runKernel(f.sliceBegin, f.sliceEnd, [&](const Block& b) {
        auto scratch = makeScratch();
        // ξz of every column, once per thread: two divisions fewer per coefficient.
        std::vector<double> columnWaves(f.fourierColumns());
        for (std::uint64_t kc = 0; kc < columnWaves.size(); ++kc)
            columnWaves[kc] = FrequencySymbols::waveNumber(kc, f.columns) / lengths.h[2];
        double xi[3];
        for (std::uint64_t i = b.begin; i < b.end; ++i) {
            xi[0] = FrequencySymbols::waveNumber(i, f.slices) / lengths.h[0];
            onSlice(scratch, xi);
            for (std::uint64_t j = 0; j < f.rows; ++j) {
                xi[1] = FrequencySymbols::waveNumber(j, f.rows) / lengths.h[1];
                onRow(scratch, xi);
                for (std::uint64_t kc = 0; kc < columnWaves.size(); ++kc) {
                    if (i == 0 && j == 0 && kc == 0)
                        continue;
                    xi[2] = columnWaves[kc];
                    visit(scratch, i, j, kc, xi);
                }
            }
        }
    });
}

}  // namespace tessaro::fft::kernels
