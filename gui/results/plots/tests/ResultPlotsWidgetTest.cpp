/*
 * Checks how ResultPlotsWidget turns the Plots section of a settings map into tabs, splitters,
 * combo boxes and graphs. The first two tests write that section as text, with plotText for a
 * minimal plot and mapOf to parse it. The last one lets PlotGroup and PlotData write it from a
 * result file, so that writer and reader are tested against each other. The pages are never shown
 * on screen, so the checks read widget state only.
 */
#include "gui/results/plots/ResultPlotsWidget.h"

#include "core/results/plots/PlotData.h"
#include "core/results/plots/PlotGroup.h"
#include "core/testsupport/TestDir.h"
#include "gui/plots/GraphWidget.h"
#include "gui/results/plots/PlotsWidget.h"

#include <QComboBox>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// One plot definition with a single graph; group empty means no key.
QString plotText(int p, const QString& group, const QString& title)
{
    // Plots and graphs are numbered from 1 in the keys. The caller has to add Plots:NumberOfPlots
    // itself, with a count that fits the definitions it appends.
    QString text = QStringLiteral("Plots:Plot%1:PlotTitle %2\n").arg(p).arg(title);
    // The key is left out altogether for an empty group, because the tests want a plot without a
    // group and not one whose group has an empty name.
    if (!group.isEmpty())
        text += QStringLiteral("Plots:Plot%1:PlotGroup %2\n").arg(p).arg(group);
    // One arg call replaces every %1, so all three lines get the same plot number.
    text += QStringLiteral("Plots:Plot%1:NumberOfGraphs 1\n"
                           "Plots:Plot%1:Graph1:XValues 1,2\n"
                           "Plots:Plot%1:Graph1:YValues 3,4\n")
                .arg(p);
    return text;
}

SettingsMap mapOf(const QString& text)
{
    // A parse failure prints the text and lets the test go on with whatever the map holds.
    SettingsMap map;
    EXPECT_TRUE(map.readString(text)) << text.toStdString();
    return map;
}

TEST(ResultPlotsWidgetTest, GroupsBecomeTabsAndLayoutsFollowThePlotCount)
{
    // No plots: an empty page.
    ResultPlotsWidget empty(mapOf("Plots:NumberOfPlots 0\n"));
    EXPECT_EQ(empty.layout(), nullptr);
    EXPECT_TRUE(empty.findChildren<GraphWidget*>().isEmpty());

    // Ungrouped plots never share a group.
    ResultPlotsWidget ungrouped(mapOf("Plots:NumberOfPlots 3\n" + plotText(1, "", "a") + plotText(2, "", "b") +
                                      plotText(3, "", "c")));
    auto* tabs = ungrouped.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    // All three tabs carry the same caption, so only the tab count shows that the plots were kept
    // apart.
    ASSERT_EQ(tabs->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tabs->tabText(i), "None");

    // "A", "B", "A": two tabs in the order of first appearance.
    ResultPlotsWidget grouped(mapOf("Plots:NumberOfPlots 3\n" + plotText(1, "A", "a1") + plotText(2, "B", "b1") +
                                    plotText(3, "A", "a2")));
    tabs = grouped.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "A");
    EXPECT_EQ(tabs->tabText(1), "B");
    // Plots 1 and 3 form group A although plot 2 stands between them. They share a vertical
    // splitter in plot order, a1 above a2, while the single plot of group B needs no splitter.
    auto* splitter = tabs->widget(0)->findChild<QSplitter*>();
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->orientation(), Qt::Vertical);
    EXPECT_EQ(splitter->findChildren<GraphWidget*>().size(), 2);
    EXPECT_EQ(splitter->widget(0)->findChild<QLabel*>()->text(), "a1");
    EXPECT_EQ(splitter->widget(1)->findChild<QLabel*>()->text(), "a2");
    EXPECT_EQ(tabs->widget(1)->findChild<QSplitter*>(), nullptr);
    EXPECT_EQ(tabs->widget(1)->findChild<QLabel*>()->text(), "b1");

    // Four plots of one group: a combo box, only the first plot shown.
    QString four = "Plots:NumberOfPlots 4\n";
    for (int p = 1; p <= 4; ++p)
        four += plotText(p, "G", QStringLiteral("t%1").arg(p));
    ResultPlotsWidget stacked(mapOf(four));
    // A single group needs no tab widget, so the combo box sits on the page without one.
    EXPECT_EQ(stacked.findChild<QTabWidget*>(), nullptr);
    auto* combo = stacked.findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(3), "t4");
    // The graphs come in plot order, so index i here belongs to entry i of the combo box. All four
    // exist from the start and switching only hides and shows them.
    const auto graphs = stacked.findChild<PlotsWidget*>()->plots();
    ASSERT_EQ(graphs.size(), 4u);
    // isHidden tells whether a widget was hidden explicitly. isVisible would be false for every
    // graph here, because the page itself is never shown.
    EXPECT_FALSE(graphs[0]->isHidden());
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(graphs[i]->isHidden());
    combo->setCurrentIndex(2);
    EXPECT_TRUE(graphs[0]->isHidden());
    EXPECT_FALSE(graphs[2]->isHidden());
    // An index outside the plots changes nothing.
    stacked.findChild<PlotsWidget*>()->showPlot(7);
    EXPECT_FALSE(graphs[2]->isHidden());
}

TEST(ResultPlotsWidgetTest, GraphsTakeStylesCaptionsRangesAndTheShorterList)
{
    // Each graph covers another case: Graph1 has lists of unequal length, Graph2 the word NONE as
    // its x list, Graph3 and Graph4 only a draw style, and Graph5 x values without y values. All
    // five must still yield a curve, so that the curve index stays the graph number minus one.
    ResultPlotsWidget page(mapOf("Plots:NumberOfPlots 1\n"
                                 "Plots:Plot1:XAxisLabel Time\n"
                                 "Plots:Plot1:XAxisUnit s\n"
                                 "Plots:Plot1:YAxisLabel Count\n"
                                 "Plots:Plot1:XAxisRange auto\n"
                                 "Plots:Plot1:XAxisMinValue 2\n"
                                 "Plots:Plot1:XAxisMaxValue 5\n"
                                 "Plots:Plot1:YAxisRange Auto\n"
                                 "Plots:Plot1:DrawTitleBox true\n"
                                 "Plots:Plot1:NumberOfGraphs 5\n"
                                 "Plots:Plot1:Graph1:DrawStyle Bars\n"
                                 "Plots:Plot1:Graph1:GraphTitle first\n"
                                 "Plots:Plot1:Graph1:XValues 1,2,3\n"
                                 "Plots:Plot1:Graph1:YValues 10,20\n"
                                 "Plots:Plot1:Graph2:DrawStyle Lines\n"
                                 "Plots:Plot1:Graph2:GraphTitle None\n"
                                 "Plots:Plot1:Graph2:XValues NONE\n"
                                 "Plots:Plot1:Graph2:YValues 1\n"
                                 "Plots:Plot1:Graph3:DrawStyle Points\n"
                                 "Plots:Plot1:Graph4:DrawStyle bars\n"
                                 "Plots:Plot1:Graph5:XValues 1\n"));
    auto* graph = page.findChild<GraphWidget*>();
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->curveCount(), 5);
    // Three x values meet two y values, so the curve ends after (2, 20) and the x value 3 is
    // dropped.
    EXPECT_EQ(graph->curve(0), (GraphWidget::Curve{{1, 10}, {2, 20}}));
    // Neither the list NONE nor a missing list counts as an error: the curve exists but has no
    // points.
    EXPECT_TRUE(graph->curve(1).empty());
    EXPECT_TRUE(graph->curve(4).empty());
    EXPECT_EQ(graph->curveStyle(0).name, "first");
    // The title None stands for no title and gives an empty curve name.
    EXPECT_EQ(graph->curveStyle(1).name, "");
    // The caption takes the unit in brackets only when there is one.
    const auto text = testing::testDir() / "graph.txt";
    // The captions are checked through the exported text. The assertion stops the test if the
    // export fails, as there would be nothing useful to read.
    ASSERT_EQ(graph->writeGraph(QString::fromStdString(text.string()), {0}), 0);
    EXPECT_NE(testing::readFile(text).find("// First Axis = Time [s]\n// Second Axis = Count\n"), std::string::npos)
        << testing::readFile(text);

    // Expected styles in graph order: Bars gives mode 1, Lines a line only and Points markers
    // only. The lower-case bars of Graph4 is not recognised and gets line and markers, just like
    // Graph5, which has no DrawStyle at all.
    const struct
    {
        int mode;
        bool line;
        bool markers;
    } styles[] = {{1, true, false}, {0, true, false}, {0, false, true}, {0, true, true}, {0, true, true}};
    for (int c = 0; c < 5; ++c) {
        // Adds the curve index to a failure message, since the same four checks run for each
        // curve.
        SCOPED_TRACE(c);
        EXPECT_EQ(graph->curveStyle(c).mode, styles[c].mode);
        EXPECT_EQ(graph->curveStyle(c).showLine, styles[c].line);
        EXPECT_EQ(graph->curveStyle(c).showMarkers, styles[c].markers);
        EXPECT_EQ(graph->curveStyle(c).markerSize, 3);
    }
    // "auto" in lower case is a fixed range.
    EXPECT_FALSE(graph->autoX());
    EXPECT_EQ(graph->xMin(), 2.0);
    EXPECT_EQ(graph->xMax(), 5.0);
    // The y axis has the capitalised Auto and does scale itself, which shows that the spelling
    // alone makes the difference.
    EXPECT_TRUE(graph->autoY());
    EXPECT_TRUE(graph->drawTitleBox);
    EXPECT_FALSE(graph->logX());
    // Without the key the widget keeps its own default.
    ResultPlotsWidget plain(mapOf("Plots:NumberOfPlots 1\n" + plotText(1, "", "a")));
    EXPECT_FALSE(plain.findChild<GraphWidget*>()->drawTitleBox);

    // A logarithmic x axis lifts the fixed lower limit 0 to 0.5.
    ResultPlotsWidget logarithmic(mapOf("Plots:NumberOfPlots 1\n" + plotText(1, "", "a") +
                                        "Plots:Plot1:XAxisLogScale true\n"
                                        "Plots:Plot1:XAxisRange Fixed\n"
                                        "Plots:Plot1:XAxisMaxValue 100\n"));
    // No XAxisMinValue is given, so the lower limit would be 0, which has no logarithm. The upper
    // limit of 100 is taken as it is.
    auto* logGraph = logarithmic.findChild<GraphWidget*>();
    EXPECT_TRUE(logGraph->logX());
    EXPECT_FALSE(logGraph->autoX());
    EXPECT_EQ(logGraph->xMin(), 0.5);
    EXPECT_EQ(logGraph->xMax(), 100.0);
}

TEST(ResultPlotsWidgetTest, DrawsThePlotSetsCommandsWrite)
{
    const auto dir = testing::testDir();
    const QString file = QString::fromStdString((dir / "layers.key").string());
    // The layered values come without a list of x values, while the convergence values have their
    // steps, names and units beside them.
    testing::writeFile(dir / "layers.key", "LayeredPressureValues 5,6,7\n"
                                           "ConvergenceSteps 1,2\n"
                                           "ConvergenceValues 0.5,0.25\n"
                                           "ConvergenceNames Step,Residual\n"
                                           "ConvergenceUnits 1,Pa\n");
    SettingsMap map;
    // Both writers fill the same map one after the other. The second must add its plot behind the
    // first instead of replacing it, and the order of the calls decides the order of the tabs.
    PlotGroup({file}, {"Layered Pressure X-Direction"}, "LayeredPressureValues", "Pressure", "Pa").writePlots(map);
    PlotData({file}, {"Convergence X-Direction"}).writePlots(map);

    ResultPlotsWidget page(map);
    auto* tabs = page.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Pressure");
    EXPECT_EQ(tabs->tabText(1), "Convergence");
    auto* layered = tabs->widget(0)->findChild<GraphWidget*>();
    ASSERT_NE(layered, nullptr);
    // Without x values the points are numbered from 1, so 5, 6, 7 lie at x = 1, 2, 3.
    EXPECT_EQ(layered->curve(0), (GraphWidget::Curve{{1, 5}, {2, 6}, {3, 7}}));
    auto* convergence = tabs->widget(1)->findChild<GraphWidget*>();
    ASSERT_NE(convergence, nullptr);
    // Here x comes from ConvergenceSteps and y from ConvergenceValues, paired by position.
    EXPECT_EQ(convergence->curve(0), (GraphWidget::Curve{{1, 0.5}, {2, 0.25}}));
}

}  // namespace
}  // namespace tessaro
