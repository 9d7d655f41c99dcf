#include "tools/generators/foam/FoamNetwork.h"

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "structure/grid/VG32.h"
#include "structure/objects/Domain.h"
#include "structure/grid/VG.h"
#include "structure/objects/SphereTAD.h"
#include "structure/voxelizer/Voxelizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace tessaro::foam {
namespace {

using V = Vec3<double>;

struct Network
{
    std::vector<FoamNode> nodes;
    std::vector<FoamConnection> connections;
    std::vector<FoamFace> faces;
};

Network networkOf(const Domain& domain, const std::vector<std::unique_ptr<BaseTAD>>& objects)
{
    const std::vector<int> ids(objects.size(), 1);
    unsigned int maximum = 0;
    auto map = buildElevationMap(domain, objects, ids, 2, maximum);
    std::vector<std::int32_t> xs, ys, zs;
    seedVoxels(objects, domain, xs, ys, zs);
    auto labels = labelCells(*map, maximum, domain, objects.size(), xs, ys, zs);
    Network n;
    n.nodes = findNodes(*labels, domain);
    removeNodes(findDelNodes(n.nodes, findTouchingNodes(n.nodes, domain)), n.nodes);
    computeNodeCentres(n.nodes, domain);
    n.connections = findConnections(n.nodes);
    n.faces = findFaces(n.nodes);
    return n;
}

// Equal spheres on a periodic body-centred cubic lattice grow into the
// Voronoi cells of that lattice, the truncated octahedra of the Kelvin foam:
// per sphere 24 / 4 = 6 nodes, 36 / 3 = 12 struts and 14 / 2 = 7 walls, four
// struts at every node. The lattice is shifted off the voxel grid's symmetry.
TEST(FoamNetworkTest, BodyCentredSpheresGiveTheKelvinFoamsCounts)
{
    constexpr int kCells = 4;
    constexpr int kEdge = 16;  // voxels per lattice constant
    constexpr double h = 1e-6;
    Domain domain;
    domain.setByVoxelNumber(V(0, 0, 0), kCells * kEdge, kCells * kEdge, kCells * kEdge, h, {true, true, true});
    const V shift(0.31 * h, 0.17 * h, 0.43 * h);
    std::vector<std::unique_ptr<BaseTAD>> spheres;
    for (int i = 0; i < kCells; ++i)
        for (int j = 0; j < kCells; ++j)
            for (int k = 0; k < kCells; ++k)
                for (double c : {0.0, 0.5})
                    spheres.push_back(std::make_unique<SphereTAD>(
                        V(((i + c) * kEdge + 0.5) * h + shift.x, ((j + c) * kEdge + 0.5) * h + shift.y,
                          ((k + c) * kEdge + 0.5) * h + shift.z),
                        5.0 * h));
    seedRandom(3, true);
    const Network n = networkOf(domain, spheres);
    const double count = double(spheres.size());
    EXPECT_NEAR(n.nodes.size() / count, 6.0, 0.3);
    EXPECT_NEAR(n.connections.size() / count, 12.0, 0.6);
    EXPECT_NEAR(n.faces.size() / count, 7.0, 0.35);
    EXPECT_NEAR(2.0 * n.connections.size() / n.nodes.size(), 4.0, 0.2);

    // A strut joins two nodes about the Kelvin edge apart: a / (2 sqrt 2).
    const double edge = kEdge * h / (2.0 * std::sqrt(2.0));
    int nearEdge = 0;
    for (const FoamConnection& c : n.connections) {
        V b = c.second.centre;
        nearestImage(b, c.first.centre, domain);
        const double l = std::hypot(b.x - c.first.centre.x, b.y - c.first.centre.y, b.z - c.first.centre.z);
        nearEdge += std::abs(l - edge) < 0.25 * edge ? 1 : 0;
    }
    EXPECT_GT(nearEdge, 0.95 * n.connections.size());
}

FoamNode node(std::int32_t id, std::vector<std::uint32_t> labels, V position = V())
{
    FoamNode n;
    n.id = id;
    n.labels = std::move(labels);
    n.positions = {position};
    n.centre = position;
    return n;
}

TEST(FoamNetworkTest, NodesNeedFourCellsAndSubsetNodesTouchingABiggerOneGo)
{
    // Four octants of labels 3..6 in a 4 x 4 x 2 grid, z not periodic: the
    // voxels along the line x = 1.5..2, y = 1.5..2 see four cells; a grid of
    // three cells has no node.
    Domain domain;
    domain.setByVoxelNumber(V(0, 0, 0), 4, 4, 2, 1.0, {false, false, false});
    for (int cells : {3, 4}) {
        VG32 labels(4, 4, 2);
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 4; ++y)
                for (int z = 0; z < 2; ++z) {
                    int l = 3 + (x >= 2 ? 1 : 0) + (y >= 2 ? 2 : 0);
                    if (cells == 3 && l == 6)
                        l = 5;
                    labels.set(x, y, z, unsigned(l));
                }
        const auto nodes = findNodes(labels, domain);
        if (cells == 3) {
            EXPECT_TRUE(nodes.empty());
            continue;
        }
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_EQ(nodes[0].labels, (std::vector<std::uint32_t>{6, 5, 4, 3}));
        EXPECT_EQ(nodes[0].positions.size(), 8u);  // the 2 x 2 x 2 voxels around the line
    }

    // Touching: 1 and 2 (subset, shorter goes), 3 and 4 (equal length, both stay).
    Domain big;
    big.setByVoxelNumber(V(0, 0, 0), 20, 20, 20, 1.0, {true, true, true});
    const std::vector<FoamNode> nodes = {node(1, {6, 5, 4, 3}, V(0, 0, 0)), node(2, {6, 5, 4, 3, 2}, V(19, 19, 19)),
                                         node(3, {9, 8, 7, 3}, V(10, 10, 10)), node(4, {9, 8, 7, 4}, V(11, 10, 10))};
    const auto pairs = findTouchingNodes(nodes, big);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].smaller, 1);
    EXPECT_EQ(pairs[0].larger, 2);
    EXPECT_EQ(findDelNodes(nodes, pairs), std::vector<std::int32_t>{1});

    // A domain given by lengths that are no whole number of voxels wraps by
    // its length: 8.6 over 9 voxels brings x = 7 to 1.6 voxels from x = 0.
    Domain uneven;
    uneven.setByLength(V(0, 0, 0), V(8.6, 8.6, 8.6), 1.0, {true, true, true});
    ASSERT_EQ(uneven.getNX(), 9);
    const std::vector<FoamNode> across = {node(1, {6, 5, 4, 3}, V(0, 4, 4)), node(2, {6, 5, 4, 3, 2}, V(7, 4, 4)),
                                          node(3, {9, 8, 7, 3}, V(4, 0, 4)), node(4, {9, 8, 7, 4}, V(4, 6, 4))};
    const auto wrapped = findTouchingNodes(across, uneven);
    ASSERT_EQ(wrapped.size(), 1u);
    EXPECT_EQ(wrapped[0].smaller, 1);
    EXPECT_EQ(wrapped[0].larger, 2);
}

TEST(FoamNetworkTest, ConnectionsLoseSubsetsAndDeadEndsButNodesStay)
{
    // A ring 1-2-3-1 (three common cells each) with a dead-end spur 3-4 and
    // a connection 1-5 whose cells are a subset of 1-2's at node 1.
    std::vector<FoamNode> nodes = {
        node(1, {9, 8, 7, 6, 5}), node(2, {9, 8, 7, 6, 4}), node(3, {9, 8, 5, 4, 3}),
        node(4, {20, 9, 8, 3}), node(5, {30, 9, 8, 7})};
    // 1-2 share {9,8,7,6}, 1-3 {9,8,5}, 2-3 {9,8,4}, 3-4 {9,8,3}, 1-5 {9,8,7}
    // (a subset of 1-2's), 2-5 {9,8,7} (a subset of 1-2's at node 2), 4-5 {9,8}.
    const auto connections = findConnections(nodes);
    std::vector<std::pair<int, int>> ends;
    for (const auto& c : connections)
        ends.emplace_back(c.first.id, c.second.id);
    EXPECT_EQ(ends, (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}, {2, 3}}));
    EXPECT_EQ(connections[0].commonLabels, (std::vector<std::uint32_t>{9, 8, 7, 6}));

    // Cells 9 and 8 share all five nodes; cells 20 and 30 one each: no wall.
    const auto faces = findFaces(nodes);
    bool wall98 = false;
    for (const auto& f : faces) {
        EXPECT_NE(f.higherLabel, 20u);
        EXPECT_NE(f.higherLabel, 30u);
        if (f.higherLabel == 9 && f.lowerLabel == 8) {
            wall98 = true;
            EXPECT_EQ(f.nodes.size(), 5u);
        }
    }
    EXPECT_TRUE(wall98);
}

// The elevation against squared distances found by brute force: d1 to the
// nearest object voxel, d2 to the nearest voxel outside all objects.
TEST(FoamNetworkTest, ElevationFallsFromThePoreDepthsByTheDistanceFormula)
{
    constexpr int n = 10;
    Domain domain;
    domain.setByVoxelNumber(V(0, 0, 0), n, n, n, 1.0, {false, false, false});
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::make_unique<SphereTAD>(V(3.5, 4.5, 5.0), 2.2));
    objects.push_back(std::make_unique<SphereTAD>(V(7.0, 6.0, 5.0), 1.5));
    VG inside;
    inside.resize(n, n, n);
    {
        Voxelizer v(&inside, nullptr, &domain, 1);
        for (const auto& o : objects)
            ASSERT_TRUE(v.addToVG(o.get(), 1, 1));
    }
    const auto nearest = [&](int x, int y, int z, bool in) {
        unsigned best = ~0u;
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b)
                for (int c = 0; c < n; ++c)
                    if ((inside.get(a, b, c) != 0) == in)
                        best = std::min(best, unsigned((a - x) * (a - x) + (b - y) * (b - y) + (c - z) * (c - z)));
        return best;
    };
    std::vector<unsigned> d1, d2;
    unsigned m = 0;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                d1.push_back(nearest(x, y, z, true));
                d2.push_back(nearest(x, y, z, false));
                m = std::max(m, d1.back());
            }
    unsigned int maximum = 0;
    const auto map = buildElevationMap(domain, objects, std::vector<int>(objects.size(), 1), 2, maximum);
    unsigned expectedMax = 0;
    std::size_t i = 0;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x, ++i) {
                const auto t = unsigned(std::floor(std::sqrt(double(d2[i])) + 1e-9));
                const auto fall = unsigned(std::sqrt(double(m)) - std::sqrt(double(d1[i])));
                const unsigned e = t > 0 ? fall + t - 1 : fall;
                expectedMax = std::max(expectedMax, e * e);
                ASSERT_EQ(map->get(x, y, z), e * e) << x << ' ' << y << ' ' << z;
            }
    EXPECT_EQ(maximum, expectedMax);
    EXPECT_GT(m, 1u);
}

// Two objects seeded into one voxel: the later one takes it, and the earlier
// one gets no cell.
TEST(FoamNetworkTest, ALaterSeedInTheSameVoxelWins)
{
    Domain domain;
    domain.setByVoxelNumber(V(0, 0, 0), 8, 8, 8, 1.0, {false, false, false});
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::make_unique<SphereTAD>(V(2.5, 2.5, 2.5), 1.5));
    objects.push_back(std::make_unique<SphereTAD>(V(2.7, 2.7, 2.7), 1.5));
    objects.push_back(std::make_unique<SphereTAD>(V(6.0, 6.0, 6.0), 1.0));
    std::vector<std::int32_t> xs, ys, zs;
    seedVoxels(objects, domain, xs, ys, zs);
    ASSERT_EQ(xs, (std::vector<std::int32_t>{3, 3, 6}));
    unsigned int maximum = 0;
    const auto map = buildElevationMap(domain, objects, std::vector<int>(objects.size(), 1), 1, maximum);
    seedRandom(5, true);
    const auto labels = labelCells(*map, maximum, domain, objects.size(), xs, ys, zs);
    EXPECT_EQ(labels->get(3, 3, 3), 4u);
    std::set<unsigned> seen;
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            for (int z = 0; z < 8; ++z)
                seen.insert(labels->get(x, y, z));
    EXPECT_EQ(seen.count(3u), 0u);
    EXPECT_EQ(seen.count(4u), 1u);
    EXPECT_EQ(seen.count(5u), 1u);
}

TEST(FoamNetworkTest, SeedsAndImagesWrapIntoThePeriodicBox)
{
    Domain domain;
    domain.setByVoxelNumber(V(0, 0, 0), 10, 10, 10, 0.5, {true, true, true});
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::make_unique<SphereTAD>(V(-0.25, 5.25, 12.0), 1.0));
    std::vector<std::int32_t> xs, ys, zs;
    seedVoxels(objects, domain, xs, ys, zs);
    // -0.5 rounds away from zero to -1, then wraps to 9; 10.5 to 11, 1; 24 to 4.
    EXPECT_EQ(xs, std::vector<std::int32_t>{9});
    EXPECT_EQ(ys, std::vector<std::int32_t>{1});
    EXPECT_EQ(zs, std::vector<std::int32_t>{4});

    V p(4.9, -3.0, 2.0);
    nearestImage(p, V(0.1, 1.0, 2.0), domain);
    EXPECT_NEAR(p.x, -0.1, 1e-12);
    EXPECT_NEAR(p.y, 2.0, 1e-12);
    EXPECT_NEAR(p.z, 2.0, 1e-12);
}

}  // namespace
}  // namespace tessaro::foam
