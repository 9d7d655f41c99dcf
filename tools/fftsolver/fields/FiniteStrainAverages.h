#pragma once

#include "tools/fftsolver/kernels/MixedControl.h"
#include "tools/fftsolver/kernels/PointLoops.h"
#include "tools/fftsolver/tensors/Matrix9x9.h"

#include <array>
#include <vector>

namespace tessaro::fft {

class KeyWordsTessaro;
class ElasticityHyperelasticityImage;
struct SchemeContext;

using Tensor9 = std::array<double, 9>;

// The averages of a solved deformation-gradient field, over the cell and
// per present colour (context order): F held column by column (F(r, c) at
// 3c + r, the order the result file's matrix lines are written from), the
// first Piola-Kirchhoff stress P row by row (P(r, c) at 3r + c), the
// Green-Lagrange strain (F^T F - I)/2 and the second Piola-Kirchhoff form
// F^-1 P of the averages in the order 11, 22, 33, 23, 13, 12 (shears not
// doubled).
struct FiniteStrainAverages
{
    Tensor9 F{};
    Tensor9 P{};
    std::array<double, 6> strain{};
    std::array<double, 6> stress{};
    std::vector<Tensor9> FByColour, PByColour;
    std::vector<std::array<double, 6>> strainByColour, stressByColour;
};

}  // namespace tessaro::fft
