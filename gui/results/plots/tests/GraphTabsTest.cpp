/*
 * Checks the result plot tabs by the data they hand to their graphs, not by their pixels. Most
 * tests write a result and an input map as key-value text, turn them into a page with pageOf and
 * build a tab directly or through buildLegacyPlots. They then operate combos, buttons or the
 * editor and compare the points stored in the GraphWidget. The tabs are widgets, so a QApplication
 * must exist before a test builds one.
 */
#include "core/testsupport/TestDir.h"
#include "gui/plots/GraphWidget.h"
#include "gui/results/plots/AreaHistoVTab.h"
#include "gui/results/plots/ChordLengthGraphTab.h"
#include "gui/results/plots/CurvePoints.h"
#include "gui/results/plots/FilomantDiaTab.h"
#include "gui/results/plots/FilterEffGraphTab.h"
#include "gui/results/plots/FilterGraphTab.h"
#include "gui/results/plots/ForchheimerTab.h"
#include "gui/results/plots/GraphTab.h"
#include "gui/results/plots/KestraneLDPlotTab.h"
#include "gui/results/plots/LayeredVariableTab.h"
#include "gui/results/plots/LegacyPlots.h"
#include "gui/results/plots/Stats1GraphTab.h"
#include "gui/results/plots/VolumeHistoVTab.h"
#include "gui/widgets/HistogramWidget2015.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace tessaro {
namespace {

using Curve = GraphWidget::Curve;

// Builds a page as if its result had been read from an existing folder. The module name is the
// part before the first colon, so "Colamer:LifeTime" gives "Colamer", while a command without a
// colon is its own module.
ResultPage pageOf(const QString& command, const QString& result, const QString& input = QString())
{
    ResultPage page;
    page.valid = true;
    page.resultFolderExists = true;
    page.commandName = command;
    page.moduleName = command.section(':', 0, 0);
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns a page.
    EXPECT_TRUE(page.resultMap.readString(result));
    EXPECT_TRUE(page.inputMap.readString(input));
    return page;
}

// The list has one entry per splitter child, in order. A child that is not a GraphWidget gives a
// null entry, so index and position stay the same.
std::vector<GraphWidget*> splitterGraphs(QSplitter* splitter)
{
    std::vector<GraphWidget*> graphs;
    for (int i = 0; i < splitter->count(); ++i)
        graphs.push_back(qobject_cast<GraphWidget*>(splitter->widget(i)));
    return graphs;
}

// The tolerance is relative above 1 and absolute below: an expected 3000 allows 3e-9, while an
// expected 2e-6 still allows 1e-12.
void expectCurveNear(const Curve& actual, const Curve& expected)
{
    // The loop indexes both curves, so a size mismatch has to stop here. It leaves only this
    // helper; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i][0], expected[i][0], 1e-12 * std::max(1.0, std::fabs(expected[i][0]))) << "point " << i;
        EXPECT_NEAR(actual[i][1], expected[i][1], 1e-12 * std::max(1.0, std::fabs(expected[i][1]))) << "point " << i;
    }
}

TEST(CurveHelpersTest, PointsAreCutToTheShorterListAndExtremesCoverEveryValue)
{
    EXPECT_EQ(makeCurvePoints({1, 2, 3}, {10, 20}), (Curve{{1, 10}, {2, 20}}));
    EXPECT_TRUE(makeCurvePoints({}, {1}).empty());
    // The existing point must survive, and the new pair is cut to one point because the first list
    // holds one value.
    Curve points{{0, 0}};
    appendCurvePoints(points, {5}, {6, 7});
    EXPECT_EQ(points, (Curve{{0, 0}, {5, 6}}));

    // All values are negative with a single peak of -1 at index 1234567, so a maximum that started
    // from 0 would be wrong. The last index, 2500000, lies 1265433 from the peak and index 0 only
    // 1234567, so the minimum is the very last element, which a dropped remainder would miss.
    std::vector<double> many(2500001);
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = -1.0 - std::fabs(double(i) - 1234567.0);
    EXPECT_EQ(parallelMax(many.data(), many.size(), QString()), -1.0);
    EXPECT_EQ(parallelMin(many.data(), many.size(), "progress"), -1.0 - 1265433.0);
    // With no values the search returns its starting bound: the lowest double for the maximum and
    // the largest for the minimum. The null pointer must not be read.
    EXPECT_EQ(parallelMax(nullptr, 0, QString()), -std::numeric_limits<double>::max());
    EXPECT_EQ(parallelMin(nullptr, 0, QString()), std::numeric_limits<double>::max());
}

// Every plot tab is a result tab: it keeps its own copy of the page and of
// the page's result map, so a later change of the caller's page is not seen.
TEST(PlotTabsTest, EveryPlotTabKeepsItsOwnCopyOfThePageAndItsResultMap)
{
    using Make = std::function<std::unique_ptr<VisualisationTab>(ResultPage)>;
    // One row per tab class. The factories take the page by value and return the base type, so the
    // loop below can treat all tabs alike.
    const struct
    {
        const char* command;
        Make make;
    } tabs[] = {
        {"Imbuvar:CapillaryPressure",
         [](ResultPage p) { return std::make_unique<GraphTab>(std::move(p), "Saturation", "Pressure", "S", "P"); }},
        {"Lacuvar:WaterShed", [](ResultPage p) { return std::make_unique<VolumeHistoVTab>(std::move(p)); }},
        {"Substrel:AnalyzeObjects", [](ResultPage p) { return std::make_unique<AreaHistoVTab>(std::move(p)); }},
        {"Substrel:SaveStatistics", [](ResultPage p) { return std::make_unique<Stats1GraphTab>(std::move(p)); }},
        {"Lacuvar:ChordLengthDistribution",
         [](ResultPage p) { return std::make_unique<ChordLengthGraphTab>(std::move(p)); }},
        {"Permeavar:Forchheimer", [](ResultPage p) { return std::make_unique<ForchheimerTab>(std::move(p)); }},
        {"Kestrane:LD", [](ResultPage p) { return std::make_unique<KestraneLDPlotTab>(std::move(p)); }},
        {"Filomant:FiberDiameterEstimator", [](ResultPage p) { return std::make_unique<FilomantDiaTab>(std::move(p)); }},
        {"Colamer:LifeTime", [](ResultPage p) { return std::make_unique<FilterGraphTab>(std::move(p)); }},
        {"Colamer:Efficiency", [](ResultPage p) { return std::make_unique<FilterEffGraphTab>(std::move(p)); }},
    };
    for (const auto& t : tabs) {
        SCOPED_TRACE(t.command);
        ResultPage page = pageOf(QString::fromLatin1(t.command), "Marker 1,2\n");
        // The page is passed as an lvalue, so the factory gets a copy and the caller's page stays
        // usable for the changes that follow.
        const std::unique_ptr<VisualisationTab> tab = t.make(page);
        // A tab that shared data with the caller would now show 3 for the marker and an empty
        // command name.
        page.resultMap.put(QStringLiteral("Marker"), QStringLiteral("3"), QString());
        page.commandName.clear();
        EXPECT_EQ(tab->resultPage.commandName, QString::fromLatin1(t.command));
        EXPECT_EQ(tab->resultMap.getDoubleVector(QStringLiteral("Marker")), (std::vector<double>{1, 2}));
    }
}

TEST(GraphTabTest, CapillaryPressureSwitchesAxesPhaseAndUnits)
{
    // The NaN pressure removes its whole point; the extra saturation is cut.
    std::unique_ptr<QWidget> page(buildLegacyPlots(nullptr, pageOf("Imbuvar:CapillaryPressure",
                                                                   "Saturation 0.2,0.5,0.8,0.9\n"
                                                                   "Pressure 1000,nan,3000 [Pa]\n")));
    // The cast gives null if the command was dispatched to another kind of page, which the
    // assertion below catches before the tab is used.
    auto* tab = qobject_cast<GraphTab*>(page.get());
    ASSERT_NE(tab, nullptr);
    GraphWidget* graph = tab->graph();
    EXPECT_EQ(tab->typeCombo()->itemText(0), "Pressure over Saturation");
    ASSERT_EQ(tab->yUnitCombo()->count(), 3);
    EXPECT_EQ(tab->yUnitCombo()->itemText(0), "Pa");
    EXPECT_EQ(tab->xUnitCombo()->itemText(1), "%");
    EXPECT_TRUE(graph->autoX());
    EXPECT_TRUE(graph->autoY());
    // The pairs are (0.2, 1000), (0.5, nan) and (0.8, 3000). The saturation 0.9 has no partner,
    // and removing the middle pair as a whole keeps the others matched.
    expectCurveNear(graph->curve(0), {{0.2, 1000}, {0.8, 3000}});

    // Type 1 swaps the axes and replaces the automatic ranges with fixed ones. Pressure runs from
    // its smallest to its largest value, while the saturation axis ends at 1 although the largest
    // value is 0.8.
    tab->typeCombo()->setCurrentIndex(1);
    expectCurveNear(graph->curve(0), {{1000, 0.2}, {3000, 0.8}});
    EXPECT_FALSE(graph->autoX());
    EXPECT_EQ(graph->xMin(), 1000.0);
    EXPECT_EQ(graph->xMax(), 3000.0);
    EXPECT_EQ(graph->yMin(), 0.2);
    EXPECT_EQ(graph->yMax(), 1.0);

    // The changes add up, so the last state has the original axes, the other phase, percent and
    // the third pressure unit.
    tab->typeCombo()->setCurrentIndex(0);
    tab->phaseCombo()->setCurrentIndex(1);
    tab->xUnitCombo()->setCurrentIndex(1);
    tab->yUnitCombo()->setCurrentIndex(2);
    // The other phase takes one minus the saturation: 0.2 becomes 0.8, shown as 80, and 0.8
    // becomes 20. The points keep their order, so x now falls along the curve.
    expectCurveNear(graph->curve(0), {{80, 1000 * 0.0001450376807894691}, {20, 3000 * 0.0001450376807894691}});
    EXPECT_NEAR(graph->xMin(), 20.0, 1e-12);
    // The upper limit is a full saturation of 1 in percent, not the largest value, 80.
    EXPECT_EQ(graph->xMax(), 100.0);
}

TEST(GraphTabTest, AllValuesRemovedEmptiesTheGraphWithFallbackRanges)
{
    // One pressure is NaN and the other infinite, so both points go, together with their valid
    // saturations.
    GraphTab tab(ResultPage(), {0.1, 0.2}, "1", {std::nan(""), INFINITY}, "Pa", "Saturation", "Pressure");
    // The slot is called directly because setting a combo to the index it already has emits no
    // change signal.
    tab.typeChanged(0);
    EXPECT_TRUE(tab.graph()->curve(0).empty());
    // With no value left there is no minimum or maximum to take, so all four limits fall back to
    // 1.
    EXPECT_EQ(tab.graph()->xMin(), 1.0);
    EXPECT_EQ(tab.graph()->xMax(), 1.0);
    EXPECT_EQ(tab.graph()->yMin(), 1.0);
    EXPECT_EQ(tab.graph()->yMax(), 1.0);
}

// Each step has a numbered key, starting at 1, with nine values for a 3x3 tensor. The Z direction
// reads entry 8, the last one.
TEST(GraphTabTest, RelativePropertyTabsPerPhaseAndEnabledDirection)
{
    std::unique_ptr<QWidget> page(buildLegacyPlots(
        nullptr, pageOf("Imbuvar:RelativeElectricConductivity",
                        "SaturationWP 0.3,0.6\n"
                        "SaturationNWP 0.7,0.4\n"
                        "RelativeConductivityWP1 0,1,2,3,4,5,6,7,0.8\n"
                        "RelativeConductivityWP2 0,1,2,3,4,5,6,7,0.9\n"
                        "RelativeConductivityNWP1 0,1,2,3,4,5,6,7,0.1\n"
                        "RelativeConductivityNWP2 0,1,2\n"
                        "RelativeConductivity1 0,1,2,3,4,5,6,7,0.5 [-]\n",
                        "SolverParameters:DirectionEnabledX false\n"
                        "SolverParameters:DirectionEnabledZ true\n")));
    auto* tabs = qobject_cast<QTabWidget*>(page.get());
    ASSERT_NE(tabs, nullptr);
    // X is disabled and Y is not set, so only Z counts. It gets one tab for each of the three
    // property names.
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "Pressure - RelativeConductivityWP Z");
    EXPECT_EQ(tabs->tabText(1), "Pressure - RelativeConductivityNWP Z");
    // The property without a phase suffix goes with the wetting saturation.
    EXPECT_EQ(tabs->tabText(2), "Pressure - RelativeConductivity Z");
    auto* plain = qobject_cast<GraphTab*>(tabs->widget(2));
    // Only step 1 exists for this name, so the second wetting saturation, 0.6, has no value and is
    // left out.
    expectCurveNear(plain->graph()->curve(0), {{0.3, 0.5}});
    EXPECT_EQ(plain->yUnits().front().first, "-");
    EXPECT_EQ(plain->typeCombo()->itemText(0), "RelativeConductivity over Saturation");
    auto* wp = qobject_cast<GraphTab*>(tabs->widget(0));
    // Steps 1 and 2 supply 0.8 and 0.9, paired with the wetting saturations in the same order.
    expectCurveNear(wp->graph()->curve(0), {{0.3, 0.8}, {0.6, 0.9}});
    // A step list without entry 8 gives no value; the curve stops there.
    auto* nwp = qobject_cast<GraphTab*>(tabs->widget(1));
    expectCurveNear(nwp->graph()->curve(0), {{0.7, 0.1}});
}

TEST(VolumeHistoVTabTest, BinsTheLastVolumeListIntoAStepCurve)
{
    VolumeHistoVTab tab(pageOf("Substrel:ComponentAnalysis", "ComponentVolume 7,8\nPoreVolume 1,2,3\n",
                               "Histogram:NumberOfBins 2\n"));
    // ComponentVolume is in the result too, but the constructor checks PoreVolume later and
    // overwrites the list.
    EXPECT_EQ(tab.volumes(), (std::vector<double>{1, 2, 3}));
    ASSERT_NE(tab.graph(), nullptr);
    // The upper edge is the largest value times 1.001, 3.003, which puts the value 3 inside the
    // last bin. Each bin is (3.003 - 1) / 2 = 1.0015 wide, so 1 and 2 fall below 2.0015 and give
    // 2/3, and 3 gives 1/3.
    expectCurveNear(tab.graph()->curve(0), {{1, 0},
                                            {1, 2.0 / 3},
                                            {2.0015, 2.0 / 3},
                                            {2.0015, 1.0 / 3},
                                            {3.003, 1.0 / 3},
                                            {3.003, 0}});
    EXPECT_TRUE(tab.report()->toHtml().contains("Object Volume Histogram"));

    // The editor alone is changed; createGraph reads the choice back from it and redraws.
    tab.options()->setYAxisIndex(1);
    tab.createGraph();
    // Point 3 is the left corner of the second bin. Its height goes from 1/3 to 1, which is the
    // running sum 2/3 + 1/3.
    EXPECT_NEAR(tab.graph()->curve(0)[3][1], 1.0, 1e-12);

    // No bin gives an empty curve.
    EXPECT_TRUE(volumeStepCurve({}, {}, {}).empty());

    // None of the volume keys is present, so the tab deletes its graph and shows only the label.
    VolumeHistoVTab none(pageOf("Lacuvar:WaterShed", "Other 1\n"));
    EXPECT_EQ(none.graph(), nullptr);
    ASSERT_NE(none.findChild<QLabel*>(), nullptr);
    EXPECT_EQ(none.findChild<QLabel*>()->text(), "No volume histogram available.");
}

// Here the range comes from the input map, not from the data, and its upper edge stays at exactly
// 8.
TEST(VolumeHistoVTabTest, StoredMinMaxModeOpensTheEditorInFixedRange)
{
    VolumeHistoVTab tab(pageOf("Lacuvar:WaterShed", "PoreVolume 1,2,3,4\n",
                               "Histogram:HistogramMode MinMax\n"
                               "Histogram:MinimalValue 0\n"
                               "Histogram:MaximalValue 8\n"
                               "Histogram:NumberOfBins 2\n"));
    // Two bins over 0 to 8 are 4 wide. The value 4 lies on the shared edge and counts for the
    // second bin, so the heights are 3/4 and 1/4.
    expectCurveNear(tab.graph()->curve(0), {{0, 0}, {0, 0.75}, {4, 0.75}, {4, 0.25}, {8, 0.25}, {8, 0}});
}

TEST(VolumeHistoVTabTest, DiameterAxisBinsSphereDiametersAndTooFewBoundariesChangeNothing)
{
    // Spheres of diameter 1, 2 and 3.
    const double k = M_PI / 6.0;
    // Seventeen significant digits bring a double back unchanged from text; fewer would shift the
    // diameters beyond the tolerance of the comparison.
    const QString volumes = QStringLiteral("PoreVolume %1,%2,%3\n")
                                .arg(k, 0, 'g', 17)
                                .arg(8 * k, 0, 'g', 17)
                                .arg(27 * k, 0, 'g', 17);
    VolumeHistoVTab tab(
        pageOf("Lacuvar:WaterShed", volumes, "Histogram:HistogramXAxis Diameter\nHistogram:NumberOfBins 2\n"));
    // The diameters 1, 2 and 3 give the same bins as those three numbers taken as volumes would.
    const Curve diameters = {{1, 0}, {1, 2.0 / 3}, {2.0015, 2.0 / 3}, {2.0015, 1.0 / 3}, {3.003, 1.0 / 3}, {3.003, 0}};
    expectCurveNear(tab.graph()->curve(0), diameters);

    tab.options()->setMode(2);
    // One boundary encloses no bin, so createGraph returns before it touches the curve.
    tab.options()->setThresholds({1.0});
    tab.createGraph();
    expectCurveNear(tab.graph()->curve(0), diameters);
    // Three boundaries make two bins of unequal width: 0 to 2.5 holds the diameters 1 and 2, and
    // 2.5 to 4 holds 3. The mode is still 2 from above.
    tab.options()->setThresholds({0.0, 2.5, 4.0});
    tab.createGraph();
    expectCurveNear(tab.graph()->curve(0),
                    {{0, 0}, {0, 2.0 / 3}, {2.5, 2.0 / 3}, {2.5, 1.0 / 3}, {4, 1.0 / 3}, {4, 0}});
}

TEST(AreaHistoVTabTest, EqualListsGiveAGraphOtherwiseALabel)
{
    AreaHistoVTab equal(pageOf("Substrel:AnalyzeObjects", "ContactAreas 1,2\nNumberOfContacts 5,6\n"));
    ASSERT_NE(equal.graph(), nullptr);
    // Areas and counts are paired as they are, with no binning, so the points can be compared
    // exactly.
    EXPECT_EQ(equal.graph()->curve(0), (Curve{{1, 5}, {2, 6}}));
    // NONE in both keys gives two lists of equal length without points. That counts as a match, so
    // the graph exists and is empty.
    AreaHistoVTab empty(pageOf("Substrel:AnalyzeObjects", "ContactAreas NONE\nNumberOfContacts NONE\n"));
    ASSERT_NE(empty.graph(), nullptr);
    EXPECT_TRUE(empty.graph()->curve(0).empty());
    // Two areas against one count is a mismatch. The tab shows a label instead of cutting to the
    // shorter list.
    AreaHistoVTab mismatched(pageOf("Substrel:AnalyzeObjects", "ContactAreas 1,2\nNumberOfContacts 5\n"));
    EXPECT_EQ(mismatched.graph(), nullptr);
    EXPECT_EQ(mismatched.findChild<QLabel*>()->text(), "No contact area histogram available.");
}

TEST(KestraneLDPlotTabTest, PlotsStepsOfEitherKeySetAndSkipsIncompleteSteps)
{
    const QString small = "TimeSteps 0,1,2\n"
                          "AverageVonMisesStrain 0.1,0.2,0.3\n"
                          "AverageHydrostaticStrain 0,0,0\n"
                          "AverageVonMisesStress 5,6,7\n"
                          "AverageHydrostaticStress 1,1,1\n"
                          "AverageStrain0 0,0,0.01\n"
                          "AverageStress0 0,0,2\n"
                          "AverageStrain1 0,0,0.02\n"
                          "AverageStrain2 0,0\n"
                          "AverageStress2 0,0,4\n";
    // This key set stores a zz value as the third entry of a step, so step 0 gives the strain
    // 0.01, shown as 1 percent, and the stress 2.
    KestraneLDPlotTab tab(pageOf("Tensivar:SolveKestraneLD", small));
    EXPECT_FALSE(tab.finiteStrain());
    // zz stress over zz strain in percent; step 1 lacks its stress, step 2's
    // strain list is too short for zz.
    expectCurveNear(tab.graph()->curve(0), {{1, 2}});
    // The new choices take effect when createLDGraph is called.
    tab.xChoice()->setCurrentIndex(0);
    tab.yChoice()->setCurrentIndex(7);
    tab.createLDGraph();
    // The x values are now the time steps and the y values the von Mises strains in percent. Step
    // 1 is still left out because its stress is missing, although neither axis shows that stress,
    // while step 2 appears because these choices do not need its short strain list.
    expectCurveNear(tab.graph()->curve(0), {{0, 10}, {2, 30}});

    const QString finite = "TimeSteps 0,1\n"
                           "AverageVonMisesGreenLagrangeStrain 0.1,0.2\n"
                           "AverageHydrostaticGreenLagrangeStrain 0,0\n"
                           "AverageVonMisesSecondPKStress 5,6\n"
                           "AverageHydrostaticSecondPKStress 1\n"
                           "AverageDeformationGradient0 1,0,0,0,1,0,0,0,1.5\n"
                           "AverageFirstPKStress0 0,0,0,0,0,0,0,0,3\n"
                           "AverageDeformationGradient1 1,0,0,0,1,0,0,0,1.6\n"
                           "AverageFirstPKStress1 0,0,0,0,0,0,0,0,4\n";
    // The deformation gradient keys select the finite strain variant, whose steps hold nine
    // entries with zz at index 8.
    KestraneLDPlotTab finiteTab(pageOf("Tensivar:SolveKestraneLD", finite));
    EXPECT_TRUE(finiteTab.finiteStrain());
    // The gradient entries 1.5 and 1.6 are plotted times 100, against the stress entries 3 and 4.
    expectCurveNear(finiteTab.graph()->curve(0), {{150, 3}, {160, 4}});
    // The hydrostatic stress list holds one step only.
    finiteTab.yChoice()->setCurrentIndex(10);
    finiteTab.createLDGraph();
    // The second step has no hydrostatic value to pair with, so it is dropped instead of being
    // read past the end of the list.
    expectCurveNear(finiteTab.graph()->curve(0), {{150, 1}});
    EXPECT_EQ(finiteTab.xChoice()->itemText(3), "Strain Z-Direction [%]");
}

TEST(SmallGraphTabsTest, FilterFibreAndForchheimerCurves)
{
    // Both filtration tabs keep nothing beyond the visualisation tab's own.
    static_assert(sizeof(FilterGraphTab) == sizeof(VisualisationTab));
    static_assert(sizeof(FilterEffGraphTab) == sizeof(VisualisationTab));
    // The radii are deliberately out of order, and the fourth efficiency has no particle type with
    // a radius.
    FilterEffGraphTab efficiency(pageOf("Colamer:Efficiency", "FilterEfficiencyPerType 0.9,0.3,0.5,0.7\n",
                                        "ParticleDistribution:ParticleType1:Radius 5e-6\n"
                                        "ParticleDistribution:ParticleType2:Radius 1e-6\n"
                                        "ParticleDistribution:ParticleType3:Radius 2e-6\n"));
    // Each x is a diameter, twice the radius, and the points are sorted by it. The radius 1e-6
    // comes first as 2e-6 with its own efficiency of 0.3, and the value 0.7 is not plotted.
    expectCurveNear(efficiency.graph()->curve(0), {{2e-6, 0.3}, {4e-6, 0.5}, {1e-5, 0.9}});
    EXPECT_TRUE(efficiency.graph()->logX());
    // The efficiency axis ends at 1 although the largest plotted value is 0.9.
    EXPECT_EQ(efficiency.graph()->yMax(), 1.0);

    // The time blocks have a gap, since there is no Time2, and only Time0 carries a flow rate.
    FilterGraphTab lifeTime(pageOf("Colamer:LifeTime",
                                   "Time0:Time 0\nTime0:FlowRate 1\nTime0:TotalDepositedDust 0.001\n"
                                   "Time1:Time 1\nTime1:PressureDrop 2\nTime1:TotalDepositedDust 0.002\n"
                                   "Time3:Time 3\nTime3:TotalDepositedDust 0.003\n",
                                   "ProcessData:Type SinglePassConstPressure\n"));
    const auto graphs = splitterGraphs(lifeTime.splitter());
    ASSERT_EQ(graphs.size(), 2u);
    // For this process type the first graph shows the flow rate. Time1 has only a pressure drop
    // and adds no point.
    EXPECT_EQ(graphs[0]->curve(0), (Curve{{0, 1}}));
    // The deposited dust is plotted times 1000, so 0.001 becomes 1. Time3 comes after the gap and
    // is missing from the curve.
    expectCurveNear(graphs[1]->curve(0), {{0, 1}, {1, 2}});

    // The fibre tab keeps nothing beyond the visualisation tab's own.
    static_assert(sizeof(FilomantDiaTab) == sizeof(VisualisationTab));
    FilomantDiaTab fibres(pageOf("Filomant:FiberDiameterEstimator",
                                 "FiberDiameter 2e-6,5e-6\nFiberDiameterVolumeFraction 0.25,0.75\n"));
    auto* fibreGraph = fibres.findChild<GraphWidget*>();
    ASSERT_NE(fibreGraph, nullptr);
    // The curve gets an extra starting point at the origin, ahead of the two diameters.
    expectCurveNear(fibreGraph->curve(0), {{0, 0}, {2e-6, 0.25}, {5e-6, 0.75}});
    EXPECT_EQ(fibreGraph->xMax(), 5e-6);
    EXPECT_EQ(fibreGraph->yMax(), 0.75);
    // A page that was read but holds no diameters gives a message and no graph.
    FilomantDiaTab noFibres(pageOf("Filomant:FiberDiameterEstimator", "Other 1\n"));
    EXPECT_EQ(noFibres.findChild<GraphWidget*>(), nullptr);
    EXPECT_EQ(noFibres.findChild<QLabel*>()->text(), "<no fibers found>");
    ResultPage unreadFibres = pageOf("Filomant:FiberDiameterEstimator", "FiberDiameter 2e-6\n");
    // An invalid page is a different case from one without fibres: the tab gets neither a layout
    // nor a message.
    unreadFibres.valid = false;
    FilomantDiaTab unread(unreadFibres);
    EXPECT_EQ(unread.layout(), nullptr);
    EXPECT_TRUE(unread.findChildren<QWidget*>().isEmpty());
    // A short fraction list is never read past its end.
    FilomantDiaTab shortFractions(pageOf("Filomant:FiberDiameterEstimator",
                                         "FiberDiameter 2e-6,5e-6\nFiberDiameterVolumeFraction 0.25\n"));
    ASSERT_NE(shortFractions.findChild<GraphWidget*>(), nullptr);
    expectCurveNear(shortFractions.findChild<GraphWidget*>()->curve(0), {{0, 0}, {2e-6, 0.25}});

    // The pressure drop input and output differ, 40 and 99, so the test can tell which of them is
    // plotted.
    ForchheimerTab fit(pageOf("Hydrelo:SolveForchheimer",
                              "PressureDropInput 40\nPressureDropOutput 99\nMeanVelocityOutput 2\n"
                              "ForchheimerCoeff1 3\nForchheimerCoeff2 5\n",
                              "ForchheimInputType 0\nPressureDropList 1,2,3\nVelocityList 0.1,0.2,0.3\n"));
    ASSERT_NE(fit.graph(), nullptr);
    // With input type 0 the three earlier points come from the input lists. The current one is
    // added last and pairs the pressure drop input, 40, with the computed velocity, 2.
    expectCurveNear(fit.graph()->curve(0), {{1, 0.1}, {2, 0.2}, {3, 0.3}, {40, 2}});
    const Curve& law = fit.graph()->curve(1);
    // The fitted law is sampled at 101 points, from velocity 0 up to the computed velocity.
    ASSERT_EQ(law.size(), 101u);
    EXPECT_EQ(law.front(), (GraphWidget::Point{0, 0}));
    // Pressure is on the x axis. At the velocity 2 the law gives 3 * 2 + 5 * 2^2 = 26.
    EXPECT_NEAR(law.back()[0], 3 * 2 + 5 * 4, 1e-12);
    EXPECT_NEAR(law.back()[1], 2.0, 1e-12);
    fit.graph()->resize(300, 200);
    // Grabbing renders the widget without showing it, so the legend query below refers to a
    // finished paint.
    fit.graph()->grab();
    EXPECT_FALSE(fit.graph()->legendDrawn());
    // Two pressure drops against one velocity cannot be paired, so no graph is built.
    ForchheimerTab uneven(pageOf("Hydrelo:SolveForchheimer", "PressureDropInput 1\n",
                                 "PressureDropList 1,2\nVelocityList 0.1\n"));
    EXPECT_EQ(uneven.graph(), nullptr);
    // Type 1 takes the earlier points from the result lists, not the input's.
    static_assert(sizeof(ForchheimerTab) == sizeof(VisualisationTab));
    ForchheimerTab fromResults(pageOf("Hydrelo:SolveForchheimer",
                                      "PressureDropOutput 40\nMeanVelocityOutput 2\n",
                                      "ForchheimInputType 1\nPressureDropList 1,2\nVelocityList 0.1,0.2\n"));
    ASSERT_NE(fromResults.graph(), nullptr);
    // The result has no lists, so only the current point remains, and its pressure is the output
    // value. The input's two points must not show up.
    expectCurveNear(fromResults.graph()->curve(0), {{40, 2}});
    // The law curve is drawn even though the result holds no coefficients.
    EXPECT_EQ(fromResults.graph()->curve(1).size(), 101u);
}

TEST(LayerProfileTabsTest, LayeredValuesPerDirectionAndSvfPages)
{
    const auto dir = testing::testDir();
    // Only X and Z get a file. Y names one that does not exist, and that direction has to be left
    // out without disturbing the others.
    testing::writeFile(dir / "x.key", "LayeredTemperatureValues 300,310\n");
    testing::writeFile(dir / "z.key", "LayeredTemperatureValues 280\n");
    SettingsMap result;
    result.readString("SolverResultFileX x.key\nSolverResultFileY missing.key\nSolverResultFileZ z.key\n");
    LayeredVariableTab layered(result, QString::fromStdString(dir.string()), "Caldovar:SolveCalorvo");
    EXPECT_EQ(layered.variable(), "Temperature");
    ASSERT_EQ(layered.plotChoice()->count(), 2);
    EXPECT_EQ(layered.plotChoice()->itemText(0), "X direction");
    EXPECT_EQ(layered.plotChoice()->itemText(1), "Z direction");
    ASSERT_EQ(layered.plots().size(), 2u);
    // The x values are layer numbers counted from 1. The static_cast is unchecked, so this line
    // relies on the plots being GraphWidgets.
    EXPECT_EQ(static_cast<GraphWidget*>(layered.plots()[0])->curve(0), (Curve{{1, 300}, {2, 310}}));
    // isHidden tests the widget's own flag. isVisible would be false for both plots, because the
    // tab itself is not shown.
    EXPECT_FALSE(layered.plots()[0]->isHidden());
    EXPECT_TRUE(layered.plots()[1]->isHidden());

    QString svf = "ZLayersSVF ";
    // The comma goes in front of each value but the first, so the list has no empty entry at its
    // end.
    for (int i = 0; i < 200; ++i)
        svf += i ? ",0.5" : "0.5";
    ResultPage page = pageOf("Substrel:SaveStatistics",
                             svf + "\nLayersZ 1,2,3,4\nSVFZ 0.2,0.4,0.6,0.8\n"
                                   "Material1:Name fibre\nMaterial1:SolidVolumeFractionZ 0.1,0.2\n"
                                   "Material3:Name binder\nMaterial3:SolidVolumeFractionZ 0.3\n",
                             "Method 1\n");
    // The voxel length has to be set before the tab is built, because the tab works on a copy of
    // the page.
    page.voxelLength = 1e-6;
    Stats1GraphTab stats(page);
    // Only the Z direction has a layer list, so X and Y get no page.
    ASSERT_EQ(stats.pages()->count(), 1);
    EXPECT_EQ(stats.pages()->tabText(0), "Z-Dir SVF");
    const auto graphs = splitterGraphs(qobject_cast<QSplitter*>(stats.pages()->widget(0)));
    ASSERT_EQ(graphs.size(), 2u);
    const Curve& layers = graphs[0]->curve(0);
    ASSERT_EQ(layers.size(), 200u);
    // Layer 200 at 1e-6 m per voxel ends at 2e-4 m, which is 200 in the unit of the axis.
    EXPECT_NEAR(layers.back()[0], 200.0, 1e-9);
    // 2e-4 m in all: the axis is in micrometres.
    const QString graphFile = QString::fromStdString((dir / "svf.txt").string());
    // The axis caption is checked through the exported text, whose header names it. Only curve 0
    // is written, and a return value of 0 means success.
    ASSERT_EQ(graphs[0]->writeGraph(graphFile, {0}), 0);
    EXPECT_NE(testing::readFile(dir / "svf.txt").find("// First Axis = Z Layers [\u00b5m]\n"), std::string::npos)
        << testing::readFile(dir / "svf.txt").substr(0, 200);
    ASSERT_EQ(graphs[0]->curveCount(), 3);
    EXPECT_EQ(graphs[0]->curveStyle(2).name, "Thickness");
    // The thickness curve is a level line at 0.5 made of two points, from 1.5 to 3.5.
    expectCurveNear(graphs[0]->curve(2), {{1.5, 0.5}, {3.5, 0.5}});
    // Material numbers may have gaps: there is no Material2, yet Material3 still becomes the
    // second curve under its own name.
    ASSERT_EQ(graphs[1]->curveCount(), 2);
    EXPECT_EQ(graphs[1]->curveStyle(1).name, "binder");
}

TEST(LayerProfileTabsTest, LayerCurveIsNamedAndPlainOnlyBesideTheEstimatedProfile)
{
    // Without the estimated profile the layer curve keeps the graph's own
    // legend name and its markers.
    ResultPage alone = pageOf("Substrel:SaveStatistics", "ZLayersSVF 0.5,0.6\n", "Method 1\n");
    alone.voxelLength = 1e-6;
    Stats1GraphTab plain(alone);
    ASSERT_EQ(plain.pages()->count(), 1);
    GraphWidget* single = splitterGraphs(qobject_cast<QSplitter*>(plain.pages()->widget(0)))[0];
    ASSERT_EQ(single->curveCount(), 1);
    // The style name stays empty, and the legend then falls back to a numbered name.
    EXPECT_EQ(single->curveStyle(0).name, "");
    EXPECT_EQ(single->legendName(0), "Graph 1");
    EXPECT_TRUE(single->curveStyle(0).showMarkers);

    // This page has an estimated profile as well. With Method 0 two curves are expected, the
    // layers and the estimate, and no thickness line.
    ResultPage estimated = pageOf("Substrel:SaveStatistics", "ZLayersSVF 0.5,0.6\nLayersZ 1,2\nSVFZ 0.4,0.6\n",
                                  "Method 0\n");
    estimated.voxelLength = 1e-6;
    Stats1GraphTab both(estimated);
    GraphWidget* first = splitterGraphs(qobject_cast<QSplitter*>(both.pages()->widget(0)))[0];
    ASSERT_EQ(first->curveCount(), 2);
    EXPECT_EQ(first->curveStyle(0).name, "Layers SVF");
    EXPECT_EQ(first->curveStyle(1).name, "Estimated SVF");
    EXPECT_FALSE(first->curveStyle(0).showMarkers);
    EXPECT_FALSE(first->curveStyle(1).showMarkers);
}

// Per material ID the layer key wins over the block's list; an ID with no
// values gets no curve.
TEST(LayerProfileTabsTest, MaterialIdCurvesPreferTheLayerKeyAndSkipEmptyIds)
{
    // ID 0 has both sources with different numbers, ID 2 has only its block, and ID 5 has values
    // for X but none for Y.
    ResultPage page = pageOf("Substrel:SaveStatistics",
                             "YLayersSVF 0.5,0.6\nYLayersSVFMaterial0 0.1,0.2\n"
                             "MaterialID0:SolidVolumeFractionY 0.9,0.9\n"
                             "MaterialID2:SolidVolumeFractionY 0.3,0.4\nMaterialID5:SolidVolumeFractionX 0.7\n");
    page.voxelLength = 1e-6;
    Stats1GraphTab stats(page);
    ASSERT_EQ(stats.pages()->count(), 1);
    const auto graphs = splitterGraphs(qobject_cast<QSplitter*>(stats.pages()->widget(0)));
    ASSERT_EQ(graphs.size(), 2u);
    GraphWidget* ids = graphs[1];
    // ID 5 would be the third curve, but it has nothing to show on the Y page.
    ASSERT_EQ(ids->curveCount(), 2);
    EXPECT_EQ(ids->curveStyle(0).name, "SVF MaterialID 0");
    EXPECT_EQ(ids->curveStyle(1).name, "SVF MaterialID 2");
    // The values 0.1 and 0.2 come from the layer key; 0.9 would mean that the block's list had
    // been taken.
    expectCurveNear(ids->curve(0), {{1.0, 0.1}, {2.0, 0.2}});
    expectCurveNear(ids->curve(1), {{1.0, 0.3}, {2.0, 0.4}});
    EXPECT_FALSE(ids->curveStyle(0).showMarkers);
    EXPECT_FALSE(ids->curveStyle(1).showMarkers);
}

TEST(ChordLengthGraphTabTest, MissingDirectionsAreDisabledAndTheFirstClassIsUnused)
{
    QString result;
    for (const char* d : {"X", "Y", "Z"}) {
        // Each list has its own numbers, so a curve shows which list it was drawn from. The value
        // 100 in the first class would stand out in the points and in the axis maximum.
        result += QStringLiteral("ChordLengths%1 1,2,3\n").arg(d);
        result += QStringLiteral("NormalizedChordLengthDistribution%1 100,4,6\n").arg(d);
        result += QStringLiteral("CumulativeChordsPerM%1 100,7,9\n").arg(d);
        result += QStringLiteral("ChordLengthDistribution%1 100,1,2\n").arg(d);
    }
    ChordLengthGraphTab tab(pageOf("Lacuvar:ChordLengthDistribution", result));
    // Only the first three directions have data; the boxes of the others exist but are disabled.
    for (int d = 0; d < ChordLengthGraphTab::kDirections; ++d)
        EXPECT_EQ(tab.directionBox(d)->isEnabled(), d < 3) << d;
    GraphWidget* graph = tab.graph();
    ASSERT_EQ(graph->curveCount(), 3);
    EXPECT_EQ(graph->curveStyle(2).name, "Z");
    // The tab opens with the cumulative values. Their first class, 100 at length 1, is missing,
    // and so the axis maximum is 9.
    EXPECT_EQ(graph->curve(0), (Curve{{2, 7}, {3, 9}}));
    EXPECT_EQ(graph->yMax(), 9.0);

    // Checking the button redraws at once; no further call is needed before the curves are read.
    tab.normalizedButton()->setChecked(true);
    EXPECT_EQ(graph->curveStyle(0).mode, 1);
    EXPECT_EQ(graph->curve(0), (Curve{{2, 4}, {3, 6}}));
    // The axis reaches half a class beyond the first and last plotted lengths: 2 - 0.5 and 3 +
    // 0.5.
    EXPECT_EQ(graph->xMin(), 1.5);
    EXPECT_EQ(graph->xMax(), 3.5);
    EXPECT_EQ(graph->yMax(), 6.0);

    tab.numberButton()->setChecked(true);
    EXPECT_EQ(graph->curveStyle(0).mode, 1);
    EXPECT_FALSE(graph->curveStyle(0).showMarkers);
    EXPECT_EQ(graph->curve(0), (Curve{{2, 1}, {3, 2}}));
    EXPECT_EQ(graph->xMin(), 1.5);
    EXPECT_EQ(graph->yMax(), 2.0);

    // "All" reaches disabled boxes too.
    tab.setFaceDirsChecked(1);
    // Three main directions plus six face diagonals make nine curves, even though the diagonals
    // have no data.
    EXPECT_EQ(graph->curveCount(), 9);
    // Only the main directions are unchecked, which leaves the six curves of the diagonals.
    tab.setMainDirsChecked(0);
    EXPECT_EQ(graph->curveCount(), 6);

    // Each group's own "None" button unchecks only that group.
    for (QGroupBox* group : tab.findChildren<QGroupBox*>()) {
        if (group->title() != "Face diagonals")
            continue;
        for (QPushButton* button : group->findChildren<QPushButton*>())
            if (button->text() == "None")
                button->click();
    }
    EXPECT_EQ(graph->curveCount(), 0);
    // Boxes 3 to 8 are the face diagonals, the group whose button was clicked.
    for (int d = 3; d <= 8; ++d)
        EXPECT_FALSE(tab.directionBox(d)->isChecked()) << d;
}

TEST(LegacyPlotsTest, DispatchesCommandsToTheirPages)
{
    // Each row pairs a command with the class name Qt reports for its page. The last row differs
    // from the first only in case and must give no page, so the match is case sensitive.
    const struct
    {
        const char* command;
        const char* className;  // null: no page
    } rows[] = {
        {"Lacuvar:WaterShed", "tessaro::VolumeHistoVTab"},
        {"Substrel:ComponentAnalysis", "tessaro::VolumeHistoVTab"},
        {"Lacuvar:GeometricPSD", "QWidget"},
        {"Stratavo:TrackParticles", "tessaro::GraphWidget"},
        {"Hydrelo:SolveForchheimer", "tessaro::ForchheimerTab"},
        {"Substrel:AnalyzeObjects", "QTabWidget"},
        {"Caldovar:SolveVoltavar", "tessaro::LayeredVariableTab"},
        {"Tensivar:SolveKestraneLD", "tessaro::KestraneLDPlotTab"},
        {"Filomant:FiberDiameterEstimator", "tessaro::FilomantDiaTab"},
        {"Substrel:SaveStatistics", "tessaro::Stats1GraphTab"},
        {"Colamer:LifeTime", "tessaro::FilterGraphTab"},
        {"Colamer:Efficiency", "tessaro::FilterEffGraphTab"},
        {"Colamer-Element:LifeTimeSinglePass", "tessaro::FilterGraphTab"},
        {"Lacuvar:ChordLengthDistribution", "tessaro::ChordLengthGraphTab"},
        {"Imbuvar:CapillaryPressure", "tessaro::GraphTab"},
        {"Imbuvar:RelativeDiffusivity", "QTabWidget"},
        {"Imbuvar:DynamicSaturation", nullptr},
        {"lacuvar:watershed", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        // The result is empty in every row, so the command alone decides the page. Tabs without
        // data still appear, for example with a label.
        std::unique_ptr<QWidget> page(buildLegacyPlots(nullptr, pageOf(row.command, "")));
        if (!row.className) {
            EXPECT_EQ(page, nullptr);
            continue;
        }
        ASSERT_NE(page, nullptr);
        // The meta object names the actual class with its namespace, which tells a tab apart from
        // a plain QWidget container.
        EXPECT_STREQ(page->metaObject()->className(), row.className);
    }
    // The same command has a page in the table above. Here the experiment and time step settings
    // in the input map suppress it.
    std::unique_ptr<QWidget> complex(buildLegacyPlots(
        nullptr, pageOf("Tensivar:SolveKestraneLD", "",
                        "SolverData:Experiment ComplexLoad\nSolverData:TimeStepMode Steps\n")));
    EXPECT_EQ(complex, nullptr);

    // The pore-size page differs between its two commands only in the x caption.
    std::unique_ptr<QWidget> psd(buildLegacyPlots(
        nullptr, pageOf("Lacuvar:PorosimetryPSD", "MaxDiameter 1e-6,2e-6\nVolumeFraction 0.25,0.75\n"
                                                  "VolumeFractionCumulative 0.25,1\n")));
    // The page is a plain QWidget, so its two graphs are reached through the splitter inside it.
    const auto graphs = splitterGraphs(psd->findChild<QSplitter*>());
    ASSERT_EQ(graphs.size(), 2u);
    // Volume fractions are shown in percent, so 0.25 and 0.75 become 25 and 75.
    expectCurveNear(graphs[0]->curve(0), {{1e-6, 25}, {2e-6, 75}});
    // The second curve is the rest above each diameter, 100 minus the cumulative percentage: 100 -
    // 25 = 75 and 100 - 100 = 0.
    expectCurveNear(graphs[1]->curve(1), {{1e-6, 75}, {2e-6, 0}});
    EXPECT_EQ(graphs[1]->curveStyle(1).name, "pores  >  diameter");
}

// The curve pairs times with fractions only when both lists are complete.
TEST(LegacyPlotsTest, BreakThroughCurveNeedsListsOfEqualLength)
{
    // The command has no colon here, so the module name alone has to select the break-through
    // page.
    std::unique_ptr<QWidget> equal(
        buildLegacyPlots(nullptr, pageOf("Stratavo", "Times 1,2\nRelativeBreakThrough 0.25,0.5\n")));
    auto* graph = qobject_cast<GraphWidget*>(equal.get());
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->curveCount(), 1);
    expectCurveNear(graph->curve(0), {{1, 0.25}, {2, 0.5}});

    std::unique_ptr<QWidget> unequal(
        buildLegacyPlots(nullptr, pageOf("Stratavo", "Times 1,2,3\nRelativeBreakThrough 0.25,0.5\n")));
    graph = qobject_cast<GraphWidget*>(unequal.get());
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->curveCount(), 1);
    // The curve is still added, but without points. It is not cut to the two complete pairs, as
    // makeCurvePoints would do.
    EXPECT_TRUE(graph->curve(0).empty());
}

}  // namespace
}  // namespace tessaro
