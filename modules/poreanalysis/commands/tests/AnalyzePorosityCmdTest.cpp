/*
 * Tests the windowed porosity command end to end on small synthetic structures whose window
 * fractions can be worked out by hand. A test first puts a voxel structure into the TS singleton,
 * then passes parameter text through the shared settings store to a fresh command. On success the
 * numbers and the report page are read back from the result file, not from the command object. The
 * structure must be in place before a run and is dropped after each test.
 */
#include "modules/poreanalysis/commands/AnalyzePorosityCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace tessaro {
namespace {

class AnalyzePorosityCmdTest : public testing::ProjectTest
{
protected:
    void TearDown() override { TS::instance().deleteVG(); }

    // Calls fill once per voxel, gathers the statistics while the grid is still owned here, then
    // hands ownership to TS with a voxel length of 1e-6.
    static void structure(int nx, int ny, int nz, const std::function<int(int, int, int)>& fill)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    vg->set(x, y, z, static_cast<unsigned char>(fill(x, y, z)));
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
    }

    // Returns the error text of whichever step refuses, or an empty string on success. After a
    // refusal neither result nor m_report is written, so both keep what an earlier run left.
    QString run(const char* parameters, SettingsMap* result = nullptr)
    {
        SettingsMap& current = SettingsStore::instance().current;
        current.clear();
        current.setPrefix("Lacuvar:AnalyzePorosity");
        EXPECT_TRUE(current.readString(QStringLiteral("FileName local.tsr\n") + QLatin1String(parameters)));
        current.resetPrefix();
        AnalyzePorosityCmd cmd;
        if (!cmd.prepare(false) || !cmd.execute())
            return cmd.getErrorMessage();
        ResultInfo info(project + "/local.tsr");
        if (result)
            *result = info.getResultMap();
        m_report = info.getInfoPage();
        return QString();
    }

    QString m_report;
};

TEST_F(AnalyzePorosityCmdTest, WindowsOfAHalfPoreSlabGiveTheirFractions)
{
    // x < 4 pore (ID 0), else solid, in 8 x 4 x 4: windows of 4^3 at x0 = 0, 2, 4.
    structure(8, 4, 4, [](int x, int, int) { return x < 4 ? 0 : 1; });
    SettingsMap result;
    ASSERT_EQ(run("DimensionX 4\nDimensionY 4\nDimensionZ 4\nShiftX 2\nShiftY 1\nShiftZ 1\nBinSize 0.3\n", &result),
              QString());
    // Along x (8 - 4) / 2 + 1 = 3 windows fit, along y and z one each; their pore fractions are 1,
    // 0.5 and 0.
    EXPECT_EQ(result.getInt("Number"), 3);
    EXPECT_DOUBLE_EQ(result.getDouble("MeanValue"), 0.5);
    EXPECT_DOUBLE_EQ(result.getDouble("Minimum"), 0.0);
    EXPECT_DOUBLE_EQ(result.getDouble("Maximum"), 1.0);
    EXPECT_NEAR(result.getDouble("StandardDeviation"), std::sqrt((0.25 + 0.0 + 0.25) / 3.0), 1e-9);
    // Four bins of 0.3; the last row is cut at 1 and holds the full window.
    EXPECT_TRUE(m_report.contains("0.9</td>")) << m_report.toStdString();
    EXPECT_TRUE(m_report.contains(">1</td>"));

    // One window of the whole structure.
    ASSERT_EQ(run("DimensionX 8\nDimensionY 4\nDimensionZ 4\nShiftX 1\nShiftY 1\nShiftZ 1\nBinSize 0.5\n", &result),
              QString());
    EXPECT_EQ(result.getInt("Number"), 1);
    EXPECT_EQ(result.getDouble("StandardDeviation"), 0.0);
    EXPECT_EQ(result.getDouble("Minimum"), 0.5);
}

TEST_F(AnalyzePorosityCmdTest, CountsFullPoreWindowsInTheLastBin)
{
    // Porosity 1 with BinSize 0.5 falls at index 2 of two bins and must be kept in the last one.
    structure(4, 4, 4, [](int, int, int) { return 0; });
    SettingsMap result;
    ASSERT_EQ(run("DimensionX 2\nDimensionY 2\nDimensionZ 2\nShiftX 2\nShiftY 2\nShiftZ 2\nBinSize 0.5\n", &result),
              QString());
    // (4 - 2) / 2 + 1 = 2 windows per axis, so 2 x 2 x 2 = 8.
    EXPECT_EQ(result.getInt("Number"), 8);
    EXPECT_DOUBLE_EQ(result.getDouble("Minimum"), 1.0);
    // The header is followed directly by the 0.5 to 1 row, so the empty bin from 0 to 0.5 must get
    // no row of its own.
    EXPECT_TRUE(m_report.contains("<tr>\n<td>Min</td>\n<td>Max</td>\n<td>No</td>\n</tr>\n"
                                  "<tr>\n<td>0.5</td>\n<td>1</td>\n<td>8</td>\n</tr>\n</tbody>"))
        << m_report.toStdString();
}

TEST_F(AnalyzePorosityCmdTest, RefusesParametersWithoutWindows)
{
    structure(4, 4, 4, [](int, int, int) { return 0; });
    // Each entry breaks one rule and keeps the other values valid, so the text tells which check
    // refused.
    const struct
    {
        const char* parameters;
        const char* error;
    } cases[] = {
        {"DimensionX 0\nDimensionY 2\nDimensionZ 2\nShiftX 1\nShiftY 1\nShiftZ 1\nBinSize 0.1\n",
         "Window sizes and shifts must be at least 1 voxel."},
        {"DimensionX 2\nDimensionY 2\nDimensionZ 2\nShiftX 1\nShiftY 0\nShiftZ 1\nBinSize 0.1\n",
         "Window sizes and shifts must be at least 1 voxel."},
        {"DimensionX 2\nDimensionY 2\nDimensionZ 2\nShiftX 1\nShiftY 1\nShiftZ 1\nBinSize 0\n",
         "The 'BinSize' must be greater than 0."},
        {"DimensionX 2\nDimensionY 2\nDimensionZ 5\nShiftX 1\nShiftY 1\nShiftZ 1\nBinSize 0.1\n",
         "The window is larger than the structure along Z."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.parameters), QString::fromLatin1(c.error)) << c.parameters;
    // The parameters below suit the 4 x 4 x 4 box, so only the absent structure can cause this
    // refusal.
    TS::instance().deleteVG();
    EXPECT_EQ(run("DimensionX 2\nDimensionY 2\nDimensionZ 2\nShiftX 1\nShiftY 1\nShiftZ 1\nBinSize 0.1\n"),
              "No structure created yet.");
}

}  // namespace
}  // namespace tessaro
