// The histogram and grey-value pages of the image-processing dialog: which
// part of the histogram the two graphs show, and the 16- to 8-bit sampling.
#include "modules/imageprocessing/dialogs/ImageProcessingDlg.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "gui/plots/GraphWidget.h"
#include "gui/widgets/EditDoubleRangeSlider.h"
#include "gui/widgets/EditRangeSlider.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "modules/imageprocessing/commands/DownSamplingCmd.h"
#include "modules/imageprocessing/dialogs/HysteresisDlg.h"
#include "modules/import/widgets/MultiThresholdSubwidget.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cmath>

namespace tessaro {

// Creates the sliders from the current graph ranges and connects them at the end. From then on the
// sliders lead: cropHistogram() copies their values into the ranges, so the ranges must be set
// before this page is built.
QGroupBox* ImageProcessingDlg::buildHistogramOptionsPage()
{
    auto* page = new QGroupBox;
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("View Range")), 0, 0, 1, 3);
    m_voxelNumberRange = new EditDoubleRangeSlider(QStringLiteral("Voxel Number"), grid, 1, 0, 0.0, true, true, page);
    // The range is set before the values so that the slider can hold them.
    m_voxelNumberRange->setRange(0.0, m_histYMax);
    m_voxelNumberRange->setValues(m_histYMin, m_histYMax);
    m_grayValueRange = new EditRangeSlider(QStringLiteral("Gray Value"), grid, 2, 0, 0, true, page);
    m_grayValueRange->setRange(0, static_cast<int>(m_maxGray));
    m_grayValueRange->setValue(static_cast<int>(m_histXMin), static_cast<int>(m_histXMax));
    m_logScale = new QCheckBox(QStringLiteral("Logarithmic Scaling (y-Axis)"));
    // Matches the logarithmic scale that setUpHistogramGraph() gives the graphs. It is set before
    // the signal is connected and so triggers no rescaling.
    m_logScale->setChecked(true);
    grid->addWidget(m_logScale, 3, 0, 1, 4);

    auto* maxGrid = new QGridLayout;
    maxGrid->addWidget(new QLabel(QStringLiteral("Max. Voxel Number")), 0, 0);
    // Converted to an integer because QString::number writes large doubles with an exponent:
    // 1234567 would appear as 1.23457e+06.
    m_maxVoxelEdit = new QLineEdit(QString::number(static_cast<qlonglong>(m_histYMax)));
    auto* validator = new QDoubleValidator(m_histYMin, m_histYMax, 0, m_maxVoxelEdit);
    validator->setNotation(QDoubleValidator::StandardNotation);
    m_maxVoxelEdit->setValidator(validator);
    maxGrid->addWidget(m_maxVoxelEdit, 0, 1);
    auto* set = new QPushButton(QStringLiteral("Set"));
    maxGrid->addWidget(set, 0, 2);
    grid->addLayout(maxGrid, 4, 0, 1, 4);

    // Connected after the sliders have their start values; otherwise the setup could run
    // cropHistogram() with half of them set.
    connect(m_grayValueRange, &EditRangeSlider::signalValueChanged, this, &ImageProcessingDlg::cropHistogram);
    connect(m_voxelNumberRange, &EditDoubleRangeSlider::signalValueChanged, this, &ImageProcessingDlg::cropHistogram);
    connect(m_logScale, &QCheckBox::stateChanged, this, &ImageProcessingDlg::changeHistoScaling);
    connect(set, &QPushButton::clicked, this, &ImageProcessingDlg::setMaxVoxelNumber);
    return page;
}

// Builds the two limits for sampling, which start at the full range from 0 to the largest grey
// value. The type label is created without text here.
QGroupBox* ImageProcessingDlg::buildGrayValuesPage()
{
    auto* page = new QGroupBox;
    auto* grid = new QGridLayout(page);
    m_imageTypeLabel = new QLabel;
    grid->addWidget(m_imageTypeLabel, 0, 0);
    const int top = static_cast<int>(m_maxGray);
    grid->addWidget(new QLabel(QStringLiteral("Minimal Gray Value")), 1, 0);
    m_minGrayBox = new QSpinBox;
    m_minGrayBox->setRange(0, top);
    m_minGrayBox->setValue(0);
    grid->addWidget(m_minGrayBox, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Maximal Gray Value")), 2, 0);
    m_maxGrayBox = new QSpinBox;
    m_maxGrayBox->setRange(0, top);
    m_maxGrayBox->setValue(top);
    grid->addWidget(m_maxGrayBox, 2, 1);
    auto* sample = new QPushButton(QStringLiteral("Sample to 8-bit"));
    grid->addWidget(sample, 3, 0, 1, 2);
    connect(sample, &QPushButton::clicked, this, &ImageProcessingDlg::sampleFilter);
    // Tells the threshold widget about a finished sampling. m_multi has to exist when this page is
    // built, or the connection fails.
    connect(this, &ImageProcessingDlg::switchTo8bit, m_multi, &MultiThresholdSubwidget::switchTo8Bit);
    return page;
}

// Gives a graph the common ranges and connects its own editing back to the dialog, so a change
// made in one graph goes through the page's controls and reaches both.
void ImageProcessingDlg::setUpHistogramGraph(GraphWidget* graph)
{
    graph->setRanges(false, false, m_histXMin, m_histXMax, m_histYMin, m_histYMax);
    graph->setLogScaleY(true, true);
    graph->autoScaleEditable = false;
    connect(graph, &GraphWidget::editChangedLogScaleY, this, &ImageProcessingDlg::editChangedLogScaleY);
    connect(graph, &GraphWidget::editChangedRange, this, &ImageProcessingDlg::editChangedRange);
}

// One-way copy from the sliders to the stored ranges, followed by an update of the graphs. Code
// that changes the stored ranges itself has to reset the sliders too, or the next call here undoes
// the change.
void ImageProcessingDlg::cropHistogram()
{
    m_histXMin = m_grayValueRange->lowValue();
    m_histXMax = m_grayValueRange->highValue();
    m_histYMin = m_voxelNumberRange->lowValue();
    m_histYMax = m_voxelNumberRange->highValue();
    updateHistogramMarkers();
}

// Any state other than 0, which is unchecked, means logarithmic.
void ImageProcessingDlg::changeHistoScaling(int state)
{
    for (GraphWidget* graph : {m_stackedGraph, m_tileGraph})
        graph->setLogScaleY(state != 0, true);
}

// Changes the upper end of the voxel number slider and fits the chosen section into it. With a
// section of 10 to 1000, a maximum of 5 gives 0 to 5, 500 gives 10 to 500, and 2000 leaves the
// section as it is.
void ImageProcessingDlg::setMaxVoxelNumber()
{
    // Text that is no number reads as 0 and is dropped by the test below, as are negative numbers.
    const double m = m_maxVoxelEdit->text().toDouble();
    if (m <= 0.0)
        return;
    const double low = m_voxelNumberRange->lowValue();
    const double high = m_voxelNumberRange->highValue();
    if (m <= low)
        m_voxelNumberRange->setValues(0.0, m);
    else if (m <= high)
        m_voxelNumberRange->setValues(low, m);
    // Comes after the values, which by now fit below the new limit, so shrinking the range does
    // not cut them.
    m_voxelNumberRange->setRange(0.0, m);
}

// Setting the box runs changeHistoScaling() if its state changes, which carries the scale to both
// graphs. An unchanged state sends no signal, so the round trip ends there.
void ImageProcessingDlg::editChangedLogScaleY(bool log)
{
    m_logScale->setChecked(log);
}

// Limits a range typed in a graph to what the sliders allow, reports this once however many values
// were cut, and passes the result to the sliders.
void ImageProcessingDlg::editChangedRange(double xMin, double xMax, double yMin, double yMax)
{
    bool clamped = false;
    // Grey values are compared after rounding: with a maximum of 255, 255.4 passes without a
    // message, while 255.6 rounds to 256 and is cut. The voxel numbers below are compared
    // unrounded.
    if (std::lround(xMax) > m_grayValueRange->highBox()->maximum()) {
        xMax = m_grayValueRange->highBox()->maximum();
        clamped = true;
    }
    if (std::lround(xMin) < m_grayValueRange->lowBox()->minimum()) {
        xMin = m_grayValueRange->lowBox()->minimum();
        clamped = true;
    }
    if (yMax > m_voxelNumberRange->highBox()->maximum()) {
        yMax = m_voxelNumberRange->highBox()->maximum();
        clamped = true;
    }
    if (yMin < m_voxelNumberRange->lowBox()->minimum()) {
        yMin = m_voxelNumberRange->lowBox()->minimum();
        clamped = true;
    }
    if (clamped)
        messageBoxInformation(this, QStringLiteral("Ingrevo-VOL"),
                              QStringLiteral("Axis range values are outside the allowed bounds and set to the range "
                                             "limits."));
    m_grayValueRange->setValue(static_cast<int>(std::lround(xMin)), static_cast<int>(std::lround(xMax)));
    m_voxelNumberRange->setValues(static_cast<double>(std::llround(yMin)), static_cast<double>(std::llround(yMax)));
}

// Checks the limits, runs the sampling and on success moves ranges, views, threshold widget and
// sliders to the new grey scale.
void ImageProcessingDlg::sampleFilter()
{
    const int low = m_minGrayBox->value();
    const int high = m_maxGrayBox->value();
    // Equal limits are refused as well, since they leave no span to spread over the new scale.
    if (low >= high) {
        messageBoxWarning(this, QStringLiteral("error"),
                          QStringLiteral("The minimal gray value must be smaller than the maximal one."));
    } else {
        DownSamplingCmd cmd;
        if (runPageCommand(cmd, [low, high](SettingsMap& map) {
                map.put(QStringLiteral("MinGrayValue"), low);
                map.put(QStringLiteral("MaxGrayValue"), high);
            })) {
            // Must come first: the signal and the control reset below read the ranges that belong
            // to the sampled image.
            refreshAfterProcessing(true);
            setSlices(m_sliceBox[0]->value() - 1, m_sliceBox[1]->value() - 1, m_sliceBox[2]->value() - 1);
            emit switchTo8bit(static_cast<std::uint32_t>(m_histXMin), static_cast<std::uint32_t>(m_histXMax));
            resetHistogramControls();
            updateHistogramMarkers();
        }
    }
    // Reached on every path, also after refused limits or a failed command.
    m_hysteresis->resetRanges();
}

// Stores the lower grey limit without redrawing anything; maxGrayChanged() does the same for the
// upper one.
void ImageProcessingDlg::minGrayChanged(int value)
{
    m_grayLow = value;
}

void ImageProcessingDlg::maxGrayChanged(int value)
{
    m_grayHigh = value;
}

// Sets both sliders from the stored ranges, the opposite direction to cropHistogram().
void ImageProcessingDlg::resetHistogramControls()
{
    // Without the blockers, a signal sent after the first slider is set would run cropHistogram(),
    // which would overwrite the stored voxel range with the old position of the second slider.
    // Both are lifted when the function returns.
    const QSignalBlocker grayBlocker(m_grayValueRange);
    const QSignalBlocker countBlocker(m_voxelNumberRange);
    m_grayValueRange->setRange(0, static_cast<int>(m_maxGray));
    m_grayValueRange->setValue(static_cast<int>(m_histXMin), static_cast<int>(m_histXMax));
    m_voxelNumberRange->setRange(0.0, m_histYMax);
    m_voxelNumberRange->setValues(m_histYMin, m_histYMax);
}

}  // namespace tessaro
