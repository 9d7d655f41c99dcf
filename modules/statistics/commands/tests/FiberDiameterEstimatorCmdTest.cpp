/*
 * Builds small voxel structures with fibres of known diameter, runs the diameter command on them
 * and compares the averages, bins and plot it writes with what the geometry gives. The fixture
 * puts the structure and its two materials into the TS singleton, which the command works on, and
 * reads the results back from the file in the project folder. The report and the reading of old
 * settings blocks are tested directly on the command, without a structure. TS outlives a test, so
 * the fixture deletes the structure after each one.
 */
#include "modules/statistics/commands/FiberDiameterEstimatorCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "structure/grid/VG.h"

#include <cmath>
#include <memory>
#include <vector>

namespace tessaro {
namespace {

// With voxels of one micrometre a diameter in voxels reads directly as micrometres: 8 voxels are
// 8e-6 m.
constexpr double kDiameterVoxelLength = 1e-6;

class FiberDiameterEstimatorCmdTest : public testing::ProjectTest
{
protected:
    void TearDown() override
    {
        TS::instance().deleteVG();
        ProjectTest::TearDown();
    }

    // Straight fibres of material 1 along x: (diameter, y centre, z centre).
    static void fibres(int nx, int ny, int nz, const std::vector<std::array<double, 3>>& list)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    for (const auto& f : list) {
                        // A voxel belongs to a fibre when its centre, half a voxel from its
                        // corner, lies within the radius. For diameter 8 about y = 10, the row
                        // next to the axis runs from y = 6 to 13, 8 voxels: y = 6 is 3.5 away in
                        // y, y = 5 already 4.5.
                        const double dy = y + 0.5 - f[1], dz = z + 0.5 - f[2];
                        if (dy * dy + dz * dz <= f[0] * f[0] / 4)
                            vg->set(x, y, z, 1);
                    }
        // Gathered after the last voxel is set, so that the statistics describe the finished grid
        // when TS takes it over.
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), kDiameterVoxelLength);
        solidAndPore();
    }

    static void solidAndPore()
    {
        ConstituentMaterial pore, solid;
        pore.setPore();
        solid.makeSolid(QStringLiteral("PET"));
        TS::instance().setConstituentMaterial(0, pore);
        TS::instance().setConstituentMaterial(1, solid);
    }

    // The values come back from the written file, so a value lost in saving fails the test too.
    // The expectations do not stop the helper: after a refusal the message is printed and the map
    // is still read.
    SettingsMap runCmd(FiberDiameterEstimatorCmd& cmd)
    {
        cmd.setResultFileName("diameter.tsr");
        EXPECT_TRUE(cmd.checkPreconditions());
        EXPECT_TRUE(cmd.checkParameters()) << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
        return ResultInfo(project + "/diameter.tsr").getResultMap();
    }
};

TEST_F(FiberDiameterEstimatorCmdTest, EightMicronFibresGiveTheirDiameter)
{
    fibres(8, 40, 40, {{8, 10, 10}, {8, 30, 10}, {8, 10, 30}, {8, 30, 30}});
    FiberDiameterEstimatorCmd cmd;
    SettingsMap r = runCmd(cmd);
    EXPECT_NEAR(r.getDouble("AverageDiameter"), 8e-6, 0.1 * 8e-6);
    EXPECT_EQ(r.getUnit("AverageDiameter"), "m");
    const std::vector<double> fraction = r.getDoubleVector("FiberDiameterVolumeFraction");
    // The bins share out the whole fibre volume, so the fractions add up to 1, not to 100.
    double total = 0;
    for (double v : fraction)
        total += v;
    EXPECT_NEAR(total, 1.0, 1e-6);
}

// Pore channels of 8 voxels in a solid block: with the pore selected they are
// the fibres; the plot shows the bins at their centres.
TEST_F(FiberDiameterEstimatorCmdTest, PoreSelectionMeasuresThePoreChannelsAndPlotsTheBins)
{
    fibres(8, 40, 40, {{8, 10, 10}, {8, 30, 10}, {8, 10, 30}, {8, 30, 30}});
    VG& vg = *TS::instance().getVG();
    // Swaps the two IDs: the cylinders turn from 1 to 0, the block around them from 0 to 1. The
    // statistics gathered in fibres() no longer fit after that, hence the second gathering.
    for (int z = 0; z < vg.nz(); ++z)
        for (int y = 0; y < vg.ny(); ++y)
            for (int x = 0; x < vg.nx(); ++x)
                vg.set(x, y, z, vg.get(x, y, z) == 0 ? 1 : 0);
    vg.gatherStatistics();
    FiberDiameterEstimatorCmd cmd;
    // The default selection is the solid, which would measure the block around the channels.
    cmd.selection().analyzeMode = QStringLiteral("Pore");
    SettingsMap r = runCmd(cmd);
    EXPECT_NEAR(r.getDouble("AverageDiameter"), 8e-6, 0.1 * 8e-6);

    SettingsMap plots = ResultInfo(project + "/diameter.tsr").getPostProcessingMap();
    EXPECT_EQ(plots.getString("Plots:NumberOfPlots"), "1");
    EXPECT_EQ(plots.getString("Plots:Plot1:PlotTitle"), "Fiber Diameter");
    EXPECT_EQ(plots.getString("Plots:Plot1:YAxisLabel"), "Volume Fraction");
    EXPECT_EQ(plots.getString("Plots:Plot1:YAxisUnit"), "%");
    EXPECT_EQ(plots.getString("Plots:Plot1:Graph1:DrawStyle"), "Bars");
    const std::vector<double> lower = r.getDoubleVector("MinFiberDiameter");
    const std::vector<double> upper = r.getDoubleVector("MaxFiberDiameter");
    const std::vector<double> x = plots.getDoubleVector("Plots:Plot1:Graph1:XValues");
    ASSERT_EQ(x.size(), lower.size());
    // An empty histogram would skip the loop below and pass without testing a single bin.
    ASSERT_FALSE(x.empty());
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(x[i], (lower[i] + upper[i]) / 2, 1e-15) << i;
    EXPECT_EQ(plots.getDoubleVector("Plots:Plot1:Graph1:YValues"), r.getDoubleVector("FiberDiameterVolumeFraction"));
}

TEST_F(FiberDiameterEstimatorCmdTest, MixedFibresShowBothModes)
{
    // The cross-sections are 2 * pi * 9, about 57 voxels, and 2 * pi * 36, about 226, so the thin
    // fibres hold some 0.2 of the volume and the thick ones 0.8. The limits 0.1 and 0.5 below
    // leave room for voxel effects.
    fibres(6, 48, 48, {{6, 10, 10}, {6, 36, 10}, {12, 12, 34}, {12, 36, 34}});
    FiberDiameterEstimatorCmd cmd;
    SettingsMap r = runCmd(cmd);
    const std::vector<double> lower = r.getDoubleVector("MinFiberDiameter");
    const std::vector<double> upper = r.getDoubleVector("MaxFiberDiameter");
    const std::vector<double> fraction = r.getDoubleVector("FiberDiameterVolumeFraction");
    ASSERT_EQ(lower.size(), fraction.size());
    // Volume near 6 and near 12 micrometres, little in between.
    double small = 0, large = 0, between = 0;
    for (std::size_t i = 0; i < fraction.size(); ++i) {
        // Each bin goes by its centre into one of three sums. The conditional below yields the
        // variable itself, so += adds to the chosen sum.
        const double c = (lower[i] + upper[i]) / 2;
        (c < 7.5e-6 ? small : c > 10.5e-6 ? large : between) += fraction[i];
    }
    EXPECT_GT(small, 0.1);
    EXPECT_GT(large, 0.5);
    EXPECT_LT(between, std::min(small, large));
    // An ideal split of 0.2 and 0.8 between 6 and 12 micrometres deviates by 6 * sqrt(0.16) = 2.4,
    // so 1 is a loose lower limit.
    EXPECT_GT(r.getDouble("StandardDeviation"), 1e-6);
}

TEST_F(FiberDiameterEstimatorCmdTest, ReportWeighsTheBinsAsTheyStand)
{
    // writeReport() works from the three bin vectors in the map and puts the average and the
    // deviation back into the same map, which is why they are read from it after the call.
    FiberDiameterEstimatorCmd cmd;
    SettingsMap one;
    one.put("MinFiberDiameter", std::vector<double>{2e-6});
    one.put("MaxFiberDiameter", std::vector<double>{4e-6});
    one.put("FiberDiameterVolumeFraction", std::vector<double>{1.0});
    const QString page = cmd.writeReport(one);
    EXPECT_DOUBLE_EQ(one.getDouble("AverageDiameter"), 3e-6);
    EXPECT_DOUBLE_EQ(one.getDouble("StandardDeviation"), 0.0);
    EXPECT_TRUE(page.startsWith("<h2>Average diameter: 3e-06 m</h2><h2>Standard deviation: 0 m</h2><p>\n"));

    // Without bins both values must come out as 0, not as the NaN that a division by an empty
    // total would give.
    SettingsMap empty;
    empty.put("MinFiberDiameter", std::vector<double>{});
    empty.put("MaxFiberDiameter", std::vector<double>{});
    empty.put("FiberDiameterVolumeFraction", std::vector<double>{});
    const QString emptyPage = cmd.writeReport(empty);
    EXPECT_DOUBLE_EQ(empty.getDouble("AverageDiameter"), 0.0);
    EXPECT_DOUBLE_EQ(empty.getDouble("StandardDeviation"), 0.0);
    EXPECT_EQ(emptyPage.count("<tr>"), 1) << "the header row only";
    EXPECT_TRUE(emptyPage.contains("<td>Min. Diameter [m]</td>\n<td>Max. Diameter [m]</td>\n"
                                   "<td>Volume Fraction [%]</td>\n"));

    // Two bins, half and a quarter: the fractions are not renormalised.
    SettingsMap two;
    two.put("MinFiberDiameter", std::vector<double>{0.0, 2.0});
    two.put("MaxFiberDiameter", std::vector<double>{2.0, 4.0});
    two.put("FiberDiameterVolumeFraction", std::vector<double>{0.5, 0.25});
    const QString twoPage = cmd.writeReport(two);
    // The centres 1 and 3 give 0.5 * 1 + 0.25 * 3 = 1.25; divided by the total of 0.75 it would be
    // 1.67. The deviation below weighs the squared distances 0.25^2 = 0.0625 and 1.75^2 = 3.0625
    // with the same raw fractions.
    EXPECT_DOUBLE_EQ(two.getDouble("AverageDiameter"), 0.5 + 0.75);
    EXPECT_EQ(twoPage.count("<tr>"), 3);
    EXPECT_TRUE(twoPage.contains("<td>2</td>\n<td>4</td>\n<td>25</td>\n")) << "fractions in percent";
    EXPECT_TRUE(twoPage.endsWith("</table>\n</p>\n"));
    // Numbers travel with 10 significant digits.
    EXPECT_NEAR(two.getDouble("StandardDeviation"), std::sqrt(0.0625 * 0.5 + 3.0625 * 0.25), 1e-9);
}

TEST_F(FiberDiameterEstimatorCmdTest, MaterialNotFoundOrAlone)
{
    // The first pass leaves the grid without material 1, the second fills it with nothing else.
    // Both call run() without the two checks before it, so the refusal has to come from the run
    // itself.
    for (const bool alone : {false, true}) {
        auto vg = std::make_unique<VG>();
        vg->resize(4, 4, 4);
        if (alone)
            for (int z = 0; z < 4; ++z)
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 4; ++x)
                        vg->set(x, y, z, 1);
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), kDiameterVoxelLength);
        solidAndPore();
        FiberDiameterEstimatorCmd cmd;
        cmd.setResultFileName("diameter.tsr");
        EXPECT_FALSE(cmd.run());
        EXPECT_EQ(cmd.getErrorMessage(), alone ? "The current structure contains only the 'Material to Analyze'."
                                               : "'Material to Analyze' not found in the current structure.");
    }
    // Without a structure the refusal comes one step earlier, from checkPreconditions().
    TS::instance().deleteVG();
    FiberDiameterEstimatorCmd none;
    EXPECT_FALSE(none.checkPreconditions());
    EXPECT_EQ(none.getErrorMessage(), "You need a structure in memory to do this.");
}

TEST_F(FiberDiameterEstimatorCmdTest, OldBlocksKeepTheCurrentSelection)
{
    SettingsMap map;
    ASSERT_TRUE(map.readString("ResultFileName d.tsr\nAnalyzeMode Pore\n"));
    for (const int release : {int(Release2014), int(Release2015)}) {
        FiberDiameterEstimatorCmd cmd;
        // The release has to be set before reading, because readParameters() goes by it: for 2014
        // the AnalyzeMode in the map is ignored and 'Solid' stays, for 2015 'Pore' is taken.
        cmd.setRelease(release);
        ASSERT_TRUE(cmd.readParameters(map));
        EXPECT_EQ(cmd.getResultFileName(), "d.tsr");
        EXPECT_EQ(cmd.selection().analyzeMode, release == Release2014 ? "Solid" : "Pore") << release;
    }
}

}  // namespace
}  // namespace tessaro
