#include "structure/mesh/RoundSurfaceSweep.h"

#include "structure/grid/VG32.h"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace tessaro {

namespace {

constexpr int kEdgeCorners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                     {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
// Corner k's offset from corner 0 in voxels; corners 4 to 7 lie one voxel
// lower in z.
constexpr int kCornerOffset[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                     {0, 0, -1}, {1, 0, -1}, {1, 1, -1}, {0, 1, -1}};

struct SweepTables
{
    // Cube index of a column pair code: bits 0-3 the left voxel column (rows
    // y - 1 and y of layer z, then of layer z - 1), bits 4-7 the right one; a
    // set bit is a voxel of the material, a set index bit one that is not.
    std::array<std::uint8_t, 256> index{};
    // Triangles of a cube index.
    std::array<std::uint8_t, 256> triangles{};
    // Each edge's midpoint relative to corner 0.
    float midpoint[12][3]{};
};

SweepTables buildSweepTables()
{
    SweepTables t;
    // Corner k sits in column bit kColumnBit[k] of the left (0) or right (1) column.
    constexpr int kSide[8] = {0, 1, 1, 0, 0, 1, 1, 0};
    constexpr int kColumnBit[8] = {0, 0, 1, 1, 2, 2, 3, 3};
    for (int pair = 0; pair < 256; ++pair) {
        int index = 0;
        for (int k = 0; k < 8; ++k)
            if (!(pair >> (4 * kSide[k] + kColumnBit[k]) & 1))
                index |= 1 << k;
        t.index[static_cast<std::size_t>(pair)] = static_cast<std::uint8_t>(index);
    }
    for (int index = 0; index < 256; ++index) {
        const signed char* row = cubeTriangleRow(index);
        int entries = 0;
        while (row[entries] != -1)
            ++entries;
        t.triangles[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(entries / 3);
    }
    for (int e = 0; e < 12; ++e)
        for (int axis = 0; axis < 3; ++axis)
            t.midpoint[e][axis] =
                0.5f * float(kCornerOffset[kEdgeCorners[e][0]][axis] + kCornerOffset[kEdgeCorners[e][1]][axis]);
    return t;
}

const SweepTables& sweepTables()
{
    static const SweepTables tables = buildSweepTables();
    return tables;
}

}  // namespace

RoundSurfaceSweep::RoundSurfaceSweep(const VG32& grid, unsigned material)
    : m_grid(grid), m_material(material), m_nx(grid.nx()), m_ny(grid.ny()), m_nz(grid.nz())
{
    const std::size_t plane = std::size_t(m_nx + 2) * std::size_t(m_ny + 2);
    m_below.assign(plane, 0);
    m_above.assign(plane, 0);
    // Eight bytes of slack past the last cube for the word loads.
    m_columns.assign(std::size_t(m_nx) + 2 + 8, 0);
    m_mixed.assign(std::size_t(m_nx) + 1 + 8, 0);
}

void RoundSurfaceSweep::fillMask(int z, std::vector<std::uint8_t>& mask) const
{
    std::fill(mask.begin(), mask.end(), 0);
    if (z < 0 || z >= m_nz)
        return;
    const std::size_t width = std::size_t(m_nx) + 2;
    const unsigned* voxels = m_grid.data() + std::int64_t(z) * m_ny * m_nx;
    for (int y = 0; y < m_ny; ++y) {
        const unsigned* row = voxels + std::int64_t(y) * m_nx;
        std::uint8_t* out = mask.data() + (std::size_t(y) + 1) * width + 1;
        for (int x = 0; x < m_nx; ++x)
            out[x] = row[x] == m_material;
    }
}

template <class Visit>
void RoundSurfaceSweep::visitMixedCubes(int z, Visit&& visit)
{
    // Voxel layer z - 1 below, z above; consecutive layers reuse one mask.
    if (m_aboveZ == z - 1) {
        std::swap(m_below, m_above);
    } else {
        fillMask(z - 1, m_below);
    }
    fillMask(z, m_above);
    m_aboveZ = z;

    const SweepTables& tables = sweepTables();
    const std::size_t width = std::size_t(m_nx) + 2;
    const int cubes = m_nx + 1;
    std::uint8_t* __restrict columns = m_columns.data();
    std::uint8_t* __restrict mixed = m_mixed.data();
    for (int y = 0; y <= m_ny; ++y) {
        // Voxel rows y - 1 and y of both layers.
        const std::uint8_t* a = m_above.data() + std::size_t(y) * width;
        const std::uint8_t* b = a + width;
        const std::uint8_t* c = m_below.data() + std::size_t(y) * width;
        const std::uint8_t* d = c + width;
        std::uint8_t any = 0;
        for (std::size_t i = 0; i < width; ++i) {
            columns[i] = std::uint8_t(a[i] | b[i] << 1 | c[i] << 2 | d[i] << 3);
            any |= columns[i];
        }
        if (!any)
            continue;
        // Cube x joins columns x and x + 1; it is mixed unless its pair code
        // is 0x00 or 0xff.
        for (int x = 0; x < cubes; ++x) {
            const std::uint8_t pair = std::uint8_t(columns[x] | columns[x + 1] << 4);
            columns[x] = pair;
            mixed[x] = std::uint8_t(pair + 1) > 1;
        }
        // Most of a row is one material or none: eight cubes at a time, the
        // mixed ones found by their set bits, the first cube in the lowest
        // byte (the slack past the row stays 0).
        static_assert(std::endian::native == std::endian::little);
        for (int x0 = 0; x0 < cubes; x0 += 8) {
            std::uint64_t word;
            std::memcpy(&word, mixed + x0, sizeof word);
            for (; word != 0; word &= word - 1) {
                const int x = x0 + (std::countr_zero(word) >> 3);
                visit(x, y, int(tables.index[columns[x]]));
            }
        }
    }
}

int RoundSurfaceSweep::cubeTriangles(int z, const MixedCube& cube, CubeTriangle out[5])
{
    const SweepTables& tables = sweepTables();
    const signed char* row = cubeTriangleRow(cube.index);
    const float x0 = float(cube.x - 1) + 0.5f;
    const float y0 = float(cube.y - 1) + 0.5f;
    const float z0 = float(z) + 0.5f;
    const auto vertex = [&](int edge, float* p) {
        p[0] = x0 + tables.midpoint[edge][0];
        p[1] = y0 + tables.midpoint[edge][1];
        p[2] = z0 + tables.midpoint[edge][2];
    };
    // The orientation flag: each row triangle (a, b, c) as (a, c, b).
    int count = 0;
    for (int i = 0; row[i] != -1; i += 3, ++count) {
        vertex(row[i], out[count].p[0]);
        vertex(row[i + 2], out[count].p[1]);
        vertex(row[i + 1], out[count].p[2]);
    }
    return count;
}

std::int64_t RoundSurfaceSweep::appendMixedCubes(int z, std::vector<MixedCube>& out)
{
    const SweepTables& tables = sweepTables();
    std::int64_t triangles = 0;
    visitMixedCubes(z, [&](int x, int y, int index) {
        out.push_back(MixedCube{x, y, static_cast<std::uint8_t>(index)});
        triangles += tables.triangles[static_cast<std::size_t>(index)];
    });
    return triangles;
}

void RoundSurfaceSweep::appendLayer(int z, std::vector<CubeTriangle>& out)
{
    const SweepTables& tables = sweepTables();
    visitMixedCubes(z, [&](int x, int y, int index) {
        const std::size_t at = out.size();
        out.resize(at + tables.triangles[static_cast<std::size_t>(index)]);
        cubeTriangles(z, MixedCube{x, y, static_cast<std::uint8_t>(index)}, out.data() + at);
    });
}

}  // namespace tessaro
