#pragma once

// The conjugate gradient passes' row kernels for one point of six values a
// voxel, in AVX2 lanes where the processor has them ("avx2" without "fma":
// nothing contracted): the element updates four values at a time, and the
// weighted sums four voxels at a time, each voxel's six-term sum in its
// order in its own lane, the voxels' terms then added as the scalar loops
// add them. The same bits.

#include <cstdint>

namespace tessaro::fft {

// True where the processor runs the lane form.
bool productLanesAvailable();

// The conjugate gradient's row updates, four values at a time:
// r = alpha w + r; then x = alpha p + x and p = beta p + -1 r.
void residualUpdateLanes(double* r, const double* w, double alpha, std::uint64_t n);
void iterateUpdateLanes(double* x, double* p, const double* r, double alpha, double beta, std::uint64_t n);
// The two halves of iterateUpdateLanes apart: x = alpha p + x; p = beta p + -1 r.
void solutionUpdateLanes(double* x, const double* p, double alpha, std::uint64_t n);
void directionUpdateLanes(double* p, const double* r, double beta, std::uint64_t n);

// s += Σ weight <x, x> over the voxels (each voxel's six squares summed in
// order from zero), the lanes' terms added in voxel order.
void addRowNormLanes(const double* x, std::uint64_t voxels, double weight, double& s);

// The component sum's row form: each voxel's squares in pairs
// ((x0² + x1²) + (x2² + x3²)) + (x4² + x5²), times weight, into the lane of
// its index modulo four; s += (lane 0 + lane 1) + (lane 2 + lane 3).
void addRowSquaresLanes(const double* x, std::uint64_t voxels, double weight, double& s);

}  // namespace tessaro::fft
