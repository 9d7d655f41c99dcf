#pragma once

#include "core/TSTufLib/TufStructArray.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaro {
class TufFile;
}

namespace tessaro::ParticleVis {

// One row of "ParticlePositions" of a particle file ("TPP1", "TPP2"), as the
// struct-array reader fills it: SI units, converted from the file's column
// types. Multiplicity and radius are optional columns.
struct PositionRecord
{
    std::int64_t id = 0;
    std::int32_t type = 0;
    std::array<double, 3> position{};  // m
    std::array<double, 3> velocity{};  // m/s, not used
    double time = 0.0;                 // s
    std::int32_t collisionCount = 0;   // not used
    std::int32_t status = 0;
    std::int32_t multiplicity = 1;
    double radius = 0.0;  // m, used only for "TPP2"

    static TufStructArray columns();
};

// One row of "ParticleTrajectories" of a trajectory file. The ID is read in
// 64 bits, as the type array and the batch hold it: a 32-bit ID would lose
// the particles from 2^31 on.
struct TrajectoryPointRecord
{
    std::int64_t id = 0;
    std::array<double, 3> position{};  // m
    double time = 0.0;                 // s
    std::int32_t status = 0;
    double radius = 0.0;  // m, optional
    std::int32_t multiplicity = 1;

    // withMultiplicity false leaves the column out, for readers that ignore it.
    static TufStructArray columns(bool withMultiplicity = true);
};

// One row of "ParticleTypes" of a trajectory file: a particle and its 0-based type.
struct TypeRecord
{
    std::int64_t id = 0;
    std::int32_t type = 0;

    static TufStructArray columns();
};

// The particle types of a file's header block "Info": radius in voxel units
// (1 without a "Radius" key) and material ID (14 without "Material" or
// "ParticleMaterial") of every type k = 0, 1, ... from the block
// ParticleType<k + 1>.
struct ParticleTypeTable
{
    std::vector<double> typeRadius;
    std::vector<int> typeMaterial;

    // strict: a missing "NumberOfParticleTypes" throws StringMap::KeyNotFound
    // instead of counting as 0. voxelLength in metres.
    static ParticleTypeTable read(TufFile& file, double voxelLength, bool strict);

    // std::out_of_range for a type that no block describes.
    double radiusOf(std::int32_t type) const;
    int materialOf(std::int32_t type) const;
};

// Whether the header value of key, split at commas, has an element equal to
// name (exact, nothing trimmed); false when the key is missing.
bool columnListContains(TufFile& file, const std::string& key, const std::string& name);

}  // namespace tessaro::ParticleVis
