#pragma once

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "modules/particles/ParticleType.h"
#include "tools/tracker/ParticlePositionRow.h"
#include "tools/tracker/ParticleTransferRecord.h"
#include "tools/tracker/Vector3.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace tessaro {
class CollisionUDFManager;
class ParticleDistribution;
}  // namespace tessaro

namespace tessaro::tracker {

class LocalWorld;

// Real particles of a multiplied particle absorbed on the way (pass-through).
struct DepositionEvent
{
    Vector3 position;
    double time = 0.0;
    std::int32_t count = 0;
};

// One particle while a job moves it: its state row, collision counters and
// own random generator, a copy of its type, and what the collision rules
// remember between steps. Owned by one job, so nothing here is shared.
class TrackedParticle
{
public:
    static constexpr int historyLength = 5;

    // Error "Received a wrong particle type number in tpp struct." when the
    // row's Type is no index of the distribution's types.
    TrackedParticle(const ParticlePositionRow& row, const CollisionCounts& counts,
                    const RandomNumberGenerator& generator, const ParticleDistribution& distribution);

    // The fluid velocity at a position; zero where no flow field is loaded.
    using FluidVelocity = std::function<Vector3(const Vector3&)>;

    // Status −2 (released from a surface, start holds its normal): moved
    // 4e-10 m along the normal, given the fluid velocity there without its
    // part into the surface; status −1: given the fluid velocity. Both then
    // move (status 0); any other status is left as it is.
    void applyStartStatus(const Vector3& start, const FluidVelocity& fluidAt);

    // The response to a contact with hit voxel (local structure indices) of
    // material m (a pore voxel counts as 14) and surface normal n; returns
    // the new status: 35 caught, 32 stuck (Hamaker), 34 sieved, 1 bounced,
    // trapCode after more than 1000 contacts at one spot, or what the
    // collision library returns. Error "Could not find collison UDF." when
    // the library model has no library.
    std::int32_t collide(const std::array<std::int32_t, 3>& hitVoxel, std::int32_t m, const Vector3& n,
                         std::int32_t status, const LocalWorld& world, CollisionUDFManager& udfs,
                         std::int32_t trapCode);

    // The speed and rate tables of the pass-through models 2, 3 and 5.
    void buildRateTables();
    // R(s) of material m by linear interpolation (and extrapolation) of its
    // tables; std::out_of_range for empty tables or more rates than speeds.
    double rateAt(std::int32_t m, double speed) const;

    Vector3 position() const { return {row.position[0], row.position[1], row.position[2]}; }
    void setPosition(const Vector3& p);
    Vector3 velocity() const { return {row.velocity[0], row.velocity[1], row.velocity[2]}; }
    void setVelocity(const Vector3& v);

    ParticleType type;
    ParticlePositionRow row;
    CollisionCounts counts;
    RandomNumberGenerator generator;
    bool hasRadius = false;
    bool diffusivityPerType = false;
    // Speed below which a particle sticks to a material of the Hamaker
    // model, m/s; 0 for every other material.
    std::array<double, 16> criticalVelocity{};
    std::array<Vector3, historyLength> lastCollisionPositions;
    std::array<std::array<std::int32_t, 3>, historyLength> lastHitVoxels;
    Vector3 sameSpotPosition{-1.0, -1.0, -1.0};
    std::int32_t sameSpotCount = 0;
    std::array<std::vector<double>, 16> passThroughSpeeds;
    std::array<std::vector<double>, 16> passThroughRates;
    std::vector<DepositionEvent> depositionEvents;

private:
    // The same-spot rule of a moving status: more than 1000 contacts within
    // one voxel length of one spot end the particle with trapCode.
    std::int32_t finishCollision(std::int32_t status, std::int32_t trapCode, const LocalWorld& world);
};

}  // namespace tessaro::tracker
