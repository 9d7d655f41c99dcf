#pragma once

#include "structure/materials/elasticity/ElaTensor.h"

#include <array>

namespace tessaro {

// A 3x3 matrix row by row, entry (r, c) at 3r + c. As a basis its columns are
// the new axes in the coordinates of the structure.
using Matrix3 = std::array<double, 9>;
using Vector3 = std::array<double, 3>;

Matrix3 identityMatrix3();

// The components of the full fourth-order tensor along the columns of the
// basis: T'_mnop = R_em R_fn R_ko R_lp T_efkl.
ElaTensor rotateFullTensor(const double full[81], const Matrix3& basis);

// d_ij = C_ijkk and v_ij = C_ikjk of a stiffness; both turn with the
// material, so their eigenvectors mark its axes.
Matrix3 dilatationalTensor(ElaTensor stiffness);
Matrix3 voigtTensor(ElaTensor stiffness);

double det3(const Matrix3& a);

// The eigenvectors of d (ascending eigenvalues, right-handed) and those of v
// reordered and sign-aligned so that column i of both belongs to the i-th
// smallest eigenvalue of d. An ambiguous pairing is logged at debug level
// and falls back to the order of v's eigenvalues.
struct EigenvectorPairing
{
    Matrix3 dilatationalVectors{};
    Vector3 dilatationalValues{};
    Matrix3 voigtVectors{};
    Vector3 voigtValues{};
};
EigenvectorPairing pairEigenvectors(const Matrix3& d, const Matrix3& v);

// The principal material axes: the mean of the paired eigenvectors of d and
// v, each column scaled to unit length (not made orthogonal).
Matrix3 estimatePMA(const Matrix3& d, const Matrix3& v);

// f(n) = n_i n_j n_k n_l M[I(i,j)][I(k,l)], for a stiffness the longitudinal
// modulus along the unit direction n.
double directionalStiffness(ElaTensor m, const Vector3& n);

// The axes of the frame (psi, theta, phi) in degrees: e1 = (cos theta,
// sin theta cos phi, sin theta sin phi) and e2, e3 turned about it by psi.
std::array<Vector3, 3> frameAxes(double psi, double theta, double phi);

// Grid search over frames for the cubic axes: of the sums f(e1) + f(e2) +
// f(e3), the frame whose sum lies farthest from that of the isotropic
// projection, 3 (lambda + 2 mu). Cube axes are the extreme frames whatever the
// sign of the cubic anisotropy. Equal distances keep the earlier frame of the
// loop order phi, theta, psi; no improvement (an empty range, a non-finite
// stiffness) gives the start angles. Returns (psi, theta, phi).
Vector3 searchAxesGrid(ElaTensor stiffness, double step, double psiStart, double psiEnd, double thetaStart,
                       double thetaEnd, double phiStart, double phiEnd);

// The Norris principal material axes: a 10-degree pass over all frames, then
// a 1-degree pass within 10 degrees of its best (clipped ranges).
struct CubicAxes
{
    Matrix3 basis{};
    double psi = 0.0;
    double theta = 0.0;
    double phi = 0.0;
};
CubicAxes searchCubicAxes(const ElaTensor& stiffness);

}  // namespace tessaro
