/*
 * Holds the state of one moving particle and decides what a wall contact does to it. The
 * constructor copies the particle's type and derives sticking speeds and pass-through rate tables
 * from it, which collide and rateAt then only read. collide picks a rule by the material's
 * collision model, and finishCollision then ends particles that keep hitting one spot. The contact
 * history and the same-spot counter carry over from one contact to the next, so contacts must be
 * reported in the order they happen.
 */
#include "tools/tracker/TrackedParticle.h"

#include "core/TSUtilityLib/Logger.h"
#include "modules/particles/CollisionUDFManager.h"
#include "modules/particles/ParticleDistribution.h"
#include "tools/tracker/Error.h"
#include "tools/tracker/LocalWorld.h"
#include "tools/tracker/ParticleStatus.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tessaro::tracker {

namespace {

constexpr double fourPi = 12.566370614359172;
// The contact distance of the Hamaker sticking speed, m.
constexpr double hamakerContactDistance = 4e-10;
// How far a particle released from a surface starts off it, m.
constexpr double surfaceReleaseOffset = 4e-10;
// Contacts within one voxel length after which a particle counts as stalled.
constexpr std::int32_t sameSpotLimit = 1000;

// The width of the narrowest window that holds five of the ten values c_i and
// c_i + P: how far apart the last five contacts lie on an axis, periodic.
std::int32_t historySpan(const std::array<std::array<std::int32_t, 3>, TrackedParticle::historyLength>& voxels,
                         int axis, std::int32_t period)
{
    // Adding each value once more, shifted by the period, lets a window run across the boundary.
    // With period 100 and contacts at 0, 99, 0, 99, 0 the sorted list contains 99, 99, 100, 100,
    // 100, so the span is 1 and not 99.
    std::array<std::int32_t, 2 * TrackedParticle::historyLength> values{};
    for (int i = 0; i < TrackedParticle::historyLength; ++i) {
        values[static_cast<std::size_t>(i)] = voxels[static_cast<std::size_t>(i)][static_cast<std::size_t>(axis)];
        values[static_cast<std::size_t>(i + TrackedParticle::historyLength)] =
            values[static_cast<std::size_t>(i)] + period;
    }
    std::sort(values.begin(), values.end());
    // Wider spans are reported as 10; the caller only asks whether the span exceeds 1.
    std::int32_t span = 10;
    for (int k = 0; k <= TrackedParticle::historyLength; ++k)
        span = std::min(span, values[static_cast<std::size_t>(k + 4)] - values[static_cast<std::size_t>(k)]);
    return span;
}

}  // namespace

TrackedParticle::TrackedParticle(const ParticlePositionRow& row_, const CollisionCounts& counts_,
                                 const RandomNumberGenerator& generator_, const ParticleDistribution& distribution)
    : row(row_), counts(counts_), generator(generator_)
{
    hasRadius = distribution.radiusMode == ParticleVarMode::PerType;
    diffusivityPerType = distribution.diffusivityMode == ParticleVarMode::PerType;
    // Checked before the type is copied, since the row's number is used directly as an index.
    if (row.type < 0 || static_cast<std::size_t>(row.type) >= distribution.types.size())
        throw Error("Received a wrong particle type number in tpp struct.");
    type = distribution.types[static_cast<std::size_t>(row.type)];

    // Placeholders for contacts that have not happened yet. The sieving test measures distances
    // from the oldest entry, so while that is still a placeholder the particle looks far from
    // resting; five real contacts replace them all.
    lastCollisionPositions.fill(Vector3{-100.0, -100.0, -100.0});
    lastHitVoxels.fill({-1, -1, -1});
    for (int k = 1; k < 16; ++k) {
        if (type.collisionModel[static_cast<std::size_t>(k)] != CollisionModel::Hamaker)
            continue;
        // Speeds for the other models and for material 0 keep their initial 0.
        const double a = type.hamakerConstant(k);
        criticalVelocity[static_cast<std::size_t>(k)] =
            std::sqrt(a / (type.density * fourPi * hamakerContactDistance)) / type.radius;
    }
    buildRateTables();
}

void TrackedParticle::buildRateTables()
{
    for (int m = 1; m < 16; ++m) {
        const auto k = static_cast<std::size_t>(m);
        // Emptied first, so that a rebuild does not append to old rates and a material without a
        // rate model ends with empty tables, which rateAt rejects.
        passThroughSpeeds[k].clear();
        passThroughRates[k].clear();
        const PassThroughModel model = type.passThroughModel[k];
        if (model == PassThroughModel::ConstAbsorption || model == PassThroughModel::Clogging) {
            passThroughSpeeds[k] = type.passThroughTableX[k];
            passThroughRates[k] = type.passThroughTableY[k];
        } else if (model == PassThroughModel::VelocityDepEfficiency) {
            // A particle at speed X_j passes a layer of thickness L with
            // probability 1 − η_j: exp(−R·L/X) = 1 − η.
            const double thickness = type.passThroughEfficiency(m);
            passThroughSpeeds[k] = type.passThroughTableX[k];
            const std::vector<double>& efficiencies = type.passThroughTableY[k];
            const std::vector<double>& speeds = type.passThroughTableX[k];
            for (std::size_t j = 0; j < efficiencies.size(); ++j) {
                // An efficiency without a matching speed still adds a rate; the rates then
                // outnumber the speeds and rateAt throws.
                const double x = j < speeds.size() ? speeds[j] : 0.0;
                // Solved for R: a speed of 0.1, a thickness of 0.002 and an efficiency of 0.5 give
                // 50 times ln 2, about 34.7.
                passThroughRates[k].push_back(-(x / thickness) * std::log(1.0 - efficiencies[j]));
            }
        }
    }
}

double TrackedParticle::rateAt(std::int32_t m, double speed) const
{
    // The checked access also throws std::out_of_range for a material number outside 0 to 15.
    const std::vector<double>& x = passThroughSpeeds.at(static_cast<std::size_t>(m));
    const std::vector<double>& y = passThroughRates.at(static_cast<std::size_t>(m));
    if (x.empty() || y.empty() || y.size() > x.size())
        throw std::out_of_range("The pass-through table of material " + std::to_string(m) +
                                " has " + std::to_string(x.size()) + " speeds and " + std::to_string(y.size()) +
                                " rates.");
    // The table ends with the last rate; surplus speeds are ignored.
    const std::size_t n = y.size();
    const double s = std::abs(speed);
    // One point gives a constant rate: there is no slope to extrapolate by.
    if (n == 1)
        return y[0];
    // Below the first and above the last speed the nearest segment is extended. With speeds 1, 3
    // and rates 2, 6, a speed of 0.5 gives 1 and a speed of 5 gives 10.
    if (s < x[0])
        return y[0] - (y[1] - y[0]) / (x[1] - x[0]) * (x[0] - s);
    if (s == x[0])
        return y[0];
    if (s == x[n - 1])
        return y[n - 1];
    if (s > x[n - 1])
        return y[n - 1] + (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]) * (s - x[n - 1]);
    // Finds the first speed above s and goes back from it along the segment: in the same table, s
    // = 2 gives 6 - 2 * 1 = 4.
    for (std::size_t j = 1; j < n; ++j)
        if (x[j] > s)
            return y[j] - (y[j] - y[j - 1]) / (x[j] - x[j - 1]) * (x[j] - s);
    // With ascending speeds only a NaN gets here, because every comparison with it is false.
    logDebug("speed = %e not found in the LUT.\n", s);
    return 0.0;
}

std::int32_t TrackedParticle::collide(const std::array<std::int32_t, 3>& hitVoxel, std::int32_t m, const Vector3& n,
                                      std::int32_t status, const LocalWorld& world, CollisionUDFManager& udfs,
                                      std::int32_t trapCode)
{
    // Numbers outside 0 to 15 use the nearest table entry; the collision library still receives m
    // unchanged.
    const auto k = static_cast<std::size_t>(std::clamp(m, 0, 15));
    ++row.collisionCount;
    ++counts.byColor[k];
    const double h = world.localWorld.voxelLength();
    const double e = type.restitution(static_cast<int>(k));
    // The incoming velocity is kept for the reflection at the end.
    const Vector3 v = velocity();

    bool udfVelocity = false;
    Vector3 outVelocity;
    CollisionModel model = type.collisionModel[k];
    if (model == CollisionModel::Hamaker) {
        // The speed after restitution counts, not the impact speed. With a critical speed of 0.02
        // and a restitution of 0.5, an impact at 0.03 sticks (0.015) and one at 0.05 goes on
        // (0.025), under the sieving rule.
        if (criticalVelocity[k] > e * v.norm()) {
            setVelocity({});
            return finishCollision(particleStatus::stuck, trapCode, world);
        }
        model = CollisionModel::Sieving;
    }
    if (model == CollisionModel::Sieving) {
        // Rotation brings the oldest entry to the back, where the new contact overwrites it; both
        // histories must move together.
        std::rotate(lastHitVoxels.begin(), lastHitVoxels.begin() + 1, lastHitVoxels.end());
        std::rotate(lastCollisionPositions.begin(), lastCollisionPositions.begin() + 1, lastCollisionPositions.end());
        lastHitVoxels.back() = hitVoxel;
        lastCollisionPositions.back() = position();
        const std::int32_t periods[3] = {world.localWorld.getNX(), world.localWorld.getNY(),
                                         world.localWorld.getNZ()};
        bool wedged = false;
        // A span above 1 on one axis is enough: the last five contacts then hit voxels at least
        // two apart, as between opposite walls.
        for (int a = 0; a < 3; ++a)
            if (historySpan(lastHitVoxels, a, periods[a]) > 1)
                wedged = true;
        double farthest = 0.0;
        for (int i = 1; i < historyLength; ++i) {
            const Vector3 d = lastCollisionPositions[static_cast<std::size_t>(i)] - lastCollisionPositions[0];
            farthest = std::max(farthest, dot(d, d));
        }
        // Sieved means wedged between such voxels while all five positions lie within a hundredth
        // of a voxel length of the oldest.
        if (wedged && farthest < 1e-4 * h * h) {
            setVelocity({});
            status = particleStatus::sieved;
        } else {
            status = particleStatus::bounced;
        }
    } else if (model == CollisionModel::Udf) {
        CollisionUDF* udf = udfs.getCollisionUDF(type.collisionUDFFile[k]);
        if (udf == nullptr || udf->collision == nullptr)
            throw Error("Could not find collison UDF.");
        ParticleRecordUDF in{};
        in.diameter = 2.0 * type.radius;
        in.collisionDiameter = 2.0 * type.collisionRadius;
        in.depositionDiameter = 2.0 * type.depositionRadius;
        in.density = type.density;
        for (int a = 0; a < 3; ++a) {
            in.position[a] = row.position[a];
            in.velocity[a] = row.velocity[a];
        }
        // The counters already include the present contact, which was added at the top.
        std::copy(std::begin(counts.byColor), std::end(counts.byColor), std::begin(in.collisions));
        in.multiplicity = row.multiplicity;
        in.status = status;
        CollisionRecordUDF surface{};
        surface.normal[0] = n.x;
        surface.normal[1] = n.y;
        surface.normal[2] = n.z;
        surface.materialID = m;
        const std::vector<double>& parameters = type.collisionParameters[k];
        const CollisionResultUDF out = udf->collision(&in, &surface, parameters.empty() ? nullptr : parameters.data());
        // The library's position is stored before finishCollision, whose same-spot test reads it.
        setPosition({out.position[0], out.position[1], out.position[2]});
        status = out.status;
        udfVelocity = true;
        outVelocity = {out.velocity[0], out.velocity[1], out.velocity[2]};
    } else {
        setVelocity({});
        return particleStatus::caught;
    }

    // For sieving and library results the same-spot rule has the last word on the status.
    status = finishCollision(status, trapCode, world);
    // The library's velocity is taken as returned, whatever the status. Otherwise a moving
    // particle is mirrored at the wall and the whole vector scaled: v = (1, 0, -2), n = (0, 0, 1)
    // and e = 0.5 give (0.5, 0, 1).
    if (udfVelocity)
        setVelocity(outVelocity);
    else if (status < particleStatus::stuck)
        setVelocity(e * (v - 2.0 * dot(v, n) * n));
    return status;
}

std::int32_t TrackedParticle::finishCollision(std::int32_t status, std::int32_t trapCode, const LocalWorld& world)
{
    if (status >= particleStatus::stuck)
        return status;
    const double h = world.localWorld.voxelLength();
    const Vector3 p = position();
    const double d2 = world.world.periodicDistanceSquared(Vec3<double>(p.x, p.y, p.z),
                                                          Vec3<double>(sameSpotPosition.x, sameSpotPosition.y,
                                                                       sameSpotPosition.z));
    // Moving more than one voxel length away starts a new spot here and resets the count; the spot
    // does not follow smaller moves.
    if (d2 > h * h) {
        sameSpotPosition = p;
        sameSpotCount = 0;
        return status;
    }
    // The test uses the count before this contact, so 1001 is the first value that ends the
    // particle.
    const std::int32_t before = sameSpotCount++;
    if (before > sameSpotLimit) {
        logDebug(" ID %d: 1000 collisions at same spot (%g,%g,%g) - set to trap code %d\n", static_cast<int>(row.id),
                 p.x, p.y, p.z, trapCode);
        return trapCode;
    }
    return status;
}

void TrackedParticle::applyStartStatus(const Vector3& start, const FluidVelocity& fluidAt)
{
    if (row.status == -2) {
        // The particle is moved first, because the fluid velocity is sampled at the new position.
        setPosition(position() + start * surfaceReleaseOffset);
        Vector3 u = fluidAt(position());
        const Vector3 inward = start * -1.0;
        const double into = dot(u, inward);
        // Only flow towards the surface is taken out. With normal (0, 0, 1), a velocity of (1, 0,
        // -3) becomes (1, 0, 0), while flow away from the surface stays as it is.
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
