// The particles of a filter-element batch: injection at the inlet, the
// deposit booked from the tracker's final particles or decided here along
// the refined trajectories, and the speed-dependent pass-through rates.

#include "modules/filtration/commands/PleatLifeTimeCmd.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "modules/filtration/FilterExperiment.h"
#include "modules/filtration/FilterScaleMedia.h"
#include "modules/filtration/ResistivityModel.h"
#include "modules/filtration/VolumeFractionField.h"
#include "modules/particles/ParticleFile.h"
#include "structure/grid/VG.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tessaro {

namespace {

// Squared distance along one axis from c to the interval [i, i + 1].
double plGapSquared(double c, int i)
{
    // A centre at 2.3 lies 1.7 below voxel 4 and gives 2.89, one at 5.5 lies 0.5 above it and
    // gives 0.25, and one inside the interval gives 0.
    const double d = c < i ? i - c : (c > i + 1 ? c - (i + 1) : 0.0);
    return d * d;
}

}  // namespace

// Tests a sphere against the voxel grid: it visits the voxels of the sphere's bounding box and
// sums the three axis gaps to each blocked one. Contact counts as overlap, since the comparison
// includes equality. It reads the grid only, so particles already placed in the same batch do not
// hinder each other.
bool PleatLifeTimeCmd::overlapsBlockedVoxel(const Vec3<double>& centre, double radius) const
{
    // Without a deposit field there is nothing to collide with, so injectParticles then accepts
    // the first position it draws.
    if (!volumeFractionField)
        return false;
    const double h = domain.voxelLength();
    const double cx = (centre.x - domain.origin.x) / h;
    const double cy = (centre.y - domain.origin.y) / h;
    const double cz = (centre.z - domain.origin.z) / h;
    const double rho = radius / h;
    // In voxel units a centre at 2.3 with radius 0.4 spans 1.9 to 2.7, so voxels 1 and 2 are
    // visited. Voxel 1 ends at 2.0, a gap of 0.3, and 0.09 is below 0.16, so it blocks if the
    // other two gaps add little enough.
    for (int i = int(std::floor(cx - rho)); i <= int(std::floor(cx + rho)); ++i)
        for (int j = int(std::floor(cy - rho)); j <= int(std::floor(cy + rho)); ++j)
            for (int k = int(std::floor(cz - rho)); k <= int(std::floor(cz + rho)); ++k) {
                Vec3<std::int32_t> w{i, j, k};
                // wrapIndex changes w in place, which is why w is a copy of the loop indices. An
                // index it rejects has no voxel behind it and cannot block.
                if (!domain.wrapIndex(w))
                    continue;
                if (volumeFractionField->collisionStateAt(w.x, w.y, w.z) == 0)
                    continue;
                // The unwrapped indices: a periodic image blocks like the voxel.
                if (plGapSquared(cx, i) + plGapSquared(cy, j) + plGapSquared(cz, k) <= rho * rho)
                    return true;
            }
    return false;
}

// Draws the number of new particles per type, optionally bundles them into fewer records with a
// multiplicity, then writes the carried-over records followed by the new ones. It also rebuilds
// particleIdMap and updates typeMultiplicities, which refineTrajectory reads later, so both must
// still belong to this batch when the trajectories are refined.
bool PleatLifeTimeCmd::injectParticles(const QString& file, double duration, double time,
                                       const std::vector<ParticleRecord>& carriedOver)
{
    if (!experiment)
        throw CmdError("No filter experiment defined.");
    const ParticleDistribution dist = experiment->particleDistribution();
    // A run's checks refuse an empty table first; this guards direct calls,
    // before the count divides by the mean particle mass.
    if (QString message; !dist.checkParticleTypes(message))
        throw CmdError(message);
    const std::vector<double> fractions = dist.numberFractions();
    const std::size_t types = dist.types.size();
    std::vector<std::uint64_t> count(types, 0);
    // Resized only when the number of types changes. With particleMultiplicity off, old values may
    // remain, but neither the records written below nor refineTrajectory use them then.
    if (typeMultiplicities.size() != types)
        typeMultiplicities.assign(types, 1);

    const std::uint64_t total = experiment->particlesForDuration(duration);
    // Each particle picks its type from the cumulative number fractions. With fractions 0.2, 0.5,
    // 0.3 and a draw of 0.6, the sum reaches 0.7 at type 1, which is taken. The last type needs no
    // comparison, so fractions that add up to slightly less than 1 still give a valid index.
    for (std::uint64_t n = 0; n < total; ++n) {
        const double u = randomUnit();
        double sum = 0.0;
        std::size_t t = 0;
        for (; t + 1 < types; ++t) {
            sum += fractions[t];
            if (sum >= u)
                break;
        }
        ++count[t];
    }

    if (particleMultiplicity) {
        const double h = domain.voxelLength();
        // At least 1, because the limit divides the count below.
        const std::uint64_t limit = std::uint64_t(std::max(maxNumberOfTrajectoriesPerType, 1));
        for (std::size_t t = 0; t < types; ++t) {
            const double r = dist.types[t].radius;
            const double sphere = 4.0 / 3.0 * std::numbers::pi * r * r * r;
            // As many such particles as fill 5 % of one voxel.
            const double fill = sphere > 0.0 ? std::floor(0.05 * h * h * h / sphere) : 1.0;
            // Converting a double beyond the 64-bit range to an integer is undefined, so very
            // small particles take the largest count instead.
            const std::uint64_t c0 = fill >= 1.8e19 ? std::numeric_limits<std::uint64_t>::max() : std::uint64_t(fill);
            const std::uint64_t cap = c0 > 1 ? c0 : 1;
            // The count divided by the limit, rounded up, is the smallest multiplicity that keeps
            // a type within its number of trajectories. With 1000 particles, a limit of 300 and a
            // cap of 10, this gives 4, hence 250 records. A cap of 2 would win instead and give
            // 500 records, above the limit.
            const std::uint64_t a = count[t] == 0 ? 1 : (count[t] + limit - 1) / limit;
            // The checks refuse a fixed multiplicity below 1.
            const std::uint32_t m = useFixedParticleMultiplicity ? std::uint32_t(std::max(fixedParticleMultiplicity, 1))
                                                                 : std::uint32_t(std::min(cap, a));
            typeMultiplicities[t] = m;
            // From here on count holds records, not particles. The division truncates: 1001
            // particles at multiplicity 4 give 250 records standing for 1000 particles.
            count[t] /= m;
        }
    }
    std::uint64_t all = carriedOver.size();
    for (const std::uint64_t c : count)
        all += c;
    logDebug("Writing %llu Particles to file:\n", static_cast<unsigned long long>(all));
    logDebug(" Continued from prev batch: %llu\n", static_cast<unsigned long long>(carriedOver.size()));
    for (std::size_t t = 0; t < types; ++t)
        logDebug(" Type %d, %llu Positions, Multiplicity: %d \n", int(t), static_cast<unsigned long long>(count[t]),
                 int(typeMultiplicities[t]));

    ParticleFile out(file);
    out.open(ParticleFile::writeMode, false);
    // The map covers just the records of the file being written. Carried-over particles are
    // entered again below, so their IDs can still be resolved in the new batch.
    particleIdMap.clear();
    // Works on a copy, so the caller's list keeps its status and time. In the file a positive
    // status becomes 0 and the clock is set to the start of this batch; ID, position and
    // multiplicity stay as they were.
    for (ParticleRecord p : carriedOver) {
        if (p.status > 0)
            p.status = 0;
        p.time = time;
        out.writeParticle(p);
        particleIdMap[std::uint64_t(p.id)] = p.type;
    }
    const double h = domain.voxelLength();
    const double width = domain.getNX() * h;
    const double depth = domain.getNY() * h;
    for (std::size_t t = 0; t < types; ++t) {
        // The free place is judged with the collision radius, while the booking of deposit uses
        // the type's radius.
        const double radius = dist.types[t].collisionRadius;
        for (std::uint64_t k = 0; k < count[t]; ++k) {
            Vec3<double> position;
            bool free = false;
            // Only x and y are random; new particles start on the plane z =
            // initialParticlePosition. If no trial finds a free place, the whole injection ends
            // with the file closed, and particleIdMap then matches the records written so far. A
            // trial count of 0 fails at the first particle.
            for (int trial = 0; trial < particlePositioningTrials && !free; ++trial) {
                position.x = domain.origin.x + randomUnit() * width;
                position.y = domain.origin.y + randomUnit() * depth;
                position.z = initialParticlePosition;
                free = !overlapsBlockedVoxel(position, radius);
            }
            if (!free) {
                out.close();
                return false;
            }
            // The map key below is this signed value widened to 64 bits. The ID 0x80000000 becomes
            // negative and its key 0xffffffff80000000; refineTrajectory widens the track's 32-bit
            // ID the same way, and without that the upper half of the IDs would not be found.
            ParticleRecord p{};
            // The files carry 32-bit IDs widened with their sign.
            p.id = std::int64_t(std::int32_t(std::uint32_t(nextParticleId & 0xffffffffu)));
            ++nextParticleId;
            p.type = std::int32_t(t);
            p.position[0] = position.x;
            p.position[1] = position.y;
            p.position[2] = position.z;
            p.time = time;
            p.status = -1;
            p.multiplicity = particleMultiplicity ? std::int32_t(typeMultiplicities[t]) : 1;
            out.writeParticle(p);
            particleIdMap[std::uint64_t(p.id)] = int(t);
        }
    }
    out.close();
    return true;
}

// Reads the file once and sorts by status: records above 31 are booked into the field with their
// multiplicity, records with status 12 are appended to carriedOver for the next injection, and
// others are passed over. The list is not cleared here, so the caller decides what it holds
// beforehand.
void PleatLifeTimeCmd::updateVolumeFractions(const QString& file, std::vector<ParticleRecord>& carriedOver)
{
    if (!volumeFractionField)
        throw CmdError("No deposit field: the run has not been set up.");
    const std::size_t types = particleDistribution.types.size();
    ParticleFile in(file);
    in.open(ParticleFile::readMode, false);
    ParticleRecord p{};
    while (in.readParticle(p) == 1) {
        // Checked ahead of the table access below, which has no bounds check. Records before the
        // bad one have already been booked when the error is thrown.
        if (p.type < 0 || std::size_t(p.type) >= types) {
            in.close();
            throw FileReadError(fileReadErrorText(
                file, QString("Update volume fractions: found particle with type no %1 (but only %2 types defined)")
                          .arg(p.type)
                          .arg(types)));
        }
        if (p.status > 31)
            volumeFractionField->addParticle({p.position[0], p.position[1], p.position[2]},
                                             particleDistribution.types[std::size_t(p.type)].radius, p.multiplicity);
        else if (p.status == 12)
            carriedOver.push_back(p);
    }
    in.close();
}

void PleatLifeTimeCmd::readCarriedParticles(const QString& file, std::vector<ParticleRecord>& carriedOver) const
{
    readCarriedOverParticles(file, carriedOver);
}

// Log output only. It finds the slices between which the deposit grew from 5 % to 95 % of its
// total, counted from slice 0, and sums the free pore volume there. Both arguments hold one value
// per z slice.
void PleatLifeTimeCmd::logActiveFilterVolume(const std::vector<double>& before, const std::vector<double>& after) const
{
    const std::size_t nz = std::min(before.size(), after.size());
    if (nz == 0)
        return;
    std::vector<double> c(nz, 0.0);
    double running = 0.0;
    for (std::size_t z = 0; z < nz; ++z) {
        running += after[z] - before[z];
        c[z] = running;
    }
    std::size_t zmin = 0;
    std::size_t zmax = nz - 1;
    // Without new deposit the shares are undefined and the whole filter counts.
    if (running != 0.0) {
        // Growth of 0, 2, 6, 1, 1 gives running sums 0, 2, 8, 9, 10 and shares 0, 0.2, 0.8, 0.9,
        // 1. The first share above 0.05 sets zmin = 1 and the first above 0.95 sets zmax = 4, so
        // the loop further down adds slices 1 to 3.
        for (std::size_t z = 0; z < nz; ++z)
            if (c[z] / running > 0.05) {
                zmin = z;
                break;
            }
        for (std::size_t z = 0; z < nz; ++z)
            if (c[z] / running > 0.95) {
                zmax = z;
                break;
            }
    }
    const double h = domain.voxelLength();
    const double area = domain.DomainMode != 0 ? domain.lengths().x * domain.lengths().y
                                               : domain.getNX() * h * domain.getNY() * h;
    // The sum starts with the volume of one entirely open slice; slice zmax itself is not visited
    // by the loop.
    double volume = area * h;
    for (std::size_t z = zmin; z < zmax; ++z) {
        const double pore = structure ? double(structure->sliceCount('Z', std::int64_t(z), 0)) : 0.0;
        const double deposit = volumeFractionField ? volumeFractionField->sliceSum(std::int32_t(z)) : 0.0;
        volume += h * h * h * (pore - deposit);
    }
    logDebug("Active Filter Volume is %g  zmin=%u zmax=%u \n", volume, unsigned(zmin), unsigned(zmax));
}

// Cuts a straight segment where it passes through voxel faces, which are the integer coordinates
// in voxel units. From x = 0.5 to 2.5 over times 0 to 1, the faces x = 1 and x = 2 lie at
// distances 0.5 and 1.5 of a length of 2 and get the times 0.25 and 0.75. The end points are not
// part of the result.
std::vector<PleatLifeTimeCmd::TrackPoint> PleatLifeTimeCmd::voxelCrossings(const std::array<float, 3>& p0,
                                                                           const std::array<float, 3>& p1, double t0,
                                                                           double t1, double tolerance) const
{
    std::vector<TrackPoint> result;
    std::array<float, 3> d{};
    for (std::size_t a = 0; a < 3; ++a)
        d[a] = p1[a] - p0[a];
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Written as a negation so that a length that is not a number is refused along with zero,
    // before it divides.
    if (!(length > 0.0f))
        return result;
    std::array<float, 3> u{};
    for (std::size_t a = 0; a < 3; ++a)
        u[a] = d[a] / length;
    std::vector<double> distances;
    for (std::size_t a = 0; a < 3; ++a) {
        // An axis without movement crosses no face, and its direction component would be a zero
        // divisor.
        if (std::abs(double(d[a])) < tolerance)
            continue;
        if (p1[a] > p0[a]) {
            for (double w = std::ceil(p0[a]); w <= std::floor(p1[a]); w += 1.0)
                distances.push_back((w - p0[a]) / u[a]);
        } else {
            for (double w = std::floor(p0[a]); w >= std::ceil(p1[a]); w -= 1.0)
                distances.push_back((w - p0[a]) / u[a]);
        }
    }
    // The axes were handled one after the other, so their distances must be merged into path
    // order. A path through an edge or corner meets several faces at one distance; one of them is
    // kept.
    std::sort(distances.begin(), distances.end());
    std::vector<double> kept;
    for (const double s : distances)
        if (kept.empty() || s - kept.back() >= tolerance)
            kept.push_back(s);

    const auto pointAt = [&](double s) {
        std::array<float, 3> c{};
        for (std::size_t a = 0; a < 3; ++a)
            c[a] = float(p0[a] + s * u[a]);
        return c;
    };
    const auto distance = [](const std::array<float, 3>& a, const std::array<float, 3>& b) {
        double sum = 0.0;
        for (std::size_t k = 0; k < 3; ++k)
            sum += double(a[k] - b[k]) * double(a[k] - b[k]);
        return std::sqrt(sum);
    };
    std::array<float, 3> previous{};
    for (std::size_t n = 0; n < kept.size(); ++n) {
        const std::array<float, 3> c = pointAt(kept[n]);
        // The first crossing is kept whatever lies before it. A later one is kept only if the
        // voxel between it and the previous crossing has a non-zero porousState.
        bool take = n == 0;
        if (!take) {
            // The midpoint of two neighbouring crossings lies inside the voxel passed through,
            // whereas a crossing itself lies on a face shared by two voxels.
            Vec3<std::int32_t> v{int(std::floor(0.5f * (c[0] + previous[0]))),
                                 int(std::floor(0.5f * (c[1] + previous[1]))),
                                 int(std::floor(0.5f * (c[2] + previous[2])))};
            take = domain.wrapIndex(v) && filterScaleMedia && volumeFractionField
                   && filterScaleMedia->porousState(v.x, v.y, v.z, *volumeFractionField) != 0;
        }
        if (take) {
            TrackPoint q;
            q.position = c;
            q.time = t0 + distance(c, p0) / double(length) * (t1 - t0);
            result.push_back(q);
        }
        // Advances for dropped crossings too; otherwise the next midpoint would span more than one
        // voxel.
        previous = c;
    }
    // A face exactly at an end of the segment was collected as a crossing. It is removed here
    // because refineTrajectory adds the track's own points and would otherwise hold that point
    // twice.
    if (!result.empty() && distance(result.back().position, p1) < tolerance)
        result.pop_back();
    if (!result.empty() && distance(result.front().position, p0) < tolerance)
        result.erase(result.begin());
    return result;
}

// Replaces the track's points by the original ones with the voxel crossings inserted between them,
// in path order. All points then carry the multiplicity of the particle's type, found through
// particleIdMap; an unknown ID gets 1.
void PleatLifeTimeCmd::refineTrajectory(Track& track) const
{
    if (track.points.empty())
        return;
    std::vector<TrackPoint> refined{track.points.front()};
    for (std::size_t i = 1; i < track.points.size(); ++i) {
        const TrackPoint& a = track.points[i - 1];
        const TrackPoint& b = track.points[i];
        const std::vector<TrackPoint> crossings =
            voxelCrossings(a.position, b.position, double(float(a.time)), double(float(b.time)), 1e-15);
        refined.insert(refined.end(), crossings.begin(), crossings.end());
        refined.push_back(b);
    }
    int m = 1;
    if (particleMultiplicity) {
        const auto it = particleIdMap.find(std::uint64_t(std::int64_t(track.id)));
        if (it != particleIdMap.end() && it->second >= 0 && std::size_t(it->second) < typeMultiplicities.size())
            m = int(typeMultiplicities[std::size_t(it->second)]);
    }
    for (TrackPoint& p : refined)
        p.multiplicity = m;
    track.points = std::move(refined);
}

std::uint32_t PleatLifeTimeCmd::freeRoom(const Vec3<std::int32_t>& v, double g) const
{
    const double maximum = resistivityModel->maxFraction(v.x, v.y, v.z, volumeFractionField->materialAt(v.x, v.y, v.z));
    const double room = (maximum - double(volumeFractionField->fraction(v.x, v.y, v.z))) / g;
    // An overfilled voxel has no room: a wrapped count would pour the whole
    // deposit into it.
    if (!(room >= 1.0))
        return 0;
    // Rooms beyond 32 bits are capped, since converting them directly would be undefined.
    return room >= 4294967295.0 ? std::numeric_limits<std::uint32_t>::max() : std::uint32_t(std::trunc(room));
}

// Places count particles by walking back along the track from the given point. At each segment it
// fills the voxel at the segment's midpoint, then that voxel's neighbours, and moves one segment
// further back while particles are left. The radius is in metres here, the track positions in
// voxels.
void PleatLifeTimeCmd::distributeDeposit(double radius, int count, int point, const Track& track)
{
    if (!volumeFractionField || !resistivityModel || count <= 0)
        return;
    const float hf = float(domain.voxelLength());
    const double rho = radius / domain.voxelLength();
    // The share of one voxel that a single particle fills. A radius of 0.1 voxel gives about
    // 0.0042, so a free fraction of 0.5 has room for 119 particles.
    const double g = 4.0 / 3.0 * std::numbers::pi * rho * rho * rho;
    const auto scaled = [&](int q) {
        const std::array<float, 3>& p = track.points[std::size_t(q)].position;
        return std::array<float, 3>{p[0] * hf, p[1] * hf, p[2] * hf};
    };
    std::uint32_t left = std::uint32_t(count);
    int q = point;
    std::array<float, 3> cur = scaled(q);
    while (left > 0) {
        // Point 0 has no segment before it, so the walk ends and what is left is only logged, not
        // booked.
        if (q == 0) {
            logDebug("%d Particle(s) not distributed!\n", int(left));
            return;
        }
        --q;
        const std::array<float, 3> prev = scaled(q);
        Vec3<double> m{double(0.5f * (cur[0] + prev[0])), double(0.5f * (cur[1] + prev[1])),
                       double(0.5f * (cur[2] + prev[2]))};
        // The coordinate conversion gets a copy, so m reaches addParticle unchanged.
        Vec3<double> scratch = m;
        Vec3<std::int32_t> v = domain.toVoxelCoordinates(scratch);
        if (!domain.wrapIndex(v))
            return;
        std::uint32_t room = freeRoom(v, g);
        double lastMaximum = resistivityModel->maxFraction(v.x, v.y, v.z, volumeFractionField->materialAt(v.x, v.y, v.z));
        if (room > left) {
            volumeFractionField->addParticle(m, radius, int(left));
            left = 0;
        } else {
            // With 10 particles left and room for 4, the voxel takes 4. Neighbours with room for 5
            // and 3 then take 5 and 1, and the walk ends. If the room equals what is left, the
            // neighbour loop stops at once.
            volumeFractionField->addParticle(m, radius, int(room));
            left -= room;
            std::vector<Vec3<std::int32_t>> around;
            domain.neighbours(v.x, v.y, v.z, 0, around);
            for (const Vec3<std::int32_t>& w : around) {
                if (left == 0)
                    break;
                const std::uint32_t k = std::min(freeRoom(w, g), left);
                lastMaximum =
                    resistivityModel->maxFraction(w.x, w.y, w.z, volumeFractionField->materialAt(w.x, w.y, w.z));
                // Into the neighbour whose room was counted, so that no
                // voxel is filled past its maximum by its neighbours' share.
                const double h = domain.voxelLength();
                volumeFractionField->addParticle({domain.origin.x + (w.x + 0.5) * h, domain.origin.y + (w.y + 0.5) * h,
                                                  domain.origin.z + (w.z + 0.5) * h},
                                                 radius, int(k));
                left -= k;
            }
        }
        const double now = volumeFractionField->fraction(v.x, v.y, v.z);
        if (now > lastMaximum)
            logDebug("vfNow is %f rmax is %f\n", now, lastMaximum);
        cur = prev;
    }
}

// Interpolates the rate linearly over the absolute speed and extends the first or last segment
// beyond the table. Speeds 1 and 3 with rates 10 and 20 give 15 at speed 2, 7.5 at 0.5 and 25 at
// 4. The speeds must ascend strictly, as their differences divide.
double PleatLifeTimeCmd::lookUpRate(int row, int col, double speed, const Vec3<std::int32_t>& voxel) const
{
    const ParticleType& type = particleDistribution.types.at(std::size_t(row));
    const std::vector<double>& x = type.passThroughTableX.at(std::size_t(col));
    const std::vector<double>& y = type.passThroughTableY.at(std::size_t(col));
    const std::size_t n = y.size();
    if (n == 0)
        throw CmdError(QString("Look Up Table is empty for particle type %1 material %2").arg(row).arg(col));
    // Every slope needs two entries, so a single value is refused even when the speed would match
    // it.
    if (n == 1)
        throw CmdError(QString("Not enought input for Look Up Table for particle type %1 material %2").arg(row).arg(col));
    if (x.size() < n)
        throw std::out_of_range("The look-up table has fewer speeds than values.");
    const double v = std::abs(speed);
    if (v < x[0])
        return y[0] - (y[1] - y[0]) / (x[1] - x[0]) * (x[0] - v);
    if (v == x[0])
        return y[0];
    if (v == x[n - 1])
        return y[n - 1];
    if (v > x[n - 1])
        return y[n - 1] + (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]) * (v - x[n - 1]);
    std::size_t i = 0;
    // Finds the first table speed above v, so that entries i - 1 and i enclose it. A speed that is
    // not a number fails every comparison, runs to the end and raises the error below.
    while (i < x.size() && !(x[i] > v))
        ++i;
    if (i == x.size() || i == 0)
        throw CmdError("speed = " + QString::number(v, 'g', 6) + " not found in the LUT.\n");
    const double value = y[i] - (y[i] - y[i - 1]) / (x[i] - x[i - 1]) * (x[i] - v);
    const bool clogging = type.passThroughModel.at(std::size_t(col)) == PassThroughModel::Clogging;
    return clogging ? value * cloggingFactor(voxel) : value;
}

// Rises with the fill of the voxel, from 1 at the minimum fraction to e, about 2.72, at the
// maximum. With limits 0.1 and 0.5, a fraction of 0.3 lies halfway and gives exp(0.5), about 1.65.
double PleatLifeTimeCmd::cloggingFactor(const Vec3<std::int32_t>& v) const
{
    const int c = volumeFractionField->materialAt(v.x, v.y, v.z);
    const double phi = volumeFractionField->fraction(v.x, v.y, v.z);
    const double lo = resistivityModel->minFraction(v.x, v.y, v.z, c);
    const double hi = resistivityModel->maxFraction(v.x, v.y, v.z, c);
    return std::exp((phi - lo) / (hi - lo));
}

// The chance of passing on over one step, from the rate at the step's mean speed. A rate of 2 over
// a time of 0.1 gives exp(-0.2), about 0.82. Extending the table can yield a negative rate, whose
// exponential exceeds 1; the clamp keeps the result a probability.
double PleatLifeTimeCmd::passProbability(int row, int col, const Vec3<double>& previous, double previousTime,
                                         const Vec3<double>& current, double currentTime,
                                         const Vec3<std::int32_t>& voxel) const
{
    const float dx = float(current.x - previous.x);
    const float dy = float(current.y - previous.y);
    const float dz = float(current.z - previous.z);
    const double d = double(std::sqrt(dx * dx + dy * dy + dz * dz));
    const double dt = currentTime - previousTime;
    const double alpha = lookUpRate(row, col, d / dt, voxel);
    // exp(-alpha/speed * d) written as exp(-alpha dt): the same value, and
    // defined for a particle that stood still.
    return std::clamp(std::exp(-alpha * dt), 0.0, 1.0);
}

}  // namespace tessaro
