#pragma once

// Plain views of the solver's containers as the kernels see them. The
// containers own their storage; a view only points into it and is built by
// the starting operation for the duration of one kernel.

#include <cstdint>

namespace tessaro::fft {

// A contiguous array of `size` elements.
template <typename T>
struct VectorView
{
    T* data = nullptr;
    std::uint64_t size = 0;
};

// A field laid out as a slab of whole slices, z fastest. The double m of
// point l of voxel (global slice i, row j, column k) is
//   data[(i - firstSlice)·sliceStride + j·rowStride + k·components + l·componentsPerPoint + m].
// In Fourier space row j of slice i holds columns/2 + 1 complex coefficients
// per component, components interleaved (see coefficient()).
struct FieldView
{
    double* data = nullptr;
    std::uint64_t size = 0;            // doubles of the whole storage, padding included
    std::uint64_t components = 0;      // doubles per voxel, C = componentsPerPoint · pointCount
    std::uint64_t rows = 0;            // ny
    std::uint64_t storedColumns = 0;   // stored row length in voxels; 2·(nz/2 + 1) for an FFT field
    std::uint64_t sliceStride = 0;     // C · storedColumns · rows
    std::uint64_t rowStride = 0;       // C · storedColumns
    std::uint64_t firstSlice = 0;      // global index of the first stored slice
    std::uint64_t sliceBegin = 0;      // local slab [sliceBegin, sliceEnd); both nx when empty
    std::uint64_t sliceEnd = 0;
    std::uint64_t slices = 0;          // nx
    std::uint64_t columns = 0;         // nz, without padding
    std::uint64_t componentsPerPoint = 0;
    std::uint64_t pointCount = 1;
    const double* weights = nullptr;   // pointCount quadrature weights

    double* point(std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l = 0) const
    {
        return data + (i - firstSlice) * sliceStride + j * rowStride + k * components + l * componentsPerPoint;
    }
    // Real part of component 0 of point l at coefficient (i, j, kc); component
    // m's real part is at [2·m], its imaginary part at [2·m + 1].
    double* coefficient(std::uint64_t i, std::uint64_t j, std::uint64_t kc, std::uint64_t l = 0) const
    {
        return data + (i - firstSlice) * sliceStride + j * rowStride + 2 * kc * components + 2 * l * componentsPerPoint;
    }
    std::uint64_t fourierColumns() const { return columns / 2 + 1; }
    bool emptySlab() const { return sliceBegin >= sliceEnd; }
};

// The view of a whole, single-process FFT field of nx × ny × nz voxels with
// c doubles per point and P points per voxel: padded rows of 2·(nz/2 + 1).
// A zero extent gives an empty field (size 0, slab nx … nx).
FieldView fftFieldLayout(double* data, std::uint64_t componentsPerPoint, std::uint64_t nx, std::uint64_t ny,
                         std::uint64_t nz, std::uint64_t pointCount = 1, const double* weights = nullptr);

// One byte per voxel, addressed like a field with its own strides.
struct ByteImageView
{
    unsigned char* data = nullptr;
    std::uint64_t sliceStride = 0;
    std::uint64_t rowStride = 0;
    std::uint64_t components = 1;
    std::uint64_t firstSlice = 0;
    std::uint64_t sliceBegin = 0;
    std::uint64_t sliceEnd = 0;
    std::uint64_t rows = 0;
    std::uint64_t columns = 0;

    unsigned char& at(std::uint64_t i, std::uint64_t j, std::uint64_t k) const
    {
        return data[(i - firstSlice) * sliceStride + j * rowStride + k * components];
    }
};

}  // namespace tessaro::fft
