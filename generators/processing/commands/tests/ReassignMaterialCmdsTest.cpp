/*
 * Checks the two commands that exchange constituent materials, one by matching an old material
 * across the table and one by a single ID. The fixture installs the materials host on the TS
 * singleton, fills entries 0 to 15 with pore at even IDs and a manual solid at odd ones, and loads
 * a 4^3 grid. The tests either set a command's fields and call its steps directly, or pass map
 * text through runCommand. TS outlives each test, so SetUp writes the table and the grid anew.
 */
#include "generators/processing/commands/ReassignMaterialCmd.h"
#include "generators/processing/commands/ReassignMaterialOfIDCmd.h"

#include "generators/processing/commands/tests/ProcessingTestSupport.h"
#include "structure/materials/ConstituentMaterialsHost.h"

namespace tessaro {
namespace {

using namespace processingtest;

ConstituentMaterial manual(const char* information)
{
    ConstituentMaterial m;
    m.setManualSolid();
    m.information = QString::fromLatin1(information);
    return m;
}

class ReassignMaterialCmdsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConstituentMaterialsHost::install(&TS::instance());
        ConstituentMaterial pore;
        pore.setPore();
        for (int id = 0; id < 16; ++id)
            TS::instance().setConstituentMaterial(id, id % 2 == 0 ? pore : manual("old"));
        // The voxel value is x, so IDs 0 to 3 occur in the grid while 4 to 15 exist only in the
        // table.
        putStructure(4, 4, 4, [](int x, int, int) { return x; });
    }
    void TearDown() override { ConstituentMaterialsHost::install(nullptr); }
};

TEST_F(ReassignMaterialCmdsTest, PoreEntriesAreReplacedEverywhereAndVoxelsStay)
{
    const Voxels before = currentVoxels();
    ReassignMaterialCmd cmd;
    cmd.oldMaterial.setPore();
    cmd.newMaterial = manual("new");
    ASSERT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.run());
    // The loop goes past the IDs with voxels: 6 must read "new" and 7 stay "old", although neither
    // occurs in the grid.
    for (int id = 0; id < 16; ++id) {
        const ConstituentMaterial m = TS::instance().getConstituentMaterial(id);
        EXPECT_EQ(m.information, QString::fromLatin1(id % 2 == 0 ? "new" : "old")) << id;
    }
    EXPECT_EQ(currentVoxels(), before);
}

TEST_F(ReassignMaterialCmdsTest, OneIdTakesTheNewMaterialAndAnEqualOneChangesNothing)
{
    ReassignMaterialOfIDCmd cmd;
    ASSERT_EQ(runCommand(cmd, QStringLiteral("MaterialID 3\nNewMaterial:Name Manual\nNewMaterial:Type Solid\n"
                                             "NewMaterial:Information Glass\n")),
              QString());
    EXPECT_EQ(TS::instance().getConstituentMaterial(3).information, QStringLiteral("Glass"));
    EXPECT_EQ(TS::instance().getConstituentMaterial(1).information, QStringLiteral("old"));
    // The change must also show in the settings, where the ID has two digits: 3 is Material03.
    EXPECT_EQ(TS::instance().currentSettings().getString(QStringLiteral("ConstituentMaterials:Material03:Information"),
                                                         QString()),
              QStringLiteral("Glass"));

    ReassignMaterialOfIDCmd range;
    EXPECT_EQ(runCommand(range, QStringLiteral("MaterialID 16\n")),
              QStringLiteral("Material ID's must be in the range [0,15]."));
}

TEST_F(ReassignMaterialCmdsTest, UnknownSolidsAreRefusedWithTheDataBaseMessage)
{
    ReassignMaterialCmd cmd;
    cmd.newMaterial.makeSolid(QStringLiteral("Unobtainium"));
    EXPECT_FALSE(cmd.checkPreconditions());
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("Material '") + cmd.newMaterial.displayName(false) +
                                         QStringLiteral(" was not found in the selected data-base.\n"));
    ReassignMaterialOfIDCmd manualPasses;
    manualPasses.newMaterial = manual("x");
    EXPECT_TRUE(manualPasses.checkPreconditions());
    // The command passed a moment ago; without a grid the same object must fail, so the check has
    // to look at the current structure on each call.
    TS::instance().deleteVG();
    EXPECT_FALSE(manualPasses.checkPreconditions());
    EXPECT_EQ(manualPasses.getErrorMessage(), QStringLiteral("You need a structure in memory to do this."));
}

}  // namespace
}  // namespace tessaro
