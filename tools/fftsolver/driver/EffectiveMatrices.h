#pragma once

#include "tools/fftsolver/materials/MaterialVector.h"

#include <ostream>

namespace tessaro::fft {

class KeyWordsTessaro;

// The heading of the effective-matrix file of step n (1-based here): the
// step's time, the load system's axes, the temperature change and its
// increment for the homogenisation, the load increment and the computed
// load cases.
void writeResultHeader(std::ostream& out, const KeyWordsTessaro& keywords, int step);

// The bounds of the linear laws present: "Matrix:Stiffness:Voigt" and its
// inverse "Matrix:Compliance:Voigt" (only a zero compliance when a rigid law
// occurs), "Matrix:Compliance:Reuss" and its inverse "Matrix:Stiffness:Reuss"
// (only a zero stiffness when a soft law occurs), as the method list asks.
void writeVoigtReussBounds(std::ostream& out, const MaterialVector& table, const MaterialColours& colours,
                           bool voigt, bool reuss);

}  // namespace tessaro::fft
