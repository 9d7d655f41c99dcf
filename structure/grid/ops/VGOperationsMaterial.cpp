#include "structure/grid/ops/VGOperations.h"

#include "core/startup/NumberOfThreads.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/grid/distancemap/NewDistanceMap.h"
#include "structure/grid/predicates/Functor.h"
#include "structure/grid/VG.h"
#include "structure/grid/ops/PackedVoxels.h"
#include "structure/grid/ops/ParallelSlices.h"

#include <cmath>
#include <memory>

namespace tessaro {

using gridops::Packed;

namespace {

// Visits every voxel slice by slice with a progress level of nz - 1 steps;
// then() runs before the level closes, so the statistics pass is a step of
// the operation's level (and never a new task that would clear a cancel).
template <class F, class Then>
void recolour(VG& grid, const QString& title, F&& newValue, Then&& then)
{
    ProgressScope progress(title, grid.nz() - 1);
    ProgressData& data = ProgressData::instance();
    for (int z = 0; z < grid.nz(); ++z) {
        data.setValue(z);
        for (int y = 0; y < grid.ny(); ++y)
            for (int x = 0; x < grid.nx(); ++x)
                grid.set(x, y, z, static_cast<unsigned char>(newValue(grid.get(x, y, z))));
    }
    then();
}

bool containsMaterial(const VG& grid, int material)
{
    for (int z = 0; z < grid.nz(); ++z)
        for (int y = 0; y < grid.ny(); ++y)
            for (int x = 0; x < grid.nx(); ++x)
                if (grid.get(x, y, z) == material)
                    return true;
    return false;
}

bool sameExtents(const VG& grid, const NewDistanceMap<unsigned char>& map)
{
    return map.nx() == grid.nx() && map.ny() == grid.ny() && map.nz() == grid.nz() && map.data() != nullptr;
}

// Parallel over z-planes: each thread writes only its own planes. change(d, v)
// gives the new value of a voxel with squared distance d and value v, or -1.
// The caller holds the progress level of nz steps.
template <class F>
void applyByDistance(VG& grid, const NewDistanceMap<unsigned char>& map, F&& change)
{
    const int nx = grid.nx(), ny = grid.ny(), nz = grid.nz();
    const Packed dst(grid);
    const unsigned int* d = map.data();
    gridops::SliceCounter counter;
    gridops::RegionErrors errors;
#pragma omp parallel for schedule(static)
    for (int z = 0; z < nz; ++z) {
        errors.run([&] {
            counter.started();
            for (int y = 0; y < ny; ++y) {
                const unsigned int* row = d + (std::int64_t(z) * ny + y) * nx;
                for (int x = 0; x < nx; ++x) {
                    const int v = change(row[x], dst.get(x, y, z));
                    if (v >= 0)
                        dst.set(x, y, z, static_cast<unsigned char>(v));
                }
            }
        });
    }
    errors.rethrow();
}

}  // namespace

bool VGOperations::changeColor(VG* grid, int from, int to)
{
    if (!grid)
        return false;
    recolour(*grid, QStringLiteral("Changing colors"), [&](int v) { return v == from ? to : v; },
             [&] { finishStatistics(grid); });
    return true;
}

bool VGOperations::swapColors(VG* grid, int a, int b)
{
    if (!grid)
        return false;
    recolour(*grid, QStringLiteral("Swapping colors"), [&](int v) { return v == a ? b : (v == b ? a : v); },
             [&] { finishStatistics(grid); });
    return true;
}

bool VGOperations::setSolidMaterial(VG* grid, int material)
{
    if (!grid)
        return false;
    recolour(*grid, QStringLiteral("Changing colors"), [&](int v) { return v != 0 ? material : v; },
             [&] { finishStatistics(grid); });
    return true;
}

bool VGOperations::invert(VG* grid)
{
    if (!grid)
        return false;
    unsigned char* bytes = grid->data();
    for (std::int64_t i = 0; i < grid->byteCount(); ++i) {
        const unsigned char b = bytes[i];
        bytes[i] = static_cast<unsigned char>(((b & 0x0F) == 0 ? 0x01 : 0x00) | ((b & 0xF0) == 0 ? 0x10 : 0x00));
    }
    finishStatistics(grid);
    return true;
}

bool VGOperations::dilateByRadius(VG* grid, double radius, int material,
                                  const NewDistanceMap<unsigned char>* distanceMap)
{
    if (!grid)
        return false;
    std::unique_ptr<NewDistanceMap<unsigned char>> own;
    if (!distanceMap) {
        // Without a voxel of the material the map holds only large stand-in
        // values, which a large radius would accept everywhere.
        if (!containsMaterial(*grid, material)) {
            finishStatistics(grid);
            return true;
        }
        own = std::make_unique<NewDistanceMap<unsigned char>>(getNumberOfThreads());
        if (!own->compute(grid, {false, false, false}, Equals<unsigned char>(material)))
            return false;
        distanceMap = own.get();
    }
    if (!sameExtents(*grid, *distanceMap))
        return false;

    constexpr double kLargest = 4294967294.0;  // 2^32 - 2
    const double r2 = radius * radius;
    const unsigned int threshold =
        r2 < kLargest ? static_cast<unsigned int>(std::floor(std::max(r2, 0.0))) : 4294967294u;
    const unsigned char id = static_cast<unsigned char>(material & 0x0F);
    ProgressScope progress(QStringLiteral("Dilating..."), grid->nz());
    applyByDistance(*grid, *distanceMap, [&](unsigned int d, int) { return d <= threshold ? int(id) : -1; });
    own.reset();
    finishStatistics(grid);
    return true;
}

void VGOperations::dilate(const std::array<bool, 3>& periodic, VG* grid, int material, double squaredRadius,
                          int newId, bool restrict, int restrictId)
{
    if (!grid || !containsMaterial(*grid, material))
        return;
    const int target = newId < 0 ? material : newId;
    NewDistanceMap<unsigned char> map(getNumberOfThreads());
    if (!map.compute(grid, periodic, Equals<unsigned char>(material)))
        return;
    ProgressScope progress(QStringLiteral("Dilating .."), grid->nz());
    applyByDistance(*grid, map, [&](unsigned int d, int v) {
        if (double(d) > squaredRadius || v == material)
            return -1;
        if (restrict && v != restrictId)
            return -1;
        return target;
    });
}

}  // namespace tessaro
