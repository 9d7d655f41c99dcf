#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/StrainStressAverages.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/materials/NeoHookeMaterial.h"
#include "tools/fftsolver/materials/RigidMaterial.h"
#include "tools/fftsolver/materials/SoftMaterial.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <Eigen/Core>
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::fft {
namespace {

using test::isotropic;
using test::keywordsOf;
using test::layerAlongX;
using test::SchemeGrid;

// lambda = mu = lam: E = mu (3 lambda + 2 mu) / (lambda + mu), nu = 1/4.
std::unique_ptr<IsotropicLinearElasticMaterial> lame(double lam) { return isotropic(2.5 * lam, 0.25); }

// The basic fixed point, run here on the fields: steps under the load until
// no value changes by more than the tolerance.
void fixedPoint(ElasticityHyperelasticityImage& field, const SchemeContext& context, const double* load,
                int maximum)
{
    std::vector<double> before(field.size());
    for (int step = 0; step < maximum; ++step) {
        std::copy(field.data(), field.data() + field.size(), before.begin());
        field.linearSchemeStep(context, load);
        double change = 0.0;
        for (std::size_t i = 0; i < before.size(); ++i)
            change = std::max(change, std::fabs(field.data()[i] - before[i]));
        if (change < 1e-16)
            return;
    }
}

// The largest distance of any voxel's six values from the given ones.
double largestDeviation(ElasticityHyperelasticityImage& field, const double* expected)
{
    double worst = 0.0;
    for (std::uint64_t i = 0; i < field.getSize1(); ++i)
        for (std::uint64_t j = 0; j < field.getSize2(); ++j)
            for (std::uint64_t k = 0; k < field.getSize3(); ++k)
                for (std::uint64_t m = 0; m < 6; ++m)
                    worst = std::max(worst, std::fabs(field.valueAt(0, m, i, j, k) - expected[m]));
    return worst;
}

// A homogeneous cell: one step of every discretisation with a closed form
// gives the load itself at every voxel, the strain field's law its stress,
// and the stress field under that stress gives the strain back.
TEST(StrainStressImageTest, OneStepSolvesTheHomogeneousCellInEveryDiscretisation)
{
    const double e[6] = {0.01, -0.002, 0.003, 0.004, -0.005, 0.006};
    const double sigma[6] = {0.031, 0.007, 0.017, 0.004, -0.005, 0.006};
    for (const char* scheme : {"Basic", "ForwardDifference", "CentralDifference", "BackwardDifference",
                               "StaggeredGrid", "TrilinearFE"}) {
        for (const bool strain : {true, false}) {
            SCOPED_TRACE(std::string(scheme) + (strain ? " strain" : " stress"));
            const auto keywords =
                keywordsOf(std::string("input:Scheme ") + scheme + "\n" +
                           (strain ? "" : "input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n"));
            SchemeGrid g(6, 5, 4);
            g.laws.push_back(lame(1.0));
            g.finish(*keywords);
            auto field = g.field(*keywords);
            field->linearSchemeStep(g.context, strain ? e : sigma);
            EXPECT_LT(largestDeviation(*field, strain ? e : sigma), 1e-14);
            field->applyMaterialLaw(g.context);
            EXPECT_LT(largestDeviation(*field, strain ? sigma : e), 1e-14);
        }
    }
}

// Two equal layers normal to x (lambda = mu = 1 and 10), Basic, no filter:
// the mean stress of the unit strains gives the laminate's exact moduli,
// harmonic means across the layers and arithmetic ones along them; one
// thread and four give the same bits.
TEST(StrainStressImageTest, FixedPointGivesTheExactLaminate)
{
    const auto keywords = keywordsOf("input:Scheme Basic\n");
    SchemeGrid g(6, 5, 4);
    layerAlongX(g, 3);
    g.laws.push_back(lame(1.0));
    g.laws.push_back(lame(10.0));
    g.finish(*keywords);
    const struct
    {
        int component;   // the unit strain
        int row;         // the stress it gives
        double modulus;
    } cases[] = {{0, 0, 60.0 / 11}, {0, 1, 20.0 / 11}, {1, 1, 168.0 / 11}, {1, 2, 47.0 / 11},
                 {3, 3, 11.0 / 2},  {5, 5, 20.0 / 11}, {4, 4, 20.0 / 11}};
    for (const auto& c : cases) {
        std::vector<std::vector<double>> bits;
        for (int threads : {1, 4}) {
            omp_set_num_threads(threads);
            auto field = g.field(*keywords);
            double load[6] = {0, 0, 0, 0, 0, 0};
            load[c.component] = 1.0;
            fixedPoint(*field, g.context, load, 3000);
            field->applyMaterialLaw(g.context);
            bits.emplace_back(field->data(), field->data() + field->size());
            double mean = 0.0;
            for (std::uint64_t i = 0; i < 6; ++i)
                for (std::uint64_t j = 0; j < 5; ++j)
                    for (std::uint64_t k = 0; k < 4; ++k)
                        mean += field->valueAt(0, std::uint64_t(c.row), i, j, k) / 120.0;
            EXPECT_NEAR(mean, c.modulus, 1e-9 * c.modulus) << c.component << " " << c.row << " " << threads;
        }
        omp_set_num_threads(omp_get_num_procs());
        EXPECT_TRUE(bits[0] == bits[1]) << c.component << " " << c.row;
    }
}

// The stress field's reference for linear isotropic laws is (2 - alpha) /
// (2 d), d the largest compliance eigenvalue, with or without the Tikhonov
// flag; an alpha of 2 or more, which would leave no medium, ends the run.
TEST(StrainStressImageTest, StressReferenceScalesByAlphaAndRefusesAVanishingMedium)
{
    // Compliance eigenvalues of an isotropic law: 1/(2 mu) and 1/(3 K).
    const double e[2] = {1.0, 10.0}, nu = 0.25;
    double d = 0.0;
    for (double modulus : e) {
        const double mu = modulus / (2 * (1 + nu)), k = modulus / (3 * (1 - 2 * nu));
        d = std::max({d, 1 / (2 * mu), 1 / (3 * k)});
    }
    const auto grid = [&](const std::string& keys) {
        auto g = std::make_unique<SchemeGrid>(2, 1, 1);
        g->at(1, 0, 0) = 1;
        g->laws.push_back(isotropic(e[0], nu));
        g->laws.push_back(isotropic(e[1], nu));
        g->finish(*keywordsOf(keys + "input:ProblemFormulation Stress\ninput:PrimaryUnknown Stress\n"));
        return g;
    };
    const struct
    {
        const char* keys;
        double mu0;
    } cases[] = {
        {"", 1 / d},
        {"input:TikhonovRegularizationAlpha 1\n", 1 / (2 * d)},
        {"input:TikhonovRegularization 1\ninput:TikhonovRegularizationAlpha 0.5\n", 1.5 / (2 * d)},
    };
    for (const auto& c : cases) {
        const auto g = grid(c.keys);
        EXPECT_NEAR(g->context.reference.mu0, c.mu0, 1e-12 * c.mu0) << c.keys;
        EXPECT_NEAR(g->context.reference.bulk0, 2 * c.mu0 / 3, 1e-12 * c.mu0) << c.keys;
    }
    for (const char* alpha : {"2", "3.5"}) {
        try {
            grid(std::string("input:TikhonovRegularizationAlpha ") + alpha + "\n");
            ADD_FAILURE() << "alpha " << alpha << " accepted";
        } catch (const FatalInputError& error) {
            EXPECT_EQ(error.exitCode(), 1);
            EXPECT_EQ(std::string(error.what()),
                      std::string("The reference material of the stress formulation needs "
                                  "input/TikhonovRegularizationAlpha below 2 (it is ") + alpha + ")");
        }
    }
}

// C0 with lambda0 = mu0 = 1 on engineering shears; S0 takes the stress back.
TEST(StrainStressImageTest, ReferenceTensorsOfTheTwoFieldsAreInverse)
{
    auto rule = std::make_shared<QuadratureRule>();
    const StrainImage strain(1, 1, 1, rule, rule, "E");
    const StressImage stress(1, 1, 1, rule, rule, "S");
    ReferenceMaterial reference;
    reference.lambda0 = 1.0;
    reference.mu0 = 1.0;
    const double e[6] = {0.01, -0.002, 0.003, 0.004, -0.005, 0.006};
    const double sigma[6] = {0.031, 0.007, 0.017, 0.004, -0.005, 0.006};
    double out[6], back[6];
    strain.referenceMaterialResponseAtVoxel(reference, e, out);
    stress.referenceMaterialResponseAtVoxel(reference, out, back);
    for (int m = 0; m < 6; ++m) {
        EXPECT_NEAR(out[m], sigma[m], 1e-15) << m;
        EXPECT_NEAR(back[m], e[m], 1e-15) << m;
    }
}

// A law of zero stiffness.
struct Soft : IsotropicLinearElasticMaterial
{
    bool isSoft() const override { return true; }
};

// The dual tensor's average is the voxel-weighted mean of the compliances
// in both fields; a soft law makes it zero.
TEST(StrainStressImageTest, DualAverageIsTheMeanCompliance)
{
    for (const double softModulus : {10.0, 0.0}) {
        for (const bool strain : {true, false}) {
            const auto keywords =
                keywordsOf(strain ? "" : "input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n");
            SchemeGrid g(4, 1, 1);
            g.at(3, 0, 0) = 1;
            g.laws.push_back(isotropic(1.0, 0.25));
            if (softModulus == 0.0)
                g.laws.push_back(std::make_unique<Soft>());
            else
                g.laws.push_back(isotropic(softModulus, 0.3));
            g.finish(*keywords);
            g.context.voxelCounts = {3, 1};
            auto field = g.field(*keywords);
            auto reference = g.field(*keywords);
            const Voigt6x6 average = field->getCVoigtInverseAverage(*reference, g.context);
            const Voigt6x6 expected = softModulus == 0.0 ? Voigt6x6::Zero().eval()
                                                         : ((3.0 * g.laws[0]->getCVoigtInverse().entries() +
                                                             g.laws[1]->getCVoigtInverse().entries()) / 4.0).eval();
            EXPECT_LT((average - expected).cwiseAbs().maxCoeff(), 1e-14) << strain << " " << softModulus;
            if (softModulus != 0.0) {
                EXPECT_GT(average.cwiseAbs().maxCoeff(), 0.1);
            }
        }
    }
}

// A homogeneous linear cell under a uniform value: the cell and each colour
// average to the value itself, and the dual to the law's answer to it (the
// stiffness times a strain, the compliance times a stress); the identity
// load system leaves the "User" frame's vectors as they are.
TEST(StrainStressImageTest, AveragesOfAUniformFieldAreTheValueAndTheLawsAnswer)
{
    const double value[6] = {0.01, -0.02, 0.005, 0.004, -0.003, 0.002};
    for (const bool strain : {true, false}) {
        SCOPED_TRACE(strain);
        const auto keywords =
            keywordsOf(strain ? "" : "input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n");
        SchemeGrid g(2, 1, 1);
        g.at(1, 0, 0) = 1;
        g.laws.push_back(isotropic(3.0, 0.3));
        g.laws.push_back(isotropic(3.0, 0.3));
        g.finish(*keywords);
        g.context.voxelCounts = {1, 1};
        auto field = g.field(*keywords);
        for (std::uint64_t i = 0; i < 2; ++i)
            for (std::uint64_t m = 0; m < 6; ++m)
                field->valueAt(0, m, i, 0, 0) = value[m];
        const Voigt6x6 law = strain ? g.laws[0]->getCVoigt().entries() : g.laws[0]->getCVoigtInverse().entries();
        std::array<double, 6> dual{};
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c)
                dual[std::size_t(r)] += law(r, c) * value[c];
        const StrainStressAverages a =
            static_cast<ElasticityImage&>(*field).computeAverageStrainStress(g.context, *keywords);
        ASSERT_EQ(a.primaryByColour.size(), 2u);
        ASSERT_EQ(a.dualByColour.size(), 2u);
        for (std::size_t m = 0; m < 6; ++m) {
            EXPECT_NEAR(a.primary[m], value[m], 1e-15) << m;
            EXPECT_NEAR(a.dual[m], dual[m], 1e-14) << m;
            for (std::size_t c = 0; c < 2; ++c) {
                EXPECT_NEAR(a.primaryByColour[c][m], value[m], 1e-15) << c << " " << m;
                EXPECT_NEAR(a.dualByColour[c][m], dual[m], 1e-14) << c << " " << m;
            }
        }
    }
}

// Under the "User" frame the averages are turned into the load coordinate
// system as tensors: strains with engineering shears (halved into the tensor,
// summed back), stresses with tensor shears; any other frame keeps them.
TEST(StrainStressImageTest, AveragesInTheUserFrameAreTurnedTensors)
{
    const double c30 = std::cos(3.141592653589793 / 6), s30 = std::sin(3.141592653589793 / 6);
    std::ostringstream axes;
    axes.precision(17);
    axes << "input:CoordinateSystem " << c30 << "," << s30 << ",0," << -s30 << "," << c30 << ",0,0,0,1\n";
    Eigen::Matrix3d Q;
    Q << c30, s30, 0, -s30, c30, 0, 0, 0, 1;
    // Q T Q^T of the Voigt vector's tensor, back in Voigt form.
    const auto turned = [&](const std::array<double, 6>& v, bool strainType) {
        const double h = strainType ? 0.5 : 1.0;
        Eigen::Matrix3d T;
        T << v[0], h * v[5], h * v[4], h * v[5], v[1], h * v[3], h * v[4], h * v[3], v[2];
        const Eigen::Matrix3d R = Q * T * Q.transpose();
        const double g = strainType ? 2.0 : 1.0;
        return std::array<double, 6>{R(0, 0), R(1, 1), R(2, 2), g * R(1, 2), g * R(0, 2), g * R(0, 1)};
    };
    const std::array<double, 6> value{0.01, -0.02, 0.005, 0.004, -0.003, 0.002};
    for (const bool strain : {true, false})
        for (const char* frame : {"User", "Global"}) {
            SCOPED_TRACE(std::string(strain ? "strain " : "stress ") + frame);
            const auto keywords = keywordsOf(
                axes.str() + "Postprocessing:AverageStrainStressCoordinateSystem " + frame + "\n" +
                (strain ? "" : "input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n"));
            SchemeGrid g(2, 1, 1);
            g.at(1, 0, 0) = 1;
            g.laws.push_back(isotropic(3.0, 0.3));
            g.laws.push_back(isotropic(7.0, 0.2));
            g.finish(*keywords);
            g.context.voxelCounts = {1, 1};
            auto field = g.field(*keywords);
            for (std::uint64_t i = 0; i < 2; ++i)
                for (std::uint64_t m = 0; m < 6; ++m)
                    field->valueAt(0, m, i, 0, 0) = value[m];
            std::array<std::array<double, 6>, 2> dual{};
            for (std::size_t k = 0; k < 2; ++k) {
                const Voigt6x6 law =
                    strain ? g.laws[k]->getCVoigt().entries() : g.laws[k]->getCVoigtInverse().entries();
                for (int r = 0; r < 6; ++r)
                    for (int c = 0; c < 6; ++c)
                        dual[k][std::size_t(r)] += law(r, c) * value[std::size_t(c)];
            }
            std::array<double, 6> meanDual;
            for (std::size_t m = 0; m < 6; ++m)
                meanDual[m] = 0.5 * (dual[0][m] + dual[1][m]);
            const bool user = std::string(frame) == "User";
            const auto expect = [&](const std::array<double, 6>& got, const std::array<double, 6>& global,
                                    bool strainType) {
                const std::array<double, 6> want = user ? turned(global, strainType) : global;
                for (std::size_t m = 0; m < 6; ++m)
                    EXPECT_NEAR(got[m], want[m], 1e-14) << m;
            };
            const StrainStressAverages a =
                static_cast<ElasticityImage&>(*field).computeAverageStrainStress(g.context, *keywords);
            ASSERT_EQ(a.dualByColour.size(), 2u);
            expect(a.primary, value, strain);
            expect(a.dual, meanDual, !strain);
            for (std::size_t k = 0; k < 2; ++k) {
                expect(a.primaryByColour[k], value, strain);
                expect(a.dualByColour[k], dual[k], !strain);
            }
        }
}

// An isotropic law whose stress, one-state or from a previous strain, adds
// kappa times the squares of the strain's components: nonlinear, its
// increment form about zero is the linear law's.
class SquaringIsotropic : public IsotropicLinearElasticMaterial
{
public:
    explicit SquaringIsotropic(double kappa)
        : m_kappa(kappa)
    {}
    using IsotropicLinearElasticMaterial::S;
    void S(Index q, Index x, Index y, Index z, const VoigtVector& e, VoigtVector& out) override
    {
        IsotropicLinearElasticMaterial::S(q, x, y, z, e, out);
        out += m_kappa * VoigtVector(e.cwiseProduct(e));
    }
    void S(Index q, Index x, Index y, Index z, const VoigtVector&, const VoigtVector& e, VoigtVector& out) override
    {
        S(q, x, y, z, e, out);
    }
    void S(Index q, Index x, Index y, Index z, const VoigtVector&, const VoigtVector& e, const VoigtVector& de,
           VoigtVector& out) override
    {
        IsotropicLinearElasticMaterial::S(q, x, y, z, VoigtVector(e + de), out);
    }

private:
    double m_kappa;
};

// The Stress measure of a strain n at four voxels from a previous field of
// zeros, or from none: the law's own C n + kappa n.n, or with the
// linearised-law flag its increment form about zero, the linear C n.
TEST(StrainStressImageTest, StressMeasureOfTheLinearisedLawsExpandsAboutThePreviousField)
{
    const auto keywords = keywordsOf("");
    const double kappa = 40.0;
    SchemeGrid g(2, 2, 1);
    auto law = std::make_unique<SquaringIsotropic>(kappa);
    law->setLameParameters(0.3 / (1.3 * 0.4), 1.0 / 2.6);
    g.laws.push_back(std::move(law));
    g.finish(*keywords);
    auto field = g.field(*keywords);
    auto previous = g.field(*keywords);
    previous->assignScalar(0.0);
    VoigtVector n;
    for (int m = 0; m < 6; ++m)
        n(m) = 0.01 * double(m + 1);
    for (std::uint64_t x = 0; x < 2; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t m = 0; m < 6; ++m)
                field->valueAt(0, m, x, y, 0) = n(Eigen::Index(m));
    const VoigtVector linear = g.laws[0]->getCVoigt().entries() * n;
    const double tangent = 4 * linear.squaredNorm();
    const double own = 4 * VoigtVector(linear + kappa * VoigtVector(n.cwiseProduct(n))).squaredNorm();
    ASSERT_GT(std::fabs(own - tangent), 1e-3 * tangent);
    const SchemeContext& c = g.context;
    ElasticityHyperelasticityImage* const none = nullptr;
    for (ElasticityHyperelasticityImage* before : {previous.get(), none}) {
        SCOPED_TRACE(before != nullptr ? "zeros" : "none");
        EXPECT_NEAR(field->stressConvergenceMeasureFrom(c, before, true), tangent, 1e-12 * tangent);
        EXPECT_NEAR(field->stressConvergenceMeasureFrom(c, before, false), own, 1e-12 * own);
    }
}

// The strain field keeps the stress-controlled load components, the stress
// field the strain-controlled ones.
TEST(StrainStressImageTest, LoadMaskKeepsTheComponentsTheFieldControls)
{
    auto rule = std::make_shared<QuadratureRule>();
    const StrainImage strain(1, 1, 1, rule, rule, "E");
    const StressImage stress(1, 1, 1, rule, rule, "S");
    const struct
    {
        const char* keys;
        std::array<double, 6> strainKeeps, stressKeeps;
    } cases[] = {
        {"input:ProblemFormulation Mixed\ninput:StrainList XX\n", {0, 2, 3, 4, 5, 6}, {1, 0, 0, 0, 0, 0}},
        {"input:ProblemFormulation Mixed\ninput:StrainList YY,XY\n", {1, 0, 3, 4, 5, 0}, {0, 2, 0, 0, 0, 6}},
        {"input:ProblemFormulation Strain\n", {0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6}},
        {"input:ProblemFormulation Stress\n", {1, 2, 3, 4, 5, 6}, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto keywords = keywordsOf(c.keys);
        std::array<double, 6> a{1, 2, 3, 4, 5, 6}, b = a;
        strain.applyLoadComponentMask(*keywords, a.data());
        stress.applyLoadComponentMask(*keywords, b.data());
        EXPECT_EQ(a, c.strainKeeps) << c.keys;
        EXPECT_EQ(b, c.stressKeeps) << c.keys;
    }
}

// A composite-voxel law: its members, not the law, choose the medium.
struct Composite : IsotropicLinearElasticMaterial
{
    bool isHybrid() const override { return true; }
};

// Colour c answered by `law`; soft and rigid phases carry the zero
// matrices the table gives them.
void replaceLaw(SchemeGrid& g, std::size_t c, DiscretizedElasticMaterial& law)
{
    SmallStrainLaw& entry = g.context.lawStorage[c];
    entry.law = &law;
    const bool zero = law.isSoft() || law.isRigid();
    entry.stiffness = zero ? Voigt6x6::Zero() : law.getCVoigt().entries();
    entry.compliance = zero ? Voigt6x6::Zero() : law.getCVoigtInverse().entries();
}

// Phases A (E 1, nu 0.3) and B (E 10, nu 0.2) beside a soft, a rigid or a
// composite phase, which takes no part in the bounds. An isotropic law's
// Mandel stiffness has the eigenvalues 2 mu and 3 K = E / (1 - 2 nu), its
// compliance their inverses: a = 2 muA, b = 2 muB, c = 3 KA, d = 3 KB and
// a' = 1/(3 KB), b' = 1/(3 KA), c' = 1/(2 muB), d' = 1/(2 muA). The
// reference media that depend on the smallest bound stay finite and follow
// the two phases.
TEST(StrainStressImageTest, EigenvalueBoundsLeaveOutRigidSoftAndCompositePhases)
{
    const double muA = 1.0 / 2.6, muB = 10.0 / 2.4, kA3 = 1.0 / 0.4, kB3 = 10.0 / 0.6;
    const std::array<double, 4> stiffness{2 * muA, 2 * muB, kA3, kB3};
    const std::array<double, 4> compliance{1 / kB3, 1 / kA3, 1 / (2 * muB), 1 / (2 * muA)};
    SoftMaterial soft;
    RigidMaterial rigid;
    Composite composite;
    composite.setLameParameters(500.0, 400.0);
    const auto cell = [&](const std::string& keys, DiscretizedElasticMaterial& extra) {
        auto g = std::make_unique<SchemeGrid>(3, 1, 1);
        g->at(1, 0, 0) = 1;
        g->at(2, 0, 0) = 2;
        g->laws.push_back(isotropic(1.0, 0.3));
        g->laws.push_back(isotropic(10.0, 0.2));
        g->laws.push_back(isotropic(1.0, 0.3));
        const auto keywords = keywordsOf(keys);
        g->finish(*keywords);
        replaceLaw(*g, 2, extra);
        std::ostringstream quiet;
        setupReferenceMaterial(g->context, *keywords, quiet);
        return g;
    };
    const std::string stress = "input:ProblemFormulation Stress\ninput:PrimaryUnknown Stress\n";
    const std::pair<const char*, DiscretizedElasticMaterial*> extras[] = {
        {"soft", &soft}, {"rigid", &rigid}, {"composite", &composite}};
    for (const auto& [name, extra] : extras)
        for (const bool strainField : {true, false}) {
            const auto g = cell(strainField ? "" : stress, *extra);
            const std::array<double, 4> expected = strainField ? stiffness : compliance;
            const std::array<double, 4> bounds = eigenvalueBounds(g->context);
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(bounds[i], expected[i], 1e-13 * expected[i])
                    << (strainField ? "strain field, " : "stress field, ") << name << " phase, bound " << i;
        }

    const double a = stiffness[0], b = stiffness[1], c = stiffness[2], d = stiffness[3];
    const double as = compliance[0], ds = compliance[3];
    const struct
    {
        const char* name;
        std::string keys;
        DiscretizedElasticMaterial* extra;
        double mu0, k0;
    } cases[] = {
        {"strain, staggered grid, soft phase", "input:Scheme StaggeredGrid\n", &soft, (a + d) / 4, (a + d) / 6},
        {"strain, basic, soft phase", "", &soft, (a + b) / 4, (c + d) / 6},
        {"stress, staggered grid, CG, rigid phase", "input:Scheme StaggeredGrid\ninput:IterativeMethod CG\n" + stress,
         &rigid, 1 / (2 * as), 1 / (3 * as)},
        {"stress, periodized, rigid phase", "input:Filter Periodize\ninput:Solution:CalculateBounds 0\n" + stress, &rigid,
         1 / (2 * std::sqrt(as * ds)), 1 / (3 * std::sqrt(as * ds))},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto g = cell(row.keys, *row.extra);
        const ReferenceMaterial& r = g->context.reference;
        EXPECT_NEAR(r.mu0, row.mu0, 1e-12 * row.mu0);
        EXPECT_NEAR(r.bulk0, row.k0, 1e-12 * row.k0);
        EXPECT_NEAR(r.lambda0, row.k0 - 2 * row.mu0 / 3, 1e-12 * row.k0);
    }
}

// The reference medium of two linear isotropic phases by discretisation and
// method (a = 2 muA, b = 2 muB, c = 3 KA, d = 3 KB; a' = 1/(3 KB),
// b' = 1/(3 KA), d' = 1/(2 muA)): the basic operator takes the mean moduli
// but keeps lambda0 only for the fixed point, the closed-form kinds take
// K0 = 2 mu0 / 3, "slowCG" d / 2 with its restart bounds; the printed K is
// the chosen K0 also where lambda0 is set to 0; the hourglass medium is
// h a / 2. Under "Periodize" with the bounds flag the strain field takes
// b / 2 and d / 3, the stress field 1/(2 d') and 1/(3 b'), lambda0 kept
// whatever the method.
TEST(StrainStressImageTest, ReferenceMediumByDiscretisationAndMethod)
{
    const double muA = 1.0 / 2.6, muB = 10.0 / 2.4, kA3 = 1.0 / 0.4, kB3 = 10.0 / 0.6;
    const double a = 2 * muA, b = 2 * muB, c = kA3, d = kB3, as = 1 / kB3, bs = 1 / kA3, ds = 1 / (2 * muA);
    const std::string bounds = "input:Filter Periodize\ninput:Solution:CalculateBounds 1\ninput:IterativeMethod CG\n";
    const std::string stress = "input:ProblemFormulation Stress\ninput:PrimaryUnknown Stress\n";
    const struct
    {
        const char* name;
        std::string keys;
        double mu0, k0, lambda0, muHg;
        const char *before, *after;  // the lines printed around the reference block
    } cases[] = {
        {"basic, CG", "input:IterativeMethod CG\n", (a + b) / 4, (c + d) / 6, 0.0, 0.0, "", ""},
        {"basic, fixed point", "", (a + b) / 4, (c + d) / 6, (c + d) / 6 - (a + b) / 6, 0.0, "", ""},
        {"trilinear, CG", "input:Scheme TrilinearFE\ninput:IterativeMethod CG\n", (a + d) / 4, (a + d) / 6, 0.0,
         0.0, "", ""},
        {"trilinear, slowCG",
         "input:Scheme TrilinearFE\ninput:IterativeMethod slowCG\ninput:RestartMinIterationNumber 3\n"
         "input:RestartMaxIterationNumber 7\n",
         d / 2, d / 3, 0.0, 0.0, "restart_min= 3\nrestart_max= 7\n", ""},
        {"hourglass control 0", "input:Scheme Hex8RHourGlassControl\n", (a + d) / 4, (a + d) / 6, 0.0, 0.0, "",
         "\nHourglass Control Stiffness:\nLambda_hg = 0\n    Mu_hg = 0\n     K_hg = 0\n\n"},
        {"hourglass control 0.5", "input:Scheme Hex8RHourGlassControl\ninput:Solution:HourGlassControl 0.5\n",
         (a + d) / 4, (a + d) / 6, 0.0, 0.25 * a, "",
         nullptr},
        {"stress, staggered grid, BiCGSTAB, stress load",
         "input:Scheme StaggeredGrid\ninput:IterativeMethod BiCGSTAB\n" + stress, 1 / (2 * as), 1 / (3 * as), 0.0,
         0.0, "", ""},
        {"periodized, bounds", bounds, b / 2, d / 3, d / 3 - b / 3, 0.0, "", ""},
        {"stress, periodized, bounds", bounds + stress, 1 / (2 * ds), 1 / (3 * bs), 1 / (3 * bs) - 1 / (3 * ds), 0.0,
         "", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        SchemeGrid g(2, 1, 1);
        g.at(1, 0, 0) = 1;
        g.laws.push_back(isotropic(1.0, 0.3));
        g.laws.push_back(isotropic(10.0, 0.2));
        const auto keywords = keywordsOf("output:Verbose 1\n" + row.keys);
        g.finish(*keywords);
        std::ostringstream out;
        setupReferenceMaterial(g.context, *keywords, out);
        const ReferenceMaterial& r = g.context.reference;
        EXPECT_NEAR(r.mu0, row.mu0, 1e-12 * row.mu0);
        EXPECT_NEAR(r.bulk0, row.k0, 1e-12 * row.k0);
        EXPECT_NEAR(r.lambda0, row.lambda0, 1e-12 * row.k0);
        EXPECT_NEAR(r.muHourglass, row.muHg, 1e-15);
        EXPECT_EQ(r.lambdaHourglass, 0.0);
        std::ostringstream block;
        block << "\nReference Material:\nLambda = " << r.lambda0 << "\n    Mu = " << r.mu0 << "\n     K = " << r.bulk0
              << "\n\n";
        if (row.after) {
            EXPECT_EQ(out.str(), row.before + block.str() + row.after);
        }
    }
}

// Where every phase is incompressible the medium cannot be: both fields
// warn once and take lambda0 = 0, also where their media keep it otherwise
// (the filtered media of the bounds). One compressible phase among them
// keeps lambda0.
TEST(StrainStressImageTest, OnlyIncompressiblePhasesWarnAndTakeLambdaZero)
{
    struct Incompressible : IsotropicLinearElasticMaterial
    {
        bool isIncompressible() const override { return true; }
    };
    const std::string warning = "\nWarning: Only incompressible materials used. Reference material can not be "
                                "incompressible.Setting lambda0 = 0\n\n";
    for (const bool strain : {true, false})
        for (const bool mixed : {false, true}) {
            SCOPED_TRACE(std::string(strain ? "strain" : "stress") + (mixed ? ", one compressible" : ""));
            SchemeGrid g(2, 1, 1);
            g.at(1, 0, 0) = 1;
            for (int c = 0; c < 2; ++c) {
                auto law = std::make_unique<Incompressible>();
                law->setLameParameters(1.0 + c, 1.0);
                g.laws.push_back(std::move(law));
            }
            if (mixed)
                g.laws[1] = isotropic(3.0, 0.2);
            const auto keywords =
                keywordsOf(std::string("input:Filter Periodize\ninput:Solution:CalculateBounds 1\n") +
                           (strain ? "" : "input:ProblemFormulation Stress\ninput:PrimaryUnknown Stress\n"));
            g.finish(*keywords);
            std::ostringstream out;
            setupReferenceMaterial(g.context, *keywords, out);
            const ReferenceMaterial& r = g.context.reference;
            EXPECT_EQ(out.str(), mixed ? "" : warning);
            if (mixed) {
                EXPECT_GT(std::fabs(r.lambda0), 1e-3 * r.mu0);
            } else {
                EXPECT_EQ(r.lambda0, 0.0);
            }
            EXPECT_GT(r.mu0, 0.0);
        }
}

// The filtered ("Periodize") reference media of the bounds hold for linear
// laws: with a law that is not linear both fields take the middle of the
// extreme eigenvalues, with or without the bounds flag (a = 2 muA,
// d = 3 KB; a' = 1/(3 KB), d' = 1/(2 muA)).
TEST(StrainStressImageTest, PeriodizedMediumOfLawsNotAllLinearIsTheMeanOfTheExtremes)
{
    const double muA = 1.0 / 2.6, kB3 = 10.0 / 0.6;
    const double a = 2 * muA, d = kB3, as = 1 / kB3, ds = 1 / (2 * muA);
    const std::string stress = "input:ProblemFormulation Stress\ninput:PrimaryUnknown Stress\n";
    const struct
    {
        const char* name;
        std::string keys;
        double mu0;
    } cases[] = {
        {"strain, bounds", "input:Solution:CalculateBounds 1\n", (a + d) / 4},
        {"strain, no bounds", "input:Solution:CalculateBounds 0\n", (a + d) / 4},
        {"stress, bounds", "input:Solution:CalculateBounds 1\n" + stress, 1 / (as + ds)},
        {"stress, no bounds", "input:Solution:CalculateBounds 0\n" + stress, 1 / (as + ds)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        SchemeGrid g(2, 1, 1);
        g.at(1, 0, 0) = 1;
        g.laws.push_back(isotropic(1.0, 0.3));
        g.laws.push_back(isotropic(10.0, 0.2));
        const auto keywords = keywordsOf("input:Filter Periodize\n" + row.keys);
        g.finish(*keywords);
        g.context.lawStorage[1].linear = false;
        std::ostringstream quiet;
        setupReferenceMaterial(g.context, *keywords, quiet);
        const ReferenceMaterial& r = g.context.reference;
        EXPECT_NEAR(r.mu0, row.mu0, 1e-12 * row.mu0);
        EXPECT_NEAR(r.bulk0, 2 * row.mu0 / 3, 1e-12 * row.mu0);
        EXPECT_NEAR(r.lambda0, 0.0, 1e-12 * row.mu0);
    }
}

// Composite voxels between two isotropic phases make the cell anisotropic
// where their law is: the basic operator then takes the middle of the
// extreme eigenvalues, as for any law that is not isotropic, although the
// composite law adds nothing to the bounds (a = 2 muA, d = 3 KB;
// a' = 1/(3 KB), d' = 1/(2 muA)). An isotropic composite law changes nothing.
TEST(StrainStressImageTest, AnisotropicCompositeVoxelsTakeTheMediumOfAnisotropicLaws)
{
    struct AnisotropicComposite : Composite
    {
        bool isIsotropic() const override { return false; }
    };
    const double muA = 1.0 / 2.6, muB = 10.0 / 2.4, kA3 = 1.0 / 0.4, kB3 = 10.0 / 0.6;
    const double a = 2 * muA, b = 2 * muB, c = kA3, d = kB3, as = 1 / kB3, ds = 1 / (2 * muA);
    const std::string stress = "input:ProblemFormulation Stress\ninput:PrimaryUnknown Stress\n";
    Composite isotropicComposite;
    AnisotropicComposite anisotropicComposite;
    const struct
    {
        const char* name;
        std::string keys;
        DiscretizedElasticMaterial* composite;
        double mu0, k0;
    } cases[] = {
        {"strain, anisotropic composite", "", &anisotropicComposite, (a + d) / 4, (a + d) / 6},
        {"strain, isotropic composite", "", &isotropicComposite, (a + b) / 4, (c + d) / 6},
        {"stress, anisotropic composite", stress, &anisotropicComposite, 1 / (as + ds), 2 / (3 * (as + ds))},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        SchemeGrid g(2, 1, 1);
        g.at(1, 0, 0) = 1;
        g.laws.push_back(isotropic(1.0, 0.3));
        g.laws.push_back(isotropic(10.0, 0.2));
        const auto keywords = keywordsOf(row.keys);
        g.finish(*keywords);
        SmallStrainLaw entry;
        entry.law = row.composite;
        entry.linear = true;
        g.context.hybridLawStorage.push_back(entry);
        std::ostringstream quiet;
        setupReferenceMaterial(g.context, *keywords, quiet);
        const ReferenceMaterial& r = g.context.reference;
        EXPECT_NEAR(r.mu0, row.mu0, 1e-12 * row.mu0);
        EXPECT_NEAR(r.bulk0, row.k0, 1e-12 * row.k0);
    }
}

// The Tikhonov regularisation, small strain and finite strain alike, acts
// on the soft and rigid phases: not on solids, however nonlinear their law
// (neo-Hooke), nor on composite voxels, even soft ones; none without the
// flag.
TEST(StrainStressImageTest, RegularisedColoursAreTheSoftAndRigidPhases)
{
    struct SoftComposite : Composite
    {
        bool isSoft() const override { return true; }
    };
    SoftMaterial soft;
    RigidMaterial rigid;
    SoftComposite composite;
    composite.setLameParameters(1.0, 1.0);
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        SchemeGrid g(5, 1, 1);
        for (unsigned char c = 0; c < 5; ++c)
            g.at(c, 0, 0) = c;
        for (int c = 0; c < 5; ++c)
            g.laws.push_back(isotropic(1.0, 0.3));
        auto neoHooke = std::make_unique<NeoHookeMaterial>();
        neoHooke->setLameParameters(0.5, 0.4);
        g.laws[1] = std::move(neoHooke);
        const auto keywords = keywordsOf(on ? "input:TikhonovRegularization 1\n" : "");
        g.finish(*keywords);
        replaceLaw(g, 2, soft);
        replaceLaw(g, 3, rigid);
        replaceLaw(g, 4, composite);
        std::bitset<256> expected;
        if (on)
            expected.set(2).set(3);
        EXPECT_EQ(regularizedColours(g.context), expected);
    }
}

// With no phase left for the bounds the run ends, in the message of the
// formulation's side.
TEST(StrainStressImageTest, EigenvalueBoundsWithoutAnElasticPhaseEndTheRun)
{
    SoftMaterial soft;
    RigidMaterial rigid;
    Composite composite;
    composite.setLameParameters(1.0, 1.0);
    const std::string strainMessage =
        "Only rigid Materials. The function MaterialVector::getMinMaxEigenvalueStrain() should not be called in "
        "this case!";
    const std::string stressMessage =
        "Only rigid Materials. The function MaterialVector::getMinMaxEigenvalueStress() should not be called in "
        "this case!";
    const struct
    {
        const char* keys;
        DiscretizedElasticMaterial* first;
        DiscretizedElasticMaterial* second;
        const std::string& message;
    } cases[] = {
        {"", &soft, &composite, strainMessage},
        {"", &soft, &rigid, strainMessage},
        {"input:ProblemFormulation Stress\ninput:PrimaryUnknown Stress\n", &rigid, &composite, stressMessage},
        {"input:ProblemFormulation Stress\ninput:PrimaryUnknown Stress\n", &rigid, &soft, stressMessage},
    };
    for (const auto& c : cases) {
        SchemeGrid g(2, 1, 1);
        g.at(1, 0, 0) = 1;
        g.laws.push_back(isotropic(1.0, 0.3));
        g.laws.push_back(isotropic(2.0, 0.3));
        const auto keywords = keywordsOf(c.keys);
        g.finish(*keywords);
        replaceLaw(g, 0, *c.first);
        replaceLaw(g, 1, *c.second);
        std::ostringstream quiet;
        try {
            setupReferenceMaterial(g.context, *keywords, quiet);
            ADD_FAILURE() << c.message << " not raised";
        } catch (const FatalInputError& error) {
            EXPECT_EQ(error.exitCode(), 1);
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

}  // namespace
}  // namespace tessaro::fft
