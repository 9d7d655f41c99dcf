/*
 * Plots velocity over pressure drop: the listed points plus this result's own point as red
 * markers, and the fitted law as a black line. The point lists come from the input or the result
 * map, depending on the input type.
 */
#include "gui/results/plots/ForchheimerTab.h"

#include "gui/plots/GraphWidget.h"
#include "gui/results/plots/CurvePoints.h"

#include <QGridLayout>

namespace tessaro {

ForchheimerTab::ForchheimerTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    auto* grid = new QGridLayout(this);
    SettingsMap input = resultPage.inputMap;
    SettingsMap result = resultPage.resultMap;
    std::vector<double> pressureDrops;
    std::vector<double> velocities;
    if (input.getInt(QStringLiteral("ForchheimInputType"), 0) == 0) {
        pressureDrops = input.getDoubleVector(QStringLiteral("PressureDropList"));
        velocities = input.getDoubleVector(QStringLiteral("VelocityList"));
    } else {
        pressureDrops = result.getDoubleVector(QStringLiteral("PressureDropListFromTsrs"));
        velocities = result.getDoubleVector(QStringLiteral("VelocityListFromTsrs"));
    }
    // A result without either key of its point draws the earlier points and
    // a fit through the origin only.
    const double dpResult = result.contains(QStringLiteral("PressureDropInput"))
                                ? result.getDouble(QStringLiteral("PressureDropInput"), 0.0)
                                : result.getDouble(QStringLiteral("PressureDropOutput"), 0.0);
    const double vResult = result.contains(QStringLiteral("MeanVelocityInput"))
                               ? result.getDouble(QStringLiteral("MeanVelocityInput"), 0.0)
                               : result.getDouble(QStringLiteral("MeanVelocityOutput"), 0.0);
    // The result's point joins both lists, so it cannot hide a mismatch: lengths 3 and 2 become 4
    // and 3, and the tab stays without a graph.
    pressureDrops.push_back(dpResult);
    velocities.push_back(vResult);
    if (pressureDrops.size() != velocities.size())
        return;

    auto* graph = new GraphWidget(QStringLiteral("Pressure Drop [Pa]"), QStringLiteral("Velocity [m/s]"), 10, 5, 10,
                              QStringLiteral("%.2e"), QStringLiteral("%.2e"));
    graph->addCurve(makeCurvePoints(pressureDrops, velocities));
    const double c1 = result.getDouble(QStringLiteral("ForchheimerCoeff1"), 0.0);
    const double c2 = result.getDouble(QStringLiteral("ForchheimerCoeff2"), 0.0);
    GraphWidget::Curve fit;
    // Steps evenly through velocity and computes the pressure drop, because the law gives dp from
    // v while dp is on the x-axis. With c1 = 2, c2 = 3 and vResult = 2, k = 50 gives v = 1 and the
    // point (5, 1).
    for (int k = 0; k <= 100; ++k) {
        const double v = k * vResult / 100.0;
        fit.push_back({c1 * v + c2 * v * v, v});
    }
    graph->addCurve(fit);
    graph->setLegendVisible(false);
    // Curves are addressed in the order they were added: 0 is the points, 1 the fit. Swapping the
    // addCurve calls would swap the styles.
    graph->setCurveLine(0, Qt::transparent, false);
    graph->setCurveMarkers(0, true, Qt::red, 3);
    graph->setCurveLine(1, Qt::black, true);
    graph->setCurveMarkers(1, false, Qt::black, 3);
    grid->addWidget(graph, 2, 1);
}

GraphWidget* ForchheimerTab::graph() const
{
    return findChild<GraphWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace tessaro
