/*
 * Runs the dialog that edits a scalar field's colour map by passing values between a histogram, a
 * pair of range boxes, a colour strip and an opacity curve. A change in the colour map enters
 * through slotColorsChanged, which takes the thresholds, counts the shown field into bars and
 * hands both on through SelectionChanged; a histogram selection enters at that second slot
 * directly. Stored settings take another path: readFromMap fills the strip and curve, and
 * writeToMap gathers the editors into a fresh ColorTransferFunction. applySettings then has the
 * colour map load again, so the block must be written before it runs.
 */
#include "view/viewers/colormaps/editor/ColorMapDialog.h"

#include "core/settings/SettingsMap.h"
#include "structure/fields/VolumeField.h"
#include "view/vars/TVFColorSettings.h"
#include "view/view2d/ContourViewState.h"
#include "view/view2d/Renderer2D.h"
#include "view/view3d/GLWidget.h"
#include "view/viewers/colormaps/ColorTransferFunction.h"
#include "view/viewers/colormaps/editor/ColorDialog.h"
#include "view/viewers/colormaps/widgets/ColorGradientPicker.h"
#include "view/viewers/colormaps/widgets/ColorInterpolationPicker.h"
#include "view/viewers/colormaps/widgets/GraphEdit.h"
#include "view/viewers/colormaps/widgets/HistogramEditor.h"
#include "view/viewers/raycast/RcScalarKernel.h"
#include "view/viewers/raycast/drawable/RcInterface.h"

#include "gui/widgets/LineDoubleSliderBox.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tessaro {

namespace {

// fieldHistogram scales its index by 511.0, one less than this count. The two must change
// together, or a value at the upper bound would index past the last bar.
constexpr int histogramBars = 512;

QFrame* horizontalLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The first field of a field variable, or none.
VolumeField* firstField(const VarField& field)
{
    return field.components().empty() ? nullptr : field.components().front();
}

}  // namespace

// Only this constructor sets m_contour, which shownField dereferences for the ContourView source.
// The dialog keeps plain pointers to the state and its colour settings, so both must outlive it.
ColorMapDialog::ColorMapDialog(ContourViewState& state, bool withTransparency, QWidget* parent)
    : TDialog(parent, Qt::WindowFlags(), false, false),
      m_source(ContourView),
      m_withTransparency(withTransparency),
      m_settings(&state.colorSettings()),
      m_contour(&state)
{
    init();
}

ColorMapDialog::ColorMapDialog(TVFColorSettings& settings, bool withTransparency, QWidget* parent)
    : TDialog(parent, Qt::WindowFlags(), false, false),
      m_source(RayCast),
      m_withTransparency(withTransparency),
      m_settings(&settings)
{
    init();
}

// m_settings stays null here, which makes slotColorsChanged return at once and applySettings
// merely repaint; m_name stays empty. init is skipped because it dereferences m_settings.
ColorMapDialog::ColorMapDialog(QWidget* parent)
    : TDialog(parent, Qt::WindowFlags(), false, false), m_source(StandAlone), m_withTransparency(true)
{
    setWindowTitle(QStringLiteral("Color Dialog"));
    createButtons();
}

void ColorMapDialog::init()
{
    // The margin belongs to the picker class and not to one dialog, so each dialog that passes
    // through init sets it for them all.
    ColorInterpolationPicker::margin() = QFontMetrics(QApplication::font()).ascent();
    m_name = m_settings->getName();
    setWindowTitle(QStringLiteral("Color Map"));
    createButtons();
    connect(m_settings, &TVFColorSettings::vfColorsChanged, this, &ColorMapDialog::slotColorsChanged);
    // Must stay last: it dereferences the range boxes and labels that buildWidgets creates.
    slotColorsChanged();
}

QString ColorMapDialog::commandName()
{
    return m_name;
}

QLayout* ColorMapDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Value Range:"), this), 0, 0);
    m_histogram = new HistogramEditor(this);
    grid->addWidget(m_histogram, 1, 0, 2, 11);

    m_range = new LinkedLineDoubleSliderBox(QStringLiteral("Lower Value"), QStringLiteral("Upper Value"), grid, 3, 0,
                                            0.0, false, this, true);
    m_lowerLabel = new QLabel(this);
    m_lowerUnit = new QLabel(this);
    m_upperLabel = new QLabel(this);
    m_upperUnit = new QLabel(this);
    grid->addWidget(m_lowerLabel, 3, 2);
    grid->addWidget(m_lowerUnit, 3, 3);
    grid->addWidget(m_upperLabel, 4, 2);
    grid->addWidget(m_upperUnit, 4, 3);
    grid->addWidget(horizontalLine(this), 5, 0, 1, 11);

    auto* transparencyLabel = new QLabel(QStringLiteral("Transparency:"), this);
    grid->addWidget(transparencyLabel, 6, 0);
    m_transparency = new GraphEdit(this);
    grid->addWidget(m_transparency, 7, 0, 2, 11);
    auto* sync = new QPushButton(QStringLiteral("Transparency Positions To Color"), this);
    sync->setToolTip(
        QStringLiteral("Syncs the number and position of the color points to be equal to the transparency points."));
    grid->addWidget(sync, 9, 3);
    auto* resetTransparency = new QPushButton(QStringLiteral("Reset Transparency"), this);
    resetTransparency->setToolTip(QStringLiteral("Sets Transparency to default settings"));
    grid->addWidget(resetTransparency, 9, 4, 1, 6);
    QFrame* transparencyLine = horizontalLine(this);
    grid->addWidget(transparencyLine, 10, 0, 1, 11);

    grid->addWidget(new QLabel(QStringLiteral("Color:"), this), 11, 0);
    m_colors = new ColorGradientPicker(this);
    grid->addWidget(m_colors, 12, 0, 2, 11);
    grid->addWidget(horizontalLine(this), 13, 0, 1, 11);

    grid->addWidget(new QLabel(QStringLiteral("Built-in Presets:"), this), 14, 0, 1, 3);
    m_presets = new QComboBox(this);
    m_presets->addItems(ColorTransferFunction::presetNames());
    grid->addWidget(m_presets, 14, 3, 1, 3);
    auto* load = new QPushButton(QStringLiteral("Load"), this);
    grid->addWidget(load, 14, 6, 1, 5);

    // The transparency widgets are hidden, not left out, because SelectionChanged, loadPreset,
    // readFromMap and writeToMap use m_transparency without a null test. Stored opacities thus
    // still pass through the hidden curve and are written back.
    if (!m_withTransparency) {
        for (QWidget* w : std::initializer_list<QWidget*>{transparencyLabel, m_transparency, sync, resetTransparency,
                                                          transparencyLine})
            w->hide();
    }
    // A placeholder scale of 0 to 100, which holds until the first SelectionChanged brings a real
    // range.
    m_colors->strip()->from = 0.0f;
    m_colors->strip()->to = 100.0f;

    // The profile reaches nobody yet: the connections follow.
    m_histogram->setData(initialProfile(), 1000);

    connect(sync, &QPushButton::clicked, m_colors, &ColorGradientPicker::syncPositions);
    connect(resetTransparency, &QPushButton::clicked, m_transparency, &GraphEdit::ResetToDefaults);
    connect(m_colors, &ColorGradientPicker::SetDiscreteColorCount, m_transparency,
            qOverload<int>(&GraphEdit::SetDiscreteSize));
    // Together with the next connection this forms a round trip: the picker's signal asks the
    // curve for its positions, and the curve's SendPositions carries them back to the picker.
    connect(m_colors, &ColorGradientPicker::SyncPositions, m_transparency, &GraphEdit::RequestPositions);
    connect(m_transparency, &GraphEdit::SendPositions, m_colors, &ColorGradientPicker::SetPositions);
    connect(load, &QPushButton::clicked, this, &ColorMapDialog::loadPreset);
    // The slot updates the range boxes, strip and curve but leaves the histogram alone, so a
    // selection made there does not feed back into its sender.
    connect(m_histogram, &HistogramEditor::SelectionChanged, this, &ColorMapDialog::SelectionChanged);
    connect(m_transparency, &GraphEdit::ForceSelectionUpdate, m_histogram, &HistogramEditor::ForceSelectionUpdate);
    return grid;
}

std::vector<float> ColorMapDialog::initialProfile()
{
    std::vector<double> tables[3] = {std::vector<double>(25), std::vector<double>(50), std::vector<double>(100)};
    // Table values run from 0 to 0.999, so with weights adding up to 0.875 a summed bar stays
    // below 0.875.
    for (std::vector<double>& table : tables)
        for (double& value : table)
            value = std::abs(std::rand() % 1000) / 1000.0;
    // Reads a table at the fraction u with linear interpolation. For 25 values and u = 0.3, scaled
    // is 7.2, so the result is 0.8 of entry 7 plus 0.2 of entry 8. The min keeps the right
    // neighbour inside the table when u reaches 1.
    const auto sample = [](const std::vector<double>& table, double u) {
        const double scaled = u * static_cast<double>(table.size() - 1);
        const std::size_t i = static_cast<std::size_t>(scaled);
        const double f = scaled - static_cast<double>(i);
        return table[i] * (1.0 - f) + table[std::min(i + 1, table.size() - 1)] * f;
    };
    std::vector<float> bars(1000);
    for (int k = 0; k < 1000; ++k) {
        const double u = k / 1000.0;
        bars[std::size_t(k)] = static_cast<float>(0.5 * sample(tables[0], u) + 0.25 * sample(tables[1], u)
                                                  + 0.125 * sample(tables[2], u));
    }
    return bars;
}

std::vector<float> ColorMapDialog::fieldHistogram(const VolumeField& field, double lo, double hi)
{
    std::vector<float> bars(histogramBars, 0.0f);
    // Written as a negated comparison so that a NaN bound is refused along with an empty or
    // reversed range; the caller then gets 512 zero bars.
    if (!(hi > lo) || !field.values)
        return bars;
    const float* values = field.values.get();
    for (std::int64_t i = 0; i < field.count; ++i) {
        // Values outside lo..hi count nowhere, also where the truncation
        // would still give bar 0 or 511; NaN fails the test too. Tested
        // before the quotient becomes single precision, which it may not fit.
        const double quotient = (values[i] - lo) / (hi - lo);
        if (!(quotient >= 0.0 && quotient <= 1.0))
            continue;
        // The cast truncates: with lo = 0 and hi = 10, the value 5 gives 0.5 * 511 = 255.5 and
        // lands in bar 255, while 10 gives exactly 511, the last bar.
        bars[static_cast<std::size_t>(static_cast<double>(static_cast<float>(quotient)) * 511.0)] += 1.0f;
    }
    // Counts of 900, 30 and 15 become 30, 1 and 0.5, so the tallest bar may exceed 1 and whoever
    // draws the bars has to cope with that. Bars that tie for the tallest are skipped in the
    // search for the second.
    const float largest = *std::max_element(bars.begin(), bars.end());
    float second = 0.0f;
    for (float b : bars)
        if (b < largest)
            second = std::max(second, b);
    // One tall bar would flatten the rest: the second tallest sets the scale.
    const float divisor = second > 0.0f ? second : largest;
    // The divisor is 0 when no value was counted; dividing then would turn every bar into NaN.
    if (divisor > 0.0f)
        for (float& b : bars)
            b /= divisor;
    return bars;
}

// Returns a borrowed pointer, or null when there is no field. The ray-cast field comes from the
// shared rcInterfaceVars, not from the settings given to the constructor.
VolumeField* ColorMapDialog::shownField() const
{
    switch (m_source) {
    case ContourView:
        return firstField(m_contour->colorField);
    case RayCast:
        return firstField(rcInterfaceVars().colorField);
    default:
        return nullptr;
    }
}

void ColorMapDialog::slotColorsChanged()
{
    if (!m_settings)
        return;
    const double lo = m_settings->lowerThreshold();
    const double hi = m_settings->upperThreshold();
    m_range->setValues(lo, hi);
    const VolumeField* field = shownField();
    // Without a field only the range boxes follow the colour map; the return skips the histogram,
    // strip and curve.
    if (!field) {
        for (QLabel* label : {m_lowerLabel, m_upperLabel, m_lowerUnit, m_upperUnit})
            label->clear();
        update();
        return;
    }
    const QString unit = QStringLiteral(" [") + field->getUnit() + QStringLiteral("]");
    m_lowerUnit->setText(unit);
    m_upperUnit->setText(unit);
    // The labels give the field's own extremes, not the chosen range, in a form such as
    // 1.25000e-02 for 0.0125.
    m_lowerLabel->setText(QString::number(field->displayMin, 'e', 5));
    m_upperLabel->setText(QString::number(field->displayMax, 'e', 5));
    std::vector<float> bars = fieldHistogram(*field, lo, hi);
    m_histogram->setRange(lo, hi);
    m_histogram->setData(bars, histogramBars);
    // Called directly, so that the strip and curve get the new bars and range without relying on a
    // signal from the histogram.
    SelectionChanged(bars, histogramBars, lo, hi);
    update();
}

void ColorMapDialog::SelectionChanged(std::vector<float> data, int size, double from, double to)
{
    // writeToMap takes the thresholds from these boxes, so this is how a histogram selection gets
    // into the stored settings. The strip below receives the bounds only in single precision.
    m_range->setValues(from, to);
    m_colors->strip()->from = static_cast<float>(from);
    m_colors->strip()->to = static_cast<float>(to);
    m_colors->strip()->update();
    m_transparency->SetHistogram(data, size, from, to);
}

void ColorMapDialog::loadPreset()
{
    const QStringList names = ColorTransferFunction::presetNames();
    const int index = m_presets->currentIndex();
    // currentIndex is -1 when nothing is selected. The index fits names because the box was filled
    // from the same list in the same order.
    if (index < 0 || index >= names.size())
        return;
    const ColorTransferFunction preset = ColorTransferFunction::preset(names[index]);
    // Selects by position, so RGB has to remain the second entry of the colour space box;
    // readFromMap and writeToMap go by the entry's text instead. Loading a preset changes only the
    // editors and leaves the value range as it was.
    m_colors->colorSpaceBox()->setCurrentIndex(preset.interpolationMode == RgbInterpolation ? 1 : 0);
    m_colors->strip()->setPoints(preset.colors());
    m_transparency->graph()->setPoints(preset.opacities());
}

bool ColorMapDialog::readFromMap(SettingsMap& map)
{
    ColorTransferFunction f;
    f.read(map);
    m_colors->colorSpaceBox()->setCurrentText(interpolationName(f.interpolationMode));
    m_colors->strip()->setPoints(f.colors());
    // The curve needs its two ends.
    if (f.opacities().size() < 2)
        f.resetTransparency();
    m_transparency->graph()->setPoints(f.opacities());
    m_colors->strip()->update();
    m_transparency->graph()->update();
    return true;
}

bool ColorMapDialog::writeToMap(SettingsMap& map)
{
    // Starts from a new object rather than from the stored block, so whatever the editors do not
    // supply is written with that object's defaults.
    ColorTransferFunction f;
    f.setColors(m_colors->strip()->points());
    f.setOpacities(m_transparency->graph()->points());
    f.interpolationMode = interpolationFromName(m_colors->colorSpaceBox()->currentText());
    f.lowerThreshold = m_range->lowerBox()->value();
    f.upperThreshold = m_range->upperBox()->value();
    f.write(map);
    return true;
}

void ColorMapDialog::show()
{
    // Tells showEvent, which Qt delivers during the call below, not to load the settings itself.
    // The flag has to be cleared afterwards, or a later show through a QDialog pointer would skip
    // the loading.
    m_readForShow = true;
    TDialog::show();
    m_readForShow = false;
}

void ColorMapDialog::showEvent(QShowEvent* event)
{
    if (!m_readForShow)
        loadCurrentSettings();
    TDialog::showEvent(event);
}

bool ColorMapDialog::applySettings()
{
    if (m_settings) {
        m_settings->load();
        // Uses the 3D view only if one exists, so applying a map does not depend on it.
        if (GLWidget* view = GLWidget::existingInstance())
            view->update();
    }
    update();
    return true;
}

QDialog* newColorDialog(TVFColorSettings& settings, QWidget* parent)
{
    // The contour view's map has no transparency; the ray-cast volume's has.
    ContourViewState& contour = Renderer2D::instance().contourView();
    // Compares addresses, not names or contents: only the contour view's own settings object
    // selects the first form, and an equal copy would be handled as a ray-cast map.
    if (&settings == &contour.colorSettings())
        return new ColorMapDialog(contour, false, parent);
    return new ColorMapDialog(settings, true, parent);
}

}  // namespace tessaro
