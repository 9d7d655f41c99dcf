#pragma once

#include "tools/fftsolver/fields/FiniteStrainAverages.h"

#include <ostream>
#include <string>
#include <vector>

namespace tessaro::fft {

class KeyWordsTessaro;

// What the finite-strain (DeformationGradient) solve covers: load steps by
// the fixed point ("NeumannSeries") or by Newton steps with fixed-point
// (also accelerated), conjugate-gradient, BiCGSTAB or "slowCG" corrections,
// under every convergence norm, the discretisations "Basic" to
// "Hex8RHourGlassControl" with every filter (the keyword table switches the
// effective matrices off for large deformations), with or without a
// temperature change (`thermal` no longer limits it), with or without
// Tikhonov regularisation, with or without an external force (the
// closed-form operators of input/Solution/SpecializeOperators refuse it
// later, when its gradient is made). MINRES, LSQR and the other equations'
// discretisations end the run before the first step with "... is not
// available yet".
void refuseUnbuiltFiniteStrainSchemes(const KeyWordsTessaro& keywords, bool thermal);

// The average lines of a finite-strain step: the rows of the mean F and P
// ("Matrix:AverageDeformationGradient:", "Matrix:AverageFirstPK:"), the
// Green-Lagrange strain and second Piola-Kirchhoff stress vectors with
// their hydrostatic and von Mises values (under the formulation's words
// "GreenLagrangeStrain" and "SecondPKStress", which the desktop reads), the Cauchy stress F S F^T / det F
// of the averages, then per colour its volume fraction and the same lines
// with "OfMaterial_" and the colour.
void writeFiniteStrainAverages(std::ostream& out, const FiniteStrainAverages& averages,
                               const std::vector<unsigned char>& colours, const std::vector<double>& volumeFractions);

}  // namespace tessaro::fft
