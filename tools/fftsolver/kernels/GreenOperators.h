#pragma once

// The per-coefficient services the Fourier kernels call: the per-axis
// discrete factors of a wave-vector component, with the product blocks of
// the general operators, and the specialised Green operator of the
// continuous discretisation (type 0, "Basic").

#include "tools/fftsolver/kernels/GreenConstants.h"

#include <complex>
#include <cstdint>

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

// The modified wave number of one axis: real and imaginary factor.
struct AxisFactors
{
    double real = 0.0;
    double imaginary = 0.0;
};

// The factors of axis `axis` (0, 1, 2) for x = ξ·h, by Green-operator type:
// 0, 8: 0 and 0; 1, 4: (cos x − 1)/h and sin x/h; 2: 0 and sin x/h;
// 3: (1 − cos x)/h and sin x/h; 5, 7: cos(x/2) and sin(x/2)/h; 6: 0 and 0.
// Any other type fails the kernel with "Unknown finite difference <type>".
// Unless the precomputation switch is set or the type is 5, 6 or 7, the
// product blocks of every point's 27 doubles (RR, RI, II, row-major 3×3)
// get the entries that involve this axis and the axes before it; the blocks
// are complete after axis 2. factors[axis] is written; blocks may be null
// when skipped.
void axisFactors(AxisFactors factors[3], double xi, double h, double* blocks, std::uint64_t pointCount,
                 int greenOperatorType, bool precalculated, int axis);

// The specialised one-point operators; the closed forms here are those of
// the continuous discretisation (type 0), the only one the fields send here.
// The strain that a polarization τ (a stress-like Voigt vector, tensor
// shears) causes at wave vector ξ in the reference medium: ε̂ = −Γ̂0 : τ̂ with
// the continuous operator
//   Γ0_ijkl = c1/|ξ|² (δki ξl ξj + δli ξk ξj + δkj ξl ξi + δlj ξk ξi) − c2 ξi ξj ξk ξl/|ξ|⁴,
// c1 = 1/(4μ0), c2 = (λ0 + μ0)/(μ0(λ0 + 2μ0)), so that the fixed-point step
// needs no sign change. Written in place as a Voigt strain (engineering
// shears). ξ must not be zero.
void specializedGreenOperator(const GreenConstants& reference, const double xi[3], std::complex<double> v[6]);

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
