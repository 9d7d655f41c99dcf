#pragma once

// The plain isotropic polarization tau = C(colour) e - C0 e of one row of
// six-component voxels, one voxel at a time in AVX2 lanes: the three normal
// rows of the stiffness side by side (one lane each), then the three shears.
// Each lane takes the scalar form's products and sums in their order (no
// fused products), so the values are the scalar row's bit for bit, in about
// a third of its instructions.

#include <cstdint>
#include <vector>

namespace tessaro::fft {

// A colour's stiffness by columns of its normal block (lane m row m) and
// its shear diagonal, a fourth lane of padding each.
struct IsotropicLanes
{
    alignas(32) double column[3][4];
    alignas(32) double shear[4];
};

// From the normal block row by row (9 entries) and the shear diagonal.
IsotropicLanes isotropicLanesOf(const double normal[9], const double shear[3]);

// True where the processor runs the lane form.
bool polarizationLanesAvailable();

// `columns` voxels: strains at e (six a voxel), colours one a voxel, the
// polarization to out (six a voxel). Without the lane form the scalar one.
void isotropicPolarizationRowLanes(const double* e, const unsigned char* colours, const IsotropicLanes* table,
                                   double lambda0, double mu0, std::uint64_t columns, double* out);

// The scalar form: for each voxel r_m = sum of normal[3m + n] e_n (from 0,
// in n order), tau_m = r_m - (lambda0 (e0 + e1 + e2) + 2 mu0 e_m), the
// shears tau = shear e - mu0 e.
void isotropicPolarizationRowPlain(const double* e, const unsigned char* colours, const IsotropicLanes* table,
                                   double lambda0, double mu0, std::uint64_t columns, double* out);

}  // namespace tessaro::fft
