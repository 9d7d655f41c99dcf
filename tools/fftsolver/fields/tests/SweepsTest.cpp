#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/SoftMaterial.h"
#include "tools/fftsolver/materials/tests/LawTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace tessaro::fft;

// An isotropic law that keeps internal variables and is not linear: it
// records what the sweeps hand it.
class RecordingLaw : public IsotropicLinearElasticMaterial
{
public:
    bool hasInternalVariablesStrain() const override { return internal; }
    bool isLinearStrain() const override { return linear; }
    void updateInternalVariablesStrain(Index, Index x, Index, Index, const VoigtVector& other,
                                       const VoigtVector& value) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        updates.push_back({double(x), other(0), value(0)});
    }
    void updateInternalSolutionStrain(Index, Index x, Index, Index, const VoigtVector& other,
                                      const VoigtVector& value) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        solutions.push_back({double(x), other(0), value(0)});
    }
    void updateLinearizationStrain(Index, Index x, Index, Index, const VoigtVector& other,
                                   const VoigtVector& value) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        linearisations.push_back({double(x), other(0), value(0)});
    }
    void initLinearizationStrain() override { ++inits; }
    void initLinearizationStrain(const Colours& composite) override
    {
        startColours = composite;
        initLinearizationStrain();
    }
    bool isLinearStress() const override { return false; }
    void initLinearizationStress(const Colours& composite) override { stressStartColours = composite; }

    bool internal = true, linear = false;
    std::mutex mutex;
    std::vector<std::array<double, 3>> updates, solutions, linearisations;
    std::atomic<int> inits{0};
    Colours startColours, stressStartColours;
};

struct SweepGrid
{
    std::vector<unsigned char> colours{0, 0, 0, 1};  // 4 x 1 x 1
    IsotropicLinearElasticMaterial plain;
    RecordingLaw recording;
    SchemeContext context;
    std::shared_ptr<QuadratureRule> rule = std::make_shared<QuadratureRule>();
    StrainImage field{4, 1, 1, rule, rule, "E"};
    StrainImage other{4, 1, 1, rule, rule, "E_old"};

    SweepGrid()
    {
        plain.setLameParameters(1.0, 2.0);
        recording.setLameParameters(3.0, 5.0);
        context.colours.data = colours.data();
        context.colours.sliceStride = 1;
        context.colours.rowStride = 1;
        context.colours.sliceEnd = 4;
        context.colours.rows = 1;
        context.colours.columns = 1;
        context.presentColours = {0, 1};
        context.voxelCounts = {3, 1};
        context.lawStorage.resize(2);
        context.lawStorage[0].law = &plain;
        context.lawStorage[1].law = &recording;
        context.laws[0] = &context.lawStorage[0];
        context.laws[1] = &context.lawStorage[1];
        for (std::uint64_t x = 0; x < 4; ++x) {
            field.valueAt(0, 0, x, 0, 0) = 10.0 + double(x);
            other.valueAt(0, 0, x, 0, 0) = 20.0 + double(x);
        }
    }
};

TEST(SweepsTest, AverageStiffnessWeighsTheLawsByTheirVoxels)
{
    SweepGrid g;
    const Voigt6x6 expected = (3.0 * g.plain.getCVoigt().entries() + g.recording.getCVoigt().entries()) / 4.0;
    EXPECT_LT((g.field.getCVoigtAverage(g.other, g.context) - expected).cwiseAbs().maxCoeff(), 1e-14);
    // One law over every voxel gives that law's stiffness.
    g.context.presentColours = {0};
    g.context.voxelCounts = {4};
    std::fill(g.colours.begin(), g.colours.end(), 0);
    EXPECT_LT((g.field.getCVoigtAverage(g.other, g.context) - g.plain.getCVoigt().entries()).cwiseAbs().maxCoeff(),
              1e-14);
}

TEST(SweepsTest, RigidLawMakesTheAverageZero)
{
    class Rigid : public IsotropicLinearElasticMaterial
    {
    public:
        bool isRigid() const override { return true; }
    };
    SweepGrid g;
    Rigid rigid;
    g.context.lawStorage[1].law = &rigid;
    EXPECT_EQ(g.field.getCVoigtAverage(g.other, g.context), Voigt6x6::Zero());
}

// Only the law with internal variables (and not linear) is asked, at each of
// its points, with this field's and the other field's values; the flag (or
// no other field) hands zeros instead of the other field.
TEST(SweepsTest, SweepsReachOnlyTheLawsThatNeedThem)
{
    SweepGrid g;
    g.field.updateInternalVariables(g.other, false, g.context);
    ASSERT_EQ(g.recording.updates.size(), 1u);
    EXPECT_EQ(g.recording.updates[0], (std::array<double, 3>{3.0, 23.0, 13.0}));
    g.field.updateInternalVariables(g.other, true, g.context);
    ASSERT_EQ(g.recording.updates.size(), 2u);
    EXPECT_EQ(g.recording.updates[1], (std::array<double, 3>{3.0, 0.0, 13.0}));

    // The current solution goes with the previous step's values, zeros
    // without a previous field.
    g.field.updateMaterialStates(&g.other, g.context);
    g.field.updateMaterialStates(nullptr, g.context);
    EXPECT_EQ(g.recording.solutions,
              (std::vector<std::array<double, 3>>{{3.0, 23.0, 13.0}, {3.0, 0.0, 13.0}}));

    g.field.updateLinearizations(g.other, g.context);
    ASSERT_EQ(g.recording.linearisations.size(), 1u);
    EXPECT_EQ(g.recording.linearisations[0], (std::array<double, 3>{3.0, 23.0, 13.0}));

    g.field.initMaterialStates(g.context);
    EXPECT_EQ(g.recording.inits.load(), 1);

    // Once every law is linear and keeps no internal variables, no law is asked.
    SweepGrid linear;
    linear.recording.internal = false;
    linear.recording.linear = true;
    linear.field.updateInternalVariables(linear.other, false, linear.context);
    linear.field.updateLinearizations(linear.other, linear.context);
    linear.field.initMaterialStates(linear.context);
    EXPECT_TRUE(linear.recording.updates.empty());
    EXPECT_TRUE(linear.recording.linearisations.empty());
    EXPECT_EQ(linear.recording.inits.load(), 0);
}

// The linearisation of a nonlinear law starts with the composite colours of
// the table: their voxels hand points to the law too, so its stores must
// hold them (without them its first update there finds no store).
TEST(SweepsTest, LinearisationStartsWithTheCompositeColours)
{
    class Composite : public IsotropicLinearElasticMaterial
    {
    public:
        bool isHybrid() const override { return true; }
    };
    SweepGrid g;
    Composite composite;
    g.context.lawStorage.resize(3);
    g.context.lawStorage[0].law = &g.plain;
    g.context.lawStorage[1].law = &g.recording;
    g.context.lawStorage[2].law = &composite;
    for (int c = 0; c < 3; ++c)
        g.context.laws[std::size_t(c)] = &g.context.lawStorage[std::size_t(c)];
    g.colours[1] = 2;
    g.context.presentColours = {0, 1, 2};
    g.context.voxelCounts = {2, 1, 1};
    g.field.initMaterialStates(g.context);
    EXPECT_EQ(g.recording.inits.load(), 1);
    EXPECT_EQ(g.recording.startColours, (std::vector<unsigned char>{2}));
    const auto rule = std::make_shared<QuadratureRule>();
    StressImage stress(4, 1, 1, rule, rule, "S");
    stress.initMaterialStates(g.context);
    EXPECT_EQ(g.recording.stressStartColours, (std::vector<unsigned char>{2}));
}

// Reference forms that tell value, history and increment apart: the strain
// form gives E o E + Eref (component by component) with the tangent 2 E,
// the stress form 3 S o S + Sref with 6 S; the finite-strain form
// P = F o F + Fref with dP/dF = diag(2 F).
class SquareLaw : public IsotropicLinearElasticMaterial
{
public:
    using IsotropicLinearElasticMaterial::dPdF;
    using IsotropicLinearElasticMaterial::E;
    using IsotropicLinearElasticMaterial::FirstPK;
    using IsotropicLinearElasticMaterial::S;
    void S(Index, Index, Index, Index, const VoigtVector& ref, const VoigtVector& v, VoigtVector& out) override
    {
        square(1.0, ref, v, nullptr, out);
    }
    void S(Index, Index, Index, Index, const VoigtVector& ref, const VoigtVector& v, const VoigtVector& d,
           VoigtVector& out) override
    {
        square(1.0, ref, v, &d, out);
    }
    void E(Index, Index, Index, Index, const VoigtVector& ref, const VoigtVector& v, VoigtVector& out) override
    {
        square(3.0, ref, v, nullptr, out);
    }
    void E(Index, Index, Index, Index, const VoigtVector& ref, const VoigtVector& v, const VoigtVector& d,
           VoigtVector& out) override
    {
        square(3.0, ref, v, &d, out);
    }
    void FirstPK(Index, Index, Index, Index, double, double, const Tensor3x3& ref, const Tensor3x3& F,
                 Tensor3x3& out) override
    {
        for (int m = 0; m < 9; ++m)
            out[m] = F[m] * F[m] + ref[m];
    }
    void dPdF(Index, Index, Index, Index, double, double, const Tensor3x3&, const Tensor3x3& F,
              Matrix9x9& out) override
    {
        out.setZero();
        for (int m = 0; m < 9; ++m)
            out(m, m) = 2.0 * F[m];
    }

private:
    static void square(double f, const VoigtVector& ref, const VoigtVector& v, const VoigtVector* d, VoigtVector& out)
    {
        for (int m = 0; m < 6; ++m)
            out(m) = f * v(m) * v(m) + ref(m) + (d ? 2.0 * f * v(m) * (*d)(m) : 0.0);
    }
};

// The external force's term of the strain field's steps adds the body
// force's strain, one for every point or one per point, while the force is
// on, and nothing with the force off or without one; a strain of another
// layout ends the run, and so does the stress field's term.
TEST(SweepsTest, ExternalForceTermAddsTheBodyForceStrainWhileTheForceIsOn)
{
    SchemeContext context;
    const auto rule = std::make_shared<QuadratureRule>();
    StrainImage field(2, 1, 1, rule, rule, "E");
    FFTImage strain(6, 2, 1, 1, "strain");
    const FieldView force = strain.fieldView();
    for (std::uint64_t x = 0; x < 2; ++x)
        for (int m = 0; m < 6; ++m) {
            field.valueAt(0, m, x, 0, 0) = 1.0 + double(m);
            force.point(x, 0, 0, 0)[m] = 0.25 * double(x + 1) * double(m + 1);
        }
    const auto values = [&] {
        std::vector<double> v;
        for (std::uint64_t x = 0; x < 2; ++x)
            for (int m = 0; m < 6; ++m)
                v.push_back(field.valueAt(0, m, x, 0, 0));
        return v;
    };
    const std::vector<double> before = values();
    field.specializedOperatorPath2(context);
    EXPECT_EQ(values(), before);
    context.bodyForceStrain = &strain;
    {
        const BodyForceOff off(context);
        field.specializedOperatorPath2(context);
        EXPECT_EQ(values(), before);
    }
    field.specializedOperatorPath2(context);
    const std::vector<double> after = values();
    for (std::uint64_t x = 0; x < 2; ++x)
        for (int m = 0; m < 6; ++m)
            EXPECT_EQ(after[6 * x + m], before[6 * x + m] + 0.25 * double(x + 1) * double(m + 1)) << x << m;
    // The stress unknown has no such term.
    StressImage stress(2, 1, 1, rule, rule, "S");
    try {
        stress.specializedOperatorPath2(context);
        ADD_FAILURE() << "the stress field took a body force";
    } catch (const FatalInputError& e) {
        EXPECT_STREQ(e.what(), "falsch");
    }
    FFTImage wrong(6, 1, 1, 1, "wrong");
    context.bodyForceStrain = &wrong;
    try {
        field.specializedOperatorPath2(context);
        ADD_FAILURE() << "a strain of another layout was added";
    } catch (const FatalInputError& e) {
        EXPECT_STREQ(e.what(), "The strain of the body force does not fit the field E");
    }
}

// A law whose member of colour 3 answers its strain from the reference to
// the value, shifted by the sum of the two temperature changes.
class MemberLaw : public IsotropicLinearElasticMaterial
{
public:
    void phaseStrain(unsigned char phase, Index, Index, Index, Index, double Tref, double T, const VoigtVector& Eref,
                     const VoigtVector& E, VoigtVector& out) override
    {
        for (int m = 0; m < 6; ++m)
            out(m) = phase == 3 ? E(m) - Eref(m) + Tref + T : E(m);
    }
};

// The member value, with and without history: the strain field hands the
// law the previous value and the value with its pair of temperature
// changes, the stress field and a voxel without a law copy the value.
TEST(SweepsTest, MemberValueWithHistoryReachesTheLawsMember)
{
    std::vector<unsigned char> colours{0, 1};
    MemberLaw law;
    law.setLameParameters(1.0, 2.0);
    SchemeContext context;
    context.colours.data = colours.data();
    context.colours.sliceStride = 1;
    context.colours.rowStride = 1;
    context.colours.sliceEnd = 2;
    context.colours.rows = 1;
    context.colours.columns = 1;
    context.lawStorage.resize(1);
    context.lawStorage[0].law = &law;
    context.laws[0] = &context.lawStorage[0];
    const auto rule = std::make_shared<QuadratureRule>();
    StrainImage strain(2, 1, 1, rule, rule, "E");
    StressImage stress(2, 1, 1, rule, rule, "S");
    strain.updateElasticity(0.25, 0.5);
    const double previous[6] = {1, 2, 3, 4, 5, 6}, in[6] = {8, 8, 8, 8, 8, 8};
    double out[6];
    strain.materialResponseAtVoxel2(context, 3, 0, 0, 0, 0, previous, in, out);
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ(out[m], 8.0 - double(m + 1) + 0.75) << m;
    for (auto* field : {static_cast<StrainStressImage*>(&strain), static_cast<StrainStressImage*>(&stress)}) {
        // Voxel 1 has no law; the stress field never asks one.
        field->materialResponseAtVoxel2(context, 3, 0, 1, 0, 0, previous, in, out);
        for (int m = 0; m < 6; ++m)
            EXPECT_EQ(out[m], 8.0) << m;
    }
    stress.materialResponseAtVoxel2(context, 3, 0, 0, 0, 0, previous, in, out);
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ(out[m], 8.0) << m;
    // Without history the value is its own reference: the law's member
    // answers the temperature shift alone, the stress field and a voxel
    // without a law copy the value.
    strain.materialResponseAtVoxel(context, 3, 0, 0, 0, 0, in, out);
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ(out[m], 0.75) << m;
    strain.materialResponseAtVoxel(context, 3, 0, 1, 0, 0, in, out);
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ(out[m], 8.0) << m;
    stress.materialResponseAtVoxel(context, 3, 0, 0, 0, 0, in, out);
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ(out[m], 8.0) << m;
}

// A soft law that counts what it is asked.
class CountingSoft : public SoftMaterial
{
public:
    void phaseStrain(unsigned char, Index, Index, Index, Index, double, double, const VoigtVector&,
                     const VoigtVector& E, VoigtVector& out) override
    {
        ++calls;
        out = E;
    }
    int calls = 0;
};

// The result value of a member: a strain field's with tensor shears (the
// member law's 0.75 with the shears halved), a stress field's as the law
// leaves it, six zeros for a soft voxel whose law is never asked.
TEST(SweepsTest, MemberResultValueHalvesStrainShearsAndZeroesSoftVoxels)
{
    std::vector<unsigned char> colours{0, 1};
    MemberLaw law;
    law.setLameParameters(1.0, 2.0);
    CountingSoft soft;
    SchemeContext context;
    context.colours.data = colours.data();
    context.colours.sliceStride = 1;
    context.colours.rowStride = 1;
    context.colours.sliceEnd = 2;
    context.colours.rows = 1;
    context.colours.columns = 1;
    context.lawStorage.resize(2);
    context.lawStorage[0].law = &law;
    context.lawStorage[1].law = &soft;
    context.laws[0] = &context.lawStorage[0];
    context.laws[1] = &context.lawStorage[1];
    const auto rule = std::make_shared<QuadratureRule>();
    StrainImage strain(2, 1, 1, rule, rule, "E");
    StressImage stress(2, 1, 1, rule, rule, "S");
    strain.updateElasticity(0.25, 0.5);
    const double in[6] = {8, 8, 8, 8, 8, 8};
    double out[6];
    strain.voxelMemberValue(context, 3, 0, 0, 0, 0, in, out);
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ(out[m], m < 3 ? 0.75 : 0.375) << m;
    stress.voxelMemberValue(context, 3, 0, 0, 0, 0, in, out);
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ(out[m], 8.0) << m;
    for (ElasticityImage* field : {static_cast<ElasticityImage*>(&strain), static_cast<ElasticityImage*>(&stress)}) {
        std::fill(out, out + 6, 1.0);
        field->voxelMemberValue(context, 3, 0, 1, 0, 0, in, out);
        for (int m = 0; m < 6; ++m)
            EXPECT_EQ(out[m], 0.0) << m;
    }
    EXPECT_EQ(soft.calls, 0);
}

// The reference medium's tensor in the slot of a voxel's law: with
// lambda0 = 1, mu0 = 2 the stiffness takes e_xx to (5, 1, 1) and the
// engineering shear 1 to 2; the compliance (E0 = 14/3, nu0 = 1/6) takes
// s_xx to (3/14, -1/28, -1/28) and the shear stress 1 to 1/2.
TEST(SweepsTest, ReferenceTensorInTheLawsSlotIsThatOfTheReferenceMedium)
{
    ReferenceMaterial reference;
    reference.lambda0 = 1.0;
    reference.mu0 = 2.0;
    const auto rule = std::make_shared<QuadratureRule>();
    StrainImage strain(1, 1, 1, rule, rule, "E");
    StressImage stress(1, 1, 1, rule, rule, "S");
    const double in[6] = {1, 0, 0, 1, 0, 0};
    double out[6];
    strain.referenceDualValueAtVoxel(nullptr, 0, reference, in, out);
    const double stiff[6] = {5, 1, 1, 2, 0, 0};
    for (int m = 0; m < 6; ++m)
        EXPECT_NEAR(out[m], stiff[m], 1e-14) << m;
    stress.referenceDualValueAtVoxel(nullptr, 0, reference, in, out);
    const double soft[6] = {3.0 / 14.0, -1.0 / 28.0, -1.0 / 28.0, 0.5, 0, 0};
    for (int m = 0; m < 6; ++m)
        EXPECT_NEAR(out[m], soft[m], 1e-14) << m;
}

// The point evaluations reach the voxel's law with the value, the previous
// field's value as history (zeros, resp. the identity, without one) and the
// base of an expansion; the sweeps replace the field by them. Values are
// small binary fractions, so the answers are exact.
TEST(SweepsTest, MaterialEvaluationsReachTheLawWithValueHistoryAndBase)
{
    for (const std::string formulation : {"Strain", "Stress", "DeformationGradient"}) {
        SCOPED_TRACE(formulation);
        std::vector<unsigned char> colours{0, 1};  // 2 x 1 x 1: a plain and a square law
        IsotropicLinearElasticMaterial plain;
        plain.setLameParameters(1.0, 2.0);
        SquareLaw square;
        SchemeContext context;
        context.colours.data = colours.data();
        context.colours.sliceStride = 1;
        context.colours.rowStride = 1;
        context.colours.sliceEnd = 2;
        context.colours.rows = 1;
        context.colours.columns = 1;
        context.presentColours = {0, 1};
        context.voxelCounts = {1, 1};
        context.lawStorage.resize(2);
        context.lawStorage[0].law = &plain;
        context.lawStorage[1].law = &square;
        context.laws[0] = &context.lawStorage[0];
        context.laws[1] = &context.lawStorage[1];
        const auto rule = std::make_shared<QuadratureRule>();
        const auto make = [&](const char* name) {
            return createSolutionField(formulation, 2, 1, 1, rule, rule, name);
        };
        const auto value = make("E"), previous = make("E_old"), base = make("E_base");
        const std::uint64_t n = value->getComponents();
        for (std::uint64_t m = 0; m < n; ++m) {
            value->valueAt(0, m, 1, 0, 0) = 0.25 * double(m + 1);
            previous->valueAt(0, m, 1, 0, 0) = 0.5 * double(m);
            base->valueAt(0, m, 1, 0, 0) = 1.0 + 0.125 * double(m);
        }
        // The square law answers f v o v + ref, the expansion adds 2 f v o d.
        const double f = formulation == "Stress" ? 3.0 : 1.0;
        const bool gradient = formulation == "DeformationGradient";
        std::vector<double> out(n), expected(n);
        value->evaluateMaterialAtPoint(context, previous.get(), 0, 1, 0, 0, out.data());
        for (std::uint64_t m = 0; m < n; ++m) {
            const double v = 0.25 * double(m + 1);
            EXPECT_EQ(out[m], f * v * v + 0.5 * double(m)) << m;
        }
        value->evaluateMaterialAtPoint(context, nullptr, 0, 1, 0, 0, out.data());
        for (std::uint64_t m = 0; m < n; ++m) {
            const double v = 0.25 * double(m + 1);
            const double zeroLoad = gradient && m % 4 == 0 ? 1.0 : 0.0;
            EXPECT_EQ(out[m], f * v * v + zeroLoad) << m;
        }
        value->evaluateLinearizedMaterialAtPoint(context, previous.get(), *base, 0, 1, 0, 0, out.data());
        for (std::uint64_t m = 0; m < n; ++m) {
            const double b = 1.0 + 0.125 * double(m), d = 0.25 * double(m + 1);
            EXPECT_EQ(out[m], f * b * b + 0.5 * double(m) + 2.0 * f * b * d) << m;
        }
        if (!gradient) {
            // The same expansion in the result files' form: the stress
            // field's dual is a strain, whose shears are halved.
            std::vector<double> b(6), d(6), p(6), tangent(6);
            for (std::uint64_t m = 0; m < 6; ++m) {
                b[m] = base->valueAt(0, m, 1, 0, 0);
                d[m] = value->valueAt(0, m, 1, 0, 0);
                p[m] = previous->valueAt(0, m, 1, 0, 0);
            }
            dynamic_cast<ElasticityImage&>(*value).voxelDualTangent(context, 0, 1, 0, 0, p.data(), b.data(),
                                                                    d.data(), tangent.data());
            for (std::uint64_t m = 0; m < 6; ++m) {
                const double halved = formulation == "Stress" && m >= 3 ? 0.5 : 1.0;
                EXPECT_EQ(tangent[m], halved * out[m]) << m;
            }
            // The per-voxel slot of the strain and stress fields gives the
            // expansion on raw values, zeros where a voxel has no law.
            auto& own = dynamic_cast<StrainStressImage&>(*value);
            std::vector<double> expansion(6);
            own.linearizedDualValueAtVoxel(context, 0, 1, 0, 0, p.data(), b.data(), d.data(), expansion.data());
            for (std::uint64_t m = 0; m < 6; ++m)
                EXPECT_EQ(expansion[m], f * b[m] * b[m] + p[m] + 2.0 * f * b[m] * d[m]) << m;
            // The history slot: the response to d with p as its history, or
            // linearised, the expansion about p in the direction d - p.
            std::vector<double> response(6), linear(6);
            own.dualValueAtVoxel(context, 0, 1, 0, 0, p.data(), d.data(), response.data(), false);
            own.dualValueAtVoxel(context, 0, 1, 0, 0, p.data(), d.data(), linear.data(), true);
            for (std::uint64_t m = 0; m < 6; ++m) {
                EXPECT_EQ(response[m], f * d[m] * d[m] + p[m]) << m;
                EXPECT_DOUBLE_EQ(linear[m], f * p[m] * p[m] + p[m] + 2.0 * f * p[m] * (d[m] - p[m])) << m;
            }
            colours[0] = 7;
            own.linearizedDualValueAtVoxel(context, 0, 0, 0, 0, p.data(), b.data(), d.data(), expansion.data());
            own.dualValueAtVoxel(context, 0, 0, 0, 0, p.data(), d.data(), response.data(), false);
            own.dualValueAtVoxel(context, 0, 0, 0, 0, p.data(), d.data(), linear.data(), true);
            colours[0] = 0;
            for (std::uint64_t m = 0; m < 6; ++m) {
                EXPECT_EQ(expansion[m], 0.0) << m;
                EXPECT_EQ(response[m], 0.0) << m;
                EXPECT_EQ(linear[m], 0.0) << m;
            }
        }
        // The correction becomes the tangent's answer 2 f b o d; the step's
        // solution is saved first when its save is pending.
        value->setStepFile("step.bin", false);
        value->applyIncrementalMaterialLaw(context, previous.get(), *base);
        EXPECT_FALSE(value->stepSavePending());
        EXPECT_TRUE(std::filesystem::exists("step.bin"));
        EXPECT_EQ(value->getStateCode(), SolutionBufferState::Derived);
        for (std::uint64_t m = 0; m < n; ++m) {
            const double b = 1.0 + 0.125 * double(m), d = 0.25 * double(m + 1);
            EXPECT_EQ(value->valueAt(0, m, 1, 0, 0), 2.0 * f * b * d) << m;
        }
        if (gradient) {
            // A field without the small-strain laws' secondary sweep.
            continue;
        }
        // The linear law of voxel 0: its stiffness (compliance) times the value.
        auto& small = dynamic_cast<ElasticityImage&>(*base);
        VoigtVector b0;
        for (int m = 0; m < 6; ++m)
            b0(m) = base->valueAt(0, std::uint64_t(m), 0, 0, 0) = 0.5 + 0.25 * m;
        const VoigtVector linear = formulation == "Strain" ? VoigtVector(plain.getCVoigt().entries() * b0)
                                                           : VoigtVector(plain.getCVoigtInverse().entries() * b0);
        // A solution already saved is not written again.
        const std::string stepFile = "dual-" + formulation + ".bin";
        base->setStepFile(stepFile, true);
        std::filesystem::remove(stepFile);
        small.applySecondaryMaterialLaw(context, previous.get());
        EXPECT_FALSE(std::filesystem::exists(stepFile));
        EXPECT_EQ(base->getStateCode(), SolutionBufferState::Derived);
        for (std::uint64_t m = 0; m < 6; ++m) {
            const double b = 1.0 + 0.125 * double(m);
            EXPECT_EQ(base->valueAt(0, m, 1, 0, 0), f * b * b + 0.5 * double(m)) << m;
            EXPECT_NEAR(base->valueAt(0, m, 0, 0, 0), linear(Eigen::Index(m)), 1e-14) << m;
        }
        // A pending save writes the solution before its dual replaces it, in
        // the linearised form too.
        std::vector<double> solution(6);
        for (std::uint64_t m = 0; m < 6; ++m)
            solution[m] = value->valueAt(0, m, 1, 0, 0);
        value->setStepFile(stepFile, false);
        dynamic_cast<ElasticityImage&>(*value).applyMaterialLaw(context, previous.get(), false, true);
        EXPECT_FALSE(value->stepSavePending());
        EXPECT_EQ(value->getStateCode(), SolutionBufferState::Derived);
        const auto stored = make("stored");
        stored->readFromFile(stepFile);
        for (std::uint64_t m = 0; m < 6; ++m)
            EXPECT_EQ(stored->valueAt(0, m, 1, 0, 0), solution[m]) << m;
        std::filesystem::remove(stepFile);
    }
}

// The history and linearised forms of the small-strain fields, and their
// dual sweep, take the field's pair of temperature changes (1, 2): the
// strain field's law sees the mechanical strain v - alpha 2 on the normal
// components, the stress field's adds alpha 2 to its strain; the start of
// the pair is not read. A law without expansion is never asked for its
// thermal strain.
TEST(SweepsTest, HistoryFormsTakeTheFieldsTemperaturePair)
{
    const double k = 2.0, c = 0.5, r = 0.25, alpha = 0.125, end = 2.0;
    for (const std::string formulation : {"Strain", "Stress"}) {
        SCOPED_TRACE(formulation);
        const bool strain = formulation == "Strain";
        std::vector<unsigned char> colours{0, 1};  // 2 x 1 x 1: an expanding and a plain law
        tessaro::fft::testing::CubicLaw expanding(k, c, r, alpha), plain(k, c, r);
        SchemeContext context;
        context.colours.data = colours.data();
        context.colours.sliceStride = 1;
        context.colours.rowStride = 1;
        context.colours.sliceEnd = 2;
        context.colours.rows = 1;
        context.colours.columns = 1;
        context.presentColours = {0, 1};
        context.voxelCounts = {1, 1};
        context.lawStorage.resize(2);
        context.lawStorage[0].law = &expanding;
        context.lawStorage[1].law = &plain;
        context.laws[0] = &context.lawStorage[0];
        context.laws[1] = &context.lawStorage[1];
        const auto rule = std::make_shared<QuadratureRule>();
        const auto value = createSolutionField(formulation, 2, 1, 1, rule, rule, "E");
        const auto previous = createSolutionField(formulation, 2, 1, 1, rule, rule, "E_old");
        const auto base = createSolutionField(formulation, 2, 1, 1, rule, rule, "E_base");
        value->updateElasticity(1.0, end);
        base->updateElasticity(1.0, end);
        for (std::uint64_t x = 0; x < 2; ++x)
            for (std::uint64_t m = 0; m < 6; ++m) {
                value->valueAt(0, m, x, 0, 0) = 0.25 * double(m + 1);
                previous->valueAt(0, m, x, 0, 0) = 0.5 * double(m);
                base->valueAt(0, m, x, 0, 0) = 1.0 + 0.125 * double(m);
            }
        const auto shift = [&](std::uint64_t x, std::uint64_t m) { return x == 0 && m < 3 ? alpha * end : 0.0; };
        // k e + c e^3 + r ref, e the mechanical strain; the stress field's
        // law answers s / k plus the thermal strain.
        const auto history = [&](std::uint64_t x, std::uint64_t m, double v, double p) {
            const double e = v - shift(x, m);
            return strain ? k * e + c * e * e * e + r * p : v / k + shift(x, m);
        };
        std::vector<double> out(6);
        for (std::uint64_t x = 0; x < 2; ++x) {
            SCOPED_TRACE(x);
            value->evaluateMaterialAtPoint(context, previous.get(), 0, x, 0, 0, out.data());
            for (std::uint64_t m = 0; m < 6; ++m)
                EXPECT_DOUBLE_EQ(out[m], history(x, m, 0.25 * double(m + 1), 0.5 * double(m))) << m;
            value->evaluateLinearizedMaterialAtPoint(context, previous.get(), *base, 0, x, 0, 0, out.data());
            for (std::uint64_t m = 0; m < 6; ++m) {
                const double b = 1.0 + 0.125 * double(m), d = 0.25 * double(m + 1), e = b - shift(x, m);
                // The tangent at the mechanical strain; its inverse for the stress field.
                const double tangent = k + 3.0 * c * (strain ? e * e : b * b);
                const double expected = history(x, m, b, 0.5 * double(m)) + (strain ? tangent * d : d / tangent);
                EXPECT_NEAR(out[m], expected, 1e-14) << m;
            }
        }
        auto& small = dynamic_cast<ElasticityImage&>(*base);
        small.applySecondaryMaterialLaw(context, previous.get());
        for (std::uint64_t x = 0; x < 2; ++x)
            for (std::uint64_t m = 0; m < 6; ++m)
                EXPECT_DOUBLE_EQ(base->valueAt(0, m, x, 0, 0), history(x, m, 1.0 + 0.125 * double(m), 0.5 * double(m)))
                    << x << " " << m;
    }
}

}  // namespace
