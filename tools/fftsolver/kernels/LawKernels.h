#pragma once

// Kernels of particular laws: position-only stiffness, compliance,
// conductivity and resistivity sums over a law's voxels, the averages and
// eigenvalue ranges of the non-linear laws over their internal variables,
// the visco-elastic relaxation factor and the user material's
// case-insensitive character comparison. Partials per group of rows added in
// group order, as in MaterialKernels.h.

#include "tools/fftsolver/kernels/MaterialKernels.h"

#include <Eigen/Core>

#include <vector>

namespace tessaro::fft::kernels {

using Matrix3 = Eigen::Matrix<double, 3, 3>;

// Σ over the law's points of w_l · matrixOf(l, i, j, k), or of its inverse.
template <int N, typename MatrixOf, typename Invert>
Eigen::Matrix<double, N, N> positionMatrixSum(const MaterialVoxels& law, MatrixOf&& matrixOf, Invert&& invert)
{
    using Matrix = Eigen::Matrix<double, N, N>;
    const RowGroups groups(law.colours);
    return rowGroupPartials<Matrix>(groups, Matrix::Zero(), [&](std::uint64_t g) {
               Matrix sum = Matrix::Zero();
               groups.forEachOwnVoxel(law.colour, g, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k) {
                   for (std::uint64_t l = 0; l < law.pointCount; ++l)
                       sum += law.weights[l] * invert(matrixOf(l, i, j, k));
               });
               return sum;
           })
        .sum();
}

// The closed-form 3 × 3 inverse of the heat kernels: the adjugate over the
// first column's cofactors, no pivoting, no test of the determinant.
Matrix3 adjugateInverse(const Matrix3& m);

struct TransversalIsotropicLinearElasticMaterial
{
    template <typename StiffnessOf>
    static Matrix6 weightedStiffnessSumKernel(const MaterialVoxels& law, StiffnessOf&& stiffnessOf)
    {
        return positionMatrixSum<6>(law, stiffnessOf, [](const Matrix6& m) { return m; });
    }
    template <typename ComplianceOf>
    static Matrix6 weightedComplianceSumKernel(const MaterialVoxels& law, ComplianceOf&& complianceOf)
    {
        return positionMatrixSum<6>(law, complianceOf, [](const Matrix6& m) { return m; });
    }
};

struct TransversalIsotropicLinearHeatMaterial
{
    template <typename ConductivityOf>
    static Matrix3 weightedConductivitySumKernel(const MaterialVoxels& law, ConductivityOf&& conductivityOf)
    {
        return positionMatrixSum<3>(law, conductivityOf, [](const Matrix3& m) { return m; });
    }
    template <typename ResistivityOf>
    static Matrix3 weightedResistivitySumKernel(const MaterialVoxels& law, ResistivityOf&& resistivityOf)
    {
        return positionMatrixSum<3>(law, resistivityOf, [](const Matrix3& m) { return m; });
    }
};

struct DiscretizedHeatMaterial
{
    template <typename ConductivityOf>
    static Matrix3 weightedInverseConductivitySumKernel(const MaterialVoxels& law, ConductivityOf&& conductivityOf)
    {
        return positionMatrixSum<3>(law, conductivityOf, [](const Matrix3& m) { return adjugateInverse(m); });
    }
    template <typename ResistivityOf>
    static Matrix3 weightedInverseResistivitySumKernel(const MaterialVoxels& law, ResistivityOf&& resistivityOf)
    {
        return positionMatrixSum<3>(law, resistivityOf, [](const Matrix3& m) { return adjugateInverse(m); });
    }
};

// The non-linear laws read the two strain states of a point from their own
// internal variables: previous(l, i, j, k, m) and current(l, i, j, k, m) are
// the law's "NEM_Eps_old_IV" and "NEM_Eps_IV" (their lookup may fail with
// "map::at", which ends the run after the region); tangentOf(l, i, j, k, a, b)
// is the law's point tangent C.
struct NonlinearElasticMaterial
{
    template <typename Previous, typename Current, typename TangentOf>
    struct Access
    {
        Previous previous;
        Current current;
        TangentOf tangentOf;

        Matrix6 tangent(std::uint64_t l, std::uint64_t i, std::uint64_t j, std::uint64_t k) const
        {
            Eigen::Matrix<double, 6, 1> a, b;
            for (int m = 0; m < 6; ++m) {
                a[m] = previous(l, i, j, k, m);
                b[m] = current(l, i, j, k, m);
            }
            return tangentOf(l, i, j, k, a, b);
        }
    };
    template <typename P, typename C, typename T>
    static Access<P, C, T> access(P previous, C current, T tangentOf)
    {
        return {previous, current, tangentOf};
    }

    template <typename A>
    static Matrix6 weightedStiffnessSumKernel(const MaterialVoxels& law, const A& state)
    {
        return positionMatrixSum<6>(law, [&](auto l, auto i, auto j, auto k) { return state.tangent(l, i, j, k); },
                                    [](const Matrix6& m) { return m; });
    }
    template <typename A>
    static Matrix6 weightedInverseStiffnessSumKernel(const MaterialVoxels& law, const A& state)
    {
        return positionMatrixSum<6>(law, [&](auto l, auto i, auto j, auto k) { return state.tangent(l, i, j, k); },
                                    [](const Matrix6& m) { return Matrix6(m.partialPivLu().inverse()); });
    }
    template <typename A>
    static void stiffnessEigenvalueRangeKernel(const MaterialVoxels& law, const A& state, MinMax& range)
    {
        range6(law, range, [&](auto l, auto i, auto j, auto k) { return mandelForm(state.tangent(l, i, j, k), false); });
    }
    template <typename A>
    static void inverseStiffnessEigenvalueRangeKernel(const MaterialVoxels& law, const A& state, MinMax& range)
    {
        range6(law, range, [&](auto l, auto i, auto j, auto k) {
            return mandelForm(Matrix6(state.tangent(l, i, j, k).partialPivLu().inverse()), true);
        });
    }

private:
    template <typename MatrixOf>
    static void range6(const MaterialVoxels& law, MinMax& range, MatrixOf&& matrixOf)
    {
        const RowGroups groups(law.colours);
        IndexPartials<MinMax> partials = rowGroupPartials(groups, MinMax{}, [&](std::uint64_t g) {
            Eigen::Matrix<double, 6, 1> values;
            MinMax r;
            groups.forEachOwnVoxel(law.colour, g, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k) {
                for (std::uint64_t l = 0; l < law.pointCount; ++l) {
                    if (!realPartsOfEigenvalues(Matrix6(matrixOf(l, i, j, k)), values))
                        continue;
                    for (int e = 0; e < 6; ++e)
                        r.add(values[e]);
                }
            });
            return r;
        });
        for (std::uint64_t g = 0; g < groups.count; ++g)
            range.merge(partials[g]);
    }
};

}  // namespace tessaro::fft::kernels
