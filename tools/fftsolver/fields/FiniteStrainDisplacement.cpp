/*
 * Turns the deformation gradient in the field's buffer into a displacement, in place, and works
 * out the size and origin of a grid that encloses the deformed cell. The identity is subtracted,
 * the gradient is integrated in Fourier space, and the free rigid translation is then fixed by the
 * chosen calibration. The mean gradient M has no periodic displacement, so it is taken out
 * separately, cached and returned; the grid functions take such an M. The buffer state records
 * that the conversion is done, which keeps it from being applied twice.
 */
#include "tools/fftsolver/fields/DeformationGradientImage.h"
#include "tools/fftsolver/fields/SchemeContext.h"

#include "tools/fftsolver/kernels/DeformationGradientKernels.h"
#include "tools/fftsolver/kernels/FiniteStrainPostKernels.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"

#include <algorithm>
#include <cmath>

namespace tessaro::fft {

namespace {

// Divides the gradient by i q at each frequency, in place. Afterwards components 0 to 2 hold the
// displacement, while 3 to 8 still hold old gradient coefficients and must not be read as results.
void integrate(ElasticityHyperelasticityImage& field, const kernels::VoxelLengths& lengths)
{
    const FieldView view = field.pointView();
    runKernel(view.sliceBegin, view.sliceEnd, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i)
            for (std::uint64_t j = 0; j < view.rows; ++j)
                for (std::uint64_t kc = 0; kc < view.fourierColumns(); ++kc) {
                    const std::uint64_t index[3] = {i, j, kc};
                    // Dividing by the voxel length gives the derivative in physical units, so the
                    // displacement comes out in the unit of the lengths.
                    const double q[3] = {
                        ElasticityLaplaceStokesBrinkmanImage::waveNumber(i, view.slices) / lengths.h[0],
                        ElasticityLaplaceStokesBrinkmanImage::waveNumber(j, view.rows) / lengths.h[1],
                        ElasticityLaplaceStokesBrinkmanImage::waveNumber(kc, view.columns) / lengths.h[2]};
                    int c = -1;
                    // Running downwards leaves c at the lowest axis with a non-zero index. One
                    // axis is enough: for a true gradient H(r, c) = i q_c u_r, each axis with
                    // non-zero q_c gives the same u_r.
                    for (int d = 2; d >= 0; --d)
                        if (index[d] != 0)
                            c = d;
                    // At the zero frequency there is nothing to divide by; integrateDisplacement
                    // deals with it.
                    if (c < 0)
                        continue;
                    for (std::uint64_t l = 0; l < view.pointCount; ++l) {
                        double* v = view.coefficient(i, j, kc, l);
                        for (int r = 0; r < 3; ++r) {
                            // (a + ib) / (iq) = b/q - i a/q.
                            const double a = v[2 * (3 * r + c)], bb = v[2 * (3 * r + c) + 1];
                            // With a = 2, b = 6 and q = 2 this stores 3 - i. Overwriting is
                            // harmless to later rows: writes go to components 0 to 2, while rows 1
                            // and 2 read from component 3 upwards, and row 0 has been copied to a
                            // and bb.
                            v[2 * r] = bb / q[c];
                            v[2 * r + 1] = -a / q[c];
                        }
                    }
                }
    });
}

// The zero frequency lies in the slab that starts at x = 0.
bool holdsZeroFrequency(const FieldView& view)
{
    return !view.emptySlab() && view.sliceBegin == 0;
}

}  // namespace

// Expects the displacement gradient, not F, in the buffer and returns its mean. The transforms and
// the broadcast are collective, so ranks without slices must call it too.
Tensor9 DeformationGradientImage::integrateDisplacement(const kernels::VoxelLengths& lengths)
{
    FieldView view = pointView();
    forwardFFT();
    const double voxels = double(voxelCount());
    Tensor9 M{};
    const bool zeroHere = holdsZeroFrequency(view);
    // The mean gradient of the last point, as every point shares it.
    if (zeroHere)
        for (std::uint64_t l = 0; l < pointCount(); ++l) {
            const double* zero = view.coefficient(0, 0, 0, l);
            // The zero coefficient is the plain sum over the voxels, hence the division: a sum of
            // 100 over 1000 voxels is a mean of 0.1. This has to be read before the coefficient is
            // cleared below.
            for (int m = 0; m < 9; ++m)
                M[m] = zero[2 * m] / voxels;
        }
    mpiBroadcast(M.data(), 9, 0, ownerRankOfSlice(view.slices, 0), 0);
    integrate(*this, lengths);
    // No periodic displacement carries the mean gradient.
    if (zeroHere)
        for (std::uint64_t l = 0; l < pointCount(); ++l) {
            double* zero = view.coefficient(0, 0, 0, l);
            // Six doubles are the three complex displacement components; clearing them gives the
            // periodic displacement a zero mean.
            std::fill(zero, zero + 6, 0.0);
        }
    backwardFFT();
    return M;
}

// Integration leaves a constant translation open, and this fixes it for each integration point
// separately. A calibration other than the two names handled here leaves the field unchanged.
void DeformationGradientImage::fixDisplacementReference(const std::string& calibration,
                                                        const std::vector<std::int64_t>& referenceVoxel,
                                                        const Tensor9& M, const kernels::VoxelLengths& lengths)
{
    FieldView view = pointView();
    const std::uint64_t n[3] = {getSize1(), getSize2(), getSize3()};
    if (calibration == "Average") {
        const double voxels = double(n[0]) * double(n[1]) * double(n[2]);
        for (std::uint64_t l = 0; l < pointCount(); ++l) {
            kernels::Vector3 mean;
            for (int r = 0; r < 3; ++r)
                mean[r] = kernels::ElasticityImage::componentSumKernel(view, l, std::uint64_t(r));
            mpiAllReduce(nullptr, mean.data(), 3, 0, 0, 0);
            for (double& m : mean)
                m /= voxels;
            // The mean is removed before the part belonging to M is added, so it is the mean of
            // the integrated displacement alone.
            kernels::ElasticityImage::subtractPointVectorKernel(view, mean, l);
            kernels::DeformationGradientImage::addMacroscopicDisplacementKernel(view, M.data(), lengths, l);
        }
    } else if (calibration == "SingleVoxel") {
        std::uint64_t at[3] = {0, 0, 0};
        // A list that does not have three entries, or an index that is negative or beyond the
        // grid, falls back to voxel (0, 0, 0). On a 32 x 32 x 32 grid, {5, 5, 40} does so as a
        // whole, not just in the last index.
        bool inside = referenceVoxel.size() == 3;
        for (int d = 0; d < 3 && inside; ++d)
            inside = referenceVoxel[std::size_t(d)] >= 0 && std::uint64_t(referenceVoxel[std::size_t(d)]) < n[d];
        if (inside)
            for (int d = 0; d < 3; ++d)
                at[d] = std::uint64_t(referenceVoxel[std::size_t(d)]);
        // The slab holding the voxel gives its values, the others zeros.
        std::vector<std::array<double, 3>> shift(pointCount(), std::array<double, 3>{});
        const bool here = at[0] >= view.sliceBegin && at[0] < view.sliceEnd;
        for (std::uint64_t l = 0; l < pointCount(); ++l) {
            if (here)
                for (int r = 0; r < 3; ++r)
                    shift[l][std::size_t(r)] = valueAt(l, std::uint64_t(r), at[0], at[1], at[2]);
            mpiAllReduce(nullptr, shift[l].data(), 3, 0, 0, 0);
        }
        // The shifts were collected beforehand, so the reference voxel can be changed in this loop
        // as well; it ends at zero displacement.
        kernels::forEachPoint(view, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t q) {
            double* u = view.point(i, j, k, q);
            for (int r = 0; r < 3; ++r)
                u[r] -= shift[q][std::size_t(r)];
        });
    }
}

// Needs F in the buffer unless the state is already Displacement. In that case the cached M is
// returned, and neither the lengths nor the calibration arguments are looked at.
Tensor9 DeformationGradientImage::computeDisplacement(const kernels::VoxelLengths& lengths,
                                                      const std::string& calibration,
                                                      const std::vector<std::int64_t>& referenceVoxel)
{
    if (getStateCode() == SolutionBufferState::Displacement)
        return cachedMacroscopicValues();
    toDisplacementGradient();
    const Tensor9 M = integrateDisplacement(lengths);
    fixDisplacementReference(calibration, referenceVoxel, M, lengths);
    // Stored together with the new state, because the early return above relies on both.
    setCachedMacroscopicValues(M);
    setBufferState(SolutionBufferState::Displacement);
    return M;
}

// Brings the solution into the buffer before converting it. Outside load case mode a pending step
// save is flushed first, since the conversion overwrites the buffer.
Tensor9 DeformationGradientImage::computeDisplacement(const std::string& calibration,
                                                      const std::vector<std::int64_t>& referenceVoxel,
                                                      const SchemeContext& context)
{
    if (getStateCode() != SolutionBufferState::Displacement) {
        if (!loadCaseMode())
            flushPendingStepSave();
        ensureSolutionInBuffer();
    }
    return computeDisplacement(context.lengths, calibration, referenceVoxel);
}

// Leaves the buffer state untouched, and a second call would subtract the identity again; the
// caller has to see that it runs once.
void DeformationGradientImage::toDisplacementGradient()
{
    kernels::DeformationGradientImage::subtractIdentityKernel(pointView());
}

std::array<std::uint64_t, 3> DeformationGradientImage::deformedGridSize(const Tensor9& M,
                                                                        const std::array<std::uint64_t, 3>& n,
                                                                        const std::array<double, 3>& h)
{
    std::array<std::uint64_t, 3> out{};
    for (int a = 0; a < 3; ++a) {
        double edge = 0.0;
        for (int b = 0; b < 3; ++b)
            edge += ((a == b ? 1.0 : 0.0) + M[std::size_t(3 * a + b)]) * double(n[std::size_t(b)]) * h[std::size_t(b)];
        // A negative extent is cut to zero before the cast, as converting a negative value to an
        // unsigned integer is undefined; the size can therefore be 0.
        out[std::size_t(a)] = std::uint64_t(std::round(std::max(0.0, edge / h[std::size_t(a)])));
    }
    return out;
}

// Moves the origin back by half the growth, so the cell's centre stays in place: growth from 100
// to 110 shifts an origin of 0 to -5, and the centre remains at 50.
std::array<double, 3> DeformationGradientImage::deformedGridOrigin(const Tensor9& M,
                                                                  const std::array<std::uint64_t, 3>& n,
                                                                  const std::array<double, 3>& h,
                                                                  const std::array<double, 3>& origin)
{
    std::array<double, 3> out{};
    for (int a = 0; a < 3; ++a) {
        double shift = 0.0;
        for (int b = 0; b < 3; ++b)
            shift += M[std::size_t(3 * a + b)] * double(n[std::size_t(b)]) * h[std::size_t(b)];
        out[std::size_t(a)] = origin[std::size_t(a)] - shift / 2.0;
    }
    return out;
}

}  // namespace tessaro::fft
