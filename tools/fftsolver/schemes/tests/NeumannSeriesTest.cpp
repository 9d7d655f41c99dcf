#include "tools/fftsolver/schemes/NeumannSeries.h"

#include "tools/fftsolver/fields/PolarizationField.h"
#include "tools/fftsolver/kernels/StopWatch.h"
#include "tools/fftsolver/schemes/NonlinearSchemes.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <omp.h>

#include <cmath>
#include <sstream>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::test;

class NeumannSeriesTest : public ::testing::Test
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
        ElasticityLaplaceStokesBrinkmanImage::setProgressSink([this](const std::string& l) { progress << l; });
        env.watch = &watch;
        env.stopFile = "stop";
        env.out = &out;
        env.err = &err;
    }
    void TearDown() override { ElasticityLaplaceStokesBrinkmanImage::setProgressSink(nullptr); }

    StopWatch watch;
    std::ostringstream out, err, progress;
    StopEnvironment env;
};

// A homogeneous cube is solved by the first step: the iteration that follows
// changes nothing, every voxel holds the load (strain) or the stress of the
// load (stress formulation), and the dual gives the other back.
TEST_F(NeumannSeriesTest, HomogeneousCubeIsExactAfterOneIteration)
{
    struct Case {
        const char* formulation;
        const char* load;
        std::array<double, 6> field;
        std::array<double, 6> dual;
    };
    const double s1 = 0.01 * (1 - 0.3) / ((1 + 0.3) * (1 - 0.6)), s2 = 0.01 * 0.3 / ((1 + 0.3) * (1 - 0.6));
    const Case cases[] = {
        {"Strain", "0.01,0,0,0,0,0", {0.01, 0, 0, 0, 0, 0}, {s1, s2, s2, 0, 0, 0}},
        {"Stress", "0.01346153846153846,0.005769230769230769,0.005769230769230769,0,0,0",
         {s1, s2, s2, 0, 0, 0}, {0.01, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formulation);
        const auto keywords = keywordsOf(std::string("input:PrimaryUnknown ") + c.formulation +
                                         "\ninput:ProblemFormulation " + c.formulation + "\ninput:MacroscopicLoad " +
                                         c.load + "\ninput:StoppingTolerance 1e-14\n");
        SchemeGrid grid(8, 8, 8);
        grid.laws.push_back(isotropic(1.0, 0.3));
        grid.finish(*keywords);
        // A reference medium off the material makes the step do real work.
        grid.context.reference.mu0 *= 3.0;
        grid.context.reference.lambda0 *= 0.5;
        auto field = grid.field(*keywords);
        runCounters() = RunCounters{};
        solveLinearNeumannSeries(*field, grid.context, *keywords, 0, env);
        EXPECT_EQ(runCounters().iterationCounter, 1u);
        EXPECT_EQ(runCounters().matrixVectorProductCounter, 2u);
        EXPECT_EQ(out.str().rfind("Iteration 0 - relative Error = 0\n", 0), 0u) << out.str();
        double worst = 0.0;
        for (std::uint64_t i = 0; i < 8; ++i)
            for (std::uint64_t j = 0; j < 8; ++j)
                for (std::uint64_t k = 0; k < 8; ++k)
                    for (int m = 0; m < 6; ++m)
                        worst = std::max(worst, std::fabs(field->valueAt(0, m, i, j, k) - c.field[m]));
        EXPECT_LT(worst, 1e-12);
        field->applyMaterialLaw(grid.context);
        const auto dual = meanOf(*field);
        for (int m = 0; m < 6; ++m)
            EXPECT_NEAR(dual[m], c.dual[m], 1e-12) << m;
        out.str("");
    }
}

// The run log reads a step's costs and zeroes them per step; the iteration
// count of the whole run goes on.
TEST_F(NeumannSeriesTest, StepCostsAreReadAndZeroedApartFromTheIterationCount)
{
    const auto keywords = keywordsOf("input:MacroscopicLoad 0.01,0,0,0,0,0\ninput:StoppingTolerance 1e-14\n");
    SchemeGrid grid(4, 4, 4);
    grid.laws.push_back(isotropic(1.0, 0.3));
    grid.finish(*keywords);
    grid.context.reference.mu0 *= 3.0;
    auto field = grid.field(*keywords);
    runCounters().newtonRaphsonStepCounter = 7;
    solveLinearNeumannSeries(*field, grid.context, *keywords, 0, env);
    EXPECT_EQ(ElasticityHyperelasticityImage::getOperatorApplicationCount(), 2u);
    EXPECT_EQ(ElasticityHyperelasticityImage::getNewtonRaphsonStepCount(), 7u);
    ElasticityHyperelasticityImage::resetOperatorApplicationCount();
    ElasticityHyperelasticityImage::resetNewtonRaphsonStepCount();
    EXPECT_EQ(ElasticityHyperelasticityImage::getOperatorApplicationCount(), 0u);
    EXPECT_EQ(ElasticityHyperelasticityImage::getNewtonRaphsonStepCount(), 0u);
    EXPECT_EQ(runCounters().iterationCounter, 1u);
    solveLinearNeumannSeries(*field, grid.context, *keywords, 1, env);
    EXPECT_EQ(ElasticityHyperelasticityImage::getOperatorApplicationCount(), 2u);
    EXPECT_EQ(runCounters().iterationCounter, 2u);
}

// The laminate of equal layers (E 1, nu 0.3) and (E 10, nu 0.2) normal to x
// has the exact stiffness C11 = 1/<1/(lambda + 2 mu)> = 2.401372 and
// C12 = C11 <lambda/(lambda + 2 mu)> = 0.814751. Strain-driven, the mean
// stress is 0.01 (C11, C12, C12); driven by that stress, the stress
// formulation gives the strain 0.01 back.
TEST_F(NeumannSeriesTest, LaminateMeetsItsExactStiffnessInBothFormulations)
{
    const double c11 = 2.4013722126929674, c12 = 0.8147512864493997;
    std::ostringstream stress;
    stress.precision(17);
    stress << 0.01 * c11 << "," << 0.01 * c12 << "," << 0.01 * c12 << ",0,0,0";
    const std::string stressLoad = stress.str();
    struct Case {
        const char* formulation;
        std::string load;
        std::array<double, 6> dual;
    };
    const Case cases[] = {
        {"Strain", "0.01,0,0,0,0,0", {0.01 * c11, 0.01 * c12, 0.01 * c12, 0, 0, 0}},
        {"Stress", stressLoad, {0.01, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formulation);
        const auto keywords = keywordsOf(std::string("input:PrimaryUnknown ") + c.formulation +
                                         "\ninput:ProblemFormulation " + c.formulation + "\ninput:MacroscopicLoad " +
                                         c.load + "\ninput:StoppingTolerance 1e-15\ninput:MaxIterationNumber 2000\n");
        SchemeGrid grid(8, 2, 2);
        layerAlongX(grid, 4);
        grid.laws.push_back(isotropic(1.0, 0.3));
        grid.laws.push_back(isotropic(10.0, 0.2));
        grid.finish(*keywords);
        // The chosen medium solves two equal layers in one step; one off it iterates.
        grid.context.reference.mu0 *= 1.5;
        auto field = grid.field(*keywords);
        runCounters() = RunCounters{};
        solveLinearNeumannSeries(*field, grid.context, *keywords, 0, env);
        EXPECT_GT(runCounters().iterationCounter, 2u);
        EXPECT_EQ(err.str(), "");
        field->applyMaterialLaw(grid.context);
        const auto dual = meanOf(*field);
        for (int m = 0; m < 6; ++m)
            EXPECT_NEAR(dual[m], c.dual[m], 1e-9) << m;
    }
}

// The load of a load case: the step's load plus the increment in one Voigt
// component; case 6 adds nothing.
TEST_F(NeumannSeriesTest, LoadCaseLoadRaisesOneComponent)
{
    const auto keywords =
        keywordsOf("input:MacroscopicLoad 0.1,0.2,0.3,0.4,0.5,0.6\ninput:MacroscopicStrainIncrement 0.5\n");
    for (int k = 0; k <= 6; ++k) {
        const auto load = loadCaseLoad(*keywords, 6, k, 0);
        for (int m = 0; m < 6; ++m)
            EXPECT_DOUBLE_EQ(load[m], 0.1 * (m + 1) + (m == k ? 0.5 : 0.0)) << k << " " << m;
    }
    // The deformation gradient (XX, XY, XZ, YX, YY, YZ, ZX, ZY, ZZ): a
    // diagonal case raises its entry by the increment, a shear case each
    // mirrored entry by half of it; case 6 adds nothing.
    const auto gradient = keywordsOf("input:MacroscopicLoad 1,0,0,0,1,0,0,0,1\ninput:TypeOfDeformation Large\n"
                                     "input:ProblemFormulation DeformationGradient\n"
                                     "input:MacroscopicDeformationGradientIncrement 0.25\n");
    const std::vector<std::vector<int>> raised{{0}, {4}, {8}, {5, 7}, {2, 6}, {1, 3}, {}};
    for (int k = 0; k <= 6; ++k) {
        const auto load = loadCaseLoad(*gradient, 9, k, 0);
        for (int m = 0; m < 9; ++m) {
            const std::vector<int>& at = raised[std::size_t(k)];
            const double increment =
                std::find(at.begin(), at.end(), m) == at.end() ? 0.0 : (at.size() == 1 ? 0.25 : 0.125);
            EXPECT_DOUBLE_EQ(load[std::size_t(m)], (m % 4 == 0 ? 1.0 : 0.0) + increment) << k << " " << m;
        }
    }
}

// A load-case solve from a zero load: the laminate's first column follows
// from the increment alone, and the chain's completion counts the solve once.
TEST_F(NeumannSeriesTest, LoadCaseSolveCountsOnceAndGivesTheColumn)
{
    const auto keywords = keywordsOf("input:MacroscopicLoadType Zero\ninput:MacroscopicStrainIncrement 0.01\n"
                                     "input:StoppingTolerance 1e-15\ninput:MaxIterationNumber 2000\n");
    SchemeGrid grid(8, 2, 2);
    layerAlongX(grid, 4);
    grid.laws.push_back(isotropic(1.0, 0.3));
    grid.laws.push_back(isotropic(10.0, 0.2));
    grid.finish(*keywords);
    auto field = grid.field(*keywords);
    field->assignScalar(1.0);  // a stale state that the zero-load start clears
    int finished = 0;
    solveLoadCaseNeumannSeriesLinear(*field, grid.context, *keywords, false, 0, finished, 0, env);
    EXPECT_EQ(finished, 1);
    field->applyMaterialLaw(grid.context);
    const auto dual = meanOf(*field);
    EXPECT_NEAR(dual[0], 0.024013722126929674, 1e-11);
    EXPECT_NEAR(dual[1], 0.008147512864493997, 1e-11);
}

// Run to the iteration limit, the linear member applies the operator once
// for its first step and once per iteration, the nonlinear member not at
// all; both count every iteration.
TEST_F(NeumannSeriesTest, LoadCaseMembersCountTheirSteps)
{
    const auto keywords = keywordsOf("input:MacroscopicLoad 0.01,0,0,0,0,0\ninput:MacroscopicStrainIncrement 0.01\n"
                                     "input:StoppingTolerance 1e-300\ninput:MaxIterationNumber 3\n");
    SchemeGrid grid(8, 2, 2);
    layerAlongX(grid, 4);
    grid.laws.push_back(isotropic(1.0, 0.3));
    grid.laws.push_back(isotropic(10.0, 0.2));
    grid.finish(*keywords);
    grid.context.reference.mu0 *= 1.5;
    auto field = grid.field(*keywords);
    int finished = 0;
    solveLoadCaseNeumannSeriesLinear(*field, grid.context, *keywords, false, 0, finished, 0, env);
    EXPECT_EQ(ElasticityHyperelasticityImage::getOperatorApplicationCount(), 4u);
    EXPECT_EQ(runCounters().iterationCounter, 3u);
    field = grid.field(*keywords);
    solveLoadCaseNeumannSeriesNonlinear(*field, nullptr, grid.context, *keywords, false, 0, finished, 0, env);
    EXPECT_EQ(ElasticityHyperelasticityImage::getOperatorApplicationCount(), 4u);
    EXPECT_EQ(runCounters().iterationCounter, 6u);
}

// A load case from a zero load under the general polarization scheme
// starts from zero in both of its fields: what the auxiliary field held
// before (here another case's values) does not reach the case, even where
// the case stops after its first iterations.
TEST_F(NeumannSeriesTest, ZeroLoadCaseOfTheGeneralSchemeStartsWithoutTheAuxiliaryFieldsValues)
{
    const auto keywords = keywordsOf("input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Strain\n"
                                     "input:Solution:Alpha 1.5\ninput:Solution:Beta -1.5\n"
                                     "input:MacroscopicLoadType Zero\ninput:MacroscopicStrainIncrement 0.01\n"
                                     "input:MaxIterationNumber 2\n");
    SchemeGrid grid(8, 2, 2);
    layerAlongX(grid, 4);
    grid.laws.push_back(isotropic(1.0, 0.3));
    grid.laws.push_back(isotropic(10.0, 0.2));
    grid.finish(*keywords);
    grid.context.strainBased = true;
    std::ostringstream quiet;
    setupPolarizationReferenceMaterial(grid.context, *keywords, quiet);
    std::vector<std::vector<double>> results;
    for (const double stale : {0.0, 0.3}) {
        auto rule = std::make_shared<QuadratureRule>();
        PolarizationImage field(8, 2, 2, rule, rule, "E");
        field.createPlans("Estimate");
        ElasticityHyperelasticityImage* auxiliary = field.partnerField(grid.context);
        ASSERT_NE(auxiliary, nullptr);
        field.assignScalar(0.2);
        auxiliary->assignScalar(stale);
        int finished = 0;
        solveLoadCaseNeumannSeriesLinear(field, grid.context, *keywords, false, 0, finished, 0, env);
        results.emplace_back(field.data(), field.data() + field.size());
        results.back().insert(results.back().end(), auxiliary->data(), auxiliary->data() + auxiliary->size());
    }
    EXPECT_EQ(results[0], results[1]);
}

// One and four threads give the same iterations and the same bits.
TEST_F(NeumannSeriesTest, ThreadCountDoesNotChangeTheResult)
{
    const auto keywords = keywordsOf("input:StoppingTolerance 1e-12\n");
    std::vector<std::vector<double>> results;
    std::vector<std::uint64_t> iterations;
    for (int threads : {1, 4}) {
        setFftThreadCount(threads);
        SchemeGrid grid(6, 4, 5);
        for (std::uint64_t i = 0; i < 6; ++i)
            for (std::uint64_t j = 0; j < 4; ++j)
                for (std::uint64_t k = 0; k < 5; ++k)
                    grid.at(i, j, k) = (i * 7 + j * 3 + k * k) % 3 == 0 ? 1 : 0;
        grid.laws.push_back(isotropic(1.0, 0.3));
        grid.laws.push_back(isotropic(10.0, 0.2));
        grid.finish(*keywords);
        auto field = grid.field(*keywords);
        runCounters() = RunCounters{};
        solveLinearNeumannSeries(*field, grid.context, *keywords, 0, env);
        iterations.push_back(runCounters().iterationCounter);
        results.emplace_back(field->data(), field->data() + field->size());
    }
    setFftThreadCount(3);
    EXPECT_EQ(iterations[0], iterations[1]);
    EXPECT_EQ(results[0], results[1]);
}

// The convergence norms choose the tests: "Stress" runs the Stress test
// alone, "SimpleAndDivergence" the Simple test until it passes and then the
// Divergence test, whose residuum after convergence is small. Each ends
// with the laminate's exact mean stress.
TEST_F(NeumannSeriesTest, ConvergenceNormsChooseTheTests)
{
    struct Case {
        const char* norm;
        bool divergenceLines;
    };
    for (const Case& c : {Case{"Stress", false}, Case{"SimpleAndDivergence", true}, Case{"Divergence", true}}) {
        SCOPED_TRACE(c.norm);
        out.str("");
        const auto keywords = keywordsOf(std::string("input:Solution:ConvergenceNorm ") + c.norm +
                                         "\ninput:StoppingTolerance 1e-10\ninput:MaxIterationNumber 2000\n");
        SchemeGrid grid(8, 2, 2);
        layerAlongX(grid, 4);
        grid.laws.push_back(isotropic(1.0, 0.3));
        grid.laws.push_back(isotropic(10.0, 0.2));
        grid.finish(*keywords);
        grid.context.reference.mu0 *= 1.5;
        auto field = grid.field(*keywords);
        solveLinearNeumannSeries(*field, grid.context, *keywords, 0, env);
        EXPECT_EQ(err.str(), "");
        const std::string text = out.str();
        EXPECT_EQ(text.find(" - relative Error Divergence = ") != std::string::npos, c.divergenceLines) << text;
        if (std::string(c.norm) == "SimpleAndDivergence") {
            EXPECT_LT(text.find(" - relative Error = "), text.find(" - relative Error Divergence = "));
        }
        field->setStepFile("step.zuz", true);
        EXPECT_LT(relativeDivergence(*field, grid.context), 1e-6);
        EXPECT_TRUE(field->applyPendingUpdate());
        field->applyMaterialLaw(grid.context);
        EXPECT_NEAR(meanOf(*field)[0], 0.024013722126929674, 1e-8);
    }
}

// Without permitted iterations only the first step runs: no test, not even
// the Divergence rule's set-up, so nothing is printed and nothing ends the run.
TEST_F(NeumannSeriesTest, NoPermittedIterationRunsTheFirstStepAlone)
{
    for (const char* norm : {"SimpleAndDivergence", "Stress", "Divergence"}) {
        SCOPED_TRACE(norm);
        out.str("");
        err.str("");
        progress.str("");
        runCounters() = RunCounters{};
        const auto keywords = keywordsOf(std::string("input:Solution:ConvergenceNorm ") + norm +
                                         "\ninput:StoppingTolerance 1e-10\ninput:MaxIterationNumber 0\n");
        SchemeGrid grid(8, 2, 2);
        layerAlongX(grid, 4);
        grid.laws.push_back(isotropic(1.0, 0.3));
        grid.laws.push_back(isotropic(10.0, 0.2));
        grid.finish(*keywords);
        grid.context.reference.mu0 *= 1.5;
        auto field = grid.field(*keywords);
        solveLinearNeumannSeries(*field, grid.context, *keywords, 0, env);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str(), "");
        EXPECT_EQ(progress.str(), "");
        EXPECT_EQ(ElasticityHyperelasticityImage::getOperatorApplicationCount(), 1u);
        EXPECT_EQ(runCounters().iterationCounter, 0u);
    }
}

}  // namespace

#include "tools/fftsolver/images/FFTImage.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/materials/ThermalExpansionLaws.h"
#include "tools/fftsolver/schemes/BiCGSTAB.h"
#include "tools/fftsolver/schemes/LoadCaseCG.h"
#include "tools/fftsolver/schemes/NonlinearSchemes.h"
#include "tools/fftsolver/schemes/SlowCG.h"

#include <functional>
#include <random>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::test;

// One sine mode of force component c along axis a in the reference medium:
// u_c = b0 sin(q x_a) / (M q^2) with M = lambda0 + 2 mu0 along the force and
// mu0 across it, so exx = b0 cos / ((lambda0 + 2 mu0) q) or the engineering
// shear b0 cos / (mu0 q); every other component vanishes.
TEST_F(NeumannSeriesTest, BodyForceStrainOfOneModeIsItsClosedForm)
{
    const auto keywords = keywordsOf("");
    const std::uint64_t n[3] = {8, 6, 4};
    SchemeGrid grid(n[0], n[1], n[2]);
    grid.laws.push_back(isotropic(1.0, 0.3));
    grid.finish(*keywords);
    grid.context.lengths.h[0] = 0.5;
    grid.context.lengths.h[1] = 2.0;
    grid.context.lengths.h[2] = 1.0;
    grid.context.reference.lambda0 = 2.0;
    grid.context.reference.mu0 = 0.7;
    const double* h = grid.context.lengths.h;
    const double pi = 3.141592653589793, b0 = 3.0;
    struct Case
    {
        int component, axis, voigt;
        double modulus;
    };
    // Voigt order xx, yy, zz, yz, xz, xy.
    for (const Case& c : {Case{0, 0, 0, 2.0 + 1.4}, Case{1, 1, 1, 3.4}, Case{1, 0, 5, 0.7}, Case{2, 1, 3, 0.7},
                          Case{0, 2, 4, 0.7}}) {
        SCOPED_TRACE(c.component * 10 + c.axis);
        const double q = 2 * pi / (double(n[c.axis]) * h[c.axis]);
        auto force = forceSpectrum(
            n[0], n[1], n[2], [&](int m, const double* x) { return m == c.component ? b0 * std::sin(q * x[c.axis]) : 0.0; },
            h);
        FFTImage strain(6, n[0], n[1], n[2], "strain");
        strain.createPlans("Estimate");
        bodyForceStrain(force->fieldView(), grid.context, strain);
        const FieldView s = strain.fieldView();
        double worst = 0.0;
        for (std::uint64_t i = 0; i < n[0]; ++i)
            for (std::uint64_t j = 0; j < n[1]; ++j)
                for (std::uint64_t k = 0; k < n[2]; ++k) {
                    const std::uint64_t index[3] = {i, j, k};
                    const double x = (double(index[c.axis]) + 0.5) * h[c.axis];
                    for (int m = 0; m < 6; ++m) {
                        const double expected = m == c.voigt ? b0 * std::cos(q * x) / (c.modulus * q) : 0.0;
                        worst = std::max(worst, std::fabs(s.point(i, j, k)[m] - expected));
                    }
                }
        EXPECT_LT(worst, 1e-14 * b0 / (0.7 * 2 * pi / 16.0)) << worst;
    }
}

// A homogeneous cube (lambda, mu) under the longitudinal force 0.02 sin(q x)
// along x and the transverse force 0.01 cos(q x) along y has the strains
// exx = E + 0.02 cos(q x) / ((lambda + 2 mu) q) and the engineering shear
// gxy = G - 0.01 sin(q x) / (mu q) about the means E, G of the load. With a
// reference medium off the material every time-step and load-case method
// reaches them, also with the offset of affine laws (which is zero here:
// an offset that held the force would move the answer), and each load case
// is counted once.
TEST_F(NeumannSeriesTest, BodyForceOnAHomogeneousCubeGivesTheClosedFormByEveryMethod)
{
    const auto keywords = keywordsOf("input:StoppingTolerance 1e-14\ninput:MaxIterationNumber 3000\n"
                                     "input:MacroscopicLoad 0.01,0,0,0,0,0\ninput:MacroscopicStrainIncrement 0.004\n");
    const std::uint64_t n[3] = {8, 2, 2};
    SchemeGrid grid(n[0], n[1], n[2]);
    grid.laws.push_back(isotropic(1.0, 0.3));
    grid.finish(*keywords);
    grid.context.reference.mu0 *= 3.0;
    grid.context.reference.lambda0 *= 0.5;
    const double lambda = 0.3 / (1.3 * 0.4), mu = 1.0 / 2.6;
    const double pi = 3.141592653589793, q = 2 * pi / double(n[0]);
    auto force = forceSpectrum(
        n[0], n[1], n[2],
        [&](int c, const double* x) { return c == 0 ? 0.02 * std::sin(q * x[0]) : c == 1 ? 0.01 * std::cos(q * x[0]) : 0.0; },
        grid.context.lengths.h);
    FFTImage strain(6, n[0], n[1], n[2], "strain");
    strain.createPlans("Estimate");
    bodyForceStrain(force->fieldView(), grid.context, strain);
    grid.context.bodyForceStrain = &strain;

    struct Case
    {
        const char* method;
        bool loadCase, linearLaws;
    };
    const Case cases[] = {{"NeumannSeries", false, true}, {"CG", false, true},         {"CG", false, false},
                          {"BiCGSTAB", false, true},      {"BiCGSTAB", false, false},  {"slowCG", false, true},
                          {"NeumannSeries", true, true},  {"CG", true, false},         {"MINRES", true, false},
                          {"LSQR", true, false},          {"BiCGSTAB", true, false},   {"slowCG", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + (c.loadCase ? " load case" : " step") + (c.linearLaws ? "" : " affine"));
        auto field = grid.field(*keywords);
        std::vector<std::unique_ptr<ElasticityHyperelasticityImage>> w;
        for (int i = 0; i < 8; ++i)
            w.push_back(grid.field(*keywords));
        const ConjugateGradientFields cg{w[0].get(), w[1].get(), w[2].get(), w[3].get()};
        const BiCGStabFields bicg{w[0].get(), w[1].get(), w[2].get(), w[3].get(), w[4].get(), w[5].get(), w[6].get()};
        const std::string method = c.method;
        // The xy load case: the step's load plus the increment on the shear.
        const int loadCase = 5;
        int finished = 1;
        if (!c.loadCase) {
            if (method == "CG")
                field->solveTimeStepCGLinear(grid.context, *keywords, c.linearLaws, 0, env, cg);
            else if (method == "BiCGSTAB")
                field->solveTimeStepBiCGSTABLinear(grid.context, *keywords, c.linearLaws, 0, env, bicg);
            else if (method == "slowCG")
                solveTimeStepSlowCGLinear(*field, *w[0], grid.context, *keywords, 0, env);
            else
                solveLinearNeumannSeries(*field, grid.context, *keywords, 0, env);
        } else {
            // The force loads the case besides its increment.
            const bool base = true;
            if (method == "CG")
                field->solveLoadCaseCG(grid.context, *keywords, base, c.linearLaws, loadCase, finished, 0, env, cg);
            else if (method == "MINRES")
                field->solveLoadCaseMINRES(grid.context, *keywords, base, c.linearLaws, loadCase, finished, 0, env,
                                           {w[0].get(), w[1].get(), w[2].get(), w[3].get(), w[4].get(), w[5].get(),
                                            w[6].get(), w[7].get()});
            else if (method == "LSQR")
                field->solveLoadCaseLSQR(grid.context, *keywords, base, c.linearLaws, loadCase, finished, 0, env,
                                         {w[0].get(), w[1].get(), w[2].get(), w[3].get(), w[4].get()});
            else if (method == "BiCGSTAB")
                field->solveLoadCaseBiCGSTABLinear(grid.context, *keywords, base, c.linearLaws, loadCase, finished,
                                                   0, env, bicg);
            else if (method == "slowCG")
                solveLoadCaseSlowCGLinear(*field, *w[0], grid.context, *keywords, base, loadCase, finished, 0, env);
            else
                solveLoadCaseNeumannSeriesLinear(*field, grid.context, *keywords, base, loadCase, finished, 0, env);
            EXPECT_EQ(finished, 2);
        }
        const double shearMean = c.loadCase ? 0.004 : 0.0;
        double worst = 0.0;
        for (std::uint64_t i = 0; i < n[0]; ++i)
            for (std::uint64_t j = 0; j < n[1]; ++j)
                for (std::uint64_t k = 0; k < n[2]; ++k) {
                    const double x = (double(i) + 0.5) * grid.context.lengths.h[0];
                    double expected[6] = {};
                    expected[0] = 0.01 + 0.02 * std::cos(q * x) / ((lambda + 2 * mu) * q);
                    expected[5] = shearMean - 0.01 * std::sin(q * x) / (mu * q);
                    for (std::uint64_t m = 0; m < 6; ++m)
                        worst = std::max(worst, std::fabs(field->valueAt(0, m, i, j, k) - expected[m]));
                }
        EXPECT_LT(worst, 1e-10) << worst;
    }
    EXPECT_EQ(err.str(), "");
}

// A field without mean stress under a body force alone has no mean to
// relate its residuum to: it is taken relative to the force, so the zero
// field (div sigma = 0) has the residuum 1 and the solved one none, where
// the mean-stress form would divide by zero.
TEST_F(NeumannSeriesTest, ResiduumWithoutMeanStressIsRelativeToTheForce)
{
    const auto keywords = keywordsOf("input:StoppingTolerance 1e-14\ninput:MacroscopicLoad 0,0,0,0,0,0\n");
    SchemeGrid grid(8, 4, 2);
    grid.laws.push_back(isotropic(1.0, 0.3));
    grid.finish(*keywords);
    grid.context.reference.mu0 *= 2.0;
    const double q = 2 * 3.141592653589793 / 8.0;
    auto force = forceSpectrum(
        8, 4, 2, [&](int c, const double* x) { return c == 1 ? 0.03 * std::sin(q * x[0]) : 0.0; },
        grid.context.lengths.h);
    FFTImage strain(6, 8, 4, 2, "strain");
    strain.createPlans("Estimate");
    bodyForceStrain(force->fieldView(), grid.context, strain);
    grid.context.bodyForceStrain = &strain;
    grid.context.bodyForceSpectrum = force.get();
    auto field = grid.field(*keywords);
    field->assignScalar(0.0);
    field->setStepFile("zero.zuz", true);
    EXPECT_NEAR(relativeDivergence(*field, grid.context), 1.0, 1e-14);
    auto solved = grid.field(*keywords);
    solveLinearNeumannSeries(*solved, grid.context, *keywords, 0, env);
    solved->setStepFile("solved.zuz", true);
    EXPECT_LT(relativeDivergence(*solved, grid.context), 1e-10);
}

// The small-strain counterpart of the finite-strain correction's residuum:
// a correction d of the uniform strain eps0 = (e0, 0, ...) of an isotropic
// cube (lambda, mu) under f = (a sin qx, 0, 0). The exact correction
// d_xx = a cos(qx) / ((lambda + 2 mu) q) balances the force: div(C d) + f
// vanishes; without the force the residuum is the force over the mean
// stress, 4 a / (32 |<sigma>|) on the 8 x 2 x 2 voxels.
TEST_F(NeumannSeriesTest, CorrectionResiduumTakesTheForce)
{
    const auto keywords = keywordsOf("input:MacroscopicLoad 0.01,0,0,0,0,0\n");
    SchemeGrid grid(8, 2, 2);
    grid.laws.push_back(isotropic(1.0, 0.3));
    grid.finish(*keywords);
    const double lambda = 0.3 / (1.3 * 0.4), mu = 1.0 / 2.6, a = 1e-3, e0 = 0.01, q = 2 * 3.141592653589793 / 8.0;
    auto force = forceSpectrum(
        8, 2, 2, [&](int c, const double* x) { return c == 0 ? a * std::sin(q * x[0]) : 0.0; },
        grid.context.lengths.h);
    FFTImage strain(6, 8, 2, 2, "strain");
    strain.createPlans("Estimate");
    bodyForceStrain(force->fieldView(), grid.context, strain);
    grid.context.bodyForceStrain = &strain;
    grid.context.bodyForceSpectrum = force.get();
    auto current = grid.field(*keywords);
    const double uniform[6] = {e0, 0, 0, 0, 0, 0};
    current->assignComponents(uniform);
    auto correction = grid.field(*keywords);
    const auto exactCorrection = [&] {
        correction->assignScalar(0.0);
        for (std::uint64_t i = 0; i < 8; ++i)
            for (std::uint64_t j = 0; j < 2; ++j)
                for (std::uint64_t k = 0; k < 2; ++k)
                    correction->valueAt(0, 0, i, j, k) = a * std::cos(q * (double(i) + 0.5)) / ((lambda + 2 * mu) * q);
        correction->setBufferState(SolutionBufferState::Solution);
    };
    exactCorrection();
    EXPECT_LT(relativeDivergenceCorrection(*correction, nullptr, *current, grid.context), 1e-12);
    const double stress = e0 * std::sqrt((lambda + 2 * mu) * (lambda + 2 * mu) + 2 * lambda * lambda);
    exactCorrection();
    const BodyForceOff off(grid.context);
    EXPECT_NEAR(relativeDivergenceCorrection(*correction, nullptr, *current, grid.context), 4 * a / (32 * stress),
                1e-9 * a / stress);
}

// On a random two-phase grid (contrast 10) under a smooth body force and no
// load, with the stiff phase expanding under a temperature change (so the
// Krylov solves carry the offset of affine laws), the fixed point, the
// conjugate gradients, BiCGSTAB and slowCG end in equilibrium: the residuum
// div sigma + f vanishes at every voxel and so does its relative measure,
// the mean strain stays zero, and all agree. The offset is the homogeneous
// step's: one that held the force would add it to every product.
TEST_F(NeumannSeriesTest, BodyForceIsBalancedByTheStressOfTheSolution)
{
    const std::uint64_t n = 8;
    const double pi = 3.141592653589793, q = 2 * pi / double(n);
    const auto b = [&](int c, const double* x) {
        return c == 0 ? 0.02 * std::sin(q * x[0]) : c == 1 ? 0.01 * std::cos(q * x[2]) : -0.03 * std::sin(q * x[1] + 0.3);
    };
    std::vector<std::vector<double>> solutions;
    for (const std::string method : {"NeumannSeries", "CG", "BiCGSTAB", "slowCG"}) {
        SCOPED_TRACE(method);
        // The reference medium follows the method.
        const auto keywords = keywordsOf("input:StoppingTolerance 1e-13\ninput:MaxIterationNumber 4000\n"
                                         "input:MacroscopicLoad 0,0,0,0,0,0\ninput:IterativeMethod " +
                                         method + "\n");
        SchemeGrid grid(n, n, n);
        std::mt19937 random(7);
        for (unsigned char& colour : grid.colours)
            colour = static_cast<unsigned char>(random() % 2);
        grid.laws.push_back(isotropic(1.0, 0.3));
        grid.laws.push_back(std::make_unique<IsotropicLinearElasticMaterialWithThermalExpansion>(
            "te",
            XmlNode::parse("<P><E><value>10</value></E><nu><value>0.2</value></nu><alpha><value>0.002</value></alpha></P>",
                           "test"),
            1, nullptr, nullptr, nullptr, nullptr));
        grid.finish(*keywords);
        auto force = forceSpectrum(n, n, n, b, grid.context.lengths.h);
        FFTImage strain(6, n, n, n, "strain");
        strain.createPlans("Estimate");
        bodyForceStrain(force->fieldView(), grid.context, strain);
        grid.context.bodyForceStrain = &strain;
        grid.context.bodyForceSpectrum = force.get();
        auto field = grid.field(*keywords);
        std::vector<std::unique_ptr<ElasticityHyperelasticityImage>> work;
        for (int i = 0; i < 7; ++i)
            work.push_back(grid.field(*keywords));
        // Every field the steps act on carries the temperature change.
        field->updateElasticity(0.0, 1.0);
        for (const auto& w : work)
            w->updateElasticity(0.0, 1.0);
        try {
            if (method == "CG") {
                const ConjugateGradientFields cg{work[0].get(), work[1].get(), work[2].get(), work[3].get()};
                field->solveTimeStepCGLinear(grid.context, *keywords, false, 0, env, cg);
            } else if (method == "BiCGSTAB") {
                const BiCGStabFields bicg{work[0].get(), work[1].get(), work[2].get(), work[3].get(),
                                          work[4].get(), work[5].get(), work[6].get()};
                field->solveTimeStepBiCGSTABLinear(grid.context, *keywords, false, 0, env, bicg);
            } else if (method == "slowCG") {
                solveTimeStepSlowCGLinear(*field, *work[0], grid.context, *keywords, 0, env);
            } else {
                solveLinearNeumannSeries(*field, grid.context, *keywords, 0, env);
            }
        } catch (const FatalInputError& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        const std::array<double, 6> mean = meanOf(*field);
        for (double m : mean)
            EXPECT_NEAR(m, 0.0, 1e-15);
        solutions.emplace_back(field->data(), field->data() + field->size());
        field->setStepFile(method + ".zuz", true);
        EXPECT_LT(relativeDivergence(*field, grid.context), 1e-9);
        double worst = 0.0;
        for (std::uint64_t i = 0; i < n; ++i)
            for (std::uint64_t j = 0; j < n; ++j)
                for (std::uint64_t k = 0; k < n; ++k)
                    for (int c = 0; c < 3; ++c)
                        worst = std::max(worst, std::fabs(field->valueAt(0, std::uint64_t(c), i, j, k)));
        EXPECT_LT(worst, 1e-9) << worst;
    }
    ASSERT_EQ(solutions.size(), 4u);
    for (std::size_t method = 1; method < solutions.size(); ++method) {
        double difference = 0.0, size = 0.0;
        for (std::size_t i = 0; i < solutions[0].size(); ++i) {
            difference = std::max(difference, std::fabs(solutions[0][i] - solutions[method][i]));
            size = std::max(size, std::fabs(solutions[0][i]));
        }
        EXPECT_GT(size, 1e-3);
        EXPECT_LT(difference, 1e-10) << method;
    }
}

}  // namespace

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::test;

// A polarization field under a body force and no load ends at the strain
// field's solution, in the default and in the general (alpha, beta) scheme:
// on the homogeneous cube (the reference is the phase itself) all are the
// strain the force causes in it, and on an x-laminate (contrast 10) the
// fixed points agree. So does the default scheme's under the "Periodize"
// filter, whose operator is no projection: there its term added before its
// Green step would miss the strain field's solution by about 2 %.
TEST_F(NeumannSeriesTest, BodyForceOnThePolarizationFieldGivesTheStrainFieldsSolution)
{
    const std::string common = "input:StoppingTolerance 1e-13\ninput:MaxIterationNumber 3000\n"
                               "input:MacroscopicLoad 0,0,0,0,0,0\n";
    const std::uint64_t n[3] = {8, 4, 4};
    const double pi = 3.141592653589793;
    const auto b = [&](int c, const double* x) {
        return c == 0 ? 0.02 * std::sin(2 * pi * x[0] / 8) : c == 1 ? 0.01 * std::cos(2 * pi * x[2] / 4) : 0.0;
    };
    for (const int variant : {0, 1, 2, 3}) {
        const bool layered = variant % 2 == 1, filtered = variant >= 2;
        SCOPED_TRACE(std::string(layered ? "laminate" : "homogeneous") + (filtered ? " filtered" : ""));
        std::vector<std::vector<double>> strains;
        for (const int scheme : {0, 1, 2}) {
            if (filtered && scheme == 2)
                continue;
            const bool polarization = scheme > 0;
            const auto keywords = keywordsOf(
                common + (polarization ? "input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation "
                                         "Strain\n"
                                       : "") +
                (scheme == 2 ? "input:Solution:Alpha 1.5\ninput:Solution:Beta -1.5\n" : "") +
                (filtered ? "input:Filter Periodize\n" : ""));
            SchemeGrid grid(n[0], n[1], n[2]);
            grid.laws.push_back(isotropic(1.0, 0.3));
            grid.laws.push_back(isotropic(10.0, 0.2));
            if (layered)
                layerAlongX(grid, 4);
            grid.finish(*keywords);
            std::unique_ptr<ElasticityHyperelasticityImage> field;
            auto rule = std::make_shared<QuadratureRule>();
            if (polarization) {
                grid.context.strainBased = true;
                std::ostringstream quiet;
                setupPolarizationReferenceMaterial(grid.context, *keywords, quiet);
                field = std::make_unique<PolarizationImage>(n[0], n[1], n[2], rule, rule, "E");
                field->createPlans("Estimate");
            } else {
                field = grid.field(*keywords);
            }
            auto force = forceSpectrum(n[0], n[1], n[2], b, grid.context.lengths.h);
            FFTImage strain(6, n[0], n[1], n[2], "strain");
            strain.createPlans("Estimate");
            bodyForceStrain(force->fieldView(), grid.context, strain);
            grid.context.bodyForceStrain = &strain;
            solveLinearNeumannSeries(*field, grid.context, *keywords, 0, env);
            field->convertToStrain(grid.context);
            // The homogeneous answer: the force's strain in a reference
            // medium of the phase's own constants.
            SchemeContext own = grid.context;
            own.reference.lambda0 = 1.0 * 0.3 / (1.3 * 0.4);
            own.reference.mu0 = 1.0 / 2.6;
            FFTImage exact(6, n[0], n[1], n[2], "exact");
            exact.createPlans("Estimate");
            bodyForceStrain(force->fieldView(), own, exact);
            strains.emplace_back();
            double worst = 0.0;
            const FieldView s = exact.fieldView();
            for (std::uint64_t i = 0; i < n[0]; ++i)
                for (std::uint64_t j = 0; j < n[1]; ++j)
                    for (std::uint64_t k = 0; k < n[2]; ++k)
                        for (std::uint64_t m = 0; m < 6; ++m) {
                            strains.back().push_back(field->valueAt(0, m, i, j, k));
                            worst = std::max(worst, std::fabs(field->valueAt(0, m, i, j, k) - s.point(i, j, k)[m]));
                        }
            if (!layered && !filtered) {
                EXPECT_LT(worst, 1e-12) << scheme;
            }
        }
        for (std::size_t scheme = 1; scheme < strains.size(); ++scheme) {
            double difference = 0.0, size = 0.0;
            for (std::size_t i = 0; i < strains[0].size(); ++i) {
                difference = std::max(difference, std::fabs(strains[0][i] - strains[scheme][i]));
                size = std::max(size, std::fabs(strains[0][i]));
            }
            EXPECT_GT(size, 1e-3);
            EXPECT_LT(difference, 1e-9 * size / 1e-3) << scheme << " " << difference;
        }
    }
}

}  // namespace

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::test;

// The same body force on the homogeneous cube under the nonlinear scheme
// steps (laws with history): both polarization schemes end at the strain
// the force causes in the phase.
TEST_F(NeumannSeriesTest, BodyForceEntersTheNonlinearPolarizationSteps)
{
    const std::uint64_t n[3] = {8, 4, 4};
    const double pi = 3.141592653589793;
    const auto b = [&](int c, const double* x) {
        return c == 0 ? 0.02 * std::sin(2 * pi * x[0] / 8) : c == 1 ? 0.01 * std::cos(2 * pi * x[2] / 4) : 0.0;
    };
    for (const char* scheme : {"", "input:Solution:Alpha 1.5\ninput:Solution:Beta -1.5\n"}) {
        SCOPED_TRACE(scheme);
        const auto keywords = keywordsOf(std::string(scheme) +
                                         "input:StoppingTolerance 1e-13\ninput:MaxIterationNumber 3000\n"
                                         "input:MacroscopicLoad 0,0,0,0,0,0\n"
                                         "input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation "
                                         "Strain\n");
        SchemeGrid grid(n[0], n[1], n[2]);
        grid.laws.push_back(isotropic(1.0, 0.3));
        grid.finish(*keywords);
        grid.context.strainBased = true;
        std::ostringstream quiet;
        setupPolarizationReferenceMaterial(grid.context, *keywords, quiet);
        auto rule = std::make_shared<QuadratureRule>();
        PolarizationImage field(n[0], n[1], n[2], rule, rule, "E");
        field.createPlans("Estimate");
        auto force = forceSpectrum(n[0], n[1], n[2], b, grid.context.lengths.h);
        FFTImage strain(6, n[0], n[1], n[2], "strain");
        strain.createPlans("Estimate");
        bodyForceStrain(force->fieldView(), grid.context, strain);
        grid.context.bodyForceStrain = &strain;
        solveNonlinearNeumannSeries(field, nullptr, grid.context, *keywords, 0, env);
        field.convertToStrain(grid.context);
        SchemeContext own = grid.context;
        own.reference.lambda0 = 1.0 * 0.3 / (1.3 * 0.4);
        own.reference.mu0 = 1.0 / 2.6;
        FFTImage exact(6, n[0], n[1], n[2], "exact");
        exact.createPlans("Estimate");
        bodyForceStrain(force->fieldView(), own, exact);
        double worst = 0.0, size = 0.0;
        const FieldView e = exact.fieldView();
        for (std::uint64_t i = 0; i < n[0]; ++i)
            for (std::uint64_t j = 0; j < n[1]; ++j)
                for (std::uint64_t k = 0; k < n[2]; ++k)
                    for (std::uint64_t m = 0; m < 6; ++m) {
                        worst = std::max(worst, std::fabs(field.valueAt(0, m, i, j, k) - e.point(i, j, k)[m]));
                        size = std::max(size, std::fabs(e.point(i, j, k)[m]));
                    }
        EXPECT_GT(size, 1e-3);
        EXPECT_LT(worst, 1e-12);
    }
}

// An x-laminate of two phases without lateral contraction (E 10 and 4)
// strained along the layers: the exact strain is the load in every voxel.
// With lambda0 = 0 nothing couples the components, so every iterate of the
// general (alpha, beta) polarization scheme is in equilibrium and the
// Divergence rule alone sees no change; the solve must still go on until
// the scheme has brought the mean strain to the load.
TEST_F(NeumannSeriesTest, DivergenceRuleOfTheGeneralPolarizationWaitsForThePrescribedMeanStrain)
{
    const std::uint64_t n[3] = {4, 2, 2};
    const auto keywords = keywordsOf(
        "input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Strain\n"
        "input:Solution:Alpha 1.5\ninput:Solution:Beta -1.5\ninput:Solution:ConvergenceNorm Divergence\n"
        "input:StoppingTolerance 1e-12\ninput:MaxIterationNumber 3000\ninput:MacroscopicLoad 0,0.02,0,0,0,0\n");
    SchemeGrid grid(n[0], n[1], n[2]);
    grid.laws.push_back(isotropic(10.0, 0.0));
    grid.laws.push_back(isotropic(4.0, 0.0));
    layerAlongX(grid, 2);
    grid.finish(*keywords);
    grid.context.strainBased = true;
    std::ostringstream quiet;
    setupPolarizationReferenceMaterial(grid.context, *keywords, quiet);
    grid.context.reference.lambda0 = 0.0;
    auto rule = std::make_shared<QuadratureRule>();
    PolarizationImage field(n[0], n[1], n[2], rule, rule, "E");
    field.createPlans("Estimate");
    solveLinearNeumannSeries(field, grid.context, *keywords, 0, env);
    EXPECT_GT(runCounters().iterationCounter, 1u);
    field.convertToStrain(grid.context);
    double worst = 0.0;
    for (std::uint64_t i = 0; i < n[0]; ++i)
        for (std::uint64_t j = 0; j < n[1]; ++j)
            for (std::uint64_t k = 0; k < n[2]; ++k)
                for (std::uint64_t m = 0; m < 6; ++m)
                    worst = std::max(worst, std::fabs(field.valueAt(0, m, i, j, k) - (m == 1 ? 0.02 : 0.0)));
    EXPECT_LT(worst, 1e-10);
}

}  // namespace
