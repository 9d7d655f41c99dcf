/*
 * Moves values between faces and cells: the spread functions add weighted face values to a
 * periodic stack of cell planes, and the residual functions turn the cell differences across each
 * face back into a face vector. Faces are grouped by axis and then by the plane of their from
 * cell, with planeStart[d][p] to planeStart[d][p + 1] as the range of axis d in plane p. Parallel
 * tasks write only their own plane or face range, so they need no locks. The 64-bit and 32-bit
 * slot overloads share one template each, and two helpers sum face values in chunks.
 */
#include "tools/pdesolver/explicitjump/HeatSchurKernels.h"
#include "tools/pdesolver/explicitjump/ChunkedSum.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessaro::pdesolver::kernels {

// Small inputs stay on the calling thread, where waking a team would cost more than the work
// itself.
constexpr std::int64_t parallelThreshold = kernelParallelThreshold;
// Planes and blocks go out on demand: on a shared machine a thread that
// loses its core would otherwise hold up the team. Every cell keeps one
// writer and its terms their order, so the bits do not change.
constexpr std::int64_t block = 8192;

// The field holds two doubles per cell, so 1000 cells clear the entries 0 to 1999.
void clearCells(double* field, std::int64_t cells)
{
#pragma omp parallel for schedule(dynamic, block) if (cells > parallelThreshold)
    for (std::int64_t i = 0; i < 2 * cells; ++i)
        field[i] = 0.0;
}

namespace {

// x[i] -= value over a plane: the compiler leaves this loop one value a
// step, and it was a third of a plane's spread. Each lane subtracts as the
// scalar form does, so the same bits.
void subtractFromAll(double* x, std::int64_t n, double value)
{
    std::int64_t i = 0;
#if defined(__SSE2__)
    const __m128d v = _mm_set1_pd(value);
    // The loads and stores are unaligned, so x may start at any double. With n = 21 this loop
    // handles 0 to 15 and the scalar loop below finishes 16 to 20.
    for (; i + 8 <= n; i += 8) {
        _mm_storeu_pd(x + i, _mm_sub_pd(_mm_loadu_pd(x + i), v));
        _mm_storeu_pd(x + i + 2, _mm_sub_pd(_mm_loadu_pd(x + i + 2), v));
        _mm_storeu_pd(x + i + 4, _mm_sub_pd(_mm_loadu_pd(x + i + 4), v));
        _mm_storeu_pd(x + i + 6, _mm_sub_pd(_mm_loadu_pd(x + i + 6), v));
    }
#endif
    for (; i < n; ++i)
        x[i] -= value;
}

} // namespace

namespace {

// Completes plane p by pulling in all that belongs to it: its x and y faces, whose two cells must
// both lie in p, and the z faces on either side. No write leaves the plane, so different planes
// can run at the same time. Both cells of a face receive the same amount, minus the face value
// times the axis weight.
template <class Slot>
void spreadPlane(double* field, std::int64_t planeDoubles, std::int64_t planes, std::int64_t p, const double* v,
                 const Slot* from, const Slot* to, const std::int64_t* const planeStart[3], const double weight[3],
                 bool centre, double mean)
{
    const std::int64_t* zStart = planeStart[2];
    double* plane = field + p * planeDoubles;
    // The plane is cleared by the task that fills it, so no clearCells is needed beforehand.
    for (std::int64_t i = 0; i < planeDoubles; ++i)
        plane[i] = 0.0;
    // Along a run of x faces each face's to cell is the next face's from
    // cell: its sum stays in a register between the two instead of being
    // stored and loaded straight back (the same additions in the same order).
    {
        const double w = weight[0];
        // -1 means that no sum is held; real slots are not negative.
        std::int64_t pendingSlot = -1;
        double pending = 0.0;
        for (std::int64_t f = planeStart[0][p]; f < planeStart[0][p + 1]; ++f) {
            const double amount = -v[f] * w;
            // For faces 4 to 5 and 5 to 6 with amounts a and b, slot 4 gets a and the sum field[5]
            // + a is held. The second face continues from slot 5, so field[5] + a + b is stored
            // once and the sum for slot 6 is held next.
            if (static_cast<std::int64_t>(from[f]) == pendingSlot) {
                field[pendingSlot] = pending + amount;
            } else {
                // The run is broken, so the held sum must be stored before anything else is
                // loaded; otherwise its amount would be lost.
                if (pendingSlot >= 0)
                    field[pendingSlot] = pending;
                field[from[f]] += amount;
            }
            pendingSlot = static_cast<std::int64_t>(to[f]);
            // Loaded after the stores above, so a to cell that was written earlier, such as the
            // first cell of a row on a periodic wrap, keeps what it has already received.
            pending = field[pendingSlot] + amount;
        }
        // The to cell of the last face is still held here. A plane without x faces leaves -1 and
        // stores nothing.
        if (pendingSlot >= 0)
            field[pendingSlot] = pending;
    }
    {
        const double w = weight[1];
        for (std::int64_t f = planeStart[1][p]; f < planeStart[1][p + 1]; ++f) {
            const double amount = -v[f] * w;
            field[from[f]] += amount;
            field[to[f]] += amount;
        }
    }
    const double w = weight[2];
    // Only the from side of these faces lies in plane p. Their to side is added by the task of the
    // next plane.
    for (std::int64_t f = zStart[p]; f < zStart[p + 1]; ++f)
        field[from[f]] -= v[f] * w;
    // The stack is periodic: with 10 planes, p = 0 takes its lower faces from plane 9 and p = 4
    // from plane 3. With a single plane, both sides land in that plane.
    const std::int64_t below = p == 0 ? planes - 1 : p - 1;
    for (std::int64_t f = zStart[below]; f < zStart[below + 1]; ++f)
        field[to[f]] -= v[f] * w;
    // Every double of the plane is shifted, including those that no face touched.
    if (centre)
        subtractFromAll(plane, planeDoubles, mean);
}

template <class Slot>
void spreadAll(double* field, std::int64_t planeDoubles, std::int64_t planes, const double* v, const Slot* from,
               const Slot* to, const std::int64_t* const planeStart[3], const double weight[3], bool centre,
               double mean)
{
    // The axis groups lie one after the other in the face arrays, so the last end minus the first
    // start is the total number of faces.
    const std::int64_t faces = planeStart[2][planes] - planeStart[0][0];
#pragma omp parallel for schedule(dynamic) if (planes * planeDoubles + faces > parallelThreshold)
    for (std::int64_t p = 0; p < planes; ++p)
        spreadPlane(field, planeDoubles, planes, p, v, from, to, planeStart, weight, centre, mean);
}

} // namespace

// Lets a caller run single planes itself. Calls for different p may overlap in time, as long as v
// stays unchanged meanwhile.
void spreadSourcePlane(double* field, std::int64_t planeDoubles, std::int64_t planes, std::int64_t p,
                       const double* v, const std::int64_t* from, const std::int64_t* to,
                       const std::int64_t* const planeStart[3], const double weight[3], bool centre,
                       double mean)
{
    spreadPlane(field, planeDoubles, planes, p, v, from, to, planeStart, weight, centre, mean);
}

// 32-bit slots halve the index arrays and require each position in field to fit into 32 bits; the
// arithmetic is the same.
void spreadSourcePlane(double* field, std::int64_t planeDoubles, std::int64_t planes, std::int64_t p,
                       const double* v, const std::uint32_t* from, const std::uint32_t* to,
                       const std::int64_t* const planeStart[3], const double weight[3], bool centre,
                       double mean)
{
    spreadPlane(field, planeDoubles, planes, p, v, from, to, planeStart, weight, centre, mean);
}

void spreadSource(double* field, std::int64_t planeDoubles, std::int64_t planes, const double* v,
                  const std::int64_t* from, const std::int64_t* to,
                  const std::int64_t* const planeStart[3], const double weight[3], bool centre,
                  double mean)
{
    spreadAll(field, planeDoubles, planes, v, from, to, planeStart, weight, centre, mean);
}

void spreadSource(double* field, std::int64_t planeDoubles, std::int64_t planes, const double* v,
                  const std::uint32_t* from, const std::uint32_t* to,
                  const std::int64_t* const planeStart[3], const double weight[3], bool centre,
                  double mean)
{
    spreadAll(field, planeDoubles, planes, v, from, to, planeStart, weight, centre, mean);
}

double sumValues(const double* v, std::int64_t count)
{
    return chunkedSum(count, [v](std::int64_t i) { return v[i]; });
}

// The number of chunks depends on the length of a range and not on the thread count, and the
// partial sums are added in chunk order after the loop. The rounding is therefore the same for any
// team size.
void sumThreeRanges(const double* v, const std::int64_t first[3], const std::int64_t count[3], double sums[3])
{
    // chunkedSum's chunks of every range, one team for all three.
    double partial[3][sumChunks] = {};
    std::int64_t chunks[3];
    std::int64_t total = 0;
    for (int k = 0; k < 3; ++k) {
        chunks[k] = count[k] > kernelParallelThreshold ? sumChunks : 1;
        total += count[k];
    }
#pragma omp parallel for schedule(dynamic) if (total > kernelParallelThreshold)
    for (std::int64_t job = 0; job < 3 * sumChunks; ++job) {
        // The jobs number all chunks of the three ranges in a row. If sumChunks were 4, job 6
        // would be chunk 2 of range 1.
        const int k = static_cast<int>(job / sumChunks);
        const std::int64_t chunk = job % sumChunks;
        // A short range has one chunk only; its other jobs have nothing to do, and their partial
        // sums are not read.
        if (chunk >= chunks[k])
            continue;
        // The end of a chunk uses the formula of the next chunk's begin, so nothing is skipped or
        // counted twice. Ten values in four chunks split at 0, 2, 5, 7 and 10. An empty range sums
        // to 0.
        const std::int64_t begin = first[k] + count[k] * chunk / chunks[k];
        const std::int64_t end = first[k] + count[k] * (chunk + 1) / chunks[k];
        double s = 0.0;
        for (std::int64_t i = begin; i < end; ++i)
            s += v[i];
        partial[k][chunk] = s;
    }
    for (int k = 0; k < 3; ++k) {
        double s = 0.0;
        for (std::int64_t chunk = 0; chunk < chunks[k]; ++chunk)
            s += partial[k][chunk];
        sums[k] = s;
    }
}

namespace {

// Rows of a band of faceResidual: the band and its neighbour plane's band
// (the z faces' to cells) take some 130 KiB at 256 doubles a row, well
// inside a core's L2.
constexpr std::int64_t bandRows = 32;

// First face of [first, end) whose from slot is not below slot (from rises
// with the scan within a plane's axis group).
template <class Slot>
std::int64_t firstFrom(const Slot* from, std::int64_t first, std::int64_t end, std::int64_t slot)
{
    // Binary search on a half-open range. For from slots 2, 4, 4, 7 and slot 5 it returns index 3;
    // if all slots are smaller it returns end.
    while (first < end) {
        const std::int64_t mid = first + (end - first) / 2;
        if (static_cast<std::int64_t>(from[mid]) < slot)
            first = mid + 1;
        else
            end = mid;
    }
    return first;
}

// Goes through each plane in bands of rows and handles all three axes within a band, so that cells
// loaded for one axis are still cached for the next. next[d] keeps the place where axis d stopped,
// and each face is therefore computed once.
template <class Slot>
void residualAll(double* out, const double* x, const double* field, const double* coefficient, const Slot* from,
                 const Slot* to, const std::int64_t* const planeStart[3], std::int64_t planes,
                 std::int64_t planeDoubles, std::int64_t rowDoubles, std::int64_t rows)
{
    const std::int64_t faces = planeStart[2][planes] - planeStart[0][0];
#pragma omp parallel for schedule(dynamic) if (faces > parallelThreshold)
    for (std::int64_t p = 0; p < planes; ++p) {
        std::int64_t next[3] = {planeStart[0][p], planeStart[1][p], planeStart[2][p]};
        for (std::int64_t j = 0; j < rows; j += bandRows) {
            // A slot counted over the whole field. With planeDoubles 1000, rowDoubles 10 and 100
            // rows, the first band of plane 2 ends at 2000 + 32 * 10 = 2320.
            const std::int64_t bandEnd = p * planeDoubles + std::min(j + bandRows, rows) * rowDoubles;
            for (int d = 0; d < 3; ++d) {
                // The last band takes the rest of the plane's group without a search, so no face
                // is left over.
                const std::int64_t end = j + bandRows < rows
                                             ? firstFrom(from, next[d], planeStart[d][p + 1], bandEnd)
                                             : planeStart[d][p + 1];
                for (std::int64_t f = next[d]; f < end; ++f)
                    out[f] = x[f] - (field[to[f]] - field[from[f]]) * coefficient[f];
                next[d] = end;
            }
        }
    }
}

} // namespace

void faceResidual(double* out, const double* x, const double* field, const double* coefficient,
                  const std::int64_t* from, const std::int64_t* to,
                  const std::int64_t* const planeStart[3], std::int64_t planes, std::int64_t planeDoubles,
                  std::int64_t rowDoubles, std::int64_t rows)
{
    residualAll(out, x, field, coefficient, from, to, planeStart, planes, planeDoubles, rowDoubles, rows);
}

void faceResidual(double* out, const double* x, const double* field, const double* coefficient,
                  const std::uint32_t* from, const std::uint32_t* to,
                  const std::int64_t* const planeStart[3], std::int64_t planes, std::int64_t planeDoubles,
                  std::int64_t rowDoubles, std::int64_t rows)
{
    residualAll(out, x, field, coefficient, from, to, planeStart, planes, planeDoubles, rowDoubles, rows);
}

namespace {

// With x = 1, a to value of 3, a from value of 2.5 and a coefficient of 4, the result is 1 - 0.5 *
// 4 = -1.
template <class Slot>
inline double residualAt(const double* x, const double* field, const double* coefficient, const Slot* from,
                         const Slot* to, std::int64_t f)
{
    return x[f] - (field[to[f]] - field[from[f]]) * coefficient[f];
}

template <class Slot>
void residualRange(double* out, const double* x, const double* field, const double* coefficient,
                   const Slot* from, const Slot* to, std::int64_t first, std::int64_t end, bool stream)
{
    std::int64_t f = first;
#if defined(__SSE2__)
    // The partial lines at either end are shared with the neighbouring
    // ranges, written by other threads: plain stores there.
    if (stream && (reinterpret_cast<std::uintptr_t>(out) & 7) == 0) {
        // Steps up to the first 64-byte boundary: 40 bytes past one, three doubles are stored this
        // way before streaming starts. An out that is not aligned to 8 bytes would never reach a
        // boundary, hence the test above.
        for (; f < end && (reinterpret_cast<std::uintptr_t>(out + f) & 63) != 0; ++f)
            out[f] = residualAt(x, field, coefficient, from, to, f);
        // Whole cache lines go to memory without being read first. _mm_set_pd takes the upper lane
        // first, which is why f + k + 1 stands before f + k.
        for (; f + 8 <= end; f += 8) {
            for (std::int64_t k = 0; k < 8; k += 2)
                _mm_stream_pd(out + f + k, _mm_set_pd(residualAt(x, field, coefficient, from, to, f + k + 1),
                                                      residualAt(x, field, coefficient, from, to, f + k)));
        }
        // Streamed stores are weakly ordered. The fence completes them before any later store,
        // such as one that tells another thread that this range is done.
        _mm_sfence();
    }
#else
    (void)stream;
#endif
    // Finishes the tail after streaming, or does the whole range when streaming was not used.
    for (; f < end; ++f)
        out[f] = residualAt(x, field, coefficient, from, to, f);
}

} // namespace

// Covers the x and y faces of plane p, which need the field of that plane alone, so it can run as
// soon as plane p is filled.
void faceResidualInPlane(double* out, const double* x, const double* field, const double* coefficient,
                         const std::int64_t* from, const std::int64_t* to,
                         const std::int64_t* const planeStart[3], std::int64_t p, bool stream)
{
    for (int d = 0; d < 2; ++d)
        residualRange(out, x, field, coefficient, from, to, planeStart[d][p], planeStart[d][p + 1], stream);
}

void faceResidualInPlane(double* out, const double* x, const double* field, const double* coefficient,
                         const std::uint32_t* from, const std::uint32_t* to,
                         const std::int64_t* const planeStart[3], std::int64_t p, bool stream)
{
    for (int d = 0; d < 2; ++d)
        residualRange(out, x, field, coefficient, from, to, planeStart[d][p], planeStart[d][p + 1], stream);
}

// The z faces also read the plane after p, which is plane 0 for the last one. The field values of
// both planes must be final before this call.
void faceResidualAcross(double* out, const double* x, const double* field, const double* coefficient,
                        const std::int64_t* from, const std::int64_t* to,
                        const std::int64_t* const planeStart[3], std::int64_t p, bool stream)
{
    residualRange(out, x, field, coefficient, from, to, planeStart[2][p], planeStart[2][p + 1], stream);
}

void faceResidualAcross(double* out, const double* x, const double* field, const double* coefficient,
                        const std::uint32_t* from, const std::uint32_t* to,
                        const std::int64_t* const planeStart[3], std::int64_t p, bool stream)
{
    residualRange(out, x, field, coefficient, from, to, planeStart[2][p], planeStart[2][p + 1], stream);
}

} // namespace tessaro::pdesolver::kernels
