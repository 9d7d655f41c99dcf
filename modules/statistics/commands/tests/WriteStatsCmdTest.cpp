/*
 * Checks WriteStatsCmd on a grid of 6 x 5 x 12 voxels whose layer profiles can be counted by hand.
 * structure() fills the grid from a function that gives the material ID at a voxel, often
 * slabID(), and stores it in the shared TS instance; resultOf() then runs the command through
 * runWith() with a few changed settings and opens the result file. The tests follow the solid
 * fraction per layer, the voxel counts per ID and per material name, the ramps that fix thickness,
 * inlet and outlet, and the files left behind. Two tests work on settings blocks alone and need no
 * grid.
 */
#include "modules/statistics/commands/WriteStatsCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace tessaro {
namespace {

// 360 voxels in all. slabID() makes 180 of them solid, 60 with ID 1, 80 with ID 2 and 40 with ID
// 3, which is where the mean solid fraction of 0.5 comes from.
constexpr int SLAB_NX = 6, SLAB_NY = 5, SLAB_NZ = 12;

// Along z: two empty layers, a three-layer slab (z 2-3 and 8-9 half filled
// with ID 1 at x < 3, z 4-7 full with ID 2 at x < 4 and ID 3 beyond), two
// empty layers. IDs 1 and 2 are the same solid.
int slabID(int x, int, int z)
{
    if (z < 2 || z > 9)
        return 0;
    // A half-filled layer has 3 * 5 = 15 voxels of ID 1, a full one has 20 of ID 2 and 10 of ID 3.
    // y plays no part, so the profile along y is flat.
    if (z < 4 || z > 7)
        return x < 3 ? 1 : 0;
    return x < 4 ? 2 : 3;
}

class WriteStatsCmdTest : public testing::DefaultsProjectTest
{
protected:
    void TearDown() override
    {
        // The grid belongs to TS, which outlasts the fixture, so it has to be removed here or the
        // next test would find it.
        TS::instance().deleteVG();
        DefaultsProjectTest::TearDown();
    }

    // Fills the grid from id and assigns the materials of IDs 0 to 3. IDs 1 and 2 get the same
    // one, so that statistics per name differ from those per ID. A test that wants other materials
    // has to set them after this call, which overwrites all four.
    static void structure(const std::function<int(int, int, int)>& id)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(SLAB_NX, SLAB_NY, SLAB_NZ);
        for (int z = 0; z < SLAB_NZ; ++z)
            for (int y = 0; y < SLAB_NY; ++y)
                for (int x = 0; x < SLAB_NX; ++x)
                    vg->set(x, y, z, static_cast<unsigned char>(id(x, y, z)));
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
        ConstituentMaterial pore, pet, pp;
        pore.setPore();
        pet.makeSolid(QStringLiteral("PET"));
        pp.makeSolid(QStringLiteral("PP"));
        TS::instance().setConstituentMaterial(0, pore);
        TS::instance().setConstituentMaterial(1, pet);
        TS::instance().setConstituentMaterial(2, pet);
        TS::instance().setConstituentMaterial(3, pp);
    }

    // The command's block from the built-in defaults with the changes.
    bool runWith(WriteStatsCmd& cmd, const QString& changes)
    {
        SettingsMap map = SettingsStore::instance().current;
        map.push("Substrel:SaveStatistics");
        SettingsMap extra;
        EXPECT_TRUE(extra.readString(changes));
        for (const QString& key : extra.keys(false))
            map.put(key, extra.getString(key));
        EXPECT_TRUE(cmd.readParameters(map));
        // A refused precondition is recorded as a test failure, but run() is called all the same,
        // so the returned value speaks for run() alone.
        EXPECT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
        return cmd.run();
    }

    // Opens the result under the name that comes from the default settings. Repeated calls within
    // a test write to that same file.
    ResultInfo resultOf(const QString& changes)
    {
        WriteStatsCmd cmd;
        EXPECT_TRUE(runWith(cmd, changes)) << cmd.getErrorMessage().toStdString();
        return ResultInfo(project + "/1DStatistics.tsr");
    }

    QString folder() const { return project + "/1DStatistics"; }

    // ASSERT_EQ needs a void function and returns from this helper alone. A wrong length thus
    // keeps the loop from indexing past the shorter list, while the calling test goes on.
    static void expectList(SettingsMap& map, const QString& key, const std::vector<double>& expected)
    {
        const std::vector<double> values = map.getDoubleVector(key);
        ASSERT_EQ(values.size(), expected.size()) << key.toStdString();
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], expected[i], 1e-9) << key.toStdString() << " [" << i << "]";
    }
};

TEST_F(WriteStatsCmdTest, LayerProfilesAndMaterialBlocksOfAThreeLayerSlab)
{
    structure(slabID);
    ResultInfo info = resultOf("Method 1");
    ASSERT_TRUE(info.isValid());
    SettingsMap r = info.getResultMap();

    expectList(r, "ZLayersSVF", {0, 0, 0.5, 0.5, 1, 1, 1, 1, 0.5, 0.5, 0, 0});
    const double third = 1.0 / 3.0;
    // A layer at x < 3 is solid for z = 2 to 9, which is 8 of 12; from x = 3 on just z = 4 to 7
    // fill it, 4 of 12.
    expectList(r, "XLayersSVF", {2 * third, 2 * third, 2 * third, third, third, third});
    expectList(r, "YLayersSVF", std::vector<double>(SLAB_NY, 0.5));
    EXPECT_NEAR(r.getDouble("SVFMeanValue"), 0.5, 1e-12);
    EXPECT_EQ(r.getUnit("SVFMeanValue"), "1");

    // One block per present ID, one per name; IDs 1 and 2 share "PET".
    for (int m = 4; m < 16; ++m)
        EXPECT_FALSE(r.contains(QStringLiteral("MaterialID%1:VoxelCountZ").arg(m))) << m;
    // MaterialID blocks carry the ID itself, starting at 0, while Material blocks number the
    // names, starting at 1. The voxels of ID 2 therefore appear under MaterialID2 and again,
    // together with those of ID 1, under Material2.
    expectList(r, "MaterialID2:VoxelCountZ", {0, 0, 0, 0, 20, 20, 20, 20, 0, 0, 0, 0});
    // ID 1 occurs at z = 2, 3, 8 and 9, so it takes 4 of the 12 voxels on a line at x < 3.
    expectList(r, "MaterialID1:SolidVolumeFractionX", {third, third, third, 0, 0, 0});
    EXPECT_EQ(r.getUnit("MaterialID2:VoxelCountZ"), "Voxel");
    EXPECT_EQ(r.getString("Material1:Name"), "Pore");
    EXPECT_EQ(r.getString("Material2:Name"), "PET");
    EXPECT_EQ(r.getString("Material3:Name"), "PP");
    EXPECT_FALSE(r.contains("Material4:Name"));
    // In the core layers PET is ID 2, with 4 of 6 columns; in the layers next to them it is ID 1,
    // with 3 of 6.
    const double pet = 4.0 / 6.0;
    expectList(r, "Material2:SolidVolumeFractionZ", {0, 0, 0.5, 0.5, pet, pet, pet, pet, 0.5, 0.5, 0, 0});
    expectList(r, "Material2:VoxelCountZ", {0, 0, 15, 15, 20, 20, 20, 20, 15, 15, 0, 0});

    // Inlet, core and outlet add up to the axis.
    const double t = r.getDouble("ThicknessZ");
    EXPECT_NEAR(r.getDouble("InletZ") + t + r.getDouble("OutletZ"), SLAB_NZ, 1e-9);
    const std::vector<double> layers = r.getDoubleVector("LayersZ");
    ASSERT_EQ(layers.size(), 4u);
    // LayersZ holds the start and end of the rise, then of the fall, and the thickness runs
    // between the middles of these ramps. Corners at 2, 3, 10 and 11 would give 10.5 - 2.5 = 8.
    EXPECT_NEAR((layers[2] + layers[3]) / 2 - (layers[0] + layers[1]) / 2, t, 1e-9);
    const std::vector<double> svf = r.getDoubleVector("SVFZ");
    ASSERT_EQ(svf.size(), 4u);
    EXPECT_EQ(svf[0], 0.0);
    EXPECT_EQ(svf[3], 0.0);
    // The core level is fitted over layers of 0.5 and 1, so the test asks for a lower bound and
    // not for an exact value.
    EXPECT_GT(svf[1], 0.5);
    EXPECT_FALSE(r.contains("StructureFile"));
    EXPECT_TRUE(info.getInfoPage().startsWith("<h3> Mean SVF: 0.5</h3>\n"));
    EXPECT_TRUE(info.getInfoPage().contains("<h3>Z-direction analysis</h3>\n"));

    SettingsMap plots = info.getPostProcessingMap();
    // Three plots for each of the three axes.
    EXPECT_EQ(plots.getInt("Plots:NumberOfPlots"), 9);
    // Plots 7 to 9 are those of Z: approximation, names, IDs.
    EXPECT_EQ(plots.getString("Plots:Plot7:PlotGroup"), "Approximation");
    EXPECT_EQ(plots.getInt("Plots:Plot7:NumberOfGraphs"), 3);
    EXPECT_EQ(plots.getString("Plots:Plot7:PlotTitle"), "Z-Dir");
    // The name plot has a graph each for Pore, PET and PP. The ID plot has one for each of the IDs
    // 0 to 3, so its fourth graph is ID 3.
    EXPECT_EQ(plots.getInt("Plots:Plot8:NumberOfGraphs"), 3);
    EXPECT_EQ(plots.getString("Plots:Plot8:Graph2:GraphTitle"), "PET");
    EXPECT_EQ(plots.getInt("Plots:Plot9:NumberOfGraphs"), 4);
    EXPECT_EQ(plots.getString("Plots:Plot9:Graph4:GraphTitle"), "MaterialID 3");
    // Positions in micrometres: 12 layers of 1 um.
    expectList(plots, "Plots:Plot7:Graph1:XValues", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    expectList(plots, "Plots:Plot7:Graph2:XValues", layers);
    // The third graph lies at half the core level: the mean of the two inner corners, halved once
    // more. With inner values of 1 it is drawn at 0.5, the height a ramp from 0 to 1 reaches in
    // its middle.
    const double level = (svf[1] + svf[2]) / 4;
    expectList(plots, "Plots:Plot7:Graph3:YValues", {level, level});
}

TEST_F(WriteStatsCmdTest, SingleSolidIDFillsEveryLayer)
{
    structure([](int, int, int) { return 1; });
    SettingsMap r = resultOf("Method 0").getResultMap();
    expectList(r, "ZLayersSVF", std::vector<double>(SLAB_NZ, 1.0));
    EXPECT_EQ(r.getDouble("SVFMeanValue"), 1.0);
    expectList(r, "MaterialID1:SolidVolumeFractionZ", std::vector<double>(SLAB_NZ, 1.0));
    // A layer across z has 6 * 5 = 30 voxels, one across x has 5 * 12 = 60.
    expectList(r, "MaterialID1:VoxelCountZ", std::vector<double>(SLAB_NZ, SLAB_NX * SLAB_NY));
    expectList(r, "MaterialID1:VoxelCountX", std::vector<double>(SLAB_NX, SLAB_NY * SLAB_NZ));
    // The absent pore ID has neither an ID block nor a name group.
    EXPECT_FALSE(r.contains("MaterialID0:VoxelCountZ"));
    // Names are numbered by what is present, so PET moves up from Material2 to Material1 when
    // there is no pore.
    EXPECT_EQ(r.getString("Material1:Name"), "PET");
    EXPECT_FALSE(r.contains("Material2:Name"));
}

TEST_F(WriteStatsCmdTest, RampMethodsFindTheThicknessOfADenseSlab)
{
    struct Case
    {
        int first, last;  // solid z layers
    };
    // Layers count from 0 here. Each slab leaves at least one empty layer on both sides, first >=
    // 1 and last <= 10, which the one-layer ramps need: for the slab 4 to 10 the last corner is
    // position 12, the end of the axis.
    const Case cases[] = {{2, 9}, {1, 6}, {4, 10}, {5, 8}};
    for (const Case& c : cases) {
        structure([&](int, int, int z) { return z >= c.first && z <= c.last ? 1 : 0; });
        // On an ideal step profile these four methods have to agree. Methods 0 and 3 fit no ramps
        // and have a test of their own.
        for (int method : {1, 2, 4, 5}) {
            SettingsMap r = resultOf(QStringLiteral("Method %1\nDirectionX false\nDirectionY false").arg(method))
                                .getResultMap();
            const QString where = QStringLiteral("slab %1-%2, method %3").arg(c.first).arg(c.last).arg(method);
            // One-layer ramps into the empty layers on either side.
            EXPECT_NEAR(r.getDouble("ThicknessZ"), c.last - c.first + 1, 1e-9) << where.toStdString();
            // For the slab 2 to 9 the inlet is 1.5, the thickness 8 and the outlet 2.5, which add
            // up to the 12 layers of the axis.
            EXPECT_NEAR(r.getDouble("InletZ"), c.first - 0.5, 1e-9) << where.toStdString();
            EXPECT_NEAR(r.getDouble("OutletZ"), SLAB_NZ - c.last - 0.5, 1e-9) << where.toStdString();
            // Positions count from 1, so c.first is the last empty layer and c.first + 1 the first
            // solid one. The slab 2 to 9 gives 2, 3, 10 and 11.
            expectList(r, "LayersZ", {double(c.first), c.first + 1.0, c.last + 1.0, c.last + 2.0});
            expectList(r, "SVFZ", {0, 1, 1, 0});
        }
        TS::instance().deleteVG();
    }
}

TEST_F(WriteStatsCmdTest, StructureWithoutSolidHasNoMedium)
{
    structure([](int, int, int) { return 0; });
    for (int method : {1, 2, 4, 5}) {
        const ResultInfo info = resultOf(QStringLiteral("Method %1\nDirectionX false\nDirectionY false").arg(method));
        SettingsMap r = info.getResultMap();
        const QString where = QStringLiteral("method %1").arg(method);
        EXPECT_EQ(r.getDouble("ThicknessZ"), 0.0) << where.toStdString();
        // Four corners are written even when there is no medium. Their places are left open here;
        // they just have to be in rising order.
        const std::vector<double> layers = r.getDoubleVector("LayersZ");
        ASSERT_EQ(layers.size(), 4u) << where.toStdString();
        EXPECT_TRUE(std::is_sorted(layers.begin(), layers.end())) << where.toStdString();
        // Inlet and outlet share the whole axis between them, wherever the split falls.
        EXPECT_EQ(r.getDouble("InletZ") + r.getDouble("OutletZ"), double(SLAB_NZ)) << where.toStdString();
        EXPECT_TRUE(info.getInfoPage().contains("Media thickness: 0 voxels")) << where.toStdString();
    }
}

TEST_F(WriteStatsCmdTest, BackgroundModeDecidesWhatIsSolid)
{
    struct Case
    {
        const char* changes;
        double mean;
        double middleLayer;  // SVF of layer z = 5
    };
    // With ID 2 as background, 80 of 360 voxels drop out and the mean is 0.778, while layer z = 5
    // keeps the 10 of its 30 voxels that have ID 3. ID 5 doesn't occur, so nothing is background
    // and all values are 1.
    const Case cases[] = {
        {"BackgroundMode Pore", 0.5, 1.0},
        {"BackgroundMode GivenID\nBackgroundID 0", 0.5, 1.0},
        // ID 0 then counts as solid: only ID 2 is background.
        {"BackgroundMode GivenID\nBackgroundID 2", 1.0 - 80.0 / 360.0, 1.0 - 20.0 / 30.0},
        {"BackgroundMode GivenID\nBackgroundID 5", 1.0, 1.0},
    };
    structure(slabID);
    for (const Case& c : cases) {
        ResultInfo info = resultOf(c.changes);
        SettingsMap r = info.getResultMap();
        EXPECT_NEAR(r.getDouble("SVFMeanValue"), c.mean, 1e-9) << c.changes;
        // at() throws on a list that is too short, which fails the test instead of reading past
        // the end.
        EXPECT_NEAR(r.getDoubleVector("ZLayersSVF").at(5), c.middleLayer, 1e-9) << c.changes;
    }
}

TEST_F(WriteStatsCmdTest, ManualSolidsFormOneGroup)
{
    structure(slabID);
    ConstituentMaterial manual;
    manual.setManualSolid();
    // Has to follow structure(), which would set PET and PP again. ID 2 stays PET.
    TS::instance().setConstituentMaterial(1, manual);
    TS::instance().setConstituentMaterial(3, manual);
    SettingsMap r = resultOf("Method 0").getResultMap();
    EXPECT_EQ(r.getString("Material2:Name"), "Manual1");
    // The groups follow the lowest ID in them: pore through ID 0, the manual solids through ID 1,
    // PET through ID 2. IDs 1 and 3 form one group although ID 2 lies between them.
    EXPECT_EQ(r.getString("Material3:Name"), "PET");
    EXPECT_FALSE(r.contains("Material4:Name"));
    // IDs 1 and 3: half of z 2-3 and 8-9, a third of z 4-7.
    expectList(r, "Material2:VoxelCountZ", {0, 0, 15, 15, 10, 10, 10, 10, 15, 15, 0, 0});
}

TEST_F(WriteStatsCmdTest, MethodsWithoutRampsSpanTheWholeAxis)
{
    structure(slabID);
    for (int method : {0, 3}) {
        QDir().mkpath(folder());
        // Written anew for each method, so that the check at the end of the loop tells whether
        // this run emptied the folder.
        put(folder() + "/stale.txt", "x");
        ResultInfo info = resultOf(QStringLiteral("Method %1\nWriteFile true").arg(method));
        SettingsMap r = info.getResultMap();
        EXPECT_EQ(r.getDouble("ThicknessZ"), 12.0) << method;
        EXPECT_EQ(r.getDouble("ThicknessX"), 6.0) << method;
        EXPECT_FALSE(r.contains("InletZ"));
        EXPECT_FALSE(r.contains("OutletZ"));
        EXPECT_FALSE(r.contains("StructureFile"));
        // Two corners instead of four: the first and the last layer, counted from 1.
        expectList(r, "LayersZ", {1, 12});
        const std::vector<double> svf = r.getDoubleVector("SVFZ");
        ASSERT_EQ(svf.size(), 2u);
        if (method == 0) {
            // The constant least-squares level is the mean of the profile.
            EXPECT_NEAR(svf[0], 0.5, 1e-9);
            EXPECT_EQ(svf[0], svf[1]);
        }
        // One formula row per axis: the core alone.
        EXPECT_EQ(info.getInfoPage().count("<tr><td><nobr>"), 3) << method;
        EXPECT_TRUE(info.getInfoPage().contains("Media thickness: 12 voxels")) << method;
        // The graph at half the core level is missing here, since there are no ramps to measure
        // between.
        EXPECT_EQ(SettingsMap(info.getPostProcessingMap()).getInt("Plots:Plot1:NumberOfGraphs"), 2);
        // WriteFile is true, but without inlet and outlet there are no zones to write. The folder
        // isn't emptied either, so the older file survives.
        EXPECT_FALSE(QFile::exists(folder() + "/InletOutlet.tst"));
        EXPECT_TRUE(QFile::exists(folder() + "/stale.txt"));
    }
    // WriteFile false empties the result folder.
    resultOf("Method 1\nWriteFile false");
    EXPECT_FALSE(QFile::exists(folder() + "/stale.txt"));
}

TEST_F(WriteStatsCmdTest, InletOutletFileHoldsTheZonesOfTheLastAxis)
{
    structure(slabID);
    // Both x and z are analyzed, but there is one InletOutlet.tst, and it holds the zones along z.
    ResultInfo info = resultOf("Method 1\nWriteFile true\nDirectionY false");
    SettingsMap r = info.getResultMap();
    EXPECT_EQ(r.getString("StructureFile"), "geometry.tst");
    // Zones consist of whole layers. An InletZ of 1.5 would round to 2 and make z = 0 and 1 the
    // inlet; an OutletZ of 2.5 would give 12 - 1 - 2.5 = 8.5, rounded to 9, and make z = 9 to 11
    // the outlet. std::round() takes halves away from zero.
    const double inletEnd = std::round(r.getDouble("InletZ"));
    const double outletStart = std::round(SLAB_NZ - 1 - r.getDouble("OutletZ"));

    VolumeFileTST zonesFile(folder() + "/InletOutlet.tst");
    const std::unique_ptr<VG> zones = zonesFile.readVG();
    ASSERT_TRUE(zones);
    VolumeFileTST geometryFile(folder() + "/geometry.tst");
    const std::unique_ptr<VG> geometry = geometryFile.readVG();
    ASSERT_TRUE(geometry);
    ASSERT_EQ(zones->nz(), SLAB_NZ);
    // Mismatches are counted instead of checked voxel by voxel, so a wrong file gives one failure
    // and not up to 360.
    int mismatches = 0, geometryMismatches = 0;
    for (int z = 0; z < SLAB_NZ; ++z) {
        for (int y = 0; y < SLAB_NY; ++y) {
            for (int x = 0; x < SLAB_NX; ++x) {
                const bool solid = slabID(x, y, z) != 0;
                // In the core 0 is empty and 1 solid; in the inlet and outlet the same two are 2
                // and 3. Material IDs aren't kept in this file, they are found in geometry.tst.
                const int expected = (z < inletEnd || z >= outletStart) ? (solid ? 3 : 2) : (solid ? 1 : 0);
                mismatches += zones->get(x, y, z) != expected ? 1 : 0;
                geometryMismatches += geometry->get(x, y, z) != slabID(x, y, z) ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(geometryMismatches, 0);
    // Without these two bounds the comparison above could pass with an empty inlet or outlet, and
    // the codes 2 and 3 would go untested there.
    EXPECT_GT(inletEnd, 0.0);
    EXPECT_LT(outletStart, SLAB_NZ - 1.0);
}

TEST_F(WriteStatsCmdTest, FailedZoneOrGeometryFileFailsTheRun)
{
    structure(slabID);
    for (const char* blocked : {"InletOutlet.tst", "geometry.tst"}) {
        SCOPED_TRACE(blocked);
        // Removes the blocking folder and the files of the round before, so that one name is
        // blocked at a time.
        QDir(folder()).removeRecursively();
        // A folder in the place of the file.
        QDir().mkpath(folder() + "/" + blocked);
        WriteStatsCmd cmd;
        EXPECT_FALSE(runWith(cmd, "Method 1\nWriteFile true"));
        EXPECT_TRUE(cmd.getErrorMessage().contains(blocked)) << cmd.getErrorMessage().toStdString();
        // A failed structure file must stop the command before the result is written, or the
        // result could refer to a file that doesn't exist.
        EXPECT_FALSE(QFile::exists(project + "/1DStatistics.tsr"));
    }
}

TEST_F(WriteStatsCmdTest, NoAxisGivesTheMeanOnly)
{
    structure(slabID);
    ResultInfo info = resultOf("DirectionX false\nDirectionY false\nDirectionZ false");
    SettingsMap r = info.getResultMap();
    // The mean covers the whole grid and depends on no axis, so it is the one value left.
    EXPECT_EQ(r.keys(false), QStringList{"SVFMeanValue"});
    EXPECT_EQ(info.getInfoPage().trimmed(), "<h3> Mean SVF: 0.5</h3>");
    EXPECT_FALSE(SettingsMap(info.getPostProcessingMap()).contains("Plots:NumberOfPlots"));
}

TEST_F(WriteStatsCmdTest, ReadsBlocksOfEveryRelease)
{
    // A release, a block as that release would read it, and the members expected afterwards.
    struct Case
    {
        int release;
        const char* block;
        const char* mode;
        int id;
        bool y;
        int method;
        bool writeFile;
        const char* file;
    };
    // Some blocks hold keys that their release ignores. For 2012R1, Method 4 and DirectionY false
    // have no effect and the members become 0 and true; for 2013, BackgroundID 7 and WriteFile
    // true become 0 and false. For 2014 the ID is read from the key Background.
    const Case cases[] = {
        {Release2012R1, "FileName old.tsr\nBackgroundMode Pore\nDirectionY false\nMethod 4", "GivenID", 0, true, 0,
         false, "old.tsr"},
        {Release2013,
         "BackgroundID 7\nDirectionX true\nDirectionY false\nDirectionZ true\nAnalyzeLayerThickness true\n"
         "ResultFileName a.tsr\nMethod 4\nWriteFile true",
         "GivenID", 0, false, 4, false, "a.tsr"},
        {Release2014,
         "Background 7\nDirectionX true\nDirectionY true\nDirectionZ true\nAnalyzeLayerThickness false\n"
         "ResultFileName b.tsr\nMethod 5\nWriteFile true",
         "GivenID", 7, true, 5, true, "b.tsr"},
        {Release2017,
         "BackgroundMode GivenID\nBackgroundID 9\nDirectionX true\nDirectionY true\nDirectionZ true\n"
         "AnalyzeLayerThickness true\nResultFileName c.tsr\nMethod 2\nWriteFile false",
         "GivenID", 9, true, 2, false, "c.tsr"},
    };
    for (const Case& c : cases) {
        SettingsMap map;
        ASSERT_TRUE(map.readString(c.block));
        WriteStatsCmd cmd;
        // Comes before readParameters(), which picks the keys it reads by release.
        cmd.setRelease(c.release);
        EXPECT_TRUE(cmd.readParameters(map));
        EXPECT_EQ(cmd.backgroundMode, c.mode) << c.release;
        EXPECT_EQ(cmd.backgroundID, c.id) << c.release;
        EXPECT_EQ(cmd.directions[1], c.y) << c.release;
        // x and z are on in all four cases, for 2012R1 without being listed in the block, so Case
        // has no field for them.
        EXPECT_TRUE(cmd.directions[0] && cmd.directions[2]);
        EXPECT_EQ(cmd.method, c.method) << c.release;
        EXPECT_EQ(cmd.writeFile, c.writeFile) << c.release;
        EXPECT_TRUE(cmd.getResultFileName().endsWith(c.file)) << c.release;
    }
}

TEST_F(WriteStatsCmdTest, WritesItsKeysInOrderAndBackgroundIDOnlyForAGivenID)
{
    WriteStatsCmd cmd;
    cmd.setResultFileName("1DStatistics.tsr");
    SettingsMap pore;
    cmd.writeParameters(pore);
    // Comparing the lists checks the order as well as the content, so a key that moves in
    // writeParameters() shows up here.
    EXPECT_EQ(pore.keys(false), (QStringList{"BackgroundMode", "DirectionX", "DirectionY", "DirectionZ",
                                             "AnalyzeLayerThickness", "ResultFileName", "Method", "WriteFile"}));
    cmd.backgroundMode = "GivenID";
    cmd.backgroundID = 3;
    SettingsMap given;
    cmd.writeParameters(given);
    EXPECT_EQ(given.keys(false).at(1), "BackgroundID");
    WriteStatsCmd back;
    EXPECT_TRUE(back.readParameters(given));
    EXPECT_EQ(back.backgroundID, 3);
    // This test never sets method, so 3 is the value a new WriteStatsCmd starts with.
    EXPECT_EQ(back.method, 3);
}

TEST_F(WriteStatsCmdTest, PreconditionsNameTheirFault)
{
    // Calls checkPreconditions() directly, since runWith() would record the refusal as a test
    // failure.
    WriteStatsCmd cmd;
    cmd.backgroundMode = "Solid";
    // The grid is loaded so that the mode is the one fault. Afterwards the grid is removed and the
    // mode made valid, which leaves the missing grid as the one fault.
    structure(slabID);
    EXPECT_FALSE(cmd.checkPreconditions());
    EXPECT_EQ(cmd.getErrorMessage(), "The 'BackgroundMode' must be 'GivenID' or 'Pore'.");
    TS::instance().deleteVG();
    cmd.backgroundMode = "Pore";
    EXPECT_FALSE(cmd.checkPreconditions());
    EXPECT_EQ(cmd.getErrorMessage(), "No geometry created yet.");
}

}  // namespace
}  // namespace tessaro
