#include "tools/pdesolver/explicitjump/StokesSchurKernels.h"
#include "tools/pdesolver/explicitjump/ChunkedSum.h"

#include <algorithm>

namespace tessaro::pdesolver::kernels {

namespace {
// Below this many voxels a parallel region costs more than the loop.
constexpr std::int64_t parallelThreshold = 4096;

bool parallel(const Grid& g)
{
    return g.nx * g.ny * g.nz > parallelThreshold;
}

// Work is handed out on demand (planes, chunks or blocks of faces): on a
// shared machine a thread that loses its core for a while would otherwise
// hold up the whole team at the loop's end. Every element is still written
// by one thread and every sum keeps its fixed chunks, so the bits stay.
constexpr std::int64_t faceBlock = 8192;

// The face lists are in scan order (x outermost), so consecutive entries
// lie a plane apart in the field and nearly every field access misses the
// TLB and the caches: the loops wait on those misses, not on bandwidth.
// Asking for the field element a fixed number of entries ahead starts its
// miss early. The face-indexed kernels of one operator application at
// 256^3 on one thread (stokesschur_benchmark ... phases, alternated runs):
// 313 and 357 ms without, 301 and 318 ms with. Visiting the lists by
// blocks of x instead (to share lines and pages) came out twice as slow.
constexpr std::int64_t ahead = 32;

inline void prefetchRead(const double* q, const std::int64_t* faces, std::int64_t i, std::int64_t count)
{
    if (i + ahead < count)
        __builtin_prefetch(q + faces[i + ahead], 0);
}

inline void prefetchWrite(double* f, const std::int64_t* faces, std::int64_t i, std::int64_t count)
{
    if (i + ahead < count)
        __builtin_prefetch(f + faces[i + ahead], 1);
}
} // namespace

void faceDivergence(double* q, const Grid& g, const double* fx, const double* fy, const double* fz,
                    double hx, double hy, double hz)
{
    const std::int64_t plane = g.nx * g.ny;
    const double ix = 1.0 / hx, iy = 1.0 / hy, iz = 1.0 / hz;
#pragma omp parallel for schedule(dynamic) if (parallel(g))
    for (std::int64_t z = 0; z < g.nz; ++z) {
        const std::int64_t zUp = (z + 1 == g.nz ? -z : 1) * plane;
        for (std::int64_t y = 0; y < g.ny; ++y) {
            const std::int64_t yUp = (y + 1 == g.ny ? -y : 1) * g.nx;
            const std::int64_t row = g.nx * (y + g.ny * z);
            double* out = q + g.px * (y + g.py * z);
            for (std::int64_t x = 0; x < g.nx; ++x) {
                const std::int64_t c = row + x;
                const std::int64_t xUp = x + 1 == g.nx ? c - x : c + 1;
                out[x] = (fx[xUp] - fx[c]) * ix + (fy[c + yUp] - fy[c]) * iy + (fz[c + zUp] - fz[c]) * iz;
            }
        }
    }
}

void gradientMinusForce(double* q, const Grid& g, const double* p, const double* f, int axis, double h)
{
    const std::int64_t plane = g.nx * g.ny;
    const double ih = 1.0 / h;
#pragma omp parallel for schedule(dynamic) if (parallel(g))
    for (std::int64_t z = 0; z < g.nz; ++z) {
        const std::int64_t zDown = (z == 0 ? g.nz - 1 : -1) * plane;
        for (std::int64_t y = 0; y < g.ny; ++y) {
            const std::int64_t yDown = (y == 0 ? g.ny - 1 : -1) * g.nx;
            const std::int64_t row = g.nx * (y + g.ny * z);
            double* out = q + g.px * (y + g.py * z);
            for (std::int64_t x = 0; x < g.nx; ++x) {
                const std::int64_t c = row + x;
                const std::int64_t down = axis == 0 ? (x == 0 ? c + g.nx - 1 : c - 1)
                                          : axis == 1 ? c + yDown
                                                      : c + zDown;
                out[x] = (p[c] - p[down]) * ih - f[c];
            }
        }
    }
}

void volumeToField(double* out, const Grid& g, const double* q)
{
#pragma omp parallel for schedule(dynamic) if (parallel(g))
    for (std::int64_t z = 0; z < g.nz; ++z) {
        for (std::int64_t y = 0; y < g.ny; ++y) {
            const double* in = q + g.px * (y + g.py * z);
            double* row = out + g.nx * (y + g.ny * z);
            for (std::int64_t x = 0; x < g.nx; ++x)
                row[x] = in[x];
        }
    }
}

void addAtFaces(double* f, const std::int64_t* faces, const double* x, std::int64_t count)
{
#pragma omp parallel for schedule(dynamic, faceBlock) if (count > parallelThreshold)
    for (std::int64_t i = 0; i < count; ++i) {
        prefetchWrite(f, faces, i, count);
        f[faces[i]] += x[i];
    }
}

void addShiftedAtFaces(double* f, const std::int64_t* faces, const double* x, std::int64_t count, double shift)
{
#pragma omp parallel for schedule(dynamic, faceBlock) if (count > parallelThreshold)
    for (std::int64_t i = 0; i < count; ++i) {
        prefetchWrite(f, faces, i, count);
        f[faces[i]] += x[i] - shift;
    }
}

void subtractAtFaces(double* f, const std::int64_t* faces, std::int64_t count, double value)
{
#pragma omp parallel for schedule(dynamic, faceBlock) if (count > parallelThreshold)
    for (std::int64_t i = 0; i < count; ++i) {
        prefetchWrite(f, faces, i, count);
        f[faces[i]] -= value;
    }
}

double sumAtFaces(const double* q, const std::int64_t* faces, std::int64_t count)
{
    return chunkedSum(count, [q, faces, count](std::int64_t i) {
        prefetchRead(q, faces, i, count);
        return q[faces[i]];
    });
}

double wallValueSum(const double* q, const WallRows& w)
{
    if (w.quadratic)
        return chunkedSum(w.pairs, [q, &w](std::int64_t k) {
            const double qa = q[w.pore[k]];
            const double qg = q[w.ghost[k]];
            return w.gap[k] == 1 ? (3.0 * qa + qg) / 4.0 : (6.0 * qa + 3.0 * qg - q[w.opposite[k]]) / 8.0;
        });
    return chunkedSum(w.pairs, [q, &w](std::int64_t k) { return (q[w.pore[k]] + q[w.ghost[k]]) / 2.0; });
}

void normalRows(double* y, const double* q, const std::int64_t* faces, std::int64_t count, double scale, double m)
{
#pragma omp parallel for schedule(dynamic, faceBlock) if (count > parallelThreshold)
    for (std::int64_t i = 0; i < count; ++i) {
        prefetchRead(q, faces, i, count);
        y[i] += q[faces[i]] * scale - m;
    }
}

namespace {

// Position of face c in the scan order.
std::int64_t scanKey(std::int64_t c, const WallRows& w)
{
    const std::int64_t x = c % w.nx;
    const std::int64_t y = (c % w.plane) / w.nx;
    const std::int64_t z = c / w.plane;
    return z + w.nz * (y + (w.plane / w.nx) * x);
}

// First entry of a scan-ordered list whose face does not come before key.
std::int64_t lowerBound(const std::int64_t* list, std::int64_t count, std::int64_t key, const WallRows& w)
{
    std::int64_t low = 0, high = count;
    while (low < high) {
        const std::int64_t mid = low + (high - low) / 2;
        if (scanKey(list[mid], w) < key)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

} // namespace

void tangentialRows(double* y, const double* q, double m, const WallRows& w)
{
    const std::int64_t chunks = w.rows > parallelThreshold ? 64 : 1;
#pragma omp parallel for schedule(dynamic) if (chunks > 1)
    for (std::int64_t chunk = 0; chunk < chunks; ++chunk) {
        const std::int64_t first = w.rows * chunk / chunks;
        const std::int64_t end = w.rows * (chunk + 1) / chunks;
        if (first >= end)
            continue;
        const std::int64_t key = scanKey(w.tangential[first], w);
        std::int64_t k = lowerBound(w.pore, w.pairs, key, w);
        std::int64_t b = w.kinv ? lowerBound(w.brinkman, w.brinkmanCount, key, w) : 0;
        for (std::int64_t i = first; i < end; ++i) {
            prefetchRead(q, w.tangential, i, w.rows);
            if (k + ahead < w.pairs)
                __builtin_prefetch(q + w.ghost[k + ahead], 0);
            const std::int64_t a = w.tangential[i];
            const double qa = q[a] - m;
            double t = 0.0;
            for (; k < w.pairs && w.pore[k] == a; ++k) {
                const double ih2 = w.invH2[w.wallAxis[k]];
                const double qg = q[w.ghost[k]] - m;
                if (!w.quadratic) {
                    t += ((1.0 - w.slip) * qa + qg) * ih2;
                } else {
                    const double s2 = 1.0 - 2.0 / 3.0 * w.slip;
                    if (w.gap[k] == 1)
                        t += (3.0 * s2 * qa + qg) * ih2; // parabola of a one-voxel gap
                    else
                        t += (2.0 * s2 * qa + qg - (q[w.opposite[k]] - m) / 3.0) * ih2;
                }
            }
            if (w.kinv && b < w.brinkmanCount && w.brinkman[b] == a) {
                t += qa * w.kinv[a];
                ++b;
            }
            y[i] += t;
        }
    }
}

// The spread goes plane by plane: a plane of one field (512 KiB at 256^2)
// stays in the L2 while its faces are applied, and each element keeps one
// writer.
void clearAndSpread(double* f, const MemoryOrderFaces& m, const double* x, double shift)
{
#pragma omp parallel for schedule(dynamic) if (m.planes * m.plane > parallelThreshold)
    for (std::int64_t z = 0; z < m.planes; ++z) {
        double* plane = f + z * m.plane;
        std::fill(plane, plane + m.plane, 0.0);
        for (std::int64_t j = m.planeStart[z]; j < m.planeStart[z + 1]; ++j) {
            const std::int32_t code = m.code[j];
            double& v = f[m.face[j]];
            // The expressions of addShiftedAtFaces, addAtFaces and
            // subtractAtFaces on a zero field, so the bits are theirs.
            if (code < 0)
                v -= shift;
            else if (code < m.normals)
                v += x[code] - shift;
            else
                v += x[code];
        }
    }
}

void volumeToScanOrder(double* out, const Grid& g, const double* q)
{
    // Tiles of 16 x by 16 z per row y: both sides move whole lines. (Blocks
    // of 8 x by 8 y through all z came out three times slower: their 64
    // rows of the copy lie a power of two apart and fight for cache sets.)
    constexpr std::int64_t tile = 16;
    const std::int64_t sourcePlane = g.px * g.py;
    const std::int64_t targetRow = g.nz * g.ny;
#pragma omp parallel for schedule(dynamic) if (parallel(g))
    for (std::int64_t y = 0; y < g.ny; ++y) {
        for (std::int64_t z0 = 0; z0 < g.nz; z0 += tile) {
            const std::int64_t z1 = std::min(z0 + tile, g.nz);
            for (std::int64_t x0 = 0; x0 < g.nx; x0 += tile) {
                const std::int64_t x1 = std::min(x0 + tile, g.nx);
                for (std::int64_t x = x0; x < x1; ++x) {
                    const double* in = q + x + g.px * y;
                    double* to = out + g.nz * y + targetRow * x;
                    for (std::int64_t z = z0; z < z1; ++z)
                        to[z] = in[sourcePlane * z];
                }
            }
        }
    }
}

double scanOrderSurfaceSum(const double* q, const ScanOrderRows& r)
{
    const std::uint32_t* faces = r.surface;
    return chunkedSum(r.surfaces, [q, faces](std::int64_t i) { return q[faces[i]]; });
}

void scanOrderRows(double* yNormal, double* yTangential, const double* q, double scale, double m,
                   const ScanOrderRows& r, const WallRows& w)
{
#pragma omp parallel for schedule(dynamic, faceBlock) if (r.normals > parallelThreshold)
    for (std::int64_t i = 0; i < r.normals; ++i)
        yNormal[i] += q[r.normal[i]] * scale - m;
    const std::int64_t chunks = r.rows > parallelThreshold ? rowChunks : 1;
#pragma omp parallel for schedule(dynamic) if (chunks > 1)
    for (std::int64_t chunk = 0; chunk < chunks; ++chunk) {
        const std::int64_t first = r.rows * chunk / chunks;
        const std::int64_t end = r.rows * (chunk + 1) / chunks;
        std::int64_t k = chunks > 1 ? r.chunkPairStart[chunk] : 0;
        for (std::int64_t i = first; i < end; ++i) {
            // The terms of tangentialRows, in the same order.
            const double qa = q[r.tangential[i]] - m;
            double t = 0.0;
            const std::int64_t pairsEnd = k + (r.pairs[i] & 7);
            for (; k < pairsEnd; ++k) {
                const double ih2 = w.invH2[w.wallAxis[k]];
                const double qg = q[r.ghost[k]] - m;
                if (!w.quadratic) {
                    t += ((1.0 - w.slip) * qa + qg) * ih2;
                } else {
                    const double s2 = 1.0 - 2.0 / 3.0 * w.slip;
                    if (w.gap[k] == 1)
                        t += (3.0 * s2 * qa + qg) * ih2;
                    else
                        t += (2.0 * s2 * qa + qg - (q[r.opposite[k]] - m) / 3.0) * ih2;
                }
            }
            if (w.kinv && (r.pairs[i] & brinkmanFlag))
                t += qa * w.kinv[w.tangential[i]];
            yTangential[i] += t;
        }
    }
}

} // namespace tessaro::pdesolver::kernels
