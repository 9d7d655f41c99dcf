/*
 * Edits histogram options with a third binning mode, in which the user lists the thresholds in a
 * table. The inputs belong to an InputGroup that reads, writes and checks them together, while the
 * table is outside the group and is carried separately by getThresholds and setThresholds. Mode
 * and X-axis choices adapt the rest through histoModeChanged and xAxisChanged. The setters for
 * these two choices, like setSettings, also call the slots themselves.
 */
#include "gui/widgets/HistogramWidget2015.h"

#include "core/settings/SettingsMap.h"
#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/UintInput.h"
#include "gui/widgets/WidgetTexts.h"

#include <QGridLayout>

namespace tessaro {

namespace {

using detail::cubicMetre;

// Used for the first header and for each change of axis, so the bracketed unit is formed in one
// place.
QString thresholdHeader(bool diameter)
{
    return QStringLiteral("Thresholds [") + (diameter ? QStringLiteral("m") : cubicMetre()) + QStringLiteral("]");
}

}  // namespace

HistogramWidget2015::HistogramWidget2015()
    : m_grid(new QGridLayout(this)), m_group(new InputGroup(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_xAxis = new ComboInput(m_group, QStringLiteral("X-Axis"), QStringLiteral("HistogramXAxis"),
                             QStringLiteral("Volume;Equivalent Diameter"), QStringLiteral("Volume;Diameter"), QString());
    m_yAxis = new ComboInput(m_group, QStringLiteral("Y-Axis"), QStringLiteral("HistogramYAxis"),
                             QStringLiteral("Relative Count Probability;Cumulative Count Probability;"
                                            "Relative Volume Probability;Cumulative Volume Probability"),
                             QStringLiteral("RelativeCount;CumulativeCount;RelativeVolume;CumulativeVolume"),
                             QString());
    m_mode = new ComboInput(m_group, QStringLiteral("Mode"), QStringLiteral("HistogramMode"),
                            QStringLiteral("Automatic Histogram;Give Min. and Max. Value;User Defined Thresholds"),
                            QStringLiteral("Automatic;MinMax;Thresholds"), QString());
    m_minimal = new DoubleInput(m_group, QStringLiteral("Min. Volume"), QStringLiteral("MinimalValue"), cubicMetre(),
                                QString(), QString());
    m_maximal = new DoubleInput(m_group, QStringLiteral("Max. Volume"), QStringLiteral("MaximalValue"), cubicMetre(),
                                QString(), QString());
    m_bins = new UintInput(m_group, QStringLiteral("Histogram Bins"), QStringLiteral("NumberOfBins"), QString(),
                           QStringLiteral("Number of bins, which is used to create the volume histogram."),
                           QStringLiteral("min2"));
    m_xAxis->addToLayout(m_grid, 0, 0);
    m_yAxis->addToLayout(m_grid, 1, 0);
    m_mode->addToLayout(m_grid, 2, 0);
    m_minimal->addToLayout(m_grid, 3, 0);
    m_maximal->addToLayout(m_grid, 4, 0);
    m_bins->addToLayout(m_grid, 5, 0);
    m_table = new DistributionTableWidget(1, {thresholdHeader(false)}, false, true);
    m_table->setRowCount(5);
    // The table takes the row below the six inputs and spans three grid columns.
    m_grid->addWidget(m_table, 6, 0, 1, 3);

    connect(m_mode, &QComboBox::currentIndexChanged, this, &HistogramWidget2015::histoModeChanged);
    connect(m_xAxis, &QComboBox::currentIndexChanged, this, &HistogramWidget2015::xAxisChanged);
}

void HistogramWidget2015::histoModeChanged(int index)
{
    // Starts from the state that modes 0 and 1 share, table hidden and bins shown; the threshold
    // branch then reverses both.
    m_table->hide();
    m_bins->show();
    if (index == 1) {
        m_minimal->show();
        m_maximal->show();
    } else if (index == 0) {
        m_minimal->hide();
        m_maximal->hide();
    } else {
        // Reached for every index other than 0 and 1, so also for -1, a combo box without a
        // current entry. The thresholds replace both the bin count and the limits, which are
        // therefore hidden.
        m_table->show();
        m_bins->hide();
        m_minimal->hide();
        m_maximal->hide();
    }
}

void HistogramWidget2015::xAxisChanged(int index)
{
    const bool diameter = index != 0;
    m_minimal->setLabel(diameter ? QStringLiteral("Min. Diameter") : QStringLiteral("Min. Volume"));
    m_maximal->setLabel(diameter ? QStringLiteral("Max. Diameter") : QStringLiteral("Max. Volume"));
    const QString unit = diameter ? QStringLiteral("m") : cubicMetre();
    m_minimal->setUnit(unit, 1.0);
    m_maximal->setUnit(unit, 1.0);
    // The table has no unit of its own to set, so the unit is changed by replacing the header
    // text. The cell texts are not touched here.
    m_table->setHeaderLabels({thresholdHeader(diameter)});
}

bool HistogramWidget2015::setSettings(SettingsMap& map)
{
    m_group->read(map);
    // The thresholds have their own key, as the group does not know the table. The slots follow
    // last and are called directly, because reading a choice that is already current gives no
    // signal.
    setThresholds(map.getDoubleVector(QStringLiteral("ThresholdValue")));
    histoModeChanged(m_mode->currentIndex());
    xAxisChanged(m_xAxis->currentIndex());
    return true;
}

bool HistogramWidget2015::getSettings(SettingsMap& map)
{
    m_group->write(map);
    // Thresholds are written in every mode, so a list entered earlier is kept when another mode is
    // chosen.
    map.put(QStringLiteral("ThresholdValue"), getThresholds(), QString());
    return true;
}

bool HistogramWidget2015::check(QString& message)
{
    return m_group->check(message);
}

std::vector<double> HistogramWidget2015::getThresholds() const
{
    std::vector<double> thresholds;
    // Gives one value per row, without skipping any. Text that is empty or not a number becomes
    // 0.0, and the decimal sign is a point whatever the system's language: "1.5", "" and "abc"
    // yield 1.5, 0 and 0.
    for (int row = 0; row < m_table->numberOfRows; ++row)
        thresholds.push_back(m_table->getCellText(row, 0).toDouble());
    return thresholds;
}

void HistogramWidget2015::setThresholds(std::vector<double> thresholds)
{
    // An empty list still leaves one row to type into, showing 0. The parameter is a copy, so the
    // caller's vector does not grow.
    if (thresholds.empty())
        thresholds.push_back(0.0);
    m_table->setRowCount(static_cast<int>(thresholds.size()));
    // Six significant digits are shown, so 1.23456789e-15 appears as 1.23457e-15, and
    // getThresholds later reads that text. The rows were created just above, before their cells
    // are filled.
    for (std::size_t i = 0; i < thresholds.size(); ++i)
        m_table->setCellText(static_cast<int>(i), 0, QString::number(thresholds[i], 'g', 6));
}

void HistogramWidget2015::setMode(int index)
{
    m_mode->setCurrentIndex(index);
    // Covers the case where the index was already current and no signal came. After a real change
    // the slot runs twice, which does no harm since it only sets visibility.
    histoModeChanged(index);
}

void HistogramWidget2015::setDiameterAxis(bool diameter)
{
    m_xAxis->setCurrentIndex(diameter ? 1 : 0);
    // As in setMode, labels, units and header are brought in line even if the axis was already the
    // requested one.
    xAxisChanged(m_xAxis->currentIndex());
}

void HistogramWidget2015::setYAxisIndex(int index)
{
    // No slot call is needed, as nothing else in the widget depends on the Y-axis.
    m_yAxis->setCurrentIndex(index);
}

void HistogramWidget2015::setMinimalValue(double value)
{
    m_minimal->setValue(value);
}

void HistogramWidget2015::setMaximalValue(double value)
{
    m_maximal->setValue(value);
}

void HistogramWidget2015::setNumberOfBins(unsigned bins)
{
    m_bins->setValue(static_cast<int>(bins));
}

bool HistogramWidget2015::isDiameterAxis() const
{
    return m_xAxis->currentIndex() == 1;
}

}  // namespace tessaro
