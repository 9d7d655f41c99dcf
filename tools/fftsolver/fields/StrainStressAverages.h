#pragma once

#include <array>
#include <vector>

namespace tessaro::fft {

class KeyWordsTessaro;
class ElasticityHyperelasticityImage;
struct SchemeContext;

using Voigt6 = std::array<double, 6>;

// The volume averages of a solved field and of its dual, over the cell and
// per present colour (in the context's colour order).
struct StrainStressAverages
{
    Voigt6 primary{};
    Voigt6 dual{};
    std::vector<Voigt6> primaryByColour;
    std::vector<Voigt6> dualByColour;
};

// A Voigt vector expressed in the load coordinate system (as a tensor and
// back); strain-type vectors carry engineering shears.
void toLoadSystem(const KeyWordsTessaro& keywords, Voigt6& v, bool strainType);

// Reads the step solution back when the buffer holds something else, sums
// the quadrature-weighted voxel values, turns the field into its dual and
// sums again; with the "User" averaging frame the vectors are expressed in
// the load coordinate system. The field is left holding the dual. A strain
// or stress field's dual is the laws' response from `previous` (the previous
// step's field, null where the run keeps none), as the step's stored dual:
// laws that step from a reference strain (user routines, composite voxels)
// answer the step's increment, not the whole strain on top of their state.
StrainStressAverages computeAverageStrainStress(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                                const KeyWordsTessaro& keywords,
                                                ElasticityHyperelasticityImage* previous = nullptr);

}  // namespace tessaro::fft
