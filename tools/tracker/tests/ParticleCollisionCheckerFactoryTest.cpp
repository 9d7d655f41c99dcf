/*
 * Checks the shell of voxel offsets that a sphere's surface can touch, and the checkers that place
 * this shell on a grid. The shell is compared with cubes found by brute force, its step tables
 * with each other, and the wrap tables with listed values. Checkers keep state from one centre to
 * the next, so a long random walk is compared at each centre with a new checker and with a
 * placement by modulo arithmetic.
 */
#include "tools/tracker/ParticleCollisionCheckerFactory.h"

#include "structure/grid/VG.h"
#include "tools/tracker/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace tessaro::tracker {
namespace {

using Candidate = ParticleCollisionCheckerFactory::CandidateVoxel;

std::shared_ptr<VG> makeGrid(int nx, int ny, int nz)
{
    auto grid = std::make_shared<VG>();
    grid->resize(nx, ny, nz);
    return grid;
}

// Distances from c to the nearest and the farthest point of the unit cube
// around offset o.
void cubeDistances(const double c[3], const Point3i& o, double& nearest, double& farthest)
{
    // With c at the origin and o = (2, 0, 0) the nearest point is 1.5 away and the farthest corner
    // sqrt(2.5 * 2.5 + 0.5 * 0.5 + 0.5 * 0.5), about 2.6, so a sphere of radius 2 cuts this cube.
    double near2 = 0.0;
    double far2 = 0.0;
    for (int a = 0; a < 3; ++a) {
        const double lo = o[a] - 0.5;
        const double hi = o[a] + 0.5;
        const double clamped = std::clamp(c[a], lo, hi);
        near2 += (c[a] - clamped) * (c[a] - clamped);
        const double f = std::max(std::abs(c[a] - lo), std::abs(c[a] - hi));
        far2 += f * f;
    }
    nearest = std::sqrt(near2);
    farthest = std::sqrt(far2);
}

TEST(ParticleCollisionCheckerFactoryTest, ShellHoldsEveryCubeTheSphereSurfaceCanTouch)
{
    struct Case
    {
        double radius;
        std::size_t offsets;
        // At radius 2 the surface misses the centre cube, whose farthest point is at most sqrt(3),
        // about 1.73, from a centre inside it.
        bool hasCentre;
    };
    // Radius 0 gives 19 offsets, the 3 x 3 x 3 block without its 8 corners; radius 0.5 fills the
    // block.
    const Case cases[] = {{0.0, 19, true}, {0.5, 27, true}, {2.0, 202, false}, {3.0, 454, false},
                          {10.0, 4390, false}};
    // Centres strictly inside the centre voxel.
    const double samples[] = {-0.49, -0.25, 0.0, 0.25, 0.49};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        const auto data = ParticleCollisionCheckerFactory::buildPerRadiusData(c.radius);
        EXPECT_EQ(data->offsets.size(), c.offsets);
        const std::set<std::tuple<int, int, int>> shell = [&] {
            std::set<std::tuple<int, int, int>> s;
            for (const Point3i& o : data->offsets)
                s.emplace(o.x, o.y, o.z);
            return s;
        }();
        EXPECT_EQ(shell.size(), data->offsets.size());
        EXPECT_EQ(shell.count({0, 0, 0}) == 1, c.hasCentre);

        // An offset of ceil(radius) + 1 is already out of reach of the samples: at radius 2, 3 -
        // 0.5 - 0.49 = 2.01. The second layer is margin.
        const int reach = static_cast<int>(std::ceil(c.radius)) + 2;
        std::size_t touched = 0;
        for (int x = -reach; x <= reach; ++x)
            for (int y = -reach; y <= reach; ++y)
                for (int z = -reach; z <= reach; ++z) {
                    bool touches = false;
                    for (double sx : samples)
                        for (double sy : samples)
                            for (double sz : samples) {
                                const double centre[3] = {sx, sy, sz};
                                double nearest = 0.0;
                                double farthest = 0.0;
                                cubeDistances(centre, Point3i(x, y, z), nearest, farthest);
                                // Distance varies continuously over a cube, so the surface meets
                                // it exactly when the radius lies between the two extremes.
                                touches = touches || (nearest <= c.radius && c.radius <= farthest);
                            }
                    if (touches) {
                        ++touched;
                        // Checked one way: at radius 0 the samples touch just the centre cube
                        // while the shell has 19 offsets. Surplus offsets show in the size check
                        // above.
                        EXPECT_EQ(shell.count({x, y, z}), 1u) << x << "," << y << "," << z;
                    }
                }
        EXPECT_GT(touched, 0u);
    }
}

// oldToNew[j] is the index that shell offset j has after a step, or -1 if it drops out. Stepping
// back must restore each surviving index, and what one direction drops the other has to add, or a
// walk would lose or double candidates.
TEST(ParticleCollisionCheckerFactoryTest, OppositeStepsAreInverse)
{
    for (double r : {0.0, 1.3, 3.0}) {
        const auto data = ParticleCollisionCheckerFactory::buildPerRadiusData(r);
        const auto n = data->offsets.size();
        for (int k = 0; k < 6; k += 2) {
            const auto& minus = data->transitions[k];
            const auto& plus = data->transitions[k + 1];
            ASSERT_EQ(minus.oldToNew.size(), n);
            std::set<std::int32_t> addedMinus(minus.added.begin(), minus.added.end());
            std::set<std::int32_t> addedPlus(plus.added.begin(), plus.added.end());
            EXPECT_TRUE(std::is_sorted(minus.added.begin(), minus.added.end()));
            for (std::size_t j = 0; j < n; ++j) {
                const std::int32_t u = minus.oldToNew[j];
                if (u >= 0) {
                    EXPECT_EQ(plus.oldToNew[static_cast<std::size_t>(u)], static_cast<std::int32_t>(j));
                }
                EXPECT_EQ(addedPlus.count(static_cast<std::int32_t>(j)) == 1, u == -1);
                EXPECT_EQ(addedMinus.count(static_cast<std::int32_t>(j)) == 1,
                          plus.oldToNew[j] == -1);
            }
        }
    }
}

TEST(ParticleCollisionCheckerFactoryTest, WrapTablesAndCacheFollowTheGrid)
{
    ParticleCollisionCheckerFactory periodic(makeGrid(4, 4, 4), true, false, true, 0.0);
    const auto& g = periodic.gridData();
    ASSERT_EQ(g.halo, 3);
    std::vector<int> wrapped;
    std::vector<int> closed;
    // With 4 voxels, periodic index -3 wraps to 1 and 6 to 2; the closed axis marks positions
    // outside 0 to 3 with -1. The tables take negative indices down to -halo.
    for (int i = -3; i <= 6; ++i) {
        wrapped.push_back(g.baseX[i]);
        closed.push_back(g.baseY[i]);
    }
    EXPECT_EQ(wrapped, (std::vector<int>{1, 2, 3, 0, 1, 2, 3, 0, 1, 2}));
    EXPECT_EQ(closed, (std::vector<int>{-1, -1, -1, 0, 1, 2, 3, -1, -1, -1}));

    EXPECT_EQ(periodic.perRadiusData(1.5), periodic.perRadiusData(1.5));
    // The cache goes by the exact double: the next larger value has its own data.
    EXPECT_NE(periodic.perRadiusData(1.5), periodic.perRadiusData(std::nextafter(1.5, 2.0)));
    // From a centre on the voxel's face, offset 4 starts 3.0 away and is still reached at radius
    // 3; at 2.5 offset 3 is the last.
    EXPECT_EQ(periodic.perRadiusData(3.0)->boxMax, Point3i(4, 4, 4));
    EXPECT_EQ(periodic.perRadiusData(2.5)->boxMin, Point3i(-3, -3, -3));

    EXPECT_THROW(ParticleCollisionCheckerFactory(makeGrid(0, 4, 4), true, true, true, 1.0), Error);
}

TEST(ParticleCollisionCheckerFactoryTest, RadiusZeroAtACornerOfAClosedGrid)
{
    ParticleCollisionCheckerFactory factory(makeGrid(3, 3, 3), false, false, false, 0.0);
    auto checker = factory.createChecker(0.0);
    std::vector<std::tuple<int, int, int>> got;
    // Of the 8 cubes with no negative coordinate, (1, 1, 1) is a corner that the radius-0 shell
    // does not have, which leaves 7, in x, y, z order.
    for (const Candidate& c : checker.candidateVoxels({0, 0, 0})) {
        got.emplace_back(c.x, c.y, c.z);
        EXPECT_EQ(std::make_tuple(c.x, c.y, c.z), std::make_tuple(c.wx, c.wy, c.wz));
    }
    const std::vector<std::tuple<int, int, int>> expected = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1},
                                                             {1, 0, 0}, {1, 0, 1}, {1, 1, 0}};
    EXPECT_EQ(got, expected);
}

// The answer placed from scratch with modulo arithmetic.
std::vector<Candidate> expectedCandidates(const ParticleCollisionCheckerFactory::PerRadiusData& r, const Point3i& p,
                                          const int n[3], const bool periodic[3])
{
    std::vector<Candidate> list;
    for (std::size_t u = 0; u < r.offsets.size(); ++u) {
        const Point3i a(p.x + r.offsets[u].x, p.y + r.offsets[u].y, p.z + r.offsets[u].z);
        Point3i w;
        bool present = true;
        for (int k = 0; k < 3; ++k) {
            // The remainder keeps the sign: -1 with 7 voxels gives -1, and adding 7 makes it 6.
            // The second remainder brings values that were not negative back into range.
            if (periodic[k])
                w[k] = ((a[k] % n[k]) + n[k]) % n[k];
            else if (a[k] < 0 || a[k] >= n[k])
                present = false;
            else
                w[k] = a[k];
        }
        if (present)
            list.push_back({static_cast<std::int32_t>(u), a.x, a.y, a.z, w.x, w.y, w.z});
    }
    std::sort(list.begin(), list.end(), [](const Candidate& x, const Candidate& y) {
        return std::tie(x.x, x.y, x.z) < std::tie(y.x, y.y, y.z);
    });
    return list;
}

TEST(ParticleCollisionCheckerFactoryTest, FaceStepsEqualAFreshPlacementAtPeriodicAndClosedEdges)
{
    const int n[3] = {7, 6, 9};
    const bool periodic[3] = {true, false, true};
    // At radius 3 offsets run from -4 to 4, nine layers against 7 voxels in periodic x, so the
    // shell wraps wherever it stands.
    ParticleCollisionCheckerFactory factory(makeGrid(n[0], n[1], n[2]), periodic[0], periodic[1], periodic[2], 3.0);
    std::mt19937 random(7);
    for (double radius : {0.0, 1.0, 2.0, 3.0}) {
        SCOPED_TRACE(radius);
        const auto data = factory.perRadiusData(radius);
        auto walker = factory.createChecker(radius);
        Point3i p(3, 3, 4);
        for (int step = 0; step < 300; ++step) {
            // Kinds 0 to 5 pair axis kind / 2 with a sign, even being minus: 3 is one voxel up in
            // y.
            const int kind = static_cast<int>(random() % 8);
            if (kind < 6) {
                // A face step that stays inside the grid.
                Point3i q = p;
                q[kind / 2] += kind % 2 == 0 ? -1 : 1;
                if (q[kind / 2] < 0 || q[kind / 2] >= n[kind / 2])
                    continue;
                p = q;
            } else if (kind == 6) {
                p = Point3i(static_cast<int>(random() % n[0]), static_cast<int>(random() % n[1]),
                            static_cast<int>(random() % n[2]));
            }  // kind 7: the same centre again
            const std::vector<Candidate> walked = walker.candidateVoxels(p);
            auto fresh = factory.createChecker(radius);
            // The walker carries state from call to call, so the first mismatch ends the test;
            // later ones could merely follow from it.
            ASSERT_EQ(walked, fresh.candidateVoxels(p)) << "step " << step;
            ASSERT_EQ(walked, expectedCandidates(*data, p, n, periodic)) << "step " << step;
        }
    }
}

TEST(ParticleCollisionCheckerFactoryTest, StepAndBackAndCopiesAreIndependent)
{
    ParticleCollisionCheckerFactory factory(makeGrid(20, 20, 20), false, false, false, 2.0);
    auto checker = factory.createChecker(2.0);
    const std::vector<Candidate> first = checker.candidateVoxels({10, 10, 10});
    EXPECT_EQ(first.size(), 202u);  // interior: the whole shell
    // Moving the copy must leave the original's state alone; both are then asked for the old
    // centre again.
    auto copy = checker;
    const std::vector<Candidate> moved = copy.candidateVoxels({11, 10, 10});
    EXPECT_NE(moved, first);
    EXPECT_EQ(checker.candidateVoxels({10, 10, 10}), first);
    EXPECT_EQ(copy.candidateVoxels({10, 10, 10}), first);
    // A box that ends on the last layer is still interior: no voxel dropped.
    EXPECT_EQ(checker.candidateVoxels({16, 3, 3}).size(), 202u);
    // Radius 2 reaches 3 voxels: 16 + 3 = 19 is the last of 20 layers, 17 + 3 is outside.
    EXPECT_LT(checker.candidateVoxels({17, 3, 3}).size(), 202u);
}

}  // namespace
}  // namespace tessaro::tracker
