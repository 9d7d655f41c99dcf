/*
 * Exercises the paper filler command from end to end on small voxel structures built in code. The
 * fixture keeps two pieces of shared state in step: the settings store, which the command reads
 * its parameters from, and the core, which holds the structure and the analytic objects. A typical
 * test builds a structure, writes settings, runs prepare and execute, then reads voxel fractions,
 * objects or the error message back. Two tests leave that path and call the work grid builder or
 * the parameter reading and writing directly. Structures and settings must be in place before the
 * run.
 */
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/Release.h"
#include "generators/paper/commands/ChartaneFillerCmd.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/grid/VG.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

// The core stands in as the materials host, as the application installs it.
class ChartaneFillerCmdTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first here and last in TearDown, so the host is installed and
        // removed while the base set-up is in force.
        DefaultsProjectTest::SetUp();
        ConstituentMaterialsHost::install(&TS::instance());
    }
    void TearDown() override
    {
        ConstituentMaterialsHost::install(nullptr);
        // The core is a singleton and outlives the test, so its structure has to go;
        // ChecksRefuseUnusableParameters relies on starting without one.
        TS::instance().deleteVG();
        DefaultsProjectTest::TearDown();
    }
    static void set(const char* key, const QString& value)
    {
        // Writes to the shared store under the command's full prefix, so it has to run before
        // prepare to have an effect.
        SettingsStore::instance().current.put(QStringLiteral("Chartane:Filler:") + key, value);
    }
    // n^3 voxels of 2 um; value(x, y, z) gives each voxel's ID.
    template <typename F>
    static void structure(int n, F value)
    {
        auto grid = std::make_unique<VG>();
        grid->resize(n, n, n);
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    grid->set(x, y, z, static_cast<unsigned char>(value(x, y, z)));
        // Gathered after the last voxel is set, so that the statistics describe the finished grid,
        // and before the move, which leaves the pointer null.
        grid->gatherStatistics();
        TS::instance().setVG(std::move(grid), 2e-6);
    }
    // The short circuit skips execute when prepare fails, so a false result can come from either
    // step and the error message tells which.
    static bool run(ChartaneFillerCmd& cmd) { return cmd.prepare(true) && cmd.execute(); }
    static double fraction(int id)
    {
        const VG& g = *TS::instance().getVG();
        // The first cast makes the division floating point, and the one on nx keeps the product of
        // the three sizes out of integer arithmetic.
        return double(g.voxelCount(id)) / (double(g.nx()) * g.ny() * g.nz());
    }
};

// 10 g/m^2 at 1500 kg/m^3 over Lz = 1e-4 m: 6.667 % of the volume. The
// structure is a 50-cube with a solid slab at z 20..29 that the fillers must
// leave alone.
TEST_F(ChartaneFillerCmdTest, FillsThePoreSpaceToTheGrammageWithoutCoveringSolid)
{
    structure(50, [](int, int, int z) { return z >= 20 && z < 30 ? 1 : 0; });
    set("StoppingCriterion", "Grammage");
    set("Grammage", "10");
    set("Density", "1500");
    set("FillingDiameter:Type", "0");
    set("FillingDiameter:Value", "1e-5");
    ChartaneFillerCmd cmd;
    ASSERT_TRUE(run(cmd)) << cmd.getErrorMessage().toStdString();
    // 0.01 kg/m^2 / 1500 kg/m^3 is a solid layer of 6.667e-6 m; over 1e-4 m that is 1/15. The
    // slab's own 20 % does not count towards it.
    EXPECT_NEAR(cmd.fillerVolumePercentage(1e-4), 100.0 / 15.0, 1e-9);
    const int id = cmd.fillerMaterialID();
    ASSERT_EQ(id, 2);  // the first ID the structure does not use
    // The volume share of one 10 um sphere in the 100 um cube, about 5.2e-4. Filling stops once
    // the target is met, so the result may exceed 1/15 by less than this one sphere.
    const double oneFiller = 4.0 / 3.0 * std::numbers::pi * std::pow(5e-6, 3) / std::pow(1e-4, 3);
    EXPECT_GE(fraction(id), 1.0 / 15.0 - 1e-12);
    EXPECT_LT(fraction(id), 1.0 / 15.0 + oneFiller);
    const VG& grid = *TS::instance().getVG();
    for (int z = 20; z < 30; ++z)
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x)
                ASSERT_EQ(grid.get(x, y, z), 1) << x << " " << y << " " << z;
    const std::vector<BaseTAD*> objects = getTadObjects();
    ASSERT_FALSE(objects.empty());
    EXPECT_EQ(objects.front()->typeName(), "Sphere");
}

TEST_F(ChartaneFillerCmdTest, CentredFillersReplaceTheCentreMaterial)
{
    // A 4-voxel-thick layer of centre material 3 inside solid 1.
    structure(30, [](int, int, int z) { return z >= 13 && z < 17 ? 3 : (z >= 10 && z < 20 ? 1 : 0); });
    set("FillerMode", "1");
    set("CenterMaterialID", "3");
    set("SolidVolumePercentage", "2");
    set("FillingDiameter:Type", "0");
    set("FillingDiameter:Value", "4e-6");
    ChartaneFillerCmd cmd;
    ASSERT_TRUE(run(cmd)) << cmd.getErrorMessage().toStdString();
    // The target is 2 % of 27000 voxels, or 540, while the layer holds 3600. Centre voxels that no
    // filler covers must therefore lose ID 3 as well.
    EXPECT_EQ(TS::instance().getVG()->voxelCount(3), 0u);
    EXPECT_GT(fraction(cmd.fillerMaterialID()), 0.0);
    for (const BaseTAD* filler : getTadObjects()) {
        // Divided by the voxel length, the position is in voxel units, where the layer spans 13 up
        // to but not including 17. Only the centres are bound to it; a filler may reach beyond.
        const double z = filler->position().z / 2e-6;
        EXPECT_GE(z, 13.0);
        EXPECT_LT(z, 17.0);
    }
}

// Mode 0 blocks every solid voxel; mode 1 marks the centre material 2 and
// blocks only the IDs above 1, so material 1 stays free.
TEST_F(ChartaneFillerCmdTest, WorkGridMarksSolidAndCentreByMode)
{
    // The ID depends on x alone, so each expected row below reads as the result for IDs 0, 1, 3
    // and 5 in turn.
    const int ids[4] = {0, 1, 3, 5};
    structure(4, [&](int x, int, int) { return ids[x]; });
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 4, 4, 4, 2e-6, {false, false, false});
    const struct {
        int mode;
        int expected[4];
    } cases[] = {{0, {0, 1, 1, 1}}, {1, {0, 0, 2, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::unique_ptr<VG> work = ChartaneFillerCmd::makeFillerWorkGrid(domain, c.mode, 3);
        ASSERT_EQ(work->nx(), 4);
        for (int z = 0; z < 4; ++z)
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    ASSERT_EQ(work->get(x, y, z), c.expected[x]) << x << " " << y << " " << z;
    }

    // An analytic object blocks the free voxels it covers, material 1 among them.
    std::vector<std::unique_ptr<BaseTAD>> objects;
    // Voxel (1, 1, 1) spans 2 to 4 um with its centre at 3 um, so a radius of 0.9 um stays inside
    // this one voxel. Its ID is 1, which mode 1 would otherwise leave free.
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>(3e-6, 3e-6, 3e-6), 0.9e-6));
    setCurrentTad(std::move(objects), {1}, nullptr, 0);
    const std::unique_ptr<VG> work = ChartaneFillerCmd::makeFillerWorkGrid(domain, 1, 3);
    // Clears the shared objects again; the work grid is owned here and can still be read
    // afterwards.
    setCurrentTad({}, {}, nullptr, 2);
    EXPECT_EQ(work->get(1, 1, 1), 1);
    EXPECT_EQ(work->get(1, 2, 1), 0);
    EXPECT_EQ(work->get(0, 1, 1), 0);
}

// A diameter of 1 um at 2 um voxels: every filler has a radius of one voxel.
TEST_F(ChartaneFillerCmdTest, SmallFillersTakeOneVoxelLengthAsRadius)
{
    structure(20, [](int, int, int) { return 0; });
    set("SolidVolumePercentage", "1");
    set("FillingDiameter:Type", "0");
    set("FillingDiameter:Value", "1e-6");
    ChartaneFillerCmd cmd;
    ASSERT_TRUE(run(cmd)) << cmd.getErrorMessage().toStdString();
    const std::vector<BaseTAD*> objects = getTadObjects();
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(objects.empty());
    for (const BaseTAD* filler : objects)
        EXPECT_DOUBLE_EQ(filler->radius(), 2e-6);
}

TEST_F(ChartaneFillerCmdTest, FullPoreSpaceEndsWithTheError)
{
    // One free voxel of 512 is about 0.2 % of the volume, far below the 10 % asked for.
    structure(8, [](int x, int y, int z) { return x == 4 && y == 4 && z == 4 ? 0 : 1; });
    set("SolidVolumePercentage", "10");
    set("FillingDiameter:Type", "0");
    set("FillingDiameter:Value", "1e-5");
    // The hash taken before the run shows that a failed run leaves the voxels as they were, with
    // no partial filling.
    const std::uint32_t before = TS::instance().getVG()->dataHash();
    ChartaneFillerCmd cmd;
    EXPECT_FALSE(run(cmd));
    EXPECT_EQ(cmd.getErrorMessage(), "Unable to reach the specified stopping criterion!");
    EXPECT_EQ(TS::instance().getVG()->dataHash(), before);
}

// A grammage of fillers without mass is out of reach: the run fails and the
// structure stays.
TEST_F(ChartaneFillerCmdTest, MasslessFillersCannotReachAGrammage)
{
    // Three quarters of the volume is free, so it is the zero density and not a lack of room that
    // stops the run.
    structure(8, [](int x, int, int) { return x < 2 ? 1 : 0; });
    set("StoppingCriterion", "Grammage");
    set("Grammage", "10");
    set("Density", "0");
    const std::uint32_t before = TS::instance().getVG()->dataHash();
    ChartaneFillerCmd cmd;
    EXPECT_FALSE(run(cmd));
    EXPECT_EQ(cmd.getErrorMessage(), "Unable to reach the specified stopping criterion!");
    EXPECT_EQ(TS::instance().getVG()->dataHash(), before);
}

// A target of zero is met before the first filler, so the run succeeds, unlike the unreachable
// targets above, and the voxels stay the same.
TEST_F(ChartaneFillerCmdTest, ZeroTargetKeepsTheStructure)
{
    structure(6, [](int x, int, int) { return x < 2 ? 1 : 0; });
    set("SolidVolumePercentage", "0");
    const std::uint32_t before = TS::instance().getVG()->dataHash();
    ChartaneFillerCmd cmd;
    ASSERT_TRUE(run(cmd)) << cmd.getErrorMessage().toStdString();
    EXPECT_EQ(TS::instance().getVG()->dataHash(), before);
}

TEST_F(ChartaneFillerCmdTest, ChecksRefuseUnusableParameters)
{
    ChartaneFillerCmd none;
    EXPECT_FALSE(run(none));
    EXPECT_EQ(none.getErrorMessage(), "You need a structure to add filler.");

    structure(6, [](int, int, int) { return 0; });
    set("CenterMaterialID", "5");
    // The snapshot already holds centre ID 5, which the all-zero structure lacks. That only
    // matters once FillerMode is 1, so the other cases still get their own message.
    const SettingsMap defaults = SettingsStore::instance().current;
    const struct {
        const char* key;
        const char* value;
        const char* message;
    } cases[] = {
        {"MaterialMode", "Materials", "The 'MaterialMode' must be 'Material' or 'MaterialID'."},
        {"FillingDiameter:LowerBound", "0", "The minimal filling diameter must be larger than 0."},
        {"SolidVolumePercentage", "101", "The solid volume percentage must be in the range 0 to 100."},
        {"FillerMode", "1", "No material with 'CenterMaterial' in geometry."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Restoring the snapshot leaves each case with a single bad value, so the message can be
        // traced to its key.
        SettingsStore::instance().current = defaults;
        set(c.key, c.value);
        ChartaneFillerCmd cmd;
        EXPECT_FALSE(run(cmd));
        EXPECT_EQ(cmd.getErrorMessage().toStdString(), c.message);
    }
    SettingsStore::instance().current = defaults;
    set("StoppingCriterion", "Svp");
    ChartaneFillerCmd svp;
    // readParameters looks up bare keys, so the prefix has to be set around the call and reset
    // afterwards, as the store is shared. The short name "Svp" is accepted on reading and written
    // back in its long form.
    SettingsStore::instance().current.setPrefix("Chartane:Filler");
    svp.readParameters(SettingsStore::instance().current);
    SettingsStore::instance().current.resetPrefix();
    SettingsMap written;
    svp.writeParameters(written);
    EXPECT_EQ(written.getString("StoppingCriterion"), "SolidVolumePercentage");
}

// Maps before 2015 name the filler by ID: 2014 under "Material" and
// "CenterMaterial", the releases before under "Color" and "CenterColor".
TEST_F(ChartaneFillerCmdTest, OlderMapsNameTheFillerAndCentreByTheirReleasesKeys)
{
    // Each key holds a different number, so a value read from the wrong key shows up. The 7 under
    // the newer centre key must not win for any of these releases.
    SettingsMap map;
    map.put("Material", 3);
    map.put("CenterMaterial", 4);
    map.put("Color", 5);
    map.put("CenterColor", 6);
    map.put("CenterMaterialID", 7);
    map.put("StoppingCriterion", "Grammage");
    const struct
    {
        int release;
        int material;
        int centre;
    } cases[] = {{Release2012R1, 5, 6}, {Release2013, 5, 6}, {Release2014, 3, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release);
        ChartaneFillerCmd cmd;
        // The release selects which keys are read, so it has to be set before readParameters.
        cmd.setRelease(c.release);
        ASSERT_TRUE(cmd.readParameters(map));
        SettingsMap written;
        cmd.writeParameters(written);
        EXPECT_EQ(written.getString("MaterialMode"), "MaterialID");
        EXPECT_EQ(written.getInt("MaterialID"), c.material);
        EXPECT_EQ(written.getInt("CenterMaterialID"), c.centre);
        EXPECT_EQ(written.getString("StoppingCriterion"), "Grammage");
    }
}

}  // namespace
}  // namespace tessaro
