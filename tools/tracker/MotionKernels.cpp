/*
 * Turns a particle type and the run's input into friction, mass and diffusivities, then uses these
 * to choose time steps and compute the next velocity. Finite particles have inertia and approach
 * the fluid velocity gradually, while point particles take it over at once; both add a Brownian
 * term when it is enabled. The functions keep no state between calls, so a step length must be
 * computed first and then passed to the velocity function.
 */
#include "tools/tracker/MotionKernels.h"

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "modules/particles/ParticleMotionUDF.h"
#include "modules/particles/ParticleSimulationInput.h"
#include "modules/particles/ParticleType.h"

#include <algorithm>
#include <cmath>

namespace tessaro::tracker {

namespace {

constexpr double fourThirdsPi = 4.1887902047863905;
constexpr double sixPi = 18.84955592153876;
// The longest Brownian deviate used; longer draws are scaled down to it.
constexpr double maxDeviateLength = 5.0;

// Material IDs outside the slot range share the nearest end slot, so the index stays inside the
// table.
double materialDiffusivity(const MotionParameters& parameters, int material)
{
    return parameters.diffusivity[std::clamp(material, 0, motionMaterialSlots - 1)];
}

// Steps 1 and 2 of both time-step rules.
double baseTimeStep(const ParticleSimulationInput& input, const MotionParameters& parameters, int material)
{
    // The diffusive bound is tied to maxDeviateLength: sqrt(2·D·dt) is 0.3h/5 = 0.06h, so even a
    // deviate of length 5 moves a point particle by at most 0.3h before timeStepScaling. Change
    // the 25 and the maximum length together.
    const double h = input.voxelLength;
    double dt = h / 1e-6;
    const double d = materialDiffusivity(parameters, material);
    // A vanishing diffusivity has no diffusive step to bound.
    if (input.brownianMotion && d > 0.0)
        dt = 0.5 * (0.3 * h) * (0.3 * h) / d / 25.0;
    return dt;
}

}  // namespace

double cunninghamCorrection(double radius, double meanFreePath)
{
    // Tends to 1 for radii far above the mean free path. With both equal it is 1 + 1.17 +
    // 0.525·exp(-0.78), about 2.41, which cuts the drag by that factor. The radius must not be
    // zero.
    return 1.0 + (meanFreePath / radius) * (1.17 + 0.525 * std::exp(-0.78 * radius / meanFreePath));
}

MotionRecordUDF particleFluidData(const ParticleType& type, const ParticleSimulationInput& input)
{
    MotionRecordUDF data{};
    data.radius = type.radius;
    data.density = type.density;
    data.mass = fourThirdsPi * type.radius * type.radius * type.radius * type.density;
    data.kinematicViscosity = input.kinematicViscosity;
    data.fluidDensity = input.fluidDensity;
    data.meanFreePath = input.cunninghamLambda;
    data.temperature = input.temperature;
    return data;
}

MotionParameters motionParameters(const ParticleType& type, const ParticleSimulationInput& input, bool hasRadius,
                                  bool diffusivityPerType, const ParticleMotionUDF* udf)
{
    MotionParameters parameters;
    const MotionRecordUDF data = particleFluidData(type, input);
    parameters.mass = data.mass;
    parameters.charge = type.charge;
    if (hasRadius) {
        // The library may supply friction, diffusivity, both or neither; each falls back on its
        // own.
        if (udf && udf->friction) {
            parameters.friction = udf->friction(&data);
        } else {
            const double cu = input.cunninghamCorrection ? cunninghamCorrection(type.radius, input.cunninghamLambda) : 1.0;
            // Stokes drag, with density times kinematic viscosity as the dynamic viscosity.
            parameters.friction = sixPi * input.fluidDensity * input.kinematicViscosity * type.radius / cu;
        }
    }
    // Must follow the friction, since the last fallback is the Einstein relation kT/friction. A
    // per-type list that does not fill all slots gives its first entry to every material.
    for (int i = 0; i < motionMaterialSlots; ++i) {
        double& d = parameters.diffusivity[i];
        if (udf && udf->diffusivity)
            d = udf->diffusivity(&data, static_cast<std::int32_t>(i));
        else if (diffusivityPerType)
            d = type.diffusivity.size() == motionMaterialSlots ? type.diffusivity[static_cast<std::size_t>(i)]
                                                               : (type.diffusivity.empty() ? 0.0 : type.diffusivity[0]);
        else
            d = parameters.friction > 0.0 ? boltzmannConstant * input.temperature / parameters.friction : 0.0;
    }
    return parameters;
}

double pointTimeStep(const ParticleSimulationInput& input, const MotionParameters& parameters, const Vector3& fluid,
                     int material)
{
    const double h = input.voxelLength;
    double dt = baseTimeStep(input, parameters, material);
    const double u = fluid.norm();
    if (u > 0.0)
        dt = std::min(dt, 0.1 * h / u);
    // Scaling comes last, so a factor above 1 also stretches the limits set above.
    return dt * input.timeStepScaling;
}

double timeStep(const ParticleSimulationInput& input, const MotionParameters& parameters, const Vector3& velocity,
                const Vector3& fluid, const Vector3& force, bool forceActive, int material)
{
    const double h = input.voxelLength;
    double dt = baseTimeStep(input, parameters, material);
    const double v = velocity.norm();
    if (v > 0.0)
        dt = std::min(dt, 0.1 * h / v);
    if (!input.diffusionOnly) {
        const double slip = (fluid - velocity).norm();
        if (slip > 0.0)
            dt = std::min(dt, 0.1 * h / slip);
    }
    // From rest and without friction, this limit lets the force add at most f/m·dt² = 0.1h of
    // travel in one step.
    const double f = force.norm();
    if (forceActive && f > 0.0)
        dt = std::min(dt, std::sqrt(0.1 * h * parameters.mass / f));
    return dt * input.timeStepScaling;
}

Vector3 clampedDeviate(const Vector3& xi)
{
    // Keeps the direction: (6, 8, 0) has length 10 and becomes (3, 4, 0).
    const double squared = dot(xi, xi);
    if (squared > maxDeviateLength * maxDeviateLength)
        return xi * (maxDeviateLength / std::sqrt(squared));
    return xi;
}

Vector3 brownianDeviate(RandomNumberGenerator& generator)
{
    // Drawn in the order x, y, z: a particle's sequence is part of its state.
    Vector3 xi;
    xi.x = generator.normal(1.0);
    xi.y = generator.normal(1.0);
    xi.z = generator.normal(1.0);
    return clampedDeviate(xi);
}

Vector3 velocityFinite(const ParticleSimulationInput& input, const MotionParameters& parameters,
                       const Vector3& velocity, const Vector3& fluid, const Vector3& force, bool forceActive,
                       double dt, int material, RandomNumberGenerator& generator)
{
    // Implicit Euler for m·dv/dt = friction·(fluid − v) + force. The weight dt·f/c stays between 0
    // and 1, so drag cannot overshoot the fluid velocity however long the step; with dt·f equal to
    // the mass, half the slip is removed.
    const double f = parameters.friction;
    const double c = dt * f + parameters.mass;
    Vector3 next = velocity + (fluid - velocity) * (dt * f / c);
    if (forceActive)
        next += force * (dt / c);
    if (input.brownianMotion) {
        const Vector3 xi = brownianDeviate(generator);
        next += xi * (std::sqrt(2.0 * materialDiffusivity(parameters, material) * dt) * f / c);
    }
    return next;
}

Vector3 velocityPoint(const ParticleSimulationInput& input, const MotionParameters& parameters, const Vector3& fluid,
                      double dt, int material, RandomNumberGenerator& generator)
{
    Vector3 next = fluid;
    if (input.brownianMotion) {
        const Vector3 xi = brownianDeviate(generator);
        // Dividing by dt makes the displacement over the step xi·sqrt(2·D·dt); dt must therefore
        // be above zero and be the step actually used.
        next += xi * std::sqrt(2.0 * materialDiffusivity(parameters, material) / dt);
    }
    return next;
}

}  // namespace tessaro::tracker
