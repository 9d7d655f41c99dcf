/*
 * Checks one tracked particle without running the tracking loop: how it is built from a position
 * row and its type, how a start status becomes a velocity, how a contact with a wall ends, and
 * which pass-through rate a table gives. Each test builds a distribution and a row, constructs the
 * particle from them and calls a single step directly. The contact tests also pass a small world
 * and an empty library manager to collide, whose returned status tells whether the particle goes
 * on (1) or how it ended. The histories kept in the particle link successive contacts, so the
 * order of calls matters there.
 */
#include "tools/tracker/TrackedParticle.h"

#include "modules/particles/CollisionUDFManager.h"
#include "modules/particles/ParticleDistribution.h"
#include "tools/tracker/Error.h"
#include "tools/tracker/LocalWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace tessaro::tracker {
namespace {

// The index in types is the number a row refers to: 0 is the small type, 1 the sticky one. Only
// the sticky type has a Hamaker model, and only for material 3, so the other materials show what
// happens without one.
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
    // Restitution first, then the Hamaker constant A in joules, which enters the critical
    // velocity.
    sticky.collisionParameters[3] = {0.8, 1e-19};
    distribution.types = {small, sticky};
    return distribution;
}

// Everything not set here is zero, including the velocity. The height z = 1e-5 matters to the
// start status test, whose shear flow depends on z.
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
    // Types 0 and 1 exist, so -1 and 2 are the nearest numbers outside the range on either side.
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
    // A non-zero count shows that the constructor takes over the counts it is given instead of
    // starting from zero.
    counts.byColor[4] = 3;
    RandomNumberGenerator generator;
    generator.seed(5, true);
    TrackedParticle particle(rowOfType(1, 0), counts, generator, distribution);
    EXPECT_TRUE(particle.hasRadius);
    EXPECT_FALSE(particle.diffusivityPerType);
    EXPECT_EQ(particle.type.radius, 2e-6);
    EXPECT_EQ(particle.counts.byColor[4], 3);
    EXPECT_EQ(particle.generator.state(), generator.state());
    // Fresh histories hold values that no real contact has, a position far outside the domain and
    // a voxel index of -1, so that an unused entry is not mistaken for an earlier contact.
    EXPECT_EQ(particle.lastCollisionPositions[4].x, -100.0);
    EXPECT_EQ(particle.lastHitVoxels[0][2], -1);
    EXPECT_EQ(particle.sameSpotCount, 0);

    // v_c = sqrt(A / (ρ·4π·4e-10)) / r for the Hamaker material only.
    const double expected = std::sqrt(1e-19 / (2500.0 * 4.0 * 3.141592653589793 * 4e-10)) / 2e-6;
    // About 0.045 m/s with these numbers. The tolerance is relative, as the order of the
    // floating-point operations may change the last digits.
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
    // Status -1 takes the fluid velocity at the particle's own position: 1 + 1e5 · 1e-5 = 2 m/s
    // along x. The status then becomes 0. The normal is not needed here and stays zero.
    released.applyStartStatus({}, shear);
    // The unary plus hands EXPECT_EQ a temporary value instead of a reference to the row's field.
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
    // The velocity is sampled after the particle has been moved by 4e-10 m, which gives 2.00004
    // m/s; sampling before the move would give exactly 2.
    EXPECT_DOUBLE_EQ(fromSurface.velocity().x, 1.0 + 1e5 * (1e-5 + 4e-10));
    EXPECT_EQ(fromSurface.velocity().z, 0.0);
    // Flow away from the surface is kept.
    TrackedParticle leaving(rowOfType(0, -2), CollisionCounts{}, RandomNumberGenerator{}, distribution);
    leaving.applyStartStatus({0.0, 0.0, -1.0}, shear);
    EXPECT_EQ(leaving.velocity().z, -2.0);

    TrackedParticle bounced(rowOfType(0, 3), CollisionCounts{}, RandomNumberGenerator{}, distribution);
    bounced.row.velocity[0] = 0.7;
    // A status that is not a release code leaves both the status and the stored velocity alone, so
    // a particle from an earlier run continues with the 0.7 m/s it had.
    bounced.applyStartStatus({}, shear);
    EXPECT_EQ(+bounced.row.status, 3);
    EXPECT_EQ(bounced.velocity().x, 0.7);
}

// One type colliding with material 1 by the given model (restitution 0.5).
ParticleDistribution colliding(CollisionModel model)
{
    ParticleDistribution distribution;
    distribution.radiusMode = ParticleVarMode::PerType;
    ParticleType type;
    type.radius = 1e-6;
    type.density = 1000.0;
    type.collisionModel[1] = model;
    // Restitution 0.5 halves the speed on a bounce. The contact tests rely on that factor.
    type.collisionParameters[1] = {0.5, 1e-20};
    distribution.types = {type};
    return distribution;
}

// Voxel edge in metres, ten times the radius of the colliding type.
constexpr double cell = 1e-5;

TEST(TrackedParticleTest, ContactsAreCaughtStuckOrBouncedByTheModel)
{
    const LocalWorld world(8, 8, 8, cell, 2, 0.0, 0, 1);
    CollisionUDFManager udfs;
    const Vector3 normal{0.0, 0.0, -1.0};
    struct Case
    {
        CollisionModel model;
        double speed;  // towards the wall, m/s
        std::int32_t status;
        double afterZ;  // velocity along z after the contact
    };
    // Hamaker with e = 0.5 and a sticking speed of 1 m/s: 1.9 m/s sticks
    // (1 > 0.95), 2.1 m/s bounces with half the reflected velocity.
    const Case cases[] = {
        {CollisionModel::Caught, 3.0, 35, 0.0},    {CollisionModel::Hamaker, 1.9, 32, 0.0},
        {CollisionModel::Hamaker, 2.1, 1, -1.05},  {CollisionModel::Sieving, 2.0, 1, -1.0},
        {CollisionModel::Unknown, 2.0, 35, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        TrackedParticle p(rowOfType(0, 0), CollisionCounts{}, RandomNumberGenerator{}, colliding(c.model));
        // Replaces the value the constructor derived, so that the Hamaker cases turn at a round 1
        // m/s whatever the radius and density are.
        p.criticalVelocity[1] = 1.0;
        p.setVelocity({0.3, 0.0, c.speed});
        const std::int32_t status = p.collide({2, 2, 5}, 1, normal, 0, world, udfs, 77);
        EXPECT_EQ(status, c.status);
        // A contact is counted in the row and under its material whatever its outcome, also when
        // the particle is caught.
        EXPECT_EQ(+p.row.collisionCount, 1);
        EXPECT_EQ(p.counts.byColor[1], 1);
        EXPECT_DOUBLE_EQ(p.velocity().z, c.afterZ);
        // The tangential part keeps e times its value on a bounce.
        EXPECT_DOUBLE_EQ(p.velocity().x, c.status == 1 ? 0.15 : 0.0);
    }
}

TEST(TrackedParticleTest, AParticleWedgedBetweenTwoWallsIsSieved)
{
    const LocalWorld world(8, 8, 8, cell, 2, 0.0, 0, 1);
    CollisionUDFManager udfs;
    TrackedParticle p(rowOfType(0, 0), CollisionCounts{}, RandomNumberGenerator{}, colliding(CollisionModel::Sieving));
    // Walls at x voxels 2 and 4, touched in turn from within 0.005 h.
    for (int k = 0; k < 5; ++k) {
        // The particle drifts by at most 0.004 voxel lengths over the five contacts. Even k hits
        // voxel 2 while moving towards -x, odd k hits voxel 4 while moving towards +x; the normal
        // points against the motion each time.
        p.setPosition({3.5 * cell + 0.001 * k * cell, 3.5 * cell, 3.5 * cell});
        p.setVelocity({k % 2 ? 1.0 : -1.0, 0.0, 0.0});
        const Vector3 normal{k % 2 ? -1.0 : 1.0, 0.0, 0.0};
        const std::int32_t status = p.collide({k % 2 ? 4 : 2, 3, 3}, 1, normal, 0, world, udfs, 77);
        // The first four contacts still remember the empty history.
        EXPECT_EQ(status, k < 4 ? 1 : 34) << k;
    }
    EXPECT_EQ(p.velocity().norm(), 0.0);
}

TEST(TrackedParticleTest, AParticleBouncingAtOneSpotEndsWithTheStalledCode)
{
    const LocalWorld world(8, 8, 8, cell, 2, 0.0, 0, 1);
    CollisionUDFManager udfs;
    TrackedParticle p(rowOfType(0, 0), CollisionCounts{}, RandomNumberGenerator{}, colliding(CollisionModel::Sieving));
    p.setPosition({3.5 * cell, 3.5 * cell, 3.5 * cell});
    // One wall (span 0): never sieved. The first contact starts the spot;
    // the counter then passes 1000 on the 1003rd.
    for (int k = 1; k <= 1003; ++k) {
        // Set anew before each contact because the last bounce has halved and reversed the
        // velocity.
        p.setVelocity({0.0, 0.0, 1.0});
        const std::int32_t status = p.collide({3, 3, 4}, 1, {0.0, 0.0, -1.0}, 0, world, udfs, 77);
        if (k < 1003) {
            // ASSERT stops at the first wrong status, which otherwise could be reported about a
            // thousand times.
            ASSERT_EQ(status, 1) << k;
        } else {
            // The last argument of collide comes back as the status, so the caller chooses the
            // code for a stalled particle.
            EXPECT_EQ(status, 77);
        }
    }
    // A contact more than a voxel length away starts a new spot.
    p.setPosition({5.5 * cell, 3.5 * cell, 3.5 * cell});
    // The new position is two voxel lengths from the old spot, so the count starts again at 0 and
    // the contact is an ordinary bounce.
    EXPECT_EQ(p.collide({5, 3, 4}, 1, {0.0, 0.0, -1.0}, 0, world, udfs, 77), 1);
    EXPECT_EQ(p.sameSpotCount, 0);
}

TEST(TrackedParticleTest, TheLibraryModelWithoutALibraryIsAnError)
{
    const LocalWorld world(8, 8, 8, cell, 2, 0.0, 0, 1);
    // No library has been loaded into this manager, so the lookup for the Udf model cannot
    // succeed.
    CollisionUDFManager udfs;
    TrackedParticle p(rowOfType(0, 0), CollisionCounts{}, RandomNumberGenerator{}, colliding(CollisionModel::Udf));
    try {
        p.collide({2, 2, 5}, 1, {0.0, 0.0, -1.0}, 0, world, udfs, 77);
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "Could not find collison UDF.");
    }
}

TEST(TrackedParticleTest, PassThroughRatesInterpolateAndExtrapolateTheTable)
{
    ParticleDistribution distribution = colliding(CollisionModel::Caught);
    ParticleType& type = distribution.types[0];
    type.passThroughModel[3] = PassThroughModel::ConstAbsorption;
    type.passThroughTableX[3] = {1.0, 2.0};
    type.passThroughTableY[3] = {10.0, 20.0};
    // Efficiencies η_j at speeds X_j over the thickness L = 2 mm.
    type.passThroughModel[5] = PassThroughModel::VelocityDepEfficiency;
    // Only the thickness L is given here; the efficiencies come from the table.
    type.passThroughParameters[5] = {2e-3};
    type.passThroughTableX[5] = {0.1, 0.4};
    type.passThroughTableY[5] = {0.5, 0.75};
    type.passThroughModel[6] = PassThroughModel::Clogging;
    // A table of one point has no slope: its rate holds for every speed.
    type.passThroughModel[7] = PassThroughModel::ConstAbsorption;
    type.passThroughTableX[7] = {1.0};
    type.passThroughTableY[7] = {4.0};
    type.passThroughModel[8] = PassThroughModel::ConstAbsorption;
    type.passThroughTableX[8] = {1.0};
    type.passThroughTableY[8] = {4.0, 5.0};
    const TrackedParticle p(rowOfType(0, 0), CollisionCounts{}, RandomNumberGenerator{}, distribution);

    // The table rises by 10 per m/s: 1.5 m/s lies halfway and gives 15, while 0.5 and 3 m/s
    // continue the line outside the table to 5 and 30. A negative speed counts by its magnitude,
    // so -1.5 gives 15 too.
    const double speeds[] = {0.5, 1.0, 1.5, 2.0, 3.0, -1.5};
    const double rates[] = {5.0, 10.0, 15.0, 20.0, 30.0, 15.0};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(p.rateAt(3, speeds[i]), rates[i]) << speeds[i];
    // At X_j a layer of thickness L passes with probability 1 − η_j.
    EXPECT_NEAR(std::exp(-p.rateAt(5, 0.1) * 2e-3 / 0.1), 0.5, 1e-14);
    // Crossing the layer takes L / v, so the rate must be -ln(1 - η) · v / L. For η = 0.75 at 0.4
    // m/s that is about 277 per second, and exp(-277.26 · 2e-3 / 0.4) = 0.25.
    EXPECT_NEAR(std::exp(-p.rateAt(5, 0.4) * 2e-3 / 0.4), 0.25, 1e-14);
    EXPECT_EQ(p.rateAt(7, 0.5), 4.0);
    EXPECT_EQ(p.rateAt(7, 3.0), 4.0);
    // Empty tables, or more rates than speeds, cannot give a rate.
    EXPECT_THROW(p.rateAt(6, 1.0), std::out_of_range);
    EXPECT_THROW(p.rateAt(1, 1.0), std::out_of_range);
    EXPECT_THROW(p.rateAt(8, 1.0), std::out_of_range);
}

}  // namespace
}  // namespace tessaro::tracker
