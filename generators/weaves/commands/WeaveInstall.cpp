#include "generators/weaves/commands/WeaveInstall.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/startup/NumberOfThreads.h"
#include "generators/weaves/WeaveModel.h"
#include "structure/grid/VG.h"
#include "structure/grid/ops/ParallelSlices.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/ListBaseTAD.h"
#include "structure/voxelizer/StructureHost.h"
#include "structure/voxelizer/VoxelStacks.h"
#include "structure/voxelizer/Voxelizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessaro::Textavo {

namespace {

// Halves away from zero.
std::int64_t nearestCount(double v)
{
    return static_cast<std::int64_t>(std::llround(v));
}

// The object statistics of the voxelized grid, moved in z as the grid was
// cropped and embedded: slice z of the old grid is slice z + shift now.
std::unique_ptr<VoxelStacks> shiftedStacks(const VoxelStacks& old, int nx, int ny, int nz, int shift)
{
    auto stacks = std::make_unique<VoxelStacks>(nx, ny, nz);
    stacks->changeObjectCount(old.objectCount());
    const std::vector<std::uint32_t> counts[3] = {old.xCounts(), old.yCounts(), old.zCounts()};
    for (int axis = 0; axis < 3; ++axis) {
        const int n = axis == 0 ? nx : (axis == 1 ? ny : nz);
        for (std::size_t k = 0; k < counts[axis].size(); ++k) {
            const std::int64_t to = std::int64_t(k) + (axis == 2 ? shift : 0);
            if (to >= 0 && to < n && counts[axis][k] != 0)
                stacks->changeSliceCount(axis, std::size_t(to), int(counts[axis][k]));
        }
    }
    return stacks;
}

// Every object moved by v. A composite places its parts again on its own
// threads only eight or more to a thread, so composites of few parts are
// moved side by side instead, each on one thread, when there are enough of
// them; the static split is the one makeObjects built them with, so each
// part is freed by the thread that made it.
void translateAll(std::vector<std::unique_ptr<BaseTAD>>& objects, const Vec3<double>& v)
{
    const int threads = std::max(getNumberOfThreads(), 1);
    std::size_t largest = 0;
    for (const auto& o : objects) {
        const auto* list = dynamic_cast<const ListBaseTAD*>(o.get());
        largest = std::max<std::size_t>(largest, list != nullptr ? list->getObjects().size() : 1);
    }
    if (threads == 1 || objects.size() < std::size_t(threads) || largest >= 8 * std::size_t(threads)) {
        for (auto& o : objects)
            o->translate(v);
        return;
    }
    gridops::RegionErrors errors;
    const auto count = std::int64_t(objects.size());
#pragma omp parallel for num_threads(threads) schedule(static)
    for (std::int64_t k = 0; k < count; ++k)
        errors.run([&] { objects[std::size_t(k)]->translate(v); });
    errors.rethrow();
}

}  // namespace

bool sliceHasSolid(const VG& grid, int z)
{
    // Row by row over the voxels' bytes alone, without the padding; an odd
    // row's last byte holds one voxel, in its lower half.
    const std::size_t rowBytes = std::size_t(grid.nx()) / 2;
    const bool oddRow = grid.nx() % 2 != 0;
    const unsigned char* plane = grid.data() + std::int64_t(z) * (grid.planeStride() / 2);
    for (int y = 0; y < grid.ny(); ++y) {
        const unsigned char* row = plane + y * (grid.rowStride() / 2);
        // Eight bytes at a time: an OR of the words is zero only if every
        // byte is.
        std::uint64_t any = 0;
        std::size_t i = 0;
        for (; i + 8 <= rowBytes; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, row + i, 8);
            any |= word;
        }
        for (; i < rowBytes; ++i)
            any |= row[i];
        if (oddRow)
            any |= row[rowBytes] & 0x0F;
        if (any != 0)
            return true;
    }
    return false;
}

std::unique_ptr<VG> weaveSlices(const VG& grid, int bottom, int top, int below, int above)
{
    const int kept = top - bottom + 1;
    auto window = std::make_unique<VG>();
    window->resize(grid.nx(), grid.ny(), std::int64_t(kept) + below + above);
    // Same extents across, so the same strides: each row's voxel bytes move
    // as they are. An odd row ends in half a byte whose upper half lies
    // outside the grid; that half stays pore, as voxel-wise copying leaves it.
    const std::size_t rowBytes = std::size_t(grid.nx()) / 2;
    const bool oddRow = grid.nx() % 2 != 0;
    const std::int64_t rowStride = grid.rowStride() / 2;
    const std::int64_t planeStride = grid.planeStride() / 2;
    const unsigned char* from = grid.data();
    unsigned char* to = window->data();
    const int ny = grid.ny();
#pragma omp parallel for num_threads(std::clamp(getNumberOfThreads(), 1, std::max(kept, 1))) schedule(static)
    for (int k = 0; k < kept; ++k) {
        const unsigned char* src = from + std::int64_t(bottom + k) * planeStride;
        unsigned char* dst = to + std::int64_t(below + k) * planeStride;
        for (int y = 0; y < ny; ++y) {
            const unsigned char* a = src + y * rowStride;
            unsigned char* b = dst + y * rowStride;
            std::memcpy(b, a, rowBytes);
            if (oddRow)
                b[rowBytes] = static_cast<unsigned char>(a[rowBytes] & 0x0F);
        }
    }
    return window;
}

bool installWeave(const WeaveModel& model, std::vector<std::unique_ptr<BaseTAD>> objects,
                  const std::vector<std::int32_t>& ids, bool periodic, const WeaveInstallation& s, int& weaveVoxels,
                  QString& error)
{
    const double h = s.voxelLength;
    double minZ = 0.0;
    const double Lx = model.lengthX() * model.numberSymCellsX;
    const double Ly = model.lengthY() * model.numberSymCellsY;
    const double Lz = 2.0 * model.heightRange(minZ);
    const std::int64_t nx = nearestCount(Lx / h);
    const std::int64_t ny = nearestCount(Ly / h);
    const std::int64_t nz = nearestCount(Lz / h);
    if (nx <= 0 || ny <= 0 || nz <= 0) {
        error = QStringLiteral(
            "The length of the domain must be at least one voxel in each direction! Reduce the voxel length.");
        return false;
    }
    const std::array<bool, 3> periodicity{periodic, periodic, false};
    auto domain = std::make_unique<Domain>();
    domain->setByLength(Vec3<double>(0, 0, 0), Vec3<double>(Lx, Ly, Lz), h, periodicity);
    auto grid = std::make_unique<VG>();
    grid->resize(nx, ny, nz);
    Voxelizer voxelizer(grid.get(), nullptr, domain.get(), std::clamp(getNumberOfThreads(), 1, Voxelizer::maxThreads));
    voxelizer.setOverlapCheck(0);
    voxelizer.setGivenMaterial(unsigned(s.overlapID));
    voxelizer.setOverlapMode(s.byMaterial ? 3 : 0);
    // The weave fills the middle half of the height.
    const Vec3<double> lift(0.0, 0.0, Lz / 4.0 - minZ);
    // The thread objects side by side on the voxelizer's threads: each is a
    // union of many short chains, too small one by one to share out.
    translateAll(objects, lift);
    std::vector<VoxelizeItem> items;
    for (std::size_t k = 0; k < objects.size(); ++k) {
        const std::int32_t id = k < ids.size() ? ids[k] : 0;
        items.push_back(VoxelizeItem{objects[k].get(), static_cast<unsigned char>(id & 0xff), std::int32_t(k + 1)});
    }
    voxelizer.addObjectsToVG(items);
    ProgressData::instance().setValue(3);

    // Only the z-slices next to the weave are looked at, so the grid is not
    // counted here; the installed one is counted once, at the end.
    int top = 0;
    for (std::int64_t z = nz - 1; z >= 0; --z) {
        if (sliceHasSolid(*grid, int(z))) {
            top = int(z);
            break;
        }
    }
    int bottom = 0;
    if (top > 1) {
        bottom = top - 1;
        for (int z = 1; z < top; ++z) {
            if (sliceHasSolid(*grid, z)) {
                bottom = z;
                break;
            }
        }
    }
    if (s.logSlices)
        logDebug("Slice to and bottom (%d,%d).\n", top, bottom);
    // Cropped to the weave's slices and embedded between the inflow and
    // outflow regions in one pass; negative regions embed nothing.
    weaveVoxels = top - bottom + 1;
    const int inflowVoxels = static_cast<int>(s.inflowRegion / h);
    const int outflowVoxels = static_cast<int>(s.outflowRegion / h);
    const bool embedded = inflowVoxels >= 0 && outflowVoxels >= 0;
    grid = weaveSlices(*grid, bottom, top, embedded ? inflowVoxels : 0, embedded ? outflowVoxels : 0);
    ProgressData::instance().setValue(4);

    const int finalNz = grid->nz();
    domain->setByLength(Vec3<double>(0, 0, 0), Vec3<double>(Lx, Ly, finalNz * h), h, periodicity);
    domain->OverlapMaterialID = s.overlapID;
    domain->OverlapMode = s.byMaterial ? 3 : 0;
    const Vec3<double> shift(0.0, 0.0, (inflowVoxels - bottom) * h);
    translateAll(objects, shift);

    grid->gatherStatistics();
    StructureHost& core = StructureHost::current();
    core.setVG(std::move(grid), h);
    core.setTADStats(shiftedStacks(voxelizer.getStacks(), int(nx), int(ny), finalNz, inflowVoxels - bottom));
    std::vector<int> objectIDs(ids.begin(), ids.end());
    core.setCurrentTad(std::move(objects), objectIDs, std::move(domain), 0);
    return true;
}

QString weaveHeightText(int weaveVoxels, double voxelLength)
{
    return QStringLiteral("<h3> Weave Height: </h3>") + QString::number(weaveVoxels) + QStringLiteral(" Voxel<br>") +
           QString::number(weaveVoxels * voxelLength, 'g', 6) + QStringLiteral(" m<br>");
}

}  // namespace tessaro::Textavo
