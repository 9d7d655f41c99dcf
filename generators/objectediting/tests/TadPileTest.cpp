#include "generators/objectediting/TadPile.h"

#include "core/startup/NumberOfThreads.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/objects/Domain.h"
#include "structure/objects/EllipsoidTAD.h"
#include "structure/objects/SphereTAD.h"
#include "structure/voxelizer/Voxelizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

using namespace tessaro;

namespace {

using V = Vec3<double>;

// A pile domain of n x n cross-section, periodic across, with height voxels
// above the floor layer, which holds 15.
struct PileBox
{
    Domain domain;
    VG grid;

    PileBox(int n, int height)
    {
        domain.setByVoxelNumber(V(0, 0, 0), n, n, height + 1, 1.0, {true, true, false});
        grid.resize(n, n, height + 1);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                grid.set(x, y, height, 15);
    }
    int floor() const { return grid.nz() - 1; }
};

struct Settings
{
    double isolation = 0.0;
    int shifts = 60;
    int rotations = 0;
    double shiftAngle = 89.0;
    double rotationAngle = 0.0;
    unsigned trials = 100;
    int mode = 0;
};

std::unique_ptr<TadPile> engine(PileBox& box, const Settings& s)
{
    std::vector<V> points;
    return std::make_unique<TadPile>(box.domain, box.grid, s.isolation, 0, s.shifts, s.rotations, s.shiftAngle,
                                     s.rotationAngle, s.trials, s.mode, points, 2, 0, 1);
}

// Piles copies made by make until the engine finds no start place or count
// objects lie; each settled object is written into the grid.
std::vector<std::unique_ptr<BaseTAD>> pile(PileBox& box, const Settings& s, int count,
                                           const std::function<std::unique_ptr<BaseTAD>()>& make)
{
    auto pileEngine = engine(box, s);
    Voxelizer writer(&box.grid, nullptr, &box.domain, getNumberOfThreads());
    std::vector<std::unique_ptr<BaseTAD>> settled;
    while (static_cast<int>(settled.size()) < count) {
        QString error;
        bool moved = false;
        auto object = pileEngine->pileObject(make(), error, moved);
        if (!object) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            break;
        }
        EXPECT_TRUE(writer.addToVG(object.get(), 1, static_cast<std::int32_t>(settled.size()) + 1));
        settled.push_back(std::move(object));
    }
    return settled;
}

// Voxel centres inside an object, by its own inside test, wrapped across the
// periodic axes; z beyond the grid is left out.
template <class F>
void forEachInside(const BaseTAD& object, const PileBox& box, double reach, F f)
{
    const V c = object.position();
    const int n = box.grid.nx();
    for (int z = int(std::floor(c.z - reach)); z <= int(std::ceil(c.z + reach)); ++z) {
        if (z < 0 || z >= box.grid.nz())
            continue;
        for (int y = int(std::floor(c.y - reach)); y <= int(std::ceil(c.y + reach)); ++y)
            for (int x = int(std::floor(c.x - reach)); x <= int(std::ceil(c.x + reach)); ++x)
                if (object.contains(V(x + 0.5, y + 0.5, z + 0.5)))
                    f(((x % n) + n) % n, ((y % n) + n) % n, z);
    }
}

// Labels of the settled objects (i + 1), the floor as -1 at its layer.
VG32 labelGrid(const PileBox& box, const std::vector<std::unique_ptr<BaseTAD>>& objects, double reach)
{
    VG32 labels(box.grid.nx(), box.grid.ny(), box.grid.nz());
    for (int y = 0; y < box.grid.ny(); ++y)
        for (int x = 0; x < box.grid.nx(); ++x)
            labels.set(x, y, box.floor(), 0xFFFFFFFFu);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        forEachInside(*objects[i], box, reach, [&](int x, int y, int z) {
            EXPECT_EQ(labels.get(x, y, z), 0u) << "object " << i << " overlaps at " << x << " " << y << " " << z;
            labels.set(x, y, z, static_cast<unsigned>(i + 1));
        });
    }
    return labels;
}

// Whether the object moved down by one voxel would meet another object or the floor.
bool blockedOneVoxelDown(const BaseTAD& object, unsigned label, const PileBox& box, const VG32& labels,
                         double reach)
{
    auto lowered = object.clone();
    lowered->translate(V(0, 0, 1));
    bool blocked = false;
    forEachInside(*lowered, box, reach, [&](int x, int y, int z) {
        const unsigned l = labels.get(x, y, z);
        blocked = blocked || (l != 0 && l != label);
    });
    return blocked || lowered->position().z + reach > box.grid.nz() + 1;
}

// A sphere whose type the engine may not move.
class FixedSphere : public SphereTAD
{
public:
    using SphereTAD::SphereTAD;
    QString typeName() const override { return QStringLiteral("FixedSphere"); }
    bool isResizable() const override { return false; }
};

class ThreadCount : public ::testing::Test
{
protected:
    void TearDown() override { setNumberOfThreads(1); }
};

}  // namespace

TEST(TADOverlapChecker, SortMovesOnlyTiltsAndKeepsEqualOnesInPlace)
{
    TADOverlapChecker checker;
    checker.shiftCandidates = {{0.3f, 1.0f, 5.0f}, {0.1f, 2.0f, 6.0f}, {0.3f, 3.0f, 7.0f}, {0.0f, 4.0f, 8.0f}};
    checker.sortCandidates();
    const float tilts[] = {0.0f, 0.1f, 0.3f, 0.3f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(checker.shiftCandidates[i].tilt, tilts[i]);
        EXPECT_EQ(checker.shiftCandidates[i].azimuth, float(i + 1));
        EXPECT_EQ(checker.shiftCandidates[i].length, float(i + 5));
    }
}

TEST(TADOverlapChecker, ShiftVectorAndRotationMatrixFollowTheirAxes)
{
    TADOverlapChecker checker;
    checker.pileAxis = 2;
    checker.secondAxis = 0;
    checker.thirdAxis = 1;
    const V straight = checker.shiftVector({0.0f, 1.2f, 2.0f});
    EXPECT_DOUBLE_EQ(straight.z, 2.0);
    EXPECT_DOUBLE_EQ(straight.x, 0.0);
    const V sideways = checker.shiftVector({float(std::numbers::pi / 2), float(std::numbers::pi / 2), 1.0f});
    EXPECT_NEAR(sideways.y, 1.0, 1e-6);
    EXPECT_NEAR(sideways.x, 0.0, 1e-6);
    EXPECT_NEAR(sideways.z, 0.0, 1e-6);

    const auto identity = TADOverlapChecker::rotationMatrix({0.7f, 1.1f, 0.0f});
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_DOUBLE_EQ(identity[i][j], i == j ? 1.0 : 0.0);
    // A quarter turn about z (polar angle 0) takes x to y.
    const auto quarter = TADOverlapChecker::rotationMatrix({0.0f, 0.0f, float(std::numbers::pi / 2)});
    EXPECT_NEAR(quarter[1][0], 1.0, 1e-6);
    EXPECT_NEAR(quarter[0][0], 0.0, 1e-6);
    EXPECT_NEAR(quarter[0][1], -1.0, 1e-6);
    EXPECT_NEAR(quarter[2][2], 1.0, 1e-6);
}

TEST(TADOverlapChecker, TakesTheFirstFreeCandidateAndRefusesTheFloorWithAllowedOverlap)
{
    PileBox box(10, 10);
    TADOverlapChecker checker;
    checker.grid = &box.grid;
    checker.domain = &box.domain;
    SphereTAD sphere(V(5, 5, 3), 2.0);
    checker.object = &sphere;
    checker.usePoints = true;
    checker.shiftCandidates = {{0.5f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}};
    checker.run();
    ASSERT_TRUE(checker.result);
    // Sorted first: the straight fall.
    EXPECT_DOUBLE_EQ(checker.result->position().z, 4.0);

    // A point blocks the copy that would contain it.
    checker.relevantPoints = {V(5.5, 5.5, 5.5)};
    checker.shiftCandidates = {{0.0f, 0.0f, 1.0f}};
    checker.run();
    EXPECT_FALSE(checker.result);

    // Allowed overlap: a copy reaching into the floor layer counts as overlap.
    // The overlap check alone accepts the lowered copy, which dips into the floor.
    SphereTAD low(V(5, 5, 7.8), 2.0);
    Voxelizer plain(&box.grid, nullptr, &box.domain, 1);
    plain.setOverlapCheck(2);
    plain.setIsolationDistance(-1.0);
    auto lowered = low.clone();
    lowered->translate(V(0, 0, 1));
    ASSERT_TRUE(plain.checkOverlap(lowered.get()));
    checker.object = &low;
    checker.usePoints = false;
    checker.isolationDistance = -1.0;
    checker.shiftCandidates = {{0.0f, 0.0f, 1.0f}};
    checker.run();
    EXPECT_FALSE(checker.result);
}

// A point on the long axis of the shifted ellipsoid blocks it; a quarter turn
// about z swings that axis clear, about the ellipsoid's own centre, while a
// turn by 0 leaves the blocked copy as it was.
TEST(TADOverlapChecker, TurnsABlockedCopyAboutItsOwnCentre)
{
    const float quarter = float(std::numbers::pi / 2);
    const struct
    {
        std::vector<RotationCandidate> rotations;
        bool freed;
    } cases[] = {
        {{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, quarter}}, true},
        {{{0.0f, 0.0f, 0.0f}}, false},
        {{}, false},
    };
    PileBox box(10, 10);
    for (const auto& c : cases) {
        const EllipsoidTAD object(V(5, 5, 3), V(1, 0, 0), V(0, 1, 0), 3.5, 1.0, 1.0);
        TADOverlapChecker checker;
        checker.grid = &box.grid;
        checker.domain = &box.domain;
        checker.object = &object;
        checker.usePoints = true;
        checker.relevantPoints = {V(8, 5, 4)};
        checker.shiftCandidates = {{0.0f, 0.0f, 1.0f}};
        checker.rotationCandidates = {c.rotations};
        checker.run();
        ASSERT_EQ(bool(checker.result), c.freed) << c.rotations.size();
        if (!c.freed)
            continue;
        const V at = checker.result->position();
        EXPECT_NEAR(at.x, 5.0, 1e-9);
        EXPECT_NEAR(at.y, 5.0, 1e-9);
        EXPECT_NEAR(at.z, 4.0, 1e-9);
        EXPECT_TRUE(checker.result->contains(V(5, 8, 4)));
        EXPECT_FALSE(checker.result->contains(V(8, 5, 4)));
    }
}

TEST(TadPile, OneSphereFallsExactlyOntoTheFloor)
{
    // Without shifts the sphere falls straight; with them it may only slide
    // down. Either way one more voxel would meet the floor.
    for (int shifts : {0, 60}) {
        seedRandom(7);
        PileBox box(30, 40);
        Settings s;
        s.shifts = shifts;
        auto settled = pile(box, s, 1, [] { return std::make_unique<SphereTAD>(V(0, 0, 0), 5.0); });
        ASSERT_EQ(settled.size(), 1u);
        const V c = settled[0]->position();
        // The inflow plane is z = 0 and the fall goes in whole voxels.
        if (shifts == 0) {
            EXPECT_DOUBLE_EQ(c.z, std::round(c.z));
        }
        const VG32 labels = labelGrid(box, settled, 6.0);
        EXPECT_TRUE(blockedOneVoxelDown(*settled[0], 1, box, labels, 6.0));
        // The lowest voxel centre it holds is in the layer above the floor.
        int lowest = -1;
        forEachInside(*settled[0], box, 6.0, [&](int, int, int z) { lowest = std::max(lowest, z); });
        EXPECT_EQ(lowest, box.floor() - 1);
    }
}

TEST(TadPile, RefusalsNameTheirCause)
{
    PileBox box(20, 20);
    struct Case
    {
        double radius;
        Settings settings;
        V position;
        const char* error;
    };
    Settings noTrials;
    noTrials.trials = 0;
    Settings ownPlaceWithOverlap;
    ownPlaceWithOverlap.mode = 2;
    ownPlaceWithOverlap.isolation = -1.0;
    Settings givenPoints;
    givenPoints.mode = 3;
    const Case cases[] = {
        {20.0, Settings{}, V(0, 0, 0),
         "Object does not fit in the domain, try larger voxel length or increase the domain size."},
        {0.1, Settings{}, V(0.1, 0.1, 0.1),
         "Object is to small to be piled with the current resolution, try smaller voxel length."},
        {3.0, noTrials, V(0, 0, 0), ""},
        // Already within the last layer above the floor.
        {3.0, ownPlaceWithOverlap, V(10, 10, 17.8), "Initial position of the object is impossible."},
        // The engine holds no start points: none were given.
        {3.0, givenPoints, V(0, 0, 0), "No initial point for pile are given."},
    };
    for (const Case& c : cases) {
        auto pileEngine = engine(box, c.settings);
        QString error;
        bool moved = true;
        EXPECT_FALSE(pileEngine->pileObject(std::make_unique<SphereTAD>(c.position, c.radius), error, moved));
        EXPECT_EQ(error.toStdString(), c.error);
    }
    auto pileEngine = engine(box, Settings{});
    QString error;
    bool moved = true;
    EXPECT_FALSE(pileEngine->pileObject(std::make_unique<FixedSphere>(V(0, 0, 0), 3.0), error, moved));
    EXPECT_EQ(error.toStdString(), "Object type FixedSphere cannot be packed.");

    // Without a floor layer the fall would never end.
    PileBox open(20, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            open.grid.set(x, y, open.floor(), 0);
    Settings straight;
    straight.shifts = 0;
    auto falling = engine(open, straight);
    EXPECT_FALSE(falling->pileObject(std::make_unique<SphereTAD>(V(0, 0, 0), 3.0), error, moved));
    EXPECT_EQ(error.toStdString(), "The object fell through the pile domain: the grid has no floor.");
}

TEST(TadPile, MonodisperseSpheresFormARandomLoosePacking)
{
    // Spheres of 10 voxels in a periodic box six diameters wide, filled to
    // the rim.
    seedRandom(11);
    PileBox box(60, 80);
    const double r = 5.0;
    auto settled = pile(box, Settings{}, 100000, [&] { return std::make_unique<SphereTAD>(V(0, 0, 0), r); });
    ASSERT_GT(settled.size(), 200u);

    const VG32 labels = labelGrid(box, settled, r + 1);
    std::int64_t solid = 0, band = 0;
    // The bulk, away from the ordered layers on the floor and the rough top.
    for (int z = 15; z < box.floor() - 15; ++z)
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x, ++band)
                solid += labels.get(x, y, z) != 0;
    const double fraction = double(solid) / double(band);
    RecordProperty("BulkFraction", std::to_string(fraction));
    std::printf("bulk fraction %.4f of %zu spheres\n", fraction, settled.size());
    EXPECT_GT(fraction, 0.54);
    EXPECT_LT(fraction, 0.62);

    std::int64_t voxels = 0;
    for (std::size_t i = 0; i < settled.size(); ++i) {
        EXPECT_TRUE(blockedOneVoxelDown(*settled[i], unsigned(i + 1), box, labels, r + 1)) << "object " << i;
        forEachInside(*settled[i], box, r + 1, [&](int, int, int z) { voxels += z < box.floor(); });
        EXPECT_GE(settled[i]->position().z + r, 0.0);
        // Nothing reaches above the inflow plane: there the periodic test
        // meets the floor.
        const V c = settled[i]->position();
        for (int z = int(std::floor(c.z - r)) - 1; z < 0; ++z)
            for (int y = int(std::floor(c.y - r)) - 1; y <= int(std::ceil(c.y + r)); ++y)
                for (int x = int(std::floor(c.x - r)) - 1; x <= int(std::ceil(c.x + r)); ++x)
                    EXPECT_FALSE(settled[i]->contains(V(x + 0.5, y + 0.5, z + 0.5))) << "object " << i;
    }
    // Analytic against voxel volume.
    const double analytic = settled.size() * 4.0 / 3.0 * std::numbers::pi * r * r * r;
    EXPECT_NEAR(double(voxels) / analytic, 1.0, 0.02);
}

TEST_F(ThreadCount, LongPointListsGiveTheSameAnswerOnAnyThreadCount)
{
    // Occupied centres of a slab below a sphere, more than the parallel
    // threshold; only the last few lie inside the copy.
    TADOverlapChecker checker;
    std::vector<V> points;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            points.push_back(V(x + 0.5, y + 0.5, 30.5));
    ASSERT_GE(std::int64_t(points.size()), TADOverlapChecker::parallelPointCount);
    const SphereTAD touching(V(79, 79, 28), 2.7), clear(V(40, 40, 20), 2.7);
    for (int threads : {1, 8}) {
        setNumberOfThreads(threads);
        checker.usePoints = true;
        checker.relevantPoints = points;
        std::size_t hit = 0;
        EXPECT_TRUE(checker.overlaps(touching, hit)) << threads;
        ASSERT_LT(hit, points.size());
        EXPECT_TRUE(touching.contains(points[hit])) << threads;
        // The remembered point answers at once; a copy far above is free.
        EXPECT_TRUE(checker.overlaps(touching, hit)) << threads;
        hit = 0;
        EXPECT_FALSE(checker.overlaps(clear, hit)) << threads;
        // A short list is tested alike on the calling thread.
        checker.relevantPoints.assign(points.end() - 200, points.end());
        hit = 0;
        EXPECT_TRUE(checker.overlaps(touching, hit)) << threads;
        EXPECT_TRUE(touching.contains(checker.relevantPoints[hit])) << threads;
    }
}

TEST_F(ThreadCount, SeededPileIsTheSameOnOneAndEightThreads)
{
    std::vector<std::vector<V>> runs;
    for (int threads : {1, 8}) {
        setNumberOfThreads(threads);
        seedRandom(3);
        PileBox box(30, 30);
        Settings s;
        s.rotations = 5;
        s.rotationAngle = 30.0;
        int k = 0;
        auto settled = pile(box, s, 30, [&] {
            // Spheres and ellipsoids: the point test and the turned copies.
            if (k++ % 2 == 0)
                return std::unique_ptr<BaseTAD>(std::make_unique<SphereTAD>(V(0, 0, 0), 3.0));
            return std::unique_ptr<BaseTAD>(
                std::make_unique<EllipsoidTAD>(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), 4.0, 2.5, 2.0));
        });
        ASSERT_EQ(settled.size(), 30u);
        std::vector<V> positions;
        for (const auto& o : settled)
            positions.push_back(o->position());
        runs.push_back(positions);
    }
    for (std::size_t i = 0; i < runs[0].size(); ++i)
        EXPECT_EQ(runs[0][i], runs[1][i]) << "object " << i;
}

TEST(TadPile, FibresTurnIntoPlaceWithoutOverlap)
{
    seedRandom(5);
    PileBox box(30, 30);
    Settings s;
    s.rotations = 10;
    s.rotationAngle = 45.0;
    auto settled = pile(box, s, 20, [] {
        return std::make_unique<FiniteFiberTAD>(V(-6, 0, 0), V(6, 0, 0), 0, 0,
                                                std::make_unique<CircularFiberProfile>(1.5));
    });
    ASSERT_EQ(settled.size(), 20u);
    const VG32 labels = labelGrid(box, settled, 8.0);
    for (std::size_t i = 0; i < settled.size(); ++i)
        forEachInside(*settled[i], box, 8.0, [&](int, int, int z) { EXPECT_LT(z, box.floor()); });
}

TEST(TadPile, StabilityCirclesReachTheFirstRadiusBeyondTheMaximalShift)
{
    // A sphere in a cavity that fits it exactly, cut into a solid tower: every
    // sideways shift up to 10 voxel lengths meets the tower, one of 11 clears
    // it, and the sphere then falls to the floor. Circles are tried up to the
    // first radius that exceeds the maximal shift, so a maximal shift of 10
    // voxel lengths reaches 11 and one of 9 stops at 10.
    const double h = 1e-6;
    const int n = 48, nz = 20, half = 8;
    const V centre(24.5 * h, 24.5 * h, 8.5 * h);
    const double radius = 2.5 * h;
    struct Case
    {
        int maxShift;
        bool escapes;
    };
    for (const Case c : {Case{10, true}, Case{9, false}}) {
        seedRandom(3);
        Domain domain;
        domain.setByVoxelNumber(V(0, 0, 0), n, n, nz, h, {true, true, false});
        VG grid;
        grid.resize(n, n, nz);
        const SphereTAD probe(centre, radius);
        for (int z = 4; z < nz; ++z)
            for (int y = 24 - half; y <= 24 + half; ++y)
                for (int x = 24 - half; x <= 24 + half; ++x)
                    if (!probe.contains(V((x + 0.5) * h, (y + 0.5) * h, (z + 0.5) * h)))
                        grid.set(x, y, z, 1);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                grid.set(x, y, nz - 1, 15);
        std::vector<V> points;
        TadPile pileEngine(domain, grid, 0.0, 0, 0, 0, 89.0, 0.0, 100, 2, points, 2, 0, 1);
        pileEngine.setStabilityCheck(true, 36, c.maxShift * h);
        QString error;
        bool moved = false;
        auto settled = pileEngine.pileObject(std::make_unique<SphereTAD>(centre, radius), error, moved);
        ASSERT_TRUE(settled) << c.maxShift << ": " << error.toStdString();
        const V p = settled->position();
        const double sideways = std::hypot(p.x - centre.x, p.y - centre.y);
        if (c.escapes) {
            EXPECT_NEAR(sideways, 11 * h, 1e-9 * h) << c.maxShift;
            // Resting on the floor layer: its lowest voxel centre at z = 18.5.
            EXPECT_NEAR(p.z, 16.5 * h, 1e-9 * h) << c.maxShift;
        } else {
            EXPECT_NEAR(sideways, 0.0, 1e-9 * h) << c.maxShift;
            EXPECT_NEAR(p.z, centre.z, 1e-9 * h) << c.maxShift;
        }
    }
}

namespace {

// A straight curved fibre along x at y = 15.5, of four segments.
std::unique_ptr<CurvedFiberTAD> chain(double z)
{
    auto fibre = std::make_unique<CurvedFiberTAD>(0, 0, std::make_unique<CircularFiberProfile>(1.5));
    for (int i = 0; i < 4; ++i)
        fibre->addSegment(V(2 + 6.5 * i, 15.5, z), V(2 + 6.5 * (i + 1), 15.5, z));
    return fibre;
}

// Lets the fibre fall from its own place straight onto the pile, deformed or not.
std::unique_ptr<BaseTAD> settleChain(PileBox& box, double z, double shiftAngle, bool deform)
{
    seedRandom(9);
    std::vector<V> points;
    TadPile pileEngine(box.domain, box.grid, 0.0, 0, 0, 0, shiftAngle, 0.0, 1, 2, points, 2, 0, 1);
    pileEngine.setDeformation(deform, 100);
    QString error;
    bool moved = true;
    auto settled = pileEngine.pileObject(chain(z), error, moved);
    EXPECT_TRUE(settled) << error.toStdString();
    EXPECT_FALSE(moved);
    return settled;
}

}  // namespace

TEST(TadPile, DeformationLowersAFibreOnlyIntoFreeSpace)
{
    // Over a ridge across the middle the fibre bends down on both sides, with
    // its segment lengths kept and nothing overlapped.
    PileBox ridge(30, 20);
    for (int z = 12; z < ridge.floor(); ++z)
        for (int y = 0; y < 30; ++y)
            for (int x = 13; x <= 16; ++x)
                ridge.grid.set(x, y, z, 1);
    const auto straight = settleChain(ridge, 5.0, 89.0, false);
    const auto bent = settleChain(ridge, 5.0, 89.0, true);
    ASSERT_TRUE(straight && bent);
    bool ok = true;
    EXPECT_LT(bent->deformationEnergy(ok), straight->deformationEnergy(ok) - 1.0);
    const auto& fibre = dynamic_cast<const CurvedFiberTAD&>(*bent);
    ASSERT_EQ(fibre.numberOfSegments(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(fibre.segment(i).length(), 6.5, 1e-9) << i;
    Voxelizer check(&ridge.grid, nullptr, &ridge.domain, 1);
    check.setOverlapCheck(1);
    EXPECT_TRUE(check.checkOverlap(bent.get()));

    // Lying flat just clear of the floor, every perturbation (straight down,
    // at least half a voxel) meets the floor: the fibre comes back as it lay.
    PileBox flat(30, 20);
    const auto lying = settleChain(flat, 5.0 - 1e-9, 0.0, false);
    const auto kept = settleChain(flat, 5.0 - 1e-9, 0.0, true);
    ASSERT_TRUE(lying && kept);
    const auto before = dynamic_cast<const CurvedFiberTAD&>(*lying).getPoints();
    const auto after = dynamic_cast<const CurvedFiberTAD&>(*kept).getPoints();
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i], after[i]) << i;
}
