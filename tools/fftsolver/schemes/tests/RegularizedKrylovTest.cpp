// The Tikhonov regularisation under the Krylov and accelerated solves: time
// steps, load cases and Newton corrections of a soft and a rigid laminate
// reach the regularised laminate of the fixed point, whose layers are known
// in closed form. Their right-hand side carries the regulariser's load term
// -alpha C0 E on the regularised layer; with the load as a uniform mean
// alone they settle on another cell.

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/kernels/StopWatch.h"
#include "tools/fftsolver/materials/RigidMaterial.h"
#include "tools/fftsolver/materials/SoftMaterial.h"
#include "tools/fftsolver/schemes/BiCGSTAB.h"
#include "tools/fftsolver/schemes/LoadCaseCG.h"
#include "tools/fftsolver/schemes/NeumannSeries.h"
#include "tools/fftsolver/schemes/NonlinearSchemes.h"
#include "tools/fftsolver/schemes/SlowCG.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace tessaro::fft {
namespace {

using test::isotropic;
using test::keywordsOf;
using test::layerAlongX;
using test::SchemeGrid;

// lambda = mu = lam.
std::unique_ptr<IsotropicLinearElasticMaterial> lame(double lam) { return isotropic(2.5 * lam, 0.25); }

// Colour 1 answered by `law`; the reference medium chosen anew.
void useLaw(SchemeGrid& g, DiscretizedElasticMaterial& law, const KeyWordsTessaro& keywords)
{
    SmallStrainLaw& entry = g.context.lawStorage[1];
    entry.law = &law;
    entry.stiffness = Voigt6x6::Zero();
    entry.compliance = Voigt6x6::Zero();
    std::ostringstream quiet;
    setupReferenceMaterial(g.context, keywords, quiet);
}

void fixedPoint(ElasticityHyperelasticityImage& field, const SchemeContext& context, const double* load)
{
    std::vector<double> before(field.size());
    for (int step = 0; step < 5000; ++step) {
        std::copy(field.data(), field.data() + field.size(), before.begin());
        field.linearSchemeStep(context, load);
        double change = 0.0;
        for (std::size_t i = 0; i < before.size(); ++i)
            change = std::max(change, std::fabs(field.data()[i] - before[i]));
        if (change < 1e-16)
            return;
    }
    ADD_FAILURE() << "no fixed point";
}

// The largest distance of the field from slices below `lower` holding
// `first`, the others `second`.
double layerDistance(ElasticityHyperelasticityImage& f, std::uint64_t lower, const std::array<double, 6>& first,
                     const std::array<double, 6>& second)
{
    double worst = 0.0;
    for (std::uint64_t i = 0; i < f.getSize1(); ++i)
        for (std::uint64_t j = 0; j < f.getSize2(); ++j)
            for (std::uint64_t k = 0; k < f.getSize3(); ++k)
                for (std::uint64_t m = 0; m < 6; ++m)
                    worst = std::max(worst, std::fabs(f.valueAt(0, m, i, j, k) - (i < lower ? first : second)[m]));
    return worst;
}

double distance(ElasticityHyperelasticityImage& a, ElasticityHyperelasticityImage& b)
{
    double worst = 0.0;
    for (std::uint64_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::fabs(a.data()[i] - b.data()[i]));
    return worst;
}

class RegularizedKrylovTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(initFftThreads());
        setFftThreadCount(2);
    }
    void SetUp() override
    {
        ElasticityLaplaceStokesBrinkmanImage::setProgressSink([](const std::string&) {});
        env.watch = &watch;
        env.stopFile = "stop";
        env.out = &out;
        env.err = &err;
    }
    void TearDown() override { ElasticityLaplaceStokesBrinkmanImage::setProgressSink(nullptr); }

    // Solves the grid's cell by `method` into `field`: the time step 0
    // under `timeKeys`' load, load case `loadCase` under `caseKeys` (load 0
    // plus the increment), or a Newton correction at the uniform state of
    // that load, added to the state. Every solve runs in the grid's context:
    // one reference medium, so one regularised cell.
    void solve(const std::string& method, SchemeGrid& g, const KeyWordsTessaro& timeKeys,
               const KeyWordsTessaro& caseKeys, int loadCase, const double* load,
               ElasticityHyperelasticityImage& field)
    {
        std::vector<std::unique_ptr<ElasticityHyperelasticityImage>> w;
        for (int i = 0; i < 8; ++i)
            w.push_back(g.field(timeKeys));
        const ConjugateGradientFields cg{w[0].get(), w[1].get(), w[2].get(), w[3].get()};
        const BiCGStabFields bicg{w[0].get(), w[1].get(), w[2].get(), w[3].get(),
                                  w[4].get(), w[5].get(), w[6].get()};
        const CorrectionCGFields correctionCG{w[0].get(), w[1].get(), w[2].get(), w[3].get()};
        const SchemeContext& c = g.context;
        int finished = 0;
        field.assignScalar(0.0);
        auto state = g.field(timeKeys);
        state->assignComponents(load);
        // As after the Newton loop's loaded step: a mixed load's correction
        // takes the stresses it prescribes from there.
        dynamic_cast<StrainStressImage&>(*state).recordStepLoad(load);
        if (method == "CG step")
            field.solveTimeStepCGLinear(c, timeKeys, true, 0, env, cg);
        else if (method == "CG step affine")
            field.solveTimeStepCGLinear(c, timeKeys, false, 0, env, cg);
        else if (method == "BiCGSTAB step")
            field.solveTimeStepBiCGSTABLinear(c, timeKeys, true, 0, env, bicg);
        else if (method == "slowCG step")
            solveTimeStepSlowCGLinear(field, *w[7], c, timeKeys, 0, env);
        else if (method == "CG case")
            field.solveLoadCaseCG(c, caseKeys, false, true, loadCase, finished, 0, env, cg);
        else if (method == "CG case affine")
            field.solveLoadCaseCG(c, caseKeys, false, false, loadCase, finished, 0, env, cg);
        else if (method == "linearised CG case")
            field.solveLoadCaseLinearizedCG(nullptr, c, caseKeys, false, true, loadCase, finished, 0, env, cg);
        else if (method == "BiCGSTAB case")
            field.solveLoadCaseBiCGSTABLinear(c, caseKeys, false, true, loadCase, finished, 0, env, bicg);
        else if (method == "BiCGSTAB nonlinear case") {
            // Linear laws form no offset and read none: a stale one must not matter.
            w[6]->assignScalar(1e3);
            field.solveLoadCaseBiCGSTABNonlinear(nullptr, c, caseKeys, false, true, loadCase, finished, 0, env,
                                                 bicg);
        } else if (method == "slowCG case")
            solveLoadCaseSlowCGLinear(field, *w[7], c, caseKeys, false, loadCase, finished, 0, env);
        else if (method == "MINRES case")
            field.solveLoadCaseMINRES(c, caseKeys, false, true, loadCase, finished, 0, env,
                                      {w[0].get(), w[1].get(), w[2].get(), w[3].get(), w[4].get(), w[5].get(),
                                       w[6].get(), w[7].get()});
        else if (method == "LSQR case")
            field.solveLoadCaseLSQR(c, caseKeys, false, true, loadCase, finished, 0, env,
                                    {w[0].get(), w[1].get(), w[2].get(), w[3].get(), w[4].get()});
        else if (method == "CG correction")
            field.solveTimeStepCorrectionCG(nullptr, *state, c, timeKeys, 0, env, correctionCG);
        else if (method == "CG case correction")
            field.solveCorrectionCG(nullptr, *state, c, caseKeys, false, loadCase, finished, 0, env, correctionCG);
        else if (method == "BiCGSTAB correction")
            field.solveTimeStepCorrectionBiCGSTAB(nullptr, *state, c, timeKeys, 0, env, bicg);
        else if (method == "slowCG correction")
            solveTimeStepCorrectionSlowCG(field, *w[7], nullptr, *state, c, timeKeys, 0, env);
        else
            FAIL() << method;
        if (method.find("correction") != std::string::npos)
            field.addValuesOf(*state);
    }

    StopWatch watch;
    std::ostringstream out, err;
    StopEnvironment env;
};

const char* const kMethods[] = {"CG step",       "CG step affine",          "BiCGSTAB step",      "slowCG step",
                                "CG case",       "CG case affine",          "linearised CG case", "BiCGSTAB case",
                                "slowCG case",   "BiCGSTAB nonlinear case", "MINRES case",        "LSQR case",
                                "CG correction", "CG case correction",      "BiCGSTAB correction",
                                "slowCG correction"};

const std::string kStop = "input:StoppingTolerance 1e-14\ninput:MaxIterationNumber 5000\n"
                          "input:TikhonovRegularization 1\ninput:TikhonovRegularizationAlpha 0.5\n";

// The strain unknown: an elastic layer (lambda = mu = 1, 3 of 8 slices)
// beside a soft one, the strain along the normal x. With M = lambda + 2 mu
// and f the fractions the soft layer answers alpha C0 (eps - E):
// M1 a1 = alpha M0 (a2 - e), f1 a1 + f2 a2 = e.
TEST_F(RegularizedKrylovTest, SoftLaminateByEveryMethodTakesTheRegularisedStrain)
{
    SoftMaterial soft;
    const auto timeKeys = keywordsOf(kStop + "input:MacroscopicLoad 0.01,0,0,0,0,0\n");
    const auto caseKeys =
        keywordsOf(kStop + "input:MacroscopicLoad 0,0,0,0,0,0\ninput:MacroscopicStrainIncrement 0.01\n");
    SchemeGrid g(8, 2, 2);
    layerAlongX(g, 3);
    g.laws.push_back(lame(1.0));
    g.laws.push_back(lame(1.0));
    g.finish(*timeKeys);
    useLaw(g, soft, *timeKeys);
    const double a = 0.5, f1 = 3.0 / 8, f2 = 5.0 / 8, e = 0.01;
    const double m0 = g.context.reference.lambda0 + 2 * g.context.reference.mu0, m1 = 3.0;
    const double a1 = a * m0 * f1 * e / (f2 * m1 + a * m0 * f1), a2 = (e - f1 * a1) / f2;
    const double load[6] = {e, 0, 0, 0, 0, 0};
    auto reference = g.field(*timeKeys);
    fixedPoint(*reference, g.context, load);
    ASSERT_LT(layerDistance(*reference, 3, {a1, 0, 0, 0, 0, 0}, {a2, 0, 0, 0, 0, 0}), 1e-13);
    // The regularisation is felt: the layers' strains differ from the
    // unregularised cell's (the soft layer takes e / f2, the other none).
    ASSERT_GT(std::fabs(a1), 1e-3);
    for (const char* method : kMethods) {
        SCOPED_TRACE(method);
        auto field = g.field(*timeKeys);
        solve(method, g, *timeKeys, *caseKeys, 0, load, *field);
        EXPECT_LT(distance(*field, *reference), 1e-8 * e);
        EXPECT_LT(layerDistance(*field, 3, {a1, 0, 0, 0, 0, 0}, {a2, 0, 0, 0, 0, 0}), 1e-8 * e);
    }
    EXPECT_EQ(err.str(), "");
}

// The stress unknown: a rigid layer (3 of 8 slices) under a stress along y.
// The rigid layer strains by alpha S0 (sigma - Sigma); sigma_xx stays 0,
// the in-plane strains are shared and the mean stress is the load. Unknowns
// sigma_yy, sigma_zz of the layers (b1, c1, b2, c2). The accelerated fixed
// point is the strain unknown's alone.
TEST_F(RegularizedKrylovTest, RigidLaminateByEveryMethodTakesTheRegularisedStress)
{
    RigidMaterial rigid;
    const std::string stress = kStop + "input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n";
    const auto timeKeys = keywordsOf(stress + "input:MacroscopicLoad 0,0.01,0,0,0,0\n");
    const auto caseKeys =
        keywordsOf(stress + "input:MacroscopicLoad 0,0,0,0,0,0\ninput:MacroscopicStressIncrement 0.01\n");
    SchemeGrid g(8, 2, 2);
    layerAlongX(g, 5);
    g.laws.push_back(lame(1.0));
    g.laws.push_back(lame(1.0));
    g.finish(*timeKeys);
    useLaw(g, rigid, *timeKeys);
    const double alpha = 0.5, f1 = 5.0 / 8, f2 = 3.0 / 8, s = 0.01;
    const double e1 = 2.5, nu1 = 0.25;
    const ReferenceMaterial& r = g.context.reference;
    const double e0 = r.mu0 * (3 * r.lambda0 + 2 * r.mu0) / (r.lambda0 + r.mu0);
    const double nu0 = r.lambda0 / (2 * (r.lambda0 + r.mu0));
    Eigen::Matrix4d m;
    Eigen::Vector4d rhs;
    m << f1, 0, f2, 0,                                                 //
        0, f1, 0, f2,                                                  //
        1 / e1, -nu1 / e1, -alpha / e0, alpha * nu0 / e0,             //
        -nu1 / e1, 1 / e1, alpha * nu0 / e0, -alpha / e0;
    rhs << s, 0, -alpha * s / e0, alpha * nu0 * s / e0;
    const Eigen::Vector4d x = m.partialPivLu().solve(rhs);
    const double load[6] = {0, s, 0, 0, 0, 0};
    auto reference = g.field(*timeKeys);
    fixedPoint(*reference, g.context, load);
    ASSERT_LT(layerDistance(*reference, 5, {0, x[0], x[1], 0, 0, 0}, {0, x[2], x[3], 0, 0, 0}), 1e-14);
    for (const char* method : kMethods) {
        if (std::string(method).rfind("slowCG", 0) == 0)
            continue;
        SCOPED_TRACE(method);
        auto field = g.field(*timeKeys);
        solve(method, g, *timeKeys, *caseKeys, 1, load, *field);
        EXPECT_LT(distance(*field, *reference), 1e-8 * s);
        EXPECT_LT(layerDistance(*field, 5, {0, x[0], x[1], 0, 0, 0}, {0, x[2], x[3], 0, 0, 0}), 1e-8 * s);
    }
    EXPECT_EQ(err.str(), "");
}

// A mixed load on the soft laminate, eps_xx prescribed, the other
// components stress-controlled at 0: the regulariser's mean correction acts
// on those, so that the laws' mean stress stays 0 there. With lambda0 = 0,
// unknowns a1, a2 (eps_xx of the layers) and p (eps_yy = eps_zz of both):
// f1 a1 + f2 a2 = e, M1 a1 + 2 lambda1 p = alpha M0 (a2 - e),
// lambda1 a1 + 2 (lambda1 + mu1) p = 0.
TEST_F(RegularizedKrylovTest, SoftLaminateUnderAMixedLoadKeepsTheLawsMeanStress)
{
    SoftMaterial soft;
    const std::string mixed = kStop + "input:ProblemFormulation Mixed\ninput:StrainList XX\n";
    const auto timeKeys = keywordsOf(mixed + "input:MacroscopicLoad 0.01,0,0,0,0,0\n");
    const auto caseKeys =
        keywordsOf(mixed + "input:MacroscopicLoad 0,0,0,0,0,0\ninput:MacroscopicStrainIncrement 0.01\n");
    SchemeGrid g(8, 2, 2);
    layerAlongX(g, 4);
    g.laws.push_back(lame(1.0));
    g.laws.push_back(lame(1.0));
    g.finish(*timeKeys);
    useLaw(g, soft, *timeKeys);
    const ReferenceMaterial& r = g.context.reference;
    ASSERT_EQ(r.lambda0, 0.0);
    const double alpha = 0.5, f1 = 0.5, f2 = 0.5, e = 0.01, m0 = 2 * r.mu0;
    Eigen::Matrix3d m;
    Eigen::Vector3d rhs;
    m << f1, f2, 0,             //
        3.0, -alpha * m0, 2.0,  //
        1.0, 0, 4.0;
    rhs << e, -alpha * m0 * e, 0;
    const Eigen::Vector3d x = m.partialPivLu().solve(rhs);
    const double load[6] = {e, 0, 0, 0, 0, 0};
    auto reference = g.field(*timeKeys);
    fixedPoint(*reference, g.context, load);
    ASSERT_LT(layerDistance(*reference, 4, {x[0], x[2], x[2], 0, 0, 0}, {x[1], x[2], x[2], 0, 0, 0}), 1e-13);
    for (const char* method : kMethods) {
        SCOPED_TRACE(method);
        auto field = g.field(*timeKeys);
        solve(method, g, *timeKeys, *caseKeys, 0, load, *field);
        EXPECT_LT(distance(*field, *reference), 1e-8 * e);
        EXPECT_LT(layerDistance(*field, 4, {x[0], x[2], x[2], 0, 0, 0}, {x[1], x[2], x[2], 0, 0, 0}), 1e-8 * e);
    }
    EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace tessaro::fft
