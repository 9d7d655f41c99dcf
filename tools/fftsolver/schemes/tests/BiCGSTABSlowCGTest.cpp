#include "tools/fftsolver/schemes/BiCGSTAB.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/kernels/StopWatch.h"
#include "tools/fftsolver/schemes/CorrectionChecks.h"
#include "tools/fftsolver/schemes/LoadCaseCG.h"
#include "tools/fftsolver/schemes/NeumannSeries.h"
#include "tools/fftsolver/schemes/SlowCG.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::test;

class BiCGSTABSlowCGTest : public ::testing::Test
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

    // Work fields for every method, each with its own plans.
    struct Work
    {
        std::vector<std::unique_ptr<ElasticityHyperelasticityImage>> fields;
        Work(const SchemeGrid& grid, const KeyWordsTessaro& keywords)
        {
            for (int i = 0; i < 7; ++i)
                fields.push_back(grid.field(keywords));
        }
        BiCGStabFields bicg() const
        {
            return {fields[0].get(), fields[1].get(), fields[2].get(), fields[3].get(),
                    fields[4].get(), fields[5].get(), fields[6].get()};
        }
        ConjugateGradientFields cg() const
        {
            return {fields[0].get(), fields[1].get(), fields[2].get(), fields[3].get()};
        }
    };

    StopWatch watch;
    std::ostringstream out, err;
    StopEnvironment env;
};

// 16^3 voxels of two phases at random (fixed seed), contrast 10.
void randomTwoPhase(SchemeGrid& grid, const KeyWordsTessaro& keywords)
{
    std::mt19937 random(20261219);
    for (unsigned char& c : grid.colours)
        c = random() % 3 == 0 ? 1 : 0;
    grid.laws.push_back(isotropic(1.0, 0.3));
    grid.laws.push_back(isotropic(10.0, 0.2));
    grid.finish(keywords);
}

double worstDifference(const std::vector<double>& a, const std::vector<double>& b, double& scale)
{
    double worst = 0.0;
    scale = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        worst = std::max(worst, std::fabs(a[i] - b[i]));
        scale = std::max(scale, std::fabs(a[i]));
    }
    return worst;
}

// A shear load case on the random grid: BiCGSTAB (with and without the
// constant part of affine laws) and slowCG give the field of the conjugate
// gradients to 1e-8, BiCGSTAB in fewer iterations than the fixed point and
// slowCG in fewer than its plain fixed point, each solve counted once and
// no breakdown reported.
TEST_F(BiCGSTABSlowCGTest, LoadCaseOfARandomGridAgreesWithConjugateGradients)
{
    std::map<std::string, std::vector<double>> solutions;
    std::map<std::string, std::uint64_t> iterations;
    for (const std::string method :
         {"CG", "BiCGSTAB", "BiCGSTAB affine", "slowCG", "slowCG plain", "NeumannSeries"}) {
        // The reference medium follows the method.
        const auto keywords = keywordsOf(std::string("input:MacroscopicLoadType Zero\ninput:MacroscopicStrainIncrement 0.01\n") +
                                         (method == "slowCG plain" ? "input:RestartMinIterationNumber 1\n" : "") +
                                         "input:StoppingTolerance 1e-14\ninput:MaxIterationNumber 5000\ninput:IterativeMethod " +
                                         method.substr(0, method.find(' ')) + "\n");
        SchemeGrid grid(16, 16, 16);
        randomTwoPhase(grid, *keywords);
        auto field = grid.field(*keywords);
        Work work(grid, *keywords);
        runCounters() = RunCounters{};
        int finished = 2;
        try {
        if (method == "CG")
            field->solveLoadCaseCG(grid.context, *keywords, false, true, 4, finished, 0, env, work.cg());
        else if (method == "BiCGSTAB")
            field->solveLoadCaseBiCGSTABLinear(grid.context, *keywords, false, true, 4, finished, 0, env,
                                               work.bicg());
        else if (method == "BiCGSTAB affine")
            field->solveLoadCaseBiCGSTABLinear(grid.context, *keywords, false, false, 4, finished, 0, env,
                                               work.bicg());
        else if (method.rfind("slowCG", 0) == 0)
            solveLoadCaseSlowCGLinear(*field, *work.fields[0], grid.context, *keywords, false, 4, finished, 0, env);
        else
            solveLoadCaseNeumannSeriesLinear(*field, grid.context, *keywords, false, 4, finished, 0, env);
        } catch (const FatalInputError& e) {
            ADD_FAILURE() << method << ": " << e.what();
        }
        EXPECT_EQ(finished, 3) << method;
        iterations[method] = runCounters().iterationCounter;
        // The mean of the solution is the load.
        EXPECT_NEAR(meanOf(*field)[4], 0.01, 1e-15) << method;
        solutions[method].assign(field->data(), field->data() + field->size());
    }
    EXPECT_EQ(err.str(), "");
    for (const char* method : {"BiCGSTAB", "BiCGSTAB affine", "slowCG", "slowCG plain", "NeumannSeries"}) {
        double scale = 0.0;
        const double worst = worstDifference(solutions["CG"], solutions[method], scale);
        EXPECT_LT(worst, 1e-8 * scale) << method;
    }
    EXPECT_EQ(iterations["BiCGSTAB"], iterations["BiCGSTAB affine"]);
    EXPECT_LT(2 * iterations["BiCGSTAB"], iterations["NeumannSeries"]);
    // Restarting at every shrinking step is the plain fixed point of the
    // same medium; the momentum beats it.
    EXPECT_LT(3 * iterations["slowCG"], 2 * iterations["slowCG plain"]);
}

// Two time steps along a strain ramp on the random grid: each step of
// BiCGSTAB and slowCG ends in the conjugate gradients' field.
TEST_F(BiCGSTABSlowCGTest, TimeStepsOfARandomGridAgreeWithConjugateGradients)
{
    std::map<std::string, std::vector<std::vector<double>>> steps;
    for (const std::string method : {"CG", "BiCGSTAB", "slowCG"}) {
        const auto keywords = keywordsOf("input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2\n"
                                         "input:MacroscopicLoadType LinearInterpolation\n"
                                         "input:MacroscopicLoad 0,0,0,0,0,0,0;2,0.02,0.004,0,0,0.006,0\n"
                                         "input:StoppingTolerance 1e-14\ninput:MaxIterationNumber 5000\n"
                                         "input:IterativeMethod " + method + "\n");
        SchemeGrid grid(16, 16, 16);
        randomTwoPhase(grid, *keywords);
        auto field = grid.field(*keywords);
        Work work(grid, *keywords);
        for (int step = 0; step < 2; ++step) {
            if (method == "CG")
                field->solveTimeStepCGLinear(grid.context, *keywords, true, step, env, work.cg());
            else if (method == "BiCGSTAB")
                field->solveTimeStepBiCGSTABLinear(grid.context, *keywords, true, step, env, work.bicg());
            else
                solveTimeStepSlowCGLinear(*field, *work.fields[0], grid.context, *keywords, step, env);
            steps[method].emplace_back(field->data(), field->data() + field->size());
        }
    }
    EXPECT_EQ(err.str(), "");
    for (const char* method : {"BiCGSTAB", "slowCG"})
        for (int step = 0; step < 2; ++step) {
            double scale = 0.0;
            const double worst = worstDifference(steps["CG"][step], steps[method][step], scale);
            EXPECT_LT(worst, 1e-8 * scale) << method << " " << step;
            // The steps differ: the second is not the first again.
            const double change = worstDifference(steps["CG"][1], steps["CG"][0], scale);
            EXPECT_GT(change, 0.3 * scale);
        }
}

// A homogeneous cube: the first step is the solution, so every method ends
// in iteration 0 with the load in every voxel, counted once, without a
// breakdown message. The accelerated linear solve counts its first step as
// an operator application, the nonlinear one does not.
TEST_F(BiCGSTABSlowCGTest, HomogeneousCubeIsExactAfterOneIteration)
{
    for (const std::string method : {"BiCGSTAB", "slowCG", "slowCG nonlinear"}) {
        SCOPED_TRACE(method);
        const auto keywords = keywordsOf("input:MacroscopicLoadType Zero\ninput:MacroscopicStrainIncrement 0.01\n"
                                         "input:IterativeMethod " + method.substr(0, method.find(' ')) + "\n");
        SchemeGrid grid(4, 4, 4);
        grid.laws.push_back(isotropic(1.0, 0.3));
        grid.finish(*keywords);
        out.str("");
        runCounters() = RunCounters{};
        auto field = grid.field(*keywords);
        Work work(grid, *keywords);
        int finished = 0;
        if (method == "BiCGSTAB")
            field->solveLoadCaseBiCGSTABLinear(grid.context, *keywords, false, true, 1, finished, 0, env,
                                               work.bicg());
        else if (method == "slowCG")
            solveLoadCaseSlowCGLinear(*field, *work.fields[0], grid.context, *keywords, false, 1, finished, 0, env);
        else
            solveLoadCaseSlowCGNonlinear(*field, *work.fields[0], nullptr, grid.context, *keywords, false, 1,
                                         finished, 0, env);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(runCounters().iterationCounter, 1u);
        // BiCGSTAB: the first step, the step at its result and the
        // iteration's one product before the breakdown test.
        EXPECT_EQ(runCounters().matrixVectorProductCounter,
                  method == "BiCGSTAB" ? 3u : method == "slowCG" ? 2u : 1u);
        EXPECT_EQ(out.str().rfind("Iteration 0", 0), 0u) << out.str();
        EXPECT_EQ(out.str().find("Iteration 1"), std::string::npos) << out.str();
        for (std::uint64_t i = 0; i < 4; ++i)
            for (int c = 0; c < 6; ++c)
                EXPECT_NEAR(field->valueAt(0, std::uint64_t(c), i, 2, 3), c == 1 ? 0.01 : 0.0, 1e-16) << c;
    }
    EXPECT_EQ(err.str(), "");
}

// The shadow residual is the initial residual for the whole solve: the same
// after one iteration as after three. A solve counts its first step, the
// step at the first step's result, the constant part of affine laws and two
// products per iteration.
TEST_F(BiCGSTABSlowCGTest, ShadowResidualStaysTheInitialResidual)
{
    for (const bool linearLaws : {true, false}) {
        SCOPED_TRACE(linearLaws ? "linear" : "affine");
        std::vector<double> shadows[2];
        for (const int maxIter : {1, 3}) {
            const auto keywords = keywordsOf("input:MacroscopicLoadType Zero\ninput:MacroscopicStrainIncrement 0.01\n"
                                             "input:StoppingTolerance 1e-30\ninput:IterativeMethod BiCGSTAB\n"
                                             "input:MaxIterationNumber " + std::to_string(maxIter) + "\n");
            SchemeGrid grid(8, 8, 8);
            randomTwoPhase(grid, *keywords);
            auto field = grid.field(*keywords);
            Work work(grid, *keywords);
            runCounters() = RunCounters{};
            int finished = 0;
            field->solveLoadCaseBiCGSTABLinear(grid.context, *keywords, false, linearLaws, 4, finished, 0, env,
                                               work.bicg());
            EXPECT_EQ(runCounters().iterationCounter, std::uint64_t(maxIter));
            EXPECT_EQ(runCounters().matrixVectorProductCounter, std::uint64_t(2 + 2 * maxIter + (linearLaws ? 0 : 1)));
            const ElasticityHyperelasticityImage& shadow = *work.bicg().shadow;
            shadows[maxIter == 1 ? 0 : 1].assign(shadow.data(), shadow.data() + shadow.size());
        }
        ASSERT_EQ(shadows[0].size(), shadows[1].size());
        EXPECT_TRUE(shadows[0] == shadows[1]);
        EXPECT_GT(*std::max_element(shadows[0].begin(), shadows[0].end()), 0.0);
    }
    // Every solve ran to its limit: none broke down early.
    std::string limits;
    for (int solve = 0; solve < 4; ++solve)
        limits += "Maximal number of iterations exceeded\n";
    EXPECT_EQ(err.str(), limits);
}

// A phase too stiff for doubles makes the products non-finite: BiCGSTAB
// ends the run with the divergence text instead of taking it as a breakdown.
TEST_F(BiCGSTABSlowCGTest, NonFiniteProductsEndTheRunAsDiverged)
{
    const auto keywords = keywordsOf("input:MacroscopicLoadType Zero\ninput:MacroscopicStrainIncrement 0.01\n"
                                     "input:IterativeMethod BiCGSTAB\n");
    SchemeGrid grid(4, 2, 2);
    layerAlongX(grid, 2);
    grid.laws.push_back(isotropic(1.0, 0.3));
    grid.laws.push_back(isotropic(1e308, 0.3));
    grid.finish(*keywords);
    auto field = grid.field(*keywords);
    Work work(grid, *keywords);
    int finished = 0;
    try {
        field->solveLoadCaseBiCGSTABLinear(grid.context, *keywords, false, true, 0, finished, 0, env, work.bicg());
        FAIL() << "no divergence: " << out.str();
    } catch (const FatalInputError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Solution diverged (non-finite error) in iteration ", 0), 0u)
            << e.what();
        EXPECT_EQ(e.exitCode(), 1);
    }
    EXPECT_EQ(finished, 0);
}

// The points the accelerated iteration hands to its step, for the affine
// map T(x) = s x + 1 started from zero: Nesterov's extrapolation
// x_k + (k - 1)/(k + 2) (x_k - x_{k-1}) while no restart is due. For the
// contraction (s = 1/2) the step lengths shrink from the second iteration
// on, but a restart (the next point the new iterate itself) comes only once
// restartMinIter iterations have run since the last one. For the shift
// (s = 1) the second step is as long as the first: an equal length keeps
// the momentum, and the lengths grow after it.
TEST_F(BiCGSTABSlowCGTest, ExtrapolationRestartsOnlyAfterRestartMinIterIterations)
{
    const struct
    {
        int restartMinIter;
        double slope;
        std::vector<double> points;
    } cases[] = {
        {1000, 0.5, {0.0, 1.0, 13.0 / 8, 31.0 / 16, 131.0 / 64, 263.0 / 128, 4157.0 / 2048}},
        {5, 0.5, {0.0, 1.0, 13.0 / 8, 31.0 / 16, 131.0 / 64, 259.0 / 128, 515.0 / 256}},
        {2, 0.5, {0.0, 1.0, 3.0 / 2, 7.0 / 4, 15.0 / 8, 31.0 / 16, 63.0 / 32}},
        {1, 1.0, {0.0, 1.0, 9.0 / 4, 15.0 / 4, 11.0 / 2, 15.0 / 2, 39.0 / 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.restartMinIter) + " slope " + std::to_string(c.slope));
        const auto keywords = keywordsOf("input:MaxIterationNumber 7\ninput:StoppingTolerance 0\n"
                                         "input:RestartMinIterationNumber " +
                                         std::to_string(c.restartMinIter) + "\n");
        SchemeGrid grid(2, 1, 1);
        grid.laws.push_back(isotropic(1.0, 0.3));
        grid.finish(*keywords);
        auto correction = grid.field(*keywords);
        auto auxiliary = grid.field(*keywords);
        auto current = grid.field(*keywords);
        runCounters() = RunCounters{};
        CorrectionChecks checks(nullptr, *current, grid.context, *keywords, 0, env, {});
        std::vector<double> points;
        solveCorrectionSlowCGWithStep(
            *correction, *auxiliary,
            [&](ElasticityHyperelasticityImage& x) {
                points.push_back(x.valueAt(0, 0, 1, 0, 0));
                for (std::uint64_t i = 0; i < x.size(); ++i)
                    x[i] = c.slope * x[i] + 1;
            },
            checks, *keywords, env);
        ASSERT_EQ(points.size(), c.points.size());
        for (std::size_t k = 0; k < points.size(); ++k)
            EXPECT_NEAR(points[k], c.points[k], 1e-15 * std::max(1.0, c.points[k])) << k;
        EXPECT_EQ(runCounters().iterationCounter, 7u);
        EXPECT_EQ(runCounters().matrixVectorProductCounter, 7u);
    }
}

// The step the accelerated correction takes past the Simple test comes on
// top of the counted one. Without the Simple test every iteration steps
// twice (the Divergence test of the affine map's constant field holds at
// once and the third success ends the solve); with the Simple test, none
// while it fails (the map x -> 2x + 1 never settles), one as the iteration
// limit ends it in the last iteration.
TEST_F(BiCGSTABSlowCGTest, StepPastTheSimpleTestComesOnTopOfTheCountedStep)
{
    const struct
    {
        const char* keys;
        double slope;
        std::size_t iterations;
        std::size_t steps;
    } cases[] = {
        {"input:Solution:ConvergenceNorm Divergence\ninput:CheckIntervallLength 3\n", 0.5, 3, 6},
        {"input:StoppingTolerance 0\n", 2.0, 4, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        const auto keywords = keywordsOf(std::string("input:MaxIterationNumber 4\n") + c.keys);
        SchemeGrid grid(2, 1, 1);
        grid.laws.push_back(isotropic(1.0, 0.3));
        grid.finish(*keywords);
        auto correction = grid.field(*keywords);
        auto auxiliary = grid.field(*keywords);
        auto current = grid.field(*keywords);
        runCounters() = RunCounters{};
        std::size_t steps = 0;
        const auto step = [&](ElasticityHyperelasticityImage& x) {
            ++steps;
            for (std::uint64_t i = 0; i < x.size(); ++i)
                x[i] = c.slope * x[i] + 1;
        };
        CorrectionChecks checks(nullptr, *current, grid.context, *keywords, 0, env, {});
        checks.setStepPastSimple(step);
        solveCorrectionSlowCGWithStep(*correction, *auxiliary, step, checks, *keywords, env);
        EXPECT_EQ(runCounters().iterationCounter, c.iterations);
        EXPECT_EQ(runCounters().matrixVectorProductCounter, c.iterations);
        EXPECT_EQ(steps, c.steps);
    }
}

}  // namespace

namespace {

using namespace tessaro::fft;

// The recursion's exits on a two-voxel field with small operators of known
// behaviour: a skew operator (<A v, v> = 0) breaks down at once with a
// residual left, a zero residual ends quietly, twice the identity is solved
// exactly by the half step (A s = 0) at any scale, and a non-finite residual
// ends the run as diverged.
TEST(BiCGStabRecursion, ExitsOfTheIteration)
{
    enum class Op { Skew, Twice };
    struct Case
    {
        const char* name;
        Op op;
        double b;  // every component of the right-hand side
        const char* err;
        bool diverges;
    };
    const Case cases[] = {
        {"skew", Op::Skew, 0.25, "breakdown in iteration 0\n", false},
        {"zero residual", Op::Twice, 0.0, "", false},
        {"twice the identity", Op::Twice, 0.25, "", false},
        // Scale-free: a tiny system is solved the same way.
        {"twice the identity, tiny", Op::Twice, 1e-15, "", false},
        {"not finite", Op::Twice, std::nan(""), "", true},
    };
    auto rule = std::make_shared<QuadratureRule>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<StrainImage>> fields;
        for (int i = 0; i < 7; ++i)
            fields.push_back(std::make_unique<StrainImage>(1, 1, 2, rule, rule, "v"));
        const BiCGStabFields f{fields[0].get(), fields[1].get(), fields[2].get(), fields[3].get(),
                               fields[4].get(), fields[5].get(), nullptr};
        StrainImage x(1, 1, 2, rule, rule, "x");
        x.assignScalar(0.0);
        // x0 = 0, so r0 = b; p and the shadow start there.
        for (ElasticityHyperelasticityImage* v : {f.r, f.p, f.shadow}) {
            v->assignScalar(0.0);
            for (std::uint64_t z = 0; z < 2; ++z)
                for (std::uint64_t k = 0; k < 6; ++k)
                    v->valueAt(0, k, 0, 0, z) = c.b * double(k + 1) * (z == 0 ? 1.0 : -0.5);
        }
        const BiCGStabOperator apply = [&](ElasticityHyperelasticityImage& image, ElasticityHyperelasticityImage& v) {
            image.assignScalar(0.0);
            for (std::uint64_t z = 0; z < 2; ++z)
                for (std::uint64_t k = 0; k < 6; ++k) {
                    const double w = v.valueAt(0, k, 0, 0, z);
                    if (c.op == Op::Twice)
                        image.valueAt(0, k, 0, 0, z) = 2.0 * w;
                    else
                        image.valueAt(0, k ^ 1u, 0, 0, z) = (k % 2 == 0 ? 1.0 : -1.0) * w;
                }
        };
        std::ostringstream out, err;
        StopEnvironment env;
        env.out = &out;
        env.err = &err;
        int checks = 0, lineEnds = 0;
        const auto run = [&] {
            runBiCGStab(
                x, f, 10, env, apply,
                [&](int) {
                    ++checks;
                    return false;
                },
                [&] {
                    ++lineEnds;
                    out << "\n";
                });
        };
        if (c.diverges) {
            try {
                run();
                ADD_FAILURE() << "no divergence";
            } catch (const FatalInputError& e) {
                EXPECT_STREQ(e.what(), "Solution diverged (non-finite error) in iteration 0");
            }
            continue;
        }
        run();
        EXPECT_EQ(out.str(), "Iteration 0\n");
        EXPECT_EQ(err.str(), c.err);
        EXPECT_EQ(checks, 0);
        EXPECT_EQ(lineEnds, 1);
        // The breakdowns keep x0; the half step solves 2 x = b exactly.
        for (std::uint64_t z = 0; z < 2; ++z)
            for (std::uint64_t k = 0; k < 6; ++k)
                EXPECT_EQ(x.valueAt(0, k, 0, 0, z), c.op == Op::Twice ? f.shadow->valueAt(0, k, 0, 0, z) / 2 : 0.0);
    }
}

}  // namespace
