#pragma once

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "tools/tracker/ParticlePositionRow.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tessaro::tracker {

// 16 collision counters by colour; colours 1 to 15 are the Color1 ... Color15
// columns of the collision-count row.
struct CollisionCounts
{
    std::int32_t byColor[16] = {};
};

static_assert(sizeof(CollisionCounts) == 64);
static_assert(std::is_trivially_copyable_v<RandomNumberGenerator>);
static_assert(sizeof(RandomNumberGenerator) <= 56);

// What moves between processes with a particle, sent as raw bytes between
// processes of one build: row (104 bytes), counters (64), generator (56).
struct ParticleTransferRecord
{
    ParticleTransferRecord()
    {
        std::memset(&row, 0, sizeof row);
        setGenerator(RandomNumberGenerator());
    }
    ParticleTransferRecord(const ParticlePositionRow& r, const CollisionCounts& c, const RandomNumberGenerator& g)
        : row(r), counts(c)
    {
        setGenerator(g);
    }

    RandomNumberGenerator generator() const
    {
        RandomNumberGenerator g;
        std::memcpy(static_cast<void*>(&g), generatorBytes, sizeof g);
        return g;
    }
    void setGenerator(const RandomNumberGenerator& g)
    {
        std::memset(generatorBytes, 0, sizeof generatorBytes);
        std::memcpy(generatorBytes, static_cast<const void*>(&g), sizeof g);
    }

    ParticlePositionRow row;
    CollisionCounts counts;
    // The generator's state in a fixed slot, so that the record keeps its
    // size whatever the generator's layout.
    alignas(8) unsigned char generatorBytes[56];
};

static_assert(sizeof(ParticleTransferRecord) == 224);

}  // namespace tessaro::tracker
