// The inverse-stretch range; the general eigen solves of the tangents are in
// MaterialEigenvalues6.cpp and MaterialEigenvalues9.cpp, one instantiation a
// unit, since each takes most of a minute to compile under the sanitizers.

#include "tools/fftsolver/kernels/MaterialKernels.h"

namespace tessaro::fft::kernels {

// Each group of rows gathers its own minimum and maximum, and the caller's range is touched only
// after the parallel region. With F = diag(2, 1, 1), FᵀF is diag(4, 1, 1), its inverse has
// eigenvalues 0.25, 1, 1, and the range takes in 0.5 and 1.
void DiscretizedElasticMaterial::inverseStretchRangeKernel(const MaterialVoxels& law,
                                                           const FieldView& deformationGradient, MinMax& range)
{
    using Matrix3 = Eigen::Matrix<double, 3, 3>;
    const FieldView& f = deformationGradient;
    const RowGroups groups(law.colours);
    IndexPartials<MinMax> partials = rowGroupPartials(groups, MinMax{}, [&](std::uint64_t g) {
        // One solver per group: its workspace is reused from point to point and never shared
        // between threads.
        Eigen::EigenSolver<Matrix3> solver;
        MinMax r;
        groups.forEachOwnVoxel(law.colour, g, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k) {
            for (std::uint64_t l = 0; l < f.pointCount; ++l) {
                const double* v = f.point(i, j, k, l);
                Matrix3 F;
                // Matrix3 stores by columns but the field holds F by rows, so mapping the nine
                // doubles directly would give the transpose.
                for (int row = 0; row < 3; ++row)
                    for (int col = 0; col < 3; ++col)
                        F(row, col) = v[3 * row + col];
                const Matrix3 c = F.transpose() * F;
                // Cofactor inverse, expanded along the first column.
                Matrix3 adj;
                adj(0, 0) = c(1, 1) * c(2, 2) - c(1, 2) * c(2, 1);
                adj(1, 0) = c(1, 2) * c(2, 0) - c(1, 0) * c(2, 2);
                adj(2, 0) = c(1, 0) * c(2, 1) - c(1, 1) * c(2, 0);
                adj(0, 1) = c(0, 2) * c(2, 1) - c(0, 1) * c(2, 2);
                adj(1, 1) = c(0, 0) * c(2, 2) - c(0, 2) * c(2, 0);
                adj(2, 1) = c(0, 1) * c(2, 0) - c(0, 0) * c(2, 1);
                adj(0, 2) = c(0, 1) * c(1, 2) - c(0, 2) * c(1, 1);
                adj(1, 2) = c(0, 2) * c(1, 0) - c(0, 0) * c(1, 2);
                adj(2, 2) = c(0, 0) * c(1, 1) - c(0, 1) * c(1, 0);
                // Row 0 of adj holds the cofactors of c's first column, hence the swapped indices.
                const double det = c(0, 0) * adj(0, 0) + c(1, 0) * adj(0, 1) + c(2, 0) * adj(0, 2);
                const Matrix3 inverse = adj * (1.0 / det);
                if (!inverse.allFinite())
                    continue;  // the solver would iterate on non-finite entries
                // False skips the eigenvectors, which the range does not need.
                solver.compute(inverse, false);
                if (solver.info() != Eigen::Success)
                    continue;
                // Should rounding make an eigenvalue negative, its root is NaN, which MinMax::add
                // ignores.
                for (int e = 0; e < 3; ++e)
                    r.add(std::sqrt(solver.eigenvalues()[e].real()));
            }
        });
        return r;
    });
    // Merging widens the range from the values it came with; a group without voxels of this colour
    // changes nothing.
    for (std::uint64_t g = 0; g < groups.count; ++g)
        range.merge(partials[g]);
}

}  // namespace tessaro::fft::kernels
