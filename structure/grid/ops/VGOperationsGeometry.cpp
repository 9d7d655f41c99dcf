/*
 * Changes the extents or the orientation of a structure grid by rewriting it from a copy. The
 * usual path is to check the arguments, copy the grid, resize it, build packed views of both,
 * write each target voxel from its old position and call finishStatistics. The periodic and
 * mirrored extensions find the old position through per-axis lookup tables. Flips and axis swaps
 * share flipOrSwap, which like swappedXZCopy runs in parallel and must divide the work so that no
 * target byte is written by two threads.
 */
#include "structure/grid/ops/VGOperations.h"

#include "core/startup/NumberOfThreads.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/grid/VG.h"
#include "structure/grid/ops/PackedVoxels.h"
#include "structure/grid/ops/ParallelSlices.h"

#include <algorithm>
#include <vector>

namespace tessaro {

using gridops::ConstPacked;
using gridops::Packed;

namespace {

// Old coordinate of every new coordinate c of an axis extended by the low
// margin l: (c - l) mod n, taken non-negative.
std::vector<int> periodicMap(int n, int low, int newExtent)
{
    // n must be positive. The remainder of a negative d is negative or zero in C++, hence the
    // added n and second remainder: with n = 4 and low = 2, c = 0 gives d = -2, then -2 + 4 = 2,
    // so the new axis starts 2, 3, 0, 1.
    std::vector<int> map(static_cast<std::size_t>(newExtent));
    for (int c = 0; c < newExtent; ++c) {
        const int d = c - low;
        map[c] = ((d % n) + n) % n;
    }
    return map;
}

// Reflection at each face with the face voxel repeated: d = -1 gives 0,
// d = -n gives n - 1, d = n gives n - 1, d = 2n gives 0.
std::vector<int> mirroredMap(int n, int low, int newExtent)
{
    std::vector<int> map(static_cast<std::size_t>(newExtent));
    for (int c = 0; c < newExtent; ++c) {
        const int d = c - low;
        // Counts whole lengths of n away from the structure. The + 1 puts d = -1 to -n together in
        // period 0, the first reflected copy on the low side; d / n alone would move d = -n into
        // the next one.
        const int period = d < 0 ? (d + 1) / n : d / n;
        const int u = ((d % n) + n) % n;
        // Copies alternate in direction. Period 0 runs forward on the high side and backward on
        // the low side, and each odd period turns that round. For n = 3, low = 2 and newExtent = 8
        // the map is 1, 0, 0, 1, 2, 2, 1, 0.
        const bool reversed = (d < 0) != (period % 2 != 0);
        map[c] = reversed ? n - 1 - u : u;
    }
    return map;
}

bool marginsValid(int xl, int xh, int yl, int yh, int zl, int zh)
{
    return xl >= 0 && xh >= 0 && yl >= 0 && yh >= 0 && zl >= 0 && zh >= 0;
}

// Fills the grid, already resized, from the copy through per-axis maps.
void fillMapped(VG& grid, const VG& old, const std::vector<int>& mx, const std::vector<int>& my,
                const std::vector<int>& mz)
{
    // Each map needs one entry per new coordinate of its axis, with values inside the old extent;
    // neither is checked here.
    const ConstPacked src(old);
    const Packed dst(grid);
    for (int z = 0; z < grid.nz(); ++z)
        for (int y = 0; y < grid.ny(); ++y)
            for (int x = 0; x < grid.nx(); ++x)
                dst.set(x, y, z, src.get(mx[x], my[y], mz[z]));
}

// Passed to flipOrSwap as a plain int, the parameter type in the header. Both switches there have
// a default branch, so a new kind needs its own case in each: otherwise it keeps the extents and
// is written like SwapYZ.
enum FlipKind { FlipX, FlipY, FlipZ, SwapXY, SwapXZ, SwapYZ };

}  // namespace

// Expects a non-null grid and must be the last step of an operation, once all voxels are written.
void VGOperations::finishStatistics(VG* grid) const
{
    if (m_regatherStatistics)
        grid->gatherStatistics();
}

bool VGOperations::crop(VG* grid, int xl, int xh, int yl, int yh, int zl, int zh)
{
    if (!grid) {
        logMessage("VGOperations::crop: no structure to crop.\n");
        return false;
    }
    if (!marginsValid(xl, xh, yl, yh, zl, zh)) {
        logMessage("VGOperations::crop: margins x %d %d, y %d %d, z %d %d; no negative margin expected.\n", xl, xh,
                   yl, yh, zl, zh);
        return false;
    }
    // Widened before subtracting so that huge margins cannot wrap: an extent of 100 with two
    // margins of 2000000000 gives -3999999900 and is refused below.
    const std::int64_t nx = std::int64_t(grid->nx()) - xl - xh;
    const std::int64_t ny = std::int64_t(grid->ny()) - yl - yh;
    const std::int64_t nz = std::int64_t(grid->nz()) - zl - zh;
    if (nx < 1 || ny < 1 || nz < 1) {
        logMessage("VGOperations::crop: margins x %d %d, y %d %d, z %d %d leave no voxel of the %d x %d x %d "
                   "structure; at least one voxel along every axis expected.\n",
                   xl, xh, yl, yh, zl, zh, grid->nx(), grid->ny(), grid->nz());
        return false;
    }

    // The copy is the only source of the old voxels once resize has run, and all refusals come
    // before it.
    const VG old(*grid);
    grid->resize(nx, ny, nz);
    const ConstPacked src(old);
    const Packed dst(*grid);
    for (std::int64_t z = 0; z < nz; ++z)
        for (std::int64_t y = 0; y < ny; ++y)
            for (std::int64_t x = 0; x < nx; ++x)
                dst.set(x, y, z, src.get(x + xl, y + yl, z + zl));
    finishStatistics(grid);
    return true;
}

bool VGOperations::embed(VG* grid, int xl, int xh, int yl, int yh, int zl, int zh, int material)
{
    if (!grid || !marginsValid(xl, xh, yl, yh, zl, zh))
        return false;
    const VG old(*grid);
    grid->resize(std::int64_t(old.nx()) + xl + xh, std::int64_t(old.ny()) + yl + yh,
                 std::int64_t(old.nz()) + zl + zh);
    // Recolours the zero voxels of the enlarged grid. This has to come before the old structure is
    // written back, or its own pores would take the material too.
    if (material != 0)
        changeColor(grid, 0, material);
    // Old pores are written too, so only the margins carry the material.
    const ConstPacked src(old);
    const Packed dst(*grid);
    for (int z = 0; z < old.nz(); ++z)
        for (int y = 0; y < old.ny(); ++y)
            for (int x = 0; x < old.nx(); ++x)
                dst.set(x + xl, y + yl, z + zl, src.get(x, y, z));
    finishStatistics(grid);
    return true;
}

bool VGOperations::extendPeriodically(VG* grid, int xl, int xh, int yl, int yh, int zl, int zh)
{
    // An empty grid is refused because it has nothing to repeat and the maps divide by the old
    // extent.
    if (!grid || !marginsValid(xl, xh, yl, yh, zl, zh) || grid->size() == 0)
        return false;
    const VG old(*grid);
    const int nx = old.nx() + xl + xh, ny = old.ny() + yl + yh, nz = old.nz() + zl + zh;
    grid->resize(nx, ny, nz);
    // Margins may be larger than the structure; the maps then run through it several times.
    fillMapped(*grid, old, periodicMap(old.nx(), xl, nx), periodicMap(old.ny(), yl, ny),
               periodicMap(old.nz(), zl, nz));
    finishStatistics(grid);
    return true;
}

bool VGOperations::extendMirrored(VG* grid, int xl, int xh, int yl, int yh, int zl, int zh)
{
    if (!grid || !marginsValid(xl, xh, yl, yh, zl, zh) || grid->size() == 0)
        return false;
    const VG old(*grid);
    const int nx = old.nx() + xl + xh, ny = old.ny() + yl + yh, nz = old.nz() + zl + zh;
    grid->resize(nx, ny, nz);
    fillMapped(*grid, old, mirroredMap(old.nx(), xl, nx), mirroredMap(old.ny(), yl, ny),
               mirroredMap(old.nz(), zl, nz));
    finishStatistics(grid);
    return true;
}

bool VGOperations::flipX(VG* grid) { return flipOrSwap(grid, FlipX); }
bool VGOperations::flipY(VG* grid) { return flipOrSwap(grid, FlipY); }
bool VGOperations::flipZ(VG* grid) { return flipOrSwap(grid, FlipZ); }
bool VGOperations::swapXY(VG* grid) { return flipOrSwap(grid, SwapXY); }
bool VGOperations::swapXZ(VG* grid) { return flipOrSwap(grid, SwapXZ); }
bool VGOperations::swapYZ(VG* grid) { return flipOrSwap(grid, SwapYZ); }

bool VGOperations::flipOrSwap(VG* grid, int kind)
{
    if (!grid)
        return false;
    // Reading from a copy lets slices be written in any order; in place, a flip would overwrite
    // voxels still to be read.
    const VG old(*grid);
    const int nx = old.nx(), ny = old.ny(), nz = old.nz();
    switch (kind) {
    case SwapXY:
        grid->resize(ny, nx, nz);
        break;
    case SwapXZ:
        grid->resize(nz, ny, nx);
        break;
    case SwapYZ:
        grid->resize(nx, nz, ny);
        break;
    default:
        break;  // flips keep the extents and overwrite every voxel
    }

    // The total is nz for every kind, as a SwapXZ pair counts as the slices it holds.
    ProgressScope progress(QStringLiteral("Flipping Geometry"), nz);
    // A quarter of the slice count bounds the threads, and at least one runs.
    const int threads = std::max(1, std::min(getNumberOfThreads(), nz / 4));
    const ConstPacked src(old);
    const Packed dst(*grid);
    gridops::SliceCounter counter;
    // An exception must not leave an OpenMP region, so each iteration runs inside errors.run;
    // after the first failure, iterations that have not started yet return at once.
    gridops::RegionErrors errors;

    // Each iteration writes whole target rows or planes: the flips and
    // swapXY write target plane z, swapYZ target rows y = z. swapXZ maps the
    // old z to the target x, so it takes the old slices in pairs (2p, 2p + 1),
    // which keeps the two voxels of every target byte on one thread.
    const int iterations = kind == SwapXZ ? (nz + 1) / 2 : nz;
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int it = 0; it < iterations; ++it) {
        errors.run([&] {
            // For nz = 5, SwapXZ has 3 iterations covering slices 0..1, 2..3 and 4; the min cuts
            // the last pair.
            const int z0 = kind == SwapXZ ? 2 * it : it;
            const int z1 = kind == SwapXZ ? std::min(z0 + 2, nz) : z0 + 1;
            counter.started(z1 - z0);
            for (int z = z0; z < z1; ++z)
                for (int y = 0; y < ny; ++y)
                    for (int x = 0; x < nx; ++x) {
                        // Each kind sends every old voxel to a different target voxel, so the
                        // target is filled completely without clearing it first.
                        const unsigned char v = src.get(x, y, z);
                        switch (kind) {
                        case FlipX:
                            dst.set(nx - 1 - x, y, z, v);
                            break;
                        case FlipY:
                            dst.set(x, ny - 1 - y, z, v);
                            break;
                        case FlipZ:
                            dst.set(x, y, nz - 1 - z, v);
                            break;
                        case SwapXY:
                            dst.set(y, x, z, v);
                            break;
                        case SwapXZ:
                            dst.set(z, y, x, v);
                            break;
                        default:
                            dst.set(x, z, y, v);
                            break;
                        }
                    }
        });
    }
    // Reached when all threads have finished the loop; if it throws, the statistics pass is
    // skipped.
    errors.rethrow();
    finishStatistics(grid);
    return true;
}

// Old (x, y, z) goes to (z, x, y), so 2 x 3 x 4 becomes 4 x 2 x 3. The old z runs along the target
// x, so splitting the outer loop between threads could let two of them write one byte.
bool VGOperations::permuteAxesZXY(VG* grid)
{
    if (!grid)
        return false;
    const VG old(*grid);
    const int nx = old.nx(), ny = old.ny(), nz = old.nz();
    grid->resize(nz, nx, ny);
    const ConstPacked src(old);
    const Packed dst(*grid);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                dst.set(z, x, y, src.get(x, y, z));
    finishStatistics(grid);
    return true;
}

// Old (x, y, z) goes to (y, z, x), so 2 x 3 x 4 becomes 3 x 4 x 2. This undoes permuteAxesZXY.
bool VGOperations::permuteAxesYZX(VG* grid)
{
    if (!grid)
        return false;
    const VG old(*grid);
    const int nx = old.nx(), ny = old.ny(), nz = old.nz();
    grid->resize(ny, nz, nx);
    const ConstPacked src(old);
    const Packed dst(*grid);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                dst.set(y, z, x, src.get(x, y, z));
    finishStatistics(grid);
    return true;
}

// Leaves the source untouched but calls its get from several threads at once, so reads must not
// change the source's state.
std::unique_ptr<VG> VGOperations::swappedXZCopy(const VGBase<unsigned char>& source)
{
    const int nx = source.nx(), ny = source.ny(), nz = source.nz();
    auto copy = std::make_unique<VG>();
    copy->resize(nz, ny, nx);

    // Progress counts rows along y here, the unit the threads share out, not z-slices.
    ProgressScope progress(QStringLiteral("Flipping Geometry"), ny);
    const Packed dst(*copy);
    gridops::SliceCounter counter;
    gridops::RegionErrors errors;
    constexpr int kBlock = 128;  // z block that keeps the source reads local
    // Source row y becomes target row y of every plane: whole rows per thread.
#pragma omp parallel for schedule(static) num_threads(std::max(1, getNumberOfThreads()))
    for (int y = 0; y < ny; ++y) {
        errors.run([&] {
            counter.started();
            // With nz = 300 the blocks are 0..127, 128..255 and 256..299. Inside a block z runs
            // innermost, so writes move along a target row while reads stay within at most 128
            // source planes.
            for (int zb = 0; zb < nz; zb += kBlock) {
                const int ze = std::min(zb + kBlock, nz);
                for (int x = 0; x < nx; ++x)
                    for (int z = zb; z < ze; ++z)
                        dst.set(z, y, x, source.get(x, y, z));
            }
        });
    }
    // If this throws, the unique_ptr frees the partly filled copy.
    errors.rethrow();
    finishStatistics(copy.get());
    return copy;
}

}  // namespace tessaro
