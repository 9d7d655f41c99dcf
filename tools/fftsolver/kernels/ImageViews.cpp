/*
 * Fills in the strides, slab bounds and size of a single-process FFT field from its extents,
 * without touching the data.
 */
#include "tools/fftsolver/kernels/ImageViews.h"

namespace tessaro::fft {

FieldView fftFieldLayout(double* data, std::uint64_t componentsPerPoint, std::uint64_t nx, std::uint64_t ny,
                         std::uint64_t nz, std::uint64_t pointCount, const double* weights)
{
    FieldView v;
    v.data = data;
    v.componentsPerPoint = componentsPerPoint;
    v.pointCount = pointCount;
    v.weights = weights;
    v.components = componentsPerPoint * pointCount;
    v.rows = ny;
    v.columns = nz;
    v.slices = nx;
    // Room for nz/2 + 1 complex coefficients per row: nz = 4 and nz = 5 both store 6.
    v.storedColumns = 2 * (nz / 2 + 1);
    v.rowStride = v.components * v.storedColumns;
    v.sliceStride = v.rowStride * ny;
    const bool empty = nx == 0 || ny == 0 || nz == 0 || v.components == 0;
    v.size = empty ? 0 : v.sliceStride * nx;
    v.firstSlice = 0;
    // Begin equals end for an empty field, so slab loops run zero times.
    v.sliceBegin = empty ? nx : 0;
    v.sliceEnd = nx;
    return v;
}

}  // namespace tessaro::fft
