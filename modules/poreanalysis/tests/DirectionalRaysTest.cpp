/*
 * Checks the squared run lengths that directional rays add to six tensor grids, mostly on
 * structures small enough to work out by hand. A test builds a structure, makes a Tensor of the
 * same extents, casts along one direction and compares the components voxel by voxel. Casting adds
 * to the grids instead of overwriting them, so a check of a single cast needs a fresh Tensor.
 */
#include "modules/poreanalysis/DirectionalRays.h"

#include "structure/grid/VG.h"
#include "structure/grid/VGT.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace tessaro {
namespace {

// Six zero grids of the structure's extents, xx, xy, xz, yy, yz, zz.
struct Tensor
{
    explicit Tensor(const VG& vg)
    {
        for (auto& g : grids)
            g = std::make_unique<VGT<float>>(vg.nx(), vg.ny(), vg.nz());
    }
    // Hands out borrowed pointers in component order; the Tensor keeps ownership and has to
    // outlive their use.
    std::array<VGT<float>*, 6> pointers() const
    {
        std::array<VGT<float>*, 6> p{};
        for (std::size_t i = 0; i < 6; ++i)
            p[i] = grids[i].get();
        return p;
    }
    std::array<float, 6> at(int x, int y, int z) const
    {
        std::array<float, 6> v{};
        for (std::size_t i = 0; i < 6; ++i)
            v[i] = grids[i]->get(x, y, z);
        return v;
    }
    std::array<std::unique_ptr<VGT<float>>, 6> grids;
};

// Each entry is x, y, z and material; voxels not listed are not set, so an empty list gives a
// structure without material.
VG grid(int nx, int ny, int nz, const std::vector<std::array<int, 4>>& voxels)
{
    VG vg;
    vg.resize(nx, ny, nz);
    for (const auto& v : voxels)
        vg.set(v[0], v[1], v[2], static_cast<unsigned char>(v[3]));
    return vg;
}

TEST(DirectionalRaysTest, AxisRunsAddTheirSquaredLengthToEachVoxel)
{
    // A run of four and a single voxel on one row, material 2 in between.
    const VG vg = grid(8, 3, 2, {{1, 1, 0, 1}, {2, 1, 0, 1}, {3, 1, 0, 1}, {4, 1, 0, 1}, {5, 1, 0, 2}, {6, 1, 0, 1}});
    Tensor t(vg);
    // With target -1 the material 2 voxel at x = 5 gets nothing and also ends the run, leaving 4 *
    // 4 = 16 for x = 1..4 and 1 for x = 6. The chord caster's updateTensorFields differs here: its
    // -1 counts material 2 too.
    DirectionalRays(vg, 1, 0, 0).addStarLengthTensor(t.pointers(), -1);
    for (int x = 1; x <= 4; ++x)
        EXPECT_EQ(t.at(x, 1, 0), (std::array<float, 6>{16, 0, 0, 0, 0, 0})) << x;
    EXPECT_EQ(t.at(6, 1, 0), (std::array<float, 6>{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(t.at(5, 1, 0), (std::array<float, 6>{}));
    EXPECT_EQ(t.at(0, 1, 0), (std::array<float, 6>{}));

    // The same row along y holds runs of one voxel each.
    Tensor ty(vg);
    DirectionalRays(vg, 0, 1, 0).addStarLengthTensor(ty.pointers(), -1);
    EXPECT_EQ(ty.at(2, 1, 0), (std::array<float, 6>{0, 0, 0, 1, 0, 0}));

    // Another target takes its own material only.
    Tensor t2(vg);
    DirectionalRays(vg, 1, 0, 0).addStarLengthTensor(t2.pointers(), 2);
    EXPECT_EQ(t2.at(5, 1, 0), (std::array<float, 6>{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(t2.at(2, 1, 0), (std::array<float, 6>{}));
}

TEST(DirectionalRaysTest, DiagonalRunCarriesTheIntegerDyad)
{
    // Three voxels along (-1, 1, 0): L^2 d d^T = 9 [[1, -1, 0], [-1, 1, 0], [0, 0, 0]].
    const VG vg = grid(4, 4, 1, {{3, 0, 0, 1}, {2, 1, 0, 1}, {1, 2, 0, 1}});
    Tensor t(vg);
    DirectionalRays(vg, -1, 1, 0).addStarLengthTensor(t.pointers(), -1);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(t.at(3 - k, k, 0), (std::array<float, 6>{9, -9, 0, 9, 0, 0})) << k;
    // Contributions add up over calls.
    DirectionalRays(vg, 1, 0, 0).addStarLengthTensor(t.pointers(), -1);
    // Along x this voxel has no neighbour of its material, so the second cast adds 1 * 1 to xx
    // alone: 9 + 1 = 10.
    EXPECT_EQ(t.at(2, 1, 0), (std::array<float, 6>{10, -9, 0, 9, 0, 0}));
}

TEST(DirectionalRaysTest, SpaceDiagonalCoversEveryVoxelOnce)
{
    // 2^3 solid: the ray from (0,0,0) has length 2, the six others length 1.
    VG vg = grid(2, 2, 2, {});
    vg.fillMaterial1();
    Tensor t(vg);
    DirectionalRays(vg, 1, 1, 1).addStarLengthTensor(t.pointers(), -1);
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) {
                // Only (0,0,0) and (1,1,1) have equal coordinates and share the run of 2, giving
                // 4. All six components agree because every product of two steps of (1,1,1) is 1.
                const float l2 = (x == y && y == z) ? 4.0f : 1.0f;
                EXPECT_EQ(t.at(x, y, z), (std::array<float, 6>{l2, l2, l2, l2, l2, l2})) << x << y << z;
            }
}

TEST(DirectionalRaysTest, OneAndManyThreadsGiveTheSameTensors)
{
    std::mt19937 random(7);
    VG vg = grid(23, 17, 11, {});
    for (int z = 0; z < vg.nz(); ++z)
        for (int y = 0; y < vg.ny(); ++y)
            for (int x = 0; x < vg.nx(); ++x)
                vg.set(x, y, z, static_cast<unsigned char>(random() % 3 == 0 ? 0 : 1));
    // Saved because the setting outlasts this test; it is restored before the comparison.
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    Tensor one(vg);
    DirectionalRays(vg, 1, -1, 1).addStarLengthTensor(one.pointers(), -1);
    omp_set_num_threads(4);
    Tensor many(vg);
    DirectionalRays(vg, 1, -1, 1).addStarLengthTensor(many.pointers(), -1);
    omp_set_num_threads(saved);
    // Exact equality is fair here: a run cannot exceed the shortest extent of 11, so the entries
    // are whole numbers up to 121 in size, which float holds without rounding.
    for (std::size_t c = 0; c < 6; ++c)
        EXPECT_EQ(one.grids[c]->values(), many.grids[c]->values()) << c;
}

TEST(DirectionalRaysTest, RefusesBadDirectionsAndGrids)
{
    const VG vg = grid(3, 3, 3, {});
    EXPECT_THROW(DirectionalRays(vg, 0, 0, 0), std::invalid_argument);
    // The constructor itself refuses a step longer than one voxel, as it does the zero direction,
    // so neither reaches a cast.
    EXPECT_THROW(DirectionalRays(vg, 2, 0, 0), std::invalid_argument);
    VG small = grid(2, 3, 3, {});
    Tensor wrong(small);
    // The direction is a valid one, so the throw comes from the extents: 2 x 3 x 3 tensor grids
    // against a 3 x 3 x 3 structure.
    EXPECT_THROW(DirectionalRays(vg, 1, 0, 0).addStarLengthTensor(wrong.pointers(), -1), std::invalid_argument);
}

}  // namespace
}  // namespace tessaro
