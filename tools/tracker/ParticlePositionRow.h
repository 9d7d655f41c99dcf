#pragma once

#include <cstdint>
#include <cstring>

namespace tessaro::tracker {

// The tracker's result rows, packed and little-endian as they lie in the
// particle file ("TPP1", array "ParticlePositions") and the collision-count
// file ("DCI1", array "Collision Count"). Vectors are x, y, z.
#pragma pack(push, 1)

// A particle file with the collision-normal columns; also every particle's
// state in memory, whether or not its file carries the normals.
struct ParticlePositionRow
{
    std::int64_t id;
    std::int32_t type;
    double position[3];    // m
    double velocity[3];    // m/s
    double collisionNormal[3];
    double time;           // s
    std::int32_t collisionCount;
    std::int32_t status;
    std::int32_t multiplicity;
};

// A particle file written without the collision normals.
struct ParticlePositionRowNoNormal
{
    std::int64_t id;
    std::int32_t type;
    double position[3];
    double velocity[3];
    double time;
    std::int32_t collisionCount;
    std::int32_t status;
    std::int32_t multiplicity;
};

// Colours 1 to 15 of a particle's collision counters; colour 0 is not written.
struct CollisionCountRow
{
    std::int64_t id;
    std::int32_t color[15];
};

// A stored trajectory point ("TPT4", array "ParticleTrajectories"):
// positions narrowed to float, the status to one byte.
struct TrajectoryRow
{
    std::int64_t id;
    float position[3];  // m
    double time;        // s
    std::int8_t status;
};

struct TrajectoryRowWithMultiplicity
{
    std::int64_t id;
    float position[3];
    double time;
    std::int8_t status;
    std::int32_t multiplicity;
};

#pragma pack(pop)

static_assert(sizeof(TrajectoryRow) == 29);
static_assert(sizeof(TrajectoryRowWithMultiplicity) == 33);
static_assert(sizeof(ParticlePositionRow) == 104);
static_assert(sizeof(ParticlePositionRowNoNormal) == 80);
static_assert(sizeof(CollisionCountRow) == 68);

namespace detail {

// Orders rows that the keys leave equal by their bytes, so that a sorted
// file does not depend on the order in which the particles finished.
template <typename Row>
bool bytesLess(const Row& a, const Row& b)
{
    return std::memcmp(&a, &b, sizeof(Row)) < 0;
}

// A NaN time goes after every number of its ID, which keeps the order strict
// and weak.
inline bool timeLess(double a, double b)
{
    if (a != a || b != b)
        return a == a && b != b;
    return a < b;
}

inline bool timeEqual(double a, double b)
{
    return !timeLess(a, b) && !timeLess(b, a);
}

}  // namespace detail

// ID (signed), then Time, then the row's bytes.
template <typename Row>
bool particleRowLess(const Row& a, const Row& b)
{
    if (a.id != b.id)
        return a.id < b.id;
    if (!detail::timeEqual(a.time, b.time))
        return detail::timeLess(a.time, b.time);
    return detail::bytesLess(a, b);
}

// ID compared unsigned (a negative ID after every other), then the bytes.
inline bool collisionCountRowLess(const CollisionCountRow& a, const CollisionCountRow& b)
{
    const auto ia = static_cast<std::uint64_t>(a.id);
    const auto ib = static_cast<std::uint64_t>(b.id);
    if (ia != ib)
        return ia < ib;
    return detail::bytesLess(a, b);
}

}  // namespace tessaro::tracker
