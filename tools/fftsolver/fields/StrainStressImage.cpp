#include "tools/fftsolver/fields/DeformationGradientImage.h"
#include "tools/fftsolver/fields/DiscreteGreenOperator.h"
#include "tools/fftsolver/fields/FrequencyFilters.h"
#include "tools/fftsolver/fields/LoadCaseSums.h"
#include "tools/fftsolver/fields/NodalGreenOperator.h"
#include "tools/fftsolver/fields/PolarizationField.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/VoxelWeightedLawMean.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/input/TextConversions.h"
#include "tools/fftsolver/kernels/BasicOperatorLanes.h"
#include "tools/fftsolver/kernels/ElasticityImageKernels.h"
#include "tools/fftsolver/kernels/GreenOperators.h"
#include "tools/fftsolver/images/FFTImage.h"
#include "tools/fftsolver/kernels/HyperelasticKernels.h"
#include "tools/fftsolver/kernels/NodalRowKernels.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/kernels/PolarizationLanes.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"
#include "tools/fftsolver/kernels/StrainStressKernels.h"
#include "tools/fftsolver/materials/NonlinearElasticMaterial.h"
#include "tools/fftsolver/tensors/VoigtMatrix.h"

#include <Eigen/Eigenvalues>
#include <Eigen/LU>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <limits>
#include <type_traits>

namespace tessaro::fft {

namespace {

using kernels::Vector6;

// Isotropic stiffness (engineering shears in, tensor shears out) and its inverse.
Vector6 referenceStiffness(const ReferenceMaterial& r, const Vector6& e)
{
    const double trace = e[0] + e[1] + e[2];
    Vector6 s;
    for (int m = 0; m < 3; ++m)
        s[m] = r.lambda0 * trace + 2.0 * r.mu0 * e[m];
    for (int m = 3; m < 6; ++m)
        s[m] = r.mu0 * e[m];
    return s;
}

Vector6 referenceCompliance(const ReferenceMaterial& r, const Vector6& s)
{
    const double trace = s[0] + s[1] + s[2];
    const double volumetric = r.lambda0 / (2.0 * r.mu0 * (3.0 * r.lambda0 + 2.0 * r.mu0));
    Vector6 e;
    for (int m = 0; m < 3; ++m)
        e[m] = s[m] / (2.0 * r.mu0) - volumetric * trace;
    for (int m = 3; m < 6; ++m)
        e[m] = s[m] / r.mu0;
    return e;
}

VoigtVector voigt(const Vector6& a)
{
    VoigtVector v;
    for (int m = 0; m < 6; ++m)
        v(m) = a[static_cast<std::size_t>(m)];
    return v;
}

Vector6 plain(const VoigtVector& v)
{
    Vector6 a;
    for (int m = 0; m < 6; ++m)
        a[static_cast<std::size_t>(m)] = v(m);
    return a;
}

// The per-point operations of the strain field: the voxel's law gives the
// stress of the strain, less its thermal strain at a non-zero temperature
// change (the end value of the field's pair).
struct StrainOps
{
    ReferenceMaterial reference;
    double temperature = 0.0;
    void responseAtStepEnd(SmallStrainLaw* law, unsigned char, std::uint64_t l, std::uint64_t i, std::uint64_t j,
                           std::uint64_t k, const Vector6& v, Vector6& out) const
    {
        VoigtVector s;
        if (temperature != 0.0)
            law->law->S(l, i, j, k, temperature, voigt(v), s);
        else
            law->law->S(l, i, j, k, voigt(v), s);
        out = plain(s);
    }
    void responseWithHistory(SmallStrainLaw* law, unsigned char colour, std::uint64_t l, std::uint64_t i,
                             std::uint64_t j, std::uint64_t k, const Vector6&, const Vector6& v, Vector6& out,
                             bool) const
    {
        responseAtStepEnd(law, colour, l, i, j, k, v, out);
    }
    void referenceResponse(const Vector6& v, Vector6& out) const { out = referenceStiffness(reference, v); }
};

Vector6 changeOf(const Vector6& p, const Vector6& v)
{
    Vector6 d;
    for (std::size_t m = 0; m < 6; ++m)
        d[m] = v[m] - p[m];
    return d;
}

// The stress field's: the strain of the stress, plus the thermal strain at
// a non-zero temperature change.
struct StressOps
{
    ReferenceMaterial reference;
    double temperature = 0.0;
    void responseAtStepEnd(SmallStrainLaw* law, unsigned char, std::uint64_t l, std::uint64_t i, std::uint64_t j,
                           std::uint64_t k, const Vector6& v, Vector6& out) const
    {
        VoigtVector e;
        if (temperature != 0.0)
            law->law->E(l, i, j, k, temperature, voigt(v), e);
        else
            law->law->E(l, i, j, k, voigt(v), e);
        out = plain(e);
    }
    void responseWithHistory(SmallStrainLaw* law, unsigned char colour, std::uint64_t l, std::uint64_t i,
                             std::uint64_t j, std::uint64_t k, const Vector6&, const Vector6& v, Vector6& out,
                             bool) const
    {
        responseAtStepEnd(law, colour, l, i, j, k, v, out);
    }
    void referenceResponse(const Vector6& v, Vector6& out) const { out = referenceCompliance(reference, v); }
};

// The nonlinear laws' forms: the response relative to the previous step's
// value p (the law's reference form) and, for a correction d, the first-order
// expansion about the current value b (stress at b plus the tangent's answer).
// Both take the step's pair of temperature changes: the thermal strain is
// read at the end value, the start value is handed on to the law.
struct StrainHistoryOps : StrainOps
{
    double startTemperature = 0.0;
    // With `linearised` the law's first-order form about p in the direction
    // v - p: past a damage threshold the committed (secant) stiffness.
    void responseWithHistory(SmallStrainLaw* law, unsigned char colour, std::uint64_t l, std::uint64_t i,
                             std::uint64_t j, std::uint64_t k, const Vector6& p, const Vector6& v, Vector6& out,
                             bool linearised) const
    {
        if (linearised) {
            linearisedResponse(law, colour, l, i, j, k, p, p, changeOf(p, v), out);
            return;
        }
        VoigtVector s;
        if (temperature != 0.0)
            law->law->S(l, i, j, k, startTemperature, temperature, voigt(p), voigt(v), s);
        else
            law->law->S(l, i, j, k, voigt(p), voigt(v), s);
        out = plain(s);
    }
    void linearisedResponse(SmallStrainLaw* law, unsigned char, std::uint64_t l, std::uint64_t i, std::uint64_t j,
                            std::uint64_t k, const Vector6& p, const Vector6& b, const Vector6& d, Vector6& out) const
    {
        VoigtVector s;
        if (temperature != 0.0)
            law->law->S(l, i, j, k, startTemperature, temperature, voigt(p), voigt(b), voigt(d), s);
        else
            law->law->S(l, i, j, k, voigt(p), voigt(b), voigt(d), s);
        out = plain(s);
    }
    static bool hasInternalVariables(SmallStrainLaw* law) { return law->law->hasInternalVariablesStrain(); }
    static void updateInternalSolution(SmallStrainLaw* law, std::uint64_t l, std::uint64_t i, std::uint64_t j,
                                       std::uint64_t k, const Vector6& otherValues, const Vector6& fieldValues)
    {
        law->law->updateInternalSolutionStrain(l, i, j, k, voigt(otherValues), voigt(fieldValues));
    }
};

struct StressHistoryOps : StressOps
{
    double startTemperature = 0.0;
    void responseWithHistory(SmallStrainLaw* law, unsigned char colour, std::uint64_t l, std::uint64_t i,
                             std::uint64_t j, std::uint64_t k, const Vector6& p, const Vector6& v, Vector6& out,
                             bool linearised) const
    {
        if (linearised) {
            linearisedResponse(law, colour, l, i, j, k, p, p, changeOf(p, v), out);
            return;
        }
        VoigtVector e;
        if (temperature != 0.0)
            law->law->E(l, i, j, k, temperature, voigt(p), voigt(v), e);
        else
            law->law->E(l, i, j, k, voigt(p), voigt(v), e);
        out = plain(e);
    }
    void linearisedResponse(SmallStrainLaw* law, unsigned char, std::uint64_t l, std::uint64_t i, std::uint64_t j,
                            std::uint64_t k, const Vector6& p, const Vector6& b, const Vector6& d, Vector6& out) const
    {
        VoigtVector e;
        if (temperature != 0.0)
            law->law->E(l, i, j, k, temperature, voigt(p), voigt(b), voigt(d), e);
        else
            law->law->E(l, i, j, k, voigt(p), voigt(b), voigt(d), e);
        out = plain(e);
    }
    static bool hasInternalVariables(SmallStrainLaw* law) { return law->law->hasInternalVariablesStress(); }
    static void updateInternalSolution(SmallStrainLaw* law, std::uint64_t l, std::uint64_t i, std::uint64_t j,
                                       std::uint64_t k, const Vector6& otherValues, const Vector6& fieldValues)
    {
        law->law->updateInternalSolutionStress(l, i, j, k, voigt(otherValues), voigt(fieldValues));
    }
};

kernels::MaterialDispatch<SmallStrainLaw> dispatchOf(const SchemeContext& context)
{
    return {context.colours, context.laws.data()};
}

// The history forms at the pair of temperature changes the field carries.
template <typename Ops>
Ops historyOps(const SchemeContext& context, const ElasticityHyperelasticityImage& field)
{
    Ops ops;
    ops.reference = context.reference;
    field.getStepTimes(ops.startTemperature, ops.temperature);
    return ops;
}

}  // namespace

// A coefficient on a Nyquist plane of an even extent whose conjugate
// partner is another stored coefficient. Both are taken at the frequency
// -n/2, where the operator is not the conjugate of its value at the
// partner; left in, that breaks the symmetry of a real field and lets the
// fixed point diverge at high contrast. Such coefficients get no
// fluctuation; those that are their own partner (every index 0 or n/2)
// keep the operator.
namespace {

bool g_basicInTransforms = true;

}  // namespace

void setBasicOperatorInTransforms(bool on)
{
    g_basicInTransforms = on;
}

bool basicOperatorInTransforms()
{
    return g_basicInTransforms;
}

bool unpairedNyquist(const FieldView& f, std::uint64_t i, std::uint64_t j, std::uint64_t kc)
{
    const std::uint64_t index[3] = {i, j, kc};
    const std::uint64_t n[3] = {f.slices, f.rows, f.columns};
    bool nyquist = false, ownPartner = true;
    for (int d = 0; d < 3; ++d) {
        const bool atNyquist = n[d] % 2 == 0 && index[d] == n[d] / 2;
        nyquist = nyquist || atNyquist;
        ownPartner = ownPartner && (index[d] == 0 || atNyquist);
    }
    return nyquist && !ownPartner;
}

namespace {

// What the stored inverse systems were computed for.
struct GreenCacheKey
{
    GreenOperatorFormulation formulation = GreenOperatorFormulation::SmallStrain;
    int kind = -1;
    double reference[4] = {};
    double h[3] = {};
    std::uint64_t n[3] = {};
    // The points enter the element symbols: the rules by value.
    std::vector<double> rule[4], secondary[4];

    bool operator==(const GreenCacheKey& o) const
    {
        return formulation == o.formulation && kind == o.kind && std::equal(reference, reference + 4, o.reference) &&
               std::equal(h, h + 3, o.h) && std::equal(n, n + 3, o.n) && std::equal(rule, rule + 4, o.rule) &&
               std::equal(secondary, secondary + 4, o.secondary);
    }
};

void keepRule(const QuadratureRule* rule, std::vector<double> (&out)[4])
{
    if (rule == nullptr)
        return;
    out[0] = rule->x;
    out[1] = rule->y;
    out[2] = rule->z;
    out[3] = rule->weights;
}

}  // namespace

const FieldView& precomputedGreenOperator(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                          GreenOperatorFormulation formulation, const ReferenceSystemAt& system)
{
    static FFTImage cache("G0");
    static GreenCacheKey stored;
    static FieldView view;
    const FieldView fieldView = field.pointView();
    const ReferenceMaterial& ref = context.reference;
    GreenCacheKey key;
    key.formulation = formulation;
    key.kind = context.greenOperatorType;
    const double reference[4] = {ref.lambda0, ref.mu0, ref.lambdaHourglass, ref.muHourglass};
    std::copy(reference, reference + 4, key.reference);
    std::copy(context.lengths.h, context.lengths.h + 3, key.h);
    key.n[0] = fieldView.slices;
    key.n[1] = fieldView.rows;
    key.n[2] = fieldView.columns;
    keepRule(field.primaryRule().get(), key.rule);
    keepRule(field.secondaryRule().get(), key.secondary);
    if (key == stored)
        return view;
    cache.setupLayout(9, key.n[0], key.n[1], fieldView.fourierColumns());
    view = cache.fieldView();
    kernels::ElasticityHyperelasticityImage::precomputeGreenOperatorKernel(
        fieldView, view, ref.record(), context.lengths, key.kind,
        [&](const GreenConstants&, const double* xi, std::uint64_t, std::uint64_t, std::uint64_t,
            const AxisFactors* factors, const double*, kernels::Matrix3x3& m, kernels::Matrix3x3& n) {
            Eigen::Matrix3cd K;
            // A vanishing symbol gets no term: the operators never read it.
            if (!system(xi, factors, K)) {
                m.setZero();
                n.setZero();
                return;
            }
            const Eigen::Matrix3cd inverse = hermitianInverse(K);
            m = inverse.real();
            n = inverse.imag();
        });
    stored = std::move(key);
    return view;
}

Eigen::Matrix3cd storedInverse(const FieldView& cache, std::uint64_t i, std::uint64_t j, std::uint64_t kc)
{
    const double* s = cache.point(i, j, kc);
    Eigen::Matrix3d m, n;
    m << s[0], s[5], s[4], s[5], s[1], s[3], s[4], s[3], s[2];
    n << 0.0, -s[8], -s[7], s[8], 0.0, -s[6], s[7], s[6], 0.0;
    Eigen::Matrix3cd inverse;
    inverse.real() = m;
    inverse.imag() = n;
    return inverse;
}

namespace {

// discreteStrainFluctuation without hourglass points, in real arithmetic
// and inline, tau read before eps is written (they may be one block): the
// acoustic tensor's upper triangle, the weighted divergence and the
// adjugate solve in one pass over the points. With G = a + ib,
// K_ik = sum w ((lambda + mu)(a_i a_k + b_i b_k) + i (lambda - mu)(a_i b_k - b_i a_k))
// + delta_ik mu sum w |G|^2.
// With `stored` (the nine values of the frequency's K^-1 in the store's
// order) u = K^-1 f is read from there instead.
// Real and imaginary part as one pair of lanes, as the closed forms of the
// continuous operator compute; i z = (-z'', z').
typedef double Pair __attribute__((vector_size(16)));

inline Pair timesI(Pair z)
{
    return Pair{-z[1], z[0]};
}

template <bool Stored = false>
inline void fusedStrainFluctuation(double lambda, double mu, const Complex3* g, const double* weights,
                                   std::uint64_t points, const double* xi, const ComplexValue* tau,
                                   ComplexValue* eps, const double* stored = nullptr)
{
    double n0 = 0.0, n1 = 0.0, n2 = 0.0, k01 = 0.0, k02 = 0.0, k12 = 0.0, j01 = 0.0, j02 = 0.0, j12 = 0.0;
    Pair f0 = {0.0, 0.0}, f1 = f0, f2 = f0;
    for (std::uint64_t q = 0; q < points; ++q) {
        const double w = weights[q];
        const double a0 = g[q][0].real(), a1 = g[q][1].real(), a2 = g[q][2].real();
        const double b0 = g[q][0].imag(), b1 = g[q][1].imag(), b2 = g[q][2].imag();
        n0 += w * (a0 * a0 + b0 * b0);
        n1 += w * (a1 * a1 + b1 * b1);
        n2 += w * (a2 * a2 + b2 * b2);
        k01 += w * (a0 * a1 + b0 * b1);
        k02 += w * (a0 * a2 + b0 * b2);
        k12 += w * (a1 * a2 + b1 * b2);
        j01 += w * (a0 * b1 - b0 * a1);
        j02 += w * (a0 * b2 - b0 * a2);
        j12 += w * (a1 * b2 - b1 * a2);
        // f_i = -sum_j conj(G_j) T_ij, T the symmetric tensor of tau, and
        // conj(G_j) t = a_j t - b_j i t: two real-weighted sums per row.
        Pair t[6];
        __builtin_memcpy(t, tau + 6 * q, sizeof(t));
        const Pair sa0 = a0 * t[0] + a1 * t[5] + a2 * t[4], sb0 = b0 * t[0] + b1 * t[5] + b2 * t[4];
        const Pair sa1 = a0 * t[5] + a1 * t[1] + a2 * t[3], sb1 = b0 * t[5] + b1 * t[1] + b2 * t[3];
        const Pair sa2 = a0 * t[4] + a1 * t[3] + a2 * t[2], sb2 = b0 * t[4] + b1 * t[3] + b2 * t[2];
        f0 -= w * (sa0 - timesI(sb0));
        f1 -= w * (sa1 - timesI(sb1));
        f2 -= w * (sa2 - timesI(sb2));
    }
    const double size = n0 + n1 + n2;
    if (!(size > 1e-20 * (xi[0] * xi[0] + xi[1] * xi[1] + xi[2] * xi[2]))) {
        for (std::uint64_t m = 0; m < 6 * points; ++m)
            eps[m] = ComplexValue();
        return;
    }
    Pair u0, u1, u2;
    if constexpr (Stored) {
        // K^-1 = M + i N, M symmetric, N antisymmetric (storedInverse).
        const Pair if0 = timesI(f0), if1 = timesI(f1), if2 = timesI(f2);
        const double* m = stored;
        u0 = (m[0] * f0 + m[5] * f1 + m[4] * f2) - (m[8] * if1 + m[7] * if2);
        u1 = (m[5] * f0 + m[1] * f1 + m[3] * f2) + (m[8] * if0 - m[6] * if2);
        u2 = (m[4] * f0 + m[3] * f1 + m[2] * f2) + (m[7] * if0 + m[6] * if1);
    } else {
        // K = [[A, P, Q], [P*, B, R], [Q*, R*, C]].
        const double lm = lambda + mu, dm = lambda - mu;
        const double A = lm * n0 + mu * size, B = lm * n1 + mu * size, C = lm * n2 + mu * size;
        const double pr = lm * k01, pi = dm * j01, qr = lm * k02, qi = dm * j02, rr = lm * k12, ri = dm * j12;
        // The adjugate: m01 = Q R* - P C, m02 = P R - Q B, m12 = Q P* - A R.
        const double m00 = B * C - (rr * rr + ri * ri), m11 = A * C - (qr * qr + qi * qi),
                     m22 = A * B - (pr * pr + pi * pi);
        const double m01r = qr * rr + qi * ri - pr * C, m01i = qi * rr - qr * ri - pi * C;
        const double m02r = pr * rr - pi * ri - qr * B, m02i = pr * ri + pi * rr - qi * B;
        const double m12r = qr * pr + qi * pi - A * rr, m12i = qi * pr - qr * pi - A * ri;
        const double s = 1.0 / (A * m00 + (pr * m01r + pi * m01i) + (qr * m02r + qi * m02i));
        // u = adj(K) f / det, m z = m' z + m'' i z; the lower triangle of
        // adj(K) is the conjugate of the upper.
        const Pair if0 = timesI(f0), if1 = timesI(f1), if2 = timesI(f2);
        u0 = s * (m00 * f0 + (m01r * f1 + m01i * if1) + (m02r * f2 + m02i * if2));
        u1 = s * ((m01r * f0 - m01i * if0) + m11 * f1 + (m12r * f2 + m12i * if2));
        u2 = s * ((m02r * f0 - m02i * if0) + (m12r * f1 - m12i * if1) + m22 * f2);
    }
    const Pair iu0 = timesI(u0), iu1 = timesI(u1), iu2 = timesI(u2);
    for (std::uint64_t q = 0; q < points; ++q) {
        const double a0 = g[q][0].real(), a1 = g[q][1].real(), a2 = g[q][2].real();
        const double b0 = g[q][0].imag(), b1 = g[q][1].imag(), b2 = g[q][2].imag();
        // sym(G (x) u) with engineering shears, G_i u_k = a_i u_k + b_i i u_k.
        const Pair e[6] = {a0 * u0 + b0 * iu0,
                           a1 * u1 + b1 * iu1,
                           a2 * u2 + b2 * iu2,
                           (a1 * u2 + b1 * iu2) + (a2 * u1 + b2 * iu1),
                           (a0 * u2 + b0 * iu2) + (a2 * u0 + b2 * iu0),
                           (a0 * u1 + b0 * iu1) + (a1 * u0 + b1 * iu0)};
        __builtin_memcpy(eps + 6 * q, e, sizeof(e));
    }
}

// C0 of a complex strain-type value (engineering shears), tensor shears out;
// real and imaginary parts as referenceStiffness takes them.
inline void referenceStiffnessOf(const ReferenceMaterial& r, const ComplexValue* e, ComplexValue* s)
{
    const ComplexValue trace = e[0] + e[1] + e[2];
    for (int m = 0; m < 3; ++m)
        s[m] = r.lambda0 * trace + 2.0 * r.mu0 * e[m];
    for (int m = 3; m < 6; ++m)
        s[m] = r.mu0 * e[m];
}

// -Delta0 eta = -C0 eta - C0 (-Gamma0 (C0 eta)) in place on the P <= 8
// points of a block (the small-strain fields' delta0AtFrequency), given
// fluctuation(tau, eps), the strain fluctuation -Gamma0 tau.
template <class Fluctuation>
inline void negativeDelta0(const ReferenceMaterial& reference, std::uint64_t points, ComplexValue* block,
                           Fluctuation&& fluctuation)
{
    ComplexValue tau[48], eps[48], ceps[6];
    for (std::uint64_t q = 0; q < points; ++q)
        referenceStiffnessOf(reference, block + 6 * q, tau + 6 * q);
    fluctuation(static_cast<const ComplexValue*>(tau), static_cast<ComplexValue*>(eps));
    for (std::uint64_t q = 0; q < points; ++q) {
        referenceStiffnessOf(reference, eps + 6 * q, ceps);
        for (int m = 0; m < 6; ++m)
            block[6 * q + m] = -tau[6 * q + m] - ceps[m];
    }
}

// The closed form of the difference schemes and the trilinear centre
// symbol, whose k = a + ib is the same at every point: the points' weighted
// mean tau of the stress-like values (tensor shears) drives the system
// W K(k), W the weight sum, K(k)_im = lambda conj(k_i) k_m + mu k_i conj(k_m)
// + mu |k|^2 delta_im, solved as a rank-two update of mu |k|^2 I (with
// U = [conj(k), k] only a 2 x 2 system, t = sum k_i^2):
// u = (y - conj(k) c0 - k c1) / (mu s W), y = -sum_j conj(k_j) tau_ij,
// c0 = (2 mu s lambda alpha - lambda mu t beta) / D,
// c1 = (-lambda mu conj(t) alpha + (lambda + mu) mu s beta) / D,
// alpha = k.y, beta = conj(k).y, D = 2 mu (lambda + mu) s^2 - lambda mu |t|^2.
// e = sym(k (x) u) (engineering shears), one strain for all points; zero
// where the symbol vanishes (W s <= 1e-20 |xi|^2). Pairs as above.
inline void closedFormStrain(double lambda, double mu, const Complex3& k, const double* weights,
                             std::uint64_t points, const double* xi, const ComplexValue* tau, Pair* e)
{
    Pair t[6] = {};
    double weight = 0.0;
    for (std::uint64_t q = 0; q < points; ++q) {
        Pair p[6];
        __builtin_memcpy(p, tau + 6 * q, sizeof(p));
        const double w = weights[q];
        weight += w;
        for (int m = 0; m < 6; ++m)
            t[m] += w * p[m];
    }
    const double a0 = k[0].real(), a1 = k[1].real(), a2 = k[2].real();
    const double b0 = k[0].imag(), b1 = k[1].imag(), b2 = k[2].imag();
    const double s = (a0 * a0 + b0 * b0) + (a1 * a1 + b1 * b1) + (a2 * a2 + b2 * b2);
    if (!(weight * s > 1e-20 * (xi[0] * xi[0] + xi[1] * xi[1] + xi[2] * xi[2]))) {
        for (int m = 0; m < 6; ++m)
            e[m] = Pair{0.0, 0.0};
        return;
    }
    // conj(k_j) z = a_j z - b_j i z.
    const Pair y0 = timesI(b0 * t[0] + b1 * t[5] + b2 * t[4]) - (a0 * t[0] + a1 * t[5] + a2 * t[4]);
    const Pair y1 = timesI(b0 * t[5] + b1 * t[1] + b2 * t[3]) - (a0 * t[5] + a1 * t[1] + a2 * t[3]);
    const Pair y2 = timesI(b0 * t[4] + b1 * t[3] + b2 * t[2]) - (a0 * t[4] + a1 * t[3] + a2 * t[2]);
    const double tr = (a0 * a0 - b0 * b0) + (a1 * a1 - b1 * b1) + (a2 * a2 - b2 * b2);
    const double ti = 2.0 * (a0 * b0 + a1 * b1 + a2 * b2);
    const Pair ay = a0 * y0 + a1 * y1 + a2 * y2, iby = timesI(b0 * y0 + b1 * y1 + b2 * y2);
    const Pair alpha = ay + iby, beta = ay - iby;
    const double lm = lambda * mu;
    const double inverseD = 1.0 / (2.0 * mu * (lambda + mu) * s * s - lm * (tr * tr + ti * ti));
    const Pair c0 = inverseD * (2.0 * mu * s * lambda * alpha - lm * (tr * beta + ti * timesI(beta)));
    const Pair c1 = inverseD * (-lm * (tr * alpha - ti * timesI(alpha)) + (lambda + mu) * mu * s * beta);
    const double scale = 1.0 / (mu * s * weight);
    // conj(k_i) c0 + k_i c1 = a_i (c0 + c1) + b_i i (c1 - c0).
    const Pair sum = c0 + c1, idifference = timesI(c1 - c0);
    const Pair u0 = scale * (y0 - (a0 * sum + b0 * idifference));
    const Pair u1 = scale * (y1 - (a1 * sum + b1 * idifference));
    const Pair u2 = scale * (y2 - (a2 * sum + b2 * idifference));
    const Pair iu0 = timesI(u0), iu1 = timesI(u1), iu2 = timesI(u2);
    e[0] = a0 * u0 + b0 * iu0;
    e[1] = a1 * u1 + b1 * iu1;
    e[2] = a2 * u2 + b2 * iu2;
    e[3] = (a1 * u2 + b1 * iu2) + (a2 * u1 + b2 * iu1);
    e[4] = (a0 * u2 + b0 * iu2) + (a2 * u0 + b2 * iu0);
    e[5] = (a0 * u1 + b0 * iu1) + (a1 * u0 + b1 * iu0);
}

// C0 e of a strain-type pair vector, tensor shears out.
inline void referenceStiffnessOf(double lambda, double mu, const Pair* e, Pair* s)
{
    const Pair trace = lambda * (e[0] + e[1] + e[2]);
    for (int m = 0; m < 3; ++m)
        s[m] = trace + 2.0 * mu * e[m];
    for (int m = 3; m < 6; ++m)
        s[m] = mu * e[m];
}

// -Delta0 eta in place on the P <= 8 points of a block without hourglass
// points: negativeDelta0 with fusedStrainFluctuation, in pairs.
template <bool Stored = false>
inline void fusedNegativeDelta0(double lambda, double mu, const Complex3* g, const double* weights,
                                std::uint64_t points, const double* xi, ComplexValue* block,
                                const double* stored = nullptr)
{
    // tau = C0 eta takes the place of eta in the block, which nothing reads
    // again: no scratch copy of the points' values.
    for (std::uint64_t q = 0; q < points; ++q) {
        Pair eta[6], tau[6];
        __builtin_memcpy(eta, block + 6 * q, sizeof(eta));
        referenceStiffnessOf(lambda, mu, eta, tau);
        __builtin_memcpy(block + 6 * q, tau, sizeof(tau));
    }
    Pair eps[48];
    fusedStrainFluctuation<Stored>(lambda, mu, g, weights, points, xi, block, reinterpret_cast<ComplexValue*>(eps),
                                   stored);
    for (std::uint64_t q = 0; q < points; ++q) {
        Pair tau[6], ce[6], out[6];
        __builtin_memcpy(tau, block + 6 * q, sizeof(tau));
        referenceStiffnessOf(lambda, mu, eps + 6 * q, ce);
        for (int m = 0; m < 6; ++m)
            out[m] = -tau[m] - ce[m];
        __builtin_memcpy(block + 6 * q, out, sizeof(out));
    }
}

}  // namespace

namespace {

// The entries of every index of the three axes, once per application: the
// loop looks them up where it evaluated the trigonometry of the column axis
// at every coefficient. Same formulas, same wave numbers: the same values.
// With them the phases e^(-i xi h) of the element kinds' vertices, the
// filter weights and, for the aliased filter, the entries of the indices
// shifted by -N.
struct AxisTables
{
    std::vector<AxisAlias> own[3], shifted[3];

    AxisTables(const FieldView& view, const double* h, int kind, int filter)
    {
        const std::uint64_t count[3] = {view.slices, view.rows, view.fourierColumns()};
        const std::uint64_t extent[3] = {view.slices, view.rows, view.columns};
        for (int d = 0; d < 3; ++d) {
            own[d].resize(count[d]);
            shifted[d].resize(filter == 2 ? count[d] : 0);
            for (std::uint64_t o = 0; o < count[d]; ++o) {
                AxisAlias unused;
                axisAliases(std::int64_t(o), std::int64_t(extent[d]), h[d], kind, filter, own[d][o],
                            filter == 2 ? shifted[d][o] : unused);
            }
        }
    }

    // The entries of coefficient (i, j, kc); without the aliased filter the
    // shifted ones are the own ones (never read).
    FrequencyAliases entriesOf(std::uint64_t i, std::uint64_t j, std::uint64_t kc) const
    {
        const std::uint64_t index[3] = {i, j, kc};
        FrequencyAliases out;
        for (int d = 0; d < 3; ++d) {
            out.axes[d][0] = &own[d][index[d]];
            out.axes[d][1] = shifted[d].empty() ? out.axes[d][0] : &shifted[d][index[d]];
        }
        return out;
    }
};

// The gradient symbol of the trilinear interpolation at (x, y, z) from the
// phases E_d = e^(-i xi_d h_d): the vertex sum factors per axis,
// g_0 = (E_0 - 1)/h_0 (1 - y + y E_1)(1 - z + z E_2) and cyclically.
Complex3 vertexSymbol(const ComplexValue* E, const double* h, double x, double y, double z)
{
    const ComplexValue difference[3] = {(E[0] - 1.0) / h[0], (E[1] - 1.0) / h[1], (E[2] - 1.0) / h[2]};
    const ComplexValue average[3] = {(1.0 - x) + x * E[0], (1.0 - y) + y * E[1], (1.0 - z) + z * E[2]};
    return {difference[0] * average[1] * average[2], average[0] * difference[1] * average[2],
            average[0] * average[1] * difference[2]};
}

// The symbol of the kinds whose symbol is the same at every point (all but
// 6), without per-point trigonometry: the trilinear centre symbol from the
// half-angle factors, e^(iw) the product of the axes' e^(i x_d / 2).
__attribute__((always_inline)) inline Complex3 centreSymbol(int kind, const AxisFactors* f, const double* xi,
                                                            const double* h)
{
    Complex3 centre;
    if (kind == 5 || kind == 7) {
        const ComplexValue half = ComplexValue(f[0].real, f[0].imaginary * h[0]) *
                                  ComplexValue(f[1].real, f[1].imaginary * h[1]) *
                                  ComplexValue(f[2].real, f[2].imaginary * h[2]);
        const double p[3] = {f[0].imaginary * f[1].real * f[2].real, f[0].real * f[1].imaginary * f[2].real,
                             f[0].real * f[1].real * f[2].imaginary};
        for (int d = 0; d < 3; ++d)
            centre[std::size_t(d)] = ComplexValue(-2.0 * half.imag() * p[d], 2.0 * half.real() * p[d]);
    } else if (kind >= 1 && kind <= 4) {
        // The difference kinds' symbols of gradientSymbol: (-Re, Im) for the
        // one-sided ones, (0, Im) central, the factors themselves staggered.
        for (int d = 0; d < 3; ++d)
            centre[std::size_t(d)] = kind == 4   ? ComplexValue(f[d].real, f[d].imaginary)
                                     : kind == 2 ? ComplexValue(0.0, f[d].imaginary)
                                                 : ComplexValue(-f[d].real, f[d].imaginary);
    } else {
        centre = gradientSymbol(kind, f, xi, h, 0.0, 0.0, 0.0);
    }
    return centre;
}

// The symbols of discreteGradientSymbols without its per-point
// trigonometry: centreSymbol for every point of the kinds that have one, the
// vertex kinds from the phases, computed from xi where none are given.
__attribute__((always_inline)) inline std::uint64_t symbolsAtFrequency(int kind, const AxisFactors* f,
                                                                        const ComplexValue* phases, const double* xi,
                                                                        const double* h,
                                                                        const QuadratureRule& primary,
                                                                        const QuadratureRule* secondary, Complex3* g)
{
    ComplexValue E[3];
    if (kind == 6 || kind == 7) {
        for (int d = 0; d < 3; ++d)
            E[d] = phases ? phases[d] : std::polar(1.0, -xi[d] * h[d]);
    }
    std::uint64_t n = 0;
    if (kind == 6) {
        for (std::uint64_t q = 0; q < primary.pointCount; ++q)
            g[n++] = vertexSymbol(E, h, primary.x[q], primary.y[q], primary.z[q]);
        return n;
    }
    const Complex3 centre = centreSymbol(kind, f, xi, h);
    for (std::uint64_t q = 0; q < primary.pointCount; ++q)
        g[n++] = centre;
    if (kind == 7 && secondary)
        for (std::uint64_t q = 0; q < secondary->pointCount; ++q)
            g[n++] = vertexSymbol(E, h, secondary->x[q], secondary->y[q], secondary->z[q]);
    return n;
}

}  // namespace

namespace {

// The general operator's set-up and its work at one coefficient, handed to
// use(op) while the set-up lives: op(tables, i, j, kc, xi, values) applies
// the operator in place to any block of the coefficient's 6 P complex
// values, tables being the per-axis tables of the context's kind and filter.
template <typename Use>
void withGeneralGreenOperator(ElasticityHyperelasticityImage& field, const FieldView& view,
                              const SchemeContext& context, bool strain, Use&& use)
{
    const std::uint64_t points = field.pointCount();
    const QuadratureRule& rule = *field.primaryRule();
    const QuadratureRule* secondary = field.secondaryRule().get();
    const ReferenceMaterial ref = context.reference;
    const int kind = context.greenOperatorType;
    const int filter = context.filterType;
    const double* h = context.lengths.h;
    // The small-strain fields' Delta0 is formed here (their delta0AtFrequency
    // is final); any other field answers through its own.
    const bool elastic = dynamic_cast<const ElasticityImage*>(&field) != nullptr;
    if (!strain && elastic && points > 8)
        fatalInputError("The Delta0 operator of " + field.name() + " takes at most 8 points per voxel");
    const FieldView* cache = nullptr;
    if (context.keywords != nullptr && context.keywords->getPrecalculateG0())
        cache = &precomputedGreenOperator(
            field, context, GreenOperatorFormulation::SmallStrain,
            [&](const double* xi, const AxisFactors* factors, Eigen::Matrix3cd& K) {
                Complex3 g[16];
                const std::uint64_t entries = ElasticityLaplaceStokesBrinkmanImage::discreteGradientSymbols(
                    kind, factors, xi, h, rule, secondary, g);
                double size = 0.0;
                for (std::uint64_t q = 0; q < points; ++q)
                    size += rule.weights[q] * (std::norm(g[q][0]) + std::norm(g[q][1]) + std::norm(g[q][2]));
                if (!(size > 1e-20 * (xi[0] * xi[0] + xi[1] * xi[1] + xi[2] * xi[2])))
                    return false;
                HourglassPoints hourglass;
                if (entries > points)
                    hourglass = {g + points, secondary->weights.data(), entries - points};
                K = referenceSystemAtFrequency(ref, g, rule.weights.data(), points, hourglass);
                return true;
            });
    // The operators without filter or hourglass points (Delta0 of the
    // small-strain fields): symbols and the fused solve straight on the
    // coefficient.
    const bool direct = (strain || elastic) && filter == 0 && kind != 7 && points <= 8;
    const auto coefficientOperator = [&](const AxisTables& tables, std::uint64_t i, std::uint64_t j,
                                         std::uint64_t kc, const double* xi, ComplexValue* values) {
        if (kind == 0 && unpairedNyquist(view, i, j, kc)) {
            std::fill(values, values + 6 * points, ComplexValue());
            return;
        }
        if (direct) {
            const AxisAlias &x = tables.own[0][i], &y = tables.own[1][j], &z = tables.own[2][kc];
            const AxisFactors factors[3] = {x.factors, y.factors, z.factors};
            ComplexValue phases[3];
            if (kind == 6) {
                phases[0] = x.phase;
                phases[1] = y.phase;
                phases[2] = z.phase;
            }
            Complex3 g[8];
            symbolsAtFrequency(kind, factors, phases, xi, h, rule, nullptr, g);
            const double* weights = rule.weights.data();
            const double lambda = ref.lambda0, mu = ref.mu0;
            if (strain && cache)
                fusedStrainFluctuation<true>(lambda, mu, g, weights, points, xi, values, values,
                                             cache->point(i, j, kc));
            else if (strain)
                fusedStrainFluctuation(lambda, mu, g, weights, points, xi, values, values);
            else if (cache)
                fusedNegativeDelta0<true>(lambda, mu, g, weights, points, xi, values, cache->point(i, j, kc));
            else
                fusedNegativeDelta0(lambda, mu, g, weights, points, xi, values);
            return;
        }
        const FrequencyAliases aliases = tables.entriesOf(i, j, kc);
        // A stored inverse belongs to the coefficient's own frequency: the
        // fused solve reads its nine values, the hourglass kind and the
        // fields' own Delta0 the matrix.
        const double* stored = cache ? cache->point(i, j, kc) : nullptr;
        Eigen::Matrix3cd inverse;
        if (cache && (kind == 7 || (!strain && !elastic)))
            inverse = storedInverse(*cache, i, j, kc);
        filteredAtAxes(
            filter, aliases, 6 * points, values,
            [&](const double* w, const AxisFactors* f, const ComplexValue* phases, bool base,
                ComplexValue* block) {
                Complex3 g[16];
                const std::uint64_t entries = symbolsAtFrequency(kind, f, phases, w, h, rule, secondary, g);
                HourglassPoints hourglass;
                if (entries > points)
                    hourglass = {g + points, secondary->weights.data(), entries - points};
                const bool own = cache && base;
                const double* weights = rule.weights.data();
                const double lambda = ref.lambda0, mu = ref.mu0;
                if (!strain && !elastic) {
                    field.delta0AtFrequency(ref, g, weights, points, w, hourglass, block,
                                            own ? &inverse : nullptr);
                    return;
                }
                // The stress fluctuation is -Delta0 eta of the strain polarization eta.
                if (entries == points) {
                    if (strain && own)
                        fusedStrainFluctuation<true>(lambda, mu, g, weights, points, w, block, block, stored);
                    else if (strain)
                        fusedStrainFluctuation(lambda, mu, g, weights, points, w, block, block);
                    else if (own)
                        fusedNegativeDelta0<true>(lambda, mu, g, weights, points, w, block, stored);
                    else
                        fusedNegativeDelta0(lambda, mu, g, weights, points, w, block);
                    return;
                }
                // The fluctuation reads every value before it writes one.
                const auto fluctuation = [&](const ComplexValue* tau, ComplexValue* eps) {
                    discreteStrainFluctuation(ref, g, weights, points, w, tau, eps, hourglass,
                                              own ? &inverse : nullptr);
                };
                if (strain)
                    fluctuation(block, block);
                else
                    negativeDelta0(ref, points, block, fluctuation);
            });
    };
    use(coefficientOperator);
}

}  // namespace

void ElasticityLaplaceStokesBrinkmanImage::applyGreenOperatorLarge(ElasticityHyperelasticityImage& field,
                                                                   FieldView& view, const SchemeContext& context,
                                                                   bool strain, double scale)
{
    const std::uint64_t points = field.pointCount();
    const int kind = context.greenOperatorType, filter = context.filterType;
    const double* h = context.lengths.h;
    withGeneralGreenOperator(field, view, context, strain, [&](const auto& coefficientOperator) {
        // Per thread: the tables (an unknown kind fails their first factor
        // inside the region).
        kernels::forEachCoefficient(
            view, context.lengths, [&] { return AxisTables(view, h, kind, filter); },
            [](AxisTables&, const double*) {}, [](AxisTables&, const double*) {},
            [&](AxisTables& tables, std::uint64_t i, std::uint64_t j, std::uint64_t kc, const double* xi) {
                // The coefficient's P points are 6 P complex values, point after point.
                auto* values = reinterpret_cast<ComplexValue*>(view.coefficient(i, j, kc));
                coefficientOperator(tables, i, j, kc, xi, values);
                // The caller's factor while the values are in cache: a sweep
                // over the whole field less.
                if (scale != 1.0)
                    for (std::uint64_t m = 0; m < 6 * points; ++m)
                        values[m] *= scale;
            });
    });
}

namespace {

// The closed forms' set-up and their work at one coefficient, handed to
// use(op) while the set-up lives: op(tables, i, j, kc, xi, values, scale)
// applies them in place to any block of the coefficient's 6 P complex
// values times scale. False, use not called, where there are none.
template <typename Use>
bool withSpecializedGreenOperator(const ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                  bool strain, Use&& use)
{
    if (context.keywords == nullptr || context.greenOperatorType == 0 ||
        !specialisedPathPossible(context.filterType, context.keywords->getSpecializeOperators(), true,
                                 context.greenOperatorType))
        return false;
    const std::uint64_t points = field.pointCount();
    if (!strain && points > 8)
        fatalInputError("The Delta0 operator of " + field.name() + " takes at most 8 points per voxel");
    const double* weights = field.primaryRule()->weights.data();
    const double lambda = context.reference.lambda0, mu = context.reference.mu0;
    const int kind = context.greenOperatorType;
    const double* h = context.lengths.h;
    // The closed forms on the symbols of the general operator, looked up in
    // the same per-axis tables: the points share one displacement, driven by
    // their weighted mean.
    const auto coefficientOperator =
        [&](const AxisTables& tables, std::uint64_t i, std::uint64_t j, std::uint64_t kc, const double* xi,
            ComplexValue* values, double scale) {
            const AxisFactors factors[3] = {tables.own[0][i].factors, tables.own[1][j].factors,
                                            tables.own[2][kc].factors};
            const Complex3 k = centreSymbol(kind, factors, xi, h);
            Pair e[6];
            if (strain) {
                closedFormStrain(lambda, mu, k, weights, points, xi, values, e);
                for (Pair& v : e)
                    v = scale * v;
                for (std::uint64_t q = 0; q < points; ++q)
                    __builtin_memcpy(values + 6 * q, e, sizeof(e));
                return;
            }
            // The stress fluctuation -Delta0 eta = -tau - C0 e, tau = C0 eta.
            Pair tau[48];
            for (std::uint64_t q = 0; q < points; ++q) {
                Pair eta[6];
                __builtin_memcpy(eta, values + 6 * q, sizeof(eta));
                referenceStiffnessOf(lambda, mu, eta, tau + 6 * q);
            }
            closedFormStrain(lambda, mu, k, weights, points, xi, reinterpret_cast<const ComplexValue*>(tau), e);
            Pair ce[6];
            referenceStiffnessOf(lambda, mu, e, ce);
            for (std::uint64_t q = 0; q < points; ++q) {
                Pair out[6];
                for (int m = 0; m < 6; ++m)
                    out[m] = scale * (-tau[6 * q + m] - ce[m]);
                __builtin_memcpy(values + 6 * q, out, sizeof(out));
            }
        };
    use(coefficientOperator);
    return true;
}

}  // namespace

bool applySpecializedGreenOperator(ElasticityHyperelasticityImage& field, FieldView& view,
                                   const SchemeContext& context, bool strain, double scale)
{
    const int kind = context.greenOperatorType;
    const double* h = context.lengths.h;
    return withSpecializedGreenOperator(field, context, strain, [&](const auto& coefficientOperator) {
        kernels::forEachCoefficient(
            view, context.lengths, [&] { return AxisTables(view, h, kind, 0); }, [](AxisTables&, const double*) {},
            [](AxisTables&, const double*) {},
            [&](AxisTables& tables, std::uint64_t i, std::uint64_t j, std::uint64_t kc, const double* xi) {
                auto* values = reinterpret_cast<ComplexValue*>(view.coefficient(i, j, kc));
                coefficientOperator(tables, i, j, kc, xi, values, scale);
            });
    });
}

void withCoefficientGreenOperator(ElasticityHyperelasticityImage& field, const FieldView& view,
                                  const SchemeContext& context, bool strain,
                                  const std::function<void(const CoefficientGreenOperator&)>& use)
{
    const int kind = context.greenOperatorType;
    const double* h = context.lengths.h;
    // The tables are only read: one set serves every thread.
    const bool closedForms = withSpecializedGreenOperator(field, context, strain, [&](const auto& coefficientOperator) {
        const AxisTables tables(view, h, kind, 0);
        use([&](std::uint64_t i, std::uint64_t j, std::uint64_t kc, const double* xi, ComplexValue* values) {
            coefficientOperator(tables, i, j, kc, xi, values, 1.0);
        });
    });
    if (closedForms)
        return;
    withGeneralGreenOperator(field, view, context, strain, [&](const auto& coefficientOperator) {
        const AxisTables tables(view, h, kind, context.filterType);
        use([&](std::uint64_t i, std::uint64_t j, std::uint64_t kc, const double* xi, ComplexValue* values) {
            coefficientOperator(tables, i, j, kc, xi, values);
        });
    });
}

namespace {

// The closed forms of the Basic discretisation without filter on a field in
// Fourier space, every coefficient but the zero frequency times `scale`:
// -Gamma0 tau for a strain field, -Delta0 eta for a stress field.
void basicGreenOperator(const FieldView& view, const SchemeContext& context, bool strain, double scale)
{
    kernels::StrainStressImage::greenOperatorSpecializedKernel(
        view, context.reference.record(), context.lengths, context.greenOperatorType, false,
        [&](const GreenConstants& r, const double* xi, std::uint64_t i, std::uint64_t j, std::uint64_t kc,
            const CoefficientFactors&, std::complex<double>* v) {
            if (unpairedNyquist(view, i, j, kc)) {
                std::fill(v, v + 6, std::complex<double>());
                return;
            }
            if (strain) {
                specializedGreenOperator(r, xi, v);
                for (int m = 0; m < 6; ++m)
                    v[m] *= scale;
                return;
            }
            // The stress fluctuation is -Delta0 applied to the strain polarization.
            specializedStressGreenOperator(r, xi, v);
            for (int m = 0; m < 6; ++m)
                v[m] *= -scale;
        });
}

// The colours the regularisation acts on: the soft and the rigid phases,
// composite voxels not among them. Not every law that is not linear: the
// term would bend well-posed solids too (an undamaged damage layer of E 10
// beside one of E 1 under eps_xx 0.03 gives sigma_xx 0.1029 regularised
// with alpha 0.5 where 0.0655 is exact), and the reference medium is chosen
// for the regularised soft or rigid phases.
bool regularizedColour(const SchemeContext& context, unsigned char colour)
{
    const SmallStrainLaw* entry = context.laws[colour];
    return entry != nullptr && entry->law != nullptr && !entry->law->isHybrid() &&
           (entry->law->isSoft() || entry->law->isRigid());
}

// alpha C0 (v - E) on the polarization of the regularised colours (C0 the
// reference stiffness of a strain field, its compliance for a stress field).
kernels::Regularization regularizationOf(const SchemeContext& context, const double* load)
{
    kernels::Regularization r;
    const KeyWordsTessaro* keywords = context.keywords;
    if (keywords == nullptr || !keywords->getTikhonovRegularization())
        return r;
    r.enabled = true;
    r.alpha = keywords->getTikhonovRegularizationAlpha();
    std::copy(load, load + 6, r.load.begin());
    r.colours = regularizedColours(context);
    return r;
}

}  // namespace

std::bitset<256> regularizedColours(const SchemeContext& context)
{
    std::bitset<256> set;
    if (context.keywords == nullptr || !context.keywords->getTikhonovRegularization())
        return set;
    for (unsigned char c : context.presentColours)
        if (regularizedColour(context, c))
            set.set(c);
    return set;
}

std::vector<double> tikhonovMeanCorrection(const FieldView& view, const FieldView* companion,
                                           const SchemeContext& context, const double* target)
{
    const std::uint64_t points = std::max<std::uint64_t>(view.pointCount, 1);
    std::vector<double> out(6 * points, 0.0);
    const KeyWordsTessaro* keywords = context.keywords;
    if (keywords == nullptr || !keywords->getTikhonovRegularization())
        return out;
    // The components the field's load leaves free: the stress-controlled
    // ones of a strain field, the strain-controlled ones of a stress field.
    // There the correction takes the regulariser's part out of the mean
    // again; on a prescribed component it would move the mean off the load.
    const std::vector<bool> strainControlled = keywords->getStrainControlledComponents();
    bool free[6];
    for (std::size_t m = 0; m < 6; ++m) {
        const bool controlled = m < strainControlled.size() && strainControlled[m];
        free[m] = context.strainBased ? !controlled : controlled;
    }
    const std::bitset<256> colours = regularizedColours(context);
    // One pass in index order on the calling thread: the sums do not depend
    // on a thread count.
    for (std::uint64_t i = view.sliceBegin; i < view.sliceEnd; ++i)
        for (std::uint64_t j = 0; j < view.rows; ++j)
            for (std::uint64_t k = 0; k < view.columns; ++k) {
                if (!colours.test(context.colours.at(i, j, k)))
                    continue;
                for (std::uint64_t q = 0; q < view.pointCount; ++q) {
                    const double* v = view.point(i, j, k, q);
                    const double* c = companion != nullptr ? companion->point(i, j, k, q) : nullptr;
                    for (std::size_t m = 0; m < 6; ++m)
                        if (free[m])
                            out[6 * q + m] += v[m] + (c != nullptr ? c[m] : 0.0) - target[m];
                }
            }
    mpiAllReduce(nullptr, out.data(), int(out.size()), 0, 0, 0);
    const double voxels = double(view.slices) * double(view.rows) * double(view.columns);
    const double scale = keywords->getTikhonovRegularizationAlpha() / voxels;
    for (double& m : out)
        m *= scale;
    return out;
}

namespace {

// The reference medium's Green operator on a field in Fourier space, every
// coefficient but the zero frequency times `scale`: the closed forms of the
// Basic discretisation without filter, else the general operator; -Gamma0
// tau for a strain field, -Delta0 eta for a stress field.
void referenceGreenOperator(ElasticityHyperelasticityImage& field, FieldView& view, const SchemeContext& context,
                            bool strain, double scale)
{
    if (context.greenOperatorType != 0 || context.filterType != 0) {
        if (!applySpecializedGreenOperator(field, view, context, strain, scale))
            ElasticityLaplaceStokesBrinkmanImage::applyGreenOperatorLarge(field, view, context, strain, scale);
    } else {
        basicGreenOperator(view, context, strain, scale);
    }
}

// The Basic operator without filter on the x pass's columns while they are
// in the thread's buffers, the scaled means at the zero frequency with it:
// the values of basicGreenOperator and setMeanValue on the same transforms'
// values, in one sweep over the spectrum where the forward x pass, the
// operator's pass and the backward x pass take three. One point of six
// components on one process, means that do not depend on the transformed
// field (the load's own); false, nothing done, otherwise or where the plans
// do not allow it.
bool basicInTransformsApplies(const StrainStressImage& field, const SchemeContext& context)
{
    return g_basicInTransforms && context.greenOperatorType == 0 && context.filterType == 0 &&
           context.loadMatchesFormulation && field.pointCount() == 1 && field.getComponents() == 6 &&
           field.getSlabStartX() == 0 && field.getSlabEndX() == field.getGlobalExtentX() && field.voxelCount() > 0;
}

// With slice steps (see transformPairAroundTimed): `before` fills a slice
// before its forward transform, `after` reads one after its backward one.
bool basicStepInTransforms(StrainStressImage& field, const SchemeContext& context, const std::vector<double>& means,
                           double scale, const SliceStep& before = {}, const SliceStep& after = {})
{
    if (!basicInTransformsApplies(field, context))
        return false;
    const FieldView view = field.pointView();
    const std::uint64_t C = 6, half = view.fourierColumns();
    if (view.components != C)
        return false;
    const GreenConstants reference = context.reference.record();
    const bool strain = field.isStrainBased();
    const double* h = context.lengths.h;
    const double voxels = static_cast<double>(field.voxelCount());
    double zero[6];
    for (std::uint64_t m = 0; m < C; ++m)
        zero[m] = voxels * (means[m] * scale);
    std::vector<double> slabWaves(view.slices), rowWaves(view.rows), columnWaves(half);
    for (std::uint64_t i = 0; i < slabWaves.size(); ++i)
        slabWaves[i] = ElasticityLaplaceStokesBrinkmanImage::waveNumber(i, view.slices) / h[0];
    for (std::uint64_t j = 0; j < rowWaves.size(); ++j)
        rowWaves[j] = ElasticityLaplaceStokesBrinkmanImage::waveNumber(j, view.rows) / h[1];
    for (std::uint64_t kc = 0; kc < columnWaves.size(); ++kc)
        columnWaves[kc] = ElasticityLaplaceStokesBrinkmanImage::waveNumber(kc, view.columns) / h[2];
    const auto atNyquist = [](std::uint64_t index, std::uint64_t n) { return n % 2 == 0 && index == n / 2; };
    const bool pairs = strain && basicStrainLanesAvailable();
    const auto apply = [&](std::complex<double>* v, const double* xi) {
        if (strain) {
            specializedGreenOperator(reference, xi, v);
            for (int m = 0; m < 6; ++m)
                v[m] *= scale;
        } else {
            specializedStressGreenOperator(reference, xi, v);
            for (int m = 0; m < 6; ++m)
                v[m] *= -scale;
        }
    };
    const auto step = [&](const LineColumns& lines) {
        for (std::uint64_t c = 0; c < lines.columns; c += C) {
            const std::uint64_t frequency = (lines.first + c) / C, j = frequency / half, kc = frequency % half;
            double xi[3] = {0.0, rowWaves[j], columnWaves[kc]};
            // unpairedNyquist with the row's and column's terms taken once.
            const bool nyquistRow = atNyquist(j, view.rows) || atNyquist(kc, view.columns);
            const bool ownPartnerRow =
                (j == 0 || atNyquist(j, view.rows)) && (kc == 0 || atNyquist(kc, view.columns));
            // The six values side by side in one buffer unless a block ends
            // among them: slice i's at base + i stride.
            const std::uint64_t b = c / lines.block, offset = c - b * lines.block;
            const std::uint64_t width = std::min(lines.block, lines.columns - b * lines.block);
            const bool together = offset + C <= width;
            double* const base = lines.buffers[b] + 2 * offset;
            // Otherwise each value's place in slice 0 and its slice stride
            // (lines.at without a division a value).
            double* entryBase[6];
            std::uint64_t entryStride[6];
            if (!together)
                for (std::uint64_t m = 0; m < C; ++m) {
                    const std::uint64_t at = (c + m) / lines.block;
                    entryBase[m] = lines.at(0, c + m);
                    entryStride[m] = 2 * std::min(lines.block, lines.columns - at * lines.block);
                }
            const auto entry = [&](std::uint64_t i, std::uint64_t m) { return entryBase[m] + i * entryStride[m]; };
            const auto unpairedAt = [&](std::uint64_t i) {
                const bool nyquistSlice = atNyquist(i, view.slices);
                return (nyquistRow || nyquistSlice) && !(ownPartnerRow && (i == 0 || nyquistSlice));
            };
            for (std::uint64_t i = 0; i < view.slices; ++i) {
                const bool unpaired = unpairedAt(i);
                // Two neighbouring slices of plain frequencies in the lanes;
                // where a block ends among the six values, by a copy.
                if (pairs && !unpaired && !(i == 0 && j == 0 && kc == 0) && i + 1 < view.slices &&
                    !unpairedAt(i + 1)) {
                    if (together) {
                        double* v = base + 2 * i * width;
                        basicStrainOperatorPair(reference, &slabWaves[i], xi[1], xi[2], scale, v, v + 2 * width);
                    } else {
                        double both[2][12];
                        for (std::uint64_t q = 0; q < 2; ++q)
                            for (std::uint64_t m = 0; m < C; ++m) {
                                const double* e = entry(i + q, m);
                                both[q][2 * m] = e[0], both[q][2 * m + 1] = e[1];
                            }
                        basicStrainOperatorPair(reference, &slabWaves[i], xi[1], xi[2], scale, both[0], both[1]);
                        for (std::uint64_t q = 0; q < 2; ++q)
                            for (std::uint64_t m = 0; m < C; ++m) {
                                double* e = entry(i + q, m);
                                e[0] = both[q][2 * m], e[1] = both[q][2 * m + 1];
                            }
                    }
                    ++i;
                    continue;
                }
                if (together) {
                    double* v = base + 2 * i * width;
                    if (i == 0 && j == 0 && kc == 0)
                        for (std::uint64_t m = 0; m < C; ++m)
                            v[2 * m] = zero[m], v[2 * m + 1] = 0.0;
                    else if (unpaired)
                        std::fill(v, v + 2 * C, 0.0);
                    else {
                        xi[0] = slabWaves[i];
                        apply(reinterpret_cast<std::complex<double>*>(v), xi);
                    }
                    continue;
                }
                double* entries[6];
                for (std::uint64_t m = 0; m < C; ++m)
                    entries[m] = entry(i, m);
                if (i == 0 && j == 0 && kc == 0) {
                    for (std::uint64_t m = 0; m < C; ++m)
                        entries[m][0] = zero[m], entries[m][1] = 0.0;
                    continue;
                }
                if (unpaired) {
                    for (std::uint64_t m = 0; m < C; ++m)
                        entries[m][0] = entries[m][1] = 0.0;
                    continue;
                }
                xi[0] = slabWaves[i];
                std::complex<double> copy[6];
                for (std::uint64_t m = 0; m < C; ++m)
                    copy[m] = {entries[m][0], entries[m][1]};
                apply(copy, xi);
                for (std::uint64_t m = 0; m < C; ++m)
                    entries[m][0] = copy[m].real(), entries[m][1] = copy[m].imag();
            }
        }
    };
    return field.transformPairAround(C, step, before, after);
}

// The step after the polarization: forward transform, Green operator, the
// means of the load (a correction's: zero on the components the
// formulation controls) and the backward transform.
void greenOperatorStep(StrainStressImage& field, const SchemeContext& context, const double* load,
                       const std::vector<double>& meanCorrection)
{
    FieldView view = field.pointView();
    if (basicInTransformsApplies(field, context)) {
        std::vector<double> means = field.readMacroscopicLoad(context, load);
        for (std::size_t m = 0; m < means.size() && m < meanCorrection.size(); ++m)
            means[m] += meanCorrection[m];
        if (basicStepInTransforms(field, context, means, 1.0 / double(field.voxelCount())))
            return;
    }
    if (NodalGreenOperator::applies(field, context)) {
        // Three components each way instead of the polarization's 6 P.
        std::vector<double> means = field.readMacroscopicLoad(context, load);
        for (std::size_t m = 0; m < means.size() && m < meanCorrection.size(); ++m)
            means[m] += meanCorrection[m];
        NodalGreenOperator::shared().apply(field, context, field.isStrainBased(), means.data());
        return;
    }
    field.forwardFFT();
    std::vector<double> means = field.readMacroscopicLoad(context, load);
    for (std::size_t m = 0; m < means.size() && m < meanCorrection.size(); ++m)
        means[m] += meanCorrection[m];
    // The operator's pass over the coefficients takes the backward
    // transform's 1/N, the means written at the zero frequency too: the
    // transform then needs no sweep of its own over the field.
    const double scale = 1.0 / double(field.voxelCount());
    referenceGreenOperator(field, view, context, field.isStrainBased(), scale);
    for (double& m : means)
        m *= scale;
    for (std::uint64_t q = 0; q < field.pointCount(); ++q)
        field.setMeanValue(q, means.data() + 6 * q);
    field.backwardFFTUnscaled();
}

// tau = C(colour) e - C0 e of the source's values into the field, without the
// law's virtual call per point: the products and sums of the law's stress and
// of referenceStiffness in their order, so the same bits as the general
// kernel. Memory-bound where the per-point call was not. One row (i, j) into
// out, the field's layout of a row without padding.
void isotropicPolarizationRow(const FieldView& source, const ByteImageView& colours, const IsotropicRowEntries* table,
                              const ReferenceMaterial& reference, std::uint64_t i, std::uint64_t j, double* out)
{
    const double lambda0 = reference.lambda0, mu0 = reference.mu0, twoMu0 = 2.0 * reference.mu0;
    for (std::uint64_t k = 0; k < source.columns; ++k) {
        const IsotropicRowEntries& c = table[colours.at(i, j, k)];
        for (std::uint64_t l = 0; l < source.pointCount; ++l) {
            const double* e = source.point(i, j, k, l);
            double* x = out + k * source.components + l * source.componentsPerPoint;
            const double e0 = e[0], e1 = e[1], e2 = e[2], e3 = e[3], e4 = e[4], e5 = e[5];
            const double trace = e0 + e1 + e2;
            double r[3];
            for (int m = 0; m < 3; ++m) {
                double sum = 0.0;
                sum += c.normal[3 * m] * e0;
                sum += c.normal[3 * m + 1] * e1;
                sum += c.normal[3 * m + 2] * e2;
                r[m] = sum;
            }
            x[0] = r[0] - (lambda0 * trace + twoMu0 * e0);
            x[1] = r[1] - (lambda0 * trace + twoMu0 * e1);
            x[2] = r[2] - (lambda0 * trace + twoMu0 * e2);
            x[3] = c.shear[0] * e3 - mu0 * e3;
            x[4] = c.shear[1] * e4 - mu0 * e4;
            x[5] = c.shear[2] * e5 - mu0 * e5;
        }
    }
}

// The same over the whole field.
void isotropicPolarization(const FieldView& self, const FieldView& source, const ByteImageView& colours,
                           const IsotropicRowEntries* table, const ReferenceMaterial& reference)
{
    runKernel(self.sliceBegin, self.sliceEnd, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i)
            for (std::uint64_t j = 0; j < self.rows; ++j)
                isotropicPolarizationRow(source, colours, table, reference, i, j, self.point(i, j, 0));
    });
}

// The polarization of the source's values into the field (the same field
// for a step in place): the plain isotropic laws of a strain field at no
// temperature change without the per-point law call, else the general
// kernel.
template <typename Ops>
void polarizationOf(const FieldView& self, const FieldView* source, const FieldView* previous,
                    const SchemeContext& context, const Ops& ops, bool flag, const kernels::Regularization& reg)
{
    if constexpr (std::is_same_v<Ops, StrainOps>) {
        std::vector<IsotropicRowEntries> table;
        if (ops.temperature == 0.0 && !reg.enabled && self.componentsPerPoint == 6 &&
            plainIsotropicStiffness(context, table)) {
            isotropicPolarization(self, source ? *source : self, context.colours, table.data(), ops.reference);
            return;
        }
    }
    if (source)
        kernels::StrainStressImage::polarizationKernel(self, *source, previous, dispatchOf(context), ops, flag, reg);
    else
        kernels::StrainStressImage::polarizationKernel(self, previous, dispatchOf(context), ops, flag, reg);
}

template <typename Ops>
void schemeStep(StrainStressImage& field, const SchemeContext& context, const double* load, const Ops& ops,
                ElasticityHyperelasticityImage* previous = nullptr, bool linearised = false)
{
    FieldView view = field.pointView();
    FieldView old;
    if (previous)
        old = previous->pointView();
    field.recordStepLoad(load);
    // The correction reads the field before its polarization replaces it.
    const std::vector<double> correction = tikhonovMeanCorrection(view, nullptr, context, load);
    polarizationOf(view, nullptr, previous ? &old : nullptr, context, ops, linearised, regularizationOf(context, load));
    greenOperatorStep(field, context, load, correction);
}

// The step of the source's values into the field, which takes over their
// step times before its laws' temperature is read.
// `prepare` (null: none) goes over every row of the source before the step
// reads it: inside the Basic step's slice pass, else in a pass of its own.
// Without a regularisation: its correction reads the source first.
template <typename MakeOps>
void schemeStepFrom(StrainStressImage& field, ElasticityHyperelasticityImage& source, const SchemeContext& context,
                    MakeOps&& makeOps, const NodalGreenOperator::RowFinish* finish = nullptr,
                    const NodalGreenOperator::RowFinish* prepare = nullptr)
{
    if (source.size() != field.size())
        fatalInputError("The step of " + source.name() + " into " + field.name() + " needs fields of one layout");
    checkSchemeSupported(field, context);
    double start = 0.0, end = 0.0;
    source.getStepTimes(start, end);
    field.updateElasticity(start, end);
    const std::vector<double> zero(field.getComponents() * std::max<std::uint64_t>(field.pointCount(), 1), 0.0);
    const std::vector<double> correction = tikhonovMeanCorrection(source.pointView(), nullptr, context, zero.data());
    const FieldView from = source.pointView();
    const auto prepareAll = [&] {
        if (prepare == nullptr)
            return;
        runKernel(from.sliceBegin, from.sliceEnd, [&](const Block& b) {
            for (std::uint64_t i = b.begin; i < b.end; ++i)
                for (std::uint64_t j = 0; j < from.rows; ++j)
                    (*prepare)(i, j, from.point(i, j, 0));
        });
        prepare = nullptr;
    };
    const auto ops = makeOps();
    const kernels::Regularization reg = regularizationOf(context, zero.data());
    if constexpr (std::is_same_v<decltype(ops), const StrainOps>) {
        // The nodal force pass forms plain isotropic polarizations itself:
        // no polarization field written and read back.
        std::vector<IsotropicRowEntries> table;
        if (ops.temperature == 0.0 && !reg.enabled && from.componentsPerPoint == 6 && from.pointCount == 1 &&
            from.components == 6 && NodalGreenOperator::fusesPolarization(field, context) &&
            plainIsotropicStiffness(context, table)) {
            std::vector<double> means = field.readMacroscopicLoad(context, zero.data());
            for (std::size_t m = 0; m < means.size() && m < correction.size(); ++m)
                means[m] += correction[m];
            // The lanes take the entries by columns (one point of six components a column here).
            std::vector<IsotropicLaneEntries> lanes;
            if (nodalLanesAvailable())
                for (const IsotropicRowEntries& c : table)
                    lanes.push_back(laneEntriesOf(c.normal, c.shear));
            const bool active = nodalLanesActive();
            const NodalGreenOperator::RowPolarization tau = [&](std::uint64_t i, std::uint64_t j, double* row,
                                                                bool grouped) {
                if (grouped)
                    isotropicPolarizationGroupsLanes(from.point(i, j, 0), &context.colours.at(i, j, 0),
                                                     context.colours.components, lanes.data(),
                                                     ops.reference.lambda0, ops.reference.mu0, from.columns, row);
                else if (!active)
                    isotropicPolarizationRow(from, context.colours, table.data(), ops.reference, i, j, row);
                else
                    isotropicPolarizationRowLanes(from.point(i, j, 0), &context.colours.at(i, j, 0),
                                                  context.colours.components, lanes.data(), ops.reference.lambda0,
                                                  ops.reference.mu0, from.columns, row);
            };
            prepareAll();
            NodalGreenOperator::shared().apply(field, context, true, means.data(), &tau, finish);
            return;
        }
        // The Basic operator in the transforms: each slice's polarization
        // formed just before its forward transform, the finish taking each
        // slice's rows just after its backward one, while the slice is in
        // cache (no pass of their own over the field).
        if (ops.temperature == 0.0 && !reg.enabled && from.componentsPerPoint == 6 && from.pointCount == 1 &&
            from.components == 6 && basicInTransformsApplies(field, context) && plainIsotropicStiffness(context, table)) {
            std::vector<double> means = field.readMacroscopicLoad(context, zero.data());
            for (std::size_t m = 0; m < means.size() && m < correction.size(); ++m)
                means[m] += correction[m];
            const FieldView view = field.pointView();
            // The rows in the processor's lanes where it has them (the same bits).
            std::vector<IsotropicLanes> lanes;
            if (polarizationLanesAvailable() && context.colours.components == 1)
                for (const IsotropicRowEntries& entries : table)
                    lanes.push_back(isotropicLanesOf(entries.normal, entries.shear));
            const SliceStep polarize = [&](std::uint64_t i) {
                for (std::uint64_t j = 0; j < view.rows; ++j) {
                    if (prepare != nullptr)
                        (*prepare)(i, j, from.point(i, j, 0));
                    if (!lanes.empty())
                        isotropicPolarizationRowLanes(from.point(i, j, 0), &context.colours.at(i, j, 0),
                                                      lanes.data(), ops.reference.lambda0, ops.reference.mu0,
                                                      from.columns, view.point(i, j, 0));
                    else
                        isotropicPolarizationRow(from, context.colours, table.data(), ops.reference, i, j,
                                                 view.point(i, j, 0));
                }
            };
            SliceStep rows;
            if (finish != nullptr)
                rows = [&](std::uint64_t i) {
                    for (std::uint64_t j = 0; j < view.rows; ++j)
                        (*finish)(i, j, view.point(i, j, 0));
                };
            if (basicStepInTransforms(field, context, means, 1.0 / double(field.voxelCount()), polarize, rows))
                return;
        }
    }
    prepareAll();
    polarizationOf(field.pointView(), &from, nullptr, context, ops, false, reg);
    greenOperatorStep(field, context, zero.data(), correction);
    if (finish != nullptr) {
        const FieldView view = field.pointView();
        runKernel(view.sliceBegin, view.sliceEnd, [&](const Block& b) {
            for (std::uint64_t i = b.begin; i < b.end; ++i)
                for (std::uint64_t j = 0; j < view.rows; ++j)
                    (*finish)(i, j, view.point(i, j, 0));
        });
    }
}

// With the step's load (null: none given) the regularisation takes
// alpha C0 (d + b - E) on the correction d at the state b, and its mean
// correction sums d + b - E; without it the regularisation is refused.
template <typename Ops>
void correctionStep(StrainStressImage& field, const SchemeContext& context,
                    ElasticityHyperelasticityImage* previous, ElasticityHyperelasticityImage& current, const Ops& ops,
                    const double* load = nullptr)
{
    if (current.size() != field.size())
        fatalInputError("The correction " + field.name() + " and the field " + current.name() +
                        " need one layout");
    const bool regularized = context.keywords != nullptr && context.keywords->getTikhonovRegularization();
    if (regularized && load == nullptr)
        fatalInputError("The Tikhonov regularization of the Newton-Raphson corrections without the step's load "
                        "(input/TikhonovRegularization) is not available yet");
    FieldView view = field.pointView();
    FieldView old;
    if (previous)
        old = previous->pointView();
    const FieldView state = current.pointView();
    const std::vector<double> zero(6, 0.0);
    const double* target = load != nullptr ? load : zero.data();
    const std::vector<double> correction = tikhonovMeanCorrection(view, &state, context, target);
    // The current field meets the components the formulation controls: the
    // correction's means there are zero. The others keep the load's values,
    // so that the mean rule makes the corrected field meet them (the
    // polarization holds the laws' response at the current field as well).
    std::array<double, 6> means{};
    if (!context.loadMatchesFormulation) {
        const auto* loaded = dynamic_cast<const StrainStressImage*>(&current);
        if (loaded == nullptr || !loaded->stepLoad(means.data()) || context.keywords == nullptr)
            fatalInputError("The Newton-Raphson correction " + field.name() + " under a mixed or rotated load needs "
                            "a loaded scheme step of " + current.name() + " first");
        field.applyLoadComponentMask(*context.keywords, means.data());
    }
    kernels::StrainStressImage::linearisedPolarizationKernel(view, previous ? &old : nullptr, state,
                                                             dispatchOf(context), ops,
                                                             regularizationOf(context, target));
    greenOperatorStep(field, context, means.data(), correction);
}

template <typename Ops>
void materialStates(ElasticityHyperelasticityImage& field, ElasticityHyperelasticityImage* previous,
                    const SchemeContext& context, const Ops& ops)
{
    FieldView old;
    if (previous)
        old = previous->pointView();
    kernels::StrainStressImage::updateInternalSolutionKernel(field.pointView(), previous ? &old : nullptr,
                                                             dispatchOf(context), ops);
}

}  // namespace

void checkSchemeSupported(const ElasticityHyperelasticityImage& field, const SchemeContext& context)
{
    const int kind = context.greenOperatorType;
    const bool onePoint = field.pointCount() == 1;
    const QuadratureRule* hourglass = field.secondaryRule().get();
    const bool supported = (kind == 0 && onePoint) || (kind >= 1 && kind <= 5 && onePoint) ||
                           (kind == 6 && field.pointCount() <= 8) ||
                           (kind == 7 && onePoint && hourglass && hourglass->pointCount <= 8);
    if (!supported)
        fatalInputError("The Green operator " + context.keywords->getGreenOperatorName() +
                        " (input/Scheme) is not available yet");
}

namespace {

// Every point replaced by its law's response at the step end: the dual of
// a reloaded solution, which the homogenisation of linear laws reads.
template <typename Ops>
void toDual(ElasticityHyperelasticityImage& field, const SchemeContext& context, const Ops& ops)
{
    field.flushPendingStepSave();
    kernels::StrainStressImage::responseAtStepEndKernel(field.pointView(), dispatchOf(context), ops);
    field.setBufferState(SolutionBufferState::Derived);
}

// The temperature change the linear laws see: the end value of the pair.
double endTemperature(const ElasticityHyperelasticityImage& field)
{
    double start = 0.0, end = 0.0;
    field.getStepTimes(start, end);
    return end;
}

double squaredDistance(ElasticityHyperelasticityImage& field)
{
    return summedOverProcesses(kernels::ElasticityImage::squaredNormKernel(field.pointView(), 6));
}

// Mandel form: shear rows and columns scaled so that the eigenvalues are
// those of the fourth-order tensor (2 mu and 3 K for an isotropic law).
Voigt6x6 mandel(const Voigt6x6& m, bool stiffness)
{
    Eigen::Matrix<double, 6, 1> d;
    const double s = stiffness ? std::sqrt(2.0) : 1.0 / std::sqrt(2.0);
    d << 1, 1, 1, s, s, s;
    return d.asDiagonal() * m * d.asDiagonal();
}

}  // namespace

RunCounters& runCounters()
{
    static RunCounters counters;
    return counters;
}

namespace {
std::atomic<int>& liveFieldCount()
{
    static std::atomic<int> count{0};
    return count;
}
}  // namespace

LiveFieldToken::LiveFieldToken()
{
    if (liveFieldCount().fetch_add(1) == 0)
        runCounters() = RunCounters{};
}

// A copy is made from a field that is alive: never the first of a run.
LiveFieldToken::LiveFieldToken(const LiveFieldToken&)
{
    liveFieldCount().fetch_add(1);
}

LiveFieldToken::~LiveFieldToken()
{
    liveFieldCount().fetch_sub(1);
}

int LiveFieldToken::liveFields()
{
    return liveFieldCount().load();
}

void StrainStressImage::macroscopicMeanValue(const SchemeContext& context, const double* load, double* out)
{
    if (context.loadMatchesFormulation) {
        std::copy(load, load + 6, out);
        return;
    }
    kernels::MixedControlInputs control = context.control;
    std::copy(load, load + 6, control.load.begin());
    // One voxel whose transformed polarization is zero.
    double zero[12] = {};
    const FieldView view = fftFieldLayout(zero, 6, 1, 1, 1);
    const std::vector<std::array<double, 6>> means =
        context.strainBased ? kernels::StrainImage::mixedControlMeanValues(control, view, 1.0)
                            : kernels::StressImage::mixedControlMeanValues(control, view, 1.0);
    std::copy(means[0].begin(), means[0].end(), out);
}

void StrainImage::specializedOperatorPath(const SchemeContext& context, FieldView& view)
{
    referenceGreenOperator(*this, view, context, true, 1.0);
}

void StressImage::specializedOperatorPath(const SchemeContext& context, FieldView& view)
{
    referenceGreenOperator(*this, view, context, false, 1.0);
}

void StrainImage::referenceMaterialResponseAtVoxel(const ReferenceMaterial& reference, const double* in,
                                                   double* out) const
{
    Vector6 e;
    std::copy(in, in + 6, e.begin());
    const Vector6 s = referenceStiffness(reference, e);
    std::copy(s.begin(), s.end(), out);
}

void StressImage::referenceMaterialResponseAtVoxel(const ReferenceMaterial& reference, const double* in,
                                                   double* out) const
{
    Vector6 sigma;
    std::copy(in, in + 6, sigma.begin());
    const Vector6 e = referenceCompliance(reference, sigma);
    std::copy(e.begin(), e.end(), out);
}

void StrainStressImage::referenceResponseInBox(const ReferenceMaterial& reference,
                                               const kernels::HomogenizationBox& box)
{
    if (isStrainBased())
        kernels::StrainStressImage::subvolumeReferenceResponseKernel(pointView(), box, StrainOps{reference});
    else
        kernels::StrainStressImage::subvolumeReferenceResponseKernel(pointView(), box, StressOps{reference});
    setBufferState(SolutionBufferState::Derived);
}

void StrainImage::referenceDualValueAtVoxel(const SmallStrainLaw*, unsigned char, const ReferenceMaterial& reference,
                                            const double* in, double* out) const
{
    referenceMaterialResponseAtVoxel(reference, in, out);
}

void StressImage::referenceDualValueAtVoxel(const SmallStrainLaw*, unsigned char, const ReferenceMaterial& reference,
                                            const double* in, double* out) const
{
    referenceMaterialResponseAtVoxel(reference, in, out);
}

void StressImage::specializedOperatorPath2(const SchemeContext&)
{
    fatalInputError("falsch");
}

void StrainImage::applyLoadComponentMask(const KeywordsElasticity& keywords, double* load) const
{
    const std::vector<bool> strainControlled = keywords.getStrainControlledComponents();
    for (std::size_t i = 0; i < 6; ++i)
        if (i < strainControlled.size() && strainControlled[i])
            load[i] = 0.0;
}

void StressImage::applyLoadComponentMask(const KeywordsElasticity& keywords, double* load) const
{
    const std::vector<bool> strainControlled = keywords.getStrainControlledComponents();
    for (std::size_t i = 0; i < 6; ++i)
        if (!(i < strainControlled.size() && strainControlled[i]))
            load[i] = 0.0;
}

void StrainStressImage::recordStepLoad(const double* load)
{
    std::copy(load, load + 6, m_stepLoad.begin());
    m_hasStepLoad = true;
}

bool StrainStressImage::stepLoad(double* out) const
{
    if (!m_hasStepLoad)
        return false;
    std::copy(m_stepLoad.begin(), m_stepLoad.end(), out);
    return true;
}

void StrainStressImage::prepareLoadCase(const SchemeContext& context, const double* target, double* out)
{
    tikhonovTerms(nullptr, context, target, out);
}

void StrainStressImage::prepareLoadCase2(ElasticityHyperelasticityImage& companion, const SchemeContext& context,
                                         const double* target, double* out)
{
    tikhonovTerms(&companion, context, target, out);
}

void StrainStressImage::tikhonovTerms(ElasticityHyperelasticityImage* companion, const SchemeContext& context,
                                      const double* target, double* out)
{
    FieldView other;
    if (companion != nullptr)
        other = companion->pointView();
    const std::vector<double> terms =
        tikhonovMeanCorrection(pointView(), companion != nullptr ? &other : nullptr, context, target);
    std::copy(terms.begin(), terms.begin() + std::ptrdiff_t(6 * pointCount()), out);
}

void StrainImage::linearSchemeStep(const SchemeContext& context, const double* load)
{
    checkSchemeSupported(*this, context);
    schemeStep(*this, context, load, StrainOps{context.reference, endTemperature(*this)});
    // The force's strain is linear in the force and independent of the
    // iterate: the step's constant term.
    specializedOperatorPath2(context);
}

void StressImage::linearSchemeStep(const SchemeContext& context, const double* load)
{
    checkSchemeSupported(*this, context);
    schemeStep(*this, context, load, StressOps{context.reference, endTemperature(*this)});
}

void StrainImage::applyLinearSchemeStepHomogeneous(const SchemeContext& context,
                                                   ElasticityHyperelasticityImage& source)
{
    schemeStepFrom(*this, source, context, [&] { return StrainOps{context.reference, endTemperature(*this)}; });
}

bool StrainImage::applyLinearSchemeStepHomogeneous(const SchemeContext& context,
                                                   ElasticityHyperelasticityImage& source,
                                                   const std::function<void(std::uint64_t, std::uint64_t, double*)>& finish)
{
    // Only where the step's last pass can take the rows as it writes them.
    if (!NodalGreenOperator::fusesPolarization(*this, context) && !basicInTransformsApplies(*this, context))
        return false;
    schemeStepFrom(*this, source, context, [&] { return StrainOps{context.reference, endTemperature(*this)}; },
                   &finish);
    return true;
}

bool StrainImage::applyLinearSchemeStepHomogeneous(const SchemeContext& context,
                                                   ElasticityHyperelasticityImage& source,
                                                   const std::function<void(std::uint64_t, std::uint64_t, double*)>& prepare,
                                                   const std::function<void(std::uint64_t, std::uint64_t, double*)>& finish)
{
    if (!basicInTransformsApplies(*this, context) ||
        (context.keywords != nullptr && context.keywords->getTikhonovRegularization()))
        return false;
    schemeStepFrom(*this, source, context, [&] { return StrainOps{context.reference, endTemperature(*this)}; },
                   &finish, &prepare);
    return true;
}

void StressImage::applyLinearSchemeStepHomogeneous(const SchemeContext& context,
                                                   ElasticityHyperelasticityImage& source)
{
    schemeStepFrom(*this, source, context, [&] { return StressOps{context.reference, endTemperature(*this)}; });
}

void StrainImage::nonlinearSchemeStep(const SchemeContext& context,
                                                  ElasticityHyperelasticityImage* previous, const double* load)
{
    nonlinearSchemeStep(context, previous, load, false);
}

void StressImage::nonlinearSchemeStep(const SchemeContext& context,
                                                  ElasticityHyperelasticityImage* previous, const double* load)
{
    nonlinearSchemeStep(context, previous, load, false);
}

void StrainImage::nonlinearSchemeStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                      const double* load, bool useLinearizedLaw)
{
    checkSchemeSupported(*this, context);
    schemeStep(*this, context, load, historyOps<StrainHistoryOps>(context, *this), previous, useLinearizedLaw);
    specializedOperatorPath2(context);
}

void StressImage::nonlinearSchemeStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                      const double* load, bool useLinearizedLaw)
{
    checkSchemeSupported(*this, context);
    schemeStep(*this, context, load, historyOps<StressHistoryOps>(context, *this), previous, useLinearizedLaw);
}

void StrainImage::linearizedSchemeStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                                 ElasticityHyperelasticityImage& current)
{
    checkSchemeSupported(*this, context);
    // Linearised at the state: its pair of temperature changes, whatever
    // the work field the Krylov solve hands in carries.
    correctionStep(*this, context, previous, current, historyOps<StrainHistoryOps>(context, current));
    // The correction's equation holds the residual of the current field,
    // and with it the force.
    specializedOperatorPath2(context);
}

void StressImage::linearizedSchemeStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                                 ElasticityHyperelasticityImage& current)
{
    checkSchemeSupported(*this, context);
    correctionStep(*this, context, previous, current, historyOps<StressHistoryOps>(context, current));
}

void StrainImage::linearizedSchemeStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                       ElasticityHyperelasticityImage& current, const double* load)
{
    checkSchemeSupported(*this, context);
    correctionStep(*this, context, previous, current, historyOps<StrainHistoryOps>(context, current), load);
}

void StressImage::linearizedSchemeStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                       ElasticityHyperelasticityImage& current, const double* load)
{
    checkSchemeSupported(*this, context);
    correctionStep(*this, context, previous, current, historyOps<StressHistoryOps>(context, current), load);
}

void StrainImage::updateMaterialStates(ElasticityHyperelasticityImage* previous, const SchemeContext& context)
{
    materialStates(*this, previous, context, StrainHistoryOps{{context.reference}});
}

void StressImage::updateMaterialStates(ElasticityHyperelasticityImage* previous, const SchemeContext& context)
{
    materialStates(*this, previous, context, StressHistoryOps{{context.reference}});
}

double StrainImage::squaredDistanceFromZeroLoad()
{
    return squaredDistance(*this);
}

double StressImage::squaredDistanceFromZeroLoad()
{
    return squaredDistance(*this);
}

void StrainImage::applyMaterialLaw(const SchemeContext& context)
{
    toDual(*this, context, StrainOps{context.reference, endTemperature(*this)});
}

void StrainImage::materialResponseAtVoxel(const SchemeContext& context, unsigned char colour, std::uint64_t q,
                                          std::uint64_t x, std::uint64_t y, std::uint64_t z, const double* in,
                                          double* out)
{
    const SmallStrainLaw* law = context.laws[context.colours.at(x, y, z)];
    if (law == nullptr || law->law == nullptr) {
        std::copy(in, in + 6, out);
        return;
    }
    double start = 0.0, end = 0.0;
    getStepTimes(start, end);
    VoigtVector e, member;
    for (int m = 0; m < 6; ++m)
        e[m] = in[m];
    law->law->phaseStrain(colour, q, x, y, z, start, end, e, e, member);
    for (int m = 0; m < 6; ++m)
        out[m] = member[m];
}

void StrainStressImage::materialResponseAtVoxel2(const SchemeContext&, unsigned char, std::uint64_t, std::uint64_t,
                                                 std::uint64_t, std::uint64_t, const double*, const double* in,
                                                 double* out)
{
    std::copy(in, in + 6, out);
}

void StrainImage::materialResponseAtVoxel2(const SchemeContext& context, unsigned char colour, std::uint64_t q,
                                           std::uint64_t x, std::uint64_t y, std::uint64_t z, const double* previous,
                                           const double* in, double* out)
{
    const SmallStrainLaw* law = context.laws[context.colours.at(x, y, z)];
    if (law == nullptr || law->law == nullptr) {
        std::copy(in, in + 6, out);
        return;
    }
    double start = 0.0, end = 0.0;
    getStepTimes(start, end);
    VoigtVector reference, e, member;
    for (int m = 0; m < 6; ++m) {
        reference[m] = previous[m];
        e[m] = in[m];
    }
    law->law->phaseStrain(colour, q, x, y, z, start, end, reference, e, member);
    for (int m = 0; m < 6; ++m)
        out[m] = member[m];
}

void StrainImage::convertToStress(const SchemeContext& context, ElasticityHyperelasticityImage& source)
{
    if (source.size() != size())
        fatalInputError("The stress of " + source.name() + " in " + name() + " needs fields of one layout");
    flushPendingStepSave();
    double start = 0.0, end = 0.0;
    source.getStepTimes(start, end);
    updateElasticity(start, end);
    kernels::StrainStressImage::responseWithHistoryKernel(pointView(), source.pointView(), nullptr,
                                                          dispatchOf(context),
                                                          StrainOps{context.reference, endTemperature(*this)}, false);
    setBufferState(SolutionBufferState::Derived);
}

void StressImage::applyMaterialLaw(const SchemeContext& context)
{
    toDual(*this, context, StressOps{context.reference, endTemperature(*this)});
}

double StrainImage::stressConvergenceMeasure(const SchemeContext& context)
{
    return summedOverProcesses(kernels::StrainImage::responseNormKernel(
        pointView(), nullptr, dispatchOf(context), StrainOps{context.reference, endTemperature(*this)}, false));
}

double StrainImage::stressConvergenceMeasureFrom(const SchemeContext& context,
                                                 ElasticityHyperelasticityImage* previous, bool useLinearizedLaw)
{
    // Without a previous field its zeros stand for it, as in the scheme
    // step; the linearised laws then still expand about them.
    if (previous != nullptr && previous->size() != size())
        fatalInputError("The stress of " + name() + " from " + previous->name() + " needs fields of one layout");
    FieldView old;
    if (previous != nullptr)
        old = previous->pointView();
    return summedOverProcesses(kernels::StrainImage::responseNormKernel(
        pointView(), previous != nullptr ? &old : nullptr, dispatchOf(context),
        historyOps<StrainHistoryOps>(context, *this), useLinearizedLaw));
}

double StressImage::stressConvergenceMeasure(const SchemeContext&)
{
    return squaredDistance(*this);
}

void StrainStressImage::voxelPrimaryValue(const SchemeContext&, std::uint64_t, std::uint64_t, std::uint64_t,
                                          std::uint64_t, const double* value, double* out)
{
    std::copy(value, value + 6, out);
}

void StrainStressImage::voxelDualValue(const SchemeContext& context, std::uint64_t q, std::uint64_t x,
                                       std::uint64_t y, std::uint64_t z, const double* value, double* out)
{
    SmallStrainLaw* law = context.laws[context.colours.at(x, y, z)];
    if (law == nullptr || law->law == nullptr) {
        std::fill(out, out + 6, 0.0);
        return;
    }
    // At the step's temperature change, as the scheme steps and
    // applyMaterialLaw evaluate the laws.
    Vector6 result;
    if (isStrainBased())
        StrainOps{context.reference, endTemperature(*this)}.responseWithHistory(
            law, 0, q, x, y, z, Vector6{}, kernels::load6(value), result, false);
    else
        StressOps{context.reference, endTemperature(*this)}.responseWithHistory(
            law, 0, q, x, y, z, Vector6{}, kernels::load6(value), result, false);
    std::copy(result.begin(), result.end(), out);
}

void StrainStressImage::materialResponseWithIncrementAtVoxel(const SchemeContext& context, std::uint64_t q,
                                                             std::uint64_t x, std::uint64_t y, std::uint64_t z,
                                                             const double* value, double* out) const
{
    // The point body of toDual's kernel, with its dispatch and operations.
    unsigned char colour;
    SmallStrainLaw* law = dispatchOf(context).lawOf(x, y, z, colour);
    Vector6 result;
    if (isStrainBased())
        StrainOps{context.reference, endTemperature(*this)}.responseWithHistory(
            law, colour, q, x, y, z, Vector6{}, kernels::load6(value), result, false);
    else
        StressOps{context.reference, endTemperature(*this)}.responseWithHistory(
            law, colour, q, x, y, z, Vector6{}, kernels::load6(value), result, false);
    kernels::store6(result, out);
}

void StrainStressImage::evaluateMaterial(const SchemeContext& context, std::uint64_t q, std::uint64_t x,
                                         std::uint64_t y, std::uint64_t z, const double* previous,
                                         const double* value, double* out)
{
    dualValueAtVoxel(context, q, x, y, z, previous, value, out, false);
}

void StrainStressImage::dualValueAtVoxel(const SchemeContext& context, std::uint64_t q, std::uint64_t x,
                                         std::uint64_t y, std::uint64_t z, const double* previous,
                                         const double* value, double* out, bool linearised)
{
    SmallStrainLaw* law = context.laws[context.colours.at(x, y, z)];
    if (law == nullptr || law->law == nullptr) {
        std::fill(out, out + 6, 0.0);
        return;
    }
    // The history forms of the scheme steps, at the field's temperature pair.
    Vector6 result;
    if (isStrainBased())
        historyOps<StrainHistoryOps>(context, *this)
            .responseWithHistory(law, 0, q, x, y, z, kernels::load6(previous),
                                 kernels::load6(value), result, linearised);
    else
        historyOps<StressHistoryOps>(context, *this)
            .responseWithHistory(law, 0, q, x, y, z, kernels::load6(previous),
                                 kernels::load6(value), result, linearised);
    std::copy(result.begin(), result.end(), out);
}

void StrainStressImage::evaluateLinearizedMaterial(const SchemeContext& context, std::uint64_t q, std::uint64_t x,
                                                   std::uint64_t y, std::uint64_t z, const double* previous,
                                                   const double* base, const double* increment, double* out)
{
    linearizedDualValueAtVoxel(context, q, x, y, z, previous, base, increment, out);
}

void StrainStressImage::linearizedDualValueAtVoxel(const SchemeContext& context, std::uint64_t q, std::uint64_t x,
                                                   std::uint64_t y, std::uint64_t z, const double* previous,
                                                   const double* base, const double* increment, double* out)
{
    SmallStrainLaw* law = context.laws[context.colours.at(x, y, z)];
    if (law == nullptr || law->law == nullptr) {
        std::fill(out, out + 6, 0.0);
        return;
    }
    Vector6 result;
    if (isStrainBased())
        historyOps<StrainHistoryOps>(context, *this)
            .linearisedResponse(law, 0, q, x, y, z, kernels::load6(previous),
                                kernels::load6(base), kernels::load6(increment), result);
    else
        historyOps<StressHistoryOps>(context, *this)
            .linearisedResponse(law, 0, q, x, y, z, kernels::load6(previous),
                                kernels::load6(base), kernels::load6(increment), result);
    std::copy(result.begin(), result.end(), out);
}

std::vector<double> StrainStressImage::readMacroscopicLoad(const SchemeContext& context, const double* load)
{
    const std::uint64_t points = pointCount();
    std::vector<double> out(6 * points);
    if (context.loadMatchesFormulation) {
        for (std::uint64_t q = 0; q < points; ++q)
            std::copy(load, load + 6, out.begin() + std::ptrdiff_t(6 * q));
        return out;
    }
    const FieldView view = pointView();
    // The means come from the zero frequency and go back there; another
    // process's slab holds neither.
    if (view.emptySlab() || view.sliceBegin != 0)
        return out;
    kernels::MixedControlInputs control = context.control;
    std::copy(load, load + 6, control.load.begin());
    const double voxels = double(voxelCount());
    const std::vector<std::array<double, 6>> means =
        context.strainBased ? kernels::StrainImage::mixedControlMeanValues(control, view, voxels)
                        : kernels::StressImage::mixedControlMeanValues(control, view, voxels);
    for (std::uint64_t q = 0; q < points; ++q)
        std::copy(means[q].begin(), means[q].end(), out.begin() + std::ptrdiff_t(6 * q));
    return out;
}

void StrainStressImage::applySecondaryMaterialLaw(const SchemeContext& context,
                                                  ElasticityHyperelasticityImage* previous)
{
    flushPendingStepSave();
    const FieldView view = pointView();
    FieldView old;
    if (previous != nullptr)
        old = previous->pointView();
    if (isStrainBased())
        kernels::StrainStressImage::responseWithHistoryKernel(view, previous ? &old : nullptr, dispatchOf(context),
                                                              historyOps<StrainHistoryOps>(context, *this), false);
    else
        kernels::StrainStressImage::responseWithHistoryKernel(view, previous ? &old : nullptr, dispatchOf(context),
                                                              historyOps<StressHistoryOps>(context, *this), false);
    setBufferState(SolutionBufferState::Derived);
}

void StrainStressImage::applyMaterialLaw(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                         bool singleStep, bool useLinearized)
{
    ElasticityHyperelasticityImage* history = singleStep ? nullptr : previous;
    if (!useLinearized) {
        applySecondaryMaterialLaw(context, history);
        return;
    }
    if (history != nullptr && history->size() != size())
        fatalInputError("The linearised dual of " + name() + " about " + history->name() + " needs one layout");
    flushPendingStepSave();
    const FieldView f = pointView();
    FieldView old;
    if (history != nullptr)
        old = history->pointView();
    const double zero[6] = {};
    kernels::forEachPoint(f, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
        double* v = f.point(i, j, k, l);
        const double* p = history != nullptr ? old.point(i, j, k, l) : zero;
        double change[6], out[6];
        for (int m = 0; m < 6; ++m)
            change[m] = v[m] - p[m];
        evaluateLinearizedMaterial(context, l, i, j, k, p, p, change, out);
        std::copy(out, out + 6, v);
    });
    setBufferState(SolutionBufferState::Derived);
}

namespace {

// The norm of the mean stress (Voigt shears counted twice) from the
// zero-frequency coefficients of a transformed stress field, or of `means`
// (per rule point the mean stress) when given.
double meanStressNorm(ElasticityHyperelasticityImage& field, const std::vector<Vector6>* means)
{
    const double n = double(field.voxelCount());
    const std::uint64_t points = field.pointCount();
    const std::vector<double>& w = field.primaryRule()->weights;
    // The zero frequency lies in one slab: that process reads the norm and
    // hands it to the others; given means every process has already.
    const bool read = means != nullptr || (field.getSlabStartX() == 0 && field.getSlabEndX() > 0);
    double meanNorm = 0.0;
    for (std::uint64_t q = 0; read && q < points; ++q) {
        double s = 0.0;
        for (std::uint64_t m = 0; m < 6; ++m) {
            const double v = means ? n * (*means)[q][m] : field.realPartAt(q, m, 0, 0, 0);
            s += (m < 3 ? 1.0 : 2.0) * v * v;
        }
        meanNorm += w[q] * s;
    }
    if (means == nullptr)
        mpiBroadcast(&meanNorm, 1, 0, ownerRankOfSlice(field.getGlobalExtentX(), 0), 0);
    return std::sqrt(meanNorm) / n;
}

}  // namespace

FieldView bodyForceSpectrumView(ElasticityHyperelasticityImage& field, const SchemeContext& context)
{
    if (!context.bodyForceActive())
        return FieldView{};
    if (context.bodyForceSpectrum == nullptr)
        fatalInputError("The equilibrium residuum under a body force needs the force's spectrum");
    const FieldView force = context.bodyForceSpectrum->fieldView();
    const FieldView own = field.pointView();
    if (force.componentsPerPoint < 3 || force.slices != own.slices || force.rows != own.rows ||
        force.columns != own.columns)
        fatalInputError("The body force does not fit the field " + field.name());
    return force;
}

namespace {

// The norm sqrt(sum over the voxels of |f|^2) of the body force, from its
// spectrum by Parseval, the Nyquist planes of even extents left out as the
// residuum leaves them out.
double bodyForceNorm(const FieldView& force)
{
    const std::uint64_t n[3] = {force.slices, force.rows, force.columns};
    const double sum = summedOverProcesses(
        kernels::sumOverHalfSpectrum(force, [&](std::uint64_t i, std::uint64_t j, std::uint64_t kc, std::uint64_t) {
            if ((n[0] % 2 == 0 && i == n[0] / 2) || (n[1] % 2 == 0 && j == n[1] / 2) ||
                (n[2] % 2 == 0 && kc == n[2] / 2))
                return 0.0;
            const double* f = force.coefficient(i, j, kc);
            double t = 0.0;
            for (int m = 0; m < 6; ++m)
                t += f[m] * f[m];
            return t;
        }));
    return std::sqrt(sum / double(n[0] * n[1] * n[2]));
}

// The relative residuum from the squared residuum norm e over the voxels:
// relative to the mean stress norm r (times the voxel count n). A field
// whose mean stress is rounding beside the stress a body force balances
// over the cell (the force alone loads it) has no mean to relate to: its
// residuum is taken relative to the force, sqrt(e) / |f|.
double relativeResiduum(double e, double n, double r, const FieldView& force, const kernels::VoxelLengths& lengths)
{
    // A stress-free field in equilibrium (a free expansion, say) has no mean
    // to relate to: its divergence is zero, not 0/0.
    if (e == 0.0)
        return 0.0;
    if (force.data != nullptr) {
        const double f = bodyForceNorm(force);
        const double cell = std::max({double(force.slices) * lengths.h[0], double(force.rows) * lengths.h[1],
                                      double(force.columns) * lengths.h[2]});
        if (f > 0.0 && !(r > 1e-10 * cell * f / std::sqrt(n)))
            return std::sqrt(e) / f;
    }
    return std::sqrt(e) / (n * r);
}

// The relative divergence of the stress the buffer holds (6 Voigt
// components per point), cached with the buffer left Divergence. The norm
// it relates to is that of the buffer's mean, or of `means` (per rule point
// the mean stress to relate to) when given.
double divergenceOfStressBuffer(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                const std::vector<Vector6>* means = nullptr)
{
    field.forwardFFT();
    const double n = double(field.voxelCount());
    const double r = meanStressNorm(field, means);
    // div σ (+ f) in components 0 to 2, the Nyquist planes of even extents zeroed.
    FieldView view = field.pointView();
    const FieldView force = bodyForceSpectrumView(field, context);
    kernels::ElasticityHyperelasticityImage::equilibriumResidualKernel(view, force.data ? &force : nullptr,
                                                                       context.lengths);
    field.backwardFFT();
    const double e = summedOverProcesses(kernels::sumOverPoints(view, [&](std::uint64_t i, std::uint64_t j,
                                                                          std::uint64_t k, std::uint64_t l) {
        const double* p = view.point(i, j, k, l);
        return view.weights[l] * (p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    }));
    const double result = relativeResiduum(e, n, r, force, context.lengths);
    field.setCachedValue(result);
    field.setBufferState(SolutionBufferState::Divergence);
    return result;
}

}  // namespace

double relativeDivergence(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                          ElasticityHyperelasticityImage* previous)
{
    if (auto* gradient = dynamic_cast<DeformationGradientImage*>(&field))
        return gradient->relativeDivergence(context, previous);
    if (field.getStateCode() == SolutionBufferState::Divergence)
        return field.cachedValue();
    field.flushPendingStepSave();
    field.ensureSolutionInBuffer();
    auto* elasticity = dynamic_cast<ElasticityImage*>(&field);
    // A field is no history of itself: its laws would see no change.
    if (previous != nullptr && previous != &field && elasticity != nullptr && field.isStrainBased()) {
        if (previous->size() != field.size())
            fatalInputError("The divergence of " + field.name() + " about " + previous->name() +
                            " needs fields of one layout");
        const bool singleStep = context.keywords != nullptr &&
                                context.keywords->getNumberOfTimeSteps() == 1 &&
                                context.keywords->getNumberOfLoadCasesWithThermal() == 0;
        elasticity->applyMaterialLaw(context, previous, singleStep, false);
    } else {
        field.convertToStress(context);
    }
    return divergenceOfStressBuffer(field, context);
}

double relativeDivergence(ElasticityHyperelasticityImage& source, ElasticityHyperelasticityImage& scratch,
                          const SchemeContext& context)
{
    if (source.getComponents() != 6)
        fatalInputError("The divergence of " + source.name() + " needs six components per point");
    scratch.convertToStress(context, source);
    scratch.forwardFFT();
    const double n = double(scratch.voxelCount());
    const double r = meanStressNorm(scratch, nullptr);
    // Parseval: the squared norm over the voxels of the normalised backward
    // transform is 1/N of the one over the whole spectrum.
    const FieldView force = bodyForceSpectrumView(scratch, context);
    const double e = summedOverProcesses(kernels::ElasticityHyperelasticityImage::equilibriumResidualSquaredNorm(
                         scratch.pointView(), context.lengths, force.data ? &force : nullptr)) /
                     n;
    scratch.setBufferState(SolutionBufferState::Derived);
    return relativeResiduum(e, n, r, force, context.lengths);
}

double relativeDivergenceCorrection(ElasticityHyperelasticityImage& correction,
                                    ElasticityHyperelasticityImage* previous,
                                    ElasticityHyperelasticityImage& current, const SchemeContext& context)
{
    if (auto* gradient = dynamic_cast<DeformationGradientImage*>(&correction))
        return gradient->relativeDivergenceOfCorrection(context, previous, current);
    if (correction.getStateCode() == SolutionBufferState::Divergence)
        return correction.cachedValue();
    correction.flushPendingStepSave();
    correction.ensureSolutionInBuffer();
    if (current.size() != correction.size() || (previous && previous->size() != correction.size()))
        fatalInputError("The correction " + correction.name() + " and the field " + current.name() +
                        " need one layout");
    // The polarization family's incremental law answers the linearised
    // stress at the corrected value itself, not its change: its divergence
    // is the corrected field's equilibrium error, against its own mean.
    if (dynamic_cast<PolarizationEigenstrainImage*>(&correction) != nullptr) {
        correction.applyIncrementalMaterialLaw(context, previous, current);
        return divergenceOfStressBuffer(correction, context);
    }
    auto* strain = dynamic_cast<StrainImage*>(&correction);
    if (strain == nullptr && dynamic_cast<StressImage*>(&correction) == nullptr)
        fatalInputError("The divergence of the correction " + correction.name() + " is not available yet");
    // The mean stress of the field being corrected (a stress field is its
    // own), per slice and rule point, added in slice order afterwards; its
    // laws read the field's own temperature changes, which a correction
    // field need not carry.
    auto* currentStrain = dynamic_cast<StrainImage*>(&current);
    if (strain != nullptr && currentStrain == nullptr)
        fatalInputError("The correction " + correction.name() + " and the field " + current.name() +
                        " need one formulation");
    const FieldView view = current.pointView();
    const std::uint64_t points = view.pointCount;
    const std::uint64_t slices = view.sliceEnd - view.sliceBegin;
    std::vector<Vector6> partials(slices * points, Vector6{});
    FieldView old;
    if (previous)
        old = previous->pointView();
    const double zero[6] = {};
    kernels::forEachPoint(view, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
        const double* b = view.point(i, j, k, l);
        double stress[6];
        if (strain != nullptr)
            currentStrain->evaluateMaterial(context, l, i, j, k, previous ? old.point(i, j, k, l) : zero, b,
                                            stress);
        else
            std::copy(b, b + 6, stress);
        Vector6& sum = partials[(i - view.sliceBegin) * points + l];
        for (int m = 0; m < 6; ++m)
            sum[m] += stress[m];
    });
    std::vector<Vector6> means(points, Vector6{});
    const double voxels = double(correction.voxelCount());
    for (std::uint64_t slice = 0; slice < slices; ++slice)
        for (std::uint64_t l = 0; l < points; ++l)
            for (int m = 0; m < 6; ++m)
                means[l][m] += partials[slice * points + l][m] / voxels;
    mpiAllReduce(nullptr, means.data()->data(), int(points * 6), 0, 0, 0);
    // A stress correction is its own stress increment.
    if (strain != nullptr)
        correction.applyIncrementalMaterialLaw(context, previous, current);
    return divergenceOfStressBuffer(correction, context, &means);
}

namespace {

// The tangent-norm kernel's operations: a colour without a law answers
// zeros in both forms, so it adds nothing to the measure.
struct LawlessZeroOps : StrainHistoryOps
{
    void responseWithHistory(SmallStrainLaw* law, unsigned char colour, std::uint64_t l, std::uint64_t i,
                             std::uint64_t j, std::uint64_t k, const Vector6& p, const Vector6& v, Vector6& out,
                             bool linearised) const
    {
        if (law == nullptr || law->law == nullptr)
            out = Vector6{};
        else
            StrainHistoryOps::responseWithHistory(law, colour, l, i, j, k, p, v, out, linearised);
    }
    void linearisedResponse(SmallStrainLaw* law, unsigned char colour, std::uint64_t l, std::uint64_t i,
                            std::uint64_t j, std::uint64_t k, const Vector6& p, const Vector6& b, const Vector6& d,
                            Vector6& out) const
    {
        if (law == nullptr || law->law == nullptr)
            out = Vector6{};
        else
            StrainHistoryOps::linearisedResponse(law, colour, l, i, j, k, p, b, d, out);
    }
};

}  // namespace

double StrainImage::linearizedStressConvergenceMeasure(const SchemeContext& context,
                                                       ElasticityHyperelasticityImage* previous,
                                                       ElasticityHyperelasticityImage& current)
{
    if (current.size() != size() || (previous && previous->size() != size()))
        fatalInputError("The correction " + name() + " and the field " + current.name() + " need one layout");
    FieldView old;
    if (previous)
        old = previous->pointView();
    LawlessZeroOps ops;
    static_cast<StrainHistoryOps&>(ops) = historyOps<StrainHistoryOps>(context, *this);
    return summedOverProcesses(kernels::StrainImage::tangentResponseNormKernel(
        pointView(), previous ? &old : nullptr, current.pointView(), dispatchOf(context), ops));
}

double StressImage::linearizedStressConvergenceMeasure(const SchemeContext&, ElasticityHyperelasticityImage*,
                                                       ElasticityHyperelasticityImage&)
{
    return squaredDistance(*this);
}

double relativeIncompatibility(ElasticityHyperelasticityImage& field, const SchemeContext& context)
{
    field.flushPendingStepSave();
    field.ensureSolutionInBuffer();
    field.convertToStrain(context);
    field.forwardFFT();
    const double n = double(field.voxelCount());
    const std::uint64_t points = field.pointCount();
    const std::vector<double>& w = field.primaryRule()->weights;
    // Engineering shears in the buffer: the tensor's are half of them.
    const double shear[6] = {1.0, 1.0, 1.0, 0.5, 0.5, 0.5};
    double meanNorm = 0.0;
    // Read where the zero frequency lies, then handed to every process.
    for (std::uint64_t q = 0; field.getSlabStartX() == 0 && field.getSlabEndX() > 0 && q < points; ++q) {
        double s = 0.0;
        for (std::uint64_t m = 0; m < 6; ++m) {
            const double v = field.realPartAt(q, m, 0, 0, 0) * shear[m] / n;
            s += (m < 3 ? 1.0 : 2.0) * v * v;
        }
        meanNorm += w[q] * s;
    }
    mpiBroadcast(&meanNorm, 1, 0, ownerRankOfSlice(field.getGlobalExtentX(), 0), 0);
    FieldView view = field.pointView();
    const std::uint64_t nx = view.slices, ny = view.rows, nz = view.columns;
    const double* h = context.lengths.h;
    runKernel(view.sliceBegin, view.sliceEnd, [&](const Block& b) {
        using C = std::complex<double>;
        const double pi = 3.141592653589793;
        const auto centred = [](std::uint64_t k, std::uint64_t len) {
            return double(std::int64_t((len / 2 + k) % len) - std::int64_t(len / 2));
        };
        for (std::uint64_t i = b.begin; i < b.end; ++i)
            for (std::uint64_t j = 0; j < ny; ++j)
                for (std::uint64_t kc = 0; kc < nz / 2 + 1; ++kc) {
                    const bool nyquist = (nx % 2 == 0 && i == nx / 2) || (ny % 2 == 0 && j == ny / 2) ||
                                         (nz % 2 == 0 && kc == nz / 2);
                    const double xi[3] = {2 * pi * centred(i, nx) / (double(nx) * h[0]),
                                          2 * pi * centred(j, ny) / (double(ny) * h[1]),
                                          2 * pi * centred(kc, nz) / (double(nz) * h[2])};
                    const double x2 = xi[0] * xi[0] + xi[1] * xi[1] + xi[2] * xi[2];
                    for (std::uint64_t q = 0; q < points; ++q) {
                        double* c = view.coefficient(i, j, kc, q);
                        // The mean is compatible; so is what a discrete scheme
                        // leaves on a Nyquist plane, where it has no operator.
                        if (nyquist || x2 == 0.0) {
                            for (int m = 0; m < 6; ++m)
                                c[2 * m] = c[2 * m + 1] = 0.0;
                            continue;
                        }
                        C e[6];
                        for (int m = 0; m < 6; ++m)
                            e[m] = C(c[2 * m], c[2 * m + 1]) * shear[m];
                        const C t[3][3] = {{e[0], e[5], e[4]}, {e[5], e[1], e[3]}, {e[4], e[3], e[2]}};
                        // The nearest compatible strain sym(xi (x) v): (t - sym(xi (x) v)) xi = 0
                        // gives v = 2 / |xi|^2 (t xi - xi (xi . t xi) / (2 |xi|^2)).
                        C a[3];
                        for (int r = 0; r < 3; ++r)
                            a[r] = t[r][0] * xi[0] + t[r][1] * xi[1] + t[r][2] * xi[2];
                        const C axial = xi[0] * a[0] + xi[1] * a[1] + xi[2] * a[2];
                        C v[3];
                        for (int r = 0; r < 3; ++r)
                            v[r] = 2.0 / x2 * (a[r] - xi[r] * axial / (2.0 * x2));
                        const int row[6] = {0, 1, 2, 1, 0, 0}, col[6] = {0, 1, 2, 2, 2, 1};
                        for (int m = 0; m < 6; ++m) {
                            const C rest = t[row[m]][col[m]] - 0.5 * (xi[row[m]] * v[col[m]] + xi[col[m]] * v[row[m]]);
                            c[2 * m] = rest.real();
                            c[2 * m + 1] = rest.imag();
                        }
                    }
                }
    });
    field.backwardFFT();
    const double e = summedOverProcesses(kernels::sumOverPoints(view, [&](std::uint64_t i, std::uint64_t j,
                                                                          std::uint64_t k, std::uint64_t l) {
        const double* p = view.point(i, j, k, l);
        return view.weights[l] * (p[0] * p[0] + p[1] * p[1] + p[2] * p[2] +
                                  2.0 * (p[3] * p[3] + p[4] * p[4] + p[5] * p[5]));
    }));
    field.setBufferState(SolutionBufferState::Derived);
    return e == 0.0 ? 0.0 : std::sqrt(e / n) / std::sqrt(meanNorm);
}

namespace {

// The strain field asks the laws' strain hooks, the stress field their
// stress hooks; the sweeps are otherwise one.
struct StrainHooks
{
    static bool linear(DiscretizedElasticMaterial& l) { return l.isLinearStrain(); }
    static bool internal(DiscretizedElasticMaterial& l) { return l.hasInternalVariablesStrain(); }
    static VoigtMatrix average(DiscretizedElasticMaterial& l, const FieldView& a, const FieldView& b)
    {
        return l.getCVoigtAverageStrain(a, b);
    }
    static void update(DiscretizedElasticMaterial& l, std::uint64_t q, std::uint64_t x, std::uint64_t y,
                       std::uint64_t z, const VoigtVector& other, const VoigtVector& v)
    {
        l.updateInternalVariablesStrain(q, x, y, z, other, v);
    }
    static void linearise(DiscretizedElasticMaterial& l, std::uint64_t q, std::uint64_t x, std::uint64_t y,
                          std::uint64_t z, const VoigtVector& other, const VoigtVector& v)
    {
        l.updateLinearizationStrain(q, x, y, z, other, v);
    }
    static void init(DiscretizedElasticMaterial& l, const std::vector<unsigned char>& composite)
    {
        l.initLinearizationStrain(composite);
    }
};

struct StressHooks
{
    static bool linear(DiscretizedElasticMaterial& l) { return l.isLinearStress(); }
    static bool internal(DiscretizedElasticMaterial& l) { return l.hasInternalVariablesStress(); }
    static VoigtMatrix average(DiscretizedElasticMaterial& l, const FieldView& a, const FieldView& b)
    {
        return l.getCVoigtAverageStress(a, b);
    }
    static void update(DiscretizedElasticMaterial& l, std::uint64_t q, std::uint64_t x, std::uint64_t y,
                       std::uint64_t z, const VoigtVector& other, const VoigtVector& v)
    {
        l.updateInternalVariablesStress(q, x, y, z, other, v);
    }
    static void linearise(DiscretizedElasticMaterial& l, std::uint64_t q, std::uint64_t x, std::uint64_t y,
                          std::uint64_t z, const VoigtVector& other, const VoigtVector& v)
    {
        l.updateLinearizationStress(q, x, y, z, other, v);
    }
    static void init(DiscretizedElasticMaterial& l, const std::vector<unsigned char>& composite)
    {
        l.initLinearizationStress(composite);
    }
};

template <typename Hooks>
Voigt6x6 averageOf(ElasticityHyperelasticityImage& self, ElasticityHyperelasticityImage& reference,
                   const SchemeContext& context)
{
    return voxelWeightedLawMean(self, reference, context, false, Hooks::average);
}

// The law hooks of the update kernels, which pass over the points whose law
// keeps no internal variables or is linear in the field's quantity.
template <typename Hooks>
struct LawHookOps
{
    bool hasInternalVariables(SmallStrainLaw* law) const { return Hooks::internal(*law->law); }
    void updateInternalVariables(SmallStrainLaw* law, std::uint64_t l, std::uint64_t i, std::uint64_t j,
                                 std::uint64_t k, const Vector6& other, const Vector6& v) const
    {
        Hooks::update(*law->law, l, i, j, k, voigt(other), voigt(v));
    }
    bool isLinear(SmallStrainLaw* law) const { return Hooks::linear(*law->law); }
    void updateLinearization(SmallStrainLaw* law, std::uint64_t l, std::uint64_t i, std::uint64_t j, std::uint64_t k,
                             const Vector6& base, const Vector6& v) const
    {
        Hooks::linearise(*law->law, l, i, j, k, voigt(base), voigt(v));
    }
};

// Without zeroOther the other field is the previous value each law is given.
template <typename Hooks>
void updateInternals(ElasticityHyperelasticityImage& self, ElasticityHyperelasticityImage& other, bool zeroOther,
                     const SchemeContext& context)
{
    const FieldView previous = other.pointView();
    kernels::StrainImage::updateInternalVariablesKernel(self.pointView(), zeroOther ? nullptr : &previous,
                                                        dispatchOf(context), LawHookOps<Hooks>{});
}

template <typename Hooks>
void updateLinearisations(ElasticityHyperelasticityImage& self, ElasticityHyperelasticityImage& other,
                          const SchemeContext& context)
{
    kernels::StrainImage::updateLinearizationKernel(self.pointView(), other.pointView(), dispatchOf(context),
                                                    LawHookOps<Hooks>{});
}

template <typename Hooks>
void initStates(const SchemeContext& context)
{
    // A composite voxel hands its points to its members' laws, so their
    // linearisation stores must hold those voxels as well.
    std::vector<unsigned char> composite;
    for (std::size_t c = 0; c < context.laws.size(); ++c) {
        const SmallStrainLaw* entry = context.laws[c];
        if (entry != nullptr && entry->law != nullptr && entry->law->isHybrid())
            composite.push_back(static_cast<unsigned char>(c));
    }
    for (unsigned char c : context.presentColours) {
        SmallStrainLaw* entry = context.laws[c];
        if (entry != nullptr && entry->law != nullptr && !Hooks::linear(*entry->law))
            Hooks::init(*entry->law, composite);
    }
}

}  // namespace

Voigt6x6 StrainImage::getCVoigtAverage(ElasticityHyperelasticityImage& reference, const SchemeContext& context)
{
    return averageOf<StrainHooks>(*this, reference, context);
}

Voigt6x6 StressImage::getCVoigtAverage(ElasticityHyperelasticityImage& reference, const SchemeContext& context)
{
    return averageOf<StressHooks>(*this, reference, context);
}

Voigt6x6 StrainImage::getCVoigtInverseAverage(ElasticityHyperelasticityImage& reference, const SchemeContext& context)
{
    return voxelWeightedLawMean(*this, reference, context, true,
                           [](DiscretizedElasticMaterial& l, const FieldView& a, const FieldView& b) {
                               return l.getCVoigtInverseAverageStrain(a, b);
                           });
}

Voigt6x6 StressImage::getCVoigtInverseAverage(ElasticityHyperelasticityImage& reference, const SchemeContext& context)
{
    return voxelWeightedLawMean(*this, reference, context, true,
                           [](DiscretizedElasticMaterial& l, const FieldView& a, const FieldView& b) {
                               return l.getCVoigtInverseAverageStress(a, b);
                           });
}

void StrainImage::updateInternalVariables(ElasticityHyperelasticityImage& other, bool zeroOther,
                                          const SchemeContext& context)
{
    updateInternals<StrainHooks>(*this, other, zeroOther, context);
}

void StressImage::updateInternalVariables(ElasticityHyperelasticityImage& other, bool zeroOther,
                                          const SchemeContext& context)
{
    updateInternals<StressHooks>(*this, other, zeroOther, context);
}

void StrainImage::initMaterialStates(const SchemeContext& context)
{
    initStates<StrainHooks>(context);
}

void StressImage::initMaterialStates(const SchemeContext& context)
{
    initStates<StressHooks>(context);
}

void StrainImage::updateLinearizations(ElasticityHyperelasticityImage& other, const SchemeContext& context)
{
    updateLinearisations<StrainHooks>(*this, other, context);
}

void StressImage::updateLinearizations(ElasticityHyperelasticityImage& other, const SchemeContext& context)
{
    updateLinearisations<StressHooks>(*this, other, context);
}

void fillEntryOrder(SchemeContext& context, const MaterialVector& materials)
{
    context.entryOrder.clear();
    for (DiscretizedElasticMaterial* law : materials.collectMaterials())
        if (law)
            context.entryOrder.push_back(law);
}

void fillSchemeLaws(SchemeContext& context, const MaterialVector& materials, const MaterialColours& colours)
{
    context.laws.fill(nullptr);
    context.lawStorage.clear();
    context.lawStorage.reserve(colours.present.size());
    context.presentColours = colours.present;
    context.voxelCounts = colours.voxelCounts;
    fillEntryOrder(context, materials);
    for (unsigned char c : colours.present) {
        DiscretizedElasticMaterial* law = materials.elasticLaw(c);
        if (law == nullptr)
            refuseColourWithoutMaterial(c);
        const bool linear = context.strainBased ? law->isLinearStrain() : law->isLinearStress();
        if (law->isHybrid() || (!linear && !law->allowsSmallDeformations()))
            fatalInputError("The law of material " + law->name() + " in the solve is not available yet");
        if ((context.strainBased && law->isRigid()) || (!context.strainBased && law->isSoft()))
            fatalInputError("A " + std::string(law->isRigid() ? "rigid" : "soft") + " phase in the " +
                            (context.strainBased ? "strain" : "stress") +
                            " formulation (input/Solution/ProblemFormulation) is not available yet");
        SmallStrainLaw entry;
        entry.law = law;
        entry.linear = linear;
        // A law with memory takes its start tangent once its states exist
        // (useStartTangents, which every run with such a law reaches): a
        // user routine has no constant stiffness.
        const bool constantStiffness = law->isLinearElastic();
        if (!law->isRigid() && constantStiffness)
            entry.stiffness = law->getCVoigt().entries();
        if (!law->isSoft() && constantStiffness)
            entry.compliance = law->getCVoigtInverse().entries();
        context.lawStorage.push_back(entry);
    }
    for (std::size_t i = 0; i < colours.present.size(); ++i)
        context.laws[colours.present[i]] = &context.lawStorage[i];
    context.hybridLawStorage.clear();
    context.hybridLawStorage.reserve(colours.hybrid.size());
    for (unsigned char c : colours.hybrid) {
        DiscretizedElasticMaterial* law = materials.elasticLaw(c);
        if (law == nullptr)
            refuseColourWithoutMaterial(c);
        const bool linear = context.strainBased ? law->isLinearStrain() : law->isLinearStress();
        // Composite voxels evaluate nonlinear members in the strain unknown
        // only; their stress evaluations are the interface's defaults.
        if (!law->isHybrid() || (!linear && !context.strainBased))
            fatalInputError("The law of material " + law->name() + " in the solve is not available yet");
        SmallStrainLaw entry;
        entry.law = law;
        entry.linear = linear;
        context.hybridLawStorage.push_back(entry);
        context.laws[c] = &context.hybridLawStorage.back();
    }
}

void useStartTangents(SchemeContext& context)
{
    const ByteImageView& c = context.colours;
    for (SmallStrainLaw& entry : context.lawStorage) {
        if (entry.linear)
            continue;
        bool found = false;
        for (std::uint64_t i = c.sliceBegin; i < c.sliceEnd && !found; ++i)
            for (std::uint64_t j = 0; j < c.rows && !found; ++j)
                for (std::uint64_t k = 0; k < c.columns && !found; ++k)
                    if (context.laws[c.at(i, j, k)] == &entry) {
                        const VoigtVector zero = VoigtVector::Zero();
                        entry.stiffness = entry.law->getCVoigtOfVoxel(0, i, j, k, zero, zero).entries();
                        entry.compliance = inverseOrZero(entry.stiffness);
                        found = true;
                    }
    }
}

void setSchemeControl(SchemeContext& context, const KeyWordsTessaro& keywords)
{
    context.keywords = &keywords;
    context.greenOperatorType = static_cast<int>(keywords.getGreenOperator());
    context.filterType = static_cast<int>(keywords.getFilter());
    if (context.filterType < 0 || context.filterType > 2)
        fatalInputError("The filter is not known.");
    const std::vector<bool> mask = keywords.getDeformationGradientControlledComponents();
    std::array<bool, 9> controlled{};
    bool allStrain = true, allStress = true;
    for (std::size_t i = 0; i < 9; ++i) {
        controlled[i] = mask[i];
        allStrain = allStrain && mask[i];
        allStress = allStress && !mask[i];
    }
    std::vector<double> axes = keywords.getCoordinateSystem();
    if (axes.size() == 9)
        std::copy(axes.begin(), axes.end(), context.control.coordinateSystem.begin());
    const std::array<double, 9> identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
    const bool rotated = context.control.coordinateSystem != identity;
    kernels::mixedControlOperators(controlled, context.control);
    context.loadMatchesFormulation = !rotated && (context.strainBased ? allStrain : allStress);
}

std::array<double, 4> eigenvalueBounds(const SchemeContext& context)
{
    const bool stiffness = context.strainBased;
    std::array<double, 4> b{};
    bool visited = false;
    for (const SmallStrainLaw& entry : context.lawStorage) {
        // The zero matrices of rigid and soft phases would pull the bounds to 0.
        if (!isElasticPhase(entry.law))
            continue;
        // The matrices are the laws' own (start tangents for the laws without
        // a constant stiffness), solved as symmetric: the laws' general
        // eigensolver differs in the last bits, which a Krylov run that ends
        // in its first iterations can tell.
        const Voigt6x6 m = mandel(stiffness ? entry.stiffness : entry.compliance, stiffness);
        Eigen::SelfAdjointEigenSolver<Voigt6x6> solver(0.5 * (m + m.transpose()), Eigen::EigenvaluesOnly);
        const double lo = solver.eigenvalues().minCoeff(), hi = solver.eigenvalues().maxCoeff();
        if (!visited) {
            b = {lo, lo, hi, hi};
            visited = true;
            continue;
        }
        if (lo < b[0])
            b[0] = lo;
        if (lo > b[1])
            b[1] = lo;
        if (hi < b[2])
            b[2] = hi;
        if (hi > b[3])
            b[3] = hi;
    }
    if (!visited)
        fatalInputError(std::string("Only rigid Materials. The function MaterialVector::getMinMaxEigenvalue") +
                        (stiffness ? "Strain" : "Stress") + "() should not be called in this case!");
    return b;
}

void setupReferenceMaterial(SchemeContext& context, const KeyWordsTessaro& keywords, std::ostream& out)
{
    const int g = static_cast<int>(keywords.getGreenOperator());
    const int f = static_cast<int>(keywords.getFilter());
    if (g < 0 || g > 7 || (g == 0 && f != 0 && f != 1 && f != 2))
        fatalInputError("Reference material not implemented for Green operator" + keywords.getGreenOperatorName());
    const std::string method = keywords.getIterativeMethod();
    const std::array<double, 4> e = eigenvalueBounds(context);
    const double a = e[0], bb = e[1], c = e[2], d = e[3];
    bool allIsotropic = true, anySoft = false, anyRigid = false, allIncompressible = !context.lawStorage.empty();
    bool allLinear = true;
    for (const SmallStrainLaw& entry : context.lawStorage) {
        allLinear = allLinear && entry.linear;
        allIsotropic = allIsotropic && entry.law->isIsotropic();
        anySoft = anySoft || entry.law->isSoft();
        anyRigid = anyRigid || entry.law->isRigid();
        allIncompressible = allIncompressible && entry.law->isIncompressible();
    }
    // A composite voxel's law takes no part in the bounds, but where it
    // mixes its members anisotropically the cell is not isotropic.
    for (const SmallStrainLaw& entry : context.hybridLawStorage)
        allIsotropic = allIsotropic && entry.law->isIsotropic();
    const bool tikhonov = keywords.getTikhonovRegularization();
    const double alpha = keywords.getTikhonovRegularizationAlpha();
    double mu0 = 0.0, k0 = 0.0;
    if (context.strainBased) {
        if (g >= 1) {
            mu0 = (a + d) / 4;
            k0 = 2 * mu0 / 3;
        } else if (f != 1) {
            if (tikhonov && anySoft) {
                // From 2 on the medium would be unbounded or negative.
                if (alpha >= 2)
                    fatalInputError("The reference material of the regularised strain formulation needs "
                                    "input/TikhonovRegularizationAlpha below 2 (it is " + toString(alpha) + ")");
                mu0 = d / (2 * (2 - alpha));
                k0 = 2 * mu0 / 3;
            } else if (allLinear && allIsotropic) {
                mu0 = (a + bb) / 4;
                k0 = (c + d) / 6;
            } else {
                mu0 = (a + d) / 4;
                k0 = 2 * mu0 / 3;
            }
        } else if (!allLinear) {
            // The filtered bounds hold for linear laws only.
            mu0 = (a + d) / 4;
            k0 = 2 * mu0 / 3;
        } else if (keywords.getCalculateBounds()) {
            mu0 = bb / 2;
            k0 = d / 3;
        } else {
            mu0 = std::sqrt(a * d) / 2;
            k0 = 2 * mu0 / 3;
        }
    } else {
        if (g >= 1) {
            const std::string load = keywords.getTypeOfMacroscopicLoadStrainStress();
            if (method == "NeumannSeries" || keywords.getLinearizeWithNR() || load == "Mixed" || load == "Strain")
                mu0 = 1 / (c + d);
            else
                mu0 = 1 / (2 * a);
            k0 = 2 * mu0 / 3;
        } else if (f != 1) {
            if ((allLinear && allIsotropic) || (tikhonov && anyRigid)) {
                // alpha scales this medium with or without the regularisation
                // (strain loads in the stress formulation need it below 1);
                // from 2 on the medium would vanish or turn negative.
                if (alpha >= 2)
                    fatalInputError("The reference material of the stress formulation needs "
                                    "input/TikhonovRegularizationAlpha below 2 (it is " + toString(alpha) + ")");
                mu0 = (2 - alpha) / (2 * d);
            }
            else
                mu0 = 1 / (a + d);
            k0 = 2 * mu0 / 3;
        } else if (!allLinear) {
            mu0 = 1 / (a + d);
            k0 = 2 * mu0 / 3;
        } else if (keywords.getCalculateBounds()) {
            mu0 = 1 / (2 * d);
            k0 = 1 / (3 * bb);
        } else {
            mu0 = 1 / (2 * std::sqrt(a * d));
            k0 = 2 * mu0 / 3;
        }
    }
    double lambda0 = k0 - 2 * mu0 / 3;
    if (allIncompressible) {
        out << "\nWarning: Only incompressible materials used. Reference material can not be incompressible."
            << "Setting lambda0 = 0\n\n";
        lambda0 = 0.0;
    }
    if (g == 0 && f != 1 && method != "NeumannSeries" && (method != "slowCG" || !context.strainBased))
        lambda0 = 0.0;
    if (context.strainBased && method == "slowCG") {
        mu0 = d / 2;
        k0 = 2 * mu0 / 3;
        lambda0 = 0.0;
        out << "restart_min= " << keywords.getRestartMinIter() << "\nrestart_max= " << keywords.getRestartMaxIter()
            << "\n";
    }
    context.reference.lambda0 = lambda0;
    context.reference.mu0 = mu0;
    context.reference.bulk0 = k0;
    if (keywords.getNoisy())
        out << "\nReference Material:\nLambda = " << lambda0 << "\n    Mu = " << mu0 << "\n     K = " << k0
            << "\n\n";
    if (g == 7) {
        // The hourglass stiffness scales with the softest stiffness eigenvalue:
        // a of the stiffnesses, or 1/d of the compliances (a stiffness as well,
        // whatever the units of the laws). The acoustic tensor takes mu0 - muHg:
        // h a'/2, a compliance, would change muHg/mu0 by s^2 when every modulus
        // is scaled by s (another modulus unit).
        const double softest = context.strainBased ? a : 1.0 / d;
        const double muHg = keywords.getHourGlassControl() * softest / 2.0;
        const double lambdaHg = 0.0;
        context.reference.setHourglassParameters(lambdaHg, muHg);
        if (keywords.getNoisy())
            out << "\nHourglass Control Stiffness:\nLambda_hg = " << lambdaHg << "\n    Mu_hg = " << muHg
                << "\n     K_hg = " << 2.0 * muHg / 3.0 << "\n\n";
    }
    VoigtMatrix stiffness;
    stiffness.setIsotropicStiffness(lambda0, mu0);
    stiffness.toTensor9x9Shear(context.control.K);
}


Complex3 gradientSymbol(int kind, const AxisFactors* f, const double* xi, const double* h, double x, double y,
                        double z)
{
    Complex3 g{};
    switch (kind) {
    case 0:
    case 8:
        for (int d = 0; d < 3; ++d)
            g[d] = ComplexValue(0.0, xi[d]);
        break;
    case 1:
    case 3:
        for (int d = 0; d < 3; ++d)
            g[d] = ComplexValue(-f[d].real, f[d].imaginary);
        break;
    case 2:
        for (int d = 0; d < 3; ++d)
            g[d] = ComplexValue(0.0, f[d].imaginary);
        break;
    case 4:
        for (int d = 0; d < 3; ++d)
            g[d] = ComplexValue(f[d].real, f[d].imaginary);
        break;
    case 5:
    case 7: {
        const double w = (xi[0] * h[0] + xi[1] * h[1] + xi[2] * h[2]) / 2.0;
        const double p[3] = {f[0].imaginary * f[1].real * f[2].real, f[0].real * f[1].imaginary * f[2].real,
                             f[0].real * f[1].real * f[2].imaginary};
        for (int d = 0; d < 3; ++d)
            g[d] = ComplexValue(-2.0 * std::sin(w) * p[d], 2.0 * std::cos(w) * p[d]);
        break;
    }
    case 6: {
        // The gradient of the trilinear interpolation of the vertex values,
        // each vertex with the Fourier factor of its offset.
        const double X[2] = {1.0 - x, x}, Y[2] = {1.0 - y, y}, Z[2] = {1.0 - z, z};
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b)
                for (int c = 0; c < 2; ++c) {
                    const double phi = xi[0] * h[0] * a + xi[1] * h[1] * b + xi[2] * h[2] * c;
                    const double w[3] = {(2 * a - 1) / h[0] * Y[b] * Z[c], (2 * b - 1) / h[1] * Z[c] * X[a],
                                         (2 * c - 1) / h[2] * X[a] * Y[b]};
                    for (int d = 0; d < 3; ++d)
                        g[d] += ComplexValue(w[d] * std::cos(phi), w[d] * std::sin(-phi));
                }
        break;
    }
    default:
        break;
    }
    return g;
}

std::uint64_t ElasticityLaplaceStokesBrinkmanImage::discreteGradientSymbols(int kind, const AxisFactors* factors,
                                                                            const double* xi, const double* h,
                                                                            const QuadratureRule& primary,
                                                                            const QuadratureRule* secondary,
                                                                            Complex3* g)
{
    // A kind without a symbol leaves the caller's entries as they are.
    if (kind < 0 || kind > 8)
        return 0;
    std::uint64_t n = 0;
    for (std::uint64_t q = 0; q < primary.pointCount; ++q)
        g[n++] = gradientSymbol(kind, factors, xi, h, primary.x[q], primary.y[q], primary.z[q]);
    if (kind == 7 && secondary)
        for (std::uint64_t q = 0; q < secondary->pointCount; ++q)
            g[n++] = gradientSymbol(6, factors, xi, h, secondary->x[q], secondary->y[q], secondary->z[q]);
    return n;
}

void ElasticityImage::delta0AtFrequency(const ReferenceMaterial& reference, const Complex3* g, const double* weights,
                                        std::uint64_t points, const double* xi, const HourglassPoints& hourglass,
                                        ComplexValue* block, const Eigen::Matrix3cd* inverse) const
{
    if (points > 8)
        fatalInputError("The Delta0 operator of " + name() + " takes at most 8 points per voxel");
    negativeDelta0(reference, points, block, [&](const ComplexValue* tau, ComplexValue* eps) {
        discreteStrainFluctuation(reference, g, weights, points, xi, tau, eps, hourglass, inverse);
    });
}

void ElasticityImage::omega0AtFrequency(const ReferenceMaterial& reference, const Complex3* g, const double* weights,
                                        std::uint64_t points, const double* xi, const HourglassPoints& hourglass,
                                        const Complex3& force, ComplexValue* block) const
{
    if (points > 8)
        fatalInputError("The Omega0 operator of " + name() + " takes at most 8 points per voxel");
    ComplexValue eps[48];
    ElasticityLaplaceStokesBrinkmanImage::applyGreenOperator(reference, g, weights, points, xi, force, eps, hourglass);
    for (std::uint64_t q = 0; q < points; ++q)
        referenceStiffnessOf(reference, eps + 6 * q, block + 6 * q);
}

void ElasticityLaplaceStokesBrinkmanImage::applyGreenOperator(const ReferenceMaterial& reference, const Complex3* g,
                                                              const double* weights, std::uint64_t points,
                                                              const double* xi, const Complex3& force,
                                                              ComplexValue* eps, const HourglassPoints& hourglass)
{
    double size = 0.0;
    for (std::uint64_t q = 0; q < points; ++q)
        for (int d = 0; d < 3; ++d)
            size += weights[q] * std::norm(g[q][std::size_t(d)]);
    const double xi2 = xi[0] * xi[0] + xi[1] * xi[1] + xi[2] * xi[2];
    if (!(size > 1e-20 * xi2)) {
        std::fill(eps, eps + 6 * points, ComplexValue());
        return;
    }
    const Eigen::Vector3cd f(force[0], force[1], force[2]);
    const Eigen::Vector3cd u =
        ElasticityHyperelasticityImage::solveReferenceSystemAtFrequency(reference, g, weights, points, f, hourglass);
    for (std::uint64_t q = 0; q < points; ++q) {
        const Complex3& G = g[q];
        ComplexValue* e = eps + 6 * q;
        e[0] = G[0] * u(0);
        e[1] = G[1] * u(1);
        e[2] = G[2] * u(2);
        e[3] = G[1] * u(2) + G[2] * u(1);
        e[4] = G[0] * u(2) + G[2] * u(0);
        e[5] = G[0] * u(1) + G[1] * u(0);
    }
}

Eigen::Matrix3cd acousticTensor(double lambda, double mu, const Complex3* g, const double* weights,
                                std::uint64_t points)
{
    // Hermitian: with G = a + ib, K_ik = w ((lambda + mu)(a_i a_k + b_i b_k)
    // + i (lambda - mu)(a_i b_k - b_i a_k)) + delta_ik w mu |G|^2 in real
    // arithmetic, the upper triangle formed and mirrored.
    double diagonal[3] = {}, re[3] = {}, im[3] = {};
    const int row[3] = {0, 0, 1}, column[3] = {1, 2, 2};
    for (std::uint64_t q = 0; q < points; ++q) {
        const Complex3& G = g[q];
        const double w = weights[q];
        const double a[3] = {G[0].real(), G[1].real(), G[2].real()};
        const double b[3] = {G[0].imag(), G[1].imag(), G[2].imag()};
        double norms[3], gg = 0.0;
        for (int d = 0; d < 3; ++d) {
            norms[d] = a[d] * a[d] + b[d] * b[d];
            gg += norms[d];
        }
        for (int d = 0; d < 3; ++d)
            diagonal[d] += w * ((lambda + mu) * norms[d] + mu * gg);
        for (int e = 0; e < 3; ++e) {
            const int i = row[e], k = column[e];
            re[e] += w * (lambda + mu) * (a[i] * a[k] + b[i] * b[k]);
            im[e] += w * (lambda - mu) * (a[i] * b[k] - b[i] * a[k]);
        }
    }
    Eigen::Matrix3cd k;
    for (int d = 0; d < 3; ++d)
        k(d, d) = diagonal[d];
    for (int e = 0; e < 3; ++e) {
        k(row[e], column[e]) = ComplexValue(re[e], im[e]);
        k(column[e], row[e]) = ComplexValue(re[e], -im[e]);
    }
    return k;
}

Eigen::Matrix3cd referenceSystemAtFrequency(const ReferenceMaterial& ref, const Complex3* g, const double* weights,
                                        std::uint64_t points, const HourglassPoints& hourglass)
{
    if (hourglass.count == 0)
        return acousticTensor(ref.lambda0, ref.mu0, g, weights, points);
    return acousticTensor(ref.lambda0 - ref.lambdaHourglass, ref.mu0 - ref.muHourglass, g, weights, points) +
           acousticTensor(ref.lambdaHourglass, ref.muHourglass, hourglass.symbols, hourglass.weights,
                          hourglass.count);
}

namespace {

// The adjugate of K = [[a, p, q], [p*, b, r], [q*, r*, c]] is Hermitian as
// well: three real and three complex cofactors, one real determinant.
struct HermitianAdjugate
{
    double m00, m11, m22;
    ComplexValue m01, m02, m12;
    double inverseDeterminant;

    explicit HermitianAdjugate(const Eigen::Matrix3cd& K)
    {
        const double a = K(0, 0).real(), b = K(1, 1).real(), c = K(2, 2).real();
        const ComplexValue p = K(0, 1), q = K(0, 2), r = K(1, 2);
        m00 = b * c - std::norm(r);
        m11 = a * c - std::norm(q);
        m22 = a * b - std::norm(p);
        m01 = q * std::conj(r) - p * c;
        m02 = p * r - q * b;
        m12 = q * std::conj(p) - a * r;
        inverseDeterminant = 1.0 / (a * m00 + (p * std::conj(m01)).real() + (q * std::conj(m02)).real());
    }
};

}  // namespace

Eigen::Vector3cd solveHermitian(const Eigen::Matrix3cd& K, const Eigen::Vector3cd& f)
{
    const HermitianAdjugate m(K);
    const double inverse = m.inverseDeterminant;
    return Eigen::Vector3cd((m.m00 * f(0) + m.m01 * f(1) + m.m02 * f(2)) * inverse,
                            (std::conj(m.m01) * f(0) + m.m11 * f(1) + m.m12 * f(2)) * inverse,
                            (std::conj(m.m02) * f(0) + std::conj(m.m12) * f(1) + m.m22 * f(2)) * inverse);
}

Eigen::Matrix3cd hermitianInverse(const Eigen::Matrix3cd& K)
{
    const HermitianAdjugate m(K);
    const double s = m.inverseDeterminant;
    Eigen::Matrix3cd inverse;
    inverse(0, 0) = m.m00 * s;
    inverse(1, 1) = m.m11 * s;
    inverse(2, 2) = m.m22 * s;
    inverse(0, 1) = m.m01 * s;
    inverse(0, 2) = m.m02 * s;
    inverse(1, 2) = m.m12 * s;
    inverse(1, 0) = std::conj(inverse(0, 1));
    inverse(2, 0) = std::conj(inverse(0, 2));
    inverse(2, 1) = std::conj(inverse(1, 2));
    return inverse;
}

Eigen::Vector3cd ElasticityHyperelasticityImage::solveReferenceSystemAtFrequency(const ReferenceMaterial& ref, const Complex3* g,
                                                                  const double* weights, std::uint64_t points,
                                                                  const Eigen::Vector3cd& f,
                                                                  const HourglassPoints& hourglass)
{
    return solveHermitian(referenceSystemAtFrequency(ref, g, weights, points, hourglass), f);
}

void discreteStrainFluctuation(const ReferenceMaterial& ref, const Complex3* g, const double* weights,
                               std::uint64_t points, const double* xi, const ComplexValue* tau, ComplexValue* eps,
                               const HourglassPoints& hourglass, const Eigen::Matrix3cd* inverse)
{
    if (hourglass.count == 0 && inverse == nullptr) {
        fusedStrainFluctuation(ref.lambda0, ref.mu0, g, weights, points, xi, tau, eps);
        return;
    }
    Eigen::Vector3cd f = Eigen::Vector3cd::Zero();
    double size = 0.0;
    for (std::uint64_t q = 0; q < points; ++q) {
        const Complex3& G = g[q];
        const double w = weights[q];
        for (int d = 0; d < 3; ++d)
            size += w * std::norm(G[d]);
        const ComplexValue* t = tau + 6 * q;
        const ComplexValue T[3][3] = {{t[0], t[5], t[4]}, {t[5], t[1], t[3]}, {t[4], t[3], t[2]}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                f(i) -= w * std::conj(G[j]) * T[i][j];
    }
    const double xi2 = xi[0] * xi[0] + xi[1] * xi[1] + xi[2] * xi[2];
    if (!(size > 1e-20 * xi2)) {
        std::fill(eps, eps + 6 * points, ComplexValue());
        return;
    }
    const Eigen::Vector3cd u =
        inverse ? Eigen::Vector3cd(*inverse * f)
                : ElasticityHyperelasticityImage::solveReferenceSystemAtFrequency(ref, g, weights, points, f, hourglass);
    for (std::uint64_t q = 0; q < points; ++q) {
        const Complex3& G = g[q];
        ComplexValue* e = eps + 6 * q;
        e[0] = G[0] * u(0);
        e[1] = G[1] * u(1);
        e[2] = G[2] * u(2);
        e[3] = G[1] * u(2) + G[2] * u(1);
        e[4] = G[0] * u(2) + G[2] * u(0);
        e[5] = G[0] * u(1) + G[1] * u(0);
    }
}


}  // namespace tessaro::fft
