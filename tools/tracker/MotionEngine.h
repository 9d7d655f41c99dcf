#pragma once

#include "modules/particles/CollisionUDFManager.h"
#include "modules/particles/ParticleSimulationInput.h"
#include "modules/particles/ParticleUDFRecords.h"
#include "modules/particles/PassThruUDFManager.h"
#include "tools/tracker/MotionKernels.h"
#include "tools/tracker/ParticleCollisionCheckerFactory.h"
#include "tools/tracker/Vector3.h"

#include <array>
#include <cstdint>
#include <memory>

namespace tessaro {
class ParticleMotionUDF;
class PressureGrid;
class VG;
class VelocityGrid;
}  // namespace tessaro

namespace tessaro::tracker {

class DerozuvField;
class DistanceField;
class LocalWorld;
class TrackedParticle;
class VolumeFractionField;
struct ParticleResult;

// The shared, read-only simulation context of one tracker process: the
// structure of the own slab, the loaded fields, the materials and the deck.
// trackParticle moves one particle step by step (drag, slip correction,
// Brownian motion, forces) until it ends or leaves the slab; each step is cut
// at voxel faces and tested against the geometry, and a contact runs the
// particle's collision response. SI units throughout.
//
// Many worker threads call trackParticle at once: everything it changes lies
// in the particle, the checker and the result it is given. The two library
// managers are the only shared objects that change, each under its own lock.
class MotionEngine
{
public:
    // Takes over the five fields (any may be empty when the run does not use
    // it). With UseParticleMotionUDF the motion library is loaded: Error with
    // the loader's text when it cannot be.
    MotionEngine(const ParticleSimulationInput& input, const LocalWorld& world, std::shared_ptr<const VG> structure,
                 std::unique_ptr<VelocityGrid> velocity, std::unique_ptr<PressureGrid> pressure,
                 std::unique_ptr<DistanceField> distance, std::unique_ptr<DerozuvField> derozuv,
                 std::unique_ptr<VolumeFractionField> volumeFractions);
    ~MotionEngine();
    MotionEngine(const MotionEngine&) = delete;
    MotionEngine& operator=(const MotionEngine&) = delete;

    // The job's entry: trackParticle with the record's velocity as start.
    void simulate(TrackedParticle& particle, ParticleCollisionChecker& checker, ParticleResult& result,
                  const double velocity[3]) const;
    void trackParticle(TrackedParticle& particle, ParticleCollisionChecker& checker, ParticleResult& result,
                       const Vector3& start) const;

    // Zero with DiffusionOnly or where no flow field is loaded.
    Vector3 fluidVelocity(const Vector3& position) const;
    // The library's force (when it has one) plus q·E (with WithDerozuv).
    Vector3 force(const Vector3& position, const MotionParameters& parameters, const MotionRecordUDF& fluid) const;
    // Whether force can be non-zero, which the time step and velocity use.
    bool forceActive() const;
    MotionParameters motionParameters(const TrackedParticle& particle) const;

    // What one step of the motion did.
    struct StepResult
    {
        Vector3 position;
        Vector3 shift;
        double advance = 0.0;  // the part of the step travelled, s
        bool hit = false;
        bool absorbed = false;
        std::array<std::int32_t, 3> hitVoxel{-1, -1, -1};  // local structure indices
        Vector3 normal;
    };
    // One time step from p (shift s) over dt with velocity v, cut at the
    // voxel faces it crosses; ends early at a contact, at the outlet plane,
    // before the inlet or when the particle is absorbed. t is the time at p;
    // the normal stays lastNormal unless a contact gives a new one.
    StepResult step(TrackedParticle& particle, ParticleCollisionChecker& checker, const Vector3& p,
                    const Vector3& s, double dt, const Vector3& v, double collisionRadius, double t,
                    const Vector3& lastNormal) const;

    // One piece [t0, t1] of a step inside one voxel; end is the time reached.
    struct PieceResult
    {
        Vector3 position;
        Vector3 shift;
        double end = 0.0;
        bool hit = false;
        std::array<std::int32_t, 3> hitVoxel{-1, -1, -1};
        Vector3 normal;
    };
    PieceResult subStepPoint(const TrackedParticle& particle, double t0, double t1, const Vector3& p,
                             const Vector3& s, const Vector3& v, const Vector3& normal) const;
    PieceResult subStepFinite(const TrackedParticle& particle, ParticleCollisionChecker& checker, double t0,
                              double t1, const Vector3& p, const Vector3& s, const Vector3& v, double radius,
                              const Vector3& normal) const;

    // Whether the particle cannot enter local voxel (i, j, k), which must lie
    // in the local grid.
    bool isObstacle(std::int32_t i, std::int32_t j, std::int32_t k, const TrackedParticle& particle) const;
    // How far the collision sphere at position reaches into obstacle voxels,
    // in voxel lengths.
    double overlapDepth(const Vector3& position, const TrackedParticle& particle) const;
    // The fluid's force on a particle of radius r resting at position x.
    Vector3 wallForce(const Vector3& x, double r) const;

    // Pass-through of porous material: the probability to pass the piece
    // from a to b (times t0, t1) in local voxel (i, j, k) of material m.
    double passProbability(const TrackedParticle& particle, std::int32_t m, const Vector3& a, double t0,
                           const Vector3& b, double t1, const std::array<std::int32_t, 3>& voxel,
                           double collisionRadius) const;
    // K of the clogging model: 0 at or above the material's largest volume
    // fraction, else exp((φ − φ_min)/(φ_max − φ_min)).
    double clogFactor(const std::array<std::int32_t, 3>& voxel) const;
    // The per-piece rules; true when the particle was absorbed. Partly
    // absorbed multiplicities leave deposition events in the particle.
    bool passThroughSmall(TrackedParticle& particle, double t0, double t1, const Vector3& p, const Vector3& v,
                          double t) const;
    bool passThroughLarge(TrackedParticle& particle, ParticleCollisionChecker& checker, double t0, double t1,
                          const Vector3& p, const Vector3& v, double collisionRadius, double t) const;

    const ParticleSimulationInput& input() const { return m_input; }
    const LocalWorld& world() const { return m_world; }
    CollisionUDFManager& collisionUDFs() const { return m_collisionUDFs; }

    // What wrapping a position into the world removes from it: nonzero only
    // in the overlap strip of a cut world beyond its periodic face.
    Vector3 worldImageJump(const Vector3& position) const;
    // Local voxel of a position, wrapped on the local grid's periodic axes;
    // false outside the local grid.
    bool localVoxel(const Vector3& position, std::array<std::int32_t, 3>& voxel) const;
    // The material ID of a local voxel and its material type (0 pore, 1
    // solid, 2 porous, 3 undefined).
    std::int32_t materialAt(const std::array<std::int32_t, 3>& voxel) const;
    std::int32_t materialType(std::int32_t materialID) const;
    double volumeFraction(const std::array<std::int32_t, 3>& voxel) const;

private:
    // The multiplicity rule of both pass-through forms: N draws against
    // probability P; true when every one is absorbed.
    bool absorbMultiplicity(TrackedParticle& particle, double probability, const Vector3& end, double time) const;
    std::int32_t materialAtClamped(std::array<std::int32_t, 3> voxel) const;
    // Whether the new position ends the step along the flow axis.
    bool beyondFlowEnds(const Vector3& position) const;

    ParticleSimulationInput m_input;
    const LocalWorld& m_world;
    std::shared_ptr<const VG> m_structure;
    std::unique_ptr<VelocityGrid> m_velocity;
    std::unique_ptr<PressureGrid> m_pressure;
    std::unique_ptr<DistanceField> m_distance;
    std::unique_ptr<DerozuvField> m_derozuv;
    std::unique_ptr<VolumeFractionField> m_volumeFractions;
    std::unique_ptr<ParticleMotionUDF> m_motionUDF;
    mutable CollisionUDFManager m_collisionUDFs;
    mutable PassThruUDFManager m_passThruUDFs;
};

}  // namespace tessaro::tracker
