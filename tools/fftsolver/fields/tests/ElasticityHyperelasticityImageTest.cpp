#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"

#include "tools/fftsolver/driver/RunFiles.h"

#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/geometry/StaticGeometry.h"
#include "tools/fftsolver/images/FFTImage.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticDamageMaterial.h"
#include "tools/fftsolver/kernels/FftPlans.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace tessaro::fft {
namespace {

using test::keywordsOf;
using test::SchemeGrid;

class ElasticityHyperelasticityImageTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(initFftThreads());
        setFftThreadCount(2);
    }
};

// A 4 x 3 x 2 laminate of E 1 and 10 with a random strain field.
struct Laminate
{
    std::unique_ptr<KeyWordsTessaro> keywords;
    SchemeGrid grid{4, 3, 2};

    explicit Laminate(const std::string& lines)
        : keywords(keywordsOf(lines))
    {
        layerAlongX(grid, 2);
        grid.laws.push_back(test::isotropic(1.0, 0.3));
        grid.laws.push_back(test::isotropic(10.0, 0.2));
        grid.finish(*keywords);
        grid.context.keywords = keywords.get();
    }

    std::unique_ptr<ElasticityHyperelasticityImage> randomField(unsigned seed) const
    {
        auto f = grid.field(*keywords);
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> value(-0.02, 0.02);
        for (std::uint64_t n = 0; n < f->size(); ++n)
            f->data()[n] = value(random);
        return f;
    }
};

// The zero-load steps are the loaded step less its load: on the same field
// the loaded step exceeds each of them by the load at every point, for the
// linear and the nonlinear step alike. The homogeneous ones also leave out
// the body force's strain, which the loaded and the unloaded steps add. The
// external-force flag of the run and the body-force switch are what they
// were before each call.
TEST_F(ElasticityHyperelasticityImageTest, ZeroLoadStepsDifferFromTheLoadedStepByTheLoad)
{
    using Wrapper = std::function<void(ElasticityHyperelasticityImage&, const SchemeContext&)>;
    struct Case
    {
        const char* name;
        bool nonlinear;
        bool forceOff;
        Wrapper step;
    };
    const std::vector<Case> cases{
        {"linear unloaded", false, false, [](auto& f, const auto& c) { f.applyLinearSchemeStepUnloaded(c); }},
        {"linear homogeneous", false, true, [](auto& f, const auto& c) { f.applyLinearSchemeStepHomogeneous(c); }},
        {"nonlinear unloaded", true, false,
         [](auto& f, const auto& c) { f.applyNonlinearSchemeStepUnloaded(c, nullptr); }},
        {"nonlinear homogeneous", true, true,
         [](auto& f, const auto& c) { f.applyNonlinearSchemeStepHomogeneous(c, nullptr); }},
        {"nonlinear unloaded, homogenisation", true, false,
         [](auto& f, const auto& c) { f.applyNonlinearSchemeStepUnloadedForHomogenization(c, nullptr); }},
        {"nonlinear homogeneous, homogenisation", true, true,
         [](auto& f, const auto& c) { f.applyNonlinearSchemeStepHomogeneousForHomogenization(c, nullptr); }},
    };
    for (const bool force : {false, true}) {
        Laminate lam(force ? "input:Mesh:ExternalForce 1\n" : "");
        // One strain of the force for every point.
        const double forceStrain = 0.0007;
        FFTImage strain(6, 4, 3, 2, forceStrain, "force strain");
        if (force)
            lam.grid.context.bodyForceStrain = &strain;
        const std::vector<double> load{0.01, -0.004, 0.002, 0.003, 0.0, 0.005};
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            auto loaded = lam.randomField(7), unloaded = lam.randomField(7);
            if (k.nonlinear)
                loaded->nonlinearSchemeStep(lam.grid.context, nullptr, load.data());
            else
                loaded->linearSchemeStep(lam.grid.context, load.data());
            k.step(*unloaded, lam.grid.context);
            EXPECT_EQ(lam.keywords->getExternalForce(), force);
            EXPECT_TRUE(lam.grid.context.bodyForceOn);
            const double left = force && k.forceOff ? forceStrain : 0.0;
            double fluctuation = 0.0;
            for (std::uint64_t i = 0; i < 4; ++i)
                for (std::uint64_t j = 0; j < 3; ++j)
                    for (std::uint64_t l = 0; l < 2; ++l)
                        for (std::uint64_t c = 0; c < 6; ++c) {
                            const double a = loaded->valueAt(0, c, i, j, l), b = unloaded->valueAt(0, c, i, j, l);
                            EXPECT_NEAR(a - b, load[c] + left, 1e-15) << i << j << l << c;
                            fluctuation = std::max(fluctuation, std::fabs(b));
                        }
            // The step did something: the laminate's fluctuation is there.
            EXPECT_GT(fluctuation, 1e-3);
        }
    }
}

// With the linearisation flag of the homogenisation set the strain field's
// wrappers take the laws' first-order form about the previous field,
// S(p) + C (e - p); for linear laws that is C e, so the step about a random
// previous field is the plain step. A form that dropped p or took the
// change for the strain would differ by C p.
TEST_F(ElasticityHyperelasticityImageTest, LinearisedLawsOfLinearLawsGiveThePlainStep)
{
    Laminate lam("Postprocessing:UsingLinearizedMaterialLawForHomogenization 1\n");
    ASSERT_TRUE(lam.keywords->getUsingLinearizedMaterialLawForHomogenization());
    const auto previous = lam.randomField(5);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "unloaded" : "homogeneous");
        auto linearised = lam.randomField(3), plain = lam.randomField(3);
        if (k == 0) {
            linearised->applyNonlinearSchemeStepUnloadedForHomogenization(lam.grid.context, previous.get());
            plain->applyNonlinearSchemeStepUnloaded(lam.grid.context, previous.get());
        } else {
            linearised->applyNonlinearSchemeStepHomogeneousForHomogenization(lam.grid.context, previous.get());
            plain->applyNonlinearSchemeStepHomogeneous(lam.grid.context, previous.get());
        }
        double apart = 0.0, size = 0.0;
        for (std::uint64_t n = 0; n < plain->size(); ++n) {
            apart = std::max(apart, std::abs(linearised->data()[n] - plain->data()[n]));
            size = std::max(size, std::abs(plain->data()[n]));
        }
        EXPECT_GT(size, 1e-3);
        EXPECT_LT(apart, 1e-14);
    }
}

// Reading the output flags answers with the last one read: the external
// force is written only when it is both applied and asked for.
TEST_F(ElasticityHyperelasticityImageTest, ReadingOutputFlagsAnswersWhetherTheForceIsWritten)
{
    const struct
    {
        const char* deck;
        bool written;
    } cases[] = {
        {"", false},
        {"Postprocessing:WriteExternalForce 1\n", false},
        {"input:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.tsj\n", false},
        {"input:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.tsj\nPostprocessing:WriteExternalForce 1\n"
         "Postprocessing:WriteVolumeInformation 1\n",
         true},
    };
    Laminate lam("");
    auto field = lam.grid.field(*lam.keywords);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deck);
        const auto keywords = keywordsOf(c.deck);
        EXPECT_EQ(field->readOutputFlags(*keywords), c.written);
        EXPECT_EQ(field->outputFlags().externalForce, c.written);
    }
}

// Assignment copies the values and the output flags the source decides,
// while the target keeps its own displacement magnitude, internal-variables
// and information flags and everything that says where its solution is
// kept: buffer state, load-case mode, file names, cached value.
TEST_F(ElasticityHyperelasticityImageTest, AssignmentKeepsTheTargetsBookkeeping)
{
    const auto source = keywordsOf("output:DisplacementComponents X\nPostprocessing:WriteVolumeInformation 1\n");
    Laminate lam("output:SaveRestartFile b_case.zuz\n");
    auto a = lam.randomField(5), b = lam.grid.field(*lam.keywords);
    a->readOutputFlags(*source);
    ASSERT_TRUE(a->outputFlags().volumeInformation);
    a->updateElasticity(0.25, 0.75);
    a->setCachedValue(3.0);
    b->setCachedValue(-1.0);
    b->saveLoadCaseSolution(*lam.keywords, 2);
    b->setBufferState(SolutionBufferState::Displacement);

    *b = *a;
    for (std::uint64_t n = 0; n < a->size(); ++n)
        ASSERT_EQ(b->data()[n], a->data()[n]) << n;
    const ResultFieldSelection& got = b->outputFlags();
    EXPECT_EQ(got.primary, a->outputFlags().primary);
    EXPECT_EQ(got.dual, a->outputFlags().dual);
    EXPECT_FALSE(got.primary[1]) << "the source selects X alone";
    EXPECT_EQ(got.displacement, (std::array<bool, 4>{true, false, false, true})) << "L stays the target's";
    EXPECT_TRUE(got.internalVariables);
    EXPECT_FALSE(got.volumeInformation);
    double start = 0.0, end = 0.0;
    b->getStepTimes(start, end);
    EXPECT_EQ(start, 0.25);
    EXPECT_EQ(end, 0.75);
    EXPECT_EQ(b->cachedValue(), -1.0);
    EXPECT_EQ(b->getStateCode(), SolutionBufferState::Displacement);
    EXPECT_TRUE(b->loadCaseMode());
    EXPECT_EQ(b->loadCaseFile(), getRestartFileName(*lam.keywords, 2, Companion::None));

    SchemeGrid other(4, 3, 4);
    auto longer = other.field(*lam.keywords);
    try {
        *longer = *a;
        ADD_FAILURE() << "fields of different length were copied";
    } catch (const FatalInputError& e) {
        EXPECT_STREQ(e.what(), "can not use operator=() for ElasticityLaplaceTensors of different length");
    }
}

// A field of the other formulation hands its strain flags to the target's
// strain flags and its stress flags to its stress flags, whichever of them
// each field writes as its primary block.
TEST_F(ElasticityHyperelasticityImageTest, AssignmentAcrossFormulationsKeepsStrainAndStressApart)
{
    const auto keywords = keywordsOf("output:StrainComponents X Mises\noutput:StressComponents Y Hydrostatic\n");
    auto rule = std::make_shared<QuadratureRule>();
    StressImage stress(2, 2, 2, rule, rule, "S");
    StrainImage strain(2, 2, 2, rule, rule, "E");
    stress.readOutputFlags(*keywords);
    static_cast<ElasticityHyperelasticityImage&>(strain) = stress;
    const ResultFieldSelection& got = strain.outputFlags();
    EXPECT_EQ(got.primary, (std::array<bool, 6>{true, false, false, false, false, false})) << "strain";
    EXPECT_EQ(got.dual, (std::array<bool, 6>{false, true, false, false, false, false})) << "stress";
    EXPECT_TRUE(got.primaryMises);
    EXPECT_FALSE(got.primaryHydrostatic);
    EXPECT_FALSE(got.dualMises);
    EXPECT_TRUE(got.dualHydrostatic);
    // And back: the same selection as the stress field read itself.
    StressImage again(2, 2, 2, rule, rule, "S2");
    static_cast<ElasticityHyperelasticityImage&>(again) = strain;
    EXPECT_EQ(again.outputFlags().primary, stress.outputFlags().primary);
    EXPECT_EQ(again.outputFlags().dual, stress.outputFlags().dual);
    EXPECT_EQ(again.outputFlags().primaryHydrostatic, stress.outputFlags().primaryHydrostatic);
    EXPECT_EQ(again.outputFlags().dualMises, stress.outputFlags().dualMises);
}

// Every form of construction selects all 24 output components (and the
// internal variables) and names the deformed geometry's buffers after the
// field; the buffers stay empty until allocateDeformationBuffers sizes them.
TEST_F(ElasticityHyperelasticityImageTest, EveryConstructionFormSelectsAllComponentsAndNamesTheBuffers)
{
    const auto rule = std::make_shared<QuadratureRule>();
    StrainImage named("E");
    StrainImage sized(3, 2, 2, rule, rule, "S");
    StrainImage valued(3, 2, 2, rule, rule, 0.25, "V");
    EXPECT_EQ(named.size(), 0u);
    EXPECT_EQ(named.getComponents(), 0u);
    ASSERT_GT(valued.size(), 0u);
    for (std::uint64_t n = 0; n < valued.size(); ++n) {
        ASSERT_EQ(valued.data()[n], 0.25) << n;  // the padding of each row too
        ASSERT_EQ(sized.data()[n], 0.0) << n;
    }
    for (ElasticityHyperelasticityImage* f :
         std::initializer_list<ElasticityHyperelasticityImage*>{&named, &sized, &valued}) {
        const ResultFieldSelection& flags = f->outputFlags();
        EXPECT_EQ(flags.primary, (std::array<bool, 6>{true, true, true, true, true, true})) << f->name();
        EXPECT_EQ(flags.dual, (std::array<bool, 6>{true, true, true, true, true, true})) << f->name();
        EXPECT_TRUE(flags.primaryMises && flags.primaryHydrostatic && flags.dualMises && flags.dualHydrostatic);
        EXPECT_EQ(flags.displacement, (std::array<bool, 4>{true, true, true, true}));
        EXPECT_EQ(flags.residuum, (std::array<bool, 3>{true, true, true}));
        EXPECT_TRUE(flags.internalVariables);
        EXPECT_EQ(f->colorPercentages().label(), f->name() + "_colorPercentages");
        EXPECT_EQ(f->deformedSolution().label(), f->name() + "_deformedSolution");
        EXPECT_EQ(f->deformedGeometry().label(), f->name() + "_deformedGeometry");
        EXPECT_EQ(f->colorPercentages().size(), 0u);
        EXPECT_EQ(f->deformedSolution().size(), 0u);
        EXPECT_EQ(f->writtenDeformedGrid(), (std::array<std::uint64_t, 3>{0, 0, 0}));
    }

    // Five colours: three fit the free components 3 to 5, two more get
    // colorPercentages; the moved fields take six values a voxel.
    sized.allocateDeformationBuffers(5, false, true);
    EXPECT_EQ(sized.colorPercentages().getComponents(), 2u);
    EXPECT_EQ(sized.colorPercentages().getExtentX(), 3u);
    EXPECT_EQ(sized.deformedSolution().getComponents(), 6u);
    EXPECT_EQ(sized.deformedGeometry().getExtentX(), 3u);
    EXPECT_EQ(sized.deformedGeometry().getExtentZ(), 2u);
    valued.allocateDeformationBuffers(2, false, false);
    EXPECT_EQ(valued.colorPercentages().size(), 0u);
    EXPECT_EQ(valued.deformedSolution().size(), 0u);
    EXPECT_EQ(valued.deformedGeometry().getExtentY(), 2u);
}

// A run's counters start afresh with its first field; fields made while
// another is alive (the work fields of a solve, copies) keep the counts.
TEST_F(ElasticityHyperelasticityImageTest, TheFirstFieldAliveZeroesTheRunCounters)
{
    const auto rule = std::make_shared<QuadratureRule>();
    const int before = LiveFieldToken::liveFields();
    ASSERT_EQ(before, 0) << "a field of another test is still alive";
    runCounters() = RunCounters{5, 6, 7};
    {
        auto solution = std::make_unique<StrainImage>(3, 2, 2, rule, rule, "E");
        EXPECT_EQ(runCounters().iterationCounter, 0u);
        EXPECT_EQ(runCounters().newtonRaphsonStepCounter, 0u);
        EXPECT_EQ(runCounters().matrixVectorProductCounter, 0u);
        runCounters() = RunCounters{1, 2, 3};
        StrainImage work("W");
        StrainImage copy(*solution);
        EXPECT_EQ(LiveFieldToken::liveFields(), 3);
        EXPECT_EQ(runCounters().iterationCounter, 1u);
        EXPECT_EQ(runCounters().newtonRaphsonStepCounter, 2u);
        EXPECT_EQ(runCounters().matrixVectorProductCounter, 3u);
        solution.reset();
        StrainImage later(3, 2, 2, rule, rule, 0.5, "L");
        EXPECT_EQ(runCounters().iterationCounter, 1u) << "two fields are still alive";
    }
    EXPECT_EQ(LiveFieldToken::liveFields(), 0);
    // The counts of a finished run stay readable until the next run begins.
    EXPECT_EQ(runCounters().matrixVectorProductCounter, 3u);
    StrainImage next("N");
    EXPECT_EQ(runCounters().matrixVectorProductCounter, 0u);
}

// fillValue writes every stored double, the padding of the rows included,
// and hands the field back.
TEST_F(ElasticityHyperelasticityImageTest, FillValueSetsEveryStoredDouble)
{
    const auto rule = std::make_shared<QuadratureRule>();
    StrainImage field(3, 2, 2, rule, rule, 0.25, "F");
    const double half = 0.5;
    EXPECT_EQ(&fillValue(field, &half), &field);
    for (std::uint64_t n = 0; n < field.size(); ++n)
        ASSERT_EQ(field.data()[n], 0.5) << n;
}

// Two voxels of one damage law (E 10, nu 0.25: lambda = mu = 4; threshold
// 0.05, hardening 20) whose laws committed the step's strain 0.03 e_xx.
// The load case's solution strains them further (voxel 0 along xx, voxel 1
// in shear); its dual is what the solve's laws give it.
struct DamagePair
{
    static constexpr double lambda = 4.0, mu = 4.0, threshold = 0.05, hardening = 20.0;
    std::unique_ptr<KeyWordsTessaro> keywords;
    StaticGeometry geometry;
    std::unique_ptr<IsotropicLinearElasticDamageMaterial> law;
    SchemeContext context;
    std::shared_ptr<QuadratureRule> rule = std::make_shared<QuadratureRule>();
    StrainImage previous{2, 1, 1, rule, rule, "E_old"};
    StrainImage field{2, 1, 1, rule, rule, "E"};
    const std::array<double, 6> base{0.03, 0, 0, 0, 0, 0};
    const std::array<std::array<double, 6>, 2> solved{{{0.04, 0, 0, 0, 0, 0}, {0.03, 0, 0, 0, 0, 0.02}}};

    explicit DamagePair(const std::string& lines)
        : keywords(keywordsOf(lines))
    {
        geometry.setSize(2, 1, 1);
        geometry.realVoxelImage().updateColorStatistics();
        law = std::make_unique<IsotropicLinearElasticDamageMaterial>(
            "d",
            XmlNode::parse("<P><E>10</E><nu>0.25</nu><DamageThreshold>0.05</DamageThreshold>"
                           "<DamageHardeningModulus>20</DamageHardeningModulus></P>",
                           "test"),
            0, &geometry, nullptr, nullptr, nullptr);
        law->initInternalVariablesStrain({});
        static_cast<DiscretizedElasticMaterial&>(*law).initializeInternalVariablesStrain();
        context.keywords = keywords.get();
        context.strainBased = true;
        context.colours = geometry.realVoxelImage().byteView();
        SmallStrainLaw entry;
        entry.law = law.get();
        entry.linear = false;
        context.lawStorage.push_back(entry);
        context.laws[0] = &context.lawStorage[0];
        VoigtVector e;
        for (int m = 0; m < 6; ++m)
            e[m] = base[std::size_t(m)];
        for (std::uint64_t x = 0; x < 2; ++x) {
            law->updateInternalVariablesStrain(0, x, 0, 0, VoigtVector(), e);
            for (int m = 0; m < 6; ++m) {
                previous.valueAt(0, std::uint64_t(m), x, 0, 0) = base[std::size_t(m)];
                field.valueAt(0, std::uint64_t(m), x, 0, 0) = solved[x][std::size_t(m)];
            }
        }
    }

    static double damageOf(const std::array<double, 6>& e)
    {
        const double tr = e[0] + e[1] + e[2];
        const double y = 0.5 * lambda * tr * tr +
                         mu * (e[0] * e[0] + e[1] * e[1] + e[2] * e[2] + 0.25 * (e[3] * e[3] + e[4] * e[4] + e[5] * e[5]));
        const double kappa = std::sqrt(2.0 * y);
        return kappa > threshold ? 1.0 - std::exp(hardening * (threshold - kappa)) : 0.0;
    }
    // (1 - d) C e with the damage d of the strain, never below the committed one.
    static std::array<double, 6> stress(const std::array<double, 6>& e, double d)
    {
        const double tr = e[0] + e[1] + e[2];
        std::array<double, 6> s{};
        for (int m = 0; m < 3; ++m)
            s[std::size_t(m)] = (1.0 - d) * (lambda * tr + 2.0 * mu * e[std::size_t(m)]);
        for (int m = 3; m < 6; ++m)
            s[std::size_t(m)] = (1.0 - d) * mu * e[std::size_t(m)];
        return s;
    }
};

// After a load case of a law with history the dual goes beside the
// solution: the laws' stress of the case's strain with the damage it
// reaches from the committed one, or with the linearised laws the stress at
// the step's strain plus the tangent there (unloading: (1 - d0) C) times
// the change; the buffer holds the solution again. All laws linear elastic:
// no dual file. The single solve stores its dual with the effective
// matrices only.
TEST_F(ElasticityHyperelasticityImageTest, StoresTheDualBesideTheSolution)
{
    namespace fs = std::filesystem;
    const StoredFieldFile file = [](int loadCase, int kind) {
        return restartFileName("stored.zuz", loadCase, static_cast<Companion>(kind));
    };
    const double d0 = DamagePair::damageOf({0.03, 0, 0, 0, 0, 0});
    ASSERT_GT(d0, 0.5);
    for (const bool linearised : {false, true}) {
        SCOPED_TRACE(linearised ? "linearised laws" : "laws");
        DamagePair pair(std::string("output:SaveRestartFile stored.zuz\noutput:WriteEffectiveMatrix 1\n"
                                    "output:ComputeLoadCaseList 1\n") +
                        (linearised ? "Postprocessing:UsingLinearizedMaterialLawForHomogenization 1\n" : ""));
        fs::remove(file(0, 1));
        pair.field.saveLoadCaseRestartData(pair.context, file, &pair.previous, false, 0);
        EXPECT_TRUE(pair.field.loadCaseMode());
        EXPECT_EQ(pair.field.getStateCode(), SolutionBufferState::LoadCaseSolution);
        StrainImage dual(2, 1, 1, pair.rule, pair.rule, "dual");
        dual.readFromFile(file(0, 1));
        for (std::uint64_t x = 0; x < 2; ++x) {
            const std::array<double, 6>& e = pair.solved[x];
            const std::array<double, 6> s =
                linearised ? DamagePair::stress(e, d0) : DamagePair::stress(e, std::max(d0, DamagePair::damageOf(e)));
            for (std::uint64_t m = 0; m < 6; ++m) {
                EXPECT_NEAR(dual.valueAt(0, m, x, 0, 0), s[m], 1e-14) << x << " " << m;
                EXPECT_EQ(pair.field.valueAt(0, m, x, 0, 0), e[m]);
            }
        }
        // The damage grew in both voxels: the dual is not the secant's.
        EXPECT_GT(DamagePair::damageOf(pair.solved[0]), d0);
        EXPECT_GT(DamagePair::damageOf(pair.solved[1]), d0);
    }
    {
        DamagePair pair("output:SaveRestartFile stored.zuz\noutput:WriteEffectiveMatrix 1\n");
        fs::remove(file(1, 1));
        pair.field.saveLoadCaseRestartData(pair.context, file, &pair.previous, true, 1);
        EXPECT_TRUE(fs::exists(file(1, 0)));
        EXPECT_FALSE(fs::exists(file(1, 1)));
    }
    for (const bool write : {false, true}) {
        SCOPED_TRACE(write ? "with the effective matrices" : "without");
        DamagePair pair("output:SaveRestartFile stored.zuz\noutput:WriteEffectiveMatrix 1\n");
        fs::remove(file(-1, 0));
        fs::remove(file(-1, 1));
        pair.field.saveStepRestartData(pair.context, file, &pair.previous, write, false);
        EXPECT_EQ(fs::exists(file(-1, 0)), write);
        EXPECT_EQ(fs::exists(file(-1, 1)), write);
        EXPECT_EQ(pair.field.stepSavePending(), !write);
        EXPECT_EQ(pair.field.getStateCode(), SolutionBufferState::Solution);
        EXPECT_EQ(pair.field.valueAt(0, 0, 0, 0, 0), 0.04);
        if (write) {
            StrainImage dual(2, 1, 1, pair.rule, pair.rule, "dual");
            dual.readFromFile(file(-1, 1));
            const std::array<double, 6> s = DamagePair::stress(pair.solved[0], DamagePair::damageOf(pair.solved[0]));
            EXPECT_NEAR(dual.valueAt(0, 0, 0, 0, 0), s[0], 1e-14);
        }
        // All laws linear for the formulation: the kind 0 alone.
        fs::remove(file(-1, 1));
        pair.field.saveStepRestartData(pair.context, file, &pair.previous, true, true);
        EXPECT_FALSE(fs::exists(file(-1, 1)));
    }
}

// The thermal quantity of a law with history is read from the duals the
// solves stored: (stored dual of the thermal case - that of the step) /
// (N dT), the damage the case reached included, which a response formed
// afresh from the stored strains would miss. Under a stress load the
// strain field's thermal stress is that less m^T of the mean strain change
// per unit temperature change.
TEST_F(ElasticityHyperelasticityImageTest, ThermalQuantityOfALawWithHistoryIsItsStoredDual)
{
    const StoredFieldFile file = [](int loadCase, int kind) {
        return restartFileName("thermal.zuz", loadCase, static_cast<Companion>(kind));
    };
    const LoadCaseFiles files = [&](int loadCase) { return file(loadCase, 0); };
    const double dT = 2.0, d0 = DamagePair::damageOf({0.03, 0, 0, 0, 0, 0});
    Voigt6x6 m;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            m(i, j) = 1.0 + i + 0.5 * j;
    for (const bool stressLoad : {false, true}) {
        SCOPED_TRACE(stressLoad ? "stress load" : "strain load");
        DamagePair pair(std::string("output:SaveRestartFile thermal.zuz\noutput:WriteEffectiveMatrix 1\n"
                                    "output:ComputeThermalExpansion 1\n"
                                    "input:MacroscopicTemperatureChangeIncrement 2\n") +
                        (stressLoad ? "input:ProblemFormulation Stress\n" : ""));
        // The step's solution: the committed strain, its dual stored beside it.
        StrainImage step(2, 1, 1, pair.rule, pair.rule, "E_step");
        step.copyValuesFrom(pair.previous);
        step.saveStepRestartData(pair.context, file, &pair.previous, true, false);
        pair.field.saveLoadCaseRestartData(pair.context, file, &pair.previous, false, 6);
        const std::array<double, 6> s0 = DamagePair::stress(pair.base, d0);
        std::array<double, 6> dual{}, strain{};
        for (std::uint64_t x = 0; x < 2; ++x) {
            const std::array<double, 6>& e = pair.solved[x];
            const std::array<double, 6> s = DamagePair::stress(e, std::max(d0, DamagePair::damageOf(e)));
            for (std::size_t c = 0; c < 6; ++c) {
                dual[c] += (s[c] - s0[c]) / (2.0 * dT);
                strain[c] += (e[c] - pair.base[c]) / (2.0 * dT);
            }
        }
        if (stressLoad)
            for (std::size_t i = 0; i < 6; ++i)
                for (std::size_t j = 0; j < 6; ++j)
                    dual[i] -= m(Eigen::Index(j), Eigen::Index(i)) * strain[j];
        const std::array<double, 6> got =
            pair.field.computeEffectiveThermalExpansion(pair.context, *pair.keywords, files, false, m, file);
        for (std::size_t c = 0; c < 6; ++c)
            EXPECT_NEAR(got[c], dual[c], 1e-13) << c;
        EXPECT_GT(std::fabs(dual[0]), 1e-3);
        EXPECT_EQ(pair.field.getStateCode(), SolutionBufferState::Derived);
    }
}

// A stored field comes off element by element across the 32768-double
// blocks it is read in (6 x 24 x 24 x 26 stored doubles: two blocks and a
// part), the padding included.
TEST_F(ElasticityHyperelasticityImageTest, SubtractStoredFieldTakesTheFileOffEveryElement)
{
    const auto rule = std::make_shared<QuadratureRule>();
    StrainImage stored(24, 24, 24, rule, rule, "stored"), field(24, 24, 24, rule, rule, "E");
    ASSERT_GT(field.size(), 32768u * 2);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (std::uint64_t n = 0; n < field.size(); ++n) {
        stored.data()[n] = value(random);
        field.data()[n] = value(random);
    }
    const std::vector<double> before(field.data(), field.data() + field.size());
    stored.writeToFile("stored_base.zuz");
    field.subtractStoredField("stored_base.zuz");
    for (std::uint64_t n = 0; n < field.size(); ++n)
        ASSERT_EQ(field.data()[n], before[n] - stored.data()[n]) << n;
}

}  // namespace
}  // namespace tessaro::fft
