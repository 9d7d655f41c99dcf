/*
 * Bends the project's fibres onto a voxel mask, using a potential between 0 and 1 inside the mask
 * as the measure of height. takeFibres must run first: it copies fibres, ids and densities and
 * measures the start grammage; runFibers then solves or loads the potential, lays each fibre on a
 * random level and runs one or more trials that may shift, lift, vary and thin it, keeping the
 * trial with the smallest error. Most steps take a point list, change it and write it back through
 * setFiberPoints. Walks run in coordinates wrapped into the domain, and their displacement is
 * applied to the unwrapped point. Fibres, ids, levels and deviations are parallel lists, so their
 * order must not change.
 */
#include "generators/paper/commands/PatternMaskCmd2.h"

#include "app/commands/CmdError.h"
#include "app/core/TS.h"
#include "core/startup/NumberOfThreads.h"
#include "core/text/TextFormat.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "solverrun/solvers/HeatSolver.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/fields/TufFieldLoader.h"
#include "structure/fields/VolumeField.h"
#include "structure/fields/VolumeFieldLoad.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/materials/DensityProperty.h"
#include "structure/materials/PropertyMapAccess.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "generators/objectgenerators/GenerationFunctions.h"
#include "structure/grid/VG.h"
#include "structure/grid/ops/VGOperations.h"
#include "structure/objects/Domain.h"
#include "structure/voxelizer/Voxelizer.h"
#include "modules/statistics/mass/MassStatistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro {

namespace maskfibres {

using V3 = Vec3<double>;

V3 add(const V3& a, const V3& b) { return V3(a.x + b.x, a.y + b.y, a.z + b.z); }
V3 sub(const V3& a, const V3& b) { return V3(a.x - b.x, a.y - b.y, a.z - b.z); }
V3 mul(const V3& a, double s) { return V3(a.x * s, a.y * s, a.z * s); }
double norm(const V3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
// A vector of length zero comes back as zero instead of being divided by zero. Callers rely on
// this: where the field has no slope, the march simply makes no progress.
V3 unit(const V3& a)
{
    const double n = norm(a);
    return n > 0.0 ? mul(a, 1.0 / n) : V3(0, 0, 0);
}

// Indices outside the field read the nearest border voxel; nothing is wrapped here. x runs
// fastest, then y, then z: with nx = 10 and ny = 5, voxel (2,3,1) is value (1 * 5 + 3) * 10 + 2 =
// 82.
float fieldAt(const VolumeField& f, std::int64_t x, std::int64_t y, std::int64_t z)
{
    x = std::clamp<std::int64_t>(x, 0, f.nx - 1);
    y = std::clamp<std::int64_t>(y, 0, f.ny - 1);
    z = std::clamp<std::int64_t>(z, 0, f.nz - 1);
    return f.values[std::size_t((z * f.ny + y) * f.nx + x)];
}

int threads()
{
    return std::clamp(getNumberOfThreads(), 1, Voxelizer::maxThreads);
}

// A march or walk covers the grid height twice at most: beyond that the
// field has no path to the level.
int stepBound(const VG& mask)
{
    // A mask of 50 slices allows 100 steps, and one without slices still allows 2.
    return 2 * std::max(1, mask.nz());
}

}  // namespace maskfibres

using namespace maskfibres;

// An object that is not a chain yields an empty list, which the callers in runFibers take as the
// sign to skip it. fiberPoints differs in just this case.
std::vector<Vec3<double>> generalFiberPoints(const BaseTAD& object)
{
    if (const auto* chain = dynamic_cast<const FiberChainTAD*>(&object))
        return chain->getPoints();
    return {};
}

std::vector<Vec3<double>> fiberPoints(const BaseTAD& object)
{
    if (const auto* chain = dynamic_cast<const FiberChainTAD*>(&object))
        return chain->getPoints();
    // An object without a chain counts as one point at its position, so that height averages work
    // for it too.
    return {object.position()};
}

void setObjectPoints(BaseTAD& object, const std::vector<Vec3<double>>& points)
{
    if (dynamic_cast<FiberChainTAD*>(&object)) {
        PatternMaskCmd2::setFiberPoints(object, points);
        return;
    }
    if (points.empty())
        return;
    // An object without a chain has one position to give, so it is moved until that position meets
    // the first point; further points are ignored.
    const V3 at = object.position();
    object.translate(sub(points[0], at));
}

double meanFiberHeight(const BaseTAD& object)
{
    return meanHeight(fiberPoints(object));
}

// The plain average over the points, not weighted by segment length: heights 1, 2 and 6 give 3
// however far apart the points lie. An empty list gives 0.
double meanHeight(const std::vector<Vec3<double>>& points)
{
    if (points.empty())
        return 0.0;
    double sum = 0.0;
    for (const V3& p : points)
        sum += p.z;
    return sum / double(points.size());
}

// n points bound n - 1 segments, hence the divisor. Points at 0, 1 and 4 along a line give (1 + 3)
// / 2 = 2. Fewer than two points have no segment and give 0, which splitLongSegments recognises
// and refuses to split by.
double meanSegmentLength(const std::vector<Vec3<double>>& points)
{
    if (points.size() < 2)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        sum += norm(sub(points[i + 1], points[i]));
    return sum / double(points.size() - 1);
}

// Signed heights above or below the fibre's own mean, one entry per point in the same order.
// Heights 1, 2 and 6 become -2, -1 and 3. liftPoints later walks these distances, so whoever
// inserts a point must insert an entry here as well.
std::vector<double> heightDeviations(const std::vector<Vec3<double>>& points)
{
    const double mean = meanHeight(points);
    std::vector<double> d;
    d.reserve(points.size());
    for (const V3& p : points)
        d.push_back(p.z - mean);
    return d;
}

// Runs the solver twice on one settings object, first for the memory estimate and then for the
// solution. False means that the estimate exceeds the free memory. The potential itself is not
// returned: runFibers reads it from the file named after the folder and base name set here.
bool PatternMaskCmd2::computePotential(VG& mask)
{
    logDebug("compute electrical potential.\n");
    TS& core = TS::instance();
    HeatSolver solver;
    solver.setEquation(HeatSolver::POTENTIAL);
    // Mask value 0 conducts a million times less than values 1 and 2 (0.001 against 1000). Nearly
    // the whole drop from 0 to 1 therefore falls into value 0, and the two other regions stay
    // almost constant, which is what levelAt and the anchoring in readPotentialField assume.
    solver.conductivities[0].setIsotropic(0.001);
    solver.conductivities[1].setIsotropic(1000.0);
    solver.conductivities[2].setIsotropic(1000.0);
    solver.u0 = 0.0;
    solver.u1 = 1.0;
    // Axis 2 is z, so the potential grows through the thickness and can serve as a height.
    solver.direction = 2;
    solver.stoppingCriterionType = 0;
    solver.stoppingTolerance = 0.001;
    solver.stoppingErrorBound = 0.001;
    // Of the stopping rules, the tolerance is the one switched on. The error bound, iteration
    // count and run time carry values too, but their switches are off.
    solver.useTolerance = true;
    solver.useErrorBound = false;
    solver.useMaxIterations = false;
    solver.useMaxTime = false;
    solver.maxIterations = 100000;
    solver.maxRunTimeHours = 240;
    solver.restartSaveIntervalHours = 240;
    solver.numberOfCheckPoints = 2;
    solver.mirrorDomain = false;
    solver.writeJumps = false;
    solver.writeFlux = false;
    solver.structure = &mask;
    solver.voxelLength = m_voxelLength;
    solver.materials = core.getConstituentMaterials();
    solver.parallel = m_parallel;
    const QString folder = getResultName().isEmpty() ? core.getProjectFolder() : getResultFolder();
    // The fallback name has to agree with the 'Mask2.hht' that runFibers opens when no result name
    // is set.
    const QString base = getResultName().isEmpty() ? QStringLiteral("Mask2") : getResultName();
    solver.projectFolder = folder;
    solver.baseName = base;

    // The estimate has to come first, because the check below reads memoryEstimate and its unit
    // from the same object. After that the flag alone changes, so both runs describe the same
    // problem.
    solver.estimateOnly = true;
    Solver::runConductivity(solver);
    const double freeKB = double(availableMemoryKB());
    double needKB = 0.0;
    const bool sufficient = potentialFitsInMemory(solver.memoryEstimate, solver.memoryEstimateUnit, freeKB, needKB);
    logDebug("memory estimate: (need,free) = (%lf,%lf).\n", needKB, freeKB);
    if (!sufficient)
        return false;
    solver.estimateOnly = false;
    Solver::runConductivity(solver);
    return true;
}

// Converts the estimate to KB, hands it back through needKB for the log and compares it with the
// free memory. An estimate of 2 GB becomes 2 * 1048576 = 2097152 KB. A unit other than MB or GB is
// taken as KB.
bool PatternMaskCmd2::potentialFitsInMemory(double estimate, const QString& unit, double freeKB, double& needKB)
{
    // The estimate's unit is the solver's; the free memory is always in KB.
    needKB = estimate;
    if (unit == QLatin1String("MB"))
        needKB *= 1024.0;
    else if (unit == QLatin1String("GB"))
        needKB *= 1048576.0;
    // An estimate that equals the free memory still fits.
    return !(needKB > freeKB);
}

// Returns the point relative to the domain's origin, with each axis of positive length folded into
// [0, length). With origin 10 and length 5, a coordinate of 22 gives floor(12 / 5) = 2 periods, so
// 22 - 10 = 12 and finally 2. z is folded like x and y, whatever the domain's periodic flags say.
Vec3<double> PatternMaskCmd2::wrapIntoDomain(Vec3<double> p, const Domain& domain)
{
    const V3 l = domain.lengths();
    for (int a = 0; a < 3; ++a) {
        const double o = domain.origin[a], len = l[a];
        if (len > 0.0) {
            // A point far outside would take many subtractions; floor does the same.
            p[a] -= std::floor((p[a] - o) / len) * len;
            // Rounding can leave the result exactly on the upper end, which would index one voxel
            // past the last; it is the same place as the lower end.
            if (p[a] >= o + len)
                p[a] -= len;
        }
        p[a] -= o;
    }
    return p;
}

// x and y repeat, so they are wrapped into the mask; z is passed on as it is, so that callers can
// notice a point above the top slice. The input must be relative to the domain's origin, the voxel
// length must not be 0 and the mask must have voxels in x and y.
std::array<int, 3> PatternMaskCmd2::voxelIndex(const Vec3<double>& local, double voxelLength, const VG& mask)
{
    int ix = int(local.x / voxelLength) % mask.nx();
    int iy = int(local.y / voxelLength) % mask.ny();
    // The C++ remainder keeps the sign of the dividend: with 10 voxels, index -3 leaves -3 and
    // becomes 7 here.
    if (ix < 0)
        ix += mask.nx();
    if (iy < 0)
        iy += mask.ny();
    return {ix, iy, int(local.z / voxelLength)};
}

// The potential a walk should see at a voxel. The fixed regions return exactly 0.0 or 1.0 instead
// of the solver's nearly constant values, because moveToLevel compares with these numbers for
// equality.
double PatternMaskCmd2::levelAt(const std::array<int, 3>& idx, const VolumeField& potential, const VG& mask)
{
    const int x = std::clamp(idx[0], 0, mask.nx() - 1), y = std::clamp(idx[1], 0, mask.ny() - 1);
    const int z = std::clamp(idx[2], 0, mask.nz() - 1);
    // This test comes before the mask values: in the top slice even a voxel of value 1 stands at
    // 1.
    if (z == mask.nz() - 1)
        return 1.0;
    const int m = mask.get(x, y, z);
    if (m == 1)
        return 0.0;
    if (m == 2)
        return 1.0;
    return fieldAt(potential, idx[0], idx[1], idx[2]);
}

// Returns the direction in which the potential grows, as a unit vector, or zero where the field is
// flat as far as the search reaches. The sample distance e widens until a difference shows up, so
// a point inside a constant region still finds its way out. The differences are not divided by the
// distance, since just the direction is used.
Vec3<double> PatternMaskCmd2::potentialGradient(const std::array<int, 3>& idx, const Domain& domain,
                                                const VolumeField& potential, int mode)
{
    const std::int64_t n[3] = {domain.getNX(), domain.getNY(), domain.getNZ()};
    const std::int64_t nf[3] = {potential.nx, potential.ny, potential.nz};
    std::int64_t own[3];
    // The index may lie above the field, because voxelIndex leaves z open, so the voxel's own
    // position is clamped before it serves as the centre of the samples.
    for (int a = 0; a < 3; ++a)
        own[a] = std::clamp<std::int64_t>(idx[std::size_t(a)], 0, std::max<std::int64_t>(nf[a] - 1, 0));
    // Past the largest extent every neighbour is the voxel itself.
    const std::int64_t last = std::max({n[0], n[1], n[2], nf[0], nf[1], nf[2], std::int64_t(1)});
    V3 g(0, 0, 0);
    for (std::int64_t e = 1; e <= last; ++e) {
        for (int a = 0; a < 3; ++a) {
            const std::int64_t i = idx[std::size_t(a)];
            // A neighbour outside the domain is replaced by the voxel itself, which makes the
            // difference one-sided. With i = 2 and e = 3, lo stays 2 and hi becomes 5.
            std::int64_t lo = i - e >= 0 ? i - e : i;
            std::int64_t hi = i + e <= n[a] - 1 ? i + e : i;
            // The domain can be taller than the field, since shape variations change its slice
            // count; a neighbour valid in the domain must therefore be clamped to the field as
            // well.
            lo = std::clamp<std::int64_t>(lo, 0, std::max<std::int64_t>(nf[a] - 1, 0));
            hi = std::clamp<std::int64_t>(hi, 0, std::max<std::int64_t>(nf[a] - 1, 0));
            std::int64_t p[3] = {own[0], own[1], own[2]}, m[3] = {own[0], own[1], own[2]};
            p[a] = hi;
            m[a] = lo;
            g[a] = double(fieldAt(potential, p[0], p[1], p[2])) - double(fieldAt(potential, m[0], m[1], m[2]));
        }
        // Mode 0 stops at the first difference on any axis. Mode 1 serves levelTangent, which
        // needs a horizontal part: a purely vertical slope keeps the search going until e reaches
        // 25, and whatever was found there is returned.
        if (mode == 0 ? (g.x != 0.0 || g.y != 0.0 || g.z != 0.0) : (g.x != 0.0 || g.y != 0.0 || e >= 25))
            break;
    }
    return unit(g);
}

// Sends each point to the bottom of the grid and marches it up the gradient, one voxel length per
// step, until the potential is at least the level. The point's own height is lost on the way,
// which is why runFibers stores the deviations first. A level of 0 leaves the point at the bottom.
std::vector<Vec3<double>> PatternMaskCmd2::projectToLevel(std::vector<Vec3<double>> points, const Domain& domain,
                                                          const VolumeField& potential, const VG& mask,
                                                          double level) const
{
    const double v = m_voxelLength;
    const int bound = stepBound(mask);
    std::vector<V3> out;
    out.reserve(points.size());
    for (const V3& p : points) {
        const V3 q = wrapIntoDomain(p, domain);
        V3 m(q.x, q.y, 0.0);
        std::array<int, 3> idx = voxelIndex(m, v, mask);
        if (level > 0.0) {
            for (int step = 0; step < bound; ++step) {
                m = add(m, mul(potentialGradient(idx, domain, potential, 0), v));
                // A march that falls below the grid continues from its bottom.
                m.z = std::max(m.z, 0.0);
                idx = voxelIndex(m, v, mask);
                // At or above the top slice the potential counts as 1, so a march that leaves the
                // field ends there for a level up to 1.
                const double reached = idx[2] >= mask.nz() - 1 ? 1.0 : levelAt(idx, potential, mask);
                // The step that reaches the level is kept: with 0.1, 0.3 and 0.5 on the way, level
                // 0.4 ends at 0.5. The point may thus lie up to one step beyond the level surface.
                if (!(level > reached))
                    break;
            }
        }
        // Adding the displacement to the unwrapped point keeps a fibre that crosses the domain's
        // border in one piece. The height is absolute instead, measured from the domain's floor.
        out.emplace_back(p.x + (m.x - q.x), p.y + (m.y - q.y), domain.origin.z + m.z);
    }
    return out;
}

// Gives the fibres back the height profile they had before projection: each point walks along the
// gradient by its own deviation, up for positive and down for negative values. The path follows
// the field, so on a slope the fibre moves sideways as well. Points beyond the end of heights
// count as deviation 0 and stay.
std::vector<Vec3<double>> PatternMaskCmd2::liftPoints(const std::vector<Vec3<double>>& points, const Domain& domain,
                                                      const VolumeField& potential, const VG& mask,
                                                      const std::vector<double>& heights) const
{
    const double v = m_voxelLength;
    std::vector<V3> out;
    out.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const V3& p = points[i];
        const V3 q = wrapIntoDomain(p, domain);
        const double d = i < heights.size() ? heights[i] : 0.0;
        V3 m = q;
        // One step per voxel length of |d|, at least one: the walk is
        // bounded by the height itself.
        if (d != 0.0 && v > 0.0) {
            const double sign = d > 0.0 ? 1.0 : -1.0;
            std::array<int, 3> idx = voxelIndex(m, v, mask);
            double walked = 0.0;
            do {
                m = add(m, mul(potentialGradient(idx, domain, potential, 0), v * sign));
                // Below the grid the fibre would leave the structure.
                m.z = std::max(m.z, 0.0);
                idx = voxelIndex(m, v, mask);
                // Whole steps are walked, so the distance is rounded up: a deviation of 2.5 with a
                // voxel length of 1 takes three steps.
                walked += v;
            } while (walked < std::fabs(d));
        }
        out.emplace_back(p.x + (m.x - q.x), p.y + (m.y - q.y), domain.origin.z + m.z);
    }
    return out;
}

// Walks a local point up or down the gradient until its voxel reaches the target, and changes it
// in place. The caller passes the level the point has now, because its comparison with the target
// picks the direction. x and y may leave the cell during the walk, as voxelIndex wraps them. If
// the step bound runs out, the point stays where the last step put it.
void PatternMaskCmd2::moveToLevel(Vec3<double>& local, double current, double target, const Domain& domain,
                                  const VolumeField& potential, const VG& mask) const
{
    if (current == target)
        return;
    const bool up = current < target;
    const double v = m_voxelLength;
    const int bound = stepBound(mask);
    for (int step = 0; step < bound; ++step) {
        const std::array<int, 3> idx = voxelIndex(local, v, mask);
        const V3 g = potentialGradient(idx, domain, potential, 0);
        V3 next = add(local, mul(g, up ? v : -v));
        next.z = std::max(next.z, 0.0);
        const std::array<int, 3> at = voxelIndex(next, v, mask);
        // The voxel's potential: the top slice and mask value 2 stand at 1,
        // mask value 1 at 0, whatever the file holds there. A walk that
        // reaches the end of the field stops short of it.
        const double reached = levelAt(at, potential, mask);
        // This test stands before the step is accepted, so the point keeps its last place in front
        // of the fixed region. Going up through 0.7 and 0.9 towards 0.95, a next voxel at exactly
        // 1 ends the walk at 0.9.
        if (up ? reached == 1.0 : reached == 0.0)
            return;
        // The step is taken before the target is compared, so the point that first reaches or
        // passes the target is the result.
        local = next;
        if (up ? reached >= target : reached <= target)
            return;
    }
}

void PatternMaskCmd2::setFiberPoints(BaseTAD& fibre, const std::vector<Vec3<double>>& points)
{
    auto* chain = dynamic_cast<FiberChainTAD*>(&fibre);
    if (!chain)
        return;
    // The order matters: orientations and joint planes are derived from the points and have to be
    // renewed after them. Objects that are not chains are left as they are.
    chain->setPoints(points);
    chain->updateOrientations();
    chain->updateJointPlanes();
}

// Splits a segment at its middle, but first moves the middle onto the fibre's level. Halving a
// chord over curved ground would otherwise leave the new point off the level surface. The walk
// runs in wrapped coordinates, and its displacement is then added to the unwrapped middle.
void PatternMaskCmd2::insertLevelMidpoint(GeneralFiberTAD& fibre, int segment, const Vec3<double>& start,
                                          const Vec3<double>& end, const Domain& domain, const VolumeField& potential,
                                          const VG& mask, double level) const
{
    const V3 mid = mul(add(start, end), 0.5);
    V3 local = wrapIntoDomain(mid, domain);
    const V3 before = local;
    const double current = levelAt(voxelIndex(local, m_voxelLength, mask), potential, mask);
    moveToLevel(local, current, level, domain, potential, mask);
    fibre.splitSegment(segment, add(mid, sub(local, before)));
}

// Takes over the fibre and returns either a refined copy or the untouched original. Projection
// stretches a fibre over steep ground; segments at least twice the given mean length are halved
// until none is left. deviations is replaced on success alone, so fibre and deviations stay in
// step on each way out.
std::unique_ptr<BaseTAD> PatternMaskCmd2::splitLongSegments(std::unique_ptr<BaseTAD> fibre, double meanLength,
                                                            const Domain& domain, const VolumeField& potential,
                                                            const VG& mask, double level,
                                                            std::vector<double>& deviations) const
{
    if (!dynamic_cast<GeneralFiberTAD*>(fibre.get()))
        return fibre;
    std::unique_ptr<BaseTAD> copy = fibre->clone();
    auto& general = static_cast<GeneralFiberTAD&>(*copy);
    std::vector<double> d = deviations;
    const std::size_t n = generalFiberPoints(*fibre).size();
    // Moving a midpoint onto the level can make the halves longer than half the chord, so the
    // splitting need not end by itself. A fibre of 8 points is given up once a pass starts with
    // 80.
    const std::size_t limit = 10 * n;
    // A zero mean length would split forever; such a fibre keeps its points.
    if (!(meanLength > 0.0))
        return fibre;
    for (;;) {
        const std::vector<V3> p = generalFiberPoints(general);
        bool inserted = false;
        // From back to front: an insertion shifts the later indices alone, so the ones still to
        // visit match the snapshot p.
        for (int i = int(p.size()) - 2; i >= 0; --i) {
            if (norm(sub(p[std::size_t(i) + 1], p[std::size_t(i)])) >= 2.0 * meanLength) {
                insertLevelMidpoint(general, i, p[std::size_t(i)], p[std::size_t(i) + 1], domain, potential, mask,
                                    level);
                if (std::size_t(i) + 1 < d.size())
                    d.insert(d.begin() + i + 1, 0.5 * (d[std::size_t(i)] + d[std::size_t(i) + 1]));
                inserted = true;
            }
        }
        if (p.size() >= limit) {
            logDebug("   - split failed! number of points: %lu (%d).\n", (unsigned long)p.size(), int(n));
            return fibre;
        }
        // A pass without a split proves that no segment is too long, so copy and deviations are
        // handed over together.
        if (!inserted) {
            deviations = std::move(d);
            return copy;
        }
    }
}

// Measures how much of the space outside the mask's solid the fibres fill, on a copy that leaves
// the mask unchanged. The fibres are written as value 4, apart from the mask's 0, 1 and 2, and the
// share is 4 / (0 + 4): 100 fibre voxels beside 300 empty ones give 0.25. total covers the whole
// grid. The returned region means stay 0 unless redistribution is on.
std::array<double, 3> PatternMaskCmd2::measureFiberSVF(const VG& mask, const Domain& domain,
                                                       const std::vector<std::unique_ptr<BaseTAD>>& fibres,
                                                       double& total) const
{
    VG grid(mask);
    const int dx = domain.getNX() - grid.nx(), dy = domain.getNY() - grid.ny(), dz = domain.getNZ() - grid.nz();
    // A taller fibre domain alone (varied tufts over one cell) enlarges the
    // copy too: the fibres are voxelized into it on the domain's counts.
    if (dx > 0 || dy > 0 || dz > 0) {
        logDebug("Enlarge mask geometry: (%d,%d,%d).\n", dx, dy, dz);
        VGOperations(true).extendPeriodically(&grid, 0, std::max(dx, 0), 0, std::max(dy, 0), 0, std::max(dz, 0));
    }
    {
        Voxelizer voxelizer(&grid, nullptr, &domain, threads());
        for (std::size_t i = 0; i < fibres.size(); ++i)
            voxelizer.addToVG(fibres[i].get(), 4, std::int32_t(i + 1));
    }
    // The statistics are gathered when all fibres are in, because the volume fractions below have
    // to include them.
    grid.gatherStatistics();
    std::array<double, 3> regions{0.0, 0.0, 0.0};
    const int nz = grid.nz();
    if (m_bwRedistribution && nz > 0) {
        std::vector<double> share(std::size_t(nz), 0.0);
        for (int z = 0; z < nz; ++z) {
            std::uint64_t c0 = 0, c4 = 0;
            for (int y = 0; y < grid.ny(); ++y)
                for (int x = 0; x < grid.nx(); ++x) {
                    const int m = grid.get(x, y, z);
                    c0 += m == 0;
                    c4 += m == 4;
                }
            // A slice without voxels of value 0 or 4 keeps the share 0 and still counts in its
            // region's mean.
            if (c0 + c4 != 0)
                share[std::size_t(z)] = double(c4) / double(c0 + c4);
        }
        const int h1 = std::clamp(int(std::round(m_heightRegion1 / m_voxelLength)), 0, nz - 1);
        // The lower clamp is h1, so region 2 cannot end below region 1.
        const int h2 = std::clamp(int(std::round(m_heightRegion2 / m_voxelLength)), h1, nz - 1);
        const auto mean = [&share](int a, int b) {
            double s = 0.0;
            for (int z = a; z <= b; ++z)
                s += share[std::size_t(z)];
            return b >= a ? s / double(b - a + 1) : 0.0;
        };
        // Both ends are included, so the border slices count twice: with h1 = 10 and h2 = 20 the
        // regions are 0 to 10, 10 to 20 and 20 to the top. This also keeps each region at one
        // slice or more.
        regions = {mean(0, h1), mean(h1, h2), mean(h2, nz - 1)};
    }
    const double f4 = grid.volumeFraction(4), f0 = grid.volumeFraction(0);
    total = f0 + f4 > 0.0 ? f4 / (f0 + f4) : 0.0;
    return regions;
}

// Thins the fibres in passes until their grammage is no higher than the target. Each pass shrinks
// the segments by their steepness, rebuilds the fibres, voxelizes them into a new grid and weighs
// it. ids must run parallel to fibres. The weighing follows the thinning, so a positive target
// costs at least one pass. A target of 0 or less changes nothing.
void PatternMaskCmd2::thinFibers(const Domain& domain, std::vector<std::unique_ptr<BaseTAD>>& fibres,
                                 const std::vector<int>& ids, const std::array<ConstituentMaterial, 16>& materials,
                                 const std::array<double, 16>& densities, double target) const
{
    if (!(target > 0.0))
        return;
    // Passes in a row without a lower grammage before the thinning gives up:
    // one pass takes at most 2 % of a radius, which a voxel grid may not show,
    // but 50 passes take a third.
    constexpr int kStalePasses = 50;
    // Negative means that no pass has been weighed yet.
    double best = -1.0;
    int stale = 0;
    for (;;) {
        bool thinned = false;
        for (auto& object : fibres) {
            auto* fibre = dynamic_cast<GeneralFiberTAD*>(object.get());
            if (!fibre || fibre->numberOfSegments() == 0)
                continue;
            // Rebuilt segment by segment: a segment's profile is not reachable
            // in place, and the joint radii must meet anyway.
            const int n = fibre->numberOfSegments();
            std::vector<double> r1(static_cast<std::size_t>(n), 0.0), r2(static_cast<std::size_t>(n), 0.0);
            std::vector<double> factors(static_cast<std::size_t>(n), 1.0);
            bool circular = true;
            for (int i = 0; i < n; ++i) {
                const FiniteFiberTAD& s = fibre->segment(i);
                // A vertical segment keeps 98 % of its radius, one with a z direction of 0.5 keeps
                // 99 %, and a horizontal one keeps all of it.
                const double f = 1.0 - 0.02 * std::fabs(s.direction().z);
                // Stays false when each segment lies flat; further passes could then change
                // nothing, and the loop ends below.
                thinned = thinned || f < 1.0;
                factors[std::size_t(i)] = f;
                const auto* c = dynamic_cast<const CircularFiberProfile*>(&s.profile());
                if (!c) {
                    // One other cross-section is enough to send the whole fibre down the scaling
                    // path, since its joints cannot all be matched by radius.
                    circular = false;
                    continue;
                }
                r1[std::size_t(i)] = c->radius1() * f;
                r2[std::size_t(i)] = (c->isTapered() ? c->radius2() : c->radius1()) * f;
            }
            // Only circles are joined; other cross-sections keep their shape
            // and are scaled alone.
            for (int i = 0; circular && i + 1 < n; ++i) {
                // Neighbours of different steepness shrink by different amounts. Both ends at a
                // joint take the mean: 0.98 and 1.00 meet at 0.99. This needs the scaled radii of
                // all segments, hence a second loop.
                const double joint = 0.5 * (r2[std::size_t(i)] + r1[std::size_t(i) + 1]);
                r2[std::size_t(i)] = joint;
                r1[std::size_t(i) + 1] = joint;
            }
            auto rebuilt = std::make_unique<GeneralFiberTAD>(fibre->segment(0).endType1(),
                                                             fibre->segment(n - 1).endType2(),
                                                             fibre->profile().clone());
            for (int i = 0; i < n; ++i) {
                const FiniteFiberTAD& s = fibre->segment(i);
                std::unique_ptr<FiberProfile> profile;
                if (!circular) {
                    profile = s.profile().clone();
                    profile->scale(factors[std::size_t(i)]);
                    rebuilt->addSegment(s.getStartPoint(), s.getEndPoint(), std::move(profile));
                    continue;
                }
                const double a = r1[std::size_t(i)], b = r2[std::size_t(i)];
                profile = a != b ? std::make_unique<CircularFiberProfile>(a, b)
                                 : std::make_unique<CircularFiberProfile>(a);
                // Averaging at the joints can give a segment two different radii even if it was a
                // plain cylinder before, so the taper is decided anew from the values.
                if (a != b)
                    profile->setTapered(1);
                rebuilt->addSegment(s.getStartPoint(), s.getEndPoint(), std::move(profile));
            }
            rebuilt->updateOrientations();
            rebuilt->updateJointPlanes();
            // The assignment destroys the old fibre, to which the pointer fibre still refers;
            // everything read from it has to be read before this line.
            object = std::move(rebuilt);
        }
        // The grid starts empty in each pass. In a reused one the voxels of the thicker fibres
        // would remain and the weight would not fall.
        VG grid;
        grid.resize(domain.getNX(), domain.getNY(), domain.getNZ());
        {
            Voxelizer voxelizer(&grid, nullptr, &domain, threads());
            for (std::size_t j = 0; j < fibres.size(); ++j)
                voxelizer.addToVG(fibres[j].get(), static_cast<unsigned char>(ids[j]), std::int32_t(j + 1));
        }
        grid.gatherStatistics();
        const double gEnd = MassStatistics(grid, m_voxelLength, materials, densities).arealMasses().z;
        logDebug("   -gEnd = %lf (%lf).\n", gEnd, target);
        if (gEnd <= target)
            break;
        // Only steep segments thin: without them, or when the passes no longer
        // lower the grammage, the target cannot be reached.
        if (best < 0.0 || gEnd < best) {
            best = gEnd;
            stale = 0;
        } else {
            ++stale;
        }
        if (!thinned || stale >= kStalePasses) {
            logDebug("   - thinning stopped: the grammage no longer decreases.\n");
            break;
        }
    }
}

}  // namespace tessaro

namespace tessaro {

namespace maskfibres {

// The solid densities (kg/m^3) the settings hold per material ID; 0 where none.
std::array<double, 16> solidDensities(SettingsMap& settings)
{
    std::array<double, 16> densities{};
    // The settings object belongs to the caller and remembers its prefix, so the prefix is saved
    // here and put back at the end.
    const QString prefix = settings.currentPrefix();
    settings.resetPrefix();
    settings.push(QStringLiteral("ConstituentMaterials"));
    for (int id = 0; id < 16; ++id) {
        // The ID is padded to two digits: 3 gives 'Material03:SolidProperties'.
        const QString block = QStringLiteral("Material%1:SolidProperties").arg(id, 2, 10, QLatin1Char('0'));
        // An ID without a density keeps the 0 from the initialisation.
        if (!settings.contains(PropertyMapAccess::key(block, QStringLiteral("Density"))))
            continue;
        DensityProperty density;
        density.read(settings, 0, block);
        densities[std::size_t(id)] = density.value();
    }
    settings.setPrefix(prefix);
    return densities;
}

}  // namespace maskfibres

// Reads the image 'Potential' and shifts it so that the mask's region of value 1 averages 0.
// Failure gives a null pointer with the reason in error, which may itself be null if the caller
// does not want it.
std::unique_ptr<VolumeField> readPotentialField(const QString& fileName, const VG& mask, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return nullptr;
    };
    {
        // Opened for the error message and the log alone; the inner block ends this object's life
        // before loadTufFields gets the same file name.
        TufFile file(fileName);
        if (!file.open(TufFile::readMode))
            return fail(QString::fromStdString(file.getErrorMessage()));
        file.setPrefix("");
        logDebug("   - the dimension from file: %d,%d,%d.\n", int(file.getInt64("Nx", 0)), int(file.getInt64("Ny", 0)),
                 int(file.getInt64("Nz", 0)));
        logDebug("   - found %d images in file.\n", int(file.getInt64("NumberOfImages", 0)));
    }
    // The loader wants a host to talk to. This one has no structure, answers questions with yes
    // and ignores fields offered to it, so loading leaves the application's state alone; the
    // result arrives through the list fields.
    class Host : public VolumeFieldHost
    {
    public:
        const VG* structure() const override { return nullptr; }
        std::uint32_t structureHash() const override { return 0; }
        void createEmptyStructure(std::int64_t, std::int64_t, std::int64_t, double) override {}
        bool isPoreMaterial(int) const override { return false; }
        void setVolumeField(std::unique_ptr<VolumeField>, int) override {}
        void clearVolumeFields() override {}
        bool askYesNo(const QString&, const QString&) override { return true; }
        int numberOfThreads() const override { return 1; }
    } host;
    VolumeFieldLoadParameters parameters;
    parameters.componentsToLoad = QStringList{QStringLiteral("Potential")};
    VolumeFieldList fields;
    // A failed load may show up as a false result or as an exception; both end as an error text
    // and a null pointer.
    try {
        if (!loadTufFields(parameters, host, fileName, fields))
            return fail(parameters.errorText.isEmpty() ? fileName + QStringLiteral(" could not be read.")
                                                       : parameters.errorText);
    } catch (const std::exception& e) {
        return fail(QString::fromStdString(e.what()));
    }
    std::unique_ptr<VolumeField> potential;
    for (auto& f : fields)
        if (f && f->getName() == QLatin1String("Potential") && f->count > 0) {
            potential = std::move(f);
            break;
        }
    if (!potential)
        return fail(fileName + QStringLiteral(" holds no image 'Potential'."));
    // Anchor on the region below the paper (value 1); without one, on the
    // bottom slice.
    double sum = 0.0, bottom = 0.0;
    std::uint64_t n = 0;
    const std::int64_t nx = potential->nx, ny = potential->ny, nz = potential->nz;
    for (std::int64_t z = 0; z < nz; ++z)
        for (std::int64_t y = 0; y < ny; ++y)
            for (std::int64_t x = 0; x < nx; ++x) {
                const double value = potential->values[std::size_t((z * ny + y) * nx + x)];
                if (z == 0)
                    bottom += value;
                // The loaded file need not have the mask's size, so voxels outside the mask are
                // left out of the sum.
                if (x < mask.nx() && y < mask.ny() && z < mask.nz() && mask.get(int(x), int(y), int(z)) == 1) {
                    sum += value;
                    ++n;
                }
            }
    // If the region of value 1 averages 0.02, each value drops by 0.02 and 0.52 becomes 0.50. The
    // max keeps the divisor from being 0.
    const double shift = n > 0 ? sum / double(n) : bottom / double(std::max<std::int64_t>(1, nx * ny));
    for (std::int64_t i = 0; i < potential->count; ++i)
        potential->values[std::size_t(i)] = float(potential->values[std::size_t(i)] - shift);
    // The field stores its value range, which has to follow the shifted values.
    potential->updateRange();
    return potential;
}

// Collects all that runFibers needs from the project, in copies, so that trials can bend and thin
// the fibres without touching the project's own objects. On false, m_errorMessage holds the reason
// and input may be partly filled.
bool PatternMaskCmd2::takeFibres(const Domain& cellDomain, double height, FibreInput& input)
{
    // A height of region 2 equal to the tuft's height is refused too, since region 3 would have no
    // extent.
    if (m_bwRedistribution && !(m_heightRegion2 < height)) {
        m_errorMessage = QStringLiteral("The height of region 2 must be smaller than the total height of the tuft.");
        return false;
    }
    TS& core = TS::instance();
    // The fibres keep their x-y extent; the height becomes the mask's.
    input.domain = *core.getDomain();
    input.domain.setNZ(cellDomain.getNZ());
    input.domain.origin.z = 0.0;
    // The tufts repeat in the paper plane only.
    input.domain.periodic[2] = false;
    copyCoreTADObjects(input.fibres, input.ids);
    // Curved fibres are turned into general ones because the later steps insert points and rebuild
    // segments, which they do on GeneralFiberTAD. Any other type ends the command.
    for (auto& object : input.fibres) {
        if (dynamic_cast<GeneralFiberTAD*>(object.get()))
            continue;
        const auto* curved = dynamic_cast<const CurvedFiberTAD*>(object.get());
        if (!curved) {
            m_errorMessage = QStringLiteral("Only 'CurvedFiber' and 'GeneralFiber' are allowed.");
            return false;
        }
        // One segment per straight piece, each with the curved fibre's profile.
        const int n = curved->numberOfSegments();
        auto general = std::make_unique<GeneralFiberTAD>(n > 0 ? curved->segment(0).endType1() : 0,
                                                         n > 0 ? curved->segment(n - 1).endType2() : 0,
                                                         curved->profile().clone());
        for (int i = 0; i < n; ++i)
            general->addSegment(curved->segment(i).getStartPoint(), curved->segment(i).getEndPoint(),
                                curved->profile().clone());
        general->updateOrientations();
        general->updateJointPlanes();
        // curved points into the object replaced here and must not be used after this.
        object = std::move(general);
    }
    for (int id = 0; id < 16; ++id)
        input.materials[std::size_t(id)] = core.getConstituentMaterial(id);
    input.densities = solidDensities(core.currentSettings());
    // Weighed on the project's present structure, before runFibers replaces it. This value is the
    // target for thinFibers and the start value in the report.
    input.startGrammage = MassStatistics(*core.getVG(), m_voxelLength, input.materials, input.densities)
                              .arealMasses()
                              .z;
    logDebug("start grammage: %lf.\n", input.startGrammage);
    return true;
}

// Owns the mask and the collected input, and appends to report as it goes. The project receives
// the new structure and fibres at the very end, so a failure before that leaves them as they were.
// On false, m_errorMessage tells why.
bool PatternMaskCmd2::runFibers(std::unique_ptr<VG> mask, double height, FibreInput input, QString& report)
{
    TS& core = TS::instance();
    const double v = m_voxelLength;
    std::vector<std::unique_ptr<BaseTAD>>& fibres = input.fibres;
    const std::vector<int>& ids = input.ids;
    Domain& domain = input.domain;
    const std::array<ConstituentMaterial, 16>& materials = input.materials;
    const std::array<double, 16>& densities = input.densities;
    const double startGrammage = input.startGrammage;
    // Drawn before the fibre levels, so that one seed gives the same tufts
    // whatever the fibres are.
    TuftShapeVariations variations;
    double baseHeight = 0.0;
    if (m_useShapeVariations) {
        baseHeight = maskBaseHeight(*mask);
        variations = drawShapeVariations();
        // The tallest tuft sets the fibre domain's height, also when every
        // tuft comes out lower than the mask.
        double highest = -std::numeric_limits<double>::infinity();
        for (const auto& column : variations.heightFactors)
            for (const double factor : column)
                highest = std::max(highest, (height - baseHeight) * factor + baseHeight);
        // Without any factor the value is still infinite, and the mask's height takes its place.
        if (!std::isfinite(highest))
            highest = height;
        // Adds one voxel layer above the highest tuft: 6 with a voxel length of 1 gives 7 slices.
        domain.setNZ(static_cast<std::int32_t>((highest + v) / v));
    }
    {
        VolumeFileTST file(QStringLiteral("mask.tst"));
        VolumeFileTST::MaterialList maskMaterials;
        maskMaterials[0].setPore();
        maskMaterials[1].setManualSolid();
        maskMaterials[2].setManualSolid();
        file.setConstituentMaterials(maskMaterials);
        if (!file.writeStructure(*mask, v)) {
            m_errorMessage = QStringLiteral("Could not write the file 'mask.tst'.");
            return false;
        }
    }
    QString potentialFile = m_fileName;
    if (!m_loadPotentialFile) {
        if (!computePotential(*mask)) {
            m_errorMessage = QStringLiteral("Not enough memory!");
            return false;
        }
        // Folder and name have to match what computePotential passed to the solver; change both
        // places together.
        potentialFile = getResultName().isEmpty() ? QStringLiteral("Mask2.hht")
                                                  : getResultFolder() + QLatin1Char('/') + getResultName() +
                                                        QStringLiteral(".hht");
    }
    logDebug("open file: %s.\n", qPrintable(potentialFile));
    QString readError;
    std::unique_ptr<VolumeField> potential = readPotentialField(potentialFile, *mask, &readError);
    if (!potential) {
        logDebug("Error while reading the potential file.\n");
        m_errorMessage = readError;
        return false;
    }

    std::vector<std::vector<double>> deviations(fibres.size());
    std::vector<double> levels(fibres.size(), 0.0);
    logDebug("deform fibers to be on the mask ...\n");
    for (std::size_t i = 0; i < fibres.size(); ++i) {
        // Drawn before the check for points, so each object uses one number whatever its type. The
        // range leaves out 0 and 1, so no fibre is assigned to a fixed region.
        levels[i] = randomUniform(0.001, 0.999);
        const std::vector<V3> points = generalFiberPoints(*fibres[i]);
        if (points.empty())
            continue;
        // Deviations and mean length are taken from the fibre as it came in, because projection
        // flattens the height profile and stretches the segments.
        deviations[i] = heightDeviations(points);
        const double meanLength = meanSegmentLength(points);
        setFiberPoints(*fibres[i], projectToLevel(points, domain, *potential, *mask, levels[i]));
        fibres[i] = splitLongSegments(std::move(fibres[i]), meanLength, domain, *potential, *mask, levels[i],
                                      deviations[i]);
    }
    const bool searching = m_bwRedistribution && m_autoBWRedistribution;
    if (searching)
        logDebug("Requested Relative SVF per Region (1,2,3) = (1.000,%.3lf,%.3lf).\n", m_svfRegion2, m_svfRegion3);
    // A requested share of 0 is compared absolutely: dividing by it would
    // make every error infinite.
    const auto relativeError = [](double got, double wanted) {
        // Wanting 1.2 and getting 0.9 gives an error of 0.25.
        return wanted != 0.0 ? std::fabs(got - wanted) / wanted : std::fabs(got);
    };
    std::vector<std::array<double, 6>> trialRows;
    std::vector<std::unique_ptr<BaseTAD>> best;
    double bestError = 1000000.0, bestShift = 0.0;
    // One pass unless the shift is searched. The search raises it from 0 in steps of 0.025 and
    // stops after the trial at 0.8, which is the 33rd.
    for (int trial = 1;; ++trial) {
        std::vector<std::unique_ptr<BaseTAD>> work;
        // Each trial starts again from the projected fibres and their deviations, so shifts do not
        // add up from trial to trial.
        std::vector<std::vector<double>> workDeviations = deviations;
        for (const auto& f : fibres)
            work.push_back(f->clone());
        double shift = 0.0;
        if (m_bwRedistribution)
            shift = m_autoBWRedistribution ? (trial - 1) * 0.025 : m_relativeRedistribution;
        if (shift > 0.0) {
            logDebug("redistribute BW, rel shift = %lf ...\n", shift);
            for (std::size_t i = 0; i < work.size(); ++i) {
                const std::vector<V3> points = generalFiberPoints(*work[i]);
                if (points.empty())
                    continue;
                // Of the fibre as this round finds it, not as first laid.
                const double meanLength = meanSegmentLength(points);
                setFiberPoints(*work[i], shiftTowardBorder(points, domain, *potential, *mask, levels[i], shift));
                work[i] = splitLongSegments(std::move(work[i]), meanLength, domain, *potential, *mask, levels[i],
                                            workDeviations[i]);
                // Runs last on the fibre, as both the shift and the split can leave sharp bends.
                // It may change the number of points without touching workDeviations.
                smoothBends(*work[i], meanLength);
            }
        }
        // With m_fibersOnMask set, the fibres stay on their level and do not get their height
        // profile back.
        if (!m_fibersOnMask) {
            for (std::size_t i = 0; i < work.size(); ++i) {
                const std::vector<V3> points = generalFiberPoints(*work[i]);
                // Heights are assigned by index, so a fibre whose point count no longer matches
                // its deviations is not lifted.
                if (points.empty() || workDeviations[i].size() != points.size())
                    continue;
                setFiberPoints(*work[i], liftPoints(points, domain, *potential, *mask, workDeviations[i]));
            }
        }
        if (m_useShapeVariations)
            for (auto& fibre : work)
                setFiberPoints(*fibre, applyShapeVariation(generalFiberPoints(*fibre), domain, baseHeight,
                                                           variations.heightFactors, variations.widthVariations,
                                                           variations.lengthVariations));
        // Thinning depends on how steep the segments are, so it has to follow all steps that move
        // points.
        if (m_preserveBasisWeight) {
            logDebug("fiber thinning ...\n");
            thinFibers(domain, work, ids, materials, densities, startGrammage);
        }
        double total = 0.0;
        const std::array<double, 3> svf = measureFiberSVF(*mask, domain, work, total);
        // Regions 2 and 3 are expressed relative to region 1, as the requested values are. An
        // empty region 1 gives 0 for both.
        const double rel2 = svf[0] > 0.0 ? svf[1] / svf[0] : 0.0, rel3 = svf[0] > 0.0 ? svf[2] / svf[0] : 0.0;
        const double error =
            m_bwRedistribution ? relativeError(rel3, m_svfRegion3) + relativeError(rel2, m_svfRegion2) : 0.0;
        // The first trial is taken whatever its error, so best is filled in each case. On equal
        // errors the earlier trial stays, which in a search is the smaller shift.
        if (trial == 1 || error < bestError) {
            best.clear();
            // Copies, because work is still needed for writing this trial's file below.
            for (const auto& f : work)
                best.push_back(f->clone());
            bestError = error;
            bestShift = shift;
        }
        logDebug("   - Total Tuft SVF = %.3lf.\n", total);
        if (m_bwRedistribution) {
            logDebug("   - SVF per Region (1,2,3)          = (%.3lf,%.3lf,%.3lf).\n", svf[0], svf[1], svf[2]);
            logDebug("   - Relative SVF per Region (1,2,3) = (1.000,%.3lf,%.3lf).\n", rel2, rel3);
            logDebug("   - Minimal SVF Error = %.2lf, best shift = %lf.\n", bestError, bestShift);
            const QString section = QStringLiteral("BWRedistributionStep%1").arg(trial, 3, 10, QLatin1Char('0'));
            // In a search each trial logs under its own section; without it the same keys would
            // collide. The pop further down has to stay paired with this push.
            if (searching)
                m_logMap.push(section);
            const QString one = QStringLiteral("1");
            m_logMap.put(QStringLiteral("RelativeRedistribution"), shift, one);
            m_logMap.put(QStringLiteral("TuftSVFTotal"), total, one);
            m_logMap.put(QStringLiteral("TuftSVFRegion1"), svf[0], one);
            m_logMap.put(QStringLiteral("TuftSVFRegion2"), svf[1], one);
            m_logMap.put(QStringLiteral("TuftSVFRegion3"), svf[2], one);
            m_logMap.put(QStringLiteral("RelativeSVFRegion1"), 1.0, one);
            m_logMap.put(QStringLiteral("RelativeSVFRegion2"), rel2, one);
            m_logMap.put(QStringLiteral("RelativeSVFRegion3"), rel3, one);
            m_logMap.put(QStringLiteral("RelativeSVFError"), error, one);
            if (searching)
                m_logMap.pop(section);
            // The column order is shift, total, regions 1 to 3 and error; trialsTable receives the
            // rows in this order.
            trialRows.push_back({shift, total, svf[0], svf[1], svf[2], error});
        } else {
            m_logMap.put(QStringLiteral("TuftSVFTotal"), total, QStringLiteral("1"));
            report += QStringLiteral("Total tuft SVF: ") + QString::number(total, 'g', 6) + QStringLiteral("<br>");
        }
        std::vector<ConstituentMaterial> list(materials.begin(), materials.end());
        QString errorText;
        // The shift is part of the name, so trials do not overwrite each other: 0.025 gives
        // 'RelShift_0.025.tad'.
        const QString name = m_bwRedistribution ? QStringLiteral("RelShift_%1.tad").arg(shift, 0, 'f', 3)
                                                : QStringLiteral("FiberTuft.tad");
        if (!writeResultTadFile(name, domain, list, work, ids, getRelease(), errorText)) {
            m_errorMessage = errorText;
            return false;
        }
        if (!m_bwRedistribution || !m_autoBWRedistribution || shift >= 0.8)
            break;
    }
    if (searching)
        report += trialsTable(trialRows);
    // fibres refers to input.fibres, so from here on the list holds the best trial instead of the
    // projected starting state.
    fibres = std::move(best);

    // Voxelized anew with the fibres' own ids. The grids used for measuring hold the value 4 and
    // the mask, and do not fit as a result.
    auto grid = std::make_unique<VG>();
    grid->resize(domain.getNX(), domain.getNY(), domain.getNZ());
    {
        Voxelizer voxelizer(grid.get(), nullptr, &domain, threads());
        for (std::size_t i = 0; i < fibres.size(); ++i)
            voxelizer.addToVG(fibres[i].get(), static_cast<unsigned char>(ids[i]), std::int32_t(i + 1));
    }
    grid->gatherStatistics();
    const double endGrammage = MassStatistics(*grid, v, materials, densities).arealMasses().z;
    m_logMap.put(QStringLiteral("GrammageStart"), startGrammage, QStringLiteral("kg/m^2"));
    m_logMap.put(QStringLiteral("GrammageEnd"), endGrammage, QStringLiteral("kg/m^2"));
    if (m_bwRedistribution)
        report += QStringLiteral("The best fit for the SVF is for shift: ") + QString::number(bestShift, 'g', 6) +
                  QStringLiteral("<br>") + QStringLiteral("The corresponding error is: ") +
                  QString::number(bestError, 'g', 6) + QStringLiteral("<br><br>");
    const QString unit = unitMarkupToText(QStringLiteral("kg/m%pow2"));
    report += QStringLiteral("Start grammage: ") + QString::number(startGrammage, 'g', 6) + unit +
              QStringLiteral("<br>") + QStringLiteral("Final grammage: ") + QString::number(endGrammage, 'g', 6) +
              unit;
    // Hands over the grid, which is null afterwards; the final grammage therefore had to be
    // measured before.
    core.setVG(std::move(grid), v);
    installGeneratedObjects(2, domain, fibres, ids);
    return true;
}

}  // namespace tessaro

namespace tessaro {

namespace maskfibres {

// The change of direction at b in degrees: 0 for a straight run, 90 for a right angle, 180 for a
// full reversal. If two points coincide, one direction is zero and the result is 90.
double bendAngle(const Vec3<double>& a, const Vec3<double>& b, const Vec3<double>& c)
{
    const V3 u = unit(sub(b, a)), w = unit(sub(c, b));
    // Rounding can push the product of two unit vectors slightly past 1, for which acos would
    // return NaN.
    const double cosine = std::clamp(u.x * w.x + u.y * w.y + u.z * w.z, -1.0, 1.0);
    return std::acos(cosine) * 180.0 / 3.14159265358979323846;
}

// Distance of p from the line through a along d.
double lineDistance(const V3& p, const V3& a, const V3& d)
{
    const V3 q = sub(p, a);
    // The cross product in the paper plane divided by the length of d; z plays no part. d needs a
    // horizontal extent, or the divisor is 0.
    return std::fabs(q.x * d.y - q.y * d.x) / std::hypot(d.x, d.y);
}

}  // namespace maskfibres

// Folds the point into the pattern's cell, in place and with z set to 0, and returns how far
// inside it lies: 0 on the pattern's border, 1 in the middle. borderDistance receives the distance
// to the nearest border line, which callers use to limit their step. Callers that still need the
// point have to pass a copy.
double PatternMaskCmd2::cellCoordinate(Vec3<double>& point, double& borderDistance) const
{
    const double L = m_length, W = m_width;
    if (L > 0.0)
        point.x -= std::floor(point.x / L) * L;
    if (W > 0.0)
        point.y -= std::floor(point.y / W) * W;
    point.z = 0.0;
    const double x = point.x, y = point.y;
    if (m_pattern == QLatin1String("Ridge")) {
        // The distance to the ridge's border lines: with none the steps
        // toward them would have no length.
        borderDistance = std::min(y, W - y);
        // With W = 10, y = 2 and y = 8 both give 2 / 5 = 0.4.
        return std::min(y, W - y) / (W / 2.0);
    }
    if (m_pattern == QLatin1String("Regular")) {
        const double l = std::min(x, L - x), u = std::min(y, W - y);
        borderDistance = std::min(l, u);
        // The product is 0 on each side of the rectangle and 1 at its centre. With L = W = 10, the
        // point (2.5, 5) gives 1 * 0.5 = 0.5.
        return (u / (W / 2.0)) * (l / (L / 2.0));
    }
    // Any other pattern name ends here: a diamond through the middles of the cell's four sides,
    // described by two pairs of parallel lines.
    const V3 p(x, y, 0.0), bottom(L / 2.0, 0.0, 0.0), top(L / 2.0, W, 0.0);
    const V3 rising(L / 2.0, W / 2.0, 0.0), falling(-L / 2.0, W / 2.0, 0.0);
    // The distance from the cell's centre to a diamond side; dividing by it makes s1 and s2 equal
    // to 1 at the centre.
    const double rho = lineDistance(V3(L / 2.0, W / 2.0, 0.0), bottom, rising);
    const double k1 = std::min(lineDistance(p, bottom, rising), lineDistance(p, top, rising));
    const double k2 = std::min(lineDistance(p, bottom, falling), lineDistance(p, top, falling));
    const double s1 = k1 / rho, s2 = k2 / rho;
    borderDistance = std::min(k1, k2);
    // Zero as soon as one of the two distances is zero. s1 = 1 and s2 = 0.5 give min(1, 2.25) / 4
    // = 0.25, and two ones give 4 / 4 = 1. The cell's corners also come out at 1, as they lie
    // equally far from the lines on the outside.
    return std::min((s1 * s2 + s2) * (s1 * s2 + s2), (s1 * s2 + s1) * (s1 * s2 + s1)) / 4.0;
}

// Finds the horizontal direction in which the cell coordinate falls fastest by probing 200 random
// directions on a small circle. Each call takes 200 numbers from the random generator, so a change
// here alters all later draws of a run with the same seed.
Vec3<double> PatternMaskCmd2::descentDirection(const Vec3<double>& point) const
{
    V3 p = point;
    double d = 0.0;
    const double c0 = cellCoordinate(p, d);
    // At most a quarter of the way to the border, so that no probe crosses it and sees the
    // coordinate rise again on the other side.
    const double r = std::min(m_voxelLength, d / 4.0);
    double best = 0.0;
    bool found = false;
    V3 offset(0, 0, 0);
    for (int i = 0; i < 200; ++i) {
        const double phi = randomUniform(0.0, 2.0 * 3.14159265358979323846);
        const V3 step(r * std::cos(phi), r * std::sin(phi), 0.0);
        V3 candidate = add(p, step);
        double unused = 0.0;
        const double decrease = c0 - cellCoordinate(candidate, unused);
        // Equality counts, so a probe that changes nothing still gives a direction on flat ground.
        // The result is zero if each probe raises the coordinate, or if the point lies on the
        // border and the circle has no radius.
        if (decrease >= best) {
            best = decrease;
            offset = step;
            found = true;
        }
    }
    return found ? unit(offset) : V3(0, 0, 0);
}

// Gives the direction along which a point slides down without leaving its level surface. The
// gradient is crossed with a horizontal vector at right angles to it, so the result is
// perpendicular to the gradient. A gradient of (0.71, 0, 0.71) gives (0.71, 0, -0.71). The z part
// is minus the squared horizontal part and therefore never points up.
Vec3<double> PatternMaskCmd2::levelTangent(const std::array<int, 3>& idx, const Vec3<double>& point,
                                           const Domain& domain, const VolumeField& potential) const
{
    const V3 g = potentialGradient(idx, domain, potential, 1);
    V3 t(0, 0, 0);
    if (g.x != 0.0 || g.y != 0.0) {
        const V3 h = unit(V3(g.y, -g.x, 0.0));
        t = unit(V3(g.y * h.z - g.z * h.y, g.z * h.x - g.x * h.z, g.x * h.y - g.y * h.x));
    }
    // On nearly level ground the tangent says too little about the way to the border, so the
    // pattern itself is asked. This also covers a gradient without a horizontal part, where t is
    // still zero.
    return std::fabs(t.z) < 0.05 ? descentDirection(point) : t;
}

// Slides each point along its level surface toward the pattern's border until its cell coordinate
// has dropped by the relative shift: 0.8 with a shift of 0.25 ends at 0.6 or just below. Points
// are handled one by one, so their spacing changes and runFibers has to split and smooth the fibre
// afterwards.
std::vector<Vec3<double>> PatternMaskCmd2::shiftTowardBorder(const std::vector<Vec3<double>>& points,
                                                             const Domain& domain, const VolumeField& potential,
                                                             const VG& mask, double level, double shift) const
{
    const double v = m_voxelLength, height = domain.lengths().z;
    std::vector<V3> out;
    out.reserve(points.size());
    for (const V3& P : points) {
        V3 L = wrapIntoDomain(P, domain);
        const V3 L0 = L;
        std::array<int, 3> idx = voxelIndex(L, v, mask);
        double d = 0.0;
        // A separate copy, because cellCoordinate folds the point into the pattern's cell and
        // clears z, while L has to stay in the domain's coordinates.
        V3 cell = L;
        double c = cellCoordinate(cell, d);
        V3 T = levelTangent(idx, L, domain, potential);
        // The step shrinks with the distance to the border, so the point does not jump across it.
        double m = std::min(d / 4.0, v);
        // The second condition holds for a positive shift alone. Points at or below 0.001 already
        // count as on the border and stay.
        if (c > 0.001 && c > (1.0 - shift) * c) {
            const double target = (1.0 - shift) * c;
            int counter = 0;
            while (c > 0.001) {
                L = add(L, mul(T, m));
                L.z = std::clamp(L.z, 0.0, height);
                idx = voxelIndex(L, v, mask);
                const double lambda = levelAt(idx, potential, mask);
                const int z = std::clamp(idx[2], 0, mask.nz() - 1);
                const bool fromField = z != mask.nz() - 1 && mask.get(idx[0], idx[1], z) == 0;
                // A straight step along the tangent drifts off a curved surface. The point may
                // stay if it is in value 0, below the top slice and within 0.05 of its level;
                // otherwise moveToLevel brings it back. Level 0.5 thus tolerates 0.47 but not
                // 0.44.
                if (!(fromField && lambda != 0.0 && lambda != 1.0 && std::fabs(lambda - level) < 0.05)) {
                    moveToLevel(L, lambda, level, domain, potential, mask);
                    L.z = std::clamp(L.z, 0.0, height);
                    idx = voxelIndex(L, v, mask);
                }
                // Tangent, cell coordinate and step length all depend on the position and are
                // renewed after each move, corrected or not.
                T = levelTangent(idx, L, domain, potential);
                cell = L;
                c = cellCoordinate(cell, d);
                m = std::min(d / 4.0, v);
                if (++counter > 100000) {
                    logDebug("      - stopped: max counter reached!\n");
                    break;
                }
                if (c <= target)
                    break;
            }
        }
        // The displacement goes onto the unwrapped point, so neighbouring points stay on the same
        // side of the domain's border.
        out.push_back(add(P, sub(L, L0)));
    }
    return out;
}

// Rounds off bends sharper than 45 degrees by drawing the corner point inward, for up to 25 rounds
// or until a round changes nothing. Points are moved within one pass, so the next triple already
// sees its neighbour's new place.
void PatternMaskCmd2::smoothBends(BaseTAD& fibre, double meanLength) const
{
    auto* general = dynamic_cast<GeneralFiberTAD*>(&fibre);
    if (!general)
        return;
    for (int round = 0; round < 25; ++round) {
        // Read anew in each round, because coarsen at the end works on the fibre itself and this
        // list would be out of date.
        std::vector<V3> P = generalFiberPoints(*general);
        bool changed = false;
        for (std::size_t j = 0; P.size() > 2 && j + 2 < P.size(); ++j) {
            const double theta = bendAngle(P[j], P[j + 1], P[j + 2]);
            if (!(theta > 45.0))
                continue;
            const V3 a = unit(sub(P[j + 1], P[j])), e = unit(sub(P[j + 2], P[j + 1]));
            // The difference of the two directions points to the inner side of the bend, halfway
            // between its legs.
            const V3 n = unit(sub(e, a));
            // A tenth of the shorter leg, so that the corner cannot overshoot: legs of 4 and 6
            // allow a move of 0.4.
            const double reach = 0.1 * std::min(norm(sub(P[j + 1], P[j])), norm(sub(P[j + 2], P[j + 1])));
            const V3 Q = add(P[j + 1], mul(n, reach));
            const double smoothed = bendAngle(P[j], Q, P[j + 2]);
            // The move is kept if it really flattens the bend; otherwise the point stays and does
            // not count as a change, which lets the loop end.
            if (theta > smoothed) {
                P[j + 1] = Q;
                changed = true;
            } else {
                logDebug("   - the new angle is larger than the old: (new,old) = (%lf,%lf)!\n", smoothed, theta);
            }
        }
        setFiberPoints(*general, P);
        // Comes after the points are written back and also runs in a round without changes, so
        // each general fibre passes through it at least once.
        general->coarsen(meanLength / 2.0, 2.5, 0.0, true, true, false);
        if (!changed)
            break;
    }
}

}  // namespace tessaro
