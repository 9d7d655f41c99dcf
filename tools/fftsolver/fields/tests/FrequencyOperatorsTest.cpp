#include "tools/fftsolver/fields/FrequencyOperators.h"

#include "tools/fftsolver/fields/DiscreteGreenOperator.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/SchemeContext.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/kernels/GreenOperators.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace tessaro::fft::frequency {
namespace {

// The operators are the small-strain field's; they read no state of it.
const ElasticityImage& ops()
{
    static const StrainImage field("frequency");
    return field;
}

// v replaced by N v.
void applyN(const Real3x3& nRe, const Real3x3& nIm, Vector3& v)
{
    Vector3 out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[std::size_t(i)] +=
                Complex(nRe[std::size_t(3 * i + j)], nIm[std::size_t(3 * i + j)]) * v[std::size_t(j)];
    v = out;
}

std::mt19937_64 rng(20261219);
double uniform()
{
    return std::uniform_real_distribution<double>(-1.0, 1.0)(rng);
}
Complex randomComplex()
{
    return {uniform(), uniform()};
}

// Wave vectors of the shape each kind has: purely imaginary for Basic and
// CentralDifference, general complex otherwise; several weighted points for
// Q1FE and the kinds of other equations, one for the rest.
struct Waves
{
    std::vector<Vector3> k;
    std::vector<double> w;
};
Waves wavesFor(int kind)
{
    Waves out;
    const std::size_t points = (kind == 6 || kind >= 8) ? 8 : 1;
    for (std::size_t p = 0; p < points; ++p) {
        Vector3 k;
        for (Complex& c : k)
            c = (kind == 0 || kind == 2) ? Complex(0.0, uniform()) : randomComplex();
        out.k.push_back(k);
        out.w.push_back(1.0 / double(points));
    }
    return out;
}

// Stress of a strain with engineering shears in the isotropic reference:
// tensor shears mu0 gamma.
Voigt referenceStress(const GreenConstants& r, const Voigt& e)
{
    const Complex trace = e[0] + e[1] + e[2];
    Voigt s;
    for (int i = 0; i < 3; ++i)
        s[std::size_t(i)] = r.lambda0() * trace + 2.0 * r.mu0() * e[std::size_t(i)];
    for (int i = 3; i < 6; ++i)
        s[std::size_t(i)] = r.mu0() * e[std::size_t(i)];
    return s;
}

TEST(FrequencyOperators, SpecialisedKinds)
{
    for (int kind = 0; kind <= 9; ++kind)
        EXPECT_EQ(ops().supportsDiscretisation(kind), kind <= 5) << kind;
}

TEST(FrequencyOperators, DivergenceIsTheNegativeAdjointOfTheGradient)
{
    for (int kind = 0; kind <= 9; ++kind) {
        SCOPED_TRACE(kind);
        const Waves waves = wavesFor(kind);
        const std::size_t P = waves.k.size();
        const Vector3 u{randomComplex(), randomComplex(), randomComplex()};
        std::vector<Voigt> tau(P), eps(P);
        for (Voigt& t : tau)
            for (Complex& c : t)
                c = randomComplex();
        ops().symmetricGradientAtFrequency(waves.k.data(), P, kind, u, eps.data());
        const Vector3 f = ops().divergenceAtFrequency(waves.k.data(), waves.w.data(), P, kind, tau.data());
        // <tau, eps> with tensor shears against engineering ones.
        Complex lhs = 0.0, rhs = 0.0;
        for (std::size_t p = 0; p < P; ++p)
            for (std::size_t m = 0; m < 6; ++m)
                lhs += waves.w[p] * std::conj(tau[p][m]) * eps[p][m];
        for (std::size_t i = 0; i < 3; ++i)
            rhs -= std::conj(f[i]) * u[i];
        EXPECT_NEAR(lhs.real(), rhs.real(), 1e-13);
        EXPECT_NEAR(lhs.imag(), rhs.imag(), 1e-13);
    }
}

TEST(FrequencyOperators, StaggeredNormalsUseTheBackwardSymbol)
{
    const double a = 0.7;
    const Vector3 k{Complex(a, 0.0), 0.0, 0.0}, u{1.0, 0.0, 0.0};
    Voigt plain, staggered;
    ops().symmetricGradientAtFrequency(&k, 1, 1, u, &plain);
    ops().symmetricGradientAtFrequency(&k, 1, 4, u, &staggered);
    EXPECT_EQ(plain[0], Complex(a, 0.0));
    EXPECT_EQ(staggered[0], Complex(-a, 0.0));
    // Shears keep the forward symbol: u = (0, 1, 0) gives xy = k_x.
    ops().symmetricGradientAtFrequency(&k, 1, 4, Vector3{0.0, 1.0, 0.0}, &staggered);
    EXPECT_EQ(staggered[5], Complex(a, 0.0));
}

// N is the inverse of u -> -D(C0 G(u)) for every one-rule kind (closed
// forms for 1 to 5, the assembled tensor for 0, 6, 8 and 9), on random
// complex wave vectors and contrasting constants; hence G N D is a projection.
TEST(FrequencyOperators, InverseAcousticTensorInvertsTheOperatorOfItsGradient)
{
    const GreenConstants r = GreenConstants::smallStrain(3.0, 0.8);
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 8, 9}) {
        for (int trial = 0; trial < 20; ++trial) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " trial " << trial);
            const Waves waves = wavesFor(kind);
            const std::size_t P = waves.k.size();
            std::vector<WaveProducts> products;
            for (const Vector3& k : waves.k)
                products.push_back(productsOf(k));
            Real3x3 nRe{}, nIm{};
            ops().inverseAcousticTensor(r, products.data(), waves.w.data(), P, kind, nRe, nIm);
            for (std::size_t c = 0; c < 3; ++c) {
                Vector3 u{};
                u[c] = 1.0;
                std::vector<Voigt> eps(P), sigma(P);
                ops().symmetricGradientAtFrequency(waves.k.data(), P, kind, u, eps.data());
                for (std::size_t p = 0; p < P; ++p)
                    sigma[p] = referenceStress(r, eps[p]);
                Vector3 Ku = ops().divergenceAtFrequency(waves.k.data(), waves.w.data(), P, kind, sigma.data());
                for (Complex& v : Ku)
                    v = -v;
                applyN(nRe, nIm, Ku);
                for (std::size_t i = 0; i < 3; ++i) {
                    EXPECT_NEAR(Ku[i].real(), i == c ? 1.0 : 0.0, 1e-11) << i << c;
                    EXPECT_NEAR(Ku[i].imag(), 0.0, 1e-11) << i << c;
                }
            }
            // Symmetric real part, antisymmetric imaginary part.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    EXPECT_NEAR(nRe[std::size_t(3 * i + j)], nRe[std::size_t(3 * j + i)], 1e-12);
                    EXPECT_NEAR(nIm[std::size_t(3 * i + j)], -nIm[std::size_t(3 * j + i)], 1e-12);
                }
        }
    }
}

// The products of a complex wave vector k = a + i b: A = a a^T, B = a b^T,
// C = b b^T, row by row; |k|^2 is the trace of A plus the trace of C.
TEST(FrequencyOperators, WaveProductsOfAComplexWaveVector)
{
    const double a[3] = {1.0, -0.5, 3.0}, b[3] = {2.0, 0.25, -1.0};
    const Vector3 k{Complex(a[0], b[0]), Complex(a[1], b[1]), Complex(a[2], b[2])};
    const WaveProducts q = productsOf(k);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(q.A[std::size_t(3 * r + c)], a[r] * a[c]) << r << c;
            EXPECT_EQ(q.B[std::size_t(3 * r + c)], a[r] * b[c]) << r << c;
            EXPECT_EQ(q.C[std::size_t(3 * r + c)], b[r] * b[c]) << r << c;
        }
    double norm = 0.0;
    for (const Complex& v : k)
        norm += std::norm(v);
    EXPECT_DOUBLE_EQ(q.A[0] + q.A[4] + q.A[8] + q.C[0] + q.C[4] + q.C[8], norm);
}

TEST(FrequencyOperators, RealWaveVectorsGiveTheRealInverse)
{
    const double lambda0 = 2.0, mu0 = 0.5;
    const GreenConstants r = GreenConstants::smallStrain(lambda0, mu0);
    const Vector3 k{0.3, -1.2, 0.4};
    const WaveProducts q = productsOf(k);
    const double s = 0.09 + 1.44 + 0.16;
    for (int kind = 1; kind <= 5; ++kind) {
        Real3x3 nRe{}, nIm{};
        const double w = 1.0;
        ops().inverseAcousticTensor(r, &q, &w, 1, kind, nRe, nIm);
        // (mu0 s I + (lambda0 + mu0) k k^T)^-1 = I/(mu0 s) - (lambda0 + mu0) k k^T / (mu0 (lambda0 + 2 mu0) s^2).
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const double ki = k[std::size_t(i)].real(), kj = k[std::size_t(j)].real();
                const double expected =
                    (i == j ? 1.0 / (mu0 * s) : 0.0) - (lambda0 + mu0) * ki * kj / (mu0 * (lambda0 + 2 * mu0) * s * s);
                EXPECT_NEAR(nRe[std::size_t(3 * i + j)], expected, 1e-14) << kind;
                EXPECT_EQ(nIm[std::size_t(3 * i + j)], 0.0) << kind;
            }
    }
}

TEST(FrequencyOperators, StoredTensorsAreReturnedAsStored)
{
    const double stored[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    Real3x3 nRe{}, nIm{};
    ops().inverseAcousticTensor(GreenConstants::smallStrain(1, 1), nullptr, nullptr, 1, 0, nRe, nIm, stored);
    EXPECT_EQ(nRe, (Real3x3{1, 6, 5, 6, 2, 4, 5, 4, 3}));
    EXPECT_EQ(nIm, (Real3x3{0, -9, -8, 9, 0, -7, 8, 7, 0}));
}

// The solve at a frequency multiplies z = x + i y by N: for a real wave
// vector (N real) the two parts are turned by N independently; for a
// complex one the result u solves K u = z with the acoustic tensor K =
// mu0|k|^2 I + lambda0 conj(k) k^T + mu0 k conj(k)^T of the gradient and
// divergence. Stored values are passed through. Both parts leave with three
// entries whatever count they came with.
TEST(FrequencyOperators, SolveAtAFrequencyMultipliesByTheInverseAcousticTensor)
{
    const double lambda0 = 2.0, mu0 = 0.5, w = 1.0;
    const GreenConstants r = GreenConstants::smallStrain(lambda0, mu0);
    const std::array<double, 3> re{0.7, -0.2, 1.1}, im{-0.4, 0.9, 0.3};
    const auto pair = [&](std::size_t count) {
        std::pair<SmallVector3, SmallVector3> z;
        z.first.values = re;
        z.second.values = im;
        z.first.count = z.second.count = count;
        return z;
    };
    {
        const Vector3 k{0.3, -1.2, 0.4};
        const WaveProducts q = productsOf(k);
        const double s = 0.09 + 1.44 + 0.16;
        Eigen::Matrix3d N;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                N(i, j) = (i == j ? 1.0 / (mu0 * s) : 0.0) -
                          (lambda0 + mu0) * k[std::size_t(i)].real() * k[std::size_t(j)].real() /
                              (mu0 * (lambda0 + 2 * mu0) * s * s);
        const Eigen::Vector3d x = N * Eigen::Vector3d(re[0], re[1], re[2]), y = N * Eigen::Vector3d(im[0], im[1], im[2]);
        auto [a, b] = pair(1);
        ops().solveAtFrequency(r, &q, &w, 1, 1, nullptr, a, b);
        EXPECT_EQ(a.count, 3u);
        EXPECT_EQ(b.count, 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(a.values[i], x(Eigen::Index(i)), 1e-14) << i;
            EXPECT_NEAR(b.values[i], y(Eigen::Index(i)), 1e-14) << i;
        }
    }
    const Vector3 k{Complex(0.3, 0.8), Complex(-0.5, 0.2), Complex(0.7, -0.4)};
    const WaveProducts q = productsOf(k);
    Eigen::Vector3cd kv(k[0], k[1], k[2]);
    const Eigen::Matrix3cd K = mu0 * kv.squaredNorm() * Eigen::Matrix3cd::Identity() +
                               lambda0 * kv.conjugate() * kv.transpose() + mu0 * kv * kv.adjoint();
    for (int kind : {0, 1, 5}) {
        auto [a, b] = pair(2);
        ops().solveAtFrequency(r, &q, &w, 1, kind, nullptr, a, b);
        EXPECT_EQ(a.count, 3u);
        EXPECT_EQ(b.count, 3u);
        Eigen::Vector3cd u, z;
        for (Eigen::Index i = 0; i < 3; ++i) {
            u(i) = Complex(a.values[std::size_t(i)], b.values[std::size_t(i)]);
            z(i) = Complex(re[std::size_t(i)], im[std::size_t(i)]);
        }
        EXPECT_LT((K * u - z).norm(), 1e-13 * z.norm()) << kind;
    }
    const double stored[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    auto [a, b] = pair(3);
    ops().solveAtFrequency(r, nullptr, nullptr, 1, 0, stored, a, b);
    // N = [[1, 6, 5], [6, 2, 4], [5, 4, 3]] + i [[0, -9, -8], [9, 0, -7], [8, 7, 0]].
    const double nRe[3][3] = {{1, 6, 5}, {6, 2, 4}, {5, 4, 3}}, nIm[3][3] = {{0, -9, -8}, {9, 0, -7}, {8, 7, 0}};
    for (int i = 0; i < 3; ++i) {
        double x = 0, y = 0;
        for (int j = 0; j < 3; ++j) {
            x += nRe[i][j] * re[std::size_t(j)] - nIm[i][j] * im[std::size_t(j)];
            y += nRe[i][j] * im[std::size_t(j)] + nIm[i][j] * re[std::size_t(j)];
        }
        EXPECT_NEAR(a.values[std::size_t(i)], x, 1e-13) << i;
        EXPECT_NEAR(b.values[std::size_t(i)], y, 1e-13) << i;
    }
}

TEST(FrequencyOperators, BasicCompositionIsTheContinuousGreenOperator)
{
    // xi = (1, 0, 0), lambda0 = mu0 = 1, tau = e_xx: -(4/4 - 2/3) = -1/3.
    const GreenConstants unit = GreenConstants::smallStrain(1.0, 1.0);
    const Vector3 k{Complex(0.0, 1.0), 0.0, 0.0};
    const double w = 1.0;
    const Voigt tau{1.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    Voigt eps;
    ops().greenOperatorBlock(unit, &k, &w, 1, 0, &tau, &eps);
    EXPECT_NEAR(eps[0].real(), -1.0 / 3.0, 1e-15);
    for (std::size_t m = 0; m < 6; ++m) {
        EXPECT_NEAR(eps[m].imag(), 0.0, 1e-15);
        if (m) {
            EXPECT_NEAR(eps[m].real(), 0.0, 1e-15) << m;
        }
    }

    // Random wave vectors against the kernels' closed form.
    const GreenConstants r = GreenConstants::smallStrain(2.5, 0.6);
    for (int trial = 0; trial < 20; ++trial) {
        const double xi[3] = {uniform(), uniform(), uniform()};
        const Vector3 kx{Complex(0.0, xi[0]), Complex(0.0, xi[1]), Complex(0.0, xi[2])};
        Voigt t;
        for (Complex& c : t)
            c = randomComplex();
        std::complex<double> expected[6];
        for (std::size_t m = 0; m < 6; ++m)
            expected[m] = t[m];
        specializedGreenOperator(r, xi, expected);
        Voigt got;
        ops().greenOperatorBlock(r, &kx, &w, 1, 0, &t, &got);
        for (std::size_t m = 0; m < 6; ++m) {
            EXPECT_NEAR(got[m].real(), expected[m].real(), 1e-12) << trial << " " << m;
            EXPECT_NEAR(got[m].imag(), expected[m].imag(), 1e-12) << trial << " " << m;
        }
    }
}

// Basic, xi = (1, 0, 0), lambda0 = mu0 = 1: K = diag(3, 1, 1), so a force
// along x gives u = (1/3, 0, 0) and eps_xx = i/3, a force along y gives
// u_y = 1 and the engineering shear eps_xy = i; C0 eps is the stress.
TEST(FrequencyOperators, BodyForceBlocksOfTheContinuousOperator)
{
    const GreenConstants unit = GreenConstants::smallStrain(1.0, 1.0);
    VoigtMatrix c0;
    c0.setIsotropicStiffness(1.0, 1.0);
    const Vector3 k{Complex(0.0, 1.0), 0.0, 0.0};
    const double w = 1.0;
    const Complex i(0.0, 1.0);
    const struct
    {
        Vector3 force;
        Voigt strain, stress;
    } cases[] = {
        {{1.0, 0.0, 0.0}, {i / 3.0, 0, 0, 0, 0, 0}, {i, i / 3.0, i / 3.0, 0, 0, 0}},
        {{0.0, 1.0, 0.0}, {0, 0, 0, 0, 0, i}, {0, 0, 0, 0, 0, i}},
        {{0.0, 0.0, 2.0}, {0, 0, 0, 0, 2.0 * i, 0}, {0, 0, 0, 0, 2.0 * i, 0}},
    };
    for (const auto& c : cases) {
        Voigt eps, sigma;
        ops().greenStrainFromForceBlock(unit, &k, &w, 1, 0, c.force, &eps);
        ops().greenStressFromForceBlock(unit, &k, &w, 1, 0, c0, c.force, &sigma);
        for (std::size_t m = 0; m < 6; ++m) {
            EXPECT_NEAR(std::abs(eps[m] - c.strain[m]), 0.0, 1e-15) << m;
            EXPECT_NEAR(std::abs(sigma[m] - c.stress[m]), 0.0, 1e-15) << m;
        }
    }
}

// -Delta0 e with C = C0: a strain compatible at k (e = sym(k (x) u)) has
// Gamma0 C0 e = e, so nothing is left; a shear whose stress carries no
// traction along xi has Gamma0 C0 e = 0, so -C0 e is left.
TEST(FrequencyOperators, StressGreenBlockOfCompatibleAndTractionFreeStrains)
{
    const GreenConstants r = GreenConstants::smallStrain(1.0, 1.0);
    VoigtMatrix c0;
    c0.setIsotropicStiffness(1.0, 1.0);
    const Vector3 k{Complex(0.0, 1.0), 0.0, 0.0};
    const double w = 1.0;
    const Voigt e[2] = {{1.0, 0, 0, 0, 0, 0}, {0, 0, 0, 1.0, 0, 0}};
    const Voigt expected[2] = {{0, 0, 0, 0, 0, 0}, {0, 0, 0, -1.0, 0, 0}};
    for (int c = 0; c < 2; ++c) {
        Voigt out;
        ops().greenOperatorStressBlock(r, &k, &w, 1, 0, c0, &e[c], &out);
        for (std::size_t m = 0; m < 6; ++m)
            EXPECT_NEAR(std::abs(out[m] - expected[c][m]), 0.0, 1e-15) << c << " " << m;
    }
    // A random compatible block of the trilinear kind: e = sym grad of u.
    const GreenConstants g = GreenConstants::smallStrain(2.5, 0.6);
    VoigtMatrix cg;
    cg.setIsotropicStiffness(2.5, 0.6);
    const int trilinear = 5;
    const Waves waves = wavesFor(trilinear);
    const std::size_t points = waves.k.size();
    const Vector3 u{randomComplex(), randomComplex(), randomComplex()};
    std::vector<Voigt> strain(points), out(points);
    ops().symmetricGradientAtFrequency(waves.k.data(), points, trilinear, u, strain.data());
    ops().greenOperatorStressBlock(g, waves.k.data(), waves.w.data(), points, trilinear, cg, strain.data(), out.data());
    for (std::size_t p = 0; p < points; ++p)
        for (std::size_t m = 0; m < 6; ++m)
            EXPECT_NEAR(std::abs(out[p][m]), 0.0, 1e-12) << p << " " << m;
}

// The hourglass kind: N inverts the system the fields form for it (the
// element's point with the reduced medium, the hourglass points with the
// hourglass medium), on random wave vectors; with no hourglass medium it is
// the single-point closed form of TrilinearFE at the element's point.
TEST(FrequencyOperators, HourglassKindInvertsTheFieldsSystem)
{
    struct Case
    {
        double lambdaHg, muHg;
    };
    for (const Case& c : {Case{0.4, 0.3}, Case{0.0, 0.0}}) {
        const double lambda0 = 3.0, mu0 = 0.8;
        const GreenConstants r = GreenConstants::smallStrain(lambda0, mu0, c.lambdaHg, c.muHg);
        ReferenceMaterial medium;
        medium.lambda0 = lambda0;
        medium.mu0 = mu0;
        medium.setHourglassParameters(c.lambdaHg, c.muHg);
        for (int trial = 0; trial < 10; ++trial) {
            SCOPED_TRACE(testing::Message() << "hourglass " << c.muHg << " trial " << trial);
            std::vector<Vector3> k(9);
            std::vector<double> w(9, 1.0 / 8.0);
            for (Vector3& v : k)
                for (Complex& z : v)
                    z = randomComplex();
            w[0] = 1.0;
            std::vector<WaveProducts> products;
            for (const Vector3& v : k)
                products.push_back(productsOf(v));
            Real3x3 nRe{}, nIm{};
            ops().inverseAcousticTensor(r, products.data(), w.data(), 9, 7, nRe, nIm);
            const HourglassPoints hourglass{k.data() + 1, w.data() + 1, 8};
            const Eigen::Matrix3cd K = referenceSystemAtFrequency(medium, k.data(), w.data(), 1, hourglass);
            Eigen::Matrix3cd N;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    N(i, j) = Complex(nRe[std::size_t(3 * i + j)], nIm[std::size_t(3 * i + j)]);
            EXPECT_LT((N * K - Eigen::Matrix3cd::Identity()).norm(), 1e-11);
            if (c.muHg != 0.0)
                continue;
            Real3x3 cRe{}, cIm{};
            ops().inverseAcousticTensor(r, products.data(), w.data(), 1, 5, cRe, cIm);
            for (std::size_t m = 0; m < 9; ++m) {
                EXPECT_NEAR(nRe[m], cRe[m], 1e-11 * std::abs(cRe[m]) + 1e-12) << m;
                EXPECT_NEAR(nIm[m], cIm[m], 1e-11 * std::abs(cIm[m]) + 1e-12) << m;
            }
        }
    }
}

// The kinds of other equations assemble K over their points like Q1FE: N
// inverts the fields' own system at the frequency, Hermitian; with every
// point at the continuous symbol i xi (weights summing to one) N is the
// continuous inverse, and symbols i eps xi + eps^2 z_p approach it to first
// order in eps.
TEST(FrequencyOperators, KindsOfOtherEquationsInvertTheAssembledSystem)
{
    const double lambda0 = 3.0, mu0 = 0.8;
    const GreenConstants r = GreenConstants::smallStrain(lambda0, mu0);
    ReferenceMaterial medium;
    medium.lambda0 = lambda0;
    medium.mu0 = mu0;
    auto inverseOf = [&](int kind, const std::vector<Vector3>& k, const std::vector<double>& w) {
        std::vector<WaveProducts> products;
        for (const Vector3& v : k)
            products.push_back(productsOf(v));
        Real3x3 nRe{}, nIm{};
        ops().inverseAcousticTensor(r, products.data(), w.data(), k.size(), kind, nRe, nIm);
        Eigen::Matrix3cd N;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                N(i, j) = Complex(nRe[std::size_t(3 * i + j)], nIm[std::size_t(3 * i + j)]);
        return N;
    };
    const Eigen::Vector3d xi(0.6, -0.3, 0.9);
    const double s = xi.squaredNorm();
    const Eigen::Matrix3d continuous =
        (mu0 * s * Eigen::Matrix3d::Identity() + (lambda0 + mu0) * xi * xi.transpose()).inverse();
    for (int kind : {8, 9}) {
        SCOPED_TRACE(kind);
        for (int trial = 0; trial < 10; ++trial) {
            const Waves waves = wavesFor(kind);
            const Eigen::Matrix3cd N = inverseOf(kind, waves.k, waves.w);
            const Eigen::Matrix3cd K = referenceSystemAtFrequency(medium, waves.k.data(), waves.w.data(), 8);
            EXPECT_LT((N * K - Eigen::Matrix3cd::Identity()).norm(), 1e-11) << trial;
            EXPECT_LT((N - N.adjoint()).norm(), 1e-12 * N.norm()) << trial;
        }
        const std::vector<double> w{0.5, 0.25, 0.125, 0.125};
        std::vector<Vector3> z(4);
        for (Vector3& v : z)
            for (Complex& c : v)
                c = randomComplex();
        auto errorAt = [&](double eps, double perturbation) {
            std::vector<Vector3> k(4);
            for (std::size_t p = 0; p < 4; ++p)
                for (std::size_t d = 0; d < 3; ++d)
                    k[p][d] = Complex(0.0, eps * xi[Eigen::Index(d)]) + perturbation * eps * eps * z[p][d];
            const Eigen::Matrix3cd scaled = eps * eps * inverseOf(kind, k, w);
            return (scaled - continuous.cast<Complex>()).norm() / continuous.norm();
        };
        EXPECT_LT(errorAt(1.0, 0.0), 1e-14);
        EXPECT_LT(errorAt(1e-3, 0.0), 1e-12);
        // First order: a tenth of the wave number leaves a tenth of the error.
        const double coarse = errorAt(1e-2, 1.0), fine = errorAt(1e-3, 1.0);
        EXPECT_LT(coarse, 1.0);
        EXPECT_GT(coarse, 1e-8);
        EXPECT_NEAR(fine / coarse, 0.1, 0.03);
    }
}

// Kinds outside the table have no inverse acoustic tensor; the Green blocks
// have no kernels for the hourglass kind (its points are two rules) nor for
// the kinds of other equations.
TEST(FrequencyOperators, KindsWithoutOperatorsAreRefused)
{
    const GreenConstants unit = GreenConstants::smallStrain(1, 1);
    const WaveProducts q = productsOf({1.0, 0.0, 0.0});
    const double w = 1.0;
    for (int kind : {-1, 10}) {
        Real3x3 nRe{}, nIm{};
        try {
            ops().inverseAcousticTensor(unit, &q, &w, 1, kind, nRe, nIm);
            ADD_FAILURE() << kind << ": no error";
        } catch (const FatalInputError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "The Green operator discretisation " + std::to_string(kind) + " is not available yet");
        }
    }
    const Vector3 k{Complex(0.0, 1.0), 0.0, 0.0}, force{1.0, 0.0, 0.0};
    const Voigt tau{1.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    VoigtMatrix c0;
    c0.setIsotropicStiffness(1.0, 1.0);
    auto messageOf = [](const std::function<void()>& call) -> std::string {
        try {
            call();
        } catch (const FatalInputError& e) {
            return e.what();
        }
        return "no error";
    };
    for (int kind : {6, 7, 8, 9}) {
        SCOPED_TRACE(kind);
        Voigt out;
        const std::string refused = "Operator not specialized. ";
        EXPECT_EQ(messageOf([&] { ops().greenOperatorBlock(unit, &k, &w, 1, kind, &tau, &out); }), refused);
        EXPECT_EQ(messageOf([&] { ops().greenStrainFromForceBlock(unit, &k, &w, 1, kind, force, &out); }), refused);
        EXPECT_EQ(messageOf([&] { ops().greenStressFromForceBlock(unit, &k, &w, 1, kind, c0, force, &out); }), refused);
        EXPECT_EQ(messageOf([&] { ops().greenOperatorStressBlock(unit, &k, &w, 1, kind, c0, &tau, &out); }), refused);
        EXPECT_EQ(messageOf([&] { ops().greenOperator(unit, k, kind, tau, out); }), refused);
        EXPECT_EQ(messageOf([&] { ops().greenStrainFromForce(unit, k, kind, force, out); }), refused);
        EXPECT_EQ(messageOf([&] { ops().greenStressFromForce(unit, k, kind, c0, force, out); }), refused);
        EXPECT_EQ(messageOf([&] { ops().greenOperatorStress(unit, k, kind, c0, tau, out); }), refused);
    }
}

// The one-point kernels are the blocks of one point of weight 1, bit for
// bit, on random wave vectors of every kind that has kernels and a
// non-isotropic C.
TEST(FrequencyOperators, OnePointKernelsAreTheBlocksOfOnePoint)
{
    const GreenConstants r = GreenConstants::smallStrain(2.0, 0.7);
    VoigtMatrix C;
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b)
            C(a, b) = (a == b ? 3.0 : 0.0) + 0.1 * uniform();
    const double w = 1.0;
    for (int kind = 0; kind <= 5; ++kind) {
        SCOPED_TRACE(kind);
        const Vector3 k = wavesFor(kind).k[0];
        const Vector3 force{randomComplex(), randomComplex(), randomComplex()};
        Voigt tau;
        for (Complex& c : tau)
            c = randomComplex();
        Voigt one, block;
        ops().greenOperator(r, k, kind, tau, one);
        ops().greenOperatorBlock(r, &k, &w, 1, kind, &tau, &block);
        EXPECT_EQ(one, block);
        ops().greenStrainFromForce(r, k, kind, force, one);
        ops().greenStrainFromForceBlock(r, &k, &w, 1, kind, force, &block);
        EXPECT_EQ(one, block);
        ops().greenStressFromForce(r, k, kind, C, force, one);
        ops().greenStressFromForceBlock(r, &k, &w, 1, kind, C, force, &block);
        EXPECT_EQ(one, block);
        ops().greenOperatorStress(r, k, kind, C, tau, one);
        ops().greenOperatorStressBlock(r, &k, &w, 1, kind, C, &tau, &block);
        EXPECT_EQ(one, block);
    }
}

}  // namespace
}  // namespace tessaro::fft::frequency
