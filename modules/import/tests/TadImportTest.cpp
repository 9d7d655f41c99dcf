/*
 * Exercises the import of *.tad files in its stages: readTadGeometry loads domain, objects and
 * materials into an ImportedTad, voxelizeTadGeometry turns them into a grid, and
 * installTadGeometry hands the result to the TS core and the settings. importTadFile is tested as
 * the one call that goes from a path to an installed structure. The tests check that core and
 * settings stay as they were until the install, and that a failed import leaves an earlier
 * structure in place. TS and SettingsStore are shared instances, so state can carry over from one
 * test to the next.
 */
#include "modules/import/TadImport.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "app/core/TadFileWriting.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "core/startup/SettingsStore.h"
#include "core/results/Release.h"
#include "structure/grid/VG.h"
#include "structure/objects/BoxTAD.h"
#include "structure/tadfile/TadFile.h"

namespace tessaro {
namespace {

// Voxel length of the valid domains and unit of the cube, so a side of 4 * h is 4 voxels.
constexpr double h = 1e-6;

// 16 x 16 x 16 voxels: the grid needs 16^3 / 2 / 1024 = 2 KB.
Domain fileDomain()
{
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 16, 16, 16, h, {false, false, false});
    return domain;
}

// A cube of 4 voxel lengths: 64 voxels.
std::unique_ptr<BaseTAD> cube(double c)
{
    // The tests pass 8 * h, which keeps the whole cube inside even the smallest domain used here,
    // 12 x 14 x 16, so 4^3 = 64 voxels are counted there too.
    return std::make_unique<BoxTAD>(Vec3<double>(c, c, c), Vec3<double>(1, 0, 0), Vec3<double>(0, 1, 0), 4 * h,
                                    4 * h, 4 * h, 0.0, 0);
}

class TadImportTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        // The grid is deleted because the TS instance outlives a single test, and some tests
        // expect getVG() to be null until the install.
        DefaultsProjectTest::SetUp();
        TS::instance().deleteVG();
    }

    // One cube of material 2 with described materials and a matrix material.
    QString writeCubeFile(const QString& name)
    {
        const QString path = project + "/" + name;
        // The index is the material ID. Only ID 2 gets a text here, which the tests look for after
        // reading.
        std::vector<ConstituentMaterial> materials(16);
        materials[0].setPore();
        for (std::size_t i = 1; i < 16; ++i)
            materials[i].setManualSolid();
        materials[2].information = QStringLiteral("second");
        Domain domain = fileDomain();
        // The matrix material travels with the domain, not in the vector. After reading it is
        // expected in slot 0, in place of the pore set above.
        ConstituentMaterial matrix;
        matrix.setManualFluid();
        matrix.information = QStringLiteral("matrix");
        domain.setMatrixMaterial(matrix);
        auto object = cube(8 * h);
        QString error;
        // EXPECT rather than ASSERT, because a fatal GoogleTest assertion needs a function that
        // returns void. The writer gets a raw pointer, so object must live until the call is over.
        EXPECT_TRUE(writeTadFileWithObjects(path, Release2017, error, domain, {object.get()}, {2}, materials))
            << error.toStdString();
        return path;
    }

    static QString stored(const QString& key)
    {
        return SettingsStore::instance().current.getString(QStringLiteral("ConstituentMaterials:") + key);
    }
};

TEST_F(TadImportTest, MemoryCheckComparesTheHalfByteGridWithTheFreeMemory)
{
    const QString path = writeCubeFile("cube.tad");
    struct Case {
        std::uint64_t freeKB;
        bool ok;
    };
    // The limit is inclusive: 1 KB is refused, exactly 2 KB passes. The last case, 2^30 KB, is 1
    // TB.
    for (const Case c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{1u << 30, true}}) {
        ImportedTad tad;
        QString error;
        // With a null domain the one stored in the file is estimated.
        EXPECT_EQ(readTadGeometry(path, Release2017, nullptr, tad, error, c.freeKB), c.ok) << c.freeKB;
        EXPECT_EQ(error, c.ok ? QString() : QStringLiteral("Not enough free memory to import the *.tad file."))
            << c.freeKB;
    }
    // A given domain is the one estimated: 64^3 voxels need 128 KB.
    Domain large;
    large.setByVoxelNumber(Vec3<double>(0, 0, 0), 64, 64, 64, h, {true, true, true});
    ImportedTad tad;
    QString error;
    // 127 KB would be plenty for the file's own 2 KB domain, so the refusal shows that the given
    // domain takes its place.
    EXPECT_FALSE(readTadGeometry(path, Release2017, &large, tad, error, 127));
    EXPECT_EQ(error, QStringLiteral("Not enough free memory to import the *.tad file."));
    EXPECT_TRUE(readTadGeometry(path, Release2017, &large, tad, error, 128)) << error.toStdString();
    EXPECT_EQ(tad.domain->getNX(), 64);
    // Even a successful read installs nothing.
    EXPECT_EQ(TS::instance().getVG(), nullptr);
}

TEST_F(TadImportTest, ReadingKeepsTheFileMaterialsAndOnlyTheInstallWritesThem)
{
    const QString path = writeCubeFile("cube.tad");
    // Taken before the read, since an earlier test may have left a value under this key.
    const QString before = stored(QStringLiteral("Material02:Information"));
    ImportedTad tad;
    QString error;
    ASSERT_TRUE(readTadGeometry(path, Release2017, nullptr, tad, error)) << error.toStdString();
    EXPECT_TRUE(tad.hasMaterials);
    EXPECT_EQ(tad.materials[2].information, QStringLiteral("second"));
    EXPECT_EQ(tad.materials[0].information, QStringLiteral("matrix"));
    EXPECT_EQ(tad.objects.size(), 1u);
    EXPECT_EQ(tad.materialIDs, std::vector<int>{2});
    // Neither the settings nor the core have changed yet.
    EXPECT_EQ(stored(QStringLiteral("Material02:Information")), before);
    EXPECT_EQ(TS::instance().getVG(), nullptr);

    std::unique_ptr<VG> grid;
    VoxelStacks stacks;
    ASSERT_TRUE(voxelizeTadGeometry(tad, path, grid, stacks, error)) << error.toStdString();
    EXPECT_EQ(grid->voxelCount(2), 64u);
    // The install takes over the grid, so from here on it is looked up through the core.
    installTadGeometry(tad, std::move(grid), stacks, QStringLiteral("ImportTad"), path);
    TS& core = TS::instance();
    ASSERT_NE(core.getVG(), nullptr);
    EXPECT_EQ(core.getVG()->voxelCount(2), 64u);
    EXPECT_EQ(core.getTADMaterialIDs(), std::vector<int>{2});
    EXPECT_EQ(core.getStructureOrigin(), QStringLiteral("ImportTad"));
    EXPECT_EQ(core.getConstituentMaterial(2).information, QStringLiteral("second"));
    EXPECT_EQ(core.getConstituentMaterial(0).information, QStringLiteral("matrix"));
    EXPECT_EQ(stored(QStringLiteral("Material02:Information")), QStringLiteral("second"));
    EXPECT_EQ(stored(QStringLiteral("Material00:Information")), QStringLiteral("matrix"));
}

// The question about missing materials comes once the structure is in
// place: reading, and an import that fails, ask nothing.
TEST_F(TadImportTest, MissingMaterialsAreAskedAboutOnlyAfterTheStructureIsInstalled)
{
    const QString path = project + "/bare.tad";
    {
        // Only a domain and one object are written, no materials. The file is closed before
        // anything reads it.
        TadFile file(path);
        ASSERT_TRUE(file.open(0, Release2017));
        ASSERT_TRUE(file.setDomain(fileDomain()));
        ASSERT_TRUE(file.writeObject(*cube(8 * h), 2, true));
        file.close();
    }
    // A recognisable earlier value: the empty text expected at the end shows that it was not
    // carried over.
    SettingsStore::instance().current.put(QStringLiteral("ConstituentMaterials:Material02:Information"), "kept");
    // Created before the first read, so that a question asked too early would be recorded as well.
    testing::BoxLog log;
    const QString question = QStringLiteral("The tad-file does not contain 'Material' information!");

    ImportedTad tad;
    QString error;
    // 1 KB is less than the 2 KB this domain needs, so the read fails.
    EXPECT_FALSE(readTadGeometry(path, Release2017, nullptr, tad, error, 1));
    ASSERT_TRUE(readTadGeometry(path, Release2017, nullptr, tad, error)) << error.toStdString();
    EXPECT_FALSE(tad.hasMaterials);
    EXPECT_FALSE(log.text().contains(question)) << log.text().toStdString();

    std::unique_ptr<VG> grid;
    VoxelStacks stacks;
    ASSERT_TRUE(voxelizeTadGeometry(tad, path, grid, stacks, error)) << error.toStdString();
    EXPECT_FALSE(log.text().contains(question));
    installTadGeometry(tad, std::move(grid), stacks, QStringLiteral("LoadTAD"), path);
    EXPECT_EQ(log.text().count(question), 1) << log.text().toStdString();
    // Without a window the default answer replaces the materials.
    EXPECT_EQ(TS::instance().getConstituentMaterial(2).information, QString());
    EXPECT_EQ(TS::instance().getConstituentMaterial(2).solidName, QStringLiteral("Manual"));
}

TEST_F(TadImportTest, ImportUsesTheGivenDomainAndFailuresLeaveTheCoreAlone)
{
    const QString path = writeCubeFile("cube.tad");
    Domain given;
    // Three different sizes, all but the last unlike the file's 16, so swapped axes or a fallback
    // to the file's domain would show.
    given.setByVoxelNumber(Vec3<double>(0, 0, 0), 12, 14, 16, h, {true, true, true});
    QString error;
    ASSERT_TRUE(importTadFile(TadImportParameters::all(), path, Release2017, given, error)) << error.toStdString();
    TS& core = TS::instance();
    // The extra parentheses keep the preprocessor from splitting the macro arguments at the commas
    // inside the braces.
    EXPECT_EQ(TS::getVGDimensions(), (std::vector<int>{12, 14, 16}));
    EXPECT_EQ(core.getVG()->voxelCount(2), 64u);
    EXPECT_EQ(core.getStructureOrigin(), QStringLiteral("ImportTad"));
    // Kept to compare identity: after a failure the core must still hold this very grid, not an
    // equal new one.
    const VG* installed = core.getVG();

    Domain invalid = given;
    invalid.setByVoxelNumber(Vec3<double>(0, 0, 0), 12, 14, 16, 0.0, {true, true, true});
    put(project + "/broken.tad", "no analytic objects here\n");
    struct Case {
        QString path;
        const Domain* domain;
    };
    // Three ways to fail: text without objects, a path where no file was created, and a good file
    // with a voxel length of 0.
    for (const Case& c : {Case{project + "/broken.tad", &given}, Case{project + "/missing.tad", &given},
                          Case{path, &invalid}}) {
        EXPECT_FALSE(importTadFile(TadImportParameters::all(), c.path, Release2017, *c.domain, error)) << c.path.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(core.getVG(), installed);
        EXPECT_EQ(core.getTADObjects().size(), 1u);
    }
}

}  // namespace
}  // namespace tessaro
