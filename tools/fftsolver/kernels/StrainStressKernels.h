#pragma once

// Kernels of the strain and the stress formulation. Every kernel runs over
// the points of the owning field's slab (or its Fourier coefficients) and
// calls the owning field's per-point operations, passed in as `ops`, with the
// law of the voxel's colour from the dispatch. The ops object decides the
// formulation: a strain field's ops answer with stresses and ask the laws'
// strain hooks, a stress field's the other way round, so the twins share
// their bodies. What ops must provide, per kernel:
//   responseAtStepEnd(law, colour, l, i, j, k, v, out)
//   referenceResponse(v, out)
//   responseWithHistory(law, colour, l, i, j, k, p, v, out, flag)
//   linearisedResponse(law, colour, l, i, j, k, p, b, d, out)
//   hasInternalVariables(law), updateInternalSolution(law, l, i, j, k, p, v),
//   updateInternalVariables(law, l, i, j, k, p, v), isLinear(law),
//   updateLinearization(law, l, i, j, k, b, v)
// with Vector6 values. A "previous" field given as null reads as zeros (no
// field of the previous load step is kept).

#include "tools/fftsolver/kernels/GreenConstants.h"
#include "tools/fftsolver/kernels/FourierLoops.h"
#include "tools/fftsolver/kernels/GreenOperators.h"
#include "tools/fftsolver/kernels/HomogenizationKernels.h"
#include "tools/fftsolver/kernels/MixedControl.h"
#include "tools/fftsolver/kernels/PointLoops.h"

#include <Eigen/Core>

#include <bitset>
#include <complex>
#include <vector>

namespace tessaro::fft::kernels {

// The Tikhonov term of the polarization kernels: for points whose colour is
// in `colours` (the soft and rigid phases) α · referenceResponse(v − E) is
// added to the polarization.
struct Regularization
{
    bool enabled = false;
    double alpha = 0.0;
    Vector6 load{};                 // E, the macroscopic load of the step
    std::bitset<256> colours;
};

// The per-coefficient operator of the specialised path (one point):
// op(reference, ξ, i, j, kc, factors, v) replaces the complex six-vector v.
// Of the general path: op(reference, ξ, i, j, kc, factors, re, im) on the
// 6 × P real and imaginary parts. factors are the coefficient's
// CoefficientFactors (axis factors, product blocks, every point's k).
using PointMatrix = Eigen::Matrix<double, 6, Eigen::Dynamic>;

namespace detail {

// a is what a law's virtual call has just stored, one double at a time: it is
// read back one double at a time too. A paired 16-byte load of two such
// stores cannot be forwarded from the store queue and waits for them to reach
// the cache (about a third of the polarization kernel's time, measured by the
// kernels' benchmark); the empty asm keeps the vectoriser from pairing them.
inline Vector6 sub(const Vector6& a, const Vector6& b)
{
    Vector6 r;
    for (int m = 0; m < 6; ++m) {
        double x = a[m];
        asm("" : "+x"(x));
        r[m] = x - b[m];
    }
    return r;
}

// p ← a − b, read as sub reads a: one pass from the law's result to the
// field, no intermediate six-vector.
inline void storeDifference(const Vector6& a, const Vector6& b, double* p)
{
    for (int m = 0; m < 6; ++m) {
        double x = a[m];
        asm("" : "+x"(x));
        p[m] = x - b[m];
    }
}

inline Vector6 readOrZero(const FieldView* f, std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l)
{
    return f ? load6(f->point(i, j, k, l)) : Vector6{};
}

// x ← r − q, plus α · referenceResponse(v − E) where the Tikhonov term
// applies to the point's colour.
template <typename Ops>
void storePolarization(const Regularization& reg, const Ops& ops, unsigned char colour, const Vector6& r,
                       const Vector6& q, const Vector6& v, double* x)
{
    if (!reg.enabled || !reg.colours.test(colour)) {
        storeDifference(r, q, x);
        return;
    }
    Vector6 out = sub(r, q), t;
    ops.referenceResponse(sub(v, reg.load), t);
    for (int m = 0; m < 6; ++m)
        out[m] += reg.alpha * t[m];
    store6(out, x);
}

// The general Fourier kernels' own scratch: the coefficient's point values
// as 6 × P real and imaginary parts.
struct PointValues
{
    PointMatrix re, im;

    explicit PointValues(std::uint64_t points)
        : re(6, static_cast<Eigen::Index>(points))
        , im(6, static_cast<Eigen::Index>(points))
    {
    }
};

}  // namespace detail

// The law hooks every small-strain field shares: they hand each point's
// previous and current values to the voxel's law and write no image. The
// ops decide which of the law's hooks (strain, stress, polarization or
// eigenstrain) are asked.
struct LawHookKernels
{
    // Only points whose law keeps internal variables reach the law.
    template <typename Law, typename Ops>
    static void updateInternalSolutionKernel(const FieldView& self, const FieldView* previous,
                                             const MaterialDispatch<Law>& materials, const Ops& ops)
    {
        forEachPoint(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            if (!ops.hasInternalVariables(law))
                return;
            ops.updateInternalSolution(law, l, i, j, k, detail::readOrZero(previous, i, j, k, l),
                                       load6(self.point(i, j, k, l)));
        });
    }

    template <typename Law, typename Ops>
    static void updateInternalVariablesKernel(const FieldView& self, const FieldView* previous,
                                              const MaterialDispatch<Law>& materials, const Ops& ops)
    {
        forEachPoint(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            if (!ops.hasInternalVariables(law))
                return;
            ops.updateInternalVariables(law, l, i, j, k, detail::readOrZero(previous, i, j, k, l),
                                        load6(self.point(i, j, k, l)));
        });
    }

    // Laws linear in the field's quantity are skipped.
    template <typename Law, typename Ops>
    static void updateLinearizationKernel(const FieldView& self, const FieldView& base,
                                          const MaterialDispatch<Law>& materials, const Ops& ops)
    {
        forEachPoint(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            if (ops.isLinear(law))
                return;
            ops.updateLinearization(law, l, i, j, k, load6(base.point(i, j, k, l)), load6(self.point(i, j, k, l)));
        });
    }

};

// Kernels that the strain and the stress field share unchanged, with the
// homogenisation reductions that their averaging and homogenisation run.
struct StrainStressImage : LawHookKernels, Homogenization
{
    // this ← responseAtStepEnd(this) − referenceResponse(this) (+ the Tikhonov term).
    template <typename Law, typename Ops>
    static void stepEndPolarizationKernel(const FieldView& self, const MaterialDispatch<Law>& materials, const Ops& ops,
                                          const Regularization& reg)
    {
        forEachPoint(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
            double* x = self.point(i, j, k, l);
            const Vector6 v = load6(x);
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            Vector6 r, q;
            ops.responseAtStepEnd(law, colour, l, i, j, k, v, r);
            ops.referenceResponse(v, q);
            detail::storePolarization(reg, ops, colour, r, q, v, x);
        });
    }

    // this ← responseWithHistory(p, this, flag) − referenceResponse(this) (+ the Tikhonov term).
    template <typename Law, typename Ops>
    static void polarizationKernel(const FieldView& self, const FieldView* previous,
                                   const MaterialDispatch<Law>& materials, const Ops& ops, bool flag,
                                   const Regularization& reg)
    {
        forEachPoint(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
            double* x = self.point(i, j, k, l);
            const Vector6 v = load6(x);
            const Vector6 p = detail::readOrZero(previous, i, j, k, l);
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            Vector6 r, q;
            ops.responseWithHistory(law, colour, l, i, j, k, p, v, r, flag);
            ops.referenceResponse(v, q);
            detail::storePolarization(reg, ops, colour, r, q, v, x);
        });
    }

    // The same polarization of the source's values written into this field,
    // the source left as it is (one layout for both).
    template <typename Law, typename Ops>
    static void polarizationKernel(const FieldView& self, const FieldView& source, const FieldView* previous,
                                   const MaterialDispatch<Law>& materials, const Ops& ops, bool flag,
                                   const Regularization& reg)
    {
        forEachPoint(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
            const Vector6 v = load6(source.point(i, j, k, l));
            const Vector6 p = detail::readOrZero(previous, i, j, k, l);
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            Vector6 r, q;
            ops.responseWithHistory(law, colour, l, i, j, k, p, v, r, flag);
            ops.referenceResponse(v, q);
            detail::storePolarization(reg, ops, colour, r, q, v, self.point(i, j, k, l));
        });
    }

    // this ← linearisedResponse(p, b, this) − referenceResponse(this), the
    // Tikhonov term taken on b + this.
    template <typename Law, typename Ops>
    static void linearisedPolarizationKernel(const FieldView& self, const FieldView* previous, const FieldView& base,
                                             const MaterialDispatch<Law>& materials, const Ops& ops,
                                             const Regularization& reg)
    {
        forEachPoint(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
            double* x = self.point(i, j, k, l);
            const Vector6 v = load6(x);
            const Vector6 p = detail::readOrZero(previous, i, j, k, l);
            const Vector6 b = load6(base.point(i, j, k, l));
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            Vector6 r, q;
            ops.linearisedResponse(law, colour, l, i, j, k, p, b, v, r);
            ops.referenceResponse(v, q);
            Vector6 total;
            for (int m = 0; m < 6; ++m)
                total[m] = b[m] + v[m];
            detail::storePolarization(reg, ops, colour, r, q, total, x);
        });
    }

    // this ← responseAtStepEnd(this): the field turns into its dual in place.
    template <typename Law, typename Ops>
    static void responseAtStepEndKernel(const FieldView& self, const MaterialDispatch<Law>& materials, const Ops& ops)
    {
        forEachPoint(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
            double* x = self.point(i, j, k, l);
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            Vector6 r;
            ops.responseAtStepEnd(law, colour, l, i, j, k, load6(x), r);
            store6(r, x);
        });
    }

    // Points inside the homogenisation box ← referenceResponse(point); the
    // others keep their values.
    template <typename Ops>
    static void subvolumeReferenceResponseKernel(const FieldView& self, const HomogenizationBox& box, const Ops& ops)
    {
        runKernel(box.x0, box.x1, [&](const Block& b) {
            for (std::uint64_t i = b.begin; i < b.end; ++i)
                for (std::uint64_t j = box.y0; j < box.y1; ++j)
                    for (std::uint64_t k = box.z0; k < box.z1; ++k)
                        for (std::uint64_t l = 0; l < self.pointCount; ++l) {
                            double* x = self.point(i, j, k, l);
                            Vector6 r;
                            ops.referenceResponse(load6(x), r);
                            store6(r, x);
                        }
        });
    }

    // this ← responseWithHistory(p, this, flag).
    template <typename Law, typename Ops>
    static void responseWithHistoryKernel(const FieldView& self, const FieldView* previous,
                                          const MaterialDispatch<Law>& materials, const Ops& ops, bool flag)
    {
        forEachPoint(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
            double* x = self.point(i, j, k, l);
            const Vector6 v = load6(x);
            const Vector6 p = detail::readOrZero(previous, i, j, k, l);
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            Vector6 r;
            ops.responseWithHistory(law, colour, l, i, j, k, p, v, r, flag);
            store6(r, x);
        });
    }

    // this ← responseWithHistory(p, source, flag): the response written
    // beside its argument, which stays as it is (one layout for both).
    template <typename Law, typename Ops>
    static void responseWithHistoryKernel(const FieldView& self, const FieldView& source, const FieldView* previous,
                                          const MaterialDispatch<Law>& materials, const Ops& ops, bool flag)
    {
        forEachPoint(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
            const Vector6 v = load6(source.point(i, j, k, l));
            const Vector6 p = detail::readOrZero(previous, i, j, k, l);
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            Vector6 r;
            ops.responseWithHistory(law, colour, l, i, j, k, p, v, r, flag);
            store6(r, self.point(i, j, k, l));
        });
    }

    // Fourier kernel of the specialised path (one point per voxel): every
    // non-zero coefficient replaced by op's result; the zero frequency kept.
    template <typename Op>
    static void greenOperatorSpecializedKernel(const FieldView& self, const GreenConstants& reference,
                                               const VoxelLengths& lengths, int greenOperatorType, bool precalculated,
                                               Op&& op)
    {
        forEachFactoredCoefficient(
            self, lengths, 1, greenOperatorType, precalculated, [] { return NoScratch{}; },
            [&](NoScratch&, const CoefficientFactors& factors, std::uint64_t i, std::uint64_t j, std::uint64_t kc,
                const double* xi) {
                // The coefficient's interleaved parts are the six complex
                // values themselves (the layout of std::complex): op works on
                // the field in place, no copy in and out.
                auto* v = reinterpret_cast<std::complex<double>*>(self.coefficient(i, j, kc));
                op(reference, xi, i, j, kc, factors, v);
            });
    }

    // The general path: the coefficient's P points as two 6 × P matrices.
    template <typename Op>
    static void greenOperatorKernel(const FieldView& self, const GreenConstants& reference,
                                    const VoxelLengths& lengths, int greenOperatorType, bool precalculated, Op&& op)
    {
        const std::uint64_t points = self.pointCount;
        forEachFactoredCoefficient(
            self, lengths, points, greenOperatorType, precalculated, [&] { return detail::PointValues(points); },
            [&](detail::PointValues& s, const CoefficientFactors& factors, std::uint64_t i, std::uint64_t j,
                std::uint64_t kc, const double* xi) {
                for (std::uint64_t l = 0; l < points; ++l) {
                    const double* c = self.coefficient(i, j, kc, l);
                    for (int m = 0; m < 6; ++m) {
                        s.re(m, l) = c[2 * m];
                        s.im(m, l) = c[2 * m + 1];
                    }
                }
                op(reference, xi, i, j, kc, factors, s.re, s.im);
                for (std::uint64_t l = 0; l < points; ++l) {
                    double* c = self.coefficient(i, j, kc, l);
                    for (int m = 0; m < 6; ++m) {
                        c[2 * m] = s.re(m, l);
                        c[2 * m + 1] = s.im(m, l);
                    }
                }
            });
    }
};

// The strain field: the shared kernels, its linearised response, its norms
// and its body-force kernels.
struct StrainImage : StrainStressImage
{
    // The mean every point takes under mixed control: T the strain tensor of
    // L, T' = MᵀTM, G⁺ the pseudo-inverse of QKQ; per point
    // B = P·T' + G⁺·(Q·(T' − K·P·T' − A)), A the point's mean polarization;
    // the entry is B as a Voigt strain (engineering shears). Sequential.
    static std::vector<std::array<double, 6>> mixedControlMeanValues(const MixedControlInputs& in,
                                                                      const FieldView& fourier, double voxels);

    // this ← linearisedResponse(p, b, this).
    template <typename Law, typename Ops>
    static void linearisedResponseKernel(const FieldView& self, const FieldView* previous, const FieldView& base,
                                         const MaterialDispatch<Law>& materials, const Ops& ops)
    {
        forEachPoint(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
            double* x = self.point(i, j, k, l);
            const Vector6 v = load6(x);
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            Vector6 r;
            ops.linearisedResponse(law, colour, l, i, j, k, detail::readOrZero(previous, i, j, k, l),
                                   load6(base.point(i, j, k, l)), v, r);
            store6(r, x);
        });
    }

    // Σ_l w_l Σ_m r_m², r = responseWithHistory(p, this, flag); no square root.
    template <typename Law, typename Ops>
    static double responseNormKernel(const FieldView& self, const FieldView* previous,
                                     const MaterialDispatch<Law>& materials, const Ops& ops, bool flag)
    {
        return sumOverPoints(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            Vector6 r;
            ops.responseWithHistory(law, colour, l, i, j, k, detail::readOrZero(previous, i, j, k, l),
                                    load6(self.point(i, j, k, l)), r, flag);
            double s = 0.0;
            for (double x : r)
                s += x * x;
            return self.weights[l] * s;
        });
    }

    // Σ_l w_l Σ_m (a_m − c_m)², a = linearisedResponse(p, b, this),
    // c = responseWithHistory(p, b, flag clear).
    template <typename Law, typename Ops>
    static double tangentResponseNormKernel(const FieldView& self, const FieldView* previous, const FieldView& base,
                                            const MaterialDispatch<Law>& materials, const Ops& ops)
    {
        return sumOverPoints(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            const Vector6 p = detail::readOrZero(previous, i, j, k, l);
            const Vector6 b = load6(base.point(i, j, k, l));
            Vector6 a, c;
            ops.linearisedResponse(law, colour, l, i, j, k, p, b, load6(self.point(i, j, k, l)), a);
            ops.responseWithHistory(law, colour, l, i, j, k, p, b, c, false);
            double s = 0.0;
            for (int m = 0; m < 6; ++m)
                s += (a[m] - c[m]) * (a[m] - c[m]);
            return self.weights[l] * s;
        });
    }

    // Adds the response to a body force f (three complex components per
    // voxel, in Fourier space) to every non-zero coefficient:
    // op(reference, ξ, i, j, kc, factors, fRe, fIm, v) fills the complex
    // six-vector v (one point).
    template <typename Op>
    static void externalForceSpecializedKernel(const FieldView& self, const FieldView& force,
                                               const GreenConstants& reference, const VoxelLengths& lengths,
                                               int greenOperatorType, bool precalculated, Op&& op)
    {
        forEachFactoredCoefficient(
            self, lengths, 1, greenOperatorType, precalculated, [] { return NoScratch{}; },
            [&](NoScratch&, const CoefficientFactors& factors, std::uint64_t i, std::uint64_t j, std::uint64_t kc,
                const double* xi) {
                const double* fc = force.coefficient(i, j, kc);
                const double fRe[3] = {fc[0], fc[2], fc[4]};
                const double fIm[3] = {fc[1], fc[3], fc[5]};
                std::complex<double> v[6];
                op(reference, xi, i, j, kc, factors, fRe, fIm, v);
                double* c = self.coefficient(i, j, kc);
                for (int m = 0; m < 6; ++m) {
                    c[2 * m] += v[m].real();
                    c[2 * m + 1] += v[m].imag();
                }
            });
    }

    // The general path: op(reference, ξ, i, j, kc, factors, fRe, fIm, re, im)
    // fills the 6 × P response, which is added point by point.
    template <typename Op>
    static void externalForceKernel(const FieldView& self, const FieldView& force, const GreenConstants& reference,
                                    const VoxelLengths& lengths, int greenOperatorType, bool precalculated, Op&& op)
    {
        const std::uint64_t points = self.pointCount;
        forEachFactoredCoefficient(
            self, lengths, points, greenOperatorType, precalculated, [&] { return detail::PointValues(points); },
            [&](detail::PointValues& s, const CoefficientFactors& factors, std::uint64_t i, std::uint64_t j,
                std::uint64_t kc, const double* xi) {
                const double* fc = force.coefficient(i, j, kc);
                const double fRe[3] = {fc[0], fc[2], fc[4]};
                const double fIm[3] = {fc[1], fc[3], fc[5]};
                s.re.setZero();
                s.im.setZero();
                op(reference, xi, i, j, kc, factors, fRe, fIm, s.re, s.im);
                for (std::uint64_t l = 0; l < points; ++l) {
                    double* c = self.coefficient(i, j, kc, l);
                    for (int m = 0; m < 6; ++m) {
                        c[2 * m] += s.re(m, l);
                        c[2 * m + 1] += s.im(m, l);
                    }
                }
            });
    }
};

// The stress field: the shared kernels with the stress formulation's ops
// and operators; it has no norm and no body-force kernel of its own.
struct StressImage : StrainStressImage
{
    // T the stress tensor of L, A with halved shears,
    // B = Q·T' + K·P·(T' − A), shear pairs averaged.
    static std::vector<std::array<double, 6>> mixedControlMeanValues(const MixedControlInputs& in,
                                                                      const FieldView& fourier, double voxels);
};

}  // namespace tessaro::fft::kernels
