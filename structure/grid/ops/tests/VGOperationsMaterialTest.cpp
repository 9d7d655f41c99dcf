/*
 * Checks the operations that change IDs without changing the extents: recolouring, inversion and
 * dilation of a material by a distance. Small grids have counts that can be worked out by hand;
 * random ones are compared with scipy or between one and several threads. Voxels are counted
 * directly as well as through the grid's statistics, so that stale statistics show up. One test
 * listens to the process-wide progress object, which must have no open level before and after each
 * operation.
 */
#include "structure/grid/ops/VGOperations.h"

#include "core/startup/NumberOfThreads.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "structure/grid/distancemap/NewDistanceMap.h"
#include "structure/grid/ops/tests/GridTestSupport.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <functional>

namespace tessaro {
namespace {

using testing::randomVG;
using testing::voxelBytes;

// The voxel sits in the centre with three pores on each side, so the small radii used here do not
// reach the border.
VG isolatedVoxel(int material)
{
    VG g;
    g.resize(7, 7, 7);
    g.set(3, 3, 3, static_cast<unsigned char>(material));
    return g;
}

// Counts by reading each voxel, independently of the stored statistics behind voxelCount.
int countOf(const VG& g, int id)
{
    int n = 0;
    for (int z = 0; z < g.nz(); ++z)
        for (int y = 0; y < g.ny(); ++y)
            for (int x = 0; x < g.nx(); ++x)
                n += g.get(x, y, z) == id;
    return n;
}

TEST(VGOperationsMaterialTest, RecolouringChangesSwapsAndSetsIds)
{
    VGOperations ops(true);
    VG g;
    g.resize(5, 3, 2);
    ASSERT_TRUE(ops.changeColor(&g, 0, 4));
    EXPECT_EQ(countOf(g, 4), 30);
    EXPECT_EQ(g.voxelCount(4), 30u);

    const VG original = randomVG(9, 4, 3, 3, 21);
    VG s(original);
    ASSERT_TRUE(ops.swapColors(&s, 1, 2));
    for (int x = 0; x < 9; ++x) {
        const int before = original.get(x, 1, 1), after = s.get(x, 1, 1);
        EXPECT_EQ(after, before == 1 ? 2 : before == 2 ? 1 : before);
    }
    ASSERT_TRUE(ops.swapColors(&s, 1, 2));
    EXPECT_EQ(s.dataHash(), original.dataHash());

    ASSERT_TRUE(ops.setSolidMaterial(&s, 7));
    // The second swap has restored the original, so its solid IDs 1, 2 and 3 must all have become
    // 7 while the pores stay.
    EXPECT_EQ(countOf(s, 7), countOf(original, 1) + countOf(original, 2) + countOf(original, 3));
    EXPECT_EQ(countOf(s, 0), countOf(original, 0));
}

// The statistics pass is the last step of the operation's own progress
// level: the level is still open below it, and the grid's counts are current.
TEST(VGOperationsMaterialTest, StatisticsPassRunsInsideTheOperationsProgressLevel)
{
    struct Case {
        const char* title;
        std::function<bool(VGOperations&, VG&)> run;
    };
    const Case cases[] = {
        {"Changing colors", [](VGOperations& ops, VG& g) { return ops.changeColor(&g, 1, 3); }},
        {"Swapping colors", [](VGOperations& ops, VG& g) { return ops.swapColors(&g, 1, 2); }},
        {"Changing colors", [](VGOperations& ops, VG& g) { return ops.setSolidMaterial(&g, 5); }},
        {"Dilating...", [](VGOperations& ops, VG& g) { return ops.dilateByRadius(&g, 1.0, 2); }},
    };
    ProgressData& progress = ProgressData::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_EQ(progress.levelCount(), 0);
        // randomVG gathers statistics itself. It runs before the signal is connected, so that pass
        // is not recorded.
        VG g = randomVG(6, 5, 4, 2, 3);
        QStringList below;
        // At each change with the statistics level on top, the title of the level beneath is
        // noted. The lambda refers to the local list, so the connection must not outlive this
        // round of the loop.
        const auto connection = QObject::connect(&progress, &ProgressData::changed, [&] {
            const int n = progress.levelCount();
            if (n > 0 && progress.level(n - 1).title == QStringLiteral("Gathering statistics"))
                below << (n > 1 ? progress.level(n - 2).title : QStringLiteral("<none>"));
        });
        VGOperations ops(true);
        const bool done = c.run(ops, g);
        // Disconnected before the first ASSERT, which may leave the function and destroy the list.
        QObject::disconnect(connection);
        ASSERT_TRUE(done);
        // Without a recorded pass the loop below would check nothing and succeed.
        ASSERT_FALSE(below.isEmpty());
        for (const QString& title : below)
            EXPECT_EQ(title.toStdString(), c.title);
        EXPECT_EQ(progress.levelCount(), 0);
    }
}

TEST(VGOperationsMaterialTest, InvertExchangesPoreAndSolidInEveryByte)
{
    VG g;
    g.resize(3, 1, 1);
    g.set(0, 0, 0, 2);
    VGOperations ops(true);
    ASSERT_TRUE(ops.invert(&g));
    // Any solid ID becomes 0, whatever its value, and pores become 1.
    EXPECT_EQ(g.get(0, 0, 0), 0);
    EXPECT_EQ(g.get(1, 0, 0), 1);
    EXPECT_EQ(g.get(2, 0, 0), 1);
    EXPECT_EQ(g.data()[g.byteCount() - 1], 0x11);  // padding too
    // The padding half of the last byte is 1 as well but is no voxel, so the count stays at 2.
    EXPECT_EQ(g.voxelCount(1), 2u);
}

TEST(VGOperationsMaterialTest, RadiusOneAddsFaceNeighboursAndOneAndAHalfEdgeNeighbours)
{
    VGOperations ops(true);
    VG g = isolatedVoxel(2);
    ASSERT_TRUE(ops.dilateByRadius(&g, 1.0, 2));
    // The voxel itself and its 6 face neighbours; an edge neighbour has squared distance 2 and
    // stays out.
    EXPECT_EQ(countOf(g, 2), 7);
    EXPECT_EQ(g.get(4, 3, 3), 2);
    EXPECT_EQ(g.get(4, 4, 3), 0);
    EXPECT_EQ(g.voxelCount(2), 7u);

    VG h = isolatedVoxel(2);
    ASSERT_TRUE(ops.dilateByRadius(&h, 1.5, 2));
    // The 12 edge neighbours join: 1 + 6 + 12 = 19.
    EXPECT_EQ(countOf(h, 2), 19);  // floor(2.25) = 2: edges, not corners
    EXPECT_EQ(h.get(4, 4, 4), 0);
}

TEST(VGOperationsMaterialTest, DilationByRadiusEqualsScipysExactTransform)
{
    if (!testing::hasPythonModule("scipy.ndimage"))
        GTEST_SKIP() << "scipy is not available to " << TESSARO_PYTHON;
    // Sparse material 3 among other IDs; radii on and off integer squares.
    VG original = randomVG(21, 16, 13, 2, 4);
    std::mt19937 rng(6);
    // Positions may coincide, so there are at most 12 such voxels. The reference is computed from
    // this same grid, so the test does not depend on where they fall.
    for (int i = 0; i < 12; ++i)
        original.set(int(rng() % 21), int(rng() % 16), int(rng() % 13), 3);
    for (const double r : {0.5, 1.0, 2.0, 2.2, 3.0, 3.7}) {
        SCOPED_TRACE(r);
        // 17 significant digits carry a double through text without loss, so both sides use the
        // same radius.
        const auto expected = testing::referenceResult(
            original, {QStringLiteral("dilate"), QStringLiteral("3"), QString::number(r, 'g', 17)});
        ASSERT_TRUE(expected);
        VGOperations ops(false);
        // Each radius starts from a fresh copy; otherwise the dilations would add up.
        VG g(original);
        ASSERT_TRUE(ops.dilateByRadius(&g, r, 3));
        EXPECT_EQ(voxelBytes(g), *expected);
    }
}

TEST(VGOperationsMaterialTest, DilationGivesTheSameGridOnOneAndManyThreads)
{
    const VG original = randomVG(17, 11, 29, 6, 12);
    VGOperations ops(false);
    // Both thread settings are changed together, since either may govern a part of the work. They
    // are global and are set back below.
    setNumberOfThreads(1);
    omp_set_num_threads(1);
    VG one(original);
    ASSERT_TRUE(ops.dilateByRadius(&one, 2.5, 5));
    setNumberOfThreads(6);
    omp_set_num_threads(6);
    VG many(original);
    ASSERT_TRUE(ops.dilateByRadius(&many, 2.5, 5));
    setNumberOfThreads(1);
    omp_set_num_threads(omp_get_num_procs());
    EXPECT_EQ(many.dataHash(), one.dataHash());
    // Makes sure that the dilation added voxels; two unchanged grids would have equal hashes too.
    EXPECT_GT(countOf(one, 5), countOf(original, 5));
}

TEST(VGOperationsMaterialTest, DilationWithoutTheMaterialOrWithAForeignMapChangesNothing)
{
    VGOperations ops(false);
    VG g = randomVG(6, 5, 4, 2, 1);
    const std::uint32_t hash = g.dataHash();
    // No voxel of 9: even a huge radius must not turn the grid into 9.
    EXPECT_TRUE(ops.dilateByRadius(&g, 1e6, 9));
    EXPECT_EQ(g.dataHash(), hash);

    NewDistanceMap<unsigned char> map(2);
    const VG other = randomVG(3, 3, 3, 1, 2);
    ASSERT_TRUE(map.compute(&other, {false, false, false}, Equals<unsigned char>(1)));
    // The map was computed for a 3 x 3 x 3 grid and cannot describe distances in this 6 x 5 x 4
    // one.
    EXPECT_FALSE(ops.dilateByRadius(&g, 2.0, 1, &map));
    EXPECT_EQ(g.dataHash(), hash);
    EXPECT_FALSE(ops.dilateByRadius(nullptr, 2.0, 1));

    // This overload takes the squared distance, so 1e12 corresponds to the radius 1e6 above.
    ops.dilate({false, false, false}, &g, 9, 1e12, -1, false, 0);
    EXPECT_EQ(g.dataHash(), hash);
}

TEST(VGOperationsMaterialTest, DilateRestrictsToOneIdAndWrapsPeriodicAxes)
{
    VG g;
    g.resize(8, 3, 3);
    g.set(0, 1, 1, 1);
    g.set(1, 1, 1, 2);
    g.set(7, 0, 1, 2);
    VGOperations ops(false);
    VG restricted(g);
    // With the restriction on and 0 as its ID, only pores within squared distance 4 of material 1
    // become 4.
    ops.dilate({false, false, false}, &restricted, 1, 4.0, 4, true, 0);
    EXPECT_EQ(restricted.get(1, 1, 1), 2);  // not pore: kept
    EXPECT_EQ(restricted.get(0, 0, 1), 4);
    EXPECT_EQ(restricted.get(2, 1, 1), 4);  // squared distance 4
    EXPECT_EQ(restricted.get(3, 1, 1), 0);
    EXPECT_EQ(restricted.get(0, 1, 1), 1);  // the material itself stays
    EXPECT_EQ(restricted.get(7, 1, 1), 0);  // no wrap without periodicity

    VG periodic(g);
    // With -1 as the new ID the added voxels take the ID of the material, here 1.
    ops.dilate({true, false, false}, &periodic, 1, 1.0, -1, false, 0);
    EXPECT_EQ(periodic.get(7, 1, 1), 1);  // across the x boundary
    EXPECT_EQ(periodic.get(1, 1, 1), 1);  // unrestricted: overwrites 2
    // Across the boundary it is one step away in x and one in y, 1 + 1 = 2, beyond the limit of 1.
    EXPECT_EQ(periodic.get(7, 0, 1), 2);  // squared distance 2
}

}  // namespace
}  // namespace tessaro
