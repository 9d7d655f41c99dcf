/*
 * Plots two value lists against each other and redraws when one of four combo boxes changes. Both
 * constructors end in buildLayout, which creates the widgets, registers the first unit of each
 * axis and draws once. After that each slot stores its index and calls updateGraph, which fetches
 * the lists afresh, filters and scales them and replaces the curve. Unit lists and unit combo
 * boxes grow together, so a combo index is also a list index.
 */
#include "gui/results/plots/GraphTab.h"

#include "gui/plots/GraphWidget.h"
#include "gui/results/plots/CurvePoints.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessaro {

// Keeps only the keys; updateGraph reads the values from the result map at each redraw.
GraphTab::GraphTab(ResultPage page, const QString& xKey, const QString& yKey, const QString& xCaption,
                   const QString& yCaption)
    : VisualisationTab(std::move(page))
    , m_xKey(xKey)
    , m_yKey(yKey)
    , m_xCaption(xCaption)
    , m_yCaption(yCaption)
    , m_xUnits(std::make_unique<std::vector<UnitChoice>>())
    , m_yUnits(std::make_unique<std::vector<UnitChoice>>())
{
    buildLayout();
}

// Leaves both keys empty, which is how buildLayout and updateGraph know to use the given values
// and unit texts.
GraphTab::GraphTab(ResultPage page, std::vector<double> xValues, const QString& xUnitText,
                   std::vector<double> yValues, const QString& yUnitText, const QString& xCaption,
                   const QString& yCaption)
    : VisualisationTab(std::move(page))
    , m_xValues(std::move(xValues))
    , m_xUnitText(xUnitText)
    , m_yValues(std::move(yValues))
    , m_yUnitText(yUnitText)
    , m_xCaption(xCaption)
    , m_yCaption(yCaption)
    , m_xUnits(std::make_unique<std::vector<UnitChoice>>())
    , m_yUnits(std::make_unique<std::vector<UnitChoice>>())
{
    buildLayout();
}

GraphTab::~GraphTab() = default;

void GraphTab::buildLayout()
{
    m_graphType = 0;
    m_xUnitIndex = 0;
    m_yUnitIndex = 0;
    m_phase = 0;
    auto* box = new QVBoxLayout(this);
    m_graph = new GraphWidget(m_xCaption, m_yCaption, 10, 5, 10, QStringLiteral("adapted"), QStringLiteral("adapted"));
    m_graph->addCurve({});
    m_graph->setRanges(true, true, 0.0, 1.0, 0.0, 1.0);
    box->addWidget(m_graph);

    auto* grid = new QGridLayout;
    box->addLayout(grid);
    m_typeCombo = new QComboBox;
    m_typeCombo->addItem(m_yCaption + QStringLiteral(" over ") + m_xCaption);
    m_typeCombo->addItem(m_xCaption + QStringLiteral(" over ") + m_yCaption);
    grid->addWidget(new QLabel(QStringLiteral("Graph Type:")), 0, 0);
    grid->addWidget(m_typeCombo, 0, 1);
    connect(m_typeCombo, &QComboBox::currentIndexChanged, this, &GraphTab::typeChanged);
    m_phaseCombo = new QComboBox;
    m_phaseCombo->addItem(QStringLiteral("Non-Wetting Saturation"));
    m_phaseCombo->addItem(QStringLiteral("Wetting Saturation"));
    grid->addWidget(new QLabel(QStringLiteral("Phase Selection:")), 1, 0);
    grid->addWidget(m_phaseCombo, 1, 1);
    connect(m_phaseCombo, &QComboBox::currentIndexChanged, this, &GraphTab::wettingChanged);
    m_yUnitCombo = new QComboBox;
    grid->addWidget(new QLabel(m_yCaption + QStringLiteral(" Unit:")), 2, 0);
    grid->addWidget(m_yUnitCombo, 2, 1);
    m_xUnitCombo = new QComboBox;
    grid->addWidget(new QLabel(m_xCaption + QStringLiteral(" Unit:")), 3, 0);
    grid->addWidget(m_xUnitCombo, 3, 1);

    // Both first units are added before the slots are connected. The first item in an empty combo
    // box becomes current and emits currentIndexChanged, and a redraw at that point could look up
    // an x unit that is not there yet.
    addYUnit(m_yKey.isEmpty() ? m_yUnitText : resultMap.getUnit(m_yKey), 1.0);
    addXUnit(m_xKey.isEmpty() ? m_xUnitText : resultMap.getUnit(m_xKey), 1.0);
    connect(m_yUnitCombo, &QComboBox::currentIndexChanged, this, &GraphTab::yChanged);
    connect(m_xUnitCombo, &QComboBox::currentIndexChanged, this, &GraphTab::xChanged);

    updateGraph();
    m_graph->setRanges(true, true, m_graph->xMin(), m_graph->xMax(), m_graph->yMin(), m_graph->yMax());
}

void GraphTab::addXUnit(const QString& unit, double factor)
{
    // The list entry goes in before the combo item, so that an index reported by the combo box can
    // already be looked up.
    m_xUnits->emplace_back(unit, factor);
    m_xUnitCombo->addItem(unit);
}

void GraphTab::addYUnit(const QString& unit, double factor)
{
    m_yUnits->emplace_back(unit, factor);
    m_yUnitCombo->addItem(unit);
}

namespace {

// Multiplies in place, so it must run once per fresh copy. With the unit ("%", 100) and the
// caption "Saturation", 0.25 becomes 25 and the text "Saturation [%]".
QString scaleInto(std::vector<double>* values, const UnitChoice& unit, const QString& caption)
{
    for (double& v : *values)
        v *= unit.second;
    return caption + QStringLiteral(" [") + unit.first + QLatin1Char(']');
}

}  // namespace

QString GraphTab::calcX(std::vector<double>* values)
{
    // at() throws for an index outside the list, including -1, which the cast turns into a huge
    // number.
    return scaleInto(values, m_xUnits->at(static_cast<std::size_t>(m_xUnitIndex)), m_xCaption);
}

QString GraphTab::calcY(std::vector<double>* values)
{
    return scaleInto(values, m_yUnits->at(static_cast<std::size_t>(m_yUnitIndex)), m_yCaption);
}

void GraphTab::updateGraph()
{
    // Works on copies because the steps below change the values. Scaling the stored list itself
    // would turn 0.5 into 50 and, at the next redraw, into 5000.
    std::vector<double> xs = m_xKey.isEmpty() ? m_xValues : resultMap.getDoubleVector(m_xKey);
    std::vector<double> ys = m_yKey.isEmpty() ? m_yValues : resultMap.getDoubleVector(m_yKey);
    // With no data the graph keeps its present curve, ranges and captions.
    if (xs.empty() || ys.empty())
        return;
    // Unequal lists are cut to the shorter before the filter walks them.
    const std::size_t n = std::min(xs.size(), ys.size());
    xs.resize(n);
    ys.resize(n);
    // Only y is tested, but both lists lose the entry so that the pairs stay aligned: ys {1, inf,
    // 3} with xs {0.1, 0.2, 0.3} leave (0.1, 1) and (0.3, 3). After an erase the index stays,
    // since the next entry has moved into its place.
    for (std::size_t i = 0; i < ys.size();) {
        if (!std::isfinite(ys[i])) {
            ys.erase(ys.begin() + static_cast<std::ptrdiff_t>(i));
            xs.erase(xs.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // The complement to the other phase needs saturation as a fraction, so it comes before the
    // unit scaling: 0.3 becomes 0.7 and then 70 %.
    if (m_phase == 1)
        for (double& x : xs)
            x = 1.0 - x;
    const QString xText = calcX(&xs);
    const QString yText = calcY(&ys);

    GraphWidget::Curve points;
    for (std::size_t i = 0; i < xs.size(); ++i)
        points.push_back(m_graphType == 0 ? GraphWidget::Point{xs[i], ys[i]} : GraphWidget::Point{ys[i], xs[i]});

    const QString none;
    // The filter may have removed every pair, and then fixed values stand in for the extremes of
    // an empty list.
    const double yMax = ys.empty() ? 1.0 : parallelMax(ys.data(), ys.size(), none);
    const double yMin = ys.empty() ? 1.0 : parallelMin(ys.data(), ys.size(), none);
    const double xMin = ys.empty() ? 1.0 : parallelMin(xs.data(), xs.size(), none);
    // The upper x end is full saturation, not the largest value found. Index 1 therefore relies on
    // the second x unit having the factor 100, as the one added by makeRelativePropertyTabs does.
    const double xMax = m_xUnitIndex == 1 ? 100.0 : 1.0;
    if (m_graphType == 0) {
        m_graph->setRanges(false, false, xMin, xMax, yMin, yMax);
        m_graph->setAxisCaptions(true, xText, yText);
    } else {
        m_graph->setRanges(false, false, yMin, yMax, xMin, xMax);
        m_graph->setAxisCaptions(true, yText, xText);
    }
    m_graph->clearCurves();
    m_graph->addCurve(points);
    m_graph->update();
}

void GraphTab::typeChanged(int index)
{
    m_graphType = index;
    updateGraph();
}

void GraphTab::wettingChanged(int index)
{
    m_phase = index;
    updateGraph();
}

void GraphTab::xChanged(int index)
{
    m_xUnitIndex = index;
    updateGraph();
}

void GraphTab::yChanged(int index)
{
    m_yUnitIndex = index;
    updateGraph();
}

QTabWidget* makeRelativePropertyTabs(ResultPage page, const QString& propertyName)
{
    auto* tabs = new QTabWidget;
    SettingsMap input = page.inputMap;
    SettingsMap result = page.resultMap;
    // The third case takes results whose property has no phase suffix and plots them over the
    // wetting saturation. Each case needs its saturation list and the property key of step 1.
    const struct
    {
        QString saturation;
        QString property;
    } cases[] = {{QStringLiteral("SaturationWP"), propertyName + QStringLiteral("WP")},
                 {QStringLiteral("SaturationNWP"), propertyName + QStringLiteral("NWP")},
                 {QStringLiteral("SaturationWP"), propertyName}};
    const QString directions[] = {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};
    for (const auto& c : cases) {
        if (!result.contains(c.saturation) || !result.contains(c.property + QStringLiteral("1")))
            continue;
        for (int j = 0; j < 3; ++j) {
            if (!input.getBool(QStringLiteral("SolverParameters:DirectionEnabled") + directions[j], false))
                continue;
            const std::vector<double> sat = result.getDoubleVector(c.saturation);
            std::vector<double> values;
            // Property steps are numbered from 1, one per saturation value. Entries 0, 4 and 8 are
            // the diagonal of a 3 by 3 tensor, so direction Y (j = 1) reads entry 4.
            for (std::size_t i = 1; i <= sat.size(); ++i) {
                const std::vector<double> step = result.getDoubleVector(c.property + QString::number(i));
                if (step.size() > static_cast<std::size_t>(4 * j))
                    values.push_back(step[static_cast<std::size_t>(4 * j)]);
            }
            auto* tab = new GraphTab(page, sat, result.getUnit(c.saturation), values,
                                     result.getUnit(c.property + QStringLiteral("1")), QStringLiteral("Saturation"),
                                     c.property);
            // The slots are already connected, but a second item leaves the current index at 0, so
            // the tab stays on the stored unit.
            tab->addXUnit(QStringLiteral("%"), 100.0);
            tabs->addTab(tab, QStringLiteral("Pressure - ") + c.property + QLatin1Char(' ') + directions[j]);
        }
    }
    return tabs;
}

}  // namespace tessaro
