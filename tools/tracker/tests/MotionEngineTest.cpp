/*
 * Runs the particle tracking engine on small voxel grids whose outcome can be worked out by hand,
 * and compares end status, position, time, velocity and contact counts with closed-form values. A
 * test builds a Scene, whose constructor fills the input with defaults, applies the test's own
 * changes and then derives world, fields, engine and checker factory from it. particle() makes a
 * seeded particle and track() follows it to its last row, while other tests call one stage of the
 * engine directly, such as step or passThroughSmall. The tests that load plug-in libraries are
 * compiled only with TESSARO_TEST_UDF_DIR, and their fixture has to set the plug-in folder before
 * a Scene is built.
 */
#include "tools/tracker/MotionEngine.h"

#include "modules/particles/PressureGrid.h"
#include "modules/particles/VelocityGrid.h"
#include "modules/particles/VolumeFractionFile.h"
#include "structure/grid/VG.h"
#include "structure/plugins/Plugin.h"
#include "tools/tracker/Error.h"
#include "tools/tracker/DerozuvField.h"
#include "tools/tracker/DistanceField.h"
#include "tools/tracker/LocalWorld.h"
#include "tools/tracker/Communicator.h"
#include "tools/tracker/TrackedParticle.h"
#include "tools/tracker/ParticleJob.h"
#include "tools/tracker/VolumeFractionField.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::tracker {
namespace {

// Positions and radii of particles are in metres, while voxel indices, checker radii and overlap
// depths count voxels, hence the many products with and divisions by this length. The default
// radius of 1e-6 m is 0.1 voxel.
constexpr double voxel = 1e-5;  // m

// A serial tracking scene: a grid with a material per voxel, a uniform flow
// along z, one particle type, the engine and a collision checker factory.
struct Scene
{
    using Material = std::function<int(int, int, int)>;
    using Fraction = std::function<double(int, int, int)>;

    // electric: a uniform field of the electrostatic input, V/m; fraction:
    // the deposit volume fraction per voxel, read through a TVF1 file.
    Scene(int nx, int ny, int nz, const Material& material, const Vector3& flow,
          const std::function<void(ParticleSimulationInput&)>& adjust = {}, const Vector3& electric = {},
          const Fraction& fraction = {})
    {
        input.voxelLength = voxel;
        input.flowDirection = 2;
        input.fluidDensity = 1.2;
        input.kinematicViscosity = 1.5e-5;
        input.temperature = 293.0;
        // The tests below use material 1 for solid walls and material 3 for the porous layer; the
        // differing type number sets the two apart. Material 0, the open pore, gets no entry here.
        input.materials[1].materialType = 1;
        input.materials[2].materialType = 1;
        input.materials[3].materialType = 2;
        input.distribution.radiusMode = ParticleVarMode::PerType;
        input.distribution.diffusivityMode = ParticleVarMode::Calculated;
        ParticleType type;
        type.radius = 1e-6;
        type.collisionRadius = 1e-6;
        type.depositionRadius = 1e-6;
        type.density = 1000.0;
        input.distribution.types = {type};
        // The test's changes have to be made here, since the world, the engine and the checker
        // factory are all built from the input further down. A collision radius set in the
        // callback thus reaches maxCollisionRadius() in time. An empty std::function tests false,
        // so a scene without changes skips the call.
        if (adjust)
            adjust(input);

        // As rank 0 of a single process the world is not cut, so local and global voxel indices
        // agree and fields of nx by ny by nz voxels fit without overlap layers.
        world = std::make_unique<LocalWorld>(nx, ny, nz, voxel, 2, input.distribution.maxCollisionRadius(), 0, 1);
        auto structure = std::make_shared<VG>();
        structure->resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    structure->set(x, y, z, static_cast<unsigned char>(material(x, y, z)));
        // The grid is filled through the non-const pointer first; from here on the scene hands it
        // out as const, and the engine and the factory get this same grid.
        grid = structure;
        auto velocity = std::make_unique<VelocityGrid>();
        velocity->resize(nx, ny, nz);
        velocity->mode = 1;
        // The flow is narrowed to float. Tests that compare to about 1e-12 therefore use powers of
        // two such as 0.03125 or 0.0625, which float holds exactly; a speed like 0.05 would
        // already be off by a relative error of around 1e-8 and fail such a bound.
        for (auto& value : velocity->values)
            value = {{float(flow.x), float(flow.y), float(flow.z)}};
        auto distance = std::make_unique<DistanceField>(*structure, 2);
        auto derozuv = std::make_unique<DerozuvField>();
        // With a zero field the DerozuvField is passed on as constructed, without being sized. A
        // test that wants the field to act also has to set withDerozuv in its callback, as the
        // charged particle test does.
        if (electric.norm() > 0.0) {
            derozuv->resize(nx, ny, nz);
            for (auto& value : derozuv->values)
                value = {{float(electric.x), float(electric.y), float(electric.z)}};
        }
        auto fractions = std::make_unique<VolumeFractionField>();
        if (fraction) {
            std::vector<float> values;
            // The values are listed with x running fastest and z slowest, so voxel (x, y, z) lands
            // at index x + nx·(y + ny·z). For a 4 by 4 by 20 grid, voxel (1, 1, 5) is entry 85.
            for (int z = 0; z < nz; ++z)
                for (int y = 0; y < ny; ++y)
                    for (int x = 0; x < nx; ++x)
                        values.push_back(static_cast<float>(fraction(x, y, z)));
            // The counter is shared by all scenes of the process, so each one with deposits writes
            // and reads a file of its own: scene1.tvf, scene2.tvf and so on. The names are
            // relative, so the files land in the working directory.
            static int files = 0;
            const std::string name = "scene" + std::to_string(++files) + ".tvf";
            VolumeFractionFile::write(QString::fromStdString(name), nx, ny, nz, voxel, values.data());
            SerialCommunicator comm;
            loadVolumeFractions(*fractions, name, *world, comm);
        }
        // The engine takes over the velocity, distance, derozuv and fraction fields, and the local
        // pointers are null afterwards. Anything that still has to be set on a field must be set
        // before this call.
        engine = std::make_unique<MotionEngine>(input, *world, grid, std::move(velocity),
                                                std::make_unique<PressureGrid>(), std::move(distance),
                                                std::move(derozuv), std::move(fractions));
        // The factory is sized for the largest collision radius of the distribution, in voxels:
        // 1e-6 m over 1e-5 m gives 0.1.
        factory = std::make_unique<ParticleCollisionCheckerFactory>(grid, true, true, false,
                                                                     input.distribution.maxCollisionRadius() / voxel);
    }

    // The tests pass status -1 for a particle that is released with the velocity of the fluid, and
    // 0 for one that starts with its own velocity, which is zero unless the test calls
    // setVelocity.
    TrackedParticle particle(const Vector3& position, std::int32_t status, std::uint64_t seed = 1) const
    {
        ParticlePositionRow row{};
        // The seed doubles as the id and fixes the random draws, so a run can be repeated exactly.
        // Tests that need independent particles have to pass different seeds.
        row.id = static_cast<std::int64_t>(seed);
        row.position[0] = position.x;
        row.position[1] = position.y;
        row.position[2] = position.z;
        row.status = status;
        row.multiplicity = 1;
        RandomNumberGenerator generator;
        generator.seed(seed, true);
        return TrackedParticle(row, CollisionCounts{}, generator, input.distribution);
    }

    // trackParticle with the particle's own velocity as the start vector.
    ParticleResult track(TrackedParticle& p) const
    {
        ParticleResult result(TrajectoryRecorder(0.0, 0.0, false));
        // The checker takes its radius from the particle's own type and not from the input, so a
        // change made to p.type after creation still counts. The particle is passed by reference
        // and is altered by the tracking, so each run needs a new one.
        ParticleCollisionChecker checker = factory->createChecker(p.type.collisionRadius / voxel);
        engine->trackParticle(p, checker, result, p.velocity());
        return result;
    }

    // Members are destroyed in reverse order, so the factory and the engine go before the grid,
    // the world and the input they were built from. Keep that order when adding members.
    ParticleSimulationInput input;
    std::unique_ptr<LocalWorld> world;
    std::shared_ptr<const VG> grid;
    std::unique_ptr<MotionEngine> engine;
    std::unique_ptr<ParticleCollisionCheckerFactory> factory;
};

int open(int, int, int)
{
    return 0;
}

TEST(MotionEngineTest, AParticleReleasedWithTheFluidStaysOnItsStreamline)
{
    const Vector3 u{0.0, 0.0, 0.03125};
    const Scene scene(6, 6, 40, open, u, [](ParticleSimulationInput& in) { in.storeTrajectories = true; });
    const Vector3 start{2.3 * voxel, 3.7 * voxel, 0.5 * voxel};
    TrackedParticle p = scene.particle(start, -1);
    const ParticleResult result = scene.track(p);

    // A particle that loses nothing on its way yields only its final row. The assertion also
    // guards the index 0 used below.
    ASSERT_EQ(result.rows.size(), 1u);
    // The unary plus turns the field into a temporary value, so the macro does not bind a
    // reference to the field inside the row. The row fields compared in the other tests get the
    // same treatment.
    EXPECT_EQ(+result.rows[0].status, 8);
    const auto& points = result.recorder.rawPoints;
    ASSERT_GT(points.size(), 100u);
    for (const TrajectoryPoint& point : points) {
        // Compared exactly: the flow has no x or y part, so not even rounding may shift the
        // particle sideways. Along z the error is allowed to grow with the distance covered.
        EXPECT_EQ(point.position[0], start.x);
        EXPECT_EQ(point.position[1], start.y);
        const double expected = start.z + u.z * point.time;
        EXPECT_NEAR(point.position[2], expected, 1e-12 * expected) << point.time;
    }
    // It ends on the outlet plane, at the time the flow takes to get there.
    const double outlet = 40 * voxel;
    EXPECT_NEAR(+result.rows[0].position[2], outlet, 1e-12 * outlet);
    // The way from 0.5 to 40 voxels is 3.95e-4 m, which at 0.03125 m/s takes 0.01264 s.
    EXPECT_NEAR(+result.rows[0].time, (outlet - start.z) / u.z, 1e-12 * outlet / u.z);
}

TEST(MotionEngineTest, APointParticleAlsoPassesAnOutletWithoutLength)
{
    const Vector3 u{0.0, 0.0, 0.015625};
    const Scene scene(4, 4, 20, open, u, [](ParticleSimulationInput& in) {
        in.distribution.radiusMode = ParticleVarMode::None;
        in.distribution.diffusivityMode = ParticleVarMode::PerType;
        // With no radius there is no length to scale a step or a tolerance by, which is the case
        // this test is about. The diffusivity is therefore given for the type instead of being
        // calculated from the radius.
        in.distribution.types[0].radius = 0.0;
        in.distribution.types[0].collisionRadius = 0.0;
        in.distribution.types[0].diffusivity = {1e-9};
        // A particle that creeps towards the outlet without ever passing it would run into this
        // limit and end with status 12, which the status check reports, instead of keeping the
        // test running.
        in.maximalNumberOfTimeSteps = 100000;
    });
    for (double z : {0.1, 0.37, 0.5}) {
        TrackedParticle p = scene.particle({1.5 * voxel, 1.5 * voxel, z * voxel}, -1);
        const ParticleResult result = scene.track(p);
        EXPECT_EQ(+result.rows.back().status, 8) << z;
        EXPECT_NEAR(+result.rows.back().time, (20 - z) * voxel / u.z, 1e-9 * 20 * voxel / u.z);
    }
}

TEST(MotionEngineTest, AParticleAtRestTakesUpTheFluidVelocity)
{
    const Vector3 u{0.0, 0.0, 0.0625};
    double tau = 0.0;
    const Scene probe(4, 4, 400, open, u);
    {
        // The relaxation time τ = m/f is needed inside the callback of the real scene, before that
        // scene has an engine. A probe scene with the same input supplies it.
        const MotionParameters parameters = probe.engine->motionParameters(probe.particle({}, 0));
        tau = parameters.mass / parameters.friction;
    }
    const Scene scene(4, 4, 400, open, u, [tau](ParticleSimulationInput& in) {
        in.useMaximalTime = true;
        in.maximalTime = 50.0 * tau;
    });
    TrackedParticle p = scene.particle({2 * voxel, 2 * voxel, 1 * voxel}, 0);
    const ParticleResult result = scene.track(p);
    const ParticlePositionRow& row = result.rows.back();
    EXPECT_EQ(+row.status, 12);
    // Compared exactly, so the last step has to be shortened to end at the maximal time itself.
    // After 50 τ the remaining velocity difference is exp(-50), about 2e-22 of u, far below the
    // tolerance of 1e-9 that follows.
    EXPECT_EQ(+row.time, 50.0 * tau);
    EXPECT_NEAR(+row.velocity[2], u.z, 1e-9 * u.z);
    EXPECT_EQ(+row.velocity[0], 0.0);
}

TEST(MotionEngineTest, BrownianSpheresSpreadWithStokesEinsteinDiffusivity)
{
    // Still fluid: MSD = 6·D·t with D = k·T·Cu / (6π·μ·r).
    constexpr int particles = 2000;
    const double r = 0.2e-6;
    const Scene probe(4, 4, 4, open, {});
    const double mu = probe.input.fluidDensity * probe.input.kinematicViscosity;
    const double lambda = probe.input.cunninghamLambda;
    // The slip correction matters at this radius, so the expected diffusivity has to include it; D
    // then carries r both in the Stokes friction and in this factor.
    const double cu = 1.0 + (lambda / r) * (1.17 + 0.525 * std::exp(-0.78 * r / lambda));
    const double d = 1.3806485e-23 * 293.0 * cu / (6.0 * 3.141592653589793 * mu * r);
    // About 200 diffusive steps, 1.5 voxels of spread in a box of 32.
    const double dt = 0.0018 * voxel * voxel / d;
    const double time = 200.0 * dt;
    // The expected mean square displacement is 6 · 200 · 0.0018 = 2.16 square voxels, a root of
    // about 1.47. Starting 16 voxels from each side, no particle gets near the boundary, and the
    // status assertion in the loop would show one that did.
    const Scene scene(32, 32, 32, open, {}, [&](ParticleSimulationInput& in) {
        in.diffusionOnly = true;
        in.brownianMotion = true;
        in.useMaximalTime = true;
        in.maximalTime = time;
        in.distribution.types[0].radius = r;
        in.distribution.types[0].collisionRadius = r;
    });
    const Vector3 start{16 * voxel, 16 * voxel, 16 * voxel};
    double msd = 0.0;
    for (int n = 0; n < particles; ++n) {
        // Seeds 100 to 2099 give each particle its own random path; with one shared seed all 2000
        // would make the same walk and the mean would be worth a single sample.
        TrackedParticle p = scene.particle(start, 0, 100 + static_cast<std::uint64_t>(n));
        const ParticleResult result = scene.track(p);
        const ParticlePositionRow& row = result.rows.back();
        ASSERT_EQ(+row.status, 12);
        const Vector3 x{row.position[0] - start.x, row.position[1] - start.y, row.position[2] - start.z};
        msd += dot(x, x);
    }
    msd /= particles;
    // For a three-dimensional Gaussian spread the relative standard error of the mean is
    // sqrt(2/(3·2000)), about 0.018, so 5 percent is close to three of them. The seeds are fixed,
    // so the result does not vary from run to run, but a change in the order or number of draws
    // gives a new sample.
    EXPECT_NEAR(msd / (6.0 * d * time), 1.0, 0.05);
}

TEST(MotionEngineTest, AChargedParticleDriftsAtChargeTimesFieldOverFriction)
{
    const Vector3 field{0.0, 0.0, 1024.0};
    const double charge = 1e-17;
    const Scene scene(4, 4, 8, open, {}, [&](ParticleSimulationInput& in) {
        in.withDerozuv = true;
        // The fluid is at rest, so only the electric force drives the particle. The run ends at
        // this limit with status 12, and it has to be long enough for the velocity to settle while
        // the slow drift still keeps the particle inside the 8 voxels.
        in.maximalNumberOfTimeSteps = 200;
        in.distribution.types[0].charge = charge;
    }, field);
    TrackedParticle p = scene.particle({2 * voxel, 2 * voxel, 2 * voxel}, 0);
    const MotionParameters parameters = scene.engine->motionParameters(p);
    EXPECT_TRUE(scene.engine->forceActive());
    const ParticleResult result = scene.track(p);
    const ParticlePositionRow row = result.rows.back();
    ASSERT_EQ(+row.status, 12);
    // The steady state of m·dv/dt = −f·v + q·E.
    const double drift = charge * field.z / parameters.friction;
    EXPECT_NEAR(+row.velocity[2], drift, 1e-9 * drift);
    EXPECT_EQ(+row.velocity[0], 0.0);
}

// Solid voxels at x >= 4 (material 1), open elsewhere.
int wallAtX4(int x, int, int)
{
    return x >= 4 ? 1 : 0;
}

TEST(MotionEngineTest, APointParticleStopsOnTheFaceOfTheVoxelItRunsInto)
{
    const Scene scene(8, 4, 8, wallAtX4, {}, [](ParticleSimulationInput& in) {
        in.distribution.radiusMode = ParticleVarMode::None;
        in.distribution.types[0].radius = 0.0;
        in.distribution.types[0].collisionRadius = 0.0;
    });
    TrackedParticle p = scene.particle({3.5 * voxel, 1.5 * voxel, 2.5 * voxel}, 0);
    ParticleCollisionChecker checker = scene.factory->createChecker(0.0);
    // From the middle of voxel 3 to the middle of voxel 4.
    const double dt = 1e-3;
    // At this speed the centre would go from 3.5 to 4.5 voxels in one step. It meets the face at 4
    // voxels halfway, so the step advances only dt/2 = 5e-4 s, and the normal points out of the
    // solid, back towards the particle.
    const Vector3 v{voxel / dt, 0.0, 0.0};
    const auto r = scene.engine->step(p, checker, p.position(), {}, dt, v, 0.0, 0.0, {});
    EXPECT_TRUE(r.hit);
    EXPECT_EQ(r.hitVoxel, (std::array<std::int32_t, 3>{4, 1, 2}));
    EXPECT_NEAR(r.position.x, 4 * voxel, 1e-12 * voxel);
    EXPECT_DOUBLE_EQ(r.advance, dt / 2);
    EXPECT_EQ(r.normal.x, -1.0);
    EXPECT_EQ(r.normal.y, 0.0);
}

TEST(MotionEngineTest, ASphereTouchesAnEdgeOnlyWithinItsCollisionRadius)
{
    // A solid voxel (4, 2, z) for every z; the sphere moves along y past its
    // edge at x = 4h, so its nearest approach is the gap between its centre
    // and that edge line.
    const auto column = [](int x, int y, int) { return x == 4 && y == 2 ? 1 : 0; };
    // The radius of 0.4 voxel lies between the two gaps: at 0.5 the sphere passes freely, at 0.3
    // it touches the edge.
    const double radius = 0.4 * voxel;
    for (double gap : {0.5, 0.3}) {
        SCOPED_TRACE(gap);
        const Scene scene(8, 8, 8, column, {}, [radius](ParticleSimulationInput& in) {
            in.distribution.types[0].collisionRadius = radius;
        });
        // The centre passes the edge line (x = 4h, y = 2h) at distance gap·h.
        const Vector3 start{(4.0 - gap) * voxel, 0.5 * voxel, 3.5 * voxel};
        TrackedParticle p = scene.particle(start, 0);
        ParticleCollisionChecker checker = scene.factory->createChecker(radius / voxel);
        const double speed = 1e-2;
        const Vector3 v{0.0, speed, 0.0};
        double t = 0.0;
        Vector3 position = start;
        bool hit = false;
        double hitTime = 0.0;
        // Forty steps of 0.1 voxel carry the centre from y = 0.5 to 4.5 voxels, past the whole
        // solid voxel from 2 to 3, so the miss is checked along its full side.
        for (int k = 0; k < 40 && !hit; ++k) {
            const double dt = 0.1 * voxel / speed;
            const auto r = scene.engine->step(p, checker, position, {}, dt, v, radius, t, {});
            hit = r.hit;
            // The step reports how much of dt it used. On a hit that is only the part up to the
            // contact, so adding it, and not dt, gives the true contact time.
            t += r.advance;
            if (hit) {
                hitTime = t;
                EXPECT_EQ(r.hitVoxel, (std::array<std::int32_t, 3>{4, 2, 3}));
                // From the edge to the centre.
                const double reach = std::sqrt(radius * radius - (gap * voxel) * (gap * voxel));
                // For gap 0.3 the reach is sqrt(0.16 - 0.09) = 0.2646 voxel, so the normal is
                // (-0.75, -0.661, 0). It runs from the edge to the centre and belongs to neither
                // face of the voxel.
                EXPECT_NEAR(r.normal.x, -gap * voxel / radius, 1e-9);
                EXPECT_NEAR(r.normal.y, -reach / radius, 1e-9);
                EXPECT_EQ(r.normal.z, 0.0);
            }
            position = r.position;
        }
        if (gap > 0.4) {
            EXPECT_FALSE(hit);
        } else {
            // The distance to the edge, sqrt(gap² + (2h − y)²), falls to r
            // at y = 2h − sqrt(r² − gap²).
            ASSERT_TRUE(hit);
            const double reach = std::sqrt(radius * radius - (gap * voxel) * (gap * voxel));
            // In numbers: contact at y = 2 - 0.2646 = 1.7354 voxels, 1.2354 voxels after the
            // start, which at 0.01 m/s is 1.2354e-3 s and falls into the thirteenth step.
            const double expected = (2.0 * voxel - reach - start.y) / speed;
            EXPECT_NEAR(hitTime, expected, 1e-9 * expected);
        }
    }
}

// A solid wall at z >= 20 across the channel.
int wallAtZ20(int, int, int z)
{
    return z >= 20 ? 1 : 0;
}

TEST(MotionEngineTest, ASphereOnAStraightLineIntoAWallIsCaughtWhereItTouches)
{
    const Vector3 u{0.0, 0.0, 0.0625};
    // The two radii differ so that contact and rest can be told apart: the centre touches at 195
    // µm and then moves 1 µm closer to the wall, to 196 µm, which is one deposition radius away
    // from it.
    const double rc = 5e-6;
    const double rd = 4e-6;
    const Scene scene(6, 6, 30, wallAtZ20, u, [&](ParticleSimulationInput& in) {
        in.distribution.types[0].collisionRadius = rc;
        in.distribution.types[0].depositionRadius = rd;
    });
    TrackedParticle p = scene.particle({3 * voxel, 3 * voxel, 2 * voxel}, -1);
    const ParticleResult result = scene.track(p);
    const ParticlePositionRow& row = result.rows.back();
    EXPECT_EQ(+row.status, 35);
    EXPECT_EQ(+row.collisionCount, 1);
    // The counter is indexed by the material that was hit, here the wall of material 1.
    EXPECT_EQ(result.counts.byColor[1], 1);
    EXPECT_EQ(+row.collisionNormal[2], -1.0);
    // Touching at 20h − rc, then moved to rest at its deposition radius.
    EXPECT_NEAR(+row.position[2], 20 * voxel - rc + (rc - rd), 1e-9 * voxel);
    EXPECT_EQ(+row.position[0], 3 * voxel);
    EXPECT_EQ(+row.velocity[2], 0.0);
}

TEST(MotionEngineTest, StatusesAtTheEndsOfTheDomain)
{
    // The outlet length is taken off the far end, so the particle counts as gone at 20 - 5 = 15
    // voxels. The inlet stays at z = 0.
    const Scene scene(4, 4, 20, open, {}, [](ParticleSimulationInput& in) { in.outletLength = 5; });
    struct Case
    {
        Vector3 velocity;
        std::int32_t status;
        double endZ;  // voxels
    };
    for (const Case c : {Case{{0.0, 0.0, -0.02}, 9, 0.0}, Case{{0.0, 0.0, 0.02}, 8, 15.0}}) {
        TrackedParticle p = scene.particle({2 * voxel, 2 * voxel, 10 * voxel}, 0);
        // A particle that keeps its velocity: the mass of a heavy one.
        p.type.density = 1e12;
        // The fluid is at rest and would brake a normal particle. The relaxation time grows with
        // the mass, so a density 1e9 times the default makes it hours against the 5 ms the
        // particle needs for 10 voxels. Only this particle's copy of the type is changed.
        p.setVelocity(c.velocity);
        const ParticleResult result = scene.track(p);
        EXPECT_EQ(+result.rows.back().status, c.status);
        if (c.status == 8)
            EXPECT_NEAR(+result.rows.back().position[2], c.endZ * voxel, 1e-9 * voxel);
        else
            EXPECT_LT(+result.rows.back().position[2], 0.0);
    }
}

TEST(MotionEngineTest, WithoutMotionTheStepLimitEndsTheParticle)
{
    const Scene scene(4, 4, 8, open, {}, [](ParticleSimulationInput& in) {
        // Diffusion only, with Brownian motion left off, means that no displacement arises at all,
        // and neither does any event that could end the particle. The step limit is the only way
        // out.
        in.diffusionOnly = true;
        in.maximalNumberOfTimeSteps = 25;
    });
    TrackedParticle p = scene.particle({2 * voxel, 2 * voxel, 3 * voxel}, -1);
    const ParticleResult result = scene.track(p);
    const ParticlePositionRow& row = result.rows.back();
    EXPECT_EQ(+row.status, 12);
    EXPECT_EQ(+row.position[2], 3 * voxel);
    // 24 steps of h·1e6 each: nothing bounds the time step.
    EXPECT_DOUBLE_EQ(+row.time, 24 * voxel / 1e-6);
}

TEST(MotionEngineTest, AParticleOverlappingTheGeometryAtItsStartIsNotMoved)
{
    const Scene scene(6, 6, 30, wallAtZ20, {0.0, 0.0, 0.05}, [](ParticleSimulationInput& in) {
        in.distribution.types[0].collisionRadius = 5e-6;
        in.storeTrajectories = true;
    });
    // The centre is 0.2 voxel from the wall at 20 and the radius is 0.5 voxel, so the sphere
    // already reaches 0.3 voxel into the solid. The expected depth is in voxels, not metres.
    const Vector3 start{3 * voxel, 3 * voxel, 19.8 * voxel};
    TrackedParticle p = scene.particle(start, 0);
    EXPECT_NEAR(scene.engine->overlapDepth(start, p), 0.5 - 0.2, 1e-12);
    const ParticleResult result = scene.track(p);
    EXPECT_EQ(+result.rows.back().status, 40);
    EXPECT_EQ(+result.rows.back().position[2], start.z);
    EXPECT_EQ(+result.rows.back().time, 0.0);
}

// Porous material 3 in the layer 10 <= z < 14.
int porousLayer(int, int, int z)
{
    return z >= 10 && z < 14 ? 3 : 0;
}

void passThrough(ParticleSimulationInput& in, PassThroughModel model, std::vector<double> parameters)
{
    in.usePassThroughModel = true;
    // Models and parameters are stored per material, here 3, the porous layer. For ConstEfficiency
    // the parameters are the reference length L in metres and the efficiency η; with η = 0.5 a
    // path d is passed with probability 0.5^(d/L).
    in.distribution.types[0].passThroughModel[3] = model;
    in.distribution.types[0].passThroughParameters[3] = std::move(parameters);
}

TEST(MotionEngineTest, PassProbabilitiesOfTheSimpleModels)
{
    struct Case
    {
        PassThroughModel model;
        double expected;
    };
    // CONST_EFFICIENCY with η = 0.5 and L = 1 mm passes 2 mm with 0.25.
    for (const Case c : {Case{PassThroughModel::ConstEfficiency, 0.25}, Case{PassThroughModel::AllPass, 1.0},
                         Case{PassThroughModel::Impassable, 0.0}, Case{PassThroughModel::Unknown, 1.0}}) {
        const Scene scene(4, 4, 20, porousLayer, {},
                          [&](ParticleSimulationInput& in) { passThrough(in, c.model, {1e-3, 0.5}); });
        const TrackedParticle p = scene.particle({}, 0);
        // The path of 2 mm is ten times longer than the grid. That works because the voxel is an
        // argument of its own, so the positions only supply the distance and the times the
        // duration.
        const double probability =
            scene.engine->passProbability(p, 3, {0.0, 0.0, 1e-3}, 0.0, {0.0, 0.0, 3e-3}, 0.1, {1, 1, 11}, 1e-6);
        EXPECT_DOUBLE_EQ(probability, c.expected);
    }
}

TEST(MotionEngineTest, AParticleAtRestInAnAbsorbingVoxelIsAbsorbedAtItsRate)
{
    // exp(−(R/s)·d) with d = s·Δt is exp(−R·Δt), also at s = 0.
    const Scene scene(4, 4, 20, porousLayer, {}, [](ParticleSimulationInput& in) {
        passThrough(in, PassThroughModel::ConstAbsorption, {});
        // The table gives the rate R over the speed s and is read by linear interpolation. At rest
        // R is 20, and over 0.05 s the particle survives with exp(-1). The second call covers
        // 0.025 m in 0.05 s, a speed of 0.5, so R is 25 and the result exp(-1.25).
        in.distribution.types[0].passThroughTableX[3] = {0.0, 1.0};
        in.distribution.types[0].passThroughTableY[3] = {20.0, 30.0};
    });
    const TrackedParticle p = scene.particle({}, 0);
    const Vector3 at{0.0, 0.0, 1.1e-4};
    EXPECT_NEAR(scene.engine->passProbability(p, 3, at, 0.5, at, 0.55, {1, 1, 11}, 1e-6), std::exp(-20.0 * 0.05),
                1e-15);
    const Vector3 later{0.0, 0.0, 1.1e-4 + 0.025};
    EXPECT_NEAR(scene.engine->passProbability(p, 3, at, 0.5, later, 0.55, {1, 1, 11}, 1e-6), std::exp(-25.0 * 0.05),
                1e-15);
}

TEST(MotionEngineTest, AMultipliedParticleLosesTheShareItsDrawsAbsorb)
{
    // Half a voxel through the layer with L = h, η = 0.5: P = 0.5^0.5.
    const Scene scene(4, 4, 20, porousLayer, {},
                      [](ParticleSimulationInput& in) { passThrough(in, PassThroughModel::ConstEfficiency, {voxel, 0.5}); });
    const double probability = std::sqrt(0.5);
    const Vector3 start{2 * voxel, 2 * voxel, 11.2 * voxel};
    const Vector3 v{0.0, 0.0, 0.01};
    // Half a voxel from 11.2 ends at 11.7, so the whole piece stays inside voxel 11 and a single
    // pass probability applies.
    const double t1 = 0.5 * voxel / v.z;
    bool partly = false;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        TrackedParticle p = scene.particle(start, 0, seed);
        p.row.multiplicity = 10;
        // A copy taken before the call replays the draws the engine is about to make: one per real
        // particle, absorbed when the draw exceeds the probability. Comparing the states
        // afterwards also pins the number of draws, not just their outcome.
        RandomNumberGenerator draws = p.generator;
        int absorbed = 0;
        for (int i = 0; i < 10; ++i)
            absorbed += draws.unit() > probability ? 1 : 0;
        const bool gone = scene.engine->passThroughSmall(p, 0.0, t1, start, v, 3.0);
        EXPECT_EQ(p.generator.state(), draws.state());
        // When all ten are absorbed the call returns true and leaves the multiplicity at 10, so
        // the particle ends with its full count. A partial loss instead lowers the multiplicity
        // and records one deposition event for the absorbed share; with no loss there is no event.
        if (absorbed == 10) {
            EXPECT_TRUE(gone);
            EXPECT_EQ(+p.row.multiplicity, 10);
            continue;
        }
        EXPECT_FALSE(gone);
        EXPECT_EQ(+p.row.multiplicity, 10 - absorbed);
        ASSERT_EQ(p.depositionEvents.size(), absorbed > 0 ? 1u : 0u);
        if (absorbed > 0) {
            partly = true;
            EXPECT_EQ(p.depositionEvents[0].count, absorbed);
            EXPECT_DOUBLE_EQ(p.depositionEvents[0].time, 3.0 + t1);
            EXPECT_DOUBLE_EQ(p.depositionEvents[0].position.z, start.z + v.z * t1);
        }
    }
    // Makes sure that at least one of the twelve seeds gave a partial loss, as the checks on the
    // deposition event would otherwise never have run.
    EXPECT_TRUE(partly);

    // A pore voxel without deposits never absorbs, and draws nothing.
    TrackedParticle open = scene.particle({2 * voxel, 2 * voxel, 5.2 * voxel}, 0);
    const std::uint64_t before = open.generator.state();
    EXPECT_FALSE(scene.engine->passThroughSmall(open, 0.0, t1, open.position(), v, 0.0));
    EXPECT_EQ(open.generator.state(), before);
}

// Material 14 (the deposit cake) lies in z = 2, porous material 3 in
// 10 <= z < 14, pore elsewhere; the volume fractions are exact in float.
int cakeAndLayer(int x, int y, int z)
{
    return z == 2 ? 14 : porousLayer(x, y, z);
}

double cakeAndLayerFraction(int x, int, int z)
{
    if (z == 2)
        return x == 1 ? 0.75 : x == 2 ? 0.5 : 0.0;
    if (z == 5)
        return x == 1 ? 0.25 : 0.0;
    if (z == 11)
        return x == 1 ? 0.125 : x == 2 ? 0.5 : 0.0;
    return 0.0;
}

TEST(MotionEngineTest, CloggingFactorsOfCakeAndDepthVoxels)
{
    const Scene scene(
        4, 4, 20, cakeAndLayer, {},
        [](ParticleSimulationInput& in) {
            in.usePassThroughModel = true;
            // Between the bounds the expected factor is exp((φ - min)/(max - min)), and it drops
            // to 0 when φ reaches the maximum. Cake at 0.5 gives exp(0.25/0.5) = exp(0.5). Below
            // the minimum the exponent turns negative: cake at 0 gives exp(-0.5) and depth at 0
            // gives exp(-0.125/0.375) = exp(-1/3). The two pairs of bounds differ, so a voxel put
            // in the wrong class shows up.
            in.rhoMinCake = 0.25;
            in.rhoMaxCake = 0.75;
            in.rhoMinDepth = 0.125;
            in.rhoMaxDepth = 0.5;
        },
        {}, cakeAndLayerFraction);
    struct Case
    {
        std::array<std::int32_t, 3> voxel;
        double expected;
    };
    for (const Case c : {
             Case{{1, 1, 2}, 0.0},                        // cake at its largest fraction
             Case{{2, 1, 2}, std::exp(0.5)},              // cake between its bounds
             Case{{3, 1, 2}, std::exp(-0.5)},             // cake material without deposits
             Case{{1, 1, 5}, 1.0},                        // loaded pore is cake, at its smallest
             Case{{1, 1, 7}, std::exp(-1.0 / 3.0)},       // empty pore counts as depth
             Case{{1, 1, 11}, 1.0},                       // depth at its smallest fraction
             Case{{2, 1, 11}, 0.0},                       // depth at its largest fraction
         }) {
        EXPECT_NEAR(scene.engine->clogFactor(c.voxel), c.expected, 1e-15)
            << c.voxel[0] << " " << c.voxel[1] << " " << c.voxel[2];
    }
}

TEST(MotionEngineTest, APoreVoxelWithDepositsUsesTheModelOfMaterialZero)
{
    const Scene scene(
        4, 4, 20, cakeAndLayer, {},
        [](ParticleSimulationInput& in) {
            in.usePassThroughModel = true;
            // Material 0 normally lets particles through, so this model applies only where
            // deposits lie. Voxel (1, 1, 5) holds 0.25 and absorbs the particle, while voxel (1,
            // 1, 7) is empty and lets it pass although the same model is set.
            in.distribution.types[0].passThroughModel[0] = PassThroughModel::Impassable;
        },
        {}, cakeAndLayerFraction);
    const Vector3 v{0.0, 0.0, 0.01};
    const double t1 = 0.5 * voxel / v.z;
    const Vector3 loaded{1.5 * voxel, 1.5 * voxel, 5.2 * voxel};
    TrackedParticle p = scene.particle(loaded, 0);
    EXPECT_TRUE(scene.engine->passThroughSmall(p, 0.0, t1, loaded, v, 0.0));
    const Vector3 empty{1.5 * voxel, 1.5 * voxel, 7.2 * voxel};
    TrackedParticle q = scene.particle(empty, 0);
    EXPECT_FALSE(scene.engine->passThroughSmall(q, 0.0, t1, empty, v, 0.0));
}

TEST(MotionEngineTest, LargeParticlesSampleTheirCrossSectionTwoHundredTimesTheirRadiusInVoxels)
{
    struct Case
    {
        double radius;  // voxels
        int samples;
    };
    // A radius of 0.02 voxel would give only 4 samples, but 10 are expected, so there is a lower
    // bound; 0.2 voxel gives 200 · 0.2 = 40. The generator has to move on by 31 and 121 draws.
    for (const Case c : {Case{0.02, 10}, Case{0.2, 40}}) {
        const Scene scene(4, 4, 20, porousLayer, {}, [&](ParticleSimulationInput& in) {
            passThrough(in, PassThroughModel::ConstEfficiency, {voxel, 0.5});
            in.distribution.types[0].collisionRadius = c.radius * voxel;
        });
        const Vector3 start{2 * voxel, 2 * voxel, 11.2 * voxel};
        TrackedParticle p = scene.particle(start, 0);
        ParticleCollisionChecker checker = scene.factory->createChecker(c.radius);
        RandomNumberGenerator draws = p.generator;
        // Three draws per sample, one for the particle's fate.
        for (int i = 0; i < 3 * c.samples + 1; ++i)
            draws.unit();
        scene.engine->passThroughLarge(p, checker, 0.0, 1e-4, start, {0.0, 0.0, 0.01}, c.radius * voxel, 0.0);
        EXPECT_EQ(p.generator.state(), draws.state()) << c.radius;
    }
}

TEST(MotionEngineTest, AParticleThroughAPorousLayerKeepsItsMultiplicityInItsRows)
{
    // Four voxels of L = 4h with η = 0.5: each real particle passes with 0.5.
    constexpr int multiplicity = 2000;
    // The layer is exactly L = 4 voxels thick, so it is passed with 0.5 as a whole and each voxel
    // with 0.5^(1/4), about 0.84. Splitting the way into more pieces must not change the total.
    const Scene scene(4, 4, 20, porousLayer, {0.0, 0.0, 0.0625}, [](ParticleSimulationInput& in) {
        passThrough(in, PassThroughModel::ConstEfficiency, {4 * voxel, 0.5});
    });
    TrackedParticle p = scene.particle({2 * voxel, 2 * voxel, 2 * voxel}, -1);
    p.row.multiplicity = multiplicity;
    const ParticleResult result = scene.track(p);
    int total = 0;
    // The rows before the last are the partial deposits inside the layer; the last row is the
    // particle itself with what is left of it. Together they must add up to the 2000 real
    // particles it started with.
    for (std::size_t i = 0; i + 1 < result.rows.size(); ++i) {
        EXPECT_EQ(+result.rows[i].status, 36);
        EXPECT_GE(+result.rows[i].position[2], 10 * voxel * (1.0 - 1e-12));
        EXPECT_LE(+result.rows[i].position[2], 14 * voxel * (1.0 + 1e-12));
        total += result.rows[i].multiplicity;
    }
    const ParticlePositionRow& last = result.rows.back();
    ASSERT_EQ(+last.status, 8);
    total += last.multiplicity;
    EXPECT_EQ(total, multiplicity);
    // Binomial: 1000 ± 22.
    EXPECT_NEAR(+last.multiplicity, multiplicity / 2, 5 * std::sqrt(multiplicity * 0.25));
}

TEST(MotionEngineTest, AStuckParticleSlidesWhenTheFlowPullsHarderThanItsAdhesion)
{
    // The flow runs along the wall x = 4h with a small part into it; a
    // Hamaker contact without restitution always sticks first.
    const Vector3 u{0.004, 0.0, 0.0625};
    struct Case
    {
        double hamaker;  // J
        std::int32_t status;
    };
    // Adhesion A·r/(6·z0²): 1e-40 J gives 1e-27 N against a wall force of
    // about 1e-12 N; 1e-10 J gives 100 N.
    for (const Case c : {Case{1e-40, 8}, Case{1e-10, 32}}) {
        SCOPED_TRACE(c.hamaker);
        const Scene scene(8, 4, 30, wallAtX4, u, [&](ParticleSimulationInput& in) {
            in.slidingOn = true;
            in.distribution.types[0].collisionModel[1] = CollisionModel::Hamaker;
            // The first parameter is the restitution, zero here so that the contact always sticks,
            // and the second the Hamaker constant. Whether the particle stays stuck is then
            // decided by sliding alone.
            in.distribution.types[0].collisionParameters[1] = {0.0, c.hamaker};
        });
        TrackedParticle p = scene.particle({3.5 * voxel, 2 * voxel, 1 * voxel}, -1);
        const ParticleResult result = scene.track(p);
        const ParticlePositionRow row = result.rows.back();
        EXPECT_EQ(+row.status, c.status);
        // Both cases start with at least one contact. A sliding particle is pushed against the
        // wall again and again on its way and collects many contacts, while the one held by
        // adhesion stops at its first.
        EXPECT_GE(+row.collisionCount, 1);
        // Never into the wall: at most touching it with the collision radius.
        EXPECT_LE(+row.position[0], 4 * voxel - 1e-6 + 1e-12);
        if (c.status == 8) {
            // It kept touching the wall on its way to the outlet.
            EXPECT_GT(+row.collisionCount, 10);
        } else {
            EXPECT_EQ(+row.collisionCount, 1);
            EXPECT_NEAR(+row.position[0], 4 * voxel - 1e-6, 1e-12);
        }
    }
}

#ifdef TESSARO_TEST_UDF_DIR
// The particle inputs' test libraries; the plug-in folder is theirs.
class MotionEngineLibraryTest : public ::testing::Test
{
protected:
    // The folder is a static setting of Plugin, shared by the whole process, so it has to be set
    // before a Scene loads a library and is cleared again afterwards to keep it from leaking into
    // other tests.
    void SetUp() override { Plugin::setPluginFolder(QString::fromUtf8(TESSARO_TEST_UDF_DIR)); }
    void TearDown() override { Plugin::setPluginFolder(QString()); }

    // Static, so that the lambdas without a capture that adjust the input can call it.
    static QString library(const char* name)
    {
        return QString::fromUtf8(TESSARO_TEST_UDF_DIR) + QLatin1Char('/') + QLatin1String(name) + ".so";
    }
};

TEST_F(MotionEngineLibraryTest, TheMotionLibraryGivesFrictionDiffusivityAndForce)
{
    // The library: friction 2·m, diffusivity λ·ID, force (r, ρ_f, T).
    const Scene scene(4, 4, 8, open, {}, [](ParticleSimulationInput& in) {
        in.useParticleMotionUDF = true;
        in.particleMotionUDFFileName = library("motion");
    });
    const TrackedParticle p = scene.particle({}, 0);
    const MotionParameters parameters = scene.engine->motionParameters(p);
    EXPECT_DOUBLE_EQ(parameters.friction, 2.0 * parameters.mass);
    // Entry 5 is checked because the library returns λ times the index: entry 0 would be zero and
    // would not tell a working call from an unfilled table.
    EXPECT_DOUBLE_EQ(parameters.diffusivity[5], 5.0 * scene.input.cunninghamLambda);
    EXPECT_TRUE(scene.engine->forceActive());
    const Vector3 f = scene.engine->force({}, parameters, particleFluidData(p.type, scene.input));
    // The library returns its own inputs as the force, so the three parts show that radius, fluid
    // density and temperature arrive unchanged and in this order.
    EXPECT_EQ(f.x, 1e-6);
    EXPECT_EQ(f.y, 1.2);
    EXPECT_EQ(f.z, 293.0);

    const std::string failure = [] {
        try {
            // The library does not exist, and the error is expected while the Scene is being
            // built, not at the first force evaluation. The text is returned as a string because
            // the exception is gone once the handler ends.
            const Scene missing(4, 4, 8, open, {}, [](ParticleSimulationInput& in) {
                in.useParticleMotionUDF = true;
                in.particleMotionUDFFileName = library("nothing");
            });
        } catch (const Error& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    }();
    EXPECT_NE(failure, "no error");
    EXPECT_FALSE(failure.empty());
}

TEST_F(MotionEngineLibraryTest, TheContactLibraryDecidesStatusPositionAndVelocity)
{
    const Scene scene(8, 8, 8, wallAtX4, {}, [](ParticleSimulationInput& in) {
        ParticleType& type = in.distribution.types[0];
        type.collisionModel[1] = CollisionModel::Udf;
        type.collisionUDFFile[1] = library("collision_named");
        type.collisionParameters[1] = {0.25};
    });
    TrackedParticle p = scene.particle({3.9 * voxel, 2 * voxel, 2 * voxel}, 0);
    const Vector3 n{-1.0, 0.0, 0.0};
    // The library traps with 40 one normal off the contact and reports the
    // material, its first parameter and the count plus the status it got.
    const std::int32_t status =
        p.collide({4, 2, 2}, 1, n, 3, *scene.world, scene.engine->collisionUDFs(), 77);
    EXPECT_EQ(status, 40);
    // One normal is one metre, which puts the particle far outside the grid; collide takes the
    // library's position as it is and does not pull it back.
    EXPECT_DOUBLE_EQ(p.position().x, 3.9 * voxel - 1.0);
    EXPECT_EQ(p.velocity().x, 1.0);
    EXPECT_EQ(p.velocity().y, 0.25);
    // The 1 is the contact count, which already includes this contact, and the 3 is the status
    // handed to collide.
    EXPECT_EQ(p.velocity().z, 1.0 + 3.0);
}

// A tracked sphere runs with the flow into the wall z >= 20h and touches it
// at 20h − rc, normal (0, 0, −1); the library sets it d off the contact along
// the normal, leaving at speed w, with the status it is given.
TEST_F(MotionEngineLibraryTest, TheContactLibraryEndsOrContinuesATrackedParticle)
{
    const Vector3 u{0.0, 0.0, 0.0625};
    const double rc = 5e-6;
    const double rd = 4e-6;
    // A code no other outcome in this test uses, so a particle trapped by the stall rule cannot be
    // mistaken for one that ended in another way.
    constexpr std::int32_t stalled = 77;
    struct Case
    {
        double status;
        std::int32_t expected;
        std::int32_t collisions;
    };
    // Status 50 ends the particle where the library put it (no rest at the
    // deposition radius above 40). Status 2 moves it on: the flow brings it
    // back to the same spot until the 1003rd contact, whose counter stood
    // above 1000, traps it with the stalled code.
    for (const Case c : {Case{50.0, 50, 1}, Case{2.0, stalled, 1003}}) {
        SCOPED_TRACE(c.status);
        const double d = 1e-6;
        const double w = 0.01;
        const Scene scene(6, 6, 30, wallAtZ20, u, [&](ParticleSimulationInput& in) {
            ParticleType& type = in.distribution.types[0];
            type.collisionRadius = rc;
            type.depositionRadius = rd;
            type.collisionModel[1] = CollisionModel::Udf;
            type.collisionUDFFile[1] = library("contact_rest");
            // The order is the one the library reads: distance off the contact, status, speed. The
            // status is passed as a double like the other parameters and comes back as an integer
            // code.
            type.collisionParameters[1] = {d, c.status, w};
            in.trapCodeStalledParticles = stalled;
            // A broken stall rule shows as the step limit, not a hang.
            in.maximalNumberOfTimeSteps = 1000000;
        });
        TrackedParticle p = scene.particle({3 * voxel, 3 * voxel, 2 * voxel}, -1);
        const ParticleResult result = scene.track(p);
        ASSERT_EQ(result.rows.size(), 1u);
        const ParticlePositionRow& row = result.rows.back();
        EXPECT_EQ(+row.status, c.expected);
        EXPECT_EQ(+row.collisionCount, c.collisions);
        EXPECT_EQ(result.counts.byColor[1], c.collisions);
        EXPECT_EQ(+row.collisionNormal[2], -1.0);
        EXPECT_EQ(+row.position[0], 3 * voxel);
        EXPECT_EQ(+row.position[1], 3 * voxel);
        if (c.expected == 50) {
            // Contact at 195 µm minus d = 1 µm gives 194 µm. A shift to the deposition radius
            // would add another 1 µm towards the wall, so this check also shows that status 50
            // skips it.
            EXPECT_NEAR(+row.position[2], 20 * voxel - rc - d, 1e-9 * voxel);
            EXPECT_EQ(+row.velocity[2], -w);
        } else {
            // Within a voxel length of the contact, never in the wall.
            EXPECT_LE(+row.position[2], 20 * voxel - rc + 1e-9 * voxel);
            EXPECT_GT(+row.position[2], 19 * voxel - rc);
        }
    }
}

// Porous material 3 fills 10 <= z < 14; only the layer z = 12 holds
// deposits (0.5). The library catches particles in material m where the
// volume fraction reaches the threshold.
TEST_F(MotionEngineLibraryTest, ThePassThroughLibraryDecidesWhereATrackedParticleIsAbsorbed)
{
    const Vector3 u{0.0, 0.0, 0.0625};
    struct Case
    {
        double threshold;
        double material;
        std::int32_t status;
    };
    // The layer z = 12 holds 0.5, so a threshold of 0.3 catches the particle there and 0.6 lets it
    // through. In the third case the load is high enough, but the library looks for material 5
    // while the layer is material 3, so the particle passes as well.
    for (const Case c : {Case{0.3, 3.0, 36}, Case{0.6, 3.0, 8}, Case{0.3, 5.0, 8}}) {
        SCOPED_TRACE(c.threshold + c.material);
        const Scene scene(
            4, 4, 20, porousLayer, u,
            [&](ParticleSimulationInput& in) {
                ParticleType& type = in.distribution.types[0];
                in.usePassThroughModel = true;
                in.maxDiameterOfSmallParticles = 1.0;
                type.passThroughModel[3] = PassThroughModel::Udf;
                type.passThroughUDFFile[3] = library("passthrough_load");
                type.passThroughUDFParameters[3] = {c.threshold, c.material};
            },
            {}, [](int, int, int z) { return z == 12 ? 0.5 : 0.0; });
        const Vector3 start{1.5 * voxel, 2.5 * voxel, 2 * voxel};
        TrackedParticle p = scene.particle(start, -1);
        p.row.multiplicity = 10;
        const ParticleResult result = scene.track(p);
        // Every real particle shares the fate: no partial deposits.
        ASSERT_EQ(result.rows.size(), 1u);
        const ParticlePositionRow& row = result.rows.back();
        EXPECT_EQ(+row.status, c.status);
        EXPECT_EQ(+row.multiplicity, 10);
        EXPECT_EQ(+row.position[0], start.x);
        EXPECT_EQ(+row.position[1], start.y);
        if (c.status == 36) {
            // The piece that ends the particle lies in the loaded layer.
            EXPECT_GT(+row.position[2], 12 * voxel);
            EXPECT_LE(+row.position[2], 13 * voxel * (1.0 + 1e-12));
            // The particle moves with the flow, so its time has to match the distance from the
            // start. This ties the recorded time to the same piece as the recorded position.
            EXPECT_NEAR(+row.time, (row.position[2] - start.z) / u.z, 1e-9 * row.time);
        } else {
            EXPECT_NEAR(+row.position[2], 20 * voxel, 1e-12 * voxel);
        }
    }
}

TEST_F(MotionEngineLibraryTest, ThePassThroughLibraryGivesTheProbability)
{
    const Scene scene(4, 4, 20, porousLayer, {}, [](ParticleSimulationInput& in) {
        ParticleType& type = in.distribution.types[0];
        in.usePassThroughModel = true;
        type.passThroughModel[3] = PassThroughModel::Udf;
        type.passThroughUDFFile[3] = library("passthrough");
        type.passThroughUDFParameters[3] = {2.0};
    });
    const TrackedParticle p = scene.particle({}, 0);
    // 2·φ + collision radius + end z + duration, φ = 0 here.
    const double probability =
        scene.engine->passProbability(p, 3, {0.0, 0.0, 1e-4}, 0.25, {0.0, 0.0, 1.1e-4}, 0.75, {1, 1, 10}, 1e-6);
    // The sum is 0 + 1e-6 + 1.1e-4 + 0.5 = 0.500111. Each argument leaves its own digits, so a
    // start z of 1e-4 in place of the end z, or a time in place of the duration, would show.
    EXPECT_DOUBLE_EQ(probability, 1e-6 + 1.1e-4 + 0.5);
}
#endif

}  // namespace
}  // namespace tessaro::tracker
