#pragma once

#include <cstddef>
#include <cstdint>

namespace tessaro {

// One row of a particle position file ("TPP1"), as the tracker and the
// desktop commands hold it: 104 bytes without gaps. Vectors are x, y, z.
// Statuses: -1 new, 8 outflow, 9 not counted as inflow, 12 out of time,
// 32 and above trapped; multiplicity 0 marks a ghost particle.
#pragma pack(push, 1)
struct ParticleRecord
{
    std::int64_t id;
    std::int32_t type;
    double position[3];        // m
    double velocity[3];        // m/s
    double collisionNormal[3];
    double time;               // s
    std::int32_t collisionCount;
    std::int32_t status;
    std::int32_t multiplicity;
};
#pragma pack(pop)

static_assert(sizeof(ParticleRecord) == 104);
static_assert(offsetof(ParticleRecord, type) == 8);
static_assert(offsetof(ParticleRecord, position) == 12);
static_assert(offsetof(ParticleRecord, velocity) == 36);
static_assert(offsetof(ParticleRecord, collisionNormal) == 60);
static_assert(offsetof(ParticleRecord, time) == 84);
static_assert(offsetof(ParticleRecord, collisionCount) == 92);
static_assert(offsetof(ParticleRecord, status) == 96);
static_assert(offsetof(ParticleRecord, multiplicity) == 100);

}  // namespace tessaro
