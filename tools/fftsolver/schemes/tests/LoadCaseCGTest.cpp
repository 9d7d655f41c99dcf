#include "tools/fftsolver/schemes/LoadCaseCG.h"

#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/kernels/StopWatch.h"
#include "tools/fftsolver/materials/AnisotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/schemes/BiCGSTAB.h"
#include "tools/fftsolver/schemes/KrylovFrame.h"
#include "tools/fftsolver/schemes/NeumannSeries.h"
#include "tools/fftsolver/schemes/SlowCG.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <Eigen/LU>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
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
            for (int i = 0; i < 7; ++i)
                fields.push_back(grid.field(keywords));
            view = {fields[0].get(), fields[1].get(), fields[2].get(), fields[3].get()};
        }
        BiCGStabFields bicg() const
        {
            return {fields[0].get(), fields[1].get(), fields[2].get(), fields[3].get(),
                    fields[4].get(), fields[5].get(), fields[6].get()};
        }
    };

    StopWatch watch;
    std::ostringstream out, err;
    StopEnvironment env;
};

// The iteration's checks measure the divergence of the field itself,
// whether it is parked in its file or copied into a scratch field that
// holds something else: the same lines, one run of iterates after another,
// and the field's values untouched.
TEST_F(LoadCaseCGTest, ChecksOnAScratchCopyMeasureTheFieldItself)
{
    const auto keywords = keywordsOf("input:Solution:ConvergenceNorm Divergence\n");
    SchemeGrid grid(4, 3, 2);
    layerAlongX(grid, 2);
    grid.laws.push_back(isotropic(10.0, 0.3));
    grid.laws.push_back(isotropic(1.0, 0.2));
    grid.finish(*keywords);
    auto field = grid.field(*keywords);
    auto scratch = grid.field(*keywords);
    env.solutionFile = [](int) { return std::string("parked.zuz"); };
    std::string lines[2];
    for (int road = 0; road < 2; ++road) {
        StoppingChain chain = stoppingChainOf(*keywords);
        KrylovStart start;
        int finished = 0;
        out.str("");
        for (int i = 0; i < 3; ++i) {
            for (std::uint64_t x = 0; x < 4; ++x)
                for (std::uint64_t y = 0; y < 3; ++y)
                    for (std::uint64_t z = 0; z < 2; ++z)
                        for (std::uint64_t c = 0; c < 6; ++c)
                            field->valueAt(0, c, x, y, z) = 0.01 * double(c == 0) +
                                                            1e-3 / double(i + 1) *
                                                                std::sin(double(c) + 2.0 * double(x) - double(y + z));
            scratch->assignScalar(double(i + 7));
            const std::vector<double> values(field->data(), field->data() + field->size());
            loadCaseChecks(chain, *field, grid.context, *keywords, false, 0, finished, 0, i, start, env,
                           road == 1 ? scratch.get() : nullptr);
            EXPECT_TRUE(std::equal(values.begin(), values.end(), field->data())) << road << " " << i;
        }
        lines[road] = out.str();
    }
    EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), '\n'), 3) << lines[0];
    EXPECT_EQ(lines[1], lines[0]);
}

// A random two-phase grid (contrast 100, even extents, so the Nyquist planes
// carry coefficients with distinct partners) solved by the fixed point, by
// conjugate gradients (also on the constant-part road of affine laws) and by
// LSQR and by MINRES gives one load-case solution, conjugate gradients in
// far fewer iterations. (MINRES needs the step symmetric in its product and
// its directions kept at one scale: in the plain sums it misses the
// solution, and with shrinking directions it breaks down half-way.)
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
    for (int run = 0; run < 5; ++run) {
        auto field = grid.field(*keywords);
        Work work(grid, *keywords);
        runCounters() = RunCounters{};
        int finished = 0;
        if (run == 0)
            solveLoadCaseNeumannSeriesLinear(*field, grid.context, *keywords, false, 3, finished, 0, env);
        else if (run <= 2)
            field->solveLoadCaseCG(grid.context, *keywords, false, run == 1, 3, finished, 0, env, work.view);
        else if (run == 3)
            field->solveLoadCaseLSQR(grid.context, *keywords, false, true, 3, finished, 0, env,
                                     {work.fields[0].get(), work.fields[1].get(), work.fields[2].get(),
                                      work.fields[3].get(), nullptr});
        else {
            for (int i = 0; i < 3; ++i)
                work.fields.push_back(grid.field(*keywords));
            field->solveLoadCaseMINRES(grid.context, *keywords, false, true, 3, finished, 0, env,
                                       {work.fields[0].get(), work.fields[1].get(), work.fields[2].get(),
                                        work.fields[3].get(), work.fields[4].get(), work.fields[5].get(),
                                        work.fields[6].get(), nullptr});
        }

        EXPECT_EQ(finished, 1) << run;
        iterations.push_back(runCounters().iterationCounter);
        // LSQR: the first step, S at x0 and S' at u before the loop, then S'
        // twice an iteration.
        if (run == 3) {
            EXPECT_EQ(runCounters().matrixVectorProductCounter, 3 + 2 * runCounters().iterationCounter);
        }
        field->applyMaterialLaw(grid.context);
        solutions.emplace_back(field->data(), field->data() + field->size());
    }
    EXPECT_EQ(err.str(), "");
    EXPECT_LT(3 * iterations[1], iterations[0]);
    EXPECT_EQ(iterations[1], iterations[2]);
    for (int run = 1; run < 5; ++run) {
        double worst = 0.0, scale = 0.0;
        for (std::size_t i = 0; i < solutions[0].size(); ++i) {
            worst = std::max(worst, std::fabs(solutions[0][i] - solutions[run][i]));
            scale = std::max(scale, std::fabs(solutions[0][i]));
        }
        EXPECT_LT(worst, 1e-6 * scale) << run;
    }
}

// An isotropic law under a fixed stress s0 at zero strain: affine, so the
// solves take its constant part.
class PrestressedLaw : public IsotropicLinearElasticMaterial
{
public:
    VoigtVector s0 = VoigtVector::Zero();
    bool isLinearStrain() const override { return false; }
    bool hasStressAtZeroStrain() const override { return true; }
    void S(Index q, Index x, Index y, Index z, const VoigtVector& E, VoigtVector& out) override
    {
        IsotropicLinearElasticMaterial::S(q, x, y, z, E, out);
        out += s0;
    }
};

// Affine laws with a constant part: the fixed point takes it through every
// step, conjugate gradients, LSQR and MINRES through the operator images,
// each of which is the image of the linear part alone. With the constant
// part only in MINRES's first image its later images are off by it, and on
// this cell the solve runs away; LSQR's bidiagonal vectors drift likewise.
TEST_F(LoadCaseCGTest, AffineLawsGiveTheFixedPointsSolutionByEveryKrylovSolve)
{
    const auto keywords = keywordsOf("input:MacroscopicLoadType Zero\ninput:MacroscopicStrainIncrement 0.01\n"
                                     "input:StoppingTolerance 1e-12\ninput:MaxIterationNumber 3000\n"
                                     "input:IterativeMethod CG\n");
    SchemeGrid grid(8, 6, 4);
    for (std::uint64_t i = 0; i < 8; ++i)
        for (std::uint64_t j = 0; j < 6; ++j)
            for (std::uint64_t k = 0; k < 4; ++k)
                grid.at(i, j, k) = (i * 5 + j * 3 + k * 7 + i * j) % 4 == 0 ? 1 : 0;
    grid.laws.push_back(isotropic(1.0, 0.3));
    auto prestressed = std::make_unique<PrestressedLaw>();
    prestressed->setLameParameters(10.0 * 0.2 / (1.2 * 0.6), 10.0 / 2.4);
    prestressed->s0 << 0.02, -0.01, 0.005, 0.004, 0.0, -0.003;
    grid.laws.push_back(std::move(prestressed));
    grid.finish(*keywords);
    grid.context.lawStorage[1].linear = false;

    std::vector<std::vector<double>> solutions;
    for (const char* method : {"NeumannSeries", "CG", "LSQR", "MINRES"}) {
        SCOPED_TRACE(method);
        auto field = grid.field(*keywords);
        Work work(grid, *keywords);
        int finished = 0;
        const std::string m = method;
        if (m == "NeumannSeries")
            solveLoadCaseNeumannSeriesLinear(*field, grid.context, *keywords, false, 3, finished, 0, env);
        else if (m == "CG")
            field->solveLoadCaseCG(grid.context, *keywords, false, false, 3, finished, 0, env, work.view);
        else if (m == "LSQR")
            field->solveLoadCaseLSQR(grid.context, *keywords, false, false, 3, finished, 0, env,
                                     {work.fields[0].get(), work.fields[1].get(), work.fields[2].get(),
                                      work.fields[3].get(), work.fields[4].get()});
        else {
            for (int i = 0; i < 2; ++i)
                work.fields.push_back(grid.field(*keywords));
            field->solveLoadCaseMINRES(grid.context, *keywords, false, false, 3, finished, 0, env,
                                       {work.fields[0].get(), work.fields[1].get(), work.fields[2].get(),
                                        work.fields[3].get(), work.fields[4].get(), work.fields[5].get(),
                                        work.fields[6].get(), work.fields[7].get()});
        }
        EXPECT_EQ(finished, 1);
        solutions.emplace_back(field->data(), field->data() + field->size());
    }
    EXPECT_EQ(err.str(), "");
    double scale = 0.0;
    for (double v : solutions[0])
        scale = std::max(scale, std::fabs(v));
    ASSERT_GT(scale, 0.0);
    for (std::size_t run = 1; run < solutions.size(); ++run) {
        double worst = 0.0;
        for (std::size_t i = 0; i < solutions[0].size(); ++i)
            worst = std::max(worst, std::fabs(solutions[0][i] - solutions[run][i]));
        EXPECT_LT(worst, 1e-6 * scale) << run;
    }
}

// A linear time step solved by conjugate gradients on the deformed
// geometry (with the deformed solution fields written) takes its strain
// load as the increment over the previous step, (1 + e_k) / (1 + e_k-1) - 1;
// otherwise the load itself. A homogeneous cube takes the load at once.
TEST_F(LoadCaseCGTest, TimeStepOnTheDeformedGeometryTakesTheIncrementalStrain)
{
    const std::string steps = "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2\n"
                              "input:MacroscopicLoadType LinearInterpolation\n"
                              "input:MacroscopicLoad 0,0,0,0,0,0,0;1,0.01,0,0,0,0,0;2,0.03,0,0,0,0,0\n"
                              "input:IterativeMethod CG\n";
    const std::string deformed = "input:WriteDeformedGeometry 1\ninput:WriteDeformedSolutionFields 1\n";
    const struct {
        const char* name;
        std::string keys;
        double xx;
    } cases[] = {
        {"on the deformed geometry", steps + deformed + "input:CalculateOnDeformedGeometry 1\n", 1.03 / 1.01 - 1.0},
        {"on the undeformed geometry", steps + deformed, 0.03},
        {"without deformed fields", steps + "input:WriteDeformedGeometry 1\ninput:CalculateOnDeformedGeometry 1\n",
         0.03},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto keywords = keywordsOf(c.keys);
        SchemeGrid grid(2, 2, 2);
        grid.laws.push_back(isotropic(1.0, 0.3));
        grid.finish(*keywords);
        auto field = grid.field(*keywords);
        Work work(grid, *keywords);
        field->solveTimeStepCGLinear(grid.context, *keywords, true, 1, env, work.view);
        for (std::uint64_t k = 0; k < 6; ++k)
            EXPECT_NEAR(field->valueAt(0, k, 1, 0, 1), k == 0 ? c.xx : 0.0, 1e-15) << k;
    }
}

// Under a load whose mean is not the load itself (a strain field under a
// stress load) the first residual of the linearised load-case solve is
// taken from that mean, as the linear solve's: with linear laws the two
// take the same iterates.
TEST_F(LoadCaseCGTest, LinearizedSolveStartsFromTheMeanOfTheLoad)
{
    const auto keywords =
        keywordsOf("input:PrimaryUnknown Strain\ninput:ProblemFormulation Stress\ninput:MacroscopicLoadType Zero\n"
                   "input:MacroscopicStressIncrement 0.01\ninput:StoppingTolerance 1e-15\n"
                   "input:MaxIterationNumber 3\ninput:IterativeMethod CG\n");
    SchemeGrid grid(6, 4, 4);
    for (std::uint64_t i = 0; i < 6; ++i)
        for (std::uint64_t j = 0; j < 4; ++j)
            for (std::uint64_t k = 0; k < 4; ++k)
                grid.at(i, j, k) = (i * 5 + j * 3 + k * 7 + i * j) % 3 == 0 ? 1 : 0;
    grid.laws.push_back(isotropic(1.0, 0.3));
    grid.laws.push_back(isotropic(10.0, 0.2));
    grid.finish(*keywords);
    ASSERT_FALSE(grid.context.loadMatchesFormulation);
    std::vector<std::vector<double>> solutions;
    for (const bool linearized : {false, true}) {
        auto field = grid.field(*keywords);
        Work work(grid, *keywords);
        int finished = 0;
        setDeferredDirectionUpdate(false);
        const auto productsBefore = runCounters().matrixVectorProductCounter;
        if (linearized)
            field->solveLoadCaseLinearizedCG(nullptr, grid.context, *keywords, false, true, 0, finished, 0, env,
                                             work.view);
        else
            field->solveLoadCaseCG(grid.context, *keywords, false, true, 0, finished, 0, env, work.view);
        setDeferredDirectionUpdate(true);
        // The linearised solve's products are not operator applications of
        // the linear problem: it leaves their count alone.
        if (linearized)
            EXPECT_EQ(runCounters().matrixVectorProductCounter, productsBefore);
        else
            EXPECT_GT(runCounters().matrixVectorProductCounter, productsBefore);
        solutions.emplace_back(field->data(), field->data() + field->size());
    }
    double worst = 0.0, scale = 0.0;
    for (std::size_t i = 0; i < solutions[0].size(); ++i) {
        worst = std::max(worst, std::fabs(solutions[0][i] - solutions[1][i]));
        scale = std::max(scale, std::fabs(solutions[0][i]));
    }
    ASSERT_GT(scale, 0.0);
    EXPECT_LT(worst, 1e-10 * scale);
}

// The direction's update left to the next product gives the solve of the
// update in its own pass to the bit: the solution, the counters and the
// log, on the Basic road (the update in the step's first pass) and the
// trilinear one (its step cannot take it: the solve goes back to the
// separate pass), odd extents, three phases, one and four threads, solves
// ended by the Simple and the Divergence tests and by the iteration limit.
// Where the test ends a Basic solve the waiting update was never made: the
// direction shows the road was taken.
TEST_F(LoadCaseCGTest, DirectionUpdateInTheNextProductKeepsTheBits)
{
    struct Case
    {
        const char* keys;
        std::array<std::uint64_t, 3> n;
        bool basic;
        bool endedByTest;
    };
    const Case cases[] = {{"input:Scheme Basic\n", {5, 3, 7}, true, true},
                          {"input:Scheme Basic\n", {4, 6, 3}, true, true},
                          {"input:Scheme Basic\ninput:MaxIterationNumber 6\n", {5, 3, 7}, true, false},
                          {"input:Scheme Basic\ninput:Solution:ConvergenceNorm Divergence\n", {3, 5, 4}, true, true},
                          {"input:Scheme TrilinearFE\n", {5, 3, 7}, false, true}};
    std::mt19937 random(59);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (const Case& c : cases)
        for (int threads : {1, 4}) {
            SCOPED_TRACE(::testing::Message() << c.keys << c.n[0] << "x" << c.n[1] << "x" << c.n[2] << ", "
                                              << threads << " threads");
            setFftThreadCount(threads);
            const auto keywords = keywordsOf(std::string(c.keys) +
                                             "input:MacroscopicLoadType Zero\ninput:MacroscopicStrainIncrement 0.01\n"
                                             "input:StoppingTolerance 1e-7\ninput:MaxIterationNumber 500\n"
                                             "input:IterativeMethod CG\n");
            SchemeGrid grid(c.n[0], c.n[1], c.n[2]);
            for (unsigned char& colour : grid.colours)
                colour = static_cast<unsigned char>(u(random) < 0.3 ? 1 : u(random) < 0.5 ? 2 : 0);
            grid.laws.push_back(isotropic(1.0, 0.3));
            grid.laws.push_back(isotropic(100.0, 0.2));
            grid.laws.push_back(isotropic(7.0, 0.45));
            grid.finish(*keywords);
            std::vector<double> solution[2], direction[2];
            std::string log[2], errors[2];
            RunCounters counters[2];
            int finished[2] = {0, 0};
            for (int deferred : {0, 1}) {
                setDeferredDirectionUpdate(deferred == 1);
                auto field = grid.field(*keywords);
                Work work(grid, *keywords);
                runCounters() = RunCounters{};
                out.str("");
                err.str("");
                field->solveLoadCaseCG(grid.context, *keywords, false, true, 3, finished[deferred], 0, env,
                                       work.view);
                errors[deferred] = err.str();
                solution[deferred].assign(field->data(), field->data() + field->size());
                direction[deferred].assign(work.view.direction->data(),
                                           work.view.direction->data() + work.view.direction->size());
                log[deferred] = out.str();
                counters[deferred] = runCounters();
            }
            setDeferredDirectionUpdate(true);
            EXPECT_EQ(errors[0].empty(), c.endedByTest) << errors[0];
            EXPECT_EQ(errors[1], errors[0]);
            EXPECT_EQ(finished[1], finished[0]);
            EXPECT_EQ(0, std::memcmp(solution[0].data(), solution[1].data(), solution[0].size() * sizeof(double)));
            EXPECT_EQ(log[1], log[0]);
            EXPECT_EQ(counters[1].iterationCounter, counters[0].iterationCounter);
            EXPECT_EQ(counters[1].matrixVectorProductCounter, counters[0].matrixVectorProductCounter);
            EXPECT_GT(counters[0].iterationCounter, 5u);
            EXPECT_EQ(direction[1] != direction[0], c.basic && c.endedByTest);
        }
    setFftThreadCount(3);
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
    field->solveLoadCaseCG(grid.context, *keywords, false, true, 0, finished, 0, env, work.view);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(out.str(), "Iteration 0\n");
    EXPECT_EQ(runCounters().iterationCounter, 1u);
    EXPECT_EQ(runCounters().matrixVectorProductCounter, 3u);
    for (std::uint64_t i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(field->valueAt(0, 0, i, 1, 2), 0.01);
    EXPECT_DOUBLE_EQ(field->valueAt(0, 1, 3, 1, 2), 0.0);
}

// A time step that its first step already solves: iteration 0 breaks down
// on the zero direction, ending its line only without Newton linearisation,
// and the step keeps the first step's field. The operator applications: the
// first step, the constant part of affine laws, S at x0, and the one image.
TEST_F(LoadCaseCGTest, TimeStepWithZeroResidualKeepsItsFirstStep)
{
    const struct {
        const char* keys;
        bool linearLaws;
        const char* out;
        std::uint64_t products;
    } cases[] = {
        {"", true, "Iteration 0\n", 3},
        {"", false, "Iteration 0\n", 4},
        {"input:Solution:linearizeWithNR 1\n", true, "Iteration 0", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + (c.linearLaws ? "" : " affine"));
        const auto keywords =
            keywordsOf(std::string("input:MacroscopicLoad 0.01,0,0,0,0,0\ninput:IterativeMethod CG\n") + c.keys);
        SchemeGrid grid(4, 4, 4);
        grid.laws.push_back(isotropic(1.0, 0.3));
        grid.finish(*keywords);
        auto field = grid.field(*keywords);
        Work work(grid, *keywords);
        runCounters() = RunCounters{};
        out.str("");
        field->solveTimeStepCGLinear(grid.context, *keywords, c.linearLaws, 0, env, work.view);
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(err.str(), "");
        EXPECT_EQ(runCounters().iterationCounter, 1u);
        EXPECT_EQ(runCounters().matrixVectorProductCounter, c.products);
        for (std::uint64_t i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(field->valueAt(0, 0, i, 1, 2), 0.01);
        EXPECT_DOUBLE_EQ(field->valueAt(0, 1, 3, 1, 2), 0.0);
    }
}

// The same field by LSQR and MINRES: LSQR's start vector has no length, so
// it ends before any "Iteration" line; MINRES breaks down on its first image
// inside iteration 0. Each ends its line and counts the solve only without
// Newton linearisation; without iterations MINRES only sets up. The
// operator applications: the first step and S at x0 (and the constant part
// of affine laws), MINRES also S' of its start.
TEST_F(LoadCaseCGTest, ZeroResidualEndsLsqrAtItsStartAndMinresInIterationZero)
{
    const char* newton = "input:Solution:linearizeWithNR 1\n";
    const char* noIterations = "input:MaxIterationNumber 0\n";
    const struct {
        const char* method;
        const char* keys;
        bool linearLaws;
        const char* out;
        int finished;
        std::uint64_t iterations, products;
    } cases[] = {
        {"LSQR", "", true, "\n", 1, 0, 2},
        {"LSQR", "", false, "\n", 1, 0, 3},
        {"LSQR", newton, true, "", 0, 0, 2},
        {"MINRES", "", true, "Iteration 0\n", 1, 1, 3},
        {"MINRES", "", false, "Iteration 0\n", 1, 1, 4},
        {"MINRES", newton, true, "Iteration 0", 0, 1, 3},
        {"MINRES", noIterations, true, "", 0, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.keys + (c.linearLaws ? "" : " affine"));
        const auto keywords =
            keywordsOf(std::string("input:MacroscopicLoadType Zero\ninput:MacroscopicStrainIncrement 0.01\n"
                                   "input:IterativeMethod ") +
                       c.method + "\n" + c.keys);
        SchemeGrid grid(4, 4, 4);
        grid.laws.push_back(isotropic(1.0, 0.3));
        grid.finish(*keywords);
        auto field = grid.field(*keywords);
        std::vector<std::unique_ptr<ElasticityHyperelasticityImage>> w;
        for (int i = 0; i < 8; ++i)
            w.push_back(grid.field(*keywords));
        runCounters() = RunCounters{};
        out.str("");
        int finished = 0;
        if (std::string(c.method) == "LSQR")
            field->solveLoadCaseLSQR(grid.context, *keywords, false, c.linearLaws, 0, finished, 0, env,
                                     {w[0].get(), w[1].get(), w[2].get(), w[3].get(), w[4].get()});
        else
            field->solveLoadCaseMINRES(grid.context, *keywords, false, c.linearLaws, 0, finished, 0, env,
                                       {w[0].get(), w[1].get(), w[2].get(), w[3].get(), w[4].get(), w[5].get(),
                                        w[6].get(), w[7].get()});
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(finished, c.finished);
        EXPECT_EQ(runCounters().iterationCounter, c.iterations);
        EXPECT_EQ(runCounters().matrixVectorProductCounter, c.products);
        for (std::uint64_t i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(field->valueAt(0, 0, i, 1, 2), 0.01);
        EXPECT_DOUBLE_EQ(field->valueAt(0, 1, 3, 1, 2), 0.0);
    }
    EXPECT_EQ(err.str(), "");
}

// An indefinite pair of laws on two voxels along x, in the reference medium
// of (lambda 0, mu 1): their stiffnesses XX are 8 and -8, and both couple
// XX strain into XY stress. The first direction is then pure XX and its
// product pure XY, so <p, A p> vanishes exactly while the residual does
// not: each conjugate-gradient form ends in iteration 0 with the breakdown
// on standard error and keeps the mean strain as its result. BiCGSTAB's
// <A p, shadow> is the same product: its linear load case ends there too,
// quietly, counted as finished.
TEST_F(LoadCaseCGTest, IndefiniteLawsBreakDownWithAResidualLeft)
{
    enum class Solve { LoadCase, TimeStep, LinearizedLoadCase, BiCGStabLoadCase };
    const struct {
        const char* name;
        Solve solve;
        const char* keys;
        const char* err;
    } cases[] = {
        {"load case", Solve::LoadCase, "input:MacroscopicLoadType Zero\ninput:MacroscopicStrainIncrement 1\n",
         "breakdown in iteration 0\n"},
        {"time step", Solve::TimeStep, "input:MacroscopicLoad 1,0,0,0,0,0\n", "breakdown in iteration 0\n"},
        {"linearised load case", Solve::LinearizedLoadCase,
         "input:MacroscopicLoadType Zero\ninput:MacroscopicStrainIncrement 1\n", "breakdown in iteration 0\n"},
        {"BiCGSTAB load case", Solve::BiCGStabLoadCase,
         "input:MacroscopicLoadType Zero\ninput:MacroscopicStrainIncrement 1\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto keywords = keywordsOf(std::string(c.keys) + "input:IterativeMethod CG\n");
        SchemeGrid grid(2, 1, 1);
        layerAlongX(grid, 1);
        // The reference medium comes from these (lambda 0, mu 1); the laws
        // of the solve replace them.
        grid.laws.push_back(isotropic(2.0, 0.0));
        grid.laws.push_back(isotropic(2.0, 0.0));
        grid.finish(*keywords);
        ASSERT_EQ(grid.context.reference.mu0, 1.0);
        ASSERT_EQ(grid.context.reference.lambda0, 0.0);
        std::vector<std::unique_ptr<AnisotropicLinearElasticMaterial>> laws;
        for (const char* xx : {"8", "-8"}) {
            laws.push_back(std::make_unique<AnisotropicLinearElasticMaterial>(
                "indefinite",
                XmlNode::parse(std::string("<P><C>") + xx +
                                   ",0,0,0,0,0;0,2,0,0,0,0;0,0,2,0,0,0;0,0,0,1,0,0;0,0,0,0,1,0;1,0,0,0,0,1</C></P>",
                               "test"),
                int(laws.size()), nullptr, nullptr, nullptr, nullptr));
            SmallStrainLaw& entry = grid.context.lawStorage[laws.size() - 1];
            entry.law = laws.back().get();
            entry.stiffness = laws.back()->getCVoigt().entries();
            entry.compliance = laws.back()->getCVoigtInverse().entries();
        }
        auto field = grid.field(*keywords);
        Work work(grid, *keywords);
        int finished = 0;
        switch (c.solve) {
        case Solve::LoadCase:
            field->solveLoadCaseCG(grid.context, *keywords, false, true, 0, finished, 0, env, work.view);
            break;
        case Solve::TimeStep:
            field->solveTimeStepCGLinear(grid.context, *keywords, true, 0, env, work.view);
            break;
        case Solve::LinearizedLoadCase:
            field->solveLoadCaseLinearizedCG(nullptr, grid.context, *keywords, false, true, 0, finished, 0, env,
                                             work.view);
            break;
        case Solve::BiCGStabLoadCase:
            field->solveLoadCaseBiCGSTABLinear(grid.context, *keywords, false, true, 0, finished, 0, env,
                                               work.bicg());
            EXPECT_EQ(finished, 1);
            EXPECT_EQ(out.str(), "Iteration 0\n");
            break;
        }
        EXPECT_EQ(err.str(), c.err);
        EXPECT_EQ(out.str().rfind("Iteration 0", 0), 0u) << out.str();
        EXPECT_EQ(out.str().find("Iteration 1"), std::string::npos) << out.str();
        for (std::uint64_t x = 0; x < 2; ++x)
            for (std::uint64_t k = 0; k < 6; ++k)
                EXPECT_EQ(field->valueAt(0, k, x, 0, 0), k == 0 ? 1.0 : 0.0) << x << " " << k;
        out.str("");
        err.str("");
    }
}

// The laminate of x-layers 4 + 4 of (E 1, nu 0.3) and (E 10, nu 0.2): its
// exact stiffness (the Basic operator solves a laminate exactly). Strain is
// uniform in the layer plane (YY, ZZ, YZ) and stress across it (XX, XZ, XY).
Eigen::Matrix<double, 6, 6> laminateStiffness(const std::vector<Eigen::Matrix<double, 6, 6>>& phases)
{
    using M3 = Eigen::Matrix3d;
    const int across[3] = {0, 4, 5}, along[3] = {1, 2, 3};
    const auto block = [](const Eigen::Matrix<double, 6, 6>& c, const int* r, const int* k) {
        M3 b;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                b(i, j) = c(r[i], k[j]);
        return b;
    };
    // Per phase: eps_N = A sigma_N - B eps_T and sigma_T = B^T sigma_N + D eps_T.
    M3 a = M3::Zero(), b = M3::Zero(), d = M3::Zero();
    for (const auto& c : phases) {
        const M3 inverse = block(c, across, across).inverse();
        a += inverse / double(phases.size());
        b += inverse * block(c, across, along) / double(phases.size());
        d += (block(c, along, along) - block(c, along, across) * inverse * block(c, across, along)) /
            double(phases.size());
    }
    const M3 ai = a.inverse();
    Eigen::Matrix<double, 6, 6> out = Eigen::Matrix<double, 6, 6>::Zero();
    const M3 nn = ai, nt = ai * b, tt = b.transpose() * ai * b + d;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            out(across[i], across[j]) = nn(i, j);
            out(across[i], along[j]) = nt(i, j);
            out(along[j], across[i]) = nt(i, j);
            out(along[i], along[j]) = tt(i, j);
        }
    return out;
}

// Mixed and rotated loads on the laminate, solved by conjugate gradients,
// MINRES, LSQR and BiCGSTAB in the strain and the stress formulation: each
// load case gives the fixed point's field (to 1e-8 of its size) and the mean
// strain and stress of the laminate's exact stiffness under the same
// control (strain where prescribed, stress elsewhere, in the load frame).
// A mixed load in a turned frame has the symmetric methods take the
// reference medium's energy product.
TEST_F(LoadCaseCGTest, MixedAndRotatedLoadsAgreeWithTheFixedPoint)
{
    using Matrix6 = Eigen::Matrix<double, 6, 6>;
    using Vector6 = Eigen::Matrix<double, 6, 1>;
    const std::vector<Matrix6> phases = {isotropic(1.0, 0.3)->getCVoigt().entries(),
                                         isotropic(10.0, 0.2)->getCVoigt().entries()};
    const Matrix6 stiffness = laminateStiffness(phases);
    EXPECT_NEAR(stiffness(0, 0), 2.401372, 1e-6);
    EXPECT_NEAR(stiffness(1, 2), 1.482935, 1e-6);
    EXPECT_NEAR(stiffness(4, 4), 0.704225, 1e-6);
    // A turn by 30 degrees about z, then by 20 about x (rows of M).
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6), c2 = std::cos(M_PI / 9), s2 = std::sin(M_PI / 9);
    Eigen::Matrix3d turn;
    turn << c, s, 0, -s, c, 0, 0, 0, 1;
    Eigen::Matrix3d tilt;
    tilt << 1, 0, 0, 0, c2, s2, 0, -s2, c2;
    const Eigen::Matrix3d m = tilt * turn;
    std::string rotation = "input:CoordinateSystem ";
    for (int i = 0; i < 9; ++i) {
        std::ostringstream v;
        v.precision(17);
        v << m(i / 3, i % 3);
        rotation += v.str() + (i < 8 ? "," : "\n");
    }
    const struct
    {
        const char* name;
        const char* formulation;
        std::string keys;
        std::array<bool, 6> strainControlled;  // in the load frame
        bool rotated;
    } loads[] = {
        {"strain unknown, XX strain, rest stress", "Strain",
         "input:ProblemFormulation Mixed\ninput:StrainList XX\n", {true, false, false, false, false, false}, false},
        {"strain unknown, YY and XZ stress, rest strain", "Strain",
         "input:ProblemFormulation Mixed\ninput:StrainList XX,ZZ,YZ,XY\n", {true, false, true, true, false, true},
         false},
        {"stress unknown, YY strain, rest stress", "Stress",
         "input:ProblemFormulation Mixed\ninput:StrainList YY\n", {false, true, false, false, false, false}, false},
        {"stress unknown, XY strain, rest stress", "Stress",
         "input:ProblemFormulation Mixed\ninput:StrainList XY\n", {false, false, false, false, false, true}, false},
        {"strain unknown, rotated strain", "Strain", "input:ProblemFormulation Strain\n" + rotation,
         {true, true, true, true, true, true}, true},
        {"stress unknown, rotated stress", "Stress", "input:ProblemFormulation Stress\n" + rotation,
         {false, false, false, false, false, false}, true},
        {"strain unknown, rotated mixed", "Strain", "input:ProblemFormulation Mixed\ninput:StrainList XX,YY\n" + rotation,
         {true, true, false, false, false, false}, true},
        {"stress unknown, rotated mixed", "Stress",
         "input:ProblemFormulation Mixed\ninput:StrainList ZZ,XY\n" + rotation, {false, false, true, false, false, true},
         true},
    };
    // Voigt (engineering shears for strains) to tensor and back.
    const auto tensor = [](const Vector6& v, double shear) {
        Eigen::Matrix3d t;
        t << v[0], shear * v[5], shear * v[4], shear * v[5], v[1], shear * v[3], shear * v[4], shear * v[3], v[2];
        return t;
    };
    const auto voigt = [](const Eigen::Matrix3d& t, double shear) {
        Vector6 v;
        v << t(0, 0), t(1, 1), t(2, 2), shear * t(1, 2), shear * t(0, 2), shear * t(0, 1);
        return v;
    };
    for (const auto& load : loads) {
        for (const char* method : {"CG", "MINRES", "LSQR", "BiCGSTAB"}) {
            SCOPED_TRACE(std::string(load.name) + ", " + method);
            const bool strainUnknown = std::string(load.formulation) == "Strain";
            const std::string common = load.keys + "input:PrimaryUnknown " + load.formulation +
                "\ninput:MacroscopicLoadType Zero\ninput:Solution:MacroscopicStrainStressIncrement 0.01\n"
                "input:MacroscopicStrainIncrement 0.01\ninput:MacroscopicStressIncrement 0.01\n"
                "input:StoppingTolerance 1e-14\ninput:MaxIterationNumber 5000\n";
            const auto keywords = keywordsOf("input:IterativeMethod " + std::string(method) + "\n" + common);
            const auto fixedKeys = keywordsOf("input:IterativeMethod NeumannSeries\n" + common);
            SchemeGrid grid(8, 2, 2), fixedGrid(8, 2, 2);
            for (SchemeGrid* g : {&grid, &fixedGrid}) {
                layerAlongX(*g, 4);
                g->laws.push_back(isotropic(1.0, 0.3));
                g->laws.push_back(isotropic(10.0, 0.2));
                g->finish(g == &grid ? *keywords : *fixedKeys);
            }
            ASSERT_FALSE(grid.context.loadMatchesFormulation);
            const SchemeContext& fixedContext = fixedGrid.context;
            std::vector<std::unique_ptr<ElasticityHyperelasticityImage>> work;
            for (int i = 0; i < 8; ++i)
                work.push_back(grid.field(*keywords));
            for (int loadCase = 0; loadCase < 6; ++loadCase) {
                SCOPED_TRACE(loadCase);
                auto fixed = grid.field(*keywords);
                int finished = 0;
                solveLoadCaseNeumannSeriesLinear(*fixed, fixedContext, *fixedKeys, false, loadCase, finished, 0, env);
                auto solved = grid.field(*keywords);
                finished = 0;
                runCounters() = RunCounters{};
                const std::string name = method;
                const auto solve = [&] {
                    if (name == "CG")
                        solved->solveLoadCaseCG(grid.context, *keywords, false, true, loadCase, finished, 0, env,
                                                {work[0].get(), work[1].get(), work[2].get(), nullptr});
                    else if (name == "LSQR")
                        solved->solveLoadCaseLSQR(grid.context, *keywords, false, true, loadCase, finished, 0, env,
                                                  {work[0].get(), work[1].get(), work[2].get(), work[3].get(),
                                                   nullptr});
                    else if (name == "MINRES")
                        solved->solveLoadCaseMINRES(grid.context, *keywords, false, true, loadCase, finished, 0,
                                                    env,
                                                    {work[0].get(), work[1].get(), work[2].get(), work[3].get(),
                                                     work[4].get(), work[5].get(), work[6].get(), nullptr});
                    else
                        solved->solveLoadCaseBiCGSTABLinear(grid.context, *keywords, false, true, loadCase,
                                                            finished, 0, env,
                                                            {work[0].get(), work[1].get(), work[2].get(), work[3].get(),
                                                             work[4].get(), work[5].get(), nullptr});
                };
                solve();
                EXPECT_EQ(finished, 1);
                double worst = 0.0, scale = 0.0;
                for (std::uint64_t i = 0; i < 8; ++i)
                    for (int k = 0; k < 6; ++k) {
                        worst = std::max(worst, std::fabs(solved->valueAt(0, k, i, 1, 0) - fixed->valueAt(0, k, i, 1, 0)));
                        scale = std::max(scale, std::fabs(fixed->valueAt(0, k, i, 1, 0)));
                    }
                EXPECT_LT(worst, 1e-8 * scale);

                // The exact means: in the load frame the prescribed strain
                // or stress component is the unit load, the others zero.
                const std::array<double, 6> own = meanOf(*solved);
                solved->applyMaterialLaw(grid.context);
                const std::array<double, 6> dual = meanOf(*solved);
                Vector6 eps, sig;
                for (int k = 0; k < 6; ++k) {
                    eps[k] = strainUnknown ? own[k] : dual[k];
                    sig[k] = strainUnknown ? dual[k] : own[k];
                }
                // Global strain e = M^T e' M, stress likewise; so the load
                // frame's e' = M e M^T.
                const Eigen::Matrix3d frame = load.rotated ? m : Eigen::Matrix3d::Identity();
                const Vector6 epsLoad = voigt(frame * tensor(eps, 0.5) * frame.transpose(), 2.0);
                const Vector6 sigLoad = voigt(frame * tensor(sig, 1.0) * frame.transpose(), 1.0);
                for (int k = 0; k < 6; ++k) {
                    // Every entry of the load is met at its written value by
                    // its own kind: a strain shear as an engineering strain,
                    // a stress shear as a tensor stress, in both formulations.
                    const bool controlled = load.strainControlled[std::size_t(k)];
                    const double prescribed = k == loadCase ? 0.01 : 0.0;
                    EXPECT_NEAR(controlled ? epsLoad[k] : sigLoad[k], prescribed, 1e-10) << k;
                }
                EXPECT_LT((sig - stiffness * eps).cwiseAbs().maxCoeff(), 1e-10);
            }
        }
    }
    EXPECT_EQ(err.str(), "");
}
// The mean of a solve is what the load adds to a step: on a random two-phase
// field the loaded step less the unloaded one is the uniform field of
// macroscopicMeanValue, for the polarization-type schemes (default and
// general, loads of the solution quantity and of the unknown's mean) and for
// mixed and rotated loads of the strain and stress unknowns. In the general
// scheme the field's partner (the auxiliary transform) goes along: the two
// steps start from copies of the pair, and their difference is the
// transform of that uniform field.
TEST_F(LoadCaseCGTest, ResolvedMeanIsWhatTheLoadAddsToAStep)
{
    const std::string polarization = "input:PrimaryUnknown PolarizationEigenstrain\n";
    const std::string general = "input:Solution:Alpha 1.5\ninput:Solution:Beta -1.25\n";
    const struct
    {
        const char* name;
        std::string keys;
        const char* field;  // Strain, Stress, Polarization, Eigenstrain
        bool partner;
    } cases[] = {
        {"polarization, strain load", polarization + "input:ProblemFormulation Strain\n", "Polarization", false},
        {"eigenstrain, stress load", polarization + "input:ProblemFormulation Stress\n", "Eigenstrain", false},
        {"polarization general", general + polarization + "input:ProblemFormulation Strain\n", "Polarization", true},
        {"eigenstrain general", general + polarization + "input:ProblemFormulation Stress\n", "Eigenstrain", true},
        {"polarization load", polarization + "input:ProblemFormulation Polarization\n", "Polarization", false},
        {"eigenstrain load, general", general + polarization + "input:ProblemFormulation Eigenstrain\n",
         "Eigenstrain", true},
        {"strain, mixed", "input:ProblemFormulation Mixed\ninput:StrainList XX,YZ\n", "Strain", false},
        {"stress, mixed and rotated",
         "input:PrimaryUnknown Stress\ninput:ProblemFormulation Mixed\ninput:StrainList ZZ\n"
         "input:CoordinateSystem 0.8,0.6,0,-0.6,0.8,0,0,0,1\n",
         "Stress", false},
    };
    const double load[6] = {0.01, -0.004, 0.002, 0.003, 0.001, -0.002};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const auto keywords = keywordsOf(k.keys);
        SchemeGrid grid(4, 3, 2);
        for (std::uint64_t i = 0; i < 4; ++i)
            for (std::uint64_t j = 0; j < 3; ++j)
                for (std::uint64_t l = 0; l < 2; ++l)
                    grid.at(i, j, l) = (i + 2 * j + l) % 3 == 0 ? 1 : 0;
        grid.laws.push_back(isotropic(1.0, 0.3));
        grid.laws.push_back(isotropic(10.0, 0.2));
        grid.finish(*keywords);
        const std::string type = k.field;
        const bool family = type == "Polarization" || type == "Eigenstrain";
        if (family) {
            grid.context.strainBased = type == "Polarization";
            std::ostringstream quiet;
            setupPolarizationReferenceMaterial(grid.context, *keywords, quiet);
        }
        const auto make = [&] {
            auto rule = std::make_shared<QuadratureRule>();
            std::unique_ptr<ElasticityHyperelasticityImage> f;
            if (type == "Polarization")
                f = std::make_unique<PolarizationImage>(4, 3, 2, rule, rule, "E");
            else if (type == "Eigenstrain")
                f = std::make_unique<EigenstrainImage>(4, 3, 2, rule, rule, "E");
            else if (type == "Strain")
                f = std::make_unique<StrainImage>(4, 3, 2, rule, rule, "E");
            else
                f = std::make_unique<StressImage>(4, 3, 2, rule, rule, "E");
            f->createPlans("Estimate");
            return f;
        };
        const KrylovVectors vectors(grid.context);
        auto x = make(), loaded = make(), unloaded = make(), expected = make();
        ASSERT_EQ(x->partnerField(grid.context) != nullptr, k.partner);
        std::mt19937 random(11);
        std::uniform_real_distribution<double> value(-0.02, 0.02);
        for (ElasticityHyperelasticityImage* f : {x.get(), x->partnerField(grid.context)})
            if (f)
                for (std::uint64_t n = 0; n < f->size(); ++n)
                    f->data()[n] = value(random);
        vectors.copy(*loaded, *x);
        vectors.copy(*unloaded, *x);
        loaded->linearSchemeStep(grid.context, load);
        unloaded->applyLinearSchemeStepUnloaded(grid.context);
        std::vector<double> mean(6);
        x->macroscopicMeanValue(grid.context, load, mean.data());
        vectors.combine(*loaded, 1.0, *unloaded, -1.0);
        vectors.uniform(*expected, mean);
        double scale = 0.0;
        for (double m : mean)
            scale = std::max(scale, std::fabs(m));
        EXPECT_GT(scale, 1e-3);
        for (std::uint64_t i = 0; i < 4; ++i)
            for (std::uint64_t c = 0; c < 6; ++c)
                EXPECT_NEAR(loaded->valueAt(0, c, i, 2, 1), expected->valueAt(0, c, i, 2, 1), 1e-14 * scale)
                    << i << " " << c;
        if (k.partner) {
            ElasticityHyperelasticityImage& got = *loaded->partnerField(grid.context);
            ElasticityHyperelasticityImage& want = *expected->partnerField(grid.context);
            double worst = 0.0;
            for (std::uint64_t n = 0; n < got.size(); ++n)
                worst = std::max(worst, std::fabs(got.data()[n] - want.data()[n]));
            EXPECT_LT(worst, 1e-13 * scale * double(got.voxelCount()));
            EXPECT_NEAR(want.realPartAt(0, 0, 0, 0, 0), double(got.voxelCount()) * mean[0], 1e-15);
        }
    }
}

// MINRES's product makes the load-case operator A = I - S' symmetric on the
// fields it acts on (compatible or equilibrated, mean-free): the reference
// medium's energy, in both formulations and also with a reference medium of
// non-zero lambda0 (where shear-weighted sums of the Voigt values would not
// do), while the plain sums are off by per cents.
TEST_F(LoadCaseCGTest, MinresProductMakesTheStepSymmetric)
{
    const struct {
        const char* formulation;
        double lambda0;  // < 0: the medium the set-up chooses
    } cases[] = {{"Strain", -1.0}, {"Stress", -1.0}, {"Strain", 1.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.formulation) + " " + std::to_string(c.lambda0));
        const auto keywords =
            keywordsOf(std::string("input:ProblemFormulation ") + c.formulation + "\ninput:IterativeMethod MINRES\n");
        SchemeGrid grid(4, 4, 4);
        std::mt19937 random(3);
        for (auto& colour : grid.colours)
            colour = static_cast<unsigned char>(random() % 2);
        grid.laws.push_back(isotropic(1.0, 0.45));
        grid.laws.push_back(isotropic(30.0, 0.0));
        grid.finish(*keywords);
        if (c.lambda0 >= 0.0) {
            grid.context.reference.lambda0 = c.lambda0;
            grid.context.reference.bulk0 = c.lambda0 + 2.0 * grid.context.reference.mu0 / 3.0;
        }
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        const auto stepped = [&] {
            auto field = grid.field(*keywords);
            for (std::uint64_t x = 0; x < 4; ++x)
                for (std::uint64_t y = 0; y < 4; ++y)
                    for (std::uint64_t z = 0; z < 4; ++z)
                        for (std::uint64_t k = 0; k < 6; ++k)
                            field->valueAt(0, k, x, y, z) = value(random);
            field->applyLinearSchemeStepHomogeneous(grid.context);
            return field;
        };
        const auto image = [&](ElasticityHyperelasticityImage& a) {
            auto field = grid.field(*keywords);
            *field = a;
            field->applyLinearSchemeStepHomogeneous(grid.context);
            *field *= -1.0;
            field->addScaled(a, 1.0);
            return field;
        };
        auto u = stepped(), v = stepped();
        auto au = image(*u), av = image(*v);
        const KrylovVectors energy(grid.context, true), plain(grid.context);
        const double uav = energy.inner(*u, *av), auv = energy.inner(*au, *v);
        EXPECT_LT(std::fabs(uav - auv), 1e-12 * std::fabs(uav)) << uav << " " << auv;
        EXPECT_GT(uav * energy.inner(*u, *u), 0.0);
        const double plainUav = plain.inner(*u, *av), plainAuv = plain.inner(*au, *v);
        EXPECT_GT(std::fabs(plainUav - plainAuv), 1e-2 * std::fabs(plainUav));
    }
}

// A strain field whose stress measure under
// Postprocessing/UsingLinearizedMaterialLawForHomogenization is twice the
// plain one: the first check of a time step reports the same relative
// change either way only where its reference and its checks take one form.
class FlaggedMeasureStrain : public StrainImage
{
public:
    using StrainImage::StrainImage;
    double stressConvergenceMeasureFrom(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                        bool useLinearizedLaw) override
    {
        const double plain = StrainImage::stressConvergenceMeasureFrom(context, previous, useLinearizedLaw);
        return useLinearizedLaw ? 2.0 * plain : plain;
    }
};

TEST_F(LoadCaseCGTest, TimeStepStressReferenceTakesTheFormOfItsChecks)
{
    const std::string tag = "Iteration 0 - relative Error = ";
    for (const char* method : {"CG", "BiCGSTAB", "slowCG"}) {
        // The first error of two layers, measured plainly and with the flag.
        double first[2] = {0.0, 0.0};
        for (const bool flagged : {false, true}) {
            SCOPED_TRACE(std::string(method) + (flagged ? " flagged" : ""));
            const auto keywords = keywordsOf(
                std::string("input:MacroscopicLoad 0.01,0,0,0,0,0\ninput:Solution:ConvergenceNorm Stress\n"
                            "input:MaxIterationNumber 1\ninput:IterativeMethod ") +
                method + "\n" + (flagged ? "Postprocessing:UsingLinearizedMaterialLawForHomogenization 1\n" : ""));
            SchemeGrid grid(4, 2, 2);
            layerAlongX(grid, 2);
            grid.laws.push_back(isotropic(1.0, 0.3));
            grid.laws.push_back(isotropic(10.0, 0.3));
            grid.finish(*keywords);
            std::vector<std::unique_ptr<ElasticityHyperelasticityImage>> fields;
            for (int i = 0; i < 8; ++i) {
                fields.push_back(std::make_unique<FlaggedMeasureStrain>(4, 2, 2, std::make_shared<QuadratureRule>(),
                                                                        std::make_shared<QuadratureRule>(), "E"));
                fields.back()->createPlans("Estimate");
            }
            ElasticityHyperelasticityImage& field = *fields[7];
            const ConjugateGradientFields cg{fields[0].get(), fields[1].get(), fields[2].get(), fields[3].get()};
            const BiCGStabFields bicg{fields[0].get(), fields[1].get(), fields[2].get(), fields[3].get(),
                                      fields[4].get(), fields[5].get(), fields[6].get()};
            out.str("");
            if (std::string(method) == "CG")
                field.solveTimeStepCGLinear(grid.context, *keywords, true, 0, env, cg);
            else if (std::string(method) == "BiCGSTAB")
                field.solveTimeStepBiCGSTABLinear(grid.context, *keywords, true, 0, env, bicg);
            else
                solveTimeStepSlowCGLinear(field, *fields[0], grid.context, *keywords, 0, env);
            ASSERT_EQ(out.str().rfind(tag, 0), 0u) << out.str();
            first[flagged] = std::stod(out.str().substr(tag.size()));
        }
        ASSERT_GT(first[0], 1e-3) << method;
        EXPECT_NEAR(first[1], first[0], 1e-5 * first[0]) << method;
    }
}

}  // namespace

// The frame's ends on a two-phase cell, for every linear Krylov solve: a
// convergence norm that selects no test ends the solve after the update of
// iteration 0 without a check, counted as finished; no iterations leave the
// field at the first loaded step, nothing printed and nothing counted.
TEST_F(LoadCaseCGTest, FrameEndsWithoutTestsOrWithoutIterations)
{
    const struct {
        const char* keys;
        const char* out;
        int finished;
        std::uint64_t iterations;
    } ends[] = {
        {"input:Solution:ConvergenceNorm None\n", "Iteration 0", 1, 1},
        {"input:MaxIterationNumber 0\n", "", 0, 0},
    };
    for (const char* method : {"CG", "LSQR", "MINRES"})
        for (const auto& e : ends) {
            SCOPED_TRACE(std::string(method) + " " + e.keys);
            const auto keywords = keywordsOf(std::string("input:MacroscopicLoadType Zero\n"
                                                         "input:MacroscopicStrainIncrement 0.01\n"
                                                         "input:IterativeMethod ") +
                                             method + "\n" + e.keys);
            SchemeGrid grid(4, 3, 2);
            for (std::uint64_t i = 0; i < 4; ++i)
                for (std::uint64_t j = 0; j < 3; ++j)
                    for (std::uint64_t k = 0; k < 2; ++k)
                        grid.at(i, j, k) = (i + j + k) % 3 == 0 ? 1 : 0;
            grid.laws.push_back(isotropic(1.0, 0.3));
            grid.laws.push_back(isotropic(10.0, 0.2));
            grid.finish(*keywords);
            // The first loaded step from the zero load, as the solve takes it.
            auto first = grid.field(*keywords);
            first->assignScalar(0.0);
            first->linearSchemeStep(grid.context, loadCaseLoad(*keywords, 6, 0, 0).data());

            auto field = grid.field(*keywords);
            std::vector<std::unique_ptr<ElasticityHyperelasticityImage>> w;
            for (int i = 0; i < 8; ++i)
                w.push_back(grid.field(*keywords));
            runCounters() = RunCounters{};
            out.str("");
            int finished = 0;
            if (std::string(method) == "CG")
                field->solveLoadCaseCG(grid.context, *keywords, false, true, 0, finished, 0, env,
                                       {w[0].get(), w[1].get(), w[2].get(), w[3].get()});
            else if (std::string(method) == "LSQR")
                field->solveLoadCaseLSQR(grid.context, *keywords, false, true, 0, finished, 0, env,
                                         {w[0].get(), w[1].get(), w[2].get(), w[3].get(), w[4].get()});
            else
                field->solveLoadCaseMINRES(grid.context, *keywords, false, true, 0, finished, 0, env,
                                           {w[0].get(), w[1].get(), w[2].get(), w[3].get(), w[4].get(),
                                            w[5].get(), w[6].get(), w[7].get()});
            EXPECT_EQ(out.str(), e.out);
            EXPECT_EQ(finished, e.finished);
            EXPECT_EQ(runCounters().iterationCounter, e.iterations);
            if (e.iterations == 0) {
                for (std::size_t i = 0; i < field->size(); ++i)
                    ASSERT_EQ(field->data()[i], first->data()[i]) << i;
            }
        }
    EXPECT_EQ(err.str(), "");
}
