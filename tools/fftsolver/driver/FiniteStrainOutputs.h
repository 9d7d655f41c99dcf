#pragma once

#include "tools/fftsolver/driver/StepOutputs.h"
#include "tools/fftsolver/fields/FiniteStrainAverages.h"
#include "tools/fftsolver/images/ColorImage.h"
#include "tools/fftsolver/output/ResultFields.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::fft {

class DeformationGradientImage;
class ExternalDataImage;
class Geometry;
class KeyWordsTessaro;
struct SchemeContext;

// The result source of a deformation-gradient field. The primary quantity
// is the Green-Lagrange strain "GreenLagrangeStrain" of the voxel's law
// ((F^T F - I) / 2 without a law, zero in a soft phase), the dual one the
// second Piola-Kirchhoff stress "SecondPKStress" of the law at the step's
// two temperature changes from the identity; on the deformed
// geometry (`cauchy`) the dual values are the Cauchy stress F S F^T / det F
// under the same name. Both in the order 11, 22, 33, 23, 13, 12, shears not
// doubled. The displacement is integrated from F - I in the buffer, its
// mean gradient M (row by row) kept in `meanGradient` for the deformed box;
// the residuum is the divergence of the first Piola-Kirchhoff stress.
ResultSource finiteStrainResultSource(DeformationGradientImage& field, const SchemeContext& context,
                                      const std::string& calibration, const std::vector<std::int64_t>& referenceVoxel,
                                      const std::shared_ptr<Tensor9>& meanGradient, bool cauchy,
                                      const ColorImage<unsigned char>* structure = nullptr);

// The equilibrium defect of the first Piola-Kirchhoff stress: the norm of
// its divergence relative to the norm of its mean (all nine components
// counted once), the divergence left in components 0 to 2 of every point
// (state Divergence, the value cached while it lasts); 0 for a field free
// of divergence.
double finiteStrainRelativeResiduum(DeformationGradientImage& field, const SchemeContext& context);

// The step writers of a deformation-gradient field under the deck's keys,
// as smallStrainStepWriters gives them for the small-strain fields: the
// result files on the solver grid (or the input structure's), the deformed
// geometry from the displacement and the mean gradient, the result files on
// it. Everything given is borrowed while the writers live.
StepOutputWriters finiteStrainStepWriters(DeformationGradientImage& field, const SchemeContext& context,
                                          const KeyWordsTessaro& keywords, const Geometry& geometry,
                                          ExternalDataImage* externalForce = nullptr, bool heatAnalogy = false);

}  // namespace tessaro::fft
