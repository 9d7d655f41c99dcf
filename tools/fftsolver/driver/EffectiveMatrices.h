#pragma once

#include "tools/fftsolver/tensors/VoigtMatrix.h"
#include "tools/fftsolver/fields/StrainStressAverages.h"
#include "tools/fftsolver/materials/MaterialVector.h"

#include <array>
#include <string>
#include <vector>

#include <ostream>

namespace tessaro::fft {

// The bounds of the linear laws present: "Matrix:Stiffness:Voigt" and its
// inverse "Matrix:Compliance:Voigt" (only a zero compliance when a rigid law
// occurs), "Matrix:Compliance:Reuss" and its inverse "Matrix:Stiffness:Reuss"
// (only a zero stiffness when a soft law occurs), as the method list asks.
void writeVoigtReussBounds(std::ostream& out, const MaterialVector& table, const MaterialColours& colours,
                           bool voigt, bool reuss);

// The average lines of a small-strain step under the formulation "Strain"
// or "Stress" (see writeAverages).
void writeStrainStressAverages(std::ostream& out, const std::string& formulation, const StrainStressAverages& averages,
                               const std::vector<unsigned char>& colours, const std::vector<double>& volumeFractions);

}  // namespace tessaro::fft
