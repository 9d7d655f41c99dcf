/*
 * Turns stored plot definitions into graph widgets and arranges them by group. The constructor
 * walks the numbered "Plot" blocks, readPlot builds one graph from each, and addPlotToGroup sorts
 * it into a list of groups that PlotsWidget then lays out. The code relies on the current position
 * in the settings map: each push into a plot or graph block is matched by a pop before the next
 * block is opened.
 */
#include "gui/results/plots/ResultPlotsWidget.h"

#include "core/TSUtilityLib/Logger.h"
#include "gui/plots/GraphWidget.h"
#include "gui/results/plots/CurvePoints.h"
#include "gui/results/plots/PlotsWidget.h"

#include <QGridLayout>
#include <QTabWidget>

namespace tessaro {

// The list is searched from the front and a new group is appended when no name fits. Plots named
// A, None, A, None give three groups: A with two plots, then two separate "None" groups.
void addPlotToGroup(std::vector<ResultPlotGroup>& groups, const QString& name, QWidget* plot, const QString& title)
{
    if (name != QLatin1String("None")) {
        for (ResultPlotGroup& group : groups) {
            if (group.name == name) {
                group.titles.append(title);
                group.plots.push_back(plot);
                return;
            }
        }
    }
    groups.push_back(ResultPlotGroup{name, QStringList{title}, {plot}});
}

namespace {

// A label "Pressure" with unit "Pa" gives "Pressure [Pa]"; without a unit no brackets are added.
QString caption(SettingsMap& map, const QString& labelKey, const QString& unitKey)
{
    QString text = map.getString(labelKey, QString());
    const QString unit = map.getString(unitKey, QString());
    if (!unit.isEmpty())
        text += QStringLiteral(" [") + unit + QLatin1Char(']');
    return text;
}

// An unknown or missing draw style changes only the marker size and otherwise keeps the defaults
// of CurveStyle.
CurveStyle styleOf(const QString& drawStyle)
{
    CurveStyle style;
    style.markerSize = 3;
    if (drawStyle == QLatin1String("Bars")) {
        style.mode = 1;
        style.showMarkers = false;
    } else if (drawStyle == QLatin1String("Lines")) {
        style.showMarkers = false;
    } else if (drawStyle == QLatin1String("Points")) {
        style.showLine = false;
    }
    return style;
}

// Expects the map to stand inside one plot's block and leaves it there. Group and title go back
// through the references, since the graph isn't given them.
GraphWidget* readPlot(SettingsMap& map, QString& group, QString& title)
{
    group = map.getString(QStringLiteral("PlotGroup"), QStringLiteral("None"));
    title = map.getString(QStringLiteral("PlotTitle"), QString());
    auto* graph = new GraphWidget(caption(map, QStringLiteral("XAxisLabel"), QStringLiteral("XAxisUnit")),
                                  caption(map, QStringLiteral("YAxisLabel"), QStringLiteral("YAxisUnit")), 12, 5, 10,
                                  QStringLiteral("adapted"), QStringLiteral("adapted"));
    // Only the exact text "Auto" counts as automatic; a missing or different entry passes false,
    // with limits that default to 0.
    const bool autoX = map.getString(QStringLiteral("XAxisRange"), QString()) == QLatin1String("Auto");
    const bool autoY = map.getString(QStringLiteral("YAxisRange"), QString()) == QLatin1String("Auto");
    graph->setRanges(autoX, autoY, map.getDouble(QStringLiteral("XAxisMinValue"), 0.0),
                     map.getDouble(QStringLiteral("XAxisMaxValue"), 0.0),
                     map.getDouble(QStringLiteral("YAxisMinValue"), 0.0),
                     map.getDouble(QStringLiteral("YAxisMaxValue"), 0.0));
    graph->setLogScaleX(map.getBool(QStringLiteral("XAxisLogScale"), false), false);
    if (map.contains(QStringLiteral("DrawTitleBox")))
        graph->drawTitleBox = map.getBool(QStringLiteral("DrawTitleBox"), graph->drawTitleBox);
    const int graphs = map.getInt(QStringLiteral("NumberOfGraphs"), 0);
    for (int g = 1; g <= graphs; ++g) {
        map.push(QStringLiteral("Graph") + QString::number(g));
        const QString drawStyle = map.getString(QStringLiteral("DrawStyle"), QString());
        const QString name = map.getString(QStringLiteral("GraphTitle"), QString());
        const std::vector<double> xs = map.contains(QStringLiteral("XValues"))
                                           ? map.getDoubleVector(QStringLiteral("XValues"))
                                           : std::vector<double>();
        const std::vector<double> ys = map.contains(QStringLiteral("YValues"))
                                           ? map.getDoubleVector(QStringLiteral("YValues"))
                                           : std::vector<double>();
        // Both value lists must be read before this pop, and the next "Graph" block is looked up
        // from the plot's block again.
        map.pop(1);
        graph->addStyledCurve(makeCurvePoints(xs, ys), styleOf(drawStyle));
        // The curve just added is the last one, hence the count minus one. "None" leaves it
        // without a name being set.
        if (name != QLatin1String("None"))
            graph->setCurveName(graph->curveCount() - 1, name);
    }
    return graph;
}

}  // namespace

ResultPlotsWidget::ResultPlotsWidget(SettingsMap map)
{
    // No pop follows for this push: the map is the constructor's own parameter and isn't used
    // after the plots are read.
    map.push(QStringLiteral("Plots"));
    const int n = map.getInt(QStringLiteral("NumberOfPlots"), 0);
    logDebug("   - number of plots: %d.\n", n);
    if (n <= 0)
        return;
    std::vector<ResultPlotGroup> groups;
    for (int p = 1; p <= n; ++p) {
        map.push(QStringLiteral("Plot") + QString::number(p));
        QString group;
        QString title;
        GraphWidget* graph = readPlot(map, group, title);
        map.pop(1);
        addPlotToGroup(groups, group, graph, title);
    }
    auto* grid = new QGridLayout(this);
    // A single group needs no tabs, so its name isn't shown.
    if (groups.size() == 1) {
        grid->addWidget(new PlotsWidget(groups[0].plots, groups[0].titles), 0, 0);
        return;
    }
    auto* tabs = new QTabWidget;
    for (const ResultPlotGroup& group : groups)
        tabs->addTab(new PlotsWidget(group.plots, group.titles), group.name);
    grid->addWidget(tabs, 0, 0);
}

}  // namespace tessaro
