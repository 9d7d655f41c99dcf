/*
 * Builds one tab of solid volume fraction profiles per direction, stacking up to three graphs in a
 * splitter. The constructor runs addDirectionPage for X, Y and Z, and a direction without layer
 * data gets no tab. Each page starts with the overall profile and adds a graph by material and one
 * by material ID only when such data exist. The layer curves on a page share one step length, so
 * their x axes agree.
 */
#include "gui/results/plots/Stats1GraphTab.h"

#include "core/text/TextFormat.h"
#include "gui/plots/GraphWidget.h"

#include <QGridLayout>
#include <QSplitter>
#include <QTabWidget>

#include <algorithm>

namespace tessaro {

namespace {

GraphWidget* profileGraph(const QString& xCaption)
{
    return new GraphWidget(xCaption, QStringLiteral("SVF [1]"), 10, 5, 10, QStringLiteral("adapted"),
                           QStringLiteral("adapted"));
}

// Value j is placed at the far end of its layer, not at its start: three values with a step of 2
// lie at 2, 4 and 6.
GraphWidget::Curve layerCurve(const std::vector<double>& values, double step)
{
    GraphWidget::Curve points;
    for (std::size_t j = 0; j < values.size(); ++j)
        points.push_back({double(j + 1) * step, values[j]});
    return points;
}

// Reaches only curves already in the graph, so it has to run after the last one is added.
void markersOff(GraphWidget* graph)
{
    for (int c = 0; c < graph->curveCount(); ++c)
        graph->setCurveMarkers(c, false, Qt::transparent, 3);
}

}  // namespace

Stats1GraphTab::Stats1GraphTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    auto* grid = new QGridLayout(this);
    m_pages = new QTabWidget;
    grid->addWidget(m_pages, 0, 0);
    for (const char* d : {"X", "Y", "Z"})
        addDirectionPage(QLatin1String(d), resultMap, resultPage.inputMap, resultPage.voxelLength);
}

void Stats1GraphTab::addDirectionPage(const QString& d, SettingsMap result, SettingsMap input, double voxelLength)
{
    const QString layersKey = d + QStringLiteral("LayersSVF");
    if (!result.contains(layersKey))
        return;
    const std::vector<double> svf = result.getDoubleVector(layersKey);
    double f = 1.0;
    // The unit is chosen for the full thickness, layer count times voxel length. The factor f is
    // handed over here, so step must be computed after this call. A voxel length of 0.000001 with
    // a factor of 1000000 would give a step of 1.
    const QString unit = lengthUnit(double(svf.size()) * voxelLength, f);
    const QString xCaption = d + QStringLiteral(" Layers [") + unit + QLatin1Char(']');
    const double step = voxelLength * f;

    GraphWidget* first = profileGraph(xCaption);
    first->addCurve(layerCurve(svf, step));
    // The curves are named and drawn without markers only beside the
    // estimated profile; a layer curve alone keeps the graph's defaults.
    if (result.contains(QStringLiteral("Layers") + d) && result.contains(QStringLiteral("SVF") + d)) {
        const std::vector<double> L = result.getDoubleVector(QStringLiteral("Layers") + d);
        const std::vector<double> S = result.getDoubleVector(QStringLiteral("SVF") + d);
        GraphWidget::Curve estimated;
        for (std::size_t i = 0; i < std::min(L.size(), S.size()); ++i)
            estimated.push_back({L[i] * step, S[i]});
        first->addCurve(estimated);
        first->setCurveName(1, QStringLiteral("Estimated SVF"));
        // A missing method reads as 0, which draws no thickness line.
        const int method = input.getInt(QStringLiteral("Method"), 0);
        // The thickness line needs four estimated points.
        if (method != 0 && method != 3 && L.size() >= 4 && S.size() >= 4) {
            // Draws a level line at the mean of the first four fractions, from the midpoint of the
            // first two positions to that of the last two. Positions 2, 4, 10 and 12 give a line
            // from 3 to 11, times the step.
            const double m = (S[0] + S[1] + S[2] + S[3]) / 4.0;
            first->addCurve({{(L[0] + L[1]) / 2.0 * step, m}, {(L[2] + L[3]) / 2.0 * step, m}});
            first->setCurveName(2, QStringLiteral("Thickness"));
        }
        first->setCurveName(0, QStringLiteral("Layers SVF"));
        markersOff(first);
    }
    first->update();

    GraphWidget* materials = nullptr;
    for (int w = 1; w <= 16; ++w) {
        const QString block = QStringLiteral("Material") + QString::number(w);
        if (!result.contains(block))
            continue;
        result.push(block);
        const QString name = result.getString(QStringLiteral("Name"), QString());
        const std::vector<double> values = result.getDoubleVector(QStringLiteral("SolidVolumeFraction") + d);
        result.pop(1);
        // The graph is created with the first material found, so a page without materials gets no
        // empty graph.
        if (!materials)
            materials = profileGraph(xCaption);
        materials->addCurve(layerCurve(values, step));
        materials->setCurveName(materials->curveCount() - 1, name);
    }
    if (materials)
        markersOff(materials);

    GraphWidget* ids = nullptr;
    for (int k = 0; k <= 15; ++k) {
        const QString key = layersKey + QStringLiteral("Material") + QString::number(k);
        const QString block = QStringLiteral("MaterialID") + QString::number(k);
        std::vector<double> values;
        // The direct key wins over the "MaterialID" block. If it exists but holds no values, the
        // block isn't tried and this ID is skipped.
        if (result.contains(key)) {
            values = result.getDoubleVector(key);
        } else if (result.contains(block)) {
            result.push(block);
            values = result.getDoubleVector(QStringLiteral("SolidVolumeFraction") + d);
            result.pop(1);
        }
        if (values.empty())
            continue;
        if (!ids)
            ids = profileGraph(xCaption);
        ids->addCurve(layerCurve(values, step));
        ids->setCurveName(ids->curveCount() - 1, QStringLiteral("SVF MaterialID ") + QString::number(k));
    }
    if (ids)
        markersOff(ids);

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(first);
    if (materials)
        splitter->addWidget(materials);
    if (ids)
        splitter->addWidget(ids);
    m_pages->addTab(splitter, d + QStringLiteral("-Dir SVF"));
}

}  // namespace tessaro
