/*
 * Shakes objects inside an occupancy grid without letting them overlap, and separately stretches
 * their positions to fill a domain. The shaking enters every object into the grid, then takes them
 * out one at a time, tries shifts against what is left and enters them again. Object and shift
 * orders are permutations drawn after a single seeding, so the sequence of draws is part of the
 * result. The stretching uses a grid of its own and needs just the domain and the thread count of
 * the settings.
 */
#include "generators/distribute/Distributor.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "generators/objectorder/ObjectOrder.h"
#include "structure/grid/VG.h"
#include "structure/objects/BaseTAD.h"
#include "structure/voxelizer/Voxelizer.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace tessaro {

namespace {

// (2d + 1)^3 candidates are scanned; beyond this many the list (24 bytes an
// entry) would take gigabytes.
constexpr std::int64_t maxShiftCandidates = std::int64_t(1) << 27;

// What marks an object in the occupancy grid. The overlap test only asks
// whether a voxel is set, so an object of the pore ID 0 must still leave a
// mark, or others could move into it.
unsigned char occupancyMark(int materialID)
{
    // IDs outside 1 to 15 become 1 before the narrowing, which would otherwise turn 256 into 0 and
    // leave no mark.
    return materialID >= 1 && materialID <= 15 ? static_cast<unsigned char>(materialID) : 1;
}

Vec3<double> scaled(const Vec3<double>& v, double f)
{
    return {v.x * f, v.y * f, v.z * f};
}

} // namespace

std::vector<Vec3<double>> distributionShifts(double voxelLength, int shiftDistance)
{
    std::vector<Vec3<double>> shifts;
    const int d = shiftDistance;
    for (int i = -d; i <= d; ++i)
        for (int j = -d; j <= d; ++j)
            for (int k = -d; k <= d; ++k) {
                // Keeps the ball out of the cube and drops the zero shift: d = 1 leaves 6 shifts,
                // d = 2 leaves 32. The products are plain int, so the caller has to bound d.
                if (i * i + j * j + k * k > d * d || (i == 0 && j == 0 && k == 0))
                    continue;
                shifts.push_back({i * voxelLength, j * voxelLength, k * voxelLength});
            }
    return shifts;
}

bool distributeObjects(const Distributor& distributor, QString& errorText,
                       std::vector<std::unique_ptr<BaseTAD>>& objects, const std::vector<int>& materialIDs)
{
    // A negative distance counts as 0 here. The largest distance that passes is 255: 511 cubed is
    // 133,432,831, below the limit of 134,217,728, while 256 already gives 513 cubed.
    const std::int64_t side = 2 * std::int64_t(std::max(distributor.shiftDistance, 0)) + 1;
    if (side * side * side > maxShiftCandidates) {
        errorText = QStringLiteral("The shift distance of %1 voxels is too large.").arg(distributor.shiftDistance);
        return false;
    }
    const Domain& domain = distributor.domain;
    const int iterations = std::max(distributor.iterations, 0);
    ProgressScope progress(QStringLiteral("Performing iterations ..."), iterations);
    // Seeding has to come before the first permutation, or a run would not repeat with its seed.
    seedRandom(std::uint64_t(std::int64_t(distributor.randomSeed)), true);

    const std::vector<Vec3<double>> shifts = distributionShifts(domain.voxelLength(), distributor.shiftDistance);
    const int S = int(shifts.size());
    logDebug("%d shifts will be tried for each object at each iteration\n", S);

    // An object without an entry in materialIDs is treated as material 1.
    auto mark = [&](std::size_t i) { return occupancyMark(i < materialIDs.size() ? materialIDs[i] : 1); };
    try {
        VG grid;
        grid.resize(domain.getNX(), domain.getNY(), domain.getNZ());
        Voxelizer voxelizer(&grid, nullptr, &domain, distributor.threads);
        voxelizer.setOverlapCheck(1);
        voxelizer.setOverlapMode(1);
        voxelizer.countStatistics = false;

        // Each object is tested against those entered before it, so an overlapping pair shows up
        // when its later member is reached. Testing has to precede entering, or the object would
        // meet its own voxels.
        for (std::size_t j = 0; j < objects.size(); ++j) {
            if (!voxelizer.checkOverlap(objects[j].get())) {
                logDebug("Initial overlap detected for object %lu.\n", static_cast<unsigned long>(j + 1));
                errorText = QStringLiteral("Initial overlap detected.");
                return false;
            }
            voxelizer.addToVG(objects[j].get(), mark(j), std::int32_t(j + 1));
        }

        const int n = int(objects.size());
        for (int k = 0; k < iterations; ++k) {
            ProgressData::instance().setValue(k);
            if (ProgressData::instance().isCancelled()) {
                errorText = QStringLiteral("Cancelled.");
                return false;
            }
            // The permutation holds the numbers 1 to n, hence the subtraction of 1 for the index.
            const std::vector<int> order = randomPermutation(n);
            for (int l = 0; l < n; ++l) {
                const std::size_t u = std::size_t(order[std::size_t(l)] - 1);
                BaseTAD& object = *objects[u];
                // Writing pore over the object takes it out of the grid.
                voxelizer.setOverlapCheck(0);
                voxelizer.addToVG(&object, 0, std::int32_t(l + 1));
                // The check is off just for the erasing; the candidate tests and the re-entry
                // below run with it on.
                voxelizer.setOverlapCheck(1);
                // Shifting there and back may leave the position a rounding
                // step off, which can put a voxel centre of a neighbour
                // inside; an object that finds no place returns to exactly
                // where it was.
                std::unique_ptr<BaseTAD> before = object.clone();
                bool moved = false;
                // The whole order is drawn before the first test, so stopping early at a free
                // shift does not alter what later draws give.
                for (const int m : randomPermutation(S)) {
                    const Vec3<double>& shift = shifts[std::size_t(m - 1)];
                    object.translate(shift);
                    // The object's own voxels are already cleared, so a hit here means another
                    // object.
                    if (voxelizer.checkOverlap(&object)) {
                        moved = true;
                        break;
                    }
                    // Undone before the next candidate, because each shift is meant from the
                    // starting position and must not add up with the last.
                    object.translate(scaled(shift, -1.0));
                }
                if (!moved)
                    objects[u] = std::move(before);
                // The slot is used instead of the reference taken above: when the clone has moved
                // in, that reference points to a destroyed object.
                voxelizer.addToVG(objects[u].get(), mark(u), std::int32_t(u + 1));
            }
        }
    } catch (const std::exception& e) {
        // Objects shifted before the exception keep their new positions.
        errorText = QString::fromUtf8(e.what());
        return false;
    }

    // Wrapping waits until all iterations are done, so positions may lie outside the box during
    // the loop. The list merely borrows the objects; ownership stays with the vector.
    std::vector<BaseTAD*> list;
    list.reserve(objects.size());
    for (auto& object : objects)
        list.push_back(object.get());
    wrapObjectsIntoDomain(list, domain);
    return true;
}

void fitObjectsToDomain(const Distributor& distributor, std::vector<std::unique_ptr<BaseTAD>>& objects)
{
    const Domain& domain = distributor.domain;
    const int n[3] = {domain.getNX(), domain.getNY(), domain.getNZ()};
    VG grid;
    grid.resize(n[0], n[1], n[2]);
    {
        Voxelizer voxelizer(&grid, nullptr, &domain, distributor.threads);
        for (std::size_t i = 0; i < objects.size(); ++i)
            voxelizer.addToVG(objects[i].get(), 1, std::int32_t(i + 1));
    }
    // The start values lie outside the grid on opposite sides, so the first set voxel replaces
    // both. A high of -1 after the scan means that none was set.
    int low[3] = {n[0], n[1], n[2]};
    int high[3] = {-1, -1, -1};
    for (int z = 0; z < n[2]; ++z)
        for (int y = 0; y < n[1]; ++y)
            for (int x = 0; x < n[0]; ++x) {
                if (grid.get(x, y, z) == 0)
                    continue;
                const int at[3] = {x, y, z};
                for (int a = 0; a < 3; ++a) {
                    low[a] = std::min(low[a], at[a]);
                    high[a] = std::max(high[a], at[a]);
                }
            }
    logDebug("Max = (%d, %d, %d)\n", high[0], high[1], high[2]);
    logDebug("Min = (%d, %d, %d)\n", low[0], low[1], low[2]);
    if (high[0] < 0) {
        logDebug("VG is empty.\n");
        return;
    }
    const double h = domain.voxelLength();
    // With n = 100, low = 20 and high = 69 the occupied width is 50 and the scaling 2; a position
    // of 45 h goes to (45 - 20) * 2 = 50 h. The + 1 counts both end voxels and keeps the divisor
    // at 1 or more.
    Vec3<double> shift, scaling;
    for (int a = 0; a < 3; ++a) {
        shift[a] = low[a] * h;
        scaling[a] = double(n[a]) / double(high[a] - low[a] + 1);
    }
    logDebug("Shift   = (%le, %le, %le)\n", shift.x, shift.y, shift.z);
    logDebug("Scaling = (%le, %le, %le)\n", scaling.x, scaling.y, scaling.z);
    for (auto& object : objects) {
        const Vec3<double> p = object->position();
        // translate takes an offset, so the old position is subtracted from the new one.
        Vec3<double> d;
        for (int a = 0; a < 3; ++a)
            d[a] = (p[a] - shift[a]) * scaling[a] - p[a];
        object->translate(d);
    }
}

} // namespace tessaro
