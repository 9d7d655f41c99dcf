/*
 * Keeps a spin box, an optional slider and an optional bound variable on one integer. The spin box
 * holds the value that getValue returns, and the slider mirrors it. When either part moves, its
 * slot updates the other with signals blocked and then emits signalValueChanged, which also feeds
 * the variable. Changes of the variable come back through setValue.
 */
#include "gui/widgets/EditSliderBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

namespace tessaro {

EditSliderBox::EditSliderBox(const QString& label, QGridLayout* layout, int row, int column, bool withSlider,
                             QWidget* parent, Var<int>* variable, bool withLabel)
    : m_spin(new QSpinBox(parent))
{
    // A typed number counts once editing finishes, not per key.
    m_spin->setKeyboardTracking(false);
    if (withLabel) {
        m_label = new QLabel(label, parent);
        layout->addWidget(m_label, row, column);
    }
    layout->addWidget(m_spin, row, column + 1);
    if (withSlider) {
        m_slider = new QSlider(Qt::Horizontal, parent);
        m_slider->setRange(m_spin->minimum(), m_spin->maximum());
        layout->addWidget(m_slider, row, column + 2);
        connect(m_slider, &QSlider::valueChanged, this, &EditSliderBox::slotSliderValueChanged);
    }
    connect(m_spin, &QSpinBox::valueChanged, this, &EditSliderBox::slotSpinValueChanged);
    if (variable) {
        // The value is loaded before the two connections below, so it is not written back to the
        // variable. Later the circle from box to variable and back ends at the spin box, which
        // stays silent when set to the value it already has.
        m_spin->setValue(variable->value());
        connect(this, &EditSliderBox::signalValueChanged, variable, qOverload<int>(&VarBase::set));
        connect(variable, qOverload<int>(&VarBase::changed), this, &EditSliderBox::setValue);
    }
}

int EditSliderBox::getValue() const
{
    return m_spin->value();
}

void EditSliderBox::setLabel(const QString& text)
{
    if (m_label)
        m_label->setText(text);
}

void EditSliderBox::setToolTip(const QString& text)
{
    if (m_label)
        m_label->setToolTip(text);
    m_spin->setToolTip(text);
    if (m_slider)
        m_slider->setToolTip(text);
}

void EditSliderBox::slotSpinValueChanged()
{
    const int value = m_spin->value();
    if (m_slider) {
        const QSignalBlocker block(m_slider);
        m_slider->setValue(value);
    }
    emit signalValueChanged(value);
}

void EditSliderBox::slotSliderValueChanged(int value)
{
    {
        // The spin box must follow before the signal goes out: if a bound variable echoes 40 into
        // setValue, the box already holds 40 and no second report is made.
        const QSignalBlocker block(m_spin);
        m_spin->setValue(value);
    }
    emit signalValueChanged(value);
}

void EditSliderBox::setValue(int value)
{
    m_spin->setValue(value);
}

void EditSliderBox::setRange(int minimum, int maximum)
{
    {
        // The spin box clamps its value to the new limits and the slider copies the result: 80
        // under a range of 0 to 50 becomes 50 in both. Blocking holds back reports until the two
        // agree.
        const QSignalBlocker blockSpin(m_spin);
        m_spin->setRange(minimum, maximum);
        if (m_slider) {
            const QSignalBlocker blockSlider(m_slider);
            m_slider->setRange(minimum, maximum);
            m_slider->setValue(m_spin->value());
        }
    }
    emit signalValueChanged(m_spin->value());
}

void EditSliderBox::slotDelta(int delta)
{
    m_spin->setValue(m_spin->value() + delta);
}

void EditSliderBox::setVisible(bool visible)
{
    if (m_label)
        m_label->setVisible(visible);
    m_spin->setVisible(visible);
    if (m_slider)
        m_slider->setVisible(visible);
}

void EditSliderBox::setEnabled(bool enabled)
{
    if (m_label)
        m_label->setEnabled(enabled);
    m_spin->setEnabled(enabled);
    if (m_slider)
        m_slider->setEnabled(enabled);
}

}  // namespace tessaro
