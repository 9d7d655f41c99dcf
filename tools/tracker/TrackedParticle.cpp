#include "tools/tracker/TrackedParticle.h"

#include "modules/particles/ParticleDistribution.h"
#include "tools/tracker/Error.h"

#include <cmath>

namespace tessaro::tracker {

namespace {

constexpr double fourPi = 12.566370614359172;
// The contact distance of the Hamaker sticking speed, m.
constexpr double hamakerContactDistance = 4e-10;
// How far a particle released from a surface starts off it, m.
constexpr double surfaceReleaseOffset = 4e-10;

}  // namespace

TrackedParticle::TrackedParticle(const ParticlePositionRow& row_, const CollisionCounts& counts_,
                                 const RandomNumberGenerator& generator_, const ParticleDistribution& distribution)
    : row(row_), counts(counts_), generator(generator_)
{
    hasRadius = distribution.radiusMode == ParticleVarMode::PerType;
    diffusivityPerType = distribution.diffusivityMode == ParticleVarMode::PerType;
    if (row.type < 0 || static_cast<std::size_t>(row.type) >= distribution.types.size())
        throw Error("Received a wrong particle type number in tpp struct.");
    type = distribution.types[static_cast<std::size_t>(row.type)];

    lastCollisionPositions.fill(Vector3{-100.0, -100.0, -100.0});
    lastHitVoxels.fill({-1, -1, -1});
    for (int k = 1; k < 16; ++k) {
        if (type.collisionModel[static_cast<std::size_t>(k)] != CollisionModel::Hamaker)
            continue;
        const double a = type.hamakerConstant(k);
        criticalVelocity[static_cast<std::size_t>(k)] =
            std::sqrt(a / (type.density * fourPi * hamakerContactDistance)) / type.radius;
    }
}

void TrackedParticle::applyStartStatus(const Vector3& start, const FluidVelocity& fluidAt)
{
    if (row.status == -2) {
        setPosition(position() + start * surfaceReleaseOffset);
        Vector3 u = fluidAt(position());
        const Vector3 inward = start * -1.0;
        const double into = dot(u, inward);
        if (into > 0.0)
            u = u - inward * into;
        setVelocity(u);
        row.status = 0;
    } else if (row.status == -1) {
        setVelocity(fluidAt(position()));
        row.status = 0;
    }
}

void TrackedParticle::setPosition(const Vector3& p)
{
    row.position[0] = p.x;
    row.position[1] = p.y;
    row.position[2] = p.z;
}

void TrackedParticle::setVelocity(const Vector3& v)
{
    row.velocity[0] = v.x;
    row.velocity[1] = v.y;
    row.velocity[2] = v.z;
}

}  // namespace tessaro::tracker
