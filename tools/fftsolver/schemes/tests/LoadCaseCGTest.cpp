#include "tools/fftsolver/schemes/LoadCaseCG.h"

#include "tools/fftsolver/kernels/StopWatch.h"
#include "tools/fftsolver/schemes/NeumannSeries.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::test;

class LoadCaseCGTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(initFftThreads());
        setFftThreadCount(3);
    }
    void SetUp() override
    {
        runCounters() = RunCounters{};
        ElasticityLaplaceStokesBrinkmanImage::setProgressSink([](const std::string&) {});
        env.watch = &watch;
        env.stopFile = "stop";
        env.out = &out;
        env.err = &err;
    }
    void TearDown() override { ElasticityLaplaceStokesBrinkmanImage::setProgressSink(nullptr); }

    struct Work
    {
        std::vector<std::unique_ptr<ElasticityHyperelasticityImage>> fields;
        ConjugateGradientFields view;
        explicit Work(const SchemeGrid& grid, const KeyWordsTessaro& keywords)
        {
            for (int i = 0; i < 4; ++i)
                fields.push_back(grid.field(keywords));
            view = {fields[0].get(), fields[1].get(), fields[2].get(), fields[3].get()};
        }
    };

    StopWatch watch;
    std::ostringstream out, err;
    StopEnvironment env;
};

// A random two-phase grid (contrast 100, even extents, so the Nyquist planes
// carry coefficients with distinct partners) solved by the fixed point, by
// conjugate gradients (also on the constant-part road of affine laws) and by
// LSQR gives one load-case solution, conjugate gradients in far fewer
// iterations. (MINRES's three-term recurrence assumes a symmetric operator,
// which this one is not in the plain inner product: the program's laminate
// test covers it.)
TEST_F(LoadCaseCGTest, AgreesWithTheFixedPointInFewerIterations)
{
    const auto keywords = keywordsOf("input:MacroscopicLoadType Zero\ninput:MacroscopicStrainIncrement 0.01\n"
                                     "input:StoppingTolerance 1e-12\ninput:MaxIterationNumber 5000\n"
                                     "input:IterativeMethod CG\n");
    SchemeGrid grid(8, 6, 4);
    for (std::uint64_t i = 0; i < 8; ++i)
        for (std::uint64_t j = 0; j < 6; ++j)
            for (std::uint64_t k = 0; k < 4; ++k)
                grid.at(i, j, k) = (i * 5 + j * 3 + k * 7 + i * j) % 4 == 0 ? 1 : 0;
    grid.laws.push_back(isotropic(1.0, 0.3));
    grid.laws.push_back(isotropic(100.0, 0.2));
    grid.finish(*keywords);

    std::vector<std::vector<double>> solutions;
    std::vector<std::uint64_t> iterations;
    for (int run = 0; run < 4; ++run) {
        auto field = grid.field(*keywords);
        Work work(grid, *keywords);
        runCounters() = RunCounters{};
        int finished = 0;
        if (run == 0)
            solveLoadCaseNeumannSeriesLinear(*field, grid.context, *keywords, false, 3, finished, 0, env);
        else if (run <= 2)
            solveLoadCaseCG(*field, grid.context, *keywords, false, run == 1, 3, finished, 0, env, work.view);
        else
            solveLoadCaseLSQR(*field, grid.context, *keywords, false, true, 3, finished, 0, env,
                              {work.fields[0].get(), work.fields[1].get(), work.fields[2].get(), work.fields[3].get(),
                               nullptr});

        EXPECT_EQ(finished, 1) << run;
        iterations.push_back(runCounters().iterationCounter);
        field->convertToDualField(grid.context);
        solutions.emplace_back(field->data(), field->data() + field->size());
    }
    EXPECT_EQ(err.str(), "");
    EXPECT_LT(3 * iterations[1], iterations[0]);
    EXPECT_EQ(iterations[1], iterations[2]);
    for (int run = 1; run < 4; ++run) {
        double worst = 0.0, scale = 0.0;
        for (std::size_t i = 0; i < solutions[0].size(); ++i) {
            worst = std::max(worst, std::fabs(solutions[0][i] - solutions[run][i]));
            scale = std::max(scale, std::fabs(solutions[0][i]));
        }
        EXPECT_LT(worst, 1e-6 * scale) << run;
    }
}

// A field that the first step already solves has no residual: the solve
// ends in iteration 0 as finished and keeps the first step.
TEST_F(LoadCaseCGTest, ZeroResidualEndsAtOnce)
{
    const auto keywords = keywordsOf("input:MacroscopicLoadType Zero\ninput:MacroscopicStrainIncrement 0.01\n"
                                     "input:IterativeMethod CG\n");
    SchemeGrid grid(4, 4, 4);
    grid.laws.push_back(isotropic(1.0, 0.3));
    grid.finish(*keywords);
    auto field = grid.field(*keywords);
    Work work(grid, *keywords);
    int finished = 0;
    solveLoadCaseCG(*field, grid.context, *keywords, false, true, 0, finished, 0, env, work.view);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(out.str(), "Iteration 0\n");
    EXPECT_EQ(runCounters().iterationCounter, 1u);
    EXPECT_EQ(runCounters().matrixVectorProductCounter, 3u);
    for (std::uint64_t i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(field->valueAt(0, 0, i, 1, 2), 0.01);
    EXPECT_DOUBLE_EQ(field->valueAt(0, 1, 3, 1, 2), 0.0);
}

}  // namespace
