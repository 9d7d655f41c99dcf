/*
 * Links a spin box, an optional percent slider and an optional variable. Whichever of the two
 * controls is moved sets the other with its signals blocked and emits the value once. Values from
 * outside enter through the spin box, so they take the same path as typed ones.
 */
#include "gui/widgets/EditDoubleSliderBox.h"

#include "gui/widgets/SliderPercent.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

namespace tessaro {

EditDoubleSliderBox::EditDoubleSliderBox(const QString& label, QGridLayout* layout, int row, int column,
                                         bool withSlider, QWidget* parent, Var<double>* variable)
    : m_label(new QLabel(label, parent)), m_spin(new QDoubleSpinBox(parent))
{
    layout->addWidget(m_label, row, column);
    layout->addWidget(m_spin, row, column + 1);
    if (withSlider) {
        m_slider = new QSlider(Qt::Horizontal, parent);
        m_slider->setRange(0, 100);
        layout->addWidget(m_slider, row, column + 2);
        connect(m_slider, &QSlider::valueChanged, this, &EditDoubleSliderBox::slotSliderValueChanged);
    }
    connect(m_spin, &QDoubleSpinBox::valueChanged, this, &EditDoubleSliderBox::slotSpinValueChanged);
    if (variable) {
        // This follows the spin box connection, so the slider moves along, and precedes those of
        // the variable, so the value is not written back to it.
        m_spin->setValue(variable->value());
        connect(this, &EditDoubleSliderBox::signalValueChanged, variable, qOverload<double>(&VarBase::set));
        connect(variable, qOverload<double>(&VarBase::changed), this, &EditDoubleSliderBox::setValue);
    }
}

double EditDoubleSliderBox::value() const
{
    return m_spin->value();
}

void EditDoubleSliderBox::slotSpinValueChanged(double value)
{
    if (m_slider) {
        // Without the block the slider's whole percent would return through slotSliderValueChanged
        // and overwrite the typed number.
        const QSignalBlocker block(m_slider);
        m_slider->setValue(sliderpercent::toSlider(value, m_spin->minimum(), m_spin->maximum()));
    }
    emit signalValueChanged(value);
}

void EditDoubleSliderBox::slotSliderValueChanged(int position)
{
    const double value = sliderpercent::fromSlider(position, m_spin->minimum(), m_spin->maximum());
    {
        const QSignalBlocker block(m_spin);
        m_spin->setValue(value);
    }
    // The computed value is sent, while the box shows it rounded to its decimals.
    emit signalValueChanged(value);
}

void EditDoubleSliderBox::setValue(double value)
{
    // QDoubleSpinBox is silent when its value stays the same, which ends the circle with a bound
    // variable.
    m_spin->setValue(value);
}

void EditDoubleSliderBox::setRange(double minimum, double maximum)
{
    {
        const QSignalBlocker block(m_spin);
        m_spin->setRange(minimum, maximum);
    }
    // Sent once even if the value stayed, so that listeners learn of a cut: 80 becomes 50 when the
    // range shrinks to 0 to 50.
    emit signalValueChanged(m_spin->value());
}

void EditDoubleSliderBox::setDecimals(int decimals)
{
    m_spin->setDecimals(decimals);
}

void EditDoubleSliderBox::setVisible(bool visible)
{
    m_label->setVisible(visible);
    m_spin->setVisible(visible);
    if (m_slider)
        m_slider->setVisible(visible);
}

void EditDoubleSliderBox::setEnabled(bool enabled)
{
    m_label->setEnabled(enabled);
    m_spin->setEnabled(enabled);
    if (m_slider)
        m_slider->setEnabled(enabled);
}

}  // namespace tessaro
