/*
 * Reduces the overlap of a geometry's objects by small random shifts, turns and bends. A counting
 * grid holds in each voxel the number of covers; removeOverlap visits the objects in random order,
 * takes one out of the grid, lets shiftObject, rotateObject and shiftPoints search for a place
 * with no more overlap, and puts it back. The three steps share a Trial, whose overlap does not
 * rise during a visit. After each pass countOverlapVoxels rebuilds the grid, and the total decides
 * whether to go on, to begin deforming fibres, or to stop.
 */
#include "generators/objectediting/EditableGeometry.h"

#include "generators/objectediting/TurnedFibreOverlap.h"
#include "generators/objectediting/VoxelSamples.h"

#include "core/startup/NumberOfThreads.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/TSUtilityLib/Timer.h"
#include "core/TSUtilityLib/TimerScope.h"
#include "generators/objectorder/ObjectOrder.h"
#include "structure/fibres/FiberChainTAD.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/objects/VectorOps.h"
#include "structure/voxelizer/Voxelizer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>
#include <optional>

namespace tessaro {

using namespace vecops;

// What a trial step reads and updates: the object's current overlap and the
// voxel floor a candidate must reach while the voxel balance is kept.
struct TadGeometry::Trial
{
    std::int64_t overlap = 0;
    bool balance = false;
    // Fewest voxels a candidate must have inside the domain; read only while balance is set.
    std::int64_t floor = 0;
    // The object's samples while it has moved by whole voxels only, so that
    // shifts are counted on them; null or invalid: shifted copies are
    // voxelized.
    VoxelSamples* samples = nullptr;
    const VG* grid = nullptr;
    // The shift vectors in voxels, entry for entry.
    const std::vector<std::array<int, 3>>* offsets = nullptr;
    // Set when the object was turned or bent: its samples are then stale.
    bool reshaped = false;
};

namespace {

// From this many voxels on the counts are gathered by the grid's parallel
// statistics.
constexpr std::int64_t largeGrid = std::int64_t(1) << 22;

// Objects sampled ahead of their visits in one go: enough to keep the threads
// busy, few enough that their samples stay small.
constexpr std::size_t sampleBatch = 256;

// Rule 3 of the acceptance: the first candidate as good as the current state,
// or any better one.
bool takes(std::int64_t d, std::int64_t& overlap, bool accepted)
{
    // With an overlap of 10, a first candidate with 10 is taken, a second with 10 is not, and one
    // with 8 is taken and becomes the new mark. Equal moves let an object wander over a plateau
    // instead of being stuck.
    if (d < overlap) {
        overlap = d;
        return true;
    }
    return d == overlap && !accepted;
}

bool isBendable(const BaseTAD& object)
{
    const QString name = object.typeName();
    return name.startsWith(QLatin1String("Curved")) || name.startsWith(QLatin1String("Genera"));
}

QString percentText(double percent)
{
    return QString::number(percent, 'g', 6);
}

void setUpCounting(Voxelizer& voxelizer)
{
    // After this the voxelizer adds up covers in the grid instead of writing materials, which is
    // what removeCover and the counts in countOverlapVoxels rely on. Statistics are gathered
    // separately.
    voxelizer.setOverlapCheck(0);
    voxelizer.setOverlapMode(4);
    voxelizer.countStatistics = false;
}

// The counting mode's removal (Voxelizer::removeFromVG): one cover less.
void removeCover(VG& grid, const std::vector<VoxelCoord>& cover)
{
    for (const VoxelCoord& c : cover) {
        const unsigned char v = grid.get(c.x, c.y, c.z);
        // A voxel already at 0 stays there, as an unsigned value would wrap to 255.
        grid.set(c.x, c.y, c.z, v > 1 ? static_cast<unsigned char>(v - 1) : 0);
    }
}

// The samples of a batch of objects from their sampled candidates, side by
// side on the threads, with their grid indices formed. An object whose
// sampling failed or threw keeps no samples (its error is met at its visit).
void prepareSamples(const std::vector<const BaseTAD*>& objects, const std::vector<std::vector<VoxelCoord>>& candidates,
                    const std::vector<char>& ok, const std::vector<std::exception_ptr>& errors, const VG& grid,
                    int threads, std::vector<VoxelSamples>& out, std::vector<char>& taken)
{
    const auto count = static_cast<std::int64_t>(objects.size());
    // An exception must not leave a parallel region, so the first one is kept here and thrown
    // again after the loop. Each iteration writes to its own index i alone, which needs no lock.
    std::exception_ptr error;
#pragma omp parallel for num_threads(threads) schedule(dynamic, 8)
    for (std::int64_t k = 0; k < count; ++k) {
        const auto i = static_cast<std::size_t>(k);
        try {
            taken[i] = !errors[i] && out[i].take(candidates[i], ok[i] != 0, *objects[i]) ? 1 : 0;
            if (taken[i] != 0)
                out[i].index(grid);
        } catch (...) {
#pragma omp critical(tessaro_overlap_samples_error)
            {
                if (!error)
                    error = std::current_exception();
            }
        }
    }
    if (error)
        std::rethrow_exception(error);
}

// The run's own timing record, removed again on every way out so that the
// caller's record measures its own run time afterwards.
struct TimerRecordScope
{
    TimerRecordScope() { Timer::addRecord(); }
    ~TimerRecordScope()
    {
        QString ignored;
        Timer::finishRecord(&ignored);
    }
    TimerRecordScope(const TimerRecordScope&) = delete;
    TimerRecordScope& operator=(const TimerRecordScope&) = delete;
};

// The domain's matrix ID is 0 while objects move and comes back afterwards.
struct MatrixIdScope
{
    explicit MatrixIdScope(Domain& d) : domain(d), saved(d.legacyMaterialID) { d.legacyMaterialID = 0; }
    ~MatrixIdScope() { domain.legacyMaterialID = saved; }
    MatrixIdScope(const MatrixIdScope&) = delete;
    MatrixIdScope& operator=(const MatrixIdScope&) = delete;
    // Bound to the object, not to the pointer that owns it: removeOverlap may assign to *domain
    // while this scope lives, but must not replace the Domain.
    Domain& domain;
    std::int32_t saved;
};

} // namespace

// Recounts from nothing and leaves the filled grid behind, on which the visits of removeOverlap
// then work. The domain must exist. overlap counts each multiply covered voxel once, weighted
// counts its surplus covers.
void TadGeometry::countOverlapVoxels(VG& grid, bool countStructure, const VG* structure, std::int64_t& overlap,
                                     std::int64_t& weighted) const
{
    grid.clear();
    // The structure goes in first as one cover per nonzero voxel, so an object on top of it counts
    // as overlap. The loops stop at the smaller of the two sizes.
    if (countStructure && structure != nullptr) {
        const int nx = std::min(grid.nx(), structure->nx());
        const int ny = std::min(grid.ny(), structure->ny());
        const int nz = std::min(grid.nz(), structure->nz());
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    if (structure->get(x, y, z) != 0)
                        grid.set(x, y, z, 1);
    }
    Voxelizer voxelizer(&grid, nullptr, domain.get(), getNumberOfThreads());
    setUpCounting(voxelizer);
    std::vector<VoxelizeItem> items;
    items.reserve(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i)
        items.push_back({objects[i].get(), 1, static_cast<std::int32_t>(i + 1)});
    voxelizer.addObjectsToVG(items);
    std::array<std::int64_t, 16> n{};
    if (grid.size() >= largeGrid) {
        grid.gatherStatistics();
        for (int m = 0; m < 16; ++m)
            n[static_cast<std::size_t>(m)] = static_cast<std::int64_t>(grid.voxelCount(m));
    } else {
        // A thread team costs more than counting a small grid here.
        for (int z = 0; z < grid.nz(); ++z)
            for (int y = 0; y < grid.ny(); ++y)
                for (int x = 0; x < grid.nx(); ++x)
                    ++n[grid.get(x, y, z)];
    }
    overlap = 0;
    weighted = 0;
    // Counting starts at two covers. With 10 voxels covered twice and 4 covered three times,
    // overlap is 14 and weighted is 10 + 2 * 4 = 18.
    for (int m = 2; m <= 15; ++m) {
        overlap += n[static_cast<std::size_t>(m)];
        weighted += (m - 1) * n[static_cast<std::size_t>(m)];
    }
}

void TadGeometry::randomRotation(Vec3<double>& a1, Vec3<double>& a2, Vec3<double>& a3)
{
    const double deg = std::numbers::pi / 180.0;
    const double phi = randomInt(0, 360) * deg;
    const double theta = randomInt(0, 180) * deg;
    // The angle is drawn in hundredths of a degree: 50 means half a degree, and 0 gives the unit
    // matrix.
    const double alpha = randomInt(0, 100) * 0.01 * deg;
    const V3 u(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
    const double c = std::cos(alpha);
    const double s = std::sin(alpha);
    const double k = 1.0 - c;
    // Rodrigues' rotation about u by alpha, column by column.
    a1 = V3(k * u.x * u.x + c, k * u.x * u.y + s * u.z, k * u.x * u.z - s * u.y);
    a2 = V3(k * u.x * u.y - s * u.z, k * u.y * u.y + c, k * u.y * u.z + s * u.x);
    a3 = V3(k * u.x * u.z + s * u.y, k * u.y * u.z - s * u.x, k * u.z * u.z + c);
}

// Builds a star of moves across the direction t: count directions around it, each with 1 to
// distance voxel lengths. distance = 2 and count = 4 give 8 vectors, at 0, 90, 180 and 270
// degrees. Moving a point sideways bends the fibre, while a move along t would mostly stretch it.
std::vector<Vec3<double>> TadGeometry::pointShiftVectors(Vec3<double> t, int distance, int count) const
{
    std::vector<V3> out;
    if (distance <= 0 || count <= 0)
        return out;
    normalize(t);
    // The helper axis must not be parallel to t, or the cross product vanishes; for t along +z the
    // x axis takes its place.
    V3 e1 = cross(t, t.z < 1.0 ? V3(0, 0, 1) : V3(1, 0, 0));
    // t along -z is parallel to the z axis as well.
    if (isZero(e1))
        e1 = cross(t, V3(1, 0, 0));
    normalize(e1);
    V3 e2 = cross(t, e1);
    normalize(e2);
    const double h = domain ? domain->voxelLength() : 1.0;
    out.reserve(static_cast<std::size_t>(distance) * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double w = 2.0 * std::numbers::pi * i / count;
        const V3 dir = e2 * std::sin(w) + e1 * std::cos(w);
        for (int j = 1; j <= distance; ++j)
            out.push_back(dir * (j * h));
    }
    return out;
}

// For an object that cannot bend, the energy is 0 and withinLimit keeps the caller's value, so
// callers set it before the call.
double TadGeometry::bendingEnergy(const BaseTAD& object, bool& withinLimit)
{
    if (!isBendable(object))
        return 0.0;
    const auto* chain = dynamic_cast<const FiberChainTAD*>(&object);
    if (chain == nullptr)
        return 0.0;
    return chain->bendingEnergy(withinLimit);
}

// Makes the present shape of each bendable chain its relaxed shape, so that bendingEnergy measures
// later bends from here. Run it after segmentStraightFibers, whose new chains need the rest angles
// too.
void TadGeometry::storeRestAngles(double maxAngle)
{
    for (auto& o : objects) {
        if (!isBendable(*o))
            continue;
        if (auto* chain = dynamic_cast<FiberChainTAD*>(o.get())) {
            chain->setBendStiffness(1e-4);
            chain->storeRestAngles();
            chain->setMaxBendAngle(maxAngle);
        }
    }
}

void TadGeometry::segmentStraightFibers()
{
    for (auto& o : objects) {
        const auto* fibre = dynamic_cast<const FiniteFiberTAD*>(o.get());
        if (fibre == nullptr)
            continue;
        const double L = fibre->length();
        const double r = fibre->profile().maxRadius();
        if (!(r > 0.0) || !(L > 0.0))
            continue;
        // Segments come out about as long as the fibre is thick: L = 100 and r = 5 give 10. A
        // fibre whose ratio rounds to 1 or less stays straight, as does one with more than a
        // million, which also keeps the cast to int in range.
        const double n = std::round(L / (2.0 * r));
        if (!(n > 1.0) || n > 1e6)
            continue;
        const int segments = static_cast<int>(n);
        auto general = std::make_unique<GeneralFiberTAD>(fibre->endType1(), fibre->endType2(),
                                                         fibre->profile().clone());
        // Before the segments, so that the first and last segment take them.
        general->setCuttingPlane1(fibre->getCuttingPlane1());
        general->setCuttingPlane2(fibre->getCuttingPlane2());
        const V3 start = fibre->getStartPoint();
        const V3 d = fibre->direction();
        const double step = L / segments;
        std::unique_ptr<FiberProfile> left = fibre->profile().clone();
        for (int j = 0; j < segments; ++j) {
            std::unique_ptr<FiberProfile> piece;
            // The share is taken from what is left, so it grows as the rest shrinks: for four
            // segments 1/4, 1/3, 1/2 and then the remainder, each a quarter of the whole.
            if (j < segments - 1) {
                // A tapered profile keeps the part up to the cut and hands
                // back the rest.
                std::unique_ptr<FiberProfile> rest = left->split(1.0 / (segments - j));
                piece = std::move(left);
                left = std::move(rest);
            } else {
                piece = std::move(left);
            }
            // Both ends are computed from start, so a segment begins at exactly the point where
            // the one before ended.
            general->addSegment(start + d * (j * step), start + d * ((j + 1) * step), std::move(piece));
        }
        // The new fibre takes the old one's index and thereby its material ID. The old object is
        // destroyed here, so fibre and other pointers to it are dead afterwards.
        o = std::move(general);
    }
}

// Tries the shift vectors in random order, remembers the best, and moves the object once at the
// end. An object without overlap still takes the first candidate that has none either, so it keeps
// wandering and can open room for others.
void TadGeometry::shiftObject(BaseTAD& object, Voxelizer& voxelizer, Trial& trial,
                              const std::vector<Vec3<double>>& shifts) const
{
    const TimerScope timer("MinTadOverlapCmd::shiftObject");
    // A whole-voxel move moves the samples alike: one pass over them per
    // candidate instead of voxelizing a copy.
    VoxelSamples* own = trial.samples != nullptr && trial.samples->valid() ? trial.samples : nullptr;
    std::optional<std::size_t> best;
    for (const int k : randomPermutation(static_cast<int>(shifts.size()))) {
        const auto i = static_cast<std::size_t>(k - 1);
        std::int64_t d = 0;
        if (own != nullptr) {
            const std::array<int, 3>& s = (*trial.offsets)[i];
            if (trial.balance && own->insideCount(s) < trial.floor)
                continue;
            d = own->overlap(*trial.grid, s, trial.overlap);
        } else {
            std::unique_ptr<BaseTAD> candidate = object.clone();
            candidate->translate(shifts[i]);
            if (trial.balance && voxelizer.countObjectVoxels(candidate.get()) < trial.floor)
                continue;
            d = voxelizer.countOverlap(candidate.get(), trial.overlap);
        }
        if (takes(d, trial.overlap, best.has_value()))
            best = i;
        // Nothing beats zero overlap, so the remaining candidates need no look.
        if (d == 0 && best)
            break;
    }
    if (best) {
        // The samples follow by the same shift in whole voxels and stay valid for putting the
        // object back.
        object.translate(shifts[*best]);
        if (own != nullptr)
            own->shift((*trial.offsets)[*best]);
    }
}

void TadGeometry::rotateObject(BaseTAD& object, Voxelizer& voxelizer, Trial& trial, int rotations) const
{
    const TimerScope timer("MinTadOverlapCmd::rotateObject");
    std::optional<std::array<V3, 3>> best;
    // The turns are small: a straight fibre's copies are counted against the
    // occupied voxels around it, gathered once, instead of each voxelized.
    TurnedFibreOverlap nearby;
    const bool gathered = rotations > 0 && trial.grid != nullptr && domain &&
                          nearby.gather(voxelizer, *trial.grid, *domain, object);
    for (int r = 0; r < rotations; ++r) {
        std::array<V3, 3> axes;
        randomRotation(axes[0], axes[1], axes[2]);
        std::unique_ptr<BaseTAD> candidate = object.clone();
        candidate->rotate(axes[0], axes[1], axes[2], true, candidate->position());
        if (trial.balance && voxelizer.countObjectVoxels(candidate.get()) < trial.floor)
            continue;
        // A negative count means that the gathered neighbourhood gave no answer for this turn, and
        // the candidate is then counted through the voxelizer.
        std::int64_t d = gathered ? nearby.overlap(voxelizer, *candidate, trial.overlap) : -1;
        if (d < 0)
            d = voxelizer.countOverlap(candidate.get(), trial.overlap);
        if (takes(d, trial.overlap, best.has_value()))
            best = axes;
        if (d == 0 && best)
            break;
    }
    if (best) {
        // The stored axes are applied to the object itself, about the same position as in the
        // trial, so it ends where the candidate was counted.
        object.rotate((*best)[0], (*best)[1], (*best)[2], true, object.position());
        trial.reshaped = true;
    }
}

void TadGeometry::shiftPoints(BaseTAD& object, Voxelizer& voxelizer, Trial& trial, int distance, int count) const
{
    const TimerScope timer("MinTadOverlapCmd::shiftPoints");
    auto* chain = dynamic_cast<FiberChainTAD*>(&object);
    if (chain == nullptr || !isBendable(object))
        return;
    const int n = chain->numberOfSegments();
    if (n == 0)
        return;
    // n segments have n + 1 points, numbered 0 to n. Each accepted move is applied before the next
    // point is tried, so later points see the bent fibre.
    for (const int X : randomPermutation(n + 1)) {
        const int h = X - 1;
        // Each point starts from the fibre as it stands: a candidate of an
        // earlier point that broke the angle limit does not bar this point's
        // moves on the plateau.
        bool within = true;
        double energy = bendingEnergy(object, within);
        const std::vector<V3> directions = chain->getDirections();
        // The tangent at an end point is that of its one segment; inside, the sum of both
        // neighbours points along the bisector, so (1, 0, 0) and (0, 1, 0) give the diagonal.
        const V3 t = h == 0   ? directions.front()
                     : h == n ? directions.back()
                              : directions[static_cast<std::size_t>(h - 1)] + directions[static_cast<std::size_t>(h)];
        const std::vector<V3> moves = pointShiftVectors(t, distance, count);
        const V3* best = nullptr;
        for (const int k : randomPermutation(static_cast<int>(moves.size()))) {
            const V3& v = moves[static_cast<std::size_t>(k - 1)];
            std::unique_ptr<BaseTAD> candidate = object.clone();
            auto& bent = static_cast<FiberChainTAD&>(*candidate);
            // Clones do not carry the limit of the joint angles.
            bent.setMaxBendAngle(chain->maxBendAngle());
            bent.movePoint(h, v);
            if (trial.balance && voxelizer.countObjectVoxels(candidate.get()) < trial.floor)
                continue;
            const std::int64_t d = voxelizer.countOverlap(candidate.get(), trial.overlap);
            // On equal overlap a move must not raise the bending energy, which lets the fibre
            // relax without losing ground. Less overlap may cost energy, provided the joints stay
            // within the limit.
            if (d == trial.overlap) {
                if (within) {
                    const double e = bendingEnergy(*candidate, within);
                    // A joint bent past the limit is never taken.
                    if (within && e <= energy) {
                        energy = e;
                        best = &v;
                    }
                }
            } else if (d < trial.overlap) {
                const double e = bendingEnergy(*candidate, within);
                if (within) {
                    trial.overlap = d;
                    energy = e;
                    best = &v;
                }
            }
            if (d == 0 && best != nullptr)
                break;
        }
        if (best != nullptr) {
            chain->movePoint(h, *best);
            trial.reshaped = true;
        }
        if (trial.overlap == 0)
            break;
    }
}

// Returns false for a missing domain, an object that cannot grow, or a cancel. Running out of
// iterations, time or progress still returns true; the last two leave their reason in message.
bool TadGeometry::removeOverlap(int seed, int maxIterations, int stagnationLimit, double targetFraction,
                                double maxRunTime, bool allowShift, int shiftDistance, int numberOfShifts,
                                const std::array<bool, 3>& shiftAxes, bool allowRotation, int numberOfRotations,
                                bool allowDeformation, double maxAngle, bool countStructure, const VG* structure,
                                bool pollCancel, bool useIsolationDistance, double isolationDistance,
                                QString& errorText, QString& message, double& finalFraction)
{
    if (!domain) {
        errorText = QStringLiteral("The geometry has no domain.");
        return false;
    }
    seedRandom(static_cast<std::uint64_t>(static_cast<std::int64_t>(seed)));
    MatrixIdScope matrixId(*domain);

    // Shift lattice: i outermost, k innermost, each upwards.
    const double h = domain->voxelLength();
    std::vector<V3> shifts;
    std::vector<std::array<int, 3>> offsets;
    const int S = shiftDistance;
    if (S > 0) {
        // A locked axis gets the range 0 and so adds no moves. The sphere test keeps offsets up to
        // S voxels long: on three free axes S = 1 gives 6 moves and S = 2 gives 6 + 12 + 8 + 6 =
        // 32.
        const int rx = shiftAxes[0] ? S : 0;
        const int ry = shiftAxes[1] ? S : 0;
        const int rz = shiftAxes[2] ? S : 0;
        for (int i = -rx; i <= rx; ++i)
            for (int j = -ry; j <= ry; ++j)
                for (int k = -rz; k <= rz; ++k)
                    if ((i != 0 || j != 0 || k != 0) && i * i + j * j + k * k <= S * S) {
                        // Both lists grow together: the same index names a shift in length units
                        // and in voxels.
                        shifts.emplace_back(i * h, j * h, k * h);
                        offsets.push_back({i, j, k});
                    }
    }
    const std::array<bool, 3> periodic = domain->periodic;
    // Where a direction is not periodic, an object could lose overlap simply by leaving the
    // domain, so candidates are then held to a voxel floor.
    const bool balance = !(periodic[0] && periodic[1] && periodic[2]);
    if (!periodic[0] && !periodic[1] && !periodic[2]) {
        double R = 0.0;
        for (const auto& o : objects)
            R = std::max(R, o->radius());
        logDebug("the maximal object radius is: %lf.\n", R);
        // The fibres are cut to a domain with four radii of margin on each side. With R = 5 and h
        // = 2, a length of 100 becomes 140, or 70 voxels, and the origin moves back by 20.
        const double E = 4.0 * R;
        const Domain saved = *domain;
        Domain enlarged = saved;
        const V3 len = saved.lengths();
        enlarged.origin = saved.origin - V3(E, E, E);
        if (h > 0.0) {
            enlarged.setNX(static_cast<std::int32_t>((len.x + 2.0 * E) / h));
            enlarged.setNY(static_cast<std::int32_t>((len.y + 2.0 * E) / h));
            enlarged.setNZ(static_cast<std::int32_t>((len.z + 2.0 * E) / h));
        }
        *domain = enlarged;
        // Cuts against the member domain, which is why the enlarged one is put there for the
        // duration of the call.
        cutFibersToDomain();
        *domain = saved;
        domain->legacyMaterialID = 0;
    }

    const double halfGap = 0.5 * isolationDistance;
    if (useIsolationDistance) {
        // The objects are asked before the first one grows, so a refusal leaves no object
        // enlarged.
        for (const auto& o : objects) {
            if (!o->canGrow()) {
                errorText = QStringLiteral("Not all object types allow to use an isolation distance.");
                return false;
            }
        }
        // Grown by half the gap each, objects that do not overlap keep the gap.
        for (auto& o : objects)
            o->grow(halfGap);
    }

    VG grid;
    grid.resize(domain->getNX(), domain->getNY(), domain->getNZ());
    const std::int64_t T = static_cast<std::int64_t>(domain->getNX()) * domain->getNY() * domain->getNZ();
    const auto fractionOf = [T](std::int64_t c) { return T > 0 ? static_cast<double>(c) / static_cast<double>(T) : 0.0; };
    std::int64_t I0 = 0;
    std::int64_t weighted = 0;
    countOverlapVoxels(grid, countStructure, structure, I0, weighted);
    logDebug("Start Overlap-Voxels: %ld (%ld).\n", static_cast<long>(I0), static_cast<long>(weighted));

    ProgressScope progress(QStringLiteral("Remove Overlap ..."), 100);
    TimerRecordScope timing;
    finalFraction = 0.0;
    errorText.clear();
    message.clear();

    bool report = false;
    if (maxIterations >= 1) {
        const int threads = getNumberOfThreads();
        std::int64_t previous = I0;
        // Voxels gained inside the domain since the start, summed over the visits; a negative
        // value would mean that objects have slipped out.
        std::int64_t voxelBalance = 0;
        int stagnant = 0;
        bool notReduced = false;
        bool deforming = false;
        for (int iteration = 1;; ++iteration) {
            // Progress is the share of the starting overlap that is gone: from 2000 down to 500
            // shows 75.
            ProgressData::instance().setValue(
                I0 > 0 ? static_cast<std::int64_t>(static_cast<double>(I0 - previous) * 100.0 / static_cast<double>(I0))
                       : 0);
            Voxelizer voxelizer(&grid, nullptr, domain.get(), threads);
            setUpCounting(voxelizer);
            VoxelSamples samples(*domain);
            std::vector<VoxelSamples> prepared(sampleBatch, VoxelSamples(*domain));
            std::vector<char> preparedOk(sampleBatch, 0);
            std::vector<VoxelCoord> cover;
            // An object's samples depend on nothing but the object, which
            // changes only at its own visit: the next objects of the order
            // are sampled side by side ahead of their visits.
            const std::vector<int> order = randomPermutation(static_cast<int>(objects.size()));
            std::vector<const BaseTAD*> ahead;
            std::vector<std::vector<VoxelCoord>> sampled;
            std::vector<char> sampledOk;
            std::vector<std::exception_ptr> sampledErrors;
            for (std::size_t visit = 0; visit < order.size(); ++visit) {
                // Position within the current batch: visit 300 uses slot 44 of the second batch.
                // At slot 0 the next objects of the order are sampled.
                const std::size_t slot = visit % sampleBatch;
                if (slot == 0) {
                    ahead.clear();
                    for (std::size_t k = visit; k < std::min(order.size(), visit + sampleBatch); ++k)
                        ahead.push_back(objects[static_cast<std::size_t>(order[k] - 1)].get());
                    voxelizer.sampleSignedObjects(ahead, sampled, sampledOk, sampledErrors);
                    prepareSamples(ahead, sampled, sampledOk, sampledErrors, grid, voxelizer.numberOfThreads(),
                                   prepared, preparedOk);
                }
                const int X = order[visit];
                if (pollCancel && ProgressData::instance().isCancelled()) {
                    errorText = QStringLiteral("Cancelled.");
                    return false;
                }
                // Where the object's own sampling would have thrown.
                if (sampledErrors[slot])
                    std::rethrow_exception(sampledErrors[slot]);
                BaseTAD& object = *objects[static_cast<std::size_t>(X - 1)];
                Trial trial;
                trial.balance = balance;
                trial.grid = &grid;
                trial.offsets = &offsets;
                std::int64_t before = 0;
                // Taken out, counted and, while only shifted, put back from
                // its samples: one voxelization for the whole visit.
                std::swap(samples, prepared[slot]);
                if (preparedOk[slot] != 0) {
                    trial.samples = &samples;
                    // The object's own cover has to go first, or it would be counted as
                    // overlapping itself.
                    samples.coverUnordered(cover);
                    removeCover(grid, cover);
                    trial.overlap = samples.overlap(grid, {0, 0, 0});
                    if (balance)
                        before = samples.insideCount({0, 0, 0});
                } else {
                    voxelizer.removeFromVG(&object, X, 1);
                    trial.overlap = voxelizer.countOverlap(&object);
                    if (balance)
                        before = voxelizer.countObjectVoxels(&object);
                }
                // The floor allows for what earlier visits gained: before = 500 and a balance of
                // 20 give 480, so an accepted move keeps the sum at 0 or above.
                if (balance)
                    trial.floor = before - voxelBalance;
                if (allowShift)
                    shiftObject(object, voxelizer, trial, shifts);
                // Objects free of overlap are turned only after a pass that brought nothing, which
                // stirs a stuck arrangement.
                if (allowRotation && (trial.overlap > 0 || notReduced))
                    rotateObject(object, voxelizer, trial, numberOfRotations);
                if (deforming && allowDeformation && dynamic_cast<const FiberChainTAD*>(&object) != nullptr)
                    shiftPoints(object, voxelizer, trial, shiftDistance, numberOfShifts);
                // Turned or bent objects are sampled afresh below; merely shifted ones reuse their
                // moved samples.
                if (trial.reshaped)
                    samples.invalidate();
                if (samples.valid() || samples.sample(voxelizer, object)) {
                    samples.coverUnordered(cover);
                    // The object must be in the grid again before the next visit, whose overlap is
                    // counted against it.
                    voxelizer.addVoxelsToVG(cover, 1, X);
                    if (balance)
                        voxelBalance += samples.insideCount({0, 0, 0}) - before;
                } else {
                    voxelizer.addToVG(&object, 1, X);
                    if (balance)
                        voxelBalance += voxelizer.countObjectVoxels(&object) - before;
                }
            }

            std::int64_t C = 0;
            // The total is recounted over the whole grid, as the overlaps found at single visits
            // do not add up to it.
            countOverlapVoxels(grid, countStructure, structure, C, weighted);
            double reduction = 0.0;
            // A rise counts as no reduction. Otherwise the percentage refers to the new count:
            // from 120 to 100 is 20. At C = 0 it is infinite, or NaN if there was none before;
            // neither equals 0 nor passes the 2.5 test, so they are not stagnation and start no
            // deformation.
            if (C > previous)
                C = previous;
            else if (C > 0)
                reduction = static_cast<double>(previous - C) * 100.0 / static_cast<double>(C);
            else
                reduction = previous > 0 ? std::numeric_limits<double>::infinity()
                                         : std::numeric_limits<double>::quiet_NaN();
            const double f = fractionOf(C);
            logDebug("%d.) Overlap-Voxels: %ld (%ld). Overlap SVP: %s.\n", iteration, static_cast<long>(C),
                     static_cast<long>(weighted), (percentText(f * 100.0) + QStringLiteral("%")).toUtf8().constData());
            if (balance)
                logDebug("     Voxel balance: %lld.\n", static_cast<long long>(voxelBalance));
            notReduced = reduction == 0.0;
            if (notReduced) {
                logDebug("     Overlap-Fraction not reduced!\n");
                ++stagnant;
            } else {
                stagnant = 0;
            }
            previous = C;
            // Deforming begins after the first pass that gains 2.5 percent or less; 1020 to 1000
            // is 2 and starts it. The flag is set even if deformation is not allowed, so this
            // block is entered once.
            if (!deforming && reduction <= 2.5) {
                if (allowDeformation) {
                    segmentStraightFibers();
                    storeRestAngles(maxAngle);
                    // The grid must hold what the replaced fibres cover.
                    std::int64_t ignored = 0;
                    countOverlapVoxels(grid, countStructure, structure, ignored, weighted);
                    logDebug("     Start with object deformations.\n");
                }
                deforming = true;
            }
            finalFraction = f;
            // Both are fractions of the grid's voxels, from 0 to 1; a target of 0 asks for no
            // overlap at all.
            if (targetFraction >= f)
                break;
            if (stagnant >= stagnationLimit) {
                message = useIsolationDistance
                              ? QStringLiteral("Could not reach the specified isolation distance!\n")
                              : QStringLiteral("Could not remove the complete overlap!\nThe remaining overlap is ") +
                                    percentText(f * 100.0) + QStringLiteral(" %.");
                report = true;
                break;
            }
            // Looked at after a full pass, so a run can outlast maxRunTime by up to one pass. The
            // time comes from the record opened by TimerRecordScope.
            if (Timer::elapsedSeconds() >= maxRunTime) {
                message = useIsolationDistance
                              ? QStringLiteral(
                                    "Maximal run-time is reached. Could not reach the specified isolation distance!\n")
                              : QStringLiteral("Maximal run-time is reached. Could not remove the complete "
                                               "overlap!\nThe remaining overlap is ") +
                                    percentText(f * 100.0) + QStringLiteral(" %.");
                report = true;
                break;
            }
            if (iteration >= maxIterations)
                break;
        }
    }

    if (useIsolationDistance) {
        // Undoes the growth, so that objects which just touched now have the isolation distance
        // between them.
        for (auto& o : objects)
            o->grow(-halfGap);
        // The totals above were counted on grown objects, so the message needs a fresh count at
        // the true size.
        if (report) {
            std::int64_t C = 0;
            countOverlapVoxels(grid, countStructure, structure, C, weighted);
            const double p = fractionOf(C) * 100.0;
            if (p != 0.0)
                message += QStringLiteral("The remaining object overlap is ") + percentText(p) + QStringLiteral(" %.");
            else
                message += QStringLiteral("There is no remaining object overlap.");
        }
    }
    return true;
}

} // namespace tessaro
