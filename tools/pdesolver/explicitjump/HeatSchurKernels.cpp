#include "tools/pdesolver/explicitjump/HeatSchurKernels.h"
#include "tools/pdesolver/explicitjump/ChunkedSum.h"

namespace tessaro::pdesolver::kernels {

constexpr std::int64_t parallelThreshold = kernelParallelThreshold;

void clearCells(double* field, std::int64_t cells)
{
#pragma omp parallel for schedule(static) if (cells > parallelThreshold)
    for (std::int64_t i = 0; i < 2 * cells; ++i)
        field[i] = 0.0;
}

void spreadFaces(double* field, const double* v, const std::int64_t* from, const std::int64_t* to,
                 const std::int64_t* planeStart, std::int64_t planes, bool sameLayer, double weight)
{
    if (sameLayer) {
#pragma omp parallel for schedule(static) if (planeStart[planes] - planeStart[0] > parallelThreshold)
        for (std::int64_t p = 0; p < planes; ++p) {
            for (std::int64_t f = planeStart[p]; f < planeStart[p + 1]; ++f) {
                const double amount = -v[f] * weight;
                field[from[f]] += amount;
                field[to[f]] += amount;
            }
        }
        return;
    }
    // The to cells of plane p's faces all lie in one other plane, so either
    // pass touches each plane from one thread only.
#pragma omp parallel for schedule(static) if (planeStart[planes] - planeStart[0] > parallelThreshold)
    for (std::int64_t p = 0; p < planes; ++p) {
        for (std::int64_t f = planeStart[p]; f < planeStart[p + 1]; ++f)
            field[from[f]] -= v[f] * weight;
    }
#pragma omp parallel for schedule(static) if (planeStart[planes] - planeStart[0] > parallelThreshold)
    for (std::int64_t p = 0; p < planes; ++p) {
        for (std::int64_t f = planeStart[p]; f < planeStart[p + 1]; ++f)
            field[to[f]] -= v[f] * weight;
    }
}

double sumValues(const double* v, std::int64_t count)
{
    return chunkedSum(count, [v](std::int64_t i) { return v[i]; });
}

void subtractFromCells(double* field, std::int64_t count, double value)
{
#pragma omp parallel for schedule(static) if (count > parallelThreshold)
    for (std::int64_t i = 0; i < count; ++i)
        field[i] -= value;
}

void faceResidual(double* out, const double* x, const double* field, const double* coefficient,
                  const std::int64_t* from, const std::int64_t* to, std::int64_t faces)
{
#pragma omp parallel for schedule(static) if (faces > parallelThreshold)
    for (std::int64_t f = 0; f < faces; ++f)
        out[f] = x[f] - (field[to[f]] - field[from[f]]) * coefficient[f];
}

} // namespace tessaro::pdesolver::kernels
