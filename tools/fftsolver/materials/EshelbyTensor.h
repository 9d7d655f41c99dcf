#pragma once

#include "tools/fftsolver/tensors/VoigtMatrix.h"

#include <array>

namespace tessaro::fft {

// Eshelby's tensor of an ellipsoidal inclusion with semi-axes a1, a2, a3
// (along its axes 1, 2, 3) in an isotropic matrix of Poisson's ratio nu: the
// map from the inclusion's eigenstrain to its strain, as 36 Voigt entries
// (row-major r * 6 + c) of engineering strain to engineering strain (normal
// block S_iijj, shear diagonal 2 S_ijij). Spheres and prolate spheroids
// (a2 = a3 < a1, compared exactly) take closed forms; every other shape
// integrates by Simpson's rule, about 3.6e7 integrand evaluations.
std::array<double, 36> eshelbyTensor(double nu, double a1, double a2, double a3);
VoigtMatrix eshelbyVoigtMatrix(double nu, double a1, double a2, double a3);

}  // namespace tessaro::fft
