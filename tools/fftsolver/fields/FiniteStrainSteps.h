#pragma once

#include "tools/fftsolver/kernels/DeformationGradientKernels.h"

#include <vector>

namespace tessaro::fft {

struct SchemeContext;
class ElasticityHyperelasticityImage;

// The Fourier side of every step of a deformation-gradient field on a
// transformed polarization: the Green operator of the reference medium, the
// per-point means at the zero frequency and the backward transform.
void applyFiniteStrainGreenOperator(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                    const std::vector<kernels::Vector9>& means);

}  // namespace tessaro::fft
