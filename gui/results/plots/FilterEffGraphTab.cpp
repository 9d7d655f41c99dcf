/*
 * Pairs the diameter of each particle type in the input map with the efficiency at the same
 * position in the result map, then draws the sorted pairs.
 */
#include "gui/results/plots/FilterEffGraphTab.h"

#include "gui/plots/GraphWidget.h"
#include "gui/results/plots/CurvePoints.h"

#include <QGridLayout>

#include <algorithm>
#include <utility>

namespace tessaro {

FilterEffGraphTab::FilterEffGraphTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    auto* grid = new QGridLayout(this);
    SettingsMap input = resultPage.inputMap;
    std::vector<double> diameters;
    input.push(QStringLiteral("ParticleDistribution"));
    // Types count from 1 and the first missing number ends the list.
    for (int e = 1;; ++e) {
        const QString block = QStringLiteral("ParticleType") + QString::number(e);
        if (!input.contains(block))
            break;
        input.push(block);
        diameters.push_back(2.0 * input.getDouble(QStringLiteral("Radius"), 0.0));
        // Without this pop the next block name would be looked up inside the current block.
        input.pop(1);
    }
    input.pop(1);
    SettingsMap result = resultMap;
    std::vector<double> efficiencies = result.getDoubleVector(QStringLiteral("FilterEfficiencyPerType"));

    // Efficiencies beyond the listed particle types have no diameter and are
    // left out.
    std::vector<std::pair<double, double>> pairs;
    for (std::size_t i = 0; i < std::min(diameters.size(), efficiencies.size()); ++i)
        pairs.emplace_back(diameters[i], efficiencies[i]);
    // Sorting pairs keeps each efficiency with its diameter: diameters {3, 1} with efficiencies
    // {0.9, 0.2} become {1, 3} with {0.2, 0.9}.
    std::sort(pairs.begin(), pairs.end());
    diameters.clear();
    efficiencies.clear();
    for (const auto& [d, e] : pairs) {
        diameters.push_back(d);
        efficiencies.push_back(e);
    }

    auto* plot = new GraphWidget(QStringLiteral("Diameter [m]"), QStringLiteral("Efficiency"), 10, 5, 10,
                                 QStringLiteral("adapted"), QStringLiteral("adapted"));
    plot->addCurve(makeCurvePoints(diameters, efficiencies));
    plot->setLogScaleX(true, false);
    plot->setRanges(true, false, 0.0, 1.0, 0.0, 1.0);
    grid->addWidget(plot, 1, 1);
}

GraphWidget* FilterEffGraphTab::graph() const
{
    // The tab's own layout made the plot a direct child; inside another container it would not be
    // found.
    return findChild<GraphWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace tessaro
