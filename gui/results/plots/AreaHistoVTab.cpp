/*
 * Plots two lists of the result map against each other, or shows a short text if they are missing
 * or do not match. Everything happens in the constructor, and graph() is non-null only after the
 * plotting branch.
 */
#include "gui/results/plots/AreaHistoVTab.h"

#include "core/TSUtilityLib/Logger.h"
#include "gui/plots/GraphWidget.h"
#include "gui/results/plots/CurvePoints.h"

#include <QGridLayout>
#include <QLabel>

namespace tessaro {

AreaHistoVTab::AreaHistoVTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    // Without a result folder the tab stays blank, with neither layout nor label.
    if (!resultPage.resultFolderExists)
        return;
    auto* grid = new QGridLayout(this);
    SettingsMap result = resultPage.resultMap;
    const bool present = result.contains(QStringLiteral("ContactAreas")) &&
                         result.contains(QStringLiteral("NumberOfContacts"));
    std::vector<double> areas;
    std::vector<double> counts;
    if (present) {
        areas = result.getDoubleVector(QStringLiteral("ContactAreas"));
        counts = result.getDoubleVector(QStringLiteral("NumberOfContacts"));
        logDebug("num1 = %lu, num2 = %lu\n", static_cast<unsigned long>(areas.size()),
                 static_cast<unsigned long>(counts.size()));
    }
    // makeCurvePoints() would cut lists of unequal length, so 5 areas and 4 counts are turned away
    // here. Two empty lists do pass and give an empty curve.
    if (present && areas.size() == counts.size()) {
        m_graph = new GraphWidget(QStringLiteral("Contact Area [m^2]"), QStringLiteral("Number of Contacts"), 12, 5,
                                  10, QStringLiteral("adapted"), QStringLiteral("adapted"));
        m_graph->addCurve(makeCurvePoints(areas, counts));
        grid->addWidget(m_graph, 0, 0);
    } else {
        grid->addWidget(new QLabel(QStringLiteral("No contact area histogram available.")), 0, 0);
    }
}

}  // namespace tessaro
