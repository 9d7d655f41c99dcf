/*
 * Stores particles in parallel lists and finds them by ID through an index map.
 */
#include "view/viewers/particles/ParticleBatch.h"

#include <algorithm>
#include <stdexcept>

namespace tessaro::ParticleVis {

void ParticleBatch::addParticle(std::uint64_t id, const ParticleTrajectory& trajectory)
{
    // The first particle seeds the ranges. Merged with the initial 0 instead, a batch with IDs 5
    // and 9 would report 0 as its smallest.
    if (particles.empty()) {
        minId = maxId = id;
        minType = maxType = trajectory.type;
    } else {
        minId = std::min(minId, id);
        maxId = std::max(maxId, id);
        minType = std::min(minType, trajectory.type);
        maxType = std::max(maxType, trajectory.type);
    }
    particles.push_back(trajectory);
    ids.push_back(id);
    indexById[id] = particles.size() - 1;
    idSet.insert(id);
}

const ParticleTrajectory& ParticleBatch::particle(std::uint64_t id) const
{
    const auto it = indexById.find(id);
    if (it == indexById.end())
        throw std::out_of_range("invalid map<K, T> key");
    return particles[it->second];
}

}  // namespace tessaro::ParticleVis
