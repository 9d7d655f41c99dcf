/*
 * Checks the deposit models through their text form: a settings block is parsed,
 * ResistivityModel::fromMap builds the model named by its Type key, and the tests query it voxel
 * by voxel. A table of hand-worked cases covers resistivity, collision state and flow state
 * together, because these can switch at different fractions. The other tests cover creation by
 * name, the fraction limits of the cake and depth sets, and the key names that depend on the
 * parameter version.
 */
#include "modules/filtration/ResistivityModel.h"

#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

// Wraps the keys in a ResistivityModel block, which is where fromMap looks for them. The result is
// null for an unknown Type, so a caller that dereferences it must pass a known one.
std::unique_ptr<ResistivityModel> modelFrom(const char* text, int version = 5)
{
    SettingsMap map;
    EXPECT_TRUE(map.readString(QString("<ResistivityModel>\n") + text + "\n</ResistivityModel>\n"));
    return ResistivityModel::fromMap(map, version);
}

struct VoxelCase
{
    const char* model;  // the block's keys
    int z;
    int material;
    double fraction;
    double resistivity;
    int collision;
    int flow;
};

const char* const kLinear = "Type Linear\nRhoMin 0.2\nRhoMax 0.6\nSigmaMax 1e9";
const char* const kExtended = "Type LinearExtended\nRhoMin 0.2\nRhoMax 0.6\nRhoInf 0.9\nRhoColl 0.7\nSigmaMax 1e9";
const char* const kCakeDepth =
    "Type CakeAndDepthLinear\nRhoMinCake 0.1\nRhoMaxCake 0.5\nSigmaMaxCake 1e9\n"
    "RhoMinDepth 0.2\nRhoMaxDepth 0.4\nSigmaMaxDepth 4e9\nOffsetZ 10";
// There is no OffsetZ here: the voxel's material picks the set. At fraction 0.3 material 2 takes
// the depth ramp, (0.3 - 0.1) · 2e9 / 0.4 = 1e9, where the cake ramp would give 5e8.
const char* const kCakeFS =
    "Type CakeAndDepthLinearFS\nRhoMinCake 0.1\nRhoMaxCake 0.5\nSigmaMaxCake 1e9\n"
    "RhoMinDepth 0.1\nRhoMaxDepth 0.5\nSigmaMaxDepth 2e9";
// The ramp goes on past RhoMax instead of stopping at SigmaMax: a pore voxel at 0.7 gives (0.7 -
// 0.1) · 1e9 / 0.4 = 1.5e9.
const char* const kCakeExtendedFS =
    "Type CakeAndDepthLinearExtendedFS\nRhoMinCake 0.1\nRhoMaxCake 0.5\nSigmaMaxCake 1e9\n"
    "RhoMinDepth 0.1\nRhoMaxDepth 0.5\nSigmaMaxDepth 2e9";
const char* const kEmptySolid = "Type EmptySolid\nRhoMax 0.3";
const char* const kEmptySolidFS = "Type CakeAndDepthEmptySolidFS\nRhoMaxCake 0.3";
const char* const kStep = "Type Linear\nRhoMin 0.4\nRhoMax 0.4\nSigmaMax 1e9";

// Resistivity, tracker material and flow material of single voxels, worked
// out by hand from the ramp (f - a)·s / (b - a).
const VoxelCase kVoxelCases[] = {
    {kLinear, 0, 0, 0.1, 0.0, 0, 0},
    {kLinear, 0, 0, 0.4, 5e8, 0, 0},
    {kLinear, 0, 0, 0.6, 1e9, 14, 0},
    {kLinear, 0, 0, 0.8, 1e9, 14, 0},
    {kLinear, 0, 0, 1.0, 0.0, 14, 14},
    {kLinear, 0, 3, 0.4, 0.0, 3, 3},
    {kExtended, 0, 0, 0.4, 5e8, 0, 0},
    {kExtended, 0, 0, 0.69, 1e9, 0, 0},
    {kExtended, 0, 0, 0.7, 1e9, 14, 0},
    {kExtended, 0, 0, 0.9, 1e9, 14, 0},
    {kExtended, 0, 0, 0.95, 0.0, 14, 14},
    {kExtended, 0, 5, 0.95, 0.0, 5, 5},
    // z below OffsetZ: cake set; from it on: depth set.
    {kCakeDepth, 9, 0, 0.3, 5e8, 0, 0},
    {kCakeDepth, 10, 0, 0.3, 2e9, 0, 0},
    {kCakeDepth, 9, 0, 0.45, 8.75e8, 0, 0},
    {kCakeDepth, 10, 0, 0.45, 4e9, 14, 0},
    {kCakeDepth, 10, 2, 0.45, 0.0, 2, 2},
    // Filter scale: pore and deposit are cake, media depth with their own deposit.
    {kCakeFS, 0, 0, 0.7, 1e9, 14, 0},
    {kCakeExtendedFS, 0, 0, 0.7, 1.5e9, 14, 0},
    {kCakeFS, 0, 2, 0.3, 1e9, 2, 2},
    {kCakeFS, 0, 14, 0.2, 2.5e8, 0, 0},
    {kCakeFS, 0, 14, 1.0, 0.0, 14, 14},
    {kCakeExtendedFS, 0, 2, 0.9, 4e9, 2, 2},
    {kEmptySolid, 0, 0, 0.29, 0.0, 0, 0},
    {kEmptySolid, 0, 0, 0.3, 0.0, 14, 14},
    {kEmptySolid, 0, 7, 0.3, 0.0, 7, 7},
    {kEmptySolidFS, 0, 14, 0.2, 0.0, 0, 0},
    {kEmptySolidFS, 0, 14, 0.3, 0.0, 14, 14},
    {kEmptySolidFS, 0, 4, 0.9, 0.0, 4, 4},
    // RhoMax equal to RhoMin: a step, no division.
    {kStep, 0, 0, 0.39, 0.0, 0, 0},
    {kStep, 0, 0, 0.4, 1e9, 14, 0},
    {kStep, 0, 0, 0.5, 1e9, 14, 0},
};

TEST(ResistivityModelTest, VoxelResistivityAndStates)
{
    for (const VoxelCase& c : kVoxelCases) {
        const auto model = modelFrom(c.model);
        ASSERT_NE(model, nullptr) << c.model;
        const std::string where = model->name().toStdString() + " z=" + std::to_string(c.z) +
                                  " m=" + std::to_string(c.material) + " f=" + std::to_string(c.fraction);
        // The relative part of the tolerance suits values up to 4e9; the absolute part leaves a
        // margin where the expected value is 0.
        EXPECT_NEAR(model->resistivity(1, 2, c.z, c.material, c.fraction), c.resistivity, 1e-6 * c.resistivity + 1e-9)
            << where;
        EXPECT_EQ(model->collisionState(1, 2, c.z, c.material, c.fraction), c.collision) << where;
        EXPECT_EQ(model->flowState(1, 2, c.z, c.material, c.fraction), c.flow) << where;
    }
}

TEST(ResistivityModelTest, CreatesByExactTypeName)
{
    const char* const names[] = {"EmptySolid",           "Linear",
                                 "LinearExtended",       "CakeAndDepthLinear",
                                 "CakeAndDepthLinearFS", "CakeAndDepthLinearExtendedFS",
                                 "CakeAndDepthEmptySolidFS"};
    for (const char* name : names) {
        const auto model = ResistivityModel::create(name);
        ASSERT_NE(model, nullptr) << name;
        EXPECT_EQ(model->name(), name);
        // CakeAndDepthEmptySolidFS is expected to need Brinkman although it is a threshold model
        // too; only the plain EmptySolid does not.
        EXPECT_EQ(model->requiresBrinkman(), QString(name) != "EmptySolid") << name;
    }
    EXPECT_EQ(ResistivityModel::create("linear"), nullptr);
    EXPECT_EQ(modelFrom("Type Quadratic"), nullptr);
}

TEST(ResistivityModelTest, FractionLimitsBySet)
{
    const auto cakeDepth = modelFrom(kCakeDepth);
    EXPECT_EQ(cakeDepth->maxFraction(0, 0, 9, 0), 0.5);
    EXPECT_EQ(cakeDepth->minFraction(0, 0, 10, 0), 0.2);
    EXPECT_EQ(cakeDepth->rhoMaxDepth(), 0.4);
    // The two sets have different limits here, so an answer from the wrong set shows.
    const auto fs = modelFrom("Type CakeAndDepthLinearFS\nRhoMinCake 0.1\nRhoMaxCake 0.5\nRhoMinDepth 0.05\nRhoMaxDepth 0.3");
    EXPECT_EQ(fs->maxFraction(0, 0, 0, 2), 0.3);
    EXPECT_EQ(fs->maxFraction(0, 0, 0, 14), 0.5);
    EXPECT_EQ(fs->minFraction(0, 0, 0, 3), 0.05);
    const auto linear = modelFrom(kLinear);
    // A model with one ramp answers the cake and the depth getters from the same pair of limits.
    EXPECT_EQ(linear->rhoMinDepth(), 0.2);
    EXPECT_EQ(linear->rhoMaxCake(), 0.6);
    const auto empty = modelFrom(kEmptySolidFS);
    EXPECT_EQ(empty->rhoMaxDepth(), 0.3);
    EXPECT_EQ(empty->rhoMinCake(), 0.0);
}

TEST(ResistivityModelTest, CakeAndDepthKeysFollowTheParameterVersion)
{
    // Holds the older keys plus one newer key, RhoMinDepth 0.9, as a decoy. Version 1 must take
    // 0.2 from RhoMin2; version 5 must take 0.9 and finds no RhoMaxCake.
    const char* const older = "Type CakeAndDepthLinear\nRhoMin 0.1\nRhoMax 0.5\nSigmaMax 1e9\n"
                              "RhoMin2 0.2\nRhoMax2 0.4\nSigmaMax2 4e9\nOffsetZ 7\nRhoMinDepth 0.9";
    const auto v1 = modelFrom(older, 1);
    EXPECT_EQ(v1->rhoMinDepth(), 0.2);
    EXPECT_EQ(v1->maxFraction(0, 0, 6, 0), 0.5);
    EXPECT_EQ(v1->maxFraction(0, 0, 7, 0), 0.4);
    const auto v5 = modelFrom(older, 5);
    EXPECT_EQ(v5->rhoMinDepth(), 0.9);
    EXPECT_EQ(v5->rhoMaxCake(), 0.0) << "missing keys read as 0";

    // Written and read back under each version.
    for (const int version : {1, 2}) {
        SettingsMap map;
        map.push("ResistivityModel");
        map.put("Type", v1->name());
        v1->writeParameters(map, version);
        EXPECT_EQ(map.contains("RhoMin2"), version < 2);
        // Back to the top level, since fromMap looks up the ResistivityModel block itself.
        map.pop(1);
        const auto back = ResistivityModel::fromMap(map, version);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->rhoMinDepth(), 0.2);
        EXPECT_EQ(back->resistivity(0, 0, 7, 0, 0.3), v1->resistivity(0, 0, 7, 0, 0.3));
        // With OffsetZ lost and read as 0, z = 6 would fall into the depth set and give 0.4.
        EXPECT_EQ(back->maxFraction(0, 0, 6, 0), 0.5) << "OffsetZ carried";
    }
}

}  // namespace
}  // namespace tessaro
