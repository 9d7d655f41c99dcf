/*
 * Runs the surface roughening command on small grids and compares voxels, object lists, material
 * IDs and constituent materials with the expected state. Most tests load a grid with putStructure,
 * feed map text through runCommand and then read the result back from the TS singleton, which
 * keeps its contents from one test to the next. The dense case takes its expected grid from a
 * scipy distance transform, the others compare with a copy taken before the run or with a second
 * run. Release-dependent keys, cancelling and saving the grains are covered as well.
 */
#include "generators/processing/commands/RoughenSurfaceCmd.h"

#include "generators/processing/commands/tests/ProcessingTestSupport.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"

#include <QFileInfo>

namespace tessaro {
namespace {

using namespace processingtest;

// A slab of material 1 at x 4..5 beside a slab of material 2 at x 7..8, in
// pore; 1e-6 m voxels.
int slabs(int x, int, int)
{
    // On the 12 voxel wide grid this leaves a one voxel gap at x = 6. On a grid only 4 wide it
    // gives pore everywhere, since the solids start at x = 4.
    return x == 4 || x == 5 ? 1 : (x == 7 || x == 8 ? 2 : 0);
}

// Radius 1.5 voxels, grains on every voxel of material 1 (p = h^3 G >= 1).
const char* const kEveryVoxel = "MaterialID 1\nGrainsPerCubicMeter 2e18\nRandomSeed 17\n"
                                "GrainMaterial:Name Manual\nGrainMaterial:Type Solid\n"
                                "GrainMaterial:Information Grain\n"
                                "RadiusDistribution:Type 0\nRadiusDistribution:Value 1.5e-6\n";

class RoughenSurfaceCmdTest : public ::testing::Test
{
protected:
    void SetUp() override { ConstituentMaterialsHost::install(&TS::instance()); }
    void TearDown() override { ConstituentMaterialsHost::install(nullptr); }
};

TEST_F(RoughenSurfaceCmdTest, GrainsOnEveryVoxelCoverWhatScipyFindsWithinTheRadius)
{
    putStructure(12, 6, 5, slabs);
    const Voxels before = currentVoxels();
    // For the slabs d is 1 at x = 3 and x = 6 but 2 at x = 2 and x = 7, so with the limit 1.5 just
    // the two layers next to material 1 turn into 3 and material 2 keeps its voxels.
    bool skipped = false;
    // Voxel centres within 1.5 voxels of a material-1 centre, except material 1.
    const Voxels expected = pythonReference(before,
                                            QStringLiteral("d = ndi.distance_transform_edt(a != 1)\n"
                                                           "b = np.where((d <= 1.5) & (a != 1), 3, a)"),
                                            skipped);
    // The skip leaves the test body before the command runs; TearDown still uninstalls the host.
    if (skipped)
        GTEST_SKIP() << "python3 numpy or scipy is not installed";
    RoughenSurfaceCmd cmd(QStringLiteral("Psammel"));
    // With h = 1e-6 and G = 2e18 the product is 1e-18 * 2e18 = 2, above 1, so chance leaves no
    // voxel of material 1 without a grain and the result can be compared exactly.
    ASSERT_EQ(runCommand(cmd, QString::fromLatin1(kEveryVoxel)), QString());
    EXPECT_EQ(cmd.grainMaterialId, 3);
    EXPECT_EQ(currentVoxels(), expected);
    // One grain per voxel of material 1, all with the grain ID.
    EXPECT_EQ(TS::instance().getTADObjects().size(), 2u * 6 * 5);
    for (int id : TS::instance().getTADMaterialIDs())
        ASSERT_EQ(id, 3);
    // No objects were installed before this run and the state ends at 1;
    // FormerObjectsFollowTheGrains installs one with state 0 and expects 0 afterwards.
    EXPECT_EQ(TS::instance().getTADState(), 1);
    EXPECT_EQ(TS::instance().getConstituentMaterial(3).information, QStringLiteral("Grain"));
}

TEST_F(RoughenSurfaceCmdTest, TheSameSeedGivesTheSameGridAndDensityZeroNoGrains)
{
    // Here p is 1e-18 * 2e17 = 0.2 for each pore voxel, so the random numbers decide where grains
    // go. The radius varies too, between 1 and 2.5 voxels. Both must repeat for the two grids to
    // agree.
    const char* const sparse = "MaterialID 0\nGrainsPerCubicMeter 2e17\nRandomSeed 5\n"
                               "GrainMaterial:Name Manual\nGrainMaterial:Type Solid\n"
                               "RadiusDistribution:Type 1\nRadiusDistribution:LowerBound 1e-6\n"
                               "RadiusDistribution:UpperBound 2.5e-6\n";
    std::vector<Voxels> results;
    for (int run = 0; run < 2; ++run) {
        // The first run has changed the grid, so each run needs a fresh one and a new command
        // object to start from the same state.
        putStructure(12, 6, 5, slabs);
        RoughenSurfaceCmd cmd(QStringLiteral("Fritane"));
        ASSERT_EQ(runCommand(cmd, QString::fromLatin1(sparse)), QString());
        results.push_back(currentVoxels());
        // Grains in the pore turn covered voxels of both slabs into grains.
        EXPECT_GT(TS::instance().getVG()->voxelCount(3), 0u);
    }
    EXPECT_EQ(results[0], results[1]);
    putStructure(12, 6, 5, slabs);
    const Voxels before = currentVoxels();
    RoughenSurfaceCmd none(QStringLiteral("Fritane"));
    // Density 0 is a valid input: the run succeeds, leaves voxels and object list without grains,
    // and still enters the grain material under ID 3.
    ASSERT_EQ(runCommand(none, QStringLiteral("MaterialID 1\nGrainsPerCubicMeter 0\nGrainMaterial:Name Manual\n"
                                              "GrainMaterial:Type Solid\nGrainMaterial:Information Grain\n")),
              QString());
    EXPECT_EQ(currentVoxels(), before);
    EXPECT_TRUE(TS::instance().getTADObjects().empty());
    EXPECT_EQ(TS::instance().getConstituentMaterial(3).information, QStringLiteral("Grain"));
}

// The grains stand in front of the objects the structure had, which keep
// their IDs and their state; without grains the former objects stay alone.
TEST_F(RoughenSurfaceCmdTest, FormerObjectsFollowTheGrains)
{
    for (const char* density : {"2e18", "0"}) {
        SCOPED_TRACE(density);
        putStructure(12, 6, 5, slabs);
        TS& core = TS::instance();
        std::vector<std::unique_ptr<BaseTAD>> former;
        // The sphere sits in the middle of the material 2 slab. Its radius of 0.7e-6 differs from
        // the grains' 1.5e-6, which lets the checks below tell the two kinds apart by position in
        // the list.
        former.push_back(std::make_unique<SphereTAD>(Vec3<double>(8e-6, 3e-6, 2.5e-6), 0.7e-6));
        setCurrentTad(std::move(former), {2}, std::make_unique<Domain>(*core.getDomain()), 0);
        RoughenSurfaceCmd cmd(QStringLiteral("Psammel"));
        ASSERT_EQ(runCommand(cmd, QString::fromLatin1(kEveryVoxel)
                                      .replace(QStringLiteral("2e18"), QString::fromLatin1(density))),
                  QString());
        // The slab of material 1 is 2 voxels thick over 6 by 5, which makes 60 grains at the high
        // density. The former sphere is then entry 60, the last of 61.
        const std::size_t grains = density[0] == '0' ? 0 : 2u * 6 * 5;
        const std::vector<BaseTAD*> objects = core.getTADObjects();
        const std::vector<int> ids = core.getTADMaterialIDs();
        ASSERT_EQ(objects.size(), grains + 1);
        ASSERT_EQ(ids.size(), grains + 1);
        for (std::size_t i = 0; i < grains; ++i) {
            ASSERT_DOUBLE_EQ(objects[i]->radius(), 1.5e-6) << i;
            ASSERT_EQ(ids[i], 3) << i;
        }
        EXPECT_DOUBLE_EQ(objects.back()->radius(), 0.7e-6);
        EXPECT_EQ(ids.back(), 2);
        EXPECT_EQ(core.getTADState(), 0);
    }
}

TEST_F(RoughenSurfaceCmdTest, GrainIdAndChecks)
{
    // IDs 1, 2 and 4 present: the grains take 3.
    putStructure(6, 6, 6, [](int x, int, int) { return x < 3 ? (x == 2 ? 4 : x + 1) : 0; });
    // The grain ID is settled while the parameters are read, without checks or a run. An empty
    // layer of reasoning would be "highest plus one", which gives 5 here; the lowest free ID is 3.
    RoughenSurfaceCmd cmd(QStringLiteral("Psammel"));
    SettingsMap map;
    map.readString(QStringLiteral("MaterialID 4\n"));
    cmd.readParameters(map);
    EXPECT_EQ(cmd.grainMaterialId, 3);
    EXPECT_EQ(cmd.name(), QStringLiteral("Psammel:RoughenSurface"));

    // Each row brings its own grid, because the last two refusals depend on which IDs have voxels.
    // In the last pattern 16 * z drops out of the modulo, so x + 4 * y alone runs from 0 to 15 and
    // each slice already uses up all IDs.
    const struct
    {
        const char* map;
        Pattern pattern;
        const char* message;
    } cases[] = {
        {"MaterialID 16\n", slabs,
         "The 'MaterialID' of the 'Material' you want to roughen must be in the rage from 0 to 15."},
        {"MaterialID -1\n", slabs,
         "The 'MaterialID' of the 'Material' you want to roughen must be in the rage from 0 to 15."},
        {"MaterialID 5\n", slabs,
         "The chosen 'MaterialID' of the 'Material' you want to roughen is not present in the voxel geometry."},
        {"MaterialID 1\n", [](int x, int y, int z) { return (x + 4 * y + 16 * z) % 16; },
         "No free 'MaterialID' for the grain 'Material'."},
    };
    for (const auto& c : cases) {
        putStructure(4, 4, 4, c.pattern);
        RoughenSurfaceCmd refused(QStringLiteral("Psammel"));
        EXPECT_EQ(runCommand(refused, QString::fromLatin1(c.map)).toStdString(), c.message);
    }
    TS::instance().deleteVG();
    RoughenSurfaceCmd empty(QStringLiteral("Psammel"));
    EXPECT_EQ(runCommand(empty, QStringLiteral("MaterialID 1\n")),
              QStringLiteral("You need a structure in memory to do this."));
}

TEST_F(RoughenSurfaceCmdTest, CancelDuringTheFirstSliceChangesNothing)
{
    putStructure(12, 6, 5, slabs);
    const Voxels before = currentVoxels();
    TS& core = TS::instance();
    // No grain material left by an earlier run.
    ConstituentMaterial solid;
    solid.setManualSolid();
    for (int id = 1; id < 16; ++id)
        core.setConstituentMaterial(id, solid);
    // Objects from earlier tests may still be held, so the count is compared with this value
    // instead of zero.
    const std::size_t objects = core.getTADObjects().size();
    RoughenSurfaceCmd cancelled(QStringLiteral("Psammel"));
    // The prefix shows the route taken: the command returns false from run with its own message. A
    // CmdCancelled leaving run would give "cancelled: " instead.
    EXPECT_EQ(runCancelled(cancelled, QString::fromLatin1(kEveryVoxel)), QStringLiteral("run failed: Cancelled!"));
    EXPECT_EQ(currentVoxels(), before);
    EXPECT_EQ(core.getTADObjects().size(), objects);
    // The ID was filled in by readParameters before the cancelled run, so it names the entry the
    // grains would have taken.
    EXPECT_NE(core.getConstituentMaterial(cancelled.grainMaterialId).information, QStringLiteral("Grain"));
    // Not cancelled, the same run installs grains and their material.
    RoughenSurfaceCmd again(QStringLiteral("Psammel"));
    // This run can only finish if the cancel request went away with the outer level that
    // runCancelled closed.
    ASSERT_EQ(runCommand(again, QString::fromLatin1(kEveryVoxel)), QString());
    EXPECT_NE(currentVoxels(), before);
    EXPECT_GT(core.getTADObjects().size(), objects);
    EXPECT_EQ(core.getConstituentMaterial(again.grainMaterialId).information, QStringLiteral("Grain"));
}

TEST_F(RoughenSurfaceCmdTest, OlderReleasesReadTheirKeysAndTheObjectsCanBeSaved)
{
    putStructure(12, 6, 5, slabs);
    RoughenSurfaceCmd old(QStringLiteral("Psammel"));
    SettingsMap map;
    // One map holds the keys of several releases, and the release set before reading decides which
    // count. Release2013 takes 2 and 6 from Color1 and Color2; Release2012R1 ends with 1 for both
    // IDs, so those two keys play no part there.
    map.readString(QStringLiteral("Color1 2\nColor2 6\nMaterialID 1\nColor 1\n"));
    old.setRelease(Release2013);
    old.readParameters(map);
    EXPECT_EQ(old.materialId, 2);
    EXPECT_EQ(old.grainMaterialId, 6);
    EXPECT_EQ(old.grainMaterial.solidName, QStringLiteral("Manual"));
    RoughenSurfaceCmd oldest(QStringLiteral("Psammel"));
    oldest.setRelease(Release2012R1);
    oldest.readParameters(map);
    EXPECT_EQ(oldest.materialId, 1);
    EXPECT_EQ(oldest.grainMaterialId, 1);

    RoughenSurfaceCmd save(QStringLiteral("Psammel"));
    ASSERT_EQ(runCommand(save, QString::fromLatin1(kEveryVoxel) +
                                   QStringLiteral("SaveAsTAD true\nTADFileName grains.tad\n")),
              QString());
    // The name is relative, so the file lands in the working directory of the test. Only its being
    // non-empty is checked, not its content.
    EXPECT_GT(QFileInfo(QStringLiteral("grains.tad")).size(), 0);
    SettingsMap written;
    save.writeParameters(written);
    EXPECT_EQ(written.getString(QStringLiteral("TADFileName")), QStringLiteral("grains.tad"));
    // The value went in as nested map text and must come out under the same nested key, so reading
    // and writing have to agree on the prefix.
    EXPECT_DOUBLE_EQ(written.getDouble(QStringLiteral("RadiusDistribution:Value")), 1.5e-6);
}

}  // namespace
}  // namespace tessaro
