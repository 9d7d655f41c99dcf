#pragma once

#include "modules/particles/ParticleUDFRecords.h"
#include "tools/tracker/Vector3.h"

namespace tessaro {
class ParticleMotionUDF;
class ParticleSimulationInput;
class RandomNumberGenerator;
class ParticleType;
}  // namespace tessaro

namespace tessaro::tracker {

// The particle-motion rules of one step: the per-job motion parameters, the
// time-step bounds and the velocity update of m·dv/dt = f·(u − v) + F with
// Brownian forcing. SI units throughout. Pure functions of their arguments
// (the generator is the particle's own), so worker threads call them freely.

inline constexpr double boltzmannConstant = 1.3806485e-23;  // J/K
inline constexpr int motionMaterialSlots = 16;

struct MotionParameters
{
    double diffusivity[motionMaterialSlots] = {};  // m²/s per material ID
    double friction = 0.0;                          // kg/s; 0 for a point particle
    double mass = 0.0;                              // kg
    double charge = 0.0;                            // C
};

// Cu = 1 + (λ/r)·(1.17 + 0.525·exp(−0.78·r/λ)).
double cunninghamCorrection(double radius, double meanFreePath);

// The argument record of the motion library's functions.
MotionRecordUDF particleFluidData(const ParticleType& type, const ParticleSimulationInput& input);

// Mass 4/3·π·r³·ρ; friction 0 without radius, else the library's, else
// Stokes drag 6π·ρ_f·ν·r / Cu; diffusivity the library's, else the type's list
// (16 values: one per material ID, any other length: its first value for
// all), else Stokes–Einstein k_B·T / f (0 when there is no friction).
MotionParameters motionParameters(const ParticleType& type, const ParticleSimulationInput& input, bool hasRadius,
                                  bool diffusivityPerType, const ParticleMotionUDF* udf);

// The step of a point particle: h·1e6, with Brownian motion 0.0018·h²/D
// (a displacement of 0.06·h), at most 0.1·h/|u|; times TimeStepScaling.
double pointTimeStep(const ParticleSimulationInput& input, const MotionParameters& parameters, const Vector3& fluid,
                     int material);

// The step of a particle with radius: the point bounds, at most 0.1·h/|v|,
// 0.1·h/|u − v| unless DiffusionOnly, and sqrt(0.1·h·m/|F|) when a force
// acts (forceActive: WithDerozuv or a library force); times TimeStepScaling.
double timeStep(const ParticleSimulationInput& input, const MotionParameters& parameters, const Vector3& velocity,
                const Vector3& fluid, const Vector3& force, bool forceActive, int material);

// Three standard normal deviates x, y, z from the generator, scaled to
// length 5 when longer.
Vector3 brownianDeviate(RandomNumberGenerator& generator);
Vector3 clampedDeviate(const Vector3& xi);

// Implicit Euler: v' = v + (u − v)·dt·f/c (+ F·dt/c when forceActive)
// (+ ξ·√(2·D·dt)·f/c with Brownian motion), c = dt·f + m.
Vector3 velocityFinite(const ParticleSimulationInput& input, const MotionParameters& parameters,
                       const Vector3& velocity, const Vector3& fluid, const Vector3& force, bool forceActive,
                       double dt, int material, RandomNumberGenerator& generator);

// A point particle moves with the fluid plus, with Brownian motion,
// ξ·√(2·D/dt).
Vector3 velocityPoint(const ParticleSimulationInput& input, const MotionParameters& parameters, const Vector3& fluid,
                      double dt, int material, RandomNumberGenerator& generator);

}  // namespace tessaro::tracker
