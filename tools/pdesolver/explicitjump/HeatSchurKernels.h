#pragma once

#include <cstdint>

// Loops of the explicit-jump heat operator over plain arrays: no allocation,
// no logging, no exceptions. The field holds two doubles per cell, the value
// first (the layout of the Poisson solver's buffer).
namespace tessaro::pdesolver::kernels {

// Zeros both doubles of every cell.
void clearCells(double* field, std::int64_t cells);

// Adds -v[f] * weight to the value of cells from[f] and to[f] for the faces
// of one axis group. planeStart (planes + 1 entries) gives the first face of
// every z-plane of from cells. With sameLayer the to cells lie in the same
// plane (x and y faces), otherwise in the next one (z faces), which a second
// pass visits. Planes run in parallel and every cell receives its terms in a
// fixed order, so the sums never depend on the thread count.
void spreadFaces(double* field, const double* v, const std::int64_t* from, const std::int64_t* to,
                 const std::int64_t* planeStart, std::int64_t planes, bool sameLayer, double weight);

// Sum of v[0..count): 64 fixed chunks, each in index order, the chunk sums
// in chunk order, whatever the thread count.
double sumValues(const double* v, std::int64_t count);
void subtractFromCells(double* field, std::int64_t cells, double value);

// out[f] = x[f] - (w[to[f]] - w[from[f]]) * coefficient[f] over all faces.
void faceResidual(double* out, const double* x, const double* field, const double* coefficient,
                  const std::int64_t* from, const std::int64_t* to, std::int64_t faces);

} // namespace tessaro::pdesolver::kernels
