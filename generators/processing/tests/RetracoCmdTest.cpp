/*
 * Paints into a small structure through the settings keys and compares the voxels that changed
 * with an expected set. A test calls structure() to fill the TS singleton, then brush() and at()
 * to fill the shared settings map, then paint() to prepare and execute a fresh command. Positions
 * in the map are 1-based, while the expected voxels are 0-based indices. The slice counts kept
 * with the grid are compared with a full recount after edits. Older releases, refused input, the
 * signals to observers and the built-in defaults are covered as well.
 */
#include "generators/processing/commands/RetracoCmd.h"
#include "generators/processing/commands/RetracoFinishedCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "structure/grid/VG.h"

#include <QSignalSpy>

#include <array>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace tessaro {
namespace {

using Voxel = std::tuple<int, int, int>;

// A structure of one material in memory; each test paints into it through
// the command's own two phases, as the 2D view and macros run it.
class RetracoCmdTest : public testing::ProjectTest
{
protected:
    // The three sides differ in length, so mixed-up axes show up as wrong voxels or wrong
    // clipping.
    void SetUp() override
    {
        ProjectTest::SetUp();
        structure(8, 7, 6, 0);
    }
    // The structure belongs to a singleton that outlives the test, so it has to be removed here or
    // the next test would find it.
    void TearDown() override { TS::instance().deleteVG(); }

    static void structure(int nx, int ny, int nz, int id)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    vg->set(x, y, z, static_cast<unsigned char>(id));
        // Counted after the fill, so painting starts from counts that match the voxels. Ownership
        // then passes to TS, and later access goes through grid().
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
    }
    static VG& grid() { return *TS::instance().getVG(); }

    // The brush keys of a 2017 map; positions are 1-based.
    static void brush(const char* mode, int id, int editMode, std::array<int, 3> sizes, int shape)
    {
        SettingsMap& map = SettingsStore::instance().current;
        map.put(QStringLiteral("Tessaro:Edit:DrawMode"), QString::fromLatin1(mode));
        map.put(QStringLiteral("Tessaro:Edit:MaterialID"), id);
        map.put(QStringLiteral("Tessaro:Edit:EditMode"), editMode);
        map.put(QStringLiteral("Tessaro:Edit:SideLength1"), sizes[0]);
        map.put(QStringLiteral("Tessaro:Edit:SideLength2"), sizes[1]);
        map.put(QStringLiteral("Tessaro:Edit:SideLength3"), sizes[2]);
        map.put(QStringLiteral("Tessaro:Edit:Brush"), shape);
    }
    // Entry i of the three lists forms one stroke point. The lengths are not checked here, because
    // the refusal test passes unequal ones.
    static void at(const std::vector<std::int32_t>& x, const std::vector<std::int32_t>& y,
                   const std::vector<std::int32_t>& z)
    {
        SettingsMap& map = SettingsStore::instance().current;
        map.put(QStringLiteral("Tessaro:Edit:X"), x);
        map.put(QStringLiteral("Tessaro:Edit:Y"), y);
        map.put(QStringLiteral("Tessaro:Edit:Z"), z);
    }
    // Prepares and runs; the error text on failure.
    static QString paint(int release = Release2017)
    {
        RetracoCmd cmd;
        cmd.setRelease(release);
        if (!cmd.prepare(false) || !cmd.execute())
            return cmd.getErrorMessage();
        return QString();
    }
    // Voxels whose ID differs from the background.
    static std::set<Voxel> changed(int background)
    {
        std::set<Voxel> result;
        const VG& g = grid();
        for (int z = 0; z < g.nz(); ++z)
            for (int y = 0; y < g.ny(); ++y)
                for (int x = 0; x < g.nx(); ++x)
                    if (g.get(x, y, z) != background)
                        result.insert({x, y, z});
        return result;
    }
    // Both corners are included, as 0-based indices: {2, 2, 1} to {5, 5, 4} gives 4 x 4 x 4 = 64
    // voxels.
    static std::set<Voxel> block(std::array<int, 3> low, std::array<int, 3> high)
    {
        std::set<Voxel> result;
        for (int z = low[2]; z <= high[2]; ++z)
            for (int y = low[1]; y <= high[1]; ++y)
                for (int x = low[0]; x <= high[0]; ++x)
                    result.insert({x, y, z});
        return result;
    }
    static void expectCountsOfARecount()
    {
        // Works on a copy, so the recount cannot repair the counts under test. Each ID from 0 to
        // 15 is compared in each slice along all three axes.
        VG recount(grid());
        recount.gatherStatistics();
        for (int m = 0; m < 16; ++m) {
            for (int i = 0; i < grid().nx(); ++i)
                ASSERT_EQ(grid().sliceCount('X', i, m), recount.sliceCount('X', i, m)) << "x " << i << " m " << m;
            for (int j = 0; j < grid().ny(); ++j)
                ASSERT_EQ(grid().sliceCount('Y', j, m), recount.sliceCount('Y', j, m)) << "y " << j << " m " << m;
            for (int k = 0; k < grid().nz(); ++k)
                ASSERT_EQ(grid().sliceCount('Z', k, m), recount.sliceCount('Z', k, m)) << "z " << k << " m " << m;
        }
    }
};

TEST_F(RetracoCmdTest, BrushesEditTheirVoxelsAroundEachPositionAndKeepTheCounts)
{
    const struct
    {
        const char* what;
        std::array<int, 3> sizes;
        int shape;
        std::vector<std::int32_t> x, y, z;
        // Holds 0-based voxels: position {4, 3, 2} means voxel {3, 2, 1}. For "sphere 2" the even
        // length moves the centre from 3 to 3.5, and the eight voxels around it lie half a voxel
        // away on each axis, 0.75 squared, inside a radius of 1. For "corner" the range -1 to 2 is
        // cut to 0 to 2.
        std::set<Voxel> expected;
    } cases[] = {
        {"box 1", {1, 1, 1}, 0, {4}, {3}, {2}, {{3, 2, 1}}},
        // An even length reaches one voxel further up: x - 1 to x + 2.
        {"box 4", {4, 4, 4}, 0, {4}, {4}, {3}, block({2, 2, 1}, {5, 5, 4})},
        {"box 3x1x2", {3, 1, 2}, 0, {4}, {4}, {3}, block({2, 3, 2}, {4, 3, 3})},
        {"sphere 1", {1, 1, 1}, 1, {4}, {4}, {4}, {{3, 3, 3}}},
        {"sphere 2", {2, 2, 2}, 1, {4}, {4}, {4}, block({3, 3, 3}, {4, 4, 4})},
        // Semi-axes 2.5, 1.5, 0.5: the ellipse rows of widths 3, 5, 3.
        {"ellipsoid 5x3x1",
         {5, 3, 1},
         1,
         {5},
         {4},
         {3},
         {{3, 2, 2}, {4, 2, 2}, {5, 2, 2}, {2, 3, 2}, {3, 3, 2}, {4, 3, 2}, {5, 3, 2}, {6, 3, 2}, {3, 4, 2},
          {4, 4, 2}, {5, 4, 2}}},
        // A stroke stamps at every point.
        {"stroke", {1, 1, 1}, 0, {1, 2, 8}, {1, 2, 7}, {1, 1, 6}, {{0, 0, 0}, {1, 1, 0}, {7, 6, 5}}},
        // At the grid's corner the brush is clipped.
        {"corner", {4, 4, 4}, 0, {1}, {1}, {1}, block({0, 0, 0}, {2, 2, 2})},
        {"sphere at the far corner", {2, 2, 2}, 1, {8}, {7}, {6}, {{7, 6, 5}}},
        // Centres outside the grid edit nothing and fail nothing.
        {"outside", {1, 1, 1}, 0, {0, 9, 100, -5}, {1, 1, 100, 3}, {1, 1, 100, 3}, {}},
        {"big sphere outside", {1000, 1000, 1000}, 1, {-2000}, {1}, {1}, {}},
    };
    for (const auto& c : cases) {
        // A fresh grid for each case, or voxels of the case before would count as changed.
        structure(8, 7, 6, 0);
        // Continuous is used even for one point, since the cases have lists of different lengths
        // and SingleClick accepts exactly one.
        brush("Continuous", 5, 0, c.sizes, c.shape);
        at(c.x, c.y, c.z);
        ASSERT_EQ(paint(), QString()) << c.what;
        EXPECT_EQ(changed(0), c.expected) << c.what;
        // changed() only tells that a voxel is no longer 0, so the ID itself is checked here.
        for (const Voxel& v : c.expected)
            ASSERT_EQ(grid().get(std::get<0>(v), std::get<1>(v), std::get<2>(v)), 5) << c.what;
        expectCountsOfARecount();
    }
}

TEST_F(RetracoCmdTest, SetAddAndSubWorkOnTheBitsOfTheDrawingID)
{
    const struct
    {
        // Mode 0 replaces the ID, mode 1 sets its bits and mode 2 clears them. 12 with 10 in mode
        // 1 is 1100 or 1010, which gives 1110 = 14 and not a sum of 22. Clearing 1 from 0 stays 0
        // instead of going negative. In the last row, with mode 3, the voxel stays 5.
        int old, mode, id, expected;
    } cases[] = {
        {1, 0, 6, 6}, {1, 1, 2, 3}, {3, 2, 1, 2}, {0, 2, 1, 0}, {12, 1, 10, 14}, {5, 3, 2, 5},
    };
    for (const auto& c : cases) {
        structure(3, 3, 3, c.old);
        brush("SingleClick", c.id, c.mode, {1, 1, 1}, 0);
        // Position 2 is index 1, the middle of the 3 x 3 x 3 grid, which leaves a neighbour on
        // each side to check.
        at({2}, {2}, {2});
        ASSERT_EQ(paint(), QString());
        EXPECT_EQ(grid().get(1, 1, 1), c.expected) << c.old << " mode " << c.mode << " id " << c.id;
        EXPECT_EQ(grid().get(0, 1, 1), c.old);
        expectCountsOfARecount();
    }
}

TEST_F(RetracoCmdTest, RefusesBadModesListsAndIDsAndWorksOnlyWithAStructure)
{
    const struct
    {
        const char* mode;
        int id;
        std::vector<std::int32_t> x, y, z;
        // The empty lists have equal sizes but still fail, because a click needs exactly one
        // point. IDs 16 and -1 lie just past the two ends of the range.
        const char* message;
    } cases[] = {
        {"Stroke", 1, {1}, {1}, {1}, "The 'DrawMode' must be 'SingleClick' or 'Continuous'."},
        {"Continuous", 1, {1, 2}, {1}, {1, 2},
         "The vectors 'X', 'Y' and 'Z' must have the same size for 'Continuous' drawing."},
        {"SingleClick", 1, {1, 2}, {1, 2}, {1, 2},
         "The vectors 'X', 'Y' and 'Z' must have size 1 for 'SingleClick' drawing."},
        {"SingleClick", 1, {}, {}, {}, "The vectors 'X', 'Y' and 'Z' must have size 1 for 'SingleClick' drawing."},
        {"SingleClick", 16, {1}, {1}, {1}, "The 'MaterialID' must be between 0 and 15."},
        {"SingleClick", -1, {1}, {1}, {1}, "The 'MaterialID' must be between 0 and 15."},
    };
    for (const auto& c : cases) {
        brush(c.mode, c.id, 0, {1, 1, 1}, 0);
        at(c.x, c.y, c.z);
        EXPECT_EQ(paint(), QString::fromLatin1(c.message)) << c.mode;
        // A refused command must not have touched a voxel, which is also why the grid need not be
        // rebuilt between the cases.
        EXPECT_TRUE(changed(0).empty());
    }
    // The brush and position are valid here, so the missing structure is the sole reason to
    // refuse.
    brush("SingleClick", 1, 0, {1, 1, 1}, 0);
    at({1}, {1}, {1});
    TS::instance().deleteVG();
    EXPECT_EQ(paint(), QStringLiteral("You need a structure in memory to use Retraco."));
}

TEST_F(RetracoCmdTest, OlderMapsClickWithTheLegacySphereAndReadTheirOldKeys)
{
    const struct
    {
        int release;
        // The same keys give 27 voxels for the older release and one for the newer, which reads
        // the size 1 as a full side length.
        std::set<Voxel> expected;
    } cases[] = {
        // Sizes act as semi-axes on the half-voxel lattice: the 3x3x3 block.
        {Release2015, block({2, 2, 2}, {4, 4, 4})},
        {Release2017, {{3, 3, 3}}},
    };
    for (const auto& c : cases) {
        structure(8, 7, 6, 0);
        brush("Continuous", 4, 0, {1, 1, 1}, 1);
        // brush() does not write this key, so it is put separately. With 0 the expected block is
        // centred on the clicked voxel.
        SettingsStore::instance().current.put(QStringLiteral("Tessaro:Edit:P"), 0);
        // Older maps click even when the stroke keys say otherwise.
        at({4}, {4}, {4});
        ASSERT_EQ(paint(c.release), QString()) << c.release;
        EXPECT_EQ(changed(0), c.expected) << c.release;
        expectCountsOfARecount();
    }
    // Corner 7 centres the brush on the voxel corner below: the 2x2x2 cube
    // around it and one voxel on past each of the cube's faces.
    structure(8, 7, 6, 0);
    brush("Continuous", 4, 0, {1, 1, 1}, 1);
    SettingsStore::instance().current.put(QStringLiteral("Tessaro:Edit:P"), 7);
    at({4}, {4}, {4});
    ASSERT_EQ(paint(Release2015), QString());
    // Position 4 is index 3, and the corner below it lies between 2 and 3 on each axis, so the
    // cube covers 2 and 3.
    std::set<Voxel> ball = block({2, 2, 2}, {3, 3, 3});
    for (const Voxel& v : block({2, 2, 2}, {3, 3, 3}))
        for (int axis = 0; axis < 3; ++axis)
            for (int beyond : {1, 4}) {
                // Replaces one coordinate of a cube voxel by 1 or 4, the layers just outside. That
                // makes 8 x 3 x 2 = 48 inserts, but the two voxels in line along an axis give the
                // same result, so 24 remain.
                std::array<int, 3> p{std::get<0>(v), std::get<1>(v), std::get<2>(v)};
                p[axis] = beyond;
                ball.insert({p[0], p[1], p[2]});
            }
    // Checks the expected set itself: 8 cube voxels and 4 on each of the 6 faces.
    ASSERT_EQ(ball.size(), 32u);
    EXPECT_EQ(changed(0), ball);
    // One past the upper end of the range; the other keys are valid.
    SettingsStore::instance().current.put(QStringLiteral("Tessaro:Edit:P"), 9);
    EXPECT_EQ(paint(Release2015), QStringLiteral("The 'P' must be between 0 and 8."));

    // Before 2015 the drawing ID is the "Color" key.
    structure(3, 3, 3, 0);
    SettingsMap& map = SettingsStore::instance().current;
    // Drops the whole block, so no draw mode, brush shape or corner of the earlier parts can
    // influence the old map.
    map.remove(QStringLiteral("Tessaro:Edit"));
    map.put(QStringLiteral("Tessaro:Edit:Color"), 7);
    // A competing value: if the command read this key for the old release, the voxel would become
    // 2 instead of 7.
    map.put(QStringLiteral("Tessaro:Edit:MaterialID"), 2);
    map.put(QStringLiteral("Tessaro:Edit:SideLength1"), 1);
    map.put(QStringLiteral("Tessaro:Edit:SideLength2"), 1);
    map.put(QStringLiteral("Tessaro:Edit:SideLength3"), 1);
    at({1}, {1}, {1});
    ASSERT_EQ(paint(Release2014), QString());
    EXPECT_EQ(grid().get(0, 0, 0), 7);
    // The map then holds the present key set, without the corner.
    EXPECT_EQ(map.getInt(QStringLiteral("Tessaro:Edit:MaterialID")), 7);
    // The map had no DrawMode after the block was removed, so this value was written by the run.
    EXPECT_EQ(map.getString(QStringLiteral("Tessaro:Edit:DrawMode")), QStringLiteral("SingleClick"));
}

TEST_F(RetracoCmdTest, PaintingAndFinishingDropTheObjectsAndAnnounceTheChange)
{
    TS& core = TS::instance();
    // Starts from 0 so that the change made by painting can be seen afterwards.
    core.setTADState(0);
    QSignalSpy geometry(&core, &TS::GeometryChanged);
    brush("SingleClick", 1, 0, {1, 1, 1}, 0);
    at({1}, {1}, {1});
    ASSERT_EQ(paint(), QString());
    // One announcement for prepare and execute together.
    EXPECT_EQ(geometry.count(), 1);
    EXPECT_NE(core.getTADState(), 0);
    EXPECT_TRUE(core.getTADObjects().empty());

    // Painting has moved the state away from 0, so it is put back to let the finishing command
    // show its own changes.
    core.setTADState(0);
    // Each state change, as observers see it when it is announced.
    std::vector<int> states;
    // The lambda refers to local variables, so the connection is cut right after execute, before
    // later changes could reach it.
    const QMetaObject::Connection watch =
        QObject::connect(&core, &TS::TADChanged, [&] { states.push_back(core.getTADState()); });
    RetracoFinishedCmd finished;
    ASSERT_TRUE(finished.prepare(false));
    ASSERT_TRUE(finished.execute());
    QObject::disconnect(watch);
    // Has to be fatal, because front() on an empty vector is undefined.
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), 1) << "edited since the objects were made, before they are dropped";
    // The spy keeps counting from the painting above, so finishing adds exactly one.
    EXPECT_EQ(geometry.count(), 2);
    EXPECT_NE(core.getTADState(), 0);
    // Finishing drops the objects but keeps the painted voxel.
    EXPECT_EQ(grid().get(0, 0, 0), 1);
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

using RetracoDefaultsTest = testing::DefaultsProjectTest;

// The map gives only the draw mode, the ID and X; Y, Z, the sizes, the shape and the edit mode
// come from the defaults of the project.
TEST_F(RetracoDefaultsTest, AClickWithTheBuiltInBrushSetsOnlyTheClickedVoxel)
{
    auto vg = std::make_unique<VG>();
    vg->resize(4, 4, 4);
    TS::instance().setVG(std::move(vg), 1e-6);
    SettingsMap& map = SettingsStore::instance().current;
    map.put(QStringLiteral("Tessaro:Edit:DrawMode"), QStringLiteral("SingleClick"));
    map.put(QStringLiteral("Tessaro:Edit:MaterialID"), 4);
    // A single number instead of a list, which has to work as a list of one point.
    map.put(QStringLiteral("Tessaro:Edit:X"), 2);
    RetracoCmd cmd;
    ASSERT_TRUE(cmd.prepare(false)) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.execute()) << cmd.getErrorMessage().toStdString();
    const VG& g = *TS::instance().getVG();
    // Walks the whole grid, so a default brush larger than one voxel would be noticed. X = 2 is
    // index 1, and the defaults of Y and Z lead to index 0.
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(g.get(x, y, z), x == 1 && y == 0 && z == 0 ? 4 : 0) << x << y << z;
    // The structure sits in the singleton, and the TearDown that removes it belongs to the other
    // fixture.
    TS::instance().deleteVG();
}

}  // namespace
}  // namespace tessaro
