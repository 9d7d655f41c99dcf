#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaro {

// Walks the z-columns of an x-fastest grid in the order the label files keep
// them: x slowest, then y, each column along z. Read in place, every value of
// a column lies a plane away from the last and costs a cache line of its own;
// a tile of neighbouring x (at most 32 MiB) is copied out first on all
// cores, so each line is read once. visit(x0, width, tile) sees column
// (x0 + i, y) at tile + (i * ny + y) * nz and returns false to stop; the walk
// then returns false.
template <class T, class Visit>
bool forEachZColumnTile(const T* values, std::int64_t nx, std::int64_t ny, std::int64_t nz, Visit visit)
{
    constexpr std::int64_t maxWidth = 32;
    constexpr std::int64_t maxTileBytes = std::int64_t{32} << 20;
    constexpr std::int64_t zBlock = 16;
    const std::int64_t column = ny * nz * static_cast<std::int64_t>(sizeof(T));
    const std::int64_t width = std::clamp<std::int64_t>(column > 0 ? maxTileBytes / column : maxWidth, 1, maxWidth);
    const std::int64_t plane = nx * ny;
    std::vector<T> tile(static_cast<std::size_t>(std::min(width, nx) * ny * nz));
    for (std::int64_t x0 = 0; x0 < nx; x0 += width) {
        const std::int64_t w = std::min(width, nx - x0);
        T* out = tile.data();
        // A few planes at a time per thread, so the tile's lines each thread
        // writes stay in its cache until they are full.
#pragma omp parallel for schedule(static)
        for (std::int64_t z0 = 0; z0 < nz; z0 += zBlock) {
            const std::int64_t z1 = std::min(z0 + zBlock, nz);
            for (std::int64_t y = 0; y < ny; ++y)
                for (std::int64_t z = z0; z < z1; ++z) {
                    const T* in = values + z * plane + y * nx + x0;
                    for (std::int64_t i = 0; i < w; ++i)
                        out[(i * ny + y) * nz + z] = in[i];
                }
        }
        if (!visit(x0, w, static_cast<const T*>(out)))
            return false;
    }
    return true;
}

// Copies the z-columns (x0 + i, y0 + r) for i < width, r < rows of an
// x-fastest grid to out + (i * rows + r) * pitch: the fused form of the tile
// walk for a caller that shares the rows of a tile among its threads itself.
// Each z reads rows runs of width neighbouring values; out is meant to stay
// in the core's cache, so the columns are made into output straight after. A
// pitch of nz plus one cache line keeps the columns written together out of
// one cache set, where a power-of-two nz would put them.
template <class T>
void gatherZColumns(const T* values, std::int64_t nx, std::int64_t ny, std::int64_t nz, std::int64_t x0,
                    std::int64_t width, std::int64_t y0, std::int64_t rows, T* out, std::int64_t pitch)
{
    const std::int64_t plane = nx * ny;
    for (std::int64_t z = 0; z < nz; ++z)
        for (std::int64_t r = 0; r < rows; ++r) {
            const T* in = values + z * plane + (y0 + r) * nx + x0;
            T* column = out + r * pitch + z;
            for (std::int64_t i = 0; i < width; ++i)
                column[i * rows * pitch] = in[i];
        }
}

// Appends the text label lines of count z-columns of nz values each (one
// line per column, each value followed by a blank), as the .leS writers lay
// them out. Room for ten-digit values is made first, then trimmed to what the
// line took.
template <class T>
void appendLesLines(std::string& text, const T* columns, std::int64_t count, std::int64_t nz)
{
    for (std::int64_t c = 0; c < count; ++c, columns += nz) {
        const std::size_t used = text.size();
        text.resize(used + static_cast<std::size_t>(nz) * 11 + 1);
        char* out = text.data() + used;
        for (std::int64_t z = 0; z < nz; ++z) {
            out = std::to_chars(out, out + 10, static_cast<unsigned int>(columns[z])).ptr;
            *out++ = ' ';
        }
        *out++ = '\n';
        text.resize(static_cast<std::size_t>(out - text.data()));
    }
}

}  // namespace tessaro
