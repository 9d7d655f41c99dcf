/*
 * Merges a stored structure into the grid in memory: OR-ed or overlapped at an offset, joined on
 * along one axis, or subtracted bit by bit. Each operation loads the file into a second VG before
 * it touches the target, then works through packed views of both. Where the target grows, its
 * voxels are first copied aside, the grid is resized, and old and stored voxels are written at
 * their shifted places. The loops run on one thread, and a successful call ends in
 * finishStatistics.
 */
#include "structure/grid/ops/VGOperations.h"

#include "core/TSUtilityLib/Logger.h"
#include "structure/files/VolumeFile.h"
#include "structure/grid/VG.h"
#include "structure/grid/ops/PackedVoxels.h"

#include <algorithm>

namespace tessaro {

using gridops::ConstPacked;
using gridops::Packed;

namespace {

// The stored structure as a grid, or none (logged) when it cannot be read.
std::unique_ptr<VG> readStructure(VolumeFile& file)
{
    std::unique_ptr<VG> grid = file.readVG();
    if (!grid)
        logMessage("Couldn't read the structure file %s\n", qPrintable(file.fileName()));
    return grid;
}

}  // namespace

// Places the file at the origin in OR mode; the last argument is not used for any voxel while
// overlap is false.
bool VGOperations::addFile(VG* grid, const QString& fileName)
{
    return addFile(grid, fileName, 0, 0, 0, false, 0);
}

bool VGOperations::addFile(VG* grid, const QString& fileName, int ox, int oy, int oz, bool overlap,
                           int overlapMaterial)
{
    if (!grid)
        return false;
    // The file is read before the grid changes, so a failed read leaves it alone.
    const std::unique_ptr<VolumeFile> file = VolumeFile::create(fileName);
    const std::unique_ptr<VG> stored = readStructure(*file);
    if (!stored)
        return false;
    const int fx = stored->nx(), fy = stored->ny(), fz = stored->nz();

    // A negative offset shifts the old structure up instead.
    const int sx = -std::min(ox, 0), sy = -std::min(oy, 0), sz = -std::min(oz, 0);
    // The copy has to precede resize, which changes the extents and strides. With 10 old voxels
    // along x, a file of 5 and ox = -3, sx is 3 and the new extent max(10, 2) + 3 = 13: the old
    // voxels go to 3..12, the file to 0..4. With ox = 8 the extent is max(10, 13) = 13 and the
    // file goes to 8..12.
    const VG old(*grid);
    grid->resize(std::int64_t(std::max(old.nx(), ox + fx)) + sx, std::int64_t(std::max(old.ny(), oy + fy)) + sy,
                 std::int64_t(std::max(old.nz(), oz + fz)) + sz);
    const ConstPacked src(old);
    // A view keeps the data pointer and strides it was built with, so it is made after resize.
    const Packed dst(*grid);
    for (int z = 0; z < old.nz(); ++z)
        for (int y = 0; y < old.ny(); ++y)
            for (int x = 0; x < old.nx(); ++x)
                dst.set(x + sx, y + sy, z + sz, src.get(x, y, z));

    const int px = std::max(ox, 0), py = std::max(oy, 0), pz = std::max(oz, 0);
    const ConstPacked in(*stored);
    // Only the low four bits fit a voxel: 17 is stored as 1.
    const unsigned char both = static_cast<unsigned char>(overlapMaterial & 0x0F);
    for (int z = 0; z < fz; ++z)
        for (int y = 0; y < fy; ++y)
            for (int x = 0; x < fx; ++x) {
                const unsigned char c = in.get(x, y, z);
                // Read after the old structure is in place, so d is the old ID here, or what
                // resize left where the grid grew. IDs 1 and 2 OR to 3; a pore in the file keeps d
                // in both modes.
                const unsigned char d = dst.get(x + px, y + py, z + pz);
                // Without overlap handling the IDs are OR-ed on purpose.
                dst.set(x + px, y + py, z + pz, overlap && c != 0 && d != 0 ? both : (c | d));
            }
    finishStatistics(grid);
    return true;
}

bool VGOperations::attachFile(VG* grid, char axis, bool atEnd, const QString& fileName)
{
    if (!grid || (axis != 'x' && axis != 'y' && axis != 'z'))
        return false;
    const std::unique_ptr<VolumeFile> file = VolumeFile::create(fileName);
    // The extents are compared before the voxels are read, so a file that does not fit is turned
    // down without loading it.
    int f[3] = {0, 0, 0};
    file->readFileExtents(f[0], f[1], f[2]);
    // The characters x, y and z are consecutive, which makes this the index 0, 1 or 2 into the
    // arrays below.
    const int a = axis - 'x';
    const int n[3] = {grid->nx(), grid->ny(), grid->nz()};
    for (int i = 0; i < 3; ++i)
        if (i != a && f[i] != n[i])
            return false;
    const std::unique_ptr<VG> stored = readStructure(*file);
    // The shifts and the new extent come from f, so a loaded grid of another size would be written
    // outside the target or leave a gap.
    if (!stored || stored->nx() != f[0] || stored->ny() != f[1] || stored->nz() != f[2])
        return false;

    // Only one of the two shifts becomes non-zero. For a grid of nz = 10 and a file of nz = 4,
    // atEnd puts the file at 10..13; otherwise the file takes 0..3 and the old voxels move to
    // 4..13.
    int oldShift[3] = {0, 0, 0};
    int fileShift[3] = {0, 0, 0};
    (atEnd ? fileShift : oldShift)[a] = atEnd ? n[a] : f[a];
    const VG old(*grid);
    int e[3] = {n[0], n[1], n[2]};
    e[a] += f[a];
    grid->resize(e[0], e[1], e[2]);
    const Packed dst(*grid);
    auto place = [&](const VG& from, const int* shift) {
        const ConstPacked src(from);
        for (int z = 0; z < from.nz(); ++z)
            for (int y = 0; y < from.ny(); ++y)
                for (int x = 0; x < from.nx(); ++x)
                    dst.set(x + shift[0], y + shift[1], z + shift[2], src.get(x, y, z));
    };
    // The two boxes do not overlap and together fill the grid, so their order does not matter. An
    // odd shift along x can put a voxel of each in one byte; set keeps the other half.
    place(old, oldShift);
    place(*stored, fileShift);
    finishStatistics(grid);
    return true;
}

bool VGOperations::subtractFile(VG* grid, const QString& fileName)
{
    return subtractFile(grid, fileName, 0, 0, 0);
}

bool VGOperations::subtractFile(VG* grid, const QString& fileName, int ox, int oy, int oz)
{
    if (!grid)
        return false;
    const std::unique_ptr<VolumeFile> file = VolumeFile::create(fileName);
    const std::unique_ptr<VG> stored = readStructure(*file);
    if (!stored)
        return false;
    // A negative offset cuts the stored grid at its low side; nothing is left
    // to subtract when the cut takes all of it.
    const int cx = std::max(-ox, 0), cy = std::max(-oy, 0), cz = std::max(-oz, 0);
    if (cx || cy || cz) {
        // Tested here because crop refuses margins that leave no voxel, and its result is not
        // looked at below.
        if (cx >= stored->nx() || cy >= stored->ny() || cz >= stored->nz()) {
            finishStatistics(grid);
            return true;
        }
        // Afterwards the first remaining stored voxel belongs at target 0: with ox = -2, stored x
        // = 2 becomes x = 0.
        crop(stored.get(), cx, 0, cy, 0, cz, 0);
    }
    // Voxels that fall outside the structure are ignored.
    const int px = std::max(ox, 0), py = std::max(oy, 0), pz = std::max(oz, 0);
    // A grid of 10 with ox = 8 and a file of 5 gives min(5, 2) = 2 voxels. An offset past the end
    // gives zero or less, and the loop does not run.
    const int ex = std::min(stored->nx(), grid->nx() - px);
    const int ey = std::min(stored->ny(), grid->ny() - py);
    const int ez = std::min(stored->nz(), grid->nz() - pz);
    const ConstPacked in(*stored);
    const Packed dst(*grid);
    for (int z = 0; z < ez; ++z)
        for (int y = 0; y < ey; ++y)
            for (int x = 0; x < ex; ++x) {
                // Clears shared bits only: 3 minus 1 leaves 2, 2 minus 3 leaves pore, and 3 minus
                // 4 stays 3.
                const unsigned char c = in.get(x, y, z);
                if (c)
                    dst.set(x + px, y + py, z + pz,
                            static_cast<unsigned char>(dst.get(x + px, y + py, z + pz) & ~c));
            }
    finishStatistics(grid);
    return true;
}

}  // namespace tessaro
