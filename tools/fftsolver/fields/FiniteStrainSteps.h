#pragma once

#include "tools/fftsolver/kernels/DeformationGradientKernels.h"

#include <vector>

namespace tessaro::fft {

struct SchemeContext;
class ElasticityHyperelasticityImage;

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

}  // namespace tessaro::fft
