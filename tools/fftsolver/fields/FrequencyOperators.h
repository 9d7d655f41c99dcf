#pragma once

#include "tools/fftsolver/kernels/GreenConstants.h"
#include "tools/fftsolver/tensors/VoigtMatrix.h"

#include <array>
#include <complex>
#include <cstddef>

namespace tessaro::fft {

// The building blocks of the elasticity Green operators at one non-zero
// frequency: the discrete symmetric gradient and divergence of a
// discretisation's wave vectors k_p (one per quadrature point), and the
// inverse N = K^-1 of the reference acoustic tensor. -Gamma0 tau is then
// G(N D(tau)). The reference constants are the kernels' GreenConstants.
//
// Discretisations: 0 Basic, 1 ForwardDifference, 2 CentralDifference,
// 3 BackwardDifference, 4 StaggeredGrid, 5 TrilinearFE, 6 Q1FE,
// 7 Hex8RHourGlassControl, 8 Helmholtz, 9 Bilaplacian (the last three
// only in the inverse acoustic tensor). Voigt values
// are xx, yy, zz, yz, xz, xy; gradients give engineering shears, the
// divergence takes tensor shears.
namespace frequency {

using Complex = std::complex<double>;
using Vector3 = std::array<Complex, 3>;
using Voigt = std::array<Complex, 6>;
// Row-major 3 x 3.
using Real3x3 = std::array<double, 9>;

// The component products of one wave vector k = kRe + i kIm:
// A_ij = kRe_i kRe_j, B_ij = kRe_i kIm_j, C_ij = kIm_i kIm_j.
struct WaveProducts
{
    Real3x3 A{}, B{}, C{};
};
WaveProducts productsOf(const Vector3& k);

// Closed-form Green kernels exist for Basic to TrilinearFE.
bool hasSpecializedOperator(int discretisation);

// eps_p = sym grad of u at each point: k_i u_i on the normal entries
// (StaggeredGrid: -conj(k_i) u_i), k_j u_i + k_i u_j on the shears.
void symmetricGradientAtFrequency(const Vector3* k, std::size_t points, int discretisation, const Vector3& u,
                                  Voigt* eps);

// f = sum_p w_p D_p(tau_p), the negative adjoint of the gradient:
// -sum_j conj(k_j) tau_ij (StaggeredGrid: k_i tau_ii on the diagonal).
Vector3 divergenceAtFrequency(const Vector3* k, const double* weights, std::size_t points, int discretisation,
                              const Voigt* tau);

// N = K^-1 as real and imaginary parts (symmetric, antisymmetric), K the
// acoustic tensor u -> -D(C0 G(u)) of the gradient and divergence above, so
// that G N D is a projection. Closed forms for StaggeredGrid (K = mu0|k|^2 I
// + (lambda0 + mu0) k (x) conj(k)) and for the difference and trilinear kinds
// (K = mu0|k|^2 I + lambda0 conj(k) (x) k + mu0 k (x) conj(k), first point);
// Basic, Q1FE, Helmholtz and Bilaplacian sum K over the points with their
// weights and invert it. With stored
// values (nine: the real part in Voigt order, then s6, s7, s8 of
// Im N = [[0, -s8, -s7], [s8, 0, -s6], [s7, s6, 0]]) those are returned.
// Hex8RHourGlassControl (7): the products and weights hold the element's
// point first and the points of the hourglass rule after it (points counts
// both); K is the single-point K of the difference kinds at the first, with
// lambda0 - lambda_hg and mu0 - mu_hg, plus the assembled K of the
// hourglass points with lambda_hg and mu_hg. Kinds above 9 are refused.
void inverseAcousticTensor(const GreenConstants& reference, const WaveProducts* products, const double* weights,
                           std::size_t points, int discretisation, Real3x3& nRe, Real3x3& nIm,
                           const double* stored = nullptr);

// v replaced by N v.
void solveDisplacementAtFrequency(const GreenConstants& reference, const WaveProducts* products,
                                  const double* weights, std::size_t points, int discretisation, Vector3& v);

// The Green kernels on a block of P points (P = 1 is the one-point form).
// -Gamma0 tau = G(N D(tau)) at every point, evaluated through the
// closed-form N of the discretisation (the assembled one for Basic). Kinds
// 6 to 9 end the run with "Operator not specialized. ": Q1FE runs through the
// fields' general application, the hourglass kind's points are not one rule,
// and 8 and 9 have no kernels.
void greenOperatorBlock(const GreenConstants& reference, const Vector3* k, const double* weights, std::size_t points,
                        int discretisation, const Voigt* tau, Voigt* eps);

// The strain G(N f) that a complex body force f causes, at every point.
void greenStrainFromForceBlock(const GreenConstants& reference, const Vector3* k, const double* weights,
                               std::size_t points, int discretisation, const Vector3& force, Voigt* eps);

// C times each point's strain of greenStrainFromForceBlock.
void greenStressFromForceBlock(const GreenConstants& reference, const Vector3* k, const double* weights,
                               std::size_t points, int discretisation, const VoigtMatrix& C, const Vector3& force,
                               Voigt* sigma);

// C Gamma0 (C e) - C e per point, strain-type e (engineering shears): -Delta0 e
// for C = C0. Formed as -C (greenOperatorBlock of C e) - C e.
void greenOperatorStressBlock(const GreenConstants& reference, const Vector3* k, const double* weights,
                              std::size_t points, int discretisation, const VoigtMatrix& C, const Voigt* e,
                              Voigt* out);

}  // namespace frequency
}  // namespace tessaro::fft
