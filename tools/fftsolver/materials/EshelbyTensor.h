#pragma once

#include "tools/fftsolver/tensors/VoigtMatrix.h"

#include <Eigen/Core>

namespace tessaro::fft {

// A 6 x 6 matrix in Voigt order 11, 22, 33, 23, 13, 12, entry (r, c) acting
// on component c of the input (Eigen's column-major storage, r + 6c).
using EstimateMatrix = Eigen::Matrix<double, 6, 6>;

// Eshelby's tensor of an ellipsoid with semi-axes a1, a2, a3 (axis 1 along x)
// in an isotropic matrix of Poisson's ratio nu: entry (r, c) maps the
// engineering eigenstrain component c to the engineering strain component r
// (normal block S_iijj, shear diagonal 2 S_ijij). Spheres and prolate
// spheroids (a1 > a2 = a3) have closed forms; every other shape integrates
// by Simpson's rule, the slow path. Semi-axes that are not positive and
// finite throw std::domain_error: the limit search would never end.
EstimateMatrix eshelbyTensor(double nu, double a1, double a2, double a3);
// The same tensor in a VoigtMatrix, for the laws' Voigt algebra.
VoigtMatrix eshelbyVoigtMatrix(double nu, double a1, double a2, double a3);

// VoigtMatrix::rotateEulerSymmetric turns it into an inclusion's axes.

// The 21 independent entries of a symmetric stiffness as an orthonormal
// vector (C11, C22, C33, r2 C23, r2 C13, r2 C12, 2 C44, 2 C55, 2 C66, 2 C14,
// 2 C25, 2 C36, 2 C34, 2 C15, 2 C26, 2 C24, 2 C35, 2 C16, 2r2 C56, 2r2 C46,
// 2r2 C45) and back (both mirror positions written).
using Mandel21 = Eigen::Matrix<double, 21, 1>;
Mandel21 toMandel21(const EstimateMatrix& c);
EstimateMatrix fromMandel21(const Mandel21& v);
// The 81 non-zero entries of the projector onto isotropic stiffnesses; the
// caller passes a zero matrix.
void isotropicProjector(Eigen::Matrix<double, 21, 21>& p);
// The isotropic stiffness nearest to c in the norm of the 21-vector; out
// may be c itself.
void isotropicProjection(const EstimateMatrix& c, EstimateMatrix& out);

// Projects c onto the isotropic stiffnesses in place and returns the
// Poisson's ratio -S12/S11 of the projected compliance.
double isotropicPoissonRatio(EstimateMatrix& c);

}  // namespace tessaro::fft
