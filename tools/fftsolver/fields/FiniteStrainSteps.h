#pragma once

#include "tools/fftsolver/kernels/DeformationGradientKernels.h"

#include <vector>

namespace tessaro::fft {

struct SchemeContext;
struct FieldView;
class ElasticityHyperelasticityImage;
class FFTImage;
class QuadratureRule;

// The Fourier side of every step of a deformation-gradient field on a
// transformed polarization: the Green operator of the reference medium, the
// per-point means at the zero frequency and the backward transform.
// With `reflection` R every value x becomes x + R (-Gamma0 x) instead of
// -Gamma0 x (an unpaired Nyquist coefficient keeps x): the accelerated
// step's reflection. Points past the end of `means` keep their zero
// frequency.
void applyFiniteStrainGreenOperator(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                    const std::vector<kernels::Vector9>& means,
                                    const kernels::Tensor9x9* reflection = nullptr);

// The displacement gradient H (nine components row by row per point of
// `rule`, real space, into `out`) that a body force f (its spectrum, three
// components) causes in the basic reference medium of the context under
// its discretisation and filter: at every non-zero frequency u solves
// K u = f, K the step's reference system, so that div (C0 : H) + f = 0, and
// H_ab = g_ab u_a with the derivative's symbols. The specialised path has no
// such term: with it the run ends with "Psi0OperatorSpecialized is not
// implemented yet".
void finiteStrainBodyForceGradient(const FieldView& forceSpectrum, const SchemeContext& context,
                                   const QuadratureRule& rule, const QuadratureRule* secondary, FFTImage& out);

// While the context's body force is on: adds its displacement gradient to
// every point of the field (negated for a step in the negated medium), or
// `stiffness` times it when given.
void addFiniteStrainBodyForce(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                              const kernels::Tensor9x9* stiffness = nullptr);

}  // namespace tessaro::fft
