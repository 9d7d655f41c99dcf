/*
 * Checks the numbers and texts shown to a user before a run: Reynolds numbers, memory and disk
 * estimates in readable units, and the share of pore lines that stay open across the periodic
 * boundary. The text functions scale a value and its free space together, format them with
 * htmlTable and report through a flag whether there is enough. Expected texts are therefore built
 * with htmlTable too, whose exact markup is pinned once in a test of its own. The last two tests
 * change the shared Config mode and the shared structure in TS.
 */
#include "solverrun/solvers/SolverEstimates.h"
#include "solverrun/solvers/Solver.h"

#include "app/core/TS.h"
#include "core/startup/Config.h"
#include "core/TSUtilityLib/Logger.h"
#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

TEST(SolverEstimates, ReynoldsHelpers)
{
    // The last argument is the length and is handed back unchanged: 1.2 * 1e-5 * 0.01 / 1.8e-5 =
    // 0.00667.
    const auto [re, length] = reynoldsByLength(1.2, 1e-5, 1.8e-5, 0.01);
    EXPECT_NEAR(re, 0.00667, 5e-6);
    EXPECT_DOUBLE_EQ(length, 0.01);
    // The length is the square root of the permeability: sqrt(1e-10) = 1e-5.
    const auto [reK, lengthK] = reynoldsByPermeability(1.2, 0.01, 1.8e-5, 1e-10);
    EXPECT_DOUBLE_EQ(lengthK, 1e-5);
    EXPECT_NEAR(reK, 1e-5 * 1.2 * 0.01 / 1.8e-5, 1e-15);
}

TEST(SolverEstimates, UnitScaling)
{
    struct Case
    {
        double value;
        const char* unit;
        double companion;
        double scaled;
        const char* scaledUnit;
        double scaledCompanion;
    };
    // A value of 1024 or more moves up a unit, and the companion ends in the same unit as the
    // value. In the first row 2500000 KB passes MB and ends as 2.38 GB. In the third, 2048 MB
    // becomes 2 GB, and the companion, given in KB, is divided by 1024 * 1024. The row with 1000
    // KB stays below the step and keeps both numbers.
    const Case cases[] = {
        {2500000, "KB", 16000000, 2500000.0 / 1048576, "GB", 16000000.0 / 1048576},
        // The companion is free space in KB whatever the estimate's unit.
        {512, "MB", 1048576, 512, "MB", 1024},
        {2048, "MB", 1000000, 2, "GB", 1000000.0 / 1048576},
        {1000, "KB", 5, 1000, "KB", 5},
        {2048, "bytes", 4096, 2, "MB", 4},
    };
    for (const Case& c : cases) {
        // scaleEstimateUnit changes its three arguments in place, so it gets copies and the table
        // row stays intact for the comparison.
        double value = c.value;
        double companion = c.companion;
        QString unit = QString::fromLatin1(c.unit);
        scaleEstimateUnit(value, unit, companion);
        EXPECT_DOUBLE_EQ(value, c.scaled) << c.value;
        EXPECT_EQ(unit, QString::fromLatin1(c.scaledUnit));
        EXPECT_DOUBLE_EQ(companion, c.scaledCompanion);
    }
}

TEST(SolverEstimates, HtmlTableFillsRowsAndStopsAtTheEndOfTheCells)
{
    // Three cells in a 2 x 2 table: the fourth cell is still written, but empty, so each row keeps
    // its full number of columns.
    EXPECT_EQ(htmlTable(2, 2, {"a", "b", "c"}),
              QStringLiteral("<table style=\"text-align: left; width: 100%;\" border=\"0\" cellpadding=\"5\" "
                             "cellspacing=\"0\">\n<tbody>\n<tr>\n<td>a</td>\n<td align=right>b</td>\n</tr>\n"
                             "<tr>\n<td>c</td>\n<td align=right></td>\n</tr>\n</tbody>\n</table>\n"));
}

TEST(SolverEstimates, EstimateTexts)
{
    bool sufficient = false;
    QString text = memoryEstimateText(2500000, "KB", 16000000, sufficient);
    EXPECT_TRUE(sufficient);
    EXPECT_EQ(text, "<b>Memory:</b>" + htmlTable(2, 2, {"Estimate", "2.38 GB", "Available", "15.26 GB"}));

    // 512 MB stays in MB, so the 100 KB free are shown as 100 / 1024 = 0.10 MB.
    text = memoryEstimateText(512, "MB", 100, sufficient);
    EXPECT_FALSE(sufficient);
    EXPECT_EQ(text, "<b>Memory:</b>" + htmlTable(2, 2, {"Estimate", "512.00 MB", "Available", "0.10 MB"}));
    // 2 GB needed with under 1 GB free is short.
    text = memoryEstimateText(2048, "MB", 1000000, sufficient);
    EXPECT_FALSE(sufficient);
    EXPECT_EQ(text, "<b>Memory:</b>" + htmlTable(2, 2, {"Estimate", "2.00 GB", "Available", "0.95 GB"}));

    // Memory short and the disk space unknown: not sufficient, and the text says so;
    // with room on the disk the estimate counts as sufficient.
    text = memoryAndDiskEstimateText(4096, "KB", 10, "KB", 1024, 0, "/data", sufficient);
    EXPECT_FALSE(sufficient);
    EXPECT_TRUE(text.endsWith(htmlTable(1, 2, {"Estimate", "10.00 KB"})
                              + "The disk space in /data cannot be determined!"));
    text = memoryAndDiskEstimateText(4096, "KB", 10, "KB", 1024, 2048, "/data", sufficient);
    EXPECT_TRUE(sufficient);
    EXPECT_TRUE(text.endsWith("<br><br><b>Disk-Space:</b>"
                              + htmlTable(2, 2, {"Estimate", "10.00 KB", "Available", "2048.00 KB"})));

    // The table's unit follows the solver's 2048 KB, which becomes 2.00 MB, so the 4096 KB free
    // appear as 4.00 MB. The post-processing row is scaled on its own and stays at 100.00 KB.
    text = solverAndPostProcessingEstimateText(2048, "KB", 100, "KB", 1, "KB", 4096, 10, "/d", sufficient);
    EXPECT_TRUE(sufficient);
    EXPECT_TRUE(text.startsWith("<b>Memory:</b>" + htmlTable(3, 2, {"Solver Estimate", "2.00 MB",
                                                                    "Post-Processing Estimate", "100.00 KB",
                                                                    "Available", "4.00 MB"})));
}

// Collects logged text for as long as the object lives. The constructor registers the object
// itself as a callback, so the destructor must remove it, or the log would later call a destroyed
// object.
class Capture : public ILogCall
{
public:
    Capture() : m_id(addLogCallback(this)) { setLogCallbacksEnabled(true); }
    ~Capture()
    {
        removeLogCallback(m_id);
        setLogCallbacksEnabled(false);
    }
    void call(const char* text) override { text_ += QString::fromUtf8(text); }
    QString text_;

private:
    int m_id;
};

TEST(SolverEstimates, BoxWithoutUserIsAConsoleBlock)
{
    Config::instance().setMode(false, false);
    Capture capture;
    // 1e15 KB is close to a billion GB, more than any machine has free, so the estimate is short
    // wherever the test runs.
    showMemoryEstimate(1e15, "KB");
    EXPECT_TRUE(capture.text_.contains("** Critical **")) << capture.text_.toStdString();
    EXPECT_TRUE(capture.text_.contains("Memory"));
}

TEST(SolverChecks, PeriodicPoreFraction)
{
    // 10 lines along x in a 4 x 5 x 2 grid: 3 open at both ends (30 %).
    auto vg = std::make_unique<VG>();
    vg->resize(4, 5, 2);
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 4; ++x)
                vg->set(x, y, z, 1);
    // The first two lines are open at both ends with ID 0. The line at y = 2 has ID 2 at one end
    // and 0 at the other, and counts because both IDs are in the pore set. The line at y = 4 is
    // open at one end only and does not count, which leaves 3 of 10.
    vg->set(0, 0, 0, 0), vg->set(3, 0, 0, 0);
    vg->set(0, 1, 0, 0), vg->set(3, 1, 0, 0);
    vg->set(0, 2, 1, 2), vg->set(3, 2, 1, 0);
    vg->set(0, 4, 1, 0);
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);

    double fraction = -1;
    EXPECT_FALSE(Solver::periodicPoreFraction(0, {0, 2}, fraction));
    EXPECT_DOUBLE_EQ(fraction, 0.3);
    // Along z there are 4 * 5 = 20 lines. Seven of them had a voxel changed above at one end, so
    // 13 still have material 1 at both ends.
    EXPECT_TRUE(Solver::periodicPoreFraction(2, {1}, fraction));
    EXPECT_DOUBLE_EQ(fraction, 13.0 / 20.0);
}

}  // namespace
}  // namespace tessaro
