#pragma once

#include "tools/fftsolver/tensors/VoigtMatrix.h"

#include <Eigen/Core>

namespace tessaro::fft {

using Matrix21x21 = Eigen::Matrix<double, 21, 21>;

// The 21 independent entries of a symmetric stiffness as an orthonormal
// vector: C11, C22, C33, r2 C23, r2 C13, r2 C12, 2 C44, 2 C55, 2 C66,
// 2 C14, 2 C25, 2 C36, 2 C34, 2 C15, 2 C26, 2 C24, 2 C35, 2 C16,
// 2 r2 C56, 2 r2 C46, 2 r2 C45 (r2 = sqrt 2), and back.
PackedSymmetric6 toMandel21(const VoigtMatrix& c);
VoigtMatrix fromMandel21(const PackedSymmetric6& v);
// Writes the 81 nonzero entries of the orthogonal projector onto the
// isotropic stiffnesses (its leading 9x9 block); the rest stays as given.
void isotropicProjector(Matrix21x21& p);
// The isotropic stiffness nearest to C in that norm; out may be C itself.
void isotropicProjection(const VoigtMatrix& c, VoigtMatrix& out);

}  // namespace tessaro::fft
