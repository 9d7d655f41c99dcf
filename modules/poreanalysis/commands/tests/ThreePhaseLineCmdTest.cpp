/*
 * Checks how ThreePhaseLineCmd counts the voxel edges where three material IDs meet, and how it
 * turns that count into a length and a report. The counting tests pass a grid directly to the
 * static countEdges, while the fixture test goes through the shared TS and SettingsStore
 * instances, then prepare, execute and the result file. The last test needs neither and covers the
 * parameter key words of several releases.
 */
#include "modules/poreanalysis/commands/ThreePhaseLineCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

namespace tessaro {
namespace {

// Three quadrants meeting along the line x = y = 3 of an 6 x 6 x nz box:
// ID 4 at x < 3, ID 7 at x >= 3, y < 3, ID 9 at x >= 3, y >= 3.
VG threeMaterials(int nz)
{
    // The four voxels around the z-edge at (3, 3) are (2, 2) and (2, 3) with ID 4, (3, 2) with ID
    // 7 and (3, 3) with ID 9, so all three IDs touch there. Each z layer adds one such edge.
    VG vg;
    vg.resize(6, 6, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                vg.set(x, y, z, x < 3 ? 4 : (y < 3 ? 7 : 9));
    return vg;
}

TEST(ThreePhaseLineCmdCountTest, ThreeMaterialsAlongZGiveNzEdgesInAnyOrder)
{
    const VG vg = threeMaterials(5);
    std::array<int, 3> ids{4, 7, 9};
    // next_permutation reaches all six orders only when it starts from the sorted one, so the sort
    // must stay if the IDs are changed.
    std::sort(ids.begin(), ids.end());
    do {
        EXPECT_EQ(ThreePhaseLineCmd::countEdges(vg, ids), (std::array<std::int32_t, 3>{0, 0, 5}));
    } while (std::next_permutation(ids.begin(), ids.end()));
    // Two of the three only: the lines between them do not count.
    EXPECT_EQ(ThreePhaseLineCmd::countEdges(vg, {4, 7, 2}), (std::array<std::int32_t, 3>{0, 0, 0}));
    // One voxel thin along y: no x- or z-edges; with equal IDs every
    // interior y-edge (3 x 3 of a 4 x 1 x 4 box) counts.
    VG thin;
    // No voxel is set after the resize; the expected count relies on the new grid holding ID 0
    // throughout.
    thin.resize(4, 1, 4);
    EXPECT_EQ(ThreePhaseLineCmd::countEdges(thin, {0, 0, 0}), (std::array<std::int32_t, 3>{0, 9, 0}));
}

class ThreePhaseLineCmdTest : public testing::ProjectTest
{
protected:
    // TS is a single instance that outlives the test, so its structure would otherwise still be
    // there for the next one.
    void TearDown() override { TS::instance().deleteVG(); }
};

TEST_F(ThreePhaseLineCmdTest, ReportsTheContactLineLength)
{
    // Seven layers with a voxel length of 2e-6 give 7 * 2e-6 = 1.4e-5 m, the length expected in
    // both the map and the report.
    TS::instance().setVG(std::make_unique<VG>(threeMaterials(7)), 2e-6);
    SettingsMap& current = SettingsStore::instance().current;
    current.clear();
    // The prefix places the following keys under the command's name. It is reset before the
    // command runs, so that later accesses to the store are not shifted.
    current.setPrefix("Lacuvar:ThreePhaseLine");
    current.put("ResultFileName", QStringLiteral("line.tsr"));
    current.put("MaterialID1", 9);
    current.put("MaterialID2", 4);
    current.put("MaterialID3", 7);
    current.resetPrefix();
    ThreePhaseLineCmd cmd;
    ASSERT_TRUE(cmd.prepare(false)) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.execute()) << cmd.getErrorMessage().toStdString();
    ResultInfo info(project + "/line.tsr");
    EXPECT_DOUBLE_EQ(info.getResultMap().getDouble("Length"), 7 * 2e-6);
    EXPECT_EQ(info.getInfoPage().trimmed(),
              "Number of voxel edges in x-direction: 0<br>\nNumber of voxel edges in y-direction: 0<br>\n"
              "Number of voxel edges in z-direction: 7<br><br>\nTotal length of three phase contact edges 1.4e-05 m<br>");

    // Only the structure is removed. The settings are not cleared here, so the second command
    // differs from the first in having nothing to work on.
    TS::instance().deleteVG();
    // Any state passes the precondition check; the run itself refuses.
    ThreePhaseLineCmd none;
    EXPECT_TRUE(none.checkPreconditions());
    ASSERT_TRUE(none.prepare(false)) << none.getErrorMessage().toStdString();
    EXPECT_FALSE(none.execute());
    EXPECT_EQ(none.getErrorMessage(), "No structure created yet.");
}

TEST(ThreePhaseLineCmdParametersTest, OlderReleasesReadTheirKeyWords)
{
    SettingsMap map;
    ASSERT_TRUE(map.readString("Color1 1\nColor2 2\nColor3 3\nMaterial1 4\nMaterial2 5\nMaterial3 6\n"
                               "MaterialID1 7\nMaterialID2 8\nMaterialID3 9\n"
                               "FileName old.tsr\nResultFileName new.tsr\n"));
    // The map holds all three sets of key words at once with different values, so the number read
    // tells which set was used: 1 is Color1, 4 is Material1 and 7 is MaterialID1. The file name
    // changes its key one step later, between Release2014 and Release2015. Writing uses the same
    // keys for each release.
    const struct
    {
        int release;
        int first;
        const char* file;
    } cases[] = {{Release2013, 1, "old.tsr"}, {Release2014, 4, "old.tsr"}, {Release2015, 7, "new.tsr"},
                 {Release2017, 7, "new.tsr"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release);
        ThreePhaseLineCmd cmd;
        cmd.setRelease(c.release);
        ASSERT_TRUE(cmd.readParameters(map));
        SettingsMap written;
        cmd.writeParameters(written);
        EXPECT_EQ(written.getInt("MaterialID1"), c.first);
        EXPECT_EQ(written.getInt("MaterialID3"), c.first + 2);
        EXPECT_EQ(written.getString("ResultFileName"), c.file);
    }
}

}  // namespace
}  // namespace tessaro
