/*
 * Checks the command that builds objects from a settings block and voxelizes them into the
 * structure held by the TS singleton. Most tests start from the built-in default block, override
 * single keys, and pass it through reading, checking and running; the others stop after reading or
 * writing. Results are read back from the singleton: grid size, object list, material IDs, voxel
 * counts and state. The fixture therefore removes the grid before each test, so that a test
 * needing an existing structure has to create one itself.
 */
#include "generators/objectediting/commands/TadAddCmd.h"

#include "app/core/TS.h"
#include "core/resources/BuiltinDefaults.h"
#include "generators/objectediting/EditableGeometry.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

// Connects the constituent materials host to the TS singleton for the length of one test and
// disconnects it afterwards.
class TadAddCmdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TS& core = TS::instance();
        ConstituentMaterialsHost::install(&core);
        // The singleton keeps its grid between tests. Without this, the refusal for a missing
        // structure and the check that a refused command leaves no grid would depend on which test
        // ran before.
        core.deleteVG();
    }
    void TearDown() override { ConstituentMaterialsHost::install(nullptr); }

    // Reads the block, checks and runs like the framework; false with the
    // command's message on the first refusal.
    static bool readCheckRun(TadAddCmd& cmd, SettingsMap& map, QString& error)
    {
        // The chain stops at the first step that returns false, so run() is reached only when
        // reading and both checks have passed. The message is fetched in either case.
        const bool ok = cmd.readParameters(map) && cmd.checkParameters() && cmd.checkPreconditions() && cmd.run();
        error = cmd.getErrorMessage();
        return ok;
    }

    static SettingsMap builtinBlock()
    {
        SettingsMap map;
        QString error;
        // EXPECT and not ASSERT, because the fatal googletest macros can only be used in functions
        // returning void.
        EXPECT_TRUE(BuiltinDefaults::read(map, error)) << error.toStdString();
        // With the prefix set, tests can use short keys such as Object1:MaterialID for entries of
        // this command's block.
        map.setPrefix(QStringLiteral("Solidra:TadAdd"));
        return map;
    }
};

TEST_F(TadAddCmdTest, BuiltinDefaultsBuildASphereAndAFibre)
{
    SettingsMap map = builtinBlock();
    TadAddCmd cmd;
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    TS& core = TS::instance();
    const VG* vg = core.getVG();
    ASSERT_NE(vg, nullptr);
    EXPECT_EQ(vg->nx(), 100);
    EXPECT_EQ(vg->ny(), 100);
    EXPECT_EQ(vg->nz(), 100);
    EXPECT_DOUBLE_EQ(core.getVoxelLength(), 1e-6);
    EXPECT_EQ(core.getTADState(), 0);
    ASSERT_EQ(core.getTADObjects().size(), 2u);
    EXPECT_EQ(core.getTADObjects()[0]->typeName(), QStringLiteral("Sphere"));
    EXPECT_EQ(core.getTADObjects()[1]->typeName(), QStringLiteral("GeneralShortCircularFiber"));
    EXPECT_EQ(core.getTADMaterialIDs(), (std::vector<int>{1, 2}));
    // The sphere of radius 10 voxels: its own voxels and those it shares
    // with the fibre (overlap material 1 | 2 = 3).
    const double sphere = 4.0 / 3.0 * std::numbers::pi * 1000.0;
    // The expected volume is about 4189 voxels, and the 2 % tolerance of about 84 allows for the
    // stepped surface of a voxelized sphere.
    EXPECT_NEAR(double(vg->voxelCount(1) + vg->voxelCount(3)), sphere, 0.02 * sphere);
    EXPECT_GT(vg->voxelCount(2), 0u);
    EXPECT_GT(vg->voxelCount(3), 0u);
}

TEST_F(TadAddCmdTest, KeepStructureAppendsAfterTheObjectsInMemory)
{
    SettingsMap map = builtinBlock();
    map.put(QStringLiteral("KeepStructure"), true);
    // Limits the block to its first object, the sphere, so exactly one ID is appended later.
    map.put(QStringLiteral("NumberOfObjects"), 1u);
    map.put(QStringLiteral("Object1:MaterialID"), 4);
    TadAddCmd refused;
    QString error;
    // The fixture has removed the grid, so KeepStructure has nothing to add to and the command
    // must refuse.
    EXPECT_FALSE(readCheckRun(refused, map, error));
    EXPECT_EQ(error, QStringLiteral("No structure in memory to add to."));

    Domain domain;
    // Differs on purpose from the 100 voxels per side in the default block: a width of 50 after
    // the run shows that the existing domain was kept.
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 50, 40, 40, 1e-6, {false, false, false});
    std::vector<std::unique_ptr<BaseTAD>> list;
    list.push_back(std::make_unique<SphereTAD>(Vec3<double>(30e-6, 20e-6, 20e-6), 5e-6));
    TadGeometry first(domain, {7}, list);
    ASSERT_TRUE(first.voxelizeAsCurrent(false, error)) << error.toStdString();
    // The command's own domain gives material 0 even though the objects go
    // into the structure's domain.
    map.put(QStringLiteral("Domain:Material:Type"), QStringLiteral("Solid"));
    map.put(QStringLiteral("Domain:Material:Name"), QStringLiteral("Resin"));
    TS& core = TS::instance();
    // Makes sure the later check for type 1 can only pass if the command itself changed material
    // 0.
    ASSERT_NE(core.getConstituentMaterial(0).materialType, 1);
    TadAddCmd cmd;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    EXPECT_EQ(core.getConstituentMaterial(0).materialType, 1);
    // Order matters: the object already in memory keeps its place with ID 7, and the new one
    // follows with ID 4.
    EXPECT_EQ(core.getTADMaterialIDs(), (std::vector<int>{7, 4}));
    EXPECT_EQ(core.getVG()->nx(), 50);
    EXPECT_GT(core.getVG()->voxelCount(7), 0u);
    EXPECT_GT(core.getVG()->voxelCount(4), 0u);
    EXPECT_EQ(core.getTADState(), 0);
}

TEST_F(TadAddCmdTest, MaterialIdsOutsideTheGridAreRefusedAndNothingChanges)
{
    // The nearest values outside the allowed range on either side. The bad ID sits on the second
    // object, so a valid first object must not be built on its own.
    for (int bad : {16, -1}) {
        SettingsMap map = builtinBlock();
        map.put(QStringLiteral("Object2:MaterialID"), bad);
        TadAddCmd cmd;
        QString error;
        EXPECT_FALSE(readCheckRun(cmd, map, error)) << bad;
        EXPECT_EQ(error, QStringLiteral("The 'MaterialID' must be in the range from 0 to 15.")) << bad;
        EXPECT_EQ(TS::instance().getVG(), nullptr) << bad;
        // State 2 is the one with no objects in memory, so the refused command has left none
        // behind.
        EXPECT_EQ(TS::instance().getTADState(), 2) << bad;
    }
}

// Old blocks name the ID "Material" (2014) or "Color" and the domain "World"
// (before 2014).
TEST_F(TadAddCmdTest, ReadsTheKeysOfOlderReleases)
{
    const struct
    {
        int release;
        const char* idKey;
        const char* domainKey;
    } cases[] = {{Release2014, "Material", "Domain"}, {Release2013, "Color", "World"}};
    for (const auto& c : cases) {
        SettingsMap map;
        map.setPrefix(QStringLiteral("Solidra:TadAdd"));
        map.put(QStringLiteral("NumberOfObjects"), 1u);
        // The prefix makes the same four size keys land under Domain: or World:, and the mode key
        // changes its name along with it.
        const QString d = QLatin1String(c.domainKey) + QLatin1Char(':');
        map.put(d + QStringLiteral("NX"), 20);
        map.put(d + QStringLiteral("NY"), 20);
        map.put(d + QStringLiteral("NZ"), 10);
        map.put(d + QStringLiteral("VoxelLength"), 1.0);
        map.put(d + (c.release < Release2014 ? QStringLiteral("WorldMode") : QStringLiteral("DomainMode")),
                QStringLiteral("VoxelNumber"));
        map.put(QStringLiteral("Object1:") + QLatin1String(c.idKey), 6);
        // A decoy: the block holds both the old key with 6 and the current key with 9. Getting 6
        // proves that the release decides which key is read.
        map.put(QStringLiteral("Object1:MaterialID"), 9);
        map.put(QStringLiteral("Object1:Type"), QStringLiteral("Sphere"));
        map.put(QStringLiteral("Object1:Radius"), 2.0);
        map.put(QStringLiteral("Object1:Position"), Vec3<double>(5, 5, 5));
        TadAddCmd cmd;
        // Has to come before readParameters(), which picks the key names by release.
        cmd.setRelease(c.release);
        ASSERT_TRUE(cmd.readParameters(map)) << c.idKey << ": " << cmd.getErrorMessage().toStdString();
        EXPECT_EQ(cmd.materialIds(), (std::vector<int>{6})) << c.idKey;
        EXPECT_EQ(cmd.domain().getNX(), 20) << c.idKey;
        EXPECT_EQ(cmd.domain().getNZ(), 10) << c.idKey;
    }
}

// The block written is the block read: objects as diameters, the domain
// and the IDs.
TEST_F(TadAddCmdTest, WrittenBlockReadsBackTheSame)
{
    SettingsMap map = builtinBlock();
    TadAddCmd cmd;
    ASSERT_TRUE(cmd.readParameters(map));
    SettingsMap written;
    written.setPrefix(QStringLiteral("Solidra:TadAdd"));
    // The flag is shared by all objects, not held by the command. Setting it to false first shows
    // that writing still yields diameters and leaves the flag as it was found.
    BaseTAD::setUseDiameter(false);
    ASSERT_TRUE(cmd.writeParameters(written));
    EXPECT_FALSE(BaseTAD::useDiameter());
    // The default sphere has radius 1e-5, so its diameter is written as 2e-5; reading it back
    // below must halve it again.
    EXPECT_DOUBLE_EQ(written.getDouble(QStringLiteral("Object1:Diameter")), 2e-5);
    EXPECT_EQ(written.getInt(QStringLiteral("Object2:MaterialID")), 2);
    TadAddCmd again;
    ASSERT_TRUE(again.readParameters(written));
    EXPECT_EQ(again.materialIds(), cmd.materialIds());
    EXPECT_EQ(again.domain().getNY(), 100);
    ASSERT_EQ(again.objects().size(), 2u);
    EXPECT_DOUBLE_EQ(again.objects()[0]->radius(), 1e-5);
    EXPECT_EQ(again.objects()[1]->typeName(), QStringLiteral("GeneralShortCircularFiber"));
}

}  // namespace
}  // namespace tessaro
