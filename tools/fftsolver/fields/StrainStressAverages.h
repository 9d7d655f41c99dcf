#pragma once

#include <array>
#include <vector>

namespace tessaro::fft {

class KeyWordsTessaro;

using Voigt6 = std::array<double, 6>;

// The volume averages of a solved field and of its dual, over the cell and
// per present colour (in the context's colour order), as the small-strain
// fields' computeAverageStrainStress gives them.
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

}  // namespace tessaro::fft
