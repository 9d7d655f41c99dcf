/*
 * Checks the three ways a particle gets its colour: by radius, by whether it is in flight or
 * deposited, and by material. Each case hands a trajectory and a position to flightColor or
 * depositedColor and compares channels that run from 0 to 1. State and material colours are
 * compared with what the shared ParticlesState and ColorOptions hold at that moment.
 */
#include "view/viewers/particles/ParticleColors.h"

#include "view/state/ColorOptions.h"
#include "view/viewers/particles/ParticlesState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaro::ParticleVis {
namespace {

void expectRgb(const Rgb& c, float r, float g, float b, const char* what)
{
    EXPECT_FLOAT_EQ(c[0], r) << what;
    EXPECT_FLOAT_EQ(c[1], g) << what;
    EXPECT_FLOAT_EQ(c[2], b) << what;
}

TEST(ParticleColorsTest, RadiusRampRunsFromRedAtTheLargestToBlueAtZero)
{
    ParticleColorRad rad;
    // The radius is multiplied by scale before the ramp: 4 gives 1 (red), 2 gives 0.5 (green), 1
    // gives 0.25 (cyan), and 10 gives 2.5, which is held at red.
    rad.scale = 0.25f;
    const ParticleTrajectory t;
    const ParticleTrajectory::Position p{0, 0, 0};
    expectRgb(rad.flightColor(t, p, 4.0f, 0.0), 1, 0, 0, "largest");
    expectRgb(rad.depositedColor(t, p, 10.0f), 1, 0, 0, "above the largest");
    expectRgb(rad.flightColor(t, p, 2.0f, 0.0), 0, 1, 0, "half");
    expectRgb(rad.flightColor(t, p, 1.0f, 0.0), 0, 1, 1, "a quarter: cyan");
    expectRgb(rad.flightColor(t, p, 0.0f, 0.0), 0, 0, 1, "zero");
    expectRgb(rad.flightColor(t, p, -3.0f, 0.0), 0, 0, 1, "negative");
    expectRgb(rad.flightColor(t, p, std::numeric_limits<float>::quiet_NaN(), 0.0), 1, 0, 0, "not a number");
}

TEST(ParticleColorsTest, StateColoursIgnoreTheParticleAndMaterialColoursFollowTheOptions)
{
    ParticleTrajectory t;
    t.material = 14;
    const ParticleTrajectory::Position p{1, 2, 3};
    ParticleColorInflDepos state;
    const auto& s = ParticlesState::instance();
    EXPECT_EQ(state.flightColor(t, p, 2.0f, 5.0), s.flightColor);
    EXPECT_EQ(state.depositedColor(t, p, 7.0f), s.depositedColor);
    // A fresh ParticlesState holds the built-in colours, whatever was changed in the shared
    // instance.
    expectRgb(ParticlesState().flightColor, 0, 1, 0, "built-in flight");
    expectRgb(ParticlesState().depositedColor, 128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, "built-in deposited");

    ParticleColorMaterial material;
    const TSColors& colors = ColorOptions::instance().colors;
    const Rgb c = material.flightColor(t, p, 1.0f, 0.0);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_FLOAT_EQ(c[std::size_t(channel)], colors.getMaterialColor(14, channel) / 255.0f) << channel;
    EXPECT_EQ(material.depositedColor(t, p, 1.0f), c);
    // 16 has no entry in the colour table and comes out black.
    t.material = 16;
    expectRgb(material.depositedColor(t, p, 1.0f), 0, 0, 0, "outside the table");
}

}  // namespace
}  // namespace tessaro::ParticleVis
