#include "tools/fftsolver/schemes/NonlinearSchemes.h"

#include "tools/fftsolver/geometry/StaticGeometry.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/kernels/StopWatch.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticDamageMaterial.h"
#include "tools/fftsolver/materials/IsotropicLinearViscoElasticMaterial.h"
#include "tools/fftsolver/materials/ThermalExpansionLaws.h"
#include "tools/fftsolver/schemes/BiCGSTAB.h"
#include "tools/fftsolver/schemes/LoadCaseCG.h"
#include "tools/fftsolver/schemes/NeumannSeries.h"
#include "tools/fftsolver/schemes/NonlinearTimeSteps.h"
#include "tools/fftsolver/schemes/SlowCG.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::test;

XmlNode damageParameters(double e, double nu, double kappa0, double h)
{
    std::ostringstream text;
    text.precision(17);
    text << "<P><E>" << e << "</E><nu>" << nu << "</nu><DamageThreshold>" << kappa0
         << "</DamageThreshold><DamageHardeningModulus>" << h << "</DamageHardeningModulus></P>";
    return XmlNode::parse(text.str(), "test");
}

XmlNode viscoParameters(const std::string& gamma, const std::string& tau, const std::string& e = "10",
                        const std::string& nu = "0.25")
{
    return XmlNode::parse("<P><E>" + e + "</E><nu>" + nu + "</nu><gamma>" + gamma + "</gamma><tau>" + tau +
                              "</tau></P>",
                          "test");
}

VoigtVector voigtOf(const std::array<double, 6>& a)
{
    VoigtVector v;
    for (int m = 0; m < 6; ++m)
        v[m] = a[std::size_t(m)];
    return v;
}

// A grid of colours 0, 1, ... on a real geometry (the laws keep their
// states on it), the laws by colour and the scheme context.
struct LawGrid
{
    std::unique_ptr<StaticGeometry> geometry = std::make_unique<StaticGeometry>();
    std::vector<std::unique_ptr<DiscretizedElasticMaterial>> laws;
    SchemeContext context;
    std::uint64_t nx, ny, nz;

    LawGrid(std::uint64_t x, std::uint64_t y, std::uint64_t z, const std::function<int(std::uint64_t)>& colourOfX)
        : nx(x)
        , ny(y)
        , nz(z)
    {
        geometry->setSize(x, y, z);
        for (std::uint64_t i = 0; i < x; ++i)
            for (std::uint64_t j = 0; j < y; ++j)
                for (std::uint64_t k = 0; k < z; ++k)
                    geometry->setColor(i, j, k, static_cast<unsigned char>(colourOfX(i)));
        geometry->realVoxelImage().updateColorStatistics();
    }
    void damage(double e, double nu, double kappa0, double h)
    {
        laws.push_back(std::make_unique<IsotropicLinearElasticDamageMaterial>(
            "d", damageParameters(e, nu, kappa0, h), int(laws.size()), geometry.get(), nullptr, nullptr, nullptr));
    }
    void elastic(double e, double nu)
    {
        // A damage law that never reaches its threshold is the linear law.
        damage(e, nu, 1e300, 0.0);
    }
    // A linear law that expands by alpha per unit temperature change.
    void expanding(double e, double nu, double alpha)
    {
        std::ostringstream text;
        text.precision(17);
        text << "<P><E>" << e << "</E><nu>" << nu << "</nu><alpha>" << alpha << "</alpha></P>";
        laws.push_back(std::make_unique<IsotropicLinearElasticMaterialWithThermalExpansion>(
            "t", XmlNode::parse(text.str(), "test"), int(laws.size()), geometry.get(), nullptr, nullptr, nullptr));
    }
    void visco(const std::string& gamma, const std::string& tau, const std::string& e = "10",
               const std::string& nu = "0.25")
    {
        laws.push_back(std::make_unique<IsotropicLinearViscoElasticMaterial>(
            "v", viscoParameters(gamma, tau, e, nu), int(laws.size()), geometry.get(), nullptr, nullptr, nullptr));
    }
    void finish(const KeyWordsTessaro& keywords)
    {
        context.strainBased = true;
        context.colours = geometry->realVoxelImage().byteView();
        for (std::size_t c = 0; c < laws.size(); ++c) {
            if (laws[c]->hasInternalVariablesStrain()) {
                laws[c]->initInternalVariablesStrain({});
                laws[c]->initializeInternalVariablesStrain();
            }
            SmallStrainLaw entry;
            entry.law = laws[c].get();
            entry.linear = laws[c]->isLinearStrain();
            entry.stiffness = laws[c]->getCVoigt().entries();
            entry.compliance = laws[c]->getCVoigtInverse().entries();
            context.lawStorage.push_back(entry);
            context.presentColours.push_back(static_cast<unsigned char>(c));
            context.voxelCounts.push_back(0);
        }
        for (std::size_t c = 0; c < laws.size(); ++c)
            context.laws[c] = &context.lawStorage[c];
        setSchemeControl(context, keywords);
        useStartTangents(context);
        std::ostringstream quiet;
        setupReferenceMaterial(context, keywords, quiet);
    }
    std::unique_ptr<ElasticityHyperelasticityImage> field(const std::string& name = "E") const
    {
        auto rule = std::make_shared<QuadratureRule>();
        auto f = std::make_unique<StrainImage>(nx, ny, nz, rule, rule, name);
        f->createPlans("Estimate");
        return f;
    }
    std::array<double, 6> strainAt(ElasticityHyperelasticityImage& f, std::uint64_t i, std::uint64_t j,
                                   std::uint64_t k) const
    {
        std::array<double, 6> e{};
        for (int c = 0; c < 6; ++c)
            e[std::size_t(c)] = f.valueAt(0, std::uint64_t(c), i, j, k);
        return e;
    }
    // The stress the voxel's law gives for its strain, with the history the solve left.
    VoigtVector stressAt(ElasticityHyperelasticityImage& f, std::uint64_t i, std::uint64_t j, std::uint64_t k) const
    {
        VoigtVector s;
        laws[geometry->realVoxelImage().byteView().at(i, j, k)]->S(0, i, j, k, voigtOf(strainAt(f, i, j, k)), s);
        return s;
    }
};

class NonlinearSchemesTest : public ::testing::Test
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

    // The steps of the keywords, each begun and solved as the run does.
    void solveSteps(LawGrid& grid, ElasticityHyperelasticityImage& field, const KeyWordsTessaro& keywords,
                    const std::function<void(int)>& afterStep, ElasticityHyperelasticityImage* correction = nullptr)
    {
        for (int n = 0; n < keywords.getNumberOfTimeSteps(); ++n) {
            beginNonlinearStep(field, nullptr, grid.context, keywords, 0, n);
            if (correction)
                EXPECT_TRUE(solveNewtonRaphson(field, nullptr, *correction, grid.context, keywords, 0, n, env));
            else
                solveNonlinearNeumannSeries(field, nullptr, grid.context, keywords, n, env);
            afterStep(n);
        }
    }

    StopWatch watch;
    std::ostringstream out, err, progress;
    StopEnvironment env;
};

const std::string kSteps = "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2,3,4\n"
                           "input:MacroscopicLoadType LinearInterpolation\n";

// A homogeneous damage cube loaded, further loaded, unloaded and reloaded
// along a strain table: every voxel holds the step's strain and the stress
// a single law point gives along the same history (damage grows, stays on
// unloading, grows again).
TEST_F(NonlinearSchemesTest, HomogeneousDamageCubeFollowsItsLawAlongTheTable)
{
    const auto keywords = keywordsOf(kSteps + "input:MacroscopicLoad 0,0,0,0,0,0,0;1,0.01,0,0,0,0,0.002;"
                                              "2,0.03,0,0,0,0,0.006;3,0.02,0,0,0,0,0.004;4,0.04,0,0,0,0,0.008\n");
    const double e = 10.0, nu = 0.25, kappa0 = 0.05, h = 20.0;
    LawGrid grid(4, 3, 2, [](std::uint64_t) { return 0; });
    grid.damage(e, nu, kappa0, h);
    grid.finish(*keywords);
    auto field = grid.field();

    LawGrid single(1, 1, 1, [](std::uint64_t) { return 0; });
    single.damage(e, nu, kappa0, h);
    single.finish(*keywords);
    auto& point = static_cast<IsotropicLinearElasticDamageMaterial&>(*single.laws[0]);
    const double table[4][2] = {{0.01, 0.002}, {0.03, 0.006}, {0.02, 0.004}, {0.04, 0.008}};
    std::vector<double> damages;
    solveSteps(grid, *field, *keywords, [&](int n) {
        const VoigtVector load = voigtOf({table[n][0], 0, 0, 0, 0, table[n][1]});
        VoigtVector expected;
        point.S(0, 0, 0, 0, load, expected);
        point.updateInternalVariablesStrain(0, 0, 0, 0, VoigtVector(), load);
        damages.push_back(point.committedDamage(0, 0, 0, 0));
        for (std::uint64_t i = 0; i < 4; ++i)
            for (std::uint64_t j = 0; j < 3; ++j)
                for (std::uint64_t k = 0; k < 2; ++k) {
                    const auto strain = grid.strainAt(*field, i, j, k);
                    const VoigtVector s = grid.stressAt(*field, i, j, k);
                    for (int c = 0; c < 6; ++c) {
                        EXPECT_NEAR(strain[std::size_t(c)], load[c], 1e-12) << n << " " << c;
                        EXPECT_NEAR(s[c], expected[c], 1e-12) << n << " " << c;
                    }
                }
    });
    ASSERT_EQ(damages.size(), 4u);
    EXPECT_EQ(damages[0], 0.0);
    EXPECT_GT(damages[1], 0.1);
    EXPECT_EQ(damages[2], damages[1]);
    EXPECT_GT(damages[3], damages[1]);
}

// A viscoelastic cube under a strain ramped over the first step and held
// over steps of several lengths relaxes as the closed-form Prony series.
TEST_F(NonlinearSchemesTest, ViscoelasticCubeRelaxesAsThePronySeries)
{
    const double t1 = 0.4;
    const auto keywords =
        keywordsOf("input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,0.4,0.5,1.2,1.25,2.55\n"
                   "input:MacroscopicLoadType LinearInterpolation\n"
                   "input:MacroscopicLoad 0,0,0,0,0,0,0;0.4,0.01,-0.002,0.003,0.004,0,0.001;"
                   "3,0.01,-0.002,0.003,0.004,0,0.001\n");
    LawGrid grid(3, 4, 2, [](std::uint64_t) { return 0; });
    grid.visco("0.5, 2", "1.5;0.25");
    grid.finish(*keywords);
    auto field = grid.field();
    const VoigtVector eps = voigtOf({0.01, -0.002, 0.003, 0.004, 0, 0.001});
    const VoigtVector s0 = VoigtVector(grid.laws[0]->getCVoigt().entries() * eps);
    const double gamma[2] = {0.5, 2.0}, tau[2] = {1.5, 0.25};
    solveSteps(grid, *field, *keywords, [&](int n) {
        const double t = keywords->getTime(n + 1);
        double factor = 1.0;
        for (int b = 0; b < 2; ++b)
            factor += gamma[b] * tau[b] / t1 * (1.0 - std::exp(-t1 / tau[b])) * std::exp(-(t - t1) / tau[b]);
        for (std::uint64_t i = 0; i < 3; ++i) {
            const VoigtVector s = grid.stressAt(*field, i, 1, 1);
            for (int c = 0; c < 6; ++c)
                EXPECT_NEAR(s[c], factor * s0[c], 1e-10) << t << " " << c;
        }
    });
}

// Damage layers (x < 4) beside elastic ones, both without lateral
// contraction. Strain along the layers is the same in both (iso-strain): the
// mean stress is the fraction-weighted mean of the two laws' stresses.
// Strain across them (iso-stress): the stress is the same in every voxel.
struct Laminate
{
    LawGrid grid{8, 2, 2, [](std::uint64_t i) { return i < 4 ? 0 : 1; }};
    explicit Laminate(const KeyWordsTessaro& keywords, double elasticPoisson = 0.0)
    {
        grid.damage(10.0, 0.0, 0.01 * std::sqrt(10.0), 2.0);
        grid.elastic(4.0, elasticPoisson);
        grid.finish(keywords);
    }
};

const std::string kTight = "input:StoppingTolerance 1e-14\ninput:MaxIterationNumber 3000\n";

// Without permitted iterations the nonlinear fixed point runs its first step
// alone: the Divergence rule's set-up is a test too and stays quiet.
TEST_F(NonlinearSchemesTest, NoPermittedIterationRunsTheFirstStepAlone)
{
    const auto keywords = keywordsOf("input:MacroscopicLoad 0.03,0,0,0,0,0\ninput:StoppingTolerance 1e-14\n"
                                     "input:MaxIterationNumber 0\ninput:Solution:ConvergenceNorm SimpleAndDivergence\n");
    Laminate laminate(*keywords);
    auto field = laminate.grid.field();
    beginNonlinearStep(*field, nullptr, laminate.grid.context, *keywords, 0, 0);
    solveNonlinearNeumannSeries(*field, nullptr, laminate.grid.context, *keywords, 0, env);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(progress.str(), "");
    EXPECT_EQ(ElasticityHyperelasticityImage::getOperatorApplicationCount(), 1u);
    EXPECT_EQ(runCounters().iterationCounter, 0u);
}

TEST_F(NonlinearSchemesTest, DamageLaminateIsIsoStrainAlongAndIsoStressAcross)
{
    {
        const auto keywords = keywordsOf(kTight + "input:MacroscopicLoad 0,0.03,0,0,0,0\n");
        Laminate laminate(*keywords);
        auto field = laminate.grid.field();
        beginNonlinearStep(*field, nullptr, laminate.grid.context, *keywords, 0, 0);
        solveNonlinearNeumannSeries(*field, nullptr, laminate.grid.context, *keywords, 0, env);
        // The damage layer alone at the strain: (1 - d) 10 e.
        const double kappa = 0.03 * std::sqrt(10.0);  // sqrt(2 mu e^2) with mu 5
        const double d = 1.0 - std::exp(2.0 * (0.01 * std::sqrt(10.0) - kappa));
        const double expected = 0.5 * (1.0 - d) * 10.0 * 0.03 + 0.5 * 4.0 * 0.03;
        double mean = 0.0;
        for (std::uint64_t i = 0; i < 8; ++i) {
            const auto strain = laminate.grid.strainAt(*field, i, 1, 0);
            EXPECT_NEAR(strain[1], 0.03, 1e-12);
            EXPECT_NEAR(strain[0], 0.0, 1e-12);
            mean += laminate.grid.stressAt(*field, i, 1, 0)[1] / 8.0;
        }
        EXPECT_NEAR(mean, expected, 1e-10);
        EXPECT_GT(d, 0.1);
    }
    {
        const auto keywords = keywordsOf(kTight + "input:MacroscopicLoad 0.03,0,0,0,0,0\n");
        Laminate laminate(*keywords);
        auto field = laminate.grid.field();
        beginNonlinearStep(*field, nullptr, laminate.grid.context, *keywords, 0, 0);
        solveNonlinearNeumannSeries(*field, nullptr, laminate.grid.context, *keywords, 0, env);
        const double sigma = laminate.grid.stressAt(*field, 7, 0, 0)[0];
        double meanStrain = 0.0;
        for (std::uint64_t i = 0; i < 8; ++i) {
            EXPECT_NEAR(laminate.grid.stressAt(*field, i, 1, 1)[0], sigma, 1e-10 * sigma) << i;
            meanStrain += laminate.grid.strainAt(*field, i, 0, 1)[0] / 8.0;
        }
        EXPECT_NEAR(meanStrain, 0.03, 1e-12);
        // The elastic layer carries sigma = 4 e, the damaged one less stiffly.
        const double elasticStrain = laminate.grid.strainAt(*field, 6, 0, 0)[0];
        EXPECT_NEAR(sigma, 4.0 * elasticStrain, 1e-12);
        EXPECT_GT(laminate.grid.strainAt(*field, 1, 0, 0)[0], 0.0);
    }
}

// A viscoelastic layer in a single static step (time increment 0) answers
// with its instantaneous stiffness, (1 + gamma) times its spring's, which
// the reference medium has to cover: across the layers the stress is the
// series stiffness times the strain.
TEST_F(NonlinearSchemesTest, InstantaneousViscoelasticLayerSetsTheReferenceMedium)
{
    const auto keywords = keywordsOf(kTight + "input:MacroscopicLoad 0.01,0,0,0,0,0\n");
    LawGrid grid(8, 2, 2, [](std::uint64_t i) { return i < 4 ? 0 : 1; });
    grid.visco("5", "1", "10", "0");
    grid.elastic(1.0, 0.0);
    grid.finish(*keywords);
    auto field = grid.field();
    beginNonlinearStep(*field, nullptr, grid.context, *keywords, 0, 0);
    solveNonlinearNeumannSeries(*field, nullptr, grid.context, *keywords, 0, env);
    const double sigma = 0.01 / (0.5 / 60.0 + 0.5 / 1.0);
    for (std::uint64_t i = 0; i < 8; ++i)
        EXPECT_NEAR(grid.stressAt(*field, i, 1, 0)[0], sigma, 1e-10 * sigma) << i;
    EXPECT_EQ(err.str(), "");
}

// Newton-Raphson with linear laws: one correction solves the linear problem,
// so the second Newton step's correction is negligible and the answer is
// the fixed point's. With damage, Newton and the fixed point agree to the
// tolerance.
TEST_F(NonlinearSchemesTest, NewtonRaphsonMeetsTheFixedPoint)
{
    const std::string newton = "input:Solution:linearizeWithNR 1\ninput:Solution:ConvergenceCriterionNR 1e-8\n"
                               "input:Solution:maxIterNR 10\n";
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged);
        const auto keywords = keywordsOf(kTight + newton + "input:MacroscopicLoad 0.03,0,0,0,0,0.01\n");
        const auto build = [&] {
            auto laminate = std::make_unique<Laminate>(*keywords, 0.2);
            if (!damaged) {
                laminate->grid = LawGrid(8, 2, 2, [](std::uint64_t i) { return i < 4 ? 0 : 1; });
                laminate->grid.elastic(10.0, 0.0);
                laminate->grid.elastic(4.0, 0.2);
                laminate->grid.finish(*keywords);
            }
            return laminate;
        };
        auto fixed = build();
        auto reference = fixed->grid.field();
        beginNonlinearStep(*reference, nullptr, fixed->grid.context, *keywords, 0, 0);
        solveNonlinearNeumannSeries(*reference, nullptr, fixed->grid.context, *keywords, 0, env);

        auto viaNewton = build();
        auto field = viaNewton->grid.field();
        auto correction = viaNewton->grid.field("deltaE");
        runCounters() = RunCounters{};
        beginNonlinearStep(*field, nullptr, viaNewton->grid.context, *keywords, 0, 0);
        out.str("");
        progress.str("");
        EXPECT_TRUE(solveNewtonRaphson(*field, nullptr, *correction, viaNewton->grid.context, *keywords, 0, 0, env));
        if (!damaged) {
            EXPECT_EQ(runCounters().newtonRaphsonStepCounter, 2u);
            // Without time stepping: once after the unconverged first
            // step's correction line, once at convergence.
            EXPECT_EQ(progress.str(), "###PROGRESS### 5\n###PROGRESS### 5\n");
        }
        EXPECT_NE(out.str().find("Newton-Raphson-Step  0 - relative Correction = "), std::string::npos);
        EXPECT_EQ(field->getStateCode(), SolutionBufferState::Derived);
        for (std::uint64_t i = 0; i < 8; ++i) {
            const auto a = viaNewton->grid.strainAt(*field, i, 1, 0);
            const auto b = fixed->grid.strainAt(*reference, i, 1, 0);
            for (int c = 0; c < 6; ++c)
                EXPECT_NEAR(a[std::size_t(c)], b[std::size_t(c)], damaged ? 1e-8 : 1e-10) << i << " " << c;
        }
    }
}

// The conjugate-gradient correction gives the fixed point's answer too.
TEST_F(NonlinearSchemesTest, NewtonRaphsonWithConjugateGradientCorrections)
{
    const auto keywords = keywordsOf(kTight + "input:Solution:linearizeWithNR 1\ninput:Solution:maxIterNR 10\n"
                                              "input:Solution:ConvergenceCriterionNR 1e-8\n"
                                              "input:MacroscopicLoad 0.03,0,0,0,0,0.01\n");
    Laminate fixed(*keywords, 0.2);
    auto reference = fixed.grid.field();
    beginNonlinearStep(*reference, nullptr, fixed.grid.context, *keywords, 0, 0);
    solveNonlinearNeumannSeries(*reference, nullptr, fixed.grid.context, *keywords, 0, env);

    Laminate viaNewton(*keywords, 0.2);
    auto field = viaNewton.grid.field();
    auto correction = viaNewton.grid.field("deltaE");
    auto product = viaNewton.grid.field("Ad_k"), direction = viaNewton.grid.field("d_k"),
         gradient = viaNewton.grid.field("g_k"), constant = viaNewton.grid.field("e0");
    const CorrectionCGFields work{product.get(), direction.get(), gradient.get(), constant.get()};
    std::uint64_t cgIterations = 0;
    const CorrectionSolve cg = [&](ElasticityHyperelasticityImage& dE, ElasticityHyperelasticityImage* previous,
                                   ElasticityHyperelasticityImage& current, int step, const CorrectionTests&) {
        const std::uint64_t before = runCounters().iterationCounter;
        dE.solveTimeStepCorrectionCG(previous, current, viaNewton.grid.context, *keywords, step, env, work);
        cgIterations = std::max(cgIterations, runCounters().iterationCounter - before);
    };
    beginNonlinearStep(*field, nullptr, viaNewton.grid.context, *keywords, 0, 0);
    EXPECT_TRUE(solveNewtonRaphson(*field, nullptr, *correction, viaNewton.grid.context, *keywords, 0, 0, env, cg));
    EXPECT_GT(cgIterations, 1u);
    for (std::uint64_t i = 0; i < 8; ++i) {
        const auto a = viaNewton.grid.strainAt(*field, i, 1, 0);
        const auto b = fixed.grid.strainAt(*reference, i, 1, 0);
        for (int c = 0; c < 6; ++c)
            EXPECT_NEAR(a[std::size_t(c)], b[std::size_t(c)], 1e-8) << i << " " << c;
    }
}

// Newton steps with an expanding linear law (E 1, nu 0.3, alpha 1e-5, heated
// by 3), linearised by its stiffness with its thermal strain in every
// increment, by the fixed-point and the conjugate-gradient corrections. A
// homogeneous cube held at zero mean strain carries -(3 lambda + 2 mu) alpha
// dT on the diagonal, strained by eps it carries C (eps - alpha dT). Its
// x-laminate with a layer (E 10, nu 0.2) that does not expand, held, has no
// in-plane strain, sigma_xx = -<K a dT / M> / <1 / M> in both layers (M =
// lambda + 2 mu, K = 3 lambda + 2 mu), eps_xx = (sigma_xx + K a dT) / M and
// the in-plane stresses lambda eps_xx - K a dT.
TEST_F(NonlinearSchemesTest, NewtonStepsWithAnExpandingLawMeetTheThermalClosedForms)
{
    const double dT = 3.0;
    struct Layer
    {
        double e, nu, alpha;
        double lambda() const { return e * nu / ((1 + nu) * (1 - 2 * nu)); }
        double mu() const { return e / (2 * (1 + nu)); }
        double normal() const { return lambda() + 2 * mu(); }
        double bulk3() const { return 3 * lambda() + 2 * mu(); }
    };
    const Layer hot{1.0, 0.3, 1e-5}, plain{10.0, 0.2, 0.0};
    using Voigt = std::array<double, 6>;
    struct Case
    {
        const char* name;
        bool layered;
        Voigt load;
    };
    const Case cases[] = {{"cube held", false, {}},
                          {"cube strained", false, {0.004, 0, 0, 0, 0, 0.002}},
                          {"laminate held", true, {}}};
    // Per layer the strain and the stress of a case.
    const auto expected = [&](const Case& c, int layer, Voigt& strain, Voigt& stress) {
        const Layer& l = layer == 0 ? hot : plain;
        const double free = l.alpha * dT;
        if (!c.layered) {
            const Voigt& e = c.load;
            const double trace = e[0] + e[1] + e[2] - 3 * free;
            strain = e;
            for (int m = 0; m < 3; ++m)
                stress[std::size_t(m)] = l.lambda() * trace + 2 * l.mu() * (e[std::size_t(m)] - free);
            for (int m = 3; m < 6; ++m)
                stress[std::size_t(m)] = l.mu() * e[std::size_t(m)];
            return;
        }
        double num = 0.0, den = 0.0;
        for (const Layer* k : {&hot, &plain}) {
            num += 0.5 * k->bulk3() * k->alpha * dT / k->normal();
            den += 0.5 / k->normal();
        }
        const double sigma = -num / den, exx = (sigma + l.bulk3() * free) / l.normal();
        const double inPlane = l.lambda() * exx - l.bulk3() * free;
        strain = {exx, 0, 0, 0, 0, 0};
        stress = {sigma, inPlane, inPlane, 0, 0, 0};
    };
    for (const Case& c : cases)
        for (const bool cg : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (cg ? " CG" : " fixed point"));
            std::ostringstream load;
            load.precision(17);
            load << "input:MacroscopicLoad " << c.load[0];
            for (int m = 1; m < 6; ++m)
                load << "," << c.load[std::size_t(m)];
            const auto keywords = keywordsOf(kTight + "input:Solution:linearizeWithNR 1\ninput:Solution:maxIterNR 10\n"
                                                      "input:Solution:ConvergenceCriterionNR 1e-10\n" +
                                             load.str() + "\n");
            LawGrid grid(8, 2, 2, [&](std::uint64_t i) { return c.layered && i >= 4 ? 1 : 0; });
            grid.expanding(hot.e, hot.nu, hot.alpha);
            if (c.layered)
                grid.expanding(plain.e, plain.nu, plain.alpha);
            grid.finish(*keywords);
            auto field = grid.field();
            auto correction = grid.field("deltaE");
            field->updateElasticity(0.0, dT);
            auto product = grid.field("Ad_k"), direction = grid.field("d_k"), gradient = grid.field("g_k"),
                 constant = grid.field("e0");
            const CorrectionCGFields work{product.get(), direction.get(), gradient.get(), constant.get()};
            const CorrectionSolve conjugateGradients =
                [&](ElasticityHyperelasticityImage& dE, ElasticityHyperelasticityImage* previous,
                    ElasticityHyperelasticityImage& current, int step, const CorrectionTests&) {
                    dE.solveTimeStepCorrectionCG(previous, current, grid.context, *keywords, step, env, work);
                };
            beginNonlinearStep(*field, nullptr, grid.context, *keywords, 0, 0);
            out.str("");
            EXPECT_TRUE(solveNewtonRaphson(*field, nullptr, *correction, grid.context, *keywords, 0, 0, env,
                                           cg ? conjugateGradients : CorrectionSolve{}));
            EXPECT_NE(out.str().find("Newton-Raphson-Step  0 - relative Correction = "), std::string::npos);
            for (std::uint64_t i = 0; i < 8; ++i) {
                const int layer = c.layered && i >= 4 ? 1 : 0;
                Voigt strain{}, stress{};
                expected(c, layer, strain, stress);
                const Voigt got = grid.strainAt(*field, i, 1, 0);
                VoigtVector s;
                grid.laws[std::size_t(layer)]->S(0, i, 1, 0, dT, voigtOf(got), s);
                for (int m = 0; m < 6; ++m) {
                    EXPECT_NEAR(got[std::size_t(m)], strain[std::size_t(m)], 1e-13) << i << " " << m;
                    EXPECT_NEAR(s[m], stress[std::size_t(m)], 1e-13) << i << " " << m;
                }
            }
        }
}

// Newton steps under prescribed stresses, by the fixed-point and the
// conjugate-gradient corrections. A homogeneous cube (E 10, nu 0.25, alpha
// 1e-5) under sigma = S m m^T, m the first axis of the load system (the first
// row of input/CoordinateSystem), strains by (1 + nu) sigma / E - nu tr(sigma)
// / E + alpha dT: uniaxial, turned by 30 degrees about z, free and heated;
// and so under the turned mixed load eps' = e along m, the other stresses of
// the load system zero (S = E e).
TEST_F(NonlinearSchemesTest, NewtonStepsUnderPrescribedStressesGiveTheClosedForms)
{
    const double e = 10.0, nu = 0.25, alpha = 1e-5;
    struct Case
    {
        const char* name;
        double stress, angle, dT;
        bool mixed = false;
    };
    const Case cases[] = {{"uniaxial", 0.02, 0.0, 0.0},
                          {"turned uniaxial", 0.02, 30.0, 0.0},
                          {"free and heated", 0.0, 0.0, 4.0},
                          {"uniaxial and heated", -0.01, 0.0, 4.0},
                          {"turned mixed", 0.02, 30.0, 0.0, true}};
    for (const Case& c : cases)
        for (const bool cg : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (cg ? " CG" : " fixed point"));
            const double a = c.angle * M_PI / 180.0, co = std::cos(a), si = std::sin(a);
            std::ostringstream keys;
            keys.precision(17);
            keys << "input:Solution:linearizeWithNR 1\ninput:Solution:maxIterNR 10\n"
                    "input:Solution:ConvergenceCriterionNR 1e-10\n"
                 << (c.mixed ? "input:ProblemFormulation Mixed\ninput:StrainList XX\n"
                             : "input:ProblemFormulation Stress\n")
                 << "input:MacroscopicLoad " << (c.mixed ? c.stress / e : c.stress) << ",0,0,0,0,0\n";
            if (c.angle != 0.0)
                keys << "input:CoordinateSystem " << co << "," << si << ",0," << -si << "," << co << ",0,0,0,1\n";
            const auto keywords = keywordsOf(kTight + keys.str());
            LawGrid grid(4, 2, 2, [](std::uint64_t) { return 0; });
            grid.expanding(e, nu, alpha);
            grid.finish(*keywords);
            ASSERT_FALSE(grid.context.loadMatchesFormulation);
            auto field = grid.field();
            auto correction = grid.field("deltaE");
            field->updateElasticity(0.0, c.dT);
            auto product = grid.field("Ad_k"), direction = grid.field("d_k"), gradient = grid.field("g_k"),
                 constant = grid.field("e0");
            const CorrectionCGFields work{product.get(), direction.get(), gradient.get(), constant.get()};
            const CorrectionSolve conjugateGradients =
                [&](ElasticityHyperelasticityImage& dE, ElasticityHyperelasticityImage* previous,
                    ElasticityHyperelasticityImage& current, int step, const CorrectionTests&) {
                    dE.solveTimeStepCorrectionCG(previous, current, grid.context, *keywords, step, env, work);
                };
            beginNonlinearStep(*field, nullptr, grid.context, *keywords, 0, 0);
            EXPECT_TRUE(solveNewtonRaphson(*field, nullptr, *correction, grid.context, *keywords, 0, 0, env,
                                           cg ? conjugateGradients : CorrectionSolve{}));
            const double m[3] = {co, si, 0.0};
            double sigma[3][3], eps[3][3];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    sigma[i][j] = c.stress * m[i] * m[j];
            const double trace = sigma[0][0] + sigma[1][1] + sigma[2][2];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    eps[i][j] = ((1 + nu) * sigma[i][j] - (i == j ? nu * trace : 0.0)) / e +
                                (i == j ? alpha * c.dT : 0.0);
            const std::array<double, 6> strain{eps[0][0],     eps[1][1],     eps[2][2],
                                               2 * eps[1][2], 2 * eps[0][2], 2 * eps[0][1]};
            const std::array<double, 6> stress{sigma[0][0], sigma[1][1], sigma[2][2],
                                               sigma[1][2], sigma[0][2], sigma[0][1]};
            for (std::uint64_t i = 0; i < 4; ++i) {
                const auto got = grid.strainAt(*field, i, 1, 0);
                VoigtVector s;
                grid.laws[0]->S(0, i, 1, 0, c.dT, voigtOf(got), s);
                for (std::size_t n = 0; n < 6; ++n) {
                    EXPECT_NEAR(got[n], strain[n], 1e-12) << i << " " << n;
                    EXPECT_NEAR(s[int(n)], stress[n], 1e-12) << i << " " << n;
                }
            }
        }
}

// The damage laminate under a mixed load (eps_xx prescribed across the
// layers, the other components as stresses: sigma_yy and sigma_xy given, the
// rest free; the stress shear is met at its written value),
// in the damage layer's linear range and beyond it: Newton steps meet the
// fixed point, the mean strain xx and the mean stresses meet the load; so
// does the Newton solve of a load case on top of the step.
TEST_F(NonlinearSchemesTest, NewtonStepsUnderAMixedLoadMeetTheFixedPoint)
{
    for (const double exx : {0.002, 0.03}) {
        SCOPED_TRACE(exx);
        std::ostringstream keys;
        keys << "input:Solution:linearizeWithNR 1\ninput:Solution:maxIterNR 20\n"
                "input:Solution:ConvergenceCriterionNR 1e-10\ninput:ProblemFormulation Mixed\n"
                "input:StrainList XX\ninput:MacroscopicLoad "
             << exx << ",0.003,0,0,0,0.004\n";
        const auto keywords = keywordsOf(kTight + keys.str());
        Laminate fixed(*keywords, 0.2);
        ASSERT_FALSE(fixed.grid.context.loadMatchesFormulation);
        auto reference = fixed.grid.field();
        beginNonlinearStep(*reference, nullptr, fixed.grid.context, *keywords, 0, 0);
        solveNonlinearNeumannSeries(*reference, nullptr, fixed.grid.context, *keywords, 0, env);

        Laminate viaNewton(*keywords, 0.2);
        auto field = viaNewton.grid.field();
        auto correction = viaNewton.grid.field("deltaE");
        beginNonlinearStep(*field, nullptr, viaNewton.grid.context, *keywords, 0, 0);
        runCounters() = RunCounters{};
        EXPECT_TRUE(solveNewtonRaphson(*field, nullptr, *correction, viaNewton.grid.context, *keywords, 0, 0, env));
        // In the linear range one correction solves the problem; damage takes more.
        if (exx < 0.01)
            EXPECT_EQ(runCounters().newtonRaphsonStepCounter, 2u);
        else
            EXPECT_GT(runCounters().newtonRaphsonStepCounter, 2u);
        std::array<double, 6> meanStrain{}, meanStress{};
        for (std::uint64_t i = 0; i < 8; ++i) {
            const auto a = viaNewton.grid.strainAt(*field, i, 1, 0);
            const auto b = fixed.grid.strainAt(*reference, i, 1, 0);
            const VoigtVector s = viaNewton.grid.stressAt(*field, i, 1, 0);
            for (std::size_t n = 0; n < 6; ++n) {
                EXPECT_NEAR(a[n], b[n], 1e-8) << i << " " << n;
                meanStrain[n] += a[n] / 8.0;
                meanStress[n] += s[int(n)] / 8.0;
            }
        }
        EXPECT_NEAR(meanStrain[0], exx, 1e-12);
        const std::array<double, 6> load{0, 0.003, 0, 0, 0, 0.004};
        for (std::size_t n = 1; n < 6; ++n)
            EXPECT_NEAR(meanStress[n], load[n], 1e-9) << n;

        // Load case 1 on top of the step (sigma_yy raised by the increment):
        // its Newton solve meets its fixed point.
        for (auto* f : {field.get(), reference.get()})
            f->updateInternalVariables(*f, false, f == field.get() ? viaNewton.grid.context : fixed.grid.context);
        int count = 0;
        solveLoadCaseNeumannSeriesNonlinear(*reference, nullptr, fixed.grid.context, *keywords, true, 1, count, 0,
                                            env);
        count = 0;
        EXPECT_TRUE(solveLoadCaseNewtonRaphson(*field, nullptr, *correction, viaNewton.grid.context, *keywords, true,
                                               1, count, 0, 0, env));
        double yy = 0.0;
        for (std::uint64_t i = 0; i < 8; ++i) {
            const auto a = viaNewton.grid.strainAt(*field, i, 1, 0);
            const auto b = fixed.grid.strainAt(*reference, i, 1, 0);
            for (std::size_t n = 0; n < 6; ++n)
                EXPECT_NEAR(a[n], b[n], 1e-8) << i << " " << n;
            yy += viaNewton.grid.stressAt(*field, i, 1, 0)[1] / 8.0;
        }
        EXPECT_NEAR(yy, 0.003 + keywords->getMacroscopicLoadIncrement(), 1e-9);
    }
}

// No Newton step allowed: false without touching the field; a Newton limit
// reached says so.
TEST_F(NonlinearSchemesTest, NewtonLimitsAreReported)
{
    for (int limit : {0, 1}) {
        const auto keywords = keywordsOf(kTight + "input:Solution:linearizeWithNR 1\ninput:Solution:ConvergenceCriterionNR 1e-30\n"
                                                  "input:Solution:maxIterNR " +
                                         std::to_string(limit) + "\ninput:MacroscopicLoad 0.03,0,0,0,0,0\n");
        Laminate laminate(*keywords);
        auto field = laminate.grid.field();
        auto correction = laminate.grid.field("deltaE");
        field->assignScalar(0.5);
        err.str("");
        EXPECT_FALSE(solveNewtonRaphson(*field, nullptr, *correction, laminate.grid.context, *keywords, 0, 0, env));
        EXPECT_EQ(field->getStateCode(), SolutionBufferState::Derived);
        if (limit == 0) {
            EXPECT_EQ(field->valueAt(0, 0, 3, 1, 1), 0.5);
            EXPECT_EQ(err.str(), "");
        } else {
            EXPECT_EQ(err.str(), "Maximal number of Newton-Raphson-Iterations exceeded\n");
        }
    }
}

// Load cases after a step that damaged the laminate's first layer (strain
// 0.02 across): raising the strain across damages it further, along the
// layers not. Newton-Raphson (with fixed-point, accelerated or BiCGSTAB
// corrections), the accelerated fixed point and the fixed point of the load
// case reach one field; the Newton solves count the case once. Without a Newton
// step the solve gives up silently, the field and count untouched; a Newton
// limit reached says so and counts the case.
TEST_F(NonlinearSchemesTest, LoadCaseNewtonMeetsTheLoadCaseFixedPoint)
{
    const std::string base = kTight + "input:MacroscopicLoad 0.02,0,0,0,0,0\ninput:MacroscopicStrainIncrement 0.01\n"
                                      "input:Solution:linearizeWithNR 1\n";
    const auto solvedStep = [&](const KeyWordsTessaro& keywords) {
        auto laminate = std::make_unique<Laminate>(keywords, 0.2);
        auto field = laminate->grid.field();
        beginNonlinearStep(*field, nullptr, laminate->grid.context, keywords, 0, 0);
        solveNonlinearNeumannSeries(*field, nullptr, laminate->grid.context, keywords, 0, env);
        field->updateInternalVariables(*field, false, laminate->grid.context);
        return std::make_pair(std::move(laminate), std::move(field));
    };
    const auto keywords = keywordsOf(base + "input:Solution:ConvergenceCriterionNR 1e-9\ninput:Solution:maxIterNR 20\n"
                                            "output:WriteEffectiveMatrix 1\n");
    for (int loadCase : {0, 1}) {
        SCOPED_TRACE(loadCase);
        auto [fixed, reference] = solvedStep(*keywords);
        int count = 3;
        solveLoadCaseNeumannSeriesNonlinear(*reference, nullptr, fixed->grid.context, *keywords, true, loadCase, count,
                                            0, env);
        const int fixedPointCount = count;
        enum class Solve { Newton, NewtonAccelerated, NewtonBiCGSTAB, Accelerated };
        for (Solve solve : {Solve::Newton, Solve::NewtonAccelerated, Solve::NewtonBiCGSTAB, Solve::Accelerated}) {
            SCOPED_TRACE(int(solve));
            auto [solved, field] = solvedStep(*keywords);
            const SchemeContext& context = solved->grid.context;
            auto correction = solved->grid.field("deltaE");
            auto auxiliary = solved->grid.field("Ad_k");
            const CorrectionSolve accelerated = [&](ElasticityHyperelasticityImage& dE,
                                                    ElasticityHyperelasticityImage* previous,
                                                    ElasticityHyperelasticityImage& current, int step,
                                                    const CorrectionTests& tests) {
                solveCorrectionSlowCG(dE, *auxiliary, previous, current, context, *keywords, tests.zeroLoadSuppressed,
                                      tests.loadCase, *tests.finishedSolves, step, env);
            };
            std::vector<std::unique_ptr<ElasticityHyperelasticityImage>> work;
            for (const char* name : {"s_k", "r_k", "r_0", "p_k", "Ap_k", "As_k", "e0"})
                work.push_back(solved->grid.field(name));
            const BiCGStabFields bicg{work[0].get(), work[1].get(), work[2].get(), work[3].get(),
                                      work[4].get(), work[5].get(), work[6].get()};
            const CorrectionSolve stabilised = [&](ElasticityHyperelasticityImage& dE,
                                                   ElasticityHyperelasticityImage* previous,
                                                   ElasticityHyperelasticityImage& current, int step,
                                                   const CorrectionTests& tests) {
                dE.solveCorrectionBiCGSTAB(previous, current, context, *keywords, tests.zeroLoadSuppressed,
                                           tests.loadCase, *tests.finishedSolves, step, env, bicg);
            };
            count = 3;
            progress.str("");
            if (solve == Solve::Accelerated) {
                solveLoadCaseSlowCGNonlinear(*field, *auxiliary, nullptr, context, *keywords, true, loadCase, count, 0,
                                             env);
            } else {
                EXPECT_TRUE(solveLoadCaseNewtonRaphson(*field, nullptr, *correction, context, *keywords, true,
                                                       loadCase, count, 0, 0, env,
                                                       solve == Solve::Newton             ? CorrectionSolve{}
                                                       : solve == Solve::NewtonAccelerated ? accelerated
                                                                                           : stabilised));
                EXPECT_EQ(field->getStateCode(), SolutionBufferState::Derived);
                // One load case, three solves finished before: started at 3 * 90 / 1 + 5, finished at
                // 4 * 90 / 1 + 5, the last line.
                ASSERT_EQ(keywords->getNumberOfLoadCasesWithThermal(), 1);
                const std::string lines = progress.str();
                EXPECT_NE(lines.find("###PROGRESS### 275\n"), std::string::npos) << lines;
                const std::string finished = "###PROGRESS### 365\n";
                ASSERT_GE(lines.size(), finished.size()) << lines;
                EXPECT_EQ(lines.substr(lines.size() - finished.size()), finished) << lines;
            }
            // Newton counts its case; the fixed points leave a Newton run's count as the tests left it.
            EXPECT_EQ(count, solve == Solve::Accelerated ? fixedPointCount : 4);
            for (std::uint64_t i = 0; i < 8; ++i) {
                const auto a = solved->grid.strainAt(*field, i, 1, 0);
                const auto b = fixed->grid.strainAt(*reference, i, 1, 0);
                for (int c = 0; c < 6; ++c)
                    EXPECT_NEAR(a[std::size_t(c)], b[std::size_t(c)], 1e-8) << i << " " << c;
            }
            // The mean strain across the layers is the case's load.
            double mean = 0.0;
            for (std::uint64_t i = 0; i < 8; ++i)
                for (std::uint64_t j = 0; j < 2; ++j)
                    for (std::uint64_t k = 0; k < 2; ++k)
                        mean += field->valueAt(0, 0, i, j, k) / 32.0;
            EXPECT_NEAR(mean, loadCase == 0 ? 0.03 : 0.02, 1e-12);
        }
    }
    for (int limit : {0, 1}) {
        SCOPED_TRACE(limit);
        const auto strict = keywordsOf(base + "input:Solution:ConvergenceCriterionNR 1e-300\n"
                                              "input:Solution:maxIterNR " + std::to_string(limit) + "\n");
        auto [laminate, field] = solvedStep(*strict);
        const double before = field->valueAt(0, 0, 3, 1, 1);
        auto correction = laminate->grid.field("deltaE");
        int count = 2;
        err.str("");
        EXPECT_FALSE(solveLoadCaseNewtonRaphson(*field, nullptr, *correction, laminate->grid.context, *strict, true, 0,
                                                count, 0, 0, env));
        EXPECT_EQ(field->getStateCode(), SolutionBufferState::Derived);
        if (limit == 0) {
            EXPECT_EQ(field->valueAt(0, 0, 3, 1, 1), before);
            EXPECT_EQ(count, 2);
            EXPECT_EQ(err.str(), "");
        } else {
            EXPECT_EQ(count, 3);
            EXPECT_EQ(err.str(), "Maximal number of Newton-Raphson-Iterations exceeded\n");
        }
    }
}

// The damage laminate's fixed point gives the same bits on 1 and 4 threads.
TEST_F(NonlinearSchemesTest, ThreadCountDoesNotChangeTheResult)
{
    const auto keywords = keywordsOf(kTight + "input:MacroscopicLoad 0.03,0.01,0,0,0.004,0\n");
    std::vector<std::vector<double>> results;
    for (int threads : {1, 4}) {
        setFftThreadCount(threads);
        Laminate laminate(*keywords);
        auto field = laminate.grid.field();
        beginNonlinearStep(*field, nullptr, laminate.grid.context, *keywords, 0, 0);
        solveNonlinearNeumannSeries(*field, nullptr, laminate.grid.context, *keywords, 0, env);
        results.emplace_back(field->data(), field->data() + field->size());
    }
    setFftThreadCount(3);
    EXPECT_EQ(results[0], results[1]);
}

// The work fields of the three Krylov time-step solves on one grid, and the
// solve of one step by the named method.
struct KrylovWork
{
    std::unique_ptr<ElasticityHyperelasticityImage> correction, product, direction, gradient, constant, s, r, shadow, p, Ap, As, e0;
    explicit KrylovWork(const LawGrid& grid)
    {
        correction = grid.field("dE");
        for (auto* f : {&product, &direction, &gradient, &constant, &s, &r, &shadow, &p, &Ap, &As, &e0})
            *f = grid.field("work");
    }
    bool solve(const std::string& method, ElasticityHyperelasticityImage& field, const LawGrid& grid, const KeyWordsTessaro& keywords,
               int step, const StopEnvironment& env)
    {
        if (method == "CG")
            return field.solveTimeStepCGNonlinear(nullptr, *correction, grid.context, keywords, 0, step, env,
                                                  {product.get(), direction.get(), gradient.get(), constant.get()});
        if (method == "BiCGSTAB")
            return field.solveTimeStepBiCGSTABNonlinear(
                nullptr, *correction, grid.context, keywords, 0, step, env,
                {s.get(), r.get(), shadow.get(), p.get(), Ap.get(), As.get(), e0.get()});
        return solveTimeStepSlowCGNonlinear(field, nullptr, *correction, *product, grid.context, keywords, 0, step,
                                            env);
    }
    CorrectionCGFields cg() const { return {product.get(), direction.get(), gradient.get(), constant.get()}; }
    BiCGStabFields bicg() const
    {
        return {s.get(), r.get(), shadow.get(), p.get(), Ap.get(), As.get(), e0.get()};
    }
};

// The laminate's field one fixed-point step into the first step, its laws
// linearised there: a current state away from the solution.
std::unique_ptr<ElasticityHyperelasticityImage> stateAwayFromTheSolution(Laminate& laminate,
                                                                         const KeyWordsTessaro& keywords)
{
    auto current = laminate.grid.field();
    beginNonlinearStep(*current, nullptr, laminate.grid.context, keywords, 0, 0);
    current->nonlinearSchemeStep(laminate.grid.context, nullptr, stepLoad(keywords, 6, 0).data());
    current->updateMaterialStates(nullptr, laminate.grid.context);
    current->updateLinearizations(*current, laminate.grid.context);
    return current;
}

const char* const kKrylovMethods[] = {"CG", "BiCGSTAB", "slowCG"};

// The Krylov corrections set up their tests on the first step of the zero
// correction, before its residual is formed: a stop request met by the
// Divergence set-up ends the run after that one step application.
TEST_F(NonlinearSchemesTest, KrylovCorrectionsSetUpTheirTestsBeforeTheResidual)
{
    const auto keywords = keywordsOf("input:Solution:linearizeWithNR 1\ninput:Solution:ConvergenceNorm "
                                     "SimpleAndDivergence\ninput:MacroscopicLoad 0.03,0,0,0,0,0.01\n");
    for (const std::string method : {"CG", "BiCGSTAB"}) {
        SCOPED_TRACE(method);
        Laminate laminate(*keywords, 0.2);
        auto current = stateAwayFromTheSolution(laminate, *keywords);
        KrylovWork work(laminate.grid);
        const CorrectionCGFields cg = work.cg();
        const BiCGStabFields bicg = work.bicg();
        std::ofstream("stop").put('\n');
        const std::uint64_t before = runCounters().matrixVectorProductCounter;
        try {
            if (method == "CG")
                work.correction->solveTimeStepCorrectionCG(nullptr, *current, laminate.grid.context, *keywords, 0,
                                                           env, cg);
            else
                work.correction->solveTimeStepCorrectionBiCGSTAB(nullptr, *current, laminate.grid.context,
                                                                 *keywords, 0, env, bicg);
            ADD_FAILURE() << "the stop file did not end the run";
        } catch (const FatalInputError& e) {
            EXPECT_EQ(e.exitCode(), 0);
        }
        std::remove("stop");
        EXPECT_EQ(runCounters().matrixVectorProductCounter - before, 1u);
        EXPECT_EQ(out.str(), "");
    }
}

// The conjugate-gradient correction starts from the first step of a zero
// correction, x0 = T(0), and from its residual T(x0) - x0: with no
// iteration allowed it returns what one fixed-point step of the zero
// correction gives, after two step applications; the time step's and the
// load case's forms alike.
TEST_F(NonlinearSchemesTest, ConjugateGradientCorrectionStartsFromTheFirstStep)
{
    const auto keywords = keywordsOf("input:MaxIterationNumber 0\ninput:Solution:linearizeWithNR 1\n"
                                     "input:MacroscopicLoad 0.03,0,0,0,0,0.01\n");
    const auto once = keywordsOf("input:MaxIterationNumber 1\ninput:Solution:linearizeWithNR 1\n"
                                 "input:MacroscopicLoad 0.03,0,0,0,0,0.01\n");
    for (const bool loadCase : {false, true}) {
        SCOPED_TRACE(loadCase ? "load case" : "time step");
        Laminate laminate(*keywords, 0.2);
        auto current = stateAwayFromTheSolution(laminate, *keywords);
        KrylovWork work(laminate.grid);
        const CorrectionCGFields cg = work.cg();
        int finished = 0;
        const std::uint64_t before = runCounters().matrixVectorProductCounter;
        if (loadCase)
            work.correction->solveCorrectionCG(nullptr, *current, laminate.grid.context, *keywords, false, 0,
                                               finished, 0, env, cg);
        else
            work.correction->solveTimeStepCorrectionCG(nullptr, *current, laminate.grid.context, *keywords, 0,
                                                       env, cg);
        EXPECT_EQ(runCounters().matrixVectorProductCounter - before, 2u);
        auto step = laminate.grid.field("step");
        const CorrectionTests tests = loadCase ? CorrectionTests{0, false, &finished} : CorrectionTests{};
        solveNewtonIncrementNeumannSeries(*step, nullptr, *current, laminate.grid.context, *once, 0, env, tests);
        double size = 0.0;
        for (std::uint64_t i = 0; i < step->size(); ++i)
            size = std::max(size, std::fabs((*step)[i]));
        ASSERT_GT(size, 1e-6);
        for (std::uint64_t i = 0; i < step->size(); ++i)
            ASSERT_NEAR((*work.correction)[i], (*step)[i], 1e-14 * size) << i;
    }
}

// The correction of a field in equilibrium (zero strain, zero load) has a
// zero right-hand side and breaks down in iteration 0. Only without Newton
// linearisation does the breakdown end the iteration's line: a time step's
// in its last step alone, a load case's counting the case as finished.
TEST_F(NonlinearSchemesTest, CorrectionBreakdownsEndTheLineOnlyWithoutNewtonLinearisation)
{
    const std::string newton = "input:Solution:linearizeWithNR 1\n";
    const std::string twoSteps = "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2\n";
    const struct {
        const char* name;
        bool loadCase;
        std::string keys;
        int step;
        const char* console;
        int counted;
    } cases[] = {
        {"time step under Newton", false, newton, 0, "Iteration 0", 0},
        {"single time step", false, "", 0, "Iteration 0\n", 0},
        {"first of two steps", false, twoSteps, 0, "Iteration 0", 0},
        {"last of two steps", false, twoSteps, 1, "Iteration 0\n", 0},
        {"load case under Newton", true, newton, 0, "Iteration 0", 0},
        {"load case", true, "", 0, "Iteration 0\n", 1},
    };
    for (const std::string method : {"CG", "BiCGSTAB"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(method + ", " + c.name);
            const auto keywords = keywordsOf(c.keys + "input:MacroscopicLoad 0,0,0,0,0,0\n");
            LawGrid grid(2, 2, 2, [](std::uint64_t) { return 0; });
            grid.elastic(10.0, 0.25);
            grid.finish(*keywords);
            auto current = grid.field();
            KrylovWork work(grid);
            const CorrectionCGFields cg{work.product.get(), work.direction.get(), work.gradient.get(),
                                        work.constant.get()};
            const BiCGStabFields bicg{work.s.get(),  work.r.get(),  work.shadow.get(), work.p.get(),
                                      work.Ap.get(), work.As.get(), work.e0.get()};
            int count = 0;
            out.str("");
            err.str("");
            if (method == "CG" && c.loadCase)
                work.correction->solveCorrectionCG(nullptr, *current, grid.context, *keywords, false, 0, count,
                                                   c.step, env, cg);
            else if (method == "CG")
                work.correction->solveTimeStepCorrectionCG(nullptr, *current, grid.context, *keywords, c.step, env,
                                                           cg);
            else if (c.loadCase)
                work.correction->solveCorrectionBiCGSTAB(nullptr, *current, grid.context, *keywords, false, 0,
                                                         count, c.step, env, bicg);
            else
                work.correction->solveTimeStepCorrectionBiCGSTAB(nullptr, *current, grid.context, *keywords,
                                                                 c.step, env, bicg);
            EXPECT_EQ(out.str(), c.console);
            EXPECT_EQ(count, c.counted);
            EXPECT_EQ(err.str(), "");
        }
    }
}

// A load case's BiCGSTAB correction that completes its tests writes the
// count of finished solves on a line of its own.
TEST_F(NonlinearSchemesTest, LoadCaseBiCGSTABCorrectionReportsTheFinishedSolves)
{
    const auto keywords = keywordsOf(kTight + "input:MacroscopicLoad 0.02,0,0,0,0,0\n"
                                              "input:MacroscopicStrainIncrement 0.01\n"
                                              "input:Solution:linearizeWithNR 1\n");
    Laminate laminate(*keywords, 0.2);
    auto current = laminate.grid.field();
    beginNonlinearStep(*current, nullptr, laminate.grid.context, *keywords, 0, 0);
    solveNonlinearNeumannSeries(*current, nullptr, laminate.grid.context, *keywords, 0, env);
    KrylovWork work(laminate.grid);
    const BiCGStabFields bicg{work.s.get(),  work.r.get(),  work.shadow.get(), work.p.get(),
                              work.Ap.get(), work.As.get(), work.e0.get()};
    int count = 3;
    out.str("");
    work.correction->solveCorrectionBiCGSTAB(nullptr, *current, laminate.grid.context, *keywords, true, 0, count, 0,
                                             env, bicg);
    EXPECT_EQ(count, 3);
    const std::string console = out.str();
    ASSERT_GE(console.size(), 3u) << console;
    EXPECT_EQ(console.substr(console.size() - 3), "\n3\n") << console;
    EXPECT_NE(console.find(" - relative Error = "), std::string::npos) << console;
}

// The damage laminate under a mixed strain over two steps (the first damages
// the damage layer, the second more): each Krylov method, without the
// Newton keys, reaches the fixed point's field at every step, and the
// Newton steps stop on the run's own tolerance.
TEST_F(NonlinearSchemesTest, KrylovTimeStepsOfADamageLaminateMeetTheFixedPoint)
{
    const auto keywords = keywordsOf(kTight +
                                     "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2\n"
                                     "input:MacroscopicLoadType LinearInterpolation\n"
                                     "input:MacroscopicLoad 0,0,0,0,0,0,0;1,0.02,0.01,0,0,0.004,0;"
                                     "2,0.035,0.015,0,0,0.006,0\n");
    ASSERT_FALSE(keywords->getLinearizeWithNR());
    Laminate fixed(*keywords, 0.2);
    auto reference = fixed.grid.field();
    std::vector<std::vector<std::array<double, 6>>> expected(2);
    solveSteps(fixed.grid, *reference, *keywords, [&](int n) {
        for (std::uint64_t i = 0; i < 8; ++i)
            expected[std::size_t(n)].push_back(fixed.grid.strainAt(*reference, i, 1, 0));
    });
    // The damage layer is damaged, the layers take different strains.
    ASSERT_GT(std::abs(expected[1][0][0] - expected[1][7][0]), 1e-3);
    for (const char* method : kKrylovMethods) {
        SCOPED_TRACE(method);
        Laminate laminate(*keywords, 0.2);
        auto field = laminate.grid.field();
        KrylovWork work(laminate.grid);
        out.str("");
        for (int n = 0; n < 2; ++n) {
            beginNonlinearStep(*field, nullptr, laminate.grid.context, *keywords, 0, n);
            EXPECT_TRUE(work.solve(method, *field, laminate.grid, *keywords, n, env)) << n;
            // As the run does: the step's solution goes to its file.
            field->setStepFile("step.zuz", false);
            for (std::uint64_t i = 0; i < 8; ++i) {
                const auto a = laminate.grid.strainAt(*field, i, 1, 0);
                for (int c = 0; c < 6; ++c)
                    EXPECT_NEAR(a[std::size_t(c)], expected[std::size_t(n)][i][std::size_t(c)], 1e-8)
                        << n << " " << i << " " << c;
            }
        }
        EXPECT_NE(out.str().find("Newton-Raphson-Step  1 - relative Correction"), std::string::npos);
    }
}

// A homogeneous damage cube strained past its threshold, then unloaded:
// every voxel holds the load and the stress (1 - d) C e with the damage of
// the peak strain, by each Krylov method.
TEST_F(NonlinearSchemesTest, KrylovTimeStepsOfAHomogeneousDamageCubeGiveTheDamagedStiffness)
{
    const auto keywords = keywordsOf(kTight +
                                     "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2\n"
                                     "input:MacroscopicLoadType LinearInterpolation\n"
                                     "input:MacroscopicLoad 0,0,0,0,0,0,0;1,0.03,0,0,0,0,0.006;"
                                     "2,0.02,0,0,0,0,0.004\n");
    const double e = 10.0, nu = 0.25, kappa0 = 0.05, h = 20.0;
    const double mu = e / (2 * (1 + nu)), lambda = e * nu / ((1 + nu) * (1 - 2 * nu));
    for (const char* method : kKrylovMethods) {
        SCOPED_TRACE(method);
        LawGrid grid(4, 3, 2, [](std::uint64_t) { return 0; });
        grid.damage(e, nu, kappa0, h);
        grid.finish(*keywords);
        auto field = grid.field();
        KrylovWork work(grid);
        double d = 0.0;
        const double table[2][2] = {{0.03, 0.006}, {0.02, 0.004}};
        for (int n = 0; n < 2; ++n) {
            beginNonlinearStep(*field, nullptr, grid.context, *keywords, 0, n);
            EXPECT_TRUE(work.solve(method, *field, grid, *keywords, n, env)) << n;
            field->setStepFile("step.zuz", false);
            const double exx = table[n][0], gxy = table[n][1];
            // kappa = sqrt(e : C : e), the shear entering as gamma / 2; the
            // unloading step keeps the first step's damage.
            const double kappa = std::sqrt((lambda + 2 * mu) * exx * exx + 0.5 * mu * gxy * gxy);
            if (n == 0)
                d = kappa > kappa0 ? 1.0 - std::exp(h * (kappa0 - kappa)) : 0.0;
            const double expected[6] = {(1 - d) * (lambda + 2 * mu) * exx, (1 - d) * lambda * exx,
                                        (1 - d) * lambda * exx, 0, 0, (1 - d) * mu * gxy};
            for (std::uint64_t i = 0; i < 4; ++i)
                for (std::uint64_t j = 0; j < 3; ++j)
                    for (std::uint64_t k = 0; k < 2; ++k) {
                        const auto strain = grid.strainAt(*field, i, j, k);
                        const VoigtVector s = grid.stressAt(*field, i, j, k);
                        for (int c = 0; c < 6; ++c) {
                            EXPECT_NEAR(strain[std::size_t(c)], c == 0 ? exx : c == 5 ? gxy : 0.0, 1e-8);
                            EXPECT_NEAR(s[c], expected[c], 1e-8) << n << " " << c;
                        }
                    }
        }
        EXPECT_GT(d, 0.1);
    }
}

// The Krylov time steps give the same bits on 1 and 4 threads.
TEST_F(NonlinearSchemesTest, KrylovTimeStepsDoNotDependOnTheThreadCount)
{
    const auto keywords = keywordsOf(kTight + "input:MacroscopicLoad 0.03,0.01,0,0,0.004,0\n");
    for (const char* method : kKrylovMethods) {
        SCOPED_TRACE(method);
        std::vector<std::vector<double>> results;
        for (int threads : {1, 4}) {
            setFftThreadCount(threads);
            Laminate laminate(*keywords);
            auto field = laminate.grid.field();
            KrylovWork work(laminate.grid);
            beginNonlinearStep(*field, nullptr, laminate.grid.context, *keywords, 0, 0);
            EXPECT_TRUE(work.solve(method, *field, laminate.grid, *keywords, 0, env));
            results.emplace_back(field->data(), field->data() + field->size());
        }
        setFftThreadCount(3);
        EXPECT_EQ(results[0], results[1]);
    }
}

// The Newton corrections stop by the run's convergence norm: under the
// Stress, Divergence and SimpleAndDivergence norms every correction solve
// (the fixed point's with the Newton keys, the Krylov methods' without)
// brings the damage laminate to the fixed point's field of the Simple norm.
TEST_F(NonlinearSchemesTest, CorrectionsUnderEveryConvergenceNormMeetTheFixedPoint)
{
    const std::string load = "input:MacroscopicLoad 0.03,0.01,0,0,0.004,0\n";
    const auto simple = keywordsOf(kTight + load);
    Laminate fixed(*simple, 0.2);
    auto reference = fixed.grid.field();
    beginNonlinearStep(*reference, nullptr, fixed.grid.context, *simple, 0, 0);
    solveNonlinearNeumannSeries(*reference, nullptr, fixed.grid.context, *simple, 0, env);
    ASSERT_GT(std::abs(fixed.grid.strainAt(*reference, 0, 1, 0)[0] - fixed.grid.strainAt(*reference, 7, 1, 0)[0]),
              1e-3);
    for (const char* norm : {"Stress", "Divergence", "SimpleAndDivergence"}) {
        for (const char* method : {"NeumannSeries", "CG", "BiCGSTAB", "slowCG"}) {
            SCOPED_TRACE(std::string(norm) + " " + method);
            const bool newton = std::string(method) == "NeumannSeries";
            const auto keywords =
                keywordsOf(kTight + load + "input:Solution:ConvergenceNorm " + norm + "\n" +
                           (newton ? "input:Solution:linearizeWithNR 1\ninput:Solution:maxIterNR 20\n"
                                     "input:Solution:ConvergenceCriterionNR 1e-10\n"
                                   : ""));
            Laminate laminate(*keywords, 0.2);
            auto field = laminate.grid.field();
            KrylovWork work(laminate.grid);
            out.str("");
            err.str("");
            beginNonlinearStep(*field, nullptr, laminate.grid.context, *keywords, 0, 0);
            if (newton)
                EXPECT_TRUE(solveNewtonRaphson(*field, nullptr, *work.correction, laminate.grid.context, *keywords, 0,
                                               0, env));
            else
                EXPECT_TRUE(work.solve(method, *field, laminate.grid, *keywords, 0, env));
            for (std::uint64_t i = 0; i < 8; ++i) {
                const auto a = laminate.grid.strainAt(*field, i, 1, 0);
                const auto b = fixed.grid.strainAt(*reference, i, 1, 0);
                for (int c = 0; c < 6; ++c)
                    EXPECT_NEAR(a[std::size_t(c)], b[std::size_t(c)], 1e-8) << i << " " << c;
            }
            // The correction's iterations end their lines with the norm's tests.
            const bool divergence = std::string(norm) != "Stress";
            EXPECT_EQ(out.str().find(" - relative Error Divergence = ") != std::string::npos, divergence);
            EXPECT_EQ(withoutInnerLimits(err.str()), "");
        }
    }
}

// The load-case corrections under the Stress and Divergence norms (the
// fixed point's and the conjugate gradients'): load case 0 after a step
// that damaged the laminate meets the load case's fixed point of the Simple
// norm, the Newton solve counts the case once, and a satisfied correction
// test writes the load case's progress line.
TEST_F(NonlinearSchemesTest, LoadCaseCorrectionsUnderEveryConvergenceNormMeetTheFixedPoint)
{
    const std::string base = kTight + "input:MacroscopicLoad 0.02,0,0,0,0,0\ninput:MacroscopicStrainIncrement 0.01\n"
                                      "input:Solution:linearizeWithNR 1\ninput:Solution:ConvergenceCriterionNR 1e-9\n"
                                      "input:Solution:maxIterNR 20\n";
    const auto solvedStep = [&](const KeyWordsTessaro& keywords) {
        auto laminate = std::make_unique<Laminate>(keywords, 0.2);
        auto field = laminate->grid.field();
        beginNonlinearStep(*field, nullptr, laminate->grid.context, keywords, 0, 0);
        solveNonlinearNeumannSeries(*field, nullptr, laminate->grid.context, keywords, 0, env);
        field->updateInternalVariables(*field, false, laminate->grid.context);
        return std::make_pair(std::move(laminate), std::move(field));
    };
    const auto simple = keywordsOf(base);
    auto [fixed, reference] = solvedStep(*simple);
    int count = 3;
    solveLoadCaseNeumannSeriesNonlinear(*reference, nullptr, fixed->grid.context, *simple, true, 0, count, 0, env);
    for (const char* norm : {"Stress", "Divergence"}) {
        for (bool cg : {false, true}) {
            SCOPED_TRACE(std::string(norm) + (cg ? " CG" : " NeumannSeries"));
            const auto keywords = keywordsOf(base + "input:Solution:ConvergenceNorm " + norm + "\n");
            auto [solved, field] = solvedStep(*keywords);
            const SchemeContext& context = solved->grid.context;
            auto correction = solved->grid.field("deltaE");
            KrylovWork work(solved->grid);
            const CorrectionCGFields cgWork{work.product.get(), work.direction.get(), work.gradient.get(),
                                            work.constant.get()};
            const CorrectionSolve conjugate = [&](ElasticityHyperelasticityImage& dE,
                                                  ElasticityHyperelasticityImage* previous,
                                                  ElasticityHyperelasticityImage& current, int step,
                                                  const CorrectionTests& tests) {
                EXPECT_EQ(tests.loadCase, 0);
                dE.solveCorrectionCG(previous, current, context, *keywords, tests.zeroLoadSuppressed, tests.loadCase,
                                     *tests.finishedSolves, step, env, cgWork);
            };
            count = 3;
            progress.str("");
            err.str("");
            EXPECT_TRUE(solveLoadCaseNewtonRaphson(*field, nullptr, *correction, context, *keywords, true, 0, count, 0,
                                                   0, env, cg ? conjugate : CorrectionSolve{}));
            EXPECT_EQ(count, 4);
            EXPECT_EQ(withoutInnerLimits(err.str()), "");
            // Under these norms the Newton solve's lines and the tests' carry a percent alone.
            EXPECT_TRUE(std::regex_search(progress.str(), std::regex("###PROGRESS### [0-9]+\n"))) << progress.str();
            EXPECT_FALSE(std::regex_search(progress.str(), std::regex("PROGRESS### [0-9]+ "))) << progress.str();
            for (std::uint64_t i = 0; i < 8; ++i) {
                const auto a = solved->grid.strainAt(*field, i, 1, 0);
                const auto b = fixed->grid.strainAt(*reference, i, 1, 0);
                for (int c = 0; c < 6; ++c)
                    EXPECT_NEAR(a[std::size_t(c)], b[std::size_t(c)], 1e-8) << i << " " << c;
            }
        }
    }
}

// Load cases after a step that damaged the laminate's first layer, solved by
// conjugate gradients and by BiCGSTAB without Newton steps: across the layers
// (the damage grows) and along them, the field is the load case's fixed
// point and the case counts once; no CG step and no step of the fixed
// point counts as an operator application.
TEST_F(NonlinearSchemesTest, LoadCaseKrylovSolvesWithoutNewtonMeetTheFixedPoint)
{
    const auto keywords =
        keywordsOf(kTight + "input:MacroscopicLoad 0.02,0,0,0,0,0\ninput:MacroscopicStrainIncrement 0.01\n");
    ASSERT_FALSE(keywords->getLinearizeWithNR());
    const auto solvedStep = [&] {
        auto laminate = std::make_unique<Laminate>(*keywords, 0.2);
        auto field = laminate->grid.field();
        beginNonlinearStep(*field, nullptr, laminate->grid.context, *keywords, 0, 0);
        solveNonlinearNeumannSeries(*field, nullptr, laminate->grid.context, *keywords, 0, env);
        field->updateInternalVariables(*field, false, laminate->grid.context);
        return std::make_pair(std::move(laminate), std::move(field));
    };
    for (const bool bicgstab : {false, true})
    for (int loadCase : {0, 1}) {
        SCOPED_TRACE(std::string(bicgstab ? "BiCGSTAB " : "CG ") + std::to_string(loadCase));
        auto [fixed, reference] = solvedStep();
        int fixedCount = 3;
        runCounters() = RunCounters{};
        solveLoadCaseNeumannSeriesNonlinear(*reference, nullptr, fixed->grid.context, *keywords, true, loadCase,
                                            fixedCount, 0, env);
        EXPECT_GT(runCounters().iterationCounter, 1u);
        EXPECT_EQ(runCounters().matrixVectorProductCounter, 0u);
        auto [solved, field] = solvedStep();
        KrylovWork work(solved->grid);
        int count = 3;
        runCounters() = RunCounters{};
        out.str("");
        err.str("");
        if (bicgstab) {
            field->solveLoadCaseBiCGSTABNonlinear(nullptr, solved->grid.context, *keywords, true, false, loadCase,
                                                  count, 0, env,
                                                  {work.s.get(), work.r.get(), work.shadow.get(), work.p.get(),
                                                   work.Ap.get(), work.As.get(), work.e0.get()});
        } else {
            const ConjugateGradientFields cg{work.product.get(), work.direction.get(), work.gradient.get(),
                                             work.constant.get()};
            field->solveLoadCaseLinearizedCG(nullptr, solved->grid.context, *keywords, true, false, loadCase, count,
                                             0, env, cg);
            EXPECT_EQ(runCounters().matrixVectorProductCounter, 0u);
        }
        EXPECT_EQ(count, 4);
        EXPECT_EQ(fixedCount, 4);
        EXPECT_GT(runCounters().iterationCounter, 1u);
        EXPECT_NE(out.str().find("Iteration 1 - relative Error = "), std::string::npos);
        EXPECT_EQ(err.str(), "");
        for (std::uint64_t i = 0; i < 8; ++i) {
            const auto a = solved->grid.strainAt(*field, i, 1, 0);
            const auto b = fixed->grid.strainAt(*reference, i, 1, 0);
            for (int c = 0; c < 6; ++c)
                EXPECT_NEAR(a[std::size_t(c)], b[std::size_t(c)], 1e-8) << i << " " << c;
        }
        // The laws hold the states of the solution: its stress is across the layers one value.
        if (loadCase == 0) {
            const double sigma = solved->grid.stressAt(*field, 7, 0, 0)[0];
            for (std::uint64_t i = 0; i < 8; ++i)
                EXPECT_NEAR(solved->grid.stressAt(*field, i, 1, 1)[0], sigma, 1e-8 * sigma) << i;
        }
    }
}

// A homogeneous damage cube (E 10, nu 0.25: lambda = mu = 4) whose strains
// stay below the threshold answers the force 0.1 sin(q x) along x and the
// load 0.01 in xx with the linear closed form exx = 0.01 + 0.1 cos(q x) /
// ((lambda + 2 mu) q): the fixed point, Newton's method and the Krylov
// time steps, and the load cases of the xy increment (gxy = 0.004 on top)
// by the fixed point, the accelerated fixed point, BiCGSTAB, the linearised
// conjugate gradients and Newton's method, with a reference medium off the
// material so that the solves iterate.
TEST_F(NonlinearSchemesTest, LinearRangeUnderABodyForceGivesTheLinearClosedForm)
{
    const auto keywords = keywordsOf(kTight + "input:MacroscopicLoad 0.01,0,0,0,0,0\n"
                                              "input:MacroscopicStrainIncrement 0.004\n"
                                              "input:Solution:ConvergenceCriterionNR 1e-12\ninput:Solution:maxIterNR 20\n");
    const double lambda = 4.0, mu = 4.0, pi = 3.141592653589793, q = 2 * pi / 8.0;
    const char* const solves[] = {"fixed point",      "Newton",          "CG",
                                  "BiCGSTAB",         "slowCG",          "case fixed point",
                                  "case slowCG",      "case BiCGSTAB",   "case CG",
                                  "case Newton"};
    for (const std::string solve : solves) {
        SCOPED_TRACE(solve);
        LawGrid grid(8, 2, 2, [](std::uint64_t) { return 0; });
        grid.damage(10.0, 0.25, 1.0, 2.0);
        grid.finish(*keywords);
        grid.context.reference.mu0 *= 3.0;
        grid.context.reference.lambda0 *= 0.5;
        auto force = forceSpectrum(
            8, 2, 2, [&](int c, const double* x) { return c == 0 ? 0.1 * std::sin(q * x[0]) : 0.0; },
            grid.context.lengths.h);
        FFTImage strain(6, 8, 2, 2, "strain");
        strain.createPlans("Estimate");
        bodyForceStrain(force->fieldView(), grid.context, strain);
        grid.context.bodyForceStrain = &strain;
        const SchemeContext& context = grid.context;
        auto field = grid.field();
        auto correction = grid.field("deltaE");
        KrylovWork work(grid);
        const BiCGStabFields bicg{work.s.get(), work.r.get(), work.shadow.get(), work.p.get(),
                                  work.Ap.get(), work.As.get(), work.e0.get()};
        const ConjugateGradientFields cg{work.product.get(), work.direction.get(), work.gradient.get(),
                                         work.constant.get()};
        beginNonlinearStep(*field, nullptr, context, *keywords, 0, 0);
        int count = 1;
        if (solve == "fixed point")
            solveNonlinearNeumannSeries(*field, nullptr, context, *keywords, 0, env);
        else if (solve == "Newton")
            EXPECT_TRUE(solveNewtonRaphson(*field, nullptr, *correction, context, *keywords, 0, 0, env));
        else if (solve.rfind("case", 0) != 0)
            EXPECT_TRUE(work.solve(solve, *field, grid, *keywords, 0, env));
        else if (solve == "case fixed point")
            solveLoadCaseNeumannSeriesNonlinear(*field, nullptr, context, *keywords, true, 5, count, 0, env);
        else if (solve == "case slowCG")
            solveLoadCaseSlowCGNonlinear(*field, *work.product, nullptr, context, *keywords, true, 5, count, 0, env);
        else if (solve == "case BiCGSTAB")
            field->solveLoadCaseBiCGSTABNonlinear(nullptr, context, *keywords, true, false, 5, count, 0, env, bicg);
        else if (solve == "case CG")
            field->solveLoadCaseLinearizedCG(nullptr, context, *keywords, true, false, 5, count, 0, env, cg);
        else
            EXPECT_TRUE(solveLoadCaseNewtonRaphson(*field, nullptr, *correction, context, *keywords, true, 5, count, 0,
                                                   0, env));
        const double shear = solve.rfind("case", 0) == 0 ? 0.004 : 0.0;
        for (std::uint64_t i = 0; i < 8; ++i) {
            const double x = (double(i) + 0.5) * context.lengths.h[0];
            const auto e = grid.strainAt(*field, i, 1, 0);
            EXPECT_NEAR(e[0], 0.01 + 0.1 * std::cos(q * x) / ((lambda + 2 * mu) * q), 1e-9) << i;
            EXPECT_NEAR(e[5], shear, 1e-9) << i;
            for (int c : {1, 2, 3, 4})
                EXPECT_NEAR(e[std::size_t(c)], 0.0, 1e-9) << i << " " << c;
        }
    }
    EXPECT_EQ(withoutInnerLimits(err.str()), "");
}

// The Stress tests take the homogenisation's laws: with
// Postprocessing/UsingLinearizedMaterialLawForHomogenization the first-order
// form about the previous field, as the load-case steps apply it. A
// homogeneous damage cube strained from zero past its threshold keeps its
// undamaged tangent there (C0 e) but its own law gives (1 - d) C0 e.
TEST_F(NonlinearSchemesTest, StressTestsMeasureWithTheLinearisedLawsOfTheHomogenisation)
{
    const double e = 10.0, nu = 0.25, kappa0 = 0.01, h = 50.0, strain = 0.01;
    const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    const double tangent = 8 * ((lambda + 2 * mu) * (lambda + 2 * mu) + 2 * lambda * lambda) * strain * strain;
    const double kappa = std::sqrt(2 * (0.5 * lambda + mu)) * strain;
    const double kept = std::exp(h * (kappa0 - kappa));
    ASSERT_LT(kept, 0.5);
    for (const bool linearised : {false, true}) {
        SCOPED_TRACE(linearised);
        const auto keywords =
            keywordsOf(std::string("input:Solution:ConvergenceNorm Stress\n") +
                       (linearised ? "Postprocessing:UsingLinearizedMaterialLawForHomogenization 1\n" : ""));
        LawGrid grid(2, 2, 2, [](std::uint64_t) { return 0; });
        grid.damage(e, nu, kappa0, h);
        grid.finish(*keywords);
        auto field = grid.field(), previous = grid.field("E_old");
        previous->assignScalar(0.0);
        const double value[6] = {strain, 0, 0, 0, 0, 0};
        field->assignComponents(value);
        const double want = linearised ? tangent : kept * kept * tangent;
        StopStores step, loadCase;
        int finished = 0;
        EXPECT_FALSE(stressStopTest(*field, grid.context, *keywords, 0, 0, step, 1.0, env, previous.get()));
        EXPECT_NEAR(step.running, want, 1e-12 * tangent);
        EXPECT_FALSE(stressStopTestLoadCase(*field, grid.context, *keywords, finished, false, 0, 0, loadCase, 1.0,
                                            env, previous.get()));
        EXPECT_NEAR(loadCase.running, want, 1e-12 * tangent);
    }
}

}  // namespace
