#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using namespace tessaro::fft;

// An isotropic law that keeps internal variables and is not linear: it
// records what the sweeps hand it.
class RecordingLaw : public IsotropicLinearElasticMaterial
{
public:
    bool hasInternalVariablesStrain() const override { return true; }
    bool isLinearStrain() const override { return false; }
    void updateInternalVariablesStrain(Index, Index x, Index, Index, const VoigtVector& other,
                                       const VoigtVector& value) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        updates.push_back({double(x), other(0), value(0)});
    }
    void updateLinearizationStrain(Index, Index x, Index, Index, const VoigtVector& other,
                                   const VoigtVector& value) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        linearisations.push_back({double(x), other(0), value(0)});
    }
    void initLinearizationStrain() override { ++inits; }

    std::mutex mutex;
    std::vector<std::array<double, 3>> updates, linearisations;
    std::atomic<int> inits{0};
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
// its points, with this field's and the other field's values; the flag
// hands zeros instead of the other field.
TEST(SweepsTest, SweepsReachOnlyTheLawsThatNeedThem)
{
    SweepGrid g;
    g.field.updateInternalVariables(g.other, false, g.context);
    ASSERT_EQ(g.recording.updates.size(), 1u);
    EXPECT_EQ(g.recording.updates[0], (std::array<double, 3>{3.0, 23.0, 13.0}));
    g.field.updateInternalVariables(g.other, true, g.context);
    ASSERT_EQ(g.recording.updates.size(), 2u);
    EXPECT_EQ(g.recording.updates[1], (std::array<double, 3>{3.0, 0.0, 13.0}));

    g.field.updateLinearizations(g.other, g.context);
    ASSERT_EQ(g.recording.linearisations.size(), 1u);
    EXPECT_EQ(g.recording.linearisations[0], (std::array<double, 3>{3.0, 23.0, 13.0}));

    g.field.initMaterialStates(g.context);
    EXPECT_EQ(g.recording.inits.load(), 1);
}

}  // namespace
