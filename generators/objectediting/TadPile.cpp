/*
 * Places one object at a time into a pile by trial: find a free start, let it fall along the pile
 * axis, then let it slide, turn, deform and settle. pileObject() drives these steps and repeats
 * them until the object rests where it also fits periodically, or until the start trials run out.
 * Free space is judged by a voxelizer on the real domain, while a fully periodic twin of that
 * domain serves the size test and the final check. Sliding is delegated to the TADOverlapChecker,
 * which exists only when shifts were requested. In all-at-once mode the object gets a start and at
 * most one slide.
 */
#include "generators/objectediting/TadPile.h"

#include "core/startup/NumberOfThreads.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "structure/fibres/FiberChainTAD.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/objects/FiberBaseTAD.h"
#include "structure/objects/ListBaseTAD.h"
#include "structure/objects/SphereBaseTAD.h"
#include "structure/voxelizer/Voxelizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaro {

namespace {

constexpr double degree = std::numbers::pi / 180.0;

double& component(Vec3<double>& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

double component(const Vec3<double>& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

std::int32_t axisCount(const Domain& domain, int axis)
{
    return axis == 0 ? domain.getNX() : (axis == 1 ? domain.getNY() : domain.getNZ());
}

Vec3<double> along(int axis, double length)
{
    Vec3<double> v(0.0, 0.0, 0.0);
    component(v, axis) = length;
    return v;
}

int voxelizerThreads()
{
    return std::min(getNumberOfThreads(), Voxelizer::maxThreads);
}

}  // namespace

// Takes over the caller's start points and leaves that list empty. The stability search reaches
// one voxel length unless setStabilityCheck() changes it.
TadPile::TadPile(const Domain& domain, VG& grid, double isolationDistance, int allAtOnce, int numberOfShifts,
                 int numberOfRotations, double maxShiftAngle, double maxRotationAngle, unsigned maxTrials,
                 int initialMode, std::vector<Vec3<double>>& startPoints, int pileAxis, int secondAxis,
                 int thirdAxis)
    : m_domain(domain),
      m_grid(grid),
      m_isolationDistance(isolationDistance),
      m_allAtOnce(allAtOnce),
      m_initialMode(initialMode),
      m_startPoints(std::move(startPoints)),
      m_maxStabilityShift(domain.voxelLength()),
      m_numberOfShifts(numberOfShifts),
      m_numberOfRotations(numberOfRotations),
      m_maxTrials(maxTrials),
      m_maxShiftAngle(maxShiftAngle),
      m_maxRotationAngle(maxRotationAngle),
      m_pileAxis(pileAxis),
      m_secondAxis(secondAxis),
      m_thirdAxis(thirdAxis)
{
    startPoints.clear();
    const Vec3<double> sides = domain.lengths();
    m_minimalSide = std::min({sides.x, sides.y, sides.z});
    // Same origin, counts and voxel length as the real domain, but periodic along all three axes,
    // so that periodicOverlapCheck() also sees the parts of an object that stick out on one side
    // and re-enter on the other.
    m_periodicDomain = std::make_unique<Domain>();
    m_periodicDomain->setByVoxelNumber(domain.origin, domain.getNX(), domain.getNY(), domain.getNZ(),
                                       domain.voxelLength(), {true, true, true});
    m_freeSpace = std::make_unique<Voxelizer>(&m_grid, nullptr, &m_domain, voxelizerThreads());
    configure(*m_freeSpace);
    if (m_isolationDistance != 0.0)
        logDebug("Pile with overlap %le voxels\n", m_isolationDistance);
    // relocate() uses m_checker without testing it, so it may be called only when the number of
    // shifts is not 0.
    if (m_numberOfShifts != 0)
        createOverlapChecker();
}

TadPile::~TadPile() = default;

void TadPile::setStabilityCheck(bool findStableMinimum, int directions, double maxShift)
{
    m_findStableMinimum = findStableMinimum;
    m_stabilityDirections = directions;
    m_maxStabilityShift = maxShift;
}

void TadPile::setDeformation(bool enabled, std::uint64_t trialFactor)
{
    m_deformation = enabled;
    m_deformationTrialFactor = trialFactor;
}

// Every voxelizer that judges overlap here must pass through this, so that fall, stability and
// periodic tests apply the same isolation distance.
void TadPile::configure(Voxelizer& voxelizer) const
{
    if (m_isolationDistance == 0.0) {
        voxelizer.setOverlapCheck(1);
    } else {
        voxelizer.setOverlapCheck(2);
        voxelizer.setIsolationDistance(m_isolationDistance);
    }
}

void TadPile::createOverlapChecker()
{
    m_checker = std::make_unique<TADOverlapChecker>();
    m_checker->grid = &m_grid;
    m_checker->domain = &m_domain;
    m_checker->isolationDistance = m_isolationDistance;
    m_checker->pileAxis = m_pileAxis;
    m_checker->secondAxis = m_secondAxis;
    m_checker->thirdAxis = m_thirdAxis;
    // The slots are allocated once, and relocate() overwrites their contents before each search.
    m_checker->shiftCandidates.assign(static_cast<std::size_t>(m_numberOfShifts), ShiftCandidate{});
    m_checker->rotationCandidates.assign(static_cast<std::size_t>(m_numberOfShifts),
                                         std::vector<RotationCandidate>(static_cast<std::size_t>(
                                             std::max(0, m_numberOfRotations))));
}

// The radius used for the fit test, the fall limit and the search for nearby voxels. A list of
// objects counts with its largest sphere or fibre radius, so parts of radius 2 and 3 give 3; parts
// of other types are passed over, and an object of another type gives 0.
double TadPile::objectSize(const BaseTAD& object) const
{
    if (dynamic_cast<const SphereBaseTAD*>(&object) || dynamic_cast<const FiberBaseTAD*>(&object))
        return object.radius();
    if (const auto* list = dynamic_cast<const ListBaseTAD*>(&object)) {
        double size = 0.0;
        for (const BaseTAD* part : list->getObjects()) {
            if (dynamic_cast<const SphereBaseTAD*>(part) || dynamic_cast<const FiberBaseTAD*>(part))
                size = std::max(size, part->radius());
        }
        return size;
    }
    return 0.0;
}

// With a negative isolation distance some overlap is allowed, so the overlap test alone would let
// the object sink into the floor; the face test at the end of the pile axis stops it there.
bool TadPile::isFree(const BaseTAD& object)
{
    bool free = m_freeSpace->checkOverlap(&object);
    if (m_isolationDistance < 0.0 && free)
        free = !m_freeSpace->reachesUpperFace(&object, m_pileAxis, 0);
    return free;
}

// Takes ownership of the object and returns it at its resting place, or null on failure, in which
// case the object is destroyed. moved tells whether at least one relocation succeeded and is not
// reset when the object has to start again.
std::unique_ptr<BaseTAD> TadPile::pileObject(std::unique_ptr<BaseTAD> object, QString& errorText, bool& moved)
{
    moved = false;
    const double size = objectSize(*object);
    if (size >= m_minimalSide) {
        errorText = QStringLiteral(
            "Object does not fit in the domain, try larger voxel length or increase the domain size.");
        return nullptr;
    }
    {
        // This voxelizer has no grid and only counts the voxels the object covers. The block ends
        // its life before the piling begins.
        Voxelizer counter(nullptr, nullptr, m_periodicDomain.get(), voxelizerThreads());
        counter.addToStack(object.get());
        const auto count = static_cast<unsigned long>(counter.stackSize());
        if (count < 2) {
            logDebug("The size of the stack is: %lu.\n", count);
            errorText =
                QStringLiteral("Object is to small to be piled with the current resolution, try smaller voxel length.");
            return nullptr;
        }
    }

    bool stable = true;
    // Both counters run over the whole call. trials limits the starts of all attempts together,
    // which is what finally ends the endless loop below, and unstableCount limits the sideways
    // shifts.
    unsigned trials = 0;
    int unstableCount = 0;
    for (;;) {
        // A new start is drawn on the first pass and after a periodic overlap. After an unstable
        // rest this is skipped, so the object goes on from its shifted place.
        if (stable && !getInitialPosition(*object, trials, errorText)) {
            logDebug("Not able to find a starting position!\n");
            return nullptr;
        }
        if (!m_allAtOnce && !fallDown(*object, errorText)) {
            logDebug("Fall-down returned with false!\n");
            return nullptr;
        }
        if (m_numberOfShifts != 0) {
            if (m_allAtOnce) {
                object = relocate(std::move(object), size, moved);
            } else {
                int relocations = 0;
                bool step = true;
                while (step) {
                    // Each relocation draws new random moves, and a tilt of 90 degrees or more
                    // does not bring the object any lower, so without this limit it could wander
                    // on without coming to rest.
                    if (relocations == maxRelocations) {
                        logDebug("Relocation stopped after %d moves.\n", relocations);
                        break;
                    }
                    object = relocate(std::move(object), size, step);
                    if (step) {
                        moved = true;
                        ++relocations;
                    }
                }
            }
        }
        if (m_allAtOnce)
            return object;
        if (m_deformation && object->isJointed()) {
            bool ok = true;
            logDebug("Tad-Object Deformation.\n");
            logDebug("Start deformation-energy = %lf.\n", object->deformationEnergy(ok));
            object = deformFibre(std::move(object));
            logDebug("End deformation-energy = %lf.\n", object->deformationEnergy(ok));
        }
        if (m_findStableMinimum) {
            // After 100 sideways shifts for this object the next rest is accepted as it is, so
            // that it cannot roll about for ever.
            if (unstableCount < 100) {
                stable = minimumStabilityCheck(*object);
            } else {
                stable = true;
                logDebug("No stable minimum was found.\n");
            }
        }
        if (!stable) {
            // Falls again from where the sideways shift put it.
            ++unstableCount;
            continue;
        }
        // The fall saw only the real boundaries. If the object collides across a periodic face, it
        // loses its place and begins again with a new start, which costs further trials.
        if (!periodicOverlapCheck(*object))
            return object;
    }
}

// Moves the object to candidate starts until one is free. trials is the caller's counter and keeps
// growing over repeated calls. Returning false without writing errorText means that the trials ran
// out.
bool TadPile::getInitialPosition(BaseTAD& object, unsigned& trials, QString& errorText)
{
    const Vec3<double> o = m_domain.origin;
    const double h = m_domain.voxelLength();
    const auto extent = [&](int axis) { return axisCount(m_domain, axis) * h; };
    // Shifts the point within the cross-section by at most 1.5 voxel lengths, so that objects
    // aimed at the same spot do not all start at exactly the same place.
    const auto randomOffset = [&](Vec3<double>& p) {
        const double angle = randomUniform(-1.0, 1.0) * std::numbers::pi;
        const double r = randomUniform(-1.0, 1.0) * 1.5 * h;
        component(p, m_secondAxis) += std::cos(angle) * r;
        component(p, m_thirdAxis) += std::sin(angle) * r;
    };
    while (trials < m_maxTrials) {
        Vec3<double> p(0.0, 0.0, 0.0);
        switch (m_initialMode) {
        case 1:
            component(p, m_secondAxis) = component(o, m_secondAxis) + extent(m_secondAxis) / 2.0;
            component(p, m_thirdAxis) = component(o, m_thirdAxis) + extent(m_thirdAxis) / 2.0;
            randomOffset(p);
            break;
        case 2:
            // The target is the present position, so the translation below is zero and only the
            // free-space test matters.
            p = object.position();
            break;
        case 3:
            if (m_startPoints.empty()) {
                errorText = QStringLiteral("No initial point for pile are given.");
                return false;
            }
            p = m_startPoints[static_cast<std::size_t>(randomInt(0, static_cast<int>(m_startPoints.size()) - 1))];
            randomOffset(p);
            break;
        default: {
            const double a = component(o, m_secondAxis);
            component(p, m_secondAxis) = randomUniform(a, a + extent(m_secondAxis));
            const double b = component(o, m_thirdAxis);
            component(p, m_thirdAxis) = randomUniform(b, b + extent(m_thirdAxis));
            break;
        }
        }
        // Modes 2 and 3 take the whole point; the inflow modes start at the
        // inflow plane.
        if (m_initialMode == 0 || m_initialMode == 1)
            component(p, m_pileAxis) = component(o, m_pileAxis);
        if (!object.isResizable()) {
            errorText = QStringLiteral("Object type ") + object.typeName() + QStringLiteral(" cannot be packed.");
            return false;
        }
        // translate() takes a difference, so the present position is subtracted from the target.
        const Vec3<double> at = object.position();
        object.translate(Vec3<double>(p.x - at.x, p.y - at.y, p.z - at.z));
        ++trials;
        if (m_freeSpace->checkOverlap(&object))
            return true;
    }
    return false;
}

// Moves the object one voxel at a time towards larger coordinates on the pile axis, and rests it
// at the last free step. If steps 1 to 7 are free and step 8 is blocked, it ends 7 voxels from its
// start. The start must be free by isFree(), since otherwise there would be no valid place to step
// back to.
bool TadPile::fallDown(BaseTAD& object, QString& errorText)
{
    if (!isFree(object)) {
        logDebug("Initial position of object is impossible!!!???\n");
        errorText = QStringLiteral("Initial position of the object is impossible.");
        return false;
    }
    const double h = m_domain.voxelLength();
    // A grid without its floor would let the object fall for ever: beyond
    // this many steps it has left the domain.
    const double reach = objectSize(object) / h + 2.0;
    // With 100 voxels along the axis, radius 5 and voxel length 1, reach is 7 and the limit is 100
    // + 14 + 2 = 116 steps.
    const auto steps = static_cast<std::int64_t>(axisCount(m_domain, m_pileAxis) + 2 * std::ceil(reach) + 2);
    for (std::int64_t k = 0;; ++k) {
        if (k > steps) {
            errorText = QStringLiteral("The object fell through the pile domain: the grid has no floor.");
            return false;
        }
        object.translate(along(m_pileAxis, h));
        if (!isFree(object))
            break;
    }
    // The last step caused the collision, so it is taken back.
    object.translate(along(m_pileAxis, -h));
    return true;
}

// Collects the centres of occupied voxels that a relocated sphere could touch. drawShift() moves
// by at most one voxel length h, so whatever lies within size of the shifted centre lies within
// size + h of the present one. A longer shift would need a larger limit here, or blocking voxels
// would be missed.
std::vector<Vec3<double>> TadPile::findRelevantPoints(const BaseTAD& object, double size) const
{
    std::vector<Vec3<double>> points;
    const Vec3<double> c = object.position();
    const double h = m_domain.voxelLength();
    const Vec3<double> o = m_domain.origin;
    std::array<int, 3> lo{}, hi{}, n{};
    for (int a = 0; a < 3; ++a) {
        // Inverts the centre formula (i + 0.5) h + origin. With centre 10, size 3, h 1 and origin
        // 0 the range runs from floor(6.5) - 1 = 5 to ceil(12.5) + 1 = 14. The extra index at each
        // end makes room for the added h, and the distance test below removes the surplus.
        lo[a] = static_cast<int>(std::floor((component(c, a) - size - component(o, a)) / h - 0.5)) - 1;
        hi[a] = static_cast<int>(std::ceil((component(c, a) + size - component(o, a)) / h - 0.5)) + 1;
        n[a] = axisCount(m_domain, a);
    }
    const int gridCounts[3] = {m_grid.nx(), m_grid.ny(), m_grid.nz()};
    const double limit = (size + h) * (size + h);
    const auto wrapped = [&](int i, int a, int& out) {
        if (m_domain.periodic[static_cast<std::size_t>(a)]) {
            // In C++ the remainder keeps the sign of i, so n is added before the second remainder:
            // for i = -1 and n = 10 this gives -1, then 9, then 9.
            out = ((i % n[a]) + n[a]) % n[a];
        } else {
            if (i < 0 || i >= n[a])
                return false;
            out = i;
        }
        // The grid may hold fewer voxels than the domain along an axis; indices beyond it are left
        // out instead of being read.
        return out < gridCounts[a];
    };
    for (int k = lo[2]; k <= hi[2]; ++k) {
        int kz = 0;
        if (!wrapped(k, 2, kz))
            continue;
        for (int j = lo[1]; j <= hi[1]; ++j) {
            int jy = 0;
            if (!wrapped(j, 1, jy))
                continue;
            for (int i = lo[0]; i <= hi[0]; ++i) {
                int ix = 0;
                if (!wrapped(i, 0, ix))
                    continue;
                // The centre of the unwrapped index, so that it lies next to the object.
                const Vec3<double> p((i + 0.5) * h + o.x, (j + 0.5) * h + o.y, (k + 0.5) * h + o.z);
                const double dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
                if (dx * dx + dy * dy + dz * dz <= limit && m_grid.get(ix, jy, kz) != 0)
                    points.push_back(p);
            }
        }
    }
    return points;
}

// Draws from a coarse raster: tilt in tenths of the maximum, azimuth in whole degrees, length in
// tenths of a voxel from 0.5 to 1. With a maximum of 30 degrees the tilts are 0, 3, 6 and so on up
// to 30. findRelevantPoints() relies on the length not exceeding one voxel.
ShiftCandidate TadPile::drawShift() const
{
    ShiftCandidate shift;
    shift.tilt = static_cast<float>(randomInt(0, 10) * (m_maxShiftAngle * degree / 10.0));
    shift.azimuth = static_cast<float>(randomInt(0, 360) * degree);
    shift.length = static_cast<float>(randomInt(5, 10) * m_domain.voxelLength() / 10.0);
    return shift;
}

// The axis is drawn in whole degrees and the turn in tenths of the maximum. A turn of 0 can come
// up and then leaves the copy as it was; a negative number of rotations gives an empty list.
std::vector<RotationCandidate> TadPile::drawRotations() const
{
    std::vector<RotationCandidate> rotations(static_cast<std::size_t>(std::max(0, m_numberOfRotations)));
    for (RotationCandidate& r : rotations) {
        r.axisAzimuth = static_cast<float>(randomInt(0, 360) * degree);
        r.axisPolar = static_cast<float>(randomInt(0, 180) * degree);
        r.angle = static_cast<float>(randomInt(0, 10) * (m_maxRotationAngle * degree / 10.0));
    }
    return rotations;
}

// Makes one sliding step: returns the first free shifted or turned copy, or the unchanged object
// with moved false. The original is destroyed when a copy replaces it.
std::unique_ptr<BaseTAD> TadPile::relocate(std::unique_ptr<BaseTAD> object, double size, bool& moved)
{
    moved = false;
    // Testing voxel centres knows nothing of a kept distance or an allowed depth, so it serves
    // only when the isolation distance is 0. The list is rebuilt on each call because it is valid
    // only for one step around the present position.
    if (m_isolationDistance == 0.0 && dynamic_cast<const SphereBaseTAD*>(object.get())) {
        m_checker->relevantPoints = findRelevantPoints(*object, size);
        m_checker->usePoints = true;
    } else {
        m_checker->relevantPoints.clear();
        m_checker->usePoints = false;
    }
    m_checker->object = object.get();
    const bool turns = object->typeName() != QLatin1String("Sphere");
    // All slots are drawn anew, since run() has exchanged the tilts between them.
    for (std::size_t i = 0; i < m_checker->shiftCandidates.size(); ++i) {
        m_checker->shiftCandidates[i] = drawShift();
        if (turns)
            m_checker->rotationCandidates[i] = drawRotations();
    }
    m_checker->run();
    // The checker only borrows the object, which leaves this method or is destroyed next, so no
    // pointer to it may remain.
    m_checker->object = nullptr;
    if (m_checker->result) {
        moved = true;
        return std::move(m_checker->result);
    }
    return object;
}

// Looks for a free place beside the object on growing circles across the pile axis. If it finds
// one, it moves the object there and returns false, which makes pileObject() let it fall again;
// true means that it stays. A negative maximum shift switches the search off.
bool TadPile::minimumStabilityCheck(BaseTAD& object)
{
    // Within one voxel of the floor nothing can move it further.
    if (m_freeSpace->reachesUpperFace(&object, m_pileAxis, 1))
        return true;
    if (m_maxStabilityShift < 0.0)
        return true;
    const double h = m_domain.voxelLength();
    bool stable = true;
    double r = 0.0;
    int circle = 0;
    // The radius is compared after its circle has been tested, so the first circle is tested even
    // for a maximum of 0, and the last one lies just beyond the maximum. With h 1 and maximum 2.5
    // the radii are 1, 2 and 3; with the default maximum h they are h and 2 h.
    do {
        const double start = randomUnit() * 2.0 * std::numbers::pi;
        // Whole multiples of h: a summed radius drifts above k h and would end
        // the search one circle early.
        r = ++circle * h;
        const double sense = randomInt(1, 2) == 2 ? -1.0 : 1.0;
        for (int i = 0; i < m_stabilityDirections && stable; ++i) {
            // The directions are evenly spaced, 90 degrees apart for four of them. The random
            // start angle and sense keep the first free direction from favouring one side.
            const double a = sense * 2.0 * std::numbers::pi * i / m_stabilityDirections + start;
            Vec3<double> shift(0.0, 0.0, 0.0);
            component(shift, m_secondAxis) = std::cos(a) * r;
            component(shift, m_thirdAxis) = std::sin(a) * r;
            // The probe is a clone, so the object stays in place while blocked directions are
            // tried.
            std::unique_ptr<BaseTAD> probe = object.clone();
            probe->translate(shift);
            if (m_freeSpace->checkOverlap(probe.get())) {
                object.translate(shift);
                stable = false;
            }
        }
    } while (stable && m_maxStabilityShift >= r);
    return stable;
}

// Returns true when the object overlaps, the opposite sense of checkOverlap(). It needs a
// voxelizer of its own because m_freeSpace is bound to the real domain.
bool TadPile::periodicOverlapCheck(const BaseTAD& object) const
{
    Voxelizer voxelizer(&m_grid, nullptr, m_periodicDomain.get(), voxelizerThreads());
    configure(voxelizer);
    return !voxelizer.checkOverlap(&object);
}

void TadPile::perturbFibre(BaseTAD& fibre, const QString& prefix) const
{
    const ShiftCandidate shift = drawShift();
    const Vec3<double> delta(std::cos(shift.azimuth) * std::sin(shift.tilt) * shift.length,
                             std::sin(shift.azimuth) * std::sin(shift.tilt) * shift.length,
                             std::cos(shift.tilt) * shift.length);
    auto* chain = dynamic_cast<FiberChainTAD*>(&fibre);
    const std::size_t parts = chain ? chain->getObjects().size() : 0;
    // A chain of n parts has n + 1 points. With 4 parts and a draw of 0.99, floor(0.99 * 5) picks
    // index 4, the last point.
    const int index = static_cast<int>(std::floor(randomUnit() * static_cast<double>(parts + 1)));
    // Both names have six characters because deformFibre() passes the first six of the type name.
    // For other types nothing moves, so the energy does not fall and the search runs out.
    if (chain && (prefix == QLatin1String("Curved") || prefix == QLatin1String("Genera")))
        chain->movePoint(index, delta);
}

// A random descent: object holds the best shape so far and work the one being tried. A change is
// kept only if it lowers the deformation energy and the fibre stays free.
std::unique_ptr<BaseTAD> TadPile::deformFibre(std::unique_ptr<BaseTAD> object)
{
    std::unique_ptr<BaseTAD> work = object->clone();
    const auto* list = dynamic_cast<const ListBaseTAD*>(work.get());
    // The number is copied out because work is replaced in the loop, after which list no longer
    // points to a living object.
    const std::uint64_t parts = list ? list->getObjects().size() : 0;
    std::uint64_t trials = 0;
    for (;;) {
        ++trials;
        bool ok = true;
        const double e0 = work->deformationEnergy(ok);
        perturbFibre(*work, work->typeName().left(6));
        const double e1 = work->deformationEnergy(ok);
        if (e1 < e0 && ok && isFree(*work)) {
            // A success restarts the count, so the limit applies to failures in a row.
            trials = 0;
            object = work->clone();
            continue;
        }
        // Going back to the best shape before the limit is tested ensures that the returned fibre
        // is the last accepted one, not the failed trial. With 10 parts and a factor of 20 the
        // search ends at the 201st failure in a row; without parts it ends at the first.
        work = object->clone();
        if (trials > parts * m_deformationTrialFactor)
            return work;
    }
}

}  // namespace tessaro
