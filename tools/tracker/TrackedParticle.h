#pragma once

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "modules/particles/ParticleType.h"
#include "tools/tracker/ParticlePositionRow.h"
#include "tools/tracker/ParticleTransferRecord.h"
#include "tools/tracker/Vector3.h"

#include <array>
#include <cstdint>
#include <functional>

namespace tessaro {
class ParticleDistribution;
}

namespace tessaro::tracker {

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
};

}  // namespace tessaro::tracker
