#include "modules/poreanalysis/MinkowskiEstimator.h"

#include "structure/grid/VG.h"

#include <cmath>
#include <vector>

namespace tessaro {

namespace {

// Corner pairs of a cell along the 13 directions, with the direction class
// (0 axis, 1 face diagonal, 2 space diagonal).
struct CornerPair
{
    int a, b, kind;
};
const CornerPair kPairs[13] = {
    {0, 1, 0}, {0, 2, 0}, {0, 4, 0},                                      // x, y, z
    {0, 3, 1}, {1, 2, 1}, {0, 5, 1}, {1, 4, 1}, {0, 6, 1}, {2, 4, 1},  // face diagonals
    {0, 7, 2}, {1, 6, 2}, {2, 5, 2}, {3, 4, 2},                        // space diagonals
};
const double kWeights[3] = {0.045778, 0.036981, 0.035196};

unsigned cornerBit(unsigned c, int corner) { return (c >> corner) & 1u; }

// The cubic complex on the voxel centres of one cell: its 12 edges and 6
// faces as corner lists (faces as cycles).
const int kCellEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                               {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
const int kCellFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};

// The Euler contribution of the cell anchored at its corner 0: the vertex,
// the three edges, three faces and the cube that start there.
int anchoredEuler(unsigned c)
{
    const unsigned b0 = cornerBit(c, 0);
    const int edges = int(b0 & cornerBit(c, 1)) + int(b0 & cornerBit(c, 2)) + int(b0 & cornerBit(c, 4));
    const int faces = int((c & 0x0Fu) == 0x0Fu) + int((c & 0x33u) == 0x33u) + int((c & 0x55u) == 0x55u);
    return int(b0) - edges + faces - int(c == 0xFFu);
}

// 24 times the shared Euler contribution: vertices count 1/8, edges 1/4,
// faces 1/2 and the cube 1.
int sharedEuler24(unsigned c)
{
    int vertices = 0, edges = 0, faces = 0;
    for (int k = 0; k < 8; ++k)
        vertices += int(cornerBit(c, k));
    for (const auto& e : kCellEdges)
        edges += int(cornerBit(c, e[0]) & cornerBit(c, e[1]));
    for (const auto& f : kCellFaces)
        faces += int(cornerBit(c, f[0]) & cornerBit(c, f[1]) & cornerBit(c, f[2]) & cornerBit(c, f[3]));
    return 3 * vertices - 6 * edges + 12 * faces - 24 * int(c == 0xFFu);
}

// Planar Euler contribution of a polygon of the section lattice whose
// vertices are shared by vertexShare polygons and edges by two.
double planarEuler(unsigned c, const int* corners, int count, double vertexShare)
{
    int vertices = 0, edges = 0, all = 1;
    for (int k = 0; k < count; ++k) {
        const unsigned a = cornerBit(c, corners[k]);
        vertices += int(a);
        edges += int(a & cornerBit(c, corners[(k + 1) % count]));
        all &= int(a);
    }
    return vertices / vertexShare - edges / 2.0 + all;
}

// Section polygons per direction, in the order of kPairs: the squares
// normal to the axes, the rectangles normal to the face diagonals and the
// two triangles normal to each space diagonal.
const int kSquares[3][4] = {{0, 2, 6, 4}, {0, 1, 5, 4}, {0, 1, 3, 2}};
const int kRectangles[6][4] = {{1, 2, 6, 5}, {0, 3, 7, 4}, {1, 4, 6, 3}, {0, 5, 7, 2}, {2, 4, 5, 3}, {0, 6, 7, 1}};
const int kTriangles[4][2][3] = {
    {{1, 2, 4}, {3, 5, 6}}, {{0, 3, 5}, {2, 4, 7}}, {{0, 3, 6}, {1, 4, 7}}, {{0, 5, 6}, {1, 2, 7}}};

}  // namespace

MinkowskiEstimator::MinkowskiEstimator(const VGBase<unsigned char>& grid, double voxelLength, int label,
                                       bool periodic)
    : m_h(voxelLength)
{
    const int nx = grid.nx(), ny = grid.ny(), nz = grid.nz();
    if (nx <= 0 || ny <= 0 || nz <= 0)
        return;
    const int ex = periodic ? nx : nx - 1, ey = periodic ? ny : ny - 1, ez = periodic ? nz : nz - 1;
    if (ex <= 0 || ey <= 0 || ez <= 0)
        return;
    m_cells = std::uint64_t(ex) * std::uint64_t(ey) * std::uint64_t(ez);
    const VG* vg = dynamic_cast<const VG*>(&grid);
    const auto bit = [&](int x, int y, int z) -> unsigned {
        return (vg ? vg->get(x, y, z) : grid.get(x, y, z)) == label ? 1u : 0u;
    };
    // Two label planes at a time; the configuration of cell x is built from
    // the columns at x and x + 1 (wrapped when periodic).
    std::vector<unsigned> lower(std::size_t(nx) * ny), upper(std::size_t(nx) * ny);
    const auto load = [&](std::vector<unsigned>& plane, int z) {
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                plane[std::size_t(x + nx * y)] = bit(x, y, z);
    };
    load(lower, 0);
    for (int z = 0; z < ez; ++z) {
        load(upper, (z + 1) % nz);
        for (int y = 0; y < ey; ++y) {
            const int y1 = (y + 1) % ny;
            for (int x = 0; x < ex; ++x) {
                const int x1 = (x + 1) % nx;
                const unsigned c = lower[std::size_t(x + nx * y)] | lower[std::size_t(x1 + nx * y)] << 1 |
                                   lower[std::size_t(x + nx * y1)] << 2 | lower[std::size_t(x1 + nx * y1)] << 3 |
                                   upper[std::size_t(x + nx * y)] << 4 | upper[std::size_t(x1 + nx * y)] << 5 |
                                   upper[std::size_t(x + nx * y1)] << 6 | upper[std::size_t(x1 + nx * y1)] << 7;
                ++m_histogram[c];
            }
        }
        std::swap(lower, upper);
    }
}

double MinkowskiEstimator::volume() const
{
    std::uint64_t n = 0;
    for (unsigned c = 0; c < 256; ++c)
        if (c & 1u)
            n += m_histogram[c];
    return double(n) * m_h * m_h * m_h;
}

double MinkowskiEstimator::volumeDensity() const
{
    if (m_cells == 0)
        return 0.0;
    std::uint64_t n = 0;
    for (unsigned c = 0; c < 256; ++c)
        if (c & 1u)
            n += m_histogram[c];
    return double(n) / double(m_cells);
}

double MinkowskiEstimator::specificSurfaceArea()
{
    if (m_specificSurface)
        return *m_specificSurface;
    const double steps[3] = {m_h, m_h * std::sqrt(2.0), m_h * std::sqrt(3.0)};
    double numerator = 0.0, denominator = 0.0;
    for (const CornerPair& p : kPairs) {
        std::uint64_t v = 0;
        for (unsigned c = 0; c < 256; ++c)
            if (((c >> p.a) ^ (c >> p.b)) & 1u)
                v += m_histogram[c];
        numerator += kWeights[p.kind] * double(v);
        denominator += double(m_cells) * kWeights[p.kind] * steps[p.kind];
    }
    m_specificSurface = denominator == 0.0 ? 0.0 : 2.0 * numerator / denominator;
    return *m_specificSurface;
}

double MinkowskiEstimator::specificIntegralOfMeanCurvature()
{
    if (m_specificMeanCurvature)
        return *m_specificMeanCurvature;
    if (m_cells == 0 || m_h <= 0.0) {
        m_specificMeanCurvature = 0.0;
        return 0.0;
    }
    const double n = double(m_cells), h2 = m_h * m_h;
    double sum = 0.0;
    for (unsigned c = 0; c < 256; ++c) {
        if (m_histogram[c] == 0)
            continue;
        double perCell = 0.0;
        for (const auto& square : kSquares)
            perCell += kWeights[0] * planarEuler(c, square, 4, 4.0) / h2;
        for (const auto& rectangle : kRectangles)
            perCell += kWeights[1] * planarEuler(c, rectangle, 4, 4.0) / (h2 * std::sqrt(2.0));
        for (const auto& pair : kTriangles)
            perCell += kWeights[2] * (planarEuler(c, pair[0], 3, 6.0) + planarEuler(c, pair[1], 3, 6.0)) /
                       (h2 * std::sqrt(3.0));
        sum += double(m_histogram[c]) * perCell;
    }
    // Section Euler numbers per area, each direction's planes seen once per cell.
    m_specificMeanCurvature = 4.0 * M_PI * sum / n;
    return *m_specificMeanCurvature;
}

template <class Weight>
std::int64_t MinkowskiEstimator::tableSum(Weight weight, bool complement) const
{
    std::int64_t sum = 0;
    for (unsigned c = 0; c < 256; ++c)
        sum += std::int64_t(m_histogram[c]) * weight(complement ? c ^ 0xFFu : c);
    return sum;
}

// A 26-connected label and its 6-connected complement have one Euler number
// on the torus, so one table serves both connectivities.
std::int64_t MinkowskiEstimator::eulerNumber6Z() const { return tableSum(anchoredEuler, false); }
std::int64_t MinkowskiEstimator::eulerNumber26Z() const { return tableSum(anchoredEuler, true); }
double MinkowskiEstimator::averagedEulerNumber6() const { return double(tableSum(sharedEuler24, false)) / 24.0; }
double MinkowskiEstimator::averagedEulerNumber26() const { return double(tableSum(sharedEuler24, true)) / 24.0; }

double MinkowskiEstimator::eulerNumberDensity6Z() const
{
    return m_cells == 0 ? 0.0 : double(eulerNumber6Z()) / (double(m_cells) * m_h * m_h * m_h);
}

double MinkowskiEstimator::eulerNumberDensity26Z() const
{
    return m_cells == 0 ? 0.0 : double(eulerNumber26Z()) / (double(m_cells) * m_h * m_h * m_h);
}

double MinkowskiEstimator::specificIntegralOfTotalCurvature6() const
{
    return m_cells == 0 ? 0.0 : M_PI / 6.0 * double(tableSum(sharedEuler24, false)) / (double(m_cells) * m_h * m_h * m_h);
}

double MinkowskiEstimator::specificIntegralOfTotalCurvature26() const
{
    return m_cells == 0 ? 0.0 : M_PI / 6.0 * double(tableSum(sharedEuler24, true)) / (double(m_cells) * m_h * m_h * m_h);
}

double MinkowskiEstimator::surfaceArea()
{
    return specificSurfaceArea() * double(m_cells) * m_h * m_h * m_h;
}

}  // namespace tessaro
