#include "tools/tracker/MotionEngine.h"

#include "core/TSUtilityLib/Logger.h"
#include "modules/particles/ParticleMotionUDF.h"
#include "modules/particles/PressureGrid.h"
#include "modules/particles/VelocityGrid.h"
#include "structure/grid/VG.h"
#include "tools/tracker/DerozuvField.h"
#include "tools/tracker/DistanceField.h"
#include "tools/tracker/Error.h"
#include "tools/tracker/LocalWorld.h"
#include "tools/tracker/ParticleStatus.h"
#include "tools/tracker/TrackedParticle.h"
#include "tools/tracker/ParticleJob.h"
#include "tools/tracker/VolumeFractionField.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tessaro::tracker {

namespace {

constexpr double twoPi = 6.283185307179586;
constexpr double twoThirdsPi = 12.566370614359172 / 6.0;
// The contact distance of Hamaker adhesion, m: a sliding particle is tried
// this far off the wall.
constexpr double contactDistance = 4e-10;
// Raw trajectory points a job holds before it thins them.
constexpr std::size_t rawPointLimit = 1000000;
constexpr std::int32_t depositMaterial = 14;
constexpr std::int32_t typePore = 0;
constexpr std::int32_t typeSolid = 1;
constexpr std::int32_t typePorous = 2;

Vec3<double> toVec3(const Vector3& v)
{
    return Vec3<double>(v.x, v.y, v.z);
}

Vector3 toVector3(const Vec3<double>& v)
{
    return {v.x, v.y, v.z};
}

double axisValue(const Vector3& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

void setAxisValue(Vector3& v, int axis, double value)
{
    (axis == 0 ? v.x : (axis == 1 ? v.y : v.z)) = value;
}

Vector3 cross(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vector3 unitOrZero(const Vector3& v)
{
    const double length = v.norm();
    return length > 0.0 ? v / length : Vector3{};
}

// The part of u that does not point along w where it points along w.
Vector3 withoutPartAlong(const Vector3& u, const Vector3& w)
{
    const double along = dot(u, w);
    return along > 0.0 ? u - w * along : u;
}

}  // namespace

MotionEngine::MotionEngine(const ParticleSimulationInput& input, const LocalWorld& world,
                           std::shared_ptr<const VG> structure, std::unique_ptr<VelocityGrid> velocity,
                           std::unique_ptr<PressureGrid> pressure, std::unique_ptr<DistanceField> distance,
                           std::unique_ptr<DerozuvField> derozuv,
                           std::unique_ptr<VolumeFractionField> volumeFractions)
    : m_input(input),
      m_world(world),
      m_structure(std::move(structure)),
      m_velocity(std::move(velocity)),
      m_pressure(std::move(pressure)),
      m_distance(std::move(distance)),
      m_derozuv(std::move(derozuv)),
      m_volumeFractions(std::move(volumeFractions))
{
    if (m_input.useParticleMotionUDF) {
        m_motionUDF = std::make_unique<ParticleMotionUDF>();
        if (!m_motionUDF->load(m_input.particleMotionUDFFileName))
            throw Error(m_motionUDF->errorText());
    }
}

MotionEngine::~MotionEngine() = default;

bool MotionEngine::localVoxel(const Vector3& position, std::array<std::int32_t, 3>& voxel) const
{
    Vec3<double> q = toVec3(position);
    Vec3<std::int32_t> index = m_world.localWorld.toVoxelCoordinates(q);
    const bool inside = m_world.localWorld.wrapIndex(index);
    voxel = {index.x, index.y, index.z};
    return inside;
}

std::int32_t MotionEngine::materialAt(const std::array<std::int32_t, 3>& voxel) const
{
    return m_structure->get(voxel[0], voxel[1], voxel[2]);
}

std::int32_t MotionEngine::materialType(std::int32_t materialID) const
{
    return m_input.materials[static_cast<std::size_t>(std::clamp(materialID, 0, 15))].materialType;
}

double MotionEngine::volumeFraction(const std::array<std::int32_t, 3>& voxel) const
{
    if (!m_volumeFractions || m_volumeFractions->nx() <= voxel[0] || m_volumeFractions->ny() <= voxel[1] ||
        m_volumeFractions->nz() <= voxel[2])
        return 0.0;
    return m_volumeFractions->value(voxel[0], voxel[1], voxel[2]);
}

Vector3 MotionEngine::fluidVelocity(const Vector3& position) const
{
    if (m_input.diffusionOnly || !m_velocity)
        return {};
    Vec3<double> u;
    if (!m_velocity->interpolate(m_world.localWorld, toVec3(position), u))
        return {};
    return toVector3(u);
}

bool MotionEngine::forceActive() const
{
    return m_input.withDerozuv || (m_motionUDF && m_motionUDF->force);
}

Vector3 MotionEngine::force(const Vector3& position, const MotionParameters& parameters,
                            const MotionRecordUDF& fluid) const
{
    Vector3 f;
    if (m_motionUDF && m_motionUDF->force) {
        const ForceUDF library = m_motionUDF->force(&fluid);
        f = {library.x, library.y, library.z};
    }
    if (m_input.withDerozuv && m_derozuv) {
        Vec3<double> e;
        if (m_derozuv->valueAt(m_world.localWorld, toVec3(position), e))
            f += toVector3(e) * parameters.charge;
    }
    return f;
}

MotionParameters MotionEngine::motionParameters(const TrackedParticle& particle) const
{
    return tracker::motionParameters(particle.type, m_input, particle.hasRadius, particle.diffusivityPerType,
                                     m_motionUDF.get());
}

void MotionEngine::simulate(TrackedParticle& particle, ParticleCollisionChecker& checker, ParticleResult& result,
                            const double velocity[3]) const
{
    trackParticle(particle, checker, result, {velocity[0], velocity[1], velocity[2]});
}

void MotionEngine::trackParticle(TrackedParticle& particle, ParticleCollisionChecker& checker, ParticleResult& result,
                                 const Vector3& start) const
{
    const double h = m_input.voxelLength;
    const int flowAxis = m_world.flowAxis;
    const double inlet = m_world.world.origin[flowAxis];
    const std::int32_t flowCount = flowAxis == 0 ? m_world.world.getNX()
                                                 : (flowAxis == 1 ? m_world.world.getNY() : m_world.world.getNZ());
    const double outlet = inlet + flowCount * h - m_input.outletLength * h;
    const bool forces = forceActive();

    particle.applyStartStatus(start, [this](const Vector3& p) { return fluidVelocity(p); });
    const MotionParameters parameters = motionParameters(particle);
    const MotionRecordUDF fluid = particleFluidData(particle.type, m_input);

    Vec3<double> wrapped = toVec3(particle.position());
    Vec3<double> wrapShift(0.0, 0.0, 0.0);
    m_world.world.wrapPointWithShift(wrapped, wrapShift);
    particle.setPosition(toVector3(wrapped));
    Vector3 s = toVector3(wrapShift);

    std::int32_t status = particle.row.status;
    Vector3 n;
    double t = particle.row.time;
    std::int64_t k = 1;
    double dt = 0.0;
    double a = 0.0;
    const double collisionRadius = particle.type.collisionRadius;
    // The end of the last step as the local grid wrapped it, before any
    // collision response moved the particle.
    Vector3 stepEnd = particle.position();

    const auto addPoint = [&](std::int32_t pointStatus) {
        const Vector3 unwrapped = particle.position() + s;
        result.recorder.rawPoints.push_back(
            {particle.row.id, {unwrapped.x, unwrapped.y, unwrapped.z}, t, pointStatus, particle.row.multiplicity});
    };

    if (overlapDepth(particle.position(), particle) > 1e-10) {
        const Vector3 p = particle.position() / h;
        logDebug(" %d at (%g,%g,%g) initially overlaps.\n", static_cast<int>(particle.row.id), p.x, p.y, p.z);
        status = particleStatus::overlapping;
    }

    for (;;) {
        if (m_input.storeTrajectories && (k == 1 || a > 0.0)) {
            addPoint(status);
            if (result.recorder.rawPoints.size() > rawPointLimit)
                result.recorder.resample();
        }
        if (status == particleStatus::overlapping)
            break;

        const Vector3 p = particle.position();
        const Vector3 u = fluidVelocity(p);
        const Vector3 f = force(p, parameters, fluid);
        std::array<std::int32_t, 3> voxel{};
        localVoxel(p, voxel);
        const std::int32_t m = materialAtClamped(voxel);

        Vector3 v;
        if (status == particleStatus::moving) {
            if (particle.hasRadius) {
                dt = timeStep(m_input, parameters, particle.velocity(), u, f, forces, m);
                v = velocityFinite(m_input, parameters, particle.velocity(), u, f, forces, dt, m, particle.generator);
            } else {
                dt = pointTimeStep(m_input, parameters, u, m);
                v = velocityPoint(m_input, parameters, u, dt, m, particle.generator);
            }
        } else {
            // A bounced or sliding particle goes on with its stored velocity
            // for what is left of its step.
            v = particle.velocity();
            if (dt <= 0.0)
                dt = particle.hasRadius ? timeStep(m_input, parameters, v, u, f, forces, m)
                                        : pointTimeStep(m_input, parameters, u, m);
            status = particleStatus::moving;
        }

        const StepResult r = step(particle, checker, p, s, dt, v, collisionRadius, t, n);
        a = r.advance;
        t += a;
        particle.setVelocity(v);
        particle.setPosition(r.position);
        s = r.shift;
        stepEnd = r.position;
        particle.row.time = t;
        n = r.normal;

        const double along = axisValue(r.position, flowAxis);
        if (along < inlet)
            status = particleStatus::upstream;
        else if (along >= outlet)
            status = particleStatus::passed;
        else
            status = particleStatus::moving;

        if (r.absorbed) {
            dt -= a;
            status = particleStatus::absorbed;
        } else if (r.hit) {
            std::int32_t hitMaterial = materialAt(r.hitVoxel);
            if (hitMaterial == 0)
                hitMaterial = depositMaterial;
            status = particle.collide(r.hitVoxel, hitMaterial, n, status, m_world, m_collisionUDFs,
                                      m_input.trapCodeStalledParticles);
            dt -= a;
            bool offset = true;
            const auto material = static_cast<std::size_t>(hitMaterial);
            if (m_input.slidingOn && status == particleStatus::stuck &&
                particle.type.collisionModel[material] == CollisionModel::Hamaker) {
                const Vector3 x = particle.position() + n * contactDistance;
                if (overlapDepth(x, particle) != 0.0) {
                    offset = false;
                } else {
                    const double r0 = particle.type.radius;
                    const Vector3 w = n * -1.0;
                    const Vector3 wall = withoutPartAlong(wallForce(x, r0), w);
                    // A·r/(6·z0²), z0 the contact distance.
                    const double adhesion = particle.type.hamakerConstant(hitMaterial) * 2.0 * r0 / 12.0 /
                                            (contactDistance * contactDistance);
                    if (wall.norm() > adhesion) {
                        status = particleStatus::bounced;
                        particle.setPosition(x);
                        particle.setVelocity(withoutPartAlong(fluidVelocity(x), w));
                    }
                }
            }
            // A trapped particle rests at its deposition radius.
            const bool trapped = status >= particleStatus::stuck && status <= particleStatus::overlapping &&
                                 status != particleStatus::absorbed;
            if (offset && trapped)
                particle.setPosition(particle.position() -
                                     n * (collisionRadius - particle.type.depositionRadius));
        }
        if (status > particleStatus::lastMoving)
            break;

        ++k;
        if (m_input.useMaximalTime) {
            if (t >= m_input.maximalTime) {
                t = m_input.maximalTime;
                status = particleStatus::limitReached;
                break;
            }
        } else if (k >= m_input.maximalNumberOfTimeSteps) {
            status = particleStatus::limitReached;
            break;
        }
        if (m_world.leavesCore(toVec3(particle.position())))
            break;
    }

    if (m_input.storeTrajectories && status > particleStatus::lastMoving)
        addPoint(status);
    if (status < particleStatus::lastMoving) {
        particle.setPosition(particle.position() + s);
    } else if (status > particleStatus::lastMoving) {
        const Vector3 jump = worldImageJump(stepEnd);
        particle.setPosition(particle.position() - jump);
        s += jump;
    }

    for (const DepositionEvent& event : particle.depositionEvents) {
        ParticlePositionRow row = particle.row;
        row.position[0] = event.position.x;
        row.position[1] = event.position.y;
        row.position[2] = event.position.z;
        row.collisionNormal[0] = n.x;
        row.collisionNormal[1] = n.y;
        row.collisionNormal[2] = n.z;
        row.time = event.time;
        row.status = particleStatus::absorbed;
        row.multiplicity = event.count;
        result.rows.push_back(row);
    }
    particle.depositionEvents.clear();
    ParticlePositionRow last = particle.row;
    last.collisionNormal[0] = n.x;
    last.collisionNormal[1] = n.y;
    last.collisionNormal[2] = n.z;
    last.time = t;
    last.status = status;
    result.rows.push_back(last);
    particle.row = last;
    result.counts = particle.counts;
    result.generator = particle.generator;
}

Vector3 MotionEngine::worldImageJump(const Vector3& position) const
{
    // A slab is not periodic along its cut axis, so a point in its strip
    // beyond the world's periodic face keeps the slab's coordinate; a row
    // written there must carry the image inside the world, as one process
    // holding the whole world gives it. Uncut worlds wrap locally already.
    if (!m_world.isCut())
        return {};
    Vec3<double> image = toVec3(position);
    Vec3<double> jump(0.0, 0.0, 0.0);
    m_world.world.wrapPointWithShift(image, jump);
    return toVector3(jump);
}

std::int32_t MotionEngine::materialAtClamped(std::array<std::int32_t, 3> voxel) const
{
    // A position outside the local grid (a particle that is leaving it) takes
    // the material of the nearest voxel for its time step.
    voxel[0] = std::clamp(voxel[0], 0, m_structure->nx() - 1);
    voxel[1] = std::clamp(voxel[1], 0, m_structure->ny() - 1);
    voxel[2] = std::clamp(voxel[2], 0, m_structure->nz() - 1);
    return materialAt(voxel);
}

bool MotionEngine::beyondFlowEnds(const Vector3& position) const
{
    const int axis = m_world.flowAxis;
    const double h = m_input.voxelLength;
    const double inlet = m_world.world.origin[axis];
    const std::int32_t count = axis == 0 ? m_world.world.getNX()
                                         : (axis == 1 ? m_world.world.getNY() : m_world.world.getNZ());
    const double along = axisValue(position, axis);
    return along >= inlet + count * h - m_input.outletLength * h || along < inlet;
}

MotionEngine::StepResult MotionEngine::step(TrackedParticle& particle, ParticleCollisionChecker& checker,
                                            const Vector3& p, const Vector3& s, double dt, const Vector3& v,
                                            double collisionRadius, double t, const Vector3& lastNormal) const
{
    const Domain& world = m_world.world;
    const double h = m_input.voxelLength;
    Vec3<double> from = toVec3(p);
    Vec3<double> to = toVec3(p + v * dt);
    const Vec3<std::int32_t> i0 = world.toVoxelCoordinates(from);
    const Vec3<std::int32_t> i1 = world.toVoxelCoordinates(to);

    // The face crossings cut the step into pieces that each lie in one voxel.
    double times[5] = {0.0, dt, 0.0, 0.0, 0.0};
    int count = 2;
    for (int axis = 0; axis < 3; ++axis) {
        if (i0[axis] == i1[axis])
            continue;
        const std::int32_t b = std::max(i0[axis], i1[axis]);
        // Kept inside the step: a start on the face itself may round to a
        // crossing a hair before it.
        const double crossing = (b * h + world.origin[axis] - axisValue(p, axis)) / axisValue(v, axis);
        times[count++] = std::clamp(crossing, 0.0, dt);
    }
    // At most five entries: an insertion sort.
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && times[j] < times[j - 1]; --j)
            std::swap(times[j], times[j - 1]);

    const bool large = particle.hasRadius &&
                       2.0 * collisionRadius > m_input.maxDiameterOfSmallParticles * h;
    StepResult result;
    result.position = p;
    result.shift = s;
    result.normal = lastNormal;
    Vector3 normal = lastNormal;
    for (int i = 0; i + 1 < count; ++i) {
        const double t0 = times[i];
        const double t1 = times[i + 1];
        const PieceResult piece = particle.hasRadius
                                      ? subStepFinite(particle, checker, t0, t1, p, s, v, collisionRadius, normal)
                                      : subStepPoint(particle, t0, t1, p, s, v, normal);
        result.position = piece.position;
        result.shift = piece.shift;
        result.advance = piece.end;
        result.hit = piece.hit;
        result.hitVoxel = piece.hitVoxel;
        result.normal = piece.normal;
        normal = piece.normal;
        if (m_input.usePassThroughModel) {
            const std::size_t firstEvent = particle.depositionEvents.size();
            const bool absorbed = large ? passThroughLarge(particle, checker, t0, piece.end, p, v, collisionRadius, t)
                                        : passThroughSmall(particle, t0, piece.end, p, v, t);
            // A deposit lies in the frame of the step's start, which on a
            // slab may be the image beyond the periodic face.
            if (particle.depositionEvents.size() > firstEvent) {
                const Vector3 jump = worldImageJump(p);
                for (std::size_t e = firstEvent; e < particle.depositionEvents.size(); ++e)
                    particle.depositionEvents[e].position = particle.depositionEvents[e].position - jump;
            }
            if (absorbed) {
                result.absorbed = true;
                break;
            }
        }
        if (piece.hit || beyondFlowEnds(piece.position))
            break;
    }
    return result;
}

MotionEngine::PieceResult MotionEngine::subStepPoint(const TrackedParticle& particle, double t0, double t1,
                                                     const Vector3& p, const Vector3& s, const Vector3& v,
                                                     const Vector3& normal) const
{
    const Domain& local = m_world.localWorld;
    const double h = m_input.voxelLength;
    const double g = h * 1e-10;
    const double middle = 0.5 * (t0 + t1);
    PieceResult r;
    r.normal = normal;

    const Vector3 c = p + v * middle;
    Vec3<double> q = toVec3(c);
    const Vec3<std::int32_t> raw = local.toVoxelCoordinates(q);
    std::array<std::int32_t, 3> voxel{};
    const bool inside = localVoxel(c, voxel);
    if (g > v.norm() * middle || !inside) {
        r.end = t0;
    } else if (isObstacle(voxel[0], voxel[1], voxel[2], particle)) {
        r.end = t0;
        r.hit = true;
        r.hitVoxel = voxel;
    } else {
        r.end = t1;
    }

    const Vector3 end = p + v * r.end;
    if (r.hit) {
        // The face of the hit voxel (in the frame of the piece) that the end
        // point lies on.
        for (int face = 0; face < 6; ++face) {
            const int axis = face / 2;
            const bool upper = face % 2 == 1;
            const double plane = local.origin[axis] + (raw[axis] + (upper ? 1 : 0)) * h;
            if (std::abs(axisValue(end, axis) - plane) <= g) {
                r.normal = {};
                setAxisValue(r.normal, axis, upper ? 1.0 : -1.0);
                break;
            }
        }
    }
    Vec3<double> wrapped = toVec3(end);
    Vec3<double> shift = toVec3(s);
    local.wrapPointWithShift(wrapped, shift);
    r.position = toVector3(wrapped);
    r.shift = toVector3(shift);
    return r;
}

MotionEngine::PieceResult MotionEngine::subStepFinite(const TrackedParticle& particle,
                                                      ParticleCollisionChecker& checker, double t0, double t1,
                                                      const Vector3& p, const Vector3& s, const Vector3& v,
                                                      double radius, const Vector3& normal) const
{
    const Domain& local = m_world.localWorld;
    const double h = m_input.voxelLength;
    PieceResult r;
    r.end = t1;
    r.normal = normal;

    const Vector3 c = p + v * (0.5 * (t0 + t1));
    Vec3<double> q = toVec3(c);
    const Vec3<std::int32_t> raw = local.toVoxelCoordinates(q);
    std::array<std::int32_t, 3> voxel{};
    const bool inside = localVoxel(c, voxel);
    if (inside && radius >= static_cast<double>(m_distance->value(voxel[0], voxel[1], voxel[2])) * h) {
        // Candidates come in the frame of the wrapped voxel; the piece runs in
        // the frame of p, which differs by whole periods.
        const std::int32_t frame[3] = {raw.x - voxel[0], raw.y - voxel[1], raw.z - voxel[2]};
        const auto& candidates = checker.candidateVoxels(Point3i(voxel[0], voxel[1], voxel[2]));
        for (const auto& candidate : candidates) {
            if (!isObstacle(candidate.wx, candidate.wy, candidate.wz, particle))
                continue;
            const std::int32_t box[3] = {candidate.x + frame[0], candidate.y + frame[1], candidate.z + frame[2]};
            double planes[3] = {0.0, 0.0, 0.0};
            bool differs[3] = {false, false, false};
            double sum = 0.0;
            double lin = 0.0;
            double constant = 0.0;
            for (int axis = 0; axis < 3; ++axis) {
                if (box[axis] == raw[axis])
                    continue;
                differs[axis] = true;
                planes[axis] = local.origin[axis] + (box[axis] < raw[axis] ? box[axis] + 1 : box[axis]) * h;
                const double e = axisValue(p, axis) - planes[axis];
                const double va = axisValue(v, axis);
                sum += va * va;
                lin += 2.0 * va * e;
                constant += e * e;
            }
            constant -= radius * radius;
            // No motion across the box's faces: the distance to it cannot change.
            if (!(sum > 0.0))
                continue;
            // |p + τ·v − box|² = r²: sum·τ² + lin·τ + C = 0.
            const double j = lin / sum;
            const double kk = j * j / 4.0 - constant / sum;
            if (kk < 0.0)
                continue;
            const double atStart = sum * t0 * t0 + lin * t0 + constant;
            if (atStart < 0.0 && 2.0 * sum * t0 + lin < 0.0) {
                r.end = t0;
            } else if (kk <= (j / 2.0 + t0) * (j / 2.0 + t0) && kk > (j / 2.0 + r.end) * (j / 2.0 + r.end)) {
                r.end = -j / 2.0 - std::sqrt(kk);
            } else {
                continue;
            }
            r.hit = true;
            r.hitVoxel = {candidate.wx, candidate.wy, candidate.wz};
            const Vector3 centre = p + v * r.end;
            Vector3 nearest = centre;
            for (int axis = 0; axis < 3; ++axis)
                if (differs[axis])
                    setAxisValue(nearest, axis, planes[axis]);
            r.normal = unitOrZero(centre - nearest);
        }
    }

    Vec3<double> wrapped = toVec3(p + v * r.end);
    Vec3<double> shift = toVec3(s);
    local.wrapPointWithShift(wrapped, shift);
    r.position = toVector3(wrapped);
    r.shift = toVector3(shift);
    return r;
}

bool MotionEngine::isObstacle(std::int32_t i, std::int32_t j, std::int32_t k, const TrackedParticle& particle) const
{
    const std::array<std::int32_t, 3> voxel{i, j, k};
    const std::int32_t m = materialAt(voxel);
    const std::int32_t type = materialType(m);
    if (type == typeSolid)
        return true;
    if (type != typePorous)
        return false;
    if (particle.type.passThroughModel[static_cast<std::size_t>(m)] == PassThroughModel::Impassable)
        return true;
    if (!m_input.usePassThroughModel)
        return false;
    const double phi = volumeFraction(voxel);
    const bool cake = m == depositMaterial || (m == 0 && phi > 0.0);
    return phi > (cake ? m_input.rhoMaxCake : m_input.rhoMaxDepth);
}

double MotionEngine::overlapDepth(const Vector3& position, const TrackedParticle& particle) const
{
    const Domain& local = m_world.localWorld;
    const double h = m_input.voxelLength;
    const double rho = particle.type.collisionRadius / h;
    std::array<std::int32_t, 3> voxel{};
    if (localVoxel(position, voxel) && rho <= m_distance->value(voxel[0], voxel[1], voxel[2]))
        return 0.0;
    Vec3<double> c = toVec3(position);
    local.toVoxelCoordinates(c);
    double deepest = 0.0;
    const auto first = [&](int axis) { return static_cast<std::int32_t>(std::floor(c[axis] - rho)); };
    const auto last = [&](int axis) { return static_cast<std::int32_t>(std::floor(c[axis] + rho)); };
    for (std::int32_t i = first(0); i <= last(0); ++i)
        for (std::int32_t j = first(1); j <= last(1); ++j)
            for (std::int32_t k = first(2); k <= last(2); ++k) {
                Vec3<std::int32_t> index(i, j, k);
                if (!local.wrapIndex(index) || !isObstacle(index.x, index.y, index.z, particle))
                    continue;
                // Distance from c to the unit box of voxel (i, j, k).
                const std::int32_t corner[3] = {i, j, k};
                double d2 = 0.0;
                for (int axis = 0; axis < 3; ++axis) {
                    const double below = corner[axis] - c[axis];
                    const double above = c[axis] - (corner[axis] + 1);
                    const double gap = std::max({below, above, 0.0});
                    d2 += gap * gap;
                }
                const double d = std::sqrt(d2);
                if (d <= rho)
                    deepest = std::max(deepest, rho - d);
            }
    return deepest;
}

Vector3 MotionEngine::wallForce(const Vector3& x, double r) const
{
    const double h = m_input.voxelLength;
    const double mu = m_input.fluidDensity * m_input.kinematicViscosity;
    Vector3 f;
    for (int axis = 0; axis < 3; ++axis) {
        Vector3 e;
        setAxisValue(e, axis, 1.0);
        const double dp = m_pressure && m_pressure->count > 0
                              ? m_pressure->pressureDifference(toVec3(x), r, toVec3(e), m_world.localWorld)
                              : 0.0;
        double shear = 0.0;
        for (int other = 0; other < 3; ++other) {
            if (other == axis)
                continue;
            for (double sign : {-1.0, 1.0}) {
                Vector3 d;
                setAxisValue(d, other, sign);
                const Vector3 probe = x + d * (r + h);
                std::array<std::int32_t, 3> voxel{};
                if (localVoxel(probe, voxel))
                    shear += mu * axisValue(fluidVelocity(probe), axis) / h;
            }
        }
        setAxisValue(f, axis, twoThirdsPi * r * r * (dp + shear));
    }
    return f;
}

double MotionEngine::clogFactor(const std::array<std::int32_t, 3>& voxel) const
{
    const double phi = volumeFraction(voxel);
    const std::int32_t m = materialAt(voxel);
    const bool cake = m == depositMaterial || (m == 0 && phi > 0.0);
    const double low = cake ? m_input.rhoMinCake : m_input.rhoMinDepth;
    const double high = cake ? m_input.rhoMaxCake : m_input.rhoMaxDepth;
    if (phi >= high)
        return 0.0;
    return std::exp((phi - low) / (high - low));
}

double MotionEngine::passProbability(const TrackedParticle& particle, std::int32_t m, const Vector3& a, double t0,
                                     const Vector3& b, double t1, const std::array<std::int32_t, 3>& voxel,
                                     double collisionRadius) const
{
    const auto k = static_cast<std::size_t>(std::clamp(m, 0, 15));
    const double d = (b - a).norm();
    const double duration = t1 - t0;
    const double s = d / duration;
    // exp(−(R/s)·d) is exp(−R·Δt); a resting particle (d = 0) takes the
    // second form, which has no 0/0.
    const auto absorption = [&](double rate) { return d > 0.0 ? std::exp(-(rate / s) * d) : std::exp(-rate * duration); };
    switch (particle.type.passThroughModel[k]) {
    case PassThroughModel::ConstAbsorption:
    case PassThroughModel::VelocityDepEfficiency:
        return absorption(particle.rateAt(m, s));
    case PassThroughModel::Clogging:
        return absorption(particle.rateAt(m, s) * clogFactor(voxel));
    case PassThroughModel::ConstEfficiency: {
        const double eta = particle.type.passThroughSecondParameter(m);
        const double thickness = particle.type.passThroughEfficiency(m);
        return std::pow(1.0 - eta, d / thickness);
    }
    case PassThroughModel::Udf: {
        PassThruUDF* udf = m_passThruUDFs.getPassThruUDF(particle.type.passThroughUDFFile[k]);
        if (udf == nullptr || udf->passThrough == nullptr)
            return 1.0;
        PassThroughRecordUDF record{};
        record.materialID = m;
        record.volumeFraction = volumeFraction(voxel);
        record.collisionRadius = collisionRadius;
        record.earlierPoint[0] = a.x;
        record.earlierPoint[1] = a.y;
        record.earlierPoint[2] = a.z;
        record.laterPoint[0] = b.x;
        record.laterPoint[1] = b.y;
        record.laterPoint[2] = b.z;
        record.duration = duration;
        const std::vector<double>& parameters = particle.type.passThroughUDFParameters[k];
        return udf->passThrough(&record, parameters.empty() ? nullptr : parameters.data());
    }
    case PassThroughModel::Impassable:
        return 0.0;
    default:
        return 1.0;
    }
}

bool MotionEngine::absorbMultiplicity(TrackedParticle& particle, double probability, const Vector3& end,
                                      double time) const
{
    const std::int32_t n = particle.row.multiplicity;
    if (n <= 1)
        return particle.generator.unit() > probability;
    std::int32_t absorbed = 0;
    for (std::int32_t i = 0; i < n; ++i)
        if (particle.generator.unit() > probability)
            ++absorbed;
    if (absorbed == n)
        return true;
    particle.row.multiplicity = n - absorbed;
    if (absorbed > 0)
        particle.depositionEvents.push_back({end, time, absorbed});
    return false;
}

bool MotionEngine::passThroughSmall(TrackedParticle& particle, double t0, double t1, const Vector3& p,
                                    const Vector3& v, double t) const
{
    if (t0 == t1)
        return false;
    std::array<std::int32_t, 3> voxel{};
    if (!localVoxel(p + v * (0.5 * (t0 + t1)), voxel))
        return false;
    std::int32_t m = materialAt(voxel);
    const std::int32_t type = materialType(m);
    if (type == typeSolid || type == typePore)
        m = 0;
    if (m == 0 && volumeFraction(voxel) <= 0.0)
        return false;
    const double probability =
        passProbability(particle, m, p + v * t0, t0, p + v * t1, t1, voxel, particle.type.collisionRadius);
    return absorbMultiplicity(particle, probability, p + v * t1, t + t1);
}

bool MotionEngine::passThroughLarge(TrackedParticle& particle, ParticleCollisionChecker& checker, double t0,
                                    double t1, const Vector3& p, const Vector3& v, double collisionRadius,
                                    double t) const
{
    if (t0 == t1)
        return false;
    const double h = m_input.voxelLength;
    std::array<std::int32_t, 3> voxel{};
    if (!localVoxel(p + v * (0.5 * (t0 + t1)), voxel))
        return false;
    bool nearPorous = false;
    for (const auto& candidate : checker.candidateVoxels(Point3i(voxel[0], voxel[1], voxel[2])))
        if (materialType(materialAt({candidate.wx, candidate.wy, candidate.wz})) == typePorous)
            nearPorous = true;
    if (!nearPorous)
        return false;

    int samples = static_cast<int>(200.0 * collisionRadius / h);
    if (samples <= 10)
        samples = 10;
    const Vector3 u = unitOrZero(v);
    const Vector3 e1 = unitOrZero({u.y + u.z, -u.x - u.z, u.y - u.x});
    const Vector3 e2 = cross(u, e1);
    const Vector3 a = p + v * t0;
    const Vector3 b = p + v * t1;
    double q = 1.0;
    bool touched = false;
    for (int i = 0; i < samples; ++i) {
        const double u1 = particle.generator.unit();
        const double u2 = particle.generator.unit();
        const double u3 = particle.generator.unit();
        const double rho = std::sqrt(u1) * collisionRadius;
        const double theta = twoPi * u2;
        const double tau = t0 + u3 * (t1 - t0);
        Vector3 y = p + v * tau + (e1 * std::cos(theta) + e2 * std::sin(theta)) * rho;
        const Vector3 back = y - a;
        if (dot(back, back) < collisionRadius * collisionRadius)
            y += v * (t1 - t0);
        std::array<std::int32_t, 3> sample{};
        if (!localVoxel(y, sample))
            continue;
        const std::int32_t m = materialAt(sample);
        if (materialType(m) != typePorous)
            continue;
        touched = true;
        q *= std::pow(passProbability(particle, m, a, t0, b, t1, sample, collisionRadius), 1.0 / samples);
    }
    if (!touched)
        return false;
    return absorbMultiplicity(particle, q, b, t + t1);
}

}  // namespace tessaro::tracker
