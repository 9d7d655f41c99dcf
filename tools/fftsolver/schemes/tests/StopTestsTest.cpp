#include "tools/fftsolver/schemes/StopTests.h"
#include "tools/fftsolver/schemes/CorrectionChecks.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/kernels/StopWatch.h"
#include "tools/fftsolver/materials/ThermalExpansionLaws.h"
#include "tools/fftsolver/schemes/NonlinearSchemes.h"
#include "tools/fftsolver/schemes/StoppingChain.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::test;

class StopTestsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ElasticityLaplaceStokesBrinkmanImage::setProgressSink([this](const std::string& l) { progress << l; });
        watch.start();
        env.watch = &watch;
        env.stopFile = "stop";
        env.out = &out;
        env.err = &err;
    }
    void TearDown() override { ElasticityLaplaceStokesBrinkmanImage::setProgressSink(nullptr); }

    // A 2 x 2 x 2 strain field whose squared distance from zero is 8 v^2.
    std::unique_ptr<ElasticityHyperelasticityImage> fieldOf(double v)
    {
        auto rule = std::make_shared<QuadratureRule>();
        auto f = std::make_unique<StrainImage>(2, 2, 2, rule, rule, "E");
        const double values[6] = {v, 0, 0, 0, 0, 0};
        f->assignComponents(values);
        return f;
    }
    void clear()
    {
        out.str("");
        err.str("");
        progress.str("");
    }

    StopWatch watch;
    std::ostringstream out, err, progress;
    StopEnvironment env;
};

// The time-step test: its line, its progress and its result, case by case.
TEST_F(StopTestsTest, SimpleTestLinesProgressAndResults)
{
    struct Case {
        const char* name;
        std::string keys;
        double value;           // the field's xx component
        StopStores stores;      // before the call
        double reference;
        int iteration;
        bool result;
        const char* line;
        const char* progressLines;
        const char* error;
        double firstError;
    };
    const Case cases[] = {
        {"all zero", "", 0.0, {}, 0.0, 0, true, " - relative Error = 0\n", "", "", 0.0},
        {"first iteration against itself", "", 1.0, {}, 0.0, 0, false, " - relative Error = 1\n",
         "###PROGRESS### 5 0 1\n", "", 8.0},
        {"converged, one static step", "", 1.0, {0, 0, 8.0}, 0.0, 3, true, " - relative Error = 0\n",
         "###PROGRESS### 95 3 0\n", "", 0.0},
        {"converged with one load case", "output:WriteEffectiveMatrix 1\noutput:ComputeLoadCaseList 1\n", 1.0,
         {0, 0, 8.0}, 0.0, 3, true, " - relative Error = 0\n", "###PROGRESS### 50 3 0\n", "", 0.0},
        {"iteration limit", "input:MaxIterationNumber 1\n", 1.0, {}, 0.0, 0, true, " - relative Error = 1\n",
         "###PROGRESS### 5 0 1\n", "Maximal number of iterations exceeded\n", 8.0},
        {"half way on the log scale", "input:StoppingTolerance 1e-4\n", 1.0, {1.0, 0, 7.99}, 1.0, 1, false,
         " - relative Error = 0.01\n", "###PROGRESS### 50 1 0.01\n", "", 1.0},
        {"Newton-Raphson: no progress", "input:Solution:linearizeWithNR 1\n", 1.0, {}, 0.0, 0, false,
         " - relative Error = 1\n", "", "", 8.0},
        {"reference first", "", 2.0, {0, 0, 16.0}, 4.0, 0, false, " - relative Error = 4\n",
         "###PROGRESS### 5 0 4\n", "", 16.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        const auto keywords = keywordsOf(c.keys);
        auto field = fieldOf(c.value);
        StopStores stores = c.stores;
        EXPECT_EQ(field->simpleStopTest(*keywords, 0, c.iteration, stores, c.reference, env), c.result);
        EXPECT_EQ(out.str(), c.line);
        EXPECT_EQ(progress.str(), c.progressLines);
        EXPECT_EQ(err.str(), c.error);
        EXPECT_DOUBLE_EQ(stores.firstError, c.firstError);
        EXPECT_DOUBLE_EQ(stores.previous, c.stores.running);
        EXPECT_DOUBLE_EQ(stores.running, 8.0 * c.value * c.value);
    }
}

// Over several time steps the bar stands at the step's share and the sub-bar
// carries the iteration; with load cases every step holds L + 1 solves.
TEST_F(StopTestsTest, SimpleTestProgressOverTimeSteps)
{
    const std::string steps = "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2,3,4\n"
                              "input:StoppingTolerance 1e-4\n";
    const std::string loadCase = "output:WriteEffectiveMatrix 1\noutput:ComputeLoadCaseList 1\n";
    struct Case {
        const char* name;
        std::string keys;
        StopStores stores;
        double reference;
        int iteration;
        bool result;
        const char* progressLines;
    };
    const Case cases[] = {
        {"converged", steps, {0, 0, 8.0}, 0.0, 3, true, "###PROGRESS### 50 3 0\n###SUBPROGRESS### 100\n"},
        {"first iteration", steps, {}, 0.0, 0, false, "###PROGRESS### 27 0 1\n###SUBPROGRESS### 0\n"},
        {"half way", steps, {1.0, 0, 7.99}, 1.0, 1, false, "###SUBPROGRESS### 50\n"},
        {"converged with a load case", steps + loadCase, {0, 0, 8.0}, 0.0, 3, true,
         "###PROGRESS### 38 3 0\n###SUBPROGRESS### 100\n"},
        {"first iteration with a load case", steps + loadCase, {}, 0.0, 0, false,
         "###PROGRESS### 27 0 1\n###SUBPROGRESS### 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        const auto keywords = keywordsOf(c.keys);
        ASSERT_EQ(keywords->getNumberOfTimeSteps(), 4);
        auto field = fieldOf(1.0);
        StopStores stores = c.stores;
        EXPECT_EQ(field->simpleStopTest(*keywords, 1, c.iteration, stores, c.reference, env), c.result);
        EXPECT_EQ(progress.str(), c.progressLines);
        EXPECT_EQ(err.str(), "");
    }
}

// The load-case test: a zero denominator passes through the floor, a counting
// solve adds itself to the finished solves, and the percent follows them.
TEST_F(StopTestsTest, LoadCaseTestCountsAndPercent)
{
    const auto keywords =
        keywordsOf("output:WriteEffectiveMatrix 1\noutput:ComputeLoadCaseList 1,2,3\ninput:MacroscopicLoadType Zero\n");
    struct Case {
        const char* name;
        double value;
        StopStores stores;
        int finishedBefore;
        int iteration;
        bool result;
        int finishedAfter;
        const char* line;
        const char* progressLines;
    };
    const Case cases[] = {
        {"all zero passes the floor", 0.0, {}, 0, 0, true, 1, " - relative Error = 0\n", "###PROGRESS### 35 0 0\n"},
        {"a denominator below 1e-16 passes the floor", 1e-10, {}, 0, 0, true, 1, " - relative Error = 1\n",
         "###PROGRESS### 35 0 1\n"},
        {"converged second case", 1.0, {0, 0, 8.0}, 1, 4, true, 2, " - relative Error = 0\n",
         "###PROGRESS### 65 4 0\n"},
        {"first iteration of the third", 1.0, {}, 2, 0, false, 2, " - relative Error = 1\n",
         "###PROGRESS### 65 0 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        auto field = fieldOf(c.value);
        StopStores stores = c.stores;
        int finished = c.finishedBefore;
        EXPECT_EQ(simpleStopTestLoadCase(*field, *keywords, finished, false, 0, c.iteration, stores, 0.0, env),
                  c.result);
        EXPECT_EQ(finished, c.finishedAfter);
        EXPECT_EQ(out.str(), c.line);
        EXPECT_EQ(progress.str(), c.progressLines);
    }
}

// Over several time steps the load-case test places the bar by the solves of
// the step finished so far; the zero-load form leaves the skipped main solve
// out. The sub-bar carries the points.
TEST_F(StopTestsTest, LoadCaseProgressOverTimeSteps)
{
    const auto keywords = keywordsOf("input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2,3,4\n"
                                     "input:StoppingTolerance 1e-4\noutput:WriteEffectiveMatrix 1\n"
                                     "output:ComputeLoadCaseList 1,2,3\ninput:MacroscopicLoadType Zero\n");
    ASSERT_EQ(keywords->getNumberOfTimeSteps(), 4);
    struct Case {
        const char* name;
        bool zeroLoadSuppressed;
        StopStores stores;
        double reference;
        int iteration;
        bool result;
        int finishedAfter;
        const char* progressLines;
    };
    const Case cases[] = {
        {"converged, zero load", false, {0, 0, 8.0}, 0.0, 4, true, 2,
         "###PROGRESS### 42 4 0\n###SUBPROGRESS### 100 4 0\n"},
        {"converged, main solve run", true, {0, 0, 8.0}, 0.0, 4, true, 2,
         "###PROGRESS### 44 4 0\n###SUBPROGRESS### 100 4 0\n"},
        {"first iteration", false, {}, 0.0, 0, false, 1, "###PROGRESS### 35 0 1\n###SUBPROGRESS### 0 0 1\n"},
        {"half way", false, {1.0, 0, 7.99}, 1.0, 1, false, 1, "###SUBPROGRESS### 50 1 0.01\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        auto field = fieldOf(1.0);
        StopStores stores = c.stores;
        int finished = 1;
        EXPECT_EQ(simpleStopTestLoadCase(*field, *keywords, finished, c.zeroLoadSuppressed, 1, c.iteration, stores,
                                         c.reference, env),
                  c.result);
        EXPECT_EQ(finished, c.finishedAfter);
        EXPECT_EQ(progress.str(), c.progressLines);
    }
}

// A change that is not a number ends the run instead of passing; the
// run-time limit ends it with 1 and a stop file with 0.
TEST_F(StopTestsTest, DivergenceRunTimeAndStopRequestEndTheRun)
{
    const auto keywords = keywordsOf("");
    auto nan = fieldOf(std::numeric_limits<double>::quiet_NaN());
    StopStores stores{0, 0, 8.0};
    try {
        nan->simpleStopTest(*keywords, 0, 3, stores, 0.0, env);
        ADD_FAILURE() << "a NaN change passed";
    } catch (const FatalInputError& e) {
        EXPECT_STREQ(e.what(), "Solution diverged (non-finite error) in iteration 3");
        EXPECT_EQ(e.exitCode(), 1);
    }
    int finished = 0;
    stores = {0, 0, 8.0};
    EXPECT_THROW(simpleStopTestLoadCase(*nan, *keywords, finished, false, 0, 1, stores, 0.0, env), FatalInputError);
    // A Newton correction that is not finite, NaN or infinite, says that its
    // measure is not a number.
    auto unit = fieldOf(1.0);
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        auto correction = fieldOf(bad);
        try {
            relativeNewtonCorrection(*correction, *unit, 2, env);
            ADD_FAILURE() << "a non-finite correction passed";
        } catch (const FatalInputError& e) {
            EXPECT_STREQ(e.what(), "Solution diverged: the convergence measure is not a number.");
            EXPECT_EQ(e.exitCode(), 1);
        }
    }
    // A zero correction of the zero-load field, 0 / 0, is no change.
    {
        clear();
        auto zero = fieldOf(0.0), none = fieldOf(0.0);
        EXPECT_EQ(relativeNewtonCorrection(*none, *zero, 2, env), 0.0);
        EXPECT_EQ(out.str(), "\nNewton-Raphson-Step  2 - relative Correction = 0\n");
    }

    // The limit in hours, in seconds: a million hours is beyond 32 bits and
    // must not wrap to a limit already passed. Both the iteration test and
    // the Newton-Raphson steps read it.
    struct RunTime {
        const char* keys;
        bool stops;
    };
    const RunTime runTimes[] = {{"input:MaxRunTime 0\n", true}, {"input:MaxRunTime 1000000\n", false}};
    auto field = fieldOf(1.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (const RunTime& r : runTimes) {
        SCOPED_TRACE(r.keys);
        const auto limited = keywordsOf(r.keys);
        const std::function<void()> calls[] = {
            [&] {
                stores = {};
                EXPECT_FALSE(field->simpleStopTest(*limited, 0, 0, stores, 0.0, env));
            },
            [&] { EXPECT_FALSE(newtonLimitReached(0, 10, *limited, env)); },
        };
        for (const auto& call : calls) {
            clear();
            try {
                call();
                EXPECT_FALSE(r.stops) << "the run-time limit did not end the run";
                EXPECT_EQ(err.str(), "");
            } catch (const FatalInputError& e) {
                EXPECT_TRUE(r.stops) << "the run ended before its limit";
                EXPECT_EQ(e.exitCode(), 1);
                EXPECT_EQ(err.str(), "Maximal runtime exceeded\n");
            }
        }
    }

    std::ofstream("stop").put('\n');
    stores = {};
    try {
        field->simpleStopTest(*keywords, 0, 0, stores, 0.0, env);
        ADD_FAILURE() << "the stop file did not end the run";
    } catch (const FatalInputError& e) {
        EXPECT_EQ(e.exitCode(), 0);
    }
    std::remove("stop");
}

// Tests in use pass one after the other, each the interval's number of
// times in a row; a failure resets the shared count; an interval below 1
// passes every test at its first call, failed or not.
TEST(StoppingChainTest, TestsPassInOrderAndInARow)
{
    struct Case {
        const char* name;
        bool simple, divergence;
        int interval;
        std::string simpleResults, divergenceResults;  // per call, '1' passes
        int iterations;        // until the chain completes
        int simpleCalls, divergenceCalls;
    };
    const Case cases[] = {
        {"simple, once", true, false, 1, "001", "", 3, 3, 0},
        {"simple, three in a row", true, false, 3, "1101111", "", 6, 6, 0},
        {"interval 0 passes failed tests", true, true, 0, "0", "0", 1, 1, 1},
        {"negative interval", false, true, -2, "", "0", 1, 0, 1},
        {"simple then divergence", true, true, 1, "011", "01", 3, 2, 2},
        {"divergence alone", false, true, 2, "", "0111", 3, 0, 3},
        {"no criterion", false, false, 1, "", "", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoppingChain chain(c.simple, c.divergence, false, c.interval);
        EXPECT_EQ(chain.needsDivergenceSetup(), c.simple && c.divergence);
        int s = 0, d = 0, iterations = 0;
        bool done = false;
        while (!done && iterations < 20) {
            ++iterations;
            done = chain.iterate([&] { return c.simpleResults.at(std::size_t(s++)) == '1'; },
                                 [&] { return c.divergenceResults.at(std::size_t(d++)) == '1'; },
                                 [] { return false; });
        }
        EXPECT_TRUE(done);
        EXPECT_EQ(iterations, c.iterations);
        EXPECT_EQ(s, c.simpleCalls);
        EXPECT_EQ(d, c.divergenceCalls);
    }
}

// The Stress test runs alone, every iteration, until it passes.
TEST(StoppingChainTest, StressAloneRunsEveryIteration)
{
    StoppingChain chain(false, false, true, 2);
    int calls = 0;
    const std::string results = "10110";
    bool done = false;
    int iterations = 0;
    while (!done && iterations < 10) {
        ++iterations;
        done = chain.iterate([] { return false; }, [] { return false; },
                             [&] { return results.at(std::size_t(calls++)) == '1'; });
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(iterations, 4);
    EXPECT_EQ(calls, 4);
}

// The Divergence test of a field in equilibrium: the residuum and with it
// the reference are zero, the change prints as 0 and the test passes.
TEST_F(StopTestsTest, DivergenceOfAFieldInEquilibriumPrintsZero)
{
    const auto keywords = keywordsOf("input:Solution:ConvergenceNorm Divergence\ninput:PrimaryUnknown Stress\n"
                                     "input:ProblemFormulation Stress\n");
    auto rule = std::make_shared<QuadratureRule>();
    StressImage field(4, 4, 4, rule, rule, "S");
    field.createPlans("Estimate");
    const double uniform[6] = {1, 0, 0, 0, 0, 0};
    field.assignComponents(uniform);
    SchemeContext context;
    context.strainBased = false;
    env.solutionFile = [](int) { return std::string("parked.zuz"); };
    {
        // The case needs a transform that keeps a constant exactly constant.
        StressImage probe(4, 4, 4, rule, rule, "probe");
        probe.createPlans("Estimate");
        probe.assignComponents(uniform);
        if (relativeDivergence(probe, context) != 0.0)
            GTEST_SKIP() << "the transform leaves rounding on a constant field";
    }
    // The set-up call already meets the rule: no error line, the bar at its
    // end, and the check passes; so does the first check after it.
    DivergenceStores stores;
    EXPECT_TRUE(divergenceStopTest(field, context, *keywords, 0, -1, stores, env));
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(progress.str(), "###PROGRESS### 95\n");
    clear();
    EXPECT_TRUE(divergenceStopTest(field, context, *keywords, 0, 0, stores, env));
    EXPECT_EQ(out.str(), " - relative Error Divergence = 0\n");
    // The field's values survive the measure.
    EXPECT_EQ(field.valueAt(0, 0, 1, 2, 3), 1.0);
    EXPECT_EQ(field.valueAt(0, 1, 1, 2, 3), 0.0);
}

// A copy the caller throws away is measured in place: the same line as the
// parked measure of the same values, no solution file, and the copy's state
// back to its own, so that its next measure sees its next values rather
// than the cached divergence.
TEST_F(StopTestsTest, DivergenceOfADisposableCopyNeedsNoFile)
{
    const auto keywords = keywordsOf("input:Solution:ConvergenceNorm Divergence\n");
    SchemeGrid grid(4, 3, 2);
    layerAlongX(grid, 2);
    grid.laws.push_back(isotropic(10.0, 0.3));
    grid.laws.push_back(isotropic(1.0, 0.2));
    grid.finish(*keywords);
    auto kept = grid.field(*keywords);
    auto copy = grid.field(*keywords);
    const auto fill = [&](ElasticityHyperelasticityImage& f, double phase) {
        for (std::uint64_t i = 0; i < 4; ++i)
            for (std::uint64_t j = 0; j < 3; ++j)
                for (std::uint64_t k = 0; k < 2; ++k)
                    for (std::uint64_t c = 0; c < 6; ++c)
                        f.valueAt(0, c, i, j, k) =
                            0.01 * double(c == 0) + 1e-3 * std::sin(phase + double(c) + 2.0 * double(i) - double(j + k));
    };
    const std::string parked = "parked.zuz";
    env.solutionFile = [&](int) { return parked; };
    int finished = 0;
    std::vector<double> references;
    for (double phase : {0.5, 1.7}) {
        fill(*kept, phase);
        fill(*copy, phase);
        const std::vector<double> values(kept->data(), kept->data() + kept->size());
        DivergenceStores a, b;
        clear();
        divergenceStopTestLoadCase(*kept, grid.context, *keywords, finished, false, 0, 0, a, env, 0);
        const std::string line = out.str();
        EXPECT_TRUE(std::equal(values.begin(), values.end(), kept->data()));
        EXPECT_TRUE(std::filesystem::exists(parked));
        std::filesystem::remove(parked);
        clear();
        divergenceStopTestLoadCase(*copy, grid.context, *keywords, finished, false, 0, 0, b, env, 0, false);
        EXPECT_EQ(out.str(), line);
        EXPECT_FALSE(std::filesystem::exists(parked));
        EXPECT_EQ(copy->getStateCode(), SolutionBufferState::Solution);
        EXPECT_EQ(a.reference, b.reference);
        EXPECT_GT(a.reference, 1e-3);
        references.push_back(b.reference);
    }
    // The second measure was not the cached first one.
    EXPECT_GT(std::fabs(references[1] - references[0]), 1e-3 * references[0]);
}

// A law whose stress answers the strain since the previous step's:
// C (E - E_ref).
class StrainSincePreviousLaw : public IsotropicLinearElasticMaterial
{
public:
    using IsotropicLinearElasticMaterial::S;
    void S(Index q, Index x, Index y, Index z, const VoigtVector& Eref, const VoigtVector& E,
           VoigtVector& out) override
    {
        S(q, x, y, z, VoigtVector(E - Eref), out);
    }
};

// The divergence of a nonlinear step is that of the stress its laws answer
// relative to the previous step's field: a field that differs from it by a
// uniform strain has the uniform stress C u, in equilibrium, where the same
// laws from a zero state answer the varying C E. A single step without load
// cases has no history, and the Divergence test takes the same measure.
TEST_F(StopTestsTest, DivergenceOfANonlinearStepIsRelativeToThePreviousField)
{
    const std::string steps = "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2\n";
    const auto keywords = keywordsOf("input:Solution:ConvergenceNorm Divergence\n" + steps);
    const auto single = keywordsOf("input:Solution:ConvergenceNorm Divergence\n");
    ASSERT_GT(keywords->getNumberOfTimeSteps(), 1);
    const auto gridFor = [](const KeyWordsTessaro& keys) {
        auto grid = std::make_unique<SchemeGrid>(4, 3, 2);
        auto law = std::make_unique<StrainSincePreviousLaw>();
        law->setLameParameters(2.0, 1.5);
        grid->laws.push_back(std::move(law));
        grid->finish(keys);
        return grid;
    };
    auto field = gridFor(*keywords)->field(*keywords);
    auto previous = gridFor(*keywords)->field(*keywords);
    const double u[6] = {0.01, -0.004, 0.002, 0.003, 0.0, 0.001};
    for (std::uint64_t i = 0; i < 4; ++i)
        for (std::uint64_t j = 0; j < 3; ++j)
            for (std::uint64_t k = 0; k < 2; ++k)
                for (std::uint64_t c = 0; c < 6; ++c) {
                    const double e = 1e-3 * std::sin(1.0 + double(c) + 2.0 * double(i) - double(j + 2 * k));
                    field->valueAt(0, c, i, j, k) = e;
                    previous->valueAt(0, c, i, j, k) = e - u[c];
                }
    const std::vector<double> values(field->data(), field->data() + field->size());
    const auto restore = [&] {
        std::copy(values.begin(), values.end(), field->data());
        field->setBufferState(SolutionBufferState::Solution);
    };
    struct Case
    {
        const char* name;
        const KeyWordsTessaro& keys;
        bool withPrevious;
        bool inEquilibrium;
    };
    const Case cases[] = {
        {"relative to the previous step", *keywords, true, true},
        {"from a zero state", *keywords, false, false},
        {"a single step has no history", *single, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto grid = gridFor(c.keys);
        restore();
        const double r = relativeDivergence(*field, grid->context, c.withPrevious ? previous.get() : nullptr);
        if (c.inEquilibrium)
            EXPECT_LT(r, 1e-12);
        else
            EXPECT_GT(r, 0.1);
        // The set-up call of the Divergence test keeps the residuum as its reference.
        restore();
        DivergenceStores stores;
        divergenceStopTest(*field, grid->context, c.keys, 1, -1, stores, env, true,
                           c.withPrevious ? previous.get() : nullptr);
        EXPECT_NEAR(stores.reference, r, 1e-12 * std::max(1.0, r));
        EXPECT_EQ(std::vector<double>(field->data(), field->data() + field->size()), values);
    }
}

// The Divergence test moves the bar without adding graph points, and its
// set-up call (iteration -1) prints no error line but starts the bar while
// the residuum is unsettled.
TEST_F(StopTestsTest, DivergenceProgressCarriesThePercentAlone)
{
    const auto keywords = keywordsOf("input:Solution:ConvergenceNorm SimpleAndDivergence\n");
    SchemeGrid grid(4, 3, 2);
    layerAlongX(grid, 2);
    grid.laws.push_back(isotropic(10.0, 0.3));
    grid.laws.push_back(isotropic(1.0, 0.2));
    grid.finish(*keywords);
    auto field = grid.field(*keywords);
    for (std::uint64_t i = 0; i < 4; ++i)
        for (std::uint64_t j = 0; j < 3; ++j)
            for (std::uint64_t k = 0; k < 2; ++k)
                for (std::uint64_t c = 0; c < 6; ++c)
                    field->valueAt(0, c, i, j, k) =
                        0.01 * double(c == 0) + 1e-3 * std::sin(double(c) + 2.0 * double(i) - double(j + k));

    const std::string parked = "parked.zuz";
    env.solutionFile = [&](int) { return parked; };
    DivergenceStores stores;
    clear();
    EXPECT_FALSE(divergenceStopTest(*field, grid.context, *keywords, 0, -1, stores, env));
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(progress.str(), "###PROGRESS### 5\n");
    EXPECT_GT(stores.reference, 0.0);
    // The same residuum again: no change, the test passes at 95.
    clear();
    EXPECT_TRUE(divergenceStopTest(*field, grid.context, *keywords, 0, 0, stores, env));
    EXPECT_EQ(out.str(), " - relative Error Divergence = 0\n");
    EXPECT_EQ(progress.str(), "###PROGRESS### 95\n");

    // The load-case form: the same shape of lines, set-up call included.
    int finished = 0;
    DivergenceStores caseStores;
    clear();
    EXPECT_FALSE(divergenceStopTestLoadCase(*field, grid.context, *keywords, finished, false, 0, -1, caseStores, env, 0));
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(std::regex_match(progress.str(), std::regex("###PROGRESS### [0-9]+\n"))) << progress.str();
    clear();
    EXPECT_TRUE(divergenceStopTestLoadCase(*field, grid.context, *keywords, finished, false, 0, 0, caseStores, env, 0));
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(std::regex_match(progress.str(), std::regex("###PROGRESS### [0-9]+\n"))) << progress.str();

    // An unsettled set-up call meets the stop request before the first step,
    // both forms.
    std::ofstream("stop").put('\n');
    const std::function<void()> setUps[] = {
        [&] {
            DivergenceStores s;
            divergenceStopTest(*field, grid.context, *keywords, 0, -1, s, env);
        },
        [&] {
            DivergenceStores s;
            divergenceStopTestLoadCase(*field, grid.context, *keywords, finished, false, 0, -1, s, env, 0);
        },
    };
    for (const auto& setUp : setUps) {
        try {
            setUp();
            ADD_FAILURE() << "the stop file did not end the run at the set-up call";
        } catch (const FatalInputError& e) {
            EXPECT_EQ(e.exitCode(), 0);
        }
    }
    std::remove("stop");
    std::filesystem::remove(parked);
}

// The Stress test moves the bar without graph points, as the Divergence test
// does: unsettled at iteration 0 it starts at 5, settled it stands at 95. A
// field whose stress stays zero prints a change of 0 and passes without any
// progress in a time step, while in a load case it counts the solve.
TEST_F(StopTestsTest, StressProgressCarriesThePercentAlone)
{
    const auto keywords = keywordsOf("input:Solution:ConvergenceNorm SimpleAndStress\n");
    SchemeGrid grid(4, 3, 2);
    layerAlongX(grid, 2);
    grid.laws.push_back(isotropic(10.0, 0.3));
    grid.laws.push_back(isotropic(1.0, 0.2));
    grid.finish(*keywords);
    auto field = grid.field(*keywords);
    for (std::uint64_t i = 0; i < 4; ++i)
        for (std::uint64_t j = 0; j < 3; ++j)
            for (std::uint64_t k = 0; k < 2; ++k)
                field->valueAt(0, 0, i, j, k) = 0.01 + 1e-3 * double(i + j + k);

    StopStores stores;
    clear();
    EXPECT_FALSE(stressStopTest(*field, grid.context, *keywords, 0, 0, stores, 0.0, env));
    EXPECT_EQ(out.str(), " - relative Error = 1\n");
    EXPECT_EQ(progress.str(), "###PROGRESS### 5\n");
    EXPECT_GT(stores.firstError, 0.0);
    clear();
    EXPECT_TRUE(stressStopTest(*field, grid.context, *keywords, 0, 1, stores, 0.0, env));
    EXPECT_EQ(out.str(), " - relative Error = 0\n");
    EXPECT_EQ(progress.str(), "###PROGRESS### 95\n");

    auto zero = grid.field(*keywords);
    StopStores zeroStores;
    clear();
    EXPECT_TRUE(stressStopTest(*zero, grid.context, *keywords, 0, 0, zeroStores, 0.0, env));
    EXPECT_EQ(out.str(), " - relative Error = 0\n");
    EXPECT_EQ(progress.str(), "");
    int finished = 0;
    StopStores caseStores;
    clear();
    EXPECT_TRUE(stressStopTestLoadCase(*zero, grid.context, *keywords, finished, false, 0, 0, caseStores, 0.0, env));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(out.str(), " - relative Error = 0\n");
    EXPECT_TRUE(std::regex_match(progress.str(), std::regex("###PROGRESS### [0-9]+\n"))) << progress.str();
}

// Measured in a scratch field, the field itself is not touched (values and
// state), no file is written, and line and reference are those of the
// parked measure (the reference to round-off: it comes from the forward
// coefficients); the time-step form too.
TEST_F(StopTestsTest, DivergenceInAScratchFieldLeavesTheFieldAlone)
{
    const auto keywords = keywordsOf("input:Solution:ConvergenceNorm Divergence\n");
    SchemeGrid grid(4, 3, 2);
    layerAlongX(grid, 2);
    grid.laws.push_back(isotropic(10.0, 0.3));
    grid.laws.push_back(isotropic(1.0, 0.2));
    grid.finish(*keywords);
    auto field = grid.field(*keywords);
    auto scratch = grid.field(*keywords);
    for (std::uint64_t i = 0; i < 4; ++i)
        for (std::uint64_t j = 0; j < 3; ++j)
            for (std::uint64_t k = 0; k < 2; ++k)
                for (std::uint64_t c = 0; c < 6; ++c)
                    field->valueAt(0, c, i, j, k) =
                        0.01 * double(c == 0) + 1e-3 * std::sin(0.5 + double(c) + 2.0 * double(i) - double(j + k));
    const std::string parked = "parked.zuz";
    env.solutionFile = [&](int) { return parked; };
    const std::vector<double> values(field->data(), field->data() + field->size());
    const SolutionBufferState state = field->getStateCode();
    int finished = 0;
    DivergenceStores a, b, c, d;
    clear();
    divergenceStopTestLoadCase(*field, grid.context, *keywords, finished, false, 0, 0, a, env, 0);
    const std::string line = out.str();
    std::filesystem::remove(parked);
    clear();
    divergenceStopTestLoadCase(*field, *scratch, grid.context, *keywords, finished, false, 0, 0, b, env, 0);
    EXPECT_EQ(out.str(), line);
    EXPECT_FALSE(std::filesystem::exists(parked));
    EXPECT_TRUE(std::equal(values.begin(), values.end(), field->data()));
    EXPECT_EQ(field->getStateCode(), state);
    EXPECT_GT(a.reference, 1e-3);
    EXPECT_NEAR(b.reference, a.reference, 1e-12 * a.reference);
    clear();
    divergenceStopTest(*field, grid.context, *keywords, 0, 0, c, env);
    const std::string stepLine = out.str();
    std::filesystem::remove(parked);
    clear();
    divergenceStopTest(*field, *scratch, grid.context, *keywords, 0, 0, d, env);
    EXPECT_EQ(out.str(), stepLine);
    EXPECT_FALSE(std::filesystem::exists(parked));
    EXPECT_TRUE(std::equal(values.begin(), values.end(), field->data()));
    EXPECT_NEAR(d.reference, c.reference, 1e-12 * c.reference);
}

// A field that is no longer finite has diverged whichever Divergence test
// measures it: recording the reference (iteration -1), the first check, a
// later one against a finite reference, in a load case and on a Newton
// correction; none of them passes or carries on.
TEST_F(StopTestsTest, DivergenceOfANonFiniteFieldEndsTheRun)
{
    const auto keywords = keywordsOf("input:Solution:ConvergenceNorm Divergence\n");
    SchemeGrid grid(4, 3, 2);
    layerAlongX(grid, 2);
    grid.laws.push_back(isotropic(10.0, 0.3));
    grid.laws.push_back(isotropic(1.0, 0.2));
    grid.finish(*keywords);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto field = grid.field(*keywords);
    field->assignComponents(std::array<double, 6>{nan, 0, 0, 0, 0, 0}.data());
    auto current = grid.field(*keywords);
    current->assignComponents(std::array<double, 6>{0.01, 0, 0, 0, 0, 0}.data());
    const std::string parked = "parked.zuz";
    env.solutionFile = [&](int) { return parked; };
    enum class Form { Step, LoadCase, Correction, LoadCaseCorrection };
    struct Case {
        const char* name;
        Form form;
        int iteration;
        DivergenceStores stores;  // before the call
    };
    const Case cases[] = {
        {"reference", Form::Step, -1, {}},
        {"first check", Form::Step, 0, {}},
        {"after a finite reference", Form::Step, 3, {0.5, 0.5}},
        {"load case", Form::LoadCase, 2, {0.5, 0.5}},
        {"correction", Form::Correction, 1, {1.0, 0.5}},
        {"load-case correction", Form::LoadCaseCorrection, 1, {1.0, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DivergenceStores stores = c.stores;
        int finished = 0;
        try {
            switch (c.form) {
            case Form::Step:
                divergenceStopTest(*field, grid.context, *keywords, 0, c.iteration, stores, env);
                break;
            case Form::LoadCase:
                divergenceStopTestLoadCase(*field, grid.context, *keywords, finished, false, 0, c.iteration, stores,
                                           env, 0);
                break;
            case Form::Correction:
                divergenceStopTestCorrection(*field, nullptr, *current, grid.context, *keywords, 0, c.iteration,
                                             stores, env);
                break;
            case Form::LoadCaseCorrection:
                divergenceStopTestLoadCaseCorrection(*field, nullptr, *current, grid.context, *keywords, finished,
                                                     false, 0, c.iteration, stores, env, 0);
                break;
            }
            ADD_FAILURE() << "a non-finite field did not end the run";
        } catch (const FatalInputError& e) {
            EXPECT_STREQ(e.what(), "Solution diverged: the convergence measure is not a number.");
            EXPECT_EQ(e.exitCode(), 1);
        }
        EXPECT_EQ(finished, 0);
        std::filesystem::remove(parked);
    }
    // The Stress checks watch a measure as well; the Simple test names the
    // iteration instead.
    StopStores stores;
    try {
        stressStopTest(*field, grid.context, *keywords, 0, 2, stores, 0.0, env);
        ADD_FAILURE() << "a non-finite stress measure passed";
    } catch (const FatalInputError& e) {
        EXPECT_STREQ(e.what(), "Solution diverged: the convergence measure is not a number.");
    }
    stores = {};
    try {
        field->simpleStopTest(*keywords, 0, 2, stores, 0.0, env);
        ADD_FAILURE() << "a non-finite field passed";
    } catch (const FatalInputError& e) {
        EXPECT_STREQ(e.what(), "Solution diverged (non-finite error) in iteration 2");
    }
}

// Without a solution file every measure parks its field in a file of its
// own: the files "divergence.zuz" and "divergence.zuz.correction" of
// another run in the folder stay as they are, two fields measured at the
// same time in one folder each get their own values back, and no parked
// file remains.
TEST_F(StopTestsTest, WithoutASolutionFileEveryMeasureParksInAFileOfItsOwn)
{
    const auto keywords = keywordsOf("input:Solution:ConvergenceNorm Divergence\n");
    SchemeGrid grid(8, 6, 4);
    layerAlongX(grid, 3);
    grid.laws.push_back(isotropic(10.0, 0.3));
    grid.laws.push_back(isotropic(1.0, 0.2));
    grid.finish(*keywords);
    for (const char* name : {"divergence.zuz", "divergence.zuz.correction"})
        std::ofstream(name) << "another run's field";
    std::vector<std::unique_ptr<ElasticityHyperelasticityImage>> fields;
    std::vector<std::vector<double>> values;
    for (double phase : {0.5, 1.7}) {
        fields.push_back(grid.field(*keywords));
        ElasticityHyperelasticityImage& f = *fields.back();
        for (std::uint64_t i = 0; i < 8; ++i)
            for (std::uint64_t j = 0; j < 6; ++j)
                for (std::uint64_t k = 0; k < 4; ++k)
                    for (std::uint64_t c = 0; c < 6; ++c)
                        f.valueAt(0, c, i, j, k) =
                            0.01 * double(c == 0) + 1e-3 * std::sin(phase + double(c) + 2.0 * double(i) - double(j + k));
        values.emplace_back(f.data(), f.data() + f.size());
    }
    // The progress sink is shared: the threads' lines are not looked at.
    ElasticityLaplaceStokesBrinkmanImage::setProgressSink([](const std::string&) {});
    bool intact[2] = {true, true};
    {
        std::vector<std::thread> runs;
        for (std::size_t r = 0; r < 2; ++r)
            runs.emplace_back([&, r] {
                std::ostringstream lines, errors;
                StopEnvironment own = env;
                own.out = &lines;
                own.err = &errors;
                DivergenceStores stores;
                for (int i = 0; i < 20; ++i) {
                    divergenceStopTest(*fields[r], grid.context, *keywords, 0, i, stores, own);
                    intact[r] = intact[r] &&
                                std::equal(values[r].begin(), values[r].end(), fields[r]->data());
                }
            });
        for (std::thread& t : runs)
            t.join();
    }
    EXPECT_TRUE(intact[0]);
    EXPECT_TRUE(intact[1]);
    auto current = grid.field(*keywords);
    current->assignComponents(std::array<double, 6>{0.01, 0, 0, 0, 0, 0}.data());
    DivergenceStores stores;
    divergenceStopTestCorrection(*fields[0], nullptr, *current, grid.context, *keywords, 0, 0, stores, env);
    EXPECT_TRUE(std::equal(values[0].begin(), values[0].end(), fields[0]->data()));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().filename().string().rfind("divergence", 0) == 0)
            left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"divergence.zuz", "divergence.zuz.correction"}));
    for (const char* name : {"divergence.zuz", "divergence.zuz.correction"}) {
        std::ifstream in(name);
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, "another run's field") << name;
    }
}

// The correction measures of linear laws, whose tangent is their stiffness
// C: the Stress measure of a strain correction d is the weighted sum of
// |C d|^2 wherever the field being corrected stands, its divergence that of
// the stress C d (relativeDivergence of d itself) over the mean stress of
// the field being corrected instead of its own, at that field's temperature
// change (the first layer expands by alpha dT = 0.02 on the normals, the
// correction carries no temperature); a stress correction is its own stress
// increment. The tests on them finish the line as the others do.
TEST_F(StopTestsTest, CorrectionMeasuresOfLinearLawsAreThoseOfTheStiffness)
{
    const auto keywords = keywordsOf("input:Solution:ConvergenceNorm Stress\n");
    SchemeGrid grid(4, 3, 2);
    layerAlongX(grid, 2);
    grid.laws.push_back(std::make_unique<IsotropicLinearElasticMaterialWithThermalExpansion>(
        "hot", XmlNode::parse("<P><E>10</E><nu>0.3</nu><alpha>0.01</alpha></P>", "test"), 0, nullptr, nullptr,
        nullptr, nullptr));
    grid.laws.push_back(isotropic(1.0, 0.2));
    grid.finish(*keywords);
    auto correction = grid.field(*keywords);
    auto current = grid.field(*keywords);
    auto copy = grid.field(*keywords);
    current->updateElasticity(0.0, 2.0);
    double expected = 0.0;
    // The mean stresses of the correction and of the field being corrected.
    double correctionStress[6] = {}, currentStress[6] = {};
    for (std::uint64_t i = 0; i < 4; ++i)
        for (std::uint64_t j = 0; j < 3; ++j)
            for (std::uint64_t k = 0; k < 2; ++k) {
                VoigtVector d, s;
                for (int c = 0; c < 6; ++c) {
                    d[c] = 1e-3 * std::sin(1.0 + double(c) + 2.0 * double(i) + 3.0 * double(j) - double(k));
                    correction->valueAt(0, std::uint64_t(c), i, j, k) = d[c];
                    copy->valueAt(0, std::uint64_t(c), i, j, k) = d[c];
                    current->valueAt(0, std::uint64_t(c), i, j, k) = 0.01 * double(c + 1) + 0.002 * double(i);
                }
                const VoigtMatrix C = grid.laws[grid.at(i, j, k)]->getCVoigt();
                const double thermal = grid.at(i, j, k) == 0 ? 0.02 : 0.0;
                for (int r = 0; r < 6; ++r) {
                    s[r] = 0.0;
                    for (int c = 0; c < 6; ++c) {
                        s[r] += C(r, c) * d[c];
                        const double mechanical =
                            current->valueAt(0, std::uint64_t(c), i, j, k) - (c < 3 ? thermal : 0.0);
                        currentStress[r] += C(r, c) * mechanical / 24.0;
                    }
                    correctionStress[r] += s[r] / 24.0;
                    expected += s[r] * s[r];
                }
            }
    expected *= correction->primaryRule()->weights[0];
    const std::vector<double> kept(correction->data(), correction->data() + correction->size());
    const double measured = correction->linearizedStressConvergenceMeasure(grid.context, nullptr, *current);
    EXPECT_NEAR(measured, expected, 1e-13 * expected);
    // With a previous field the laws' reference changes, not their tangent.
    EXPECT_NEAR(correction->linearizedStressConvergenceMeasure(grid.context, current.get(), *current), expected,
                1e-13 * expected);

    const double plain = relativeDivergence(*copy, grid.context);
    EXPECT_GT(plain, 0.1);
    // The same divergence, related to the mean stress of the field being corrected.
    const auto norm = [](const double* m) {
        return std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2] + 2 * (m[3] * m[3] + m[4] * m[4] + m[5] * m[5]));
    };
    const double related = plain * norm(correctionStress) / norm(currentStress);
    EXPECT_NEAR(relativeDivergenceCorrection(*correction, nullptr, *current, grid.context), related,
                1e-12 * related);
    EXPECT_EQ(correction->getStateCode(), SolutionBufferState::Divergence);

    // The Stress test of the correction, first call against itself.
    for (std::uint64_t n = 0; n < correction->size(); ++n)
        (*correction)[n] = kept[n];
    StopStores stores;
    clear();
    EXPECT_FALSE(stressStopTestCorrection(*correction, nullptr, *current, grid.context, *keywords, 0, 0, stores,
                                          0.0, env));
    EXPECT_EQ(out.str(), " - relative Error = 1\n");
    EXPECT_NEAR(stores.firstError, expected, 1e-13 * expected);

    const auto stressKeys = keywordsOf("input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n");
    auto rule = std::make_shared<QuadratureRule>();
    StressImage stress(2, 2, 2, rule, rule, "dS"), base(2, 2, 2, rule, rule, "S");
    const double values[6] = {1, 2, 0, 0, 0, 3};
    stress.assignComponents(values);
    EXPECT_DOUBLE_EQ(stress.linearizedStressConvergenceMeasure(grid.context, nullptr, base),
                     8.0 * 14.0 * rule->weights[0]);
}

// A strain field that counts its per-voxel law evaluations.
class CountingStrainImage : public StrainImage
{
public:
    using StrainImage::StrainImage;
    int evaluations = 0;
    void evaluateMaterial(const SchemeContext& context, std::uint64_t q, std::uint64_t x, std::uint64_t y,
                          std::uint64_t z, const double* previous, const double* value, double* out) override
    {
        ++evaluations;
        StrainImage::evaluateMaterial(context, q, x, y, z, previous, value, out);
    }
    void evaluateLinearizedMaterial(const SchemeContext& context, std::uint64_t q, std::uint64_t x, std::uint64_t y,
                                    std::uint64_t z, const double* previous, const double* base,
                                    const double* increment, double* out) override
    {
        ++evaluations;
        StrainImage::evaluateLinearizedMaterial(context, q, x, y, z, previous, base, increment, out);
    }
};

// The Stress measure of a strain correction is one pass of the tangent-norm
// kernel over the laws, not the field's per-voxel evaluations; the voxels
// of a colour without a law add nothing: |C d|^2 over the layer of the law.
TEST_F(StopTestsTest, CorrectionStressMeasureIsTheTangentKernelsSumWithoutLawlessColours)
{
    const auto keywords = keywordsOf("input:Solution:ConvergenceNorm Stress\n");
    SchemeGrid grid(4, 2, 2);
    grid.laws.push_back(isotropic(5.0, 0.25));
    grid.finish(*keywords);
    // Colour 1 has no law in the table.
    for (std::uint64_t i = 2; i < 4; ++i)
        for (std::uint64_t j = 0; j < 2; ++j)
            for (std::uint64_t k = 0; k < 2; ++k)
                grid.at(i, j, k) = 1;
    ASSERT_EQ(grid.context.laws[1], nullptr);
    auto rule = std::make_shared<QuadratureRule>();
    CountingStrainImage correction(4, 2, 2, rule, rule, "dE"), current(4, 2, 2, rule, rule, "E");
    const VoigtMatrix C = grid.laws[0]->getCVoigt();
    double expected = 0.0;
    for (std::uint64_t i = 0; i < 4; ++i)
        for (std::uint64_t j = 0; j < 2; ++j)
            for (std::uint64_t k = 0; k < 2; ++k) {
                VoigtVector d;
                for (int c = 0; c < 6; ++c) {
                    d[c] = 1e-3 * std::cos(double(c) + double(i) - 2.0 * double(j) + double(k));
                    correction.valueAt(0, std::uint64_t(c), i, j, k) = d[c];
                    current.valueAt(0, std::uint64_t(c), i, j, k) = 0.004 * double(c + 1);
                }
                if (i >= 2)
                    continue;
                for (int r = 0; r < 6; ++r) {
                    double s = 0.0;
                    for (int c = 0; c < 6; ++c)
                        s += C(r, c) * d[c];
                    expected += s * s;
                }
            }
    expected *= rule->weights[0];
    EXPECT_NEAR(correction.linearizedStressConvergenceMeasure(grid.context, nullptr, current), expected,
                1e-13 * expected);
    EXPECT_NEAR(correction.linearizedStressConvergenceMeasure(grid.context, &current, current), expected,
                1e-13 * expected);
    EXPECT_EQ(correction.evaluations, 0);
}

// A linear law that steps from its committed strain c, as a user routine
// does: relative to the previous value p the stress of E is C (c + E - p);
// asked for E alone it lays the whole of E on top of c.
class SteppingLaw : public IsotropicLinearElasticMaterial
{
public:
    explicit SteppingLaw(double committed)
        : m_committed(committed)
    {
        setLameParameters(10.0 * 0.2 / (1.2 * 0.6), 10.0 / 2.4);
    }
    using IsotropicLinearElasticMaterial::S;
    void S(Index q, Index x, Index y, Index z, const VoigtVector& E, VoigtVector& out) override
    {
        VoigtVector v = E;
        v(0) += m_committed;
        IsotropicLinearElasticMaterial::S(q, x, y, z, v, out);
    }
    void S(Index q, Index x, Index y, Index z, const VoigtVector& Eref, const VoigtVector& E,
           VoigtVector& out) override
    {
        VoigtVector v;
        for (int m = 0; m < 6; ++m)
            v(m) = E(m) - Eref(m);
        v(0) += m_committed;
        IsotropicLinearElasticMaterial::S(q, x, y, z, v, out);
    }
    void S(Index q, Index x, Index y, Index z, const VoigtVector& Eref, const VoigtVector& E, const VoigtVector& dE,
           VoigtVector& out) override
    {
        VoigtVector v;
        for (int m = 0; m < 6; ++m)
            v(m) = E(m) - Eref(m) + dE(m);
        v(0) += m_committed;
        IsotropicLinearElasticMaterial::S(q, x, y, z, v, out);
    }

private:
    double m_committed;
};

// The Stress test of a Newton correction measures the change of the
// correction's stress against the stress of the field being corrected as
// the laws answer it from the previous step's field: with the committed
// strain c = 0.01 as the previous field, the current field 2c and the
// correction growing from d = 0.001 to 3d, the change 8 |C d|^2 over
// |C (2c - c + c)|^2 is 0.02 (over the single strain's |C (2c + c)|^2 it
// would be 0.0089).
TEST_F(StopTestsTest, CorrectionStressTestRelatesToTheCorrectedFieldFromThePreviousStep)
{
    const auto keywords = keywordsOf("input:Solution:ConvergenceNorm Stress\ninput:Solution:linearizeWithNR 1\n");
    SchemeGrid grid(2, 2, 2);
    grid.laws.push_back(std::make_unique<SteppingLaw>(0.01));
    grid.finish(*keywords);
    auto previous = grid.field(*keywords), current = grid.field(*keywords), correction = grid.field(*keywords);
    const auto fill = [](ElasticityHyperelasticityImage& f, double xx) {
        const double values[6] = {xx, 0, 0, 0, 0, 0};
        f.assignComponents(values);
    };
    fill(*previous, 0.01);
    fill(*current, 0.02);
    fill(*correction, 0.001);
    CorrectionChecks checks(previous.get(), *current, grid.context, *keywords, 0, env, CorrectionTests{});
    checks.start(*correction, true);
    fill(*correction, 0.003);
    clear();
    EXPECT_FALSE(checks.iterate(*correction, 0));
    const std::string error = " - relative Error = ";
    const std::size_t at = out.str().find(error);
    ASSERT_NE(at, std::string::npos) << out.str();
    EXPECT_NEAR(std::stod(out.str().substr(at + error.size())), 0.02, 1e-6) << out.str();
}

// The stress field's residuum is the incompatibility of its strain. With
// E 1 and nu 0 the tensor strain is the stress; a fluctuation a sin(2 pi s / 8)
// along s on the mean strain xx 1 is compatible when a displacement gives it
// (eps_yy along y, eps_xy along x or y) and wholly incompatible otherwise
// (eps_xx along y, eps_xy along z), with the relative size a / sqrt(2) of
// each tensor entry it occupies.
TEST_F(StopTestsTest, StressFieldResiduumIsTheIncompatibilityOfItsStrain)
{
    const auto keywords = keywordsOf("input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n");
    SchemeGrid grid(8, 8, 8);
    grid.laws.push_back(isotropic(1.0, 0.0));
    grid.finish(*keywords);
    struct Case
    {
        int component;  // Voigt, tensor shears
        int axis;       // along which the sine varies
        double expected;
    };
    const double a = 0.1, pi = 3.141592653589793;
    const Case cases[] = {{1, 1, 0.0}, {5, 0, 0.0}, {5, 1, 0.0}, {0, 1, a / std::sqrt(2.0)}, {5, 2, a}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "component " << c.component << " along " << c.axis);
        auto field = grid.field(*keywords);
        for (std::uint64_t x = 0; x < 8; ++x)
            for (std::uint64_t y = 0; y < 8; ++y)
                for (std::uint64_t z = 0; z < 8; ++z) {
                    const std::uint64_t at[3] = {x, y, z};
                    field->valueAt(0, 0, x, y, z) = 1.0;
                    field->valueAt(0, std::uint64_t(c.component), x, y, z) +=
                        a * std::sin(2 * pi * double(at[c.axis]) / 8.0);
                }
        EXPECT_NEAR(relativeIncompatibility(*field, grid.context), c.expected, 1e-14);
    }
    // A uniform stress has a compatible strain; so has none at all.
    auto uniform = grid.field(*keywords);
    const double s[6] = {1, 2, 3, 0.5, 0.25, 0.125};
    uniform->assignComponents(s);
    EXPECT_NEAR(relativeIncompatibility(*uniform, grid.context), 0.0, 1e-15);
    auto none = grid.field(*keywords);
    none->assignScalar(0.0);
    EXPECT_EQ(relativeIncompatibility(*none, grid.context), 0.0);
}

}  // namespace

