/*
 * Implements a dense voxel grid held in one contiguous block with x running fastest, then y, then
 * z. Both constructors go through allocate(), which either sets extents and data together or
 * throws; a grid with a zero extent is valid and has no block, so the other methods test the
 * pointer first. Writing a leS file walks the grid in tiles of z-columns, formats them in parallel
 * and overlaps this with writing the previous tile.
 */
#include "structure/grid/PlainVoxelGrid.h"

#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/files/open/AtomicFileWriter.h"
#include "structure/grid/ZColumnTiles.h"

#include <cstdio>
#include <cstring>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessaro {

template <class T>
PlainVoxelGrid<T>::PlainVoxelGrid(const char* className, std::int64_t nx, std::int64_t ny, std::int64_t nz)
    : m_className(className)
{
    allocate(nx, ny, nz, true);
}

template <class T>
PlainVoxelGrid<T>::PlainVoxelGrid(const char* className, const VGBase<T>& other)
    : VGBase<T>(), m_className(className)
{
    const int nx = other.nx();
    const int ny = other.ny();
    const int nz = other.nz();
    // The block can stay uninitialised, because the loops below assign each voxel once, in storage
    // order.
    allocate(nx, ny, nz, false);
    if (!m_data)
        return;
    T* out = m_data.get();
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                *out++ = other.get(x, y, z);
}

template <class T>
void PlainVoxelGrid<T>::allocate(std::int64_t nx, std::int64_t ny, std::int64_t nz, bool zeroed)
{
    m_data.reset();
    m_nx = m_ny = m_nz = 0;
    std::int64_t count = 0;
    std::int64_t bytes = 0;
    // Each product is checked as it is formed, so huge extents are reported as an error instead of
    // wrapping to a small block that later indexing would overrun.
    const bool valid = nx >= 0 && ny >= 0 && nz >= 0 && !__builtin_mul_overflow(nx, ny, &count) &&
                       !__builtin_mul_overflow(count, nz, &count) &&
                       !__builtin_mul_overflow(count, static_cast<std::int64_t>(sizeof(T)), &bytes);
    T* block = nullptr;
    if (valid && count > 0) {
        // The memory comes from calloc or malloc and has to be released with free, not delete.
        block = static_cast<T*>(zeroed ? std::calloc(static_cast<std::size_t>(count), sizeof(T))
                                       : std::malloc(static_cast<std::size_t>(bytes)));
    }
    // A count of 0 is no failure: the extents are kept and the pointer stays null.
    if (!valid || (count > 0 && !block)) {
        char message[256];
        std::snprintf(message, sizeof message,
                      "%s - ERROR - couldn't allocate memory for nx=%lld ny=%lld nz=%lld\n", m_className,
                      static_cast<long long>(nx), static_cast<long long>(ny), static_cast<long long>(nz));
        throw std::runtime_error(message);
    }
    m_data.reset(block);
    m_nx = nx;
    m_ny = ny;
    m_nz = nz;
}

template <class T>
void PlainVoxelGrid<T>::clear()
{
    if (m_data)
        std::memset(m_data.get(), 0, static_cast<std::size_t>(size()) * sizeof(T));
}

template <class T>
bool PlainVoxelGrid<T>::writeLesFile(const QString& fileName) const
{
    return writeLes(fileName, false);
}

template <class T>
bool PlainVoxelGrid<T>::writeLes(const QString& fileName, bool withProgress) const
{
    if (!m_data)
        return false;
    AtomicFileWriter writer(fileName, QStringLiteral("wb"));
    std::FILE* f = writer.stream();
    if (!f)
        return false;

    std::optional<ProgressScope> progress;
    if (withProgress)
        progress.emplace(QStringLiteral("Write leS-file"), m_nx, false);

    if (std::fprintf(f, "%ld %ld %ld\n", static_cast<long>(m_nx), static_cast<long>(m_ny),
                     static_cast<long>(m_nz)) < 0)
        return false;

    // One z-row per line, each value followed by a blank. The lines of a
    // tile's x are formatted on all cores; one tile is written on a thread
    // of its own while the next is gathered and formatted.
    const std::int64_t nz = m_nz;
    const std::int64_t ny = m_ny;
    // Two sets of text alternate: while one is being written, the next tile is formatted into the
    // other.
    std::vector<std::string> blocks[2];
    int current = 0;
    std::future<bool> pending;
    // get() empties the future, so a later call returns true at once instead of waiting twice.
    // Before the first tile there is nothing to wait for either.
    auto written = [&pending] { return !pending.valid() || pending.get(); };
    const bool walked = forEachZColumnTile(
        m_data.get(), m_nx, m_ny, m_nz, [&](std::int64_t x0, std::int64_t width, const T* tile) {
            if (progress)
                ProgressData::instance().setValue(x0);
            std::vector<std::string>& set = blocks[current];
            set.resize(static_cast<std::size_t>(width));
#pragma omp parallel for schedule(static, 1)
            for (std::int64_t i = 0; i < width; ++i) {
                std::string& text = set[static_cast<std::size_t>(i)];
                // Drops the text of the tile that used this set before; the string's capacity can
                // be reused.
                text.clear();
                appendLesLines(text, tile + i * ny * nz, ny, nz);
            }
            // Waiting here keeps the tiles in order in the file and allows just one writer on the
            // stream at a time. It also frees the set that the next tile will fill.
            if (!written())
                return false;
            pending = std::async(std::launch::async, [&set, f] {
                for (const std::string& text : set)
                    if (std::fwrite(text.data(), 1, text.size(), f) != text.size())
                        return false;
                return true;
            });
            current ^= 1;
            return true;
        });
    // The last tile's write is always waited for: it reads the blocks.
    const bool lastWritten = written();
    // The last result is fetched beforehand, as && would skip the wait after a failed walk.
    // commit() is reached only when the tiles were written in full.
    return walked && lastWritten && writer.commit();
}

// The member templates are defined in this source file, so a further voxel type needs its own line
// here to link.
template class PlainVoxelGrid<unsigned char>;
template class PlainVoxelGrid<unsigned short>;
template class PlainVoxelGrid<unsigned int>;

}  // namespace tessaro
