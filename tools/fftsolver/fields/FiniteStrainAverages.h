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
FiniteStrainAverages computeFiniteStrainAverages(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                                 const KeyWordsTessaro& keywords);

// The forces on the six boundary planes of the cell (x = 0, x = nx - 1,
// y = 0, y = ny - 1, z = 0, z = nz - 1): the face sums of the second
// Piola-Kirchhoff stress column of the plane's normal times the voxel face
// area, the lower planes negative. The field is left holding S.
std::array<std::array<double, 3>, 6> computeFiniteStrainSurfaceForces(ElasticityHyperelasticityImage& field,
                                                                      const SchemeContext& context,
                                                                      const kernels::VoxelLengths& lengths);

// The mean F of a solve from a load T (row by row, in the load frame, F at
// the F-controlled positions and P elsewhere): q = Q^T T Q, then
// P_F q + pinv(P_S C P_S) P_S (q - C P_F q) with the control's projectors
// and the 9 x 9 stiffness C.
std::array<double, 9> resolveFiniteStrainMacroscopicLoad(const kernels::MixedControlInputs& control,
                                                         const Matrix9x9& C, const std::array<double, 9>& T);

}  // namespace tessaro::fft
