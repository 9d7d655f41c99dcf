#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"

#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace tessaro::fft {
namespace {

using test::isotropic;
using test::keywordsOf;
using test::SchemeGrid;

// C0 with lambda0 = mu0 = 1 on engineering shears; S0 takes the stress back.
TEST(StrainStressImageTest, ReferenceTensorsOfTheTwoFieldsAreInverse)
{
    auto rule = std::make_shared<QuadratureRule>();
    const StrainImage strain(1, 1, 1, rule, rule, "E");
    const StressImage stress(1, 1, 1, rule, rule, "S");
    ReferenceMaterial reference;
    reference.lambda0 = 1.0;
    reference.mu0 = 1.0;
    const double e[6] = {0.01, -0.002, 0.003, 0.004, -0.005, 0.006};
    const double sigma[6] = {0.031, 0.007, 0.017, 0.004, -0.005, 0.006};
    double out[6], back[6], again[6];
    strain.referenceMaterialResponseAtVoxel(reference, e, out);
    stress.referenceMaterialResponseAtVoxel(reference, out, back);
    SchemeContext context;
    strain.referenceDualValueAtVoxel(context, 0, reference, e, again);
    for (int m = 0; m < 6; ++m) {
        EXPECT_NEAR(out[m], sigma[m], 1e-15) << m;
        EXPECT_NEAR(back[m], e[m], 1e-15) << m;
        EXPECT_EQ(again[m], out[m]) << m;
    }
}

// The strain field keeps the stress-controlled load components, the stress
// field the strain-controlled ones.
TEST(StrainStressImageTest, LoadMaskKeepsTheComponentsTheFieldControls)
{
    auto rule = std::make_shared<QuadratureRule>();
    const StrainImage strain(1, 1, 1, rule, rule, "E");
    const StressImage stress(1, 1, 1, rule, rule, "S");
    const struct
    {
        const char* keys;
        std::array<double, 6> strainKeeps, stressKeeps;
    } cases[] = {
        {"input:ProblemFormulation Mixed\ninput:StrainList XX\n", {0, 2, 3, 4, 5, 6}, {1, 0, 0, 0, 0, 0}},
        {"input:ProblemFormulation Mixed\ninput:StrainList YY,XY\n", {1, 0, 3, 4, 5, 0}, {0, 2, 0, 0, 0, 6}},
        {"input:ProblemFormulation Strain\n", {0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6}},
        {"input:ProblemFormulation Stress\n", {1, 2, 3, 4, 5, 6}, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto keywords = keywordsOf(c.keys);
        std::array<double, 6> a{1, 2, 3, 4, 5, 6}, b = a;
        strain.applyLoadComponentMask(*keywords, a.data());
        stress.applyLoadComponentMask(*keywords, b.data());
        EXPECT_EQ(a, c.strainKeeps) << c.keys;
        EXPECT_EQ(b, c.stressKeeps) << c.keys;
    }
}

// Tikhonov terms on 2 voxels, the second of a nonlinear law: its values (plus
// the companion's) less the target in the stress-controlled components,
// times alpha / 2; nothing without the flag.
TEST(StrainStressImageTest, TikhonovTermsSumTheNonlinearVoxelsOnce)
{
    const std::string mixed =
        "input:ProblemFormulation Mixed\ninput:StrainList XX\ninput:TikhonovRegularizationAlpha 0.5\n";
    const double target[6] = {0.5, 0.1, 0.2, 0.3, 0.4, 0.5};
    for (const bool flag : {true, false}) {
        const auto keywords = keywordsOf((flag ? "input:TikhonovRegularization 1\n" : "") + mixed);
        SchemeGrid g(2, 1, 1);
        g.at(1, 0, 0) = 1;
        g.laws.push_back(isotropic(1.0, 0.25));
        g.laws.push_back(isotropic(10.0, 0.25));
        g.finish(*keywords);
        g.context.keywords = keywords.get();
        g.context.lawStorage[1].linear = false;
        auto rule = std::make_shared<QuadratureRule>();
        StrainImage field(2, 1, 1, rule, rule, "E");
        StrainImage companion(2, 1, 1, rule, rule, "EHat");
        for (std::uint64_t m = 0; m < 6; ++m) {
            field.valueAt(0, m, 0, 0, 0) = 100.0;
            field.valueAt(0, m, 1, 0, 0) = 0.1 * double(m + 1);
            companion.valueAt(0, m, 1, 0, 0) = 0.01 * double(m + 1);
        }
        double out[6], out2[6];
        field.prepareLoadCase(g.context, target, out);
        field.prepareLoadCase2(companion, g.context, target, out2);
        for (std::size_t m = 0; m < 6; ++m) {
            const double v = 0.1 * double(m + 1), c = 0.01 * double(m + 1);
            const bool counted = flag && m != 0;
            EXPECT_NEAR(out[m], counted ? (v - target[m]) * 0.25 : 0.0, 1e-15) << flag << " " << m;
            EXPECT_NEAR(out2[m], counted ? (v + c - target[m]) * 0.25 : 0.0, 1e-15) << flag << " " << m;
        }
    }
}

}  // namespace
}  // namespace tessaro::fft
