#include "gui/util/GuiUtilities.h"

#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace tessaro {
namespace {

TEST(GuiUtilitiesTest, TrapezoidFitFindsTheExactPlateau)
{
    const std::vector<double> profile{0, 0, 0.5, 0.5, 0.5, 0.5, 0, 0};
    for (int method : {1, 2}) {
        const ProfileFit fit = fitLayerProfile(profile, method);
        EXPECT_EQ(fit.x1, method == 1 ? 1 : fit.x1);
        EXPECT_EQ(fit.x2 - fit.x1, 1) << method;
        EXPECT_EQ(fit.x4 - fit.x3, 1) << method;
        EXPECT_DOUBLE_EQ(fit.y2, 0.5);
        EXPECT_DOUBLE_EQ(fit.y3, 0.5);
        EXPECT_DOUBLE_EQ(fit.t, 4.0);
        EXPECT_NEAR(fit.err, 0.0, 1e-12);
        EXPECT_EQ(fit.n, 8);
    }
    const ProfileFit one = fitLayerProfile(profile, 1);
    EXPECT_EQ(one.x1, 1);
    EXPECT_EQ(one.x2, 2);
    EXPECT_EQ(one.x3, 5);
    EXPECT_EQ(one.x4, 6);
    EXPECT_EQ(one.y1, 0.0);
    EXPECT_THROW(fitLayerProfile({}, 1), std::out_of_range);

    // A plateau rising linearly from 2 to 3.5 over layers 2 to 5: the two
    // amplitude trapezoid meets it exactly.
    const std::vector<double> sloped{0, 0, 2, 2.5, 3, 3.5, 0, 0};
    for (int method : {4, 5}) {
        const ProfileFit fit = fitLayerProfile(sloped, method);
        EXPECT_EQ(fit.x1, 1) << method;
        EXPECT_EQ(fit.x2, 2) << method;
        EXPECT_EQ(fit.x3, 5) << method;
        EXPECT_EQ(fit.x4, 6) << method;
        EXPECT_NEAR(fit.y2, 2.0, 1e-12) << method;
        EXPECT_NEAR(fit.y3, 3.5, 1e-12) << method;
        EXPECT_EQ(fit.y1, 0.0) << method;
        EXPECT_EQ(fit.y4, 0.0) << method;
        EXPECT_DOUBLE_EQ(fit.t, 4.0) << method;
        EXPECT_NEAR(fit.err, 0.0, 1e-12) << method;
    }
}

// Stray values at both ends pin the scanned ends x1 = 0 and x4 = 11; only
// the further passes of method 2 move them inwards. The passes are a local
// search: they stop at (1, 4, 7, 10), not at the exact ramps (2, 4, 7, 9).
TEST(GuiUtilitiesTest, FurtherPassesMoveTheScannedEnds)
{
    const std::vector<double> profile{0.01, 0, 0, 0.5, 1, 1, 1, 1, 0.5, 0, 0, 0.01};
    const ProfileFit fixedEnds = fitLayerProfile(profile, 1);
    EXPECT_EQ(fixedEnds.x1, 0);
    EXPECT_EQ(fixedEnds.x2, 5);
    EXPECT_EQ(fixedEnds.x3, 6);
    EXPECT_EQ(fixedEnds.x4, 11);
    EXPECT_NEAR(fixedEnds.err, 0.491109090909091, 1e-12);
    const ProfileFit moved = fitLayerProfile(profile, 2);
    EXPECT_EQ(moved.x1, 1);
    EXPECT_EQ(moved.x2, 4);
    EXPECT_EQ(moved.x3, 7);
    EXPECT_EQ(moved.x4, 10);
    EXPECT_NEAR(moved.y2, 21.0 / 23.0, 1e-12);
    EXPECT_NEAR(moved.err, 0.239330434782609, 1e-12);
}

TEST(GuiUtilitiesTest, ConstantAndLinearModels)
{
    const ProfileFit constant = fitLayerProfile({1, 2, 3}, 0);
    EXPECT_EQ(constant.x1, 0);
    EXPECT_EQ(constant.x4, 2);
    for (double y : {constant.y1, constant.y2, constant.y3, constant.y4})
        EXPECT_DOUBLE_EQ(y, 2.0);
    EXPECT_DOUBLE_EQ(constant.t, 2.0);
    EXPECT_DOUBLE_EQ(constant.err, 2.0);

    // The line through layers 1..n-1; layer 0 has weight 0 and model value 0.
    const ProfileFit line = fitLayerProfile({5, 1, 2, 3, 4}, 3);
    EXPECT_EQ(line.x2, 0);
    EXPECT_EQ(line.x3, 4);
    EXPECT_DOUBLE_EQ(line.y1, line.y2);
    EXPECT_DOUBLE_EQ(line.y3, line.y4);
    EXPECT_NEAR(line.y2, 0.0, 1e-12);
    EXPECT_NEAR(line.y3, 4.0, 1e-12);
    EXPECT_NEAR(line.err, 25.0, 1e-12);

    const ProfileFit full = fitLayerProfile({1, 1, 1, 1}, 1);
    EXPECT_EQ(full.x1, 0);
    EXPECT_EQ(full.x4, 3);
}

TEST(GuiUtilitiesTest, SmallNumerics)
{
    const double m[4] = {2, 1, 1, 3};
    const double r[2] = {3, 5};
    double out[2];
    solve2x2(m, r, out);
    EXPECT_DOUBLE_EQ(out[0], 0.8);
    EXPECT_DOUBLE_EQ(out[1], 1.4);
    const double singular[4] = {1, 2, 2, 4};
    solve2x2(singular, r, out);
    EXPECT_FALSE(std::isfinite(out[0]));

    EXPECT_EQ(primeFactors(1), QList<int>{1});
    EXPECT_EQ(primeFactors(12), (QList<int>{2, 2, 3}));
    EXPECT_EQ(primeFactors(64), QList<int>(6, 2));
    EXPECT_EQ(primeFactors(97), QList<int>{97});
    EXPECT_EQ(smallestFactor(2), 2);
    EXPECT_EQ(smallestFactor(91), 7);

    const Point3f a{0, 0, 0}, b{2, 4, 6};
    const Point3f mid = interpolateEdgeVertex(0.5, a, b, 1, 1);
    EXPECT_EQ(mid.y, 2.0f);
    const Point3f quarter = interpolateEdgeVertex(0.25, a, b, 0, 1);
    EXPECT_FLOAT_EQ(quarter.z, 1.5f);
    EXPECT_EQ(interpolateEdgeVertex(1.0, a, b, 1.0, 3.0).x, 0.0f);
    EXPECT_EQ(interpolateEdgeVertex(3.0, a, b, 1.0, 3.0).x, 2.0f);
}

TEST(GuiUtilitiesTest, FingerprintMatchesTheStructureHash)
{
    EXPECT_EQ(structureFingerprint(nullptr, 1e-6), 0);
    VG grid;
    grid.resize(4, 6, 8);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 6; ++y)
            for (int z = 0; z < 8; ++z)
                grid.set(x, y, z, static_cast<unsigned char>((x + 2 * y + z) % 3));
    const double voxelLength = 2.5e-6;
    EXPECT_EQ(static_cast<std::uint32_t>(structureFingerprint(&grid, voxelLength)), grid.structureHash(voxelLength));
}

}  // namespace
}  // namespace tessaro
