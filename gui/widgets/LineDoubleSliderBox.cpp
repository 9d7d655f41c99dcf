/*
 * Keeps one floating-point number, m_value, in step between a text edit, an optional percent
 * slider and an optional Var<double>. Whichever side changes it, the number is stored first, the
 * other views are then written with their signals blocked, and signalValueChanged goes out last.
 * The validator has two uses: it judges the typed text, and its bounds are the scale of the
 * slider, so a slider position is only right for the range in force when it was computed.
 */
#include "gui/widgets/LineDoubleSliderBox.h"

#include "gui/widgets/SliderPercent.h"
#include "gui/widgets/WidgetTexts.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

using detail::exponentText;

}  // namespace

LineDoubleSliderBox::LineDoubleSliderBox(const QString& label, QGridLayout* layout, int row, int column,
                                         bool withLabel, bool withSlider, QWidget* parent, int editWidth,
                                         Var<double>* variable)
    : m_edit(new MyQLineEdit(exponentText(0), parent)), m_validator(new QDoubleValidator(parent))
{
    m_validator->setDecimals(5);
    m_validator->setNotation(QDoubleValidator::ScientificNotation);
    m_edit->setValidator(m_validator);
    // A grid squeezed to its minimum would otherwise cut the number's first
    // digits; the widest text shown is a negative number with a three-digit
    // exponent.
    m_edit->setMinimumWidth(detail::exponentEditWidth(m_edit));
    int next = column;
    if (withLabel) {
        m_label = new QLabel(label, parent);
        layout->addWidget(m_label, row, next++);
    }
    // A span below 1 is raised to 1. With column 2, a label and an editWidth of 3, the label takes
    // column 2, the edit columns 3 to 5 and the slider column 6.
    const int width = std::max(1, editWidth);
    layout->addWidget(m_edit, row, next, 1, width);
    if (withSlider) {
        m_slider = new QSlider(Qt::Horizontal, parent);
        m_slider->setRange(0, 100);
        layout->addWidget(m_slider, row, next + width);
        connect(m_slider, &QSlider::valueChanged, this, &LineDoubleSliderBox::slotSliderValueChanged);
    }
    connect(m_edit, &QLineEdit::editingFinished, this, &LineDoubleSliderBox::slotEditValueChanged);
    if (variable) {
        // The value is taken before the connections exist, so start-up writes nothing back.
        // Afterwards box and variable signal each other in a ring, which setValue ends by ignoring
        // the number it already holds.
        setValue(variable->value());
        connect(this, &LineDoubleSliderBox::signalValueChanged, variable, qOverload<double>(&VarBase::set));
        connect(variable, qOverload<double>(&VarBase::changed), this, &LineDoubleSliderBox::setValue);
    }
}

int LineDoubleSliderBox::toSlider(double value) const
{
    return sliderpercent::toSlider(value, m_validator->bottom(), m_validator->top());
}

void LineDoubleSliderBox::slotEditValueChanged()
{
    m_value = m_edit->text().toDouble();
    if (m_slider) {
        // Unblocked, the slider would run slotSliderValueChanged and replace the typed number by
        // one computed from a whole percent.
        const QSignalBlocker block(m_slider);
        m_slider->setValue(toSlider(m_value));
    }
    emit signalValueChanged(m_value);
}

void LineDoubleSliderBox::slotSliderValueChanged(int position)
{
    m_value = sliderpercent::fromSlider(position, m_validator->bottom(), m_validator->top());
    {
        const QSignalBlocker block(m_edit);
        m_edit->setText(exponentText(m_value));
    }
    emit signalValueChanged(m_value);
}

void LineDoubleSliderBox::setValue(double value)
{
    // NaN equals nothing, itself included, so the comparison alone could not stop it from going
    // round the ring with the variable.
    if (value == m_value || !std::isfinite(value))
        return;
    m_value = value;
    {
        const QSignalBlocker block(m_edit);
        m_edit->setText(exponentText(value));
    }
    if (m_slider) {
        const QSignalBlocker block(m_slider);
        m_slider->setValue(toSlider(value));
    }
    emit signalValueChanged(value);
}

void LineDoubleSliderBox::setRange(double minimum, double maximum)
{
    m_validator->setRange(minimum, maximum, 5);
}

void LineDoubleSliderBox::setEnabled(bool enabled)
{
    m_edit->setEnabled(enabled);
    if (m_slider)
        m_slider->setEnabled(enabled);
}

void LineDoubleSliderBox::setDisabled(bool disabled)
{
    setEnabled(!disabled);
}

void LineDoubleSliderBox::setVisible(bool visible)
{
    if (m_label)
        m_label->setVisible(visible);
    m_edit->setVisible(visible);
    if (m_slider)
        m_slider->setVisible(visible);
}

}  // namespace tessaro
