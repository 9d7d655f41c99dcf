#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"

#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/kernels/FftPlans.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace tessaro::fft {
namespace {

using test::keywordsOf;
using test::SchemeGrid;

class ElasticityHyperelasticityImageTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(initFftThreads());
        setFftThreadCount(2);
    }
};

// A 4 x 3 x 2 laminate of E 1 and 10 with a random strain field.
struct Laminate
{
    std::unique_ptr<KeyWordsTessaro> keywords;
    SchemeGrid grid{4, 3, 2};

    explicit Laminate(const std::string& lines)
        : keywords(keywordsOf(lines))
    {
        layerAlongX(grid, 2);
        grid.laws.push_back(test::isotropic(1.0, 0.3));
        grid.laws.push_back(test::isotropic(10.0, 0.2));
        grid.finish(*keywords);
        grid.context.keywords = keywords.get();
    }

    std::unique_ptr<ElasticityHyperelasticityImage> randomField(unsigned seed) const
    {
        auto f = grid.field(*keywords);
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> value(-0.02, 0.02);
        for (std::uint64_t n = 0; n < f->size(); ++n)
            f->data()[n] = value(random);
        return f;
    }
};

// The zero-load steps are the loaded step less its load: on the same field
// the loaded step exceeds each of them by the load at every point, for the
// linear and the nonlinear step alike. The external-force flag of the run
// is what it was before each call.
TEST_F(ElasticityHyperelasticityImageTest, ZeroLoadStepsDifferFromTheLoadedStepByTheLoad)
{
    using Wrapper = std::function<void(ElasticityHyperelasticityImage&, const SchemeContext&)>;
    struct Case
    {
        const char* name;
        bool nonlinear;
        Wrapper step;
    };
    const std::vector<Case> cases{
        {"linear unloaded", false, [](auto& f, const auto& c) { f.applyLinearSchemeStepUnloaded(c); }},
        {"linear homogeneous", false, [](auto& f, const auto& c) { f.applyLinearSchemeStepHomogeneous(c); }},
        {"nonlinear unloaded", true, [](auto& f, const auto& c) { f.applyNonlinearSchemeStepUnloaded(c, nullptr); }},
        {"nonlinear homogeneous", true,
         [](auto& f, const auto& c) { f.applyNonlinearSchemeStepHomogeneous(c, nullptr); }},
        {"nonlinear unloaded, homogenisation", true,
         [](auto& f, const auto& c) { f.applyNonlinearSchemeStepUnloadedForHomogenization(c, nullptr); }},
        {"nonlinear homogeneous, homogenisation", true,
         [](auto& f, const auto& c) { f.applyNonlinearSchemeStepHomogeneousForHomogenization(c, nullptr); }},
    };
    for (const bool force : {false, true}) {
        Laminate lam(force ? "input:Mesh:ExternalForce 1\n" : "");
        const std::vector<double> load{0.01, -0.004, 0.002, 0.003, 0.0, 0.005};
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            auto loaded = lam.randomField(7), unloaded = lam.randomField(7);
            if (k.nonlinear)
                loaded->nonlinearSchemeStep(lam.grid.context, nullptr, load.data());
            else
                loaded->linearSchemeStep(lam.grid.context, load.data());
            k.step(*unloaded, lam.grid.context);
            EXPECT_EQ(lam.keywords->getExternalForce(), force);
            double fluctuation = 0.0;
            for (std::uint64_t i = 0; i < 4; ++i)
                for (std::uint64_t j = 0; j < 3; ++j)
                    for (std::uint64_t l = 0; l < 2; ++l)
                        for (std::uint64_t c = 0; c < 6; ++c) {
                            const double a = loaded->valueAt(0, c, i, j, l), b = unloaded->valueAt(0, c, i, j, l);
                            EXPECT_NEAR(a - b, load[c], 1e-15) << i << j << l << c;
                            fluctuation = std::max(fluctuation, std::fabs(b));
                        }
            // The step did something: the laminate's fluctuation is there.
            EXPECT_GT(fluctuation, 1e-3);
        }
    }
}

// With the linearisation flag of the homogenisation set, a field whose
// nonlinear step has no linearised form refuses instead of running the
// secant step in its place; the plain wrappers still run.
TEST_F(ElasticityHyperelasticityImageTest, LinearisedLawFlagIsRefusedWhereNoLinearisedStepExists)
{
    Laminate lam("Postprocessing:UsingLinearizedMaterialLawForHomogenization 1\n");
    ASSERT_TRUE(lam.keywords->getUsingLinearizedMaterialLawForHomogenization());
    for (int k = 0; k < 2; ++k) {
        auto f = lam.randomField(3);
        try {
            if (k == 0)
                f->applyNonlinearSchemeStepUnloadedForHomogenization(lam.grid.context, nullptr);
            else
                f->applyNonlinearSchemeStepHomogeneousForHomogenization(lam.grid.context, nullptr);
            ADD_FAILURE() << "no refusal";
        } catch (const FatalInputError& e) {
            EXPECT_NE(std::string(e.what()).find("Postprocessing/UsingLinearizedMaterialLawForHomogenization"),
                      std::string::npos)
                << e.what();
        }
    }
    auto f = lam.randomField(3);
    EXPECT_NO_THROW(f->applyNonlinearSchemeStepUnloaded(lam.grid.context, nullptr));
    EXPECT_NO_THROW(f->applyNonlinearSchemeStepHomogeneous(lam.grid.context, nullptr));
}

// Assignment copies the values and the output flags the source decides,
// while the target keeps its own displacement magnitude, internal-variables
// and information flags and everything that says where its solution is
// kept: buffer state, load-case mode, file names, cached value.
TEST_F(ElasticityHyperelasticityImageTest, AssignmentKeepsTheTargetsBookkeeping)
{
    const auto source = keywordsOf("output:DisplacementComponents X\nPostprocessing:WriteVolumeInformation 1\n");
    Laminate lam("");
    auto a = lam.randomField(5), b = lam.grid.field(*lam.keywords);
    a->readOutputFlags(*source);
    ASSERT_TRUE(a->outputFlags().volumeInformation);
    a->updateElasticity(0.25, 0.75);
    a->setCachedValue(3.0);
    b->setCachedValue(-1.0);
    b->saveLoadCaseSolution("b_case.zuz");
    b->setBufferState(SolutionBufferState::Displacement);

    *b = *a;
    for (std::uint64_t n = 0; n < a->size(); ++n)
        ASSERT_EQ(b->data()[n], a->data()[n]) << n;
    const ResultFieldSelection& got = b->outputFlags();
    EXPECT_EQ(got.primary, a->outputFlags().primary);
    EXPECT_EQ(got.dual, a->outputFlags().dual);
    EXPECT_FALSE(got.primary[1]) << "the source selects X alone";
    EXPECT_EQ(got.displacement, (std::array<bool, 4>{true, false, false, true})) << "L stays the target's";
    EXPECT_TRUE(got.internalVariables);
    EXPECT_FALSE(got.volumeInformation);
    double start = 0.0, end = 0.0;
    b->getStepTimes(start, end);
    EXPECT_EQ(start, 0.25);
    EXPECT_EQ(end, 0.75);
    EXPECT_EQ(b->cachedValue(), -1.0);
    EXPECT_EQ(b->getStateCode(), SolutionBufferState::Displacement);
    EXPECT_TRUE(b->loadCaseMode());
    EXPECT_EQ(b->loadCaseFile(), "b_case.zuz");

    SchemeGrid other(4, 3, 4);
    auto longer = other.field(*lam.keywords);
    try {
        *longer = *a;
        ADD_FAILURE() << "fields of different length were copied";
    } catch (const FatalInputError& e) {
        EXPECT_STREQ(e.what(), "can not use operator=() for ElasticityLaplaceTensors of different length");
    }
}

}  // namespace
}  // namespace tessaro::fft
