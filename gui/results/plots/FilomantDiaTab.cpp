/*
 * Draws volume fraction over fiber diameter as one curve on a scrollable page, read from two
 * parallel lists in the result map. All the work happens once, in the constructor, which can end
 * early: an invalid page leaves the tab without a layout, and an empty diameter list puts a text
 * label in the graph's place.
 */
#include "gui/results/plots/FilomantDiaTab.h"

#include "gui/plots/GraphWidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>

#include <algorithm>

namespace tessaro {

FilomantDiaTab::FilomantDiaTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    if (!resultPage.valid)
        return;
    auto* grid = new QGridLayout(this);
    auto* tabs = new QTabWidget;
    grid->addWidget(tabs, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget;
    auto* innerGrid = new QGridLayout(inner);
    innerGrid->setSizeConstraint(QLayout::SetMaximumSize);
    scroll->setWidget(inner);
    tabs->addTab(scroll, QStringLiteral("Graph"));

    SettingsMap result = resultPage.resultMap;
    const std::vector<double> diameters = result.getDoubleVector(QStringLiteral("FiberDiameter"));
    if (diameters.empty()) {
        innerGrid->addWidget(new QLabel(QStringLiteral("<no fibers found>")), 0, 0);
        return;
    }
    const std::vector<double> fractions = result.getDoubleVector(QStringLiteral("FiberDiameterVolumeFraction"));
    // The curve starts at the origin. Diameters {2, 4} with fractions {30, 70} give (0,0), (2,30)
    // and (4,70), and the maxima gathered in the same loop end the axes at 4 and 70.
    GraphWidget::Curve points{{0.0, 0.0}};
    double maxDiameter = 0.0;
    double maxFraction = 0.0;
    // A short fraction list ends the curve at its last entry.
    for (std::size_t i = 0; i < std::min(diameters.size(), fractions.size()); ++i) {
        points.push_back({diameters[i], fractions[i]});
        maxDiameter = std::max(maxDiameter, diameters[i]);
        maxFraction = std::max(maxFraction, fractions[i]);
    }
    auto* graph = new GraphWidget(QStringLiteral("Fiber Diameter [m]"), QStringLiteral("Volume Fraction [%]"), 12, 5, 10,
                                  QStringLiteral("adapted"), QStringLiteral("adapted"));
    graph->addCurve(points);
    graph->setMinimumHeight(300);
    graph->setRanges(false, false, 0.0, maxDiameter, 0.0, maxFraction);
    innerGrid->addWidget(graph, 0, 0);
}

}  // namespace tessaro
