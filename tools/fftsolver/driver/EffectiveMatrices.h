#pragma once

#include "tools/fftsolver/tensors/VoigtMatrix.h"
#include "tools/fftsolver/fields/EffectiveMatrix.h"
#include "tools/fftsolver/fields/StrainStressAverages.h"
#include "tools/fftsolver/materials/MaterialVector.h"

#include <array>
#include <string>
#include <vector>

#include <ostream>

namespace tessaro::fft {

class ElasticityHyperelasticityImage;
class KeyWordsTessaro;
class LoadCaseSums;
struct SchemeContext;

// The homogenisation blocks of step n after its load cases: by energy and by
// strain as the principle asks, each with its inverse when all six cases
// were solved; then the thermal block from the last of them. The blocks
// read the field at the step's end temperature change (start and end
// alike), the thermal block at that change raised by the increment; the
// field leaves with the step's own pair, the changes at the step's start
// and end. With laws that are not linear the fields read what their solves
// stored beside the solutions from `stored`. With `sums` the matrices come
// from the sums taken from each case's field.
void writeEffectiveMatrices(std::ostream& out, ElasticityHyperelasticityImage& field, const SchemeContext& context,
                            const KeyWordsTessaro& keywords, int step, const LoadCaseFiles& files, bool baseFlag,
                            const StoredFieldFile& stored, const LoadCaseSums* sums);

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
