#include "tools/fftsolver/fields/DeformationGradientImage.h"
#include "tools/fftsolver/fields/FiniteStrainGreen.h"
#include "tools/fftsolver/fields/FiniteStrainSteps.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/kernels/FftPlans.h"
#include "tools/fftsolver/materials/NeoHookeMaterial.h"
#include "tools/fftsolver/schemes/FiniteStrainNewton.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::test;

constexpr double kPi = 3.14159265358979323846;

class FiniteStrainBodyForceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(initFftThreads());
        setFftThreadCount(2);
    }
};

using ForceOf = std::function<double(int c, const double* x)>;

// x-layers of neo-Hooke laws (colour 0 below `lower`), the deformation-
// gradient field with its Newton work fields, and a body force with the
// displacement gradient it causes in the reference medium.
struct ForceGrid
{
    SchemeGrid grid;
    std::shared_ptr<QuadratureRule> rule, secondary;
    std::unique_ptr<DeformationGradientImage> field, correction, product, direction, gradient, constant;
    std::unique_ptr<FFTImage> force, forceGradient;
    std::ostringstream out, err;
    StopEnvironment env;

    ForceGrid(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, std::uint64_t lower,
              const std::vector<std::pair<double, double>>& moduli, const KeyWordsTessaro& keywords,
              const ForceOf& forceOf)
        : grid(nx, ny, nz)
    {
        layerAlongX(grid, lower);
        for (const auto& [e, nu] : moduli) {
            auto law = std::make_unique<NeoHookeMaterial>();
            law->setLameParameters(e * nu / ((1 + nu) * (1 - 2 * nu)), e / (2 * (1 + nu)));
            grid.laws.push_back(std::move(law));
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
        for (std::size_t k = 0; k < grid.laws.size(); ++k) {
            SmallStrainLaw entry;
            entry.law = grid.laws[k].get();
            c.lawStorage.push_back(entry);
            c.presentColours.push_back(static_cast<unsigned char>(k));
            c.voxelCounts.push_back(k == 0 ? lower * ny * nz : (nx - lower) * ny * nz);
        }
        for (std::size_t k = 0; k < grid.laws.size(); ++k)
            c.laws[k] = &c.lawStorage[k];
        setSchemeControl(c, keywords);
        const std::string scheme = keywords.getGreenOperatorName();
        rule = scheme == "Q1FE" ? std::make_shared<QuadratureRule>(2) : std::make_shared<QuadratureRule>();
        secondary = scheme == "Q1FE" || scheme == "Hex8RHourGlassControl" ? std::make_shared<QuadratureRule>(2)
                                                                           : std::make_shared<QuadratureRule>();
        const auto make = [&](const char* name) {
            auto f = std::make_unique<DeformationGradientImage>(nx, ny, nz, rule, secondary, name);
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
        const double h[3] = {1.0, 1.0, 1.0};
        force = forceSpectrum(nx, ny, nz, forceOf, h);
        forceGradient = std::make_unique<FFTImage>(9 * rule->pointCount, nx, ny, nz, "_bodyForceGradient");
        forceGradient->createPlans("Estimate");
        finiteStrainBodyForceGradient(force->fieldView(), c, *rule, secondary.get(), *forceGradient);
        c.bodyForceStrain = forceGradient.get();
        c.bodyForceSpectrum = force.get();
        env.out = &out;
        env.err = &err;
    }

    bool solveByCG(const KeyWordsTessaro& keywords)
    {
        const CorrectionCGFields work{product.get(), direction.get(), gradient.get(), constant.get()};
        return solveFiniteStrainNewtonRaphson(
            *field, *correction, grid.context, keywords, 0, 0, env,
            [&](ElasticityHyperelasticityImage& dF, ElasticityHyperelasticityImage& base, int s) {
                solveFiniteStrainCorrectionCG(dF, base, grid.context, keywords, s, env, work);
            });
    }

    bool solveByNeumannSeries(const KeyWordsTessaro& keywords)
    {
        return solveFiniteStrainNewtonRaphson(
            *field, *correction, grid.context, keywords, 0, 0, env,
            [&](ElasticityHyperelasticityImage& dF, ElasticityHyperelasticityImage& base, int s) {
                solveNewtonIncrementNeumannSeries(dF, base, grid.context, keywords, s, env);
            });
    }

    // Basic fixed-point steps under a prescribed F until F settles.
    bool solveByFixedPoint(const std::vector<double>& load)
    {
        field->assignComponents(load.data());
        for (int steps = 1; steps < 20000; ++steps) {
            const std::vector<double> last(field->data(), field->data() + field->size());
            field->linearSchemeStep(grid.context, load.data());
            double change = 0.0;
            for (std::size_t m = 0; m < last.size(); ++m)
                change += std::pow(field->data()[m] - last[m], 2);
            // Rounding, per value.
            if (change < 1e-30 * double(last.size()))
                return true;
        }
        return false;
    }

    // The weighted mean over the voxel's points of component m.
    double voxelValue(std::uint64_t m, std::uint64_t i, std::uint64_t j, std::uint64_t k) const
    {
        double v = 0.0;
        for (std::uint64_t q = 0; q < rule->pointCount; ++q)
            v += rule->weights[q] * field->valueAt(q, m, i, j, k);
        return v;
    }

    double largestDifference(const ForceGrid& other) const
    {
        double largest = 0.0;
        for (std::size_t m = 0; m < field->size(); ++m)
            largest = std::max(largest, std::abs(field->data()[m] - other.field->data()[m]));
        return largest;
    }
};

std::string loadKeys(const std::vector<double>& F, const std::string& method = "NeumannSeries")
{
    std::ostringstream keys;
    keys.precision(17);
    keys << "input:MacroscopicLoad ";
    for (std::size_t m = 0; m < F.size(); ++m)
        keys << (m ? "," : "") << F[m];
    keys << "\ninput:TypeOfDeformation Large\ninput:ProblemFormulation DeformationGradient\n"
            "input:Mesh:ExternalForce 1\ninput:StoppingTolerance 1e-12\ninput:IterativeMethod "
         << method << "\n";
    return keys.str();
}

const std::vector<double> kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

// A homogeneous neo-Hooke cube (lambda, mu) at mean F = I under the force
// f = (a sin qx, b sin qx, 0), q = 2 pi / L: to first order in the force
// the displacement gradient is that of linear elasticity,
// H_xx = a cos(qx) / ((lambda + 2 mu) q), H_yx = b cos(qx) / (mu q), and
// every other entry zero; the rest is of second order. With the continuous
// operator the single mode is exact; the discrete operators approach it as
// their symbols approach i q: on a wavelength of 32 voxels the central
// difference within (qh)^2/6, the kinds whose gradient or displacement sits
// half a voxel off the centre within that shift's phase, qh/2 = 0.098.
// Under "Periodize" operator and force are scaled by the weight w of the
// mode, and the fixed point H = w (-Gamma0 (C - C0) H + H_f) is
// w m / (m0 + w (m - m0)) times the closed form, with m = lambda + 2 mu,
// m0 = 2 mu0 for H_xx and m = mu, m0 = 2 mu0 for H_yx (lambda0 = 0).
TEST_F(FiniteStrainBodyForceTest, SinusoidalForceGivesTheLinearDisplacementGradient)
{
    struct Case
    {
        const char* keys;
        std::uint64_t n;
        double a;
        double tolerance;  // relative to the largest entry of H
        bool periodize;
    };
    const Case cases[] = {
        {"input:Scheme Basic\n", 8, 1e-3, 0.0, false},
        {"input:Scheme Basic\ninput:Filter Periodize\n", 8, 1e-3, 0.0, true},
        {"input:Scheme ForwardDifference\n", 32, 1e-4, 0.1, false},
        {"input:Scheme CentralDifference\n", 32, 1e-4, 0.007, false},
        {"input:Scheme BackwardDifference\n", 32, 1e-4, 0.1, false},
        {"input:Scheme StaggeredGrid\n", 32, 1e-4, 0.1, false},
        {"input:Scheme TrilinearFE\n", 32, 1e-4, 0.1, false},
        {"input:Scheme Q1FE\n", 32, 1e-4, 0.1, false},
        {"input:Scheme Hex8RHourGlassControl\ninput:Solution:HourGlassControl 0.5\n", 32, 1e-4, 0.1, false},
    };
    const double e = 1.0, nu = 0.3;
    const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const double L = double(c.n), q = 2 * kPi / L, a = c.a, b = 2 * c.a;
        const auto keywords = keywordsOf(std::string(c.keys) + loadKeys(kIdentity));
        ForceGrid g(c.n, 2, 2, c.n, {{e, nu}}, *keywords, [&](int k, const double* x) {
            return k == 0 ? a * std::sin(q * x[0]) : k == 1 ? b * std::sin(q * x[0]) : 0.0;
        });
        ASSERT_EQ(g.grid.context.filterType, c.periodize ? 1 : 0);
        ASSERT_TRUE(g.solveByFixedPoint(kIdentity));
        double xx = a / ((lambda + 2 * mu) * q), yx = b / (mu * q);
        if (c.periodize) {
            const double w = std::pow(std::sin(kPi / L) / (kPi / L), 2), m0 = 2 * g.grid.context.reference.mu0;
            ASSERT_EQ(g.grid.context.reference.lambda0, 0.0);
            xx *= w * (lambda + 2 * mu) / (m0 + w * (lambda + 2 * mu - m0));
            yx *= w * mu / (m0 + w * (mu - m0));
        }
        const double largest = std::max(xx, yx);
        // Second order in H, and for the discrete kinds their own error.
        const double allowed = 4 * largest * largest + c.tolerance * largest;
        double worst = 0.0;
        for (std::uint64_t i = 0; i < c.n; ++i) {
            const double x = (double(i) + 0.5), s = std::cos(q * x);
            double expected[9] = {xx * s, 0, 0, yx * s, 0, 0, 0, 0, 0};
            for (std::uint64_t m = 0; m < 9; ++m)
                worst = std::max(worst, std::abs(g.voxelValue(m, i, 1, 0) - (m % 4 == 0 ? 1.0 : 0.0) - expected[m]));
        }
        EXPECT_LT(worst, allowed) << "largest entry " << largest;
        // The force does deform the cube.
        EXPECT_GT(std::abs(g.voxelValue(3, 0, 0, 0)), 0.5 * yx);
    }
}

// The continuous operator's answer is exact up to second order: halving the
// force quarters the deviation from the linear gradient.
TEST_F(FiniteStrainBodyForceTest, DeviationFromTheLinearGradientIsOfSecondOrder)
{
    const double e = 1.0, nu = 0.3;
    const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    const double q = 2 * kPi / 8;
    const auto keywords = keywordsOf(loadKeys(kIdentity));
    double deviation[2];
    for (int r = 0; r < 2; ++r) {
        const double a = 2e-2 / double(1 << r);
        ForceGrid g(8, 2, 2, 8, {{e, nu}}, *keywords,
                    [&](int k, const double* x) { return k == 0 ? a * std::sin(q * x[0]) : 0.0; });
        ASSERT_TRUE(g.solveByFixedPoint(kIdentity));
        deviation[r] = 0.0;
        for (std::uint64_t i = 0; i < 8; ++i) {
            const double linear = a * std::cos(q * (double(i) + 0.5)) / ((lambda + 2 * mu) * q);
            deviation[r] = std::max(deviation[r], std::abs(g.voxelValue(0, i, 0, 0) - 1.0 - linear));
        }
    }
    ASSERT_GT(deviation[1], 0.0);
    EXPECT_NEAR(deviation[0] / deviation[1], 4.0, 0.2);
}

// Two neo-Hooke layers (E 1 and 10) under a force varying along x and y:
// at the fixed point div P + f vanishes, relative to the mean stress when
// the cell is stretched and relative to the force when the force alone
// loads it; div P alone does not vanish.
TEST_F(FiniteStrainBodyForceTest, SolutionIsInEquilibriumWithTheForce)
{
    struct Case
    {
        const char* name;
        std::vector<double> load;
    };
    const Case cases[] = {{"stretched", {1.05, 0.02, 0, 0, 1, 0, 0, 0, 1}}, {"force alone", kIdentity}};
    const double q = 2 * kPi / 8, p = 2 * kPi / 4;
    const ForceOf force = [&](int k, const double* x) {
        return k == 0 ? 0.01 * std::sin(p * x[1]) : k == 1 ? 0.02 * std::cos(q * x[0]) : 0.0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto keywords = keywordsOf(loadKeys(c.load));
        ForceGrid g(8, 4, 2, 4, {{1.0, 0.3}, {10.0, 0.2}}, *keywords, force);
        ASSERT_TRUE(g.solveByFixedPoint(c.load));
        auto copy = std::make_unique<DeformationGradientImage>(8, 4, 2, g.rule, g.secondary, "copy");
        copy->createPlans("Estimate");
        copy->copyValuesFrom(*g.field);
        EXPECT_LT(g.field->relativeDivergence(g.grid.context), 1e-10);
        const BodyForceOff off(g.grid.context);
        EXPECT_GT(copy->relativeDivergence(g.grid.context), 1e-3);
    }
}

// With the force on the laminate, Newton steps with conjugate-gradient
// corrections and with accelerated fixed-point corrections reach the basic
// fixed point's field.
TEST_F(FiniteStrainBodyForceTest, FixedPointNewtonAndAcceleratedAgree)
{
    const std::vector<double> load{1.1, 0.05, 0, 0, 1, 0, 0, 0, 1};
    const double q = 2 * kPi / 8, p = 2 * kPi / 4;
    const ForceOf force = [&](int k, const double* x) {
        return k == 0 ? 0.02 * std::sin(p * x[1]) : k == 1 ? 0.03 * std::cos(q * x[0]) : 0.0;
    };
    // The last Newton step's fixed-point correction is rounding and runs to
    // the iteration limit (withoutInnerLimits): the limit bounds its cost.
    const std::string newton = "input:Solution:linearizeWithNR 1\ninput:Solution:maxIterNR 50\n"
                               "input:Solution:ConvergenceCriterionNR 1e-11\ninput:MaxIterationNumber 1000\n";
    for (const char* scheme : {"Basic", "ForwardDifference", "Q1FE"}) {
        SCOPED_TRACE(scheme);
        const std::string keys = std::string("input:Scheme ") + scheme + "\n";
        const auto fixedKeys = keywordsOf(keys + loadKeys(load));
        const auto cgKeys = keywordsOf(keys + newton + loadKeys(load, "CG"));
        const auto fastKeys = keywordsOf(keys + "input:Solution:accelerateWithEyreMilton 1\n" + newton + loadKeys(load));
        ForceGrid fixed(8, 4, 2, 4, {{1.0, 0.3}, {10.0, 0.2}}, *fixedKeys, force);
        ForceGrid cg(8, 4, 2, 4, {{1.0, 0.3}, {10.0, 0.2}}, *cgKeys, force);
        ForceGrid fast(8, 4, 2, 4, {{1.0, 0.3}, {10.0, 0.2}}, *fastKeys, force);
        ASSERT_LT(fast.grid.context.reference.mu0, 0.0);
        ASSERT_TRUE(fixed.solveByFixedPoint(load));
        ASSERT_TRUE(cg.solveByCG(*cgKeys)) << cg.out.str() << cg.err.str();
        ASSERT_TRUE(fast.solveByNeumannSeries(*fastKeys)) << fast.out.str() << fast.err.str();
        EXPECT_EQ(cg.err.str() + withoutInnerLimits(fast.err.str()), "");
        EXPECT_LT(cg.largestDifference(fixed), 1e-8);
        EXPECT_LT(fast.largestDifference(fixed), 1e-8);
        // The force shapes the field: the y rows differ in F12.
        EXPECT_GT(std::abs(fixed.voxelValue(1, 0, 0, 0) - fixed.voxelValue(1, 0, 1, 0)), 1e-3);
    }
}

// The residuum of a Newton correction dF of a homogeneous neo-Hooke cube
// (lambda, mu) at F = diag(f, 1, 1) under f = (a sin qx, 0, 0): the exact
// correction dF11 = a cos(qx) / (A1111 q), A1111 = mu (1 + 1/f^2) +
// lambda (1 - ln f) / f^2 the tangent, balances the force, so div(A dF) + f
// vanishes (relative to the mean P of the cube, or to the force when the
// cube at F = I carries no mean stress). Without the force the residuum is
// the force itself: |f| / (N |<P>|), |f|^2 = 16 a^2 over the 8 x 2 x 2
// voxels, |<P>|^2 = P11^2 + 2 (lambda ln f)^2.
TEST_F(FiniteStrainBodyForceTest, ExactCorrectionBalancesTheForce)
{
    const double e = 1.0, nu = 0.3, a = 1e-3, q = 2 * kPi / 8;
    const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    for (const double f : {1.0, 1.1}) {
        SCOPED_TRACE(f);
        const std::vector<double> load{f, 0, 0, 0, 1, 0, 0, 0, 1};
        const auto keywords = keywordsOf(loadKeys(load));
        ForceGrid g(8, 2, 2, 8, {{e, nu}}, *keywords,
                    [&](int k, const double* x) { return k == 0 ? a * std::sin(q * x[0]) : 0.0; });
        g.field->assignComponents(load.data());
        const double tangent = mu * (1 + 1 / (f * f)) + lambda * (1 - std::log(f)) / (f * f);
        const auto exactCorrection = [&] {
            g.correction->assignScalar(0.0);
            for (std::uint64_t i = 0; i < 8; ++i)
                for (std::uint64_t j = 0; j < 2; ++j)
                    for (std::uint64_t k = 0; k < 2; ++k)
                        for (std::uint64_t p = 0; p < g.rule->pointCount; ++p)
                            g.correction->valueAt(p, 0, i, j, k) =
                                a * std::cos(q * (double(i) + 0.5)) / (tangent * q);
            // The values are new: the cached residuum no longer holds.
            g.correction->setBufferState(SolutionBufferState::Solution);
        };
        exactCorrection();
        EXPECT_LT(relativeDivergenceCorrection(*g.correction, nullptr, *g.field, g.grid.context), 1e-12);
        EXPECT_EQ(g.correction->getStateCode(), SolutionBufferState::Divergence);
        if (f == 1.0)
            continue;
        const double P11 = mu * (f - 1 / f) + lambda * std::log(f) / f, P22 = lambda * std::log(f);
        const double unbalanced = 4 * a / (32 * std::sqrt(P11 * P11 + 2 * P22 * P22));
        exactCorrection();
        const BodyForceOff off(g.grid.context);
        EXPECT_NEAR(relativeDivergenceCorrection(*g.correction, nullptr, *g.field, g.grid.context), unbalanced,
                    1e-9 * unbalanced);
    }
}

// Newton steps on a homogeneous neo-Hooke cube at mean F = I under
// f = (a sin qx, 0, 0), with fixed-point and with conjugate-gradient
// corrections: stopped on the Divergence norm they reach the field the
// Simple norm gives, and the linear answer H_xx = a cos(qx) / ((lambda +
// 2 mu) q), all else zero, to second order in the force.
TEST_F(FiniteStrainBodyForceTest, NewtonCorrectionsStoppedOnTheDivergenceReachTheForcedSolution)
{
    const double e = 1.0, nu = 0.3, a = 1e-4, q = 2 * kPi / 8;
    const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    const std::string newton = "input:Solution:linearizeWithNR 1\ninput:Solution:maxIterNR 50\n"
                               "input:Solution:ConvergenceCriterionNR 1e-11\ninput:MaxIterationNumber 5000\n";
    const ForceOf force = [&](int k, const double* x) { return k == 0 ? a * std::sin(q * x[0]) : 0.0; };
    for (const char* method : {"NeumannSeries", "CG"}) {
        SCOPED_TRACE(method);
        const auto run = [&](const char* norm) {
            const auto keywords = keywordsOf(std::string("input:Solution:ConvergenceNorm ") + norm + "\n" + newton +
                                             loadKeys(kIdentity, method));
            auto g = std::make_unique<ForceGrid>(8, 2, 2, 8, std::vector<std::pair<double, double>>{{e, nu}},
                                                 *keywords, force);
            const bool solved = std::string(method) == "CG" ? g->solveByCG(*keywords)
                                                            : g->solveByNeumannSeries(*keywords);
            EXPECT_TRUE(solved) << norm << "\n" << g->out.str() << g->err.str();
            EXPECT_EQ(g->err.str(), "") << norm;
            return g;
        };
        const auto simple = run("Simple");
        const auto divergence = run("Divergence");
        EXPECT_NE(divergence->out.str().find(" - relative Error Divergence = "), std::string::npos);
        const double xx = a / ((lambda + 2 * mu) * q);
        EXPECT_LT(divergence->largestDifference(*simple), 1e-9 * xx);
        double worst = 0.0;
        for (std::uint64_t i = 0; i < 8; ++i) {
            const double expected[9] = {xx * std::cos(q * (double(i) + 0.5)), 0, 0, 0, 0, 0, 0, 0, 0};
            for (std::uint64_t m = 0; m < 9; ++m)
                worst = std::max(worst, std::abs(divergence->voxelValue(m, i, 1, 1) - (m % 4 == 0 ? 1.0 : 0.0) -
                                                 expected[m]));
        }
        EXPECT_LT(worst, 4 * xx * xx);
        EXPECT_GT(std::abs(divergence->voxelValue(0, 0, 0, 0) - 1.0), 0.5 * xx);
    }
}

// The closed-form operators have no force term: the run ends naming it.
TEST_F(FiniteStrainBodyForceTest, ClosedFormOperatorRefusesTheForce)
{
    const auto keywords = keywordsOf("input:Solution:SpecializeOperators 1\n" + loadKeys(kIdentity));
    try {
        ForceGrid g(4, 2, 2, 4, {{1.0, 0.3}}, *keywords, [](int, const double*) { return 1.0; });
        FAIL() << "no refusal";
    } catch (const FatalInputError& e) {
        EXPECT_NE(std::string(e.what()).find("Psi0OperatorSpecialized is not implemented yet"), std::string::npos)
            << e.what();
    }
}

}  // namespace
