#pragma once

// The mean value every integration point takes when a load step prescribes
// some components as strain and the others as stress, in a load coordinate
// system M. Sequential: it runs on the process that holds the zero
// frequency, right after the polarization has been transformed.

#include "tools/fftsolver/kernels/ImageViews.h"
#include "tools/fftsolver/tensors/Matrix9x9.h"

#include <Eigen/Core>

#include <array>
#include <vector>

namespace tessaro::fft::kernels {

// The inputs: the load L (Voigt, in the load system), M row by row, the
// rotated selections P (strain-controlled) and Q (the others) and the
// reference material's shear-weighted tensor form K, all 9 × 9 over tensor
// index pairs 3a + b; `fourier` the transformed polarization and `voxels`
// nx·ny·nz. One Voigt vector per integration point comes back.
// `strainControlled` is the unrotated mask of the load system: each entry
// of L is a strain (engineering shear) where it is set and a stress
// (tensor shear) where it is clear, whatever the formulation.
struct MixedControlInputs
{
    std::array<double, 6> load{};
    std::array<double, 9> coordinateSystem{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<bool, 9> strainControlled{};
    Matrix9x9 P;
    Matrix9x9 Q;
    Matrix9x9 K;
};

// The two mean-value rules, one per formulation, are
// StrainImage::mixedControlMeanValues and StressImage::mixedControlMeanValues
// (StrainStressKernels.h).

// P = diag(mask) and Q = diag(not mask) over the nine tensor components,
// each rotated as a fourth-order tensor with M:
// P′[(i,j),(k,l)] = Σ M[a][i]·M[b][j]·M[c][k]·M[d][l]·P[(a,b),(c,d)].
void mixedControlOperators(const std::array<bool, 9>& strainControlled, const std::array<double, 9>& coordinateSystem,
                           Matrix9x9& P, Matrix9x9& Q);

// The same for the strain/stress inputs: keeps the mask with them and
// builds P and Q in their coordinate system.
void mixedControlOperators(const std::array<bool, 9>& strainControlled, MixedControlInputs& in);

// The load of the inputs as a symmetric tensor of the load system: strain
// entries with their shears halved, stress entries as they stand.
Eigen::Matrix<double, 9, 1> loadTensor(const MixedControlInputs& in);

}  // namespace tessaro::fft::kernels
