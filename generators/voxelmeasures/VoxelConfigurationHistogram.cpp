#include "generators/voxelmeasures/VoxelConfigurationHistogram.h"

#include "structure/grid/VG.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace tessaro {

namespace {

constexpr double kAxisWeight = 0.045778;
constexpr double kFaceWeight = 0.036981;
constexpr double kSpaceWeight = 0.035196;

bool has(int code, int bit)
{
    return (code & bit) != 0;
}

struct Direction
{
    int t, u;
    double w, r;  // r in voxel lengths
};

const Direction kDirections[13] = {
    {1, 2, kAxisWeight, 1.0},
    {1, 4, kAxisWeight, 1.0},
    {1, 16, kAxisWeight, 1.0},
    {1, 8, kFaceWeight, std::numbers::sqrt2},
    {2, 4, kFaceWeight, std::numbers::sqrt2},
    {1, 32, kFaceWeight, std::numbers::sqrt2},
    {2, 16, kFaceWeight, std::numbers::sqrt2},
    {1, 64, kFaceWeight, std::numbers::sqrt2},
    {4, 16, kFaceWeight, std::numbers::sqrt2},
    {1, 128, kSpaceWeight, std::numbers::sqrt3},
    {2, 64, kSpaceWeight, std::numbers::sqrt3},
    {4, 32, kSpaceWeight, std::numbers::sqrt3},
    {8, 16, kSpaceWeight, std::numbers::sqrt3},
};

struct Square
{
    int p1, p2, p3, p4;
    double w, area;  // area in h^2
};

const Square kSquares[9] = {
    {1, 2, 4, 8, kAxisWeight, 1.0},
    {1, 2, 16, 32, kAxisWeight, 1.0},
    {1, 4, 16, 64, kAxisWeight, 1.0},
    {1, 2, 64, 128, kFaceWeight, std::numbers::sqrt2},
    {4, 16, 8, 32, kFaceWeight, std::numbers::sqrt2},
    {1, 32, 4, 128, kFaceWeight, std::numbers::sqrt2},
    {2, 8, 16, 64, kFaceWeight, std::numbers::sqrt2},
    {2, 4, 32, 64, kFaceWeight, std::numbers::sqrt2},
    {1, 16, 8, 128, kFaceWeight, std::numbers::sqrt2},
};

// Vertices (C, A, W) of the first triangle, (T, O, B) of the second.
const int kTriangles[4][6] = {
    {1, 64, 32, 2, 4, 128},
    {2, 16, 128, 8, 1, 64},
    {8, 64, 32, 2, 4, 16},
    {4, 16, 128, 8, 1, 32},
};

// Euler number of the square section with corners p1..p4 (p1 opposite p4).
int squareEuler(int code, const Square& s)
{
    const int a = has(code, s.p1), b = has(code, s.p2), c = has(code, s.p3), d = has(code, s.p4);
    return a * (1 - d) * ((1 - b) * (1 - c) - b * c) + b * (1 - a) * ((1 - c) * (1 - d) - c * d) +
           c * (1 - b) * ((1 - a) * (1 - d) - a * d) + d * (1 - c) * ((1 - a) * (1 - b) - a * b);
}

int triangleEuler(int code, const int* v)
{
    const int c = has(code, v[0]), a = has(code, v[1]), w = has(code, v[2]);
    const int t = has(code, v[3]), o = has(code, v[4]), b = has(code, v[5]);
    return (c * (1 - a) * (1 - w) + a * (1 - c) * (1 - w) + w * (1 - a) * (1 - c)) -
           (t * o * (1 - b) + b * o * (1 - t) + b * t * (1 - o));
}

// Cell vertices by bit index; edges and faces as bit-index lists.
const int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
const int kFaces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 4, 5}, {2, 3, 6, 7}, {0, 2, 4, 6}, {1, 3, 5, 7}};

bool bitIndex(int code, int k)
{
    return ((code >> k) & 1) != 0;
}

}  // namespace

namespace voxelmeasures {

// Exact for every code, 103 and 231 included: giving those two 0 instead of
// -1 would count the five-voxel tree of code 103 as two parts and the
// six-voxel ring of code 231 as a solid piece (the random-field tests hold
// the sums to direct counts and to scikit-image).
std::int32_t eulerContribution(int code)
{
    const int b0 = bitIndex(code, 0), b1 = bitIndex(code, 1), b2 = bitIndex(code, 2), b3 = bitIndex(code, 3);
    const int b4 = bitIndex(code, 4), b5 = bitIndex(code, 5), b6 = bitIndex(code, 6), b7 = bitIndex(code, 7);
    return b0 - (b0 * b1 + b0 * b2 + b0 * b4) + (b0 * b1 * b2 * b3 + b0 * b1 * b4 * b5 + b0 * b2 * b4 * b6) -
           b0 * b1 * b2 * b3 * b4 * b5 * b6 * b7;
}

std::int32_t averagedEulerContribution(int code)
{
    static const int minusEight[24] = {61,  62,  91,  94,  103, 110, 118, 122, 124, 155, 157, 167,
                                       173, 181, 185, 188, 199, 203, 211, 217, 218, 227, 229, 230};
    static const int minusTwelve[4] = {126, 189, 219, 231};
    for (int c : minusEight)
        if (c == code)
            return -8;
    for (int c : minusTwelve)
        if (c == code)
            return -12;
    int v = 0;
    for (int k = 0; k < 8; ++k)
        v += bitIndex(code, k);
    int edges = 0;
    for (const auto& e : kEdges)
        edges += bitIndex(code, e[0]) && bitIndex(code, e[1]);
    int faces = 0;
    for (const auto& f : kFaces)
        faces += bitIndex(code, f[0]) && bitIndex(code, f[1]) && bitIndex(code, f[2]) && bitIndex(code, f[3]);
    return 3 * v - 6 * edges + 12 * faces - (code == 255 ? 24 : 0);
}

}  // namespace voxelmeasures

namespace {

// Per-thread counts: four tables of 32-bit counters, so that runs of one code
// (the empty and the full cell of a real structure) do not chain every
// increment on the one before; flushed into 64-bit totals before a table can
// overflow. Aligned to cache lines so that no two threads write one line.
struct alignas(64) ThreadCounts
{
    std::uint32_t table[4][256];
    std::int64_t total[256];
    std::int64_t pending;  // cells in the tables since the last flush

    void flush()
    {
        for (int c = 0; c < 256; ++c) {
            total[c] += std::int64_t(table[0][c]) + table[1][c] + table[2][c] + table[3][c];
            table[0][c] = table[1][c] = table[2][c] = table[3][c] = 0;
        }
        pending = 0;
    }
};

// The phase bits of a row of cells, read straight from the packed rows a
// (y, z), b (y + 1, z), c (y, z + 1) and d (y + 1, z + 1): even[k] holds those
// of voxel 2 k, odd[k] those of voxel 2 k + 1 (the low and the high half of
// byte k), bit 0 for a, 2 for b, 4 for c and 6 for d. The code of cell x is
// then bits(x) | bits(x + 1) << 1.
void rowColumnBits(const unsigned char* a, const unsigned char* b, const unsigned char* c, const unsigned char* d,
                   std::int64_t rowBytes, unsigned char material, unsigned char* even, unsigned char* odd)
{
    const unsigned char m = material;
    // Byte-wise and free of dependences; without the pragma GCC's cheap cost
    // model at -O2 leaves the loop scalar, and then it takes four fifths of
    // the fill (512^3 on one core: 0.31 s against 0.07 s with it,
    // benchmark/euler_benchmark.py).
#pragma omp simd
    for (std::int64_t k = 0; k < rowBytes; ++k) {
        const unsigned char va = a[k], vb = b[k], vc = c[k], vd = d[k];
        even[k] = static_cast<unsigned char>((va & 15) == m) | static_cast<unsigned char>(((vb & 15) == m) << 2) |
                  static_cast<unsigned char>(((vc & 15) == m) << 4) |
                  static_cast<unsigned char>(((vd & 15) == m) << 6);
        odd[k] = static_cast<unsigned char>((va >> 4) == m) | static_cast<unsigned char>(((vb >> 4) == m) << 2) |
                 static_cast<unsigned char>(((vc >> 4) == m) << 4) | static_cast<unsigned char>(((vd >> 4) == m) << 6);
    }
}

// Counts the codes of cells 0 .. cells - 1 of one row from the bits of
// voxels 0 .. cells.
void countRow(const unsigned char* even, const unsigned char* odd, std::int64_t cells,
              std::uint32_t (&table)[4][256])
{
    std::int64_t k = 0;
    // Two byte pairs, four cells, one table each.
    for (; 2 * k + 4 <= cells; k += 2) {
        const unsigned e0 = even[k], o0 = odd[k], e1 = even[k + 1], o1 = odd[k + 1], e2 = even[k + 2];
        ++table[0][e0 | o0 << 1];
        ++table[1][o0 | e1 << 1];
        ++table[2][e1 | o1 << 1];
        ++table[3][o1 | e2 << 1];
    }
    for (std::int64_t x = 2 * k; x < cells; ++x) {
        const unsigned here = (x & 1) ? odd[x / 2] : even[x / 2];
        const unsigned next = (x & 1) ? even[x / 2 + 1] : odd[x / 2];
        ++table[0][here | next << 1];
    }
}

}  // namespace

void buildConfigurationHistogram(VoxelConfigurationHistogram& histogram, const VG& grid, double voxelLength,
                                 unsigned char material, bool periodic, int threads)
{
    histogram.counts.fill(0);
    histogram.voxelLength = voxelLength;
    histogram.clearCache();
    const std::int64_t nx = grid.nx();
    const std::int64_t ny = grid.ny();
    const std::int64_t nz = grid.nz();
    const std::int64_t cx = periodic ? nx : nx - 1;
    const std::int64_t cy = periodic ? ny : ny - 1;
    const std::int64_t cz = periodic ? nz : nz - 1;
    if (cx <= 0 || cy <= 0 || cz <= 0)
        return;
    const int threadCount = threads > 0 ? threads : omp_get_max_threads();
    const unsigned char* data = grid.data();
    // Strides are even voxel counts: every row starts on a byte.
    const std::int64_t rowBytes = grid.rowStride() / 2;
    const std::int64_t planeBytes = grid.planeStride() / 2;
    const std::int64_t packedBytes = (nx + 1) / 2;
    // Even and odd column bits of a row, each packedBytes entries (an odd
    // row's last odd one is padding) and one for the wrapped first voxel;
    // rounded to cache lines.
    const std::int64_t bitsStride = (packedBytes + 1 + 63) / 64 * 64;

    // Everything the threads write is allocated here, so nothing in the
    // parallel region can throw.
    std::vector<ThreadCounts> counts(static_cast<std::size_t>(threadCount));  // zeroed
    std::vector<unsigned char> bitBuffers(static_cast<std::size_t>(2 * bitsStride * threadCount));

    // The unit of work is one row of cells (y, z), so thin grids split as well
    // as cubes; dynamic chunks of about 32k cells keep threads that share a
    // busy core from holding up the others. Integer counts: the result does
    // not depend on the thread count or the order.
    const std::int64_t rows = cy * cz;
    const std::int64_t chunk = std::max<std::int64_t>(1, 32768 / cx);
#pragma omp parallel num_threads(threadCount)
    {
        ThreadCounts& local = counts[static_cast<std::size_t>(omp_get_thread_num())];
        unsigned char* even = bitBuffers.data() + 2 * bitsStride * omp_get_thread_num();
        unsigned char* odd = even + bitsStride;
#pragma omp for schedule(dynamic, chunk)
        for (std::int64_t row = 0; row < rows; ++row) {
            const std::int64_t y = row % cy;
            const std::int64_t z = row / cy;
            const std::int64_t y1 = y + 1 == ny ? 0 : y + 1;
            const std::int64_t z1 = z + 1 == nz ? 0 : z + 1;
            rowColumnBits(data + y * rowBytes + z * planeBytes, data + y1 * rowBytes + z * planeBytes,
                          data + y * rowBytes + z1 * planeBytes, data + y1 * rowBytes + z1 * planeBytes,
                          packedBytes, material, even, odd);
            // Voxel nx is voxel 0 again.
            if (periodic)
                (nx % 2 == 0 ? even : odd)[nx / 2] = even[0];
            if (local.pending + cx > std::int64_t(std::numeric_limits<std::uint32_t>::max()))
                local.flush();
            countRow(even, odd, cx, local.table);
            local.pending += cx;
        }
        local.flush();
    }
    std::array<std::int64_t, 256> total{};
    for (const ThreadCounts& t : counts)
        for (int c = 0; c < 256; ++c)
            total[std::size_t(c)] += t.total[c];
    for (int c = 0; c < 256; ++c)
        histogram.counts[std::size_t(c)] = total[std::size_t(c)];
}

std::int64_t VoxelConfigurationHistogram::cellCount() const
{
    std::int64_t n = 0;
    for (std::int64_t c : counts)
        n += c;
    return n;
}

void VoxelConfigurationHistogram::computeVolume()
{
    std::int64_t a = 0;
    for (int c = 1; c < 256; c += 2)
        a += counts[std::size_t(c)];
    const std::int64_t n = cellCount();
    const double h = voxelLength;
    m_volume = double(a) * h * h * h;
    m_volumeFraction = n > 0 ? double(a) / double(n) : 0.0;
    m_computed[0] = true;
}

void VoxelConfigurationHistogram::computeSurface()
{
    const double n = double(cellCount());
    const double h = voxelLength;
    double weighted = 0.0;
    double l = 0.0;
    for (const Direction& d : kDirections) {
        std::int64_t t = 0;
        for (int c = 0; c < 256; ++c)
            if (has(c, d.t) != has(c, d.u))
                t += counts[std::size_t(c)];
        weighted += d.w * double(t);
        l += d.w * d.r * h;
    }
    l *= n;
    m_specificSurfaceArea = l > 0.0 ? 2.0 * weighted / l : 0.0;
    m_surfaceArea = l > 0.0 ? m_specificSurfaceArea * n * h * h * h : 0.0;
    m_computed[1] = true;
}

void VoxelConfigurationHistogram::computeMeanCurvature()
{
    const std::int64_t n = cellCount();
    const double h = voxelLength;
    double sum = 0.0;
    if (n > 0 && h > 0.0) {
        for (int c = 0; c < 256; ++c) {
            if (counts[std::size_t(c)] == 0)
                continue;
            double perCell = 0.0;
            for (const Square& s : kSquares)
                perCell += s.w / (4.0 * s.area * h * h) * squareEuler(c, s);
            for (const auto& t : kTriangles)
                perCell += kSpaceWeight / (3.0 * std::numbers::sqrt3 * h * h) * triangleEuler(c, t);
            sum += double(counts[std::size_t(c)]) * perCell;
        }
        m_meanCurvature = 4.0 * std::numbers::pi / double(n) * sum;
    } else {
        m_meanCurvature = 0.0;
    }
    m_computed[2] = true;
}

void VoxelConfigurationHistogram::computeEuler()
{
    std::int64_t e6 = 0;
    std::int64_t e26 = 0;
    std::int64_t f6 = 0;
    std::int64_t f26 = 0;
    for (int j = 0; j < 256; ++j) {
        const std::int64_t own = counts[std::size_t(j)];
        const std::int64_t complement = counts[std::size_t(255 - j)];
        e6 += voxelmeasures::eulerContribution(j) * own;
        e26 += voxelmeasures::eulerContribution(j) * complement;
        f6 += voxelmeasures::averagedEulerContribution(j) * own;
        f26 += voxelmeasures::averagedEulerContribution(j) * complement;
    }
    m_euler6 = e6;
    m_euler26 = e26;
    m_averagedEuler6 = double(f6) / 24.0;
    m_averagedEuler26 = double(f26) / 24.0;
    const double n = double(cellCount());
    const double volume = n * voxelLength * voxelLength * voxelLength;
    if (n > 0 && volume > 0.0) {
        m_eulerDensity6 = double(m_euler6) / volume;
        m_eulerDensity26 = double(m_euler26) / volume;
        m_totalCurvature6 = 4.0 * std::numbers::pi * m_averagedEuler6 / volume;
        m_totalCurvature26 = 4.0 * std::numbers::pi * m_averagedEuler26 / volume;
    } else {
        m_eulerDensity6 = m_eulerDensity26 = m_totalCurvature6 = m_totalCurvature26 = 0.0;
    }
    m_computed[3] = true;
}

#define TESSARO_CACHED(group, compute, member) \
    if (!m_computed[group])                    \
        compute();                             \
    return member;

double VoxelConfigurationHistogram::volume() { TESSARO_CACHED(0, computeVolume, m_volume) }
double VoxelConfigurationHistogram::volumeFraction() { TESSARO_CACHED(0, computeVolume, m_volumeFraction) }
double VoxelConfigurationHistogram::surfaceArea() { TESSARO_CACHED(1, computeSurface, m_surfaceArea) }
double VoxelConfigurationHistogram::specificSurfaceArea() { TESSARO_CACHED(1, computeSurface, m_specificSurfaceArea) }
double VoxelConfigurationHistogram::specificMeanCurvatureIntegral()
{
    TESSARO_CACHED(2, computeMeanCurvature, m_meanCurvature)
}
std::int64_t VoxelConfigurationHistogram::eulerNumber6() { TESSARO_CACHED(3, computeEuler, m_euler6) }
std::int64_t VoxelConfigurationHistogram::eulerNumber26() { TESSARO_CACHED(3, computeEuler, m_euler26) }
double VoxelConfigurationHistogram::averagedEulerNumber6() { TESSARO_CACHED(3, computeEuler, m_averagedEuler6) }
double VoxelConfigurationHistogram::averagedEulerNumber26() { TESSARO_CACHED(3, computeEuler, m_averagedEuler26) }
double VoxelConfigurationHistogram::eulerDensity6() { TESSARO_CACHED(3, computeEuler, m_eulerDensity6) }
double VoxelConfigurationHistogram::eulerDensity26() { TESSARO_CACHED(3, computeEuler, m_eulerDensity26) }
double VoxelConfigurationHistogram::specificTotalCurvature6() { TESSARO_CACHED(3, computeEuler, m_totalCurvature6) }
double VoxelConfigurationHistogram::specificTotalCurvature26()
{
    TESSARO_CACHED(3, computeEuler, m_totalCurvature26)
}

#undef TESSARO_CACHED

}  // namespace tessaro
