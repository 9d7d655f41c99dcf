/*
 * Holds the spheres as parallel arrays and does the geometry on them: start positions, pair
 * forces, moves and the rescaling of the radii to contact. One index addresses the same sphere in
 * all arrays and in settings.alpha. Forces and distance ratios find their partners through the
 * bins of a BinLevel, so the bins must fit the current positions before computeAllForces or
 * rescaleAllLevels runs. Both go through all levels and build up their result from level to level.
 */
#include "tools/generators/spherepacker/SphereSet.h"

#include "tools/generators/spherepacker/BinLevel.h"
#include "tools/generators/spherepacker/PackerSettings.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro::packer {

namespace {

constexpr double kSpherePi = 3.14159265358979323846;

// Walks the 27 bins around sphere i's own bin (x outermost, each axis -1 to
// +1) and calls visit(j, copy of j, shift, fromOwnList) for every entry; the
// copy holds j's position (unshifted), radius and alpha.
template <typename Visit>
void forEachNeighbour(const SphereSet& set, const BinLevel& bins, const double edge[3], std::size_t i, Visit&& visit)
{
    const int n[3] = {bins.nx, bins.ny, bins.nz};
    const int c[3] = {set.binX[i], set.binY[i], set.binZ[i]};
    for (int dx = -1; dx <= 1; ++dx) {
        const int x = c[0] + dx;
        // Bins 1 to n lie in the box; 0 and n + 1 stand for the images beyond its faces. With 10
        // bins and an edge of 1, a sphere in bin 10 looks into bin 11, where a copy held at x =
        // 0.02 is shifted by +1 to 1.02.
        const double sx = x == 0 ? -edge[0] : (x == n[0] + 1 ? edge[0] : 0.0);
        for (int dy = -1; dy <= 1; ++dy) {
            const int y = c[1] + dy;
            const double sy = y == 0 ? -edge[1] : (y == n[1] + 1 ? edge[1] : 0.0);
            for (int dz = -1; dz <= 1; ++dz) {
                const int z = c[2] + dz;
                const double sz = z == 0 ? -edge[2] : (z == n[2] + 1 ? edge[2] : 0.0);
                const Vec3<double> shift(sx, sy, sz);
                const int b = bins.index(x, y, z);
                std::size_t k = bins.ownFirst(b);
                for (const std::int32_t j : bins.own(b))
                    visit(static_cast<std::size_t>(j), bins.ownCopies[k++], shift, true);
                k = bins.otherFirst(b);
                for (const std::int32_t j : bins.other(b))
                    visit(static_cast<std::size_t>(j), bins.otherCopies[k++], shift, false);
            }
        }
    }
}

} // namespace

void SphereSet::allocate(std::uint32_t n)
{
    count = n;
    positions.assign(n, {});
    radii.assign(n, 0.0);
    materials.assign(n, 0);
    forces.assign(n, {});
    binIndex.assign(n, 0);
    binX.assign(n, 0);
    binY.assign(n, 0);
    binZ.assign(n, 0);
    level.assign(n, 0);
    // Starts at 1 and is multiplied by each factor that minDistanceRatio applies to the radii.
    bScale = 1.0;
}

void SphereSet::release()
{
    *this = SphereSet();
}

double SphereSet::maxRadius() const
{
    double r = 0.0;
    for (const double v : radii)
        r = std::max(r, v);
    return r;
}

double SphereSet::totalVolume() const
{
    double sum = 0.0;
    for (const double r : radii)
        sum += r * r * r;
    return 4.0 / 3.0 * kSpherePi * sum;
}

double SphereSet::smallestLength(const PackerSettings& settings) const
{
    double s = std::min({settings.boxX, settings.boxY, settings.boxZ});
    for (const double r : radii)
        s = std::min(s, r);
    return s;
}

void SphereSet::assignLevels(const PackerSettings& settings)
{
    const auto& t = settings.thresholds;
    const int levels = settings.levels;
    for (std::uint32_t i = 0; i < count; ++i) {
        const double r = radii[i];
        int k = 0;
        // levels == 1 is tested before t[1] is read, because thresholds then has a single entry.
        if (!(r >= t[0] || levels == 1 || r >= t[1])) {
            k = 1;
            for (;;) {
                // The last level also takes the radii below the last threshold, so k does not run
                // past the thresholds.
                if (k >= levels - 1)
                    break;
                ++k;
                if (!(t[static_cast<std::size_t>(k)] > r))
                    break;
            }
        }
        if (k < 0 || k > levels - 1)
            logDebug("wrong index \n");
        level[i] = k;
    }
}

// Adds the share of one level to forces without clearing them; computeAllForces clears them once
// before the first level. A pair acts on both partners with opposite signs.
void SphereSet::computeForces(const PackerSettings& settings, const BinLevel& bins)
{
    const double edge[3] = {settings.boxX, settings.boxY, settings.boxZ};
    const double range = settings.forceRange;
    const auto& alpha = settings.alpha;
    for (std::size_t i = 0; i < count; ++i) {
        if (level[i] != bins.level)
            continue;
        const Vec3<double> pi = positions[i];
        const double ri = radii[i];
        const double ai = alpha[i];
        forEachNeighbour(*this, bins, edge, i, [&](std::size_t j, const BinLevel::Copy& q, const Vec3<double>& shift,
                                                   bool own) {
            // Two spheres in the own lists find each other, so only the one with the smaller index
            // handles the pair. This also drops j == i, the sphere itself and its own periodic
            // images.
            if (own && j <= i)
                return;
            const double dx = pi.x - (q.x + shift.x);
            const double dy = pi.y - (q.y + shift.y);
            const double dz = pi.z - (q.z + shift.z);
            const double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
            // Coincident centres have no direction to push in, and dist is a divisor below.
            if (dist == 0.0)
                return;
            // Overlap counts as contact: a distance of 0.15 between two radii of 0.1 gives 0, not
            // -0.05.
            const double gap = std::max(0.0, dist - (ri + q.radius));
            if (gap > range)
                return;
            // Repulsion of at most 1 at contact, falling linearly to 0 at the
            // force range and the faster the larger alpha is.
            const double f = -(range - gap) / range * std::exp(-(ai + q.alpha) / 2.0 * gap) / dist;
            // f is negative and already divided by dist, so -f * (dx, dy, dz) points from j to i.
            // With a range of 0.1, a gap of 0.05 and both alphas at 8 the strength is 0.5 *
            // exp(-0.4), about 0.34.
            forces[i].x -= f * dx;
            forces[i].y -= f * dy;
            forces[i].z -= f * dz;
            forces[j].x += f * dx;
            forces[j].y += f * dy;
            forces[j].z += f * dz;
        });
    }
}

// Lowers running to the smallest ratio of centre distance to radius sum on this level. Scaling by
// it makes the tightest pair just touch: 0.16 over 0.1 + 0.1 gives 0.8, and the radii become 0.08.
// A ratio above 1 lets the spheres grow.
void SphereSet::minDistanceRatio(const PackerSettings& settings, const BinLevel& bins, double& running, bool rescale)
{
    if (count < 2)
        return;
    const double edge[3] = {settings.boxX, settings.boxY, settings.boxZ};
    for (std::size_t i = 0; i < count; ++i) {
        if (level[i] != bins.level)
            continue;
        const Vec3<double> pi = positions[i];
        const double ri = radii[i];
        forEachNeighbour(*this, bins, edge, i, [&](std::size_t j, const BinLevel::Copy& q, const Vec3<double>& shift,
                                                   bool own) {
            if (own && j >= i)
                return;
            const double dx = pi.x - (q.x + shift.x);
            const double dy = pi.y - (q.y + shift.y);
            const double dz = pi.z - (q.z + shift.z);
            running = std::min(running, std::sqrt(dx * dx + dy * dy + dz * dz) / (ri + q.radius));
        });
    }
    // If running still has its start value, no pair was met and the radii stay as they are.
    if (rescale && running < std::numeric_limits<double>::max()) {
        for (double& r : radii)
            r *= running;
        bScale *= running;
    }
}

void SphereSet::move(PackerSettings& settings, double step)
{
    const bool track = settings.writeTrajectory && settings.pathSinceRecord.size() == count;
    for (std::uint32_t i = 0; i < count; ++i) {
        for (int a = 0; a < 3; ++a) {
            double& v = positions[i][a];
            v += step * forces[i][a];
            // The wrap adds or takes off a single edge, so a displacement has to stay below one
            // edge. With an edge of 1, 0.98 + 0.05 becomes 0.03.
            const double e = settings.edge(a);
            if (v < 0.0)
                v += e;
            else if (v > e)
                v -= e;
        }
        if (track) {
            const auto& f = forces[i];
            settings.pathSinceRecord[i] += step * std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
        }
    }
}

bool SphereSet::overlapsAny(const PackerSettings& settings, const std::vector<std::int32_t>& candidates,
                            std::int32_t sphere, double margin) const
{
    const auto i = static_cast<std::size_t>(sphere);
    for (const std::int32_t c : candidates) {
        if (c == sphere)
            continue;
        const auto j = static_cast<std::size_t>(c);
        double d2 = 0.0;
        for (int a = 0; a < 3; ++a) {
            // Minimum image on every axis, z included: the settling treats a
            // sphere through the top face as an obstacle at the floor.
            double d = positions[i][a] - positions[j][a];
            // With an edge of 1, positions 0.95 and 0.05 differ by 0.9, which becomes -0.1, the
            // short way through the face.
            const double e = settings.edge(a);
            if (d < -e / 2.0)
                d += e;
            else if (d > e / 2.0)
                d -= e;
            d2 += d * d;
        }
        const double reach = radii[i] + radii[j] + margin;
        if (d2 <= reach * reach)
            return true;
    }
    return false;
}

void SphereSet::dump() const
{
    for (std::uint32_t i = 0; i < count; ++i) {
        logDebug("%ld %.6f %.6f %.6f, %.6f, %.6f %.6f %.6f %d %d %d %d %d\n", static_cast<long>(i), positions[i].x,
                 positions[i].y, positions[i].z, radii[i], forces[i].x, forces[i].y, forces[i].z, binX[i], binY[i],
                 binZ[i], binIndex[i], level[i]);
    }
}

void initSphereSet(SphereSet& set, PackerSettings& s)
{
    if (s.sphereCount < 0)
        logError("RozoDezovaz error: the number of spheres %d is negative!\n", s.sphereCount);
    set.allocate(static_cast<std::uint32_t>(s.sphereCount));
    logDebug("number of spheres = %ld\n", static_cast<long>(set.count));
    s.alpha.resize(set.count, 0.0);
    if (s.restart) {
        restoreSphereSet(set, s);
    } else {
        for (std::uint32_t i = 0; i < set.count; ++i) {
            const int j = s.classes.classOf(i);
            // The run checked that the classes hold exactly N spheres.
            const auto cls = static_cast<std::size_t>(std::max(j, 0));
            set.radii[i] = s.classes.diameter[cls] / 2.0;
            set.materials[i] = s.classes.material[cls];
            for (int a = 0; a < 3; ++a) {
                // One draw per axis in each mode, three per sphere. Changing their number or order
                // gives other start positions for the same seed.
                const double u = randomUnit();
                const double e = s.edge(a);
                double v = u * e;
                if (s.packMode != 0) {
                    // Outside pack mode 0 the spheres start in a layer dmax thick around boxZ -
                    // dmax: a boxZ of 10 and a dmax of 2 give z from 7 to 9. x and y stay within
                    // half a voxel of the box centre unless randomStart spreads them over the
                    // whole box.
                    if (a == 2)
                        v = (u - 0.5) * s.dmax + (s.boxZ - s.dmax);
                    else if (!s.randomStart)
                        v = (u - 0.5) * s.voxelLength + e / 2.0;
                }
                set.positions[i][a] = v;
            }
            // With force control smaller spheres get a larger alpha: a diameter of dmax gives 8,
            // half of dmax gives 16.
            s.alpha[i] = s.forceControl ? 8.0 * s.dmax / (2.0 * set.radii[i]) : 8.0;
        }
    }
    for (auto& f : set.forces)
        f = {};
}

void computeAllForces(std::vector<BinLevel>& levels, SphereSet& set, const PackerSettings& settings)
{
    for (auto& f : set.forces)
        f = {};
    for (auto k = levels.size(); k-- > 0;)
        set.computeForces(settings, levels[k]);
}

bool rescaleAllLevels(std::vector<BinLevel>& levels, SphereSet& set, const PackerSettings& settings)
{
    double running = std::numeric_limits<double>::max();
    // Level 0 comes last and alone rescales, when running holds the minimum over all levels.
    // Scaling earlier would measure the remaining levels with changed radii.
    for (auto k = levels.size(); k-- > 0;)
        set.minDistanceRatio(settings, levels[k], running, k == 0);
    return running < std::numeric_limits<double>::max();
}

} // namespace tessaro::packer
