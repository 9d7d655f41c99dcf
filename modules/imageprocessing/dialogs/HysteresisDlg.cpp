/*
 * Keeps two independent pairs of grey-value thresholds and the controls that edit them: one pair
 * feeds the hysteresis filter command, the other the thresholding page's lists, histogram lines
 * and settings. The int members hold the values that other code reads, mirrored by a spin box and
 * a slider per threshold. A change in a box travels through its slider, whose slot keeps the pair
 * ordered by dragging the other threshold along. The page rows stay null until
 * addThresholdingControls runs, so resetRanges and the show and hide methods test for that.
 */
#include "modules/imageprocessing/dialogs/HysteresisDlg.h"

#include "core/settings/SettingsMap.h"
#include "gui/plots/GraphWidget.h"
#include "gui/util/TextMetrics.h"
#include "modules/imageprocessing/commands/HysteresisFilterCmd.h"
#include "modules/imageprocessing/dialogs/ImageProcessingDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

namespace tessaro {

namespace {

QSpinBox* hysteresisSpinBox()
{
    // The suffix is display only: value() stays a whole number, so a box that reads 100.5 delivers
    // 100 to the slots and to the settings.
    auto* box = new QSpinBox;
    box->setSuffix(QStringLiteral(".5"));
    return box;
}

void setRangeAndValue(QSpinBox* box, QSlider* slider, int low, int high, int value)
{
    // Both widgets are muted because setRange alone can clamp the old value and emit, which would
    // run the slots on a half-updated pair. As no slot runs, the caller has to bring the int
    // members up to date itself.
    const QSignalBlocker boxBlocker(box);
    const QSignalBlocker sliderBlocker(slider);
    // Ranges come before values: a new QSlider spans 0 to 99, so a value of 300 set first would
    // end as 99.
    box->setRange(low, high);
    slider->setRange(low, high);
    box->setValue(value);
    slider->setValue(value);
}

}  // namespace

HysteresisDlg::HysteresisDlg(ImageProcessingDlg* owner)
    : QObject(owner),
      m_owner(owner)
{
    buildFilterPage();
}

void HysteresisDlg::buildFilterPage()
{
    m_page = new QGroupBox(QStringLiteral("Hysteresis Filter"));
    auto* grid = new QGridLayout(m_page);
    m_filterLowerBox = hysteresisSpinBox();
    m_filterUpperBox = hysteresisSpinBox();
    m_filterLowerSlider = new QSlider(Qt::Horizontal);
    m_filterUpperSlider = new QSlider(Qt::Horizontal);
    grid->addWidget(new QLabel(QStringLiteral("Lower Threshold")), 0, 0);
    grid->addWidget(m_filterLowerBox, 0, 1);
    grid->addWidget(m_filterLowerSlider, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Upper Threshold")), 1, 0);
    grid->addWidget(m_filterUpperBox, 1, 1);
    grid->addWidget(m_filterUpperSlider, 1, 2);
    m_apply = new QPushButton(QStringLiteral("Apply"));
    grid->addWidget(m_apply, 2, 0, 1, 3);

    const auto [low, high] = m_owner->grayWindow();
    const int start = static_cast<int>(m_owner->thresholdSuggestion());
    m_filterLower = m_filterUpper = start;
    setRangeAndValue(m_filterLowerBox, m_filterLowerSlider, low, high, start);
    setRangeAndValue(m_filterUpperBox, m_filterUpperSlider, low, high, start);

    connect(m_filterUpperSlider, &QSlider::valueChanged, this, &HysteresisDlg::upperThresholdValueChangedThroughSlider);
    connect(m_filterUpperBox, &QSpinBox::valueChanged, this, &HysteresisDlg::upperThresholdValueChangedThroughSpinbox);
    connect(m_filterLowerSlider, &QSlider::valueChanged, this, &HysteresisDlg::lowerThresholdValueChangedThroughSlider);
    connect(m_filterLowerBox, &QSpinBox::valueChanged, this, &HysteresisDlg::lowerThresholdValueChangedThroughSpinbox);
    connect(m_apply, &QPushButton::clicked, this, &HysteresisDlg::hysteresisThresholdCallee);
}

// The widgets in singleRows are remembered, not owned, and must live as long as the show and hide
// methods may be called.
void HysteresisDlg::addThresholdingControls(QGridLayout* grid, const std::vector<QWidget*>& singleRows)
{
    m_singleRows = singleRows;
    m_pageLowerLabel = new QLabel(QStringLiteral("Lower Threshold"));
    m_pageUpperLabel = new QLabel(QStringLiteral("Upper Threshold"));
    m_pageLowerBox = hysteresisSpinBox();
    m_pageUpperBox = hysteresisSpinBox();
    m_pageLowerSlider = new QSlider(Qt::Horizontal);
    m_pageUpperSlider = new QSlider(Qt::Horizontal);
    m_uncertainLabel = new QLabel(QStringLiteral("Uncertain Area:"));
    m_swatch = new QLabel;
    m_swatch->setFixedSize(getIdLabelSize());
    // Entry 1 of the exchanged table: the colour of material ID 2.
    const auto& rgb = m_owner->hysteresisColors()[1];
    m_swatch->setStyleSheet(QStringLiteral("QLabel { background-color : rgb(%1, %2, %3) }")
                                .arg(rgb[0])
                                .arg(rgb[1])
                                .arg(rgb[2]));
    grid->addWidget(m_pageLowerLabel, 2, 0);
    grid->addWidget(m_pageLowerBox, 2, 1);
    grid->addWidget(m_pageLowerSlider, 2, 2);
    grid->addWidget(m_pageUpperLabel, 3, 0);
    grid->addWidget(m_pageUpperBox, 3, 1);
    grid->addWidget(m_pageUpperSlider, 3, 2);
    grid->addWidget(m_uncertainLabel, 5, 0);
    grid->addWidget(m_swatch, 5, 1);
    for (QWidget* w : {static_cast<QWidget*>(m_pageLowerLabel), static_cast<QWidget*>(m_pageUpperLabel),
                       static_cast<QWidget*>(m_pageLowerBox), static_cast<QWidget*>(m_pageUpperBox),
                       static_cast<QWidget*>(m_pageLowerSlider), static_cast<QWidget*>(m_pageUpperSlider),
                       static_cast<QWidget*>(m_uncertainLabel), static_cast<QWidget*>(m_swatch)})
        w->hide();

    connect(m_pageUpperSlider, &QSlider::valueChanged, this, &HysteresisDlg::upperGThresholdValueChangedThroughSlider);
    connect(m_pageUpperBox, &QSpinBox::valueChanged, this, &HysteresisDlg::upperGThresholdValueChangedThroughSpinbox);
    connect(m_pageLowerSlider, &QSlider::valueChanged, this, &HysteresisDlg::lowerGThresholdValueChangedThroughSlider);
    connect(m_pageLowerBox, &QSpinBox::valueChanged, this, &HysteresisDlg::lowerGThresholdValueChangedThroughSpinbox);
    // The page pair still holds 0 and 0 here, so with a window of 20 to 200 both thresholds start
    // at 20. The filter pair goes back to the owner's suggestion in the same call.
    resetRanges();
}

// The filter pair restarts at the suggested threshold, while the page pair keeps its values as far
// as the window allows: 30 and 120 become 50 and 120 in a window of 50 to 200. Clamping cannot
// swap the two, so lower <= upper survives. The owner is not notified, because the signals are
// blocked.
void HysteresisDlg::resetRanges()
{
    const auto [low, high] = m_owner->grayWindow();
    const int start = static_cast<int>(m_owner->thresholdSuggestion());
    setRangeAndValue(m_filterLowerBox, m_filterLowerSlider, low, high, start);
    setRangeAndValue(m_filterUpperBox, m_filterUpperSlider, low, high, start);
    // The boxes clamp a threshold outside the new window.
    m_filterLower = m_filterLowerBox->value();
    m_filterUpper = m_filterUpperBox->value();
    if (!m_pageLowerBox)
        return;
    setRangeAndValue(m_pageLowerBox, m_pageLowerSlider, low, high, m_pageLower);
    setRangeAndValue(m_pageUpperBox, m_pageUpperSlider, low, high, m_pageUpper);
    // Values outside the new range were clamped by the boxes.
    m_pageLower = m_pageLowerBox->value();
    m_pageUpper = m_pageUpperBox->value();
}

void HysteresisDlg::hideHysteresisControls()
{
    m_hysteresisActive = false;
    for (QWidget* w : {static_cast<QWidget*>(m_pageLowerLabel), static_cast<QWidget*>(m_pageUpperLabel),
                       static_cast<QWidget*>(m_pageLowerBox), static_cast<QWidget*>(m_pageUpperBox),
                       static_cast<QWidget*>(m_pageLowerSlider), static_cast<QWidget*>(m_pageUpperSlider),
                       static_cast<QWidget*>(m_uncertainLabel), static_cast<QWidget*>(m_swatch)})
        if (w)
            w->hide();
    for (QWidget* w : m_singleRows)
        w->show();
}

void HysteresisDlg::showHysteresisControls()
{
    m_hysteresisActive = true;
    for (QWidget* w : m_singleRows)
        w->hide();
    for (QWidget* w : {static_cast<QWidget*>(m_pageLowerLabel), static_cast<QWidget*>(m_pageUpperLabel),
                       static_cast<QWidget*>(m_pageLowerBox), static_cast<QWidget*>(m_pageUpperBox),
                       static_cast<QWidget*>(m_pageLowerSlider), static_cast<QWidget*>(m_pageUpperSlider),
                       static_cast<QWidget*>(m_uncertainLabel), static_cast<QWidget*>(m_swatch)})
        if (w)
            w->show();
    // Comes last, so that isActive() is already true when the owner reacts.
    m_owner->thresholdChanged();
}

// Two cuts make three grey ranges, hence one ID more than thresholds: 80 and 120 give {80, 120}
// with the IDs 0, 1 and 2. Earlier contents of both vectors are replaced.
void HysteresisDlg::segmentationLists(std::vector<std::uint32_t>& thresholds, std::vector<std::int32_t>& ids) const
{
    thresholds = {static_cast<std::uint32_t>(m_pageLower), static_cast<std::uint32_t>(m_pageUpper)};
    ids = {0, 1, 2};
}

void HysteresisDlg::addHistogramMarkers(GraphWidget& graph, const CurveStyle& style, double yMax, double offset) const
{
    const double lower = m_pageLower + offset;
    const double upper = m_pageUpper + offset;
    graph.addStyledCurve({{lower, 0.0}, {lower, yMax}}, style);
    graph.addStyledCurve({{upper, 0.0}, {upper, yMax}}, style);
    // Curve 0 is taken to be the histogram, so the graph must hold exactly one curve when this
    // method is called; otherwise the names land on the wrong curves.
    graph.setCurveName(1, QStringLiteral("Lower Threshold"));
    graph.setCurveName(2, QStringLiteral("Upper Threshold"));
}

void HysteresisDlg::writeThresholds(SettingsMap& map) const
{
    map.put(QStringLiteral("ThresholdValue"), std::vector<double>{double(m_pageLower), double(m_pageUpper)});
}

// Slider and box set each other, but Qt emits valueChanged only for a real change, so the echo
// ends by itself. With lower at 100, moving upper from 120 to 90 finds 90 < 100 and pulls the
// lower slider to 90; its slot stores 90 and stops, as equal thresholds are allowed.
void HysteresisDlg::upperThresholdValueChangedThroughSlider(int value)
{
    m_filterUpper = value;
    m_filterUpperBox->setValue(value);
    if (m_filterUpper < m_filterLower) {
        m_filterLowerSlider->setValue(m_filterUpper);
        m_filterLowerBox->setValue(m_filterUpper);
    }
}

// Has no order test of its own: setting the slider runs the slider's slot, which moves the lower
// threshold if necessary.
void HysteresisDlg::upperThresholdValueChangedThroughSpinbox(int value)
{
    m_filterUpper = value;
    m_filterUpperSlider->setValue(value);
}

void HysteresisDlg::lowerThresholdValueChangedThroughSlider(int value)
{
    m_filterLower = value;
    m_filterLowerBox->setValue(value);
    if (m_filterUpper < m_filterLower) {
        m_filterUpperBox->setValue(m_filterLower);
        m_filterUpperSlider->setValue(m_filterLower);
    }
}

// Relies on the slider's slot for the order. Slider and box must share one range, or the slider
// would clamp the value and send it back.
void HysteresisDlg::lowerThresholdValueChangedThroughSpinbox(int value)
{
    m_filterLower = value;
    m_filterLowerSlider->setValue(value);
}

// The lambda is called before the command starts, so both keys are in the settings when it runs.
// If the command fails, the view is not redrawn.
void HysteresisDlg::hysteresisThresholdCallee()
{
    HysteresisFilterCmd cmd;
    if (!m_owner->runPageCommand(cmd, [this](SettingsMap& map) {
            map.put(QStringLiteral("LowerThreshold"), m_filterLower);
            map.put(QStringLiteral("UpperThreshold"), m_filterUpper);
        }))
        return;
    m_owner->redrawAfterFilter();
}

// Notifies the owner before the order is restored: with lower at 100 and upper moved to 90, the
// first calls see 100 and 90, and those made once the lower slider has followed see 90 and 90.
// thresholdChanged must therefore cope with several calls per move.
void HysteresisDlg::upperGThresholdValueChangedThroughSlider(int value)
{
    m_pageUpper = value;
    m_owner->thresholdChanged();
    m_pageUpperBox->setValue(value);
    if (m_pageUpper < m_pageLower) {
        m_pageLowerSlider->setValue(m_pageUpper);
        m_pageLowerBox->setValue(m_pageUpper);
    }
}

// The slider moves before the owner is told, so its slot has already restored the order when the
// last thresholdChanged call is made.
void HysteresisDlg::upperGThresholdValueChangedThroughSpinbox(int value)
{
    m_pageUpper = value;
    m_pageUpperSlider->setValue(value);
    m_owner->thresholdChanged();
}

void HysteresisDlg::lowerGThresholdValueChangedThroughSlider(int value)
{
    m_pageLower = value;
    m_pageLowerBox->setValue(value);
    m_owner->thresholdChanged();
    if (m_pageUpper < m_pageLower) {
        m_pageUpperSlider->setValue(m_pageLower);
        m_pageUpperBox->setValue(m_pageLower);
    }
}

void HysteresisDlg::lowerGThresholdValueChangedThroughSpinbox(int value)
{
    m_pageLower = value;
    m_pageLowerSlider->setValue(value);
    m_owner->thresholdChanged();
}

}  // namespace tessaro
