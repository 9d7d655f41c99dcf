/*
 * Turns the volume list of a result into a histogram, drawn as a step curve and written as an HTML
 * table. The constructor takes the stored choices from the input map and the volumes from the
 * result map, copies the choices into the options editor and calls createGraph. That method reads
 * the choices back from the editor, so the editor has to be filled first. The same bins feed the
 * report and the curve. Without volumes a label replaces the widgets.
 */
#include "gui/results/plots/VolumeHistoVTab.h"

#include "gui/plots/GraphWidget.h"
#include "gui/util/HistogramSettings.h"
#include "gui/widgets/HistogramWidget2015.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>

#include <algorithm>

namespace tessaro {

GraphWidget::Curve volumeStepCurve(const std::vector<double>& heights, const std::vector<double>& lower,
                                   const std::vector<double>& upper)
{
    // The shortest list sets the bin count, which keeps every index below valid in all three
    // lists.
    const std::size_t bins = std::min({heights.size(), lower.size(), upper.size()});
    GraphWidget::Curve steps;
    // Without a bin there is no first or last edge to read.
    if (bins == 0)
        return steps;
    // Bins 1-2 and 2-3 with heights 5 and 6 give (1,0), (1,5), (2,5), (2,6), (3,6), (3,0), which
    // is 2 * bins + 2 points.
    steps.push_back({lower[0], 0.0});
    for (std::size_t i = 0; i < bins; ++i) {
        steps.push_back({lower[i], heights[i]});
        steps.push_back({upper[i], heights[i]});
    }
    steps.push_back({upper[bins - 1], 0.0});
    return steps;
}

VolumeHistoVTab::VolumeHistoVTab(ResultPage page)
    : VisualisationTab(std::move(page))
{
    // Returning here leaves the widget pointers null and the tab without a layout; createGraph
    // checks for that.
    if (!resultPage.resultFolderExists)
        return;

    SettingsMap input = resultPage.inputMap;
    input.push(QStringLiteral("Histogram"));
    if (input.contains(QStringLiteral("HistogramXAxis")))
        m_diameterAxis = isDiameterText(input.getString(QStringLiteral("HistogramXAxis"), QString()));
    if (input.contains(QStringLiteral("HistogramYAxis")))
        m_yAxisChoice = histogramYAxisIndex(input.getString(QStringLiteral("HistogramYAxis"), QString()));
    if (input.contains(QStringLiteral("HistogramMode")))
        m_binningMode = isMinMaxText(input.getString(QStringLiteral("HistogramMode"), QString())) ? 1 : 0;
    m_minimalValue = input.getDouble(QStringLiteral("MinimalValue"), m_minimalValue);
    m_maximalValue = input.getDouble(QStringLiteral("MaximalValue"), m_maximalValue);
    m_numberOfBins = input.getInt(QStringLiteral("NumberOfBins"), m_numberOfBins);
    if (input.contains(QStringLiteral("ThresholdValue")))
        m_thresholds = input.getDoubleVector(QStringLiteral("ThresholdValue"));
    input.pop(1);

    bool hasData = false;
    // There is no break, so the last key present wins: PoreVolume replaces ObjectVolume, which
    // replaces ComponentVolume.
    for (const char* key : {"ComponentVolume", "ObjectVolume", "PoreVolume"}) {
        if (resultMap.contains(QLatin1String(key))) {
            m_volumes = resultMap.getDoubleVector(QLatin1String(key));
            hasData = true;
        }
    }

    auto* grid = new QGridLayout(this);
    auto* splitter = new QSplitter(Qt::Horizontal);
    m_graph = new GraphWidget(QStringLiteral("Max. Volume [m^3]"), QStringLiteral("Count Probability [%]"), 12, 5, 10,
                              QStringLiteral("adapted"), QStringLiteral("adapted"));
    m_graph->addCurve({});
    auto* tabs = new QTabWidget;
    auto* optionsPage = new QWidget;
    auto* optionsGrid = new QGridLayout(optionsPage);
    m_options = new HistogramWidget2015;
    optionsGrid->addWidget(m_options, 0, 0);
    auto* update = new QPushButton(QStringLiteral("Update Histogram"));
    optionsGrid->addWidget(update, 1, 0);
    connect(update, &QPushButton::clicked, this, &VolumeHistoVTab::createGraph);
    tabs->addTab(optionsPage, QStringLiteral("Options"));
    auto* reportPage = new QWidget;
    auto* reportGrid = new QGridLayout(reportPage);
    m_report = new QTextEdit;
    m_report->setReadOnly(true);
    reportGrid->addWidget(m_report, 0, 0);
    tabs->addTab(reportPage, QStringLiteral("Histogram"));

    m_options->setDiameterAxis(m_diameterAxis);
    m_options->setYAxisIndex(m_yAxisChoice);
    m_options->setMode(m_binningMode);
    m_options->setMinimalValue(m_minimalValue);
    m_options->setMaximalValue(m_maximalValue);
    // A negative stored count becomes 0 first, because the cast would turn -1 into a huge unsigned
    // number.
    m_options->setNumberOfBins(static_cast<unsigned>(std::max(m_numberOfBins, 0)));
    m_options->setThresholds(m_thresholds);

    splitter->addWidget(m_graph);
    splitter->addWidget(tabs);
    if (hasData) {
        createGraph();
        grid->addWidget(splitter, 0, 0);
    } else {
        // The splitter has no parent yet, so it is deleted by hand. Its children go with it, and
        // the three pointers are cleared so that none of them dangles.
        delete splitter;
        m_graph = nullptr;
        m_options = nullptr;
        m_report = nullptr;
        grid->addWidget(new QLabel(QStringLiteral("No volume histogram available.")), 0, 0);
    }
}

VolumeHistoVTab::~VolumeHistoVTab() = default;

void VolumeHistoVTab::createGraph()
{
    if (!m_options)
        return;
    SettingsMap choices;
    m_options->getSettings(choices);
    m_diameterAxis = isDiameterText(choices.getString(QStringLiteral("HistogramXAxis"), QString()));
    m_yAxisChoice = histogramYAxisIndex(choices.getString(QStringLiteral("HistogramYAxis"), QString()));
    m_binningMode = histogramModeIndex(choices.getString(QStringLiteral("HistogramMode"), QString()));
    m_minimalValue = choices.getDouble(QStringLiteral("MinimalValue"), 0.0);
    m_maximalValue = choices.getDouble(QStringLiteral("MaximalValue"), 0.0);
    m_numberOfBins = choices.getInt(QStringLiteral("NumberOfBins"), 0);
    m_thresholds = m_options->getThresholds();
    // One bin needs two boundaries. Returning here keeps the previous curve and report on screen,
    // although the members already hold the new choices.
    if (m_binningMode == 2 && m_thresholds.size() < 2)
        return;

    std::vector<double> heights;
    std::vector<double> lower;
    std::vector<double> upper;
    // The three lists are filled by this call, and a negative bin count is passed on as 0.
    const std::size_t bins = computeHistogramBins(heights, lower, upper, m_volumes, m_yAxisChoice, m_diameterAxis,
                                                  m_binningMode, static_cast<std::size_t>(std::max(m_numberOfBins, 0)),
                                                  m_minimalValue, m_maximalValue, m_thresholds);
    m_report->setHtml(makeHistogramHtml(m_yAxisChoice, m_diameterAxis, heights, lower, upper, static_cast<int>(bins)));

    const GraphWidget::Curve steps = volumeStepCurve(heights, lower, upper);
    m_graph->setAxisCaptions(true, histogramXAxisLabel(m_diameterAxis), histogramYAxisLabel(m_yAxisChoice));
    // The old curve is cleared first, so curve 0 is the current histogram after each update.
    m_graph->clearCurves();
    m_graph->addCurve(steps);
    m_graph->update();
}

}  // namespace tessaro
