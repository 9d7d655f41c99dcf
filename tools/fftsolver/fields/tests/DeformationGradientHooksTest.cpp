// The law hooks of the deformation-gradient field: the mean tangent, the
// commit of internal variables and the linearisation sweeps.

#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/tests/LawTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using namespace tessaro::fft;

// A law that records what the sweeps hand it: (x, F_other 00, F 00,
// F_other 01) per call.
class RecordingLaw : public IsotropicLinearElasticMaterial
{
public:
    RecordingLaw(bool internal, bool linear)
        : internal(internal)
        , linear(linear)
    {
        setLameParameters(3.0, 5.0);
    }
    bool hasInternalVariablesDeformationGradient() const override { return internal; }
    bool isLinearDeformationGradient() const override { return linear; }
    void updateInternalVariablesDeformationGradient(Index, Index x, Index, Index, const Tensor3x3& previous,
                                                    const Tensor3x3& F) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        updates.push_back({double(x), previous[0], F[0], previous[1]});
    }
    void updateInternalSolutionDeformationGradient(Index, Index x, Index, Index, const Tensor3x3& previous,
                                                   const Tensor3x3& F) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        states.push_back({double(x), previous[0], F[0], previous[1]});
    }
    void updateLinearizationDeformationGradient(Index, Index x, Index, Index, const Tensor3x3& other,
                                                const Tensor3x3& F) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        linearisations.push_back({double(x), other[0], F[0], other[1]});
    }
    void initLinearizationDeformationGradient() override { ++inits; }
    void initLinearizationDeformationGradient(const Colours& hybridColours) override
    {
        startColours = hybridColours;
        initLinearizationDeformationGradient();
    }
    bool isHybrid() const override { return hybrid; }

    bool internal, linear;
    bool hybrid = false;
    Colours startColours;
    std::mutex mutex;
    std::vector<std::array<double, 4>> updates, states, linearisations;
    std::atomic<int> inits{0};
};

// 4 x 1 x 1 voxels, colour 0 in the first three, colour 1 in the last; this
// field holds F00 = 10 + x, F01 = 0.5, the other 20 + x, F01 = 0.25.
struct HookGrid
{
    std::vector<unsigned char> colours{0, 0, 0, 1};
    RecordingLaw first;
    RecordingLaw second;
    SchemeContext context;
    std::shared_ptr<QuadratureRule> rule = std::make_shared<QuadratureRule>();
    DeformationGradientImage field{4, 1, 1, rule, rule, "F"};
    DeformationGradientImage other{4, 1, 1, rule, rule, "F_old"};

    HookGrid(bool firstInternal, bool firstLinear, bool secondInternal, bool secondLinear)
        : first(firstInternal, firstLinear)
        , second(secondInternal, secondLinear)
    {
        context.colours.data = colours.data();
        context.colours.sliceStride = 1;
        context.colours.rowStride = 1;
        context.colours.sliceEnd = 4;
        context.colours.rows = 1;
        context.colours.columns = 1;
        context.presentColours = {0, 1};
        context.voxelCounts = {3, 1};
        context.lawStorage.resize(2);
        context.lawStorage[0].law = &first;
        context.lawStorage[1].law = &second;
        context.laws[0] = &context.lawStorage[0];
        context.laws[1] = &context.lawStorage[1];
        for (std::uint64_t x = 0; x < 4; ++x) {
            field.valueAt(0, 0, x, 0, 0) = 10.0 + double(x);
            field.valueAt(0, 1, x, 0, 0) = 0.5;
            other.valueAt(0, 0, x, 0, 0) = 20.0 + double(x);
            other.valueAt(0, 1, x, 0, 0) = 0.25;
        }
    }
};

// Only the laws with internal variables are committed, at each of their
// points, with the other field as the previous F, or the identity when told.
TEST(DeformationGradientHooksTest, CommitReachesTheLawsWithInternalVariables)
{
    HookGrid g(false, false, true, true);
    g.field.updateInternalVariables(g.other, false, g.context);
    EXPECT_TRUE(g.first.updates.empty());  // nonlinear, but without variables
    ASSERT_EQ(g.second.updates.size(), 1u);
    EXPECT_EQ(g.second.updates[0], (std::array<double, 4>{3.0, 23.0, 13.0, 0.25}));
    g.field.updateInternalVariables(g.other, true, g.context);
    ASSERT_EQ(g.second.updates.size(), 2u);
    EXPECT_EQ(g.second.updates[1], (std::array<double, 4>{3.0, 1.0, 13.0, 0.0}));
}

// The current states (the Newton load cases' update) reach the laws with
// internal variables at each of their points, relative to the previous field
// or, without one, to the identity; nothing is committed.
TEST(DeformationGradientHooksTest, StateUpdateReachesTheLawsWithInternalVariables)
{
    HookGrid g(true, false, false, false);
    g.field.updateMaterialStates(&g.other, g.context);
    EXPECT_TRUE(g.second.states.empty());
    ASSERT_EQ(g.first.states.size(), 3u);
    std::sort(g.first.states.begin(), g.first.states.end());
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(g.first.states[std::size_t(x)], (std::array<double, 4>{double(x), 20.0 + x, 10.0 + x, 0.25}));
    g.first.states.clear();
    g.field.updateMaterialStates(nullptr, g.context);
    ASSERT_EQ(g.first.states.size(), 3u);
    for (const auto& state : g.first.states)
        EXPECT_EQ(state, (std::array<double, 4>{state[0], 1.0, 10.0 + state[0], 0.0}));
    EXPECT_TRUE(g.first.updates.empty() && g.second.updates.empty());
}

// The linearisation reaches the laws not linear in F: per point with (other,
// F), and its start once per present colour; linear laws are never asked.
TEST(DeformationGradientHooksTest, LinearisationReachesOnlyTheNonlinearLaws)
{
    HookGrid g(false, false, false, true);
    g.field.updateLinearizations(g.other, g.context);
    ASSERT_EQ(g.first.linearisations.size(), 3u);
    std::sort(g.first.linearisations.begin(), g.first.linearisations.end());
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(g.first.linearisations[std::size_t(x)], (std::array<double, 4>{double(x), 20.0 + x, 10.0 + x, 0.25}));
    EXPECT_TRUE(g.second.linearisations.empty());
    g.field.initMaterialStates(g.context);
    EXPECT_EQ(g.first.inits.load(), 1);
    EXPECT_EQ(g.second.inits.load(), 0);

    HookGrid linear(true, true, true, true);
    linear.field.updateLinearizations(linear.other, linear.context);
    linear.field.initMaterialStates(linear.context);
    EXPECT_TRUE(linear.first.linearisations.empty() && linear.second.linearisations.empty());
    EXPECT_EQ(linear.first.inits.load() + linear.second.inits.load(), 0);
}

// Composite voxels hand their points to their members' laws: the start of
// the linearisation gives every nonlinear law the composite colours, so its
// stores cover those voxels too.
TEST(DeformationGradientHooksTest, LinearisationStartNamesTheCompositeColours)
{
    HookGrid g(false, false, false, true);
    RecordingLaw composite(false, true);
    composite.hybrid = true;
    SmallStrainLaw entry;
    entry.law = &composite;
    g.context.laws[7] = &entry;
    g.field.initMaterialStates(g.context);
    EXPECT_EQ(g.first.startColours, (DiscretizedElasticMaterial::Colours{7}));
    EXPECT_EQ(g.first.inits.load(), 1);
    EXPECT_EQ(g.second.inits.load(), 0);
}

// The mean tangent at F = I weighs the laws' stiffnesses by their voxels.
TEST(DeformationGradientHooksTest, MeanTangentWeighsTheLawsByTheirVoxels)
{
    auto geometry = tessaro::fft::testing::makeGeometry(4, 1, 1, {0, 0, 0, 1});
    auto rule = std::make_shared<QuadratureRule>();
    IsotropicLinearElasticMaterial soft("soft", XmlNode::parse("<P><E>1</E><nu>0.25</nu></P>", "t"), 0,
                                        geometry.get(), nullptr, rule, rule);
    IsotropicLinearElasticMaterial stiff("stiff", XmlNode::parse("<P><E>10</E><nu>0.2</nu></P>", "t"), 1,
                                         geometry.get(), nullptr, rule, rule);
    HookGrid g(false, true, false, true);
    g.context.lawStorage[0].law = &soft;
    g.context.lawStorage[1].law = &stiff;
    g.field.resetToZeroLoad();
    g.other.resetToZeroLoad();
    const Voigt6x6 expected = (3.0 * soft.getCVoigt().entries() + stiff.getCVoigt().entries()) / 4.0;
    EXPECT_LT((g.field.getCVoigtAverage(g.other, g.context) - expected).cwiseAbs().maxCoeff(), 1e-13);
}

}  // namespace
