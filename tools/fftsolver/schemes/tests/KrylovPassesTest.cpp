#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/materials/QuadratureRule.h"
#include "tools/fftsolver/schemes/KrylovFrame.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using namespace tessaro::fft;

std::vector<double> valuesOf(ElasticityHyperelasticityImage& f)
{
    return std::vector<double>(f.data(), f.data() + f.size());
}

void fillRandom(ElasticityHyperelasticityImage& f, std::mt19937& random)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (std::uint64_t e = 0; e < f.size(); ++e)
        f.data()[e] = u(random);
}

// The BiCGSTAB passes give the bits of the single operations they replace
// (the sums in their order, the updates with their roundings, the step
// times taken over as assignment takes them), on one and on eight points
// per voxel, odd and even extents.
TEST(KrylovPassesTest, FusedPassesGiveTheBitsOfTheSingleOperations)
{
    const SchemeContext context;
    const KrylovVectors v(context);
    std::mt19937 random(17);
    for (std::uint64_t order : {0, 2})
        for (const auto& n : std::vector<std::array<std::uint64_t, 3>>{{3, 4, 5}, {4, 3, 6}}) {
            auto rule = order == 0 ? std::make_shared<QuadratureRule>() : std::make_shared<QuadratureRule>(order);
            std::vector<std::unique_ptr<StrainImage>> f;
            for (int k = 0; k < 8; ++k) {
                f.push_back(std::make_unique<StrainImage>(n[0], n[1], n[2], rule, rule, "f"));
                fillRandom(*f.back(), random);
            }
            StrainImage &x = *f[0], &p = *f[1], &s = *f[2], &r = *f[3], &as = *f[4], &shadow = *f[5], &x2 = *f[6],
                        &r2 = *f[7];
            s.updateElasticity(0.5, 1.5);
            double sums[4];
            ASSERT_TRUE(v.reductions({{&as, &shadow}, {&p, &s}}, {&r, &as}, sums));
            EXPECT_EQ(sums[0], as.totalWeightedInnerProduct(shadow));
            EXPECT_EQ(sums[1], p.totalWeightedInnerProduct(s));
            EXPECT_EQ(sums[2], r.totalWeightedComponentSum());
            EXPECT_EQ(sums[3], as.totalWeightedComponentSum());

            // s2 = s + a as, the plain way into x2, the fused way into r2.
            x2 = s;
            x2.addScaled(as, -0.375);
            ASSERT_TRUE(v.sumInto(r2, s, -0.375, as));
            EXPECT_EQ(valuesOf(r2), valuesOf(x2));
            double start = 0.0, end = 0.0;
            r2.getStepTimes(start, end);
            EXPECT_EQ(end, 1.5);

            // x += a p + b s, r = s - b as, <r, shadow>.
            x2 = x;
            for (std::uint64_t e = 0; e < x2.size(); ++e)
                x2.data()[e] += 0.25 * p.data()[e] + 0.625 * s.data()[e];
            r2 = s;
            r2.addScaled(as, -0.625);
            const double rho = r2.totalWeightedInnerProduct(shadow);
            double fused = 0.0;
            ASSERT_TRUE(v.stabilisedUpdate(x, p, 0.25, s, 0.625, r, as, shadow, fused));
            EXPECT_EQ(valuesOf(x), valuesOf(x2));
            EXPECT_EQ(valuesOf(r), valuesOf(r2));
            EXPECT_EQ(fused, rho);
            r.getStepTimes(start, end);
            EXPECT_EQ(start, 0.5);
        }
}

// Fields of another layout are left to the single operations.
TEST(KrylovPassesTest, FieldsOfAnotherLayoutAreNotFused)
{
    const SchemeContext context;
    const KrylovVectors v(context);
    auto rule = std::make_shared<QuadratureRule>();
    StrainImage a(3, 4, 5, rule, rule, "a"), b(3, 4, 5, rule, rule, "b"), c(5, 4, 3, rule, rule, "c");
    a.assignScalar(1.0);
    const std::vector<double> before = valuesOf(a);
    double sums[2] = {-1.0, -1.0};
    EXPECT_FALSE(v.reductions({{&a, &c}}, {&b}, sums));
    EXPECT_FALSE(v.sumInto(a, b, 2.0, c));
    double rr = 0.0;
    EXPECT_FALSE(v.stabilisedUpdate(a, b, 1.0, b, 1.0, b, b, c, rr));
    EXPECT_EQ(valuesOf(a), before);
    EXPECT_EQ(sums[0], -1.0);
}

}  // namespace
