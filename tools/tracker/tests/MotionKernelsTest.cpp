/*
 * Checks the numerical kernels that move particles through a fluid: slip-corrected drag,
 * diffusivities, time step limits, velocity updates and random displacements. Most tests start
 * from one shared set of air conditions, derive motion parameters from it and a particle type, and
 * pass both to the time step or velocity kernels. Expected values come from closed formulas
 * written out in the tests, so a changed constant in a kernel shows up as a mismatch. Only the
 * last test is statistical; the others compare against fixed results.
 */
#include "tools/tracker/MotionKernels.h"

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "modules/particles/ParticleSimulationInput.h"
#include "modules/particles/ParticleType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tessaro::tracker {
namespace {

constexpr double motionPi = 3.141592653589793;

// Air at room temperature around a 1 µm particle of unit density.
ParticleSimulationInput airInput()
{
    ParticleSimulationInput input;
    // The time step test repeats this length as its h, so the two must change together.
    input.voxelLength = 1e-6;
    input.fluidDensity = 1.2;
    input.kinematicViscosity = 1.5e-5;
    input.temperature = 293.15;
    input.cunninghamCorrection = true;
    input.cunninghamLambda = 6.6e-8;
    // Random motion is off by default, which lets the drag and gravity tests compare exact
    // trajectories. Tests that need it switch it on in their own copy.
    input.brownianMotion = false;
    input.diffusionOnly = false;
    input.timeStepScaling = 1.0;
    return input;
}

ParticleType sphereType(double radius, double density)
{
    ParticleType type;
    type.radius = radius;
    type.density = density;
    type.charge = 1.6e-19;
    return type;
}

TEST(MotionKernelsTest, CunninghamCorrectionValuesAndLimits)
{
    struct Case
    {
        double radius;
        double expected;
    };
    // The radii run from near-continuum to strongly rarefied. At 5e-6 the ratio λ/r is 0.0132 and
    // the expected 1.015444 is just 1 + 1.17·0.0132, because the extra 0.525 term has died out
    // there.
    for (const Case& c : {Case{0.5e-6, 1.1546281254967605}, Case{6.6e-8, 2.410663155935242},
                          Case{1e-8, 11.800771994691463}, Case{5e-6, 1.015444}})
        EXPECT_NEAR(cunninghamCorrection(c.radius, 6.6e-8), c.expected, 1e-12 * c.expected) << c.radius;
    // Continuum: 1 + 1.17·λ/r; free molecular: (1.17 + 0.525)·λ/r.
    EXPECT_NEAR(cunninghamCorrection(1e-3, 1e-8) - 1.0, 1.17e-5, 1e-12);
    // λ/r is 1e6 here, so removing the 1 and dividing by 1e6 leaves the bare coefficient 1.17 +
    // 0.525 = 1.695.
    EXPECT_NEAR((cunninghamCorrection(1e-14, 1e-8) - 1.0) / 1e6, 1.695, 1e-6);
}

TEST(MotionKernelsTest, StokesDragMassAndStokesEinsteinDiffusivity)
{
    ParticleSimulationInput input = airInput();
    const ParticleType type = sphereType(0.5e-6, 1000.0);
    const MotionParameters p = motionParameters(type, input, true, false, nullptr);
    // Must match the table value for radius 0.5e-6 and λ 6.6e-8 in the test above.
    const double cu = 1.1546281254967605;
    // Dynamic viscosity is density times kinematic viscosity, here 1.8e-5.
    const double mu = 1.2 * 1.5e-5;
    // The tolerance is absolute: the mass is about 5.2e-16, so 1e-30 still means roughly 2e-15
    // relative.
    EXPECT_NEAR(p.mass, 4.0 / 3.0 * motionPi * std::pow(0.5e-6, 3) * 1000.0, 1e-30);
    EXPECT_NEAR(p.friction, 6.0 * motionPi * mu * 0.5e-6 / cu, 1e-12 * p.friction);
    EXPECT_EQ(p.charge, 1.6e-19);
    // Without diffusivities taken from the type, each entry follows from the friction as kT/f, so
    // the slip correction raises diffusivity as well.
    for (double d : p.diffusivity)
        EXPECT_NEAR(d, 1.3806485e-23 * 293.15 / p.friction, 1e-12 * d);

    input.cunninghamCorrection = false;
    EXPECT_NEAR(motionParameters(type, input, true, false, nullptr).friction, 6.0 * motionPi * mu * 0.5e-6, 1e-22);
    // A point particle has no drag.
    EXPECT_EQ(motionParameters(type, input, false, false, nullptr).friction, 0.0);
}

TEST(MotionKernelsTest, DiffusivitiesPerTypeArePerMaterialOrOneForAll)
{
    const ParticleSimulationInput input = airInput();
    ParticleType type = sphereType(0.0, 1000.0);
    // Start from an empty list so that it ends up with exactly 16 entries, one per material index.
    type.diffusivity.clear();
    for (int i = 0; i < 16; ++i)
        type.diffusivity.push_back(1e-9 * (i + 1));
    MotionParameters p = motionParameters(type, input, false, true, nullptr);
    EXPECT_EQ(p.diffusivity[0], 1e-9);
    EXPECT_EQ(p.diffusivity[15], 16e-9);
    // With three entries, the first applies to all materials and the other two are ignored.
    type.diffusivity = {2e-9, 5e-9, 7e-9};
    p = motionParameters(type, input, false, true, nullptr);
    for (double d : p.diffusivity)
        EXPECT_EQ(d, 2e-9);
}

TEST(MotionKernelsTest, TimeStepsTakeTheTightestBound)
{
    ParticleSimulationInput input = airInput();
    MotionParameters p;
    p.mass = 2e-15;
    for (double& d : p.diffusivity)
        d = 1e-9;
    const double h = 1e-6;
    const Vector3 none;
    // Nothing moves: the loose bound h·1e6.
    EXPECT_DOUBLE_EQ(pointTimeStep(input, p, none, 0), 1.0);
    // The force is flagged active but is zero, so it must not limit the step.
    EXPECT_DOUBLE_EQ(timeStep(input, p, none, none, none, true, 0), 1.0);

    input.brownianMotion = true;
    // With D = 1e-9 this is 1.8e-6 s. The spread per axis in one step, sqrt(2·D·dt), is then 0.06
    // voxel.
    const double diffusive = 0.0018 * h * h / 1e-9;
    EXPECT_NEAR(pointTimeStep(input, p, none, 0), diffusive, 1e-15 * diffusive);
    // A fast flow takes over from the diffusive step.
    EXPECT_DOUBLE_EQ(pointTimeStep(input, p, Vector3{0, 0, 10.0}, 0), 0.1 * h / 10.0);

    // No diffusivity: no diffusive bound instead of an endless step.
    MotionParameters still = p;
    // Only entry 2 is zeroed and the call asks for index 2, so this also shows that the last
    // argument selects the diffusivity.
    still.diffusivity[2] = 0.0;
    EXPECT_DOUBLE_EQ(pointTimeStep(input, still, none, 2), 1.0);

    // The diffusive bound of 1.8e-6 s would otherwise hide the force bound, about 7.1e-6 s, and
    // the loose bound of 1.0.
    input.brownianMotion = false;
    struct Case
    {
        Vector3 velocity;
        Vector3 fluid;
        Vector3 force;
        bool forceActive;
        bool diffusionOnly;
        double expected;
    };
    // Speeds limit travel to a tenth of a voxel per step, using the larger of own speed and slip.
    // In the second row the slip is (3, 0, 0), giving 0.1·h/3. For the force, a = 4e-12/2e-15 =
    // 2000 and the step solves a·dt² = 0.1·h.
    const std::vector<Case> cases = {
        {{0, 0, 2.0}, {0, 0, 2.0}, {}, false, false, 0.1 * h / 2.0},           // own speed
        {{0, 0, 0.5}, {3.0, 0, 0.5}, {}, false, false, 0.1 * h / 3.0},         // slip
        {{0, 0, 0.5}, {3.0, 0, 0.5}, {}, false, true, 0.1 * h / 0.5},          // no flow: slip ignored
        {{}, {}, {0, 4e-12, 0}, true, false, std::sqrt(0.1 * h * 2e-15 / 4e-12)},
        {{}, {}, {0, 4e-12, 0}, false, false, 1.0},                             // an inactive force
    };
    for (const Case& c : cases) {
        input.diffusionOnly = c.diffusionOnly;
        EXPECT_NEAR(timeStep(input, p, c.velocity, c.fluid, c.force, c.forceActive, 0), c.expected,
                    1e-15 * c.expected);
    }
    input.diffusionOnly = false;
    // The scaling multiplies the finished bound: 5e-8 s becomes 1.25e-8 s.
    input.timeStepScaling = 0.25;
    EXPECT_DOUBLE_EQ(timeStep(input, p, {0, 0, 2.0}, {0, 0, 2.0}, {}, false, 0), 0.25 * 0.1 * h / 2.0);
}

TEST(MotionKernelsTest, DragRelaxesToTheFluidWithTimeConstantMassOverFriction)
{
    const ParticleSimulationInput input = airInput();
    const MotionParameters p = motionParameters(sphereType(0.5e-6, 1000.0), input, true, false, nullptr);
    const double tau = p.mass / p.friction;
    const Vector3 u{0.1, -0.2, 0.3};
    RandomNumberGenerator generator;

    // Each step keeps the share m/(m + f·dt) of the slip.
    double dt = 0.1 * tau;
    Vector3 v;
    // With dt = 0.1·τ this is 1/1.1 = 0.909. The implicit form stays between 0 and 1 for any
    // positive dt, so the velocity cannot overshoot the fluid.
    const double factor = p.mass / (p.mass + p.friction * dt);
    double slip = u.norm();
    for (int step = 0; step < 10; ++step) {
        v = velocityFinite(input, p, v, u, {}, false, dt, 0, generator);
        slip *= factor;
        EXPECT_NEAR((u - v).norm(), slip, 1e-14 * u.norm()) << step;
    }
    // 50 relaxation times: moving with the fluid.
    for (int step = 10; step < 500; ++step)
        v = velocityFinite(input, p, v, u, {}, false, dt, 0, generator);
    EXPECT_LT((u - v).norm(), 1e-9 * u.norm());

    // Small steps follow the exponential 1 − exp(−t/τ).
    dt = tau / 1000.0;
    v = Vector3{};
    for (int step = 0; step < 1000; ++step)
        v = velocityFinite(input, p, v, u, {}, false, dt, 0, generator);
    // After 1000 steps the remaining slip is 1.001^-1000 = 0.36806 against exp(-1) = 0.36788. That
    // first-order error of 1.8e-4 just fits the tolerance, so a coarser dt would fail.
    EXPECT_NEAR(v.z / u.z, 1.0 - std::exp(-1.0), 2e-4);
}

TEST(MotionKernelsTest, GravityGivesTheStokesSettlingVelocity)
{
    const ParticleSimulationInput input = airInput();
    const double r = 2.5e-6;
    const double rho = 2000.0;
    const MotionParameters p = motionParameters(sphereType(r, rho), input, true, false, nullptr);
    // The kernel takes a force, not an acceleration, hence the factor of mass.
    const Vector3 gravity{0, 0, -9.81 * p.mass};
    RandomNumberGenerator generator;
    Vector3 v;
    // Half a relaxation time is coarse, but the steady velocity force/friction does not depend on
    // dt. The deviation shrinks by 1/1.5 per step and is gone long before step 400.
    const double dt = 0.5 * p.mass / p.friction;
    for (int step = 0; step < 400; ++step)
        v = velocityFinite(input, p, v, {}, gravity, true, dt, 0, generator);
    // v_t = 2·r²·ρ·g·Cu / (9·μ).
    const double mu = input.fluidDensity * input.kinematicViscosity;
    const double settling = 2.0 * r * r * rho * 9.81 * cunninghamCorrection(r, input.cunninghamLambda) / (9.0 * mu);
    EXPECT_NEAR(-v.z, settling, 1e-12 * settling);
    EXPECT_EQ(v.x, 0.0);
}

TEST(MotionKernelsTest, LongBrownianDrawsAreCutToLengthFive)
{
    const Vector3 six = clampedDeviate({0.0, 6.0, 0.0});
    EXPECT_DOUBLE_EQ(six.y, 5.0);
    // The length is 13, so the whole vector shrinks by 5/13 and z/x stays 4. Cutting components
    // one by one would change the direction.
    const Vector3 tilted = clampedDeviate({3.0, 4.0, 12.0});
    EXPECT_NEAR(tilted.norm(), 5.0, 1e-14);
    EXPECT_NEAR(tilted.z / tilted.x, 4.0, 1e-14);
    // A length of exactly 5 is still within the limit and must come back unchanged.
    const Vector3 kept = clampedDeviate({3.0, 0.0, 4.0});
    EXPECT_EQ(kept.x, 3.0);
    EXPECT_EQ(kept.z, 4.0);
}

TEST(MotionKernelsTest, PointParticlesSpreadWithMeanSquareDisplacement2DtPerAxis)
{
    ParticleSimulationInput input = airInput();
    input.brownianMotion = true;
    input.diffusionOnly = true;
    ParticleType type = sphereType(0.0, 1000.0);
    type.diffusivity = {2e-9};
    const MotionParameters p = motionParameters(type, input, false, true, nullptr);
    const double dt = pointTimeStep(input, p, {}, 0);
    EXPECT_NEAR(dt, 0.0018 * 1e-12 / 2e-9, 1e-20);

    constexpr int particles = 20000;
    constexpr int steps = 20;
    double sum[3] = {0.0, 0.0, 0.0};
    double square[3] = {0.0, 0.0, 0.0};
    for (int n = 0; n < particles; ++n) {
        RandomNumberGenerator generator;
        // Each particle gets its own fixed seed, which keeps the result repeatable and gives the
        // particles separate random streams.
        generator.seed(1000000u + static_cast<std::uint64_t>(n), true);
        Vector3 x;
        for (int k = 0; k < steps; ++k)
            x += velocityPoint(input, p, {}, dt, 0, generator) * dt;
        const double c[3] = {x.x, x.y, x.z};
        for (int a = 0; a < 3; ++a) {
            sum[a] += c[a];
            square[a] += c[a] * c[a];
        }
    }
    // The estimate's relative spread is sqrt(2/N) = 1 %: a 5 % band is five
    // standard deviations.
    const double expected = 2.0 * 2e-9 * steps * dt;
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(square[a] / particles, expected, 0.05 * expected) << "axis " << a;
        // The mean should vanish. Its standard error is sqrt(expected/N), about 0.7 % of the
        // spread, so the 5 % band is seven standard errors wide.
        EXPECT_LT(std::abs(sum[a] / particles), 0.05 * std::sqrt(expected)) << "axis " << a;
    }
}

}  // namespace
}  // namespace tessaro::tracker
