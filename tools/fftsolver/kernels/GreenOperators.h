#pragma once

// The per-coefficient services the Fourier kernels call: the per-axis
// discrete factors of a wave-vector component, with the product blocks of
// the general operators, and the specialised Green operator of the
// continuous discretisation (type 0, "Basic").

#include "tools/fftsolver/kernels/FrequencySymbols.h"
#include "tools/fftsolver/kernels/GreenConstants.h"

#include <complex>
#include <cstdint>
#include <vector>

namespace tessaro::fft {

// The field's test for the specialised operators: filter 0, the
// specialise switch and the further switch set, Green-operator type 0 to 5.
// With one point per voxel the specialised kernel runs, otherwise the
// general kernel with the specialised multi-point operator.
inline bool specialisedPathPossible(int filterType, bool specializeOperators, bool furtherSwitch,
                                    int greenOperatorType)
{
    return filterType == 0 && specializeOperators && furtherSwitch && greenOperatorType >= 0 &&
           greenOperatorType <= 5;
}

// The factors of one coefficient as the Fourier kernels hand them to their
// operators (one per thread, refilled per coefficient): the three axes' factors,
// the product blocks (27 doubles per point) and each point's k = kRe + i kIm
// (three doubles per point). Green-operator type 7 keeps room for eight
// further points (its hourglass points).
struct CoefficientFactors
{
    AxisFactors axes[3];
    std::vector<double> blocks;
    std::vector<double> kRe, kIm;

    CoefficientFactors(std::uint64_t points, int type)
        : blocks(27 * (points + (type == 7 ? 8 : 0)), 0.0)
        , kRe(3 * (points + (type == 7 ? 8 : 0)), 0.0)
        , kIm(3 * (points + (type == 7 ? 8 : 0)), 0.0)
    {
    }
};

// Combines the three axes' factors of one coefficient into each point's
// discrete operator factors: the complex modified wave vector k = kRe + i kIm
// of the point (three doubles each, point after point). Types 0 to 5, whose k
// is the same at every point of the voxel:
//   0: iξ; 1, 3, 4: per axis real + i imaginary factor ((e^{ix} − 1)/h,
//   (1 − e^{−ix})/h, the staggered forward difference); 2: i sin x/h;
//   5: the centre gradient of the trilinear element,
//   k_d = 2i e^{iw} sin(x_d/2)/h_d Π_{e≠d} cos(x_e/2), w = (x_0 + x_1 + x_2)/2.
// Axis factors leave the type-5 product blocks empty (its k mixes the axes):
// unless precalculated, pointFactors fills them (A, B, C of k, 27 per point).
// The symbols of types 6 and 7 depend on the point's place in the voxel; their
// operators form them from the quadrature rule, and kRe, kIm stay untouched.
void pointFactors(const AxisFactors factors[3], const double xi[3], const double h[3], double* blocks,
                  double* kRe, double* kIm, std::uint64_t pointCount, int greenOperatorType, bool precalculated);

// The specialised operators on the P points of one coefficient (types 0 to
// 5; any other type fails the kernel with "Operator not specialized. "),
// given the coefficient's factors as the Fourier loop filled them (the
// modified wave vector is the first point's of pointFactors).
// Values are 6 × P column-major real and imaginary parts, one column per
// point. As in the general operator, the points share one displacement: the
// weighted divergence of all points drives the reference system
// K = Σ w_q K(k), K(k)_im = λ0 conj(k_i) k_m + μ0 k_i conj(k_m) + μ0|k|² δ_im,
// solved in closed form (a rank-two update of μ0|k|² I), and every point gets
// the symmetric gradient of that displacement. A symbol that vanishes against
// the wave vector (Σ w |k|² ≤ 1e-20 |ξ|²) gives no response. With one point of
// weight 1 and type 0 the results are those of the one-point operators below.
//
// −Γ0 τ in place: τ stress-like (tensor shears) in, strain (engineering
// shears) out.
void specializedGreenOperatorPoints(const GreenConstants& reference, const double xi[3],
                                    const CoefficientFactors& factors, int greenOperatorType, const double* weights,
                                    std::uint64_t pointCount, double* re, double* im);

// Δ0 e = C0 e − C0 Γ0 (C0 e) in place, e a strain per point.
void specializedStressGreenOperatorPoints(const GreenConstants& reference, const double xi[3],
                                          const CoefficientFactors& factors, int greenOperatorType,
                                          const double* weights, std::uint64_t pointCount, double* re, double* im);

// The strain per point that the body force f = fRe + i fIm causes in the
// reference medium (written, not added).
void specializedForceStrainPoints(const GreenConstants& reference, const double xi[3],
                                  const CoefficientFactors& factors, int greenOperatorType, const double* weights,
                                  std::uint64_t pointCount, const double fRe[3], const double fIm[3], double* re,
                                  double* im);

// C0 times that strain.
void specializedForceStressPoints(const GreenConstants& reference, const double xi[3],
                                  const CoefficientFactors& factors, int greenOperatorType, const double* weights,
                                  std::uint64_t pointCount, const double fRe[3], const double fIm[3], double* re,
                                  double* im);

// The specialised finite-strain operator on 9 × P column-major values
// (displacement-gradient components row by row, one column per point), the
// record that of GreenConstants::finiteStrain. Every column z becomes −Γ z,
// Γ(ab, cd) = g_ab G_ac conj(g_cd) built from the first point's k: g_ab = k_b (staggered grid, type 4: g_aa = −conj(k_a)),
// G = K⁻¹ for K_ac = λ0 d_a conj(d_c) + 2μ0|k|² δ_ac, d_a = conj(g_aa), in
// closed form G_ac = δ_ac/(2μ0|k|²) − λ0/(2μ0(2μ0 + λ0)) d_a conj(d_c)/|k|⁴.
// The columns are not coupled (unlike the general operator, which sums the
// points' divergences). A vanishing symbol zeroes the values; a type other
// than 0 to 5 fails the kernel with "Operator not specialized. ".
void specializedGreenOperatorMultiPoint(const GreenConstants& reference, const double xi[3],
                                        const CoefficientFactors& factors, int greenOperatorType,
                                        std::uint64_t pointCount, double* re, double* im);

// The specialised one-point operators; the closed forms here are those of
// the continuous discretisation (type 0), the only one the fields send here.
// The strain that a polarization τ (a stress-like Voigt vector, tensor
// shears) causes at wave vector ξ in the reference medium: ε̂ = −Γ̂0 : τ̂ with
// the continuous operator
//   Γ0_ijkl = c1/|ξ|² (δki ξl ξj + δli ξk ξj + δkj ξl ξi + δlj ξk ξi) − c2 ξi ξj ξk ξl/|ξ|⁴,
// c1 = 1/(4μ0), c2 = (λ0 + μ0)/(μ0(λ0 + 2μ0)), so that the fixed-point step
// needs no sign change. Written in place as a Voigt strain (engineering
// shears). ξ must not be zero. Inline: the specialised kernels call it for
// every coefficient.
__attribute__((always_inline)) inline void specializedGreenOperator(const GreenConstants& reference, const double xi[3],
                                                                    std::complex<double> v[6])
{
    // Real and imaginary parts go through the same real arithmetic as one
    // pair of lanes (the complex form compiled to twice the instructions),
    // each pair loaded from and stored to the coefficient directly: named
    // values stay in registers, where arrays of pairs went through copies on
    // the stack, and the call is inlined into the kernels' loop.
    // The polarization is a symmetric tensor (stress-like: tensor shears).
    typedef double Pair __attribute__((vector_size(16)));
    double* c = reinterpret_cast<double*>(v);
    Pair t0, t1, t2, t3, t4, t5;
    __builtin_memcpy(&t0, c + 0, sizeof(Pair));
    __builtin_memcpy(&t1, c + 2, sizeof(Pair));
    __builtin_memcpy(&t2, c + 4, sizeof(Pair));
    __builtin_memcpy(&t3, c + 6, sizeof(Pair));
    __builtin_memcpy(&t4, c + 8, sizeof(Pair));
    __builtin_memcpy(&t5, c + 10, sizeof(Pair));
    const double x = xi[0], y = xi[1], z = xi[2];
    const double xi2 = x * x + y * y + z * z;
    // For symmetric τ the four δ-terms pair up: 2c1/|ξ|² (ξj (τξ)i + ξi (τξ)j).
    // One division per coefficient: the kernels call this for every one.
    const double inverse = 1.0 / xi2;
    const double a = 2.0 * reference.quarterInverseMu() * inverse;
    const double b = reference.basicCoupling() * inverse * inverse;
    const Pair tx = t0 * x + t5 * y + t4 * z;
    const Pair ty = t5 * x + t1 * y + t3 * z;
    const Pair tz = t4 * x + t3 * y + t2 * z;
    const Pair s = x * tx + y * ty + z * tz;
    const Pair o0 = -(a * (x * tx + x * tx) - b * x * x * s);
    const Pair o1 = -(a * (y * ty + y * ty) - b * y * y * s);
    const Pair o2 = -(a * (z * tz + z * tz) - b * z * z * s);
    const Pair o3 = -2.0 * (a * (z * ty + y * tz) - b * y * z * s);
    const Pair o4 = -2.0 * (a * (z * tx + x * tz) - b * x * z * s);
    const Pair o5 = -2.0 * (a * (y * tx + x * ty) - b * x * y * s);
    __builtin_memcpy(c + 0, &o0, sizeof(Pair));
    __builtin_memcpy(c + 2, &o1, sizeof(Pair));
    __builtin_memcpy(c + 4, &o2, sizeof(Pair));
    __builtin_memcpy(c + 6, &o3, sizeof(Pair));
    __builtin_memcpy(c + 8, &o4, sizeof(Pair));
    __builtin_memcpy(c + 10, &o5, sizeof(Pair));
}

// The stress Green operator of the same discretisation,
// Δ0 v = C0 v − C0 Γ0 (C0 v), on a strain-like Voigt vector (engineering
// shears) giving a stress; C0 the isotropic reference stiffness of λ0, μ0.
void specializedStressGreenOperator(const GreenConstants& reference, const double xi[3], std::complex<double> v[6]);

// The strain that a body force f = fRe + i fIm causes in the reference
// medium of the same discretisation: u = K0⁻¹ f with
// K0⁻¹ = (1/(μ0|ξ|²)) (I − (λ0 + μ0)/(λ0 + 2μ0) ξξᵀ/|ξ|²), v the symmetric
// gradient iξ ⊗ u as a Voigt strain (engineering shears). ξ must not be zero.
void specializedForceStrain(const GreenConstants& reference, const double xi[3], const double fRe[3],
                            const double fIm[3], std::complex<double> v[6]);

// The stress C0 v of that strain.
void specializedForceStress(const GreenConstants& reference, const double xi[3], const double fRe[3],
                            const double fIm[3], std::complex<double> v[6]);

// The isotropic reference stiffness of the record applied to a Voigt strain.
void applyReferenceStiffness(const GreenConstants& reference, const std::complex<double> in[6],
                             std::complex<double> out[6]);

}  // namespace tessaro::fft
