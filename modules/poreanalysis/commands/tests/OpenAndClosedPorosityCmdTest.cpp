/*
 * Checks how OpenAndClosedPorosityCmd splits the pore space into pores connected to an inflow
 * plane and pores that are not, using boxes whose pore voxels are listed by hand. The fixture
 * places the box in the global TS instance, fills the global SettingsStore, runs the command and
 * reads back pores.tsr; some tests also open the marked structure and the label grid from the
 * result folder. Percentages and pore counts follow from counting voxels, so most expectations are
 * exact. One test covers only the parameter keys of different releases and needs neither a project
 * nor a structure.
 */
#include "modules/poreanalysis/commands/OpenAndClosedPorosityCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/materials/ConstituentMaterial.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <array>
#include <memory>
#include <vector>

namespace tessaro {
namespace {

const QString kName = QStringLiteral("Lacuvar:OpenAndClosedPorosity");
using Voxel = std::array<int, 3>;

class OpenAndClosedPorosityCmdTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        // Type 0 makes ID 0 the only pore material. The tests that expect ID 0 for open pores and
        // ID 2 for closed ones rest on this and on the solid being ID 1.
        ProjectTest::SetUp();
        for (int id = 0; id < 16; ++id) {
            ConstituentMaterial m = TS::instance().getConstituentMaterial(id);
            m.materialType = id == 0 ? 0 : 1;
            TS::instance().setConstituentMaterial(id, m);
        }
    }
    void TearDown() override { TS::instance().deleteVG(); }

    // Solid (ID 1) n^3 with the given pore voxels (ID 0).
    static void structure(int n, const std::vector<Voxel>& pore, int solid = 1)
    {
        // The box is filled with the solid first and the pore voxels are then overwritten with 0,
        // so a voxel listed twice does no harm. Coordinates must lie in 0 to n - 1.
        auto vg = std::make_unique<VG>();
        vg->resize(n, n, n);
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    vg->set(x, y, z, static_cast<unsigned char>(solid));
        for (const Voxel& p : pore)
            vg->set(p[0], p[1], p[2], 0);
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
    }

    // Runs with the z inflow planes unless told otherwise; false when the run fails.
    bool run(const std::vector<std::pair<QString, QString>>& values, SettingsMap& result)
    {
        SettingsMap& current = SettingsStore::instance().current;
        current.clear();
        current.setPrefix(kName);
        current.put(QStringLiteral("ResultFileName"), QStringLiteral("pores.tsr"));
        current.put(QStringLiteral("IntrusionDirectionZMinus"), true);
        current.put(QStringLiteral("IntrusionDirectionZPlus"), true);
        current.put(QStringLiteral("WriteFile"), false);
        // These come after the defaults, so a test can switch WriteFile back on or add an x plane
        // while both z planes stay active.
        for (const auto& [key, value] : values)
            current.put(key, value);
        current.resetPrefix();
        OpenAndClosedPorosityCmd cmd;
        // A failed prepare marks the test as failed but does not stop here; the returned flag
        // speaks for execute alone.
        EXPECT_TRUE(cmd.prepare(false)) << cmd.getErrorMessage().toStdString();
        const bool ok = cmd.execute();
        m_error = cmd.getErrorMessage();
        // The result is read even when execute failed, because one test expects the porosities to
        // be on disk although the pores file could not be written.
        ResultInfo info(project + QStringLiteral("/pores.tsr"));
        result = info.getResultMap();
        m_report = info.getInfoPage();
        return ok;
    }

    QString m_error;
    QString m_report;
};

// A z channel at (2, 2), an x channel at y = z = 7 and a sealed 2^3 cavity.
std::vector<Voxel> channelsAndCavity()
{
    // The three pores do not touch, not even at a corner. They hold 10, 10 and 2^3 = 8 voxels, 28
    // in all.
    std::vector<Voxel> v;
    for (int k = 0; k < 10; ++k) {
        v.push_back({2, 2, k});
        v.push_back({k, 7, 7});
    }
    for (int z = 4; z < 6; ++z)
        for (int y = 2; y < 4; ++y)
            for (int x = 6; x < 8; ++x)
                v.push_back({x, y, z});
    return v;
}

TEST_F(OpenAndClosedPorosityCmdTest, RunWorksInItsResultFolder)
{
    // No inflow plane is set here, since only the working folder matters to this test.
    structure(4, {{1, 1, 0}});
    SettingsMap& current = SettingsStore::instance().current;
    current.clear();
    current.setPrefix(kName);
    current.put(QStringLiteral("ResultFileName"), QStringLiteral("pores.tsr"));
    current.put(QStringLiteral("WriteFile"), false);
    current.resetPrefix();
    OpenAndClosedPorosityCmd cmd;
    ASSERT_TRUE(cmd.prepare(false)) << cmd.getErrorMessage().toStdString();
    // Called without the framework, which returns to the project folder afterwards.
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    // The folder takes its name from pores.tsr without the suffix. Canonical paths resolve
    // symbolic links, so a linked temporary folder still compares equal.
    EXPECT_EQ(QFileInfo(QDir::currentPath()).canonicalFilePath(), QFileInfo(project + "/pores").canonicalFilePath());
}

TEST_F(OpenAndClosedPorosityCmdTest, ChannelsAndASealedCavityGiveExactPercentages)
{
    structure(10, channelsAndCavity());
    SettingsMap result;
    ASSERT_TRUE(run({{"WriteFile", "1"}, {"WriteVG32", "1"}}, result)) << m_error.toStdString();
    // 28 of 1000 voxels are 2.8 %. Only the z channel reaches a z plane, 10 voxels or 1.0 %; the x
    // channel and the cavity make up the closed 18 voxels or 1.8 %.
    EXPECT_DOUBLE_EQ(result.getDouble("Porosity"), 2.8);
    EXPECT_DOUBLE_EQ(result.getDouble("OpenPorosity"), 1.0);
    EXPECT_DOUBLE_EQ(result.getDouble("ClosedPorosity"), 1.8);
    EXPECT_EQ(result.getInt("Pores"), 3);
    EXPECT_EQ(result.getInt("OpenPores"), 1);
    EXPECT_EQ(result.getInt("ClosedPores"), 2);
    EXPECT_TRUE(m_report.contains("Remark: Porosities are in volume percent"));
    // Pore ID 0 is free (a pore) and ID 2 unused: open 0, closed 2.
    ASSERT_EQ(result.getInt("OpenPoresID"), 0);
    ASSERT_EQ(result.getInt("ClosedPoresID"), 2);

    VolumeFileTST tst(project + "/pores/pores.tst");
    const std::unique_ptr<VG> marked = tst.readVG();
    ASSERT_TRUE(marked);
    // One voxel of each kind: the z channel keeps the open ID 0, the x channel and the cavity
    // carry the closed ID 2, and the solid is still 1.
    EXPECT_EQ(marked->get(2, 2, 5), 0);
    EXPECT_EQ(marked->get(4, 7, 7), 2);
    EXPECT_EQ(marked->get(6, 3, 5), 2);
    EXPECT_EQ(marked->get(0, 0, 0), 1);
    EXPECT_EQ(tst.getConstituentMaterials()[2].information, "Closed Pores");
    EXPECT_EQ(tst.getConstituentMaterials()[0].information, "Open Pores");

    double h = 0.0;
    VG32 labels(project + "/pores/pores.t32", h);
    ASSERT_EQ(labels.nx(), 10);
    // Numbered in the order of their first voxel, z slowest.
    EXPECT_EQ(labels.get(2, 2, 0), 1u);
    EXPECT_EQ(labels.get(7, 3, 4), 2u);
    EXPECT_EQ(labels.get(9, 7, 7), 3u);
    EXPECT_EQ(labels.get(0, 0, 0), 0u);

    // The x channel opens with the x- plane.
    ASSERT_TRUE(run({{"IntrusionDirectionXMinus", "1"}}, result));
    // Both channels are open now, 20 of 1000 voxels, and only the cavity stays closed.
    EXPECT_DOUBLE_EQ(result.getDouble("OpenPorosity"), 2.0);
    EXPECT_EQ(result.getInt("ClosedPores"), 1);
}

TEST_F(OpenAndClosedPorosityCmdTest, StructureWithoutPoresStillGetsItsPoresFile)
{
    structure(4, {});
    SettingsMap result;
    ASSERT_TRUE(run({{"WriteFile", "1"}}, result)) << m_error.toStdString();
    EXPECT_EQ(result.getDouble("Porosity"), 0.0);
    EXPECT_EQ(result.getInt("Pores"), 0);
    // ID 0 is a pore material, ID 2 is unused.
    ASSERT_EQ(result.getInt("OpenPoresID"), 0);
    ASSERT_EQ(result.getInt("ClosedPoresID"), 2);
    VolumeFileTST tst(project + "/pores/pores.tst");
    const std::unique_ptr<VG> copy = tst.readVG();
    ASSERT_TRUE(copy);
    // All 4^3 = 64 voxels are still solid, so the file holds an unmarked copy. The two pore IDs
    // are named in its materials all the same.
    EXPECT_EQ(copy->voxelCount(1), 64u);
    EXPECT_EQ(tst.getConstituentMaterials()[0].information, "Open Pores");
    EXPECT_EQ(tst.getConstituentMaterials()[2].information, "Closed Pores");
}

TEST(OpenAndClosedPorosityParametersTest, OlderReleasesReadTheirOwnKeys)
{
    // Old inflow keys select x, new ones z; each release must read its own set.
    SettingsMap map;
    map.put(QStringLiteral("IntrusionDirectionX-"), true);
    map.put(QStringLiteral("IntrusionDirectionX+"), true);
    map.put(QStringLiteral("IntrusionDirectionZMinus"), true);
    map.put(QStringLiteral("IntrusionDirectionZPlus"), true);
    map.put(QStringLiteral("WriteFile"), true);
    map.put(QStringLiteral("WriteVG32"), true);
    map.put(QStringLiteral("FileName"), QStringLiteral("old.tsr"));
    map.put(QStringLiteral("ResultFileName"), QStringLiteral("new.tsr"));
    // The map holds old and new keys side by side, so the written values reveal which set was
    // read. WriteVG32 is true in the map but expected false for Release2012R1, which does not take
    // that key.
    const struct
    {
        int release;
        bool xInflow;
        bool writeVG32;
        const char* file;
    } cases[] = {
        {Release2012R1, true, false, "old.tsr"},
        {Release2014, true, true, "old.tsr"},
        {Release2015, false, true, "new.tsr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release);
        OpenAndClosedPorosityCmd cmd;
        cmd.setRelease(c.release);
        ASSERT_TRUE(cmd.readParameters(map));
        SettingsMap written;
        // Whatever release was read, the parameters are written under the new key names.
        ASSERT_TRUE(cmd.writeParameters(written));
        EXPECT_EQ(written.getBool(QStringLiteral("IntrusionDirectionXMinus")), c.xInflow);
        EXPECT_EQ(written.getBool(QStringLiteral("IntrusionDirectionXPlus")), c.xInflow);
        EXPECT_EQ(written.getBool(QStringLiteral("IntrusionDirectionZMinus")), !c.xInflow);
        EXPECT_EQ(written.getBool(QStringLiteral("IntrusionDirectionZPlus")), !c.xInflow);
        EXPECT_EQ(written.getBool(QStringLiteral("WriteVG32")), c.writeVG32);
        EXPECT_EQ(written.getString(QStringLiteral("ResultFileName")), c.file);
    }
}

TEST_F(OpenAndClosedPorosityCmdTest, NeighbourhoodModesAndPeriodicityJoinPores)
{
    // One pair of pore voxels in a 6^3 box with the neighbourhood mode, the periodicity along z
    // and the expected numbers of pores and open pores.
    struct Case
    {
        std::vector<Voxel> pore;
        const char* mode;
        const char* periodicZ;
        int pores;
        int open;
    };
    // Voxels at z = 2 and 3 lie inside the box and touch no inflow plane, so open is 0. Layers 0
    // and 5 are the first and last: each voxel is open by itself, and periodicity joins the two
    // into one open pore.
    const Case cases[] = {
        // Sharing an edge: two pores only with faces.
        {{{2, 2, 2}, {3, 3, 2}}, "0", "0", 2, 0},
        {{{2, 2, 2}, {3, 3, 2}}, "1", "0", 1, 0},
        {{{2, 2, 2}, {3, 3, 2}}, "2", "0", 1, 0},
        // Sharing a corner: one pore only with vertices.
        {{{2, 2, 2}, {3, 3, 3}}, "1", "0", 2, 0},
        {{{2, 2, 2}, {3, 3, 3}}, "2", "0", 1, 0},
        // Across the z boundary.
        {{{1, 1, 0}, {1, 1, 5}}, "0", "0", 2, 2},
        {{{1, 1, 0}, {1, 1, 5}}, "0", "1", 1, 1},
    };
    for (const Case& c : cases) {
        // The z of the second voxel tells the groups apart in a failure message: 2 for the shared
        // edge, 3 for the corner, 5 for the boundary.
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " periodic " << c.periodicZ << " voxel "
                                        << c.pore[1][2]);
        structure(6, c.pore);
        SettingsMap result;
        ASSERT_TRUE(run({{"NeighborhoodMode", c.mode}, {"PeriodicZ", c.periodicZ}}, result));
        EXPECT_EQ(result.getInt("Pores"), c.pores);
        EXPECT_EQ(result.getInt("OpenPores"), c.open);
    }
}

TEST_F(OpenAndClosedPorosityCmdTest, WithoutFreeMaterialIDsThePoresFileFailsAfterTheResult)
{
    // IDs 1..15 all used by solids.
    std::vector<Voxel> pore = {{0, 0, 0}};
    structure(4, pore);
    // The loop spreads the IDs over the layer z = 2, for example 1 to (1, 0) and 15 to (3, 3). The
    // pore voxel at z = 0 is not touched.
    VG* vg = TS::instance().getVG();
    for (int id = 1; id < 16; ++id)
        vg->set(id % 4, (id / 4) % 4, 2, static_cast<unsigned char>(id));
    // The voxels were changed in place after structure() had gathered its statistics, so they are
    // gathered again before the run.
    vg->gatherStatistics();
    SettingsMap result;
    EXPECT_FALSE(run({{"WriteFile", "1"}}, result));
    EXPECT_EQ(m_error, "No free material ID in the geometry to write the pores to the pores tst-file.");
    // The porosity, 1 of 64 voxels or 1.5625 %, has to be in the result file despite the failed
    // run.
    EXPECT_DOUBLE_EQ(result.getDouble("Porosity"), 100.0 / 64);

    // Without pores nothing needs marking: the run succeeds and says why no file.
    structure(4, {}, 1);
    // structure() has put a new grid into TS, so the pointer from the first half must not be used
    // any more.
    vg = TS::instance().getVG();
    ConstituentMaterial solid = TS::instance().getConstituentMaterial(0);
    // With ID 0 solid as well, the box has no pore material at all. The loop below starts at 0 and
    // uses up all 16 IDs, so there is again no free one.
    solid.materialType = 1;
    TS::instance().setConstituentMaterial(0, solid);
    for (int id = 0; id < 16; ++id)
        vg->set(id % 4, (id / 4) % 4, 2, static_cast<unsigned char>(id));
    vg->gatherStatistics();
    EXPECT_TRUE(run({{"WriteFile", "1"}}, result)) << m_error.toStdString();
    EXPECT_EQ(result.getDouble("Porosity"), 0.0);
    EXPECT_TRUE(m_report.contains("No pores structure written"));
}

}  // namespace
}  // namespace tessaro
