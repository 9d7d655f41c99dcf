/*
 * Does the scanning work of one distance-map thread. The first run allocates private line buffers,
 * turns each x row of the worker's z slab into distances and then lowers them along y; the second
 * run lowers them along z for the worker's y slab and frees the buffers. Both strided passes go
 * through scanLines, which copies neighbouring lines out of the shared arrays, scans them and
 * copies them back. The controller must wait for all first runs before starting a second one,
 * since a z column crosses every z slab.
 */
#include "structure/grid/distancemap/Saito.h"

#include "structure/grid/distancemap/SaitoRow.h"

#include <algorithm>
#include <type_traits>

namespace tessaro {

namespace {

// True when the nearest record is the voxel's value; a record type that differs from T is a linear
// index or nothing.
template <class T, class N>
constexpr bool keepsValue = std::is_same_v<N, T>;

}  // namespace

// A periodic axis gets a scan length of two periods. The lengths are computed from m_nx, m_ny and
// m_nz, which must stay declared before them.
template <class T, class N>
SaitoWorker<T, N>::SaitoWorker(const VGBase<T>& grid, const std::array<bool, 3>& periodic,
                               const Functor<T>& functor)
    : m_grid(grid), m_functor(functor), m_nx(grid.nx()), m_ny(grid.ny()), m_nz(grid.nz()),
      m_lx(periodic[0] ? 2 * m_nx : m_nx), m_ly(periodic[1] ? 2 * m_ny : m_ny),
      m_lz(periodic[2] ? 2 * m_nz : m_nz)
{
    // With T equal to the index type, keepsValue could not tell the two record kinds apart.
    static_assert(!std::is_same_v<T, std::int64_t>, "a value record must differ from an index record");
}

template <class T, class N>
SaitoWorker<T, N>::~SaitoWorker() = default;

template <class T, class N>
void SaitoWorker<T, N>::setPart(int i, int parts)
{
    // Slab i is [floor(i n / parts), floor((i + 1) n / parts)): the slabs
    // differ by one slice at most, so no worker waits on a last one carrying
    // the whole remainder.
    const auto bound = [parts](int k, int n) { return static_cast<int>(std::int64_t(k) * n / parts); };
    // The last slice is inclusive, hence the - 1. For n = 10 and 4 parts the bounds 0, 2, 5, 7, 10
    // give slabs 0..1, 2..4, 5..6 and 7..9. For n = 2 and 4 parts, worker 0 gets 0..-1, an empty
    // slab its loops skip.
    m_z0 = bound(i, m_nz);
    m_z1 = bound(i + 1, m_nz) - 1;
    m_y0 = bound(i, m_ny);
    m_y1 = bound(i + 1, m_ny) - 1;
}

template <class T, class N>
void SaitoWorker<T, N>::run()
{
    // Nothing may leave a thread body: the controller rethrows on its thread.
    try {
        if (!m_firstPhaseDone) {
            allocateBuffers();
            firstPhase();
            // Set only after the phase has succeeded; the next run depends on it to choose the z
            // scans.
            m_firstPhaseDone = true;
        } else {
            secondPhase();
            releaseBuffers();
        }
    } catch (...) {
        m_failure = std::current_exception();
    }
}

template <class T, class N>
void SaitoWorker<T, N>::allocateBuffers()
{
    // Twice the longest extent leaves room for two periods of any axis, so one set of buffers
    // serves both the y and the z scans.
    const std::size_t L = 2 * static_cast<std::size_t>(std::max({m_nx, m_ny, m_nz, 0}));
    m_column.assign(kTile * L, 0);
    m_line.assign(kTile * L, 0);
    // Without a nearest record these two vectors stay empty, and scanLines never reads through
    // their pointers.
    if constexpr (saito::keepsNearest<N>) {
        m_nearestColumn.assign(kTile * L, N{});
        m_nearestLine.assign(kTile * L, N{});
    }
    // Entry i is the step from i² to (i + 1)²: entry 3 is 7, which is 16 - 9.
    m_odd.resize(L);
    for (std::size_t i = 0; i < L; ++i)
        m_odd[i] = static_cast<std::int32_t>(2 * i + 1);
    m_rowFeature.assign(static_cast<std::size_t>(m_nx), 0);
    m_rowValue.assign(static_cast<std::size_t>(m_nx), T{});
}

// Swapping with an empty vector gives the memory back, which clear() would not. A worker is
// therefore good for one map, that is two runs.
template <class T, class N>
void SaitoWorker<T, N>::releaseBuffers()
{
    std::vector<std::uint32_t>().swap(m_column);
    std::vector<std::uint32_t>().swap(m_line);
    std::vector<N>().swap(m_nearestColumn);
    std::vector<N>().swap(m_nearestLine);
    std::vector<std::int32_t>().swap(m_odd);
    std::vector<unsigned char>().swap(m_rowFeature);
    std::vector<T>().swap(m_rowValue);
}

template <class T, class N>
void SaitoWorker<T, N>::firstPhase()
{
    // nx + ny + nz exceeds every squared distance inside the grid once
    // squared, so rows without a feature never win against a real one.
    const std::uint32_t start = static_cast<std::uint32_t>(
        std::min<std::int64_t>(std::int64_t(m_nx) + m_ny + m_nz, saito::kMaxRun));
    unsigned char* feature = m_rowFeature.data();
    T* value = m_rowValue.data();
    // Built once per phase, because its constructor finds the concrete grid and functor classes by
    // dynamic_cast.
    const saito::RowReader<T> reader(m_grid, m_functor);

    for (int z = m_z0; z <= m_z1; ++z) {
        for (int y = 0; y < m_ny; ++y) {
            // Linear index of voxel (0, y, z). With nx = 10 and ny = 5, row y = 2, z = 1 starts at
            // 70, so position 3 in it is recorded as index 73.
            const std::int64_t rowBase = (std::int64_t(m_ny) * z + y) * m_nx;
            reader.read(y, z, m_nx, value, feature);
            N* nr = nullptr;
            if constexpr (saito::keepsNearest<N>)
                nr = m_nearest + rowBase;
            saito::scanRow<N>(feature, m_nx, m_lx, start, m_distances + rowBase, nr, [&](int p) -> N {
                if constexpr (keepsValue<T, N>)
                    return value[p];
                else if constexpr (saito::keepsNearest<N>)
                    return rowBase + p;
                else
                    return N{};
            });
        }
        // The y scan needs the x distances of the whole slice, so it follows the row loop. An axis
        // of one voxel is skipped even when periodic, as its only other candidates are copies of
        // the same voxel a period away.
        if (m_ny > 1) {
            const std::int64_t sliceBase = std::int64_t(m_ny) * z * m_nx;
            // The last tile may be narrower: nx = 40 gives widths 16, 16 and 8.
            for (int x0 = 0; x0 < m_nx; x0 += kTile)
                scanLines(sliceBase + x0, std::min(kTile, m_nx - x0), m_ny, m_ly, m_nx);
        }
    }
}

template <class T, class N>
void SaitoWorker<T, N>::secondPhase()
{
    if (m_nz < 2)
        return;
    const std::int64_t planeStride = std::int64_t(m_nx) * m_ny;
    // Each z column lies in a single row y, so the y slabs keep the workers' writes apart.
    for (int y = m_y0; y <= m_y1; ++y)
        for (int x0 = 0; x0 < m_nx; x0 += kTile)
            scanLines(std::int64_t(y) * m_nx + x0, std::min(kTile, m_nx - x0), m_nz, m_lz, planeStride);
}

template <class T, class N>
void SaitoWorker<T, N>::scanLines(std::int64_t first, int width, int n, int lineLength, std::int64_t stride)
{
    // Neighbouring lines are gathered together, so that each strided access
    // moves a whole cache line, and scanned in contiguous buffers; the result
    // goes back to the shared array once per line.
    const std::size_t L = m_column.size() / kTile;
    std::uint32_t* column = m_column.data();
    std::uint32_t* line = m_line.data();
    N* nearestColumn = m_nearestColumn.data();
    N* nearestLine = m_nearestLine.data();

    for (int k = 0; k < n; ++k) {
        const std::int64_t at = first + k * stride;
        const std::uint32_t* src = m_distances + at;
        for (int w = 0; w < width; ++w)
            column[w * L + k] = src[w];
        if constexpr (saito::keepsNearest<N>) {
            const N* nsrc = m_nearest + at;
            for (int w = 0; w < width; ++w)
                nearestColumn[w * L + k] = nsrc[w];
        }
    }
    // B keeps the input distances for comparison while D, starting as a copy, is lowered; scanning
    // in place would mix finished values with input.
    for (int w = 0; w < width; ++w) {
        std::uint32_t* B = column + w * L;
        std::uint32_t* D = line + w * L;
        N* NB = nullptr;
        N* ND = nullptr;
        std::copy(B, B + n, D);
        if constexpr (saito::keepsNearest<N>) {
            NB = nearestColumn + w * L;
            ND = nearestLine + w * L;
            std::copy(NB, NB + n, ND);
        }
        // A periodic axis is scanned over two periods.
        if (lineLength > n) {
            // For n = 3 the line a b c becomes a b c a b c, which puts neighbours across the
            // border next to each other. Only the first n results are stored back.
            std::copy(B, B + n, B + n);
            if constexpr (saito::keepsNearest<N>)
                std::copy(NB, NB + n, NB + n);
        }
        saito::scanLine<N>(B, NB, lineLength, n, D, ND, m_odd.data());
    }
    for (int k = 0; k < n; ++k) {
        const std::int64_t at = first + k * stride;
        std::uint32_t* dst = m_distances + at;
        for (int w = 0; w < width; ++w)
            dst[w] = line[w * L + k];
        if constexpr (saito::keepsNearest<N>) {
            N* ndst = m_nearest + at;
            for (int w = 0; w < width; ++w)
                ndst[w] = nearestLine[w * L + k];
        }
    }
}

template <class T>
Saito<T>::~Saito() = default;
template <class T>
SaitoWithNearestIndex<T>::~SaitoWithNearestIndex() = default;
template <class T>
SaitoWithNearestValue<T>::~SaitoWithNearestValue() = default;

// Each voxel type is built with three record kinds: none, index and value, where N repeats T.
template class SaitoWorker<unsigned char, saito::NoNearest>;
template class SaitoWorker<unsigned char, std::int64_t>;
template class SaitoWorker<unsigned char, unsigned char>;
template class SaitoWorker<unsigned int, saito::NoNearest>;
template class SaitoWorker<unsigned int, std::int64_t>;
template class SaitoWorker<unsigned int, unsigned int>;
template class Saito<unsigned char>;
template class Saito<unsigned int>;
template class SaitoWithNearestIndex<unsigned char>;
template class SaitoWithNearestIndex<unsigned int>;
template class SaitoWithNearestValue<unsigned char>;
template class SaitoWithNearestValue<unsigned int>;

}  // namespace tessaro
