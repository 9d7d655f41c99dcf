/*
 * Checks deleting and recolouring selected objects of the structure held by the TS singleton, and
 * the list editing done by TadGeometry. The command tests start from four equal spheres, select
 * some by index, run a command and compare the object list, material IDs and voxel counts. Grid,
 * objects and selection live in the singleton, so the fixture installs the spheres before each
 * test and clears the selection after it. The TadGeometry test works on local data only.
 */
#include "generators/objectediting/commands/DeleteSelectedTadCmd.h"
#include "generators/objectediting/commands/ReassignSelectedTadCmd.h"

#include "app/core/TS.h"
#include "generators/objectediting/EditableGeometry.h"
#include "generators/objectediting/tests/FourSpheres.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "structure/voxelizer/VoxelStacks.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Looks the grid up anew on each call, so a count taken after run() does not rely on a VG pointer
// fetched before it.
std::uint64_t count(int material)
{
    return TS::instance().getVG()->voxelCount(material);
}

class SelectedTadCmdsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testing::installFourSpheres();
        // Must follow the installation, since it counts voxels in the current grid. One sphere's
        // count is the yardstick for the later tests: an ID borne by two spheres must show twice
        // this number, a deleted one zero.
        sphereVoxels = count(1);
    }
    void TearDown() override { TS::instance().selectedTadObjects.clear(); }
    std::uint64_t sphereVoxels = 0;
};

// Pins down the starting point the other command tests build on: state 0, IDs 1 to 4 in list order
// and equal voxel counts.
TEST_F(SelectedTadCmdsTest, VoxelizingInstallsMatchingObjects)
{
    TS& core = TS::instance();
    EXPECT_EQ(core.getTADState(), 0);
    ASSERT_EQ(core.getTADObjects().size(), 4u);
    EXPECT_EQ(core.getTADMaterialIDs(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_GT(sphereVoxels, 0u);
    for (int m = 2; m <= 4; ++m)
        EXPECT_EQ(count(m), sphereVoxels);
    ASSERT_NE(core.getTADStats(), nullptr);
    EXPECT_EQ(core.getTADStats()->objectCount(), 4);
}

TEST_F(SelectedTadCmdsTest, DeleteDropsTheSelectedObjects)
{
    TS& core = TS::instance();
    // Selection entries are list indices from 0, not material IDs: 0 and 2 pick the spheres with
    // IDs 1 and 3, leaving 2 and 4 in their old order.
    core.selectedTadObjects = {0, 2};
    DeleteSelectedTadCmd cmd;
    ASSERT_TRUE(cmd.checkPreconditions());
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    ASSERT_EQ(core.getTADObjects().size(), 2u);
    EXPECT_EQ(core.getTADMaterialIDs(), (std::vector<int>{2, 4}));
    EXPECT_DOUBLE_EQ(core.getTADObjects()[0]->position().x, 7.5);
    EXPECT_DOUBLE_EQ(core.getTADObjects()[1]->position().x, 17.5);
    EXPECT_EQ(count(1), 0u);
    EXPECT_EQ(count(3), 0u);
    EXPECT_EQ(count(2), sphereVoxels);
    EXPECT_EQ(count(4), sphereVoxels);
    EXPECT_EQ(core.getTADState(), 0);
}

TEST_F(SelectedTadCmdsTest, DeleteWithoutSelectionReinstallsTheSameGeometry)
{
    DeleteSelectedTadCmd cmd;
    // An empty selection is not an error: run() still succeeds and all four spheres keep their
    // voxels.
    ASSERT_TRUE(cmd.run());
    EXPECT_EQ(TS::instance().getTADObjects().size(), 4u);
    for (int m = 1; m <= 4; ++m)
        EXPECT_EQ(count(m), sphereVoxels);
}

TEST_F(SelectedTadCmdsTest, ReassignRecoloursAndKeepsSelectionAndShapes)
{
    TS& core = TS::instance();
    core.selectedTadObjects = {1, 3};
    int notices = 0;
    // The lambda writes to a local variable while the singleton outlives the test, so the
    // connection has to be cut before notices goes out of scope.
    const auto c = QObject::connect(&core, &TS::TADSelectionChanged, [&] { ++notices; });
    ReassignSelectedTadCmd cmd(5);
    ASSERT_TRUE(cmd.checkPreconditions());
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    QObject::disconnect(c);
    EXPECT_EQ(core.getTADMaterialIDs(), (std::vector<int>{1, 5, 3, 5}));
    EXPECT_EQ(count(5), 2 * sphereVoxels);
    EXPECT_EQ(count(2), 0u);
    EXPECT_DOUBLE_EQ(core.getTADObjects()[1]->position().x, 7.5);
    EXPECT_DOUBLE_EQ(core.getTADObjects()[1]->radius(), 1.5);
    EXPECT_EQ(core.selectedTadObjects, (std::set<std::uint64_t>{1, 3}));
    // One signal for the whole run, not one per recoloured object.
    EXPECT_EQ(notices, 1);
}

TEST_F(SelectedTadCmdsTest, RefusesWithoutMatchingObjects)
{
    const struct
    {
        int state;
        const char* message;
    } cases[] = {
        {1, "TAD data must match VG to do this (green dot)."},
        {2, "No TAD data in memory to delete."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // Forces the state while the four spheres stay installed, so the refusal depends on the
        // state value and not on an empty object list. Both commands share the same messages.
        TS::instance().setTADState(c.state);
        DeleteSelectedTadCmd del;
        ReassignSelectedTadCmd reassign;
        EXPECT_FALSE(del.checkPreconditions());
        EXPECT_FALSE(reassign.checkPreconditions());
        EXPECT_EQ(del.getErrorMessage().toStdString(), c.message);
        EXPECT_EQ(reassign.getErrorMessage().toStdString(), c.message);
    }
}

TEST(TadGeometryEditTest, RemovalWinsAndLastRecolourCounts)
{
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 10, 10, 10, 1.0, {false, false, false});
    std::vector<std::unique_ptr<BaseTAD>> list;
    for (int i = 0; i < 4; ++i)
        list.push_back(std::make_unique<SphereTAD>(Vec3<double>(i + 1, 1, 1), 0.5));
    TadGeometry geometry(domain, {1, 2, 3, 4}, list);
    const SphereTAD replacement(Vec3<double>(9, 9, 9), 0.25);
    // Object numbers count from 1 here. Object 3 is recoloured to 4, then 5, and ends as 5; object
    // 4 is recoloured to 18 but also removed, so it is gone. Object 2 leaves its place and its
    // replacement goes to the end with ID 2. There is no object 7, so the second replacement is
    // not added.
    geometry.edit({2, 7}, {3, 3, 4}, {2, 4}, {4, 5, 18}, {&replacement, &replacement});
    ASSERT_EQ(geometry.objects.size(), 3u);
    EXPECT_EQ(geometry.materialIds, (std::vector<int>{1, 5, 2}));
    EXPECT_DOUBLE_EQ(geometry.objects[2]->position().x, 9.0);
    EXPECT_DOUBLE_EQ(geometry.objects[1]->position().x, 3.0);

    // Unlike edit(), this counts from 0: indices 0 and 2 drop IDs 1 and 2, index 9 is past the end
    // and ignored, and ID 5 remains.
    geometry.removeObjects({0, 2, 9});
    ASSERT_EQ(geometry.objects.size(), 1u);
    EXPECT_EQ(geometry.materialIds, (std::vector<int>{5}));
}

// A recorded block carries the new ID; a block without it means 0.
TEST_F(SelectedTadCmdsTest, ReassignCarriesItsIdThroughItsBlock)
{
    ReassignSelectedTadCmd recorded(6);
    SettingsMap block;
    ASSERT_TRUE(recorded.writeParameters(block));
    EXPECT_EQ(block.getInt(QStringLiteral("MaterialID")), 6);
    ReassignSelectedTadCmd replayed;
    ASSERT_TRUE(replayed.readParameters(block));
    EXPECT_EQ(replayed.materialID(), 6);
    ReassignSelectedTadCmd byName(9);
    SettingsMap empty;
    // Reading overwrites the ID given to the constructor: 9 becomes 0 and does not survive as a
    // default.
    ASSERT_TRUE(byName.readParameters(empty));
    EXPECT_EQ(byName.materialID(), 0);
}

}  // namespace
}  // namespace tessaro
