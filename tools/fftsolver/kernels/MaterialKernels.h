#pragma once

// Material-side kernels: an operation of one material law visits the voxels
// of the law's own colour over the slab of its geometry and acts on each of
// their integration points. The law is a template parameter, reached only
// through the per-point functions its starting operation passes in, so
// nothing here knows a law class. The sums and ranges are compute-bound:
// groups of rows, not slices, go to whichever thread is free, so that a slab
// of few slices still keeps every core busy to the end. They keep one
// partial per group, combined in group order after the region; the groups
// follow from the slab alone, so every team size gives the same bits.

#include "tools/fftsolver/kernels/ImageViews.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"

#include <Eigen/Core>
#include <Eigen/Eigenvalues>
#include <Eigen/LU>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tessaro::fft::kernels {

// Tensor index pair of Voigt component I (order 11, 22, 33, 23, 13, 12);
// any other I maps to 0.
inline int voigtFirstIndex(int component)
{
    static constexpr int first[6] = {0, 1, 2, 1, 0, 0};
    return component >= 0 && component < 6 ? first[component] : 0;
}

inline int voigtSecondIndex(int component)
{
    static constexpr int second[6] = {0, 1, 2, 2, 2, 1};
    return component >= 0 && component < 6 ? second[component] : 0;
}

// What a material-side kernel knows of its law: its colour, its quadrature
// rule and the colour image of its geometry (whose slab, rows and columns
// bound the loops).
struct MaterialVoxels
{
    unsigned char colour = 0;
    std::uint64_t pointCount = 1;
    const double* weights = nullptr;
    ByteImageView colours;
};

// The rows (slice, row) of a law's slab in at most kMaxGroups consecutive
// groups of equal length (the last may be shorter), so that the partials
// stay few however large the slab.
struct RowGroups
{
    static constexpr std::uint64_t kMaxGroups = 1024;

    explicit RowGroups(const ByteImageView& c)
        : colours(c)
        , rowCount(c.sliceEnd > c.sliceBegin ? (c.sliceEnd - c.sliceBegin) * c.rows : 0)
        , groupRows(std::max<std::uint64_t>(1, (rowCount + kMaxGroups - 1) / kMaxGroups))
        , count((rowCount + groupRows - 1) / groupRows)
    {
    }

    // visit(i, j, k) for the voxels of the law's colour in group g, row by
    // row, columns ascending.
    template <typename Visit>
    void forEachOwnVoxel(unsigned char colour, std::uint64_t g, Visit&& visit) const
    {
        for (std::uint64_t row = g * groupRows; row < std::min(rowCount, (g + 1) * groupRows); ++row) {
            const std::uint64_t i = colours.sliceBegin + row / colours.rows;
            const std::uint64_t j = row % colours.rows;
            for (std::uint64_t k = 0; k < colours.columns; ++k)
                if (colours.at(i, j, k) == colour)
                    visit(i, j, k);
        }
    }

    ByteImageView colours;
    std::uint64_t rowCount;
    std::uint64_t groupRows;
    std::uint64_t count;
};

// partial(g) of every group of rows, on whichever thread is free; the
// partials by group, for the caller to combine in group order.
template <typename T, typename Partial>
IndexPartials<T> rowGroupPartials(const RowGroups& groups, const T& zero, Partial&& partial)
{
    IndexPartials<T> partials(0, groups.count, zero);
    runKernelDynamic(0, groups.count, [&](std::uint64_t g) { partials[g] = partial(g); });
    return partials;
}

using Matrix6 = Eigen::Matrix<double, 6, 6>;
using Matrix9 = Eigen::Matrix<double, 9, 9>;

// The real parts of the eigenvalues of m (general real solver, eigenvalues
// only); false where its iteration does not converge. Compiled once, in
// MaterialKernels.cpp: the solver instantiated in every unit that runs a
// range kernel made each of them take a minute under the sanitizers.
bool realPartsOfEigenvalues(const Matrix6& m, Eigen::Matrix<double, 6, 1>& out);
bool realPartsOfEigenvalues(const Matrix9& m, Eigen::Matrix<double, 9, 1>& out);

// The Mandel form of a Voigt matrix: entries with one shear index times √2,
// with two shear indices times √2 twice; a compliance divides instead.
inline Matrix6 mandelForm(const Matrix6& voigt, bool compliance)
{
    constexpr double root2 = 1.4142135623730951;
    Matrix6 m = voigt;
    for (int r = 0; r < 6; ++r)
        for (int s = 0; s < 6; ++s) {
            const int shears = (r >= 3 ? 1 : 0) + (s >= 3 ? 1 : 0);
            for (int n = 0; n < shears; ++n)
                m(r, s) = compliance ? m(r, s) / root2 : m(r, s) * root2;
        }
    return m;
}

struct MinMax
{
    double minimum = std::numeric_limits<double>::infinity();
    double maximum = -std::numeric_limits<double>::infinity();

    // A NaN compares neither way and never enters.
    void add(double v)
    {
        if (minimum > v)
            minimum = v;
        if (v > maximum)
            maximum = v;
    }
    void merge(const MinMax& other)
    {
        if (minimum > other.minimum)
            minimum = other.minimum;
        if (other.maximum > maximum)
            maximum = other.maximum;
    }
};

struct DiscretizedElasticMaterial
{
    // visit(i, j, k) for every voxel of the law's colour in the slab.
    template <typename Visit>
    static void forEachOwnVoxel(const MaterialVoxels& law, Block b, Visit&& visit)
    {
        const ByteImageView& c = law.colours;
        for (std::uint64_t i = b.begin; i < b.end; ++i)
            for (std::uint64_t j = 0; j < c.rows; ++j)
                for (std::uint64_t k = 0; k < c.columns; ++k)
                    if (c.at(i, j, k) == law.colour)
                        visit(i, j, k);
    }

    // initialize(l, i, j, k) for every point of every voxel of the law's
    // colour, l fastest. The starting operation has tested the law's
    // has-internal-variables answer for the formulation.
    template <typename Initialize>
    static void initializeInternalVariablesKernel(const MaterialVoxels& law, Initialize&& initialize)
    {
        runKernel(law.colours.sliceBegin, law.colours.sliceEnd, [&](const Block& b) {
            forEachOwnVoxel(law, b, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k) {
                for (std::uint64_t l = 0; l < law.pointCount; ++l)
                    initialize(l, i, j, k);
            });
        });
    }

    // Σ over the law's points of w_l · M, M = matrixOf(l, i, j, k, a, b) with
    // a and b the point's C doubles of the two state fields (Eigen vectors),
    // or its inverse by LU with partial pivoting (no singularity test) when
    // `invert` is set. The starting operation divides by the colour's voxel
    // count.
    template <int N, int C, typename MatrixOf>
    static Eigen::Matrix<double, N, N> weightedMatrixSum(const MaterialVoxels& law, const FieldView& first,
                                                          const FieldView& second, bool invert, MatrixOf&& matrixOf)
    {
        using Matrix = Eigen::Matrix<double, N, N>;
        using State = Eigen::Matrix<double, C, 1>;
        const RowGroups groups(law.colours);
        return rowGroupPartials<Matrix>(groups, Matrix::Zero(), [&](std::uint64_t g) {
                   Matrix sum = Matrix::Zero();
                   groups.forEachOwnVoxel(law.colour, g, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k) {
                       for (std::uint64_t l = 0; l < law.pointCount; ++l) {
                           const State a = Eigen::Map<const State>(first.point(i, j, k, l));
                           const State s = Eigen::Map<const State>(second.point(i, j, k, l));
                           Matrix m = matrixOf(l, i, j, k, a, s);
                           if (invert)
                               m = Matrix(m.partialPivLu().inverse());
                           sum += law.weights[l] * m;
                       }
                   });
                   return sum;
               })
            .sum();
    }

    // ⟨C⟩, ⟨C⁻¹⟩, ⟨D⟩, ⟨D⁻¹⟩ sums over Voigt state fields; stiffnessOf and
    // complianceOf are the law's getCVoigtOfVoxel and getCVoigtInverseOfVoxel.
    template <typename StiffnessOf>
    static Matrix6 weightedStiffnessSumKernel(const MaterialVoxels& law, const FieldView& first,
                                              const FieldView& second, StiffnessOf&& stiffnessOf)
    {
        return weightedMatrixSum<6, 6>(law, first, second, false, stiffnessOf);
    }
    template <typename StiffnessOf>
    static Matrix6 weightedInverseStiffnessSumKernel(const MaterialVoxels& law, const FieldView& first,
                                                     const FieldView& second, StiffnessOf&& stiffnessOf)
    {
        return weightedMatrixSum<6, 6>(law, first, second, true, stiffnessOf);
    }
    template <typename ComplianceOf>
    static Matrix6 weightedComplianceSumKernel(const MaterialVoxels& law, const FieldView& first,
                                               const FieldView& second, ComplianceOf&& complianceOf)
    {
        return weightedMatrixSum<6, 6>(law, first, second, false, complianceOf);
    }
    template <typename ComplianceOf>
    static Matrix6 weightedInverseComplianceSumKernel(const MaterialVoxels& law, const FieldView& first,
                                                      const FieldView& second, ComplianceOf&& complianceOf)
    {
        return weightedMatrixSum<6, 6>(law, first, second, true, complianceOf);
    }
    // dS/dE over deformation-gradient fields (nine doubles per point).
    template <typename TangentOf>
    static Matrix9 weightedTangentSumKernel(const MaterialVoxels& law, const FieldView& first, const FieldView& second,
                                            TangentOf&& tangentOf)
    {
        return weightedMatrixSum<9, 9>(law, first, second, false, tangentOf);
    }
    template <typename TangentOf>
    static Matrix9 weightedInverseTangentSumKernel(const MaterialVoxels& law, const FieldView& first,
                                                   const FieldView& second, TangentOf&& tangentOf)
    {
        return weightedMatrixSum<9, 9>(law, first, second, true, tangentOf);
    }

    // The real parts of all eigenvalues of matrixOf(...) (general real
    // solver, eigenvalues only), over the law's points, merged into `range`
    // (the starting operation's initial values). A point whose iteration does
    // not converge is skipped.
    template <int N, int C, typename MatrixOf>
    static void eigenvalueRange(const MaterialVoxels& law, const FieldView& first, const FieldView& second,
                                MinMax& range, MatrixOf&& matrixOf)
    {
        using Matrix = Eigen::Matrix<double, N, N>;
        using State = Eigen::Matrix<double, C, 1>;
        const RowGroups groups(law.colours);
        IndexPartials<MinMax> partials = rowGroupPartials(groups, MinMax{}, [&](std::uint64_t g) {
            Eigen::Matrix<double, N, 1> values;
            MinMax r;
            groups.forEachOwnVoxel(law.colour, g, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k) {
                for (std::uint64_t l = 0; l < second.pointCount; ++l) {
                    const State a = Eigen::Map<const State>(first.point(i, j, k, l));
                    const State s = Eigen::Map<const State>(second.point(i, j, k, l));
                    if (!realPartsOfEigenvalues(Matrix(matrixOf(l, i, j, k, a, s)), values))
                        continue;
                    for (Eigen::Index e = 0; e < N; ++e)
                        r.add(values[e]);
                }
            });
            return r;
        });
        for (std::uint64_t g = 0; g < groups.count; ++g)
            range.merge(partials[g]);
    }

    template <typename StiffnessOf>
    static void stiffnessEigenvalueRangeKernel(const MaterialVoxels& law, const FieldView& first,
                                               const FieldView& second, MinMax& range, StiffnessOf&& stiffnessOf)
    {
        eigenvalueRange<6, 6>(law, first, second, range, [&](auto l, auto i, auto j, auto k, const auto& a, const auto& b) {
            return mandelForm(stiffnessOf(l, i, j, k, a, b), false);
        });
    }
    template <typename ComplianceOf>
    static void complianceEigenvalueRangeKernel(const MaterialVoxels& law, const FieldView& first,
                                                const FieldView& second, MinMax& range, ComplianceOf&& complianceOf)
    {
        eigenvalueRange<6, 6>(law, first, second, range, [&](auto l, auto i, auto j, auto k, const auto& a, const auto& b) {
            return mandelForm(complianceOf(l, i, j, k, a, b), true);
        });
    }
    // dP/dF unscaled, over deformation-gradient fields.
    template <typename TangentOf>
    static void tangentEigenvalueRangeKernel(const MaterialVoxels& law, const FieldView& first, const FieldView& second,
                                             MinMax& range, TangentOf&& tangentOf)
    {
        eigenvalueRange<9, 9>(law, first, second, range, tangentOf);
    }

    // The reciprocal principal stretches of F (row by row): the square roots
    // of the eigenvalues of (FᵀF)⁻¹, the inverse by cofactors without a test
    // of the determinant (a singular F gives non-finite values, which never
    // enter the range).
    static void inverseStretchRangeKernel(const MaterialVoxels& law, const FieldView& deformationGradient,
                                          MinMax& range);
};

// The strain of a polarization and the stress of an eigenstrain for a
// linear law, relative to the reference medium. Law provides isRigid(),
// isSoft(), S(l, i, j, k, previous, strain, out), E(l, i, j, k, previous,
// stress, out), getCVoigtMinusC0Inverse(reference, l, i, j, k) and
// getDVoigtMinusD0Inverse(reference, l, i, j, k) (6 × 6 Eigen matrices).
struct LinearElasticMaterial
{
    using Vector6 = Eigen::Matrix<double, 6, 1>;

    // ε = (C − C0)⁻¹·(τ − σ⁰), σ⁰ the stress at zero strain; 0 for a rigid law.
    template <typename Law, typename Reference>
    static void strainFromPolarization(const Law& law, const Reference& reference, std::uint64_t l, std::uint64_t i,
                                       std::uint64_t j, std::uint64_t k, const Vector6& tau, Vector6& out)
    {
        if (law.isRigid()) {
            out.setZero();
            return;
        }
        const Vector6 zero = Vector6::Zero();
        Vector6 sigma0;
        law.S(l, i, j, k, zero, zero, sigma0);
        const Matrix6 a = law.getCVoigtMinusC0Inverse(reference, l, i, j, k);
        out = a * (tau - sigma0);
    }

    // σ = (D − D0)⁻¹·(η − ε⁰), ε⁰ the strain at zero stress; 0 for a soft law.
    template <typename Law, typename Reference>
    static void stressFromEigenstrain(const Law& law, const Reference& reference, std::uint64_t l, std::uint64_t i,
                                      std::uint64_t j, std::uint64_t k, const Vector6& eta, Vector6& out)
    {
        if (law.isSoft()) {
            out.setZero();
            return;
        }
        const Vector6 zero = Vector6::Zero();
        Vector6 epsilon0;
        law.E(l, i, j, k, zero, zero, epsilon0);
        const Matrix6 b = law.getDVoigtMinusD0Inverse(reference, l, i, j, k);
        out = b * (eta - epsilon0);
    }
};

}  // namespace tessaro::fft::kernels
