#pragma once

// Kernels of the polarization and the eigenstrain formulation. The point
// kernels replace every point by one per-point operation that the starting
// operation chooses (response, update or double update, with one, two or
// three inputs) and passes in; the Fourier kernels apply the reference
// medium's operators, passed in as functors, to every non-zero coefficient:
//   g0(reference, ξ, i, j, kc, factors, v) on a complex six-vector (one point),
//   g0(reference, ξ, i, j, kc, factors, re, im) on 6 × P matrices,
//   force(reference, ξ, i, j, kc, factors, fRe, fIm, v) and its 6 × P form,
// factors being the coefficient's CoefficientFactors.
// For the polarization field G0 is Γ0, D0 is Δ0 and M0 the reference
// stiffness C0; for the eigenstrain field G0 is Δ0, D0 is Γ0 and M0 the
// reference compliance S0. The zero frequency is never changed.

#include "tools/fftsolver/kernels/StrainStressKernels.h"

#include <Eigen/Core>

#include <complex>
#include <vector>

namespace tessaro::fft::kernels {

using Matrix6x6 = Eigen::Matrix<double, 6, 6>;

// The homogenisation reductions, the energy sums among them, are the
// fields' own as well.
struct PolarizationEigenstrainImage : LawHookKernels, Homogenization
{
    // this ← op(law, colour, l, i, j, k, x, out).
    template <typename Law, typename Op>
    static void pointOperationKernel(const FieldView& self, const MaterialDispatch<Law>& materials, Op&& op)
    {
        forEachPoint(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
            double* x = self.point(i, j, k, l);
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            Vector6 out;
            op(law, colour, l, i, j, k, load6(x), out);
            store6(out, x);
        });
    }

    // this ← op(law, colour, l, i, j, k, y, x, out), y the previous-step
    // value (zeros when previous is null).
    template <typename Law, typename Op>
    static void pointOperationWithHistoryKernel(const FieldView& self, const FieldView* previous,
                                                const MaterialDispatch<Law>& materials, Op&& op)
    {
        forEachPoint(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
            double* x = self.point(i, j, k, l);
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            Vector6 out;
            op(law, colour, l, i, j, k, detail::readOrZero(previous, i, j, k, l), load6(x), out);
            store6(out, x);
        });
    }

    // this ← op(law, colour, l, i, j, k, y, z, x, out), z the second field's value.
    template <typename Law, typename Op>
    static void linearisedPointOperationKernel(const FieldView& self, const FieldView* previous,
                                               const FieldView& second, const MaterialDispatch<Law>& materials, Op&& op)
    {
        forEachPoint(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
            double* x = self.point(i, j, k, l);
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            Vector6 out;
            op(law, colour, l, i, j, k, detail::readOrZero(previous, i, j, k, l), load6(second.point(i, j, k, l)),
               load6(x), out);
            store6(out, x);
        });
    }

    // Σ w_l Σ_m out_m², out = op(law, colour, l, i, j, k, y, x, out): the
    // field's update with history (polarization) or response with history
    // (eigenstrain).
    template <typename Law, typename Op>
    static double responseNormKernel(const FieldView& self, const FieldView* previous,
                                     const MaterialDispatch<Law>& materials, Op&& op)
    {
        return sumOverPoints(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            Vector6 out;
            op(law, colour, l, i, j, k, detail::readOrZero(previous, i, j, k, l), load6(self.point(i, j, k, l)), out);
            double s = 0.0;
            for (double v : out)
                s += v * v;
            return self.weights[l] * s;
        });
    }

    // Σ w_l Σ_m (u_m − v_m)², v = first(law, colour, l, i, j, k, y, z, v) with
    // the mode flag clear, u = second(law, colour, l, i, j, k, y, z, x, u);
    // v is evaluated first.
    template <typename Law, typename First, typename Second>
    static double tangentResponseNormKernel(const FieldView& self, const FieldView* previous, const FieldView& other,
                                            const MaterialDispatch<Law>& materials, First&& first, Second&& second)
    {
        return sumOverPoints(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            const Vector6 y = detail::readOrZero(previous, i, j, k, l);
            const Vector6 z = load6(other.point(i, j, k, l));
            Vector6 v, u;
            first(law, colour, l, i, j, k, y, z, v);
            second(law, colour, l, i, j, k, y, z, load6(self.point(i, j, k, l)), u);
            double s = 0.0;
            for (int m = 0; m < 6; ++m)
                s += (u[m] - v[m]) * (u[m] - v[m]);
            return self.weights[l] * s;
        });
    }

    // The per-point operations of the two fields as compositions of the
    // law's response r with M0 (C0 for the polarization, S0 for the
    // eigenstrain): r1 the response to x, r2 the response with history,
    // r3 the linearised response; z is the second field's value.
    static Vector6 responseUpdate(const Matrix6x6& m0, const Vector6& x, const Vector6& r1)
    {
        return plusProduct(x, m0, r1, 1.0);
    }
    static Vector6 responseDoubleUpdate(const Matrix6x6& m0, const Vector6& x, const Vector6& r1)
    {
        return plusProduct(x, m0, r1, 2.0);
    }
    static Vector6 updateWithHistory(const Matrix6x6& m0, const Vector6& x, const Vector6& r2)
    {
        return plusProduct(x, m0, r2, 1.0);
    }
    static Vector6 doubleUpdateWithHistory(const Matrix6x6& m0, const Vector6& x, const Vector6& r2)
    {
        return plusProduct(x, m0, r2, 2.0);
    }
    // z + M0 · r3: the linearised update starts from the second field.
    static Vector6 linearisedUpdate(const Matrix6x6& m0, const Vector6& z, const Vector6& r3)
    {
        return plusProduct(z, m0, r3, 1.0);
    }
    // x + z + 2 · M0 · r3.
    static Vector6 doubleLinearisedUpdate(const Matrix6x6& m0, const Vector6& x, const Vector6& z, const Vector6& r3)
    {
        Vector6 base;
        for (int a = 0; a < 6; ++a)
            base[a] = x[a] + z[a];
        return plusProduct(base, m0, r3, 2.0);
    }

    // out = a · C0 · in (both fields use the stiffness).
    static Vector6 scaleByReferenceStiffness(const Matrix6x6& c0, const Vector6& in, double a);

    // mean(image) + b · M0 · (E − mean(other)); the means are the real parts
    // of point 0's zero-frequency coefficients over N.
    static Vector6 blendMeanValue(const FieldView& image, const FieldView& other, const Matrix6x6& m0,
                                  const Vector6& load, double b, double voxels);
    // mean(image) − 2 · M0 · E.
    static Vector6 shiftMeanValue(const FieldView& image, const Matrix6x6& m0, const Vector6& load, double voxels);

    // x ← x + F(f) (one point).
    template <typename Force>
    static void externalForceSpecializedKernel(const FieldView& self, const FieldView& force,
                                               const GreenConstants& reference, const VoxelLengths& lengths,
                                               int greenOperatorType, bool precalculated, Force&& response)
    {
        StrainImage::externalForceSpecializedKernel(self, force, reference, lengths, greenOperatorType, precalculated,
                                                    response);
    }
    template <typename Force>
    static void externalForceKernel(const FieldView& self, const FieldView& force, const GreenConstants& reference,
                                    const VoxelLengths& lengths, int greenOperatorType, bool precalculated,
                                    Force&& response)
    {
        StrainImage::externalForceKernel(self, force, reference, lengths, greenOperatorType, precalculated, response);
    }

    // x ← x + k · M0 · F(f).
    template <typename Force>
    static void scaledExternalForceSpecializedKernel(const FieldView& self, const FieldView& force,
                                                     const GreenConstants& reference, const Matrix6x6& m0, double k,
                                                     const VoxelLengths& lengths, int greenOperatorType,
                                                     bool precalculated, Force&& response)
    {
        StrainImage::externalForceSpecializedKernel(
            self, force, reference, lengths, greenOperatorType, precalculated,
            [&](const GreenConstants& r, const double* xi, std::uint64_t i, std::uint64_t j, std::uint64_t kc,
                const CoefficientFactors& factors, const double* fRe, const double* fIm, std::complex<double>* v) {
                response(r, xi, i, j, kc, factors, fRe, fIm, v);
                multiply(m0, k, v);
            });
    }
    template <typename Force>
    static void scaledExternalForceKernel(const FieldView& self, const FieldView& force,
                                          const GreenConstants& reference, const Matrix6x6& m0, double k,
                                          const VoxelLengths& lengths, int greenOperatorType, bool precalculated,
                                          Force&& response)
    {
        StrainImage::externalForceKernel(
            self, force, reference, lengths, greenOperatorType, precalculated,
            [&](const GreenConstants& r, const double* xi, std::uint64_t i, std::uint64_t j, std::uint64_t kc,
                const CoefficientFactors& factors, const double* fRe, const double* fIm, PointMatrix& re,
                PointMatrix& im) {
                response(r, xi, i, j, kc, factors, fRe, fIm, re, im);
                re = (k * m0 * re).eval();
                im = (k * m0 * im).eval();
            });
    }

    // x ← x + 2 · M0 · G0(x).
    template <typename G0>
    static void greenReflectionSpecializedKernel(const FieldView& self, const GreenConstants& reference,
                                                 const Matrix6x6& m0, const VoxelLengths& lengths,
                                                 int greenOperatorType, bool precalculated, G0&& g0)
    {
        coefficientLoop(self, nullptr, lengths, 1, greenOperatorType, precalculated,
                        [&](const CoefficientFactors& factors, std::uint64_t i, std::uint64_t j, std::uint64_t kc,
                            const double* xi, std::complex<double>* x, const std::complex<double>*) {
                            std::complex<double> t[6];
                            std::copy(x, x + 6, t);
                            g0(reference, xi, i, j, kc, factors, t);
                            multiply(m0, 2.0, t);
                            for (int m = 0; m < 6; ++m)
                                x[m] += t[m];
                        });
    }
    template <typename G0>
    static void greenReflectionKernel(const FieldView& self, const GreenConstants& reference, const Matrix6x6& m0,
                                      const VoxelLengths& lengths, int greenOperatorType, bool precalculated, G0&& g0)
    {
        matrixLoop(self, nullptr, lengths, greenOperatorType, precalculated,
                   [&](const CoefficientFactors& factors, std::uint64_t i, std::uint64_t j, std::uint64_t kc,
                       const double* xi, PointMatrix& re, PointMatrix& im, PointMatrix&, PointMatrix&) {
                       PointMatrix gr = re, gi = im;
                       g0(reference, xi, i, j, kc, factors, gr, gi);
                       re += 2.0 * m0 * gr;
                       im += 2.0 * m0 * gi;
                   });
    }

    // x ← x + α · M0 · G0(x + M0 · y) + β · D0(y).
    template <typename G0, typename D0>
    static void coupledGreenSpecializedKernel(const FieldView& self, const FieldView& second,
                                              const GreenConstants& reference, const Matrix6x6& m0, double alpha,
                                              double beta, const VoxelLengths& lengths, int greenOperatorType,
                                              bool precalculated, G0&& g0, D0&& d0)
    {
        coefficientLoop(self, &second, lengths, 1, greenOperatorType, precalculated,
                        [&](const CoefficientFactors& factors, std::uint64_t i, std::uint64_t j, std::uint64_t kc,
                            const double* xi, std::complex<double>* x, const std::complex<double>* y) {
                            std::complex<double> u[6], w[6];
                            std::copy(y, y + 6, w);
                            std::copy(w, w + 6, u);
                            multiply(m0, 1.0, u);
                            for (int m = 0; m < 6; ++m)
                                u[m] += x[m];
                            g0(reference, xi, i, j, kc, factors, u);
                            multiply(m0, alpha, u);
                            for (int m = 0; m < 6; ++m)
                                x[m] += u[m];
                            d0(reference, xi, i, j, kc, factors, w);
                            for (int m = 0; m < 6; ++m)
                                x[m] += beta * w[m];
                        });
    }
    template <typename G0, typename D0>
    static void coupledGreenKernel(const FieldView& self, const FieldView& second, const GreenConstants& reference,
                                   const Matrix6x6& m0, double alpha, double beta, const VoxelLengths& lengths,
                                   int greenOperatorType, bool precalculated, G0&& g0, D0&& d0)
    {
        matrixLoop(self, &second, lengths, greenOperatorType, precalculated,
                   [&](const CoefficientFactors& factors, std::uint64_t i, std::uint64_t j, std::uint64_t kc,
                       const double* xi, PointMatrix& re, PointMatrix& im, PointMatrix& wr, PointMatrix& wi) {
                       PointMatrix ur = re + m0 * wr, ui = im + m0 * wi;
                       g0(reference, xi, i, j, kc, factors, ur, ui);
                       re += alpha * m0 * ur;
                       im += alpha * m0 * ui;
                       d0(reference, xi, i, j, kc, factors, wr, wi);
                       re += beta * wr;
                       im += beta * wi;
                   });
    }

    // The general kernels with the operators handed in one coefficient at a
    // time, g(i, j, kc, ξ, v) applying G0 (d: D0) in place to v, a copy of
    // the coefficient's 6 P complex values (point after point), as the
    // fields' per-coefficient services do. One pass over the coefficients;
    // each thread keeps its copies for the whole pass.
    // x ← x + factor · M · g(x).
    template <typename G>
    static void greenReflectionPointsKernel(const FieldView& self, const VoxelLengths& lengths, const Matrix6x6& m,
                                            double factor, G&& g)
    {
        const std::uint64_t count = 6 * self.pointCount;
        forEachCoefficient(
            self, lengths, [&] { return std::vector<std::complex<double>>(count); },
            [](std::vector<std::complex<double>>&, const double*) {},
            [](std::vector<std::complex<double>>&, const double*) {},
            [&](std::vector<std::complex<double>>& t, std::uint64_t i, std::uint64_t j, std::uint64_t kc,
                const double* xi) {
                double* x = self.coefficient(i, j, kc);
                std::copy(x, x + 2 * count, reinterpret_cast<double*>(t.data()));
                g(i, j, kc, xi, t.data());
                const double* gx = reinterpret_cast<const double*>(t.data());
                for (std::uint64_t l = 0; l < self.pointCount; ++l)
                    addProduct(m, factor, gx + 12 * l, x + 12 * l);
            });
    }
    // x ← x + α · (−M) · g(x + M · y) − β · d(y); m is M.
    template <typename G, typename D>
    static void coupledGreenPointsKernel(const FieldView& self, const FieldView& second, const VoxelLengths& lengths,
                                         const Matrix6x6& m, double alpha, double beta, G&& g, D&& d)
    {
        const std::uint64_t count = 6 * self.pointCount;
        const Matrix6x6 minus = -m;
        struct Copies
        {
            std::vector<std::complex<double>> u, w;
        };
        forEachCoefficient(
            self, lengths, [&] { return Copies{std::vector<std::complex<double>>(count),
                                               std::vector<std::complex<double>>(count)}; },
            [](Copies&, const double*) {}, [](Copies&, const double*) {},
            [&](Copies& c, std::uint64_t i, std::uint64_t j, std::uint64_t kc, const double* xi) {
                double* x = self.coefficient(i, j, kc);
                const double* y = second.coefficient(i, j, kc);
                double* u = reinterpret_cast<double*>(c.u.data());
                double* w = reinterpret_cast<double*>(c.w.data());
                std::copy(x, x + 2 * count, u);
                std::copy(y, y + 2 * count, w);
                for (std::uint64_t l = 0; l < self.pointCount; ++l)
                    addProduct(m, 1.0, y + 12 * l, u + 12 * l);
                g(i, j, kc, xi, c.u.data());
                for (std::uint64_t l = 0; l < self.pointCount; ++l)
                    addProduct(minus, alpha, u + 12 * l, x + 12 * l);
                d(i, j, kc, xi, c.w.data());
                for (std::uint64_t n = 0; n < 2 * count; ++n)
                    x[n] += -beta * w[n];
            });
    }

    // out += factor · M · in for the real and the imaginary six-vector of
    // one point (interleaved parts).
    static void addProduct(const Matrix6x6& m, double factor, const double* in, double* out)
    {
        for (int part = 0; part < 2; ++part)
            for (int a = 0; a < 6; ++a) {
                double v = 0.0;
                for (int b = 0; b < 6; ++b)
                    v += m(a, b) * in[2 * b + part];
                out[2 * a + part] += factor * v;
            }
    }

private:

    // base + factor · M0 · r.
    static Vector6 plusProduct(const Vector6& base, const Matrix6x6& m0, const Vector6& r, double factor)
    {
        Vector6 out;
        for (int a = 0; a < 6; ++a) {
            double t = 0.0;
            for (int b = 0; b < 6; ++b)
                t += m0(a, b) * r[b];
            out[a] = base[a] + factor * t;
        }
        return out;
    }

    // v ← factor · M0 · v, real and imaginary parts alike.
    static void multiply(const Matrix6x6& m0, double factor, std::complex<double>* v)
    {
        std::complex<double> r[6];
        for (int a = 0; a < 6; ++a) {
            r[a] = 0.0;
            for (int b = 0; b < 6; ++b)
                r[a] += m0(a, b) * v[b];
        }
        for (int a = 0; a < 6; ++a)
            v[a] = factor * r[a];
    }

    template <typename Body>
    static void coefficientLoop(const FieldView& self, const FieldView* second, const VoxelLengths& lengths,
                                std::uint64_t points, int type, bool precalculated, Body&& body)
    {
        forEachFactoredCoefficient(
            self, lengths, points, type, precalculated, [] { return NoScratch{}; },
            [&](NoScratch&, const CoefficientFactors& factors, std::uint64_t i, std::uint64_t j, std::uint64_t kc,
                const double* xi) {
                double* c = self.coefficient(i, j, kc);
                std::complex<double> x[6], y[6];
                for (int m = 0; m < 6; ++m)
                    x[m] = {c[2 * m], c[2 * m + 1]};
                if (second) {
                    const double* d = second->coefficient(i, j, kc);
                    for (int m = 0; m < 6; ++m)
                        y[m] = {d[2 * m], d[2 * m + 1]};
                }
                body(factors, i, j, kc, xi, x, y);
                for (int m = 0; m < 6; ++m) {
                    c[2 * m] = x[m].real();
                    c[2 * m + 1] = x[m].imag();
                }
            });
    }

    // The general frame: the coefficient's points (and the second field's)
    // as 6 × P matrices; body changes the first pair, which is written back.
    template <typename Body>
    static void matrixLoop(const FieldView& self, const FieldView* second, const VoxelLengths& lengths, int type,
                           bool precalculated, Body&& body)
    {
        const std::uint64_t points = self.pointCount;
        struct Scratch
        {
            detail::PointValues values, second;
        };
        forEachFactoredCoefficient(
            self, lengths, points, type, precalculated,
            [&] { return Scratch{detail::PointValues(points), detail::PointValues(points)}; },
            [&](Scratch& s, const CoefficientFactors& factors, std::uint64_t i, std::uint64_t j, std::uint64_t kc,
                const double* xi) {
                for (std::uint64_t l = 0; l < points; ++l) {
                    const double* c = self.coefficient(i, j, kc, l);
                    for (int m = 0; m < 6; ++m) {
                        s.values.re(m, l) = c[2 * m];
                        s.values.im(m, l) = c[2 * m + 1];
                    }
                    if (second) {
                        const double* d = second->coefficient(i, j, kc, l);
                        for (int m = 0; m < 6; ++m) {
                            s.second.re(m, l) = d[2 * m];
                            s.second.im(m, l) = d[2 * m + 1];
                        }
                    }
                }
                body(factors, i, j, kc, xi, s.values.re, s.values.im, s.second.re, s.second.im);
                for (std::uint64_t l = 0; l < points; ++l) {
                    double* c = self.coefficient(i, j, kc, l);
                    for (int m = 0; m < 6; ++m) {
                        c[2 * m] = s.values.re(m, l);
                        c[2 * m + 1] = s.values.im(m, l);
                    }
                }
            });
    }
};

// The two fields differ in M0, the operators and k of the scaled body-force
// term (2 for the polarization, 1 for the eigenstrain); the starting
// operations pass those in.
struct PolarizationImage : PolarizationEigenstrainImage
{
    static constexpr double forceScale = 2.0;
};

struct EigenstrainImage : PolarizationEigenstrainImage
{
    static constexpr double forceScale = 1.0;
};

}  // namespace tessaro::fft::kernels
