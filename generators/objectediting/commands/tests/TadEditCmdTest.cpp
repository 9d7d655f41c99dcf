/*
 * Runs the tad edit command on a geometry of four spheres and compares the objects, material IDs
 * and voxel counts that TS holds afterwards. Each test describes its edit with block(), usually
 * takes it through reading, checking and running with readCheckRun(), and reads the outcome from
 * TS, not from the command. TS is shared by the tests, so the fixture installs the spheres before
 * each one, and loops over several cases install them again. Object numbers in the parameter lists
 * count from 1, while the vectors read back from TS count from 0.
 */
#include "generators/objectediting/commands/TadEditCmd.h"

#include "app/core/TS.h"
#include "generators/objectediting/EditableGeometry.h"
#include "generators/objectediting/tests/FourSpheres.h"
#include "structure/grid/VG.h"
#include "structure/objects/BoxTAD.h"
#include "structure/voxelizer/VoxelStacks.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// The start spheres lie at x = 2.5, 7.5, 12.5 and 17.5, so x alone tells which objects are left.
// The values keep the order of the object list, which makes a comparison sensitive to reordering
// too.
std::vector<double> positionsX()
{
    std::vector<double> xs;
    for (const BaseTAD* o : TS::instance().getTADObjects())
        xs.push_back(o->position().x);
    return xs;
}

class TadEditCmdTest : public ::testing::Test
{
protected:
    void SetUp() override { testing::installFourSpheres(); }

    static SettingsMap block(const char* remove, const char* recolour, const char* newIds, const char* replace)
    {
        SettingsMap map;
        map.setPrefix(QStringLiteral("Solidra:TadEdit"));
        map.put(QStringLiteral("RemoveTadObjects"), QString::fromLatin1(remove));
        map.put(QStringLiteral("ChangeMaterialIndex"), QString::fromLatin1(recolour));
        map.put(QStringLiteral("ChangeToMaterialID"), QString::fromLatin1(newIds));
        map.put(QStringLiteral("ChangeObjectIndex"), QString::fromLatin1(replace));
        return map;
    }

    // The chain stops at the first step that refuses, so run() is not reached after a failed check
    // and error holds that step's message.
    static bool readCheckRun(TadEditCmd& cmd, SettingsMap& map, QString& error)
    {
        const bool ok = cmd.readParameters(map) && cmd.checkParameters() && cmd.checkPreconditions() && cmd.run();
        error = cmd.getErrorMessage();
        return ok;
    }
};

TEST_F(TadEditCmdTest, EditsByNumberAndRevoxelizes)
{
    // In removalWins object 2 stands in both lists, and its new ID 6 goes with it. In
    // lastEntryDecides object 3 is given 4 and then 5. In modulo16 the ID 18 becomes 18 - 16 = 2.
    // The numbers 9 and 0 lie outside 1..4 and are passed over without an error.
    const struct
    {
        const char *name, *remove, *recolour, *newIds;
        std::vector<double> xs;
        std::vector<int> ids;
    } cases[] = {
        // Removal of 1 and 3, 2 becomes 5: objects 2 and 4 remain.
        {"example", "1,3", "2", "5", {7.5, 17.5}, {5, 4}},
        {"removalWins", "2", "2", "6", {2.5, 12.5, 17.5}, {1, 3, 4}},
        {"lastEntryDecides", "NONE", "3,3", "4,5", {2.5, 7.5, 12.5, 17.5}, {1, 2, 5, 4}},
        {"modulo16", "NONE", "1", "18", {2.5, 7.5, 12.5, 17.5}, {2, 2, 3, 4}},
        {"unknownNumbers", "9", "0", "3", {2.5, 7.5, 12.5, 17.5}, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        testing::installFourSpheres();
        SettingsMap map = block(c.remove, c.recolour, c.newIds, "NONE");
        TadEditCmd cmd;
        QString error;
        ASSERT_TRUE(readCheckRun(cmd, map, error)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(positionsX(), c.xs) << c.name;
        EXPECT_EQ(TS::instance().getTADMaterialIDs(), c.ids) << c.name;
        EXPECT_EQ(TS::instance().getTADState(), 0) << c.name;
    }
    // The structure follows the example's objects.
    testing::installFourSpheres();
    // The count of one sphere, taken before the edit, serves as the measure for the two that
    // remain; this needs start spheres that cover equally many voxels.
    const std::uint64_t sphere = TS::instance().getVG()->voxelCount(1);
    SettingsMap map = block("1,3", "2", "5", "NONE");
    TadEditCmd cmd;
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error));
    const VG* vg = TS::instance().getVG();
    EXPECT_EQ(vg->voxelCount(5), sphere);
    EXPECT_EQ(vg->voxelCount(4), sphere);
    // IDs 1 and 3 left with their objects and ID 2 turned into 5, so a voxel still holding one of
    // them would come from the old structure.
    for (int m : {1, 2, 3})
        EXPECT_EQ(vg->voxelCount(m), 0u) << m;
}

TEST_F(TadEditCmdTest, ReplacementKeepsTheIdOfTheObjectItReplaces)
{
    SettingsMap map = block("NONE", "NONE", "NONE", "2");
    const BoxTAD box(Vec3<double>(7.5, 3, 3), Vec3<double>(1, 0, 0), Vec3<double>(0, 1, 0), 1, 1, 1, 0, 0);
    // The first number in ChangeObjectIndex takes its object from the block Object1: the block is
    // counted by its place in the list, not by the number 2 of the object it replaces.
    map.push(QStringLiteral("Object1"));
    box.writeToMap(map);
    map.pop(1);
    TadEditCmd cmd;
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    const auto objects = TS::instance().getTADObjects();
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[1]->typeName(), box.typeName());
    EXPECT_EQ(TS::instance().getTADMaterialIDs(), (std::vector<int>{1, 2, 3, 4}));

    // Named for a new ID as well, the replacement takes that ID.
    testing::installFourSpheres();
    // The map still holds the replacement box, so this run has to apply both edits to object 2.
    map.put(QStringLiteral("ChangeMaterialIndex"), QStringLiteral("2"));
    map.put(QStringLiteral("ChangeToMaterialID"), QStringLiteral("8"));
    TadEditCmd recoloured;
    ASSERT_TRUE(readCheckRun(recoloured, map, error)) << error.toStdString();
    EXPECT_EQ(TS::instance().getTADObjects()[1]->typeName(), box.typeName());
    EXPECT_EQ(TS::instance().getTADMaterialIDs(), (std::vector<int>{1, 8, 3, 4}));
}

// Empty lists are written as "NONE"; a replacement block carries the object
// alone, without a material ID.
TEST_F(TadEditCmdTest, WrittenBlockReadsBackTheSame)
{
    SettingsMap map = block("NONE", "NONE", "NONE", "3");
    const BoxTAD box(Vec3<double>(7.5, 3, 3), Vec3<double>(1, 0, 0), Vec3<double>(0, 1, 0), 1, 1, 1, 0, 0);
    map.push(QStringLiteral("Object1"));
    box.writeToMap(map);
    map.pop(1);
    TadEditCmd cmd;
    ASSERT_TRUE(cmd.readParameters(map)) << cmd.getErrorMessage().toStdString();
    SettingsMap written;
    ASSERT_TRUE(cmd.writeParameters(written));
    for (const char* key : {"RemoveTadObjects", "ChangeMaterialIndex", "ChangeToMaterialID"})
        EXPECT_EQ(written.getString(QLatin1String(key)), QStringLiteral("NONE")) << key;
    EXPECT_EQ(written.getIntVector(QStringLiteral("ChangeObjectIndex")), (std::vector<std::int32_t>{3}));
    EXPECT_FALSE(written.contains(QStringLiteral("Object1:MaterialID")));
    EXPECT_EQ(written.getString(QStringLiteral("Object1:Type")), box.typeName());
    // A second command reads the written map, so a value that was lost in writing cannot be hidden
    // by what the first command remembers.
    TadEditCmd again;
    QString error;
    ASSERT_TRUE(readCheckRun(again, written, error)) << error.toStdString();
    EXPECT_EQ(TS::instance().getTADObjects()[2]->typeName(), box.typeName());
}

TEST_F(TadEditCmdTest, RefusalsBeforeTheRun)
{
    const struct
    {
        const char *name, *recolour, *newIds, *replace;
        bool clearObjects;
        const char* message;
    } cases[] = {
        {"negativeId", "1", "-1", "NONE", false, "The 'ChangeToMaterialID' values must not be negative."},
        {"shortIdList", "1,2", "3", "NONE", false,
         "The 'ChangeToMaterialID' list is shorter than the 'ChangeMaterialIndex' list."},
        {"missingReplacement", "NONE", "NONE", "2", false, "Could not create object no 1"},
        {"noObjects", "1", "3", "NONE", true, "No tad-Data in memory to edit."},
    };
    for (const auto& c : cases) {
        testing::installFourSpheres();
        if (c.clearObjects)
            TS::instance().clearTAD();
        // Taken after the objects may have been cleared, so each case compares with the state its
        // own command found.
        const std::uint32_t hash = TS::instance().getStructureHash();
        SettingsMap map = block("NONE", c.recolour, c.newIds, c.replace);
        TadEditCmd cmd;
        QString error;
        EXPECT_FALSE(readCheckRun(cmd, map, error)) << c.name;
        EXPECT_EQ(error, QString::fromLatin1(c.message)) << c.name;
        EXPECT_EQ(TS::instance().getStructureHash(), hash) << c.name;
        EXPECT_EQ(TS::instance().getTADObjects().size(), c.clearObjects ? 0u : 4u) << c.name;
    }
}

TEST_F(TadEditCmdTest, RunsOnObjectsThatNoLongerMatch)
{
    TS& core = TS::instance();
    {
        const auto objects = core.getTADObjects();
        // Puts the same objects back without voxelizing them, which TS reports as state 1. The
        // edit voxelizes its result and so brings the state back to 0.
        TadGeometry copy(*core.getDomain(), core.getTADMaterialIDs(),
                         std::vector<const BaseTAD*>(objects.begin(), objects.end()));
        copy.setAsCurrent(1, nullptr);
    }
    ASSERT_EQ(core.getTADState(), 1);
    SettingsMap map = block("4", "NONE", "NONE", "NONE");
    TadEditCmd cmd;
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    EXPECT_EQ(core.getTADState(), 0);
    EXPECT_EQ(core.getTADObjects().size(), 3u);
}

TEST_F(TadEditCmdTest, OldReleasesNameTheListsByColour)
{
    const struct
    {
        int release;
        const char *indexKey, *idKey;
    } cases[] = {{Release2014, "ChangeMaterialIndex", "ChangeToMaterial"},
                 {Release2013, "ChangeColorIndex", "ChangeToColor"}};
    for (const auto& c : cases) {
        testing::installFourSpheres();
        // The current keys stay at NONE beside the old ones. Object 4 can get ID 9 only if the
        // command takes the ID list from the key of the given release, which is why setRelease()
        // comes before the parameters are read.
        SettingsMap map = block("NONE", "NONE", "NONE", "NONE");
        map.put(QLatin1String(c.indexKey), QStringLiteral("4"));
        map.put(QLatin1String(c.idKey), QStringLiteral("9"));
        TadEditCmd cmd;
        cmd.setRelease(c.release);
        QString error;
        ASSERT_TRUE(readCheckRun(cmd, map, error)) << c.idKey << ": " << error.toStdString();
        EXPECT_EQ(TS::instance().getTADMaterialIDs(), (std::vector<int>{1, 2, 3, 9})) << c.idKey;
    }
}

}  // namespace
}  // namespace tessaro
