/*
 * Walks the numbered time blocks of the result map, collects two curves over time and builds a
 * graph for each curve that got points. The process type in the input map decides whether the
 * first curve holds flow rate or pressure drop, and its caption follows the same flag.
 */
#include "gui/results/plots/FilterGraphTab.h"

#include "core/text/TextFormat.h"
#include "gui/plots/GraphWidget.h"

#include <QGridLayout>
#include <QSplitter>

namespace tessaro {

FilterGraphTab::FilterGraphTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    SettingsMap input = resultPage.inputMap;
    SettingsMap result = resultMap;
    const bool constPressure = input.getString(QStringLiteral("ProcessData:Type"), QString()) ==
                               QLatin1String("SinglePassConstPressure");
    const QString firstCaption = constPressure ? QStringLiteral("Flow Rate [l/min]") : QStringLiteral("Pressure Drop [Pa]");
    const QString secondCaption = unitMarkupToText(QStringLiteral("Deposited Dust [g/m%pow2]"));
    GraphWidget::Curve first;
    GraphWidget::Curve second;
    // Time blocks are numbered from 0 without gaps: the first gap ends them.
    for (int i = 0;; ++i) {
        const QString block = QStringLiteral("Time") + QString::number(i);
        if (!result.contains(block))
            break;
        result.push(block);
        const double t = result.getDouble(QStringLiteral("Time"), 0.0);
        const QString key = constPressure ? QStringLiteral("FlowRate") : QStringLiteral("PressureDrop");
        // A block that lacks a quantity adds no point to that curve, rather than a false zero, so
        // the two curves can differ in length.
        if (result.contains(key))
            first.push_back({t, result.getDouble(key, 0.0)});
        if (result.contains(QStringLiteral("TotalDepositedDust")))
            second.push_back({t, 1000.0 * result.getDouble(QStringLiteral("TotalDepositedDust"), 0.0)});
        // Leaves the block again; otherwise Time1 would be looked up inside Time0.
        result.pop(1);
    }
    auto* grid = new QGridLayout(this);
    auto* graphs = new QSplitter(Qt::Vertical);
    grid->addWidget(graphs, 0, 0);
    auto addGraph = [graphs](const QString& yCaption, const GraphWidget::Curve& points) {
        auto* graph = new GraphWidget(QStringLiteral("Time [s]"), yCaption, 10, 5, 10, QStringLiteral("adapted"),
                                      QStringLiteral("adapted"));
        graph->addCurve(points);
        graphs->addWidget(graph);
    };
    if (!first.empty())
        addGraph(firstCaption, first);
    if (!second.empty())
        addGraph(secondCaption, second);
}

QSplitter* FilterGraphTab::splitter() const
{
    // Only the splitter is a direct child of the tab. The graphs are children of the splitter, and
    // it exists even when no curve has points.
    return findChild<QSplitter*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace tessaro
