#pragma once

#include "tools/fftsolver/kernels/DeformationGradientKernels.h"

#include <vector>

namespace tessaro::fft {

struct SchemeContext;
class ElasticityHyperelasticityImage;

// The field operations of the Newton-type schemes on a deformation-gradient
// field, beside the fixed-point step of the field class. A null previous
// field reads as the identity at every point.

// The Fourier side of every step on a transformed polarization: the Green
// operator of the reference medium, the per-point means at the zero
// frequency and the backward transform.
void applyFiniteStrainGreenOperator(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                    const std::vector<kernels::Vector9>& means);

// F_new = Fbar - Gamma0 (P - C0 : (F - I)) with P the laws' stress relative
// to the previous field; with `linearise` the previous value's stress
// corrected by its tangent in the direction F - previous.
void finiteStrainLinearizedStep(ElasticityHyperelasticityImage& field, const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                const double* load, bool linearise);

// The same for an increment dF at the base state F (this field holds dF):
// the polarization is P(base) + A(base) dF - C0 : dF and the mean the load
// increment on the stress-controlled components' mixed control, zero on the
// prescribed ones.
void finiteStrainIncrementStep(ElasticityHyperelasticityImage& increment, const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                               ElasticityHyperelasticityImage& base, const double* loadIncrement);

// Sum of w |P|^2 of the point stresses of the linearised step.
double finiteStrainStressNorm(ElasticityHyperelasticityImage& field, const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                              bool linearise);
// Sum of w |A(base) dF|^2: the stress of the increment step less P(base).
double finiteStrainLinearizedStressNorm(ElasticityHyperelasticityImage& increment, const SchemeContext& context,
                                        ElasticityHyperelasticityImage* previous, ElasticityHyperelasticityImage& base);

}  // namespace tessaro::fft
