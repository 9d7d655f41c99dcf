/*
 * Checks the colouring of a structure from its bottom or top face on grids one voxel wide, written
 * as strings of digits, so that a whole case reads as text before and after. Also checks which
 * settings the command refuses.
 */
#include "modules/diffusion/commands/FillCmd.h"

#include "app/core/TS.h"
#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro {
namespace {

// One column per case, bottom (z = 0) first: digits are material IDs.
VG column(const std::string& ids)
{
    // Material IDs here are single digits, as the character is turned into its ID by subtracting
    // '0'.
    VG grid;
    grid.resize(1, 1, int(ids.size()));
    for (std::size_t z = 0; z < ids.size(); ++z)
        grid.set(0, 0, int(z), static_cast<unsigned char>(ids[z] - '0'));
    grid.gatherStatistics();
    return grid;
}

std::string text(const VG& grid)
{
    std::string ids;
    for (int z = 0; z < grid.nz(); ++z)
        ids += char('0' + grid.get(0, 0, z));
    return ids;
}

TEST(FillCmdTest, FillsFromTheFaceThroughTheFirstSolidRun)
{
    // The colour is added to the old ID. From the bottom, 0011 becomes 4455 with colour 4, and the
    // voxels behind the first solid run keep their IDs. A column without solid is left alone, and
    // one that starts with solid has no pores to colour, so 2000 becomes 6000.
    const struct
    {
        const char* before;
        bool fromTop;
        const char* after;
    } cases[] = {
        {"0011000100", false, "4455000100"},
        {"0011000100", true, "0011000544"},
        {"1100", true, "5544"},
        {"0000", false, "0000"},
        {"2000", false, "6000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        VG grid = column(c.before);
        FillCmd::fill(grid, 4, c.fromTop);
        EXPECT_EQ(text(grid), c.after);
        // The counts follow the edits.
        VG recount(grid);
        recount.gatherStatistics();
        for (int id = 0; id < 16; ++id)
            EXPECT_EQ(grid.voxelCount(id), recount.voxelCount(id)) << id;
    }
}

TEST(FillCmdTest, RefusesNoStructureAndColoursOutsideTheMaterialIDs)
{
    TS::instance().deleteVG();
    FillCmd cmd;
    EXPECT_FALSE(cmd.checkPreconditions());
    EXPECT_EQ(cmd.getErrorMessage(), "No geometry created yet.");
    // The values just outside the range 0 to 15.
    for (int color : {-1, 16}) {
        cmd.color = color;
        EXPECT_FALSE(cmd.checkParameters()) << color;
    }
    cmd.color = 15;
    EXPECT_TRUE(cmd.checkParameters());
}

}  // namespace
}  // namespace tessaro
