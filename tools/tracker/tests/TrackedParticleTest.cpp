#include "tools/tracker/TrackedParticle.h"

#include "modules/particles/ParticleDistribution.h"
#include "tools/tracker/Error.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro::tracker {
namespace {

ParticleDistribution twoTypes()
{
    ParticleDistribution distribution;
    distribution.radiusMode = ParticleVarMode::PerType;
    distribution.diffusivityMode = ParticleVarMode::Calculated;
    ParticleType small;
    small.radius = 0.5e-6;
    small.density = 1000.0;
    ParticleType sticky;
    sticky.radius = 2e-6;
    sticky.density = 2500.0;
    sticky.collisionModel[3] = CollisionModel::Hamaker;
    sticky.collisionParameters[3] = {0.8, 1e-19};
    distribution.types = {small, sticky};
    return distribution;
}

ParticlePositionRow rowOfType(std::int32_t type, std::int32_t status)
{
    ParticlePositionRow row{};
    row.id = 77;
    row.type = type;
    row.position[2] = 1e-5;
    row.status = status;
    row.multiplicity = 1;
    return row;
}

TEST(TrackedParticleTest, AnUnknownTypeNumberIsRefused)
{
    const ParticleDistribution distribution = twoTypes();
    for (std::int32_t type : {-1, 2, 100}) {
        try {
            TrackedParticle particle(rowOfType(type, 0), CollisionCounts{}, RandomNumberGenerator{}, distribution);
            ADD_FAILURE() << "type " << type << " was taken";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), "Received a wrong particle type number in tpp struct.");
        }
    }
}

TEST(TrackedParticleTest, StartsWithItsTypeItsGeneratorAndEmptyHistories)
{
    const ParticleDistribution distribution = twoTypes();
    CollisionCounts counts;
    counts.byColor[4] = 3;
    RandomNumberGenerator generator;
    generator.seed(5, true);
    TrackedParticle particle(rowOfType(1, 0), counts, generator, distribution);
    EXPECT_TRUE(particle.hasRadius);
    EXPECT_FALSE(particle.diffusivityPerType);
    EXPECT_EQ(particle.type.radius, 2e-6);
    EXPECT_EQ(particle.counts.byColor[4], 3);
    EXPECT_EQ(particle.generator.state(), generator.state());
    EXPECT_EQ(particle.lastCollisionPositions[4].x, -100.0);
    EXPECT_EQ(particle.lastHitVoxels[0][2], -1);
    EXPECT_EQ(particle.sameSpotCount, 0);

    // v_c = sqrt(A / (ρ·4π·4e-10)) / r for the Hamaker material only.
    const double expected = std::sqrt(1e-19 / (2500.0 * 4.0 * 3.141592653589793 * 4e-10)) / 2e-6;
    EXPECT_NEAR(particle.criticalVelocity[3], expected, 1e-12 * expected);
    EXPECT_EQ(particle.criticalVelocity[0], 0.0);
    EXPECT_EQ(particle.criticalVelocity[2], 0.0);
}

TEST(TrackedParticleTest, StartStatusesTakeTheFluidVelocity)
{
    const ParticleDistribution distribution = twoTypes();
    const TrackedParticle::FluidVelocity shear = [](const Vector3& p) { return Vector3{1.0 + 1e5 * p.z, 0.0, -2.0}; };
    const TrackedParticle::FluidVelocity still = [](const Vector3&) { return Vector3{}; };

    TrackedParticle released(rowOfType(0, -1), CollisionCounts{}, RandomNumberGenerator{}, distribution);
    released.applyStartStatus({}, shear);
    EXPECT_EQ(+released.row.status, 0);
    EXPECT_DOUBLE_EQ(released.velocity().x, 2.0);
    EXPECT_EQ(released.velocity().z, -2.0);

    TrackedParticle inStillFluid(rowOfType(0, -1), CollisionCounts{}, RandomNumberGenerator{}, distribution);
    inStillFluid.applyStartStatus({}, still);
    EXPECT_EQ(inStillFluid.velocity().norm(), 0.0);

    // Released from a surface with normal +z: moved off it, the flow into
    // the surface (−z) removed.
    TrackedParticle fromSurface(rowOfType(0, -2), CollisionCounts{}, RandomNumberGenerator{}, distribution);
    fromSurface.applyStartStatus({0.0, 0.0, 1.0}, shear);
    EXPECT_EQ(+fromSurface.row.status, 0);
    EXPECT_DOUBLE_EQ(fromSurface.position().z, 1e-5 + 4e-10);
    EXPECT_DOUBLE_EQ(fromSurface.velocity().x, 1.0 + 1e5 * (1e-5 + 4e-10));
    EXPECT_EQ(fromSurface.velocity().z, 0.0);
    // Flow away from the surface is kept.
    TrackedParticle leaving(rowOfType(0, -2), CollisionCounts{}, RandomNumberGenerator{}, distribution);
    leaving.applyStartStatus({0.0, 0.0, -1.0}, shear);
    EXPECT_EQ(leaving.velocity().z, -2.0);

    TrackedParticle bounced(rowOfType(0, 3), CollisionCounts{}, RandomNumberGenerator{}, distribution);
    bounced.row.velocity[0] = 0.7;
    bounced.applyStartStatus({}, shear);
    EXPECT_EQ(+bounced.row.status, 3);
    EXPECT_EQ(bounced.velocity().x, 0.7);
}

}  // namespace
}  // namespace tessaro::tracker
