/*
 * Checks how convergence curves and layer profiles get from key files into the "Plots" block of a
 * settings map. Each test writes small key files into the test folder, lets PlotData or PlotGroup
 * read them, and compares the map after writePlots. Covered are the exact text of a plot,
 * numbering across both classes, the fallback for units, and files that yield no plot.
 */
#include "core/results/plots/PlotData.h"
#include "core/results/plots/PlotGroup.h"

#include "core/settings/SettingsMap.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::testDir;
using tessaro::testing::writeFile;

QString keyFile(const std::string& name, const std::string& text)
{
    const fs::path path = testDir() / name;
    writeFile(path, text);
    return QString::fromStdString(path.string());
}

QString missingFile()
{
    return QString::fromStdString((testDir() / "missing.txt").string());
}

TEST(PlotGroupTest, WritesOneLayerPlotPerFileInTheStandardForm)
{
    const QString file = keyFile("layers.txt", "LayeredPressureValues 3.5,2,0.25\n");
    PlotGroup group({file}, {"Layered Pressure Z-Direction"}, "LayeredPressureValues", "Pressure", "Pa");
    SettingsMap map;
    group.writePlots(map);
    // Comparing the whole text fixes the order of the keys as well as their values. The plot count
    // comes first although its final value is written last, because begin puts the key before any
    // plot.
    EXPECT_EQ(map.toText(false, false),
              "Plots:NumberOfPlots 1\n"
              "Plots:Plot1:PlotGroup Pressure\n"
              "Plots:Plot1:PlotTitle Layered Pressure Z-Direction\n"
              "Plots:Plot1:XAxisLabel Layers\n"
              "Plots:Plot1:YAxisLabel Pressure\n"
              "Plots:Plot1:XAxisUnit 1\n"
              "Plots:Plot1:YAxisUnit Pa\n"
              "Plots:Plot1:XAxisRange Auto\n"
              "Plots:Plot1:YAxisRange Auto\n"
              "Plots:Plot1:XAxisMinValue 0\n"
              "Plots:Plot1:XAxisMaxValue 1\n"
              "Plots:Plot1:YAxisMinValue 0\n"
              "Plots:Plot1:YAxisMaxValue 1\n"
              "Plots:Plot1:NumberOfGraphs 1\n"
              "Plots:Plot1:Graph1:DrawStyle Lines\n"
              "Plots:Plot1:Graph1:GraphTitle None\n"
              "Plots:Plot1:Graph1:XValues 1,2,3\n"
              "Plots:Plot1:Graph1:YValues 3.5,2,0.25\n")
        << map.toText(false, false).toStdString();
}

TEST(PlotDataTest, ConvergencePlotsContinueTheNumbersAlreadyInTheMap)
{
    // One file serves both classes, as each looks only for its own keys.
    const QString file = keyFile("conv.txt",
                                 "ConvergenceNames Iterations,Residual\nConvergenceUnits 1,K\n"
                                 "ConvergenceSteps 1,2\nConvergenceValues 0.5,0.01\nLayeredValues 4,5\n");
    SettingsMap map;
    // Just the count is set, without plots 1 to 3, since numbering relies on this entry alone. The
    // layer plot becomes 4 and raises the count to 4, from which the convergence plot gets number
    // 5.
    map.put("Plots:NumberOfPlots", 3);
    PlotGroup({file}, {"Layered"}, "LayeredValues", "Temperature", "K").writePlots(map);
    PlotData({file}, {"Convergence Z-Direction"}).writePlots(map);

    EXPECT_EQ(map.getInt("Plots:NumberOfPlots"), 5);
    // Counted plots that are not there must not be created either.
    EXPECT_FALSE(map.contains("Plots:Plot3:PlotTitle"));
    EXPECT_EQ(map.getString("Plots:Plot4:PlotTitle"), "Layered");
    EXPECT_EQ(map.getString("Plots:Plot5:PlotGroup"), "Convergence");
    EXPECT_EQ(map.getString("Plots:Plot5:PlotTitle"), "Convergence Z-Direction");
    EXPECT_EQ(map.getString("Plots:Plot5:XAxisLabel"), "Iterations");
    EXPECT_EQ(map.getString("Plots:Plot5:YAxisLabel"), "Residual");
    EXPECT_EQ(map.getString("Plots:Plot5:XAxisUnit"), "1");
    EXPECT_EQ(map.getString("Plots:Plot5:YAxisUnit"), "K");
    EXPECT_EQ(map.getString("Plots:Plot5:Graph1:XValues"), "1,2");
    EXPECT_EQ(map.getString("Plots:Plot5:Graph1:YValues"), "0.5,0.01");
    EXPECT_EQ(map.getInt("Plots:Plot5:NumberOfGraphs"), 1);
}

TEST(PlotDataTest, UnitsFallBackToTheUnitOfTheNames)
{
    struct Case
    {
        std::string names;
        QString yUnit;
    };
    // Neither case has a "ConvergenceUnits" entry. The y unit comes from the brackets behind the
    // names, or is "1" without them; the x unit is "1" both times.
    for (const Case& c : {Case{"ConvergenceNames Iterations,Residual\n", "1"},
                          Case{"ConvergenceNames Iterations,Residual [W/mK]\n", "W/mK"}}) {
        SCOPED_TRACE(c.names);
        const QString file = keyFile("units.txt", c.names + "ConvergenceSteps 1,2,3\nConvergenceValues 3,2,1\n");
        PlotData plots({file}, {"C"});
        // A fatal check, because the next line reads element 0.
        ASSERT_EQ(plots.axisUnits.size(), 1u);
        EXPECT_EQ(plots.axisUnits[0], (QStringList{"1", c.yUnit}));
        SettingsMap map;
        plots.writePlots(map);
        EXPECT_EQ(map.getString("Plots:Plot1:YAxisUnit"), c.yUnit);
    }
}

TEST(PlotDataTest, MissingAndIncompleteFilesKeepTheirPlaceButAreNotWritten)
{
    // These files carry no units, so the fallback supplies two of them and units cannot be why a
    // plot is skipped.
    const QString first = keyFile("first.txt", "ConvergenceNames It,Res\nConvergenceSteps 1\nConvergenceValues 2\n");
    const QString third = keyFile("third.txt", "ConvergenceNames It,Res\nConvergenceSteps 4,5\nConvergenceValues 6,7\n");
    // Two steps against one value: no pairs can be formed, so the plot is left out.
    const QString uneven = keyFile("uneven.txt", "ConvergenceNames It,Res\nConvergenceSteps 1,2\nConvergenceValues 1\n");
    // Steps and values match here; the missing second name alone makes the entry incomplete.
    const QString oneName = keyFile("onename.txt", "ConvergenceNames It\nConvergenceSteps 1\nConvergenceValues 1\n");
    PlotData plots({first, missingFile(), uneven, oneName, third}, {"A", "B", "C", "D", "E"});
    // All five files keep an entry, including those without a plot.
    EXPECT_EQ(plots.xLists.size(), 5u);
    EXPECT_TRUE(plots.xLists[1].empty());
    SettingsMap map;
    plots.writePlots(map);
    EXPECT_EQ(map.getInt("Plots:NumberOfPlots"), 2);
    EXPECT_EQ(map.getString("Plots:Plot1:PlotTitle"), "A");
    // The fifth file becomes plot 2 but keeps title "E", which shows that titles go by file
    // position and numbers by written plots.
    EXPECT_EQ(map.getString("Plots:Plot2:PlotTitle"), "E");
    EXPECT_EQ(map.getString("Plots:Plot2:Graph1:YValues"), "6,7");

    // The second file exists but lacks the requested key, so it ends as empty as the missing one.
    PlotGroup group({missingFile(), first}, {"X", "Y"}, "LayeredValues", "Q", "u");
    EXPECT_EQ(group.valueLists.size(), 2u);
    SettingsMap empty;
    group.writePlots(empty);
    // With nothing to write, end must still replace the placeholder "dummy" by 0; reading the
    // entry as text would reveal a leftover.
    EXPECT_EQ(empty.getString("Plots:NumberOfPlots"), "0");
    EXPECT_FALSE(empty.contains("Plots:Plot1:PlotTitle"));
}

}  // namespace
}  // namespace tessaro
