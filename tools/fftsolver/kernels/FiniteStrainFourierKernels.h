/*
 * Runs a caller's Green operator or force response over the Fourier coefficients of a field with
 * nine complex values per point. The DeformationGradientImage kernels only forward to two
 * functions that share one loop: each coefficient's values are worked on in a pair of scratch
 * matrices, multiplied by a stiffness if one is given, and written back, either replacing the
 * field's values or added to them. The mixed-control inputs at the end serve the mean values,
 * which are read from the zero coefficient.
 */
#pragma once

// Fourier kernels of the finite-strain field (nine complex values per
// point) and its mean values under mixed deformation and stress control.
// The operators are functors as in the small-strain kernels:
//   op(reference, ξ, i, j, kc, factors, re, im) on 9 × P matrices,
//   force(reference, ξ, i, j, kc, factors, fRe, fIm, re, im) filling them,
// factors being the coefficient's CoefficientFactors.

#include "tools/fftsolver/kernels/DeformationGradientKernels.h"
#include "tools/fftsolver/kernels/FourierLoops.h"
#include "tools/fftsolver/kernels/GreenOperators.h"
#include "tools/fftsolver/kernels/HyperelasticKernels.h"
#include "tools/fftsolver/kernels/PointLoops.h"
#include "tools/fftsolver/tensors/Matrix9x9.h"

#include <Eigen/Core>

#include <array>
#include <vector>

namespace tessaro::fft::kernels {

using NinePointMatrix = Eigen::Matrix<double, 9, Eigen::Dynamic>;

// Holds no state: its functions are static, and the field is changed through the view's
// coefficient pointers although the view itself is passed as const.
struct FiniteStrainFourierKernels
{
    // values ← op(values) at every non-zero coefficient; with a stiffness
    // K' given, values ← K'·op(values). `points` is 1 on the specialised path.
    template <typename Op>
    static void greenOperator(const FieldView& self, const GreenConstants& reference, const VoxelLengths& lengths,
                              int greenOperatorType, bool precalculated, const Tensor9x9* stiffness, Op&& op)
    {
        loop(self, lengths, greenOperatorType, precalculated,
             [&](Scratch& s, const CoefficientFactors& factors, std::uint64_t i, std::uint64_t j, std::uint64_t kc,
                 const double* xi) {
                 // The operator works on copies, so it may overwrite s.re and s.im as it goes; the
                 // field changes only in scatter.
                 gather(self, i, j, kc, s);
                 op(reference, xi, i, j, kc, factors, s.re, s.im);
                 if (stiffness) {
                     // K' is real and therefore acts on the real and imaginary parts separately.
                     // eval() forms the whole product before s.re, itself an operand, is
                     // overwritten.
                     s.re = (*stiffness * s.re).eval();
                     s.im = (*stiffness * s.im).eval();
                 }
                 scatter(self, i, j, kc, s, false);
             });
    }

    // values += force(f) (times K' when given). The specialised response
    // does not exist: with `specialised` set the run ends with
    // "Psi0OperatorSpecialized is not implemented yet" before any
    // coefficient changes.
    template <typename Force>
    static void externalForce(const FieldView& self, const FieldView& force, const GreenConstants& reference,
                              const VoxelLengths& lengths, int greenOperatorType, bool precalculated, bool specialised,
                              const Tensor9x9* stiffness, Force&& response)
    {
        // Tested ahead of the loop so that the run ends with the field as it was. A slab that is
        // empty or holds the zero frequency alone does not end it.
        if (specialised && hasNonZeroFrequency(self))
            specialisedForceMissing(self);
        loop(self, lengths, greenOperatorType, precalculated,
             [&](Scratch& s, const CoefficientFactors& factors, std::uint64_t i, std::uint64_t j, std::uint64_t kc,
                 const double* xi) {
                 // The force has three interleaved complex values, real parts at 0, 2 and 4. No
                 // point index is passed, so one force vector serves all points of the
                 // coefficient.
                 const double* fc = force.coefficient(i, j, kc);
                 const double fRe[3] = {fc[0], fc[2], fc[4]};
                 const double fIm[3] = {fc[1], fc[3], fc[5]};
                 // The scratch still holds the previous coefficient's result. Zeroing it lets a
                 // response add to the matrices or fill just some entries.
                 s.re.setZero();
                 s.im.setZero();
                 response(reference, xi, i, j, kc, factors, fRe, fIm, s.re, s.im);
                 // K' multiplies the response alone; the values already in the field are added
                 // afterwards, in scatter, without it.
                 if (stiffness) {
                     s.re = (*stiffness * s.re).eval();
                     s.im = (*stiffness * s.im).eval();
                 }
                 scatter(self, i, j, kc, s, true);
             });
    }

private:
    // Working matrices of one coefficient, a row per component and a column per point. They are
    // reused from one coefficient to the next, so a body has to fill or zero them first.
    struct Scratch
    {
        NinePointMatrix re, im;
    };

    static void specialisedForceMissing(const FieldView& self);
    // Tells whether the local slab holds any coefficient besides (0, 0, 0). Slices 0 to 1 with one
    // row and one Fourier column hold only that one and give false; with four rows, or with the
    // single slice 3 instead of slice 0, the answer is true.
    static bool hasNonZeroFrequency(const FieldView& f)
    {
        if (f.emptySlab())
            return false;
        const bool onlyZero = f.sliceBegin == 0 && f.sliceEnd == 1 && f.rows == 1 && f.fourierColumns() == 1;
        return !onlyZero;
    }

    // Component m has its real part at 2m and its imaginary part at 2m + 1, so m = 4 is read from
    // c[8] and c[9]. The matrices must already have pointCount columns, as nothing is resized
    // here.
    static void gather(const FieldView& f, std::uint64_t i, std::uint64_t j, std::uint64_t kc, Scratch& s)
    {
        for (std::uint64_t l = 0; l < f.pointCount; ++l) {
            const double* c = f.coefficient(i, j, kc, l);
            for (int m = 0; m < 9; ++m) {
                s.re(m, l) = c[2 * m];
                s.im(m, l) = c[2 * m + 1];
            }
        }
    }
    // The inverse of gather. With add unset the old value is replaced without being read; with it
    // set the result goes on top, so repeated force calls accumulate.
    static void scatter(const FieldView& f, std::uint64_t i, std::uint64_t j, std::uint64_t kc, const Scratch& s,
                        bool add)
    {
        for (std::uint64_t l = 0; l < f.pointCount; ++l) {
            double* c = f.coefficient(i, j, kc, l);
            for (int m = 0; m < 9; ++m) {
                c[2 * m] = (add ? c[2 * m] : 0.0) + s.re(m, l);
                c[2 * m + 1] = (add ? c[2 * m + 1] : 0.0) + s.im(m, l);
            }
        }
    }

    template <typename Body>
    static void loop(const FieldView& self, const VoxelLengths& lengths, int type, bool precalculated, Body&& body)
    {
        // The same count goes to the coefficient loop and into the scratch factory, which keeps
        // the matrices as wide as the range gather and scatter run over.
        const std::uint64_t points = self.pointCount;
        forEachFactoredCoefficient(
            self, lengths, points, type, precalculated,
            [&] { return Scratch{NinePointMatrix(9, Eigen::Index(points)), NinePointMatrix(9, Eigen::Index(points))}; },
            body);
    }
};

// The field's Fourier kernels: the plain and the stiffness variants on both
// paths (declared with the field's point kernels).
template <typename Op>
void DeformationGradientImage::greenOperatorSpecializedKernel(const FieldView& self, const GreenConstants& r,
                                                              const VoxelLengths& h, int type, bool precalculated,
                                                              Op&& op)
{
    // The same call as in the general kernel below: the point count comes from the field, so a
    // single point needs no separate code here. The null stiffness skips the product with K'.
    FiniteStrainFourierKernels::greenOperator(self, r, h, type, precalculated, nullptr, op);
}
template <typename Op>
void DeformationGradientImage::greenOperatorKernel(const FieldView& self, const GreenConstants& r,
                                                   const VoxelLengths& h, int type, bool precalculated, Op&& op)
{
    FiniteStrainFourierKernels::greenOperator(self, r, h, type, precalculated, nullptr, op);
}
template <typename Op>
void DeformationGradientImage::stiffnessGreenOperatorSpecializedKernel(const FieldView& self, const GreenConstants& r,
                                                                       const Tensor9x9& kPrime, const VoxelLengths& h,
                                                                       int type, bool precalculated, Op&& op)
{
    // The address of kPrime is used only during the call, so the caller's tensor need not outlive
    // it.
    FiniteStrainFourierKernels::greenOperator(self, r, h, type, precalculated, &kPrime, op);
}
template <typename Op>
void DeformationGradientImage::stiffnessGreenOperatorKernel(const FieldView& self, const GreenConstants& r,
                                                            const Tensor9x9& kPrime, const VoxelLengths& h, int type,
                                                            bool precalculated, Op&& op)
{
    FiniteStrainFourierKernels::greenOperator(self, r, h, type, precalculated, &kPrime, op);
}
inline void DeformationGradientImage::externalForceSpecializedKernel(const FieldView& self, const FieldView& force,
                                                                     const GreenConstants& r, const VoxelLengths& h,
                                                                     int type, bool precalculated)
{
    // The `true` ends the run inside externalForce wherever the slab has a non-zero frequency. The
    // empty response satisfies the template and accepts whatever arguments it is given; were it
    // called, the zeroed matrices would add nothing.
    FiniteStrainFourierKernels::externalForce(self, force, r, h, type, precalculated, true, nullptr,
                                              [](auto&&...) {});
}
template <typename Force>
void DeformationGradientImage::externalForceKernel(const FieldView& self, const FieldView& force,
                                                   const GreenConstants& r, const VoxelLengths& h, int type,
                                                   bool precalculated, bool specialised, Force&& response)
{
    // `specialised` is handed on, so this general kernel also ends the run when the caller sets
    // it, whatever response came along.
    FiniteStrainFourierKernels::externalForce(self, force, r, h, type, precalculated, specialised, nullptr, response);
}
inline void DeformationGradientImage::stiffnessExternalForceSpecializedKernel(const FieldView& self,
                                                                              const FieldView& force,
                                                                              const GreenConstants& r,
                                                                              const Tensor9x9& kPrime,
                                                                              const VoxelLengths& h, int type,
                                                                              bool precalculated)
{
    // K' makes no difference to the ending, which is decided before any product with it is formed.
    FiniteStrainFourierKernels::externalForce(self, force, r, h, type, precalculated, true, &kPrime,
                                              [](auto&&...) {});
}
template <typename Force>
void DeformationGradientImage::stiffnessExternalForceKernel(const FieldView& self, const FieldView& force,
                                                            const GreenConstants& r, const Tensor9x9& kPrime,
                                                            const VoxelLengths& h, int type, bool precalculated,
                                                            bool specialised, Force&& response)
{
    FiniteStrainFourierKernels::externalForce(self, force, r, h, type, precalculated, specialised, &kPrime,
                                              response);
}

// Mixed deformation and stress control: T' = MᵀTM of the nine load values,
// G⁺ the pseudo-inverse of QKQ, per point B = P·T' + G⁺·(Q·(T' − K·P·T' − A)),
// A the point's mean (nine values, no Voigt conversion).
struct FiniteStrainMixedControl
{
    // Row by row, and rotated by coordinateSystem before P, Q and K act on it, so those three
    // refer to the rotated components.
    std::array<double, 9> load{};
    // The identity leaves the load unrotated. Since T' = MᵀTM, orthonormal rows of M are the axes
    // in which the load is given; the matrix is used as it stands, without being normalised.
    std::array<double, 9> coordinateSystem{1, 0, 0, 0, 1, 0, 0, 0, 1};
    Matrix9x9 P;
    // Two limiting cases show the roles: with P the unit matrix and Q zero, G⁺ is zero and B = T';
    // with P zero, Q the unit matrix and K invertible, B = K⁻¹·(T' − A).
    Matrix9x9 Q;
    Matrix9x9 K;

    // ElasticityHyperelasticityImage's mean values of these inputs.
    std::vector<Vector9> mixedControlMeanValues(const FieldView& fourier, double voxels) const
    {
        // The field must be in Fourier space and its local slab must contain coefficient (0, 0,
        // 0), from which the means are taken.
        return ElasticityHyperelasticityImage::mixedControlMeanValues(*this, fourier, voxels);
    }
    // The same plus Q·I, for the schemes whose field is F itself.
    std::vector<Vector9> mixedControlMeanGradients(const FieldView& fourier, double voxels) const
    {
        // A unit Q adds 1 to components 0, 4 and 8 of each point's result, a zero Q adds nothing.
        return ElasticityHyperelasticityImage::mixedControlMeanGradients(*this, fourier, voxels);
    }
};

}  // namespace tessaro::fft::kernels
