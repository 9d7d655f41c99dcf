/*
 * Tests the command that loads an analytic-object file, from the settings entry with the file name
 * up to the structure, objects and materials in the core. The tests write small files into the
 * project folder, run the command through runLoad and then query the TS singleton. Since that
 * singleton and the settings store are shared by the whole process, SetUp removes the structure,
 * and each test puts in place what it compares against. The last test calls the parameter methods
 * directly and loads nothing.
 */
#include "core/results/commands/LoadTadCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "app/core/TadFileWriting.h"
#include "core/startup/SettingsStore.h"
#include "structure/grid/VG.h"
#include "structure/objects/BoxTAD.h"
#include "structure/objects/Domain.h"
#include "structure/tadfile/TadFile.h"
#include "structure/voxelizer/VoxelStacks.h"

namespace tessaro {
namespace {

// Voxel length in the domain's length unit; the geometry below is given in multiples of it, so
// positions can be read as voxel counts.
constexpr double h = 1e-6;

// A 10^3 domain with one axis-aligned cube of 4 voxel lengths around its
// centre: the voxel centres 3.5h .. 6.5h of each axis lie inside, 64 voxels.
Domain cubeDomain()
{
    // Three different voxel numbers let the dimension check notice swapped axes. They are large
    // enough that cubes centred at 5h in y and z lie well inside.
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 10, 12, 14, h, {false, false, false});
    return domain;
}

// Only the x centre can be chosen; in y and z the cube spans 3h to 7h. Centres 4h apart give cubes
// that touch without sharing a voxel: 3h and 7h give 1h to 5h and 5h to 9h, and no voxel centre
// lies on the common face at 5h.
std::unique_ptr<BaseTAD> cube(double cx)
{
    return std::make_unique<BoxTAD>(Vec3<double>(cx, 5 * h, 5 * h), Vec3<double>(1, 0, 0), Vec3<double>(0, 1, 0),
                                    4 * h, 4 * h, 4 * h, 0.0, 0);
}

class LoadTadCmdTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        // The core outlives a single test, so a structure left by an earlier one would otherwise
        // hide a load that installs nothing.
        TS::instance().deleteVG();
    }

    // Two cubes side by side (x centres 1.5h .. 4.5h and 5.5h .. 8.5h), of
    // materials 1 and 2, with the materials.
    QString writeTwoCubes(const QString& name)
    {
        const QString path = project + "/" + name;
        std::vector<std::unique_ptr<BaseTAD>> objects;
        objects.push_back(cube(3 * h));
        objects.push_back(cube(7 * h));
        // The index is the material ID. IDs 0 to 2 are set explicitly, and the information texts
        // serve as marks by which the tests recognise a material after loading.
        std::vector<ConstituentMaterial> materials(16);
        materials[0].setPore();
        materials[1].setManualSolid();
        materials[1].information = QStringLiteral("first");
        materials[2].setManualSolid();
        materials[2].information = QStringLiteral("second");
        Domain domain = cubeDomain();
        // The matrix material carries a text that materials[0] lacks, so the test can tell which
        // of the two ends up as material 0.
        ConstituentMaterial matrix;
        matrix.setManualFluid();
        matrix.information = QStringLiteral("matrix");
        domain.setMatrixMaterial(matrix);
        QString error;
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void. The vector keeps ownership of the objects while the writer gets plain
        // pointers; the IDs 1 and 2 belong to them by position.
        EXPECT_TRUE(writeTadFileWithObjects(path, Release2017, error, domain, {objects[0].get(), objects[1].get()},
                                            {1, 2}, materials))
            << error.toStdString();
        return path;
    }

    // Hands the path over as a parameter set does, through the current settings under the
    // command's name, so prepare has to find it there. A failed prepare skips execute, and the
    // message is fetched in either case, so error describes whichever step failed.
    static bool runLoad(const QString& path, QString& error)
    {
        SettingsMap& current = SettingsStore::instance().current;
        current.setPrefix(QStringLiteral("Tessaro:LoadTadFile"));
        current.put(QStringLiteral("TADFileName"), path);
        // Without the reset, keys put later into the shared settings would still land under the
        // command's name.
        current.resetPrefix();
        LoadTadCmd cmd;
        const bool ok = cmd.prepare(true) && cmd.execute();
        error = cmd.getErrorMessage();
        return ok;
    }
};

TEST_F(LoadTadCmdTest, LoadsObjectsDomainStatisticsAndMaterialsOfTheFile)
{
    const QString path = writeTwoCubes("cubes.tad");
    QString error;
    ASSERT_TRUE(runLoad(path, error)) << error.toStdString();

    TS& core = TS::instance();
    ASSERT_NE(core.getVG(), nullptr);
    EXPECT_EQ(TS::getVGDimensions(), (std::vector<int>{10, 12, 14}));
    EXPECT_DOUBLE_EQ(core.getVoxelLength(), h);
    EXPECT_EQ(core.getVG()->voxelCount(1), 64u);
    EXPECT_EQ(core.getVG()->voxelCount(2), 64u);
    // The domain has 10 * 12 * 14 = 1680 voxels; less two cubes of 64 each, 1552 remain for
    // material 0.
    EXPECT_EQ(core.getVG()->voxelCount(0), 10u * 12 * 14 - 128);
    EXPECT_EQ(core.getTADObjects().size(), 2u);
    EXPECT_EQ(core.getTADMaterialIDs(), (std::vector<int>{1, 2}));
    EXPECT_EQ(core.getTADState(), 0);
    ASSERT_NE(core.getDomain(), nullptr);
    EXPECT_EQ(core.getDomain()->getNZ(), 14);
    EXPECT_NE(core.getTADStats(), nullptr);
    EXPECT_EQ(core.getStructureOrigin(), QStringLiteral("LoadTAD"));
    // The command was given the full path, but the core is expected to hold the name relative to
    // the project folder.
    EXPECT_EQ(core.getStructureFileName(), QStringLiteral("cubes.tad"));
    EXPECT_EQ(core.getConstituentMaterial(2).information, QStringLiteral("second"));
    // Material 0 is the matrix material of the file's domain.
    EXPECT_EQ(core.getConstituentMaterial(0).information, QStringLiteral("matrix"));
    EXPECT_EQ(core.getDomain()->getMatrixMaterial().information, QStringLiteral("matrix"));
    // The materials are recorded in the current settings as well.
    EXPECT_EQ(SettingsStore::instance().current.getString(QStringLiteral("ConstituentMaterials:Material02:Information")),
              QStringLiteral("second"));
    EXPECT_EQ(SettingsStore::instance().current.getString(QStringLiteral("ConstituentMaterials:Material00:Information")),
              QStringLiteral("matrix"));
}

TEST_F(LoadTadCmdTest, FileWithoutMaterialsTakesPoreAndManualSolidsByDefault)
{
    const QString path = project + "/bare.tad";
    {
        // The inner block ends the file object's life before the command opens the same path.
        TadFile file(path);
        ASSERT_TRUE(file.open(0, Release2017));
        ASSERT_TRUE(file.setDomain(cubeDomain()));
        // The object gets material ID 3 and no material list is written, so the load has to supply
        // the materials itself.
        ASSERT_TRUE(file.writeObject(*cube(5 * h), 3, true));
        ASSERT_TRUE(file.close());
    }
    // All IDs start as a solid that is not the expected default, so the checks below fail if the
    // load leaves the old materials in place.
    std::vector<ConstituentMaterial> before(16);
    for (auto& m : before)
        m.makeSolid(QStringLiteral("Glass"));
    TS::instance().setConstituentMaterials(before);

    QString error;
    ASSERT_TRUE(runLoad(path, error)) << error.toStdString();
    EXPECT_EQ(TS::instance().getVG()->voxelCount(3), 64u);
    // Command-line mode answers the question with its default Yes.
    EXPECT_EQ(TS::instance().getConstituentMaterial(0).materialType, 0);
    // Just ID 3 occurs in the file; 1 and 15 show that the default also reaches solids without an
    // object.
    for (int id : {1, 3, 15}) {
        EXPECT_EQ(TS::instance().getConstituentMaterial(id).materialType, 1) << id;
        EXPECT_TRUE(TS::instance().getConstituentMaterial(id).isManual()) << id;
    }
}

TEST_F(LoadTadCmdTest, FailuresLeaveTheStructureInMemory)
{
    const QString good = writeTwoCubes("good.tad");
    QString error;
    ASSERT_TRUE(runLoad(good, error));
    // The address is compared later: an equal but newly built grid would count as a change too.
    const VG* before = TS::instance().getVG();

    const QString broken = project + "/broken.tad";
    // This file exists and so passes checkPreconditions; it has to fail inside loadTadFile, before
    // installTadGeometry is reached.
    put(broken, "this is no analytic-object file\n");
    struct Case {
        QString path;
        QString error;  // empty: any message
    };
    // The missing file is stopped by the command's own check, whose text is known exactly. For the
    // broken one it is enough that some reason is reported.
    const Case cases[] = {
        {project + "/missing.tad", QStringLiteral("File '") + project + QStringLiteral("/missing.tad' does not exist.")},
        {broken, QString()},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(runLoad(c.path, error)) << c.path.toStdString();
        if (c.error.isEmpty())
            EXPECT_FALSE(error.isEmpty()) << c.path.toStdString();
        else
            EXPECT_EQ(error, c.error);
        EXPECT_EQ(TS::instance().getVG(), before) << c.path.toStdString();
        // Two objects and the name good.tad are what the successful load left; checking them in
        // each pass shows that neither failure replaced part of the state.
        EXPECT_EQ(TS::instance().getTADObjects().size(), 2u) << c.path.toStdString();
        EXPECT_EQ(TS::instance().getStructureFileName(), QStringLiteral("good.tad")) << c.path.toStdString();
    }
}

TEST_F(LoadTadCmdTest, ReadsOnlyTheFileNameOfOlderParameterSetsAndWritesOnlyIt)
{
    SettingsMap old;
    old.put(QStringLiteral("TADFileName"), QStringLiteral("/data/a.tad"));
    // Keys of the old loader, which readParameters must pass over without failing, whichever
    // release is set.
    old.put(QStringLiteral("World:NX"), 50);
    old.put(QStringLiteral("ImportCompleteTad"), true);
    for (int release : {int(Release2014), int(Release2017)}) {
        LoadTadCmd cmd;
        cmd.setRelease(release);
        ASSERT_TRUE(cmd.readParameters(old));
        EXPECT_EQ(cmd.fileName, QStringLiteral("/data/a.tad"));
        SettingsMap written;
        ASSERT_TRUE(cmd.writeParameters(written));
        // Comparing the whole key list, not just the file name, catches any further key that
        // writeParameters might add.
        EXPECT_EQ(written.keys(false), QStringList{QStringLiteral("TADFileName")});
    }
    LoadTadCmd cmd;
    EXPECT_EQ(cmd.getName(), QStringLiteral("Tessaro:LoadTadFile"));
    EXPECT_EQ(cmd.modifiesStructure(), 2);
}

}  // namespace
}  // namespace tessaro
