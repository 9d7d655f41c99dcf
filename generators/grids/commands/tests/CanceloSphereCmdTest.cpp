/*
 * Drives the command that builds periodic sphere lattices through its stages, from a settings
 * block to the voxel grid, the object list and the written-back block. Tests start from the
 * built-in defaults, change a few keys, then either run the whole chain of read, check and run or
 * stop after reading to look at the derived materials. Results of a run are taken from the TS
 * singleton, which outlives a test, so the fixture clears it afterwards. Some tests set a release
 * before reading, because it decides which keys count and how the packing number is understood.
 */
#include "generators/grids/commands/CanceloSphereCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/resources/BuiltinDefaults.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/objects/Domain.h"

#include <QFile>

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

class CanceloSphereCmdTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the host is installed and
        // removed while the project environment stands.
        ProjectTest::SetUp();
        ConstituentMaterialsHost::install(&TS::instance());
    }
    void TearDown() override
    {
        ConstituentMaterialsHost::install(nullptr);
        // TS is shared by the whole process. RefusalsBeforeTheRun expects a null grid, which a
        // structure left over from an earlier test would spoil.
        TS::instance().deleteVG();
        ProjectTest::TearDown();
    }

    // Returns the full default set with the prefix placed on the sphere grid block, so tests can
    // use bare keys such as "Diameter". The check is an EXPECT because ASSERT macros need a
    // function that returns void.
    static SettingsMap defaults()
    {
        SettingsMap map;
        QString error;
        EXPECT_TRUE(BuiltinDefaults::read(map, error)) << error.toStdString();
        map.setPrefix(QStringLiteral("Cancelo:SphereGrid"));
        return map;
    }

    // The && chain stops at the first stage that fails, so later stages never see refused
    // parameters and the message fetched afterwards belongs to that stage. The result alone does
    // not tell which stage refused; tests compare the message for that.
    static bool readCheckRun(CanceloSphereCmd& cmd, SettingsMap& map, QString& error)
    {
        const bool ok = cmd.readParameters(map) && cmd.checkParameters() && cmd.checkPreconditions() && cmd.run();
        error = cmd.getErrorMessage();
        return ok;
    }
};

TEST_F(CanceloSphereCmdTest, DefaultsBuildOneFccCell)
{
    SettingsMap map = defaults();
    CanceloSphereCmd cmd;
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    TS& core = TS::instance();
    const VG* vg = core.getVG();
    ASSERT_NE(vg, nullptr);
    EXPECT_EQ(vg->nx(), 49);
    EXPECT_EQ(vg->ny(), 49);
    EXPECT_EQ(vg->nz(), 49);
    // The length is derived from the spacing: the FCC cube edge is sqrt(2) * 8.66025e-05 =
    // 1.224744e-04, and divided by 49 voxels this gives 2.499478e-06.
    EXPECT_DOUBLE_EQ(core.getVoxelLength(), 2.4994781639880813e-06);
    // An FCC cell owns four spheres. Z is not periodic, so the two of the bottom layer appear once
    // more on the top face, which makes six.
    ASSERT_EQ(core.getTADObjects().size(), 6u);
    EXPECT_EQ(core.getTADState(), 0);
    EXPECT_TRUE(core.getDomain()->periodic[0]);
    EXPECT_FALSE(core.getDomain()->periodic[2]);
    // Each sphere kind has its own ID; touching spheres fill pi / (3 sqrt 2).
    std::uint64_t solid = 0;
    // ID 0 is the matrix, so the sum over 1 to 15 is the solid, including any voxels that carry
    // the overlap ID.
    for (int m = 1; m < 16; ++m)
        solid += vg->voxelCount(m);
    const double fcc = std::numbers::pi / (3 * std::sqrt(2.0));
    // The tolerance is relative: 1.5 % of 0.7405, about 0.011, allows for the stair-step surface
    // at 49 voxels per edge.
    EXPECT_NEAR(double(solid) / double(vg->size()), fcc, 0.015 * fcc);
    const std::vector<int> ids = core.getTADMaterialIDs();
    // The IDs follow the order in which the spheres were added, which begins with kind 4 and goes
    // down to kind 1.
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 4), (std::vector<int>{4, 3, 2, 1}));

    // The written block carries the mode as read and the derived voxel length.
    SettingsMap written;
    ASSERT_TRUE(cmd.writeParameters(written));
    EXPECT_EQ(written.getInt(QStringLiteral("PackingMode")), 2);
    // Ten significant digits in the map.
    EXPECT_NEAR(written.getDouble(QStringLiteral("VoxelLength")), 2.4994781639880813e-06, 1e-15);
    EXPECT_EQ(written.getString(QStringLiteral("SphereMaterial1:Name")), QStringLiteral("Glass"));
}

// Each lattice writes back the mode it was given and the voxel length derived
// from its cube edge, not the one of the block.
TEST_F(CanceloSphereCmdTest, CurrentBlocksWriteBackTheirModeAndDerivedVoxelLength)
{
    // Must equal the default GridSpacing, since the test derives its expected edges from it
    // without putting it into the map.
    const double d = 8.66025e-05;
    const struct
    {
        int packing;
        double edge;
    } cases[] = {{0, d}, {1, std::sqrt(4.0 / 3.0) * d}, {2, std::sqrt(2.0) * d}, {3, d}};
    for (const auto& c : cases) {
        SettingsMap map = defaults();
        map.put(QStringLiteral("PackingMode"), c.packing);
        // A decoy: it differs from all four derived lengths, so a value merely passed through from
        // the block would fail.
        map.put(QStringLiteral("VoxelLength"), 1e-6);
        CanceloSphereCmd cmd;
        ASSERT_TRUE(cmd.readParameters(map)) << c.packing;
        SettingsMap written;
        // Writing straight after reading shows that the voxel length is already derived in
        // readParameters(), without a run.
        ASSERT_TRUE(cmd.writeParameters(written));
        EXPECT_EQ(written.getInt(QStringLiteral("PackingMode")), c.packing);
        EXPECT_NEAR(written.getDouble(QStringLiteral("VoxelLength")), c.edge / 49, 1e-15) << c.packing;
    }
}

TEST_F(CanceloSphereCmdTest, MaterialIdsGivenDirectly)
{
    const struct
    {
        std::vector<int> ids;
        int overlap;
    } cases[] = {{{1, 2, 3, 4}, 5}, {{1, 1, 1, 1}, 2}, {{3, 1, 2, 5}, 4}};
    for (const auto& c : cases) {
        SettingsMap map = defaults();
        map.put(QStringLiteral("MaterialMode"), QStringLiteral("MaterialID"));
        for (int k = 0; k < 4; ++k)
            map.put(QStringLiteral("SphereMaterialID%1").arg(k + 1), c.ids[std::size_t(k)]);
        CanceloSphereCmd cmd;
        ASSERT_TRUE(cmd.readParameters(map));
        // Positions 1 to 4 are the sphere kinds and position 5 is the overlap.
        EXPECT_EQ(cmd.materials().id(5), c.overlap);
        EXPECT_EQ(cmd.materials().id(1), c.ids[0]);
    }
    // A mode in other case is refused later, but is read as given IDs.
    SettingsMap lower = defaults();
    lower.put(QStringLiteral("MaterialMode"), QStringLiteral("material"));
    for (int k = 0; k < 4; ++k)
        lower.put(QStringLiteral("SphereMaterialID%1").arg(k + 1), 6 + k);
    CanceloSphereCmd lowerCmd;
    ASSERT_TRUE(lowerCmd.readParameters(lower));
    EXPECT_EQ(lowerCmd.materials().id(1), 6);
    EXPECT_EQ(lowerCmd.materials().id(4), 9);
    // With 6 to 9 taken, the search for a free ID still begins at 1 and does not continue after
    // the highest one.
    EXPECT_EQ(lowerCmd.materials().id(5), 1);
    // Release 2013 reads the colour keys, whatever MaterialMode says.
    SettingsMap old = defaults();
    // The two keys get different values so that the result shows which of them was read.
    old.put(QStringLiteral("SphereColor1"), 7);
    old.put(QStringLiteral("SphereMaterialID1"), 9);
    CanceloSphereCmd cmd;
    // The release has to be set before readParameters(), which chooses the keys by it.
    cmd.setRelease(Release2013);
    ASSERT_TRUE(cmd.readParameters(old));
    EXPECT_EQ(cmd.materials().materialMode, QStringLiteral("MaterialID"));
    EXPECT_EQ(cmd.materials().id(1), 7);
}

// The default matrix is the fluid "Air": a porous sphere material without a
// fluid of its own takes it over; a solid one does not.
TEST_F(CanceloSphereCmdTest, PorousObjectsTakeTheMatrixFluid)
{
    SettingsMap map = defaults();
    map.put(QStringLiteral("SphereMaterial2:Type"), QStringLiteral("Porous"));
    map.put(QStringLiteral("SphereMaterial2:Name"), QStringLiteral("Felt"));
    CanceloSphereCmd cmd;
    ASSERT_TRUE(cmd.readParameters(map));
    // Record 0 is the matrix and records from 1 on are the sphere kinds, so record 2 comes from
    // the SphereMaterial2 keys changed above.
    const ConstituentMaterial porous = cmd.materials().record(2);
    EXPECT_EQ(porous.hasFluid, 1);
    EXPECT_EQ(porous.fluidName, QStringLiteral("Air"));
    EXPECT_EQ(porous.solidName, QStringLiteral("Felt"));
    EXPECT_EQ(cmd.materials().record(1).hasFluid, 0);
    EXPECT_EQ(cmd.materials().record(0).fluidName, QStringLiteral("Air"));
}

// Blocks of the first release carry the free lattice's own distances and
// name the sphere IDs by their place in the lattice.
TEST_F(CanceloSphereCmdTest, FirstReleaseBlocksKeepTheirLatticeAndPlaceNamedIds)
{
    // Adds the old keys on top of the current defaults, so GridSpacing and the voxels per cell
    // stay available to the packing modes that need them. In voxels of 1e-6 the box is 20 wide,
    // the spheres are 5 across and their centres 10 apart.
    const auto firstRelease = [](int packing) {
        SettingsMap map = defaults();
        map.put(QStringLiteral("PackingMode"), packing);
        map.put(QStringLiteral("Diameter"), 5e-6);
        map.put(QStringLiteral("VoxelLength"), 1e-6);
        for (const char* key : {"LengthX", "LengthY", "LengthZ"})
            map.put(QLatin1String(key), 2e-5);
        for (const char* key : {"DeltaX", "DeltaY", "DeltaZ"})
            map.put(QLatin1String(key), 1e-5);
        for (const char* key : {"ShiftX", "ShiftY", "ShiftZ"})
            map.put(QLatin1String(key), 0.0);
        const char* const colours[] = {"centerSphereColor", "cornerSphereColor", "xSphereColor", "ySphereColor",
                                       "zSphereColor"};
        for (int k = 0; k < 5; ++k)
            map.put(QLatin1String(colours[k]), k + 1);
        return map;
    };

    // Positions 1 to 4 and the overlap ID per mode (centre 1, corner 2, x 3, y 4, z 5).
    const struct
    {
        // Positions without a sphere kind hold 0, and the overlap is the lowest free ID. Mode 3
        // takes x, z, y and corner, thus 3, 5, 4, 2, which leaves 1.
        int packing;
        std::vector<int> ids;
    } cases[] = {{0, {2, 0, 0, 0, 1}},
                 {1, {2, 0, 0, 0, 1}},
                 {2, {1, 2, 0, 0, 3}},
                 {3, {3, 5, 4, 2, 1}},
                 {4, {4, 5, 1, 2, 3}}};
    for (const auto& c : cases) {
        SettingsMap map = firstRelease(c.packing);
        CanceloSphereCmd cmd;
        cmd.setRelease(Release2012R1);
        ASSERT_TRUE(cmd.readParameters(map)) << c.packing;
        EXPECT_EQ(cmd.materials().materialMode, QStringLiteral("MaterialID")) << c.packing;
        for (std::size_t k = 1; k <= 5; ++k)
            EXPECT_EQ(cmd.materials().id(k), c.ids[k - 1]) << c.packing << " position " << k;
    }

    // The free lattice: spheres within one diameter of the 20^3 box, at
    // 0, 1e-5 and 2e-5 on each axis; not periodic. A release text that
    // names no release reads the same way.
    for (Release release : {Release2012R1, UnknownRelease}) {
        SettingsMap map = firstRelease(0);
        CanceloSphereCmd cmd;
        cmd.setRelease(release);
        QString error;
        ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
        TS& core = TS::instance();
        EXPECT_EQ(core.getVG()->nx(), 20);
        EXPECT_EQ(core.getVG()->nz(), 20);
        EXPECT_DOUBLE_EQ(core.getVoxelLength(), 1e-6);
        // Three centres per axis give 3 * 3 * 3 = 27; the next ones, at -1e-5 and 3e-5, lie
        // farther out than one diameter of 5e-6. The second pass expects 27 again, so a run
        // replaces the objects of the one before.
        EXPECT_EQ(core.getTADObjects().size(), 27u);
        EXPECT_FALSE(core.getDomain()->periodic[0]);
        EXPECT_FALSE(core.getDomain()->periodic[1]);
    }

    // PackingMode 1 is the simple cubic lattice of GridSpacing; the free
    // lattice values of the block are replaced.
    SettingsMap map = firstRelease(1);
    CanceloSphereCmd cmd;
    cmd.setRelease(Release2012R1);
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    TS& core = TS::instance();
    EXPECT_EQ(core.getVG()->nx(), 49);
    EXPECT_DOUBLE_EQ(core.getVoxelLength(), 8.66025e-05 / 49);
    // One simple cubic cell has one sphere at the bottom and its repeat on the top face, as z is
    // not periodic.
    EXPECT_EQ(core.getTADObjects().size(), 2u);
    EXPECT_TRUE(core.getDomain()->periodic[0]);
    SettingsMap written;
    ASSERT_TRUE(cmd.writeParameters(written));
    // The block is written in the current numbering, where the simple cubic lattice is 0 and no
    // longer 1, and without the distances of the free lattice.
    EXPECT_EQ(written.getInt(QStringLiteral("PackingMode")), 0);
    EXPECT_FALSE(written.contains(QStringLiteral("DeltaX")));
}

TEST_F(CanceloSphereCmdTest, RefusalsBeforeTheRun)
{
    const struct
    {
        const char* key;
        QString value;
        const char* message;
    } cases[] = {
        {"MaterialMode", "material", "The 'MaterialMode' must be 'Material' or 'MaterialID'."},
        {"Diameter", "0", "The 'Diameter' must be positive."},
        {"GridSpacing", "-1e-5", "The 'GridSpacing' must be positive."},
        {"VoxelPerUnitCellsValue", "0", "The 'VoxelPerUnitCellsValue' must be positive."},
        {"NumberSymCellsY", "0", "The 'NumberSymCellsY' must be positive."},
        {"NumberSymCellsX", "700", "The structure would have 34300 x 49 x 49 voxels; each count must lie in 1 to 32767."},
        // 49 x 87652394 wraps to 10 in an int.
        {"NumberSymCellsX", "87652394",
         "The structure would have 2147483647 x 49 x 49 voxels; each count must lie in 1 to 32767."},
    };
    // A new command and a fresh map per case keep one refusal from affecting the next.
    for (const auto& c : cases) {
        SettingsMap map = defaults();
        map.put(QLatin1String(c.key), c.value);
        CanceloSphereCmd cmd;
        QString error;
        EXPECT_FALSE(readCheckRun(cmd, map, error)) << c.key;
        EXPECT_EQ(error, QString::fromLatin1(c.message)) << c.key;
        // A refusal has to come before the grid is created, so that a bad block leaves no
        // half-built structure behind.
        EXPECT_EQ(TS::instance().getVG(), nullptr) << c.key;
    }
    SettingsMap map = defaults();
    map.put(QStringLiteral("SaveAsTAD"), true);
    // A bare extension counts as no name at all.
    map.put(QStringLiteral("FileName"), QStringLiteral(".tad"));
    CanceloSphereCmd cmd;
    QString error;
    EXPECT_FALSE(readCheckRun(cmd, map, error));
    EXPECT_EQ(error, QStringLiteral("No tad file name specified."));

    // Without the file, its name is not looked at.
    SettingsMap noFile = defaults();
    noFile.put(QStringLiteral("SaveAsTAD"), false);
    noFile.put(QStringLiteral("FileName"), QString());
    CanceloSphereCmd noFileCmd;
    ASSERT_TRUE(noFileCmd.readParameters(noFile));
    EXPECT_TRUE(noFileCmd.checkParameters());
    // Stops at the checks on purpose; the point is that an empty name passes them when no file is
    // wanted.
    EXPECT_TRUE(noFileCmd.checkPreconditions()) << noFileCmd.getErrorMessage().toStdString();
}

TEST_F(CanceloSphereCmdTest, WritesTheTadFileAndFailsWhenItCannot)
{
    SettingsMap map = defaults();
    map.put(QStringLiteral("SaveAsTAD"), true);
    map.put(QStringLiteral("FileName"), project + QStringLiteral("/lattice.tad"));
    map.put(QStringLiteral("PackingMode"), 0);
    // Two simple cubic cells in z have three layers of one sphere, at the bottom, middle and top,
    // hence the three objects expected below.
    map.put(QStringLiteral("NumberSymCellsZ"), 2);
    CanceloSphereCmd cmd;
    QString error;
    ASSERT_TRUE(readCheckRun(cmd, map, error)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(project + QStringLiteral("/lattice.tad")));
    EXPECT_EQ(TS::instance().getTADObjects().size(), 3u);

    // The map is reused with just the path changed, so the failure must come from the folder that
    // does not exist. The message text is left open and merely must not be empty.
    map.put(QStringLiteral("FileName"), project + QStringLiteral("/missing/folder/lattice.tad"));
    CanceloSphereCmd failing;
    EXPECT_FALSE(readCheckRun(failing, map, error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace tessaro
