// The Tikhonov regularisation of the strain and stress unknowns: the
// scheme step's term alpha C0 (v - E) on the soft and rigid phases, its mean
// correction and its terms of the effective tensors, against laminates whose
// regularised solution is known in closed form.

#include "tools/fftsolver/fields/EffectiveMatrix.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/kernels/HomogenizationKernels.h"
#include "tools/fftsolver/materials/RigidMaterial.h"
#include "tools/fftsolver/materials/SoftMaterial.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace tessaro::fft {
namespace {

namespace fs = std::filesystem;
using test::isotropic;
using test::keywordsOf;
using test::layerAlongX;
using test::SchemeGrid;

// lambda = mu = lam.
std::unique_ptr<IsotropicLinearElasticMaterial> lame(double lam) { return isotropic(2.5 * lam, 0.25); }

// Colour c answered by `law` (a soft or rigid phase, which the grid's
// isotropic laws cannot stand for); the reference medium chosen anew.
void useLaw(SchemeGrid& g, std::size_t c, DiscretizedElasticMaterial& law, const KeyWordsTessaro& keywords)
{
    SmallStrainLaw& entry = g.context.lawStorage[c];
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

// Every voxel of slice i below `lower` holds `first`, the others `second`.
void expectLayers(ElasticityHyperelasticityImage& f, std::uint64_t lower, const std::array<double, 6>& first,
                  const std::array<double, 6>& second, double tolerance)
{
    for (std::uint64_t i = 0; i < f.getSize1(); ++i)
        for (std::uint64_t j = 0; j < f.getSize2(); ++j)
            for (std::uint64_t k = 0; k < f.getSize3(); ++k)
                for (std::uint64_t m = 0; m < 6; ++m)
                    ASSERT_NEAR(f.valueAt(0, m, i, j, k), (i < lower ? first : second)[m], tolerance)
                        << i << " " << j << " " << k << " " << m;
}

// A strain-controlled elastic layer (lambda = mu = 1) beside a soft one, the
// strain along the normal x: the soft layer answers alpha C0 (eps - E), so
// with M = lambda + 2 mu and f the fractions, M1 a1 = alpha M0 (a2 - e) and
// f1 a1 + f2 a2 = e. The regulariser vanishes where eps = E: without the
// shift by E the layer strains would differ by the factor f1. A shear in
// the layers' plane leaves the strain uniform, and so the solution exact.
TEST(RegularizedSchemeTest, SoftLayerTakesTheRegularisedLaminateStrain)
{
    SoftMaterial soft;
    for (const char* alpha : {"0.5", "1"}) {
        SCOPED_TRACE(alpha);
        const auto keywords =
            keywordsOf(std::string("input:TikhonovRegularization 1\ninput:TikhonovRegularizationAlpha ") + alpha +
                       "\n");
        SchemeGrid g(8, 2, 2);
        layerAlongX(g, 3);
        g.laws.push_back(lame(1.0));
        g.laws.push_back(lame(1.0));
        g.finish(*keywords);
        useLaw(g, 1, soft, *keywords);
        const double a = std::stod(alpha), f1 = 3.0 / 8, f2 = 5.0 / 8, e = 0.01;
        const ReferenceMaterial& r = g.context.reference;
        const double m0 = r.lambda0 + 2 * r.mu0, m1 = 3.0;
        const double a1 = a * m0 * f1 * e / (f2 * m1 + a * m0 * f1), a2 = (e - f1 * a1) / f2;
        auto field = g.field(*keywords);
        const double normal[6] = {e, 0, 0, 0, 0, 0};
        fixedPoint(*field, g.context, normal);
        expectLayers(*field, 3, {a1, 0, 0, 0, 0, 0}, {a2, 0, 0, 0, 0, 0}, 1e-13);
        field->applyMaterialLaw(g.context);
        expectLayers(*field, 3, {m1 * a1, a1, a1, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 1e-13);

        auto sheared = g.field(*keywords);
        const double shear[6] = {0, 0, 0, 0.02, 0, 0};
        fixedPoint(*sheared, g.context, shear);
        expectLayers(*sheared, 3, {0, 0, 0, 0.02, 0, 0}, {0, 0, 0, 0.02, 0, 0}, 1e-15);
    }
}

// The Newton correction of the same laminate at the uniform state E: with
// linear laws one correction is the whole answer, so state + correction is
// the regularised solution, the correction's regulariser being taken on
// d + state - E with the step's load. The form without the load refuses.
TEST(RegularizedSchemeTest, NewtonCorrectionReachesTheRegularisedLaminateStrain)
{
    SoftMaterial soft;
    const auto keywords = keywordsOf("input:TikhonovRegularization 1\ninput:TikhonovRegularizationAlpha 0.5\n");
    SchemeGrid g(8, 2, 2);
    layerAlongX(g, 3);
    g.laws.push_back(lame(1.0));
    g.laws.push_back(lame(1.0));
    g.finish(*keywords);
    useLaw(g, 1, soft, *keywords);
    const double a = 0.5, f1 = 3.0 / 8, f2 = 5.0 / 8, e = 0.01;
    const double m0 = g.context.reference.lambda0 + 2 * g.context.reference.mu0, m1 = 3.0;
    const double a1 = a * m0 * f1 * e / (f2 * m1 + a * m0 * f1), a2 = (e - f1 * a1) / f2;
    const double load[6] = {e, 0, 0, 0, 0, 0};
    auto state = g.field(*keywords);
    state->assignComponents(load);
    auto correction = g.field(*keywords);
    correction->assignScalar(0.0);
    std::vector<double> before(correction->size());
    for (int step = 0; step < 5000; ++step) {
        std::copy(correction->data(), correction->data() + correction->size(), before.begin());
        correction->linearizedSchemeStep(g.context, nullptr, *state, load);
        double change = 0.0;
        for (std::size_t i = 0; i < before.size(); ++i)
            change = std::max(change, std::fabs(correction->data()[i] - before[i]));
        if (change < 1e-16)
            break;
    }
    correction->addValuesOf(*state);
    expectLayers(*correction, 3, {a1, 0, 0, 0, 0, 0}, {a2, 0, 0, 0, 0, 0}, 1e-13);
    EXPECT_THROW(correction->linearizedSchemeStep(g.context, nullptr, *state), FatalInputError);
}

// The stress unknown with a rigid layer under a stress along y: the rigid
// layer strains by alpha S0 (sigma - Sigma); sigma_xx stays 0, the in-plane
// strains are shared by the layers and the mean stress is the load. The
// correction of the mean acts on the components the load leaves free
// (none here): on the prescribed ones it would move the mean stress off the
// load by alpha f2 (sigma2 - Sigma).
TEST(RegularizedSchemeTest, RigidLayerTakesTheRegularisedLaminateStress)
{
    RigidMaterial rigid;
    const auto keywords = keywordsOf("input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n"
                                     "input:TikhonovRegularization 1\ninput:TikhonovRegularizationAlpha 0.5\n");
    SchemeGrid g(8, 2, 2);
    layerAlongX(g, 5);
    g.laws.push_back(lame(1.0));
    g.laws.push_back(lame(1.0));
    g.finish(*keywords);
    useLaw(g, 1, rigid, *keywords);
    const double alpha = 0.5, f1 = 5.0 / 8, f2 = 3.0 / 8, s = 0.01;
    const double e1 = 2.5, nu1 = 0.25;
    const ReferenceMaterial& r = g.context.reference;
    const double e0 = r.mu0 * (3 * r.lambda0 + 2 * r.mu0) / (r.lambda0 + r.mu0);
    const double nu0 = r.lambda0 / (2 * (r.lambda0 + r.mu0));
    // Unknowns sigma_yy and sigma_zz of the two layers (b1, c1, b2, c2).
    Eigen::Matrix4d m;
    Eigen::Vector4d rhs;
    m << f1, 0, f2, 0,                                                 //
        0, f1, 0, f2,                                                  //
        1 / e1, -nu1 / e1, -alpha / e0, alpha * nu0 / e0,             //
        -nu1 / e1, 1 / e1, alpha * nu0 / e0, -alpha / e0;
    rhs << s, 0, -alpha * s / e0, alpha * nu0 * s / e0;
    const Eigen::Vector4d x = m.partialPivLu().solve(rhs);
    auto field = g.field(*keywords);
    const double load[6] = {0, s, 0, 0, 0, 0};
    fixedPoint(*field, g.context, load);
    expectLayers(*field, 5, {0, x[0], x[1], 0, 0, 0}, {0, x[2], x[3], 0, 0, 0}, 1e-14);
    const std::array<double, 6> mean = test::meanOf(*field);
    EXPECT_NEAR(mean[1], s, 1e-15);
}

// A mixed load on the soft laminate, eps_xx prescribed, the other
// components stress-controlled at 0 (E holds 0 there). The correction takes
// the regulariser's part out of the mean on those components: the law's
// mean stress is 0 there, and with lambda0 = 0 exactly. Unknowns a1, a2
// (eps_xx of the layers) and p (eps_yy = eps_zz of both):
// f1 a1 + f2 a2 = e, M1 a1 + 2 lambda1 p = alpha M0 (a2 - e),
// lambda1 a1 + 2 (lambda1 + mu1) p = 0.
TEST(RegularizedSchemeTest, MixedLoadMeanCorrectionKeepsTheLawsMeanStress)
{
    SoftMaterial soft;
    const auto keywords = keywordsOf("input:ProblemFormulation Mixed\ninput:StrainList XX\n"
                                     "input:TikhonovRegularization 1\ninput:TikhonovRegularizationAlpha 0.5\n");
    SchemeGrid g(8, 2, 2);
    layerAlongX(g, 4);
    g.laws.push_back(lame(1.0));
    g.laws.push_back(lame(1.0));
    g.finish(*keywords);
    useLaw(g, 1, soft, *keywords);
    const ReferenceMaterial& r = g.context.reference;
    ASSERT_EQ(r.lambda0, 0.0);
    const double alpha = 0.5, f1 = 0.5, f2 = 0.5, e = 0.01, m0 = 2 * r.mu0;
    Eigen::Matrix3d m;
    Eigen::Vector3d rhs;
    m << f1, f2, 0,                  //
        3.0, -alpha * m0, 2.0,       //
        1.0, 0, 4.0;
    rhs << e, -alpha * m0 * e, 0;
    const Eigen::Vector3d x = m.partialPivLu().solve(rhs);
    auto field = g.field(*keywords);
    const double load[6] = {e, 0, 0, 0, 0, 0};
    fixedPoint(*field, g.context, load);
    expectLayers(*field, 4, {x[0], x[2], x[2], 0, 0, 0}, {x[1], x[2], x[2], 0, 0, 0}, 1e-13);
    field->applyMaterialLaw(g.context);
    const std::array<double, 6> stress = test::meanOf(*field);
    for (int c = 1; c < 6; ++c)
        EXPECT_NEAR(stress[std::size_t(c)], 0.0, 1e-14) << c;
}

// The mean correction on 2 voxels, the second of a regularised colour (a
// soft phase for the strain unknown, a rigid one for the stress unknown):
// its values (plus the companion's) less the target in the components the
// load leaves to the field, times alpha / 2; zeros without the flag.
TEST(RegularizedSchemeTest, MeanCorrectionSumsTheRegularisedVoxelsOnTheFreeComponents)
{
    SoftMaterial soft;
    RigidMaterial rigid;
    const double target[6] = {0.5, 0.1, 0.2, 0.3, 0.4, 0.5};
    const struct
    {
        const char* keys;
        bool strain;
        std::array<bool, 6> counted;
    } cases[] = {
        {"input:ProblemFormulation Mixed\ninput:StrainList XX\n", true, {false, true, true, true, true, true}},
        {"input:ProblemFormulation Mixed\ninput:StrainList XX\n", false, {true, false, false, false, false, false}},
        {"input:ProblemFormulation Strain\n", true, {}},
        {"input:ProblemFormulation Stress\n", false, {}},
        {"input:ProblemFormulation Stress\n", true, {true, true, true, true, true, true}},
    };
    for (const auto& c : cases) {
        for (const bool flag : {true, false}) {
            SCOPED_TRACE(std::string(c.keys) + (c.strain ? " strain " : " stress ") + (flag ? "on" : "off"));
            const auto keywords = keywordsOf(std::string(flag ? "input:TikhonovRegularization 1\n" : "") + c.keys +
                                             (c.strain ? "" : "input:PrimaryUnknown Stress\n") +
                                             "input:TikhonovRegularizationAlpha 0.5\n");
            SchemeGrid g(2, 1, 1);
            g.at(1, 0, 0) = 1;
            g.laws.push_back(isotropic(1.0, 0.25));
            g.laws.push_back(isotropic(1.0, 0.25));
            g.finish(*keywords);
            useLaw(g, 1, c.strain ? static_cast<DiscretizedElasticMaterial&>(soft) : rigid, *keywords);
            auto field = g.field(*keywords);
            auto companion = g.field(*keywords);
            for (std::uint64_t m = 0; m < 6; ++m) {
                field->valueAt(0, m, 0, 0, 0) = 100.0;
                field->valueAt(0, m, 1, 0, 0) = 0.1 * double(m + 1);
                companion->valueAt(0, m, 0, 0, 0) = 100.0;
                companion->valueAt(0, m, 1, 0, 0) = 0.01 * double(m + 1);
            }
            auto& own = dynamic_cast<StrainStressImage&>(*field);
            double plain[6], both[6];
            own.prepareLoadCase(g.context, target, plain);
            own.prepareLoadCase2(*companion, g.context, target, both);
            for (std::size_t m = 0; m < 6; ++m) {
                const double v = 0.1 * double(m + 1), w = 0.01 * double(m + 1);
                const bool counted = flag && c.counted[m];
                EXPECT_NEAR(plain[m], counted ? (v - target[m]) * 0.25 : 0.0, 1e-15) << m;
                EXPECT_NEAR(both[m], counted ? (v + w - target[m]) * 0.25 : 0.0, 1e-15) << m;
            }
        }
    }
}

// The regulariser's terms of the effective stiffness on stored fields made
// by hand: 2 voxels, the first elastic (C1), the second soft; load case k
// holds a e_k in the first and b e_k in the second. With the increment D
// the strain form gives (a C1 + alpha b C0) / (2 D), the energy form
// (a^2 C1 + alpha b^2 C0) / (2 D^2); without the flag the C0 terms go. The
// thermal case holds a t and b t: its thermal stress per dT is
// (a C1 t + alpha b C0 t) / (2 dT).
TEST(RegularizedSchemeTest, EffectiveStiffnessAddsTheReferenceMediumOfTheSoftVoxels)
{
    SoftMaterial soft;
    const fs::path folder = fs::absolute("regularizedEffective");
    fs::create_directories(folder);
    const LoadCaseFiles files = [&](int k) { return (folder / ("case" + std::to_string(k))).string(); };
    const double a = 0.3, b = -0.7, increment = 0.5, alpha = 0.25;
    for (const bool flag : {true, false}) {
        SCOPED_TRACE(flag);
        const auto keywords = keywordsOf(std::string(flag ? "input:TikhonovRegularization 1\n" : "") +
                                         "input:TikhonovRegularizationAlpha 0.25\noutput:ComputeAllLoadCases 1\n"
                                         "input:MacroscopicStrainIncrement 0.5\noutput:ComputeThermalExpansion 1\n"
                                         "input:MacroscopicTemperatureChangeIncrement 4\n"
                                         "input:MacroscopicLoad 0,0,0,0,0,0\n");
        SchemeGrid g(2, 1, 1);
        g.at(1, 0, 0) = 1;
        g.laws.push_back(isotropic(3.0, 0.3));
        g.laws.push_back(isotropic(3.0, 0.3));
        g.finish(*keywords);
        const Voigt6x6 c1 = g.laws[0]->getCVoigt().entries();
        useLaw(g, 1, soft, *keywords);
        const ReferenceMaterial& r = g.context.reference;
        Voigt6x6 c0 = Voigt6x6::Zero();
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                c0(i, j) = r.lambda0;
            c0(i, i) += 2 * r.mu0;
            c0(i + 3, i + 3) = r.mu0;
        }
        auto field = g.field(*keywords);
        for (int k = 0; k < 6; ++k) {
            field->assignScalar(0.0);
            field->valueAt(0, std::uint64_t(k), 0, 0, 0) = a;
            field->valueAt(0, std::uint64_t(k), 1, 0, 0) = b;
            field->writeToFile(files(k));
        }
        const double t = flag ? alpha : 0.0;
        const Voigt6x6 strain = (a * c1 + t * b * c0) / (2 * increment);
        const Voigt6x6 energy = (a * a * c1 + t * b * b * c0) / (2 * increment * increment);
        const Voigt6x6 byStrain = field->computeEffectiveTensorByStrain(g.context, *keywords, files, false);
        const Voigt6x6 byEnergy = field->computeEffectiveTensorByEnergy(g.context, *keywords, files, false);
        EXPECT_LT((byStrain - strain).cwiseAbs().maxCoeff(), 1e-14) << byStrain;
        EXPECT_LT((byEnergy - energy).cwiseAbs().maxCoeff(), 1e-14) << byEnergy;

        const double shape[6] = {0.1, -0.2, 0.3, 0.05, -0.04, 0.02};
        for (std::uint64_t m = 0; m < 6; ++m) {
            field->valueAt(0, m, 0, 0, 0) = a * shape[m];
            field->valueAt(0, m, 1, 0, 0) = b * shape[m];
        }
        field->writeToFile(files(6));
        const Eigen::Map<const Eigen::Matrix<double, 6, 1>> tv(shape);
        const Eigen::Matrix<double, 6, 1> thermal = (a * c1 * tv + t * b * c0 * tv) / (2 * 4.0);
        const std::array<double, 6> v =
            field->computeEffectiveThermalExpansion(g.context, *keywords, files, false, byStrain);
        for (int m = 0; m < 6; ++m)
            EXPECT_NEAR(v[std::size_t(m)], thermal[m], 1e-14) << m;
    }
    fs::remove_all(folder);
}

// A strain field that counts the per-voxel reference products asked of it.
class CountingStrainImage : public StrainImage
{
public:
    using StrainImage::StrainImage;
    mutable std::atomic<int> products{0};
    void referenceMaterialResponseAtVoxel(const ReferenceMaterial& reference, const double* in,
                                          double* out) const override
    {
        ++products;
        StrainImage::referenceMaterialResponseAtVoxel(reference, in, out);
    }
};

// The energy form's regulariser turns each case's solution into its
// reference response in one pass over the homogenisation box, not point by
// point through the field, with the terms of the hand-made fields above:
// (a^2 C1 + alpha b^2 C0) / (2 D^2). Inside a box smaller than the grid
// the pass changes only the box's points.
TEST(RegularizedSchemeTest, EnergyFormTakesTheCasesReferenceResponseInOnePassOverTheBox)
{
    SoftMaterial soft;
    const fs::path folder = fs::absolute("regularizedEnergyPass");
    fs::create_directories(folder);
    const LoadCaseFiles files = [&](int k) { return (folder / ("case" + std::to_string(k))).string(); };
    const double a = 0.3, b = -0.7, increment = 0.5, alpha = 0.25;
    const auto keywords = keywordsOf("input:TikhonovRegularization 1\ninput:TikhonovRegularizationAlpha 0.25\n"
                                     "output:ComputeAllLoadCases 1\ninput:MacroscopicStrainIncrement 0.5\n"
                                     "input:MacroscopicLoad 0,0,0,0,0,0\n");
    SchemeGrid g(2, 1, 1);
    g.at(1, 0, 0) = 1;
    g.laws.push_back(isotropic(3.0, 0.3));
    g.laws.push_back(isotropic(3.0, 0.3));
    g.finish(*keywords);
    const Voigt6x6 c1 = g.laws[0]->getCVoigt().entries();
    useLaw(g, 1, soft, *keywords);
    const ReferenceMaterial& r = g.context.reference;
    Voigt6x6 c0 = Voigt6x6::Zero();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            c0(i, j) = r.lambda0;
        c0(i, i) += 2 * r.mu0;
        c0(i + 3, i + 3) = r.mu0;
    }
    auto rule = std::make_shared<QuadratureRule>();
    CountingStrainImage field(2, 1, 1, rule, rule, "E");
    for (int k = 0; k < 6; ++k) {
        field.assignScalar(0.0);
        field.valueAt(0, std::uint64_t(k), 0, 0, 0) = a;
        field.valueAt(0, std::uint64_t(k), 1, 0, 0) = b;
        field.writeToFile(files(k));
    }
    const Voigt6x6 energy = (a * a * c1 + alpha * b * b * c0) / (2 * increment * increment);
    const Voigt6x6 byEnergy = field.computeEffectiveTensorByEnergy(g.context, *keywords, files, false);
    EXPECT_LT((byEnergy - energy).cwiseAbs().maxCoeff(), 1e-14) << byEnergy;
    EXPECT_EQ(field.products.load(), 0);
    fs::remove_all(folder);

    CountingStrainImage boxed(3, 1, 2, rule, rule, "E");
    const double v[6] = {0.1, -0.2, 0.3, 0.05, -0.04, 0.02};
    for (std::uint64_t x = 0; x < 3; ++x)
        for (std::uint64_t z = 0; z < 2; ++z)
            for (std::uint64_t m = 0; m < 6; ++m)
                boxed.valueAt(0, m, x, 0, z) = v[m] * double(x + 1);
    boxed.referenceResponseInBox(r, kernels::HomogenizationBox{1, 2, 0, 1, 1, 2, 1.0});
    const Eigen::Map<const Eigen::Matrix<double, 6, 1>> vv(v);
    const Eigen::Matrix<double, 6, 1> inside = 2.0 * c0 * vv;
    for (std::uint64_t x = 0; x < 3; ++x)
        for (std::uint64_t z = 0; z < 2; ++z)
            for (std::uint64_t m = 0; m < 6; ++m)
                EXPECT_NEAR(boxed.valueAt(0, m, x, 0, z),
                            x == 1 && z == 1 ? inside[int(m)] : v[m] * double(x + 1), 1e-15)
                    << x << " " << z << " " << m;
    EXPECT_EQ(boxed.getStateCode(), SolutionBufferState::Derived);
    EXPECT_EQ(boxed.products.load(), 0);
}

// The reference medium of a regularised strain unknown with a soft phase is
// d / (2 (2 - alpha)); from alpha 2 on it would be unbounded or negative.
TEST(RegularizedSchemeTest, StrainReferenceWithASoftPhaseRefusesAlphaFromTwo)
{
    SoftMaterial soft;
    for (const char* alpha : {"1.5", "2", "3"}) {
        SCOPED_TRACE(alpha);
        const auto keywords = keywordsOf(std::string("input:TikhonovRegularization 1\n"
                                                     "input:TikhonovRegularizationAlpha ") + alpha + "\n");
        SchemeGrid g(2, 1, 1);
        g.at(1, 0, 0) = 1;
        g.laws.push_back(lame(1.0));
        g.laws.push_back(lame(1.0));
        g.finish(*keywords);
        try {
            useLaw(g, 1, soft, *keywords);
            EXPECT_EQ(std::string(alpha), "1.5");
            // The largest stiffness eigenvalue, 3 K = 5.
            EXPECT_NEAR(g.context.reference.mu0, 5.0 / (2 * 0.5), 1e-14);
        } catch (const FatalInputError& error) {
            EXPECT_NE(std::string(alpha), "1.5");
            EXPECT_EQ(std::string(error.what()),
                      std::string("The reference material of the regularised strain formulation needs "
                                  "input/TikhonovRegularizationAlpha below 2 (it is ") + alpha + ")");
        }
    }
}

}  // namespace
}  // namespace tessaro::fft
