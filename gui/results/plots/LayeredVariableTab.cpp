/*
 * Builds one graph of layer values per direction from separate result files and lets a combo box
 * choose which is visible. The command name selects the variable, and its name goes into the title
 * and the key read from each file. Graphs and combo entries are added in the same order, so the
 * combo index also selects the graph.
 */
#include "gui/results/plots/LayeredVariableTab.h"

#include "gui/plots/GraphWidget.h"
#include "gui/results/plots/CurvePoints.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

#include <numeric>

namespace tessaro {

LayeredVariableTab::LayeredVariableTab(SettingsMap resultMap, const QString& resultFolder,
                                       const QString& commandName)
    : m_variable(QStringLiteral("Pressure"))
{
    if (commandName == QLatin1String("Osmivar:LaplaceDiffusion"))
        m_variable = QStringLiteral("Concentration");
    else if (commandName == QLatin1String("Caldovar:SolveCalorvo"))
        m_variable = QStringLiteral("Temperature");
    else if (commandName == QLatin1String("Caldovar:SolveVoltavar"))
        m_variable = QStringLiteral("Potential");

    m_layout = new QGridLayout(this);
    m_layout->addWidget(new QLabel(QStringLiteral("Layered") + m_variable), 0, 1);
    m_plotChoice = new QComboBox;
    m_layout->addWidget(m_plotChoice, 1, 1);
    m_layout->setRowStretch(2, 1);
    connect(m_plotChoice, &QComboBox::currentIndexChanged, this, &LayeredVariableTab::showPlot);
    for (const char* d : {"X", "Y", "Z"}) {
        const QString key = QStringLiteral("SolverResultFile") + QLatin1String(d);
        if (resultMap.contains(key))
            addPlot(resultFolder + QLatin1Char('/') + resultMap.getString(key, QString()), QLatin1String(d));
    }
}

void LayeredVariableTab::addPlot(const QString& file, const QString& direction)
{
    // A direction without a readable file or values gets neither a graph nor a combo entry, so the
    // indices stay in step.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    SettingsMap keys;
    if (!keys.readFile(file))
        return;
    const std::vector<double> values =
        keys.getDoubleVector(QStringLiteral("Layered") + m_variable + QStringLiteral("Values"));
    if (values.empty())
        return;
    std::vector<double> layers(values.size());
    // Layers count from 1: three values are plotted at 1, 2 and 3.
    std::iota(layers.begin(), layers.end(), 1.0);
    auto* graph = new GraphWidget(direction + QStringLiteral(" Layers"), m_variable, 10, 5, 10, QStringLiteral("%.2e"),
                                  QStringLiteral("%.2e"));
    graph->addCurve(makeCurvePoints(layers, values));
    m_layout->addWidget(graph, 2, 1);
    // Stored before addItem, because the first item emits an index change and showPlot then looks
    // for this graph.
    m_plots.push_back(graph);
    m_plotChoice->addItem(direction + QStringLiteral(" direction"));
    m_plotChoice->setCurrentIndex(0);
    // Setting index 0 again emits no signal, so this call is what hides a second or third graph
    // after it is added.
    showPlot(0);
}

void LayeredVariableTab::showPlot(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_plots.size())
        return;
    // The graphs share one layout cell, so the others must be hidden.
    for (QWidget* plot : m_plots)
        plot->hide();
    m_plots[static_cast<std::size_t>(index)]->show();
}

}  // namespace tessaro
