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

double MinkowskiEstimator::surfaceArea()
{
    return specificSurfaceArea() * double(m_cells) * m_h * m_h * m_h;
}

}  // namespace tessaro
