#pragma once

#include <cstdint>

// Loops of the spectral Poisson solvers over plain arrays: no allocation, no
// logging, no exceptions. Each output element is written by one thread in a
// fixed order, so the results do not depend on the thread count.
namespace tessaro::pdesolver::kernels {

// x-fastest linear index of (x, y, z) in a grid of rowLength x rowCount x ...
inline std::int64_t gridIndex(std::int64_t x, std::int64_t y, std::int64_t z,
                              std::int64_t rowLength, std::int64_t rowCount)
{
    return x + rowLength * (y + rowCount * z);
}

void clearValues(double* data, std::int64_t count);
// Zeroes columns x >= nx and rows y >= ny of each of the nz padded planes.
void clearPadding(double* data, std::int64_t px, std::int64_t py, std::int64_t nx,
                  std::int64_t ny, std::int64_t nz);

// data (row length px, px*py per plane) += the periodic divergence of the
// face velocities u, v, w (unpadded nx*ny*nz arrays, lower faces).
void addDivergence(double* data, std::int64_t px, std::int64_t py, const double* u,
                   const double* v, const double* w, std::int64_t nx, std::int64_t ny,
                   std::int64_t nz, double hx, double hy, double hz);

// Counts NaN and infinite values in the nx*ny*nz region of a padded volume
// and flushes subnormal values there to zero.
std::int64_t screenNonFinite(double* data, std::int64_t px, std::int64_t py, std::int64_t nx,
                             std::int64_t ny, std::int64_t nz);
// The same on the calling thread alone, for use inside a parallel loop.
std::int64_t screenSerial(double* data, std::int64_t px, std::int64_t py, std::int64_t nx,
                          std::int64_t ny, std::int64_t nz);

// Copies row `row` of every plane into line (plane p at line + p*px), and back.
void gatherRow(const double* data, double* line, std::int64_t px, std::int64_t py,
               std::int64_t pz, std::int64_t row);
// stream writes the whole cache lines of the volume with streaming stores,
// for a volume far beyond the caches: its lines are then not fetched only
// to be overwritten (a third of the row pass's traffic). The same values
// either way; the stores are fenced before the call returns.
void scatterRow(double* data, const double* line, std::int64_t px, std::int64_t py,
                std::int64_t pz, std::int64_t row, bool stream = false);
// gatherRow and scatterRow of the part of the row from double `first` on,
// `width` doubles of every plane (line stride width).
void gatherRowPart(const double* data, double* line, std::int64_t px, std::int64_t py, std::int64_t pz,
                   std::int64_t row, std::int64_t first, std::int64_t width);
void scatterRowPart(double* data, const double* line, std::int64_t px, std::int64_t py, std::int64_t pz,
                    std::int64_t row, std::int64_t first, std::int64_t width, bool stream = false);
// The same copies with the screen of screenSerial on the first nx values of
// each plane's row, done while the row is in cache: the gather screens the
// copy (as if the volume's row were screened first), the scatter screens the
// line before it copies. Both return the count of NaN and infinite values.
std::int64_t gatherRowScreened(const double* data, double* line, std::int64_t px, std::int64_t py,
                               std::int64_t pz, std::int64_t row, std::int64_t nx);
std::int64_t scatterRowScreened(double* data, double* line, std::int64_t px, std::int64_t py,
                                std::int64_t pz, std::int64_t row, std::int64_t nx, bool stream = false);

// Reads one value of every cache line of data[0, count) in order and
// discards it: a plane that the row pass streamed out to memory comes back
// at the sequential rate, where the transforms' strided first reads would
// wait for each line in turn.
void touchLines(const double* data, std::int64_t count);

// The length-1 transform along y of a sine-transformed slab, which the FFT
// library cannot plan in place: value e moves to the real part of pair e and
// back. n values; the slab must hold 2*n doubles.
void spreadToPairs(double* slab, std::int64_t n);
void gatherFromPairs(double* slab, std::int64_t n);

// Divides the complex pairs of a gathered row: pair j/2 of plane p by
// eigenZ[p] + eigenY + eigenX[j/2]; a sum of exactly zero leaves the pair.
void divideRow(double* line, std::int64_t px, std::int64_t pz, const double* eigenZ,
               double eigenY, const double* eigenX);

// Divides slot (kx, ky, kz) = both doubles at 2*(kx + nx*(ky + ny*kz)) by
// eigenX[kx] + eigenY[ky] + eigenZ[kz] for kx < countX, ky < countY,
// kz < countZ; a sum of exactly zero divides by one. On the calling thread:
// the callers divide one plane or one gathered row per task.
void divideSlots(double* buffer, std::int64_t nx, std::int64_t ny, const double* eigenX,
                 std::int64_t countX, const double* eigenY, std::int64_t countY,
                 const double* eigenZ, std::int64_t countZ);

} // namespace tessaro::pdesolver::kernels
