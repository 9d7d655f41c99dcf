#include "tools/fftsolver/fields/DiscreteGreenOperator.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/NodalGreenOperator.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/kernels/FftPlans.h"
#include "tools/fftsolver/kernels/NodalRowKernels.h"
#include "tools/fftsolver/materials/QuadratureRule.h"
#include "tools/fftsolver/schemes/KrylovFrame.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::test;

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

// The end of a conjugate-gradient iteration in two passes gives the bits of
// addScaled, inner, combine and the Simple test's measure, on one and eight
// points per voxel, odd and even extents, with and without the measure, on
// one thread and on four (blocks of unequal length, one thread without a
// slice): every slice once, the sums in slice order.
TEST(KrylovPassesTest, ConjugateGradientStepsGiveTheBitsOfTheSingleOperations)
{
    ASSERT_TRUE(initFftThreads());
    const SchemeContext context;
    const KrylovVectors v(context);
    std::mt19937 random(41);
    for (std::uint64_t order : {0, 2})
        for (const auto& n : std::vector<std::array<std::uint64_t, 3>>{{3, 4, 5}, {4, 3, 6}, {11, 2, 3}})
            for (int threads : {1, 4})
            for (const bool measure : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "order " << order << ", " << n[0] << "x" << n[1] << "x" << n[2]
                                                  << ", " << threads << " threads" << (measure ? ", measured" : ""));
                setFftThreadCount(threads);
                auto rule = order == 0 ? std::make_shared<QuadratureRule>() : std::make_shared<QuadratureRule>(order);
                std::vector<std::unique_ptr<StrainImage>> f;
                for (int k = 0; k < 7; ++k) {
                    f.push_back(std::make_unique<StrainImage>(n[0], n[1], n[2], rule, rule, "f"));
                    fillRandom(*f.back(), random);
                }
                StrainImage &x = *f[0], &p = *f[1], &r = *f[2], &w = *f[3], &x2 = *f[4], &p2 = *f[5], &r2 = *f[6];
                x2 = x;
                p2 = p;
                r2 = r;
                const double alpha = -0.4375, rho = 1.75;
                v.addScaled(x2, p2, alpha);
                v.addScaled(r2, w, alpha);
                const double rr = v.inner(r2, r2), beta = rr / rho;
                v.combine(p2, beta, r2, -1.0);
                ASSERT_TRUE(x2.distanceIsComponentSum());
                const double distance = x2.squaredDistanceFromZeroLoad();

                double fusedRr = 0.0, fusedBeta = 0.0, squares = -1.0;
                ASSERT_TRUE(
                    v.conjugateGradientSteps(x, p, r, w, alpha, rho, fusedRr, fusedBeta, measure ? &squares : nullptr));
                EXPECT_EQ(valuesOf(x), valuesOf(x2));
                EXPECT_EQ(valuesOf(r), valuesOf(r2));
                EXPECT_EQ(valuesOf(p), valuesOf(p2));
                EXPECT_EQ(fusedRr, rr);
                EXPECT_EQ(fusedBeta, beta);
                EXPECT_EQ(squares, measure ? distance : -1.0);
            }
    setFftThreadCount(3);
}

// The Basic step applies the backward transform's 1/N in its operator pass
// (and to the means it writes). Against the polarization of a random field
// on a random two-phase grid taken through forward transform, closed-form
// operator, means and the normalised backward transform: the bits on
// extents of powers of two, round-off elsewhere (odd and even extents);
// strain and stress fields, the homogeneous step and a loaded one.
TEST(KrylovPassesTest, BasicStepWithItsScalingInTheOperatorPass)
{
    struct Case {
        const char* formulation;
        std::array<std::uint64_t, 3> n;
        bool bits;
    };
    const Case cases[] = {{"Strain", {8, 4, 2}, true},
                          {"Strain", {5, 6, 3}, false},
                          {"Stress", {4, 8, 8}, true},
                          {"Stress", {6, 5, 7}, false}};
    std::mt19937 random(23);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const double load[6] = {0.01, -0.002, 0.003, 0.001, 0.0, -0.004};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.formulation) + " " + std::to_string(c.n[0]) + "x" + std::to_string(c.n[1]) +
                     "x" + std::to_string(c.n[2]));
        const std::string f = c.formulation;
        const auto keywords = keywordsOf("input:PrimaryUnknown " + f + "\ninput:ProblemFormulation " + f + "\n");
        SchemeGrid grid(c.n[0], c.n[1], c.n[2]);
        for (unsigned char& colour : grid.colours)
            colour = u(random) > 0.4 ? 1 : 0;
        grid.laws.push_back(isotropic(1.0, 0.3));
        grid.laws.push_back(isotropic(10.0, 0.2));
        grid.finish(*keywords);
        const SchemeContext& context = grid.context;
        auto source = grid.field(*keywords);
        for (std::uint64_t i = 0; i < c.n[0]; ++i)
            for (std::uint64_t j = 0; j < c.n[1]; ++j)
                for (std::uint64_t k = 0; k < c.n[2]; ++k)
                    for (std::uint64_t m = 0; m < 6; ++m)
                        source->valueAt(0, m, i, j, k) = u(random);

        for (const bool loaded : {false, true}) {
            SCOPED_TRACE(loaded ? "loaded" : "homogeneous");
            // The reference: law response less the reference medium's, then
            // the steps one by one.
            auto field = grid.field(*keywords);
            auto* expected = dynamic_cast<StrainStressImage*>(field.get());
            ASSERT_NE(expected, nullptr);
            *field = *source;
            expected->applyMaterialLaw(context);
            for (std::uint64_t i = 0; i < c.n[0]; ++i)
                for (std::uint64_t j = 0; j < c.n[1]; ++j)
                    for (std::uint64_t k = 0; k < c.n[2]; ++k) {
                        double in[6], q[6];
                        for (std::uint64_t m = 0; m < 6; ++m)
                            in[m] = source->valueAt(0, m, i, j, k);
                        expected->referenceMaterialResponseAtVoxel(context.reference, in, q);
                        for (std::uint64_t m = 0; m < 6; ++m)
                            expected->valueAt(0, m, i, j, k) -= q[m];
                    }
            expected->forwardFFT();
            const double zero[6] = {};
            const std::vector<double> means = expected->readMacroscopicLoad(context, loaded ? load : zero);
            FieldView view = expected->pointView();
            expected->specializedOperatorPath(context, view);
            expected->setMeanValue(0, means.data());
            expected->backwardFFT();

            auto fused = grid.field(*keywords);
            if (loaded) {
                *fused = *source;
                fused->linearSchemeStep(context, load);
            } else {
                fused->applyLinearSchemeStepHomogeneous(context, *source);
            }
            double largest = 0.0, difference = 0.0;
            bool same = true;
            for (std::uint64_t i = 0; i < c.n[0]; ++i)
                for (std::uint64_t j = 0; j < c.n[1]; ++j)
                    for (std::uint64_t k = 0; k < c.n[2]; ++k)
                        for (std::uint64_t m = 0; m < 6; ++m) {
                            const double e = expected->valueAt(0, m, i, j, k), g = fused->valueAt(0, m, i, j, k);
                            same = same && e == g;
                            largest = std::max(largest, std::fabs(e));
                            difference = std::max(difference, std::fabs(e - g));
                        }
            EXPECT_GT(largest, 0.1);
            if (c.bits)
                EXPECT_TRUE(same) << "largest difference " << difference;
            else
                EXPECT_LE(difference, 1e-14 * largest);
        }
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
    double beta = 0.0;
    EXPECT_FALSE(v.conjugateGradientSteps(a, b, b, c, 1.0, 1.0, rr, beta));
    EXPECT_EQ(valuesOf(a), before);
    EXPECT_EQ(sums[0], -1.0);
}

}  // namespace

namespace tessaro::fft {
namespace {

// The trilinear strain step of a direction p with the conjugate-gradient
// image w = p - S'(p) and its sums formed in the step's last pass, the
// polarization formed inside the force pass: the bits of the in-place
// step (the polarization written as a field) and directionImage, on
// extents that leave threads without slices or with one, and rows that end
// a partial row block; and the transformed road's image to rounding, an
// answer of a road that shares no pass with the nodal one.
TEST(KrylovPassesTest, TrilinearStepImageInTheStepsLastPass)
{
    ASSERT_TRUE(initFftThreads());
    const auto keywords = keywordsOf("input:Scheme TrilinearFE\ninput:PrimaryUnknown Strain\n"
                                     "input:ProblemFormulation Strain\n");
    std::mt19937 random(31);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (const auto& n : std::vector<std::array<std::uint64_t, 3>>{{3, 18, 4}, {6, 17, 5}, {2, 3, 7}})
        for (int threads : {1, 4}) {
            SCOPED_TRACE(::testing::Message() << n[0] << "x" << n[1] << "x" << n[2] << ", " << threads
                                              << " threads");
            setFftThreadCount(threads);
            SchemeGrid grid(n[0], n[1], n[2]);
            for (unsigned char& colour : grid.colours)
                colour = u(random) > 0.3 ? 1 : 0;
            grid.laws.push_back(isotropic(1.0, 0.3));
            grid.laws.push_back(isotropic(50.0, 0.2));
            grid.finish(*keywords);
            const SchemeContext& context = grid.context;
            const KrylovVectors v(context);
            auto p = grid.field(*keywords);
            fillRandom(*p, random);
            auto inPlace = grid.field(*keywords), fused = grid.field(*keywords), transformed = grid.field(*keywords);
            for (auto* f : {inPlace.get(), fused.get(), transformed.get()})
                *f = *p;
            ASSERT_TRUE(NodalGreenOperator::fusesPolarization(*fused, context));

            inPlace->applyLinearSchemeStepHomogeneous(context);
            double expected[3];
            ASSERT_TRUE(v.directionImage(*inPlace, *p, expected));
            double sums[3];
            ASSERT_TRUE(v.homogeneousStepImage(*fused, *p, sums));
            EXPECT_EQ(valuesOf(*fused), valuesOf(*inPlace));
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(sums[c], expected[c]) << c;

            NodalGreenOperator::setRoad(NodalRoad::Never);
            ASSERT_FALSE(NodalGreenOperator::applies(*transformed, context));
            transformed->applyLinearSchemeStepHomogeneous(context);
            NodalGreenOperator::setRoad(NodalRoad::Automatic);
            double largest = 0.0, scale = 0.0;
            for (std::uint64_t i = 0; i < n[0]; ++i)
                for (std::uint64_t j = 0; j < n[1]; ++j)
                    for (std::uint64_t k = 0; k < n[2]; ++k)
                        for (std::uint64_t m = 0; m < 6; ++m) {
                            const double image = p->valueAt(0, m, i, j, k) - transformed->valueAt(0, m, i, j, k);
                            largest = std::max(largest, std::abs(fused->valueAt(0, m, i, j, k) - image));
                            scale = std::max(scale, std::abs(image));
                        }
            EXPECT_GT(scale, 0.1);
            EXPECT_LT(largest, 1e-12 * scale);
        }
    setFftThreadCount(3);
}

// The trilinear step through the lane kernels against the plain ones: the
// step image with the polarization in the force pass and the in-place step
// (the force from the polarization field, the strains into the field, the
// displacement four frequencies at a time), three phases, odd extents, one
// of a single column and rows of frequencies that end in a partial group of
// four, one and four threads: the same bits and sums.
TEST(KrylovPassesTest, TrilinearStepLanesGiveThePlainBits)
{
    if (!nodalLanesAvailable())
        GTEST_SKIP() << "no AVX2 on this processor: only the plain forms run";
    ASSERT_TRUE(initFftThreads());
    const auto keywords = keywordsOf("input:Scheme TrilinearFE\ninput:PrimaryUnknown Strain\n"
                                     "input:ProblemFormulation Strain\n");
    std::mt19937 random(41);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (const auto& n : std::vector<std::array<std::uint64_t, 3>>{{3, 18, 5}, {5, 7, 9}, {4, 3, 1}, {4, 6, 14}, {3, 2, 31}})
        for (int threads : {1, 4}) {
            SCOPED_TRACE(::testing::Message() << n[0] << "x" << n[1] << "x" << n[2] << ", " << threads
                                              << " threads");
            setFftThreadCount(threads);
            SchemeGrid grid(n[0], n[1], n[2]);
            for (unsigned char& colour : grid.colours)
                colour = static_cast<unsigned char>(u(random) > 0.3 ? 1 : u(random) > 0.0 ? 2 : 0);
            grid.laws.push_back(isotropic(1.0, 0.3));
            grid.laws.push_back(isotropic(50.0, 0.2));
            grid.laws.push_back(isotropic(7.0, 0.45));
            grid.finish(*keywords);
            const SchemeContext& context = grid.context;
            const KrylovVectors v(context);
            auto p = grid.field(*keywords);
            fillRandom(*p, random);
            std::vector<double> image[2], step[2];
            double sums[2][3];
            for (int lanes : {0, 1}) {
                setNodalLanes(lanes == 1);
                auto fused = grid.field(*keywords), inPlace = grid.field(*keywords);
                *fused = *p;
                *inPlace = *p;
                ASSERT_TRUE(v.homogeneousStepImage(*fused, *p, sums[lanes]));
                inPlace->applyLinearSchemeStepHomogeneous(context);
                image[lanes] = valuesOf(*fused);
                step[lanes] = valuesOf(*inPlace);
            }
            setNodalLanes(true);
            EXPECT_EQ(0, std::memcmp(image[0].data(), image[1].data(), image[0].size() * sizeof(double)));
            EXPECT_EQ(0, std::memcmp(step[0].data(), step[1].data(), step[0].size() * sizeof(double)));
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(0, std::memcmp(&sums[0][c], &sums[1][c], sizeof(double))) << c;
            EXPECT_GT(std::abs(sums[0][2]), 1e-3);
        }
    setFftThreadCount(3);
}

// The Basic step of a direction p with the image w = p - S'(p) and its sums
// taken slice by slice after the backward transforms, each slice's
// polarization formed just before its forward ones: the bits of the in-place
// step and directionImage, on odd and even extents (the Nyquist planes),
// threads without slices or with one.
TEST(KrylovPassesTest, BasicStepImageAroundTheSliceTransforms)
{
    ASSERT_TRUE(initFftThreads());
    const auto keywords = keywordsOf("input:Scheme Basic\ninput:PrimaryUnknown Strain\n"
                                     "input:ProblemFormulation Strain\n");
    std::mt19937 random(37);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (const auto& n : std::vector<std::array<std::uint64_t, 3>>{{3, 18, 4}, {6, 17, 5}, {2, 3, 7}, {4, 6, 8}})
        for (int threads : {1, 4}) {
            SCOPED_TRACE(::testing::Message() << n[0] << "x" << n[1] << "x" << n[2] << ", " << threads
                                              << " threads");
            setFftThreadCount(threads);
            SchemeGrid grid(n[0], n[1], n[2]);
            for (unsigned char& colour : grid.colours)
                colour = u(random) > 0.3 ? 1 : 0;
            grid.laws.push_back(isotropic(1.0, 0.3));
            grid.laws.push_back(isotropic(50.0, 0.2));
            grid.finish(*keywords);
            const SchemeContext& context = grid.context;
            const KrylovVectors v(context);
            auto p = grid.field(*keywords);
            fillRandom(*p, random);
            auto inPlace = grid.field(*keywords), fused = grid.field(*keywords);
            for (auto* f : {inPlace.get(), fused.get()})
                *f = *p;
            // The reference takes the operator's own pass: it shares no
            // pass with the fused form but the transforms.
            setBasicOperatorInTransforms(false);
            inPlace->applyLinearSchemeStepHomogeneous(context);
            setBasicOperatorInTransforms(true);
            double expected[3];
            ASSERT_TRUE(v.directionImage(*inPlace, *p, expected));
            double sums[3];
            ASSERT_TRUE(v.homogeneousStepImage(*fused, *p, sums));
            EXPECT_EQ(valuesOf(*fused), valuesOf(*inPlace));
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(sums[c], expected[c]) << c;
            EXPECT_GT(std::abs(expected[2]), 1e-3);
        }
    setFftThreadCount(3);
}

// Where the step's last pass cannot take the rows (a one-point difference
// off the nodal road, the Basic operator switched out of the transforms or
// under a filter) the fused form refuses and leaves the field alone: the
// solve then takes the separate passes.
TEST(KrylovPassesTest, StepImageRefusedWhereNoPassTakesTheRows)
{
    struct Case
    {
        const char* keys;
        bool basicInTransforms;
    };
    const Case cases[] = {{"input:Scheme StaggeredGrid\n", true},
                          {"input:Scheme Basic\n", false},
                          {"input:Scheme Basic\ninput:Filter Periodize\n", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const auto keywords =
            keywordsOf(std::string(c.keys) + "input:PrimaryUnknown Strain\ninput:ProblemFormulation Strain\n");
        SchemeGrid grid(4, 4, 4);
        grid.laws.push_back(isotropic(1.0, 0.3));
        grid.finish(*keywords);
        const KrylovVectors v(grid.context);
        std::mt19937 random(5);
        auto p = grid.field(*keywords), w = grid.field(*keywords);
        fillRandom(*p, random);
        fillRandom(*w, random);
        const std::vector<double> before = valuesOf(*w);
        double sums[3] = {0.0, 0.0, 0.0};
        setBasicOperatorInTransforms(c.basicInTransforms);
        EXPECT_FALSE(v.homogeneousStepImage(*w, *p, sums));
        setBasicOperatorInTransforms(true);
        EXPECT_EQ(valuesOf(*w), before);
    }
}

}  // namespace
}  // namespace tessaro::fft
