#pragma once

#include "tools/fftsolver/fields/FiniteStrainAverages.h"
#include "tools/fftsolver/kernels/PointLoops.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaro::fft {

class DeformationGradientImage;

// The displacement of a deformation-gradient field in place: the field's
// strainToDisplacement, then its calibrateDisplacement with the mean
// gradient M. Components 0 to 2 of every point hold u afterwards (state
// Displacement); M (row by row) comes back.
Tensor9 computeFiniteStrainDisplacement(DeformationGradientImage& field, const kernels::VoxelLengths& lengths,
                                        const std::string& calibration,
                                        const std::vector<std::int64_t>& referenceVoxel);

// The deformed box of the mean gradient M: per axis a,
// round(max(0, sum_b (delta_ab + M_ab) n_b h_b / h_a)) voxels (half away
// from zero), and its origin o_a - sum_b M_ab n_b h_b / 2.
std::array<std::uint64_t, 3> finiteStrainDeformedGridSize(const Tensor9& M, const std::array<std::uint64_t, 3>& n,
                                                          const std::array<double, 3>& h);
std::array<double, 3> finiteStrainDeformedGridOrigin(const Tensor9& M, const std::array<std::uint64_t, 3>& n,
                                                     const std::array<double, 3>& h,
                                                     const std::array<double, 3>& origin);

}  // namespace tessaro::fft
