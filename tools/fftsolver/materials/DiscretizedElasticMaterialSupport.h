/*
 * Adapts the law's data to what the voxel kernels and the process layer take: a plain description
 * of the voxels to walk, tensor objects built from raw Eigen columns, and in-place reductions of
 * matrices or single doubles.
 */
#pragma once

// Helpers that the voxel-walk units of DiscretizedElasticMaterial share.

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/kernels/MaterialKernels.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"
#include "tools/fftsolver/materials/DiscretizedElasticMaterial.h"

namespace tessaro::fft::detail {

inline kernels::MaterialVoxels voxelsOf(const Geometry& geometry, unsigned char colour, const QuadratureRule& rule)
{
    kernels::MaterialVoxels law;
    law.colour = colour;
    law.pointCount = rule.pointCount;
    // Borrowed pointer: the returned description is valid only while the rule lives and its
    // weights are not reallocated.
    law.weights = rule.weights.data();
    law.colours = geometry.realVoxelImage().byteView();
    return law;
}

inline VoigtVector voigtOf(const Eigen::Matrix<double, 6, 1>& v)
{
    return VoigtVector(v);
}

inline Tensor3x3 tensorOf(const Eigen::Matrix<double, 9, 1>& v)
{
    return Tensor3x3(v);
}

// The per-process sums become the sums of all processes.
template <typename Matrix>
void reduceOverProcesses(Matrix& m)
{
    mpiAllReduce(nullptr, m.data(), static_cast<int>(m.size()), 0, 0, 0);
}

inline void reduceOverProcesses(double& v)
{
    mpiAllReduce(nullptr, &v, 1, 0, 0, 0);
}

}  // namespace tessaro::fft::detail
