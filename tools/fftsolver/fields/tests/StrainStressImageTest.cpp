#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"

#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tessaro::fft {
namespace {

using test::isotropic;
using test::keywordsOf;
using test::SchemeGrid;

// The stress field's reference for linear isotropic laws is (2 - alpha) /
// (2 d), d the largest compliance eigenvalue; alpha counts only with the
// Tikhonov flag, so alpha = 2 without it cannot make mu0 zero.
TEST(StrainStressImageTest, StressReferenceUsesAlphaOnlyWithTikhonov)
{
    // Compliance eigenvalues of an isotropic law: 1/(2 mu) and 1/(3 K).
    const double e[2] = {1.0, 10.0}, nu = 0.25;
    double d = 0.0;
    for (double modulus : e) {
        const double mu = modulus / (2 * (1 + nu)), k = modulus / (3 * (1 - 2 * nu));
        d = std::max({d, 1 / (2 * mu), 1 / (3 * k)});
    }
    const struct
    {
        const char* keys;
        double mu0;
    } cases[] = {
        {"", 1 / d},
        {"input:TikhonovRegularizationAlpha 2\n", 1 / d},
        {"input:TikhonovRegularizationAlpha 1\n", 1 / d},
        {"input:TikhonovRegularization 1\ninput:TikhonovRegularizationAlpha 1\n",
         1 / (2 * d)},
    };
    for (const auto& c : cases) {
        const auto keywords = keywordsOf(std::string(c.keys) + "input:ProblemFormulation Stress\n"
                                                               "input:PrimaryUnknown Stress\n");
        const bool alphaGiven = std::string(c.keys).find("Alpha") != std::string::npos;
        ASSERT_EQ(keywords->getTikhonovRegularizationAlpha() != 0.0, alphaGiven) << c.keys;
        SchemeGrid g(2, 1, 1);
        g.at(1, 0, 0) = 1;
        g.laws.push_back(isotropic(e[0], nu));
        g.laws.push_back(isotropic(e[1], nu));
        g.finish(*keywords);
        EXPECT_NEAR(g.context.reference.mu0, c.mu0, 1e-12 * c.mu0) << c.keys;
        EXPECT_NEAR(g.context.reference.bulk0, 2 * c.mu0 / 3, 1e-12 * c.mu0) << c.keys;
    }
}

}  // namespace
}  // namespace tessaro::fft
