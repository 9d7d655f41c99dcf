#pragma once

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/materials/QuadratureRule.h"

#include <cstdint>
#include <vector>

namespace tessaro::fft {

// The weighted sum of matrix(q, x, y, z) over the points of the rule in every
// voxel of the colour in the process's slab. One partial per x plane, added
// in plane order: any thread count gives the same bits.
template <class Matrix, class PointMatrix>
Matrix sumOverLawPoints(const Geometry& geometry, unsigned char colour, const QuadratureRule& rule,
                        PointMatrix&& matrix)
{
    const auto& grid = geometry.realVoxelImage();
    const std::uint64_t begin = grid.getSlabStartX(), end = grid.getSlabEndX();
    const std::uint64_t ny = grid.getGlobalExtentY(), nz = grid.getGlobalExtentZ();
    std::vector<Matrix> partial(end > begin ? end - begin : 0, Matrix::Zero());
    runKernel(begin, end, [&](const Block& b) {
        for (std::uint64_t x = b.begin; x < b.end; ++x)
            for (std::uint64_t y = 0; y < ny; ++y)
                for (std::uint64_t z = 0; z < nz; ++z) {
                    if (grid.at(x, y, z) != colour)
                        continue;
                    for (std::uint64_t q = 0; q < rule.pointCount; ++q)
                        partial[x - begin] += rule.weights[q] * matrix(q, x, y, z);
                }
    });
    Matrix sum = Matrix::Zero();
    for (const Matrix& p : partial)
        sum += p;
    return sum;
}

}  // namespace tessaro::fft
