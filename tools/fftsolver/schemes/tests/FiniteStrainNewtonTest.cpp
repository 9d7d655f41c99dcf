#include "tools/fftsolver/driver/RunFiles.h"
#include "tools/fftsolver/fields/DeformationGradientImage.h"
#include "tools/fftsolver/fields/EffectiveMatrix.h"
#include "tools/fftsolver/fields/FiniteStrainGreen.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/kernels/FftPlans.h"
#include "tools/fftsolver/kernels/StopWatch.h"
#include "tools/fftsolver/materials/MooneyRivlinMaterial.h"
#include "tools/fftsolver/materials/NeoHookeMaterial.h"
#include "tools/fftsolver/materials/SoftMaterial.h"
#include "tools/fftsolver/materials/tests/MooneyRivlinLaminateReference.h"
#include "tools/fftsolver/materials/tests/SteppingNeoHooke.h"
#include "tools/fftsolver/schemes/FiniteStrainNewton.h"
#include "tools/fftsolver/schemes/NeumannSeries.h"
#include "tools/fftsolver/schemes/SlowCG.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::test;

class FiniteStrainNewtonTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(initFftThreads());
        setFftThreadCount(2);
    }
};

enum class Law
{
    NeoHooke,
    MooneyRivlin
};

// x-layers of neo-Hooke (or Mooney-Rivlin) laws (colour 0 below `lower`; a
// soft phase for the moduli {0, 0}), the deformation-gradient field and the
// four conjugate-gradient work fields.
struct NewtonGrid
{
    SchemeGrid grid;
    std::unique_ptr<DeformationGradientImage> field, correction, product, direction, gradient, constant;
    std::unique_ptr<SoftMaterial> soft;
    // The laws by colour.
    std::vector<DiscretizedElasticMaterial*> phases;
    std::ostringstream out, err;
    StopEnvironment env;

    NewtonGrid(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, std::uint64_t lower,
               const std::vector<std::pair<double, double>>& moduli, const KeyWordsTessaro& keywords,
               Law kind = Law::NeoHooke)
        : grid(nx, ny, nz)
    {
        layerAlongX(grid, lower);
        for (const auto& [e, nu] : moduli) {
            if (e == 0.0) {
                soft = std::make_unique<SoftMaterial>();
                phases.push_back(soft.get());
                continue;
            }
            if (kind == Law::MooneyRivlin) {
                std::ostringstream xml;
                xml.precision(17);
                xml << "<MaterParams><E><value>" << e << "</value></E><nu><value>" << nu
                    << "</value></nu></MaterParams>";
                grid.laws.push_back(std::make_unique<MooneyRivlinMaterial>(
                    "rubber", XmlNode::parse(xml.str(), "test"), int(grid.laws.size()), nullptr, nullptr, nullptr,
                    nullptr));
                phases.push_back(grid.laws.back().get());
                continue;
            }
            auto law = std::make_unique<NeoHookeMaterial>();
            law->setLameParameters(e * nu / ((1 + nu) * (1 - 2 * nu)), e / (2 * (1 + nu)));
            grid.laws.push_back(std::move(law));
            phases.push_back(grid.laws.back().get());
        }
        SchemeContext& c = grid.context;
        c.keywords = &keywords;
        c.strainBased = true;
        c.colours.data = grid.colours.data();
        c.colours.sliceStride = ny * nz;
        c.colours.rowStride = nz;
        c.colours.sliceEnd = nx;
        c.colours.rows = ny;
        c.colours.columns = nz;
        for (std::size_t k = 0; k < phases.size(); ++k) {
            SmallStrainLaw entry;
            entry.law = phases[k];
            c.lawStorage.push_back(entry);
            c.presentColours.push_back(static_cast<unsigned char>(k));
            c.voxelCounts.push_back(k == 0 ? lower * ny * nz : (nx - lower) * ny * nz);
        }
        for (std::size_t k = 0; k < phases.size(); ++k)
            c.laws[k] = &c.lawStorage[k];
        setSchemeControl(c, keywords);
        auto rule = keywords.getGreenOperatorName() == "Q1FE" ? std::make_shared<QuadratureRule>(2)
                                                                : std::make_shared<QuadratureRule>();
        const auto make = [&](const char* name) {
            auto f = std::make_unique<DeformationGradientImage>(nx, ny, nz, rule, rule, name);
            f->createPlans("Estimate");
            return f;
        };
        field = make("E");
        correction = make("deltaE");
        product = make("Ad_k");
        direction = make("d_k");
        gradient = make("g_k");
        constant = make("e0");
        field->resetToZeroLoad();
        std::ostringstream quiet;
        field->setupReferenceMaterial(c, keywords, quiet);
        env.out = &out;
        env.err = &err;
    }

    bool solveByCG(const KeyWordsTessaro& keywords, int step = 0)
    {
        const CorrectionCGFields work{product.get(), direction.get(), gradient.get(), constant.get()};
        return solveFiniteStrainNewtonRaphson(
            *field, *correction, grid.context, keywords, 0, step, env,
            [&](ElasticityHyperelasticityImage& dF, ElasticityHyperelasticityImage& base, int s) {
                solveFiniteStrainCorrectionCG(dF, base, grid.context, keywords, s, env, work);
            });
    }

    // Newton steps with (accelerated, when the keywords say so) fixed-point
    // corrections.
    bool solveByNeumannSeries(const KeyWordsTessaro& keywords, int step = 0)
    {
        return solveFiniteStrainNewtonRaphson(
            *field, *correction, grid.context, keywords, 0, step, env,
            [&](ElasticityHyperelasticityImage& dF, ElasticityHyperelasticityImage& base, int s) {
                solveNewtonIncrementNeumannSeries(dF, base, grid.context, keywords, s, env);
            });
    }

    // Basic fixed-point steps from the load until F settles; their count.
    int solveByFixedPoint(const std::vector<double>& load)
    {
        if (grid.context.loadMatchesFormulation)
            field->assignComponents(load.data());
        else
            field->resetToZeroLoad();
        for (int steps = 1; steps < 5000; ++steps) {
            const std::vector<double> last(field->data(), field->data() + field->size());
            field->linearSchemeStep(grid.context, load.data());
            double change = 0.0;
            for (std::size_t m = 0; m < last.size(); ++m)
                change += std::pow(field->data()[m] - last[m], 2);
            if (change < 1e-28)
                return steps;
        }
        return -1;
    }

    double largestDifference(const NewtonGrid& other) const
    {
        double largest = 0.0;
        for (std::size_t m = 0; m < field->size(); ++m)
            largest = std::max(largest, std::abs(field->data()[m] - other.field->data()[m]));
        return largest;
    }
};

std::string loadKeys(const std::vector<double>& F)
{
    std::ostringstream keys;
    keys.precision(17);
    keys << "input:MacroscopicLoad ";
    for (std::size_t m = 0; m < F.size(); ++m)
        keys << (m ? "," : "") << F[m];
    keys << "\ninput:TypeOfDeformation Large\ninput:ProblemFormulation DeformationGradient\n"
            "input:IterativeMethod CG\ninput:StoppingTolerance 1e-12\n";
    return keys.str();
}

// P = mu (F - F^-T) + lambda ln(J) F^-T.
Eigen::Matrix3d neoHookeStress(const Eigen::Matrix3d& F, double e, double nu)
{
    const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    const Eigen::Matrix3d inverseTransposed = F.inverse().transpose();
    return mu * (F - inverseTransposed) + lambda * std::log(F.determinant()) * inverseTransposed;
}

// A homogeneous cube under a general prescribed F: the Newton solve keeps F
// in every voxel (the first correction already vanishes), and the stress
// there is the law's closed form.
TEST_F(FiniteStrainNewtonTest, HomogeneousCubeGivesTheClosedFormStressInEveryVoxel)
{
    const std::vector<double> load{1.2, 0.1, 0, 0, 0.9, 0.05, 0.02, 0, 1.1};
    for (const char* scheme : {"Basic", "StaggeredGrid", "Q1FE"}) {
        SCOPED_TRACE(scheme);
        const auto keywords = keywordsOf(loadKeys(load) + "input:Scheme " + scheme + "\n");
        NewtonGrid g(4, 3, 2, 2, {{1.0, 0.3}, {1.0, 0.3}}, *keywords);
        ASSERT_TRUE(g.solveByCG(*keywords)) << g.out.str() << g.err.str();
        EXPECT_EQ(g.err.str(), "");
        g.field->applyMaterialLaw(g.grid.context);
        const Eigen::Matrix3d F = Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(load.data());
        const Eigen::Matrix3d P = neoHookeStress(F, 1.0, 0.3);
        for (std::uint64_t q = 0; q < g.field->pointCount(); ++q)
            for (std::uint64_t i = 0; i < 4; ++i)
                for (std::uint64_t j = 0; j < 3; ++j)
                    for (std::uint64_t k = 0; k < 2; ++k)
                        for (std::uint64_t m = 0; m < 9; ++m)
                            ASSERT_NEAR(g.field->valueAt(q, m, i, j, k), P(int(m / 3), int(m % 3)), 1e-12)
                                << q << " " << i << j << k << " " << m;
    }
}

// The fixed-point step's Stress rule measures its reference as its checks do:
// with Postprocessing:UsingLinearizedMaterialLawForHomogenization both take
// the laws' first-order form. A homogeneous cube is solved by the first step,
// so the iteration after it changes no measure and reports a zero error;
// the neo-Hooke stress of the stretch differs from its tangent's.
TEST_F(FiniteStrainNewtonTest, FixedPointStressReferenceTakesTheLawsTheChecksTake)
{
    const std::vector<double> load{1.2, 0, 0, 0, 1, 0, 0, 0, 1};
    for (const bool linearised : {false, true}) {
        SCOPED_TRACE(linearised);
        const auto keywords = keywordsOf(
            loadKeys(load) + "input:IterativeMethod NeumannSeries\ninput:Solution:ConvergenceNorm Stress\n" +
            "input:MaxIterationNumber 1\n" +
            (linearised ? "Postprocessing:UsingLinearizedMaterialLawForHomogenization 1\n" : ""));
        ASSERT_EQ(keywords->getUsingLinearizedMaterialLawForHomogenization(), linearised);
        NewtonGrid g(2, 2, 2, 1, {{1.0, 0.3}, {1.0, 0.3}}, *keywords);
        StopWatch watch;
        g.env.watch = &watch;
        g.env.stopFile = "stop";
        solveLinearNeumannSeries(*g.field, g.grid.context, *keywords, 0, g.env);
        EXPECT_EQ(g.out.str().rfind("Iteration 0 - relative Error = 0\n", 0), 0u) << g.out.str();
    }
}

// Two neo-Hooke layers (E 1 and 10) under a stretch with shear: the Newton
// solve with conjugate-gradient corrections reaches the fixed point's field,
// and it converges in a few Newton steps.
TEST_F(FiniteStrainNewtonTest, LaminateGivesTheFixedPointField)
{
    const std::vector<double> load{1.1, 0.05, 0, 0, 1, 0, 0, 0, 1};
    for (const char* scheme : {"Basic", "Q1FE"}) {
        SCOPED_TRACE(scheme);
        const auto keywords = keywordsOf(loadKeys(load) + "input:Scheme " + scheme + "\n");
        NewtonGrid cg(8, 2, 2, 4, {{1.0, 0.3}, {10.0, 0.2}}, *keywords);
        NewtonGrid fixed(8, 2, 2, 4, {{1.0, 0.3}, {10.0, 0.2}}, *keywords);
        ASSERT_TRUE(cg.solveByCG(*keywords)) << cg.out.str() << cg.err.str();
        fixed.field->assignComponents(load.data());
        int steps = 0;
        for (; steps < 5000; ++steps) {
            const std::vector<double> last(fixed.field->data(), fixed.field->data() + fixed.field->size());
            fixed.field->linearSchemeStep(fixed.grid.context, load.data());
            double change = 0.0;
            for (std::size_t m = 0; m < last.size(); ++m)
                change += std::pow(fixed.field->data()[m] - last[m], 2);
            if (change < 1e-28)
                break;
        }
        ASSERT_LT(steps, 5000);
        double largest = 0.0;
        for (std::uint64_t q = 0; q < cg.field->pointCount(); ++q)
            for (std::uint64_t i = 0; i < 8; ++i)
                for (std::uint64_t j = 0; j < 2; ++j)
                    for (std::uint64_t k = 0; k < 2; ++k)
                        for (std::uint64_t m = 0; m < 9; ++m)
                            largest = std::max(largest, std::abs(cg.field->valueAt(q, m, i, j, k) -
                                                                 fixed.field->valueAt(q, m, i, j, k)));
        EXPECT_LT(largest, 1e-8);
        // The layers do differ: the solution is not the uniform load.
        EXPECT_GT(std::abs(cg.field->valueAt(0, 0, 0, 0, 0) - cg.field->valueAt(0, 0, 7, 0, 0)), 1e-2);
        EXPECT_NE(cg.out.str().find("Newton-Raphson-Step  1 - relative Correction"), std::string::npos)
            << cg.out.str();
    }
}

// A 4^3 cube of two neo-Hooke phases (E 1 and 10) sheared to F12 = 0.2:
// the fixed-point corrections measure the correction from zero, so each
// inner solve iterates to the tolerance (its first change is the whole
// measure, relative error 1) and Newton converges quadratically in a few
// steps to the mean stress of the plain fixed point.
TEST_F(FiniteStrainNewtonTest, FixedPointCorrectionsGiveQuadraticNewtonSteps)
{
    const std::vector<double> load{1, 0.2, 0, 0, 1, 0, 0, 0, 1};
    const std::string newton = "input:IterativeMethod NeumannSeries\ninput:Solution:linearizeWithNR 1\n"
                               "input:Solution:maxIterNR 8\ninput:Solution:ConvergenceCriterionNR 1e-10\n"
                               "input:MaxIterationNumber 500\n";
    const auto fixedKeys = keywordsOf("input:IterativeMethod NeumannSeries\n" + loadKeys(load));
    const auto newtonKeys = keywordsOf(newton + loadKeys(load));
    NewtonGrid fixed(4, 4, 4, 2, {{1.0, 0.3}, {10.0, 0.3}}, *fixedKeys);
    NewtonGrid g(4, 4, 4, 2, {{1.0, 0.3}, {10.0, 0.3}}, *newtonKeys);
    ASSERT_GT(fixed.solveByFixedPoint(load), 0);
    ASSERT_TRUE(g.solveByNeumannSeries(*newtonKeys)) << g.out.str() << g.err.str();
    const std::string log = g.out.str();
    EXPECT_EQ(g.err.str().find("Newton-Raphson-Iterations exceeded"), std::string::npos) << g.err.str();
    int newtonSteps = 0, innerIterations = 0;
    for (std::size_t at = 0; (at = log.find(" - relative Correction = ", at)) != std::string::npos; ++at)
        ++newtonSteps;
    for (std::size_t at = 0; (at = log.find("Iteration ", at)) != std::string::npos; ++at)
        ++innerIterations;
    EXPECT_LE(newtonSteps, 4) << log;
    // More than one inner iteration per Newton step.
    EXPECT_GT(innerIterations, 4 * newtonSteps) << log;
    EXPECT_NE(log.find("Newton-Raphson-Step  0\nIteration 0 - relative Error = 1\n"), std::string::npos) << log;
    // The quadratic step: the second correction is below the square of the
    // first (0.46 here) by far.
    std::vector<double> corrections;
    for (std::size_t at = 0; (at = log.find(" - relative Correction = ", at)) != std::string::npos; ++at)
        corrections.push_back(std::stod(log.substr(at + 25)));
    ASSERT_GE(corrections.size(), 2u);
    EXPECT_LT(corrections[1], 1e-3 * corrections[0] * corrections[0]);
    g.field->applyMaterialLaw(g.grid.context);
    fixed.field->applyMaterialLaw(fixed.grid.context);
    for (const std::uint64_t m : {1u, 3u, 4u}) {
        double newtonMean = 0.0, fixedMean = 0.0;
        for (std::uint64_t i = 0; i < 4; ++i)
            for (std::uint64_t j = 0; j < 4; ++j)
                for (std::uint64_t k = 0; k < 4; ++k) {
                    newtonMean += g.field->valueAt(0, m, i, j, k) / 64;
                    fixedMean += fixed.field->valueAt(0, m, i, j, k) / 64;
                }
        EXPECT_NEAR(newtonMean, fixedMean, 1e-10) << m;
    }
}

// The Newton loop's progress lines: one at convergence, and one after the
// first correction line when that step did not converge; 5 without time
// stepping, else step x 90 / steps + 5.
TEST_F(FiniteStrainNewtonTest, NewtonStepsReportTheStepsProgress)
{
    std::ostringstream progress;
    ElasticityLaplaceStokesBrinkmanImage::setProgressSink([&](const std::string& l) { progress << l; });
    const std::string newton = "input:IterativeMethod NeumannSeries\ninput:Solution:linearizeWithNR 1\n"
                               "input:Solution:maxIterNR 8\ninput:Solution:ConvergenceCriterionNR 1e-10\n"
                               "input:MaxIterationNumber 500\n";
    const std::string steps = "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2,3,4\n";
    struct Case
    {
        const char* name;
        std::string keys;
        double stiffer;
        int step;
        const char* lines;
    };
    const Case cases[] = {
        {"homogeneous, converged at once", "", 1.0, 0, "###PROGRESS### 5\n"},
        {"laminate", "", 10.0, 0, "###PROGRESS### 5\n###PROGRESS### 5\n"},
        {"laminate, third of four steps", steps, 10.0, 2, "###PROGRESS### 50\n###PROGRESS### 50\n"},
    };
    const std::vector<double> load{1, 0.2, 0, 0, 1, 0, 0, 0, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto keywords = keywordsOf(newton + c.keys + loadKeys(load));
        NewtonGrid g(4, 2, 2, 2, {{1.0, 0.3}, {c.stiffer, 0.3}}, *keywords);
        progress.str("");
        ASSERT_TRUE(g.solveByNeumannSeries(*keywords, c.step)) << g.out.str() << g.err.str();
        EXPECT_EQ(progress.str(), c.lines) << g.out.str();
    }
    ElasticityLaplaceStokesBrinkmanImage::setProgressSink(nullptr);
}

// Without a Newton step allowed the solve leaves the field as it stands:
// no start value, no predictor, no operator application counted.
TEST_F(FiniteStrainNewtonTest, NoNewtonStepLeavesTheFieldUntouched)
{
    const std::vector<double> load{1.1, 0.05, 0, 0, 1, 0, 0, 0, 1};
    for (const char* limit : {"0", "-1"}) {
        SCOPED_TRACE(limit);
        const auto keywords =
            keywordsOf(std::string("input:IterativeMethod NeumannSeries\ninput:Solution:linearizeWithNR 1\n"
                                   "input:Solution:maxIterNR ") +
                       limit + "\n" + loadKeys(load));
        NewtonGrid g(4, 2, 2, 2, {{1.0, 0.3}, {10.0, 0.3}}, *keywords);
        const std::vector<double> before(g.field->data(), g.field->data() + g.field->size());
        const RunCounters counters = runCounters();
        EXPECT_FALSE(g.solveByNeumannSeries(*keywords));
        EXPECT_EQ(runCounters().matrixVectorProductCounter, counters.matrixVectorProductCounter);
        EXPECT_EQ(runCounters().newtonRaphsonStepCounter, counters.newtonRaphsonStepCounter);
        EXPECT_EQ(std::vector<double>(g.field->data(), g.field->data() + g.field->size()), before);
        EXPECT_EQ(g.out.str(), "");
    }
}

// A neo-Hooke law that counts the set-ups of its linearisation stores.
class CountingNeoHooke : public NeoHookeMaterial
{
public:
    using NeoHookeMaterial::initLinearizationDeformationGradient;
    void initLinearizationDeformationGradient(const Colours&) override { ++inits; }
    int inits = 0;
};

// The laws' linearisation stores are set up once, in the first step the run
// computes (0, or the step a resumed run starts from), before any Newton
// step: also when none is allowed.
TEST_F(FiniteStrainNewtonTest, LinearisationIsSetUpInTheRunsFirstStepOnly)
{
    const std::vector<double> load{1.1, 0.05, 0, 0, 1, 0, 0, 0, 1};
    struct Case
    {
        int start, step;
        const char* limit;
        int inits;
    };
    for (const Case& c : {Case{0, 0, "5", 1}, Case{2, 2, "5", 1}, Case{0, 2, "5", 0}, Case{1, 1, "0", 1}}) {
        SCOPED_TRACE(::testing::Message() << c.start << " " << c.step << " " << c.limit);
        const auto keywords = keywordsOf(std::string("input:IterativeMethod NeumannSeries\n"
                                                     "input:Solution:linearizeWithNR 1\n"
                                                     "input:Solution:ConvergenceCriterionNR 1e-8\n"
                                                     "input:Solution:maxIterNR ") +
                                         c.limit + "\n" + loadKeys(load));
        NewtonGrid g(4, 2, 2, 2, {{1.0, 0.3}, {10.0, 0.3}}, *keywords);
        CountingNeoHooke counting;
        counting.setLameParameters(1.0 * 0.3 / (1.3 * 0.4), 1.0 / 2.6);
        g.grid.context.lawStorage[0].law = &counting;
        solveFiniteStrainNewtonRaphson(
            *g.field, *g.correction, g.grid.context, *keywords, c.start, c.step, g.env,
            [&](ElasticityHyperelasticityImage& dF, ElasticityHyperelasticityImage& base, int s) {
                solveNewtonIncrementNeumannSeries(dF, base, g.grid.context, *keywords, s, g.env);
            });
        EXPECT_EQ(counting.inits, c.inits);
    }
}

// Whatever the outcome (converged, or no Newton step allowed), the solve
// leaves the buffer marked as holding a converted field, and a step
// solution whose save was pending is in its file before the loop moves it.
TEST_F(FiniteStrainNewtonTest, SolveMarksTheBufferAndSavesThePendingStepSolutionFirst)
{
    const std::vector<double> load{1.1, 0.05, 0, 0, 1, 0, 0, 0, 1};
    const std::vector<double> start{1.02, 0, 0, 0, 1, 0, 0, 0, 1};
    for (const char* limit : {"20", "0"}) {
        SCOPED_TRACE(limit);
        const auto keywords = keywordsOf(std::string("input:Solution:linearizeWithNR 1\ninput:Solution:maxIterNR ") +
                                         limit + "\ninput:Solution:ConvergenceCriterionNR 1e-10\n" + loadKeys(load));
        NewtonGrid g(4, 2, 2, 2, {{1.0, 0.3}, {10.0, 0.3}}, *keywords);
        g.field->assignComponents(start.data());
        const std::string file = std::string("pending") + limit + ".zuz";
        g.field->setStepFile(file, false);
        ASSERT_TRUE(g.field->stepSavePending());
        EXPECT_EQ(g.solveByCG(*keywords, 1), std::string(limit) != "0") << g.out.str() << g.err.str();
        EXPECT_EQ(g.field->getStateCode(), SolutionBufferState::Derived);
        EXPECT_FALSE(g.field->stepSavePending());
        NewtonGrid saved(4, 2, 2, 2, {{1.0, 0.3}, {10.0, 0.3}}, *keywords);
        saved.field->readFromFile(file);
        for (std::uint64_t m = 0; m < 9; ++m)
            EXPECT_EQ(saved.field->valueAt(0, m, 3, 1, 1), start[m]) << m;
    }
}

// The laminate under a stretch with shear (F prescribed) and under a
// stretch with free lateral stress: Newton steps with accelerated
// fixed-point corrections reach the basic fixed point's field, and under
// the free lateral stress the mean P22 and P33 vanish.
TEST_F(FiniteStrainNewtonTest, AcceleratedCorrectionsReachTheFixedPointsField)
{
    // The limit bounds the last Newton step's correction, which is rounding
    // and runs to it (withoutInnerLimits).
    const std::string newton = "input:IterativeMethod NeumannSeries\ninput:Solution:linearizeWithNR 1\n"
                               "input:Solution:maxIterNR 50\ninput:Solution:ConvergenceCriterionNR 1e-11\n"
                               "input:MaxIterationNumber 1000\n";
    const std::string accelerated = "input:Solution:accelerateWithEyreMilton 1\n";
    const std::string mixed = "input:ProblemFormulation Mixed\ninput:DeformationGradientList XX\n";
    struct Case
    {
        const char* name;
        std::string keys;
        std::vector<double> load;
    };
    const Case cases[] = {{"prescribed F", "", {1.1, 0.05, 0, 0, 1, 0, 0, 0, 1}},
                          {"free lateral stress", mixed, {1.15, 0, 0, 0, 0, 0, 0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fixedKeys = keywordsOf(c.keys + loadKeys(c.load) + "input:IterativeMethod NeumannSeries\n");
        const auto fastKeys = keywordsOf(c.keys + accelerated + newton + loadKeys(c.load));
        NewtonGrid fixed(8, 2, 2, 4, {{1.0, 0.3}, {10.0, 0.2}}, *fixedKeys);
        NewtonGrid fast(8, 2, 2, 4, {{1.0, 0.3}, {10.0, 0.2}}, *fastKeys);
        ASSERT_LT(fast.grid.context.reference.mu0, 0.0);
        ASSERT_EQ(fast.grid.context.loadMatchesFormulation, c.keys.empty());
        ASSERT_GT(fixed.solveByFixedPoint(c.load), 0);
        ASSERT_TRUE(fast.solveByNeumannSeries(*fastKeys)) << fast.out.str() << fast.err.str();
        EXPECT_EQ(withoutInnerLimits(fast.err.str()), "");
        EXPECT_LT(fast.largestDifference(fixed), 1e-8);
        EXPECT_GT(std::abs(fast.field->valueAt(0, 0, 0, 0, 0) - fast.field->valueAt(0, 0, 7, 0, 0)), 1e-2);
        if (c.keys.empty())
            continue;
        // Mean F11 as prescribed, mean lateral stress zero.
        double f11 = 0.0;
        for (std::uint64_t i = 0; i < 8; ++i)
            f11 += fast.field->valueAt(0, 0, i, 0, 0) / 8;
        EXPECT_NEAR(f11, 1.15, 1e-12);
        fast.field->applyMaterialLaw(fast.grid.context);
        for (const std::uint64_t m : {4u, 8u}) {
            double mean = 0.0;
            for (std::uint64_t i = 0; i < 8; ++i)
                mean += fast.field->valueAt(0, m, i, 1, 1) / 8;
            EXPECT_NEAR(mean, 0.0, 1e-9) << m;
        }
    }
}

// Without a previous field the accelerated corrections take the laws from
// the identity, as the fixed point does: with a law that reads the previous
// gradient both reach the same laminate.
TEST_F(FiniteStrainNewtonTest, AcceleratedCorrectionsTakeTheLawsFromTheIdentity)
{
    const std::vector<double> load{1.1, 0.05, 0, 0, 1, 0, 0, 0, 1};
    const auto fixedKeys = keywordsOf(loadKeys(load) + "input:IterativeMethod NeumannSeries\n");
    const auto fastKeys = keywordsOf("input:Solution:accelerateWithEyreMilton 1\n"
                                     "input:IterativeMethod NeumannSeries\ninput:Solution:linearizeWithNR 1\n"
                                     "input:Solution:maxIterNR 50\ninput:Solution:ConvergenceCriterionNR 1e-11\n"
                                     "input:MaxIterationNumber 1000\n" +
                                     loadKeys(load));
    NewtonGrid fixed(8, 2, 2, 4, {{1.0, 0.3}, {10.0, 0.2}}, *fixedKeys);
    NewtonGrid fast(8, 2, 2, 4, {{1.0, 0.3}, {10.0, 0.2}}, *fastKeys);
    SteppingNeoHooke laws[2][2];
    const std::pair<double, double> moduli[2] = {{1.0, 0.3}, {10.0, 0.2}};
    NewtonGrid* grids[2] = {&fixed, &fast};
    for (int g = 0; g < 2; ++g)
        for (std::size_t k = 0; k < 2; ++k) {
            const auto [e, nu] = moduli[k];
            laws[g][k].setLameParameters(e * nu / ((1 + nu) * (1 - 2 * nu)), e / (2 * (1 + nu)));
            grids[g]->grid.context.lawStorage[k].law = &laws[g][k];
        }
    ASSERT_GT(fixed.solveByFixedPoint(load), 0);
    ASSERT_TRUE(fast.solveByNeumannSeries(*fastKeys)) << fast.out.str() << fast.err.str();
    EXPECT_GT(std::abs(fixed.field->valueAt(0, 0, 0, 0, 0) - fixed.field->valueAt(0, 0, 7, 0, 0)), 1e-2);
    EXPECT_LT(fast.largestDifference(fixed), 1e-8);
}

// Tikhonov regularisation of a soft layer beside a neo-Hooke layer under a
// stretch with shear (F prescribed) and under a stretch with free lateral
// stress: Newton steps with conjugate-gradient, fixed-point and accelerated
// fixed-point corrections reach the regularised fixed point's field, which
// is not the plain laminate's; under the free lateral stress the mean F11 is
// the load and the laws' mean stress on the free components is 0 (lambda0 =
// 0 couples no prescribed component to a free one). Two neo-Hooke layers,
// with no soft or rigid phase, take the same Newton steps with the
// regularisation as without it.
TEST_F(FiniteStrainNewtonTest, RegularisedNewtonStepsReachTheRegularisedFixedPoint)
{
    const std::string regularised = "input:TikhonovRegularization 1\ninput:TikhonovRegularizationAlpha 0.5\n";
    // The limit bounds the last Newton step's fixed-point correction, which
    // is rounding and runs to it (withoutInnerLimits).
    const std::string limits = "input:Solution:maxIterNR 50\ninput:Solution:ConvergenceCriterionNR 1e-11\n"
                               "input:MaxIterationNumber 1000\n";
    const std::string mixed = "input:ProblemFormulation Mixed\ninput:DeformationGradientList XX\n";
    struct Case
    {
        const char* name;
        std::string keys;
        std::vector<double> load;
        bool cg;
    };
    const std::vector<double> stretch{1.1, 0.05, 0, 0, 1, 0, 0, 0, 1}, uniaxial{1.15, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::string neumann = "input:Solution:linearizeWithNR 1\n";
    const std::string accelerated = neumann + "input:Solution:accelerateWithEyreMilton 1\n";
    const Case cases[] = {{"prescribed F, CG", "", stretch, true},
                          {"prescribed F, NeumannSeries", neumann, stretch, false},
                          {"prescribed F, accelerated", accelerated, stretch, false},
                          {"free lateral stress, CG", mixed, uniaxial, true},
                          {"free lateral stress, NeumannSeries", mixed + neumann, uniaxial, false},
                          {"free lateral stress, accelerated", mixed + accelerated, uniaxial, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string method = c.cg ? "" : "input:IterativeMethod NeumannSeries\n";
        const auto plainKeys = keywordsOf(c.keys + loadKeys(c.load) + "input:IterativeMethod NeumannSeries\n");
        const auto fixedKeys = keywordsOf(regularised + c.keys + loadKeys(c.load) +
                                          "input:IterativeMethod NeumannSeries\n");
        const auto newtonKeys = keywordsOf(regularised + c.keys + limits + method + loadKeys(c.load));
        const std::vector<std::pair<double, double>> soft{{0.0, 0.0}, {10.0, 0.2}}, solid{{1.0, 0.3}, {10.0, 0.2}};
        {
            SCOPED_TRACE("solid layers");
            const auto plainNewtonKeys = keywordsOf(c.keys + limits + method + loadKeys(c.load));
            NewtonGrid plainNewton(8, 2, 2, 4, solid, *plainNewtonKeys);
            NewtonGrid newton(8, 2, 2, 4, solid, *newtonKeys);
            const bool a = c.cg ? plainNewton.solveByCG(*plainNewtonKeys)
                                : plainNewton.solveByNeumannSeries(*plainNewtonKeys);
            const bool b = c.cg ? newton.solveByCG(*newtonKeys) : newton.solveByNeumannSeries(*newtonKeys);
            ASSERT_TRUE(a && b) << plainNewton.err.str() << newton.err.str();
            EXPECT_LT(newton.largestDifference(plainNewton), 1e-12);
        }
        NewtonGrid plain(8, 2, 2, 4, soft, *plainKeys);
        NewtonGrid fixed(8, 2, 2, 4, soft, *fixedKeys);
        NewtonGrid newton(8, 2, 2, 4, soft, *newtonKeys);
        ASSERT_EQ(newton.grid.context.loadMatchesFormulation, c.keys.find("Mixed") == std::string::npos);
        ASSERT_EQ(newton.grid.context.reference.lambda0, 0.0);
        ASSERT_EQ(newton.grid.context.reference.mu0 < 0.0, c.keys.find("Eyre") != std::string::npos);
        ASSERT_GT(plain.solveByFixedPoint(c.load), 0);
        ASSERT_GT(fixed.solveByFixedPoint(c.load), 0);
        const bool converged = c.cg ? newton.solveByCG(*newtonKeys) : newton.solveByNeumannSeries(*newtonKeys);
        ASSERT_TRUE(converged) << newton.out.str() << newton.err.str();
        EXPECT_EQ(withoutInnerLimits(newton.err.str()), "");
        EXPECT_LT(newton.largestDifference(fixed), 1e-8);
        EXPECT_GT(newton.largestDifference(plain), 1e-3);
        if (newton.grid.context.loadMatchesFormulation)
            continue;
        double f11 = 0.0;
        for (std::uint64_t i = 0; i < 8; ++i)
            f11 += newton.field->valueAt(0, 0, i, 0, 0) / 8;
        EXPECT_NEAR(f11, 1.15, 1e-12);
        newton.field->applyMaterialLaw(newton.grid.context);
        for (std::uint64_t m = 1; m < 9; ++m) {
            double mean = 0.0;
            for (std::uint64_t i = 0; i < 8; ++i)
                mean += newton.field->valueAt(0, m, i, 1, 1) / 8;
            EXPECT_NEAR(mean, 0.0, 1e-9) << m;
        }
    }
}

// The load cases of a small increment from F = I with Tikhonov
// regularisation of a soft layer beside a neo-Hooke layer (lambda, mu),
// solved by Newton steps with conjugate-gradient corrections. The soft
// layer carries only the regulariser alpha C0 (F - Fbar), C0 = 2 mu0 on
// every component of F (lambda0 = 0); the tensors' term alpha C0 : E is
// taken over its voxels alone. Where the layers' fluctuation is symmetric
// or absent (normal and in-plane cases) they answer as a laminate of
// (0, alpha mu0) and (lambda, mu), and both tangents are that laminate's
// exact stiffness (M = lambda + 2 mu, r = <lambda / M>, C11 = 1/<1/M>,
// C12 = r C11, C22 = <M - lambda^2/M> + r^2 C11, C23 = <lambda -
// lambda^2/M> + r^2 C11, C44 = <mu>, C55 = 1/<1/mu>). Under a shear across
// the layers only F31 (F21) fluctuates, by h_i with mu_i (1 + h_i) + c_i h_i
// = tau continuous for a unit shear (c = 2 alpha mu0 in the soft layer, 0
// in the other): tau = <mu / (mu + c)> / <1 / (mu + c)>; with g = 1 + h the
// strain principle gives <mu g> + alpha mu0 <g>_soft, the energy principle
// <mu g^2> + alpha mu0 <g^2>_soft (<>_soft the mean over the grid of the
// soft voxels' values, the others counting 0).
TEST_F(FiniteStrainNewtonTest, RegularisedEffectiveTangentsOfALaminateHaveTheirClosedForms)
{
    const double alpha = 0.5;
    const std::string regularised = "input:TikhonovRegularization 1\ninput:TikhonovRegularizationAlpha 0.5\n";
    auto keywords = keywordsOf(regularised + loadKeys({1, 0, 0, 0, 1, 0, 0, 0, 1}) +
                               "input:MacroscopicDeformationGradientIncrement 1e-8\noutput:ComputeAllLoadCases 1\n");
    keywords->setWriteEffectiveMatrix(true);
    NewtonGrid g(8, 2, 2, 4, {{0.0, 0.0}, {10.0, 0.2}}, *keywords);
    const double mu0 = g.grid.context.reference.mu0;
    ASSERT_EQ(g.grid.context.reference.lambda0, 0.0);
    const auto file = [](int k) { return "regularisedLaminate" + std::to_string(k) + ".zuz"; };
    for (int k = 0; k < 6; ++k) {
        std::vector<double> load(9);
        keywords->getLoadCaseLoad(k, 0.0, load.data());
        // The increment is 1e-8 of F = I: the Newton tolerance is relative
        // to it.
        const auto caseKeys = keywordsOf(regularised + loadKeys(load) +
                                         "input:Solution:linearizeWithNR 1\ninput:Solution:maxIterNR 20\n"
                                         "input:Solution:ConvergenceCriterionNR 1e-6\n");
        g.field->resetToZeroLoad();
        ASSERT_TRUE(g.solveByCG(*caseKeys)) << k << g.err.str();
        g.field->writeToFile(file(k));
    }
    // Both tangents of two equal layers (lambda_i, mu_i), the regulariser's
    // c_i = 2 alpha mu0 or 0 on each.
    const auto laminate = [&](const std::array<double, 2>& lambda, const std::array<double, 2>& mu,
                              const std::array<bool, 2>& regularised) {
        double c[2];
        Eigen::Matrix3d L[2];
        for (int i = 0; i < 2; ++i) {
            c[i] = regularised[i] ? 2 * alpha * mu0 : 0.0;
            L[i] = lambda[i] * Eigen::Matrix3d::Ones() + 2 * mu[i] * Eigen::Matrix3d::Identity();
        }
        // The normal cases: the strains of the layers, e_j + h_i e_1.
        Eigen::Vector3d strain[3][2];
        for (int j = 0; j < 3; ++j) {
            const Eigen::Vector3d e = Eigen::Vector3d::Unit(j);
            double num = 0.0, den = 0.0;
            for (int i = 0; i < 2; ++i) {
                num += 0.5 * (L[i] * e)[0] / (L[i](0, 0) + c[i]);
                den += 0.5 / (L[i](0, 0) + c[i]);
            }
            for (int i = 0; i < 2; ++i)
                strain[j][i] = e + (num / den - (L[i] * e)[0]) / (L[i](0, 0) + c[i]) * Eigen::Vector3d::Unit(0);
        }
        Voigt6x6 byStrain = Voigt6x6::Zero(), byEnergy = Voigt6x6::Zero();
        for (int r = 0; r < 3; ++r)
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 2; ++i) {
                    byStrain(r, j) += 0.5 * ((L[i] * strain[j][i])[r] + c[i] * strain[j][i][r]);
                    byEnergy(r, j) +=
                        0.5 * (strain[r][i].dot(L[i] * strain[j][i]) + c[i] * strain[r][i].dot(strain[j][i]));
                }
        double tau = 0.0, den = 0.0;
        for (int i = 0; i < 2; ++i) {
            tau += 0.5 * mu[i] / (mu[i] + c[i]);
            den += 0.5 / (mu[i] + c[i]);
        }
        tau /= den;
        for (int i = 0; i < 2; ++i) {
            const double g = 1 + (tau - mu[i]) / (mu[i] + c[i]), shear = mu[i] + 0.5 * c[i];
            byStrain(3, 3) += 0.5 * shear;
            byStrain(4, 4) += 0.5 * shear * g;
            byEnergy(4, 4) += 0.5 * shear * g * g;
        }
        byEnergy(3, 3) = byStrain(3, 3);
        byStrain(5, 5) = byStrain(4, 4);
        byEnergy(5, 5) = byEnergy(4, 4);
        return std::pair{byStrain, byEnergy};
    };
    const auto lame = [](double e, double nu) {
        return std::pair{e * nu / ((1 + nu) * (1 - 2 * nu)), e / (2 * (1 + nu))};
    };
    const auto [l1, m1] = lame(1.0, 0.3);
    const auto [l2, m2] = lame(10.0, 0.2);
    // The helper gives the plain laminate's known C11 by both principles.
    const auto known = laminate({l1, l2}, {m1, m2}, {false, false});
    ASSERT_NEAR(known.first(0, 0), 2.4013722126929675, 1e-12);
    ASSERT_NEAR(known.second(0, 0), 2.4013722126929675, 1e-12);
    const auto [byStrain, byEnergy] = laminate({0.0, l2}, {0.0, m2}, {true, false});
    ASSERT_GT(std::abs(byStrain(4, 4) - byEnergy(4, 4)), 0.1);
    ASSERT_GT(std::abs(byStrain(0, 0) - byEnergy(0, 0)), 0.1);
    const Voigt6x6 energy = g.field->computeEffectiveTensorByEnergy(g.grid.context, *keywords, file, false);
    const Voigt6x6 strain = g.field->computeEffectiveTensorByStrain(g.grid.context, *keywords, file, false);
    for (int r = 0; r < 6; ++r)
        for (int col = 0; col < 6; ++col) {
            EXPECT_NEAR(energy(r, col), byEnergy(r, col), 1e-6) << r << "," << col;
            EXPECT_NEAR(strain(r, col), byStrain(r, col), 1e-6) << r << "," << col;
        }
    for (int k = 0; k < 6; ++k)
        std::filesystem::remove(file(k));
}

// The increment of load case k on the nine components of F (row by row):
// the normal cases raise one diagonal entry, the shear cases half of it
// on each of the pair.
test::Matrix3 loadCaseIncrement(int k, double a)
{
    test::Matrix3 d{};
    constexpr int at[6] = {0, 4, 8, 5, 2, 1}, mirror[6] = {0, 4, 8, 7, 6, 3};
    if (k < 3) {
        d[at[k]] = a;
    } else {
        d[at[k]] = d[mirror[k]] = a / 2;
    }
    return d;
}

// Green-Lagrange strain (engineering shears) and second Piola-Kirchhoff
// stress of a layer, in Voigt order 11, 22, 33, 23, 13, 12.
Eigen::Matrix<double, 6, 1> voigtOf(const Eigen::Matrix3d& t, double shear)
{
    Eigen::Matrix<double, 6, 1> v;
    v << t(0, 0), t(1, 1), t(2, 2), shear * t(1, 2), shear * t(0, 2), shear * t(0, 1);
    return v;
}

struct LayerMeasures
{
    Eigen::Matrix<double, 6, 1> strain[2], stress[2];
};

LayerMeasures layerMeasures(const test::Laminate& l)
{
    LayerMeasures out;
    const test::Matrix3* F[2] = {&l.F1, &l.F2};
    const test::Matrix3* P[2] = {&l.P1, &l.P2};
    for (int layer = 0; layer < 2; ++layer) {
        const Eigen::Matrix3d f = Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(F[layer]->data());
        const Eigen::Matrix3d p = Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(P[layer]->data());
        out.strain[layer] = voigtOf(0.5 * (f.transpose() * f - Eigen::Matrix3d::Identity()), 2.0);
        out.stress[layer] = voigtOf(f.inverse() * p, 1.0);
    }
    return out;
}

// A soft (E 1) and a stiff (E 10) Mooney-Rivlin layer, nu 0.3, 3 of 8
// slices soft, stretched 20 % along the normal and with shear. After the
// step, the six Newton-Raphson load cases with the deck's increment (their
// corrections by each inner method, called as the program calls them) reach
// the laminate of the raised mean F, and the effective tangents from their
// stored fields are the laminate's: column k of the strain principle's S E^-1
// takes the change of the mean second Piola-Kirchhoff stress and
// Green-Lagrange strain from the laminate at Fbar to the one at Fbar plus
// the case's increment (the central difference about the increment's
// midpoint); the energy principle's the layers' products of those changes.
// The reference laminates are solved from the law's formula alone.
TEST_F(FiniteStrainNewtonTest, MooneyRivlinLoadCasesGiveTheLaminateTangents)
{
    const test::MooneyRivlinLayers layers{1.0, 10.0, 0.3, 3.0 / 8};
    const std::string newton = "input:Solution:linearizeWithNR 1\n"
                               "input:Solution:maxIterNR 30\ninput:Solution:ConvergenceCriterionNR 1e-12\n"
                               "input:MaxIterationNumber 3000\ninput:StoppingTolerance 1e-14\n"
                               "output:ComputeAllLoadCases 1\n";
    const test::Matrix3 alongNormal{1.2, 0, 0, 0, 1, 0, 0, 0, 1}, withShear{1.2, 0.1, 0, 0.05, 1, 0, 0, 0, 1};
    const struct
    {
        const char* name;
        test::Matrix3 F;
        const char* method;
    } cases[] = {{"alongNormal", alongNormal, "NeumannSeries"},
                 {"withShear", withShear, "NeumannSeries"},
                 {"withShear", withShear, "CG"},
                 {"withShear", withShear, "BiCGSTAB"},
                 {"withShear", withShear, "slowCG"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.method);
        auto keywords = keywordsOf(std::string("input:IterativeMethod ") + c.method + "\n" + newton +
                                   loadKeys(std::vector<double>(c.F.begin(), c.F.end())));
        keywords->setWriteEffectiveMatrix(true);
        const double a = keywords->getMacroscopicLoadIncrement();
        ASSERT_EQ(a, 0.01);
        NewtonGrid g(8, 2, 2, 3, {{layers.firstE, layers.nu}, {layers.secondE, layers.nu}}, *keywords,
                     Law::MooneyRivlin);
        // The Krylov corrections' work fields, and the solve the driver
        // hands the Newton load case for the method.
        std::vector<std::unique_ptr<DeformationGradientImage>> work;
        const auto workField = [&](const char* name) {
            work.push_back(std::make_unique<DeformationGradientImage>(8, 2, 2, g.field->primaryRule(),
                                                                      g.field->primaryRule(), name));
            work.back()->createPlans("Estimate");
            return work.back().get();
        };
        const CorrectionCGFields cg{g.product.get(), g.direction.get(), g.gradient.get(), g.constant.get()};
        const BiCGStabFields bicg{workField("s_k"), workField("r_k"), workField("r_0"), workField("p_k"),
                                  workField("Ap_k"), workField("As_k"), g.constant.get()};
        ElasticityHyperelasticityImage* auxiliary = workField("Ad_k");
        CorrectionSolve solve;
        const std::string method = c.method;
        if (method == "CG")
            solve = [&](ElasticityHyperelasticityImage& d, ElasticityHyperelasticityImage* previous,
                        ElasticityHyperelasticityImage& current, int step, const CorrectionTests& tests) {
                d.solveCorrectionCG(previous, current, g.grid.context, *keywords, tests.zeroLoadSuppressed,
                                    tests.loadCase, *tests.finishedSolves, step, g.env, cg);
            };
        else if (method == "BiCGSTAB")
            solve = [&](ElasticityHyperelasticityImage& d, ElasticityHyperelasticityImage* previous,
                        ElasticityHyperelasticityImage& current, int step, const CorrectionTests& tests) {
                d.solveCorrectionBiCGSTAB(previous, current, g.grid.context, *keywords, tests.zeroLoadSuppressed,
                                          tests.loadCase, *tests.finishedSolves, step, g.env, bicg);
            };
        else if (method == "slowCG")
            solve = [&](ElasticityHyperelasticityImage& d, ElasticityHyperelasticityImage* previous,
                        ElasticityHyperelasticityImage& current, int step, const CorrectionTests& tests) {
                solveCorrectionSlowCG(d, *auxiliary, previous, current, g.grid.context, *keywords,
                                      tests.zeroLoadSuppressed, tests.loadCase, *tests.finishedSolves, step, g.env);
            };
        const std::string prefix = std::string("mooneyRivlinTangent_") + c.name + "_" + c.method;
        const StoredFieldFile stored = [&](int k, int kind) {
            if (kind == 0 && k >= 0)
                return getRestartFileName(*keywords, k, Companion::None);
            return prefix + std::to_string(k + 1) + "_" + std::to_string(kind) + ".zuz";
        };
        ASSERT_TRUE(g.solveByNeumannSeries(*keywords)) << g.out.str() << g.err.str();
        g.field->saveStepRestartData(g.grid.context, stored, true, false);

        const test::Laminate base = test::solveLaminate(c.F, layers);
        const LayerMeasures atBase = layerMeasures(base);
        Voigt6x6 dStrain[2], dStress[2];
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(k);
            if (g.field->loadCaseMode())
                g.field->restoreStepSolution();
            else
                g.field->ensureSolutionInBuffer();
            int finished = 0;
            ASSERT_TRUE(solveLoadCaseNewtonRaphson(*g.field, nullptr, *g.correction, g.grid.context, *keywords, true,
                                                   k, finished, 0, 0, g.env, solve))
                << g.out.str() << g.err.str();
            EXPECT_EQ(finished, 1);
            test::Matrix3 raised = c.F;
            const test::Matrix3 d = loadCaseIncrement(k, a);
            for (int m = 0; m < 9; ++m)
                raised[m] += d[m];
            const test::Laminate reference = test::solveLaminate(raised, layers);
            // Every slice holds its layer's F of the raised laminate.
            for (std::uint64_t i = 0; i < 8; ++i)
                for (int m = 0; m < 9; ++m)
                    ASSERT_NEAR(g.field->valueAt(0, std::uint64_t(m), i, 1, 0),
                                (i < 3 ? reference.F1 : reference.F2)[m], 1e-10)
                        << i << " " << m;
            const LayerMeasures atCase = layerMeasures(reference);
            for (int layer = 0; layer < 2; ++layer) {
                dStrain[layer].col(k) = atCase.strain[layer] - atBase.strain[layer];
                dStress[layer].col(k) = atCase.stress[layer] - atBase.stress[layer];
            }
            g.field->saveLoadCaseRestartData(g.grid.context, stored, false, k);
        }
        EXPECT_EQ(withoutInnerLimits(g.err.str()), "");

        // The window sums of the changes: the layers' voxel counts.
        const double voxels[2] = {3 * 4, 5 * 4};
        const Voigt6x6 meanStrain = voxels[0] * dStrain[0] + voxels[1] * dStrain[1];
        const Voigt6x6 meanStress = voxels[0] * dStress[0] + voxels[1] * dStress[1];
        const Voigt6x6 byStrain = meanStress * meanStrain.inverse();
        Voigt6x6 products = voxels[0] * dStrain[0].transpose() * dStress[0] +
                            voxels[1] * dStrain[1].transpose() * dStress[1];
        for (int r = 0; r < 6; ++r)
            for (int col = 0; col < r; ++col)
                products(r, col) = products(col, r);
        const Voigt6x6 byEnergy = 32 * meanStrain.transpose().inverse() * products * meanStrain.inverse();
        // The layers do differ: the tangent is not a homogeneous law's.
        ASSERT_GT(std::abs(base.F1[0] - base.F2[0]), 0.05);

        const LoadCaseFiles files = [&](int k) { return stored(k, 0); };
        const Voigt6x6 strain = g.field->computeEffectiveTensorByStrain(g.grid.context, *keywords, files, true,
                                                               stored);
        const Voigt6x6 energy = g.field->computeEffectiveTensorByEnergy(g.grid.context, *keywords, files, true,
                                                               stored);
        for (int r = 0; r < 6; ++r)
            for (int col = 0; col < 6; ++col) {
                EXPECT_NEAR(strain(r, col), byStrain(r, col), 1e-8) << r << "," << col;
                EXPECT_NEAR(energy(r, col), byEnergy(r, col), 1e-8) << r << "," << col;
            }
        for (int k = -1; k < 6; ++k)
            for (int kind = 0; kind < 3; ++kind)
                std::filesystem::remove(stored(k, kind));
    }
}

}  // namespace
