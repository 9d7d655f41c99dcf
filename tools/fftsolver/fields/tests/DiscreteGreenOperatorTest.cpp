#include "tools/fftsolver/fields/DiscreteGreenOperator.h"

#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/FrequencyFilters.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/kernels/FftPlans.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"
#include "tools/fftsolver/materials/QuadratureRule.h"

#include <Eigen/Eigenvalues>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tessaro::fft;

// C0 applied to an engineering strain (complex), tensor shears out.
void referenceStress(const ReferenceMaterial& r, const ComplexValue* e, ComplexValue* s)
{
    const ComplexValue trace = e[0] + e[1] + e[2];
    for (int m = 0; m < 3; ++m)
        s[m] = r.lambda0 * trace + 2.0 * r.mu0 * e[m];
    for (int m = 3; m < 6; ++m)
        s[m] = r.mu0 * e[m];
}

// The isotropic reference system for a symbol G = i k splits into the
// longitudinal wave, stiffness (lambda0 + 2 mu0) |k|^2, and the transverse
// ones, mu0 |k|^2: a force along k or across it is answered by its own
// multiple, and a sum of both by the sum of the answers.
TEST(DiscreteGreenOperatorTest, ReferenceSystemSolvesLongitudinalAndTransverseWaves)
{
    ReferenceMaterial reference;
    reference.lambda0 = 0.7;
    reference.mu0 = 1.3;
    const ComplexValue i(0.0, 1.0);
    const Complex3 g = {i * 1.0, i * 2.0, ComplexValue()};
    const double weight = 1.0;
    const double longitudinal = 1.0 / ((0.7 + 2.0 * 1.3) * 5.0), transverse = 1.0 / (1.3 * 5.0);
    struct Case
    {
        Eigen::Vector3cd f;
        Eigen::Vector3cd u;
    };
    const Eigen::Vector3cd along(ComplexValue(1, 1), ComplexValue(2, 2), 0.0), across(0.0, 0.0, 2.0 * i),
        inPlane(2.0, -1.0, 0.0);
    const Case cases[] = {
        {along, longitudinal * along},
        {across, transverse * across},
        {inPlane, transverse * inPlane},
        {along + across, longitudinal * along + transverse * across},
    };
    for (const Case& c : cases) {
        const Eigen::Vector3cd u = ElasticityHyperelasticityImage::solveReferenceSystemAtFrequency(reference, &g, &weight, 1, c.f);
        EXPECT_LT((u - c.u).norm(), 1e-14) << c.f.transpose();
    }
    const Eigen::Matrix3cd k = referenceSystemAtFrequency(reference, &g, &weight, 1);
    const Eigen::Vector3cd both =
        ElasticityHyperelasticityImage::solveReferenceSystemAtFrequency(reference, &g, &weight, 1, along + across);
    EXPECT_LT((k * both - (along + across)).norm(), 1e-14);
}

// The operator is a projection in the energy of the reference medium:
// with eps = -Gamma tau, applying it to C0 eps gives -eps (Gamma C0 Gamma =
// Gamma), for every kind at random frequencies and polarizations; the
// eight-point element kind as well, and the hourglass element without its
// hourglass stiffness (with it the stabilisation term breaks the identity
// on purpose: the operator belongs to a stiffer medium than C0).
TEST(DiscreteGreenOperatorTest, GammaC0GammaIsGamma)
{
    ReferenceMaterial reference;
    reference.lambda0 = 0.7;
    reference.mu0 = 1.3;
    const double h[3] = {1.0, 0.5, 2.0};
    const std::uint64_t n[3] = {8, 6, 5};
    const double pi = 3.141592653589793;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> index(0, 7);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    const QuadratureRule hourglassRule(2);
    for (int kind = 0; kind <= 7; ++kind) {
        SCOPED_TRACE(kind);
        const QuadratureRule rule = kind == 6 ? QuadratureRule(2) : QuadratureRule();
        for (int sample = 0; sample < 20; ++sample) {
            double xi[3];
            for (int d = 0; d < 3; ++d) {
                const int k = index(random) % int(n[d]);
                const int signedK = k < int(n[d] - n[d] / 2) ? k : k - int(n[d]);
                xi[d] = 2 * pi * signedK / (double(n[d]) * h[d]);
            }
            if (xi[0] == 0 && xi[1] == 0 && xi[2] == 0)
                continue;
            AxisFactors factors[3];
            for (int d = 0; d < 3; ++d)
                ElasticityLaplaceStokesBrinkmanImage::discreteWaveNumber(factors, xi[d], h[d], nullptr, rule.pointCount,
                                                                         kind, true, d);
            std::vector<Complex3> g(rule.pointCount + hourglassRule.pointCount);
            const std::uint64_t entries = ElasticityLaplaceStokesBrinkmanImage::discreteGradientSymbols(
                kind, factors, xi, h, rule, &hourglassRule, g.data());
            EXPECT_EQ(entries, rule.pointCount + (kind == 7 ? hourglassRule.pointCount : 0));
            HourglassPoints hourglass;
            if (kind == 7)
                hourglass = {g.data() + 1, hourglassRule.weights.data(), hourglassRule.pointCount};
            const std::size_t size = 6 * rule.pointCount;
            std::vector<ComplexValue> tau(size), eps(size), again(size), stress(size);
            for (auto& t : tau)
                t = ComplexValue(value(random), value(random));
            discreteStrainFluctuation(reference, g.data(), rule.weights.data(), rule.pointCount, xi, tau.data(),
                                      eps.data(), hourglass);
            for (std::uint64_t q = 0; q < rule.pointCount; ++q)
                referenceStress(reference, eps.data() + 6 * q, stress.data() + 6 * q);
            discreteStrainFluctuation(reference, g.data(), rule.weights.data(), rule.pointCount, xi, stress.data(),
                                      again.data(), hourglass);
            double scale = 0.0, worst = 0.0;
            for (std::size_t m = 0; m < size; ++m) {
                scale = std::max(scale, std::abs(eps[m]));
                worst = std::max(worst, std::abs(again[m] + eps[m]));
            }
            EXPECT_LE(worst, 1e-12 * std::max(scale, 1.0)) << "sample " << sample;
        }
    }
}

// The continuous symbol reproduces the closed-form operator of the kernels.
TEST(DiscreteGreenOperatorTest, ContinuousSymbolMatchesTheClosedForm)
{
    ReferenceMaterial reference;
    reference.lambda0 = 0.4;
    reference.mu0 = 0.9;
    const double xi[3] = {0.3, -1.1, 2.0}, h[3] = {1, 1, 1};
    AxisFactors factors[3];
    const Complex3 g = gradientSymbol(0, factors, xi, h, 0.5, 0.5, 0.5);
    const double weight = 1.0;
    ComplexValue tau[6] = {{1, 0.5}, {-0.3, 0.2}, {0.7, -1}, {0.1, 0.4}, {-0.6, 0.3}, {0.2, -0.2}};
    ComplexValue eps[6];
    discreteStrainFluctuation(reference, &g, &weight, 1, xi, tau, eps);
    std::complex<double> closed[6];
    std::copy(tau, tau + 6, closed);
    specializedGreenOperator(reference.record(), xi, closed);
    for (int m = 0; m < 6; ++m)
        EXPECT_LT(std::abs(eps[m] - closed[m]), 1e-13) << m;
}

// The acoustic tensor of the hourglass element at one frequency: the
// centre symbol with the reduced constants plus the 2 x 2 x 2 vertex sums
// with the hourglass constants.
Eigen::Matrix3cd hourglassTensor(const ReferenceMaterial& reference, const double* xi, const double* h)
{
    const QuadratureRule centre, hourglassRule(2);
    AxisFactors factors[3];
    for (int d = 0; d < 3; ++d)
        ElasticityLaplaceStokesBrinkmanImage::discreteWaveNumber(factors, xi[d], h[d], nullptr, 1, 7, true, d);
    Complex3 g[9];
    ElasticityLaplaceStokesBrinkmanImage::discreteGradientSymbols(7, factors, xi, h, centre, &hourglassRule, g);
    return referenceSystemAtFrequency(reference, g, centre.weights.data(), 1,
                                  {g + 1, hourglassRule.weights.data(), hourglassRule.pointCount});
}

// The acoustic tensor of a kind over a rule with constants (lambda, mu).
Eigen::Matrix3cd tensorOf(int kind, const QuadratureRule& rule, double lambda, double mu, const double* xi,
                          const double* h)
{
    AxisFactors factors[3];
    for (int d = 0; d < 3; ++d)
        ElasticityLaplaceStokesBrinkmanImage::discreteWaveNumber(factors, xi[d], h[d], nullptr, rule.pointCount, kind,
                                                                 true, d);
    std::vector<Complex3> g(rule.pointCount);
    ElasticityLaplaceStokesBrinkmanImage::discreteGradientSymbols(kind, factors, xi, h, rule, nullptr, g.data());
    return acousticTensor(lambda, mu, g.data(), rule.weights.data(), rule.pointCount);
}

// Known answers of the hourglass element at random frequencies: without
// hourglass constants it is the one-point trilinear element, whose centre
// symbol gives the stiffness of the vertex sum at the centre; with the
// hourglass constants equal to the reference it is the fully integrated
// eight-point element; in between the added stiffness is Hermitian and
// never negative (the centre strain is the mean of the Gauss-point strains)
// and vanishes on frequencies along one axis, where every point strains
// alike (a laminate is solved as by the one-point element).
TEST(DiscreteGreenOperatorTest, HourglassElementInterpolatesTheOneAndEightPointElements)
{
    const double lambda0 = 0.7, mu0 = 1.3;
    const double h[3] = {1.0, 0.5, 2.0};
    const double pi = 3.141592653589793;
    const QuadratureRule centre, eight(2);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> phase(-pi, pi);
    const auto norm = [](const Eigen::Matrix3cd& m) { return m.cwiseAbs().maxCoeff(); };
    for (int sample = 0; sample < 30; ++sample) {
        SCOPED_TRACE(sample);
        double xi[3];
        for (int d = 0; d < 3; ++d)
            xi[d] = phase(random) / h[d];
        const Eigen::Matrix3cd one = tensorOf(6, centre, lambda0, mu0, xi, h);
        const Eigen::Matrix3cd full = tensorOf(6, eight, lambda0, mu0, xi, h);
        ReferenceMaterial reference;
        reference.lambda0 = lambda0;
        reference.mu0 = mu0;
        EXPECT_LT(norm(hourglassTensor(reference, xi, h) - one), 1e-12 * norm(one));
        EXPECT_LT(norm(tensorOf(5, centre, lambda0, mu0, xi, h) - one), 1e-12 * norm(one));
        reference.setHourglassParameters(lambda0, mu0);
        EXPECT_LT(norm(hourglassTensor(reference, xi, h) - full), 1e-12 * norm(full));
        reference.setHourglassParameters(0.2, 0.4);
        const Eigen::Matrix3cd added = hourglassTensor(reference, xi, h) - one;
        EXPECT_LT(norm(added - added.adjoint()), 1e-12 * norm(full));
        Eigen::SelfAdjointEigenSolver<Eigen::Matrix3cd> solver(0.5 * (added + added.adjoint()));
        EXPECT_GE(solver.eigenvalues().minCoeff(), -1e-12 * norm(full));
        for (int d = 0; d < 3; ++d) {
            double axis[3] = {0.0, 0.0, 0.0};
            axis[d] = xi[d];
            const Eigen::Matrix3cd base = tensorOf(6, centre, lambda0, mu0, axis, h);
            EXPECT_LT(norm(hourglassTensor(reference, axis, h) - base), 1e-12 * norm(base)) << "axis " << d;
        }
    }
}

// The pure hourglass mode (phase pi along every axis, unit voxels) strains
// nothing at the voxel centre, so the one-point element has no stiffness
// for it; the hourglass term gives 4/3 mu_hg + 4/9 (lambda_hg + mu_hg) on
// the diagonal: the Gauss-point symbols are -2/3 (s_y s_z, s_z s_x, s_x s_y)
// with signs s = +-1, whose cross products average out.
TEST(DiscreteGreenOperatorTest, HourglassModeGetsTheHourglassStiffness)
{
    const double pi = 3.141592653589793;
    const double xi[3] = {pi, pi, pi}, h[3] = {1.0, 1.0, 1.0};
    EXPECT_LT(tensorOf(5, QuadratureRule(), 0.7, 1.3, xi, h).cwiseAbs().maxCoeff(), 1e-30);
    ReferenceMaterial reference;
    reference.lambda0 = 0.7;
    reference.mu0 = 1.3;
    reference.setHourglassParameters(0.1, 0.45);
    const Eigen::Matrix3cd k = hourglassTensor(reference, xi, h);
    const Eigen::Matrix3cd expected = (4.0 / 3.0 * 0.45 + 4.0 / 9.0 * (0.1 + 0.45)) * Eigen::Matrix3cd::Identity();
    EXPECT_LT((k - expected).cwiseAbs().maxCoeff(), 1e-15) << k;
    // The centre strain of the mode stays zero whatever the polarization.
    AxisFactors factors[3];
    for (int d = 0; d < 3; ++d)
        ElasticityLaplaceStokesBrinkmanImage::discreteWaveNumber(factors, xi[d], h[d], nullptr, 1, 7, true, d);
    const QuadratureRule centre, eight(2);
    Complex3 g[9];
    ElasticityLaplaceStokesBrinkmanImage::discreteGradientSymbols(7, factors, xi, h, centre, &eight, g);
    ComplexValue tau[6] = {{1, 0}, {0, 1}, {2, 0}, {0.5, 0}, {0, 0.3}, {1, 1}}, eps[6];
    discreteStrainFluctuation(reference, g, centre.weights.data(), 1, xi, tau, eps,
                              {g + 1, eight.weights.data(), eight.pointCount});
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ(eps[m], ComplexValue()) << m;
}

// -Delta0 and Omega0 of the continuous symbol G = i xi, xi = (1, 0, 0),
// lambda0 = mu0 = 1 (C0_xxxx = 3): a strain compatible with xi (xx, xy, xz)
// has no Delta0; yy gives Delta0_yyyy = 3 - 1/3 and Delta0_zzyy = 1 - 1/3;
// the transverse shear yz keeps mu0. Omega0 of a force along xi is
// C0 sym(G (x) u) with u = f / 3, across it u = f / mu0.
TEST(DiscreteGreenOperatorTest, Delta0AndOmega0OfTheContinuousSymbol)
{
    const StrainImage field(1, 1, 1, nullptr, nullptr, "E");
    ReferenceMaterial reference;
    reference.lambda0 = 1.0;
    reference.mu0 = 1.0;
    const double xi[3] = {1.0, 0.0, 0.0};
    const ComplexValue i(0.0, 1.0);
    const Complex3 g = {i, ComplexValue(), ComplexValue()};
    const double weight = 1.0;
    struct Delta0Case
    {
        int component;
        std::array<double, 6> expected;
    };
    const Delta0Case deltaCases[] = {
        {0, {0, 0, 0, 0, 0, 0}},
        {1, {0, -8.0 / 3.0, -2.0 / 3.0, 0, 0, 0}},
        {3, {0, 0, 0, -1, 0, 0}},
        {4, {0, 0, 0, 0, 0, 0}},
        {5, {0, 0, 0, 0, 0, 0}},
    };
    for (const Delta0Case& c : deltaCases) {
        ComplexValue block[6] = {};
        // A complex amplitude: real and imaginary parts go alike.
        block[c.component] = ComplexValue(1.0, -2.0);
        field.delta0AtFrequency(reference, &g, &weight, 1, xi, {}, block);
        for (int m = 0; m < 6; ++m)
            EXPECT_LT(std::abs(block[m] - c.expected[std::size_t(m)] * ComplexValue(1.0, -2.0)), 1e-15)
                << c.component << " " << m;
    }
    struct Omega0Case
    {
        Complex3 force;
        std::array<ComplexValue, 6> expected;
    };
    const Omega0Case omegaCases[] = {
        {{1.0, 0.0, 0.0}, {i, i / 3.0, i / 3.0, 0.0, 0.0, 0.0}},
        {{0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 0.0, 0.0, i}},
        {{0.0, 0.0, 2.0}, {0.0, 0.0, 0.0, 0.0, 2.0 * i, 0.0}},
    };
    for (const Omega0Case& c : omegaCases) {
        ComplexValue block[6];
        field.omega0AtFrequency(reference, &g, &weight, 1, xi, {}, c.force, block);
        for (int m = 0; m < 6; ++m)
            EXPECT_LT(std::abs(block[m] - c.expected[std::size_t(m)]), 1e-15) << m;
    }
    // A symbol that vanishes against xi has no Green term: -C0 eta and no
    // stress from a force.
    const Complex3 none{};
    ComplexValue eta[6] = {1.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    field.delta0AtFrequency(reference, &none, &weight, 1, xi, {}, eta);
    const double minusC0[6] = {-3.0, -1.0, -1.0, 0.0, 0.0, 0.0};
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ(eta[m], ComplexValue(minusC0[m])) << m;
    ComplexValue stress[6];
    field.omega0AtFrequency(reference, &none, &weight, 1, xi, {}, {1.0, 1.0, 1.0}, stress);
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ(stress[m], ComplexValue()) << m;
}

// Delta0 = C0 - C0 Gamma0 C0 with Gamma0 C0 Gamma0 = Gamma0 gives
// Delta0 S0 Delta0 = Delta0, and Omega0 of the divergence of tau is
// C0 (-Gamma0 tau), for every kind and its points at random frequencies.
TEST(DiscreteGreenOperatorTest, Delta0IsAProjectionAndOmega0ComposesTheGreenOperator)
{
    const StressImage field(1, 1, 1, nullptr, nullptr, "S");
    ReferenceMaterial reference;
    reference.lambda0 = 0.7;
    reference.mu0 = 1.3;
    const double h[3] = {1.0, 0.5, 2.0};
    const double pi = 3.141592653589793;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::uniform_int_distribution<int> index(-3, 3);
    const QuadratureRule hourglassRule(2);
    for (int kind = 0; kind <= 7; ++kind) {
        SCOPED_TRACE(kind);
        const QuadratureRule rule = kind == 6 ? QuadratureRule(2) : QuadratureRule();
        const std::uint64_t points = rule.pointCount;
        for (int sample = 0; sample < 10; ++sample) {
            double xi[3];
            for (int d = 0; d < 3; ++d)
                xi[d] = 2 * pi * index(random) / (8.0 * h[d]);
            if (xi[0] == 0 && xi[1] == 0 && xi[2] == 0)
                continue;
            AxisFactors factors[3];
            for (int d = 0; d < 3; ++d)
                ElasticityLaplaceStokesBrinkmanImage::discreteWaveNumber(factors, xi[d], h[d], nullptr, points, kind,
                                                                         true, d);
            std::vector<Complex3> g(points + hourglassRule.pointCount);
            const std::uint64_t entries = ElasticityLaplaceStokesBrinkmanImage::discreteGradientSymbols(
                kind, factors, xi, h, rule, &hourglassRule, g.data());
            HourglassPoints hourglass;
            if (entries > points)
                hourglass = {g.data() + points, hourglassRule.weights.data(), entries - points};
            const std::size_t size = 6 * points;
            std::vector<ComplexValue> eta(size), r(size), again(size), tau(size), eps(size), omega(size);
            for (std::size_t m = 0; m < size; ++m) {
                eta[m] = ComplexValue(value(random), value(random));
                tau[m] = ComplexValue(value(random), value(random));
            }
            r = eta;
            field.delta0AtFrequency(reference, g.data(), rule.weights.data(), points, xi, hourglass, r.data());
            // S0 of the stress -Delta0 eta, engineering shears out.
            const double volumetric =
                reference.lambda0 / (2 * reference.mu0 * (3 * reference.lambda0 + 2 * reference.mu0));
            for (std::uint64_t q = 0; q < points; ++q) {
                const ComplexValue* s = r.data() + 6 * q;
                const ComplexValue trace = s[0] + s[1] + s[2];
                for (int m = 0; m < 3; ++m)
                    again[6 * q + m] = s[m] / (2 * reference.mu0) - volumetric * trace;
                for (int m = 3; m < 6; ++m)
                    again[6 * q + m] = s[m] / reference.mu0;
            }
            field.delta0AtFrequency(reference, g.data(), rule.weights.data(), points, xi, hourglass, again.data());
            double scale = 0.0, worst = 0.0;
            for (std::size_t m = 0; m < size; ++m) {
                scale = std::max(scale, std::abs(r[m]));
                worst = std::max(worst, std::abs(again[m] + r[m]));
            }
            EXPECT_LE(worst, 1e-12 * std::max(scale, 1.0)) << "sample " << sample;

            // Omega0 (D tau) = C0 (-Gamma0 tau), D tau = -sum_q w_q conj(G_q) . tau_q.
            Complex3 f{};
            for (std::uint64_t q = 0; q < points; ++q) {
                const ComplexValue* t = tau.data() + 6 * q;
                const ComplexValue T[3][3] = {{t[0], t[5], t[4]}, {t[5], t[1], t[3]}, {t[4], t[3], t[2]}};
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b)
                        f[std::size_t(a)] -= rule.weights[q] * std::conj(g[q][std::size_t(b)]) * T[a][b];
            }
            field.omega0AtFrequency(reference, g.data(), rule.weights.data(), points, xi, hourglass, f, omega.data());
            discreteStrainFluctuation(reference, g.data(), rule.weights.data(), points, xi, tau.data(), eps.data(),
                                      hourglass);
            worst = 0.0;
            scale = 0.0;
            for (std::uint64_t q = 0; q < points; ++q) {
                ComplexValue c0eps[6];
                referenceStress(reference, eps.data() + 6 * q, c0eps);
                for (int m = 0; m < 6; ++m) {
                    scale = std::max(scale, std::abs(c0eps[m]));
                    worst = std::max(worst, std::abs(omega[6 * q + m] - c0eps[m]));
                }
            }
            EXPECT_LE(worst, 1e-12 * std::max(scale, 1.0)) << "sample " << sample;
        }
    }
}

TEST(DiscreteGreenOperatorTest, DeformationGradientRefusesDelta0AndOmega0)
{
    const DeformationGradientImage field(1, 1, 1, nullptr, nullptr, "F");
    const ReferenceMaterial reference;
    const double xi[3] = {1.0, 0.0, 0.0}, weight = 1.0;
    const Complex3 g{};
    ComplexValue block[6] = {};
    const auto message = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const FatalInputError& e) {
            EXPECT_EQ(e.exitCode(), 1);
            return std::string(e.what());
        }
        return std::string("no refusal");
    };
    EXPECT_EQ(message([&] { field.delta0AtFrequency(reference, &g, &weight, 1, xi, {}, block); }),
              "Delta0 operator should not be called for DeformationGradientImage");
    EXPECT_EQ(message([&] { field.omega0AtFrequency(reference, &g, &weight, 1, xi, {}, g, block); }),
              "Omega0 operator should not be called for DeformationGradientImage");
}

}  // namespace

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::test;

// The stored inverse systems of "G0" give the fields that the systems solved
// at every frequency give: each discretisation and filter, a two-phase grid
// whose first steps touch every frequency.
TEST(PrecalculatedGreenOperatorTest, StoredInverseSystemsGiveTheSolvedOnesFields)
{
    ASSERT_TRUE(initFftThreads());
    setFftThreadCount(3);
    struct Kind
    {
        const char* word;
        std::uint64_t rulePoints;
    };
    const Kind kinds[] = {{"ForwardDifference", 1}, {"CentralDifference", 1}, {"BackwardDifference", 1},
                          {"StaggeredGrid", 1},     {"TrilinearFE", 1},       {"Q1FE", 2}};
    const std::vector<double> load{0.01, -0.002, 0.003, 0.004, 0.0, 0.001};
    for (const Kind& kind : kinds)
        for (const char* filter : {"None", "Periodize", "NonConsistent"})
            for (const char* formulation : {"Strain", "Stress"}) {
                SCOPED_TRACE(::testing::Message() << kind.word << " " << filter << " " << formulation);
                const std::string deck = std::string("input:Scheme ") + kind.word + "\ninput:Filter " + filter +
                                         "\ninput:ProblemFormulation " + formulation + "\n";
                const auto solved = keywordsOf(deck);
                const auto stored = keywordsOf(deck + "input:Solution:PrecalculateG0 1\n");
                ASSERT_TRUE(stored->getPrecalculateG0());
                std::vector<double> fields[2];
                int n = 0;
                for (const KeyWordsTessaro* keywords : {solved.get(), stored.get()}) {
                    SchemeGrid grid(6, 5, 4);
                    for (std::uint64_t i = 0; i < 6; ++i)
                        for (std::uint64_t j = 0; j < 5; ++j)
                            for (std::uint64_t k = 0; k < 4; ++k)
                                grid.at(i, j, k) = (i * 5 + j * 3 + k * 7 + i * j) % 3 == 0 ? 1 : 0;
                    grid.laws.push_back(isotropic(1.0, 0.3));
                    grid.laws.push_back(isotropic(10.0, 0.2));
                    grid.finish(*keywords);
                    const auto rule = std::make_shared<QuadratureRule>(kind.rulePoints);
                    auto field = createSolutionField(formulation, 6, 5, 4, rule, rule, "E");
                    field->createPlans("Estimate");
                    for (int step = 0; step < 3; ++step)
                        field->linearSchemeStep(grid.context, load.data());
                    // The voxels' values: the rows' padding is no part of the field (a
                    // backward transform leaves its own values there, the nodal road,
                    // which never transforms the field, the earlier ones).
                    const FieldView view = field->pointView();
                    for (std::uint64_t i = 0; i < 6; ++i)
                        for (std::uint64_t j = 0; j < 5; ++j)
                            fields[n].insert(fields[n].end(), view.point(i, j, 0), view.point(i, j, 4));
                    ++n;
                }
                double largest = 0.0, scale = 0.0;
                for (std::size_t m = 0; m < fields[0].size(); ++m) {
                    largest = std::max(largest, std::abs(fields[0][m] - fields[1][m]));
                    scale = std::max(scale, std::abs(fields[0][m]));
                }
                EXPECT_GT(scale, 1e-3);
                EXPECT_LT(largest, 1e-14 * scale);
            }
}

// The steps of both formulations use the stored inverses when asked to: a
// corrupted store changes the next step's field.
TEST(PrecalculatedGreenOperatorTest, StepsReadTheStoredInverses)
{
    ASSERT_TRUE(initFftThreads());
    const std::vector<double> load{0.01, -0.002, 0.003, 0.004, 0.0, 0.001};
    for (const char* formulation : {"Strain", "Stress"}) {
        SCOPED_TRACE(formulation);
        const auto keywords = keywordsOf(std::string("input:Scheme CentralDifference\ninput:ProblemFormulation ") +
                                         formulation + "\ninput:Solution:PrecalculateG0 1\n");
        std::vector<double> fields[2];
        for (int corrupt = 0; corrupt < 2; ++corrupt) {
            SchemeGrid grid(6, 5, 4);
            for (std::uint64_t i = 0; i < 6; ++i)
                for (std::uint64_t j = 0; j < 5; ++j)
                    for (std::uint64_t k = 0; k < 4; ++k)
                        grid.at(i, j, k) = (i + 2 * j + k) % 3 == 0 ? 1 : 0;
            grid.laws.push_back(isotropic(1.0, 0.3));
            grid.laws.push_back(isotropic(10.0, 0.2));
            grid.finish(*keywords);
            const auto rule = std::make_shared<QuadratureRule>();
            auto field = createSolutionField(formulation, 6, 5, 4, rule, rule, "E");
            field->createPlans("Estimate");
            field->linearSchemeStep(grid.context, load.data());
            if (corrupt) {
                // The store of this grid and reference medium, as the step left it.
                const FieldView& store = precomputedGreenOperator(
                    *field, grid.context, GreenOperatorFormulation::SmallStrain,
                    [](const double*, const AxisFactors*, Eigen::Matrix3cd&) { return false; });
                for (std::uint64_t m = 0; m < store.size; ++m)
                    store.data[m] *= 1.5;
            }
            field->linearSchemeStep(grid.context, load.data());
            fields[corrupt].assign(field->data(), field->data() + field->size());
        }
        double largest = 0.0, scale = 0.0;
        for (std::size_t m = 0; m < fields[0].size(); ++m) {
            largest = std::max(largest, std::abs(fields[0][m] - fields[1][m]));
            scale = std::max(scale, std::abs(fields[0][m]));
        }
        EXPECT_GT(largest, 1e-3 * scale);
    }
}

// The closed-form operators of the difference schemes (SpecializeOperators)
// give every formulation the fields of the general operator: the strain and
// stress steps, the reflection of the polarization and eigenstrain steps and
// their coupled form (Alpha and Beta other than 2 and -2).
TEST(SpecializedGreenOperatorTest, SpecializedOperatorsGiveTheGeneralFields)
{
    ASSERT_TRUE(initFftThreads());
    const std::vector<double> load{0.01, -0.002, 0.003, 0.004, 0.0, 0.001};
    struct Formulation
    {
        const char* name;
        const char* keys;
    };
    const Formulation formulations[] = {
        {"Strain", ""},
        {"Stress", ""},
        {"Polarization", ""},
        {"Eigenstrain", ""},
        {"Polarization", "input:Solution:Alpha 1.5\ninput:Solution:Beta -1\n"},
        {"Eigenstrain", "input:Solution:Alpha 1.5\ninput:Solution:Beta -1\n"},
    };
    for (const char* scheme :
         {"ForwardDifference", "CentralDifference", "BackwardDifference", "StaggeredGrid", "TrilinearFE"})
        for (const Formulation& f : formulations) {
            const char* formulation = f.name;
            SCOPED_TRACE(::testing::Message() << scheme << " " << formulation << " " << f.keys);
            const std::string deck = std::string("input:Scheme ") + scheme + "\ninput:ProblemFormulation " +
                                     formulation + "\n" + f.keys;
            const auto general = keywordsOf(deck);
            const auto specialized = keywordsOf(deck + "input:Solution:SpecializeOperators 1\n");
            ASSERT_TRUE(specialized->getSpecializeOperators());
            ASSERT_EQ(specialized->hasDefaultAlphaBeta(), *f.keys == '\0');
            std::vector<double> fields[2];
            int n = 0;
            for (const KeyWordsTessaro* keywords : {general.get(), specialized.get()}) {
                SchemeGrid grid(6, 5, 4);
                for (std::uint64_t i = 0; i < 6; ++i)
                    for (std::uint64_t j = 0; j < 5; ++j)
                        for (std::uint64_t k = 0; k < 4; ++k)
                            grid.at(i, j, k) = (i * 5 + j * 3 + k * 7 + i * j) % 3 == 0 ? 1 : 0;
                grid.laws.push_back(isotropic(1.0, 0.3));
                grid.laws.push_back(isotropic(10.0, 0.2));
                grid.finish(*keywords);
                const auto rule = std::make_shared<QuadratureRule>();
                auto field = createSolutionField(formulation, 6, 5, 4, rule, rule, "E");
                field->createPlans("Estimate");
                for (int step = 0; step < 3; ++step)
                    field->linearSchemeStep(grid.context, load.data());
                fields[n++].assign(field->data(), field->data() + field->size());
            }
            double largest = 0.0, scale = 0.0;
            for (std::size_t m = 0; m < fields[0].size(); ++m) {
                largest = std::max(largest, std::abs(fields[0][m] - fields[1][m]));
                scale = std::max(scale, std::abs(fields[0][m]));
            }
            EXPECT_GT(scale, 1e-3);
            EXPECT_LT(largest, 1e-13 * scale);
        }
}

}  // namespace

namespace {

using namespace tessaro::fft;

// The operator at one frequency as the definitions give it, formed anew:
// every point's symbol by gradientSymbol (its own trigonometry), the
// acoustic tensor summed in complex arithmetic, the system solved by a
// full-pivot LU; -Gamma0 tau of a strain field, -Delta0 eta of a stress one;
// the filter's weights and aliases from their definition.
void referenceOperator(const ReferenceMaterial& r, const FilteredFrequency& frequency, std::uint64_t points,
                       bool strain, ComplexValue* block)
{
    const QuadratureRule& rule = *frequency.primary;
    const QuadratureRule* secondary = frequency.secondary;
    const int kind = frequency.kind;
    const auto tensor = [](double lambda, double mu, const Complex3* g, const double* w, std::uint64_t count) {
        Eigen::Matrix3cd k = Eigen::Matrix3cd::Zero();
        for (std::uint64_t q = 0; q < count; ++q) {
            ComplexValue gg = 0.0;
            for (int d = 0; d < 3; ++d)
                gg += std::conj(g[q][d]) * g[q][d];
            for (int i = 0; i < 3; ++i)
                for (int m = 0; m < 3; ++m)
                    k(i, m) += w[q] * (lambda * std::conj(g[q][i]) * g[q][m] + mu * std::conj(g[q][m]) * g[q][i] +
                                       (i == m ? mu * gg : 0.0));
        }
        return k;
    };
    const auto fluctuation = [&](const double* xi, const AxisFactors* f, ComplexValue* values) {
        std::vector<Complex3> g(points), hg;
        for (std::uint64_t q = 0; q < points; ++q)
            g[q] = gradientSymbol(kind, f, xi, frequency.h, rule.x[q], rule.y[q], rule.z[q]);
        Eigen::Matrix3cd K;
        if (kind == 7) {
            for (std::uint64_t q = 0; q < secondary->pointCount; ++q)
                hg.push_back(gradientSymbol(6, f, xi, frequency.h, secondary->x[q], secondary->y[q], secondary->z[q]));
            K = tensor(r.lambda0 - r.lambdaHourglass, r.mu0 - r.muHourglass, g.data(), rule.weights.data(), points) +
                tensor(r.lambdaHourglass, r.muHourglass, hg.data(), secondary->weights.data(), hg.size());
        } else {
            K = tensor(r.lambda0, r.mu0, g.data(), rule.weights.data(), points);
        }
        Eigen::Vector3cd force = Eigen::Vector3cd::Zero();
        double size = 0.0;
        for (std::uint64_t q = 0; q < points; ++q) {
            const ComplexValue* t = values + 6 * q;
            const ComplexValue T[3][3] = {{t[0], t[5], t[4]}, {t[5], t[1], t[3]}, {t[4], t[3], t[2]}};
            for (int i = 0; i < 3; ++i) {
                size += rule.weights[q] * std::norm(g[q][i]);
                for (int j = 0; j < 3; ++j)
                    force(i) -= rule.weights[q] * std::conj(g[q][j]) * T[i][j];
            }
        }
        if (!(size > 1e-20 * (xi[0] * xi[0] + xi[1] * xi[1] + xi[2] * xi[2]))) {
            std::fill(values, values + 6 * points, ComplexValue());
            return;
        }
        const Eigen::Vector3cd u = K.fullPivLu().solve(force);
        for (std::uint64_t q = 0; q < points; ++q) {
            const Complex3& G = g[q];
            ComplexValue* e = values + 6 * q;
            e[0] = G[0] * u(0);
            e[1] = G[1] * u(1);
            e[2] = G[2] * u(2);
            e[3] = G[1] * u(2) + G[2] * u(1);
            e[4] = G[0] * u(2) + G[2] * u(0);
            e[5] = G[0] * u(1) + G[1] * u(0);
        }
    };
    const auto evaluate = [&](const double* xi, const AxisFactors* f, ComplexValue* values) {
        if (strain) {
            fluctuation(xi, f, values);
            return;
        }
        std::vector<ComplexValue> tau(6 * points), eps(6 * points);
        for (std::uint64_t q = 0; q < points; ++q)
            referenceStress(r, values + 6 * q, tau.data() + 6 * q);
        eps = tau;
        fluctuation(xi, f, eps.data());
        for (std::uint64_t q = 0; q < points; ++q) {
            ComplexValue ceps[6];
            referenceStress(r, eps.data() + 6 * q, ceps);
            for (int m = 0; m < 6; ++m)
                values[6 * q + m] = -tau[6 * q + m] - ceps[m];
        }
    };
    // The filters: the weights' product scales the frequency's own term;
    // the aliased filter adds the seven shifts by -N, each at the wave
    // vector of the shifted index and weighted with the base index's
    // cosine factors of that shift.
    const std::size_t count = 6 * points;
    const std::vector<ComplexValue> original(block, block + count);
    evaluate(frequency.xi, frequency.factors, block);
    if (frequency.filter == 0)
        return;
    double own = 1.0;
    for (int d = 0; d < 3; ++d)
        own *= frequency.filter == 1
                   ? ElasticityLaplaceStokesBrinkmanImage::sincSquaredWeight(frequency.size[d], frequency.index[d])
                   : ElasticityLaplaceStokesBrinkmanImage::cosSquaredWeight(frequency.size[d], frequency.index[d], 0);
    for (std::size_t m = 0; m < count; ++m)
        block[m] *= own;
    if (frequency.filter != 2)
        return;
    for (int shifts = 1; shifts < 8; ++shifts) {
        double xi[3], weight = 1.0;
        AxisFactors f[3];
        for (int d = 0; d < 3; ++d) {
            const int shift = (shifts >> d) & 1 ? -1 : 0;
            const std::int64_t n = frequency.size[d], k = frequency.index[d];
            xi[d] = shift == 0 ? frequency.xi[d]
                               : 2 * 3.141592653589793 *
                                     double(ElasticityLaplaceStokesBrinkmanImage::signedFrequency(k - n, n)) /
                                     (double(n) * frequency.h[d]);
            ElasticityLaplaceStokesBrinkmanImage::discreteWaveNumber(f, xi[d], frequency.h[d], nullptr, 0, kind, true,
                                                                     d);
            weight *= ElasticityLaplaceStokesBrinkmanImage::cosSquaredWeight(n, k, shift);
        }
        std::vector<ComplexValue> alias = original;
        evaluate(xi, f, alias.data());
        for (std::size_t m = 0; m < count; ++m)
            block[m] += weight * alias[m];
    }
}

// The general operator on a whole field in Fourier space gives at every
// coefficient the operator formed anew at its frequency: every kind (the
// continuous one with a filter, where it takes this road), the three
// filters, both formulations, odd and even extents (their Nyquist planes
// included) and unequal voxel lengths, on random coefficients; on each of
// its roads: solved per frequency, the closed forms of the difference
// schemes (SpecializeOperators, no filter; the other cases fall through to
// the general operator) and the stored inverse systems (PrecalculateG0,
// which the aliased filter's shifted frequencies do not use).
TEST(DiscreteGreenOperatorTest, FieldOperatorMatchesTheOperatorFormedPerFrequency)
{
    const auto solved = tessaro::fft::test::keywordsOf("");
    const auto closedForms = tessaro::fft::test::keywordsOf("input:Solution:SpecializeOperators 1\n");
    const auto stored = tessaro::fft::test::keywordsOf("input:Solution:PrecalculateG0 1\n");
    ASSERT_TRUE(closedForms->getSpecializeOperators());
    ASSERT_TRUE(stored->getPrecalculateG0());
    const KeyWordsTessaro* const roads[] = {solved.get(), closedForms.get(), stored.get()};
    const char* const roadNames[] = {"solved", "closed forms", "stored"};
    ASSERT_TRUE(initFftThreads());
    setFftThreadCount(3);
    ReferenceMaterial reference;
    reference.lambda0 = 0.7;
    reference.mu0 = 1.3;
    reference.setHourglassParameters(0.1, 0.4);
    const double pi = 3.141592653589793;
    struct Grid
    {
        std::uint64_t n[3];
    };
    const Grid grids[] = {{{6, 5, 4}}, {{3, 4, 7}}};
    std::mt19937 random(23);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    // The operator on one field: the road's keywords, the kind, the filter,
    // the formulation, the grid and the Gauss points per direction of the
    // primary rule (1: the voxel centre).
    const auto check = [&](const KeyWordsTessaro* road, int kind, int filter, bool strain, const Grid& grid,
                           int gauss) {
        const auto primary = gauss == 1 ? std::make_shared<QuadratureRule>() : std::make_shared<QuadratureRule>(gauss);
        const auto secondary = std::make_shared<QuadratureRule>(2);
        std::unique_ptr<StrainStressImage> field;
        if (strain)
            field = std::make_unique<StrainImage>(grid.n[0], grid.n[1], grid.n[2], primary, secondary, "E");
        else
            field = std::make_unique<StressImage>(grid.n[0], grid.n[1], grid.n[2], primary, secondary, "E");
        SchemeContext context;
        context.reference = reference;
        context.greenOperatorType = kind;
        context.filterType = filter;
        context.lengths.h[0] = 1.0;
        context.lengths.h[1] = 0.5;
        context.lengths.h[2] = 2.0;
        context.keywords = road;
        FieldView view = field->pointView();
        for (std::uint64_t m = 0; m < field->size(); ++m)
            field->data()[m] = value(random);
        const std::vector<double> before(field->data(), field->data() + field->size());
        if (!applySpecializedGreenOperator(*field, view, context, strain))
            ElasticityLaplaceStokesBrinkmanImage::applyGreenOperatorLarge(*field, view, context, strain);
        const std::uint64_t points = primary->pointCount;
        double largest = 0.0, scale = 0.0;
        for (std::uint64_t i = 0; i < grid.n[0]; ++i)
            for (std::uint64_t j = 0; j < grid.n[1]; ++j)
                for (std::uint64_t kc = 0; kc < view.fourierColumns(); ++kc) {
                    const std::size_t at = std::size_t(view.coefficient(i, j, kc) - field->data());
                    std::vector<ComplexValue> expected(6 * points);
                    for (std::size_t m = 0; m < expected.size(); ++m)
                        expected[m] = {before[at + 2 * m], before[at + 2 * m + 1]};
                    if (i + j + kc == 0) {
                        // The zero frequency is left alone.
                    } else if (kind == 0 && unpairedNyquist(view, i, j, kc)) {
                        std::fill(expected.begin(), expected.end(), ComplexValue());
                    } else {
                        const std::uint64_t index[3] = {i, j, kc};
                        double xi[3];
                        AxisFactors factors[3];
                        FilteredFrequency frequency;
                        for (int d = 0; d < 3; ++d) {
                            const std::int64_t nd = std::int64_t(grid.n[d]);
                            const std::int64_t k = std::int64_t(index[d]);
                            xi[d] = 2 * pi * double(k < nd - nd / 2 ? k : k - nd) / (double(nd) * context.lengths.h[d]);
                            ElasticityLaplaceStokesBrinkmanImage::discreteWaveNumber(
                                factors, xi[d], context.lengths.h[d], nullptr, 0, kind, true, d);
                            frequency.size[d] = nd;
                            frequency.index[d] = k;
                        }
                        frequency.xi = xi;
                        frequency.h = context.lengths.h;
                        frequency.factors = factors;
                        frequency.kind = kind;
                        frequency.filter = filter;
                        frequency.primary = primary.get();
                        frequency.secondary = secondary.get();
                        referenceOperator(reference, frequency, points, strain, expected.data());
                    }
                    for (std::size_t m = 0; m < expected.size(); ++m) {
                        const ComplexValue got(field->data()[at + 2 * m], field->data()[at + 2 * m + 1]);
                        largest = std::max(largest, std::abs(got - expected[m]));
                        scale = std::max(scale, std::abs(expected[m]));
                    }
                }
        EXPECT_GT(scale, 0.1);
        EXPECT_LT(largest, 1e-12 * scale);
    };
    for (int road = 0; road < 3; ++road)
        for (int kind = 0; kind <= 7; ++kind)
            for (int filter = 0; filter <= 2; ++filter)
                for (bool strain : {true, false})
                    for (const Grid& grid : grids) {
                        if (kind == 0 && filter == 0)
                            continue;  // the closed form's road
                        // The eight-point rule for the vertex kind; the closed
                        // forms' kinds with the centre and with eight points,
                        // which share one displacement.
                        const int fewest = kind == 6 ? 2 : 1, most = kind >= 1 && kind <= 6 ? 2 : 1;
                        for (int gauss = fewest; gauss <= most; ++gauss) {
                            SCOPED_TRACE(::testing::Message()
                                         << roadNames[road] << " kind " << kind << " filter " << filter
                                         << (strain ? " strain " : " stress ") << grid.n[0] << grid.n[1] << grid.n[2]
                                         << " Gauss " << gauss);
                            check(roads[road], kind, filter, strain, grid, gauss);
                        }
                    }
}

}  // namespace

// The gradient symbol of every kind at one frequency against its closed
// form: the continuous kinds (0, and 8 alike) give i xi, the difference
// kinds their factors (1 and 3 with the real part negated), the centred
// element -2 sin W P + 2i cos W P.
TEST(DiscreteGreenOperatorTest, GradientSymbolsOfEachKindHaveTheirClosedForm)
{
    const double xi[3] = {0.7, -1.9, 0.4}, h[3] = {1.0, 0.5, 2.0};
    const QuadratureRule centre;
    for (int kind : {0, 1, 2, 3, 4, 5, 8}) {
        SCOPED_TRACE(kind);
        AxisFactors f[3];
        for (int d = 0; d < 3; ++d)
            ElasticityLaplaceStokesBrinkmanImage::discreteWaveNumber(f, xi[d], h[d], nullptr, 1, kind, true, d);
        ComplexValue expected[3];
        const double w = (xi[0] * h[0] + xi[1] * h[1] + xi[2] * h[2]) / 2.0;
        for (int d = 0; d < 3; ++d) {
            const double re = 1.0 - std::cos(xi[d] * h[d]), im = std::sin(xi[d] * h[d]) / h[d];
            switch (kind) {
            case 0:
            case 8: expected[d] = {0.0, xi[d]}; break;
            case 1:
            case 3: expected[d] = {(kind == 1 ? re : -re) / h[d], im}; break;
            case 2: expected[d] = {0.0, im}; break;
            case 4: expected[d] = {-re / h[d], im}; break;
            case 5: {
                double p = std::sin(xi[d] * h[d] / 2.0) / h[d];
                for (int e = 0; e < 3; ++e)
                    if (e != d)
                        p *= std::cos(xi[e] * h[e] / 2.0);
                expected[d] = {-2.0 * std::sin(w) * p, 2.0 * std::cos(w) * p};
                break;
            }
            }
        }
        Complex3 g{};
        g[0] = g[1] = g[2] = ComplexValue(5.0, 5.0);
        ElasticityLaplaceStokesBrinkmanImage::discreteGradientSymbols(kind, f, xi, h, centre, nullptr, &g);
        for (int d = 0; d < 3; ++d)
            EXPECT_LT(std::abs(g[std::size_t(d)] - expected[d]), 1e-14) << "component " << d;
    }
    // A kind without a symbol (9 among them) writes no entry.
    for (int kind : {9, 10, -1}) {
        AxisFactors f[3];
        Complex3 g{};
        g[0] = g[1] = g[2] = ComplexValue(5.0, 5.0);
        EXPECT_EQ(ElasticityLaplaceStokesBrinkmanImage::discreteGradientSymbols(kind, f, xi, h, centre, nullptr, &g),
                  0u)
            << kind;
        for (int d = 0; d < 3; ++d)
            EXPECT_EQ(g[std::size_t(d)], ComplexValue(5.0, 5.0)) << kind << " component " << d;
    }
}
