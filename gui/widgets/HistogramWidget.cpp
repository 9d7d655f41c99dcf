/*
 * Shows a histogram record as twelve inputs and builds the record again from them. setSettings
 * reads the map into m_settings and fills the inputs from it; getSettings and check go the other
 * way, through collect. Four combo boxes drive slots that adapt visibility, labels and units of
 * the other inputs. The record is therefore as fresh as the last of these three calls, not as the
 * last edit.
 */
#include "gui/widgets/HistogramWidget.h"

#include "core/settings/SettingsMap.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/UintInput.h"
#include "gui/widgets/WidgetTexts.h"

#include <QGridLayout>

namespace tessaro {

namespace {

// Texts and keys are parallel lists, and the automatic choice has to stay first: xRangeChanged and
// yRangeChanged take index 0 as the one that needs no limits.
const QString kAxisRangeItems = QStringLiteral("Automatic;Give Min. and Max. Value");
const QString kAxisRangeKeys = QStringLiteral("Auto;MinMax");

using detail::cubicMetre;

void setShown(DoubleInput* input, bool shown)
{
    if (shown)
        input->show();
    else
        input->hide();
}

}  // namespace

HistogramWidget::HistogramWidget()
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
                            QStringLiteral("Automatic Histogram;Give Min. and Max. Value"),
                            QStringLiteral("Automatic;MinMax"), QString());
    m_minimal = new DoubleInput(m_group, QStringLiteral("Min. Volume"), QStringLiteral("MinimalValue"),
                                QStringLiteral("m"), QString(), QString());
    m_maximal = new DoubleInput(m_group, QStringLiteral("Max. Volume"), QStringLiteral("MaximalValue"),
                                QStringLiteral("m"), QString(), QString());
    m_bins = new UintInput(m_group, QStringLiteral("Histogram Bins"), QStringLiteral("NumberOfBins"), QString(),
                           QStringLiteral("Number of bins, which is used to create the volume histogram."),
                           QStringLiteral("min2"));
    m_xRange = new ComboInput(m_group, QStringLiteral("X-Axis Range"), QStringLiteral("XAxisRange"), kAxisRangeItems,
                              kAxisRangeKeys, QString());
    m_xMin = new DoubleInput(m_group, QStringLiteral("X-Axis Min. Volume"), QStringLiteral("XAxisMinValue"),
                             QStringLiteral("m"), QString(), QString());
    m_xMax = new DoubleInput(m_group, QStringLiteral("X-Axis Max. Volume"), QStringLiteral("XAxisMaxValue"),
                             QStringLiteral("m"), QString(), QString());
    m_yRange = new ComboInput(m_group, QStringLiteral("Y-Axis Range"), QStringLiteral("YAxisRange"), kAxisRangeItems,
                              kAxisRangeKeys, QString());
    m_yMin = new DoubleInput(m_group, QStringLiteral("Y-Axis Min. Volume"), QStringLiteral("YAxisMinValue"),
                             QStringLiteral("m"), QString(), QString());
    m_yMax = new DoubleInput(m_group, QStringLiteral("Y-Axis Max. Volume"), QStringLiteral("YAxisMaxValue"),
                             QStringLiteral("m"), QString(), QString());
    // The order here is the order of the grid rows. A new input has to be entered here and counted
    // in the loop below, whose bound is written out as 12; a larger bound than the array would
    // read past its end.
    DialogInput* rows[] = {m_xAxis, m_yAxis, m_mode, m_minimal, m_maximal, m_bins,
                           m_xRange, m_xMin, m_xMax, m_yRange, m_yMin, m_yMax};
    for (int row = 0; row < 12; ++row)
        rows[row]->addToLayout(m_grid, row, 0);

    // Connected once all inputs exist, because the slots use them. The Y-axis choice has no slot,
    // as no other input depends on it. None of the slots runs in this constructor, so visibility
    // is first settled by setSettings or by a change of choice.
    connect(m_mode, &QComboBox::currentIndexChanged, this, &HistogramWidget::histoModeChanged);
    connect(m_xAxis, &QComboBox::currentIndexChanged, this, &HistogramWidget::xAxisChanged);
    connect(m_xRange, &QComboBox::currentIndexChanged, this, &HistogramWidget::xRangeChanged);
    connect(m_yRange, &QComboBox::currentIndexChanged, this, &HistogramWidget::yRangeChanged);
}

void HistogramWidget::histoModeChanged(int index)
{
    // The bin count applies in both modes; the two limits matter only when they are given by hand,
    // at index 1.
    m_bins->show();
    setShown(m_minimal, index != 0);
    setShown(m_maximal, index != 0);
}

void HistogramWidget::xRangeChanged(int index)
{
    setShown(m_xMin, index != 0);
    setShown(m_xMax, index != 0);
}

void HistogramWidget::yRangeChanged(int index)
{
    setShown(m_yMin, index != 0);
    setShown(m_yMax, index != 0);
}

void HistogramWidget::xAxisChanged(int index)
{
    // Index 0 is volume and index 1 the equivalent diameter, so the unit switches between cubic
    // metres and metres. Labels and units are set from the index alone, which makes repeated calls
    // harmless.
    const bool diameter = index != 0;
    m_minimal->setLabel(diameter ? QStringLiteral("Min. Diameter") : QStringLiteral("Min. Volume"));
    m_maximal->setLabel(diameter ? QStringLiteral("Max. Diameter") : QStringLiteral("Max. Volume"));
    const QString unit = diameter ? QStringLiteral("m") : cubicMetre();
    for (DoubleInput* input : {m_minimal, m_maximal, m_xMin, m_xMax, m_yMin, m_yMax})
        input->setUnit(unit, 1.0);
}

bool HistogramWidget::setSettings(SettingsMap& map)
{
    m_settings.read(map);
    m_xAxis->setCurrentItemText(m_settings.getXAxis());
    m_yAxis->setCurrentItemText(m_settings.getYAxis());
    m_mode->setCurrentItemText(m_settings.getMode());
    m_xRange->setCurrentItemText(m_settings.getXAxisRange());
    m_yRange->setCurrentItemText(m_settings.getYAxisRange());
    m_minimal->setValue(m_settings.getMinimalValue());
    m_maximal->setValue(m_settings.getMaximalValue());
    m_bins->setValue(m_settings.getNumberOfBins());
    m_xMin->setValue(m_settings.getXAxisMinValue());
    m_xMax->setValue(m_settings.getXAxisMaxValue());
    m_yMin->setValue(m_settings.getYAxisMinValue());
    m_yMax->setValue(m_settings.getYAxisMaxValue());
    // The slots are called directly because a combo box signals only a change of its index. If the
    // mode was already at index 0 and the map asks for the automatic mode again, no signal comes,
    // and the two limits would stay visible.
    histoModeChanged(m_mode->currentIndex());
    xRangeChanged(m_xRange->currentIndex());
    yRangeChanged(m_yRange->currentIndex());
    xAxisChanged(m_xAxis->currentIndex());
    return true;
}

void HistogramWidget::collect()
{
    // Arguments go by position, and the order differs from the grid: both range keys come before
    // the four axis limits. Neighbours such as minimum and maximum are passed the same way, so a
    // swap would compile unnoticed. Hidden inputs are collected as well.
    m_settings = HistogramSettings(m_xAxis->getCurrentKey(), m_yAxis->getCurrentKey(), m_mode->getCurrentKey(),
                                   m_minimal->getValue(), m_maximal->getValue(), m_bins->value(),
                                   m_xRange->getCurrentKey(), m_yRange->getCurrentKey(), m_xMin->getValue(),
                                   m_xMax->getValue(), m_yMin->getValue(), m_yMax->getValue());
}

bool HistogramWidget::getSettings(SettingsMap& map)
{
    collect();
    return m_settings.write(map);
}

bool HistogramWidget::check(QString& message)
{
    // Collecting first makes the check see what is entered now. It also replaces the record that
    // settings() returns, even when the check then fails.
    collect();
    // Stopping here keeps the message of the record from being overwritten by the group's check.
    if (!m_settings.check(message))
        return false;
    return m_group->check(message);
}

}  // namespace tessaro
