/*
 * Tests Skeletonizer by thinning small painted grids in place and comparing what is left with
 * known voxel sets, with a plain reimplementation of the deletion loop and with figures from a
 * Python script that uses scipy and scikit-image. The log is a second source of truth: thin()
 * reports its deletions per direction, and the tests capture those lines and compare them
 * literally. Grids are reduced to sets of object voxels for comparison, and material IDs are
 * checked separately. The tests against the script are skipped where its Python packages cannot be
 * imported.
 */
#include "modules/skeletons/Skeletonizer.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/testsupport/TestDir.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG8.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace tessaro {
namespace {

using Voxel = std::array<int, 3>;

VG grid(int nx, int ny, int nz, const std::function<int(int, int, int)>& material)
{
    VG vg;
    vg.resize(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                vg.set(x, y, z, static_cast<unsigned char>(material(x, y, z)));
    return vg;
}

// Collects the positions of non-zero voxels, whatever their ID. The set is ordered by x, then y,
// then z, so for voxels on one line along z its first and last elements are the line's ends.
std::set<Voxel> objectVoxels(const VG& vg)
{
    std::set<Voxel> voxels;
    for (int z = 0; z < vg.nz(); ++z)
        for (int y = 0; y < vg.ny(); ++y)
            for (int x = 0; x < vg.nx(); ++x)
                if (vg.get(x, y, z) != 0)
                    voxels.insert({x, y, z});
    return voxels;
}

// Both bounds of each range belong to the box: 2 to 6 is five voxels.
bool inBox(int x, int y, int z, int x0, int x1, int y0, int y1, int z0, int z1)
{
    return x >= x0 && x <= x1 && y >= y0 && y <= y1 && z >= z0 && z <= z1;
}

// Collects log text for as long as the object lives. The logger is given the address of this
// object, so it must stay in place until the destructor has removed it. The destructor sets both
// switches to false and not to their earlier values, so two instances should not overlap.
class DebugLines : public ILogCall
{
public:
    DebugLines()
    {
        // Without the prefix the captured text holds just the messages and can be compared
        // literally.
        setNoDebugPrefix(true);
        m_id = addLogCallback(this);
        setLogCallbacksEnabled(true);
    }
    ~DebugLines()
    {
        setLogCallbacksEnabled(false);
        removeLogCallback(m_id);
        setNoDebugPrefix(false);
    }
    void call(const char* text) override { text_ += text; }
    std::string text_;

private:
    int m_id = 0;
};

// The debug lines of one thinning with the given pass counts per iteration.
std::string passLog(const std::vector<std::array<int, 6>>& iterations)
{
    std::string text;
    // The letters follow the order of the six counts, which is also the order of the passes. {25,
    // 25, 15, 15, 9, 9} gives "pass U: 25" up to "pass W: 9" and then "98 voxels deleted total".
    const char* names = "UDNSEW";
    for (const auto& counts : iterations) {
        int total = 0;
        for (int d = 0; d < 6; ++d) {
            text += std::string("pass ") + names[d] + ": " + std::to_string(counts[d]) + "\n";
            total += counts[d];
        }
        text += std::to_string(total) + " voxels deleted total\n";
    }
    return text;
}

TEST(SkeletonizerTest, ThinsKnownShapesWithTheirPassCounts)
{
    // The cube of 5 shows how the counts arise. U and D each take a 5 x 5 layer, N and S a 5 x 3
    // one, E and W a 3 x 3 one, which leaves 3 x 3 x 3. The second iteration takes 9 + 9 + 3 + 3
    // and leaves three voxels along x, as E and W find nothing more to delete. The closing row of
    // zeros is the iteration that ends the thinning, so even an empty grid logs one.
    const struct
    {
        const char* name;
        int nx, ny, nz;
        std::function<int(int, int, int)> material;
        std::vector<std::array<int, 6>> passes;
        std::set<Voxel> skeleton;  // empty: only the count is checked
        std::size_t remaining;
    } cases[] = {
        {"empty grid", 4, 4, 4, [](int, int, int) { return 0; }, {{0, 0, 0, 0, 0, 0}}, {}, 0},
        {"cube inside background", 9, 9, 9,
         [](int x, int y, int z) { return inBox(x, y, z, 2, 6, 2, 6, 2, 6) ? 3 : 0; },
         {{25, 25, 15, 15, 9, 9}, {9, 9, 3, 3, 0, 0}, {0, 0, 0, 0, 0, 0}},
         {{3, 4, 4}, {4, 4, 4}, {5, 4, 4}}, 3},
        // Beyond the faces counts as background.
        {"cube filling the grid", 5, 5, 5, [](int, int, int) { return 2; },
         {{25, 25, 15, 15, 9, 9}, {9, 9, 3, 3, 0, 0}, {0, 0, 0, 0, 0, 0}},
         {{1, 2, 2}, {2, 2, 2}, {3, 2, 2}}, 3},
        {"3x3 rod along z", 5, 5, 15,
         [](int x, int y, int z) { return inBox(x, y, z, 1, 3, 1, 3, 1, 13) ? 1 : 0; },
         {{9, 9, 33, 33, 11, 11}, {0, 0, 0, 0, 0, 0}},
         {{2, 2, 2}, {2, 2, 3}, {2, 2, 4}, {2, 2, 5}, {2, 2, 6}, {2, 2, 7}, {2, 2, 8}, {2, 2, 9}, {2, 2, 10},
          {2, 2, 11}, {2, 2, 12}},
         11},
        {"hollow cube", 9, 9, 9,
         [](int x, int y, int z) {
             // 343 - 27 = 316 voxels at the start. The iterations delete 218 and 17 of them, and
             // the 81 left have to enclose the cavity, so the result is a shell and not a curve.
             return inBox(x, y, z, 1, 7, 1, 7, 1, 7) && !inBox(x, y, z, 3, 5, 3, 5, 3, 5) ? 1 : 0;
         },
         {{58, 40, 44, 26, 34, 16}, {10, 4, 3, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}, {}, 81},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VG vg = grid(c.nx, c.ny, c.nz, c.material);
        // A new object for each case, so the text starts empty and holds the lines of one
        // thinning.
        DebugLines lines;
        Skeletonizer(vg).thin();
        EXPECT_EQ(lines.text_, passLog(c.passes));
        const std::set<Voxel> left = objectVoxels(vg);
        EXPECT_EQ(left.size(), c.remaining);
        if (!c.skeleton.empty()) {
            EXPECT_EQ(left, c.skeleton);
        }
        // Thinning may only clear voxels: those that remain keep the ID they were painted with.
        for (const Voxel& v : left)
            EXPECT_EQ(vg.get(v[0], v[1], v[2]), c.material(v[0], v[1], v[2]));
    }
}

TEST(SkeletonizerTest, KeepsThinShapesAndClosesRings)
{
    const auto ring = [](int x, int y, int z) {
        // The outline of a 5 x 5 square, 25 - 9 = 16 voxels.
        return z == 2 && inBox(x, y, z, 1, 5, 1, 5, 2, 2) && !inBox(x, y, z, 2, 4, 2, 4, 2, 2) ? 4 : 0;
    };
    const struct
    {
        const char* name;
        std::function<int(int, int, int)> material;
        std::size_t remaining;
    } cases[] = {
        {"isolated voxel", [](int x, int y, int z) { return x == 3 && y == 3 && z == 3 ? 1 : 0; }, 1},
        {"straight line", [](int x, int y, int z) { return y == 3 && z == 3 && x >= 1 && x <= 5 ? 2 : 0; }, 5},
        {"diagonal line", [](int x, int y, int z) { return x == y && y == z && x >= 1 && x <= 5 ? 5 : 0; }, 5},
        {"square ring", ring, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VG vg = grid(7, 7, 7, c.material);
        const std::set<Voxel> before = objectVoxels(vg);
        Skeletonizer(vg).thin();
        const std::set<Voxel> after = objectVoxels(vg);
        EXPECT_EQ(after.size(), c.remaining);
        // Nothing may appear where there was background, so together with the count this shows
        // that voxels were only removed.
        for (const Voxel& v : after)
            EXPECT_TRUE(before.count(v));
    }
    // The ring loses exactly its four corners.
    VG vg = grid(7, 7, 7, ring);
    Skeletonizer(vg).thin();
    // The table above already requires 16 - 4 = 12 voxels to remain, so four empty corners mean
    // that nothing else was deleted. The sides stay connected diagonally, for example from (2, 1,
    // 2) to (1, 2, 2).
    for (const Voxel& corner : {Voxel{1, 1, 2}, Voxel{5, 1, 2}, Voxel{1, 5, 2}, Voxel{5, 5, 2}})
        EXPECT_EQ(vg.get(corner[0], corner[1], corner[2]), 0);
}

TEST(SkeletonizerTest, CrossingRodsMeetInOneJunctionAndThinningAgainDeletesNothing)
{
    // Rods along x and y of 3x3 cross section and length 13, crossing at the middle.
    VG vg = grid(15, 15, 5, [](int x, int y, int z) {
        return inBox(x, y, z, 1, 13, 6, 8, 1, 3) || inBox(x, y, z, 6, 8, 1, 13, 1, 3) ? 1 : 0;
    });
    Skeletonizer(vg).thin();
    const std::set<Voxel> skeleton = objectVoxels(vg);
    ASSERT_FALSE(skeleton.empty());
    // The two axes in the middle plane, meeting in (7, 7, 2); as for the cube,
    // the x passes come last and keep the x line's end voxels.
    std::set<Voxel> axes;
    for (int x = 1; x <= 13; ++x)
        axes.insert({x, 7, 2});
    // The y line is shorter by one voxel at either end, as N and S run before E and W. Its middle
    // (7, 7, 2) is already in the set, so 13 + 11 - 1 = 23 voxels are expected.
    for (int y = 2; y <= 12; ++y)
        axes.insert({7, y, 2});
    EXPECT_EQ(skeleton, axes);

    // Created after the first thinning, so it records the second one alone: a single iteration
    // without deletions.
    DebugLines lines;
    Skeletonizer(vg).thin();
    EXPECT_EQ(lines.text_, passLog({{0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(objectVoxels(vg), skeleton);
}

TEST(SkeletonizerTest, ResultDoesNotDependOnTheThreadCount)
{
    // Large enough that the early passes split their border voxels over
    // the threads, small enough that the late ones run on one.
    const auto shape = [](int x, int y, int z) {
        return ((x * 7 + y * 3 + z * 5) % 11 < 7 && inBox(x, y, z, 1, 54, 1, 46, 1, 38)) ? 1 + (x % 3) : 0;
    };
    // The thread count is a setting that outlasts the test, so it is put back after the two runs.
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    VG one = grid(56, 48, 40, shape);
    Skeletonizer(one).thin();
    omp_set_num_threads(4);
    VG four = grid(56, 48, 40, shape);
    Skeletonizer(four).thin();
    omp_set_num_threads(saved);
    EXPECT_EQ(objectVoxels(one), objectVoxels(four));
    // Makes sure that thinning did something; two untouched grids would agree as well.
    EXPECT_LT(objectVoxels(one).size(), objectVoxels(grid(56, 48, 40, shape)).size());

    // The plain rule, pass by pass over every voxel: the engine tests only
    // border voxels and must end where this ends, IDs kept.
    VG plain = grid(56, 48, 40, shape);
    // The probe stays bound to plain and is asked again after voxels have been cleared, so
    // neighbourhood() has to reflect the current state of the grid.
    Skeletonizer probe(plain);
    // Ends after a full round of six directions without a deletion. One idle direction is not
    // enough, since a later one may open up new candidates.
    for (bool changed = true; changed;) {
        changed = false;
        for (int d = 0; d < Skeletonizer::DirectionCount; ++d) {
            // Voxels are collected first and cleared after the scan, so each decision of a pass
            // sees the grid as it was when the pass began. Clearing at once would make the result
            // depend on the scan order.
            std::vector<Voxel> gone;
            for (int z = 0; z < plain.nz(); ++z)
                for (int y = 0; y < plain.ny(); ++y)
                    for (int x = 0; x < plain.nx(); ++x)
                        if (plain.get(x, y, z) != 0 &&
                            Skeletonizer::isDeletable(Skeletonizer::Direction(d), probe.neighbourhood(x, y, z)))
                            gone.push_back({x, y, z});
            for (const Voxel& v : gone)
                plain.set(v[0], v[1], v[2], 0);
            changed = changed || !gone.empty();
        }
    }
    EXPECT_EQ(objectVoxels(one), objectVoxels(plain));
    const VG input = grid(56, 48, 40, shape);
    for (const Voxel& v : objectVoxels(one))
        EXPECT_EQ(one.get(v[0], v[1], v[2]), input.get(v[0], v[1], v[2]));
}

TEST(SkeletonizerTest, ByteGridsAndOtherGridsThinLikeTheStructureGrid)
{
    // The copy in and out takes each grid kind its own way; values above 15
    // only fit the byte grids, and a grid type the engine does not know goes
    // through the base class.
    struct Wrapped : VGBase<unsigned char>
    {
        // Has the same size as the other two grids of this test; the loops below use these numbers
        // too.
        VG8 inner{30, 26, 22};
        unsigned char get(int x, int y, int z) const override { return inner.get(x, y, z); }
        void set(int x, int y, int z, unsigned char v) override { inner.set(x, y, z, v); }
        int nx() const override { return inner.nx(); }
        int ny() const override { return inner.ny(); }
        int nz() const override { return inner.nz(); }
        std::int64_t size() const override { return inner.size(); }
    };
    const auto shape = [](int x, int y, int z) {
        return ((x * 5 + y * 3 + z * 7) % 13 < 9 && inBox(x, y, z, 1, 28, 2, 24, 1, 20)) ? 1 + (x + y) % 3 : 0;
    };
    VG packed = grid(30, 26, 22, shape);
    Skeletonizer(packed).thin();
    VG8 bytes(30, 26, 22);
    Wrapped other;
    for (int z = 0; z < 22; ++z)
        for (int y = 0; y < 26; ++y)
            for (int x = 0; x < 30; ++x) {
                // IDs 1 to 3 become 80, 160 and 240: above 15, but still within an unsigned char.
                bytes.set(x, y, z, static_cast<unsigned char>(shape(x, y, z) * 80));
                other.set(x, y, z, static_cast<unsigned char>(shape(x, y, z) * 80));
            }
    Skeletonizer(bytes).thin();
    Skeletonizer(other).thin();
    int kept = 0;
    for (int z = 0; z < 22; ++z)
        for (int y = 0; y < 26; ++y)
            for (int x = 0; x < 30; ++x) {
                // Scaling back gives the packed result voxel for voxel, so the size of an ID has
                // no influence on what is deleted. ASSERT stops at the first difference instead of
                // reporting up to 30 * 26 * 22 = 17160 of them.
                ASSERT_EQ(bytes.get(x, y, z), packed.get(x, y, z) * 80) << x << " " << y << " " << z;
                ASSERT_EQ(other.get(x, y, z), bytes.get(x, y, z)) << x << " " << y << " " << z;
                kept += packed.get(x, y, z) != 0;
            }
    EXPECT_GT(kept, 0);
    EXPECT_LT(std::size_t(kept), objectVoxels(grid(30, 26, 22, shape)).size());
}

TEST(SkeletonizerTest, MatchesTemplatesOfEveryDirection)
{
    // A voxel whose only neighbours lie in the plane above is peeled from
    // below (U, template 1) but not from above; the turned pictures behave alike.
    const auto plane = [](int axis, int side) {
        // A neighbourhood is a word of 27 bits, where offset (dx, dy, dz) has bit (dx + 1) + 3 *
        // (dy + 1) + 9 * (dz + 1). The voxel itself is therefore bit 1 + 3 + 9 = 13, and the plane
        // above it, dz = 1, is bits 18 to 26.
        std::uint32_t word = 1u << 13;
        for (int a = -1; a <= 1; ++a)
            for (int b = -1; b <= 1; ++b) {
                std::array<int, 3> o{};
                o[axis] = side;
                o[(axis + 1) % 3] = a;
                o[(axis + 2) % 3] = b;
                word |= 1u << ((o[0] + 1) + 3 * (o[1] + 1) + 9 * (o[2] + 1));
            }
        return word;
    };
    const struct
    {
        Skeletonizer::Direction direction;
        // axis is 0, 1 or 2 for x, y or z. objectSide is where the neighbours lie, opposite to the
        // side that is peeled: E deletes a voxel whose neighbours are at dx = -1.
        int axis, objectSide;
    } cases[] = {
        {Skeletonizer::U, 2, 1}, {Skeletonizer::D, 2, -1}, {Skeletonizer::N, 1, 1},
        {Skeletonizer::S, 1, -1}, {Skeletonizer::E, 0, -1}, {Skeletonizer::W, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.direction));
        EXPECT_TRUE(Skeletonizer::isDeletable(c.direction, plane(c.axis, c.objectSide)));
        EXPECT_FALSE(Skeletonizer::isDeletable(c.direction, plane(c.axis, -c.objectSide)));
    }
    // The voxel alone, and a voxel inside a full block, are never peeled.
    for (int d = 0; d < Skeletonizer::DirectionCount; ++d) {
        EXPECT_FALSE(Skeletonizer::isDeletable(static_cast<Skeletonizer::Direction>(d), 1u << 13));
        // (1u << 27) - 1 sets all 27 bits, the voxel and its 26 neighbours.
        EXPECT_FALSE(Skeletonizer::isDeletable(static_cast<Skeletonizer::Direction>(d), (1u << 27) - 1));
    }
}

std::string rawBytes(const VG& vg)
{
    // One byte per voxel with x running fastest, 1 for object and 0 for background. The IDs are
    // dropped, as the script's figures concern the form alone.
    std::string bytes(static_cast<std::size_t>(vg.size()), '\0');
    for (int z = 0; z < vg.nz(); ++z)
        for (int y = 0; y < vg.ny(); ++y)
            for (int x = 0; x < vg.nx(); ++x)
                bytes[(static_cast<std::size_t>(z) * vg.ny() + y) * vg.nx() + x] = vg.get(x, y, z) != 0 ? 1 : 0;
    return bytes;
}

// Components and Euler numbers of both forms (scipy, scikit-image) and the
// distances between the thinned form and scikit-image's skeleton.
struct PeerFigures
{
    // The members stand in the order of the script's eleven output values and are filled by
    // position, so neither order can change without the other.
    int shapeComponents = -1, thinnedComponents = -1, shapeEuler = 0, thinnedEuler = 0, peerVoxels = 0;
    double thinnedToPeer = -1, peerToThinned = -1;
    // The defaults of peer and thinned differ on purpose: without output from the script, equal
    // values would let their comparison succeed.
    int peerEnds = -1, peerJunctions = -1, thinnedEnds = -2, thinnedJunctions = -2;
};

PeerFigures peerFigures(const VG& shape, const VG& thinned)
{
    const std::filesystem::path a = testing::testDir() / "shape.raw", b = testing::testDir() / "thinned.raw";
    testing::writeFile(a, rawBytes(shape));
    testing::writeFile(b, rawBytes(thinned));
    QProcess process;
    // The script gets the two file names and then nx, ny and nz, which the raw files do not
    // contain.
    process.start(QStringLiteral(TESSARO_PYTHON),
                  {QString::fromUtf8(TESSARO_SOURCE_DIR) + QStringLiteral("/modules/skeletons/tests/thinning_reference.py"),
                   QString::fromStdString(a.string()), QString::fromStdString(b.string()), QString::number(shape.nx()),
                   QString::number(shape.ny()), QString::number(shape.nz())});
    PeerFigures f;
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // simplified() turns line breaks and repeated blanks into single blanks, so the split does not
    // depend on how the script lays out its numbers.
    const QStringList v = QString::fromUtf8(process.readAllStandardOutput()).simplified().split(' ');
    EXPECT_EQ(v.size(), 11);
    // With any other number of values the defaults stay, and no index beyond the end of the list
    // is read.
    if (v.size() == 11) {
        f = {v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt(), v[4].toInt(), v[5].toDouble(), v[6].toDouble(),
             v[7].toInt(), v[8].toInt(), v[9].toInt(), v[10].toInt()};
    }
    return f;
}

// Known skeletons: a cylinder keeps its axis, a plate a figure in its
// mid-plane, a ring tube its centre circle, a ball a line through its
// centre; topology
// (components, tunnels, cavities) is kept, and the result stays close to
// scikit-image's skeleton of the same shape.
TEST(SkeletonizerTest, ThinsShapesToTheirMedialCurvesKeepingTheTopology)
{
    // execute() also returns a non-zero value when the interpreter cannot be started, so a missing
    // Python skips the test just like a missing package.
    if (QProcess::execute(QStringLiteral(TESSARO_PYTHON), {"-c", "import skimage.morphology, scipy.ndimage"}) != 0)
        GTEST_SKIP() << "scikit-image is not available to " << TESSARO_PYTHON;
    const auto cylinder = [](int x, int y, int z) {
        return (x - 6) * (x - 6) + (y - 6) * (y - 6) <= 16 && z >= 2 && z <= 21 ? 1 : 0;
    };
    const auto plate = [](int x, int y, int z) { return inBox(x, y, z, 1, 15, 1, 15, 2, 6) ? 2 : 0; };
    const auto ringTube = [](int x, int y, int z) {
        // r is the distance from the centre circle of radius 8, measured in the plane; with z it
        // gives a tube of radius 2.5, as 2.5 * 2.5 = 6.25.
        const double r = std::hypot(x - 12.0, y - 12.0) - 8.0;
        return r * r + (z - 4.0) * (z - 4.0) <= 6.25 ? 3 : 0;
    };
    // A box with a closed cavity, and a separate ball.
    const auto cavityAndBall = [](int x, int y, int z) {
        if (inBox(x, y, z, 1, 9, 1, 9, 1, 9) && !inBox(x, y, z, 3, 7, 3, 7, 3, 7))
            return 1;
        // The ball covers x = 13 to 19 and the box ends at x = 9, so they are separate components.
        return (x - 16) * (x - 16) + (y - 5) * (y - 5) + (z - 5) * (z - 5) <= 9 ? 4 : 0;
    };
    const struct
    {
        const char* name;
        int nx, ny, nz;
        std::function<int(int, int, int)> material;
        // Where every voxel of the thinned form must lie.
        std::function<bool(int, int, int)> medial;
        // Components minus tunnels plus cavities. The ring tube has 1 - 1 = 0; the hollow box
        // counts 1 + 1 and the ball 1, together 3.
        int euler;
        double peerDistance;  // largest distance to the peer's skeleton, either way; < 0: not compared
    } cases[] = {
        {"cylinder", 13, 13, 24, cylinder, [](int x, int y, int) { return x == 6 && y == 6; }, 1, 3.0},
        // The peer reduces a plate to one voxel, this thinning to a curve.
        {"plate", 17, 17, 9, plate, [](int, int, int z) { return z == 4; }, 1, -1},
        {"ring tube", 25, 25, 9, ringTube,
         [](int x, int y, int z) { return z == 4 && std::abs(std::hypot(x - 12.0, y - 12.0) - 8.0) <= 1.0; }, 0,
         1.5},
        {"cavity and ball", 21, 11, 11, cavityAndBall,
         [](int x, int y, int z) { return x <= 9 || (y == 5 && z == 5); }, 3, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const VG shape = grid(c.nx, c.ny, c.nz, c.material);
        VG thinned = grid(c.nx, c.ny, c.nz, c.material);
        Skeletonizer(thinned).thin();
        const std::set<Voxel> left = objectVoxels(thinned);
        ASSERT_FALSE(left.empty());
        for (const Voxel& v : left) {
            EXPECT_TRUE(c.medial(v[0], v[1], v[2])) << v[0] << "," << v[1] << "," << v[2];
            EXPECT_EQ(thinned.get(v[0], v[1], v[2]), c.material(v[0], v[1], v[2]));
        }
        const PeerFigures f = peerFigures(shape, thinned);
        EXPECT_EQ(f.thinnedComponents, f.shapeComponents);
        EXPECT_EQ(f.shapeEuler, c.euler);
        EXPECT_EQ(f.thinnedEuler, f.shapeEuler);
        // Compared in both directions, because a skeleton reduced to a small part of the peer's
        // would still lie close to it when measured one way only.
        if (c.peerDistance >= 0) {
            EXPECT_LE(f.thinnedToPeer, c.peerDistance);
            EXPECT_LE(f.peerToThinned, c.peerDistance);
        }
    }
    // The axis is one unbroken run, one voxel per slice, shortened by at
    // most the radius at either end.
    VG rod = grid(13, 13, 24, cylinder);
    Skeletonizer(rod).thin();
    const std::set<Voxel> axis = objectVoxels(rod);
    // The voxels share x = 6 and y = 6, as checked above for the same shape, so the set is sorted
    // by z. A size equal to last minus first plus 1 then means that no slice is missing.
    EXPECT_EQ(axis.size(), static_cast<std::size_t>((*axis.rbegin())[2] - (*axis.begin())[2] + 1));
    // The cylinder has 20 slices and radius 4, so at least 20 - 8 = 12 must remain.
    EXPECT_GE(axis.size(), 20u - 2 * 4);
}

// Curve-like shapes against scikit-image's skeleton: the same numbers of end
// points and of junction clusters, and both forms keep the Euler number.
TEST(SkeletonizerTest, CurveShapesHaveThePeersEndPointsAndJunctions)
{
    if (QProcess::execute(QStringLiteral(TESSARO_PYTHON), {"-c", "import skimage.morphology, scipy.ndimage"}) != 0)
        GTEST_SKIP() << "scikit-image is not available to " << TESSARO_PYTHON;
    const auto rodX = [](int x, int y, int z) {
        return x >= 3 && x <= 26 && (y - 8) * (y - 8) + (z - 8) * (z - 8) <= 4;
    };
    const auto rodY = [](int x, int y, int z) {
        return y >= 3 && y <= 26 && (x - 15) * (x - 15) + (z - 8) * (z - 8) <= 4;
    };
    const auto rodZ = [](int x, int y, int z) {
        return z >= 3 && z <= 26 && (x - 15) * (x - 15) + (y - 15) * (y - 15) <= 4;
    };
    // The rod along y is cut at y = 8, the axis of the x rod. Uncut, it would stick out on the
    // other side and give four ends instead of three.
    const auto tee = [&](int x, int y, int z) { return rodX(x, y, z) || (rodY(x, y, z) && y >= 8); };
    const auto cross = [&](int x, int y, int z) {
        // All three axes meet in (15, 15, 15). rodY has its axis at z = 8, so passing z - 7 moves
        // it to z = 15.
        return (x >= 3 && x <= 26 && (y - 15) * (y - 15) + (z - 15) * (z - 15) <= 4) || rodY(x, y, z - 7) ||
               rodZ(x, y, z);
    };
    const auto torus = [](int x, int y, int z) {
        const double r = std::hypot(x - 15.0, y - 15.0) - 9.0;
        return r * r + (z - 5.0) * (z - 5.0) <= 4.0;
    };
    // The edges of a cube, two voxels thick: 8 corners joining 12 bars.
    const auto hollowCube = [](int x, int y, int z) {
        const auto edge = [](int v) { return (v >= 2 && v <= 3) || (v >= 20 && v <= 21); };
        const auto inside = [](int v) { return v >= 2 && v <= 21; };
        // At least two coordinates must lie in the outer two layers. (2, 20, 10) is on a bar,
        // while (2, 10, 10) is in the open middle of a face and stays empty.
        return inside(x) && inside(y) && inside(z) && int(edge(x)) + int(edge(y)) + int(edge(z)) >= 2;
    };
    const struct
    {
        const char* name;
        int n;
        std::function<bool(int, int, int)> object;
        // Rod, T and cross have no tunnel, so their Euler number is 1. For the hollow cube it
        // follows from corners minus bars, 8 - 12 = -4. Its bars all end in junctions, hence no
        // end points.
        int ends, junctions, euler;
    } cases[] = {
        {"rod", 30, rodX, 2, 0, 1},       {"T", 30, tee, 3, 1, 1},           {"cross", 30, cross, 6, 1, 1},
        {"torus", 30, torus, 0, 0, 0},    {"hollow cube", 24, hollowCube, 0, 8, -4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto material = [&](int x, int y, int z) { return c.object(x, y, z) ? 1 : 0; };
        const VG shape = grid(c.n, c.n, c.n, material);
        VG thinned = grid(c.n, c.n, c.n, material);
        Skeletonizer(thinned).thin();
        const PeerFigures f = peerFigures(shape, thinned);
        EXPECT_EQ(f.shapeEuler, c.euler);
        EXPECT_EQ(f.thinnedEuler, c.euler);
        EXPECT_EQ(f.peerEnds, c.ends);
        EXPECT_EQ(f.peerJunctions, c.junctions);
        // The peer was compared with the table just before, so a failure here alone points to the
        // thinning and not to the shape.
        EXPECT_EQ(f.thinnedEnds, f.peerEnds);
        EXPECT_EQ(f.thinnedJunctions, f.peerJunctions);
    }
}

TEST(SkeletonizerTest, TellsTheCoreThatTheStructureChanged)
{
    TS& core = TS::instance();
    int changes = 0;
    // Connected before the grid is made, so the count covers its construction as well. The lambda
    // runs directly in the emitting thread, and the count is complete when thin() returns.
    const auto connection = QObject::connect(&core, &TS::VGChanged, [&changes](VG*) { ++changes; });
    core.setTADState(0);
    VG vg = grid(4, 4, 4, [](int, int, int) { return 1; });
    Skeletonizer(vg).thin();
    // The lambda refers to a local variable while the core lives on, so the connection must not
    // outlast the test.
    QObject::disconnect(connection);
    // One signal for the whole thinning, however many passes and iterations it takes.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(core.getTADState(), 2);
}

}  // namespace
}  // namespace tessaro
