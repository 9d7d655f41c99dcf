#pragma once

#include "tools/fftsolver/output/ResultFields.h"

#include <string>
#include <vector>

namespace tessaro::fft {

class SolutionField;
struct SchemeContext;

// The result source of a small-strain solution field: its own values are
// the primary quantity, the voxel's law gives the dual one (stress of the
// strain, strain of the stress). Before strains and stresses the solution
// is brought back into the buffer; the displacement is integrated in the
// buffer from the strain (a stress field is turned into strains first),
// once per solution: the buffer state marks it until the solution returns.
// The step solution must be saved (or savable) in the field's step file.
// The residuum is not computed here: asking for it ends the run.
ResultSource smallStrainResultSource(SolutionField& field, const SchemeContext& context,
                                     const std::string& calibration, const std::vector<std::int64_t>& referenceVoxel);

}  // namespace tessaro::fft
