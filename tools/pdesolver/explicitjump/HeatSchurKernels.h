#pragma once

#include <cstdint>

// Loops of the explicit-jump operators over plain arrays: no allocation, no
// logging, no exceptions.
namespace tessaro::pdesolver::kernels {

// Zeros both doubles of every cell of a two-double-per-cell buffer (the
// layout of the Poisson solver's buffer).
void clearCells(double* field, std::int64_t cells);

// The heat operator's field is one double per cell at the cell's slot in
// the padded FFT volume; from and to hold those slots.
//
// Adds -v[f] * weight to field[from[f]] and field[to[f]] for the faces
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
// Subtracts value from field[0..count).
void subtractFromCells(double* field, std::int64_t count, double value);

// out[f] = x[f] - (w[to[f]] - w[from[f]]) * coefficient[f] over all faces.
void faceResidual(double* out, const double* x, const double* field, const double* coefficient,
                  const std::int64_t* from, const std::int64_t* to, std::int64_t faces);

} // namespace tessaro::pdesolver::kernels
