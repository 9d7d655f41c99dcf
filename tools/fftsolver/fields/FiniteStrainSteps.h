#pragma once

#include "tools/fftsolver/kernels/DeformationGradientKernels.h"

#include <vector>

namespace tessaro::fft {

struct SchemeContext;
class ElasticityHyperelasticityImage;

// The Fourier side of every step of a deformation-gradient field on a
// transformed polarization: the Green operator of the reference medium, the
// per-point means at the zero frequency and the backward transform.
// With `stiffness` every mapped value is multiplied by it afterwards and
// no mean is set: the accelerated step keeps the zero frequency as it is.
void applyFiniteStrainGreenOperator(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                    const std::vector<kernels::Vector9>& means,
                                    const kernels::Tensor9x9* stiffness = nullptr);

}  // namespace tessaro::fft
