#include "tools/fftsolver/fields/PolarizationField.h"
#include "tools/fftsolver/fields/DiscreteGreenOperator.h"
#include "tools/fftsolver/fields/StrainStressAverages.h"

#include "tools/fftsolver/input/FatalInputError.h"

#include "tools/fftsolver/images/TrackingAllocator.h"
#include "tools/fftsolver/kernels/FftPlans.h"
#include "tools/fftsolver/materials/RigidMaterial.h"
#include "tools/fftsolver/materials/SoftMaterial.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <Eigen/LU>
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <sstream>

namespace {

using namespace tessaro::fft;
using namespace tessaro::fft::test;
using Matrix6 = Eigen::Matrix<double, 6, 6>;

const char* const kPolarization = "input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Strain\n";
const char* const kEigenstrain = "input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Stress\n";
const char* const kGeneralScheme = "input:Solution:Alpha 1.5\ninput:Solution:Beta -1.5\n";

struct Isotropic
{
    double e, nu;
    double lambda() const { return e * nu / ((1 + nu) * (1 - 2 * nu)); }
    double mu() const { return e / (2 * (1 + nu)); }
    double bulk() const { return lambda() + 2 * mu() / 3; }
};

// The grid's laws and the context of the formulation with its reference
// medium; the written reference block is kept.
struct PolarizationSetup
{
    std::unique_ptr<KeyWordsTessaro> keywords;
    SchemeGrid grid;
    std::string printed;

    PolarizationSetup(const std::string& keys, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
                      const std::vector<Isotropic>& phases)
        : keywords(keywordsOf(keys))
        , grid(nx, ny, nz)
    {
        for (const Isotropic& p : phases)
            grid.laws.push_back(isotropic(p.e, p.nu));
        grid.finish(*keywords);
        grid.context.strainBased = keywords->getProblemFormulation() == "Polarization";
        std::ostringstream out;
        setupPolarizationReferenceMaterial(grid.context, *keywords, out);
        printed = out.str();
    }
    std::unique_ptr<ElasticityHyperelasticityImage> field() const
    {
        auto rule = std::make_shared<QuadratureRule>();
        std::unique_ptr<ElasticityHyperelasticityImage> f;
        if (grid.context.strainBased)
            f = std::make_unique<PolarizationImage>(grid.nx, grid.ny, grid.nz, rule, rule, "E");
        else
            f = std::make_unique<EigenstrainImage>(grid.nx, grid.ny, grid.nz, rule, rule, "E");
        f->createPlans("Estimate");
        return f;
    }
};

// The reference medium: one isotropic phase gives its own constants in both
// twins; lambda0 is kept only by the fixed point; with the basic operator
// and the "Periodize" filter the polarization takes the largest shear and
// bulk moduli of the phases, the eigenstrain the smallest.
TEST(PolarizationFieldTest, ReferenceMediumFollowsTheEigenvalueBounds)
{
    const Isotropic soft {1.0, 0.3}, stiff {10.0, 0.2};
    struct Case
    {
        const char* name;
        std::string keys;
        std::vector<Isotropic> phases;
        double mu0, k0, lambda0;
    };
    const Case cases[] = {
        {"polarization one phase", kPolarization, {soft}, soft.mu(), soft.bulk(), soft.lambda()},
        {"eigenstrain one phase", kEigenstrain, {soft}, soft.mu(), soft.bulk(), soft.lambda()},
        {"polarization CG",
         std::string("input:IterativeMethod CG\n") + kPolarization,
         {soft},
         soft.mu(),
         soft.bulk(),
         0.0},
        {"eigenstrain CG",
         std::string("input:IterativeMethod CG\n") + kEigenstrain,
         {soft},
         soft.mu(),
         soft.bulk(),
         0.0},
        {"polarization periodized",
         std::string("input:Filter Periodize\n") + kPolarization,
         {soft, stiff},
         stiff.mu(),
         stiff.bulk(),
         stiff.bulk() - 2 * stiff.mu() / 3},
        // The periodized basic operator keeps lambda0 for any method.
        {"polarization periodized CG",
         std::string("input:IterativeMethod CG\ninput:Filter Periodize\n") + kPolarization,
         {soft, stiff},
         stiff.mu(),
         stiff.bulk(),
         stiff.bulk() - 2 * stiff.mu() / 3},
        {"eigenstrain periodized",
         std::string("input:Filter Periodize\n") + kEigenstrain,
         {soft, stiff},
         soft.mu(),
         soft.bulk(),
         soft.bulk() - 2 * soft.mu() / 3},
        // Two phases: the geometric means of the bounds.
        {"polarization two phases",
         kPolarization,
         {soft, stiff},
         std::sqrt(soft.mu() * stiff.mu()),
         std::sqrt(soft.bulk() * stiff.bulk()),
         std::sqrt(soft.bulk() * stiff.bulk()) - 2 * std::sqrt(soft.mu() * stiff.mu()) / 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PolarizationSetup s("output:Verbose 1\n" + c.keys, 2, 2, 2, c.phases);
        const ReferenceMaterial& r = s.grid.context.reference;
        EXPECT_NEAR(r.mu0, c.mu0, 1e-12);
        EXPECT_NEAR(r.bulk0, c.k0, 1e-12);
        EXPECT_NEAR(r.lambda0, c.lambda0, 1e-12);
        std::ostringstream expected;
        expected << "\nReference Material:\nLambda = " << r.lambda0 << "\n    Mu = " << r.mu0
                 << "\n     K = " << r.bulk0 << "\n\n";
        EXPECT_EQ(s.printed, expected.str());
    }
}

// A law that is not linear in the formulation (here marked so, with its
// stiffness kept) leaves the isotropic rule: mu0 from the extreme
// eigenvalues, sqrt(2 mu_soft 3 K_stiff) / 2 in both twins, K0 = 2 mu0 / 3
// and so lambda0 = 0, even for the fixed point.
TEST(PolarizationFieldTest, ReferenceMediumOfALawNotLinearTakesTheExtremeEigenvalues)
{
    const Isotropic soft {1.0, 0.3}, stiff {10.0, 0.2};
    const double mu0 = std::sqrt(2 * soft.mu() * 3 * stiff.bulk()) / 2;
    for (const char* formulation : {kPolarization, kEigenstrain}) {
        SCOPED_TRACE(formulation);
        PolarizationSetup s(formulation, 2, 1, 1, {soft, stiff});
        s.grid.context.lawStorage[1].linear = false;
        std::ostringstream out;
        setupPolarizationReferenceMaterial(s.grid.context, *s.keywords, out);
        const ReferenceMaterial& r = s.grid.context.reference;
        EXPECT_NEAR(r.mu0, mu0, 1e-12 * mu0);
        EXPECT_NEAR(r.bulk0, 2 * mu0 / 3, 1e-12 * mu0);
        EXPECT_NEAR(r.lambda0, 0.0, 1e-12 * mu0);
    }
}

// With only soft and rigid phases no law is left for the bounds: the
// polarization ends the run in the stiffness side's message, the
// eigenstrain in the compliance side's.
TEST(PolarizationFieldTest, ReferenceMediumWithoutAnElasticPhaseEndsTheRun)
{
    SoftMaterial soft;
    RigidMaterial rigid;
    for (const char* formulation : {kPolarization, kEigenstrain}) {
        const bool polarization = formulation == kPolarization;
        PolarizationSetup s(formulation, 2, 1, 1, {{1.0, 0.3}, {2.0, 0.3}});
        s.grid.at(1, 0, 0) = 1;
        DiscretizedElasticMaterial* laws[2] = {&soft, &rigid};
        for (std::size_t c = 0; c < 2; ++c) {
            s.grid.context.lawStorage[c].law = laws[c];
            s.grid.context.lawStorage[c].stiffness = Voigt6x6::Zero();
            s.grid.context.lawStorage[c].compliance = Voigt6x6::Zero();
        }
        std::ostringstream out;
        try {
            setupPolarizationReferenceMaterial(s.grid.context, *s.keywords, out);
            ADD_FAILURE() << formulation << " chose a medium";
        } catch (const FatalInputError& error) {
            EXPECT_EQ(error.exitCode(), 1);
            EXPECT_EQ(std::string(error.what()),
                      std::string("Only rigid Materials. The function MaterialVector::getMinMaxEigenvalue") +
                          (polarization ? "Strain" : "Stress") + "() should not be called in this case!");
        }
    }
}

// The basic operator knows filters 0 to 2 only; the message names the
// operator, not the filter.
TEST(PolarizationFieldTest, ReferenceMediumOfAnUnknownFilterEndsTheRun)
{
    for (const char* formulation : {kPolarization, kEigenstrain}) {
        PolarizationSetup s(formulation, 2, 1, 1, {{1.0, 0.3}});
        s.keywords->setFilter(static_cast<FilterType>(3));
        std::ostringstream out;
        try {
            setupPolarizationReferenceMaterial(s.grid.context, *s.keywords, out);
            ADD_FAILURE() << formulation << " chose a medium";
        } catch (const FatalInputError& error) {
            EXPECT_EQ(error.exitCode(), 1);
            EXPECT_EQ(std::string(error.what()), "Reference material not implemented for Green operatorBasic");
        }
        EXPECT_EQ(out.str(), "");
    }
}

// An isotropic law that reports itself incompressible (nu = 0.5 itself has
// no finite Lame pair).
struct MarkedIncompressible : IsotropicLinearElasticMaterial
{
    bool isIncompressible() const override { return true; }
};

// lambda0 is dropped with a warning only when every phase is incompressible:
// a soft phase (compressible) or a rigid one (incompressible) counts as well,
// although neither takes part in the eigenvalue bounds.
TEST(PolarizationFieldTest, ReferenceMediumWarnsOnlyWhenEveryPhaseIsIncompressible)
{
    const std::string warning = "\nWarning: Only incompressible materials used. Reference material can not be "
                                "incompressible.Setting lambda0 = 0\n\n";
    const Isotropic phase{1.0, 0.3};
    MarkedIncompressible incompressible;
    incompressible.setLameParameters(phase.lambda(), phase.mu());
    SoftMaterial soft;
    RigidMaterial rigid;
    struct Case
    {
        const char* name;
        DiscretizedElasticMaterial* second;
        bool warns;
    };
    const Case cases[] = {
        {"incompressible alone", &incompressible, true},
        {"with a soft phase", &soft, false},
        {"with a rigid phase", &rigid, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolarizationSetup s(kEigenstrain, 2, 1, 1, {phase, phase});
        s.grid.at(1, 0, 0) = 1;
        s.grid.context.lawStorage[0].law = &incompressible;
        s.grid.context.lawStorage[1].law = c.second;
        if (c.second != &incompressible)
            s.grid.context.lawStorage[1].compliance = Voigt6x6::Zero();
        std::ostringstream out;
        setupPolarizationReferenceMaterial(s.grid.context, *s.keywords, out);
        EXPECT_EQ(out.str(), c.warns ? warning : std::string());
        // The fixed point keeps lambda0 unless the warning drops it.
        EXPECT_NEAR(s.grid.context.reference.lambda0, c.warns ? 0.0 : phase.lambda(), 1e-12);
        EXPECT_NEAR(s.grid.context.reference.mu0, phase.mu(), 1e-12);
    }
}

double distance(ElasticityHyperelasticityImage& f, const std::array<double, 6>& target)
{
    double s = 0.0;
    for (std::uint64_t x = 0; x < f.getSize1(); ++x)
        for (std::uint64_t y = 0; y < f.getSize2(); ++y)
            for (std::uint64_t z = 0; z < f.getSize3(); ++z)
                for (std::uint64_t m = 0; m < 6; ++m) {
                    const double d = f.valueAt(0, m, x, y, z) - target[m];
                    s += d * d;
                }
    return std::sqrt(s);
}

// A homogeneous medium of the reference's constants under a load of the
// solution quantity E: the fixed point is x* = 2 C0 E (polarization),
// 2 S0 E (eigenstrain). The default step reaches it
// from any start in one step; the general step with alpha 1, beta -1 halves
// the distance to it once its auxiliary field holds the previous transform
// (compatible and equilibrated parts both shrink by (2 - alpha) / 2 =
// (2 + beta) / 2), also on the even axes' unpaired Nyquist coefficients.
TEST(PolarizationFieldTest, StepsOnTheReferenceMediumConvergeAtTheirAnalyticRates)
{
    ASSERT_TRUE(initFftThreads());
    const Isotropic material {1.0, 0.3};
    const Matrix6 c = [&] {
        Matrix6 m = Matrix6::Zero();
        m.topLeftCorner<3, 3>().setConstant(material.lambda());
        for (int k = 0; k < 3; ++k) {
            m(k, k) += 2 * material.mu();
            m(k + 3, k + 3) = material.mu();
        }
        return m;
    }();
    const double load[6] = {0.01, -0.004, 0.002, 0.003, 0.0, -0.001};
    const Eigen::Map<const Eigen::Matrix<double, 6, 1>> e(load);
    for (const char* formulation : {kPolarization, kEigenstrain}) {
        const bool polarization = formulation == kPolarization;
        for (const char* scheme : {"", "input:Solution:Alpha 1\ninput:Solution:Beta -1\n"}) {
            SCOPED_TRACE(std::string(polarization ? "polarization " : "eigenstrain ") + scheme);
            const PolarizationSetup s(std::string(scheme) + formulation, 6, 5, 4, {material});
            auto field = s.field();
            std::mt19937 random(7);
            std::uniform_real_distribution<double> value(-0.02, 0.02);
            for (std::uint64_t x = 0; x < 6; ++x)
                for (std::uint64_t y = 0; y < 5; ++y)
                    for (std::uint64_t z = 0; z < 4; ++z)
                        for (std::uint64_t m = 0; m < 6; ++m)
                            field->valueAt(0, m, x, y, z) = value(random);
            const Eigen::Matrix<double, 6, 1> fixed = 2.0 * (polarization ? Matrix6(c) : Matrix6(c.inverse())) * e;
            std::array<double, 6> target;
            for (int m = 0; m < 6; ++m)
                target[std::size_t(m)] = fixed(m);
            field->linearSchemeStep(s.grid.context, load);
            if (scheme[0] == '\0') {
                EXPECT_LT(distance(*field, target), 1e-14);
                continue;
            }
            std::vector<double> distances;
            for (int step = 0; step < 4; ++step) {
                field->linearSchemeStep(s.grid.context, load);
                distances.push_back(distance(*field, target));
            }
            for (std::size_t i = 1; i < distances.size(); ++i)
                EXPECT_NEAR(distances[i] / distances[i - 1], 0.5, 1e-10) << i;
        }
    }
}

// The strain and the stress counterpart of a uniform value, field by field
// and point by point, in every small-strain formulation, one phase (E 1, nu 0.3): eps and sigma = C eps
// (engineering shears), the polarization sigma + C0 eps and the eigenstrain
// eps + S0 sigma with the run's reference medium.
TEST(PolarizationFieldTest, ConversionsGiveTheStrainAndTheStressOfEveryFormulation)
{
    const Isotropic phase{1.0, 0.3};
    const std::array<double, 6> eps{0.01, -0.002, 0.003, 0.004, -0.005, 0.006};
    const auto stiffness = [](double lambda, double mu, const std::array<double, 6>& e) {
        const double trace = e[0] + e[1] + e[2];
        return std::array<double, 6>{lambda * trace + 2 * mu * e[0], lambda * trace + 2 * mu * e[1],
                                     lambda * trace + 2 * mu * e[2], mu * e[3], mu * e[4], mu * e[5]};
    };
    const auto compliance = [](double lambda, double mu, const std::array<double, 6>& t) {
        const double trace = t[0] + t[1] + t[2], v = lambda / (2 * mu * (3 * lambda + 2 * mu));
        return std::array<double, 6>{t[0] / (2 * mu) - v * trace, t[1] / (2 * mu) - v * trace,
                                     t[2] / (2 * mu) - v * trace, t[3] / mu, t[4] / mu, t[5] / mu};
    };
    const std::array<double, 6> sigma = stiffness(phase.lambda(), phase.mu(), eps);
    const char* const formulations[] = {"Strain", "Stress", "Polarization", "Eigenstrain"};
    for (const char* formulation : formulations) {
        SCOPED_TRACE(formulation);
        const std::string f = formulation;
        const std::string keys = f == "Polarization"  ? kPolarization
                                 : f == "Eigenstrain" ? kEigenstrain
                                                      : "input:ProblemFormulation " + f + "\n";
        const PolarizationSetup setup(keys, 2, 2, 1, {phase});
        const ReferenceMaterial& r = setup.grid.context.reference;
        std::array<double, 6> value = f == "Strain" ? eps : sigma;
        if (f == "Polarization") {
            const std::array<double, 6> c0eps = stiffness(r.lambda0, r.mu0, eps);
            for (std::size_t m = 0; m < 6; ++m)
                value[m] = sigma[m] + c0eps[m];
        } else if (f == "Eigenstrain") {
            const std::array<double, 6> s0sigma = compliance(r.lambda0, r.mu0, sigma);
            for (std::size_t m = 0; m < 6; ++m)
                value[m] = eps[m] + s0sigma[m];
        }
        const auto rule = std::make_shared<QuadratureRule>();
        for (int toStress = 0; toStress < 2; ++toStress) {
            const std::shared_ptr<ElasticityHyperelasticityImage> field =
                createSolutionField(f, 2, 2, 1, rule, rule, "E");
            for (std::uint64_t x = 0; x < 2; ++x)
                for (std::uint64_t y = 0; y < 2; ++y)
                    for (std::uint64_t m = 0; m < 6; ++m)
                        field->valueAt(0, m, x, y, 0) = value[m];
            // A twin writes its unsaved solution before converting it, so the
            // pending update brings back exactly the unknown.
            const bool twin = f == "Polarization" || f == "Eigenstrain";
            const std::vector<double> solution(field->data(), field->data() + field->size());
            const std::string stepFile = "conversion" + f + ".zuz";
            if (twin)
                field->setStepFile(stepFile, false);
            if (toStress)
                field->convertToStress(setup.grid.context);
            else
                field->convertToStrain(setup.grid.context);
            EXPECT_LT(distance(*field, toStress ? sigma : eps), 1e-14);
            if (!twin)
                continue;
            EXPECT_FALSE(field->stepSavePending());
            EXPECT_EQ(field->getStateCode(), SolutionBufferState::Derived);
            EXPECT_TRUE(field->applyPendingUpdate());
            EXPECT_EQ(std::vector<double>(field->data(), field->data() + field->size()), solution);
            EXPECT_EQ(field->getStateCode(), SolutionBufferState::Solution);
            std::filesystem::remove(stepFile);
        }
        // The same one point at a time: the solution quantity and its dual.
        const std::shared_ptr<ElasticityHyperelasticityImage> field = createSolutionField(f, 2, 2, 1, rule, rule, "E");
        auto& small = dynamic_cast<ElasticityImage&>(*field);
        if (auto* twin = dynamic_cast<PolarizationEigenstrainImage*>(field.get()))
            twin->handOverReference(setup.grid.context);
        const bool strainType = field->isStrainBased();
        std::array<double, 6> response{}, dual{};
        small.voxelPrimaryValue(setup.grid.context, 0, 1, 0, 0, value.data(), response.data());
        small.voxelDualValue(setup.grid.context, 0, 1, 0, 0, value.data(), dual.data());
        for (std::size_t m = 0; m < 6; ++m) {
            EXPECT_NEAR(response[m], strainType ? eps[m] : sigma[m], 1e-15);
            EXPECT_NEAR(dual[m], strainType ? sigma[m] : eps[m], 1e-15);
        }
    }
}

// The face forces are those of the stress whatever the unknown: a uniform
// strain eps of one isotropic phase held as the formulation's unknown (the
// strain, its stress, the polarization sigma + C0 eps, the eigenstrain
// eps + S0 sigma) in 4 x 3 x 2 voxels of lengths (1, 2, 0.5) gives the
// outward tractions of sigma times the face areas.
TEST(PolarizationFieldTest, SurfaceForcesAreThoseOfTheStressOfEveryFormulation)
{
    const Isotropic phase{1.0, 0.3};
    const std::array<double, 6> eps{0.01, -0.002, 0.003, 0.004, -0.005, 0.006};
    const double l = phase.lambda(), mu = phase.mu(), trace = eps[0] + eps[1] + eps[2];
    const std::array<double, 6> sigma{l * trace + 2 * mu * eps[0], l * trace + 2 * mu * eps[1],
                                      l * trace + 2 * mu * eps[2], mu * eps[3], mu * eps[4], mu * eps[5]};
    const double ax = 3 * 2 * (2.0 * 0.5), ay = 4 * 2 * (1.0 * 0.5), az = 4 * 3 * (1.0 * 2.0);
    // xx, yy, zz, yz, xz, xy
    const std::array<std::array<double, 3>, 6> expected{{{-sigma[0] * ax, -sigma[5] * ax, -sigma[4] * ax},
                                                         {sigma[0] * ax, sigma[5] * ax, sigma[4] * ax},
                                                         {-sigma[5] * ay, -sigma[1] * ay, -sigma[3] * ay},
                                                         {sigma[5] * ay, sigma[1] * ay, sigma[3] * ay},
                                                         {-sigma[4] * az, -sigma[3] * az, -sigma[2] * az},
                                                         {sigma[4] * az, sigma[3] * az, sigma[2] * az}}};
    const char* const formulations[] = {"Strain", "Stress", "Polarization", "Eigenstrain"};
    for (const char* formulation : formulations) {
        SCOPED_TRACE(formulation);
        const std::string f = formulation;
        const std::string keys = f == "Polarization"  ? kPolarization
                                 : f == "Eigenstrain" ? kEigenstrain
                                                      : "input:ProblemFormulation " + f + "\n";
        PolarizationSetup setup(keys, 4, 3, 2, {phase});
        SchemeContext& context = setup.grid.context;
        context.lengths.h[0] = 1.0;
        context.lengths.h[1] = 2.0;
        context.lengths.h[2] = 0.5;
        const ReferenceMaterial& r = context.reference;
        const double l0 = r.lambda0, mu0 = r.mu0;
        std::array<double, 6> value = f == "Strain" ? eps : sigma;
        if (f == "Polarization") {
            const double t = trace;
            const std::array<double, 6> c0eps{l0 * t + 2 * mu0 * eps[0], l0 * t + 2 * mu0 * eps[1],
                                              l0 * t + 2 * mu0 * eps[2], mu0 * eps[3], mu0 * eps[4], mu0 * eps[5]};
            for (std::size_t m = 0; m < 6; ++m)
                value[m] = sigma[m] + c0eps[m];
        } else if (f == "Eigenstrain") {
            const double t = sigma[0] + sigma[1] + sigma[2], v = l0 / (2 * mu0 * (3 * l0 + 2 * mu0));
            for (std::size_t m = 0; m < 3; ++m)
                value[m] = eps[m] + sigma[m] / (2 * mu0) - v * t;
            for (std::size_t m = 3; m < 6; ++m)
                value[m] = eps[m] + sigma[m] / mu0;
        }
        const auto rule = std::make_shared<QuadratureRule>();
        const std::shared_ptr<ElasticityHyperelasticityImage> field = createSolutionField(f, 4, 3, 2, rule, rule, "E");
        for (std::uint64_t x = 0; x < 4; ++x)
            for (std::uint64_t y = 0; y < 3; ++y)
                for (std::uint64_t z = 0; z < 2; ++z)
                    for (std::uint64_t m = 0; m < 6; ++m)
                        field->valueAt(0, m, x, y, z) = value[m];
        const auto forces = dynamic_cast<ElasticityImage&>(*field).computeAverageSurfaceForces(context);
        for (std::size_t face = 0; face < 6; ++face)
            for (std::size_t c = 0; c < 3; ++c)
                EXPECT_NEAR(forces[face][c], expected[face][c], 1e-13) << "face " << face << ", component " << c;
        EXPECT_EQ(field->getStateCode() == SolutionBufferState::Solution, f == "Stress");
    }
}

// The means a load prescribes: the load itself at every point when it
// loads the unknown (strain, stress, polarization or eigenstrain loads); a
// load e of the twins' solution quantity is m + 2 C0 e (polarization), resp.
// m + 2 S0 e (eigenstrain), m the current mean of the transformed field.
// The general scheme's is m_w + beta R (e - m), m_w the auxiliary field's
// mean and R = -C0, resp. -S0.
TEST(PolarizationFieldTest, MacroscopicMeanValueOfEveryFormulation)
{
    ASSERT_TRUE(initFftThreads());
    const Isotropic phase{1.0, 0.3};
    const double load[6] = {0.01, -0.004, 0.002, 0.003, 0.0, -0.001};
    const std::array<double, 6> u{0.5, 0.25, -0.125, 1.0, -1.0, 0.75};
    const std::array<double, 6> a{-0.3, 0.2, 0.6, -0.4, 0.1, 0.05};
    struct Case
    {
        std::string keys;
        const char* formulation;
        int reference;  // 0: the load itself; 1: R = -C0; 2: R = -S0
        bool general;
    };
    const Case cases[] = {
        {"input:ProblemFormulation Strain\n", "Strain", 0, false},
        {"input:ProblemFormulation Stress\n", "Stress", 0, false},
        {"input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Polarization\n", "Polarization", 0,
         false},
        {"input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Eigenstrain\n", "Eigenstrain", 0,
         false},
        {kPolarization, "Polarization", 1, false},
        {kEigenstrain, "Eigenstrain", 2, false},
        {std::string(kGeneralScheme) + kPolarization, "Polarization", 1, true},
        {std::string(kGeneralScheme) + kEigenstrain, "Eigenstrain", 2, true},
        {std::string(kGeneralScheme) +
             "input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Polarization\n",
         "Polarization", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const PolarizationSetup setup(c.keys, 4, 2, 2, {phase});
        const ReferenceMaterial& r = setup.grid.context.reference;
        // Two points per voxel: every point gets its mean.
        const auto rule = std::make_shared<QuadratureRule>(std::vector<double>{0.25, 0.75},
                                                           std::vector<double>{0.5, 0.5},
                                                           std::vector<double>{0.5, 0.5},
                                                           std::vector<double>{0.5, 0.5});
        const std::shared_ptr<ElasticityHyperelasticityImage> field =
            createSolutionField(c.formulation, 4, 2, 2, rule, rule, "E");
        const auto auxiliary = std::make_shared<StrainImage>(4, 2, 2, rule, rule, "EHat");
        field->createPlans("Estimate");
        auxiliary->createPlans("Estimate");
        for (std::uint64_t x = 0; x < 4; ++x)
            for (std::uint64_t y = 0; y < 2; ++y)
                for (std::uint64_t z = 0; z < 2; ++z)
                    for (std::uint64_t q = 0; q < 2; ++q)
                        for (std::uint64_t m = 0; m < 6; ++m) {
                            field->valueAt(q, m, x, y, z) = u[m] * double(q + 1);
                            auxiliary->valueAt(q, m, x, y, z) = a[m] * double(2 - q);
                        }
        field->forwardFFT();
        auxiliary->forwardFFT();
        if (auto* twin = dynamic_cast<PolarizationEigenstrainImage*>(field.get()))
            twin->setAuxiliaryField(auxiliary);
        // C0 v or S0 v of the positive reference medium.
        const auto referenceOf = [&](const std::array<double, 6>& v) {
            std::array<double, 6> out{};
            const double trace = v[0] + v[1] + v[2];
            const double nu = r.lambda0 / (2 * r.mu0 * (3 * r.lambda0 + 2 * r.mu0));
            for (std::size_t m = 0; m < 6; ++m) {
                if (c.reference == 1)
                    out[m] = m < 3 ? r.lambda0 * trace + 2 * r.mu0 * v[m] : r.mu0 * v[m];
                if (c.reference == 2)
                    out[m] = m < 3 ? v[m] / (2 * r.mu0) - nu * trace : v[m] / r.mu0;
            }
            return out;
        };
        const std::vector<double> means = field->readMacroscopicLoad(setup.grid.context, load);
        ASSERT_EQ(means.size(), 12u);
        const double beta = setup.keywords->getBeta();
        for (std::uint64_t q = 0; q < 2; ++q) {
            std::array<double, 6> own{}, e{}, difference{};
            for (std::size_t m = 0; m < 6; ++m) {
                own[m] = u[m] * double(q + 1);
                e[m] = load[m];
                difference[m] = load[m] - own[m];
            }
            const std::array<double, 6> reflected = referenceOf(e), coupled = referenceOf(difference);
            for (std::uint64_t m = 0; m < 6; ++m) {
                double expected = load[m];
                if (c.reference != 0)
                    expected = c.general ? a[m] * double(2 - q) - beta * coupled[m] : own[m] + 2 * reflected[m];
                EXPECT_NEAR(means[6 * q + m], expected, 1e-14) << q << " " << m;
            }
        }
    }
}

using Vector6 = Eigen::Matrix<double, 6, 1>;

Matrix6 isotropicVoigt(double lambda, double mu)
{
    Matrix6 m = Matrix6::Zero();
    m.topLeftCorner<3, 3>().setConstant(lambda);
    for (int k = 0; k < 3; ++k) {
        m(k, k) += 2 * mu;
        m(k + 3, k + 3) = mu;
    }
    return m;
}

// The averages a twin gives as a solution field: the solution quantity and
// its dual over the cell and per colour, in the global frame; a second call
// reads the solution back first, so it answers the same.
TEST(PolarizationFieldTest, AveragesOfTheSolutionQuantityAndItsDual)
{
    const Isotropic phase{1.0, 0.3};
    const std::array<double, 6> eps{0.01, -0.002, 0.003, 0.004, -0.005, 0.006};
    const double trace = eps[0] + eps[1] + eps[2];
    std::array<double, 6> sigma{};
    for (std::size_t m = 0; m < 6; ++m)
        sigma[m] = m < 3 ? phase.lambda() * trace + 2 * phase.mu() * eps[m] : phase.mu() * eps[m];
    for (const bool polarization : {true, false}) {
        SCOPED_TRACE(polarization ? "polarization" : "eigenstrain");
        PolarizationSetup setup(polarization ? kPolarization : kEigenstrain, 2, 2, 1, {phase});
        setup.grid.context.voxelCounts = {4};
        const ReferenceMaterial& r = setup.grid.context.reference;
        const Matrix6 c0 = isotropicVoigt(r.lambda0, r.mu0);
        const Vector6 e = Eigen::Map<const Vector6>(eps.data()), t = Eigen::Map<const Vector6>(sigma.data());
        const Vector6 value = polarization ? Vector6(t + c0 * e) : Vector6(e + c0.inverse() * t);
        std::unique_ptr<ElasticityHyperelasticityImage> field = setup.field();
        for (std::uint64_t x = 0; x < 2; ++x)
            for (std::uint64_t y = 0; y < 2; ++y)
                for (std::uint64_t m = 0; m < 6; ++m)
                    field->valueAt(0, m, x, y, 0) = value(Eigen::Index(m));
        const std::string stepFile = polarization ? "averagesP.zuz" : "averagesE.zuz";
        field->setStepFile(stepFile, true);
        const std::array<double, 6>& solution = polarization ? eps : sigma;
        const std::array<double, 6>& dual = polarization ? sigma : eps;
        for (int call = 0; call < 2; ++call) {
            SCOPED_TRACE(call);
            const StrainStressAverages a =
                static_cast<ElasticityImage&>(*field).computeAverageStrainStress(setup.grid.context, *setup.keywords, nullptr);
            ASSERT_EQ(a.primaryByColour.size(), 1u);
            ASSERT_EQ(a.dualByColour.size(), 1u);
            for (std::size_t m = 0; m < 6; ++m) {
                EXPECT_NEAR(a.primary[m], solution[m], 1e-14) << m;
                EXPECT_NEAR(a.dual[m], dual[m], 1e-14) << m;
                EXPECT_NEAR(a.primaryByColour[0][m], solution[m], 1e-14) << m;
                EXPECT_NEAR(a.dualByColour[0][m], dual[m], 1e-14) << m;
            }
            EXPECT_EQ(field->getStateCode(), SolutionBufferState::Derived);
        }
        std::filesystem::remove(stepFile);
    }
}

// The bounds of both twins for layers of two isotropic phases (volume
// fractions 1/4 and 3/4): the Voigt bound is f0 C0 + f1 C1 and the Reuss
// bound's compliance f0 S0 + f1 S1, with S the closed-form isotropic
// compliance (engineering shears); a soft phase gives a zero compliance, a
// rigid one a zero stiffness.
TEST(PolarizationFieldTest, BoundsAreTheVolumeAveragesOfThePhases)
{
    const Isotropic phases[2] = {{10.0, 0.2}, {2.0, 0.35}};
    const double f[2] = {0.25, 0.75};
    const auto compliance = [](const Isotropic& p) {
        Matrix6 s = Matrix6::Zero();
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b)
                s(a, b) = a == b ? 1 / p.e : -p.nu / p.e;
            s(a + 3, a + 3) = 2 * (1 + p.nu) / p.e;
        }
        return s;
    };
    const Matrix6 reuss = f[0] * compliance(phases[0]) + f[1] * compliance(phases[1]);
    const Matrix6 voigt = f[0] * isotropicVoigt(phases[0].lambda(), phases[0].mu()) +
                          f[1] * isotropicVoigt(phases[1].lambda(), phases[1].mu());
    for (const bool polarization : {true, false}) {
        SCOPED_TRACE(polarization ? "polarization" : "eigenstrain");
        PolarizationSetup setup(polarization ? kPolarization : kEigenstrain, 4, 2, 1, {phases[0], phases[1]});
        layerAlongX(setup.grid, 1);
        setup.grid.context.voxelCounts = {2, 6};
        auto field = setup.field(), previous = setup.field();
        const Voigt6x6 c = field->getCVoigtAverage(*previous, setup.grid.context);
        const Voigt6x6 s = field->getCVoigtInverseAverage(*previous, setup.grid.context);
        for (int a = 0; a < 6; ++a)
            for (int b = 0; b < 6; ++b) {
                EXPECT_NEAR(s(a, b), reuss(a, b), 1e-14) << a << " " << b;
                EXPECT_NEAR(c(a, b), voigt(a, b), 1e-12) << a << " " << b;
            }
        SoftMaterial soft;
        setup.grid.context.lawStorage[1].law = &soft;
        EXPECT_EQ(field->getCVoigtInverseAverage(*previous, setup.grid.context), Voigt6x6::Zero());
        RigidMaterial rigid;
        setup.grid.context.lawStorage[1].law = &rigid;
        EXPECT_EQ(field->getCVoigtAverage(*previous, setup.grid.context), Voigt6x6::Zero());
    }
}

// The displacement is that of the solution's strain in every formulation: a
// uniform strain held as the formulation's unknown integrates to the mean
// strain, the step's pending save is written before the buffer is spoilt,
// and the solution comes back from it afterwards.
TEST(PolarizationFieldTest, DisplacementIsThatOfTheStrainOfEveryFormulation)
{
    const Isotropic phase{1.0, 0.3};
    const Vector6 eps = (Vector6() << 0.01, -0.002, 0.003, 0.004, -0.005, 0.006).finished();
    const Matrix6 c = isotropicVoigt(phase.lambda(), phase.mu());
    const Vector6 sigma = c * eps;
    for (const char* formulation : {"Strain", "Stress", "Polarization", "Eigenstrain"}) {
        SCOPED_TRACE(formulation);
        const std::string f = formulation;
        const std::string keys = f == "Polarization"  ? kPolarization
                                 : f == "Eigenstrain" ? kEigenstrain
                                                      : "input:ProblemFormulation " + f + "\n";
        PolarizationSetup setup(keys, 4, 2, 2, {phase});
        setup.grid.context.lengths = kernels::VoxelLengths{{1.0, 0.5, 2.0}};
        const ReferenceMaterial& r = setup.grid.context.reference;
        const Matrix6 c0 = isotropicVoigt(r.lambda0, r.mu0);
        const Vector6 value = f == "Strain"         ? eps
                              : f == "Stress"       ? sigma
                              : f == "Polarization" ? Vector6(sigma + c0 * eps)
                                                    : Vector6(eps + c0.inverse() * sigma);
        const auto rule = std::make_shared<QuadratureRule>();
        const std::shared_ptr<ElasticityHyperelasticityImage> field = createSolutionField(f, 4, 2, 2, rule, rule, "E");
        field->createPlans("Estimate");
        for (std::uint64_t x = 0; x < 4; ++x)
            for (std::uint64_t y = 0; y < 2; ++y)
                for (std::uint64_t z = 0; z < 2; ++z)
                    for (std::uint64_t m = 0; m < 6; ++m)
                        field->valueAt(0, m, x, y, z) = value(Eigen::Index(m));
        const std::vector<double> solution(field->data(), field->data() + field->size());
        const std::string stepFile = "displacement" + f + ".zuz";
        field->setStepFile(stepFile, false);
        auto& small = dynamic_cast<ElasticityImage&>(*field);
        const std::array<double, 6> mean = small.computeDisplacement("Average", {}, setup.grid.context);
        for (std::size_t m = 0; m < 6; ++m)
            EXPECT_NEAR(mean[m], eps(Eigen::Index(m)), 1e-14) << m;
        EXPECT_EQ(field->getStateCode(), SolutionBufferState::Displacement);
        EXPECT_EQ(small.computeDisplacement("Average", {}, setup.grid.context), mean);
        EXPECT_FALSE(field->stepSavePending());
        field->ensureSolutionInBuffer();
        EXPECT_EQ(std::vector<double>(field->data(), field->data() + field->size()), solution);
        std::filesystem::remove(stepFile);
    }
}

// An isotropic law whose answer with a history adds kappa times the
// previous value: what reaches it as history is seen in its answer.
class HistoryReadingIsotropic : public IsotropicLinearElasticMaterial
{
public:
    explicit HistoryReadingIsotropic(double kappa)
        : m_kappa(kappa)
    {}
    using IsotropicLinearElasticMaterial::EPolarization;
    using IsotropicLinearElasticMaterial::SEigenstrain;
    void EPolarization(const Reference& context, const Reference& reference, Index q, Index x, Index y, Index z,
                       const VoigtVector& tauRef, const VoigtVector& tau, VoigtVector& out) override
    {
        IsotropicLinearElasticMaterial::EPolarization(context, reference, q, x, y, z, tauRef, tau, out);
        out += m_kappa * tauRef;
    }
    void SEigenstrain(const Reference& context, const Reference& reference, Index q, Index x, Index y, Index z,
                      const VoigtVector& etaRef, const VoigtVector& eta, VoigtVector& out) override
    {
        IsotropicLinearElasticMaterial::SEigenstrain(context, reference, q, x, y, z, etaRef, eta, out);
        out += m_kappa * etaRef;
    }

private:
    double m_kappa;
};

// The averages convert the unknown with the previous step's field as the
// laws' history: the solution quantity y(n; p) and the dual R y + n.
TEST(PolarizationFieldTest, AveragesTakeThePreviousFieldAsTheLawsHistory)
{
    const Isotropic phase{1.0, 0.3};
    const double kappa = 0.25;
    for (const bool polarization : {true, false}) {
        SCOPED_TRACE(polarization ? "polarization" : "eigenstrain");
        PolarizationSetup setup(polarization ? kPolarization : kEigenstrain, 2, 2, 1, {phase});
        auto law = std::make_unique<HistoryReadingIsotropic>(kappa);
        law->setLameParameters(phase.lambda(), phase.mu());
        setup.grid.laws[0] = std::move(law);
        setup.grid.context.lawStorage[0].law = setup.grid.laws[0].get();
        setup.grid.context.voxelCounts = {4};
        std::unique_ptr<ElasticityHyperelasticityImage> field = setup.field(), previous = setup.field();
        for (std::uint64_t x = 0; x < 2; ++x)
            for (std::uint64_t y = 0; y < 2; ++y)
                for (std::uint64_t m = 0; m < 6; ++m) {
                    field->valueAt(0, m, x, y, 0) = 0.01 * double(m + 1);
                    previous->valueAt(0, m, x, y, 0) = 0.002 * double(m + 1) - 0.005;
                }
        auto& twin = dynamic_cast<PolarizationEigenstrainImage&>(*field);
        const IsotropicLinearElasticMaterial& reference = twin.handOverReference(setup.grid.context);
        const Matrix6 r = polarization ? reference.getCVoigt().entries() : reference.getCVoigtInverse().entries();
        Vector6 n, p;
        for (int m = 0; m < 6; ++m) {
            n(m) = 0.01 * double(m + 1);
            p(m) = 0.002 * double(m + 1) - 0.005;
        }
        const std::string stepFile = polarization ? "historyP.zuz" : "historyE.zuz";
        field->setStepFile(stepFile, true);
        const StrainStressAverages a = static_cast<ElasticityImage&>(*field).computeAverageStrainStress(
            setup.grid.context, *setup.keywords, previous.get());
        // The same law without the history term gives y(n).
        VoigtVector y0;
        IsotropicLinearElasticMaterial plainLaw;
        plainLaw.setLameParameters(phase.lambda(), phase.mu());
        plainLaw.setReferenceMaterial(reference);
        if (polarization)
            plainLaw.EPolarization(reference, 0, 0, 0, 0, VoigtVector(n), y0);
        else
            plainLaw.SEigenstrain(reference, 0, 0, 0, 0, VoigtVector(n), y0);
        const Vector6 y = Vector6(y0) + kappa * p;
        const Vector6 dual = r * y + n;
        for (std::size_t m = 0; m < 6; ++m) {
            EXPECT_NEAR(a.primary[m], y(Eigen::Index(m)), 1e-14) << m;
            EXPECT_NEAR(a.dual[m], dual(Eigen::Index(m)), 1e-14) << m;
        }
        std::filesystem::remove(stepFile);
    }
}

// An isotropic law whose answer, one-state or from a previous value, adds
// kappa times the squares of the value's components: nonlinear, its
// increment form about zero is the linear law's.
class SquaringIsotropic : public IsotropicLinearElasticMaterial
{
public:
    explicit SquaringIsotropic(double kappa)
        : m_kappa(kappa)
    {}
    using IsotropicLinearElasticMaterial::EPolarization;
    using IsotropicLinearElasticMaterial::SEigenstrain;
    void EPolarization(const Reference& reference, Index q, Index x, Index y, Index z, const VoigtVector& tau,
                       VoigtVector& out) override
    {
        IsotropicLinearElasticMaterial::EPolarization(reference, q, x, y, z, tau, out);
        out += m_kappa * VoigtVector(tau.cwiseProduct(tau));
    }
    void SEigenstrain(const Reference& reference, Index q, Index x, Index y, Index z, const VoigtVector& eta,
                      VoigtVector& out) override
    {
        IsotropicLinearElasticMaterial::SEigenstrain(reference, q, x, y, z, eta, out);
        out += m_kappa * VoigtVector(eta.cwiseProduct(eta));
    }
    void EPolarization(const Reference&, const Reference& reference, Index q, Index x, Index y, Index z,
                       const VoigtVector&, const VoigtVector& tau, const VoigtVector& dTau, VoigtVector& out) override
    {
        IsotropicLinearElasticMaterial::EPolarization(reference, q, x, y, z, VoigtVector(tau + dTau), out);
    }
    void SEigenstrain(const Reference&, const Reference& reference, Index q, Index x, Index y, Index z,
                      const VoigtVector&, const VoigtVector& eta, const VoigtVector& dEta, VoigtVector& out) override
    {
        IsotropicLinearElasticMaterial::SEigenstrain(reference, q, x, y, z, VoigtVector(eta + dEta), out);
    }

private:
    double m_kappa;
};

// The Stress measure from a previous field of zeros (or none): the law's own answer
// y(n) + kappa n.n, or with the linearised-law flag its increment form
// about zero, the linear y(n). The polarization measures its dual R y + n,
// the eigenstrain its response.
TEST(PolarizationFieldTest, StressMeasureOfTheLinearisedLawsExpandsAboutThePreviousField)
{
    const Isotropic phase{1.0, 0.3};
    const double kappa = 40.0;
    for (const bool polarization : {true, false}) {
        SCOPED_TRACE(polarization ? "polarization" : "eigenstrain");
        PolarizationSetup setup(polarization ? kPolarization : kEigenstrain, 2, 2, 1, {phase});
        auto law = std::make_unique<SquaringIsotropic>(kappa);
        law->setLameParameters(phase.lambda(), phase.mu());
        setup.grid.laws[0] = std::move(law);
        setup.grid.context.lawStorage[0].law = setup.grid.laws[0].get();
        std::unique_ptr<ElasticityHyperelasticityImage> field = setup.field(), previous = setup.field();
        previous->assignScalar(0.0);
        Vector6 n;
        for (int m = 0; m < 6; ++m)
            n(m) = 0.01 * double(m + 1);
        for (std::uint64_t x = 0; x < 2; ++x)
            for (std::uint64_t y = 0; y < 2; ++y)
                for (std::uint64_t m = 0; m < 6; ++m)
                    field->valueAt(0, m, x, y, 0) = n(Eigen::Index(m));
        auto& twin = dynamic_cast<PolarizationEigenstrainImage&>(*field);
        const IsotropicLinearElasticMaterial& reference = twin.handOverReference(setup.grid.context);
        const Matrix6 r = polarization ? reference.getCVoigt().entries() : reference.getCVoigtInverse().entries();
        VoigtVector y0;
        IsotropicLinearElasticMaterial plainLaw;
        plainLaw.setLameParameters(phase.lambda(), phase.mu());
        plainLaw.setReferenceMaterial(reference);
        if (polarization)
            plainLaw.EPolarization(reference, 0, 0, 0, 0, VoigtVector(n), y0);
        else
            plainLaw.SEigenstrain(reference, 0, 0, 0, 0, VoigtVector(n), y0);
        const auto measureOf = [&](const Vector6& y) {
            return 4 * (polarization ? Vector6(r * y + n) : y).squaredNorm();
        };
        const double tangent = measureOf(Vector6(y0));
        const double own = measureOf(Vector6(Vector6(y0) + kappa * Vector6(n.cwiseProduct(n))));
        ASSERT_GT(std::fabs(own - tangent), 1e-3 * tangent);
        const SchemeContext& c = setup.grid.context;
        EXPECT_NEAR(field->stressConvergenceMeasureFrom(c, previous.get(), true), tangent, 1e-12 * tangent);
        EXPECT_NEAR(field->stressConvergenceMeasureFrom(c, previous.get(), false), own, 1e-12 * own);
        // Without a previous step the zeros stand for it, the flag as given.
        EXPECT_NEAR(field->stressConvergenceMeasureFrom(c, nullptr, true), tangent, 1e-12 * tangent);
        EXPECT_NEAR(field->stressConvergenceMeasureFrom(c, nullptr, false), own, 1e-12 * own);
    }
}

// An isotropic law with the free strain alpha dT on the normal components.
class ExpandingIsotropic : public IsotropicLinearElasticMaterial
{
public:
    explicit ExpandingIsotropic(double alpha)
        : m_alpha(alpha)
    {}
    using DiscretizedElasticMaterial::thermalStrain;
    bool hasThermalExpansion() const override { return m_alpha != 0.0; }
    void thermalStrain(Index, Index, Index, Index, double T, VoigtVector& out) override
    {
        out.setZero();
        for (int m = 0; m < 3; ++m)
            out(m) = m_alpha * T;
    }

private:
    double m_alpha;
};

// The point operations against the closed forms of one isotropic phase
// (E 1, nu 0.3), with and without thermal expansion: a polarization x =
// sigma + C0 eps with sigma = C (eps - t) has the strain (C + C0)^-1 (x + C t)
// and the stress C (eps - t); an eigenstrain x = eps + S0 sigma with eps =
// S sigma + t has the stress (S + S0)^-1 (x - t) and the strain S sigma + t.
// The laws see the negated reference, R = -C0 (resp. -S0).
TEST(PolarizationFieldTest, PointOperationsFollowTheClosedForms)
{
    const Isotropic phase{1.0, 0.3};
    Vector6 x, p, d;
    x << 0.02, -0.01, 0.004, 0.006, -0.003, 0.005;
    p << -0.004, 0.003, 0.001, -0.002, 0.007, 0.001;
    d << 0.001, 0.002, -0.003, 0.0005, 0.004, -0.001;
    for (const char* keys : {kPolarization, kEigenstrain})
        for (const double alpha : {0.0, 0.02}) {
            SCOPED_TRACE(std::string(keys) + " alpha " + std::to_string(alpha));
            PolarizationSetup setup(keys, 2, 1, 1, {phase});
            setup.grid.laws[0] = std::make_unique<ExpandingIsotropic>(alpha);
            setup.grid.laws[0]->setLameParameters(phase.lambda(), phase.mu());
            setup.grid.context.presentColours.clear();
            setup.grid.finish(*setup.keywords);
            const bool polarization = std::string(keys) == kPolarization;
            setup.grid.context.strainBased = polarization;
            std::ostringstream quiet;
            setupPolarizationReferenceMaterial(setup.grid.context, *setup.keywords, quiet);
            const ReferenceMaterial& r = setup.grid.context.reference;
            const double dT = 1.5;
            auto field = setup.field();
            auto& twin = dynamic_cast<PolarizationEigenstrainImage&>(*field);
            twin.setTemperatureChanges(0.0, dT);
            const auto& reference = twin.handOverReference(setup.grid.context);

            const Matrix6 c = isotropicVoigt(phase.lambda(), phase.mu()), c0 = isotropicVoigt(r.lambda0, r.mu0);
            const Matrix6 s = c.inverse(), s0 = c0.inverse();
            const Matrix6 rr = polarization ? Matrix6(-c0) : Matrix6(-s0);
            Vector6 t = Vector6::Zero();
            t.head<3>().setConstant(alpha * dT);
            // The response and the dual value of a value v.
            const auto response = [&](const Vector6& v) -> Vector6 {
                return polarization ? Vector6((c + c0).inverse() * (v + c * t)) : Vector6((s + s0).inverse() * (v - t));
            };
            const auto dual = [&](const Vector6& v) -> Vector6 {
                const Vector6 y = response(v);
                return polarization ? Vector6(c * (y - t)) : Vector6(s * y + t);
            };
            PolarizationEigenstrainImage::PointSite site;
            site.material = setup.grid.laws[0].get();
            site.i = 1;
            Vector6 out;
            const auto near = [](const Vector6& a, const Vector6& b) { return (a - b).lpNorm<Eigen::Infinity>(); };

            twin.pointResponse(reference, site, x.data(), out.data());
            EXPECT_LT(near(out, response(x)), 1e-14);
            twin.pointDualValue(reference, site, x.data(), out.data());
            EXPECT_LT(near(out, dual(x)), 1e-14);
            twin.pointReflectedValue(reference, site, x.data(), out.data());
            EXPECT_LT(near(out, Vector6(2 * rr * response(x) + x)), 1e-14);
            twin.referenceTensorProduct(reference, x.data(), out.data());
            EXPECT_LT(near(out, Vector6(rr * x)), 1e-15);

            // A linear law keeps no history: from a previous value, linearised
            // or not, it answers for the new value alone.
            for (const bool linearise : {false, true}) {
                twin.pointResponseFromPrevious(reference, reference, site, p.data(), x.data(), out.data(), linearise);
                EXPECT_LT(near(out, response(x)), 1e-14) << linearise;
                twin.pointDualValueFromPrevious(reference, reference, site, p.data(), x.data(), out.data(),
                                                linearise);
                EXPECT_LT(near(out, dual(x)), 1e-14) << linearise;
                twin.pointReflectedValueFromPrevious(reference, reference, site, p.data(), x.data(), out.data(),
                                                     linearise);
                EXPECT_LT(near(out, Vector6(2 * rr * response(x) + x)), 1e-14) << linearise;
            }
            // Through an increment d at the current value x: the response of
            // x + d; the dual adds x, the reflection x + d.
            twin.pointResponseToIncrement(reference, reference, site, p.data(), x.data(), d.data(), out.data());
            EXPECT_LT(near(out, response(x + d)), 1e-14);
            twin.pointDualValueToIncrement(reference, reference, site, p.data(), x.data(), d.data(), out.data());
            EXPECT_LT(near(out, Vector6(rr * response(x + d) + x)), 1e-14);
            twin.pointReflectedValueToIncrement(reference, reference, site, p.data(), x.data(), d.data(),
                                                out.data());
            EXPECT_LT(near(out, Vector6(2 * rr * response(x + d) + x + d)), 1e-14);

            // Without expansion the temperature change is not read.
            twin.setTemperatureChanges(0.0, 0.0);
            twin.pointResponse(reference, site, x.data(), out.data());
            EXPECT_EQ(near(out, response(x)) < 1e-14, alpha == 0.0);

            // A colour without a law has no response.
            site.material = nullptr;
            out.setConstant(7.0);
            twin.pointResponse(reference, site, x.data(), out.data());
            EXPECT_EQ(out, Vector6::Zero());
        }
}

// The twins' increment is the stress-type value of the laws' expansion at
// every point, here of an expanding law (E 1, nu 0.3, alpha 0.02) heated by
// 1.5, t = alpha dT on the normals, at base values c with increments d. A
// polarization c + d = sigma + C0 eps with sigma = C (eps - t) has the strain
// eps: the polarization twin answers its dual value R eps + c = c - C0 eps.
// An eigenstrain c + d = eps + S0 sigma with eps = S sigma + t has the stress
// sigma, the eigenstrain twin's answer. A linear law reads no history.
TEST(PolarizationFieldTest, IncrementOfTheTwinsIsTheStressTypeValueOfTheExpansion)
{
    const Isotropic phase{1.0, 0.3};
    const double alpha = 0.02, dT = 1.5;
    Vector6 state, d;
    state << 0.01, -0.004, 0.002, 0.003, -0.001, 0.0015;
    d << 0.001, 0.002, -0.003, 0.0005, 0.004, -0.001;
    for (const char* keys : {kPolarization, kEigenstrain}) {
        SCOPED_TRACE(keys);
        PolarizationSetup setup(keys, 2, 1, 1, {phase});
        setup.grid.laws[0] = std::make_unique<ExpandingIsotropic>(alpha);
        setup.grid.laws[0]->setLameParameters(phase.lambda(), phase.mu());
        setup.grid.context.presentColours.clear();
        setup.grid.finish(*setup.keywords);
        const bool polarization = std::string(keys) == kPolarization;
        setup.grid.context.strainBased = polarization;
        std::ostringstream quiet;
        setupPolarizationReferenceMaterial(setup.grid.context, *setup.keywords, quiet);
        const ReferenceMaterial& r = setup.grid.context.reference;
        const Matrix6 c = isotropicVoigt(phase.lambda(), phase.mu()), c0 = isotropicVoigt(r.lambda0, r.mu0);
        Vector6 t = Vector6::Zero();
        t.head<3>().setConstant(alpha * dT);

        auto increment = setup.field(), base = setup.field(), previous = setup.field();
        std::vector<Vector6> expected;
        for (std::uint64_t x = 0; x < 2; ++x) {
            // The strain (polarization) or the stress (eigenstrain) of c + d.
            const Vector6 e = state * double(x + 1);
            const Vector6 total = polarization ? Vector6(c * (e - t) + c0 * e)
                                               : Vector6(c.inverse() * e + t + c0.inverse() * e);
            const Vector6 at = total - d;
            for (std::uint64_t m = 0; m < 6; ++m) {
                increment->valueAt(0, m, x, 0, 0) = d(Eigen::Index(m));
                base->valueAt(0, m, x, 0, 0) = at(Eigen::Index(m));
                previous->valueAt(0, m, x, 0, 0) = 0.3 * double(m + 1);
            }
            expected.push_back(polarization ? Vector6(at - c0 * e) : e);
        }
        dynamic_cast<PolarizationEigenstrainImage&>(*increment).setTemperatureChanges(0.0, dT);
        // The increments are saved first when their save is pending.
        const std::string stepFile = polarization ? "twinStepP.zuz" : "twinStepE.zuz";
        increment->setStepFile(stepFile, false);
        increment->applyIncrementalMaterialLaw(setup.grid.context, previous.get(), *base);
        EXPECT_FALSE(increment->stepSavePending());
        EXPECT_TRUE(std::filesystem::exists(stepFile));
        EXPECT_EQ(increment->getStateCode(), SolutionBufferState::Derived);
        for (std::uint64_t x = 0; x < 2; ++x)
            for (std::uint64_t m = 0; m < 6; ++m)
                EXPECT_NEAR(increment->valueAt(0, m, x, 0, 0), expected[x](Eigen::Index(m)), 1e-14) << x << " " << m;
    }
}

// The dual value of one point of the strain and stress fields is taken at
// the step's temperature change, as their steps take it: sigma = C (eps - t)
// of a strain, eps = S sigma + t of a stress, t = alpha dT on the normals.
TEST(PolarizationFieldTest, StrainAndStressFieldsGiveTheirDualAtTheStepTemperature)
{
    const Isotropic phase{1.0, 0.3};
    const double alpha = 0.02, dT = 1.5;
    Vector6 v;
    v << 0.02, -0.01, 0.004, 0.006, -0.003, 0.005;
    for (const char* formulation : {"Strain", "Stress"}) {
        SCOPED_TRACE(formulation);
        const std::string f = formulation;
        const auto keywords = keywordsOf("input:ProblemFormulation " + f + "\ninput:PrimaryUnknown " + f + "\n");
        SchemeGrid grid(2, 1, 1);
        grid.laws.push_back(std::make_unique<ExpandingIsotropic>(alpha));
        grid.laws[0]->setLameParameters(phase.lambda(), phase.mu());
        grid.finish(*keywords);
        const auto rule = std::make_shared<QuadratureRule>();
        const std::shared_ptr<ElasticityHyperelasticityImage> field = createSolutionField(f, 2, 1, 1, rule, rule, "E");
        auto& small = dynamic_cast<ElasticityImage&>(*field);
        const Matrix6 c = isotropicVoigt(phase.lambda(), phase.mu());
        Vector6 t = Vector6::Zero();
        for (const double temperature : {0.0, dT}) {
            field->updateElasticity(0.0, temperature);
            t.head<3>().setConstant(alpha * temperature);
            const Vector6 expected = f == "Strain" ? Vector6(c * (v - t)) : Vector6(c.inverse() * v + t);
            Vector6 out;
            small.voxelDualValue(grid.context, 0, 1, 0, 0, v.data(), out.data());
            EXPECT_LT((out - expected).lpNorm<Eigen::Infinity>(), 1e-15) << temperature;
        }
    }
}

// The body force's terms, from the strain e_f it causes in the reference
// medium: the default scheme adds -2 C0 e_f to the polarization's and
// -2 R (C0 e_f) = 2 e_f to the eigenstrain's coefficients, the zero
// frequency left to the mean rule (so back in real space the voxels gain
// the term less its mean); the general scheme adds the force's strain e_f,
// resp. minus its stress C0 e_f, to the responses. The default scheme's
// term under the general scheme (whose term is on the responses) ends the
// run.
TEST(PolarizationFieldTest, BodyForceTermsOfBothTwins)
{
    const Isotropic phase{1.0, 0.3};
    const std::string general = "input:Solution:Alpha 1\ninput:Solution:Beta -1\n";
    Vector6 e;
    e << 0.001, -0.002, 0.0005, 0.0003, -0.0004, 0.0007;
    struct Case
    {
        std::string keys;
        bool polarization, defaultScheme;
    };
    const Case cases[] = {{kPolarization, true, true},
                          {kEigenstrain, false, true},
                          {general + kPolarization, true, false},
                          {general + kEigenstrain, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const PolarizationSetup setup(c.keys, 2, 2, 2, {phase});
        const ReferenceMaterial& r = setup.grid.context.reference;
        const Matrix6 c0 = isotropicVoigt(r.lambda0, r.mu0);
        ASSERT_GT(r.mu0, 0.0);
        auto field = setup.field();
        auto& twin = dynamic_cast<PolarizationEigenstrainImage&>(*field);
        FFTImage strain(6, 2, 2, 2, "strain");
        // A different value in every voxel, to see each voxel take its own.
        for (std::uint64_t x = 0; x < 2; ++x)
            for (std::uint64_t y = 0; y < 2; ++y)
                for (std::uint64_t z = 0; z < 2; ++z)
                    for (int m = 0; m < 6; ++m) {
                        strain.fieldView().point(x, y, z, 0)[m] = double(1 + x + 2 * y + 4 * z) * e(m);
                        field->valueAt(0, std::uint64_t(m), x, y, z) = 0.1 * m;
                    }
        if (c.defaultScheme) {
            field->forwardFFT();
            twin.addExternalForce(setup.grid.context, strain);
            field->backwardFFT();
        } else {
            twin.addExternalForceGeneral(setup.grid.context, strain);
            try {
                twin.addExternalForce(setup.grid.context, strain);
                ADD_FAILURE() << "the general scheme took the default scheme's term";
            } catch (const FatalInputError& error) {
                EXPECT_EQ(std::string(error.what()),
                          "The external force with input/Alpha and input/Beta other than 2 and -2 is not available yet");
            }
        }
        const Vector6 unit = c.polarization ? (c.defaultScheme ? Vector6(-2.0 * c0 * e) : e)
                                            : (c.defaultScheme ? Vector6(2.0 * e) : Vector6(-c0 * e));
        // The voxels' factors 1 .. 8 have the mean 4.5.
        const double mean = c.defaultScheme ? 4.5 : 0.0;
        double worst = 0.0;
        for (std::uint64_t x = 0; x < 2; ++x)
            for (std::uint64_t y = 0; y < 2; ++y)
                for (std::uint64_t z = 0; z < 2; ++z)
                    for (int m = 0; m < 6; ++m) {
                        const double expected = 0.1 * m + (double(1 + x + 2 * y + 4 * z) - mean) * unit(m);
                        worst = std::max(worst, std::fabs(field->valueAt(0, std::uint64_t(m), x, y, z) - expected));
                    }
        EXPECT_LT(worst, 1e-15);
    }
}

// The passes replace every point by its response, dual value or reflection
// on a two-phase grid, and leave the buffer state and a pending save alone.
TEST(PolarizationFieldTest, PassesReplaceEveryPointByItsPointOperation)
{
    const Isotropic soft{1.0, 0.3}, stiff{10.0, 0.2};
    for (const char* keys : {kPolarization, kEigenstrain}) {
        SCOPED_TRACE(keys);
        PolarizationSetup setup(keys, 4, 2, 2, {soft, stiff});
        layerAlongX(setup.grid, 2);
        const bool polarization = std::string(keys) == kPolarization;
        const ReferenceMaterial& r = setup.grid.context.reference;
        const Matrix6 c0 = isotropicVoigt(r.lambda0, r.mu0);
        const auto fill = [&](ElasticityHyperelasticityImage& f) {
            for (std::uint64_t i = 0; i < 4; ++i)
                for (std::uint64_t j = 0; j < 2; ++j)
                    for (std::uint64_t k = 0; k < 2; ++k)
                        for (std::uint64_t m = 0; m < 6; ++m)
                            f.valueAt(0, m, i, j, k) = 0.01 * double(m + 1) - 0.003 * double(i + 2 * j + 3 * k);
        };
        for (int kind = 0; kind < 3; ++kind) {
            SCOPED_TRACE(kind);
            auto field = setup.field();
            auto& twin = dynamic_cast<PolarizationEigenstrainImage&>(*field);
            fill(*field);
            if (kind == 0)
                twin.responsePass(setup.grid.context);
            else if (kind == 1)
                twin.dualValuePass(setup.grid.context);
            else
                twin.reflectPass(setup.grid.context);
            EXPECT_EQ(field->getStateCode(), SolutionBufferState::Solution);
            for (std::uint64_t i = 0; i < 4; ++i) {
                const Isotropic& phase = setup.grid.at(i, 0, 0) == 0 ? soft : stiff;
                const Matrix6 c = isotropicVoigt(phase.lambda(), phase.mu());
                for (std::uint64_t j = 0; j < 2; ++j)
                    for (std::uint64_t k = 0; k < 2; ++k) {
                        Vector6 v;
                        for (int m = 0; m < 6; ++m)
                            v(m) = 0.01 * double(m + 1) - 0.003 * double(i + 2 * j + 3 * k);
                        const Vector6 y = polarization ? Vector6((c + c0).inverse() * v)
                                                       : Vector6((c.inverse() + c0.inverse()).inverse() * v);
                        const Matrix6 rr = polarization ? Matrix6(-c0) : Matrix6(-c0.inverse());
                        const Vector6 expected = kind == 0 ? y : Vector6(double(kind) * rr * y + v);
                        for (std::uint64_t m = 0; m < 6; ++m)
                            EXPECT_NEAR(field->valueAt(0, m, i, j, k), expected(Eigen::Index(m)), 1e-14)
                                << i << " " << j << " " << k << " " << m;
                    }
            }
        }
    }
}

// The passes with a history and through an increment on a two-phase grid:
// with previous values p, current values c and increments d (this field),
// a linear law answers y(c + d) through the increment, the dual adds R y to
// c, the reflection 2 R y to c + d; from the previous values the reflection
// is 2 R y(n) + n, linearised or not. The buffer state and a pending save
// stay, and a field of another layout is refused.
TEST(PolarizationFieldTest, PassesWithHistoryAndIncrementsFollowTheClosedForms)
{
    const Isotropic soft{1.0, 0.3}, stiff{10.0, 0.2};
    const auto value = [](double scale, std::uint64_t m, std::uint64_t i, std::uint64_t j, std::uint64_t k) {
        return scale * (0.01 * double(m + 1) - 0.003 * double(i + 2 * j + 3 * k)) + 0.001 * double(m * i);
    };
    const auto fill = [&](ElasticityHyperelasticityImage& f, double scale) {
        for (std::uint64_t i = 0; i < 4; ++i)
            for (std::uint64_t j = 0; j < 2; ++j)
                for (std::uint64_t k = 0; k < 2; ++k)
                    for (std::uint64_t m = 0; m < 6; ++m)
                        f.valueAt(0, m, i, j, k) = value(scale, m, i, j, k);
    };
    const auto point = [&](double scale, std::uint64_t i, std::uint64_t j, std::uint64_t k) {
        Vector6 v;
        for (std::uint64_t m = 0; m < 6; ++m)
            v(Eigen::Index(m)) = value(scale, m, i, j, k);
        return v;
    };
    enum Pass { FromPrevious, FromPreviousLinearised, Response, Dual, Reflect };
    for (const char* keys : {kPolarization, kEigenstrain}) {
        SCOPED_TRACE(keys);
        PolarizationSetup setup(keys, 4, 2, 2, {soft, stiff});
        layerAlongX(setup.grid, 2);
        const bool polarization = std::string(keys) == kPolarization;
        const ReferenceMaterial& r = setup.grid.context.reference;
        const Matrix6 c0 = isotropicVoigt(r.lambda0, r.mu0);
        const Matrix6 rr = polarization ? Matrix6(-c0) : Matrix6(-c0.inverse());
        auto previous = setup.field(), current = setup.field();
        fill(*previous, -0.5);
        fill(*current, 1.0);
        for (const Pass pass : {FromPrevious, FromPreviousLinearised, Response, Dual, Reflect})
            for (const bool withPrevious : {true, false}) {
                SCOPED_TRACE(std::to_string(int(pass)) + (withPrevious ? " previous" : " zeros"));
                auto field = setup.field();
                auto& twin = dynamic_cast<PolarizationEigenstrainImage&>(*field);
                fill(*field, 0.3);
                field->setStepFile("step.zuz", false);
                ElasticityHyperelasticityImage* p = withPrevious ? previous.get() : nullptr;
                switch (pass) {
                case FromPrevious: twin.reflectFromPreviousPass(setup.grid.context, p, false); break;
                case FromPreviousLinearised: twin.reflectFromPreviousPass(setup.grid.context, p, true); break;
                case Response: twin.responseToIncrementPass(setup.grid.context, p, *current); break;
                case Dual: twin.dualValueToIncrementPass(setup.grid.context, p, *current); break;
                case Reflect: twin.reflectToIncrementPass(setup.grid.context, p, *current); break;
                }
                EXPECT_EQ(field->getStateCode(), SolutionBufferState::Solution);
                EXPECT_TRUE(field->stepSavePending());
                for (std::uint64_t i = 0; i < 4; ++i) {
                    const Isotropic& phase = setup.grid.at(i, 0, 0) == 0 ? soft : stiff;
                    const Matrix6 c = isotropicVoigt(phase.lambda(), phase.mu());
                    const Matrix6 y = polarization ? Matrix6((c + c0).inverse())
                                                   : Matrix6((c.inverse() + c0.inverse()).inverse());
                    for (std::uint64_t j = 0; j < 2; ++j)
                        for (std::uint64_t k = 0; k < 2; ++k) {
                            const Vector6 d = point(0.3, i, j, k), at = point(1.0, i, j, k);
                            Vector6 expected;
                            if (pass == FromPrevious || pass == FromPreviousLinearised)
                                expected = 2 * rr * y * d + d;
                            else if (pass == Response)
                                expected = y * (at + d);
                            else if (pass == Dual)
                                expected = rr * y * (at + d) + at;
                            else
                                expected = 2 * rr * y * (at + d) + at + d;
                            for (std::uint64_t m = 0; m < 6; ++m)
                                EXPECT_NEAR(field->valueAt(0, m, i, j, k), expected(Eigen::Index(m)), 1e-14)
                                    << i << " " << j << " " << k << " " << m;
                        }
                }
            }
        // The product asked for at a point is the medium's, wherever.
        auto field = setup.field();
        auto& twin = dynamic_cast<PolarizationEigenstrainImage&>(*field);
        const auto& reference = twin.handOverReference(setup.grid.context);
        PolarizationEigenstrainImage::PointSite site;
        site.material = setup.grid.laws[1].get();
        site.i = 3;
        site.l = 0;
        const Vector6 v = point(1.0, 1, 1, 0);
        Vector6 out;
        twin.referenceTensorProductAt(site, reference, v.data(), out.data());
        EXPECT_LT((out - rr * v).lpNorm<Eigen::Infinity>(), 1e-15);

        PolarizationSetup other(keys, 2, 2, 2, {soft});
        auto small = other.field();
        try {
            twin.responseToIncrementPass(setup.grid.context, nullptr, *small);
            ADD_FAILURE() << "a field of another layout was taken";
        } catch (const FatalInputError& e) {
            EXPECT_EQ(std::string(e.what()), "The increment E and the field E need one layout");
        }
    }
}

// The step with the laws' responses relative to a previous field: linear
// laws keep no history, so on a contrast-10 laminate it is the plain step,
// linearised or not, with or without a previous field, in both schemes
// (the general one over two steps, its auxiliary field carried along),
// with or without the context's body force, which the increment step also
// takes as if it were handed to it.
TEST(PolarizationFieldTest, HistoryStepOfLinearLawsIsThePlainStep)
{
    ASSERT_TRUE(initFftThreads());
    const Isotropic soft{1.0, 0.3}, stiff{10.0, 0.2};
    const double load[6] = {0.01, -0.004, 0.002, 0.003, 0.0, -0.001};
    for (const char* formulation : {kPolarization, kEigenstrain})
        for (const char* scheme : {"", "input:Solution:Alpha 1.5\ninput:Solution:Beta -1.5\n"})
            for (const bool withForce : {false, true}) {
                SCOPED_TRACE(std::string(formulation) + scheme + (withForce ? "force" : ""));
                PolarizationSetup setup(std::string(scheme) + formulation, 4, 2, 2, {soft, stiff});
                layerAlongX(setup.grid, 2);
                FFTImage strain(6, 4, 2, 2, "strain");
                for (std::uint64_t n = 0; n < strain.size(); ++n)
                    strain.data()[n] = 0.001 * double(n % 5) - 0.002;
                if (withForce)
                    setup.grid.context.bodyForceStrain = &strain;
                std::mt19937 random(11);
                std::uniform_real_distribution<double> value(-0.02, 0.02);
                auto start = setup.field(), previous = setup.field();
                for (auto* f : {start.get(), previous.get()})
                    for (std::uint64_t n = 0; n < f->size(); ++n)
                        f->data()[n] = value(random);
                auto plain = setup.field();
                plain->copyValuesFrom(*start);
                for (int step = 0; step < 2; ++step)
                    plain->linearSchemeStep(setup.grid.context, load);
                double size = 0.0;
                for (std::uint64_t n = 0; n < plain->size(); ++n)
                    size = std::max(size, std::fabs(plain->data()[n]));
                ASSERT_GT(size, 1e-3);
                for (const bool linearise : {false, true})
                    for (const bool withPrevious : {true, false}) {
                        SCOPED_TRACE(std::to_string(linearise) + std::to_string(withPrevious));
                        auto field = setup.field();
                        field->copyValuesFrom(*start);
                        field->setStepFile("history_step.zuz", true);
                        for (int step = 0; step < 2; ++step)
                            field->nonlinearSchemeStep(setup.grid.context, withPrevious ? previous.get() : nullptr,
                                                       load, linearise);
                        // The field holds the new iterate, no conversion: a
                        // pending update must not bring back the saved one.
                        EXPECT_EQ(field->getStateCode(), SolutionBufferState::Solution);
                        field->applyPendingUpdate();
                        std::filesystem::remove("history_step.zuz");
                        double worst = 0.0;
                        for (std::uint64_t n = 0; n < field->size(); ++n)
                            worst = std::max(worst, std::fabs(field->data()[n] - plain->data()[n]));
                        EXPECT_LT(worst, 1e-13 * size);
                    }
                // The increment step takes the force of the context as the one
                // it is handed.
                if (withForce && scheme[0] == '\0') {
                    auto byContext = setup.field(), handed = setup.field();
                    byContext->copyValuesFrom(*previous);
                    handed->copyValuesFrom(*previous);
                    byContext->linearizedSchemeStep(setup.grid.context, nullptr, *start, load);
                    setup.grid.context.bodyForceStrain = nullptr;
                    dynamic_cast<PolarizationEigenstrainImage&>(*handed)
                        .linearizedSchemeStep(setup.grid.context, nullptr, *start, load, strain);
                    double worst = 0.0;
                    for (std::uint64_t n = 0; n < handed->size(); ++n)
                        worst = std::max(worst, std::fabs(byContext->data()[n] - handed->data()[n]));
                    EXPECT_EQ(worst, 0.0);
                }
            }
}

// The stress measure of a correction d at the current field on a two-phase
// grid: the weighted squares of -C0 (C + C0)^-1 d for the polarization (the
// reference stress of its strain change) and of (S + S0)^-1 d for the
// eigenstrain (its stress change), with or without a previous field.
TEST(PolarizationFieldTest, CorrectionStressMeasureIsThatOfTheStressTypeChange)
{
    const Isotropic soft{1.0, 0.3}, stiff{10.0, 0.2};
    for (const char* keys : {kPolarization, kEigenstrain}) {
        SCOPED_TRACE(keys);
        PolarizationSetup setup(keys, 4, 2, 2, {soft, stiff});
        layerAlongX(setup.grid, 2);
        const bool polarization = std::string(keys) == kPolarization;
        const ReferenceMaterial& r = setup.grid.context.reference;
        const Matrix6 c0 = isotropicVoigt(r.lambda0, r.mu0);
        std::mt19937 random(5);
        std::uniform_real_distribution<double> value(-0.02, 0.02);
        auto correction = setup.field(), current = setup.field(), previous = setup.field();
        for (auto* f : {correction.get(), current.get(), previous.get()})
            for (std::uint64_t n = 0; n < f->size(); ++n)
                f->data()[n] = value(random);
        double expected = 0.0;
        for (std::uint64_t i = 0; i < 4; ++i) {
            const Isotropic& phase = setup.grid.at(i, 0, 0) == 0 ? soft : stiff;
            const Matrix6 c = isotropicVoigt(phase.lambda(), phase.mu());
            const Matrix6 change = polarization ? Matrix6(-c0 * (c + c0).inverse())
                                                : Matrix6((c.inverse() + c0.inverse()).inverse());
            for (std::uint64_t j = 0; j < 2; ++j)
                for (std::uint64_t k = 0; k < 2; ++k) {
                    Vector6 d;
                    for (std::uint64_t m = 0; m < 6; ++m)
                        d(Eigen::Index(m)) = correction->valueAt(0, m, i, j, k);
                    expected += (change * d).squaredNorm();
                }
        }
        ASSERT_GT(expected, 1e-8);
        for (ElasticityHyperelasticityImage* p : {previous.get(), static_cast<ElasticityHyperelasticityImage*>(nullptr)})
            EXPECT_NEAR(correction->linearizedStressConvergenceMeasure(setup.grid.context, p, *current), expected,
                        1e-13 * expected);
    }
}

// A body force with several points per voxel: each point takes its own
// strain of the force, -2 C0 e_l in the default scheme (its fluctuation, on
// the coefficients) and e_l in the general one (there added to the
// responses).
TEST(PolarizationFieldTest, BodyForceTermsTakeEachPointsStrain)
{
    const Isotropic phase{1.0, 0.3};
    const auto rule = std::make_shared<QuadratureRule>(std::vector<double>{0.25, 0.75}, std::vector<double>{0.5, 0.5},
                                                       std::vector<double>{0.5, 0.5}, std::vector<double>{0.5, 0.5});
    for (const bool general : {false, true}) {
        SCOPED_TRACE(general ? "general" : "default");
        const PolarizationSetup setup(std::string(general ? "input:Solution:Alpha 1\ninput:Solution:Beta -1\n" : "") +
                                          kPolarization,
                                      2, 2, 2, {phase});
        PolarizationImage field(2, 2, 2, rule, rule, "E");
        field.createPlans("Estimate");
        FFTImage strain(12, 2, 2, 2, "strain");
        // Point l's strain e_l in voxel (1, 0, 1), twice it elsewhere.
        for (std::uint64_t x = 0; x < 2; ++x)
            for (std::uint64_t y = 0; y < 2; ++y)
                for (std::uint64_t z = 0; z < 2; ++z)
                    for (std::uint64_t m = 0; m < 12; ++m)
                        strain.fieldView().point(x, y, z, 0)[m] =
                            0.001 * double(m + 1) * (x == 1 && y == 0 && z == 1 ? 1.0 : 2.0);
        field.assignScalar(0.0);
        if (general) {
            field.addExternalForceGeneral(setup.grid.context, strain);
        } else {
            field.forwardFFT();
            field.addExternalForce(setup.grid.context, strain);
            field.backwardFFT();
        }
        const ReferenceMaterial& r = setup.grid.context.reference;
        const Matrix6 c0 = isotropicVoigt(r.lambda0, r.mu0);
        for (std::uint64_t l = 0; l < 2; ++l) {
            Vector6 e;
            for (int m = 0; m < 6; ++m)
                e(m) = 0.001 * double(6 * l + std::uint64_t(m) + 1);
            // The default scheme's term less its mean: e_l - 15/8 e_l.
            const Vector6 expected = general ? e : Vector6(-2 * c0 * e * (1.0 - 15.0 / 8.0));
            for (int m = 0; m < 6; ++m)
                EXPECT_NEAR(field.valueAt(l, std::uint64_t(m), 1, 0, 1), expected(m), 1e-15) << l << " " << m;
        }
    }
}

// Random values in every stored double of a field.
void fillRandom(ElasticityHyperelasticityImage& f, unsigned seed, double size)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-size, size);
    for (std::uint64_t n = 0; n < f.size(); ++n)
        f.data()[n] = value(random);
}

double largest(const double* a, std::uint64_t n)
{
    double s = 0.0;
    for (std::uint64_t i = 0; i < n; ++i)
        s = std::max(s, std::fabs(a[i]));
    return s;
}

// The largest |a - (b - c)| over n doubles.
double worstDifference(const double* a, const double* b, const double* c, std::uint64_t n)
{
    double s = 0.0;
    for (std::uint64_t i = 0; i < n; ++i)
        s = std::max(s, std::fabs(a[i] - (b[i] - c[i])));
    return s;
}

// The load-case reset zeroes the field, and its companion only under the
// general scheme of the polarization and eigenstrain formulations: the
// default scheme and the strain formulation leave the companion as it was,
// whatever alpha and beta are.
TEST(PolarizationFieldTest, LoadCaseResetZeroesTheCompanionOfTheGeneralSchemeOnly)
{
    const struct
    {
        std::string keys;
        bool strainField;
        bool companionZeroed;
    } cases[] = {{std::string(kGeneralScheme) + kPolarization, false, true},
                 {std::string(kGeneralScheme) + kEigenstrain, false, true},
                 {kPolarization, false, false},
                 {std::string(kGeneralScheme) + "input:ProblemFormulation Strain\n", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        const auto keywords = keywordsOf(c.keys);
        auto rule = std::make_shared<QuadratureRule>();
        std::unique_ptr<ElasticityImage> field;
        if (c.strainField)
            field = std::make_unique<StrainImage>(2, 2, 2, rule, rule, "E");
        else
            field = std::make_unique<PolarizationImage>(2, 2, 2, rule, rule, "E");
        PolarizationImage companion(2, 2, 2, rule, rule, "EHat");
        field->assignScalar(0.5);
        companion.assignScalar(0.25);
        field->resetForLoadCase(&companion, *keywords);
        EXPECT_EQ(std::vector<double>(field->data(), field->data() + field->size()),
                  std::vector<double>(field->size(), 0.0));
        EXPECT_EQ(std::vector<double>(companion.data(), companion.data() + companion.size()),
                  std::vector<double>(companion.size(), c.companionZeroed ? 0.0 : 0.25));
    }
}

// The increment step of linear laws at a current field c: the laws answer
// c + d through their increment form, so the default step is the plain step
// of c + d under the same load, less c, and the auxiliary field is not
// touched. The general step runs the plain general step of c + d on the sum
// of the two auxiliary fields and takes the current one off again: the
// field is the plain step less the current one's backward transform (c
// itself, c coming out of a general step), the increment's auxiliary field
// the plain one less the current one. Both twins, loads of the solution
// quantity and of the unknown, with and without a previous field and a
// body force (the polarization's), on a contrast-10 laminate; the load, the
// current field and its auxiliary field stay as they were.
TEST(PolarizationFieldTest, IncrementStepIsThePlainStepOfTheSumLessTheCurrentField)
{
    ASSERT_TRUE(initFftThreads());
    const Isotropic soft{1.0, 0.3}, stiff{10.0, 0.2};
    const std::array<double, 6> given{0.01, -0.004, 0.002, 0.003, 0.0, -0.001};
    struct Case
    {
        const char* keys;
        bool polarization;
    };
    const Case cases[] = {
        {kPolarization, true},
        {kEigenstrain, false},
        {"input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Polarization\n", true},
        {"input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Eigenstrain\n", false},
    };
    for (const Case& c : cases)
        for (const bool general : {false, true})
            for (const bool withPrevious : {true, false})
                for (const bool withForce : {false, true}) {
                    if (withForce && !c.polarization)
                        continue;
                    SCOPED_TRACE(std::string(c.keys) + (general ? "general " : "default ") +
                                 (withPrevious ? "previous " : "") + (withForce ? "force" : ""));
                    PolarizationSetup setup(std::string(general ? kGeneralScheme : "") + c.keys, 8, 2, 2,
                                            {soft, stiff});
                    layerAlongX(setup.grid, 4);
                    const SchemeContext& context = setup.grid.context;
                    FFTImage strain(6, 8, 2, 2, "strain");
                    for (std::uint64_t n = 0; n < strain.size(); ++n)
                        strain.data()[n] = 0.001 * double(n % 7) - 0.003;
                    std::array<double, 6> load = given;
                    const auto plainStep = [&](ElasticityHyperelasticityImage& f) {
                        if (withForce)
                            dynamic_cast<PolarizationEigenstrainImage&>(f).linearSchemeStep(context, load.data(),
                                                                                            strain);
                        else
                            f.linearSchemeStep(context, load.data());
                    };
                    auto current = setup.field(), increment = setup.field(), previous = setup.field();
                    fillRandom(*current, 3, 0.02);
                    fillRandom(*increment, 4, 0.01);
                    fillRandom(*previous, 5, 0.02);
                    // Under the general scheme both fields come out of a step,
                    // their auxiliary fields holding their transforms.
                    if (general) {
                        plainStep(*current);
                        plainStep(*increment);
                    }
                    std::shared_ptr<ElasticityHyperelasticityImage> untouched = setup.field();
                    fillRandom(*untouched, 6, 1.0);
                    if (!general)
                        dynamic_cast<PolarizationEigenstrainImage&>(*increment).setAuxiliaryField(untouched);
                    const std::uint64_t n = current->size();
                    const std::vector<double> currentBefore(current->data(), current->data() + n);
                    const std::vector<double> untouchedBefore(untouched->data(), untouched->data() + n);

                    // The plain step of c + d (auxiliary field: their sum).
                    auto sum = setup.field();
                    for (std::uint64_t i = 0; i < n; ++i)
                        sum->data()[i] = current->data()[i] + increment->data()[i];
                    std::vector<double> currentAuxiliary;
                    if (general) {
                        ElasticityHyperelasticityImage& wc = *current->partnerField(context);
                        ElasticityHyperelasticityImage& wd = *increment->partnerField(context);
                        currentAuxiliary.assign(wc.data(), wc.data() + n);
                        ElasticityHyperelasticityImage& w = *sum->partnerField(context);
                        for (std::uint64_t i = 0; i < n; ++i)
                            w.data()[i] = wc.data()[i] + wd.data()[i];
                    }
                    plainStep(*sum);
                    const double size = largest(sum->data(), n);
                    ASSERT_GT(size, 1e-3);

                    ElasticityHyperelasticityImage* p = withPrevious ? previous.get() : nullptr;
                    if (withForce)
                        dynamic_cast<PolarizationEigenstrainImage&>(*increment)
                            .linearizedSchemeStep(context, p, *current, load.data(), strain);
                    else
                        increment->linearizedSchemeStep(context, p, *current, load.data());

                    EXPECT_EQ(load, given);
                    EXPECT_EQ(increment->getStateCode(), SolutionBufferState::Solution);
                    EXPECT_EQ(std::vector<double>(current->data(), current->data() + n), currentBefore);
                    EXPECT_LT(worstDifference(increment->data(), sum->data(), currentBefore.data(), n),
                              1e-12 * size);
                    if (general) {
                        const ElasticityHyperelasticityImage& wc = *current->partnerField(context);
                        EXPECT_EQ(std::vector<double>(wc.data(), wc.data() + n), currentAuxiliary);
                        const ElasticityHyperelasticityImage& wd = *increment->partnerField(context);
                        const ElasticityHyperelasticityImage& w = *sum->partnerField(context);
                        EXPECT_LT(worstDifference(wd.data(), w.data(), currentAuxiliary.data(), n),
                                  1e-12 * largest(w.data(), n));
                    } else {
                        EXPECT_EQ(std::vector<double>(untouched->data(), untouched->data() + n), untouchedBefore);
                    }
                }
}

// The increment steps iterated from a zero increment at a fixed current
// field (the Newton step's Neumann series for linear laws) converge to the
// laminate's exact solution less the current field: on x-layers 4 + 4 the
// in-plane strains are the mean ones, sigma_xx, sigma_xy and sigma_xz are
// uniform, so eps_xx of a layer follows from sigma_xx = (lambda + 2 mu)
// eps_xx + lambda (eps_yy + eps_zz) and the shears from the harmonic mean
// of mu. The polarization is driven by the mean strain, the eigenstrain by
// the mean stress of that solution; both schemes.
TEST(PolarizationFieldTest, IteratedIncrementStepsReachTheLaminateSolution)
{
    ASSERT_TRUE(initFftThreads());
    const Isotropic soft{1.0, 0.3}, stiff{10.0, 0.2};
    const Vector6 mean = (Vector6() << 0.01, 0.003, -0.002, 0.001, -0.002, 0.004).finished();
    // The exact strain and stress of both layers.
    std::array<Vector6, 2> strain, stress;
    {
        const Isotropic phases[2] = {soft, stiff};
        const double inPlane = mean(1) + mean(2);
        const double ms = soft.lambda() + 2 * soft.mu(), mh = stiff.lambda() + 2 * stiff.mu();
        const double exxSoft = (2 * mean(0) * mh + (stiff.lambda() - soft.lambda()) * inPlane) / (ms + mh);
        const double exx[2] = {exxSoft, 2 * mean(0) - exxSoft};
        const double harmonicMu = 2.0 / (1.0 / soft.mu() + 1.0 / stiff.mu());
        for (int l = 0; l < 2; ++l) {
            strain[std::size_t(l)] = mean;
            strain[std::size_t(l)](0) = exx[l];
            strain[std::size_t(l)](4) = mean(4) * harmonicMu / phases[l].mu();
            strain[std::size_t(l)](5) = mean(5) * harmonicMu / phases[l].mu();
            stress[std::size_t(l)] = isotropicVoigt(phases[l].lambda(), phases[l].mu()) * strain[std::size_t(l)];
        }
        ASSERT_NEAR(stress[0](0), stress[1](0), 1e-15);
    }
    const Vector6 meanStress = 0.5 * (stress[0] + stress[1]);
    for (const bool polarization : {true, false})
        for (const bool general : {false, true}) {
            SCOPED_TRACE(std::string(polarization ? "polarization " : "eigenstrain ") + (general ? "general" : ""));
            PolarizationSetup setup(std::string(general ? kGeneralScheme : "") +
                                        (polarization ? kPolarization : kEigenstrain),
                                    8, 2, 2, {soft, stiff});
            layerAlongX(setup.grid, 4);
            const SchemeContext& context = setup.grid.context;
            const Vector6 load = polarization ? mean : meanStress;
            auto current = setup.field(), increment = setup.field();
            fillRandom(*current, 9, 0.02);
            if (general)
                current->linearSchemeStep(context, load.data());
            increment->assignScalar(0.0);
            for (int i = 0; i < 100; ++i)
                increment->linearizedSchemeStep(context, nullptr, *current, load.data());
            increment->addValuesOf(*current);
            auto response = setup.field(), dual = setup.field();
            response->copyValuesFrom(*increment);
            dual->copyValuesFrom(*increment);
            auto& twin = dynamic_cast<PolarizationEigenstrainImage&>(*response);
            twin.responsePass(context);
            dynamic_cast<PolarizationEigenstrainImage&>(*dual).dualValuePass(context);
            // The response is the strain of a polarization, the stress of
            // an eigenstrain; the dual value the other one.
            double worst = 0.0;
            for (std::uint64_t i = 0; i < 8; ++i)
                for (std::uint64_t j = 0; j < 2; ++j)
                    for (std::uint64_t k = 0; k < 2; ++k)
                        for (std::uint64_t m = 0; m < 6; ++m) {
                            const std::size_t layer = i < 4 ? 0 : 1;
                            const double e = strain[layer](Eigen::Index(m)), s = stress[layer](Eigen::Index(m));
                            const double r = response->valueAt(0, m, i, j, k), d = dual->valueAt(0, m, i, j, k);
                            worst = std::max(worst, std::fabs((polarization ? r : d) - e));
                            worst = std::max(worst, std::fabs((polarization ? d : r) - s) / 10.0);
                        }
            EXPECT_LT(worst, 1e-13);
        }
}

// What the increment step refuses: a current field of another layout, a
// current field sharing the increment's auxiliary field in the general
// scheme, and a field without the loaded increment step.
TEST(PolarizationFieldTest, IncrementStepRefusals)
{
    ASSERT_TRUE(initFftThreads());
    const Isotropic phase{1.0, 0.3};
    const double load[6] = {0.01, 0, 0, 0, 0, 0};
    const auto refused = [](const std::function<void()>& run, const std::string& text) {
        try {
            run();
            ADD_FAILURE() << "taken: " << text;
        } catch (const FatalInputError& e) {
            EXPECT_EQ(std::string(e.what()), text);
        }
    };
    PolarizationSetup setup(kPolarization, 4, 2, 2, {phase});
    PolarizationSetup small(kPolarization, 2, 2, 2, {phase});
    auto increment = setup.field(), other = small.field();
    refused([&] { increment->linearizedSchemeStep(setup.grid.context, nullptr, *other, load); },
            "The increment E and the field E need one layout");

    PolarizationSetup general(std::string(kGeneralScheme) + kPolarization, 4, 2, 2, {phase});
    auto current = general.field();
    auto shared = std::shared_ptr<ElasticityHyperelasticityImage>(general.field());
    dynamic_cast<PolarizationEigenstrainImage&>(*increment).setAuxiliaryField(shared);
    dynamic_cast<PolarizationEigenstrainImage&>(*current).setAuxiliaryField(shared);
    refused([&] { increment->linearizedSchemeStep(general.grid.context, nullptr, *current, load); },
            "The increment E needs the field E with an auxiliary field of its own");
}

// The output flags: every component set until the keywords are read; then
// the strain components are the primary block of a strain-type field and
// the dual block of a stress-type one.
TEST(FieldOutputFlagsTest, AllSetUntilTheKeywordsAreRead)
{
    const auto keywords = keywordsOf("output:StrainComponents X Mises\noutput:StressComponents YZ\n"
                                           "output:DisplacementComponents Y\n");
    for (const char* formulation : {"Strain", "Stress", "Polarization", "Eigenstrain", "DeformationGradient"}) {
        SCOPED_TRACE(formulation);
        const auto field = createSolutionField(formulation, 2, 2, 2, nullptr, nullptr, "E");
        const ResultFieldSelection& f = field->outputFlags();
        for (bool b : f.primary)
            EXPECT_TRUE(b);
        for (bool b : f.dual)
            EXPECT_TRUE(b);
        EXPECT_TRUE(f.primaryMises && f.primaryHydrostatic && f.dualMises && f.dualHydrostatic);
        EXPECT_EQ(f.displacement, (std::array<bool, 4>{true, true, true, true}));
        EXPECT_EQ(f.residuum, (std::array<bool, 3>{true, true, true}));
        EXPECT_TRUE(f.internalVariables);
        EXPECT_FALSE(f.volumeInformation || f.normalInformation || f.externalForce);

        field->readOutputFlags(*keywords);
        const std::array<bool, 6> strain{true, false, false, false, false, false};
        const std::array<bool, 6> stress{false, false, false, true, false, false};
        const bool strainType = field->isStrainBased();
        EXPECT_EQ(f.primary, strainType ? strain : stress);
        EXPECT_EQ(f.dual, strainType ? stress : strain);
        EXPECT_EQ(f.primaryMises, strainType);
        EXPECT_EQ(f.dualMises, !strainType);
        EXPECT_FALSE(f.primaryHydrostatic || f.dualHydrostatic);
        EXPECT_EQ(f.displacement, (std::array<bool, 4>{false, true, false, false}));
    }
}

// An isotropic law that keeps what the state sweeps hand it, by voxel x:
// the stored solution, the committed state and the linearisation point.
class RecordingIsotropic : public IsotropicLinearElasticMaterial
{
public:
    struct Call
    {
        Vector6 other, value;
    };
    bool hasInternalVariablesPolarization() const override { return keepsVariables; }
    bool hasInternalVariablesEigenstrain() const override { return keepsVariables; }
    // Still affine when set: the law's own linearity in the formulation.
    bool linear = true;
    bool isLinearPolarization() const override { return linear; }
    bool isLinearEigenstrain() const override { return linear; }
    void initLinearizationPolarization() override { ++linearisationStarts; }
    void initLinearizationEigenstrain() override { ++linearisationStarts; }
    int linearisationStarts = 0;
    void updateInternalSolutionPolarization(const Reference&, const Reference&, Index, Index x, Index, Index,
                                            const VoigtVector& ref, const VoigtVector& v) override
    {
        keep(solution, x, ref, v);
    }
    void updateInternalSolutionEigenstrain(const Reference&, const Reference&, Index, Index x, Index, Index,
                                           const VoigtVector& ref, const VoigtVector& v) override
    {
        keep(solution, x, ref, v);
    }
    void updateInternalVariablesPolarization(const Reference&, const Reference&, Index, Index x, Index, Index,
                                             const VoigtVector& ref, const VoigtVector& v) override
    {
        keep(committed, x, ref, v);
    }
    void updateInternalVariablesEigenstrain(const Reference&, const Reference&, Index, Index x, Index, Index,
                                            const VoigtVector& ref, const VoigtVector& v) override
    {
        keep(committed, x, ref, v);
    }
    void updateLinearizationPolarization(const Reference&, const Reference&, Index, Index x, Index, Index,
                                         const VoigtVector& ref, const VoigtVector& v) override
    {
        keep(linearized, x, ref, v);
    }
    void updateLinearizationEigenstrain(const Reference&, const Reference&, Index, Index x, Index, Index,
                                        const VoigtVector& ref, const VoigtVector& v) override
    {
        keep(linearized, x, ref, v);
    }
    std::map<Index, Call> solution, committed, linearized;
    bool keepsVariables = true;

private:
    void keep(std::map<Index, Call>& to, Index x, const VoigtVector& ref, const VoigtVector& v)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        Call& c = to[x];
        for (int m = 0; m < 6; ++m) {
            c.other(m) = ref(m);
            c.value(m) = v(m);
        }
    }
    std::mutex m_mutex;
};

// The sweeps that keep a nonlinear law's state hand every point its value
// with the second field's (zeros without one, or when asked to): the
// current solution with the previous step's values, the commit with the
// other field's, the state only to laws that keep internal variables and
// the linearisation only to laws that are not linear in the formulation,
// affine or not (an affine law with memory answers its linearised form
// from what these sweeps store).
TEST(PolarizationFieldTest, StateSweepsHandEveryPointItsValues)
{
    const Isotropic phase{1.0, 0.3};
    for (const char* keys : {kPolarization, kEigenstrain}) {
        SCOPED_TRACE(keys);
        PolarizationSetup setup(keys, 2, 1, 1, {phase});
        auto owned = std::make_unique<RecordingIsotropic>();
        RecordingIsotropic& law = *owned;
        setup.grid.laws[0] = std::move(owned);
        setup.grid.laws[0]->setLameParameters(phase.lambda(), phase.mu());
        setup.grid.context.presentColours.clear();
        setup.grid.finish(*setup.keywords);
        setup.grid.context.strainBased = std::string(keys) == kPolarization;
        std::ostringstream quiet;
        setupPolarizationReferenceMaterial(setup.grid.context, *setup.keywords, quiet);
        const SchemeContext& context = setup.grid.context;
        auto field = setup.field(), other = setup.field();
        for (std::uint64_t x = 0; x < 2; ++x)
            for (std::uint64_t m = 0; m < 6; ++m) {
                field->valueAt(0, m, x, 0, 0) = 0.01 * double(m + 1) + double(x);
                other->valueAt(0, m, x, 0, 0) = -0.02 * double(m + 1) - double(x);
            }
        const auto valuesOf = [](const ElasticityHyperelasticityImage& f, std::uint64_t x) {
            Vector6 v;
            for (std::uint64_t m = 0; m < 6; ++m)
                v(Eigen::Index(m)) = f.valueAt(0, m, x, 0, 0);
            return v;
        };
        const auto expectCalls = [&](const std::map<std::uint64_t, RecordingIsotropic::Call>& calls,
                                     const ElasticityHyperelasticityImage* second) {
            ASSERT_EQ(calls.size(), 2u);
            for (const auto& [x, call] : calls) {
                EXPECT_EQ(call.value, valuesOf(*field, x)) << x;
                EXPECT_EQ(call.other, second ? valuesOf(*second, x) : Vector6(Vector6::Zero())) << x;
            }
        };
        field->updateMaterialStates(other.get(), context);
        expectCalls(law.solution, other.get());
        law.solution.clear();
        field->updateMaterialStates(nullptr, context);
        expectCalls(law.solution, nullptr);
        field->updateInternalVariables(*other, false, context);
        expectCalls(law.committed, other.get());
        law.committed.clear();
        field->updateInternalVariables(*other, true, context);
        expectCalls(law.committed, nullptr);
        // A linear law keeps its one tangent.
        field->initMaterialStates(context);
        field->updateLinearizations(*other, context);
        EXPECT_EQ(law.linearisationStarts, 0);
        EXPECT_TRUE(law.linearized.empty());
        law.linear = false;
        ASSERT_TRUE(context.lawStorage[0].linear);  // affine all the same
        field->initMaterialStates(context);
        EXPECT_EQ(law.linearisationStarts, 1);
        field->updateLinearizations(*other, context);
        expectCalls(law.linearized, other.get());
        // A law that keeps no internal variables is not handed them.
        law.solution.clear();
        law.committed.clear();
        law.keepsVariables = false;
        field->updateMaterialStates(other.get(), context);
        field->updateInternalVariables(*other, false, context);
        EXPECT_TRUE(law.solution.empty());
        EXPECT_TRUE(law.committed.empty());
        // The field's values are left as they were.
        EXPECT_NEAR(field->valueAt(0, 2, 1, 0, 0), 1.03, 1e-15);
    }
}

}  // namespace

namespace {

// Without the thermal load case there is nothing to read: the vector is
// zero, no file is opened, and the buffer is marked derived as on every
// other path, so that a caller reloads the solution before it reads it;
// the same for the effective tensors without their load cases.
TEST(PolarizationFieldTest, ThermalQuantityWithoutTheThermalCaseLeavesTheBufferDerived)
{
    for (const char* keys : {kPolarization, kEigenstrain}) {
        SCOPED_TRACE(keys);
        const PolarizationSetup setup(keys, 2, 2, 2, {{1.0, 0.3}});
        ASSERT_FALSE(setup.keywords->computeLoadCase(6));
        auto field = setup.field();
        auto* family = dynamic_cast<PolarizationEigenstrainImage*>(field.get());
        ASSERT_NE(family, nullptr);
        ASSERT_EQ(field->getStateCode(), SolutionBufferState::Solution);
        int opened = 0;
        const LoadCaseFiles files = [&](int) {
            ++opened;
            return std::string("missing.zuz");
        };
        const std::array<double, 6> r =
            family->computeEffectiveThermalExpansion(setup.grid.context, *setup.keywords, files, false,
                                                     Voigt6x6::Identity());
        EXPECT_EQ(r, (std::array<double, 6>{}));
        EXPECT_EQ(opened, 0);
        EXPECT_EQ(field->getStateCode(), SolutionBufferState::Derived);
        // So do the effective tensors without a load case of their own.
        for (int k = 0; k < 6; ++k)
            ASSERT_FALSE(setup.keywords->computeLoadCase(k));
        for (const bool energy : {true, false}) {
            field->setBufferState(SolutionBufferState::Solution);
            const Voigt6x6 m = energy ? family->computeEffectiveTensorByEnergy(setup.grid.context, *setup.keywords,
                                                                                files, false)
                                      : family->computeEffectiveTensorByStrain(setup.grid.context, *setup.keywords,
                                                                                files, false);
            // (Reading "missing.zuz" would have ended the run.)
            EXPECT_EQ(m, Voigt6x6::Zero()) << energy;
            EXPECT_EQ(field->getStateCode(), SolutionBufferState::Derived);
        }
    }
}


// Under the "Periodize" filter (8 x 4 x 4, x-layers 4 + 4, linear laws) the
// strain field and the default scheme solve the filtered equations, whose
// solution is not the laminate's closed form; the general scheme's companion
// is filtered as its Green step is, so the weight cancels from its fixed
// point and it reaches the closed form itself, for alpha = -beta too.
TEST(PolarizationFieldTest, PeriodizedGeneralSchemeReachesTheUnfilteredLaminate)
{
    ASSERT_TRUE(initFftThreads());
    // Thousands of steps on 128 voxels: one thread is the fastest.
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    const Isotropic soft{1.0, 0.3}, stiff{10.0, 0.2};
    const Vector6 mean = (Vector6() << 0.01, 0.003, -0.002, 0.001, -0.002, 0.004).finished();
    // The closed form as in the increment test above.
    std::array<Vector6, 2> exact;
    {
        const Isotropic phases[2] = {soft, stiff};
        const double ms = soft.lambda() + 2 * soft.mu(), mh = stiff.lambda() + 2 * stiff.mu();
        const double exxSoft = (2 * mean(0) * mh + (stiff.lambda() - soft.lambda()) * (mean(1) + mean(2))) / (ms + mh);
        const double harmonicMu = 2.0 / (1.0 / soft.mu() + 1.0 / stiff.mu());
        for (std::size_t l = 0; l < 2; ++l) {
            exact[l] = mean;
            exact[l](0) = l == 0 ? exxSoft : 2 * mean(0) - exxSoft;
            exact[l](4) = mean(4) * harmonicMu / phases[l].mu();
            exact[l](5) = mean(5) * harmonicMu / phases[l].mu();
        }
    }
    const std::string periodize = "input:Filter Periodize\n";
    const auto iterate = [&](ElasticityHyperelasticityImage& f, const SchemeContext& context) {
        std::vector<double> before(f.size());
        for (int step = 0; step < 3000; ++step) {
            std::copy(f.data(), f.data() + f.size(), before.begin());
            f.linearSchemeStep(context, mean.data());
            double change = 0.0;
            for (std::size_t n = 0; n < before.size(); ++n)
                change = std::max(change, std::fabs(f.data()[n] - before[n]));
            if (change < 1e-16)
                return;
        }
        ADD_FAILURE() << "no fixed point";
    };
    const auto keywords = keywordsOf(periodize);
    SchemeGrid g(8, 4, 4);
    layerAlongX(g, 4);
    g.laws.push_back(isotropic(soft.e, soft.nu));
    g.laws.push_back(isotropic(stiff.e, stiff.nu));
    g.finish(*keywords);
    auto strainField = g.field(*keywords);
    strainField->assignScalar(0.0);
    iterate(*strainField, g.context);
    // The largest distance of a strain from the strain field's and from the closed form.
    const auto distances = [&](ElasticityHyperelasticityImage& e) {
        std::pair<double, double> d{0.0, 0.0};
        for (std::uint64_t i = 0; i < 8; ++i)
            for (std::uint64_t j = 0; j < 4; ++j)
                for (std::uint64_t k = 0; k < 4; ++k)
                    for (std::uint64_t m = 0; m < 6; ++m) {
                        const double v = e.valueAt(0, m, i, j, k);
                        d.first = std::max(d.first, std::fabs(v - strainField->valueAt(0, m, i, j, k)));
                        d.second = std::max(d.second, std::fabs(v - exact[i < 4 ? 0 : 1](Eigen::Index(m))));
                    }
        return d;
    };
    // The filtered solution is off the closed form by 3.6e-3.
    EXPECT_GT(distances(*strainField).second, 3e-3);
    const struct
    {
        const char* keys;
        bool closedForm;
    } cases[] = {{"", false},
                 {"input:Solution:Alpha 1.5\n", true},
                 {"input:Solution:Alpha 1.5\ninput:Solution:Beta -1.5\n", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        PolarizationSetup setup(periodize + c.keys + kPolarization, 8, 4, 4, {soft, stiff});
        layerAlongX(setup.grid, 4);
        const SchemeContext& context = setup.grid.context;
        auto tau = setup.field();
        tau->assignScalar(0.0);
        if (ElasticityHyperelasticityImage* auxiliary = tau->partnerField(context))
            auxiliary->assignScalar(0.0);
        iterate(*tau, context);
        auto e = setup.field();
        e->copyValuesFrom(*tau);
        dynamic_cast<PolarizationEigenstrainImage&>(*e).responsePass(context);
        const auto [fromStrainField, fromClosedForm] = distances(*e);
        EXPECT_LT(c.closedForm ? fromClosedForm : fromStrainField, 1e-13);
    }
    omp_set_num_threads(threads);
}

// The general scheme's coupled operation under the basic operator with one
// point per voxel is one pass of the closed forms over the coefficients: it
// builds no work field, and away from the zero frequency (the mean's) it
// gives w + alpha R G(w + R y) + beta G'(y) as the general operator composes
// it, the unpaired Nyquist coefficients (even extents) taking G = 0 and
// G' = M0 there.
TEST(PolarizationFieldTest, CoupledGreenOperationOfTheBasicOperatorIsOnePassOfTheClosedForms)
{
    const double alpha = 1.5, beta = -1.5;
    for (const char* formulation : {kPolarization, kEigenstrain}) {
        const bool polarization = formulation == kPolarization;
        SCOPED_TRACE(polarization ? "polarization" : "eigenstrain");
        PolarizationSetup s(std::string("input:Solution:Alpha 1.5\ninput:Solution:Beta -1.5\n") + formulation, 6, 4,
                            5, {{1.0, 0.3}, {10.0, 0.2}});
        auto y = s.field();
        auto w = s.field();
        auto& family = dynamic_cast<PolarizationEigenstrainImage&>(*y);
        std::mt19937 random(5);
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        for (auto* f : {y.get(), w.get()}) {
            for (std::uint64_t x = 0; x < 6; ++x)
                for (std::uint64_t j = 0; j < 4; ++j)
                    for (std::uint64_t k = 0; k < 5; ++k)
                        for (std::uint64_t m = 0; m < 6; ++m)
                            f->valueAt(0, m, x, j, k) = value(random);
            f->forwardFFT();
        }
        const IsotropicLinearElasticMaterial& reference = family.handOverReference(s.grid.context);
        const Matrix6 r = polarization ? reference.getCVoigt().entries() : reference.getCVoigtInverse().entries();
        // The composition through the general operator, which answers -G
        // (-G' on the other formulation's operator).
        auto rule = std::make_shared<QuadratureRule>();
        StrainImage sum(6, 4, 5, rule, rule, "sum"), companion(6, 4, 5, rule, rule, "companion");
        const FieldView yv = y->pointView(), wv = w->pointView();
        FieldView sv = sum.pointView(), cv = companion.pointView();
        const auto each = [&](const std::function<void(std::uint64_t, std::uint64_t, std::uint64_t)>& body) {
            for (std::uint64_t i = 0; i < yv.slices; ++i)
                for (std::uint64_t j = 0; j < yv.rows; ++j)
                    for (std::uint64_t kc = 0; kc < yv.fourierColumns(); ++kc)
                        body(i, j, kc);
        };
        const auto product = [&](const double* in, double* out, double factor) {
            for (int part = 0; part < 2; ++part)
                for (int a = 0; a < 6; ++a) {
                    double v = 0.0;
                    for (int b = 0; b < 6; ++b)
                        v += r(a, b) * in[2 * b + part];
                    out[2 * a + part] += factor * v;
                }
        };
        each([&](std::uint64_t i, std::uint64_t j, std::uint64_t kc) {
            std::copy(wv.coefficient(i, j, kc), wv.coefficient(i, j, kc) + 12, sv.coefficient(i, j, kc));
            product(yv.coefficient(i, j, kc), sv.coefficient(i, j, kc), 1.0);
            std::copy(yv.coefficient(i, j, kc), yv.coefficient(i, j, kc) + 12, cv.coefficient(i, j, kc));
        });
        ElasticityLaplaceStokesBrinkmanImage::applyGreenOperatorLarge(sum, sv, s.grid.context, polarization);
        ElasticityLaplaceStokesBrinkmanImage::applyGreenOperatorLarge(companion, cv, s.grid.context, !polarization);
        std::vector<double> expected(w->data(), w->data() + w->size());
        FieldView ev = wv;
        ev.data = expected.data();
        std::uint64_t unpaired = 0;
        each([&](std::uint64_t i, std::uint64_t j, std::uint64_t kc) {
            double* e = ev.coefficient(i, j, kc);
            product(sv.coefficient(i, j, kc), e, -alpha);
            if (unpairedNyquist(yv, i, j, kc)) {
                ++unpaired;
                double ry[12] = {};
                product(yv.coefficient(i, j, kc), ry, 1.0);
                for (int m = 0; m < 12; ++m)
                    e[m] -= beta * ry[m];
            } else {
                for (int m = 0; m < 12; ++m)
                    e[m] -= beta * cv.coefficient(i, j, kc)[m];
            }
        });
        ASSERT_GT(unpaired, 0u);

        const std::uint64_t bytes = trackedMemoryBytes;
        family.applyGreenOperatorGeneral(s.grid.context, *w);
        EXPECT_EQ(trackedMemoryBytes, bytes);
        double largest = 0.0, difference = 0.0;
        each([&](std::uint64_t i, std::uint64_t j, std::uint64_t kc) {
            if (i == 0 && j == 0 && kc == 0)
                return;
            for (int m = 0; m < 12; ++m) {
                largest = std::max(largest, std::fabs(ev.coefficient(i, j, kc)[m]));
                difference = std::max(difference, std::fabs(ev.coefficient(i, j, kc)[m] - wv.coefficient(i, j, kc)[m]));
            }
        });
        EXPECT_GT(largest, 1.0);
        EXPECT_LT(difference, 1e-13 * largest);
    }
}

// The other operators (the closed forms of the difference schemes, the
// general operator of a scheme, under a filter, with several points per
// voxel) run one coefficient at a time in one pass, the reflection of the
// default scheme and the coupled operation of the general one alike: no
// work field is built, and away from the zero frequency the fields are
// those of the field-wide composition of the operators, to rounding.
TEST(PolarizationFieldTest, ReflectionAndCoupledOperationOfEveryOperatorAreOnePass)
{
    struct Case
    {
        const char* name;
        std::string keys;
        std::uint64_t gauss;  // points per direction
    };
    const Case cases[] = {
        {"closed forms", "input:Scheme ForwardDifference\ninput:Solution:SpecializeOperators 1\n", 1},
        {"general operator", "input:Scheme CentralDifference\n", 1},
        {"filter", "input:Filter Periodize\n", 1},
        {"eight points", "", 2},
        {"closed forms, eight points", "input:Scheme StaggeredGrid\ninput:Solution:SpecializeOperators 1\n", 2},
    };
    for (const Case& k : cases)
        for (const char* formulation : {kPolarization, kEigenstrain})
            for (const bool general : {false, true}) {
                const bool polarization = formulation == kPolarization;
                SCOPED_TRACE(::testing::Message() << k.name << (polarization ? " polarization" : " eigenstrain")
                                                  << (general ? " coupled" : " reflection"));
                const std::string keys =
                    (general ? "input:Solution:Alpha 1.5\ninput:Solution:Beta -1.5\n" : "") + k.keys + formulation;
                PolarizationSetup s(keys, 6, 4, 5, {{1.0, 0.3}, {10.0, 0.2}});
                const SchemeContext& context = s.grid.context;
                const auto rule = k.gauss == 1 ? std::make_shared<QuadratureRule>()
                                               : std::make_shared<QuadratureRule>(k.gauss);
                const auto make = [&](const char* name) -> std::unique_ptr<ElasticityHyperelasticityImage> {
                    if (polarization)
                        return std::make_unique<PolarizationImage>(6, 4, 5, rule, rule, name);
                    return std::make_unique<EigenstrainImage>(6, 4, 5, rule, rule, name);
                };
                auto y = make("E");
                auto w = make("W");
                auto& family = dynamic_cast<PolarizationEigenstrainImage&>(*y);
                std::mt19937 random(7);
                std::uniform_real_distribution<double> value(-1.0, 1.0);
                for (auto* f : {y.get(), w.get()}) {
                    f->createPlans("Estimate");
                    for (std::uint64_t n = 0; n < f->size(); ++n)
                        f->data()[n] = value(random);
                    f->forwardFFT();
                }
                const std::uint64_t points = y->pointCount();
                ASSERT_EQ(points, k.gauss * k.gauss * k.gauss);
                const IsotropicLinearElasticMaterial& reference = family.handOverReference(context);
                const Matrix6 r =
                    polarization ? reference.getCVoigt().entries() : reference.getCVoigtInverse().entries();
                // The field-wide composition: the operators answer -G and -G'.
                StrainImage first(6, 4, 5, rule, rule, "first"), second(6, 4, 5, rule, rule, "second");
                const FieldView yv = y->pointView(), wv = w->pointView();
                FieldView fv = first.pointView(), sv = second.pointView();
                const auto each = [&](const std::function<void(const double*, const double*, double*, double*,
                                                               std::uint64_t, std::uint64_t, std::uint64_t)>& body) {
                    for (std::uint64_t i = 0; i < yv.slices; ++i)
                        for (std::uint64_t j = 0; j < yv.rows; ++j)
                            for (std::uint64_t kc = 0; kc < yv.fourierColumns(); ++kc)
                                for (std::uint64_t l = 0; l < points; ++l)
                                    body(yv.coefficient(i, j, kc, l), wv.coefficient(i, j, kc, l),
                                         fv.coefficient(i, j, kc, l), sv.coefficient(i, j, kc, l), i, j, kc);
                };
                const auto product = [&](const Matrix6& m, const double* in, double* out, double factor) {
                    for (int part = 0; part < 2; ++part)
                        for (int a = 0; a < 6; ++a) {
                            double v = 0.0;
                            for (int b = 0; b < 6; ++b)
                                v += m(a, b) * in[2 * b + part];
                            out[2 * a + part] += factor * v;
                        }
                };
                const auto apply = [&](StrainImage& f, FieldView& v, bool strain) {
                    if (!applySpecializedGreenOperator(f, v, context, strain))
                        ElasticityLaplaceStokesBrinkmanImage::applyGreenOperatorLarge(f, v, context, strain);
                };
                std::vector<double> expected(general ? w->data() : y->data(),
                                             (general ? w->data() : y->data()) + y->size());
                FieldView ev = yv;
                ev.data = expected.data();
                if (!general) {
                    each([&](const double* yc, const double*, double* fc, double*, std::uint64_t, std::uint64_t,
                             std::uint64_t) { std::copy(yc, yc + 12, fc); });
                    apply(first, fv, polarization);
                    each([&](const double*, const double*, double* fc, double*, std::uint64_t i, std::uint64_t j,
                             std::uint64_t kc) {
                        // The points of one coefficient lie one after the other.
                        const std::uint64_t l = std::uint64_t(fc - fv.coefficient(i, j, kc)) / 12;
                        product(-r, fc, ev.coefficient(i, j, kc, l), 2.0);
                    });
                } else {
                    each([&](const double* yc, const double* wc, double* fc, double* sc, std::uint64_t,
                             std::uint64_t, std::uint64_t) {
                        std::copy(wc, wc + 12, fc);
                        product(r, yc, fc, 1.0);
                        std::copy(yc, yc + 12, sc);
                    });
                    apply(first, fv, polarization);
                    apply(second, sv, !polarization);
                    each([&](const double* yc, const double*, double* fc, double* sc, std::uint64_t i,
                             std::uint64_t j, std::uint64_t kc) {
                        const std::uint64_t l = std::uint64_t(fc - fv.coefficient(i, j, kc)) / 12;
                        double* e = ev.coefficient(i, j, kc, l);
                        product(-r, fc, e, 1.5);
                        double companion[12] = {};
                        if (context.greenOperatorType == 0 && unpairedNyquist(yv, i, j, kc))
                            product(r, yc, companion, 1.0);
                        else
                            std::copy(sc, sc + 12, companion);
                        for (int m = 0; m < 12; ++m)
                            e[m] += 1.5 * companion[m];
                    });
                }

                const std::uint64_t bytes = trackedMemoryBytes;
                if (general)
                    family.applyGreenOperatorGeneral(context, *w);
                else
                    family.applyGreenOperator(context);
                EXPECT_EQ(trackedMemoryBytes, bytes);
                const FieldView& result = general ? wv : yv;
                double largest = 0.0, difference = 0.0;
                for (std::uint64_t i = 0; i < yv.slices; ++i)
                    for (std::uint64_t j = 0; j < yv.rows; ++j)
                        for (std::uint64_t kc = 0; kc < yv.fourierColumns(); ++kc) {
                            if (i == 0 && j == 0 && kc == 0)
                                continue;
                            for (std::uint64_t m = 0; m < 12 * points; ++m) {
                                const double e = ev.coefficient(i, j, kc)[m];
                                largest = std::max(largest, std::fabs(e));
                                difference = std::max(difference, std::fabs(e - result.coefficient(i, j, kc)[m]));
                            }
                        }
                EXPECT_GT(largest, 1.0);
                EXPECT_LE(difference, 1e-14 * largest);
            }
}

}  // namespace
