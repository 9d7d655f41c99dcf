/*
 * Stores material IDs in half-bytes and keeps the voxel counts of every slice beside them.
 * resize() derives the padded layout, allocates and clears the bytes, then resets the counts to
 * those of an all-pore grid; copies go through it too. countBox() rebuilds the counts in parallel
 * from the packed bytes, while the edits named Counted adjust them voxel by voxel. The slice,
 * volume and structure hash queries read these counts and not the voxels, so gatherStatistics()
 * must follow uncounted edits before they are called.
 */
#include "structure/grid/VG.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/grid/MurmurHash3.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>

namespace tessaro {

namespace {

constexpr int kMaterials = VG::MaterialCount;

// Byte lengths of a row and a plane, each padded by 8 when its length modulo
// 64 is below 8 (bits 3 to 5 clear).
struct Layout {
    std::int64_t rowBytes;
    std::int64_t planeBytes;
    std::int64_t byteCount;
};

// Lengths below 8 are padded too: 3 becomes 11 and 64 becomes 72, while 50 stays 50 because its
// bits 4 and 5 are set.
std::int64_t padded(std::int64_t bytes) { return (bytes & 0x38) == 0 ? bytes + 8 : bytes; }

// For 5 x 3 x 2 voxels a row needs 3 bytes and is padded to 11, a plane takes 33 and stays, and
// the grid takes 66.
Layout layoutFor(std::int64_t nx, std::int64_t ny, std::int64_t nz)
{
    Layout l{};
    // Extents no allocation could hold fail like the allocation they would need.
    if (nx < 0 || ny < 0 || nz < 0 || nx > INT64_MAX / kMaterials || ny > INT64_MAX / kMaterials ||
        nz > INT64_MAX / kMaterials)
        throw std::bad_array_new_length();
    l.rowBytes = padded(nx / 2 + nx % 2);
    if (__builtin_mul_overflow(l.rowBytes, ny, &l.planeBytes))
        throw std::bad_array_new_length();
    l.planeBytes = padded(l.planeBytes);
    // The plane length has its own bound because resize() doubles it into a stride, and with nz =
    // 0 the product alone would never overflow.
    if (__builtin_mul_overflow(l.planeBytes, nz, &l.byteCount) || l.planeBytes > INT64_MAX / 2)
        throw std::bad_array_new_length();
    return l;
}

// A large grid is cleared on all threads: a fresh allocation's pages are
// then faulted in side by side, not one after another on the calling thread.
// Inside a parallel region the calling thread clears it alone.
void clearBytes(unsigned char* bytes, std::int64_t count)
{
    constexpr std::int64_t chunk = std::int64_t(1) << 20;
    if (count < 4 * chunk) {
        if (count > 0)
            std::memset(bytes, 0, static_cast<std::size_t>(count));
        return;
    }
    const std::int64_t chunks = (count + chunk - 1) / chunk;
#pragma omp parallel for schedule(static)
    for (std::int64_t c = 0; c < chunks; ++c) {
        const std::int64_t begin = c * chunk;
        std::memset(bytes + begin, 0, static_cast<std::size_t>(std::min(chunk, count - begin)));
    }
}

}  // namespace

VG::VG(const VG& other) : VGBase<unsigned char>(other)
{
    copyFrom(other);
}

void VG::release()
{
    m_data.reset();
    m_xCounts = {};
    m_yCounts = {};
    m_zCounts = {};
    m_nx = m_ny = m_nz = 0;
    m_rowStride = m_planeStride = m_byteCount = 0;
}

void VG::resize(std::int64_t nx, std::int64_t ny, std::int64_t nz)
{
    // Released before anything can throw, so a failed layout or allocation leaves an empty grid,
    // and the old and new buffers are never held together.
    release();
    const Layout l = layoutFor(nx, ny, nz);
    std::unique_ptr<unsigned char[]> data(new unsigned char[static_cast<std::size_t>(l.byteCount)]);
    clearBytes(data.get(), l.byteCount);
    std::vector<std::uint64_t> xCounts(static_cast<std::size_t>(kMaterials * nx));
    std::vector<std::uint64_t> yCounts(static_cast<std::size_t>(kMaterials * ny));
    std::vector<std::uint64_t> zCounts(static_cast<std::size_t>(kMaterials * nz));

    // Nothing from here on allocates, so the new buffers, extents and strides take effect together
    // or, after a throw above, not at all.
    m_data = std::move(data);
    m_xCounts = std::move(xCounts);
    m_yCounts = std::move(yCounts);
    m_zCounts = std::move(zCounts);
    m_nx = nx;
    m_ny = ny;
    m_nz = nz;
    m_rowStride = 2 * l.rowBytes;
    m_planeStride = 2 * l.planeBytes;
    m_byteCount = l.byteCount;
    resetStatistics();
}

void VG::copyFrom(const VG& other)
{
    // Copying a grid onto itself must stop here, since resize() would free the source bytes before
    // they are copied.
    if (&other == this)
        return;
    resize(other.nx(), other.ny(), other.nz());
    if (m_byteCount > 0)
        std::memcpy(m_data.get(), other.m_data.get(), static_cast<std::size_t>(m_byteCount));
}

void VG::clear()
{
    clearBytes(m_data.get(), m_byteCount);
    resetStatistics();
}

void VG::fillMaterial1()
{
    if (m_byteCount > 0)
        std::memset(m_data.get(), 0x11, static_cast<std::size_t>(m_byteCount));
    resetStatistics();
}

void VG::resetStatistics()
{
    std::fill(m_xCounts.begin(), m_xCounts.end(), 0);
    std::fill(m_yCounts.begin(), m_yCounts.end(), 0);
    std::fill(m_zCounts.begin(), m_zCounts.end(), 0);
    // Material 0 occupies the first array of each axis.
    std::fill_n(m_xCounts.begin(), m_nx, static_cast<std::uint64_t>(m_ny * m_nz));
    std::fill_n(m_yCounts.begin(), m_ny, static_cast<std::uint64_t>(m_nz * m_nx));
    std::fill_n(m_zCounts.begin(), m_nz, static_cast<std::uint64_t>(m_nx * m_ny));
}

void VG::gatherStatistics()
{
    countBox(0, m_nx - 1, 0, m_ny - 1, 0, m_nz - 1);
}

void VG::gatherStatistics(int x0, int x1, int y0, int y1, int z0, int z1)
{
    // A box wholly outside the grid turns into an inverted range, such as 12 to 9 for x0 = 12 in a
    // grid with nx = 10, and countBox() then leaves all counts 0.
    countBox(std::max<std::int64_t>(x0, 0), std::min<std::int64_t>(x1, m_nx - 1),
             std::max<std::int64_t>(y0, 0), std::min<std::int64_t>(y1, m_ny - 1),
             std::max<std::int64_t>(z0, 0), std::min<std::int64_t>(z1, m_nz - 1));
}

void VG::countBox(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1, std::int64_t z0,
                  std::int64_t z1)
{
    std::fill(m_xCounts.begin(), m_xCounts.end(), 0);
    std::fill(m_yCounts.begin(), m_yCounts.end(), 0);
    std::fill(m_zCounts.begin(), m_zCounts.end(), 0);
    if (x0 > x1 || y0 > y1 || z0 > z1)
        return;

    const std::int64_t wx = x1 - x0 + 1;
    const std::int64_t wy = y1 - y0 + 1;
    ProgressScope progress(QStringLiteral("Gathering statistics"), z1 - z0 + 1, false);
    std::atomic<std::int64_t> started{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    // An exception must not leave an OpenMP region, so the first thread to raise the flag stores
    // its exception, which is rethrown after the threads have joined.
    auto capture = [&] {
        if (!failed.exchange(true))
            error = std::current_exception();
    };

#pragma omp parallel
    {
        // Per-thread x and y counts, merged once at the end; each z-slice
        // belongs to one thread, so its z counts are written directly.
        std::vector<std::uint64_t> px;
        std::vector<std::uint64_t> py;
        bool ready = false;
        try {
            px.assign(static_cast<std::size_t>(kMaterials * wx), 0);
            py.assign(static_cast<std::size_t>(kMaterials * wy), 0);
            ready = true;
        } catch (...) {
            capture();
        }

#pragma omp for schedule(static)
        for (std::int64_t k = z0; k <= z1; ++k) {
            // Every thread of the team has to reach this loop and none may break out of it, so a
            // thread without its buffers, or one that sees a failure, runs through its slices
            // without counting.
            if (!ready || failed.load(std::memory_order_relaxed))
                continue;
            try {
                // Only thread 0, the one that entered the region, reports progress, but the value
                // counts the slices started by all threads.
                if (omp_get_thread_num() == 0)
                    ProgressData::instance().setValue(started.load());
                started.fetch_add(1);
            } catch (...) {
                capture();
                continue;
            }
            std::uint64_t pz[kMaterials] = {};
            for (std::int64_t j = y0; j <= y1; ++j) {
                const unsigned char* row = m_data.get() + (j * m_rowStride + k * m_planeStride) / 2;
                // Row totals in registers; only the x counts are touched per
                // voxel. Both voxels of a byte are taken at once.
                std::uint32_t rowCounts[kMaterials] = {};
                std::uint64_t* pxRow = px.data() - x0;
                std::int64_t i = x0;
                // An odd x0 starts in a high half, so that voxel is taken alone and the pairs
                // begin on a whole byte: the range 3 to 8 is counted as 3, then 4-5 and 6-7, then
                // 8.
                if (i & 1) {
                    const int m = row[i >> 1] >> 4;
                    ++pxRow[m * wx + i];
                    ++rowCounts[m];
                    ++i;
                }
                for (; i < x1; i += 2) {
                    const unsigned char byte = row[i >> 1];
                    const int lo = byte & 0x0F;
                    const int hi = byte >> 4;
                    ++pxRow[lo * wx + i];
                    ++pxRow[hi * wx + i + 1];
                    ++rowCounts[lo];
                    ++rowCounts[hi];
                }
                if (i == x1) {
                    const int m = row[i >> 1] & 0x0F;
                    ++pxRow[m * wx + i];
                    ++rowCounts[m];
                }
                std::uint64_t* pyRow = py.data() + (j - y0);
                for (int m = 0; m < kMaterials; ++m) {
                    pyRow[m * wy] += rowCounts[m];
                    pz[m] += rowCounts[m];
                }
            }
            for (int m = 0; m < kMaterials; ++m)
                m_zCounts[m * m_nz + k] = pz[m];
        }

        // The buffers are indexed from the box corner, the members from the grid origin: with nx =
        // 10 and x0 = 4, material 2 at i = 3 adds to entry 27. The adds are atomic because threads
        // share the x and y slices; zero counts skip that cost.
        if (ready) {
            for (int m = 0; m < kMaterials; ++m) {
                for (std::int64_t i = 0; i < wx; ++i) {
                    const std::uint64_t c = px[m * wx + i];
                    if (c != 0) {
#pragma omp atomic
                        m_xCounts[m * m_nx + x0 + i] += c;
                    }
                }
                for (std::int64_t j = 0; j < wy; ++j) {
                    const std::uint64_t c = py[m * wy + j];
                    if (c != 0) {
#pragma omp atomic
                        m_yCounts[m * m_ny + y0 + j] += c;
                    }
                }
            }
        }
    }

    // After a failure the counts may cover only part of the box, so they need a new gathering or a
    // reset before use.
    if (error)
        std::rethrow_exception(error);
}

void VG::recountVoxel(int x, int y, int z, unsigned char before, unsigned char after)
{
    if (before == after)
        return;
    // Counts left stale by set() must not wrap below zero.
    const auto move = [before, after](std::vector<std::uint64_t>& counts, std::int64_t extent, std::int64_t index) {
        if (counts.empty())
            return;
        std::uint64_t& old = counts[before * extent + index];
        if (old > 0)
            --old;
        ++counts[after * extent + index];
    };
    move(m_xCounts, m_nx, x);
    move(m_yCounts, m_ny, y);
    move(m_zCounts, m_nz, z);
}

void VG::setVoxelCounted(int x, int y, int z, unsigned char id)
{
    const unsigned char before = get(x, y, z);
    // Masked as in set(), because the ID also selects the count array: 0x12 is stored as 2, and
    // unmasked it would index a material 18 that has no counts.
    const unsigned char after = id & 0x0F;
    set(x, y, z, after);
    recountVoxel(x, y, z, before, after);
}

void VG::orVoxelCounted(int x, int y, int z, unsigned char bits)
{
    setVoxelCounted(x, y, z, get(x, y, z) | bits);
}

void VG::clearVoxelBitsCounted(int x, int y, int z, unsigned char bits)
{
    setVoxelCounted(x, y, z, get(x, y, z) & ~bits);
}

std::uint64_t VG::countAt(const std::vector<std::uint64_t>& axisCounts, std::int64_t extent,
                          std::int64_t index, int material)
{
    // An index or material out of range gives 0 instead of an access outside the array; on an
    // empty grid the extent is 0, so this holds for every index.
    if (index < 0 || index >= extent || material < -1 || material >= kMaterials)
        return 0;
    if (material >= 0)
        return axisCounts[material * extent + index];
    std::uint64_t solid = 0;
    for (int m = 1; m < kMaterials; ++m)
        solid += axisCounts[m * extent + index];
    return solid;
}

std::uint64_t VG::sliceCount(char axis, std::int64_t index, int material) const
{
    switch (axis) {
    case 'X':
        return countAt(m_xCounts, m_nx, index, material);
    case 'Y':
        return countAt(m_yCounts, m_ny, index, material);
    case 'Z':
        return countAt(m_zCounts, m_nz, index, material);
    default:
        return 0;
    }
}

// The x slices split the grid without overlap, so summing one axis gives the total without
// visiting a voxel. After a box gathering the total is that of the box.
std::uint64_t VG::voxelCount(int material) const
{
    std::uint64_t total = 0;
    for (std::int64_t i = 0; i < m_nx; ++i)
        total += countAt(m_xCounts, m_nx, i, material);
    return total;
}

// The divisor is the full slice area even after a box gathering, so the fraction then relates the
// box's voxels to the whole slice.
double VG::sliceFraction(char axis, std::int64_t index, int material) const
{
    std::int64_t area = 0;
    switch (axis) {
    case 'X':
        area = m_ny * m_nz;
        break;
    case 'Y':
        area = m_nz * m_nx;
        break;
    case 'Z':
        area = m_nx * m_ny;
        break;
    default:
        return 0.0;
    }
    if (area == 0)
        return 0.0;
    return static_cast<double>(sliceCount(axis, index, material)) / static_cast<double>(area);
}

double VG::volumeFraction(int material) const
{
    const std::int64_t voxels = size();
    if (voxels == 0)
        return 0.0;
    return static_cast<double>(voxelCount(material)) / static_cast<double>(voxels);
}

std::uint32_t VG::structureHash(double voxelLength) const
{
    const int hx = nx() / 2;
    const int hy = ny() / 2;
    const int hz = nz() / 2;
    // A length that does not fit a 64-bit integer contributes nothing rather
    // than an undefined conversion.
    const double scaled = std::trunc(voxelLength * 1e9);
    std::int64_t h = std::fabs(scaled) < 9.2e18 ? static_cast<std::int64_t>(scaled) : 0;
    // An all-pore 10 x 10 x 10 grid with voxel length 0 has only the pore term, 379 * 100 = 37900,
    // which the modulo leaves as it is.
    h += 769 * static_cast<std::int64_t>(sliceCount('Y', hy, 1));
    h += 673 * static_cast<std::int64_t>(sliceCount('Z', hz, -1));
    h += 379 * static_cast<std::int64_t>(sliceCount('X', hx, 0));
    return static_cast<std::uint32_t>(h % 81397);
}

// Equal voxels do not ensure equal hashes: where padding exists, fillMaterial1() sets it to 0x11,
// while a grid set to ID 1 voxel by voxel after resize() keeps it 0.
std::uint32_t VG::dataHash() const
{
    // Every byte counts, also beyond 4 GiB; below that the hash is the
    // reference one over the whole buffer.
    return murmurHash3x86_32(m_data.get(), static_cast<std::size_t>(m_byteCount), 17);
}

void VG::printVoxelCountsBefore(const QString& label) const
{
    logMessage("Voxel counts before %s:\n", label.toUtf8().constData());
    printVoxelCounts();
}

void VG::printVoxelCountsAfter(const QString& label) const
{
    logMessage("Voxel counts after %s:\n", label.toUtf8().constData());
    printVoxelCounts();
}

void VG::printVoxelCounts() const
{
    // The step of four relies on MaterialCount being a multiple of four; otherwise the last line
    // would print IDs that do not exist.
    for (int m = 0; m < kMaterials; m += 4)
        logMessage("%11ld %11ld %11ld %11ld \n", static_cast<long>(voxelCount(m)),
                   static_cast<long>(voxelCount(m + 1)), static_cast<long>(voxelCount(m + 2)),
                   static_cast<long>(voxelCount(m + 3)));
}

}  // namespace tessaro
