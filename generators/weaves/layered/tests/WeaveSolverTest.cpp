#include "generators/weaves/layered/WeaveSolver.h"

#include "generators/weaves/layered/BindingModel.h"
#include "generators/weaves/layered/GeneratorModel.h"
#include "generators/weaves/layered/ModelBase.h"
#include "generators/weaves/layered/tests/WeaveExamples.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/objects/BaseTAD.h"
#include "core/settings/SettingsMap.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "structure/objects/VectorOps.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro::Textavo::NewWeave {
namespace {

using V3 = Vec3<double>;

void expectNear(const V3& a, const V3& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(WeaveSolverTest, SegmentPenetrationCases)
{
    const V3 a(0, 0, 0);
    const V3 b(1, 0, 0);
    const struct
    {
        V3 p;
        double d;
        V3 push;
    } cases[] = {
        {{0.5, 0.25, 0}, 1.0, {0, 0.75, 0}},      // inside: to distance d
        {{0.0, 0, 0.5}, 1.0, {0, 0, 0.5}},        // foot on the segment's end counts
        {{1.5, 0.1, 0}, 1.0, {0, 0, 0}},          // foot beyond the end
        {{0.5, 1.0, 0}, 1.0, {0, 0, 0}},          // exactly at the contact distance
        {{0.5, 2.0, 0}, 1.0, {0, 0, 0}},          // farther
        {{0.5, 0, 0}, 1.0, {0, 0, 0}},            // on the axis: no direction
    };
    for (const auto& c : cases)
        expectNear(segmentPenetration(a, b, c.p, c.d), c.push);
    expectNear(segmentPenetration(a, a, V3(0, 0.5, 0), 1.0), V3());
}

TEST(WeaveSolverTest, ProjectsOntoTheLine)
{
    expectNear(WeaveSolver::projectOntoLine(V3(0, 0, 0), V3(2, 2, 0), V3(2, 0, 1)), V3(1, 1, 0));
    expectNear(WeaveSolver::projectOntoLine(V3(0, 0, 0), V3(1, 0, 0), V3(3, 0, 0)), V3(3, 0, 0));
    expectNear(WeaveSolver::projectOntoLine(V3(1, 1, 1), V3(1, 1, 1), V3(0, 2, 0)), V3(0, 2, 0));
}

class PlainWeaveSolver : public ::testing::Test
{
protected:
    void SetUp() override { examples::plainWeave(model); }
    BindingModel model;
};

TEST_F(PlainWeaveSolver, BuildsThreadsFromTheModel)
{
    WeaveSolver solver(model);
    const auto& t = solver.threads();
    ASSERT_EQ(t.size(), 4u);
    const double rs = 1.0 / 1500.0;
    const double ss = 1.0 / 2000.0;
    EXPECT_DOUBLE_EQ(solver.cellLengthX(), 2 * ss);
    EXPECT_DOUBLE_EQ(solver.cellLengthY(), 2 * rs);
    // Levels 0 and 0.6 mm; the weft layer midway, each thread offset by
    // 0.001 spacing per thread built before it.
    ASSERT_EQ(t[1].pts.size(), 1u);
    EXPECT_EQ(t[1].kind, 0);
    EXPECT_EQ(t[1].row, 1);
    expectNear(t[1].pts[0], V3(0, rs + 0.001 * rs, 3e-4 + 0.001 * rs));
    EXPECT_DOUBLE_EQ(t[1].radius, 2e-4);
    // Warp 0 (thread 2) passes row 0 at level 0 and row 1 at level 1, where
    // it changes level at the y of the weft it wraps.
    EXPECT_EQ(t[2].kind, 1);
    EXPECT_EQ(t[2].materialNumber, 4);
    ASSERT_EQ(t[2].pts.size(), 2u);
    expectNear(t[2].pts[0], V3(0.002 * ss, 0, 0.002 * rs));
    expectNear(t[2].pts[1], V3(0.002 * ss, rs, 6e-4 + 0.002 * rs));
    ASSERT_EQ(t[2].crossings.size(), 2u);
    EXPECT_EQ(t[2].crossings[0].weft, &t[0]);
    EXPECT_EQ(t[2].crossings[1].weft, &t[1]);
}

TEST_F(PlainWeaveSolver, CrimpFactorSharesThePush)
{
    for (double crimp : {1.0, -1.0, 0.0}) {
        GlobalSettings g = model.getGlobalSettings();
        g.crimpFactor = crimp;
        model.setGlobalSettings(g);
        WeaveSolver solver(model);
        // Resample so that every thread has segments, then push once.
        for (auto& t : solver.mutableThreads())
            solver.refineThread(t, 5e-5);
        const auto before = solver.threads();
        solver.removeCollisions(0.6);
        bool weftMoved = false;
        bool warpMoved = false;
        for (std::size_t i = 0; i < before.size(); ++i) {
            const bool moved = !(before[i].pts == solver.threads()[i].pts);
            (before[i].kind == 0 ? weftMoved : warpMoved) |= moved;
        }
        EXPECT_EQ(weftMoved, crimp != 1.0) << crimp;
        EXPECT_EQ(warpMoved, crimp != -1.0) << crimp;
    }
}

// Two crossings far apart in z, so that only the threads of each pair touch:
// in the first a warp point sits over the interior of a weft segment, in the
// second a weft point under the interior of a warp segment, each 0.1 of the
// contact distance too close. A point moves by its thread's share of the
// push times the step 0.6.
TEST_F(PlainWeaveSolver, CollisionPushIsThePenetrationTimesTheThreadsShare)
{
    using namespace vecops;
    for (double crimp : {1.0, -1.0, 0.0}) {
        SCOPED_TRACE(crimp);
        GlobalSettings g = model.getGlobalSettings();
        g.crimpFactor = crimp;
        model.setGlobalSettings(g);
        WeaveSolver solver(model);
        auto& t = solver.mutableThreads();
        ASSERT_EQ(t.size(), 4u);
        ASSERT_EQ(t[0].kind, 0);
        ASSERT_EQ(t[2].kind, 1);
        const double lx = solver.cellLengthX();
        const double ly = solver.cellLengthY();
        const double d = t[0].effectiveRadius + t[2].effectiveRadius;
        const double zw = 0.9 * d;
        const double Z = 0.01;
        t[0].pts = {V3(0, 0, 0), V3(lx / 2, 0, 0)};
        t[2].pts = {V3(lx / 4, 0, zw), V3(lx / 4, ly / 2, zw)};
        t[1].pts = {V3(lx / 4, ly / 4, Z), V3(3 * lx / 4, ly / 4, Z)};
        t[3].pts = {V3(lx / 4, 0, Z + zw), V3(lx / 4, ly / 2, Z + zw)};
        const auto before = solver.threads();
        solver.removeCollisions(0.6);
        const double warpShare = (crimp + 1.0) * 0.5;
        const double delta = d - zw;
        // The pushed points, straight along z.
        expectNear(t[2].pts[0], before[2].pts[0] + V3(0, 0, 0.6 * warpShare * delta), 1e-15);
        expectNear(t[1].pts[0], before[1].pts[0] - V3(0, 0, 0.6 * (1.0 - warpShare) * delta), 1e-15);
        // Nothing else moves.
        for (const auto& [thread, point] : {std::pair{0, 0}, {0, 1}, {2, 1}, {1, 1}, {3, 0}, {3, 1}}) {
            const std::size_t i = std::size_t(thread);
            const std::size_t k = std::size_t(point);
            EXPECT_TRUE(t[i].pts[k] == before[i].pts[k]) << thread << " " << point;
        }
    }
}

// The loop stops after the iteration in which the cancel flag was set and
// still stores the threads as they stand; without iterations the result is
// the start geometry.
TEST_F(PlainWeaveSolver, CancelledOrIdleSolveStoresTheThreadsAsTheyStand)
{
    const struct
    {
        std::uint64_t iterations;
        int cancelAtSnapshot;  // 0: never
        std::uint64_t expectedIterations;
    } cases[] = {{10, 3, 3}, {0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iterations);
        WeaveSolver reference(model);
        SolverSettings s;
        s.numIterations = c.expectedIterations;
        if (c.expectedIterations > 0)
            reference.solve(s, nullptr);
        s.numIterations = c.iterations;
        s.writeDebugOutput = 1.0;
        int snapshots = 0;
        WeaveSolver solver(model);
        solver.solve(s, [&](V3, std::vector<std::unique_ptr<BaseTAD>>, std::vector<int>) {
            if (++snapshots == c.cancelAtSnapshot)
                ProgressData::instance().requestCancel();
        });
        EXPECT_EQ(snapshots, int(c.expectedIterations));
        EXPECT_EQ(ProgressData::instance().levelCount(), 0);
        ASSERT_NE(solver.lastResult(), nullptr);
        ASSERT_EQ(solver.threads().size(), reference.threads().size());
        for (std::size_t i = 0; i < solver.threads().size(); ++i)
            EXPECT_TRUE(solver.threads()[i].pts == reference.threads()[i].pts) << i;
        std::size_t objects = 0;
        for (const auto& list : solver.lastResult()->objects)
            objects += list.size();
        EXPECT_GT(objects, 0u);
    }
}

TEST_F(PlainWeaveSolver, ResamplingSteps)
{
    WeaveSolver solver(model);
    WeaveSolver::Thread weft = solver.threads()[0];
    const double lx = solver.cellLengthX();
    // The single start point's closing segment (Lx) is halved per call.
    solver.refineThread(weft, lx / 3);
    ASSERT_EQ(weft.pts.size(), 2u);
    EXPECT_DOUBLE_EQ(weft.pts[1].x, lx / 2);
    solver.refineThread(weft, lx / 3);
    EXPECT_EQ(weft.pts.size(), 4u);

    // A run 0.5 apart with limit 0.8 keeps only its first point, although
    // later points of the run lie farther than 0.8 from it.
    WeaveSolver::Thread t = weft;
    const double r = 1e-5;
    t.pts = {V3(0, 0, 0), V3(0.5 * r, 0, 0), V3(r, 0, 0), V3(1.5 * r, 0, 0), V3(lx / 2, 0, 0)};
    solver.thinThread(t, 0.8 * r);
    ASSERT_EQ(t.pts.size(), 2u);
    EXPECT_EQ(t.pts[1].x, lx / 2);
    // Thinning never leaves a thread without points.
    t.pts = {V3(0, 0, 0)};
    solver.thinThread(t, 2 * lx);
    EXPECT_EQ(t.pts.size(), 1u);
    solver.straightenThread(t, 0.2, 1.0);
    EXPECT_EQ(t.pts.size(), 1u);
}

// Two upright guides of height 2 r per crossing, 2.01 r either side of the
// warp's built x brought into the cell, at the weft's y brought into the
// cell and the height of the warp's point nearest that y; a warp point
// pushed 0.05 r sideways at a crossing comes back to 0.01 r off its x.
TEST_F(PlainWeaveSolver, GuideCylindersHoldTheWarpsAtTheirCrossings)
{
    WeaveSolver solver(model);
    auto& t = solver.mutableThreads();
    const double lx = solver.cellLengthX();
    const double ly = solver.cellLengthY();
    EXPECT_TRUE(getVirtualCylinders(t[0], lx, ly).empty());

    WeaveSolver::Thread& warp = t[2];
    const double r = warp.radius;
    ASSERT_EQ(warp.crossings.size(), 2u);
    const double b = warp.crossings[0].x;
    const double a = t[0].pts[0].y;
    const double zc = warp.pts[0].z;
    // One period off in x and y: the same guides.
    warp.crossings[0].x -= lx;
    t[0].pts[0].y += ly;
    const auto cylinders = getVirtualCylinders(warp, lx, ly);
    ASSERT_EQ(cylinders.size(), 4u);
    expectNear(cylinders[0].p1, V3(b + 2.01 * r, a, zc - r), 1e-15);
    expectNear(cylinders[0].p2, V3(b + 2.01 * r, a, zc + r), 1e-15);
    expectNear(cylinders[1].p1, V3(b - 2.01 * r, a, zc - r), 1e-15);
    expectNear(cylinders[1].p2, V3(b - 2.01 * r, a, zc + r), 1e-15);
    EXPECT_EQ(cylinders[0].radius, r);
    // The second crossing's guides stand at the second weft's y, at the
    // height of the warp's second point.
    EXPECT_NEAR(cylinders[2].p1.y, t[1].pts[0].y, 1e-15);
    EXPECT_NEAR(cylinders[2].p1.z, warp.pts[1].z - r, 1e-15);

    warp.crossings[0].x = b;
    t[0].pts[0].y = a;
    warp.pts[0].x = b + 0.05 * r;
    warp.pts[0].y = a;
    solver.fixLateralWarpShift(1.0);
    EXPECT_NEAR(warp.pts[0].x, b + 0.01 * r, 1e-12 * r);
}

TEST_F(PlainWeaveSolver, ShiftsOnlyThreadsWhollyOutsideTheCell)
{
    WeaveSolver solver(model);
    auto& t = solver.mutableThreads();
    const double lx = solver.cellLengthX();
    t[2].pts = {V3(-1e-5, 0, 0), V3(-2e-5, 1e-4, 0)};
    t[3].pts = {V3(-1e-5, 0, 0), V3(1e-5, 1e-4, 0)};
    solver.shiftIntoCell();
    EXPECT_DOUBLE_EQ(t[2].pts[0].x, lx - 1e-5);
    EXPECT_DOUBLE_EQ(t[3].pts[0].x, -1e-5);
}

TEST_F(PlainWeaveSolver, OutputRepeatsTheCell)
{
    GlobalSettings g = model.getGlobalSettings();
    g.cellsInWeftDir = 3;
    g.cellsInWarpDir = 2;
    model.setGlobalSettings(g);
    SolverSettings s;
    s.numIterations = 0;
    WeaveSolver solver(model);
    solver.solve(s, nullptr);
    const auto result = solver.lastResult();
    ASSERT_TRUE(result);
    // Two wefts (ID 1) twice along y, two warps (ID 5) three times along x.
    EXPECT_EQ(result->objects[1].size(), 4u);
    EXPECT_EQ(result->objects[5].size(), 6u);
    EXPECT_TRUE(result->objects[0].empty());
    const double lx = solver.cellLengthX();
    const double ly = solver.cellLengthY();
    const auto* weft = dynamic_cast<const GeneralFiberTAD*>(result->objects[1][0].get());
    ASSERT_NE(weft, nullptr);
    // The unrefined weft: its point, its three images and the end piece
    // past the closing point by a tenth of the last segment.
    const auto pts = weft->getPoints();
    ASSERT_EQ(pts.size(), 5u);
    EXPECT_NEAR(pts[3].x, 3 * lx, 1e-15);
    EXPECT_NEAR(pts[4].x, 3 * lx + 0.1 * lx, 1e-15);
    const auto* copy = dynamic_cast<const GeneralFiberTAD*>(result->objects[1][1].get());
    EXPECT_NEAR(copy->getPoints()[0].y - pts[0].y, ly, 1e-15);
    const auto* warp = dynamic_cast<const GeneralFiberTAD*>(result->objects[5][2].get());
    EXPECT_NEAR(warp->getPoints()[0].x - dynamic_cast<const GeneralFiberTAD*>(result->objects[5][0].get())->getPoints()[0].x,
                2 * lx, 1e-15);
    // Both end faces parallel, normal to the mean of the first and the last
    // thread direction (the end piece past the closing point not counted).
    {
        using namespace vecops;
        const auto w = warp->getPoints();
        // The warp runs through the two periods along y: its points twice,
        // the closing point one repeated length on, then the end piece.
        const std::vector<V3>& own = solver.threads()[2].pts;
        ASSERT_EQ(w.size(), 2 * own.size() + 2);
        const V3 closing = w[w.size() - 2];
        expectNear(closing, w[0] + V3(0, 2 * ly, 0));
        expectNear(w.back(), closing + (closing - w[w.size() - 3]) * 0.1);
        ASSERT_GE(w.size(), 4u);
        const V3 first = normalized(w[1] - w[0]), last = normalized(w[w.size() - 2] - w[w.size() - 3]);
        ASSERT_GT(std::fabs(first.z - last.z) + std::fabs(first.z), 0.0);
        SettingsMap keys;
        ASSERT_TRUE(warp->writeToMap(keys));
        const V3 start = keys.getVec3("CuttingPlane1"), end = keys.getVec3("CuttingPlane2");
        expectNear(normalized(end), normalized((first + last) * 0.5));
        expectNear(normalized(start), normalized((first + last) * -0.5));
    }
    // Highest thread centre (warp 1 at level 1) plus its radius.
    const double top = solver.threads()[3].pts[0].z + 1e-4;
    EXPECT_DOUBLE_EQ(result->zMax, std::max(top, solver.threads()[2].pts[1].z + 1e-4));
    EXPECT_DOUBLE_EQ(solver.domainExtent().z, result->zMax);
    EXPECT_DOUBLE_EQ(solver.domainExtent().x, 3 * lx);
}

// Each snapshot is taken before its iteration's steps: the first shows the
// start geometry. The objects come flattened by ID, each with its ID.
TEST_F(PlainWeaveSolver, SnapshotsHandOverObjectsInIdOrder)
{
    model.getWarpModel()->setThreadType(1, examples::roundThread(2e-4));
    model.getWarpModel()->getSequence()->setShotMaterial(0, 1);
    model.getWarpModel()->getSequence()->setShotMaterial(1, 1);
    SolverSettings s;
    s.numIterations = 2;
    s.writeDebugOutput = 1.0;
    WeaveSolver solver(model);
    const V3 start = solver.domainExtent(*solver.makeTADObjects());
    std::vector<V3> extents;
    std::vector<std::vector<int>> idLists;
    solver.solve(s, [&](V3 extent, std::vector<std::unique_ptr<BaseTAD>> objects, std::vector<int> ids) {
        ASSERT_EQ(objects.size(), ids.size());
        for (const auto& o : objects)
            EXPECT_NE(dynamic_cast<const GeneralFiberTAD*>(o.get()), nullptr);
        extents.push_back(extent);
        idLists.push_back(std::move(ids));
    });
    ASSERT_EQ(idLists.size(), 2u);
    for (const auto& ids : idLists)
        EXPECT_EQ(ids, (std::vector<int>{1, 1, 6, 6}));
    expectNear(extents[0], start, 0.0);
    EXPECT_EQ(solver.lastResult()->objects[6].size(), 2u);

    // Without the debug flag no snapshot is taken.
    s.writeDebugOutput = 0.0;
    int calls = 0;
    WeaveSolver quiet(model);
    quiet.solve(s, [&](V3, std::vector<std::unique_ptr<BaseTAD>>, std::vector<int>) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST_F(PlainWeaveSolver, GeneratorModelPlacesTheFabricBetweenTheMargins)
{
    GlobalSettings g = model.getGlobalSettings();
    g.inlet = 1e-4;
    g.outlet = 3e-4;
    model.setGlobalSettings(g);
    SolverSettings s;
    s.numIterations = 5;
    model.setSolverSettings(s);
    WeaveSolver reference(model);
    reference.solve(s, nullptr);
    const double thickness = reference.lastResult()->zMax - reference.lastResult()->zMin;

    GeneratorModel generator(model, nullptr);
    EXPECT_DOUBLE_EQ(generator.result().zMin, 1e-4);
    EXPECT_NEAR(generator.domainSize().z, 1e-4 + thickness + 3e-4, 1e-15);
    // The lowest thread surface, without the end pieces past the cell.
    double lowest = 1.0;
    for (int id : {1, 5}) {
        const double r = id == 1 ? 2e-4 : 1e-4;
        for (BaseTAD* o : generator.objectsOfMaterial(id)) {
            const auto pts = dynamic_cast<GeneralFiberTAD*>(o)->getPoints();
            for (std::size_t k = 0; k + 1 < pts.size(); ++k)
                lowest = std::min(lowest, pts[k].z - r);
        }
    }
    EXPECT_NEAR(lowest, 1e-4, 1e-12);
    EXPECT_TRUE(generator.objectsOfMaterial(0).empty());

    // A sideways move shifts the objects only; a z move also shifts the range.
    auto* fibre = dynamic_cast<GeneralFiberTAD*>(generator.objectsOfMaterial(1).front());
    const auto before = fibre->getPoints();
    const double zMax = generator.result().zMax;
    generator.translate(Vec3<double>(1e-5, -2e-5, 0));
    EXPECT_DOUBLE_EQ(generator.result().zMin, 1e-4);
    EXPECT_DOUBLE_EQ(generator.result().zMax, zMax);
    generator.translate(Vec3<double>(0, 0, 5e-6));
    EXPECT_DOUBLE_EQ(generator.result().zMin, 1e-4 + 5e-6);
    EXPECT_DOUBLE_EQ(generator.result().zMax, zMax + 5e-6);
    const auto after = fibre->getPoints();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t k = 0; k < before.size(); ++k) {
        EXPECT_NEAR(after[k].x - before[k].x, 1e-5, 1e-15) << k;
        EXPECT_NEAR(after[k].y - before[k].y, -2e-5, 1e-15) << k;
        EXPECT_NEAR(after[k].z - before[k].z, 5e-6, 1e-15) << k;
    }
}

TEST(WeaveSolverTest, SameBitsForAnyThreadCount)
{
    BindingModel model;
    examples::dialogExample(model);
    SolverSettings s;
    s.numIterations = 12;
    std::vector<std::vector<WeaveSolver::Thread>> runs;
    for (int threads : {1, 8}) {
        WeaveSolver solver(model);
        solver.setThreadCount(threads);
        solver.solve(s, nullptr);
        runs.push_back(solver.threads());
    }
    ASSERT_EQ(runs[0].size(), 36u);
    for (std::size_t i = 0; i < runs[0].size(); ++i) {
        ASSERT_EQ(runs[0][i].pts.size(), runs[1][i].pts.size()) << i;
        for (std::size_t k = 0; k < runs[0][i].pts.size(); ++k)
            ASSERT_TRUE(runs[0][i].pts[k] == runs[1][i].pts[k]) << i << " " << k;
    }
}

}  // namespace
}  // namespace tessaro::Textavo::NewWeave

namespace tessaro::Textavo::NewWeave {
namespace {

// A repeat count of 0 would leave the output threads a single point each.
TEST(WeaveSolverTest, RefusesZeroUnitCells)
{
    BindingModel model;
    examples::plainWeave(model);
    GlobalSettings g = model.getGlobalSettings();
    g.cellsInWarpDir = 0;
    model.setGlobalSettings(g);
    EXPECT_THROW(WeaveSolver{model}, std::logic_error);
}

// A shot of a slot whose thread type was never given a width (the default 0)
// would refine its segments without end; the run is refused instead, and
// without iterations there is nothing to refine.
TEST(WeaveSolverTest, ZeroThreadWidthIsRefusedBeforeRefining)
{
    BindingModel model;
    examples::plainWeave(model);
    model.getWarpModel()->setThreadType(0, examples::roundThread(0.0));
    SolverSettings s;
    s.numIterations = 3;
    WeaveSolver solver(model);
    EXPECT_EQ(examples::errorText([&] { solver.solve(s, nullptr); }),
              "WeaveSolver::solve(): every thread needs a positive width!");
    s.numIterations = 0;
    WeaveSolver idle(model);
    EXPECT_EQ(examples::errorText([&] { idle.solve(s, nullptr); }), "");
}

}  // namespace
}  // namespace tessaro::Textavo::NewWeave
