#include "tools/fftsolver/fields/DiscreteGreenOperator.h"

#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/materials/QuadratureRule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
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

// The operator is a projection in the energy of the reference medium:
// with eps = -Gamma tau, applying it to C0 eps gives -eps (Gamma C0 Gamma =
// Gamma), for every kind at random frequencies and polarizations; the
// eight-point element kind as well.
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
    for (int kind = 0; kind <= 6; ++kind) {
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
                axisFactors(factors, xi[d], h[d], nullptr, rule.pointCount, kind, true, d);
            std::vector<Complex3> g(rule.pointCount);
            for (std::uint64_t q = 0; q < rule.pointCount; ++q)
                g[q] = gradientSymbol(kind, factors, xi, h, rule.x[q], rule.y[q], rule.z[q]);
            const std::size_t size = 6 * rule.pointCount;
            std::vector<ComplexValue> tau(size), eps(size), again(size), stress(size);
            for (auto& t : tau)
                t = ComplexValue(value(random), value(random));
            discreteStrainFluctuation(reference, g.data(), rule.weights.data(), rule.pointCount, xi, tau.data(),
                                      eps.data());
            for (std::uint64_t q = 0; q < rule.pointCount; ++q)
                referenceStress(reference, eps.data() + 6 * q, stress.data() + 6 * q);
            discreteStrainFluctuation(reference, g.data(), rule.weights.data(), rule.pointCount, xi, stress.data(),
                                      again.data());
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
    basicGreenOperator(reference.record(), xi, closed);
    for (int m = 0; m < 6; ++m)
        EXPECT_LT(std::abs(eps[m] - closed[m]), 1e-13) << m;
}

}  // namespace
