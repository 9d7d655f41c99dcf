/*
 * Averages a solved deformation gradient over the cell and per colour, derives strain and stress
 * measures from those averages, computes the forces on the six cell faces, and turns a mixed
 * macroscopic load into a full mean value. The averages and the face forces both apply the pending
 * update first and then replace the gradient in the field's buffer by a stress, so the solution is
 * no longer there when they return. The two load functions leave the field alone and work from the
 * control data they are given.
 */
#include "tools/fftsolver/fields/FiniteStrainAverages.h"

#include "tools/fftsolver/fields/ColourSums.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/DeformationGradientKernels.h"
#include "tools/fftsolver/kernels/FiniteStrainPostKernels.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"

#include <Eigen/LU>

namespace tessaro::fft {

namespace {

using Matrix3 = Eigen::Matrix<double, 3, 3, Eigen::RowMajor>;
using ColumnMatrix3 = Eigen::Matrix<double, 3, 3, Eigen::ColMajor>;

Matrix3 matrixOf(const Tensor9& rows)
{
    return Eigen::Map<const Matrix3>(rows.data());
}

// Assigning the column-major map to a row-major matrix reorders the storage but keeps element (r,
// c), so results of both helpers can be multiplied directly.
Matrix3 matrixOfColumns(const Tensor9& columns)
{
    return Eigen::Map<const ColumnMatrix3>(columns.data());
}

// The field's components are row by row; the average F is kept by columns.
Tensor9 byColumns(const Tensor9& rows)
{
    Tensor9 columns;
    // F(0, 1) sits at index 1 by rows and moves to index 3 by columns.
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c)
            columns[3 * c + r] = rows[3 * r + c];
    return columns;
}

// Reads the diagonal and the upper triangle; entries below the diagonal do not reach the result.
std::array<double, 6> symmetricOrder(const Matrix3& m)
{
    return {m(0, 0), m(1, 1), m(2, 2), m(1, 2), m(0, 2), m(0, 1)};
}

std::array<double, 6> greenLagrange(const Tensor9& columnsF)
{
    // A simple shear F = I + 0.1 at (0, 1) gives 0.005 for 22, 0.05 for 12 and zero elsewhere.
    const Matrix3 f = matrixOfColumns(columnsF);
    return symmetricOrder(0.5 * (f.transpose() * f - Matrix3::Identity()));
}

// Solves P = F S for S. The inverse needs a non-zero determinant, which is why the caller keeps
// colours without voxels, whose F is zero, away from here.
std::array<double, 6> secondPiolaKirchhoff(const Tensor9& columnsF, const Tensor9& rowsP)
{
    return symmetricOrder(matrixOfColumns(columnsF).inverse() * matrixOf(rowsP));
}

}  // namespace

FiniteStrainAverages DeformationGradientImage::computeAverageStrainStress(const SchemeContext& context,
                                                                         const KeyWordsTessaro& keywords)
{
    ElasticityHyperelasticityImage& field = *this;
    FiniteStrainAverages out;
    field.applyPendingUpdate();
    const double n = double(field.voxelCount());
    const std::size_t colours = context.presentColours.size();
    // Any frame but "User" reports the grid-frame averages: unset values would reach the result file.
    const bool user = keywords.getAverageStrainStressCoordinateSystem() == "User";
    // Used once for F and once for P, reading whatever the field holds at that moment. The change
    // to column order comes before the rotation, because the rotation routine is chosen by the
    // same flag and must match the layout.
    const auto fill = [&](Tensor9& whole, std::vector<Tensor9>& byColour, bool columns) {
        std::vector<Tensor9> s = colourSums<9>(field, context);
        // The sums come one per present colour, with the sum over the whole cell behind them at
        // index colours.
        whole = s[colours];
        divideSum(whole, n);
        byColour.assign(s.begin(), s.begin() + std::ptrdiff_t(colours));
        // The count list may be shorter than the list of present colours; a missing count is taken
        // as zero.
        for (std::size_t i = 0; i < colours; ++i)
            divideSum(byColour[i], i < context.voxelCounts.size() ? double(context.voxelCounts[i]) : 0.0);
        if (columns) {
            whole = byColumns(whole);
            for (Tensor9& t : byColour)
                t = byColumns(t);
        }
        if (!user)
            return;
        const auto turn = [&](Tensor9& t) {
            Tensor9 r;
            if (columns)
                keywords.toCoordinateSystemColumnMajor(t.data(), r.data());
            else
                keywords.toCoordinateSystem(t.data(), r.data());
            t = r;
        };
        turn(whole);
        for (Tensor9& t : byColour)
            turn(t);
    };
    fill(out.F, out.FByColour, true);
    // Replaces F in the field by the stress, so the averages of F must have been taken before
    // this.
    field.applyMaterialLaw(context);
    fill(out.P, out.PByColour, false);
    // Strain and stress are formed from the averaged F and P. Both are nonlinear in F, so they
    // differ in general from the mean of the local values.
    out.strain = greenLagrange(out.F);
    out.stress = secondPiolaKirchhoff(out.F, out.P);
    for (std::size_t i = 0; i < colours; ++i) {
        // A colour without voxels averages to zero, its derived forms too.
        const bool empty = i >= context.voxelCounts.size() || context.voxelCounts[i] == 0;
        out.strainByColour.push_back(empty ? std::array<double, 6>{} : greenLagrange(out.FByColour[i]));
        out.stressByColour.push_back(empty ? std::array<double, 6>{}
                                           : secondPiolaKirchhoff(out.FByColour[i], out.PByColour[i]));
    }
    return out;
}

namespace {

// Callback for the stress kernel: it passes the step's start and end times, which must be set
// before the kernel runs, to the law of the point at hand.
struct SecondPiolaKirchhoffOps
{
    double start = 0.0;
    double end = 0.0;
    void secondPiolaKirchhoffResponse(SmallStrainLaw* law, unsigned char, std::uint64_t l, std::uint64_t i,
                                      std::uint64_t j, std::uint64_t k, const kernels::Vector9& previous,
                                      const kernels::Vector9& F, kernels::Vector9& out, bool) const
    {
        Tensor3x3 s;
        law->law->SecondPKOfDeformation(l, i, j, k, start, end, Tensor3x3(previous), Tensor3x3(F), s);
        out = s;
    }
};

}  // namespace

// Returns one force vector per face at index 2 * axis + upper, so 0 and 1 are the lower and upper
// x faces and 3 is the upper y face. All ranks must call it, since it ends in collective
// operations.
std::array<std::array<double, 3>, 6> DeformationGradientImage::computeAverageSurfaceForces(
    const SchemeContext& context, const kernels::VoxelLengths& lengths)
{
    ElasticityHyperelasticityImage& field = *this;
    field.applyPendingUpdate();
    const FieldView view = field.pointView();
    SecondPiolaKirchhoffOps ops;
    field.getStepTimes(ops.start, ops.end);
    // From the identity, as the steps evaluate the laws (see applyMaterialLaw).
    kernels::DeformationGradientImage::secondPiolaKirchhoffKernel(
        view, nullptr, false, kernels::MaterialDispatch<SmallStrainLaw>{context.colours, context.laws.data()}, ops);
    // The buffer now holds a stress, and the state must say so, or later code would take it for
    // the solution.
    field.setBufferState(SolutionBufferState::Derived);
    const double* h = lengths.h;
    // Area of one voxel face normal to the axis: voxel lengths 1, 2, 3 give 6, 3, 2.
    const double area[3] = {h[1] * h[2], h[0] * h[2], h[0] * h[1]};
    std::array<std::array<double, 3>, 6> out{};
    for (int axis = 0; axis < 3; ++axis)
        for (int upper = 0; upper < 2; ++upper) {
            const kernels::Vector3 f = kernels::DeformationGradientImage::surfaceForceKernel(view, axis, upper != 0);
            for (int c = 0; c < 3; ++c)
                out[std::size_t(2 * axis + upper)][std::size_t(c)] = f[std::size_t(c)] * area[axis];
        }
    // An x plane lies in one slab: its holder answers for it. The y and z
    // planes are cut across the slabs, so their parts are summed.
    mpiBroadcast(out[0].data(), 3, 0, ownerRankOfSlice(view.slices, 0), 0);
    // The upper x face belongs to the holder of the last slice, which can be another rank than the
    // one used for face 0.
    mpiBroadcast(out[1].data(), 3, 0, ownerRankOfSlice(view.slices, view.slices - 1), 0);
    for (std::size_t face = 2; face < 6; ++face)
        mpiAllReduce(nullptr, out[face].data(), 3, 0, 0, 0);
    return out;
}

// Finds the full nine-component mean value when some components are prescribed directly and the
// others through their conjugate quantity. With C = [100 20; 20 100], a first component fixed at
// 0.1 and a conjugate value of 50 for the second, the second becomes (50 - 20 * 0.1) / 100 = 0.48.
std::array<double, 9> DeformationGradientImage::resolveMacroscopicLoad(const kernels::MixedControlInputs& control,
                                                                      const Matrix9x9& C,
                                                                      const std::array<double, 9>& T)
{
    // This 3x3 Q holds the load's coordinate axes and is not the 9x9 control.Q used below. The
    // load is rotated here and the result is not rotated back.
    const Matrix3 Q = Eigen::Map<const Matrix3>(control.coordinateSystem.data());
    const Matrix3 rotated = Q.transpose() * matrixOf(T) * Q;
    Eigen::Matrix<double, 9, 1> q;
    for (int m = 0; m < 9; ++m)
        q[m] = rotated(m / 3, m % 3);
    // Restricting C to the components selected by control.Q leaves zero rows and columns whenever
    // some are not selected, so an ordinary inverse would not exist.
    Matrix9x9 M = control.Q * C * control.Q;
    M.pseudoInverse();
    const Eigen::Matrix<double, 9, 1> prescribed = control.P * q;
    // The directly prescribed part already causes a conjugate response C * prescribed; what is
    // left of the target is met by the free components.
    const Eigen::Matrix<double, 9, 1> r = prescribed + M * (control.Q * (q - C * prescribed));
    std::array<double, 9> out{};
    for (int m = 0; m < 9; ++m)
        out[std::size_t(m)] = r[m];
    return out;
}

void DeformationGradientImage::macroscopicMeanValue(const SchemeContext& context, const double* load, double* out)
{
    // The load is already given in the quantity the formulation works with, so its nine values
    // pass through without rotation or solve.
    if (context.loadMatchesFormulation) {
        std::copy(load, load + 9, out);
        return;
    }
    std::array<double, 9> T{};
    std::copy(load, load + 9, T.begin());
    const std::array<double, 9> mean = resolveMacroscopicLoad(context.control, context.control.K, T);
    std::copy(mean.begin(), mean.end(), out);
}

}  // namespace tessaro::fft
