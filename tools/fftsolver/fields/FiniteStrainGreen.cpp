/*
 * Applies the Green operator of an isotropic reference medium to deformation-gradient spectra, one
 * frequency at a time, and prepares the laws and the medium behind it. The direct route builds
 * gradient symbols, contracts the nine-component input to a three-vector, solves with the 3x3
 * system K and expands the result to -Gamma z; the specialised route forms Gamma itself as two
 * real 9x9 matrices. In both, a frequency whose |k|^2 is negligible against |xi|^2 gives zero.
 * fillFiniteStrainLaws has to run before setupReferenceMaterial, which reads its law tables,
 * evaluates tangents on the current field and stores the resulting constants in the context.
 */
#include "tools/fftsolver/fields/FiniteStrainGreen.h"

#include "tools/fftsolver/fields/DeformationGradientImage.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/DeformationGradientKernels.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"

#include <Eigen/Eigenvalues>
#include <Eigen/LU>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tessaro::fft {

using ComplexD = std::complex<double>;

namespace {

// The modified wave vector of the kind; false for a kind without a closed form.
bool waveVectorOf(int kind, const double* xi, const AxisFactors* f, ComplexD* k)
{
    // Kind 0 ignores f. Kinds 1 to 4 read f[d] as one complex number per axis, while kind 5 uses
    // its two members as separate real factors, so f has to be prepared for the same kind that is
    // passed here.
    switch (kind) {
    case 0:
        for (int d = 0; d < 3; ++d)
            k[d] = xi[d];
        break;
    case 1:
    case 2:
    case 3:
    case 4:
        for (int d = 0; d < 3; ++d)
            k[d] = ComplexD(f[d].real, f[d].imaginary);
        break;
    case 5:
        // The centre gradient of the trilinear element: 2 sin(x_d/2)/h_d
        // times the cosines of the other axes, up to a phase common to all
        // components, which the operator does not see.
        k[0] = 2.0 * f[0].imaginary * f[1].real * f[2].real;
        k[1] = 2.0 * f[0].real * f[1].imaginary * f[2].real;
        k[2] = 2.0 * f[0].real * f[1].real * f[2].imaginary;
        break;
    default:
        return false;
    }
    return true;
}

// g_ab of the kind (k_b, the staggered grid's diagonal -conj(k_a)) and
// |k|^2; ends the run for a kind without a closed form.
double gradientOf(int kind, const double* xi, const AxisFactors* f, ComplexD (&g)[3][3])
{
    // The returned size needs no special case for the staggered diagonal, because -conj(k) has the
    // same modulus as k. Row a of g differs from k only at b = a, and only for kind 4.
    ComplexD k[3];
    if (!waveVectorOf(kind, xi, f, k))
        fatalInputError("Operator not specialized. ");
    double size = 0.0;
    for (int a = 0; a < 3; ++a) {
        size += std::norm(k[a]);
        for (int b = 0; b < 3; ++b)
            g[a][b] = (kind == 4 && a == b) ? -std::conj(k[b]) : k[b];
    }
    return size;
}

// The test is relative, so it does not depend on the unit of length: with |xi|^2 = 4 the limit is
// 4e-20. Written as a negated comparison, it also reports true for xi = 0 with size 0, where both
// sides are zero, and for a NaN size.
bool vanishesAgainst(double size, const double* xi)
{
    const double xi2 = xi[0] * xi[0] + xi[1] * xi[1] + xi[2] * xi[2];
    return !(size > 1e-20 * xi2);
}

// Contracting with C0 : H = lambda0 tr(H) I + 2 mu0 H leaves a rank-one lambda0 part from the
// diagonal entries of g and a mu0 part on the diagonal of K, so K is Hermitian. For kind 0 with xi
// = (1, 0, 0), lambda0 = 1 and mu0 = 0.5, K is diag(2, 1, 1).
Eigen::Matrix3cd systemOf(const ComplexD (&g)[3][3], double lambda0, double mu0)
{
    Eigen::Matrix3cd K;
    for (int a = 0; a < 3; ++a) {
        double row = 0.0;
        for (int b = 0; b < 3; ++b)
            row += std::norm(g[a][b]);
        for (int c = 0; c < 3; ++c)
            K(a, c) = lambda0 * std::conj(g[a][a]) * g[c][c] + (a == c ? 2.0 * mu0 * row : 0.0);
    }
    return K;
}

// Sums the one-point system over the points with their weights. The return value is the weighted
// |g|^2, which the callers hand to vanishesAgainst, so one pass over the points yields both K and
// the test quantity.
double systemOf(const std::array<ComplexD, 3>* g, const double* weights, std::uint64_t points, double lambda0,
                double mu0, Eigen::Matrix3cd& K)
{
    K.setZero();
    double size = 0.0;
    for (std::uint64_t q = 0; q < points; ++q) {
        const double w = weights[q];
        double gg = 0.0;
        for (int a = 0; a < 3; ++a)
            gg += std::norm(g[q][a]);
        size += w * gg;
        for (int a = 0; a < 3; ++a)
            for (int c = 0; c < 3; ++c)
                K(a, c) += w * (lambda0 * std::conj(g[q][a]) * g[q][c] + (a == c ? 2.0 * mu0 * gg : 0.0));
    }
    return size;
}

}  // namespace

// K is assigned after the vanishing test, so a false result leaves the caller's matrix untouched.
bool finiteStrainReferenceSystem(int kind, const double* xi, const AxisFactors* f, double lambda0, double mu0,
                                 Eigen::Matrix3cd& K)
{
    ComplexD g[3][3];
    if (vanishesAgainst(gradientOf(kind, xi, f, g), xi))
        return false;
    K = systemOf(g, lambda0, mu0);
    return true;
}

// Here the sums run first and the test follows, so K is overwritten even when the result is false;
// use it only after true.
bool finiteStrainReferenceSystem(const std::array<ComplexD, 3>* g, const double* weights, std::uint64_t points,
                                 const double* xi, double lambda0, double mu0, Eigen::Matrix3cd& K)
{
    return !vanishesAgainst(systemOf(g, weights, points, lambda0, mu0, K), xi);
}

// Works in place on nine values, row by row. Example for kind 0 with xi = (1, 0, 0), lambda0 = 1,
// mu0 = 0.5 and z[0] = 3, z[1] = 5, z[3] = 7, the rest zero: v = (3, 7, 0), K = diag(2, 1, 1), u =
// (1.5, 7, 0), and z ends with z[0] = -1.5, z[3] = -7 and zeros elsewhere.
void finiteStrainGreenOperator(int kind, const double* xi, const AxisFactors* f, double lambda0, double mu0,
                               ComplexD* z, const Eigen::Matrix3cd* inverse)
{
    ComplexD g[3][3];
    // Tested even when an inverse is passed, since K has no inverse where the symbol vanishes.
    if (vanishesAgainst(gradientOf(kind, xi, f, g), xi)) {
        std::fill(z, z + 9, ComplexD());
        return;
    }
    // v is the contraction of row a of z with conj(g_a). It has to be complete before z is
    // overwritten below.
    Eigen::Vector3cd v;
    for (int a = 0; a < 3; ++a) {
        ComplexD s;
        for (int d = 0; d < 3; ++d)
            s += std::conj(g[a][d]) * z[3 * a + d];
        v(a) = s;
    }
    // Both branches are wrapped in Vector3cd so that the conditional has one type and holds an
    // evaluated vector instead of an Eigen expression that refers to temporaries.
    const Eigen::Vector3cd u = inverse ? Eigen::Vector3cd(*inverse * v)
                                       : Eigen::Vector3cd(systemOf(g, lambda0, mu0).partialPivLu().solve(v));
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            z[3 * a + b] = -g[a][b] * u(a);
}

// z holds 9 * points values, point after point. All points share one vector u, so an input at one
// point changes the result at the others.
void finiteStrainGreenOperator(const std::array<ComplexD, 3>* g, const double* weights, std::uint64_t points,
                               const double* xi, double lambda0, double mu0, ComplexD* z,
                               const Eigen::Matrix3cd* inverse)
{
    // K is built even when an inverse is given, because the vanishing test needs the size that the
    // same loop returns.
    Eigen::Matrix3cd K;
    if (vanishesAgainst(systemOf(g, weights, points, lambda0, mu0, K), xi)) {
        std::fill(z, z + 9 * points, ComplexD());
        return;
    }
    Eigen::Vector3cd v = Eigen::Vector3cd::Zero();
    // The weights enter here and in K, but not in the expansion below: u belongs to the whole
    // voxel, and a point's gradient is just its own symbol times u.
    for (std::uint64_t q = 0; q < points; ++q)
        for (int a = 0; a < 3; ++a)
            for (int d = 0; d < 3; ++d)
                v(a) += weights[q] * std::conj(g[q][d]) * z[9 * q + 3 * a + d];
    const Eigen::Vector3cd u = inverse ? Eigen::Vector3cd(*inverse * v) : Eigen::Vector3cd(K.partialPivLu().solve(v));
    for (std::uint64_t q = 0; q < points; ++q)
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                z[9 * q + 3 * a + b] = -g[q][b] * u(a);
}

namespace {

using GreenPart = Eigen::Matrix<double, 9, 9>;

// One factor of a Green-matrix entry: sign times k_index or its conjugate.
struct WaveFactor
{
    // Axis 0 to 2 of the wave vector component.
    int index;
    bool conjugate;
    // Either 1 or -1; the minus comes from the staggered diagonal -conj(k_a).
    double sign;
};

// The pair products of the wave vector, read from A, B, C:
// P_xy = k_x conj(k_y) = (A + C)_xy + i (B_yx - B_xy) and
// Q_xy = k_x k_y = (A - C)_xy + i (B_xy + B_yx).
struct PairProducts
{
    // With k = r + i s, the tables are A_xy = r_x r_y, B_xy = r_x s_y and C_xy = s_x s_y. Swapping
    // the indices of P conjugates it, while Q is symmetric.
    ComplexD P[3][3], Q[3][3];

    // Returns the product of the two factors without needing k itself. With exactly one conjugate,
    // P is indexed with the plain factor first: conj(k_0) k_1 is P[1][0]. With two conjugates the
    // product is conj(Q).
    ComplexD of(const WaveFactor& f, const WaveFactor& g) const
    {
        const double s = f.sign * g.sign;
        if (f.conjugate != g.conjugate)
            return s * (f.conjugate ? P[g.index][f.index] : P[f.index][g.index]);
        return s * (f.conjugate ? std::conj(Q[f.index][g.index]) : Q[f.index][g.index]);
    }
};

// Gamma = GR + i GI of the kind; false where k vanishes.
bool specializedGreenMatrix(const GreenConstants& r, const double* xi, const double* factors, int kind,
                            GreenPart& GR, GreenPart& GI)
{
    if (kind < 0 || kind > 5)
        fatalInputError("Operator not specialized. ");
    // "Basic" is built from xi itself (its k = xi is real).
    double A[9], B[9] = {}, C[9] = {};
    // factors is not read for kind 0. For the other kinds it holds A, B and C as three consecutive
    // row-by-row 3x3 tables, 27 values in all.
    if (kind == 0) {
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y)
                A[3 * x + y] = xi[x] * xi[y];
    } else {
        std::copy(factors, factors + 9, A);
        std::copy(factors + 9, factors + 18, B);
        std::copy(factors + 18, factors + 27, C);
    }
    // The traces of A and C add up to |k|^2, so the same relative threshold as in the direct
    // operator applies without the wave vector.
    const double size = A[0] + A[4] + A[8] + C[0] + C[4] + C[8];
    const double xi2 = xi[0] * xi[0] + xi[1] * xi[1] + xi[2] * xi[2];
    if (!(size > 1e-20 * xi2))
        return false;
    PairProducts p;
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            p.P[x][y] = ComplexD(A[3 * x + y] + C[3 * x + y], B[3 * y + x] - B[3 * x + y]);
            p.Q[x][y] = ComplexD(A[3 * x + y] - C[3 * x + y], B[3 * x + y] + B[3 * y + x]);
        }
    const bool staggered = kind == 4;
    // Gradient g_ab, divergence h_cd = conj(g_cd), and the rank-one part of
    // G_ac = delta_ac / (2 mu0 |k|^2) - entry4 u_a w_c / |k|^4 with
    // u_a = conj(g_aa), w_c = g_cc.
    const auto g = [&](int a, int b) {
        return staggered && a == b ? WaveFactor{a, true, -1.0} : WaveFactor{b, false, 1.0};
    };
    const auto h = [&](int c, int d) {
        return staggered && c == d ? WaveFactor{c, false, -1.0} : WaveFactor{d, true, 1.0};
    };
    // u and w follow from the diagonal of g: u_a = conj(g_aa) turns -conj(k_a) into -k_a on the
    // staggered grid, and w_c = g_cc keeps the conjugate. They must change together with the
    // lambdas above, or Gamma no longer matches the system K.
    const auto u = [&](int a) { return staggered ? WaveFactor{a, false, -1.0} : WaveFactor{a, true, 1.0}; };
    const auto w = [&](int c) { return staggered ? WaveFactor{c, true, -1.0} : WaveFactor{c, false, 1.0}; };
    // Dividing by the size and its square balances the two and four wave vector factors in the
    // terms below, so scaling k leaves Gamma unchanged. The vanishing test above keeps both
    // divisors non-zero.
    const double diagonal = r.values[3] / size, coupling = r.values[4] / (size * size);
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            for (int c = 0; c < 3; ++c)
                for (int d = 0; d < 3; ++d) {
                    // The four factors g_ab, u_a, w_c and h_cd are grouped into two pair products,
                    // which is why the tables suffice. For kind 0 with xi = (1, 0, 0),
                    // Gamma(00,00) is values[3] - values[4], Gamma(10,10) is values[3] and
                    // Gamma(01,01) is zero.
                    ComplexD v = -coupling * p.of(g(a, b), u(a)) * p.of(w(c), h(c, d));
                    if (a == c)
                        v += diagonal * p.of(g(a, b), h(a, d));
                    GR(3 * a + b, 3 * c + d) = v.real();
                    GI(3 * a + b, 3 * c + d) = v.imag();
                }
    return true;
}

}  // namespace

// re and im are the real and imaginary parts of one nine-component vector, mapped without a copy
// and overwritten in place.
void DeformationGradientImage::greenOperatorSpecialized(const GreenConstants& reference, const double* xi,
                                                        const double* factors, int kind, double* re, double* im)
{
    GreenPart GR, GI;
    Eigen::Map<Eigen::Matrix<double, 9, 1>> zr(re), zi(im);
    if (!specializedGreenMatrix(reference, xi, factors, kind, GR, GI)) {
        zr.setZero();
        zi.setZero();
        return;
    }
    // -Gamma z in four real products.
    const Eigen::Matrix<double, 9, 1> oldRe = zr, oldIm = zi;
    // The real part of -(GR + i GI)(x + i y) is GI y - GR x and the imaginary part is -GI x - GR
    // y. Both need the old x and y, hence the copies; they also make noalias valid.
    zr.noalias() = GI * oldIm - GR * oldRe;
    zi.noalias() = -GI * oldRe - GR * oldIm;
}

// Applies one Gamma to all columns, so the columns must belong to the same frequency and kind.
// Gamma is built once for the block, however many columns there are.
void DeformationGradientImage::greenOperatorSpecializedBlock(const GreenConstants& reference, const double* xi,
                                                             const double* factors, int kind,
                                                             Eigen::Matrix<double, 9, Eigen::Dynamic>& re,
                                                             Eigen::Matrix<double, 9, Eigen::Dynamic>& im)
{
    GreenPart GR, GI;
    if (!specializedGreenMatrix(reference, xi, factors, kind, GR, GI)) {
        re.setZero();
        im.setZero();
        return;
    }
    // Copies of the whole block, since each result mixes the old real and imaginary parts.
    const Eigen::Matrix<double, 9, Eigen::Dynamic> oldRe = re, oldIm = im;
    re.noalias() = GI * oldIm - GR * oldRe;
    im.noalias() = -GI * oldRe - GR * oldIm;
}

// Writes the real and imaginary parts of K^-1, row by row, from the pair products of the points.
// There is no vanishing test on this path: the wave vector must not vanish, as kind 4 divides by
// its squared size and the other kinds invert R, which would be zero.
void DeformationGradientImage::inverseAcousticTensor(const GreenConstants& r,
                                                     const frequency::WaveProducts* products, const double* weights,
                                                     std::size_t points, int discretisation,
                                                     frequency::Real3x3& nRe, frequency::Real3x3& nIm,
                                                     const double* stored) const
{
    // With stored data the base class does the work and nothing below runs.
    if (stored) {
        ElasticityHyperelasticityImage::inverseAcousticTensor(r, products, weights, points, discretisation, nRe, nIm,
                                                              stored);
        return;
    }
    const double lambda0 = r.values[0], mu0 = r.values[1];
    const auto size = [](const frequency::WaveProducts& q) {
        return q.A[0] + q.A[4] + q.A[8] + q.C[0] + q.C[4] + q.C[8];
    };
    // The staggered grid has a closed form, a multiple of the identity minus a rank-one term. It
    // needs a case of its own because its diagonal symbols are -conj(k), so the rank-one part is
    // k_i conj(k_k), the conjugate of the one summed below. It reads products[0] and neither
    // weights nor points.
    if (discretisation == 4) {
        const frequency::WaveProducts& q = products[0];
        const double s = size(q), c = lambda0 / (r.values[2] * s * s);
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) {
                const std::size_t ik = std::size_t(3 * i + k), ki = std::size_t(3 * k + i);
                nRe[ik] = (i == k ? 1.0 / (2.0 * mu0 * s) : 0.0) - c * (q.A[ik] + q.C[ik]);
                nIm[ik] = -c * (q.B[ki] - q.B[ik]);
            }
        return;
    }
    // K = R + i I, each point adding lambda w conj(k_i) k_k and 2 mu w |k|^2 delta_ik.
    Eigen::Matrix3d R = Eigen::Matrix3d::Zero(), I = Eigen::Matrix3d::Zero();
    const auto add = [&](double lambda, double mu, const frequency::WaveProducts& q, double w) {
        const double s = size(q);
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) {
                const std::size_t ik = std::size_t(3 * i + k), ki = std::size_t(3 * k + i);
                R(i, k) += lambda * w * (q.A[ik] + q.C[ik]) + (i == k ? 2.0 * mu * w * s : 0.0);
                I(i, k) += lambda * w * (q.B[ik] - q.B[ki]);
            }
    };
    // The order of the points matters for this kind: the first one carries the reference medium
    // less the hourglass medium, and the later ones carry the hourglass medium alone. If both
    // hourglass constants are zero, the first point alone determines K.
    if (discretisation == 7) {
        const double lambdaHg = r.values[5], muHg = r.values[6];
        if (points > 0)
            add(lambda0 - lambdaHg, mu0 - muHg, products[0], weights[0]);
        for (std::size_t p = 1; p < points; ++p)
            add(lambdaHg, muHg, products[p], weights[p]);
    } else {
        for (std::size_t p = 0; p < points; ++p)
            add(lambda0, mu0, products[p], weights[p]);
    }
    // (R + i I)^-1 = S^-1 - i R^-1 I S^-1 with S = R + I R^-1 I.
    const Eigen::Matrix3d Rinv = R.inverse();
    // Two real 3x3 inverses replace a complex one. R must be invertible by itself, because its
    // inverse enters both S and the imaginary part.
    const Eigen::Matrix3d Sinv = (R + I * Rinv * I).inverse();
    const Eigen::Matrix3d re = Sinv, im = -Rinv * I * Sinv;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) {
            // The inverse of a Hermitian matrix is Hermitian, so averaging with the transpose
            // removes rounding differences and leaves nRe exactly symmetric and nIm exactly
            // antisymmetric.
            nRe[std::size_t(3 * i + k)] = 0.5 * (re(i, k) + re(k, i));
            nIm[std::size_t(3 * i + k)] = 0.5 * (im(i, k) - im(k, i));
        }
}

// Rebuilds the context's tables from scratch, so it can be called again for other colours. A
// colour listed as present must have a plain law and a hybrid colour a hybrid one; a mismatch, or
// a law without large deformations, ends the run.
void fillFiniteStrainLaws(SchemeContext& context, const MaterialVector& materials, const MaterialColours& colours)
{
    // Colours that get no law below keep a null entry, which DeterminantOps and tangentExtremes
    // both test for.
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
        if (law->isHybrid())
            fatalInputError("The law of material " + law->name() + " in the solve is not available yet");
        if (!law->allowsLargeDeformations())
            fatalInputError("The law of material " + law->name() +
                            " in the DeformationGradient formulation (input/TypeOfDeformation) is not available yet");
        SmallStrainLaw entry;
        entry.law = law;
        // A law with memory (a user routine) has no constant stiffness; the
        // formulation reads neither matrix.
        entry.linear = law->isLinearElastic();
        // A rigid law gives no stiffness and a soft one no compliance; in those cases the entry
        // keeps its default matrix.
        if (!law->isRigid() && entry.linear)
            entry.stiffness = law->getCVoigt().entries();
        if (!law->isSoft() && entry.linear)
            entry.compliance = law->getCVoigtInverse().entries();
        context.lawStorage.push_back(entry);
    }
    // The addresses are taken after lawStorage is complete, because a growing vector may move its
    // elements. Adding entries later would leave dangling pointers in laws.
    for (std::size_t i = 0; i < colours.present.size(); ++i)
        context.laws[colours.present[i]] = &context.lawStorage[i];
    // The composite voxels' laws answer their points from their members
    // (the present colours above, which alone choose the reference medium).
    context.hybridLawStorage.clear();
    // This reserve is required: the loop stores the address of each new element at once, and a
    // reallocation would invalidate those already stored.
    context.hybridLawStorage.reserve(colours.hybrid.size());
    for (unsigned char c : colours.hybrid) {
        DiscretizedElasticMaterial* law = materials.elasticLaw(c);
        if (law == nullptr)
            refuseColourWithoutMaterial(c);
        if (!law->isHybrid())
            fatalInputError("The law of material " + law->name() + " in the solve is not available yet");
        if (!law->allowsLargeDeformations())
            fatalInputError("The law of material " + law->name() +
                            " in the DeformationGradient formulation (input/TypeOfDeformation) is not available yet");
        // Hybrid entries are kept out of lawStorage and presentColours, so the soft and
        // incompressible checks and the eigenvalue search do not count them.
        SmallStrainLaw entry;
        entry.law = law;
        entry.linear = law->isLinearElastic();
        context.hybridLawStorage.push_back(entry);
        context.laws[c] = &context.hybridLawStorage.back();
    }
}

namespace {

using kernels::Vector9;

// Tells the determinant check which voxels have no stiffness: those whose colour has no law entry
// and those with a soft law.
struct DeterminantOps
{
    bool hasZeroStiffness(const SmallStrainLaw* law) const { return law == nullptr || law->law->isSoft(); }
};

// The smallest and largest eigenvalue of dP/dF(I, F) at every point, per present
// colour whose law is neither rigid nor soft (one partial per x plane).
using Extremes = std::vector<std::array<double, 2>>;

// Reads the deformation gradient held by the field, so the result depends on its current values.
// The returned pairs follow the order of presentColours; a colour without an evaluated point keeps
// {inf, -inf}.
Extremes tangentExtremes(ElasticityHyperelasticityImage& field, const SchemeContext& context)
{
    const FieldView view = field.pointView();
    double start = 0.0, end = 0.0;
    field.getStepTimes(start, end);
    // Maps a colour to its index in presentColours; -1 marks the rest, including composite
    // colours, which have a law but no slot.
    std::array<int, 256> slot;
    slot.fill(-1);
    for (std::size_t i = 0; i < context.presentColours.size(); ++i)
        slot[context.presentColours[i]] = int(i);
    const double inf = std::numeric_limits<double>::infinity();
    const Extremes none(context.presentColours.size(), {inf, -inf});
    // One partial result per x plane lets blocks run in parallel without a lock, as each plane
    // belongs to one block. The comparison guards the unsigned subtraction for an empty slice.
    std::vector<Extremes> planes(view.sliceEnd > view.sliceBegin ? view.sliceEnd - view.sliceBegin : 0, none);
    runKernel(view.sliceBegin, view.sliceEnd, [&](const Block& b) {
        // One solver per block, because compute stores its result in the object and must not be
        // shared between threads.
        Eigen::SelfAdjointEigenSolver<Eigen::Matrix<double, 9, 9>> solver;
        for (std::uint64_t i = b.begin; i < b.end; ++i) {
            Extremes& plane = planes[i - view.sliceBegin];
            for (std::uint64_t j = 0; j < view.rows; ++j)
                for (std::uint64_t k = 0; k < view.columns; ++k) {
                    const unsigned char colour = context.colours.at(i, j, k);
                    const SmallStrainLaw* entry = context.laws[colour];
                    if (entry == nullptr || slot[colour] < 0 || entry->law->isRigid() || entry->law->isSoft())
                        continue;
                    for (std::uint64_t l = 0; l < view.pointCount; ++l) {
                        const Tensor3x3 F(Eigen::Map<const Vector9>(view.point(i, j, k, l)));
                        Matrix9x9 t;
                        // From the identity, as the steps evaluate the laws.
                        entry->law->dPdF(l, i, j, k, start, end, Tensor3x3::identity(), F, t);
                        solver.compute(Eigen::Matrix<double, 9, 9>(t), Eigen::EigenvaluesOnly);
                        // A point whose decomposition fails is left out and does not change the
                        // extremes.
                        if (solver.info() != Eigen::Success)
                            continue;
                        auto& e = plane[std::size_t(slot[colour])];
                        // Eigen returns the eigenvalues in increasing order, so index 0 is the
                        // smallest and index 8 the largest of the nine.
                        e[0] = std::min(e[0], solver.eigenvalues()[0]);
                        e[1] = std::max(e[1], solver.eigenvalues()[8]);
                    }
                }
        }
    });
    Extremes out = none;
    for (const Extremes& plane : planes)
        for (std::size_t c = 0; c < out.size(); ++c) {
            out[c][0] = std::min(out[c][0], plane[c][0]);
            out[c][1] = std::max(out[c][1], plane[c][1]);
        }
    return out;
}

}  // namespace

// Chooses lambda0 and mu0 from the tangent eigenvalues, lets the solver settings override them in
// a fixed order, and stores them with the stiffness matrix. The order matters: later choices
// replace earlier ones, and the matrix at the end has to see the final values.
void DeformationGradientImage::setupReferenceMaterial(SchemeContext& context, const KeyWordsTessaro& keywords,
                                                      std::ostream& out)
{
    ElasticityHyperelasticityImage& field = *this;
    kernels::DeformationGradientImage::determinantCheckKernel(
        field.pointView(), kernels::MaterialDispatch<SmallStrainLaw>{context.colours, context.laws.data()},
        DeterminantOps{});

    const double inf = std::numeric_limits<double>::infinity();
    // The first word is taken over the colours, the second within a colour: maxMin is the largest
    // of the smallest eigenvalues.
    double minMin = inf, maxMin = -inf, minMax = inf, maxMax = -inf;
    bool any = false;
    for (const auto& e : tangentExtremes(field, context)) {
        // Skips colours that still hold {inf, -inf}, such as rigid or soft ones, which would
        // otherwise bring infinities into the bounds.
        if (!(e[0] <= e[1]))
            continue;
        any = true;
        minMin = std::min(minMin, e[0]);
        maxMin = std::max(maxMin, e[0]);
        minMax = std::min(minMax, e[1]);
        maxMax = std::max(maxMax, e[1]);
    }
    if (!any)
        fatalInputError("Only rigid Materials. The function MaterialVector::getMinMaxEigenvalueDeformationGradient() "
                        "should not be called in this case!");
    // The non-empty start value keeps an empty law list from counting as all incompressible.
    bool anySoft = false, allIncompressible = !context.lawStorage.empty();
    for (const SmallStrainLaw& entry : context.lawStorage) {
        anySoft = anySoft || entry.law->isSoft();
        allIncompressible = allIncompressible && entry.law->isIncompressible();
    }
    const std::string method = keywords.getIterativeMethod();
    double mu0 = 0.0;
    // The default puts 2 mu0 midway between the extreme eigenvalues: colours with [2, 6] and [1,
    // 10] give (1 + 10) / 4 = 2.75. With the regularization and a soft material only the largest
    // eigenvalue counts: alpha = 0.5 and maxMax = 6 give 6 / (2 * 1.5) = 2.
    if (keywords.getTikhonovRegularization() && anySoft)
        mu0 = maxMax / (2.0 * (2.0 - keywords.getTikhonovRegularizationAlpha()));
    else
        mu0 = (minMin + maxMax) / 4.0;
    // True for a single colour, or when all colours share the same extremes; it replaces either
    // choice above. One colour with [2, 6] gets 4 instead of 2.
    if (minMax == maxMax && minMin == maxMin)
        mu0 = (minMin + maxMax) / 2.0;
    // This bulk modulus makes lambda0 zero, so C0 : H starts out as 2 mu0 H.
    double k0 = 2.0 * mu0 / 3.0;
    double lambda0 = k0 - 2.0 * mu0 / 3.0;
    if (allIncompressible) {
        out << "\nWarning: Only incompressible materials used. Reference material can not be incompressible."
            << "Setting lambda0 = 0\n\n";
        lambda0 = 0.0;
    }
    const int filter = static_cast<int>(keywords.getFilter());
    if (method != "NeumannSeries" && (static_cast<int>(keywords.getGreenOperator()) != 0 || filter == 0 || filter == 2))
        lambda0 = 0.0;
    // This combination works in the negated medium, so mu0 is negative from here on, in the stored
    // reference and in the matrix below.
    if (keywords.getAccelerateWithEyreMilton() && keywords.getLinearizeWithNR() && method == "NeumannSeries") {
        lambda0 = -lambda0;
        mu0 = -mu0;
    }
    // Replaces the values chosen so far: 2 mu0 becomes the largest eigenvalue found.
    if (method == "slowCG") {
        mu0 = maxMax / 2.0;
        k0 = 2.0 * mu0 / 3.0;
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
    // The eight-point element's hourglass medium scales with the smallest of
    // the laws' largest eigenvalues.
    if (static_cast<int>(keywords.getGreenOperator()) == 7) {
        // For a control value of 0.1 and minMax = 6 this gives 0.3.
        const double muHg = keywords.getHourGlassControl() * minMax / 2.0;
        const double lambdaHg = 0.0;
        context.reference.setHourglassParameters(lambdaHg, muHg);
        if (keywords.getNoisy())
            out << "\nHourglass Control Stiffness:\nLambda_hg = " << lambdaHg << "\n    Mu_hg = " << muHg
                << "\n     K_hg = " << 2.0 * muHg / 3.0 << "\n\n";
    }
    // The reference stiffness as a 9x9 matrix on row-by-row components: 2 mu0 on the diagonal and
    // lambda0 between the entries 0, 4 and 8 that form the trace. So K(0,0) is 2 mu0 + lambda0,
    // K(0,4) is lambda0 and K(1,1) is 2 mu0.
    Matrix9x9& K = context.control.K;
    K.setZero();
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            K(3 * a + b, 3 * a + b) += 2.0 * mu0;
            if (a == b)
                for (int c = 0; c < 3; ++c)
                    K(3 * a + a, 3 * c + c) += lambda0;
        }
}

}  // namespace tessaro::fft
