/*
 * Checks the operations that move voxels or change the extents of a grid: extension, crop,
 * embedding, flips, axis permutations and box copies. Small grids are compared with values written
 * out by hand, larger random ones with an independent statement of where each voxel belongs,
 * either a coordinate mapping or the result of numpy's pad. Apart from the copies, the operations
 * change the grid in place, so a test keeps an original or computes the expected result
 * beforehand. Thread count and log callbacks are process-wide and are put back after use.
 */
#include "structure/grid/ops/VGOperations.h"

#include "core/startup/NumberOfThreads.h"
#include "structure/grid/VG8.h"
#include "structure/grid/ops/GridCopy.h"
#include "structure/grid/ops/tests/GridTestSupport.h"

#include "core/TSUtilityLib/Logger.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <vector>

namespace tessaro {
namespace {

using testing::randomVG;
using testing::voxelBytes;

std::vector<int> alongX(const VG& g)
{
    std::vector<int> out;
    for (int x = 0; x < g.nx(); ++x)
        out.push_back(g.get(x, 0, 0));
    return out;
}

// Each ID equals its x, so a row read after an operation shows directly which old voxel went
// where.
VG axisOf4()
{
    VG g;
    g.resize(4, 1, 1);
    for (int x = 0; x < 4; ++x)
        g.set(x, 0, 0, static_cast<unsigned char>(x));
    return g;
}

TEST(VGOperationsGeometryTest, ExtensionsContinueAnAxisPeriodicallyAndMirrored)
{
    VGOperations ops(false);
    VG periodic = axisOf4();
    ASSERT_TRUE(ops.extendPeriodically(&periodic, 2, 2, 0, 0, 0, 0));
    // New x takes the old voxel (x - 2) mod 4: x = 0 gives -2 mod 4 = 2, and x = 6 gives 4 mod 4 =
    // 0.
    EXPECT_EQ(alongX(periodic), (std::vector<int>{2, 3, 0, 1, 2, 3, 0, 1}));

    VG mirrored = axisOf4();
    ASSERT_TRUE(ops.extendMirrored(&mirrored, 2, 2, 0, 0, 0, 0));
    // The border voxel is repeated by the reflection: old coordinates -1 and -2 read 0 and 1,
    // while 4 and 5 read 3 and 2.
    EXPECT_EQ(alongX(mirrored), (std::vector<int>{1, 0, 0, 1, 2, 3, 3, 2}));

    // Margins beyond one period keep reflecting: d = -n - 1 maps to n - 1.
    VG wide = axisOf4();
    ASSERT_TRUE(ops.extendMirrored(&wide, 5, 5, 0, 0, 0, 0));
    // The reflected pattern repeats after 2 * 4 = 8 voxels, so the last entry, old coordinate 8,
    // reads 0 again.
    EXPECT_EQ(alongX(wide), (std::vector<int>{3, 3, 2, 1, 0, 0, 1, 2, 3, 3, 2, 1, 0, 0}));
}

// One comparison with numpy. The mode is handed to the script as it stands, and the margins come
// in the order low x, high x, low y, high y, low z, high z.
struct PadCase {
    const char* mode;
    int margins[6];
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of PadCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const PadCase& c, std::ostream* os)
{
    *os << c.mode;
    for (int m : c.margins)
        *os << ' ' << m;
}

class VGOperationsPadTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(VGOperationsPadTest, ExtensionEqualsNumpyPad)
{
    if (!testing::hasPythonModule("numpy"))
        GTEST_SKIP() << "numpy is not available to " << TESSARO_PYTHON;
    const PadCase& c = GetParam();
    const int* m = c.margins;
    VG g = randomVG(7, 5, 4, 15, 11);
    QStringList args{QStringLiteral("pad"), QString::fromLatin1(c.mode)};
    for (int i = 0; i < 6; ++i)
        args << QString::number(m[i]);
    // The reference has to be computed before the extension, which overwrites g.
    const auto expected = testing::referenceResult(g, args);
    ASSERT_TRUE(expected);

    VGOperations ops(true);
    // The conversion to std::string makes this a comparison of characters; == on two char pointers
    // would compare addresses.
    if (std::string(c.mode) == "wrap")
        ASSERT_TRUE(ops.extendPeriodically(&g, m[0], m[1], m[2], m[3], m[4], m[5]));
    else
        ASSERT_TRUE(ops.extendMirrored(&g, m[0], m[1], m[2], m[3], m[4], m[5]));
    EXPECT_EQ(g.nx(), 7 + m[0] + m[1]);
    EXPECT_EQ(g.ny(), 5 + m[2] + m[3]);
    EXPECT_EQ(g.nz(), 4 + m[4] + m[5]);
    EXPECT_EQ(voxelBytes(g), *expected);
    // Pores and solid voxels together must fill the new extents, which fails if the counts still
    // belong to the smaller grid.
    EXPECT_EQ(g.voxelCount(0) + g.voxelCount(-1), std::uint64_t(g.size()));
}

// The second set of margins exceeds the extents 7, 5 and 4 on every side, so the source has to be
// repeated or reflected more than once. The last case asks for no margin and must return the grid
// itself.
INSTANTIATE_TEST_SUITE_P(Margins, VGOperationsPadTest,
    ::testing::Values(PadCase{"wrap", {2, 3, 1, 0, 4, 2}}, PadCase{"wrap", {9, 16, 6, 11, 5, 9}},
                      PadCase{"symmetric", {2, 3, 1, 0, 4, 2}}, PadCase{"symmetric", {9, 16, 6, 11, 5, 9}},
                      PadCase{"symmetric", {0, 0, 0, 0, 0, 0}}));

TEST(VGOperationsGeometryTest, CropRemovesMarginsAndRefusesImpossibleOnes)
{
    const VG original = randomVG(9, 6, 5, 15, 3);
    VG g(original);
    VGOperations ops(true);
    ASSERT_TRUE(ops.crop(&g, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(voxelBytes(g), voxelBytes(original));
    EXPECT_EQ(g.voxelCount(0) + g.voxelCount(-1), std::uint64_t(g.size()));

    ASSERT_TRUE(ops.crop(&g, 2, 1, 1, 3, 0, 2));
    // What remains is 9 - 2 - 1 = 6, 6 - 1 - 3 = 2 and 5 - 0 - 2 = 3; old voxel (2, 1, 0) becomes
    // the origin.
    ASSERT_EQ(g.nx(), 6);
    ASSERT_EQ(g.ny(), 2);
    ASSERT_EQ(g.nz(), 3);
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ(g.get(x, y, z), original.get(x + 2, y + 1, z));

    const std::string before = voxelBytes(g);
    EXPECT_FALSE(ops.crop(&g, 3, 3, 0, 0, 0, 0));   // nothing would be left along x
    EXPECT_FALSE(ops.crop(&g, -1, 0, 0, 0, 0, 0));  // would read outside the grid
    EXPECT_FALSE(ops.extendPeriodically(&g, 0, 0, -1, 0, 0, 0));
    // Compared after all three refusals, so none of them may have touched the grid that the
    // successful crop left behind.
    EXPECT_EQ(voxelBytes(g), before);
    EXPECT_FALSE(ops.crop(nullptr, 0, 0, 0, 0, 0, 0));
}

TEST(VGOperationsGeometryTest, RefusedCropSaysWhatIsWrong)
{
    // Collects all log text in one string. The object lives on the stack while the logger holds
    // its address, so it must be unregistered before the test returns.
    struct Recorder : ILogCall
    {
        std::string text;
        void call(const char* t) override { text += t; }
    } recorder;
    const int id = addLogCallback(&recorder);
    setLogCallbacksEnabled(true);
    VG g = randomVG(9, 6, 5, 15, 3);
    VGOperations ops(true);
    ::testing::internal::CaptureStdout();
    // The margins 3 + 6 = 9 use up the x extent exactly, the smallest sum that is refused.
    // Standard output is captured and dropped meanwhile; only the text from the callback is
    // compared.
    EXPECT_FALSE(ops.crop(&g, 3, 6, 0, 0, 0, 0));
    EXPECT_FALSE(ops.crop(&g, 0, 0, -1, 0, 0, 0));
    EXPECT_FALSE(ops.crop(nullptr, 0, 0, 0, 0, 0, 0));
    ::testing::internal::GetCapturedStdout();
    setLogCallbacksEnabled(false);
    removeLogCallback(id);
    // The whole text is compared, so an additional message or another order of the three would
    // also fail.
    EXPECT_EQ(recorder.text,
              "VGOperations::crop: margins x 3 6, y 0 0, z 0 0 leave no voxel of the 9 x 6 x 5 structure; at least one "
              "voxel along every axis expected.\n"
              "VGOperations::crop: margins x 0 0, y -1 0, z 0 0; no negative margin expected.\n"
              "VGOperations::crop: no structure to crop.\n");
}

TEST(VGOperationsGeometryTest, EmbedFillsOnlyTheMarginsWithTheMaterial)
{
    VG g;
    g.resize(2, 2, 2);
    g.set(1, 1, 1, 5);
    VGOperations ops(true);
    ASSERT_TRUE(ops.embed(&g, 1, 2, 0, 1, 1, 0, 3));
    // The extents become 1 + 2 + 2 = 5, 0 + 2 + 1 = 3 and 1 + 2 + 0 = 3. The old origin moves to
    // (1, 0, 1), which takes the 5 from (1, 1, 1) to (2, 1, 2).
    ASSERT_EQ(g.nx(), 5);
    ASSERT_EQ(g.ny(), 3);
    ASSERT_EQ(g.nz(), 3);
    EXPECT_EQ(g.get(2, 1, 2), 5);
    EXPECT_EQ(g.get(1, 0, 1), 0);  // an old pore stays pore
    EXPECT_EQ(g.get(0, 0, 0), 3);
    EXPECT_EQ(g.get(4, 2, 2), 3);
    // The new grid has 5 * 3 * 3 = 45 voxels, 8 of them from the old one; of those, 7 are pores
    // and one is the 5.
    EXPECT_EQ(g.voxelCount(3), std::uint64_t(45 - 8));
    EXPECT_EQ(g.voxelCount(0), 7u);

    VG pore;
    pore.resize(2, 2, 2);
    ASSERT_TRUE(ops.embed(&pore, 1, 1, 1, 1, 1, 1, 0));
    // A margin of pore is allowed as well: 4 * 4 * 4 = 64 voxels, all 0.
    EXPECT_EQ(pore.voxelCount(0), 64u);
}

// Each operation with its expected voxel mapping: new(map(x, y, z)) = old(x, y, z).
struct Transform {
    const char* name;
    std::function<bool(VGOperations&, VG*)> apply;
    std::function<std::array<int, 3>(int, int, int, int, int, int)> target;  // x, y, z, nx, ny, nz
    // Entry i names the old extent that becomes the new extent i. For {2, 0, 1} a 13 x 7 x 33 grid
    // becomes 33 x 13 x 7. It has to agree with target, or the mapped coordinates would leave the
    // new grid.
    std::array<int, 3> extents;  // permutation of (nx, ny, nz): indices
};

// The mappings are written from the old voxel to the new one and use the old extents: flipX on 13
// voxels sends x = 0 to 12, and permuteAxesZXY sends (1, 2, 3) to (3, 1, 2).
std::vector<Transform> transforms()
{
    using A = std::array<int, 3>;
    return {
        {"flipX", [](VGOperations& o, VG* g) { return o.flipX(g); },
         [](int x, int y, int z, int nx, int, int) { return A{nx - 1 - x, y, z}; }, {0, 1, 2}},
        {"flipY", [](VGOperations& o, VG* g) { return o.flipY(g); },
         [](int x, int y, int z, int, int ny, int) { return A{x, ny - 1 - y, z}; }, {0, 1, 2}},
        {"flipZ", [](VGOperations& o, VG* g) { return o.flipZ(g); },
         [](int x, int y, int z, int, int, int nz) { return A{x, y, nz - 1 - z}; }, {0, 1, 2}},
        {"swapXY", [](VGOperations& o, VG* g) { return o.swapXY(g); },
         [](int x, int y, int z, int, int, int) { return A{y, x, z}; }, {1, 0, 2}},
        {"swapXZ", [](VGOperations& o, VG* g) { return o.swapXZ(g); },
         [](int x, int y, int z, int, int, int) { return A{z, y, x}; }, {2, 1, 0}},
        {"swapYZ", [](VGOperations& o, VG* g) { return o.swapYZ(g); },
         [](int x, int y, int z, int, int, int) { return A{x, z, y}; }, {0, 2, 1}},
        {"permuteAxesZXY", [](VGOperations& o, VG* g) { return o.permuteAxesZXY(g); },
         [](int x, int y, int z, int, int, int) { return A{z, x, y}; }, {2, 0, 1}},
        {"permuteAxesYZX", [](VGOperations& o, VG* g) { return o.permuteAxesYZX(g); },
         [](int x, int y, int z, int, int, int) { return A{y, z, x}; }, {1, 2, 0}},
    };
}

class VGOperationsThreadsTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so tests that follow do not inherit the 8 threads.
    void TearDown() override { setNumberOfThreads(1); }
};

TEST_F(VGOperationsThreadsTest, FlipsAndSwapsMoveEveryVoxelAlikeOnOneAndManyThreads)
{
    // Odd extents put voxels of one byte on both sides of every split.
    const VG original = randomVG(13, 7, 33, 15, 5);
    const int n[3] = {original.nx(), original.ny(), original.nz()};
    for (const Transform& t : transforms()) {
        SCOPED_TRACE(t.name);
        setNumberOfThreads(1);
        VG one(original);
        VGOperations ops(true);
        ASSERT_TRUE(t.apply(ops, &one));
        // The extents are asserted before the loop so that the mapped coordinates below lie inside
        // the new grid.
        ASSERT_EQ(one.nx(), n[t.extents[0]]);
        ASSERT_EQ(one.ny(), n[t.extents[1]]);
        ASSERT_EQ(one.nz(), n[t.extents[2]]);
        for (int z = 0; z < n[2]; ++z)
            for (int y = 0; y < n[1]; ++y)
                for (int x = 0; x < n[0]; ++x) {
                    const auto p = t.target(x, y, z, n[0], n[1], n[2]);
                    // Different old voxels have different targets and both grids have the same
                    // size, so the loop covers every voxel of the result.
                    ASSERT_EQ(one.get(p[0], p[1], p[2]), original.get(x, y, z)) << x << " " << y << " " << z;
                }
        EXPECT_EQ(one.voxelCount(-1), original.voxelCount(-1));

        setNumberOfThreads(8);
        VG many(original);
        ASSERT_TRUE(t.apply(ops, &many));
        // The single-threaded grid has been checked voxel by voxel, so equality of the hashes is
        // enough here.
        EXPECT_EQ(many.dataHash(), one.dataHash());
    }
}

TEST(VGOperationsGeometryTest, FlipsAndPermutationsComposeToTheIdentity)
{
    const VG original = randomVG(6, 5, 9, 15, 8);
    VGOperations ops(false);
    VG g(original);
    // Flips and swaps are their own inverses and appear in pairs. The last two undo each other:
    // (x, y, z) goes to (z, x, y), and YZX takes that back to (x, y, z).
    for (auto step : {&VGOperations::flipX, &VGOperations::flipX, &VGOperations::flipY, &VGOperations::flipY,
                      &VGOperations::flipZ, &VGOperations::flipZ, &VGOperations::swapXY, &VGOperations::swapXY,
                      &VGOperations::swapXZ, &VGOperations::swapXZ, &VGOperations::swapYZ, &VGOperations::swapYZ,
                      &VGOperations::permuteAxesZXY, &VGOperations::permuteAxesYZX})
        ASSERT_TRUE((ops.*step)(&g));
    EXPECT_EQ(g.dataHash(), original.dataHash());

    // Three cyclic permutations, and swaps that compose to one, also return.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ops.permuteAxesYZX(&g));
    // The unequal extents take part: 6 x 5 x 9 becomes 5 x 9 x 6, then 9 x 6 x 5, then 6 x 5 x 9
    // again.
    EXPECT_EQ(g.dataHash(), original.dataHash());
    ASSERT_TRUE(ops.swapXY(&g));
    ASSERT_TRUE(ops.swapYZ(&g));  // together: the old y, z, x order
    // The grid is in the order (y, z, x); moving the third coordinate to the front restores (x, y,
    // z).
    ASSERT_TRUE(ops.permuteAxesZXY(&g));
    EXPECT_EQ(g.dataHash(), original.dataHash());
}

TEST(VGOperationsGeometryTest, SwapXYOfA3x5x2GridGivesA5x3x2Grid)
{
    VG g = randomVG(3, 5, 2, 15, 2);
    VGOperations ops(false);
    ASSERT_TRUE(ops.swapXY(&g));
    EXPECT_EQ(g.nx(), 5);
    EXPECT_EQ(g.ny(), 3);
    EXPECT_EQ(g.nz(), 2);
}

TEST(VGOperationsGeometryTest, SwappedXZCopyLeavesTheSourceAlone)
{
    VG8 source(5, 3, 300);  // more than two z blocks
    // The three coordinates enter with different weights, so mixed-up axes would show in the IDs,
    // which cover 0 to 15.
    for (int z = 0; z < 300; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                source.set(x, y, z, static_cast<unsigned char>((x + 3 * y + 7 * z) % 16));
    const VG8 before(source);
    VGOperations ops(true);
    const auto copy = ops.swappedXZCopy(source);
    ASSERT_EQ(copy->nx(), 300);
    ASSERT_EQ(copy->ny(), 3);
    ASSERT_EQ(copy->nz(), 5);
    for (int z = 0; z < 300; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(copy->get(z, y, x), source.get(x, y, z));
    // The copy must not work through the source; all 4500 of its voxel bytes are compared.
    EXPECT_EQ(std::memcmp(before.data(), source.data(), 5 * 3 * 300), 0);
    EXPECT_EQ(copy->voxelCount(0) + copy->voxelCount(-1), 4500u);
    EXPECT_GT(copy->voxelCount(15), 0u);
}

TEST(VGOperationsGeometryTest, GridCopiesAreClippedToTheTarget)
{
    const VG source = randomVG(4, 4, 4, 15, 9);
    VG target;
    target.resize(5, 5, 5);
    // From the offset (2, 1, 3) the target has room for 3 x 4 x 2 voxels; the result of 2 matches
    // the z layers that fit.
    EXPECT_EQ(gridCopyInto<unsigned char>(source, target, 2, 1, 3), 2);
    for (int z = 0; z < 5; ++z)
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                const bool inside = x >= 2 && y >= 1 && z >= 3;
                ASSERT_EQ(target.get(x, y, z), inside ? source.get(x - 2, y - 1, z - 3) : 0);
            }

    VG box;
    box.resize(3, 3, 3);
    // The arguments are the start in the source, the size of the box and the start in the target.
    // The last voxel copied is (1, 2, 0) + (2, 2, 3) - 1 = (2, 3, 2), which lands on (2, 1, 2).
    gridCopyBox<unsigned char>(source, {1, 2, 0}, {2, 2, 3}, box, {1, 0, 0});
    EXPECT_EQ(box.get(1, 0, 0), source.get(1, 2, 0));
    EXPECT_EQ(box.get(2, 1, 2), source.get(2, 3, 2));
    EXPECT_EQ(box.get(0, 0, 0), 0);
}

}  // namespace
}  // namespace tessaro
