#include "structure/mesh/RoundSurfaceSweep.h"

#include "structure/grid/VG32.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace tessaro {
namespace {

using SweptTriangle = std::array<float, 9>;

SweptTriangle sweptPoints(const CubeTriangle& t)
{
    SweptTriangle f;
    for (int k = 0; k < 3; ++k)
        for (int a = 0; a < 3; ++a)
            f[static_cast<std::size_t>(3 * k + a)] = t.p[k][a];
    return f;
}

// Layer z cube by cube through polygoniseCube, as the sweep's contract puts
// it: corners at the voxel centres x - 1 or x, y - 1 or y, z or z - 1, -0.5
// for the material and +0.5 else, also outside the grid.
std::vector<SweptTriangle> referenceLayer(const VG32& g, unsigned material, int z)
{
    static const int kCorner[8][3] = {{-1, -1, 0}, {0, -1, 0}, {0, 0, 0}, {-1, 0, 0},
                                      {-1, -1, -1}, {0, -1, -1}, {0, 0, -1}, {-1, 0, -1}};
    std::vector<SweptTriangle> out;
    for (int y = 0; y <= g.ny(); ++y)
        for (int x = 0; x <= g.nx(); ++x) {
            double values[8];
            float corners[8][3];
            for (int k = 0; k < 8; ++k) {
                const int i = x + kCorner[k][0], j = y + kCorner[k][1], l = z + kCorner[k][2];
                const bool inside = i >= 0 && j >= 0 && l >= 0 && i < g.nx() && j < g.ny() && l < g.nz();
                values[k] = inside && g.get(i, j, l) == material ? -0.5 : 0.5;
                corners[k][0] = float(i) + 0.5f;
                corners[k][1] = float(j) + 0.5f;
                corners[k][2] = float(l) + 0.5f;
            }
            CubeTriangle triangles[5];
            const int n = polygoniseCube(true, values, corners, 0.0, triangles);
            for (int t = 0; t < n; ++t)
                out.push_back(sweptPoints(triangles[t]));
        }
    return out;
}

VG32 randomLabels(unsigned seed, int nx, int ny, int nz)
{
    std::mt19937 rng(seed);
    VG32 g(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                g.set(x, y, z, rng() % 3);
    return g;
}

// Rows longer than the eight-cube skip and grids of one voxel's width; the
// layers are swept in order, backwards (no mask of the layer before) and
// as the mixed cubes, each way equal to the cube-by-cube reference.
TEST(RoundSurfaceSweepTest, LayersEqualCubeByCubeMarchingCubesInEveryOrder)
{
    struct Case
    {
        unsigned seed;
        int nx, ny, nz;
    } cases[] = {{1, 1, 1, 1}, {2, 19, 3, 4}, {3, 2, 17, 3}, {4, 9, 9, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "seed " << c.seed);
        const VG32 g = randomLabels(c.seed, c.nx, c.ny, c.nz);
        std::vector<std::vector<SweptTriangle>> reference;
        for (int z = 0; z <= c.nz; ++z)
            reference.push_back(referenceLayer(g, 1, z));

        RoundSurfaceSweep forward(g, 1);
        for (int z = 0; z <= c.nz; ++z) {
            std::vector<CubeTriangle> layer;
            forward.appendLayer(z, layer);
            std::vector<SweptTriangle> got;
            for (const CubeTriangle& t : layer)
                got.push_back(sweptPoints(t));
            EXPECT_EQ(got, reference[static_cast<std::size_t>(z)]) << "layer " << z;
        }

        RoundSurfaceSweep backward(g, 1);
        for (int z = c.nz; z >= 0; --z) {
            std::vector<RoundSurfaceSweep::MixedCube> cubes;
            const std::int64_t count = backward.appendMixedCubes(z, cubes);
            std::vector<SweptTriangle> got;
            for (const RoundSurfaceSweep::MixedCube& cube : cubes) {
                CubeTriangle triangles[5];
                const int n = RoundSurfaceSweep::cubeTriangles(z, cube, triangles);
                EXPECT_GT(n, 0);
                for (int t = 0; t < n; ++t)
                    got.push_back(sweptPoints(triangles[t]));
            }
            EXPECT_EQ(count, std::int64_t(got.size())) << "layer " << z;
            EXPECT_EQ(got, reference[static_cast<std::size_t>(z)]) << "layer " << z;
        }
    }
}

// A material that does not occur gives no mixed cube; one that fills the
// grid gives the box around it, cut only in the cubes at the grid's sides.
TEST(RoundSurfaceSweepTest, UniformGridsAreCutOnlyAtTheirSides)
{
    VG32 g(12, 5, 3);
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 12; ++x)
                g.set(x, y, z, 2);
    RoundSurfaceSweep absent(g, 1), full(g, 2);
    std::int64_t fullCount = 0;
    for (int z = 0; z <= 3; ++z) {
        std::vector<RoundSurfaceSweep::MixedCube> cubes;
        EXPECT_EQ(absent.appendMixedCubes(z, cubes), 0);
        EXPECT_TRUE(cubes.empty());
        fullCount += full.appendMixedCubes(z, cubes);
        for (const RoundSurfaceSweep::MixedCube& cube : cubes)
            EXPECT_TRUE(cube.x == 0 || cube.x == 12 || cube.y == 0 || cube.y == 5 || z == 0 || z == 3);
    }
    // Every side cube is cut: a corner cube (one corner of the material)
    // into one triangle, an edge cube (two) and a face cube (four) into two.
    const std::int64_t nx = 12, ny = 5, nz = 3;
    const std::int64_t edges = 4 * (nx - 1) + 4 * (ny - 1) + 4 * (nz - 1);
    const std::int64_t faces = 2 * ((nx - 1) * (ny - 1) + (ny - 1) * (nz - 1) + (nx - 1) * (nz - 1));
    EXPECT_EQ(fullCount, 8 + 2 * edges + 2 * faces);
}

}  // namespace
}  // namespace tessaro
