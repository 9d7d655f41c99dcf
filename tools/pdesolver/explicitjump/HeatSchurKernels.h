#pragma once

#include <cstdint>

// Loops of the explicit-jump operators over plain arrays: no allocation, no
// logging, no exceptions.
namespace tessaro::pdesolver::kernels {

// Zeros both doubles of every cell of a two-double-per-cell buffer (the
// layout of the Poisson solver's buffer).
void clearCells(double* field, std::int64_t cells);

// The heat operator's field is one double per cell at the cell's slot in
// the padded FFT volume (planeDoubles per z-plane); from and to hold those
// slots, 32-bit where the volume allows (half the bytes each pass reads),
// 64-bit otherwise: both forms do the same arithmetic.
//
// The source of one operator application in one pass over the field: every
// plane p is cleared, then gets -v[f] * weight[d] at from[f] and to[f] for
// the x and y faces of plane p, at from[f] for the z faces of plane p and at
// to[f] for the z faces of plane p - 1 (wrapped), which end in plane p; with
// centre set, mean is subtracted last (padding included: the transforms
// never read it). planeStart[d] (planes + 1 entries) gives the first face of
// every plane in axis group d. Each cell receives its terms in that fixed
// order and each plane is written by one thread, so the sums never depend
// on the thread count.
void spreadSource(double* field, std::int64_t planeDoubles, std::int64_t planes, const double* v,
                  const std::int64_t* from, const std::int64_t* to,
                  const std::int64_t* const planeStart[3], const double weight[3], bool centre,
                  double mean);
void spreadSource(double* field, std::int64_t planeDoubles, std::int64_t planes, const double* v,
                  const std::uint32_t* from, const std::uint32_t* to,
                  const std::int64_t* const planeStart[3], const double weight[3], bool centre,
                  double mean);

// Plane p of spreadSource alone, on the calling thread: the same terms in
// the same order, so the same bits.
void spreadSourcePlane(double* field, std::int64_t planeDoubles, std::int64_t planes, std::int64_t p,
                       const double* v, const std::int64_t* from, const std::int64_t* to,
                       const std::int64_t* const planeStart[3], const double weight[3], bool centre,
                       double mean);
void spreadSourcePlane(double* field, std::int64_t planeDoubles, std::int64_t planes, std::int64_t p,
                       const double* v, const std::uint32_t* from, const std::uint32_t* to,
                       const std::int64_t* const planeStart[3], const double weight[3], bool centre,
                       double mean);

// Sum of v[0..count): 64 fixed chunks, each in index order, the chunk sums
// in chunk order, whatever the thread count.
double sumValues(const double* v, std::int64_t count);

// sums[k] = sumValues(v + first[k], count[k]) for the three ranges k, bit for
// bit, in one parallel loop.
void sumThreeRanges(const double* v, const std::int64_t first[3], const std::int64_t count[3], double sums[3]);

// out[f] = x[f] - (w[to[f]] - w[from[f]]) * coefficient[f] over all faces,
// plane by plane and within a plane by bands of rows (rowDoubles per row,
// rows per plane), the three axis groups of a band in turn (planeStart as
// for spreadSource): the field values a band's faces read stay in cache
// from one group to the next instead of being loaded once per group.
void faceResidual(double* out, const double* x, const double* field, const double* coefficient,
                  const std::int64_t* from, const std::int64_t* to,
                  const std::int64_t* const planeStart[3], std::int64_t planes, std::int64_t planeDoubles,
                  std::int64_t rowDoubles, std::int64_t rows);
void faceResidual(double* out, const double* x, const double* field, const double* coefficient,
                  const std::uint32_t* from, const std::uint32_t* to,
                  const std::int64_t* const planeStart[3], std::int64_t planes, std::int64_t planeDoubles,
                  std::int64_t rowDoubles, std::int64_t rows);

// The faces of faceResidual in pieces, on the calling thread: the x and y
// faces of plane p (whose cells lie in plane p), and the z faces of plane p
// (from plane p to plane p + 1, or plane 0 after the last). With stream set
// the cache lines of out wholly inside a range are written with streaming
// stores (the same values; for an out far beyond the caches).
void faceResidualInPlane(double* out, const double* x, const double* field, const double* coefficient,
                         const std::int64_t* from, const std::int64_t* to,
                         const std::int64_t* const planeStart[3], std::int64_t p, bool stream = false);
void faceResidualAcross(double* out, const double* x, const double* field, const double* coefficient,
                        const std::int64_t* from, const std::int64_t* to,
                        const std::int64_t* const planeStart[3], std::int64_t p, bool stream = false);
void faceResidualInPlane(double* out, const double* x, const double* field, const double* coefficient,
                         const std::uint32_t* from, const std::uint32_t* to,
                         const std::int64_t* const planeStart[3], std::int64_t p, bool stream = false);
void faceResidualAcross(double* out, const double* x, const double* field, const double* coefficient,
                        const std::uint32_t* from, const std::uint32_t* to,
                        const std::int64_t* const planeStart[3], std::int64_t p, bool stream = false);

} // namespace tessaro::pdesolver::kernels
