#pragma once

// The Basic strain operator on two frequencies at once: the x pass hands the
// operator one column of frequencies that differ only in their first wave
// number, so two neighbouring slices' six coefficients fill the four lanes
// of one AVX2 register (real and imaginary parts of each). Each lane takes
// the scalar form's operations in its order (no fused products), so the
// coefficients are those of specializedGreenOperator followed by the scale.

#include "tools/fftsolver/kernels/GreenConstants.h"

namespace tessaro::fft {

// True where the processor runs the lane form.
bool basicStrainLanesAvailable();

// first and second: six interleaved complex coefficients each, at wave
// vectors (x[0], y, z) and (x[1], y, z), neither the zero frequency.
// Without the lane form the scalar one.
void basicStrainOperatorPair(const GreenConstants& reference, const double x[2], double y, double z, double scale,
                             double* first, double* second);

// The scalar form on one frequency: specializedGreenOperator, then every
// coefficient times scale.
void basicStrainOperatorScaled(const GreenConstants& reference, const double xi[3], double scale, double* values);

}  // namespace tessaro::fft
