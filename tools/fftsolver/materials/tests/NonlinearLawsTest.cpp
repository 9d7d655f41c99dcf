#include "tools/fftsolver/materials/IsotropicLinearElasticDamageMaterial.h"
#include "tools/fftsolver/materials/IsotropicLinearViscoElasticMaterial.h"
#include "tools/fftsolver/materials/NonlinearElasticMaterial.h"

#include "tools/fftsolver/images/tests/FatalExit.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/tests/LawTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace tessaro::fft {
namespace {

using Index = DiscretizedElasticMaterial::Index;

VoigtVector voigt(std::initializer_list<double> v)
{
    VoigtVector out;
    int i = 0;
    for (double d : v)
        out[i++] = d;
    return out;
}

// Per component S_i = a E_i + b E_i^3: a known inverse for every formulation.
class CubicNonlinear : public NonlinearElasticMaterial
{
public:
    using NonlinearElasticMaterial::S;
    CubicNonlinear(double a, double b, Geometry* geometry, int iterations, double tolerance)
        : NonlinearElasticMaterial("cubic", 1, geometry, nullptr, nullptr, nullptr)
        , a(a)
        , b(b)
    {
        m_maxIterNRMaterialLaw = iterations;
        m_convergenceCriterionNRMaterialLaw = tolerance;
    }
    bool allowsSmallDeformations() const override { return true; }
    bool allowsLargeDeformations() const override { return false; }
    bool isSoft() const override { return a == 0.0; }
    bool isIncompressible() const override { return false; }
    bool isIsotropic() const override { return false; }
    bool hasInternalVariablesStrain() const override { return false; }
    std::uint64_t totalNumberOfInternalVariablesPerVoxelStrain(unsigned char) const override { return 0; }
    void initInternalVariablesStrain(const Colours&) override {}
    void initializeInternalVariablesStrain(Index, Index, Index, Index) override {}
    void updateInternalVariablesStrain(Index, Index, Index, Index, const VoigtVector& eOld,
                                       const VoigtVector& e) override
    {
        ++commits;
        committedOld = eOld;
        committedNew = e;
    }
    void S(Index, Index, Index, Index, const VoigtVector&, const VoigtVector& e, VoigtVector& out) override
    {
        for (int i = 0; i < 6; ++i)
            out[i] = a * e[i] + b * e[i] * e[i] * e[i];
    }
    VoigtMatrix getCVoigtOfVoxel(Index, Index, Index, Index, const VoigtVector&, const VoigtVector& e) override
    {
        VoigtMatrix t;
        for (int i = 0; i < 6; ++i)
            t.entries()(i, i) = a + 3.0 * b * e[i] * e[i];
        return t;
    }
    double a, b;
    int commits = 0;
    VoigtVector committedOld = VoigtVector::Constant(-1.0), committedNew = VoigtVector::Constant(-1.0);
};

struct Isotropic : IsotropicLinearElasticMaterial
{
    Isotropic(double lambda, double mu) { setLameParameters(lambda, mu); }
};

class NonlinearLawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        geometry = testing::makeGeometry(2, 1, 1, {1, 1});
        law = std::make_unique<CubicNonlinear>(2.0, 5.0, geometry.get(), 60, 1e-13);
        law->initInternalVariablesStress({});
        for (Index x = 0; x < 2; ++x)
            law->initializeInternalVariablesStress(0, x, 0, 0);
    }
    VoigtVector stored(Index x) const
    {
        VoigtVector e;
        for (int k = 0; k < 6; ++k)
            e[k] = *law->currentStrain().at(0, x, 0, 0, k);
        return e;
    }
    std::unique_ptr<StaticGeometry> geometry;
    std::unique_ptr<CubicNonlinear> law;
    const VoigtVector target = voigt({0.3, -0.2, 0.1, 0.05, -0.4, 0.25});
};

TEST_F(NonlinearLawTest, NewtonIterationsInvertEveryFormulation)
{
    VoigtVector s;
    law->S(0, 0, 0, 0, target, s);
    VoigtVector e;
    law->E(0, 0, 0, 0, s, e);
    EXPECT_LT((e - target).norm(), 1e-12);
    EXPECT_EQ(stored(0), VoigtVector::Zero().eval());  // the stored strain is restored

    // A reference softer than every tangent: one solution in each formulation.
    const Isotropic reference(0.2, 0.5);
    const VoigtVector tau = VoigtVector(s - reference.getCVoigt().entries() * target);
    law->EPolarization(reference, 0, 0, 0, 0, tau, e);
    EXPECT_LT((e - target).norm(), 1e-12);

    const VoigtVector eta = VoigtVector(target - reference.getCVoigtInverse().entries() * s);
    VoigtVector back;
    law->SEigenstrain(reference, 0, 0, 0, 0, eta, back);
    EXPECT_LT((back - s).norm(), 1e-11);
    EXPECT_EQ(stored(0), VoigtVector::Zero().eval());

    // Storing the local solution and committing it.
    law->updateInternalSolutionStress(0, 1, 0, 0, VoigtVector(), s);
    EXPECT_LT((stored(1) - target).norm(), 1e-12);
    law->updateInternalVariablesStress(0, 1, 0, 0, VoigtVector(), s);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(*law->committedStrain().at(0, 1, 0, 0, k), stored(1)[k]);
    EXPECT_EQ(law->commits, 1);
    EXPECT_EQ(law->totalNumberOfInternalVariablesPerVoxelStress(0), 12u);
}

TEST_F(NonlinearLawTest, MeansAndRangesUseTheStoredStrains)
{
    VoigtVector s;
    law->S(0, 0, 0, 0, target, s);
    law->updateInternalSolutionStress(0, 1, 0, 0, VoigtVector(), s);
    const FieldView none;
    const VoigtMatrix mean = law->getCVoigtAveragePolarization(none, none);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(mean.entries()(i, i), 2.0 + 1.5 * 5.0 * target[i] * target[i], 1e-13) << i;
    const VoigtMatrix inverse = law->getCVoigtInverseAverageEigenstrain(none, none);
    EXPECT_NEAR(inverse.entries()(0, 0), 0.5 * (0.5 + 1.0 / (2.0 + 15.0 * 0.09)), 1e-13);
    double lo = 0, hi = 0;
    law->getMinMaxEigenvaluePolarisation(none, none, lo, hi);
    EXPECT_NEAR(lo, 2.0, 1e-12);                      // the unstrained voxel, normal entries
    EXPECT_NEAR(hi, 2.0 * (2.0 + 15.0 * 0.16), 1e-12);  // Mandel doubles the shear entry of 0.4
    // A law without voxels keeps the start values.
    auto empty = testing::makeGeometry(1, 1, 1, {0});
    CubicNonlinear noVoxels(2.0, 5.0, empty.get(), 5, 1e-6);
    noVoxels.getMinMaxEigenvalueEigenstrain(none, none, lo, hi);
    EXPECT_EQ(lo, std::numeric_limits<double>::max());
    EXPECT_EQ(hi, std::numeric_limits<double>::lowest());
    noVoxels.getMinMaxEigenvaluePolarisation(none, none, lo, hi);
    EXPECT_EQ(lo, std::numeric_limits<double>::max());
    EXPECT_EQ(hi, std::numeric_limits<double>::lowest());
}

// A tangent that is not symmetric (lower triangular, as a user law may
// give): its eigenvalues are its diagonal entries, in Mandel form the shear
// ones doubled for the stiffness and halved for the compliance.
class TriangularTangent : public CubicNonlinear
{
public:
    using CubicNonlinear::CubicNonlinear;
    VoigtMatrix getCVoigtOfVoxel(Index, Index, Index, Index, const VoigtVector&, const VoigtVector&) override
    {
        VoigtMatrix t;
        const double diagonal[6] = {2, 3, 4, 1, 5, 0.5};
        for (int i = 0; i < 6; ++i) {
            t.entries()(i, i) = diagonal[i];
            for (int j = 0; j < i; ++j)
                t.entries()(i, j) = 3.0;
        }
        return t;
    }
};

TEST(NonlinearLawRanges, UnsymmetricTangentGivesItsOwnEigenvalues)
{
    auto geometry = testing::makeGeometry(2, 1, 1, {1, 1});
    TriangularTangent law(2.0, 5.0, geometry.get(), 5, 1e-6);
    law.initInternalVariablesStress({});
    for (Index x = 0; x < 2; ++x)
        law.initializeInternalVariablesStress(0, x, 0, 0);
    const FieldView none;
    double lo = 0, hi = 0;
    law.getMinMaxEigenvaluePolarisation(none, none, lo, hi);
    EXPECT_NEAR(lo, 1.0, 1e-12);
    EXPECT_NEAR(hi, 10.0, 1e-12);
    law.getMinMaxEigenvalueEigenstrain(none, none, lo, hi);
    EXPECT_NEAR(lo, 0.1, 1e-12);
    EXPECT_NEAR(hi, 1.0, 1e-12);
}

// A soft law has no compliance to average: the inverse means are zero
// instead of the inverse of a zero tangent, while the ranges still run.
TEST(NonlinearLawRanges, SoftLawSkipsOnlyTheInverseMeans)
{
    auto geometry = testing::makeGeometry(2, 1, 1, {1, 1});
    CubicNonlinear law(0.0, 0.0, geometry.get(), 5, 1e-6);
    law.initInternalVariablesStress({});
    for (Index x = 0; x < 2; ++x)
        law.initializeInternalVariablesStress(0, x, 0, 0);
    const FieldView none;
    EXPECT_EQ(law.getCVoigtInverseAveragePolarization(none, none).entries(), VoigtMatrix::Entries::Zero().eval());
    EXPECT_EQ(law.getCVoigtInverseAverageEigenstrain(none, none).entries(), VoigtMatrix::Entries::Zero().eval());
    double lo = 1, hi = 1;
    law.getMinMaxEigenvaluePolarisation(none, none, lo, hi);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 0.0);
}

// The commit hands the law the stored strains, never its own arguments: a
// point that was only initialized passes zeros; a second commit passes the
// first one's strain as the old one.
TEST_F(NonlinearLawTest, CommitPassesTheStoredStrainsToTheLaw)
{
    const Isotropic reference(0.2, 0.5);
    law->updateInternalVariablesPolarization(reference, reference, 0, 0, 0, 0, target, target);
    EXPECT_EQ(law->committedOld, VoigtVector::Zero().eval());
    EXPECT_EQ(law->committedNew, VoigtVector::Zero().eval());

    VoigtVector s;
    law->S(0, 0, 0, 0, target, s);
    law->updateInternalSolutionStress(0, 0, 0, 0, VoigtVector(), s);
    law->updateInternalVariablesStress(0, 0, 0, 0, VoigtVector(), s);
    const VoigtVector first = stored(0);
    law->updateInternalSolutionStress(0, 0, 0, 0, s, VoigtVector(2.0 * s));
    law->updateInternalVariablesEigenstrain(reference, reference, 0, 0, 0, 0, s, s);
    EXPECT_EQ(law->committedOld, first);
    EXPECT_EQ(law->committedNew, stored(0));
    EXPECT_NE(first, stored(0));
    EXPECT_EQ(law->commits, 3);
}

// A rigid law has no finite stiffness to average: both
// stiffness means are zero, the inverse ones still run.
TEST(NonlinearLawRanges, RigidLawSkipsOnlyTheStiffnessMeans)
{
    struct Rigid : CubicNonlinear
    {
        using CubicNonlinear::CubicNonlinear;
        bool isRigid() const override { return true; }
    };
    auto geometry = testing::makeGeometry(2, 1, 1, {1, 1});
    Rigid law(2.0, 5.0, geometry.get(), 5, 1e-6);
    law.initInternalVariablesStress({});
    for (Index x = 0; x < 2; ++x)
        law.initializeInternalVariablesStress(0, x, 0, 0);
    const FieldView none;
    EXPECT_EQ(law.getCVoigtAveragePolarization(none, none).entries(), VoigtMatrix::Entries::Zero().eval());
    EXPECT_EQ(law.getCVoigtAverageEigenstrain(none, none).entries(), VoigtMatrix::Entries::Zero().eval());
    EXPECT_DOUBLE_EQ(law.getCVoigtInverseAveragePolarization(none, none).entries()(0, 0), 0.5);
}

TEST_F(NonlinearLawTest, IterationLimits)
{
    VoigtVector s;
    law->S(0, 0, 0, 0, target, s);
    // No iterations: the stored strain is the answer.
    CubicNonlinear none(2.0, 5.0, geometry.get(), 0, 1e-12);
    none.initInternalVariablesStress({});
    none.initializeInternalVariablesStress(0, 0, 0, 0);
    VoigtVector e = target;
    none.E(0, 0, 0, 0, s, e);
    EXPECT_EQ(e, VoigtVector::Zero().eval());
    // One iteration against a tight tolerance ends the run.
    CubicNonlinear once(2.0, 5.0, geometry.get(), 1, 1e-12);
    once.initInternalVariablesStress({});
    once.initializeInternalVariablesStress(0, 0, 0, 0);
    EXPECT_FATAL_EXIT(once.E(0, 0, 0, 0, s, e),
                      "Maximal number of Newton-Raphson-Iterations in material law exceeded");
    // A singular tangent gives no correction: the stored strain stays.
    CubicNonlinear flat(0.0, 0.0, geometry.get(), 3, 1e-12);
    flat.initInternalVariablesStress({});
    flat.initializeInternalVariablesStress(0, 0, 0, 0);
    flat.E(0, 0, 0, 0, s, e);
    EXPECT_EQ(e, VoigtVector::Zero().eval());
}

// S = a (E - Eold): the committed strain shifts the solution, so a start or
// a history taken from anywhere but the two stores shows.
class ShiftedLinear : public CubicNonlinear
{
public:
    using CubicNonlinear::S;
    ShiftedLinear(Geometry* geometry) : CubicNonlinear(2.0, 0.0, geometry, 60, 1e-13)
    {
        initInternalVariablesStress({});
        initializeInternalVariablesStress(0, 0, 0, 0);
    }
    void S(Index, Index, Index, Index, const VoigtVector& eOld, const VoigtVector& e, VoigtVector& out) override
    {
        out = a * (e - eOld);
    }
    void setLimit(int n) { m_maxIterNRMaterialLaw = n; }
    VoigtVector storedStrain0() const { return storedStrain(currentStrain(), 0, 0, 0, 0); }
};

TEST(NonlinearLawStores, IterationStartsFromTheCurrentStrainWithTheCommittedOneAsHistory)
{
    auto geometry = testing::makeGeometry(1, 1, 1, {1});
    ShiftedLinear law(geometry.get());
    const VoigtVector committed = voigt({0.2, -0.4, 0.6, 0.1, 0.3, -0.2});
    const VoigtVector step = voigt({0.5, 0.25, -0.75, 1.0, -0.5, 0.125});
    law.updateInternalSolutionStress(0, 0, 0, 0, VoigtVector(), law.a * committed);
    law.updateInternalVariablesStress(0, 0, 0, 0, VoigtVector(), VoigtVector());
    law.updateInternalSolutionStress(0, 0, 0, 0, VoigtVector(), law.a * step);
    const VoigtVector current = committed + step;
    ASSERT_LT((law.storedStrain0() - current).norm(), 1e-14);

    const VoigtVector target = voigt({1.0, 0.5, -0.25, 0.0, 2.0, -1.0});
    VoigtVector e;
    law.E(0, 0, 0, 0, target, e);
    EXPECT_LT((e - (committed + target / law.a)).norm(), 1e-13);
    EXPECT_EQ(law.storedStrain0(), current);
    // The state form of the stress hands the law a zero history.
    VoigtVector s;
    law.S(0, 0, 0, 0, target, s);
    EXPECT_EQ(s, (law.a * target).eval());

    // Without iterations each formulation answers at the stored current strain.
    const Isotropic reference(0.2, 0.5);
    for (int limit : {0, -1}) {
        law.setLimit(limit);
        e = target;
        law.E(0, 0, 0, 0, target, e);
        EXPECT_EQ(e, current) << limit;
        e = target;
        law.EPolarization(reference, 0, 0, 0, 0, target, e);
        EXPECT_EQ(e, current) << limit;
        law.SEigenstrain(reference, 0, 0, 0, 0, target, s);
        EXPECT_LT((s - law.a * step).norm(), 1e-14) << limit;
    }
}

// A step that lands exactly on a zero strain: the stress iteration accepts it
// only when the step itself is zero, the others by the absolute test.
TEST(NonlinearLawStores, ZeroStrainAfterATinyStepConvergesExceptInTheStressIteration)
{
    auto geometry = testing::makeGeometry(1, 1, 1, {1});
    ShiftedLinear law(geometry.get());
    const VoigtVector tiny = voigt({1e-9, 0, 0, 0, 0, 0});
    law.updateInternalSolutionStress(0, 0, 0, 0, VoigtVector(), law.a * tiny);
    law.setLimit(1);
    const Isotropic free(0.0, 0.0);
    VoigtVector e = tiny;
    law.EPolarization(free, 0, 0, 0, 0, VoigtVector::Zero(), e);
    EXPECT_EQ(e, VoigtVector::Zero().eval());
    EXPECT_FATAL_EXIT(law.E(0, 0, 0, 0, VoigtVector::Zero(), e),
                      "Maximal number of Newton-Raphson-Iterations in material law exceeded");
    law.setLimit(2);
    law.E(0, 0, 0, 0, VoigtVector::Zero(), e);
    EXPECT_EQ(e, VoigtVector::Zero().eval());
}

XmlNode damageParameters(double e, double nu, double kappa0, double h)
{
    return XmlNode::parse("<P><E>" + std::to_string(e) + "</E><nu>" + std::to_string(nu) +
                              "</nu><DamageThreshold>" + std::to_string(kappa0) +
                              "</DamageThreshold><DamageHardeningModulus>" + std::to_string(h) +
                              "</DamageHardeningModulus></P>",
                          "test");
}

TEST(DamageLawTest, UniaxialStrainFollowsTheClosedForm)
{
    auto g = testing::makeGeometry(1, 1, 1, {1});
    const double E = 10.0, nu = 0.25, kappa0 = 0.05, h = 20.0;
    IsotropicLinearElasticDamageMaterial law("d", damageParameters(E, nu, kappa0, h), 1, g.get(), nullptr, nullptr,
                                             nullptr);
    law.initInternalVariablesStrain({});
    law.initializeInternalVariablesStrain(0, 0, 0, 0);
    const double lambda = E * nu / ((1 + nu) * (1 - 2 * nu)), mu = E / (2 * (1 + nu));
    const double m = lambda + 2 * mu;
    const double e0 = kappa0 / std::sqrt(m);
    for (double e : {0.5 * e0, e0, 1.5 * e0, 3.0 * e0}) {
        VoigtVector s;
        law.S(0, 0, 0, 0, VoigtVector(), voigt({e, 0, 0, 0, 0, 0}), s);
        const double expected = e <= e0 ? m * e : m * e * std::exp(h * (kappa0 - e * std::sqrt(m)));
        EXPECT_NEAR(s[0], expected, 1e-12 * m) << e / e0;
        EXPECT_NEAR(s[1], (e <= e0 ? 1.0 : expected / (m * e)) * lambda * e, 1e-12 * m);
    }
    // The tangent is the derivative of the stress while damage grows.
    const double e = 1.5 * e0, step = 1e-7;
    VoigtVector plus, minus;
    law.S(0, 0, 0, 0, VoigtVector(), voigt({e + step, 0, 0, 0, 0, 0}), plus);
    law.S(0, 0, 0, 0, VoigtVector(), voigt({e - step, 0, 0, 0, 0, 0}), minus);
    const VoigtMatrix t = law.getCVoigtOfVoxel(0, 0, 0, 0, VoigtVector(), voigt({e, 0, 0, 0, 0, 0}));
    EXPECT_NEAR(t.entries()(0, 0), (plus[0] - minus[0]) / (2 * step), 1e-6 * m);
    EXPECT_NEAR(t.entries()(1, 0), (plus[1] - minus[1]) / (2 * step), 1e-6 * m);

    // Far above the threshold the damage is capped and the tangent secant.
    const VoigtMatrix capped = law.getCVoigtOfVoxel(0, 0, 0, 0, VoigtVector(), voigt({100 * e0, 0, 0, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(law.damage(0, 0, 0, 0), 0.99);
    EXPECT_NEAR(capped.entries()(0, 0), 0.01 * m, 1e-12);
    // Loaded to 3 e0 and committed, smaller strains keep that damage.
    law.updateInternalVariablesStrain(0, 0, 0, 0, VoigtVector(), voigt({3 * e0, 0, 0, 0, 0, 0}));
    const double d = law.committedDamage(0, 0, 0, 0);
    EXPECT_NEAR(d, 1.0 - std::exp(h * (kappa0 - 3 * e0 * std::sqrt(m))), 1e-14);
    const VoigtMatrix unloading = law.getCVoigtOfVoxel(0, 0, 0, 0, VoigtVector(), voigt({e0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(law.damage(0, 0, 0, 0), d);
    EXPECT_NEAR(unloading.entries()(0, 0), (1 - d) * m, 1e-12);
    EXPECT_EQ(law.getCVoigt().entries()(0, 0), m);
    // Stiffness and compliance stay the undamaged pair: inverse to each other.
    const auto product = (law.getCVoigt().entries() * law.getCVoigtInverse().entries()).eval();
    EXPECT_NEAR((product - decltype(product)::Identity()).norm(), 0.0, 1e-12);
}

// The committed damage saved to ".zuz" files and read by a fresh law: the
// fresh law continues exactly as the one that was loaded, voxel by voxel,
// whether the next strain unloads or damages further; below the threshold
// a law without the saved state is undamaged.
TEST(DamageLawTest, SavedDamageContinuesTheLoadHistory)
{
    auto g = testing::makeGeometry(3, 1, 1, {1, 0, 1});
    const double E = 10.0, nu = 0.25, kappa0 = 0.05, h = 20.0;
    const double e0 = kappa0 / std::sqrt(16.0);  // lambda + 2 mu = 16
    const auto makeLaw = [&] {
        auto law = std::make_unique<IsotropicLinearElasticDamageMaterial>("d", damageParameters(E, nu, kappa0, h), 1,
                                                                          g.get(), nullptr, nullptr, nullptr);
        law->initInternalVariablesStrain({});
        for (std::uint64_t x : {0, 2})
            law->initializeInternalVariablesStrain(0, x, 0, 0);
        return law;
    };
    auto loaded = makeLaw();
    loaded->updateInternalVariablesStrain(0, 0, 0, 0, VoigtVector(), voigt({3 * e0, 0, 0, 0, 0, 0}));
    loaded->updateInternalVariablesStrain(0, 2, 0, 0, VoigtVector(), voigt({1.5 * e0, 0, 0, 0.5 * e0, 0, 0}));
    loaded->writeRestartVariables("state.zuz");

    auto resumed = makeLaw(), fresh = makeLaw();
    resumed->readRestartVariables("state.zuz");
    for (std::uint64_t x : {0, 2})
        for (double e : {0.5 * e0, 2.0 * e0, 4.0 * e0}) {
            SCOPED_TRACE(std::to_string(x) + " " + std::to_string(e / e0));
            const VoigtVector eps = voigt({e, 0.2 * e, 0, 0, 0, 0.1 * e});
            VoigtVector a, b, c;
            loaded->S(0, x, 0, 0, VoigtVector(), eps, a);
            resumed->S(0, x, 0, 0, VoigtVector(), eps, b);
            fresh->S(0, x, 0, 0, VoigtVector(), eps, c);
            EXPECT_NEAR((a - b).norm(), 0.0, 1e-12 * a.norm());
            EXPECT_EQ(resumed->damage(0, x, 0, 0), loaded->damage(0, x, 0, 0));
            if (e < e0) {
                EXPECT_GT((a - c).norm(), 1e-3 * a.norm());
            }
        }
    EXPECT_GT(resumed->committedDamage(0, 0, 0, 0), resumed->committedDamage(0, 2, 0, 0));
    EXPECT_GT(resumed->committedDamage(0, 2, 0, 0), 0.0);
}

TEST(DamageLawTest, EquivalentStrainWeighsShearAQuarter)
{
    IsotropicLinearElasticDamageMaterial law("d", damageParameters(10.0, 0.25, 0.0, 0.0), 1, nullptr, nullptr,
                                             nullptr, nullptr);
    const double mu = 4.0;
    EXPECT_NEAR(law.equivalentStrain(voigt({0, 0, 0, 0, 0, 0.2})), 0.2 * std::sqrt(mu / 2), 1e-15);
    EXPECT_FALSE(law.isSoft());
    EXPECT_EQ(law.totalNumberOfInternalVariablesPerVoxelEigenstrain(0), 14u);
    std::vector<InternalVariables*> sets;
    std::vector<std::string> names, units;
    law.getOutputVariables(sets, names, units);
    EXPECT_EQ(names, (std::vector<std::string>{"Damage"}));
}

// Each missing constant is reported in reading order and reads as 0; with
// H = 0 a strain above the threshold 0 still leaves the law undamaged.
TEST(DamageLawTest, MissingConstantsAreReportedAndReadAsZero)
{
    auto g = testing::makeGeometry(1, 1, 1, {1});
    ::testing::internal::CaptureStderr();
    IsotropicLinearElasticDamageMaterial law("d", XmlNode::parse("<P><E>10</E></P>", "test"), 1, g.get(), nullptr,
                                             nullptr, nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Problem reading the parameter nu\nProblem reading the parameter DamageHardeningModulus\n"
              "Problem reading the parameter DamageThreshold\n");
    law.initInternalVariablesStrain({});
    law.initializeInternalVariablesStrain(0, 0, 0, 0);
    VoigtVector s;
    law.S(0, 0, 0, 0, VoigtVector(), voigt({0.5, 0, 0, 0, 0, 0}), s);
    EXPECT_EQ(law.damage(0, 0, 0, 0), 0.0);
    EXPECT_DOUBLE_EQ(s[0], 5.0);  // nu = 0: lambda = 0, lambda + 2 mu = E
    EXPECT_EQ(s[1], 0.0);
}

XmlNode viscoParameters(const std::string& gamma, const std::string& tau)
{
    return XmlNode::parse("<P><E>10</E><nu>0.25</nu><gamma>" + gamma + "</gamma><tau>" + tau + "</tau></P>", "test");
}

// Laid out for a composite colour too, the law keeps its branches at the
// composite voxels: a strain held over two steps gives the same relaxing
// stress at a voxel of its own colour and at a composite one.
TEST(ViscoelasticLawTest, CompositeVoxelsKeepTheBranches)
{
    auto g = testing::makeGeometry(2, 1, 1, {1, 7});
    IsotropicLinearViscoElasticMaterial law("v", viscoParameters("0.5, 2", "1.5;0.25"), 1, g.get(), nullptr,
                                            nullptr, nullptr);
    law.initInternalVariablesStrain({7});
    const VoigtVector eps = voigt({0.01, -0.002, 0.003, 0.004, 0, 0.001});
    VoigtVector own, composite;
    for (std::uint64_t x : {0, 1})
        law.initializeInternalVariablesStrain(0, x, 0, 0);
    for (double dt : {0.4, 0.3}) {
        law.setTimeIncrement(dt);
        law.S(0, 0, 0, 0, VoigtVector(), eps, own);
        law.S(0, 1, 0, 0, VoigtVector(), eps, composite);
        EXPECT_EQ(own, composite);
        for (std::uint64_t x : {0, 1})
            law.updateInternalVariablesStrain(0, x, 0, 0, VoigtVector(), eps);
    }
    EXPECT_EQ(law.branchStress(1).getVoxelCount(), 2u);
}

// The schemes set the step length through the base of every law: the
// branches' constants follow it there too. From rest, a ramp to eps over a
// step dt answers (1 + sum gamma_i tau_i / dt (1 - e^(-dt / tau_i))) C eps.
TEST(ViscoelasticLawTest, StepLengthSetThroughTheBaseReachesTheBranches)
{
    auto g = testing::makeGeometry(1, 1, 1, {1});
    IsotropicLinearViscoElasticMaterial law("v", viscoParameters("0.5, 2", "1.5;0.25"), 1, g.get(), nullptr,
                                            nullptr, nullptr);
    law.initInternalVariablesStrain({});
    const VoigtVector eps = voigt({0.01, -0.002, 0.003, 0.004, 0, 0.001});
    const VoigtVector s0 = VoigtVector(law.getCVoigt().entries() * eps);
    DiscretizedElasticMaterial& base = law;
    for (double dt : {0.0, 0.4, 2.0, 0.0}) {
        base.setTimeIncrement(dt);
        law.initializeInternalVariablesStrain(0, 0, 0, 0);
        const double factor = dt == 0.0 ? 3.5
                                        : 1.0 + 0.5 * 1.5 / dt * (1.0 - std::exp(-dt / 1.5)) +
                                              2.0 * 0.25 / dt * (1.0 - std::exp(-dt / 0.25));
        VoigtVector s;
        law.S(0, 0, 0, 0, VoigtVector(), eps, s);
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(s[k], factor * s0[k], 1e-12) << dt << " " << k;
    }
}

// The mean of 1 + sum gamma_n e^(-t / tau_n) over a step of length dt.
TEST(ViscoelasticLawTest, RelaxationFactorsOfKnownRelaxationFunctions)
{
    struct Case { const char* gamma; const char* tau; double dt, expected; };
    const Case cases[] = {
        {"", "", 0.3, 1.0},
        {"1", "0.3", 0.3, 1.6321205588285577},
        {"0.5, 0.5", "0.6, 0.6", 0.3, 1.7869386805747332},
        {"0.7", "0", 0.3, 1.0},  // tau 0 contributes nothing
        {"1", "0.3 5", 0.3, 1.6321205588285577},  // gamma counts the branches
    };
    auto g = testing::makeGeometry(1, 1, 1, {1});
    for (const Case& c : cases) {
        IsotropicLinearViscoElasticMaterial law("v", viscoParameters(c.gamma, c.tau), 1, g.get(), nullptr, nullptr,
                                                nullptr);
        law.setTimeIncrement(c.dt);
        EXPECT_NEAR(law.relaxationFactor(), c.expected, 4e-16) << c.gamma;
        EXPECT_EQ(law.getTangentFactor(), law.relaxationFactor()) << c.gamma;
    }
}

TEST(ViscoelasticLawTest, HeldStrainRelaxesAsTheProneySeries)
{
    auto g = testing::makeGeometry(1, 1, 1, {1});
    IsotropicLinearViscoElasticMaterial law("v", viscoParameters("0.5, 2", "1.5;0.25"), 1, g.get(), nullptr,
                                            nullptr, nullptr);
    ASSERT_EQ(law.getNumberOfBranches(), 2u);
    EXPECT_EQ(law.totalNumberOfInternalVariablesPerVoxelStrain(0), 24u);
    law.initInternalVariablesStrain({});
    law.initializeInternalVariablesStrain(0, 0, 0, 0);
    const VoigtVector eps = voigt({0.01, -0.002, 0.003, 0.004, 0, 0.001});
    const VoigtVector s0 = VoigtVector(law.getCVoigt().entries() * eps);
    const double gamma[2] = {0.5, 2.0}, tau[2] = {1.5, 0.25};
    // Ramp to eps over the first step (length t1), then hold over steps
    // of several lengths.
    const double t1 = 0.4;
    const double steps[] = {t1, 0.1, 0.7, 0.05, 1.3};
    double t = 0.0;
    for (double dt : steps) {
        t += dt;
        law.setTimeIncrement(dt);
        VoigtVector s, again;
        law.S(0, 0, 0, 0, VoigtVector(), eps, s);
        law.S(0, 0, 0, 0, VoigtVector(), eps, again);
        EXPECT_EQ(s, again);  // evaluations keep the state
        double factor = 1.0;
        for (int i = 0; i < 2; ++i)
            factor += gamma[i] * tau[i] / t1 * (1.0 - std::exp(-t1 / tau[i])) * std::exp(-(t - t1) / tau[i]);
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(s[k], factor * s0[k], 1e-12) << t << " " << k;
        // The tangent is the step factor times C.
        EXPECT_NEAR(law.getCVoigtOfVoxel(0, 0, 0, 0, VoigtVector(), eps).entries()(0, 0),
                    law.getTangentFactor() * law.getCVoigt().entries()(0, 0), 1e-12);
        law.updateInternalVariablesStrain(0, 0, 0, 0, VoigtVector(), eps);
    }
    // A step of zero length takes the limits: the factor 1 + sum gamma.
    law.setTimeIncrement(0.0);
    EXPECT_DOUBLE_EQ(law.getTangentFactor(), 3.5);
    VoigtVector s;
    law.S(0, 0, 0, 0, VoigtVector(), eps, s);
    EXPECT_TRUE(s.allFinite());

    // The step factor without the zero-length test: 1 + 0.5 * 1.5 (1 - e^(-1/1.5)) + 2 * 0.25 (1 - e^(-4)).
    law.setTimeIncrement(1.0);
    EXPECT_NEAR(law.relaxationFactor(), 1.0 + 0.75 * (1.0 - std::exp(-1.0 / 1.5)) + 0.5 * (1.0 - std::exp(-4.0)),
                1e-15);
    EXPECT_EQ(law.relaxationFactor(), law.getTangentFactor());
    law.setTimeIncrement(0.0);
    EXPECT_FALSE(std::isfinite(law.relaxationFactor()));
    // The stored matrices rebuild from the constants E 10, nu 0.25 (lambda 4, mu 4).
    law.computeCVoigt();
    law.computeCVoigtInverse();
    EXPECT_DOUBLE_EQ(law.getCVoigt().entries()(0, 0), 12.0);
    EXPECT_DOUBLE_EQ(law.getCVoigt().entries()(0, 1), 4.0);
    EXPECT_DOUBLE_EQ(law.getCVoigt().entries()(3, 3), 4.0);
    EXPECT_DOUBLE_EQ(law.getCVoigtInverse().entries()(0, 1), -0.025);

    // Without branches the law is linear elastic.
    IsotropicLinearViscoElasticMaterial elastic("e", viscoParameters("", ""), 1, g.get(), nullptr, nullptr, nullptr);
    elastic.initInternalVariablesStrain({});
    elastic.initializeInternalVariablesStrain(0, 0, 0, 0);
    elastic.setTimeIncrement(0.3);
    elastic.S(0, 0, 0, 0, VoigtVector(), eps, s);
    EXPECT_LT((s - s0).norm(), 1e-15);
    EXPECT_FATAL_EXIT(IsotropicLinearViscoElasticMaterial("bad", viscoParameters("1, 2", "3"), 1, g.get(), nullptr,
                                                          nullptr, nullptr),
                      "The material bad gives 2 values of gamma and 1 of tau.");
}

}  // namespace
}  // namespace tessaro::fft
