#include "generators/objectediting/EditableGeometry.h"

#include "core/startup/NumberOfThreads.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/fibres/InfiniteFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/objects/SphereTAD.h"
#include "structure/objects/VectorOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace tessaro;
using namespace tessaro::vecops;

namespace {

Domain cube(int n, bool periodic)
{
    Domain d;
    d.setByVoxelNumber(Vec3<double>(0, 0, 0), n, n, n, 1.0, {periodic, periodic, periodic});
    return d;
}

std::vector<std::unique_ptr<BaseTAD>> spheres(const std::vector<Vec3<double>>& centres, double r)
{
    std::vector<std::unique_ptr<BaseTAD>> out;
    for (const auto& c : centres)
        out.push_back(std::make_unique<SphereTAD>(c, r));
    return out;
}

// The engine's knobs, defaults as the removal command has them.
struct Removal
{
    int seed = 1;
    int iterations = 1000;
    int unchanged = 20;
    double target = 0.0;
    double runTime = 1e9;
    bool shift = true;
    int distance = 2;
    int shifts = 10;
    std::array<bool, 3> axes{true, true, true};
    bool rotation = true;
    int rotations = 20;
    bool deformation = true;
    double maxAngle = 60.0;
    const VG* structure = nullptr;
    bool poll = true;
    bool isolation = false;
    double gap = 0.0;

    QString error;
    QString message;
    double fraction = -1.0;

    bool operator()(TadGeometry& g)
    {
        return g.removeOverlap(seed, iterations, unchanged, target, runTime, shift, distance, shifts, axes, rotation,
                               rotations, deformation, maxAngle, structure != nullptr, structure, poll, isolation, gap,
                               error, message, fraction);
    }
};

std::int64_t overlapOf(const TadGeometry& g, const VG* structure = nullptr)
{
    VG grid;
    grid.resize(g.domain->getNX(), g.domain->getNY(), g.domain->getNZ());
    std::int64_t overlap = 0, weighted = 0;
    g.countOverlapVoxels(grid, structure != nullptr, structure, overlap, weighted);
    return overlap;
}

double periodicDistance(const Domain& d, const Vec3<double>& a, const Vec3<double>& b)
{
    return std::sqrt(d.periodicDistanceSquared(a, b));
}

} // namespace

TEST(OverlapRemoval, CountsCoverageAndWeightedOverlap)
{
    // Radius 1.2 about a voxel centre covers that voxel and its 6 face
    // neighbours. Spheres 1 and 2 coincide; sphere 3, one voxel along x,
    // shares their centre voxel and its own: coverage 3 there, 2 on the
    // pair's other 5 voxels, 1 on sphere 3's other 5.
    TadGeometry g(cube(10, true), {1, 1, 1},
                  spheres({{4.5, 4.5, 4.5}, {4.5, 4.5, 4.5}, {5.5, 4.5, 4.5}}, 1.2));
    VG grid;
    grid.resize(10, 10, 10);
    std::int64_t overlap = 0, weighted = 0;
    g.countOverlapVoxels(grid, false, nullptr, overlap, weighted);
    EXPECT_EQ(overlap, 7);
    EXPECT_EQ(weighted, 2 * 2 + 5 * 1);

    // A structure voxel counts once beforehand.
    VG structure;
    structure.resize(10, 10, 10);
    structure.set(0, 0, 0, 3);
    structure.set(4, 4, 4, 1);
    TadGeometry single(cube(10, true), {1}, spheres({{0.5, 0.5, 0.5}}, 0.4));
    single.countOverlapVoxels(grid, true, &structure, overlap, weighted);
    EXPECT_EQ(overlap, 1);
    EXPECT_EQ(weighted, 1);
}

TEST(OverlapRemoval, SeparatesOverlappingObjects)
{
    // Pairs of spheres and of straight fibres, overlapping at the start, end
    // with no common voxel and the same objects in the same order.
    struct Case
    {
        const char* name;
        bool periodic;
        std::vector<std::unique_ptr<BaseTAD>> objects;
    };
    std::vector<Case> cases;
    cases.push_back({"spheres, periodic", true, spheres({{10, 10, 10}, {12, 10.5, 10}}, 3.0)});
    cases.push_back({"spheres, open box", false, spheres({{10, 10, 10}, {11, 10, 11}}, 2.5)});
    {
        std::vector<std::unique_ptr<BaseTAD>> f;
        f.push_back(std::make_unique<FiniteFiberTAD>(Vec3<double>(4, 10, 10), Vec3<double>(16, 10, 10), 0, 0,
                                                     std::make_unique<CircularFiberProfile>(1.5)));
        f.push_back(std::make_unique<FiniteFiberTAD>(Vec3<double>(10, 4, 11), Vec3<double>(10, 16, 11), 0, 0,
                                                     std::make_unique<CircularFiberProfile>(1.5)));
        cases.push_back({"crossing fibres, periodic", true, std::move(f)});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TadGeometry g(cube(20, c.periodic), {1, 2}, c.objects);
        ASSERT_GT(overlapOf(g), 0);
        Removal run;
        run.deformation = false;
        ASSERT_TRUE(run(g)) << run.error.toStdString();
        EXPECT_EQ(run.message, QString());
        EXPECT_EQ(run.fraction, 0.0);
        EXPECT_EQ(overlapOf(g), 0);
        ASSERT_EQ(g.objects.size(), 2u);
        EXPECT_EQ(g.materialIds, (std::vector<int>{1, 2}));
        EXPECT_EQ(g.objects[0]->typeName(), c.objects[0]->typeName());
        if (dynamic_cast<const SphereTAD*>(g.objects[0].get())) {
            // No voxel centre inside both: the centres are at least about two
            // radii apart (a voxel diagonal of slack).
            EXPECT_GE(periodicDistance(*g.domain, g.objects[0]->position(), g.objects[1]->position()),
                      2 * g.objects[0]->radius() - std::sqrt(3.0));
        }
    }
}

TEST(OverlapRemoval, FreeObjectsMoveOnceByALatticeVector)
{
    const auto centres = std::vector<Vec3<double>>{{4, 4, 4}, {14, 14, 14}};
    TadGeometry g(cube(20, true), {1, 1}, spheres(centres, 2.0));
    Removal run;
    ASSERT_TRUE(run(g));
    EXPECT_EQ(run.message, QString());
    EXPECT_EQ(run.fraction, 0.0);
    for (int i = 0; i < 2; ++i) {
        const Vec3<double> v = g.objects[i]->position() - centres[i];
        // A whole-voxel offset, not zero, within the shift distance 2.
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(v[a], std::round(v[a]));
        EXPECT_GT(lengthSquared(v), 0.0);
        EXPECT_LE(lengthSquared(v), 4.0);
    }

    // No iteration: nothing moves; the fraction stays 0.
    TadGeometry still(cube(20, true), {1, 1}, spheres({{10, 10, 10}, {11, 10, 10}}, 3.0));
    Removal none;
    none.iterations = 0;
    ASSERT_TRUE(none(still));
    EXPECT_EQ(none.message, QString());
    EXPECT_EQ(none.fraction, 0.0);
    EXPECT_EQ(still.objects[0]->position(), Vec3<double>(10, 10, 10));
    EXPECT_EQ(still.objects[1]->position(), Vec3<double>(11, 10, 10));
}

TEST(OverlapRemoval, ObstacleStructureIsAvoidedAndKept)
{
    // Solid everywhere but a slab of x in [8, 16): the sphere starts half in
    // the solid and ends inside the slab.
    VG structure;
    structure.resize(24, 12, 12);
    for (int z = 0; z < 12; ++z)
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 24; ++x)
                if (x < 8 || x >= 16)
                    structure.set(x, y, z, 2);
    const VG before(structure);
    Domain d;
    d.setByVoxelNumber({0, 0, 0}, 24, 12, 12, 1.0, {true, true, true});
    TadGeometry g(d, {1}, spheres({{9, 6, 6}}, 2.5));
    ASSERT_GT(overlapOf(g, &structure), 0);
    Removal run;
    run.structure = &structure;
    ASSERT_TRUE(run(g));
    EXPECT_EQ(overlapOf(g, &structure), 0);
    const double x = g.objects[0]->position().x;
    EXPECT_GE(x - 2.5, 8.0 - 0.5);
    EXPECT_LE(x + 2.5, 16.0 + 0.5);
    EXPECT_EQ(structure.dataHash(), before.dataHash());
}

TEST(OverlapRemoval, StopRulesAndTheirMessages)
{
    // Two large spheres in a small periodic box can never part.
    auto crowded = [] { return TadGeometry(cube(6, true), {1, 1}, spheres({{2, 2, 2}, {3, 3, 3}}, 3.5)); };
    auto remaining = [](double f) { return QString::number(f * 100.0, 'g', 6) + QStringLiteral(" %."); };

    TadGeometry a = crowded();
    const std::int64_t initial = overlapOf(a);
    Removal stagnation;
    stagnation.unchanged = 0;
    ASSERT_TRUE(stagnation(a));
    EXPECT_GT(stagnation.fraction, 0.0);
    EXPECT_EQ(stagnation.message,
              QStringLiteral("Could not remove the complete overlap!\nThe remaining overlap is ") +
                  remaining(stagnation.fraction));
    // The minimum so far, as a share of the 216 voxels.
    const double voxels = stagnation.fraction * 216.0;
    EXPECT_NEAR(voxels, std::round(voxels), 1e-9);
    EXPECT_LE(voxels, double(initial) + 1e-9);

    TadGeometry b = crowded();
    Removal timeOut;
    timeOut.unchanged = 1000;
    timeOut.runTime = 0.0;
    ASSERT_TRUE(timeOut(b));
    EXPECT_EQ(timeOut.message,
              QStringLiteral("Maximal run-time is reached. Could not remove the complete overlap!\nThe remaining "
                             "overlap is ") +
                  remaining(timeOut.fraction));

    // The iteration limit and a reachable target end without a message.
    TadGeometry c = crowded();
    Removal limit;
    limit.iterations = 2;
    ASSERT_TRUE(limit(c));
    EXPECT_EQ(limit.message, QString());
    EXPECT_GT(limit.fraction, 0.0);
    TadGeometry e = crowded();
    Removal target;
    target.target = 1.0;
    ASSERT_TRUE(target(e));
    EXPECT_EQ(target.message, QString());

    // Cancelling, polled before each object.
    TadGeometry f = crowded();
    ProgressScope outer(QStringLiteral("outer"), 1);
    ProgressData::instance().requestCancel();
    Removal cancelled;
    EXPECT_FALSE(cancelled(f));
    EXPECT_EQ(cancelled.error, QStringLiteral("Cancelled."));
    TadGeometry h = crowded();
    Removal unpolled;
    unpolled.poll = false;
    unpolled.iterations = 1;
    EXPECT_TRUE(unpolled(h));
}

TEST(OverlapRemoval, IsolationDistance)
{
    // Infinite fibres cannot grow: refused before anything moves.
    std::vector<std::unique_ptr<BaseTAD>> objects = spheres({{3, 3, 3}}, 1.0);
    objects.push_back(std::make_unique<InfiniteFiberTAD>(Vec3<double>(5, 5, 5), Vec3<double>(1, 0, 0),
                                                         std::make_unique<CircularFiberProfile>(1.0)));
    TadGeometry refused(cube(10, true), {1, 1}, objects);
    Removal run;
    run.isolation = true;
    run.gap = 1.0;
    EXPECT_FALSE(run(refused));
    EXPECT_EQ(run.error, QStringLiteral("Not all object types allow to use an isolation distance."));
    EXPECT_EQ(refused.objects[0]->position(), Vec3<double>(3, 3, 3));

    // A gap of 6 between spheres of radius 1 does not fit in a periodic cube
    // of 8 (at most 6.93 apart, 8 needed); shrunk back they are free, and
    // every radius is what it was.
    TadGeometry g(cube(8, true), {1, 1}, spheres({{3, 3, 3}, {4, 4, 4}}, 1.0));
    Removal wide;
    wide.isolation = true;
    wide.gap = 6.0;
    wide.unchanged = 3;
    wide.iterations = 60;
    ASSERT_TRUE(wide(g));
    EXPECT_EQ(wide.message,
              QStringLiteral("Could not reach the specified isolation distance!\nThere is no remaining object overlap."));
    EXPECT_DOUBLE_EQ(g.objects[0]->radius(), 1.0);
    EXPECT_DOUBLE_EQ(g.objects[1]->radius(), 1.0);
    EXPECT_EQ(overlapOf(g), 0);
}

TEST(OverlapRemoval, SameSeedSameResultOnAnyThreadCount)
{
    auto positions = [](int seed, int threads) {
        setNumberOfThreads(threads);
        TadGeometry g(cube(16, false), {1, 1, 1, 1},
                      spheres({{7, 7, 7}, {8, 8, 7}, {9, 7, 8}, {8, 9, 9}}, 2.5));
        Removal run;
        run.seed = seed;
        run.iterations = 5;
        run(g);
        std::vector<Vec3<double>> p;
        for (const auto& o : g.objects)
            p.push_back(o->position());
        return p;
    };
    const auto one = positions(7, 1);
    EXPECT_EQ(positions(7, 4), one);
    EXPECT_EQ(positions(7, 1), one);
    EXPECT_NE(positions(8, 1), one);
    setNumberOfThreads(1);
}

TEST(OverlapRemoval, TwoHundredRandomSpheresEndApartOnOneAndEightThreads)
{
    // 200 spheres of radius 3 (123 voxels each) at random in a periodic 64^3
    // box: about 10 % solid, with many overlaps at the start.
    std::mt19937 random(41);
    std::uniform_real_distribution<double> at(0.0, 64.0);
    std::vector<Vec3<double>> centres;
    for (int i = 0; i < 200; ++i)
        centres.push_back({at(random), at(random), at(random)});
    std::vector<std::vector<Vec3<double>>> runs;
    for (int threads : {1, 8}) {
        setNumberOfThreads(threads);
        TadGeometry g(cube(64, true), std::vector<int>(200, 1), spheres(centres, 3.0));
        if (runs.empty()) {
            // The coverage grid: covered voxels are the solid, twice or more the overlap.
            VG grid;
            grid.resize(64, 64, 64);
            std::int64_t overlap = 0, weighted = 0;
            g.countOverlapVoxels(grid, false, nullptr, overlap, weighted);
            std::int64_t solid = 0;
            for (int z = 0; z < 64; ++z)
                for (int y = 0; y < 64; ++y)
                    for (int x = 0; x < 64; ++x)
                        solid += grid.get(x, y, z) != 0;
            EXPECT_GT(overlap, 500);
            EXPECT_NEAR(double(solid) / (64.0 * 64 * 64), 0.09, 0.01);
        }
        Removal run;
        run.seed = 3;
        ASSERT_TRUE(run(g)) << run.error.toStdString();
        EXPECT_EQ(run.message, QString()) << threads;
        EXPECT_EQ(run.fraction, 0.0) << threads;
        EXPECT_EQ(overlapOf(g), 0) << threads;
        std::vector<Vec3<double>> p;
        for (const auto& o : g.objects)
            p.push_back(o->position());
        runs.push_back(p);
    }
    setNumberOfThreads(1);
    ASSERT_EQ(runs[0].size(), 200u);
    // Bit for bit: the same moves in the same order on either count.
    for (std::size_t i = 0; i < runs[0].size(); ++i) {
        EXPECT_EQ(runs[0][i].x, runs[1][i].x) << i;
        EXPECT_EQ(runs[0][i].y, runs[1][i].y) << i;
        EXPECT_EQ(runs[0][i].z, runs[1][i].z) << i;
    }
}

TEST(OverlapRemoval, OpenDomainCutsFibresAtTheEnlargedBox)
{
    // Radius 1, so the box grows by 4 on every side: x from -4 to -4 + 18.
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::make_unique<InfiniteFiberTAD>(Vec3<double>(5, 5, 5), Vec3<double>(1, 0, 0),
                                                         std::make_unique<CircularFiberProfile>(1.0)));
    Domain d;
    d.setByVoxelNumber({0, 0, 0}, 10, 10, 10, 1.0, {false, false, false});
    TadGeometry g(d, {3}, objects);
    Removal run;
    run.iterations = 0;
    ASSERT_TRUE(run(g));
    ASSERT_EQ(g.objects.size(), 1u);
    const auto* fibre = dynamic_cast<const FiniteFiberTAD*>(g.objects[0].get());
    ASSERT_NE(fibre, nullptr);
    const double lo = std::min(fibre->getStartPoint().x, fibre->getEndPoint().x);
    const double hi = std::max(fibre->getStartPoint().x, fibre->getEndPoint().x);
    EXPECT_NEAR(lo, -4.0, 1e-9);
    EXPECT_NEAR(hi, 14.0, 1e-9);
    EXPECT_EQ(g.materialIds, std::vector<int>{3});
    // The domain is back as it was.
    EXPECT_EQ(g.domain->getNX(), 10);
    EXPECT_EQ(g.domain->origin, Vec3<double>(0, 0, 0));
}

// The debug lines of one run.
struct DebugLog : ILogCall
{
    DebugLog()
    {
        LoggerPriv::instance().setCallbacksEnabled(true);
        id = addLogCallback(this);
    }
    ~DebugLog() { removeLogCallback(id); }
    void call(const char* text) override { all += text; }
    std::string all;
    int id = 0;
};

// Only a domain periodic along no axis is enlarged and cut; only one
// periodic along all three keeps no voxel balance.
TEST(OverlapRemoval, CuttingAndVoxelBalanceFollowThePeriodicAxes)
{
    struct Case
    {
        std::array<bool, 3> periodic;
        bool cut;
        bool balance;
    };
    for (const Case& c : {Case{{true, true, true}, false, false}, Case{{true, false, false}, false, true},
                          Case{{true, true, false}, false, true}, Case{{false, false, false}, true, true}}) {
        std::vector<std::unique_ptr<BaseTAD>> objects;
        objects.push_back(std::make_unique<InfiniteFiberTAD>(Vec3<double>(5, 5, 5), Vec3<double>(1, 0, 0),
                                                             std::make_unique<CircularFiberProfile>(1.0)));
        Domain d;
        d.setByVoxelNumber({0, 0, 0}, 10, 10, 10, 1.0, c.periodic);
        TadGeometry g(d, {3}, objects);
        DebugLog log;
        Removal run;
        run.iterations = 1;
        ASSERT_TRUE(run(g));
        ASSERT_EQ(g.objects.size(), 1u);
        EXPECT_EQ(dynamic_cast<const InfiniteFiberTAD*>(g.objects[0].get()) == nullptr, c.cut) << c.periodic[1];
        EXPECT_EQ(log.all.find("Voxel balance: ") != std::string::npos, c.balance) << log.all;
        EXPECT_NE(log.all.find("1.) Overlap-Voxels: 0 (0). Overlap SVP: 0%."), std::string::npos) << log.all;
    }
}

// Without a shift lattice only the turns about each object's own centre act:
// no object moves.
TEST(OverlapRemoval, ZeroShiftDistanceLeavesOnlyRotations)
{
    const auto centres = std::vector<Vec3<double>>{{5, 5, 5}, {7, 5, 5}};
    TadGeometry g(cube(12, true), {1, 1}, spheres(centres, 2.0));
    Removal run;
    run.distance = 0;
    run.iterations = 3;
    run.unchanged = 10;
    ASSERT_TRUE(run(g));
    EXPECT_GT(run.fraction, 0.0);
    for (int i = 0; i < 2; ++i)
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(g.objects[i]->position()[a], centres[i][a], 1e-12) << i;
}

TEST(OverlapRemoval, StraightFibresBecomeEqualSegments)
{
    struct Case
    {
        double length;
        int segments; // 0: stays straight
    };
    for (const Case c : {Case{10.0, 5}, Case{3.0, 2}, Case{2.5, 0}, Case{1.0, 0}}) {
        SCOPED_TRACE(c.length);
        std::vector<std::unique_ptr<BaseTAD>> objects = spheres({{1, 1, 1}}, 0.5);
        const Vec3<double> start(2, 3, 4);
        const Vec3<double> dir = normalized(Vec3<double>(1, 2, 2));
        objects.push_back(std::make_unique<FiniteFiberTAD>(start, start + dir * c.length, 2, 1,
                                                           std::make_unique<CircularFiberProfile>(1.0)));
        TadGeometry g(cube(20, true), {4, 7}, objects);
        g.segmentStraightFibers();
        ASSERT_EQ(g.objects.size(), 2u);
        EXPECT_EQ(g.materialIds, (std::vector<int>{4, 7}));
        EXPECT_NE(dynamic_cast<const SphereTAD*>(g.objects[0].get()), nullptr);
        if (c.segments == 0) {
            EXPECT_NE(dynamic_cast<const FiniteFiberTAD*>(g.objects[1].get()), nullptr);
            continue;
        }
        const auto* general = dynamic_cast<const GeneralFiberTAD*>(g.objects[1].get());
        ASSERT_NE(general, nullptr);
        ASSERT_EQ(general->numberOfSegments(), c.segments);
        EXPECT_EQ(general->endType1(), 2);
        EXPECT_EQ(general->endType2(), 1);
        const std::vector<Vec3<double>> points = general->getPoints();
        for (int j = 0; j <= c.segments; ++j)
            EXPECT_LT(length(points[j] - (start + dir * (c.length * j / c.segments))), 1e-12) << j;
        EXPECT_DOUBLE_EQ(general->segment(0).profile().maxRadius(), 1.0);
    }
}

TEST(OverlapRemoval, PointShiftsAndRandomRotations)
{
    TadGeometry g(cube(10, true), {}, std::vector<std::unique_ptr<BaseTAD>>{});
    // Along x: e1 = x cross z = -y, e2 = x cross e1 = -z.
    const auto v = g.pointShiftVectors({2, 0, 0}, 2, 4);
    const std::vector<Vec3<double>> expected{{0, -1, 0}, {0, -2, 0}, {0, 0, -1}, {0, 0, -2},
                                             {0, 1, 0},  {0, 2, 0},  {0, 0, 1},  {0, 0, 2}};
    ASSERT_EQ(v.size(), expected.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        EXPECT_LT(length(v[i] - expected[i]), 1e-12) << i;
    // Along +z and -z the directions are still perpendicular and of full length.
    for (const Vec3<double> t : {Vec3<double>(0, 0, 1), Vec3<double>(0, 0, -3)}) {
        const auto w = g.pointShiftVectors(t, 1, 3);
        ASSERT_EQ(w.size(), 3u);
        for (const auto& x : w) {
            EXPECT_NEAR(length(x), 1.0, 1e-12);
            EXPECT_NEAR(x.z, 0.0, 1e-12);
        }
    }
    EXPECT_TRUE(g.pointShiftVectors({1, 0, 0}, 0, 4).empty());
    EXPECT_TRUE(g.pointShiftVectors({1, 0, 0}, 2, 0).empty());

    // Rotations by at most one degree: orthonormal, right-handed columns
    // whose trace 1 + 2 cos(alpha) gives the angle.
    seedRandom(3);
    for (int k = 0; k < 50; ++k) {
        Vec3<double> a1, a2, a3;
        TadGeometry::randomRotation(a1, a2, a3);
        EXPECT_NEAR(length(a1), 1.0, 1e-12);
        EXPECT_NEAR(dot(a1, a2), 0.0, 1e-12);
        EXPECT_LT(length(cross(a1, a2) - a3), 1e-12);
        const double cosAlpha = (a1.x + a2.y + a3.z - 1.0) / 2.0;
        EXPECT_GE(cosAlpha, std::cos(std::numbers::pi / 180.0) - 1e-12);
    }
}

TEST(OverlapRemoval, BendingAgainstStoredRestAngles)
{
    auto fibre = std::make_unique<CurvedFiberTAD>(0, 0, std::make_unique<CircularFiberProfile>(0.5));
    fibre->addSegment(Vec3<double>(2, 5, 5), Vec3<double>(5, 5, 5));
    fibre->addSegment(Vec3<double>(5, 5, 5), Vec3<double>(8, 5, 5));
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::move(fibre));
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>(1, 1, 1), 0.5));
    TadGeometry g(cube(10, true), {1, 1}, objects);
    g.storeRestAngles(10.0);
    bool within = false;
    EXPECT_NEAR(TadGeometry::bendingEnergy(*g.objects[0], within), 0.0, 1e-15);
    EXPECT_TRUE(within);
    // Bend the joint by 20 degrees: energy 0.5 k delta^2 with k = 1e-4.
    const double delta = 20.0 * std::numbers::pi / 180.0;
    auto& chain = dynamic_cast<FiberChainTAD&>(*g.objects[0]);
    chain.setPoints({{2, 5, 5}, {5, 5, 5}, {5 + 3 * std::cos(delta), 5 + 3 * std::sin(delta), 5}});
    EXPECT_NEAR(TadGeometry::bendingEnergy(chain, within), 0.5e-4 * delta * delta, 1e-12);
    EXPECT_FALSE(within);
    g.storeRestAngles(30.0);
    EXPECT_NEAR(TadGeometry::bendingEnergy(chain, within), 0.0, 1e-12);
    chain.setPoints({{2, 5, 5}, {5, 5, 5}, {8, 5, 5}});
    EXPECT_TRUE((TadGeometry::bendingEnergy(chain, within), within));
    // Other objects: no energy, flag untouched.
    within = false;
    EXPECT_EQ(TadGeometry::bendingEnergy(*g.objects[1], within), 0.0);
    EXPECT_FALSE(within);
}

TEST(OverlapRemoval, DeformationBendsFibresWithinTheAngleLimit)
{
    // Shifts and rotations off: only moving single points of the fibre can
    // help, which starts after the first iteration fails to reduce.
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::make_unique<FiniteFiberTAD>(Vec3<double>(2, 12, 12), Vec3<double>(22, 12, 12), 0, 0,
                                                       std::make_unique<CircularFiberProfile>(1.0)));
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>(12, 13, 12), 2.0));
    TadGeometry g(cube(24, true), {1, 2}, objects);
    const std::int64_t start = overlapOf(g);
    ASSERT_GT(start, 0);
    Removal run;
    run.shift = false;
    run.rotation = false;
    // A point moved by a voxel bends segments of two voxels by about 27
    // degrees on each side of it.
    run.maxAngle = 60.0;
    run.iterations = 40;
    ASSERT_TRUE(run(g));
    const auto* general = dynamic_cast<const GeneralFiberTAD*>(g.objects[0].get());
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->numberOfSegments(), 10);
    EXPECT_EQ(g.objects[1]->position(), Vec3<double>(12, 13, 12));
    EXPECT_LT(overlapOf(g), start);
    bool within = false;
    TadGeometry::bendingEnergy(*general, within);
    EXPECT_TRUE(within);
}

TEST(OverlapRemoval, EachPointJudgesItsPlateauMovesFromTheFibreAsItStands)
{
    // A fibre of two 10-voxel segments whose left end lies in a solid slab
    // and whose middle touches a small block. With seed 5 the single point
    // pass visits the left end, the middle, then the right end: the first
    // two bend the fibre away from the solids, and a candidate of the middle
    // breaks the 12 degree limit. The right end, visited last, can follow
    // at equal overlap and so takes back the bend.
    VG structure;
    structure.resize(24, 24, 24);
    for (int z = 0; z < 24; ++z)
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                if (x < 4 || (x >= 10 && x < 14 && y == 12 && z >= 11 && z < 13))
                    structure.set(x, y, z, 2);
    auto fibre = std::make_unique<GeneralFiberTAD>(0, 0, std::make_unique<CircularFiberProfile>(1.0));
    fibre->addSegment(Vec3<double>(2, 12, 12), Vec3<double>(12, 12, 12), std::make_unique<CircularFiberProfile>(1.0));
    fibre->addSegment(Vec3<double>(12, 12, 12), Vec3<double>(22, 12, 12), std::make_unique<CircularFiberProfile>(1.0));
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::move(fibre));
    TadGeometry g(cube(24, true), {1}, objects);
    const std::int64_t start = overlapOf(g, &structure);
    Removal run;
    run.seed = 5;
    run.shift = false;
    run.rotation = false;
    run.maxAngle = 12.0;
    // The first iteration moves nothing and starts the deformations.
    run.iterations = 2;
    run.structure = &structure;
    ASSERT_TRUE(run(g));
    const auto& chain = dynamic_cast<const FiberChainTAD&>(*g.objects[0]);
    const std::vector<Vec3<double>> points = chain.getPoints();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_LT(overlapOf(g, &structure), start);
    // The middle moved off the block; the right end moved with it.
    EXPECT_GT(std::abs(points[1].y - 12.0) + std::abs(points[1].z - 12.0), 0.5);
    EXPECT_GT(std::abs(points[2].y - 12.0) + std::abs(points[2].z - 12.0), 0.5);
    // Nearly straight again: a one-voxel bend of the middle alone costs
    // 0.5 k (2 atan(1/10))^2 = 2e-6.
    bool within = true;
    EXPECT_LT(TadGeometry::bendingEnergy(chain, within), 1e-8);
    EXPECT_TRUE(within);
}
