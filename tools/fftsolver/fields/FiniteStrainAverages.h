#pragma once

#include <array>
#include <vector>

namespace tessaro::fft {

class KeyWordsTessaro;
class SolutionField;
struct SchemeContext;

using Tensor9 = std::array<double, 9>;

// The averages of a solved deformation-gradient field, over the cell and
// per present colour (context order): F and the first Piola-Kirchhoff
// stress P as tensors row by row (component 3a + b), the Green-Lagrange
// strain (F^T F - I)/2 and the second Piola-Kirchhoff form F^-1 P of the
// averages in the order 11, 22, 33, 23, 13, 12 (shears not doubled).
struct FiniteStrainAverages
{
    Tensor9 F{};
    Tensor9 P{};
    std::array<double, 6> strain{};
    std::array<double, 6> stress{};
    std::vector<Tensor9> FByColour, PByColour;
    std::vector<std::array<double, 6>> strainByColour, stressByColour;
};

// Reads the step solution back when the buffer holds something else, sums
// the quadrature-weighted values (a colour over its voxel count), turns
// the field into P and sums again. Under the "User" averaging frame the
// tensors are expressed in the load coordinate system; any other word
// keeps the global frame. The field is left holding P.
FiniteStrainAverages computeFiniteStrainAverages(SolutionField& field, const SchemeContext& context,
                                                 const KeyWordsTessaro& keywords);

}  // namespace tessaro::fft
