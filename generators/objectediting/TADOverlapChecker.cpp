/*
 * Searches a list of candidate moves for the first copy of an object that fits into the pile,
 * going from the least tilted move to the most. run() orders the moves, clones and shifts the
 * object for each and asks overlaps() about the copy; when a shifted copy is blocked and is not a
 * plain sphere, its turned versions are tried before the next move. The caller must set the axes,
 * the overlap mode and the candidate lists first, and take result afterwards, since the next run()
 * discards it. The object itself is cloned, not moved.
 */
#include "generators/objectediting/TADOverlapChecker.h"

#include "core/TSUtilityLib/TimerScope.h"
#include "core/startup/NumberOfThreads.h"
#include "structure/objects/BaseTAD.h"
#include "structure/voxelizer/Voxelizer.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>

namespace tessaro {

namespace {

// Returns a reference so that shiftVector() can write to an axis chosen at run time; an axis other
// than 0 or 1 means z.
double& component(Vec3<double>& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

}  // namespace

TADOverlapChecker::~TADOverlapChecker() = default;

void TADOverlapChecker::sortCandidates()
{
    // Only the tilts move, so that every slot keeps its azimuth, length and
    // rotations; the bubble sort keeps equal tilts in place.
    const std::size_t n = shiftCandidates.size();
    // With tilts 0.3, 0.1, 0.2 the first pass gives 0.1, 0.2, 0.3, and the second finds nothing to
    // swap and ends the sort. The azimuth that stood beside 0.3 now stands beside 0.1. The bound
    // is written pass + 1 < n because n - 1 would wrap around for an empty list.
    for (std::size_t pass = 0; pass + 1 < n; ++pass) {
        bool swapped = false;
        for (std::size_t i = 0; i + 1 < n - pass; ++i) {
            if (shiftCandidates[i].tilt > shiftCandidates[i + 1].tilt) {
                std::swap(shiftCandidates[i].tilt, shiftCandidates[i + 1].tilt);
                swapped = true;
            }
        }
        if (!swapped)
            break;
    }
}

// Maps the pile-relative angles to a global vector by writing through the three axis numbers,
// which must therefore all differ. Tilt 0 gives a move of the full length straight along the pile
// axis, and at 90 degrees the move is purely sideways.
Vec3<double> TADOverlapChecker::shiftVector(const ShiftCandidate& shift) const
{
    // The factors in single precision, the scaling by the length in double.
    const float sinTilt = std::sin(shift.tilt);
    const float second = sinTilt * std::cos(shift.azimuth);
    const float third = sinTilt * std::sin(shift.azimuth);
    const float along = std::cos(shift.tilt);
    const double length = shift.length;
    Vec3<double> v(0.0, 0.0, 0.0);
    component(v, secondAxis) = static_cast<double>(second) * length;
    component(v, thirdAxis) = static_cast<double>(third) * length;
    component(v, pileAxis) = static_cast<double>(along) * length;
    return v;
}

// The axis is a unit vector built from its two angles, so no normalization is needed. With polar
// angle 0 and a turn of 90 degrees, u is (0, 0, 1) and the first column becomes (0, 1, 0) up to
// rounding: x turns to y.
std::array<std::array<double, 3>, 3> TADOverlapChecker::rotationMatrix(const RotationCandidate& rotation)
{
    const float sinPolar = std::sin(rotation.axisPolar);
    const double u[3] = {static_cast<double>(std::cos(rotation.axisAzimuth) * sinPolar),
                         static_cast<double>(std::sin(rotation.axisAzimuth) * sinPolar),
                         static_cast<double>(std::cos(rotation.axisPolar))};
    const double c = static_cast<double>(std::cos(rotation.angle));
    const double s = static_cast<double>(std::sin(rotation.angle));
    // R = cos a I + (1 - cos a) u u^T + sin a [u]x
    const double cross[3][3] = {{0.0, -u[2], u[1]}, {u[2], 0.0, -u[0]}, {-u[1], u[0], 0.0}};
    std::array<std::array<double, 3>, 3> r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = (i == j ? c : 0.0) + (1.0 - c) * u[i] * u[j] + s * cross[i][j];
    return r;
}

bool TADOverlapChecker::overlaps(const BaseTAD& copy, std::size_t& hitIndex)
{
    if (!usePoints) {
        // checkOverlap() answers true for a free object, hence the negation.
        bool overlap = !m_voxelizer->checkOverlap(&copy);
        // With allowed overlap a copy must not sink into the floor layer.
        if (isolationDistance < 0.0 && !overlap)
            overlap = m_voxelizer->reachesUpperFace(&copy, pileAxis, 0);
        return overlap;
    }
    const std::int64_t n = static_cast<std::int64_t>(relevantPoints.size());
    if (n == 0)
        return false;
    // The point that blocked the previous copy is likely to block this one too, so trying it first
    // often saves the whole loop. The bounds test covers an index remembered from a longer list.
    if (hitIndex < relevantPoints.size() && copy.contains(relevantPoints[hitIndex]))
        return true;
    std::atomic<bool> found{false};
    std::atomic<std::int64_t> hit{static_cast<std::int64_t>(hitIndex)};
    std::exception_ptr error;
    // A few hundred containment tests take microseconds, less than waking
    // the workers: short lists are tested on the calling thread.
    const int threads = n < parallelPointCount
                            ? 1
                            : std::max(1, std::min<int>(getNumberOfThreads(), static_cast<int>(n)));
#pragma omp parallel for num_threads(threads) schedule(static) if (threads > 1)
    for (std::int64_t i = 0; i < n; ++i) {
        // An OpenMP loop cannot be left with break, so the remaining iterations are passed over
        // once an answer exists.
        if (found.load(std::memory_order_relaxed))
            continue;
        // An exception must not leave the parallel region. The first one is kept and rethrown
        // after the loop, and found is set so that the other threads stop testing.
        try {
            if (copy.contains(relevantPoints[static_cast<std::size_t>(i)])) {
                hit.store(i, std::memory_order_relaxed);
                found.store(true);
            }
        } catch (...) {
#pragma omp critical(tessaro_overlapchecker_error)
            {
                if (!error)
                    error = std::current_exception();
            }
            found.store(true);
        }
    }
    if (error)
        std::rethrow_exception(error);
    hitIndex = static_cast<std::size_t>(hit.load());
    return found.load();
}

void TADOverlapChecker::run()
{
    const TimerScope timer("TADOverlapChecker::run");
    sortCandidates();
    result.reset();
    if (!usePoints) {
        m_voxelizer = std::make_unique<Voxelizer>(grid, nullptr, domain, getNumberOfThreads());
        // The same choice as in TadPile::configure(); both must agree, or a copy accepted here
        // could be refused there.
        if (isolationDistance == 0.0) {
            m_voxelizer->setOverlapCheck(1);
        } else {
            m_voxelizer->setOverlapCheck(2);
            m_voxelizer->setIsolationDistance(isolationDistance);
        }
    }
    std::size_t hitIndex = 0;
    for (std::size_t a = 0; a < shiftCandidates.size() && object; ++a) {
        std::unique_ptr<BaseTAD> shifted = object->clone();
        shifted->translate(shiftVector(shiftCandidates[a]));
        if (!overlaps(*shifted, hitIndex)) {
            result = std::move(shifted);
            break;
        }
        // Turning a plain sphere about its centre changes nothing. Skipping here also carries
        // hitIndex over to the next shift.
        if (shifted->typeName() == QLatin1String("Sphere"))
            continue;
        hitIndex = 0;
        const std::vector<RotationCandidate>* rotations =
            a < rotationCandidates.size() ? &rotationCandidates[a] : nullptr;
        if (!rotations)
            continue;
        for (const RotationCandidate& rotation : *rotations) {
            const auto r = rotationMatrix(rotation);
            // The columns of R are the images of the unit axes.
            const Vec3<double> a1(r[0][0], r[1][0], r[2][0]);
            const Vec3<double> a2(r[0][1], r[1][1], r[2][1]);
            const Vec3<double> a3(r[0][2], r[1][2], r[2][2]);
            // Each turn starts again from the shifted copy, so turns do not add up, and rotating
            // about the copy's own position preserves the shift.
            std::unique_ptr<BaseTAD> turned = shifted->clone();
            turned->rotate(a1, a2, a3, true, turned->position());
            if (!overlaps(*turned, hitIndex)) {
                result = std::move(turned);
                break;
            }
        }
        if (result)
            break;
    }
    m_voxelizer.reset();
}

}  // namespace tessaro
