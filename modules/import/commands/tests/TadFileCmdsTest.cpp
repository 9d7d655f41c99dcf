/*
 * Writes a TAD file with four cubes, runs the import and add commands on it, and compares the
 * resulting voxel grid and object list with values worked out by hand. SetUp creates the file,
 * importTad turns a few lines of settings text into a command run, and voxels() flattens the grid
 * for comparison. The commands leave their result in the TS singleton, which outlives a single
 * test, so the fixture deletes the grid before and after each one. Tests that need an existing
 * structure call importTad first.
 */
#include "modules/import/commands/AddTadFileCmd.h"
#include "modules/import/commands/ImportTadCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "app/core/TadFileWriting.h"
#include "core/results/Release.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/startup/SettingsStore.h"
#include "structure/grid/VG.h"
#include "structure/objects/BoxTAD.h"

#include <memory>
#include <vector>

namespace tessaro {
namespace {

// Voxel length in metres. A shift of 1e-06 in the settings text is therefore exactly one voxel.
constexpr double kH = 1e-6;
constexpr int kN = 16;

// Used both for writing the file and for the import, so the cubes land on the same grid they were
// placed in.
Domain cubeDomain()
{
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), kN, kN, kN, kH, {false, false, false});
    return domain;
}

// An axis-aligned cube of 4 voxel lengths at (x, y, z) in voxel lengths.
std::unique_ptr<BaseTAD> cubeAt(double x, double y, double z)
{
    // The edge is a whole number of voxels, so a cube inside the domain fills 4 * 4 * 4 = 64
    // voxels, the count the tests look for.
    return std::make_unique<BoxTAD>(Vec3<double>(x * kH, y * kH, z * kH), Vec3<double>(1, 0, 0),
                                    Vec3<double>(0, 1, 0), 4 * kH, 4 * kH, 4 * kH, 0.0, 0);
}

// Copies the grid with x running fastest, the order voxelIndex assumes. Without a grid the result
// is empty, so a size check fails instead of a null pointer being followed.
std::vector<int> voxels()
{
    std::vector<int> v;
    const VG* g = TS::instance().getVG();
    if (!g)
        return v;
    for (int z = 0; z < g->nz(); ++z)
        for (int y = 0; y < g->ny(); ++y)
            for (int x = 0; x < g->nx(); ++x)
                v.push_back(g->get(x, y, z));
    return v;
}

// Position of a voxel in the voxels() vector, valid only for a grid of kN along each axis: (1, 2,
// 3) gives (3 * 16 + 2) * 16 + 1 = 801.
int voxelIndex(int x, int y, int z)
{
    return (z * kN + y) * kN + x;
}

class TadFileCmdsTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        TS::instance().deleteVG();
        // Three cubes of materials 1, 2 and 3 apart from each other, and a
        // fourth of material 4 outside the non-periodic domain.
        path = project + "/cubes.tad";
        // Indexed by material number: 0 is the pore, the rest are solid. The objects below use 1
        // to 4.
        std::vector<ConstituentMaterial> materials(16);
        materials[0].setPore();
        for (std::size_t i = 1; i < 16; ++i)
            materials[i].setManualSolid();
        std::vector<std::unique_ptr<BaseTAD>> objects;
        // The order here gives the object numbers that TadStartNumber and TadEndNumber count from
        // 1. Material and object number agree, so a voxel value tells which cube filled it.
        objects.push_back(cubeAt(2, 2, 2));
        objects.push_back(cubeAt(9, 3, 6));
        objects.push_back(cubeAt(4, 10, 11));
        objects.push_back(cubeAt(40, 40, 40));
        QString error;
        // The raw pointers stay owned by the vector above, which lives until the call is over. A
        // failed write is fatal in SetUp, so the test body does not run without its file.
        ASSERT_TRUE(writeTadFileWithObjects(path, Release2017, error, cubeDomain(),
                                            {objects[0].get(), objects[1].get(), objects[2].get(), objects[3].get()},
                                            {1, 2, 3, 4}, materials))
            << error.toStdString();
    }
    void TearDown() override { TS::instance().deleteVG(); }

    // Runs an import step by step and returns whether it went through. The extra text carries the
    // keys a test varies, each ended by a newline; the message is left in the error member.
    bool importTad(const QString& extra, int release = Release2017)
    {
        ImportTadCmd cmd;
        cmd.setRelease(release);
        SettingsMap map;
        EXPECT_TRUE(map.readString(QStringLiteral("TADFileName ") + path + QStringLiteral("\n") + extra, false))
            << extra.toStdString();
        // Goes into the same map as the file name and range, so the command reads its target
        // domain from one block.
        cubeDomain().write(map, release, QStringLiteral("automatic"));
        EXPECT_TRUE(cmd.readParameters(map));
        // The chain stops at the first step that refuses, so run() is not reached after a failed
        // check, and the message fetched next belongs to that step.
        const bool ok = cmd.checkPreconditions() && cmd.checkParameters() && cmd.run();
        error = cmd.getErrorMessage();
        return ok;
    }

    QString path;
    QString error;
};

TEST_F(TadFileCmdsTest, RangeRotationAndVisibleObjectsSelectWhatIsVoxelized)
{
    ASSERT_TRUE(importTad(QStringLiteral("ImportCompleteTad true\n"))) << error.toStdString();
    // The complete import is the reference from which the expected grids of the later cases are
    // derived.
    const std::vector<int> all = voxels();
    ASSERT_EQ(all.size(), std::size_t(kN * kN * kN));
    for (int id = 1; id <= 3; ++id)
        EXPECT_EQ(std::count(all.begin(), all.end(), id), 64) << id;
    // The cube outside the domain is kept here, although it fills no voxel.
    EXPECT_EQ(TS::instance().getTADObjects().size(), 4u);

    // Objects 2 and 3 only: the first cube's voxels stay pore.
    ASSERT_TRUE(importTad(QStringLiteral("ImportCompleteTad false\nTadStartNumber 2\nTadEndNumber 3\n")))
        << error.toStdString();
    // Only the 1s turn into 0: objects 2 and 3 must keep their material numbers even though they
    // are now the first two imported.
    std::vector<int> expected = all;
    std::replace(expected.begin(), expected.end(), 1, 0);
    EXPECT_EQ(voxels(), expected);
    EXPECT_EQ(TS::instance().getTADObjects().size(), 2u);

    // An end beyond the file stops at its last object; the one outside the
    // domain leaves no voxel and is not kept.
    ASSERT_TRUE(importTad(QStringLiteral("ImportCompleteTad false\nTadStartNumber 2\nTadEndNumber 99\n"
                                         "DeleteNotVgTad true\n")))
        << error.toStdString();
    EXPECT_EQ(voxels(), expected);
    EXPECT_EQ(TS::instance().getTADObjects().size(), 2u);

    // 90 degrees about z around half the domain: voxel (x, y) goes to (15 - y, x).
    ASSERT_TRUE(importTad(QStringLiteral("ImportCompleteTad true\nPhi 90\n"))) << error.toStdString();
    // The mapping is one to one, so each entry is overwritten. Voxel (2, 3) has its centre at
    // (-5.5, -4.5) from the middle of the domain, turns to (4.5, -5.5) and so lands in voxel (12,
    // 2).
    std::vector<int> rotated(all.size(), 0);
    for (int z = 0; z < kN; ++z)
        for (int y = 0; y < kN; ++y)
            for (int x = 0; x < kN; ++x)
                rotated[std::size_t(voxelIndex(kN - 1 - y, x, z))] = all[std::size_t(voxelIndex(x, y, z))];
    EXPECT_EQ(voxels(), rotated);
}

// The import names its file and origin before the new grid is announced;
// a reload names them only after the grid and the materials.
TEST_F(TadFileCmdsTest, ImportNamesItsFileBeforeTheGridArrives)
{
    TS& core = TS::instance();
    // A different origin is set beforehand, so the handler would see "Earlier" if the import named
    // itself too late.
    core.setStructureFile(QStringLiteral("Earlier"), project + "/earlier.gvo");
    QString originAtGrid;
    const auto connection =
        QObject::connect(&core, &TS::VGChanged, [&] { originAtGrid = core.getStructureOrigin(); });
    const bool imported = importTad(QStringLiteral("ImportCompleteTad true\n"));
    // The handler refers to a local variable, so it is disconnected before any ASSERT can leave
    // the test and before TearDown deletes the grid.
    QObject::disconnect(connection);
    ASSERT_TRUE(imported) << error.toStdString();
    EXPECT_EQ(originAtGrid, QStringLiteral("ImportTad"));
    EXPECT_EQ(core.getStructureOrigin(), QStringLiteral("ImportTad"));
}

TEST_F(TadFileCmdsTest, VoxelizingTheRangeShowsItsOwnProgressLevel)
{
    ProgressData& progress = ProgressData::instance();
    // Stays -1 if the level is never seen, which keeps that case apart from a level with a wrong
    // total.
    std::int64_t total = -1;
    const auto connection = QObject::connect(&progress, &ProgressData::changed, [&] {
        // With no level open the index is -1 and must not be used. Otherwise it is the innermost
        // level, and signals from levels with another title are ignored.
        const int top = progress.levelCount() - 1;
        if (top < 0 || progress.level(top).title != QLatin1String("Create Geometry"))
            return;
        total = progress.level(top).total;
    });
    const bool imported = importTad(QStringLiteral("ImportCompleteTad false\nTadStartNumber 2\nTadEndNumber 3\n"));
    QObject::disconnect(connection);
    ASSERT_TRUE(imported) << error.toStdString();
    // Objects 2 and 3 of the file: a level of two steps.
    EXPECT_EQ(total, 2);
}

TEST_F(TadFileCmdsTest, RefusesBadRangesAndKeepsTheStructure)
{
    ASSERT_TRUE(importTad(QStringLiteral("ImportCompleteTad true\n")));
    const std::vector<int> before = voxels();
    // The second case also has its end below its start, so it fixes that the end is tested against
    // 0 first. The last case has no keys at all: the import then does not count as complete, and
    // the start number is the first thing refused.
    const struct {
        const char* extra;
        int release;
        const char* error;
    } cases[] = {
        {"TadStartNumber 0\nTadEndNumber 2\n", Release2017, "The tad start number must be larger than 0."},
        {"TadStartNumber 1\nTadEndNumber 0\n", Release2017, "The tad end number must be larger than 0."},
        {"TadStartNumber 3\nTadEndNumber 2\n", Release2017,
         "The tad end number must be larger than or equal to the tad start number."},
        {"", Release2017, "The tad start number must be larger than 0."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        EXPECT_FALSE(importTad(QString::fromLatin1(c.extra), c.release));
        EXPECT_EQ(error.toStdString(), c.error);
        // A refused import must leave the grid of the earlier successful one untouched, checked
        // after each case.
        EXPECT_EQ(voxels(), before);
    }
    // Before 2012R2 every object is imported whatever the range says.
    ImportTadCmd old;
    // The release is set before the parameters are read, because it decides whether the range keys
    // count.
    old.setRelease(Release2012R1);
    SettingsMap oldBlock;
    ASSERT_TRUE(oldBlock.readString(QStringLiteral("ImportCompleteTad false\nTadStartNumber 0\n"), false));
    ASSERT_TRUE(old.readParameters(oldBlock));
    EXPECT_TRUE(old.importComplete);
    // A complete import rules out the range checks as the reason for the failure, so the message
    // must come from the file lookup.
    path = project + "/none.tad";
    EXPECT_FALSE(importTad(QStringLiteral("ImportCompleteTad true\n")));
    EXPECT_EQ(error, QStringLiteral("File '") + path + QStringLiteral("' does not exist."));
}

TEST_F(TadFileCmdsTest, AddTadFileAddsShiftedObjectsToTheStructureInMemory)
{
    AddTadFileCmd add;
    SettingsMap map;
    ASSERT_TRUE(map.readString(QStringLiteral("TADFileName ") + path + QStringLiteral("\nShiftX 1e-06\n"), false));
    // The parameters are read once and serve both attempts: the first is refused for want of a
    // grid, the second succeeds after the import below.
    ASSERT_TRUE(add.readParameters(map));
    EXPECT_FALSE(add.checkPreconditions());
    EXPECT_EQ(add.getErrorMessage(), QStringLiteral("No structure in memory."));

    // One object is in memory before the file's four are added, which gives the five counted at
    // the end.
    ASSERT_TRUE(importTad(QStringLiteral("ImportCompleteTad false\nTadStartNumber 1\nTadEndNumber 1\n")));
    const std::vector<int> before = voxels();
    ASSERT_TRUE(add.checkPreconditions()) << add.getErrorMessage().toStdString();
    ASSERT_TRUE(add.run()) << add.getErrorMessage().toStdString();
    const std::vector<int> after = voxels();
    ASSERT_EQ(after.size(), before.size());
    // The first cube, shifted one voxel along x, overlaps itself; the others
    // are new. Every voxel of the old structure that was solid stays solid.
    for (int z = 0; z < kN; ++z)
        for (int y = 0; y < kN; ++y)
            for (int x = 0; x < kN; ++x) {
                const std::size_t i = std::size_t(voxelIndex(x, y, z));
                // Only solid or pore is compared, since the overlap of the old and the shifted
                // cube may carry either one's number.
                if (before[i] != 0) {
                    EXPECT_NE(after[i], 0) << x << " " << y << " " << z;
                }
            }
    for (int id = 2; id <= 3; ++id)
        EXPECT_EQ(std::count(after.begin(), after.end(), id), 64) << id;
    EXPECT_EQ(TS::instance().getTADObjects().size(), 5u);
}

TEST_F(TadFileCmdsTest, BuiltinDefaultsOfAddTadFileAreEmptyAndZero)
{
    SettingsMap& current = SettingsStore::instance().current;
    ASSERT_TRUE(current.contains(QStringLiteral("Solidra:AddTadFile:TADFileName")));
    current.setPrefix(QStringLiteral("Solidra:AddTadFile"));
    AddTadFileCmd cmd;
    // Starting from 7 shows that the zeros come from the settings and not from the fields' initial
    // values.
    cmd.shiftX = cmd.psi = 7.0;
    ASSERT_TRUE(cmd.readParameters(current));
    // The settings are shared, so the prefix is taken off again before anything else looks up a
    // key.
    current.resetPrefix();
    EXPECT_TRUE(cmd.fileName.isEmpty());
    for (double v : {cmd.psi, cmd.theta, cmd.phi, cmd.shiftX, cmd.shiftY, cmd.shiftZ})
        EXPECT_EQ(v, 0.0);
}

}  // namespace
}  // namespace tessaro
